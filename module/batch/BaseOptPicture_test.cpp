// Pictures of the schedule option window, in Simplified and Traditional Chinese and in English: the
// system page, the periodic page with each period kind, and the periodic page showing a range rule.
// They are saved under build/pictures/ to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "batch/BaseOpt.h"
#include "localisation/testdata/TestInstallation.h"
#include "os/CodePage.h"
#include "testdata/OptTestWindow.h"
#include "toolkit/WindowPicture.h"
#include "xml/Document.h"

namespace {

using opttest::BaseOptTest;
using opttest::TfrmOptTest;

// Returns the pictures folder with a trailing slash so callers can append a file name;
// create_directories does nothing when the folder already exists.
std::string PictureFolder() {
  const std::string folder = std::string(QZLB27_BUILD_DIR) + "/pictures/";
  std::filesystem::create_directories(folder);
  return folder;
}

// Copies the whole pack tree from the source tree into the installation. With the default copy
// options, fs::copy fails on a file that already exists, so call it once per fresh installation.
void CopyDemoPacks(const TestInstallation& installation) {
  namespace fs = std::filesystem;
  fs::copy(fs::path(QZLB27_SOURCE_DIR) / "data" / "MultiLanguage",
           installation.Root() + "MultiLanguage", fs::copy_options::recursive);
}

class PictureTest : public BaseOptTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PictureTest, SystemAndPeriodicPages) {
  const std::string ui = GetParam();
  // Maps the interface code page to the pack folder name: 950 gives CHT, 437 gives ENG, and any
  // other value gives CHS.
  const std::string language = ui == "950" ? "CHT" : ui == "437" ? "ENG" : "CHS";
  TestInstallation installation(ui, "936", ui == "437" ? "437" : "936");
  CopyDemoPacks(installation);
  TfrmOptTest* w = ShownWindow();
  // The window must already use the interface code page, or the caption comparison below would
  // compare texts in different encodings.
  ASSERT_EQ(w->UiCodePage(), ui);
  // A caption of the window's own pack in each language.
  const std::string queue = ui == "950"   ? os::WideToAnsi(u"放入工作佇列", os::CP_BIG5)
                            : ui == "437" ? std::string("Put into the job queue")
                                          : Gbk("放入工作队列");
  // The expected caption comes from the copied pack, so this also proves that the packs were
  // found.
  EXPECT_EQ(w->rdoQueue->Caption(), queue);
  const std::string folder = PictureFolder() + "TfrmBaseOpt-" + language + "-";

  w->pgOption->SetActivePage(w->tsOption2);
  // Setting the active page does not run the change handler here, so the handler is called by
  // hand, as with the check box below.
  w->pgOptionChange(w->pgOption);
  w->rdoExceptTime->SetChecked(true);
  // The mask is set before the text so the typed date is held to the window's own date format.
  w->edDate->SetEditMask(w->DateEditMask());
  w->edDate->SetText("2024/03/05");
  w->chkNotify->SetChecked(true);
  w->chkNotifyClick(w->chkNotify);
  EXPECT_TRUE(toolkit::SaveWindowPicture(w, folder + "system.png"));

  // Switches to the periodic page, and the two asserts stop the test if it did not open.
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
  // Checks each period kind in turn and saves one picture per kind; the kind name marks a failed
  // save.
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
  // Item 1 of the condition list is the range rule, and its handler is called by hand so the range
  // panels update.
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

// The component names of a pack.
std::set<std::string> PackComponents(const std::string& language) {
  // Reads the pack from the source tree, not from the installation.
  const xml::Document pack = xml::Document::ParseFile(
      std::string(QZLB27_SOURCE_DIR) + "/data/MultiLanguage/" + language + "/TfrmBaseOpt.Lng");
  std::set<std::string> names;
  // Each child element of Components names one component, and the set drops duplicates.
  for (const xml::Node& element : pack.SelectNodes("/*/Components/*")) names.insert(element.Name());
  return names;
}

TEST_F(BaseOptTest, PacksOfEveryLanguageNameTheWindowsComponents) {
  TfrmOptTest* w = NewWindow();
  const std::set<std::string> names = PackComponents("CHS");
  // More than 50 names keeps two empty packs from passing the equality checks.
  EXPECT_GT(names.size(), 50u);
  EXPECT_EQ(PackComponents("CHT"), names);
  EXPECT_EQ(PackComponents("ENG"), names);
  for (const std::string& name : names) EXPECT_NE(w->FindComponent(name), nullptr) << name;
}

TEST_F(BaseOptTest, ChineseTextsSurviveTraditionalAndBack) {
  TestInstallation installation("950");
  TfrmOptTest* w = NewWindow();
  const TCodeConverter& converter = *w->QrConverter();
  std::vector<std::string> texts;
  for (toolkit::Component* c : w->ComponentList()) {
    for (const char* property : {"Caption", "Hint"}) {
      if (toolkit::HasProperty(c, property)) texts.push_back(toolkit::GetStrPropOf(c, property));
    }
    if (auto* list = dynamic_cast<toolkit::ComboBox*>(c)) {
      for (int i = 0; i < list->Items()->Count(); ++i) texts.push_back(list->Items()->At(i));
    }
  }
  int chinese = 0;
  for (const std::string& text : texts) {
    // Pure ASCII texts are skipped; only texts with a byte above 0x7F are counted and converted.
    if (std::none_of(text.begin(), text.end(), [](char ch) { return ch & 0x80; })) continue;
    ++chinese;
    // A text must come back unchanged from GB to Big5 and back, and it is printed as UTF-8 when it
    // does not.
    EXPECT_EQ(converter.Big5ToGbText(converter.GbToBig5Text(text)), text)
        << os::WideToUtf8(os::AnsiToWide(text, os::CP_GBK));
  }
  // More than 60 keeps the loop from passing when few or no Chinese texts were found.
  EXPECT_GT(chinese, 60);
}

}  // namespace
