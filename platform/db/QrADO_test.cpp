// The ADO form components as a window declares and uses them: a connection and two queries in a
// form description, the batch window's notification statements run through them.
#include "db/QrADO.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "automation/DateTime.h"
#include "db/ErpDatabase.h"
#include "testdata/DbTestSupport.h"
#include "toolkit/Form.h"
#include "toolkit/FormDescription.h"
#include "toolkit/Properties.h"

namespace {

using automation::Variant;
using dbtest::Gbk;
using toolkit::FreeDeleter;

// A bare form class for the description's "object frmDb: TDbWindow"; its Q_OBJECT is served by the
// moc include at the end of the file.
class TDbWindow : public toolkit::Form {
  Q_OBJECT
 public:
  explicit TDbWindow(toolkit::Component* owner) : Form(owner) {}
};

// Tests compare messages exactly through this helper: it answers the what() of a db::Error, or
// "(no error)" when the action returns. Other exception types pass through.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const db::Error& e) {
    return e.what();
  }
  return "(no error)";
}

class QrADOTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test creates its database file afresh, so rows inserted by one test are not seen by the
    // next.
    file_ = dbtest::TestFolder() + "/QRNSYS.db";
    db::CreateErpDatabase(file_);
    form_.reset(new TDbWindow(nullptr));
  }

  // Loads a window that declares ADO1, Query2 and Query3 the way the batch window does.
  void LoadWindow(const std::string& connectionLines = "") {
    // The two quoted strings after "SQL =" become two lines. ParamCheck is True by default, so
    // :MA001 and :MA005 fill Query2's parameters while the description is read. `connectionLines`
    // are spliced into ADO1's object, so that a test can give it a ConnectionString or Connected.
    const std::string text =
        "object frmDb: TDbWindow\n"
        "  object ADO1: TQrADOConnection\n"
        "    LoginPrompt = False\n" +
        connectionLines +
        "  end\n"
        "  object Query2: TQrADOQuery\n"
        "    Connection = ADO1\n"
        "    SQL = (\"SELECT MA002 FROM QRNMA\" \"WHERE MA001 = :MA001 AND MA005 = :MA005\")\n"
        "  end\n"
        "  object Query3: TQrADOQuery\n"
        "    Connection = ADO1\n"
        "  end\n"
        "end\n";
    toolkit::LoadFormDescription(form_.get(), text, "TDbWindow.form", true);
    // Ending the load runs each component's Loaded, which applies a Connected or Active value that
    // was only remembered while reading.
    toolkit::EndFormLoading(form_.get());
    ado_ = form_->FindComponent<db::TQrADOConnection>("ADO1");
    query2_ = form_->FindComponent<db::TQrADOQuery>("Query2");
    query3_ = form_->FindComponent<db::TQrADOQuery>("Query3");
    // ASSERT only leaves this helper; the calling test carries on with null pointers after such a
    // failure.
    ASSERT_TRUE(ado_ && query2_ && query3_);
  }

  std::string file_;
  std::unique_ptr<TDbWindow, FreeDeleter> form_;
  db::TQrADOConnection* ado_ = nullptr;
  db::TQrADOQuery* query2_ = nullptr;
  db::TQrADOQuery* query3_ = nullptr;
};

TEST_F(QrADOTest, AFormDescriptionDeclaresTheConnectionAndItsQueries) {
  LoadWindow();
  EXPECT_EQ(ado_->ClassName(), "TQrADOConnection");
  EXPECT_EQ(query2_->ClassName(), "TQrADOQuery");
  EXPECT_FALSE(ado_->LoginPrompt());
  EXPECT_FALSE(ado_->Connected());
  EXPECT_EQ(query2_->GetConnection(), ado_);
  EXPECT_EQ(toolkit::GetObjectProperty(query3_, "Connection"), ado_);
  EXPECT_EQ(query2_->SQL()->Count(), 2);
  // The parameters follow the order of first appearance: Items(0) is MA001 and Items(1) is MA005.
  // Both start empty.
  ASSERT_EQ(query2_->Parameters().Count(), 2);
  EXPECT_EQ(query2_->Parameters().Items(1).Name(), "MA005");
  EXPECT_TRUE(query2_->Parameters().Items(0).Value().IsEmpty());

  // Published properties by name, as the module reaches them.
  toolkit::SetStrPropOf(ado_, "ConnectionString", db::SqliteConnectionString(file_));
  // 1 is the ordinal of True. It goes through SetConnected, which opens at once because loading
  // has ended.
  toolkit::SetOrdPropOf(ado_, "Connected", 1);
  EXPECT_TRUE(ado_->Connected());
  EXPECT_EQ(toolkit::GetEnumPropOf(ado_, "Connected"), "True");
}

TEST_F(QrADOTest, ConnectedInTheDescriptionOpensWhenLoadingEnds) {
  // Connected = True is read during loading but acted on only in Loaded, after the
  // ConnectionString line has been read too.
  LoadWindow("    ConnectionString = \"" + db::SqliteConnectionString(file_) +
             "\"\n    Connected = True\n");
  EXPECT_TRUE(ado_->Connected());
  query2_->ParamByName("MA001").SetValue("0001");
  // The lowercase "ma005" finds :MA005, because parameter names ignore case.
  query2_->ParamByName("ma005").SetAsString("PUR");
  query2_->Open();
  // Gbk gives the 8-bit text that AsString answers under the connection's code page.
  EXPECT_EQ(query2_->FieldByName("MA002").AsString(), Gbk(u"王建国"));
}

TEST_F(QrADOTest, TheBatchWindowsNotificationStatements) {
  LoadWindow();
  // Step 1: the counter's connection string, connected without a prompt.
  ado_->SetConnectionString(db::SqliteConnectionString(file_));
  ado_->SetConnected(true);

  // Step 2: the definitions of the program, read from the system database.
  query2_->SQL()->SetText(
      " SELECT MD001, MD002, MD003, MD006, ISNULL(MD007, '') MD007  FROM QRNSYS..TMCMD  LEFT JOIN "
      "QRNSYS..TMCMC ON MC001 = MD001 AND MC002 = MD002  WHERE UPPER(MC005) = :MC005  AND MD004 = "
      ":MD004 ");
  query2_->Parameters().ParamByName("MC005").SetValue("QZLB27");
  query2_->Parameters().ParamByName("MD004").SetValue("6");
  query2_->Open();
  // Three definitions come back; two of them have a non-empty MD007, which is why `written` ends
  // at 2.
  EXPECT_EQ(query2_->RecordCount(), 3);
  int written = 0;
  query2_->First();
  while (!query2_->Eof()) {
    const std::string definition = query2_->FieldByName("MD007").AsString();
    if (!definition.empty()) {
      // 3.1 the time stamp
      query3_->Close();
      query3_->SQL()->Clear();
      query3_->SQL()->Add(" SELECT GETDATE() DATEX ");
      query3_->Open();
      const double now = query3_->FieldByName("DATEX").AsDateTime();
      // The tolerance is 60 seconds expressed in days, since day numbers count whole days: 60 /
      // 86400, which is about 0.000694.
      EXPECT_NEAR(now, automation::Now(), 60.0 / 86400);
      const std::string day = "20300103";
      // 3.3 the number
      query3_->Close();
      // On the first pass no row matches, so SEQX is "20300103" + "000001". On the second pass the
      // maximum is 20300103000001 and +1 gives 20300103000002, kept as 14 characters by
      // CONVERT(CHAR(14)). Both match day + "00000" + (written + 1).
      query3_->SQL()->SetText(
          " SELECT (SELECT CASE WHEN MAX(TC001) IS NULL THEN '" + day + "000001'  ELSE " +
          "CONVERT(CHAR(14), CAST(MAX(TC001) AS BIGINT) + 1) END  FROM  (SELECT MAX(TC001) TC001 " +
          "FROM ADMTC WHERE TC004 LIKE '" + day + "%'  UNION  SELECT MAX(TD001) TD001 FROM ADMTD " +
          "WHERE TD004 LIKE '" + day + "%') B) SEQX ");
      query3_->Open();
      const std::string number = query3_->FieldByName("SEQX").AsString();
      EXPECT_EQ(number, day + "00000" + std::to_string(written + 1));
      // 3.4 the task
      query3_->Close();
      query3_->SQL()->SetText(
          " INSERT INTO ADMTC (TC001, TC002, TC003, TC004, TC005, TC006, TC007, TC008, TC009,  "
          "COMPANY, CREATOR, CREATE_DATE, FLAG)  VALUES (:TC001, :TC002, :TC003, :TC004, :TC005, "
          ":TC006, :TC007, :TC008, :TC009,:COMPANY, :CREATOR, :CREATE_DATE, :FLAG) ");
      // Setting the text built a fresh list of 13 parameters, so every value from the previous
      // pass is gone and each must be set again.
      ASSERT_EQ(query3_->Parameters().Count(), 13);
      // The stamp begins with `day`, so the next pass's LIKE '20300103%' finds the row inserted
      // here.
      const std::string stamp = day + "12000000" + std::to_string(written);
      query3_->ParamByName("TC001").SetValue(number);
      query3_->ParamByName("TC002").SetValue("DS");
      query3_->ParamByName("TC003").SetValue(Gbk(u"<Root><R1 Name=\"张伟\"/></Root>"));
      query3_->ParamByName("TC004").SetValue(stamp);
      query3_->ParamByName("TC005").SetValue("N");
      query3_->ParamByName("TC006").SetValue(Gbk(u"退货出库通知"));
      query3_->ParamByName("TC007").SetValue("INVI05");
      query3_->ParamByName("TC008").SetValue(Gbk(u"退货单已确认"));
      query3_->ParamByName("TC009").SetValue("4");
      query3_->ParamByName("COMPANY").SetValue("DEMO");
      query3_->ParamByName("CREATOR").SetValue("DS");
      query3_->ParamByName("CREATE_DATE").SetValue(stamp);
      query3_->ParamByName("FLAG").SetAsInteger(1);
      // Query2 is still being walked on the same connection. Its rows were copied at Open, so the
      // insert does not disturb the loop.
      EXPECT_EQ(query3_->ExecSQL(), 1);
      ++written;
    }
    query2_->Next();
  }
  EXPECT_EQ(written, 2);
  EXPECT_TRUE(query2_->Eof());

  // A separate plain connection on the same file counts the rows the queries inserted.
  db::Connection check(db::SqliteConnectionString(file_));
  EXPECT_EQ(check
                .QueryValue("SELECT COUNT(*) FROM ADMTC WHERE TC004 LIKE '20300103%' AND FLAG = 1 "
                            "AND TC006 = :T",
                            {{"T", Gbk(u"退货出库通知")}})
                .AsInteger(),
            2);
}

TEST_F(QrADOTest, NavigationOverTheRowsKept) {
  LoadWindow("    ConnectionString = \"" + db::SqliteConnectionString(file_) + "\"\n");
  query3_->SQL()->SetText(
      "SELECT MA001 FROM QRNMA WHERE MA001 IN ('0001', '0002', '0003') ORDER BY 1");
  // ADO1 was never connected; activating the query connects it through Database().
  query3_->SetActive(true);
  EXPECT_TRUE(ado_->Connected());
  EXPECT_EQ(query3_->RecordCount(), 3);
  // Directly after Open the query is on the first row, with Bof True and RecNo 1.
  EXPECT_TRUE(query3_->Bof());
  EXPECT_EQ(query3_->RecNo(), 1);
  query3_->Last();
  EXPECT_EQ(query3_->Fields(0).AsString(), "0003");
  EXPECT_FALSE(query3_->Eof());
  query3_->Next();
  EXPECT_TRUE(query3_->Eof());
  // Next past the last row sets Eof but stays on that row, so the field still reads "0003".
  EXPECT_EQ(query3_->FieldByName("ma001").AsString(), "0003");
  query3_->Prior();
  // Prior from Eof steps back to "0002", which AsInteger reads as 2.
  EXPECT_EQ(query3_->FieldByName("MA001").AsInteger(), 2);
  query3_->First();
  EXPECT_EQ(query3_->FieldByName("MA001").Value().AsAnsi(), "0001");

  query3_->Close();
  query3_->SQL()->SetText("SELECT MA001 FROM QRNMA WHERE 1 = 0");
  // Even without rows the fields come from the statement's columns, so FieldByName succeeds and
  // reads "" and NULL.
  query3_->Open();
  EXPECT_TRUE(query3_->Eof());
  EXPECT_TRUE(query3_->IsEmpty());
  EXPECT_EQ(query3_->FieldByName("MA001").AsString(), "");
  EXPECT_TRUE(query3_->FieldByName("MA001").IsNull());

  // Closing the connection closes its queries.
  ado_->Close();
  EXPECT_FALSE(query3_->Active());
}

// Parameter and field names fold only ASCII letters, whatever the user's locale: Turkish makes
// "i" the upper case of a dotless letter, Latin-1 folds bytes that are halves of GBK characters.
TEST_F(QrADOTest, NamesFoldAsciiLettersOnlyUnderEveryLocale) {
  LoadWindow("    ConnectionString = \"" + db::SqliteConnectionString(file_) + "\"\n");
  for (const char* name : {"tr_TR.ISO-8859-9", "tr_TR", "de_DE.ISO-8859-1", "de_DE", "C"}) {
    dbtest::CtypeLocale locale(name);
    // Locales that are not installed on the machine are skipped rather than failed.
    if (!locale.Ok()) continue;
    query3_->Close();
    query3_->SQL()->SetText(
        Gbk(u"SELECT MA001 AS Kind, MA002 AS 你 FROM QRNMA WHERE MA001 = :Pid"));
    // "PID" finds :Pid through ASCII case folding, even under the Turkish locales.
    query3_->ParamByName("PID").SetValue("0001");
    query3_->Open();
    EXPECT_EQ(query3_->FieldByName("KIND").AsString(), "0001") << name;
    EXPECT_EQ(query3_->FieldByName(Gbk(u"你")).AsString(), query3_->Fields(1).AsString()) << name;
    // "\xE4\xE3" differs from 你 ("\xC4\xE3") only in what Latin-1 calls the case of its first
    // byte.
    EXPECT_EQ(ErrorOf([&] { query3_->FieldByName("\xE4\xE3"); }), "Field '\xE4\xE3' not found")
        << name;
  }
}

TEST_F(QrADOTest, MisuseAndDatabaseErrorsSayWhatWentWrong) {
  LoadWindow();
  // Query3 has a connection, but ADO1's ConnectionString is still empty, and that is the reported
  // cause.
  EXPECT_EQ(ErrorOf([&] { query3_->Open(); }), "Missing Connection or ConnectionString");
  EXPECT_EQ(ErrorOf([&] { query3_->Eof(); }), "Cannot perform this operation on a closed dataset");
  // ParamByName fails on a name the SQL never used, whether or not the query is open.
  EXPECT_EQ(ErrorOf([&] { query2_->ParamByName("NOPE"); }), "Parameter 'NOPE' not found");
  ado_->SetConnectionString(db::SqliteConnectionString(file_));
  query2_->ParamByName("MA001").SetValue("0001");
  // MA005 is still empty. Open fails with this text and the query stays closed.
  EXPECT_EQ(ErrorOf([&] { query2_->Open(); }), "No value given for parameter 'MA005'");
  query2_->ParamByName("MA005").SetValue("PUR");
  query2_->Open();
  EXPECT_EQ(ErrorOf([&] { query2_->FieldByName("MA009"); }), "Field 'MA009' not found");

  query3_->SQL()->SetText("UPDATE QRNMA SET MA005 = MA005 WHERE MA001 = 'DS'");
  // Open refuses a statement that yields no columns; ExecSQL runs it and answers the one row that
  // MA001 = 'DS' matches.
  EXPECT_EQ(ErrorOf([&] { query3_->Open(); }), "CommandText does not return a result set");
  EXPECT_EQ(query3_->ExecSQL(), 1);
  query3_->SQL()->SetText("SELECT * FROM ADMTX");
  // The driver's own message comes through, and the query stays inactive after the failed Open.
  EXPECT_NE(ErrorOf([&] { query3_->Open(); }).find("no such table: ADMTX"), std::string::npos);
  EXPECT_FALSE(query3_->Active());

  // A connection freed before its queries leaves them without one.
  toolkit::Free(ado_);
  EXPECT_EQ(query2_->GetConnection(), nullptr);
  EXPECT_FALSE(query2_->Active());
  EXPECT_EQ(ErrorOf([&] { query2_->Open(); }), "Missing Connection or ConnectionString");
}

}  // namespace

#include "QrADO_test.moc"
