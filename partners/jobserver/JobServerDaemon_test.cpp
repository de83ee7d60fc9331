// The daemon as a site runs it: real processes on a loopback port, killed in the middle of a
// run, two of them on one store, a job that crashes or hangs, SIGTERM. Every process a test
// starts is killed and reaped before the test ends.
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
#include <mutex>
#include <thread>

#include "JobStore.h"
#include "ReportCounter.h"
#include "net/InstallationKey.h"
#include "net/SocketConnection.h"
#include "testdata/DaemonProcess.h"
#include "testdata/TestKit.h"

namespace jobserver {
namespace {

using automation::Variant;
using Clock = std::chrono::steady_clock;
using test::MakeRequest;
using test::TempFolder;
using test::TRequestSpec;

using Daemon = test::DaemonProcess;

class DaemonTest : public ::testing::Test {
 protected:
  TempFolder folder;
  TJobServerSettings settings = test::TestSettings(folder);
  // Every user may use every program: the daemon serves its clients only for users with rights.
  const bool granted = [this] {
    JobStore(settings.Store).SetRights({"*", "*", "YYYYYYYY", "", {}});
    return true;
  }();
  // The installation key the daemons and their clients share.
  const std::string keyFile = MakeKey(folder);

  static std::string MakeKey(const TempFolder& folder) {
    net::MakeInstallationKey(folder.File("JobServer.key"));
    return folder.File("JobServer.key");
  }

  std::vector<std::string> Args(const std::string& name, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {
        "--address",  "127.0.0.1",       "--port", "0",      "--store", settings.Store, "--name",
        name,         "--workers",       "2",      "--poll", "0.05",    "--stop-wait",  "0",
        "--work-dir", QZLB27_TESTJOB_DIR, "--key-file", keyFile};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  std::unique_ptr<net::SocketConnection> Connect(int port) const {
    return test::KeyedConnection(keyFile, port);
  }

  static std::string Submit(net::SocketConnection& c, const TRequestSpec& r) {
    const std::string no = c.AppServer().Call("Request", {MakeRequest(r)}).AsAnsi();
    EXPECT_NE(no, "ERROR") << c.AppServer().Call("ErrorDescript").AsAnsi();
    return no;
  }

  // Waits (at most a minute) until every job is finished.
  bool WaitFinished(const std::vector<std::string>& jobs) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    JobStore store(settings.Store);
    while (Clock::now() < deadline) {
      bool all = true;
      for (const std::string& no : jobs) {
        const std::optional<TJob> job = store.FindJob(no);
        all = all && job && job->State == JobState::Finished;
      }
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  static bool WaitForFile(const std::string& file) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      if (std::filesystem::exists(file)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

// Killed with SIGKILL in the middle of a run and started again, the daemon runs the job once
// more and it completes exactly once; the run that was cut off is recorded as interrupted.
TEST_F(DaemonTest, KilledInTheMiddleOfARunTheJobCompletesOnceAfterTheRestart) {
  const std::string done = folder.File("done.txt");
  std::string no;
  {
    Daemon first(Args("site-a"));
    const int port = first.Port();
    ASSERT_GT(port, 0) << first.Log();
    TRequestSpec r;
    r.Program = "SLEEPJOB";
    r.Mode = 1;
    r.Values = {Variant(done), Variant("700")};
    no = Submit(*Connect(port), r);
    ASSERT_TRUE(WaitForFile(done + ".started")) << first.Log();
    first.Kill(SIGKILL);
    EXPECT_EQ(first.Wait(), -SIGKILL);
  }
  EXPECT_EQ(JobStore(settings.Store).FindJob(no)->State, JobState::Running)
      << "the claim was cut off";

  Daemon second(Args("site-a"));
  ASSERT_GT(second.Port(), 0) << second.Log();
  ASSERT_TRUE(WaitFinished({no})) << second.Log();
  EXPECT_EQ(test::ReadLines(done).size(), 1u) << "the job completed exactly once";
  const std::vector<TRun> runs = JobStore(settings.Store).Runs(no);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Status, RunStatus::Interrupted);
  EXPECT_EQ(runs[0].Message, "The job server stopped during the run");
  EXPECT_EQ(runs[1].Status, RunStatus::Succeeded);
  second.Kill(SIGTERM);
  EXPECT_EQ(second.Wait(), 0) << second.Log();
  // The last lines may still be on their way from the pipe when the process has ended.
  EXPECT_TRUE(second.WaitFor("Stopped")) << second.Log();
}

// Two daemons on one store: every job runs once, and the queue keeps its order across both.
TEST_F(DaemonTest, TwoDaemonsOnOneStoreRunEveryJobOnce) {
  const std::string done = folder.File("done.txt");
  Daemon a(Args("site-a")), b(Args("site-b"));
  const int portA = a.Port(), portB = b.Port();
  ASSERT_GT(portA, 0) << a.Log();
  ASSERT_GT(portB, 0) << b.Log();
  auto ca = Connect(portA), cb = Connect(portB);
  std::vector<std::string> jobs, queued;
  for (int i = 0; i < 16; ++i) {
    TRequestSpec r;
    r.Mode = i % 4 == 0 ? 0 : 1;
    r.Values = {Variant(done), Variant(std::to_string(i))};
    jobs.push_back(Submit(i % 2 == 0 ? *ca : *cb, r));
    if (r.Mode == 0) queued.push_back(jobs.back());
  }
  ASSERT_TRUE(WaitFinished(jobs)) << a.Log() << b.Log();
  std::map<std::string, int> completions;
  std::vector<std::string> queueOrder;
  for (const std::string& line : test::ReadLines(done)) {
    const std::string no = line.substr(0, line.find('|'));
    ++completions[no];
    if (std::find(queued.begin(), queued.end(), no) != queued.end()) queueOrder.push_back(no);
  }
  for (const std::string& no : jobs) {
    EXPECT_EQ(completions[no], 1) << no;
    EXPECT_EQ(JobStore(settings.Store).Runs(no).size(), 1u) << no;
  }
  EXPECT_EQ(queueOrder, queued);
  a.Kill(SIGTERM);
  b.Kill(SIGTERM);
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
}

// A job that crashes or hangs costs its own run; the daemon goes on serving and running.
TEST_F(DaemonTest, ACrashingOrHangingJobDoesNotTakeTheDaemonDown) {
  Daemon d(Args("site-a", {"--time-limit", "0.3"}));
  const int port = d.Port();
  ASSERT_GT(port, 0) << d.Log();
  auto c = Connect(port);
  TRequestSpec crash;
  crash.Program = "CRASHJOB";
  crash.Mode = 1;
  crash.Values = {Variant(folder.File("crash.txt"))};
  TRequestSpec hang;
  hang.Program = "SLEEPJOB";
  hang.Mode = 1;
  hang.Values = {Variant(folder.File("hang.txt")), Variant("60000")};
  const std::string crashed = Submit(*c, crash), hung = Submit(*c, hang);
  ASSERT_TRUE(WaitFinished({crashed, hung})) << d.Log();
  JobStore store(settings.Store);
  EXPECT_EQ(store.Runs(crashed)[0].Message.rfind("The job ended abnormally with signal 11", 0), 0u);
  EXPECT_EQ(store.Runs(hung)[0].Message,
            "The job ran longer than its time limit of 300 ms and was stopped");

  EXPECT_EQ(c->AppServer().Call("SQLType").AsInteger(), 0) << "the same connection still answers";
  TRequestSpec ok;
  ok.Mode = 1;
  ok.Values = {Variant(folder.File("done.txt"))};
  const std::string after = Submit(*c, ok);
  ASSERT_TRUE(WaitFinished({after})) << d.Log();
  EXPECT_EQ(store.Runs(after)[0].Status, RunStatus::Succeeded);
  d.Kill(SIGTERM);
  EXPECT_EQ(d.Wait(), 0);
}

// SIGTERM stops the daemon at once when it may not wait: the running jobs (a scheduled one and
// a client's direct run) are stopped and their claims given back, so they can run again.
TEST_F(DaemonTest, SigtermGivesBackTheClaimsItCannotFinish) {
  Daemon d(Args("site-a"));
  const int port = d.Port();
  ASSERT_GT(port, 0) << d.Log();
  TRequestSpec r;
  r.Program = "SLEEPJOB";
  r.Mode = 1;
  r.Values = {Variant(folder.File("done.txt")), Variant("60000")};
  const std::string no = Submit(*Connect(port), r);
  ASSERT_TRUE(WaitForFile(folder.File("done.txt.started"))) << d.Log();
  // A client's direct run of a job that sleeps as well.
  auto client = Connect(port);
  TRequestSpec direct = r;
  direct.Values = {Variant(folder.File("direct.txt")), Variant("60000")};
  const std::string registered =
      client->AppServer().Call("Request1", {MakeRequest(direct), Variant("PC01")}).AsAnsi();
  std::thread exec([&] {
    std::vector<Variant> args = {Variant(registered),
                                 Variant("SLEEPJOB"),
                                 Variant(""),
                                 Variant("DEMO"),
                                 Variant("796"),
                                 Variant("SLEEPJOBS.Class1"),
                                 Variant("B"),
                                 Variant("QRNSYS"),
                                 MakeRequest(direct)[2],
                                 Variant(1),
                                 Variant(registered.substr(0, 8) + "0001"),
                                 Variant(3)};
    EXPECT_THROW(client->AppServer().Call("ExecSvrDLL", args, {}), automation::Error);
  });
  ASSERT_TRUE(WaitForFile(folder.File("direct.txt.started"))) << d.Log();
  const auto start = Clock::now();
  d.Kill(SIGTERM);
  EXPECT_EQ(d.Wait(), 0) << d.Log();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  exec.join();
  EXPECT_EQ(JobStore(settings.Store).FindJob(registered)->State, JobState::Registered);
  EXPECT_EQ(JobStore(settings.Store).Runs(registered).at(0).Status, RunStatus::Interrupted);
  const std::optional<TJob> job = JobStore(settings.Store).FindJob(no);
  EXPECT_EQ(job->State, JobState::Waiting);
  const std::vector<TRun> runs = JobStore(settings.Store).Runs(no);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Status, RunStatus::Interrupted);
  EXPECT_EQ(runs[0].Message, "The run was stopped because the job server is stopping");
}

TEST_F(DaemonTest, HelpPrintsTheSettingsGrantStoresRightsAndBadOptionsAreRefused) {
  int status = -1;
  const std::string text = test::DaemonSays(
      "--help --port 7000 --workers 4 --time-limit=90 --erp-database "
      "'Driver=FreeTDS;Server=db1;UID=sa;PWD={s;cret}'",
      &status);
  EXPECT_EQ(status, 0);
  for (const char* line : {"Usage: qzlb27-jobserver", "  port           7000\n",
                           "  workers        4\n", "  time-limit     90 s\n", "--store TEXT",
                           "  erp-database   Driver=FreeTDS;Server=db1;UID=sa;PWD=***\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("cret"), std::string::npos) << "the password is not shown";

  Daemon grant({"--store", settings.Store, "--grant", "796,QZLB27,YYYYYYYN,MA001 IN,A,B"});
  EXPECT_EQ(grant.Wait(), 0) << grant.Log();
  const std::optional<TRights> rights = JobStore(settings.Store).FindRights("796", "QZLB27");
  ASSERT_TRUE(rights.has_value());
  EXPECT_EQ(rights->Rights, "YYYYYYYN");
  EXPECT_EQ(rights->BaseLimit, "MA001 IN");
  EXPECT_EQ(rights->LimitParams, (std::vector<std::string>{"A", "B"}));

  Daemon bad({"--workers", "none"});
  EXPECT_EQ(bad.Wait(), 2);
  EXPECT_TRUE(bad.WaitFor("--workers needs a number")) << bad.Log();
}

}  // namespace
}  // namespace jobserver
