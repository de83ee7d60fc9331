/*
 * Claims due jobs from the store and runs them, one claim at a time per caller. RunOne reads a due
 * job, moves its run moment forward over missed periodic moments, claims it with a lease and
 * builds the run's arguments and library path. It then hands off to RunClaimedJob, which runs the
 * library while renewing the lease and records either the finish with the next moment or the claim
 * given back. RunDue loops RunOne on the calling thread; Start's workers do the same on their own
 * store connections, sleeping between polls. Stop sets stopping_, waits on idle_ for running_ to
 * reach zero, then sets stopNow_ and joins the threads.
 */
#include "Scheduler.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "JobRequest.h"
#include "Notification.h"
#include "automation/DateTime.h"

namespace jobserver {

using automation::Variant;

namespace {

// Messages recorded on runs whose claims are given back by RecoverClaims or the workers' lease
// sweep.
constexpr const char* kServerStopped = "The job server stopped during the run";
constexpr const char* kLeaseExpired = "The job server running the job stopped answering";

// The clock is a day number, so seconds become a fraction of a day: a 30 s lease is 30/86400 ≈
// 0.000347.
double Seconds(double s) {
  return s / 86400.0;
}

void Tell(const TRunContext& context, const std::string& line) {
  if (context.Log) context.Log(line);
}

// The moment the system started a process (clock ticks after boot, field 22 of its stat line);
// "" when it cannot be read.
std::string StartOf(long pid) {
  // An unreadable stat file, because the process is gone or there is no /proc, gives "".
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return {};
  // The command name in parentheses may hold blanks: the fields are counted after its end.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // The first field after the ')' is field 3, so counting starts at 3 and the 22nd field is
  // returned.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) return field;
  }
  return {};
}

}  // namespace

// When the start moment cannot be read the identity ends in a bare colon, as "1234:".
std::string ProcessIdentity() {
  const long pid = static_cast<long>(::getpid());
  return std::to_string(pid) + ":" + StartOf(pid);
}

bool ProcessRunning(std::string_view identity) {
  const std::string text(identity);
  char* end = nullptr;
  const long pid = std::strtol(text.c_str(), &end, 10);
  // The number must be positive and followed directly by ':'; any other text is not an identity.
  if (pid <= 0 || end == nullptr || *end != ':') return false;
  // Signal 0 only probes; EPERM means the process exists under another user, so it still counts as
  // running.
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  const std::string start = end + 1;
  // Without the start moment the number alone says the process is there.
  return start.empty() || StartOf(pid).empty() || StartOf(pid) == start;
}

void NotifyRecipients(const TRunContext& context, const TJob& job, const std::string& message) {
  if (job.Receivers.empty()) return;
  if (context.Settings.ErpDatabase.empty()) {
    Tell(context, "Job " + job.JobNo + ": no ERP database is configured for its notification");
    return;
  }
  try {
    const std::string task = WriteNotificationTask(
        context.Settings.ErpDatabase,
        {job.JobNo, job.ProgramCode, job.CompanyCode, job.UserCode, job.Receivers, message});
    Tell(context, "Job " + job.JobNo + ": notification task " + task + " written");
  } catch (const std::exception& e) {
    Tell(context, "Job " + job.JobNo + ": the notification task cannot be written: " + e.what());
  }
}

TJobRunOutcome RunClaimedJob(JobStore& store, const TClaim& claim, const TJob& job,
                             const std::string& library, const Variant& args,
                             const std::function<double(double)>& nextDue,
                             const TRunContext& context, const std::atomic<bool>* stop) {
  const TJobServerSettings& s = context.Settings;
  TJobRunOutcome outcome;
  // Context.Run is not called; the outcome keeps its defaults apart from the message.
  if (library.empty()) {
    outcome.Message = "The job library " + job.ProgramCode + "S.DLL is in none of the work folders";
  } else {
    TJobRunOptions options;
    options.Runner = s.Runner;
    // TimeLimit is in seconds: 0.3 becomes 300 ms.
    options.TimeLimit = std::chrono::milliseconds(static_cast<long long>(s.TimeLimit * 1000));
    // The lease is renewed about three times per lease, never more often than every 50 ms: a 30 s
    // lease gives a heartbeat every 10 s.
    options.HeartbeatEvery = std::chrono::milliseconds(
        std::max<long long>(50, static_cast<long long>(s.Lease * 1000 / 3)));
    options.Heartbeat = [&] {
      try {
        // A refused renewal is only logged; the run goes on and Finish later reports the lost
        // claim.
        if (!store.Renew(claim, context.Clock() + Seconds(s.Lease)))
          Tell(context, "Job " + claim.JobNo + ": its claim was taken over by another server");
      } catch (const std::exception& e) {
        Tell(context, "Job " + claim.JobNo + ": the claim cannot be renewed: " + e.what());
      }
    };
    options.Stop = stop;
    outcome = context.Run(library, args, options);
  }
  const double ended = context.Clock();
  // An interrupted run gets no next moment and no notification; the released claim lets the same
  // run be made again.
  if (outcome.Interrupted) {
    store.Release(claim, outcome.Message, ended);
    Tell(context, "Job " + claim.JobNo + " run " + std::to_string(claim.RunNo) +
                      " given back: " + outcome.Message);
    return outcome;
  }
  // Jobs without a nextDue (not periodic) finish with next 0.
  const double next = nextDue ? nextDue(ended) : 0;
  // A false Finish means another server holds the claim, so no notification is written either.
  if (!store.Finish(claim, outcome.Succeeded, outcome.Message, ended, next)) {
    Tell(context, "Job " + claim.JobNo + " run " + std::to_string(claim.RunNo) +
                      " ended after its claim was taken over; its outcome is not recorded");
    return outcome;
  }
  Tell(context, "Job " + claim.JobNo + " run " + std::to_string(claim.RunNo) +
                    (outcome.Succeeded ? " succeeded" : " failed") +
                    (outcome.Message.empty() ? std::string() : ": " + outcome.Message) +
                    (next > 0 ? "; next run " + MomentText(next) : std::string()));
  NotifyRecipients(context, job, outcome.Message);
  return outcome;
}

TJobScheduler::TJobScheduler(TRunContext context) : context_(std::move(context)) {
  if (!context_.Clock) context_.Clock = [] { return automation::Now(); };
  if (!context_.Run) context_.Run = RunJobInChild;
}

// Stop(0) waits for no running job before setting stopNow_.
TJobScheduler::~TJobScheduler() {
  Stop(0);
}

bool TJobScheduler::RunOne(JobStore& store, const std::atomic<bool>* stop) {
  const TJobServerSettings& s = context_.Settings;
  const double now = context_.Clock();
  // At most 16 due jobs are looked at per call; one whose claim another thread wins is skipped for
  // the next.
  for (const TDueJob& due : store.DueJobs(now, 16)) {
    // Only workers pass a stop flag, so RunDue keeps going even while the scheduler is stopping.
    if (stopping_ && stop != nullptr) return false;
    // The job and the moment its run is made for are read before the claim, so that the run's
    // row records that moment. The claim is won only while the job is as DueJobs saw it (the
    // claim number has not moved), so its moment is still `due.DueAt`.
    std::optional<TJob> job = store.FindJob(due.JobNo);
    if (!job) continue;
    std::optional<TJobFacts> facts;
    std::string unreadable;
    double runAt = due.DueAt;
    try {
      facts = CheckJobRequest(job->Request);
      // A periodic job that missed runs while no server ran makes the latest of them only, and
      // that run is made for its own moment.
      for (int guard = 0; facts->Periodic && guard < 100000; ++guard) {
        const double after = FollowingPeriodicRun(*facts, runAt, job->Runs);
        if (after == 0 || after > now) break;
        runAt = after;
      }
    } catch (const std::exception& e) {
      unreadable = e.what();
    }
    const std::optional<TClaim> claim =
        store.Claim(due, s.Name, now, now + Seconds(s.Lease), runAt);
    if (!claim) continue;
    // Done's destructor undoes this on every exit, including the early return and exceptions from
    // RunClaimedJob; it notifies under mutex_ so Stop's wait cannot miss it.
    ++running_;
    struct Done {
      TJobScheduler* self;
      ~Done() {
        --self->running_;
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->idle_.notify_all();
      }
    } done{this};
    std::string library;
    Variant args;
    std::function<double(double)> nextDue;
    try {
      if (!facts) throw std::runtime_error(unreadable);
      const Variant values = RunValues(job->Request, *facts, YmdOf(runAt));
      char count[16];
      // The run count is four digits, so the first run of job 20240501000001 gets RunNo
      // "202405010001".
      std::snprintf(count, sizeof count, "%04d", job->Runs + 1);
      TJobRunArgs a;
      a.JobNo = job->JobNo;
      a.Company = job->CompanyCode;
      a.User = job->UserCode;
      a.Database = job->SystemDbName;
      a.ProgramType = job->ProgramType;
      a.RunNo = job->JobNo.substr(0, 8) + count;
      a.Values = values;
      a.ProductCode = s.ProductCode;
      a.UICodePage = s.UICodePage;
      args = JobRunArray(a);
      library = FindJobLibrary(s.WorkDLLPaths, facts->ProgramCode);
      if (facts->Periodic) {
        const int runs = job->Runs + 1;
        const double dueAt = runAt;
        // The lambda keeps a copy of the facts, the count after this run and the moment made. A
        // next moment already passed when the run ended is moved to the latest one not after the
        // end, and the next RunOne makes it at once.
        nextDue = [f = *facts, runs, dueAt](double ended) {
          double next = FollowingPeriodicRun(f, dueAt, runs);
          // Of runs missed while no server ran, only the latest is made.
          for (int guard = 0; next > 0 && next <= ended && guard < 100000; ++guard) {
            const double after = FollowingPeriodicRun(f, next, runs);
            if (after == 0 || after > ended) break;
            next = after;
          }
          return next;
        };
      }
    } catch (const std::exception& e) {
      // A stored request that no longer reads (it passed its checks when it came) fails its run.
      store.Finish(*claim, false, e.what(), context_.Clock(), 0);
      Tell(context_, "Job " + claim->JobNo + " failed: " + e.what());
      return true;
    }
    RunClaimedJob(store, *claim, *job, library, args, nextDue, context_, stop);
    return true;
  }
  return false;
}

int TJobScheduler::RunDue() {
  // The store is opened on first use and kept for later RunDue calls; workers never share it.
  if (!callerStore_) callerStore_ = std::make_unique<JobStore>(context_.Settings.Store);
  int runs = 0;
  while (RunOne(*callerStore_, nullptr)) ++runs;
  return runs;
}

int TJobScheduler::RecoverClaims(bool expired) {
  JobStore store(context_.Settings.Store);
  const double now = context_.Clock();
  // Claims under this server's name are released first; with `expired`, those of any server whose
  // lease has run out follow.
  int released = store.ReleaseOwnerClaims(context_.Settings.Name, kServerStopped, now);
  if (expired) released += store.ReleaseExpiredClaims(kLeaseExpired, now);
  if (released > 0) Tell(context_, std::to_string(released) + " interrupted run(s) will run again");
  return released;
}

void TJobScheduler::Start() {
  // The flags are reset so a scheduler can start again after Stop cleared its threads.
  stopping_ = false;
  stopNow_ = false;
  const int workers = std::max(1, context_.Settings.Workers);
  for (int i = 0; i < workers; ++i) threads_.emplace_back(&TJobScheduler::Worker, this, i);
}

void TJobScheduler::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  woken_ = true;
  wake_.notify_all();
}

void TJobScheduler::Worker(int index) {
  using namespace std::chrono;
  // Polls at least every 10 ms; the lease sweep runs every half lease, at least 100 ms apart.
  const auto poll =
      milliseconds(std::max<long long>(10, static_cast<long long>(context_.Settings.Poll * 1000)));
  const auto sweepEvery = milliseconds(
      std::max<long long>(100, static_cast<long long>(context_.Settings.Lease * 1000 / 2)));
  auto nextSweep = steady_clock::now();
  std::unique_ptr<JobStore> store;
  while (!stopping_) {
    bool ran = false;
    try {
      if (!store) store = std::make_unique<JobStore>(context_.Settings.Store);
      // One thread looks for claims of servers that stopped answering.
      if (index == 0 && steady_clock::now() >= nextSweep) {
        nextSweep = steady_clock::now() + sweepEvery;
        const int released = store->ReleaseExpiredClaims(kLeaseExpired, context_.Clock());
        if (released > 0)
          Tell(context_, std::to_string(released) +
                             " run(s) of a server that stopped answering will run again");
      }
      ran = RunOne(*store, &stopNow_);
    } catch (const std::exception& e) {
      Tell(context_, std::string("The store cannot be used: ") + e.what());
      // Dropping the store makes the next round reconnect after the poll wait.
      store.reset();
    }
    // After a run the worker looks for another due job at once.
    if (ran) continue;
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, poll, [this] { return woken_ || stopping_; });
    // Clearing woken_ lets one Wake end one wait of every thread waiting then.
    woken_ = false;
  }
}

void TJobScheduler::Stop(double waitSeconds) {
  // A scheduler used only through RunDue has no threads, so the destructor does nothing.
  if (threads_.empty()) return;
  stopping_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_all();
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait_for(lock, std::chrono::milliseconds(static_cast<long long>(waitSeconds * 1000)),
                   [this] { return running_ == 0; });
  }
  // stopNow_ is the flag workers pass to their runs as TJobRunOptions::Stop.
  stopNow_ = true;
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

}  // namespace jobserver
