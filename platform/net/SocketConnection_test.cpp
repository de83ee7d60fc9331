/*
 * Tests SocketConnection against the fixture's loopback server, and against peers written on
 * RawSocket that play the server's side one frame at a time, so that a test can send a fault, a
 * wrong sequence number or no answer at all on purpose. Covered are round trips of every sample
 * value, by-reference write-back, server errors that leave the connection open, frame limits,
 * failures of Open, call timeouts, the retry after an idle closing, broken answers and the
 * in-process server. Tests that shut the shared Gate open it again before they end.
 */
#include "net/SocketConnection.h"

#include <gtest/gtest.h>

#include <future>

#include "net/SocketIo.h"
#include "testdata/Loopback.h"

namespace net {
namespace {

using automation::Variant;
using namespace std::chrono_literals;
using testing::Clock;
using testing::Gate;
using testing::kLoopback;
using testing::RawSocket;

class SocketConnectionTest : public testing::LoopbackTest {};

// The message of the automation::Error a call throws ("" when it throws none).
template <typename F>
std::string ErrorOf(F&& call) {
  // Only automation::Error is caught; ConnectionError, AnswerLostError and WireError are kinds of
  // it, so their messages come back too, while any other exception leaves the test.
  try {
    call();
  } catch (const automation::Error& e) {
    return e.what();
  }
  return "";
}

TEST_F(SocketConnectionTest, EveryKindOfValueMakesTheRoundTrip) {
  SocketConnection c;
  Connect(c);
  ASSERT_TRUE(c.Connected());
  const Variant server = c.AppServer();
  ASSERT_TRUE(server.IsDispatch());
  for (const auto& sample : testing::SampleValues()) {
    // Both the type and the value are compared, so a value that comes back converted to another
    // type fails even if it compares equal.
    const Variant back = server.Call("Echo", {sample.value});
    EXPECT_EQ(back.Type(), sample.value.Type()) << sample.name;
    EXPECT_TRUE(back == sample.value) << sample.name;
  }
}

TEST_F(SocketConnectionTest, ByReferenceArgumentsComeBackWritten) {
  SocketConnection c;
  Connect(c);
  const Variant server = c.AppServer();
  // Every kind once in each position of a swap.
  for (const auto& sample : testing::SampleValues()) {
    // Call copies each written argument into args by its index, so after the swap slot 0 holds 7
    // and slot 1 holds the sample.
    Variant args[] = {sample.value, Variant(7)};
    const bool byRef[] = {true, true};
    EXPECT_EQ(server.Call("Swap", args, byRef).AsAnsi(), "swapped");
    EXPECT_TRUE(args[0] == Variant(7)) << sample.name;
    EXPECT_TRUE(args[1] == sample.value) << sample.name;
  }
  // A by-value argument stays as the caller had it, whatever the server did with it.
  Variant args[] = {Variant("Job"), Variant("Server")};
  const bool byRef[] = {true, false};
  // Call rejects an answer that writes to a by-value argument, so argument 2 can only stay
  // "Server" here; 9 matches the length of "JobServer".
  EXPECT_EQ(server.Call("Append", args, byRef).AsInteger(), 9);
  EXPECT_EQ(args[0].AsAnsi(), "JobServer");
  EXPECT_EQ(args[1].AsAnsi(), "Server");
}

TEST_F(SocketConnectionTest, PropertiesAndNamesWithoutRegardToCase) {
  SocketConnection c;
  // The object is asked for under a name cased unlike the other tests; its members are then
  // reached under yet other casings.
  Connect(c, "nettest.ECHO");
  const Variant server = c.AppServer();
  const Variant grid = testing::Sample("array 2-D [1..2, -1..1]");
  server.Set("value", grid);
  EXPECT_TRUE(server.Get("VALUE") == grid);
  EXPECT_EQ(server.Call("eChO", {Variant(5)}).AsInteger(), 5);
}

TEST_F(SocketConnectionTest, ServerErrorsArriveWithTheirMessageAndTheConnectionStays) {
  SocketConnection c;
  Connect(c);
  const Variant server = c.AppServer();
  const struct {
    const char* member;
    const char* message;
  } cases[] = {
      {"Fail", "Scheme not found"},
      {"FailStd", "out of range"},
      {"Missing", "Method 'Missing' not supported by automation object"},
      {"ReturnObject",
       "The answer of 'ReturnObject' cannot be sent: an automation object cannot travel over a "
       "socket connection"},
  };
  // Each member makes the server object fail. A fault that does not close the session is thrown as
  // a plain automation::Error. ConnectionError is caught first because it derives from
  // automation::Error and would otherwise match the expected branch.
  for (const auto& k : cases) {
    try {
      server.Call(k.member, {Variant("Scheme not found")});
      ADD_FAILURE() << k.member;
    } catch (const ConnectionError& e) {
      ADD_FAILURE() << k.member << ": the connection failed: " << e.what();
    } catch (const automation::Error& e) {
      EXPECT_STREQ(e.what(), k.message);
    }
    // A server error must leave the session usable: the next Echo goes over the same socket.
    EXPECT_TRUE(c.Connected()) << k.member;
    EXPECT_EQ(server.Call("Echo", {Variant(1)}).AsInteger(), 1) << k.member;
  }
}

TEST_F(SocketConnectionTest, CallsThatCannotTravelAreRefusedBeforeSending) {
  SocketConnection c;
  WireLimits limits;
  limits.maxFrameBytes = 1000;
  c.SetLimits(limits);
  Connect(c);
  const Variant server = c.AppServer();
  // The dispatch object itself is passed as an argument; CallFrame refuses it while encoding,
  // before Exchange, so nothing reaches the socket.
  EXPECT_EQ(ErrorOf([&] { server.Call("Echo", {server}); }),
            "Argument 1 of 'Echo' cannot be sent: an automation object cannot travel over a socket "
            "connection");
  // The 2000-byte string cannot fit the 1000-byte frame limit, so encoding throws WireError and
  // the session stays open.
  EXPECT_THROW(server.Call("Echo", {Variant(std::string(2000, 'x'))}), WireError);
  EXPECT_TRUE(c.Connected());
  EXPECT_EQ(server.Call("Echo", {Variant("still here")}).AsAnsi(), "still here");
}

TEST_F(SocketConnectionTest, AnAnswerOverTheLimitClosesTheConnection) {
  SocketConnection c;
  WireLimits limits;
  limits.maxFrameBytes = 1000;
  c.SetLimits(limits);
  Connect(c);
  const Variant server = c.AppServer();
  try {
    // The answer to Big 5000 is over the limit, so ReadFrame throws TooLong and BadAnswer closes
    // the session; Big 10 below shows the answer holds that many x characters.
    server.Call("Big", {Variant(5000)});
    FAIL();
  } catch (const WireError& e) {
    EXPECT_EQ(e.Fault(), WireFault::TooLong);
    EXPECT_NE(std::string(e.what()).find("exceeds the limit of 1000 bytes"), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(c.Connected());
  // Open connects again because Connected is false; the limits stay those set before.
  c.Open();
  EXPECT_EQ(c.AppServer().Call("Big", {Variant(10)}).AsAnsi(), "xxxxxxxxxx");
}

TEST_F(SocketConnectionTest, EachConnectionHasItsOwnServerObject) {
  SocketConnection a, b;
  Connect(a);
  Connect(b);
  // Each Open asks for its own server object, so a value set through a never shows through b.
  a.AppServer().Set("Value", Variant("mine"));
  EXPECT_TRUE(b.AppServer().Get("Value").IsEmpty());
  EXPECT_EQ(a.AppServer().Get("Value").AsAnsi(), "mine");
}

TEST_F(SocketConnectionTest, OpenRefusesWhatCannotBeReached) {
  const uint16_t port = server_->Port();
  const struct {
    const char* address;
    int port;
    const char* serverName;
    std::string message;
  } cases[] = {
      {"", port, "NetTest.Echo", "The socket connection has no address"},
      {"jobserver", port, "NetTest.Echo", "Invalid address 'jobserver' of the socket connection"},
      {kLoopback, 0, "NetTest.Echo", "Invalid port 0 of the socket connection"},
      {kLoopback, 65536, "NetTest.Echo", "Invalid port 65536 of the socket connection"},
      {kLoopback, port, "", "The socket connection has no server name"},
      {kLoopback, port, "No.Such",
       "The application server at 127.0.0.1:" + std::to_string(port) +
           " cannot serve 'No.Such': Server object 'No.Such' is not served here"},
  };
  for (const auto& k : cases) {
    SocketConnection c;
    c.SetAddress(k.address);
    c.SetPort(k.port);
    c.SetServerName(k.serverName);
    try {
      c.Open();
      ADD_FAILURE() << k.message;
    } catch (const ConnectionError& e) {
      EXPECT_EQ(e.what(), k.message);
    }
    EXPECT_FALSE(c.Connected()) << k.message;
    // The failed Open never set remote_, and no local server was given, so AppServer is empty.
    EXPECT_TRUE(c.AppServer().IsEmpty()) << k.message;
  }
}

TEST_F(SocketConnectionTest, ConnectFailsWithinTheTimeoutWhenNobodyListens) {
  uint16_t port = 0;
  {
    RawSocket s;
    // The socket is bound but not listening and is closed when the block ends, so a connect to the
    // port is refused at once.
    port = s.Bind(false);  // a port that was free a moment ago and has no listener now
  }
  SocketConnection c;
  c.SetAddress(kLoopback);
  c.SetPort(port);
  c.SetServerName("NetTest.Echo");
  c.SetConnectTimeout(1000ms);
  const auto start = Clock::now();
  EXPECT_EQ(ErrorOf([&] { c.Open(); }),
            "Cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused");
  // Refusal must come well before the 1000 ms timeout, not at its end.
  EXPECT_LT(Clock::now() - start, 1000ms);
  EXPECT_FALSE(c.Connected());
}

TEST_F(SocketConnectionTest, OpenTimesOutWhenTheServerNeverAnswers) {
  RawSocket silent;
  // The listener takes the connection, so ConnectTo succeeds; the deadline then runs out while
  // waiting for the answer to the request for the object.
  const uint16_t port = silent.Bind(true);  // listens, never accepts nor answers
  SocketConnection c;
  c.SetAddress(kLoopback);
  c.SetPort(port);
  c.SetServerName("NetTest.Echo");
  c.SetConnectTimeout(300ms);
  const auto start = Clock::now();
  // Opening carries out nothing, so its failure never leaves an outcome unknown.
  try {
    // Connect calls Exchange without aCall, so a timeout here is a ConnectionError and never an
    // AnswerLostError.
    c.Open();
  } catch (const AnswerLostError&) {
    ADD_FAILURE() << "opening failed as a call whose answer was lost";
  } catch (const ConnectionError&) {
  }
  // The message starts with "Opening" because Fail capitalises the first letter of the exchange's
  // name.
  EXPECT_EQ(ErrorOf([&] { c.Open(); }),
            "Opening 'NetTest.Echo' to the application server at 127.0.0.1:" +
                std::to_string(port) + " timed out after 300 ms; the connection was closed");
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 300ms);
  // Both Opens count: each takes at least 300 ms, together well under 2000.
  EXPECT_LT(took, 2000ms);
  EXPECT_FALSE(c.Connected());
}

TEST_F(SocketConnectionTest, ACallThatTimesOutClosesTheConnectionAndOpenWorksAgain) {
  SocketConnection c;
  Connect(c);
  // The new timeout reaches the open session at once through ClientSession::SetCallTimeout.
  c.SetCallTimeout(300ms);
  const Variant server = c.AppServer();
  Gate::Instance().Shut();
  const auto start = Clock::now();
  try {
    // The call frame went out whole before the time ran out, so Exchange passes aCall and Fail
    // throws AnswerLostError.
    server.Call("Block");
    FAIL();
  } catch (const AnswerLostError& e) {  // the server may still carry the call out
    EXPECT_EQ(std::string(e.what()), "Call 'Block' to the application server at 127.0.0.1:" +
                                         std::to_string(server_->Port()) +
                                         " timed out after 300 ms; the connection was closed");
  }
  EXPECT_LT(Clock::now() - start, 2000ms);
  EXPECT_FALSE(c.Connected());
  EXPECT_TRUE(c.AppServer().IsEmpty());
  // The server object handed out earlier refuses instead of touching a dead socket.
  EXPECT_EQ(ErrorOf([&] { server.Call("Echo", {Variant(1)}); }),
            "Not connected to the application server");
  Gate::Instance().Open();

  c.Open();
  EXPECT_EQ(c.AppServer().Call("Echo", {Variant(2)}).AsInteger(), 2);
}

TEST_F(SocketConnectionTest, AServerStoppedDuringACallFailsTheCallAtOnce) {
  SocketConnection c;
  Connect(c);
  Gate::Instance().Shut();
  // Stop waits for the blocked call to return, so it runs beside the test.
  auto stopped = std::async(std::launch::async, [this] {
    Gate::Instance().WaitEntered();
    server_->Stop();
  });
  const auto start = Clock::now();
  EXPECT_EQ(ErrorOf([&] { c.AppServer().Call("Block"); }),
            "The application server at 127.0.0.1:" + std::to_string(c.Port()) +
                " closed the connection during call 'Block'");
  // The closed socket ends the read at once, without waiting for the call timeout.
  EXPECT_LT(Clock::now() - start, 2000ms);  // well before the 5 s call timeout
  EXPECT_FALSE(c.Connected());
  Gate::Instance().Open();
  stopped.get();

  // The same connection object reaches a server that came back.
  StartServer(Options());
  // The restarted server listens on a new port, so the port is set again before Open.
  c.SetPort(server_->Port());
  c.Open();
  EXPECT_EQ(c.AppServer().Call("Echo", {Variant("back")}).AsAnsi(), "back");
}

TEST_F(SocketConnectionTest, APeerThatHangsUpInTheMiddleOfACallFailsIt) {
  RawSocket listener;
  const uint16_t port = listener.Bind(true);
  // A peer that accepts the object request, takes the call and closes without an answer.
  std::thread peer([&] {
    RawSocket s(accept(listener.Fd(), nullptr, nullptr));
    FrameHeader h;
    std::string payload;
    if (!s.ReadFrame(h, payload)) return;
    s.Send(OpenedFrame(h.sequence));
    s.ReadFrame(h, payload);
  });
  SocketConnection c;
  c.SetAddress(kLoopback);
  c.SetPort(port);
  c.SetServerName("NetTest.Echo");
  c.SetCallTimeout(5000ms);
  c.Open();
  try {
    c.AppServer().Call("Echo", {Variant(1)});
    ADD_FAILURE() << "the call went through";
  } catch (const AnswerLostError& e) {  // it had gone out whole: its outcome is not known
    EXPECT_EQ(std::string(e.what()), "The application server at 127.0.0.1:" +
                                         std::to_string(port) +
                                         " closed the connection during call 'Echo'");
  }
  peer.join();
  EXPECT_FALSE(c.Connected());

  // The same connection then reaches the fixture's server, which still runs.
  c.SetPort(server_->Port());
  c.Open();
  EXPECT_EQ(c.AppServer().Call("Echo", {Variant(3)}).AsInteger(), 3);
}

// A server that closes the idle session while a call is on its way answers it with a closing
// fault numbered 0: it read no request, so the call is made once more on a new session.
TEST_F(SocketConnectionTest, ACallThatMeetsTheIdleClosingGoesOnANewSession) {
  RawSocket listener;
  const uint16_t port = listener.Bind(true);
  std::vector<std::string> callsSeen;
  std::thread peer([&] {
    // Two sessions are served: the first answers the call with a fault numbered 0 that closes the
    // session, the second answers it normally.
    for (int session = 0; session < 2; ++session) {
      RawSocket s(accept(listener.Fd(), nullptr, nullptr));
      FrameHeader h;
      std::string payload;
      if (!s.ReadFrame(h, payload)) return;
      s.Send(OpenedFrame(h.sequence));
      if (!s.ReadFrame(h, payload)) return;
      callsSeen.push_back(std::to_string(session));
      if (session == 0) {
        // Sequence 0 with the closing flag makes ClientSession::Call connect again and resend the
        // call under a new sequence number.
        s.Send(FaultFrame(0, "The connection was idle for 600 ms", true, {}));
      } else {
        Variant none[1];
        const bool byRef[1] = {false};
        // No argument is written back, so the Return frame carries only 42 as the result.
        s.Send(ReturnFrame(h.sequence, Variant(42), automation::CallArgs{none, byRef}, {}));
      }
    }
  });
  SocketConnection c;
  c.SetAddress(kLoopback);
  c.SetPort(port);
  c.SetServerName("NetTest.Echo");
  c.Open();
  EXPECT_EQ(c.AppServer().Call("Echo", {Variant(42)}).AsInteger(), 42);
  peer.join();
  // callsSeen is filled by the peer thread; it is read only after join.
  EXPECT_EQ(callsSeen, (std::vector<std::string>{"0", "1"})) << "the call went once more";
  // The retry connected again inside Call, so the connection stays open after it.
  EXPECT_TRUE(c.Connected());
}

TEST_F(SocketConnectionTest, AnswersThatBreakTheProtocolCloseTheConnection) {
  const struct {
    const char* name;
    std::function<std::string(uint32_t sequence)> answer;
    std::string message;
  } cases[] = {
      {"garbage", [](uint32_t) { return std::string("HTTP/1.1 400 Bad Request\r\n\r\n"); },
       "Not a frame of the socket connection"},
      {"another sequence number", [](uint32_t s) { return OpenedFrame(s + 5); }, "answer"},
      {"an object request instead of an answer", [](uint32_t s) { return OpenFrame(s, "x", {}); },
       "unexpected frame kind 1"},
      {"written back what was passed by value",
       [](uint32_t s) {
         Variant v[] = {Variant(1)};
         const bool byRef[] = {true};
         return ReturnFrame(s, Variant(), automation::CallArgs{v, byRef}, {});
       },
       "argument 1 was not passed by reference"},
  };
  for (const auto& k : cases) {
    RawSocket listener;
    const uint16_t port = listener.Bind(true);
    std::thread peer([&] {
      RawSocket s(accept(listener.Fd(), nullptr, nullptr));
      FrameHeader h;
      std::string payload;
      if (!s.ReadFrame(h, payload)) return;
      s.Send(OpenedFrame(h.sequence));
      if (!s.ReadFrame(h, payload)) return;
      s.Send(k.answer(h.sequence));
      bool closed = false;
      // The peer keeps its end open, so the closing it waits for is the client's, made by
      // BadAnswer.
      s.ReadUntilClosed(closed);  // stays until the client hangs up
    });
    SocketConnection c;
    c.SetAddress(kLoopback);
    c.SetPort(port);
    c.SetServerName("NetTest.Echo");
    c.Open();
    const std::string error = ErrorOf([&] { c.AppServer().Call("Echo", {Variant(1)}); });
    EXPECT_NE(error.find("Invalid answer from the application server"), std::string::npos)
        << k.name << ": " << error;
    EXPECT_NE(error.find(k.message), std::string::npos) << k.name << ": " << error;
    EXPECT_FALSE(c.Connected()) << k.name;
    peer.join();
  }
}

TEST_F(SocketConnectionTest, CloseAndReopen) {
  SocketConnection c;
  Connect(c);
  const Variant first = c.AppServer();
  first.Set("Value", Variant(1));
  c.Close();
  // Close only resets state already reset, so a second call changes nothing.
  c.Close();  // harmless twice
  EXPECT_FALSE(c.Connected());
  EXPECT_EQ(ErrorOf([&] { first.Get("Value"); }), "Not connected to the application server");
  c.SetConnected(true);
  EXPECT_TRUE(c.Connected());
  // SetConnected(true) opens a new session, whose server object never saw the Value set through
  // first.
  EXPECT_TRUE(c.AppServer().Get("Value").IsEmpty());  // a new session has a new object
  // Open returns early when Connected is true, so the session is kept.
  c.Open();                                           // already open: nothing happens
  EXPECT_TRUE(c.Connected());
  c.SetConnected(false);
  EXPECT_FALSE(c.Connected());
}

TEST_F(SocketConnectionTest, AnInProcessServerOpensNoSocket) {
  SocketConnection c;
  c.SetAddress(kLoopback);
  c.SetServerName("NetTest.Echo");
  c.SetAppServer(automation::CreateOleObject("NetTest.Echo"));
  EXPECT_FALSE(c.Connected());
  // No session was opened: the fixture's server counts no connection while the in-process object
  // answers calls.
  EXPECT_EQ(server_->ConnectionCount(), 0u);
  EXPECT_EQ(c.AppServer().Call("Echo", {Variant(4)}).AsInteger(), 4);
  c.Close();
  // Close clears local_ as well, so AppServer becomes empty.
  EXPECT_TRUE(c.AppServer().IsEmpty());
}

}  // namespace
}  // namespace net
