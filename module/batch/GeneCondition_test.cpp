// The scheme save dialog: the rules it builds for the owner window's date options, rule editing,
// the name check and the replace confirmation, the dates a scheme is saved with, and pictures
// of the dialog in Simplified and Traditional Chinese.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <filesystem>
#include <functional>

#include "GeneTestWindow.h"
#include "batch/GeneConditionCF.h"
#include "controls/BtChkBox.h"
#include "controls/QrSpin.h"
#include "os/CodePage.h"
#include "support/CalendarRules.h"
#include "support/GbkText.h"
#include "toolkit/CheckBox.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Edit.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"
#include "toolkit/Properties.h"
#include "toolkit/WindowPicture.h"

#ifndef QZLB27_TESTLIB_DIR
// When the build does not define the test library folder, it becomes the library folder's
// "testlibs" subfolder; it is set before TestInstallation.h is included, so any use of it in that
// header sees a value.
#define QZLB27_TESTLIB_DIR QZLB27_LIBRARY_DIR "/testlibs"
#endif
#include "localisation/testdata/TestInstallation.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;
using genetest::TfrmGeneTest;

// Joins the parts of an expected range value below, so "sp_Range" + F + begin + F + end is the
// saved form of the range panel.
const std::string F(1, '\x03');     // field mark of rules and panel values
// Every expected message text from the dialog ends with these six blanks, as in Gbk("方案名不可空白!") +
// kBlanks.
const std::string kBlanks(6, ' ');  // the end of the texts of a window's own dialogs

// Converts UTF-16 text to Big5 bytes, so Traditional Chinese expectations compare byte for byte
// with the ANSI captions and messages the dialog shows.
std::string Big5(std::u16string_view text) {
  return os::WideToAnsi(text, os::CP_BIG5);
}

// A rule as the dialog makes it: switched off, every count 0, units "周", modes "加/减".
const DateShift kOff{"N", "0", "0", "0", "0"};

// What a user does in a list: choose an item (the list raises OnChange).
void Choose(toolkit::ComboBox* list, int index) {
  // Setting the index from code is followed by an explicit call of the list's OnChange handler,
  // the event a user's choice would raise.
  list->SetItemIndex(index);
  toolkit::CallHandler(toolkit::GetMethodPropOf(list, "OnChange"), list);
}

// What a user does in a spin edit: enter it, then type.
void Type(TQrSpinEdit* spin, const std::string& text) {
  // OnEnter is raised before the text changes; RuleControlsFollowTheChangeBoxAndTheMode shows that
  // changes made before a rule control is entered are not stored.
  toolkit::CallHandler(toolkit::GetMethodPropOf(spin, "OnEnter"), spin);
  spin->SetText(text);
}

// The owner: the miniature module window with the scheme job server, its date options me01
// (option title "Document") and spDate (a range panel); the report date is its system date
// field.
class GeneConditionTest : public genetest::BaseGeneTest {
 protected:
  // Giving the range panel a caption gives it a display name: the tests expect "Period" in
  // cbodatecondition for spDate.
  TfrmGeneTest* Owner() {
    TfrmGeneTest* w = ShownWindow();
    w->spDate->SetCaption("Period");
    return w;
  }
  // Runs the dialog for the owner with `step` as the user.
  Variant Ask(TfrmGeneTest* w, std::function<int(TfrmGeneCondition&)> step) {
    // The step runs once the dialog is shown modally; its int goes back to the runner, and steps
    // return either a fixed result such as mrCancel or the dialog's ModalResult(). The dialog is
    // kept in a QPointer so tests can check afterwards that it was freed.
    modal.Then([this, step](toolkit::Form& form) {
      auto& d = dynamic_cast<TfrmGeneCondition&>(form);
      dialog = &d;
      return step(d);
    });
    // With a SystemDateFieldCount of 1, only the last name of the owner's list, edPrintDate, is a
    // system date field without a rule.
    return AskSchemeName(w->DateFields, w, 1);
  }
  // Types the name and presses OK; mrNone means the dialog stayed open (name refused or
  // replacement cancelled).
  static int Confirm(TfrmGeneCondition& d, const std::string& name) {
    d.edConName->SetText(name);
    d.btnOk->Click();
    return d.ModalResult();
  }

  toolkit::ScriptedModalRunner modal;
  QPointer<QObject> dialog;
};

// The date options me02 and me03 have no option title: me02's display name comes from the label
// bound to it ("Due"), and me03 shows its own name.
TEST_F(GeneConditionTest, OneRuleOffPerDateOptionOfTheOwner) {
  TfrmGeneTest* w = Owner();
  // A leftover entry that must disappear, because opening the dialog empties the environment
  // before rebuilding it.
  w->DateEnvironment = {"stale"};
  // Date options without a title: an edit with a bound label, one without, and a check box.
  auto* me02 = new toolkit::MaskEdit(w);
  me02->SetName("me02");
  me02->SetParent(w->tsOption1);
  auto* label = new toolkit::Label(w);
  label->SetName("lblMe02");
  label->SetParent(w->tsOption1);
  label->SetCaption("Due");
  label->SetFocusControl(me02);
  auto* me03 = new toolkit::MaskEdit(w);
  me03->SetName("me03");
  me03->SetParent(w->tsOption1);
  // The blank before "spDate" is tolerated: the expected rules still name spDate. chk1 is a check
  // box and gets no rule, and edPrintDate is the system field.
  w->DateFields = "me01, spDate,me02,me03,chk1,edPrintDate";

  Ask(w, [&](TfrmGeneCondition& d) {
    EXPECT_EQ(d.Caption(), w->Caption()) << "the owner's caption";
    EXPECT_EQ(d.cbodatecondition->Items()->Lines(),
              (std::vector<std::string>{"Document", "Period", "Due", "me03"}));
    EXPECT_EQ(d.cbodatecondition->ItemIndex(), 0);
    EXPECT_TRUE(d.gbDateFields->Enabled());
    EXPECT_TRUE(d.pnEdit->Visible());
    EXPECT_FALSE(d.pnSp->Visible());
    EXPECT_FALSE(d.RuleEditing);
    EXPECT_FALSE(d.ReplaceExisting);
    for (toolkit::ComboBox* list : {d.cboSetDay1, d.cboSetDay2, d.cboSetDay_B1, d.cboSetDay_B2,
                                    d.cboSetDay_E1, d.cboSetDay_E2}) {
      EXPECT_EQ(list->ItemIndex(), 0) << list->Name();
    }
    EXPECT_EQ(d.edConName->MaxLength(), 20);
    EXPECT_EQ(d.edConName->Color(), 11534335);
    return toolkit::mrCancel;
  });
  // One rule per titled or labelled date option, in the order of the list: single rules for the
  // edits and a range rule with both ends off for spDate.
  EXPECT_EQ(w->DateEnvironment,
            (std::vector<std::string>{
                MakeSingleDateRule("me01", kOff, "D"), MakeRangeDateRule("spDate", kOff, kOff, "D"),
                MakeSingleDateRule("me02", kOff, "D"), MakeSingleDateRule("me03", kOff, "D")}))
      << "the environment is rebuilt; the check box gets no rule";
}

// A list made only of the system date field yields no rule at all, so the group is disabled and
// the environment ends up empty.
TEST_F(GeneConditionTest, OnlySystemDateFieldsGiveNoRules) {
  TfrmGeneTest* w = Owner();
  w->DateFields = "edPrintDate";
  Ask(w, [](TfrmGeneCondition& d) {
    EXPECT_EQ(d.cbodatecondition->Items()->Count(), 0);
    EXPECT_FALSE(d.gbDateFields->Enabled());
    return toolkit::mrCancel;
  });
  EXPECT_TRUE(w->DateEnvironment.empty());
}

TEST_F(GeneConditionTest, RuleControlsFollowTheChangeBoxAndTheMode) {
  TfrmGeneTest* w = Owner();
  Ask(w, [&](TfrmGeneCondition& d) {
    // Off: none of the four can be used.
    for (toolkit::Control* c :
         std::vector<toolkit::Control*>{d.seSetDay1, d.cboSetDay1, d.cboSetDay2, d.seSetDay2}) {
      EXPECT_FALSE(c->Enabled()) << c->Name();
    }
    // Clicking the change box stores the rule at once, without entering any rule control.
    d.edSetDate->Click();
    EXPECT_TRUE(d.seSetDay1->Enabled());
    EXPECT_TRUE(d.cboSetDay1->Enabled());
    EXPECT_TRUE(d.cboSetDay2->Enabled());
    EXPECT_TRUE(d.seSetDay2->Enabled()) << "m goes with \"加/减\"";
    EXPECT_EQ(w->DateEnvironment[0], MakeSingleDateRule("me01", {"Y", "0", "0", "0", "0"}, "D"))
        << "the box's own click stores the rule";
    // Mode index 2 has no day count, so seSetDay2 is disabled.
    Choose(d.cboSetDay2, 2);
    EXPECT_FALSE(d.seSetDay2->Enabled()) << "no m for \"最后一天\"";
    EXPECT_EQ(w->DateEnvironment[0], MakeSingleDateRule("me01", {"Y", "0", "0", "0", "0"}, "D"))
        << "changes before entering a rule control are not stored";
    // After entering seSetDay1, changes are stored: count 2, unit index 1 and mode index 1 give
    // {"Y", "2", "1", "1", "0"}, with m still 0.
    Type(d.seSetDay1, "2");
    Choose(d.cboSetDay1, 1);
    Choose(d.cboSetDay2, 1);
    EXPECT_EQ(w->DateEnvironment[0], MakeSingleDateRule("me01", {"Y", "2", "1", "1", "0"}, "D"));

    // The range rule: its panel, and each end with its own box.
    Choose(d.cbodatecondition, 1);
    // Choosing another rule shows it anew, so editing starts over for that rule.
    EXPECT_FALSE(d.RuleEditing) << "showing another rule";
    EXPECT_TRUE(d.pnSp->Visible());
    EXPECT_FALSE(d.pnEdit->Visible());
    EXPECT_FALSE(d.seSetDay_B1->Enabled());
    // Each end of the range has its own box; switching on the end enables only the end's controls.
    d.spDate_E->SetChecked(true);
    EXPECT_TRUE(d.seSetDay_E1->Enabled());
    EXPECT_FALSE(d.seSetDay_B1->Enabled());
    Type(d.seSetDay_E1, "1");
    Choose(d.cboSetDay_E1, 1);
    Choose(d.cboSetDay_E2, 2);
    EXPECT_EQ(w->DateEnvironment[1],
              MakeRangeDateRule("spDate", kOff, {"Y", "1", "1", "2", "0"}, "D"));

    // Back to the first rule: the controls show it as stored.
    Choose(d.cbodatecondition, 0);
    EXPECT_TRUE(d.edSetDate->Checked());
    EXPECT_EQ(d.seSetDay1->Text(), "2");
    EXPECT_EQ(d.cboSetDay1->ItemIndex(), 1);
    EXPECT_EQ(d.cboSetDay2->ItemIndex(), 1);
    EXPECT_FALSE(d.seSetDay2->Enabled());
    EXPECT_EQ(w->DateEnvironment[1],
              MakeRangeDateRule("spDate", kOff, {"Y", "1", "1", "2", "0"}, "D"))
        << "showing a rule changes no other";
    return toolkit::mrCancel;
  });
}

// On leaving, a count that is empty, blank or a lone sign becomes "0"; plain digits, and a sign
// followed by digits, stay as typed.
TEST_F(GeneConditionTest, CountsThatAreNotNumbersBecomeZeroOnLeaving) {
  TfrmGeneTest* w = Owner();
  Ask(w, [&](TfrmGeneCondition& d) {
    struct {
      TQrSpinEdit* spin;
      const char* typed;
      const char* left;
    } cases[] = {{d.seSetDay1, "", "0"},     {d.seSetDay1, "-", "0"},     {d.seSetDay1, "7", "7"},
                 {d.seSetDay_B1, "  ", "0"}, {d.seSetDay_B2, "-3", "-3"}, {d.seSetDay_E1, "+", "0"},
                 {d.seSetDay_E2, "", "0"}};
    for (const auto& c : cases) {
      c.spin->SetText(c.typed);
      toolkit::CallHandler(toolkit::GetMethodPropOf(c.spin, "OnExit"), c.spin);
      EXPECT_EQ(c.spin->Text(), c.left) << c.spin->Name() << " '" << c.typed << "'";
    }
    // seSetDay2 has no OnExit handler, so an empty text stays empty here.
    d.seSetDay2->SetText("");
    EXPECT_TRUE(toolkit::GetMethodPropOf(d.seSetDay2, "OnExit").IsEmpty())
        << "m of the single date has no correction";
    // A rule stored while a spin is empty holds 0, never an empty count.
    d.edSetDate->Click();
    EXPECT_EQ(w->DateEnvironment[0], MakeSingleDateRule("me01", {"Y", "7", "0", "0", "0"}, "D"));
    return toolkit::mrCancel;
  });
}

// ---- Name check -----------------------------------------------------------------------------

TEST_F(GeneConditionTest, CancelAndEscAnswerThreeEmptyTexts) {
  TfrmGeneTest* w = Owner();
  // Counts taken before the dialog runs, so that the test checks Cancel and Esc add no server or
  // validator calls.
  const int loads = jobServer->CountOf("LoadTable");
  const int checks = manager->validator->CountOf("CheckValue");
  const Variant empty = VarArrayOf({"", "", ""});
  EXPECT_EQ(Ask(w,
                [](TfrmGeneCondition& d) {
                  d.edConName->SetText("Typed");
                  d.btnCancel->Click();
                  return d.ModalResult();
                }),
            empty);
  EXPECT_TRUE(dialog.isNull()) << "the dialog is freed";
  EXPECT_EQ(Ask(w,
                [](TfrmGeneCondition& d) {
                  d.edConName->SetText("Typed");
                  // Dialog keys only reach the buttons of a shown window, so Esc is sent after
                  // Show().
                  d.Show();  // keys reach the buttons of a window on the screen
                  EXPECT_TRUE(d.BroadcastDialogKey(toolkit::VK_ESCAPE, 0));
                  return d.ModalResult();
                }),
            empty);
  EXPECT_TRUE(dialog.isNull());
  EXPECT_EQ(jobServer->CountOf("InsertConTable"), 0) << "nothing saved";
  EXPECT_EQ(jobServer->CountOf("LoadTable"), loads) << "nor the list reloaded";
  EXPECT_EQ(manager->validator->CountOf("CheckValue"), checks) << "no name was checked";
}

TEST_F(GeneConditionTest, BlankNamesAreRefusedALeadingBlankIsKept) {
  TfrmGeneTest* w = Owner();
  // Both an empty name and an all-blank name are refused with one error message each, shown with a
  // single OK button under the owner's caption.
  const Variant answer = Ask(w, [&](TfrmGeneCondition& d) {
    for (const char* blank : {"", "   "}) {
      EXPECT_EQ(Confirm(d, blank), toolkit::mrNone) << "the dialog stays open";
    }
    EXPECT_EQ(Texts(), (std::vector<std::string>{Gbk("方案名不可空白!") + kBlanks,
                                                 Gbk("方案名不可空白!") + kBlanks}));
    EXPECT_EQ(dialogs.Shown()[0].Kind, toolkit::mtError);
    EXPECT_EQ(dialogs.Shown()[0].Buttons.size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Buttons.at(0).Kind, toolkit::mbOK);
    EXPECT_EQ(dialogs.Shown()[0].Caption, w->Caption());
    return Confirm(d, " Monthly");
  });
  // The name comes back as typed, leading blank included, together with the owner's DateFields and
  // false for "replace".
  EXPECT_EQ(answer, VarArrayOf({" Monthly", w->DateFields, false}));
  const auto checks = manager->validator->CallsOf("CheckValue");
  ASSERT_FALSE(checks.empty());
  EXPECT_EQ(checks.back().args[0], Variant("GENES"));
  EXPECT_EQ(checks.back().args[1], Variant("01"));
  // The validator's fourth argument is an array of the name, the fixture's user and the program.
  EXPECT_EQ(checks.back().args[3], VarArrayOf({" Monthly", "796", "QZLB27"}))
      << "the name as typed, the user and the program";
}

TEST_F(GeneConditionTest, ANameInUseIsReplacedOnlyAfterConfirmation) {
  // The validator knows the user's schemes of the program.
  manager->validator->DefineMethod("CheckValue", [this](automation::CallArgs a) {
    if (a[0].AsAnsi() != "GENES") return Variant(false);
    return Variant(a[3][0].AsAnsi() == "Monthly" && jobServer->Find("Monthly") != nullptr);
  });
  TfrmGeneTest* w = Owner();
  const Variant answer = Ask(w, [&](TfrmGeneCondition& d) {
    // The confirmation is answered Cancel first, which keeps the dialog open with ReplaceExisting
    // false; the later mrOk answer lets the name through with the replace flag set.
    dialogs.Answer(toolkit::mrCancel);
    EXPECT_EQ(Confirm(d, "Monthly"), toolkit::mrNone) << "Cancel: another name may be typed";
    EXPECT_FALSE(d.ReplaceExisting);
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           Gbk("此方案名已存在！是否将原来的方案替换为此方案?") + kBlanks});
    EXPECT_EQ(dialogs.Shown()[0].Kind, toolkit::mtConfirmation);
    EXPECT_EQ(dialogs.Shown()[0].Buttons.size(), 2u);
    EXPECT_EQ(dialogs.Shown()[0].Buttons.at(0).Kind, toolkit::mbOK);
    EXPECT_EQ(dialogs.Shown()[0].Buttons.at(1).Kind, toolkit::mbCancel);
    dialogs.Answer(toolkit::mrOk);
    return Confirm(d, "Monthly");
  });
  EXPECT_EQ(answer, VarArrayOf({"Monthly", w->DateFields, true}));

  // A new name goes without a question.
  dialogs.Clear();
  // A name the validator does not know closes the dialog without a confirmation.
  EXPECT_EQ(Ask(w, [](TfrmGeneCondition& d) { return Confirm(d, "New"); }),
            VarArrayOf({"New", w->DateFields, false}));
  EXPECT_TRUE(Texts().empty());
}

TEST_F(GeneConditionTest, WithoutAValidatorTheNameIsAccepted) {
  TfrmGeneTest* w = Owner();
  // With an empty validator the name is not checked, and no message is shown.
  w->Validator = Variant();
  EXPECT_EQ(Ask(w, [](TfrmGeneCondition& d) { return Confirm(d, "Monthly"); }),
            VarArrayOf({"Monthly", w->DateFields, false}));
  EXPECT_TRUE(Texts().empty());
}

// ---- Dates saved through the date environment ------------------------------------------------

TEST_F(GeneConditionTest, SavedDatesAreMovedByTheRulesSwitchedOn) {
  struct Case {
    const char* what;
    int rule;           // 0 the single date me01, 1 the range spDate
    bool begin;         // the range: the begin's rule (else the end's)
    const char* n;      // count
    int unit;           // 0 "周", 1 "月"
    int mode;           // 0 "加/减", 1 "第一天", 2 "最后一天"
    const char* m;      // days
    const char* shown;  // me01, or the range "begin|end"
    std::string saved;  // the captured value
  };
  // A worked example for each line: 2024/05/17 plus 1 month to the first day gives 20240601. The
  // week's last day here is 20240518. Minus 2 weeks and 1 day gives 17 − 14 − 1 = 2, so 20240502.
  // The range end 2024/01/31 moved to next month's last day gives 20240229, a leap year. A blank
  // begin stays blank despite its rule.
  const Case cases[] = {
      {"next month's first day", 0, false, "1", 1, 1, "0", "2024/05/17", "20240601\r\n"},
      {"the week's last day", 0, false, "0", 0, 2, "0", "2024/05/17", "20240518\r\n"},
      {"all zero", 0, false, "0", 0, 0, "0", "2024/05/17", "20240517\r\n"},
      {"two weeks and a day back", 0, false, "-2", 0, 0, "-1", "2024/05/17", "20240502\r\n"},
      {"the end to next month's last day", 1, false, "1", 1, 2, "0", "2024/01/01|2024/01/31",
       "sp_Range" + F + "20240101" + F + "20240229\r\n"},
      {"a blank begin stays blank", 1, true, "1", 1, 1, "0", "    /  /  |2024/01/31",
       "sp_Range" + F + "" + F + "20240131\r\n"},
  };
  for (const Case& c : cases) {
    TfrmGeneTest* w = Owner();
    const std::string shown = c.shown;
    const size_t bar = shown.find('|');
    if (bar == std::string::npos) {
      w->me01->SetText(shown);
    } else {
      // The range edits get the owner's date mask, so the blank begin "    /  /  " is an empty
      // date under that mask.
      w->spDate->SetEditMask(w->DateEditMask());
      w->spDate->edBegin()->SetText(shown.substr(0, bar));
      w->spDate->edFinal()->SetText(shown.substr(bar + 1));
    }
    const Variant answer = Ask(w, [&](TfrmGeneCondition& d) {
      Choose(d.cbodatecondition, c.rule);
      if (c.rule == 0) {
        d.edSetDate->Click();
        Type(d.seSetDay1, c.n);
        Choose(d.cboSetDay1, c.unit);
        Choose(d.cboSetDay2, c.mode);
        Type(d.seSetDay2, c.m);
      } else {
        (c.begin ? d.spDate_B : d.spDate_E)->SetChecked(true);
        Type(c.begin ? d.seSetDay_B1 : d.seSetDay_E1, c.n);
        Choose(c.begin ? d.cboSetDay_B1 : d.cboSetDay_E1, c.unit);
        Choose(c.begin ? d.cboSetDay_B2 : d.cboSetDay_E2, c.mode);
        Type(c.begin ? d.seSetDay_B2 : d.seSetDay_E2, c.m);
      }
      return Confirm(d, "Dated");
    });
    ASSERT_EQ(answer[0], Variant("Dated")) << c.what;
    // What the save button does with the answer.
    const std::string paths = c.rule == 0 ? "me01.text;" : "spDate.style;";
    ASSERT_TRUE(w->SaveScheme(paths, answer[0].AsAnsi(), answer[2].AsBoolean())) << c.what;
    const auto saved = jobServer->CallsOf("InsertConTable");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back().args[0][5], Variant(c.saved)) << c.what;
    // The rule moves only the saved value; the screen still shows the date that was typed, and
    // spDate's case leaves me01 empty.
    EXPECT_EQ(w->me01->Text(), c.rule == 0 ? shown : std::string()) << "the screen keeps its date";
  }
}

TEST_F(GeneConditionTest, EachOpeningStartsWithEveryRuleOff) {
  TfrmGeneTest* w = Owner();
  w->me01->SetText("2024/05/17");
  Ask(w, [&](TfrmGeneCondition& d) {
    d.edSetDate->Click();
    Type(d.seSetDay1, "1");
    Choose(d.cboSetDay1, 1);
    return Confirm(d, "First");
  });
  // After the first opening the rule is switched on: 1 month, mode 0.
  EXPECT_EQ(w->DateEnvironment[0], MakeSingleDateRule("me01", {"Y", "1", "1", "0", "0"}, "D"));
  Ask(w, [&](TfrmGeneCondition& d) {
    EXPECT_FALSE(d.edSetDate->Checked());
    EXPECT_EQ(d.seSetDay1->Text(), "0");
    return Confirm(d, "Second");
  });
  // The second opening rebuilt every rule switched off, so the second scheme saves the screen date
  // unchanged.
  EXPECT_EQ(w->DateEnvironment[0], MakeSingleDateRule("me01", kOff, "D"));
  ASSERT_TRUE(w->SaveScheme("me01.text;", "Second", false));
  EXPECT_EQ(jobServer->Find("Second")->Values, "20240517\r\n");
}

TEST_F(GeneConditionTest, EnterMovesToTheNextControl) {
  TfrmGeneTest* w = Owner();
  // The dialog is made directly rather than through AskSchemeName, so real key events can reach it
  // while it is shown without being modal.
  TfrmGeneCondition* d = toolkit::CreateForm<TfrmGeneCondition>(w, w->DateFields, 1);
  d->Show();
  QApplication::setActiveWindow(d);
  ASSERT_TRUE(QTest::qWaitForWindowActive(d));
  d->edConName->SetFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // Enter in the name moves the focus to the next control, the rule list, and does not close the
  // dialog.
  EXPECT_EQ(d->ActiveControl(), static_cast<toolkit::WinControl*>(d->cbodatecondition));
  EXPECT_EQ(d->ModalResult(), toolkit::mrNone);
  toolkit::Free(d);
}

// Without date rules the name is the only field: Enter in it saves, as OK does.
TEST_F(GeneConditionTest, EnterAfterTheLastFieldSaves) {
  TfrmGeneTest* w = Owner();
  w->DateFields = "edPrintDate";
  TfrmGeneCondition* d = toolkit::CreateForm<TfrmGeneCondition>(w, w->DateFields, 1);
  d->Show();
  QApplication::setActiveWindow(d);
  ASSERT_TRUE(QTest::qWaitForWindowActive(d));
  ASSERT_FALSE(d->gbDateFields->Enabled());
  d->edConName->SetFocus();
  d->edConName->SetText("Monthly");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // With gbDateFields disabled there is no next field, so Enter in the name ends the dialog with
  // mrOk.
  EXPECT_EQ(d->ModalResult(), toolkit::mrOk);
  toolkit::Free(d);
}

// ---- Pictures ---------------------------------------------------------------------------------

// The owner of the pictures: the module window with titles in the interface's language.
class TfrmPictureOwner : public TfrmGeneTest {
 public:
  using TfrmGeneTest::TfrmGeneTest;
  std::string documentTitle;
  // Puts documentTitle in the owner's option titles for me01, so the rule list shows the title in
  // the interface's language.
  bool FillOptionTitles(Variant& Titles, int Offset) override {
    TfrmGeneTest::FillOptionTitles(Titles, Offset);
    Titles[1] = VarArrayOf({documentTitle, "me01"});
    return true;
  }
};

// Copies the owner's and the dialog's language packs from the source data folder into the test
// installation's language folder, replacing any copy already there.
void CopyPacks(const TestInstallation& installation, const std::string& language) {
  const std::filesystem::path source =
      std::filesystem::path(QZLB27_SOURCE_DIR) / "data" / "MultiLanguage" / language;
  const std::string target = installation.MakeLanguageFolder(language);
  for (const char* pack : {"TfrmBaseGene.Lng", "TfrmGeneCondition.Lng"}) {
    std::filesystem::copy_file(source / pack, target + pack,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// Code pages 936 and 950 are the Simplified (GBK) and Traditional (Big5) Chinese interfaces; each
// case checks the translated captions before taking the pictures.
TEST(GeneConditionPictures, SimplifiedAndTraditionalChinese) {
  struct {
    const char* ui;
    const char* language;
    std::string caption, title, panel;
    std::string ok, cancel, group, change, empty;
  } cases[] = {
      {"936", "CHS", Gbk("采购退货批次[示范公司]"), Gbk("退货日期"), Gbk("单据日期"), Gbk("确定"),
       Gbk("取消"), Gbk("日期字段"), Gbk("变动日期"), Gbk("方案名不可空白!") + kBlanks},
      {"950", "CHT", Big5(u"採購退貨批次[示範公司]"), Big5(u"退貨日期"), Big5(u"單據日期"),
       Big5(u"確定"), Big5(u"取消"), Big5(u"日期欄位"), Big5(u"變動日期"),
       Big5(u"方案名不可空白!") + kBlanks},
  };
  const std::string folder = std::string(QZLB27_BUILD_DIR) + "/pictures";
  std::filesystem::create_directories(folder);
  for (const auto& c : cases) {
    TestInstallation installation(c.ui);
    CopyPacks(installation, c.language);
    auto* w = toolkit::CreateForm<TfrmPictureOwner>(nullptr);
    w->documentTitle = c.title;
    w->SetCaption(c.caption);
    w->spDate->SetCaption(c.panel);
    w->DateFields = "me01,spDate,edPrintDate";
    w->OptionCount = 2;
    w->BaseOptionCount = 1;
    // Records the message the dialog shows instead of displaying it.
    toolkit::ScriptedDialogRunner dialogs;
    auto* d = toolkit::CreateForm<TfrmGeneCondition>(w, w->DateFields, 1);
    EXPECT_EQ(d->Caption(), c.caption) << c.ui;
    EXPECT_EQ(d->btnOk->Caption(), c.ok) << c.ui;
    EXPECT_EQ(d->btnCancel->Caption(), c.cancel) << c.ui;
    EXPECT_EQ(d->gbDateFields->Caption(), c.group) << c.ui;
    EXPECT_EQ(d->edSetDate->Caption(), c.change) << c.ui;
    EXPECT_EQ(d->cbodatecondition->Items()->Lines(), (std::vector<std::string>{c.title, c.panel}))
        << c.ui;
    // Pressing OK with the name still empty must bring the translated blank-name error.
    d->btnOkClick(d->btnOk);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Text, c.empty) << c.ui;

    d->edConName->SetText(c.ui == std::string("936") ? Gbk("月底退货") : Big5(u"月底退貨"));
    d->edSetDate->Click();
    Type(d->seSetDay1, "1");
    Choose(d->cboSetDay1, 1);
    Choose(d->cboSetDay2, 1);
    // The dialog is shown before the pictures are saved, with a single rule switched on (1 month,
    // mode 1).
    d->Show();
    const std::string single = folder + "/TfrmGeneCondition_" + c.language + ".png";
    EXPECT_TRUE(toolkit::SaveWindowPicture(d, single));
    Choose(d->cbodatecondition, 1);
    d->spDate_E->SetChecked(true);
    Type(d->seSetDay_E1, "1");
    Choose(d->cboSetDay_E1, 1);
    Choose(d->cboSetDay_E2, 2);
    const std::string range = folder + "/TfrmGeneCondition_" + c.language + "_range.png";
    EXPECT_TRUE(toolkit::SaveWindowPicture(d, range));
    // The dialog is freed before its owner window.
    toolkit::Free(d);
    toolkit::Free(w);
  }
}

}  // namespace
