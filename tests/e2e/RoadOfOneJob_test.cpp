// The road of one job through the real qzlb27-host as a separate process and the real partners
// (the work-center manager, the job server in process and as the daemon at 127.0.0.2, the job
// library brought up to date from the file server, the demo ERP database), in every run mode:
// direct processing in process and on the server, queued, real time, at a moment, periodic; a
// document that does not exist; the user leaving without a job. The roads both releases have
// run with the 9.0 and the 7.0 plug-in, each with what its release asks and gets: the notice of
// 9.0's recipients, the notification mode of 7.0's message and pager switches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <tuple>
#include <utility>

#include "os/CodePage.h"
#include "testdata/E2eInstallation.h"

namespace {

using e2e::E2eInstallation;
using e2e::HostRun;

const std::string kDocument = "3501-20261210001";  // one line: 200 of A102-0001 from W01
const std::vector<std::string> kEveryEvent = {"0x100", "0x110", "0x120", "0x130"};

// Today's date, hour, minute and second `seconds` from now, in the window's forms.
std::vector<std::string> MomentIn(int seconds) {
  const std::time_t t = std::time(nullptr) + seconds;
  std::tm local{};
  localtime_r(&t, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y/%m/%d", &local);
  return {date, std::to_string(local.tm_hour), std::to_string(local.tm_min),
          std::to_string(local.tm_sec)};
}

// The plug-in of a release, as the host is told to load it.
std::vector<std::string> PluginOf(const std::string& release) {
  if (release == "7.0") return {"--plugin", QZLB27_PLUGIN70};
  return {};
}

// Today's weekday as the periodic page's weekday list counts it (0 Sunday) and today's day of
// the month: a weekly or monthly job started today with them runs at once.
std::string TodaysWeekday() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return std::to_string(local.tm_wday);
}
std::string TodaysDay() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return std::to_string(local.tm_mday);
}

struct Document {
  std::string confirmed, job, confirmDate;
};

class RoadOfOneJobTest : public testing::Test {
 protected:
  Document Read(const std::string& reference) {
    db::Statement row =
        install.Erp().Query("SELECT TI009, TI011, TI010 FROM PURTI WHERE TI001 = :T AND TI002 = :N",
                            {{"T", reference.substr(0, 4)}, {"N", reference.substr(5)}});
    if (!row.Next()) return {};
    return {row.AsString("TI009"), row.AsString("TI011"), row.AsString("TI010")};
  }
  int Count(const std::string& sql, const db::Params& params = {}) {
    return install.Erp().QueryValue(sql, params).AsInteger();
  }
  int OnHand() {
    return Count("SELECT MC003 FROM INVMC WHERE MC001 = 'A102-0001' AND MC002 = 'W01'");
  }
  // The document confirmed by the job, its stock moved once, under the job's number.
  void ExpectConfirmedBy(const std::string& job) {
    const Document after = Read(kDocument);
    EXPECT_EQ(after.confirmed, "Y");
    EXPECT_EQ(after.job, job);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM INVLA WHERE LA005 = '20261210001' AND LA008 = :J",
                    {{"J", job}}),
              1);
    EXPECT_EQ(OnHand(), 4030 - 200);
  }
  // The notification mode and the recipients the job server keeps with a job.
  std::pair<int, std::string> Notification(const std::string& job) {
    db::Statement row = install.Store().Query(
        "SELECT NOTIFYMODE, RECEIVERS FROM JSJOB WHERE JOBNO = :J", {{"J", job}});
    if (!row.Next()) return {-1, ""};
    return {row.AsInteger("NOTIFYMODE"), row.AsString("RECEIVERS")};
  }
  // A job queued with the daemon by the plug-in of `release`: its number, after checking the
  // host's facts.
  std::string Submit(const std::string& release, const std::vector<std::string>& args) {
    std::vector<std::string> all = PluginOf(release);
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--push", "me01=" + kDocument, "--mode", "1"});
    const HostRun run = install.Host(all, "remote");
    EXPECT_EQ(run.status, 0) << run.Output();
    EXPECT_EQ(run.Fact("Release"), release) << run.Output();
    EXPECT_EQ(run.All("Event"), kEveryEvent) << run.Output();
    EXPECT_EQ(run.Fact("ResultCode"), "1") << run.Output();
    const std::string job = run.Fact("ResultText").value_or("");
    EXPECT_EQ(run.All("Dialog"),
              std::vector<std::string>{"Information: 作业已送出，作业编号：" + job})
        << run.Output();
    return job;
  }

  E2eInstallation install;
};

// Direct processing by either release, in process and on the server: 9.0 writes the tasks
// defined for the program, 7.0 none, whatever its switches say; the job server keeps 7.0's
// notification mode and tells nobody.
struct DirectCase {
  const char* name;
  const char* release;
  std::vector<std::string> switches;  // the host's --click
  int tasks;                          // tasks written after the run
  int notifyMode;                     // kept with the job
};

void PrintTo(const DirectCase& c, std::ostream* os) {
  *os << c.name;
}

class DirectProcessingTest : public RoadOfOneJobTest,
                             public testing::WithParamInterface<DirectCase> {};

TEST_P(DirectProcessingTest, WithTheJobServerInProcess) {
  const DirectCase& c = GetParam();
  ASSERT_EQ(Read(kDocument).confirmed, "N");
  const int tasks = Count("SELECT COUNT(*) FROM ADMTC");
  struct stat before {};
  ASSERT_EQ(::stat((install.root / "C_PKG" / "QZLB27S.so").c_str(), &before), 0);

  std::vector<std::string> args = PluginOf(c.release);
  args.insert(args.end(), c.switches.begin(), c.switches.end());
  args.insert(args.end(), {"--push", "me01=" + kDocument, "--mode", "5"});
  const HostRun run = install.Host(args);
  ASSERT_EQ(run.status, 0) << run.Output();
  EXPECT_EQ(run.Fact("Release"), c.release);
  EXPECT_EQ(run.Fact("InitModule"), "0");
  EXPECT_EQ(run.All("Event"), kEveryEvent) << run.Output();
  EXPECT_EQ(run.Fact("ResultCode"), "1");
  const std::string job = run.Fact("ResultText").value_or("");
  ASSERT_EQ(job.size(), 14u) << run.Output();
  const auto dialogs = run.All("Dialog");
  ASSERT_EQ(dialogs.size(), 1u) << run.Output();
  EXPECT_NE(dialogs[0].find("Information: 处理完毕!"), std::string::npos) << dialogs[0];
  EXPECT_NE(dialogs[0].find(kDocument), std::string::npos) << dialogs[0];

  ExpectConfirmedBy(job);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMTC"), tasks + c.tasks)
      << "9.0: the two task notifications of QZL 001; 7.0: none";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMTC WHERE TC002 = 'DS' AND TC009 = '4' AND TC006 = :T",
                  {{"T", os::WideToAnsi(u"采购退货单确认完成", os::CP_GBK)}}),
            c.tasks > 0 ? 1 : 0);
  db::Statement stored = install.Store().Query(
      "SELECT KIND, PROGRAMCODE, USERCODE FROM JSJOB WHERE JOBNO = :J", {{"J", job}});
  ASSERT_TRUE(stored.Next()) << "the job registered with the job server";
  EXPECT_EQ(stored.AsString("KIND"), "D");
  EXPECT_EQ(stored.AsString("USERCODE"), "DS");
  EXPECT_EQ(Notification(job), std::make_pair(c.notifyMode, std::string()));
  // The library was brought up to date from the file server before it ran.
  struct stat after {};
  ASSERT_EQ(::stat((install.root / "C_PKG" / "QZLB27S.so").c_str(), &after), 0);
  EXPECT_GT(after.st_mtime, before.st_mtime);
}

TEST_P(DirectProcessingTest, OnTheServer) {
  const DirectCase& c = GetParam();
  ASSERT_TRUE(install.StartDaemon()) << install.DaemonLog();
  const int tasks = Count("SELECT COUNT(*) FROM ADMTC");
  std::vector<std::string> args = PluginOf(c.release);
  args.insert(args.end(), c.switches.begin(), c.switches.end());
  args.insert(args.end(), {"--push", "me01=" + kDocument, "--mode", "5"});
  const HostRun run = install.Host(args, "remote");
  ASSERT_EQ(run.status, 0) << run.Output() << install.DaemonLog();
  EXPECT_EQ(run.Fact("Release"), c.release);
  EXPECT_EQ(run.All("Event"), kEveryEvent);
  const std::string job = run.Fact("ResultText").value_or("");
  ExpectConfirmedBy(job);
  db::Statement runs =
      install.Store().Query("SELECT STATUS, OWNER FROM JSRUN WHERE JOBNO = :J", {{"J", job}});
  ASSERT_TRUE(runs.Next()) << "the daemon ran it";
  EXPECT_EQ(runs.AsString("STATUS"), "S");
  EXPECT_FALSE(runs.Next());
  EXPECT_EQ(install.StopDaemon(), 0) << install.DaemonLog();
  // The library of the first workstation's folder was not needed: the server ran its own. Once
  // the daemon has stopped, every task it would write is written.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMTC"), tasks + c.tasks);
  EXPECT_EQ(Notification(job), std::make_pair(c.notifyMode, std::string()));
}

INSTANTIATE_TEST_SUITE_P(
    Releases, DirectProcessingTest,
    testing::Values(DirectCase{"Release90", "9.0", {}, 2, 0},
                    DirectCase{"Release70", "7.0", {}, 0, 1},
                    DirectCase{"Release70WithBothSwitches",
                               "7.0",
                               {"--click", "chkAlarm", "--click", "chkDsPager"},
                               0,
                               4}),
    [](const testing::TestParamInfo<DirectCase>& info) { return std::string(info.param.name); });

// No daemon answers the second workstation: the window's own message about it is answered like
// every other headless dialog, and the host ends without a job instead of waiting for a person.
TEST_F(RoadOfOneJobTest, AHeadlessHostWhoseJobServerCannotBeReachedEnds) {
  const auto started = std::chrono::steady_clock::now();
  const HostRun run = install.Host({"--push", "me01=" + kDocument, "--mode", "5"}, "remote");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(run.status, 1) << run.Output();
  EXPECT_THAT(run.All("Dialog"),
              ::testing::Contains(::testing::HasSubstr(
                  os::WideToUtf8(u"无法连接作业服务器"))))
      << run.Output();
  EXPECT_EQ(Read(kDocument).confirmed, "N");
}

// What a release asks for a queued job and what it gets: the switches clicked, the notification
// mode the job server keeps (0 for 9.0, whose request names its recipients) and the tasks
// written after the run (the notice to the user DS).
struct Asked {
  std::vector<std::string> switches;  // the host's --click
  int notifyMode;
  int tasks;
};

// One road of a queued job, the same run mode or period in both releases, with what each of
// them asks side by side.
struct QueuedCase {
  const char* name;
  std::vector<std::string> (*choose)();  // the host's --click and --set for the run mode
  const char* kind;
  Asked release90, release70;
  int nextRunIn = 0;  // periodic: days from today to the second run; 28 stands for a month
};

// Days from today to the date of a moment "yyyy-mm-dd hh:nn:ss".
int DaysUntil(const std::string& moment) {
  std::tm due{};
  if (::strptime(moment.c_str(), "%Y-%m-%d", &due) == nullptr) return -1;
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  today.tm_hour = today.tm_min = today.tm_sec = 0;
  due.tm_hour = 0;
  due.tm_isdst = today.tm_isdst = -1;
  return static_cast<int>(
      std::lround(std::difftime(std::mktime(&due), std::mktime(&today)) / 86400));
}

void PrintTo(const QueuedCase& c, std::ostream* os) {
  *os << c.name;
}

class QueuedRunModeTest : public RoadOfOneJobTest,
                          public testing::WithParamInterface<std::tuple<QueuedCase, const char*>> {
};

std::vector<std::string> Click(std::initializer_list<const char*> names) {
  std::vector<std::string> args;
  for (const char* name : names) args.insert(args.end(), {"--click", name});
  return args;
}

TEST_P(QueuedRunModeTest, TheDaemonRunsTheJob) {
  ASSERT_TRUE(install.StartDaemon()) << install.DaemonLog();
  const auto& [c, release] = GetParam();
  const Asked& asked = std::string(release) == "7.0" ? c.release70 : c.release90;
  const int tasks = Count("SELECT COUNT(*) FROM ADMTC");
  std::vector<std::string> args = c.choose();
  args.insert(args.end(), asked.switches.begin(), asked.switches.end());
  const std::string job = Submit(release, args);
  ASSERT_EQ(job.size(), 14u);
  const auto row = install.WaitForRun(job);
  ASSERT_TRUE(row) << install.DaemonLog();
  EXPECT_EQ(row->kind, c.kind);
  EXPECT_EQ(row->result, "S") << install.DaemonLog();
  EXPECT_EQ(row->runs, 1);
  ExpectConfirmedBy(job);
  if (std::string(c.kind) == "P") {
    EXPECT_EQ(row->state, "W") << "a periodic job waits for its next run";
    const int days = DaysUntil(row->dueAt);
    if (c.nextRunIn == 28) {
      EXPECT_TRUE(days >= 28 && days <= 31) << "next run " << row->dueAt;
    } else {
      EXPECT_EQ(days, c.nextRunIn) << "next run " << row->dueAt;
    }
  } else {
    EXPECT_EQ(row->state, "F");
  }
  // The daemon writes the notice just after the run; once it has stopped, all is written.
  EXPECT_EQ(install.StopDaemon(), 0) << install.DaemonLog();
  const auto [mode, receivers] = Notification(job);
  EXPECT_EQ(mode, asked.notifyMode);
  EXPECT_EQ(receivers.empty(), asked.tasks == 0) << receivers;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMTC WHERE TC002 = 'DS' AND TC006 = :T",
                  {{"T", "QZLB27 " + job}}),
            asked.tasks)
      << "the notice asked for";
  if (asked.tasks > 0) {
    EXPECT_EQ(install.Erp()
                  .QueryValue("SELECT TC003 FROM ADMTC WHERE TC006 = :T", {{"T", "QZLB27 " + job}})
                  .AsAnsi(),
              receivers)
        << "the task names whom the job server keeps for the job";
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMTC"), tasks + asked.tasks);
}

// Every kind of run both releases have (7.0 has no hourly period); between them the rows ask for
// each notification of either release: 9.0 none or its user by chkNotify, 7.0 each of its four
// modes.
INSTANTIATE_TEST_SUITE_P(
    RunModes, QueuedRunModeTest,
    testing::Combine(
        testing::Values(
            QueuedCase{
                "Queue", [] { return std::vector<std::string>{}; }, "Q", {{}, 0, 0}, {{}, 1, 0}},
            QueuedCase{"RealTime",
                       [] { return Click({"rdoRealTime"}); },
                       "R",
                       {Click({"chkNotify"}), 0, 1},
                       {Click({"chkAlarm"}), 2, 1}},
            QueuedCase{"AtAMoment",
                       [] {
                         const auto at = MomentIn(2);
                         return std::vector<std::string>{
                             "--click", "rdoExceptTime",         "--set", "edDate.Text=" + at[0],
                             "--set",   "edHour.Value=" + at[1], "--set", "edMin.Value=" + at[2],
                             "--set",   "edSec.Value=" + at[3]};
                       },
                       "T",
                       {{}, 0, 0},
                       {Click({"chkDsPager"}), 3, 0}},
            QueuedCase{"Daily",
                       [] { return Click({"btnPeriod"}); },
                       "P",
                       {Click({"chkNotify"}), 0, 1},
                       {Click({"chkAlarm", "chkDsPager"}), 4, 1},
                       1},
            QueuedCase{
                "Weekly",
                [] {
                  std::vector<std::string> args = Click({"btnPeriod", "rdoEveryWeek"});
                  args.insert(args.end(), {"--set", "cboDayofWeek.ItemIndex=" + TodaysWeekday()});
                  return args;
                },
                "P",
                {{}, 0, 0},
                {Click({"chkAlarm"}), 2, 1},
                7},
            QueuedCase{"Monthly",
                       [] {
                         std::vector<std::string> args = Click({"btnPeriod", "rdoEveryMonth"});
                         args.insert(args.end(), {"--set", "meMonth_D.Value=" + TodaysDay()});
                         return args;
                       },
                       "P",
                       {Click({"chkNotify"}), 0, 1},
                       {{}, 1, 0},
                       28}),
        testing::Values("9.0", "7.0")),
    [](const auto& info) {
      const std::string release = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).name) + "_Release" +
             (release == "7.0" ? "70" : "90");
    });

TEST_F(RoadOfOneJobTest, ADocumentThatDoesNotExistIsRefused) {
  const int movements = Count("SELECT COUNT(*) FROM INVLA");
  const HostRun run = install.Host({"--push", "me01=3501-99999999999", "--mode", "5"});
  const auto dialogs = run.All("Dialog");
  ASSERT_FALSE(dialogs.empty()) << run.Output();
  EXPECT_EQ(dialogs[0], "Error: 此退货单不存在或已确认！") << run.Output();
  EXPECT_EQ(run.All("Event"), kEveryEvent);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM INVLA"), movements);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PURTI WHERE TI002 = '99999999999'"), 0);
  EXPECT_EQ(Read(kDocument).confirmed, "N");
  EXPECT_EQ(OnHand(), 4030);
}

TEST_F(RoadOfOneJobTest, CancelledByTheUser) {
  const HostRun run = install.Host({"--push", "me01=" + kDocument, "--mode", "0"});
  EXPECT_EQ(run.status, 1) << run.Output();
  EXPECT_EQ(run.All("Event"), kEveryEvent) << "the window freed as the user closes it";
  EXPECT_EQ(run.Fact("ResultCode"), "0");
  EXPECT_EQ(run.Fact("ResultText"), "");
  EXPECT_TRUE(run.All("Dialog").empty()) << run.Output();
  EXPECT_EQ(Read(kDocument).confirmed, "N");
  EXPECT_EQ(install.Store().QueryValue("SELECT COUNT(*) FROM JSJOB").AsInteger(), 0);
}

TEST_F(RoadOfOneJobTest, PictureOfTheModuleWindow) {
  const std::string picture = std::string(QZLB27_BUILD_DIR) + "/pictures/qzlb27-host.png";
  std::filesystem::create_directories(std::string(QZLB27_BUILD_DIR) + "/pictures");
  std::filesystem::remove(picture);
  const HostRun run = install.Host({"--push", "me01=" + kDocument, "--screenshot", picture});
  EXPECT_EQ(run.Fact("Screenshot"), picture) << run.Output();
  EXPECT_GT(std::filesystem::file_size(picture), 1000u);
}

TEST_F(RoadOfOneJobTest, BadArgumentsAndAMissingPlugIn) {
  EXPECT_EQ(install.Host({"--mode", "7"}).status, 2);
  const HostRun missing = install.Host({"--plugin", "NoSuchPlugin.so", "--headless"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.errors.find("NoSuchPlugin"), std::string::npos) << missing.Output();
}

}  // namespace
