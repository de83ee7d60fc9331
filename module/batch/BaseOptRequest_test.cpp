// The job request of the schedule window and its queued submission: environment entries 9 to
// 12 for each run mode, the period and rule parts of a periodic job with each period kind and
// range, the option values re-based on the first run date, wide text on the wire, and the job
// server's answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMenu>
#include <QPointer>
#include <functional>

#include "automation/DateTime.h"
#include "batch/BaseOpt.h"
#include "net/Wire.h"
#include "support/LibStrs.h"
#include "support/ModuleRelease.h"
#include "testdata/OptTestWindow.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;
using opttest::BaseOptTest;
using opttest::TfrmOptTest;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Drives the schedule window through OK and checks the request array that the job-server fake
// receives. Element 0 is the environment with 1-based entries 1 to 12. Element 1 holds the option
// captions paired with control names, and element 2 the option values as text. Periodic jobs add
// element 3, the period part, and element 4, the date-rule part. Each test fills the window with
// FillOptions, picks a run mode or the periodic page, presses OK, then reads
// jobServer->LastRequest(), JobStatus, MessageCodes and the dialog Texts. Server answers and
// failures are set on jobServer before the window is shown, and closing is seen through a QPointer
// once pending events are processed.
const std::string F(1, '\x03');  // field mark of a date rule

// The wide text of a GBK text, as the request carries it.
Variant W(const std::string& gbk) {
  // Converts through code page 936 so expected captions and rule strings compare as wide text, the
  // form the request carries, not as GBK bytes.
  return Variant(AnsiToWideCp(gbk, 936));
}

Variant At(double date, int hour, int minute, int second) {
  // Adds the time-of-day fraction to the whole-day serial. For example, 2024-03-05 at 08:30:15
  // adds 30615/86400 ≈ 0.3543 of a day. The result is wrapped as a date Variant so it compares
  // equal to entry 11.
  return Variant::FromDate(date + automation::EncodeTime(hour, minute, second, 0));
}

double Ymd(int y, int m, int d) {
  // A whole-day serial with no time part, ready for At or for comparing first-run dates.
  return automation::EncodeDate(y, m, d);
}

using RequestTest = BaseOptTest;

// The options every request test fills.
void FillOptions(TfrmOptTest* w) {
  // These values come back in request[2]: me01 as "20240517", and spDate as a sp_Range array with
  // "20240101" and "20240131".
  w->me01->SetText("2024/05/17");
  w->spDate->edBegin()->SetText("2024/01/01");
  w->spDate->edFinal()->SetText("2024/01/31");
}

TEST_F(RequestTest, EachRunModeGivesItsEntries) {
  // Each case pairs a run-mode radio with the integer expected in entry 10 and with whether entry
  // 11 must equal the typed moment.
  struct {
    const char* name;
    // A pointer to member, so each case can pick its radio on the fresh window that the loop
    // creates.
    TQrRadioButton* TfrmOptTest::*choice;
    int mode;
    bool moment;  // entry 11 is the moment typed, not the moment of assembly
  } cases[] = {{"queue", &TfrmOptTest::rdoQueue, 0, false},
               {"real time", &TfrmOptTest::rdoRealTime, 1, false},
               {"at a moment", &TfrmOptTest::rdoExceptTime, 2, true}};
  for (const auto& c : cases) {
    // A new window for each mode, so the radio and time fields of one case never carry into the
    // next.
    TfrmOptTest* w = ShownWindow();
    FillOptions(w);
    (w->*c.choice)->SetChecked(true);
    w->edDate->SetText("2024/03/05");
    w->edHour->SetText("8");
    w->edMin->SetText("30");
    w->edSec->SetText("15");
    // For queue and real-time modes, before and after bracket the click and entry 11 must fall
    // between them. The 1e-6-day slack is about 0.09 s and absorbs rounding in the date serial.
    const double before = automation::Now();
    w->btnOk->Click();
    const double after = automation::Now();
    ASSERT_EQ(jobServer->CountOf("Request"), 1) << c.name << ::testing::PrintToString(Texts());
    const Variant request = jobServer->LastRequest();
    // Cleared so the next iteration's CountOf("Request") sees only its own submission.
    jobServer->calls.clear();
    // A high bound of 2 means only environment, captions and values; the periodic tests below
    // expect 4.
    EXPECT_EQ(automation::VarArrayHighBound(request, 1), 2) << c.name << ": no periodic parts";
    const Variant& env = request[0];
    // The environment is 1-based with 12 entries, matching the window's EnvironmentCount of 12.
    EXPECT_EQ(automation::VarArrayLowBound(env, 1), 1);
    EXPECT_EQ(automation::VarArrayHighBound(env, 1), 12);
    EXPECT_EQ(env[1], Variant(u"QZLB27"));
    EXPECT_EQ(env[2], Variant(12));
    EXPECT_EQ(env[3], Variant(3));
    EXPECT_EQ(env[4], Variant(u"SDTest60"));
    EXPECT_EQ(env[5], Variant(u"796"));
    EXPECT_EQ(env[6], Variant(u"SYSDB"));
    EXPECT_EQ(env[8], Variant(u"QZLB27S.Class1"));
    // Upper-case "R" marks a one-off job; periodic requests carry lower-case "r".
    EXPECT_EQ(env[9], Variant(u"R")) << c.name;
    EXPECT_EQ(env[10], Variant(c.mode)) << c.name;
    if (c.moment) {
      EXPECT_EQ(env[11], At(Ymd(2024, 3, 5), 8, 30, 15)) << c.name;
    } else {
      EXPECT_GE(env[11].AsDate(), before - 1e-6) << c.name;
      EXPECT_LE(env[11].AsDate(), after + 1e-6) << c.name;
    }
    // Empty because the completion notice is not checked here.
    EXPECT_EQ(env[12], Variant(u"")) << c.name;
    // Each caption travels as wide text next to its control name. The third uses lblToday's
    // caption as the window shows it, not a fixed text.
    EXPECT_EQ(request[1][1], VarArrayOf({W(Gbk("单据日期")), u"me01"}));
    EXPECT_EQ(request[1][2], VarArrayOf({W(Gbk("日期范围")), u"spDate"}));
    EXPECT_EQ(request[1][3], VarArrayOf({W(w->lblToday->Caption()), u"edPrintDate"}));
    // Dates travel as yyyymmdd text; a range is an array tagged sp_Range with its begin and end.
    EXPECT_EQ(request[2][1], Variant(u"20240517"));
    EXPECT_EQ(request[2][2], VarArrayOf({u"sp_Range", u"20240101", u"20240131"}));
    // After submitting, the window keeps the converted request in JobRequest and sets JobStatus to
    // 1.
    EXPECT_EQ(w->JobRequest, request) << "the window keeps the converted request";
    EXPECT_EQ(w->JobStatus, 1);
  }
}

TEST_F(RequestTest, RecipientsTravelWhileTheNoticeIsChecked) {
  TfrmOptTest* w = ShownWindow();
  FillOptions(w);
  // Keeps the window open so the second OK can run on the same window.
  w->CloseAfterSubmit = false;
  // The first check fills NotifyReceivers with a single-receiver document for user 796, and that
  // document goes out as wide text in entry 12.
  w->chkNotify->Click();
  w->btnOk->Click();
  EXPECT_EQ(jobServer->LastRequest()[0][12], W(SingleReceiverDocument("796")));
  // Unchecking leaves the document in the window but sends an empty entry 12.
  w->chkNotify->Click();
  w->btnOk->Click();
  EXPECT_EQ(jobServer->LastRequest()[0][12], Variant(u"")) << "unchecked: no recipients";
}

TEST_F(RequestTest, EntryTwelveIsTheRecipientsIn90AndTheNotificationModeIn70) {
  // The two switches are hidden in 9.0 and not read; 7.0 sends their mode as an integer.
  struct {
    bool alarm;
    bool pager;
    // 9.0 always sends an empty entry 12 here. 7.0 sends 1 for neither switch, 2 for alarm, 3 for
    // pager and 4 for both.
    Variant entry90;
    Variant entry70;
  } cases[] = {
      {false, false, Variant(u""), Variant(1)},
      {true, false, Variant(u""), Variant(2)},
      {false, true, Variant(u""), Variant(3)},
      {true, true, Variant(u""), Variant(4)},
  };
  // Each release gets its own window, created while its TReleaseScope is alive.
  for (const TModuleRelease release : {TModuleRelease::Release90, TModuleRelease::Release70}) {
    TReleaseScope scope(release);
    TfrmOptTest* w = ShownWindow();
    FillOptions(w);
    w->CloseAfterSubmit = false;
    for (const auto& c : cases) {
      w->chkAlarm->SetChecked(c.alarm);
      w->chkDsPager->SetChecked(c.pager);
      // NotifyMode gives the 7.0 integer in both releases; only the request's entry 12 differs.
      EXPECT_EQ(w->NotifyMode(), c.entry70.AsInteger()) << c.alarm << c.pager;
      w->btnOk->Click();
      const Variant& expected =
          release == TModuleRelease::Release70 ? c.entry70 : c.entry90;
      EXPECT_EQ(jobServer->LastRequest()[0][12], expected)
          << ReleaseName(release) << " alarm " << c.alarm << " pager " << c.pager;
    }
  }
}

TEST_F(RequestTest, PeriodicRunMomentIsTheChosenDateAndTimeInBothReleases) {
  // A daily job from a later start: entry 11 is the first run at the run time, alike in both.
  for (const TModuleRelease release : {TModuleRelease::Release90, TModuleRelease::Release70}) {
    TReleaseScope scope(release);
    TfrmOptTest* w = ShownWindow();
    FillOptions(w);
    w->CloseAfterSubmit = false;
    // Turning periodic on fixes the run mode to 2, the timed mode, whatever radio was chosen
    // before.
    PressPeriod(w);
    w->rdoEveryday->SetChecked(true);
    w->meStartDate->SetText("2099/05/03");
    w->sePeriodHour->SetText("7");
    w->sePeriodMin->SetText("15");
    w->btnOk->Click();
    const Variant request = jobServer->LastRequest();
    EXPECT_EQ(request[0][10], Variant(2)) << ReleaseName(release);
    // The start lies in 2099, so the first run is never already due, and entry 11 is exactly
    // 2099-05-03 at 07:15.
    EXPECT_EQ(request[0][11], At(Ymd(2099, 5, 3), 7, 15, 0)) << ReleaseName(release);
    // FirstRunDate holds the same first day as yyyymmdd text.
    EXPECT_EQ(w->FirstRunDate, "20990503") << ReleaseName(release);
  }
}

TEST_F(RequestTest, UnreadableRunMomentSendsNothing) {
  // An empty hour, a non-number and 24, just past the 0 to 23 range, must each block the
  // submission.
  for (const char* hour : {"", "x", "24"}) {
    TfrmOptTest* w = ShownWindow();
    FillOptions(w);
    w->rdoExceptTime->SetChecked(true);
    w->edDate->SetText("2024/03/05");
    w->edHour->SetText(hour);
    // Clears earlier dialogs so Texts() holds only this attempt's message.
    dialogs.Clear();
    w->btnOk->Click();
    EXPECT_EQ(jobServer->CountOf("Request"), 0) << hour;
    EXPECT_EQ(Texts(), std::vector<std::string>{"bad date: [date][time]"}) << hour;
    // The code E;000005 carries the [date][time] pair as its parameter, and nothing is queued.
    EXPECT_THAT(w->MessageCodes, HasSubstr("E;000005;[date][time]; ")) << hour;
    EXPECT_EQ(w->JobStatus, 0);
  }
}

// Fills the periodic page for one kind and range, starting on Wednesday 2024-05-01 at 06:00.
struct PeriodCase {
  const char* name;
  // Sets the kind's controls on the shared window; the start date and run time are set by the loop
  // before it.
  std::function<void(TfrmOptTest*)> choose;
  Variant spec;       // part 3 element 2 (wide texts)
  std::string first;  // FirstRunDate
};

TEST_F(RequestTest, PeriodicJobsCarryTheirPeriodAndRange) {
  // Firsts are traced from Wednesday 2024-05-01. Every 3 days runs that day, every 2 weeks on
  // Monday gives 2024-05-13, the 15th monthly gives 2024-05-15, and the last Friday every 2 months
  // gives 2024-06-28. Hourly gives no first date. Spec kinds are 0 day, 1 week, 2 month and 3
  // hour. For months, 0 is a day of the month and 1 an ordinal weekday.
  const PeriodCase kinds[] = {
      {"every 3 days",
       [](TfrmOptTest* w) {
         w->rdoEveryday->SetChecked(true);
         w->meDay->SetText("3");
       },
       VarArrayOf({0, u"3"}), "20240501"},
      {"every 2 weeks on Monday",
       [](TfrmOptTest* w) {
         w->rdoEveryWeek->SetChecked(true);
         w->meWeek->SetText("2");
         w->cboDayofWeek->SetItemIndex(1);
       },
       VarArrayOf({1, VarArrayOf({u"2", 1})}), "20240513"},
      {"every month on the 15th",
       [](TfrmOptTest* w) {
         w->rdoEveryMonth->SetChecked(true);
         w->rdomonth_1->SetChecked(true);
         w->meMonth_M1->SetText("1");
         w->meMonth_D->SetText("15");
       },
       VarArrayOf({2, VarArrayOf({0, u"1", u"15"})}), "20240515"},
      {"every 2 months on the last Friday",
       [](TfrmOptTest* w) {
         w->rdoEveryMonth->SetChecked(true);
         w->rdomonth_2->SetChecked(true);
         w->meMonth_M2->SetText("2");
         w->cbo1Month_M2->SetItemIndex(4);
         w->cbo2Month_M2->SetItemIndex(5);
       },
       VarArrayOf({2, VarArrayOf({1, u"2", 4, 5})}), "20240628"},
      {"every 4.5 hours",
       [](TfrmOptTest* w) {
         w->rbEveryHour->SetChecked(true);
         w->edEveryHour->SetText("4.5");
       },
       VarArrayOf({3, 4.5}), ""},
  };
  // The range part starts with the start date text, then 0 for no end, 1 with a run count, or 2
  // with an end date.
  struct {
    const char* name;
    std::function<void(TfrmOptTest*)> choose;
    Variant range;
  } ranges[] = {
      {"no end", [](TfrmOptTest* w) { w->rbCycleRang_1->SetChecked(true); },
       VarArrayOf({u"20240501", 0})},
      {"after 5 runs",
       [](TfrmOptTest* w) {
         w->rbCycleRang_2->SetChecked(true);
         w->meCycleRang_2->SetText("5");
       },
       VarArrayOf({u"20240501", 1, u"5"})},
      {"until the end date",
       [](TfrmOptTest* w) {
         w->rbCycleRang_3->SetChecked(true);
         w->meEndDate->SetText("2024/12/31");
       },
       VarArrayOf({u"20240501", 2, u"20241231"})},
  };
  // One window serves all 15 combinations, so the loop resets the start date and run time before
  // each choice.
  TfrmOptTest* w = ShownWindow();
  FillOptions(w);
  w->CloseAfterSubmit = false;
  PressPeriod(w);
  for (const auto& k : kinds) {
    for (const auto& r : ranges) {
      const std::string name = std::string(k.name) + ", " + r.name;
      w->meStartDate->SetText("2024/05/01");
      w->sePeriodHour->SetText("6");
      w->sePeriodMin->SetText("0");
      k.choose(w);
      r.choose(w);
      // Cleared per combination so the count of 1 refers to this click alone.
      jobServer->calls.clear();
      const double before = automation::Now();
      w->btnOk->Click();
      const double after = automation::Now();
      ASSERT_EQ(jobServer->CountOf("Request"), 1) << name << ::testing::PrintToString(Texts());
      const Variant request = jobServer->LastRequest();
      // A high bound of 4 means the period part (3) and the rule part (4) are both present.
      ASSERT_EQ(automation::VarArrayHighBound(request, 1), 4) << name;
      const Variant& env = request[0];
      EXPECT_EQ(env[9], Variant(u"r")) << name << ": periodic jobs in lower case";
      EXPECT_EQ(env[10], Variant(2)) << name;
      EXPECT_EQ(w->FirstRunDate, k.first) << name;
      // An empty expected first date marks the hourly kind, whose entry 11 is the moment of
      // assembly.
      if (k.first.empty()) {
        EXPECT_GE(env[11].AsDate(), before - 1e-6) << name << ": hourly jobs start now";
        EXPECT_LE(env[11].AsDate(), after + 1e-6) << name;
      } else {
        // Other kinds run first at 06:00 on their first date, e.g. 2024-06-28 06:00 for the last
        // Friday.
        EXPECT_EQ(env[11], At(DateFromYmdText(k.first), 6, 0, 0)) << name;
      }
      const Variant& period = request[3];
      // Unlike the environment, the period part is 0-based with four elements.
      EXPECT_EQ(automation::VarArrayLowBound(period, 1), 0);
      EXPECT_EQ(automation::VarArrayHighBound(period, 1), 3);
      EXPECT_EQ(period[0], Variant(u"Y")) << name;
      // The run time is zero-padded HH:MM text, so hour 6 and minute 0 become "06:00".
      EXPECT_EQ(period[1], Variant(u"06:00")) << name;
      EXPECT_EQ(period[2], k.spec) << name;
      EXPECT_EQ(period[3], r.range) << name;
      // Both of the window's rules (me01 and spDate) are counted even while switched off.
      EXPECT_EQ(request[4][0], Variant(2)) << name << ": both rules go, switched off";
      // With the rules off, me01 keeps the typed value rather than one re-based on the first run.
      EXPECT_EQ(request[2][1], Variant(u"20240517")) << name << ": rules off keep the values";
    }
  }
  EXPECT_EQ(w->JobStatus, 1);
}

TEST_F(RequestTest, WeeklyJobFromAWednesdayRunsFirstOnMonday) {
  TfrmOptTest* w = ShownWindow();
  FillOptions(w);
  PressPeriod(w);
  w->rdoEveryWeek->SetChecked(true);
  w->meWeek->SetText("1");
  w->cboDayofWeek->SetItemIndex(1);
  w->meStartDate->SetText("2024/05/01");
  w->sePeriodHour->SetText("6");
  w->sePeriodMin->SetText("0");
  w->btnOk->Click();
  ASSERT_EQ(jobServer->CountOf("Request"), 1) << ::testing::PrintToString(Texts());
  const Variant request = jobServer->LastRequest();
  // Every week on Monday from Wednesday 2024-05-01 gives Monday 2024-05-06 as the first run.
  EXPECT_EQ(w->FirstRunDate, "20240506");
  EXPECT_EQ(request[0][11], At(Ymd(2024, 5, 6), 6, 0, 0));
  EXPECT_EQ(request[0][9], Variant(u"r"));
  EXPECT_EQ(request[3][1], Variant(u"06:00"));
  // The run moment shows on the system page too.
  EXPECT_EQ(w->edHour->Text(), "6");
  EXPECT_EQ(w->edMin->Text(), "0");
  EXPECT_EQ(w->edSec->Text(), "00");
}

// Switches on: me01 one month on, first day; the end of spDate the last day of that month.
void SwitchRulesOn(TfrmOptTest* w) {
  // Each SetItemIndex is followed by an explicit call to the matching change handler.
  w->cbocondition->SetItemIndex(0);
  w->cboconditionChange(w->cbocondition);
  w->edChangeDate->Click();
  // The Enter handler must run before editing; changes made without entering a rule control are
  // not stored.
  w->seDay1Enter(w->seDay1);
  // seDay1 of 1 with cboDay1 on its second item and cboDay2 on its second item gives one month on,
  // first day.
  w->seDay1->SetText("1");
  w->cboDay1->SetItemIndex(1);
  w->seDay1Change(w->cboDay1);
  w->cboDay2->SetItemIndex(1);
  w->cboDay2Change(w->cboDay2);
  // Moves to the spDate rule, then switches on only its end part.
  w->cbocondition->SetItemIndex(1);
  w->cboconditionChange(w->cbocondition);
  w->spChangeDate_E->SetChecked(true);
  w->seDay_B1Enter(w->cboDay_E1);
  // The end gets cboDay_E1 on its second item and cboDay_E2 on its third, giving the last day of
  // the first run's month.
  w->cboDay_E1->SetItemIndex(1);
  w->seDay_B1Change(w->cboDay_E1);
  w->cboDay_E2->SetItemIndex(2);
  w->cboDay_E2Change(w->cboDay_E2);
}

TEST_F(RequestTest, DateRulesRebaseTheOptionsOnTheFirstRun) {
  TfrmOptTest* w = ShownWindow();
  FillOptions(w);
  w->CloseAfterSubmit = false;
  PressPeriod(w);
  w->rdoEveryWeek->SetChecked(true);
  w->cboDayofWeek->SetItemIndex(1);
  w->meStartDate->SetText("2024/05/01");
  SwitchRulesOn(w);
  // A leading "1" marks a single-date rule and "0" a range rule. "Y" and "N" switch each part on
  // or off, and both strings end in "D".
  const std::string single =
      "1" + F + "me01" + F + "Y" + F + "1" + F + "1" + F + "1" + F + "0" + F + "D";
  const std::string range = "0" + F + "spDate" + F + "N" + F + "0" + F + "0" + F + "0" + F + "0" +
                            F + "Y" + F + "0" + F + "1" + F + "2" + F + "0" + F + "D";
  ASSERT_EQ(w->PeriodRules, (std::vector<std::string>{single, range}));
  // Two rounds show that submitting again does not append the position a second time.
  for (int round = 1; round <= 2; ++round) {
    w->btnOk->Click();
    const Variant request = jobServer->LastRequest();
    ASSERT_EQ(automation::VarArrayHighBound(request, 1), 4) << ::testing::PrintToString(Texts());
    EXPECT_EQ(w->FirstRunDate, "20240506");
    // With the first run on 2024-05-06, one month on at the first day gives 20240601.
    EXPECT_EQ(request[2][1], Variant(u"20240601")) << "a month on, first day";
    // The range end becomes 20240531, the last day of May, while the begin keeps 20240101.
    EXPECT_EQ(request[2][2], VarArrayOf({u"sp_Range", u"20240101", u"20240531"}))
        << "the begin stays, the end is the last day of the run's month";
    EXPECT_EQ(request[2][3], Variant(u"")) << "the report date has no rule";
    // The rule part is the count, 2, then each stored rule as wide text with F and its option's
    // 1-based caption position appended.
    EXPECT_EQ(request[4], VarArrayOf({2, W(single + F + "1"), W(range + F + "2")}))
        << "round " << round << ": each rule once with its option's position";
    EXPECT_EQ(w->PeriodRules, (std::vector<std::string>{single + F + "1", range + F + "2"}));
  }
  // Storing a rule again drops the position.
  w->cbocondition->SetItemIndex(0);
  w->cboconditionChange(w->cbocondition);
  EXPECT_EQ(w->PeriodRules[0], single);
}

TEST_F(RequestTest, HourlyJobsGiveRelativeDatesNoDate) {
  TfrmOptTest* w = ShownWindow();
  FillOptions(w);
  PressPeriod(w);
  w->rbEveryHour->SetChecked(true);
  w->edEveryHour->SetText("2");
  SwitchRulesOn(w);
  w->btnOk->Click();
  const Variant request = jobServer->LastRequest();
  ASSERT_EQ(automation::VarArrayHighBound(request, 1), 4) << ::testing::PrintToString(Texts());
  EXPECT_EQ(w->FirstRunDate, "");
  // Hourly jobs have no first date, so rule-driven values are empty; the begin of spDate has no
  // rule and keeps its typed date.
  EXPECT_EQ(request[2][1], Variant(u""));
  EXPECT_EQ(request[2][2], VarArrayOf({u"sp_Range", u"20240101", u""}));
}

TEST_F(RequestTest, WindowWithoutDateRulesSendsTheCountAlone) {
  opttest::WindowShape shape;
  shape.noDateOptions = true;
  TfrmOptTest* w = ShownWindow(shape);
  FillOptions(w);
  PressPeriod(w);
  w->btnOk->Click();
  const Variant request = jobServer->LastRequest();
  ASSERT_EQ(automation::VarArrayHighBound(request, 1), 4) << ::testing::PrintToString(Texts());
  // With no date options there are no rules, so the rule part is just the count 0.
  EXPECT_EQ(request[4], VarArrayOf({0}));
  EXPECT_EQ(request[2][1], Variant(u"20240517"));
}

TEST_F(RequestTest, RuleOfARangeThatIsNoOptionRefusesTheJob) {
  opttest::WindowShape shape;
  shape.strayPanel = true;
  TfrmOptTest* w = ShownWindow(shape);
  FillOptions(w);
  PressPeriod(w);
  // The stray panel adds a third rule for a range that is not among the options.
  ASSERT_EQ(w->PeriodRules.size(), 3u);
  w->btnOk->Click();
  EXPECT_EQ(jobServer->CountOf("Request"), 0) << "nothing is sent";
  EXPECT_EQ(Texts(), std::vector<std::string>{"request not built"});
  // A generic failure code precedes E;000030, and the log names the offending control spOther.
  EXPECT_THAT(w->MessageCodes, HasSubstr("E;-1; E;000030; "));
  EXPECT_THAT(w->MessageLog, HasSubstr("spOther"));
  EXPECT_EQ(w->JobStatus, 0);
}

// "ERROR" in any letter case is a refusal, and so is an answer that names no job.
TEST_F(RequestTest, RefusedJobShowsTheServersReason) {
  // Any letter case of ERROR, an empty answer and a blank answer are each treated as a refusal.
  for (const std::u16string answer : {u"ERROR", u"error", u"Error", u"", u" "}) {
    // Set before the window is shown, so this window's OK receives the answer.
    jobServer->jobNumber = answer;
    TfrmOptTest* w = ShownWindow();
    // A QPointer becomes null once the window is deleted. ProcessMessages below runs any deferred
    // close, so isNull shows whether the window went.
    QPointer<TfrmOptTest> alive(w);
    FillOptions(w);
    dialogs.Clear();
    w->btnOk->Click();
    EXPECT_EQ(Texts(), std::vector<std::string>{"refused: queue is full"});
    EXPECT_THAT(w->MessageCodes, HasSubstr("E;000013;queue is full; "));
    EXPECT_EQ(w->JobStatus, 0);
    // JobResult stays empty after any refusal.
    EXPECT_TRUE(w->JobResult.IsEmpty());
    toolkit::ProcessMessages();
    EXPECT_FALSE(alive.isNull()) << "the window stays open";
  }
}

// A job server whose queue call fails with `failure`.
class BrokenQueue : public opttest::OptJobServer {
 public:
  explicit BrokenQueue(std::function<void()> failure) {
    // Replaces the fake's Request method so each queue call runs the failure and never returns an
    // answer.
    Method("Request", [failure](automation::CallArgs) -> Variant {
      failure();
      return Variant();
    });
  }
};

// A queue call that fails is a refusal; one whose answer was lost after it went out may have
// queued the job, and the user hears exactly that instead of "refused".
TEST_F(RequestTest, FailingQueueCountsAsRefusalUnlessItsAnswerWasLost) {
  // A plain automation::Error counts as a refusal. An AnswerLostError gives the warning W;000017
  // and "sent, outcome unknown" instead.
  const struct {
    const char* name;
    std::function<void()> failure;
    std::string shown, code;
  } cases[] = {
      {"failed", [] { throw automation::Error("connection lost"); }, "refused: queue is full",
       "E;000013;queue is full; "},
      {"answer lost", [] { throw net::AnswerLostError("the server went away"); },
       "sent, outcome unknown", "W;000017; "},
  };
  for (const auto& k : cases) {
    // Replaced before ShownWindow so the new window talks to the failing server.
    jobServer = std::make_shared<BrokenQueue>(k.failure);
    TfrmOptTest* w = ShownWindow();
    QPointer<TfrmOptTest> alive(w);
    FillOptions(w);
    dialogs.Clear();
    w->btnOk->Click();
    EXPECT_EQ(Texts(), std::vector<std::string>{k.shown}) << k.name;
    EXPECT_THAT(w->MessageCodes, HasSubstr(k.code)) << k.name;
    EXPECT_EQ(w->JobStatus, 0) << k.name;
    EXPECT_TRUE(w->JobResult.IsEmpty()) << k.name;
    toolkit::ProcessMessages();
    EXPECT_FALSE(alive.isNull()) << k.name << ": the window stays open";
  }
}

TEST_F(RequestTest, AcceptedJobIsShownAndTheWindowCloses) {
  TfrmOptTest* w = ShownWindow();
  QPointer<TfrmOptTest> alive(w);
  FillOptions(w);
  w->btnOk->Click();
  EXPECT_EQ(Texts(), std::vector<std::string>{"job J240501-0001 queued"});
  // Acceptance records I;000004 with the job number, and JobResult keeps that number.
  EXPECT_THAT(w->MessageCodes, HasSubstr("I;000004;J240501-0001; "));
  EXPECT_EQ(w->JobStatus, 1);
  EXPECT_EQ(w->JobResult, Variant("J240501-0001"));
  toolkit::ProcessMessages();
  // CloseAfterSubmit starts true, so an accepted job closes the window once events are processed.
  EXPECT_TRUE(alive.isNull()) << "closed after the submission";
}

TEST_F(RequestTest, ExitChoiceDecidesWhetherTheWindowStays) {
  TfrmOptTest* w = ShownWindow();
  QPointer<TfrmOptTest> alive(w);
  FillOptions(w);
  // Opens the exit-choice menu beside OK; it is closed before an item is clicked.
  w->btnSpdClick(w->btnSpd);
  w->pmOKExit->QtMenu()->close();
  // Each menu item sets CloseAfterSubmit and submits, so one click also sends a request.
  w->miOKNoExit->Click();
  EXPECT_FALSE(w->CloseAfterSubmit);
  EXPECT_EQ(jobServer->CountOf("Request"), 1);
  toolkit::ProcessMessages();
  ASSERT_FALSE(alive.isNull()) << "stays open for another job";
  w->miOKExit->Click();
  EXPECT_TRUE(w->CloseAfterSubmit);
  EXPECT_EQ(jobServer->CountOf("Request"), 2);
  toolkit::ProcessMessages();
  EXPECT_TRUE(alive.isNull());
}

TEST_F(RequestTest, HostRunModeTwoRecordsTheJobNumberWithoutShowingIt) {
  TfrmOptTest* w = ShownWindow();
  FillOptions(w);
  // A host push whose mode element is 2, carrying me01 with the value "v".
  const Variant push = VarArrayOf(
      {Variant(),
       VarArrayOf({2, VarArrayOf({true, VarArrayOf({VarArrayOf({VarArrayOf({0, "me01"})}),
                                                    VarArrayOf({"v"})})})})});
  w->HostPush(push);
  EXPECT_FALSE(w->ShowMessages);
  EXPECT_EQ(jobServer->CountOf("Request"), 1) << "the push pressed OK";
  // The code is recorded with a minus sign before its number, and no dialog appears because
  // ShowMessages is false.
  EXPECT_THAT(w->MessageCodes, HasSubstr("I;-000004;J240501-0001; "));
  EXPECT_THAT(Texts(), IsEmpty());
  EXPECT_EQ(w->JobStatus, 1);
}

}  // namespace
