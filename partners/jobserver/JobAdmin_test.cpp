/*
 * Tests listing, cancelling and retrying jobs on a store that SetUp fills by submitting requests
 * to a TdmReportCounter. A TJobScheduler runs those jobs on a clock the tests move, through a run
 * callback that records and fails runs on demand. JobAdminTest calls the store functions directly.
 * AdminCallsTest makes the same calls through ServerAdministration, both in process and over a
 * loopback socket, and compares them with StoreAdministration. It also checks that only the
 * server's administrator key is accepted. Many expectations depend on the order in which SetUp
 * submits and runs the five jobs.
 */
#include "JobAdmin.h"

#include <gtest/gtest.h>

#include "JobRequest.h"
#include "ReportCounter.h"
#include "Scheduler.h"
#include "automation/ClassRegistry.h"
#include "net/DispatchServer.h"
#include "net/SocketConnection.h"
#include "testdata/TestKit.h"

namespace jobserver {
namespace {

using automation::VarArrayOf;
using automation::Variant;
using test::MakePeriodic;
using test::MakeRequest;
using test::Moment;
using test::TempFolder;
using test::TRequestSpec;

// A store with a failed queued job, a periodic job whose first run fails, two queued jobs that
// wait and a job registered for direct processing; a scheduler on a clock the test moves, whose
// job runs are recorded and fail for the document "FAIL" or a run date the test names.
class JobAdminTest : public ::testing::Test {
 protected:
  TempFolder folder;
  TJobServerSettings settings = test::TestSettings(folder);
  // The start of the test clock, 2024-05-01 10:00. The tests move it to make runs due.
  double now = Moment(2024, 5, 1, 10);
  std::vector<std::string> ran;  // "<job number> <option 2>" of each run
  // Run dates whose runs fail. It starts with the periodic job's first run date, so that run fails
  // unless a test clears the list.
  std::vector<std::string> failDates = {"20240502"};
  std::unique_ptr<TJobScheduler> scheduler;
  std::unique_ptr<JobStore> store;
  // Job numbers in submission order, which is also the order ListJobs returns them in.
  std::string failed, periodic, queued1, queued2, direct;

  // The run callback takes option 2 of the run (args[3][2]) as the document or run date. It
  // records the run and fails it when that value is "FAIL" or appears in failDates.
  void SetUp() override {
    settings.AdminKey = "k3y";
    TRunContext c;
    c.Settings = settings;
    c.Clock = [this] { return now; };
    c.Run = [this](const std::string&, const Variant& args, const TJobRunOptions&) {
      const std::string option = args[3][2].AsAnsi();
      ran.push_back(args[0].AsAnsi() + " " + option);
      const bool fail = option == "FAIL" ||
                        std::find(failDates.begin(), failDates.end(), option) != failDates.end();
      return TJobRunOutcome{!fail, false, fail ? "The document is locked" : "done"};
    };
    scheduler = std::make_unique<TJobScheduler>(c);
    store = std::make_unique<JobStore>(settings.Store);

    // The failing job is submitted and run on its own first, so it is already Finished with Result
    // "F" before the other jobs exist.
    failed = Submit(Queued("FAIL"));
    ASSERT_EQ(scheduler->RunDue(), 1);
    TRequestSpec r;
    r.Values = {Variant("out.txt"), Variant("20000101")};
    // A daily job at 06:00 with range {start 20240502, kind 1, count "3"}, meaning three runs. The
    // count is given as a text, which ReadInt also accepts.
    periodic = Submit(MakePeriodic(r, "06:00", MakeDayPeriod("1"),
                                   VarArrayOf({Variant("20240502"), Variant(1), Variant("3")}),
                                   {MakeSingleDateRule("ed2", DateShift{}, "D", "2")}));
    queued1 = Submit(Queued("A"));
    queued2 = Submit(Queued("B"));
    // Submitted through Request1 instead of Request; the listing test shows that this leaves the
    // job Registered as a Direct job.
    direct = Server().Call("Request1", {Queued("C"), Variant("PC1")}).AsAnsi();
    // Forgets the setup run so each test sees only its own runs.
    ran.clear();
  }

  static Variant Queued(const char* document) {
    TRequestSpec r;
    r.Values = {Variant("out.txt"), Variant(document)};
    return MakeRequest(r);
  }
  // Each call makes a new server object that shares the fixture's settings and clock.
  Variant Server() {
    return Variant(std::make_shared<TdmReportCounter>(settings, [this] { return now; }));
  }
  std::string Submit(const Variant& request) {
    const std::string no = Server().Call("Request", {request}).AsAnsi();
    // A refused request is answered with "ERROR" instead of a job number.
    EXPECT_NE(no, "ERROR");
    return no;
  }
  // Only for numbers the test knows exist, since the optional is dereferenced without a check.
  TJob Job(const std::string& no) { return *store->FindJob(no); }
};

// Queued jobs are due at submission time (10:00) and the periodic job at its first run. The
// finished job and the registered job have no due moment, which MomentText shows as "".
TEST_F(JobAdminTest, ListsEveryJobWithItsStateAndNextRun) {
  const std::vector<TJobLine> lines = ListJobs(*store);
  ASSERT_EQ(lines.size(), 5u);
  struct {
    std::string no;
    JobKind kind;
    JobState state;
    const char* result;
    const char* due;
  } expected[] = {
      {failed, JobKind::Queue, JobState::Finished, "F", ""},
      {periodic, JobKind::Periodic, JobState::Waiting, "", "2024-05-02 06:00:00"},
      {queued1, JobKind::Queue, JobState::Waiting, "", "2024-05-01 10:00:00"},
      {queued2, JobKind::Queue, JobState::Waiting, "", "2024-05-01 10:00:00"},
      {direct, JobKind::Direct, JobState::Registered, "", ""},
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].JobNo, expected[i].no);
    EXPECT_EQ(lines[i].Kind, expected[i].kind) << i;
    EXPECT_EQ(lines[i].State, expected[i].state) << i;
    EXPECT_EQ(lines[i].Result, expected[i].result) << i;
    EXPECT_EQ(MomentText(lines[i].DueAt), expected[i].due) << i;
    EXPECT_EQ(lines[i].ProgramCode, "OKJOB");
    EXPECT_EQ(lines[i].UserCode, "796");
  }
  EXPECT_EQ(lines[0].LastMessage, "The document is locked");
  EXPECT_EQ(lines[0].Runs, 1);
}

TEST_F(JobAdminTest, ACancelledJobIsNeverRunAndTheQueueGoesOn) {
  EXPECT_EQ(CancelJob(*store, queued1), "");
  EXPECT_EQ(CancelJob(*store, periodic), "");
  // With queued1 cancelled, the single due run goes to queued2.
  EXPECT_EQ(scheduler->RunDue(), 1);
  EXPECT_EQ(ran, std::vector<std::string>{queued2 + " B"}) << "the next queued job moved up";

  // By 2024-05-09 every run of the periodic job would be due, yet nothing runs and NextDue is 0
  // because cancelling cleared DUEAT.
  now = Moment(2024, 5, 9);  // every run of the periodic job would be due by now
  EXPECT_EQ(scheduler->RunDue(), 0);
  EXPECT_EQ(Job(periodic).State, JobState::Cancelled);
  EXPECT_EQ(Job(periodic).DueAt, 0);
  EXPECT_EQ(store->NextDue(), 0);

  // A registered direct job cancelled is no longer run for its client.
  EXPECT_EQ(CancelJob(*store, direct), "");
  EXPECT_FALSE(store->ClaimRegistered(direct, "client", now, now + 1));

  // Each refusal names its reason, including for a number that was never issued.
  EXPECT_EQ(CancelJob(*store, queued1), "The job " + queued1 + " is cancelled already");
  EXPECT_EQ(CancelJob(*store, failed), "The job " + failed + " has nothing more to run");
  EXPECT_EQ(CancelJob(*store, "20240501999999"), "The job 20240501999999 does not exist");
}

TEST_F(JobAdminTest, ARunningJobIsNotCancelledAndItsRunStillEnds) {
  // Claims a due job directly under another owner name, so it is Running without the scheduler
  // taking part.
  const std::vector<TDueJob> due = store->DueJobs(now, 16);
  ASSERT_FALSE(due.empty());
  const std::optional<TClaim> claim = store->Claim(due[0], "other-server", now, now + 1);
  ASSERT_TRUE(claim);
  EXPECT_EQ(CancelJob(*store, claim->JobNo),
            "The job " + claim->JobNo + " is running; cancel it when its run has ended");
  EXPECT_EQ(RetryJob(*store, claim->JobNo, now), "The job " + claim->JobNo + " is running");
  // Finish still succeeds because the refused cancel changed neither CLAIM nor the state.
  EXPECT_TRUE(store->Finish(*claim, true, "done", now, 0));
}

// Cancelling both waiting queued jobs leaves only the retried job for the scheduler.
TEST_F(JobAdminTest, ARetriedQueuedJobRunsAgainAtOnce) {
  EXPECT_EQ(CancelJob(*store, queued1), "");
  EXPECT_EQ(CancelJob(*store, queued2), "");
  now += 1.0 / 24;
  EXPECT_EQ(RetryJob(*store, failed, now), "");
  EXPECT_EQ(Job(failed).State, JobState::Waiting);
  EXPECT_EQ(MomentText(Job(failed).DueAt), MomentText(now));

  failDates.clear();
  ran.clear();
  EXPECT_EQ(scheduler->RunDue(), 1);
  // The document is still "FAIL", so clearing failDates does not stop this run from failing.
  ASSERT_EQ(ran, std::vector<std::string>{failed + " FAIL"});
  // The document stays "FAIL", so the run fails again: its second run is recorded beside the
  // first.
  const std::vector<TRun> runs = store->Runs(failed);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Status, RunStatus::Failed);
  EXPECT_EQ(runs[1].Status, RunStatus::Failed);
  EXPECT_EQ(Job(failed).State, JobState::Finished);
  // The retry took RUNS from 1 to 0, and the repeated run brought it back to 1.
  EXPECT_EQ(Job(failed).Runs, 1) << "the failed run was made again, not once more";
}

TEST_F(JobAdminTest, ARetriedPeriodicRunIsMadeForItsOwnDateAndTheRangeIsKept) {
  EXPECT_EQ(CancelJob(*store, queued1), "");
  EXPECT_EQ(CancelJob(*store, queued2), "");
  // The first periodic run, at 2024-05-02 06:00, fails because its date is in failDates. The job
  // then waits for 2024-05-03.
  now = Moment(2024, 5, 2, 6);
  EXPECT_EQ(scheduler->RunDue(), 1);
  EXPECT_EQ(ran, std::vector<std::string>{periodic + " 20240502"});
  EXPECT_EQ(Job(periodic).Result, "F");
  EXPECT_EQ(MomentText(Job(periodic).DueAt), "2024-05-03 06:00:00");

  now = Moment(2024, 5, 2, 12);
  failDates.clear();
  // Retrying at 12:00 sets the job due at 2024-05-02 06:00, which has passed. The next RunDue
  // makes that run with its own date and then restores the next due moment.
  EXPECT_EQ(RetryJob(*store, periodic, now), "");
  EXPECT_EQ(scheduler->RunDue(), 1);
  EXPECT_EQ(ran.back(), periodic + " 20240502") << "the failed run's date, not today's";
  EXPECT_EQ(MomentText(Job(periodic).DueAt), "2024-05-03 06:00:00") << "the period goes on";
  // The retried run succeeded, so a second retry is refused.
  EXPECT_EQ(RetryJob(*store, periodic, now), "The last run of job " + periodic + " did not fail");

  // The runs for 05-03 and 05-04 follow. With the retried run not counted twice, the count of 3
  // ends the job after 05-04.
  for (const double at : {Moment(2024, 5, 3, 6), Moment(2024, 5, 4, 6)}) {
    now = at;
    EXPECT_EQ(scheduler->RunDue(), 1) << MomentText(at);
  }
  now = Moment(2024, 5, 10);
  EXPECT_EQ(scheduler->RunDue(), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{periodic + " 20240502", periodic + " 20240502",
                                           periodic + " 20240503", periodic + " 20240504"}));
  EXPECT_EQ(Job(periodic).State, JobState::Finished);
  EXPECT_EQ(Job(periodic).Runs, 3) << "three runs, as the range asks";
}

// Each refusal branch of RetryJob is reached in turn: never run, cancelled, succeeded, direct and
// unknown.
TEST_F(JobAdminTest, RetryRefusesWhatHasNoFailedRun) {
  EXPECT_EQ(RetryJob(*store, queued1, now), "The job " + queued1 + " has not run yet");
  EXPECT_EQ(CancelJob(*store, queued1), "");
  EXPECT_EQ(RetryJob(*store, queued1, now), "The job " + queued1 + " is cancelled");
  EXPECT_EQ(scheduler->RunDue(), 1);  // queued2 succeeds
  EXPECT_EQ(RetryJob(*store, queued2, now), "The last run of job " + queued2 + " did not fail");
  EXPECT_EQ(RetryJob(*store, direct, now),
            "The job " + direct + " was processed directly by its client; submit it again there");
  EXPECT_EQ(RetryJob(*store, "x", now), "The job x does not exist");
}

// The administration calls answer what the store says, in process and over a loopback
// connection, and only to a caller that names the server's key.
enum class Reach { InProcess, Loopback };

class AdminCallsTest : public JobAdminTest, public ::testing::WithParamInterface<Reach> {
 protected:
  net::DispatchServer server{[] {
    net::ServerOptions o;
    o.classNames = {kReportCounterClass};
    return o;
  }()};
  std::unique_ptr<net::SocketConnection> connection;

  // The connection is closed before the server stops. The class is unregistered so the next test
  // can register it again with its own settings.
  void TearDown() override {
    connection.reset();
    server.Stop();
    automation::UnregisterClass(kReportCounterClass);
  }
  // In process, the server object is returned directly. Over loopback, the class is registered
  // with a factory using settings s, the server listens on port 0 (any free port), and the
  // connection's AppServer is returned.
  Variant Remote(const TJobServerSettings& s) {
    if (GetParam() == Reach::InProcess)
      return Variant(std::make_shared<TdmReportCounter>(s, [this] { return now; }));
    automation::RegisterClass(kReportCounterClass, [this, s] {
      return std::make_shared<TdmReportCounter>(s, [this] { return now; });
    });
    server.Listen("127.0.0.1", 0);
    connection = std::make_unique<net::SocketConnection>();
    connection->SetAddress("127.0.0.1");
    connection->SetPort(server.Port());
    connection->SetServerName(kReportCounterClass);
    connection->Open();
    return connection->AppServer();
  }
};

// The remote list must match the store's list field by field and in the same order.
TEST_P(AdminCallsTest, AnswerAsTheStoreDoes) {
  auto remote = ServerAdministration(Remote(settings), "k3y");
  auto local = StoreAdministration(*store, [this] { return now; });
  const std::vector<TJobLine> lines = remote->Jobs(), stored = local->Jobs();
  ASSERT_EQ(lines.size(), stored.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].JobNo, stored[i].JobNo);
    EXPECT_EQ(lines[i].Kind, stored[i].Kind);
    EXPECT_EQ(lines[i].State, stored[i].State);
    EXPECT_EQ(lines[i].Result, stored[i].Result);
    EXPECT_EQ(MomentText(lines[i].DueAt), MomentText(stored[i].DueAt));
    EXPECT_EQ(lines[i].LastMessage, stored[i].LastMessage);
  }
  const std::optional<TJob> job = remote->Job(periodic);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->Kind, JobKind::Periodic);
  EXPECT_EQ(job->Request, store->FindJob(periodic)->Request) << "the whole request travels";
  EXPECT_FALSE(remote->Job("20240501999999"));
  // A 7.0 job's notification mode travels with it, and so do those it tells.
  Variant request = Queued("D");
  // Environment entry 12 holds the number 2, which the request check reads as a notification mode
  // and maps to receivers for the request's user.
  request[0][12] = Variant(2);
  const std::string told = Submit(request);
  EXPECT_EQ(remote->Job(told)->NotifyMode, 2);
  EXPECT_FALSE(Job(told).Receivers.empty());
  EXPECT_EQ(remote->Job(told)->Receivers, Job(told).Receivers);
  const std::vector<TRun> runs = remote->Runs(failed);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Status, RunStatus::Failed);
  EXPECT_EQ(runs[0].Message, "The document is locked");
  EXPECT_TRUE(remote->Runs(queued1).empty());

  EXPECT_EQ(remote->Cancel(queued1), "");
  EXPECT_EQ(Job(queued1).State, JobState::Cancelled);
  EXPECT_EQ(remote->Cancel(queued1), "The job " + queued1 + " is cancelled already");
  EXPECT_EQ(remote->Retry(failed), "");
  EXPECT_EQ(Job(failed).State, JobState::Waiting);
}

// Keys that differ by length, by a trailing space or by letter case are all refused. The refused
// Cancel leaves queued1 waiting.
TEST_P(AdminCallsTest, NeedTheServersKey) {
  const Variant withKey = Remote(settings);
  for (const char* key : {"", "k3", "k3y ", "K3Y"}) {
    try {
      ServerAdministration(withKey, key)->Jobs();
      ADD_FAILURE() << "key '" << key << "' was taken";
    } catch (const automation::Error& e) {
      EXPECT_STREQ(e.what(), "The administrator key is not this job server's") << key;
    }
    EXPECT_THROW(ServerAdministration(withKey, key)->Cancel(queued1), automation::Error);
  }
  EXPECT_EQ(Job(queued1).State, JobState::Waiting);
}

// A server with an empty administrator key refuses administration calls even when they bring an
// empty key.
TEST_P(AdminCallsTest, AServerWithoutAKeyTakesNone) {
  TJobServerSettings keyless = settings;
  keyless.AdminKey.clear();
  try {
    ServerAdministration(Remote(keyless), "")->Jobs();
    ADD_FAILURE() << "a server without a key answered";
  } catch (const automation::Error& e) {
    EXPECT_STREQ(e.what(), "This job server takes no administration calls");
  }
}

// Gives the two instances readable names in the test output.
INSTANTIATE_TEST_SUITE_P(Reach, AdminCallsTest,
                         ::testing::Values(Reach::InProcess, Reach::Loopback),
                         [](const ::testing::TestParamInfo<Reach>& info) {
                           return info.param == Reach::InProcess ? "InProcess" : "Loopback";
                         });

}  // namespace
}  // namespace jobserver
