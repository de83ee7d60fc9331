// JobRequest: what the job server reads from a job request before it accepts it, and the
// schedule of a job's runs.
//
// A request arrives as the option window assembles it: [environment 1..12, option titles
// 1..n, option values 1..n] and, for a periodic job (program type in lower case), the period
// array ["Y", "hh:nn", PeriodSpec, range] and the rule array [count, rule 1 .. rule count];
// texts are wide or 8-bit (code page 936). Entry 12 is a recipients document (release 9.0) or
// a whole number, the notification mode 1..4 (release 7.0). CheckJobRequest refuses anything the
// server could not run as asked — wrong bounds, counts that disagree with environment entries 2
// and 3, a run moment that is not a date, a periodic request without its parts or with a period,
// range or rule that cannot be computed — with a message a person can read; nothing refused is
// stored.
//
// The schedule: a periodic job first runs on the first date of its period on or after its
// start date (the calendar rules of support/CalendarRules.h) at its run time, then at each
// following date of the period, while it stays within its range (no end, n runs, an end date);
// an every-N-hours job runs N hours apart from its first moment. RunValues gives the option
// values of one run with the date rules applied afresh to that run's date.
//
// Users: the server object (Request, Request1) and the scheduler.
#pragma once

#include <string>
#include <string_view>

#include "automation/Variant.h"
#include "support/RunPreview.h"

namespace jobserver {

// A refused request; what() tells why.
class RequestError : public automation::Error {
 public:
  using automation::Error::Error;
};

// The run modes of environment entry 10.
enum class RunMode { Queue = 0, RealTime = 1, AtMoment = 2 };

// The range of a periodic job.
enum class RangeKind { NoEnd = 0, Count = 1, EndDate = 2 };

// What the server keeps of a request beside the request itself. Texts are 8-bit (code page 936).
struct TJobFacts {
  std::string ProgramCode;      // entry 1, upper case
  int OptionCount = 0;          // entry 3
  std::string CompanyCode;      // entry 4
  std::string UserCode;         // entry 5
  std::string SystemDbName;     // entry 6
  std::string ServerClassName;  // entry 8
  std::string ProgramType;      // entry 9 as sent (lower case for a periodic job)
  bool Periodic = false;
  RunMode Mode = RunMode::Queue;  // entry 10
  double RunMoment = 0;           // entry 11 as a day number; 0 when it holds none
  // Whom the job's runs are told of (Notification.h): entry 12's recipients document, or for a
  // 7.0 notification mode asking for a message the document naming the submitting user; "" for
  // nobody.
  std::string Receivers;
  int NotifyMode = 0;  // entry 12 as a 7.0 client sends it, 1..4; 0 for a recipients document

  // Periodic jobs only.
  int PeriodHour = 0, PeriodMinute = 0;  // period element 1 "hh:nn"
  automation::Variant Period;            // period element 2, a PeriodSpec
  int PeriodKind = 0;                    // 0 days, 1 weeks, 2 months, 3 hours
  double HourInterval = 0;               // kind 3: hours between runs
  std::string RangeStart;                // "yyyymmdd"
  RangeKind Range = RangeKind::NoEnd;
  int RangeCount = 0;    // RangeKind::Count
  std::string RangeEnd;  // RangeKind::EndDate, "yyyymmdd"
};

// Checks a request and reads its facts; throws RequestError for a malformed one.
TJobFacts CheckJobRequest(const automation::Variant& request);

// The schedule of a periodic job's runs, as the periodic page previews it.
TRunSchedule RunScheduleOf(const TJobFacts& facts);

// The moment of a periodic job's first run (a day number with the run time), 0 when its range
// holds no run.
double FirstPeriodicRun(const TJobFacts& facts);

// The moment of the run after the run scheduled at `previous` (runsDone runs made so far, that
// one included), 0 when the range is over.
double FollowingPeriodicRun(const TJobFacts& facts, double previous, int runsDone);

// The option values (part 2) of a run scheduled on `runDate` ("yyyymmdd"), as 8-bit texts in
// code page 936: for a periodic job with the date rules applied to that date. Throws
// RequestError when the rules cannot be applied.
automation::Variant RunValues(const automation::Variant& request, const TJobFacts& facts,
                              std::string_view runDate);

// Text of a request element in code page 936 (wide texts converted), "" for empty and null.
std::string RequestText(const automation::Variant& value);

// A day number as "yyyy-mm-dd hh:nn:ss" (rounded to the second) and back; the form moments take
// in the store, where they compare as text. 0 reads as "" and "" as 0.
std::string MomentText(double moment);
double MomentFromText(std::string_view text);

// The date of a day number as "yyyymmdd".
std::string YmdOf(double moment);

}  // namespace jobserver
