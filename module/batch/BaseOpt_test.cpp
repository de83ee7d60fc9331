// The schedule option window: its controls and defaults, periodic runs on and off, the period
// kinds and ranges with their required fields, the relative-date rules, the corrections on
// leaving a field, the completion notice, the scheme paths and the rights.
#include "batch/BaseOpt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "automation/DateTime.h"
#include "controls/F2Button.h"
#include "controls/GSpdBtn.h"
#include "support/LibStrs.h"
#include "testdata/OptTestWindow.h"
#include "xml/XmlUtils.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;
using opttest::BaseOptTest;
using opttest::TfrmOptTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string F(1, '\x03');  // field mark of a date rule

std::string TodayText() {
  return FormatDateSep(1, "/", automation::Today());
}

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
  EXPECT_EQ(w->EnvironmentCount, 12);
  EXPECT_EQ(w->LookupFlags, 4);
  EXPECT_TRUE(w->LookupService.IsDispatch());
  EXPECT_EQ(w->MainMidas.ServerName(), "ReportCounterS.dmReportCounter");
  EXPECT_THAT(Texts(), IsEmpty());
}

}  // namespace
