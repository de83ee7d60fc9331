/*
 * Tests the run preview against fixed "now" moments: PreviewRunMoments for first runs of each
 * period kind and range, schedules that cannot be read, RunPreviewProblem for why no run shows,
 * RunMadeAt for runs already due, and RunRuleSentence and DateRuleWords built from a map of
 * English texts. Small helpers make moments, turn them into "yyyy-mm-dd hh:nn" text so a failure
 * compares readable lists, and fill a TRunSchedule. Each table-driven test streams its case
 * description into the failure message, so a failing row names itself.
 */
#include "support/RunPreview.h"

#include <gtest/gtest.h>

#include <map>

#include "automation/DateTime.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;

// A moment as the header defines it: the day number plus the time as a fraction of a day, so
// Moment(2024, 5, 1, 10) is 1 May 2024 at 10:00.
double Moment(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return automation::EncodeDate(y, mo, d) + automation::EncodeTime(h, mi, s, 0);
}

std::string MomentText(double moment) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  automation::DecodeDate(moment, y, mo, d);
  // The tiny offset keeps a moment that lies a rounding error below a whole minute, say 13:00 held
  // as 12:59:59.9999, from being written as 12:59.
  automation::DecodeTime(moment + 1e-9, h, mi, s, ms);
  char text[32];
  // Only to the minute: the decoded seconds and milliseconds are dropped, so cases compare runs at
  // minute precision.
  std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d %.2d:%.2d", y, mo, d, h, mi);
  return text;
}

std::vector<std::string> Texts(const std::vector<double>& moments) {
  std::vector<std::string> texts;
  for (double m : moments) texts.push_back(MomentText(m));
  return texts;
}

// Range defaults to NoEnd with count 0 and no end date, so each case names only what it varies.
TRunSchedule Schedule(PeriodSpec period, std::string start, int hour, int minute,
                      TRunRange range = TRunRange::NoEnd, int count = 0, std::string end = {}) {
  TRunSchedule s;
  s.Period = std::move(period);
  s.StartDate = std::move(start);
  s.Hour = hour;
  s.Minute = minute;
  s.Range = range;
  s.RangeCount = count;
  s.EndDate = std::move(end);
  return s;
}

TEST(PreviewRunMoments, FirstRunsOfEveryKindAndRange) {
  // Wednesday 1 May 2024 at 10:00. The hour periods below count from this moment when their start
  // date is today, and from 00:00 of a later start date, never from the run time. In the
  // every-10-hours case, 2 May gives 00:00, 10:00, 20:00, then 06:00 and 16:00 on 3 May; the next
  // run, 02:00 on 4 May, is past the end date. In the past-start case, 1 May 06:00 is the latest
  // daily run due by 10:00, and the three listed runs still meet the count of 3.
  const double now = Moment(2024, 5, 1, 10, 0);
  struct {
    const char* what;
    TRunSchedule schedule;
    int count;
    std::vector<std::string> runs;
  } cases[] = {
      {"every 2 weeks on Monday, 10 runs, from a Wednesday",
       Schedule(MakeWeekPeriod("2", 1), "20240501", 6, 0, TRunRange::Count, 10),
       10,
       {"2024-05-13 06:00", "2024-05-27 06:00", "2024-06-10 06:00", "2024-06-24 06:00",
        "2024-07-08 06:00", "2024-07-22 06:00", "2024-08-05 06:00", "2024-08-19 06:00",
        "2024-09-02 06:00", "2024-09-16 06:00"}},
      {"day 31 of every month takes the last day of shorter months",
       Schedule(MakeMonthDayPeriod("1", "31"), "20240601", 23, 59),
       6,
       {"2024-06-30 23:59", "2024-07-31 23:59", "2024-08-31 23:59", "2024-09-30 23:59",
        "2024-10-31 23:59", "2024-11-30 23:59"}},
      {"an end after 3 runs lists three",
       Schedule(MakeDayPeriod("1"), "20240502", 8, 30, TRunRange::Count, 3),
       10,
       {"2024-05-02 08:30", "2024-05-03 08:30", "2024-05-04 08:30"}},
      {"an end date ends the list on that day",
       Schedule(MakeDayPeriod("2"), "20240502", 7, 0, TRunRange::EndDate, 0, "20240506"),
       10,
       {"2024-05-02 07:00", "2024-05-04 07:00", "2024-05-06 07:00"}},
      {"the last Friday of every 2 months",
       Schedule(MakeMonthWeekdayPeriod("2", 4, 5), "20240502", 18, 0, TRunRange::Count, 3),
       10,
       {"2024-06-28 18:00", "2024-08-30 18:00", "2024-10-25 18:00"}},
      {"every 3 hours counts from now",
       Schedule(MakeHourPeriod(3), "20240501", 0, 0, TRunRange::Count, 4),
       10,
       {"2024-05-01 10:00", "2024-05-01 13:00", "2024-05-01 16:00", "2024-05-01 19:00"}},
      {"every 3 hours from today counts from now, whatever the run time",
       Schedule(MakeHourPeriod(3), "20240501", 22, 0, TRunRange::Count, 2),
       10,
       {"2024-05-01 10:00", "2024-05-01 13:00"}},
      {"every 1.5 hours from a later start counts from that day's first moment",
       Schedule(MakeHourPeriod(1.5), "20240503", 9, 15, TRunRange::EndDate, 0, "20240503"),
       3,
       {"2024-05-03 00:00", "2024-05-03 01:30", "2024-05-03 03:00"}},
      {"every 10 hours until the end date keeps the runs of that day",
       Schedule(MakeHourPeriod(10), "20240502", 0, 0, TRunRange::EndDate, 0, "20240503"),
       10,
       {"2024-05-02 00:00", "2024-05-02 10:00", "2024-05-02 20:00", "2024-05-03 06:00",
        "2024-05-03 16:00"}},
      {"a start in the past runs the latest of the runs due by now first",
       Schedule(MakeDayPeriod("1"), "20240420", 6, 0, TRunRange::Count, 3),
       10,
       {"2024-05-01 06:00", "2024-05-02 06:00", "2024-05-03 06:00"}},
      {"an end date before the first run has none",
       Schedule(MakeWeekPeriod("1", 0), "20240501", 6, 0, TRunRange::EndDate, 0, "20240504"),
       10,
       {}},
  };
  // The description of a case is printed only when its list differs.
  for (const auto& c : cases)
    EXPECT_EQ(Texts(PreviewRunMoments(c.schedule, now, c.count)), c.runs) << c.what;
}

TEST(PreviewRunMoments, ShowsNothingForAValueThatCannotBeRead) {
  const double now = Moment(2024, 5, 1, 10);
  // A sound schedule lists the default 10 runs, so an empty list below comes from the one faulty
  // value in each case.
  const TRunSchedule good = Schedule(MakeWeekPeriod("1", 1), "20240501", 6, 0);
  ASSERT_EQ(PreviewRunMoments(good, now).size(), 10u);
  struct {
    const char* what;
    TRunSchedule schedule;
  } cases[] = {
      {"start date not a date", Schedule(MakeWeekPeriod("1", 1), "2024/05/01", 6, 0)},
      {"start date empty", Schedule(MakeWeekPeriod("1", 1), "", 6, 0)},
      {"start date 30 February", Schedule(MakeWeekPeriod("1", 1), "20240230", 6, 0)},
      {"end date unreadable",
       Schedule(MakeWeekPeriod("1", 1), "20240501", 6, 0, TRunRange::EndDate, 0, "2024050")},
      {"end date before the start",
       Schedule(MakeWeekPeriod("1", 1), "20240501", 6, 0, TRunRange::EndDate, 0, "20240430")},
      {"no runs", Schedule(MakeWeekPeriod("1", 1), "20240501", 6, 0, TRunRange::Count, 0)},
      {"weeks empty", Schedule(MakeWeekPeriod("", 1), "20240501", 6, 0)},
      {"days 0", Schedule(MakeDayPeriod("0"), "20240501", 6, 0)},
      {"days not a number", Schedule(MakeDayPeriod("2x"), "20240501", 6, 0)},
      {"day of month 32", Schedule(MakeMonthDayPeriod("1", "32"), "20240501", 6, 0)},
      {"hour 24", Schedule(MakeWeekPeriod("1", 1), "20240501", 24, 0)},
      {"hours 0", Schedule(MakeHourPeriod(0), "20240501", 0, 0)},
      {"under a minute apart", Schedule(MakeHourPeriod(0.01), "20240501", 0, 0)},
      {"no period", Schedule(Variant(), "20240501", 6, 0)},
      {"unknown kind", Schedule(VarArrayOf({Variant(4), Variant("1")}), "20240501", 6, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(PreviewRunMoments(c.schedule, now).empty()) << c.what;
    // The text source answers "x" for every name, so the empty sentence comes from the schedule
    // and not from a missing text.
    EXPECT_EQ(RunRuleSentence(
                  c.schedule, [](std::string_view) { return std::string("x"); }, 1, "/"),
              "")
        << c.what;
  }
  // A count of 0 gives an empty list even for a sound schedule.
  EXPECT_TRUE(PreviewRunMoments(good, now, 0).empty());
}

// Without a run to show, the preview says why: the first fault in the order a person fills the
// page in, or that the range holds no run.
TEST(RunPreviewProblem, NamesWhyThereIsNoRun) {
  // The order of the cases follows the order in which RunPreviewProblem looks at the values. A
  // start long past still has runs, and an empty end date under TRunRange::EndDate counts as a bad
  // end date. Only the weekly Sunday rule with its end on Saturday 4 May reaches sNoRunInRange,
  // because its first Sunday falls on 5 May.
  const double now = Moment(2024, 5, 1, 10);
  struct {
    const char* what;
    TRunSchedule schedule;
    const char* problem;
  } cases[] = {
      {"runs to show", Schedule(MakeDayPeriod("1"), "20240501", 6, 0), ""},
      {"a start in the past still runs", Schedule(MakeDayPeriod("1"), "20240101", 6, 0), ""},
      {"hours 0", Schedule(MakeHourPeriod(0), "20240501", 0, 0), "sNoRunHours"},
      {"hours under a minute", Schedule(MakeHourPeriod(0.01), "20240501", 0, 0), "sNoRunHours"},
      {"hours over 366 days", Schedule(MakeHourPeriod(9000), "20240501", 0, 0), "sNoRunHours"},
      {"days 0", Schedule(MakeDayPeriod("0"), "20240501", 6, 0), "sNoRunPeriod"},
      {"weeks empty", Schedule(MakeWeekPeriod("", 1), "20240501", 6, 0), "sNoRunPeriod"},
      {"day of month 32", Schedule(MakeMonthDayPeriod("1", "32"), "20240501", 6, 0),
       "sNoRunPeriod"},
      {"no period", Schedule(Variant(), "20240501", 6, 0), "sNoRunPeriod"},
      {"hour 24", Schedule(MakeDayPeriod("1"), "20240501", 24, 0), "sNoRunTime"},
      {"no start date", Schedule(MakeDayPeriod("1"), "", 6, 0), "sNoRunStart"},
      {"no runs", Schedule(MakeDayPeriod("1"), "20240501", 6, 0, TRunRange::Count, 0),
       "sNoRunCount"},
      {"end before start",
       Schedule(MakeDayPeriod("1"), "20240501", 6, 0, TRunRange::EndDate, 0, "20240430"),
       "sNoRunEnd"},
      {"end date empty", Schedule(MakeDayPeriod("1"), "20240501", 6, 0, TRunRange::EndDate, 0, ""),
       "sNoRunEnd"},
      {"an end date before the first run",
       Schedule(MakeWeekPeriod("1", 0), "20240501", 6, 0, TRunRange::EndDate, 0, "20240504"),
       "sNoRunInRange"},
  };
  // A result of "" means PreviewRunMoments lists runs for that schedule.
  for (const auto& c : cases) EXPECT_EQ(RunPreviewProblem(c.schedule, now), c.problem) << c.what;
}

// The preview shows when a run is made: a run already due is made at once, never in the past.
TEST(RunMadeAt, ARunAlreadyDueIsMadeNow) {
  // 23:30 on 1 May. The daily 00:00 run of that day is already due and is shown as 23:30. The
  // 23:45 run still lies ahead, so it is shown at its own moment. The every-2-hours job starting 3
  // May counts from 00:00 of that day; its run time of 08:00 plays no part.
  const double now = Moment(2024, 5, 1, 23, 30);
  struct {
    const char* what;
    TRunSchedule schedule;
    std::vector<std::string> shown;
  } cases[] = {
      {"every day at 00:00 from today, at 23:30",
       Schedule(MakeDayPeriod("1"), "20240501", 0, 0, TRunRange::Count, 3),
       {"2024-05-01 23:30", "2024-05-02 00:00", "2024-05-03 00:00"}},
      {"every day at 23:45 from today",
       Schedule(MakeDayPeriod("1"), "20240501", 23, 45, TRunRange::Count, 2),
       {"2024-05-01 23:45", "2024-05-02 23:45"}},
      {"every 2 hours from a start two days later",
       Schedule(MakeHourPeriod(2), "20240503", 8, 0, TRunRange::Count, 2),
       {"2024-05-03 00:00", "2024-05-03 02:00"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> shown;
    for (double run : PreviewRunMoments(c.schedule, now)) {
      const double at = RunMadeAt(run, now);
      // RunMadeAt never gives a moment before now, whatever the run's own moment.
      EXPECT_GE(at, now) << c.what;
      shown.push_back(MomentText(at));
    }
    EXPECT_EQ(shown, c.shown) << c.what;
  }
}

// Texts shaped like the language pack's: the sentence is put together from them only.
std::map<std::string, std::string, std::less<>> EnglishTexts() {
  // Only the names these tests need: of the weekday and week-position names, only Monday, Friday,
  // "first" and "last" are present. The placeholders use the pack's "%n:s" form, which the
  // sentence fills with text.
  return {
      {"sRunEveryDay", "Every day at %1:s"},
      {"sRunEveryNDays", "Every %0:s days at %1:s"},
      {"sRunEveryWeek", "Every week on %2:s at %1:s"},
      {"sRunEveryNWeeks", "Every %0:s weeks on %2:s at %1:s"},
      {"sRunEveryMonthDay", "Every month on day %2:s at %1:s"},
      {"sRunEveryNMonthsDay", "Every %0:s months on day %2:s at %1:s"},
      {"sRunEveryMonthWeekday", "Every month on the %2:s %3:s at %1:s"},
      {"sRunEveryNMonthsWeekday", "Every %0:s months on the %2:s %3:s at %1:s"},
      {"sRunEveryHour", "Every hour"},
      {"sRunEveryNHours", "Every %0:s hours"},
      {"sRunFrom", ", from %0:s"},
      {"sRunNoEnd", ", no end date"},
      {"sRunOnce", ", once"},
      {"sRunTimes", ", %0:s times"},
      {"sRunUntil", ", until %0:s"},
      {"sWeekday1", "Monday"},
      {"sWeekday5", "Friday"},
      {"sWeekPosition0", "first"},
      {"sWeekPosition4", "last"},
      {"sRuleSingle", "%0:s: %1:s"},
      {"sRuleRange", "%0:s: %1:s to %2:s"},
      {"sRuleKept", "as entered"},
      {"sShiftNone", "the run date"},
      {"sShiftWeeksDays", "the run date %0:s weeks %1:s days"},
      {"sShiftMonthsDays", "the run date %0:s months %1:s days"},
      {"sShiftWeekFirst", "the first day of the week of the run date %0:s weeks"},
      {"sShiftMonthLast", "the last day of the month of the run date %0:s months"},
      {"sShiftYearMonth", "the run month %0:s months"},
  };
}

// The map is captured by value, so the returned TRunTexts outlives a temporary such as
// From(EnglishTexts()). A missing name answers nullopt, the same as a pack that lacks the text.
TRunTexts From(const std::map<std::string, std::string, std::less<>>& texts) {
  return [texts](std::string_view name) -> std::optional<std::string> {
    const auto found = texts.find(name);
    if (found == texts.end()) return std::nullopt;
    return found->second;
  };
}

TEST(RunRuleSentence, SaysEveryKindAndRangeFromTheTexts) {
  struct {
    TRunSchedule schedule;
    int code;
    const char* separator;
    const char* sentence;
  } cases[] = {
      {Schedule(MakeWeekPeriod("2", 1), "20240501", 6, 0, TRunRange::Count, 10), 1, "/",
       "Every 2 weeks on Monday at 06:00, from 2024/05/01, 10 times"},
      {Schedule(MakeWeekPeriod("1", 5), "20240501", 18, 5), 3, "-",
       "Every week on Friday at 18:05, from 01-05-2024, no end date"},
      {Schedule(MakeDayPeriod("1"), "20240501", 0, 0, TRunRange::Count, 1), 1, "/",
       "Every day at 00:00, from 2024/05/01, once"},
      {Schedule(MakeDayPeriod(" 3 "), "20240501", 7, 30, TRunRange::EndDate, 0, "20240601"), 5, "/",
       "Every 3 days at 07:30, from 113/05/01, until 113/06/01"},
      {Schedule(MakeMonthDayPeriod("1", "31"), "20240501", 23, 59), 1, "/",
       "Every month on day 31 at 23:59, from 2024/05/01, no end date"},
      {Schedule(MakeMonthDayPeriod("3", "15"), "20240501", 9, 0), 1, "/",
       "Every 3 months on day 15 at 09:00, from 2024/05/01, no end date"},
      {Schedule(MakeMonthWeekdayPeriod("1", 0, 1), "20240501", 9, 0), 1, "/",
       "Every month on the first Monday at 09:00, from 2024/05/01, no end date"},
      {Schedule(MakeMonthWeekdayPeriod("2", 4, 5), "20240501", 9, 0), 1, "/",
       "Every 2 months on the last Friday at 09:00, from 2024/05/01, no end date"},
      {Schedule(MakeHourPeriod(1), "20240501", 0, 0), 1, "/",
       "Every hour, from 2024/05/01, no end date"},
      {Schedule(MakeHourPeriod(1.5), "20240501", 0, 0, TRunRange::Count, 4), 1, "/",
       "Every 1.5 hours, from 2024/05/01, 4 times"},
  };
  // The date format codes shape the dates: code 1 with "/" gives 2024/05/01, code 3 with "-" gives
  // 01-05-2024, and code 5 writes the year 2024 as 113. The interval " 3 " reads as 3. An interval
  // of 1 hour uses sRunEveryHour, which has no run time, and 1.5 stays "1.5".
  const TRunTexts texts = From(EnglishTexts());
  for (const auto& c : cases)
    EXPECT_EQ(RunRuleSentence(c.schedule, texts, c.code, c.separator), c.sentence) << c.sentence;
}

TEST(RunRuleSentence, NothingWhenATextIsMissingOrDoesNotFit) {
  const TRunSchedule weekly = Schedule(MakeWeekPeriod("2", 1), "20240501", 6, 0);
  // Each of these four texts is used by the every-2-weeks sentence, so dropping any one of them
  // empties the whole sentence.
  for (const char* name : {"sRunEveryNWeeks", "sWeekday1", "sRunFrom", "sRunNoEnd"}) {
    auto texts = EnglishTexts();
    texts.erase(name);
    EXPECT_EQ(RunRuleSentence(weekly, From(texts), 1, "/"), "") << name;
  }
  auto texts = EnglishTexts();
  // A number placeholder where text is passed makes the formatting fail, and the sentence falls
  // back to "".
  texts["sRunEveryNWeeks"] = "Every %d weeks";  // a number placeholder for a text
  EXPECT_EQ(RunRuleSentence(weekly, From(texts), 1, "/"), "");
  // An empty TRunTexts, with no target, is treated like a pack that has no texts.
  EXPECT_EQ(RunRuleSentence(weekly, TRunTexts(), 1, "/"), "");
  EXPECT_EQ(RunRuleSentence(weekly, From(EnglishTexts()), 9, "/"), "") << "no such date format";
}

// Each DateShift field is text. An empty count or days is written as a signed zero, as in "+0
// weeks -1 days". unit "1" gives the months text, adjustment "1" gives the first day of the week,
// adjustment "2" gives the last day of the month, and flag "N" keeps the entered date.
TEST(DateRuleWords, SingleAndRangeRulesInWords) {
  DateShift dayBefore;
  dayBefore.days = "-1";
  DateShift weekStart;
  weekStart.count = "1";
  weekStart.adjustment = "1";
  DateShift monthEnd;
  monthEnd.count = "-1";
  monthEnd.unit = "1";
  monthEnd.adjustment = "2";
  DateShift kept;
  kept.flag = "N";
  DateShift itself;
  DateShift twoMonths;
  twoMonths.count = "2";
  struct {
    DateRuleEntry rule;
    const char* words;
  } cases[] = {
      {MakeSingleDateRule("ed2", dayBefore, "D", "2"), "Date: the run date +0 weeks -1 days"},
      {MakeSingleDateRule("ed2", kept, "D"), "Date: as entered"},
      {MakeSingleDateRule("ed2", itself, "D"), "Date: the run date"},
      {MakeSingleDateRule("ed2", twoMonths, "M"), "Date: the run month +2 months"},
      {MakeRangeDateRule("sp1", weekStart, monthEnd, "D", "3"),
       "Date: the first day of the week of the run date +1 weeks to the last day of the month of "
       "the run date -1 months"},
      {MakeRangeDateRule("sp1", kept, dayBefore, "D"),
       "Date: as entered to the run date +0 "
       "weeks -1 days"},
  };
  const TRunTexts texts = From(EnglishTexts());
  // In DateRuleWords the caption fills %0, and each date fills a following placeholder.
  for (const auto& c : cases) EXPECT_EQ(DateRuleWords(c.rule, "Date", texts), c.words);
  DateShift notANumber;
  notANumber.count = "x";
  // A count that is not a number makes the rule unreadable, so the result is "".
  EXPECT_EQ(DateRuleWords(MakeSingleDateRule("ed2", notANumber, "D"), "Date", texts), "");
  // Only sRuleSingle is given, so sShiftWeekFirst is missing and the result is "".
  EXPECT_EQ(DateRuleWords(MakeSingleDateRule("ed2", weekStart, "D"), "Date",
                          From({{"sRuleSingle", "%0:s: %1:s"}})),
            "");
}

}  // namespace
