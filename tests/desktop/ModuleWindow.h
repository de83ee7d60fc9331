// The fixture of the desktop tests: a screen of their own, a demo installation with the daemon at
// 127.0.0.2 and the portal, and the module window opened on it by qzlb27-host as a person opens
// it. Helpers name what a person does (click a control, press keys, reach a control by the
// keyboard alone) and what a person sees (the page, the focus, a message box).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DesktopSession.h"
#include "os/CodePage.h"

namespace desktop {

// The window names (component names) of the module's windows and the partners' dialogs.
inline const std::string kModule = "frmQzlb27";
inline const std::string kLookup = "frmF2Lookup";
inline const std::string kSchemeSave = "frmGeneCondition";
inline const std::string kCalendar = "frmInputDay";
inline const std::string kRecipients = "frmNotify";
inline const std::string kPortalPicker = "frmQRDialog";
inline const std::string kHelp = "frmHelpPage";

// Unconfirmed documents of the demo's companies DEMO and DEMO2.
inline const std::string kDocument = "3501-20261208001";
inline const std::string kDemo2Document = "3511-20261204001";

// The page captions of the module window (Simplified Chinese).
inline const std::string kFirstPage = "基本选项";
inline const std::string kSystemPage = "系统选项";
inline const std::string kPeriodicPage = "周期性设置";

class ModuleWindowTest : public testing::Test {
 protected:
  // Starts the daemon and the portal; the window opens with Open.
  void SetUp() override {
    ASSERT_TRUE(install.StartDaemon()) << install.DaemonLog();
    portal = std::make_unique<TPortal>(install);
  }
  void TearDown() override {
    if (HasFailure() && host) {
      Picture("failure");
      std::cerr << "What the host printed:\n" << host->Output() << "\nThe windows:\n"
                << host->Snapshot().Text();
    }
    host.reset();
  }

  // Opens the module window of the release `release` (signed on as `args` says, DS at DEMO by
  // default) and waits until it is on the screen with the keyboard.
  void Open(std::vector<std::string> args = {},
            const std::map<std::string, std::string>& env = {}) {
    if (release == "7.0") args.insert(args.begin(), {"--plugin", QZLB27_PLUGIN70});
    host = std::make_unique<TDesktopHost>(screen, install.root, args, env);
    ASSERT_TRUE(host->WaitForWindow(kModule, seconds(30))) << host->Output();
    // Shown once its controls are and the first option has the focus.
    ASSERT_TRUE(host->WaitFor([](const TSnapshot& s) { return s.Widget("me01", kModule).has_value(); }))
        << host->Snapshot().Text();
    ASSERT_TRUE(host->Activate(kModule) ||
                host->WaitFor([](const TSnapshot& s) { return s.ActiveWindow() == kModule; }))
        << host->Snapshot().Text();
    EXPECT_TRUE(host->WaitForFocus("me01")) << "the first option has the focus\n"
                                            << host->Snapshot().Text();
  }

  // Types a document reference into the document field (its 15 letters and digits; the mask puts
  // the "-" in) and waits until the field shows it.
  // Clicks the field first unless it has the focus already.
  void TypeDocument(const std::string& document) {
    if (Now().FocusName() != "me01") {
      ASSERT_TRUE(host->Click("me01", kModule));
    }
    ASSERT_TRUE(host->WaitForFocus("me01"));
    Keys({"Home"});
    Type(document.substr(0, 4) + document.substr(5));
    ASSERT_TRUE(host->WaitFor([&](const TSnapshot& s) {
      const auto w = s.Widget("me01", kModule);
      return w && w->text == document;
    })) << Now().Text();
  }

  // Clicks the edit button ("…") of the current cell of a grid in `window`.
  bool ClickCellButton(const std::string& window) const {
    TSnapshot s;
    if (!host->WaitFor(
            [&](const TSnapshot& x) {
              for (const auto& w : x.Widgets(window)) {
                if (w.cls == "QToolButton" && w.text == "…") return true;
              }
              return false;
            },
            &s, seconds(5)))
      return false;
    for (const auto& w : s.Widgets(window)) {
      if (w.cls == "QToolButton" && w.text == "…") {
        screen.ClickAt(w.rect.CentreX(), w.rect.CentreY());
        return true;
      }
    }
    return false;
  }

  TSnapshot Now() const { return host->Snapshot(); }
  std::string TextOf(const std::string& name, const std::string& window = kModule) const {
    const auto w = Now().Widget(name, window);
    return w ? w->text : "<not shown>";
  }
  bool Checked(const std::string& name) const {
    const auto w = Now().Widget(name);
    return w && w->Has('c');
  }

  // A picture of the screen for a person to look at: build/desktop-pictures/<test>-<step>.png.
  void Picture(const std::string& step) const {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name() + "-" + step;
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    screen.Picture(PictureFile(name));
  }

  // Presses keys and gives the window time to take them.
  void Keys(const std::vector<std::string>& keys) const { screen.Key(keys); }
  void Type(const std::string& text) const { screen.Type(text); }

  // Moves the focus with Tab (at most `presses` times) until `name` has it, as a person reaching
  // a control by the keyboard alone does. False when it never got the focus; `TabPath` then holds
  // the controls the focus went through.
  bool TabTo(const std::string& name, int presses = 40) {
    TabPath.clear();
    for (int i = 0; i < presses; ++i) {
      const std::string focus = Now().FocusName();
      TabPath += focus + " ";
      if (focus == name) return true;
      Keys({"Tab"});
      host->WaitFor([&](const TSnapshot& s) { return s.FocusName() != focus; }, nullptr,
                    milliseconds(300));
    }
    TabPath += "(Tab gave up)";
    return Now().FocusName() == name;
  }
  std::string TabPath;

  // Presses a control by the keyboard alone: its accelerator when its caption shows one (Alt and
  // the underlined letter), else Tab until it has the focus and then the space bar.
  bool PressByKeyboard(const std::string& name) {
    const auto w = Now().Widget(name);
    if (w) {
      const size_t amp = w->text.find('&');
      if (amp != std::string::npos && amp + 1 < w->text.size() && w->text[amp + 1] != '&') {
        Keys({std::string("alt+") + static_cast<char>(std::tolower(w->text[amp + 1]))});
        return true;
      }
    }
    if (!TabTo(name)) return false;
    Keys({"space"});
    return true;
  }

  // Ctrl+Tab until the page of that caption is shown (at most once round the pages).
  bool ToPageByKeys(const std::string& caption) const {
    for (int i = 0; i < 4; ++i) {
      if (Now().CurrentTab() == caption) return true;
      Keys({"ctrl+Tab"});
      host->WaitFor([&](const TSnapshot& s) { return s.CurrentTab() == caption; }, nullptr,
                    milliseconds(600));
    }
    return Now().CurrentTab() == caption;
  }

  bool WaitForPage(const std::string& caption) const {
    return host->WaitFor([&](const TSnapshot& s) { return s.CurrentTab() == caption; });
  }

  // The window behind a dialog that has closed answers a person: a click on a page tab changes
  // the page, a click on the document field gives it the focus, and Ctrl+Tab there moves to the
  // next page. The document field keeps its text (a typed character would make it a document to
  // check when it is left).
  void ExpectWindowAnswers(const std::string& after) {
    SCOPED_TRACE("the module window after " + after);
    ASSERT_TRUE(host->WaitForWindow(kModule));
    const std::string other = Now().CurrentTab() == kSystemPage ? kFirstPage : kSystemPage;
    ASSERT_TRUE(host->ClickTab(other));
    EXPECT_TRUE(WaitForPage(other)) << "a click on the tab \"" << other << "\" changed no page\n"
                                    << Now().Text();
    if (other != kFirstPage) {
      ASSERT_TRUE(host->ClickTab(kFirstPage));
      EXPECT_TRUE(WaitForPage(kFirstPage)) << Now().Text();
    }
    ASSERT_TRUE(host->Click("me01", kModule));
    EXPECT_TRUE(host->WaitForFocus("me01")) << "a click on the document field gave it no focus\n"
                                            << Now().Text();
    Keys({"ctrl+Tab"});
    EXPECT_TRUE(WaitForPage(kSystemPage)) << "Ctrl+Tab in the document field changed no page\n"
                                          << Now().Text();
    ASSERT_TRUE(host->ClickTab(kFirstPage));
    EXPECT_TRUE(WaitForPage(kFirstPage)) << Now().Text();
  }

  // The module's texts in the database are GBK.
  static std::string Gbk(const std::u16string& text) { return os::WideToAnsi(text, os::CP_GBK); }

  // The release of the plug-in the host loads: "9.0" (lib/QZLB27C.so) or "7.0"
  // (lib/release70/QZLB27C.so).
  std::string release = "9.0";
  TXServer screen;
  e2e::E2eInstallation install;
  std::unique_ptr<TPortal> portal;
  std::unique_ptr<TDesktopHost> host;
};

}  // namespace desktop
