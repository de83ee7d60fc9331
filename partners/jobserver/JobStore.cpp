/*
 * Keeps the job server's lasting state in SQL tables on SQLite or SQL Server: condition schemes
 * (GENES), user rights, a per-day job counter, jobs, their runs and the names of running daemons.
 * Missing tables and columns are created when a store is opened for writing. Jobs move between
 * states through guarded updates: AddJob inserts one, Claim or ClaimRegistered make it running
 * under an owner and a lease, and Renew extends that lease. Finish, the Release calls or
 * ReportStatus then end the run or hand it back. Each update that changes ownership checks the
 * CLAIM counter it expects, so a holder whose claim moved on can no longer renew or finish.
 */
#include "JobStore.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "JobRequest.h"
#include "db/Connection.h"
#include "net/Wire.h"
#include "os/AsciiCase.h"

namespace jobserver {

using automation::Variant;

namespace {

// Ends every entry of LIMITPARAMS; JoinParams writes it after each parameter and SplitParams cuts
// on it.
constexpr char kParamSeparator = '\x03';

// The tables, written once for both dialects: {TEXT} is a long text, {NAME} a short one.
struct TableDef {
  const char* name;
  const char* columns;
};
// CreateTables creates only the entries its caller names, so a separate scheme database gets GENES
// alone and the store gets the rest.
constexpr TableDef kTables[] = {
    {"GENES",
     "NCONDITION {NAME} NOT NULL, CREATOR {NAME} NOT NULL, PROGRAMME {NAME} NOT NULL, "
     "CREATE_DATE {NAME} NOT NULL, SCONDITION {TEXT} NOT NULL, VCONDITION {TEXT} NOT NULL, "
     "PRIMARY KEY (CREATOR, PROGRAMME, NCONDITION)"},
    {"JSRIGHT",
     "USERCODE {NAME} NOT NULL, PROGRAMCODE {NAME} NOT NULL, RIGHTS {NAME} NOT NULL, "
     "BASELIMIT {TEXT} NOT NULL, LIMITPARAMS {TEXT} NOT NULL, PRIMARY KEY (USERCODE, PROGRAMCODE)"},
    {"JSCOUNTER", "DAY {NAME} NOT NULL PRIMARY KEY, LASTNO INTEGER NOT NULL"},
    {"JSJOB",
     "JOBNO {NAME} NOT NULL PRIMARY KEY, KIND CHAR(1) NOT NULL, STATE CHAR(1) NOT NULL, "
     "PROGRAMCODE {NAME} NOT NULL, PROGRAMTYPE {NAME} NOT NULL, COMPANY {NAME} NOT NULL, "
     "USERCODE {NAME} NOT NULL, SYSTEMDB {NAME} NOT NULL, COMPUTER {NAME} NOT NULL, "
     "RECEIVERS {TEXT} NOT NULL, REQUEST {TEXT} NOT NULL, DUEAT {NAME} NULL, "
     "RUNS INTEGER NOT NULL, ATTEMPTS INTEGER NOT NULL, CLAIM INTEGER NOT NULL, OWNER {NAME} NULL, "
     "LEASE {NAME} NULL, RESULT {NAME} NOT NULL, LASTMESSAGE {TEXT} NOT NULL, "
     "STATUSLOG {TEXT} NOT NULL, STATUSTIME {NAME} NOT NULL, CREATED {NAME} NOT NULL, "
     "NOTIFYMODE INTEGER NOT NULL DEFAULT 0"},
    {"JSRUN",
     "JOBNO {NAME} NOT NULL, RUNNO INTEGER NOT NULL, RUNDATE {NAME} NOT NULL, "
     "STARTED {NAME} NOT NULL, ENDED {NAME} NOT NULL, STATUS CHAR(1) NOT NULL, "
     "MESSAGE {TEXT} NOT NULL, OWNER {NAME} NOT NULL, PRIMARY KEY (JOBNO, RUNNO)"},
    {"JSDAEMON",
     "NAME {NAME} NOT NULL PRIMARY KEY, COMPUTER {NAME} NOT NULL, PROCESS {NAME} NOT NULL, "
     "STARTED {NAME} NOT NULL"},
};

// Columns added to a table after stores were made without them: an older store gets them with
// their default when it opens.
struct AddedColumn {
  const char* table;
  const char* column;
  const char* definition;
};
constexpr AddedColumn kAddedColumns[] = {
    {"JSJOB", "NOTIFYMODE", "INTEGER NOT NULL DEFAULT 0"},
};

// The tables without which a database is not a job store.
constexpr const char* kStoreTables[] = {"JSRIGHT", "JSCOUNTER", "JSJOB", "JSRUN"};

// Replaces every placeholder. The search resumes after the inserted text, so that text is never
// scanned again. For example "{NAME} NOT NULL" becomes "NVARCHAR(100) NOT NULL" on SQL Server and
// "VARCHAR(100) NOT NULL" on SQLite.
std::string Expand(std::string text, bool sqlServer) {
  auto replace = [&text](const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  replace("{TEXT}", sqlServer ? "NVARCHAR(MAX)" : "TEXT");
  replace("{NAME}", sqlServer ? "NVARCHAR(100)" : "VARCHAR(100)");
  return text;
}

// Wraps text as a string Variant for binding as a named parameter.
Variant Text(std::string_view text) {
  return Variant(std::string(text));
}

// A moment for a column that may be NULL.
Variant MomentOrNull(double moment) {
  // Moments of 0 or less are stored as NULL. A NULL DUEAT never satisfies the due comparisons in
  // DueJobs, Claim and NextDue.
  return moment > 0 ? Variant(MomentText(moment)) : Variant::Null();
}

// For {"a", "b"} this gives "a", separator, "b", separator, and an empty list gives "".
std::string JoinParams(const std::vector<std::string>& params) {
  std::string text;
  for (const std::string& p : params) text += p + kParamSeparator;
  return text;
}

// Cuts at each separator; a piece after the last separator is kept only if it is not empty. The
// output of JoinParams splits back to the same list, even when entries are empty: {"a", ""} joins
// to "a" plus two separators and splits to {"a", ""}.
std::vector<std::string> SplitParams(const std::string& text) {
  std::vector<std::string> params;
  size_t start = 0;
  for (size_t at = text.find(kParamSeparator); at != std::string::npos;
       at = text.find(kParamSeparator, start)) {
    params.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  if (start < text.size()) params.push_back(text.substr(start));
  return params;
}

// The row must carry every column read here, as SELECT * does. KIND and STATE take the first
// character of their text, and an empty text gives '\0'.
TJob JobOf(const db::Statement& row) {
  TJob job;
  job.JobNo = row.AsString("JOBNO");
  job.Kind = static_cast<JobKind>(row.AsString("KIND").c_str()[0]);
  job.State = static_cast<JobState>(row.AsString("STATE").c_str()[0]);
  job.ProgramCode = row.AsString("PROGRAMCODE");
  job.ProgramType = row.AsString("PROGRAMTYPE");
  job.CompanyCode = row.AsString("COMPANY");
  job.UserCode = row.AsString("USERCODE");
  job.SystemDbName = row.AsString("SYSTEMDB");
  job.ComputerName = row.AsString("COMPUTER");
  job.Receivers = row.AsString("RECEIVERS");
  // A store too old for the column, read without changing it, holds 9.0 requests only.
  job.NotifyMode = row.FieldIndex("NOTIFYMODE") >= 0 ? row.AsInteger("NOTIFYMODE") : 0;
  // DecodeRequest throws on stored text that is not an even-length hexadecimal string, so reading
  // such a row throws instead of returning a job.
  job.Request = DecodeRequest(row.AsString("REQUEST"));
  job.DueAt = MomentFromText(row.AsString("DUEAT"));
  job.Runs = row.AsInteger("RUNS");
  job.Attempts = row.AsInteger("ATTEMPTS");
  job.Claim = row.AsInteger("CLAIM");
  job.Owner = row.AsString("OWNER");
  job.LeaseUntil = MomentFromText(row.AsString("LEASE"));
  job.Result = row.AsString("RESULT");
  job.LastMessage = row.AsString("LASTMESSAGE");
  job.StatusLog = row.AsString("STATUSLOG");
  job.StatusTime = MomentFromText(row.AsString("STATUSTIME"));
  job.CreatedAt = MomentFromText(row.AsString("CREATED"));
  return job;
}

}  // namespace

// Serializes the Variant with default wire limits, then writes each byte as two lowercase
// hexadecimal digits, high nibble first. For example byte 0x3F becomes "3f", and the text is
// always twice the byte count.
std::string EncodeRequest(const Variant& request) {
  static const char* digits = "0123456789abcdef";
  const std::string bytes = net::EncodeVariant(request, net::WireLimits{});
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

// Inverse of EncodeRequest, accepting either letter case. Empty text gives an empty Variant. Odd
// length or a character that is not a hex digit throws automation::Error before any decoding.
Variant DecodeRequest(std::string_view text) {
  if (text.empty()) return Variant();
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw automation::Error("The stored request is not hexadecimal text");
  };
  if (text.size() % 2 != 0) throw automation::Error("The stored request is cut short");
  std::string bytes(text.size() / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(nibble(text[2 * i]) * 16 + nibble(text[2 * i + 1]));
  return net::DecodeVariant(bytes, net::WireLimits{});
}

namespace {

// Creates the missing tables of `names` on a connection.
// The store's own file runs in write-ahead-log mode; another database keeps its journal.
void CreateTables(db::Connection& c, const std::vector<std::string>& names, bool ownFile) {
  const bool sqlServer = c.GetDialect() == db::Dialect::SqlServer;
  if (!sqlServer) {
    // Commits reach the disk before the caller hears of them; readers never wait for writers.
    if (ownFile) c.Execute("PRAGMA journal_mode=WAL");
    c.Execute("PRAGMA synchronous=FULL");
  }
  // Table, column and index creation share one transaction. A throw leaves it uncommitted, and
  // CreateTablesWaiting rolls it back before another attempt.
  db::Transaction t(c);
  for (const TableDef& table : kTables) {
    if (std::find(names.begin(), names.end(), table.name) == names.end()) continue;
    const std::string columns = "(" + Expand(table.columns, sqlServer) + ")";
    // The OBJECT_ID test makes creation conditional on SQL Server, as IF NOT EXISTS does on
    // SQLite, so opening a store that already exists is harmless.
    if (sqlServer)
      c.Execute(std::string("IF OBJECT_ID(N'") + table.name + "') IS NULL CREATE TABLE " +
                table.name + " " + columns);
    else
      c.Execute(std::string("CREATE TABLE IF NOT EXISTS ") + table.name + " " + columns);
  }
  for (const AddedColumn& added : kAddedColumns) {
    if (std::find(names.begin(), names.end(), added.table) == names.end()) continue;
    const std::string table = added.table, column = added.column;
    const std::string add = "ALTER TABLE " + table + " ADD " + column + " " + added.definition;
    if (sqlServer) {
      c.Execute("IF COL_LENGTH(N'" + table + "', N'" + column + "') IS NULL " + add);
      continue;
    }
    bool present = false;
    // The column list is compared case-insensitively and closed before the ALTER runs on the same
    // connection.
    db::Statement columns = c.Query("PRAGMA table_info(" + table + ")");
    while (columns.Next()) present = present || os::SameText(columns.AsString("name"), column);
    columns.Close();
    if (!present) c.Execute(add);
  }
  // Serves the STATE and DUEAT filter of DueJobs and NextDue. It is created on SQLite only.
  if (!sqlServer && std::find(names.begin(), names.end(), "JSJOB") != names.end())
    c.Execute("CREATE INDEX IF NOT EXISTS JSJOB_DUE ON JSJOB (STATE, DUEAT)");
  t.Commit();
}

// Two daemons that open a new store at the same moment both create its tables; SQLite answers
// "database is locked" to one of them at once (switching to the write-ahead log, or a schema
// read that turns into a write), without waiting for the other. The tables are only missing
// while the first daemon creates them, so the second tries again for a while.
void CreateTablesWaiting(db::Connection& c, const std::vector<std::string>& names, bool ownFile) {
  // Up to 100 attempts 50 ms apart, about five seconds, before the last busy error escapes. Other
  // errors, and any error on SQL Server, are rethrown at once.
  for (int attempt = 1;; ++attempt) {
    try {
      CreateTables(c, names, ownFile);
      return;
    } catch (const db::Error& e) {
      const std::string text = e.what();
      const bool busy =
          text.find("locked") != std::string::npos || text.find("busy") != std::string::npos;
      if (!busy || c.GetDialect() != db::Dialect::SQLite || attempt >= 100) throw;
      // A failed attempt can leave its transaction open; it must be rolled back before the next
      // attempt can begin its own.
      if (c.InTransaction()) c.Rollback();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

}  // namespace

// Opens the store and creates whatever tables it lacks. When the scheme database is the store
// itself, either by an empty scheme string or an equal one, GENES is created here too. Otherwise
// GENES is left to the scheme database, which is not contacted yet.
JobStore::JobStore(const std::string& connectionString, const std::string& schemeConnectionString)
    : connection_(std::make_unique<db::Connection>(connectionString)) {
  const bool ownSchemes =
      schemeConnectionString.empty() || schemeConnectionString == connectionString;
  if (ownSchemes) {
    CreateTablesWaiting(*connection_,
                        {"GENES", "JSRIGHT", "JSCOUNTER", "JSJOB", "JSRUN", "JSDAEMON"}, true);
    schemes_ = connection_.get();
  } else {
    CreateTablesWaiting(*connection_, {"JSRIGHT", "JSCOUNTER", "JSJOB", "JSRUN", "JSDAEMON"},
                        true);
    // Only the connection string is kept; schemes_ is not set here, so SchemeDb opens that
    // database on first use.
    schemeConnectionString_ = schemeConnectionString;
  }
}

JobStore::JobStore(ExistingOnly, const std::string& connectionString) {
  const std::string file = db::ConnectionStringValue(connectionString, "Database");
  const std::string driver = db::ConnectionStringValue(connectionString, "Driver");
  const bool embedded = os::SameText(driver, "SQLite") || os::SameText(driver, "QSQLITE");
  const std::string what = file.empty() ? connectionString : file;
  auto refuse = [&what](const std::string& why) -> db::Error {
    return db::Error(what + " is not a job store: " + why);
  };
  // Opening a file that is not there would make it.
  std::error_code error;
  // Only SQLite drivers are checked for a file; other connection strings are opened directly.
  if (embedded && !std::filesystem::is_regular_file(file, error))
    throw refuse("there is no such file");
  connection_ = std::make_unique<db::Connection>(connectionString);
  std::vector<std::string> tables;
  try {
    db::Statement q = connection_->Query(
        connection_->GetDialect() == db::Dialect::SqlServer
            ? "SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES"
            : "SELECT name AS TABLE_NAME FROM sqlite_master WHERE type = 'table'");
    while (q.Next()) tables.push_back(q.AsString("TABLE_NAME"));
  } catch (const db::Error& e) {
    throw refuse(e.what());
  }
  for (const char* table : kStoreTables) {
    const bool found = std::any_of(tables.begin(), tables.end(), [table](const std::string& t) {
      // Only the found name is upper-cased, against the upper-case constants, so "jsjob" matches
      // JSJOB.
      return t.size() == std::strlen(table) &&
             std::equal(t.begin(), t.end(), table,
                        [](char a, char b) { return std::toupper(a) == b; });
    });
    // GENES and JSDAEMON are not required, so a store without them still opens.
    if (!found)
      throw refuse(tables.empty() ? std::string("it holds no tables")
                                  : std::string("it has no table ") + table);
  }
  // Schemes are read from the store itself in this mode.
  schemes_ = connection_.get();
}

std::unique_ptr<JobStore> JobStore::OpenExisting(const std::string& connectionString) {
  return std::unique_ptr<JobStore>(new JobStore(ExistingOnly{}, connectionString));
}

// schemes_ is set only after the open and the table creation succeed. If either throws, the next
// call tries again.
db::Connection& JobStore::SchemeDb() {
  // The scheme database opens on first use: jobs go on while it cannot be reached.
  if (schemes_ == nullptr) {
    auto c = std::make_unique<db::Connection>(schemeConnectionString_);
    CreateTablesWaiting(*c, {"GENES"}, false);
    schemeConnection_ = std::move(c);
    schemes_ = schemeConnection_.get();
  }
  return *schemes_;
}

JobStore::~JobStore() = default;

db::Connection& JobStore::Connection() {
  return *connection_;
}

// ---- Schemes ------------------------------------------------------------------------------------

std::string JobStore::InsertScheme(const TScheme& s, bool replace) {
  // Returns "" on success, or the reason it failed. The scheme database is opened even before the
  // empty-name check.
  db::Connection& c = SchemeDb();
  if (s.Name.empty()) return "The scheme has no name";
  db::Transaction t(c);
  const db::Params key = {
      {"NAME", Text(s.Name)}, {"CREATOR", Text(s.Creator)}, {"PROGRAMME", Text(s.Programme)}};
  // The delete comes first so that the transaction holds the write lock before it reads.
  const auto removed = c.Execute(
      "DELETE FROM GENES WHERE NCONDITION = :NAME AND CREATOR = :CREATOR AND PROGRAMME = "
      ":PROGRAMME",
      key);
  if (removed > 0 && !replace)
    return "The scheme '" + s.Name + "' already exists";  // rolled back with the transaction
  // Reached for a new scheme and, with replace, after the old row was deleted. Name, creator and
  // programme form the GENES primary key.
  c.Execute(
      "INSERT INTO GENES (NCONDITION, CREATOR, PROGRAMME, CREATE_DATE, SCONDITION, VCONDITION) "
      "VALUES (:NAME, :CREATOR, :PROGRAMME, :CREATE_DATE, :SCONDITION, :VCONDITION)",
      {{"NAME", Text(s.Name)},
       {"CREATOR", Text(s.Creator)},
       {"PROGRAMME", Text(s.Programme)},
       {"CREATE_DATE", Text(s.CreateDate)},
       {"SCONDITION", Text(s.Paths)},
       {"VCONDITION", Text(s.Values)}});
  t.Commit();
  return {};
}

// Runs without a transaction; a delete that matched no row is reported as a missing scheme.
std::string JobStore::DeleteScheme(std::string_view name, std::string_view user,
                                   std::string_view program) {
  const auto n = SchemeDb().Execute(
      "DELETE FROM GENES WHERE NCONDITION = :NAME AND CREATOR = :CREATOR AND PROGRAMME = "
      ":PROGRAMME",
      {{"NAME", Text(name)}, {"CREATOR", Text(user)}, {"PROGRAMME", Text(program)}});
  if (n == 0) return "The scheme '" + std::string(name) + "' does not exist";
  return {};
}

std::string JobStore::RenameScheme(std::string_view oldName, std::string_view newName,
                                   std::string_view user, std::string_view program) {
  // An empty new name is refused. An unchanged name succeeds without touching the database, even
  // when no such scheme exists.
  if (newName.empty()) return "The scheme has no name";
  if (oldName == newName) return {};
  db::Connection& c = SchemeDb();
  db::Transaction t(c);
  // One UPDATE renames only when the old scheme exists and the new name is free for that creator
  // and programme. The primary key keeps n at 0 or 1.
  const auto n = c.Execute(
      "UPDATE GENES SET NCONDITION = :NEW WHERE NCONDITION = :OLD AND CREATOR = :CREATOR AND "
      "PROGRAMME = :PROGRAMME AND NOT EXISTS (SELECT 1 FROM GENES G WHERE G.NCONDITION = :NEW "
      "AND G.CREATOR = :CREATOR AND G.PROGRAMME = :PROGRAMME)",
      {{"NEW", Text(newName)},
       {"OLD", Text(oldName)},
       {"CREATOR", Text(user)},
       {"PROGRAMME", Text(program)}});
  if (n == 1) {
    t.Commit();
    return {};
  }
  // The transaction is still uncommitted here. If the new name is taken, that is the reported
  // reason even when the old scheme is missing as well.
  if (SchemeExists(newName, user, program))
    return "The scheme '" + std::string(newName) + "' already exists";
  return "The scheme '" + std::string(oldName) + "' does not exist";
}

// Lists the schemes of one creator and programme, sorted by name.
std::vector<TScheme> JobStore::Schemes(std::string_view user, std::string_view program) {
  std::vector<TScheme> schemes;
  db::Statement q = SchemeDb().Query(
      "SELECT NCONDITION, CREATOR, PROGRAMME, CREATE_DATE, SCONDITION, VCONDITION FROM GENES "
      "WHERE CREATOR = :CREATOR AND PROGRAMME = :PROGRAMME ORDER BY NCONDITION",
      {{"CREATOR", Text(user)}, {"PROGRAMME", Text(program)}});
  while (q.Next()) {
    schemes.push_back({q.AsString("NCONDITION"), q.AsString("CREATOR"), q.AsString("PROGRAMME"),
                       q.AsString("CREATE_DATE"), q.AsString("SCONDITION"),
                       q.AsString("VCONDITION")});
  }
  return schemes;
}

// Uses schemes_ directly, so SchemeDb must already have run, as it has in RenameScheme. No row
// gives an empty value and so false.
bool JobStore::SchemeExists(std::string_view name, std::string_view user,
                            std::string_view program) {
  return !schemes_
              ->QueryValue(
                  "SELECT 1 FROM GENES WHERE NCONDITION = :NAME AND CREATOR = :CREATOR AND "
                  "PROGRAMME = :PROGRAMME",
                  {{"NAME", Text(name)}, {"CREATOR", Text(user)}, {"PROGRAMME", Text(program)}})
              .IsEmpty();
}

// ---- Rights -------------------------------------------------------------------------------------

void JobStore::SetRights(const TRights& r) {
  // An update followed, when it matched nothing, by an insert in one transaction, so the pair
  // (user, program) keeps a single row.
  db::Connection& c = *connection_;
  db::Transaction t(c);
  const db::Params values = {{"USERCODE", Text(r.UserCode)},
                             {"PROGRAMCODE", Text(r.ProgramCode)},
                             {"RIGHTS", Text(r.Rights)},
                             {"BASELIMIT", Text(r.BaseLimit)},
                             {"LIMITPARAMS", Text(JoinParams(r.LimitParams))}};
  const auto n = c.Execute(
      "UPDATE JSRIGHT SET RIGHTS = :RIGHTS, BASELIMIT = :BASELIMIT, LIMITPARAMS = :LIMITPARAMS "
      "WHERE USERCODE = :USERCODE AND PROGRAMCODE = :PROGRAMCODE",
      values);
  if (n == 0)
    c.Execute(
        "INSERT INTO JSRIGHT (USERCODE, PROGRAMCODE, RIGHTS, BASELIMIT, LIMITPARAMS) "
        "VALUES (:USERCODE, :PROGRAMCODE, :RIGHTS, :BASELIMIT, :LIMITPARAMS)",
        values);
  t.Commit();
}

std::optional<TRights> JobStore::FindRights(std::string_view user, std::string_view program) {
  // The first match wins, in this order: exact, same user with any program, any user with this
  // program, then the global "*" row. For user U1 and program P9 it tries (U1,P9), (U1,*), (*,P9),
  // (*,*).
  const std::pair<std::string_view, std::string_view> keys[] = {
      {user, program}, {user, "*"}, {"*", program}, {"*", "*"}};
  for (const auto& [u, p] : keys) {
    db::Statement q = connection_->Query(
        "SELECT USERCODE, PROGRAMCODE, RIGHTS, BASELIMIT, LIMITPARAMS FROM JSRIGHT "
        "WHERE USERCODE = :USERCODE AND PROGRAMCODE = :PROGRAMCODE",
        {{"USERCODE", Text(u)}, {"PROGRAMCODE", Text(p)}});
    if (q.Next())
      return TRights{q.AsString("USERCODE"), q.AsString("PROGRAMCODE"), q.AsString("RIGHTS"),
                     q.AsString("BASELIMIT"), SplitParams(q.AsString("LIMITPARAMS"))};
  }
  return std::nullopt;
}

// ---- Jobs ---------------------------------------------------------------------------------------

std::string JobStore::AddJob(TJob job, double now) {
  // Draws the next number of the day from JSCOUNTER and inserts the job with no runs, attempts or
  // owner.
  db::Connection& c = *connection_;
  const std::string day = YmdOf(now);
  db::Transaction t(c);
  // The counter's update takes the write lock first: two servers never draw the same number.
  if (c.Execute("UPDATE JSCOUNTER SET LASTNO = LASTNO + 1 WHERE DAY = :DAY",
                {{"DAY", Text(day)}}) == 0)
    c.Execute("INSERT INTO JSCOUNTER (DAY, LASTNO) VALUES (:DAY, 1)", {{"DAY", Text(day)}});
  // Read within the same transaction, so this is the value this call's update or insert just set.
  // The first job of a day gets 1.
  const long long number =
      c.QueryValue("SELECT LASTNO FROM JSCOUNTER WHERE DAY = :DAY", {{"DAY", Text(day)}})
          .AsDouble();
  char digits[24];
  // Six digits with zero padding: 42 becomes "000042", appended to the day text. Numbers past
  // 999999 get more digits.
  std::snprintf(digits, sizeof digits, "%06lld", number);
  job.JobNo = day + digits;
  job.CreatedAt = now;
  // Initial row: RUNS, ATTEMPTS and CLAIM are 0, OWNER and LEASE are NULL, and the result and
  // message texts are empty. STATE is whatever the caller set in job.State.
  c.Execute(
      "INSERT INTO JSJOB (JOBNO, KIND, STATE, PROGRAMCODE, PROGRAMTYPE, COMPANY, USERCODE, "
      "SYSTEMDB, COMPUTER, RECEIVERS, NOTIFYMODE, REQUEST, DUEAT, RUNS, ATTEMPTS, CLAIM, OWNER, "
      "LEASE, RESULT, LASTMESSAGE, STATUSLOG, STATUSTIME, CREATED) VALUES (:JOBNO, :KIND, :STATE, "
      ":PROGRAMCODE, :PROGRAMTYPE, :COMPANY, :USERCODE, :SYSTEMDB, :COMPUTER, :RECEIVERS, "
      ":NOTIFYMODE, :REQUEST, :DUEAT, 0, 0, 0, NULL, NULL, '', '', '', '', :CREATED)",
      {{"JOBNO", Text(job.JobNo)},
       {"KIND", Text(std::string(1, static_cast<char>(job.Kind)))},
       {"STATE", Text(std::string(1, static_cast<char>(job.State)))},
       {"PROGRAMCODE", Text(job.ProgramCode)},
       {"PROGRAMTYPE", Text(job.ProgramType)},
       {"COMPANY", Text(job.CompanyCode)},
       {"USERCODE", Text(job.UserCode)},
       {"SYSTEMDB", Text(job.SystemDbName)},
       {"COMPUTER", Text(job.ComputerName)},
       {"RECEIVERS", Text(job.Receivers)},
       {"NOTIFYMODE", Variant(job.NotifyMode)},
       {"REQUEST", Text(EncodeRequest(job.Request))},
       {"DUEAT", MomentOrNull(job.DueAt)},
       {"CREATED", Text(MomentText(now))}});
  t.Commit();
  // Only the number leaves this method; the job was taken by value, so the caller's copy gets
  // neither the number nor the creation time.
  return job.JobNo;
}

// SELECT * lets JobOf notice a store without NOTIFYMODE.
std::optional<TJob> JobStore::FindJob(std::string_view jobNo) {
  db::Statement q =
      connection_->Query("SELECT * FROM JSJOB WHERE JOBNO = :JOBNO", {{"JOBNO", Text(jobNo)}});
  if (!q.Next()) return std::nullopt;
  return JobOf(q);
}

// Runs in RUNNO order; STATUS takes the first character of its text.
std::vector<TRun> JobStore::Runs(std::string_view jobNo) {
  std::vector<TRun> runs;
  db::Statement q = connection_->Query("SELECT * FROM JSRUN WHERE JOBNO = :JOBNO ORDER BY RUNNO",
                                       {{"JOBNO", Text(jobNo)}});
  while (q.Next()) {
    TRun run;
    run.JobNo = q.AsString("JOBNO");
    run.RunNo = q.AsInteger("RUNNO");
    run.RunDate = MomentFromText(q.AsString("RUNDATE"));
    run.Started = MomentFromText(q.AsString("STARTED"));
    run.Ended = MomentFromText(q.AsString("ENDED"));
    run.Status = static_cast<RunStatus>(q.AsString("STATUS").c_str()[0]);
    run.Message = q.AsString("MESSAGE");
    run.Owner = q.AsString("OWNER");
    runs.push_back(std::move(run));
  }
  return runs;
}

// Every job number in the store, in text order.
std::vector<std::string> JobStore::JobNumbers() {
  std::vector<std::string> numbers;
  db::Statement q = connection_->Query("SELECT JOBNO FROM JSJOB ORDER BY JOBNO");
  while (q.Next()) numbers.push_back(q.AsString("JOBNO"));
  return numbers;
}

// ---- Claims -------------------------------------------------------------------------------------

std::vector<TDueJob> JobStore::DueJobs(double now, int limit) {
  // Lists waiting jobs whose due moment has passed, by due moment and then number. The comparison
  // is between moment texts, so it relies on MomentText sorting in time order.
  std::vector<TDueJob> due;
  db::Statement q = connection_->Query(
      "SELECT JOBNO, KIND, CLAIM, DUEAT FROM JSJOB WHERE STATE = 'W' AND DUEAT <= :NOW "
      "ORDER BY DUEAT, JOBNO",
      {{"NOW", Text(MomentText(now))}});
  bool queueSeen = false;
  // limit counts only the jobs kept; queue jobs skipped below do not use it up.
  while (q.Next() && static_cast<int>(due.size()) < limit) {
    TDueJob d{q.AsString("JOBNO"), static_cast<JobKind>(q.AsString("KIND").c_str()[0]),
              q.AsInteger("CLAIM"), MomentFromText(q.AsString("DUEAT"))};
    // Only the head of the queue can be claimed.
    if (d.Kind == JobKind::Queue) {
      // Because of the row order, the first queue job seen is the earliest due; every later queue
      // job is left out.
      if (queueSeen) continue;
      queueSeen = true;
    }
    due.push_back(std::move(d));
  }
  return due;
}

// Returns 0 when no waiting job has a due moment, since MIN over no rows is NULL and not text.
double JobStore::NextDue() {
  const Variant next = connection_->QueryValue(
      "SELECT MIN(DUEAT) FROM JSJOB WHERE STATE = 'W' AND DUEAT IS NOT NULL");
  return next.IsText() ? MomentFromText(next.AsAnsi()) : 0;
}

// Takes a listed due job only if it is still waiting with the CLAIM value seen by DueJobs and
// still due. It bumps CLAIM and ATTEMPTS and adds its run row.
std::optional<TClaim> JobStore::Claim(const TDueJob& due, std::string_view owner, double now,
                                      double leaseUntil, double runDate) {
  db::Connection& c = *connection_;
  // The claim and its run row are one commit: a process killed in between leaves neither.
  db::Transaction t(c);
  std::string sql =
      "UPDATE JSJOB SET STATE = 'R', OWNER = :OWNER, LEASE = :LEASE, CLAIM = CLAIM + 1, "
      "ATTEMPTS = ATTEMPTS + 1 WHERE JOBNO = :JOBNO AND STATE = 'W' AND CLAIM = :CLAIM AND "
      "DUEAT <= :NOW";
  // A queue job is claimable only while no queue job is running and none waiting has a smaller
  // number.
  if (due.Kind == JobKind::Queue)
    sql +=
        " AND NOT EXISTS (SELECT 1 FROM JSJOB Q WHERE Q.KIND = 'Q' AND (Q.STATE = 'R' OR "
        "(Q.STATE = 'W' AND Q.JOBNO < :JOBNO)))";
  // Any other count means another claimer or a release got there first. The transaction is left
  // uncommitted and nothing is claimed.
  if (c.Execute(sql, {{"OWNER", Text(owner)},
                      {"LEASE", Text(MomentText(leaseUntil))},
                      {"JOBNO", Text(due.JobNo)},
                      {"CLAIM", Variant(due.Claim)},
                      {"NOW", Text(MomentText(now))}}) != 1)
    return std::nullopt;
  // The row is this claimer's now: nobody else changes it while the claim holds.
  db::Statement q = c.Query("SELECT ATTEMPTS, DUEAT FROM JSJOB WHERE JOBNO = :JOBNO",
                            {{"JOBNO", Text(due.JobNo)}});
  q.Next();
  // The claim number is the one the update set, due.Claim + 1; ATTEMPTS and DUEAT are read back
  // after the increment.
  TClaim claim{due.JobNo, due.Claim + 1, q.AsInteger("ATTEMPTS"),
               MomentFromText(q.AsString("DUEAT"))};
  q.Close();
  // The run date is the caller's runDate when positive, else the job's due moment; the run starts
  // now.
  InsertRun(claim, owner, runDate > 0 ? runDate : claim.DueAt, now);
  t.Commit();
  return claim;
}

// Starts a direct run of a registered job (STATE 'D'), setting its due moment to now. CLAIM is
// read back because the caller has no prior value.
std::optional<TClaim> JobStore::ClaimRegistered(std::string_view jobNo, std::string_view owner,
                                                double now, double leaseUntil) {
  db::Connection& c = *connection_;
  // The update comes first, so that the transaction holds the write lock before it reads; the
  // claim and its run row are one commit.
  db::Transaction t(c);
  if (c.Execute("UPDATE JSJOB SET STATE = 'R', OWNER = :OWNER, LEASE = :LEASE, CLAIM = CLAIM + 1, "
                "ATTEMPTS = ATTEMPTS + 1, DUEAT = :NOW WHERE JOBNO = :JOBNO AND STATE = 'D'",
                {{"OWNER", Text(owner)},
                 {"LEASE", Text(MomentText(leaseUntil))},
                 {"NOW", Text(MomentText(now))},
                 {"JOBNO", Text(jobNo)}}) != 1)
    return std::nullopt;
  db::Statement q = c.Query("SELECT CLAIM, ATTEMPTS FROM JSJOB WHERE JOBNO = :JOBNO",
                            {{"JOBNO", Text(jobNo)}});
  q.Next();
  TClaim claim{std::string(jobNo), q.AsInteger("CLAIM"), q.AsInteger("ATTEMPTS"), now};
  q.Close();
  InsertRun(claim, owner, now, now);
  t.Commit();
  return claim;
}

// Adds a running run row with empty ENDED and MESSAGE, later filled by Finish or ReleaseWhere. It
// is called inside the claimer's transaction, so it commits together with the claim.
void JobStore::InsertRun(const TClaim& claim, std::string_view owner, double runDate,
                         double started) {
  connection_->Execute(
      "INSERT INTO JSRUN (JOBNO, RUNNO, RUNDATE, STARTED, ENDED, STATUS, MESSAGE, OWNER) "
      "VALUES (:JOBNO, :RUNNO, :RUNDATE, :STARTED, '', 'R', '', :OWNER)",
      {{"JOBNO", Text(claim.JobNo)},
       {"RUNNO", Variant(claim.RunNo)},
       {"RUNDATE", Text(MomentText(runDate))},
       {"STARTED", Text(MomentText(started))},
       {"OWNER", Text(owner)}});
}

// False once the claim has moved on, the job is no longer running, or the row is gone; the caller
// then no longer holds the job.
bool JobStore::Renew(const TClaim& claim, double leaseUntil) {
  return connection_->Execute(
             "UPDATE JSJOB SET LEASE = :LEASE WHERE JOBNO = :JOBNO AND CLAIM = :CLAIM AND "
             "STATE = 'R'",
             {{"LEASE", Text(MomentText(leaseUntil))},
              {"JOBNO", Text(claim.JobNo)},
              {"CLAIM", Variant(claim.Claim)}}) == 1;
}

// Ends a held run. With nextDue > 0 the job waits again from that moment; otherwise it becomes 'F'
// with a NULL due moment.
bool JobStore::Finish(const TClaim& claim, bool succeeded, std::string_view message, double ended,
                      double nextDue) {
  db::Connection& c = *connection_;
  db::Transaction t(c);
  // If the claim was lost, this returns before Commit, so the run row stays as the release left
  // it.
  if (c.Execute("UPDATE JSJOB SET STATE = :STATE, DUEAT = :DUEAT, RUNS = RUNS + 1, OWNER = NULL, "
                "LEASE = NULL, RESULT = :RESULT, LASTMESSAGE = :MESSAGE WHERE JOBNO = :JOBNO AND "
                "CLAIM = :CLAIM AND STATE = 'R'",
                {{"STATE", Text(nextDue > 0 ? "W" : "F")},
                 {"DUEAT", MomentOrNull(nextDue)},
                 {"RESULT", Text(succeeded ? "S" : "F")},
                 {"MESSAGE", Text(message)},
                 {"JOBNO", Text(claim.JobNo)},
                 {"CLAIM", Variant(claim.Claim)}}) != 1)
    return false;
  // The run row is found by the run number the claim carries.
  c.Execute(
      "UPDATE JSRUN SET ENDED = :ENDED, STATUS = :STATUS, MESSAGE = :MESSAGE WHERE JOBNO = :JOBNO "
      "AND RUNNO = :RUNNO",
      {{"ENDED", Text(MomentText(ended))},
       {"STATUS", Text(succeeded ? "S" : "F")},
       {"MESSAGE", Text(message)},
       {"JOBNO", Text(claim.JobNo)},
       {"RUNNO", Variant(claim.RunNo)}});
  t.Commit();
  return true;
}

// The claim number is written into the condition and the job number bound as VALUE. This is true
// only if that job was still running under that exact claim.
bool JobStore::Release(const TClaim& claim, std::string_view reason, double now) {
  return ReleaseWhere("JOBNO = :VALUE AND CLAIM = " + std::to_string(claim.Claim), claim.JobNo,
                      reason, now) == 1;
}

int JobStore::ReleaseOwnerClaims(std::string_view owner, std::string_view reason, double now) {
  return ReleaseWhere("OWNER = :VALUE", owner, reason, now);
}

int JobStore::ReleaseExpiredClaims(std::string_view reason, double now) {
  // Releases claims whose lease text is earlier than now; leases are written by Claim and Renew.
  return ReleaseWhere("LEASE < :VALUE", MomentText(now), reason, now);
}

// Finds the running jobs matching the condition, which is appended to the query and may use
// :VALUE. It hands each one back and returns how many were released.
int JobStore::ReleaseWhere(const std::string& condition, std::string_view value,
                           std::string_view reason, double now) {
  db::Connection& c = *connection_;
  std::vector<std::pair<std::string, int>> held;
  {
    db::Statement q = c.Query("SELECT JOBNO, CLAIM FROM JSJOB WHERE STATE = 'R' AND " + condition,
                              {{"VALUE", Text(value)}});
    while (q.Next()) held.emplace_back(q.AsString("JOBNO"), q.AsInteger("CLAIM"));
  }
  int released = 0;
  // Each job gets its own transaction. The CLAIM test skips a job that was finished, renewed under
  // a new claim or released after it was read.
  for (const auto& [jobNo, claim] : held) {
    db::Transaction t(c);
    // The claim counter moves on, so the old holder can no longer finish the run.
    if (c.Execute(
            "UPDATE JSJOB SET STATE = CASE WHEN KIND = 'D' THEN 'D' ELSE 'W' END, OWNER = NULL, "
            "LEASE = NULL, CLAIM = CLAIM + 1 WHERE JOBNO = :JOBNO AND CLAIM = :CLAIM AND "
            "STATE = 'R'",
            {{"JOBNO", Text(jobNo)}, {"CLAIM", Variant(claim)}}) != 1)
      continue;
    // Every run of the job still marked running becomes 'I', interrupted, carrying the reason.
    c.Execute(
        "UPDATE JSRUN SET ENDED = :ENDED, STATUS = 'I', MESSAGE = :MESSAGE WHERE JOBNO = :JOBNO "
        "AND STATUS = 'R'",
        {{"ENDED", Text(MomentText(now))}, {"MESSAGE", Text(reason)}, {"JOBNO", Text(jobNo)}});
    t.Commit();
    ++released;
  }
  return released;
}

// ---- Daemons ------------------------------------------------------------------------------------

std::string JobStore::TakeDaemonName(std::string_view name, std::string_view computer,
                                     std::string_view process, double now,
                                     const std::function<bool(std::string_view)>& running) {
  db::Connection& c = *connection_;
  db::Transaction t(c);
  // The write comes first, so that two daemons taking a name at once do it one after the other.
  const bool known =
      c.Execute("UPDATE JSDAEMON SET NAME = NAME WHERE NAME = :NAME", {{"NAME", Text(name)}}) == 1;
  // Returns "" once the name is recorded for this computer and process. A refusal text returns
  // before Commit, leaving JSDAEMON unchanged.
  std::string holderComputer, holderProcess;
  if (known) {
    db::Statement q = c.Query("SELECT COMPUTER, PROCESS FROM JSDAEMON WHERE NAME = :NAME",
                              {{"NAME", Text(name)}});
    q.Next();
    holderComputer = q.AsString("COMPUTER");
    holderProcess = q.AsString("PROCESS");
  }
  const std::string who = "The name '" + std::string(name) + "'";
  // On the same computer the name is refused only when another process holds it and `running`
  // (which may be empty) reports that process alive. The same process text takes its name back.
  if (known && holderComputer == computer) {
    // Only the part before the first ':' of the process text is shown. A holder "1234:x", for
    // example, is reported as 1234.
    if (holderProcess != process && running && running(holderProcess))
      return who + " is taken by the daemon running on this computer as process " +
             holderProcess.substr(0, holderProcess.find(':')) +
             "; give this daemon a name of its own (--name, [Job Server] Name)";
  } else {
    // A holder on another computer, or no row at all, blocks the name only while jobs are still
    // running under it with unexpired leases.
    int live = 0;
    std::string until;
    {
      db::Statement q = c.Query(
          "SELECT COUNT(*) AS N, MAX(LEASE) AS UNTIL FROM JSJOB WHERE STATE = 'R' AND "
          "OWNER = :NAME AND LEASE >= :NOW",
          {{"NAME", Text(name)}, {"NOW", Text(MomentText(now))}});
      if (q.Next()) {
        live = q.AsInteger("N");
        until = q.AsString("UNTIL");
      }
    }
    if (live > 0)
      return who + " holds " + std::to_string(live) + " running claim(s) of a daemon " +
             (known ? "on the computer " + holderComputer : std::string("that cannot be seen")) +
             " until " + until +
             ": another daemon runs under this name. Give this daemon a name of its own (--name, "
             "[Job Server] Name), or start it after that moment";
  }
  const db::Params row = {{"NAME", Text(name)},
                          {"COMPUTER", Text(computer)},
                          {"PROCESS", Text(process)},
                          {"STARTED", Text(MomentText(now))}};
  // Either replaces the holder's row or adds a new one, inside the transaction that took the write
  // lock.
  if (known)
    c.Execute(
        "UPDATE JSDAEMON SET COMPUTER = :COMPUTER, PROCESS = :PROCESS, STARTED = :STARTED WHERE "
        "NAME = :NAME",
        row);
  else
    c.Execute(
        "INSERT INTO JSDAEMON (NAME, COMPUTER, PROCESS, STARTED) VALUES (:NAME, :COMPUTER, "
        ":PROCESS, :STARTED)",
        row);
  t.Commit();
  return {};
}

// All three values must match, so a daemon whose name was since taken over leaves its successor's
// row alone.
void JobStore::ReleaseDaemonName(std::string_view name, std::string_view computer,
                                 std::string_view process) {
  connection_->Execute(
      "DELETE FROM JSDAEMON WHERE NAME = :NAME AND COMPUTER = :COMPUTER AND PROCESS = :PROCESS",
      {{"NAME", Text(name)}, {"COMPUTER", Text(computer)}, {"PROCESS", Text(process)}});
}

// Records a status log for a job. A registered job ('D') is finished by this report: it becomes
// 'F' with RUNS + 1, the given result, the log as last message and no due moment.
bool JobStore::ReportStatus(std::string_view jobNo, std::string_view messageLog, double reportTime,
                            bool* finishedNow, bool succeeded) {
  db::Connection& c = *connection_;
  db::Transaction t(c);
  // Cleared first, so a throw from either update leaves it false.
  if (finishedNow) *finishedNow = false;
  const auto finished = c.Execute(
      "UPDATE JSJOB SET STATE = 'F', RUNS = RUNS + 1, RESULT = :RESULT, LASTMESSAGE = :LOG, "
      "DUEAT = NULL WHERE JOBNO = :JOBNO AND STATE = 'D'",
      {{"RESULT", Text(succeeded ? "S" : "F")}, {"LOG", Text(messageLog)}, {"JOBNO", Text(jobNo)}});
  // The log and its time are stored whatever the job's state.
  const auto n = c.Execute(
      "UPDATE JSJOB SET STATUSLOG = :LOG, STATUSTIME = :TIME WHERE JOBNO = :JOBNO",
      {{"LOG", Text(messageLog)}, {"TIME", Text(MomentText(reportTime))}, {"JOBNO", Text(jobNo)}});
  t.Commit();
  if (finishedNow) *finishedNow = finished == 1;
  // True when the job exists; finishedNow tells whether this report finished a registered job.
  return n == 1;
}

}  // namespace jobserver
