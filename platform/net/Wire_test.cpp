/*
 * Tests the wire format of the socket connection. Builders such as CallFrame, ReturnFrame,
 * FaultFrame and OpenFrame produce whole frames. SplitFrame cuts one frame off the front of a byte
 * stream, yielding its header and payload view and setting `used`, or yielding nothing while the
 * frame is incomplete. DecodeCall, DecodeReturn, DecodeFault, DecodeOpen and DecodeVariant then
 * read the payload. Every step takes a WireLimits; `{}` means the default limits, and the tests
 * check that malformed or oversized input surfaces only as WireError.
 */
#include "net/Wire.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "testdata/NetTestObjects.h"

namespace net {
namespace {

using automation::CallArgs;
using automation::InvokeKind;
using automation::VarArrayCreate;
using automation::VarArrayOf;
using automation::Variant;

// Takes ints rather than chars so that values such as 0xff can be written without narrowing
// warnings; each one is truncated to a single byte.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// A date value as it travels: tag 5 and the day number's bits, lowest byte first.
std::string DateBytes(double day) {
  std::string s(1, '\x05');
  const auto bits = std::bit_cast<uint64_t>(day);
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(bits >> (8 * i)));
  return s;
}

// The frame of a small call, byte for byte: peers built elsewhere rely on this layout.
TEST(Wire, CallFrameLayout) {
  // The integer is by reference and the text by value, so one frame shows both flag values.
  Variant args[] = {Variant(1), Variant("A")};
  const bool byRef[] = {true, false};
  const std::string frame = CallFrame(7, "Echo", InvokeKind::Method, CallArgs{args, byRef}, {});
  // The length field is 26, the payload size: 8 bytes of name (4-byte length plus "Echo"), 1 kind
  // byte, 4 count bytes, 6 for the integer (flag, tag 2, 4 bytes) and 7 for the text (flag, tag 6,
  // 4-byte length, 'A').
  const std::string expected = Bytes({
      'Q', 'Z', 1, 3, 26,  0,   0,   0,
      7,   0,   0, 0,                      // header: magic, version, Call, length, sequence
      4,   0,   0, 0, 'E', 'c', 'h', 'o',  // member name
      0,                                   // method call
      2,   0,   0, 0,                      // two arguments
      1,   2,   1, 0, 0,   0,              // by reference, integer 1
      0,   6,   1, 0, 0,   0,   'A',       // by value, 8-bit text "A"
  });
  EXPECT_EQ(frame, expected);
}

TEST(Wire, EveryKindOfValueSurvivesEncoding) {
  for (const auto& sample : testing::SampleValues()) {
    // Both encoder and decoder run with default limits, so each sample must fit within them.
    const Variant back = DecodeVariant(EncodeVariant(sample.value, {}), {});
    EXPECT_EQ(back.Type(), sample.value.Type()) << sample.name;
    EXPECT_TRUE(back == sample.value) << sample.name;
  }
  // -0.0 == 0.0, so the sign bit is checked on its own.
  EXPECT_TRUE(std::signbit(DecodeVariant(EncodeVariant(Variant(-0.0), {}), {}).AsDouble()));
}

TEST(Wire, CallAndReturnCarryByReferenceArgumentsOnly) {
  Variant args[] = {Variant("a"), Variant(2), Variant(u"w")};
  const bool byRef[] = {false, true, true};
  // Argument 0 is sent by value and arguments 1 and 2 by reference; the flags must survive the
  // call frame unchanged.
  const std::string call = CallFrame(1, "Put", InvokeKind::PropertyPut, CallArgs{args, byRef}, {});
  size_t used = 0;
  auto view = SplitFrame(call, {}, used);
  ASSERT_TRUE(view);
  CallMessage m = DecodeCall(view->payload, {});
  EXPECT_EQ(m.name, "Put");
  EXPECT_EQ(m.kind, InvokeKind::PropertyPut);
  ASSERT_EQ(m.args.size(), 3u);
  EXPECT_FALSE(m.Args().IsByRef(0));
  EXPECT_TRUE(m.Args().IsByRef(2));

  // Argument 0 is changed too, but because it is by value the answer must still leave it out.
  m.args[0] = Variant("not sent back");
  m.args[1] = Variant(20);
  const std::string answer = ReturnFrame(1, Variant(true), m.Args(), {});
  auto answerView = SplitFrame(answer, {}, used);
  ASSERT_TRUE(answerView);
  const ReturnMessage r = DecodeReturn(answerView->payload, {});
  EXPECT_TRUE(r.result.AsBoolean());
  // Each written entry pairs a zero-based argument index with its value, in rising index order.
  ASSERT_EQ(r.written.size(), 2u);
  EXPECT_EQ(r.written[0].first, 1u);
  EXPECT_EQ(r.written[0].second.AsInteger(), 20);
  EXPECT_EQ(r.written[1].first, 2u);
  EXPECT_TRUE(r.written[1].second == Variant(u"w"));
}

TEST(Wire, AutomationObjectsCannotTravel) {
  Variant args[] = {Variant(1), Variant(std::make_shared<testing::EchoServer>())};
  try {
    // An empty flag span sends every argument by value, yet the object is still refused; the
    // message counts arguments from 1.
    CallFrame(1, "Echo", InvokeKind::Method, CallArgs{args, {}}, {});
    FAIL();
  } catch (const automation::Error& e) {
    EXPECT_STREQ(e.what(),
                 "Argument 2 of 'Echo' cannot be sent: an automation object cannot travel over a "
                 "socket connection");
  }
  // Inside an array too.
  Variant inArray = VarArrayOf({Variant(std::make_shared<testing::EchoServer>())});
  // Encoding alone throws here, with no frame builder involved, so the check reaches values nested
  // inside arrays.
  EXPECT_THROW(EncodeVariant(inArray, {}), automation::Error);
  // Nor can a day number the other side would refuse as no date.
  EXPECT_THROW(EncodeVariant(Variant::FromDate(1000000032878.0), {}), automation::Error);
  EXPECT_THROW(EncodeVariant(VarArrayOf({Variant::FromDate(std::nan(""))}), {}), automation::Error);
}

TEST(Wire, FaultsCarryTheirMessageAndWhetherTheServerCloses) {
  size_t used = 0;
  for (bool closing : {false, true}) {
    const std::string frame = FaultFrame(9, "Scheme not found", closing, {});
    auto view = SplitFrame(frame, {}, used);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->header.kind, FrameKind::Fault);
    EXPECT_EQ(view->header.sequence, 9u);
    const FaultMessage f = DecodeFault(view->payload, {});
    EXPECT_EQ(f.message, "Scheme not found");
    EXPECT_EQ(f.closing, closing);
  }
  // A message longer than a small limit is cut rather than failing.
  WireLimits tiny;
  // Only 16 bytes are allowed for the frame, yet FaultFrame must still produce a frame instead of
  // throwing.
  tiny.maxFrameBytes = 16;
  const std::string frame = FaultFrame(1, std::string(100000, 'e'), true, tiny);
  EXPECT_LT(frame.size(), 5000u);
}

// Nested arrays to the given depth, an integer at the bottom.
Variant Nest(int depth) {
  Variant v(0);
  // Depth 0 is the bare integer; each further step wraps the previous value in a one-element
  // array.
  for (int i = 0; i < depth; ++i) v = VarArrayOf({v});
  return v;
}

TEST(Wire, NestingAndElementCountAreBounded) {
  WireLimits limits;
  // Exactly maxDepth levels are accepted both ways; one more is refused while encoding, with
  // automation::Error rather than WireError.
  EXPECT_NO_THROW(DecodeVariant(EncodeVariant(Nest(limits.maxDepth), limits), limits));
  EXPECT_THROW(EncodeVariant(Nest(limits.maxDepth + 1), limits), automation::Error);
  // A peer that nests deeper anyway is refused: 40 one-element arrays by hand.
  std::string deep;
  // Each ten-byte group is tag 8, one dimension and bounds 0..0, a single element; the final tag 0
  // is that element at the bottom.
  for (int i = 0; i < 40; ++i) deep += Bytes({8, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  deep += Bytes({0});
  EXPECT_THROW(DecodeVariant(deep, limits), WireError);

  WireLimits few;
  few.maxElements = 10;
  // Bounds 0..10 hold 11 elements, one more than the limit of 10.
  Variant eleven = VarArrayCreate({{0, 10}});
  EXPECT_THROW(EncodeVariant(eleven, few), WireError);
  // The array encodes under default limits, so this proves the decoder applies maxElements on its
  // own, not only the encoder.
  EXPECT_THROW(DecodeVariant(EncodeVariant(eleven, {}), few), WireError);
  // The budget counts every level together: 4 arrays of 3 inside one of 4 = 16 elements.
  Variant wide = VarArrayOf({VarArrayCreate({{0, 2}}), VarArrayCreate({{0, 2}}),
                             VarArrayCreate({{0, 2}}), VarArrayCreate({{0, 2}})});
  // Each array alone (4 or 3 elements) is within 10; only their sum of 16 exceeds it.
  EXPECT_THROW(DecodeVariant(EncodeVariant(wide, {}), few), WireError);
}

TEST(Wire, TheMemoryDecodedValuesTakeIsBounded) {
  // 100000 empty elements are 100012 bytes on the wire and some four million in memory.
  const std::string many = EncodeVariant(VarArrayCreate({{1, 100000}}), {});
  ASSERT_LT(many.size(), 100100u);
  WireLimits tight;
  // 1 << 20 is 1048576, the figure in the expected message.
  tight.maxDecodedBytes = 1u << 20;
  try {
    DecodeVariant(many, tight);
    FAIL() << "decoded";
  } catch (const WireError& e) {
    EXPECT_EQ(e.Fault(), WireFault::TooLong);
    // This is reported as TooLong, not Malformed: the bytes are well formed and only the memory
    // they would need is too much.
    EXPECT_STREQ(e.what(), "The values of a frame would take more than 1048576 bytes of memory");
  }
  EXPECT_NO_THROW(DecodeVariant(many, {}));
  // Texts count their bytes, in calls too.
  Variant texts[] = {Variant(std::string(600000, 'a')), Variant(std::u16string(300000, u'b'))};
  const std::string call = CallFrame(1, "Save", InvokeKind::Method, CallArgs{texts, {}}, {});
  size_t used = 0;
  const auto view = SplitFrame(call, {}, used);
  ASSERT_TRUE(view);
  EXPECT_THROW(DecodeCall(view->payload, tight), WireError);
  EXPECT_EQ(DecodeCall(view->payload, {}).args.size(), 2u);
}

// Payloads that lie or break the rules; each is refused with a WireError, and none allocates by
// the count it announces.
TEST(Wire, HostileValuesAreRefused) {
  // Tags seen here: 0 no value, 2 integer, 4 boolean, 5 date, 6 text, 7 wide text, 8 array.
  // Lengths and bounds are 4 bytes, lowest first.
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"nothing", "", "a byte is truncated"},
      {"unknown tag", Bytes({9}), "unknown value tag 9"},
      {"boolean 2", Bytes({4, 2}), "boolean value 2"},
      {"integer cut", Bytes({2, 1, 0}), "a number is truncated"},
      {"text longer than the bytes", Bytes({6, 0xff, 0xff, 0xff, 0xff, 'a'}),
       "8-bit text is truncated"},
      {"wide text longer than the bytes", Bytes({7, 0xff, 0xff, 0xff, 0x7f, 'a', 0}),
       "wide text of 2147483647 units is truncated"},
      {"odd wide byte", Bytes({7, 1, 0, 0, 0, 'a'}), "wide text of 1 units is truncated"},
      {"three dimensions", Bytes({8, 3}), "array of 3 dimensions"},
      {"zero dimensions", Bytes({8, 0}), "array of 0 dimensions"},
      {"high below low - 1", Bytes({8, 1, 5, 0, 0, 0, 2, 0, 0, 0}), "array bounds 5..2"},
      {"bounds wider than int", Bytes({8, 1, 0, 0, 0, 0x80, 0xff, 0xff, 0xff, 0x7f}),
       "array bounds -2147483648..2147483647"},
      {"two billion elements in one byte", Bytes({8, 1, 0, 0, 0, 0, 0xfe, 0xff, 0xff, 0x7f, 0}),
       "array of 2147483647 elements in 1 bytes"},
      {"2-D product beyond the bytes",
       Bytes({8, 2, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0}),
       "array of 4294967296 elements in 1 bytes"},
      {"elements cut short", Bytes({8, 1, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0}),
       "array of 3 elements in 2 bytes"},
      {"bytes left over", Bytes({0, 0}), "1 bytes left over"},
      {"date in the year 2.7 billion", DateBytes(1000000032878.0),
       "date value outside the years 1..9999"},
      {"date before the year 1", DateBytes(-693594.0), "date value outside the years 1..9999"},
      {"date NaN", DateBytes(std::nan("")), "date value outside the years 1..9999"},
      {"date infinite", DateBytes(HUGE_VAL), "date value outside the years 1..9999"},
  };
  // Each case is a bare value payload, decoded with default limits, so only the format rules are
  // tested. Array cases follow: an element count derived from bounds, such as 0..0x7ffffffe giving
  // 2147483647 or 65536 × 65536 giving 4294967296, is compared with the bytes remaining before
  // anything is allocated.
  for (const auto& c : cases) {
    try {
      DecodeVariant(c.bytes, {});
      ADD_FAILURE() << c.name;
    } catch (const WireError& e) {
      EXPECT_EQ(e.Fault(), WireFault::Malformed) << c.name;
      EXPECT_EQ(std::string(e.what()), std::string("Malformed frame: ") + c.message) << c.name;
    }
  }
}

TEST(Wire, HostileCallsAndAnswersAreRefused) {
  // A member name of length 1, "X", placed in front of each call case so that decoding reaches the
  // kind and arguments.
  const std::string name = Bytes({1, 0, 0, 0, 'X'});
  // Return cases start with result tag 0, then a 4-byte written count, then index and value pairs.
  // A repeated index 1 is refused, so indices must rise strictly.
  const struct {
    const char* name;
    std::string bytes;
    bool isCall;
    const char* message;
  } cases[] = {
      {"call kind 3", name + Bytes({3, 0, 0, 0, 0}), true, "unknown call kind 3"},
      {"argument count beyond the bytes", name + Bytes({0, 0xff, 0xff, 0xff, 0xff, 0, 0}), true,
       "4294967295 arguments in 2 bytes"},
      {"stray argument flag", name + Bytes({0, 1, 0, 0, 0, 2, 0}), true, "argument flags 2"},
      {"written count beyond the bytes", Bytes({0, 0xff, 0xff, 0, 0, 0}), false,
       "65535 written arguments in 1 bytes"},
      {"written out of order", Bytes({0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}), false,
       "written argument 1 out of order"},
  };
  // Only the message is compared here, not the WireFault kind.
  for (const auto& c : cases) {
    try {
      if (c.isCall)
        DecodeCall(c.bytes, {});
      else
        DecodeReturn(c.bytes, {});
      ADD_FAILURE() << c.name;
    } catch (const WireError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Malformed frame: ") + c.message) << c.name;
    }
  }
}

// A header is 12 bytes: magic 'Q' 'Z', version, kind, a 4-byte payload length and a 4-byte
// sequence. For example, bytes 0xe9, 3 give length 0x3e9 = 1001, one over the limit.
TEST(Wire, HeadersAreCheckedBeforeThePayloadIsRead) {
  WireLimits limits;
  limits.maxFrameBytes = 1000;
  const struct {
    const char* name;
    std::string header;
    WireFault fault;
    const char* message;
  } cases[] = {
      {"garbage", "GET / HTTP/1.1\r\n", WireFault::BadMagic,
       "Not a frame of the socket connection"},
      {"version 2", Bytes({'Q', 'Z', 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}), WireFault::BadVersion,
       "Unsupported frame version 2 (this side speaks 1)"},
      {"length over the limit", Bytes({'Q', 'Z', 1, 3, 0xe9, 3, 0, 0, 0, 0, 0, 0}),
       WireFault::TooLong, "A frame of 1001 bytes exceeds the limit of 1000 bytes"},
      {"length 4 GiB", Bytes({'Q', 'Z', 1, 3, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}),
       WireFault::TooLong, "A frame of 4294967295 bytes exceeds the limit of 1000 bytes"},
      {"unknown kind", Bytes({'Q', 'Z', 1, 6, 0, 0, 0, 0, 0, 0, 0, 0}), WireFault::Malformed,
       "Malformed frame: unknown kind 6"},
  };
  // Only headers are given, so each refusal must come before any payload byte is needed.
  for (const auto& c : cases) {
    size_t used = 0;
    try {
      SplitFrame(c.header, limits, used);
      ADD_FAILURE() << c.name;
    } catch (const WireError& e) {
      EXPECT_EQ(e.Fault(), c.fault) << c.name;
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
  // Garbage shows from its first byte; a true frame that is not complete yet is just waited for.
  size_t used = 0;
  // A single wrong byte already fails, because the magic is checked byte by byte as it arrives.
  EXPECT_THROW(SplitFrame("G", limits, used), WireError);
  const std::string frame = OpenFrame(1, "NetTest.Echo", limits);
  // Every proper prefix, including the empty one, yields no frame and no error.
  for (size_t n = 0; n < frame.size(); ++n)
    EXPECT_FALSE(SplitFrame(std::string_view(frame).substr(0, n), limits, used)) << n;
  // Bytes after the frame belong to the next frame; `used` covers only this one.
  EXPECT_TRUE(SplitFrame(frame + "next", limits, used));
  EXPECT_EQ(used, frame.size());
}

// Random damage to valid frames: every outcome is a decoded frame or a WireError, never a
// crash, a hang or another exception. A fixed seed keeps the run repeatable.
TEST(Wire, DamagedFramesNeverEscapeAsAnythingButWireErrors) {
  std::vector<std::string> seeds;
  std::vector<Variant> values;
  for (const auto& s : testing::SampleValues()) values.push_back(s.value);
  // std::vector<bool> offers no contiguous bool storage, so a plain array backs the span of flags;
  // even arguments are by reference.
  std::unique_ptr<bool[]> byRef(new bool[values.size()]);
  for (size_t i = 0; i < values.size(); ++i) byRef[i] = i % 2 == 0;
  const CallArgs all{values, std::span<const bool>(byRef.get(), values.size())};
  seeds.push_back(CallFrame(1, "Request", InvokeKind::Method, all, {}));
  seeds.push_back(ReturnFrame(2, VarArrayOf(values), all, {}));
  seeds.push_back(OpenFrame(3, "ReportCounterS.dmReportCounter", {}));
  seeds.push_back(FaultFrame(4, "Scheme not found", true, {}));

  WireLimits limits;
  limits.maxFrameBytes = 1 << 16;
  std::mt19937 random(20240229);
  int decoded = 0;
  // Every round damages a copy of a valid frame 1 to 4 times, choosing at random among overwriting
  // a byte, cutting the rest off, inserting up to 8 equal bytes, or filling up to 4 bytes with
  // high-bit values.
  for (int round = 0; round < 20000; ++round) {
    std::string bytes = seeds[random() % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % bytes.size();
      switch (random() % 4) {
        case 0:
          bytes[at] = static_cast<char>(random());
          break;
        case 1:
          bytes.resize(at);
          break;
        case 2:
          bytes.insert(at, 1 + random() % 8, static_cast<char>(random()));
          break;
        case 3:  // a 32-bit field made large, where counts and lengths live
          for (size_t k = at; k < std::min(bytes.size(), at + 4); ++k)
            bytes[k] = static_cast<char>(0x7f | random());
          break;
      }
      // An empty string would make the next `random() % bytes.size()` divide by zero.
      if (bytes.empty()) bytes = "Q";
    }
    try {
      size_t used = 0;
      auto view = SplitFrame(bytes, limits, used);
      // A frame cut short is only incomplete, not an error, so the round is skipped.
      if (!view) continue;
      switch (view->header.kind) {
        case FrameKind::Open:
          DecodeOpen(view->payload, limits);
          break;
        case FrameKind::Call:
          DecodeCall(view->payload, limits);
          break;
        case FrameKind::Return:
          DecodeReturn(view->payload, limits);
          break;
        case FrameKind::Fault:
          DecodeFault(view->payload, limits);
          break;
        // No payload decoder is called for Opened frames here; their header alone counts as
        // decoded.
        case FrameKind::Opened:
          break;
      }
      ++decoded;
    } catch (const WireError&) {
    } catch (const std::exception& e) {
      FAIL() << "round " << round << ": " << e.what();
    }
  }
  EXPECT_GT(decoded, 0);  // some damage (inside text bytes, say) still decodes
}

}  // namespace
}  // namespace net
