// Date texts in the five date format codes of a window: "text\0separator\0format". The text is
// read in every code (and in codes that do not exist) with the separator; a date read is written
// again in its code and reads back as the same date. The first eight bytes also make a day number
// of any value, written in every code and as the process's short date format: days outside the
// years 1..9999 give "" and never a hang.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "automation/DateTime.h"
#include "support/LibStrs.h"
#include "toolkit/DateSettings.h"

namespace {

using automation::Variant;

void CheckText(std::string_view text, std::string_view separator) {
  for (int code = 0; code <= 6; ++code) {
    const double date = ParseDateSep(text, code, separator);
    if (date == 0) continue;
    fuzz::Expect(code >= 1 && code <= 5, "only the five codes read dates");
    fuzz::Expect(automation::IsValidDateValue(date), "a date read lies in the years 1..9999");
    const std::string written = FormatDateSep(code, separator, date);
    fuzz::Expect(!written.empty(), "a date read can be written");
    // Written with the separator's first character: it reads back when that is the separator.
    if (separator.size() == 1 && !(separator[0] >= '0' && separator[0] <= '9') &&
        separator[0] != ' ' && separator[0] != '-' && separator[0] != '+' &&
        static_cast<unsigned char>(separator[0]) < 0x80 && separator[0] > ' ')
      fuzz::Expect(ParseDateSep(written, code, separator) == date, "a written date reads back");
    (void)FormatYearMonthSep(code, separator, date);
  }
  const double ymd = DateFromYmdText(text);
  if (ymd != 0) fuzz::Expect(automation::IsValidDateValue(ymd), "a yyyymmdd date is a date");
  (void)IsValidYmdText(text);
  (void)StrToFloatDef(text, -1);
}

void CheckDay(double day, std::string_view separator, std::string_view format) {
  for (int code = 0; code <= 6; ++code) {
    const std::string written = FormatDateSep(code, separator, day);
    if (!automation::IsValidDateValue(day)) fuzz::Expect(written.empty(), "no text for a non-date");
    (void)FormatYearMonthSep(code, separator, day);
  }
  try {
    (void)Variant::FromDate(day).AsAnsi();
  } catch (const automation::Error&) {
  }
  toolkit::SetShortDateFormat(format.substr(0, 64));
  toolkit::SetDateSeparator(separator.substr(0, 1));
  (void)toolkit::DateToStr(day);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = fuzz::Parts(fuzz::Text(data, size), 3);
  CheckText(parts[0], parts[1]);
  double day = 0;
  if (size >= sizeof day) std::memcpy(&day, data, sizeof day);
  CheckDay(day, parts[1], parts[2]);
  // The same text read as a number of days, as values read from outside become dates.
  CheckDay(StrToFloatDef(parts[0], 0), "/", "yyyy/mm/dd");
  return 0;
}
