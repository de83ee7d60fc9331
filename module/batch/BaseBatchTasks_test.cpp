// The notification tasks of direct processing, on a real demo ERP database: the texts a
// definition gives, the task numbers of a day, definitions that are skipped, and clients that
// finish at the same moment.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/DateTime.h"
#include "batch/BaseBatchCF.h"
#include "db/QrADO.h"
#include "support/GbkText.h"
#include "testdata/BatchErpDatabase.h"
#include "toolkit/Component.h"

namespace {

using batchtest::ErpTestDatabase;

// Every expected Receivers text starts with this declaration, since NotifyTaskText puts it in
// front of the renamed element.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";

// A definition text: the XML of field 1, the message and the third field.
std::string Definition(const std::string& xml, const std::string& message,
                       const std::string& extra) {
  // Joins the three fields with "||", the separator NotifyTaskText splits on; the extra field may
  // be empty.
  return xml + "||" + message + "||" + extra;
}
// A definition XML that passes every check: MD007 holds a Receiver with one entry and a Title with
// a Value.
const std::string kGoodXml =
    kDeclaration +
    "<MD007><Receiver><R1 ID=\"796\" Name=\"\" Type=\"5\" Msg=\"YNN\"/></Receiver>"
    "<Title Value=\"Returns confirmed\"/></MD007>";

// The Receiver element keeps its children but is renamed Root, the title comes from the Value
// attribute, and the message and extra follow their own rules.
TEST(NotifyTaskText, FieldsOfAGoodDefinition) {
  const TNotifyTaskText text =
      NotifyTaskText(Definition(kGoodXml, "Hello [**********] world", " PURI09  x "));
  EXPECT_EQ(text.Receivers,
            kDeclaration + "<Root><R1 ID=\"796\" Name=\"\" Type=\"5\" Msg=\"YNN\"/></Root>");
  EXPECT_EQ(text.Title, "Returns confirmed");
  // Removing the marker leaves both surrounding blanks, so "Hello " plus " world" gives two
  // spaces; trimming only touches the ends.
  EXPECT_EQ(text.Message, "Hello  world") << "the marker goes, the blanks around it stay";
  // Unlike the message, field 3 keeps its leading, trailing and inner blanks exactly.
  EXPECT_EQ(text.Extra, " PURI09  x ") << "the third field is copied unchanged";
}

// The texts are 8-bit GBK, as the context structs require, so the parser must keep multibyte names
// and titles byte for byte.
TEST(NotifyTaskText, ChineseDefinitionInGbk) {
  const std::string xml =
      Gbk("<?xml version=\"1.0\" encoding=\"GB2312\"?><MD007><Receiver><R1 ID=\"0001\" "
          "Name=\"王建国\"/></Receiver><Title Value=\"采购退货单确认完成\"/></MD007>");
  const TNotifyTaskText text =
      NotifyTaskText(Definition(xml, Gbk("  已执行完毕。[**********]请查看。[**********]  "), ""));
  EXPECT_EQ(text.Receivers, kDeclaration + Gbk("<Root><R1 ID=\"0001\" Name=\"王建国\"/></Root>"));
  EXPECT_EQ(text.Title, Gbk("采购退货单确认完成"));
  // Both markers go and the blanks at both ends are trimmed; the text between the markers is
  // joined unchanged.
  EXPECT_EQ(text.Message, Gbk("已执行完毕。请查看。"));
  EXPECT_EQ(text.Extra, "");
}

// Covers both the end tag and the start tag of empty elements and of elements with attributes.
TEST(NotifyTaskText, EveryReceiverListBecomesRoot) {
  const struct {
    const char* receiver;
    const char* receivers;
  } cases[] = {
      {"<Receiver><R1 ID=\"796\"/></Receiver>", "<Root><R1 ID=\"796\"/></Root>"},
      {"<Receiver/>", "<Root/>"},
      {"<Receiver></Receiver>", "<Root/>"},
      {"<Receiver />", "<Root/>"},
      {"<Receiver Kind=\"5\"><R1 ID=\"796\"/></Receiver>",
       "<Root Kind=\"5\"><R1 ID=\"796\"/></Root>"},
      {"<Receiver Kind=\"5\"/>", "<Root Kind=\"5\"/>"},
  };
  // Each receiver sits in an otherwise identical MD007, so only the Root renaming is compared; an
  // empty element comes back in the short form "<Root/>" whichever way it was written.
  for (const auto& c : cases) {
    const std::string xml = kDeclaration + "<MD007>" + c.receiver + "<Title Value=\"t\"/></MD007>";
    EXPECT_EQ(NotifyTaskText(Definition(xml, "m", "")).Receivers, kDeclaration + c.receivers)
        << c.receiver;
  }
}

// Each case lacks one thing NotifyTaskText needs: XML at all, a Receiver, a Title, its Value, the
// MD007 root, or a complete document.
TEST(NotifyTaskText, DefinitionsThatMakeNoTask) {
  const std::string cases[] = {
      Definition("not xml at all", "m", "x"),
      Definition("", "m", "x"),
      Definition("<MD007><Title Value=\"t\"/></MD007>", "m", "x"),             // no receiver
      Definition("<MD007><Receiver/></MD007>", "m", "x"),                      // no title
      Definition("<MD007><Receiver/><Title/></MD007>", "m", "x"),              // no value
      Definition("<Other><Receiver/><Title Value=\"t\"/></Other>", "m", "x"),  // no MD007
      Definition("<MD007><Receiver>", "m", "x"),                               // cut short
  };
  for (const std::string& definition : cases) {
    EXPECT_THROW(NotifyTaskText(definition), std::exception) << definition;
  }
}

// 2026-03-05 08:07:06.054 gives "20260305080706054": the milliseconds are padded to three digits,
// like every other part to two.
TEST(TaskStamp, SeventeenDigits) {
  const double moment = automation::EncodeDate(2026, 3, 5) + automation::EncodeTime(8, 7, 6, 54);
  EXPECT_EQ(TaskStamp(moment), "20260305080706054");
  // The last millisecond of the year stays "999" and does not roll into the next second or day.
  EXPECT_EQ(
      TaskStamp(automation::EncodeDate(2026, 12, 31) + automation::EncodeTime(23, 59, 59, 999)),
      "20261231235959999");
}

// ---- The writer on a demo ERP database ----------------------------------------------------------

// A writer whose clock is fixed (when `stamp` is set) and which can let something happen right
// after it has numbered a task.
class TestWriter : public TNotifyTaskWriter {
 public:
  using TNotifyTaskWriter::TNotifyTaskWriter;
  // Left empty, the base clock (the database time) is used; set, every task of the run gets this
  // stamp.
  std::string stamp;
  // Runs after a number is computed and before the insert, so a test can take that number in the
  // meantime.
  std::function<void(const std::string& number)> afterNumbering;
  // Counts NextTaskNumber calls, which is one per insert attempt, retries included.
  int numberings = 0;

 protected:
  std::string CurrentStamp() override {
    return stamp.empty() ? TNotifyTaskWriter::CurrentStamp() : stamp;
  }
  // Calls the base first so the real numbering query runs, then counts and fires the hook before
  // the number reaches InsertTask.
  std::string NextTaskNumber(const std::string& Day) override {
    const std::string number = TNotifyTaskWriter::NextTaskNumber(Day);
    ++numberings;
    if (afterNumbering) afterNumbering(number);
    return number;
  }
};

// The window's three database components on one connection to a database.
struct Components {
  // The connection is opened before both queries are attached, so the writer always runs on one
  // open connection.
  explicit Components(const std::string& connectionString) {
    connection->SetLoginPrompt(false);
    connection->SetConnectionString(connectionString);
    connection->Open();
    definitions->SetConnection(connection.get());
    work->SetConnection(connection.get());
  }
  // Queries before their connection.
  ~Components() {
    // Frees the queries explicitly before the connection they point to is freed.
    definitions.reset();
    work.reset();
  }
  std::unique_ptr<db::TQrADOConnection, toolkit::FreeDeleter> connection{
      new db::TQrADOConnection(nullptr)};
  std::unique_ptr<db::TQrADOQuery, toolkit::FreeDeleter> definitions{new db::TQrADOQuery(nullptr)};
  std::unique_ptr<db::TQrADOQuery, toolkit::FreeDeleter> work{new db::TQrADOQuery(nullptr)};
};

// One ADMTC row with every column read as text except FLAG.
struct TaskRow {
  std::string TC001, TC002, TC003, TC004, TC005, TC006, TC007, TC008, TC009, COMPANY, CREATOR,
      CREATE_DATE;
  int FLAG = 0;
};

class NotifyTaskWriterTest : public ::testing::Test {
 protected:
  TNotifyTaskContext Context() const {
    // The program code is given in lower case; the writer compares it in upper case, so it still
    // finds the demo program's definitions.
    return {"qzlb27", "796", "DEMO", ErpTestDatabase::SystemDbName()};
  }
  // The task rows of a day, by number.
  std::vector<TaskRow> TasksOfDay(const std::string& day) {
    // Reads through a connection of its own, not the writer's components.
    db::Connection c = database.Open();
    db::Statement s =
        c.Query("SELECT * FROM ADMTC WHERE TC004 LIKE :DAY ORDER BY TC001", {{"DAY", day + "%"}});
    std::vector<TaskRow> rows;
    while (s.Next()) {
      rows.push_back({s.AsString("TC001"), s.AsString("TC002"), s.AsString("TC003"),
                      s.AsString("TC004"), s.AsString("TC005"), s.AsString("TC006"),
                      s.AsString("TC007"), s.AsString("TC008"), s.AsString("TC009"),
                      s.AsString("COMPANY"), s.AsString("CREATOR"), s.AsString("CREATE_DATE"),
                      s.AsInteger("FLAG")});
    }
    return rows;
  }
  // Replaces the task definitions of the program by these texts (NULL for an empty optional).
  void UseDefinitions(const std::vector<std::string>& texts) {
    db::Connection c = database.Open();
    // Removes every QZL line so that each test sees only the definitions it passes; the writer
    // reaches them through the TMCMC join on MD001 and MD002.
    c.Execute("DELETE FROM TMCMD WHERE MD001 = 'QZL'");
    int line = 0;
    for (const std::string& text : texts) {
      char number[16];
      // The lines are numbered "0001", "0002" and so on in the order given, which is what an error
      // text names (for example "QZL/001/0002").
      std::snprintf(number, sizeof number, "%04d", ++line);
      // MD004 is '6', the value the definition query selects on, so each inserted text is read.
      c.Execute(
          "INSERT INTO TMCMD (MD001, MD002, MD003, MD004, MD006, MD007) "
          "VALUES ('QZL', '001', :MD003, '6', 'DONE', :MD007)",
          {{"MD003", std::string(number)}, {"MD007", text}});
    }
  }

  ErpTestDatabase database;
};

TEST_F(NotifyTaskWriterTest, TwoDefinitionsOfADayWithoutTasksAreNumberedFromOne) {
  // The demo program has two task definitions, one without text and one of another channel.
  Components c(database.ConnectionString());
  TestWriter writer(*c.definitions, *c.work, Context());
  writer.stamp = "20261213101112123";
  const TNotifyTaskOutcome outcome = writer.Run();
  EXPECT_TRUE(outcome.Errors.empty()) << ::testing::PrintToString(outcome.Errors);
  // 2026-12-13 holds no task in ADMTC or ADMTD, so the first number is the day followed by
  // "000001" and the second is one more.
  EXPECT_EQ(outcome.TaskNumbers, (std::vector<std::string>{"20261213000001", "20261213000002"}));

  const std::vector<TaskRow> rows = TasksOfDay("20261213");
  ASSERT_EQ(rows.size(), 2u);
  const TaskRow& first = rows[0];
  EXPECT_EQ(first.TC001, "20261213000001");
  EXPECT_EQ(first.TC002, "796");
  EXPECT_EQ(first.TC003,
            kDeclaration + Gbk("<Root><R1 ID=\"DS\" Name=\"系统管理员\" Mob=\"13800000000\" "
                               "Mail=\"admin@demo.example.com\" Type=\"1\" Msg=\"YNY\"/>"
                               "<R2 ID=\"0001\" Name=\"王建国\" Mob=\"13812345601\" "
                               "Mail=\"wang.jianguo@demo.example.com\" Type=\"1\" "
                               "Msg=\"YYN\"/></Root>"));
  // The stamp fills both TC004 and CREATE_DATE, and the context's user fills both TC002 and
  // CREATOR.
  EXPECT_EQ(first.TC004, "20261213101112123");
  EXPECT_EQ(first.TC005, "N");
  EXPECT_EQ(first.TC006, Gbk("采购退货单确认完成"));
  EXPECT_EQ(first.TC007, "PURI09");
  EXPECT_EQ(first.TC008, Gbk("采购退货批次确认作业已执行完毕。  请至采购退货单查看确认结果。"));
  EXPECT_EQ(first.TC009, "4");
  EXPECT_EQ(first.COMPANY, "DEMO");
  EXPECT_EQ(first.CREATOR, "796");
  EXPECT_EQ(first.CREATE_DATE, "20261213101112123");
  EXPECT_EQ(first.FLAG, 1);
  EXPECT_EQ(rows[1].TC006, Gbk("退货出库通知"));
  EXPECT_EQ(rows[1].TC007, "INVI05");
  EXPECT_EQ(rows[1].TC008, Gbk("退货单已确认，请仓库安排退货出库。"));
}

TEST_F(NotifyTaskWriterTest, NumberingContinuesAfterTheHighestTaskOfBothTables) {
  // The demo day 2026-11-20 holds 20261120000001 (pending) and 20261120000002 (delivered).
  Components c(database.ConnectionString());
  TestWriter writer(*c.definitions, *c.work, Context());
  writer.stamp = "20261120180000000";
  // The highest number of the day in either table is 000002, so this run continues at 000003 and
  // 000004.
  EXPECT_EQ(writer.Run().TaskNumbers,
            (std::vector<std::string>{"20261120000003", "20261120000004"}));
}

TEST_F(NotifyTaskWriterTest, StampComesFromTheDatabaseClock) {
  Components c(database.ConnectionString());
  TestWriter writer(*c.definitions, *c.work, Context());
  // No stamp is set, so CurrentStamp reads the database clock between these two local readings.
  const std::string before = TaskStamp(automation::Now());
  const TNotifyTaskOutcome outcome = writer.Run();
  const std::string after = TaskStamp(automation::Now());
  ASSERT_EQ(outcome.TaskNumbers.size(), 2u);
  db::Connection check = database.Open();
  const std::string stamp = automation::VarToStr(check.QueryValue(
      "SELECT TC004 FROM ADMTC WHERE TC001 = :N", {{"N", outcome.TaskNumbers[0]}}));
  ASSERT_EQ(stamp.size(), 17u);
  // The database's clock is this computer's: the stamp lies between the two readings (the
  // database keeps milliseconds, so equal ones are fine).
  EXPECT_GE(stamp.substr(0, 14), before.substr(0, 14));
  EXPECT_LE(stamp.substr(0, 14), after.substr(0, 14));
  // The task number's day is the stamp's first eight digits, as the header describes.
  EXPECT_EQ(outcome.TaskNumbers[0].substr(0, 8), stamp.substr(0, 8));
}

TEST_F(NotifyTaskWriterTest, BlankAndMalformedDefinitionsAreSkippedAndTheOthersWritten) {
  UseDefinitions({
      "   ",  // blank: skipped quietly
      Definition("<MD007><Title Value=\"t\"/></MD007>", "no receiver", ""),
      Definition(kGoodXml, "Hello [**********] world", "kept"),
      "just text, no XML",
      Definition(kGoodXml, "second", ""),
  });
  Components c(database.ConnectionString());
  TestWriter writer(*c.definitions, *c.work, Context());
  writer.stamp = "20261213090000000";
  const TNotifyTaskOutcome outcome = writer.Run();
  // Skipped definitions take no number, so the two written tasks are still 000001 and 000002 with
  // no gap.
  EXPECT_EQ(outcome.TaskNumbers, (std::vector<std::string>{"20261213000001", "20261213000002"}));
  ASSERT_EQ(outcome.Errors.size(), 2u) << ::testing::PrintToString(outcome.Errors);
  EXPECT_NE(outcome.Errors[0].find("QZL/001/0002"), std::string::npos) << outcome.Errors[0];
  EXPECT_NE(outcome.Errors[0].find("Receiver"), std::string::npos) << outcome.Errors[0];
  EXPECT_NE(outcome.Errors[1].find("QZL/001/0004"), std::string::npos) << outcome.Errors[1];
  const std::vector<TaskRow> rows = TasksOfDay("20261213");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].TC008, "Hello  world");
  EXPECT_EQ(rows[0].TC007, "kept");
  EXPECT_EQ(rows[1].TC008, "second");
}

TEST_F(NotifyTaskWriterTest, NoDefinitionsNoTasks) {
  UseDefinitions({});
  Components c(database.ConnectionString());
  TestWriter writer(*c.definitions, *c.work, Context());
  const TNotifyTaskOutcome outcome = writer.Run();
  EXPECT_TRUE(outcome.TaskNumbers.empty());
  EXPECT_TRUE(outcome.Errors.empty());
  // With no definitions the numbering query is never run.
  EXPECT_EQ(writer.numberings, 0);
}

TEST_F(NotifyTaskWriterTest, ARefusedInsertIsReportedAndTheNextDefinitionWritten) {
  UseDefinitions(
      {Definition(kDeclaration + "<MD007><Receiver/><Title Value=\"refuse\"/></MD007>", "m", ""),
       Definition(kGoodXml, "m", "")});
  // Only the task titled "refuse" is refused, and its number is not in ADMTC, so the failure is
  // not a taken number.
  database.Open().Execute(
      "CREATE TRIGGER refuse_task BEFORE INSERT ON ADMTC WHEN NEW.TC006 = 'refuse' "
      "BEGIN SELECT RAISE(ABORT, 'tasks titled refuse are not taken'); END");
  Components c(database.ConnectionString());
  TestWriter writer(*c.definitions, *c.work, Context());
  writer.stamp = "20261213090000000";
  const TNotifyTaskOutcome outcome = writer.Run();
  // The refused first definition was numbered 000001 and wrote nothing, so the second definition
  // is numbered 000001 again.
  EXPECT_EQ(outcome.TaskNumbers, (std::vector<std::string>{"20261213000001"}));
  ASSERT_EQ(outcome.Errors.size(), 1u);
  EXPECT_NE(outcome.Errors[0].find("not taken"), std::string::npos) << outcome.Errors[0];
  EXPECT_EQ(writer.numberings, 2) << "a refusal that is no taken number is not tried again";
}

TEST_F(NotifyTaskWriterTest, ClientsFinishingAtTheSameMomentLoseNoTask) {
  // Client A has numbered its task when client B, on a connection of its own, writes a task
  // of the same day: both computed the same number, B's insert came first.
  UseDefinitions({Definition(kGoodXml, "from A", "")});
  Components a(database.ConnectionString());
  Components b(database.ConnectionString());
  TestWriter writerA(*a.definitions, *a.work, Context());
  // B has its own connection, user 797 and the program in upper case, so it reads the same
  // definition as A.
  TestWriter writerB(*b.definitions, *b.work, {"QZLB27", "797", "DEMO", "QRNSYS"});
  writerA.stamp = "20261213090000000";
  writerB.stamp = "20261213090000001";
  std::vector<std::string> numbersOfB;
  writerA.afterNumbering = [&](const std::string& number) {
    // Runs B only once: at A's second numbering B has already written its task, so A's retry can
    // succeed.
    if (!numbersOfB.empty()) return;
    numbersOfB = writerB.Run().TaskNumbers;
    EXPECT_EQ(numbersOfB, (std::vector<std::string>{number})) << "B took A's number";
  };
  const TNotifyTaskOutcome outcome = writerA.Run();
  EXPECT_TRUE(outcome.Errors.empty()) << ::testing::PrintToString(outcome.Errors);
  // A first numbered 000001; B inserted that number, so A's insert failed, the number was found
  // taken, and the next numbering gave 000002.
  EXPECT_EQ(outcome.TaskNumbers, (std::vector<std::string>{"20261213000002"}));
  EXPECT_EQ(writerA.numberings, 2);
  const std::vector<TaskRow> rows = TasksOfDay("20261213");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].TC002, "797");
  EXPECT_EQ(rows[1].TC002, "796");
  EXPECT_EQ(rows[1].TC008, "from A");
}

TEST_F(NotifyTaskWriterTest, ANumberTakenEveryTimeGivesUpAfterTheLastAttempt) {
  // Another client takes each number A computes, every time: A stops after its attempts and
  // says why, instead of trying for ever.
  UseDefinitions({Definition(kGoodXml, "from A", "")});
  Components a(database.ConnectionString());
  TestWriter writerA(*a.definitions, *a.work, Context());
  writerA.stamp = "20261213090000000";
  db::Connection other = database.Open();
  // Every number A computes is inserted at once on another connection, so each of A's inserts
  // finds its number taken.
  writerA.afterNumbering = [&](const std::string& number) {
    other.Execute("INSERT INTO ADMTC (TC001, TC004) VALUES (:N, '20261213085959000')",
                  {{"N", number}});
  };
  const TNotifyTaskOutcome outcome = writerA.Run();
  EXPECT_TRUE(outcome.TaskNumbers.empty());
  EXPECT_EQ(outcome.Errors.size(), 1u);
  // The writer numbers and tries exactly kInsertAttempts times (5), then gives up with one error
  // and no task.
  EXPECT_EQ(writerA.numberings, TNotifyTaskWriter::kInsertAttempts);
}

TEST_F(NotifyTaskWriterTest, DefinitionsOfOtherProgramsAndChannelsAreNotRead) {
  Components c(database.ConnectionString());
  // Another program reads only its own definitions, here one, which gives a single task numbered
  // 000001.
  TestWriter writer(*c.definitions, *c.work, {"QZLB29", "796", "DEMO", "QRNSYS"});
  writer.stamp = "20261213090000000";
  EXPECT_EQ(writer.Run().TaskNumbers, (std::vector<std::string>{"20261213000001"}));
  EXPECT_EQ(TasksOfDay("20261213").at(0).TC006, Gbk("采购退货单已作废"));
}

}  // namespace
