// The road of one job through the real qzlb27-host as a separate process and the real partners
// (the work-center manager, the job server in process and as the daemon at 127.0.0.2, the job
// library brought up to date from the file server, the demo ERP database), in every run mode:
// direct processing in process and on the server, queued, real time, at a moment, periodic; a
// document that does not exist; the user leaving without a job.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>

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
  // A job queued with the daemon: its number, after checking the host's facts.
  std::string Submit(const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--push", "me01=" + kDocument, "--mode", "1"});
    const HostRun run = install.Host(all, "remote");
    EXPECT_EQ(run.status, 0) << run.Output();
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

TEST_F(RoadOfOneJobTest, DirectProcessingWithTheJobServerInProcess) {
  ASSERT_EQ(Read(kDocument).confirmed, "N");
  const int tasks = Count("SELECT COUNT(*) FROM ADMTC");
  struct stat before {};
  ASSERT_EQ(::stat((install.root / "C_PKG" / "QZLB27S.so").c_str(), &before), 0);

  const HostRun run = install.Host({"--push", "me01=" + kDocument, "--mode", "5"});
  ASSERT_EQ(run.status, 0) << run.Output();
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
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMTC"), tasks + 2)
      << "the two task notifications of QZL 001";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMTC WHERE TC002 = 'DS' AND TC009 = '4' AND TC006 = :T",
                  {{"T", os::WideToAnsi(u"采购退货单确认完成", os::CP_GBK)}}),
            1);
  db::Statement stored = install.Store().Query(
      "SELECT KIND, PROGRAMCODE, USERCODE FROM JSJOB WHERE JOBNO = :J", {{"J", job}});
  ASSERT_TRUE(stored.Next()) << "the job registered with the job server";
  EXPECT_EQ(stored.AsString("KIND"), "D");
  EXPECT_EQ(stored.AsString("USERCODE"), "DS");
  // The library was brought up to date from the file server before it ran.
  struct stat after {};
  ASSERT_EQ(::stat((install.root / "C_PKG" / "QZLB27S.so").c_str(), &after), 0);
  EXPECT_GT(after.st_mtime, before.st_mtime);
}

TEST_F(RoadOfOneJobTest, DirectProcessingOnTheServer) {
  ASSERT_TRUE(install.StartDaemon()) << install.DaemonLog();
  const int tasks = Count("SELECT COUNT(*) FROM ADMTC");
  const HostRun run = install.Host({"--push", "me01=" + kDocument, "--mode", "5"}, "remote");
  ASSERT_EQ(run.status, 0) << run.Output() << install.DaemonLog();
  EXPECT_EQ(run.All("Event"), kEveryEvent);
  const std::string job = run.Fact("ResultText").value_or("");
  ExpectConfirmedBy(job);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMTC"), tasks + 2);
  db::Statement runs =
      install.Store().Query("SELECT STATUS, OWNER FROM JSRUN WHERE JOBNO = :J", {{"J", job}});
  ASSERT_TRUE(runs.Next()) << "the daemon ran it";
  EXPECT_EQ(runs.AsString("STATUS"), "S");
  EXPECT_FALSE(runs.Next());
  EXPECT_EQ(install.StopDaemon(), 0) << install.DaemonLog();
  // The library of the first workstation's folder was not needed: the server ran its own.
}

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

struct QueuedCase {
  const char* name;
  std::vector<std::string> (*choose)();  // the host's --click and --set
  const char* kind;
  int tasks;  // notification tasks the daemon writes after the run
};

void PrintTo(const QueuedCase& c, std::ostream* os) {
  *os << c.name;
}

class QueuedRunModeTest : public RoadOfOneJobTest,
                          public testing::WithParamInterface<QueuedCase> {};

TEST_P(QueuedRunModeTest, TheDaemonRunsTheJob) {
  ASSERT_TRUE(install.StartDaemon()) << install.DaemonLog();
  const QueuedCase& c = GetParam();
  const int tasks = Count("SELECT COUNT(*) FROM ADMTC");
  const std::string job = Submit(c.choose());
  ASSERT_EQ(job.size(), 14u);
  const auto row = install.WaitForRun(job);
  ASSERT_TRUE(row) << install.DaemonLog();
  EXPECT_EQ(row->kind, c.kind);
  EXPECT_EQ(row->result, "S") << install.DaemonLog();
  EXPECT_EQ(row->runs, 1);
  ExpectConfirmedBy(job);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMTC WHERE TC002 = 'DS' AND TC006 = :T",
                  {{"T", "QZLB27 " + job}}),
            c.tasks)
      << "the completion notice asked for";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMTC"), tasks + c.tasks);
  if (std::string(c.kind) == "P") {
    EXPECT_EQ(row->state, "W") << "a periodic job waits for its next run";
    EXPECT_FALSE(row->dueAt.empty());
  } else {
    EXPECT_EQ(row->state, "F");
  }
  EXPECT_EQ(install.StopDaemon(), 0) << install.DaemonLog();
}

INSTANTIATE_TEST_SUITE_P(
    RunModes, QueuedRunModeTest,
    testing::Values(QueuedCase{"Queue", [] { return std::vector<std::string>{}; }, "Q", 0},
                    QueuedCase{"RealTime",
                               [] {
                                 return std::vector<std::string>{"--click", "rdoRealTime"};
                               },
                               "R", 0},
                    QueuedCase{"AtAMoment",
                               [] {
                                 const auto at = MomentIn(2);
                                 return std::vector<std::string>{"--click", "rdoExceptTime",
                                                                 "--set",   "edDate.Text=" + at[0],
                                                                 "--set",   "edHour.Value=" + at[1],
                                                                 "--set",   "edMin.Value=" + at[2],
                                                                 "--set",   "edSec.Value=" + at[3]};
                               },
                               "T", 0},
                    QueuedCase{"Periodic",
                               [] {
                                 return std::vector<std::string>{"--click", "btnPeriod"};
                               },
                               "P", 0}),
    [](const testing::TestParamInfo<QueuedCase>& info) { return std::string(info.param.name); });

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
