#include "Scheduler.h"

#include <gtest/gtest.h>

#include <chrono>

#include "JobRequest.h"
#include "ReportCounter.h"
#include "db/ErpDatabase.h"
#include "support/CalendarRules.h"
#include "support/LibStrs.h"
#include "testdata/TestKit.h"

namespace jobserver {
namespace {

using automation::Variant;
using test::MakePeriodic;
using test::MakeRequest;
using test::Moment;
using test::TempFolder;
using test::TRequestSpec;

// A server object and a scheduler on one store, both on a clock the test moves. Job libraries
// are either run for real (in child processes) or recorded by a stand-in that succeeds.
class SchedulerTest : public ::testing::Test {
 protected:
  struct Call {
    std::string library;
    Variant args;
  };

  TempFolder folder;
  TJobServerSettings settings = test::TestSettings(folder);
  double now = Moment(2024, 5, 1, 10);
  std::vector<Call> calls;
  std::vector<std::string> log;

  TRunContext Context(bool realRuns) {
    TRunContext c;
    c.Settings = settings;
    c.Clock = [this] { return now; };
    if (realRuns) {
      c.Run = RunJobInChild;
    } else {
      c.Run = [this](const std::string& library, const Variant& args, const TJobRunOptions&) {
        calls.push_back({library, args});
        return TJobRunOutcome{true, false, "done"};
      };
    }
    c.Log = [this](const std::string& line) { log.push_back(line); };
    return c;
  }

  Variant Server() {
    return Variant(std::make_shared<TdmReportCounter>(settings, [this] { return now; }));
  }

  std::string Submit(const Variant& request) {
    const std::string no = Server().Call("Request", {request}).AsAnsi();
    EXPECT_NE(no, "ERROR") << Server().Call("ErrorDescript").AsAnsi();
    return no;
  }

  std::optional<TJob> Job(const std::string& no) { return JobStore(settings.Store).FindJob(no); }
  std::vector<TRun> Runs(const std::string& no) { return JobStore(settings.Store).Runs(no); }
};

// A weekly job every 1 week on Monday at 06:00 from Wednesday 2024-05-01, ending after 3 runs,
// runs exactly on 05-06, 05-13 and 05-20 at 06:00, its date option (the run date less one day)
// re-based for each run.
TEST_F(SchedulerTest, AWeeklyJobRunsOnItsMondaysWithItsDateOptionRebased) {
  TJobScheduler scheduler(Context(false));
  DateShift dayBefore;
  dayBefore.days = "-1";
  TRequestSpec r;
  r.Values = {Variant("out.txt"), Variant("20240430")};
  const std::string no =
      Submit(MakePeriodic(r, "06:00", MakeWeekPeriod("1", 1),
                          automation::VarArrayOf({Variant("20240501"), Variant(1), Variant("3")}),
                          {MakeSingleDateRule("ed2", dayBefore, "D", "2")}));
  EXPECT_EQ(no, "20240501000001");
  EXPECT_EQ(MomentText(Job(no)->DueAt), "2024-05-06 06:00:00");
  EXPECT_EQ(scheduler.RunDue(), 0);

  const char* dates[] = {"20240506", "20240513", "20240520"};
  const char* options[] = {"20240505", "20240512", "20240519"};
  for (int i = 0; i < 3; ++i) {
    const double at = DateFromYmdText(dates[i]) + 0.25;
    now = at - 1.0 / 86400;
    EXPECT_EQ(scheduler.RunDue(), 0) << "one second before " << dates[i];
    now = at;
    ASSERT_EQ(scheduler.RunDue(), 1) << dates[i];
    const Variant& args = calls.back().args;
    ASSERT_EQ(args.Array().ElementCount(), 7) << "a batch job gets the seven-element array";
    EXPECT_EQ(args[0].AsAnsi(), no);
    EXPECT_EQ(args[3][2].AsAnsi(), options[i]);
    EXPECT_EQ(args[3][1].AsAnsi(), "out.txt");
    EXPECT_EQ(args[5].AsAnsi(), "2024050100" + std::string("0") + std::to_string(i + 1));
    EXPECT_NE(calls.back().library.find("OKJOBS.so"), std::string::npos);
  }
  now = Moment(2024, 5, 27, 6);
  EXPECT_EQ(scheduler.RunDue(), 0) << "the range ended after 3 runs";
  EXPECT_EQ(Job(no)->State, JobState::Finished);
  EXPECT_EQ(Job(no)->Runs, 3);
  const std::vector<TRun> runs = Runs(no);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(MomentText(runs[2].RunDate), "2024-05-20 06:00:00");
}

// Each job runs at exactly its moments and no sooner; its range ends it.
TEST_F(SchedulerTest, JobsRunAtTheirMomentsWithinTheirRanges) {
  struct Case {
    const char* what;
    Variant request;
    std::vector<double> moments;
  };
  TRequestSpec r;
  r.Values = {Variant("out.txt")};
  TRequestSpec hourly = r;
  hourly.Moment = Moment(2024, 5, 1, 10, 0);
  TRequestSpec atMoment = r;
  atMoment.Mode = 2;
  atMoment.Moment = Moment(2024, 5, 2, 8, 30, 15);
  Case cases[] = {
      {"every month on day 31, until 15 May",
       MakePeriodic(r, "00:30", MakeMonthDayPeriod("1", "31"),
                    automation::VarArrayOf({Variant("20240115"), Variant(2), Variant("20240515")})),
       {Moment(2024, 1, 31, 0, 30), Moment(2024, 2, 29, 0, 30), Moment(2024, 3, 31, 0, 30),
        Moment(2024, 4, 30, 0, 30)}},
      {"every 3 hours, 3 runs",
       MakePeriodic(hourly, "00:00", MakeHourPeriod(3),
                    automation::VarArrayOf({Variant("20240501"), Variant(1), Variant("3")})),
       {Moment(2024, 5, 1, 10), Moment(2024, 5, 1, 13), Moment(2024, 5, 1, 16)}},
      {"every 2 days until 5 May",
       MakePeriodic(r, "07:00", MakeDayPeriod("2"),
                    automation::VarArrayOf({Variant("20240501"), Variant(2), Variant("20240505")})),
       {Moment(2024, 5, 1, 7), Moment(2024, 5, 3, 7), Moment(2024, 5, 5, 7)}},
      {"at a moment", MakeRequest(atMoment), {Moment(2024, 5, 2, 8, 30, 15)}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    now = Moment(2024, 1, 1);
    TJobScheduler scheduler(Context(false));
    const std::string no = Submit(c.request);
    for (double at : c.moments) {
      now = at - 1.0 / 86400;
      EXPECT_EQ(scheduler.RunDue(), 0) << "a second before " << MomentText(at);
      now = at;
      EXPECT_EQ(scheduler.RunDue(), 1) << MomentText(at);
    }
    now = c.moments.back() + 40;
    EXPECT_EQ(scheduler.RunDue(), 0);
    EXPECT_EQ(Job(no)->State, JobState::Finished);
    EXPECT_EQ(Job(no)->Runs, static_cast<int>(c.moments.size()));
  }
}

// Queued jobs run in the order they came; a job due while no server ran is made once, and of
// a period's missed runs only the latest.
TEST_F(SchedulerTest, QueueOrderAndMissedRuns) {
  TJobScheduler scheduler(Context(false));
  std::vector<std::string> queued;
  for (const char* document : {"A", "B", "C"}) {
    TRequestSpec r;
    r.Values = {Variant("out.txt"), Variant(document)};
    queued.push_back(Submit(MakeRequest(r)));
  }
  EXPECT_EQ(scheduler.RunDue(), 3);
  ASSERT_EQ(calls.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(calls[i].args[0].AsAnsi(), queued[i]);

  calls.clear();
  TRequestSpec r;
  r.Values = {Variant("out.txt"), Variant("20240101")};
  const std::string daily = Submit(MakePeriodic(
      r, "07:00", MakeDayPeriod("1"), automation::VarArrayOf({Variant("20240501"), Variant(0)}),
      {MakeSingleDateRule("ed2", DateShift{}, "D", "2")}));
  now = Moment(2024, 5, 5, 12);
  EXPECT_EQ(scheduler.RunDue(), 1);
  EXPECT_EQ(calls.back().args[3][2].AsAnsi(), "20240505") << "the latest missed run is made";
  EXPECT_EQ(MomentText(Job(daily)->DueAt), "2024-05-06 07:00:00");
}

// A periodic job whose server was down over several of its moments runs once, for the latest
// of them: its date option takes that run's date, the row of the run records that moment as
// its run date, the missed runs do not count against its range, and the next run follows the
// one made.
TEST_F(SchedulerTest, MissedRunsMakeTheLatestOnceRecordedWithItsMoment) {
  using automation::VarArrayOf;
  const struct {
    const char* what;
    std::string time;
    PeriodSpec period;
    Variant range;
    double back;  // the moment the server runs again
    const char* runDate;
    const char* next;  // "" when the job is over
  } cases[] = {
      {"every day at 07:00", "07:00", MakeDayPeriod("1"),
       VarArrayOf({Variant("20240502"), Variant(0)}), Moment(2024, 5, 5, 12), "2024-05-05 07:00:00",
       "2024-05-06 07:00:00"},
      {"every 3 hours from a later start", "22:00", MakeHourPeriod(3),
       VarArrayOf({Variant("20240502"), Variant(0)}), Moment(2024, 5, 2, 10, 30),
       "2024-05-02 09:00:00", "2024-05-02 12:00:00"},
      {"every Monday at 06:00, 3 runs", "06:00", MakeWeekPeriod("1", 1),
       VarArrayOf({Variant("20240501"), Variant(1), Variant("3")}), Moment(2024, 5, 21, 8),
       "2024-05-20 06:00:00", "2024-05-27 06:00:00"},
      {"day 31 of every month until its end date", "23:00", MakeMonthDayPeriod("1", "31"),
       VarArrayOf({Variant("20240501"), Variant(2), Variant("20240831")}), Moment(2024, 9, 15, 8),
       "2024-08-31 23:00:00", ""},
  };
  for (const auto& c : cases) {
    // A store of its own for each job.
    TempFolder store;
    settings = test::TestSettings(store);
    calls.clear();
    TJobScheduler scheduler(Context(false));
    now = Moment(2024, 5, 1, 10);
    TRequestSpec r;
    r.Moment = now;
    r.Values = {Variant("out.txt"), Variant("20000101")};
    const std::string no = Submit(MakePeriodic(r, c.time, c.period, c.range,
                                               {MakeSingleDateRule("ed2", DateShift{}, "D", "2")}));
    now = c.back;
    EXPECT_EQ(scheduler.RunDue(), 1) << c.what;
    ASSERT_EQ(calls.size(), 1u) << c.what;
    EXPECT_EQ(calls[0].args[3][2].AsAnsi(), std::string(c.runDate).substr(0, 4) +
                                                std::string(c.runDate).substr(5, 2) +
                                                std::string(c.runDate).substr(8, 2))
        << c.what;
    const std::vector<TRun> runs = Runs(no);
    ASSERT_EQ(runs.size(), 1u) << c.what;
    EXPECT_EQ(MomentText(runs[0].RunDate), c.runDate) << c.what;
    EXPECT_EQ(runs[0].Status, RunStatus::Succeeded) << c.what;
    const std::optional<TJob> job = Job(no);
    EXPECT_EQ(job->Runs, 1) << c.what;
    EXPECT_EQ(job->DueAt > 0 ? MomentText(job->DueAt) : std::string(), c.next) << c.what;
    // Nothing more is made until the next moment comes.
    EXPECT_EQ(scheduler.RunDue(), 0) << c.what;
  }
}

// A late run that was interrupted is given back and made again for the same latest moment.
TEST_F(SchedulerTest, ALateRunGivenBackIsMadeAgainForTheSameMoment) {
  TRunContext context = Context(false);
  context.Run = [&](const std::string&, const Variant& args, const TJobRunOptions&) {
    calls.push_back({"", args});
    return calls.size() == 1 ? TJobRunOutcome{false, true, "stopped"}
                             : TJobRunOutcome{true, false, "done"};
  };
  TJobScheduler scheduler(context);
  TRequestSpec r;
  r.Moment = now;
  r.Values = {Variant("out.txt"), Variant("20000101")};
  const std::string no = Submit(MakePeriodic(
      r, "07:00", MakeDayPeriod("2"), automation::VarArrayOf({Variant("20240502"), Variant(0)}),
      {MakeSingleDateRule("ed2", DateShift{}, "D", "2")}));
  now = Moment(2024, 5, 9, 12);
  EXPECT_EQ(scheduler.RunDue(), 2) << "given back, then made again";
  ASSERT_EQ(calls.size(), 2u);
  const std::vector<TRun> runs = Runs(no);
  ASSERT_EQ(runs.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(calls[i].args[3][2].AsAnsi(), "20240508") << i;
    EXPECT_EQ(MomentText(runs[i].RunDate), "2024-05-08 07:00:00") << i;
  }
  EXPECT_EQ(runs[0].Status, RunStatus::Interrupted);
  EXPECT_EQ(runs[1].Status, RunStatus::Succeeded);
  EXPECT_EQ(MomentText(Job(no)->DueAt), "2024-05-10 07:00:00");
}

// ---- Real runs in child processes
// -----------------------------------------------------------------

TEST_F(SchedulerTest, AJobLibraryRunsInAChildProcess) {
  TJobScheduler scheduler(Context(true));
  TRequestSpec ok;
  ok.Mode = 1;
  ok.Values = {Variant(folder.File("done.txt")), Variant("PR01"), Variant("x")};
  const std::string good = Submit(MakeRequest(ok));
  TRequestSpec refused = ok;
  refused.Values[1] = Variant("fail");
  const std::string bad = Submit(MakeRequest(refused));
  TRequestSpec missing = ok;
  missing.Program = "NOJOB";
  const std::string none = Submit(MakeRequest(missing));
  EXPECT_EQ(scheduler.RunDue(), 3);

  EXPECT_EQ(test::ReadLines(folder.File("done.txt")),
            std::vector<std::string>{good + "|" + good.substr(0, 8) + "0001|PR01|x"});
  std::vector<TRun> runs = Runs(good);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Status, RunStatus::Succeeded);
  EXPECT_EQ(runs[0].Message, "done " + good);

  runs = Runs(bad);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Status, RunStatus::Failed);
  EXPECT_EQ(runs[0].Message, "The document was refused; nothing to confirm");
  EXPECT_EQ(Job(bad)->State, JobState::Finished);
  EXPECT_EQ(Job(bad)->Result, "F");

  runs = Runs(none);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Status, RunStatus::Failed);
  EXPECT_EQ(runs[0].Message, "The job library NOJOBS.DLL is in none of the work folders");
}

// A job that crashes fails its own run with the reason, one that hangs is stopped at its time
// limit; the scheduler goes on with the next job.
TEST_F(SchedulerTest, ACrashOrAHangFailsItsRunAndTheServerGoesOn) {
  settings.TimeLimit = 0.3;
  TJobScheduler scheduler(Context(true));
  TRequestSpec crash;
  crash.Program = "CRASHJOB";
  crash.Values = {Variant(folder.File("crash.txt"))};
  const std::string crashed = Submit(MakeRequest(crash));
  TRequestSpec hang;
  hang.Program = "SLEEPJOB";
  hang.Values = {Variant(folder.File("hang.txt")), Variant("30000")};
  const std::string hung = Submit(MakeRequest(hang));
  TRequestSpec ok;
  ok.Values = {Variant(folder.File("done.txt"))};
  const std::string after = Submit(MakeRequest(ok));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(scheduler.RunDue(), 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  std::vector<TRun> runs = Runs(crashed);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Status, RunStatus::Failed);
  EXPECT_EQ(runs[0].Message.rfind("The job ended abnormally with signal 11", 0), 0u)
      << runs[0].Message;
  runs = Runs(hung);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Status, RunStatus::Failed);
  EXPECT_EQ(runs[0].Message, "The job ran longer than its time limit of 300 ms and was stopped");
  EXPECT_TRUE(test::ReadLines(folder.File("hang.txt")).empty()) << "the hung job never finished";
  EXPECT_EQ(Runs(after)[0].Status, RunStatus::Succeeded);
}

// A job that named recipients leaves a notification task in ADMTC after its run.
TEST_F(SchedulerTest, RecipientsGetANotificationTaskAfterEachRun) {
  const std::string erpFile = folder.File("QRNSYS.db");
  db::CreateErpSchema(erpFile);
  settings.ErpDatabase = db::SqliteConnectionString(erpFile);
  TJobScheduler scheduler(Context(true));
  TRequestSpec r;
  r.Values = {Variant(folder.File("done.txt"))};
  r.Receivers =
      "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"796\" Name=\"\" "
      "Type=\"5\" Msg=\"YNN\"/></Root>";
  const std::string no = Submit(MakeRequest(r));
  TRequestSpec silent;
  silent.Values = {Variant(folder.File("done.txt"))};
  Submit(MakeRequest(silent));
  EXPECT_EQ(scheduler.RunDue(), 2);

  db::Connection erp(settings.ErpDatabase);
  db::Statement q = erp.Query("SELECT * FROM ADMTC");
  ASSERT_TRUE(q.Next());
  EXPECT_EQ(q.AsString("TC001").size(), 14u);
  EXPECT_EQ(q.AsString("TC001").substr(8), "000001");
  EXPECT_EQ(q.AsString("TC002"), "796");
  EXPECT_EQ(q.AsString("TC003"), r.Receivers);
  EXPECT_EQ(q.AsString("TC004").size(), 17u);
  EXPECT_EQ(q.AsString("TC005"), "N");
  EXPECT_EQ(q.AsString("TC008"), "done " + no);
  EXPECT_EQ(q.AsString("TC009"), "4");
  EXPECT_EQ(q.AsString("COMPANY"), "DEMO");
  EXPECT_EQ(q.AsInteger("FLAG"), 1);
  EXPECT_FALSE(q.Next()) << "a job without recipients leaves no task";
}

// After a run the scheduler tells whom the request asked for, in either release's layout of
// entry 12: a 9.0 recipients document, or a 7.0 notification mode, whose message switch (2, 4)
// gives the submitting user a task and whose pager switch alone (3) gives none. A 7.0 client's
// own direct processing writes no task, whatever its switches.
TEST_F(SchedulerTest, TheNotificationAfterARunFollowsEitherRelease) {
  const std::string erpFile = folder.File("QRNSYS.db");
  db::CreateErpSchema(erpFile);
  settings.ErpDatabase = db::SqliteConnectionString(erpFile);
  TJobScheduler scheduler(Context(false));
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"801\" Name=\"\" "
      "Type=\"1\" Msg=\"YNN\"/></Root>";
  const std::string submitter =
      "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"796\" Name=\"\" "
      "Type=\"5\" Msg=\"YNN\"/></Root>";
  struct Case {
    const char* what;
    Variant entry;
    int mode;          // kept with the job
    std::string told;  // TC003 of its task, "" for no task
  };
  const Case cases[] = {
      {"9.0 recipients", Variant(document), 0, document},
      {"9.0 without notice", Variant(""), 0, ""},
      {"7.0 none", Variant(1), 1, ""},
      {"7.0 chkAlarm", Variant(2), 2, submitter},
      {"7.0 chkDsPager", Variant(3), 3, ""},
      {"7.0 both", Variant(4), 4, submitter},
  };
  db::Connection erp(settings.ErpDatabase);
  for (const Case& c : cases) {
    TRequestSpec r;
    r.Values = {Variant("out.txt")};
    Variant request = MakeRequest(r);
    request[0][12] = c.entry;
    const std::string no = Submit(request);
    EXPECT_EQ(scheduler.RunDue(), 1) << c.what;
    EXPECT_EQ(Job(no)->NotifyMode, c.mode) << c.what;
    db::Statement q =
        erp.Query("SELECT TC002, TC003, TC008 FROM ADMTC WHERE TC007 = :J", {{"J", Variant(no)}});
    if (c.told.empty()) {
      EXPECT_FALSE(q.Next()) << c.what << " wrote a task";
      continue;
    }
    ASSERT_TRUE(q.Next()) << c.what << " wrote no task";
    EXPECT_EQ(q.AsString("TC002"), "796") << c.what;
    EXPECT_EQ(q.AsString("TC003"), c.told) << c.what;
    EXPECT_EQ(q.AsString("TC008"), "done") << c.what;
    EXPECT_FALSE(q.Next()) << c.what << ": one task for one run";
  }

  // Direct processing by a 7.0 client with its message switch on, reported done.
  TRequestSpec r;
  r.Values = {Variant("out.txt")};
  Variant request = MakeRequest(r);
  request[0][12] = Variant(4);
  const Variant server = Server();
  const std::string no = server.Call("Request1", {request, Variant("PC01")}).AsAnsi();
  ASSERT_EQ(no.size(), 14u) << server.Call("ErrorDescript").AsAnsi();
  std::vector<Variant> report = {Variant(no), Variant("done"), Variant::FromDate(now)};
  bool byRef[3] = {true, false, false};
  EXPECT_TRUE(server.Call("UpdateStatus1", report, byRef).AsBoolean());
  EXPECT_EQ(Job(no)->State, JobState::Finished);
  EXPECT_EQ(Job(no)->NotifyMode, 4);
  EXPECT_EQ(erp.QueryValue("SELECT COUNT(*) FROM ADMTC WHERE TC007 = :J", {{"J", Variant(no)}})
                .AsInteger(),
            0);
}

}  // namespace
}  // namespace jobserver
