// The manager's windows as the module opens them through the lookup service and the manager:
// the lookup window on a query definition (filter, single and multiple choice, Cancel), the
// calendar (months, Republic of China years, Cancel), the user's phrases and the help window,
// with pictures of each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <functional>

#include "HelpPage.h"
#include "InputDay.h"
#include "LookupWindow.h"
#include "WorkCenter.h"
#include "automation/ClassRegistry.h"
#include "automation/DateTime.h"
#include "testdata/WorkCenterInstallation.h"
#include "toolkit/Button.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/Memo.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/StringGrid.h"
#include "toolkit/WindowPicture.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;
using workcenter::TfrmF2Lookup;
using workcenter::TfrmInputDay;
using workcentertest::Gbk;
using workcentertest::WorkCenterInstallation;

std::string Picture(const std::string& name) {
  // Pictures go into a folder under the build directory, which is created on first use.
  const std::string folder = std::string(QZLB27_BUILD_DIR) + "/pictures";
  std::filesystem::create_directories(folder);
  return folder + "/" + name + ".png";
}

// The nineteen arguments of F2GetData as the module sends them.
Variant LookupArgs(const char* table, const char* key, const Variant& params, int choose = 1,
                   const char* company = "DEMO") {
  // An array 0..18. Index 5 is the company whose documents are listed, index 8 is 1 for single
  // choice and 0 for multiple as these tests use it, and index 17 stays unassigned.
  Variant args = automation::VarArrayCreate({{0, 18}});
  args[0] = table;
  args[1] = key;
  args[2] = params;
  args[3] = false;
  args[4] = std::string();
  args[5] = company;
  args[6] = "QRNSYS";
  args[7] = 0;
  args[8] = choose;
  args[9] = false;
  args[10] = 3;
  for (int i = 11; i <= 14; ++i) args[i] = std::string();
  args[15] = true;
  args[16] = true;
  args[18] = "DS";
  return args;
}

class ManagerWindowsTest : public testing::Test {
 protected:
  // Code page 936 by default. The English and traditional fixtures below pass 437 and 950.
  explicit ManagerWindowsTest(const std::string& uiCodePage = "936") : install(uiCodePage) {
    manager = automation::CreateOleObject(workcenter::kManagerClass);
    lookup = manager.Get("Com_F2Window");
  }
  ~ManagerWindowsTest() override {
    // The lookup service is released before the manager it came from.
    lookup = Variant();
    manager = Variant();
  }
  // The next modal window is `T`, handed to `step`, whose answer ends the run.
  template <class T>
  void Next(std::function<int(T&)> step) {
    // Queues one step for the next modal window. The scripted runner hands it the form, and the
    // step's return value ends the run as its modal result. A window of another type makes the
    // reference cast throw.
    modal.Then([step](toolkit::Form& form) { return step(dynamic_cast<T&>(form)); });
  }

  WorkCenterInstallation install;
  toolkit::ScriptedModalRunner modal;
  Variant manager;
  Variant lookup;
};

TEST_F(ManagerWindowsTest, LookupWindowFiltersAndAnswersTheChosenRow) {
  Next<TfrmF2Lookup>([](TfrmF2Lookup& w) {
    EXPECT_EQ(w.Caption(), Gbk("采购退货单查询")) << "the definition's description";
    EXPECT_EQ(w.grdRows->Cells(0, 0), Gbk("单别"));
    EXPECT_EQ(w.grdRows->Cells(4, 0), Gbk("供应商简称"));
    EXPECT_EQ(w.RowCount(), 15u) << "the unconfirmed returns of goods of type 3501";
    int columns = 0;
    for (int c = 0; c < w.grdRows->ColCount(); ++c) columns += w.grdRows->ColWidths(c) + 1;
    // Each column adds one for its grid line, and the sum must stay below the client width.
    EXPECT_LT(columns, w.ClientWidth()) << "the window grows until every column shows whole";
    EXPECT_LE(w.btnCancel->Left() + w.btnCancel->Width(), w.ClientWidth());
    EXPECT_GT(w.btnCancel->Left() + w.btnCancel->Width(), w.ClientWidth() - 20)
        << "the buttons stay at the right edge";
    w.SetFilter(Gbk("鑫达"));
    EXPECT_EQ(w.ShownRows().size(), 2u) << "by supplier name";
    // Grid row 1 is the first data line, because row 0 holds the captions.
    w.SetFilter("20261212");
    EXPECT_EQ(w.ShownRows().size(), 1u);
    EXPECT_EQ(w.grdRows->Cells(1, 1), "20261212001");
    EXPECT_EQ(w.grdRows->Cells(2, 1), "2026/12/12") << "the date in the company's format";
    // The filter matches the formatted text, so the slashed form and the raw digits of the number
    // column both find rows.
    w.SetFilter("2026/12/1");
    EXPECT_EQ(w.ShownRows().size(), 5u) << "the filter reads the dates as shown";
    w.SetFilter("20261212");
    w.Show();
    EXPECT_TRUE(toolkit::SaveWindowPicture(&w, Picture("TfrmF2Lookup_CHS")));
    w.btnOk->Click();
    return w.ModalResult();
  });
  const Variant answer =
      lookup.Call("F2GetData", {LookupArgs("PURTI", "03", VarArrayOf({"3501", "", "N", "U"}))});
  ASSERT_TRUE(answer.IsArray());
  ASSERT_EQ(answer.Array().ElementCount(), 1);
  EXPECT_EQ(automation::VarToStr(answer[0][0]), "3501");
  EXPECT_EQ(automation::VarToStr(answer[0][1]), "20261212001");
  EXPECT_EQ(automation::VarToStr(answer[0][3]), "S005");

  Next<TfrmF2Lookup>([](TfrmF2Lookup& w) {
    // A filter that hides every row leaves no current row, so OK chooses nothing and the call
    // answers empty.
    w.SetFilter("no such row");
    EXPECT_TRUE(w.ShownRows().empty());
    EXPECT_EQ(w.CurrentRow(), -1);
    return toolkit::mrOk;
  });
  EXPECT_TRUE(
      lookup.Call("F2GetData", {LookupArgs("PURTI", "03", VarArrayOf({"3501", "", "N", "U"}))})
          .IsEmpty())
      << "OK with nothing shown chooses nothing";
  Next<TfrmF2Lookup>([](TfrmF2Lookup& w) {
    w.SelectRow(2);
    // Cancel answers empty even after a row was made current.
    w.btnCancel->Click();
    return w.ModalResult();
  });
  EXPECT_TRUE(
      lookup.Call("F2GetData", {LookupArgs("PURTI", "03", VarArrayOf({"3501", "", "N", "U"}))})
          .IsEmpty())
      << "Cancel";
  // An unknown table and key throw rather than answering empty.
  EXPECT_THROW(lookup.Call("F2GetData", {LookupArgs("NOSUCH", "01", VarArrayOf({"x"}))}),
               std::exception);
}

// The lookup lists the documents of the company the caller names (argument 5) alone: a user
// signed on to DEMO never sees DEMO2's documents, and the other way round.
TEST_F(ManagerWindowsTest, TheLookupListsTheDocumentsOfTheCallersCompanyAlone) {
  const struct {
    const char* company;
    const char* type;
    size_t rows;
  } cases[] = {
      {"DEMO", "3511", 0}, {"DEMO2", "3511", 3}, {"DEMO2", "    ", 3}, {"DEMO", "    ", 18},
  };
  for (const auto& c : cases) {
    const size_t expected = c.rows;
    // Capturing `c` by reference holds, because the step runs inside the Call of the same
    // iteration.
    Next<TfrmF2Lookup>([expected, &c](TfrmF2Lookup& w) {
      EXPECT_EQ(w.RowCount(), expected) << c.company << " " << c.type;
      return static_cast<int>(toolkit::mrCancel);
    });
    lookup.Call("F2GetData",
                {LookupArgs("PURTI", "03", VarArrayOf({c.type, "", "N", "U"}), 1, c.company)});
  }
}

TEST_F(ManagerWindowsTest, LookupWindowWithSeveralChoices) {
  Next<TfrmF2Lookup>([](TfrmF2Lookup& w) {
    EXPECT_TRUE(w.Multiple());
    EXPECT_EQ(w.grdRows->Cells(1, 0), Gbk("用户代号")) << "the check column comes first";
    w.grdRows->ToggleCheckCell(0, 2);  // as a click in the check of the second row
    w.SetFilter(Gbk("王"));
    EXPECT_EQ(w.ShownRows().size(), 1u);
    w.SetRowChecked(w.ShownRows()[0], true);
    w.SetFilter("");
    EXPECT_TRUE(w.RowChecked(1)) << "checks survive the filter";
    w.Show();
    EXPECT_TRUE(toolkit::SaveWindowPicture(&w, Picture("TfrmF2Lookup_multiple")));
    return toolkit::mrOk;
  });
  // No parameters and choose 0 open multiple choice.
  const Variant answer = lookup.Call("F2GetData", {LookupArgs("QRNMA", "04", Variant(), 0)});
  ASSERT_TRUE(answer.IsArray());
  ASSERT_EQ(answer.Array().ElementCount(), 2);
  EXPECT_EQ(automation::VarToStr(answer[0][1]), Gbk("王建国"));
  EXPECT_EQ(automation::VarToStr(answer[1][0]), "0002") << "the row checked by a click";
}

TEST_F(ManagerWindowsTest, CalendarAnswersTheChosenDay) {
  Next<TfrmInputDay>([](TfrmInputDay& w) {
    EXPECT_EQ(w.DateText(), "20261213");
    EXPECT_EQ(w.seYear->Value(), 2026);
    // Month items count from 0, so 11 is December.
    EXPECT_EQ(w.cboMonth->ItemIndex(), 11);
    // December 2026 begins on a Tuesday: day 1 in column 2, day 13 (a Sunday) in row 2.
    EXPECT_EQ(w.grdDays->Cells(2, 0), "1");
    EXPECT_EQ(w.grdDays->Cells(0, 2), "13");
    EXPECT_EQ(w.grdDays->Col(), 0);
    EXPECT_EQ(w.grdDays->Row(), 2);
    w.Show();
    EXPECT_TRUE(toolkit::SaveWindowPicture(&w, Picture("TfrmInputDay_CHS")));
    w.btnNextClick(w.btnNext);
    EXPECT_EQ(w.DateText(), "20270113") << "the next month keeps the day";
    // January 2027 begins on a Friday: day 13 stands in column 3, row 2.
    w.grdDays->SetRow(0);
    EXPECT_EQ(w.DateText(), "20270113") << "a cell without a day is refused, the day stays";
    w.grdDays->SetCol(5);
    EXPECT_EQ(w.DateText(), "20270115");
    w.grdDays->SetRow(0);
    EXPECT_EQ(w.DateText(), "20270101");
    w.btnOk->Click();
    return w.ModalResult();
  });
  EXPECT_EQ(automation::VarToStr(
                lookup.Call("ShowInputDay", {VarArrayOf({false, "20261213", "QRNSYS"})})),
            "20270101");

  Next<TfrmInputDay>([](TfrmInputDay& w) {
    // 2026 - 1911 = 115.
    EXPECT_EQ(w.seYear->Value(), 115) << "the Republic of China year of 2026";
    // Year 114 is 2025, and the 31st of December is kept.
    w.seYear->SetValue(114);
    EXPECT_EQ(w.DateText(), "20251231");
    // Stepping back to November cuts the 31st to the 30th, and October then keeps the 30th.
    w.btnPriorClick(w.btnPrior);
    w.btnPriorClick(w.btnPrior);
    EXPECT_EQ(w.DateText(), "20251030") << "the day is kept within each month passed";
    return toolkit::mrOk;
  });
  EXPECT_EQ(
      automation::VarToStr(lookup.Call("ShowInputDay", {VarArrayOf({true, "20261231", "QRNSYS"})})),
      "20251030");

  Next<TfrmInputDay>([](TfrmInputDay& w) {
    int y = 0, m = 0, d = 0;
    automation::DecodeDate(automation::Today(), y, m, d);
    EXPECT_EQ(w.Year() * 10000 + w.Month() * 100 + w.Day(), y * 10000 + m * 100 + d)
        << "no date to start from: today";
    return toolkit::mrCancel;
  });
  // "2026" is no date, so the calendar opens on today. Cancel answers "".
  EXPECT_EQ(
      automation::VarToStr(lookup.Call("ShowInputDay", {VarArrayOf({false, "2026", "QRNSYS"})})),
      "");
}

// The calendar opens on its days: the arrow keys move the day at once and Enter takes it.
TEST_F(ManagerWindowsTest, CalendarOpensOnItsDaysForTheKeyboard) {
  Next<TfrmInputDay>([](TfrmInputDay& w) {
    w.Show();
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(w.grdDays->Focused());
    // Right moves the 13th to the 14th, and Down moves a week further to the 21st.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(w.DateText(), "20261221");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    return w.ModalResult();
  });
  EXPECT_EQ(automation::VarToStr(
                lookup.Call("ShowInputDay", {VarArrayOf({false, "20261213", "QRNSYS"})})),
            "20261221");
}

TEST_F(ManagerWindowsTest, PhrasesOfTheUser) {
  Next<TfrmF2Lookup>([](TfrmF2Lookup& w) {
    EXPECT_EQ(w.RowCount(), 3u);
    // The answer is the text of the second phrase of user DS.
    w.SelectRow(1);
    return toolkit::mrOk;
  });
  std::vector<Variant> args{Variant("DS"), Variant("QRNSYS"), Variant(0)};
  // The user and the system database go by reference, the third argument by value.
  bool byRef[] = {true, true, false};
  EXPECT_EQ(automation::VarToStr(
                lookup.Call("GetPhrase", std::span<Variant>(args), std::span<const bool>(byRef))),
            Gbk("请仓库当日安排退货出库"));
  Next<TfrmF2Lookup>([](TfrmF2Lookup& w) {
    EXPECT_EQ(w.RowCount(), 0u);
    return toolkit::mrOk;
  });
  // A user code carrying quotes and an OR clause lists no phrases, and OK then answers "".
  args = {Variant("0002' OR '1'='1"), Variant("QRNSYS"), Variant(0)};
  EXPECT_EQ(automation::VarToStr(
                lookup.Call("GetPhrase", std::span<Variant>(args), std::span<const bool>(byRef))),
            "");
}

TEST_F(ManagerWindowsTest, HelpShowsTheTopicsPage) {
  manager.Call("CallHelp", {VarArrayOf({"QZL", "13270000"})});
  auto* manager_object = dynamic_cast<workcenter::TWorkCenterManager*>(manager.AsDispatch().get());
  ASSERT_NE(manager_object, nullptr);
  workcenter::TfrmHelpPage* help = manager_object->HelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->Visible());
  EXPECT_NE(help->Caption().find(Gbk("采购退货批次确认")), std::string::npos) << help->Caption();
  EXPECT_NE(help->meText->Text().find(Gbk("退货单号")), std::string::npos);
  EXPECT_TRUE(toolkit::SaveWindowPicture(help, Picture("TfrmHelpPage_CHS")));
  help->btnCloseClick(help->btnClose);
  EXPECT_FALSE(help->Visible());

  // A topic path with parent-folder steps shows the no-page text in the same help window.
  manager.Call("CallHelp", {VarArrayOf({"QZL", "../../registry"})});
  EXPECT_EQ(manager_object->HelpWindow(), help) << "one help window, shown again";
  EXPECT_TRUE(help->Visible());
  EXPECT_EQ(help->meText->Text(), Gbk("此主题没有说明页：QZL/../../registry"));
}

class EnglishWindowsTest : public ManagerWindowsTest {
 protected:
  // Code page 437 gives the windows their English texts.
  EnglishWindowsTest() : ManagerWindowsTest("437") {}
};

TEST_F(EnglishWindowsTest, WindowsTakeTheTextsOfTheUsersLanguage) {
  Next<TfrmInputDay>([](TfrmInputDay& w) {
    EXPECT_EQ(w.Caption(), "Choose a date");
    EXPECT_EQ(w.cboMonth->Items()->At(11), "December");
    EXPECT_EQ(w.btnToday->Caption(), "Today");
    w.Show();
    EXPECT_TRUE(toolkit::SaveWindowPicture(&w, Picture("TfrmInputDay_ENG")));
    return toolkit::mrCancel;
  });
  lookup.Call("ShowInputDay", {VarArrayOf({false, "20261213", "QRNSYS"})});
  Next<TfrmF2Lookup>([](TfrmF2Lookup& w) {
    EXPECT_EQ(w.btnOk->Caption(), "OK");
    EXPECT_EQ(w.lblFilter->Caption(), "Find");
    EXPECT_EQ(w.Caption(), "Purchase returns") << "the lookup's own title in English";
    EXPECT_EQ(w.grdRows->Cells(0, 0), "Type");
    EXPECT_EQ(w.grdRows->Cells(2, 0), "Return date");
    EXPECT_EQ(w.grdRows->Cells(7, 0), "Remark");
    w.Show();
    EXPECT_TRUE(toolkit::SaveWindowPicture(&w, Picture("TfrmF2Lookup_ENG")));
    return toolkit::mrCancel;
  });
  lookup.Call("F2GetData", {LookupArgs("PURTI", "03", VarArrayOf({"3501", "", "N", "U"}))});
  Next<TfrmF2Lookup>([](TfrmF2Lookup& w) {
    EXPECT_EQ(w.Caption(), "System users");
    EXPECT_EQ(w.grdRows->Cells(1, 0), "User") << "after the check column";
    EXPECT_EQ(w.grdRows->Cells(4, 0), "E-mail");
    return toolkit::mrCancel;
  });
  lookup.Call("F2GetData", {LookupArgs("QRNMA", "04", Variant(), 0)});
  manager.Call("CallHelp", {VarArrayOf({"QZL", "13270000"})});
  auto* manager_object = dynamic_cast<workcenter::TWorkCenterManager*>(manager.AsDispatch().get());
  EXPECT_NE(manager_object->HelpWindow()->Caption().find("Purchase Return Batch Confirmation"),
            std::string::npos);
}

class TraditionalWindowsTest : public ManagerWindowsTest {
 protected:
  // Code page 950 gives the traditional texts and the Republic of China dates of company DEMO2.
  TraditionalWindowsTest() : ManagerWindowsTest("950") {}
};

// Company DEMO2 writes Republic of China years with three digits (date format 5).
TEST_F(TraditionalWindowsTest, WindowsTakeTheTextsAndDatesOfTheUserAndCompany) {
  Next<TfrmF2Lookup>([](TfrmF2Lookup& w) {
    EXPECT_EQ(w.Caption(), Gbk("採購退貨單查詢"));
    EXPECT_EQ(w.grdRows->Cells(0, 0), Gbk("單別"));
    EXPECT_EQ(w.grdRows->Cells(4, 0), Gbk("供應商簡稱"));
    EXPECT_EQ(w.btnOk->Caption(), Gbk("確定"));
    // Row 0 is shown, so SelectRow answers true, and the line it made current is read back.
    EXPECT_TRUE(w.SelectRow(0));
    const int line = w.grdRows->Row();
    EXPECT_EQ(w.grdRows->Cells(1, line), "20261202001");
    // Date format 5 writes the year 2026 as 115 with three digits.
    EXPECT_EQ(w.grdRows->Cells(2, line), "115/12/02");
    EXPECT_EQ(w.grdRows->Cells(5, line), "22") << "numbers are no dates";
    w.Show();
    EXPECT_TRUE(toolkit::SaveWindowPicture(&w, Picture("TfrmF2Lookup_CHT")));
    w.btnOk->Click();
    return w.ModalResult();
  });
  const Variant answer = lookup.Call(
      "F2GetData", {LookupArgs("PURTI", "03", VarArrayOf({"3511", "", "N", "U"}), 1, "DEMO2")});
  ASSERT_TRUE(answer.IsArray());
  // The chosen value keeps the stored "yyyymmdd" even though the grid showed "115/12/02".
  EXPECT_EQ(automation::VarToStr(answer[0][2]), "20261202") << "the value as stored";

  manager.Call("CallHelp", {VarArrayOf({"QZL", "13270000"})});
  auto* manager_object = dynamic_cast<workcenter::TWorkCenterManager*>(manager.AsDispatch().get());
  workcenter::TfrmHelpPage* help = manager_object->HelpWindow();
  ASSERT_NE(help, nullptr);
  // rfind from position 0 returning 0 checks that the caption starts with this text.
  EXPECT_EQ(help->Caption().rfind(Gbk("說明 - 採購退貨批次確認"), 0), 0u) << help->Caption();
  EXPECT_NE(help->meText->Text().find(Gbk("退貨單號")), std::string::npos);
  EXPECT_EQ(help->btnClose->Caption(), Gbk("關閉"));
  EXPECT_TRUE(toolkit::SaveWindowPicture(help, Picture("TfrmHelpPage_CHT")));
}

}  // namespace
