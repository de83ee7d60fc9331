// The portal's answers over the demo ERP database, its HTTP side in process, and the program.
#include "PortalService.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "PortalServer.h"
#include "db/ErpDatabase.h"
#include "os/CodePage.h"
#include "testdata/ErpFolderTest.h"
#include "testdata/PortalProcess.h"
#include "xml/Document.h"

namespace {

namespace fs = std::filesystem;

// A request as the module writes it, for a user, a locale and the user's company.
std::string Request(const std::string& user, const std::string& locale,
                    const std::string& company = "DEMO") {
  // The Authentication, Organization and Locale elements sit inside Access, where the service's
  // "//" paths still find them; the password stays empty because the service never reads it.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Request>   <Access>     <Authentication "
         "user=\"" +
         user + "\" password=\"\"/>     <Connection application=\"KORVEL\" source=\"\"/>     " +
         "<Organization name=\"" + company + "\"/>     <Locale language=\"" + locale +
         "\"/>   </Access>   <RequestContent/> </Request>";
}

struct Parsed {
  std::string code;
  std::string description;
  std::vector<portal::User> users;
};

// A refusal has no Records element, so users stays empty; a field that is missing from a record
// reads as an empty text.
Parsed Parse(const std::string& answer) {
  xml::ParseOptions utf8;
  utf8.textCodePage = os::CP_UTF8;
  const xml::Document document = xml::Document::Parse(answer, utf8);
  Parsed parsed;
  const xml::Element status(document.SelectSingleNode("/Response/Status"));
  parsed.code = status.GetAttribute("code");
  parsed.description = status.GetAttribute("Description");
  for (const xml::Node& record : document.SelectNodes("/Response/Records/Record")) {
    parsed.users.push_back(
        {xml::Element(record.SelectSingleNode("Field[@name='Id']")).GetAttribute("value"),
         xml::Element(record.SelectSingleNode("Field[@name='Name']")).GetAttribute("value")});
  }
  return parsed;
}

// The fixture provides database_, the demo database's connection string, and folder_, a directory
// used here to build paths that do not exist.
class Portal : public portaltest::ErpFolderTest {};

TEST_F(Portal, AllUsersOfTheErpInOrderOfTheirNumbers) {
  const auto users = portal::ErpUserDirectory(*database_);
  // DS is an administrator, and the default company is DEMO, so the check passes.
  const Parsed answer = Parse(portal::Answer("PORTAL.getAllUser", Request("DS", "zh_CN"), *users));
  EXPECT_EQ(answer.code, "0");
  EXPECT_EQ(answer.description, "");
  ASSERT_GE(answer.users.size(), 10u);
  EXPECT_EQ(answer.users.front(), (portal::User{"0001", "王建国"}));
  EXPECT_TRUE(std::is_sorted(answer.users.begin(), answer.users.end(),
                             [](const auto& a, const auto& b) { return a.id < b.id; }));
  // The administrator is one of the listed users, not only the caller.
  EXPECT_NE(std::find(answer.users.begin(), answer.users.end(), portal::User{"DS", "系统管理员"}),
            answer.users.end());
  // The answer declares its encoding, so that the bridge's caller reads it as it is.
  EXPECT_EQ(portal::Answer("PORTAL.getAllUser", Request("DS", "zh_CN"), *users)
                .rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0),
            0u);
}

TEST_F(Portal, RefusalsSayWhyInTheCallersLanguage) {
  const auto users = portal::ErpUserDirectory(*database_);
  // The folders on this path do not exist, so the first query throws and the answer must be
  // refusal 9.
  const auto missing = portal::ErpUserDirectory((*folder_ / "no" / "such" / "QRNSYS.db").string());
  struct {
    const char* name;
    std::string method;
    std::string request;
    portal::UserDirectory* directory;
    std::string code;
    std::string description;
  } cases[] = {
      {"unknown method", "PORTAL.getUser", Request("DS", "ch_US"), users.get(), "1",
       "Unknown method: PORTAL.getUser"},
      {"unknown method, Traditional", "PORTAL.getUser", Request("DS", "zh_TW"), users.get(), "1",
       "未知的方法: PORTAL.getUser"},
      {"unknown user", "PORTAL.getAllUser", Request("NOBODY", "zh_CN"), users.get(), "3",
       "未知的用户或无权访问: NOBODY"},
      {"no user", "PORTAL.getAllUser", Request("", "zh_TW"), users.get(), "3",
       "未知的用戶或無權存取"},
      {"no XML", "PORTAL.getAllUser", "user=DS", users.get(), "2",
       "The request is not a readable XML document: "},
      {"user table unreadable", "PORTAL.getAllUser", Request("DS", "ch_US"), missing.get(), "9",
       "The users cannot be read"},
  };
  for (const auto& k : cases) {
    const Parsed answer = Parse(portal::Answer(k.method, k.request, *k.directory));
    EXPECT_EQ(answer.code, k.code) << k.name;
    // rfind(prefix, 0) == 0 is a prefix test, which lets the cases leave out details such as parse
    // error texts.
    EXPECT_EQ(answer.description.rfind(k.description, 0), 0u)
        << k.name << ": " << answer.description;
    EXPECT_TRUE(answer.users.empty()) << k.name;
  }
  // What the database said may name its files and servers: the log hears it, a caller does not.
  std::string note;
  const std::string unreadable =
      portal::Answer("PORTAL.getAllUser", Request("DS", "ch_US"), *missing, &note);
  EXPECT_EQ(Parse(unreadable).description, "The users cannot be read");
  EXPECT_EQ(note.rfind("the users cannot be read: ", 0), 0u) << note;
  // The note must carry the database's words after the prefix, not only the prefix.
  EXPECT_GT(note.size(), std::string("the users cannot be read: ").size()) << note;
}

// The words of a refusal in front of the user's number.
std::string ReferenceWords(const std::string& answer, const std::string& user) {
  // Cuts off as many trailing bytes as the number has; for "未知的用户或无权访问: 0001_NOBODY" with
  // "0001_NOBODY" (11 bytes) it leaves "未知的用户或无权访问: ".
  const std::string description = Parse(answer).description;
  return description.substr(0, description.size() - user.size());
}

// The answer with its Description's text taken out.
std::string WithoutDescription(const std::string& answer) {
  // 13 is the length of `Description="`; the text up to that opening quote is kept and joined to
  // everything from the closing quote on, so `Description="abc"/>` becomes `Description=""/>`.
  const size_t at = answer.find("Description=\"");
  if (at == std::string::npos) return answer;
  const size_t end = answer.find('"', at + 13);
  return answer.substr(0, at + 13) + answer.substr(end);
}

// Who may list the users, and that a stranger cannot tell an unknown user from one without the
// right: the answers are the same but for the number the caller sent, which the log tells apart.
TEST_F(Portal, UnknownUserAndUserWithoutTheRightAreAnsweredAlike) {
  const auto users = portal::ErpUserDirectory(*database_);
  struct {
    const char* user;
    const char* company;
    bool lists;
    const char* logged;
  } cases[] = {
      {"0001", "DEMO", true, ""},
      {"1001", "DEMO2", true, ""},
      {"DS", "DEMO2", true, ""},  // an administrator, for any company
      {"NOBODY", "DEMO", false, "no such user"},
      {"1001", "DEMO", false, "neither a user of the company nor an administrator"},
      {"0001", "DEMO2", false, "neither a user of the company nor an administrator"},
      {"0001", "NOSUCH", false, "no such company"},
      {"DS", "", false, "no such company"},
      {"0001' OR '1'='1", "DEMO", false, "no such user"},
  };
  // A number assumed to belong to no user, whose refusal is the reference each refused case must
  // match.
  const std::string alike = "0001_NOBODY";
  // Each locale gets its own reference, so the words are compared in every language.
  for (const char* locale : {"zh_CN", "zh_TW", "ch_US"}) {
    const std::string reference =
        portal::Answer("PORTAL.getAllUser", Request(alike, locale), *users);
    // The cases cover a user of the company, a user of DEMO2, an administrator, and each reason
    // for refusal, with a quote-laden number that the bound parameter keeps as plain text.
    for (const auto& k : cases) {
      std::string note;
      const std::string answer =
          portal::Answer("PORTAL.getAllUser", Request(k.user, locale, k.company), *users, &note);
      const Parsed parsed = Parse(answer);
      // Success means code 0 with records; every refusal in this table is code 3 with none.
      EXPECT_EQ(parsed.code, k.lists ? "0" : "3") << k.user << "/" << k.company;
      EXPECT_EQ(parsed.users.empty(), !k.lists) << k.user << "/" << k.company;
      if (k.lists) {
        // A successful check writes nothing to the note.
        EXPECT_EQ(note, "") << k.user;
        continue;
      }
      // Word for word the answer of a number nobody has, the number itself aside.
      EXPECT_EQ(parsed.description, ReferenceWords(reference, alike) + k.user)
          << k.user << "/" << k.company << " " << locale;
      // Outside the Description the two documents match byte for byte, so nothing else in the
      // answer tells the reasons apart.
      EXPECT_EQ(WithoutDescription(answer), WithoutDescription(reference)) << answer;
      // Only the log tells which reason it was.
      EXPECT_NE(note.find(k.logged), std::string::npos) << note;
    }
  }
}

TEST(PortalPaths, MethodIsTheLastSegment) {
  struct {
    const char* path;
    const char* method;
  } cases[] = {{"/portal/PORTAL.getAllUser", "PORTAL.getAllUser"},
               {"/PORTAL.getAllUser", "PORTAL.getAllUser"},
               {"/a/b/M/", "M"},
               {"/", ""}};
  // The last case shows that a path of slashes alone yields an empty method, which Answer then
  // refuses as unknown.
  for (const auto& k : cases) EXPECT_EQ(portal::MethodOfPath(k.path), k.method) << k.path;
}

TEST(PortalAddresses, OnlyLoopback) {
  for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "::1"})
    EXPECT_TRUE(portal::IsLoopbackHost(host)) << host;
  for (const char* host : {"0.0.0.0", "10.0.0.1", "example.com", "", "128.0.0.1"})
    EXPECT_FALSE(portal::IsLoopbackHost(host)) << host;
}

TEST_F(Portal, ServesOverHttp) {
  const auto users = portal::ErpUserDirectory(*database_);
  portal::PortalServer server(*users);
  // A refused Bind throws; the server is then bound again to a loopback address, and port 0 lets
  // it choose a free port.
  EXPECT_THROW(server.Bind("0.0.0.0", 0), std::runtime_error);
  const int port = server.Bind("127.0.0.1", 0);
  // Run blocks until Stop, so it runs on its own thread and is joined after Stop below.
  std::thread running([&] { server.Run(); });
  httplib::Client client("127.0.0.1", port);
  const auto answer = client.Post("/portal/PORTAL.getAllUser", Request("DS", "zh_CN"), "text/xml");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Content-Type"), "text/xml; charset=utf-8");
  EXPECT_EQ(Parse(answer->body).code, "0");
  const auto refused = client.Post("/portal/Other", Request("DS", "ch_US"), "text/xml");
  ASSERT_TRUE(refused);
  // An unknown method is still a served request: HTTP 200 with code 1 in the answer document.
  EXPECT_EQ(refused->status, 200) << "refusals travel in the answer's status";
  EXPECT_EQ(Parse(refused->body).code, "1");
  const auto get = client.Get("/portal/PORTAL.getAllUser");
  ASSERT_TRUE(get);
  // Only POST is served, so a GET of the same path is not answered 200.
  EXPECT_NE(get->status, 200);
  server.Stop();
  running.join();
}

TEST_F(Portal, StopBeforeRunEndsRunAtOnce) {
  const auto users = portal::ErpUserDirectory(*database_);
  portal::PortalServer server(*users);
  server.Bind("127.0.0.1", 0);
  // A Stop before Run makes the following Run return at once; without that this test would never
  // end.
  server.Stop();
  server.Run();  // returns
  SUCCEED();
}

TEST_F(Portal, ProgramListensUntilTerminated) {
  portaltest::PortalProcess program(QZLB27_PORTAL_PROGRAM, *database_);
  ASSERT_EQ(program.Address().rfind("http://127.0.0.1:", 0), 0u) << program.Address();
  const std::string hostPort = program.Address().substr(7, program.Address().find("/portal") - 7);
  const int port = std::stoi(hostPort.substr(hostPort.find(':') + 1));
  httplib::Client client("127.0.0.1", port);
  const auto answer =
      client.Post("/portal/PORTAL.getAllUser", Request("0001", "zh_CN"), "text/xml");
  ASSERT_TRUE(answer);
  EXPECT_EQ(Parse(answer->body).code, "0");
  // The program, once stopped, must exit with status 0.
  EXPECT_EQ(program.Stop(), 0) << "a terminated portal ends cleanly";
}

TEST_F(Portal, ProgramRefusesWhatItCannotServe) {
  struct {
    std::vector<std::string> args;
    int status;
    // Status 1 is for starts that fail, such as a non-loopback address or a missing database;
    // status 2 is for arguments that cannot be used. An empty expected text is found in any error
    // output.
    std::string said;
  } cases[] = {
      {{"--database", *database_, "--listen", "0.0.0.0:0"}, 1, "loopback addresses only"},
      {{"--database", (*folder_ / "missing" / "x.db").string(), "--listen", "127.0.0.1:0"}, 1, ""},
      {{"--listen", "127.0.0.1:0"}, 2, "usage"},
      {{"--database", *database_, "--listen", "127.0.0.1"}, 2, "usage"},
      {{"--frobnicate"}, 2, "unknown argument"},
      {{"--database", *database_, "--workers", "0"}, 2, "--workers needs a sound value"},
      {{"--database", *database_, "--max-body", "-5"}, 2, "--max-body needs a sound value"},
      {{"--database", *database_, "--max-connections", "many"}, 2, "--max-connections needs"},
      {{"--database", *database_, "--read-timeout", "0"}, 2, "--read-timeout needs"},
      {{"--database", *database_, "--request-timeout", "1e9"}, 2, "--request-timeout needs"},
      {{"--database", *database_, "--write-timeout", "2s"}, 2, "--write-timeout needs"},
      {{"--database", *database_, "--server-name", "a b"}, 2, "--server-name needs"},
      {{"--database", *database_, "--server-name"}, 2, "--server-name needs a value"},
  };
  for (const auto& k : cases) {
    const portaltest::Finished finished = portaltest::RunToEnd(QZLB27_PORTAL_PROGRAM, k.args);
    EXPECT_EQ(finished.status, k.status) << finished.err;
    EXPECT_NE(finished.err.find(k.said), std::string::npos) << finished.err;
  }
}

}  // namespace
