// The work-center manager as the module reaches it: created by class name through the registry
// store, every call answered from the demo ERP database — messages in the user's language,
// system information, the two counters, checks and queries of the validator with their
// parameters bound, the file server's descriptions.
#include "WorkCenter.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "Counter.h"
#include "automation/ClassRegistry.h"
#include "db/Connection.h"
#include "testdata/WorkCenterInstallation.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;
using workcentertest::Gbk;
using workcentertest::WorkCenterInstallation;

// A call as the module makes it: every argument by reference.
Variant CallByRef(const Variant& object, std::string_view name, std::vector<Variant>& args) {
  // One flag per argument. The span takes the first args.size() flags, so each argument can be
  // written back by the callee.
  static const bool byRef[8] = {true, true, true, true, true, true, true, true};
  return object.Call(name, std::span<Variant>(args), std::span<const bool>(byRef, args.size()));
}

class WorkCenterTest : public testing::Test {
 protected:
  explicit WorkCenterTest(const std::string& uiCodePage = "936") : install(uiCodePage) {
    // The installation is a member built before this body runs, so the manager, created by class
    // name, reads that installation's settings.
    manager = automation::CreateOleObject(workcenter::kManagerClass);
  }

  // What the module does first: it asks the counter for its company's system information.
  void SignOn(const char* company) {
    // Naming the company to GetSysInfo makes it the CompanyCode the validator binds as :COMPANY,
    // unless a host has set one.
    std::vector<Variant> args{Variant(company)};
    CallByRef(Counter(), "GetSysInfo", args);
  }
  // The manager reference is dropped here, while the installation member still exists.
  ~WorkCenterTest() override { manager = Variant(); }

  Variant Counter() const { return manager.Get("Com_Counter"); }
  Variant Validator() const { return manager.Get("Com_Validator"); }

  // Validator.CheckValue / QueryData with (&Table, &Key, &SystemDbName, &Params, &Result).
  bool Validate(const char* method, const char* table, const char* key, const Variant& params,
                Variant& result) {
    // Table, key, system database name, params and result, all by reference. The result comes back
    // in the fifth slot.
    std::vector<Variant> args{Variant(table), Variant(key), Variant("QRNSYS"), params, Variant()};
    const bool ok = CallByRef(Validator(), method, args).AsBoolean();
    result = args[4];
    return ok;
  }
  Variant Counted(const char* name, const Variant& params) {
    std::vector<Variant> args{Variant(name), params, VarArrayOf({"DEMO", "QRNSYS"})};
    // Here only the params are passed by reference, unlike the all-by-reference calls of
    // CallByRef.
    bool byRef[] = {false, true, false};
    return Counter().Call("GetCounter", std::span<Variant>(args), std::span<const bool>(byRef));
  }

  WorkCenterInstallation install;
  Variant manager;
};

TEST_F(WorkCenterTest, CreatedByClassNameWithItsServicesAndProduct) {
  ASSERT_TRUE(manager.IsDispatch());
  for (const char* service : {"Com_Counter", "Com_Validator", "Com_F2Window"}) {
    const Variant first = manager.Get(service);
    ASSERT_TRUE(first.IsDispatch()) << service;
    EXPECT_EQ(first.AsDispatch(), manager.Get(service).AsDispatch()) << service << " is one object";
  }
  // "9.0" and 7 are the installation's configured values; 7 differs from the built-in ProductID of
  // 3, so this shows the ini value was read.
  EXPECT_EQ(automation::VarToStr(manager.Get("VersionType")), "9.0");
  EXPECT_EQ(manager.Get("ProductID").AsInteger(), 7);
}

// ---- Messages in the user's language

struct MessageCase {
  const char* uiCodePage;
  const char* type;
  const char* number;
  const char* text;  // UTF-8
};

class WorkCenterMessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(WorkCenterMessageTest, CatalogueTextOfTheUsersLanguage) {
  const MessageCase& c = GetParam();
  WorkCenterInstallation install(c.uiCodePage);
  const Variant manager = automation::CreateOleObject(workcenter::kManagerClass);
  // The manager answers in code page 936, so the UTF-8 expectation is converted with Gbk before
  // comparing.
  EXPECT_EQ(automation::VarToStr(manager.Call("GetMessage", {Variant(c.type), Variant(c.number)})),
            Gbk(c.text));
}

// Lower-case "i" shows that the type is upper-cased. The quoted id is bound as text, matches
// nothing, and comes back verbatim in the fallback text.
INSTANTIATE_TEST_SUITE_P(
    Languages, WorkCenterMessageTest,
    testing::Values(MessageCase{"936", "E", "100431", "此退货单不存在或已确认！"},
                    MessageCase{"950", "E", "100431", "此退貨單不存在或已確認！"},
                    MessageCase{
                        "437", "E", "100431",
                        "The return document does not exist or has already been confirmed."},
                    MessageCase{"437", "i", "000004", "The job has been submitted. Job number: %s"},
                    // Not in the catalogue, and an identifier that tries to widen the lookup: the
                    // system's own words naming what was asked for, without placeholders.
                    MessageCase{"936", "E", "999999", "Can not Get Message\rType= E, ID= 999999 "},
                    MessageCase{"936", "E", "000001' OR '1'='1",
                                "Can not Get Message\rType= E, ID= 000001' OR '1'='1 "}));

// ---- Counter

TEST_F(WorkCenterTest, SystemInformationOfTheCompanyByName) {
  std::vector<Variant> args{Variant("DEMO")};
  const Variant answer = CallByRef(Counter(), "GetSysInfo", args);
  // The answer is two-dimensional: dimension 1 (0..1) holds a name and its value, and dimension 2
  // runs over the entries.
  ASSERT_EQ(automation::VarArrayDimCount(answer), 2);
  EXPECT_EQ(automation::VarArrayLowBound(answer, 1), 0);
  EXPECT_EQ(automation::VarArrayHighBound(answer, 1), 1);
  std::map<std::string, std::string> info;
  for (int i = 0; i <= automation::VarArrayHighBound(answer, 2); ++i) {
    info[automation::VarToStr(answer.ElementAt(0, i))] =
        automation::VarToStr(answer.ElementAt(1, i));
  }
  EXPECT_EQ(info["Sys001"], "1");
  EXPECT_EQ(info["Sys002"], "/");
  EXPECT_EQ(info["QRN002"], Gbk("示范电子股份有限公司"));

  std::vector<Variant> unknown{Variant("NOSUCH")};
  // A company that is unknown, or whose name carries quotes, gives an empty Variant rather than an
  // error.
  EXPECT_TRUE(CallByRef(Counter(), "GetSysInfo", unknown).IsEmpty());
  std::vector<Variant> quoted{Variant("DEMO' OR '1'='1")};
  EXPECT_TRUE(CallByRef(Counter(), "GetSysInfo", quoted).IsEmpty());
}

TEST_F(WorkCenterTest, ResultConnectStringOpensTheErpDatabase) {
  // RESULTCONNECTSTRING returns the connection text, and the test opens it itself to show it
  // reaches the fixture's database.
  const std::string text = automation::VarToStr(Counted("RESULTCONNECTSTRING", VarArrayOf({""})));
  db::Connection connection(text);
  EXPECT_EQ(connection.QueryValue("SELECT COUNT(*) FROM PURTI").AsInteger(), 31);
}

TEST_F(WorkCenterTest, SimpleSqlAnswersTheColumnOfEveryRow) {
  // As the schedule window asks for the portal settings.
  Variant answer = Counted(
      "SIMPLESQL", VarArrayOf({"SELECT MA003 FROM QRNINTMA WHERE MA001='Portal WS' ", "MA003"}));
  EXPECT_EQ(answer, VarArrayOf({"http://127.0.0.1:8765/portal"}));
  answer =
      Counted("SimpleSQL",
              VarArrayOf({Gbk("SELECT MA001, MA002 FROM QRNMA WHERE MA002 = '王建国';"), "MA001"}));
  // A trailing ";" is accepted.
  EXPECT_EQ(answer, VarArrayOf({"0001"}));
  // A ";" inside a literal is text, not a second statement; no column named: the first.
  answer = Counted("SimpleSQL",
                   VarArrayOf({"SELECT 'a;b' AS X FROM QRNINTMA WHERE MA001 = 'StartupPortal'"}));
  EXPECT_EQ(answer, VarArrayOf({"a;b"}));
  answer = Counted("SimpleSQL",
                   VarArrayOf({"SELECT MA003 FROM QRNINTMA WHERE MA001 = 'none'", "MA003"}));
  // A query with no matching rows gives an empty array, not an empty Variant.
  EXPECT_TRUE(answer.IsArray());
  EXPECT_EQ(answer.Array().ElementCount(), 0);
}

TEST_F(WorkCenterTest, SimpleSqlRefusesEverythingButOneSelect) {
  // Each entry must get a refusal text from SimpleSqlRefusal and make the call throw. The list
  // includes a statement with a parameter marker and the empty string.
  const char* refused[] = {
      "DELETE FROM QRNINTMA",
      "SELECT MA003 FROM QRNINTMA; DELETE FROM QRNINTMA",
      "select MA003 from QRNINTMA;delete from QRNINTMA;",
      "SELECT * INTO QRNCOPY FROM QRNINTMA",
      "UPDATE QRNINTMA SET MA003 = 'x'",
      "WITH X AS (SELECT 1 AS A) DELETE FROM QRNINTMA",
      "/* SELECT */ DROP TABLE QRNINTMA",
      "SELECT MA003 FROM QRNINTMA WHERE MA001 = :P1",
      "",
  };
  for (const char* sql : refused) {
    EXPECT_FALSE(workcenter::SimpleSqlRefusal(sql).empty()) << sql;
    EXPECT_THROW(Counted("SimpleSQL", VarArrayOf({Variant(sql), "MA003"})), std::exception) << sql;
  }
  // After all the refused calls, QRNINTMA still holds its two rows and QRNCOPY was never created.
  db::Connection connection = install.Connect();
  EXPECT_EQ(connection.QueryValue("SELECT COUNT(*) FROM QRNINTMA").AsInteger(), 2);
  EXPECT_EQ(connection.QueryValue("SELECT COUNT(*) FROM sqlite_master WHERE name = 'QRNCOPY'")
                .AsInteger(),
            0);
  // A counter name the counter does not know throws.
  EXPECT_THROW(Counted("NEXTNUMBER", VarArrayOf({""})), std::exception) << "an unknown counter";
}

// ---- Validator

struct CheckCase {
  const char* table;
  const char* key;
  std::vector<const char*> params;
  bool found;
  const char* first;  // UTF-8 text of the first value when found
};

TEST_F(WorkCenterTest, CheckValueFindsTheFirstRowOfItsDefinition) {
  // This signs on first, so :COMPANY binds DEMO; without it, every PURTI case would find nothing.
  SignOn("DEMO");
  // The table, key and parameter values are matched without regard to case ("admmb", "qzlb27").
  // Type 3511 belongs to the other company.
  const CheckCase cases[] = {
      {"ADMMB", "01", {"qzlb27"}, true, "采购退货批次确认"},
      {"admmb", "11", {"QZLB29"}, true, "采购退货批次作废"},
      {"ADMMB", "01", {"NOSUCH"}, false, ""},
      // The module window's check: type and number blank-padded, unconfirmed documents the
      // confirmation takes — returns of goods and price allowances.
      {"PURTI", "04", {"3501", "20261212001", "N", "U"}, true, "3501"},
      {"PURTI", "04", {"3501", "20261003001", "N", "U"}, false, ""},  // confirmed
      {"PURTI", "04", {"3502", "20261108001", "N", "U"}, true, "3502"},  // a price allowance
      {"PURTI", "04", {"3502", "20261108001", "N", "D"}, true, "3502"},
      {"PURTI", "04", {"3501", "20261212001", "N", "D"}, false, ""},  // goods, not an allowance
      {"PURTI", "04", {"3511", "20261202001", "N", "U"}, false, ""},  // company DEMO2's
      {"PURTI", "04", {"3501' OR '1'='1", "x' OR '1'='1", "N", "U"}, false, ""},
      {"PURTI", "04", {"3501"}, false, ""},  // parameters missing are NULL
      {"GENES", "01", {"x", "DS", "QZLB27"}, false, ""},
      {"NOSUCH", "01", {"x"}, false, ""},
  };
  for (const CheckCase& c : cases) {
    std::vector<Variant> params(c.params.begin(), c.params.end());
    // The result is preset to "stale" so a miss is shown to reset it to empty.
    Variant result = "stale";
    const bool found =
        Validate("CheckValue", c.table, c.key, automation::VarArrayOf(params), result);
    EXPECT_EQ(found, c.found) << c.table << " " << c.key << " " << c.params[0];
    if (c.found) {
      ASSERT_TRUE(result.IsArray()) << c.table << " " << c.key;
      EXPECT_EQ(automation::VarToStr(result[0]), Gbk(c.first)) << c.table << " " << c.key;
    } else {
      EXPECT_TRUE(result.IsEmpty()) << c.table << " " << c.key << " " << c.params[0];
    }
  }
  Variant program;
  ASSERT_TRUE(Validate("CheckValue", "ADMMB", "01", VarArrayOf({"QZLB27"}), program));
  // The check returns every value of its row, not only the first.
  EXPECT_EQ(program.Array().ElementCount(), 8) << "all eight values of the program master";
  EXPECT_EQ(automation::VarToStr(program[4]), "Y");
  EXPECT_EQ(automation::VarToStr(program[7]), "Purchase Return Batch Confirmation");
  EXPECT_FALSE(Validate("CheckValue", "NOSUCH", "01", VarArrayOf({"x"}), program));
  // After a lookup of an unknown definition, LastError is not empty.
  EXPECT_NE(automation::VarToStr(Validator().Get("LastError")), "") << "it names the definition";
}

TEST_F(WorkCenterTest, AParameterHoldingAQuoteIsBoundAsText) {
  SignOn("DEMO");
  db::Connection connection = install.Connect();
  connection.Execute(
      "INSERT INTO PURMA (MA001, MA002, MA003, COMPANY) VALUES ('Q''01', 'O''Brien', 'x', "
      "'DEMO')");
  Variant result;
  // The value containing a quote is bound as text and finds the inserted row.
  ASSERT_TRUE(Validate("CheckValue", "PURMA", "01", VarArrayOf({"Q'01"}), result));
  EXPECT_EQ(automation::VarToStr(result[0]), "O'Brien");
  // Neither quote-bearing text matches a row. The second is a bare value, bound as :P1.
  EXPECT_FALSE(Validate("CheckValue", "PURMA", "01", VarArrayOf({"' OR 1=1 --"}), result));
  EXPECT_FALSE(Validate("CheckValue", "PURMA", "01", Variant("'; DROP TABLE PURMA; --"), result));
  // The table still holds its rows after these calls.
  EXPECT_EQ(connection.QueryValue("SELECT COUNT(*) FROM PURMA").AsInteger(), 9);
  // Finding no row is not an error, so LastError stays empty.
  EXPECT_EQ(automation::VarToStr(Validator().Get("LastError")), "") << "nothing failed";
}

TEST_F(WorkCenterTest, QueryDataAnswersEveryRow) {
  SignOn("DEMO");
  db::Connection connection = install.Connect();
  // The expected counts come from the database itself rather than being written into the test.
  const int unconfirmed = connection
                              .QueryValue(
                                  "SELECT COUNT(*) FROM PURTI WHERE TI001 = '3501' AND TI009 = "
                                  "'N' AND COMPANY = 'DEMO'")
                              .AsInteger();
  const int allTypes =
      connection
          .QueryValue("SELECT COUNT(*) FROM PURTI WHERE TI009 = 'N' AND COMPANY = 'DEMO' AND "
                      "TI005 IN ('U', 'D')")
          .AsInteger();
  Variant rows;
  ASSERT_TRUE(Validate("QueryData", "PURTI", "03", VarArrayOf({"3501", "", "N", "U"}), rows));
  ASSERT_EQ(rows.Array().ElementCount(), unconfirmed);
  EXPECT_EQ(automation::VarToStr(rows[0][1]), "20261113001") << "ordered by type and number";
  EXPECT_EQ(automation::VarToStr(rows[0][4]), Gbk("恒通包装")) << "the supplier's short name";
  // A blank-padded type lists all types, which the count of all unconfirmed DEMO rows checks.
  ASSERT_TRUE(Validate("QueryData", "PURTI", "03", VarArrayOf({"    ", "", "N", "U"}), rows));
  EXPECT_EQ(rows.Array().ElementCount(), allTypes) << "a blank type lists every type";
  // A type with no rows returns false and empties the result.
  EXPECT_FALSE(Validate("QueryData", "PURTI", "03", VarArrayOf({"9999", "", "N", "U"}), rows));
  EXPECT_TRUE(rows.IsEmpty());
}

// Two companies share the database: the checks and lists of one never reach the other's
// documents, whichever company the caller named last, and nothing is found before a company is
// known.
TEST_F(WorkCenterTest, ChecksAndListsKeepToTheSignedOnCompany) {
  // The cases run in order on one manager, so each case sees the company named last. The first
  // case runs before any sign-on.
  struct Case {
    const char* company;  // "" : none named yet
    const char* type;
    const char* number;
    bool found;
  } cases[] = {
      {"", "3501", "20261212001", false},      {"DEMO", "3501", "20261212001", true},
      {"DEMO", "3511", "20261202001", false},  {"DEMO2", "3511", "20261202001", true},
      {"DEMO2", "3501", "20261212001", false}, {"DEMO", "3502", "20261130001", true},
  };
  for (const Case& c : cases) {
    // An empty company skips the sign-on and leaves CompanyCode "".
    if (*c.company != '\0') SignOn(c.company);
    Variant row;
    EXPECT_EQ(Validate("CheckValue", "PURTI", "04",
                       VarArrayOf({c.type, c.number, "N", "U"}), row),
              c.found)
        << c.company << " " << c.type << "-" << c.number;
  }

  // This collects the distinct document types of the rows listed for that company.
  auto listed = [&](const char* company) {
    SignOn(company);
    Variant rows;
    std::set<std::string> types;
    if (Validate("QueryData", "PURTI", "03", VarArrayOf({"    ", "", "N", "U"}), rows)) {
      for (int i = rows.Array().LowBound(); i <= rows.Array().HighBound(); ++i)
        types.insert(automation::VarToStr(rows[i][0]));
    }
    return types;
  };
  EXPECT_EQ(listed("DEMO"), (std::set<std::string>{"3501", "3502"}));
  EXPECT_EQ(listed("DEMO2"), (std::set<std::string>{"3511"}));

  // A host that signed on keeps its company whatever a caller names afterwards.
  manager.Set("CompanyCode", Variant("DEMO2"));
  SignOn("DEMO");
  EXPECT_EQ(automation::VarToStr(manager.Get("CompanyCode")), "DEMO2");
  EXPECT_EQ(listed("DEMO"), (std::set<std::string>{"3511"}));
}

TEST_F(WorkCenterTest, ValidatorKeepsProductAndRestriction) {
  const Variant validator = Validator();
  // Both properties are read back exactly as written.
  validator.Set("ProductID", Variant(5));
  validator.Set("BaseLimited", Variant("COMPANY='DEMO'"));
  EXPECT_EQ(validator.Get("ProductID").AsInteger(), 5);
  EXPECT_EQ(automation::VarToStr(validator.Get("BaseLimited")), "COMPANY='DEMO'");
}

// ---- A database that cannot be reached

// The manager of an installation whose ERP database lies on a server that does not answer: its
// messages still come in the user's words (the built-in catalogue), and every service call that
// needs the database fails with the catalogue's text naming the server, which the alert log
// keeps too.
TEST(WorkCenterUnreachable, NamesTheServerInTheUsersWords) {
  struct {
    const char* uiCodePage;
    const char* language;
    const char* message;  // E 100431, UTF-8
    const char* unreachable;
  } cases[] = {
      {"936", "CHS", "此退货单不存在或已确认！", "无法连接数据库服务器 qzlb27_no_such_server："},
      {"437", "ENG", "The return document does not exist or has already been confirmed.",
       "Cannot reach the database server qzlb27_no_such_server: "},
  };
  for (const auto& c : cases) {
    WorkCenterInstallation install(c.uiCodePage);
    // The settings come from the fixture, with only the database replaced. The manager is built
    // directly rather than through the registry.
    workcenter::TWorkCenterSettings settings = workcenter::ReadWorkCenterSettings();
    settings.Database = "DSN=qzlb27_no_such_server;UID=sa;PWD=secret";
    const Variant manager(std::make_shared<workcenter::TWorkCenterManager>(settings));
    // The database never opens, yet the message still comes in the user's language from the
    // built-in catalogue.
    EXPECT_EQ(automation::VarToStr(manager.Call("GetMessage", {Variant("E"), Variant("100431")})),
              Gbk(c.message))
        << c.language;
    std::vector<Variant> args{Variant("DEMO")};
    try {
      // GetSysInfo needs the database, so it throws with the catalogue's text naming the server.
      CallByRef(manager.Get("Com_Counter"), "GetSysInfo", args);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      const std::string text = e.what();
      // rfind(text, 0) == 0 checks that the message begins with the expected text.
      EXPECT_EQ(text.rfind(Gbk(c.unreachable), 0), 0u) << text;
      // The connection string's password must not appear in the error text.
      EXPECT_EQ(text.find("secret"), std::string::npos) << "no password is shown";
    }
    Variant result;
    std::vector<Variant> check{Variant("PURTI"), Variant("04"), Variant("QRNSYS"),
                               VarArrayOf({"3501", "20261212001", "N", "U"}), Variant()};
    // The validator answers false instead of throwing, and its LastError begins with the same
    // text.
    EXPECT_FALSE(CallByRef(manager.Get("Com_Validator"), "CheckValue", check).AsBoolean());
    EXPECT_EQ(automation::VarToStr(manager.Get("Com_Validator").Get("LastError"))
                  .rfind(Gbk(c.unreachable), 0),
              0u);
    // The alert log of the day below the platform folder.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    char day[16];
    std::strftime(day, sizeof day, "%Y%m%d", &today);
    std::ifstream log(install.root / "Log" /
                          (std::string("Alert_") + workcenter::TWorkCenterData::kLogName + "_" +
                           day + ".log"),
                      std::ios::binary);
    // The whole log is read, and it must contain the same text.
    std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find(Gbk(c.unreachable)), std::string::npos) << logged;
  }
}

// ---- File server

TEST_F(WorkCenterTest, FileListIsTheFileServersDescription) {
  const std::string description =
      automation::VarToStr(manager.Call("GetFileList", {VarArrayOf({"qzlb27s.so"})}));
  // This looks for a tag of the description the fixture placed on the file server.
  EXPECT_NE(description.find("<Modify>20991231235959</Modify>"), std::string::npos) << description;
  // An upper-case name gives the same description, because the manager lower-cases the name.
  EXPECT_EQ(automation::VarToStr(manager.Call("GetFileList", {VarArrayOf({"QZLB27S.so"})})),
            description);
  // A name with no description, a path with separators or "..", and an empty name each give "".
  for (const char* name : {"other.so", "../registry.ini", "/etc/passwd", ""}) {
    EXPECT_EQ(automation::VarToStr(manager.Call("GetFileList", {VarArrayOf({Variant(name)})})), "")
        << name;
  }
}

}  // namespace
