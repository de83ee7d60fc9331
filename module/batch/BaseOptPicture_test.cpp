// Pictures of the schedule option window, in Simplified and Traditional Chinese and in English: the
// system page, the periodic page with each period kind, and the periodic page showing a range rule.
// They are saved under build/pictures/ to be looked at.
#include <gtest/gtest.h>

#include <filesystem>

#include "batch/BaseOpt.h"
#include "localisation/testdata/TestInstallation.h"
#include "os/CodePage.h"
#include "testdata/OptTestWindow.h"
#include "toolkit/WindowPicture.h"

namespace {

using opttest::BaseOptTest;
using opttest::TfrmOptTest;

std::string PictureFolder() {
  const std::string folder = std::string(QZLB27_BUILD_DIR) + "/pictures/";
  std::filesystem::create_directories(folder);
  return folder;
}

void CopyDemoPacks(const TestInstallation& installation) {
  namespace fs = std::filesystem;
  fs::copy(fs::path(QZLB27_SOURCE_DIR) / "data" / "MultiLanguage",
           installation.Root() + "MultiLanguage", fs::copy_options::recursive);
}

class PictureTest : public BaseOptTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PictureTest, SystemAndPeriodicPages) {
  const std::string ui = GetParam();
  const std::string language = ui == "950" ? "CHT" : ui == "437" ? "ENG" : "CHS";
  TestInstallation installation(ui, "936", ui == "437" ? "437" : "936");
  CopyDemoPacks(installation);
  TfrmOptTest* w = ShownWindow();
  ASSERT_EQ(w->UiCodePage(), ui);
  const std::string folder = PictureFolder() + "TfrmBaseOpt-" + language + "-";

  w->pgOption->SetActivePage(w->tsOption2);
  w->pgOptionChange(w->pgOption);
  w->rdoExceptTime->SetChecked(true);
  w->edDate->SetEditMask(w->DateEditMask());
  w->edDate->SetText("2024/03/05");
  w->chkNotify->SetChecked(true);
  w->chkNotifyClick(w->chkNotify);
  EXPECT_TRUE(toolkit::SaveWindowPicture(w, folder + "system.png"));

  PressPeriod(w);
  ASSERT_TRUE(w->btnPeriod->Down());
  ASSERT_EQ(w->pgOption->ActivePage(), w->tsPeriodOption);
  struct {
    TQrRadioButton* kind;
    const char* name;
  } kinds[] = {{w->rdoEveryday, "day"},
               {w->rdoEveryWeek, "week"},
               {w->rdoEveryMonth, "month"},
               {w->rbEveryHour, "hour"}};
  for (const auto& k : kinds) {
    k.kind->SetChecked(true);
    EXPECT_TRUE(toolkit::SaveWindowPicture(w, folder + "period-" + k.name + ".png")) << k.name;
  }
  // The range rule of the date range, its begin switched on, the end rule last day of the
  // month.
  w->rdoEveryMonth->SetChecked(true);
  w->rbCycleRang_3->SetChecked(true);
  w->meEndDate->SetText("2024/12/31");
  w->cbocondition->SetItemIndex(1);
  w->cboconditionChange(w->cbocondition);
  w->spChangeDate_B->SetChecked(true);
  w->spChangeDate_E->SetChecked(true);
  w->cboDay_E1->SetItemIndex(1);
  w->cboDay_E2->SetItemIndex(2);
  w->cboDay_E2Change(w->cboDay_E2);
  EXPECT_TRUE(w->pnSp->Visible());
  EXPECT_FALSE(w->pnEdit->Visible());
  EXPECT_TRUE(toolkit::SaveWindowPicture(w, folder + "period-range-rule.png"));
}

INSTANTIATE_TEST_SUITE_P(Languages, PictureTest, ::testing::Values("936", "950", "437"));

}  // namespace
