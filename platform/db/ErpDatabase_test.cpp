// The demo ERP database: the command that makes it, and what its seed promises to the manager,
// the job library and the windows.
#include "db/ErpDatabase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "automation/Variant.h"
#include "testdata/DbTestSupport.h"

namespace {

using automation::Variant;
using dbtest::Gbk;

// What the command prints and its exit status.
std::pair<int, std::string> RunCommand(const std::string& arguments) {
  // Runs the built command through the shell with stderr merged into stdout, so the output holds
  // both the printed connection string and any error text.
  const std::string command = std::string(QZLB27_ERPDB) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pipe ? pclose(pipe) : -1;
  // A normal exit gives its exit code; any other wait status, or a pipe that never opened, gives
  // -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(ErpDatabase, TheCommandMakesAFreshFile) {
  const std::string folder = dbtest::TestFolder();
  const std::string file = folder + "/QRNSYS.db";
  // On success the command prints the connection string of the new file followed by a newline and
  // exits with 0.
  auto [status, output] = RunCommand(file);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, db::SqliteConnectionString(file) + "\n");
  {
    db::Connection connection(db::SqliteConnectionString(file));
    // Emptying PURTI marks this copy, so the second run can show that a freshly seeded file took
    // its place.
    connection.Execute("DELETE FROM PURTI");
  }
  // Run again: the file is replaced by a fresh one.
  std::tie(status, output) = RunCommand(file);
  EXPECT_EQ(status, 0) << output;
  db::Connection connection(db::SqliteConnectionString(file));
  // Seeing the seeded row count again proves that the emptied file was replaced and not reused.
  EXPECT_EQ(connection.QueryValue("SELECT COUNT(*) FROM PURTI").AsInteger(), 31);

  std::tie(status, output) = RunCommand("--schema-only " + folder + "/empty.db");
  EXPECT_EQ(status, 0) << output;
  db::Connection empty(db::SqliteConnectionString(folder + "/empty.db"));
  EXPECT_EQ(empty.QueryValue("SELECT COUNT(*) FROM PURTI").AsInteger(), 0);

  // With no file argument the command prints its usage and exits with 2.
  EXPECT_EQ(RunCommand("").first, 2);
  // A path inside a missing folder fails when it is opened: exit status 1, the driver's text in
  // the output and no file left behind.
  std::tie(status, output) = RunCommand(folder + "/no/such/folder/x.db");
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("unable to open database file"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(folder + "/no/such/folder/x.db"));
}

TEST(ErpDatabase, AFailingScriptLeavesNoFile) {
  const std::string file = dbtest::TestFolder() + "/broken.db";
  db::Connection connection(db::SqliteConnectionString(file));
  // The CREATE succeeds and the INSERT into the missing table B fails; the whole script is rolled
  // back, so table A does not stay either.
  EXPECT_THROW(db::RunSqlScript(connection, "CREATE TABLE A (X INT); INSERT INTO B VALUES (1);"),
               db::Error);
  // Nothing of the script stays.
  EXPECT_EQ(connection.QueryValue("SELECT COUNT(*) FROM sqlite_master").AsInteger(), 0);
  try {
    // The error text is the failing statement, then a colon and the driver's message.
    db::RunSqlScript(connection, "INSERT INTO B VALUES (1)");
    ADD_FAILURE();
  } catch (const db::Error& e) {
    EXPECT_EQ(std::string(e.what()), "INSERT INTO B VALUES (1): no such table: B");
  }
}

// All tests of the suite share one seeded database, and each test opens its own connection in
// SetUp, so a test that writes rows has to remove them again.
class ErpSeed : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One database for the suite, in a folder of this process (CTest runs tests side by side).
    file_ = new std::string(std::filesystem::path(QZLB27_BUILD_DIR) / "tmp" / "db_tests" /
                            ("ErpSeed." + std::to_string(getpid())) / "QRNSYS.db");
    std::filesystem::create_directories(std::filesystem::path(*file_).parent_path());
    db::CreateErpDatabase(*file_);
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(std::filesystem::path(*file_).parent_path());
    delete file_;
    file_ = nullptr;
  }
  void SetUp() override {
    connection_ = std::make_unique<db::Connection>(db::SqliteConnectionString(*file_));
  }

  // Answers a query definition the way the manager does: :P1, :P2, ... take the parameters
  // 0, 1, ..., :COMPANY the signed-on company; one row per answer row, each a list of texts.
  std::vector<std::vector<std::string>> Answer(const std::string& table, const std::string& key,
                                               const std::vector<std::string>& params,
                                               const std::string& company = "DEMO") {
    // The statement text comes from ADMQD, keyed by table (QD001) and definition key (QD002); an
    // unknown pair gives empty text, which the next expectation reports.
    const std::string sql =
        connection_
            ->QueryValue("SELECT QD003 FROM ADMQD WHERE QD001 = :T AND QD002 = :K",
                         {{"T", table}, {"K", key}})
            .AsAnsi();
    EXPECT_FALSE(sql.empty()) << table << " " << key;
    db::Statement statement = connection_->Prepare(sql);
    for (const std::string& name : statement.ParamNames()) {
      if (name == "COMPANY") {
        statement.Bind(name, company);
        continue;
      }
      EXPECT_EQ(name[0], 'P') << sql;
      // ":P3" gives index 2. A parameter beyond the given list is bound to an empty string after
      // the expectation below has recorded the failure.
      const size_t index = static_cast<size_t>(std::stoi(name.substr(1))) - 1;
      EXPECT_LT(index, params.size()) << sql;
      statement.Bind(name, index < params.size() ? params[index] : std::string());
    }
    statement.Execute();
    std::vector<std::vector<std::string>> rows;
    while (statement.Next()) {
      std::vector<std::string> row;
      for (int i = 0; i < statement.FieldCount(); ++i)
        row.push_back(automation::VarToStr(statement.Value(i)));
      rows.push_back(row);
    }
    return rows;
  }

  static std::string* file_;
  std::unique_ptr<db::Connection> connection_;
};

std::string* ErpSeed::file_ = nullptr;

TEST_F(ErpSeed, ProgramMasterAnswersChecks01And11) {
  // For a known program, key 01 answers eight columns: the Chinese name first, flags at positions
  // 3 and 4, and the English name last.
  auto rows = Answer("ADMMB", "01", {"QZLB27"});
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 8u);
  EXPECT_EQ(rows[0][0], Gbk(u"采购退货批次确认"));
  EXPECT_EQ(rows[0][3], "N");  // direct processing offered
  EXPECT_EQ(rows[0][4], "Y");  // job log wanted
  EXPECT_EQ(rows[0][7], "Purchase Return Batch Confirmation");
  // The lower-case code still finds the program, so key 11 matches codes regardless of case.
  rows = Answer("ADMMB", "11", {"qzlb27"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][3], "N");
  EXPECT_EQ(Answer("ADMMB", "11", {"QZLB29"}).at(0).at(3), "Y");
  EXPECT_TRUE(Answer("ADMMB", "01", {"NOPROG"}).empty());
}

TEST_F(ErpSeed, ReturnDocumentsAnswerChecks04AndLookup03) {
  // Each case holds the four parameters of check 04 (document type, number, "N", and "U" or "D"),
  // the signed-on company, and whether a row is expected.
  const struct {
    std::vector<std::string> params;
    std::string company;
    bool exists;
  } checks[] = {
      {{"3501", "20261113001", "N", "U"}, "DEMO", true},
      {{"3501", "20261003001", "N", "U"}, "DEMO", false},  // already confirmed
      {{"3501", "20261021001", "N", "U"}, "DEMO", false},  // voided
      {{"3502", "20261108001", "N", "U"}, "DEMO", true},   // a price allowance is confirmed too
      {{"3502", "20261108001", "N", "D"}, "DEMO", true},   // allowances alone
      {{"3501", "20261113001", "N", "D"}, "DEMO", false},
      {{"35  ", "20261113001", "N", "U"}, "DEMO", false},
      {{"3511", "20261202001", "N", "U"}, "DEMO2", true},
      {{"3511", "20261202001", "N", "U"}, "DEMO", false},  // another company's document
      {{"3501", "20261113001", "N", "U"}, "DEMO2", false},
  };
  // Check 04 answers a row only when the document exists, belongs to the company and is neither
  // confirmed nor voided.
  for (const auto& c : checks)
    EXPECT_EQ(!Answer("PURTI", "04", c.params, c.company).empty(), c.exists)
        << c.company << " " << c.params[0] << c.params[1] << c.params[3];

  // With an empty type and number, lookup 03 lists every open document of the kind; all of DEMO's
  // have type 3501 or 3502.
  const auto all = Answer("PURTI", "03", {"", "", "N", "U"});
  EXPECT_GE(all.size(), 15u);
  for (const auto& row : all) {
    EXPECT_EQ(row.size(), 8u);
    EXPECT_TRUE(row[0] == "3501" || row[0] == "3502") << row[0] << " is not company DEMO's";
  }
  // Type 3511 belongs to DEMO2: DEMO gets no rows, while DEMO2 gets its three documents with
  // eleven-character numbers.
  EXPECT_TRUE(Answer("PURTI", "03", {"3511", "", "N", "U"}).empty());
  const auto demo2 = Answer("PURTI", "03", {"3511", "", "N", "U"}, "DEMO2");
  ASSERT_EQ(demo2.size(), 3u);
  EXPECT_EQ(demo2[0][0], "3511");
  EXPECT_EQ(demo2[0][1].size(), 11u);
  EXPECT_EQ(demo2[0][4], Gbk(u"宏泰精密"));
}

TEST_F(ErpSeed, SchemesUsersAndSettings) {
  // The scheme does not exist until it is inserted; the DELETE afterwards leaves the shared suite
  // database as the later tests expect it.
  EXPECT_TRUE(Answer("GENES", "01", {Gbk(u"月底"), "DS", "QZLB27"}).empty());
  connection_->Execute(
      "INSERT INTO GENES (NCONDITION, CREATOR, PROGRAMME, CREATE_DATE) VALUES (:N, 'DS', "
      "'QZLB27', '20261213')",
      {{"N", Gbk(u"月底")}});
  EXPECT_EQ(Answer("GENES", "01", {Gbk(u"月底"), "DS", "QZLB27"}).size(), 1u);
  connection_->Execute("DELETE FROM GENES");

  // QRNMA key 04 takes no parameters and lists twelve users; each row holds the code, name, phone
  // and mail address in that order.
  const auto users = Answer("QRNMA", "04", {});
  ASSERT_EQ(users.size(), 12u);
  EXPECT_EQ(users[0], (std::vector<std::string>{"0001", Gbk(u"王建国"), "13812345601",
                                                "wang.jianguo@demo.example.com"}));

  EXPECT_EQ(
      connection_->QueryValue("SELECT MA003 FROM QRNINTMA WHERE MA001='StartupPortal' ").AsAnsi(),
      "N");
  EXPECT_EQ(connection_->QueryValue("SELECT MA003 FROM QRNINTMA WHERE MA001='Portal WS' ").AsAnsi(),
            "http://127.0.0.1:8765/portal");

  // Keys take the form "company.setting", e.g. "DEMO.Sys001", so the ADMSI rows of both companies
  // fit in one map.
  std::map<std::string, std::string> info;
  for (const char* company : {"DEMO", "DEMO2"}) {
    db::Statement rows =
        connection_->Query("SELECT SI002, SI003 FROM ADMSI WHERE SI001 = :C", {{"C", company}});
    while (rows.Next())
      info[std::string(company) + "." + rows.AsString("SI002")] = rows.AsString("SI003");
  }
  EXPECT_EQ(info["DEMO.Sys001"], "1");
  EXPECT_EQ(info["DEMO.Sys002"], "/");
  EXPECT_EQ(info["DEMO.QRN002"], Gbk(u"示范电子股份有限公司"));
  EXPECT_EQ(info["DEMO2.Sys001"], "5");
  EXPECT_EQ(info["DEMO2.QRN002"], Gbk(u"示範精密工業股份有限公司"));
}

TEST_F(ErpSeed, EveryMessageCodeHasItsTextInThreeLanguages) {
  const char* codes[] = {"E000001", "E000005", "E000006", "E000013", "E000015", "E000016",
                         "E000030", "E000036", "E000037", "E000038", "E100082", "E100431",
                         "I000003", "I000004", "I000008", "I000009", "I000010", "I000011",
                         "W000002", "W000003", "W000004", "W000014", "R200235"};
  // A second connection reads the catalogue as UTF-8, so each text can be converted into any of
  // the three code pages below.
  db::Connection utf8(db::SqliteConnectionString(*file_) + ";CodePage=65001");
  for (const char* code : codes) {
    std::map<std::string, std::string> texts;
    db::Statement rows =
        utf8.Query("SELECT MS003, MS004 FROM ADMMS WHERE MS001 = :T AND MS002 = :N",
                   {{"T", std::string(code, 1)}, {"N", std::string(code + 1)}});
    while (rows.Next()) texts[rows.AsString("MS003")] = rows.AsString("MS004");
    ASSERT_EQ(texts.size(), 3u) << code;
    // Each language's text is shown in its own code page, with the same arguments.
    const auto placeholders = [](const std::string& s) {
      int n = 0;
      // Searching resumes after each match, so "%s: %s" counts 2. Every language must take as many
      // arguments as the Simplified text.
      for (size_t at = s.find("%s"); at != std::string::npos; at = s.find("%s", at + 2)) ++n;
      return n;
    };
    const int count = placeholders(texts["CHS"]);
    const struct {
      const char* language;
      int codePage;
    } languages[] = {{"CHS", 936}, {"CHT", 950}, {"ENG", 437}};
    for (const auto& l : languages) {
      const std::string& text = texts[l.language];
      EXPECT_FALSE(text.empty()) << code << " " << l.language;
      EXPECT_EQ(placeholders(text), count) << code << " " << l.language;
      // Converts the text into the language's own code page; the test rejects any '?' in the
      // result, which it takes as the mark of a character that page lacks.
      const std::string local = os::WideToAnsi(os::Utf8ToWide(text), l.codePage);
      EXPECT_EQ(local.find('?'), std::string::npos) << code << " " << l.language << ": " << text;
    }
  }
}

TEST_F(ErpSeed, MessageDefinitionsOfTheProgram) {
  // The message definitions of QZLB27 come from TMCMD joined to TMCMC on MD001 and MD002, in MD003
  // order; only rows whose MD004 is "6" are counted.
  db::Statement rows = connection_->Query(
      "SELECT MD003, MD004, MD007 FROM TMCMD JOIN TMCMC ON MC001 = MD001 AND MC002 = MD002 "
      "WHERE MC005 = 'QZLB27' ORDER BY MD003");
  int tasks = 0, blank = 0;
  while (rows.Next()) {
    if (rows.AsString("MD004") != "6") continue;
    const std::string definition = rows.AsString("MD007");
    // A definition that is empty or holds only blanks counts as blank, not as a task.
    if (definition.find_first_not_of(' ') == std::string::npos) {
      ++blank;
      continue;
    }
    ++tasks;
    // Three fields; the first an XML document with the recipients and the title.
    const size_t first = definition.find("||");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(definition.find("||", first + 2), std::string::npos);
    const std::string xml = definition.substr(0, first);
    EXPECT_NE(xml.find("<Receiver><R1 ID="), std::string::npos);
    EXPECT_NE(xml.find("<Title Value="), std::string::npos);
  }
  EXPECT_EQ(tasks, 2);
  EXPECT_EQ(blank, 1);
}

TEST_F(ErpSeed, ReturnDocumentsAreConsistentWithTheirLinesAndStock) {
  // Totals of the headers are the sums of their lines.
  EXPECT_EQ(connection_
                ->QueryValue("SELECT COUNT(*) FROM PURTI WHERE TI007 <> (SELECT SUM(TJ006) FROM "
                             "PURTJ WHERE TJ001 = TI001 AND TJ002 = TI002)")
                .AsInteger(),
            0);
  // Every confirmed return of goods has its confirm date, job number and one movement per line.
  EXPECT_EQ(connection_
                ->QueryValue("SELECT COUNT(*) FROM PURTI WHERE TI009 = 'Y' AND (TI010 = '' OR "
                             "TI011 = '')")
                .AsInteger(),
            0);
  // Each line of a confirmed goods return (TI005 'U') needs an INVLA movement with the same
  // document, line and negated quantity; for example, a line of 5 needs a movement of -5.
  EXPECT_EQ(connection_
                ->QueryValue("SELECT COUNT(*) FROM PURTJ JOIN PURTI ON TI001 = TJ001 AND TI002 = "
                             "TJ002 WHERE TI009 = 'Y' AND TI005 = 'U' AND NOT EXISTS (SELECT 1 "
                             "FROM INVLA WHERE LA004 = TJ001 AND LA005 = TJ002 AND LA006 = TJ003 "
                             "AND LA007 = -TJ006)")
                .AsInteger(),
            0);
  // Stock never below zero; every unconfirmed return can be confirmed on its own, except the one
  // that returns more bearings than the warehouse holds.
  EXPECT_EQ(connection_->QueryValue("SELECT COUNT(*) FROM INVMC WHERE MC003 < 0").AsInteger(), 0);
  // An item with no INVMC row counts as stock 0 through ISNULL, so its line is also reported as
  // short.
  db::Statement short_ = connection_->Query(
      "SELECT DISTINCT TJ001, TJ002 FROM PURTJ JOIN PURTI ON TI001 = TJ001 AND TI002 = TJ002 "
      "LEFT JOIN INVMC ON MC001 = TJ004 AND MC002 = TJ005 WHERE TI009 = 'N' AND TI005 = 'U' AND "
      "ISNULL(MC003, 0) < TJ006");
  std::vector<std::string> refused;
  while (short_.Next())
    refused.push_back(short_.AsString("TJ001") + "-" + short_.AsString("TJ002"));
  EXPECT_EQ(refused, (std::vector<std::string>{"3501-20261212001"}));

  std::set<std::string> states, companies;
  db::Statement docs = connection_->Query("SELECT DISTINCT TI009, COMPANY FROM PURTI");
  while (docs.Next()) {
    states.insert(docs.AsString("TI009"));
    companies.insert(docs.AsString("COMPANY"));
  }
  EXPECT_EQ(states, (std::set<std::string>{"N", "V", "Y"}));
  EXPECT_EQ(companies, (std::set<std::string>{"DEMO", "DEMO2"}));
}


// The catalogue's words stay at hand when the database that holds the catalogue cannot be
// reached: the built-in copy answers in each language.
TEST(BuiltInCatalogue, AnswersMessagesInEachLanguage) {
  // Each case gives type, number, language and the expected text; Gbk turns that text into
  // code-page 936 bytes before the comparison.
  const struct {
    const char* type;
    const char* number;
    const char* language;
    std::u16string text;
  } cases[] = {
      {"E", "100431", "CHS", u"此退货单不存在或已确认！"},
      {"E", "100431", "CHT", u"此退貨單不存在或已確認！"},
      {"E", "100431", "ENG", u"The return document does not exist or has already been confirmed."},
      {"e", "000007", "ENG", u"Cannot reach the database server %s: %s"},
      {"E", "000007", "XYZ", u"无法连接数据库服务器 %s：%s"},  // unknown language: Simplified
      {"E", "999999", "CHS", u""},
  };
  // The cases show that a lower-case type still matches, an unknown language falls back to the
  // Simplified text, and an unknown number gives "".
  for (const auto& c : cases)
    EXPECT_EQ(db::BuiltInMessageText(c.type, c.number, c.language), Gbk(c.text))
        << c.type << c.number << c.language;
}

// A database that does not open is named in the catalogue's words with the driver's reason.
TEST(BuiltInCatalogue, AnUnreachableServerIsNamed) {
  try {
    // No data source has this name, so the constructor throws an OpenError whose server is the
    // DSN.
    db::Connection connection("DSN=qzlb27_no_such_source;UID=sa;PWD=secret");
    ADD_FAILURE() << "opened";
  } catch (const db::OpenError& e) {
    EXPECT_EQ(e.Server(), "qzlb27_no_such_source");
    const std::string english = db::UnreachableServerText(e, "ENG");
    // rfind at position 0 tests that the text begins with the message, with the server filled in
    // for the first %s.
    EXPECT_EQ(english.rfind("Cannot reach the database server qzlb27_no_such_source: ", 0), 0u)
        << english;
    EXPECT_NE(english.find(e.what()), std::string::npos) << "the driver's reason follows";
    // The password given in the connection string must not appear in the message.
    EXPECT_EQ(english.find("secret"), std::string::npos) << "no password is shown";
    EXPECT_EQ(db::FailureText(e, "CHS").rfind(Gbk(u"无法连接数据库服务器 qzlb27_no_such_source："), 0),
              0u);
  }
  // Any exception other than OpenError is reported by its what() alone.
  const std::runtime_error other("disk full");
  EXPECT_EQ(db::FailureText(other, "ENG"), "disk full");
}

}  // namespace
