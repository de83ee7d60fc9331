// Date settings of the process: the short date format and the date separator with which dates
// are shown to the user where no format of the company applies (the creation dates of condition
// schemes), and the system locale they come from.
//
// The system locale follows the system's ANSI code page (os/CodePage.h): 936 Chinese (China),
// 950 Chinese (Taiwan), any other the English (United States) locale. Its short date format is
// written with "yyyy", "yy", "M", "MM", "d", "dd" and "/" standing for the date separator
// (zh_CN and zh_TW "yyyy/M/d", en_US "M/d/yy"); its date separator is the first character
// between two fields of its own pattern, "/" when the pattern has none.
//
// `ShortDateFormat` and `DateSeparator` are process-wide, as on the desktop toolkit: they follow
// the system locale until a program sets them, and then keep what was set.
#pragma once

#include <string>
#include <string_view>

namespace toolkit {

// The system locale's short date format ("/" standing for the separator) and date separator.
std::string LocaleShortDateFormat();
std::string LocaleDateSeparator();

// The short date format and date separator in use; an empty text given to a setter makes it
// follow the system locale again.
std::string ShortDateFormat();
void SetShortDateFormat(std::string_view format);
std::string DateSeparator();
void SetDateSeparator(std::string_view separator);

// A date value (day number, automation/DateTime.h) in the short date format with the date
// separator: 7 May 2024 is "2024/5/7" under zh_CN. "" for 0 (no date) and for a value outside
// the years 1..9999.
std::string DateToStr(double date);

}  // namespace toolkit
