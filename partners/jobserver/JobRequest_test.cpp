/*
 * Tests for the request checks, the periodic schedule, the per-run option values and the moment
 * texts, run against requests built by the test kit. Each refusal case changes one element of a
 * request the kit builds as valid, and asserts that CheckJobRequest throws RequestError naming
 * that element. The schedule cases walk FirstPeriodicRun and FollowingPeriodicRun from the
 * accepted facts and compare every run moment as store text. The run-value case calls RunValues
 * for two run dates to show the date rules are applied afresh from each date.
 */
#include "JobRequest.h"

#include <gtest/gtest.h>

#include <functional>

#include "Notification.h"
#include "support/CalendarRules.h"
#include "support/Recipients.h"
#include "testdata/TestKit.h"

namespace jobserver {
namespace {

using automation::Variant;
using test::MakePeriodic;
using test::MakeRequest;
using test::Moment;
using test::TRequestSpec;

// A valid queued request with two option values; the refusal cases start from it and break one
// element each.
Variant Queued() {
  TRequestSpec r;
  r.Values = {Variant("PR01-00000000001"), Variant("Y")};
  return MakeRequest(r);
}

// A valid periodic request that runs weekly on Monday at 06:00, with two option values (a file
// name and a date), the given range and optional date rules.
Variant Weekly(const Variant& range, const std::vector<std::string>& rules = {}) {
  TRequestSpec r;
  r.Values = {Variant("out.txt"), Variant("20240501")};
  return MakePeriodic(r, "06:00", MakeWeekPeriod("1", 1), range, rules);
}

// A range from 2024-05-01 of kind 0, the open-ended RangeKind::NoEnd.
Variant NoEnd() {
  return automation::VarArrayOf({Variant("20240501"), Variant(0)});
}

// Every malformed request is refused with a reason that names what is wrong.
TEST(JobRequest, MalformedRequestsAreRefusedWithTheirReason) {
  // `make` builds a fresh request for each case so that one case's edits never reach another;
  // `reason` need only appear somewhere in what().
  struct Case {
    const char* what;
    std::function<Variant()> make;
    const char* reason;
  } cases[] = {
      {"not an array", [] { return Variant("x"); }, "not an array"},
      {"four parts",
       [] {
         Variant r = Queued();
         // Redim(3) makes the top index 3, giving a fourth part to a request that is not periodic.
         r.Array().Redim(3);
         return r;
       },
       "parts 0..2"},
      {"environment from 0",
       [] {
         Variant r = Queued();
         // An environment with lower bound 0 rather than 1, though it still has 13 slots.
         Variant env = automation::VarArrayCreate({{0, 12}});
         r[0] = env;
         return r;
       },
       "must begin at index 1"},
      {"entry 2 disagrees",
       [] {
         Variant r = Queued();
         // Entry 2 claims 11 entries while the environment holds 12.
         r[0][2] = Variant(11);
         return r;
       },
       "Environment entry 2 gives 11 entries"},
      {"entry 3 disagrees",
       [] {
         Variant r = Queued();
         // The kit's request has 2 options, so a count of 3 disagrees with both the titles and the
         // values.
         r[0][3] = Variant(3);
         return r;
       },
       "Environment entry 3 gives 3 options, but the request has 2 titles and 2 values"},
      {"fewer titles than values",
       [] {
         Variant r = Queued();
         // Shrinks the titles to one while two values remain.
         r[1].Array().Redim(1);
         return r;
       },
       "has 1 titles and 2 values"},
      {"title not a pair",
       [] {
         Variant r = Queued();
         r[1][2] = Variant("caption");
         return r;
       },
       "Option title 2 is not a pair"},
      {"no program",
       [] {
         Variant r = Queued();
         // An empty wide text counts as no program code.
         r[0][1] = Variant(u"");
         return r;
       },
       "program code"},
      {"run mode 5",
       [] {
         Variant r = Queued();
         r[0][10] = Variant(5);
         return r;
       },
       "run mode"},
      {"moment without its moment",
       [] {
         Variant r = Queued();
         // Run mode 2 (AtMoment) with entry 11 emptied.
         r[0][10] = Variant(2);
         r[0][11] = Variant();
         return r;
       },
       "needs its moment"},
      {"moment that is no date",
       [] {
         Variant r = Queued();
         r[0][11] = Variant(u"tomorrow");
         return r;
       },
       "is not a date-time"},
      {"periodic without its parts",
       [] {
         Variant r = Queued();
         // A lower-case program type marks the job as periodic; mode 2 is set so that only the
         // missing parts 3 and 4 can cause the refusal.
         r[0][9] = Variant(u"b");
         r[0][10] = Variant(2);
         return r;
       },
       "needs its period (part 3) and date rules (part 4)"},
      {"period parts on a job that is not periodic",
       [] {
         Variant r = Weekly(NoEnd());
         // The periodic parts are present, but an upper-case type means the job is not periodic.
         r[0][9] = Variant(u"B");
         return r;
       },
       "Only a periodic job"},
      {"periodic in the queue",
       [] {
         Variant r = Weekly(NoEnd());
         // Run mode 0 (queue) is refused for a periodic job, which must run at a moment.
         r[0][10] = Variant(0);
         return r;
       },
       "run mode 2"},
      {"run time 25:00",
       [] {
         Variant r = Weekly(NoEnd());
         r[3][1] = Variant(u"25:00");
         return r;
       },
       "The run time '25:00'"},
      {"period kind 7",
       [] {
         Variant r = Weekly(NoEnd());
         // Element 0 of the PeriodSpec holds the period kind; the header defines kinds 0..3.
         r[3][2][0] = Variant(7);
         return r;
       },
       "period kind 7"},
      {"weekday 9",
       [] {
         Variant r = Weekly(NoEnd());
         r[3][2] = MakeWeekPeriod("1", 9);
         return r;
       },
       "The weekday must lie in 0..6"},
      {"every 0 hours",
       [] {
         Variant r = Weekly(NoEnd());
         r[3][2] = MakeHourPeriod(0);
         return r;
       },
       "hour interval"},
      {"end before start",
       [] {
         // Range kind 2 with an end date one day before the start.
         return Weekly(
             automation::VarArrayOf({Variant("20240501"), Variant(2), Variant("20240430")}));
       },
       "end date lies before the start date"},
      {"zero runs",
       [] {
         return Weekly(automation::VarArrayOf({Variant("20240501"), Variant(1), Variant("0")}));
       },
       "at least 1"},
      {"range without a run",
       [] {
         // The first Monday on or after Wednesday 2024-05-01 is 2024-05-06, which lies after the
         // end date 2024-05-03, so the range holds no run.
         return Weekly(
             automation::VarArrayOf({Variant("20240501"), Variant(2), Variant("20240503")}));
       },
       "no run within its range"},
      {"rule count beyond the rules",
       [] {
         Variant r = Weekly(NoEnd());
         // The rule array claims 2 rules but holds none.
         r[4][0] = Variant(2);
         return r;
       },
       "fewer rules than their count"},
      {"rule naming no option value",
       [] { return Weekly(NoEnd(), {MakeSingleDateRule("ed2", DateShift{}, "D", "9")}); },
       "date rules cannot be applied"},
      {"rule without its position",
       [] { return Weekly(NoEnd(), {MakeSingleDateRule("ed2", DateShift{}, "D")}); },
       "date rules cannot be applied"},
  };
  // An accepted request is a test failure; any exception other than RequestError escapes the loop
  // and fails the test.
  for (const Case& c : cases) {
    try {
      CheckJobRequest(c.make());
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const RequestError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

// The program, company and user codes come from the kit's defaults rather than from this spec.
TEST(JobRequest, FactsOfAGoodRequest) {
  TRequestSpec r;
  r.Values = {Variant("PR01-00000000001")};
  r.Mode = 2;
  // Seconds are set so that MomentText can be shown to keep them.
  r.Moment = Moment(2024, 3, 5, 8, 30, 15);
  r.Receivers = "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"796\"/></Root>";
  const TJobFacts f = CheckJobRequest(MakeRequest(r));
  EXPECT_EQ(f.ProgramCode, "OKJOB");
  EXPECT_EQ(f.OptionCount, 1);
  EXPECT_EQ(f.UserCode, "796");
  EXPECT_EQ(f.CompanyCode, "DEMO");
  EXPECT_FALSE(f.Periodic);
  EXPECT_EQ(f.Mode, RunMode::AtMoment);
  EXPECT_EQ(MomentText(f.RunMoment), "2024-03-05 08:30:15");
  EXPECT_EQ(f.Receivers, r.Receivers);
  EXPECT_EQ(f.NotifyMode, 0);
}

// Entry 12 as either release sends it: the recipients document of 9.0, or the notification mode
// of 7.0, whose message switch (modes 2 and 4) tells the submitting user as a 9.0 client's
// default document does, and whose pager switch alone tells nobody.
TEST(JobRequest, NotificationOfBothReleases) {
  // A recipients document as a 9.0 client sends it in entry 12.
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"801\" Msg=\"YNN\"/></Root>";
  // The document that a 7.0 mode with the message switch is expected to become, naming the kit's
  // submitting user.
  const std::string user =
      "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"796\" Name=\"\" Type=\"5\" "
      "Msg=\"YNN\"/></Root>";
  struct Case {
    const char* what;
    Variant entry;
    int mode;
    std::string receivers;
    const char* refusal;  // nullptr: accepted
  };
  // The wide case puts two spaces before the document and expects it back without them. A
  // whole-number float passes as a mode, but 2.5 does not. Truth values, dates and arrays are
  // refused as neither form.
  const Case cases[] = {
      {"9.0 recipients", Variant(document), 0, document, nullptr},
      {"9.0 recipients, wide", Variant(u"  " + std::u16string(document.begin(), document.end())), 0,
       document, nullptr},
      {"9.0 without notice", Variant(""), 0, "", nullptr},
      {"no entry at all", Variant(), 0, "", nullptr},
      {"7.0 none", Variant(1), 1, "", nullptr},
      {"7.0 chkAlarm", Variant(2), 2, user, nullptr},
      {"7.0 chkDsPager", Variant(3), 3, "", nullptr},
      {"7.0 both", Variant(4), 4, user, nullptr},
      {"7.0 mode as a whole float", Variant(2.0), 2, user, nullptr},
      {"mode 0", Variant(0), 0, "", "is not 1, 2, 3 or 4"},
      {"mode 5", Variant(5), 0, "", "is not 1, 2, 3 or 4"},
      {"negative mode", Variant(-2), 0, "", "is not 1, 2, 3 or 4"},
      {"a fraction", Variant(2.5), 0, "", "is not a whole number"},
      {"an array", automation::VarArrayOf({Variant(2)}), 0, "", "neither"},
      {"a truth value", Variant(true), 0, "", "neither"},
      {"a date", Variant::FromDate(Moment(2024, 3, 5)), 0, "", "neither"},
  };
  for (const Case& c : cases) {
    TRequestSpec r;
    r.Values = {Variant("PR01-00000000001")};
    Variant request = MakeRequest(r);
    // Only entry 12 is replaced, so the rest of the environment stays as the kit built it.
    request[0][12] = c.entry;
    if (c.refusal == nullptr) {
      const TJobFacts f = CheckJobRequest(request);
      EXPECT_EQ(f.NotifyMode, c.mode) << c.what;
      EXPECT_EQ(f.Receivers, c.receivers) << c.what;
    } else {
      try {
        CheckJobRequest(request);
        ADD_FAILURE() << c.what << " was accepted";
      } catch (const RequestError& e) {
        EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos)
            << c.what << ": " << e.what();
        // Every refusal of this entry must also name entry 12.
        EXPECT_NE(std::string(e.what()).find("entry 12"), std::string::npos) << e.what();
      }
    }
  }
}

// The user code goes into the document as an attribute value, whatever it holds.
TEST(JobRequest, TheSubmittingUserIsEscapedInTheDocument) {
  // The quote, less-than, ampersand and greater-than are escaped. The apostrophe stays as it is,
  // because the attribute is delimited by double quotes.
  const std::string doc = SingleReceiverDocument("D\"S<&>' x");
  EXPECT_NE(doc.find("<R1 ID=\"D&quot;S&lt;&amp;&gt;' x\" Name=\"\""), std::string::npos) << doc;
  // Modes 1 and 3 lack the message switch, so they name no one; mode 4 has it and yields the same
  // document as the user alone.
  EXPECT_EQ(ReceiversOfMode(1, "DS"), "");
  EXPECT_EQ(ReceiversOfMode(3, "DS"), "");
  EXPECT_EQ(ReceiversOfMode(4, "DS"), SingleReceiverDocument("DS"));
}

// The schedules of the calendar rules, run after run, within their ranges.
TEST(JobRequest, PeriodicSchedules) {
  // `runs` lists the expected moments as MomentText gives them; `moment` fills entry 11.
  struct Case {
    const char* what;
    Variant spec;
    const char* time;
    Variant range;
    double moment;  // entry 11
    std::vector<const char*> runs;
  } cases[] = {
      {"every week on Monday, 3 runs, from Wednesday",
       MakeWeekPeriod("1", 1),
       "06:00",
       automation::VarArrayOf({Variant("20240501"), Variant(1), Variant("3")}),
       0,
       {"2024-05-06 06:00:00", "2024-05-13 06:00:00", "2024-05-20 06:00:00"}},
      {"every month on day 31",
       MakeMonthDayPeriod("1", "31"),
       "00:30",
       automation::VarArrayOf({Variant("20240115"), Variant(2), Variant("20240515")}),
       0,
       {"2024-01-31 00:30:00", "2024-02-29 00:30:00", "2024-03-31 00:30:00",
        "2024-04-30 00:30:00"}},
      {"every 2 days until an end date",
       MakeDayPeriod("2"),
       "07:00",
       automation::VarArrayOf({Variant("20240501"), Variant(2), Variant("20240505")}),
       0,
       {"2024-05-01 07:00:00", "2024-05-03 07:00:00", "2024-05-05 07:00:00"}},
      {"every 3 hours from the moment of assembly",
       MakeHourPeriod(3),
       "00:00",
       automation::VarArrayOf({Variant("20240501"), Variant(1), Variant("3")}),
       Moment(2024, 5, 1, 10, 0),
       {"2024-05-01 10:00:00", "2024-05-01 13:00:00", "2024-05-01 16:00:00"}},
      {"every month on the last Friday",
       MakeMonthWeekdayPeriod("1", 4, 5),
       "18:00",
       automation::VarArrayOf({Variant("20040102"), Variant(1), Variant("3")}),
       0,
       {"2004-01-30 18:00:00", "2004-02-27 18:00:00", "2004-03-26 18:00:00"}},
  };
  for (const Case& c : cases) {
    TRequestSpec r;
    r.Values = {Variant("x")};
    r.Moment = c.moment;
    const TJobFacts f = CheckJobRequest(MakePeriodic(r, c.time, c.spec, c.range));
    std::vector<std::string> runs;
    // runs.size() is read after the push, so it counts the run at `at` as runsDone requires. The
    // cap of 10 stops a schedule that never ends.
    for (double at = FirstPeriodicRun(f); at > 0 && runs.size() < 10;
         at = FollowingPeriodicRun(f, at, static_cast<int>(runs.size())))
      runs.push_back(MomentText(at));
    EXPECT_EQ(runs, std::vector<std::string>(c.runs.begin(), c.runs.end())) << c.what;
  }
}

// Each run's option values take the date rules afresh from that run's date.
TEST(JobRequest, RunValuesRebaseTheDateOptionsOnEachRunDate) {
  // From the expected values below: dayBefore moves the run date back one day, and monthStart and
  // monthEnd give the first and last day of that date's month.
  DateShift dayBefore;
  dayBefore.days = "-1";
  DateShift monthStart;
  monthStart.unit = "1";
  monthStart.adjustment = "1";
  DateShift monthEnd;
  monthEnd.unit = "1";
  monthEnd.adjustment = "2";
  TRequestSpec r;
  // Option 3 is an array holding a name followed by a from and a to date; the range rule rewrites
  // its elements 1 and 2.
  r.Values = {
      Variant("out.txt"), Variant("20240430"),
      automation::VarArrayOf({Variant("sp_Range"), Variant("20240401"), Variant("20240430")})};
  const Variant request = MakePeriodic(r, "06:00", MakeWeekPeriod("1", 1),
                                       automation::VarArrayOf({Variant("20240501"), Variant(0)}),
                                       {MakeSingleDateRule("ed2", dayBefore, "D", "2"),
                                        MakeRangeDateRule("ed3", monthStart, monthEnd, "D", "3")});
  const TJobFacts f = CheckJobRequest(request);
  // Run on Monday 2024-05-06: the day before is 20240505, and the month range becomes
  // 20240501..20240531. Option 1 has no rule and is passed through unchanged.
  const Variant first = RunValues(request, f, "20240506");
  EXPECT_EQ(first[1].AsAnsi(), "out.txt");
  // Values are handed on as 8-bit text, even though the request could carry wide texts.
  EXPECT_EQ(first[1].Type(), automation::VarType::AnsiString)
      << "values go to the job as 8-bit text";
  EXPECT_EQ(first[2].AsAnsi(), "20240505");
  EXPECT_EQ(first[3][1].AsAnsi(), "20240501");
  EXPECT_EQ(first[3][2].AsAnsi(), "20240531");
  // A later run on 2024-06-03 shifts every date: 20240602, and June 1..30.
  const Variant later = RunValues(request, f, "20240603");
  EXPECT_EQ(later[2].AsAnsi(), "20240602");
  EXPECT_EQ(later[3][1].AsAnsi(), "20240601");
  EXPECT_EQ(later[3][2].AsAnsi(), "20240630");
}

TEST(JobRequest, MomentsAsStoreTexts) {
  EXPECT_EQ(MomentText(Moment(2024, 2, 29, 23, 59, 59)), "2024-02-29 23:59:59");
  EXPECT_EQ(MomentText(0), "");
  EXPECT_DOUBLE_EQ(MomentFromText("2024-05-06 06:00:00"), Moment(2024, 5, 6, 6));
  EXPECT_EQ(MomentFromText(""), 0);
  // Adding 3/24 of a day adds three hours, the step that every-N-hours schedules take.
  EXPECT_EQ(MomentText(MomentFromText("2024-05-06 06:00:00") + 3.0 / 24), "2024-05-06 09:00:00");
  // YmdOf drops the time of day, even at 23:59:59.
  EXPECT_EQ(YmdOf(Moment(2024, 5, 6, 23, 59, 59)), "20240506");
}

}  // namespace
}  // namespace jobserver
