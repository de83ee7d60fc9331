#include "db/Connection.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "db/SqlRewrite.h"
#include "db/Values.h"
#include "os/AsciiCase.h"
#include "os/CodePage.h"

namespace db {

using detail::FromQString;
using detail::ToQString;

Error::Error(const std::string& text, std::string nativeCode, std::vector<EngineError> engineErrors)
    : std::runtime_error(text),
      native_code_(std::move(nativeCode)),
      engine_errors_(std::move(engineErrors)) {}

// ---- Connection strings

namespace {

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && os::IsAsciiSpace(s[b])) ++b;
  while (e > b && os::IsAsciiSpace(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// The segments of a connection string as written. A value in braces may hold ";", and "}}"
// inside braces stands for one "}", as ODBC writes it.
std::vector<std::string_view> Segments(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  bool braced = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || (text[i] == ';' && !braced)) {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    } else if (text[i] == '{' && !braced) {
      braced = true;
    } else if (text[i] == '}' && braced) {
      if (i + 1 < text.size() && text[i + 1] == '}')
        ++i;
      else
        braced = false;
    }
  }
  return out;
}

std::string Unbraced(std::string value) {
  if (value.size() < 2 || value.front() != '{' || value.back() != '}') return value;
  std::string out;
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    out += value[i];
    if (value[i] == '}' && value[i + 1] == '}') ++i;
  }
  return out;
}

// Keys this layer reads and keeps from the ODBC driver.
bool IsOwnKey(std::string_view key) {
  return os::SameText(key, "CodePage") || os::SameText(key, "Attach") ||
         os::SameText(key, "BusyTimeout");
}

std::atomic<unsigned long long> g_connection_serial{0};

QString Q(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseConnectionString(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::string_view segment : Segments(text)) {
    const size_t eq = segment.find('=');
    if (eq == std::string_view::npos) {
      if (!Trim(segment).empty()) pairs.emplace_back(Trim(segment), std::string());
      continue;
    }
    pairs.emplace_back(Trim(segment.substr(0, eq)), Unbraced(Trim(segment.substr(eq + 1))));
  }
  return pairs;
}

std::string ConnectionStringValue(std::string_view text, std::string_view key) {
  for (auto& [k, v] : ParseConnectionString(text))
    if (os::SameText(k, key)) return v;
  return {};
}

std::string ConnectionValue(std::string_view value) {
  if (value.find_first_of(";{}") == std::string_view::npos && value == Trim(value))
    return std::string(value);
  std::string braced = "{";
  for (char c : value) {
    braced += c;
    if (c == '}') braced += '}';
  }
  return braced + "}";
}

std::string SqliteConnectionString(std::string_view file) {
  return "Driver=SQLite;Database=" + ConnectionValue(file);
}

// ---- Implementation objects

namespace detail {

struct PreparedText {
  QString driverSql;               // rewritten, parameters named as written
  std::vector<std::string> names;  // the parameters in order of appearance
};

struct StatementImpl;

// Statement texts looked up without making a string of the caller's text first.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct ConnectionImpl {
  QString name;
  QSqlDatabase database;
  std::string connectionString;
  Dialect dialect = Dialect::SqlServer;
  bool embedded = false;  // Qt's own SQLite driver
  int codePage = os::CP_GBK;
  std::string mainName;                         // the main SQLite file's name without extension
  std::string attachFolder;                     // where "name..table" databases are found
  std::map<std::string, std::string> attached;  // upper-case name -> schema
  bool inTransaction = false;
  std::unordered_map<std::string, PreparedText, TextHash, std::equal_to<>> prepared;
  // Statements Execute and QueryValue ran, kept prepared for the next call with the same text
  // (most recent first); they hold no reference to this object while they wait.
  std::vector<std::pair<std::string, std::unique_ptr<StatementImpl>>> idle;

  ~ConnectionImpl();

  Error DriverError(const QSqlError& error) const {
    std::string text = FromQString(error.databaseText(), codePage);
    if (text.empty()) text = FromQString(error.driverText(), codePage);
    if (text.empty()) text = FromQString(error.text(), codePage);
    std::string native = FromQString(error.nativeErrorCode(), codePage);
    // Qt joins the codes of several ODBC diagnostics with ";": the first is the engine's error.
    const std::string first = native.substr(0, native.find(';'));
    char* end = nullptr;
    const long code = std::strtol(first.c_str(), &end, 10);
    const int engineCode = !first.empty() && end && *end == '\0' ? static_cast<int>(code) : 0;
    return Error(text, std::move(native), {EngineError{engineCode, text}});
  }

  // The schema under which `database` is reached: main for the connection's own file, an
  // attached file "<folder>/<name>.db" otherwise (attached on first use), or the name itself
  // when no such file exists (SQLite then reports the unknown database).
  std::string Schema(std::string_view databaseName) {
    const std::string key = os::AsciiUpperCase(databaseName);
    if (key.empty()) return {};
    if (!mainName.empty() && key == os::AsciiUpperCase(mainName)) return "main";
    if (auto it = attached.find(key); it != attached.end()) return it->second;
    for (char c : databaseName)
      if (!(os::IsAsciiLetter(c) || os::IsAsciiDigit(c) || c == '_'))
        return std::string(databaseName);
    const QString file = Q(attachFolder) + "/" + Q(databaseName) + ".db";
    if (attachFolder.empty() || !QFileInfo::exists(file)) return std::string(databaseName);
    QSqlQuery attach(database);
    attach.prepare("ATTACH DATABASE ? AS " + Q(databaseName));
    attach.addBindValue(file);
    if (!attach.exec()) throw DriverError(attach.lastError());
    attached[key] = std::string(databaseName);
    return std::string(databaseName);
  }

  const PreparedText& Prepared(std::string_view sql) {
    if (auto it = prepared.find(sql); it != prepared.end()) return it->second;
    // Statements reach the driver as Unicode; the tokenizer reads UTF-8, where no byte of a
    // two-byte character can pass for a quote or a bracket.
    const QString unicode = ToQString(sql, codePage);
    const QByteArray utf8 = unicode.toUtf8();
    std::string text(utf8.constData(), static_cast<size_t>(utf8.size()));
    if (dialect == Dialect::SQLite)
      text = RewriteForSqlite(text, [this](std::string_view db) { return Schema(db); });
    // Parameters keep their names: Qt binds them by name (and makes them positional itself for a
    // driver that has no names).
    PreparedText result;
    ToPositionalParameters(text, result.names);
    result.driverSql = Q(text);
    // Callers building statements with values in them would fill the cache without end.
    if (prepared.size() >= 256) prepared.clear();
    return prepared.emplace(std::string(sql), std::move(result)).first->second;
  }
};

struct StatementImpl {
  std::shared_ptr<ConnectionImpl> connection;
  QSqlQuery query;
  std::vector<std::string> names;  // each once (ignoring case), as first written
  // Per name: its placeholders as the driver knows them, ":NAME" in every spelling written.
  std::vector<std::vector<QString>> placeholders;
  std::vector<automation::Variant> values;
  // The caller's values of one Connection::Execute or QueryValue, per name (nullptr: none given);
  // they are read in place instead of being copied into `values`.
  std::vector<const automation::Variant*> given;
  size_t nextSlot = 0;  // where the next name is looked for first: callers bind in order
  // The last value bound to each name as the driver took it: a loop binding the same texts again
  // converts them once.
  std::vector<automation::Variant> boundValues;
  std::vector<QVariant> boundDriverValues;
  std::vector<std::string> fields;
  std::string keptText;  // the text it was kept under, while it runs again
  bool executed = false;
  bool onRow = false;

  explicit StatementImpl(std::shared_ptr<ConnectionImpl> c)
      : connection(std::move(c)), query(connection->database) {}

  // The slot of a name; `hint` is tried first.
  int NameIndex(std::string_view name, size_t hint = 0) const {
    if (hint < names.size() && names[hint] == name) return static_cast<int>(hint);
    // Callers mostly write a name as the statement does.
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    for (size_t i = 0; i < names.size(); ++i)
      if (os::SameText(names[i], name)) return static_cast<int>(i);
    return -1;
  }

  int FieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields.size(); ++i)
      if (os::SameText(fields[i], name)) return static_cast<int>(i);
    return -1;
  }

  // Runs the statement with the value of each slot from valueAt(slot).
  template <typename ValueAt>
  std::int64_t Run(ValueAt valueAt);

  const QVariant CurrentValue(int index) const {
    if (!onRow) throw Error("No current row");
    return query.value(index);
  }
  int CheckedField(std::string_view name) const {
    const int index = FieldIndex(name);
    if (index < 0) throw Error("Field '" + std::string(name) + "' not found");
    return index;
  }
};

template <typename ValueAt>
std::int64_t StatementImpl::Run(ValueAt valueAt) {
  auto& s = *this;
  const ConnectionImpl& c = *s.connection;
  const bool sqliteDates = c.dialect == Dialect::SQLite;
  s.nextSlot = 0;
  s.boundValues.resize(s.values.size());
  s.boundDriverValues.resize(s.values.size());
  for (size_t slot = 0; slot < s.values.size(); ++slot) {
    const automation::Variant& value = valueAt(slot);
    if (value.IsEmpty()) throw Error("No value given for parameter '" + s.names[slot] + "'");
    // Qt keeps what was bound between runs: only a changed value goes to it again.
    if (value == s.boundValues[slot]) continue;
    s.boundDriverValues[slot] = ToQVariant(value, c.codePage, sqliteDates);
    s.boundValues[slot] = value;
    for (const QString& placeholder : s.placeholders[slot])
      s.query.bindValue(placeholder, s.boundDriverValues[slot]);
  }
  s.onRow = false;
  s.executed = false;
  if (!s.query.exec()) throw c.DriverError(s.query.lastError());
  s.executed = true;
  s.fields.clear();
  if (s.query.isSelect()) {
    const QSqlRecord record = s.query.record();
    s.fields.reserve(static_cast<size_t>(record.count()));
    for (int i = 0; i < record.count(); ++i)
      s.fields.push_back(FromQString(record.fieldName(i), c.codePage));
    return 0;
  }
  const int affected = s.query.numRowsAffected();
  return affected < 0 ? 0 : affected;
}

// The slot of a parameter name (a leading ":" is allowed), tried first at `hint`; Error for a name
// the statement lacks.
size_t ParameterSlot(const StatementImpl& s, std::string_view name, size_t hint = 0) {
  if (!name.empty() && name.front() == ':') name.remove_prefix(1);
  const int index = s.NameIndex(name, hint);
  if (index < 0) throw Error("Parameter '" + std::string(name) + "' not found");
  return static_cast<size_t>(index);
}

// Points each slot of `s` at the value `params` give it (the last one for a name given twice), as
// Bind would store it, without copying.
template <typename Values>
void GiveParams(StatementImpl& s, const Values& params) {
  s.given.assign(s.names.size(), nullptr);
  size_t hint = 0;
  for (const auto& [name, value] : params) {
    // The usual call names the parameters as and where the statement does.
    const size_t slot =
        hint < s.names.size() && s.names[hint] == name ? hint : ParameterSlot(s, name, hint);
    s.given[slot] = &value;
    hint = slot + 1;
  }
}

// Runs `s` with the values GiveParams pointed at.
std::int64_t RunGiven(StatementImpl& s) {
  static const automation::Variant kNone;
  return s.Run([&s](size_t slot) -> const automation::Variant& {
    return s.given[slot] != nullptr ? *s.given[slot] : kNone;
  });
}

ConnectionImpl::~ConnectionImpl() {
  idle.clear();  // their queries go before the connection
  const QString connectionName = name;
  if (database.isOpen()) {
    if (inTransaction) database.rollback();
    database.close();
  }
  database = QSqlDatabase();
  QSqlDatabase::removeDatabase(connectionName);
}

}  // namespace detail

// ---- Connection

std::string DatabaseServerName(std::string_view connectionString) {
  const bool embedded = os::SameText(ConnectionStringValue(connectionString, "Driver"), "SQLite") ||
                        os::SameText(ConnectionStringValue(connectionString, "Driver"), "QSQLITE");
  std::string server = embedded ? std::string() : ConnectionStringValue(connectionString, "Server");
  if (server.empty() && !embedded)
    server = ConnectionStringValue(connectionString, "Data Source");
  if (!server.empty()) {
    const std::string port = ConnectionStringValue(connectionString, "Port");
    return port.empty() ? server : server + ":" + port;
  }
  const std::string dsn = ConnectionStringValue(connectionString, "DSN");
  if (!dsn.empty()) return dsn;
  return ConnectionStringValue(connectionString, "Database");
}

Connection::Connection(std::string_view connectionString)
    : impl_(std::make_shared<detail::ConnectionImpl>()) {
  auto& c = *impl_;
  c.connectionString = std::string(connectionString);
  const auto pairs = ParseConnectionString(connectionString);
  std::string driver, dsn, database, codePage, attach, busy;
  for (auto& [k, v] : pairs) {
    if (os::SameText(k, "Driver"))
      driver = v;
    else if (os::SameText(k, "DSN"))
      dsn = v;
    else if (os::SameText(k, "Database") || os::SameText(k, "Data Source"))
      database = v;
    else if (os::SameText(k, "CodePage"))
      codePage = v;
    else if (os::SameText(k, "Attach"))
      attach = v;
    else if (os::SameText(k, "BusyTimeout"))
      busy = v;
  }
  if (!codePage.empty()) {
    const int cp = std::atoi(codePage.c_str());
    if (!os::IsKnownCodePage(cp)) throw Error("Unknown code page " + codePage);
    c.codePage = cp;
  }
  if (driver.empty() && dsn.empty()) throw Error("Connection string names no driver");

  c.name = QStringLiteral("qzlb27_db_%1").arg(++g_connection_serial);
  const bool embedded = os::SameText(driver, "SQLite") || os::SameText(driver, "QSQLITE");
  c.embedded = embedded;
  if (embedded) {
    if (database.empty()) throw Error("Connection string names no database");
    c.database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c.name);
    if (!c.database.isValid()) throw Error("The SQLite driver of Qt SQL is not installed");
    c.database.setDatabaseName(ToQString(database, c.codePage));
    const int timeout = busy.empty() ? 5000 : std::atoi(busy.c_str());
    c.database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(timeout));
    c.dialect = Dialect::SQLite;
  } else {
    // Everything but this layer's own keys goes to the ODBC driver as it was written.
    // Qt's ODBC driver passes a string naming a driver as it is, and puts "DSN=" in front of any
    // other: a data source's string therefore starts with the name alone.
    std::string odbc = driver.empty() ? dsn : std::string();
    for (std::string_view segment : Segments(connectionString)) {
      const size_t eq = segment.find('=');
      const std::string key = eq == std::string_view::npos ? "" : Trim(segment.substr(0, eq));
      if (IsOwnKey(key) || (driver.empty() && os::SameText(key, "DSN"))) continue;
      if (Trim(segment).empty()) continue;
      if (!odbc.empty()) odbc.push_back(';');
      odbc.append(segment);
    }
    c.database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), c.name);
    if (!c.database.isValid()) throw Error("The ODBC driver of Qt SQL is not installed");
    c.database.setDatabaseName(ToQString(odbc, c.codePage));
    c.dialect = os::AsciiUpperCase(driver).find("SQLITE") != std::string::npos ? Dialect::SQLite
                                                                               : Dialect::SqlServer;
  }
  if (!c.database.open()) {
    OpenError error(c.DriverError(c.database.lastError()),
                    DatabaseServerName(connectionString));
    impl_.reset();
    throw error;
  }
  if (!embedded && c.dialect == Dialect::SqlServer && driver.empty()) {
    // A data source name says nothing of the database behind it: a SQLite one answers this.
    QSqlQuery probe(c.database);
    if (probe.exec(QStringLiteral("SELECT sqlite_version()"))) c.dialect = Dialect::SQLite;
  }
  if (c.dialect == Dialect::SQLite && !database.empty()) {
    const QFileInfo info(ToQString(database, c.codePage));
    c.mainName = FromQString(info.completeBaseName(), os::CP_UTF8);
    c.attachFolder = attach.empty() ? FromQString(info.absolutePath(), os::CP_UTF8) : attach;
  }
}

Connection::~Connection() = default;
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;

const std::string& Connection::ConnectionString() const {
  return impl_->connectionString;
}
Dialect Connection::GetDialect() const {
  return impl_->dialect;
}
int Connection::CodePage() const {
  return impl_->codePage;
}

Statement Connection::Prepare(std::string_view sql) {
  auto impl = std::make_unique<detail::StatementImpl>(impl_);
  const detail::PreparedText& text = impl_->Prepared(sql);
  for (const std::string& name : text.names) {
    int index = impl->NameIndex(name);
    if (index < 0) {
      index = static_cast<int>(impl->names.size());
      impl->names.push_back(name);
      impl->placeholders.emplace_back();
    }
    auto& spellings = impl->placeholders[static_cast<size_t>(index)];
    const QString placeholder = QLatin1Char(':') + Q(name);
    if (std::find(spellings.begin(), spellings.end(), placeholder) == spellings.end())
      spellings.push_back(placeholder);
  }
  impl->values.resize(impl->names.size());
  impl->query.setForwardOnly(true);
  if (!impl->query.prepare(text.driverSql)) throw impl_->DriverError(impl->query.lastError());
  return Statement(std::move(impl));
}

Statement Connection::Reuse(std::string_view sql) {
  auto& idle = impl_->idle;
  for (auto it = idle.begin(); it != idle.end(); ++it) {
    if (it->first != sql) continue;
    std::unique_ptr<detail::StatementImpl> impl = std::move(it->second);
    impl->keptText = std::move(it->first);
    idle.erase(it);
    impl->connection = impl_;
    return Statement(std::move(impl));
  }
  return Prepare(sql);
}

void Connection::KeepIdle(std::string_view sql, Statement&& statement) {
  std::unique_ptr<detail::StatementImpl> impl = std::move(statement.impl_);
  // No read lock stays behind a waiting statement. A statement of Qt's SQLite driver that was no
  // query has run to its end and holds none (and is reset when it runs again).
  if (!impl_->embedded || impl->query.isSelect()) impl->query.finish();
  impl->onRow = false;
  impl->executed = false;
  impl->nextSlot = 0;
  for (auto& value : impl->values)
    if (!value.IsEmpty()) value = automation::Variant();
  impl->connection.reset();
  std::string text = std::move(impl->keptText);
  if (text != sql) text.assign(sql);
  auto& idle = impl_->idle;
  idle.emplace(idle.begin(), std::move(text), std::move(impl));
  if (idle.size() > 16) idle.pop_back();
}

template <typename Values>
std::int64_t Connection::ExecuteWith(std::string_view sql, const Values& params) {
  Statement statement = Reuse(sql);
  detail::GiveParams(*statement.impl_, params);
  const std::int64_t affected = detail::RunGiven(*statement.impl_);
  KeepIdle(sql, std::move(statement));
  return affected;
}

std::int64_t Connection::Execute(std::string_view sql, const Params& params) {
  return ExecuteWith(sql, params);
}

std::int64_t Connection::Execute(std::string_view sql, ParamList params) {
  return ExecuteWith(sql, params);
}

template <typename Values>
Statement Connection::QueryWith(std::string_view sql, const Values& params) {
  Statement statement = Prepare(sql);
  for (auto& [name, value] : params) statement.Bind(name, value);
  statement.Execute();
  return statement;
}

Statement Connection::Query(std::string_view sql, const Params& params) {
  return QueryWith(sql, params);
}

Statement Connection::Query(std::string_view sql, ParamList params) {
  return QueryWith(sql, params);
}

template <typename Values>
automation::Variant Connection::QueryValueWith(std::string_view sql, const Values& params) {
  Statement statement = Reuse(sql);
  detail::GiveParams(*statement.impl_, params);
  detail::RunGiven(*statement.impl_);
  automation::Variant value;
  if (statement.Next() && statement.FieldCount() > 0) value = statement.Value(0);
  KeepIdle(sql, std::move(statement));
  return value;
}

automation::Variant Connection::QueryValue(std::string_view sql, const Params& params) {
  return QueryValueWith(sql, params);
}

automation::Variant Connection::QueryValue(std::string_view sql, ParamList params) {
  return QueryValueWith(sql, params);
}

void Connection::BeginTransaction() {
  if (impl_->inTransaction) throw Error("A transaction is already open");
  if (!impl_->database.transaction()) throw impl_->DriverError(impl_->database.lastError());
  impl_->inTransaction = true;
}

void Connection::Commit() {
  if (!impl_->inTransaction) throw Error("No transaction is open");
  if (!impl_->database.commit()) {
    Error error = impl_->DriverError(impl_->database.lastError());
    impl_->database.rollback();
    impl_->inTransaction = false;
    throw error;
  }
  impl_->inTransaction = false;
}

void Connection::Rollback() {
  if (!impl_->inTransaction) throw Error("No transaction is open");
  impl_->inTransaction = false;
  if (!impl_->database.rollback()) throw impl_->DriverError(impl_->database.lastError());
}

bool Connection::InTransaction() const {
  return impl_->inTransaction;
}

std::string Connection::DriverSql(std::string_view sql) const {
  const QString unicode = detail::ToQString(sql, impl_->codePage);
  const QByteArray utf8 = unicode.toUtf8();
  std::string text(utf8.constData(), static_cast<size_t>(utf8.size()));
  if (impl_->dialect == Dialect::SQLite)
    text = RewriteForSqlite(text, [this](std::string_view db) { return impl_->Schema(db); });
  return detail::FromQString(Q(text), impl_->codePage);
}

// ---- Statement

Statement::Statement(std::unique_ptr<detail::StatementImpl> impl) : impl_(std::move(impl)) {}
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

const std::vector<std::string>& Statement::ParamNames() const {
  return impl_->names;
}

Statement& Statement::Bind(std::string_view name, const automation::Variant& value) {
  const size_t slot = detail::ParameterSlot(*impl_, name, impl_->nextSlot);
  impl_->values[slot] = value;
  impl_->nextSlot = slot + 1;
  return *this;
}

Statement& Statement::Bind(std::string_view name, automation::Variant&& value) {
  const size_t slot = detail::ParameterSlot(*impl_, name, impl_->nextSlot);
  impl_->values[slot] = std::move(value);
  impl_->nextSlot = slot + 1;
  return *this;
}

void Statement::ClearBindings() {
  for (auto& value : impl_->values) value = automation::Variant();
}

std::int64_t Statement::Execute() {
  return impl_->Run(
      [this](size_t slot) -> const automation::Variant& { return impl_->values[slot]; });
}

bool Statement::Next() {
  auto& s = *impl_;
  if (!s.executed || !s.query.isSelect()) return false;
  s.onRow = s.query.next();
  return s.onRow;
}

int Statement::FieldCount() const {
  return static_cast<int>(impl_->fields.size());
}

std::string Statement::FieldName(int index) const {
  if (index < 0 || index >= FieldCount())
    throw Error("Field index out of range (" + std::to_string(index) + ")");
  return impl_->fields[static_cast<size_t>(index)];
}

int Statement::FieldIndex(std::string_view name) const {
  return impl_->FieldIndex(name);
}

automation::Variant Statement::Value(std::string_view name) const {
  return detail::ToVariant(impl_->CurrentValue(impl_->CheckedField(name)),
                           impl_->connection->codePage);
}

automation::Variant Statement::Value(int index) const {
  if (index < 0 || index >= FieldCount())
    throw Error("Field index out of range (" + std::to_string(index) + ")");
  return detail::ToVariant(impl_->CurrentValue(index), impl_->connection->codePage);
}

bool Statement::IsNull(std::string_view name) const {
  return impl_->CurrentValue(impl_->CheckedField(name)).isNull();
}

std::string Statement::AsString(std::string_view name) const {
  return detail::TextOf(impl_->CurrentValue(impl_->CheckedField(name)),
                        impl_->connection->codePage);
}

std::int64_t Statement::AsInt64(std::string_view name) const {
  return detail::Int64Of(impl_->CurrentValue(impl_->CheckedField(name)),
                         impl_->connection->codePage);
}

int Statement::AsInteger(std::string_view name) const {
  const std::int64_t value = AsInt64(name);
  if (value < INT32_MIN || value > INT32_MAX)
    throw Error("'" + std::to_string(value) + "' is not a valid integer value");
  return static_cast<int>(value);
}

double Statement::AsFloat(std::string_view name) const {
  return detail::FloatOf(impl_->CurrentValue(impl_->CheckedField(name)),
                         impl_->connection->codePage);
}

double Statement::AsDateTime(std::string_view name) const {
  return detail::DateTimeOf(impl_->CurrentValue(impl_->CheckedField(name)),
                            impl_->connection->codePage);
}

void Statement::Close() {
  impl_->query.finish();
  impl_->onRow = false;
  impl_->executed = false;
}

QVariant detail::StatementAccess::RawValue(const Statement& statement, int index) {
  return statement.impl_->CurrentValue(index);
}

// ---- Transaction

Transaction::Transaction(Connection& connection) : connection_(connection) {
  connection_.BeginTransaction();
}

Transaction::~Transaction() {
  if (done_) return;
  try {
    connection_.Rollback();
  } catch (const Error&) {
    // A failed rollback leaves nothing more to undo here.
  }
}

void Transaction::Commit() {
  done_ = true;
  connection_.Commit();
}

}  // namespace db
