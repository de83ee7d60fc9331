/*
 * Encodes and decodes the frames a socket connection exchanges, in the byte layout set out in
 * Wire.h. Writer appends little-endian fields and tagged values to a string, and Reader consumes
 * them from a string_view, checking every read against the bytes left. A frame builder reserves
 * header room, lets a Writer append the payload, then FinishFrame fills in the header once the
 * length is known. SplitFrame and DecodeHeader cut whole frames from a receive buffer. The payload
 * decoders then read fields in order and call Finish to refuse leftovers. A Writer or Reader sums
 * array elements (and a Reader decoded memory) over its whole life, so each one serves exactly one
 * frame or value.
 */
#include "net/Wire.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "automation/DateTime.h"

namespace net {
namespace {

using automation::CallArgs;
using automation::InvokeKind;
using automation::Variant;
using automation::VariantArray;
using automation::VarType;

// The two magic bytes open every header; DecodeHeader checks them, and SplitFrame checks them as
// soon as each one arrives.
constexpr char kMagic0 = 'Q';
constexpr char kMagic1 = 'Z';

// Tag numbers are part of the wire format: a peer speaking the same kWireVersion reads them as
// they stand.
enum Tag : uint8_t {
  kEmpty = 0,
  kNull = 1,
  kInteger = 2,
  kDouble = 3,
  kBoolean = 4,
  kDate = 5,
  kAnsi = 6,
  kWide = 7,
  kArray = 8,
};

// The only argument flag bit; DecodeCall refuses any other bit set.
constexpr uint8_t kByRefFlag = 1;
// The only fault flag bit; DecodeFault refuses any other bit set.
constexpr uint8_t kClosingFlag = 1;
// A fault message is cut to this many bytes, so that a fault always fits in any sensible limit.
constexpr size_t kMaxFaultText = 4096;

// Being noreturn lets Reader::Value's default case and the other refusals end without a return
// value.
[[noreturn]] void Malformed(const std::string& what) {
  throw WireError(WireFault::Malformed, "Malformed frame: " + what);
}

// ---------------------------------------------------------------------------------------------
// Encoding

class Writer {
 public:
  // Holds references to the output and the limits, which must outlive the Writer.
  Writer(std::string& out, const WireLimits& limits) : out_(out), limits_(limits) {}

  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  // Little-endian: 0x01020304 is appended as the bytes 04 03 02 01.
  void U32(uint32_t v) {
    char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                 static_cast<char>(v >> 24)};
    out_.append(b, 4);
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  // Low word first, then high word, the order Reader::F64 reassembles; the bits go as they are,
  // NaN payloads included.
  void F64(double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
  }
  // The count is in bytes, not characters.
  void Text(std::string_view text) {
    U32(CountOf(text.size(), "text"));
    out_.append(text);
  }
  // The count is in UTF-16 units, each sent low byte first: u"ab" becomes 02 00 00 00 61 00 62 00.
  void Wide(std::u16string_view text) {
    U32(CountOf(text.size(), "wide text"));
    for (char16_t c : text) {
      U8(static_cast<uint8_t>(c));
      U8(static_cast<uint8_t>(c >> 8));
    }
  }

  // `depth` counts array levels: a top-level value is 0 and the first array inside it is 1. Only
  // arrays raise the depth; scalars are written at any depth.
  void Value(const Variant& v, int depth) {
    switch (v.Type()) {
      case VarType::Empty:
        U8(kEmpty);
        return;
      case VarType::Null:
        U8(kNull);
        return;
      case VarType::Integer:
        U8(kInteger);
        I32(v.AsInteger());
        return;
      case VarType::Double:
        U8(kDouble);
        F64(v.AsDouble());
        return;
      case VarType::Boolean:
        U8(kBoolean);
        U8(v.AsBoolean() ? 1 : 0);
        return;
      case VarType::Date:
        // The other side refuses a day number that is no date; say so before sending.
        if (!automation::IsValidDateValue(v.AsDate()))
          throw automation::Error(
              "a date outside the years 1..9999 cannot travel over a socket "
              "connection");
        U8(kDate);
        F64(v.AsDate());
        return;
      case VarType::AnsiString:
        U8(kAnsi);
        Text(v.AsAnsi());
        return;
      case VarType::WideString:
        U8(kWide);
        Wide(v.AsWide());
        return;
      case VarType::Array:
        // Array writes its own tag, after its depth and element checks have passed.
        Array(v.Array(), depth + 1);
        return;
      case VarType::Dispatch:
        throw automation::Error("an automation object cannot travel over a socket connection");
    }
    throw automation::Error("a value of an unknown type cannot travel over a socket connection");
  }

 private:
  // Both checks run before any of this array's bytes are written. `elements_` adds up every array
  // in the frame, nested ones included: an array of ten 10-element arrays counts 10 + 100 = 110.
  void Array(const VariantArray& a, int depth) {
    if (depth > limits_.maxDepth)
      throw automation::Error("arrays nested deeper than " + std::to_string(limits_.maxDepth) +
                              " levels cannot travel over a socket connection");
    elements_ += a.Elements().size();
    if (elements_ > limits_.maxElements)
      throw WireError(WireFault::TooLong, "more than " + std::to_string(limits_.maxElements) +
                                              " array elements cannot travel in one call");
    U8(kArray);
    // The dimension count is narrowed to one byte; the reader accepts only 1 or 2.
    U8(static_cast<uint8_t>(a.DimCount()));
    for (const automation::ArrayBound& b : a.Bounds()) {
      I32(b.low);
      I32(b.high);
    }
    for (const Variant& e : a.Elements()) Value(e, depth);
  }

  // Checking against maxFrameBytes (a uint32_t) before the cast also keeps a count above 2^32 from
  // wrapping into a small number.
  uint32_t CountOf(size_t n, const char* what) {
    if (n > limits_.maxFrameBytes)
      throw WireError(WireFault::TooLong, std::string("a ") + what + " of " + std::to_string(n) +
                                              " units is too long for one frame");
    return static_cast<uint32_t>(n);
  }

  std::string& out_;
  const WireLimits& limits_;
  size_t elements_ = 0;
};

// A frame is built in place: header room first, payload after, header filled in at the end.
std::string BeginFrame() {
  // The zero bytes are only placeholders; FinishFrame overwrites all twelve.
  return std::string(kFrameHeaderSize, '\0');
}

// The length check covers the whole payload, which can exceed the limit even when every single
// text passed CountOf. The header is 2 magic + 1 version + 1 kind + 4 length + 4 sequence = 12
// bytes, built apart and swapped in over the placeholders.
std::string FinishFrame(std::string frame, FrameKind kind, uint32_t sequence,
                        const WireLimits& limits) {
  const size_t length = frame.size() - kFrameHeaderSize;
  if (length > limits.maxFrameBytes)
    throw WireError(WireFault::TooLong, "A frame of " + std::to_string(length) +
                                            " bytes exceeds the limit of " +
                                            std::to_string(limits.maxFrameBytes) + " bytes");
  std::string header;
  Writer w(header, limits);
  w.U8(static_cast<uint8_t>(kMagic0));
  w.U8(static_cast<uint8_t>(kMagic1));
  w.U8(kWireVersion);
  w.U8(static_cast<uint8_t>(kind));
  w.U32(static_cast<uint32_t>(length));
  w.U32(sequence);
  frame.replace(0, kFrameHeaderSize, header);
  return frame;
}

// Arguments are numbered from 1 for people: index 0 of 'Run' gives "Argument 1 of 'Run' cannot be
// sent: ...".
std::string ArgumentError(size_t index, std::string_view name, const char* what) {
  return "Argument " + std::to_string(index + 1) + " of '" + std::string(name) + "' " + what;
}

// ---------------------------------------------------------------------------------------------
// Decoding

class Reader {
 public:
  // The input must outlive the Reader and every view Bytes returns.
  Reader(std::string_view data, const WireLimits& limits) : data_(data), limits_(limits) {}

  // Never underflows, because pos_ only advances after Need confirmed the bytes.
  size_t Left() const { return data_.size() - pos_; }

  uint8_t U8() {
    Need(1, "a byte");
    return static_cast<uint8_t>(data_[pos_++]);
  }
  uint32_t U32() {
    Need(4, "a number");
    uint32_t v = 0;
    // Walks from the highest byte down, shifting each in: the bytes 04 03 02 01 give 0x01020304.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(data_[pos_ + i]);
    pos_ += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  double F64() {
    const uint64_t lo = U32();
    const uint64_t hi = U32();
    return std::bit_cast<double>(lo | (hi << 32));
  }
  std::string_view Bytes(size_t n, const char* what) {
    Need(n, what);
    std::string_view s = data_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  // Bytes has already proven the n bytes exist, and Charge runs before the std::string is
  // allocated.
  std::string Text(const char* what) {
    const uint32_t n = U32();
    const std::string_view bytes = Bytes(n, what);
    Charge(n);
    return std::string(bytes);
  }

  // Counts memory the decoded values take; refuses the frame once they would take more than the
  // limit. Called before the memory is allocated.
  void Charge(uint64_t bytes) {
    decoded_ += bytes;
    if (decoded_ > limits_.maxDecodedBytes)
      throw WireError(WireFault::TooLong, "The values of a frame would take more than " +
                                              std::to_string(limits_.maxDecodedBytes) +
                                              " bytes of memory");
  }

  // One value; the Variant that holds it is counted by the array or the message around it.
  Variant Value(int depth) {
    const uint8_t tag = U8();
    switch (tag) {
      case kEmpty:
        return Variant();
      case kNull:
        return Variant::Null();
      case kInteger:
        return Variant(static_cast<int>(I32()));
      case kDouble:
        return Variant(F64());
      case kBoolean: {
        const uint8_t b = U8();
        // Only 0 and 1 are accepted, so each boolean has exactly one encoding.
        if (b > 1) Malformed("boolean value " + std::to_string(b));
        return Variant(b == 1);
      }
      case kDate: {
        // Dates enter here from outside: only the years 1..9999 are dates.
        const double day = F64();
        if (!automation::IsValidDateValue(day)) Malformed("date value outside the years 1..9999");
        return Variant::FromDate(day);
      }
      case kAnsi:
        return Variant(Text("8-bit text"));
      case kWide: {
        const uint32_t n = U32();
        // Halving Left() compares units with the bytes that remain: with 5 bytes left, at most 2
        // units fit, so a count of 3 is refused here.
        if (n > Left() / 2) Malformed("wide text of " + std::to_string(n) + " units is truncated");
        std::string_view b = Bytes(size_t{n} * 2, "wide text");
        Charge(uint64_t{n} * 2);
        std::u16string s(n, u'\0');
        for (size_t i = 0; i < n; ++i)
          s[i] = static_cast<char16_t>(static_cast<uint8_t>(b[2 * i]) |
                                       (static_cast<uint8_t>(b[2 * i + 1]) << 8));
        return Variant(std::move(s));
      }
      case kArray:
        return Array(depth + 1);
      default:
        Malformed("unknown value tag " + std::to_string(tag));
    }
  }

  // Every decoder ends with this, so trailing bytes make the payload malformed.
  void Finish() {
    if (Left() != 0) Malformed(std::to_string(Left()) + " bytes left over");
  }

 private:
  void Need(size_t n, const char* what) {
    if (n > Left()) Malformed(std::string(what) + " is truncated");
  }

  Variant Array(int depth) {
    if (depth > limits_.maxDepth)
      Malformed("arrays nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
    const uint8_t dims = U8();
    if (dims != 1 && dims != 2) Malformed("array of " + std::to_string(dims) + " dimensions");
    std::vector<automation::ArrayBound> bounds;
    uint64_t count = 1;
    for (int d = 0; d < dims; ++d) {
      const int32_t low = I32();
      const int32_t high = I32();
      // Computed in 64 bits so that no bound pair overflows. Bounds 5..4 give 0, an empty
      // dimension, which is allowed. INT32_MIN..INT32_MAX gives 2^32 and is refused.
      const int64_t n = int64_t{high} - int64_t{low} + 1;
      if (n < 0 || n > std::numeric_limits<int32_t>::max())
        Malformed("array bounds " + std::to_string(low) + ".." + std::to_string(high));
      bounds.push_back({low, high});
      count *= static_cast<uint64_t>(n);  // at most 2^62, no overflow
    }
    // Every element takes at least its tag byte, so a count beyond the bytes left is a lie; it
    // is refused before the elements are allocated.
    if (count > Left())
      Malformed("array of " + std::to_string(count) + " elements in " + std::to_string(Left()) +
                " bytes");
    // Summed over all arrays in the frame, as Writer does.
    elements_ += count;
    if (elements_ > limits_.maxElements)
      Malformed("more than " + std::to_string(limits_.maxElements) + " array elements");
    // Charges the array's own memory before VariantArray allocates it; texts inside elements are
    // charged later as they are read.
    Charge(sizeof(VariantArray) + bounds.size() * sizeof(automation::ArrayBound) +
           count * sizeof(Variant));
    VariantArray a(std::move(bounds));
    // Elements are read at this array's depth; a nested array raises it again through Value.
    for (Variant& e : a.Elements()) e = Value(depth);
    return Variant(std::move(a));
  }

  std::string_view data_;
  const WireLimits& limits_;
  size_t pos_ = 0;
  uint64_t elements_ = 0;
  uint64_t decoded_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

FrameHeader DecodeHeader(std::string_view bytes, const WireLimits& limits) {
  if (bytes.size() < kFrameHeaderSize)
    throw WireError(WireFault::Malformed, "Malformed frame: the header is truncated");
  if (bytes[0] != kMagic0 || bytes[1] != kMagic1)
    throw WireError(WireFault::BadMagic, "Not a frame of the socket connection");
  // The Reader sees only the ten bytes after the magic, so a read past the header is impossible.
  Reader r(bytes.substr(2, kFrameHeaderSize - 2), limits);
  FrameHeader h;
  h.version = r.U8();
  if (h.version != kWireVersion)
    throw WireError(WireFault::BadVersion, "Unsupported frame version " +
                                               std::to_string(h.version) + " (this side speaks " +
                                               std::to_string(kWireVersion) + ")");
  const uint8_t kind = r.U8();
  // The kinds run without gaps from Open to Fault, so one range check covers them.
  if (kind < static_cast<uint8_t>(FrameKind::Open) || kind > static_cast<uint8_t>(FrameKind::Fault))
    throw WireError(WireFault::Malformed, "Malformed frame: unknown kind " + std::to_string(kind));
  h.kind = static_cast<FrameKind>(kind);
  h.length = r.U32();
  if (h.length > limits.maxFrameBytes)
    throw WireError(WireFault::TooLong, "A frame of " + std::to_string(h.length) +
                                            " bytes exceeds the limit of " +
                                            std::to_string(limits.maxFrameBytes) + " bytes");
  h.sequence = r.U32();
  return h;
}

std::string OpenFrame(uint32_t sequence, std::string_view serverName, const WireLimits& limits) {
  std::string f = BeginFrame();
  Writer(f, limits).Text(serverName);
  return FinishFrame(std::move(f), FrameKind::Open, sequence, limits);
}

std::string OpenedFrame(uint32_t sequence) {
  // An empty payload never exceeds a limit, so default limits do.
  return FinishFrame(BeginFrame(), FrameKind::Opened, sequence, WireLimits{});
}

std::string CallFrame(uint32_t sequence, std::string_view name, InvokeKind kind, CallArgs args,
                      const WireLimits& limits) {
  std::string f = BeginFrame();
  Writer w(f, limits);
  w.Text(name);
  w.U8(static_cast<uint8_t>(kind));
  // Each argument is written as its flag byte, then its value, the order DecodeCall reads.
  w.U32(static_cast<uint32_t>(args.Count()));
  for (size_t i = 0; i < args.Count(); ++i) {
    w.U8(args.IsByRef(i) ? kByRefFlag : 0);
    // WireError derives from automation::Error, so it is caught first and rethrown unchanged to
    // keep its fault. Other errors get the argument number prefixed.
    try {
      w.Value(args.values[i], 0);
    } catch (const WireError&) {
      throw;
    } catch (const automation::Error& e) {
      throw automation::Error(ArgumentError(i, name, "cannot be sent: ") + e.what());
    }
  }
  return FinishFrame(std::move(f), FrameKind::Call, sequence, limits);
}

std::string ReturnFrame(uint32_t sequence, const Variant& result, CallArgs args,
                        const WireLimits& limits) {
  std::string f = BeginFrame();
  Writer w(f, limits);
  w.Value(result, 0);
  uint32_t written = 0;
  // The count goes before the arguments, so one pass counts the by-reference ones first. Indices
  // are then written in ascending order, as DecodeReturn requires.
  for (size_t i = 0; i < args.Count(); ++i) written += args.IsByRef(i) ? 1 : 0;
  w.U32(written);
  for (size_t i = 0; i < args.Count(); ++i) {
    if (!args.IsByRef(i)) continue;
    w.U32(static_cast<uint32_t>(i));
    w.Value(args.values[i], 0);
  }
  return FinishFrame(std::move(f), FrameKind::Return, sequence, limits);
}

std::string FaultFrame(uint32_t sequence, std::string_view message, bool closing,
                       const WireLimits& limits) {
  // The longest fault payload is 4096 text bytes + a 4-byte count + 1 flag byte = 4101. Raising
  // the limit to at least that keeps FinishFrame from throwing even under a tiny maxFrameBytes.
  WireLimits roomy = limits;
  roomy.maxFrameBytes = std::max<uint32_t>(limits.maxFrameBytes, kMaxFaultText + 5);
  std::string f = BeginFrame();
  Writer w(f, roomy);
  w.Text(message.substr(0, kMaxFaultText));
  w.U8(closing ? kClosingFlag : 0);
  return FinishFrame(std::move(f), FrameKind::Fault, sequence, roomy);
}

automation::CallArgs CallMessage::Args() {
  // The spans point into this message; they stay valid only while it lives and `args` is not
  // resized.
  return CallArgs{std::span<Variant>(args), std::span<const bool>(byRef.get(), args.size())};
}

std::string DecodeOpen(std::string_view payload, const WireLimits& limits) {
  Reader r(payload, limits);
  std::string name = r.Text("server name");
  r.Finish();
  return name;
}

CallMessage DecodeCall(std::string_view payload, const WireLimits& limits) {
  Reader r(payload, limits);
  CallMessage m;
  m.name = r.Text("member name");
  const uint8_t kind = r.U8();
  if (kind > static_cast<uint8_t>(InvokeKind::PropertyPut))
    Malformed("unknown call kind " + std::to_string(kind));
  m.kind = static_cast<InvokeKind>(kind);
  const uint32_t count = r.U32();
  // An argument is at least a flag byte and a tag byte.
  if (count > r.Left() / 2)
    Malformed(std::to_string(count) + " arguments in " + std::to_string(r.Left()) + " bytes");
  // Charged before the reserve and the flag array are allocated.
  r.Charge(uint64_t{count} * (sizeof(Variant) + sizeof(bool)));
  m.args.reserve(count);
  m.byRef = std::make_unique<bool[]>(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t flags = r.U8();
    if (flags & ~kByRefFlag) Malformed("argument flags " + std::to_string(flags));
    m.byRef[i] = (flags & kByRefFlag) != 0;
    m.args.push_back(r.Value(0));
  }
  r.Finish();
  return m;
}

ReturnMessage DecodeReturn(std::string_view payload, const WireLimits& limits) {
  Reader r(payload, limits);
  ReturnMessage m;
  m.result = r.Value(0);
  const uint32_t count = r.U32();
  // A written argument is at least its index and a tag byte.
  if (count > r.Left() / 5)
    Malformed(std::to_string(count) + " written arguments in " + std::to_string(r.Left()) +
              " bytes");
  r.Charge(uint64_t{count} * sizeof(m.written[0]));
  m.written.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t index = r.U32();
    // Strictly increasing indices also rule out duplicates; an index is not checked against any
    // argument count here.
    if (!m.written.empty() && index <= m.written.back().first)
      Malformed("written argument " + std::to_string(index) + " out of order");
    m.written.emplace_back(index, r.Value(0));
  }
  r.Finish();
  return m;
}

FaultMessage DecodeFault(std::string_view payload, const WireLimits& limits) {
  Reader r(payload, limits);
  FaultMessage m;
  m.message = r.Text("fault message");
  const uint8_t flags = r.U8();
  if (flags & ~kClosingFlag) Malformed("fault flags " + std::to_string(flags));
  m.closing = (flags & kClosingFlag) != 0;
  r.Finish();
  return m;
}

std::string EncodeVariant(const Variant& value, const WireLimits& limits) {
  std::string out;
  // A fresh Writer, so the element limit applies to this one value.
  Writer(out, limits).Value(value, 0);
  return out;
}

Variant DecodeVariant(std::string_view bytes, const WireLimits& limits) {
  // A fresh Reader, so the element and memory limits apply to this one value.
  Reader r(bytes, limits);
  Variant v = r.Value(0);
  r.Finish();
  return v;
}

std::optional<FrameView> SplitFrame(std::string_view bytes, const WireLimits& limits,
                                    size_t& consumed) {
  // Stays 0 unless a whole frame is returned, so a caller drops bytes only on success.
  consumed = 0;
  if (bytes.size() < kFrameHeaderSize) {
    // A wrong start is refused as soon as it shows, not only once a whole header arrived.
    if ((!bytes.empty() && bytes[0] != kMagic0) || (bytes.size() > 1 && bytes[1] != kMagic1))
      throw WireError(WireFault::BadMagic, "Not a frame of the socket connection");
    return std::nullopt;
  }
  const FrameHeader h = DecodeHeader(bytes, limits);
  // The subtraction cannot underflow, since the buffer holds at least a header, and DecodeHeader
  // has already capped h.length at maxFrameBytes.
  if (bytes.size() - kFrameHeaderSize < h.length) return std::nullopt;
  consumed = kFrameHeaderSize + h.length;
  // The payload is a view into `bytes`: the caller must keep the buffer until the payload is
  // decoded, then drop `consumed` bytes from its front.
  return FrameView{h, bytes.substr(kFrameHeaderSize, h.length)};
}

}  // namespace net
