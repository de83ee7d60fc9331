// Who may talk to the daemon, against the real qzlb27-jobserver process: a peer that does not
// hold the installation key makes no call at all; one address cannot fill the daemon; idle
// connections go; and a client with the key is served in its normal time while a crowd of
// hostile peers attacks. Every process a test starts is killed and reaped before it ends.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

#include "JobStore.h"
#include "ReportCounter.h"
#include "net/InstallationKey.h"
#include "net/SocketConnection.h"
#include "net/Wire.h"
#include "testdata/TestKit.h"

namespace jobserver {
namespace {

using automation::Variant;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test::TempFolder;

#ifdef __SANITIZE_ADDRESS__
constexpr bool kResidentMemoryTells = false;
#else
constexpr bool kResidentMemoryTells = true;
#endif

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One daemon with its standard error in a file.
class Daemon {
 public:
  Daemon(const TempFolder& folder, std::vector<std::string> args) : log_(folder.File("daemon.log")) {
    args.insert(args.begin(), QZLB27_JOBSERVER_EXE);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string registry = "QRN_REGISTRY=" + folder.File("no-registry.ini");
    char* envp[] = {registry.data(), nullptr};
    const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fd, 2);
      execve(argv[0], argv.data(), envp);
      _exit(127);
    }
    ::close(fd);
  }
  ~Daemon() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  std::string Log() const { return ReadAll(log_); }
  // Its exit status once it has ended on its own within ten seconds; -1 when it has not.
  int ExitStatus() {
    for (int i = 0; i < 500 && pid_ > 0; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
  // The port it listens on at `address`; 0 when it did not start within ten seconds.
  int Port(const std::string& address = "127.0.0.1") const {
    const std::string marker = "Listening on " + address + ":";
    for (int i = 0; i < 500; ++i) {
      const std::string text = Log();
      if (const size_t at = text.find(marker); at != std::string::npos)
        return std::atoi(text.c_str() + at + marker.size());
      std::this_thread::sleep_for(20ms);
    }
    return 0;
  }
  // The daemon's resident memory in KiB.
  long long ResidentKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    return 0;
  }
  bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }

 private:
  std::string log_;
  pid_t pid_ = -1;
};

// A raw peer from a loopback address of its own, as a stranger on the network.
class Peer {
 public:
  Peer() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    timeval tv{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Peer() { ::close(fd_); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  bool Connect(const std::string& from, const std::string& to, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &a.sin_addr);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, to.c_str(), &a.sin_addr);
    return connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  void Send(const std::string& bytes) { (void)send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Everything it is sent until the daemon closes (or five seconds pass).
  std::string ReadAll(bool& closed) {
    std::string bytes;
    char buf[4096];
    for (;;) {
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n > 0) {
        bytes.append(buf, static_cast<size_t>(n));
        continue;
      }
      closed = n == 0 || errno == ECONNRESET;
      return bytes;
    }
  }

 private:
  int fd_;
};

std::string PlainHeader(int kind, uint32_t length) {
  std::string h = {'Q', 'Z', static_cast<char>(net::kWireVersion), static_cast<char>(kind)};
  for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(length >> (8 * i)));
  return h + std::string("\x01\x00\x00\x00", 4);
}

class DaemonAccess : public ::testing::Test {
 protected:
  TempFolder folder;
  TJobServerSettings settings = test::TestSettings(folder);
  std::string keyFile = folder.File("JobServer.key");

  void SetUp() override {
    net::MakeInstallationKey(keyFile);
    JobStore store(settings.Store);
    store.SetRights(TRights{"*", "*", "YYYYYYYY", "", {}});
  }

  // The daemon's arguments: no address (the default holds), a free port.
  std::vector<std::string> Args(std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {"--port",     "0",          "--store",  settings.Store,
                                     "--name",     "access-test", "--poll",  "0.05",
                                     "--work-dir", QZLB27_TESTJOB_DIR, "--key-file", keyFile};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  std::unique_ptr<net::SocketConnection> Client(int port, const std::string& key,
                                                const std::string& from = "") const {
    auto c = std::make_unique<net::SocketConnection>();
    c->SetAddress("127.0.0.1");
    c->SetPort(port);
    c->SetServerName(kReportCounterClass);
    c->SetKey(key);
    c->SetLocalAddress(from);
    c->SetConnectTimeout(5000ms);
    c->Open();
    return c;
  }
};

TEST_F(DaemonAccess, OnlyAPeerWithTheKeyIsServedAndTheDaemonListensOnLoopbackAlone) {
  Daemon daemon(folder, Args());
  const int port = daemon.Port();
  ASSERT_GT(port, 0) << daemon.Log();
  // Without a configured address the daemon is not reached from another address.
  {
    Peer outside;
    EXPECT_FALSE(outside.Connect("127.0.0.2", "127.0.0.2", port));
  }
  const std::string key = net::ReadInstallationKey(keyFile);
  auto good = Client(port, key);
  EXPECT_EQ(good->AppServer().Call("SQLType").AsInteger(), 0);

  // Clients without the key, or with another installation's, do not get to open a session.
  net::MakeInstallationKey(folder.File("other.key"));
  struct Case {
    const char* name;
    std::string key;
    const char* says;
  };
  for (const Case& c : {Case{"no key", "", "only connections made with the installation key"},
                        Case{"another key", net::ReadInstallationKey(folder.File("other.key")),
                             "did not take this installation's key"}}) {
    SCOPED_TRACE(c.name);
    try {
      Client(port, c.key);
      ADD_FAILURE() << "a stranger was served";
    } catch (const net::ConnectionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // A peer speaking plain frames that used to queue a job and read schemes gets no answer to its
  // calls, only why it is refused; nothing reaches the store.
  {
    Peer plain;
    ASSERT_TRUE(plain.Connect("127.0.0.1", "127.0.0.1", port));
    Variant request = test::MakeRequest({});
    plain.Send(net::OpenFrame(1, kReportCounterClass, {}) +
               net::CallFrame(2, "Request", automation::InvokeKind::Method,
                              automation::CallArgs{std::span<Variant>(&request, 1), {}}, {}) +
               net::CallFrame(3, "LoadTable", automation::InvokeKind::Method, {}, {}));
    bool closed = false;
    const std::string answer = plain.ReadAll(closed);
    EXPECT_TRUE(closed);
    size_t used = 0;
    const auto frame = net::SplitFrame(answer, {}, used);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->header.kind, net::FrameKind::Fault);
    EXPECT_EQ(used, answer.size()) << "a second frame answered a call";
    EXPECT_NE(net::DecodeFault(frame->payload, {}).message.find("installation key"),
              std::string::npos);
  }
  // Garbage where the handshake belongs is dropped.
  {
    Peer junk;
    ASSERT_TRUE(junk.Connect("127.0.0.3", "127.0.0.1", port));
    junk.Send(std::string("\x16\x03\x01\x00\x04" "abcd", 9));
    bool closed = false;
    junk.ReadAll(closed);
    EXPECT_TRUE(closed);
  }
  EXPECT_TRUE(JobStore(settings.Store).JobNumbers().empty());
  EXPECT_TRUE(daemon.LogHas("127.0.0.1:")) << daemon.Log();
  EXPECT_TRUE(daemon.LogHas("plain frames without the installation key"));
  EXPECT_TRUE(daemon.LogHas("127.0.0.3:"));
  EXPECT_TRUE(daemon.LogHas("the TLS handshake failed"));
  EXPECT_EQ(good->AppServer().Call("SQLType").AsInteger(), 0);
}

TEST_F(DaemonAccess, WithoutAUsableKeyTheDaemonDoesNotServe) {
  struct Case {
    const char* name;
    std::string file;
    unsigned mode;
    const char* says;
  };
  const std::string open = folder.File("open.key");
  net::MakeInstallationKey(open);
  for (const Case& c : {Case{"missing", folder.File("none.key"), 0, "cannot be read"},
                        Case{"readable by others", open, 0644, "open to other users"}}) {
    SCOPED_TRACE(c.name);
    if (c.mode) chmod(c.file.c_str(), c.mode);
    std::vector<std::string> args = Args();
    args.insert(args.end(), {"--key-file", c.file});
    Daemon daemon(folder, args);
    EXPECT_EQ(daemon.ExitStatus(), 1);
    EXPECT_TRUE(daemon.LogHas("Cannot serve")) << daemon.Log();
    EXPECT_TRUE(daemon.LogHas(c.says)) << daemon.Log();
    EXPECT_FALSE(daemon.LogHas("Listening on"));
  }
}

TEST_F(DaemonAccess, IdleConnectionsOfOneAddressCannotShutOutAClient) {
  Daemon daemon(folder, Args({"--idle-timeout", "2", "--max-per-address", "8"}));
  const int port = daemon.Port();
  ASSERT_GT(port, 0) << daemon.Log();
  const std::string key = net::ReadInstallationKey(keyFile);
  // Seventy connections of one computer that hold the key and sit idle.
  std::vector<std::unique_ptr<net::SocketConnection>> idle;
  int refused = 0;
  for (int i = 0; i < 70; ++i) {
    try {
      idle.push_back(Client(port, key, "127.0.0.3"));
    } catch (const net::ConnectionError&) {
      ++refused;
    }
  }
  EXPECT_EQ(idle.size(), 8u);
  EXPECT_EQ(refused, 62);
  EXPECT_TRUE(daemon.LogHas("are open from 127.0.0.3"));
  // A client of another computer is served.
  auto good = Client(port, key);
  EXPECT_EQ(good->AppServer().Call("SQLType").AsInteger(), 0);

  // Cheap questions do not keep a connection open; calls that work do (for three seconds, every
  // quarter of a second).
  auto cheap = Client(port, key, "127.0.0.4");
  auto working = Client(port, key, "127.0.0.5");
  for (int i = 0; i < 12; ++i) {
    std::this_thread::sleep_for(250ms);
    cheap->AppServer().Call("ErrorDescript");
    try {
      working->AppServer().Call("GetPower", {Variant("nobody"), Variant("QZLB27")});
    } catch (const automation::Error&) {
      // refused for an unknown user: a call that was served all the same
    }
  }
  const std::string log = daemon.Log();
  auto idleLine = [&log](const std::string& from) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
      if (line.find(from) != std::string::npos && line.find("was idle") != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(idleLine("127.0.0.4:")) << log;
  EXPECT_FALSE(idleLine("127.0.0.5:")) << log;
  EXPECT_TRUE(idleLine("127.0.0.3:")) << "the idle crowd is closed";
}

// The good client's figures while 200 hostile peers hold connections, send garbage, half
// frames, huge announced lengths and half handshakes.
TEST_F(DaemonAccess, AClientWithTheKeyIsServedWhileTwoHundredHostilePeersAttack) {
  Daemon daemon(folder, Args());
  const int port = daemon.Port();
  ASSERT_GT(port, 0) << daemon.Log();
  const std::string key = net::ReadInstallationKey(keyFile);
  auto good = Client(port, key);
  Variant server = good->AppServer();
  server.Call("SQLType");
  const long long residentBefore = daemon.ResidentKiB();

  std::atomic<bool> stop{false};
  std::vector<std::thread> attackers;
  auto address = [](int n) { return "127.0.0." + std::to_string(10 + n); };
  // 120 peers that connect and hold their connection without a word, 40 that begin a handshake
  // and stop: each from an address of its own.
  attackers.emplace_back([&] {
    std::vector<std::unique_ptr<Peer>> held;
    for (int i = 0; i < 160 && !stop; ++i) {
      held.push_back(std::make_unique<Peer>());
      if (held.back()->Connect(address(i), "127.0.0.1", port) && i >= 120)
        held.back()->Send(std::string("\x16\x03\x01\x02\x00\x01\x00", 7));
    }
    while (!stop) std::this_thread::sleep_for(10ms);
  });
  // 40 more, over and over: garbage, plain frames cut short, huge announced lengths.
  auto attack = [&](int first, auto body) {
    attackers.emplace_back([&, first, body]() mutable {
      for (int round = 0; !stop; ++round) {
        Peer peer;
        if (peer.Connect(address(first + round % 10), "127.0.0.1", port)) body(peer);
        std::this_thread::sleep_for(2ms);
      }
    });
  };
  attack(160, [rng = std::mt19937(27)](Peer& p) mutable {
    std::string junk(1 + rng() % 3000, '\0');
    for (char& c : junk) c = static_cast<char>(rng());
    p.Send(junk);
  });
  attack(170, [](Peer& p) { p.Send(PlainHeader(1, 1000) + "ReportCounterS"); });
  attack(180, [](Peer& p) { p.Send(PlainHeader(3, 0xfffffff0u) + std::string(1000, 'x')); });
  attack(190, [](Peer& p) {
    p.Send(std::string("\x16\x03\x01\x7f\xff", 5) + std::string(300, '\x01'));
  });

  std::vector<Clock::duration> latencies;
  int failures = 0, newcomers = 0, refusedOnce = 0;
  const auto until = Clock::now() + 4s;
  for (int round = 0; Clock::now() < until; ++round) {
    const auto start = Clock::now();
    try {
      if (server.Call("SQLType").AsInteger() != 0) ++failures;
      if (round % 10 == 5) {
        // Under a flood a newcomer may find every connection taken for a moment; it is let in
        // when it tries again.
        std::unique_ptr<net::SocketConnection> newcomer;
        try {
          newcomer = Client(port, key);
        } catch (const net::ConnectionError&) {
          ++refusedOnce;
          std::this_thread::sleep_for(50ms);
          newcomer = Client(port, key);
        }
        if (newcomer->AppServer().Call("SQLType").AsInteger() != 0) ++failures;
        ++newcomers;
      }
    } catch (const automation::Error& e) {
      ++failures;
      ADD_FAILURE() << e.what();
    }
    latencies.push_back(Clock::now() - start);
    std::this_thread::sleep_for(20ms);
  }
  const long long residentDuring = daemon.ResidentKiB();
  stop = true;
  for (std::thread& t : attackers) t.join();

  std::sort(latencies.begin(), latencies.end());
  auto us = [](Clock::duration d) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  };
  const int median = us(latencies[latencies.size() / 2]), slowest = us(latencies.back());
  std::cout << "good client under 200 hostile peers: " << latencies.size() << " calls served, "
            << failures << " failed, " << newcomers << " newcomers (" << refusedOnce
            << " refused once), median " << median << " us, slowest " << slowest
            << " us; daemon resident " << residentBefore << " KiB before, " << residentDuring
            << " KiB during" << std::endl;
  RecordProperty("calls_served", static_cast<int>(latencies.size()));
  RecordProperty("median_us", median);
  RecordProperty("slowest_us", slowest);
  RecordProperty("daemon_resident_before_kib", static_cast<int>(residentBefore));
  RecordProperty("daemon_resident_during_kib", static_cast<int>(residentDuring));
  EXPECT_EQ(failures, 0) << [&daemon] {
    // The daemon's lines about connections it turned away, for the reason.
    std::istringstream lines(daemon.Log());
    std::string refusals;
    for (std::string line; std::getline(lines, line);)
      if (line.find("127.0.0.1:") != std::string::npos) refusals += line + "\n";
    return refusals;
  }();
  EXPECT_GT(newcomers, 5);
  EXPECT_LE(refusedOnce * 4, newcomers);
  EXPECT_LT(median, 100000);
  EXPECT_LT(slowest, 3000000);
  if (kResidentMemoryTells) {
    EXPECT_LT(residentDuring, residentBefore + 128 * 1024);
  }
  EXPECT_TRUE(daemon.LogHas("the TLS handshake"));
  EXPECT_EQ(server.Call("SQLType").AsInteger(), 0);
}

}  // namespace
}  // namespace jobserver
