#include "PortalService.h"

#include <exception>

#include "db/Connection.h"
#include "os/CodePage.h"
#include "xml/Document.h"

namespace portal {
namespace {

enum Refusal { kUnknownMethod = 1, kUnreadableRequest = 2, kUnknownUser = 3, kNoDirectory = 9 };

enum class Language { Simplified, Traditional, English };

Language LanguageOf(std::string_view locale) {
  if (locale == "zh_CN") return Language::Simplified;
  if (locale == "zh_TW") return Language::Traditional;
  return Language::English;
}

// The service's own words, in the caller's language; the detail follows after ": ".
std::string Words(Refusal refusal, Language language) {
  struct Texts {
    const char* simplified;
    const char* traditional;
    const char* english;
  };
  static const Texts unknownMethod{"未知的方法", "未知的方法", "Unknown method"};
  static const Texts unreadable{"请求不是可读的 XML 文件", "請求不是可讀的 XML 文件",
                                "The request is not a readable XML document"};
  static const Texts unknownUser{"未知的用户", "未知的用戶", "Unknown user"};
  static const Texts noDirectory{"无法读取用户资料", "無法讀取用戶資料",
                                 "The users cannot be read"};
  const Texts& t = refusal == kUnknownMethod       ? unknownMethod
                   : refusal == kUnreadableRequest ? unreadable
                   : refusal == kUnknownUser       ? unknownUser
                                                   : noDirectory;
  switch (language) {
    case Language::Simplified:
      return t.simplified;
    case Language::Traditional:
      return t.traditional;
    default:
      return t.english;
  }
}

xml::ParseOptions Utf8() {
  xml::ParseOptions options;
  options.textCodePage = os::CP_UTF8;
  return options;
}

std::string StatusAnswer(int code, const std::string& description, const std::vector<User>* users) {
  xml::Document answer(os::CP_UTF8);
  const xml::Element response = answer.AsNode().AppendElement("Response");
  const xml::Element status = response.AppendElement("Status");
  status.SetAttribute("code", std::to_string(code));
  status.SetAttribute("Description", description);
  if (users != nullptr) {
    const xml::Element records = response.AppendElement("Records");
    for (const User& user : *users) {
      const xml::Element record = records.AppendElement("Record");
      const xml::Element id = record.AppendElement("Field");
      id.SetAttribute("name", "Id");
      id.SetAttribute("value", user.id);
      const xml::Element name = record.AppendElement("Field");
      name.SetAttribute("name", "Name");
      name.SetAttribute("value", user.name);
    }
  }
  return answer.Xml(os::CP_UTF8);
}

std::string Refuse(Refusal refusal, Language language, const std::string& detail) {
  std::string description = Words(refusal, language);
  if (!detail.empty()) description += ": " + detail;
  return StatusAnswer(refusal, description, nullptr);
}

class ErpUsers : public UserDirectory {
 public:
  explicit ErpUsers(std::string connectionString)
      : connection_string_(Utf8Texts(connectionString)) {}

  std::vector<User> AllUsers() override {
    db::Connection connection(connection_string_);
    db::Statement rows = connection.Query("SELECT MA001, MA002 FROM QRNMA ORDER BY MA001");
    std::vector<User> users;
    while (rows.Next()) users.push_back({rows.AsString("MA001"), rows.AsString("MA002")});
    return users;
  }

  bool HasUser(std::string_view id) override {
    db::Connection connection(connection_string_);
    return !connection
                .QueryValue("SELECT MA001 FROM QRNMA WHERE MA001 = :MA001",
                            {{"MA001", automation::Variant(std::string(id))}})
                .IsEmpty();
  }

 private:
  // The service speaks UTF-8 to the database; a plain file name is a SQLite file.
  static std::string Utf8Texts(const std::string& text) {
    std::string result =
        text.find('=') == std::string::npos ? db::SqliteConnectionString(text) : text;
    if (db::ConnectionStringValue(result, "CodePage").empty()) result += ";CodePage=65001";
    return result;
  }
  std::string connection_string_;
};

}  // namespace

std::unique_ptr<UserDirectory> ErpUserDirectory(std::string connectionString) {
  return std::make_unique<ErpUsers>(std::move(connectionString));
}

std::string MethodOfPath(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Answer(std::string_view method, std::string_view request, UserDirectory& users) {
  const xml::Document document = xml::Document::TryParse(request, Utf8());
  const Language language =
      LanguageOf(xml::Element(document.SelectSingleNode("//Locale")).GetAttribute("language"));
  if (method != "PORTAL.getAllUser") return Refuse(kUnknownMethod, language, std::string(method));
  if (document.DocumentElement().IsNull())
    return Refuse(kUnreadableRequest, language, document.LastParseError().Text());
  const std::string user =
      xml::Element(document.SelectSingleNode("//Authentication")).GetAttribute("user");
  try {
    if (user.empty() || !users.HasUser(user)) return Refuse(kUnknownUser, language, user);
    const std::vector<User> all = users.AllUsers();
    return StatusAnswer(0, "", &all);
  } catch (const std::exception& error) {
    return Refuse(kNoDirectory, language, error.what());
  }
}

}  // namespace portal
