// qzlb27-tool run as a program, the way administrators and scripts run it: from the build tree
// and after an installation into a prefix of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "testdata/ToolRun.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using tooltest::Lines;
using tooltest::Outcome;
using tooltest::ToolRun;

// Runs qzlb27-tool as a separate process through the ToolRun fixture and checks its exit status,
// standard output and standard error. Tables of argument lists cover the schedule, date, password
// and format commands, and each expected answer is compared exactly. Bad arguments must give
// status 2 and a one-line message on standard error naming the argument, while a format that does
// not fit its arguments gives status 1 and an "ERROR: " line on standard output. The config tests
// write a registry store first, the batch tests feed tab-separated lines on standard input, and
// the last test installs the build into a prefix and runs the installed copy.
TEST_F(ToolRun, AnswersSingleCommands) {
  // A preview of N prints the start's own run and N more, so "hour:9.5" with 3 expects four times
  // spaced 9.5 hours apart, and "week:1:1" with 0 expects the start alone.
  struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"schedule", "next", "20040105", "week:1:3"}, "20040107\n"},
      {{"schedule", "next", "20040105", "day:3"}, "20040105\n"},
      {{"schedule", "next", "20040215", "month:1:31"}, "20040229\n"},
      {{"schedule", "next", "20040110", "monthday:1:0:1"}, "20040202\n"},
      {{"schedule", "next", "20040105", "hour:2"}, "2004-01-05 00:00:00\n"},
      {{"schedule", "preview", "20040105", "hour:9.5", "3"},
       "2004-01-05 00:00:00\n2004-01-05 09:30:00\n2004-01-05 19:00:00\n2004-01-06 04:30:00\n"},
      {{"schedule", "preview", "20040105", "week:2:3", "3"},
       "20040114\n20040128\n20040211\n20040225\n"},
      {{"schedule", "preview", "20040131", "month:1:31", "3"},
       "20040131\n20040229\n20040331\n20040430\n"},
      {{"schedule", "preview", "20040102", "monthday:1:4:5", "2"},
       "20040130\n20040227\n20040326\n"},
      {{"schedule", "preview", "20040105", "day:10", "2"}, "20040105\n20040115\n20040125\n"},
      {{"schedule", "preview", "20040105", "week:1:1", "0"}, "20040105\n"},
      {{"date", "add", "20040131", "M", "1"}, "20040229\n"},
      {{"date", "add", "20040229", "y", "1"}, "20050228\n"},
      {{"date", "add", "20041231", "x", "1"}, "\n"},
      {{"date", "add", "2004", "D", "1"}, "\n"},
      {{"date", "shift", "20040315", "-1", "1", "2", "0"}, "20040229\n"},
      {{"date", "shift", "200411", "2", "0", "0", "0"}, "200501\n"},
      {{"date", "shift", "20040107", "1", "0", "1", "0"}, "20040111\n"},
      {{"date", "parse", "93/1/2", "4", "/"}, "20040102\n"},
      {{"date", "parse", "2004/02/30", "1", "/"}, "20040301\n"},
      {{"date", "parse", "2004/13/01", "1", "/"}, "0\n"},
      {{"date", "format", "5", "/", "20040102"}, "093/01/02\n"},
      {{"date", "format", "1", "", "20040102"}, "20040102\n"},
      {{"date", "format", "1", "/", "0"}, "\n"},
      {{"password", "encode", "sa"}, "b958\n"},
      {{"password", "decode", "b958"}, "sa\n"},
      {{"password", "decode", ""}, "\n"},
      {{"format", "%s has %d items (%.1f%%)", "s:Box 1", "i:3", "f:1.5"},
       "Box 1 has 3 items (1.5%)\n"},
      {{"format", "no arguments"}, "no arguments\n"},
      {{"format", "%1:s-%0:s", "s:a", "s:b"}, "b-a\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Tool(c.args);
    // The failure message carries stderr, so a command that was refused shows its reason in the
    // test log.
    EXPECT_EQ(o.status, 0) << c.args[0] << " " << c.args[1] << " " << o.err;
    EXPECT_EQ(o.out, c.out) << c.args[0] << " " << c.args[1] << " " << c.args[2];
    EXPECT_EQ(o.err, "");
  }
}

// A format that does not fit is a failed command, not a bad argument: exit status 1, with the
// reason on standard output.
TEST_F(ToolRun, FormatThatDoesNotFitItsArgumentsAnswersError) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"format", "%d", "s:text"},
                                               {"format", "%s and %s", "s:one"},
                                               {"format", "%f", "i:1"}}) {
    const Outcome o = Tool(args);
    EXPECT_EQ(o.status, 1) << args[1];
    EXPECT_THAT(o.out, ::testing::StartsWith("ERROR: ")) << args[1];
    EXPECT_THAT(o.out, HasSubstr(args[1])) << args[1];
    // Lines splits on newlines, so the whole error must be a single line ending in at most one
    // newline.
    EXPECT_EQ(Lines(o.out).size(), 1u);
  }
}

// Each case names the text that the one-line message must contain, such as the placeholder of a
// missing word or the rejected value in quotes.
TEST_F(ToolRun, BadArgumentsGiveOneLineNamingTheArgumentAndStatusTwo) {
  struct {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{}, "COMMAND"},
      {{"frobnicate"}, "COMMAND 'frobnicate'"},
      {{"config"}, "SIDE"},
      {{"config", "both"}, "SIDE 'both'"},
      {{"config", "client", "extra"}, "'extra'"},
      {{"schedule", "next", "20040105"}, "PERIOD"},
      {{"schedule", "next", "2004015", "day:1"}, "START '2004015'"},
      {{"schedule", "next", "20040105", "week:1"}, "PERIOD 'week:1'"},
      {{"schedule", "next", "20040105", "week:1:7"}, "WEEKDAY"},
      {{"schedule", "next", "20040105", "week:0:3"}, "N"},
      {{"schedule", "next", "20040105", "month:1:32"}, "DAY"},
      {{"schedule", "next", "20040105", "monthday:1:5:1"}, "POSITION"},
      {{"schedule", "next", "20040105", "hour:x"}, "H 'x'"},
      {{"schedule", "next", "20040105", "year:1"}, "PERIOD 'year:1'"},
      {{"schedule", "preview", "20040105", "day:1", "many"}, "N 'many'"},
      {{"schedule", "later"}, "ACTION 'later'"},
      {{"date", "add", "20040131", "M", "1x"}, "COUNT '1x'"},
      {{"date", "shift", "20040315", "-1", "1", "two", "0"}, "ADJUSTMENT 'two'"},
      {{"date", "shift", "20040315", "-1", "1", "2", ""}, "DAYS ''"},
      {{"date", "parse", "93/1/2", "four", "/"}, "CODE 'four'"},
      {{"date", "format", "1", "/", "20040230"}, "YYYYMMDD '20040230'"},
      {{"password", "encode"}, "TEXT"},
      {{"password", "hash", "x"}, "ACTION 'hash'"},
      {{"format"}, "FORMAT"},
      {{"format", "%d", "42"}, "ARG '42'"},
      {{"format", "%d", "i:4.2"}, "ARG 'i:4.2'"},
      {{"format", "%f", "f:1,5"}, "ARG 'f:1,5'"},
  };
  for (const auto& c : cases) {
    const Outcome o = Tool(c.args);
    // The empty argument list has no last word, so "(none)" labels its failures instead.
    const std::string label = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(o.status, 2) << label;
    EXPECT_EQ(o.out, "") << label;
    EXPECT_EQ(Lines(o.err).size(), 1u) << label << ": " << o.err;
    EXPECT_THAT(o.err, HasSubstr(c.named)) << label;
  }
}

TEST_F(ToolRun, ConfigListsEveryFieldTheReaderRead) {
  WriteStore();
  // The INI file is copied into App so that IniFileName and the relative work paths resolve under
  // the root below.
  fs::copy_file(fs::path(QZLB27_TESTDATA) / "VarnelC.ini", folder_ / "App" / "VarnelC.ini");
  // WriteStore writes ClientPath without a trailing slash, yet the expected lines carry one, so
  // the reader's output is compared against the path with "/" appended.
  const std::string root = (folder_ / "App").string() + "/";
  const Outcome client = Tool({"config", "client"});
  EXPECT_EQ(client.status, 0) << client.err;
  EXPECT_THAT(Lines(client.out),
              ElementsAre("ClientPath=" + root, "ProfilePath=" + root,
                          "ProfileType=", "ProfileUser=Default", "UICodePage=950", "DBCodePage=936",
                          "SystemCodePage=936", "UIConvertMode=2", "DataConvertMode=2",
                          "SupportCallBack=True", "IniFileName=" + root + "VarnelC.ini",
                          "WorkDLLPaths[0]=" + root + "Work/", "WorkDLLPaths[1]=D:/Lib/",
                          "Version=9.0.1", "LangType=CHS", "CreateGifBeforeSendEF=N",
                          "ServerList[0,0]=srv1", "ServerList[0,1]=srv2", "ServerList[1,0]=7000",
                          "ServerList[1,1]=7000", "AutoCheckNewMsg=0", "CheckInterval=5",
                          "PopupMsg=0", "LoginCheck=1", "ReadSucceeded=True", "ErrorCode="));

  // Only selected server lines are checked, because its list is long; DBSettings[3,7] must appear
  // even though its value is empty.
  const Outcome server = Tool({"config", "server"});
  EXPECT_EQ(server.status, 0);
  const std::vector<std::string> lines = Lines(server.out);
  EXPECT_THAT(lines, ::testing::Contains("ServerPath=" + root));
  EXPECT_THAT(lines, ::testing::Contains("DBSettings[0,0]=Ostrel"));
  EXPECT_THAT(lines, ::testing::Contains("DBSettings[3,7]="));
  EXPECT_THAT(lines, ::testing::Contains("WorkDLLPaths[0]=" + root + "S_PKG/"));
  EXPECT_EQ(lines.back(), "ErrorCode=");

  // Without the registry store the command still exits 0: the failure is reported in the listing
  // as ReadSucceeded=False and an ErrorCode, not through the exit status.
  fs::remove(folder_ / "registry.ini");
  const Outcome missing = Tool({"config", "client"});
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(Lines(missing.out).back(), "ErrorCode=E;000015");
  EXPECT_THAT(Lines(missing.out), ::testing::Contains("ReadSucceeded=False"));
}

// The CR of a CR LF line is stripped, the empty line is reported as a missing command, and an
// answer with several dates is joined by tabs.
TEST_F(ToolRun, BatchAnswersOneLinePerCommand) {
  const std::string input =
      "date\tadd\t20040131\tM\t1\n"
      "format\t%s and %s\ts:a b\ts:c\n"                 // words may hold blanks
      "schedule\tpreview\t20040215\tmonth:1:31\t2\r\n"  // several dates on one line; CR LF
      "\n"
      "date\tadd\t20040131\tM\tx\n"
      "format\t%d\ts:x\n"
      "password\tencode\tsa\n";
  const Outcome o = Tool({"--batch"}, input);
  // One line had bad arguments and another a failed format; status 2 wins because RunBatch sets
  // kBadArguments unconditionally but kFailed only while the status is still 0.
  EXPECT_EQ(o.status, 2);
  EXPECT_THAT(Lines(o.out),
              ElementsAre("20040229", "a b and c", "20040229\t20040331\t20040430",
                          "ERROR: missing COMMAND", "ERROR: COUNT 'x' is not an integer",
                          ::testing::StartsWith("ERROR: Format '%d'"), "b958"));
  EXPECT_EQ(o.err, "");

  // A batch without failures exits 0, and empty input gives empty output.
  const Outcome clean = Tool({"--batch"}, "date\tadd\t20040131\tD\t1\n");
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "20040201\n");
  EXPECT_EQ(Tool({"--batch"}, "").out, "");
}

// A store on a database server that cannot be reached is named with the driver's reason, in the
// message catalogue's words, alone and in batch mode; no password of the string is repeated.
TEST_F(ToolRun, AStoreThatCannotBeReachedIsNamed) {
  // The connection string holds a password, which must not reach either stream in the answer.
  const std::string store = "DSN=qzlb27_no_such_server;UID=sa;PWD=secret";
  const std::string named = "Cannot reach the database server qzlb27_no_such_server: ";
  const Outcome alone = Tool({"jobs", "list", "--store", store});
  EXPECT_EQ(alone.status, 1);
  EXPECT_THAT(alone.out + alone.err, HasSubstr(named));
  // The check covers stdout and stderr together, because a single command reports this failure on
  // standard error.
  EXPECT_THAT(alone.out + alone.err, ::testing::Not(HasSubstr("secret")));
  const Outcome batch = Tool({"--batch"}, "jobs\tlist\t--store\t" + store + "\n");
  EXPECT_EQ(batch.status, 1);
  // Asserted rather than expected, so that the index [0] below is never read from an empty vector.
  ASSERT_EQ(Lines(batch.out).size(), 1u);
  EXPECT_THAT(Lines(batch.out)[0], ::testing::StartsWith("ERROR: " + named));
}

TEST_F(ToolRun, BatchRunsThousandsOfCasesInOneProcess) {
  // Every day of 2004 and 2005 against every weekday, checked against a calendar walk.
  namespace chr = std::chrono;
  // Formats a chrono date as YYYYMMDD; "%.4d" pads the year to four digits and "%.2u" pads the
  // month and day to two.
  auto text = [](chr::sys_days day) {
    const chr::year_month_day ymd(day);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.4d%.2u%.2u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return std::string(buffer);
  };
  std::string input;
  std::vector<std::string> expected;
  // The inputs are built into one string so that a single process answers all 5117 lines.
  for (chr::sys_days start = chr::year(2004) / 1 / 1; start <= chr::year(2005) / 12 / 31;
       start += chr::days(1)) {
    // The weekday number follows chrono's c_encoding, where 0 is Sunday; for example, week:1:3
    // from Monday 20040105 is expected to answer Wednesday 20040107.
    for (unsigned weekday = 0; weekday < 7; ++weekday) {
      input += "schedule\tnext\t" + text(start) + "\tweek:1:" + std::to_string(weekday) + "\n";
      // Walks forward one day at a time until the weekday matches, so a start that already falls
      // on that weekday is its own answer.
      chr::sys_days run = start;
      while (chr::weekday(run).c_encoding() != weekday) run += chr::days(1);
      expected.push_back(text(run));
    }
  }
  const Outcome o = Tool({"--batch"}, input);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(Lines(o.out), expected);
  // 366 days of 2004, a leap year, plus 365 of 2005 gives 731 days, times 7 weekdays.
  EXPECT_EQ(expected.size(), 731u * 7);
}

TEST_F(ToolRun, RunsAfterInstallation) {
  const fs::path prefix = folder_ / "prefix";
  // The prefix lies inside the fixture's folder, so TearDown removes the installation.
  const Outcome install =
      Run(QZLB27_CMAKE, {"--install", QZLB27_BUILD_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  const std::string installed = (prefix / "bin" / "qzlb27-tool").string();
  ASSERT_TRUE(fs::exists(installed));
  // Nothing of the build tree is on the way: the libraries come from the prefix.
  ::setenv("LD_LIBRARY_PATH", "", 1);
  // Count 1 gives the start's run and one more, so two dates are expected.
  const Outcome o = Run(installed, {"schedule", "preview", "20040102", "monthday:1:4:5", "1"});
  ::unsetenv("LD_LIBRARY_PATH");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "20040130\n20040227\n");
  // The installed binary must also reject a missing COUNT with status 2 and name it on standard
  // error.
  const Outcome bad = Run(installed, {"date", "add", "20040131", "M"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_THAT(bad.err, HasSubstr("COUNT"));
}

}  // namespace
