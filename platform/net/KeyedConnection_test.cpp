// A dispatch server that holds the installation key: who gets to make a call, and how long a
// connection may hold its place; and the key files themselves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "net/DispatchServer.h"
#include "net/InstallationKey.h"
#include "net/SocketIo.h"
#include "net/Tls.h"
#include "testdata/Loopback.h"

namespace net {
namespace {

using automation::Variant;
using namespace std::chrono_literals;
using testing::Clock;
using testing::RawSocket;
namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qzlb27-key-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string KeyOf(const TempDir& dir, const std::string& name) {
  MakeInstallationKey(dir.File(name));
  return ReadInstallationKey(dir.File(name));
}

class KeyedServerTest : public testing::LoopbackTest {
 protected:
  ServerOptions Options() override {
    ServerOptions o = LoopbackTest::Options();
    o.key = key_;
    o.frameTimeout = 500ms;
    return o;
  }
  bool LogHas(const std::string& text) {
    for (const std::string& line : Logged())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  TempDir dir_;
  std::string key_ = KeyOf(dir_, "server.key");
};

TEST_F(KeyedServerTest, AClientWithTheKeyIsServedAndOthersAreRefusedBeforeAnyCall) {
  SocketConnection good;
  good.SetKey(key_);
  Connect(good);
  Variant args[] = {Variant("a"), Variant("b")};
  const bool byRef[] = {true, true};
  good.AppServer().Call("Swap", args, byRef);
  EXPECT_EQ(args[0].AsAnsi(), "b");
  EXPECT_EQ(good.AppServer().Call("Echo", {Variant(std::string(100000, 'x'))}).AsAnsi().size(),
            100000u);

  struct Case {
    const char* name;
    std::string key;
    const char* clientSays;  // in the client's error
    const char* serverLogs;  // in the server's log
  };
  const Case cases[] = {
      {"no key", "", "only connections made with the installation key",
       "plain frames without the installation key"},
      {"another installation's key", KeyOf(dir_, "other.key"), "did not take this installation's key",
       "the TLS handshake failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketConnection stranger;
    stranger.SetKey(c.key);
    try {
      Connect(stranger);
      ADD_FAILURE() << "a stranger was let in";
    } catch (const ConnectionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.clientSays), std::string::npos) << e.what();
    }
    EXPECT_FALSE(stranger.Connected());
    EXPECT_TRUE(stranger.AppServer().IsEmpty());
    EXPECT_TRUE(LogHas(c.serverLogs));
  }
  EXPECT_EQ(good.AppServer().Call("Echo", {Variant("still")}).AsAnsi(), "still");
  // A client that leaves ends its connection quietly, as a plain one does.
  good.Close();
  EXPECT_TRUE(WaitForConnections(0));
  EXPECT_FALSE(LogHas("receive failed"));
}

// Peers that speak frames or TLS badly: nothing of what they send is answered as a call, and a
// client with the key goes on being served meanwhile.
TEST_F(KeyedServerTest, PlainFramesGarbageAndHalfHandshakesAreDroppedUnanswered) {
  const uint16_t port = server_->Port();
  SocketConnection good;
  good.SetKey(key_);
  Connect(good);

  // A plain client asks for its object and calls at once: it hears only why it is refused.
  {
    RawSocket plain;
    ASSERT_TRUE(plain.Connect(port));
    plain.Send(OpenFrame(1, "NetTest.Echo", {}) +
               CallFrame(2, "Echo", automation::InvokeKind::Method, {}, {}));
    FrameHeader h;
    std::string payload;
    ASSERT_TRUE(plain.ReadFrame(h, payload));
    EXPECT_EQ(h.kind, FrameKind::Fault);
    EXPECT_EQ(h.sequence, 0u);
    EXPECT_TRUE(DecodeFault(payload, {}).closing);
    bool closed = false;
    const std::string rest = plain.ReadUntilClosed(closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(rest, "");
  }
  // Garbage where a handshake belongs.
  {
    RawSocket junk;
    ASSERT_TRUE(junk.Connect(port));
    junk.Send(std::string("\x16\x03\x01\x00\x05hello, server", 18));
    bool closed = false;
    junk.ReadUntilClosed(closed);
    EXPECT_TRUE(closed);
  }
  // A handshake that stops halfway: the first bytes of a record, then nothing. It holds its
  // connection no longer than the frame timeout.
  {
    RawSocket half;
    ASSERT_TRUE(half.Connect(port));
    half.Send(std::string("\x16\x03\x01\x02\x00\x01", 6));
    const auto start = Clock::now();
    bool closed = false;
    half.ReadUntilClosed(closed);
    EXPECT_TRUE(closed);
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_TRUE(LogHas("the TLS handshake did not finish within 500 ms"));
  }
  // A peer that connects and says nothing at all.
  {
    RawSocket silent;
    ASSERT_TRUE(silent.Connect(port));
    bool closed = false;
    silent.ReadUntilClosed(closed);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(LogHas("no TLS handshake began within 500 ms"));
  }
  EXPECT_EQ(good.AppServer().Call("Echo", {Variant(7)}).AsInteger(), 7);
  EXPECT_TRUE(WaitForConnections(1));
}

// A peer that holds the key but breaks the protocol inside the session: it is held to the same
// limits as any other, its frames never answered as calls, and a client goes on being served.
TEST_F(KeyedServerTest, AHolderOfTheKeyThatBreaksTheProtocolIsDroppedLikeAnyOther) {
  SocketConnection good;
  good.SetKey(key_);
  Connect(good);
  const auto tls = detail::TlsContext::ForClient(key_);
  struct Case {
    const char* name;
    std::string bytes;   // sent after the object was opened
    const char* fault;   // in the last word of the server
  };
  auto header = [](int kind, uint32_t length) {
    std::string h = {'Q', 'Z', static_cast<char>(kWireVersion), static_cast<char>(kind)};
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(length >> (8 * i)));
    return h + std::string("\x02\x00\x00\x00", 4);
  };
  const Case cases[] = {
      {"a length over the limit", header(3, WireLimits{}.maxFrameBytes + 1), "limit"},
      {"a large frame that stops arriving", header(3, 600000) + std::string(1000, 'x'),
       "did not arrive whole within 500 ms"},
      {"garbage", std::string("GARBAGE!GARBAGE!"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    detail::Fd fd = detail::ConnectTo(testing::kLoopback, server_->Port(), 2000ms);
    detail::SslPtr session = tls->NewSession(fd.Get());
    const detail::Channel channel(fd.Get(), session.get());
    ASSERT_EQ(detail::Handshake(channel, detail::DeadlineAfter(2000ms)).status,
              detail::IoStatus::Ok);
    const detail::Deadline deadline = detail::DeadlineAfter(3000ms);
    FrameHeader h;
    std::string payload;
    ASSERT_EQ(detail::SendAll(channel, OpenFrame(1, "NetTest.Echo", {}), deadline).status,
              detail::IoStatus::Ok);
    ASSERT_EQ(detail::ReadFrame(channel, {}, deadline, std::nullopt, -1, h, payload).status,
              detail::IoStatus::Ok);
    EXPECT_EQ(h.kind, FrameKind::Opened);
    const auto start = Clock::now();
    detail::SendAll(channel, c.bytes, deadline);
    // The server's last word is a fault closing the connection, never an answer to a call.
    ASSERT_EQ(detail::ReadFrame(channel, {}, deadline, std::nullopt, -1, h, payload).status,
              detail::IoStatus::Ok);
    EXPECT_EQ(h.kind, FrameKind::Fault);
    const FaultMessage f = DecodeFault(payload, {});
    EXPECT_TRUE(f.closing);
    EXPECT_NE(f.message.find(c.fault), std::string::npos) << f.message;
    EXPECT_LT(Clock::now() - start, 2000ms);
    EXPECT_NE(detail::ReadFrame(channel, {}, deadline, std::nullopt, -1, h, payload).status,
              detail::IoStatus::Ok);
    EXPECT_EQ(good.AppServer().Call("Echo", {Variant(1)}).AsInteger(), 1);
  }
  EXPECT_EQ(server_->BufferedBytes(), 0u) << "the room of the large frame was given back";
}

TEST(KeyedServer, RefusesToListenWithAKeyOfTheWrongLength) {
  ServerOptions o;
  o.classNames = {"NetTest.Echo"};
  o.key = "short";
  DispatchServer server(o);
  EXPECT_THROW(server.Listen(testing::kLoopback, 0), automation::Error);
  EXPECT_FALSE(server.Listening());
}

// Idle connections: a call that does work keeps one open; the cheap calls the server names do
// not, and neither does a connection that merely stays.
class IdleTest : public testing::LoopbackTest {
 protected:
  ServerOptions Options() override {
    ServerOptions o = LoopbackTest::Options();
    o.idleTimeout = 600ms;
    o.idleCalls = {"echo"};  // without regard to case
    return o;
  }
};

TEST_F(IdleTest, CheapCallsDoNotKeepAConnectionOpen) {
  struct Case {
    const char* name;
    const char* call;
    bool keeps;
  };
  for (const Case& c : {Case{"a cheap call", "Echo", false}, Case{"a working call", "Big", true}}) {
    SCOPED_TRACE(c.name);
    SocketConnection client;
    Connect(client);
    Variant object = client.AppServer();
    object.Set("Value", Variant(7));
    // Calls every 150 ms for 1.2 s: twice the idle time.
    for (int i = 0; i < 8; ++i) {
      std::this_thread::sleep_for(150ms);
      object.Call(c.call, {Variant(i)});
    }
    // The server object of the session holds the value only while the session lasted.
    EXPECT_EQ(object.Get("Value").IsEmpty(), !c.keeps);
  }
}

TEST_F(IdleTest, OneAddressCannotFillTheServer) {
  ServerOptions o = Options();
  o.maxConnections = 12;
  o.maxConnectionsPerAddress = 4;
  o.idleTimeout = 0ms;
  StartServer(o);
  const uint16_t port = server_->Port();
  // Twenty peers of another computer ask for their object and then sit there.
  std::vector<std::unique_ptr<RawSocket>> crowd;
  int served = 0;
  for (int i = 0; i < 20; ++i) {
    crowd.push_back(std::make_unique<RawSocket>());
    if (!crowd.back()->ConnectFrom("127.0.0.2", port)) continue;
    crowd.back()->Send(OpenFrame(1, "NetTest.Echo", {}));
    FrameHeader h;
    std::string payload;
    if (crowd.back()->ReadFrame(h, payload) && h.kind == FrameKind::Opened) ++served;
  }
  EXPECT_EQ(served, 4);
  // A client of this computer is served all the same.
  SocketConnection client;
  Connect(client);
  EXPECT_EQ(client.AppServer().Call("Echo", {Variant(1)}).AsInteger(), 1);
  bool logged = false;
  for (const std::string& line : Logged())
    logged = logged || line.find("are open from 127.0.0.2") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST(InstallationKey, IsMadeForItsOwnerAloneAndReadBackOnlyWhenSound) {
  TempDir dir;
  const std::string file = dir.File("a.key");
  MakeInstallationKey(file);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string key = ReadInstallationKey(file);
  EXPECT_EQ(key.size(), kInstallationKeyBytes);
  EXPECT_THROW(MakeInstallationKey(file), automation::Error) << "an existing key is kept";
  EXPECT_EQ(ReadInstallationKey(file), key);
  MakeInstallationKey(dir.File("b.key"));
  EXPECT_NE(ReadInstallationKey(dir.File("b.key")), key);

  struct Case {
    const char* content;
    unsigned mode;
    const char* why;
  };
  const std::string digits(64, 'a');
  const Case cases[] = {
      {"", 0600, "64 hexadecimal digits"},
      {"abcd\n", 0600, "64 hexadecimal digits"},
      {"zz", 0600, "64 hexadecimal digits"},
      {nullptr, 0644, "open to other users (mode 0644)"},
      {nullptr, 0640, "open to other users"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string bad = dir.File("bad.key");
    std::ofstream(bad, std::ios::trunc)
        << (c.content == nullptr ? digits + "\n"
                                 : std::string(c.content) +
                                       (std::string(c.content) == "zz" ? std::string(62, '0') : ""));
    chmod(bad.c_str(), c.mode);
    try {
      ReadInstallationKey(bad);
      ADD_FAILURE() << "taken";
    } catch (const automation::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
  const std::string spaced = dir.File("spaced.key");
  std::ofstream(spaced) << "  " << digits << " \n";
  chmod(spaced.c_str(), 0400);
  EXPECT_EQ(ReadInstallationKey(spaced), std::string(32, '\xaa'));
  EXPECT_THROW(ReadInstallationKey(dir.File("missing.key")), automation::Error);
  EXPECT_THROW(ReadInstallationKey(""), automation::Error);
}

}  // namespace
}  // namespace net
