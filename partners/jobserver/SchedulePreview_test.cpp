// The runs the periodic page previews are the runs the scheduler makes: for every period kind
// and range, a job is queued on a clock the test moves, the scheduler is stepped from one due
// moment to the next, and the moment, the run date and the recorded run date of each run are
// compared with the preview computed from the same choices the window would make.
#include <gtest/gtest.h>

#include "JobRequest.h"
#include "ReportCounter.h"
#include "Scheduler.h"
#include "support/RunPreview.h"
#include "testdata/TestKit.h"

namespace jobserver {
namespace {

using automation::VarArrayOf;
using automation::Variant;
using test::MakePeriodic;
using test::Moment;
using test::TempFolder;
using test::TRequestSpec;

struct Choices {
  const char* what;
  PeriodSpec period;
  int hour, minute;
  std::string start;
  TRunRange range;
  int count;
  std::string end;
  double assembled;
  const char* first;  // the moment the scheduler makes the first run
};

// The period array's range as the window builds it.
Variant RangeOf(const Choices& c) {
  switch (c.range) {
    case TRunRange::Count:
      return VarArrayOf({Variant(c.start), Variant(1), Variant(std::to_string(c.count))});
    case TRunRange::EndDate:
      return VarArrayOf({Variant(c.start), Variant(2), Variant(c.end)});
    default:
      return VarArrayOf({Variant(c.start), Variant(0)});
  }
}

std::string Time(int hour, int minute) {
  char text[8];
  std::snprintf(text, sizeof text, "%.2d:%.2d", hour, minute);
  return text;
}

TEST(SchedulePreview, ThePreviewListsTheRunsTheSchedulerMakes) {
  const Choices cases[] = {
      {"every 2 days, no end", MakeDayPeriod("2"), 7, 30, "20240502", TRunRange::NoEnd, 0, "",
       Moment(2024, 5, 1, 10), "2024-05-02 07:30:00"},
      {"every 2 weeks on Monday, 10 runs", MakeWeekPeriod("2", 1), 6, 0, "20240501",
       TRunRange::Count, 10, "", Moment(2024, 5, 1, 10), "2024-05-13 06:00:00"},
      {"day 31 of every month", MakeMonthDayPeriod("1", "31"), 23, 0, "20240131", TRunRange::Count,
       8, "", Moment(2024, 1, 20, 9), "2024-01-31 23:00:00"},
      {"the second Tuesday of every 3 months until an end date", MakeMonthWeekdayPeriod("3", 1, 2),
       12, 15, "20240515", TRunRange::EndDate, 0, "20250610", Moment(2024, 5, 10, 9),
       "2024-07-09 12:15:00"},
      {"the last Friday of every month, 3 runs", MakeMonthWeekdayPeriod("1", 4, 5), 18, 0,
       "20240102", TRunRange::Count, 3, "", Moment(2024, 1, 2, 8), "2024-01-26 18:00:00"},
      {"every 5 hours, 4 runs", MakeHourPeriod(5), 0, 0, "20240501", TRunRange::Count, 4, "",
       Moment(2024, 5, 1, 10, 20, 5), "2024-05-01 10:20:05"},
      {"every 4 hours from the day of assembly, its run time later that day", MakeHourPeriod(4), 23,
       30, "20240501", TRunRange::Count, 3, "", Moment(2024, 5, 1, 10, 20), "2024-05-01 10:20:00"},
      {"every 4 hours from the next day", MakeHourPeriod(4), 8, 0, "20240502", TRunRange::Count, 3,
       "", Moment(2024, 5, 1, 10, 20), "2024-05-02 00:00:00"},
      {"every 4 hours from a start in the past", MakeHourPeriod(4), 6, 0, "20240420",
       TRunRange::Count, 3, "", Moment(2024, 5, 1, 10, 20), "2024-05-01 10:20:00"},
      {"every 2.5 hours from a later start until its end date", MakeHourPeriod(2.5), 22, 0,
       "20240503", TRunRange::EndDate, 0, "20240504", Moment(2024, 5, 1, 10),
       "2024-05-03 00:00:00"},
      {"every day from a start in the past, 3 runs", MakeDayPeriod("1"), 6, 0, "20240420",
       TRunRange::Count, 3, "", Moment(2024, 5, 1, 10), "2024-05-01 10:00:00"},
  };
  for (const Choices& c : cases) {
    TempFolder folder;
    TJobServerSettings settings = test::TestSettings(folder);
    double now = c.assembled;
    struct Run {
      double at;
      std::string date;
    };
    std::vector<Run> runs;
    TRunContext context;
    context.Settings = settings;
    context.Clock = [&] { return now; };
    context.Run = [&](const std::string&, const Variant& args, const TJobRunOptions&) {
      runs.push_back({now, args[3][1].AsAnsi()});
      return TJobRunOutcome{true, false, "done"};
    };
    TJobScheduler scheduler(context);

    // Option 1 takes each run's date, so the run tells which date it was made for.
    TRequestSpec r;
    r.Values = {Variant("20000101")};
    r.Moment = c.assembled;
    const Variant request = MakePeriodic(r, Time(c.hour, c.minute), c.period, RangeOf(c),
                                         {MakeSingleDateRule("ed1", DateShift{}, "D", "1")});
    const Variant server(std::make_shared<TdmReportCounter>(settings, [&] { return now; }));
    const std::string no = server.Call("Request", {request}).AsAnsi();
    ASSERT_NE(no, "ERROR") << c.what;

    JobStore store(settings.Store);
    for (int step = 0; step < 10; ++step) {
      const double due = store.NextDue();
      if (due == 0) break;
      now = std::max(now, due);
      ASSERT_EQ(scheduler.RunDue(), 1) << c.what << " at " << MomentText(now);
    }

    TRunSchedule schedule;
    schedule.Period = c.period;
    schedule.StartDate = c.start;
    schedule.Hour = c.hour;
    schedule.Minute = c.minute;
    schedule.Range = c.range;
    schedule.RangeCount = c.count;
    schedule.EndDate = c.end;
    const std::vector<double> preview = PreviewRunMoments(schedule, c.assembled, 10);
    ASSERT_EQ(runs.size(), preview.size()) << c.what;
    ASSERT_FALSE(preview.empty()) << c.what;
    EXPECT_EQ(MomentText(runs[0].at), c.first) << c.what;
    const std::vector<TRun> rows = store.Runs(no);
    ASSERT_EQ(rows.size(), preview.size()) << c.what;
    for (size_t i = 0; i < preview.size(); ++i) {
      EXPECT_EQ(runs[i].date, YmdOf(preview[i])) << c.what << ", run " << i + 1;
      // The run's row records the moment the run was made for.
      EXPECT_EQ(MomentText(rows[i].RunDate), MomentText(preview[i])) << c.what << ", run " << i + 1;
      // A run due before the job came is made at once.
      EXPECT_EQ(MomentText(runs[i].at), MomentText(std::max(preview[i], c.assembled)))
          << c.what << ", run " << i + 1;
    }
  }
}

}  // namespace
}  // namespace jobserver
