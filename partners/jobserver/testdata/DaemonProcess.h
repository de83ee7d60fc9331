// One qzlb27-jobserver process as a site runs it, for the tests that talk to the real daemon:
// started with its command line and the registry store it is given (by default none, never the
// machine's), its standard error collected, killed and reaped when the object goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ReportCounter.h"
#include "net/InstallationKey.h"
#include "net/SocketConnection.h"

namespace jobserver::test {

// A connection to the daemon listening on the loopback address at `port`, holding the
// installation key in `keyFile`, opened.
inline std::unique_ptr<net::SocketConnection> KeyedConnection(const std::string& keyFile,
                                                              int port) {
  auto c = std::make_unique<net::SocketConnection>();
  c->SetKey(net::ReadInstallationKey(keyFile));
  c->SetAddress("127.0.0.1");
  c->SetPort(port);
  c->SetServerName(kReportCounterClass);
  c->Open();
  return c;
}

// What a daemon command line (its --help, --grant, a refused option) prints on standard output
// and standard error, and its exit status in `status`.
inline std::string DaemonSays(const std::string& options, int* status = nullptr) {
  const std::string command = std::string(QZLB27_JOBSERVER_EXE) + " " + options + " 2>&1";
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) throw std::runtime_error("popen failed");
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  const int ended = ::pclose(out);
  if (status != nullptr) *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  return text;
}

class DaemonProcess {
 public:
  explicit DaemonProcess(std::vector<std::string> args,
                         const std::string& registry = std::string(QZLB27_BUILD_DIR) +
                                                       "/no-registry.ini") {
    args.insert(args.begin(), QZLB27_JOBSERVER_EXE);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"QRN_REGISTRY=" + registry, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 2);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    ::close(fds[1]);
    readFd_ = fds[0];
    reader_ = std::thread([this] { Read(); });
  }
  ~DaemonProcess() {
    Kill(SIGKILL);
    Wait();
    stop_ = true;
    reader_.join();
    ::close(readFd_);
  }
  DaemonProcess(const DaemonProcess&) = delete;
  DaemonProcess& operator=(const DaemonProcess&) = delete;

  void Kill(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }
  // Reaps the process; answers its exit code (-signal when a signal ended it).
  int Wait() {
    if (pid_ <= 0) return exitCode_;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return exitCode_;
  }
  // Waits (at most `seconds`) for a line of the log holding `text`.
  bool WaitFor(const std::string& text, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // The port it listens on (loopback), 0 when it did not start listening.
  int Port() {
    if (!WaitFor("Listening on 127.0.0.1:")) return 0;
    const std::string log = Log();
    return std::atoi(log.c_str() + log.find("Listening on 127.0.0.1:") + 23);
  }
  // The name the daemon runs under, from its "Listening on ... as NAME;" line.
  std::string Name() {
    if (!WaitFor("Listening on ")) return {};
    const std::string log = Log();
    const size_t as = log.find(" as ", log.find("Listening on "));
    if (as == std::string::npos) return {};
    return log.substr(as + 4, log.find(';', as) - as - 4);
  }
  std::string Log() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }

 private:
  void Read() {
    char buffer[4096];
    while (!stop_) {
      pollfd p{readFd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::read(readFd_, buffer, sizeof buffer);
      if (n <= 0) break;
      std::lock_guard<std::mutex> lock(mutex_);
      log_.append(buffer, static_cast<size_t>(n));
    }
  }
  pid_t pid_ = -1;
  int exitCode_ = -1;
  int readFd_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string log_;
};

}  // namespace jobserver::test
