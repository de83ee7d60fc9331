// The job library is loaded by name, as the option window and the job server load it, and
// driven through its job controller on a fresh demo ERP database.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <sstream>
#include <string>

#include "automation/DynamicLibrary.h"
#include "os/CodePage.h"
#include "qzlb27/JobController.h"
#include "support/GbkText.h"
#include "support/LibStrs.h"
#include "support/VarnelIni.h"
#include "testdata/ServerInstallation.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;
using joblibtest::InstallationOptions;
using joblibtest::ServerInstallation;
namespace fs = std::filesystem;

// Turns the controller's UTF-16 message back into GBK, so it can be compared with the Gbk(...)
// literals below.
std::string Gb(const std::u16string& text) {
  return WideToAnsiCp(text, os::CP_GBK);
}

// What one run answered.
struct JobRun {
  // Set only when RunJob throws something derived from std::exception; error then holds what().
  bool raised = false;
  std::string error;    // the raised error's text
  std::string message;  // the message text, GBK
};

// The library is loaded once for the whole suite and released from its unique_ptr, so it stays
// loaded across all tests. Gtest makes a new fixture for each test, so each test gets a fresh
// installation_.
class JobLibrary : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    library_ = automation::DynamicLibrary::Load(QZLB27_BUILD_DIR "/lib/QZLB27S.so").release();
    library_->Pin();
    // get_ is the exported factory found under the contract's entry name; every test calls it
    // through this pointer.
    get_ = library_->EntryAs<TSvrController*()>(qzlb27::GetSvrControllerEntry);
    ASSERT_NE(get_, nullptr);
  }

  // A batch job ("B" form of the arguments) on the document, with the log and date options.
  static Variant BatchArgs(const std::string& document, const std::string& log = "N",
                           const std::string& date = "20261215", const std::string& job = "J0001") {
    // Example: job "J0001" makes the second job number "J00010001", and job "20261215000009" makes
    // "202612150001" (its first 8 characters plus "0001").
    return VarArrayOf({job, "DEMO", "0001", VarArrayOf({document, log, date}), "QRNSYS",
                       job.substr(0, 8) + "0001", 3});
  }
  // The same job in the form of other program types.
  static Variant OtherArgs(const std::string& document, const std::string& codePage) {
    // In this form the document sub-array comes later and the code page comes last; the empty date
    // inside it stands for today.
    return VarArrayOf({"J0002", "", "DEMO", "0002", "QRNSYS", VarArrayOf({document, "N", ""}), 1,
                       "R", "J00020001", 3, 1, codePage});
  }

  // Each run uses a new controller and deletes it on return. The catch lets the message be read
  // after a refusal too, because the controller stores its text before it throws.
  static JobRun RunJob(const Variant& args) {
    JobRun run;
    std::unique_ptr<TSvrController> job(get_());
    try {
      job->RunJob(args);
    } catch (const std::exception& e) {
      run.raised = true;
      run.error = e.what();
    }
    std::u16string text;
    job->GetMessageText(text);
    run.message = Gb(text);
    return run;
  }

  // Opens a new connection on every call, so it sees only committed data.
  Variant Value(const std::string& sql) { return installation_.Connect().QueryValue(sql); }

  static inline automation::DynamicLibrary* library_ = nullptr;
  static inline PGetSvrController get_ = nullptr;
  ServerInstallation installation_;
};

// The controller's message stays "" until a run sets it.
TEST_F(JobLibrary, AnswersItsVersionAndProgram) {
  std::unique_ptr<TSvrController> job(get_());
  std::u16string text = u"x";
  job->GetMessageText(text);
  EXPECT_EQ(text, u"") << "nothing to say before the first run";
  job->GetVersion(text);
  EXPECT_EQ(text, u"9.0.0");
  job->GetProgramCode(text);
  EXPECT_EQ(text, u"QZLB27");
}

// The reference "350120261201001" splits into the type "3501" and the 11-character number
// "20261201001".
TEST_F(JobLibrary, ConfirmsAReturnOfGoodsAndLowersTheStock) {
  // 3501-20261201001: one line, 1000 of A101-0001 out of warehouse W01 (3600 on hand).
  const JobRun run = RunJob(BatchArgs("350120261201001", "N", "20261215", "20261215000009"));
  EXPECT_FALSE(run.raised) << run.error;
  EXPECT_EQ(run.message, Gbk("采购退货单 3501-20261201001 已确认：1 行，库存已扣减。"));
  db::Connection c = installation_.Connect();
  // TI011 receives the job number and TI012 the user from the arguments.
  db::Statement head = c.Query(
      "SELECT TI009, TI010, TI011, TI012 FROM PURTI WHERE TI001 = '3501' AND TI002 = "
      "'20261201001'");
  ASSERT_TRUE(head.Next());
  EXPECT_EQ(head.AsString("TI009"), "Y");
  EXPECT_EQ(head.AsString("TI010"), "20261215");
  EXPECT_EQ(head.AsString("TI011"), "20261215000009");
  EXPECT_EQ(head.AsString("TI012"), "0001");
  EXPECT_EQ(
      Value("SELECT TJ011 FROM PURTJ WHERE TJ001 = '3501' AND TJ002 = '20261201001'").AsAnsi(),
      "Y");
  // 3600 on hand less the 1000 returned leaves 2600.
  EXPECT_DOUBLE_EQ(
      Value("SELECT MC003 FROM INVMC WHERE MC001 = 'A101-0001' AND MC002 = 'W01'").AsDouble(),
      2600);
  // There must be exactly one movement row, for -1000, and it carries the job number.
  db::Statement move =
      c.Query("SELECT * FROM INVLA WHERE LA004 = '3501' AND LA005 = '20261201001'");
  ASSERT_TRUE(move.Next());
  EXPECT_EQ(move.AsString("LA001"), "A101-0001");
  EXPECT_DOUBLE_EQ(move.AsFloat("LA007"), -1000);
  EXPECT_EQ(move.AsString("LA008"), "20261215000009");
  EXPECT_FALSE(move.Next());
}

TEST_F(JobLibrary, ReadsTheArgumentsOfOtherProgramTypes) {
  // The other form passes the user "0002", and TI012 records it.
  JobRun run = RunJob(OtherArgs("350120261119001", "936"));
  EXPECT_FALSE(run.raised) << run.error;
  EXPECT_EQ(run.message, Gbk("采购退货单 3501-20261119001 已确认：1 行，库存已扣减。"));
  EXPECT_EQ(Value("SELECT TI012 FROM PURTI WHERE TI002 = '20261119001'").AsAnsi(), "0002");
  // An empty job date is today.
  EXPECT_EQ(Value("SELECT TI010 FROM PURTI WHERE TI002 = '20261119001'").AsAnsi().size(), 8u);
  // The date is checked only for shape, not compared with today's, so the test holds when a run
  // crosses midnight.
  EXPECT_TRUE(
      IsValidYmdText(Value("SELECT TI010 FROM PURTI WHERE TI002 = '20261119001'").AsAnsi()));
}

// The job's language: the code page the other program types hand over, else the server
// configuration's; its texts from the installation's language pack QZLB27S.Lng.
TEST_F(JobLibrary, AnswersInTheLanguageOfTheJob) {
  // According to the expected texts, 437 answers in English, 950 in traditional Chinese, and 936
  // or no setting in simplified Chinese.
  const struct {
    const char* serverCodePage;  // VarnelS.ini [CodePage] UICodePage; "" none
    const char* jobCodePage;     // nullptr: a batch job, which hands over none
    bool packs;                  // the installation has the demo language packs
    const char* done;            // UTF-8
    const char* refused;
  } cases[] = {
      {"437", nullptr, true,
       "Purchase return 3501-20261201001 confirmed: stock lowered (lines: 1).",
       "Purchase return 3501-20299999001 does not exist."},
      {"950", nullptr, true, "採購退貨單 3501-20261201001 已確認：1 行，庫存已扣減。",
       "採購退貨單 3501-20299999001 不存在。"},
      {"936", nullptr, true, "采购退货单 3501-20261201001 已确认：1 行，库存已扣减。",
       "采购退货单 3501-20299999001 不存在。"},
      {"", nullptr, true, "采购退货单 3501-20261201001 已确认：1 行，库存已扣减。",
       "采购退货单 3501-20299999001 不存在。"},
      // The job's own code page wins over the server's.
      {"936", "437", true, "Purchase return 3501-20261201001 confirmed: stock lowered (lines: 1).",
       "Purchase return 3501-20299999001 does not exist."},
      {"437", "936", true, "采购退货单 3501-20261201001 已确认：1 行，库存已扣减。",
       "采购退货单 3501-20299999001 不存在。"},
      // Without its pack a language falls back to the library's own words.
      {"437", nullptr, false, "采购退货单 3501-20261201001 已确认：1 行，库存已扣减。",
       "采购退货单 3501-20299999001 不存在。"},
  };
  // Each case builds its own installation, so the [CodePage] appended below never piles up and
  // 3501-20261201001 starts out unconfirmed.
  for (const auto& c : cases) {
    ServerInstallation installation;
    if (c.packs) {
      fs::copy(fs::path(QZLB27_SOURCE_DIR) / "data" / "MultiLanguage",
               installation.root / "MultiLanguage", fs::copy_options::recursive);
    }
    // An empty server code page writes no [CodePage] section.
    if (*c.serverCodePage != 0) {
      std::ofstream(installation.root / "VarnelS.ini", std::ios::app)
          << "[CodePage]\nUICodePage=" << c.serverCodePage << "\n";
    }
    // For example "437/batch/no pack"; it names the failing case in the messages.
    const std::string label = std::string(c.serverCodePage) + "/" +
                              (c.jobCodePage ? c.jobCodePage : "batch") +
                              (c.packs ? "" : "/no pack");
    auto args = [&](const std::string& document) {
      return c.jobCodePage ? OtherArgs(document, c.jobCodePage) : BatchArgs(document);
    };
    const JobRun done = RunJob(args("350120261201001"));
    EXPECT_FALSE(done.raised) << label;
    EXPECT_EQ(done.message, Gbk(c.done)) << label;
    const JobRun refused = RunJob(args("350120299999001"));
    EXPECT_TRUE(refused.raised) << label;
    EXPECT_EQ(refused.message, Gbk(c.refused)) << label;
    // The raised error and the stored message must carry the same text.
    EXPECT_EQ(refused.error, refused.message) << label;
  }
}

TEST_F(JobLibrary, ConfirmsAPriceAllowanceWithoutMovingStock) {
  const std::string before = installation_.Snapshot();
  const JobRun run = RunJob(BatchArgs("350220261108001"));
  EXPECT_FALSE(run.raised) << run.error;
  EXPECT_EQ(run.message, Gbk("采购退货单 3502-20261108001 已确认：价格折让，库存不变。"));
  // A 3502 price allowance confirms the header but leaves no stock movement row.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM INVLA WHERE LA005 = '20261108001'").AsInteger(), 0);
  EXPECT_EQ(Value("SELECT TI009 FROM PURTI WHERE TI002 = '20261108001'").AsAnsi(), "Y");
}

TEST_F(JobLibrary, RefusesAndChangesNothing) {
  // Two lines of C302-0001 in W02 (210 on hand): each fits, together they do not.
  {
    db::Connection c = installation_.Connect();
    c.Execute(
        "INSERT INTO PURTI (TI001, TI002, TI003, TI004, TI005, TI009, COMPANY) VALUES ('3501', "
        "'20261213001', '20261213', 'S003', 'U', 'N', 'DEMO')");
    for (const char* line : {"0001", "0002"}) {
      c.Execute(
          "INSERT INTO PURTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ011, COMPANY) VALUES "
          "('3501', '20261213001', :LINE, 'C302-0001', 'W02', :QTY, 'N', 'DEMO')",
          {{"LINE", Variant(line)}, {"QTY", Variant(line[3] == '1' ? 150 : 100)}});
    }
    // A header without lines, for the "no lines" refusal.
    c.Execute(
        "INSERT INTO PURTI (TI001, TI002, TI003, TI004, TI005, TI009, COMPANY) VALUES ('3501', "
        "'20261214001', '20261214', 'S003', 'U', 'N', 'DEMO')");
  }
  // All of these are refusals. The snapshot taken before each case must match afterwards, so even
  // the two-line document, whose first line fits, changes nothing.
  const struct {
    const char* document;
    const char* date;
    const char* expected;  // UTF-8
  } cases[] = {
      {"350120299999001", "", "采购退货单 3501-20299999001 不存在。"},
      {"350120261003001", "",
       "采购退货单 3501-20261003001 已经确认（作业 20261005000001），不能再次确认。"},
      {"350120261021001", "", "采购退货单 3501-20261021001 已经作废，不能确认。"},
      {"350120261212001", "",
       "采购退货单 3501-20261212001 不能确认：品号 E501-0002 在仓库 W03 的库存 550 少于退货数量 "
       "800。"},
      {"350120261213001", "",
       "采购退货单 3501-20261213001 不能确认：品号 C302-0001 在仓库 W02 的库存 210 少于退货数量 "
       "250。"},
      {"350120261214001", "", "采购退货单 3501-20261214001 没有单身，不能确认。"},
      // A document of the other company is not found for this one.
      {"351120261202001", "", "采购退货单 3511-20261202001 不存在。"},
      {"", "", "没有指定采购退货单。"},
      {"3501202612010011", "", "采购退货单号 [3501202612010011] 无效。"},
      {"350120261201001", "20261340", "作业日期 [20261340] 无效。"},
  };
  for (const auto& c : cases) {
    const std::string before = installation_.Snapshot();
    const JobRun run = RunJob(BatchArgs(c.document, "N", c.date));
    EXPECT_TRUE(run.raised) << c.document;
    EXPECT_EQ(run.message, Gbk(c.expected)) << c.document;
    EXPECT_EQ(run.error, run.message) << c.document;
    EXPECT_EQ(installation_.Snapshot(), before) << c.document;
  }
}

// The second run, with another job and date, finds TI011 = "J1", is refused, and names J1.
TEST_F(JobLibrary, ConfirmsADocumentOnce) {
  EXPECT_FALSE(RunJob(BatchArgs("350120261201001", "N", "20261215", "J1")).raised);
  const std::string after = installation_.Snapshot();
  const JobRun second = RunJob(BatchArgs("350120261201001", "N", "20261216", "J2"));
  EXPECT_TRUE(second.raised);
  EXPECT_EQ(second.message, Gbk("采购退货单 3501-20261201001 已经确认（作业 J1），不能再次确认。"));
  EXPECT_EQ(installation_.Snapshot(), after);
}

// A run of a job that was cut off after its work was committed runs again: the document it
// finds confirmed by its own job is that job's work done, a success that changes nothing more.
TEST_F(JobLibrary, ARunAgainOfTheSameJobFindsItsWorkDone) {
  // Both runs use the same job number, so the second finds its own job's work.
  ASSERT_FALSE(RunJob(BatchArgs("350120261201001", "N", "20261215", "20261215000009")).raised);
  const std::string after = installation_.Snapshot();
  const JobRun again = RunJob(BatchArgs("350120261201001", "N", "20261216", "20261215000009"));
  EXPECT_FALSE(again.raised) << again.error;
  EXPECT_EQ(again.message,
            Gbk("采购退货单 3501-20261201001 已由本作业（20261215000009）确认，无需再次确认。"));
  EXPECT_EQ(installation_.Snapshot(), after) << "the stock moved once";
  // In the language of the job too.
  fs::copy(fs::path(QZLB27_SOURCE_DIR) / "data" / "MultiLanguage",
           installation_.root / "MultiLanguage", fs::copy_options::recursive);
  // The same job number in the other form with code page 437 gives the English answer; its second
  // job number "202612150001" is passed explicitly.
  const JobRun english = RunJob(VarArrayOf({"20261215000009", "", "DEMO", "0002", "QRNSYS",
                                            VarArrayOf({"350120261201001", "N", ""}), 1, "R",
                                            "202612150001", 3, 1, "437"}));
  EXPECT_FALSE(english.raised) << english.error;
  EXPECT_EQ(english.message,
            "Purchase return 3501-20261201001 was already confirmed by this job (20261215000009).");
  // Another job, or a job without a number, is still refused.
  for (const char* other : {"20261215000010", ""}) {
    const JobRun refused = RunJob(BatchArgs("350120261201001", "N", "20261216", other));
    EXPECT_TRUE(refused.raised) << other;
    EXPECT_EQ(refused.message,
              Gbk("采购退货单 3501-20261201001 已经确认（作业 20261215000009），不能再次确认。"))
        << other;
  }
  EXPECT_EQ(installation_.Snapshot(), after);
}

// While another connection holds the database's write lock for a moment, the job waits for it
// as the other connections of the system do, and goes through once it is free.
TEST_F(JobLibrary, WaitsWhileAnotherConnectionWritesTheDatabase) {
  // In either journal mode of the file: a rollback journal and a write-ahead log.
  for (const char* mode : {"delete", "wal"}) {
    SCOPED_TRACE(mode);
    // Both passes share installation_, so each mode confirms a different document; confirming the
    // first one again would be refused.
    const std::string document =
        std::string(mode) == "delete" ? "350120261201001" : "350120261119001";
    db::Connection writer = installation_.Connect();
    EXPECT_EQ(writer.QueryValue(std::string("PRAGMA journal_mode=") + mode).AsAnsi(), mode);
    writer.BeginTransaction();
    // The open transaction holds the write lock until Commit.
    writer.Execute("UPDATE INVMC SET FLAG = FLAG + 1 WHERE MC001 = 'A101-0001'");
    std::atomic<bool> released{false};
    // The flag checked in the thread shows the job finished only after the 700 ms hold ended.
    std::thread job([&] {
      const JobRun run = RunJob(BatchArgs(document, "N", "20261215", "20261215000011"));
      EXPECT_TRUE(released) << "the job went through while the lock was held";
      EXPECT_FALSE(run.raised) << run.error;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // The flag is set before Commit; if the order were reversed, a job finishing right after the
    // commit could see false.
    released = true;
    writer.Commit();
    job.join();
    // substr(4) drops the type and leaves the 11-character number.
    EXPECT_EQ(
        Value("SELECT TI009 FROM PURTI WHERE TI001 = '3501' AND TI002 = '" + document.substr(4) + "'")
            .AsAnsi(),
        "Y");
  }
}

// The reference "3520261215001" has 13 characters, two short of 4 + 11, and the run must still
// find the header of type "35".
TEST_F(JobLibrary, RestoresBlanksLeftOutInFrontOfTheReference) {
  {
    db::Connection c = installation_.Connect();
    c.Execute(
        "INSERT INTO PURTI (TI001, TI002, TI003, TI004, TI005, TI009, COMPANY) VALUES ('35', "
        "'20261215001', '20261215', 'S003', 'U', 'N', 'DEMO')");
    c.Execute(
        "INSERT INTO PURTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ011, COMPANY) VALUES "
        "('35', '20261215001', '0001', 'C302-0001', 'W02', 10, 'N', 'DEMO')");
  }
  // The type "  35": the window leaves out the two blanks in front.
  const JobRun run = RunJob(BatchArgs("3520261215001"));
  EXPECT_FALSE(run.raised) << run.error;
  EXPECT_EQ(Value("SELECT TI009 FROM PURTI WHERE TI001 = '35'").AsAnsi(), "Y");
}

TEST_F(JobLibrary, WritesTheJobLogWhenAsked) {
  // The file name comes from the job number "J0001".
  const fs::path log = installation_.root / "Log" / "QZLB27S_J0001.log";
  // With "N" no file appears; the second run keeps the same job number and asks for the log with
  // "Y".
  RunJob(BatchArgs("350120261201001", "N"));
  EXPECT_FALSE(fs::exists(log));
  RunJob(BatchArgs("350120261119001", "Y"));
  ASSERT_TRUE(fs::exists(log));
  std::ifstream in(log, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(Gbk("作业 J0001：公司 DEMO，用户 0001，采购退货单 3501-20261119001")),
            std::string::npos)
      << text.str();
  // 30 on hand less 10 returned gives the "30 -> 20" line.
  EXPECT_NE(text.str().find(Gbk("第 0001 行：品号 D401-0002 仓库 W04 库存 30 -> 20")),
            std::string::npos);
  EXPECT_NE(text.str().find(Gbk("已确认：1 行，库存已扣减。") + "\r\n"), std::string::npos);
  // The file starts with the time stamp's bracket, with nothing before it.
  EXPECT_EQ(text.str().front(), '[');

  // In English, the log speaks English too.
  fs::copy(fs::path(QZLB27_SOURCE_DIR) / "data" / "MultiLanguage",
           installation_.root / "MultiLanguage", fs::copy_options::recursive);
  // Appending UICodePage=437 after copying the packs makes the next run write English; the job
  // number J0003 gives it a separate file.
  std::ofstream(installation_.root / "VarnelS.ini", std::ios::app)
      << "[CodePage]\nUICodePage=437\n";
  RunJob(BatchArgs("350120261202001", "Y", "20261215", "J0003"));
  std::ifstream english(installation_.root / "Log" / "QZLB27S_J0003.log", std::ios::binary);
  std::stringstream lines;
  lines << english.rdbuf();
  EXPECT_NE(
      lines.str().find("Job J0003: company DEMO, user 0001, purchase return 3501-20261202001"),
      std::string::npos)
      << lines.str();
  // Only the prefix is checked, so the stock figures are not pinned.
  EXPECT_NE(lines.str().find("Line 0002: item B202-0001 warehouse W03 stock "),
            std::string::npos)
      << lines.str();
}

// ---- The main database ----------------------------------------------------------------------

TEST(MainDatabase, NamesTheMainDatabaseOfTheServerConfiguration) {
  // Cases: a relative name placed under the root, a lower-case type, an absolute name kept as it
  // is, a SQLite type with no name, a setting without MainDBType that expects the FreeTDS form
  // with a braced password, and an ODBC alias with no password, hence no PWD.
  const struct {
    std::string setting;
    std::string expected;  // with <root> for the installation folder
  } cases[] = {
      {"MainDBType=SQLITE\nMainDBName=erp.db\n", "Driver=SQLite;Database=<root>/erp.db;"},
      {"MainDBType=sqlite\nMainDBName=/srv/erp/ERP.db\n",
       "Driver=SQLite;Database=/srv/erp/ERP.db;"},
      {"MainDBType=SQLITE\n", ""},
      {"MainDBName=DEMO\nMainServerName=db1\nMainUserName=sa\nXXXXXX=" +
           EncodeDbPassword("se;cret") + "\n",
       "Driver=FreeTDS;Server=db1;Database=DEMO;UID=sa;PWD={se;cret};"},
      {"MainDBType=ODBC\nMainAlias=erp\nMainUserName=qrn\n", "DSN=erp;UID=qrn;"},
  };
  for (const auto& c : cases) {
    InstallationOptions options;
    options.dbeSetting = c.setting;
    ServerInstallation installation(options);
    std::string expected = c.expected;
    if (size_t at = expected.find("<root>"); at != std::string::npos) {
      // 6 is the length of "<root>".
      expected.replace(at, 6, installation.root.string());
    }
    EXPECT_EQ(MainConnectionString(TVarnelIniS()), expected) << c.setting;
  }
  // An installation without a ServerPath yields "".
  InstallationOptions none;
  none.serverPath = false;
  ServerInstallation installation(none);
  EXPECT_EQ(MainConnectionString(TVarnelIniS()), "");
}

TEST_F(JobLibrary, SaysWhenTheDatabaseCannotServe) {
  {
    // The SQLite file empty.db has no PURTI table, so the driver's own error text ends up in the
    // message.
    std::ofstream(installation_.root / "VarnelS.ini")
        << "[DBE Setting]\nMainDBType=SQLITE\nMainDBName=empty.db\n";
  }
  JobRun run = RunJob(BatchArgs("350120261201001"));
  EXPECT_TRUE(run.raised);
  // rfind(..., 0) == 0 tests that the message starts with the prefix.
  EXPECT_EQ(run.message.rfind(Gbk("确认采购退货单 3501-20261201001 时数据库出错："), 0), 0u)
      << run.message;
  EXPECT_NE(run.message.find("PURTI"), std::string::npos) << "the driver's own words";

  { std::ofstream(installation_.root / "VarnelS.ini") << "[DBE Setting]\nMainDBType=SQLITE\n"; }
  // A SQLite type without MainDBName gives "" from MainConnectionString, hence the
  // no-configuration message.
  run = RunJob(BatchArgs("350120261201001"));
  EXPECT_TRUE(run.raised);
  EXPECT_EQ(run.message, Gbk("服务器配置 VarnelS.ini 没有指定主数据库。"));

  // Two elements are too few for ReadJobArgs; RunJob stores the message before it rethrows.
  run = RunJob(VarArrayOf({"J", "DEMO"}));
  EXPECT_TRUE(run.raised);
  EXPECT_EQ(run.message, Gbk("作业参数不完整。"));
}

}  // namespace
