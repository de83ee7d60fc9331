/*
 * Parses and checks the words of one tool command line and turns them into lines of answer text.
 * RunCommand dispatches on the first word to one handler per command (config, schedule, date,
 * password, format or jobs). Each handler checks its word count with Expect and each argument with
 * the Int, Date, Period or Format parsers before calling the support library. A BadArgument thrown
 * anywhere on that path reaches the caller unchanged. Handlers fill a CommandAnswer; only the
 * format handler catches library errors, answering an ERROR line and setting failed.
 */
#include "ToolCommands.h"

#include <charconv>
#include <cstdio>
#include <span>

#include "JobRequest.h"
#include "JobsCommand.h"
#include "automation/DateTime.h"
#include "automation/Variant.h"
#include "support/CalendarRules.h"
#include "support/Format.h"
#include "support/LibStrs.h"
#include "support/RunPreview.h"
#include "support/VarnelIni.h"

using automation::Variant;

namespace {

// Checks the number of words after the command's own (`skip`) against the argument names;
// names ending in "..." take any number of further words.
void Expect(const std::vector<std::string>& words, size_t skip,
            const std::vector<std::string>& names) {
  // A trailing name ending in "..." makes the list open: that name is not itself required, so
  // needed counts one name fewer. With skip 1 and names {FORMAT, ARG...}, needed is 2, so "format
  // X" passes and any number of further words is accepted.
  const bool open = !names.empty() && names.back().ends_with("...");
  const size_t needed = skip + names.size() - (open ? 1 : 0);
  // With too few words, the first missing name is reported: skip 2 and names {START, PERIOD} given
  // three words report PERIOD.
  if (words.size() < needed) throw BadArgument("missing " + names[words.size() - skip]);
  if (!open && words.size() > needed)
    throw BadArgument("unexpected argument '" + words[needed] + "'");
}

// Accepts only a decimal integer that fills the whole text. A leading plus is skipped because
// from_chars does not take one, while a minus is read by from_chars itself. Empty text, trailing
// characters and values outside int all return false.
bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data() + (text.starts_with("+") ? 1 : 0), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

// Parses with ParseInt, then checks the inclusive range low..high. Both failures throw BadArgument
// naming the argument and quoting its text.
int IntArgument(const std::string& name, const std::string& text, int low, int high) {
  int value = 0;
  if (!ParseInt(text, value)) throw BadArgument(name + " '" + text + "' is not an integer");
  if (value < low || value > high)
    throw BadArgument(name + " '" + text + "' is not between " + std::to_string(low) + " and " +
                      std::to_string(high));
  return value;
}

// Only validates the text. DateFromYmdText returning 0 is taken as no valid date, so callers
// convert the text again when they need its value.
void DateArgument(const std::string& name, const std::string& text) {
  if (DateFromYmdText(text) == 0)
    throw BadArgument(name + " '" + text + "' is not a date yyyymmdd");
}

// Writes a date value back as zero-padded yyyymmdd text, e.g. year 987, month 3, day 5 gives
// 09870305. Zero, the value used for no date, answers "0".
std::string YmdOf(double date) {
  if (date == 0) return "0";
  int year = 0, month = 0, day = 0;
  automation::DecodeDate(date, year, month, day);
  char text[16];
  std::snprintf(text, sizeof text, "%.4d%.2d%.2d", year, month, day);
  return text;
}

PeriodSpec PeriodArgument(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Splits on every colon and keeps empty pieces, so "week:2:1" gives {week, 2, 1} and "day:"
  // gives {day, ""}. The last push means parts[0] exists even for empty text.
  for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
    parts.push_back(text.substr(start, colon - start));
  parts.push_back(text.substr(start));
  const std::string& kind = parts[0];
  // expect rejects a wrong piece count before any field is read, so field only indexes pieces that
  // exist.
  auto expect = [&](size_t count, const char* shape) {
    if (parts.size() != count) throw BadArgument("PERIOD '" + text + "' is not written " + shape);
  };
  // Each field error carries the whole PERIOD text together with the field name.
  auto field = [&](size_t i, const char* name, int low, int high) {
    return IntArgument(std::string("PERIOD '") + text + "': " + name, parts[i], low, high);
  };
  constexpr int kMaxInterval = 9999;
  if (kind == "day") {
    expect(2, "day:N");
    // Intervals are checked as integers and handed on as decimal text, so "day:+3" reaches
    // MakeDayPeriod as "3".
    return MakeDayPeriod(std::to_string(field(1, "N", 1, kMaxInterval)));
  }
  if (kind == "week") {
    expect(3, "week:N:WEEKDAY");
    const int weeks = field(1, "N", 1, kMaxInterval);
    return MakeWeekPeriod(std::to_string(weeks), field(2, "WEEKDAY", 0, 6));
  }
  if (kind == "month") {
    expect(3, "month:N:DAY");
    const int months = field(1, "N", 1, kMaxInterval);
    return MakeMonthDayPeriod(std::to_string(months), std::to_string(field(2, "DAY", 1, 31)));
  }
  if (kind == "monthday") {
    expect(4, "monthday:N:POSITION:WEEKDAY");
    const int months = field(1, "N", 1, kMaxInterval);
    // POSITION 0..3 selects the first to fourth occurrence of the weekday in the month, and 4
    // selects the last one.
    const int position = field(2, "POSITION", 0, 4);
    return MakeMonthWeekdayPeriod(std::to_string(months), position, field(3, "WEEKDAY", 0, 6));
  }
  if (kind == "hour") {
    expect(2, "hour:H");
    double hours = 0;
    const char* end = parts[1].data() + parts[1].size();
    // Hours may be fractional. The test !(hours > 0) also rejects a NaN that from_chars can parse,
    // which a plain hours <= 0 test would let through.
    auto [ptr, ec] = std::from_chars(parts[1].data(), end, hours);
    if (parts[1].empty() || ec != std::errc() || ptr != end || !(hours > 0))
      throw BadArgument("PERIOD '" + text + "': H '" + parts[1] + "' is not a number above 0");
    return MakeHourPeriod(hours);
  }
  throw BadArgument("PERIOD '" + text +
                    "' is not day:N, week:N:WEEKDAY, month:N:DAY, monthday:N:POSITION:WEEKDAY "
                    "or hour:H");
}

// The two-character prefix chooses the Variant type. s: keeps the rest verbatim, colons and empty
// text included. number is taken only from text of at least two characters because substr(2) would
// throw on shorter text.
Variant FormatArgument(const std::string& text) {
  if (text.starts_with("s:")) return Variant(text.substr(2));
  const std::string number = text.size() >= 2 ? text.substr(2) : std::string();
  const char* end = number.data() + number.size();
  if (text.starts_with("i:")) {
    int value = 0;
    if (ParseInt(number, value)) return Variant(value);
    throw BadArgument("ARG '" + text + "' is not an integer after i:");
  }
  if (text.starts_with("f:")) {
    double value = 0;
    auto [ptr, ec] = std::from_chars(number.data(), end, value);
    // The whole rest must be a number: "f:1.5" gives 1.5, while "f:1.5x" and "f:" are rejected.
    if (!number.empty() && ec == std::errc() && ptr == end) return Variant(value);
    throw BadArgument("ARG '" + text + "' is not a number after f:");
  }
  throw BadArgument("ARG '" + text + "' is not written i:INTEGER, f:NUMBER or s:TEXT");
}

// ---- Configuration ----------------------------------------------------------------------------

void Add(std::vector<std::string>& lines, const std::string& name, const std::string& value) {
  lines.push_back(name + "=" + value);
}

// Writes a two-dimensional array row by row, one name[row,column]=value line per cell. It uses the
// array's own bounds, which need not start at 0. A value that is not an array adds nothing.
void AddArray(std::vector<std::string>& lines, const std::string& name, const Variant& value) {
  if (!value.IsArray()) return;
  const automation::VariantArray& array = value.Array();
  for (int row = array.LowBound(1); row <= array.HighBound(1); ++row)
    for (int column = array.LowBound(2); column <= array.HighBound(2); ++column)
      Add(lines, name + "[" + std::to_string(row) + "," + std::to_string(column) + "]",
          automation::VarToStr(array.At(row, column)));
}

// Fields common to both sides, written after each side's own path and before its own fields.
// WorkDLLPaths entries are numbered from 0.
void AddCommon(std::vector<std::string>& lines, const TVarnelIniBase& ini) {
  Add(lines, "ProfilePath", ini.ProfilePath);
  Add(lines, "ProfileType", ini.ProfileType);
  Add(lines, "ProfileUser", ini.ProfileUser);
  Add(lines, "UICodePage", ini.UICodePage);
  Add(lines, "DBCodePage", ini.DBCodePage);
  Add(lines, "SystemCodePage", ini.SystemCodePage);
  Add(lines, "UIConvertMode", std::to_string(ini.UIConvertMode));
  Add(lines, "DataConvertMode", std::to_string(ini.DataConvertMode));
  Add(lines, "SupportCallBack", ini.SupportCallBack ? "True" : "False");
  Add(lines, "IniFileName", ini.IniFileName);
  for (size_t i = 0; i < ini.WorkDLLPaths.size(); ++i)
    Add(lines, "WorkDLLPaths[" + std::to_string(i) + "]", ini.WorkDLLPaths[i]);
  Add(lines, "Version", ini.Version);
}

CommandAnswer Config(const std::vector<std::string>& words) {
  Expect(words, 1, {"SIDE (client or server)"});
  CommandAnswer answer;
  std::vector<std::string>& lines = answer.lines;
  // Each branch default-constructs the configuration object of its side and lists its fields,
  // ending with ReadSucceeded and ErrorCode.
  if (words[1] == "client") {
    const TVarnelIniC ini;
    Add(lines, "ClientPath", ini.ClientPath);
    AddCommon(lines, ini);
    Add(lines, "LangType", ini.LangType);
    Add(lines, "CreateGifBeforeSendEF", ini.CreateGifBeforeSendEF);
    AddArray(lines, "ServerList", ini.ServerList);
    Add(lines, "AutoCheckNewMsg", ini.AutoCheckNewMsg);
    Add(lines, "CheckInterval", ini.CheckInterval);
    Add(lines, "PopupMsg", ini.PopupMsg);
    Add(lines, "LoginCheck", ini.LoginCheck);
    Add(lines, "ReadSucceeded", ini.ReadSucceeded ? "True" : "False");
    Add(lines, "ErrorCode", ini.ErrorCode);
  } else if (words[1] == "server") {
    const TVarnelIniS ini;
    Add(lines, "ServerPath", ini.ServerPath);
    AddCommon(lines, ini);
    AddArray(lines, "DBSettings", ini.DBSettings);
    Add(lines, "DBKind", std::to_string(ini.DBKind));
    Add(lines, "SystemControlAddress", ini.SystemControlAddress);
    Add(lines, "OtherSystemControlAddress", ini.OtherSystemControlAddress);
    Add(lines, "ReadSucceeded", ini.ReadSucceeded ? "True" : "False");
    Add(lines, "ErrorCode", ini.ErrorCode);
  } else {
    throw BadArgument("SIDE '" + words[1] + "' is neither client nor server");
  }
  return answer;
}

// ---- Schedules, dates, passwords, formats ---------------------------------------------------

// The runs of an every-N-hours period have a time of day: they are listed as moments, the first
// at the start date's midnight, the way the job server runs a job that starts on that date.
std::vector<std::string> HourlyRuns(const std::string& start, const PeriodSpec& period,
                                    int count) {
  // The schedule carries only the period and the start text. PreviewRunMoments also gets the start
  // as a date value, and each moment it returns is printed with MomentText.
  TRunSchedule schedule;
  schedule.Period = period;
  schedule.StartDate = start;
  std::vector<std::string> lines;
  for (double moment : PreviewRunMoments(schedule, DateFromYmdText(start), count))
    lines.push_back(jobserver::MomentText(moment));
  return lines;
}

CommandAnswer Schedule(const std::vector<std::string>& words) {
  if (words.size() < 2) throw BadArgument("missing ACTION (next or preview)");
  CommandAnswer answer;
  if (words[1] == "next") {
    Expect(words, 2, {"START", "PERIOD"});
    DateArgument("START", words[2]);
    const PeriodSpec period = PeriodArgument(words[3]);
    // Kind 3 takes the hourly path, whose runs are moments of the day; every other kind answers
    // one yyyymmdd date.
    if (RunPeriodKind(period) == 3)
      answer.lines = HourlyRuns(words[2], period, 1);
    else
      answer.lines.push_back(NextScheduleDate(words[2], period));
  } else if (words[1] == "preview") {
    Expect(words, 2, {"START", "PERIOD", "N"});
    DateArgument("START", words[2]);
    const PeriodSpec period = PeriodArgument(words[3]);
    // N counts the runs after the first, so the hourly path asks for N+1 moments and the dated
    // path answers at most N+1 lines.
    const int count = IntArgument("N", words[4], 0, 10000);
    if (RunPeriodKind(period) == 3) {
      answer.lines = HourlyRuns(words[2], period, count + 1);
      return answer;
    }
    std::string run = NextScheduleDate(words[2], period);
    answer.lines.push_back(run);
    // An empty date from FollowingRunDate ends the list early without being printed. An empty
    // first date from NextScheduleDate is still answered as one empty line.
    for (int i = 0; i < count && !run.empty(); ++i) {
      run = FollowingRunDate(run, period);
      if (!run.empty()) answer.lines.push_back(run);
    }
  } else {
    throw BadArgument("ACTION '" + words[1] + "' is neither next nor preview");
  }
  return answer;
}

CommandAnswer Date(const std::vector<std::string>& words) {
  if (words.size() < 2) throw BadArgument("missing ACTION (add, shift, parse or format)");
  const std::string& action = words[1];
  CommandAnswer answer;
  if (action == "add") {
    Expect(words, 2, {"DATE", "UNIT", "COUNT"});
    // Only COUNT is checked here; DATE and UNIT go to DateAddText as given.
    const int count = IntArgument("COUNT", words[4], -10000000, 10000000);
    answer.lines.push_back(DateAddText(Variant(words[2]), words[3], count));
  } else if (action == "shift") {
    Expect(words, 2, {"BASE", "COUNT", "UNIT", "ADJUSTMENT", "DAYS"});
    // The three numeric arguments are only range-checked. ShiftDateByRule receives all five words
    // as the original text, so "+5" reaches it with its plus sign.
    IntArgument("COUNT", words[3], -100000, 100000);
    IntArgument("ADJUSTMENT", words[5], -100000, 100000);
    IntArgument("DAYS", words[6], -10000000, 10000000);
    answer.lines.push_back(ShiftDateByRule(words[2], words[3], words[4], words[5], words[6]));
  } else if (action == "parse") {
    Expect(words, 2, {"TEXT", "CODE", "SEP"});
    // CODE accepts any int. The parsed value is printed through YmdOf, so text that yields no date
    // answers 0.
    const int code = IntArgument("CODE", words[3], INT32_MIN, INT32_MAX);
    answer.lines.push_back(YmdOf(ParseDateSep(words[2], code, words[4])));
  } else if (action == "format") {
    Expect(words, 2, {"CODE", "SEP", "YYYYMMDD"});
    const int code = IntArgument("CODE", words[2], INT32_MIN, INT32_MAX);
    double date = 0;
    // "0" means no date and leaves date at 0. Any other text must be a valid yyyymmdd.
    if (words[4] != "0") {
      DateArgument("YYYYMMDD", words[4]);
      date = DateFromYmdText(words[4]);
    }
    answer.lines.push_back(FormatDateSep(code, words[3], date));
  } else {
    throw BadArgument("ACTION '" + action + "' is not add, shift, parse or format");
  }
  return answer;
}

CommandAnswer Password(const std::vector<std::string>& words) {
  // ACTION is checked before Expect so that a bare "password" reports the missing ACTION rather
  // than TEXT. TEXT is the only word allowed after it.
  if (words.size() < 2) throw BadArgument("missing ACTION (encode or decode)");
  Expect(words, 2, {"TEXT"});
  CommandAnswer answer;
  if (words[1] == "encode")
    answer.lines.push_back(EncodeDbPassword(words[2]));
  else if (words[1] == "decode")
    answer.lines.push_back(DecodeSQLSa(words[2]));
  else
    throw BadArgument("ACTION '" + words[1] + "' is neither encode nor decode");
  return answer;
}

CommandAnswer FormatCommand(const std::vector<std::string>& words) {
  // FORMAT is required. Each following word becomes a typed argument, and a malformed one throws
  // BadArgument before Format runs.
  Expect(words, 1, {"FORMAT", "ARG..."});
  std::vector<Variant> args;
  for (size_t i = 2; i < words.size(); ++i) args.push_back(FormatArgument(words[i]));
  CommandAnswer answer;
  // Errors from Format itself become an ERROR line with failed set instead of propagating as
  // BadArgument. The usage text gives exit status 1 for this case.
  try {
    answer.lines.push_back(Format(words[1], std::span<const Variant>(args)));
  } catch (const std::exception& error) {
    answer.lines.push_back(std::string("ERROR: ") + error.what());
    answer.failed = true;
  }
  return answer;
}

}  // namespace

CommandAnswer RunCommand(const std::vector<std::string>& words) {
  // An empty first word counts as a missing command. Matching is exact and case-sensitive, and
  // jobs is handed whole to JobsCommand with the same words.
  if (words.empty() || words[0].empty()) throw BadArgument("missing COMMAND");
  const std::string& command = words[0];
  if (command == "config") return Config(words);
  if (command == "schedule") return Schedule(words);
  if (command == "date") return Date(words);
  if (command == "password") return Password(words);
  if (command == "format") return FormatCommand(words);
  if (command == "jobs") return JobsCommand(words);
  throw BadArgument("COMMAND '" + command +
                    "' is not config, schedule, date, password, format or jobs");
}

std::string UsageText() {
  // Built by concatenation so that the jobs lines from JobsUsageText sit between the format line
  // and the batch notes.
  return "Usage: qzlb27-tool COMMAND ARGUMENTS...   or   qzlb27-tool --batch\n"
         "\n"
         "  config client | config server\n"
         "      every field the configuration reader read, one name=value line each\n"
         "  schedule next START PERIOD\n"
         "  schedule preview START PERIOD N\n"
         "      the first run date of a period from START (yyyymmdd), and N more runs\n"
         "      PERIOD: day:N  week:N:WEEKDAY  month:N:DAY  monthday:N:POSITION:WEEKDAY  hour:H\n"
         "      (every H hours: moments yyyy-mm-dd hh:nn:ss from START's midnight)\n"
         "      WEEKDAY 0 = Sunday ... 6 = Saturday; POSITION 0..3 first..fourth, 4 last\n"
         "  date add DATE UNIT COUNT            UNIT D, M or Y\n"
         "  date shift BASE COUNT UNIT ADJUSTMENT DAYS\n"
         "  date parse TEXT CODE SEP            answers yyyymmdd, or 0 for no date\n"
         "  date format CODE SEP YYYYMMDD       CODE 1..5; YYYYMMDD 0 for no date\n"
         "  password encode TEXT | password decode TEXT\n"
         "  format FORMAT ARG...                ARG i:42, f:1.5 or s:text\n" +
         JobsUsageText() +
         "\n"
         "--batch reads one command per line from standard input, words separated by tabs,\n"
         "and answers each on one line (several lines joined by tabs; failures as ERROR: ...).\n"
         "The registry store is the file named by QRN_REGISTRY (see the documentation).\n"
         "Exit status: 0 done, 1 a format did not fit its arguments, a job could not be acted\n"
         "on or the store or job server could not be reached, 2 bad arguments.\n";
}
