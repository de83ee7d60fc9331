// The condition schemes of the option window: the list, open, delete, rename, view styles and
// saving, and the scheme values of every kind of option, selection panels in all their styles
// included.
#include <gtest/gtest.h>

#include "support/CalendarRules.h"
#include "support/GbkText.h"
#include "testdata/GeneTestWindow.h"
#include "toolkit/DateSettings.h"
#include "toolkit/ListView.h"
#include "toolkit/Menus.h"
#include "toolkit/ToolBar.h"
#include "toolkit/WindowPicture.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;
using genetest::BaseGeneTest;
using genetest::TfrmGeneTest;

const std::string F(1, '\x03');        // field mark of a panel value
const std::string R(1, '\x04');        // row mark
const std::string C(1, '\x01');        // column mark
const std::string kBlanks = "      ";  // the end of every text of the base window's dialogs
const DateShift kRuleOff{"N", "0", "0", "0", "0"};  // a rule as the save dialog first makes it

// Item captions in list order.
std::vector<std::string> Captions(toolkit::ListView* list) {
  std::vector<std::string> captions;
  for (int i = 0; i < list->Items()->Count(); ++i) {
    captions.push_back(list->Items()->ItemAs<toolkit::ListItem>(i)->Caption());
  }
  return captions;
}

// The first item whose caption matches exactly, letter case included, or null.
toolkit::ListItem* ItemNamed(toolkit::ListView* list, const std::string& caption) {
  for (int i = 0; i < list->Items()->Count(); ++i) {
    auto* item = list->Items()->ItemAs<toolkit::ListItem>(i);
    if (item->Caption() == caption) return item;
  }
  return nullptr;
}

// Each row as its caption followed by its sub-items, so a two-column row gives two strings.
std::vector<std::vector<std::string>> Rows(TSelectPanel* panel) {
  std::vector<std::vector<std::string>> rows;
  TZelListView* list = panel->ListBox();
  for (int i = 0; i < list->RowCount(); ++i) {
    std::vector<std::string> row{list->RowCaption(i)};
    for (const std::string& s : list->RowSubItems(i)) row.push_back(s);
    rows.push_back(row);
  }
  return rows;
}

using SchemeTest = BaseGeneTest;

TEST_F(SchemeTest, ListShowsTheSchemesOfTheUserAndProgram) {
  TfrmGeneTest* w = ShownWindow();
  EXPECT_EQ(Captions(w->lstCondition), (std::vector<std::string>{"Monthly", "Weekly"}));
  // The fixture starts with two stored schemes, and the list is filled from a single LoadTable
  // call made with the fixture's two keys.
  ASSERT_EQ(jobServer->CountOf("LoadTable"), 1);
  EXPECT_EQ(jobServer->CallsOf("LoadTable")[0].args[0], VarArrayOf({"796", "QZLB27"}));
  toolkit::ListItem* monthly = ItemNamed(w->lstCondition, "Monthly");
  ASSERT_NE(monthly, nullptr);
  EXPECT_EQ(monthly->ImageIndex(), 0);
  EXPECT_EQ(monthly->SubItems()->Lines(), std::vector<std::string>{"2009/5/17"})
      << "the creation date in the system's short date form";
  EXPECT_EQ(w->lstCondition->ViewStyle(), toolkit::ListView::vsIcon)
      << "the view style comes back after filling";
  ASSERT_EQ(w->lstCondition->Columns()->Count(), 2);
  EXPECT_EQ(w->lstCondition->Columns()->ItemAs<toolkit::ListColumn>(0)->Caption(), Gbk("方案名称"));
  EXPECT_EQ(w->lstCondition->Columns()->ItemAs<toolkit::ListColumn>(1)->Caption(), Gbk("创建时间"));

  // Loading that fails raises its message again, and leaves the list usable.
  jobServer->DefineMethod("AS_GetRecords",
                          [](automation::CallArgs) -> Variant { throw automation::Error("gone"); });
  try {
    w->LoadSchemeList();
    // Reached only if LoadSchemeList returned instead of throwing.
    ADD_FAILURE() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_STREQ(e.what(), "gone");
  }
  // Only "after" is listed, so the failed load had already emptied the list before it threw.
  toolkit::ListItem* added = w->lstCondition->Items()->Add();
  added->SetCaption("after");
  EXPECT_EQ(Captions(w->lstCondition), std::vector<std::string>{"after"})
      << "the list's update was ended";

  // Without a job server the list stays as it is.
  w->JobServer = Variant();
  // Returns false and leaves the list as it was.
  EXPECT_FALSE(w->LoadSchemeList());
  EXPECT_EQ(Captions(w->lstCondition), std::vector<std::string>{"after"});
}

TEST_F(SchemeTest, OpenAppliesTheSelectedScheme) {
  TfrmGeneTest* w = ShownWindow();
  // Nothing is selected yet, so the open hook is not called.
  w->btnOpenClick(w);
  EXPECT_EQ(w->schemesOpened, 0) << "nothing without a selected item";

  w->lstCondition->SetSelected(ItemNamed(w->lstCondition, "Monthly"));
  w->btnOpenClick(w);
  // The stored value 20090501 comes back in the window's date format, and the field gets the
  // window's date mask.
  EXPECT_EQ(w->me01->Text(), "2009/05/01") << "a date field shows the window's date format";
  EXPECT_EQ(w->me01->GetEditMask(), w->DateEditMask());
  EXPECT_EQ(w->schemesOpened, 1);
  EXPECT_TRUE(Texts().empty());

  // A scheme naming a component that is gone applies the rest without a message; one whose
  // values cannot be applied shows R 200235.
  manager->messages["R200235"] = "scheme cannot be applied";
  // A record holds the name, the two keys, the creation date, the paths and the CRLF-separated
  // values. "x" belongs to the missing "gone" component and is skipped, while chk1 still gets
  // True.
  jobServer->records.push_back(
      {"Old", "796", "QZLB27", "20090101", "gone.text;chk1.checked;", "x\r\nTrue\r\n"});
  // "1" cannot be applied to a checked property, so this scheme produces the message.
  jobServer->records.push_back({"Broken", "796", "QZLB27", "20090101", "chk1.checked;", "1\r\n"});
  w->LoadSchemeList();
  w->lstCondition->SetSelected(ItemNamed(w->lstCondition, "Old"));
  w->btnOpenClick(w);
  EXPECT_TRUE(w->chk1->Checked());
  EXPECT_TRUE(Texts().empty());
  w->lstCondition->SetSelected(ItemNamed(w->lstCondition, "Broken"));
  w->btnOpenClick(w);
  EXPECT_EQ(Texts(), std::vector<std::string>{"scheme cannot be applied"});
  EXPECT_EQ(w->schemesOpened, 3) << "the hook follows even a failed restore";
}

TEST_F(SchemeTest, DeleteAsksFirst) {
  TfrmGeneTest* w = ShownWindow();
  w->lstCondition->SetSelected(ItemNamed(w->lstCondition, "Weekly"));
  dialogs.Answer(toolkit::mrNo);
  // With the No answer, one confirmation is shown and nothing is deleted.
  w->btnDeleteClick(w);
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  // The confirmation text is the base text, then the scheme name, then the trailing blanks.
  EXPECT_EQ(dialogs.Shown()[0].Text, Gbk("确实要删除此方案吗？") + "Weekly" + kBlanks);
  EXPECT_EQ(dialogs.Shown()[0].Kind, toolkit::mtConfirmation);
  EXPECT_EQ(jobServer->CountOf("DeleteConTable"), 0) << "No changes nothing";

  dialogs.Answer(toolkit::mrYes);
  w->btnDeleteClick(w);
  // With Yes, the scheme is deleted by its name and keys, and the list is reloaded without it.
  ASSERT_EQ(jobServer->CountOf("DeleteConTable"), 1);
  EXPECT_EQ(jobServer->CallsOf("DeleteConTable")[0].args[0],
            VarArrayOf({"Weekly", "796", "QZLB27"}));
  EXPECT_EQ(Captions(w->lstCondition), std::vector<std::string>{"Monthly"});

  // A refusal is raised with the server's text and the list is not reloaded.
  jobServer->refusal = "in use";
  w->lstCondition->SetSelected(ItemNamed(w->lstCondition, "Monthly"));
  dialogs.Answer(toolkit::mrYes);
  const int loads = jobServer->CountOf("LoadTable");
  // The inner try checks the server's message and rethrows, so EXPECT_THROW still sees the error.
  EXPECT_THROW(
      try { w->btnDeleteClick(w); } catch (const automation::Error& e) {
        EXPECT_STREQ(e.what(), "in use");
        throw;
      },
      automation::Error);
  // The LoadTable count is unchanged, so no reload followed the refusal.
  EXPECT_EQ(jobServer->CountOf("LoadTable"), loads);
}

TEST_F(SchemeTest, RenameRules) {
  TfrmGeneTest* w = ShownWindow();
  // The cases run in order, each from the name the previous accepted case left. The last " A "
  // therefore renames a scheme to its own name and sends nothing.
  struct {
    std::string to;
    const char* refusal;  // the dialog's text, or null when the rename goes ahead
    bool sent;
  } cases[] = {
      {"   ", "方案名不可空白!", false},
      {Gbk("一二三四五六七八九十"), nullptr, true},  // exactly 20 bytes
      {Gbk("一二三四五六七八九十") + "x", "方案名长度不可大于20!", false},
      {"Weekly", "此方案名称已经存在！", false},
      {"weekly", nullptr, true},  // letter case makes another name
      {" A ", nullptr, true},     // sent with its blanks
      {" A ", nullptr, false},    // the same name again: nothing
  };
  std::string current = "Monthly";
  for (const auto& c : cases) {
    dialogs.Clear();
    toolkit::ListItem* item = ItemNamed(w->lstCondition, current);
    ASSERT_NE(item, nullptr) << current;
    const int sent = jobServer->CountOf("ChangeConName");
    std::string s = c.to;
    // S is passed by reference: on a refusal the handler sets it back to the current name, and on
    // success it keeps the new one.
    w->lstConditionEdited(w->lstCondition, item, s);
    if (c.refusal != nullptr) {
      EXPECT_EQ(Texts(), std::vector<std::string>{Gbk(c.refusal) + kBlanks}) << c.to;
      EXPECT_EQ(dialogs.Shown()[0].Kind, toolkit::mtError);
      EXPECT_EQ(s, current) << "the caption stays";
    } else {
      EXPECT_TRUE(Texts().empty()) << c.to;
      EXPECT_EQ(s, c.to);
    }
    // ChangeConName is called once for each accepted rename, with the old name and the new name,
    // each paired with the two keys.
    EXPECT_EQ(jobServer->CountOf("ChangeConName"), sent + (c.sent ? 1 : 0)) << c.to;
    if (c.sent) {
      EXPECT_EQ(jobServer->CallsOf("ChangeConName").back().args[0],
                VarArrayOf({current, "796", "QZLB27"}));
      EXPECT_EQ(jobServer->CallsOf("ChangeConName").back().args[1],
                VarArrayOf({c.to, "796", "QZLB27"}));
      item->SetCaption(s);  // the list view keeps what the handler left in S
      current = s;
    }
  }

  // The renamed scheme opens under its new name.
  w->lstCondition->SetSelected(ItemNamed(w->lstCondition, " A "));
  w->btnOpenClick(w);
  EXPECT_EQ(w->schemesOpened, 1);
  EXPECT_EQ(w->me01->Text(), "2009/05/01");

  // A refusal: an error dialog, the caption back, the server's text raised.
  dialogs.Clear();
  jobServer->refusal = "locked";
  std::string s = "New name";
  // A server refusal shows the error dialog, puts the name back into S and then raises.
  EXPECT_THROW(w->lstConditionEdited(w->lstCondition, ItemNamed(w->lstCondition, " A "), s),
               automation::Error);
  EXPECT_EQ(Texts(), std::vector<std::string>{Gbk("更改方案名失败!") + kBlanks});
  EXPECT_EQ(s, " A ");
}

TEST_F(SchemeTest, ViewButtonCyclesThroughTheFourStyles) {
  TfrmGeneTest* w = ShownWindow();
  using LV = toolkit::ListView;
  const LV::TViewStyle expected[] = {LV::vsSmallIcon, LV::vsList, LV::vsReport, LV::vsIcon};
  // Each click moves to the next style. Menu items are checked in the order icon, small icon,
  // list, report, so click 1 gives vsSmallIcon and checks item (0+1)%4 = 1, and click 4 wraps back
  // to vsIcon and item 0.
  for (int click = 0; click < 4; ++click) {
    w->ToolButton1Click(w->ToolButton1);
    EXPECT_EQ(w->lstCondition->ViewStyle(), expected[click]) << "click " << click + 1;
    const int checked = (click + 1) % 4;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(w->mnListItems[i]->Checked(), i == checked) << "click " << click + 1;
    }
  }
  // The report action sets its style directly, without cycling.
  w->ViewReportExecute(w->mnListItems[3]);
  EXPECT_EQ(w->lstCondition->ViewStyle(), LV::vsReport);
  EXPECT_TRUE(w->mnListItems[3]->Checked());
  // Writes a picture of the window in report view to the build directory; the test only needs the
  // save to succeed.
  EXPECT_TRUE(
      toolkit::SaveWindowPicture(w, std::string(QZLB27_BUILD_DIR) + "/TfrmBaseGene-details.png"));
}

TEST_F(SchemeTest, SaveSendsTheCapturedValues) {
  TfrmGeneTest* w = ShownWindow();
  w->chk1->SetChecked(true);
  w->cbo1->SetItemIndex(2);
  ASSERT_TRUE(w->SaveScheme("chk1.checked;cbo1.itemindex;", "Mine", true));
  ASSERT_EQ(jobServer->CountOf("InsertConTable"), 1);
  // The values are sent in this order: name, key, today as yyyymmdd, program key, paths,
  // CRLF-terminated values (True for the check box, 2 for the index), then the flag.
  const Variant sent = jobServer->CallsOf("InsertConTable")[0].args[0];
  EXPECT_EQ(sent[0], Variant("Mine"));
  EXPECT_EQ(sent[1], Variant("796"));
  EXPECT_EQ(sent[2].AsAnsi().size(), 8u) << "today as yyyymmdd";
  EXPECT_EQ(sent[3], Variant("QZLB27"));
  EXPECT_EQ(sent[4], Variant("chk1.checked;cbo1.itemindex;"));
  EXPECT_EQ(sent[5], Variant("True\r\n2\r\n"));
  EXPECT_EQ(sent[6], Variant(true));
  ASSERT_TRUE(w->LoadSchemeList());
  EXPECT_NE(ItemNamed(w->lstCondition, "Mine"), nullptr);

  jobServer->refusal = "exists";
  // Unlike delete and rename, a refused save returns false instead of raising.
  EXPECT_FALSE(w->SaveScheme("chk1.checked;", "Mine", false));
}

// ---- Scheme values of selection panels --------------------------------------------------------

TEST_F(SchemeTest, PanelValuesInEveryStyle) {
  TfrmGeneTest* w = InitialisedWindow();
  w->spRange->edBegin()->SetText("B");
  w->spRange->edFinal()->SetText("Z");
  w->spList->ListBox()->AddRow({"A"});
  w->spList->ListBox()->AddRow({"B", "x"});
  w->spChoice->SetUserChoice(true);
  w->spChoice->edBegin()->SetText("1");
  w->spChoice->edFinal()->SetText("9");
  // These dates are captured through the date environment. With the rule switched off they go out
  // as typed, in yyyymmdd form.
  w->spDate->edBegin()->SetText("2009/05/01");
  w->spDate->edFinal()->SetText("2009/05/31");
  w->DateEnvironment = {MakeRangeDateRule("spDate", kRuleOff, kRuleOff, "D")};
  const std::string paths = "spRange.style;spList.style;spChoice.style;spDate.style;";
  const std::string captured = w->CaptureValues(paths);
  // Each value is the style and then F-separated parts. A range gives begin and end. A list gives
  // its rows, columns joined by C and each row ended by R; row A has an empty second column, which
  // is why A is followed by C. A user-choice panel gives True or False first.
  EXPECT_EQ(captured, "sp_Range" + F + "B" + F + "Z\r\n" +  //
                          "sp_Discrete" + F + "A" + C + R + "B" + C + "x" + R + "\r\n" +
                          "sp_UserChoice" + F + "True" + F + "1" + F + "9\r\n" + "sp_Range" + F +
                          "20090501" + F + "20090531\r\n");

  // Restoring into cleared panels gives the same values back, dates in the window's format.
  w->spRange->edBegin()->SetText("");
  w->spList->ListBox()->ClearRows();
  w->spChoice->SetUserChoice(false);
  // The stale row and the list mode must both be replaced by the captured range values.
  w->spChoice->ListBox()->AddRow({"stale"});
  w->applied.clear();
  ASSERT_TRUE(w->ApplySchemeValues(paths, captured));
  EXPECT_EQ(w->spRange->edBegin()->Text(), "B");
  EXPECT_EQ(Rows(w->spList), (std::vector<std::vector<std::string>>{{"A", ""}, {"B", "x"}}));
  EXPECT_TRUE(w->spChoice->UserChoice());
  EXPECT_EQ(w->spChoice->edFinal()->Text(), "9");
  EXPECT_EQ(w->spDate->edBegin()->Text(), "2009/05/01");
  EXPECT_EQ(w->spDate->edFinal()->Text(), "2009/05/31");
  EXPECT_EQ(w->spDate->EditMask(), w->DateEditMask());
  EXPECT_EQ(w->spList->Style(), sp_Discrete) << "a restore leaves the style alone";
  EXPECT_EQ(w->applied.size(), 4u) << "panels get BeforeApplyValue only";
  // rfind from position 0 checks that each entry starts with "before ".
  for (const std::string& a : w->applied) EXPECT_EQ(a.rfind("before ", 0), 0u) << a;

  // A user-choice panel in list mode keeps "False" and its list.
  w->spChoice->SetUserChoice(false);
  w->spChoice->ListBox()->ClearRows();
  w->spChoice->ListBox()->AddRow({"P1"});
  const std::string listMode = w->CaptureValues("spChoice.style;");
  // In list mode a single-column list gives each row followed by R, with no column marks.
  EXPECT_EQ(listMode, "sp_UserChoice" + F + "False" + F + "P1" + R + "\r\n");
  w->spChoice->SetUserChoice(true);
  ASSERT_TRUE(w->ApplySchemeValues("spChoice.style;", listMode));
  EXPECT_FALSE(w->spChoice->UserChoice());
  EXPECT_EQ(Rows(w->spChoice), (std::vector<std::vector<std::string>>{{"P1"}}));
}

TEST_F(SchemeTest, LongListsAreCapturedWhileTheirBatchIsPending) {
  TfrmGeneTest* w = InitialisedWindow();
  std::string expected = "sp_Discrete" + F;
  // 300 rows, R1000 to R1299, each ended by the row mark in the expected text.
  for (int i = 0; i < 300; ++i) {
    const std::string value = "R" + std::to_string(1000 + i);
    w->spList->ListBox()->AddRow({value});
    expected += value + R;
  }
  EXPECT_EQ(w->CaptureValues("spList.style;"), expected + "\r\n");
  w->spList->ListBox()->ClearRows();
  ASSERT_TRUE(w->ApplySchemeValues("spList.style;", expected + "\r\n"));
  EXPECT_EQ(w->spList->ListBox()->RowCount(), 300);
  // After the restore, the list view holds as many items as there are rows.
  EXPECT_EQ(w->spList->ListBox()->Items()->Count(), 300) << "the view follows";
}

TEST_F(SchemeTest, DateFieldsInEveryFormat) {
  struct {
    const char* code;
    const char* shown;
  } cases[] = {{"1", "2009/05/17"},
               {"2", "05/17/2009"},
               {"3", "17/05/2009"},
               {"4", "98/05/17"},
               {"5", "098/05/17"}};
  for (const auto& c : cases) {
    // The system info gives each case's format code under Sys001 and the separator "/" under
    // Sys002, before a new window is made.
    manager->counter->sysInfo = {{"QRN002", "Test company"}, {"Sys001", c.code}, {"Sys002", "/"}};
    TfrmGeneTest* w = InitialisedWindow();
    // "me0" is part of the date field "me01" in the list text, so it counts as a date field.
    auto* me0 = new toolkit::MaskEdit(w);
    me0->SetName("me0");
    me0->SetParent(w->tsOption1);
    // Values are stored as yyyymmdd and shown in the format of the case, for example 17/05/2009
    // for code 3.
    ASSERT_TRUE(w->ApplySchemeValues("me01.text;me0.text;", "20090517\r\n20090518\r\n")) << c.code;
    EXPECT_EQ(w->me01->Text(), c.shown) << c.code;
    EXPECT_EQ(w->DateTextToYmd(me0->Text()), "20090518") << c.code;
    EXPECT_EQ(w->DateTextToYmd(w->me01->Text()), "20090517") << c.code;
    // Captured through the date environment: a date field without an entry is empty.
    EXPECT_EQ(w->CaptureValues("me01.text;me0.text;"), "\r\n\r\n") << c.code;
    // With a rule that is switched off, the shown date is saved as it is.
    w->DateEnvironment = {MakeSingleDateRule("me01", kRuleOff, "D")};
    EXPECT_EQ(w->CaptureValues("me01.text;"), "20090517\r\n") << c.code;
    // The rule fields run as in SchemeRuleDate: flag, count, unit, adjustment, days. One month on,
    // last day: 20090517 becomes 20090630.
    w->DateEnvironment = {MakeSingleDateRule("me01", {"Y", "1", "1", "2", "0"}, "D")};
    EXPECT_EQ(w->CaptureValues("me01.text;"), "20090630\r\n") << c.code;
  }
}

TEST_F(SchemeTest, CreationDatesFollowTheDateSeparator) {
  toolkit::SetDateSeparator("-");
  TfrmGeneTest* w = ShownWindow();
  toolkit::ListItem* weekly = ItemNamed(w->lstCondition, "Weekly");
  ASSERT_NE(weekly, nullptr);
  // Creation dates use the separator "-", without leading zeros on month and day.
  EXPECT_EQ(weekly->SubItems()->Lines(), std::vector<std::string>{"2009-6-1"});
  toolkit::SetDateSeparator("");
  // A record with an empty creation date lists an empty date column.
  jobServer->records.push_back({"Undated", "796", "QZLB27", "", "", ""});
  ASSERT_TRUE(w->LoadSchemeList());
  EXPECT_EQ(ItemNamed(w->lstCondition, "Undated")->SubItems()->Lines(),
            std::vector<std::string>{""});
}

TEST_F(SchemeTest, SetPropertiesComeBackFromTheirIntegers) {
  TfrmGeneTest* w = InitialisedWindow();
  // A set property is captured as its integer value and restored from that integer.
  const int options = toolkit::GetOrdPropOf(w->sg1, "Options");
  const std::string captured = w->CaptureValues("sg1.options;");
  EXPECT_EQ(captured, std::to_string(options) + "\r\n");
  toolkit::SetOrdPropOf(w->sg1, "Options", 0);
  ASSERT_TRUE(w->ApplySchemeValues("sg1.options;", captured));
  EXPECT_EQ(toolkit::GetOrdPropOf(w->sg1, "Options"), options);
  // Text in set notation cannot be applied, so the apply returns false.
  EXPECT_FALSE(w->ApplySchemeValues("sg1.options;", "[goRowSelect]\r\n"))
      << "a set is stored as its integer";
}

TEST(SchemeRuleDate, MovesOnlyWhatTheRuleSwitchesOn) {
  struct {
    const char* base;
    const char* flag;
    const char* count;
    const char* unit;
    const char* adjustment;
    const char* days;
    const char* saved;
  } cases[] = {
      {"20240517", "Y", "1", "1", "1", "0", "20240601"},   // next month, first day
      {"20240517", "Y", "0", "0", "2", "0", "20240518"},   // the Saturday of the week
      {"20240517", "Y", "0", "0", "0", "0", "20240517"},   // all zero: unchanged
      {"20240517", "Y", "0", "1", "0", "0", "20240517"},   // the unit alone changes nothing
      {"20240131", "Y", "1", "1", "2", "0", "20240229"},   // next month, last day
      {"20240517", "Y", "-1", "0", "0", "3", "20240513"},  // a week back, three days on
      {"20240517", "N", "1", "1", "1", "0", "20240517"},   // switched off
      {"", "Y", "1", "1", "1", "0", ""},                   // a blank date stays blank
  };
  // Example for the week-back case: 20240517 minus one week is 20240510, and three days on gives
  // 20240513. A blank base date gives back a blank date.
  for (const auto& c : cases) {
    EXPECT_EQ(SchemeRuleDate(c.base, c.flag, c.count, c.unit, c.adjustment, c.days), c.saved)
        << c.base << " " << c.flag << c.count << c.unit << c.adjustment << c.days;
  }
  // A count that is not a number raises an error instead of leaving the date unchanged.
  EXPECT_THROW(SchemeRuleDate("20240517", "Y", "x", "1", "1", "0"), automation::Error);
}

}  // namespace
