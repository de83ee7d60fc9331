/*
 * Unit tests for TGeneServices, which reaches the manager, counter, validator, lookup service and
 * job server through automation variants. The Services subclass overrides the hooks for cancel
 * focus, code conversion, code page, window handle and rights loading. The fixture fills in the
 * user, company, system database and program identity before each test. Scripted recorder objects
 * answer the calls and keep their arguments, so most tests set an answer, call one service method,
 * and then check both the result and the recorded call. The last group configures the job-server
 * connection from a client installation, then connects either in process or over a socket to a
 * DispatchServer.
 */
#include "framework/ServerAccess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "automation/ClassRegistry.h"
#include "automation/DateTime.h"
#include "net/DispatchServer.h"
#include "support/LibStrs.h"
#include "support/Logs.h"
#include "support/ModuleRelease.h"
#include "testdata/ScriptedPartners.h"
#include "toolkit/Dialogs.h"

namespace {

using automation::Variant;
using automation::VarArrayOf;

// Marks every text crossing a conversion point so that a test sees where values were converted.
Variant Mark(const Variant& value, const std::string& mark) {
  // Only AnsiString values get the prefix; numbers, booleans and empty variants fall through
  // unchanged.
  if (value.Type() == automation::VarType::AnsiString) return Variant(mark + value.AsAnsi());
  // Arrays are marked element by element through this same function, so nested arrays are marked
  // at every depth; marking ("a", "b") with "ui:" gives ("ui:a", "ui:b"), as the query test
  // expects.
  if (value.IsArray()) {
    Variant copy = value;
    for (Variant& e : copy.Array().Elements()) e = Mark(e, mark);
    return copy;
  }
  return value;
}

// The services with the hooks a test steers.
class Services : public TGeneServices {
 public:
  // Returned by CancelHasFocus, so a test can act as if the user is moving to the Cancel button.
  bool cancelFocused = false;
  // When true, text going to the server gets "db:" and text coming back gets "ui:", so a recorded
  // argument or a result shows which direction it was converted in.
  bool marking = false;
  // Returned as the UI code page text; the program master test switches it to see when the English
  // program name is taken.
  std::string uiCodePage = "936";
  // Counts AfterRightsLoaded calls; the job-rights test expects one per ApplyJobRights.
  int rightsLoaded = 0;
  // Optional hook for ConfigureConnection; when unset, the override does nothing with the
  // connection.
  std::function<void(net::SocketConnection&)> configure;

  bool CancelHasFocus() const override { return cancelFocused; }
  Variant ToDBCodeValue(const Variant& v) override { return marking ? Mark(v, "db:") : v; }
  Variant FromDBCodeValue(const Variant& v) override { return marking ? Mark(v, "ui:") : v; }
  std::string UiCodePageText() const override { return uiCodePage; }
  // A fixed handle, so the lookup and phrase tests can find it among the recorded arguments.
  int ServiceWindowHandle() const override { return 4711; }
  void ConfigureConnection(net::SocketConnection& c) override {
    if (configure) configure(c);
  }
  void AfterRightsLoaded() override { ++rightsLoaded; }
};

class ServerAccessTest : public ::testing::Test {
 protected:
  // The identity written here reappears in the expected call arguments: the company code in
  // GetSysInfo and GetCounter, the user code and system database in the lookup and phrase calls,
  // and the program code in the program master check.
  void SetUp() override {
    services.ModulePath = "/opt/qrn/QZLB27C.so";
    services.UserCode = "796";
    services.CompanyCode = "SDTest60";
    services.SystemDbName = "SYSDB";
    services.ProgramCode = "QZLB27";
    // Wrapping the scripted manager as the Manager variant is what lets the service methods reach
    // its recorders; one test clears it to check the no-manager path.
    services.Manager = Variant(manager);
  }

  std::shared_ptr<scripted::Manager> manager = std::make_shared<scripted::Manager>();
  Services services;
  toolkit::ScriptedDialogRunner dialogs;
};

TEST_F(ServerAccessTest, AcquiresServicesAndReadsSystemInformationWithoutRegardToCase) {
  // The keys "qrn002" and "QRN002" differ only in case and count as one entry, the later value
  // winning, which is why CompanyTitle ends as "Company" and "sys001" finds "3".
  manager->counter->sysInfo = {{"qrn002", "Old title"}, {"Sys001", "3"}, {"QRN002", "Company"}};
  services.AcquireManagerObjects();
  services.AcquireLookupService();
  EXPECT_TRUE(services.Counter.IsDispatch());
  EXPECT_TRUE(services.Validator.IsDispatch());
  EXPECT_TRUE(services.LookupService.IsEmpty()) << "only windows with lookup flag 4 ask for it";
  EXPECT_EQ(services.CompanyTitle, "Company") << "a later equal name replaces the earlier";
  EXPECT_EQ(services.SystemInfo("sys001"), "3");
  EXPECT_EQ(services.SystemInfo("Missing"), "");
  // Two SystemInfo lookups still leave a single GetSysInfo call, so later lookups are answered
  // from what was read the first time.
  ASSERT_EQ(manager->counter->CountOf("GetSysInfo"), 1);
  EXPECT_EQ(manager->counter->CallsOf("GetSysInfo")[0].args[0].AsAnsi(), "SDTest60");

  // With lookup flag 4 set, the second acquisition does ask for the lookup service.
  services.LookupFlags = 4;
  services.AcquireLookupService();
  EXPECT_TRUE(services.LookupService.IsDispatch());
}

// A counter that is there but cannot answer (the manager's database cannot be reached) is told
// to the user once the window shows, in the manager's words naming the server, and kept in the
// alert log.
TEST_F(ServerAccessTest, ACounterThatCannotAnswerSaysWhy) {
  const std::string reason =
      "Cannot reach the database server db1:1433: Adaptive Server is unavailable or does not exist";
  manager->counter->sysInfoError = reason;
  // The counter's failing GetSysInfo leaves Counter empty while the validator is still acquired,
  // and the reason is kept until ShowStartupError.
  services.AcquireManagerObjects();
  EXPECT_TRUE(services.Counter.IsEmpty());
  EXPECT_TRUE(services.Validator.IsDispatch());
  EXPECT_TRUE(dialogs.Shown().empty()) << "nothing is shown before the window";
  services.ShowStartupError();
  // Calling it a second time checks that the stored error is shown only once.
  services.ShowStartupError();
  ASSERT_EQ(dialogs.Shown().size(), 1u) << "shown once";
  EXPECT_EQ(dialogs.Shown()[0].Text, reason);
  EXPECT_EQ(dialogs.Shown()[0].Kind, toolkit::mtError);
  EXPECT_EQ(services.MessageCodes, "") << "not taken for a failure of the job server";
  // The alert log is read whole, as bytes, so the reason can be found anywhere in it.
  std::ifstream log(AlertLogPath("QZLB27C", "D"), std::ios::binary);
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find(reason), std::string::npos) << AlertLogPath("QZLB27C", "D");
}

TEST_F(ServerAccessTest, MissingServicesStayEmptyWithoutErrors) {
  // With no services available and lookup flag 4 set, every acquisition must fail quietly and
  // leave its variant empty.
  manager->servicesAvailable = false;
  services.LookupFlags = 4;
  EXPECT_NO_THROW(services.AcquireManagerObjects());
  EXPECT_NO_THROW(services.AcquireLookupService());
  EXPECT_TRUE(services.Counter.IsEmpty());
  EXPECT_TRUE(services.Validator.IsEmpty());
  EXPECT_TRUE(services.LookupService.IsEmpty());

  // With the manager cleared, the date format falls back to code 1 with "/", and no dialog
  // appears.
  services.Manager = Variant();
  EXPECT_NO_THROW(services.AcquireManagerObjects());
  EXPECT_EQ(services.SystemInfo(""), "");
  EXPECT_EQ(services.DateFormatCode(), 1);
  EXPECT_EQ(services.DateSeparatorText(), "/");
  EXPECT_TRUE(dialogs.Shown().empty());
}

TEST_F(ServerAccessTest, ProductCodeFallsBackToThree) {
  // The scripted manager's default product id gives 1; an empty one falls back to 3, and
  // VersionType is asked on both reads, so nothing is kept between them.
  services.ReadProductCode();
  EXPECT_EQ(services.ProductCode, 1);
  manager->productId = Variant();
  services.ReadProductCode();
  EXPECT_EQ(services.ProductCode, 3);
  EXPECT_EQ(manager->CountOf("VersionType"), 2);
}

TEST_F(ServerAccessTest, ProgramMasterGivesNameCaptionAndLogFlag) {
  // The fifth answer field gives the log flag; an eighth field replaces the name only under code
  // page 437; a refused check leaves the name empty and the flag as it was; an answer that is not
  // an array falls back to the program code and turns logging off.
  struct {
    const char* name;
    Variant answer;  // empty: the validator refuses
    std::string uiCodePage;
    std::string programName;
    bool wantLog;
  } cases[] = {
      {"five fields", VarArrayOf({"Returns", "x", "x", "x", "Y"}), "936", "Returns", true},
      {"no log", VarArrayOf({"Returns", "x", "x", "x", "N"}), "936", "Returns", false},
      {"English name under 437",
       VarArrayOf({"Returns", "x", "x", "x", "Y", "x", "x", "Purchase returns"}), "437",
       "Purchase returns", true},
      {"English name ignored under 950",
       VarArrayOf({"Returns", "x", "x", "x", "Y", "x", "x", "Purchase returns"}), "950", "Returns",
       true},
      {"refused", Variant(), "936", "", true},
      {"unreadable answer", Variant("not an array"), "936", "QZLB27", false},
  };
  // Each pass resets the validator, its answers, the program name and the log flag, so no case
  // sees the one before it; WantLog starts true so that a false result can only come from
  // ReadProgramMaster.
  for (const auto& c : cases) {
    services.Validator = Variant(manager->validator);
    manager->validator->answers.clear();
    if (!c.answer.IsEmpty()) manager->validator->answers["ADMMB/01"] = c.answer;
    services.ProgramName.clear();
    services.WantLog = true;
    services.uiCodePage = c.uiCodePage;
    services.ReadProgramMaster();
    EXPECT_EQ(services.ProgramName, c.programName) << c.name;
    EXPECT_EQ(services.CaptionText, c.programName) << c.name;
    EXPECT_EQ(services.WantLog, c.wantLog) << c.name;
  }
  // The first CheckValue call shows the request: table and code, the system database, and the
  // program code wrapped in a one-element array.
  const auto calls = manager->validator->CallsOf("CheckValue");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].args[0].AsAnsi(), "ADMMB");
  EXPECT_EQ(calls[0].args[1].AsAnsi(), "01");
  EXPECT_EQ(calls[0].args[2].AsAnsi(), "SYSDB");
  EXPECT_EQ(calls[0].args[3], VarArrayOf({"QZLB27"}));
}

TEST_F(ServerAccessTest, QueryServerConvertsBothWaysAndSendsProductAndLimits) {
  services.Validator = Variant(manager->validator);
  services.ProductCode = 5;
  services.BaseLimitText = u"limit";
  // Marking makes the conversions visible: the key goes out as "db:K1" and each answer element
  // comes back with "ui:".
  services.marking = true;
  manager->validator->answers["PURTH/01"] = VarArrayOf({"a", "b"});
  Variant result;
  EXPECT_TRUE(services.QueryServer("PURTH", "01", VarArrayOf({"K1"}), result, true));
  EXPECT_EQ(result, VarArrayOf({"ui:a", "ui:b"}));
  ASSERT_EQ(manager->validator->CountOf("QueryData"), 1);
  EXPECT_EQ(manager->validator->CallsOf("QueryData")[0].args[3], VarArrayOf({"db:K1"}));
  // The product code and base limit text reach the validator, where the scripted object records
  // them.
  EXPECT_EQ(manager->validator->productId, Variant(5));
  EXPECT_EQ(manager->validator->baseLimited, Variant("limit"));

  // A raising validator and then a missing one both make QueryServer return false.
  manager->validator->raise = true;
  EXPECT_FALSE(services.QueryServer("PURTH", "01", VarArrayOf({"K1"}), result, false));
  services.Validator = Variant();
  EXPECT_FALSE(services.QueryServer("PURTH", "01", VarArrayOf({"K1"}), result, false));
}

TEST_F(ServerAccessTest, CheckServerValuePicksTheAnswerElementOrTheWholeAnswer) {
  services.Validator = Variant(manager->validator);
  manager->validator->answers["PURTH/01"] = VarArrayOf({"a", "b"});
  // Indexes 0 and 1 pick that answer element, an index past the end or -1 gives the whole answer,
  // and -2 switches the request from CheckValue to QueryData; counting calls before and after each
  // case shows which request ran.
  struct {
    int index;
    Variant expected;
    const char* call;
  } cases[] = {
      {0, Variant("a"), "CheckValue"},
      {1, Variant("b"), "CheckValue"},
      {5, VarArrayOf({"a", "b"}), "CheckValue"},
      {-1, VarArrayOf({"a", "b"}), "CheckValue"},
      {-2, VarArrayOf({"a", "b"}), "QueryData"},
  };
  for (const auto& c : cases) {
    const int before = manager->validator->CountOf(c.call);
    Variant result;
    EXPECT_TRUE(services.CheckServerValue("PURTH", "01", VarArrayOf({"K"}), result, c.index, "E"));
    EXPECT_EQ(result, c.expected) << c.index;
    EXPECT_EQ(manager->validator->CountOf(c.call), before + 1) << c.index;
  }
  // None of these successful checks shows a dialog.
  EXPECT_TRUE(dialogs.Shown().empty());
}

TEST_F(ServerAccessTest, CheckServerValueShortcutsAndRefusals) {
  services.Validator = Variant(manager->validator);
  Variant result = "stale";
  // A Null key set succeeds and empties the result, even though it held "stale".
  EXPECT_TRUE(services.CheckServerValue("PURTH", "01", Variant::Null(), result, 0, "E"));
  EXPECT_TRUE(result.IsEmpty());

  // While the user leaves for Cancel 9.0 validates nothing; 7.0 validates and refuses.
  struct {
    TModuleRelease release;
    bool answer;
    size_t validations;
  } leaving[] = {
      {TModuleRelease::Release90, true, 0},
      {TModuleRelease::Release70, false, 1},
  };
  for (const auto& c : leaving) {
    // The release scope is held for this pass of the loop, and the validator's calls are cleared
    // so that each release is counted on its own; "PURTH/99" has no scripted answer, so under 7.0
    // the validation runs and refuses.
    TReleaseScope release(c.release);
    manager->validator->calls.clear();
    services.cancelFocused = true;
    EXPECT_EQ(services.CheckServerValue("PURTH", "99", VarArrayOf({"K"}), result, 0, "N"), c.answer)
        << ReleaseName(c.release);
    EXPECT_EQ(manager->validator->CountOf("CheckValue"), static_cast<int>(c.validations))
        << ReleaseName(c.release);
  }
  services.cancelFocused = false;

  // The refusal text comes from the message registered under I000008, which both the dialog text
  // and the recorded code contain.
  manager->messages["I000008"] = "no such document";
  struct {
    const char* msgType;
    bool shown;
    toolkit::TMsgDlgType kind;
    const char* code;
  } cases[] = {
      {"E", true, toolkit::mtError, "E;000001;no such document; "},
      {"W", true, toolkit::mtWarning, "W;000004;no such document; "},
      {"N", false, toolkit::mtCustom, ""},
  };
  for (const auto& c : cases) {
    // Dialogs and recorded codes are cleared so that each message type is judged alone.
    dialogs.Clear();
    services.MessageCodes.clear();
    EXPECT_FALSE(services.CheckServerValue("PURTH", "99", VarArrayOf({"K"}), result, 0, c.msgType));
    ASSERT_EQ(dialogs.Shown().size(), c.shown ? 1u : 0u) << c.msgType;
    EXPECT_EQ(services.MessageCodes, c.code);
    if (c.shown) {
      EXPECT_EQ(dialogs.Shown()[0].Kind, c.kind);
      EXPECT_NE(dialogs.Shown()[0].Text.find("no such document"), std::string::npos);
    }
  }
}

TEST_F(ServerAccessTest, CounterValueIsAskedWithUpperCaseNameAndCompany) {
  Variant result = "stale";
  // Without a counter the result is emptied rather than left as "stale".
  services.GetCounterValue("ResultConnectString", VarArrayOf({"p"}), result);
  EXPECT_TRUE(result.IsEmpty()) << "no counter yet";

  services.Counter = Variant(manager->counter);
  manager->counter->counters["RESULTCONNECTSTRING"] = "Driver=SQLite";
  services.GetCounterValue("ResultConnectString", VarArrayOf({"p"}), result);
  EXPECT_EQ(result, Variant("Driver=SQLite"));
  const auto call = manager->counter->CallsOf("GetCounter").at(0);
  // The counter name goes out upper-cased, the parameters as given, and the company and system
  // database together in one array.
  EXPECT_EQ(call.args[0], Variant("RESULTCONNECTSTRING"));
  EXPECT_EQ(call.args[1], VarArrayOf({"p"}));
  EXPECT_EQ(call.args[2], VarArrayOf({"SDTest60", "SYSDB"}));
}

// Under release 9.0 the counter is asked; under 7.0 nothing is asked and the result is emptied.
TEST_F(ServerAccessTest, CounterValuesExistIn90Only) {
  services.Counter = Variant(manager->counter);
  manager->counter->counters["RESULTCONNECTSTRING"] = "Driver=SQLite";
  struct {
    TModuleRelease release;
    Variant expected;
    size_t asked;
  } cases[] = {
      {TModuleRelease::Release90, Variant("Driver=SQLite"), 1},
      {TModuleRelease::Release70, Variant(), 0},
  };
  for (const auto& c : cases) {
    TReleaseScope release(c.release);
    // Recorded calls are cleared per release, so the asked count covers only this pass.
    manager->counter->calls.clear();
    Variant result = "stale";
    services.GetCounterValue("ResultConnectString", VarArrayOf({"p"}), result);
    EXPECT_EQ(result, c.expected) << ReleaseName(c.release);
    EXPECT_EQ(manager->counter->CallsOf("GetCounter").size(), c.asked) << ReleaseName(c.release);
  }
}

TEST_F(ServerAccessTest, LookupSendsItsNineteenArguments) {
  Variant result = "stale";
  // Without a lookup service nothing is called and the result is emptied.
  services.LookupData("PURTH", "01", VarArrayOf({"p"}), "", false, result);
  EXPECT_TRUE(result.IsEmpty());
  EXPECT_TRUE(manager->lookup->calls.empty());

  services.LookupService = Variant(manager->lookup);
  services.ProductCode = 5;
  services.BaseLimitText = u"lim";
  services.LookupRightA = true;
  services.LookupRightB = false;
  services.marking = true;
  manager->lookup->lookupAnswer = VarArrayOf({"R001-00000000001"});
  services.LookupData("PURTH", "01", VarArrayOf({"p"}), "", false, result);
  EXPECT_EQ(result, VarArrayOf({"ui:R001-00000000001"}));
  const Variant args = manager->lookup->CallsOf("F2GetData").at(0).args.at(0);
  // The recorded arguments hold the manager, which holds the lookup service that recorded them:
  // forgotten here, so that the three go when the test ends.
  manager->lookup->calls.clear();
  // A high bound of 18 in dimension 1 means nineteen elements, indexed 0 to 18.
  ASSERT_EQ(automation::VarArrayHighBound(args, 1), 18);
  // In order: table, code, converted parameters, the flag passed in, the empty text after
  // conversion ("db:"), company, system database, window handle, 1 and false, product code, three
  // empty texts, the limit text, LookupRightB then LookupRightA, the manager, and the user code.
  const Variant expected[] = {"PURTH", "01", VarArrayOf({"db:p"}), false, "db:", "SDTest60",
                              "SYSDB", 4711, 1, false, 5, "", "", "", "lim", false, true,
                              services.Manager, "796"};
  for (int i = 0; i <= 18; ++i) EXPECT_EQ(args[i], expected[i]) << "index " << i;
}

TEST_F(ServerAccessTest, PickDateWritesThePickedDayInTheCompanyFormat) {
  // Without a lookup service PickDate returns empty text.
  EXPECT_EQ(services.PickDate("20090101"), "") << "no lookup service";
  services.LookupService = Variant(manager->lookup);
  services.Counter = Variant(manager->counter);
  manager->counter->sysInfo = {{"Sys001", "3"}, {"Sys002", "-"}};
  // The result is discarded; the call makes the services read the counter's new Sys001 and Sys002
  // entries before PickDate formats with them.
  services.SystemInfo("");

  // The picked day is trimmed of its spaces and written back day-month-year with "-", following
  // the entries just read.
  manager->lookup->pickedDay = " 20090315 ";
  EXPECT_EQ(services.PickDate("20090101"), "15-03-2009");
  // An empty pick returns the given text as it was.
  manager->lookup->pickedDay = "";
  EXPECT_EQ(services.PickDate("2009/01/01"), "2009/01/01") << "nothing picked: text unchanged";

  const auto calls = manager->lookup->CallsOf("ShowInputDay");
  ASSERT_EQ(calls.size(), 2u);
  // Each ShowInputDay call gets one array: a flag, the start day and the system database.
  EXPECT_EQ(calls[0].args[0], VarArrayOf({false, "20090101", "SYSDB"}));
  int y = 0, m = 0, d = 0;
  // Today is written as eight characters, year then month then day, for comparison with the start
  // day sent when the given text is not eight characters long.
  automation::DecodeDate(automation::Today(), y, m, d);
  char today[16];
  std::snprintf(today, sizeof today, "%04d%02d%02d", y, m, d);
  EXPECT_EQ(calls[1].args[0][1], Variant(today)) << "a text not of 8 characters starts today";

  // With Sys001 set to 5 and "/", the picked day takes the form expected below, and the first flag
  // of the call becomes true.
  manager->counter->sysInfo = {{"Sys001", "5"}, {"Sys002", "/"}};
  services.SystemInfo("");
  manager->lookup->pickedDay = "20090315";
  EXPECT_EQ(services.PickDate(""), "098/03/15");
  EXPECT_EQ(manager->lookup->CallsOf("ShowInputDay")[2].args[0][0], Variant(true));
}

TEST_F(ServerAccessTest, PhraseComesFromTheLookupService) {
  // With no lookup service the phrase is empty.
  EXPECT_EQ(services.PhraseText(), "");
  services.LookupService = Variant(manager->lookup);
  manager->lookup->phrase = "hello";
  EXPECT_EQ(services.PhraseText(), "hello");
  // GetPhrase receives the user code, the system database and the window handle.
  const auto call = manager->lookup->CallsOf("GetPhrase").at(0);
  EXPECT_EQ(call.args[0], Variant("796"));
  EXPECT_EQ(call.args[1], Variant("SYSDB"));
  EXPECT_EQ(call.args[2], Variant(4711));
}

TEST_F(ServerAccessTest, JobRightsSetLookupFlagsAndLimitText) {
  struct {
    const char* field1;
    bool a;
    bool b;
  } cases[] = {
      {"x,x,x,YYYYYYYY,x", true, true},
      {"x,x,x,YYYYYYNY", false, true},
      {"x,x,x,YYYYYYYN", true, false},
      {"x,x,x,YYYYYYY", true, false},  // a missing character counts as "N"
      {"x,x,x", false, false},
  };
  for (const auto& c : cases) {
    // Only the second element, the rights text, and the fifth and sixth, the limit prefix and its
    // parameters, are filled; the rest are empty variants.
    const Variant answer = VarArrayOf(
        {Variant(), c.field1, Variant(), Variant(), "PRE", VarArrayOf({1, "one"})});
    services.ApplyJobRights(answer);
    EXPECT_EQ(services.LookupRightA, c.a) << c.field1;
    EXPECT_EQ(services.LookupRightB, c.b) << c.field1;
  }
  // Five passes give five AfterRightsLoaded calls.
  EXPECT_EQ(services.rightsLoaded, 5);
  // The limit text is JoinParamList of the fifth and sixth answer elements.
  EXPECT_EQ(services.BaseLimitText, JoinParamList("PRE", VarArrayOf({1, "one"})));
}

TEST(HelpTopic, FollowsTheProgramKind) {
  struct {
    const char* code;
    const char* topic;
  } cases[] = {
      {"ABCB27", "13270000"}, {"QZLB27", "13270000"}, {"ABCR05", "12050000"},
      {"ABCAB1", "63B10000"}, {"ABCMR5", "82R50000"}, {"abcr05", "12050000"},
      {"ABCZX1", ""},         {"ABCAX1", ""},         {"ABC", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TGeneServices::HelpTopic(c.code), c.topic) << c.code;
}

TEST_F(ServerAccessTest, HelpCallsTheManagerWithPrefixAndTopic) {
  services.ProgramCode = "ABCB27";
  EXPECT_TRUE(services.CallProgramHelp());
  ASSERT_EQ(manager->CountOf("CallHelp"), 1);
  // The manager receives the first three characters of the program code and the topic in one
  // array.
  EXPECT_EQ(manager->CallsOf("CallHelp")[0].args[0], VarArrayOf({"ABC", "13270000"}));
  services.ProgramCode = "ABCZX1";
  // A code with no topic returns false without calling the manager.
  EXPECT_FALSE(services.CallProgramHelp());
  EXPECT_EQ(manager->CountOf("CallHelp"), 1);
}

TEST_F(ServerAccessTest, LibraryModuleByExtension) {
  struct {
    const char* path;
    bool library;
  } cases[] = {{"/opt/QZLB27C.so", true}, {"C:\\ERP\\QZLB27C.Dll", true},
               {"/opt/QZLB27C.DLL", true}, {"/opt/QZLB27CX", false}, {"/opt/q.exe", false}};
  for (const auto& c : cases) {
    services.ModulePath = c.path;
    EXPECT_EQ(services.IsLibraryModule(), c.library) << c.path;
  }
}

// ---- Job-server connection ------------------------------------------------------------------------

// The job server's stand-in: answers its own name.
class JobServerObject : public scripted::Recorder {
 public:
  // Name answers fixed text, so a test knows a call reached this object, whether it was created in
  // process or over a socket.
  JobServerObject() {
    Method("Name", [](automation::CallArgs) { return Variant("job server"); });
  }
};

// Registered under this class name in the connection tests and set as the server name before
// connecting.
constexpr const char* kJobServerClass = "ReportCounterS.dmReportCounter";

TEST_F(ServerAccessTest, RecordedCodesAreTheConnectionError) {
  manager->messages["E000038"] = "parameters missing";
  // ShowCode shows the message once and keeps its code recorded; the connection attempt then
  // refuses before reading any configuration and shows the code again.
  services.ShowCode("E;000038");
  EXPECT_FALSE(services.ConfigureJobConnection());
  ASSERT_EQ(dialogs.Shown().size(), 2u) << "the recorded code is shown once more";
  EXPECT_EQ(dialogs.Shown()[1].Kind, toolkit::mtError);
  EXPECT_EQ(dialogs.Shown()[1].Text, "parameters missing");
  EXPECT_EQ(services.MainMidas.Address(), "") << "the configuration is not read";

  // A raw error alone is recorded, not shown, but still fails the connection.
  services.RecordError("");
  services.RecordError("earlier failure");
  EXPECT_FALSE(services.ConfigureJobConnection());
  EXPECT_EQ(dialogs.Shown().size(), 2u);
}

TEST_F(ServerAccessTest, JobServerAtTheLoopbackAddressIsCreatedInProcess) {
  // Registered only for this test and unregistered at its end, so the factory here is what the
  // in-process path creates.
  automation::RegisterClass(kJobServerClass, [] { return std::make_shared<JobServerObject>(); });
  // The client installation supplies the address and port that ConfigureJobConnection reads back.
  scripted::ClientInstallation client("127.0.0.1", 7000);
  ASSERT_TRUE(services.ConfigureJobConnection());
  EXPECT_EQ(services.MainMidas.Address(), "127.0.0.1");
  EXPECT_EQ(services.MainMidas.Port(), 7000);
  services.MainMidas.SetServerName(kJobServerClass);
  ASSERT_TRUE(services.ConnectJobServer());
  // At the loopback address the object is created in this process: ServerIsLocal is set and no
  // socket is opened.
  EXPECT_TRUE(services.ServerIsLocal);
  EXPECT_FALSE(services.MainMidas.Connected()) << "no socket for a server on this computer";
  EXPECT_EQ(services.JobServer.Call("Name").AsAnsi(), "job server");
  // Disconnecting drops the job server variant.
  services.DisconnectJobServer();
  EXPECT_TRUE(services.JobServer.IsEmpty());
  automation::UnregisterClass(kJobServerClass);
}

TEST_F(ServerAccessTest, JobServerElsewhereIsReachedOverTheSocketConnection) {
  automation::RegisterClass(kJobServerClass, [] { return std::make_shared<JobServerObject>(); });
  net::ServerOptions options;
  options.classNames = {kJobServerClass};
  net::DispatchServer server(options);
  // Port 0 lets the system choose a free port, read back through server.Port() for the client
  // installation.
  server.Listen("127.0.0.1", 0);
  // The same loopback interface written as an IPv4-mapped address: not the local-server address,
  // so the window takes the socket road to the daemon listening there.
  scripted::ClientInstallation client("::ffff:127.0.0.1", server.Port());
  ASSERT_TRUE(services.ConfigureJobConnection());
  services.MainMidas.SetServerName(kJobServerClass);
  // On failure the message log is printed, to show why.
  ASSERT_TRUE(services.ConnectJobServer()) << services.MessageLog;
  EXPECT_FALSE(services.ServerIsLocal);
  EXPECT_TRUE(services.MainMidas.Connected());
  EXPECT_EQ(services.JobServer.Call("Name").AsAnsi(), "job server");
  services.DisconnectJobServer();
  // Disconnecting closes the socket connection.
  EXPECT_FALSE(services.MainMidas.Connected());
  server.Stop();
  automation::UnregisterClass(kJobServerClass);
}

TEST_F(ServerAccessTest, FailedConnectionIsRecordedAsRawError) {
  net::ServerOptions options;
  options.classNames = {kJobServerClass};
  net::DispatchServer server(options);
  server.Listen("127.0.0.1", 0);
  const int port = server.Port();
  server.Stop();  // nobody listens there any more
  scripted::ClientInstallation client("::ffff:127.0.0.1", port);
  ASSERT_TRUE(services.ConfigureJobConnection());
  services.MainMidas.SetServerName(kJobServerClass);
  // The timeout bounds how long the refused connection may take.
  services.MainMidas.SetConnectTimeout(std::chrono::milliseconds(2000));
  EXPECT_FALSE(services.ConnectJobServer());
  // The failure is recorded as code "E;-1; " with text in the message log, and no dialog is shown
  // here.
  EXPECT_EQ(services.MessageCodes, "E;-1; ");
  EXPECT_FALSE(services.MessageLog.empty());
  EXPECT_TRUE(services.JobServer.IsEmpty());
  EXPECT_TRUE(dialogs.Shown().empty()) << "the caller shows E;000006";
}

TEST_F(ServerAccessTest, NoConfiguredServerIsNoError) {
  // Without a registry store the client configuration has no server list.
  setenv("QRN_REGISTRY", "/nonexistent/registry.ini", 1);
  // With no server list, configuration still succeeds and leaves the address empty, so a missing
  // server is not an error.
  EXPECT_TRUE(services.ConfigureJobConnection());
  EXPECT_EQ(services.MainMidas.Address(), "");
}

}  // namespace
