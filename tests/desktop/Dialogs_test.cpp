// Every dialog of the module window opened and closed as a person does it, once with the mouse and
// once with the keyboard, on a real X server: the lookup (F2 and the magnifier), the scheme save
// dialog, the date picker, the recipients dialog with the portal user picker inside it, the
// calendar of the periodic page and the help window. After each, the window behind must still
// take a click and a key.
#include <gtest/gtest.h>

#include <ctime>

#include "ModuleWindow.h"

namespace desktop {
namespace {

// Each test starts from the module window that SetUp opens, and each ends by calling
// ExpectWindowAnswers on the window behind the dialog.
class DialogsTest : public ModuleWindowTest {
 protected:
  void SetUp() override {
    ModuleWindowTest::SetUp();
    // gtest skips the test body after a fatal failure in SetUp; returning here also keeps Open
    // from running on a fixture whose base setup already failed.
    if (HasFatalFailure()) return;
    Open();
  }

  // Waits for a dialog and checks it has the keyboard.
  void ExpectDialog(const std::string& name, const std::string& how) {
    // An ASSERT inside this void helper ends only the helper, not the calling test, which goes on
    // with its next step.
    ASSERT_TRUE(host->WaitForWindow(name)) << how << " opened no " << name << "\n" << Now().Text();
    // Having appeared is not enough: the dialog's Window line must carry the 'a' flag, so that it
    // holds the keyboard and the keys sent next reach it.
    EXPECT_TRUE(host->WaitFor([&](const TSnapshot& s) { return s.ActiveWindow() == name; }))
        << name << " is not the active window\n"
        << Now().Text();
    // Taken even when the active-window expectation failed, so the picture shows what held the
    // keyboard instead.
    Picture(name + "-open");
  }
  void ExpectClosed(const std::string& name, const std::string& how) {
    EXPECT_TRUE(host->WaitForWindowGone(name)) << how << " did not close " << name << "\n"
                                               << Now().Text();
  }

  // The system page with the moment fields enabled (run mode "在下列时间生成信息").
  void ToMomentFields() {
    ASSERT_TRUE(host->ClickTab(kSystemPage));
    ASSERT_TRUE(WaitForPage(kSystemPage));
    // Click hits a radio button 30 px into the control when it is wider than 60 px, so the caption
    // is hit and the mode really changes.
    ASSERT_TRUE(host->Click("rdoExceptTime"));
    // The date field is enabled after the radio click, not with it, so it is polled until its
    // flags lose 'd'.
    ASSERT_TRUE(host->WaitFor([](const TSnapshot& s) {
      const auto w = s.Widget("edDate");
      return w && !w->Has('d');
    })) << Now().Text();
  }
  // The periodic page, turned on with the mouse (a document first: the required field).
  void ToPeriodicPage() {
    TypeDocument(kDocument);
    ASSERT_TRUE(host->Click("btnPeriod"));
    ASSERT_TRUE(WaitForPage(kPeriodicPage)) << Now().Text();
  }
};

TEST_F(DialogsTest, LookupByTheMagnifierWithTheMouse) {
  ASSERT_TRUE(host->Click("F2Button2"));
  ExpectDialog(kLookup, "the magnifier");
  ASSERT_TRUE(host->Click("btnCancel", kLookup));
  ExpectClosed(kLookup, "Cancel");
  ExpectWindowAnswers("the lookup cancelled");

  ASSERT_TRUE(host->Click("F2Button2"));
  ExpectDialog(kLookup, "the magnifier");
  TSnapshot s;
  // Row 0 column 1 is the first data row's second column (row -1 would be the header); the
  // snapshot that met the wait is kept in s, so the cell read next is the one seen.
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) { return x.Cell("grdRows", 0, 1).has_value(); },
                            &s))
      << s.Text();
  const auto cell = s.Cell("grdRows", 0, 1);
  // A real double click: two button-1 clicks 80 ms apart at the cell's centre, after the pointer
  // is confirmed there.
  screen.DoubleClickAt(cell->rect.CentreX(), cell->rect.CentreY());
  ExpectClosed(kLookup, "a double click on a row");
  // find rather than equality, since the field can carry more than the cell text; the keyboard
  // test below expects '3501-' before the number typed.
  EXPECT_NE(TextOf("me01").find(cell->text), std::string::npos)
      << "the row double-clicked is the document: " << cell->text;
  ExpectWindowAnswers("a row picked in the lookup");
}

TEST_F(DialogsTest, LookupByF2WithTheKeyboard) {
  // Keys go through XTest to whatever holds the focus, so the document field must have it before
  // F2 is pressed.
  ASSERT_TRUE(host->WaitForFocus("me01")) << Now().Text();
  Keys({"F2"});
  ExpectDialog(kLookup, "F2");
  Keys({"Escape"});
  ExpectClosed(kLookup, "Esc");
  // Esc must close only the lookup: the module window has to remain and get the keyboard back.
  ASSERT_TRUE(host->WaitForWindow(kModule)) << "Esc in the lookup closed the module window too";
  EXPECT_TRUE(host->WaitFor([](const TSnapshot& s) { return s.ActiveWindow() == kModule; }))
      << Now().Text();

  Keys({"F2"});
  ExpectDialog(kLookup, "F2 a second time");
  // The number typed comes back in me01 with '3501-' in front: 20261211001 becomes
  // 3501-20261211001.
  Type("20261211001");
  Keys({"Return"});
  ExpectClosed(kLookup, "Enter");
  EXPECT_EQ(TextOf("me01"), "3501-20261211001");
  ExpectWindowAnswers("a row picked by Enter");
}

TEST_F(DialogsTest, SchemeSaveDialogWithTheMouse) {
  ASSERT_TRUE(host->Click("btnInsert"));
  ExpectDialog(kSchemeSave, "the save button");
  ASSERT_TRUE(host->Click("btnCancel", kSchemeSave));
  ExpectClosed(kSchemeSave, "Cancel");
  ExpectWindowAnswers("the scheme save dialog cancelled");
}

TEST_F(DialogsTest, SchemeSaveDialogWithTheKeyboard) {
  // Alt+S reaches the same save dialog that btnInsert opens in the mouse test.
  Keys({"alt+s"});
  ExpectDialog(kSchemeSave, "Alt+S");
  Keys({"Escape"});
  ExpectClosed(kSchemeSave, "Esc");
  ASSERT_TRUE(host->WaitForWindow(kModule));

  Keys({"alt+s"});
  ExpectDialog(kSchemeSave, "Alt+S a second time");
  Type("KeyboardScheme");
  Keys({"Return"});
  ExpectClosed(kSchemeSave, "Enter (the dialog's default button)");
  // The save is seen in the ERP database: Eventually polls every 50 ms for up to 10 s until
  // exactly one GENES row has the typed name; a second row fails too.
  EXPECT_TRUE(Eventually([&] {
    return install.Erp()
               .QueryValue("SELECT COUNT(*) FROM GENES WHERE NCONDITION = 'KeyboardScheme'")
               .AsInteger() == 1;
  })) << "the scheme saved by Enter";
  ExpectWindowAnswers("the scheme saved");
}

TEST_F(DialogsTest, DatePickerWithTheMouse) {
  ToMomentFields();
  ASSERT_TRUE(host->Click("btnDate"));
  ExpectDialog(kCalendar, "the date button");
  ASSERT_TRUE(host->Click("btnCancel", kCalendar));
  ExpectClosed(kCalendar, "Cancel");
  ASSERT_TRUE(host->Click("btnDate"));
  ExpectDialog(kCalendar, "the date button a second time");
  ASSERT_TRUE(host->Click("btnOk", kCalendar));
  ExpectClosed(kCalendar, "OK");
  // Any digit in edDate counts: OK accepts whatever day the calendar showed, so no exact date is
  // expected here.
  EXPECT_TRUE(host->WaitFor([](const TSnapshot& s) {
    const auto w = s.Widget("edDate");
    return w && w->text.find_first_of("0123456789") != std::string::npos;
  })) << "the date picked is in the field\n"
      << Now().Text();
  ExpectWindowAnswers("the date picker");
}

TEST_F(DialogsTest, DatePickerWithTheKeyboard) {
  ToMomentFields();
  ASSERT_TRUE(TabTo("edDate")) << "the date field is not reached by Tab: " << TabPath;
  Keys({"F2"});
  ExpectDialog(kCalendar, "F2 in the date field");
  Keys({"Escape"});
  ExpectClosed(kCalendar, "Esc");
  ASSERT_TRUE(host->WaitForWindow(kModule));
  // After Esc the focus must return to edDate, the field F2 was pressed in.
  EXPECT_TRUE(host->WaitForFocus("edDate")) << Now().Text();

  Keys({"F2"});
  ExpectDialog(kCalendar, "F2 a second time");
  // The arrow keys move the day of the calendar: the picker starts on its days.
  Keys({"Right", "Return"});
  ExpectClosed(kCalendar, "Enter");
  // Tomorrow is now plus 86400 seconds in local time, formatted YYYY/MM/DD, the text edDate must
  // show after Right moves the picker one day on.
  std::time_t now = std::time(nullptr) + 24 * 3600;
  std::tm tomorrow{};
  localtime_r(&now, &tomorrow);
  char expected[16];
  std::strftime(expected, sizeof expected, "%Y/%m/%d", &tomorrow);
  EXPECT_TRUE(host->WaitFor([&](const TSnapshot& s) {
    const auto w = s.Widget("edDate");
    return w && w->text == expected;
  })) << "Right and Enter pick tomorrow, " << expected << "\n"
      << Now().Text();
  ExpectWindowAnswers("the date picker by keyboard");
}

TEST_F(DialogsTest, RecipientsAndPortalPickerWithTheMouse) {
  ASSERT_TRUE(host->ClickTab(kSystemPage));
  ASSERT_TRUE(WaitForPage(kSystemPage));
  // chkNotify enables btnNotify; the wait below holds until the button's flags lose 'd'.
  ASSERT_TRUE(host->Click("chkNotify"));
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& s) {
    const auto w = s.Widget("btnNotify");
    return w && !w->Has('d');
  })) << Now().Text();
  ASSERT_TRUE(host->Click("btnNotify"));
  ExpectDialog(kRecipients, "the recipients button");
  ASSERT_TRUE(host->Click("BitBtn2", kRecipients));
  ExpectClosed(kRecipients, "Cancel");
  ExpectWindowAnswers("the recipients dialog cancelled");

  // The tab is clicked again so that btnNotify is on a shown page; Click waits only 5 s for it to
  // be visible.
  ASSERT_TRUE(host->ClickTab(kSystemPage));
  ASSERT_TRUE(host->Click("btnNotify"));
  ExpectDialog(kRecipients, "the recipients button a second time");
  // The edit button at the right end of the first recipient cell opens the portal picker.
  TSnapshot s;
  ASSERT_TRUE(
      host->WaitFor([](const TSnapshot& x) { return x.Cell("grReceive", 0, 0).has_value(); }, &s))
      << s.Text();
  auto cell = s.Cell("grReceive", 0, 0)->rect;
  screen.ClickAt(cell.CentreX(), cell.CentreY());
  // A fixed pause after selecting the cell, since the edit button's appearance is not awaited
  // through the watch file.
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(ClickCellButton(kRecipients)) << "no edit button in the recipient cell\n"
                                            << Now().Text();
  ExpectDialog(kPortalPicker, "the edit button of the recipient cell");
  ASSERT_TRUE(host->Click("BitBtn2", kPortalPicker));
  ExpectClosed(kPortalPicker, "Cancel");
  // The recipients dialog answers a click and a key after its picker has closed.
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) { return x.ActiveWindow() == kRecipients; }))
      << Now().Text();
  cell = Now().Cell("grReceive", 0, 1)->rect;
  screen.ClickAt(cell.CentreX(), cell.CentreY());
  Type("Q");
  // The typed Q may land in the cell itself or in an editor widget open over it, so any widget
  // text of the dialog that contains Q also counts.
  EXPECT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto c = x.Cell("grReceive", 0, 1);
    const auto edit = x.Widgets(kRecipients);
    bool typed = c && c->text.find('Q') != std::string::npos;
    for (const auto& w : edit) typed = typed || w.text.find('Q') != std::string::npos;
    return typed;
  })) << "the recipients dialog took no key after the picker\n"
      << Now().Text();
  Picture("recipients-after-picker");
  ASSERT_TRUE(host->Click("BitBtn2", kRecipients));
  ExpectClosed(kRecipients, "Cancel");
  ExpectWindowAnswers("the recipients dialog with its picker");
}

TEST_F(DialogsTest, RecipientsAndPortalPickerWithTheKeyboard) {
  ASSERT_TRUE(host->WaitForFocus("me01")) << Now().Text();
  Keys({"ctrl+Tab"});
  ASSERT_TRUE(WaitForPage(kSystemPage)) << "Ctrl+Tab moves to the next page\n" << Now().Text();
  ASSERT_TRUE(TabTo("chkNotify")) << TabPath << "\n" << Now().Text();
  // Space toggles the focused check box, which then enables btnNotify.
  Keys({"space"});
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& s) {
    const auto w = s.Widget("btnNotify");
    return w && !w->Has('d');
  })) << Now().Text();
  ASSERT_TRUE(PressByKeyboard("btnNotify")) << "the recipients button is not reached by keys\n"
                                            << Now().Text();
  ExpectDialog(kRecipients, "the recipients button by keys");
  Keys({"Escape"});
  ExpectClosed(kRecipients, "Esc");
  ASSERT_TRUE(host->WaitForWindow(kModule));

  ASSERT_TRUE(PressByKeyboard("btnNotify")) << Now().Text();
  ExpectDialog(kRecipients, "the recipients button by keys a second time");
  Keys({"F2"});
  ExpectDialog(kPortalPicker, "F2 in the recipients grid");
  Keys({"Escape"});
  ExpectClosed(kPortalPicker, "Esc");
  ASSERT_TRUE(host->WaitForWindow(kRecipients)) << "Esc in the picker closed the recipients too";
  Keys({"F2"});
  ExpectDialog(kPortalPicker, "F2 a second time");
  // Down moves off the starting row before Return accepts, so a user is chosen.
  Keys({"Down", "Return"});
  ExpectClosed(kPortalPicker, "Enter");
  EXPECT_TRUE(host->WaitFor([](const TSnapshot& s) {
    const auto c = s.Cell("grReceive", 0, 0);
    // The recipient cell must end with a text other than '-' and 'DS'; '-' is also what
    // MessageText skips as no text.
    return c && c->text != "-" && c->text != "DS";
  })) << "the user picked by the keyboard fills the recipient\n"
      << Now().Text();
  Keys({"Escape"});
  ExpectClosed(kRecipients, "Esc");
  ExpectWindowAnswers("the recipients dialog by keyboard");
}

TEST_F(DialogsTest, CalendarOfThePeriodicPageWithTheMouse) {
  ToPeriodicPage();
  // The start date's calendar is cancelled and the end date's accepted, so both buttons and both
  // closing paths are covered.
  ASSERT_TRUE(host->Click("btnStartDate"));
  ExpectDialog(kCalendar, "the start date's button");
  ASSERT_TRUE(host->Click("btnCancel", kCalendar));
  ExpectClosed(kCalendar, "Cancel");
  ASSERT_TRUE(host->Click("btnEndDate"));
  ExpectDialog(kCalendar, "the end date's button");
  ASSERT_TRUE(host->Click("btnOk", kCalendar));
  ExpectClosed(kCalendar, "OK");
  ExpectWindowAnswers("the calendar");
}

TEST_F(DialogsTest, CalendarOfThePeriodicPageWithTheKeyboard) {
  TypeDocument(kDocument);
  ASSERT_TRUE(PressByKeyboard("btnPeriod")) << "周期性 is not reached by keys\n" << Now().Text();
  ASSERT_TRUE(WaitForPage(kPeriodicPage)) << Now().Text();
  ASSERT_TRUE(TabTo("meStartDate")) << TabPath << "\n" << Now().Text();
  Keys({"F2"});
  ExpectDialog(kCalendar, "F2 in the start date");
  Keys({"Escape"});
  ExpectClosed(kCalendar, "Esc");
  ASSERT_TRUE(host->WaitForWindow(kModule));
  Keys({"F2"});
  ExpectDialog(kCalendar, "F2 a second time");
  // Return closes the calendar with its current day; no date is checked afterwards.
  Keys({"Return"});
  ExpectClosed(kCalendar, "Enter");
  ExpectWindowAnswers("the calendar by keyboard");
}

TEST_F(DialogsTest, HelpWindowClosedWithTheMouse) {
  Keys({"F1"});
  ExpectDialog(kHelp, "F1");
  ASSERT_TRUE(host->Click("btnClose", kHelp));
  ExpectClosed(kHelp, "Close");
  ExpectWindowAnswers("the help window");
}

TEST_F(DialogsTest, HelpWindowClosedWithTheKeyboard) {
  Keys({"F1"});
  ExpectDialog(kHelp, "F1");
  Keys({"Escape"});
  ExpectClosed(kHelp, "Esc");
  ASSERT_TRUE(host->WaitForWindow(kModule)) << "Esc in the help closed the module window";
  ExpectWindowAnswers("the help window closed by Esc");
}

}  // namespace
}  // namespace desktop
