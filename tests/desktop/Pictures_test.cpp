// Pictures of every window of the module on a real X server, in Simplified Chinese (company DEMO),
// Traditional Chinese (company DEMO2, interface code page 950) and English (interface code page
// 437), for each release of the plug-in, left in build/desktop-pictures for a person to look at:
// the module window's three pages, the lookup, the scheme save dialog, the date picker, the
// calendar of the periodic page, a message box and the help window; in 9.0 also the recipients
// dialog and the portal user picker, in 7.0 instead the notification switches on the system
// page. The windows are opened with the mouse; each must come up, and what a release lacks must
// not be shown.
#include <gtest/gtest.h>

#include <regex>
#include <tuple>

#include "ModuleWindow.h"

namespace desktop {
namespace {

struct Language {
  const char* name;
  const char* company;
  const char* codePage;
  const char* document;  // an unconfirmed document of the company
};

void PrintTo(const Language& l, std::ostream* os) { *os << l.name; }

class PicturesTest : public ModuleWindowTest,
                     public testing::WithParamInterface<std::tuple<Language, std::string>> {
 protected:
  void SetUp() override {
    release = std::get<1>(GetParam());
    ModuleWindowTest::SetUp();
  }
  // build/desktop-pictures/Pictures-<language>-<release>-<window>.png
  void Shot(const std::string& window) {
    std::this_thread::sleep_for(milliseconds(400));
    EXPECT_TRUE(screen.Picture(PictureFile(std::string("Pictures-") + std::get<0>(GetParam()).name +
                                           "-" + release + "-" + window)));
  }
  void Opened(const std::string& window) {
    ASSERT_TRUE(host->WaitForWindow(window)) << window << " did not open\n" << Now().Text();
    EXPECT_TRUE(host->WaitFor([&](const TSnapshot& x) { return x.ActiveWindow() == window; }))
        << window << " is not the active window\n"
        << Now().Text();
    Shot(window);
  }
};

TEST_P(PicturesTest, EveryWindow) {
  const Language& language = std::get<0>(GetParam());
  const bool release70 = release == "7.0";
  const fs::path client = install.root / "VarnelC.ini";
  std::string ini = e2e::ReadFile(client);
  ini = std::regex_replace(ini, std::regex("UICodePage=[0-9]+"),
                           std::string("UICodePage=") + language.codePage);
  std::ofstream(client, std::ios::trunc) << ini;
  Open({"--company", language.company});
  EXPECT_TRUE(Eventually([&] { return host->Facts("Release") == std::vector<std::string>{release}; }))
      << "the controller reports its release\n"
      << host->Output();
  TypeDocument(language.document);
  Shot("frmQzlb27-page1");

  ASSERT_TRUE(host->Click("F2Button2"));
  Opened(kLookup);
  ASSERT_TRUE(host->Click("btnCancel", kLookup));
  ASSERT_TRUE(host->WaitForWindowGone(kLookup));

  ASSERT_TRUE(host->Click("btnInsert"));
  Opened(kSchemeSave);
  ASSERT_TRUE(host->Click("btnCancel", kSchemeSave));
  ASSERT_TRUE(host->WaitForWindowGone(kSchemeSave));

  ASSERT_TRUE(host->ClickTabAt(1)) << Now().Text();
  ASSERT_TRUE(host->Click("rdoExceptTime"));
  // The notice of 9.0 or the notification switches of 7.0, never both.
  const TSnapshot system = Now();
  EXPECT_EQ(system.Widget("chkNotify").has_value(), !release70) << system.Text();
  EXPECT_EQ(system.Widget("btnNotify").has_value(), !release70) << system.Text();
  EXPECT_EQ(system.Widget("grpAlarm").has_value(), release70) << system.Text();
  EXPECT_EQ(system.Widget("chkDsPager").has_value(), release70) << system.Text();
  ASSERT_TRUE(host->Click(release70 ? "chkAlarm" : "chkNotify"));
  Shot("frmQzlb27-page2");
  ASSERT_TRUE(host->Click("btnDate"));
  Opened(kCalendar);
  ASSERT_TRUE(host->Click("btnCancel", kCalendar));
  ASSERT_TRUE(host->WaitForWindowGone(kCalendar));

  if (!release70) {
    ASSERT_TRUE(host->Click("btnNotify"));
    Opened(kRecipients);
    TSnapshot s;
    ASSERT_TRUE(host->WaitFor(
        [](const TSnapshot& x) { return x.Cell("grReceive", 0, 0).has_value(); }, &s));
    auto cell = s.Cell("grReceive", 0, 0)->rect;
    screen.ClickAt(cell.CentreX(), cell.CentreY());
    std::this_thread::sleep_for(milliseconds(300));
    Shot("frmNotify-editing");
    ASSERT_TRUE(ClickCellButton(kRecipients)) << "no edit button in the recipient cell\n"
                                              << Now().Text();
    Opened(kPortalPicker);
    ASSERT_TRUE(host->Click("BitBtn2", kPortalPicker));
    ASSERT_TRUE(host->WaitForWindowGone(kPortalPicker));
    ASSERT_TRUE(host->Click("BitBtn2", kRecipients));
    ASSERT_TRUE(host->WaitForWindowGone(kRecipients));
  }

  // Back to the queue: a moment without a date would stop the periodic button.
  ASSERT_TRUE(host->Click("rdoQueue"));
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto w = x.Widget("rdoQueue");
    return w && w->Has('c');
  })) << Now().Text();
  ASSERT_TRUE(host->Click("btnPeriod"));
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto tab = x.TabAt(2);
    return tab && tab->Has('c');
  })) << Now().Text();
  EXPECT_EQ(Now().Widget("rbEveryHour").has_value(), !release70) << "the hourly kind\n"
                                                                   << Now().Text();
  Shot("frmQzlb27-page3");
  ASSERT_TRUE(host->Click("btnStartDate"));
  ASSERT_TRUE(host->WaitForWindow(kCalendar)) << Now().Text();
  Shot("frmInputDay-periodic");
  ASSERT_TRUE(host->Click("btnCancel", kCalendar));
  ASSERT_TRUE(host->WaitForWindowGone(kCalendar));
  ASSERT_TRUE(host->Click("rdoEveryMonth"));
  Shot("frmQzlb27-page3-monthly");

  // A message box: the check of a document that does not exist, as the field is left.
  ASSERT_TRUE(host->ClickTabAt(0)) << Now().Text();
  ASSERT_TRUE(host->Click("me01", kModule));
  ASSERT_TRUE(host->WaitForFocus("me01"));
  Keys({"Home", "shift+End"});
  Type(std::string(language.document, 4) + "19990101999");
  Keys({"Tab"});
  EXPECT_NE(host->WaitForMessage(seconds(10)), "") << "no message for a missing document\n"
                                                   << Now().Text();
  Shot("message");
  Keys({"Return"});
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) { return x.WindowsOfClass("QMessageBox").empty(); }))
      << Now().Text();

  ASSERT_TRUE(host->Activate(kModule));
  screen.Key({"F1"});
  Opened(kHelp);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PicturesTest,
    testing::Combine(testing::Values(Language{"CHS", "DEMO", "936", "3501-20261208001"},
                                     Language{"CHT", "DEMO2", "950", "3511-20261204001"},
                                     Language{"ENG", "DEMO", "437", "3501-20261208001"}),
                     testing::Values(std::string("9.0"), std::string("7.0"))),
    [](const testing::TestParamInfo<std::tuple<Language, std::string>>& info) {
      const std::string release = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).name) + "_" +
             (release == "7.0" ? "Release70" : "Release90");
    });

}  // namespace
}  // namespace desktop
