/*
 * Exercises db::Connection and db::Statement against SQLite files in a folder from TestFolder. The
 * tests cover connection-string parsing and quoting, named parameters, values read back by kind,
 * GBK text, engine errors, transactions, threads, cross-file names and ODBC data sources. Most
 * tests use the ConnectionTest fixture, which opens t.db and creates table T before each test. A
 * global gtest environment writes unixODBC configuration into a per-process folder and points the
 * environment at it before any test runs, so the ODBC test can reach a driver and a data source by
 * name. ErrorOf turns a thrown db::Error into its text so expectations can compare messages.
 */
#include "db/Connection.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "automation/DateTime.h"
#include "testdata/DbTestSupport.h"

namespace {

using automation::Variant;
using dbtest::Gbk;
using dbtest::TestFolder;
using dbtest::Utf8;

// Runs the action and returns the what() text of a db::Error it throws, or "(no error)" when it
// returns normally; any other exception type passes through to the test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const db::Error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(Connection, OpensSqliteWithoutAQtApplication) {
  // The job server's children and the job library have no Qt application.
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  const std::string file = TestFolder() + "/plain.db";
  db::Connection connection(db::SqliteConnectionString(file));
  EXPECT_EQ(connection.GetDialect(), db::Dialect::SQLite);
  // With no CodePage key, the connection is expected to report 936, the GBK code page.
  EXPECT_EQ(connection.CodePage(), 936);
  EXPECT_EQ(connection.QueryValue("SELECT 1 + 1").AsInteger(), 2);
  // The database file must exist once the connection has opened it and run a query.
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(Connection, ReadsConnectionStrings) {
  const auto pairs =
      db::ParseConnectionString(" Driver = SQLite ;Database={/tmp/a;b.db}; CodePage=936;;Flag");
  // Keys and values are trimmed, the braced value keeps its ';', and the empty segment between
  // ";;" yields no pair. The bare "Flag" gets an empty value, so there are four pairs: Driver,
  // Database, CodePage and Flag.
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"Driver", "SQLite"}));
  EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"Database", "/tmp/a;b.db"}));
  EXPECT_EQ(pairs[3], (std::pair<std::string, std::string>{"Flag", ""}));
  // Key lookup ignores case on both sides, and an absent key reads as an empty string.
  EXPECT_EQ(db::ConnectionStringValue("driver=FreeTDS;SERVER=db1;Port=1433", "Server"), "db1");
  EXPECT_EQ(db::ConnectionStringValue("Driver=FreeTDS", "Database"), "");
  // A plain path is written bare; a path holding ';' is wrapped in braces, and reading it back
  // strips them.
  EXPECT_EQ(db::SqliteConnectionString("/x/QRNSYS.db"), "Driver=SQLite;Database=/x/QRNSYS.db");
  EXPECT_EQ(db::SqliteConnectionString("/x/a;b.db"), "Driver=SQLite;Database={/x/a;b.db}");
  EXPECT_EQ(db::ConnectionStringValue(db::SqliteConnectionString("/x/a;b.db"), "Database"),
            "/x/a;b.db");
  // A "}" within braces is written twice and read back once; a value keeps its ";" and "{".
  EXPECT_EQ(db::ConnectionValue("pa}ss;w{d"), "{pa}}ss;w{d}");
  // Each value, including a lone or doubled '}', surrounding spaces, braces and ';', must come
  // back exactly after quoting, and the UID key after it must stay intact.
  for (std::string value : {"pa}ss;w{d", "}", "}}", "a}", " x ", "{x}", ";"}) {
    const std::string text = "DSN=erp;PWD=" + db::ConnectionValue(value) + ";UID=qrn";
    EXPECT_EQ(db::ConnectionStringValue(text, "PWD"), value) << text;
    EXPECT_EQ(db::ConnectionStringValue(text, "UID"), "qrn") << text;
  }
}

TEST(Connection, RefusesWhatCannotOpenWithAReason) {
  const std::string folder = TestFolder();
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "Connection string names no driver"},
      {"Database=" + folder + "/x.db", "Connection string names no driver"},
      {"Driver=SQLite", "Connection string names no database"},
      {"Driver=SQLite;Database=" + folder + "/x.db;CodePage=12", "Unknown code page 12"},
      {"Driver=SQLite;Database=" + folder + "/missing/folder/x.db", "unable to open database file"},
      {"Driver={No Such ODBC Driver};Database=x", "No Such ODBC Driver"},
  };
  for (const auto& c : cases) {
    // The streamed ErrorOf call runs only when the expectation fails, to show the actual message.
    EXPECT_NE(ErrorOf([&] { db::Connection connection(c.text); }).find(c.error), std::string::npos)
        << c.text << " gave " << ErrorOf([&] { db::Connection connection(c.text); });
  }
}

// Gives each test a fresh connection to t.db with table T keyed on K. The connection is held by
// unique_ptr so a test can drop it early.
class ConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = TestFolder();
    connection_ = std::make_unique<db::Connection>(db::SqliteConnectionString(folder_ + "/t.db"));
    connection_->Execute("CREATE TABLE T (K INT PRIMARY KEY, S NVARCHAR(60), N NUMERIC(16,3))");
  }
  std::string folder_;
  std::unique_ptr<db::Connection> connection_;
};

TEST_F(ConnectionTest, NamedParametersBindByNameIgnoringCase) {
  db::Statement insert = connection_->Prepare("INSERT INTO T (K, S, N) VALUES (:K, :S, :K * 10)");
  // The list holds each name once, in order of first use, so ":K" used twice appears once. N is
  // computed from K, giving 10 and 20 below.
  EXPECT_EQ(insert.ParamNames(), (std::vector<std::string>{"K", "S"}));
  // Names match without regard to case and may be given with or without the leading ':'. Bind
  // returns the statement, so calls chain.
  insert.Bind("k", 1).Bind(":S", "one");
  EXPECT_EQ(insert.Execute(), 1);
  // Rebinding replaces the earlier values, and a Null variant stores SQL NULL.
  insert.Bind("K", 2).Bind("S", Variant::Null());
  EXPECT_EQ(insert.Execute(), 1);

  db::Statement rows = connection_->Query("SELECT K, S, N FROM T ORDER BY K");
  ASSERT_TRUE(rows.Next());
  EXPECT_EQ(rows.AsString("s"), "one");
  EXPECT_EQ(rows.AsInteger("N"), 10);
  ASSERT_TRUE(rows.Next());
  // For a NULL field, IsNull and Value tell it apart while AsString reads it as an empty string.
  EXPECT_TRUE(rows.IsNull("S"));
  EXPECT_TRUE(rows.Value("S").IsNull());
  EXPECT_EQ(rows.AsString("S"), "");
  EXPECT_EQ(rows.AsInteger("N"), 20);
  // Next keeps returning false after the last row rather than throwing.
  EXPECT_FALSE(rows.Next());
  EXPECT_FALSE(rows.Next());

  // An unknown name throws at Bind time, whereas an unbound parameter throws only at Execute.
  EXPECT_EQ(ErrorOf([&] { insert.Bind("X", 1); }), "Parameter 'X' not found");
  db::Statement partial = connection_->Prepare("INSERT INTO T (K, S) VALUES (:K, :S)");
  partial.Bind("K", 3);
  EXPECT_EQ(ErrorOf([&] { partial.Execute(); }), "No value given for parameter 'S'");
  EXPECT_EQ(ErrorOf([&] {
              connection_->Execute("SELECT :A", {{"B", 1}});
            }),
            "Parameter 'B' not found");
}

TEST_F(ConnectionTest, StatementsKeptBetweenCallsStartWithoutValues) {
  // Execute and QueryValue keep their statements prepared for the next call of the same text.
  const char* insert = "INSERT INTO T (K, S) VALUES (:K, :S)";
  for (int k = 1; k <= 3; ++k) connection_->Execute(insert, {{"K", k}, {"S", "same"}});
  // The earlier calls' value for :S is not carried into this reuse of the kept statement, so :S
  // counts as unbound.
  EXPECT_EQ(ErrorOf([&] {
              connection_->Execute(insert, {{"K", 4}});
            }),
            "No value given for parameter 'S'");
  EXPECT_EQ(
      connection_->QueryValue("SELECT COUNT(*) FROM T WHERE S = :S", {{"S", "same"}}).AsInteger(),
      3);
  // The table changes under a kept statement.
  connection_->Execute("DROP TABLE T");
  connection_->Execute("CREATE TABLE T (K INT, S NVARCHAR(10), X INT DEFAULT 7)");
  // The kept INSERT must still run after T is dropped and recreated with a different set of
  // columns.
  connection_->Execute(insert, {{"K", 9}, {"S", "new"}});
  EXPECT_EQ(
      connection_->QueryValue("SELECT COUNT(*) FROM T WHERE S = :S", {{"S", "new"}}).AsInteger(),
      1);
  // A kept query holds no lock: another connection writes meanwhile.
  db::Connection other(db::SqliteConnectionString(folder_ + "/t.db"));
  other.Execute("INSERT INTO T (K, S) VALUES (10, 'other')");
  // Each of the two rows takes X's default of 7, giving 14, which shows the other connection's
  // insert went through while the queries stayed kept.
  EXPECT_EQ(connection_->QueryValue("SELECT SUM(X) FROM T").AsInteger(), 14);
}

// The values of one call, written in place or handed over as Params, find their parameters by name
// in any order and spelling; the last value of a name given twice counts.
TEST_F(ConnectionTest, ValuesOfACallFindTheirParametersByName) {
  const char* insert = "INSERT INTO T (K, S) VALUES (:K, :S)";
  // Params is a list of name/value pairs; the pairs' order and the ':' prefix do not matter.
  db::Params params = {{"s", "vector"}, {":K", 1}};
  EXPECT_EQ(connection_->Execute(insert, params), 1);
  // S is given twice here and the later "list" wins, so row 2 reads "list".
  connection_->Execute(insert, {{"S", "first"}, {"K", 2}, {"s", "list"}});
  connection_->Execute(insert, {{"K", 3}, {"S", "list"}});
  params = {{"K", 4}, {"S", "vector"}};
  connection_->Execute(insert, params);
  db::Statement rows = connection_->Query("SELECT K, S FROM T ORDER BY K");
  std::vector<std::string> seen;
  while (rows.Next()) seen.push_back(rows.AsString("K") + " " + rows.AsString("S"));
  EXPECT_EQ(seen, (std::vector<std::string>{"1 vector", "2 list", "3 list", "4 vector"}));

  const char* count = "SELECT COUNT(*) FROM T WHERE S = :S AND K > :K";
  // Rows 2 and 3 hold "list" and have K > 1, giving 2.
  EXPECT_EQ(connection_->QueryValue(count, {{"k", 1}, {"s", "list"}}).AsInteger(), 2);
  params = {{"S", "vector"}, {"K", 0}};
  // Rows 1 and 4 hold "vector" with K > 0, giving 2; the same Params also works for Query below.
  EXPECT_EQ(connection_->QueryValue(count, params).AsInteger(), 2);
  EXPECT_EQ(connection_->Query(count, params).Next(), true);
  params = {{"S", "vector"}};
  EXPECT_EQ(ErrorOf([&] { connection_->QueryValue(count, params); }),
            "No value given for parameter 'K'");
  params = {{"S", "vector"}, {"K", 0}, {"X", 1}};
  // A Params vector naming an unknown parameter is refused like a written-in-place list.
  EXPECT_EQ(ErrorOf([&] { connection_->Execute(insert, params); }), "Parameter 'X' not found");
  // Neither failure leaves a value behind for the next call of the same text.
  EXPECT_EQ(ErrorOf([&] {
              connection_->QueryValue(count, {{"K", 0}});
            }),
            "No value given for parameter 'S'");
  EXPECT_EQ(connection_->QueryValue(count, {{"K", 0}, {"S", "vector"}}).AsInteger(), 2);
}

TEST_F(ConnectionTest, ValuesReadBackByKind) {
  // The date and time parts are added into one double, the form AsDateTime returns.
  const double day = automation::EncodeDate(2026, 12, 13) + automation::EncodeTime(9, 8, 7, 654);
  db::Statement row = connection_->Query(
      "SELECT 20261213000001 BIG, 2.5 R, 'x' S, NULL Z, :D D, '20261213' YMD, 'abc' BAD",
      {{"D", Variant::FromDate(day)}});
  ASSERT_TRUE(row.Next());
  EXPECT_EQ(row.AsString("BIG"), "20261213000001");
  // 20261213000001 is beyond the 32-bit range, so it reads as a string and as Int64, while
  // AsInteger refuses it below.
  EXPECT_EQ(row.AsInt64("BIG"), 20261213000001LL);
  EXPECT_DOUBLE_EQ(row.AsFloat("R"), 2.5);
  // NULL reads as 0 both as a number and as a date.
  EXPECT_EQ(row.AsInteger("Z"), 0);
  EXPECT_EQ(row.AsDateTime("Z"), 0);
  // A bound date comes back as text with milliseconds, and AsDateTime parses it to within 1e-8 of
  // a day.
  EXPECT_EQ(row.AsString("D"), "2026-12-13 09:08:07.654");
  EXPECT_NEAR(row.AsDateTime("D"), day, 1e-8);
  // Eight-digit "yyyymmdd" text parses as that date at midnight.
  EXPECT_DOUBLE_EQ(row.AsDateTime("YMD"), automation::EncodeDate(2026, 12, 13));
  EXPECT_EQ(row.FieldCount(), 7);
  EXPECT_EQ(row.FieldName(1), "R");
  // Field lookup by name ignores case, and indexes start at 0.
  EXPECT_EQ(row.FieldIndex("bad"), 6);
  EXPECT_EQ(ErrorOf([&] { row.AsInteger("BAD"); }), "'abc' is not a valid integer value");
  EXPECT_EQ(ErrorOf([&] { row.AsInteger("BIG"); }),
            "'20261213000001' is not a valid integer value");
  EXPECT_EQ(ErrorOf([&] { row.AsDateTime("BAD"); }), "'abc' is not a valid date and time");
  EXPECT_EQ(ErrorOf([&] { row.AsString("NOPE"); }), "Field 'NOPE' not found");
  EXPECT_FALSE(row.Next());
  // Once Next has returned false there is no current row, and reads throw.
  EXPECT_EQ(ErrorOf([&] { row.AsString("S"); }), "No current row");
}

TEST_F(ConnectionTest, GbkTextRoundTripsAndIsStoredAsUtf8) {
  // Second bytes "\" "[" "]" "|" of two-byte characters must not pass for quotes or brackets.
  const std::u16string texts[] = {u"退货单", u"乗乕乚亅", u"A乗'B", u"採購退貨批次確認"};
  int key = 0;
  for (const std::u16string& text : texts) {
    // Gbk gives the bytes that the default code page 936 expects, both going in and coming back
    // from AsAnsi.
    connection_->Execute("INSERT INTO T (K, S) VALUES (:K, :S)", {{"K", ++key}, {"S", Gbk(text)}});
    EXPECT_EQ(connection_->QueryValue("SELECT S FROM T WHERE K = :K", {{"K", key}}).AsAnsi(),
              Gbk(text));
  }
  // Chinese inside the statement's own literals and quoted names.
  connection_->Execute(Gbk(u"CREATE TABLE [表乗] (\"名乚\" NVARCHAR(10))"));
  connection_->Execute(Gbk(u"INSERT INTO [表乗] VALUES ('乗]''乕')"));
  EXPECT_EQ(connection_->QueryValue(Gbk(u"SELECT \"名乚\" FROM [表乗] WHERE \"名乚\" LIKE '乗]%'"))
                .AsAnsi(),
            Gbk(u"乗]'乕"));

  // Another reader of the file sees Unicode: the sqlite3 shell shows Chinese.
  db::Connection utf8(db::SqliteConnectionString(folder_ + "/t.db") + ";CodePage=65001");
  EXPECT_EQ(utf8.QueryValue("SELECT S FROM T WHERE K = 1").AsAnsi(), Utf8(u"退货单"));
  // SQLite's length counts characters, so the four-character text gives 4, not its byte count.
  EXPECT_EQ(utf8.QueryValue("SELECT length(S) FROM T WHERE K = 2").AsInteger(), 4);
}

TEST_F(ConnectionTest, FailuresCarryTheDriversText) {
  const struct {
    std::string sql;
    std::string text;
  } cases[] = {
      {"SELECT * FROM ADMTX", "no such table: ADMTX"},
      {"SELECT DATEADD(day, 1, GETDATE())", "no such column: day"},
      {"INSERT INTO T (K) VALUES (1); ", ""},
      {"INSERT INTO T (K) VALUES (1)", "UNIQUE constraint failed: T.K"},
      {Gbk(u"SELECT * FROM 退货表"), Gbk(u"no such table: 退货表")},
  };
  // The case with a trailing "; " must run cleanly. Its row makes the identical insert after it
  // fail on the key.
  for (const auto& c : cases) {
    const std::string error = ErrorOf([&] { connection_->Execute(c.sql); });
    if (c.text.empty())
      EXPECT_EQ(error, "(no error)") << c.sql;
    else
      EXPECT_NE(error.find(c.text), std::string::npos) << c.sql << " gave " << error;
  }
  // The engine's number and words, for the error log's lines.
  try {
    connection_->Execute("INSERT INTO T (K) VALUES (1)");
    ADD_FAILURE();
  } catch (const db::Error& e) {
    ASSERT_EQ(e.EngineErrors().size(), 1u);
    EXPECT_EQ(e.EngineErrors()[0].Code, 1555);  // SQLITE_CONSTRAINT_PRIMARYKEY
    // Message equals what(), so the log line and the thrown text agree.
    EXPECT_EQ(e.EngineErrors()[0].Message, e.what());
    EXPECT_EQ(e.NativeCode(), "1555");
  }
  try {
    // An unbound parameter is the layer's own error, so it carries no engine entries.
    connection_->Execute("SELECT :A");
    ADD_FAILURE();
  } catch (const db::Error& e) {
    EXPECT_TRUE(e.EngineErrors().empty()) << "a misuse is no engine error";
  }
}

TEST_F(ConnectionTest, TransactionsCommitOrRollBack) {
  connection_->BeginTransaction();
  EXPECT_TRUE(connection_->InTransaction());
  EXPECT_EQ(ErrorOf([&] { connection_->BeginTransaction(); }), "A transaction is already open");
  connection_->Execute("INSERT INTO T (K) VALUES (1)");
  connection_->Rollback();
  EXPECT_EQ(connection_->QueryValue("SELECT COUNT(*) FROM T").AsInteger(), 0);
  // Rollback closes the transaction, so Commit has nothing left to commit.
  EXPECT_EQ(ErrorOf([&] { connection_->Commit(); }), "No transaction is open");

  {
    // The Transaction guard rolls back on scope exit unless Commit was called. Key 2 is therefore
    // lost and only key 3 remains, so the sum below is 3.
    db::Transaction transaction(*connection_);
    connection_->Execute("INSERT INTO T (K) VALUES (2)");
  }  // not committed: rolled back
  {
    db::Transaction transaction(*connection_);
    connection_->Execute("INSERT INTO T (K) VALUES (3)");
    transaction.Commit();
  }
  EXPECT_EQ(connection_->QueryValue("SELECT SUM(K) FROM T").AsInteger(), 3);
  EXPECT_FALSE(connection_->InTransaction());
}

TEST_F(ConnectionTest, OneConnectionPerThreadOnTheSameFile) {
  const std::string text = db::SqliteConnectionString(folder_ + "/t.db");
  std::vector<std::string> errors(4);
  std::vector<std::thread> threads;
  // Four threads each open their own connection and insert 25 rows, each in its own transaction.
  // Keys t*1000+i never collide, so the total must be 100.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      try {
        db::Connection mine(text);
        for (int i = 0; i < 25; ++i) {
          db::Transaction transaction(mine);
          mine.Execute("INSERT INTO T (K, S) VALUES (:K, :S)",
                       {{"K", t * 1000 + i}, {"S", Gbk(u"线程")}});
          transaction.Commit();
        }
      } catch (const db::Error& e) {
        // Each thread writes only its own slot, so the vector needs no lock.
        errors[static_cast<size_t>(t)] = e.what();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& error : errors) EXPECT_EQ(error, "");
  EXPECT_EQ(connection_->QueryValue("SELECT COUNT(*) FROM T").AsInteger(), 100);
}

TEST_F(ConnectionTest, StatementsKeepTheirConnection) {
  connection_->Execute("INSERT INTO T (K) VALUES (7)");
  db::Statement rows = connection_->Query("SELECT K FROM T");
  // With the test's pointer reset, the statement must still read its row through the connection it
  // holds.
  connection_.reset();
  ASSERT_TRUE(rows.Next());
  EXPECT_EQ(rows.AsInteger("K"), 7);
}

// SYSX.db sits beside Main.db, while OTHERDB.db sits in a subfolder. The "NAME..table" form
// reaches the beside file whatever the case of NAME, but reaches the subfolder only once an Attach
// key names it.
TEST(Connection, DatabaseNamesReachFilesBesideTheMainOne) {
  const std::string folder = TestFolder();
  {
    db::Connection system(db::SqliteConnectionString(folder + "/SYSX.db"));
    system.Execute("CREATE TABLE TMCMD (MD001 NVARCHAR(10))");
    system.Execute("INSERT INTO TMCMD VALUES ('sys')");
  }
  std::filesystem::create_directories(folder + "/other");
  {
    db::Connection other(db::SqliteConnectionString(folder + "/other/OTHERDB.db"));
    other.Execute("CREATE TABLE T (V NVARCHAR(10))");
    other.Execute("INSERT INTO T VALUES ('other')");
  }
  db::Connection main(db::SqliteConnectionString(folder + "/Main.db"));
  main.Execute("CREATE TABLE U (V NVARCHAR(10))");
  main.Execute("INSERT INTO U VALUES ('main')");

  EXPECT_EQ(main.QueryValue("SELECT MD001 FROM SYSX..TMCMD").AsAnsi(), "sys");
  EXPECT_EQ(main.QueryValue("SELECT MD001 FROM sysx..TMCMD").AsAnsi(), "sys");
  EXPECT_EQ(main.QueryValue("SELECT V FROM MAIN..U").AsAnsi(), "main");
  // DriverSql rewrites "MAIN.." to "main." in the statement but leaves the same text inside a
  // string literal alone.
  EXPECT_EQ(main.DriverSql("SELECT V FROM MAIN..U WHERE V <> 'MAIN..U'"),
            "SELECT V FROM main.U WHERE V <> 'MAIN..U'");
  EXPECT_NE(ErrorOf([&] { main.QueryValue("SELECT V FROM OTHERDB..T"); }).find("OTHERDB"),
            std::string::npos);
  // A transaction cannot take in another file; the driver says so.
  main.BeginTransaction();
  EXPECT_NE(ErrorOf([&] { main.QueryValue("SELECT V FROM OTHERDB..T"); }), "(no error)");
  main.Rollback();

  // The Attach key adds a folder in which database names are also looked for.
  db::Connection elsewhere(db::SqliteConnectionString(folder + "/Main.db") + ";Attach=" + folder +
                           "/other");
  EXPECT_EQ(elsewhere.QueryValue("SELECT V FROM OTHERDB..T").AsAnsi(), "other");
}

}  // namespace

namespace {

// unixODBC reads the folder of its configuration once per process, at its first use: the tests'
// own odbcinst.ini and odbc.ini are in place before any test runs. They name the SQLite ODBC driver
// "QZLB27 SQLite3" and a data source "erpdemo" on a file of its own.
class OdbcConfiguration : public testing::Environment {
 public:
  // A folder of this process: CTest runs tests side by side.
  static std::string Folder() {
    return (std::filesystem::path(QZLB27_BUILD_DIR) / "tmp" / "db_tests" /
            ("odbc." + std::to_string(getpid())))
        .string();
  }
  void SetUp() override {
    const std::string driver = dbtest::SqliteOdbcDriver();
    // With no driver found, nothing is written, and the ODBC test fails on its own assertion with
    // a reason.
    if (driver.empty()) return;
    std::filesystem::create_directories(Folder());
    std::ofstream(Folder() + "/odbcinst.ini") << "[QZLB27 SQLite3]\nDriver=" << driver << "\n";
    std::ofstream(Folder() + "/odbc.ini")
        << "[erpdemo]\nDriver=QZLB27 SQLite3\nDatabase=" << Folder() << "/dsn.db\n";
    // Both variables must be set before unixODBC's first use in the process.
    setenv("ODBCSYSINI", Folder().c_str(), 1);
    setenv("ODBCINI", (Folder() + "/odbc.ini").c_str(), 1);
    // unixODBC's installer library keeps the configuration it read until the process ends; when
    // Qt's ODBC driver goes at exit it takes the library along, and the leak checker would take
    // that still-kept configuration for memory lost. Kept loaded, it stays reachable.
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
  }
  // Removes the configuration files and dsn.db along with the folder.
  void TearDown() override { std::filesystem::remove_all(Folder()); }
};

// Registered during static initialization, so the environment exists before the tests run its
// SetUp; gtest takes ownership of the object.
[[maybe_unused]] testing::Environment* const odbcConfiguration =
    testing::AddGlobalTestEnvironment(new OdbcConfiguration);

TEST(Connection, OdbcDriversAndDataSourcesByName) {
  ASSERT_FALSE(dbtest::SqliteOdbcDriver().empty())
      << "the SQLite ODBC driver (Debian libsqliteodbc) is missing";
  const std::string file = OdbcConfiguration::Folder() + "/dsn.db";
  // Removes any dsn.db left behind, so CREATE TABLE starts on an empty file.
  std::filesystem::remove(file);

  db::Connection byName("Driver={QZLB27 SQLite3};Database=" + file);
  EXPECT_EQ(byName.GetDialect(), db::Dialect::SQLite);
  byName.Execute("CREATE TABLE T (S NVARCHAR(20))");
  byName.Execute("INSERT INTO T VALUES (:S)", {{"S", Gbk(u"乗乕")}});

  // A data source says nothing of its database: the layer asks it.
  db::Connection bySource("UID=nobody;DSN=erpdemo;CodePage=936");
  // The dialect must come from querying the data source, since the string names no driver.
  EXPECT_EQ(bySource.GetDialect(), db::Dialect::SQLite);
  // The expected text requires the statement to run as the SQLite dialect found for the data
  // source, and reads back GBK because of CodePage=936.
  EXPECT_EQ(bySource.QueryValue("SELECT ISNULL(NULL, S) FROM T").AsAnsi(), Gbk(u"乗乕"));
}

}  // namespace
