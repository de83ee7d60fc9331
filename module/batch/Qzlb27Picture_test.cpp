// Pictures of the module window in Simplified and Traditional Chinese and in English, with the
// demo language packs, in release 9.0 and 7.0: the document page, the system page and the
// periodic page. They are saved under build/pictures/ to be looked at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "batch/Qzlb27CF.h"
#include "controls/BtChkBox.h"
#include "controls/DBLabel.h"
#include "controls/F2Button.h"
#include "localisation/testdata/TestInstallation.h"
#include "os/CodePage.h"
#include "support/ModuleRelease.h"
#include "testdata/BatchTestWindow.h"
#include "toolkit/BitBtn.h"
#include "toolkit/GroupBox.h"
#include "toolkit/MaskEdit.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/WindowPicture.h"
#include "xml/Document.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;

std::string PictureFolder() {
  const std::string folder = std::string(QZLB27_BUILD_DIR) + "/pictures/";
  // The folder is created on each call; create_directories does nothing if it already exists.
  std::filesystem::create_directories(folder);
  return folder;
}

void CopyDemoPacks(const TestInstallation& installation) {
  namespace fs = std::filesystem;
  // The demo packs are copied into the test installation's root, so the window loads them instead
  // of built-in texts.
  fs::copy(fs::path(QZLB27_SOURCE_DIR) / "data" / "MultiLanguage",
           installation.Root() + "MultiLanguage", fs::copy_options::recursive);
}

// A text of the demo packs as the window shows it under an interface code page.
std::string Shown(const std::string& ui, const std::u16string& simplified,
                  const std::u16string& traditional, const char* english) {
  // Code page 950 gets the Traditional text in Big5, 437 gets the English text unchanged, and any
  // other code page gets the Simplified text in GBK.
  if (ui == "950") return os::WideToAnsi(traditional, os::CP_BIG5);
  if (ui == "437") return english;
  return os::WideToAnsi(simplified, os::CP_GBK);
}

// Each interface code page in each release.
class Qzlb27PictureTest
    : public ::testing::TestWithParam<std::tuple<const char*, TModuleRelease>> {
 protected:
  void SetUp() override {
    // Every creation of this class name returns the test's job server, so no real server is
    // reached.
    automation::RegisterClass("ReportCounterS.dmReportCounter", [this] { return jobServer; });
    // The scripted validator answers by "table/check" key; these answers let InitWindow succeed.
    manager->validator->answers["ADMMB/01"] =
        VarArrayOf({Gbk("采购退货批次确认"), "", "", "", "Y", "", "", "Purchase return batch"});
    // With this answer the document check passes for any document, so no error dialog appears
    // while the pictures are taken.
    manager->validator->answers["PURTI/04"] = VarArrayOf({"R001", "00000000001", "N", "U"});
    manager->counter->sysInfo = {{"QRN002", Gbk("示范公司")}, {"Sys001", "1"}, {"Sys002", "/"}};
  }
  void TearDown() override {
    // The QPointer is null once the window has been freed elsewhere, so Free runs only on a live
    // window.
    if (window) toolkit::Free(window.data());
    // The class is unregistered so the next parameter's SetUp can register its own job server.
    automation::UnregisterClass("ReportCounterS.dmReportCounter");
  }

  std::shared_ptr<scripted::Manager> manager = std::make_shared<scripted::Manager>();
  std::shared_ptr<batchtest::BatchJobServer> jobServer =
      std::make_shared<batchtest::BatchJobServer>();
  QPointer<TfrmQzlb27> window;
  toolkit::ScriptedDialogRunner dialogs;
};

TEST_P(Qzlb27PictureTest, ThreePages) {
  const std::string ui = std::get<0>(GetParam());
  const TModuleRelease release = std::get<1>(GetParam());
  const bool is70 = release == TModuleRelease::Release70;
  TReleaseScope releaseScope(release);
  // The ui code page picks the pack folder: 950 gives CHT, 437 gives ENG, and anything else gives
  // CHS.
  const std::string language = ui == "950" ? "CHT" : ui == "437" ? "ENG" : "CHS";
  TestInstallation installation(ui, "936", ui == "437" ? "437" : "936");
  CopyDemoPacks(installation);
  window = toolkit::CreateForm<TfrmQzlb27>(nullptr);
  TfrmQzlb27* w = window.data();
  w->SetModulePath("/opt/qrn/QZLB27C.so");
  w->Manager = Variant(manager);
  ASSERT_TRUE(w->InitWindow(VarArrayOf({"796", "DEMO", "QRNSYS", 0, Variant()})));
  w->Show();
  // The interface code page comes from the installation, so a mismatch means the pack texts below
  // would be compared in the wrong encoding.
  ASSERT_EQ(w->UiCodePage(), ui);
  // The packs of the window's own classes reach it.
  EXPECT_EQ(w->lbl01->Caption(), Shown(ui, u"选择退货单号", u"選擇退貨單號", "Return document"));
  EXPECT_EQ(w->btnQuery->Caption(), Shown(ui, u"直接处理", u"直接處理", "Direct"));
  EXPECT_EQ(w->btnOk->Caption(), Shown(ui, u"后台处理", u"背景處理", "Background"));
  EXPECT_EQ(w->grpGenTime->Caption(), Shown(ui, u"运行方式", u"執行方式", "Run mode"));
  // Nothing of the window overlaps: the label ends before its edit, the button after it.
  EXPECT_LE(w->lbl01->Left() + w->lbl01->Width(), w->me01->Left());
  EXPECT_GE(w->lbl01->Left(), 0);
  EXPECT_GE(w->F2Button2->Left(), w->me01->Left() + w->me01->Width());
  EXPECT_LE(w->btnQuery->Left() + w->btnQuery->Width(), w->btnOk->Left());
  EXPECT_LE(w->btnPeriod->Left() + w->btnPeriod->Width(), w->btnQuery->Left());
  // For ui 950 in 7.0 the prefix is "TfrmQzlb27-CHT-70-"; in 9.0 it is "TfrmQzlb27-CHT-".
  const std::string folder =
      PictureFolder() + "TfrmQzlb27-" + language + "-" + (is70 ? "70-" : "");

  w->me01->SetText("R001-00000000001");
  EXPECT_TRUE(toolkit::SaveWindowPicture(w, folder + "page1.png"));

  // The page handlers are called directly, just as the page control would call them, so the second
  // page is laid out before its checks.
  w->pgOption->SetActivePage(w->tsOption2);
  w->pgOptionChange(w->pgOption);
  w->tsOption2Show(w->tsOption2);
  EXPECT_LE(w->chkLog->Top(), w->tsOption2->Height() - w->chkLog->Height())
      << "the log option fits on its page";
  // 7.0 tells of a finished job by the two switches, in the window's language, on the page and
  // clear of the log option; 9.0 by the notice box.
  EXPECT_EQ(w->grpAlarm->Visible(), is70);
  EXPECT_EQ(w->chkNotify != nullptr, !is70);
  if (is70) {
    EXPECT_EQ(w->grpAlarm->Caption(), Shown(ui, u"通知方式", u"通知方式", "Notify by"));
    EXPECT_EQ(w->chkAlarm->Caption(), Shown(ui, u"显示讯息", u"顯示訊息", "Message"));
    EXPECT_EQ(w->chkDsPager->Caption(), "B.B.CALL");
    EXPECT_LE(w->grpAlarm->Top() + w->grpAlarm->Height(), w->tsOption2->Height());
    EXPECT_LE(w->grpAlarm->Left() + w->grpAlarm->Width(), w->tsOption2->Width());
    // The log option counts as clear if it lies wholly below, wholly above, or wholly to the right
    // of the switch group.
    const bool logBelow = w->chkLog->Top() >= w->grpAlarm->Top() + w->grpAlarm->Height();
    const bool logAbove = w->chkLog->Top() + w->chkLog->Height() <= w->grpAlarm->Top();
    const bool logBeside = w->chkLog->Left() >= w->grpAlarm->Left() + w->grpAlarm->Width();
    EXPECT_TRUE(logBelow || logAbove || logBeside) << "the log option clear of the switches";
    EXPECT_LE(w->chkAlarm->Left() + w->chkAlarm->Width(), w->chkDsPager->Left());
    EXPECT_LE(w->chkDsPager->Left() + w->chkDsPager->Width(), w->grpAlarm->Width());
  }
  EXPECT_TRUE(toolkit::SaveWindowPicture(w, folder + "page2.png"));

  w->pgOption->SetActivePage(w->tsOption1);
  // The button is set down before the click, so the click selects periodic runs and switches to
  // the periodic page.
  w->btnPeriod->SetDown(true);
  w->btnPeriod->Click();
  ASSERT_EQ(w->pgOption->ActivePage(), w->tsPeriodOption);
  EXPECT_FALSE(w->btnQuery->Enabled()) << "no direct processing of periodic jobs";
  EXPECT_EQ(w->rbEveryHour != nullptr, !is70) << "every N hours in 9.0 alone";
  EXPECT_TRUE(toolkit::SaveWindowPicture(w, folder + "page3.png"));
  // The streamed message is built only when the check fails, and in that case at least one dialog
  // was shown.
  EXPECT_TRUE(dialogs.Shown().empty()) << dialogs.Shown()[0].Text;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, Qzlb27PictureTest,
    ::testing::Combine(::testing::Values("936", "950", "437"),
                       ::testing::Values(TModuleRelease::Release90, TModuleRelease::Release70)),
    [](const ::testing::TestParamInfo<Qzlb27PictureTest::ParamType>& info) {
      // The suffix names each case, for example "cp950_70" or "cp437_90".
      return std::string("cp") + std::get<0>(info.param) +
             (std::get<1>(info.param) == TModuleRelease::Release70 ? "_70" : "_90");
    });

// The element names of a pack of the window's classes.
std::set<std::string> PackNames(const std::string& language, const std::string& pack) {
  const xml::Document document = xml::Document::ParseFile(
      std::string(QZLB27_SOURCE_DIR) + "/data/MultiLanguage/" + language + "/" + pack + ".Lng");
  std::set<std::string> names;
  // Component and message entries are gathered into one set, so each language must name the same
  // components and messages.
  for (const xml::Node& e : document.SelectNodes("/*/Components/* | /*/Messages/*")) {
    names.insert(e.Name());
  }
  return names;
}

TEST(Qzlb27Packs, EveryLanguageNamesTheSameComponentsOfTheWindow) {
  std::unique_ptr<TfrmQzlb27, toolkit::FreeDeleter> w(toolkit::CreateForm<TfrmQzlb27>(nullptr));
  for (const char* pack : {"TfrmBaseBatch", "TfrmQzlb27"}) {
    const std::set<std::string> names = PackNames("CHS", pack);
    EXPECT_FALSE(names.empty()) << pack;
    EXPECT_EQ(PackNames("CHT", pack), names) << pack;
    EXPECT_EQ(PackNames("ENG", pack), names) << pack;
    for (const std::string& name : names) {
      if (name[0] == 's') continue;  // a message text
      // Each named component must exist on a freshly created window, so a renamed control shows up
      // as a failure here.
      EXPECT_NE(w->FindComponent(name), nullptr) << pack << " " << name;
    }
  }
}

}  // namespace
