// RunPreview: the runs of a periodic job and its rule in words — the moments the job server
// runs the job at, the first of them as the periodic page previews them, and one sentence that
// says the rule in the user's language.
//
// A periodic job first runs on the first date of its period on or after its start date
// (NextScheduleDate) at its run time — every N hours: at the moment the request was assembled,
// or at the start of the start date (00:00) when that lies later; the run time of day has no
// say in an every-N-hours period, whose request carries the moment of assembly as its run
// moment — and then at each following date of its period (FollowingRunDate; every N hours: N
// hours later), while it stays within its range: no end, n runs, or an end date (runs on that
// date included). The job server schedules its runs with FirstRunMoment and FollowingRunMoment;
// PreviewRunMoments lists the first runs from those two the way the server makes them (of runs
// already due it makes the latest only), so what the periodic page shows and what the server
// runs cannot disagree.
//
// Moments are day numbers (the fraction is the time of day) rounded to the second; 0 is none.
//
// The sentence and the date rules in words are built from message texts of the language pack
// "RunPreview.Lng" (kRunPreviewPackage) through a text source the caller gives (the language-pack
// reader of the window or of the tool); nothing of them is written in code. Where a text is
// missing or a value cannot be read, the answer is "".
//
// Users: the schedule option window (periodic page), the job server (run schedule) and
// qzlb27-tool (jobs show).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/CalendarRules.h"

// The range of a periodic job (period element 3: [start, 0], [start, 1, n], [start, 2, end]).
enum class TRunRange { NoEnd = 0, Count = 1, EndDate = 2 };

// Everything the runs of a periodic job depend on.
struct TRunSchedule {
  PeriodSpec Period;      // [kind, detail] (CalendarRules.h)
  std::string StartDate;  // "yyyymmdd"
  int Hour = 0;           // run time of day
  int Minute = 0;
  TRunRange Range = TRunRange::NoEnd;
  int RangeCount = 0;   // TRunRange::Count
  std::string EndDate;  // TRunRange::EndDate, "yyyymmdd"
};

// The kind of the period (0 days, 1 weeks, 2 months, 3 hours); -1 when it cannot be read.
int RunPeriodKind(const PeriodSpec& period);

// The hours between the runs of an every-N-hours period (a number, or a text holding one);
// 0 when it cannot be read.
double RunHourInterval(const PeriodSpec& period);

// Whether the job server would take the schedule: a period whose intervals are at least 1 (every
// N hours at least one minute and at most 366 days), weekdays 0..6, a day of month 1..31, a week
// position 0..4, a run time 0..23:0..59, a start date, at least one run and an end date not
// before the start.
bool IsRunScheduleReadable(const TRunSchedule& schedule);

// The moment of the first run; `assembled` is the moment the request was assembled. Every N
// hours counts from it, or from 00:00 of a start date that lies after the day it was assembled
// on. 0 when the range holds no run or a date cannot be computed.
double FirstRunMoment(const TRunSchedule& schedule, double assembled);

// The moment of the run after the one at `previous`, `runsDone` runs made so far (that one
// included); 0 when the range is over.
double FollowingRunMoment(const TRunSchedule& schedule, double previous, int runsDone);

// The first `count` run moments of a job assembled `now`: empty when the schedule cannot be
// read. A first run that was already due before now is the latest of the runs due by now (the
// job server runs it at once, with that run's date).
std::vector<double> PreviewRunMoments(const TRunSchedule& schedule, double now, int count = 10);

// Why a schedule has no run to preview, as the name of the pack text that says so (below); ""
// when PreviewRunMoments lists runs. In the order they are looked at:
//   sNoRunHours     every N hours with N under one minute or over 366 days (or not a number)
//   sNoRunPeriod    another period whose interval, weekday, day or week position is not one
//   sNoRunTime      a run time outside 00:00..23:59
//   sNoRunStart     no start date, or one that is not a date
//   sNoRunCount     "after n runs" with n under 1
//   sNoRunEnd       an end date that is no date or lies before the start date
//   sNoRunInRange   no run falls within the range (an end date before the first run)
std::string RunPreviewProblem(const TRunSchedule& schedule, double now);

// The moment a run of the preview is made at: the run's own moment, or `now` for a run that was
// already due (the job server makes it at once). The preview shows this, never a past moment.
double RunMadeAt(double moment, double now);

// The pack of the texts below, and how its texts are looked up: the message text of a name, or
// nullopt when the pack lacks it (localisation/LanguageController.h FindLangMessage).
inline constexpr const char* kRunPreviewPackage = "RunPreview";
using TRunTexts = std::function<std::optional<std::string>(std::string_view name)>;

// The rule in one sentence, for example "Every 2 weeks on Monday at 06:00, from 2024/05/01,
// 10 times": the period's text (sRunEveryDay, sRunEveryNDays, sRunEveryWeek, sRunEveryNWeeks,
// sRunEveryMonthDay, sRunEveryNMonthsDay, sRunEveryMonthWeekday, sRunEveryNMonthsWeekday,
// sRunEveryHour, sRunEveryNHours; arguments %0 interval, %1 run time "hh:nn", %2 weekday name or
// day of month or week position, %3 weekday name), then sRunFrom (%0 start date) and the range
// (sRunNoEnd, sRunOnce, sRunTimes %0 n, sRunUntil %0 end date). Weekday names are sWeekday0 ..
// sWeekday6 (Sunday first), week positions sWeekPosition0 .. sWeekPosition4. Dates are written in
// the user's date format (FormatDateSep). "" when the schedule cannot be read or a text is
// missing.
std::string RunRuleSentence(const TRunSchedule& schedule, const TRunTexts& texts,
                            int dateFormatCode, std::string_view dateSeparator);

// One relative-date rule (DateRuleEntry) in words for the option `caption`: sRuleSingle (%0
// caption, %1 the date) or sRuleRange (%0 caption, %1 begin, %2 end), each date as sRuleKept (not
// recomputed), sShiftNone (the run date itself), sShiftWeeksDays / sShiftMonthsDays (%0 signed
// count, %1 signed days), sShiftWeekFirst / sShiftWeekLast / sShiftMonthFirst / sShiftMonthLast
// (%0 signed count) or, for a year-month value, sShiftYearMonth (%0 signed count). "" when the
// rule cannot be read or a text is missing.
std::string DateRuleWords(const DateRuleEntry& rule, std::string_view caption,
                          const TRunTexts& texts);
