/*
 * Keeps the process-wide short date format and date separator and formats dates with them. Each
 * setting is an optional that, while empty, is read again from the system locale on every call, so
 * a change of the system code page shows at once. The locale is picked from the code page, and its
 * separator is found in its own pattern and replaced there by "/". DateToStr reads both settings
 * at call time and writes the date field by field.
 */
#include "toolkit/DateSettings.h"

#include <QLocale>
#include <cctype>
#include <cmath>
#include <optional>

#include "automation/DateTime.h"
#include "os/CodePage.h"

namespace toolkit {

namespace {

// Unset means "follow the locale"; a setter given an empty text resets it.
std::optional<std::string> g_short_date_format;
std::optional<std::string> g_date_separator;

QLocale SystemLocale() {
  switch (os::SystemCodePage()) {
    case os::CP_GBK:
      return QLocale(QLocale::Chinese, QLocale::China);
    case os::CP_BIG5:
      return QLocale(QLocale::Chinese, QLocale::Taiwan);
    default:
      return QLocale(QLocale::English, QLocale::UnitedStates);
  }
}

bool IsField(char c) {
  return c == 'y' || c == 'M' || c == 'd';
}

// The locale's own pattern and the separator found in it ("" when it has none).
void LocalePattern(std::string& pattern, std::string& separator) {
  pattern = SystemLocale().dateFormat(QLocale::ShortFormat).toStdString();
  separator.clear();
  // The separator: what stands between the end of one field and the start of the next.
  for (size_t i = 0; i < pattern.size() && separator.empty(); ++i) {
    // A start is only a field letter followed by a character that is not a field letter, i.e. the
    // end of one field.
    if (!IsField(pattern[i]) || i + 1 >= pattern.size() || IsField(pattern[i + 1])) continue;
    size_t j = i + 1;
    while (j < pattern.size() && !IsField(pattern[j])) ++j;
    // The separator is only taken when another field follows; "M/d/yy" gives "/" from the text
    // between "M" and "d", while trailing text after the last field is never a separator.
    if (j < pattern.size()) separator = pattern.substr(i + 1, j - i - 1);
  }
}

}  // namespace

std::string LocaleShortDateFormat() {
  std::string pattern, separator;
  LocalePattern(pattern, separator);
  // Without a separator the pattern is returned unchanged.
  if (separator.empty()) return pattern;
  std::string format;
  for (size_t i = 0; i < pattern.size();) {
    // Every occurrence of the separator becomes "/", e.g. "yyyy-MM-dd" with separator "-" gives
    // "yyyy/MM/dd".
    if (pattern.compare(i, separator.size(), separator) == 0) {
      format += '/';
      i += separator.size();
    } else {
      format += pattern[i++];
    }
  }
  return format;
}

std::string LocaleDateSeparator() {
  std::string pattern, separator;
  LocalePattern(pattern, separator);
  return separator.empty() ? "/" : separator;
}

std::string ShortDateFormat() {
  return g_short_date_format ? *g_short_date_format : LocaleShortDateFormat();
}

void SetShortDateFormat(std::string_view format) {
  if (format.empty()) {
    g_short_date_format.reset();
  } else {
    g_short_date_format = std::string(format);
  }
}

std::string DateSeparator() {
  return g_date_separator ? *g_date_separator : LocaleDateSeparator();
}

void SetDateSeparator(std::string_view separator) {
  if (separator.empty()) {
    g_date_separator.reset();
  } else {
    g_date_separator = std::string(separator);
  }
}

std::string DateToStr(double date) {
  // 0 means no date, and NaN or infinity cannot be decoded, so both give "".
  if (date == 0 || !std::isfinite(date)) return {};
  double first = 0, last = 0;
  automation::TryEncodeDate(1, 1, 1, first);
  automation::TryEncodeDate(9999, 12, 31, last);
  // The upper bound is the day after 31 Dec 9999, so any time of day on that last day is still
  // accepted.
  if (date < first || date >= last + 1) return {};
  int year = 0, month = 0, day = 0;
  automation::DecodeDate(date, year, month, day);
  const std::string format = ShortDateFormat();
  const std::string separator = DateSeparator();
  std::string text;
  auto number = [&text](int value, size_t digits) {
    std::string n = std::to_string(value);
    if (n.size() < digits) n.insert(0, digits - n.size(), '0');
    text += n;
  };
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    size_t run = 1;
    while (IsField(c) && i + run < format.size() && format[i + run] == c) ++run;
    if (c == 'y') {
      // "y" or "yy" gives two digits of the year (2024 → "24"); three or more give four, padded
      // ("0001").
      run <= 2 ? number(year % 100, 2) : number(year, 4);
    } else if (c == 'M') {
      // One letter writes no padding (5 → "5"); two or more pad to two digits ("05").
      number(month, run < 2 ? 1 : 2);
    } else if (c == 'd') {
      number(day, run < 2 ? 1 : 2);
    } else if (c == '/') {
      text += separator;
    } else {
      text += c;
    }
    i += run;
  }
  return text;
}

}  // namespace toolkit
