/*
 * Exercises TfrmBaseGene through the test window TfrmGeneTest and the BaseGeneTest fixture, whose
 * manager supplies message texts by code and records the calls made to it, and whose dialogs keep
 * every message shown, read back as a list through Texts(). Most tests create a window with
 * NewWindow and initialise it with Params() before acting on it, because InitWindow refuses a
 * second call on the same window. Handlers such as pgOptionChanging, FormKeyDown, FormKeyPress and
 * RequiredExit are called directly, while the focus tests first wait for the window to become
 * active so that real focus changes reach it. Capture and restore of scheme values are checked
 * together, so that a captured text fed back to ApplySchemeValues must reproduce the same controls
 * and the same capture.
 */
#include "framework/BaseGene.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTest>

#include "localisation/testdata/TestInstallation.h"
#include "support/ModuleRelease.h"
#include "testdata/GeneTestWindow.h"
#include "toolkit/DateSettings.h"
#include "toolkit/Edit.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/WindowPicture.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;
using genetest::BaseGeneTest;
using genetest::TfrmGeneTest;

TEST_F(BaseGeneTest, InitialisesShowsAndIsPictured) {
  TfrmGeneTest* w = NewWindow();
  // The dialog texts are printed on failure, so a rejected initialisation shows the message that
  // explains it.
  ASSERT_TRUE(w->InitWindow(Params())) << ::testing::PrintToString(Texts());
  EXPECT_EQ(w->ProgramCode, "QZLB27");
  EXPECT_EQ(w->ServerClassName, "QZLB27S.Class1");
  EXPECT_EQ(w->ProgramName, "Purchase returns");
  EXPECT_TRUE(w->WantLog);
  EXPECT_EQ(w->OptionCount, 2);
  EXPECT_TRUE(w->JobServer.IsDispatch());
  EXPECT_FALSE(w->Visible()) << "initialised windows stay hidden";
  w->Show();
  EXPECT_EQ(w->Caption(), "Purchase returns[Test company]");
  ASSERT_NE(w->lstCondition, nullptr);
  ASSERT_NE(w->ClientDataSet1, nullptr);
  EXPECT_EQ(w->ClientDataSet1->RecordCount(), 2);
  // QZLB27_BUILD_DIR is a build-time macro; the pictures are written there, and only the success
  // of each save is checked.
  const std::string dir = QZLB27_BUILD_DIR;
  EXPECT_TRUE(toolkit::SaveWindowPicture(w, dir + "/TfrmBaseGene-page1.png"));
  // Two rows are added and flushed, so that the list shows them before the panels page is
  // pictured.
  w->spList->ListBox()->AddRow({"R001-00000000001"});
  w->spList->ListBox()->AddRow({"R001-00000000002"});
  w->spList->ListBox()->Flush();
  w->pgOption->SetActivePage(w->tsPanels);
  EXPECT_TRUE(toolkit::SaveWindowPicture(w, dir + "/TfrmBaseGene-panels.png"));
  w->pgOption->SetActivePage(w->tsOption2);
  // The page's show handler is called explicitly, so that it has run before the second page is
  // pictured.
  w->tsOption2Show(w->tsOption2);
  EXPECT_TRUE(toolkit::SaveWindowPicture(w, dir + "/TfrmBaseGene-page2.png"));
  // No dialog may appear anywhere in the sequence, including the page changes and the pictures.
  EXPECT_TRUE(dialogs.Shown().empty()) << ::testing::PrintToString(Texts());
}

TEST_F(BaseGeneTest, FailedInitialisations) {
  {
    // Four elements: the missing reserved element is reported, again by the connection, and
    // no job server is reached.
    TfrmGeneTest* w = NewWindow();
    // Four elements instead of the five that InitWindow is given elsewhere in this file.
    EXPECT_FALSE(w->InitWindow(VarArrayOf({"796", "SDTest60", "SYSDB", 0})));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"parameters missing", "parameters missing",
                                                 "no job server"}));
    EXPECT_EQ(w->ProgramName, "Purchase returns") << "the context was still set up";
    EXPECT_FALSE(w->InitWindow(Params())) << "a window is initialised once";
  }
  {
    dialogs.Clear();
    // The window's name does not fit the program, so initialisation reports it and ends without
    // any connection attempt.
    TfrmGeneTest* w = NewWindow("frmAbcd27");
    EXPECT_TRUE(w->InitWindow(Params())) << "the window closes, the result stays true";
    EXPECT_EQ(Texts(), std::vector<std::string>{"wrong program"});
    EXPECT_TRUE(w->JobServer.IsEmpty()) << "no connection attempt";
  }
  {
    dialogs.Clear();
    // The registry is pointed at a file that does not exist, so no job server can be reached.
    setenv("QRN_REGISTRY", "/nonexistent/registry.ini", 1);
    TfrmGeneTest* w = NewWindow();
    EXPECT_FALSE(w->InitWindow(Params()));
    EXPECT_EQ(Texts(), std::vector<std::string>{"no job server"});
  }
}

// The code is the file name without its folder (either slash style) and its extension, and without
// a trailing C for a library or CX for an executable, while AB1C.dll and QZLB2.so come back whole.
TEST(ProgramCode, FromTheModuleFileName) {
  struct {
    const char* path;
    bool library;
    const char* code;
  } cases[] = {{"/opt/ABC123C.dll", true, "ABC123"},
               {"AB1C.dll", true, "AB1C"},
               {"/x/QZLB27C.so", true, "QZLB27"},
               {"C:\\erp\\QZLB27CX.exe", false, "QZLB27"},
               {"QZLB2.so", true, "QZLB2"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TfrmBaseGene::ProgramCodeFromModule(c.path, c.library), c.code) << c.path;
  }
}

TEST_F(BaseGeneTest, RequestSkeletonAndItsWarnings) {
  // W000003 gets a printf-style text, so that the counts it reports can be found in the text of
  // the shown dialog.
  manager->messages["W000003"] = "%s: %d entries, entry %d empty";
  TfrmGeneTest* w = NewWindow();
  ASSERT_TRUE(w->InitWindow(Params()));
  w->me01->SetText("R001-00000000001");
  // The date is typed in the display format, and the request carries it as 20090517, without
  // separators.
  w->edPrintDate->SetText("2009/05/17");
  ASSERT_TRUE(w->BuildOptionParams()) << ::testing::PrintToString(Texts());
  const Variant& request = w->JobRequest;
  // Row 0 of the request is the skeleton: the program code, then 9, 2 and R at fixed positions.
  EXPECT_EQ(request[0][1], Variant("QZLB27"));
  EXPECT_EQ(request[0][2], Variant(9));
  EXPECT_EQ(request[0][3], Variant(2));
  EXPECT_EQ(request[0][9], Variant("R"));
  EXPECT_EQ(request[1][2], VarArrayOf({w->lblToday->Caption(), "edPrintDate"}))
      << "the framework's entries take the last positions";
  EXPECT_EQ(request[2][1], Variant("R001-00000000001"));
  EXPECT_EQ(request[2][2], Variant("20090517"));

  // leaveTitleEmpty and titleCount are switches of the test window that make its titles faulty, so
  // each BuildOptionParams below must fail with its warning.
  w->leaveTitleEmpty = true;
  EXPECT_FALSE(w->BuildOptionParams());
  ASSERT_FALSE(dialogs.Shown().empty());
  EXPECT_NE(dialogs.Shown().back().Text.find(": 2 entries, entry 1 empty"), std::string::npos)
      << dialogs.Shown().back().Text;

  // Titles of another size name both sizes.
  manager->messages["W000002"] = "%s: %d entries expected, %d given";
  w->leaveTitleEmpty = false;
  w->titleCount = 3;
  EXPECT_FALSE(w->BuildOptionParams());
  EXPECT_NE(dialogs.Shown().back().Text.find(": 2 entries expected, 3 given"), std::string::npos)
      << dialogs.Shown().back().Text;
}

// A host push naming its components: [mode, [by name, [[entries [x, name]], values]]].
Variant PushByName(int mode, const char* name) {
  // Builds [empty, [mode, [true, [[[0, name]], ["v"]]]]]: one entry naming the component, with the
  // single value "v".
  return VarArrayOf(
      {Variant(),
       VarArrayOf({mode, VarArrayOf({true, VarArrayOf({VarArrayOf({VarArrayOf({0, name})}),
                                                       VarArrayOf({"v"})})})})});
}

TEST_F(BaseGeneTest, HostPushModes) {
  manager->messages["W000014"] = "names cannot take values";
  TfrmGeneTest* w = NewWindow();
  ASSERT_TRUE(w->InitWindow(Params()));
  // hostModes collects the run modes handed to RunHostMode and is never cleared between cases, so
  // the mode-3 entry is still counted in the last case.
  struct {
    int mode;
    const char* name;
    bool autoConfirm;
    bool showMessages;
    size_t hostModes;
  } cases[] = {
      {0, "me01", false, true, 0},  // mode 0 changes nothing visible
      {1, "me01", true, true, 0},   // a successful check presses OK
      {2, "cbo1", true, false, 0},
      {3, "chk1", true, false, 1},  // run modes above 2 go to RunHostMode instead of OK
      {1, "nothere", false, true, 1},
  };
  for (const auto& c : cases) {
    dialogs.Clear();
    w->HostPush(PushByName(c.mode, c.name));
    EXPECT_EQ(w->AutoConfirm, c.autoConfirm) << c.mode << c.name;
    EXPECT_EQ(w->ShowMessages, c.showMessages) << c.mode << c.name;
    EXPECT_EQ(w->hostModes.size(), c.hostModes) << c.mode << c.name;
  }
  EXPECT_EQ(w->hostModes, std::vector<int>{3});
  // dialogs are cleared in each case, so this text comes from the last push, the one that names a
  // component the window does not have.
  EXPECT_EQ(Texts(), std::vector<std::string>{"names cannot take values"});
  EXPECT_TRUE(w->TextsConverted) << "a push converts the window's texts once";
}

TEST_F(BaseGeneTest, F1AsksTheManagerForTheProgramsHelpTopic) {
  TfrmGeneTest* w = NewWindow();
  ASSERT_TRUE(w->InitWindow(Params()));
  // F1 is passed straight to FormKeyDown, and the manager must see exactly one CallHelp call,
  // whose first argument pairs QZL with 13270000.
  toolkit::Word key = toolkit::VK_F1;
  w->FormKeyDown(w, key, 0);
  ASSERT_EQ(manager->CountOf("CallHelp"), 1);
  EXPECT_EQ(manager->CallsOf("CallHelp")[0].args[0], VarArrayOf({"QZL", "13270000"}));
}

TEST_F(BaseGeneTest, InvalidDateRefusesThePageChange) {
  manager->messages["E000005"] = "not a date";
  TfrmGeneTest* w = NewWindow();
  ASSERT_TRUE(w->InitWindow(Params()));
  w->Show();
  // An impossible day and a half-filled date refuse the change, while a mask left entirely blank
  // counts as no date and is accepted.
  struct {
    const char* text;
    bool allowed;
  } cases[] = {
      {"2009/02/30", false}, {"2009/05/17", true}, {"    /  /  ", true}, {"2009/05/  ", false}};
  for (const auto& c : cases) {
    dialogs.Clear();
    w->me01->SetText(c.text);
    w->SetActiveControl(w->me01);
    bool allow = true;
    // allow starts as true, so only the check itself can clear it; CheckFailed must agree with it,
    // and ChangingPage must be false again afterwards.
    w->pgOptionChanging(w->pgOption, allow);
    EXPECT_EQ(allow, c.allowed) << c.text;
    EXPECT_EQ(w->CheckFailed, !c.allowed) << c.text;
    EXPECT_EQ(Texts(),
              c.allowed ? std::vector<std::string>{} : std::vector<std::string>{"not a date"})
        << c.text;
    EXPECT_FALSE(w->ChangingPage);
  }
}

TEST_F(BaseGeneTest, LeavingABadDateForCancelIsCheckedIn70Only) {
  manager->messages["E000005"] = "not a date";
  struct {
    TModuleRelease release;
    bool checked;
  } cases[] = {{TModuleRelease::Release90, false}, {TModuleRelease::Release70, true}};
  for (const auto& c : cases) {
    // The release scope lives for a single iteration, so each case builds its own window under the
    // release being tested.
    TReleaseScope release(c.release);
    dialogs.Clear();
    TfrmGeneTest* w = ShownWindow();
    // Real focus moves only reach the window once it is active, so the test waits for the
    // activation before moving the focus.
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->me01->SetText("2009/02/30");
    w->me01->SetFocus();
    // Leaving the bad date for Cancel runs the date check under Release70 only.
    w->btnCancel->SetFocus();
    EXPECT_EQ(w->CheckFailed, c.checked) << ReleaseName(c.release);
    EXPECT_EQ(Texts(), c.checked ? std::vector<std::string>{"not a date"}
                                 : std::vector<std::string>{})
        << ReleaseName(c.release);
    // Each window is freed, so that the next case starts from a newly shown window.
    toolkit::Free(w);
  }
}

TEST_F(BaseGeneTest, RequiredFieldsAreColouredAndBlockOk) {
  manager->messages["E000037"] = "required";
  TfrmGeneTest* w = NewWindow();
  ASSERT_TRUE(w->InitWindow(Params()));
  const toolkit::TColor before = w->me01->Color();
  // Each comma-separated entry is name;flag;part, with part 0 used here for plain controls.
  w->SetRequiredFields("me01;Y;0,mm1;N;0");
  EXPECT_EQ(w->me01->Color(), RequiredFieldColour);
  EXPECT_EQ(w->mm1->Color(), RequiredFieldColour) << "flag N is coloured too";
  // A true result means a blocking field is empty: me01 is still empty here, and the required
  // message is shown.
  EXPECT_TRUE(w->CheckRequiredFields(w->RequiredFields));
  EXPECT_EQ(Texts(), std::vector<std::string>{"required"});
  w->me01->SetText("R001");
  EXPECT_FALSE(w->CheckRequiredFields(w->RequiredFields)) << "mm1 never blocks";
  // Setting a second list first gives back the colours that the first list changed.
  w->SetRequiredFields("mm1;Y;0");
  EXPECT_EQ(w->me01->Color(), before) << "the first list's colours come back";
  EXPECT_EQ(w->mm1->Color(), RequiredFieldColour);
}

TEST_F(BaseGeneTest, RequiredFieldsTwiceKeepTheButtonsOwnHandler) {
  manager->messages["E000037"] = "required";
  TfrmGeneTest* w = InitialisedWindow();
  // The OK button's own click handler, read before any required list has been set.
  const toolkit::Method own = toolkit::GetMethodPropOf(w->btnOk, "OnClick");
  w->SetRequiredFields("spRange;Y;1");
  EXPECT_EQ(w->spRange->edBegin()->Color(), RequiredFieldColour);
  EXPECT_NE(w->spRange->edFinal()->Color(), RequiredFieldColour) << "part 1: the begin edit";
  // On a selection panel, part 1 colours the begin edit and part 3 colours the list box.
  w->SetRequiredFields("spRange;Y;3,me01;N;0");
  EXPECT_NE(w->spRange->edBegin()->Color(), RequiredFieldColour) << "the first list's colours";
  EXPECT_EQ(w->spRange->ListBox()->Color(), RequiredFieldColour);
  // After two lists, OK runs OnRequiredExit, and exactly one handler has been saved, the button's
  // original one, so the second call did not save the check in its place.
  EXPECT_EQ(toolkit::GetMethodPropOf(w->btnOk, "OnClick"), w->OnRequiredExit);
  ASSERT_EQ(w->RequiredFieldHandlers.size(), 1u);
  EXPECT_EQ(w->RequiredFieldHandlers[0].second, own)
      << "the saved handler is the button's own, not the check";
}

TEST_F(BaseGeneTest, PeriodButtonDownWithAnEmptyRequiredField) {
  manager->messages["E000037"] = "required";
  TfrmGeneTest* w = InitialisedWindow();
  w->Show();
  // A grouped speed button that may be released, created at run time on Panel1 under the name
  // btnPeriod.
  auto* period = new toolkit::SpeedButton(w);
  period->SetName("btnPeriod");
  period->SetParent(w->Panel1);
  period->SetGroupIndex(1);
  period->SetAllowAllUp(true);
  w->SetRequiredFields("me01;Y;0");
  period->SetDown(true);
  w->pgOption->SetActivePage(w->tsOption1);
  // RequiredExit is called with the period button as sender while me01 is still empty.
  w->RequiredExit(period);
  EXPECT_TRUE(w->CheckFailed);
  EXPECT_EQ(Texts(), std::vector<std::string>{"required"});
  EXPECT_FALSE(period->Down()) << "the period button is released";
  EXPECT_FALSE(w->tsOption2->TabVisible()) << "and the last page's tab hidden";

  dialogs.Clear();
  // With me01 filled, the same call leaves the button down and shows no message.
  w->me01->SetText("R001");
  period->SetDown(true);
  w->RequiredExit(period);
  EXPECT_FALSE(w->CheckFailed);
  EXPECT_TRUE(period->Down());
  EXPECT_TRUE(Texts().empty());
}

TEST_F(BaseGeneTest, SchemeValuesCaptureAndRestore) {
  TfrmGeneTest* w = NewWindow();
  ASSERT_TRUE(w->InitWindow(Params()));
  w->mm1->Lines()->Assign(std::vector<std::string>{"a"});
  w->chk1->SetChecked(true);
  w->cbo1->SetItemIndex(1);
  w->me01->SetText("R001");
  // The property names are written in lower case and still resolve, and the combo box's Style is
  // read back so that the expected text does not depend on its name.
  EXPECT_EQ(w->CaptureValues("gone.text;chk1.checked;cbo1.itemindex;cbo1.style;"),
            "\r\nTrue\r\n1\r\n" + toolkit::GetEnumPropOf(w->cbo1, "Style") + "\r\n")
      << "a missing component keeps its line";

  // An entry whose property takes no text (an object) is skipped; the later values still come.
  w->chk1->SetChecked(false);
  // chk1.Font is an object property, so its value x is consumed and skipped, and gone.text
  // consumes y without effect.
  EXPECT_TRUE(w->ApplySchemeValues("chk1.Font;chk1.checked;cbo1.itemindex;gone.text;",
                                   "x\r\nTrue\r\n2\r\ny\r\n"));
  EXPECT_TRUE(w->chk1->Checked());
  EXPECT_EQ(w->cbo1->ItemIndex(), 2);

  // An enumeration wants its name: "1" ends the restore with false, earlier values stay.
  EXPECT_FALSE(w->ApplySchemeValues("cbo1.itemindex;chk1.checked;", "0\r\n1\r\n"));
  // The item index restored before the failure is not undone by it.
  EXPECT_EQ(w->cbo1->ItemIndex(), 0);
}

TEST_F(BaseGeneTest, AMemoOfSeveralLinesKeepsItsValueLine) {
  TfrmGeneTest* w = NewWindow();
  ASSERT_TRUE(w->InitWindow(Params()));
  // Lines typed into the memo, and lone carriage returns from a text set by a program.
  for (const char* text : {"one\r\ntwo\r\n", "a\rb\rc", "x\r\r\ny"}) {
    SCOPED_TRACE(text);
    w->mm1->SetText(text);
    // The memo's own split of the text into lines is the reference that the restore must
    // reproduce.
    const std::vector<std::string> lines = w->mm1->Lines()->Lines();
    w->chk1->SetChecked(true);
    const std::string paths = "mm1.text;chk1.checked;";
    const std::string captured = w->CaptureValues(paths);
    // The capture ends in "True" followed by CRLF, and its first CRLF lies 8 characters from the
    // end (2 + 4 + 2), so the memo's line breaks have left no CRLF of their own.
    EXPECT_EQ(captured.substr(captured.size() - 6), "True\r\n");
    EXPECT_EQ(captured.find("\r\n"), captured.size() - 8) << "one line per path";

    w->mm1->Lines()->Clear();
    w->chk1->SetChecked(false);
    ASSERT_TRUE(w->ApplySchemeValues(paths, captured));
    EXPECT_EQ(w->mm1->Lines()->Lines(), lines);
    EXPECT_TRUE(w->chk1->Checked()) << "the next path still gets its own value";
    // Capturing again gives the same text, so capture and restore reproduce each other.
    EXPECT_EQ(w->CaptureValues(paths), captured);
  }
}

TEST_F(BaseGeneTest, EnterInAMemoBreaksLinesUntilItsThirdLine) {
  TfrmGeneTest* w = NewWindow();
  ASSERT_TRUE(w->InitWindow(Params()));
  w->mm1->Lines()->Assign(std::vector<std::string>{"one", "two", "three"});
  w->SetActiveControl(w->mm1);
  for (int line : {0, 1, 2}) {
    w->mm1->SetCaretPos(0, line);
    char key = '\r';
    w->FormKeyPress(w, key);
    EXPECT_EQ(key, line < 2 ? '\r' : '\0') << "line " << line;
  }
  w->SetActiveControl(w->me01);
  char key = '\r';
  w->FormKeyPress(w, key);
  EXPECT_EQ(key, '\0') << "elsewhere Enter moves on";
}

// ---- Focus, host window, date separator ------------------------------------------------------

// A check on leaving a control that reports its failure through the window's messages.
class ExitCheck : public toolkit::NonVisualComponent {
  Q_OBJECT
 public:
  using toolkit::NonVisualComponent::NonVisualComponent;
  TfrmBaseGene* window = nullptr;
  bool fail = true;
  // When fail is set, shows error E;000001 through the window's own message path.
  void CheckOnExit(toolkit::Component*) {
    if (fail) window->ShowCode("E;000001");
  }
};

// Publishes CheckOnExit, so that FindMethod can find it by name and assign it to an OnExit
// property.
[[maybe_unused]] const auto publishedCheck =
    toolkit::Publish<ExitCheck>().Handler("CheckOnExit", &ExitCheck::CheckOnExit);

TEST_F(BaseGeneTest, LastFocusedFollowsTheFocusAndGetsItBackAfterAnError) {
  manager->messages["E000001"] = "not valid";
  TfrmGeneTest* w = ShownWindow();
  QApplication::setActiveWindow(w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  w->me01->SetFocus();
  EXPECT_EQ(w->LastFocused, static_cast<toolkit::WinControl*>(w->me01));
  w->cbo1->SetFocus();
  EXPECT_EQ(w->LastFocused, static_cast<toolkit::WinControl*>(w->cbo1));
  // A real Tab key sent to the focused widget moves the focus from cbo1 on to chk1.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(w->LastFocused, static_cast<toolkit::WinControl*>(w->chk1)) << "real keys too";

  // A check that fails while the user leaves the combo box: its error dialog gives the focus
  // back to the combo box.
  auto* check = new ExitCheck(w);
  check->window = w;
  // cbo1's OnExit now runs the check, which shows E000001 as the focus leaves cbo1 while fail is
  // set.
  toolkit::SetMethodPropOf(w->cbo1, "OnExit", toolkit::FindMethod(check, "CheckOnExit"));
  w->cbo1->SetFocus();
  w->me01->SetFocus();
  EXPECT_EQ(Texts(), std::vector<std::string>{"not valid"});
  // The error dialog gives the focus back to cbo1, so the move to me01 does not stick.
  EXPECT_EQ(w->ActiveControl(), static_cast<toolkit::WinControl*>(w->cbo1));
  EXPECT_EQ(w->LastFocused, static_cast<toolkit::WinControl*>(w->cbo1));
  check->fail = false;
  w->me01->SetFocus();
  EXPECT_EQ(w->ActiveControl(), static_cast<toolkit::WinControl*>(w->me01));

  // A control that has gone since is left alone.
  auto* passing = new toolkit::Edit(w);
  passing->SetName("edPassing");
  passing->SetParent(w->tsOption1);
  passing->SetFocus();
  EXPECT_EQ(w->LastFocused, static_cast<toolkit::WinControl*>(passing));
  toolkit::Free(passing);
  dialogs.Clear();
  w->ShowCode("E;000001");
  EXPECT_EQ(Texts(), std::vector<std::string>{"not valid"});
}

// A host window that counts its paintings.
class HostWindowWidget : public QWidget {
 public:
  int paints = 0;

 protected:
  // Only counts, so the test can see each repaint that reaches the host.
  void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST_F(BaseGeneTest, HostWindowRepaintsWhenTheWindowMovesOrIsResized) {
  HostWindowWidget host;
  host.resize(200, 100);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  TfrmGeneTest* w = NewWindow();
  ASSERT_TRUE(w->InitWindow(
      VarArrayOf({"796", "SDTest60", "SYSDB", toolkit::WindowHandle(&host), Variant()})));
  EXPECT_EQ(w->HostWindow, toolkit::WindowHandle(&host));
  w->Show();
  toolkit::ProcessMessages();

  int before = host.paints;
  w->SetBounds(w->Left() + 40, w->Top() + 30, w->Width(), w->Height());
  toolkit::ProcessMessages();
  EXPECT_GT(host.paints, before) << "moved";

  before = host.paints;
  w->SetBounds(w->Left(), w->Top(), w->Width() + 20, w->Height());
  toolkit::ProcessMessages();
  EXPECT_GT(host.paints, before) << "resized";

  before = host.paints;
  // A WM_MOVE sent directly must repaint the host exactly once, with no ProcessMessages call in
  // between, unlike the two bound changes above.
  w->Perform(toolkit::WM_MOVE);
  EXPECT_EQ(host.paints, before + 1) << "at once";
}

TEST(BaseGeneCreation, TraditionalChineseSystemTakesTheLocalesDateSeparator) {
  struct {
    const char* systemCodePage;
    const char* separator;  // after the creation, "-" having been set before
  } cases[] = {{"950", "/"}, {"936", "-"}};
  for (const auto& c : cases) {
    TestInstallation installation(c.systemCodePage, "936", c.systemCodePage);
    toolkit::SetDateSeparator("-");
    auto* w = toolkit::CreateForm<TfrmBaseGene>(nullptr);
    EXPECT_EQ(toolkit::DateSeparator(), c.separator) << c.systemCodePage;
    toolkit::Free(w);
    // The separator is emptied after each case, so the next case does not start from this one's
    // value.
    toolkit::SetDateSeparator("");
  }
}

}  // namespace

#include "BaseGene_test.moc"
