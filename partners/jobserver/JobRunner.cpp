/*
 * Runs a job library in a child process and reports its outcome, with a shared limit on how many
 * runs may proceed at once. RunJobInChild encodes [library, args] and starts the runner executable
 * with --run-job. It feeds that text on the child's fd 0, reads the encoded [succeeded, message]
 * answer from fd 3, and kills the child's process group on stop or timeout. RunJobChildMain is the
 * child side: it loads the library, asks it for a controller, runs the job, and writes the
 * outcome. FindJobLibrary locates "<code>S.so" inside the configured folders, and SlottedRun wraps
 * any run function so that it holds a TRunSlots slot while running.
 */
#include "JobRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "automation/DynamicLibrary.h"
#include "net/Wire.h"
#include "os/CodePage.h"
#include "qzlb27/JobController.h"

namespace jobserver {

using automation::Variant;
using Clock = std::chrono::steady_clock;

namespace {

// The outcome travels back as [succeeded, message].
std::string EncodeOutcome(bool succeeded, const std::string& message) {
  // The same default wire limits are used by the parent when it decodes the answer.
  return net::EncodeVariant(automation::VarArrayOf({Variant(succeeded), Variant(message)}),
                            net::WireLimits{});
}

// Sets the descriptor to -1 after closing, so a second call does nothing.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string SignalText(int sig) {
  const char* name = strsignal(sig);
  // strsignal can return null, in which case only the number is given.
  return "signal " + std::to_string(sig) + (name ? std::string(" (") + name + ")" : std::string());
}

// Writes all of `bytes` to a blocking descriptor; false when the reader went away.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // An interrupted write is retried; a zero or failed write means the peer is gone.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    // Reads until end of input or an error; on error the bytes already read are returned.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

}  // namespace

// Type "B"/"b" gets a 7-element array with the values fourth. Any other type gets 12 elements with
// the values sixth and the type upper-cased; "q" becomes "Q".
Variant JobRunArray(const TJobRunArgs& a) {
  if (a.ProgramType == "B" || a.ProgramType == "b")
    return automation::VarArrayOf({Variant(a.JobNo), Variant(a.Company), Variant(a.User), a.Values,
                                   Variant(a.Database), Variant(a.RunNo), Variant(a.ProductCode)});
  std::string upper = a.ProgramType;
  // Only ASCII letters are upper-cased; other bytes pass unchanged.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return automation::VarArrayOf({Variant(a.JobNo), Variant(a.Reserved), Variant(a.Company),
                                 Variant(a.User), Variant(a.Database), a.Values, Variant(1),
                                 Variant(upper), Variant(a.RunNo), Variant(a.ProductCode),
                                 Variant(a.TitlesBuilt ? 1 : 0), Variant(a.UICodePage)});
}

// Accepts 1..20 ASCII letters and digits, so a code can hold no path separator or dot.
bool IsProgramCode(std::string_view code) {
  if (code.empty() || code.size() > 20) return false;
  for (const char c : code) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Returns the first match in folder order, or "" when the code is malformed or no folder holds a
// regular file of that name.
std::string FindJobLibrary(const std::vector<std::string>& folders, std::string_view programCode) {
  namespace fs = std::filesystem;
  if (!IsProgramCode(programCode)) return {};
  const std::string name = std::string(programCode) + "S.so";
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    std::error_code error;
    // canonical resolves symbolic links and fails for a folder that does not exist, which is then
    // skipped.
    const fs::path root = fs::canonical(folder, error);
    if (error) continue;
    const fs::path file = fs::canonical(root / name, error);
    if (error || !fs::is_regular_file(file, error)) continue;
    // The real file must lie inside the folder's real path, however it was reached.
    const fs::path relative = file.lexically_relative(root);
    // Example: a file that is a link to /tmp/x yields a relative path "../../tmp/x", which begins
    // with "..", so the folder is skipped.
    if (relative.empty() || *relative.begin() == ".." || relative.is_absolute()) continue;
    return file.string();
  }
  return {};
}

// A count below 1 is raised to 1, so at least one run can proceed.
TRunSlots::TRunSlots(int count) : count_(count < 1 ? 1 : count) {}

// A negative wait waits without limit. The heartbeat runs about every `every` while waiting.
// Returns false on stop or when the wait runs out, taking no slot.
bool TRunSlots::Acquire(std::chrono::milliseconds wait, const std::function<void()>& heartbeat,
                        std::chrono::milliseconds every, const std::atomic<bool>* stop) {
  const auto start = Clock::now();
  auto nextBeat = start + every;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The stop flag is checked before a free slot, so a stopping server grants no further slot.
    if (stop != nullptr && stop->load()) return false;
    if (used_ < count_) {
      ++used_;
      return true;
    }
    const auto now = Clock::now();
    if (wait.count() >= 0 && now - start >= wait) return false;
    if (heartbeat && now >= nextBeat) {
      // The lock is dropped during the heartbeat so that Release and other callers are not held up
      // by it.
      lock.unlock();
      heartbeat();
      lock.lock();
      nextBeat = Clock::now() + every;
      continue;
    }
    // Short steps, so that a stop request is seen soon.
    auto until = std::min(now + std::chrono::milliseconds(50), nextBeat);
    if (wait.count() >= 0) until = std::min(until, start + wait);
    // The loop rechecks everything after any wake-up, so spurious wake-ups do no harm.
    freed_.wait_until(lock, until);
  }
}

void TRunSlots::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unmatched Release cannot push the count below zero.
    if (used_ > 0) --used_;
  }
  freed_.notify_one();
}

int TRunSlots::InUse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return used_;
}

// Waits without limit for a slot. A stop yields an interrupted outcome with the same message
// RunJobInChild gives. The Slot guard releases the slot even when `run` throws.
TSlottedRun SlottedRun(std::shared_ptr<TRunSlots> slots, TSlottedRun run) {
  return [slots = std::move(slots), run = std::move(run)](
             const std::string& library, const Variant& args, const TJobRunOptions& options) {
    if (!slots->Acquire(std::chrono::milliseconds(-1), options.Heartbeat, options.HeartbeatEvery,
                        options.Stop)) {
      TJobRunOutcome outcome;
      outcome.Interrupted = true;
      outcome.Message = "The run was stopped because the job server is stopping";
      return outcome;
    }
    struct Slot {
      TRunSlots& slots;
      ~Slot() { slots.Release(); }
    } slot{*slots};
    return run(library, args, options);
  };
}

// Tells apart stop, time limit, death by signal, and the child's answer, in that order of
// precedence.
TJobRunOutcome RunJobInChild(const std::string& library, const Variant& args,
                             const TJobRunOptions& options) {
  TJobRunOutcome outcome;
  std::string input;
  try {
    // Any argument that EncodeVariant rejects ends the run here, before any process is made.
    input = net::EncodeVariant(automation::VarArrayOf({Variant(library), args}), net::WireLimits{});
  } catch (const std::exception& e) {
    outcome.Message = std::string("The job's arguments cannot be handed to the job: ") + e.what();
    return outcome;
  }
  // Socket pairs rather than pipes: a child that goes away early must not raise SIGPIPE here.
  int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
  // SOCK_CLOEXEC keeps these ends out of any other program the server starts; the child makes its
  // own copies before exec.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toChild) != 0 ||
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fromChild) != 0) {
    outcome.Message = std::string("Cannot start the job: ") + strerror(errno);
    for (int* fd : {&toChild[0], &toChild[1], &fromChild[0], &fromChild[1]}) CloseFd(*fd);
    return outcome;
  }
  const std::string runner = options.Runner;
  const char* argv[] = {runner.c_str(), "--run-job", nullptr};
  // Taken before fork, so that the child can tell whether its parent died before PR_SET_PDEATHSIG
  // took hold.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The job starts with the signals a program expects, whatever the server blocked.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    // A different parent means the server already died, and the death signal would never come.
    if (getppid() != parent) _exit(127);
    // Copies above 10 keep dup2 onto 0 and 3 from overwriting the other socket when it happens to
    // sit at 0 or 3. Stdout is sent to stderr so the job's printing cannot mix with the answer on
    // fd 3.
    const int in = fcntl(toChild[1], F_DUPFD, 10);
    const int out = fcntl(fromChild[1], F_DUPFD, 10);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 3) < 0 || dup2(2, 1) < 0) _exit(127);
    // Closes every descriptor from 4 up, including the temporary copies.
    syscall(SYS_close_range, 4u, ~0u, 0u);
    execv(argv[0], const_cast<char* const*>(argv));
    // Exit code 127 is later read as the runner not starting.
    _exit(127);
  }
  // The child's ends are closed here so that reads reach end of input once the child exits.
  CloseFd(toChild[1]);
  CloseFd(fromChild[1]);
  if (pid < 0) {
    outcome.Message = std::string("Cannot start the job: ") + strerror(errno);
    CloseFd(toChild[0]);
    CloseFd(fromChild[0]);
    return outcome;
  }
  int inFd = toChild[0];
  int outFd = fromChild[0];
  // Non-blocking ends let one loop interleave writing input, reading the answer, heartbeats and
  // the deadline.
  fcntl(inFd, F_SETFL, O_NONBLOCK);
  fcntl(outFd, F_SETFL, O_NONBLOCK);

  const auto start = Clock::now();
  const auto deadline = start + options.TimeLimit;
  auto nextBeat = start + options.HeartbeatEvery;
  size_t written = 0;
  std::string answer;
  bool timedOut = false, stopped = false, outputClosed = false;
  int status = 0;
  bool reaped = false;
  while (!reaped) {
    if (options.Stop != nullptr && options.Stop->load()) {
      stopped = true;
      break;
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      timedOut = true;
      break;
    }
    if (options.Heartbeat && now >= nextBeat) {
      options.Heartbeat();
      nextBeat = now + options.HeartbeatEvery;
    }
    pollfd fds[2];
    int count = 0;
    if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
    if (!outputClosed) fds[count++] = {outFd, POLLIN, 0};
    // Polls for at most 50 ms, or 5 ms once output has ended and only the exit is awaited. It
    // never waits past the deadline and always at least 1 ms.
    const auto wait = std::min<Clock::duration>(
        {deadline - now, std::chrono::milliseconds(outputClosed ? 5 : 50)});
    const int ms = static_cast<int>(std::max<long long>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()));
    if (count > 0) {
      if (poll(fds, static_cast<nfds_t>(count), ms) < 0 && errno != EINTR) break;
    } else {
      usleep(static_cast<useconds_t>(ms) * 1000);
    }
    if (inFd >= 0) {
      // MSG_NOSIGNAL avoids SIGPIPE. After the last byte, or on a hard error, the write side is
      // shut down so the child's ReadAll sees end of input.
      const ssize_t n = ::send(inFd, input.data() + written, input.size() - written, MSG_NOSIGNAL);
      if (n > 0) written += static_cast<size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        shutdown(inFd, SHUT_WR);
        CloseFd(inFd);
      }
    }
    if (!outputClosed) {
      char buffer[65536];
      for (;;) {
        const ssize_t n = ::read(outFd, buffer, sizeof buffer);
        if (n > 0) {
          answer.append(buffer, static_cast<size_t>(n));
          continue;
        }
        // Zero bytes mean end of input; EAGAIN only means nothing more for now.
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) outputClosed = true;
        break;
      }
    }
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) reaped = true;
  }
  if (!reaped) {
    // The group kill misses the child if it has not yet made its own group, so the child is also
    // killed by its pid. A blocking wait then reaps it.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } else {
    // Whatever the job left in its group goes with it.
    kill(-pid, SIGKILL);
    // The child has exited, so whatever it wrote before closing its end is collected.
    if (!outputClosed) answer += ReadAll(outFd);
  }
  CloseFd(inFd);
  CloseFd(outFd);

  if (stopped) {
    outcome.Interrupted = true;
    outcome.Message = "The run was stopped because the job server is stopping";
    return outcome;
  }
  if (timedOut) {
    const auto ms = options.TimeLimit.count();
    // Example: a limit of 90000 ms reads "90 s", and 1500 ms reads "1500 ms".
    outcome.Message =
        "The job ran longer than its time limit of " +
        (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms") +
        " and was stopped";
    return outcome;
  }
  if (WIFSIGNALED(status)) {
    outcome.Message = "The job ended abnormally with " + SignalText(WTERMSIG(status));
    return outcome;
  }
  try {
    // An answer missing or not decodable falls back to the exit code.
    const Variant result = net::DecodeVariant(answer, net::WireLimits{});
    outcome.Succeeded = result[0].AsBoolean();
    outcome.Message = automation::VarToStr(result[1]);
  } catch (const std::exception&) {
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.Message =
        code == 127 ? "The job runner '" + runner + "' could not be started"
                    : "The job ended without an answer (exit code " + std::to_string(code) + ")";
  }
  return outcome;
}

// Returns 2 only when the input cannot be read. Any other failure is reported in the answer with
// exit code 0, because the parent reads the answer first.
int RunJobChildMain() {
  std::string library;
  Variant args;
  try {
    const Variant input = net::DecodeVariant(ReadAll(0), net::WireLimits{});
    library = input[0].AsAnsi();
    args = input[1];
  } catch (const std::exception& e) {
    WriteAll(3,
             EncodeOutcome(false, std::string("The job's arguments cannot be read: ") + e.what()));
    return 2;
  }
  std::string error;
  std::unique_ptr<automation::DynamicLibrary> lib =
      automation::DynamicLibrary::TryLoad(library, &error);
  if (!lib) {
    WriteAll(3,
             EncodeOutcome(false, "The job library '" + library + "' cannot be loaded: " + error));
    return 0;
  }
  // Looks up the entry point named by qzlb27::GetSvrControllerEntry.
  auto entry = lib->EntryAs<TSvrController*()>(qzlb27::GetSvrControllerEntry);
  if (entry == nullptr) {
    WriteAll(3, EncodeOutcome(false, "The job library '" + library + "' has no entry " +
                                         qzlb27::GetSvrControllerEntry));
    return 0;
  }
  std::unique_ptr<TSvrController> controller(entry());
  if (!controller) {
    WriteAll(3, EncodeOutcome(false, "The job library '" + library + "' gave no job controller"));
    return 0;
  }
  bool succeeded = false;
  std::string failure;
  try {
    // Any exception from the job is caught and recorded, and the run counts as failed.
    controller->RunJob(args);
    succeeded = true;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "The job failed with an unknown error";
  }
  std::u16string text;
  try {
    // The message text is read whether or not the job succeeded; an exception from reading it is
    // ignored.
    controller->GetMessageText(text);
  } catch (...) {
  }
  // The controller is destroyed while its library is still loaded, before the answer is written.
  controller.reset();
  std::string message = os::WideToAnsi(text, os::CP_GBK);
  // Example: failure "disk full" with text "step 3" gives "disk full; step 3"; with no text it
  // gives "disk full"; a text that already contains the failure is kept as it is.
  if (!succeeded && message.find(failure) == std::string::npos)
    message = message.empty() ? failure : failure + "; " + message;
  WriteAll(3, EncodeOutcome(succeeded, message));
  return 0;
}

}  // namespace jobserver
