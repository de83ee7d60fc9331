/*
 * Builds the portal's XML answer from a method name and a request document, and reads the ERP's
 * users for it. Answer parses the request, takes the language from the Locale, then checks the
 * method, whether the XML could be read and whether the user may list the users, and only then
 * asks the UserDirectory for every user. Each outcome becomes a document through StatusAnswer: the
 * records on success, or a refusal whose code is its enum value and whose text comes from Words
 * plus an optional detail. ErpUsers keeps only a connection string and opens a new database
 * connection in each call. Database failures are caught in Answer and their text goes only to the
 * note.
 */
#include "PortalService.h"

#include <exception>
#include <stdexcept>

#include "db/Connection.h"
#include "os/CodePage.h"
#include "xml/Document.h"

namespace portal {
namespace {

// The values are the status codes callers read: Refuse passes the enum straight to StatusAnswer as
// its code, so renumbering one changes the answer.
enum Refusal { kUnknownMethod = 1, kUnreadableRequest = 2, kUnknownUser = 3, kNoDirectory = 9 };

enum class Language { Simplified, Traditional, English };

// Only these two exact texts pick Chinese; an absent Locale, an empty attribute or any other value
// such as "ch_US" gives English.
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
  static const Texts unknownUser{"未知的用户或无权访问", "未知的用戶或無權存取",
                                 "Unknown user or no access"};
  static const Texts noDirectory{"无法读取用户资料", "無法讀取用戶資料",
                                 "The users cannot be read"};
  // Any value other than the first three, kNoDirectory included, gets the noDirectory texts.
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

// A null users pointer leaves out the Records element, which is how refusals carry no records; a
// non-null but empty list still writes an empty Records.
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
  // With no detail the words stand alone, without the ": " separator, as for an empty user number.
  if (!detail.empty()) description += ": " + detail;
  return StatusAnswer(refusal, description, nullptr);
}

class ErpUsers : public UserDirectory {
 public:
  explicit ErpUsers(std::string connectionString)
      : connection_string_(Utf8Texts(connectionString)) {}

  std::vector<User> AllUsers() override {
    db::Connection connection(connection_string_);
    // MA001 both orders the list and becomes the Id field; MA002 becomes the Name.
    db::Statement rows = connection.Query("SELECT MA001, MA002 FROM QRNMA ORDER BY MA001");
    std::vector<User> users;
    while (rows.Next()) users.push_back({rows.AsString("MA001"), rows.AsString("MA002")});
    return users;
  }

  bool MayListUsers(std::string_view user, std::string_view company, std::string& why) override {
    // One statement that does the same work for every caller, so that not even the time of the
    // answer tells an unknown user from one without the right.
    db::Connection connection(connection_string_);
    // Each value is bound under two names so that each placeholder occurs once; because it is
    // bound, a quote in the user number is compared as text and cannot change the statement.
    db::Statement row = connection.Query(
        "SELECT (SELECT COUNT(*) FROM QRNMA WHERE MA001 = :U1) AS KNOWN, "
        "(SELECT COUNT(*) FROM ADMMA WHERE MA001 = :C1) AS COMPANY, "
        "(SELECT COUNT(*) FROM QRNMA WHERE MA001 = :U2 AND (MA007 = 'Y' OR MA006 = :C2)) AS OWN",
        {{"U1", automation::Variant(std::string(user))},
         {"C1", automation::Variant(std::string(company))},
         {"U2", automation::Variant(std::string(user))},
         {"C2", automation::Variant(std::string(company))}});
    if (!row.Next()) throw std::runtime_error("the user check answered no row");
    // The order of these tests decides which reason is logged: user "0001" with company "NOSUCH"
    // is known, so it logs "no such company", and an administrator with an empty company is
    // refused too.
    if (row.AsInteger("KNOWN") == 0) {
      why = "no such user";
    } else if (row.AsInteger("COMPANY") == 0) {
      why = "no such company";
    } else if (row.AsInteger("OWN") == 0) {
      why = "neither a user of the company nor an administrator";
    } else {
      return true;
    }
    return false;
  }

 private:
  // The service speaks UTF-8 to the database; a plain file name is a SQLite file.
  static std::string Utf8Texts(const std::string& text) {
    // Text without '=' is taken as a file name and wrapped as a SQLite connection string; a string
    // that already names a CodePage keeps its own.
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

std::string Answer(std::string_view method, std::string_view request, UserDirectory& users,
                   std::string* note) {
  // TryParse reports bad input through a null DocumentElement rather than a throw; that is checked
  // only after the method.
  const xml::Document document = xml::Document::TryParse(request, Utf8());
  // The language is read before any check, so even an unknown method is refused in the caller's
  // language.
  const Language language =
      LanguageOf(xml::Element(document.SelectSingleNode("//Locale")).GetAttribute("language"));
  if (method != "PORTAL.getAllUser") return Refuse(kUnknownMethod, language, std::string(method));
  if (document.DocumentElement().IsNull())
    return Refuse(kUnreadableRequest, language, document.LastParseError().Text());
  const std::string user =
      xml::Element(document.SelectSingleNode("//Authentication")).GetAttribute("user");
  const std::string company =
      xml::Element(document.SelectSingleNode("//Organization")).GetAttribute("name");
  try {
    // This reason is logged only for an empty user: the short-circuit then skips MayListUsers,
    // which otherwise sets its own reason.
    std::string why = "no user given";
    if (user.empty() || !users.MayListUsers(user, company, why)) {
      if (note != nullptr)
        *note = "user \"" + user + "\" of company \"" + company + "\" refused: " + why;
      // The detail is the number the caller sent, never the reason, so an unknown user and a user
      // without the right read alike.
      return Refuse(kUnknownUser, language, user);
    }
    // Reached only after the check passed; a throw here or from MayListUsers lands in the catch
    // below, and on success note is never written.
    const std::vector<User> all = users.AllUsers();
    return StatusAnswer(0, "", &all);
  } catch (const std::exception& error) {
    // The database's own words may name files and servers: they go to the log, not to a caller
    // who has not shown who they are.
    if (note != nullptr) *note = std::string("the users cannot be read: ") + error.what();
    return Refuse(kNoDirectory, language, "");
  }
}

}  // namespace portal
