// The portal program against clients that do not play fair, over raw sockets: a huge body, a
// client that sends its head a line at a time, a page whose name points at the loopback address,
// a stranger asking for users, and a crowd of such peers while a good client goes on calling.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "db/Connection.h"
#include "db/ErpDatabase.h"
#include "testdata/ErpFolderTest.h"
#include "testdata/PortalProcess.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string Request(const std::string& user, const std::string& company) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Request>   <Access>     <Authentication "
         "user=\"" +
         user + "\" password=\"\"/>     <Connection application=\"KORVEL\" source=\"\"/>     " +
         "<Organization name=\"" + company +
         "\"/>     <Locale language=\"ch_US\"/>   </Access>   <RequestContent/> </Request>";
}

// A connected socket to the portal (blocking, with a receive timeout of its own).
int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool Send(int fd, const std::string& text) {
  return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// What the server sends until it closes the connection or `timeout` has passed.
std::string ReadUntilClosed(int fd, milliseconds timeout, bool* closed = nullptr) {
  const auto end = Clock::now() + timeout;
  std::string answer;
  if (closed != nullptr) *closed = false;
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
    if (::poll(&p, 1, static_cast<int>(std::max<long long>(left, 1))) <= 0) continue;
    char buffer[8192];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      if (closed != nullptr) *closed = true;
      break;
    }
    answer.append(buffer, static_cast<size_t>(n));
  }
  return answer;
}

// The status of an HTTP answer ("HTTP/1.1 421 ..." → 421), 0 for none.
int Status(const std::string& answer) {
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
  return std::atoi(answer.c_str() + 9);
}

// One whole exchange on a connection of its own.
std::string Exchange(int port, const std::string& request,
                     milliseconds timeout = milliseconds(3000)) {
  const int fd = Connect(port);
  if (fd < 0) return "";
  Send(fd, request);
  const std::string answer = ReadUntilClosed(fd, timeout);
  ::close(fd);
  return answer;
}

std::string Post(const std::string& host, const std::string& body) {
  return "POST /portal/PORTAL.getAllUser HTTP/1.1\r\nHost: " + host +
         "\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Under the sanitizers the allocator's quarantine keeps freed blocks resident: there the
// server's own account of what it holds is the measure, not its resident memory.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kResidentMemoryTells = false;
#else
constexpr bool kResidentMemoryTells = true;
#endif

// The server's resident memory at its highest so far (VmHWM), in KiB: a body taken in and freed
// again still shows there.
long long PeakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
  return -1;
}

class PortalHostile : public portaltest::ErpFolderTest {
 protected:
  std::unique_ptr<portaltest::PortalProcess> Start(const std::vector<std::string>& more = {}) {
    return std::make_unique<portaltest::PortalProcess>(QZLB27_PORTAL_PROGRAM, *database_, more);
  }
  static std::string GoodPost(int port) {
    return Post("127.0.0.1:" + std::to_string(port), Request("0001", "DEMO"));
  }
};

// A body announced at 400 MiB is refused on its head: the server neither reads nor keeps it,
// and its memory stays where it was. Bodies without a length are refused as well; the limit is a
// setting.
TEST_F(PortalHostile, HugeBodyIsRefusedWithoutTheServerGrowing) {
  auto portal = Start();
  const int port = portal->Port();
  ASSERT_EQ(Status(Exchange(port, GoodPost(port))), 200);
  const long long before = PeakResidentKiB(portal->Pid());

  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  const std::string head =
      "POST /portal/PORTAL.getAllUser HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\nContent-Length: " + std::to_string(400LL << 20) + "\r\n\r\n";
  ASSERT_TRUE(Send(fd, head));
  // The client pushes its body as fast as the server takes it, until the server hangs up.
  const timeval sendTimeout{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
  const std::string chunk(1 << 20, 'x');
  long long pushed = 0;
  std::thread pusher([&] {
    while (pushed < (400LL << 20)) {
      const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      pushed += n;
    }
  });
  const std::string answer = ReadUntilClosed(fd, milliseconds(5000));
  pusher.join();
  ::close(fd);
  EXPECT_EQ(Status(answer), 413) << answer;

  const portaltest::Figures figures = portal->AskFigures();
  const long long after = PeakResidentKiB(portal->Pid());
  std::cout << "[ figures  ] 400 MiB announced, " << pushed / (1 << 20)
            << " MiB pushed before the server hung up; server memory at its highest " << before
            << " KiB before, " << after << " KiB after; request bytes held at most "
            << figures.peakHeldBytes << "\n";
  EXPECT_LE(figures.peakHeldBytes, 64 * 1024) << "the server's own account of what it held";
  if (kResidentMemoryTells) {
    EXPECT_LT(after - before, 16 * 1024) << "resident KiB before " << before << ", after " << after;
  }
  EXPECT_EQ(Status(Exchange(port, GoodPost(port))), 200) << "and it goes on serving";

  // Lengths the server cannot bound, and its limit as a setting.
  auto small = Start({"--max-body", "1000"});
  const int smallPort = small->Port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(smallPort) + "\r\n";
  const std::string path = "POST /portal/PORTAL.getAllUser HTTP/1.1\r\n";
  struct {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"body at the limit", path + host + "Content-Length: 1000\r\n\r\n" + std::string(1000, 'x'),
       200},
      {"one byte over the limit", path + host + "Content-Length: 1001\r\n\r\n", 413},
      {"chunked", path + host + "Transfer-Encoding: chunked\r\n\r\n10000\r\n", 411},
      {"no length", path + host + "Connection: close\r\n\r\n" + std::string(5000, 'x'), 411},
      {"unreadable length", path + host + "Content-Length: 12abc\r\n\r\n", 400},
      {"two lengths", path + host + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n", 400},
      {"a head of 20 KiB", path + host + "X-Fill: " + std::string(20000, 'y') + "\r\n\r\n", 431},
  };
  for (const auto& k : cases) EXPECT_EQ(Status(Exchange(smallPort, k.request)), k.status) << k.name;

  // A client that waits to be told to send its body is told so, and then answered.
  const std::string body = Request("0001", "DEMO");
  const int waiting = Connect(smallPort);
  Send(waiting, path + host + "Expect: 100-continue\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n");
  pollfd p{waiting, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  char interim[64] = "";
  const ssize_t got = ::recv(waiting, interim, sizeof interim - 1, 0);
  EXPECT_EQ(std::string(interim, static_cast<size_t>(std::max<ssize_t>(got, 0))),
            "HTTP/1.1 100 Continue\r\n\r\n");
  Send(waiting, body);
  const std::string answer2 = ReadUntilClosed(waiting, milliseconds(3000));
  ::close(waiting);
  EXPECT_EQ(Status(answer2), 200) << answer2;
  EXPECT_NE(answer2.find("Record"), std::string::npos) << answer2;
  EXPECT_EQ(answer2.find("100 Continue"), std::string::npos) << "told twice: " << answer2;
}

// A client that sends a header line every 200 ms never pauses longer than the read timeout, but
// the whole request must arrive within the request timeout: it is cut off then, while a good
// client is served all along by the single worker.
TEST_F(PortalHostile, TricklingClientIsCutOffWhileAGoodClientIsServed) {
  auto portal = Start({"--workers", "1", "--read-timeout", "0.5", "--request-timeout", "1.2"});
  const int port = portal->Port();
  const std::string host = "127.0.0.1:" + std::to_string(port);

  std::atomic<bool> trickling{true};
  double cutAfter = -1;
  std::string trickleAnswer;
  std::thread trickler([&] {
    const int fd = Connect(port);
    const auto start = Clock::now();
    Send(fd, "POST /portal/PORTAL.getAllUser HTTP/1.1\r\nHost: " + host + "\r\n");
    for (int line = 0; trickling && Clock::now() - start < std::chrono::seconds(6); ++line) {
      std::this_thread::sleep_for(milliseconds(200));
      bool closed = false;
      trickleAnswer += ReadUntilClosed(fd, milliseconds(1), &closed);
      if (closed || !Send(fd, "X-Line-" + std::to_string(line) + ": slow\r\n")) break;
    }
    cutAfter = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
  });
  // Idle, and a head stopped half way: both go after the read timeout.
  const int idle = Connect(port);
  const int half = Connect(port);
  Send(half, "POST /portal/PORTAL.getAllUser HTTP/1.1\r\nHo");

  std::vector<double> latencies;
  const auto start = Clock::now();
  while (Clock::now() - start < milliseconds(2000)) {
    const auto call = Clock::now();
    const std::string answer = Exchange(port, GoodPost(port));
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - call).count());
    EXPECT_EQ(Status(answer), 200);
    std::this_thread::sleep_for(milliseconds(50));
  }
  trickling = false;
  trickler.join();
  bool idleClosed = false;
  bool halfClosed = false;
  ReadUntilClosed(idle, milliseconds(100), &idleClosed);
  const std::string halfAnswer = ReadUntilClosed(half, milliseconds(100), &halfClosed);
  ::close(idle);
  ::close(half);

  EXPECT_GE(cutAfter, 1.1) << "cut off before the request timeout";
  EXPECT_LT(cutAfter, 2.5) << "held the connection after the request timeout";
  EXPECT_EQ(Status(trickleAnswer), 408) << trickleAnswer;
  EXPECT_TRUE(idleClosed) << "an idle connection outlived the read timeout";
  EXPECT_TRUE(halfClosed) << "a head stopped half way outlived the read timeout";
  EXPECT_EQ(Status(halfAnswer), 408) << halfAnswer;
  ASSERT_FALSE(latencies.empty());
  std::sort(latencies.begin(), latencies.end());
  std::cout << "[ figures  ] good calls " << latencies.size() << ", median "
            << latencies[latencies.size() / 2] << " ms, slowest " << latencies.back()
            << " ms; the trickler was cut off after " << cutAfter << " s\n";
  EXPECT_GE(latencies.size(), 10u);
  EXPECT_LT(latencies.back(), 500) << "a good call waited for the trickler";
}

// A client that asks and then takes nothing of the answer holds a worker only as long as the
// write timeout: with one worker, a good client is served soon after, not when the first client
// would have read. The answer is big enough (a large installation) to fill the sockets' buffers.
TEST_F(PortalHostile, ClientThatTakesNoAnswerIsLetGoAfterTheWriteTimeout) {
  const std::string big = (*folder_ / "big.db").string();
  fs::copy_file(*database_, big, fs::copy_options::overwrite_existing);
  {
    db::Connection erp(db::SqliteConnectionString(big));
    erp.Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
        "INSERT INTO QRNMA (MA001, MA002, MA006) SELECT 'U' || i, 'User number ' || i, 'DEMO' "
        "FROM n");
  }
  portaltest::PortalProcess portal(QZLB27_PORTAL_PROGRAM, big,
                                   {"--workers", "1", "--write-timeout", "0.5"});
  const int port = portal.Port();
  // How long the worker takes to make this answer on this machine (a build under the
  // sanitizers takes seconds): the bound below is the write timeout beyond that.
  auto start = Clock::now();
  ASSERT_EQ(Status(Exchange(port, GoodPost(port), milliseconds(30000))), 200);
  const double alone = std::chrono::duration<double>(Clock::now() - start).count();

  const int reader = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int small = 1024;
  ::setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(reader, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_TRUE(Send(reader, Post("127.0.0.1:" + std::to_string(port), Request("0001", "DEMO"))));
  std::this_thread::sleep_for(milliseconds(200));  // its answer is on the way, and stuck

  start = Clock::now();
  const std::string answer = Exchange(port, GoodPost(port), milliseconds(30000));
  const double waited = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_EQ(Status(answer), 200);
  EXPECT_NE(answer.find("U40000"), std::string::npos) << "the whole answer";
  std::cout << "[ figures  ] an answer of " << answer.size() / 1024 << " KiB made in " << alone
            << " s; the good client waited " << waited << " s for the only worker\n";
  // The stuck answer was made before this one (at most `alone`), then held for the write
  // timeout, then this one was made.
  EXPECT_LT(waited, 2 * alone + 0.5 + 1.5) << "the worker was held longer than the write timeout";
  bool closed = false;
  ReadUntilClosed(reader, milliseconds(2000), &closed);
  EXPECT_TRUE(closed) << "the client that took nothing was not let go";
  ::close(reader);
}

// Only requests for this service's own name are served: a web page whose name was pointed at the
// loopback address (DNS rebinding) sends its own name and is refused before any work.
TEST_F(PortalHostile, ForeignHostIsRefused) {
  auto portal = Start({"--server-name", "portal.example.test"});
  const int port = portal->Port();
  const std::string p = ":" + std::to_string(port);
  const std::string body = Request("DS", "DEMO");
  const std::string head = "POST /portal/PORTAL.getAllUser HTTP/1.1\r\nConnection: close\r\n";
  const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  struct {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1" + p, 200},
      {"localhost" + p, 200},
      {"LocalHost" + p, 200},
      {"portal.example.test" + p, 200},
      {"evil.example" + p, 421},
      {"evil.example", 421},
      {"127.0.0.1", 421},  // port 80
      {"127.0.0.1:1", 421},
      {"portal.example.test", 421},
      {"127.0.0.1" + p + ".evil.example", 421},
  };
  const portaltest::Figures before = portal->AskFigures();
  int foreign = 0;
  for (const auto& k : cases) {
    const std::string answer = Exchange(port, Post(k.host, body));
    EXPECT_EQ(Status(answer), k.status) << k.host;
    if (k.status != 200) {
      ++foreign;
      EXPECT_EQ(answer.find("Record"), std::string::npos) << k.host << ": " << answer;
    }
  }
  EXPECT_EQ(Status(Exchange(port, head + length + body)), 400) << "no Host";
  EXPECT_EQ(Status(Exchange(
                port, head + "Host: 127.0.0.1" + p + "\r\nHost: evil.example\r\n" + length + body)),
            400)
      << "two Hosts";
  const portaltest::Figures after = portal->AskFigures();
  EXPECT_EQ(after.answered - before.answered, 4) << "a refused request reached the service";
  EXPECT_EQ(after.refused - before.refused, foreign + 2);
  const std::string said = portal->SaidOnce("evil.example");
  EXPECT_NE(said.find("Host \"evil.example\" is not this service"), std::string::npos) << said;
}

// Over the wire: an unknown user and a user without the right get the same answer, and the
// portal's log says which it was.
TEST_F(PortalHostile, UnknownUserAndUserWithoutTheRightAnsweredAlike) {
  auto portal = Start();
  const int port = portal->Port();
  const std::string host = "127.0.0.1:" + std::to_string(port);
  auto answerBody = [&](const std::string& user, const std::string& company) {
    const std::string answer = Exchange(port, Post(host, Request(user, company)));
    EXPECT_EQ(Status(answer), 200) << user;
    std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
    // The number asked for is the one part that may differ.
    for (size_t at = body.find(user); at != std::string::npos; at = body.find(user))
      body.replace(at, user.size(), "<user>");
    return body;
  };
  const std::string unknown = answerBody("9999", "DEMO");
  EXPECT_NE(unknown.find("code=\"3\""), std::string::npos) << unknown;
  EXPECT_EQ(unknown.find("Record"), std::string::npos) << unknown;
  EXPECT_EQ(answerBody("1001", "DEMO"), unknown) << "a user of another company";
  EXPECT_EQ(answerBody("0002", "NOSUCH"), unknown) << "a company that does not exist";
  EXPECT_NE(answerBody("0002", "DEMO").find("Record"), std::string::npos)
      << "a user with the right";
  // A number that would start a line of its own in the log is written out there.
  EXPECT_EQ(Status(Exchange(port, Post(host, Request("X&#10;qzlb27-portal: forged", "DEMO")))),
            200);
  const std::string said = portal->SaidOnce("forged");
  EXPECT_EQ(said.find("\nqzlb27-portal: forged"), std::string::npos) << said;
  EXPECT_NE(said.find("user \"X\\x0aqzlb27-portal: forged\""), std::string::npos) << said;
  EXPECT_NE(said.find("user \"9999\" of company \"DEMO\" refused: no such user"), std::string::npos)
      << said;
  EXPECT_NE(said.find("user \"1001\" of company \"DEMO\" refused: neither a user of the company"),
            std::string::npos)
      << said;
}

// Hostile peers: idle, trickling, garbage, half heads, huge announced lengths and slow bodies,
// each reconnecting as soon as it is thrown out, while a good client calls for two seconds.
// 100 peers fit in the connections allowed (128) and hold them until their timeouts; 200 do not,
// and push each other out. Every good call is served within a bound, and what the server holds
// stays bounded.
class PortalCrowd : public PortalHostile, public testing::WithParamInterface<int> {};

TEST_P(PortalCrowd, GoodClientIsServedWhileHostilePeersHoldConnections) {
  const int crowdSize = GetParam();
  auto portal = Start({"--read-timeout", "1", "--request-timeout", "2"});
  const int port = portal->Port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const std::string line = "POST /portal/PORTAL.getAllUser HTTP/1.1\r\n";
  const long long before = PeakResidentKiB(portal->Pid());

  enum Kind { Idle, Trickle, Garbage, HalfHead, HugeLength, SlowBody, Kinds };
  struct Peer {
    Kind kind;
    int fd = -1;
    Clock::time_point next;
  };
  std::vector<Peer> peers;
  for (int i = 0; i < crowdSize; ++i)
    peers.push_back({static_cast<Kind>(i % Kinds), -1, Clock::now()});
  std::atomic<bool> hostile{true};
  std::atomic<long long> reconnects{0};
  std::thread crowd([&] {
    const std::string garbage(64 * 1024, '\x01');
    const std::string junk(64 * 1024, 'z');
    while (hostile) {
      const auto now = Clock::now();
      std::vector<pollfd> polled;
      for (Peer& peer : peers) {
        if (peer.fd < 0) {
          peer.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
          sockaddr_in address{};
          address.sin_family = AF_INET;
          address.sin_port = htons(static_cast<uint16_t>(port));
          address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          ::connect(peer.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
          ++reconnects;
          peer.next = now;
          const std::string opening =
              peer.kind == Trickle      ? line
              : peer.kind == HalfHead   ? line + host + "Content-Len"
              : peer.kind == HugeLength ? line + host + "Content-Length: 1000000000000\r\n\r\n"
              : peer.kind == SlowBody   ? line + host + "Content-Length: 200000\r\n\r\n"
                                        : "";
          if (!opening.empty())
            ::send(peer.fd, opening.data(), opening.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        if (now >= peer.next) {
          peer.next = now + milliseconds(100);
          if (peer.kind == Trickle) ::send(peer.fd, "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
          if (peer.kind == SlowBody) ::send(peer.fd, "<", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
          if (peer.kind == Garbage)
            ::send(peer.fd, garbage.data(), garbage.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          if (peer.kind == HugeLength)
            ::send(peer.fd, junk.data(), junk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        polled.push_back({peer.fd, POLLIN, 0});
      }
      if (::poll(polled.data(), polled.size(), 20) <= 0) continue;
      for (size_t i = 0; i < polled.size(); ++i) {
        if (polled[i].revents == 0) continue;
        char sink[4096];
        const ssize_t n = ::recv(peers[i].fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
          ::close(peers[i].fd);
          peers[i].fd = -1;
        }
      }
    }
    for (Peer& peer : peers)
      if (peer.fd >= 0) ::close(peer.fd);
  });
  std::this_thread::sleep_for(milliseconds(300));  // the crowd is in

  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(std::chrono::seconds(3));
  client.set_read_timeout(std::chrono::seconds(3));
  std::vector<double> latencies;
  int failed = 0;
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(2)) {
    const auto call = Clock::now();
    const auto answer =
        client.Post("/portal/PORTAL.getAllUser", Request("0001", "DEMO"), "text/xml");
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - call).count());
    if (!answer || answer->status != 200 || answer->body.find("Record") == std::string::npos) {
      ++failed;
      ADD_FAILURE() << "a good call failed: "
                    << (answer ? std::to_string(answer->status) + " " + answer->body
                               : httplib::to_string(answer.error()));
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  const portaltest::Figures figures = portal->AskFigures();
  const long long peakResident = PeakResidentKiB(portal->Pid());
  hostile = false;
  crowd.join();

  std::sort(latencies.begin(), latencies.end());
  std::cout << "[ figures  ] " << crowdSize << " hostile peers (" << reconnects
            << " connections made): good calls " << latencies.size() << ", failed " << failed
            << ", median " << latencies[latencies.size() / 2] << " ms, slowest " << latencies.back()
            << " ms; server memory at its highest " << before << " KiB before, " << peakResident
            << " KiB after; request bytes held at most " << figures.peakHeldBytes
            << "; connections at most " << figures.peakConnections << "; refused "
            << figures.refused << ", cut off " << figures.cutOff << "\n";
  EXPECT_EQ(failed, 0);
  EXPECT_GE(latencies.size(), 20u);
  EXPECT_LT(latencies.back(), 1000) << "slowest good call, ms";
  EXPECT_LE(figures.peakConnections, 128) << "more connections held than allowed";
  // 128 connections of a head of 16 KiB and a body of 256 KiB at the very most.
  EXPECT_LT(figures.peakHeldBytes, 128 * (16 + 256) * 1024);
  if (kResidentMemoryTells) {
    EXPECT_LT(peakResident - before, 64 * 1024) << "resident KiB grew from " << before;
  }
  EXPECT_GT(figures.refused + figures.cutOff, 0);
}

INSTANTIATE_TEST_SUITE_P(Peers, PortalCrowd, testing::Values(100, 200));

}  // namespace
