// Database access: connections opened from a connection string, statements with named
// parameters, result rows read forward by field name, transactions. Used by the job server's
// store, the job library, the manager's services and the form components of db/QrADO.h.
//
// Connection strings are key=value pairs separated by ";" (keys without regard to case, a value
// holding ";" written in braces: "Database={a;b.db}"):
//
//   Driver=SQLite;Database=/var/lib/erp/QRNSYS.db      the embedded default (Qt's SQLite driver)
//   Driver=FreeTDS;Server=db1;Port=1433;Database=DEMO;UID=sa;PWD=secret;TDS_Version=7.4
//   DSN=erp;UID=sa;PWD=secret                          any other Driver= or DSN= string goes to
//                                                      Qt's ODBC driver (unixODBC) unchanged
//
// "Driver=SQLite" always means the embedded driver (unixODBC's SQLite 3 driver is registered as
// "SQLite3"). An ODBC string is SQLite's dialect when its driver's name or library contains
// "sqlite" (the SQLite ODBC driver,
// "Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;Database=<file>"), or, for a data
// source, when the database answers sqlite_version(); otherwise it is a server.
//
// Keys this layer reads itself (and leaves out of what an ODBC driver receives): "CodePage" (the
// code page of the 8-bit texts the caller exchanges, default 936) and, for SQLite, "Attach" (the
// folder of the databases a statement names as "name..table", default the main file's folder)
// and "BusyTimeout" (milliseconds a statement waits for another process's lock, default 5000).
// No connection ever shows a login prompt: what the string lacks is simply not sent.
//
// Callers write T-SQL. On a SQLite database (embedded, or the SQLite ODBC driver) the statement is
// rewritten before it is prepared; see db/SqlRewrite.h for the forms. On a server it is sent
// unchanged.
//
// Text. Every 8-bit text crossing this layer (SQL, bound values, values read, error texts) is in
// the connection's code page (936, GBK: the module's own texts); the database stores Unicode (UTF-8
// in SQLite files, so the sqlite3 shell shows Chinese), and conversion happens here, at the
// boundary. Wide texts (automation::Variant's UTF-16) are bound as they are.
//
// Named parameters reach the driver by name (Qt makes them positional for an ODBC driver). A
// statement that runs again sends the driver only the values that changed; Execute and QueryValue
// keep their last statements prepared, so a loop of Execute calls with one text prepares it once.
//
// Threads. No QCoreApplication is needed. Each Connection has a Qt SQL connection of its own
// under a name unique in the process; a connection and its statements are used by the thread that
// opened it (one connection per thread). Connections in different threads are independent.
//
// Failures raise db::Error whose text is the driver's own ("no such table: ADMTX",
// "[FreeTDS][SQL Server]Invalid object name 'ADMTX'."), so a log writes the database's words.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "automation/Variant.h"

namespace db {

// One error as the database engine reported it: its number (0 when it gave none) and its text.
struct EngineError {
  int Code = 0;
  std::string Message;
};

// Every failure of this layer. what() is the driver's own text for a failure the database
// reported (in the connection's code page), or this layer's message ("Parameter 'X' not found",
// "Field 'X' not found") for a misuse.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& text, std::string nativeCode = {},
                 std::vector<EngineError> engineErrors = {});
  // The database's own error number or state when it gave one ("1", "2627", "42S02"); "" otherwise.
  const std::string& NativeCode() const { return native_code_; }
  // The engine's errors behind a failure the database reported (what an error log lists one line
  // each); empty for a misuse of this layer.
  const std::vector<EngineError>& EngineErrors() const { return engine_errors_; }

 private:
  std::string native_code_;
  std::vector<EngineError> engine_errors_;
};

// A database that could not be opened (a server that cannot be reached, a login it refused, a
// file that cannot be made): what() is the driver's text, Server() what the connection string
// names as the place of the database (DatabaseServerName), so that a message can say which one.
class OpenError : public Error {
 public:
  OpenError(const Error& driverError, std::string server)
      : Error(driverError), server_(std::move(server)) {}
  const std::string& Server() const { return server_; }

 private:
  std::string server_;
};

// The SQL dialect the database speaks.
enum class Dialect { SQLite, SqlServer };

// Parameter values by name (without the colon; names compared without regard to case).
using Params = std::vector<std::pair<std::string, automation::Variant>>;
// The same written in place at a call (`{{"MC005", code}, {"MD004", "6"}}`): the values are read
// where they stand instead of being copied into a Params first.
using ParamList = std::initializer_list<std::pair<std::string_view, automation::Variant>>;

// ---- Connection strings

// The pairs of a connection string in order (keys as written, braces removed from values).
std::vector<std::pair<std::string, std::string>> ParseConnectionString(std::string_view text);
// The value of `key` (ignoring case) in a connection string; "" when absent.
std::string ConnectionStringValue(std::string_view text, std::string_view key);
// A value as a connection string holds it: as it stands, or in braces when it has ";", braces or
// outer blanks, each "}" within written "}}".
std::string ConnectionValue(std::string_view value);
// "Driver=SQLite;Database=<file>" with the file name in braces when it needs them.
std::string SqliteConnectionString(std::string_view file);
// Where a connection string says its database is, as a person names it: the server with its port
// ("db1:1433", from "Server" or "Data Source" of a server string and "Port"), else the data
// source ("DSN"), else the database file (SQLite); "" when it names none of these.
std::string DatabaseServerName(std::string_view connectionString);

class Statement;
namespace detail {
struct ConnectionImpl;
struct StatementImpl;
struct StatementAccess;
}  // namespace detail

class Connection {
 public:
  // Opens the database the string names, without a login prompt. A string that names neither
  // "Driver=" nor "DSN=" raises Error "Connection string names no driver"; a database that does
  // not open raises OpenError with the driver's text. A SQLite file that does not exist is
  // created.
  explicit Connection(std::string_view connectionString);
  // Rolls back an open transaction and closes (statements still held keep the connection alive
  // until they are destroyed).
  ~Connection();
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The string the connection was opened with.
  const std::string& ConnectionString() const;
  Dialect GetDialect() const;
  // The code page of the 8-bit texts the caller exchanges (936 unless "CodePage=" says otherwise).
  int CodePage() const;

  // Prepares a statement (rewritten for the dialect); Error with the driver's text when the
  // database refuses it. Bind its parameters, then Execute.
  Statement Prepare(std::string_view sql);
  // Prepares, binds `params`, runs; answers the rows affected (0 for a statement without rows
  // affected). Error for a missing or unknown parameter and for every failure of the database.
  std::int64_t Execute(std::string_view sql, const Params& params = {});
  std::int64_t Execute(std::string_view sql, ParamList params);
  // Prepares, binds `params`, runs, and answers the statement positioned before its first row
  // (call Next to read).
  Statement Query(std::string_view sql, const Params& params = {});
  Statement Query(std::string_view sql, ParamList params);
  // The first column of the first row of a query; an empty Variant when there is no row.
  automation::Variant QueryValue(std::string_view sql, const Params& params = {});
  automation::Variant QueryValue(std::string_view sql, ParamList params);

  // Transactions: one at a time. Begin while one is open, Commit or Rollback without one raise
  // Error "No transaction is open" / "A transaction is already open".
  void BeginTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  // The statement the driver receives for `sql` (the rewritten form on SQLite, `sql` unchanged on
  // a server), named parameters still in place. For tests and logs.
  std::string DriverSql(std::string_view sql) const;

 private:
  friend class Statement;
  // A statement of that text kept from an earlier Execute or QueryValue, or a new one; and back.
  Statement Reuse(std::string_view sql);
  void KeepIdle(std::string_view sql, Statement&& statement);
  template <typename Values>
  std::int64_t ExecuteWith(std::string_view sql, const Values& params);
  template <typename Values>
  Statement QueryWith(std::string_view sql, const Values& params);
  template <typename Values>
  automation::Variant QueryValueWith(std::string_view sql, const Values& params);
  std::shared_ptr<detail::ConnectionImpl> impl_;
};

// A prepared statement and, once executed, its result rows read forward. Movable, not copyable.
// It keeps its connection alive.
class Statement {
 public:
  Statement(Statement&&) noexcept;
  Statement& operator=(Statement&&) noexcept;
  ~Statement();

  // The statement's parameter names as written (without the colon), each once, in order of first
  // appearance.
  const std::vector<std::string>& ParamNames() const;
  // Sets a parameter's value for the next Execute (the name without the colon, ignoring case).
  // An 8-bit text is in the connection's code page; Variant::Null() binds SQL NULL; a date binds
  // as a date-time. Error "Parameter 'X' not found" for a name the statement lacks.
  Statement& Bind(std::string_view name, const automation::Variant& value);
  Statement& Bind(std::string_view name, automation::Variant&& value);
  // Forgets every value bound.
  void ClearBindings();

  // Runs the statement with the values bound (every parameter needs one: an unbound or empty
  // value raises Error "No value given for parameter 'X'"). Rows of a query are then read with
  // Next. Answers the rows affected (0 when the statement reports none). Error with the driver's
  // text on failure. May be called again after new bindings.
  std::int64_t Execute();

  // Moves to the next row; false after the last one (and on a statement that gave no rows).
  bool Next();

  // Fields of the current result, available after Execute (names as the database gives them).
  int FieldCount() const;
  std::string FieldName(int index) const;
  // The index of a field by name (ignoring case), -1 when there is none.
  int FieldIndex(std::string_view name) const;

  // Values of the current row by field name (ignoring case) or index. Error "Field 'X' not found"
  // for an unknown name, Error "No current row" before the first or after the last row.
  // Value: SQL NULL as Variant::Null(), integers as integers, reals as doubles, texts as 8-bit text
  // in the connection's code page.
  automation::Variant Value(std::string_view name) const;
  automation::Variant Value(int index) const;
  bool IsNull(std::string_view name) const;
  // Text of the value; NULL reads "".
  std::string AsString(std::string_view name) const;
  // Integer of the value; NULL and "" read 0; a text that is no integer raises Error.
  std::int64_t AsInt64(std::string_view name) const;
  int AsInteger(std::string_view name) const;
  double AsFloat(std::string_view name) const;
  // Day number (automation date) of a date-time value or of a text "YYYY-MM-DD[ hh:nn:ss[.zzz]]";
  // NULL and "" read 0; anything else raises Error.
  double AsDateTime(std::string_view name) const;

  // Ends reading and frees the result; the statement stays prepared and keeps its bindings.
  void Close();

 private:
  friend class Connection;
  friend struct detail::StatementAccess;
  explicit Statement(std::unique_ptr<detail::StatementImpl> impl);
  std::unique_ptr<detail::StatementImpl> impl_;
};

// A transaction for a scope: begins on construction, rolls back on destruction unless committed.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Commits; Error with the driver's text when the database refuses (the transaction is then
  // rolled back).
  void Commit();

 private:
  Connection& connection_;
  bool done_ = false;
};

}  // namespace db
