// The batch window: its controls and options, when direct processing is offered, direct
// processing in process and through a job server elsewhere, refusals and failed runs, and the
// host's automatic run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "automation/DateTime.h"
#include "batch/BaseBatchCF.h"
#include "controls/BtChkBox.h"
#include "controls/DBLabel.h"
#include "db/QrADO.h"
#include "os/CodePage.h"
#include "os/SystemInfo.h"
#include "support/LibStrs.h"
#include "support/ModuleRelease.h"
#include "testdata/BatchTestWindow.h"
#include "toolkit/BitBtn.h"
#include "toolkit/GroupBox.h"
#include "toolkit/SpeedButton.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;
using batchtest::BaseBatchTest;
using batchtest::TfrmBatchTest;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Converts wide text to 8-bit text in code page 950, so the expectations on what a Traditional
// Chinese window shows can be written as plain literals.
std::string Big5(std::u16string_view text) {
  return os::WideToAnsi(text, 950);
}

// Presses the periodic switch as the user does.
void PressPeriod(TfrmBaseBatch* w) {
  // The down state flips before the click, so the click handler reads the state the press
  // produced. Two calls bring the switch back to where it was.
  w->btnPeriod->SetDown(!w->btnPeriod->Down());
  w->btnPeriod->Click();
}

// The request values of the last Request1 call, back in 8-bit text.
Variant SentValues(const batchtest::BatchJobServer& server) {
  // Only the newest Request1 call counts. With none recorded, an empty Variant comes back.
  const auto calls = server.CallsOf("Request1");
  if (calls.empty()) return Variant();
  // The first argument is turned back from wide text with code page 936. Element 2 is the values
  // array, laid out as in JobRequest[2], so [1] of the result is the first option's value.
  return VarWideToAnsi(calls.back().args.at(0), 936)[2];
}

// Checks captions, hints and placement, the connection's starting state and the option request
// built from the controls.
TEST_F(BaseBatchTest, ControlsCaptionsAndOptions) {
  TfrmBatchTest* w = ShownWindow();
  ASSERT_NE(w->btnQuery, nullptr);
  EXPECT_EQ(w->btnQuery->Caption(), Gbk("直接处理"));
  EXPECT_EQ(w->btnQuery->Hint(), Gbk("直接处理"));
  // The direct-processing button must sit to the left of the background one.
  EXPECT_LT(w->btnQuery->Left(), w->btnOk->Left()) << "left of background processing";
  EXPECT_EQ(w->btnOk->Caption(), Gbk("后台处理"));
  EXPECT_EQ(w->btnOk->Hint(), Gbk("后台处理"));
  EXPECT_EQ(w->grpGenTime->Caption(), Gbk("运行方式"));
  EXPECT_EQ(w->lblToday->Caption(), Gbk("作业日期"));
  ASSERT_NE(w->chkLog, nullptr);
  EXPECT_EQ(w->chkLog->Caption(), Gbk("生成Log文档"));
  EXPECT_FALSE(w->chkLog->Checked());
  EXPECT_EQ(w->chkLog->Parent(), w->tsOption2);
  ASSERT_NE(w->ADO1, nullptr);
  EXPECT_FALSE(w->ADO1->LoginPrompt());
  // The connection stays closed when the window opens.
  EXPECT_FALSE(w->ADO1->Connected()) << "connected on the first direct processing";
  ASSERT_NE(w->Query2, nullptr);
  ASSERT_NE(w->Query3, nullptr);
  EXPECT_EQ(w->Query2->GetConnection(), w->ADO1);
  EXPECT_EQ(w->Query3->GetConnection(), w->ADO1);

  // Three options are declared, and the request built below holds titles and values at indexes 1
  // to 3.
  EXPECT_EQ(w->ProgramType, "B");
  EXPECT_EQ(w->BaseOptionCount, 2);
  EXPECT_EQ(w->OptionCount, 3);
  EXPECT_TRUE(w->ShowDoneMessage);

  // Options: the module's first, then the log option, then the job date.
  w->me01->SetText("R001-00000000001");
  // Both states of the log box are built, so the log value is seen to follow the check box and not
  // a fixed default.
  for (bool log : {false, true}) {
    w->chkLog->SetChecked(log);
    ASSERT_TRUE(w->BuildOptionParams()) << ::testing::PrintToString(Texts());
    // JobRequest[1] holds [caption, control name] pairs and JobRequest[2] the values, addressed
    // from index 1. JobRequest[0][9] carries the program type.
    const Variant& titles = w->JobRequest[1];
    const Variant& values = w->JobRequest[2];
    EXPECT_EQ(titles[2], VarArrayOf({Gbk("生成Log文档"), "chkLog"}));
    EXPECT_EQ(titles[3][1], Variant("edPrintDate"));
    EXPECT_EQ(values[1], Variant("R001-00000000001"));
    // The log option travels as the text "Y" or "N", not as a boolean.
    EXPECT_EQ(values[2], Variant(log ? "Y" : "N"));
    EXPECT_EQ(w->JobRequest[0][9], Variant("B"));
  }
}

// Direct processing is offered only for a job server on this computer and only while periodic runs
// are off. In 9.0 a program-master answer can also withdraw it.
TEST_F(BaseBatchTest, DirectProcessingIsOfferedForALocalJobServerWithoutPeriodicRuns) {
  // 9.0 also asks the program master, which may keep the program from direct processing;
  // 7.0 asks nothing.
  struct {
    const char* name;
    bool remote;
    Variant master;  // the program master's answer to "ADMMB" / "11" (empty: refused)
    bool offered90;
    bool offered70;
  } cases[] = {
      {"local", false, VarArrayOf({"QZLB27", "x", "B", "N"}), true, true},
      {"local, the master refuses to answer", false, Variant(), true, true},
      {"local, a short row", false, VarArrayOf({"QZLB27", "x"}), true, true},
      {"local, the master keeps it from direct processing", false,
       VarArrayOf({"QZLB27", "x", "B", "Y"}), false, true},
      {"elsewhere", true, VarArrayOf({"QZLB27", "x", "B", "N"}), false, false},
  };
  // Every case runs under each release, and the release scope ends with each pass.
  for (const TModuleRelease release : {TModuleRelease::Release90, TModuleRelease::Release70}) {
    TReleaseScope scope(release);
    const bool is70 = release == TModuleRelease::Release70;
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(k.name) + " in " + ReleaseName(release));
      const bool offered = is70 ? k.offered70 : k.offered90;
      // Windows, server and client are torn down before each case, so a job server made elsewhere
      // in one case does not carry into the next. The server is stopped before its owner is reset.
      windows.clear();
      if (server) server->Stop();
      server.reset();
      client.reset();
      if (k.remote) RemoteJobServer();
      // With no stored answer the validator gives none. The table shows this still leaves the
      // offer in 9.0, as a two-field row does; only a fourth field of "Y" withdraws it.
      if (k.master.IsEmpty()) {
        manager->validator->answers.erase("ADMMB/11");
      } else {
        manager->validator->answers["ADMMB/11"] = k.master;
      }
      // Clearing the recorded calls limits masterChecks to the checks made for this case's window.
      manager->validator->calls.clear();
      TfrmBatchTest* w = ShownWindow();
      EXPECT_EQ(w->ServerIsLocal, !k.remote);
      EXPECT_EQ(w->btnQuery->Enabled(), offered);
      // Periodic runs are never processed directly; turning them off again restores the offer.
      w->me01->SetText("R001-00000000001");
      // On, then off again: the test sees the offer withdrawn while periodic and restored
      // afterwards.
      PressPeriod(w);
      ASSERT_TRUE(w->PeriodicOn());
      EXPECT_FALSE(w->btnQuery->Enabled());
      PressPeriod(w);
      EXPECT_FALSE(w->PeriodicOn());
      EXPECT_EQ(w->btnQuery->Enabled(), offered);
      // Picks the CheckValue calls whose first two arguments are "ADMMB" and "11". Their fourth
      // argument is expected to carry the program code.
      std::vector<std::vector<Variant>> masterChecks;
      for (const auto& call : manager->validator->CallsOf("CheckValue")) {
        if (call.args[0] == Variant("ADMMB") && call.args[1] == Variant("11")) {
          masterChecks.push_back(call.args);
        }
      }
      if (is70) {
        EXPECT_TRUE(masterChecks.empty()) << "7.0 never asks the program master";
      } else {
        ASSERT_FALSE(masterChecks.empty());
        EXPECT_EQ(masterChecks.back()[3], VarArrayOf({"QZLB27"}));
      }
    }
  }
}

// Each row is one direct run in a fresh window. The rows differ only by release and by whether the
// focus was on btnQuery when the run started.
TEST_F(BaseBatchTest, AfterDirectProcessingEachReleaseDoesItsOwnSteps) {
  // The same run in each release: 9.0 writes the program's tasks, shows the completion
  // message only while ShowDoneMessage is set and leaves the focus where the run left it; 7.0
  // writes no task, always shows the message and gives the focus back to the btnQuery the user
  // pressed. A click of the host's (the focus elsewhere) keeps the focus in both.
  struct {
    TModuleRelease release;
    bool pressedByUser;
    int tasks;
    size_t messages;
    bool focusBack;
  } cases[] = {
      {TModuleRelease::Release90, true, 2, 0, false},
      {TModuleRelease::Release70, true, 0, 1, true},
      {TModuleRelease::Release90, false, 2, 0, false},
      {TModuleRelease::Release70, false, 0, 1, false},
  };
  // Each row builds its own window and frees it at the end, so focus and dialogs do not leak into
  // the next row.
  for (const auto& c : cases) {
    TReleaseScope release(c.release);
    SCOPED_TRACE(ReleaseName(c.release) + (c.pressedByUser ? " pressed" : " host's click"));
    dialogs.Clear();
    // Tasks pile up in the shared database across rows. Only the difference made by this run is
    // compared with c.tasks.
    const int tasksBefore = TaskCount();
    TfrmBatchTest* w = ShownWindow();
    // The window must really be active for the focus checks to mean anything, so the test waits
    // until the platform reports it active.
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // With the completion message switched off, 9.0 shows no box (0 messages) while 7.0 still
    // shows one. This tells the two releases apart.
    w->ShowDoneMessage = false;
    w->me01->SetText("R001-00000000001");
    w->me01->SetFocus();
    // Without this step the focus stays on me01, which stands for a click that came from the host.
    if (c.pressedByUser) w->btnQuery->SetFocus();
    // The run takes the focus away, as the box of a real dialog does.
    w->duringRun = [w] { w->me01->SetFocus(); };
    w->btnQuery->Click();
    EXPECT_EQ(w->JobStatus, 1);
    EXPECT_EQ(TaskCount() - tasksBefore, c.tasks);
    ASSERT_EQ(dialogs.Shown().size(), c.messages) << ::testing::PrintToString(Texts());
    if (c.messages > 0) {
      EXPECT_EQ(dialogs.Shown()[0].Kind, toolkit::mtInformation);
      EXPECT_EQ(dialogs.Shown()[0].Text, Gbk("处理完毕! ") + "Return R001 confirmed");
    }
    // Exactly one of the two controls ends with the focus, so the two checks mirror each other.
    EXPECT_EQ(w->btnQuery->Focused(), c.focusBack);
    EXPECT_EQ(w->me01->Focused(), !c.focusBack);
    toolkit::Free(w);
  }
}

// A local job server: the job is registered by Request1, then run inside the window's process
// rather than by the server.
TEST_F(BaseBatchTest, LocalJobServerRunsTheJobInProcessThenWritesTasksAndReports) {
  TfrmBatchTest* w = ShownWindow();
  w->me01->SetText("R001-00000000001");
  // Lower bound for the date the status report must carry.
  const double before = automation::Now();
  w->btnQuery->Click();
  EXPECT_TRUE(w->btnQuery->Enabled()) << "offered again after the run";

  // One registration. Its second argument is this computer's name, and its nested request arrives
  // as wide text.
  const auto registrations = jobServer->CallsOf("Request1");
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].args.at(1), Variant(os::ComputerName()));
  EXPECT_EQ(registrations[0].args.at(0)[0][1].Type(), automation::VarType::WideString)
      << "the request travels as wide text";
  // ExecSvrDLL is never called, because a local server means the run takes place in process.
  EXPECT_EQ(jobServer->CountOf("ExecSvrDLL"), 0);

  ASSERT_EQ(w->inProcessRuns.size(), 1u);
  const std::vector<Variant>& run = w->inProcessRuns[0];
  // The expected values: me01's text, the unchecked log option "N", and an empty job date.
  const Variant values = VarArrayOf({"R001-00000000001", "N", ""});
  // Eleven arguments: the registered job number, then program, company, user and server class
  // data, the values at index 8, the integer 1, and the run number.
  const std::vector<Variant> expected = {"J2612130007",    "QZLB27", "",       "DEMO",    "796",
                                         "QZLB27S.Class1", "B",      "QRNSYS", Variant(), 1,
                                         "J26121300001"};
  ASSERT_EQ(run.size(), expected.size());
  for (size_t i = 0; i < run.size(); ++i) {
    // Index 8 is the values array. Its elements are compared one by one below, since a plain
    // equality would not show which one differs.
    if (i == 8) continue;
    EXPECT_EQ(run[i], expected[i]) << "argument " << i + 1;
  }
  ASSERT_TRUE(run[8].IsArray());
  // The values array is indexed from 1: elements 1 to 3 match values[0] to values[2], and each
  // must be 8-bit text.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(run[8][i].Type(), automation::VarType::AnsiString) << i;
    EXPECT_EQ(run[8][i], values[i - 1]) << i;
  }
  EXPECT_EQ(w->JobStatus, 1);
  // JobResult is the number the registration answered, which is also the run's first argument.
  EXPECT_EQ(w->JobResult, Variant("J2612130007"));

  // The demo program's two task definitions became tasks of today.
  EXPECT_EQ(TaskCount(), 2);
  // The first direct run opens the connection, using the test database's connection string.
  EXPECT_TRUE(w->ADO1->Connected());
  EXPECT_EQ(w->ADO1->ConnectionString(), database.ConnectionString());

  ASSERT_EQ(dialogs.Shown().size(), 1u) << ::testing::PrintToString(Texts());
  EXPECT_EQ(dialogs.Shown()[0].Kind, toolkit::mtInformation);
  // The box shows the prefix followed by the run's text. The status report below carries the same
  // text with a trailing "; ".
  EXPECT_EQ(dialogs.Shown()[0].Text, Gbk("处理完毕! ") + "Return R001 confirmed")
      << "no separator behind the last text";

  const auto reports = jobServer->CallsOf("UpdateStatus1");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].args.at(0), Variant("J2612130007"));
  EXPECT_EQ(reports[0].args.at(1), Variant("Return R001 confirmed; "));
  // The report's third argument is a date taken at the end of the run, hence no earlier than
  // before.
  ASSERT_EQ(reports[0].args.at(2).Type(), automation::VarType::Date);
  EXPECT_GE(reports[0].args.at(2).AsDouble(), before);

  // A second run writes the day's next tasks on the open connection; its box and its status
  // report name its own document alone.
  w->inProcessMessage = "Return R002 confirmed";
  jobServer->directNumber = u"J2612130008";
  w->btnQuery->Click();
  EXPECT_EQ(TaskCount(), 4);
  ASSERT_EQ(dialogs.Shown().size(), 2u);
  EXPECT_EQ(dialogs.Shown()[1].Text, Gbk("处理完毕! ") + "Return R002 confirmed");
  const auto second = jobServer->CallsOf("UpdateStatus1");
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[1].args.at(0), Variant("J2612130008"));
  EXPECT_EQ(second[1].args.at(1), Variant("Return R002 confirmed; "));
  EXPECT_EQ(w->JobResult, Variant("J2612130008"));
}

// A job server elsewhere: the run goes through ExecSvrDLL with one more argument than the
// in-process run.
TEST_F(BaseBatchTest, JobServerElsewhereRunsTheJobWithItsTwelveArguments) {
  RemoteJobServer();
  // The server writes back a number different from the registered one, so the test can tell which
  // number each later step uses.
  jobServer->writtenBack = "J2612130099";
  TfrmBatchTest* w = ShownWindow();
  // The button is disabled for a remote server, yet the Click below still starts the run through
  // the job server.
  ASSERT_FALSE(w->btnQuery->Enabled());
  w->me01->SetText("R001-00000000002");
  w->chkLog->SetChecked(true);
  w->btnQuery->Click();
  EXPECT_TRUE(w->inProcessRuns.empty());

  const auto runs = jobServer->CallsOf("ExecSvrDLL");
  ASSERT_EQ(runs.size(), 1u);
  const std::vector<Variant>& a = runs[0].args;
  // Twelve arguments: the eleven of the in-process run plus a trailing integer 1.
  ASSERT_EQ(a.size(), 12u);
  const std::vector<Variant> expected = {"J2612130007",    "QZLB27", "",       "DEMO",    "796",
                                         "QZLB27S.Class1", "B",      "QRNSYS", Variant(), 1,
                                         "J26121300001",   1};
  for (size_t i = 0; i < a.size(); ++i) {
    if (i == 8) continue;
    // Compared as text, because values that cross to the server may change variant type. The two
    // integer positions have their types checked separately below.
    EXPECT_EQ(automation::VarToStr(a[i]), automation::VarToStr(expected[i]))
        << "argument " << i + 1;
  }
  EXPECT_EQ(a[9].Type(), automation::VarType::Integer);
  EXPECT_EQ(a[11].Type(), automation::VarType::Integer);
  ASSERT_TRUE(a[8].IsArray());
  EXPECT_EQ(a[8][1], Variant("R001-00000000002"));
  EXPECT_EQ(a[8][2], Variant("Y"));
  EXPECT_EQ(a[8][1].Type(), automation::VarType::AnsiString) << "values in 8-bit text";

  // JobResult keeps the number from the registration, while the status report uses the number
  // written back.
  EXPECT_EQ(w->JobResult, Variant("J2612130007")) << "the registered number";
  const auto reports = jobServer->CallsOf("UpdateStatus1");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(automation::VarToStr(reports[0].args.at(0)), "J2612130099")
      << "the status goes with the number the job server wrote back";
  EXPECT_EQ(TaskCount(), 2);
  // The remote run adds no text of its own, so the completion box holds the prefix alone.
  EXPECT_EQ(Texts(), (std::vector<std::string>{Gbk("处理完毕! ")}));
}

// "ERROR" in any letter case, and an answer that names no job at all, are refusals: nothing
// runs under them.
TEST_F(BaseBatchTest, RefusedRegistrationShowsTheServersReasonAndReportsError) {
  // The lower-case "error", an empty answer and an answer of spaces are all refusals.
  for (const std::u16string answer : {u"error", u"", u"  "}) {
    SCOPED_TRACE(os::WideToUtf8(answer));
    windows.clear();
    dialogs.Clear();
    jobServer->calls.clear();
    // directNumber is the registration's answer and errorText the reason the window shows after
    // "refused: ".
    jobServer->directNumber = answer;
    jobServer->errorText = u"program QZLB27 is locked";
    TfrmBatchTest* w = ShownWindow();
    w->me01->SetText("R001-00000000001");
    w->btnQuery->Click();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"refused: program QZLB27 is locked"}));
    EXPECT_TRUE(w->inProcessRuns.empty());
    EXPECT_EQ(jobServer->CountOf("ExecSvrDLL"), 0);
    EXPECT_EQ(TaskCount(), 0);
    // A refusal leaves the host state untouched: status 0 and no result.
    EXPECT_EQ(w->JobStatus, 0);
    EXPECT_TRUE(w->JobResult.IsEmpty());
    const auto reports = jobServer->CallsOf("UpdateStatus1");
    ASSERT_EQ(reports.size(), 1u);
    // The status report is sent even after a refusal. Its first argument is the refusing answer in
    // code page 936.
    EXPECT_EQ(reports[0].args.at(0), Variant(os::WideToAnsi(answer, 936)))
        << "the answer is reported unchanged";
    // The button is usable again after the refusal.
    EXPECT_TRUE(w->btnQuery->Enabled());
  }
}

// The same failure, once in process and once through a job server elsewhere.
TEST_F(BaseBatchTest, FailedRunShowsTheReasonReportsTheFailureAndKeepsTheHostsResult) {
  struct {
    const char* name;
    bool remote;
  } cases[] = {{"in process", false}, {"elsewhere", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    windows.clear();
    dialogs.Clear();
    jobServer->calls.clear();
    // The client is reset in each case, but only the second case makes a remote server.
    client.reset();
    if (k.remote) {
      RemoteJobServer();
      jobServer->execError = "return R001 is confirmed already";
    }
    TfrmBatchTest* w = ShownWindow();
    // inProcessResult fails the local run; execError fails the remote one. Both carry the same
    // reason text.
    w->inProcessResult = false;
    w->inProcessMessage = "return R001 is confirmed already";
    // Taken before the click because the two cases start differently: enabled in process, disabled
    // elsewhere.
    const bool offered = w->btnQuery->Enabled();
    w->me01->SetText("R001-00000000001");
    w->btnQuery->Click();
    ASSERT_EQ(dialogs.Shown().size(), 1u) << ::testing::PrintToString(Texts());
    EXPECT_EQ(dialogs.Shown()[0].Kind, toolkit::mtError);
    // An error box: prefix, a line break, then the reason without the "; " that the report keeps.
    EXPECT_EQ(dialogs.Shown()[0].Text,
              Gbk("有问题! 原因: ") + "\nreturn R001 is confirmed already");
    EXPECT_EQ(TaskCount(), 0);
    // The job server hears that the run failed, so the job does not stay registered.
    const auto reports = jobServer->CallsOf("UpdateStatus1");
    ASSERT_EQ(reports.size(), 1u);
    // The report has four arguments. The fourth, false, marks the run as failed.
    ASSERT_EQ(reports[0].args.size(), 4u);
    EXPECT_EQ(reports[0].args[0], Variant("J2612130007"));
    EXPECT_EQ(reports[0].args[1], Variant("return R001 is confirmed already; "));
    EXPECT_EQ(reports[0].args[3], Variant(false));
    EXPECT_EQ(w->btnQuery->Enabled(), offered) << "the button comes back as it was";
    // The host is not told of a job that did not run.
    EXPECT_EQ(w->JobStatus, 0);
    EXPECT_TRUE(w->JobResult.IsEmpty());
    // Stopped so that the next case does not start with this case's remote server.
    if (server) server->Stop();
    server.reset();
  }
}

// A job server elsewhere that took the registration or the run and whose answer never came
// (here: it answers after the window stopped waiting) may have carried it out: the user hears
// that the outcome is not known, nothing runs after a lost registration, and no failure is
// reported for a run that may have succeeded.
TEST_F(BaseBatchTest, ALostAnswerIsNeitherARefusalNorAFailure) {
  // registration selects which of the two calls is delayed. shown is the one box text expected,
  // and runs the number of ExecSvrDLL calls.
  const struct {
    const char* name;
    bool registration;
    std::string shown;
    int runs;
  } cases[] = {
      {"registration", true, "sent, outcome unknown", 0},
      {"run", false, "job J2612130007 ran, outcome unknown", 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    windows.clear();
    dialogs.Clear();
    client.reset();
    if (server) server->Stop();
    RemoteJobServer();
    jobServer->calls.clear();
    (k.registration ? jobServer->registerTakes : jobServer->runTakes) = 1500ms;
    TfrmBatchTest* w = ShownWindow();
    w->MainMidas.SetCallTimeout(300ms);
    w->me01->SetText("R001-00000000001");
    w->btnQuery->Click();
    // A lost registration says only "sent". A lost run names the registered number, and ExecSvrDLL
    // was still called once.
    EXPECT_EQ(Texts(), std::vector<std::string>{k.shown});
    EXPECT_EQ(jobServer->CountOf("ExecSvrDLL"), k.runs);
    EXPECT_EQ(jobServer->CountOf("UpdateStatus1"), 0) << "nothing is claimed of the job";
    EXPECT_EQ(TaskCount(), 0);
    EXPECT_EQ(w->JobStatus, 0);
    EXPECT_TRUE(w->JobResult.IsEmpty());
    // The timeout reason goes only to MessageLog, not to the box.
    EXPECT_THAT(w->MessageLog, HasSubstr("timed out")) << "the reason is in the log";
    // Resets both delays, so later cases and the teardown do not wait.
    jobServer->registerTakes = jobServer->runTakes = 0ms;
  }
  if (server) server->Stop();
  server.reset();
}

// A success, then a failed run on the same window with a newly registered number.
TEST_F(BaseBatchTest, AFailedRunLeavesTheResultOfTheLastRunThatSucceeded) {
  TfrmBatchTest* w = ShownWindow();
  w->me01->SetText("R001-00000000001");
  w->btnQuery->Click();
  ASSERT_EQ(w->JobResult, Variant("J2612130007"));
  jobServer->directNumber = u"J2612130008";
  w->inProcessResult = false;
  w->inProcessMessage = "return R001 is confirmed already";
  w->btnQuery->Click();
  // The status from the first success remains 1, and JobResult keeps its number J2612130007.
  EXPECT_EQ(w->JobStatus, 1);
  EXPECT_EQ(w->JobResult, Variant("J2612130007"));
  const auto reports = jobServer->CallsOf("UpdateStatus1");
  ASSERT_EQ(reports.size(), 2u);
  // The failure is still reported under the second run's number, J2612130008.
  EXPECT_EQ(reports[1].args.at(0), Variant("J2612130008"));
  EXPECT_EQ(reports[1].args.at(3), Variant(false));
}

// A Traditional Chinese window shows BIG5: texts from the manager and the window's own texts
// are converted for the screen. The log keeps the program's GB text, so a box that shows the
// log converts each of its texts once — a message shown before the run's own text included —
// and the job server, which reads code page 936, gets GB text.
class TfrmBatchTestBig5 : public TfrmBatchTest {
 public:
  using TfrmBatchTest::TfrmBatchTest;
  // Shows the manager message stored under "E100431" before running, so the log holds a text that
  // was shown before the run's own text.
  bool RunJobInProcess(const std::string& JobNo, const std::string& ProgramCode,
                       const std::string& Reserved, const std::string& Company,
                       const std::string& User, const std::string& ServerClass,
                       const std::string& ProgramType, const std::string& Database,
                       const Variant& Values, int One, const std::string& RunNo) override {
    ShowCode("E;100431");
    return TfrmBatchTest::RunJobInProcess(JobNo, ProgramCode, Reserved, Company, User,
                                          ServerClass, ProgramType, Database, Values, One, RunNo);
  }

 protected:
  Variant FromDBCodeValue(const Variant& Value) override {
    // Text read from the database is converted from code page 936 to 950. Values of other types
    // pass unchanged.
    return Value.IsText() ? Variant(os::ConvertAnsi(Value.AsAnsi(), 936, 950)) : Value;
  }
  // Window texts go to the screen as 950 and come back from it as 936.
  std::string ToUICodeText(const std::string& Text) override {
    return os::ConvertAnsi(Text, 936, 950);
  }
  std::string FromUICodeText(const std::string& Text) override {
    return os::ConvertAnsi(Text, 950, 936);
  }
};

TEST_F(BaseBatchTest, TheFailureBoxOfATraditionalWindowConvertsEachTextOnce) {
  // The manager's message is stored in GB text, as the program's texts are.
  manager->messages["E100431"] = Gbk("此退貨單不存在或已確認！");
  LocalJobServer();
  // The window is built by hand so that the subclass is used. Adding it to windows lets the
  // fixture dispose of it.
  auto* w = toolkit::CreateForm<TfrmBatchTestBig5>(nullptr);
  w->SetModulePath("/opt/qrn/QZLB27C.so");
  w->Manager = Variant(manager);
  windows.emplace_back(w);
  ASSERT_TRUE(w->InitWindow(Params()));
  w->Show();
  w->inProcessResult = false;
  w->inProcessMessage = Gbk("採購退貨單 R001 不存在");
  w->me01->SetText("R001-00000000001");
  w->btnQuery->Click();
  // Two boxes: first the manager's message shown during the run, then the failure box.
  ASSERT_EQ(dialogs.Shown().size(), 2u) << ::testing::PrintToString(Texts());
  EXPECT_EQ(dialogs.Shown()[0].Text, Big5(u"此退貨單不存在或已確認！"));
  const std::string box = dialogs.Shown()[1].Text;
  // The reasons follow the first line break. Both texts appear once in Big5, so none was converted
  // twice or left in GB.
  const std::string reasons = box.substr(box.find('\n') + 1);
  EXPECT_EQ(reasons, Big5(u"此退貨單不存在或已確認！; 採購退貨單 R001 不存在"));
  // The log keeps GB text and ends with the separator after the last entry.
  EXPECT_EQ(w->MessageLog, Gbk("此退貨單不存在或已確認！; 採購退貨單 R001 不存在; "));
  const auto reports = jobServer->CallsOf("UpdateStatus1");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].args.at(1), Variant(w->MessageLog)) << "GB text for the job server";
}

// Without the RESULTCONNECTSTRING counter the tasks cannot be written. The empty run text is
// replaced in the completion box by that error.
TEST_F(BaseBatchTest, TasksThatCannotBeWrittenStillEndWithTheMessageAndTheReport) {
  manager->counter->counters.erase("RESULTCONNECTSTRING");
  TfrmBatchTest* w = ShownWindow();
  w->inProcessMessage.clear();
  w->me01->SetText("R001-00000000001");
  w->btnQuery->Click();
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Text,
            Gbk("处理完毕! ") + "Missing Connection or ConnectionString");
  // The status report is still sent once, and no task is written.
  EXPECT_EQ(jobServer->CountOf("UpdateStatus1"), 1);
  EXPECT_EQ(TaskCount(), 0);
}

// A failing status report must not add a box; only the completion message is shown.
TEST_F(BaseBatchTest, ErrorsOfTheStatusReportAreNotShown) {
  jobServer->statusFails = true;
  TfrmBatchTest* w = ShownWindow();
  w->me01->SetText("R001-00000000001");
  w->btnQuery->Click();
  EXPECT_EQ(dialogs.Shown().size(), 1u) << "the completion message only";
  EXPECT_EQ(jobServer->CountOf("UpdateStatus1"), 1);
}

// With me01 left empty the click stops at the required check: no registration, no run.
TEST_F(BaseBatchTest, EmptyRequiredFieldRefusesDirectProcessing) {
  TfrmBatchTest* w = ShownWindow();
  w->btnQuery->Click();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"required"}));
  EXPECT_EQ(jobServer->CountOf("Request1"), 0);
  EXPECT_TRUE(w->inProcessRuns.empty());
}

// Host run mode 5 processes directly even with a job server elsewhere, where the button is not
// offered.
TEST_F(BaseBatchTest, HostRunMode5ProcessesDirectlyAndCloses) {
  RemoteJobServer();
  TfrmBatchTest* w = ShownWindow();
  ASSERT_FALSE(w->btnQuery->Enabled()) << "not offered to the user";
  QPointer<TfrmBatchTest> alive(w);
  // What the controller's PushCommand(5, ..., values) hands over.
  w->HostPush(VarArrayOf(
      {false, VarArrayOf({5, VarArrayOf({false, VarArrayOf({"me01", "R001-00000000003"})})})}));
  EXPECT_EQ(jobServer->CountOf("ExecSvrDLL"), 1);
  EXPECT_EQ(jobServer->CountOf("UpdateStatus1"), 1);
  // Mode 5 runs directly, so the queued "Request" call is never made.
  EXPECT_EQ(jobServer->CountOf("Request"), 0) << "not queued";
  EXPECT_EQ(SentValues(*jobServer)[1], Variant("R001-00000000003"));
  EXPECT_EQ(w->JobStatus, 1);
  // The close happens once messages are processed. The QPointer turns null when the window is
  // deleted.
  toolkit::ProcessMessages();
  EXPECT_TRUE(alive.isNull()) << "the window closes after the run";
}

TEST_F(BaseBatchTest, OtherHostRunModesCloseWithoutProcessing) {
  TfrmBatchTest* w = ShownWindow();
  QPointer<TfrmBatchTest> alive(w);
  // Mode 3 returns true without registering anything, then closes the window.
  EXPECT_TRUE(w->RunHostMode(3));
  EXPECT_EQ(jobServer->CountOf("Request1"), 0);
  toolkit::ProcessMessages();
  EXPECT_TRUE(alive.isNull());
}

}  // namespace
