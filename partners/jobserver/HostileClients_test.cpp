// Clients of the real daemon that try what they may not: act for a user who does not exist, has
// no rights or belongs to another company; lead the daemon to a library outside its work
// folders; finish, run or report another client's job or a run that never was; fill the store.
// Each daemon serves a demo ERP database and the tests' job libraries, copied into a work folder
// of its own beside a library the daemon must never load.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "JobRunner.h"
#include "JobStore.h"
#include "ReportCounter.h"
#include "db/Connection.h"
#include "db/ErpDatabase.h"
#include "net/InstallationKey.h"
#include "net/SocketConnection.h"
#include "testdata/DaemonProcess.h"
#include "testdata/TestKit.h"

namespace jobserver {
namespace {

namespace fs = std::filesystem;
using automation::Variant;
using Clock = std::chrono::steady_clock;
using test::DaemonProcess;
using test::MakeRequest;
using test::TempFolder;
using test::TRequestSpec;

// Who a call acts for.
struct Actor {
  std::string user, company;
};

class HostileClientTest : public ::testing::Test {
 protected:
  TempFolder folder;
  TJobServerSettings settings = test::TestSettings(folder);
  std::string keyFile = folder.File("JobServer.key");
  std::string erp = db::SqliteConnectionString(folder.File("QRNSYS.db"));
  std::string work = folder.File("a/b");           // the daemon's work folder
  std::string evil = folder.File("x/EVILS.so");    // a library outside it
  std::string evilDone = folder.File("evil.txt");  // what the evil library writes when it runs
  std::unique_ptr<DaemonProcess> daemon;
  int port = 0;

  void SetUp() override {
    net::MakeInstallationKey(keyFile);
    db::CreateErpDatabase(folder.File("QRNSYS.db"));
    fs::create_directories(work);
    fs::create_directories(folder.File("x"));
    for (const char* job : {"OKJOBS.so", "SLEEPJOBS.so"})
      fs::copy_file(fs::path(QZLB27_TESTJOB_DIR) / job, fs::path(work) / job);
    fs::copy_file(fs::path(QZLB27_TESTJOB_DIR) / "OKJOBS.so", evil);
    // A link in the work folder that leads out of it.
    fs::create_symlink(evil, fs::path(work) / "LINKS.so");
    JobStore store(settings.Store);
    store.SetRights({"0001", "*", "YYYYYYYY", "", {}});
    store.SetRights({"DS", "*", "YYYYYYYY", "", {}});
    store.SetRights({"1001", "*", "YYYYYYYY", "", {}});
    store.SetRights({"0003", "*", "NYYYYYYY", "", {}});  // no right to use a program
  }

  void Start(std::vector<std::string> more = {}, bool withErp = true) {
    std::vector<std::string> args = {
        "--address",   "127.0.0.1", "--port",     "0",  "--store",    settings.Store,
        "--name",      "hostile",   "--workers",  "2",  "--poll",     "0.05",
        "--stop-wait", "0",         "--work-dir", work, "--key-file", keyFile};
    if (withErp) args.insert(args.end(), {"--erp-database", erp});
    args.insert(args.end(), more.begin(), more.end());
    daemon = std::make_unique<DaemonProcess>(args);
    port = daemon->Port();
    ASSERT_GT(port, 0) << daemon->Log();
  }

  std::unique_ptr<net::SocketConnection> Connect() const {
    return test::KeyedConnection(keyFile, port);
  }

  static Variant Request(const Actor& who, TRequestSpec r) {
    Variant request = MakeRequest(r);
    request[0][4] = test::Wide(Variant(who.company));
    request[0][5] = test::Wide(Variant(who.user));
    return request;
  }

  // ExecSvrDLL with the module's twelve arguments; answers the error text, "" when it ran.
  static std::string Exec(net::SocketConnection& c, const std::string& jobNo,
                          const std::string& program, const Actor& who,
                          const std::vector<Variant>& values) {
    std::vector<Variant> v = {Variant()};
    v.insert(v.end(), values.begin(), values.end());
    std::vector<Variant> args = {
        Variant(jobNo),
        Variant(program),
        Variant(""),
        Variant(who.company),
        Variant(who.user),
        Variant(program + "S.Class1"),
        Variant("B"),
        Variant("QRNSYS"),
        automation::VarArrayOf(v),
        Variant(1),
        Variant(jobNo.substr(0, std::min<size_t>(8, jobNo.size())) + "0001"),
        Variant(3)};
    const bool byRef[12] = {true,  false, false, false, false, false,
                            false, false, true,  false, false, false};
    try {
      c.AppServer().Call("ExecSvrDLL", args, byRef);
      return "";
    } catch (const automation::Error& e) {
      return e.what();
    }
  }

  static bool Report(net::SocketConnection& c, const std::string& jobNo, const std::string& log,
                     std::optional<bool> succeeded = std::nullopt) {
    std::vector<Variant> args = {Variant(jobNo), Variant(log),
                                 Variant::FromDate(automation::Now())};
    if (succeeded) args.push_back(Variant(*succeeded));
    const bool byRef[4] = {true, false, false, false};
    return c.AppServer()
        .Call("UpdateStatus1", args, std::span<const bool>(byRef, args.size()))
        .AsBoolean();
  }

  int Tasks(const std::string& where = "1 = 1") const {
    db::Connection c(erp);
    return c.QueryValue("SELECT COUNT(*) FROM ADMTC WHERE " + where).AsInteger();
  }

  std::optional<TJob> Job(const std::string& no) const {
    return JobStore(settings.Store).FindJob(no);
  }

  bool WaitFinished(const std::string& no) const {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
      const std::optional<TJob> job = Job(no);
      if (job && job->State == JobState::Finished) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  static TRequestSpec Ok(const std::string& file, const std::string& value = "PR01") {
    TRequestSpec r;
    r.Values = {Variant(file), Variant(value)};
    return r;
  }
};

// A call is made for a user the ERP database knows, in a company that is the user's (any
// company for an administrator), on a program the user has rights on; every other gets one and
// the same refusal and nothing is stored or run. Schemes and rights name no company: a user
// keeps them whatever company the other calls name.
TEST_F(HostileClientTest, OnlyAKnownUserOfTheCompanyWithRightsIsServed) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const struct {
    Actor who;
    bool served;      // the job calls
    bool userServed;  // the calls without a company: schemes and rights
    const char* why;
  } cases[] = {
      {{"0001", "DEMO"}, true, true, "a user of the company with rights"},
      {{"DS", "DEMO2"}, true, true, "an administrator, in any company"},
      {{"1001", "DEMO2"}, true, true, "a user of the other company, in it"},
      {{"NOBODY", "DEMO"}, false, false, "not a user of the ERP database"},
      {{"0003", "DEMO"}, false, false, "no right to use the program"},
      {{"0001", "DEMO2"}, false, true, "another company than the user's"},
      {{"0001", "NOSUCH"}, false, true, "a company the installation does not have"},
      {{"0001", ""}, false, true, "no company at all"},
      {{"X\n[forged] Listening on", "DEMO"}, false, false, "a user that would write a log line"},
  };
  auto c = Connect();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.why);
    const std::string done = folder.File("done-" + k.who.user + "-" + k.who.company + ".txt");
    const std::string refusal = "The user '" + k.who.user + "' may not use the program 'OKJOB'";
    const std::size_t before = JobStore(settings.Store).JobNumbers().size();

    const std::string queued = c->AppServer().Call("Request", {Request(k.who, Ok(done))}).AsAnsi();
    const std::string registered =
        c->AppServer().Call("Request1", {Request(k.who, Ok(done)), Variant("PC01")}).AsAnsi();
    const std::string why = c->AppServer().Call("ErrorDescript").AsAnsi();
    const std::string ran = Exec(*c, "", "OKJOB", k.who, {Variant(done), Variant("PR01")});
    std::vector<Variant> scheme = {automation::VarArrayOf(
        {Variant("mine"), Variant(k.who.user), Variant("20240506"), Variant("OKJOB"),
         Variant("me01.text;"), Variant("PR01"), Variant(true)})};
    const bool byRef[1] = {true};
    const std::string saved = c->AppServer().Call("InsertConTable", scheme, byRef).AsAnsi();
    const Variant power = c->AppServer().Call(
        "GetPower", {automation::VarArrayOf(
                        {Variant("QRNSYS"), Variant(k.who.user), Variant("OKJOB"), Variant("")})});
    if (k.served) {
      EXPECT_EQ(queued.size(), 14u) << queued;
      EXPECT_EQ(registered.size(), 14u) << registered;
      EXPECT_EQ(ran, "");
      EXPECT_EQ(JobStore(settings.Store).JobNumbers().size(), before + 3);
    } else {
      EXPECT_EQ(queued, "ERROR");
      EXPECT_EQ(registered, "ERROR");
      EXPECT_EQ(why, refusal + " for the company '" + k.who.company + "'");
      EXPECT_EQ(ran, why);
      EXPECT_EQ(JobStore(settings.Store).JobNumbers().size(), before) << "nothing stored";
      EXPECT_FALSE(fs::exists(done)) << "nothing ran";
    }
    if (k.userServed) {
      EXPECT_EQ(saved, "");
      EXPECT_TRUE(power[0].AsBoolean());
    } else {
      EXPECT_EQ(saved, refusal);
      EXPECT_FALSE(power[0].AsBoolean()) << "answered as a user without rights";
      EXPECT_EQ(power[1].AsAnsi(), "QRNSYS," + k.who.user + ",OKJOB,");
    }
  }
  // The log tells the administrator which refusal it was.
  EXPECT_TRUE(
      daemon->WaitFor("Refused Request for user 'NOBODY', program 'OKJOB', company "
                      "'DEMO': the user is not one of the ERP database's"))
      << daemon->Log();
  EXPECT_TRUE(daemon->WaitFor("company 'DEMO2': the user's company is 'DEMO'")) << daemon->Log();
  EXPECT_TRUE(daemon->WaitFor("for user 'X\\x0A[forged] Listening on'")) << daemon->Log();
  EXPECT_EQ(daemon->Log().find("\n[forged]"), std::string::npos) << "a client wrote a log line";
}

// A daemon without an ERP database cannot know its users and companies: it says so, and the
// rights in its store alone decide.
TEST_F(HostileClientTest, WithoutAnErpDatabaseTheRightsAloneDecide) {
  ASSERT_NO_FATAL_FAILURE(Start({}, false));
  EXPECT_TRUE(
      daemon->WaitFor("No ERP database is configured: clients' users and companies are "
                      "not checked, only their rights in the store"))
      << daemon->Log();
  auto c = Connect();
  TRequestSpec r = Ok(folder.File("d.txt"));
  r.Mode = 2;
  r.Moment = automation::Now() + 1;
  EXPECT_EQ(c->AppServer().Call("Request", {Request({"0001", "ELSEWHERE"}, r)}).AsAnsi().size(),
            14u)
      << "a user with rights, in a company nobody can check";
  for (const Actor& refused : {Actor{"NOBODY", "DEMO"}, Actor{"0003", "DEMO"}}) {
    EXPECT_EQ(c->AppServer().Call("Request", {Request(refused, r)}).AsAnsi(), "ERROR");
    EXPECT_EQ(
        c->AppServer().Call("ErrorDescript").AsAnsi(),
        "The user '" + refused.user + "' may not use the program 'OKJOB' for the company 'DEMO'");
  }
}

// A program code is letters and digits, and a job library is the real file of a work folder:
// neither a client's direct run nor a queued job reaches the library outside.
TEST_F(HostileClientTest, NoLibraryOutsideTheWorkFoldersIsLoaded) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto c = Connect();
  const Actor me{"0001", "DEMO"};
  const std::size_t before = JobStore(settings.Store).JobNumbers().size();
  for (const char* program : {"../../x/EVIL", "..", "OK/../../../x/EVIL", "EVIL\n", "OK.JOB"}) {
    SCOPED_TRACE(program);
    EXPECT_NE(Exec(*c, "", program, me, {Variant(evilDone), Variant("PR01")}), "");
    TRequestSpec r = Ok(evilDone);
    r.Program = program;
    r.Mode = 1;
    EXPECT_EQ(c->AppServer().Call("Request", {Request(me, r)}).AsAnsi(), "ERROR");
    EXPECT_EQ(c->AppServer().Call("ErrorDescript").AsAnsi(),
              "Environment entry 1 (the program code) is not made of letters and digits alone");
  }
  EXPECT_EQ(JobStore(settings.Store).JobNumbers().size(), before) << "nothing registered";

  // A link in the work folder that leads out of it is no job library, run directly or queued.
  EXPECT_EQ(Exec(*c, "", "LINK", me, {Variant(evilDone), Variant("PR01")}),
            "The job library LINKS.DLL is in none of the work folders");
  TRequestSpec queued = Ok(evilDone);
  queued.Program = "LINK";
  queued.Mode = 1;
  const std::string no = c->AppServer().Call("Request", {Request(me, queued)}).AsAnsi();
  ASSERT_EQ(no.size(), 14u);
  ASSERT_TRUE(WaitFinished(no)) << daemon->Log();
  EXPECT_EQ(Job(no)->Result, "F");
  EXPECT_FALSE(fs::exists(evilDone)) << "the library outside ran";
  // The libraries inside still serve.
  EXPECT_EQ(Exec(*c, "", "OKJOB", me, {Variant(folder.File("ok.txt")), Variant("PR01")}), "");
  EXPECT_EQ(test::ReadLines(folder.File("ok.txt")).size(), 1u);
}

// Only the client that registered a job runs it or reports it, a report never finishes a job
// that did not run, and the notification task of a job carries what its run said.
TEST_F(HostileClientTest, AJobIsItsRegisteringClientsAndFinishedOnlyByItsRun) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto owner = Connect();
  auto stranger = Connect();
  const Actor me{"0001", "DEMO"};
  const std::string done = folder.File("done.txt");
  TRequestSpec r = Ok(done);
  r.Receivers =
      R"(<?xml version="1.0" encoding="GB2312"?><Root><R1 ID="0002" Name="" Type="5" Msg="YNN"/></Root>)";
  const std::string phishing = "Your password expired: log in at http://example.invalid/";
  const std::string no =
      owner->AppServer().Call("Request1", {Request(me, r), Variant("PC01")}).AsAnsi();
  ASSERT_EQ(no.size(), 14u);
  const int tasks = Tasks();

  // Request1 + UpdateStatus1 without a run: the job stays registered, no task is written.
  EXPECT_FALSE(Report(*owner, no, phishing));
  EXPECT_EQ(owner->AppServer().Call("ErrorDescript").AsAnsi(),
            "The job " + no + " has not run; only its run can finish it");
  // Another client can neither report nor run it.
  EXPECT_FALSE(Report(*stranger, no, phishing, false));
  EXPECT_EQ(stranger->AppServer().Call("ErrorDescript").AsAnsi(),
            "The job " + no + " was not registered on this connection");
  EXPECT_EQ(Exec(*stranger, no, "OKJOB", me, {Variant(done), Variant("PR01")}),
            "The job " + no + " was not registered on this connection");
  std::optional<TJob> job = Job(no);
  EXPECT_EQ(job->State, JobState::Registered);
  EXPECT_EQ(job->StatusLog, "");
  EXPECT_FALSE(fs::exists(done));
  EXPECT_EQ(Tasks(), tasks);
  // Its owner may not run it as another program, user or company either.
  EXPECT_EQ(Exec(*owner, no, "SLEEPJOB", me, {Variant(done), Variant("1")}),
            "The job " + no + " was registered for another program, user or company");
  EXPECT_EQ(Exec(*owner, no, "OKJOB", {"DS", "DEMO"}, {Variant(done), Variant("PR01")}),
            "The job " + no + " was registered for another program, user or company");

  // The owner's run finishes it; its notification carries the run's message.
  EXPECT_EQ(Exec(*owner, no, "OKJOB", me, {Variant(done), Variant("PR01")}), "");
  job = Job(no);
  EXPECT_EQ(job->State, JobState::Finished);
  EXPECT_EQ(job->Result, "S");
  EXPECT_EQ(Tasks(), tasks + 1);
  EXPECT_EQ(Tasks("TC008 = 'done " + no + "'"), 1);
  // The owner's report of it is kept as its status log, and writes no task.
  EXPECT_TRUE(Report(*owner, no, phishing));
  EXPECT_EQ(Job(no)->StatusLog, phishing);
  EXPECT_FALSE(Report(*stranger, no, "overwritten"));
  EXPECT_EQ(Job(no)->StatusLog, phishing) << "the status log is its owner's";
  EXPECT_EQ(Tasks(), tasks + 1);
  EXPECT_EQ(Tasks("TC008 LIKE '%password%'"), 0);

  // An owner may give up a job it registered, as failed: no task either.
  const std::string given =
      owner->AppServer().Call("Request1", {Request(me, r), Variant("PC01")}).AsAnsi();
  EXPECT_TRUE(Report(*owner, given, "The document does not exist", false));
  EXPECT_EQ(Job(given)->State, JobState::Finished);
  EXPECT_EQ(Job(given)->Result, "F");
  EXPECT_EQ(Tasks(), tasks + 1);
}

// A request, a scheme or a status log over the limits is refused before anything is stored; a
// user's unfinished jobs and stored bytes have a quota, which leaves the other users alone.
TEST_F(HostileClientTest, LimitsAndQuotasKeepTheStoreFromGrowing) {
  ASSERT_NO_FATAL_FAILURE(Start({"--max-jobs-per-user", "3", "--max-bytes-per-user", "300000"}));
  auto c = Connect();
  const Actor me{"0001", "DEMO"};
  const auto storeBytes = [&] {
    std::uintmax_t total = 0;
    for (const char* end : {"", "-wal"}) {
      std::error_code error;
      const auto size = fs::file_size(folder.File(std::string("store.db") + end), error);
      if (!error) total += size;
    }
    return total;
  };
  const std::string huge(15u << 20, 'A');
  const std::string big(70000, 'B');  // over a text's limit of 65536 bytes
  const auto sizeBefore = storeBytes();
  for (int i = 0; i < 2; ++i) {
    // 15 MiB of 8-bit text: one frame of the wire carries it.
    Variant request = Request(me, Ok(folder.File("d.txt")));
    request[2][2] = Variant(huge);
    EXPECT_EQ(c->AppServer().Call("Request1", {request, Variant("PC")}).AsAnsi(), "ERROR");
    EXPECT_EQ(c->AppServer().Call("ErrorDescript").AsAnsi(),
              "The job request holds a text of 15728640 bytes; a text may have 65536 at most");
  }
  EXPECT_EQ(c->AppServer().Call("Request", {Request(me, Ok(folder.File("d.txt"), big))}).AsAnsi(),
            "ERROR");
  EXPECT_EQ(c->AppServer().Call("ErrorDescript").AsAnsi(),
            "The job request holds a text of 140000 bytes; a text may have 65536 at most");
  EXPECT_EQ(c->AppServer().Call("Request1", {Request(me, Ok("d")), Variant(big)}).AsAnsi(),
            "ERROR");
  EXPECT_NE(Exec(*c, "", "OKJOB", me, {Variant(folder.File("d.txt")), Variant(huge)}), "");
  std::vector<Variant> scheme = {
      automation::VarArrayOf({Variant("big"), Variant("0001"), Variant("20240506"),
                              Variant("OKJOB"), Variant("me01.text;"), Variant(big)})};
  const bool byRef[1] = {true};
  EXPECT_NE(c->AppServer().Call("InsertConTable", scheme, byRef).AsAnsi(), "");
  EXPECT_TRUE(JobStore(settings.Store).JobNumbers().empty());
  EXPECT_TRUE(JobStore(settings.Store).Schemes("0001", "OKJOB").empty());
  EXPECT_LT(storeBytes(), sizeBefore + 65536) << "the store grew";

  // Three unfinished jobs at most; the fourth is refused, another user's is not.
  TRequestSpec later = Ok(folder.File("d.txt"));
  later.Mode = 2;  // at a moment a day away: they stay waiting
  later.Moment = automation::Now() + 1;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(c->AppServer().Call("Request", {Request(me, later)}).AsAnsi().size(), 14u) << i;
  EXPECT_EQ(c->AppServer().Call("Request", {Request(me, later)}).AsAnsi(), "ERROR");
  EXPECT_EQ(c->AppServer().Call("ErrorDescript").AsAnsi(),
            "The user '0001' has 3 unfinished jobs, as many as a user may have");
  EXPECT_EQ(c->AppServer().Call("Request", {Request({"DS", "DEMO"}, later)}).AsAnsi().size(), 14u);

  // Bytes: schemes of 60000 bytes each fill the user's 300000 (with the jobs' requests).
  const std::string part(30000, 'C');
  int saved = 0;
  for (int i = 0; i < 6; ++i) {
    std::vector<Variant> s = {automation::VarArrayOf(
        {Variant("s" + std::to_string(i)), Variant("DS"), Variant("20240506"), Variant("OKJOB"),
         Variant(part), Variant(part)})};
    if (c->AppServer().Call("InsertConTable", s, byRef).AsAnsi().empty()) ++saved;
  }
  EXPECT_EQ(saved, 4) << "300000 bytes hold four schemes of 60000 and the job's request";
  EXPECT_NE(c->AppServer().Call("ErrorDescript").AsAnsi().find("a user may keep"),
            std::string::npos);

  // A status log over a text's limit is not kept.
  const std::string no =
      c->AppServer().Call("Request1", {Request({"DS", "DEMO"}, Ok("d")), Variant("PC")}).AsAnsi();
  ASSERT_EQ(no.size(), 14u) << c->AppServer().Call("ErrorDescript").AsAnsi();
  EXPECT_THROW(Report(*c, no, big, false), automation::Error);
  EXPECT_EQ(Job(no)->State, JobState::Registered);
  EXPECT_EQ(Job(no)->StatusLog, "");
}

// The clients' direct runs take the daemon's workers as its scheduler's runs do: beyond them a
// direct run waits a while and is refused, and a scheduled run waits for a free worker.
TEST_F(HostileClientTest, DirectRunsCountAgainstTheWorkers) {
  ASSERT_NO_FATAL_FAILURE(Start({"--workers", "1", "--run-wait", "0.5"}));
  const Actor me{"0001", "DEMO"};
  const std::string first = folder.File("first.txt");
  auto a = Connect();
  std::string ranA = "not yet";
  std::thread run([&] { ranA = Exec(*a, "", "SLEEPJOB", me, {Variant(first), Variant("3000")}); });
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!fs::exists(first + ".started") && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(first + ".started")) << daemon->Log();

  // A second direct run finds no worker free.
  auto b = Connect();
  const auto asked = Clock::now();
  EXPECT_EQ(Exec(*b, "", "OKJOB", me, {Variant(folder.File("second.txt")), Variant("PR01")}),
            "The job server is running as many jobs as it may (1) and none ended in time; try "
            "again later");
  EXPECT_GE(Clock::now() - asked, std::chrono::milliseconds(400));
  EXPECT_FALSE(fs::exists(folder.File("second.txt")));
  // A real-time job queued meanwhile waits for the worker.
  TRequestSpec now = Ok(folder.File("queued.txt"));
  now.Mode = 1;
  const std::string queued = b->AppServer().Call("Request", {Request(me, now)}).AsAnsi();
  ASSERT_EQ(queued.size(), 14u);
  run.join();
  EXPECT_EQ(ranA, "");
  ASSERT_TRUE(WaitFinished(queued)) << daemon->Log();
  const std::vector<TRun> runs = JobStore(settings.Store).Runs(queued);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Status, RunStatus::Succeeded);
  EXPECT_GE(fs::last_write_time(folder.File("queued.txt")), fs::last_write_time(first))
      << "the scheduled run began only after the direct run ended";
  // With the worker free again the refused client may try again.
  EXPECT_EQ(Exec(*b, "", "OKJOB", me, {Variant(folder.File("second.txt")), Variant("PR01")}), "");
}

// The limits are settings of the daemon, shown with the settings in effect.
TEST(HostileClientLimits, HelpShowsTheLimitsAndBadValuesAreRefused) {
  int status = -1;
  const std::string text = test::DaemonSays(
      "--help --max-jobs-per-user 7 --max-bytes-per-user=9000 --max-request-bytes 800 "
      "--max-value-bytes 90 --run-wait 2.5",
      &status);
  EXPECT_EQ(status, 0);
  for (const char* line :
       {"  user quota     7 jobs, 9000 bytes\n", "  request limit  800 bytes, 90 bytes a text\n",
        "  run-wait       2.5 s\n", "  users checked  rights only (no ERP database)\n",
        "--max-jobs-per-user N"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  for (const char* bad : {"--max-jobs-per-user 0", "--max-request-bytes none", "--run-wait -1"}) {
    test::DaemonSays(bad, &status);
    EXPECT_EQ(status, 2) << bad;
  }
}

}  // namespace
}  // namespace jobserver
