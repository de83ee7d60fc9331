// The recipients dialog: the receiver document read and written, OK and Cancel, the type entries
// with and without the portal, the keys of the grid, the recipient lookup and the hint.
#include "notify/QrNotify.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QToolButton>

#include "testdata/NotifyFixture.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;
using notifytest::Document;
using notifytest::NotifyTest;

// Each of these inputs (empty text, "N", a text that is no XML, and a Root with no elements) opens
// with one empty row, so OK finds no recipient and writes "N"; the streamed input names the
// failing case.
TEST_F(NotifyTest, OkWithoutAnyRecipientGivesN) {
  for (const std::string& receivers :
       {std::string(), std::string("N"), std::string("no <xml"), Document("")}) {
    EXPECT_EQ(Edit(receivers, PressOk), "N") << receivers;
  }
  // Filled cells beside an empty recipient cell do not make a recipient.
  EXPECT_EQ(Edit("",
                 [](TfrmNotify& d) {
                   // The name cell (column 1) and the message check cell (column 5) are filled
                   // while column 0 stays empty, and a row counts as a recipient only by its first
                   // cell.
                   d.grReceive->SetCells(1, 1, Gbk("王建国"));
                   d.grReceive->SetCells(5, 1, "Y");
                   return PressOk(d);
                 }),
            "N");
}

// This test covers Cancel after OK's handler has run: the returned text must still be the given
// document.
TEST_F(NotifyTest, CancelGivesBackTheDocumentEvenAfterEdits) {
  const std::string given = Document("<R1 ID=\"0001\" Name=\"\" Msg=\"YNN\"/>");
  EXPECT_EQ(Edit(given,
                 [](TfrmNotify& d) {
                   d.grReceive->SetCells(0, 1, "0002");
                   // OK's handler builds the new document into Receivers and sets the modal
                   // result; resetting the result to mrNone keeps the dialog open so that Cancel
                   // can still close it.
                   d.BitBtn1->Click();  // builds a document ...
                   d.SetModalResult(toolkit::mrNone);
                   d.BitBtn2->Click();  // ... but Cancel closes
                   return toolkit::mrCancel;
                 }),
            given);
  // With no edits at all, Cancel also answers the given text unchanged.
  EXPECT_EQ(Edit(given, [](TfrmNotify&) { return toolkit::mrCancel; }), given);
}

// Each case loads a document, presses OK and compares the rewritten text. Name is always written,
// even when empty. A short Msg such as "Y" is read letter by letter, with missing letters as N, so
// it becomes "YNN". Elements are renumbered R1, R2, ... in document order. A Type that does not
// match the entry in use is dropped.
TEST_F(NotifyTest, DocumentsReadAndWrittenAgain) {
  struct {
    const char* name;
    std::string given;
    std::string portal;  // "Y" with an address
    std::string written;
  } cases[] = {
      {"every attribute",
       Document(Gbk("<R1 ID=\"0001\" Name=\"王建国\" Mob=\"13812345601\" "
                    "Mail=\"w@demo\" Type=\"1\" Msg=\"YNY\"/>")),
       "N",
       Document(Gbk("<R1 ID=\"0001\" Name=\"王建国\" Mob=\"13812345601\" Mail=\"w@demo\" "
                    "Type=\"1\" Msg=\"YNY\"/>"))},
      {"neither mobile nor e-mail", Document("<R1 ID=\"0002\" Name=\"\" Type=\"1\" Msg=\"NNN\"/>"),
       "N", Document("<R1 ID=\"0002\" Name=\"\" Type=\"1\" Msg=\"NNN\"/>")},
      {"attributes in another order, Msg missing", Document("<R1 Msg=\"Y\" ID=\"0003\"/>"), "N",
       Document("<R1 ID=\"0003\" Name=\"\" Msg=\"YNN\"/>")},
      {"default document with the portal",
       Document("<R1 ID=\"DS\" Name=\"\" Type=\"5\" Msg=\"YNN\"/>"), "Y",
       Document("<R1 ID=\"DS\" Name=\"\" Type=\"5\" Msg=\"YNN\"/>")},
      {"default document without the portal",
       Document("<R1 ID=\"DS\" Name=\"\" Type=\"5\" Msg=\"YNN\"/>"), "N",
       Document("<R1 ID=\"DS\" Name=\"\" Msg=\"YNN\"/>")},
      {"a gap in the numbering", Document("<R1 ID=\"A\" Msg=\"YNN\"/><R3 ID=\"B\" Msg=\"NYN\"/>"),
       "N", Document("<R1 ID=\"A\" Name=\"\" Msg=\"YNN\"/><R2 ID=\"B\" Name=\"\" Msg=\"NYN\"/>")},
      {"document order", Document("<R2 ID=\"B\" Msg=\"YNN\"/><R1 ID=\"A\" Msg=\"YNN\"/>"), "N",
       Document("<R1 ID=\"B\" Name=\"\" Msg=\"YNN\"/><R2 ID=\"A\" Name=\"\" Msg=\"YNN\"/>")},
      {"special characters", Document("<R1 ID=\"a&amp;b\" Name=\"&quot;x&lt;y&gt;\" Msg=\"NNY\"/>"),
       "N", Document("<R1 ID=\"a&amp;b\" Name=\"&quot;x&lt;y&gt;\" Msg=\"NNY\"/>")},
  };
  for (const auto& k : cases) {
    // The portal counts as in use only with "Y" and an address, the same pair that PortalTypes
    // checks.
    const bool portal = k.portal == "Y";
    EXPECT_EQ(Edit(k.given, PressOk, k.portal, portal ? "http://127.0.0.1:8765/portal" : ""),
              k.written)
        << k.name;
  }
}

// The type cell of a row shows the one entry in use only when the row's Type matches that entry's
// leading number, and it is empty otherwise. "Y" without an address falls back to the system-user
// entry.
TEST_F(NotifyTest, TypeColumnShowsTheEntryInUse) {
  const std::string given = Document(
      "<R1 ID=\"DS\" Name=\"\" Type=\"5\" Msg=\"YNN\"/>"
      "<R2 ID=\"0001\" Name=\"\" Type=\"1\" Msg=\"YNN\"/>");
  struct {
    std::string startup;
    std::string service;
    std::vector<std::string> entries;
    std::string row1;
    std::string row2;
  } cases[] = {
      {"Y", "http://127.0.0.1:8765/portal", {Gbk("5.Portal用户")}, Gbk("5.Portal用户"), ""},
      {"N", "http://127.0.0.1:8765/portal", {Gbk("1.系统用户")}, "", Gbk("1.系统用户")},
      {"Y", "", {Gbk("1.系统用户")}, "", Gbk("1.系统用户")},
  };
  for (const auto& k : cases) {
    Edit(
        given,
        [&](TfrmNotify& d) {
          EXPECT_EQ(d.TypeEntries(), k.entries);
          // The type column's drop-down list is exactly TypeEntries. The recipient column uses an
          // ellipsis editor for the edit button, and columns 5 to 7 use check boxes.
          EXPECT_EQ(d.grReceive->GetColumnEditor(4).PickList, k.entries);
          EXPECT_EQ(d.grReceive->GetColumnEditor(4).Style, toolkit::StringGrid::esPickList);
          EXPECT_EQ(d.grReceive->GetColumnEditor(0).Style, toolkit::StringGrid::esEllipsis);
          for (int c = 5; c < 8; ++c)
            EXPECT_EQ(d.grReceive->GetColumnEditor(c).Style, toolkit::StringGrid::esCheckBox);
          EXPECT_EQ(d.grReceive->Cells(4, 1), k.row1) << k.startup << k.service;
          EXPECT_EQ(d.grReceive->Cells(4, 2), k.row2) << k.startup << k.service;
          return toolkit::mrCancel;
        },
        k.startup, k.service);
  }
}

// The dialog's sizes and header texts after Prepare. Widths are checked as lower bounds because
// FitColumns may widen the columns, the grid and the dialog.
TEST_F(NotifyTest, DialogAsDesigned) {
  Edit(Document("<R1 ID=\"0001\" Msg=\"YNY\"/>"), [](TfrmNotify& d) {
    EXPECT_EQ(d.Caption(), Gbk("被通知人"));
    EXPECT_GE(d.Width(), 539);
    EXPECT_EQ(d.Height(), 234);
    EXPECT_TRUE(d.KeyPreview());
    const char* headers[] = {"收件人", "姓名", "手机号码", "邮箱地址",
                             "类型",   "消息", "短信",     "邮件"};
    // The design widths, widened where a text of the font would be cut.
    const int widths[] = {47, 50, 80, 133, 68, 33, 32, 32};
    int total = 0;
    for (int c = 0; c < 8; ++c) {
      EXPECT_EQ(d.grReceive->Cells(c, 0), Gbk(headers[c]));
      EXPECT_GE(d.grReceive->ColWidths(c), widths[c]);
      // Every column must be strictly wider than its header in the grid's font, whatever the
      // design width.
      EXPECT_GT(d.grReceive->ColWidths(c), d.grReceive->TextWidth(Gbk(headers[c]))) << c;
      // Each column is counted with one extra pixel, so the grid must be wider than all columns
      // plus one pixel per column.
      total += d.grReceive->ColWidths(c) + 1;
    }
    // The recipient column holds a six-digit user number plus 30 pixels beside it for the edit
    // button.
    EXPECT_GE(d.grReceive->ColWidths(0), d.grReceive->TextWidth("000000") + 30)
        << "a user number shows whole beside the edit button";
    EXPECT_GT(d.grReceive->ColWidths(4), d.grReceive->TextWidth(d.TypeEntries()[0]) + 20);
    EXPECT_GT(d.grReceive->Width(), total) << "every column inside the grid";
    EXPECT_LE(d.BitBtn2->Left() + d.BitBtn2->Width(), d.Width()) << "the buttons inside";
    EXPECT_EQ(d.grReceive->FixedRows(), 1);
    EXPECT_EQ(d.grReceive->FixedCols(), 0);
    // A check cell reads Y when checked; an empty one reads N.
    EXPECT_TRUE(d.grReceive->CellChecked(5, 1));
    EXPECT_FALSE(d.grReceive->CellChecked(6, 1));
    EXPECT_EQ(d.grReceive->Cells(6, 1), "");
    d.grReceive->ToggleCheckCell(6, 1);
    EXPECT_EQ(d.grReceive->Cells(6, 1), "Y");
    // Both memos only carry texts (the hint and the type entries) and stay hidden.
    EXPECT_FALSE(d.me04->Visible());
    EXPECT_FALSE(d.me01->Visible());
    return toolkit::mrCancel;
  });
}

// Row 1 is left empty and row 2 holds the only recipient. It is still written as R1, and its
// unfilled check cells become "N", giving "NNY".
TEST_F(NotifyTest, EmptyRowAboveARecipientIsNotCountedAndTheDocumentLoadsWhole) {
  std::string written = Edit("", [](TfrmNotify& d) {
    d.grReceive->SetRowCount(3);
    d.grReceive->SetCells(0, 2, "0005");
    d.grReceive->SetCells(7, 2, "Y");
    return PressOk(d);
  });
  EXPECT_EQ(written, Document("<R1 ID=\"0005\" Name=\"\" Msg=\"NNY\"/>"));
  // Reading the written document back gives one data row under the header, so RowCount is 2.
  Edit(written, [](TfrmNotify& d) {
    EXPECT_EQ(d.grReceive->RowCount(), 2);
    EXPECT_EQ(d.grReceive->Cells(0, 1), "0005");
    return toolkit::mrCancel;
  });
}

// The three recipients load as rows 1 to 3 under the header, giving a RowCount of 4.
TEST_F(NotifyTest, DownAndCtrlDeleteInTheGrid) {
  const std::string given =
      Document("<R1 ID=\"A\" Msg=\"YNN\"/><R2 ID=\"B\" Msg=\"YNN\"/><R3 ID=\"C\" Msg=\"YNN\"/>");
  Edit(given, [](TfrmNotify& d) {
    ShowAndFocusGrid(d);
    toolkit::StringGrid* grid = d.grReceive;
    grid->SetCol(1);
    grid->SetRow(1);
    // Down on a middle row only moves the current row and adds no row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 2) << "a middle row: the current row moves";
    EXPECT_EQ(grid->RowCount(), 4);
    grid->SetRow(3);
    // Down on the last row, row 3, appends row 4 with all eight cells empty and moves onto it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(grid->RowCount(), 5) << "the last row: a row is added";
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_EQ(Row(d, 4), std::vector<std::string>(8));

    grid->SetRow(2);
    // Ctrl+Delete on row 2 ("B") removes it: "C" moves up to row 2 and the appended empty row to
    // row 3.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Cells(0, 1), "A");
    EXPECT_EQ(grid->Cells(0, 2), "C");
    EXPECT_EQ(grid->Cells(0, 3), "");
    return toolkit::mrCancel;
  });
  // The only data row is emptied instead.
  Edit(Document("<R1 ID=\"A\" Mob=\"1\" Msg=\"YYY\"/>"), [](TfrmNotify& d) {
    ShowAndFocusGrid(d);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(d.grReceive->RowCount(), 2);
    EXPECT_EQ(Row(d, 1), std::vector<std::string>(8));
    return toolkit::mrCancel;
  });
}

// The lookup answers an array of rows, each holding user number, name, mobile and e-mail. The
// picked row also gets the first type entry and a checked message cell, while the SMS and e-mail
// cells are cleared.
TEST_F(NotifyTest, F2AndTheEditButtonPickASystemUser) {
  lookup->lookupAnswer =
      VarArrayOf({VarArrayOf({"0003", Gbk("张伟"), "13812345603", "zhang.wei@demo"})});
  const std::vector<std::string> picked = {
      "0003", Gbk("张伟"), "13812345603", "zhang.wei@demo", Gbk("1.系统用户"), "Y", "", ""};
  Edit(Document("<R1 ID=\"A\" Msg=\"NNN\"/><R2 ID=\"B\" Msg=\"NNN\"/>"), [&](TfrmNotify& d) {
    ShowAndFocusGrid(d);
    toolkit::StringGrid* grid = d.grReceive;
    grid->SetCol(0);
    grid->SetRow(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    EXPECT_EQ(Row(d, 1), picked);
    EXPECT_EQ(lookup->CountOf("F2GetData"), 1);
    // The test stops here when the call count is wrong, so that CallsOf(...)[0] is never read from
    // an empty list.
    if (lookup->CountOf("F2GetData") != 1) return toolkit::mrCancel;
    // The lookup receives the table "QRNMA", the key "04", an empty third argument and false for
    // single selection.
    const Variant args = lookup->CallsOf("F2GetData")[0].args[0];
    EXPECT_EQ(args[0].AsAnsi(), "QRNMA");
    EXPECT_EQ(args[1].AsAnsi(), "04");
    EXPECT_TRUE(args[2].IsEmpty());
    EXPECT_FALSE(args[3].AsBoolean()) << "single selection";

    // The edit button of the recipient cell.
    grid->SetRow(2);
    // Editor mode shows the recipient cell's edit button. Processing the pending events lets it
    // appear, and the visible tool button is the one clicked.
    grid->SetEditorMode(true);
    toolkit::ProcessMessages();
    QToolButton* button = nullptr;
    for (QToolButton* b : grid->findChildren<QToolButton*>())
      if (b->isVisible()) button = b;
    EXPECT_NE(button, nullptr);
    if (button != nullptr) QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(Row(d, 2), picked);
    EXPECT_EQ(lookup->CountOf("F2GetData"), 2);

    // F2 elsewhere than in the recipient column asks nothing.
    grid->SetCol(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    EXPECT_EQ(lookup->CountOf("F2GetData"), 2);
    return toolkit::mrCancel;
  });
}

TEST_F(NotifyTest, LookupWithoutAnAnswerLeavesTheRow) {
  // The answers are an empty variant, a plain string instead of an array, and an array with bounds
  // 0 to -1 (no element). None of them yields a row to copy.
  const std::vector<Variant> answers = {Variant(), Variant(std::string("0003")),
                                        automation::VarArrayCreate({{0, -1}})};
  for (const Variant& answer : answers) {
    lookup->lookupAnswer = answer;
    Edit(Document("<R1 ID=\"A\" Name=\"n\" Msg=\"NYN\"/>"), [](TfrmNotify& d) {
      d.grReceive->SetCol(0);
      d.LookupRecipient();
      // The row stays as loaded: "NYN" shows only the SMS cell as "Y", and the unset cells are
      // empty.
      EXPECT_EQ(Row(d, 1), (std::vector<std::string>{"A", "n", "", "", "", "", "Y", ""}));
      return toolkit::mrCancel;
    });
  }
  // A grid that is not editable picks nothing.
  lookup->lookupAnswer = VarArrayOf({VarArrayOf({"0003", "x", "", ""})});
  Edit("", [](TfrmNotify& d) {
    // With goEditing cleared from the options, LookupRecipient returns before asking the lookup,
    // even though an answer is waiting.
    d.grReceive->SetOptions(d.grReceive->Options() & ~toolkit::DrawGrid::goEditing);
    d.grReceive->SetCol(0);
    d.LookupRecipient();
    EXPECT_EQ(d.grReceive->Cells(0, 1), "");
    return toolkit::mrCancel;
  });
  // The three calls come from the loop, one per answer, and none comes from the grid that is not
  // editable.
  EXPECT_EQ(lookup->CountOf("F2GetData"), 3);
}

TEST_F(NotifyTest, HintOnlyOverTheRecipientColumn) {
  Edit("", [](TfrmNotify& d) {
    ShowAndFocusGrid(d);
    toolkit::StringGrid* grid = d.grReceive;
    QWidget* viewport = grid->viewport();
    // Mouse tracking on the viewport is what lets moves with no button pressed reach
    // grReceiveMouseMove.
    EXPECT_TRUE(viewport->hasMouseTracking()) << "moves without a button reach the grid";
    auto moveTo = [&](int col) {
      // The header cell of each column is used as the target, since only the column decides the
      // hint.
      const QRect cell = grid->visualRect(grid->model()->index(0, col));
      QMouseEvent move(QEvent::MouseMove, QPointF(cell.center()),
                       viewport->mapToGlobal(QPointF(cell.center())), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      QApplication::sendEvent(viewport, &move);
    };
    // The hint is me04's first line over column 0, is cleared over another column, and is set
    // again on the way back.
    moveTo(0);
    EXPECT_EQ(grid->Hint(), Gbk("[F2]系统用户开窗"));
    moveTo(3);
    EXPECT_EQ(grid->Hint(), "");
    moveTo(0);
    EXPECT_EQ(grid->Hint(), Gbk("[F2]系统用户开窗"));
    return toolkit::mrCancel;
  });
}

}  // namespace
