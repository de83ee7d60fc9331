// The statements the batch window sends for its notification tasks, exactly as it builds them,
// against a demo ERP database: through Qt's SQLite driver and through unixODBC with the SQLite ODBC
// driver.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "automation/DateTime.h"
#include "db/Connection.h"
#include "db/ErpDatabase.h"
#include "testdata/DbTestSupport.h"

namespace {

using automation::Variant;
using dbtest::Gbk;

// The definition query as the batch window sends it: "$$" stands for the system database prefix,
// and ISNULL turns a NULL MD007 into an empty text.
const char* const kDefinitionSql =
    " SELECT MD001, MD002, MD003, MD006, ISNULL(MD007, '') MD007  FROM $$TMCMD  LEFT JOIN $$TMCMC "
    "ON MC001 = MD001 AND MC002 = MD002  WHERE UPPER(MC005) = :MC005  AND MD004 = :MD004 ";

// Thirteen named parameters; ":TC009,:COMPANY" has no blank between the names and must still give
// two parameters.
const char* const kInsertSql =
    " INSERT INTO ADMTC (TC001, TC002, TC003, TC004, TC005, TC006, TC007, TC008, TC009,  COMPANY, "
    "CREATOR, CREATE_DATE, FLAG)  VALUES (:TC001, :TC002, :TC003, :TC004, :TC005, :TC006, :TC007, "
    ":TC008, :TC009,:COMPANY, :CREATOR, :CREATE_DATE, :FLAG) ";

// Searching resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again; "$$TMCMD" with "QRNSYS.." becomes "QRNSYS..TMCMD".
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Takes the larger of the highest TC001 in ADMTC and the highest TD001 in ADMTD among rows stamped
// on the day, plus one; with no such row it gives the day followed by 000001. The day is spliced
// into the text, not bound.
std::string NumberingSql(const std::string& day) {
  return std::string(" SELECT (SELECT CASE WHEN MAX(TC001) IS NULL THEN '") + day + "000001" +
         "' " + " ELSE CONVERT(CHAR(14), CAST(MAX(TC001) AS BIGINT) + 1) END " + " FROM " +
         " (SELECT MAX(TC001) TC001 FROM ADMTC WHERE TC004 LIKE '" + day + "%' " + " UNION " +
         " SELECT MAX(TD001) TD001 FROM ADMTD WHERE TD004 LIKE '" + day + "%') B) SEQX ";
}

// Each test runs once per driver path, and the instantiation at the end names the runs after these
// values.
enum class Road { QtSqlite, Odbc };

class ErpStatements : public testing::TestWithParam<Road> {
 protected:
  void SetUp() override {
    // Each test gets a freshly created QRNSYS.db, so the "QRNSYS.." prefix in the statements names
    // this very file.
    file_ = dbtest::TestFolder() + "/" + db::kErpSystemDbName + ".db";
    db::CreateErpDatabase(file_);
    if (GetParam() == Road::QtSqlite) {
      text_ = db::SqliteConnectionString(file_);
    } else {
      const std::string driver = dbtest::SqliteOdbcDriver();
      ASSERT_FALSE(driver.empty()) << "the SQLite ODBC driver (Debian libsqliteodbc) is missing";
      // The ODBC path names the driver and the database file directly, without a configured data
      // source.
      text_ = "Driver=" + driver + ";Database=" + file_;
    }
    connection_ = std::make_unique<db::Connection>(text_);
    ASSERT_EQ(connection_->GetDialect(), db::Dialect::SQLite);
  }

  std::string NextTaskNumber(const std::string& day) {
    db::Statement seq = connection_->Query(NumberingSql(day));
    EXPECT_TRUE(seq.Next());
    return seq.AsString("SEQX");
  }

  // The stamp fills both TC004 and CREATE_DATE; its first eight characters decide which day's
  // numbering the task counts in.
  void InsertTask(const std::string& number, const std::string& stamp,
                  const std::string& title = "t") {
    db::Statement insert = connection_->Prepare(kInsertSql);
    EXPECT_EQ(insert.ParamNames().size(), 13u);
    insert.Bind("TC001", number)
        .Bind("TC002", "DS")
        .Bind("TC003", Gbk(u"<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"DS\" "
                           u"Name=\"系统管理员\"/></Root>"))
        .Bind("TC004", stamp)
        .Bind("TC005", "N")
        .Bind("TC006", title)
        .Bind("TC007", "PURI09")
        .Bind("TC008", Gbk(u"Hello  world 退货单已确认"))
        .Bind("TC009", "4")
        .Bind("COMPANY", "DEMO")
        .Bind("CREATOR", "DS")
        .Bind("CREATE_DATE", stamp)
        .Bind("FLAG", 1);
    EXPECT_EQ(insert.Execute(), 1);
  }

  // For numbering, a delivered task needs only its number and its stamp.
  void AddDelivered(const std::string& number, const std::string& stamp) {
    connection_->Execute("INSERT INTO ADMTD (TD001, TD004) VALUES (:N, :S)",
                         {{"N", number}, {"S", stamp}});
  }

  std::string file_;
  std::string text_;
  std::unique_ptr<db::Connection> connection_;
};

TEST_P(ErpStatements, DefinitionQueryReadsTheSystemDatabase) {
  const std::string sql = Replaced(kDefinitionSql, "$$", std::string(db::kErpSystemDbName) + "..");
  db::Statement rows = connection_->Query(sql, {{"MC005", "QZLB27"}, {"MD004", "6"}});
  std::vector<std::string> lines;
  while (rows.Next()) {
    lines.push_back(rows.AsString("MD003"));
    const std::string definition = rows.AsString("MD007");
    // Definition 0003 is NULL in the table and comes back as "" through ISNULL; the others begin
    // with the XML header and contain "||".
    if (rows.AsString("MD003") == "0003") {
      EXPECT_EQ(definition, "");  // NULL in the table
    } else {
      EXPECT_EQ(definition.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?><MD007><Receiver>", 0),
                0u)
          << definition;
      EXPECT_NE(definition.find("||"), std::string::npos);
    }
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"0001", "0002", "0003"}));
  EXPECT_NE(
      connection_
          ->QueryValue("SELECT MD007 FROM QRNSYS..TMCMD WHERE MD002 = '001' AND MD003 = '0001'")
          .AsAnsi()
          .find(Gbk(u"<Title Value=\"采购退货单确认完成\"/>")),
      std::string::npos);
}

TEST_P(ErpStatements, GetDateGivesLocalTimeWithMilliseconds) {
  // GETDATE() must give local time with milliseconds; the tolerance of 60.0 / 86400 is one minute
  // expressed as a fraction of a day.
  db::Statement now = connection_->Query(" SELECT GETDATE() DATEX ");
  ASSERT_TRUE(now.Next());
  EXPECT_TRUE(std::regex_match(now.AsString("DATEX"),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\d)")))
      << now.AsString("DATEX");
  EXPECT_NEAR(now.AsDateTime("DATEX"), automation::Now(), 60.0 / 86400);
}

TEST_P(ErpStatements, NumberingQueryCountsTasksOfTheDayInBothTables) {
  const struct {
    std::vector<std::string> pending;    // ADMTC
    std::vector<std::string> delivered;  // ADMTD
    const char* expected;
  } cases[] = {
      {{}, {}, "20300101000001"},
      {{"20291231000005"}, {"20291231000009"}, "20300101000001"},  // another day only
      {{"20300101000003"}, {}, "20300101000004"},
      {{}, {"20300101000002"}, "20300101000003"},
      {{"20300101000003"}, {"20300101000007"}, "20300101000008"},
      {{"20300101000001", "20300101000012"}, {"20300101000009"}, "20300101000013"},
  };
  for (const auto& c : cases) {
    connection_->Execute("DELETE FROM ADMTC");
    connection_->Execute("DELETE FROM ADMTD");
    // Stamps take their day from the first eight characters of the number, so "20291231000005"
    // counts for 20291231 and not for the day asked about.
    for (const std::string& n : c.pending) InsertTask(n, n.substr(0, 8) + "101010123");
    for (const std::string& n : c.delivered) AddDelivered(n, n.substr(0, 8) + "090000000");
    const std::string seq = NextTaskNumber("20300101");
    // For example, a pending 20300101000012 and a delivered 20300101000009 give 20300101000013,
    // because the larger maximum across both tables wins.
    EXPECT_EQ(seq, c.expected);
    EXPECT_EQ(seq.size(), 14u);
  }
}

TEST_P(ErpStatements, InsertWithItsThirteenParametersAndTwoTasksOfOneDay) {
  const std::string day = "20300102";
  const std::string title = Gbk(u"采购退货单确认完成");
  for (int k = 0; k < 2; ++k) {
    const std::string number = NextTaskNumber(day);
    // Asking for a number between the inserts makes the second task 000002.
    InsertTask(number, day + "08150012" + std::to_string(k), title);
  }
  db::Statement rows = connection_->Query(
      "SELECT TC001, TC003, TC004, TC005, TC006, TC007, TC008, TC009, COMPANY, CREATOR, "
      "CREATE_DATE, FLAG FROM ADMTC WHERE TC004 LIKE :D ORDER BY TC001",
      {{"D", day + "%"}});
  std::vector<std::string> numbers;
  while (rows.Next()) {
    numbers.push_back(rows.AsString("TC001"));
    EXPECT_EQ(rows.AsString("TC006"), title);
    EXPECT_EQ(rows.AsString("TC008"), Gbk(u"Hello  world 退货单已确认"));
    EXPECT_NE(rows.AsString("TC003").find(Gbk(u"Name=\"系统管理员\"")), std::string::npos);
    EXPECT_EQ(rows.AsString("TC005"), "N");
    EXPECT_EQ(rows.AsString("TC009"), "4");
    EXPECT_EQ(rows.AsString("COMPANY"), "DEMO");
    EXPECT_EQ(rows.AsString("CREATE_DATE"), rows.AsString("TC004"));
    EXPECT_EQ(rows.Value("FLAG").Type(), automation::VarType::Integer);
    EXPECT_EQ(rows.AsInteger("FLAG"), 1);
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{day + "000001", day + "000002"}));

  // The same number twice: the driver's own words reach the caller.
  try {
    // Reusing 000001 breaks the unique key, and the driver's message reaches the caller unchanged.
    InsertTask(day + "000001", day + "120000000");
    ADD_FAILURE() << "a second task with the same number was written";
  } catch (const db::Error& e) {
    EXPECT_NE(std::string(e.what()).find("UNIQUE constraint failed"), std::string::npos)
        << e.what();
  }
}

TEST_P(ErpStatements, TextsInLiteralsAreLeftAlone) {
  // The literal holds T-SQL words and a doubled quote; it must come back exactly, while the ISNULL
  // outside it still gives 'y'.
  db::Statement row = connection_->Query(
      "SELECT 'ISNULL(MD007, '''') QRNSYS..TMCMD GETDATE()' X, ISNULL(NULL, 'y') Y");
  ASSERT_TRUE(row.Next());
  EXPECT_EQ(row.AsString("X"), "ISNULL(MD007, '') QRNSYS..TMCMD GETDATE()");
  EXPECT_EQ(row.AsString("Y"), "y");
}

TEST_P(ErpStatements, ChineseRoundTripsByteForByte) {
  // Each text's GBK bytes must come back byte for byte through both drivers.
  const std::string texts[] = {Gbk(u"退货单乗乕乚亅"), Gbk(u"採購退貨"), std::string("plain")};
  for (const std::string& text : texts) {
    connection_->Execute("UPDATE QRNINTMA SET MA002 = :T WHERE MA001 = 'Portal WS'", {{"T", text}});
    EXPECT_EQ(
        connection_->QueryValue("SELECT MA002 FROM QRNINTMA WHERE MA001 = 'Portal WS'").AsAnsi(),
        text);
  }
  // Seeded texts come back as GBK.
  EXPECT_EQ(connection_->QueryValue("SELECT MB002 FROM ADMMB WHERE MB001 = :P", {{"P", "QZLB27"}})
                .AsAnsi(),
            Gbk(u"采购退货批次确认"));
}

TEST_P(ErpStatements, AFailingStatementReportsTheDriversText) {
  try {
    connection_->Query("SELECT TC001 FROM ADMTX");
    ADD_FAILURE() << "no error";
  } catch (const db::Error& e) {
    EXPECT_NE(std::string(e.what()).find("no such table: ADMTX"), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, ErpStatements, testing::Values(Road::QtSqlite, Road::Odbc),
                         [](const testing::TestParamInfo<Road>& info) {
                           return info.param == Road::QtSqlite ? std::string("QtSqlite")
                                                               : std::string("Odbc");
                         });

}  // namespace
