// The string grid: counts and fixed rows, cells and headers, the current cell and OnSelectCell,
// and the editors per column (text, text with a button, drop-down list, check cell).
#include "toolkit/StringGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "toolkit/Button.h"
#include "toolkit/Form.h"
#include "toolkit/Properties.h"

namespace toolkit {
namespace {

// A form hosting one string grid that records one line in log per handler call, so a test can
// compare the exact order of the events the grid raised.
class GridWindow : public Form {
  Q_OBJECT
 public:
  explicit GridWindow(Component* owner) : Form(owner) {
    SetBounds(0, 0, 600, 300);
    grid = new StringGrid(this);
    grid->SetName("grReceive");
    grid->SetParent(this);
    grid->SetBounds(3, 5, 518, 151);
    // With FixedRows left at its default of 1, row 0 is the header and row 1 the only editable
    // row; FixedCols 0 lets every column take the current cell.
    grid->SetColCount(8);
    grid->SetRowCount(2);
    grid->SetFixedCols(0);
    grid->SetOptions(grid->Options() | DrawGrid::goEditing | DrawGrid::goColSizing);
    // The names must match those registered with Publish below, which is where FindMethod looks
    // them up.
    SetMethodPropOf(grid, "OnSetEditText", FindMethod(this, "SetText"));
    SetMethodPropOf(grid, "OnEditButtonClick", FindMethod(this, "ButtonClick"));
    SetMethodPropOf(grid, "OnSelectCell", FindMethod(this, "SelectCell"));
  }
  void SetText(Component*, int col, int row, const std::string& value) {
    log.push_back("set " + std::to_string(col) + "," + std::to_string(row) + "=" + value);
  }
  void ButtonClick(Component*) {
    log.push_back("button " + std::to_string(grid->Col()) + "," + std::to_string(grid->Row()));
    // Writing the current cell from code while its editor is open lets the test check that the
    // editor follows the cell.
    grid->SetCells(grid->Col(), grid->Row(), "DS");
  }
  void Move(Component*, ShiftState, int x, int y) {
    log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void GridExit(Component*) { log.push_back("exit"); }
  void SelectCell(Component*, int col, int row, bool& can) {
    log.push_back("select " + std::to_string(col) + "," + std::to_string(row));
    // Column 3 is refused: SetCol(3) logs "select 3,1" and leaves the current column where it was.
    can = col != 3;
  }

  QModelIndex Index(int col, int row) const {
    // Fixed rows and columns are headers, not model rows, so one is taken off when any is fixed:
    // cell (2,1) with one fixed row and no fixed column is model row 0, column 2.
    return grid->model()->index(row - (grid->FixedRows() > 0), col - (grid->FixedCols() > 0));
  }
  // Simulated keys and clicks need an active window and a focused grid; a failed wait ends only
  // this helper, not the calling test.
  void ShowActive() {
    Show();
    QApplication::setActiveWindow(this);
    ASSERT_TRUE(QTest::qWaitForWindowActive(this));
    grid->SetFocus();
  }

  StringGrid* grid;
  std::vector<std::string> log;
};

// Registers the handlers by name when the test binary starts; the constant itself is never read.
const auto published = Publish<GridWindow>()
                           .Handler("SetText", &GridWindow::SetText)
                           .Handler("ButtonClick", &GridWindow::ButtonClick)
                           .Handler("SelectCell", &GridWindow::SelectCell)
                           .Handler("Move", &GridWindow::Move)
                           .Handler("GridExit", &GridWindow::GridExit);

TEST(StringGridTest, CountsAndFixedRowsByName) {
  GridWindow window(nullptr);
  StringGrid* grid = window.grid;
  EXPECT_EQ(GetOrdPropOf(grid, "ColCount"), 8);
  EXPECT_EQ(GetOrdPropOf(grid, "FixedRows"), 1);
  EXPECT_EQ(grid->model()->rowCount(), 1) << "the fixed row is the header";
  EXPECT_EQ(grid->model()->columnCount(), 8);
  EXPECT_TRUE(grid->horizontalHeader()->isVisibleTo(grid));
  EXPECT_FALSE(grid->verticalHeader()->isVisibleTo(grid));
  // Two fixed rows out of two would leave no row to edit, so the setter throws.
  EXPECT_THROW(grid->SetFixedRows(2), Error);
  SetOrdPropOf(grid, "RowCount", 5);
  // Five rows less the one fixed header row leave four model rows.
  EXPECT_EQ(grid->model()->rowCount(), 4);
  // A count that leaves no row beyond the fixed ones takes the fixed rows down with it.
  grid->SetRowCount(1);
  EXPECT_EQ(grid->FixedRows(), 0);
  EXPECT_EQ(GetSetPropOf(grid, "Options"),
            "[goFixedVertLine,goFixedHorzLine,goVertLine,goHorzLine,goRangeSelect,goColSizing,"
            "goEditing]");
}

TEST(StringGridTest, CellsAndHeaders) {
  GridWindow window(nullptr);
  StringGrid* grid = window.grid;
  grid->SetCells(0, 0, "Receiver");
  grid->SetCells(2, 1, "13900000000");
  EXPECT_EQ(grid->Cells(0, 0), "Receiver");
  EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Receiver");
  EXPECT_EQ(window.Index(2, 1).data().toString().toStdString(), "13900000000");
  // Reading past the last row and column gives an empty string, and the write below is dropped
  // without throwing.
  EXPECT_EQ(grid->Cells(9, 9), "");
  grid->SetCells(9, 9, "ignored");
  grid->SetColWidths(3, 133);
  EXPECT_EQ(grid->horizontalHeader()->sectionSize(3), 133);
  grid->SetRowHeights(0, 18);
  EXPECT_EQ(grid->horizontalHeader()->height(), 18);
  // Rows in and out keep the cells of the other rows.
  grid->SetRowCount(3);
  // With three rows, row 1 holds the number and row 2 "last"; InsertRow(1) moves them to rows 2
  // and 3, and DeleteRow(2) removes the number, bringing "last" back to row 2.
  grid->SetCells(0, 2, "last");
  grid->InsertRow(1);
  EXPECT_EQ(grid->RowCount(), 4);
  EXPECT_EQ(grid->Cells(2, 2), "13900000000");
  EXPECT_EQ(grid->Cells(0, 3), "last");
  grid->DeleteRow(2);
  EXPECT_EQ(grid->Cells(0, 2), "last");
  EXPECT_TRUE(window.log.empty()) << "cells set in code raise no OnSetEditText";
}

TEST(StringGridTest, TheCurrentCellAsksOnSelectCell) {
  GridWindow window(nullptr);
  StringGrid* grid = window.grid;
  grid->SetCol(2);
  EXPECT_EQ(grid->Col(), 2);
  grid->SetCol(3);
  EXPECT_EQ(grid->Col(), 2) << "a refused cell keeps the current one";
  EXPECT_EQ(grid->currentIndex(), window.Index(2, 1));
  // The throw comes before any question, so no row 0 line reaches the log.
  EXPECT_THROW(SetPropertyPath(grid, "Row", automation::Variant(0)), Error) << "row 0 is fixed";
  window.ShowActive();
  // A refused key move asks again, so "select 3,1" appears twice in the log.
  QTest::keyClick(grid, Qt::Key_Right);  // to column 3: refused
  EXPECT_EQ(grid->Col(), 2);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->visualRect(window.Index(5, 1)).center());
  EXPECT_EQ(grid->Col(), 5);
  EXPECT_EQ(window.log,
            (std::vector<std::string>{"select 2,1", "select 3,1", "select 3,1", "select 5,1"}));
}

TEST(StringGridTest, TextEditorsReportEachChange) {
  GridWindow window(nullptr);
  window.ShowActive();
  // The first cell that is not fixed: the grid has no fixed column.
  ASSERT_EQ(window.grid->Col(), 0);
  ASSERT_EQ(window.grid->Row(), 1);
  window.grid->SetEditorMode(true);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "Li");
  EXPECT_EQ(window.grid->Cells(0, 1), "Li");
  // Each keystroke reports the whole text so far: two keys give two lines.
  EXPECT_EQ(window.log, (std::vector<std::string>{"set 0,1=L", "set 0,1=Li"}));
  window.grid->SetEditorMode(false);
  EXPECT_FALSE(window.grid->EditorMode());
}

TEST(StringGridTest, EllipsisPickListAndCheckCells) {
  GridWindow window(nullptr);
  StringGrid* grid = window.grid;
  // An entry holds the editor kind, the pick list items, then the texts a check cell reads when
  // checked ("Y") and unchecked ("N").
  grid->SetColumnEditor(0, {StringGrid::esEllipsis, {}, "Y", "N"});
  grid->SetColumnEditor(4, {StringGrid::esPickList, {"1.System", "5.Portal"}, "Y", "N"});
  grid->SetColumnEditor(5, {StringGrid::esCheckBox, {}, "Y", "N"});
  window.ShowActive();
  // The button of the recipient cell.
  grid->SetCol(0);
  grid->SetEditorMode(true);
  QToolButton* button = grid->viewport()->findChild<QToolButton*>();
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  // ButtonClick wrote "DS" from code, which is why no "set 0,1" line appears for it among the
  // filtered lines below.
  EXPECT_EQ(grid->Cells(0, 1), "DS");
  auto* edit = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text().toStdString(), "DS") << "the open editor shows what the handler set";
  grid->SetEditorMode(false);
  // The drop-down list of the type cell.
  grid->SetCol(4);
  grid->SetEditorMode(true);
  auto* combo = grid->viewport()->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEditable());
  EXPECT_EQ(combo->count(), 2);
  combo->setCurrentIndex(1);
  // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test emits
  // it to stand for the pick.
  emit combo->activated(1);
  EXPECT_EQ(grid->Cells(4, 1), "5.Portal");
  grid->SetEditorMode(false);
  // A check cell toggles on a click and reads its checked or unchecked text.
  EXPECT_FALSE(grid->CellChecked(5, 1));
  // One click both makes the check cell current and toggles it from unchecked to "Y".
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->visualRect(window.Index(5, 1)).center());
  EXPECT_EQ(grid->Cells(5, 1), "Y");
  EXPECT_EQ(window.Index(5, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_EQ(grid->Cells(5, 1), "N");
  std::vector<std::string> sets;
  for (const std::string& line : window.log)
    if (line.rfind("set", 0) == 0) sets.push_back(line);
  EXPECT_EQ(sets, (std::vector<std::string>{"set 4,1=5.Portal", "set 5,1=Y", "set 5,1=N"}));
}

TEST(StringGridTest, MouseToCellFindsHeadersToo) {
  GridWindow window(nullptr);
  window.Show();
  StringGrid* grid = window.grid;
  // visualRect gives viewport coordinates while MouseToCell takes grid coordinates, hence the
  // mapping.
  const QPoint inCell =
      grid->viewport()->mapTo(grid, grid->visualRect(window.Index(2, 1)).center());
  int col = 0, row = 0;
  ASSERT_TRUE(grid->MouseToCell(inCell.x(), inCell.y(), col, row));
  EXPECT_EQ(col, 2);
  EXPECT_EQ(row, 1);
  QHeaderView* header = grid->horizontalHeader();
  const QPoint inHeader =
      header->mapTo(grid, QPoint(header->sectionViewportPosition(3) + 3, header->height() / 2));
  ASSERT_TRUE(grid->MouseToCell(inHeader.x(), inHeader.y(), col, row));
  EXPECT_EQ(col, 3);
  EXPECT_EQ(row, 0);
  // A point near the grid's lower right corner hits no cell: the result is false and col becomes
  // -1.
  EXPECT_FALSE(grid->MouseToCell(510, 140, col, row));
  EXPECT_EQ(col, -1);
}

TEST(StringGridTest, PlainMouseMovesReachOnMouseMove) {
  GridWindow window(nullptr);
  window.Show();
  StringGrid* grid = window.grid;
  SetMethodPropOf(grid, "OnMouseMove", FindMethod(&window, "Move"));
  ASSERT_TRUE(grid->viewport()->hasMouseTracking());
  const QPoint at = grid->visualRect(window.Index(2, 1)).center();
  QTest::mouseMove(grid->viewport(), at);
  // The handler gets grid coordinates, not the viewport's that the move was sent to.
  const QPoint inGrid = grid->viewport()->mapTo(grid, at);
  EXPECT_EQ(window.log.back(),
            "move " + std::to_string(inGrid.x()) + "," + std::to_string(inGrid.y()));
}

TEST(StringGridTest, RowsAddedOrRemovedWhileEditingKeepTheFocusAndTheEditor) {
  GridWindow window(nullptr);
  StringGrid* grid = window.grid;
  // With goAlwaysShowEditor the editor opens once the grid has the focus, which ProcessMessages
  // lets happen before the checks.
  grid->SetOptions(grid->Options() | DrawGrid::goAlwaysShowEditor);
  SetMethodPropOf(grid, "OnExit", FindMethod(&window, "GridExit"));
  // A control after the grid, where a lost focus would go.
  auto* button = new Button(&window);
  button->SetParent(&window);
  button->SetBounds(10, 200, 75, 25);
  window.ShowActive();
  ProcessMessages();
  ASSERT_TRUE(grid->EditorMode());
  ASSERT_NE(QApplication::focusWidget(), grid) << "the editor has the focus";
  grid->SetRowCount(grid->RowCount() + 1);
  grid->SetRow(grid->RowCount() - 1);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));
  grid->DeleteRow(1);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));
  // Keys go to whatever has the focus, so the cell reads "DS" only if that is still the grid's
  // editor.
  QTest::keyClicks(QApplication::focusWidget(), "DS");
  EXPECT_EQ(grid->Cells(grid->Col(), grid->Row()), "DS");
  EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "exit"), 0)
      << "the grid was never left";
}

}  // namespace
}  // namespace toolkit

#include "StringGrid_test.moc"
