// qzlb27-portal: the portal web service of the demo installation.
//
//   qzlb27-portal --database <connection string | SQLite file> [--listen <host>:<port>]
//                 [--server-name <name>]... [--max-body <bytes>] [--workers <n>]
//                 [--max-connections <n>] [--read-timeout <s>] [--request-timeout <s>]
//                 [--write-timeout <s>]
//
// Answers "PORTAL.getAllUser" with the users of the ERP database (partners/portal/
// PortalService.h) on a loopback address (default 127.0.0.1:8765; port 0 takes a free port),
// under the limits of partners/portal/PortalServer.h. Once it listens it prints one line
// "Listening on http://<host>:<port>/portal" on standard output; what it refuses, and why, it
// tells on standard error. SIGUSR1 writes its figures (connections, bytes held, requests
// answered, refused and cut off) as one line on standard error. SIGTERM or SIGINT end it. Exit
// status 0 after a signal, 1 when it cannot start, 2 for wrong arguments.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "PortalServer.h"
#include "PortalService.h"

namespace {

void Usage(std::ostream& out) {
  const portal::PortalLimits defaults;
  out << "usage: qzlb27-portal --database <connection string | SQLite file> "
         "[--listen <host>:<port>]\n"
         "                     [--server-name <name>[:<port>]]... [--max-body <bytes>]\n"
         "                     [--workers <n>] [--max-connections <n>] [--read-timeout <s>]\n"
         "                     [--request-timeout <s>] [--write-timeout <s>]\n"
         "  Answers PORTAL.getAllUser with the users of the ERP database, on a loopback\n"
         "  address (default 127.0.0.1:8765; port 0 takes a free port).\n"
         "  --server-name      a further name of the service that a request's Host may give\n"
         "                     (besides the address listened on and localhost); without a\n"
         "                     port, the port listened on. Others are refused (421).\n"
         "  --max-body         the largest request body taken, in bytes (default "
      << defaults.maxBodyBytes
      << ");\n"
         "                     a larger one is refused (413) before it is read\n"
         "  --workers          threads that answer requests (default "
      << defaults.workers
      << ")\n"
         "  --max-connections  connections held at once (default "
      << defaults.maxConnections
      << "); when more come, the one\n"
         "                     that has waited longest without a whole request is closed\n"
         "  --read-timeout     seconds a request may pause, and an idle connection stay "
         "(default "
      << defaults.readTimeout.count() / 1000.0
      << ")\n"
         "  --request-timeout  seconds a request may take to arrive whole (default "
      << defaults.requestTimeout.count() / 1000.0
      << ")\n"
         "  --write-timeout    seconds a client may take to receive an answer (default "
      << defaults.writeTimeout.count() / 1000.0
      << ")\n"
         "  SIGUSR1 writes the service's figures on standard error; SIGTERM or SIGINT end it.\n";
}

// A whole number of at least 1 (and at most `most`).
bool Count(const std::string& text, long long most, long long& value) {
  try {
    size_t used = 0;
    value = std::stoll(text, &used);
    return used == text.size() && value >= 1 && value <= most;
  } catch (...) {
    return false;
  }
}

// Seconds, a decimal number above 0 and at most a day.
bool Seconds(const std::string& text, std::chrono::milliseconds& value) {
  try {
    size_t used = 0;
    const double seconds = std::stod(text, &used);
    if (used != text.size() || !(seconds > 0) || seconds > 86400) return false;
    value = std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
    return true;
  } catch (...) {
    return false;
  }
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
  portal::PortalLimits limits;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    const std::string value = hasValue ? argv[i + 1] : "";
    long long count = 0;
    bool known = true;
    bool good = hasValue;
    if (arg == "--database") {
      database = value;
    } else if (arg == "--listen") {
      listen = value;
    } else if (arg == "--server-name") {
      good = good && !value.empty() && value.find_first_of(" \t\r\n,/") == std::string::npos;
      limits.serverNames.push_back(value);
    } else if (arg == "--max-body") {
      good = good && Count(value, 1LL << 40, count);
      limits.maxBodyBytes = static_cast<size_t>(count);
    } else if (arg == "--workers") {
      good = good && Count(value, 256, count);
      limits.workers = static_cast<int>(count);
    } else if (arg == "--max-connections") {
      good = good && Count(value, 100000, count);
      limits.maxConnections = static_cast<int>(count);
    } else if (arg == "--read-timeout") {
      good = good && Seconds(value, limits.readTimeout);
    } else if (arg == "--request-timeout") {
      good = good && Seconds(value, limits.requestTimeout);
    } else if (arg == "--write-timeout") {
      good = good && Seconds(value, limits.writeTimeout);
    } else if (arg == "--help" || arg == "-h") {
      Usage(std::cout);
      return 0;
    } else {
      known = false;
    }
    if (!known) {
      std::cerr << "qzlb27-portal: unknown argument " << arg << "\n";
      Usage(std::cerr);
      return 2;
    }
    if (!good) {
      std::cerr << "qzlb27-portal: " << arg << " needs "
                << (hasValue ? "a sound value, not \"" + value + "\"" : "a value") << "\n";
      Usage(std::cerr);
      return 2;
    }
    ++i;
  }
  std::string host;
  int port = 0;
  if (database.empty() || !SplitListen(listen, host, port)) {
    Usage(std::cerr);
    return 2;
  }

  // Signals are taken by one watcher thread; every other thread has them blocked.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::mutex errorStream;
  auto say = [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(errorStream);
    std::cerr << "qzlb27-portal: " << line << std::endl;
  };
  try {
    std::unique_ptr<portal::UserDirectory> users = portal::ErpUserDirectory(database);
    users->AllUsers();  // a database that cannot be read stops the start, not the first call
    portal::PortalServer server(*users, limits);
    server.SetLog(say);
    const int bound = server.Bind(host, port);
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
      for (;;) {
        int signal = 0;
        sigwait(&signals, &signal);
        if (signal != SIGUSR1) break;
        const portal::PortalFigures f = server.Figures();
        say("connections " + std::to_string(f.connections) + " (peak " +
            std::to_string(f.peakConnections) + "), request bytes held " +
            std::to_string(f.bufferedBytes) + " (peak " + std::to_string(f.peakBufferedBytes) +
            "), answered " + std::to_string(f.answered) + ", refused " + std::to_string(f.refused) +
            ", cut off " + std::to_string(f.cutOff));
      }
      watching = false;
      server.Stop();
    });
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::cout << "Listening on http://" << shown << ":" << bound << "/portal" << std::endl;
    std::string failed;
    try {
      server.Run();
    } catch (const std::exception& error) {
      failed = error.what();
    }
    // Run ends by itself only when the service cannot go on: the watcher is ended too.
    if (watching) ::kill(::getpid(), SIGTERM);
    watcher.join();
    if (!failed.empty()) throw std::runtime_error(failed);
  } catch (const std::exception& error) {
    say(error.what());
    return 1;
  }
  return 0;
}
