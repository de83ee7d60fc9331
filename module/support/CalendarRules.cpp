/*
 * Date arithmetic on "yyyymmdd" texts and day numbers limited to the years 1 to 9999: moving
 * dates, finding the first and following runs of a schedule period, and applying date rules to a
 * set of values. A period is a variant array whose element 0 picks days (0), weeks (1), months (2)
 * or hours (3), and element 1 holds the interval or a detail array. A rule is a separator-joined
 * text that the Make…Rule functions write and ApplyDateRules reads back by token position.
 * Internal helpers throw automation::Error; every public function except ShiftDateByRule catches
 * it and answers empty.
 */
#include "support/CalendarRules.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "automation/DateTime.h"
#include "support/LibStrs.h"

using automation::Variant;

namespace {

constexpr std::string_view kSeparator(&kDateRuleSeparator, 1);

// The earliest and latest day numbers of the years 1..9999.
double FirstDay() {
  return automation::EncodeDate(1, 1, 1);
}
double LastDay() {
  return automation::EncodeDate(9999, 12, 31);
}

// The day number as "yyyymmdd"; "" outside the years 1..9999.
std::string YmdText(double day) {
  // Out-of-range days give "", which callers pass on as their own "no date".
  if (day < FirstDay() || day > LastDay()) return {};
  int year = 0, month = 0, dayOfMonth = 0;
  automation::DecodeDate(day, year, month, dayOfMonth);
  char text[16];
  // "%.4d" pads to four digits, so year 1, January 1 becomes "00010101"; every result has eight
  // characters and compares like a date as a text.
  std::snprintf(text, sizeof text, "%.4d%.2d%.2d", year, month, dayOfMonth);
  return text;
}

// A date text as a day number; throws when it is not a date (the callers' "unreadable").
double ReadDate(std::string_view text) {
  const double day = DateFromYmdText(text);
  if (day == 0) throw automation::Error("'" + std::string(text) + "' is not a valid date");
  return day;
}

// An integer text, blanks around it allowed.
int ToInt(std::string_view text) {
  const std::string original(text);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) throw automation::Error("'" + original + "' is not a valid integer value");
  long long value = 0;
  for (char c : text) {
    // Stopping once the value passes 100000000000 keeps the long long far from overflow; any such
    // value is beyond int anyway.
    if (c < '0' || c > '9' || value > 100000000000LL)
      throw automation::Error("'" + original + "' is not a valid integer value");
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  // Checked after the sign is applied, so "-2147483648" passes and "2147483648" does not.
  if (value > INT32_MAX || value < INT32_MIN)
    throw automation::Error("'" + original + "' is not a valid integer value");
  return static_cast<int>(value);
}

// An element of a period: an integer, or a text holding one.
int ElementInt(const Variant& value) {
  // A double counts only when whole (3.0 gives 3, 3.5 throws); texts go through ToInt and every
  // other type throws.
  switch (value.Type()) {
    case automation::VarType::Integer:
      return value.AsInteger();
    case automation::VarType::Double:
      if (std::trunc(value.AsDouble()) == value.AsDouble()) return value.AsInteger();
      break;
    case automation::VarType::AnsiString:
    case automation::VarType::WideString:
      return ToInt(value.AsAnsi());
    default:
      break;
  }
  throw automation::Error("'" + automation::VarToStr(value) + "' is not a valid integer value");
}

int Weekday(double day) {
  return automation::DayOfWeek(day);
}

// "yyyymm" of a date text and the month's day written with two digits.
std::string WithDay(const std::string& ymd, int day) {
  char text[8];
  std::snprintf(text, sizeof text, "%.2d", day);
  return ymd.substr(0, 6) + text;
}

int YearOf(const std::string& ymd) {
  return ToInt(std::string_view(ymd).substr(0, 4));
}
int MonthOf(const std::string& ymd) {
  return ToInt(std::string_view(ymd).substr(4, 2));
}

// The first run of "every M months on week position p and weekday index k".
std::string MonthWeekdayDate(std::string_view start, int months, int position, int weekdayIndex,
                             std::string& result) {
  // The first pass tries the month M−1 months on; a date there before start (or an empty one)
  // sends a second pass to M months on.
  int m = months - 1;
  for (int pass = 0; pass < 2; ++pass) {
    const std::string moved = DateAddText(Variant(start), "M", m);
    if (moved.empty()) throw automation::Error("date out of range");
    const int year = YearOf(moved), month = MonthOf(moved);
    const double first = automation::EncodeDate(year, month, 1);
    const int target = weekdayIndex + 1;
    // c is the offset from the 1st to the target weekday in the 1st's week; it is negative when
    // that weekday comes before the 1st.
    const int c = target - Weekday(first);
    double day;
    if (position == 0) {
      // Example: a 1st on weekday 5 and target 2 give c = −3, so the first occurrence is the 1st
      // plus 4.
      day = c < 0 ? first + c + 7 : first + c;
    } else if (position >= 1 && position <= 3) {
      // Whole weeks are added to the first occurrence, which lies a week later when c < 0;
      // position 1 with c = −3 gives the 1st plus 11.
      day = c >= 0 ? first + c + 7 * position : first + c + 7 * (position + 1);
    } else if (position == 4) {
      const double last = automation::EncodeDate(year, month, DaysInMonth(year, month));
      const int e = Weekday(last) - target;
      // Example: a last day on weekday 3 and target 5 give e = −2, so the day is last − 5.
      day = e >= 0 ? last - e : last - e - 7;
    } else {
      throw automation::Error("week position out of range");
    }
    result = YmdText(day);
    if (result >= start) break;
    m = months;
  }
  return result;
}

}  // namespace

PeriodSpec MakeDayPeriod(std::string_view days) {
  return automation::VarArrayOf({0, days});
}

PeriodSpec MakeWeekPeriod(std::string_view weeks, int weekdayIndex) {
  return automation::VarArrayOf({1, automation::VarArrayOf({weeks, weekdayIndex})});
}

PeriodSpec MakeMonthDayPeriod(std::string_view months, std::string_view day) {
  return automation::VarArrayOf({2, automation::VarArrayOf({0, months, day})});
}

PeriodSpec MakeMonthWeekdayPeriod(std::string_view months, int position, int weekdayIndex) {
  return automation::VarArrayOf({2, automation::VarArrayOf({1, months, position, weekdayIndex})});
}

// NextScheduleDate and FollowingRunDate have no branch for kind 3; both answer "".
PeriodSpec MakeHourPeriod(double hours) {
  return automation::VarArrayOf({3, hours});
}

namespace {
std::string ShiftFields(const DateShift& s) {
  const std::string sep(kSeparator);
  return s.flag + sep + s.count + sep + s.unit + sep + s.adjustment + sep + s.days;
}
}  // namespace

// Tokens, counted from 1 as ApplyDateRules reads them: 1 the "1" mark, 2 control, 3 to 7 flag,
// count, unit, adjustment and days, 8 kind, 9 position.
DateRuleEntry MakeSingleDateRule(std::string_view control, const DateShift& shift,
                                 std::string_view kind, std::string_view position) {
  const std::string sep(kSeparator);
  std::string rule =
      "1" + sep + std::string(control) + sep + ShiftFields(shift) + sep + std::string(kind);
  if (!position.empty()) rule += sep + std::string(position);
  return rule;
}

// A range rule starts with "0"; tokens 3 to 7 shift the begin, 8 to 12 the end, 13 is the kind and
// 14 the position.
DateRuleEntry MakeRangeDateRule(std::string_view control, const DateShift& begin,
                                const DateShift& end, std::string_view kind,
                                std::string_view position) {
  const std::string sep(kSeparator);
  std::string rule = "0" + sep + std::string(control) + sep + ShiftFields(begin) + sep +
                     ShiftFields(end) + sep + std::string(kind);
  if (!position.empty()) rule += sep + std::string(position);
  return rule;
}

std::string DateAddText(const Variant& date, std::string_view unit, int count) {
  try {
    double value = 0;
    if (date.IsText())
      value = DateFromYmdText(date.AsAnsi());
    else if (date.Type() == automation::VarType::Date)
      value = std::trunc(date.AsDate());
    if (value == 0 || value < FirstDay() || value > LastDay()) return {};
    int year = 0, month = 0, day = 0;
    automation::DecodeDate(value, year, month, day);
    const bool days = unit == "D" || unit == "d";
    const bool months = unit == "M" || unit == "m";
    const bool years = unit == "Y" || unit == "y";
    if (days) return YmdText(value + count);
    long long newYear = 0;
    int newMonth = month;
    if (months) {
      // 2024-11 plus 3 gives a total of 24302, remainder 2 and quotient 2025: February 2025. A
      // remainder of 0 is December of the year before, so 2024-11 plus 1 (24300) gives December
      // 2024.
      const long long total = year * 12LL + month + count;
      newMonth = static_cast<int>(total % 12);
      newYear = total / 12;
      if (newMonth == 0) {
        newMonth = 12;
        newYear -= 1;
      }
    } else if (years) {
      newYear = static_cast<long long>(year) + count;
    } else {
      return {};
    }
    // A negative total also ends here, since its year comes out below 1.
    if (newYear < 1 || newYear > 9999) return {};
    const int last = DaysInMonth(static_cast<int>(newYear), newMonth);
    // A day past the new month's end is cut to its last day: 20240131 plus one month gives
    // 20240229.
    return YmdText(
        automation::EncodeDate(static_cast<int>(newYear), newMonth, day > last ? last : day));
  } catch (...) {
    return {};
  }
}

int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}

std::string NextScheduleDate(std::string_view start, const PeriodSpec& period) {
  std::string result;
  try {
    const int kind = ElementInt(period[0]);
    if (kind == 0) {
      result = DateAddText(Variant(start), "D", 0);
    } else if (kind == 1) {
      const Variant& detail = period[1];
      const int weeks = ElementInt(detail[0]);
      const int target = ElementInt(detail[1]) + 1;
      const double from = ReadDate(start);
      // A target not before the start's weekday stays in the start's week after weeks−1 weeks;
      // otherwise full weeks are added. With weeks 1, a start on weekday 5 and target 2, the run
      // is 7 − 3 = 4 days later.
      const int step = target >= Weekday(from) ? (weeks - 1) * 7 : weeks * 7;
      const double moved = from + step;
      result = YmdText(moved + (target - Weekday(moved)));
    } else if (kind == 2) {
      const Variant& detail = period[1];
      const int months = ElementInt(detail[1]);
      if (ElementInt(detail[0]) == 0) {
        const int day = ElementInt(detail[2]);
        int startYear = 0, startMonth = 0, startDay = 0;
        automation::DecodeDate(ReadDate(start), startYear, startMonth, startDay);
        // A day not before the start's day is still reached in the month after months−1 moves, so
        // one month fewer is added.
        const std::string moved =
            DateAddText(Variant(start), "M", day >= startDay ? months - 1 : months);
        if (moved.empty()) throw automation::Error("date out of range");
        // Days past the end of a short month (and days that are not days of a month) run on
        // the month's last day.
        const std::string wanted = WithDay(moved, day);
        // Day 31 moved into April gives the invalid "…0431" and falls back to "…0430"; days
        // outside 1..31 take the last day too.
        result = day >= 1 && day <= 31 && IsValidYmdText(wanted)
                     ? wanted
                     : WithDay(moved, DaysInMonth(YearOf(moved), MonthOf(moved)));
      } else {
        MonthWeekdayDate(start, months, ElementInt(detail[2]), ElementInt(detail[3]), result);
      }
    }
  } catch (...) {
  }
  return result;
}

std::string FollowingRunDate(std::string_view previousRun, const PeriodSpec& period) {
  try {
    const int kind = ElementInt(period[0]);
    if (kind == 0) return DateAddText(Variant(previousRun), "D", ElementInt(period[1]));
    const Variant& detail = period[1];
    if (kind == 1) return DateAddText(Variant(previousRun), "D", 7 * ElementInt(detail[0]));
    if (kind != 2) return {};
    // The month M months on, searched from its first day with an interval of one month.
    const std::string moved = DateAddText(Variant(previousRun), "M", ElementInt(detail[1]));
    if (moved.empty()) return {};
    Variant oneMonth = period;
    // With an interval of one month and a start on the 1st, NextScheduleDate stays in the month
    // just reached: the day rule moves 0 months, and so does the weekday rule's first pass.
    oneMonth[1][1] = "1";
    return NextScheduleDate(WithDay(moved, 1), oneMonth);
  } catch (...) {
    return {};
  }
}

std::string WeekEdgeDate(std::string_view base, std::string_view weeks,
                         std::string_view adjustment) {
  try {
    const double moved = ReadDate(base) + ToInt(weeks) * 7.0;
    // Adjustment "1" goes back to weekday 1 of the week reached, anything else forward to weekday
    // 7: from weekday 4, that is 3 days back or 3 ahead.
    return YmdText(adjustment == "1" ? moved + 1 - Weekday(moved) : moved + 7 - Weekday(moved));
  } catch (...) {
    return {};
  }
}

std::string ShiftDateByRule(std::string_view base, std::string_view count, std::string_view unit,
                            std::string_view adjustment, std::string_view days) {
  const int n = ToInt(count);
  // A base under seven characters is a month: "202411" with count 3 becomes "20241101", then
  // "20250201", then "202502"; unit and adjustment are ignored.
  if (base.size() < 7) return DateAddText(Variant(std::string(base) + "01"), "M", n).substr(0, 6);
  const int mode = ToInt(adjustment);
  // Any unit but "0" moves by months. Mode 0 then adds the day count, 1 takes the first day, 2 the
  // last day, and other modes keep the moved date.
  if (unit != "0") {
    const std::string moved = DateAddText(Variant(base), "M", n);
    if (moved.empty()) return {};
    switch (mode) {
      case 0:
        return DateAddText(Variant(moved), "D", ToInt(days));
      case 1:
        return WithDay(moved, 1);
      case 2:
        return WithDay(moved, DaysInMonth(YearOf(moved), MonthOf(moved)));
      default:
        return moved;
    }
  }
  if (mode != 0) return WeekEdgeDate(base, count, std::to_string(mode));
  // Counted wide: weeks that overflow an int are as far beyond the calendar as the int's limit.
  const long long shift = static_cast<long long>(n) * 7 + ToInt(days);
  return DateAddText(Variant(base), "D",
                     static_cast<int>(std::clamp<long long>(shift, INT_MIN, INT_MAX)));
}

Variant ApplyDateRules(const Variant& ruleSet, std::string_view base) {
  try {
    // ruleSet[1] holds the values the rules write into; ruleSet[3] holds the rules, with their
    // count at 0 and the rules at 1 to count.
    Variant values = ruleSet[1];
    const Variant& rules = ruleSet[3];
    const int count = ElementInt(rules[0]);
    const std::string fullBase(base);
    const std::string monthBase(base.substr(0, 6));
    // The new value of one date of a rule from the fields of its shift.
    auto shifted = [](const std::string& ruleBase, const std::string& rule, int first) {
      const std::string n = GetToken(rule, kSeparator, first);
      const std::string unit = GetToken(rule, kSeparator, first + 1);
      const std::string mode = GetToken(rule, kSeparator, first + 2);
      const std::string m = GetToken(rule, kSeparator, first + 3);
      // A shift of zero count, mode and days hands the base back as given, without passing it
      // through the date arithmetic.
      if (n == "0" && mode == "0" && m == "0") return ruleBase;
      return ShiftDateByRule(ruleBase, n, unit, mode, m);
    };
    for (int i = 1; i <= count; ++i) {
      const std::string rule = rules[i].AsAnsi();
      if (GetToken(rule, kSeparator, 1) != "0") {
        // Kind "D" shifts from the full base; any other kind shifts from the "yyyymm" part, which
        // ShiftDateByRule treats as a month.
        const std::string& ruleBase = GetToken(rule, kSeparator, 8) == "D" ? fullBase : monthBase;
        if (GetToken(rule, kSeparator, 3) == "Y")
          values[ToInt(GetToken(rule, kSeparator, 9))] = shifted(ruleBase, rule, 4);
      } else {
        const std::string& ruleBase = GetToken(rule, kSeparator, 13) == "D" ? fullBase : monthBase;
        const int position = ToInt(GetToken(rule, kSeparator, 14));
        // A range value is a pair whose elements 1 and 2 are begin and end; it is taken out,
        // changed and stored back whole.
        Variant range = values[position];
        if (GetToken(rule, kSeparator, 3) == "Y") range[1] = shifted(ruleBase, rule, 4);
        if (GetToken(rule, kSeparator, 8) == "Y") range[2] = shifted(ruleBase, rule, 9);
        values[position] = range;
      }
    }
    return values;
  } catch (...) {
    // Any failure, such as an empty position token, answers an empty text instead of the values.
    return Variant(std::string());
  }
}
