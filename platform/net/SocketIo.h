// SocketIo: the POSIX socket work shared by SocketConnection and DispatchServer. Internal to
// this layer; the rest of the system sees only those two classes.
//
// Sockets are non-blocking; every wait is a poll() bounded by a deadline and, on the server,
// also woken by a stop descriptor, so nothing here can hang a caller beyond the time it gave.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/Wire.h"

struct ssl_st;

namespace net::detail {

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;  // nullopt: wait without limit

// A file descriptor owned by one object.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();
  void Reset();

 private:
  int fd_ = -1;
};

enum class IoStatus {
  Ok,
  Closed,    // the peer closed the connection (or reset it)
  TimedOut,  // the deadline passed
  Stopped,   // the stop descriptor became readable
  Failed,    // another socket error; errno is kept in the result
};

struct IoResult {
  IoResult(IoStatus s = IoStatus::Ok, int e = 0, bool p = false)  // NOLINT: {status, ...}
      : status(s), error(e), partial(p) {}
  IoStatus status = IoStatus::Ok;
  int error = 0;         // errno for Failed
  bool partial = false;  // ReadFrame: part of a frame had arrived when it ended
  std::string reason;    // Handshake: why it failed
};

// Where bytes go: a connected non-blocking socket and, once one runs on it, its TLS session
// (Tls.h), through which everything is then read and written. Neither is owned here.
struct Channel {
  Channel(int fd, ssl_st* tls = nullptr) : fd(fd), tls(tls) {}  // NOLINT: a socket is a channel
  int fd;
  ssl_st* tls;
};

// Runs the TLS handshake of the channel's session to its end within the deadline. Ok only when
// it was keyed by the installation key; otherwise Failed (or Closed, TimedOut, Stopped) with
// the reason.
IoResult Handshake(const Channel& channel, Deadline deadline, int stopFd = -1);

// A deadline `timeout` from now; a zero timeout means no deadline.
Deadline DeadlineAfter(std::chrono::milliseconds timeout);

// Sends all of `data`.
IoResult SendAll(const Channel& channel, std::string_view data, Deadline deadline, int stopFd = -1);

// Ends a connection gracefully after a last word (a TLS session is closed first): no more sending, and what the peer still
// sends is read and dropped (up to `maxBytes`, until it closes or the deadline passes), so
// that closing does not reset the connection before the peer has read that last frame.
void Drain(const Channel& channel, Deadline deadline, size_t maxBytes, int stopFd = -1);

// Reads one frame: the header, then its payload. The first byte may take until
// `firstByteDeadline`; once it has arrived, the rest must come within `frameTimeout` (when
// given) and before `firstByteDeadline`. Header faults throw WireError before the payload is
// read; the payload buffer grows with the bytes that actually arrive, never by the announced
// length alone.
IoResult ReadFrame(const Channel& channel, const WireLimits& limits, Deadline firstByteDeadline,
                   std::optional<std::chrono::milliseconds> frameTimeout, int stopFd,
                   FrameHeader& header, std::string& payload);

// ReadFrame in two steps, for a reader that decides between them whether to take the payload:
// ReadHeader reads and checks the header and tells the deadline the rest of the frame must
// meet; ReadPayload reads `header.length` bytes by then.
IoResult ReadHeader(const Channel& channel, const WireLimits& limits, Deadline firstByteDeadline,
                    std::optional<std::chrono::milliseconds> frameTimeout, int stopFd,
                    FrameHeader& header, Deadline& frameDeadline);
IoResult ReadPayload(const Channel& channel, const FrameHeader& header, Deadline frameDeadline, int stopFd,
                     std::string& payload);

// Waits until the socket has something to read (or is closed) within the deadline.
IoResult WaitReadable(int fd, Deadline deadline, int stopFd = -1);

// Whether the peer has closed the connection or sent something unasked: the socket is
// readable (or in error) right now. A connection at rest between calls is not.
bool HasPendingInput(const Channel& channel);

// A numeric IPv4 or IPv6 address and a port as a socket address; false when the text is not
// a numeric address.
struct SocketAddress {
  unsigned char storage[128] = {};  // a sockaddr_storage
  unsigned length = 0;
  int family = 0;
};
bool ParseAddress(std::string_view address, uint16_t port, SocketAddress& out);

// Connects to a numeric address within the timeout (zero: the system's own limit). Throws
// ConnectionError with the reason.
// `local`, when given, is the numeric address the connection leaves from.
Fd ConnectTo(const std::string& address, uint16_t port, std::chrono::milliseconds timeout,
             const std::string& local = std::string());

// A listening socket bound to the address and port. Throws ConnectionError with the reason.
Fd ListenOn(const std::string& address, uint16_t port);

// The port a bound socket holds (the one picked when 0 was asked for).
uint16_t LocalPort(int fd);

// "address:port" of the peer of a connected socket, for log lines.
std::string PeerName(int fd);

// The system's text for an errno value.
std::string ErrorText(int error);

}  // namespace net::detail
