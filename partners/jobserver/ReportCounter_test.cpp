/*
 * Tests drive the job server through its dispatch calls exactly as a client does and then open
 * their own JobStore on the same file to check what each call committed. Every parameterized test
 * runs twice: once on an object made in this process and once through a loopback DispatchServer
 * that makes one object per connection from the class registry. Both paths must give the same
 * answers. The fixture supplies a temporary folder, settings that point into it, a clock the tests
 * control and a counter of scheduler wake-ups. Two further tests read the configuration through a
 * registry file named by QRN_REGISTRY and restore that variable afterwards.
 */
#include "ReportCounter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "JobRequest.h"
#include "automation/ClassRegistry.h"
#include "net/DispatchServer.h"
#include "net/SocketConnection.h"
#include "support/LibStrs.h"
#include "support/VarnelIni.h"
#include "testdata/TestKit.h"

namespace jobserver {
namespace {

using automation::Variant;
using test::MakeRequest;
using test::Moment;
using test::TempFolder;
using test::TRequestSpec;

// Converts a wide literal to the 8-bit code page 936 form that the calls take and answer, so
// expected names compare byte for byte with what the server returns.
std::string Gbk(const char16_t* text) {
  return os::WideToAnsi(text, os::CP_GBK);
}

// Every call answers the same in process and over a loopback socket connection.
enum class Reach { InProcess, Loopback };

class ReportCounterTest : public ::testing::TestWithParam<Reach> {
 protected:
  TempFolder folder;
  // Built from `folder`, so it must stay declared after it: members are initialized in declaration
  // order.
  TJobServerSettings settings = test::TestSettings(folder);
  // The clock every object is given; job numbers begin with its date, as the 20240506000001 in the
  // Request test shows.
  double now = Moment(2024, 5, 6, 9);
  // Counts the objects' jobAccepted calls, that is, each time a queued job would wake the
  // scheduler.
  int accepted = 0;
  // Constructed for every test but listening only in Loopback mode, and it serves only the report
  // counter class.
  net::DispatchServer server{[] {
    net::ServerOptions o;
    o.classNames = {kReportCounterClass};
    return o;
  }()};
  // Keeps each client's connection open so its remote object stays alive until TearDown.
  std::vector<std::unique_ptr<net::SocketConnection>> connections;

  void SetUp() override {
    // DBKind 2 is the kind SQLType must answer in the GetPower test.
    settings.DBKind = 2;
    // As the daemon does, the store is opened on this thread before any connection is served:
    // the first thread to use Qt becomes its main thread, and a connection's thread that ends
    // before the process would leave Qt's records of the real main thread unowned at exit.
    { JobStore store(settings.Store); }
    // The factory captures `this`, so objects the server makes share the test's clock and counter;
    // port 0 lets the system pick a free port, read back with server.Port().
    if (GetParam() == Reach::Loopback) {
      automation::RegisterClass(kReportCounterClass, [this] {
        return std::make_shared<TdmReportCounter>(
            settings, [this] { return now; }, [this] { ++accepted; });
      });
      server.Listen("127.0.0.1", 0);
    }
  }
  void TearDown() override {
    // Connections close before the server stops, and the class is unregistered so no later test
    // reaches a factory bound to this destroyed fixture.
    connections.clear();
    server.Stop();
    automation::UnregisterClass(kReportCounterClass);
  }

  // A new client: its own object, in process or at the other end of its own connection.
  Variant Client() {
    if (GetParam() == Reach::InProcess)
      return Variant(std::make_shared<TdmReportCounter>(
          settings, [this] { return now; }, [this] { ++accepted; }));
    // A remote client names the class it wants; AppServer answers the object made for this
    // connection.
    auto c = std::make_unique<net::SocketConnection>();
    c->SetAddress("127.0.0.1");
    c->SetPort(server.Port());
    c->SetServerName(kReportCounterClass);
    c->Open();
    Variant app = c->AppServer();
    connections.push_back(std::move(c));
    return app;
  }

  // Marks every argument by reference so the scheme calls can write back into `args`; the flag
  // array holds 16, so a call may pass at most 16 arguments.
  static Variant CallByRef(const Variant& server, const char* name, std::vector<Variant>& args) {
    bool byRef[16];
    std::fill(std::begin(byRef), std::end(byRef), true);
    return server.Call(name, args, std::span<const bool>(byRef, args.size()));
  }
};

TEST_P(ReportCounterTest, SchemesAreSavedListedRenamedAndDeleted) {
  const Variant js = Client();
  const std::string name = Gbk(u"\u6bcf\u5468\u9000\u8d27");  // 每周退货
  // Arguments in the InsertConTable order: name, user, date, program, paths, values, replace.
  auto insert = [&](const std::string& scheme, const char* values, bool replace) {
    std::vector<Variant> args = {automation::VarArrayOf(
        {Variant(scheme), Variant("796"), Variant("20240506"), Variant("QZLB27"),
         Variant("me01.text;"), Variant(values), Variant(replace)})};
    return CallByRef(js, "InsertConTable", args).AsAnsi();
  };
  // LoadTable picks user 796 and program QZLB27, then AS_GetRecords with the "pvdConSave" provider
  // returns that pair's schemes.
  auto records = [&] {
    std::vector<Variant> args = {automation::VarArrayOf({Variant("796"), Variant("QZLB27")})};
    CallByRef(js, "LoadTable", args);
    return js.Call("AS_GetRecords", {Variant("pvdConSave")});
  };
  // Before any insert the table is two-dimensional and its first dimension ends at 0, so only the
  // header row exists; columns 0 and 5 are its ends.
  Variant table = records();
  ASSERT_EQ(automation::VarArrayDimCount(table), 2);
  EXPECT_EQ(table.Array().HighBound(1), 0) << "only the column names";
  EXPECT_EQ(table.ElementAt(0, 0).AsAnsi(), "NCONDITION");
  EXPECT_EQ(table.ElementAt(0, 5).AsAnsi(), "VCONDITION");

  EXPECT_EQ(insert(name, "PR01", false), "");
  // The same name for the same user is refused with that name, and the replacing insert then
  // overwrites the values PR01 with PR02.
  EXPECT_EQ(insert(name, "PR02", false), "The scheme '" + name + "' already exists")
      << "a name the user already has is refused";
  EXPECT_EQ(insert(name, "PR02", true), "") << "unless the replace flag is set";
  EXPECT_EQ(insert(" ", "PR02", false), "The scheme name is blank");
  table = records();
  ASSERT_EQ(table.Array().HighBound(1), 1);
  // Row 1 follows the header order NCONDITION, CREATOR, PROGRAMME, CREATE_DATE, SCONDITION,
  // VCONDITION, with the values of the replacing insert.
  const char* expected[6] = {name.c_str(), "796", "QZLB27", "20240506", "me01.text;", "PR02"};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(table.ElementAt(1, c).AsAnsi(), expected[c]) << c;

  std::vector<Variant> rename = {
      automation::VarArrayOf({Variant(name), Variant("796"), Variant("QZLB27")}),
      automation::VarArrayOf({Variant("Monthly"), Variant("796"), Variant("QZLB27")})};
  EXPECT_EQ(CallByRef(js, "ChangeConName", rename).AsAnsi(), "");
  EXPECT_EQ(records().ElementAt(1, 0).AsAnsi(), "Monthly");
  // Repeating the rename refuses on the target name, which now exists, although the old name is
  // gone as well.
  EXPECT_EQ(CallByRef(js, "ChangeConName", rename).AsAnsi(), "The scheme 'Monthly' already exists");

  std::vector<Variant> remove = {
      automation::VarArrayOf({Variant("Monthly"), Variant("796"), Variant("QZLB27")})};
  EXPECT_EQ(CallByRef(js, "DeleteConTable", remove).AsAnsi(), "");
  // A second delete of the same scheme is refused rather than ignored.
  EXPECT_EQ(CallByRef(js, "DeleteConTable", remove).AsAnsi(),
            "The scheme 'Monthly' does not exist");
  EXPECT_EQ(records().Array().HighBound(1), 0);
  // An unknown provider raises an automation::Error instead of answering an empty table.
  EXPECT_THROW(js.Call("AS_GetRecords", {Variant("pvdOther")}), automation::Error);
}

TEST_P(ReportCounterTest, GetPowerAnswersTheRightsKeptInTheStore) {
  const Variant js = Client();
  // The ask is [database, user, program, ""].
  const Variant ask =
      automation::VarArrayOf({Variant("QRNSYS"), Variant("796"), Variant("QZLB27"), Variant("")});
  Variant answer = js.Call("GetPower", {ask});
  // High bound 5 means six elements, indexed 0 through 5.
  ASSERT_EQ(automation::VarArrayHighBound(answer, 1), 5);
  EXPECT_FALSE(answer[0].AsBoolean()) << "no rights are stored yet";
  // With nothing stored, the rights field after the last comma is empty and the parameters are
  // just the count 0.
  EXPECT_EQ(answer[1].AsAnsi(), "QRNSYS,796,QZLB27,");
  EXPECT_EQ(answer[5], automation::VarArrayOf({Variant(0)}));

  // Rights are written to the store by a separate JobStore, and the next GetPower call answers
  // them.
  JobStore(settings.Store).SetRights({"796", "QZLB27", "YYYYYYYN", "MA001 IN", {"A", "B"}});
  answer = js.Call("GetPower", {ask});
  EXPECT_TRUE(answer[0].AsBoolean());
  // Tokens count from 1, so token 4 of "QRNSYS,796,QZLB27,YYYYYYYN" is the rights text.
  EXPECT_EQ(GetToken(answer[1].AsAnsi(), ",", 4), "YYYYYYYN");
  EXPECT_EQ(answer[4].AsAnsi(), "MA001 IN");
  EXPECT_EQ(answer[5], automation::VarArrayOf({Variant(2), Variant("A"), Variant("B")}));
  // The answer reads as the option window reads it.
  EXPECT_EQ(JoinParamList(answer[4].AsAnsi(), answer[5]),
            u"MA001 IN\x03"
            u"2\x03"
            u"A\x03"
            u"B\x03");
  EXPECT_EQ(js.Call("SQLType").AsInteger(), 2);
}

// An accepted job is committed before its number is answered; a refused one is never stored,
// and only its own client hears why.
TEST_P(ReportCounterTest, RequestAnswersAJobNumberOrErrorWithItsReason) {
  const Variant js = Client();
  // A second client is needed to show that each object keeps its own last error.
  const Variant other = Client();
  TRequestSpec r;
  r.Values = {Variant("PR01-00000000001")};
  const std::string no = js.Call("Request", {MakeRequest(r)}).AsAnsi();
  // The date of `now` followed by a six-digit sequence, here the first job.
  EXPECT_EQ(no, "20240506000001");
  EXPECT_EQ(accepted, 1) << "the scheduler is woken";
  const std::optional<TJob> job = JobStore(settings.Store).FindJob(no);
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->Kind, JobKind::Queue);
  EXPECT_EQ(job->State, JobState::Waiting);
  EXPECT_EQ(job->Request[2], MakeRequest(r)[2]);
  EXPECT_EQ(CheckJobRequest(job->Request).OptionCount, 1) << "the whole request is kept";

  Variant bad = MakeRequest(r);
  // Making environment entry 3 claim 2 options, while the request carries one title and one value,
  // makes CheckJobRequest refuse it.
  bad[0][3] = Variant(2);
  EXPECT_EQ(js.Call("Request", {bad}).AsAnsi(), "ERROR");
  EXPECT_EQ(js.Call("ErrorDescript").AsAnsi(),
            "Environment entry 3 gives 2 options, but the request has 1 titles and 1 values");
  EXPECT_EQ(other.Call("ErrorDescript").AsAnsi(), "") << "another client's error is not this one's";
  // Only the accepted job is in the store; the refused request left nothing behind.
  EXPECT_EQ(JobStore(settings.Store).JobNumbers(), std::vector<std::string>{no});
  EXPECT_EQ(other.Call("Request", {Variant("junk")}).AsAnsi(), "ERROR");
  EXPECT_EQ(other.Call("ErrorDescript").AsAnsi(), "The job request is not an array");
}

// Direct processing: registered with Request1, run on the server by ExecSvrDLL with its twelve
// arguments, reported with UpdateStatus1.
TEST_P(ReportCounterTest, DirectProcessingRegistersRunsAndReports) {
  const Variant js = Client();
  TRequestSpec r;
  // The test job library appends a line to done.txt; "PR01" is passed through as the value it
  // writes.
  r.Values = {Variant(folder.File("done.txt")), Variant("PR01")};
  const std::string no = js.Call("Request1", {MakeRequest(r), Variant("PC01")}).AsAnsi();
  ASSERT_EQ(no.size(), 14u);
  // Request1 registers the job for computer PC01 without waking the scheduler, and DueJobs leaves
  // a registered job out even after `now`.
  EXPECT_EQ(accepted, 0) << "a registered job is not the scheduler's";
  EXPECT_EQ(JobStore(settings.Store).FindJob(no)->State, JobState::Registered);
  EXPECT_EQ(JobStore(settings.Store).FindJob(no)->ComputerName, "PC01");
  EXPECT_TRUE(JobStore(settings.Store).DueJobs(now + 1, 10).empty());

  auto exec = [&](const std::string& jobNo, const char* program, const char* what) {
    std::vector<Variant> args = {
        Variant(jobNo),
        Variant(program),
        Variant(""),
        Variant("DEMO"),
        Variant("796"),
        Variant("OKJOBS.Class1"),
        Variant("B"),
        Variant("QRNSYS"),
        automation::VarArrayOf({Variant(), Variant(folder.File("done.txt")), Variant(what)}),
        Variant(1),
        Variant(jobNo.substr(0, 8) + "0001"),
        Variant(3)};
    // Only the job number (0) and the values (8) are by reference; the unlisted flags start false.
    bool byRef[12] = {true, false, false, false, false, false, false, false, true};
    const Variant answer = js.Call("ExecSvrDLL", args, byRef);
    // args[0] is read after the call because ExecSvrDLL writes the job number back into it.
    return std::make_pair(answer, args[0].AsAnsi());
  };
  auto [message, written] = exec(no, "OKJOB", "PR01");
  EXPECT_EQ(message.AsAnsi(), "done " + no);
  EXPECT_EQ(written, no) << "the job number is written back";
  // The job wrote one line of job number, run number and value, each followed by "|".
  EXPECT_EQ(test::ReadLines(folder.File("done.txt")),
            std::vector<std::string>{no + "|" + no.substr(0, 8) + "0001|PR01|"});
  try {
    // A second run of the same job raises before running: the file still has one line.
    exec(no, "OKJOB", "PR01");
    ADD_FAILURE() << "ran twice";
  } catch (const automation::Error& e) {
    EXPECT_EQ(std::string(e.what()), "The job " + no + " is running or has run already");
  }
  EXPECT_EQ(test::ReadLines(folder.File("done.txt")).size(), 1u);

  // The job has already run through ExecSvrDLL; the report passes no `succeeded` flag, and
  // afterwards the job is Finished with result "S" and the client's text as its log.
  std::vector<Variant> report = {Variant(no), Variant("I;-000004;" + no), Variant::FromDate(now)};
  bool reportByRef[3] = {true, false, false};
  EXPECT_TRUE(js.Call("UpdateStatus1", report, reportByRef).AsBoolean());
  const std::optional<TJob> job = JobStore(settings.Store).FindJob(no);
  EXPECT_EQ(job->StatusLog, "I;-000004;" + no);
  EXPECT_EQ(job->State, JobState::Finished);
  EXPECT_EQ(job->Result, "S");
  std::vector<Variant> refused = {Variant("ERROR"), Variant("E;000013;"), Variant::FromDate(now)};
  // An unknown job number answers false and leaves the reason for ErrorDescript.
  EXPECT_FALSE(js.Call("UpdateStatus1", refused, reportByRef).AsBoolean());
  EXPECT_EQ(js.Call("ErrorDescript").AsAnsi(), "The job 'ERROR' is not known");

  // A run the job refuses raises its reason; one without a registration is registered first.
  try {
    // An empty job number makes ExecSvrDLL register a job first, so the store then holds two; the
    // value "fail" makes the job refuse, and that reason is both raised and kept for
    // ErrorDescript.
    exec("", "OKJOB", "fail");
    ADD_FAILURE() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(std::string(e.what()), "The document was refused; nothing to confirm");
  }
  EXPECT_EQ(JobStore(settings.Store).JobNumbers().size(), 2u);
  EXPECT_EQ(js.Call("ErrorDescript").AsAnsi(), "The document was refused; nothing to confirm");
  // After a failed run the same object still registers new jobs.
  EXPECT_EQ(js.Call("Request1", {MakeRequest(r), Variant("PC01")}).AsAnsi().size(), 14u);
}

// A client whose own run of a registered job failed says so: the job is finished as failed
// instead of staying registered, and its status log is the client's.
TEST_P(ReportCounterTest, AFailedClientRunFinishesItsJobAsFailed) {
  const Variant js = Client();
  TRequestSpec r;
  r.Values = {Variant(folder.File("done.txt")), Variant("PR01")};
  const std::string no = js.Call("Request1", {MakeRequest(r), Variant("PC01")}).AsAnsi();
  ASSERT_EQ(no.size(), 14u);
  // The fourth argument `succeeded` set to false finishes the job as failed, and its StatusLog and
  // LastMessage are both the client's text.
  std::vector<Variant> report = {Variant(no), Variant("The document does not exist; "),
                                 Variant::FromDate(now), Variant(false)};
  bool byRef[4] = {true, false, false, false};
  EXPECT_TRUE(js.Call("UpdateStatus1", report, byRef).AsBoolean());
  const std::optional<TJob> job = JobStore(settings.Store).FindJob(no);
  EXPECT_EQ(job->State, JobState::Finished);
  EXPECT_EQ(job->Result, "F");
  EXPECT_EQ(job->StatusLog, "The document does not exist; ");
  EXPECT_EQ(job->LastMessage, "The document does not exist; ");
}

// Names each instantiation InProcess or Loopback in the test names.
INSTANTIATE_TEST_SUITE_P(Reach, ReportCounterTest,
                         ::testing::Values(Reach::InProcess, Reach::Loopback),
                         [](const auto& info) {
                           return info.param == Reach::InProcess ? "InProcess" : "Loopback";
                         });

// The module creates the job server by its class name when it runs on the same computer: the
// registry store names the library and its factory, and the server configuration its store.
TEST(ReportCounterClass, CreatedByClassNameThroughTheRegistryStore) {
  TempFolder folder;
  const std::string registry = folder.File("registry.ini");
  // The registry file maps the class name to the built library and its factory entry, and
  // ServerPath is the folder in which VarnelS.ini is read.
  std::ofstream(registry) << "[HKEY_CLASSES_ROOT\\ReportCounterS.dmReportCounter]\n"
                             "Library=" QZLB27_JOBSERVER_LIB
                             "\n"
                             "Factory=CreateReportCounter\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\QRN\\Varnel]\n"
                             "ServerPath="
                          << folder.Path() << "/\n";
  // The server configuration: connection address, database type, store, limits, and the folder the
  // job libraries run from.
  std::ofstream(folder.File("VarnelS.ini"))
      << "[DBPasswordCtrl]\nComputerName=127.0.0.2\nServerPort=7211\n"
         "[DBE Setting]\nMainDBType=ORACLE\n"
         "[Job Server]\nStore=jobs.db\nWorkers=3\nTimeLimit=90\nName=site-a\n"
         "MaxRequestBytes=5000\nMaxValueBytes=700\nMaxJobsPerUser=7\nMaxBytesPerUser=90000\n"
         "RunWait=2.5\nKeyFile=keys/site.key\nIdleTimeout=30\nMaxConnections=40\n"
         "MaxConnectionsPerAddress=5\n"
         "[WorkDLLPath]\nLib=" QZLB27_TESTJOB_DIR "\n";
  // The registry variable is saved and pointed at the test's file, then restored at the end.
  const char* previous = getenv("QRN_REGISTRY");
  const std::string saved = previous ? previous : "";
  setenv("QRN_REGISTRY", registry.c_str(), 1);
  // Removing any registered class makes CreateOleObject go through the registry store and load the
  // library.
  automation::UnregisterClass(kReportCounterClass);

  const TJobServerSettings s = ReadJobServerSettings();
  EXPECT_EQ(s.Address, "127.0.0.2");
  EXPECT_EQ(s.Port, 7211);
  EXPECT_EQ(s.Workers, 3);
  EXPECT_EQ(s.TimeLimit, 90);
  EXPECT_EQ(s.Name, "site-a");
  EXPECT_EQ(s.MaxRequestBytes, 5000);
  EXPECT_EQ(s.MaxValueBytes, 700);
  EXPECT_EQ(s.MaxJobsPerUser, 7);
  EXPECT_EQ(s.MaxBytesPerUser, 90000);
  EXPECT_EQ(s.RunWait, 2.5);
  // A relative KeyFile resolves against ServerPath.
  EXPECT_EQ(s.KeyFile, folder.Path() + "/keys/site.key");
  EXPECT_EQ(s.IdleTimeout, 30);
  EXPECT_EQ(s.MaxConnections, 40);
  EXPECT_EQ(s.MaxConnectionsPerAddress, 5);
  // MainDBType=ORACLE gives DBKind 1, which SQLType answers below.
  EXPECT_EQ(s.DBKind, 1);
  // Checked with find, not equality, because the store text may contain more than the path.
  EXPECT_NE(s.Store.find(folder.Path() + "/jobs.db"), std::string::npos) << s.Store;
  ASSERT_EQ(s.WorkDLLPaths.size(), 1u);

  const Variant js = automation::CreateOleObject("ReportCounterS.dmReportCounter");
  EXPECT_EQ(js.Call("SQLType").AsInteger(), 1);
  TRequestSpec r;
  r.Values = {Variant("x")};
  const std::string no = js.Call("Request", {MakeRequest(r)}).AsAnsi();
  EXPECT_EQ(no.size(), 14u) << js.Call("ErrorDescript").AsAnsi();
  // The job is found by opening the configured store, so the created object used the same store.
  EXPECT_TRUE(JobStore(s.Store).FindJob(no).has_value()) << "the job is in the configured store";

  if (previous)
    setenv("QRN_REGISTRY", saved.c_str(), 1);
  else
    unsetenv("QRN_REGISTRY");
}

// Without an ErpDatabase of its own the server takes the main database of the configuration, but
// only a server database: a site on a SQLite file keeps its schemes in the store.
TEST(JobServerSettings, ErpDatabaseDefaultsToTheMainServerDatabase) {
  TempFolder folder;
  const std::string registry = folder.File("registry.ini");
  std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\Software\\QRN\\Varnel]\nServerPath="
                          << folder.Path() << "/\n";
  // The password line is written in the encoded form EncodeDbPassword produces; the test does not
  // spell it out.
  const std::string password = "XXXXXX=" + EncodeDbPassword("pw") + "\n";
  const struct {
    std::string file;
    std::string erp;
  } cases[] = {
      {"[DBE Setting]\nMainServerName=db1\nMainDBName=ERP\n" + password,
       "Driver=FreeTDS;Server=db1;Database=ERP;UID=sa;PWD=pw;"},
      {"[DBE Setting]\nMainDBType=mssql\nMainServerName=db1\nMainDBName=ERP\nMainUserName=\n",
       "Driver=FreeTDS;Server=db1;Database=ERP;"},
      {"[DBE Setting]\nMainServerName=db1\n", ""},
      {"[DBE Setting]\nMainDBType=SQLITE\nMainDBName=erp.db\n", ""},
      {"[DBE Setting]\nMainDBType=ODBC\nMainAlias=erp\nMainServerName=db1\nMainDBName=ERP\n", ""},
      {"[DBE Setting]\nMainServerName=db1\nMainDBName=ERP\n[Job Server]\nErpDatabase=DSN=erp\n",
       "DSN=erp"},
  };
  const char* previous = getenv("QRN_REGISTRY");
  const std::string saved = previous ? previous : "";
  setenv("QRN_REGISTRY", registry.c_str(), 1);
  for (const auto& c : cases) {
    // Each case overwrites VarnelS.ini and reads the settings again.
    std::ofstream(folder.File("VarnelS.ini")) << c.file;
    EXPECT_EQ(ReadJobServerSettings().ErpDatabase, c.erp) << c.file;
  }
  if (previous)
    setenv("QRN_REGISTRY", saved.c_str(), 1);
  else
    unsetenv("QRN_REGISTRY");
}

}  // namespace
}  // namespace jobserver
