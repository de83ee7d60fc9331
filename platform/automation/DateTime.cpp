/*
 * Converts between calendar fields and automation day numbers. Encoding counts days since
 * 0001-01-01 and subtracts kEpochOffset; decoding adds it back and splits the count into Gregorian
 * cycles. The time of day is handled on its own, in whole milliseconds of the fraction.
 */
#include "automation/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "automation/Variant.h"

namespace automation {
namespace {

// Days from 0001-01-01 to 1899-12-30, the automation epoch.
constexpr long kEpochOffset = 693593;

// Days in all years before `year`, leap days included: year 5 gives 4 * 365 + 1 = 1461.
long DaysBeforeYear(int year) {
  const long y = year - 1;
  return y * 365 + y / 4 - y / 100 + y / 400;
}

}  // namespace

bool IsValidDateValue(double value) {
  return value >= kMinDateValue && value < kEndDateValue;  // false for NaN
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int MonthDays(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= MonthDays(year, month);
}

bool IsValidTime(int hour, int minute, int second, int millisecond) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         millisecond >= 0 && millisecond < 1000;
}

// The loop adds every whole month before `month`, so 1899-12-30 comes to 693593 days, which is the
// value 0.
bool TryEncodeDate(int year, int month, int day, double& value) {
  if (!IsValidDate(year, month, day)) return false;
  long days = DaysBeforeYear(year);
  for (int m = 1; m < month; ++m) days += MonthDays(year, m);
  days += day - 1;
  value = static_cast<double>(days - kEpochOffset);
  return true;
}

double EncodeDate(int year, int month, int day) {
  double value = 0;
  if (!TryEncodeDate(year, month, day, value)) throw Error("Invalid argument to date encode");
  return value;
}

double EncodeTime(int hour, int minute, int second, int millisecond) {
  if (!IsValidTime(hour, minute, second, millisecond))
    throw Error("Invalid argument to time encode");
  return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / 86400000.0;
}

void DecodeDate(double value, int& year, int& month, int& day) {
  // Checked before the conversion: a double beyond the range of an integer has no integer value,
  // and a year beyond 9999 would walk the months without end.
  if (!IsValidDateValue(value)) {
    year = month = day = 0;
    return;
  }
  // The range check keeps this count at 0 or above, so the divisions and remainders below never
  // see a negative number; kMinDateValue gives 0, which is 0001-01-01.
  long days = static_cast<long>(std::trunc(value)) + kEpochOffset;  // days since 0001-01-01
  // 400-, 100-, 4- and 1-year cycles of the Gregorian calendar.
  long n400 = days / 146097;
  days %= 146097;
  long n100 = days / 36524;
  // Only the last day of a 400-year cycle (146096) yields 4 here. Capping it at 3 leaves 36524
  // days, which the later steps place on 31 December of the cycle's leap year 400.
  if (n100 == 4) n100 = 3;
  days -= n100 * 36524;
  long n4 = days / 1461;
  days %= 1461;
  long n1 = days / 365;
  // In the same way, day 1460 of a 4-year cycle gives 4; capped at 3, it becomes day 366 of the
  // leap year.
  if (n1 == 4) n1 = 3;
  days -= n1 * 365;
  year = static_cast<int>(n400 * 400 + n100 * 100 + n4 * 4 + n1 + 1);
  month = 1;
  while (days >= MonthDays(year, month)) {
    days -= MonthDays(year, month);
    ++month;
  }
  day = static_cast<int>(days) + 1;
}

void DecodeTime(double value, int& hour, int& minute, int& second, int& millisecond) {
  if (!std::isfinite(value)) {
    hour = minute = second = millisecond = 0;
    return;
  }
  // fabs makes a negative value's fraction count forward too: -1.25 gives 0.25, which is 06:00.
  double fraction = std::fabs(value - std::trunc(value));
  long ms = std::lround(fraction * 86400000.0);
  // A fraction just below 1 can round up to a whole day; holding it at 23:59:59.999 keeps the hour
  // below 24.
  if (ms >= 86400000) ms = 86399999;
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  millisecond = static_cast<int>(ms % 1000);
}

int DayOfWeek(double value) {
  // 1899-12-30 was a Saturday (7). The remainder is taken on the double: any finite value has
  // a weekday, and none is converted to an integer before it is small.
  if (!std::isfinite(value)) return 0;
  // fmod keeps the sign, so days lies in -6..6. Adding 7 and 6 before the remainder maps 0 to 6
  // (Saturday) and -1 to 5 (Friday).
  const long days = static_cast<long>(std::fmod(std::trunc(value), 7.0));
  long r = ((days % 7) + 7 + 6) % 7;  // 0 = Sunday
  return static_cast<int>(r) + 1;
}

double Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const int ms =
      static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  // tm_sec is 60 during a leap second, which EncodeTime would reject, so it is read as 59.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec == 60 ? 59 : local.tm_sec, ms);
}

double Today() {
  return std::trunc(Now());
}

}  // namespace automation
