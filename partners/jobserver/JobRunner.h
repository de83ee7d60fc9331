// JobRunner: one run of a job library in a child process with a time limit, so that a job that
// crashes or hangs costs its own run and never the server.
//
// The parent starts the runner program (the daemon's executable with the option --run-job) in a
// process group of its own, hands it the library's file name and the argument array of the job
// controller's run operation on its standard input (the wire encoding of platform/net), and
// reads the outcome from its descriptor 3. The child loads the library, asks GetSvrController
// for a job controller, runs it and answers whether the run succeeded and the controller's
// message text. The child dies with the thread that started it (a server killed in the middle
// of a run leaves no job running behind it). Past the time limit, or when the caller asks to
// stop, the whole process group is killed. The child's standard output and error go to the
// parent's standard error.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Variant.h"

namespace jobserver {

struct TJobRunOutcome {
  bool Succeeded = false;
  bool Interrupted = false;  // stopped on the caller's request: neither success nor failure
  std::string Message;       // the controller's message text, or why the run failed
};

struct TJobRunOptions {
  std::string Runner;  // the runner program
  std::chrono::milliseconds TimeLimit{600000};
  // Called about every HeartbeatEvery while the child runs (the caller renews its claim).
  std::function<void()> Heartbeat;
  std::chrono::milliseconds HeartbeatEvery{10000};
  // When it becomes true the child is killed and the outcome is Interrupted.
  const std::atomic<bool>* Stop = nullptr;
};

// Runs the job library `library` (a full file name) with the argument array `args` in a child
// process. Never throws: every failure is an outcome with its reason.
TJobRunOutcome RunJobInChild(const std::string& library, const automation::Variant& args,
                             const TJobRunOptions& options);

// The child's side, the main of "--run-job": reads the run from standard input, runs it and
// writes the outcome to descriptor 3. Answers the process's exit code.
int RunJobChildMain();

// A program code names a program and a file: one to twenty ASCII letters and digits, nothing
// that could lead a file name elsewhere.
bool IsProgramCode(std::string_view code);

// The job library of a program: the first folder holding program code + "S.so" (the system's
// "QZLB27S.DLL"), as the real path of the file; "" when none does or the code is no program
// code. A file that is a link leading out of its folder does not count.
std::string FindJobLibrary(const std::vector<std::string>& folders, std::string_view programCode);

// The runs a server makes at once: its scheduler's and its clients' direct runs take a slot
// each, so that together they never run more jobs than the server's Workers.
class TRunSlots {
 public:
  explicit TRunSlots(int count);
  // Takes a slot, waiting up to `wait` (negative: as long as it takes) and calling `heartbeat`
  // about every `every` meanwhile. False when none came free in time or `stop` became true.
  bool Acquire(std::chrono::milliseconds wait, const std::function<void()>& heartbeat = {},
               std::chrono::milliseconds every = std::chrono::milliseconds(1000),
               const std::atomic<bool>* stop = nullptr);
  void Release();
  int Count() const { return count_; }
  int InUse() const;

 private:
  const int count_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  int used_ = 0;
};

// `run` made to take a slot of `slots` for each run, waiting as long as it takes while it
// renews the caller's claim (the options' Heartbeat); a run stopped while it waits is
// interrupted.
using TSlottedRun = std::function<TJobRunOutcome(
    const std::string& library, const automation::Variant& args, const TJobRunOptions& options)>;
TSlottedRun SlottedRun(std::shared_ptr<TRunSlots> slots, TSlottedRun run);

// The argument array of the job controller's run operation (include/qzlb27/JobController.h):
// seven elements for batch jobs (program type "B"), twelve for the others.
struct TJobRunArgs {
  std::string JobNo, Reserved, Company, User, Database, ProgramType, RunNo;
  automation::Variant Values;  // 8-bit texts
  int ProductCode = 3;
  bool TitlesBuilt = true;
  std::string UICodePage = "936";
};
automation::Variant JobRunArray(const TJobRunArgs& a);

}  // namespace jobserver
