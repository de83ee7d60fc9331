// Daemons killed while they run the real job library (QZLB27S.so) on a demo ERP database: two
// daemons with the names they give themselves share one store under load and either of them is
// killed; a run cut off after its work was committed is made again; a name that a running daemon
// holds is refused. Every document is confirmed once, and no job whose work was done is recorded
// as failed. Every process a test starts is killed and reaped before the test ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "../joblib/testdata/ServerInstallation.h"
#include "JobStore.h"
#include "automation/DynamicLibrary.h"
#include "os/CodePage.h"
#include "qzlb27/JobController.h"
#include "testdata/DaemonProcess.h"
#include "testdata/TestKit.h"

namespace jobserver {
namespace {

using automation::Variant;
using Clock = std::chrono::steady_clock;
using test::TempFolder;

using Daemon = test::DaemonProcess;

std::string Gbk(const std::u16string& text) {
  return os::WideToAnsi(text, os::CP_GBK);
}

class DaemonCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installation key the daemons share.
    const std::string command =
        std::string(QZLB27_JOBSERVER_EXE) + " --make-key " + keyFile + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::vector<std::string> Args(std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {
        "--address",   "127.0.0.1", "--port",     "0",
        "--store",     store,       "--workers",  "2",
        "--poll",      "0.05",      "--lease",    "2",
        "--stop-wait", "0",         "--work-dir", QZLB27_BUILD_DIR "/lib",
        "--key-file",  keyFile};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::unique_ptr<Daemon> Start(std::vector<std::string> more = {}) const {
    return std::make_unique<Daemon>(Args(std::move(more)),
                                    (install.root / "registry.ini").string());
  }

  // Return documents 3501-20270101001 and on, each one line of one unit of A101-0001 out of W01.
  std::vector<std::string> AddDocuments(int count) {
    db::Connection erp = install.Connect();
    std::vector<std::string> numbers;
    for (int i = 1; i <= count; ++i) {
      char number[24];  // room for any int, so that the compiler sees nothing cut
      std::snprintf(number, sizeof number, "20270101%03d", i);
      erp.Execute(
          "INSERT INTO PURTI (TI001, TI002, TI003, TI004, TI005, TI009, COMPANY) VALUES ('3501', "
          ":N, '20270101', 'S003', 'U', 'N', 'DEMO')",
          {{"N", Variant(number)}});
      erp.Execute(
          "INSERT INTO PURTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ011, COMPANY) VALUES "
          "('3501', :N, '0001', 'A101-0001', 'W01', 1, 'N', 'DEMO')",
          {{"N", Variant(number)}});
      numbers.push_back(number);
    }
    return numbers;
  }

  // A job to confirm the document, stored as the daemon stores what a client queued.
  std::string Queue(JobStore& jobs, const std::string& number, int mode) {
    test::TRequestSpec r;
    r.Program = "QZLB27";
    r.Mode = mode;
    r.Values = {Variant("3501" + number), Variant("N"), Variant("")};
    TJob job;
    job.Kind = mode == 0 ? JobKind::Queue : JobKind::RealTime;
    job.State = JobState::Waiting;
    job.ProgramCode = "QZLB27";
    job.ProgramType = "B";
    job.CompanyCode = "DEMO";
    job.UserCode = "796";
    job.SystemDbName = "QRNSYS";
    job.Request = test::MakeRequest(r);
    job.DueAt = automation::Now();
    return jobs.AddJob(job, job.DueAt);
  }

  // Waits (at most a minute and a half) until every job is finished.
  static bool WaitFinished(JobStore& jobs, const std::vector<std::string>& jobNos) {
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    while (Clock::now() < deadline) {
      bool all = true;
      for (const std::string& no : jobNos) {
        const std::optional<TJob> job = jobs.FindJob(no);
        all = all && job && job->State == JobState::Finished;
      }
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Each document confirmed once, by its own job: its stock movement once, the job succeeded.
  double Stock() {
    return install.Connect()
        .QueryValue("SELECT MC003 FROM INVMC WHERE MC001 = 'A101-0001' AND MC002 = 'W01'")
        .AsDouble();
  }
  int Count(JobStore& jobs, const std::string& sql, const std::string& owner = {}) {
    return jobs.Connection().QueryValue(sql, {{"O", Variant(owner)}}).AsInteger();
  }

  // Each document confirmed once, by its own job: its stock movement once (the stock was
  // `stockBefore`), the job succeeded.
  void ExpectEachConfirmedOnce(JobStore& jobs, const std::map<std::string, std::string>& jobOf,
                               const std::string& logs, double stockBefore = 3600) {
    db::Connection erp = install.Connect();
    for (const auto& [number, jobNo] : jobOf) {
      SCOPED_TRACE(number + " " + jobNo);
      db::Statement head =
          erp.Query("SELECT TI009, TI011 FROM PURTI WHERE TI001 = '3501' AND TI002 = :N",
                    {{"N", Variant(number)}});
      ASSERT_TRUE(head.Next());
      EXPECT_EQ(head.AsString("TI009"), "Y");
      EXPECT_EQ(head.AsString("TI011"), jobNo);
      EXPECT_EQ(
          erp.QueryValue("SELECT COUNT(*) FROM INVLA WHERE LA005 = :N", {{"N", Variant(number)}})
              .AsInteger(),
          1)
          << "the stock moved once";
      const std::optional<TJob> job = jobs.FindJob(jobNo);
      ASSERT_TRUE(job.has_value());
      EXPECT_EQ(job->State, JobState::Finished);
      EXPECT_EQ(job->Result, "S") << job->LastMessage << "\n" << logs;
      EXPECT_EQ(job->Runs, 1);
      const std::vector<TRun> runs = jobs.Runs(jobNo);
      ASSERT_FALSE(runs.empty());
      EXPECT_EQ(runs.back().Status, RunStatus::Succeeded);
      for (const TRun& run : runs)
        EXPECT_NE(run.Status, RunStatus::Failed) << run.RunNo << " " << run.Message;
      EXPECT_EQ(static_cast<int>(runs.size()), job->Attempts) << "a row for every run started";
    }
    EXPECT_DOUBLE_EQ(Stock(), stockBefore - static_cast<double>(jobOf.size()));
  }

  joblibtest::ServerInstallation install;
  TempFolder folder;
  std::string store = db::SqliteConnectionString(folder.File("store.db")) + ";BusyTimeout=30000";
  std::string keyFile = folder.File("JobServer.key");
};

// Two daemons started alike (port 0, no name) name themselves apart and share the jobs of one
// store; one of them is killed while it runs jobs, the other makes what it left: every document
// confirmed once, every job succeeded once. Each of the two is the one killed in turn.
TEST_F(DaemonCrashTest, TwoDaemonsWithTheirOwnNamesSurviveTheKillOfEither) {
  const std::vector<std::string> numbers = AddDocuments(48);
  for (int victim = 0; victim < 2; ++victim) {
    SCOPED_TRACE(victim == 0 ? "the first daemon killed" : "the second daemon killed");
    const auto half = numbers.begin() + static_cast<long>(numbers.size() / 2);
    const std::vector<std::string> round(victim == 0 ? numbers.begin() : half,
                                         victim == 0 ? half : numbers.end());
    const double stockBefore = Stock();
    JobStore jobs(store);
    std::unique_ptr<Daemon> daemons[2];
    std::string names[2];
    daemons[0] = Start();
    names[0] = daemons[0]->Name();
    ASSERT_FALSE(names[0].empty()) << daemons[0]->Log();
    std::map<std::string, std::string> jobOf;
    for (size_t i = 0; i < round.size(); ++i)
      jobOf[round[i]] = Queue(jobs, round[i], i % 6 == 0 ? 0 : 1);
    // The second starts while the first runs jobs: it leaves the first one's claims alone.
    const std::string held = "SELECT COUNT(*) FROM JSJOB WHERE STATE = 'R' AND OWNER = :O";
    for (const auto until = Clock::now() + std::chrono::seconds(30);
         Count(jobs, held, names[0]) == 0 && Clock::now() < until;) {
    }
    daemons[1] = Start();
    names[1] = daemons[1]->Name();
    ASSERT_FALSE(names[1].empty()) << daemons[1]->Log();
    EXPECT_NE(names[0], names[1]) << "each daemon is named after the port it bound";
    EXPECT_EQ(names[0].find(":0"), std::string::npos) << names[0];

    // The victim is killed while it holds a run. The test holds the ERP database's write lock
    // for a moment at a time, so that runs wait in the job library (as they wait for any other
    // writer) and the victim is found holding one.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    bool killed = false;
    while (!killed && Clock::now() < deadline) {
      db::Connection erp = install.Connect();
      erp.BeginTransaction();
      erp.Execute("UPDATE INVMC SET FLAG = FLAG WHERE MC001 = 'none'");
      for (const auto until = Clock::now() + std::chrono::seconds(2);
           !killed && Clock::now() < until;) {
        if (Count(jobs, held, names[victim]) > 0) {
          daemons[victim]->Kill(SIGKILL);
          killed = true;
        }
      }
      erp.Commit();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(killed) << daemons[victim]->Log();
    EXPECT_EQ(daemons[victim]->Wait(), -SIGKILL);

    std::vector<std::string> jobNos;
    for (const auto& entry : jobOf) jobNos.push_back(entry.second);
    ASSERT_TRUE(WaitFinished(jobs, jobNos)) << daemons[0]->Log() << daemons[1]->Log();
    const std::string logs = daemons[0]->Log() + daemons[1]->Log();
    EXPECT_NE(logs.find("will run again"), std::string::npos) << "the killed runs were taken over";
    ExpectEachConfirmedOnce(jobs, jobOf, logs, stockBefore);
    daemons[1 - victim]->Kill(SIGTERM);
    EXPECT_EQ(daemons[1 - victim]->Wait(), 0);
  }
}

// A run that was cut off after the job library had committed its work: the job is made again,
// the library finds the document confirmed by this job, and the job is recorded as succeeded,
// the stock moved once. The daemon's log quotes the library's words in UTF-8.
TEST_F(DaemonCrashTest, ARunCutOffAfterItsWorkIsDoneSucceedsWhenMadeAgain) {
  const std::vector<std::string> numbers = AddDocuments(1);
  JobStore jobs(store);
  const std::string jobNo = Queue(jobs, numbers[0], 1);
  const double now = automation::Now();
  // A daemon on another computer claimed it, ran the library to its commit, and died.
  ASSERT_TRUE(jobs.Claim(jobs.DueJobs(now, 1).at(0), "elsewhere:211", now, now - 1.0 / 86400));
  {
    auto library = automation::DynamicLibrary::Load(QZLB27_BUILD_DIR "/lib/QZLB27S.so");
    library->Pin();
    auto get = library->EntryAs<TSvrController*()>(qzlb27::GetSvrControllerEntry);
    ASSERT_NE(get, nullptr);
    std::unique_ptr<TSvrController> job(get());
    job->RunJob(automation::VarArrayOf(
        {Variant(jobNo), Variant("DEMO"), Variant("796"),
         automation::VarArrayOf({Variant("3501" + numbers[0]), Variant("N"), Variant("")}),
         Variant("QRNSYS"), Variant(jobNo.substr(0, 8) + "0001"), Variant(3)}));
  }
  ASSERT_EQ(jobs.FindJob(jobNo)->State, JobState::Running);

  auto daemon = Start();
  ASSERT_FALSE(daemon->Name().empty()) << daemon->Log();
  ASSERT_TRUE(WaitFinished(jobs, {jobNo})) << daemon->Log();
  ExpectEachConfirmedOnce(jobs, {{numbers[0], jobNo}}, daemon->Log());
  const std::vector<TRun> runs = jobs.Runs(jobNo);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Status, RunStatus::Interrupted);
  EXPECT_EQ(runs[1].Message,
            Gbk(u"采购退货单 3501-" + os::Utf8ToWide(numbers[0]) + u" 已由本作业（" +
                os::Utf8ToWide(jobNo) + u"）确认，无需再次确认。"));
  EXPECT_TRUE(daemon->WaitFor("已由本作业（" + jobNo + "）确认")) << daemon->Log();
}

// A name that a running daemon holds is refused to a second one, which says why and ends; once
// the first is killed, the name is taken again on the same computer at once and its run is made.
TEST_F(DaemonCrashTest, ANameARunningDaemonHoldsIsRefused) {
  auto first = Start({"--name", "site-a"});
  ASSERT_EQ(first->Name(), "site-a") << first->Log();
  auto second = Start({"--name", "site-a"});
  EXPECT_EQ(second->Wait(), 1) << second->Log();
  EXPECT_TRUE(
      second->WaitFor("Cannot start as site-a: The name 'site-a' is taken by the daemon "
                      "running on this computer as process"))
      << second->Log();
  EXPECT_EQ(second->Log().find("Listening"), std::string::npos) << second->Log();

  first->Kill(SIGKILL);
  EXPECT_EQ(first->Wait(), -SIGKILL);
  auto again = Start({"--name", "site-a"});
  EXPECT_EQ(again->Name(), "site-a") << again->Log();
  again->Kill(SIGTERM);
  EXPECT_EQ(again->Wait(), 0) << again->Log();
}

}  // namespace
}  // namespace jobserver
