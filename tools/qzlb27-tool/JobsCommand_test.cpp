// qzlb27-tool jobs against a job server's store with a failed queued job, periodic jobs of every
// kind and a queued job that waits — the store written by the job server's own code on a clock
// the test moves — and against a daemon on a loopback port. Cancel and retry are checked by what
// the scheduler does next.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <thread>

#include "JobAdmin.h"
#include "JobRequest.h"
#include "ReportCounter.h"
#include "Scheduler.h"
#include "db/Connection.h"
#include "db/ErpDatabase.h"
#include "net/InstallationKey.h"
#include "testdata/TestKit.h"
#include "testdata/ToolRun.h"

namespace {

namespace fs = std::filesystem;
using automation::VarArrayOf;
using automation::Variant;
using jobserver::JobState;
using jobserver::MomentText;
using jobserver::test::MakePeriodic;
using jobserver::test::MakeRequest;
using jobserver::test::Moment;
using jobserver::test::TRequestSpec;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using tooltest::Lines;
using tooltest::Outcome;

// Parses the tool's standard output as one JSON document. A parse error fails the test without
// stopping it and prints the raw output; the null document Qt then returns gives empty arrays and
// objects to the checks that follow.
QJsonDocument Json(const Outcome& o) {
  QJsonParseError error;
  QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(o.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << o.out;
  return d;
}

// An installation (VarnelS.ini in English naming the store and the administrator key, the run
// preview's language packs of the product) and its store with the jobs.
class JobsRun : public tooltest::ToolRun {
 protected:
  // The order matters: the installation and language packs are in place before the scheduler is
  // built, and the jobs are submitted last, on the fixture clock, so every job's request moment is
  // now_.
  void SetUp() override {
    ToolRun::SetUp();
    WriteStore();
    // root_ ends in a slash, so each later path is plain concatenation, e.g. root_ +
    // "VarnelS.ini".
    root_ = (folder_ / "App").string() + "/";
    std::ofstream(root_ + "VarnelS.ini") << "[CodePage]\nUICodePage=437\n"
                                         << "[Job Server]\nStore=JobServer.db\nAdminKey=k3y\n";
    // Each of the three languages gets its RunPreview.Lng pack. ShowSaysThePeriodInEveryLanguage
    // deletes the ENG one to check what show prints without texts.
    for (const char* language : {"CHS", "CHT", "ENG"}) {
      fs::create_directories(root_ + "MultiLanguage/" + language);
      fs::copy_file(fs::path(QZLB27_LANGUAGE_DIR) / language / "RunPreview.Lng",
                    root_ + "MultiLanguage/" + language + "/RunPreview.Lng");
    }
    // This is the same file the ini names by relative name, given by absolute path. The scheduler
    // and Submit therefore write exactly the store the tool reads when it gets no --store or
    // --address.
    settings_.Store = db::SqliteConnectionString(root_ + "JobServer.db") + ";BusyTimeout=30000";
    // This name comes back as the "server" of each run in "jobs runs --json".
    settings_.Name = "test-server";
    settings_.WorkDLLPaths = {QZLB27_TESTJOB_DIR};
    jobserver::TRunContext c;
    c.Settings = settings_;
    // The scheduler reads time only from now_, so a test moves the clock by assigning now_.
    c.Clock = [this] { return now_; };
    // Replaces the real job run. It records "<job number> <option>" in ran_, where the option is
    // args[3][2]; for Queued this is the document, for Periodic it is "20240101". A run fails with
    // "The document is locked" when that option is "FAIL" or equals failDate_.
    c.Run = [this](const std::string&, const Variant& args, const jobserver::TJobRunOptions&) {
      const std::string option = args[3][2].AsAnsi();
      ran_.push_back(args[0].AsAnsi() + " " + option);
      const bool fail = option == "FAIL" || option == failDate_;
      return jobserver::TJobRunOutcome{!fail, false, fail ? "The document is locked" : "done"};
    };
    scheduler_ = std::make_unique<jobserver::TJobScheduler>(c);

    // This job is run once at once, and that run fails. It becomes the one failed job in the list,
    // with the message that list and runs report.
    failed_ = Submit(Queued("FAIL"));
    EXPECT_EQ(scheduler_->RunDue(), 1);
    // Option 2's date rule: the run date moved by -1 day. Show says it as "the run date +0 weeks
    // -1 days".
    DateShift dayBefore;
    dayBefore.days = "-1";
    // One recipient, which show prints as "796, type 5, notify YNN".
    const std::string receivers =
        R"(<?xml version="1.0" encoding="GB2312"?><Root><R1 ID="796" Name="" Type="5" )"
        R"(Msg="YNN"/></Root>)";
    // The range code picks the end: 2 ends at the limit date ("until 2024/06/01"), 1 ends after a
    // count ("10 times", or "once" for 1), and 0 has no end ("no end date").
    daily_ = Submit(Periodic(MakeDayPeriod("3"), "07:30", "20240502", 2, "20240601"));
    // Every 2 weeks on Monday at 06:00 from 2024-05-01, for 10 runs. List expects its next run at
    // 2024-05-13 06:00:00.
    weekly_ = Submit(Periodic(MakeWeekPeriod("2", 1), "06:00", "20240501", 1, "10",
                              {MakeSingleDateRule("ed2", dayBefore, "D", "2")}, receivers));
    // Range 0 builds a range array with no limit; see Periodic. The next run is expected at
    // 2024-05-31 23:00:00.
    monthDay_ = Submit(Periodic(MakeMonthDayPeriod("1", "31"), "23:00", "20240501", 0, ""));
    // Show expects this period in words as "the last Friday" of each month. It runs once, with its
    // next run at 2024-05-31 18:00:00.
    monthWeekday_ =
        Submit(Periodic(MakeMonthWeekdayPeriod("1", 4, 5), "18:00", "20240501", 1, "1"));
    // Every 2 hours for 4 runs. Its first due moment equals now_, 2024-05-01 10:00:00.
    hourly_ = Submit(Periodic(MakeHourPeriod(2), "00:00", "20240501", 1, "4"));
    // A queued job that has not run. It is due at now_ but nothing runs it before the tests start.
    queued_ = Submit(Queued("A"));
    // Drops the failed job's run from the record, so each test sees only the runs it causes.
    ran_.clear();
  }
  // The scheduler is released before the base fixture tears down its folder.
  void TearDown() override {
    scheduler_.reset();
    ToolRun::TearDown();
  }

  // The second value is the option the Run hook reads. "FAIL" makes the run fail.
  Variant Queued(const char* document) const {
    TRequestSpec r;
    r.Values = {Variant("out.txt"), Variant(document)};
    r.Moment = now_;
    return MakeRequest(r);
  }
  // Every periodic job carries the option value "20240101", which the cancel/retry test sets as
  // failDate_ to make periodic runs fail. A range of 0 gives {start, 0}; any other range gives
  // {start, range, limit}.
  Variant Periodic(const Variant& period, const char* time, const char* start, int range,
                   const char* limit, const std::vector<std::string>& rules = {},
                   const std::string& receivers = "") const {
    TRequestSpec r;
    r.Values = {Variant("out.txt"), Variant("20240101")};
    r.Moment = now_;
    r.Receivers = receivers;
    Variant rangeArray = range == 0 ? VarArrayOf({Variant(start), Variant(0)})
                                    : VarArrayOf({Variant(start), Variant(range), Variant(limit)});
    return MakePeriodic(r, time, period, rangeArray, rules);
  }
  // Submits through the report counter's "Request" call, on the fixture clock, as a client would.
  // It returns the job number, or "ERROR", in which case the test fails with the counter's
  // ErrorDescript.
  std::string Submit(const Variant& request) {
    const Variant server(
        std::make_shared<jobserver::TdmReportCounter>(settings_, [this] { return now_; }));
    const std::string no = server.Call("Request", {request}).AsAnsi();
    EXPECT_NE(no, "ERROR") << server.Call("ErrorDescript").AsAnsi();
    return no;
  }
  // Reads the job straight from the store and dereferences FindJob's result, so the number must be
  // one that was submitted.
  jobserver::TJob Job(const std::string& no) {
    return *jobserver::JobStore(settings_.Store).FindJob(no);
  }

  std::string root_;
  jobserver::TJobServerSettings settings_;
  // 2024-05-01 10:00. This is the request moment of every job and the due moment of the queued and
  // hourly ones.
  double now_ = Moment(2024, 5, 1, 10);
  // Set it to an option value to make runs carrying that value fail.
  std::string failDate_;
  std::vector<std::string> ran_;
  std::unique_ptr<jobserver::TJobScheduler> scheduler_;
  std::string failed_, daily_, weekly_, monthDay_, monthWeekday_, hourly_, queued_;
};

TEST_F(JobsRun, ListShowsEveryJobWithItsKindNextRunAndState) {
  const Outcome o = Tool({"jobs", "list"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> lines = Lines(o.out);
  // One heading plus the seven jobs, listed in the order they were submitted.
  ASSERT_EQ(lines.size(), 8u) << o.out;
  EXPECT_THAT(lines[0], StartsWith("JOB"));
  EXPECT_THAT(lines[0], HasSubstr("PROGRAM  USER  KIND"));
  // The cells each job's line must contain. The failed job shows "-" for next run because it has
  // nothing more to run.
  struct {
    std::string no;
    std::vector<std::string> cells;
  } rows[] = {
      {failed_, {"OKJOB", "796", "queue", "-", "failed"}},
      {daily_, {"periodic", "2024-05-02 07:30:00", "waiting"}},
      {weekly_, {"periodic", "2024-05-13 06:00:00", "waiting"}},
      {monthDay_, {"periodic", "2024-05-31 23:00:00", "waiting"}},
      {monthWeekday_, {"periodic", "2024-05-31 18:00:00", "waiting"}},
      {hourly_, {"periodic", "2024-05-01 10:00:00", "waiting"}},
      {queued_, {"queue", "2024-05-01 10:00:00", "waiting"}},
  };
  // lines[i + 1] skips the heading. Each line starts with the job number and two spaces, so one
  // number cannot match as a prefix of another.
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_THAT(lines[i + 1], StartsWith(rows[i].no + "  "));
    for (const std::string& cell : rows[i].cells) EXPECT_THAT(lines[i + 1], HasSubstr(cell)) << i;
  }

  // The JSON array keeps the same order. The failed job's nextRun is null and its lastMessage is
  // the Run hook's failure text.
  const QJsonArray jobs = Json(Tool({"jobs", "list", "--json"})).array();
  ASSERT_EQ(jobs.size(), 7);
  const QJsonObject first = jobs[0].toObject();
  EXPECT_EQ(first["job"].toString().toStdString(), failed_);
  EXPECT_EQ(first["kind"].toString(), "queue");
  EXPECT_EQ(first["state"].toString(), "failed");
  EXPECT_EQ(first["result"].toString(), "failed");
  EXPECT_TRUE(first["nextRun"].isNull());
  EXPECT_EQ(first["lastMessage"].toString(), "The document is locked");
  // Index 2 is the weekly job.
  EXPECT_EQ(jobs[2].toObject()["nextRun"].toString(), "2024-05-13 06:00:00");

  // --active leaves out the failed job, so 6 of the 7 remain.
  const Outcome active = Tool({"jobs", "list", "--active", "--json"});
  EXPECT_EQ(Json(active).array().size(), 6) << "the failed job has nothing more to run";
}

TEST_F(JobsRun, ShowDecodesTheRequest) {
  const Outcome o = Tool({"jobs", "show", weekly_});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> lines = Lines(o.out);
  EXPECT_THAT(lines, Contains("Job           " + weekly_));
  EXPECT_THAT(lines, Contains("Program       OKJOB (type b)"));
  EXPECT_THAT(lines, Contains("Kind          periodic"));
  EXPECT_THAT(lines, Contains("Next run      2024-05-13 06:00:00"));
  // Run mode 2 with the request moment. The queued job below shows mode 0 as "queue".
  EXPECT_THAT(lines, Contains("Run mode      2 at a moment, 2024-05-01 10:00:00"));
  // No --lang is given, so the period is said in English.
  EXPECT_THAT(
      lines, Contains("Period        Every 2 weeks on Monday at 06:00, from 2024/05/01, 10 times"));
  // Options are shown with their titles and with the values Periodic put in them.
  EXPECT_THAT(lines, Contains("  Option 1 (ed1): out.txt"));
  EXPECT_THAT(lines, Contains("  Option 2 (ed2): 20240101"));
  // The dayBefore rule, said in words for option 2.
  EXPECT_THAT(lines, Contains("  Option 2: the run date +0 weeks -1 days"));
  EXPECT_THAT(lines, Contains("  796, type 5, notify YNN"));

  const QJsonObject json = Json(Tool({"jobs", "show", weekly_, "--json"})).object();
  EXPECT_EQ(json["runMode"].toInt(), 2);
  EXPECT_EQ(json["options"].toArray()[1].toObject()["title"].toString(), "Option 2");
  const QJsonObject period = json["period"].toObject();
  EXPECT_EQ(period["time"].toString(), "06:00");
  EXPECT_EQ(period["range"].toString(), "runs");
  EXPECT_EQ(period["count"].toInt(), 10);
  // spec[1][0] is the week interval "2" passed to MakeWeekPeriod.
  EXPECT_EQ(period["spec"].toArray()[1].toArray()[0].toString(), "2");
  // fields[6] carries dayBefore.days.
  EXPECT_EQ(json["dateRules"].toArray()[0].toObject()["fields"].toArray()[6].toString(), "-1");
  EXPECT_EQ(json["recipients"].toArray()[0].toObject()["id"].toString(), "796");

  // A queued job has no period and no notify mode. Text output leaves both lines out and JSON
  // gives a null notifyMode.
  const Outcome queued = Tool({"jobs", "show", queued_});
  EXPECT_THAT(Lines(queued.out), Contains("Run mode      0 queue, 2024-05-01 10:00:00"));
  EXPECT_THAT(Lines(queued.out), Contains("  (none)")) << "no recipients";
  EXPECT_THAT(queued.out, ::testing::Not(HasSubstr("Period")));
  EXPECT_THAT(queued.out, ::testing::Not(HasSubstr("Notify mode")));
  EXPECT_TRUE(Json(Tool({"jobs", "show", queued_, "--json"})).object()["notifyMode"].isNull());

  // A 7.0 request: its notification mode, and the user its message switch tells.
  Variant request = Queued("B");
  // Element 12 of the request's first part carries the notification mode, 4 here. Queued sets no
  // receivers, so the 796 line expected below comes from the request itself.
  request[0][12] = Variant(4);
  const std::string told = Submit(request);
  const Outcome shown = Tool({"jobs", "show", told});
  EXPECT_THAT(Lines(shown.out), Contains("Notify mode   4 message and pager")) << shown.out;
  EXPECT_THAT(Lines(shown.out), Contains("  796, type 5, notify YNN")) << shown.out;
  const QJsonObject json70 = Json(Tool({"jobs", "show", told, "--json"})).object();
  EXPECT_EQ(json70["notifyMode"].toInt(), 4);
  EXPECT_EQ(json70["recipients"].toArray()[0].toObject()["id"].toString(), "796");
}

// The period in words, for every kind, in the three languages of the packs.
TEST_F(JobsRun, ShowSaysThePeriodInEveryLanguage) {
  struct {
    std::string no;
    const char* eng;
    const char* chs;
    const char* cht;
  } cases[] = {
      {daily_, "Every 3 days at 07:30, from 2024/05/02, until 2024/06/01",
       "每 3 天 07:30 运行，自 2024/05/02 起，至 2024/06/01 止",
       "每 3 天 07:30 執行，自 2024/05/02 起，至 2024/06/01 止"},
      {weekly_, "Every 2 weeks on Monday at 06:00, from 2024/05/01, 10 times",
       "每 2 周的星期一 06:00 运行，自 2024/05/01 起，共 10 次",
       "每 2 週的星期一 06:00 執行，自 2024/05/01 起，共 10 次"},
      {monthDay_, "Every month on day 31 at 23:00, from 2024/05/01, no end date",
       "每月的 31 日 23:00 运行，自 2024/05/01 起，没有退出日期",
       "每月的 31 日 23:00 執行，自 2024/05/01 起，沒有退出日期"},
      {monthWeekday_, "Every month on the last Friday at 18:00, from 2024/05/01, once",
       "每月的最后星期五 18:00 运行，自 2024/05/01 起，共 1 次",
       "每月的最後星期五 18:00 執行，自 2024/05/01 起，共 1 次"},
      {hourly_, "Every 2 hours, from 2024/05/01, 4 times",
       "每 2 小时运行，自 2024/05/01 起，共 4 次", "每 2 小時執行，自 2024/05/01 起，共 4 次"},
  };
  // Each period kind is said in each language through --lang, and read back from the JSON
  // "sentence".
  for (const auto& c : cases) {
    for (const auto& [language, sentence] :
         {std::pair{"ENG", c.eng}, std::pair{"CHS", c.chs}, std::pair{"CHT", c.cht}}) {
      const Outcome o = Tool({"jobs", "show", c.no, "--lang", language, "--json"});
      ASSERT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(Json(o).object()["period"].toObject()["sentence"].toString().toStdString(),
                sentence)
          << language;
    }
  }
  // Text output in CHS also translates the date rule line, with a full-width colon after the
  // title.
  const Outcome chs = Tool({"jobs", "show", weekly_, "--lang", "CHS"});
  EXPECT_THAT(Lines(chs.out), Contains("  Option 2：预定运行日 +0 周 -1 天"));

  // Without the pack the period is not said, and nothing else is lost.
  fs::remove(root_ + "MultiLanguage/ENG/RunPreview.Lng");
  // The default language here is English, whose pack is gone now. Show still succeeds, prints a
  // placeholder for the period and keeps the options.
  const Outcome without = Tool({"jobs", "show", weekly_});
  EXPECT_EQ(without.status, 0);
  EXPECT_THAT(Lines(without.out), Contains("Period        (no texts for it in this language)"));
  EXPECT_THAT(Lines(without.out), Contains("  Option 1 (ed1): out.txt"));
}

TEST_F(JobsRun, RunsListEachRunWithItsStatusAndMessage) {
  const Outcome o = Tool({"jobs", "runs", failed_});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> lines = Lines(o.out);
  // The heading and the failed job's single run.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], StartsWith("RUN  DUE"));
  // Due, start and end are all 10:00:00 because the fixture clock does not move during RunDue.
  EXPECT_EQ(lines[1],
            "1    2024-05-01 10:00:00  2024-05-01 10:00:00  2024-05-01 10:00:00  failed  The "
            "document is locked");
  const QJsonArray runs = Json(Tool({"jobs", "runs", failed_, "--json"})).array();
  ASSERT_EQ(runs.size(), 1);
  EXPECT_EQ(runs[0].toObject()["status"].toString(), "failed");
  EXPECT_EQ(runs[0].toObject()["server"].toString(), "test-server");
  // The queued job never ran, so only the heading is printed.
  EXPECT_EQ(Lines(Tool({"jobs", "runs", queued_}).out).size(), 1u) << "the heading alone";

  // An unknown number fails with status 1. Its error goes to standard output, not to the error
  // stream.
  const Outcome unknown = Tool({"jobs", "runs", "20240501999999"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "ERROR: The job 20240501999999 does not exist\n");
}

TEST_F(JobsRun, CancelAndRetryChangeWhatTheSchedulerDoesNext) {
  // Cancelling works on a waiting queued job and, through --json, on a periodic one.
  Outcome o = Tool({"jobs", "cancel", queued_});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Job " + queued_ + " cancelled\n");
  o = Tool({"jobs", "cancel", weekly_, "--json"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(Json(o).object()["cancelled"].toBool(), true);

  // A second cancel is refused, and so is retry of a cancelled job.
  o = Tool({"jobs", "cancel", queued_});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "ERROR: The job " + queued_ + " is cancelled already\n");
  o = Tool({"jobs", "retry", queued_, "--json"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(Json(o).object()["error"].toString().toStdString(),
            "The job " + queued_ + " is cancelled");

  // The daily job's first run fails; the scheduler goes on with its next date.
  failDate_ = "20240101";
  // 07:30 on 2024-05-02 is the daily job's first due moment, and the hourly job has been due since
  // 10:00 the day before. Both carry "20240101" = failDate_, so both runs fail. The daily job
  // still moves on by 3 days to 2024-05-05.
  now_ = Moment(2024, 5, 2, 7, 30);
  ran_.clear();
  EXPECT_EQ(scheduler_->RunDue(), 2) << "the daily and the hourly job; not the cancelled ones";
  EXPECT_THAT(ran_, Contains(daily_ + " 20240101"));
  EXPECT_THAT(ran_, ::testing::Not(Contains(::testing::StartsWith(queued_))));
  EXPECT_EQ(MomentText(Job(daily_).DueAt), "2024-05-05 07:30:00");

  // Retry makes the failed run again at that run's own due moment, 2024-05-02 07:30:00, which is
  // already due.
  o = Tool({"jobs", "retry", daily_});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_EQ(o.out, "Job " + daily_ + " will run again at 2024-05-02 07:30:00\n");
  // With failDate_ cleared the retried run succeeds; exactly one run is due, the daily job's.
  failDate_.clear();
  ran_.clear();
  EXPECT_EQ(scheduler_->RunDue(), 1);
  EXPECT_EQ(ran_, std::vector<std::string>{daily_ + " 20240101"});
  // The retry does not shift the period: the next date stays 2024-05-05, and the job's result
  // becomes "S".
  EXPECT_EQ(MomentText(Job(daily_).DueAt), "2024-05-05 07:30:00") << "the period goes on";
  EXPECT_EQ(Job(daily_).Result, "S");

  // A queued job made again waits from the moment of the retry.
  o = Tool({"jobs", "retry", failed_, "--json"});
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(Json(o).object()["retried"].toBool(), true);
  EXPECT_EQ(Job(failed_).State, JobState::Waiting);
  // Moments are fractions of days, so 1.0 / 24 is one hour past the real time. This puts the
  // scheduler's clock after the retry moment.
  now_ = automation::Now() + 1.0 / 24;
  ran_.clear();
  scheduler_->RunDue();
  EXPECT_THAT(ran_, Contains(failed_ + " FAIL"));
  // The cancelled weekly job is long due on this clock, yet it does not run and stays cancelled.
  EXPECT_THAT(ran_, ::testing::Not(Contains(::testing::StartsWith(weekly_))));
  EXPECT_EQ(Job(weekly_).State, JobState::Cancelled);
}

// Each bad command line exits with status 2, prints nothing on standard output, and names the bad
// word on the error stream.
TEST_F(JobsRun, BadArgumentsAndAStoreThatIsNotThere) {
  struct {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"jobs"}, "ACTION"},
      {{"jobs", "delete", "1"}, "ACTION 'delete'"},
      {{"jobs", "show"}, "N"},
      {{"jobs", "list", "7"}, "'7'"},
      {{"jobs", "show", "1", "2"}, "'2'"},
      {{"jobs", "list", "--colour"}, "'--colour'"},
      {{"jobs", "list", "--store"}, "--store needs a value"},
      {{"jobs", "list", "--json=yes"}, "--json takes no value"},
      {{"jobs", "show", "1", "--active"}, "--active"},
      {{"jobs", "show", "1", "--lang", "FRA"}, "--lang 'FRA'"},
      {{"jobs", "list", "--address", "127.0.0.1", "--port", "70000"}, "--port '70000'"},
      {{"jobs", "list", "--port", "211"}, "--port and --admin-key belong to --address"},
      {{"jobs", "list", "--store", "x.db", "--address", "127.0.0.1"}, "exclude each other"},
  };
  for (const auto& c : cases) {
    const Outcome o = Tool(c.args);
    EXPECT_EQ(o.status, 2) << c.named;
    EXPECT_EQ(o.out, "") << c.named;
    EXPECT_THAT(o.err, HasSubstr(c.named));
  }
  // A missing store fails with status 1 and an error on the error stream. Looking must not create
  // the file.
  const std::string missing = (folder_ / "none.db").string();
  const Outcome o = Tool({"jobs", "list", "--store", missing});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "ERROR: " + missing + " is not a job store: there is no such file\n");
  EXPECT_FALSE(fs::exists(missing)) << "looking made no empty store";

  // --store names the same store the configuration does.
  const Outcome given = Tool({"jobs", "list", "--store", root_ + "JobServer.db", "--json"});
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.out, Tool({"jobs", "list", "--json"}).out);
}

// A file that is not a job store (the ERP database, an empty file, a text file, a file that is
// not there) is refused by every action, and left as it was: the same bytes and time, no table
// made, no write-ahead log switched on, no journal beside it.
class NotAStore : public tooltest::ToolRun {};

TEST_F(NotAStore, IsRefusedAndLeftAsItWas) {
  const std::string erp = (folder_ / "QRNSYS.db").string();
  // A real SQLite database that lacks the job server's table JSRIGHT.
  db::CreateErpDatabase(erp);
  std::ofstream(folder_ / "empty.db").close();
  // A text file that only mentions the job server's table names.
  std::ofstream(folder_ / "notes.txt") << "JSJOB JSRUN: not a database at all\n";
  const struct {
    std::string file;
    std::string why;
  } cases[] = {
      {erp, "it has no table JSRIGHT"},
      {(folder_ / "empty.db").string(), "it holds no tables"},
      {(folder_ / "notes.txt").string(), "file is not a database"},
      {(folder_ / "none.db").string(), "there is no such file"},
  };
  // Reads a file whole; a missing file reads as an empty string.
  auto bytes = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // For the missing file there is no time to compare, so a default is kept and the byte and time
    // checks are skipped.
    const bool there = fs::exists(c.file);
    const std::string before = bytes(c.file);
    const auto time = there ? fs::last_write_time(c.file) : fs::file_time_type();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a write would change the time
    // Two actions that only read and one that would write. Each must be refused with status 1.
    // With --json the error may be on either stream, so both are searched.
    for (const std::vector<std::string>& action :
         {std::vector<std::string>{"jobs", "list"}, {"jobs", "runs", "20240501000001"},
          {"jobs", "cancel", "20240501000001", "--json"}}) {
      std::vector<std::string> args = action;
      args.insert(args.end(), {"--store", c.file});
      const Outcome o = Tool(args);
      EXPECT_EQ(o.status, 1) << action[1];
      EXPECT_THAT(o.err + o.out, HasSubstr(c.file + " is not a job store: "));
      EXPECT_THAT(o.err + o.out, HasSubstr(c.why));
    }
    EXPECT_EQ(fs::exists(c.file), there);
    if (!there) continue;
    EXPECT_EQ(bytes(c.file), before);
    EXPECT_EQ(fs::last_write_time(c.file), time);
    // Opening in write-ahead or rollback mode would leave one of these files beside the database.
    for (const char* beside : {"-wal", "-shm", "-journal"})
      EXPECT_FALSE(fs::exists(c.file + beside)) << beside;
  }
  // The ERP database keeps its journal mode and has no table of the job server.
  db::Connection c(db::SqliteConnectionString(erp));
  // "delete" is SQLite's default journal mode, so nothing switched the file to write-ahead
  // logging.
  EXPECT_EQ(c.QueryValue("PRAGMA journal_mode").AsAnsi(), "delete");
  EXPECT_EQ(c.QueryValue("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'JS%'").AsInteger(),
            0);
}

// A daemon on a loopback port answers the same, to a caller with its administrator key.
TEST_F(JobsRun, ThroughADaemonWithItsKey) {
  const fs::path log = folder_ / "daemon.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The daemon's error stream goes to the log, where it prints the port it listens on.
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The daemon runs what is due on its own clock: the test's jobs of 2024 are cancelled first,
  // so that only the failed job, made again below, runs there.
  for (const std::string& no : {queued_, daily_, weekly_, monthDay_, monthWeekday_, hourly_})
    ASSERT_EQ(Tool({"jobs", "cancel", no}).status, 0);
  // The installation key, where the daemon and the tool find it by default (ServerPath).
  net::MakeInstallationKey(root_ + "JobServer.key");
  // Port 0 lets the daemon pick a free port. The key "s3cret" differs from the ini's "k3y", so
  // each call must pass --admin-key.
  std::vector<std::string> args = {
      QZLB27_JOBSERVER_EXE, "--address", "127.0.0.1", "--port",    "0",
      "--admin-key",        "s3cret",    "--name",    "tool-test", "--work-dir",
      folder_.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Kills and reaps the daemon when the test leaves this scope, including on an ASSERT's early
  // return.
  struct Reap {
    pid_t pid;
    ~Reap() {
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  } reap{pid};
  // Polls the log up to 500 times, 20 ms apart, and reads the number after the marker as the port.
  int port = 0;
  const std::string marker = "Listening on 127.0.0.1:";
  for (int i = 0; i < 500 && port == 0; ++i) {
    const std::string text = tooltest::ReadAll(log);
    if (const size_t at = text.find(marker); at != std::string::npos)
      port = std::atoi(text.c_str() + at + marker.size());
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(port, 0) << tooltest::ReadAll(log);
  const std::vector<std::string> daemon = {"--address", "127.0.0.1", "--port",
                                           std::to_string(port)};
  // Adds the daemon's address and port and the given administrator key to a command.
  auto with = [&](std::vector<std::string> args, const std::string& key) {
    args.insert(args.end(), daemon.begin(), daemon.end());
    args.insert(args.end(), {"--admin-key", key});
    return Tool(args);
  };

  // Through the daemon, list, show and runs must print exactly what the store gives directly.
  const Outcome list = with({"jobs", "list", "--json"}, "s3cret");
  ASSERT_EQ(list.status, 0) << list.err << tooltest::ReadAll(log);
  EXPECT_EQ(list.out, Tool({"jobs", "list", "--json"}).out);
  EXPECT_EQ(with({"jobs", "show", weekly_}, "s3cret").out, Tool({"jobs", "show", weekly_}).out);
  EXPECT_EQ(with({"jobs", "runs", failed_}, "s3cret").out, Tool({"jobs", "runs", failed_}).out);

  // Without the installation's key the daemon is not reached at all.
  net::MakeInstallationKey((folder_ / "other.key").string());
  // A different installation key is refused before the administrator key is looked at, and nothing
  // is printed on standard output.
  const Outcome stranger =
      with({"jobs", "list", "--key-file", (folder_ / "other.key").string()}, "s3cret");
  EXPECT_EQ(stranger.status, 1);
  EXPECT_THAT(stranger.err, HasSubstr("did not take this installation's key"));
  EXPECT_EQ(stranger.out, "");

  // The right installation key with a wrong administrator key is refused by the daemon.
  const Outcome wrong = with({"jobs", "list"}, "guess");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_THAT(wrong.err, HasSubstr("The administrator key is not this job server's"));
  EXPECT_EQ(wrong.out, "");

  // Only the prefix is checked, because the retry moment comes from the daemon's own clock.
  const Outcome retried = with({"jobs", "retry", failed_}, "s3cret");
  EXPECT_EQ(retried.status, 0) << retried.out << retried.err;
  EXPECT_THAT(retried.out, StartsWith("Job " + failed_ + " will run again at "));
  // The weekly job was cancelled through the store earlier, and the daemon refuses it with the
  // same message.
  const Outcome again = with({"jobs", "cancel", weekly_}, "s3cret");
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "ERROR: The job " + weekly_ + " is cancelled already\n");
}

}  // namespace
