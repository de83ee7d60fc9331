#include "PortalServer.h"

#include <arpa/inet.h>
#include <httplib.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace portal {

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

struct PortalServer::Impl {
  explicit Impl(UserDirectory& directory) : users(directory) {}
  UserDirectory& users;
  httplib::Server server;
  bool bound = false;
  std::atomic<bool> stopped{false};
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
};

PortalServer::PortalServer(UserDirectory& users) : impl_(std::make_unique<Impl>(users)) {
  // One worker: the user directory opens its database connection in the thread that asks.
  impl_->server.new_task_queue = [] { return new httplib::ThreadPool(1); };
  impl_->server.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
    response.set_content(Answer(MethodOfPath(request.path), request.body, impl_->users),
                         "text/xml; charset=utf-8");
  });
}

PortalServer::~PortalServer() {
  Stop();
}

int PortalServer::Bind(const std::string& host, int port) {
  if (!IsLoopbackHost(host))
    throw std::runtime_error("The portal listens on loopback addresses only, not on " + host);
  if (port < 0 || port > 65535) throw std::runtime_error("No such port: " + std::to_string(port));
  int bound = port;
  if (port == 0) {
    bound = impl_->server.bind_to_any_port(host.c_str());
  } else if (!impl_->server.bind_to_port(host.c_str(), port)) {
    bound = -1;
  }
  if (bound <= 0) throw std::runtime_error("Cannot listen on " + host + ":" + std::to_string(port));
  impl_->bound = true;
  return bound;
}

void PortalServer::Run() {
  impl_->entered = true;
  if (impl_->bound && !impl_->stopped) impl_->server.listen_after_bind();
  impl_->finished = true;
}

void PortalServer::Stop() {
  impl_->stopped = true;
  // A stop that came while Run was on its way into the listening loop waits for the loop, which
  // would otherwise never hear of it.
  if (impl_->entered) {
    while (!impl_->server.is_running() && !impl_->finished) std::this_thread::yield();
  }
  impl_->server.stop();
}

}  // namespace portal
