// The run preview of the periodic page: the first ten run moments and the rule in one sentence
// follow every change of the period, run time, start and range at once, show nothing while a
// value cannot be read, are the runs of the request the window sends, and speak the interface
// language of the packs. Pictures of the page with a weekly and a monthly rule are saved under
// build/pictures/ to be looked at.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "automation/DateTime.h"
#include "batch/BaseOpt.h"
#include "localisation/testdata/TestInstallation.h"
#include "os/CodePage.h"
#include "support/LibStrs.h"
#include "support/RunPreview.h"
#include "testdata/OptTestWindow.h"
#include "toolkit/Events.h"
#include "toolkit/Memo.h"
#include "toolkit/WindowPicture.h"

namespace {

using automation::Variant;
using opttest::BaseOptTest;
using opttest::TfrmOptTest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// An installation in the interface language with the product's language packs.
class PreviewTest : public BaseOptTest {
 protected:
  std::unique_ptr<TestInstallation> Install(const std::string& ui) {
    auto installation = std::make_unique<TestInstallation>(ui, "936", ui == "437" ? "437" : "936");
    std::filesystem::copy(std::filesystem::path(QZLB27_SOURCE_DIR) / "data" / "MultiLanguage",
                          installation->Root() + "MultiLanguage",
                          std::filesystem::copy_options::recursive);
    return installation;
  }
  // The periodic page of a shown window, switched on.
  TfrmOptTest* PeriodicWindow() {
    TfrmOptTest* w = ShownWindow();
    PressPeriod(w);
    EXPECT_TRUE(w->btnPeriod->Down());
    return w;
  }
};

// The moments the page lists, in order (two columns of five, read downwards).
std::vector<std::string> Moments(TfrmOptTest* w) {
  std::vector<std::string> left, right;
  for (const std::string& line : w->meNextRuns->Lines()->Lines()) {
    const size_t gap = line.find("      ");
    left.push_back(line.substr(0, gap));
    if (gap != std::string::npos) right.push_back(line.substr(line.find_first_not_of(' ', gap)));
  }
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

std::string Sentence(TfrmOptTest* w) {
  return w->meRunText->Text();
}

// The user's choice of an item: the handler the form binds runs, as when the list is used.
void Choose(toolkit::ComboBox* list, int index) {
  list->SetItemIndex(index);
  toolkit::CallHandler(toolkit::GetMethodPropOf(list, "OnChange"), list);
}

// Text typed into a field: what it shows, then the key's release as the form binds it (an
// emptied counter raises no OnChange).
void Type(toolkit::WinControl* field, const std::string& text) {
  toolkit::SetStrPropOf(field, "Text", text);
  toolkit::Word key = 8;
  toolkit::KeyEvent{toolkit::GetMethodPropOf(field, "OnKeyUp")}(field, key, toolkit::ShiftState{});
}

std::string MomentText(double moment) {
  int hour = 0, minute = 0, second = 0, ms = 0;
  automation::DecodeTime(moment, hour, minute, second, ms);
  char time[8];
  std::snprintf(time, sizeof time, "%.2d:%.2d", hour, minute);
  return FormatDateSep(1, "/", moment) + " " + time;
}

TEST_F(PreviewTest, FollowsEveryChangeOfThePeriodAtOnce) {
  auto installation = Install("936");
  TfrmOptTest* w = PeriodicWindow();
  EXPECT_EQ(Moments(w).size(), 10u) << "every day from today, no end";
  EXPECT_FALSE(Sentence(w).empty());

  w->meStartDate->SetText("2099/05/01");
  EXPECT_THAT(Moments(w), ElementsAre("2099/05/01 00:00", "2099/05/02 00:00", "2099/05/03 00:00",
                                      "2099/05/04 00:00", "2099/05/05 00:00", "2099/05/06 00:00",
                                      "2099/05/07 00:00", "2099/05/08 00:00", "2099/05/09 00:00",
                                      "2099/05/10 00:00"));
  w->sePeriodHour->SetText("6");
  w->meDay->SetText("3");
  EXPECT_EQ(Moments(w)[1], "2099/05/04 06:00");
  EXPECT_EQ(Sentence(w), Gbk("每 3 天 06:00 运行，自 2099/05/01 起，没有退出日期"));

  // Every 2 weeks on Monday from a Friday, ending after 3 runs: three are listed.
  w->rdoEveryWeek->SetChecked(true);
  w->meWeek->SetText("2");
  Choose(w->cboDayofWeek, 1);
  w->rbCycleRang_2->SetChecked(true);
  w->meCycleRang_2->SetText("3");
  EXPECT_THAT(Moments(w), ElementsAre("2099/05/11 06:00", "2099/05/25 06:00", "2099/06/08 06:00"));
  EXPECT_EQ(Sentence(w), Gbk("每 2 周的星期一 06:00 运行，自 2099/05/01 起，共 3 次"));

  // Day 31 of every month: the last days of the shorter months; the end date shortens the list.
  w->rdoEveryMonth->SetChecked(true);
  w->rdomonth_1->SetChecked(true);
  w->meMonth_D->SetText("31");
  w->sePeriodMin->SetText("30");
  w->meStartDate->SetText("2099/01/31");
  w->meEndDate->SetText("2099/06/29");
  EXPECT_TRUE(w->rbCycleRang_3->Checked()) << "typing an end date chooses it";
  EXPECT_THAT(Moments(w), ElementsAre("2099/01/31 06:30", "2099/02/28 06:30", "2099/03/31 06:30",
                                      "2099/04/30 06:30", "2099/05/31 06:30"));
  EXPECT_EQ(Sentence(w), Gbk("每月的 31 日 06:30 运行，自 2099/01/31 起，至 2099/06/29 止"));

  // The last Friday of every 2 months.
  w->rdomonth_2->SetChecked(true);
  w->meMonth_M2->SetText("2");
  Choose(w->cbo1Month_M2, 4);
  Choose(w->cbo2Month_M2, 5);
  w->rbCycleRang_1->SetChecked(true);
  EXPECT_THAT(Moments(w), ::testing::Contains("2099/04/24 06:30"));
  EXPECT_EQ(Moments(w).front(), "2099/02/27 06:30");
  EXPECT_EQ(Sentence(w), Gbk("每 2 个月的最后星期五 06:30 运行，自 2099/01/31 起，没有退出日期"));

  // Every 2 hours from now.
  w->rbEveryHour->SetChecked(true);
  w->edEveryHour->SetText("2");
  w->meStartDate->SetText(FormatDateSep(1, "/", automation::Today()));
  const std::vector<std::string> hourly = Moments(w);
  ASSERT_EQ(hourly.size(), 10u);
  const double now = automation::Now();
  EXPECT_LE(std::abs(ParseDateSep(hourly[0].substr(0, 10), 1, "/") +
                     (std::stoi(hourly[0].substr(11, 2)) * 60 + std::stoi(hourly[0].substr(14))) /
                         1440.0 -
                     now),
            2.0 / 1440)
      << hourly[0];
  EXPECT_EQ(Sentence(w), Gbk("每 2 小时运行，自 ") + FormatDateSep(1, "/", automation::Today()) +
                             Gbk(" 起，没有退出日期"));
}

// While no run can be shown, the list says why in the user's language (the pack's texts) and
// the sentence is empty while the rule cannot be read; nothing is shown as a message.
TEST_F(PreviewTest, SaysWhyWhileThereIsNoRunToShow) {
  auto installation = Install("437");
  TfrmOptTest* w = PeriodicWindow();
  w->rdoEveryWeek->SetChecked(true);
  w->meStartDate->SetText("2099/05/01");
  ASSERT_EQ(Moments(w).size(), 10u);
  struct {
    const char* what;
    std::function<void()> spoil, mend;
    const char* reason;
  } cases[] = {
      {"start date not a date", [&] { w->meStartDate->SetText("2099/02/30"); },
       [&] { w->meStartDate->SetText("2099/05/01"); }, "No runs: enter a start date"},
      {"start date empty", [&] { w->meStartDate->SetText(""); },
       [&] { w->meStartDate->SetText("2099/05/01"); }, "No runs: enter a start date"},
      {"weeks emptied", [&] { Type(w->meWeek, ""); }, [&] { w->meWeek->SetText("1"); },
       "No runs: the interval of the period must be a whole number of at least 1"},
      {"run time not a number", [&] { w->sePeriodHour->SetText("x"); },
       [&] { w->sePeriodHour->SetText("0"); },
       "No runs: the run time must lie between 00:00 and 23:59"},
      {"end date before the start",
       [&] {
         w->rbCycleRang_3->SetChecked(true);
         w->meEndDate->SetText("2099/04/01");
       },
       [&] { w->rbCycleRang_1->SetChecked(true); },
       "No runs: the end date is not a date or lies before the start date"},
      {"an end date before the first run",
       [&] {
         w->rbCycleRang_3->SetChecked(true);
         w->meEndDate->SetText("2099/05/02");
       },
       [&] { w->rbCycleRang_1->SetChecked(true); },
       "No runs: no run falls between the start date and the end date"},
      {"every 0 hours",
       [&] {
         w->rbEveryHour->SetChecked(true);
         w->edEveryHour->SetText("0");
       },
       [&] { w->rdoEveryWeek->SetChecked(true); },
       "No runs: the hours between runs must be at least 1/60 (one minute) and at most 8784 (366 "
       "days)"},
      {"every 99999 hours",
       [&] {
         w->rbEveryHour->SetChecked(true);
         w->edEveryHour->SetText("99999");
       },
       [&] { w->rdoEveryWeek->SetChecked(true); },
       "No runs: the hours between runs must be at least 1/60 (one minute) and at most 8784 (366 "
       "days)"},
  };
  for (const auto& c : cases) {
    c.spoil();
    EXPECT_EQ(w->meNextRuns->Text(), c.reason) << c.what;
    // A rule that can be read is still said; one that cannot, is not.
    if (std::string(c.what) != "an end date before the first run") {
      EXPECT_EQ(Sentence(w), "") << c.what;
    }
    EXPECT_THAT(Texts(), IsEmpty()) << c.what << ": no message";
    c.mend();
    EXPECT_EQ(Moments(w).size(), 10u) << c.what;
  }
  PressPeriod(w);
  EXPECT_EQ(w->meNextRuns->Text(), "") << "periodic runs off";
  EXPECT_EQ(Sentence(w), "");
}

// A number typed beyond a field's limits is previewed as the field will keep it when it is
// left (held to its limits), not as typed: every 99999 days is every 999 days.
TEST_F(PreviewTest, FollowsTheValueTheFieldWillKeep) {
  auto installation = Install("437");
  TfrmOptTest* w = PeriodicWindow();
  w->meStartDate->SetText("2099/05/01");
  struct {
    const char* what;
    std::function<void()> type;
    std::vector<std::string> first;
    const char* sentence;
  } cases[] = {
      {"days over their limit", [&] { w->meDay->SetText("99999"); },
       {"2099/05/01 00:00", "2102/01/25 00:00"},
       "Every 999 days at 00:00, from 2099/05/01, no end date"},
      {"days 0", [&] { w->meDay->SetText("0"); }, {"2099/05/01 00:00", "2099/05/02 00:00"},
       "Every day at 00:00, from 2099/05/01, no end date"},
      {"a run hour over 23", [&] { w->sePeriodHour->SetText("77"); },
       {"2099/05/01 23:00", "2099/05/02 23:00"},
       "Every day at 23:00, from 2099/05/01, no end date"},
      {"no runs", [&] {
         w->rbCycleRang_2->SetChecked(true);
         w->meCycleRang_2->SetText("0");
       },
       {"2099/05/01 23:00"}, "Every day at 23:00, from 2099/05/01, once"},
  };
  for (const auto& c : cases) {
    c.type();
    const std::vector<std::string> moments = Moments(w);
    ASSERT_GE(moments.size(), c.first.size()) << c.what;
    EXPECT_EQ(std::vector<std::string>(moments.begin(), moments.begin() + c.first.size()),
              c.first)
        << c.what;
    EXPECT_EQ(Sentence(w), c.sentence) << c.what;
  }
}

// What the page lists is what the request it sends makes the job server run: the period array
// of the request read back gives the same moments.
TEST_F(PreviewTest, ListsTheRunsOfTheRequestSent) {
  auto installation = Install("437");
  TfrmOptTest* w = PeriodicWindow();
  w->me01->SetText("2099/05/17");
  w->spDate->edBegin()->SetText("2099/01/01");
  w->spDate->edFinal()->SetText("2099/01/31");
  w->rdoEveryMonth->SetChecked(true);
  w->rdomonth_1->SetChecked(true);
  w->meMonth_M1->SetText("2");
  w->meMonth_D->SetText("30");
  w->sePeriodHour->SetText("23");
  w->sePeriodMin->SetText("5");
  w->meStartDate->SetText("2099/01/15");
  w->rbCycleRang_2->SetChecked(true);
  w->meCycleRang_2->SetText("7");
  const std::vector<std::string> shown = Moments(w);
  w->btnOk->Click();
  const Variant request = jobServer->LastRequest();
  ASSERT_TRUE(request.IsArray()) << ::testing::PrintToString(Texts());
  const Variant& period = request[3];
  TRunSchedule schedule;
  schedule.Period = VarWideToAnsi(period[2], 936);
  const std::string time = VarToStr(period[1]);
  schedule.Hour = std::stoi(time.substr(0, 2));
  schedule.Minute = std::stoi(time.substr(3, 2));
  schedule.StartDate = VarToStr(period[3][0]);
  schedule.Range = static_cast<TRunRange>(period[3][1].AsInteger());
  schedule.RangeCount = std::stoi(VarToStr(period[3][2]));
  std::vector<std::string> sent;
  for (double moment : PreviewRunMoments(schedule, automation::Now()))
    sent.push_back(MomentText(moment));
  EXPECT_EQ(shown, sent);
  EXPECT_THAT(shown, ElementsAre("2099/02/28 23:05", "2099/04/30 23:05", "2099/06/30 23:05",
                                 "2099/08/30 23:05", "2099/10/30 23:05", "2099/12/30 23:05",
                                 "2100/02/28 23:05"));
  EXPECT_EQ(Sentence(w), "Every 2 months on day 30 at 23:05, from 2099/01/15, 7 times");
}

// The page with a weekly and a monthly rule, in each interface language.
class PreviewPictureTest : public PreviewTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PreviewPictureTest, WeeklyAndMonthlyRules) {
  const std::string ui = GetParam();
  const std::string language = ui == "950" ? "CHT" : ui == "437" ? "ENG" : "CHS";
  auto installation = Install(ui);
  TfrmOptTest* w = PeriodicWindow();
  ASSERT_EQ(w->UiCodePage(), ui);
  const std::string folder = std::string(QZLB27_BUILD_DIR) + "/pictures/";
  std::filesystem::create_directories(folder);
  EXPECT_GE(w->Height(), 424 + w->gbRunPreview->Height()) << "the page grew by the preview";
  EXPECT_GE(w->Width(), 538);

  w->rdoEveryWeek->SetChecked(true);
  w->meWeek->SetText("2");
  Choose(w->cboDayofWeek, 1);
  w->sePeriodHour->SetText("6");
  w->meStartDate->SetText("2099/05/01");
  w->rbCycleRang_2->SetChecked(true);
  w->meCycleRang_2->SetText("10");
  const std::map<std::string, std::string> weekly = {
      {"936", Gbk("每 2 周的星期一 06:00 运行，自 2099/05/01 起，共 10 次")},
      {"950",
       os::WideToAnsi(u"每 2 週的星期一 06:00 執行，自 2099/05/01 起，共 10 次", os::CP_BIG5)},
      {"437", "Every 2 weeks on Monday at 06:00, from 2099/05/01, 10 times"}};
  EXPECT_EQ(Sentence(w), weekly.at(ui));
  EXPECT_EQ(Moments(w).size(), 10u);
  EXPECT_TRUE(
      toolkit::SaveWindowPicture(w, folder + "TfrmBaseOpt-" + language + "-preview-week.png"));

  w->rdoEveryMonth->SetChecked(true);
  w->rdomonth_2->SetChecked(true);
  Choose(w->cbo1Month_M2, 4);
  Choose(w->cbo2Month_M2, 5);
  w->sePeriodHour->SetText("18");
  w->rbCycleRang_3->SetChecked(true);
  w->meEndDate->SetText("2099/12/31");
  const std::map<std::string, std::string> monthly = {
      {"936", Gbk("每月的最后星期五 18:00 运行，自 2099/05/01 起，至 2099/12/31 止")},
      {"950", os::WideToAnsi(u"每月的最後星期五 18:00 執行，自 2099/05/01 起，至 2099/12/31 止",
                             os::CP_BIG5)},
      {"437", "Every month on the last Friday at 18:00, from 2099/05/01, until 2099/12/31"}};
  EXPECT_EQ(Sentence(w), monthly.at(ui));
  EXPECT_THAT(Moments(w), ElementsAre("2099/05/29 18:00", "2099/06/26 18:00", "2099/07/31 18:00",
                                      "2099/08/28 18:00", "2099/09/25 18:00", "2099/10/30 18:00",
                                      "2099/11/27 18:00", "2099/12/25 18:00"));
  EXPECT_TRUE(
      toolkit::SaveWindowPicture(w, folder + "TfrmBaseOpt-" + language + "-preview-month.png"));

  // Without a run to show, the list says why in the language of the screen.
  w->rbEveryHour->SetChecked(true);
  w->edEveryHour->SetText("0");
  const std::map<std::string, std::string> none = {
      {"936", Gbk("没有可运行的时间：间隔小时数须至少为 1/60（1 分钟），至多为 8784（366 天）")},
      {"950", os::WideToAnsi(u"沒有可執行的時間：間隔小時數須至少為 1/60（1 分鐘），至多為 8784（366 天）",
                             os::CP_BIG5)},
      {"437",
       "No runs: the hours between runs must be at least 1/60 (one minute) and at most 8784 (366 "
       "days)"}};
  EXPECT_EQ(w->meNextRuns->Text(), none.at(ui));
  EXPECT_TRUE(
      toolkit::SaveWindowPicture(w, folder + "TfrmBaseOpt-" + language + "-preview-none.png"));

  // A message box carries the window's caption in the language of the screen, read in the code
  // page of the box's own font (not GB text read as BIG5).
  w->SetCaption(Gbk("采购退货批次确认[示范电子]"));
  dialogs.Clear();
  w->ShowText("x", toolkit::mtError, toolkit::ButtonSet({toolkit::mbOK}));
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  const toolkit::MessageDialog& box = dialogs.Shown()[0];
  EXPECT_EQ(os::AnsiToWide(box.Caption, toolkit::CharsetCodePage(box.Font.Charset)),
            ui == "950" ? u"採購退貨批次確認[示範電子]" : u"采购退货批次确认[示范电子]");
}

INSTANTIATE_TEST_SUITE_P(Languages, PreviewPictureTest, ::testing::Values("936", "950", "437"));

}  // namespace
