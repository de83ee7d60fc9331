#include "net/DispatchServer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "automation/ClassRegistry.h"
#include "net/SocketIo.h"
#include "net/Tls.h"

namespace net {

struct DispatchServer::Connection {
  int fd = -1;  // closed by its own thread, under the server's mutex
  std::string peer;
  std::string host;  // the peer's address without its port
  std::thread thread;
  std::atomic<bool> done{false};
  std::atomic<bool> opened{false};  // its server object exists
  std::atomic<bool> heard{false};   // a byte of it has been read
  bool dropped = false;             // shut down to make room (under the server's mutex)
  detail::Clock::time_point accepted;
};

namespace {

using detail::Clock;
using detail::IoResult;
using detail::IoStatus;

// How long and how much a refused peer is still listened to before its connection is closed.
constexpr std::chrono::milliseconds kDrainTime{250};
constexpr size_t kDrainBytes = 64 * 1024;

// The first frame of a connection names a class and nothing more: a peer that has not yet
// asked for its object holds at most this much.
constexpr uint32_t kMaxOpenFrameBytes = 4096;

// A connection that has not named its object after this long may be dropped to make room for a
// newcomer when every connection is in use.
constexpr std::chrono::milliseconds kPendingGrace{200};

// A connection counts as silent once it has sent nothing for this long: a client that has just
// been accepted gets the moment it needs to send its first bytes.
constexpr std::chrono::milliseconds kSilentGrace{50};

// Frames up to this length (every ordinary call of the job server) are read without waiting for
// the budget: a peer that fills the budget with large frames cannot keep small calls waiting.
// Each connection reads one frame at a time, so these add at most the room of one small frame
// per connection to what the budget bounds.
constexpr uint32_t kSmallFrameBytes = 8192;

// The memory a frame of `length` bytes reserves: the payload buffer as it grows (up to twice
// the length while it moves), and the values decoded from it, which take at most about forty
// times the bytes they come from (an empty array element) and never more than the decoder's
// limit.
size_t FrameReservation(uint32_t length, const WireLimits& limits) {
  const uint64_t decoded = std::min<uint64_t>(limits.maxDecodedBytes, uint64_t{length} * 48 + 4096);
  return static_cast<size_t>(uint64_t{length} * 2 + decoded);
}

// The memory budget a conversation takes its frames' room from.
struct MemoryBudget {
  std::function<bool(size_t, detail::Deadline)> take;
  std::function<void(size_t)> give;
};

// Gives back a reservation when the frame has been answered, however that ends.
class Reservation {
 public:
  Reservation(const MemoryBudget& budget, size_t bytes) : budget_(budget), bytes_(bytes) {}
  ~Reservation() {
    if (bytes_) budget_.give(bytes_);
  }
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;

 private:
  const MemoryBudget& budget_;
  size_t bytes_;
};

detail::Deadline Earlier(detail::Deadline a, detail::Deadline b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// One connection's conversation: the server object it asked for and the answers to its calls.
class Conversation {
 public:
  Conversation(detail::Channel channel, int stopFd, const ServerOptions& options, std::string peer,
               std::function<void(const std::string&)> log, std::atomic<bool>& opened,
               std::atomic<bool>& heard, const MemoryBudget& memory)
      : fd_(channel),
        stopFd_(stopFd),
        options_(options),
        peer_(std::move(peer)),
        log_(std::move(log)),
        opened_(opened),
        heard_(heard),
        memory_(memory) {}

  // Answers frames until the peer leaves, breaks the protocol, stays idle too long or the
  // server stops.
  void Run() {
    for (;;) {
      FrameHeader h;
      std::string payload;
      IoResult r;
      detail::Deadline frameDeadline;
      // A client asks for its object as soon as it connects; a peer that connects and says
      // nothing does not get to hold a connection. Later, a client may stay idle between calls
      // up to the idle timeout.
      const detail::Deadline first = object_ ? IdleDeadline()
                                             : detail::DeadlineAfter(options_.frameTimeout);
      const WireLimits limits = Limits();
      try {
        r = detail::ReadHeader(fd_, limits, first, options_.frameTimeout, stopFd_, h,
                               frameDeadline);
      } catch (const WireError& e) {
        // The header told its own sequence number only if it decoded; 0 answers anything else.
        return Refuse(0, e.what());
      }
      heard_ = true;
      if (!Received(r)) return;
      const size_t room = h.length <= kSmallFrameBytes ? 0 : FrameReservation(h.length, limits);
      if (room && !memory_.take(room, frameDeadline)) {
        return Refuse(h.sequence, "The server is busy: no room for a frame of " +
                                      std::to_string(h.length) + " bytes");
      }
      Reservation reservation(memory_, room);
      r = detail::ReadPayload(fd_, h, frameDeadline, stopFd_, payload);
      if (!Received(r)) return;
      if (!Handle(h, payload)) return;
    }
  }

 private:
  // When an idle connection is closed: idleTimeout after the last call that did work.
  detail::Deadline IdleDeadline() const {
    if (options_.idleTimeout <= std::chrono::milliseconds::zero()) return std::nullopt;
    return lastActivity_ + options_.idleTimeout;
  }

  bool Counts(const std::string& call) const {
    for (const std::string& n : options_.idleCalls)
      if (automation::SameName(n, call)) return false;
    return true;
  }

  // The limits a frame is read with: before the object exists, a class name's worth.
  WireLimits Limits() const {
    WireLimits limits = options_.limits;
    if (!object_) limits.maxFrameBytes = std::min(limits.maxFrameBytes, kMaxOpenFrameBytes);
    return limits;
  }

  // Whether a read went well; otherwise says why the connection ends (false).
  bool Received(const IoResult& r) {
    switch (r.status) {
      case IoStatus::Ok:
        return true;
      case IoStatus::Stopped:
        return false;
      case IoStatus::Closed:
        if (r.partial) Log("the connection ended inside a frame");
        return false;
      case IoStatus::TimedOut:
        if (r.partial) {
          Refuse(0, "A frame did not arrive whole within " +
                        std::to_string(options_.frameTimeout.count()) + " ms");
        } else if (object_) {
          Refuse(0, "The connection was idle for " + std::to_string(options_.idleTimeout.count()) +
                        " ms");
        } else {
          Refuse(0, "No server object was requested within " +
                        std::to_string(options_.frameTimeout.count()) + " ms");
        }
        return false;
      case IoStatus::Failed:
        Log("receive failed: " + detail::ErrorText(r.error));
        return false;
    }
    return false;
  }

  // Answers one frame; false ends the connection.
  bool Handle(const FrameHeader& h, const std::string& payload) {
    switch (h.kind) {
      case FrameKind::Open:
        return OpenObject(h.sequence, payload);
      case FrameKind::Call:
        return AnswerCall(h.sequence, payload);
      default:
        Refuse(h.sequence,
               "A client may not send frames of kind " + std::to_string(static_cast<int>(h.kind)));
        return false;
    }
  }

  bool OpenObject(uint32_t sequence, const std::string& payload) {
    if (object_) {
      Refuse(sequence, "The connection already serves '" + className_ + "'");
      return false;
    }
    std::string name;
    try {
      name = DecodeOpen(payload, options_.limits);
    } catch (const WireError& e) {
      Refuse(sequence, e.what());
      return false;
    }
    if (!Served(name)) {
      Refuse(sequence, "Server object '" + name + "' is not served here");
      return false;
    }
    try {
      object_ = automation::CreateObject(name);
    } catch (const std::exception& e) {
      Refuse(sequence, e.what());
      return false;
    }
    className_ = name;
    opened_ = true;
    lastActivity_ = Clock::now();
    return Send(OpenedFrame(sequence));
  }

  bool AnswerCall(uint32_t sequence, const std::string& payload) {
    if (!object_) {
      Refuse(sequence, "A call came before the server object was requested");
      return false;
    }
    CallMessage call;
    try {
      call = DecodeCall(payload, options_.limits);
    } catch (const WireError& e) {
      Refuse(sequence, e.what());
      return false;
    }
    // A call that does work keeps the connection alive, counted from its end.
    struct Activity {
      bool counts;
      Clock::time_point& last;
      ~Activity() {
        if (counts) last = Clock::now();
      }
    } activity{Counts(call.name), lastActivity_};
    // Everything the object throws goes back to its caller; the connection stays.
    automation::Variant result;
    try {
      result = object_->Invoke(call.name, call.kind, call.Args());
    } catch (const std::exception& e) {
      return Send(FaultFrame(sequence, e.what(), false, options_.limits));
    } catch (...) {
      return Send(FaultFrame(sequence, "Unknown error in server object '" + className_ + "'", false,
                             options_.limits));
    }
    std::string answer;
    try {
      answer = ReturnFrame(sequence, result, call.Args(), options_.limits);
    } catch (const std::exception& e) {
      answer = FaultFrame(sequence, "The answer of '" + call.name + "' cannot be sent: " + e.what(),
                          false, options_.limits);
    }
    return Send(answer);
  }

  bool Served(const std::string& name) const {
    for (const std::string& n : options_.classNames)
      if (automation::SameName(n, name)) return true;
    return false;
  }

  bool Send(const std::string& frame) {
    const IoResult r =
        detail::SendAll(fd_, frame, detail::DeadlineAfter(options_.sendTimeout), stopFd_);
    switch (r.status) {
      case IoStatus::Ok:
        return true;
      case IoStatus::TimedOut:
        Log("the client took no answer within " + std::to_string(options_.sendTimeout.count()) +
            " ms");
        return false;
      case IoStatus::Failed:
        Log("send failed: " + detail::ErrorText(r.error));
        return false;
      default:
        return false;
    }
  }

  // Tells the peer why it is dropped, when it still listens, and notes it in the log.
  void Refuse(uint32_t sequence, const std::string& reason) {
    Log(reason + "; connection closed");
    const auto patience = std::min(options_.sendTimeout, std::chrono::milliseconds(1000));
    const detail::Deadline deadline = detail::DeadlineAfter(patience);
    if (detail::SendAll(fd_, FaultFrame(sequence, reason, true, options_.limits), deadline, stopFd_)
            .status == IoStatus::Ok)
      detail::Drain(fd_, Earlier(deadline, detail::DeadlineAfter(kDrainTime)), kDrainBytes,
                    stopFd_);
  }

  void Log(const std::string& text) const {
    if (log_) log_(peer_ + ": " + text);
  }

  detail::Channel fd_;
  int stopFd_;
  const ServerOptions& options_;
  std::string peer_;
  std::function<void(const std::string&)> log_;
  std::atomic<bool>& opened_;
  std::atomic<bool>& heard_;
  const MemoryBudget& memory_;
  automation::DispatchPtr object_;
  std::string className_;
  Clock::time_point lastActivity_ = Clock::now();
};

// What a peer is told when it speaks plain frames to a server that asks for the key.
constexpr const char* kKeyRequired =
    "This server serves only connections made with the installation key";

// The address part of "address:port" or "[address]:port".
std::string HostOf(const std::string& peer) {
  const size_t colon = peer.rfind(':');
  std::string host = colon == std::string::npos ? peer : peer.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return host;
}

}  // namespace

DispatchServer::DispatchServer(ServerOptions options) : options_(std::move(options)) {}

DispatchServer::~DispatchServer() {
  Stop();
}

void DispatchServer::Listen(std::string_view address, uint16_t port) {
  if (listening_) throw automation::Error("The dispatch server is already listening");
  if (options_.classNames.empty())
    throw automation::Error(
        "The dispatch server has no class to serve: name the classes clients "
        "may ask for");
  {
    std::lock_guard<std::mutex> lock(memoryMutex_);
    stopping_ = false;
    memoryPeak_ = memoryUsed_;
  }
  tls_.reset();
  if (!options_.key.empty()) tls_ = detail::TlsContext::ForServer(options_.key);
  detail::Fd fd = detail::ListenOn(std::string(address), port);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
    throw ConnectionError("Cannot listen: " + detail::ErrorText(errno));
  stopRead_ = pipeFds[0];
  stopWrite_ = pipeFds[1];
  listenFd_ = fd.Release();
  address_ = std::string(address);
  port_ = detail::LocalPort(listenFd_);
  try {
    acceptThread_ = std::thread(&DispatchServer::AcceptLoop, this);
  } catch (const std::exception& e) {
    CloseDescriptors();
    throw ConnectionError(std::string("Cannot listen: ") + e.what());
  }
  listening_ = true;
}

void DispatchServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
    const int n = poll(fds, 2, 1000);
    if (n < 0 && errno != EINTR) {
      Log("waiting for connections failed: " + detail::ErrorText(errno));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    if (n > 0 && fds[1].revents) return;
    ReapFinished();
    if (n <= 0 || !fds[0].revents) continue;

    detail::Fd accepted(accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!accepted.Valid()) {
      // Out of descriptors or memory: give the system a moment rather than spin.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        Log("cannot accept a connection: " + detail::ErrorText(errno));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      continue;
    }
    int one = 1;
    setsockopt(accepted.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string peer = detail::PeerName(accepted.Get());

    const std::string host = HostOf(peer);

    DropOldestPending();
    std::string reason;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      size_t open = 0, fromHost = 0;
      for (const auto& c : connections_) {
        if (c->done || c->dropped) continue;
        ++open;
        if (c->host == host) ++fromHost;
      }
      if (open >= options_.maxConnections)
        reason = "Too many connections (" + std::to_string(options_.maxConnections) + ") are open";
      else if (options_.maxConnectionsPerAddress > 0 &&
               fromHost >= options_.maxConnectionsPerAddress)
        reason = "Too many connections (" + std::to_string(options_.maxConnectionsPerAddress) +
                 ") are open from " + host;
    }
    if (!reason.empty()) {
      Log(peer + ": " + reason + "; connection closed");
      // A short last word only: the accept thread must not wait on a crowd of such peers. A
      // server that asks for the key says nothing in clear text to a peer not yet known.
      if (!tls_ && detail::SendAll(accepted.Get(), FaultFrame(0, reason, true, options_.limits),
                                   Clock::now())
                           .status == IoStatus::Ok)
        detail::Drain(accepted.Get(), detail::DeadlineAfter(std::chrono::milliseconds(50)),
                      kDrainBytes, stopRead_);
      continue;
    }
    // Only this thread adds connections, so the count cannot have grown since.
    std::lock_guard<std::mutex> lock(mutex_);
    auto connection = std::make_unique<Connection>();
    connection->fd = accepted.Release();
    connection->peer = peer;
    connection->host = host;
    connection->accepted = Clock::now();
    Connection& c = *connection;
    connections_.push_back(std::move(connection));
    try {
      c.thread = std::thread([this, &c] { Serve(c); });
    } catch (const std::exception& e) {
      Log(peer + ": cannot start a thread for the connection: " + e.what());
      ::close(c.fd);
      connections_.pop_back();
    }
  }
}

void DispatchServer::Serve(Connection& c) {
  try {
    detail::SslPtr session;
    if (tls_ && !Authenticate(c, session)) {
      std::lock_guard<std::mutex> lock(mutex_);
      ::close(c.fd);
      c.fd = -1;
      c.done = true;
      return;
    }
    const MemoryBudget memory{
        [this](size_t bytes, detail::Deadline deadline) { return TakeMemory(bytes, deadline); },
        [this](size_t bytes) { GiveMemory(bytes); }};
    Conversation conversation(
        detail::Channel(c.fd, session.get()), stopRead_, options_, c.peer, [this](const std::string& line) { Log(line); }, c.opened,
        c.heard, memory);
    conversation.Run();
  } catch (const std::exception& e) {
    Log(c.peer + ": " + e.what() + "; connection closed");
  } catch (...) {
    Log(c.peer + ": unknown error; connection closed");
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ::close(c.fd);
    c.fd = -1;
  }
  c.done = true;
}

bool DispatchServer::Authenticate(Connection& c, detail::SslPtr& session) {
  // The handshake is bounded as a frame is: the peer has frameTimeout from connecting.
  const detail::Deadline deadline = c.accepted + options_.frameTimeout;
  detail::IoResult r = detail::WaitReadable(c.fd, deadline, stopRead_);
  if (r.status == IoStatus::Stopped) return false;
  if (r.status == IoStatus::TimedOut) {
    Log(c.peer + ": no TLS handshake began within " +
        std::to_string(options_.frameTimeout.count()) + " ms; connection closed");
    return false;
  }
  c.heard = true;
  // A client without the key sends a plain frame: it is told why it is refused.
  char first[2] = {};
  const ssize_t n = recv(c.fd, first, sizeof first, MSG_PEEK);
  if (n > 0 && first[0] == 'Q' && (n < 2 || first[1] == 'Z')) {
    Log(c.peer + ": plain frames without the installation key; connection refused");
    const detail::Deadline patience = detail::DeadlineAfter(std::chrono::milliseconds(1000));
    if (detail::SendAll(c.fd, FaultFrame(0, kKeyRequired, true, options_.limits), patience,
                        stopRead_)
            .status == IoStatus::Ok)
      detail::Drain(c.fd, detail::DeadlineAfter(kDrainTime), kDrainBytes, stopRead_);
    return false;
  }
  session = tls_->NewSession(c.fd);
  r = detail::Handshake(detail::Channel(c.fd, session.get()), deadline, stopRead_);
  switch (r.status) {
    case IoStatus::Ok:
      return true;
    case IoStatus::Stopped:
      return false;
    case IoStatus::TimedOut:
      Log(c.peer + ": the TLS handshake did not finish within " +
          std::to_string(options_.frameTimeout.count()) + " ms; connection closed");
      return false;
    default: {
      bool dropped = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped = c.dropped;
      }
      // A connection dropped to make room was logged as such.
      if (!dropped)
        Log(c.peer + ": the TLS handshake failed (" + r.reason +
            "): no proof of the installation key; connection closed");
      return false;
    }
  }
}

bool DispatchServer::DropOldestPending() {
  const size_t allowed = std::max<size_t>(options_.maxPendingConnections, 1);
  std::lock_guard<std::mutex> lock(mutex_);
  // A silent connection goes first: one that has sent nothing for a moment (kSilentGrace). A
  // client whose request is on its way (read in part, or waiting to be read), or that was
  // accepted a moment ago, is spared while there is one. When every
  // waiting connection has spoken, the newcomer is taken all the same, within maxConnections;
  // only when those are all in use does the oldest waiting connection make room, once it has
  // waited long enough for any client to have been served.
  size_t pending = 0, open = 0;
  Connection* silent = nullptr;
  Connection* oldest = nullptr;
  const auto now = Clock::now();
  for (const auto& c : connections_) {
    if (c->done || c->dropped) continue;
    ++open;
    if (c->opened) continue;
    ++pending;
    if (!c->heard && now - c->accepted >= kSilentGrace && c->fd >= 0 &&
        !detail::HasPendingInput(c->fd) && (!silent || c->accepted < silent->accepted))
      silent = c.get();
    if (now - c->accepted >= kPendingGrace && (!oldest || c->accepted < oldest->accepted))
      oldest = c.get();
  }
  if (pending >= allowed && silent) {
    oldest = silent;
  } else if (open < options_.maxConnections || !oldest) {
    return false;
  }
  // Its thread sees the connection end and closes the descriptor.
  oldest->dropped = true;
  if (oldest->fd >= 0) shutdown(oldest->fd, SHUT_RDWR);
  Log(oldest->peer + ": " + std::to_string(pending) +
      " connections are waiting to ask for their server object; the oldest is dropped");
  return true;
}

bool DispatchServer::TakeMemory(size_t bytes, detail::Deadline deadline) {
  std::unique_lock<std::mutex> lock(memoryMutex_);
  if (bytes > options_.maxBufferedBytes) return false;
  while (memoryUsed_ + bytes > options_.maxBufferedBytes) {
    if (stopping_) return false;
    if (!deadline) {
      memoryFreed_.wait(lock);
    } else if (memoryFreed_.wait_until(lock, *deadline) == std::cv_status::timeout &&
               memoryUsed_ + bytes > options_.maxBufferedBytes) {
      return false;
    }
  }
  memoryUsed_ += bytes;
  memoryPeak_ = std::max(memoryPeak_, memoryUsed_);
  return true;
}

size_t DispatchServer::BufferedBytes() const {
  std::lock_guard<std::mutex> lock(memoryMutex_);
  return memoryUsed_;
}

size_t DispatchServer::PeakBufferedBytes() const {
  std::lock_guard<std::mutex> lock(memoryMutex_);
  return memoryPeak_;
}

void DispatchServer::GiveMemory(size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(memoryMutex_);
    memoryUsed_ -= std::min(bytes, memoryUsed_);
  }
  memoryFreed_.notify_all();
}

void DispatchServer::ReapFinished() {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      auto next = std::next(it);
      if ((*it)->done) finished.splice(finished.end(), connections_, it);
      it = next;
    }
  }
  for (auto& c : finished) c->thread.join();
}

size_t DispatchServer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t open = 0;
  for (const auto& c : connections_) open += c->done || c->dropped ? 0 : 1;
  return open;
}

void DispatchServer::Stop() {
  if (!listening_) return;
  {
    std::lock_guard<std::mutex> lock(memoryMutex_);
    stopping_ = true;
  }
  memoryFreed_.notify_all();
  const char wake = 1;
  while (write(stopWrite_, &wake, 1) < 0 && errno == EINTR) {
  }
  acceptThread_.join();
  std::list<std::unique_ptr<Connection>> all;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The stop descriptor wakes every wait; shutting the sockets down also ends a client that
    // keeps a thread busy reading, and tells every client at once.
    for (auto& c : connections_)
      if (c->fd >= 0) shutdown(c->fd, SHUT_RDWR);
    all.swap(connections_);
  }
  for (auto& c : all) c->thread.join();
  CloseDescriptors();
  listening_ = false;
}

void DispatchServer::CloseDescriptors() {
  for (int* fd : {&listenFd_, &stopRead_, &stopWrite_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  port_ = 0;
}

void DispatchServer::Log(const std::string& line) const {
  if (!options_.log) return;
  // Peers choose some of the text (class names, for one): a control character must not start
  // a line of its own in the log.
  std::string clean = line;
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  std::lock_guard<std::mutex> lock(logMutex_);
  try {
    options_.log(clean);
  } catch (...) {
    // A failing log never takes a connection down with it.
  }
}

}  // namespace net
