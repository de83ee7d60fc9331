// WorkCenterData: what the work-center manager and its services share — the settings of the
// client installation, the ERP database and its query definitions, the message catalogue and
// the language packs of the manager's own windows.
//
// Settings come from the client configuration "VarnelC.ini" (found through the registry store's
// "ClientPath", support/VarnelIni.h), section "[Work Center]", and from the server configuration
// "VarnelS.ini" for the database:
//
//   [Work Center] Database    connection string of the ERP database (db/Connection.h); absent:
//                             the main database of VarnelS.ini "[DBE Setting]" (SQLITE: the
//                             file "MainDBName" below ServerPath; MSSQL: SQL Server through
//                             FreeTDS; any other type: the ODBC data source "MainAlias")
//   [Work Center] FileServer  folder of the file server: "<file>.xml" describes the current
//                             version of a job library, "<file>.zip" holds it (ClientPath +
//                             "FileServer/")
//   [Work Center] HelpPath    folder of the help pages (ClientPath + "Help/")
//   [Work Center] ProductID   the product code the manager answers (3)
//   [ProductVersion] Version  what VersionType answers
//   [CodePage] UICodePage     the user's language: "936" CHS, "950" CHT, "437" ENG (else the
//                             "[Client Components] LangType")
//
// Query definitions (table ADMQD) turn a table and a key into a SELECT whose parameters :P1,
// :P2, ... take the elements 0, 1, ... of the caller's parameter array, and whose parameter
// :COMPANY takes the signed-on company (CompanyCode below), so that a definition over the data
// of the companies sees the signed-on company's rows alone. Parameters are always bound, never
// written into the statement. Texts exchanged with the callers are 8-bit texts in
// code page 936 (the database code page of the module).
//
// Everything runs on the thread that made the object (the user-interface thread of the host).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Variant.h"

namespace db {
class Connection;
}
namespace toolkit {
class Form;
}

namespace workcenter {

struct TWorkCenterSettings {
  std::string ClientPath;  // root of the client installation, ending in "/"
  std::string Database;    // connection string of the ERP database; "" when none is configured
  std::string FileServer;  // folder of the file server, ending in "/"
  std::string HelpPath;    // folder of the help pages, ending in "/"
  std::string Language;    // "CHS", "CHT" or "ENG"
  std::string Version;     // [ProductVersion] Version
  int ProductID = 3;
};

// The settings of the installation as they are now (defaults where it says nothing).
TWorkCenterSettings ReadWorkCenterSettings();

// One query definition of ADMQD.
struct TQueryDefinition {
  std::string Table;
  std::string Key;
  std::string Sql;
  std::vector<std::string> Captions;  // column captions of the lookup window
  std::string Title;                  // what the definition answers (the lookup window's caption)
};

// The rows of a query: column names and values (8-bit texts in code page 936, numbers, Null).
struct TQueryRows {
  std::vector<std::string> Columns;
  std::vector<std::vector<automation::Variant>> Rows;
};

class TWorkCenterData {
 public:
  explicit TWorkCenterData(TWorkCenterSettings settings);
  ~TWorkCenterData();
  TWorkCenterData(const TWorkCenterData&) = delete;
  TWorkCenterData& operator=(const TWorkCenterData&) = delete;

  const TWorkCenterSettings& Settings() const { return settings_; }

  // The company the callers work for: the one the host signed on to (the manager's property
  // CompanyCode), else the last one a caller of the services named (GetSysInfo, GetCounter,
  // F2GetData). "" until one is known; the query definitions then find no company's rows.
  const std::string& CompanyCode() const { return company_; }
  // `fromHost`: the host's sign-on, which the callers' names no longer replace.
  void SetCompanyCode(const std::string& company, bool fromHost = false);

  // The ERP database, opened on first use. db::Error when none is configured or it does not
  // open; for a database that does not open, the text is the catalogue's message E 000007 in
  // the user's language naming the server and the driver's reason, which also goes to the alert
  // log "OstrelWorkCenter". After such a failure the database is tried again only
  // kOpenRetryDelay later (the same error until then).
  db::Connection& Database();
  static constexpr std::chrono::seconds kOpenRetryDelay{20};
  static constexpr const char* kLogName = "OstrelWorkCenter";

  // The definition of table + key (compared without regard to case); nullopt when there is none.
  std::optional<TQueryDefinition> FindQuery(std::string_view table, std::string_view key);
  // Runs a definition with the caller's parameters bound (an array: element i is :P<i+1>; a
  // single value is :P1; a parameter without a value is NULL) and :COMPANY the signed-on
  // company (NULL while none is known). At most `limit` rows (0: all).
  // db::Error for a statement the database refuses or a parameter that cannot be bound.
  TQueryRows RunQuery(const TQueryDefinition& query, const automation::Variant& params,
                      size_t limit = 0);

  // The catalogue text of a message in the user's language (ADMMS), the Simplified Chinese one
  // when that language has none; nullopt when the catalogue has neither. While the database
  // cannot be reached, the text of the built-in catalogue (db/ErpDatabase.h).
  std::optional<std::string> MessageText(std::string_view type, std::string_view number);

  // Applies the language pack of the window's class ("MultiLanguage/<language>/<class>.Lng"
  // below ClientPath) when there is one: the root element's attributes set the window's
  // properties, the first element named after a component sets that component's; "Items_n" and
  // "Lines_n" set line n of a string list. A pack that is missing, unreadable or names what the
  // window lacks changes nothing.
  void ApplyLanguagePack(toolkit::Form& window);
  // A message text of a window class's pack (an element of that name, attribute "Msg");
  // `fallback` when there is none.
  std::string PackMessage(std::string_view className, std::string_view name,
                          std::string_view fallback);

 private:
  TWorkCenterSettings settings_;
  std::unique_ptr<db::Connection> database_;
  std::string company_;
  bool companyFromHost_ = false;
  std::string openFailure_;
  std::chrono::steady_clock::time_point openFailedAt_;
};

using TWorkCenterDataPtr = std::shared_ptr<TWorkCenterData>;

// ---- Helpers of the services

// The elements of a parameter array in order (a one-dimensional array from its low bound; a
// single value that is not empty as one element; nothing for empty or null).
std::vector<automation::Variant> ParamList(const automation::Variant& params);

// The query's rows as the callers receive them: one row as an array 0..n-1 of its values.
automation::Variant RowArray(const std::vector<automation::Variant>& row);

}  // namespace workcenter
