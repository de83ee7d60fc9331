// JobAdmin: what administrators see of the jobs of a store and how they steer them — the list
// of jobs, one job with its request, its runs, cancelling a job and making a failed run again —
// on the store itself or through the administration calls of a job server (ReportCounter.h).
//
// Cancelling stops a job that waits for its moment, its next periodic run or its client's direct
// run: it never runs again (state Cancelled). A job that is running is not cancelled; its run
// ends first. Retrying makes the failed last run of a job again: a queued, real-time or timed job
// waits again from now; a periodic job waits again at the moment of the failed run, so that the
// scheduler makes that run at once with that run's date and then goes on with the runs that
// follow it (the failed run is not counted twice towards an end after n runs). Both are one
// conditional update of the job that also moves its claim counter on, so a scheduler that looked
// at the job before cannot claim it with what it saw.
//
// Users: qzlb27-tool (jobs) and the job server's administration calls.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "JobStore.h"
#include "automation/Variant.h"

namespace jobserver {

// One line of the job list: the job without its request.
struct TJobLine {
  std::string JobNo;
  std::string ProgramCode;
  std::string UserCode;
  std::string CompanyCode;
  JobKind Kind = JobKind::Queue;
  JobState State = JobState::Waiting;
  std::string Result;  // "S" the last run succeeded, "F" it failed, "" no run yet
  double DueAt = 0;    // the next run; 0 for none
  int Runs = 0;
  double CreatedAt = 0;
  std::string LastMessage;
};

// The jobs of a store, oldest first.
std::vector<TJobLine> ListJobs(JobStore& store);

// Cancels a waiting or registered job; answers "" or why it was not cancelled.
std::string CancelJob(JobStore& store, std::string_view jobNo);

// Makes the failed last run of a job again (see above), `now` being the moment of the retry;
// answers "" or why not.
std::string RetryJob(JobStore& store, std::string_view jobNo, double now);

// The administration of one job server: on a store, or through a server object's calls.
class IJobAdministration {
 public:
  virtual ~IJobAdministration() = default;
  virtual std::vector<TJobLine> Jobs() = 0;
  // The job with its whole request; nullopt when there is none of that number.
  virtual std::optional<TJob> Job(const std::string& jobNo) = 0;
  virtual std::vector<TRun> Runs(const std::string& jobNo) = 0;
  // "" or the reason of the refusal.
  virtual std::string Cancel(const std::string& jobNo) = 0;
  virtual std::string Retry(const std::string& jobNo) = 0;
};

// On a store; `now` gives the moment of a retry.
std::unique_ptr<IJobAdministration> StoreAdministration(JobStore& store,
                                                        std::function<double()> now);

// Through the administration calls of a server object (a connection's AppServer or an object in
// process) with the server's administrator key. A call the server refuses throws
// automation::Error with the server's words.
std::unique_ptr<IJobAdministration> ServerAdministration(automation::Variant server,
                                                         std::string key);

// The answers of the administration calls (ReportCounter.h), made from what the store holds.
automation::Variant PackJobLines(const std::vector<TJobLine>& lines);
automation::Variant PackJob(const std::optional<TJob>& job);
automation::Variant PackRuns(const std::vector<TRun>& runs);

}  // namespace jobserver
