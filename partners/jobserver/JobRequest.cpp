/*
 * Validates a client's job request variant and extracts its facts. CheckJobRequest checks the
 * layout of the parts: the environment, the option titles and values, and, for a periodic job, the
 * period and the date rules. Entries are read through ReadInt, RequestText and ArrayOf, which
 * throw RequestError with a message naming the bad entry. For a periodic job, CheckPeriodic
 * validates the run time, period and range, then computes the first run and applies the date rules
 * to it, so a request that could never produce run values is refused at submission. The file also
 * turns moments into and out of the texts "yyyy-mm-dd hh:nn:ss" and "yyyymmdd".
 */
#include "JobRequest.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "JobRunner.h"
#include "Notification.h"
#include "automation/DateTime.h"
#include "os/CodePage.h"
#include "support/CalendarRules.h"
#include "support/LibStrs.h"
#include "support/RunPreview.h"

namespace jobserver {

using automation::Variant;
using automation::VariantArray;
using automation::VarType;

namespace {

// RequestText and ToAnsi both convert wide texts with this one code page, so stored texts and
// compared texts agree.
constexpr int kWireCodePage = os::CP_GBK;

// Every validation failure leaves through here. [[noreturn]] lets functions such as ReadInt end on
// a call to it without a return.
[[noreturn]] void Refuse(const std::string& why) {
  throw RequestError(why);
}

// Only spaces and tabs are trimmed. For example, " 06:00\t" becomes "06:00", and a text that is
// all blanks becomes "".
std::string Trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A whole number held as a number or as a text; `what` names it in the refusal.
int ReadInt(const Variant& value, const std::string& what) {
  switch (value.Type()) {
    case VarType::Integer:
      return value.AsInteger();
    case VarType::Double: {
      const double d = value.AsDouble();
      if (std::floor(d) == d && std::fabs(d) < 1e9) return static_cast<int>(d);
      break;
    }
    case VarType::AnsiString:
    case VarType::WideString: {
      const std::string text = Trimmed(RequestText(value));
      char* end = nullptr;
      const long n = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
      if (!text.empty() && end != nullptr && *end == '\0' && std::labs(n) < 1000000000L)
        return static_cast<int>(n);
      break;
    }
    default:
      break;
  }
  Refuse(what + " is not a whole number");
}

// Entry 12: a recipients document, or the notification mode a 7.0 client sends as a number.
void ReadNotification(const Variant& entry, TJobFacts& facts) {
  switch (entry.Type()) {
    case VarType::Empty:
    case VarType::Null:
      return;
    case VarType::AnsiString:
    case VarType::WideString:
      facts.Receivers = Trimmed(RequestText(entry));
      return;
    case VarType::Integer:
    case VarType::Double: {
      const std::string what = "Environment entry 12 (the notification mode)";
      const int mode = ReadInt(entry, what);
      if (mode < NotifyMode::None || mode > NotifyMode::MessageAndPager)
        Refuse(what + " is not 1, 2, 3 or 4");
      facts.NotifyMode = mode;
      facts.Receivers = ReceiversOfMode(mode, facts.UserCode);
      return;
    }
    default:
      Refuse("Environment entry 12 is neither a recipients document nor a notification mode");
  }
}

// A one-dimensional array with the given low bound; `what` names it in the refusal.
const VariantArray& ArrayOf(const Variant& value, int low, const std::string& what) {
  if (automation::VarArrayDimCount(value) != 1) Refuse(what + " is not an array");
  const VariantArray& array = value.Array();
  if (array.LowBound() != low)
    Refuse(what + " must begin at index " + std::to_string(low) + ", not " +
           std::to_string(array.LowBound()));
  return array;
}

// Wide texts converted to 8-bit texts in the wire code page, at every depth.
Variant ToAnsi(const Variant& value) {
  if (value.Type() == VarType::WideString)
    return Variant(os::WideToAnsi(value.AsWide(), kWireCodePage));
  if (!value.IsArray()) return value;
  Variant copy = value;
  for (Variant& element : copy.Array().Elements()) element = ToAnsi(element);
  return copy;
}

// Changes only ASCII a..z. CheckJobRequest relies on this to call a program type periodic when it
// contains any lower-case letter.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Moments are fractions of days. For example, 0.4 s past 10:00 rounds to 10:00:00 exactly, which
// keeps texts and dates from landing on the wrong second or day.
double RoundToSecond(double moment) {
  return std::round(moment * 86400.0) / 86400.0;
}

// Element 0 is the period kind and element 1 its detail. Each kind gets its own range checks: kind
// 0 a day interval, kind 1 weeks and a weekday, kind 2 months with a day or a week position and
// weekday, kind 3 hours. The whole spec is kept, converted to 8-bit texts, as facts.Period.
void CheckPeriodSpec(const Variant& spec, TJobFacts& facts) {
  const VariantArray& parts = ArrayOf(spec, 0, "The period kind and detail (period element 2)");
  if (parts.HighBound() < 1) Refuse("The period (period element 2) lacks its detail");
  facts.PeriodKind = ReadInt(parts.At(0), "The period kind");
  const Variant& detail = parts.At(1);
  auto positive = [](const Variant& v, const std::string& what) {
    const int n = ReadInt(v, what);
    if (n < 1) Refuse(what + " must be at least 1");
    return n;
  };
  auto within = [](const Variant& v, int low, int high, const std::string& what) {
    const int n = ReadInt(v, what);
    if (n < low || n > high)
      Refuse(what + " must lie in " + std::to_string(low) + ".." + std::to_string(high));
    return n;
  };
  switch (facts.PeriodKind) {
    case 0:
      positive(detail, "The day interval");
      break;
    case 1: {
      const VariantArray& d = ArrayOf(detail, 0, "The weekly period");
      if (d.HighBound() < 1) Refuse("The weekly period needs its weeks and weekday");
      positive(d.At(0), "The week interval");
      within(d.At(1), 0, 6, "The weekday");
      break;
    }
    case 2: {
      const VariantArray& d = ArrayOf(detail, 0, "The monthly period");
      if (d.HighBound() < 2) Refuse("The monthly period is incomplete");
      const int byWeekday = within(d.At(0), 0, 1, "The monthly period's choice");
      positive(d.At(1), "The month interval");
      if (byWeekday == 0) {
        within(d.At(2), 1, 31, "The day of the month");
      } else {
        if (d.HighBound() < 3) Refuse("The monthly period on a weekday needs its weekday");
        within(d.At(2), 0, 4, "The week position");
        within(d.At(3), 0, 6, "The weekday");
      }
      break;
    }
    case 3: {
      // A detail that is neither a number nor a fully parsed text stays 0, which the check below
      // then refuses.
      double hours = 0;
      if (detail.IsNumeric()) {
        hours = detail.AsDouble();
      } else if (detail.IsText()) {
        const std::string text = Trimmed(RequestText(detail));
        char* end = nullptr;
        hours = text.empty() ? 0 : std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0') hours = 0;
      }
      // Less than a minute apart would only make a busy loop of the scheduler.
      if (!(hours >= 1.0 / 60) || hours > 24.0 * 366)
        Refuse("The hour interval must be a number of hours of at least one minute");
      facts.HourInterval = hours;
      break;
    }
    default:
      Refuse("The period kind " + std::to_string(facts.PeriodKind) + " is not 0 to 3");
  }
  facts.Period = ToAnsi(spec);
}

// Unlike the other parts, the range is indexed from its own low bound. The end date is compared as
// a text, which orders correctly because both dates are checked yyyymmdd texts of the same length.
void CheckRange(const Variant& range, TJobFacts& facts) {
  if (automation::VarArrayDimCount(range) != 1)
    Refuse("The range (period element 3) is not an array");
  const VariantArray& r = range.Array();
  const int low = r.LowBound();
  if (r.HighBound() < low + 1) Refuse("The range needs its start date and kind");
  facts.RangeStart = Trimmed(RequestText(r.At(low)));
  if (DateFromYmdText(facts.RangeStart) == 0)
    Refuse("The start date '" + facts.RangeStart + "' is not a date yyyymmdd");
  const int kind = ReadInt(r.At(low + 1), "The range kind");
  switch (kind) {
    case 0:
      facts.Range = RangeKind::NoEnd;
      break;
    case 1:
      if (r.HighBound() < low + 2) Refuse("The range 'after n runs' lacks its count");
      facts.Range = RangeKind::Count;
      facts.RangeCount = ReadInt(r.At(low + 2), "The number of runs");
      if (facts.RangeCount < 1) Refuse("The number of runs must be at least 1");
      break;
    case 2:
      if (r.HighBound() < low + 2) Refuse("The range 'until the end date' lacks its end date");
      facts.Range = RangeKind::EndDate;
      facts.RangeEnd = Trimmed(RequestText(r.At(low + 2)));
      if (DateFromYmdText(facts.RangeEnd) == 0)
        Refuse("The end date '" + facts.RangeEnd + "' is not a date yyyymmdd");
      if (facts.RangeEnd < facts.RangeStart) Refuse("The end date lies before the start date");
      break;
    default:
      Refuse("The range kind " + std::to_string(kind) + " is not 0 to 2");
  }
}

// The period must start with "Y", then a run time of exactly five characters. For example, "06:00"
// gives 6 and 0, while "6:00" or "06:00x" is refused.
void CheckPeriodic(const Variant& request, TJobFacts& facts) {
  const VariantArray& period = ArrayOf(request[3], 0, "The period (part 3)");
  if (period.HighBound() < 3) Refuse("The period (part 3) must have the elements 0..3");
  if (RequestText(period.At(0)) != "Y") Refuse("The period (part 3) does not begin with \"Y\"");
  const std::string time = Trimmed(RequestText(period.At(1)));
  int hour = -1, minute = -1;
  char rest = 0;
  if (time.size() != 5 || std::sscanf(time.c_str(), "%2d:%2d%c", &hour, &minute, &rest) != 2 ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59)
    Refuse("The run time '" + time + "' is not a time hh:nn");
  facts.PeriodHour = hour;
  facts.PeriodMinute = minute;
  CheckPeriodSpec(period.At(2), facts);
  CheckRange(period.At(3), facts);

  const VariantArray& rules = ArrayOf(request[4], 0, "The date rules (part 4)");
  // Element 0 is the rule count, and elements 1..count must be texts. Elements beyond the count
  // are not checked.
  const int count = ReadInt(rules.At(0), "The number of date rules");
  if (count < 0 || rules.HighBound() < count)
    Refuse("The date rules (part 4) hold fewer rules than their count " + std::to_string(count));
  for (int i = 1; i <= count; ++i)
    if (!rules.At(i).IsText()) Refuse("Date rule " + std::to_string(i) + " is not a text");

  // A first run of 0 means the range holds no run moment at all.
  const double first = FirstPeriodicRun(facts);
  if (first == 0) Refuse("The period has no run within its range");
  // The rules must apply to a run date, or no run could be made.
  RunValues(request, facts, YmdOf(first));
}

}  // namespace

// Empty and null give "". Numbers and dates become texts through VarToStr. An array or an object
// is refused instead of being turned into a text.
std::string RequestText(const Variant& value) {
  switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
      return {};
    case VarType::WideString:
      return os::WideToAnsi(value.AsWide(), kWireCodePage);
    case VarType::AnsiString:
      return value.AsAnsi();
    case VarType::Array:
    case VarType::Dispatch:
      Refuse("A text was expected where the request holds an array or an object");
    default:
      return automation::VarToStr(value);
  }
}

// The request must be parts 0..2, or 0..4 for a periodic job. The environment starts at index 1,
// has at least 11 entries, and its entry 2 must equal its last index; for example, 12 entries need
// the value 12. Option titles and values both start at 1, and their last index must equal the
// option count in entry 3.
TJobFacts CheckJobRequest(const Variant& request) {
  TJobFacts facts;
  if (automation::VarArrayDimCount(request) != 1) Refuse("The job request is not an array");
  const VariantArray& parts = request.Array();
  if (parts.LowBound() != 0 || (parts.HighBound() != 2 && parts.HighBound() != 4))
    Refuse("The job request must have the parts 0..2, or 0..4 for a periodic job");

  const VariantArray& env = ArrayOf(parts.At(0), 1, "The environment (part 0)");
  const int envCount = env.HighBound();
  if (envCount < 11) Refuse("The environment (part 0) has fewer than 11 entries");
  const int declared = ReadInt(env.At(2), "Environment entry 2 (the number of entries)");
  if (declared != envCount)
    Refuse("Environment entry 2 gives " + std::to_string(declared) +
           " entries, but the environment has " + std::to_string(envCount));

  facts.ProgramCode = Upper(Trimmed(RequestText(env.At(1))));
  if (facts.ProgramCode.empty()) Refuse("Environment entry 1 (the program code) is empty");
  if (!IsProgramCode(facts.ProgramCode))
    Refuse("Environment entry 1 (the program code) is not made of letters and digits alone");
  facts.OptionCount = ReadInt(env.At(3), "Environment entry 3 (the number of options)");
  if (facts.OptionCount < 0) Refuse("Environment entry 3 (the number of options) is negative");
  const VariantArray& titles = ArrayOf(parts.At(1), 1, "The option titles (part 1)");
  const VariantArray& values = ArrayOf(parts.At(2), 1, "The option values (part 2)");
  if (titles.HighBound() != facts.OptionCount || values.HighBound() != facts.OptionCount)
    Refuse("Environment entry 3 gives " + std::to_string(facts.OptionCount) +
           " options, but the request has " + std::to_string(titles.HighBound()) + " titles and " +
           std::to_string(values.HighBound()) + " values");
  for (int i = 1; i <= facts.OptionCount; ++i) {
    const Variant& title = titles.At(i);
    if (automation::VarArrayDimCount(title) != 1 || title.Array().ElementCount() < 2)
      Refuse("Option title " + std::to_string(i) + " is not a pair [caption, control name]");
  }

  facts.CompanyCode = RequestText(env.At(4));
  facts.UserCode = RequestText(env.At(5));
  facts.SystemDbName = RequestText(env.At(6));
  facts.ServerClassName = RequestText(env.At(8));
  facts.ProgramType = Trimmed(RequestText(env.At(9)));
  if (facts.ProgramType.empty()) Refuse("Environment entry 9 (the program type) is empty");
  // A program type of "abc" makes the job periodic; "ABC" does not.
  facts.Periodic = Upper(facts.ProgramType) != facts.ProgramType;

  const int mode = ReadInt(env.At(10), "Environment entry 10 (the run mode)");
  if (mode < 0 || mode > 2) Refuse("Environment entry 10 (the run mode) is not 0, 1 or 2");
  facts.Mode = static_cast<RunMode>(mode);
  const Variant& moment = env.At(11);
  // The moment may be a date or a plain number. Empty or null leaves RunMoment at its default, and
  // anything else is refused.
  if (moment.Type() == VarType::Date || moment.IsNumeric()) {
    facts.RunMoment = moment.AsDouble();
  } else if (!moment.IsEmpty() && !moment.IsNull()) {
    Refuse("Environment entry 11 (the run moment) is not a date-time");
  }
  // A periodic job is exempt because its runs come from its period, not from entry 11.
  if (facts.Mode == RunMode::AtMoment && !facts.Periodic && facts.RunMoment <= 0)
    Refuse("A job at a moment needs its moment in environment entry 11");
  // Entry 12 is read only when the environment reaches it.
  if (envCount >= 12) ReadNotification(env.At(12), facts);

  if (facts.Periodic) {
    if (parts.HighBound() != 4)
      Refuse("A periodic job request needs its period (part 3) and date rules (part 4)");
    if (facts.Mode != RunMode::AtMoment)
      Refuse("A periodic job must have run mode 2 in environment entry 10");
    CheckPeriodic(request, facts);
  } else if (parts.HighBound() == 4) {
    Refuse("Only a periodic job (program type in lower case) carries a period and date rules");
  }
  return facts;
}

// Copies the checked period facts into the schedule form that the run preview functions take.
TRunSchedule RunScheduleOf(const TJobFacts& facts) {
  TRunSchedule schedule;
  schedule.Period = facts.Period;
  schedule.StartDate = facts.RangeStart;
  schedule.Hour = facts.PeriodHour;
  schedule.Minute = facts.PeriodMinute;
  schedule.Range = static_cast<TRunRange>(facts.Range);
  schedule.RangeCount = facts.RangeCount;
  schedule.EndDate = facts.RangeEnd;
  return schedule;
}

// The run schedule is the one the periodic page previews (support/RunPreview.h), so that what
// the user was shown and what runs cannot disagree.
double FirstPeriodicRun(const TJobFacts& facts) {
  return FirstRunMoment(RunScheduleOf(facts), facts.RunMoment);
}

double FollowingPeriodicRun(const TJobFacts& facts, double previous, int runsDone) {
  return FollowingRunMoment(RunScheduleOf(facts), previous, runsDone);
}

// For an ordinary job, the values are part 2 converted to 8-bit texts. For a periodic job, a rule
// set is built with index 1 holding the values, 2 the period and 3 the rules, index 0 left unset,
// and the rules are applied for the run date. A non-array result is refused.
Variant RunValues(const Variant& request, const TJobFacts& facts, std::string_view runDate) {
  const Variant ansi = ToAnsi(request);
  if (!facts.Periodic) return ansi[2];
  Variant ruleSet = automation::VarArrayCreate({{0, 3}});
  ruleSet[1] = ansi[2];
  ruleSet[2] = ansi[3];
  ruleSet[3] = ansi[4];
  Variant values = ApplyDateRules(ruleSet, runDate);
  if (!values.IsArray())
    Refuse("The date rules cannot be applied to the run date " + std::string(runDate) +
           " (a rule names no option value, or a field of a rule is not a number)");
  return values;
}

// 0 means no moment and gives "". The moment is rounded to the second first, and a tiny amount is
// added before the time is decoded so a whole second is not read as the one before through float
// error.
std::string MomentText(double moment) {
  if (moment == 0) return {};
  moment = RoundToSecond(moment);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  automation::DecodeDate(moment, y, mo, d);
  automation::DecodeTime(moment + 1e-9, h, mi, s, ms);
  char text[32];
  std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", y, mo, d, h, mi, s);
  return text;
}

// At least the date must parse and the time is optional. An invalid date gives 0. For example,
// "2024-05-02 06:00:00" gives that day plus 0.25.
double MomentFromText(std::string_view text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  const std::string t(text);
  if (std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) < 3) return 0;
  double day = 0;
  if (!automation::TryEncodeDate(y, mo, d, day)) return 0;
  return day + (h * 3600 + mi * 60 + s) / 86400.0;
}

// Rounding first means 23:59:59.6 counts as the next day. For example, 2024-05-02 06:00 gives
// "20240502".
std::string YmdOf(double moment) {
  int y = 0, mo = 0, d = 0;
  automation::DecodeDate(RoundToSecond(moment), y, mo, d);
  char text[16];
  std::snprintf(text, sizeof text, "%.4d%.2d%.2d", y, mo, d);
  return text;
}

}  // namespace jobserver
