// ReportCounter: the application server "ReportCounterS.dmReportCounter", one dispatch object
// per client — created in process by its class name (the library's factory entry
// CreateReportCounter, registered in the registry store) or by the daemon for each connection.
//
// Calls (texts 8-bit in code page 936 or wide; answers 8-bit in code page 936):
//   LoadTable(&[user, program])                 chooses the schemes AS_GetRecords delivers
//   AS_GetRecords(provider)                     "pvdConSave": the schemes as a table, row 0 the
//                                               column names NCONDITION, CREATOR, PROGRAMME,
//                                               CREATE_DATE, SCONDITION, VCONDITION
//   InsertConTable(&[name, user, date, program, paths, values, replace])   "" or the refusal
//   DeleteConTable(&[name, user, program])      "" or the refusal
//   ChangeConName(&[old, user, program], &[new, user, program])   "" or the refusal
//   GetPower([database, user, program, ""])     the rights answer, elements 0..5:
//                                               0 true when rights are stored for the pair,
//                                               1 "database,user,program,rights",
//                                               2 the user, 3 the program,
//                                               4 the restriction text,
//                                               5 its parameters [count, p1 .. pn]
//   SQLType()                                   the server database kind: 0, 1 ORACLE, 2 DB2
//   Request(request)                            queues a job: its number, or "ERROR"
//   Request1(request, computer)                 registers a job for direct processing
//   ExecSvrDLL(&jobNo, program, reserved, company, user, serverClass, programType, database,
//              &values, one, runNo, productCode)  runs the job library now, in a child process;
//                                               writes the job number back; raises with the
//                                               reason when the run failed
//   UpdateStatus1(&jobNo, messageLog, time[, succeeded])   records the client's status
//                                               report; a registered job is finished by it,
//                                               failed when `succeeded` is false
//   ErrorDescript()                             the last error of this client's calls
//
// Administration calls (JobAdmin.h), answered only when the first argument is the server's
// administrator key (settings AdminKey; a server without one takes none of them):
//   JobList(key)                                the jobs, oldest first: one array per job
//                                               [number, program, user, company, kind letter,
//                                               state letter, result, next run, runs, created,
//                                               last message]
//   JobInfo(key, jobNo)                         the job with its request, or empty when unknown
//   JobRuns(key, jobNo)                         its runs: [run number, due, started, ended,
//                                               status letter, message, server]
//   CancelJob(key, jobNo), RetryJob(key, jobNo) "" or the refusal
//
// A refused request or a call that failed leaves its reason for ErrorDescript; each client
// object keeps its own. Nothing is accepted before it is committed to the store.
//
// Every object holds its callers to the server's limits (settings MaxRequestBytes,
// MaxValueBytes, MaxJobsPerUser, MaxBytesPerUser): a request, a scheme or a status log with
// more text than that is refused before anything is stored, and so is a job or a scheme that
// would take its user past the number of unfinished jobs or the bytes a user may keep. Program
// codes are letters and digits, and a job library is run only from the work folders.
//
// The daemon's objects serve clients on the network and are guarded (GuardClient): a call that
// acts for a user (the scheme calls, GetPower, Request, Request1, ExecSvrDLL) is served only
// when the user is one of the ERP database's (QRNMA), the company it names is the user's
// company of sign-on (MA006) or the user is a system administrator (MA007 "Y"), and the
// user's rights on the program (JSRIGHT, as GetPower answers them) grant its first right.
// A server without an ERP database cannot know its users and companies: it checks the rights
// alone. An unknown user, a user without rights and a company not the user's get the same
// refusal (GetPower: the answer of a user without rights); the log says which it was. Only the
// object that registered a job with Request1 may run it (ExecSvrDLL) or report its status
// (UpdateStatus1); a status report never finishes a registered job as succeeded (its run on
// the server does, and writes its notification task with the run's own message), it can only
// give it up as failed. A guarded object's direct runs take a worker of the daemon
// (TRunSlots), waiting up to RunWait seconds for one. An object created in process belongs to
// the client's own process: its client runs registered jobs itself and reports them.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "JobServerSettings.h"
#include "Scheduler.h"
#include "automation/Dispatch.h"

namespace db {
class Connection;
}

namespace jobserver {

inline constexpr const char* kReportCounterClass = "ReportCounterS.dmReportCounter";

class TdmReportCounter : public automation::DispatchTable {
 public:
  // `jobAccepted` is told of every job queued (the daemon wakes its scheduler); a run that
  // ExecSvrDLL makes is stopped (and its claim given back) once `stop` becomes true.
  TdmReportCounter(TJobServerSettings settings, TClock clock = {},
                   std::function<void()> jobAccepted = {}, TRunFunction run = {}, TLog log = {},
                   const std::atomic<bool>* stop = nullptr);
  ~TdmReportCounter() override;

  // The store of this client, opened on first use.
  JobStore& Store();

  // Makes this object one that serves a client on the network (see above); `slots` are the
  // daemon's workers, shared with its scheduler (none: direct runs are not limited). The run
  // function this object was given must then be the bare one: the object takes the worker
  // itself, before it claims the job.
  void GuardClient(std::shared_ptr<TRunSlots> slots);

 private:
  automation::Variant LoadTable(automation::CallArgs a);
  automation::Variant GetRecords(automation::CallArgs a);
  automation::Variant InsertConTable(automation::CallArgs a);
  automation::Variant DeleteConTable(automation::CallArgs a);
  automation::Variant ChangeConName(automation::CallArgs a);
  automation::Variant GetPower(automation::CallArgs a);
  automation::Variant Request(automation::CallArgs a, bool direct);
  automation::Variant ExecSvrDLL(automation::CallArgs a);
  automation::Variant UpdateStatus1(automation::CallArgs a);
  // Runs an administration call after checking its key (argument 0).
  automation::Variant AdminCall(automation::CallArgs a,
                                const std::function<automation::Variant(JobStore&)>& call);
  // Runs `call`, answering its refusal text when it throws (the scheme calls).
  automation::Variant SchemeCall(const std::function<std::string()>& call);
  // Why the user may not act for the company on the program ("" when it may); `company` null
  // for a call that names none. The reason itself goes to the log, the answer is the same
  // whatever it was.
  std::string AccessRefusal(const std::string& call, const std::string& user,
                            const std::string* company, const std::string& program);
  // Why `bytes` more for the user (and one more job when `job`) are refused; "" when they fit.
  std::string QuotaRefusal(const std::string& user, long long bytes, bool job);
  // Throws when `value` holds more text than a request may, or a text longer than one may.
  void CheckSize(const automation::Variant& value, const char* what) const;
  db::Connection& Erp();
  db::Connection& SchemeDatabase();
  void Tell(const std::string& line) const;

  TRunContext context_;
  bool guarded_ = false;
  std::shared_ptr<TRunSlots> slots_;
  std::set<std::string> owned_;  // the jobs this object registered
  std::unique_ptr<db::Connection> erp_, schemeDb_;
  std::function<void()> jobAccepted_;
  const std::atomic<bool>* stop_ = nullptr;
  std::unique_ptr<JobStore> store_;
  std::string lastError_;
  std::string loadedUser_, loadedProgram_;
  bool loaded_ = false;
};

// The factory entry of the library, as the registry store names it.
extern "C" __attribute__((visibility("default"))) automation::DispatchObject* CreateReportCounter(
    const char* className);

}  // namespace jobserver
