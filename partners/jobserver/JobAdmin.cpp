/*
 * Lets an administrator list, inspect, cancel and retry the jobs of a store, either directly on a
 * JobStore or through a job server's administration calls, and packs the store's answers into the
 * variant arrays those calls return. StoreAdmin forwards to ListJobs, CancelJob, RetryJob and the
 * store. ServerAdmin sends the same requests as named server calls headed by the administrator
 * key, and unpacks the answers with LineOf and the At/TextAt/NumberAt helpers. The positions it
 * reads must match the ones PackJobLines, PackJob and PackRuns write, so a field moved on one side
 * must move on the other. Cancel and Retry each change a job by one conditional UPDATE that also
 * raises its CLAIM counter.
 */
#include "JobAdmin.h"

#include "JobRequest.h"
#include "db/Connection.h"

namespace jobserver {

using automation::Variant;

namespace {

Variant Text(std::string_view text) {
  return Variant(std::string(text));
}

// Kind, state and run status travel as one-letter texts. An empty text (a NULL column or an empty
// element) gives ' ' instead of reading past the end, and the caller casts that letter to the
// enum.
char Letter(const std::string& text) {
  return text.empty() ? ' ' : text[0];
}

// Every refusal message begins with this phrase, and the tests compare the messages as whole
// strings.
std::string Quoted(std::string_view jobNo) {
  return "The job " + std::string(jobNo);
}

// Why a job in `state` is not cancelled.
std::string CancelRefusal(std::string_view jobNo, JobState state) {
  // This is reached only after the update in CancelJob changed no row. The default branch covers
  // every other state, for example Finished, which has no further run to stop.
  switch (state) {
    case JobState::Running:
      return Quoted(jobNo) + " is running; cancel it when its run has ended";
    case JobState::Cancelled:
      return Quoted(jobNo) + " is cancelled already";
    default:
      return Quoted(jobNo) + " has nothing more to run";
  }
}

// ---- Answers of the calls and back
// ---------------------------------------------------------------

Variant ArrayOf(std::vector<Variant> values) {
  // An empty row list still becomes a one-dimensional array, with bounds 0..-1, so Elements on the
  // receiving side accepts it and yields no rows instead of throwing.
  if (values.empty()) return automation::VarArrayCreate({{0, -1}});
  return automation::VarArrayOf(std::move(values));
}

const Variant& At(const Variant& array, int index) {
  return array.Array().At(index);
}

std::string TextAt(const Variant& array, int index) {
  return automation::VarToStr(At(array, index));
}

double NumberAt(const Variant& array, int index) {
  const Variant& v = At(array, index);
  // An empty or null element reads as 0, which matches the rule that 0 means no moment for DueAt
  // and the other time fields.
  return v.IsEmpty() || v.IsNull() ? 0 : v.AsDouble();
}

std::vector<Variant> Elements(const Variant& list) {
  // An answer that is not a one-dimensional list throws automation::Error, the same error type the
  // server's own refusals arrive as.
  if (automation::VarArrayDimCount(list) != 1)
    throw automation::Error("The job server's answer is not a list");
  return list.Array().Elements();
}

// Positions 0..10 follow the order PackJobLines writes, so both functions must change together.
TJobLine LineOf(const Variant& row) {
  TJobLine line;
  line.JobNo = TextAt(row, 0);
  line.ProgramCode = TextAt(row, 1);
  line.UserCode = TextAt(row, 2);
  line.CompanyCode = TextAt(row, 3);
  line.Kind = static_cast<JobKind>(Letter(TextAt(row, 4)));
  line.State = static_cast<JobState>(Letter(TextAt(row, 5)));
  line.Result = TextAt(row, 6);
  line.DueAt = NumberAt(row, 7);
  line.Runs = static_cast<int>(NumberAt(row, 8));
  line.CreatedAt = NumberAt(row, 9);
  line.LastMessage = TextAt(row, 10);
  return line;
}

// Keeps a reference to the store, so the store must outlive this object. The clock is read once
// for each Retry, giving the moment a retried job is due.
class StoreAdmin : public IJobAdministration {
 public:
  StoreAdmin(JobStore& store, std::function<double()> now) : store_(store), now_(std::move(now)) {}
  std::vector<TJobLine> Jobs() override { return ListJobs(store_); }
  std::optional<TJob> Job(const std::string& jobNo) override { return store_.FindJob(jobNo); }
  std::vector<TRun> Runs(const std::string& jobNo) override { return store_.Runs(jobNo); }
  std::string Cancel(const std::string& jobNo) override { return CancelJob(store_, jobNo); }
  std::string Retry(const std::string& jobNo) override { return RetryJob(store_, jobNo, now_()); }

 private:
  JobStore& store_;
  std::function<double()> now_;
};

// Each call sends key_ first. The tests show the server refusing a wrong or absent key by throwing
// automation::Error.
class ServerAdmin : public IJobAdministration {
 public:
  ServerAdmin(Variant server, std::string key) : server_(std::move(server)), key_(std::move(key)) {}
  std::vector<TJobLine> Jobs() override {
    std::vector<TJobLine> lines;
    for (const Variant& row : Elements(server_.Call("JobList", {Variant(key_)})))
      lines.push_back(LineOf(row));
    return lines;
  }
  std::optional<TJob> Job(const std::string& jobNo) override {
    const Variant answer = server_.Call("JobInfo", {Variant(key_), Variant(jobNo)});
    // PackJob answers an empty Variant for an unknown job number, and that non-array answer is
    // read here as "no such job".
    if (!answer.IsArray()) return std::nullopt;
    TJob job;
    job.JobNo = TextAt(answer, 0);
    job.Kind = static_cast<JobKind>(Letter(TextAt(answer, 1)));
    job.State = static_cast<JobState>(Letter(TextAt(answer, 2)));
    job.ProgramCode = TextAt(answer, 3);
    job.ProgramType = TextAt(answer, 4);
    job.CompanyCode = TextAt(answer, 5);
    job.UserCode = TextAt(answer, 6);
    job.SystemDbName = TextAt(answer, 7);
    job.ComputerName = TextAt(answer, 8);
    job.Receivers = TextAt(answer, 9);
    job.Request = At(answer, 10);
    job.DueAt = NumberAt(answer, 11);
    job.Runs = static_cast<int>(NumberAt(answer, 12));
    job.Attempts = static_cast<int>(NumberAt(answer, 13));
    job.Owner = TextAt(answer, 14);
    job.Result = TextAt(answer, 15);
    job.LastMessage = TextAt(answer, 16);
    job.StatusLog = TextAt(answer, 17);
    job.StatusTime = NumberAt(answer, 18);
    job.CreatedAt = NumberAt(answer, 19);
    // A server older than the notification mode answers without it.
    if (answer.Array().HighBound() >= 20) job.NotifyMode = static_cast<int>(NumberAt(answer, 20));
    return job;
  }
  std::vector<TRun> Runs(const std::string& jobNo) override {
    std::vector<TRun> runs;
    for (const Variant& row : Elements(server_.Call("JobRuns", {Variant(key_), Variant(jobNo)}))) {
      TRun run;
      // A packed run row carries no job number, so it is filled in from the argument.
      run.JobNo = jobNo;
      run.RunNo = static_cast<int>(NumberAt(row, 0));
      run.RunDate = NumberAt(row, 1);
      run.Started = NumberAt(row, 2);
      run.Ended = NumberAt(row, 3);
      run.Status = static_cast<RunStatus>(Letter(TextAt(row, 4)));
      run.Message = TextAt(row, 5);
      run.Owner = TextAt(row, 6);
      runs.push_back(std::move(run));
    }
    return runs;
  }
  std::string Cancel(const std::string& jobNo) override {
    // The server answers the refusal text, or an empty text on success, just as CancelJob does on
    // a store.
    return automation::VarToStr(server_.Call("CancelJob", {Variant(key_), Variant(jobNo)}));
  }
  std::string Retry(const std::string& jobNo) override {
    return automation::VarToStr(server_.Call("RetryJob", {Variant(key_), Variant(jobNo)}));
  }

 private:
  Variant server_;
  std::string key_;
};

}  // namespace

// Rows come back in job-number order, which is submission order in the tests. DUEAT and CREATED
// are stored as texts, and MomentFromText turns an empty or unparsable one into 0.
std::vector<TJobLine> ListJobs(JobStore& store) {
  std::vector<TJobLine> lines;
  db::Statement q = store.Connection().Query(
      "SELECT JOBNO, PROGRAMCODE, USERCODE, COMPANY, KIND, STATE, RESULT, DUEAT, RUNS, CREATED, "
      "LASTMESSAGE FROM JSJOB ORDER BY JOBNO");
  while (q.Next()) {
    TJobLine line;
    line.JobNo = q.AsString("JOBNO");
    line.ProgramCode = q.AsString("PROGRAMCODE");
    line.UserCode = q.AsString("USERCODE");
    line.CompanyCode = q.AsString("COMPANY");
    line.Kind = static_cast<JobKind>(Letter(q.AsString("KIND")));
    line.State = static_cast<JobState>(Letter(q.AsString("STATE")));
    line.Result = q.AsString("RESULT");
    line.DueAt = MomentFromText(q.AsString("DUEAT"));
    line.Runs = q.AsInteger("RUNS");
    line.CreatedAt = MomentFromText(q.AsString("CREATED"));
    line.LastMessage = q.AsString("LASTMESSAGE");
    lines.push_back(std::move(line));
  }
  return lines;
}

// Execute reports how many rows it changed, and exactly 1 means the job was cancelled. Setting
// DUEAT to NULL takes the job out of NextDue. Raising CLAIM stops a scheduler from claiming the
// job with a claim value it read before. The second lookup runs only to explain a refusal.
std::string CancelJob(JobStore& store, std::string_view jobNo) {
  // Waiting and registered jobs only: a running job's claim holder must still be able to
  // record the end of its run.
  if (store.Connection().Execute(
          "UPDATE JSJOB SET STATE = 'C', DUEAT = NULL, CLAIM = CLAIM + 1 WHERE JOBNO = :JOBNO AND "
          "STATE IN ('W', 'D')",
          {{"JOBNO", Text(jobNo)}}) == 1)
    return {};
  const std::optional<TJob> job = store.FindJob(jobNo);
  if (!job) return Quoted(jobNo) + " does not exist";
  return CancelRefusal(jobNo, job->State);
}

// The checks run in this order: the job exists, it is not direct, its state allows a retry, it has
// a run that ended, and that run failed. Only then does one update run. That update matches on the
// Claim and State read at the start, so any change made in between makes it touch no row.
std::string RetryJob(JobStore& store, std::string_view jobNo, double now) {
  const std::optional<TJob> job = store.FindJob(jobNo);
  if (!job) return Quoted(jobNo) + " does not exist";
  if (job->Kind == JobKind::Direct)
    return Quoted(jobNo) + " was processed directly by its client; submit it again there";
  switch (job->State) {
    case JobState::Running:
      return Quoted(jobNo) + " is running";
    case JobState::Cancelled:
      return Quoted(jobNo) + " is cancelled";
    // Waiting is allowed because a periodic job goes back to waiting for its next run after a run
    // fails.
    case JobState::Waiting:
    case JobState::Finished:
      break;
    default:
      return Quoted(jobNo) + " has not run yet";
  }
  // The last run that came to an end; interrupted runs are made again by the scheduler itself.
  const std::vector<TRun> runs = store.Runs(jobNo);
  const TRun* last = nullptr;
  // Walks the run list from its end and stops at the first run that succeeded or failed. Runs in
  // any other status are skipped.
  for (auto run = runs.rbegin(); run != runs.rend() && last == nullptr; ++run)
    if (run->Status == RunStatus::Succeeded || run->Status == RunStatus::Failed) last = &*run;
  if (last == nullptr) return Quoted(jobNo) + " has not run yet";
  // Both must say the run failed. After a retried run succeeds, the job's Result is no longer "F"
  // and the retry is refused.
  if (last->Status != RunStatus::Failed || job->Result != "F")
    return "The last run of job " + std::string(jobNo) + " did not fail";
  // A periodic job is set due at its failed run's own date. For example, a run due 2024-05-02
  // 06:00 that is retried at 12:00 becomes due at 06:00, which has already passed, so the
  // scheduler makes it at once with that date. Every other job is due now.
  const double due = job->Kind == JobKind::Periodic && last->RunDate > 0 ? last->RunDate : now;
  // RUNS drops by one, never below 0, so the repeated run is not counted twice. For example, 1
  // becomes 0, and after the retried run it is 1 again. CLAIM and STATE must still equal what was
  // read, or nothing changes.
  if (store.Connection().Execute(
          "UPDATE JSJOB SET STATE = 'W', DUEAT = :DUEAT, RESULT = '', CLAIM = CLAIM + 1, "
          "RUNS = CASE WHEN RUNS > 0 THEN RUNS - 1 ELSE 0 END WHERE JOBNO = :JOBNO AND "
          "CLAIM = :CLAIM AND STATE = :STATE",
          {{"DUEAT", Text(MomentText(due))},
           {"JOBNO", Text(jobNo)},
           {"CLAIM", Variant(job->Claim)},
           {"STATE", Text(std::string(1, static_cast<char>(job->State)))}}) != 1)
    return Quoted(jobNo) + " changed meanwhile; look at it again";
  return {};
}

// The returned object borrows the store, which must outlive it.
std::unique_ptr<IJobAdministration> StoreAdministration(JobStore& store,
                                                        std::function<double()> now) {
  return std::make_unique<StoreAdmin>(store, std::move(now));
}

std::unique_ptr<IJobAdministration> ServerAdministration(Variant server, std::string key) {
  return std::make_unique<ServerAdmin>(std::move(server), std::move(key));
}

// Fields are written in the order LineOf reads them back. Kind and State go out as one-letter
// texts.
Variant PackJobLines(const std::vector<TJobLine>& lines) {
  std::vector<Variant> rows;
  for (const TJobLine& l : lines)
    rows.push_back(automation::VarArrayOf(
        {Text(l.JobNo), Text(l.ProgramCode), Text(l.UserCode), Text(l.CompanyCode),
         Text(std::string(1, static_cast<char>(l.Kind))),
         Text(std::string(1, static_cast<char>(l.State))), Text(l.Result), Variant(l.DueAt),
         Variant(l.Runs), Variant(l.CreatedAt), Text(l.LastMessage)}));
  return ArrayOf(std::move(rows));
}

Variant PackJob(const std::optional<TJob>& job) {
  // An absent job becomes an empty Variant, which ServerAdmin::Job turns back into nullopt.
  if (!job) return Variant();
  const TJob& j = *job;
  // NotifyMode is placed last, at position 20, so a reader can check HighBound before it reads the
  // field.
  return automation::VarArrayOf({Text(j.JobNo),
                                 Text(std::string(1, static_cast<char>(j.Kind))),
                                 Text(std::string(1, static_cast<char>(j.State))),
                                 Text(j.ProgramCode),
                                 Text(j.ProgramType),
                                 Text(j.CompanyCode),
                                 Text(j.UserCode),
                                 Text(j.SystemDbName),
                                 Text(j.ComputerName),
                                 Text(j.Receivers),
                                 j.Request,
                                 Variant(j.DueAt),
                                 Variant(j.Runs),
                                 Variant(j.Attempts),
                                 Text(j.Owner),
                                 Text(j.Result),
                                 Text(j.LastMessage),
                                 Text(j.StatusLog),
                                 Variant(j.StatusTime),
                                 Variant(j.CreatedAt),
                                 Variant(j.NotifyMode)});
}

// The job number is left out of each row, because the caller asked for one job and fills it in
// itself.
Variant PackRuns(const std::vector<TRun>& runs) {
  std::vector<Variant> rows;
  for (const TRun& r : runs)
    rows.push_back(automation::VarArrayOf(
        {Variant(r.RunNo), Variant(r.RunDate), Variant(r.Started), Variant(r.Ended),
         Text(std::string(1, static_cast<char>(r.Status))), Text(r.Message), Text(r.Owner)}));
  return ArrayOf(std::move(rows));
}

}  // namespace jobserver
