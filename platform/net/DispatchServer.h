// DispatchServer: the server end of the socket connection, as the job-server daemon and the
// tests run it.
//
// Given the installation key (ServerOptions::key, InstallationKey.h), a connection is served only
// once it has proved it holds the key: it must finish a TLS 1.3 handshake keyed by it within
// frameTimeout of connecting, and everything after travels inside that session. A peer without
// the key, with another key, speaking plain frames (it is told, in a plain fault frame, that the
// key is required), sending garbage or stopping halfway through the handshake is dropped before
// it can name an object, and logged with its address. Without a key the server speaks plain
// frames: only for tests and programs that give no network access; the daemon always has one.
//
// Listen binds an address and a port (port 0 picks a free one; Port tells which) and accepts
// connections on a thread of its own. Each connection has a thread: its first frame names the
// server object, one of the classes the server was given (ServerOptions::classNames; a server
// given none refuses to listen), which is created through automation::CreateObject (the
// class-name registry); its calls are then answered in order, and the object is freed when the
// connection ends. An error raised by the object goes back to the caller with its message and
// the connection stays.
//
// A peer that breaks the protocol — bytes that are not a frame, a wrong version, a length over
// the limit, a payload that does not decode, a frame that stops arriving, no request for a
// server object right after connecting — gets a fault frame when one can still be sent and is
// disconnected; no other connection notices. A connection that stays idle after its object was
// created is closed after idleTimeout with a fault numbered 0 (a SocketConnection opens a new
// session by itself at its next call). Only calls that do work keep a connection alive: the calls
// named in ServerOptions::idleCalls (the job server names its cheap questions, ErrorDescript and
// SQLType) are answered but do not put the idle time off.
//
// One address holds at most maxConnectionsPerAddress connections (below maxConnections), so
// that the peers of one computer cannot fill the server: a further one from there is closed at
// once. Connections that have not yet named their object are
// few and small: their first frame may carry a class name and no more, and beyond
// maxPendingConnections of them the silent one (nothing sent for 50 ms since it was accepted)
// that has waited longest is dropped for the newcomer; and when all maxConnections are in use,
// the one that has waited longest (over 0.2 s) makes room. A client just accepted is never taken
// for a silent peer before it had the time to speak. Peers that connect and say nothing, or flood the server with
// connections, cannot keep a client out.
//
// Memory is bounded: every frame longer than 8 KB reserves, before its payload is read, room for
// the payload and for the values decoded from it (twice the length, plus the length times
// forty-eight at most, capped by the limits' maxDecodedBytes) from one budget of
// maxBufferedBytes for the whole server; such a frame waits for room until its frameTimeout, and
// is refused ("The server is busy") when none comes. Shorter frames, every ordinary call, are
// read at once, so that large frames cannot keep them waiting. What the server holds for its
// clients' frames therefore stays under maxBufferedBytes plus some 0.4 MB per connection (one
// short frame and its values), and 4 KB for each connection waiting to name its object.
//
// Stop closes every connection and joins every thread; a call still running in a server object
// is waited for (its caller already sees the connection closed).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/Wire.h"

struct ssl_st;

namespace net {

namespace detail {
class TlsContext;
struct SslFree;
}

struct ServerOptions {
  WireLimits limits;
  // Once the first byte of a frame has arrived, the rest must follow within this time; and a
  // new connection must ask for its server object within it.
  std::chrono::milliseconds frameTimeout{10000};
  // An answer must be taken by the client within this time, else the connection is dropped.
  std::chrono::milliseconds sendTimeout{10000};
  // A connection whose object exists and that makes no call (other than idleCalls) for this
  // long is closed; zero keeps idle connections open for ever.
  std::chrono::milliseconds idleTimeout{60000};
  // Calls answered without counting as activity (without regard to case).
  std::vector<std::string> idleCalls;
  // The installation key (kInstallationKeyBytes bytes) clients must prove they hold; empty:
  // plain frames, no proof (tests only). Listen throws automation::Error for a key of the wrong
  // length.
  std::string key;
  // Connections served at once; further ones get a fault and are closed.
  size_t maxConnections = 64;
  // Connections from one address (IPv4 or IPv6, whatever the port); further ones are closed.
  // Zero: no limit of its own.
  size_t maxConnectionsPerAddress = 16;
  // Connections that have not yet asked for their server object; a further one drops the silent
  // one that has waited longest, when there is one. At least 1.
  size_t maxPendingConnections = 16;
  // The memory all connections together may hold for the frames they read (see above).
  size_t maxBufferedBytes = size_t{256} << 20;
  // The class names a client may ask for (without regard to case). Required: Listen refuses to
  // start without one, so that no peer can make the server load whatever library the registry
  // store names.
  std::vector<std::string> classNames;
  // Told why connections were refused or dropped, one line each. Called from server threads,
  // one line at a time.
  std::function<void(std::string_view line)> log;
};

class DispatchServer {
 public:
  explicit DispatchServer(ServerOptions options = {});
  ~DispatchServer();  // Stop
  DispatchServer(const DispatchServer&) = delete;
  DispatchServer& operator=(const DispatchServer&) = delete;

  // Starts serving on a numeric address and a port (0: a free one). Throws ConnectionError
  // when the address cannot be bound, automation::Error when already listening.
  void Listen(std::string_view address, uint16_t port);
  bool Listening() const { return listening_; }
  // The bound address and port while listening.
  const std::string& Address() const { return address_; }
  uint16_t Port() const { return port_; }

  // Connections open at this moment.
  size_t ConnectionCount() const;

  // The memory reserved for clients' frames now, and the most reserved at once since Listen;
  // never more than maxBufferedBytes.
  size_t BufferedBytes() const;
  size_t PeakBufferedBytes() const;

  // Stops accepting, closes every connection and joins every thread. Harmless when not
  // listening; Listen may be called again afterwards.
  void Stop();

 private:
  struct Connection;

  void AcceptLoop();
  // Drops a connection waiting to name its object when too many wait or every connection is in
  // use (see the rules in the .cpp); whether one was dropped.
  bool DropOldestPending();
  // The budget of maxBufferedBytes: TakeMemory waits until `bytes` fit or the deadline passes
  // (false then, and when the server stops or the bytes can never fit).
  bool TakeMemory(size_t bytes, std::optional<std::chrono::steady_clock::time_point> deadline);
  void GiveMemory(size_t bytes);
  void Serve(Connection& connection);
  void ReapFinished();
  void Log(const std::string& line) const;
  void CloseDescriptors();
  // Runs the TLS handshake of a new connection keyed by the installation key; false (and the
  // reason logged) when the peer did not prove it holds the key in time.
  bool Authenticate(Connection& connection, std::unique_ptr<ssl_st, detail::SslFree>& session);

  ServerOptions options_;
  std::shared_ptr<const detail::TlsContext> tls_;  // made of the key by Listen
  std::string address_;
  uint16_t port_ = 0;
  bool listening_ = false;
  int listenFd_ = -1;
  int stopRead_ = -1;
  int stopWrite_ = -1;
  std::thread acceptThread_;
  mutable std::mutex mutex_;  // guards connections_ and their descriptors
  mutable std::mutex logMutex_;
  std::list<std::unique_ptr<Connection>> connections_;
  mutable std::mutex memoryMutex_;  // guards the budget
  std::condition_variable memoryFreed_;
  size_t memoryUsed_ = 0;
  size_t memoryPeak_ = 0;
  bool stopping_ = false;
};

}  // namespace net
