/*
 * Carries bytes over a non-blocking socket, either directly or through the TLS session a Channel
 * holds. Every wait goes through one poll loop that ends at a deadline, at a readable stop
 * descriptor, or when the socket is ready. RecvSome and SendAll retry on EINTR and would-block,
 * and they map reset-like errno values and TLS zero returns to Closed, so callers see one set of
 * statuses. ReadFrame is ReadHeader then ReadPayload: the arrival of the first byte fixes a frame
 * deadline, and the payload is then read under it in growing chunks. Around these sit helpers that
 * open, bind, connect and name sockets and report failures as ConnectionError with the errno text.
 */
#include "net/SocketIo.h"

#include "net/Tls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace net::detail {
namespace {

// The payload buffer grows by at least this much at a time, and at most doubles, so that a
// peer announcing a long frame gets memory only as fast as it sends bytes.
constexpr size_t kReadChunk = 64 * 1024;

// Waits until the socket is ready for `events`, the stop descriptor is readable, or the
// deadline passes. Errors and hang-ups count as ready: the next read or write reports them.
IoResult Wait(int fd, short events, Deadline deadline, int stopFd) {
  // Each pass recomputes the time left, so a poll cut short by EINTR or woken with nothing to
  // report never stretches the overall wait.
  for (;;) {
    int timeoutMs = -1;
    if (deadline) {
      const auto left = *deadline - Clock::now();
      // A deadline already reached ends the wait before any poll, even when the socket is ready.
      if (left <= Clock::duration::zero()) return {IoStatus::TimedOut};
      // Rounding up keeps a wait of, say, 0.4 ms from becoming a zero-timeout poll that spins, and
      // the cap at 2^30 ms keeps the value within poll's int argument.
      timeoutMs = static_cast<int>(
          std::min<int64_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count(), 1 << 30));
    }
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    // With a negative stopFd only the first entry is passed to poll, so the second is never looked
    // at.
    const int n = poll(fds, stopFd >= 0 ? 2 : 1, timeoutMs);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {IoStatus::Failed, errno};
    }
    if (n == 0) continue;  // the deadline check above decides
    // Stop takes precedence when it and socket readiness are reported by the same poll.
    if (stopFd >= 0 && fds[1].revents) return {IoStatus::Stopped};
    // Any revents counts, including POLLERR and POLLHUP, which poll reports even though they were
    // not asked for.
    if (fds[0].revents) return {IoStatus::Ok};
  }
}

// These errno values mean the connection is gone rather than failing, and callers report them as
// Closed instead of Failed.
bool IsClosedError(int error) {
  return error == ECONNRESET || error == EPIPE || error == ENOTCONN || error == ESHUTDOWN;
}

// What a TLS call that did not succeed means: wait for the socket (Ok: try again), or the
// end of the connection.
IoResult TlsWait(const Channel& channel, int result, Deadline deadline, int stopFd) {
  // SSL_get_error reads the thread's error queue and errno, so callers clear both before each TLS
  // call to make this reflect that call alone.
  const int error = SSL_get_error(channel.tls, result);
  switch (error) {
    // TLS may have to read while writing and write while reading, so the wait follows what the
    // library asks for, not the caller's operation.
    case SSL_ERROR_WANT_READ:
      return Wait(channel.fd, POLLIN, deadline, stopFd);
    case SSL_ERROR_WANT_WRITE:
      return Wait(channel.fd, POLLOUT, deadline, stopFd);
    case SSL_ERROR_ZERO_RETURN:
      return {IoStatus::Closed};
    case SSL_ERROR_SYSCALL: {
      const int e = errno;
      ERR_clear_error();
      // An errno still at 0 means no system call failed underneath, and this is taken as the peer
      // ending the connection, just as a reset is.
      if (e == 0 || IsClosedError(e)) return {IoStatus::Closed};
      return {IoStatus::Failed, e};
    }
    default: {
      // Any other TLS error is a protocol fault: EPROTO, with the library's reason text taken from
      // the queue, which is cleared.
      IoResult r{IoStatus::Failed, EPROTO};
      r.reason = TakeTlsError();
      return r;
    }
  }
}

// Reads at least one byte into buf[0..n), adding the count to `got`.
IoResult RecvSome(const Channel& channel, char* buf, size_t n, size_t& got, Deadline deadline,
                  int stopFd) {
  const int fd = channel.fd;
  // With a session, every byte goes through SSL_read, because a raw recv would take ciphertext out
  // from under it.
  if (channel.tls != nullptr) {
    for (;;) {
      ERR_clear_error();
      errno = 0;
      // SSL_read takes an int length, so a request is capped at 2^30 bytes, and a larger buffer
      // simply fills over later calls.
      const int r = SSL_read(channel.tls, buf, static_cast<int>(std::min<size_t>(n, 1 << 30)));
      if (r > 0) {
        // got is added to, never set, so callers can fill one buffer across several calls.
        got += static_cast<size_t>(r);
        return {IoStatus::Ok};
      }
      const IoResult w = TlsWait(channel, r, deadline, stopFd);
      if (w.status != IoStatus::Ok) return w;
    }
  }
  for (;;) {
    const ssize_t r = recv(fd, buf, n, 0);
    if (r > 0) {
      got += static_cast<size_t>(r);
      return {IoStatus::Ok};
    }
    // A recv result of 0 is the peer's orderly close.
    if (r == 0) return {IoStatus::Closed};
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return IsClosedError(errno) ? IoResult{IoStatus::Closed} : IoResult{IoStatus::Failed, errno};
    const IoResult w = Wait(fd, POLLIN, deadline, stopFd);
    if (w.status != IoStatus::Ok) return w;
  }
}

// Returns the earlier of two optional deadlines, where nullopt means no limit: a time t and
// nullopt give t.
Deadline Earlier(Deadline a, Deadline b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

std::string HostPort(const std::string& address, uint16_t port) {
  // Only IPv6 literals contain ':', so only they are bracketed to keep the port apart: "::1" and
  // 80 give "[::1]:80".
  const bool v6 = address.find(':') != std::string::npos;
  return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

void SetNoDelay(int fd) {
  // Turns off Nagle's delay so small frames go out at once; a failure is ignored.
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
  // A self-move is skipped; otherwise the descriptor held now is closed before the other's is
  // taken.
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

// Hands the descriptor over without closing it, and this object then holds -1.
int Fd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void Fd::Reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Deadline DeadlineAfter(std::chrono::milliseconds timeout) {
  // Negative timeouts, like zero, mean no deadline.
  if (timeout <= std::chrono::milliseconds::zero()) return std::nullopt;
  return Clock::now() + timeout;
}

IoResult Handshake(const Channel& channel, Deadline deadline, int stopFd) {
  // Without a session there is nothing to negotiate, and EINVAL marks the call as misplaced.
  if (channel.tls == nullptr) return {IoStatus::Failed, EINVAL};
  for (;;) {
    ERR_clear_error();
    errno = 0;
    const int r = SSL_do_handshake(channel.tls);
    if (r == 1) break;
    IoResult w = TlsWait(channel, r, deadline, stopFd);
    // Closed and Failed get a readable reason, while TimedOut and Stopped keep none.
    if (w.status == IoStatus::Closed) w.reason = "the peer closed the connection";
    if (w.status == IoStatus::Failed && w.reason.empty()) w.reason = ErrorText(w.error);
    if (w.status != IoStatus::Ok) return w;
  }
  // A finished handshake is not enough: unless the session was resumed from the installation key
  // under TLS 1.3, the connection is refused.
  if (!KeyedByInstallation(channel.tls)) {
    IoResult r{IoStatus::Failed, EPROTO};
    r.reason = "the session was not keyed by the installation key";
    return r;
  }
  return {IoStatus::Ok};
}

IoResult SendAll(const Channel& channel, std::string_view data, Deadline deadline, int stopFd) {
  const int fd = channel.fd;
  size_t sent = 0;
  // Empty data returns Ok without touching the socket.
  while (sent < data.size()) {
    if (channel.tls != nullptr) {
      ERR_clear_error();
      errno = 0;
      // Partial writes are enabled on the context, so r may fall short of the request, and the
      // loop sends the rest from the new offset.
      const int r = SSL_write(channel.tls, data.data() + sent,
                              static_cast<int>(std::min<size_t>(data.size() - sent, 1 << 30)));
      if (r > 0) {
        sent += static_cast<size_t>(r);
        continue;
      }
      const IoResult w = TlsWait(channel, r, deadline, stopFd);
      if (w.status != IoStatus::Ok) return w;
      continue;
    }
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, and so into Closed, instead of a
    // SIGPIPE.
    const ssize_t r = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (r >= 0) {
      sent += static_cast<size_t>(r);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return IsClosedError(errno) ? IoResult{IoStatus::Closed} : IoResult{IoStatus::Failed, errno};
    const IoResult w = Wait(fd, POLLOUT, deadline, stopFd);
    if (w.status != IoStatus::Ok) return w;
  }
  return {IoStatus::Ok};
}

void Drain(const Channel& channel, Deadline deadline, size_t maxBytes, int stopFd) {
  // The session's close is one short record: it goes out now or not at all.
  if (channel.tls != nullptr) {
    ERR_clear_error();
    SSL_shutdown(channel.tls);
    // The queue is cleared again so a failed shutdown leaves nothing for the next TLS call on this
    // thread.
    ERR_clear_error();
  }
  const int fd = channel.fd;
  // Half-closes the socket: the peer sees the end of the stream after our last bytes, while
  // reading still works.
  shutdown(fd, SHUT_WR);
  // What the peer still sends is dropped unread: the socket alone, not the session.
  char sink[4096];
  size_t got = 0;
  // Reading stops at maxBytes, or when RecvSome reports anything but Ok, such as the peer's close,
  // the deadline or the stop; with maxBytes 0 nothing is read.
  while (got < maxBytes) {
    // Channel(fd) has no session, so remaining TLS records are taken as raw bytes and discarded
    // undecrypted.
    if (RecvSome(Channel(fd), sink, sizeof sink, got, deadline, stopFd).status != IoStatus::Ok)
      return;
  }
}

IoResult ReadHeader(const Channel& fd, const WireLimits& limits, Deadline firstByteDeadline,
                    std::optional<std::chrono::milliseconds> frameTimeout, int stopFd,
                    FrameHeader& header, Deadline& frameDeadline) {
  char head[kFrameHeaderSize];
  size_t got = 0;
  // The first read waits only on firstByteDeadline, and the frame's own timer starts only once a
  // byte has come.
  IoResult r = RecvSome(fd, head, sizeof head, got, firstByteDeadline, stopFd);
  if (r.status != IoStatus::Ok) return r;
  frameDeadline = firstByteDeadline;
  // Example: first byte at t=2 s, frameTimeout 500 ms and firstByteDeadline t=10 s give a frame
  // deadline of t=2.5 s.
  if (frameTimeout) frameDeadline = Earlier(frameDeadline, Clock::now() + *frameTimeout);
  size_t consumed = 0;
  // SplitFrame refuses a wrong start from its first byte, so garbage is caught at once.
  while (got < kFrameHeaderSize) {
    SplitFrame(std::string_view(head, got), limits, consumed);
    r = RecvSome(fd, head + got, sizeof head - got, got, frameDeadline, stopFd);
    // partial is set because bytes of this frame had already arrived when reading ended.
    if (r.status != IoStatus::Ok) return {r.status, r.error, true};
  }
  // DecodeHeader sees the complete header and the limits before any field of header is filled.
  header = DecodeHeader(std::string_view(head, sizeof head), limits);
  return {IoStatus::Ok};
}

IoResult ReadPayload(const Channel& fd, const FrameHeader& header, Deadline frameDeadline, int stopFd,
                     std::string& payload) {
  // Starting empty keeps a reused string's old contents and length out of the size arithmetic
  // below.
  payload.clear();
  size_t have = 0;
  // A header length of 0 skips the loop and returns Ok with an empty payload.
  while (have < header.length) {
    // The target grows by the larger of doubling and kReadChunk, capped at the announced length:
    // for 300 KiB the targets are 64, 128, 256, then 300 KiB.
    const size_t want = std::min<size_t>(header.length, std::max(have * 2, have + kReadChunk));
    payload.resize(want);
    while (have < want) {
      const IoResult r =
          RecvSome(fd, payload.data() + have, want - have, have, frameDeadline, stopFd);
      // Any end during the payload is partial, since the header has already arrived.
      if (r.status != IoStatus::Ok) return {r.status, r.error, true};
    }
  }
  return {IoStatus::Ok};
}

IoResult ReadFrame(const Channel& fd, const WireLimits& limits, Deadline firstByteDeadline,
                   std::optional<std::chrono::milliseconds> frameTimeout, int stopFd,
                   FrameHeader& header, std::string& payload) {
  Deadline frameDeadline;
  const IoResult r =
      ReadHeader(fd, limits, firstByteDeadline, frameTimeout, stopFd, header, frameDeadline);
  if (r.status != IoStatus::Ok) return r;
  // The payload is read only after a valid header, and under the deadline ReadHeader fixed.
  return ReadPayload(fd, header, frameDeadline, stopFd, payload);
}

IoResult WaitReadable(int fd, Deadline deadline, int stopFd) {
  return Wait(fd, POLLIN, deadline, stopFd);
}

bool HasPendingInput(const Channel& channel) {
  // Bytes already decrypted and buffered inside the session do not show on the socket, so they are
  // checked first.
  if (channel.tls != nullptr && SSL_has_pending(channel.tls)) return true;
  pollfd p{channel.fd, POLLIN, 0};
  int n;
  while ((n = poll(&p, 1, 0)) < 0 && errno == EINTR) {
  }
  return n != 0;  // readable, hung up, in error, or poll itself failed
}

bool ParseAddress(std::string_view address, uint16_t port, SocketAddress& out) {
  const std::string text(address);
  // The reset leaves out zeroed when parsing fails and keeps the IPv4 attempt's writes out of the
  // IPv6 one, which resets again.
  out = SocketAddress{};
  static_assert(sizeof out.storage >= sizeof(sockaddr_storage));
  auto* v4 = reinterpret_cast<sockaddr_in*>(out.storage);
  // inet_pton takes only the numeric forms, never host names.
  if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    out.length = sizeof(sockaddr_in);
    out.family = AF_INET;
    return true;
  }
  out = SocketAddress{};
  auto* v6 = reinterpret_cast<sockaddr_in6*>(out.storage);
  if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    out.length = sizeof(sockaddr_in6);
    out.family = AF_INET6;
    return true;
  }
  return false;
}

Fd ConnectTo(const std::string& address, uint16_t port, std::chrono::milliseconds timeout,
             const std::string& local) {
  SocketAddress sa;
  if (!ParseAddress(address, port, sa))
    throw ConnectionError("Invalid address '" + address + "' of the socket connection");
  const std::string where = HostPort(address, port);
  // Non-blocking from the start so that connect can be bounded by poll; CLOEXEC keeps the socket
  // out of child processes.
  Fd fd(socket(sa.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) throw ConnectionError("Cannot connect to " + where + ": " + ErrorText(errno));
  if (!local.empty()) {
    SocketAddress from;
    // Port 0 lets the system pick the local port, and a family that differs from the destination's
    // is refused before bind.
    if (!ParseAddress(local, 0, from) || from.family != sa.family)
      throw ConnectionError("Invalid local address '" + local + "' of the socket connection");
    if (bind(fd.Get(), reinterpret_cast<const sockaddr*>(from.storage), from.length) != 0)
      throw ConnectionError("Cannot connect from " + local + ": " + ErrorText(errno));
  }
  if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(sa.storage), sa.length) != 0) {
    // EINTR is treated like EINPROGRESS: the connection carries on by itself and the poll below
    // waits for it.
    if (errno != EINPROGRESS && errno != EINTR)
      throw ConnectionError("Cannot connect to " + where + ": " + ErrorText(errno));
    // There is no stop descriptor here, and a zero timeout gives no deadline, so only the system's
    // own limit ends the wait.
    const IoResult w = Wait(fd.Get(), POLLOUT, DeadlineAfter(timeout), -1);
    if (w.status == IoStatus::TimedOut)
      throw ConnectionError("Cannot connect to " + where + " within " +
                            std::to_string(timeout.count()) + " ms");
    if (w.status != IoStatus::Ok)
      throw ConnectionError("Cannot connect to " + where + ": " + ErrorText(w.error));
    int error = 0;
    socklen_t len = sizeof error;
    // Writability only means the attempt has ended; SO_ERROR tells whether it succeeded.
    if (getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
    if (error != 0) throw ConnectionError("Cannot connect to " + where + ": " + ErrorText(error));
  }
  SetNoDelay(fd.Get());
  // Any throw above leaves fd to its destructor, which closes the socket.
  return fd;
}

Fd ListenOn(const std::string& address, uint16_t port) {
  SocketAddress sa;
  if (!ParseAddress(address, port, sa))
    throw ConnectionError("Invalid address '" + address + "' to listen on");
  const std::string where = HostPort(address, port);
  Fd fd(socket(sa.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) throw ConnectionError("Cannot listen on " + where + ": " + ErrorText(errno));
  int one = 1;
  // SO_REUSEADDR lets a restarted listener bind the port while old connections linger in
  // TIME_WAIT; its result is ignored.
  setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Because || stops at the first failure, errno in the message comes from whichever call failed.
  if (bind(fd.Get(), reinterpret_cast<const sockaddr*>(sa.storage), sa.length) != 0 ||
      listen(fd.Get(), SOMAXCONN) != 0)
    throw ConnectionError("Cannot listen on " + where + ": " + ErrorText(errno));
  return fd;
}

uint16_t LocalPort(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  // 0 stands for unknown: getsockname failed or the socket is not IPv4 or IPv6.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  return 0;
}

std::string PeerName(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return "?";
  char text[INET6_ADDRSTRLEN] = {};
  if (ss.ss_family == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    return HostPort(text, ntohs(a->sin_port));
  }
  if (ss.ss_family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
    inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    return HostPort(text, ntohs(a->sin6_port));
  }
  return "?";
}

std::string ErrorText(int error) {
  // generic_category turns an errno value into the standard message for it.
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace net::detail
