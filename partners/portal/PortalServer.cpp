#include "PortalServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace portal {

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

namespace {

using Clock = std::chrono::steady_clock;

// The head of a request (request line and header lines) holds at most this much.
constexpr std::size_t kMaxHeadBytes = 16 * 1024;
// Requests one connection may make before it is closed.
constexpr int kMaxRequestsPerConnection = 100;
// Connections taken in before those already held are read again.
constexpr int kAcceptsAtOnce = 16;
// How long a refused connection is given to take its answer while what it still sends is
// thrown away: closing at once, with its data unread, would reset the connection and could
// destroy the answer before the client reads it.
constexpr std::chrono::milliseconds kLinger{1000};

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// A Host header's value, or a configured name, as "name:port" in lower case (no port: `port`).
std::string HostWithPort(std::string_view host, int port) {
  const std::string lower = Lower(Trim(host));
  const size_t bracket = lower.rfind(']');
  const size_t colon = lower.rfind(':');
  const bool hasPort = lower.starts_with('[')
                           ? bracket != std::string::npos && colon == bracket + 1
                           : colon != std::string::npos && lower.find(':') == colon;
  return hasPort ? lower : lower + ":" + std::to_string(port);
}

std::string AddressText(const sockaddr_storage& address, int* port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET6) {
    const auto& a6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &a6.sin6_addr, text, sizeof text);
    if (port != nullptr) *port = ntohs(a6.sin6_port);
  } else {
    const auto& a4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &a4.sin_addr, text, sizeof text);
    if (port != nullptr) *port = ntohs(a4.sin_port);
  }
  return text;
}

std::string PeerOf(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "?";
  int port = 0;
  const std::string text = AddressText(address, &port);
  return (address.ss_family == AF_INET6 ? "[" + text + "]" : text) + ":" + std::to_string(port);
}

// Sends all of `data` within the deadline; false when the client did not take it in time or
// went away.
bool SendAll(int fd, const char* data, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent > 0) {
      data += sent;
      size -= static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
  }
  return true;
}

// One request that has arrived whole, read by cpp-httplib from memory; its answer goes to the
// socket under the write deadline.
class ArrivedRequest : public httplib::Stream {
 public:
  ArrivedRequest(int fd, const std::string& request, bool continueSent,
                 Clock::time_point writeDeadline)
      : fd_(fd), request_(request), continue_sent_(continueSent), deadline_(writeDeadline) {}

  bool is_readable() const override { return position_ < request_.size(); }
  bool is_writable() const override { return !failed_; }
  ssize_t read(char* ptr, size_t size) override {
    const std::size_t n = std::min(size, request_.size() - position_);
    std::memcpy(ptr, request_.data() + position_, n);
    position_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    // The interim answer was given when the head arrived, before the body was waited for.
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    if (continue_sent_ && std::string_view(ptr, size) == kContinue) {
      continue_sent_ = false;
      return static_cast<ssize_t>(size);
    }
    if (failed_ || !SendAll(fd_, ptr, size, deadline_)) {
      failed_ = true;
      return -1;
    }
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      ip = AddressText(address, &port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      ip = AddressText(address, &port);
  }
  socket_t socket() const override { return fd_; }
  bool Failed() const { return failed_; }

 private:
  int fd_;
  const std::string& request_;
  std::size_t position_ = 0;
  bool continue_sent_;
  Clock::time_point deadline_;
  bool failed_ = false;
};

// cpp-httplib's request handling (parsing, routing, answering) without its own sockets.
class HttpCore : public httplib::Server {
 public:
  bool Process(httplib::Stream& stream, bool closeConnection, bool& connectionClosed) {
    return process_request(stream, closeConnection, connectionClosed, nullptr);
  }
};

// What the head of a request says, as far as the checks before the service need it.
struct Head {
  std::size_t end = 0;  // bytes of the head, its empty line included
  std::string method;
  std::vector<std::string> hosts;
  std::vector<std::string> lengths;
  bool transferEncoding = false;
  bool expectContinue = false;
  bool wellFormed = false;
};

// The end of the head (after its empty line), 0 when it has not arrived.
std::size_t HeadEnd(const std::string& buffer) {
  for (std::size_t at = buffer.find('\n'); at != std::string::npos;
       at = buffer.find('\n', at + 1)) {
    if (at + 1 < buffer.size() && buffer[at + 1] == '\n') return at + 2;
    if (at + 2 < buffer.size() && buffer[at + 1] == '\r' && buffer[at + 2] == '\n') return at + 3;
  }
  return 0;
}

Head ReadHead(const std::string& buffer, std::size_t end) {
  Head head;
  head.end = end;
  std::string_view rest(buffer.data(), end);
  bool first = true;
  while (!rest.empty()) {
    const size_t newline = rest.find('\n');
    if (newline == std::string_view::npos) break;
    std::string_view line = rest.substr(0, newline);
    rest.remove_prefix(newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if (first) {
      first = false;
      const size_t space = line.find(' ');
      const size_t last = line.rfind(' ');
      if (space == std::string_view::npos || last == space ||
          !line.substr(last + 1).starts_with("HTTP/"))
        return head;
      head.method = std::string(line.substr(0, space));
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return head;
    const std::string name = Lower(Trim(line.substr(0, colon)));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (name == "host") {
      head.hosts.emplace_back(value);
    } else if (name == "content-length") {
      head.lengths.emplace_back(value);
    } else if (name == "transfer-encoding") {
      head.transferEncoding = true;
    } else if (name == "expect") {
      head.expectContinue = Lower(value) == "100-continue";
    }
  }
  head.wellFormed = !first;
  return head;
}

// The body's length announced in the head: false for an unreadable or contradictory one.
bool BodyLength(const Head& head, std::size_t& length) {
  length = 0;
  for (const std::string& text : head.lengths) {
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
      return false;
    const std::size_t value = std::stoull(text);
    if (&text != &head.lengths.front() && value != length) return false;
    length = value;
  }
  return true;
}

}  // namespace

struct PortalServer::Impl {
  Impl(UserDirectory& directory, PortalLimits l) : users(directory), limits(std::move(l)) {}

  enum class State { Reading, Working, Closing };
  struct Connection {
    int fd = -1;
    std::string peer;
    State state = State::Reading;
    std::string buffer;
    Clock::time_point lastBytes;     // the last bytes of a request, or since when it is idle
    Clock::time_point requestStart;  // the first bytes of the request on its way; {} when none
    Clock::time_point closingSince;
    Head head;  // once the head has arrived (head.end != 0)
    std::size_t bodyLength = 0;
    bool continueSent = false;
    int served = 0;
  };

  UserDirectory& users;
  PortalLimits limits;
  HttpCore http;
  int listener = -1;
  int wake = -1;
  int port = 0;
  std::vector<std::string> hosts;  // what a Host header may say, as HostWithPort makes it
  std::atomic<bool> stopped{false};
  std::function<void(const std::string&)> log;

  std::unordered_map<int, std::unique_ptr<Connection>> connections;
  std::mutex returnedMutex;
  std::vector<std::pair<Connection*, bool>> returned;  // served by a worker: keep it open?

  std::atomic<std::size_t> connectionCount{0}, peakConnections{0}, buffered{0}, peakBuffered{0},
      answered{0}, refused{0}, cutOff{0};

  // What a client sent goes into the log's lines: control characters are written as \xNN, so
  // that a client cannot forge lines of its own, and a line is cut at 1000 bytes.
  void Log(const std::string& line) const {
    if (!log) return;
    std::string safe;
    for (const unsigned char c : line) {
      if (safe.size() >= 1000) {
        safe += "...";
        break;
      }
      if (c < 0x20 || c == 0x7f) {
        static constexpr char kHex[] = "0123456789abcdef";
        safe += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
      } else {
        safe += static_cast<char>(c);
      }
    }
    log(safe);
  }

  void Buffered(std::ptrdiff_t change) {
    const std::size_t now = buffered += static_cast<std::size_t>(change);
    std::size_t peak = peakBuffered;
    while (now > peak && !peakBuffered.compare_exchange_weak(peak, now)) {
    }
  }

  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake, &one, sizeof one);
  }

  void Close(int fd) {
    auto it = connections.find(fd);
    if (it == connections.end()) return;
    Buffered(-static_cast<std::ptrdiff_t>(it->second->buffer.size()));
    ::close(fd);
    connections.erase(it);
    --connectionCount;
  }

  // Answers a request refused before the service and lets the connection go.
  void Refuse(Connection& c, int status, const std::string& reason, const std::string& logged,
              bool cut = false) {
    ++(cut ? cutOff : refused);
    if (!logged.empty()) Log(c.peer + ": refused " + std::to_string(status) + ", " + logged);
    const std::string body = reason + "\n";
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                               "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // Short enough for the socket's buffer; a client that takes nothing loses it.
    [[maybe_unused]] const ssize_t ignored =
        ::send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(c.fd, SHUT_WR);
    Buffered(-static_cast<std::ptrdiff_t>(c.buffer.size()));
    std::string().swap(c.buffer);
    c.state = State::Closing;
    c.closingSince = Clock::now();
  }

  bool HostAllowed(const std::string& host) const {
    return std::find(hosts.begin(), hosts.end(), HostWithPort(host, 80)) != hosts.end();
  }

  // Checks a head that has just arrived; false when the request was refused.
  bool CheckHead(Connection& c) {
    const Head& head = c.head;
    if (!head.wellFormed) {
      Refuse(c, 400, "Bad Request", "no HTTP request");
      return false;
    }
    if (head.hosts.size() != 1) {
      Refuse(c, 400, "Bad Request", head.hosts.empty() ? "no Host" : "more than one Host");
      return false;
    }
    if (!HostAllowed(head.hosts.front())) {
      Refuse(c, 421, "Misdirected Request",
             "Host \"" + head.hosts.front() + "\" is not this service");
      return false;
    }
    if (head.transferEncoding) {
      Refuse(c, 411, "Length Required", "a body without a length");
      return false;
    }
    if (!BodyLength(head, c.bodyLength)) {
      Refuse(c, 400, "Bad Request", "an unreadable Content-Length");
      return false;
    }
    if (head.lengths.empty() && head.method == "POST") {
      Refuse(c, 411, "Length Required", "a POST without a length");
      return false;
    }
    if (c.bodyLength > limits.maxBodyBytes) {
      Refuse(c, 413, "Payload Too Large",
             "a body of " + std::to_string(c.bodyLength) + " bytes, more than " +
                 std::to_string(limits.maxBodyBytes));
      return false;
    }
    if (head.expectContinue && c.buffer.size() < head.end + c.bodyLength) {
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      [[maybe_unused]] const ssize_t ignored =
          ::send(c.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      c.continueSent = true;
    }
    return true;
  }

  // Looks at what a reading connection holds: refuses it, hands a whole request to a worker, or
  // leaves it to wait for more.
  void Examine(Connection& c, httplib::TaskQueue& workers) {
    if (c.head.end == 0) {
      const std::size_t end = HeadEnd(c.buffer);
      if (end == 0) {
        if (c.buffer.size() >= kMaxHeadBytes)
          Refuse(c, 431, "Request Header Fields Too Large", "a head of more than 16 KiB");
        return;
      }
      c.head = ReadHead(c.buffer, end);
      if (!CheckHead(c)) return;
    }
    const std::size_t whole = c.head.end + c.bodyLength;
    if (c.buffer.size() < whole) return;
    // The request has arrived: what follows it (the next request of the connection) stays.
    auto request = std::make_shared<std::string>(c.buffer.substr(0, whole));
    c.buffer.erase(0, whole);
    Buffered(-static_cast<std::ptrdiff_t>(whole));
    const bool continueSent = c.continueSent;
    c.head = Head{};
    c.continueSent = false;
    c.state = State::Working;
    const bool last = ++c.served >= kMaxRequestsPerConnection || stopped;
    Connection* connection = &c;
    workers.enqueue([this, connection, request, continueSent, last] {
      bool closed = false;
      ArrivedRequest stream(connection->fd, *request, continueSent,
                            Clock::now() + limits.writeTimeout);
      const bool ok = http.Process(stream, last, closed);
      ++answered;
      {
        std::lock_guard<std::mutex> lock(returnedMutex);
        returned.emplace_back(connection, ok && !closed && !last && !stream.Failed());
      }
      Wake();
    });
  }

  // Reads what a connection has sent; false when it is gone.
  bool Receive(Connection& c) {
    char chunk[16 * 1024];
    // A reading connection never holds more than its request: the head, then its body.
    std::size_t want = sizeof chunk;
    if (c.state == State::Reading) {
      const std::size_t bound = c.head.end == 0 ? kMaxHeadBytes : c.head.end + c.bodyLength;
      want = std::min(want, bound > c.buffer.size() ? bound - c.buffer.size() : 0);
      if (want == 0) return true;
    }
    const ssize_t n = ::recv(c.fd, chunk, want, 0);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (c.state != State::Reading) return true;  // closing: thrown away
    const Clock::time_point now = Clock::now();
    if (c.buffer.empty() && c.requestStart == Clock::time_point{}) c.requestStart = now;
    c.lastBytes = now;
    c.buffer.append(chunk, static_cast<std::size_t>(n));
    Buffered(n);
    return true;
  }

  Clock::time_point Deadline(const Connection& c) const {
    if (c.state == State::Closing) return c.closingSince + std::min(kLinger, limits.readTimeout);
    if (c.requestStart == Clock::time_point{}) return c.lastBytes + limits.readTimeout;
    return std::min(c.lastBytes + limits.readTimeout, c.requestStart + limits.requestTimeout);
  }

  // Makes room for one more connection: closes the one that has waited longest without a whole
  // request (refused ones first). False when every connection is being served.
  bool MakeRoom() {
    auto since = [](const Connection& c) {
      return c.requestStart != Clock::time_point{} ? c.requestStart : c.lastBytes;
    };
    Connection* oldest = nullptr;
    for (auto& [fd, c] : connections) {
      if (c->state == State::Working) continue;
      if (oldest == nullptr || (c->state == State::Closing) > (oldest->state == State::Closing) ||
          ((c->state == State::Closing) == (oldest->state == State::Closing) &&
           since(*c) < since(*oldest)))
        oldest = c.get();
    }
    if (oldest == nullptr) return false;
    ++cutOff;
    Close(oldest->fd);
    return true;
  }

  void Accept(Clock::time_point now) {
    // A few at a time: the connections taken in are read before more are taken, so that a
    // flood of new connections cannot push out one whose request is already there.
    for (int taken = 0; taken < kAcceptsAtOnce; ++taken) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // Out of descriptors: room is made for the next one.
        if (errno == EMFILE || errno == ENFILE) MakeRoom();
        return;
      }
      if (connections.size() >= static_cast<std::size_t>(limits.maxConnections) && !MakeRoom()) {
        ++cutOff;
        ::close(fd);
        continue;
      }
      auto c = std::make_unique<Connection>();
      c->fd = fd;
      c->peer = PeerOf(fd);
      c->lastBytes = now;
      connections.emplace(fd, std::move(c));
      const std::size_t count = ++connectionCount;
      std::size_t peak = peakConnections;
      while (count > peak && !peakConnections.compare_exchange_weak(peak, count)) {
      }
    }
  }

  void TakeBackServed(httplib::TaskQueue& workers, Clock::time_point now) {
    std::vector<std::pair<Connection*, bool>> back;
    {
      std::lock_guard<std::mutex> lock(returnedMutex);
      back.swap(returned);
    }
    for (const auto& [c, keep] : back) {
      if (!keep || stopped) {
        Close(c->fd);
        continue;
      }
      c->state = State::Reading;
      c->lastBytes = now;
      c->requestStart = c->buffer.empty() ? Clock::time_point{} : now;
      Examine(*c, workers);  // a next request may have come with the last one
    }
  }

  void Serve() {
    httplib::ThreadPool workers(static_cast<std::size_t>(limits.workers));
    std::vector<pollfd> polled;
    std::vector<Connection*> polledConnections;
    while (!stopped) {
      Clock::time_point now = Clock::now();
      TakeBackServed(workers, now);
      // Deadlines: a request that does not arrive in time is answered 408, an idle or refused
      // connection closed.
      Clock::time_point next = now + std::chrono::seconds(1);
      std::vector<int> expired;
      for (auto& [fd, c] : connections) {
        if (c->state == State::Working) continue;
        const Clock::time_point deadline = Deadline(*c);
        if (deadline <= now) {
          expired.push_back(fd);
        } else {
          next = std::min(next, deadline);
        }
      }
      for (const int fd : expired) {
        Connection& c = *connections.at(fd);
        if (c.state == State::Reading && c.requestStart != Clock::time_point{}) {
          Refuse(c, 408, "Request Timeout", "", true);
          next = std::min(next, Deadline(c));
        } else {
          if (c.state == State::Reading) ++cutOff;
          Close(fd);
        }
      }

      polled.assign({{wake, POLLIN, 0}, {listener, POLLIN, 0}});
      polledConnections.assign(2, nullptr);
      for (auto& [fd, c] : connections) {
        if (c->state == State::Working) continue;
        polled.push_back({fd, POLLIN, 0});
        polledConnections.push_back(c.get());
      }
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
      const int ready =
          ::poll(polled.data(), polled.size(), static_cast<int>(std::max<long long>(wait, 0)));
      if (ready < 0 && errno != EINTR) {
        Log(std::string("cannot wait for the connections: ") + std::strerror(errno));
        break;
      }
      if (ready <= 0) continue;
      if (polled[0].revents != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(wake, &count, sizeof count);
      }
      now = Clock::now();
      for (std::size_t i = 2; i < polled.size(); ++i) {
        if (polled[i].revents == 0) continue;
        Connection& c = *polledConnections[i];
        if (!Receive(c)) {
          Close(c.fd);
          continue;
        }
        if (c.state == State::Reading) Examine(c, workers);
      }
      if (polled[1].revents != 0) Accept(now);
    }
    // Requests being served are finished without waiting for clients that take their answers
    // slowly; every connection is closed.
    for (auto& [fd, c] : connections)
      if (c->state == State::Working) ::shutdown(fd, SHUT_RDWR);
    workers.shutdown();
    std::vector<int> open;
    for (auto& [fd, c] : connections) open.push_back(fd);
    for (const int fd : open) Close(fd);
    std::lock_guard<std::mutex> lock(returnedMutex);
    returned.clear();
  }
};

PortalServer::PortalServer(UserDirectory& users, PortalLimits limits)
    : impl_(std::make_unique<Impl>(users, std::move(limits))) {
  Impl& impl = *impl_;
  impl.wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl.wake < 0) throw std::runtime_error("no event descriptor");
  impl.http.set_keep_alive_max_count(kMaxRequestsPerConnection);
  impl.http.set_keep_alive_timeout(std::max<time_t>(
      1, std::chrono::duration_cast<std::chrono::seconds>(impl.limits.readTimeout).count()));
  impl.http.set_payload_max_length(impl.limits.maxBodyBytes);
  impl.http.Post(".*", [&impl](const httplib::Request& request, httplib::Response& response) {
    std::string note;
    response.set_content(Answer(MethodOfPath(request.path), request.body, impl.users, &note),
                         "text/xml; charset=utf-8");
    if (!note.empty())
      impl.Log(request.remote_addr + ":" + std::to_string(request.remote_port) + ": " + note);
  });
}

PortalServer::~PortalServer() {
  Stop();
  if (impl_->listener >= 0) ::close(impl_->listener);
  ::close(impl_->wake);
}

int PortalServer::Bind(const std::string& host, int port) {
  if (!IsLoopbackHost(host))
    throw std::runtime_error("The portal listens on loopback addresses only, not on " + host);
  if (port < 0 || port > 65535) throw std::runtime_error("No such port: " + std::to_string(port));
  const PortalLimits& limits = impl_->limits;
  if (limits.workers < 1 || limits.maxConnections < 1 || limits.maxBodyBytes < 1 ||
      limits.readTimeout.count() <= 0 || limits.requestTimeout.count() <= 0 ||
      limits.writeTimeout.count() <= 0)
    throw std::runtime_error("The portal's limits leave nothing to serve with");
  if (impl_->listener >= 0) throw std::runtime_error("The portal listens already");

  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (host == "localhost" ? 0 : AI_NUMERICHOST);
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 ||
      found == nullptr)
    throw std::runtime_error("Cannot listen on " + host + ":" + std::to_string(port));
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) throw std::runtime_error("Cannot listen on " + host + ":" + std::to_string(port));
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  int boundPort = 0;
  const std::string address = AddressText(bound, &boundPort);
  impl_->listener = fd;
  impl_->port = boundPort;

  // The names a Host header may give: the address as the administrator wrote it and as it was
  // bound, "localhost" (which no outside name server can point elsewhere), and the names
  // configured.
  auto bracketed = [](const std::string& name) {
    return name.find(':') != std::string::npos ? "[" + name + "]" : name;
  };
  std::vector<std::string>& hosts = impl_->hosts;
  hosts = {HostWithPort(bracketed(host), boundPort), HostWithPort(bracketed(address), boundPort),
           HostWithPort("localhost", boundPort)};
  for (const std::string& name : limits.serverNames) hosts.push_back(HostWithPort(name, boundPort));
  return boundPort;
}

void PortalServer::Run() {
  if (impl_->listener < 0 || impl_->stopped) return;
  impl_->Serve();
}

void PortalServer::Stop() {
  impl_->stopped = true;
  impl_->Wake();
}

PortalFigures PortalServer::Figures() const {
  PortalFigures figures;
  figures.connections = impl_->connectionCount;
  figures.peakConnections = impl_->peakConnections;
  figures.bufferedBytes = impl_->buffered;
  figures.peakBufferedBytes = impl_->peakBuffered;
  figures.answered = impl_->answered;
  figures.refused = impl_->refused;
  figures.cutOff = impl_->cutOff;
  return figures;
}

void PortalServer::SetLog(std::function<void(const std::string&)> log) {
  impl_->log = std::move(log);
}

}  // namespace portal
