// Relative-date rules and periods as the job server and the schedule window read them:
// "base\0rules\0ruleset", where base is a run date text, rules one DateRuleEntry per line applied
// to a value list of dates, months and ranges, and ruleset a wire-encoded rule set [.., values,
// period, rules] as a request brings it over the network. Rules are applied, said in words and
// their shifts computed; the period is read, previewed and put in a sentence. Nothing raises
// where the rules say it gives "", and every date computed is a date text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "net/Wire.h"
#include "support/CalendarRules.h"
#include "support/LibStrs.h"
#include "support/RunPreview.h"

namespace {

using automation::Variant;

// Looks a message key up in a fixed table of English texts by linear search. DateRuleWords and
// RunRuleSentence call it to fill their sentences, and a key not in the table gives nullopt rather
// than an empty text.
std::optional<std::string> Text(std::string_view name) {
  static const std::pair<const char*, const char*> texts[] = {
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
      {"sWeekday0", "Sunday"},
      {"sWeekday1", "Monday"},
      {"sWeekday2", "Tuesday"},
      {"sWeekday3", "Wednesday"},
      {"sWeekday4", "Thursday"},
      {"sWeekday5", "Friday"},
      {"sWeekday6", "Saturday"},
      {"sWeekPosition0", "first"},
      {"sWeekPosition1", "second"},
      {"sWeekPosition2", "third"},
      {"sWeekPosition3", "fourth"},
      {"sWeekPosition4", "last"},
      {"sRuleSingle", "%0:s: %1:s"},
      {"sRuleRange", "%0:s: %1:s to %2:s"},
      {"sRuleKept", "as entered"},
      {"sShiftNone", "the run date"},
      {"sShiftWeeksDays", "the run date %0:s weeks %1:s days"},
      {"sShiftMonthsDays", "the run date %0:s months %1:s days"},
      {"sShiftWeekFirst", "the first day of the week of the run date %0:s weeks"},
      {"sShiftWeekLast", "the last day of the week of the run date %0:s weeks"},
      {"sShiftMonthFirst", "the first day of the month of the run date %0:s months"},
      {"sShiftMonthLast", "the last day of the month of the run date %0:s months"},
      {"sShiftYearMonth", "the run month %0:s months"},
  };
  for (const auto& [key, text] : texts)
    if (name == key) return std::string(text);
  return std::nullopt;
}

// Accepts the empty text, which rules give when they have no date, or exactly eight or six digits.
// For example, "20090501" and "200905" pass, while "2009-05" fails on length and "2009/5/1" fails
// on its characters.
bool IsDateText(const std::string& text) {
  if (text.empty()) return true;
  if (text.size() != 8 && text.size() != 6) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The value list the rules re-base: dates, year-months and ranges [style, begin, end].
Variant ValueList() {
  // Builds a three-element array indexed 0..2 in the range layout: a style marker, then the begin
  // and end.
  auto range = [](const char* begin, const char* end) {
    Variant r = automation::VarArrayCreate({{0, 2}});
    r[0] = "sp_Range";
    r[1] = begin;
    r[2] = end;
    return r;
  };
  // Besides empty, full and year-month dates and two ranges, the list holds an integer, an empty
  // value and a nested array. This makes the rules meet values that are not dates at all.
  return automation::VarArrayOf({"", "20090501", "200905", range("20090501", "20090531"),
                                 range("200905", "200906"), 12, Variant(),
                                 automation::VarArrayOf({"x"})});
}

void CheckRules(std::string_view base, std::string_view lines) {
  std::vector<std::string> rules;
  // Splits at '\n' into at most 16 rules. A trailing newline adds no empty rule because the loop
  // stops once nothing is left, but "a\n\nb" keeps its empty middle rule: "a", "", "b".
  while (!lines.empty() && rules.size() < 16) {
    const size_t cut = lines.find('\n');
    rules.emplace_back(lines.substr(0, cut));
    lines = cut == std::string_view::npos ? std::string_view() : lines.substr(cut + 1);
  }
  // Indexed 0..n: element 0 holds the rule count and 1..n hold the rules. With no lines the list
  // holds only the count 0.
  Variant list = automation::VarArrayCreate({{0, static_cast<int>(rules.size())}});
  list[0] = static_cast<int>(rules.size());
  for (size_t i = 0; i < rules.size(); ++i) list[static_cast<int>(i) + 1] = rules[i];
  // Indexed 1..3 as values, period and rules, the same order CheckRuleSet expects of a decoded
  // rule set.
  Variant ruleSet = automation::VarArrayCreate({{1, 3}});
  ruleSet[1] = ValueList();
  ruleSet[2] = MakeDayPeriod("1");
  ruleSet[3] = list;
  const Variant values = ApplyDateRules(ruleSet, base);
  fuzz::Expect(values.IsArray() || (values.IsText() && values.AsAnsi().empty()),
               "rules give a value list or the empty text");
  if (values.IsArray()) {
    for (const Variant& v : values.Array().Elements())
      if (v.IsText()) (void)v.AsAnsi();
  }

  // Each rule's fields are split on kDateRuleSeparator. Fields 4 to 7 feed ShiftDateByRule, and
  // fields 4 and 6 feed WeekEdgeDate.
  const std::string mark(1, kDateRuleSeparator);
  for (const std::string& rule : rules) {
    (void)DateRuleWords(rule, "Date", Text);
    auto field = [&](int i) { return GetToken(rule, mark, i); };
    try {
      fuzz::Expect(IsDateText(ShiftDateByRule(base, field(4), field(5), field(6), field(7))),
                   "a shifted date is a date text");
    } catch (const automation::Error&) {
      // A count, adjustment or days that is not an integer.
    }
    fuzz::Expect(IsDateText(WeekEdgeDate(base, field(4), field(6))), "a week edge is a date text");
    // StrToFloatDef gives 0 for a field that is not a number. The bounds keep the int cast in
    // range, since a count such as "1e9" would overflow int and is skipped.
    const double count = StrToFloatDef(field(4), 0);
    if (count > -1e7 && count < 1e7)
      (void)DateAddText(Variant(std::string(base)), field(5), static_cast<int>(count));
  }
}

// Computes the first run date of the period from start, then previews up to ten runs from a fixed
// moment. It does this for each range kind, but only when the schedule is readable, and every
// preview must rise strictly.
void CheckPeriod(const Variant& period, std::string_view start) {
  const std::string next = NextScheduleDate(start, period);
  fuzz::Expect(IsDateText(next), "a first run date is a date text");
  (void)FollowingRunDate(start, period);
  (void)RunPeriodKind(period);
  (void)RunHourInterval(period);
  TRunSchedule schedule;
  schedule.Period = period;
  schedule.StartDate = std::string(start);
  schedule.Hour = 6;
  // Count with five runs is only the setting the readability check sees. The loop below replaces
  // Range and sets EndDate for every kind.
  schedule.Range = TRunRange::Count;
  schedule.RangeCount = 5;
  const double now = 40000.25;  // a fixed moment: runs must not depend on the clock
  if (IsRunScheduleReadable(schedule)) {
    for (TRunRange range : {TRunRange::NoEnd, TRunRange::Count, TRunRange::EndDate}) {
      schedule.Range = range;
      schedule.EndDate = "20991231";
      const std::vector<double> runs = PreviewRunMoments(schedule, now, 10);
      for (size_t i = 1; i < runs.size(); ++i)
        fuzz::Expect(runs[i] > runs[i - 1], "runs follow one another");
    }
  }
  (void)RunRuleSentence(schedule, Text, 1, "/");
}

// Input that does not decode is dropped. Otherwise the whole value is applied as a rule set. If it
// is a one-dimensional array whose bounds include index 2, that element is checked as the period.
// Any other value is itself tried as a period.
void CheckRuleSet(std::string_view base, std::string_view bytes) {
  Variant ruleSet;
  try {
    ruleSet = net::DecodeVariant(bytes, net::WireLimits{});
  } catch (const net::WireError&) {
    return;
  }
  fuzz::Touch(ApplyDateRules(ruleSet, base));
  if (ruleSet.IsArray() && ruleSet.Array().DimCount() == 1 && ruleSet.Array().LowBound() <= 2 &&
      ruleSet.Array().HighBound() >= 2)
    CheckPeriod(ruleSet[2], base);
  else
    CheckPeriod(ruleSet, base);
}

}  // namespace

// The input is split at NUL bytes into the base, the rule lines and the wire bytes. The base is
// cut to 16 characters so that a long run date text stays short.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = fuzz::Parts(fuzz::Text(data, size), 3);
  const std::string_view base = parts[0].substr(0, 16);
  CheckRules(base, parts[1]);
  CheckRuleSet(base, parts[2]);
  // The first four bytes of the rule lines also build a month-weekday period. That period goes
  // through the same checks as the decoded one.
  CheckPeriod(MakeMonthWeekdayPeriod(parts[1].substr(0, 4), 4, 6), base);
  return 0;
}
