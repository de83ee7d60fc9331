/*
 * Text helpers for GBK text: cutting fields, replacing and padding byte strings, formatting and
 * parsing dates by numeric format codes, reading numbers, and converting texts and nested variant
 * arrays between 8-bit code pages and UTF-16. Every search goes through FindPattern, which steps
 * one whole character at a time, so a separator that equals the trail byte of a two-byte character
 * never matches. The variant conversions work on a copy and walk arrays recursively up to a depth
 * limit. On any exception they write one alert line and return their input unchanged. The button
 * caption table is built on the first call and reused after that.
 */
#include "support/LibStrs.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "automation/DateTime.h"
#include "os/AsciiCase.h"
#include "os/CodePage.h"
#include "os/SystemInfo.h"
#include "support/GbkText.h"
#include "support/Logs.h"

using automation::Variant;
using automation::VariantArray;
using automation::VarType;

namespace {

constexpr size_t kNotFound = std::string_view::npos;

// Day numbers of 0001-01-01 and of the day after 9999-12-31.
constexpr double kFirstDay = -693593;
constexpr double kEndDay = 2958466;

// Arrays inside arrays deeper than this are refused rather than walked: no parameter array of
// the system comes near it, and walking without a limit could exhaust the stack.
constexpr int kMaxArrayDepth = 64;

// Bytes of the character starting at `pos`: 2 for a lead byte followed by a trail byte. A lead
// byte followed by anything else (a separator after a cut character) stands alone.
size_t CharLength(std::string_view text, size_t pos) {
  return os::CharLength(text, pos, os::CP_GBK);
}

// The first position at or after `from` (a character start) where `pattern` starts on a
// character start; kNotFound when there is none or the pattern is empty.
size_t FindPattern(std::string_view text, std::string_view pattern, size_t from = 0) {
  if (pattern.empty()) return kNotFound;
  // Stepping by whole characters keeps every compared position on a character start. The loop ends
  // once the pattern would run past the end, so a pattern longer than the text is never found.
  for (size_t pos = from; pos + pattern.size() <= text.size(); pos += CharLength(text, pos))
    if (text.substr(pos, pattern.size()) == pattern) return pos;
  return kNotFound;
}

// Blanks and control characters off both ends (bytes up to 0x20; GBK bytes are all above).
std::string_view TrimView(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

// A comparison that ignores case: the ReplaceAll tests treat "abc" and "ABC" as equal through it.
bool SameTextNoCase(std::string_view a, std::string_view b) {
  return os::SameText(a, b);
}

// An integer as the system reads one: leading blanks, an optional sign, decimal digits and
// nothing after; false for anything else or a number beyond 32 bits.
bool ReadInteger(std::string_view text, int& value) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  // A sign or blanks with no digits after them are not a number.
  if (pos == text.size()) return false;
  long long n = 0;
  for (; pos < text.size(); ++pos) {
    if (text[pos] < '0' || text[pos] > '9') return false;
    n = n * 10 + (text[pos] - '0');
    // The cap at 2147483648 stops the value from growing without bound and still admits the
    // magnitude of the smallest int. "-2147483648" passes here and after negation, while
    // "2147483648" is refused below.
    if (n > 2147483648LL) return false;
  }
  if (negative) n = -n;
  if (n > 2147483647LL) return false;
  value = static_cast<int>(n);
  return true;
}

int IntegerOr(std::string_view text, int fallback) {
  int value = 0;
  return ReadInteger(text, value) ? value : fallback;
}

// Characters `first` (from 1) to `first + count - 1` of the text; shorter or empty near the end.
std::string_view Chars(std::string_view text, size_t first, size_t count) {
  // `first` counts from 1. A start past the end gives empty, and substr shortens the count near
  // the end, so Chars("2004011", 7, 2) is "1".
  if (first - 1 >= text.size()) return {};
  return text.substr(first - 1, count);
}

// The first character of a separator: one byte, or both bytes of a two-byte character.
std::string FirstChar(std::string_view separator) {
  if (separator.empty()) return {};
  return std::string(separator.substr(0, CharLength(separator, 0)));
}

bool DecodeDateValue(double date, int& year, int& month, int& day) {
  // Zero counts as no date. Writing the range check as a negation also turns NaN away, because
  // every comparison with NaN is false.
  if (date == 0 || !(date >= kFirstDay && date < kEndDay)) return false;
  automation::DecodeDate(date, year, month, day);
  return year >= 1;
}

template <typename... Args>
std::string Printf(const char* format, Args... args) {
  // Each caller in this file writes at most three short numbers and two separators, far below 128
  // bytes. A failed or empty output gives an empty string.
  char buffer[128];
  const int length = std::snprintf(buffer, sizeof buffer, format, args...);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// ---- Array walk ----

enum class Direction { ToWide, ToAnsi };

void ConvertCells(VariantArray& array, Direction direction, int codePage, int depth) {
  // Depth starts at 1 for the outer array, so 64 levels pass and the 65th raises
  // automation::Error, which the Var* callers catch and log.
  if (depth > kMaxArrayDepth) throw automation::Error("Variant arrays are nested too deeply");
  // Arrays with no dimensions or more than two are left untouched.
  if (array.DimCount() < 1 || array.DimCount() > 2) return;
  for (Variant& cell : array.Elements()) {
    switch (cell.Type()) {
      case VarType::Array:
        ConvertCells(cell.Array(), direction, codePage, depth + 1);
        break;
      case VarType::AnsiString:
        // Each direction converts only its own source kind, so texts already in the target form
        // stay as they are.
        if (direction == Direction::ToWide) cell = Variant(AnsiToWideCp(cell.AsAnsi(), codePage));
        break;
      case VarType::WideString:
        if (direction == Direction::ToAnsi) cell = Variant(WideToAnsiCp(cell.AsWide(), codePage));
        break;
      default:
        break;
    }
  }
}

Variant ConvertArray(const Variant& array, Direction direction, int codePage) {
  // Anything other than an array comes back as it is.
  if (!array.IsArray()) return array;
  // Cells are replaced inside `result`. The VarIif test shows that a copied Variant array changes
  // independently of its original.
  Variant result = array;
  ConvertCells(result.Array(), direction, codePage, 1);
  return result;
}

void LogConversionError(const char* line, const char* message) {
  // Each conversion error goes to the "libstrs" alert log under "D" as one line: the tag followed
  // by the message.
  WriteAlertLog("libstrs", std::string(line) + message, "D");
}

}  // namespace

// ---- Text fields ------------------------------------------------------------------------------

std::string GetToken(std::string_view text, std::string_view separator, int index) {
  // Walks the fields in order and keeps the latest one in `field`. For "A;B;C" with index 3, A and
  // B are cut off (counter 3), then no separator is left, so `field` becomes "C". With index 4 the
  // counter also stops at 3, and the check below turns the result into empty. An index of 0 or
  // less never enters the loop and returns the empty `field`.
  std::string_view rest = text;
  std::string_view field;
  int counter = 1;
  bool found = true;
  while (counter <= index && found) {
    // An empty separator is never found, so the whole text is field 1 and every later index is
    // empty.
    const size_t at = FindPattern(rest, separator);
    if (at != kNotFound) {
      field = rest.substr(0, at);
      rest.remove_prefix(at + separator.size());
      ++counter;
    } else {
      field = rest;
      found = false;
    }
  }
  if (counter < index) return {};
  return std::string(field);
}

int CountTokens(std::string_view text, std::string_view separator) {
  // Empty text has no field. Any other text has one more field than it has separators: "a," counts
  // 2.
  if (text.empty()) return 0;
  // Each search resumes after the whole separator, so matches never overlap: "aaaa" with "aa"
  // finds positions 0 and 2, giving 3.
  int count = 1;
  for (size_t at = FindPattern(text, separator); at != kNotFound;
       at = FindPattern(text, separator, at + separator.size()))
    ++count;
  return count;
}

std::string TakeToken(std::string& text, std::string_view separator) {
  const size_t at = FindPattern(text, separator);
  std::string token;
  if (at == kNotFound) {
    // Without a separator the whole text becomes the token, and the swap leaves `text` empty.
    token.swap(text);
  } else {
    token = text.substr(0, at);
    // The separator itself is dropped from what remains.
    text.erase(0, at + separator.size());
  }
  return token;
}

std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement, bool trim) {
  std::string result(text);
  // An empty pattern, or a replacement equal to the pattern apart from case, leaves the text
  // unchanged: "abc" with "abc" -> "ABC" stays "abc".
  if (!pattern.empty() && !SameTextNoCase(pattern, replacement)) {
    const size_t length = pattern.size();
    // If the replacement holds the pattern on a character start, the pattern would be found again
    // after each insertion, so such pairs take the one-pass branch: "aaa" with "a" -> "aa" gives
    // "aaaaaa".
    if (FindPattern(replacement, pattern) != kNotFound) {
      // Searching again would find the inserted pattern forever: one pass, left to right.
      std::string out;
      size_t pos = 0;
      while (pos < result.size()) {
        if (std::string_view(result).substr(pos, length) == pattern) {
          out.append(replacement);
          pos += length;
        } else {
          // Unmatched text is copied a whole character at a time, so the next comparison also
          // starts on a character start.
          const size_t n = CharLength(result, pos);
          out.append(result, pos, n);
          pos += n;
        }
      }
      result.swap(out);
    } else {
      // The first occurrence each time, as if searching from the start again: the text before
      // a replacement has no occurrence, so the search resumes at the earliest character start
      // whose comparison window reaches into the replaced part. `starts` holds the character
      // starts already compared, in order.
      std::vector<size_t> starts;
      size_t pos = 0;
      // Example: "aab" with "ab" -> "ba". Start 0 ("aa") is recorded, and start 1 matches, giving
      // "aba". Start 0 reaches into the replaced part (0 + 2 > 1), so the search resumes at 0,
      // matches "ab" and gives "baa". Nothing matches after that.
      while (pos + length <= result.size()) {
        if (std::string_view(result).substr(pos, length) == pattern) {
          result.replace(pos, length, replacement);
          const size_t replaced = pos;
          // Popping each recorded start whose window overlaps the replaced part keeps `starts` in
          // order and holding only positions known to have no match. The earliest start popped
          // becomes the next position.
          while (!starts.empty() && starts.back() + length > replaced) {
            pos = starts.back();
            starts.pop_back();
          }
          // `pos` is not recorded here, because it must be compared again against the changed
          // text.
          continue;
        }
        starts.push_back(pos);
        pos += CharLength(result, pos);
      }
    }
  }
  // Trimming comes after all replacements, so it also removes blanks that a replacement left at
  // either end.
  if (trim) return std::string(TrimView(result));
  return result;
}

std::string PadRight(std::string_view text, std::span<const int> widthAndFill) {
  std::string result(text);
  // The width counts bytes, so a two-byte character counts as 2. A text that is already as long or
  // longer is never cut.
  if (widthAndFill.empty()) return result;
  const int width = widthAndFill[0];
  // Only the low byte of the second entry is used, so 0x100 + '*' fills with '*'. Entries after
  // the second are ignored.
  const char fill = widthAndFill.size() >= 2 ? static_cast<char>(widthAndFill[1] & 0xFF) : ' ';
  if (width > 0 && result.size() < static_cast<size_t>(width))
    result.append(static_cast<size_t>(width) - result.size(), fill);
  return result;
}

std::string PadRight(std::string_view text, std::initializer_list<int> widthAndFill) {
  // Lets callers pass a braced list such as {4, '0'}.
  return PadRight(text, std::span<const int>(widthAndFill.begin(), widthAndFill.size()));
}

std::u16string JoinParamList(std::string_view prefix, const Variant& list) {
  // 8-bit texts are read as GBK. Every other element goes through AsWide, which is how the integer
  // count comes out as its digits.
  auto textOf = [](const Variant& value) {
    return value.Type() == VarType::AnsiString ? AnsiToWideCp(value.AsAnsi(), os::CP_GBK)
                                               : value.AsWide();
  };
  // Code 3 follows the prefix and each element written, the last one included.
  const std::u16string mark(1, u'\x03');
  const Variant& head = list.ElementAt(0);
  std::u16string result = AnsiToWideCp(prefix, os::CP_GBK) + mark + textOf(head) + mark;
  // Element 0 gives both the count and the first text written. Elements 1 to count follow, and
  // anything after them is left out. The tests expect automation::Error when the list is not an
  // array, is shorter than its count, or has a count that is not a number.
  const int count = head.AsInteger();
  for (int i = 1; i <= count; ++i) result += textOf(list.ElementAt(i)) + mark;
  return result;
}

// ---- Dates ------------------------------------------------------------------------------------

std::string FormatDateSep(int formatCode, std::string_view separator, double date) {
  int y = 0, m = 0, d = 0;
  // Zero, NaN and days outside the years 1 to 9999 give an empty string, and so does an unknown
  // code below.
  if (!DecodeDateValue(date, y, m, d)) return {};
  // Only the first character of the separator is written. The std::string keeps it alive for the
  // c_str pointer used below.
  const std::string s = FirstChar(separator);
  const char* sep = s.c_str();
  switch (formatCode) {
    case 1:
      // Codes 1 to 3 write year-month-day, month-day-year and day-month-year, each with a
      // four-digit year.
      return Printf("%.4d%s%.2d%s%.2d", y, sep, m, sep, d);
    case 2:
      return Printf("%.2d%s%.2d%s%.4d", m, sep, d, sep, y);
    case 3:
      return Printf("%.2d%s%.2d%s%.4d", d, sep, m, sep, y);
    case 4:
      // Codes 4 and 5 write the year minus 1911 with at least two or three digits. For 2004 that
      // gives "93" and "093", and for 2011 it gives "100" under either code.
      return Printf("%.2d%s%.2d%s%.2d", y - 1911, sep, m, sep, d);
    case 5:
      return Printf("%.3d%s%.2d%s%.2d", y - 1911, sep, m, sep, d);
    default:
      return {};
  }
}

std::string FormatYearMonthSep(int formatCode, std::string_view separator, double date) {
  int y = 0, m = 0, d = 0;
  if (!DecodeDateValue(date, y, m, d)) return {};
  const std::string s = FirstChar(separator);
  const char* sep = s.c_str();
  switch (formatCode) {
    // Codes 2 and 3 give the same text, because without a day there is nothing to reorder.
    case 1:
      return Printf("%.4d%s%.2d", y, sep, m);
    case 2:
    case 3:
      return Printf("%.2d%s%.4d", m, sep, y);
    case 4:
      return Printf("%.2d%s%.2d", y - 1911, sep, m);
    case 5:
      return Printf("%.3d%s%.2d", y - 1911, sep, m);
    default:
      return {};
  }
}

double ParseDateSep(std::string_view text, int formatCode, std::string_view separator) {
  // The whole text is trimmed here and each field is trimmed below, so "  2004 / 1 / 2 \t" reads.
  std::string rest(TrimView(text));
  if (rest.empty()) return 0;
  int field[3];
  // A missing, empty or non-numeric field becomes -1 and fails the check below, as 0 and negatives
  // do. Fields after the third are ignored.
  for (int& f : field) f = IntegerOr(TrimView(TakeToken(rest, separator)), -1);
  if (field[0] <= 0 || field[1] <= 0 || field[2] <= 0 || formatCode < 1 || formatCode > 5) return 0;
  int year = 0, month = 0, day = 0;
  switch (formatCode) {
    case 1:
      year = field[0], month = field[1], day = field[2];
      break;
    case 2:
      year = field[2], month = field[0], day = field[1];
      break;
    case 3:
      year = field[2], month = field[1], day = field[0];
      break;
    default:
      // A year of the Republic of China beyond 9999 - 1911 is no year (and must not overflow).
      if (field[0] > 9999 - 1911) return 0;
      year = field[0] + 1911, month = field[1], day = field[2];
      break;
  }
  double first = 0;
  // Encoding the first of the month checks the year and month. The day is added afterwards so it
  // can run past its month: "2004/02/30" is 1 February plus 29 days, which is 1 March.
  if (!automation::TryEncodeDate(year, month, 1, first)) return 0;
  // The day rolls on past the end of its month, but never out of the years 1..9999.
  const double date = first + (day - 1);
  // A sum outside the valid date range, such as "9999/12/32", gives 0.
  return automation::IsValidDateValue(date) ? date : 0;
}

double DateFromYmdText(std::string_view text) {
  // Exactly eight characters, read as a four-digit year, a two-digit month and a two-digit day.
  // There is no lower year limit here, so "00010101" reads.
  if (text.size() != 8) return 0;
  const int y = IntegerOr(text.substr(0, 4), 0);
  const int m = IntegerOr(text.substr(4, 2), 0);
  const int d = IntegerOr(text.substr(6, 2), 0);
  double value = 0;
  // A zero or unreadable field, or a combination that TryEncodeDate refuses, such as 29 February
  // 2003, gives 0.
  if (y == 0 || m == 0 || d == 0 || !automation::TryEncodeDate(y, m, d, value)) return 0;
  return value;
}

bool IsValidYmdText(std::string_view text) {
  // An empty text counts as valid.
  if (text.empty()) return true;
  // Fields are taken by position whatever the length, so a shorter text gives shorter or empty
  // fields.
  const int y = IntegerOr(Chars(text, 1, 4), 0);
  const int m = IntegerOr(Chars(text, 5, 2), 0);
  const int d = IntegerOr(Chars(text, 7, 2), 0);
  // The limits are compared as plain text, not as dates. "2004011" gives the fields 2004, 01 and 1
  // and also sorts between the two limit strings.
  return automation::IsValidDate(y, m, d) && text >= "17530101" && text <= "99991231";
}

// ---- Numbers, variants and addresses -----------------------------------------------------------

double StrToFloatDef(std::string_view text, double defaultValue) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  const size_t start = pos;
  auto digits = [&] {
    const size_t from = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    return pos - from;
  };
  size_t mantissa = digits();
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    mantissa += digits();
  }
  // There must be digits before or after the point, so "." and "-" give the default.
  if (mantissa == 0) return defaultValue;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (digits() == 0) return defaultValue;
  }
  // Anything left over, trailing blanks included, means the text is not a number.
  if (pos != text.size()) return defaultValue;
  // from_chars reads neither a "+" nor a sign at all here, and ignores the process locale.
  std::string number(text.substr(start));
  // The checks above guarantee digits after an exponent sign, so e + 1 is inside the string.
  if (const size_t e = number.find_first_of("eE"); e != std::string::npos && number[e + 1] == '+')
    number.erase(e + 1, 1);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) {
    // Out of range: too small reads as 0, too large is no number.
    const size_t e = number.find_first_of("eE");
    if (error == std::errc::result_out_of_range && e != std::string::npos && number[e + 1] == '-')
      return negative ? -0.0 : 0.0;
    return defaultValue;
  }
  // The sign is applied here because the text passed to from_chars starts after it.
  return negative ? -value : value;
}

Variant VarIif(bool condition, const Variant& a, const Variant& b) {
  return condition ? a : b;
}

bool VarIsNullOrEmpty(const Variant& value) {
  return value.IsEmpty() || value.IsNull();
}

bool IsLoopbackAddress(std::string_view text) {
  // Only this exact text counts: no surrounding blanks, no other loopback address and no host
  // name.
  return text == "127.0.0.1";
}

std::string GetTempDirectory() {
  try {
    std::error_code error;
    // Filesystem errors come back through error_code, and the try block turns any other exception
    // into an empty result.
    std::filesystem::path folder = std::filesystem::absolute(os::TempDirectory(), error);
    // A path that does not exist, or is not a folder, gives an empty string.
    if (error || !std::filesystem::is_directory(folder, error)) return {};
    std::string result = folder.lexically_normal().string();
    if (result.empty()) return {};
    // lexically_normal keeps a trailing separator that is already there, so one is added only when
    // it is missing.
    if (result.back() != '/') result += '/';
    return result;
  } catch (...) {
    return {};
  }
}

std::string DialogButtonCaption(std::string_view buttonName) {
  // Built on the first call only. std::less<> lets find take the string_view without building a
  // std::string.
  static const std::map<std::string, std::string, std::less<>> captions = [] {
    std::map<std::string, std::string, std::less<>> table;
    for (const auto& [name, caption] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Yes", "是(&Y)"},
             {"No", "否(&N)"},
             {"OK", "确定"},
             {"Cancel", "取消"},
             {"Abort", "中断(&A)"},
             {"Retry", "重试(&R)"},
             {"Ignore", "忽略(&I)"},
             {"All", "全部(&A)"},
             {"NoToAll", "全否(&o)"},
             {"YesToAll", "全是(&A)"},
             {"Help", "帮助(&H)"},
         })
      table.emplace(name, Gbk(caption));
    return table;
  }();
  const auto it = captions.find(buttonName);
  // The lookup is exact and case-sensitive, and unknown names come back as given.
  return it != captions.end() ? it->second : std::string(buttonName);
}

// ---- Wide-text conversion -----------------------------------------------------------------------

std::string WideToAnsiCp(std::u16string_view text, int codePage) {
  bool ok = false;
  std::string result = os::WideToAnsi(text, codePage, &ok);
  // If the requested code page fails, the text is converted again with the system code page, and
  // that result is used as it is.
  if (!ok) result = os::WideToAnsi(text, os::SystemCodePage());
  return result;
}

std::u16string AnsiToWideCp(std::string_view text, int codePage) {
  bool ok = false;
  std::u16string result = os::AnsiToWide(text, codePage, &ok);
  // An empty result is retried as well, so an empty input goes through both conversions and stays
  // empty.
  if (!ok || result.empty()) result = os::AnsiToWide(text, os::SystemCodePage());
  return result;
}

Variant VarWideToAnsi(const Variant& value, int codePage) {
  try {
    switch (value.Type()) {
      case VarType::Array:
        // Both string kinds go through AsWide, so an ANSI text also comes out as an 8-bit string
        // in the requested code page. Other types come back unchanged.
        return VarArrayWideToAnsi(value, codePage);
      case VarType::AnsiString:
      case VarType::WideString:
        return Variant(WideToAnsiCp(value.AsWide(), codePage));
      default:
        return value;
    }
  } catch (const std::exception& error) {
    LogConversionError("LINE[2735] ", error.what());
  } catch (...) {
    LogConversionError("LINE[2735] ", "Unknown error");
  }
  // Reached only after an exception: the caller gets its input back, and one line has been logged.
  return value;
}

Variant VarAnsiToWide(const Variant& value, int codePage) {
  try {
    switch (value.Type()) {
      case VarType::Array:
        return VarArrayAnsiToWide(value, codePage);
      case VarType::AnsiString:
      case VarType::WideString:
        // Both string kinds go through AsAnsi and come out as UTF-16.
        return Variant(AnsiToWideCp(value.AsAnsi(), codePage));
      default:
        return value;
    }
  } catch (const std::exception& error) {
    LogConversionError("LINE[115] ", error.what());
  } catch (...) {
    LogConversionError("LINE[115] ", "Unknown error");
  }
  return value;
}

Variant VarArrayWideToAnsi(const Variant& array, int codePage) {
  return ConvertArray(array, Direction::ToAnsi, codePage);
}

Variant VarArrayAnsiToWide(const Variant& array, int codePage) {
  return ConvertArray(array, Direction::ToWide, codePage);
}
