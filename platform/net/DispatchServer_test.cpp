#include "net/DispatchServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "testdata/Loopback.h"

namespace net {
namespace {

using automation::Variant;
using namespace std::chrono_literals;
using testing::Clock;
using testing::Gate;
using testing::kLoopback;
using testing::RawSocket;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// A frame header with any kind, length and version, the way a hostile peer writes one.
std::string Header(int kind, uint32_t length, int version = kWireVersion) {
  return Bytes({'Q', 'Z', version, kind, static_cast<int>(length & 0xff),
                static_cast<int>((length >> 8) & 0xff), static_cast<int>((length >> 16) & 0xff),
                static_cast<int>(length >> 24), 1, 0, 0, 0});
}

class DispatchServerTest : public testing::LoopbackTest {
 protected:
  ServerOptions Options() override {
    ServerOptions o = LoopbackTest::Options();
    o.frameTimeout = 300ms;
    return o;
  }
};

// Hostile peers: each is dropped — with a fault saying why, when one can be sent — while a
// client connected beforehand, and one connecting afterwards, are served as if nothing happened.
TEST_F(DispatchServerTest, APeerThatBreaksTheProtocolIsDroppedAndOthersCarryOn) {
  const std::string open = OpenFrame(1, "NetTest.Echo", {});
  const struct {
    const char* name;
    std::string bytes;
    bool halfClose;      // the peer stops sending after its bytes
    const char* fault;   // the fault it gets, or nullptr for none
    const char* logged;  // what the server's log says about it
  } cases[] = {
      {"garbage", "GET / HTTP/1.1\r\nHost: jobserver\r\n\r\n", false,
       "Not a frame of the socket connection", "Not a frame of the socket connection"},
      {"oversized length", Header(3, 0xffffffffu) + "xxxx", false,
       "A frame of 4294967295 bytes exceeds the limit of 4096 bytes", "exceeds the limit"},
      {"a first frame longer than a class name", Header(1, 5000) + "xxxx", false,
       "A frame of 5000 bytes exceeds the limit of 4096 bytes", "exceeds the limit"},
      {"wrong version", Header(3, 0, 9), false, "Unsupported frame version 9 (this side speaks 1)",
       "Unsupported frame version 9"},
      {"truncated frame, then gone", Header(1, 100) + "0123456789", true, nullptr,
       "the connection ended inside a frame"},
      {"truncated frame, then silence", Header(1, 100) + "0123456789", false,
       "A frame did not arrive whole within 300 ms", "did not arrive whole"},
      {"header cut short, then silence", Header(1, 100).substr(0, 5), false,
       "A frame did not arrive whole within 300 ms", "did not arrive whole"},
      {"payload that does not decode", Header(1, 4) + "\xff\xff\xff\xff", false,
       "Malformed frame: server name is truncated", "server name is truncated"},
      {"call before the object request", Header(3, 0), false,
       "A call came before the server object was requested", "came before"},
      {"second object request", open + open, false, "The connection already serves 'NetTest.Echo'",
       "already serves"},
      {"answer frame from a client", open + Header(4, 0), false,
       "A client may not send frames of kind 4", "may not send"},
      {"connects and says nothing", "", false, "No server object was requested within 300 ms",
       "No server object was requested"},
      // The log line cannot be split by a name the peer chose.
      {"unknown class", OpenFrame(1, "No.Such\nFORGED", {}), false,
       "Server object 'No.Such\nFORGED' is not served here",
       "Server object 'No.Such?FORGED' is not served here"},
  };
  SocketConnection before;
  Connect(before);
  for (const auto& k : cases) {
    RawSocket hostile;
    ASSERT_TRUE(hostile.Connect(server_->Port())) << k.name;
    hostile.Send(k.bytes);
    if (k.halfClose) shutdown(hostile.Fd(), SHUT_WR);
    // The stalled peer is still connected while the others are answered.
    EXPECT_EQ(before.AppServer().Call("Echo", {Variant(k.name)}).AsAnsi(), k.name);

    bool closed = false;
    std::string received = hostile.ReadUntilClosed(closed);
    EXPECT_TRUE(closed) << k.name;
    if (k.bytes.find(open) == 0) received.erase(0, OpenedFrame(1).size());  // its Opened answer
    size_t used = 0;
    auto fault = SplitFrame(received, {}, used);
    if (k.fault) {
      ASSERT_TRUE(fault) << k.name;
      EXPECT_EQ(fault->header.kind, FrameKind::Fault) << k.name;
      const FaultMessage m = DecodeFault(fault->payload, {});
      EXPECT_EQ(m.message, k.fault) << k.name;
      EXPECT_TRUE(m.closing) << k.name;
    } else {
      EXPECT_TRUE(received.empty()) << k.name;
    }
    ASSERT_TRUE(WaitForConnections(1)) << k.name;
    const auto log = Logged();
    ASSERT_FALSE(log.empty()) << k.name;
    EXPECT_NE(log.back().find(k.logged), std::string::npos) << k.name << ": " << log.back();

    EXPECT_TRUE(before.Connected()) << k.name;
    SocketConnection after;
    Connect(after);
    EXPECT_EQ(after.AppServer().Call("Echo", {Variant(2)}).AsInteger(), 2) << k.name;
  }
}

TEST_F(DispatchServerTest, OneClientLeavingInTheMiddleOfACallDisturbsNoOther) {
  SocketConnection leaving, staying;
  Connect(leaving);
  Connect(staying);
  leaving.SetCallTimeout(200ms);
  Gate::Instance().Shut();
  EXPECT_THROW(leaving.AppServer().Call("Block"), ConnectionError);
  // The server still runs the abandoned call; the other client is answered meanwhile.
  EXPECT_EQ(staying.AppServer().Call("Echo", {Variant("fine")}).AsAnsi(), "fine");
  Gate::Instance().Open();
  ASSERT_TRUE(WaitForConnections(1));
  EXPECT_EQ(staying.AppServer().Call("Echo", {Variant("still")}).AsAnsi(), "still");
}

TEST_F(DispatchServerTest, ManyClientsAtOnceEachGetTheirOwnAnswersInOrder) {
  constexpr int kClients = 8;
  constexpr int kCalls = 200;
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&, i] {
      SocketConnection c;
      c.SetAddress(kLoopback);
      c.SetPort(server_->Port());
      c.SetServerName("NetTest.Echo");
      c.Open();
      const Variant server = c.AppServer();
      for (int n = 0; n < kCalls; ++n) {
        Variant args[] = {Variant(std::to_string(i) + "/"), Variant(std::to_string(n))};
        const bool byRef[] = {true, false};
        server.Call("Append", args, byRef);
        server.Set("Value", Variant(i * 1000 + n));
        if (args[0].AsAnsi() != std::to_string(i) + "/" + std::to_string(n) ||
            server.Get("Value").AsInteger() != i * 1000 + n)
          ++wrong;
      }
    });
  for (auto& t : clients) t.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(DispatchServerTest, ServesOnlyTheClassesItWasGiven) {
  automation::RegisterClass("NetTest.Other",
                            [] { return std::make_shared<testing::EchoServer>(); });
  ServerOptions o = Options();
  o.classNames = {"NetTest.Echo", "NetTest.Missing"};
  StartServer(o);
  SocketConnection c;
  EXPECT_NO_THROW(Connect(c, "NETTEST.ECHO"));
  // A class on the list that the registry does not know.
  SocketConnection missing;
  try {
    Connect(missing, "NetTest.Missing");
    FAIL();
  } catch (const ConnectionError& e) {
    EXPECT_NE(std::string(e.what()).find("Invalid class string: NetTest.Missing"),
              std::string::npos)
        << e.what();
  }
  SocketConnection other;
  try {
    Connect(other, "NetTest.Other");
    FAIL();
  } catch (const ConnectionError& e) {
    EXPECT_NE(std::string(e.what()).find("Server object 'NetTest.Other' is not served here"),
              std::string::npos)
        << e.what();
  }
  automation::UnregisterClass("NetTest.Other");
}

TEST_F(DispatchServerTest, ConnectionsBeyondTheLimitAreRefused) {
  ServerOptions o = Options();
  o.maxConnections = 2;
  StartServer(o);
  SocketConnection a, b, c;
  Connect(a);
  Connect(b);
  try {
    Connect(c);
    FAIL();
  } catch (const ConnectionError& e) {
    EXPECT_NE(std::string(e.what()).find("Too many connections (2) are open"), std::string::npos)
        << e.what();
  }
  b.Close();
  ASSERT_TRUE(WaitForConnections(1));
  Connect(c);
  EXPECT_EQ(c.AppServer().Call("Echo", {Variant(1)}).AsInteger(), 1);
}

TEST_F(DispatchServerTest, StopClosesEveryConnectionAndListenWorksAgain) {
  SocketConnection a, b;
  Connect(a);
  Connect(b);
  RawSocket idle;  // a peer halfway through a frame
  ASSERT_TRUE(idle.Connect(server_->Port()));
  idle.Send(Header(1, 50));
  ASSERT_TRUE(WaitForConnections(3));

  const auto start = Clock::now();
  server_->Stop();
  EXPECT_LT(Clock::now() - start, 1000ms);
  EXPECT_FALSE(server_->Listening());
  EXPECT_EQ(server_->ConnectionCount(), 0u);
  for (SocketConnection* c : {&a, &b}) {
    EXPECT_THROW(c->AppServer().Call("Echo", {Variant(1)}), ConnectionError);
    EXPECT_FALSE(c->Connected());
  }
  server_->Stop();  // harmless twice

  server_->Listen(kLoopback, 0);
  a.SetPort(server_->Port());
  a.Open();
  EXPECT_EQ(a.AppServer().Call("Echo", {Variant(5)}).AsInteger(), 5);
}

TEST_F(DispatchServerTest, ListenRefusesWhatItCannotBind) {
  EXPECT_THROW(server_->Listen(kLoopback, 0), automation::Error);  // already listening
  DispatchServer second(Options());
  try {
    second.Listen(kLoopback, server_->Port());
    FAIL();
  } catch (const ConnectionError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot listen on 127.0.0.1:" + std::to_string(server_->Port()) +
                  ": Address already in use");
  }
  EXPECT_THROW(second.Listen("job server", 0), ConnectionError);
  EXPECT_FALSE(second.Listening());
}

TEST_F(DispatchServerTest, AServerWithoutAClassListRefusesToListen) {
  // Serving "every class the registry knows" would let any peer make the server load any
  // library the registry store names.
  ServerOptions o = Options();
  o.classNames.clear();
  DispatchServer open(o);
  try {
    open.Listen(kLoopback, 0);
    FAIL() << "listening";
  } catch (const automation::Error& e) {
    EXPECT_STREQ(e.what(),
                 "The dispatch server has no class to serve: name the classes clients may ask for");
  }
  EXPECT_FALSE(open.Listening());
}

TEST_F(DispatchServerTest, AnIdleConnectionIsClosedAndTheClientOpensANewOne) {
  ServerOptions o = Options();
  o.idleTimeout = 200ms;
  StartServer(o);
  SocketConnection c;
  Connect(c);
  Variant server = c.AppServer();
  server.Set("Value", 7);
  ASSERT_TRUE(WaitForConnections(1));
  // Idle beyond the timeout: the server closes the connection...
  ASSERT_TRUE(WaitForConnections(0));
  bool idleLogged = false;
  for (const std::string& line : Logged())
    idleLogged = idleLogged || line.find("The connection was idle for 200 ms") != std::string::npos;
  EXPECT_TRUE(idleLogged);
  // ... and the next call opens a new session, with a new server object, by itself.
  EXPECT_EQ(server.Call("Echo", {Variant(5)}).AsInteger(), 5);
  EXPECT_TRUE(server.Get("Value").IsEmpty());
  EXPECT_TRUE(c.Connected());
  // A connection closed by its client stays closed.
  c.Close();
  EXPECT_THROW(server.Call("Echo", {Variant(5)}), ConnectionError);
}

TEST_F(DispatchServerTest, PeersThatConnectAndSayNothingCannotKeepAClientOut) {
  ServerOptions o = Options();
  o.maxConnections = 6;
  o.maxPendingConnections = 3;
  o.frameTimeout = 5000ms;  // longer than the test: only the eviction can make room
  StartServer(o);
  std::vector<std::unique_ptr<RawSocket>> silent;
  for (int i = 0; i < 12; ++i) {
    silent.push_back(std::make_unique<RawSocket>());
    ASSERT_TRUE(silent.back()->Connect(server_->Port()));
  }
  // They have said nothing for a moment (a client just accepted is given that moment).
  std::this_thread::sleep_for(100ms);
  SocketConnection c;
  const auto start = Clock::now();
  ASSERT_NO_THROW(Connect(c));
  EXPECT_EQ(c.AppServer().Call("Echo", {Variant(3)}).AsInteger(), 3);
  EXPECT_LT(Clock::now() - start, 2000ms);
  // The client and the silent peers that were let in before the server was full, within its
  // limit.
  EXPECT_LE(server_->ConnectionCount(), 6u);
  bool dropLogged = false;
  for (const std::string& line : Logged())
    dropLogged =
        dropLogged || line.find("waiting to ask for their server object") != std::string::npos;
  EXPECT_TRUE(dropLogged);
}

TEST_F(DispatchServerTest, FramesShareOneMemoryBudget) {
  ServerOptions o = Options();
  o.maxBufferedBytes = 4u << 20;
  o.frameTimeout = 300ms;
  StartServer(o);
  // A frame of about 50000 bytes reserves some 2.5 MB until it is answered; the first peer's
  // call waits in the server object, so a second such frame finds no room and is refused once
  // its frame time is over.
  auto openedPeer = [this](RawSocket& peer) {
    ASSERT_TRUE(peer.Connect(server_->Port()));
    peer.Send(OpenFrame(1, "NetTest.Echo", {}));
    FrameHeader h;
    std::string payload;
    ASSERT_TRUE(peer.ReadFrame(h, payload));
    ASSERT_EQ(h.kind, FrameKind::Opened);
  };
  RawSocket first, second;
  openedPeer(first);
  openedPeer(second);
  Gate::Instance().Shut();
  Variant big[] = {Variant(std::string(49970, 'a'))};
  first.Send(CallFrame(1, "Block", automation::InvokeKind::Method, {big, {}}, {}));
  ASSERT_TRUE(Gate::Instance().WaitEntered());
  second.Send(Header(3, 50000));
  FrameHeader h;
  std::string payload;
  ASSERT_TRUE(second.ReadFrame(h, payload));
  ASSERT_EQ(h.kind, FrameKind::Fault);
  EXPECT_EQ(DecodeFault(payload, {}).message,
            "The server is busy: no room for a frame of 50000 bytes");
  // A small call of a well-behaved client still fits beside the first frame.
  SocketConnection c;
  Connect(c);
  EXPECT_EQ(c.AppServer().Call("Echo", {Variant("small")}).AsAnsi(), "small");
  // A frame that can never fit is refused at once.
  RawSocket third;
  openedPeer(third);
  third.Send(Header(3, 1000000));
  ASSERT_TRUE(third.ReadFrame(h, payload));
  EXPECT_EQ(h.kind, FrameKind::Fault);
  Gate::Instance().Open();
  ASSERT_TRUE(first.ReadFrame(h, payload));
  EXPECT_EQ(h.kind, FrameKind::Return);
}

}  // namespace
}  // namespace net
