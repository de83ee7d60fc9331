// PortalServer: the portal web service over HTTP (cpp-httplib). A POST whose path ends in a
// method's name ("/portal/PORTAL.getAllUser") carries the request document in its body and is
// answered with the answer document of partners/portal/PortalService.h, "text/xml;
// charset=utf-8", HTTP status 200 — refusals of the service included, they are told in the
// answer's Status. Other HTTP methods are not served.
//
// The service listens on loopback addresses only (127.0.0.0/8, ::1, "localhost"): it tells every
// caller who the ERP's users are and asks for no password. Whatever reaches the port is taken for
// a stranger until its request has arrived whole and passed these checks:
//  - one thread reads every connection without blocking; a request goes to the workers (a pool
//    of `workers` threads that run the service) only when its head and body have arrived, so a
//    client that sends slowly or not at all holds no worker;
//  - a request must arrive within `requestTimeout` of its first byte and never pause longer than
//    `readTimeout`; an idle connection is closed after `readTimeout`; an answer must be taken by
//    the client within `writeTimeout`. A request cut off is answered 408 where it can be;
//  - the head of a request holds at most 16 KiB (431); a POST announces its body's length (411
//    without one, chunked bodies included) and the body holds at most `maxBodyBytes` (413 before
//    any of it is read);
//  - the Host header names this service: the address listened on with the port, "localhost" with
//    the port, or one of the `serverNames` (400 without one, 421 for any other, so that a web page
//    whose name was pointed at a loopback address cannot read the service);
//  - at most `maxConnections` connections are held; when another comes, the connection that has
//    waited longest without a whole request is closed to make room for it.
// Refused and cut off connections are closed; nothing of them reaches the service.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PortalService.h"

namespace portal {

// Whether the text names a loopback address.
bool IsLoopbackHost(const std::string& host);

// What the service allows its clients (see the header comment).
struct PortalLimits {
  std::size_t maxBodyBytes = 256 * 1024;  // a real request is well under 1 KiB
  int workers = 4;
  int maxConnections = 128;
  std::chrono::milliseconds readTimeout{5000};
  std::chrono::milliseconds requestTimeout{10000};
  std::chrono::milliseconds writeTimeout{5000};
  // Further names of the service a Host header may give: "name" (with the port listened on) or
  // "name:port" (as it stands; a Host header without a port means port 80).
  std::vector<std::string> serverNames;
};

// What the service has seen since it started.
struct PortalFigures {
  std::size_t connections = 0;  // held now
  std::size_t peakConnections = 0;
  std::size_t bufferedBytes = 0;  // bytes of requests held now, waiting to arrive whole
  std::size_t peakBufferedBytes = 0;
  std::size_t answered = 0;  // requests that reached the service
  std::size_t refused = 0;   // requests refused before the service (4xx)
  std::size_t cutOff = 0;    // connections closed for a timeout or to make room
};

class PortalServer {
 public:
  explicit PortalServer(UserDirectory& users, PortalLimits limits = {});
  ~PortalServer();
  PortalServer(const PortalServer&) = delete;
  PortalServer& operator=(const PortalServer&) = delete;

  // Binds the address and port (0: a free port); answers the port, or throws std::runtime_error
  // for an address that is not a loopback address, a port that cannot be had or limits that
  // cannot work (no worker, no connection).
  int Bind(const std::string& host, int port);
  // Serves until Stop; returns at once when Bind did not succeed.
  void Run();
  // Ends Run (from another thread or a signal watcher). Safe to call more than once, and before
  // Run: Run then returns at once.
  void Stop();

  PortalFigures Figures() const;

  // Where the service tells what it refused and why, one line at a time (from any thread; by
  // default nowhere). Set before Run.
  void SetLog(std::function<void(const std::string&)> log);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace portal
