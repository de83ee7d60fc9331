// Wire frames as a dispatch server and a client read them from a socket: frames split off a
// buffer, headers checked, payloads of every kind decoded, and single values. Whatever decodes
// encodes back to the same bytes, and is read the ways callers read values. Decoding runs under
// the default limits and under tight ones, so that the limit checks are reached with small
// inputs.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "net/Wire.h"

namespace {

using automation::Variant;

net::WireLimits TightLimits() {
  net::WireLimits limits;
  limits.maxFrameBytes = 4096;
  limits.maxDepth = 3;
  limits.maxElements = 64;
  limits.maxDecodedBytes = 4096;
  return limits;
}

// A decoded value encodes back to the bytes it came from: the format has one encoding per value.
void CheckValue(std::string_view bytes, const net::WireLimits& limits) {
  Variant value;
  try {
    value = net::DecodeVariant(bytes, limits);
  } catch (const net::WireError&) {
    return;
  }
  fuzz::Touch(value);
  std::string again;
  try {
    again = net::EncodeVariant(value, limits);
  } catch (const net::WireError&) {
    fuzz::Expect(false, "a decoded value encodes");
  }
  fuzz::Expect(again == bytes, "a decoded value encodes to its own bytes");
}

void CheckPayload(const net::FrameView& frame, const net::WireLimits& limits) {
  const uint32_t sequence = frame.header.sequence;
  try {
    switch (frame.header.kind) {
      case net::FrameKind::Open: {
        const std::string name = net::DecodeOpen(frame.payload, limits);
        const std::string again = net::OpenFrame(sequence, name, limits);
        fuzz::Expect(again.substr(net::kFrameHeaderSize) == frame.payload, "Open round trip");
        break;
      }
      case net::FrameKind::Opened:
        break;
      case net::FrameKind::Call: {
        net::CallMessage call = net::DecodeCall(frame.payload, limits);
        for (const Variant& v : call.args) fuzz::Touch(v);
        const std::string again =
            net::CallFrame(sequence, call.name, call.kind, call.Args(), limits);
        fuzz::Expect(again.substr(net::kFrameHeaderSize) == frame.payload, "Call round trip");
        // The answer a server gives: the first argument as result, by-reference ones written back.
        const Variant result = call.args.empty() ? Variant() : call.args.front();
        const std::string answer = net::ReturnFrame(sequence, result, call.Args(), limits);
        size_t consumed = 0;
        auto view = net::SplitFrame(answer, limits, consumed);
        fuzz::Expect(view.has_value() && consumed == answer.size(), "an answer is one frame");
        net::ReturnMessage back = net::DecodeReturn(view->payload, limits);
        // Compared by their bytes: a NaN is not equal to itself.
        fuzz::Expect(net::EncodeVariant(back.result, limits) == net::EncodeVariant(result, limits),
                     "an answer carries its result");
        break;
      }
      case net::FrameKind::Return: {
        net::ReturnMessage answer = net::DecodeReturn(frame.payload, limits);
        fuzz::Touch(answer.result);
        for (const auto& [index, value] : answer.written) fuzz::Touch(value);
        break;
      }
      case net::FrameKind::Fault: {
        net::FaultMessage fault = net::DecodeFault(frame.payload, limits);
        const std::string again = net::FaultFrame(sequence, fault.message, fault.closing, limits);
        fuzz::Expect(again.substr(net::kFrameHeaderSize) == frame.payload, "Fault round trip");
        break;
      }
    }
  } catch (const net::WireError&) {
    // Refused: what a peer's bad frame must come to.
  }
}

// Frames split off the front of a buffer the way a connection reads them, until the buffer
// holds no whole frame or a header is refused.
void CheckStream(std::string_view bytes, const net::WireLimits& limits) {
  while (!bytes.empty()) {
    size_t consumed = 0;
    std::optional<net::FrameView> frame;
    try {
      frame = net::SplitFrame(bytes, limits, consumed);
    } catch (const net::WireError&) {
      return;
    }
    if (!frame) return;
    fuzz::Expect(consumed >= net::kFrameHeaderSize && consumed <= bytes.size(),
                 "a frame lies inside the buffer");
    fuzz::Expect(frame->payload.size() == frame->header.length, "a payload has its length");
    CheckPayload(*frame, limits);
    bytes.remove_prefix(consumed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Text(data, size);
  static const net::WireLimits standard;
  static const net::WireLimits tight = TightLimits();
  for (const net::WireLimits* limits : {&standard, &tight}) {
    CheckStream(bytes, *limits);
    CheckValue(bytes, *limits);
    try {
      (void)net::DecodeHeader(bytes, *limits);
    } catch (const net::WireError&) {
    }
  }
  return 0;
}
