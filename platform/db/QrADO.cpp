/*
 * Implements the form components over the plain Connection and Statement layer. A connection owns
 * the open Connection and keeps a list of the queries attached to it, so that closing it or
 * destroying it reaches them. A query attaches itself when its Connection is set. Its Open
 * prepares the SQL, binds each name the statement reports from its TParameters, runs it and copies
 * every row into memory. Navigation and TQrField reads then work on that copy without touching the
 * database. Values set while a form description loads are held in the stream_* flags and applied
 * in Loaded.
 */
#include "db/QrADO.h"

#include <algorithm>

#include "db/SqlRewrite.h"
#include "db/Values.h"
#include "os/AsciiCase.h"
#include "os/CodePage.h"

namespace db {

namespace {

const char* const kMissingConnection = "Missing Connection or ConnectionString";
const char* const kClosedDataSet = "Cannot perform this operation on a closed dataset";

}  // namespace

// ---- TQrADOConnection

TQrADOConnection::TQrADOConnection(toolkit::Component* owner) : NonVisualComponent(owner) {}

TQrADOConnection::~TQrADOConnection() {
  // The loop walks a copy of the list, so it does not rely on queries_ staying unchanged while
  // each query is told that its connection is going.
  for (TQrADOQuery* query : std::vector<TQrADOQuery*>(queries_)) query->ConnectionGone();
}

void TQrADOConnection::SetConnectionString(std::string text) {
  // Setting the same text again leaves an open connection open; any other text first closes the
  // connection and every query on it.
  if (text == connection_string_) return;
  Close();
  connection_string_ = std::move(text);
}

void TQrADOConnection::SetConnected(bool connected) {
  // While a description is read, ConnectionString may come after Connected, so opening waits for
  // Loaded.
  if (IsLoading()) {
    stream_connected_ = connected;
    return;
  }
  if (connected)
    Open();
  else
    Close();
}

void TQrADOConnection::Open() {
  // Open can be called repeatedly; Database() relies on this to open on demand.
  if (connection_) return;
  if (connection_string_.empty()) throw Error(kMissingConnection);
  // No prompt whatever LoginPrompt says: what the string lacks is not asked for.
  connection_ = std::make_unique<Connection>(connection_string_);
}

void TQrADOConnection::Close() {
  if (!connection_) return;
  // Queries are closed before the connection is reset, so no query keeps rows from a connection
  // that is gone. They stay attached and reconnect through Database() on their next Open.
  for (TQrADOQuery* query : queries_) query->Close();
  connection_.reset();
}

// Query preparation and Execute come through here, so activating a query or running a statement
// connects implicitly.
Connection& TQrADOConnection::Database() {
  Open();
  return *connection_;
}

void TQrADOConnection::BeginTrans() {
  // Unlike Execute, the transaction calls never open the connection; they need Connected to be
  // True already.
  if (!connection_) throw Error("Connection is closed");
  connection_->BeginTransaction();
}

void TQrADOConnection::CommitTrans() {
  if (!connection_) throw Error("Connection is closed");
  connection_->Commit();
}

void TQrADOConnection::RollbackTrans() {
  if (!connection_) throw Error("Connection is closed");
  connection_->Rollback();
}

bool TQrADOConnection::InTransaction() const {
  return connection_ && connection_->InTransaction();
}

std::int64_t TQrADOConnection::Execute(std::string_view sql) {
  return Database().Execute(sql);
}

void TQrADOConnection::Loaded() {
  NonVisualComponent::Loaded();
  // The flag is cleared before Open, so a second Loaded does not reopen a connection the caller
  // has closed meanwhile.
  if (stream_connected_) {
    stream_connected_ = false;
    Open();
  }
}

void TQrADOConnection::Attach(TQrADOQuery* query) {
  // A query that is already listed is not added twice.
  if (std::find(queries_.begin(), queries_.end(), query) == queries_.end())
    queries_.push_back(query);
}

void TQrADOConnection::Detach(TQrADOQuery* query) {
  // The remove-erase idiom drops every entry for the query, leaving the others in their order.
  queries_.erase(std::remove(queries_.begin(), queries_.end(), query), queries_.end());
}

// ---- Parameters

TParameter& TParameters::Items(int index) {
  if (index < 0 || index >= Count())
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
  return *items_[static_cast<size_t>(index)];
}

TParameter* TParameters::FindParam(std::string_view name) {
  // Both ":MA001" and "MA001" find the parameter. Case is ignored through os::SameText, which
  // folds only ASCII letters.
  if (!name.empty() && name.front() == ':') name.remove_prefix(1);
  for (auto& item : items_)
    if (os::SameText(item->Name(), name)) return item.get();
  return nullptr;
}

TParameter& TParameters::ParamByName(std::string_view name) {
  TParameter* parameter = FindParam(name);
  if (!parameter) throw Error("Parameter '" + std::string(name) + "' not found");
  return *parameter;
}

void TParameters::Reset(const std::vector<std::string>& names) {
  items_.clear();
  // The old parameters and their values are dropped. A name used twice in the SQL gives one
  // parameter at its first place, so names {A, B, A} give A then B.
  for (const std::string& name : names)
    if (!FindParam(name)) items_.push_back(std::make_unique<TParameter>(name));
}

// ---- Fields

automation::Variant TQrField::Value() const {
  // CurrentValue is null when the query is closed or has no rows, and that reads as an empty
  // Variant rather than a NULL.
  const QVariant* value = query_->CurrentValue(index_);
  if (!value) return {};
  return detail::ToVariant(*value, query_->code_page_);
}

bool TQrField::IsNull() const {
  const QVariant* value = query_->CurrentValue(index_);
  return !value || value->isNull();
}

std::string TQrField::AsString() const {
  const QVariant* value = query_->CurrentValue(index_);
  return value ? detail::TextOf(*value, query_->code_page_) : std::string();
}

int TQrField::AsInteger() const {
  const QVariant* value = query_->CurrentValue(index_);
  if (!value) return 0;
  const std::int64_t n = detail::Int64Of(*value, query_->code_page_);
  // Values outside the 32-bit range raise an error instead of being truncated; for example,
  // 3000000000 raises "'3000000000' is not a valid integer value".
  if (n < INT32_MIN || n > INT32_MAX)
    throw Error("'" + std::to_string(n) + "' is not a valid integer value");
  return static_cast<int>(n);
}

double TQrField::AsFloat() const {
  const QVariant* value = query_->CurrentValue(index_);
  return value ? detail::FloatOf(*value, query_->code_page_) : 0.0;
}

double TQrField::AsDateTime() const {
  const QVariant* value = query_->CurrentValue(index_);
  return value ? detail::DateTimeOf(*value, query_->code_page_) : 0.0;
}

// ---- TQrADOQuery

TQrADOQuery::TQrADOQuery(toolkit::Component* owner) : NonVisualComponent(owner) {
  // Each edit of the SQL lines comes back through SqlChanged.
  sql_.SetOnChange([this] { SqlChanged(); });
}

TQrADOQuery::~TQrADOQuery() {
  // Without this the connection would keep a dangling pointer in queries_.
  if (connection_) connection_->Detach(this);
}

void TQrADOQuery::SetConnection(TQrADOConnection* connection) {
  if (connection == connection_) return;
  // Rows read through the old connection are dropped before switching.
  Close();
  if (connection_) connection_->Detach(this);
  connection_ = connection;
  if (connection_) connection_->Attach(this);
}

void TQrADOQuery::ConnectionGone() {
  Close();
  // Called from the connection's destructor; a later Open then fails with the missing-connection
  // error.
  connection_ = nullptr;
}

void TQrADOQuery::SqlChanged() {
  // Any change of the SQL closes the query. With ParamCheck False, the parameter list and its
  // values stay as they were.
  Close();
  if (!param_check_) return;
  // Parameter names are ASCII; the text is read as UTF-8 so that no byte of a two-byte character
  // passes for a quote.
  const QByteArray utf8 = detail::ToQString(sql_.Text(), code_page_).toUtf8();
  std::vector<std::string> names;
  // Only the names are used; the text with '?' placeholders that ToPositionalParameters returns is
  // discarded.
  ToPositionalParameters(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                         names);
  parameters_.Reset(names);
}

void TQrADOQuery::SetActive(bool active) {
  if (IsLoading()) {
    stream_active_ = active;
    return;
  }
  if (active)
    Open();
  else
    Close();
}

void TQrADOQuery::Loaded() {
  NonVisualComponent::Loaded();
  if (stream_active_) {
    stream_active_ = false;
    Open();
  }
}

Statement TQrADOQuery::Prepared() {
  // connection_ is a QPointer, so a connection destroyed without ConnectionGone also reads as null
  // here.
  if (!connection_) throw Error(kMissingConnection);
  Connection& database = connection_->Database();
  // The code page is saved here so that the later TQrField conversions use the connection's code
  // page.
  code_page_ = database.CodePage();
  Statement statement = database.Prepare(sql_.Text());
  // Every name the prepared statement reports must exist in parameters_; its value is bound as it
  // stands, even when it is still empty.
  for (const std::string& name : statement.ParamNames()) {
    TParameter* parameter = parameters_.FindParam(name);
    if (!parameter) throw Error("Parameter '" + name + "' not found");
    statement.Bind(name, parameter->Value());
  }
  return statement;
}

void TQrADOQuery::Open() {
  // An open query is not rerun. To see new parameter values the caller must Close first.
  if (active_) return;
  Statement statement = Prepared();
  statement.Execute();
  if (statement.FieldCount() == 0) throw Error("CommandText does not return a result set");
  fields_.clear();
  rows_.clear();
  const int count = statement.FieldCount();
  for (int i = 0; i < count; ++i) fields_.push_back(TQrField(this, i, statement.FieldName(i)));
  while (statement.Next()) {
    std::vector<QVariant> row;
    row.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) row.push_back(detail::StatementAccess::RawValue(statement, i));
    rows_.push_back(std::move(row));
  }
  // active_ becomes True only after every row is read, so a failure in preparing, executing or
  // reading leaves the query closed.
  active_ = true;
  First();
}

int TQrADOQuery::ExecSQL() {
  // The query's rows are dropped before the statement runs.
  Close();
  Statement statement = Prepared();
  // The 64-bit count from Execute is narrowed to int for the published result.
  return static_cast<int>(statement.Execute());
}

void TQrADOQuery::Close() {
  if (!active_) return;
  active_ = false;
  rows_.clear();
  fields_.clear();
  current_ = 0;
  eof_ = bof_ = true;
}

void TQrADOQuery::CheckActive() const {
  if (!active_) throw Error(kClosedDataSet);
}

// First sets Bof whether or not there are rows; Eof is True only for an empty result.
void TQrADOQuery::First() {
  CheckActive();
  current_ = 0;
  bof_ = true;
  eof_ = rows_.empty();
}

void TQrADOQuery::Last() {
  CheckActive();
  // With 3 rows, Last puts current_ at 2 and clears both flags. With none, current_ stays 0 and
  // both flags are True.
  current_ = rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
  eof_ = rows_.empty();
  bof_ = rows_.empty();
}

void TQrADOQuery::Next() {
  CheckActive();
  // Next on the last row only sets Eof; current_ does not move, so the fields still read the last
  // row.
  if (current_ + 1 < static_cast<int>(rows_.size())) {
    ++current_;
    bof_ = false;
  } else {
    eof_ = true;
  }
}

void TQrADOQuery::Prior() {
  CheckActive();
  // Prior on the first row only sets Bof. Stepping back from Eof clears it, so Last, Next, Prior
  // lands on the row before the last.
  if (current_ > 0) {
    --current_;
    eof_ = false;
  } else {
    bof_ = true;
  }
}

bool TQrADOQuery::Eof() const {
  CheckActive();
  return eof_;
}

bool TQrADOQuery::Bof() const {
  CheckActive();
  return bof_;
}

TQrField& TQrADOQuery::Fields(int index) {
  CheckActive();
  if (index < 0 || index >= FieldCount())
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
  return fields_[static_cast<size_t>(index)];
}

TQrField* TQrADOQuery::FindField(std::string_view name) {
  CheckActive();
  for (TQrField& field : fields_)
    if (os::SameText(field.FieldName(), name)) return &field;
  return nullptr;
}

TQrField& TQrADOQuery::FieldByName(std::string_view name) {
  TQrField* field = FindField(name);
  if (!field) throw Error("Field '" + std::string(name) + "' not found");
  return *field;
}

const QVariant* TQrADOQuery::CurrentValue(int index) const {
  // current_ always stays within rows_ while rows_ is not empty, so only the emptiness and the
  // index need checking.
  if (!active_ || rows_.empty() || index < 0 || index >= FieldCount()) return nullptr;
  return &rows_[static_cast<size_t>(current_)][static_cast<size_t>(index)];
}

}  // namespace db

TOOLKIT_REGISTER_CLASS(db::TQrADOConnection, "TQrADOConnection");
TOOLKIT_REGISTER_CLASS(db::TQrADOQuery, "TQrADOQuery");
