// The schedule option window: its controls and defaults, periodic runs on and off, the period
// kinds and ranges with their required fields, the relative-date rules, the corrections on
// leaving a field, the completion notice, the scheme paths and the rights.
#include "batch/BaseOpt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPointer>
#include <cmath>
#include <functional>

#include "automation/DateTime.h"
#include "controls/F2Button.h"
#include "controls/GSpdBtn.h"
#include "notify/QrNotify.h"
#include "support/LibStrs.h"
#include "support/ModuleRelease.h"
#include "support/RunPreview.h"
#include "testdata/OptTestWindow.h"
#include "toolkit/StringGrid.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;
using opttest::BaseOptTest;
using opttest::TfrmOptTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks the schedule option window from showing to closing. Covered are its defaults, the
// periodic switch with the run mode and required-field list it changes, and each period kind and
// range with its required fields. Also covered are the OnExit corrections and key filter, the
// end-date check, the completion notice and its dialog, and the relative-date rule strings in
// PeriodRules. The first-run preview on the system page is compared with FirstRunMoment applied to
// the sent request. Every test starts from ShownWindow, optionally shaped by WindowShape, and
// reads dialogs through Texts() and codes through MessageCodes. Fakes (jobServer,
// manager->counter, manager->lookup) are set or replaced before the window is shown.
const std::string F(1, '\x03');  // field mark of a date rule

std::string TodayText() {
  // Formats today with format code 1 and "/" as separator, the text meStartDate takes when
  // periodic is switched on.
  return FormatDateSep(1, "/", automation::Today());
}

// Copies a combo box's entries into a vector so ElementsAre can match them.
std::vector<std::string> Items(toolkit::ComboBox* list) {
  std::vector<std::string> items;
  for (int i = 0; i < list->Items()->Count(); ++i) items.push_back(list->Items()->At(i));
  return items;
}

TEST_F(BaseOptTest, ControlsAndDefaults) {
  TfrmOptTest* w = ShownWindow();
  // System page.
  EXPECT_EQ(w->grpGenTime->Caption(), Gbk("生成时间"));
  EXPECT_TRUE(w->grpGenTime->Enabled());
  EXPECT_FALSE(w->rdoRealTime->Checked());
  EXPECT_TRUE(w->rdoQueue->Checked());
  EXPECT_FALSE(w->rdoExceptTime->Checked());
  EXPECT_EQ(w->rdoRealTime->Hint(), Gbk("信息需要立即生成"));
  EXPECT_EQ(w->rdoQueue->Hint(), Gbk("排入工作队列等候运行"));
  EXPECT_EQ(w->rdoExceptTime->Caption(), Gbk("在下列时间生成信息"));
  EXPECT_FALSE(w->pnlTime->Enabled());
  EXPECT_EQ(w->edDate->Text(), "");
  EXPECT_EQ(w->edDate->Hint(), Gbk("[F2]日期快手"));
  EXPECT_EQ(w->btnDate->Hint(), Gbk("日期快手"));
  struct {
    toolkit::SpinEdit* spin;
    int max;
    const char* hint;
  } times[] = {{w->edHour, 23, "时间: 时"}, {w->edMin, 59, "时间: 分"}, {w->edSec, 59, "时间: 秒"}};
  for (const auto& t : times) {
    EXPECT_EQ(t.spin->Text(), "0") << t.hint;
    EXPECT_EQ(t.spin->MinValue(), 0);
    EXPECT_EQ(t.spin->MaxValue(), t.max);
    EXPECT_EQ(t.spin->Hint(), Gbk(t.hint));
  }
  EXPECT_EQ(w->chkNotify->Caption(), Gbk("完成后通知"));
  EXPECT_FALSE(w->chkNotify->Checked());
  EXPECT_FALSE(w->btnNotify->Enabled());
  EXPECT_EQ(w->btnNotify->Hint(), Gbk("选择需要通知的用户"));
  EXPECT_FALSE(w->grpAlarm->Visible());

  // Periodic page: hidden tab, every day, no end.
  EXPECT_FALSE(w->tsPeriodOption->TabVisible());
  // The periodic page is the last page of pgOption, present but with its tab hidden.
  EXPECT_EQ(w->pgOption->Pages(w->pgOption->PageCount() - 1), w->tsPeriodOption);
  EXPECT_TRUE(w->rdoEveryday->Checked());
  EXPECT_TRUE(w->pnDay->Visible());
  EXPECT_FALSE(w->pnWeek->Visible());
  EXPECT_FALSE(w->pnMonth->Visible());
  EXPECT_FALSE(w->pnEveryHour->Visible());
  EXPECT_EQ(w->rbEveryHour->Caption(), Gbk("每小时"));
  EXPECT_THAT(Items(w->cboDayofWeek),
              ElementsAre(Gbk("星期日"), Gbk("星期一"), Gbk("星期二"), Gbk("星期三"), Gbk("星期四"),
                          Gbk("星期五"), Gbk("星期六")));
  EXPECT_THAT(Items(w->cbo1Month_M2), ElementsAre(Gbk("第 1 个"), Gbk("第 2 个"), Gbk("第 3 个"),
                                                  Gbk("第 4 个"), Gbk("最后")));
  EXPECT_THAT(Items(w->cboDay1), ElementsAre(Gbk("周"), Gbk("月")));
  EXPECT_THAT(Items(w->cboDay_E2), ElementsAre(Gbk("加/减"), Gbk("第一天"), Gbk("最后一天")));
  struct {
    toolkit::SpinEdit* spin;
    int min, max;
  } ranges[] = {{w->meDay, 1, 999},       {w->meWeek, 1, 99},      {w->meMonth_M1, 1, 99},
                {w->meMonth_D, 1, 31},    {w->meMonth_M2, 1, 99},  {w->meCycleRang_2, 1, 999},
                {w->sePeriodHour, 0, 23}, {w->sePeriodMin, 0, 59}, {w->seDay1, -99, 99},
                {w->seDay2, -999, 999},   {w->seDay_B1, -99, 99},  {w->seDay_E2, -999, 999}};
  for (const auto& r : ranges) {
    EXPECT_EQ(r.spin->MinValue(), r.min) << r.spin->Name();
    EXPECT_EQ(r.spin->MaxValue(), r.max) << r.spin->Name();
  }
  EXPECT_EQ(w->edEveryHour->MaxLength(), 6);
  EXPECT_TRUE(w->rbCycleRang_1->Checked());
  EXPECT_EQ(w->rbCycleRang_3->Caption(), Gbk("退出日期"));
  EXPECT_EQ(w->lblPeriod11->Caption(), Gbk("开始日期"));
  EXPECT_FALSE(w->seDay1->Enabled()) << "rules start switched off";

  // Bottom panel and state.
  EXPECT_EQ(w->btnPeriod->Caption(), Gbk("周期性"));
  EXPECT_EQ(w->btnPeriod->Hint(), Gbk("周期性工作设置"));
  EXPECT_FALSE(w->btnPeriod->Down());
  EXPECT_TRUE(w->btnSpd->Visible());
  // btnSpd sits flush right of btnOk with the same top and height, so the two look like one split
  // button.
  EXPECT_EQ(w->btnSpd->Left(), w->btnOk->Left() + w->btnOk->Width());
  EXPECT_EQ(w->btnSpd->Top(), w->btnOk->Top());
  EXPECT_EQ(w->btnSpd->Height(), w->btnOk->Height());
  EXPECT_FALSE(w->btnOK01->Visible());
  EXPECT_FALSE(w->btnOK02->Visible());
  EXPECT_FALSE(w->btnOk->Glyph()->Empty()) << "the OK button shows the picture of btnOK02";
  EXPECT_EQ(w->miOKExit->Caption(), Gbk("处理后直接退出作业(&C)"));
  EXPECT_EQ(w->miOKNoExit->Caption(), Gbk("处理后并不退出作业(&B)"));
  EXPECT_TRUE(w->CloseAfterSubmit);
  EXPECT_TRUE(w->ShowExitChoice);
  EXPECT_EQ(w->ServerDbKind, 1) << "the job server's SQLType";
  EXPECT_TRUE(w->FirstPeriodSetup);
  EXPECT_EQ(w->NotifyReceivers, "");

  // Options of the schedule window.
  EXPECT_EQ(w->DateFields, "me01,spDate,edDate,meStartDate,meEndDate,edPrintDate");
  // 12 matches the environment entries 1 to 12 sent in each request.
  EXPECT_EQ(w->EnvironmentCount, 12);
  EXPECT_EQ(w->LookupFlags, 4);
  EXPECT_TRUE(w->LookupService.IsDispatch());
  EXPECT_EQ(w->MainMidas.ServerName(), "ReportCounterS.dmReportCounter");
  EXPECT_THAT(Texts(), IsEmpty());
}

// ---- Periodic runs on and off -------------------------------------------------------------------

TEST_F(BaseOptTest, PeriodicOnForcesRunModeTwoOffRestoresTheQueue) {
  TfrmOptTest* w = ShownWindow();
  // Sets the module's own required part; the schedule adds and removes its fields around it.
  w->SetRequiredFields("me01");
  w->me01->SetText("2024/05/17");
  PressPeriod(w);
  ASSERT_TRUE(w->btnPeriod->Down());
  EXPECT_TRUE(w->tsPeriodOption->TabVisible());
  EXPECT_EQ(w->pgOption->ActivePage(), w->tsPeriodOption);
  EXPECT_FALSE(w->grpGenTime->Enabled()) << "the run mode is fixed while periodic";
  EXPECT_TRUE(w->rdoExceptTime->Checked());
  EXPECT_TRUE(w->pnlTime->Enabled());
  // Periodic on starts the schedule today and copies the start date to the run date.
  EXPECT_EQ(w->meStartDate->Text(), TodayText());
  EXPECT_EQ(w->edDate->Text(), w->meStartDate->Text());
  EXPECT_EQ(w->ModuleRequired, "me01");
  // The kind's count field, the start date and the run date join the module's me01.
  EXPECT_THAT(RequiredNames(w), ElementsAre("meDay", "meStartDate", "edDate", "me01"));
  EXPECT_EQ(w->meDay->Color(), RequiredFieldColour);
  EXPECT_FALSE(w->FirstPeriodSetup);
  // The window grows to at least 538 by 424 while the periodic page is shown.
  EXPECT_GE(w->Width(), 538);
  EXPECT_GE(w->Height(), 424);

  PressPeriod(w);
  ASSERT_FALSE(w->btnPeriod->Down());
  EXPECT_FALSE(w->tsPeriodOption->TabVisible());
  EXPECT_EQ(w->pgOption->ActivePageIndex(), 0);
  EXPECT_TRUE(w->grpGenTime->Enabled());
  EXPECT_TRUE(w->rdoQueue->Checked());
  EXPECT_FALSE(w->pnlTime->Enabled());
  // Turning periodic off removes every schedule field and restores the normal colour, while the
  // module's me01 stays.
  EXPECT_THAT(RequiredNames(w), ElementsAre("me01")) << "every schedule field left the list";
  EXPECT_NE(w->meDay->Color(), RequiredFieldColour);
  EXPECT_NE(w->edDate->Color(), RequiredFieldColour);
  EXPECT_THAT(Texts(), IsEmpty());
}

TEST_F(BaseOptTest, EveryHourShowsItsPanelEveryDayHidesItAgain) {
  TfrmOptTest* w = ShownWindow();
  PressPeriod(w);
  w->rbEveryHour->SetChecked(true);
  EXPECT_TRUE(w->pnEveryHour->Visible());
  for (toolkit::Panel* p : {w->pnDay, w->pnWeek, w->pnMonth})
    EXPECT_FALSE(p->Visible()) << p->Name();
  // edEveryHour takes meDay's place as the kind's required field.
  EXPECT_THAT(RequiredNames(w), ElementsAre("edEveryHour", "meStartDate", "edDate"));
  w->rdoEveryday->SetChecked(true);
  EXPECT_TRUE(w->pnDay->Visible());
  EXPECT_FALSE(w->pnEveryHour->Visible());
  EXPECT_THAT(RequiredNames(w), ElementsAre("meDay", "meStartDate", "edDate"));
}

TEST_F(BaseOptTest, EachReleaseHasItsPeriodKindsAndNotificationControls) {
  // 9.0: every N hours and the completion notice with its recipients; 7.0: neither, the two
  // notification switches instead. The other kinds behave alike.
  struct {
    TModuleRelease release;
    bool hourly;    // rbEveryHour and its panel
    bool notice;    // chkNotify and btnNotify
    bool switches;  // grpAlarm shown
  } cases[] = {
      {TModuleRelease::Release90, true, true, false},
      {TModuleRelease::Release70, false, false, true},
  };
  for (const auto& c : cases) {
    TReleaseScope release(c.release);
    const std::string name = ReleaseName(c.release);
    TfrmOptTest* w = ShownWindow();
    // In 7.0 the hourly controls are not created at all, so FindComponent returns null rather than
    // a hidden control.
    for (const char* hourly : {"rbEveryHour", "pnEveryHour", "edEveryHour", "lblPeriod14"}) {
      EXPECT_EQ(w->FindComponent(hourly) != nullptr, c.hourly) << hourly << " in " << name;
    }
    EXPECT_EQ(w->rbEveryHour != nullptr, c.hourly) << name;
    for (const char* notice : {"chkNotify", "btnNotify"}) {
      EXPECT_EQ(w->FindComponent(notice) != nullptr, c.notice) << notice << " in " << name;
    }
    // grpAlarm and its two switches exist in both releases; only its visibility differs.
    ASSERT_NE(w->grpAlarm, nullptr);
    EXPECT_EQ(w->grpAlarm->Visible(), c.switches) << name;
    ASSERT_NE(w->chkAlarm, nullptr);
    ASSERT_NE(w->chkDsPager, nullptr);
    EXPECT_FALSE(w->chkAlarm->Checked()) << name;
    EXPECT_FALSE(w->chkDsPager->Checked()) << name;

    // The kinds both releases have give the same period and required fields.
    PressPeriod(w);
    struct {
      TQrRadioButton* kind;
      int spec;
      const char* first;
    } kinds[] = {{w->rdoEveryWeek, 1, "meWeek"},
                 {w->rdoEveryMonth, 2, "meMonth_M1"},
                 {w->rdoEveryday, 0, "meDay"}};
    for (const auto& k : kinds) {
      k.kind->SetChecked(true);
      // BuildPeriodSpec is called directly; element 0 of PeriodSpec is the kind code: 0 day, 1
      // week, 2 month.
      w->BuildPeriodSpec();
      EXPECT_EQ(w->PeriodSpec[0], Variant(k.spec)) << name;
      EXPECT_EQ(RequiredNames(w).front(), k.first) << name;
    }
    EXPECT_THAT(Texts(), IsEmpty()) << name;
  }
}

TEST_F(BaseOptTest, PeriodKindsAndRangesSetTheirRequiredFields) {
  TfrmOptTest* w = ShownWindow();
  w->SetRequiredFields("me01");
  w->me01->SetText("2024/05/17");
  PressPeriod(w);
  struct {
    TQrRadioButton* choice;
    toolkit::Panel* panel;  // null: the panel stays
    std::vector<std::string> required;
  } cases[] = {
      {w->rdoEveryWeek, w->pnWeek, {"me01", "meWeek", "meStartDate", "edDate"}},
      {w->rdoEveryMonth, w->pnMonth, {"me01", "meMonth_M1", "meMonth_D", "meStartDate", "edDate"}},
      {w->rdomonth_2, nullptr, {"me01", "meMonth_M2", "meStartDate", "edDate"}},
      {w->rdomonth_1, nullptr, {"me01", "meMonth_M1", "meMonth_D", "meStartDate", "edDate"}},
      {w->rbCycleRang_2,
       nullptr,
       {"me01", "meMonth_M1", "meMonth_D", "meStartDate", "meCycleRang_2", "edDate"}},
      {w->rbCycleRang_3,
       nullptr,
       {"me01", "meMonth_M1", "meMonth_D", "meStartDate", "meEndDate", "edDate"}},
      {w->rbCycleRang_1, nullptr, {"me01", "meMonth_M1", "meMonth_D", "meStartDate", "edDate"}},
      {w->rdoEveryday, w->pnDay, {"me01", "meDay", "meStartDate", "edDate"}},
  };
  for (const auto& c : cases) {
    c.choice->SetChecked(true);
    EXPECT_EQ(RequiredNames(w), c.required) << c.choice->Name();
    if (c.panel != nullptr) {
      EXPECT_TRUE(c.panel->Visible()) << c.choice->Name();
    }
  }
  // Typing into a range field chooses its range.
  w->meCycleRang_2->SetText("5");
  EXPECT_TRUE(w->rbCycleRang_2->Checked());
  EXPECT_EQ(w->RangeRequired, "meCycleRang_2");
  w->meEndDate->SetText("2024/12/31");
  EXPECT_TRUE(w->rbCycleRang_3->Checked());
  EXPECT_EQ(w->RangeRequired, "meEndDate");
}

TEST_F(BaseOptTest, TheModulesListAndTheScheduleListKeepEachOther) {
  TfrmOptTest* w = ShownWindow();
  w->SetRequiredFields("me01");
  w->me01->SetText("2024/05/17");
  PressPeriod(w);
  // The module replaces its own part: the schedule's entries stay.
  w->SetRequiredFields("me01;N,spDate;Y;1");
  EXPECT_EQ(w->RequiredFields, "me01;N,spDate;Y;1,meDay,meStartDate,edDate");
  // The schedule replaces its part: the module's entries stay with their flags.
  w->rdoEveryWeek->SetChecked(true);
  // After a kind change the schedule's entries follow me01, and spDate keeps its ";Y" flag.
  EXPECT_THAT(RequiredNames(w), ElementsAre("me01", "meWeek", "meStartDate", "edDate", "spDate"));
  EXPECT_NE(w->RequiredFields.find("spDate;Y"), std::string::npos) << w->RequiredFields;
}

TEST_F(BaseOptTest, WeeklyPeriodIsKeptAcrossOffAndOnWithTodayAsStart) {
  TfrmOptTest* w = ShownWindow();
  PressPeriod(w);
  w->rdoEveryWeek->SetChecked(true);
  w->meWeek->SetText("2");
  w->cboDayofWeek->SetItemIndex(1);
  w->meStartDate->SetText("2024/05/01");
  PressPeriod(w);
  PressPeriod(w);
  ASSERT_TRUE(w->btnPeriod->Down());
  EXPECT_TRUE(w->rdoEveryWeek->Checked());
  EXPECT_TRUE(w->pnWeek->Visible());
  EXPECT_FALSE(w->pnDay->Visible());
  EXPECT_EQ(w->meWeek->Text(), "2");
  EXPECT_EQ(w->cboDayofWeek->ItemIndex(), 1);
  // The kind and its settings survive off and on, but the start date resets to today instead of
  // 2024/05/01.
  EXPECT_EQ(w->meStartDate->Text(), TodayText());
  EXPECT_THAT(RequiredNames(w), ElementsAre("meWeek", "meStartDate", "edDate"));
}

// ---- Corrections on leaving a field -------------------------------------------------------------

TEST_F(BaseOptTest, FieldsAreCorrectedOnLeaving) {
  TfrmOptTest* w = ShownWindow();
  PressPeriod(w);
  struct {
    toolkit::WinControl* field;
    const char* handler;
    const char* typed;
    const char* kept;
  } cases[] = {
      {w->meDay, "meDayExit", "0", "1"},
      {w->meDay, "meDayExit", "", "1"},
      {w->meDay, "meDayExit", "7", "7"},
      {w->meWeek, "meDayExit", "x", "1"},
      {w->meMonth_M1, "meDayExit", "0", "1"},
      {w->meMonth_M2, "meDayExit", " ", "1"},
      {w->meCycleRang_2, "meDayExit", "0", "1"},
      {w->meMonth_D, "meMonth_DExit", "45", "31"},
      {w->meMonth_D, "meMonth_DExit", "32", "31"},
      {w->meMonth_D, "meMonth_DExit", "0", "1"},
      {w->meMonth_D, "meMonth_DExit", "31", "31"},
      {w->sePeriodHour, "sePeriodHourExit", "", "0"},
      {w->sePeriodMin, "sePeriodHourExit", "x", "0"},
      {w->sePeriodMin, "sePeriodHourExit", "5", "5"},
      {w->seDay1, "seDay_B1Exit", "", "0"},
      {w->seDay2, "seDay_B1Exit", "-", "0"},
      {w->seDay_B1, "seDay_B1Exit", "-3", "-3"},
      {w->seDay_B2, "seDay_B1Exit", "", "0"},
      {w->seDay_E1, "seDay_B1Exit", "a", "0"},
      {w->seDay_E2, "seDay_B1Exit", "", "0"},
      {w->edEveryHour, "edEveryHourExit", "", "1"},
      {w->edEveryHour, "edEveryHourExit", "0.0", "1"},
      {w->edEveryHour, "edEveryHourExit", "2.5", "2.5"},
  };
  // Each case first checks that the field's OnExit is the named handler, then sets the text and
  // calls the handler. Counts below 1 or unreadable become 1, day of month is clamped to 1–31, and
  // blank or unreadable times and offsets become 0 (-3 is kept). Hours that are empty or zero
  // become 1.
  for (const auto& c : cases) {
    const toolkit::Method exit = toolkit::GetMethodPropOf(c.field, "OnExit");
    EXPECT_EQ(exit.Name(), c.handler) << c.field->Name();
    toolkit::SetStrPropOf(c.field, "Text", c.typed);
    toolkit::CallHandler(exit, c.field);
    EXPECT_EQ(toolkit::GetStrPropOf(c.field, "Text"), c.kept) << c.field->Name() << " " << c.typed;
  }
}

TEST_F(BaseOptTest, EveryHourTakesDigitsAndOneDecimalPoint) {
  TfrmOptTest* w = ShownWindow();
  // The key is passed by reference, and a result of 0 means the key press is dropped.
  EXPECT_EQ(toolkit::GetMethodPropOf(w->edEveryHour, "OnKeyPress").Name(), "edEveryHourKeyPress");
  struct {
    const char* text;
    char key;
    char kept;
  } cases[] = {{"", '.', 0},    {"1", '.', '.'},   {"1.5", '.', 0}, {"1", 'a', 0},
               {"1", '7', '7'}, {"1", '\b', '\b'}, {"", '0', '0'},  {"1", '-', 0}};
  for (const auto& c : cases) {
    w->edEveryHour->SetText(c.text);
    char key = c.key;
    w->edEveryHourKeyPress(w->edEveryHour, key);
    EXPECT_EQ(key, c.kept) << c.text << " + " << c.key;
  }
}

TEST_F(BaseOptTest, EndDateBeforeTheStartIsRefusedAsDates) {
  TfrmOptTest* w = ShownWindow();
  PressPeriod(w);
  w->rbCycleRang_3->SetChecked(true);
  struct {
    const char* code;
    const char* start;
    const char* end;
    bool refused;
  } cases[] = {
      {"1", "2024/05/01", "2024/04/30", true},
      {"1", "2024/05/01", "2024/05/01", false},
      {"1", "2024/05/01", "", false},  // left to the required-field check
      // Month first: the text of the later date sorts first and the other way round.
      {"2", "05/01/2024", "12/31/2023", true},
      {"2", "12/31/2023", "05/01/2024", false},
      // Years of the Republic of China: year 99 is 2010, year 113 is 2024.
      {"4", "113/05/01", "99/12/31", true},
      {"4", "99/12/31", "113/05/01", false},
  };
  for (const auto& c : cases) {
    // Sys001 chooses the date order and Sys002 the separator; SystemInfo("") reloads them. The
    // masks are cleared so dates in every order can be typed.
    manager->counter->sysInfo = {{"Sys001", c.code}, {"Sys002", "/"}};
    w->SystemInfo("");
    for (toolkit::MaskEdit* e : {w->meStartDate, w->meEndDate}) e->SetEditMask("");
    w->meStartDate->SetText(c.start);
    w->meEndDate->SetText(c.end);
    dialogs.Clear();
    w->MessageCodes.clear();
    // Set true first, so a passing check has to reset CheckFailed to false.
    w->CheckFailed = true;
    w->meEndDateExit(w->meEndDate);
    EXPECT_EQ(w->CheckFailed, c.refused) << c.code << " " << c.start << " " << c.end;
    if (c.refused) {
      // The code names the end caption and then the start caption.
      EXPECT_EQ(w->MessageCodes, Gbk("E;100082;退出日期;开始日期; ")) << c.code;
      EXPECT_EQ(Texts(), std::vector<std::string>{Gbk("退出日期 before 开始日期")}) << c.code;
      EXPECT_EQ(w->ActiveControl(), w->meEndDate) << "the focus goes back to the end date";
    } else {
      EXPECT_THAT(Texts(), IsEmpty()) << c.code << " " << c.start << " " << c.end;
    }
  }
  // Another range choice: no check.
  manager->counter->sysInfo = {{"Sys001", "1"}, {"Sys002", "/"}};
  w->SystemInfo("");
  w->rbCycleRang_1->SetChecked(true);
  w->meStartDate->SetText("2024/05/01");
  dialogs.Clear();
  w->meEndDateExit(w->meEndDate);
  EXPECT_FALSE(w->CheckFailed);
  EXPECT_THAT(Texts(), IsEmpty());
}

TEST_F(BaseOptTest, EndDateCheckRunsBehindTheDateCheckOnLeaving) {
  TfrmOptTest* w = ShownWindow();
  PressPeriod(w);
  w->meStartDate->SetText("2024/05/01");
  w->meEndDate->SetText("2024/04/30");
  ASSERT_TRUE(w->rbCycleRang_3->Checked()) << "typing the end date chose it";
  const toolkit::Method exit = toolkit::GetMethodPropOf(w->meEndDate, "OnExit");
  // The end date's OnExit is the shared DateFieldExit, which runs the end-before-start rule after
  // its own date check.
  EXPECT_EQ(exit.Name(), "DateFieldExit");
  toolkit::CallHandler(exit, w->meEndDate);
  EXPECT_TRUE(w->CheckFailed);
  EXPECT_EQ(Texts(), std::vector<std::string>{Gbk("退出日期 before 开始日期")});
  // An end date that is no date: the date check speaks, the end-date rule does not.
  dialogs.Clear();
  w->meEndDate->SetText("2024/02/30");
  toolkit::CallHandler(exit, w->meEndDate);
  EXPECT_TRUE(w->CheckFailed);
  // For an impossible date such as Feb 30, MessageCodes ends with the ten characters "E;000005; ",
  // the date-check code, and no end-date code follows it.
  EXPECT_EQ(w->MessageCodes.substr(w->MessageCodes.size() - 10), "E;000005; ");
}

// ---- Completion notice --------------------------------------------------------------------------

TEST_F(BaseOptTest, FirstNoticeNamesTheUserLaterOnesKeepTheEditedDocument) {
  TfrmOptTest* w = ShownWindow();
  w->chkNotify->Click();  // a click toggles the box
  ASSERT_TRUE(w->chkNotify->Checked());
  EXPECT_TRUE(w->btnNotify->Enabled());
  // The first check builds a single-receiver document for the current user 796.
  EXPECT_EQ(w->NotifyReceivers, SingleReceiverDocument("796"));
  w->chkNotify->Click();
  EXPECT_FALSE(w->btnNotify->Enabled());
  EXPECT_EQ(w->NotifyReceivers, SingleReceiverDocument("796")) << "unchecking keeps the document";
  const std::string edited =
      "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"797\" Name=\"\" Type=\"5\" "
      "Msg=\"YNN\"/></Root>";
  // A document already in the window is kept when the box is checked again; only the first check
  // builds one.
  w->NotifyReceivers = edited;
  w->chkNotify->Click();
  EXPECT_EQ(w->NotifyReceivers, edited);
}

// The counter service answering the settings queries by their SQL text.
class SettingsCounter : public scripted::Counter {
 public:
  std::map<std::string, Variant> answers;
  SettingsCounter() {
    Method("GetCounter", [this](automation::CallArgs a) {
      // Answers by the SQL text in a[1][0]; an unknown query gets an empty Variant.
      auto it = answers.find(a[1][0].AsAnsi());
      return it == answers.end() ? Variant() : it->second;
    });
  }
};

TEST_F(BaseOptTest, RecipientsButtonRunsTheDialogWithThePortalSettings) {
  auto counter = std::make_shared<SettingsCounter>();
  counter->sysInfo = manager->counter->sysInfo;
  // The key must match the sent SQL exactly, including the trailing space.
  counter->answers["SELECT MA003 FROM QRNINTMA WHERE MA001='StartupPortal' "] =
      VarArrayOf({VarArrayOf({"N"})});
  counter->answers["SELECT MA003 FROM QRNINTMA WHERE MA001='Portal WS' "] =
      VarArrayOf({VarArrayOf({"http://portal:8080/ws"})});
  manager->counter = counter;
  // Each Then queues the result and the actions for the next modal dialog, and Shown() lists the
  // classes of the dialogs opened.
  toolkit::ScriptedModalRunner modal;
  TfrmOptTest* w = ShownWindow();
  w->chkNotify->Click();
  const std::string first = w->NotifyReceivers;

  // Cancel: the document stays.
  std::string seen[3];
  modal.Then([&seen](toolkit::Form& form) {
    auto& dialog = dynamic_cast<TfrmNotify&>(form);
    seen[0] = dialog.PortalStartup;
    seen[1] = dialog.PortalService;
    // Row 1 of the grid shows the first receiver, 796 from the window's document.
    seen[2] = dialog.grReceive->Cells(0, 1);
    return toolkit::mrCancel;
  });
  w->btnNotifyClick(w->btnNotify);
  EXPECT_EQ(w->PortalStartup, "N");
  EXPECT_EQ(w->PortalService, "http://portal:8080/ws");
  EXPECT_EQ(seen[0], "N");
  EXPECT_EQ(seen[1], "http://portal:8080/ws");
  EXPECT_EQ(seen[2], "796") << "the dialog opens on the window's document";
  EXPECT_EQ(w->NotifyReceivers, first);
  const auto calls = counter->CallsOf("GetCounter");
  // One SIMPLESQL query for each setting, both reading MA003.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args[0], Variant("SIMPLESQL"));
  EXPECT_EQ(calls[0].args[1][1], Variant("MA003"));

  // OK: the dialog's document comes back; empty setting answers keep what was read.
  counter->answers.clear();
  std::string answered;
  modal.Then([&answered](toolkit::Form& form) {
    auto& dialog = dynamic_cast<TfrmNotify&>(form);
    dialog.grReceive->SetCells(0, 1, "797");
    // BitBtn1 builds the dialog's Receivers from the grid, and the window takes that document
    // after mrOk.
    dialog.BitBtn1->Click();
    answered = dialog.Receivers;
    return toolkit::mrOk;
  });
  w->btnNotifyClick(w->btnNotify);
  EXPECT_EQ(w->PortalStartup, "N");
  EXPECT_EQ(w->PortalService, "http://portal:8080/ws");
  EXPECT_EQ(modal.Shown(), (std::vector<std::string>{"TfrmNotify", "TfrmNotify"}));
  EXPECT_FALSE(answered.empty());
  EXPECT_EQ(w->NotifyReceivers, answered);
  EXPECT_THAT(w->NotifyReceivers, ::testing::HasSubstr("ID=\"797\""));
}

// ---- Relative-date rules ------------------------------------------------------------------------

TEST_F(BaseOptTest, OneRulePerDateOptionOfTheModule) {
  TfrmOptTest* w = ShownWindow();
  PressPeriod(w);
  EXPECT_THAT(Items(w->cbocondition), ElementsAre(Gbk("单据日期"), Gbk("日期范围")));
  // Initially, the single-date rule is "1", the name, "N" and four zeros. The range rule is "0",
  // the name, then the begin and the end each as "N" with four zeros. Both end in "D".
  EXPECT_THAT(
      w->PeriodRules,
      ElementsAre("1" + F + "me01" + F + "N" + F + "0" + F + "0" + F + "0" + F + "0" + F + "D",
                  "0" + F + "spDate" + F + "N" + F + "0" + F + "0" + F + "0" + F + "0" + F + "N" +
                      F + "0" + F + "0" + F + "0" + F + "0" + F + "D"));
  EXPECT_TRUE(w->gbDynamicFields->Enabled());
  EXPECT_EQ(w->cbocondition->ItemIndex(), 0);
  EXPECT_TRUE(w->pnEdit->Visible());
  EXPECT_FALSE(w->pnSp->Visible());

  // Switching the single date's rule on enables its controls and stores it.
  w->edChangeDate->Click();  // a click toggles the box
  EXPECT_TRUE(w->seDay1->Enabled());
  EXPECT_TRUE(w->seDay2->Enabled());
  // Entering the control is required for the edits below to be stored.
  w->seDay1Enter(w->seDay1);
  w->seDay1->SetText("1");
  w->cboDay1->SetItemIndex(1);
  w->cboDay2->SetItemIndex(1);
  w->cboDay2Change(w->cboDay2);
  // With cboDay2 on its second item, which gives a fixed day rather than plus/minus, seDay2 is
  // disabled.
  EXPECT_FALSE(w->seDay2->Enabled()) << "days count only for plus/minus";
  EXPECT_EQ(w->PeriodRules[0],
            "1" + F + "me01" + F + "Y" + F + "1" + F + "1" + F + "1" + F + "0" + F + "D");

  // The range rule shows in its own panel; its begin and end switch on separately.
  w->cbocondition->SetItemIndex(1);
  w->cboconditionChange(w->cbocondition);
  EXPECT_FALSE(w->RuleEditing);
  EXPECT_TRUE(w->pnSp->Visible());
  EXPECT_FALSE(w->pnEdit->Visible());
  EXPECT_FALSE(w->seDay_B1->Enabled());
  w->spChangeDate_E->SetChecked(true);
  EXPECT_TRUE(w->seDay_E1->Enabled());
  EXPECT_FALSE(w->seDay_B1->Enabled());
  // The range's controls share one Enter handler; the sender here is cboDay_E2.
  w->seDay_B1Enter(w->cboDay_E2);
  w->cboDay_E2->SetItemIndex(2);
  w->cboDay_E2Change(w->cboDay_E2);
  EXPECT_EQ(w->PeriodRules[1], "0" + F + "spDate" + F + "N" + F + "0" + F + "0" + F + "0" + F +
                                   "0" + F + "Y" + F + "0" + F + "0" + F + "2" + F + "0" + F + "D");

  // Back to the first rule: its controls show it as stored.
  w->cbocondition->SetItemIndex(0);
  w->cboconditionChange(w->cbocondition);
  EXPECT_TRUE(w->edChangeDate->Checked());
  EXPECT_EQ(w->seDay1->Text(), "1");
  EXPECT_EQ(w->cboDay1->ItemIndex(), 1);
  EXPECT_EQ(w->cboDay2->ItemIndex(), 1);
  EXPECT_FALSE(w->seDay2->Enabled());
  EXPECT_EQ(w->PeriodRules[0],
            "1" + F + "me01" + F + "Y" + F + "1" + F + "1" + F + "1" + F + "0" + F + "D");
  // Changes made without entering a rule control are not stored.
  w->seDay1->SetText("5");
  // Token 4 is the seDay1 value, still "1", because this edit came without an Enter.
  EXPECT_EQ(GetToken(w->PeriodRules[0], F, 4), "1");
}

TEST_F(BaseOptTest, OnlySystemDateFieldsGiveNoRules) {
  opttest::WindowShape shape;
  shape.noDateOptions = true;
  TfrmOptTest* w = ShownWindow(shape);
  // Without module date options only the schedule's own fields remain, so no rule is offered and
  // the group is disabled.
  EXPECT_EQ(w->DateFields, "edDate,meStartDate,meEndDate,edPrintDate");
  PressPeriod(w);
  EXPECT_EQ(w->cbocondition->Items()->Count(), 0);
  EXPECT_THAT(w->PeriodRules, IsEmpty());
  EXPECT_FALSE(w->gbDynamicFields->Enabled());
  EXPECT_FALSE(w->pnEdit->Visible());
  EXPECT_FALSE(w->pnSp->Visible());
}

// ---- First-run preview --------------------------------------------------------------------------

// The system page shows the first run the job server makes of the request the window sends:
// the same choices go through the page's preview and through the request, whose first run is
// computed as the server computes it when it takes the job (from the period part and the run
// moment, entry 11). Every few hours runs from the moment of assembly, or from the first moment
// (00:00) of a later start date whatever the run time; other periods on their first date at the
// run time; a first run already due is made at once.
TEST_F(BaseOptTest, SystemPageShowsTheServersFirstRun) {
  // Marks cases whose first run is the moment the page is shown rather than a fixed date.
  constexpr int kNow = -1;  // the moment the page is shown
  const struct {
    const char* what;
    std::function<void(TfrmOptTest*)> choose;
    double start;  // the start date
    int hour, minute;
    double day;  // the first run expected: a date, or kNow
    int runHour, runMinute;
  } cases[] = {
      {"every 4 hours from today, with a run time",
       [](TfrmOptTest* w) {
         w->rbEveryHour->SetChecked(true);
         w->edEveryHour->SetText("4");
       },
       automation::Today(), 23, 30, kNow, 0, 0},
      {"every 4 hours from tomorrow",
       [](TfrmOptTest* w) {
         w->rbEveryHour->SetChecked(true);
         w->edEveryHour->SetText("4");
       },
       automation::Today() + 1, 8, 0, automation::Today() + 1, 0, 0},
      {"every 1.5 hours from a start three days on, with a run time",
       [](TfrmOptTest* w) {
         w->rbEveryHour->SetChecked(true);
         w->edEveryHour->SetText("1.5");
       },
       automation::Today() + 3, 22, 45, automation::Today() + 3, 0, 0},
      {"every 4 hours from a start in the past",
       [](TfrmOptTest* w) {
         w->rbEveryHour->SetChecked(true);
         w->edEveryHour->SetText("4");
       },
       automation::EncodeDate(2024, 5, 1), 6, 0, kNow, 0, 0},
      {"every week on Monday from a later start",
       [](TfrmOptTest* w) {
         w->rdoEveryWeek->SetChecked(true);
         w->cboDayofWeek->SetItemIndex(1);
       },
       automation::EncodeDate(2099, 5, 1), 6, 30, automation::EncodeDate(2099, 5, 4), 6, 30},
      {"every 2 days from a later start",
       [](TfrmOptTest* w) {
         w->rdoEveryday->SetChecked(true);
         w->meDay->SetText("2");
       },
       automation::Today() + 2, 5, 5, automation::Today() + 2, 5, 5},
      {"every week from a start in the past, already due",
       [](TfrmOptTest* w) {
         w->rdoEveryWeek->SetChecked(true);
         w->cboDayofWeek->SetItemIndex(3);
       },
       automation::EncodeDate(2024, 5, 1), 6, 0, kNow, 0, 0},
  };
  // Moments compared to the minute; a moment of "now" may have moved on by one.
  auto minutes = [](double moment) { return std::llround(moment * 1440.0); };
  for (const auto& c : cases) {
    TfrmOptTest* w = ShownWindow();
    w->me01->SetText("2099/05/17");
    w->spDate->edBegin()->SetText("2099/01/01");
    w->spDate->edFinal()->SetText("2099/01/31");
    w->CloseAfterSubmit = false;
    PressPeriod(w);
    c.choose(w);
    w->meStartDate->SetText(FormatDateSep(1, "/", c.start));
    w->sePeriodHour->SetText(std::to_string(c.hour));
    w->sePeriodMin->SetText(std::to_string(c.minute));
    w->pgOption->SetActivePage(w->tsOption2);
    const double shownAt = automation::Now();
    // Showing the system page computes the preview into edDate, edHour and edMin. Every 4 hours
    // from tomorrow with 08:00 shows tomorrow at 00:00, and every week on Monday from 2099-05-01
    // shows 2099-05-04 06:30.
    w->pgOptionChange(w->pgOption);
    const double day = ParseDateSep(w->edDate->Text(), 1, "/");
    ASSERT_GT(day, 0) << c.what << ": " << w->edDate->Text();
    const double shown =
        day + (std::stoi(w->edHour->Text()) * 60 + std::stoi(w->edMin->Text())) / 1440.0;
    if (c.day == kNow) {
      EXPECT_LE(std::llabs(minutes(shown) - minutes(shownAt)), 1) << c.what;
    } else {
      EXPECT_EQ(minutes(shown), minutes(c.day + (c.runHour * 60 + c.runMinute) / 1440.0))
          << c.what << ": " << w->edDate->Text() << " " << w->edHour->Text() << ":"
          << w->edMin->Text();
    }

    // The request the window sends, and its first run as the server takes it.
    w->btnOk->Click();
    const Variant request = jobServer->LastRequest();
    ASSERT_TRUE(request.IsArray()) << c.what;
    const Variant& period = request[3];
    TRunSchedule schedule;
    // The request's period part is turned back into a TRunSchedule: the spec goes back to GBK and
    // "HH:MM" is split at positions 0 and 3. The start date comes from element 0 of the range.
    schedule.Period = VarWideToAnsi(period[2], 936);
    const std::string time = VarToStr(period[1]);
    schedule.Hour = std::stoi(time.substr(0, 2));
    schedule.Minute = std::stoi(time.substr(3, 2));
    schedule.StartDate = VarToStr(period[3][0]);
    const double taken = automation::Now();
    const double first = FirstRunMoment(schedule, request[0][11].AsDate());
    ASSERT_GT(first, 0) << c.what;
    // The server's first run, passed through RunMadeAt with the moment the job was taken, must
    // match the shown moment exactly, or within a minute for cases that run now.
    EXPECT_LE(std::llabs(minutes(RunMadeAt(first, taken)) - minutes(shown)), c.day == kNow ? 1 : 0)
        << c.what;
  }
}

// ---- Scheme paths, rights, lookups, closing -----------------------------------------------------

TEST_F(BaseOptTest, SchemePathsListTheModulesControls) {
  TfrmOptTest* w = ShownWindow();
  // Each entry is control.property followed by ";", including a trailing one.
  EXPECT_EQ(w->SchemePaths, "me01.text;spDate.style;cbo1.itemindex;chk1.checked;");
  EXPECT_TRUE(w->pnlCondition->Visible());
  const auto calls = jobServer->CallsOf("GetPower");
  ASSERT_EQ(calls.size(), 1u);
  // Rights are asked for once, with the database, the user, the module and an empty fourth
  // element.
  EXPECT_EQ(calls[0].args[0], VarArrayOf({"SYSDB", "796", "QZLB27", ""}));
  EXPECT_TRUE(w->LookupRightA);
  EXPECT_TRUE(w->LookupRightB);

  opttest::WindowShape bare;
  bare.bareFirstPage = true;
  // A first page with nothing to store gives empty SchemePaths and hides the scheme panel.
  TfrmOptTest* empty = ShownWindow(bare);
  EXPECT_EQ(empty->SchemePaths, "");
  EXPECT_FALSE(empty->pnlCondition->Visible()) << "nothing to store: no scheme panel";
}

TEST_F(BaseOptTest, UnreadableRightsAreRecorded) {
  // With no rights Variant and SQL type 0, the window records E;-1 and keeps ServerDbKind 0
  // without showing a dialog.
  jobServer->rights = Variant();
  jobServer->sqlType = 0;
  TfrmOptTest* w = ShownWindow();
  EXPECT_NE(w->MessageCodes.find("E;-1; "), std::string::npos) << w->MessageCodes;
  EXPECT_EQ(w->ServerDbKind, 0);
  EXPECT_THAT(Texts(), IsEmpty()) << "nothing is shown";
}

TEST_F(BaseOptTest, DatePickerServesTheScheduleDates) {
  manager->lookup->pickedDay = "20240506";
  TfrmOptTest* w = ShownWindow();
  PressPeriod(w);
  for (toolkit::MaskEdit* date : {w->meStartDate, w->meEndDate}) {
    // F2 opens the date lookup, whose yyyymmdd answer "20240506" is written as 2024/05/06.
    w->HandleLookupKey(toolkit::VK_F2, date);
    EXPECT_EQ(date->Text(), "2024/05/06") << date->Name();
  }
  manager->lookup->pickedDay = "";
  w->meStartDate->SetText("2024/05/01");
  w->HandleLookupKey(toolkit::VK_F2, w->meStartDate);
  EXPECT_EQ(w->meStartDate->Text(), "2024/05/01") << "nothing picked: the date stays";
}

TEST_F(BaseOptTest, CancelClosesWithStatusTwo) {
  TfrmOptTest* w = ShownWindow();
  QPointer<TfrmOptTest> alive(w);
  w->btnCancel->Click();
  // Cancel sets JobStatus 2, and the window is gone once events are processed.
  EXPECT_EQ(w->JobStatus, 2);
  toolkit::ProcessMessages();
  EXPECT_TRUE(alive.isNull()) << "the window went";
}

TEST_F(BaseOptTest, SaveButtonAsksForTheNameAndSaves) {
  toolkit::ScriptedModalRunner modal;
  TfrmOptTest* w = ShownWindow();
  w->me01->SetText("2024/05/17");
  // Cancel: nothing saved, the list not loaded again.
  const int loads = jobServer->CountOf("LoadTable");
  // No script is queued for this first dialog, and the test expects no save and no reload.
  w->btnInsertClick(w->FindComponent("btnInsert"));
  EXPECT_EQ(jobServer->CountOf("InsertConTable"), 0);
  EXPECT_EQ(jobServer->CountOf("LoadTable"), loads);
  // A name: saved with the window's scheme paths, the list loaded again.
  modal.Then([](toolkit::Form& form) {
    toolkit::SetStrPropOf(form.FindComponent("edConName"), "Text", "Mine");
    return toolkit::mrOk;
  });
  w->btnInsertClick(w->FindComponent("btnInsert"));
  const auto saves = jobServer->CallsOf("InsertConTable");
  ASSERT_EQ(saves.size(), 1u);
  // The save passes the typed name as element 0 and the window's SchemePaths as element 4, then
  // reloads the list once.
  EXPECT_EQ(saves[0].args[0][0], Variant("Mine"));
  EXPECT_EQ(saves[0].args[0][4], Variant(w->SchemePaths));
  EXPECT_EQ(jobServer->CountOf("LoadTable"), loads + 1);
  EXPECT_EQ(modal.Shown(), (std::vector<std::string>{"TfrmGeneCondition", "TfrmGeneCondition"}));
}

}  // namespace
