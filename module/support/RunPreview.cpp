/*
 * Checks a run schedule (a period array, time of day, start date and range), works out the moments
 * it will run, and describes schedules and date rules in sentences built from named texts.
 * ScheduleFault validates each period kind and returns the name of the text that explains the
 * first fault it finds; IsRunScheduleReadable and RunPreviewProblem both rely on it.
 * FirstRunMoment and FollowingRunMoment step forward either through NextScheduleDate and
 * FollowingRunDate or by a number of hours for kind 3, round to the second and stop at the range;
 * PreviewRunMoments chains the two. RunRuleSentence and DateRuleWords get texts through the
 * caller's TRunTexts and answer "" when a text is missing or formatting throws.
 */
#include "support/RunPreview.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "automation/DateTime.h"
#include "support/Format.h"
#include "support/LibStrs.h"

using automation::Variant;
using automation::VarType;

namespace {

// The rule separator as a one-character view over kDateRuleSeparator, in the form GetToken takes.
constexpr std::string_view kSeparator(&kDateRuleSeparator, 1);

// Only spaces and tabs are stripped, at both ends; any other whitespace stays and later makes
// strtol or strtod reject the text.
std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// A whole number held as a number or a text (blanks around it allowed), the way the job server
// reads the elements of a request.
std::optional<int> WholeNumber(const Variant& value) {
  // Any other variant type, such as empty or null, gives no number.
  switch (value.Type()) {
    case VarType::Integer:
      return value.AsInteger();
    case VarType::Double: {
      const double d = value.AsDouble();
      // A double counts only when it has no fraction and its magnitude is under 1e9, so the cast
      // to int cannot overflow: 7.0 gives 7, while 2.5 and 3e9 give no number.
      if (std::floor(d) == d && std::fabs(d) < 1e9) return static_cast<int>(d);
      return std::nullopt;
    }
    case VarType::AnsiString:
    case VarType::WideString: {
      const std::string text = Trimmed(value.AsAnsi());
      if (text.empty()) return std::nullopt;
      char* end = nullptr;
      const long n = std::strtol(text.c_str(), &end, 10);
      // The whole trimmed text must be consumed, so "12x" stops at 'x' and fails while " 12 "
      // passes once trimmed; the same 1e9 limit as for doubles keeps the cast in range.
      if (end == nullptr || *end != '\0' || std::labs(n) >= 1000000000L) return std::nullopt;
      return static_cast<int>(n);
    }
    default:
      return std::nullopt;
  }
}

// Element `index` of a one-dimensional array variant; nullptr when there is none.
const Variant* Element(const Variant& array, int index) {
  // Only a one-dimensional array qualifies; a scalar or a two-dimensional array gives nullptr.
  if (automation::VarArrayDimCount(array) != 1) return nullptr;
  const automation::VariantArray& a = array.Array();
  // The bounds are read from the array itself, so an array whose lower bound is not 0 is indexed
  // as it stands.
  if (index < a.LowBound() || index > a.HighBound()) return nullptr;
  return &a.At(index);
}

std::optional<int> WholeAt(const Variant& array, int index) {
  const Variant* element = Element(array, index);
  // A missing element and an element that is not a whole number both give no number.
  return element ? WholeNumber(*element) : std::nullopt;
}

bool Within(std::optional<int> value, int low, int high) {
  // An empty optional is never within the range.
  return value && *value >= low && *value <= high;
}

double RoundToSecond(double moment) {
  // Rounds a day fraction to the nearest of the 86400 seconds in a day: 0.5000001 days is
  // 43200.0086 s, which becomes 43200 s, or 0.5.
  return std::round(moment * 86400.0) / 86400.0;
}

std::string YmdOfMoment(double moment) {
  int y = 0, mo = 0, d = 0;
  // Rounding first means a moment a fraction of a second before midnight falls on the following
  // day.
  automation::DecodeDate(RoundToSecond(moment), y, mo, d);
  char text[16];
  // Always yyyymmdd with zero padding, so two such texts compare as dates with < and <=.
  std::snprintf(text, sizeof text, "%.4d%.2d%.2d", y, mo, d);
  return text;
}

double TimeOfRun(const TRunSchedule& s) {
  // The time of day as a fraction of a day: 14:30 gives 870 / 1440 = 0.6041666.
  return (s.Hour * 60 + s.Minute) / 1440.0;
}

// runsDone counts the runs before this one, so with RangeCount 3 the runs with 0, 1 and 2 done are
// in range and a fourth is not. An end date is compared as yyyymmdd text and is itself included.
bool InRange(const TRunSchedule& s, double moment, int runsDone) {
  switch (s.Range) {
    case TRunRange::Count:
      return runsDone < s.RangeCount;
    case TRunRange::EndDate:
      return YmdOfMoment(moment) <= s.EndDate;
    default:
      return true;
  }
}

// ---- Texts ----------------------------------------------------------------------------------

// Thrown inside this unit when a text is missing: the answer is then "".
struct MissingText {};

// An unset callback and a name the callback does not know both throw MissingText, which the public
// functions below turn into "".
std::string Text(const TRunTexts& texts, const std::string& name) {
  if (!texts) throw MissingText{};
  std::optional<std::string> text = texts(name);
  if (!text) throw MissingText{};
  return *text;
}

std::string Say(const TRunTexts& texts, const std::string& name,
                std::initializer_list<Variant> args) {
  // Exceptions from Format, for example when placeholders do not fit, pass to the callers' catch.
  return Format(Text(texts, name), args);
}

std::string TwoDigits(int n) {
  char text[8];
  // Two digits with a leading zero: 7 gives "07".
  std::snprintf(text, sizeof text, "%.2d", n);
  return text;
}

// A number of hours in its shortest form: "2", "1.5".
std::string HoursText(double hours) {
  char text[32];
  // to_chars with no format gives the shortest text that reads back as the same value, so 2.0
  // gives "2" and 1.5 gives "1.5"; on failure the answer is "".
  const auto [end, ec] = std::to_chars(text, text + sizeof text, hours);
  return ec == std::errc() ? std::string(text, end) : std::string();
}

std::string Signed(int n) {
  // The sign is always written: 3 gives "+3", 0 gives "+0", -2 gives "-2".
  return (n < 0 ? "-" : "+") + std::to_string(std::abs(n));
}

std::string DateWords(int code, std::string_view separator, std::string_view ymd) {
  // A date that formats to no text is treated like a missing text and aborts the whole
  // description.
  const std::string text = FormatDateSep(code, separator, DateFromYmdText(ymd));
  if (text.empty()) throw MissingText{};
  return text;
}

// One date of a rule: flag, count, unit, adjustment, days (fields `first` .. `first` + 4).
std::string ShiftWords(const TRunTexts& texts, const DateRuleEntry& rule, int first,
                       bool yearMonth) {
  // Only flag "Y" describes a shift; any other flag gives the kept-date text.
  const std::string flag = GetToken(rule, kSeparator, first);
  if (flag != "Y") return Text(texts, "sRuleKept");
  const std::optional<int> count = WholeNumber(Variant(GetToken(rule, kSeparator, first + 1)));
  const std::string unit = GetToken(rule, kSeparator, first + 2);
  const std::optional<int> adjustment = WholeNumber(Variant(GetToken(rule, kSeparator, first + 3)));
  const std::optional<int> days = WholeNumber(Variant(GetToken(rule, kSeparator, first + 4)));
  // A count, adjustment or days field that is not a whole number aborts the description rather
  // than inventing a value.
  if (!count || !adjustment || !days) throw MissingText{};
  // The run date itself when nothing moves it (the job server takes the base as it is).
  if (*count == 0 && *adjustment == 0 && *days == 0) return Text(texts, "sShiftNone");
  // A year/month rule is described by its signed count alone; unit, adjustment and days are not
  // used then.
  if (yearMonth) return Say(texts, "sShiftYearMonth", {Variant(Signed(*count))});
  // Unit "0" selects the week texts; any other unit text selects the month texts.
  const bool weeks = unit == "0";
  // Adjustment 0 takes the count and the days, 1 and 2 take the count alone with the First and
  // Last texts.
  switch (*adjustment) {
    case 0:
      return Say(texts, weeks ? "sShiftWeeksDays" : "sShiftMonthsDays",
                 {Variant(Signed(*count)), Variant(Signed(*days))});
    case 1:
      return Say(texts, weeks ? "sShiftWeekFirst" : "sShiftMonthFirst", {Variant(Signed(*count))});
    case 2:
      return Say(texts, weeks ? "sShiftWeekLast" : "sShiftMonthLast", {Variant(Signed(*count))});
    default:
      // A month rule with another adjustment keeps the moved date; a week rule takes the
      // week's last day (ShiftDateByRule).
      return weeks ? Say(texts, "sShiftWeekLast", {Variant(Signed(*count))})
                   : Say(texts, "sShiftMonthsDays", {Variant(Signed(*count)), Variant("+0")});
  }
}

}  // namespace

// Element 0 must be a whole number from 0 to 3; anything else, including a missing element or a
// value that is not an array, gives -1.
int RunPeriodKind(const PeriodSpec& period) {
  const std::optional<int> kind = WholeAt(period, 0);
  return Within(kind, 0, 3) ? *kind : -1;
}

double RunHourInterval(const PeriodSpec& period) {
  // Element 1 holds the hours for kind 3; a number is taken as it is, and text must parse
  // completely with strtod, so "1.5" gives 1.5 and "1.5h" gives 0.
  const Variant* detail = Element(period, 1);
  if (detail == nullptr) return 0;
  double hours = 0;
  if (detail->IsNumeric()) {
    hours = detail->AsDouble();
  } else if (detail->IsText()) {
    const std::string text = Trimmed(detail->AsAnsi());
    char* end = nullptr;
    hours = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') hours = 0;
  }
  // NaN, infinities, zero and negative values all give 0, which callers treat as no interval.
  return std::isfinite(hours) && hours > 0 ? hours : 0;
}

namespace {

// What makes a schedule unreadable, as the name of the pack text that says so; "" for none.
std::string ScheduleFault(const TRunSchedule& s) {
  // A std::exception thrown while reading the variants is caught and reported as sNoRunPeriod.
  try {
    const int kind = RunPeriodKind(s.Period);
    const Variant* detail = Element(s.Period, 1);
    // The checks run in a fixed order (period, time, start date, range), and the first fault found
    // is the one named.
    if (kind < 0 || detail == nullptr) return "sNoRunPeriod";
    constexpr int kMost = 1000000000;
    switch (kind) {
      case 0:
        // Kind 0: the detail is a number of days, at least 1.
        if (!Within(WholeNumber(*detail), 1, kMost)) return "sNoRunPeriod";
        break;
      case 1:
        // Kind 1: detail[0] is a number of weeks, at least 1, and detail[1] is a weekday from 0 to
        // 6.
        if (!Within(WholeAt(*detail, 0), 1, kMost) || !Within(WholeAt(*detail, 1), 0, 6))
          return "sNoRunPeriod";
        break;
      case 2: {
        const std::optional<int> byWeekday = WholeAt(*detail, 0);
        // Kind 2: detail[0] is 0 or 1 and detail[1] is a number of months, at least 1.
        if (!Within(byWeekday, 0, 1) || !Within(WholeAt(*detail, 1), 1, kMost))
          return "sNoRunPeriod";
        // With 0, detail[2] is a day of the month from 1 to 31; with 1, detail[2] is from 0 to 4
        // and detail[3] is a weekday from 0 to 6.
        if (*byWeekday == 0
                ? !Within(WholeAt(*detail, 2), 1, 31)
                : !Within(WholeAt(*detail, 2), 0, 4) || !Within(WholeAt(*detail, 3), 0, 6))
          return "sNoRunPeriod";
        break;
      }
      default: {
        // Less than a minute apart would only keep the scheduler busy.
        const double hours = RunHourInterval(s.Period);
        // Kind 3 allows from 1/60 hour (one minute) up to 24 × 366 = 8784 hours, so 0.01 hours and
        // 9000 hours are both rejected.
        if (!(hours >= 1.0 / 60) || hours > 24.0 * 366) return "sNoRunHours";
      }
    }
    if (s.Hour < 0 || s.Hour > 23 || s.Minute < 0 || s.Minute > 59) return "sNoRunTime";
    // DateFromYmdText returns 0 for a start date it cannot read.
    if (DateFromYmdText(s.StartDate) == 0) return "sNoRunStart";
    switch (s.Range) {
      case TRunRange::NoEnd:
        return {};
      case TRunRange::Count:
        return s.RangeCount >= 1 ? std::string() : std::string("sNoRunCount");
      case TRunRange::EndDate:
        // An end date equal to the start date is accepted.
        return DateFromYmdText(s.EndDate) != 0 && s.EndDate >= s.StartDate ? std::string()
                                                                           : "sNoRunEnd";
    }
  } catch (const std::exception&) {
  }
  // Reached after a caught exception, or when Range holds a value that none of the cases handle.
  return "sNoRunPeriod";
}

}  // namespace

bool IsRunScheduleReadable(const TRunSchedule& s) {
  return ScheduleFault(s).empty();
}

std::string RunPreviewProblem(const TRunSchedule& s, double now) {
  std::string fault = ScheduleFault(s);
  // A schedule that is valid but leaves no run at all, for example one whose end date lies before
  // its first run, is reported as sNoRunInRange.
  if (fault.empty() && PreviewRunMoments(s, now, 1).empty()) fault = "sNoRunInRange";
  return fault;
}

double RunMadeAt(double moment, double now) {
  // A moment already past becomes now, rounded to the second; a later moment is kept as it is.
  return moment < now ? RoundToSecond(now) : moment;
}

double FirstRunMoment(const TRunSchedule& s, double assembled) {
  // 0 marks an unreadable start date and is also this function's answer for no run.
  const double start = DateFromYmdText(s.StartDate);
  if (start == 0) return 0;
  double first = 0;
  if (RunPeriodKind(s.Period) == 3) {
    // From the moment of assembly, or from the start date's first moment when it lies later.
    first = assembled >= start ? assembled : start;
  } else {
    // The other kinds take the first scheduled date from NextScheduleDate and add the time of day
    // to it.
    const double date = DateFromYmdText(NextScheduleDate(s.StartDate, s.Period));
    if (date == 0) return 0;
    first = date + TimeOfRun(s);
  }
  first = RoundToSecond(first);
  // With no runs done, a count range keeps the first run, while an end date before it gives 0.
  return InRange(s, first, 0) ? first : 0;
}

double FollowingRunMoment(const TRunSchedule& s, double previous, int runsDone) {
  double next = 0;
  if (RunPeriodKind(s.Period) == 3) {
    const double hours = RunHourInterval(s.Period);
    if (hours <= 0) return 0;
    // Dividing by 24 turns hours into days: a 1.5-hour interval adds 0.0625 days.
    next = previous + hours / 24.0;
  } else {
    // Only the date of the previous run goes to FollowingRunDate; the time of day is applied again
    // from the schedule.
    const double date = DateFromYmdText(FollowingRunDate(YmdOfMoment(previous), s.Period));
    if (date == 0) return 0;
    next = date + TimeOfRun(s);
  }
  next = RoundToSecond(next);
  return InRange(s, next, runsDone) ? next : 0;
}

std::vector<double> PreviewRunMoments(const TRunSchedule& s, double now, int count) {
  std::vector<double> moments;
  // A count of zero or less, or an unreadable schedule, gives no moments.
  if (count <= 0 || !IsRunScheduleReadable(s)) return moments;
  double run = FirstRunMoment(s, now);
  if (run == 0) return moments;
  // Of the runs due by now the server makes the latest only (the count of runs made does not
  // grow for those it leaves out).
  for (int guard = 0; guard < 100000; ++guard) {
    // Skipping ignores the range count (runsDone stays 0) and stops after at most 100000 steps.
    // Example: daily at 09:00 from three days ago with now at 12:00 today steps up to today's
    // 09:00 and stops, because tomorrow's run lies after now.
    const double after = FollowingRunMoment(s, run, 0);
    if (after == 0 || after > now) break;
    run = after;
  }
  // The first entry may lie in the past; RunMadeAt moves such a moment to now.
  moments.push_back(run);
  while (static_cast<int>(moments.size()) < count) {
    // moments.size() is the number of runs already listed, so a count range of N gives at most N
    // moments.
    run = FollowingRunMoment(s, run, static_cast<int>(moments.size()));
    if (run == 0) break;
    moments.push_back(run);
  }
  return moments;
}

std::string RunRuleSentence(const TRunSchedule& s, const TRunTexts& texts, int dateFormatCode,
                            std::string_view dateSeparator) {
  // Readability is checked first, so the dereferenced optionals and s.Period[1] below rest on
  // ScheduleFault's checks.
  if (!IsRunScheduleReadable(s)) return {};
  try {
    const Variant& detail = s.Period[1];
    const std::string time = TwoDigits(s.Hour) + ":" + TwoDigits(s.Minute);
    auto weekday = [&](const Variant& index) {
      // The weekday index picks one of the texts sWeekday0 to sWeekday6.
      return Text(texts, "sWeekday" + std::to_string(*WholeNumber(index)));
    };
    std::string sentence;
    switch (RunPeriodKind(s.Period)) {
      case 0: {
        const int days = *WholeNumber(detail);
        // Exactly 1 picks the singular text; both texts get the same arguments.
        sentence = Say(texts, days == 1 ? "sRunEveryDay" : "sRunEveryNDays",
                       {Variant(std::to_string(days)), Variant(time)});
        break;
      }
      case 1: {
        const int weeks = *WholeNumber(detail[0]);
        sentence =
            Say(texts, weeks == 1 ? "sRunEveryWeek" : "sRunEveryNWeeks",
                {Variant(std::to_string(weeks)), Variant(time), Variant(weekday(detail[1]))});
        break;
      }
      case 2: {
        const int months = *WholeNumber(detail[1]);
        if (*WholeNumber(detail[0]) == 0) {
          sentence = Say(texts, months == 1 ? "sRunEveryMonthDay" : "sRunEveryNMonthsDay",
                         {Variant(std::to_string(months)), Variant(time),
                          Variant(std::to_string(*WholeNumber(detail[2])))});
        } else {
          const std::string position =
              Text(texts, "sWeekPosition" + std::to_string(*WholeNumber(detail[2])));
          sentence = Say(texts, months == 1 ? "sRunEveryMonthWeekday" : "sRunEveryNMonthsWeekday",
                         {Variant(std::to_string(months)), Variant(time), Variant(position),
                          Variant(weekday(detail[3]))});
        }
        break;
      }
      default: {
        const double hours = RunHourInterval(s.Period);
        // Only an interval of exactly 1.0 hour picks the singular text.
        sentence = Say(texts, hours == 1 ? "sRunEveryHour" : "sRunEveryNHours",
                       {Variant(HoursText(hours)), Variant(time)});
      }
    }
    // The start and range phrases are joined to the period phrase as they are, with no separator
    // added here.
    sentence +=
        Say(texts, "sRunFrom", {Variant(DateWords(dateFormatCode, dateSeparator, s.StartDate))});
    switch (s.Range) {
      case TRunRange::NoEnd:
        sentence += Text(texts, "sRunNoEnd");
        break;
      case TRunRange::Count:
        sentence += s.RangeCount == 1
                        ? Text(texts, "sRunOnce")
                        : Say(texts, "sRunTimes", {Variant(std::to_string(s.RangeCount))});
        break;
      case TRunRange::EndDate:
        sentence +=
            Say(texts, "sRunUntil", {Variant(DateWords(dateFormatCode, dateSeparator, s.EndDate))});
        break;
    }
    return sentence;
  } catch (...) {
    // A missing text, a text whose placeholders do not fit: no sentence rather than half a one.
    return {};
  }
}

std::string DateRuleWords(const DateRuleEntry& rule, std::string_view caption,
                          const TRunTexts& texts) {
  try {
    // Field 1 is the rule type: "0" describes two dates, fields 3 to 7 and 8 to 12, with the
    // year/month marker in field 13; any other type describes one date, with the marker in field
    // 8.
    const std::string type = GetToken(rule, kSeparator, 1);
    if (type == "0") {
      // Any marker other than "D" selects the year/month wording.
      const bool yearMonth = GetToken(rule, kSeparator, 13) != "D";
      return Say(texts, "sRuleRange",
                 {Variant(caption), Variant(ShiftWords(texts, rule, 3, yearMonth)),
                  Variant(ShiftWords(texts, rule, 8, yearMonth))});
    }
    const bool yearMonth = GetToken(rule, kSeparator, 8) != "D";
    return Say(texts, "sRuleSingle",
               {Variant(caption), Variant(ShiftWords(texts, rule, 3, yearMonth))});
  } catch (...) {
    return {};
  }
}
