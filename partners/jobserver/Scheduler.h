// Scheduler: the part of the daemon that runs jobs. It claims due jobs from the store and runs
// each in a child process (JobRunner.h): queued jobs one at a time in the order they came,
// real-time jobs at once, jobs at a moment when it comes, periodic jobs at each run of their
// period, with their date options re-based on that run's date. After each run the job's
// recipients, when it named any, get a notification task (Notification.h).
//
// Time comes from an injectable clock (a day number in local time), so tests step through a
// schedule without waiting. A run that was due while no server ran is made once when a server
// comes back; of several missed runs of a period only the latest is made.
//
// RunDue works on the calling thread; Start runs `Workers` threads that do the same whenever a
// job is due, woken by Wake (a job was accepted in this process) or every Poll seconds (a job
// another process accepted). Each thread has its own store connection. Stop lets running jobs
// finish for a while, then stops them and gives their claims back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "JobRunner.h"
#include "JobServerSettings.h"
#include "JobStore.h"
#include "automation/Variant.h"

namespace jobserver {

using TClock = std::function<double()>;
using TLog = std::function<void(const std::string&)>;
using TRunFunction = std::function<TJobRunOutcome(
    const std::string& library, const automation::Variant& args, const TJobRunOptions& options)>;

// What a run needs besides the job: the settings, the clock, the way a job library is run and
// where log lines go.
struct TRunContext {
  TJobServerSettings Settings;
  TClock Clock;
  TRunFunction Run = RunJobInChild;
  TLog Log;
};

// Runs a claimed job with the argument array of its job controller and records the outcome:
// the run's end and the job's next moment (`nextDue` is asked with the moment the run ended; 0
// finishes the job), or the claim given back when the run was interrupted; then the
// notification task. `library` "" records a failed run that says no job library was found.
TJobRunOutcome RunClaimedJob(JobStore& store, const TClaim& claim, const TJob& job,
                             const std::string& library, const automation::Variant& args,
                             const std::function<double(double ended)>& nextDue,
                             const TRunContext& context, const std::atomic<bool>* stop);

// Writes the notification task of a job's run when the job named recipients; failures go to the
// log only.
void NotifyRecipients(const TRunContext& context, const TJob& job, const std::string& message);

// This process as the store records a daemon's name (JobStore::TakeDaemonName): its number and
// the moment the system started it, "<pid>:<start>", so that a number the system has given again
// to another process is not taken for it.
std::string ProcessIdentity();
// Whether the process of an identity made on this computer is still running.
bool ProcessRunning(std::string_view identity);

class TJobScheduler {
 public:
  explicit TJobScheduler(TRunContext context);
  ~TJobScheduler();  // Stop(0)
  TJobScheduler(const TJobScheduler&) = delete;
  TJobScheduler& operator=(const TJobScheduler&) = delete;

  // Claims and runs every job due at the clock's now, one after another on the calling thread,
  // until none is due; answers the number of runs made.
  int RunDue();

  // Gives back the running claims of this server's name (it starts again after it was killed)
  // and, with `expired`, those whose lease ran out; answers how many.
  int RecoverClaims(bool expired);

  // Starts the worker threads.
  void Start();
  // A job was accepted: look for due jobs now.
  void Wake();
  // Stops taking jobs, lets running jobs finish for up to `waitSeconds`, then stops them and
  // gives their claims back; joins the threads.
  void Stop(double waitSeconds);

  // Runs in progress at this moment.
  int Running() const { return running_; }

 private:
  bool RunOne(JobStore& store, const std::atomic<bool>* stop);
  void Worker(int index);

  TRunContext context_;
  std::unique_ptr<JobStore> callerStore_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool woken_ = false;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> stopNow_{false};
  std::atomic<int> running_{0};
};

}  // namespace jobserver
