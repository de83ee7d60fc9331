// PortalServer: the portal web service over HTTP (cpp-httplib). A POST whose path ends in a
// method's name ("/portal/PORTAL.getAllUser") carries the request document in its body and is
// answered with the answer document of partners/portal/PortalService.h, "text/xml;
// charset=utf-8", HTTP status 200 — refusals included, they are told in the answer's Status.
// Other HTTP methods are not served. Requests are served one at a time.
//
// The service listens on loopback addresses only (127.0.0.0/8, ::1, "localhost"): it tells every
// caller who the ERP's users are and asks for no password.
#pragma once

#include <memory>
#include <string>

#include "PortalService.h"

namespace portal {

// Whether the text names a loopback address.
bool IsLoopbackHost(const std::string& host);

class PortalServer {
 public:
  explicit PortalServer(UserDirectory& users);
  ~PortalServer();
  PortalServer(const PortalServer&) = delete;
  PortalServer& operator=(const PortalServer&) = delete;

  // Binds the address and port (0: a free port); answers the port, or throws std::runtime_error
  // for an address that is not a loopback address or a port that cannot be had.
  int Bind(const std::string& host, int port);
  // Serves until Stop; returns at once when Bind did not succeed.
  void Run();
  // Ends Run (from another thread or a signal watcher). Safe to call more than once, and before
  // Run: Run then returns at once.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace portal
