// JobStore: the job server's durable store on the database layer — condition schemes, job
// rights, jobs with their whole request, and runs with start, end, status and message text.
//
// One store is one connection (db::Connection), used by the thread that opened it; the server
// object of each client and each scheduler worker open their own. A SQLite file (the default)
// runs in write-ahead-log mode with full synchronous commits, so a job whose number has been
// answered survives a crash of the process or the machine; a server database is reached through
// the same layer with the same statements.
//
// Tables (created when missing):
//   GENES      condition schemes (in the scheme database when one is named): NCONDITION, CREATOR,
//   PROGRAMME, CREATE_DATE, SCONDITION,
//              VCONDITION; key (CREATOR, PROGRAMME, NCONDITION), names compared exactly
//   JSRIGHT    rights per user and program: USERCODE, PROGRAMCODE ("*" for any), RIGHTS,
//              BASELIMIT, LIMITPARAMS (parameters separated by the character 3)
//   JSCOUNTER  the last job number of each day: DAY "yyyymmdd", LASTNO
//   JSJOB      one row per job: JOBNO, KIND, STATE, the request's facts, REQUEST (the whole
//              request, wire-encoded as hexadecimal text), DUEAT, RUNS, ATTEMPTS, CLAIM, OWNER,
//              LEASE, RESULT, LASTMESSAGE, STATUSLOG, STATUSTIME, COMPUTER, CREATED
//   JSRUN      one row per run: JOBNO, RUNNO, RUNDATE (the moment it was due), STARTED, ENDED,
//              STATUS, MESSAGE, OWNER
//   JSDAEMON   the daemons' names: NAME, COMPUTER, PROCESS (see TakeDaemonName), STARTED
// Moments are texts "yyyy-mm-dd hh:nn:ss" in local time, so that they compare as text.
//
// Claims. A waiting job that is due is claimed by one conditional UPDATE that also advances the
// job's claim counter; on any database only one claimer sees its row changed, so a run is made
// by one daemon however many share the store. Every later change of a claimed job names the
// claim counter it was claimed with, so a claim that was taken over (its lease ran out) can no
// longer finish the job. Queued jobs form one queue per store: the oldest waiting queued job is
// claimed only while no queued job runs. A claim and the row of its run are one commit.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Variant.h"

namespace db {
class Connection;
}

namespace jobserver {

// A condition scheme; texts are 8-bit in code page 936.
struct TScheme {
  std::string Name;        // NCONDITION
  std::string Creator;     // CREATOR, the user
  std::string Programme;   // PROGRAMME, the program code
  std::string CreateDate;  // CREATE_DATE "yyyymmdd"
  std::string Paths;       // SCONDITION
  std::string Values;      // VCONDITION
};

// Rights of a user on a program.
struct TRights {
  std::string UserCode;                  // "*" for every user
  std::string ProgramCode;               // "*" for every program
  std::string Rights;                    // the rights text: one "Y" or "N" per right
  std::string BaseLimit;                 // restriction text
  std::vector<std::string> LimitParams;  // its parameters
};

enum class JobKind : char {
  Queue = 'Q',
  RealTime = 'R',
  AtMoment = 'T',
  Periodic = 'P',
  Direct = 'D'
};
enum class JobState : char {
  Waiting = 'W',     // waits for its moment in the scheduler
  Running = 'R',     // claimed; a run is being made
  Registered = 'D',  // a direct job waiting for its client's run
  Finished = 'F',    // nothing more to run
  Cancelled = 'C',   // an administrator cancelled it; it never runs again (JobAdmin.h)
};
enum class RunStatus : char { Running = 'R', Succeeded = 'S', Failed = 'F', Interrupted = 'I' };

// A job as it is stored.
struct TJob {
  std::string JobNo;
  JobKind Kind = JobKind::Queue;
  JobState State = JobState::Waiting;
  std::string ProgramCode, ProgramType, CompanyCode, UserCode, SystemDbName, ComputerName;
  std::string Receivers;  // whom its runs are told of (JobRequest.h, TJobFacts::Receivers)
  int NotifyMode = 0;     // the 7.0 notification mode of its request, 0 for a 9.0 request
  automation::Variant Request;
  double DueAt = 0;  // 0 when nothing more is due
  int Runs = 0;      // runs made to their end
  int Attempts = 0;  // runs started
  int Claim = 0;
  std::string Owner;
  double LeaseUntil = 0;
  std::string Result;  // "S" succeeded, "F" failed, "" none yet
  std::string LastMessage;
  std::string StatusLog;  // the message log of the last status report
  double StatusTime = 0;
  double CreatedAt = 0;
};

struct TRun {
  std::string JobNo;
  int RunNo = 0;
  double RunDate = 0;  // the moment the run was due
  double Started = 0, Ended = 0;
  RunStatus Status = RunStatus::Running;
  std::string Message;
  std::string Owner;
};

// A won claim: what its holder names when it renews or finishes it.
struct TClaim {
  std::string JobNo;
  int Claim = 0;
  int RunNo = 0;
  double DueAt = 0;
};

// A waiting job that is due.
struct TDueJob {
  std::string JobNo;
  JobKind Kind = JobKind::Queue;
  int Claim = 0;
  double DueAt = 0;
};

class JobStore {
 public:
  // Opens the store's database (see db/Connection.h for the string) and creates the tables that
  // are missing. The schemes live in the database of `schemeConnectionString` when it names
  // another one (the ERP database, whose GENES table the manager's validator reads), else in the
  // store. Throws db::Error.
  explicit JobStore(const std::string& connectionString,
                    const std::string& schemeConnectionString = {});
  ~JobStore();
  JobStore(const JobStore&) = delete;

  // Opens a store that is there already and changes nothing in it: no table is created and the
  // journal mode stays. A missing file, a file that is not a database, and a database without
  // the job server's tables (the ERP database, an empty file) are refused with db::Error
  // "<the database> is not a job store: <why>". For tools that look at a daemon's store.
  static std::unique_ptr<JobStore> OpenExisting(const std::string& connectionString);

  JobStore& operator=(const JobStore&) = delete;

  db::Connection& Connection();

  // ---- Condition schemes. Answers are "" on success, else the reason of the refusal.
  // Saves a scheme; a name the user already has for the program is refused unless `replace`.
  std::string InsertScheme(const TScheme& scheme, bool replace);
  std::string DeleteScheme(std::string_view name, std::string_view user, std::string_view program);
  std::string RenameScheme(std::string_view oldName, std::string_view newName,
                           std::string_view user, std::string_view program);
  // The schemes of a user for a program, by name.
  std::vector<TScheme> Schemes(std::string_view user, std::string_view program);
  bool SchemeExists(std::string_view name, std::string_view user, std::string_view program);

  // ---- Rights
  void SetRights(const TRights& rights);
  // The rights of the user on the program: the row of both, else of the user for "*", of "*"
  // for the program, of "*" for "*"; nullopt when there is none.
  std::optional<TRights> FindRights(std::string_view user, std::string_view program);

  // ---- Jobs
  // Stores a new job under the next number of the day of `now` ("yyyymmdd" + six digits) and
  // commits before answering the number. `job.JobNo` and `job.CreatedAt` are filled here.
  std::string AddJob(TJob job, double now);
  std::optional<TJob> FindJob(std::string_view jobNo);
  std::vector<TRun> Runs(std::string_view jobNo);
  // Every job, oldest first (for tools and tests).
  std::vector<std::string> JobNumbers();

  // ---- Claims
  // Waiting jobs due at `now`, the earliest first, at most `limit`.
  std::vector<TDueJob> DueJobs(double now, int limit);
  // The earliest moment a waiting job is due; 0 when none waits.
  double NextDue();
  // Claims a due job for `owner` until `leaseUntil` and records the start of its run, the run
  // made for the moment `runDate` (a periodic job that missed runs makes a later one than its
  // own moment; 0: the job's moment); nullopt when another claimer was first (or the queue is
  // busy).
  std::optional<TClaim> Claim(const TDueJob& due, std::string_view owner, double now,
                              double leaseUntil, double runDate = 0);
  // Claims a registered direct job (state 'D') for a run its client asks for; nullopt when it
  // is not registered (unknown, running or finished).
  std::optional<TClaim> ClaimRegistered(std::string_view jobNo, std::string_view owner, double now,
                                        double leaseUntil);
  // Moves the lease of a held claim on; false when the claim is no longer held.
  bool Renew(const TClaim& claim, double leaseUntil);
  // Ends the run of a held claim: its status and message, and the job's next moment (`nextDue`
  // > 0 keeps a periodic job waiting; 0 finishes the job). False when the claim was lost.
  bool Finish(const TClaim& claim, bool succeeded, std::string_view message, double ended,
              double nextDue);
  // Gives a held claim back without a result (the run was interrupted): the job waits again
  // with the same moment (a direct job is registered again). False when the claim was lost.
  bool Release(const TClaim& claim, std::string_view reason, double now);
  // Releases every running claim of `owner` (a daemon starting again under its name) or every
  // claim whose lease ran out before `now`; answers how many.
  int ReleaseOwnerClaims(std::string_view owner, std::string_view reason, double now);
  int ReleaseExpiredClaims(std::string_view reason, double now);

  // ---- Daemons
  // Takes `name` for a daemon starting on `computer` as `process` (a text that tells one process
  // from another on that computer, Scheduler.h ProcessIdentity) and answers "", or answers why
  // the name cannot be taken, changing nothing: a daemon of that name is still running on this
  // computer (`running` says whether the process recorded for the name is still there), or the
  // name holds claims whose lease has not run out while the daemon that made them cannot be seen
  // to have ended (it was started elsewhere, or before names were recorded). The name of a
  // daemon that has ended is taken over, its claims left for ReleaseOwnerClaims.
  std::string TakeDaemonName(std::string_view name, std::string_view computer,
                             std::string_view process, double now,
                             const std::function<bool(std::string_view process)>& running);
  // Gives the name back when the daemon stops (only when `process` still holds it).
  void ReleaseDaemonName(std::string_view name, std::string_view computer,
                         std::string_view process);

  // ---- Status reports of direct jobs
  // Records the client's status report: its message log and time. A registered direct job that
  // its client ran itself is finished by the report, succeeded (result "S") or failed ("F") as
  // the client says. False for an unknown job number.
  bool ReportStatus(std::string_view jobNo, std::string_view messageLog, double reportTime,
                    bool* finishedNow = nullptr, bool succeeded = true);

 private:
  struct ExistingOnly {};
  JobStore(ExistingOnly, const std::string& connectionString);
  void InsertRun(const TClaim& claim, std::string_view owner, double runDate, double started);
  int ReleaseWhere(const std::string& condition, std::string_view value, std::string_view reason,
                   double now);
  std::unique_ptr<db::Connection> connection_;
  db::Connection& SchemeDb();
  std::unique_ptr<db::Connection> schemeConnection_;
  std::string schemeConnectionString_;
  db::Connection* schemes_ = nullptr;  // the store's own connection, or schemeConnection_
};

// The request as stored (hexadecimal text of its wire encoding) and back.
std::string EncodeRequest(const automation::Variant& request);
automation::Variant DecodeRequest(std::string_view text);

}  // namespace jobserver
