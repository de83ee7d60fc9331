// qzlb27-portal: the portal web service of the demo installation.
//
//   qzlb27-portal --database <connection string | SQLite file> [--listen <host>:<port>]
//
// Answers "PORTAL.getAllUser" with the users of the ERP database (partners/portal/
// PortalService.h) on a loopback address (default 127.0.0.1:8765; port 0 takes a free port). Once
// it listens it prints one line "Listening on http://<host>:<port>/portal" on standard output.
// SIGTERM or SIGINT end it. Exit status 0 after a signal, 1 when it cannot start, 2 for wrong
// arguments.
#include <signal.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

#include "PortalServer.h"
#include "PortalService.h"

namespace {

void Usage(std::ostream& out) {
  out << "usage: qzlb27-portal --database <connection string | SQLite file> "
         "[--listen <host>:<port>]\n"
         "  Answers PORTAL.getAllUser with the users of the ERP database, on a loopback\n"
         "  address (default 127.0.0.1:8765; port 0 takes a free port).\n";
}

bool SplitListen(const std::string& text, std::string& host, int& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size()) return false;
  host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  try {
    size_t used = 0;
    port = std::stoi(text.substr(colon + 1), &used);
    return used == text.size() - colon - 1;
  } catch (...) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string database;
  std::string listen = "127.0.0.1:8765";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--database" || arg == "--listen") && i + 1 < argc) {
      (arg == "--database" ? database : listen) = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      Usage(std::cout);
      return 0;
    } else {
      std::cerr << "qzlb27-portal: unknown argument " << arg << "\n";
      Usage(std::cerr);
      return 2;
    }
  }
  std::string host;
  int port = 0;
  if (database.empty() || !SplitListen(listen, host, port)) {
    Usage(std::cerr);
    return 2;
  }

  // Signals are taken by one watcher thread; every other thread has them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    std::unique_ptr<portal::UserDirectory> users = portal::ErpUserDirectory(database);
    users->AllUsers();  // a database that cannot be read stops the start, not the first call
    portal::PortalServer server(*users);
    const int bound = server.Bind(host, port);
    std::thread watcher([&] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      server.Stop();
    });
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::cout << "Listening on http://" << shown << ":" << bound << "/portal" << std::endl;
    server.Run();
    watcher.join();
  } catch (const std::exception& error) {
    std::cerr << "qzlb27-portal: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
