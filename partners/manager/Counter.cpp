// Counter: system information and the two counters the module asks for.
#include "Counter.h"

#include <set>

#include "db/Connection.h"
#include "db/SqlRewrite.h"
#include "os/AsciiCase.h"
#include "os/CodePage.h"

namespace workcenter {

using automation::CallArgs;
using automation::Variant;

namespace {

// Words that make a statement more than a read: statements of their own, the SELECT ... INTO
// that creates a table, and what reaches outside the database.
const std::set<std::string> kRefusedWords = {
    "INSERT",   "UPDATE", "DELETE",     "MERGE",      "DROP",           "ALTER",    "CREATE",
    "TRUNCATE", "INTO",   "EXEC",       "EXECUTE",    "GRANT",          "REVOKE",   "DENY",
    "ATTACH",   "DETACH", "PRAGMA",     "VACUUM",     "REINDEX",        "BACKUP",   "RESTORE",
    "DBCC",     "BULK",   "OPENROWSET", "OPENQUERY",  "OPENDATASOURCE", "SHUTDOWN", "WAITFOR",
    "DECLARE",  "USE",    "KILL",       "RECONFIGURE"};

}  // namespace

std::string SimpleSqlRefusal(std::string_view sql) {
  // The tokenizer reads UTF-8, where no byte of a Chinese character can pass for a quote or a
  // bracket.
  const std::string utf8 = os::WideToUtf8(os::AnsiToWide(sql, os::CP_GBK));
  const std::vector<db::SqlToken> tokens = db::TokenizeSql(utf8);
  std::vector<const db::SqlToken*> significant;
  for (const db::SqlToken& token : tokens) {
    if (token.kind != db::SqlToken::Space && token.kind != db::SqlToken::Comment) {
      significant.push_back(&token);
    }
  }
  // One trailing ";" ends the statement; any other separates a second one.
  if (!significant.empty() && significant.back()->kind == db::SqlToken::Symbol &&
      significant.back()->text == ";") {
    significant.pop_back();
  }
  if (significant.empty()) return "SimpleSQL needs a SELECT statement";
  if (significant.front()->kind != db::SqlToken::Word ||
      !os::SameText(significant.front()->text, "SELECT")) {
    return "SimpleSQL runs a SELECT statement only";
  }
  for (const db::SqlToken* token : significant) {
    if (token->kind == db::SqlToken::Symbol && token->text == ";") {
      return "SimpleSQL runs one statement only";
    }
    if (token->kind == db::SqlToken::Parameter) return "SimpleSQL takes no parameters";
    if (token->kind == db::SqlToken::Word &&
        kRefusedWords.count(os::AsciiUpperCase(token->text)) != 0) {
      return "SimpleSQL runs a read-only SELECT only (" + os::AsciiUpperCase(token->text) +
             " refused)";
    }
  }
  return {};
}

TWorkCounter::TWorkCounter(TWorkCenterDataPtr data) : data_(std::move(data)) {
  DefineMethod("GetSysInfo", [this](CallArgs a) { return GetSysInfo(a); });
  DefineMethod("GetCounter", [this](CallArgs a) { return GetCounter(a); });
}

Variant TWorkCounter::GetSysInfo(CallArgs a) {
  const std::string company = automation::VarToStr(a[0]);
  // The caller names the company it works for; the validator's checks keep to it.
  data_->SetCompanyCode(company);
  db::Statement rows = data_->Database().Query(
      "SELECT SI002, SI003 FROM ADMSI WHERE SI001 = :COMPANY ORDER BY SI002",
      {{"COMPANY", Variant(company)}});
  std::vector<std::pair<std::string, std::string>> entries;
  while (rows.Next()) entries.emplace_back(rows.AsString("SI002"), rows.AsString("SI003"));
  if (entries.empty()) return Variant();
  Variant answer = automation::VarArrayCreate({{0, 1}, {0, static_cast<int>(entries.size()) - 1}});
  for (size_t i = 0; i < entries.size(); ++i) {
    answer.ElementAt(0, static_cast<int>(i)) = entries[i].first;
    answer.ElementAt(1, static_cast<int>(i)) = entries[i].second;
  }
  return answer;
}

Variant TWorkCounter::GetCounter(CallArgs a) {
  const std::string name = automation::VarToStr(a[0]);
  const Variant params = a.Count() > 1 ? a[1] : Variant();
  if (a.Count() > 2) {
    const std::vector<Variant> context = ParamList(a[2]);
    if (!context.empty()) data_->SetCompanyCode(automation::VarToStr(context[0]));
  }
  if (os::SameText(name, "ResultConnectString")) return Variant(data_->Settings().Database);
  if (os::SameText(name, "SimpleSQL")) return SimpleSql(params);
  throw automation::Error("Unknown counter '" + name + "'");
}

Variant TWorkCounter::SimpleSql(const Variant& params) {
  const std::vector<Variant> list = ParamList(params);
  const std::string sql = list.empty() ? std::string() : automation::VarToStr(list[0]);
  const std::string column = list.size() > 1 ? automation::VarToStr(list[1]) : std::string();
  const std::string refusal = SimpleSqlRefusal(sql);
  if (!refusal.empty()) throw automation::Error(refusal);

  db::Connection& connection = data_->Database();
  // Whatever the statement might do, nothing of it stays.
  db::Transaction transaction(connection);
  db::Statement rows = connection.Query(sql);
  const int index = column.empty() ? 0 : rows.FieldIndex(column);
  if (index < 0 || index >= rows.FieldCount()) {
    throw automation::Error("Field '" + column + "' not found");
  }
  std::vector<Variant> values;
  while (values.size() < kSimpleSqlRows && rows.Next()) values.push_back(rows.Value(index));
  return automation::VarArrayOf(std::move(values));
}

}  // namespace workcenter
