// The database components of the maker's ADO package: "TQrADOConnection" and "TQrADOQuery",
// non-visual components a window owns and its form description declares:
//
//   object ADO1: TQrADOConnection
//     LoginPrompt = False
//   end
//   object Query2: TQrADOQuery
//     Connection = ADO1
//   end
//
// They sit on the plain layer (db/Connection.h) and live in their own target, qzlb27::dbforms,
// which links the toolkit; the plain layer does not. Linking qzlb27::dbforms registers both class
// names for form descriptions.
//
// TQrADOConnection publishes ConnectionString (text, the forms of db/Connection.h), LoginPrompt
// (kept for the form descriptions; no connection ever prompts) and Connected (setting True opens
// the connection, False closes it and the queries on it). TQrADOQuery publishes Connection (a
// component reference), SQL (the statement's lines), Active (True opens), ParamCheck (True: the
// parameters are read from the SQL whenever it changes), RecordCount (read only).
//
// A query's Open runs the statement and keeps its rows, positioned on the first; First, Next,
// Eof, Bof and FieldByName read them. ExecSQL runs a statement without rows. Parameters are
// taken from the SQL text (":NAME"), each empty until the caller sets it; changing the SQL starts
// them afresh.
//
// Failures raise db::Error: the driver's own text for what the database refuses, and the
// desktop toolkit's messages for misuse: "Missing Connection or ConnectionString",
// "Parameter 'X' not found", "Field 'X' not found", "Cannot perform this operation on a closed
// dataset", "CommandText does not return a result set".
//
// The components belong to the user-interface thread, like the window that owns them.
#pragma once

#include <QPointer>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Variant.h"
#include "db/Connection.h"
#include "toolkit/Classes.h"
#include "toolkit/Component.h"

namespace db {

class TQrADOQuery;

class TQrADOConnection : public toolkit::NonVisualComponent {
  Q_OBJECT
  Q_PROPERTY(std::string ConnectionString READ ConnectionString WRITE SetConnectionString)
  Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE SetLoginPrompt)
  Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)

 public:
  // Not connected, an empty connection string, LoginPrompt True.
  explicit TQrADOConnection(toolkit::Component* owner);
  ~TQrADOConnection() override;
  const std::string& ConnectionString() const { return connection_string_; }
  // Sets the string for the next Open; while connected, closes first (as the desktop package
  // does).
  void SetConnectionString(std::string text);
  bool LoginPrompt() const { return login_prompt_; }
  void SetLoginPrompt(bool prompt) { login_prompt_ = prompt; }

  bool Connected() const { return connection_ != nullptr; }
  // True opens (Open), False closes (Close). While the form description is being read the value
  // is only remembered, and the connection opens when loading ends.
  void SetConnected(bool connected);
  // Opens the connection string; nothing when already open. Error "Missing Connection or
  // ConnectionString" for an empty string; the driver's error when it does not open (the
  // component stays closed).
  void Open();
  // Closes every query on this connection, then the connection. Nothing when closed.
  void Close();

  // Transactions on the open connection (Error "Connection is closed" otherwise).
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const;

  // Runs a statement without rows on the open connection (opening it first when needed);
  // answers the rows affected.
  std::int64_t Execute(std::string_view sql);

  // The plain connection behind the component: opened when needed.
  Connection& Database();

  void Loaded() override;

 private:
  friend class TQrADOQuery;
  void Attach(TQrADOQuery* query);
  void Detach(TQrADOQuery* query);

  std::string connection_string_;
  bool login_prompt_ = true;
  bool stream_connected_ = false;
  std::unique_ptr<Connection> connection_;
  std::vector<TQrADOQuery*> queries_;
};

// One parameter of a query: its name (without the colon) and its value (empty until set).
class TParameter {
 public:
  explicit TParameter(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  const automation::Variant& Value() const { return value_; }
  void SetValue(const automation::Variant& value) { value_ = value; }
  // Shorthands for SetValue with a text, an integer, a day number (a date value) or SQL NULL.
  void SetAsString(const std::string& text) { value_ = automation::Variant(text); }
  void SetAsInteger(int value) { value_ = automation::Variant(value); }
  void SetAsDateTime(double day) { value_ = automation::Variant::FromDate(day); }
  void Clear() { value_ = automation::Variant::Null(); }

 private:
  std::string name_;
  automation::Variant value_;
};

// The parameters of a query in order of their first appearance in the SQL.
class TParameters {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Parameter `index`; Error "List index out of bounds (n)" outside 0..Count-1.
  TParameter& Items(int index);
  // The parameter of that name (ignoring case); null / Error "Parameter 'X' not found".
  TParameter* FindParam(std::string_view name);
  TParameter& ParamByName(std::string_view name);
  // Replaces the list by the names given, every value empty.
  void Reset(const std::vector<std::string>& names);
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TParameter>> items_;
};

// One field of an open query's current row (valid while the query stays open).
class TQrField {
 public:
  const std::string& FieldName() const { return name_; }
  // The value in the current row: SQL NULL as Variant::Null(); empty when there is no current row.
  automation::Variant Value() const;
  bool IsNull() const;
  // Text of the value (8-bit, code page of the connection); NULL reads "".
  std::string AsString() const;
  // NULL and "" read 0; a text that is no number raises Error "'x' is not a valid integer value".
  int AsInteger() const;
  double AsFloat() const;
  // Day number of a date-time value or text "YYYY-MM-DD[ hh:nn:ss[.zzz]]"; NULL and "" read 0.
  double AsDateTime() const;

 private:
  friend class TQrADOQuery;
  TQrField(const TQrADOQuery* query, int index, std::string name)
      : query_(query), index_(index), name_(std::move(name)) {}
  const TQrADOQuery* query_;
  int index_;
  std::string name_;
};

class TQrADOQuery : public toolkit::NonVisualComponent {
  Q_OBJECT
  Q_PROPERTY(db::TQrADOConnection* Connection READ GetConnection WRITE SetConnection)
  Q_PROPERTY(toolkit::Strings* SQL READ SQL)
  Q_PROPERTY(bool Active READ Active WRITE SetActive)
  Q_PROPERTY(bool ParamCheck READ ParamCheck WRITE SetParamCheck)
  Q_PROPERTY(int RecordCount READ RecordCount)

 public:
  explicit TQrADOQuery(toolkit::Component* owner);
  ~TQrADOQuery() override;

  TQrADOConnection* GetConnection() const { return connection_; }
  // Closes the query, then uses `connection` (null for none).
  void SetConnection(TQrADOConnection* connection);

  // The statement's lines; changing them closes the query and, with ParamCheck, reads the
  // parameters afresh.
  toolkit::Strings* SQL() { return &sql_; }
  bool ParamCheck() const { return param_check_; }
  void SetParamCheck(bool check) { param_check_ = check; }

  TParameters& Parameters() { return parameters_; }
  // Parameters().ParamByName(name).
  TParameter& ParamByName(std::string_view name) { return parameters_.ParamByName(name); }

  bool Active() const { return active_; }
  void SetActive(bool active);
  // Runs the SQL with the parameters' values and keeps its rows, on the first row. Opens the
  // connection when it is closed. Error "Missing Connection or ConnectionString" without a
  // connection, "CommandText does not return a result set" for a statement without rows, the
  // driver's text for a failure. Nothing when already open.
  void Open();
  // Runs the SQL (closing the query first); answers the rows affected.
  int ExecSQL();
  // Forgets the rows; nothing when closed.
  void Close();

  // Navigation over the rows kept (Error "Cannot perform this operation on a closed dataset"
  // when closed). Eof: after Next on the last row, or no rows at all; Bof: on the first row.
  void First();
  void Next();
  void Prior();
  void Last();
  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const { return rows_.empty(); }
  int RecordCount() const { return static_cast<int>(rows_.size()); }
  // The current row from 1; 0 when there is none.
  int RecNo() const { return active_ && !rows_.empty() ? current_ + 1 : 0; }

  // Fields of the open query.
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TQrField& Fields(int index);
  // The field of that name (ignoring case); null / Error "Field 'X' not found".
  TQrField* FindField(std::string_view name);
  TQrField& FieldByName(std::string_view name);

  void Loaded() override;

 private:
  friend class TQrField;
  friend class TQrADOConnection;
  void SqlChanged();
  void CheckActive() const;
  void ConnectionGone();
  Statement Prepared();
  // The value of field `index` in the current row; null when there is none.
  const QVariant* CurrentValue(int index) const;

  QPointer<TQrADOConnection> connection_;
  toolkit::Strings sql_;
  bool param_check_ = true;
  TParameters parameters_;
  bool active_ = false;
  bool stream_active_ = false;
  std::vector<TQrField> fields_;
  std::vector<std::vector<QVariant>> rows_;
  int current_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  int code_page_ = 936;
};

}  // namespace db
