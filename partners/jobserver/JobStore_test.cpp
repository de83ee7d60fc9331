#include "JobStore.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <thread>

#include "JobRequest.h"
#include "Scheduler.h"
#include "db/Connection.h"
#include "testdata/TestKit.h"

namespace jobserver {
namespace {

using automation::Variant;
using test::Moment;
using test::TempFolder;

TJob WaitingJob(JobKind kind, double due) {
  TJob job;
  job.Kind = kind;
  job.State = JobState::Waiting;
  job.ProgramCode = "OKJOB";
  job.ProgramType = "B";
  job.UserCode = "796";
  job.Request = automation::VarArrayOf({Variant(u"\u9000\u8d27"), Variant(1)});
  job.DueAt = due;
  return job;
}

class JobStoreTest : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string connection = test::TestSettings(folder).Store;
};

TEST_F(JobStoreTest, JobNumbersBeginWithTheDayAndCountWithinIt) {
  JobStore store(connection);
  const double may6 = Moment(2024, 5, 6, 9);
  EXPECT_EQ(store.AddJob(WaitingJob(JobKind::Queue, may6), may6), "20240506000001");
  EXPECT_EQ(store.AddJob(WaitingJob(JobKind::Queue, may6), may6), "20240506000002");
  EXPECT_EQ(store.AddJob(WaitingJob(JobKind::Queue, may6), Moment(2024, 5, 7)), "20240507000001");
  // What was committed is there for a new connection, request and all.
  JobStore again(connection);
  const std::optional<TJob> job = again.FindJob("20240506000002");
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->Request, automation::VarArrayOf({Variant(u"\u9000\u8d27"), Variant(1)}));
  EXPECT_EQ(job->DueAt, may6);
  EXPECT_EQ(job->State, JobState::Waiting);
  EXPECT_EQ(MomentText(job->CreatedAt), "2024-05-06 09:00:00");
}

// A store made before jobs kept their notification mode: read as it is, its jobs have none; a
// server opening it adds the column, and the jobs it keeps from then on carry their mode.
TEST_F(JobStoreTest, AnOlderStoreGetsTheNotificationModeWhenAServerOpensIt) {
  const double may6 = Moment(2024, 5, 6, 9);
  std::string before;
  {
    JobStore store(connection);
    before = store.AddJob(WaitingJob(JobKind::Queue, may6), may6);
  }
  auto hasColumn = [this] {
    db::Connection c(connection);
    db::Statement q = c.Query("PRAGMA table_info(JSJOB)");
    while (q.Next())
      if (q.AsString("name") == "NOTIFYMODE") return true;
    return false;
  };
  db::Connection(connection).Execute("ALTER TABLE JSJOB DROP COLUMN NOTIFYMODE");
  ASSERT_FALSE(hasColumn());

  {
    const std::unique_ptr<JobStore> reader = JobStore::OpenExisting(connection);
    const std::optional<TJob> job = reader->FindJob(before);
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->NotifyMode, 0);
  }
  EXPECT_FALSE(hasColumn()) << "reading a store changes nothing in it";

  std::string after;
  {
    JobStore store(connection);
    EXPECT_TRUE(hasColumn());
    EXPECT_EQ(store.FindJob(before)->NotifyMode, 0);
    TJob job = WaitingJob(JobKind::Queue, may6);
    job.NotifyMode = 4;
    after = store.AddJob(job, may6);
  }
  JobStore again(connection);  // the column is there already
  EXPECT_EQ(again.FindJob(after)->NotifyMode, 4);
  EXPECT_EQ(again.FindJob(before)->NotifyMode, 0);
}

// Daemons started together open a store that does not exist yet: each of them gets it, tables
// and all, instead of one failing with "database is locked".
TEST(JobStoreOpening, ServersOpeningANewStoreAtOnceAllGetIt) {
  for (int round = 0; round < 10; ++round) {
    TempFolder folder;
    const std::string connection = db::SqliteConnectionString(folder.Path() + "/JobServer.db");
    std::vector<std::thread> threads;
    std::vector<std::string> failures(3);
    for (int t = 0; t < 3; ++t)
      threads.emplace_back([&, t] {
        try {
          JobStore store(connection);
        } catch (const std::exception& e) {
          failures[t] = e.what();
        }
      });
    for (std::thread& thread : threads) thread.join();
    for (const std::string& failure : failures) EXPECT_EQ(failure, "") << "round " << round;
  }
}

// Servers on one store draw job numbers at the same time: every number is drawn once.
TEST_F(JobStoreTest, NumbersDrawnAtOnceByManyConnectionsAreUnique) {
  { JobStore first(connection); }  // the tables exist before the race
  std::vector<std::thread> threads;
  std::vector<std::vector<std::string>> drawn(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      JobStore store(connection);
      for (int i = 0; i < 15; ++i)
        drawn[static_cast<size_t>(t)].push_back(
            store.AddJob(WaitingJob(JobKind::RealTime, Moment(2024, 5, 6)), Moment(2024, 5, 6)));
    });
  for (std::thread& t : threads) t.join();
  std::set<std::string> all;
  for (const auto& list : drawn) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), 60u);
  EXPECT_EQ(*all.rbegin(), "20240506000060");
}

// Two claimers see the same due job: one wins, the other is told so; the loser's stale view
// can never claim it again.
TEST_F(JobStoreTest, ADueJobIsClaimedByOneClaimerOnly) {
  JobStore a(connection), b(connection);
  const double now = Moment(2024, 5, 6, 9);
  const std::string no = a.AddJob(WaitingJob(JobKind::RealTime, now), now);
  const std::vector<TDueJob> seenByA = a.DueJobs(now, 10), seenByB = b.DueJobs(now, 10);
  ASSERT_EQ(seenByA.size(), 1u);
  ASSERT_EQ(seenByB.size(), 1u);
  const auto won = a.Claim(seenByA[0], "A", now, now + 1);
  ASSERT_TRUE(won.has_value());
  EXPECT_FALSE(b.Claim(seenByB[0], "B", now, now + 1).has_value());
  EXPECT_EQ(won->RunNo, 1);
  EXPECT_TRUE(b.DueJobs(now, 10).empty()) << "a running job is not due";

  ASSERT_TRUE(a.Finish(*won, true, "done", now + 0.001, 0));
  const std::optional<TJob> job = b.FindJob(no);
  EXPECT_EQ(job->State, JobState::Finished);
  EXPECT_EQ(job->Runs, 1);
  EXPECT_EQ(job->Result, "S");
  const std::vector<TRun> runs = b.Runs(no);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Status, RunStatus::Succeeded);
  EXPECT_EQ(runs[0].Message, "done");
  EXPECT_EQ(runs[0].Owner, "A");
  EXPECT_FALSE(a.Finish(*won, true, "again", now, 0)) << "a finished claim cannot finish twice";
}

// A claim whose lease ran out is given back and taken by another server; the first holder can
// then neither renew nor finish it.
TEST_F(JobStoreTest, AnExpiredClaimIsGivenBackAndTheOldHolderLosesIt) {
  JobStore a(connection), b(connection);
  const double now = Moment(2024, 5, 6, 9);
  const std::string no = a.AddJob(WaitingJob(JobKind::Queue, now), now);
  const auto first = a.Claim(a.DueJobs(now, 1)[0], "A", now, now + 60.0 / 86400);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(b.ReleaseExpiredClaims("lost", now + 30.0 / 86400), 0) << "the lease still holds";
  EXPECT_EQ(b.ReleaseExpiredClaims("lost", now + 61.0 / 86400), 1);
  const auto second =
      b.Claim(b.DueJobs(now + 62.0 / 86400, 1)[0], "B", now + 62.0 / 86400, now + 1);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->RunNo, 2);
  EXPECT_FALSE(a.Renew(*first, now + 1));
  EXPECT_FALSE(a.Finish(*first, true, "late", now + 0.01, 0));
  ASSERT_TRUE(b.Finish(*second, true, "done", now + 0.01, 0));
  const std::vector<TRun> runs = a.Runs(no);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Status, RunStatus::Interrupted);
  EXPECT_EQ(runs[0].Message, "lost");
  EXPECT_EQ(runs[1].Status, RunStatus::Succeeded);
  EXPECT_EQ(a.FindJob(no)->Runs, 1);
}

// A server that starts again under its name gives back what it held when it stopped.
TEST_F(JobStoreTest, AServerStartingAgainReleasesItsOwnClaims) {
  JobStore store(connection);
  const double now = Moment(2024, 5, 6, 9);
  const std::string mine = store.AddJob(WaitingJob(JobKind::RealTime, now), now);
  const std::string theirs = store.AddJob(WaitingJob(JobKind::RealTime, now), now);
  for (const TDueJob& due : store.DueJobs(now, 10))
    ASSERT_TRUE(store.Claim(due, due.JobNo == mine ? "me" : "other", now, now + 1));
  EXPECT_EQ(store.ReleaseOwnerClaims("me", "stopped", now), 1);
  EXPECT_EQ(store.FindJob(mine)->State, JobState::Waiting);
  EXPECT_EQ(store.FindJob(mine)->DueAt, now) << "due again at once";
  EXPECT_EQ(store.FindJob(theirs)->State, JobState::Running);
}

// A claim and the row of its run are one commit. A claimer that dies between the two (here the
// row of its run cannot be written: a row of that number is in the way) leaves the job as it
// was, not a job with one attempt more and no run of that number.
TEST_F(JobStoreTest, AClaimAndTheRowOfItsRunAreOneCommit) {
  JobStore store(connection);
  const double now = Moment(2024, 5, 6, 9);
  TJob direct = WaitingJob(JobKind::Direct, 0);
  direct.State = JobState::Registered;
  const std::string scheduled = store.AddJob(WaitingJob(JobKind::RealTime, now), now);
  const std::string registered = store.AddJob(direct, now);
  const struct {
    const std::string& jobNo;
    std::function<std::optional<TClaim>()> claim;
    JobState before;
  } cases[] = {
      {scheduled, [&] { return store.Claim(store.DueJobs(now, 1).at(0), "A", now, now + 1); },
       JobState::Waiting},
      {registered, [&] { return store.ClaimRegistered(registered, "A", now, now + 1); },
       JobState::Registered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jobNo);
    db::Connection blocker(connection);
    blocker.Execute(
        "INSERT INTO JSRUN (JOBNO, RUNNO, RUNDATE, STARTED, ENDED, STATUS, MESSAGE, OWNER) "
        "VALUES (:JOBNO, 1, '', '', '', 'X', 'in the way', 'X')",
        {{"JOBNO", Variant(c.jobNo)}});
    EXPECT_THROW(c.claim(), db::Error);
    std::optional<TJob> job = store.FindJob(c.jobNo);
    EXPECT_EQ(job->State, c.before);
    EXPECT_EQ(job->Attempts, 0);
    EXPECT_EQ(job->Claim, 0);
    EXPECT_TRUE(job->Owner.empty());

    blocker.Execute("DELETE FROM JSRUN WHERE JOBNO = :JOBNO", {{"JOBNO", Variant(c.jobNo)}});
    const std::optional<TClaim> claim = c.claim();
    ASSERT_TRUE(claim.has_value());
    EXPECT_EQ(claim->RunNo, 1);
    EXPECT_EQ(claim->Claim, 1);
    job = store.FindJob(c.jobNo);
    EXPECT_EQ(job->State, JobState::Running);
    EXPECT_EQ(job->Attempts, 1);
    const std::vector<TRun> runs = store.Runs(c.jobNo);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].RunNo, 1);
    EXPECT_EQ(runs[0].Status, RunStatus::Running);
    EXPECT_EQ(runs[0].Owner, "A");
  }
}

// A daemon's name is its own while it runs: a second daemon of the same name on this computer,
// or one whose name holds live claims made elsewhere, is refused; the name of a daemon that has
// ended is taken over.
TEST_F(JobStoreTest, ADaemonNameIsRefusedWhileItsDaemonRuns) {
  JobStore store(connection);
  const double now = Moment(2024, 5, 6, 9), minute = 60.0 / 86400;
  std::set<std::string> running;
  auto isRunning = [&running](std::string_view p) { return running.count(std::string(p)) > 0; };
  auto take = [&](const char* name, const char* computer, const char* process, double at) {
    return store.TakeDaemonName(name, computer, process, at, isRunning);
  };
  EXPECT_EQ(take("site-a", "pc1", "100:5", now), "");
  running.insert("100:5");
  EXPECT_EQ(take("site-a", "pc1", "100:5", now), "") << "the same process again";
  EXPECT_EQ(take("site-a", "pc1", "200:7", now),
            "The name 'site-a' is taken by the daemon running on this computer as process 100; "
            "give this daemon a name of its own (--name, [Job Server] Name)");
  EXPECT_EQ(take("site-b", "pc1", "200:7", now), "") << "another name";
  running.insert("200:7");

  // The daemon of site-a holds a claim, then dies.
  const std::string no = store.AddJob(WaitingJob(JobKind::RealTime, now), now);
  ASSERT_TRUE(store.Claim(store.DueJobs(now, 1).at(0), "site-a", now, now + minute));
  running.erase("100:5");
  // Elsewhere its live claim says a daemon may still run under the name.
  EXPECT_EQ(take("site-a", "pc2", "300:1", now),
            "The name 'site-a' holds 1 running claim(s) of a daemon on the computer pc1 until "
            "2024-05-06 09:01:00: another daemon runs under this name. Give this daemon a name of "
            "its own (--name, [Job Server] Name), or start it after that moment");
  // On its own computer it is seen to have ended: the name is taken over, claims and all.
  EXPECT_EQ(take("site-a", "pc1", "400:9", now), "");
  EXPECT_EQ(store.ReleaseOwnerClaims("site-a", "stopped", now), 1);
  EXPECT_EQ(store.FindJob(no)->State, JobState::Waiting);

  // A name that holds a live claim and was never recorded (a store of an older daemon).
  const auto claim = store.Claim(store.DueJobs(now, 1).at(0), "old-site", now, now + minute);
  ASSERT_TRUE(claim.has_value());
  EXPECT_NE(take("old-site", "pc1", "500:1", now).find("holds 1 running claim(s) of a daemon that "
                                                       "cannot be seen until 2024-05-06 09:01:00"),
            std::string::npos);
  EXPECT_EQ(take("old-site", "pc1", "500:1", now + 2 * minute), "") << "the lease ran out";

  // A daemon that stops gives its name back; another process's stop leaves it.
  store.ReleaseDaemonName("site-b", "pc1", "999:1");
  EXPECT_NE(take("site-b", "pc1", "600:1", now), "");
  store.ReleaseDaemonName("site-b", "pc1", "200:7");
  EXPECT_EQ(take("site-b", "pc1", "600:1", now), "");
}

// This process is running; a process that has ended, or another process given its number, is
// not.
TEST(DaemonProcess, AProcessIsKnownByItsNumberAndItsStart) {
  const std::string me = ProcessIdentity();
  EXPECT_TRUE(ProcessRunning(me)) << me;
  const std::string number = me.substr(0, me.find(':'));
  EXPECT_FALSE(ProcessRunning(number + ":1")) << "the number given again to another process";
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_FALSE(ProcessRunning(std::to_string(child) + ":" + me.substr(me.find(':') + 1)));
  EXPECT_FALSE(ProcessRunning("nonsense"));
}

// The queue runs one job at a time, oldest first; real-time jobs do not wait for it.
TEST_F(JobStoreTest, QueuedJobsRunOneAtATimeInTheirOrder) {
  JobStore store(connection);
  const double now = Moment(2024, 5, 6, 9);
  const std::string q1 = store.AddJob(WaitingJob(JobKind::Queue, now), now);
  const std::string q2 = store.AddJob(WaitingJob(JobKind::Queue, now), now);
  const std::string rt = store.AddJob(WaitingJob(JobKind::RealTime, now), now);
  std::vector<TDueJob> due = store.DueJobs(now, 10);
  ASSERT_EQ(due.size(), 2u) << "only the head of the queue is offered";
  EXPECT_EQ(due[0].JobNo, q1);
  EXPECT_EQ(due[1].JobNo, rt);
  // A stale view offering the second queued job cannot jump the queue.
  EXPECT_FALSE(store.Claim({q2, JobKind::Queue, 0, now}, "A", now, now + 1).has_value());
  const auto head = store.Claim(due[0], "A", now, now + 1);
  ASSERT_TRUE(head.has_value());
  EXPECT_FALSE(store.Claim({q2, JobKind::Queue, 0, now}, "B", now, now + 1).has_value())
      << "the queue is busy";
  EXPECT_TRUE(store.Claim(due[1], "B", now, now + 1).has_value()) << "real time goes at once";
  ASSERT_TRUE(store.Finish(*head, true, "", now, 0));
  due = store.DueJobs(now, 10);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].JobNo, q2);
  EXPECT_TRUE(store.Claim(due[0], "B", now, now + 1).has_value());
}

TEST_F(JobStoreTest, SchemesOfAUserAndProgram) {
  JobStore store(connection);
  const TScheme weekly{"Weekly", "796", "QZLB27", "20240501", "me01.text;", "PR01"};
  EXPECT_EQ(store.InsertScheme(weekly, false), "");
  TScheme changed = weekly;
  changed.Values = "PR02";
  EXPECT_EQ(store.InsertScheme(changed, false), "The scheme 'Weekly' already exists");
  EXPECT_EQ(store.Schemes("796", "QZLB27")[0].Values, "PR01") << "a refusal changes nothing";
  EXPECT_EQ(store.InsertScheme(changed, true), "");
  EXPECT_EQ(store.Schemes("796", "QZLB27")[0].Values, "PR02");
  EXPECT_EQ(store.InsertScheme({"weekly", "796", "QZLB27", "20240502", "", ""}, false), "")
      << "names differ by letter case";
  EXPECT_EQ(store.InsertScheme({"Weekly", "797", "QZLB27", "20240502", "", ""}, false), "")
      << "another user's name";
  EXPECT_EQ(store.Schemes("796", "QZLB27").size(), 2u);

  EXPECT_EQ(store.RenameScheme("Weekly", "weekly", "796", "QZLB27"),
            "The scheme 'weekly' already exists");
  EXPECT_EQ(store.RenameScheme("Weekly", " A ", "796", "QZLB27"), "");
  EXPECT_TRUE(store.SchemeExists(" A ", "796", "QZLB27"));
  EXPECT_EQ(store.RenameScheme("Gone", "B", "796", "QZLB27"), "The scheme 'Gone' does not exist");
  EXPECT_EQ(store.DeleteScheme(" A ", "796", "QZLB27"), "");
  EXPECT_EQ(store.DeleteScheme(" A ", "796", "QZLB27"), "The scheme ' A ' does not exist");
  EXPECT_FALSE(store.SchemeExists(" A ", "796", "QZLB27"));
}

// Schemes may live in another database (the ERP database, where the validator reads GENES).
TEST_F(JobStoreTest, SchemesInTheSchemeDatabase) {
  const std::string erp = db::SqliteConnectionString(folder.File("erp.db"));
  {
    JobStore store(connection, erp);
    EXPECT_EQ(store.InsertScheme({"Monthly", "796", "QZLB27", "20240501", "p", "v"}, false), "");
  }
  db::Connection c(erp);
  EXPECT_EQ(automation::VarToStr(c.QueryValue(
                "SELECT NCONDITION FROM GENES WHERE CREATOR = '796' AND PROGRAMME = 'QZLB27'")),
            "Monthly");
  EXPECT_TRUE(JobStore(connection).Schemes("796", "QZLB27").empty());
}

TEST_F(JobStoreTest, RightsFallBackToTheRowsForEveryone) {
  JobStore store(connection);
  EXPECT_FALSE(store.FindRights("796", "QZLB27").has_value());
  store.SetRights({"*", "*", "YYYYYYNN", "", {}});
  store.SetRights({"*", "QZLB27", "YYYYYYYN", "", {}});
  store.SetRights({"796", "QZLB27", "YYYYYYYY", "MA001", {"A", "B"}});
  EXPECT_EQ(store.FindRights("796", "QZLB27")->Rights, "YYYYYYYY");
  EXPECT_EQ(store.FindRights("796", "QZLB27")->LimitParams, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(store.FindRights("797", "QZLB27")->Rights, "YYYYYYYN");
  EXPECT_EQ(store.FindRights("797", "OTHER")->Rights, "YYYYYYNN");
  store.SetRights({"796", "QZLB27", "NNNNNNNN", "", {}});
  EXPECT_EQ(store.FindRights("796", "QZLB27")->Rights, "NNNNNNNN");
}

}  // namespace
}  // namespace jobserver
