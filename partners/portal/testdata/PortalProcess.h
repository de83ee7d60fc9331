// The portal program run by a test: started on a free loopback port, stopped in every path (the
// destructor, and the system when the test process dies first), never left behind.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace portaltest {

// A program run to its end: its exit status (-1 when it did not exit normally) and what it wrote.
struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

namespace detail {

inline pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int& out,
                   int& err) {
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("no pipe");
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    // The program goes with the test process, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  out = outPipe[0];
  err = errPipe[0];
  return pid;
}

// Reads what is there within `timeout`; false at the end of the stream or on timeout.
inline bool ReadSome(int fd, std::string& into, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  into.append(buffer, static_cast<size_t>(n));
  return true;
}

inline int WaitExit(pid_t pid, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

}  // namespace detail

// Runs the program to its end (killed after 10 seconds).
inline Finished RunToEnd(const std::string& program, const std::vector<std::string>& args) {
  int out = -1;
  int err = -1;
  const pid_t pid = detail::Spawn(program, args, out, err);
  Finished finished;
  while (detail::ReadSome(out, finished.out, 10000)) {
  }
  while (detail::ReadSome(err, finished.err, 1000)) {
  }
  ::close(out);
  ::close(err);
  finished.status = detail::WaitExit(pid, 10000);
  return finished;
}

// The figures the program writes on SIGUSR1.
struct Figures {
  long long connections = -1, peakConnections = -1, heldBytes = -1, peakHeldBytes = -1,
            answered = -1, refused = -1, cutOff = -1;
};

class PortalProcess {
 public:
  // Starts `program --database <database> --listen 127.0.0.1:0 <more>` and waits for the line
  // that names its address. Throws, with what the program said, when it does not come up.
  PortalProcess(const std::string& program, const std::string& database,
                const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{"--database", database, "--listen", "127.0.0.1:0"};
    args.insert(args.end(), more.begin(), more.end());
    pid_ = detail::Spawn(program, args, out_, err_);
    std::string said;
    while (said.find('\n') == std::string::npos && detail::ReadSome(out_, said, 10000)) {
    }
    const std::string marker = "Listening on ";
    const size_t at = said.find(marker);
    if (at == std::string::npos) {
      std::string why;
      detail::ReadSome(err_, why, 1000);
      Stop();
      throw std::runtime_error("the portal did not start: " + said + why);
    }
    address_ = said.substr(at + marker.size(), said.find('\n', at) - at - marker.size());
    // What it says on standard error is kept, so that it never waits for a reader.
    errors_ = std::thread([this] {
      for (;;) {
        pollfd p{err_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready > 0) {
          char buffer[4096];
          const ssize_t n = ::read(err_, buffer, sizeof buffer);
          if (n <= 0) return;  // the program has ended
          std::lock_guard<std::mutex> lock(mutex_);
          said_.append(buffer, static_cast<size_t>(n));
        } else {
          std::lock_guard<std::mutex> lock(mutex_);
          if (stopping_) return;
        }
      }
    });
  }
  ~PortalProcess() { Stop(); }
  PortalProcess(const PortalProcess&) = delete;
  PortalProcess& operator=(const PortalProcess&) = delete;

  // "http://127.0.0.1:<port>/portal"
  const std::string& Address() const { return address_; }
  int Port() const { return std::stoi(address_.substr(address_.rfind(':') + 1)); }
  pid_t Pid() const { return pid_; }

  // What the program has said on standard error so far.
  std::string Said() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return said_;
  }

  // What the program has said on standard error once `text` is among it or `timeout` has
  // passed: the program may log a request after it has answered it.
  std::string SaidOnce(const std::string& text,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::string said = Said();
    while (said.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      said = Said();
    }
    return said;
  }

  // The program's figures, asked for with SIGUSR1 (all -1 when it does not answer in 5 s).
  Figures AskFigures() {
    const size_t before = Said().size();
    ::kill(pid_, SIGUSR1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Figures f;
    while (std::chrono::steady_clock::now() < end) {
      const std::string text = Said();
      const size_t at = text.find("connections ", before);
      const size_t eol = at == std::string::npos ? at : text.find('\n', at);
      if (eol != std::string::npos) {
        std::sscanf(text.c_str() + at,
                    "connections %lld (peak %lld), request bytes held %lld (peak %lld), answered "
                    "%lld, refused %lld, cut off %lld",
                    &f.connections, &f.peakConnections, &f.heldBytes, &f.peakHeldBytes, &f.answered,
                    &f.refused, &f.cutOff);
        return f;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return f;
  }

  // Ends the program (SIGTERM, SIGKILL when it does not go within 5 seconds); its exit status,
  // -1 when it had to be killed or was gone already.
  int Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    const int status = detail::WaitExit(pid_, 5000);
    pid_ = -1;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    if (errors_.joinable()) errors_.join();
    ::close(out_);
    ::close(err_);
    return status;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string address_;
  std::thread errors_;
  mutable std::mutex mutex_;
  std::string said_;
  bool stopping_ = false;
};

}  // namespace portaltest
