// WorkCenterData: settings, the ERP database, query definitions, messages and language packs.
#include "WorkCenterData.h"

#include <filesystem>

#include "db/Connection.h"
#include "db/ErpDatabase.h"
#include "support/Logs.h"
#include "os/AsciiCase.h"
#include "os/IniFile.h"
#include "os/Paths.h"
#include "support/VarnelIni.h"
#include "toolkit/Classes.h"
#include "toolkit/Form.h"
#include "toolkit/Properties.h"
#include "xml/Document.h"

namespace workcenter {

using automation::Variant;

namespace {

// Every byte at or below a space counts as blank, control characters included. The unsigned cast
// keeps bytes from 0x80 upward, such as code page 936 lead bytes, as text. For example, "
// \tDEMO\r\n" gives "DEMO".
std::string Trimmed(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

// The code page is checked first; LangType is used only when the code page is none of the three.
// LangType is trimmed and upper-cased, and anything other than CHS or CHT becomes ENG. For
// example, code page "1252" with LangType " cht " gives "CHT".
std::string LanguageOf(const std::string& codePage, const std::string& langType) {
  if (codePage == "936") return "CHS";
  if (codePage == "950") return "CHT";
  if (codePage == "437") return "ENG";
  const std::string lang = os::AsciiUpperCase(Trimmed(langType));
  return lang == "CHS" || lang == "CHT" ? lang : std::string("ENG");
}

// "Items_2" → ("Items", 2); anything else → (path, -1).
std::pair<std::string, int> SplitLineIndex(const std::string& name) {
  // The split is made at the last underscore, so "A_B_3" gives ("A_B", 3). "Items_", "Items_x" and
  // a name without an underscore all keep the whole name with -1.
  const size_t bar = name.rfind('_');
  if (bar == std::string::npos || bar + 1 >= name.size()) return {name, -1};
  int index = 0;
  for (size_t i = bar + 1; i < name.size(); ++i) {
    // The check comes before the next digit is added, so parsing stops once the value passes 9999.
    // "Items_12345" gives 12345, but "Items_123456" gives -1, and the int never grows far.
    if (name[i] < '0' || name[i] > '9' || index > 9999) return {name, -1};
    index = index * 10 + (name[i] - '0');
  }
  return {name.substr(0, bar), index};
}

void ApplyAttributes(toolkit::Persistent* target, const xml::Element& element) {
  for (const xml::Node& attribute : element.Attributes()) {
    const std::string name = attribute.Name();
    const std::string value = attribute.Text();
    const auto [property, line] = SplitLineIndex(name);
    // Only an undotted name with a line index counts as a list line. When the property is missing
    // or is not a string list, the attribute is dropped, and the continue keeps it from being
    // tried as a property path.
    if (line >= 0 && name.find('.') == std::string::npos) {
      if (auto* lines =
              dynamic_cast<toolkit::Strings*>(toolkit::GetObjectProperty(target, property))) {
        lines->SetStringAt(line, value);
      }
      continue;
    }
    // Every other attribute, dotted paths included, is handed over as a text Variant.
    toolkit::TrySetPropertyPath(target, name, Variant(value));
  }
}

std::optional<xml::Document> OpenPack(const TWorkCenterSettings& settings,
                                      std::string_view className) {
  // Without a client path no pack is looked for.
  if (settings.ClientPath.empty()) return std::nullopt;
  const std::string file =
      os::JoinPath(settings.ClientPath,
                   "MultiLanguage/" + settings.Language + "/" + std::string(className) + ".Lng");
  // The error_code overload makes a missing or unreadable path return false instead of throwing.
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(file, ignored)) return std::nullopt;
  xml::Document document = xml::Document::TryParseFile(file);
  // A file that does not parse gives a null root, which is treated the same as having no pack.
  if (document.DocumentElement().IsNull()) return std::nullopt;
  return document;
}

}  // namespace

TWorkCenterSettings ReadWorkCenterSettings() {
  TWorkCenterSettings settings;
  const TVarnelIniC client;
  settings.ClientPath = client.ClientPath;
  settings.Language = LanguageOf(client.UICodePage, client.LangType);
  settings.Version = client.Version;
  const os::IniFile ini(client.IniFileName.empty() ? std::string() : client.IniFileName);
  // A trimmed ini value wins; it is resolved against ClientPath and given a trailing slash.
  // Otherwise the result is ClientPath plus the fallback, or "" without a client path. For
  // example, with no HelpPath and ClientPath "/opt/c/", the result is "/opt/c/Help/".
  auto folder = [&](const char* key, const char* fallback) {
    const std::string value = Trimmed(ini.ReadString("Work Center", key, ""));
    if (value.empty())
      return client.ClientPath.empty() ? std::string() : client.ClientPath + fallback;
    return os::IncludeTrailingSlash(ResolvePath(value, client.ClientPath));
  };
  settings.FileServer = folder("FileServer", "FileServer/");
  settings.HelpPath = folder("HelpPath", "Help/");
  settings.ProductID = ini.ReadInteger("Work Center", "ProductID", 3);
  settings.Database = Trimmed(ini.ReadString("Work Center", "Database", ""));
  // The server configuration is consulted only when [Work Center] names no database.
  if (settings.Database.empty()) settings.Database = MainConnectionString(TVarnelIniS());
  return settings;
}

TWorkCenterData::TWorkCenterData(TWorkCenterSettings settings) : settings_(std::move(settings)) {}

TWorkCenterData::~TWorkCenterData() = default;

// A host call always sets the code, even to "", and locks it when the code is not empty. A
// caller's name is taken only while no host lock holds and the trimmed name is not empty. For
// example, host "DEMO2" followed by caller "DEMO" keeps "DEMO2".
void TWorkCenterData::SetCompanyCode(const std::string& company, bool fromHost) {
  const std::string code = Trimmed(company);
  if (fromHost) {
    company_ = code;
    companyFromHost_ = !code.empty();
  } else if (!companyFromHost_ && !code.empty()) {
    company_ = code;
  }
}

db::Connection& TWorkCenterData::Database() {
  // The connection is made once and reused by every later call.
  if (!database_) {
    if (settings_.Database.empty()) {
      throw db::Error("The work center has no ERP database: VarnelS.ini names no main database");
    }
    // A server that did not answer is not asked again at once: every call of a window would
    // otherwise wait for the driver's time-out anew.
    const auto now = std::chrono::steady_clock::now();
    // For example, after a failure at time t, a call at t+5 s rethrows the stored text without
    // trying, and a call at t+25 s tries to open again.
    if (!openFailure_.empty() && now - openFailedAt_ < kOpenRetryDelay) {
      throw db::Error(openFailure_);
    }
    try {
      database_ = std::make_unique<db::Connection>(settings_.Database);
      // A successful open forgets the earlier failure.
      openFailure_.clear();
    } catch (const db::OpenError& e) {
      // Only db::OpenError is recorded. Any other exception from the constructor passes up and
      // leaves no retry delay.
      openFailure_ = db::UnreachableServerText(e, settings_.Language);
      openFailedAt_ = now;
      WriteAlertLog(kLogName, openFailure_, "D");
      // The first failure carries the driver's native code and engine errors. Repeats within the
      // delay carry only the text.
      throw db::Error(openFailure_, e.NativeCode(), e.EngineErrors());
    }
  }
  return *database_;
}

std::optional<TQueryDefinition> TWorkCenterData::FindQuery(std::string_view table,
                                                           std::string_view key) {
  // Both values are trimmed, bound and compared through UPPER. If several rows match, only the
  // first one the database returns is used.
  db::Statement row = Database().Query(
      "SELECT QD001, QD002, QD003, QD004, QD005 FROM ADMQD "
      "WHERE UPPER(QD001) = UPPER(:TABLE) AND UPPER(QD002) = UPPER(:KEY)",
      {{"TABLE", Variant(Trimmed(table))}, {"KEY", Variant(Trimmed(key))}});
  if (!row.Next()) return std::nullopt;
  TQueryDefinition query;
  query.Table = row.AsString("QD001");
  query.Key = row.AsString("QD002");
  query.Sql = row.AsString("QD003");
  query.Title = row.AsString("QD005");
  const std::string captions = row.AsString("QD004");
  // The captions are split at every ";" and empty pieces are kept: "A;;B" gives {"A", "", "B"} and
  // "A;" gives {"A", ""}. An empty QD004 gives no captions.
  if (!captions.empty()) {
    size_t start = 0;
    for (size_t at = captions.find(';'); at != std::string::npos; at = captions.find(';', start)) {
      query.Captions.push_back(captions.substr(start, at - start));
      start = at + 1;
    }
    query.Captions.push_back(captions.substr(start));
  }
  return query;
}

TQueryRows TWorkCenterData::RunQuery(const TQueryDefinition& query, const Variant& params,
                                     size_t limit) {
  const std::vector<Variant> values = ParamList(params);
  db::Statement statement = Database().Prepare(query.Sql);
  for (const std::string& name : statement.ParamNames()) {
    // :P1 is element 0; :COMPANY the signed-on company; a parameter the caller did not give,
    // or any other name, is NULL.
    Variant value = Variant::Null();
    // The name COMPANY is matched without regard to case. It stays NULL while no company is known,
    // so a definition filtering on it finds no rows.
    if (os::SameText(name, "COMPANY")) {
      if (!company_.empty()) value = Variant(company_);
      statement.Bind(name, value);
      continue;
    }
    // Only "P" or "p" followed by digits alone counts. With params ["3501", "20261212001"], :P2
    // binds "20261212001", while :P5, :P0 and :PX bind NULL. The check against 1000 stops a long
    // digit run before it can overflow.
    if (name.size() > 1 && (name[0] == 'P' || name[0] == 'p')) {
      size_t number = 0;
      bool digits = true;
      for (size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || number > 1000) {
          digits = false;
          break;
        }
        number = number * 10 + static_cast<size_t>(name[i] - '0');
      }
      // An element that IsEmpty leaves the parameter NULL, the same as an element that was never
      // given.
      if (digits && number >= 1 && number <= values.size() && !values[number - 1].IsEmpty()) {
        value = values[number - 1];
      }
    }
    statement.Bind(name, value);
  }
  statement.Execute();
  TQueryRows rows;
  // Column names are read before the rows, so an empty result still lists its columns.
  for (int i = 0; i < statement.FieldCount(); ++i) rows.Columns.push_back(statement.FieldName(i));
  while (statement.Next()) {
    std::vector<Variant> row;
    row.reserve(rows.Columns.size());
    for (int i = 0; i < statement.FieldCount(); ++i) row.push_back(statement.Value(i));
    rows.Rows.push_back(std::move(row));
    // The limit is tested after each row is added, so a limit of 1 returns exactly the first row.
    if (limit != 0 && rows.Rows.size() >= limit) break;
  }
  return rows;
}

std::optional<std::string> TWorkCenterData::MessageText(std::string_view type,
                                                        std::string_view number) {
  db::Connection* database = nullptr;
  try {
    // Database() throws db::Error both when no database is configured and when it does not open.
    // Either way the built-in catalogue answers.
    database = &Database();
  } catch (const db::Error&) {
    // The catalogue lies in the database that cannot be reached: its built-in copy still
    // gives the user's words.
    const std::string text = db::BuiltInMessageText(os::AsciiUpperCase(Trimmed(type)),
                                                    Trimmed(number), settings_.Language);
    if (text.empty()) return std::nullopt;
    return text;
  }
  // The type is upper-cased, so "i" finds "I". The number is only trimmed and must match exactly.
  db::Statement rows = database->Query(
      "SELECT MS003, MS004 FROM ADMMS WHERE MS001 = :TYPE AND MS002 = :NUMBER",
      {{"TYPE", Variant(os::AsciiUpperCase(Trimmed(type)))}, {"NUMBER", Variant(Trimmed(number))}});
  std::optional<std::string> simplified;
  // A row in the user's language returns at once. A CHS row is kept as the fallback, and the last
  // one seen wins. For example, an ENG user whose message has only CHS and CHT rows gets the CHS
  // text; with neither ENG nor CHS rows, the result is nullopt.
  while (rows.Next()) {
    const std::string language = rows.AsString("MS003");
    if (os::SameText(language, settings_.Language)) return rows.AsString("MS004");
    if (os::SameText(language, "CHS")) simplified = rows.AsString("MS004");
  }
  return simplified;
}

void TWorkCenterData::ApplyLanguagePack(toolkit::Form& window) {
  try {
    // The pack is chosen by the window's class name, not by the window's own name.
    const std::optional<xml::Document> pack = OpenPack(settings_, window.ClassName());
    if (!pack) return;
    const xml::Element root = pack->DocumentElement();
    ApplyAttributes(&window, root);
    for (toolkit::Component* component : window.ComponentList()) {
      // A component without a name cannot be looked up, so it gets nothing from the pack.
      if (component->Name().empty()) continue;
      // The search runs over the whole document, not only the root's children, and the first
      // element with the component's name is used.
      const xml::Node node = pack->SelectSingleNode("//" + component->Name());
      if (node.IsElement()) ApplyAttributes(component, node.AsElement());
    }
  } catch (const std::exception&) {
    // A damaged pack leaves the window in its own texts.
  }
}

// Every call opens and parses the pack file again; nothing is cached.
std::string TWorkCenterData::PackMessage(std::string_view className, std::string_view name,
                                         std::string_view fallback) {
  try {
    const std::optional<xml::Document> pack = OpenPack(settings_, className);
    if (pack) {
      const xml::Node node = pack->SelectSingleNode("//" + std::string(name));
      // An element with a Msg attribute returns its value even when that value is empty. The
      // fallback is used only when the attribute or the element is missing.
      if (node.IsElement() && node.AsElement().HasAttribute("Msg")) {
        return node.AsElement().GetAttribute("Msg");
      }
    }
  } catch (const std::exception&) {
  }
  return std::string(fallback);
}

std::vector<Variant> ParamList(const Variant& params) {
  std::vector<Variant> list;
  // An array of two or more dimensions gives an empty list, so every :P parameter then binds NULL.
  if (params.IsArray()) {
    const automation::VariantArray& array = params.Array();
    if (array.DimCount() == 1) {
      // Elements are taken from the low bound to the high bound, so the element at the low bound
      // is always :P1.
      for (int i = array.LowBound(); i <= array.HighBound(); ++i) list.push_back(array.At(i));
    }
  } else if (!params.IsEmpty() && !params.IsNull()) {
    // A single value becomes the only element, so it binds :P1.
    list.push_back(params);
  }
  return list;
}

Variant RowArray(const std::vector<Variant>& row) {
  return automation::VarArrayOf(row);
}

}  // namespace workcenter
