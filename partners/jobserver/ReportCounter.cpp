/*
 * Serves the automation methods a report client calls: saved query schemes, program rights, job
 * requests and direct runs, status reports, and administration of the job store. The constructor
 * binds each method name to a member. The members keep the text of a failure in lastError_, which
 * ErrorDescript answers. Connections to the ERP database, the scheme database and the job store
 * open on first use and are kept. AS_GetRecords reads only the user and program a successful
 * LoadTable stored. On a guarded object, ExecSvrDLL and UpdateStatus1 act only on job numbers this
 * object put in owned_ when registering direct jobs.
 */
#include "ReportCounter.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "JobAdmin.h"
#include "JobRequest.h"
#include "automation/DateTime.h"
#include "db/Connection.h"
#include "os/CodePage.h"
#include "os/IniFile.h"

namespace jobserver {

using automation::CallArgs;
using automation::Variant;
using automation::VarType;

namespace {

// The only provider name AS_GetRecords accepts, compared without regard to case.
constexpr const char* kSchemeProvider = "pvdConSave";
// These are the titles of row 0 of the AS_GetRecords table, in the order the rows give Name,
// Creator, Programme, CreateDate, Paths and Values.
constexpr const char* kSchemeColumns[6] = {"NCONDITION",  "CREATOR",    "PROGRAMME",
                                           "CREATE_DATE", "SCONDITION", "VCONDITION"};

// Element i of an array argument as text, "" when the array is shorter.
std::string Field(const Variant& array, int i) {
  // A scalar or a two-dimensional value throws. Here i counts from the array's own low bound, so 0
  // is the first element whatever that bound is.
  if (automation::VarArrayDimCount(array) != 1) throw automation::Error("An array was expected");
  const automation::VariantArray& a = array.Array();
  const int at = a.LowBound() + i;
  return at <= a.HighBound() ? RequestText(a.At(at)) : std::string();
}

bool IsYes(const Variant& value) {
  // Booleans and numbers go by their truth value. Text counts as yes only for Y, y, 1, or True or
  // Yes in any case, so "N", "" and "2" read as no.
  if (value.Type() == VarType::Boolean || value.IsNumeric()) return value.AsBoolean();
  const std::string text = RequestText(value);
  return text == "Y" || text == "y" || text == "1" || os::SameText(text, "True") ||
         os::SameText(text, "Yes");
}

// A text written back to a by-reference argument in the kind the caller sent.
Variant SameKind(const Variant& sent, const std::string& text) {
  // A wide argument gets wide text back, converted from code page 936; any other kind gets 8-bit
  // text.
  if (sent.Type() == VarType::WideString) return Variant(os::AnsiToWide(text, os::CP_GBK));
  return Variant(text);
}

// Wide texts of an array made 8-bit (code page 936), at every depth.
Variant Ansi(const Variant& value) {
  // Non-text scalars pass through unchanged. An array is copied before its elements are replaced,
  // so the caller's array is left as it was.
  if (value.Type() == VarType::WideString) return Variant(RequestText(value));
  if (!value.IsArray()) return value;
  Variant copy = value;
  for (Variant& element : copy.Array().Elements()) element = Ansi(element);
  return copy;
}

// The bytes of text in a value, at every depth; `longest` the longest single text.
long long TextBytes(const Variant& value, long long& longest) {
  long long bytes = 0;
  // Wide text counts two bytes per character and 8-bit text one, so "abc" counts 6 wide and 3 as
  // 8-bit. Non-text scalars count 0, and an array sums its elements.
  if (value.Type() == VarType::WideString) {
    bytes = static_cast<long long>(value.AsWide().size()) * 2;
  } else if (value.Type() == VarType::AnsiString) {
    bytes = static_cast<long long>(value.AsAnsi().size());
  } else if (value.IsArray()) {
    long long total = 0;
    for (const Variant& element : value.Array().Elements()) total += TextBytes(element, longest);
    return total;
  }
  longest = std::max(longest, bytes);
  return bytes;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // Only spaces and tabs are removed; text made only of them becomes "".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A client's text as the log shows it: on one line, control characters written \xNN, cut after
// 80 bytes, so that no client writes lines of its own into the log.
std::string Shown(const std::string& text) {
  std::string shown;
  // A line feed in "a\nb" shows as a\x0Ab. Only the first 80 bytes are read, though escapes can
  // make the output longer. A 100-byte text shows 80 bytes followed by "...".
  for (size_t i = 0; i < text.size() && i < 80; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (text.size() > 80) shown += "...";
  return shown;
}

// The first right of a rights text is the right to use the program.
bool MayUse(const std::optional<TRights>& rights) {
  // A missing rights record or empty rights text means no use.
  return rights && !rights->Rights.empty() &&
         (rights->Rights[0] == 'Y' || rights->Rights[0] == 'y');
}

// A sum column that is NULL for no rows.
long long Number(const db::Statement& row, const char* column) {
  return static_cast<long long>(row.AsInt64(column));
}

}  // namespace

TdmReportCounter::TdmReportCounter(TJobServerSettings settings, TClock clock,
                                   std::function<void()> jobAccepted, TRunFunction run, TLog log,
                                   const std::atomic<bool>* stop)
    : jobAccepted_(std::move(jobAccepted)), stop_(stop) {
  context_.Settings = std::move(settings);
  // With no clock given, the time comes from automation::Now; with no run function given, jobs run
  // through RunJobInChild.
  context_.Clock = clock ? std::move(clock) : [] { return automation::Now(); };
  context_.Run = run ? std::move(run) : TRunFunction(RunJobInChild);
  context_.Log = std::move(log);
  // An empty name becomes host:pid, so the claims this process makes carry a name of their own.
  if (context_.Settings.Name.empty())
    context_.Settings.Name = HostName() + ":" + std::to_string(getpid());

  DefineMethod("LoadTable", [this](CallArgs a) { return LoadTable(a); });
  DefineMethod("AS_GetRecords", [this](CallArgs a) { return GetRecords(a); });
  DefineMethod("InsertConTable", [this](CallArgs a) { return InsertConTable(a); });
  DefineMethod("DeleteConTable", [this](CallArgs a) { return DeleteConTable(a); });
  DefineMethod("ChangeConName", [this](CallArgs a) { return ChangeConName(a); });
  DefineMethod("GetPower", [this](CallArgs a) { return GetPower(a); });
  // SQLType and ErrorDescript take no arguments and answer straight from the settings and from
  // lastError_.
  DefineMethod("SQLType", [this](CallArgs) { return Variant(context_.Settings.DBKind); });
  DefineMethod("Request", [this](CallArgs a) { return Request(a, false); });
  DefineMethod("Request1", [this](CallArgs a) { return Request(a, true); });
  DefineMethod("ExecSvrDLL", [this](CallArgs a) { return ExecSvrDLL(a); });
  DefineMethod("UpdateStatus1", [this](CallArgs a) { return UpdateStatus1(a); });
  DefineMethod("ErrorDescript", [this](CallArgs) { return Variant(lastError_); });

  // The administration methods take the administrator key as argument 0 and a job number as
  // argument 1; a missing job number reads as "".
  auto jobNo = [](const CallArgs& a) { return a.Count() > 1 ? RequestText(a[1]) : std::string(); };
  DefineMethod("JobList", [this](CallArgs a) {
    return AdminCall(a, [](JobStore& store) { return PackJobLines(ListJobs(store)); });
  });
  DefineMethod("JobInfo", [this, jobNo](CallArgs a) {
    return AdminCall(a, [&](JobStore& store) { return PackJob(store.FindJob(jobNo(a))); });
  });
  DefineMethod("JobRuns", [this, jobNo](CallArgs a) {
    return AdminCall(a, [&](JobStore& store) { return PackRuns(store.Runs(jobNo(a))); });
  });
  DefineMethod("CancelJob", [this, jobNo](CallArgs a) {
    return AdminCall(a, [&](JobStore& store) { return Variant(CancelJob(store, jobNo(a))); });
  });
  DefineMethod("RetryJob", [this, jobNo](CallArgs a) {
    return AdminCall(a, [&](JobStore& store) {
      // An empty text means the retry was accepted; any other text is the refusal and is passed
      // back to the caller.
      const std::string refusal = RetryJob(store, jobNo(a), context_.Clock());
      // The retried run is due now or was due before: look for it at once.
      if (refusal.empty() && jobAccepted_) jobAccepted_();
      return Variant(refusal);
    });
  });
}

TdmReportCounter::~TdmReportCounter() = default;

void TdmReportCounter::GuardClient(std::shared_ptr<TRunSlots> slots) {
  // From here on AccessRefusal applies its checks, and direct jobs must be in owned_. When slots
  // are given, ExecSvrDLL must acquire one before it runs a job.
  guarded_ = true;
  slots_ = std::move(slots);
}

void TdmReportCounter::Tell(const std::string& line) const {
  if (context_.Log) context_.Log(line);
}

db::Connection& TdmReportCounter::Erp() {
  if (!erp_) erp_ = std::make_unique<db::Connection>(context_.Settings.ErpDatabase);
  return *erp_;
}

db::Connection& TdmReportCounter::SchemeDatabase() {
  const std::string schemes = SchemeConnectionString(context_.Settings);
  // Without a separate connection string for schemes, the schemes are read from the job store's
  // own connection.
  if (schemes.empty()) return Store().Connection();
  if (!schemeDb_) schemeDb_ = std::make_unique<db::Connection>(schemes);
  return *schemeDb_;
}

std::string TdmReportCounter::AccessRefusal(const std::string& call, const std::string& user,
                                            const std::string* companyOfCall,
                                            const std::string& program) {
  // An unguarded object refuses nothing. Otherwise the checks run in order and the first failure
  // is the reason. They cover the user, the company (only for calls that pass one), the form of
  // the program code, and, when an ERP database is set, the user's row in QRNMA.
  if (!guarded_) return {};
  const std::string company = companyOfCall ? *companyOfCall : std::string();
  std::string why;
  if (user.empty()) {
    why = "it names no user";
  } else if (companyOfCall && company.empty()) {
    why = "it names no company";
  } else if (!IsProgramCode(program)) {
    why = "the program code is not made of letters and digits alone";
  } else if (!context_.Settings.ErpDatabase.empty()) {
    db::Statement row =
        Erp().Query("SELECT MA006, MA007 FROM QRNMA WHERE MA001 = :U", {{"U", Variant(user)}});
    if (!row.Next()) {
      why = "the user is not one of the ERP database's";
    } else if (companyOfCall) {
      // When MA007 is Y the user is an administrator and may act for any company in ADMMA. Any
      // other user may act only for the company in their own MA006.
      const bool administrator = Trim(row.AsString("MA007")) == "Y";
      const std::string own = Trim(row.AsString("MA006"));
      if (Erp()
              .QueryValue("SELECT COUNT(*) FROM ADMMA WHERE MA001 = :C", {{"C", Variant(company)}})
              .AsInteger() == 0)
        why = "the company is not one of the installation's";
      else if (!administrator && own != company)
        why = "the user's company is '" + own + "'";
    }
  }
  // The rights check runs whether or not an ERP database is set.
  if (why.empty() && !MayUse(Store().FindRights(user, program)))
    why = "the user has no rights on the program";
  if (why.empty()) return {};
  // The log line passes the client's texts through Shown, while the returned refusal quotes them
  // as they were sent.
  Tell("Refused " + call + " for user '" + Shown(user) + "', program '" + Shown(program) + "'" +
       (companyOfCall ? ", company '" + Shown(company) + "'" : std::string()) + ": " + why);
  return "The user '" + user + "' may not use the program '" + program + "'" +
         (companyOfCall ? " for the company '" + company + "'" : std::string());
}

std::string TdmReportCounter::QuotaRefusal(const std::string& user, long long bytes, bool job) {
  const TJobServerSettings& s = context_.Settings;
  // Only jobs in states W, R and D count. Their request sizes use DATALENGTH on SQL Server and
  // LENGTH elsewhere.
  db::Statement jobs = Store().Connection().Query(
      std::string("SELECT COUNT(*) N, SUM(") +
          (Store().Connection().GetDialect() == db::Dialect::SqlServer ? "DATALENGTH" : "LENGTH") +
          "(REQUEST)) B FROM JSJOB WHERE USERCODE = :U AND STATE IN ('W', 'R', 'D')",
      {{"U", Variant(user)}});
  long long count = 0, held = 0;
  if (jobs.Next()) {
    count = Number(jobs, "N");
    held = Number(jobs, "B");
  }
  db::Connection& schemes = SchemeDatabase();
  const char* length = schemes.GetDialect() == db::Dialect::SqlServer ? "DATALENGTH" : "LENGTH";
  // The user's saved schemes count toward the same byte limit as their unfinished jobs.
  db::Statement kept = schemes.Query(std::string("SELECT SUM(") + length + "(NCONDITION) + " +
                                         length + "(SCONDITION) + " + length +
                                         "(VCONDITION)) B FROM GENES WHERE CREATOR = :U",
                                     {{"U", Variant(user)}});
  if (kept.Next()) held += Number(kept, "B");
  const auto why = [&](const std::string& who) -> std::string {
    // The count check runs only for jobs. With MaxJobsPerUser 10 and 10 unfinished jobs, 10 + 1 >
    // 10 refuses the call.
    if (job && count + 1 > s.MaxJobsPerUser)
      return "The user '" + who + "' has " + std::to_string(count) +
             " unfinished jobs, as many as a user may have";
    // With 900 bytes held, a 200-byte addition and MaxBytesPerUser 1000, 1100 > 1000 refuses the
    // call.
    if (held + bytes > s.MaxBytesPerUser)
      return "The user '" + who + "' keeps " + std::to_string(held) +
             " bytes of schemes and jobs; this would take more than the " +
             std::to_string(s.MaxBytesPerUser) + " a user may keep";
    return {};
  };
  const std::string refusal = why(user);
  // The text is built a second time with the name made printable for the log; the caller gets the
  // raw name.
  if (!refusal.empty()) Tell("Refused: " + why(Shown(user)));
  return refusal;
}

void TdmReportCounter::CheckSize(const Variant& value, const char* what) const {
  long long longest = 0;
  const long long bytes = TextBytes(value, longest);
  // Two limits apply: the longest single text, and the sum of all texts. Both use TextBytes, so
  // wide text counts double.
  if (longest > context_.Settings.MaxValueBytes)
    throw automation::Error(std::string(what) + " holds a text of " + std::to_string(longest) +
                            " bytes; a text may have " +
                            std::to_string(context_.Settings.MaxValueBytes) + " at most");
  if (bytes > context_.Settings.MaxRequestBytes)
    throw automation::Error(std::string(what) + " holds " + std::to_string(bytes) +
                            " bytes of text; it may hold " +
                            std::to_string(context_.Settings.MaxRequestBytes) + " at most");
}

JobStore& TdmReportCounter::Store() {
  if (!store_)
    store_ = std::make_unique<JobStore>(context_.Settings.Store,
                                        SchemeConnectionString(context_.Settings));
  return *store_;
}

// ---- Schemes ------------------------------------------------------------------------------------

Variant TdmReportCounter::SchemeCall(const std::function<std::string()>& call) {
  try {
    // A refusal returns as text rather than as an exception, and an empty text means the call
    // succeeded. A success does not clear lastError_.
    const std::string refusal = call();
    if (!refusal.empty()) lastError_ = refusal;
    return Variant(refusal);
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return Variant(lastError_);
  }
}

Variant TdmReportCounter::LoadTable(CallArgs a) {
  try {
    // loaded_ is cleared first, so a refused or failing call leaves AS_GetRecords with an empty
    // table rather than the previous user's schemes.
    loaded_ = false;
    loadedUser_ = Field(a[0], 0);
    loadedProgram_ = Field(a[0], 1);
    const std::string refusal = AccessRefusal("LoadTable", loadedUser_, nullptr, loadedProgram_);
    if (!refusal.empty()) throw automation::Error(refusal);
    loaded_ = true;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    throw;
  }
  return Variant();
}

Variant TdmReportCounter::GetRecords(CallArgs a) {
  const std::string provider = a.Count() > 0 ? RequestText(a[0]) : std::string();
  if (!os::SameText(provider, kSchemeProvider)) {
    lastError_ = "The provider '" + provider + "' is not served here";
    throw automation::Error(lastError_);
  }
  std::vector<TScheme> schemes;
  try {
    if (loaded_) schemes = Store().Schemes(loadedUser_, loadedProgram_);
  } catch (const std::exception& e) {
    lastError_ = e.what();
    throw automation::Error(lastError_);
  }
  // Row 0 holds the titles and each scheme takes a row from 1 on, so 3 schemes make rows 0 to 3;
  // the columns are 0 to 5.
  Variant table = automation::VarArrayCreate({{0, static_cast<int>(schemes.size())}, {0, 5}});
  for (int c = 0; c < 6; ++c) table.ElementAt(0, c) = Variant(kSchemeColumns[c]);
  for (size_t r = 0; r < schemes.size(); ++r) {
    const TScheme& s = schemes[r];
    const std::string* cells[6] = {&s.Name,       &s.Creator, &s.Programme,
                                   &s.CreateDate, &s.Paths,   &s.Values};
    for (int c = 0; c < 6; ++c) table.ElementAt(static_cast<int>(r) + 1, c) = Variant(*cells[c]);
  }
  return table;
}

Variant TdmReportCounter::InsertConTable(CallArgs a) {
  return SchemeCall([&] {
    const Variant& r = a[0];
    // The array holds name, creator, create date, programme, paths and values, in that order.
    // Elements 2 and 3 trade places to fit TScheme's order.
    TScheme s{Field(r, 0), Field(r, 1), Field(r, 3), Field(r, 2), Field(r, 4), Field(r, 5)};
    if (s.Name.find_first_not_of(" \t") == std::string::npos)
      return std::string("The scheme name is blank");
    if (s.Creator.empty() || s.Programme.empty())
      return std::string("The scheme names no user or no program");
    std::string refusal = AccessRefusal("InsertConTable", s.Creator, nullptr, s.Programme);
    if (!refusal.empty()) return refusal;
    CheckSize(r, "The scheme");
    const automation::VariantArray& fields = r.Array();
    // A seventh element reading as yes lets an existing scheme of the same name be replaced.
    const bool replace =
        fields.HighBound() >= fields.LowBound() + 6 && IsYes(fields.At(fields.LowBound() + 6));
    refusal = QuotaRefusal(
        s.Creator, static_cast<long long>(s.Name.size() + s.Paths.size() + s.Values.size()), false);
    if (!refusal.empty()) return refusal;
    return Store().InsertScheme(s, replace);
  });
}

Variant TdmReportCounter::DeleteConTable(CallArgs a) {
  return SchemeCall([&] {
    // Argument 0 holds the scheme's name, user and program.
    const std::string refusal =
        AccessRefusal("DeleteConTable", Field(a[0], 1), nullptr, Field(a[0], 2));
    if (!refusal.empty()) return refusal;
    return Store().DeleteScheme(Field(a[0], 0), Field(a[0], 1), Field(a[0], 2));
  });
}

Variant TdmReportCounter::ChangeConName(CallArgs a) {
  return SchemeCall([&] {
    const std::string user = Field(a[0], 1), program = Field(a[0], 2);
    // Argument 1 holds the new name, user and program. A change of user or program is refused
    // before any access check runs.
    if (Field(a[1], 1) != user || Field(a[1], 2) != program)
      return std::string("A scheme keeps its user and program when it is renamed");
    const std::string refusal = AccessRefusal("ChangeConName", user, nullptr, program);
    if (!refusal.empty()) return refusal;
    const std::string newName = Field(a[1], 0);
    if (newName.find_first_not_of(" \t") == std::string::npos)
      return std::string("The scheme name is blank");
    CheckSize(Variant(newName), "The scheme name");
    return Store().RenameScheme(Field(a[0], 0), newName, user, program);
  });
}

// ---- Rights -------------------------------------------------------------------------------------

Variant TdmReportCounter::GetPower(CallArgs a) {
  try {
    std::string database, user, program;
    // GetPower takes either one array of database, user and program, or the three as separate
    // arguments.
    if (a.Count() == 1 && a[0].IsArray()) {
      database = Field(a[0], 0);
      user = Field(a[0], 1);
      program = Field(a[0], 2);
    } else {
      database = a.Count() > 0 ? RequestText(a[0]) : std::string();
      user = a.Count() > 1 ? RequestText(a[1]) : std::string();
      program = a.Count() > 2 ? RequestText(a[2]) : std::string();
    }
    // A user this server does not serve reads as a user without rights.
    std::optional<TRights> rights;
    // A refused user gets an answer with no rights rather than an exception.
    if (AccessRefusal("GetPower", user, nullptr, program).empty())
      rights = Store().FindRights(user, program);
    // Element 0 says whether rights were found. Element 1 joins database, user, program and rights
    // with commas. Elements 2 and 3 hold the user and program, and element 4 the base limit.
    Variant answer = automation::VarArrayCreate({{0, 5}});
    answer[0] = Variant(rights.has_value());
    answer[1] = Variant(database + "," + user + "," + program + "," +
                        (rights ? rights->Rights : std::string()));
    answer[2] = Variant(user);
    answer[3] = Variant(program);
    answer[4] = Variant(rights ? rights->BaseLimit : std::string());
    const std::vector<std::string> params =
        rights ? rights->LimitParams : std::vector<std::string>{};
    Variant list = automation::VarArrayCreate({{0, static_cast<int>(params.size())}});
    // Element 0 of the list is its count, followed by the parameters; two parameters p1 and p2
    // give [2, p1, p2].
    list[0] = Variant(static_cast<int>(params.size()));
    for (size_t i = 0; i < params.size(); ++i) list[static_cast<int>(i) + 1] = Variant(params[i]);
    answer[5] = list;
    return answer;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    throw automation::Error(lastError_);
  }
}

// ---- Jobs ---------------------------------------------------------------------------------------

Variant TdmReportCounter::Request(CallArgs a, bool direct) {
  try {
    // Any failure makes the answer the text "ERROR", and the reason is left for ErrorDescript.
    if (a.Count() < 1) throw RequestError("The job request is missing");
    const Variant& request = a[0];
    CheckSize(request, "The job request");
    if (direct && a.Count() > 1) CheckSize(a[1], "The computer name");
    const TJobFacts facts = CheckJobRequest(request);
    if (direct && facts.Periodic)
      throw RequestError("A periodic job cannot be processed directly; queue it with Request");
    std::string refusal = AccessRefusal(direct ? "Request1" : "Request", facts.UserCode,
                                        &facts.CompanyCode, facts.ProgramCode);
    if (refusal.empty())
      refusal =
          QuotaRefusal(facts.UserCode, static_cast<long long>(EncodeRequest(request).size()), true);
    if (!refusal.empty()) throw RequestError(refusal);
    const double now = context_.Clock();
    TJob job;
    job.ProgramCode = facts.ProgramCode;
    job.ProgramType = facts.ProgramType;
    job.CompanyCode = facts.CompanyCode;
    job.UserCode = facts.UserCode;
    job.SystemDbName = facts.SystemDbName;
    job.Receivers = facts.Receivers;
    job.NotifyMode = facts.NotifyMode;
    // A 7.0 client that processes a job directly tells its user itself and writes no tasks.
    if (direct && facts.NotifyMode != 0) job.Receivers.clear();
    job.Request = request;
    if (direct) {
      job.Kind = JobKind::Direct;
      job.State = JobState::Registered;
      job.ComputerName = a.Count() > 1 ? RequestText(a[1]) : std::string();
    } else {
      job.State = JobState::Waiting;
      // A periodic job is due at its first computed run, and an at-moment job at the moment it
      // asked for. Real-time and queued jobs are due at once.
      if (facts.Periodic) {
        job.Kind = JobKind::Periodic;
        job.DueAt = FirstPeriodicRun(facts);
      } else if (facts.Mode == RunMode::AtMoment) {
        job.Kind = JobKind::AtMoment;
        job.DueAt = facts.RunMoment;
      } else {
        job.Kind = facts.Mode == RunMode::RealTime ? JobKind::RealTime : JobKind::Queue;
        job.DueAt = now;
      }
    }
    const std::string jobNo = Store().AddJob(std::move(job), now);
    // Only direct jobs become this object's to run and report. Queued jobs instead wake the
    // scheduler through jobAccepted_.
    if (direct) owned_.insert(jobNo);
    if (!direct && jobAccepted_) jobAccepted_();
    return Variant(jobNo);
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return Variant("ERROR");
  }
}

Variant TdmReportCounter::ExecSvrDLL(CallArgs a) {
  try {
    if (a.Count() < 11) throw automation::Error("ExecSvrDLL needs its twelve arguments");
    TJobRunArgs run;
    // The arguments are read as: 0 job number, 1 program, 2 reserved, 3 company, 4 user, 6 program
    // type, 7 database, 8 values, 10 run number, and 11 an optional product code.
    run.JobNo = RequestText(a[0]);
    const std::string program = RequestText(a[1]);
    run.Reserved = RequestText(a[2]);
    run.Company = RequestText(a[3]);
    run.User = RequestText(a[4]);
    run.ProgramType = RequestText(a[6]);
    run.Database = RequestText(a[7]);
    // The values are passed on with wide text turned to code page 936.
    run.Values = Ansi(a[8]);
    run.RunNo = RequestText(a[10]);
    run.ProductCode =
        a.Count() > 11 && !a[11].IsEmpty() ? a[11].AsInteger() : context_.Settings.ProductCode;
    run.UICodePage = context_.Settings.UICodePage;
    if (program.empty()) throw automation::Error("ExecSvrDLL names no program");
    if (!IsProgramCode(program))
      throw automation::Error("The program code is not made of letters and digits alone");
    // All the arguments, as sent, are checked for size as one array and stored as the request if
    // the job is registered here.
    std::vector<Variant> sent(a.values.begin(), a.values.end());
    const Variant arguments = automation::VarArrayOf(std::move(sent));
    CheckSize(arguments, "The run's arguments");
    const std::string refusal = AccessRefusal("ExecSvrDLL", run.User, &run.Company, program);
    if (!refusal.empty()) throw automation::Error(refusal);

    JobStore& store = Store();
    const double now = context_.Clock();
    std::optional<TJob> job;
    if (!run.JobNo.empty()) job = store.FindJob(run.JobNo);
    // An unguarded object runs any stored job of the right kind.
    if (job && guarded_) {
      // Another client's job is not this one's to run, nor a job of another program or user.
      if (owned_.count(run.JobNo) == 0) {
        Tell("Refused ExecSvrDLL of job " + Shown(run.JobNo) +
             ": it was not registered by its caller");
        throw automation::Error("The job " + run.JobNo + " was not registered on this connection");
      }
      if (!os::SameText(job->ProgramCode, program) || Trim(job->UserCode) != Trim(run.User) ||
          Trim(job->CompanyCode) != Trim(run.Company))
        throw automation::Error("The job " + run.JobNo +
                                " was registered for another program, user or company");
    }
    // An empty job number, or one the store does not know, registers a new direct job.
    if (!job) {
      // A run the client did not register first is registered now, so that it has a number
      // and a record like every other run.
      const std::string quota =
          QuotaRefusal(run.User, static_cast<long long>(EncodeRequest(arguments).size()), true);
      if (!quota.empty()) throw automation::Error(quota);
      TJob fresh;
      fresh.Kind = JobKind::Direct;
      fresh.State = JobState::Registered;
      fresh.ProgramCode = program;
      fresh.ProgramType = run.ProgramType;
      fresh.CompanyCode = run.Company;
      fresh.UserCode = run.User;
      fresh.SystemDbName = run.Database;
      fresh.Request = arguments;
      run.JobNo = store.AddJob(fresh, now);
      owned_.insert(run.JobNo);
      job = store.FindJob(run.JobNo);
      if (!job) throw automation::Error("The job " + run.JobNo + " was not stored");
    }
    if (job->Kind != JobKind::Direct)
      throw automation::Error("The job " + run.JobNo + " is not registered for direct processing");
    // The run takes one of the server's workers, as the scheduler's runs do.
    if (slots_ && !slots_->Acquire(std::chrono::milliseconds(
                                       static_cast<long long>(context_.Settings.RunWait * 1000)),
                                   {}, std::chrono::milliseconds(1000), stop_)) {
      Tell("Job " + Shown(run.JobNo) + ": no worker came free for the client's run within " +
           std::to_string(static_cast<long long>(context_.Settings.RunWait)) + " s");
      throw automation::Error("The job server is running as many jobs as it may (" +
                              std::to_string(slots_->Count()) +
                              ") and none ended in time; try again later");
    }
    // Once a worker is acquired, it is released on every exit from here, thrown errors included.
    // When no slots were given, nothing is released.
    struct Slot {
      TRunSlots* slots;
      ~Slot() {
        if (slots) slots->Release();
      }
    } slot{slots_.get()};
    const std::optional<TClaim> claim = store.ClaimRegistered(
        run.JobNo, context_.Settings.Name, now, now + context_.Settings.Lease / 86400.0);
    if (!claim) throw automation::Error("The job " + run.JobNo + " is running or has run already");
    // The job number is written back into argument 0 in the kind it was sent, so a caller that
    // sent none learns the number registered.
    a[0] = SameKind(a[0], run.JobNo);
    const TJobRunOutcome outcome =
        RunClaimedJob(store, *claim, *job, FindJobLibrary(context_.Settings.WorkDLLPaths, program),
                      JobRunArray(run), {}, context_, stop_);
    if (!outcome.Succeeded) throw automation::Error(outcome.Message);
    return Variant(outcome.Message);
  } catch (const std::exception& e) {
    lastError_ = e.what();
    throw automation::Error(lastError_);
  }
}

Variant TdmReportCounter::UpdateStatus1(CallArgs a) {
  try {
    // The arguments are: job number, log text, an optional time, and an optional success flag.
    const std::string jobNo = a.Count() > 0 ? RequestText(a[0]) : std::string();
    const std::string log = a.Count() > 1 ? RequestText(a[1]) : std::string();
    if (a.Count() > 1) CheckSize(a[1], "The status log");
    double time = context_.Clock();
    // A date or number in argument 2 replaces the clock's time.
    if (a.Count() > 2 && (a[2].Type() == VarType::Date || a[2].IsNumeric())) time = a[2].AsDouble();
    // A fourth argument false: the client's run failed (clients that do not send it report
    // runs that succeeded).
    bool succeeded = true;
    if (a.Count() > 3 && !a[3].IsEmpty() && !a[3].IsNull()) succeeded = a[3].AsBoolean();
    if (guarded_) {
      const std::optional<TJob> job = Store().FindJob(jobNo);
      if (!job) {
        lastError_ = "The job '" + jobNo + "' is not known";
        return Variant(false);
      }
      // The status of a job is its owner's to report; and only the job's own run on this server
      // finishes it as succeeded: a client on the network may give up a job it registered, but
      // not report a run that never was.
      if (owned_.count(jobNo) == 0) {
        Tell("Refused UpdateStatus1 of job " + Shown(jobNo) +
             ": it was not registered by its caller");
        lastError_ = "The job " + jobNo + " was not registered on this connection";
        return Variant(false);
      }
      // A job still registered has not been run, so the only report its owner can make is a
      // failure.
      if (job->State == JobState::Registered && succeeded) {
        Tell("Refused UpdateStatus1 of job " + Shown(jobNo) +
             ": it reports a run that was not made");
        lastError_ = "The job " + jobNo + " has not run; only its run can finish it";
        return Variant(false);
      }
      // The guarded path asks for no finishedNow and tells no recipients here.
      if (!Store().ReportStatus(jobNo, log, time, nullptr, succeeded)) {
        lastError_ = "The job '" + jobNo + "' is not known";
        return Variant(false);
      }
      return Variant(true);
    }
    bool finishedNow = false;
    if (!Store().ReportStatus(jobNo, log, time, &finishedNow, succeeded)) {
      lastError_ = "The job '" + jobNo + "' is not known";
      return Variant(false);
    }
    // A direct job its client ran itself in its own process ends with this report: its
    // recipients hear of it now.
    if (finishedNow) {
      if (std::optional<TJob> job = Store().FindJob(jobNo)) NotifyRecipients(context_, *job, log);
    }
    return Variant(true);
  } catch (const std::exception& e) {
    lastError_ = e.what();
    throw automation::Error(lastError_);
  }
}

// ---- Administration -----------------------------------------------------------------------------

Variant TdmReportCounter::AdminCall(CallArgs a, const std::function<Variant(JobStore&)>& call) {
  try {
    const std::string& key = context_.Settings.AdminKey;
    // An empty key turns off every administration method.
    if (key.empty()) throw automation::Error("This job server takes no administration calls");
    const std::string given = a.Count() > 0 ? RequestText(a[0]) : std::string();
    // Compared in full whatever the first difference, so the time taken tells nothing.
    unsigned char difference = given.size() == key.size() ? 0 : 1;
    for (size_t i = 0; i < given.size(); ++i)
      difference |= static_cast<unsigned char>(given[i] ^ key[i % key.size()]);
    if (difference != 0) throw automation::Error("The administrator key is not this job server's");
    return call(Store());
  } catch (const std::exception& e) {
    lastError_ = e.what();
    throw automation::Error(lastError_);
  }
}

extern "C" automation::DispatchObject* CreateReportCounter(const char* /*className*/) {
  // The class name is ignored. GuardClient is not called on this object, so it applies no access
  // checks or ownership rules.
  TJobServerSettings settings = ReadJobServerSettings();
  // A client's own object claims the runs it makes under the client's name.
  settings.Name = HostName() + ":client:" + std::to_string(getpid());
  return new TdmReportCounter(std::move(settings));
}

}  // namespace jobserver
