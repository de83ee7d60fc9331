/*
 * Maps a desktop-style grid onto Qt's table view. The grid keeps its own counts, sizes, current
 * cell and options; GridModel, GridDelegate and two GridHeader views translate between grid
 * coordinates and Qt's. The first fixed row and column become Qt's header sections, so model
 * indexes are offset by HeaderRows and HeaderCols, and further fixed cells are ordinary cells
 * painted in the fixed colour. Changes of shape go through StructureChanged, which resets the
 * model and reapplies sizes and the current cell. The syncing_ flag keeps the grid's own writes to
 * Qt from coming back as user changes. StringGrid adds a text per cell and an editor style per
 * column.
 */
#include "toolkit/StringGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <algorithm>

#include "toolkit/Form.h"

namespace toolkit {

// ---------------------------------------------------------------------------------------------
// The Qt model: the first fixed row and column are the table's headers, further fixed rows and
// columns are cells drawn in the fixed colour.

class GridModel : public QAbstractTableModel {
 public:
  explicit GridModel(DrawGrid* grid) : grid_(grid) {}

  int rowCount(const QModelIndex& parent) const override {
    // Only rows after the header row are model rows; max keeps the count from going negative.
    return parent.isValid() ? 0 : std::max(0, grid_->RowCount() - grid_->HeaderRows());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : std::max(0, grid_->ColCount() - grid_->HeaderCols());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const int col = index.column() + grid_->HeaderCols();
    const int row = index.row() + grid_->HeaderRows();
    auto* strings = dynamic_cast<StringGrid*>(grid_);
    // Non-fixed cells of a check-box column show no text, only a check state.
    const bool check = strings && !grid_->IsFixedCell(col, row) &&
                       strings->GetColumnEditor(col).Style == StringGrid::esCheckBox;
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        // Display and edit roles give the same text, so an editor opens with what the cell shows.
        return check ? QVariant() : QVariant(grid_->CellDisplay(col, row));
      case Qt::CheckStateRole:
        if (!check) return {};
        return strings->CellChecked(col, row) ? Qt::Checked : Qt::Unchecked;
      case Qt::BackgroundRole:
        if (grid_->IsFixedCell(col, row)) return ToQColor(grid_->FixedColor());
        return {};
      case Qt::ToolTipRole:
        // Every cell shows the control's hint as its tooltip.
        if (grid_->ShowHint() && !grid_->Hint().empty()) return grid_->ToScreen(grid_->Hint());
        return {};
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role == Qt::DisplayRole) {
      if (orientation == Qt::Horizontal) {
        // Horizontal sections show cells of row 0 and vertical sections cells of column 0, each
        // shifted past the header column or row.
        return grid_->CellDisplay(section + grid_->HeaderCols(), 0);
      }
      return grid_->CellDisplay(0, section + grid_->HeaderRows());
    }
    if (role == Qt::ToolTipRole && grid_->ShowHint() && !grid_->Hint().empty()) {
      return grid_->ToScreen(grid_->Hint());
    }
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    const int col = index.column() + grid_->HeaderCols();
    const int row = index.row() + grid_->HeaderRows();
    // Fixed cells can be neither selected nor edited.
    if (grid_->IsFixedCell(col, row)) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (grid_->Options() & DrawGrid::goEditing) f |= Qt::ItemIsEditable;
    return f;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole) return false;
    // The editor's text goes through UserSetCell, which StringGrid defines to store it.
    grid_->UserSetCell(index.column() + grid_->HeaderCols(), index.row() + grid_->HeaderRows(),
                       value.toString());
    return true;
  }

  void Reset() {
    // An empty reset makes the view ask again for every count and cell; an open editor goes with
    // it.
    beginResetModel();
    endResetModel();
  }
  void Changed(int col, int row) {
    const int c = col - grid_->HeaderCols();
    const int r = row - grid_->HeaderRows();
    // A header-row cell refreshes a horizontal section and a header-column cell a vertical one.
    // The corner cell, with both offsets negative, refreshes nothing.
    if (r < 0 && c >= 0) emit headerDataChanged(Qt::Horizontal, c, c);
    if (c < 0 && r >= 0) emit headerDataChanged(Qt::Vertical, r, r);
    if (r >= 0 && c >= 0) emit dataChanged(index(r, c), index(r, c));
  }

 private:
  DrawGrid* grid_;
};

namespace {

// The editor of an esEllipsis cell: a text field with a button beside it.
class EllipsisEditor : public QWidget {
 public:
  explicit EllipsisEditor(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit = new QLineEdit(this);
    edit->setFrame(false);
    button = new QToolButton(this);
    // The button takes no focus, so clicking it keeps the focus in the text field; the focus proxy
    // sends the focus given to the editor there too.
    button->setText(QStringLiteral("\u2026"));
    button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    setFocusProxy(edit);
  }
  QLineEdit* edit;
  QToolButton* button;
};

// The grid whose rows or columns are being rebuilt: it opens no editor meanwhile.
thread_local DrawGrid* restructuring = nullptr;

}  // namespace

class GridDelegate : public QStyledItemDelegate {
 public:
  // Parented to the grid, so the delegate lives as long as the grid's QObject.
  GridDelegate(DrawGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    const int col = index.column() + grid_->HeaderCols();
    auto* strings = dynamic_cast<StringGrid*>(grid_);
    const StringGrid::TGridEditStyle style =
        strings ? strings->GetColumnEditor(col).Style : StringGrid::esSimple;
    QWidget* editor = nullptr;
    switch (style) {
      case StringGrid::esCheckBox:
        // Check cells get no editor; editorEvent toggles them instead.
        return nullptr;
      case StringGrid::esPickList: {
        auto* combo = new QComboBox(parent);
        for (const std::string& item : strings->GetColumnEditor(col).PickList) {
          combo->addItem(grid_->ToScreen(item));
        }
        // Choosing an item commits at once instead of when the editor closes. The const_cast is
        // needed because commitData is a signal emitted from a const method.
        QObject::connect(combo, &QComboBox::activated, combo,
                         [this, combo] { const_cast<GridDelegate*>(this)->commitData(combo); });
        editor = combo;
        break;
      }
      case StringGrid::esEllipsis: {
        auto* ellipsis = new EllipsisEditor(parent);
        Watch(ellipsis->edit, ellipsis);
        grid_->FeedEventsFrom(ellipsis->edit);
        grid_->FeedEventsFrom(ellipsis->button);
        QObject::connect(ellipsis->button, &QToolButton::clicked, ellipsis, [this, strings] {
          // strings is never null here, since only a StringGrid yields esEllipsis; the click
          // reaches EditButtonClick through Dispatch.
          DrawGrid::Dispatch([strings] { strings->EditButtonClick(); });
        });
        editor = ellipsis;
        break;
      }
      default: {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        Watch(edit, edit);
        editor = edit;
        break;
      }
    }
    // Every kind of editor takes the grid's font and feeds its events to the grid.
    editor->setFont(grid_->font());
    grid_->FeedEventsFrom(editor);
    (void)option;
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // Text missing from the pick list gives index -1, which leaves the combo with no current
      // item.
      combo->setCurrentIndex(combo->findText(text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      // Written only when it differs: each keystroke's commit refreshes the cell and comes back
      // here, and rewriting the same text would move the cursor.
      if (edit->text() != text) edit->setText(text);
    } else if (auto* ellipsis = dynamic_cast<EllipsisEditor*>(editor)) {
      if (ellipsis->edit->text() != text) ellipsis->edit->setText(text);
    }
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // A combo with nothing chosen leaves the cell as it is.
      if (combo->currentIndex() < 0) return;
      text = combo->currentText();
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      text = edit->text();
    } else if (auto* ellipsis = dynamic_cast<EllipsisEditor*>(editor)) {
      text = ellipsis->edit->text();
    } else {
      return;
    }
    model->setData(index, text, Qt::EditRole);
  }

  // Qt's item views take Tab in a cell editor to the next cell. Without goTabs Tab is the
  // window's: the editor's text reaches its cell and the key goes on to the grid's own handling,
  // which moves the focus to the next control. Ctrl+Tab leaves the grid in any case.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
      const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
      auto* editor = qobject_cast<QWidget*>(object);
      // With Alt held, the key goes on untouched.
      if (tab && editor && !(mods & Qt::AltModifier)) {
        // The same test as setTabKeyNavigation in ApplyOptions and WantsKey: Tab moves between
        // cells only with goTabs and without goRowSelect.
        const bool cellTabs =
            (grid_->Options() & DrawGrid::goTabs) && !(grid_->Options() & DrawGrid::goRowSelect);
        if (mods & Qt::ControlModifier) {
          commitData(editor);
          if (Form* form = grid_->ParentForm()) {
            // The text is committed before the move, and the widget that had the focus is kept so
            // KeyboardMovedFocus can compare it with where the focus went.
            const QPointer<QWidget> before(QApplication::focusWidget());
            const bool forward = key->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier);
            DrawGrid::Dispatch([&] { form->SelectNextWidget(grid_, forward, true); });
            WinControl::KeyboardMovedFocus(before);
          }
          // Consumed, so Qt's own cell-to-cell Tab never runs for Ctrl+Tab.
          return true;
        }
        if (!cellTabs) {
          commitData(editor);
          return false;
        }
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex&) const override {
    // The editor covers exactly the cell's rectangle.
    editor->setGeometry(option.rect);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // With DefaultDrawing the style draws first and OnDrawCell paints over it; without it only the
    // owner's drawing is seen.
    if (grid_->DefaultDrawing()) QStyledItemDelegate::paint(painter, option, index);
    if (!grid_->OwnerDrawsCells()) return;
    const int col = index.column() + grid_->HeaderCols();
    const int row = index.row() + grid_->HeaderRows();
    GridDrawState state = 0;
    if (grid_->IsFixedCell(col, row)) state |= gdFixed;
    if (option.state & QStyle::State_Selected) state |= gdSelected;
    // Focused only while the grid itself has the focus, not while a cell editor holds it.
    if (col == grid_->Col() && row == grid_->Row() && grid_->hasFocus()) state |= gdFocused;
    grid_->PaintCell(*painter, grid_->viewport(), option.rect, col, row, state);
  }

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    const int col = index.column() + grid_->HeaderCols();
    const int row = index.row() + grid_->HeaderRows();
    auto* strings = dynamic_cast<StringGrid*>(grid_);
    // Everything except a StringGrid's non-fixed check cells gets Qt's usual handling.
    if (!strings || grid_->IsFixedCell(col, row) ||
        strings->GetColumnEditor(col).Style != StringGrid::esCheckBox) {
      return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    // A check cell toggles on a click anywhere in it, or on the space bar.
    const bool editable = grid_->Options() & DrawGrid::goEditing;
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (editable && mouse->button() == Qt::LeftButton &&
          option.rect.contains(mouse->position().toPoint())) {
        DrawGrid::Dispatch([&] { strings->ToggleCheckCell(col, row); });
      }
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
      // Presses go on to the view, so clicking a check cell still makes it current.
      return false;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
      // Space is consumed even when editing is off, but toggles only with goEditing.
      if (editable) DrawGrid::Dispatch([&] { strings->ToggleCheckCell(col, row); });
      return true;
    }
    return false;
  }

 private:
  // Every change in a text editor reaches the cell at once, as the desktop grid reports each
  // change of its editor.
  void Watch(QLineEdit* edit, QWidget* editor) const {
    QObject::connect(edit, &QLineEdit::textEdited, editor,
                     [this, editor] { const_cast<GridDelegate*>(this)->commitData(editor); });
  }

  DrawGrid* grid_;
};

// The header row and column: the first fixed row and column, drawn by their owner too.
class GridHeader : public QHeaderView {
 public:
  GridHeader(Qt::Orientation orientation, DrawGrid* grid)
      : QHeaderView(orientation, grid), grid_(grid) {
    // As the table view sets up its own headers.
    setSectionsClickable(true);
    setHighlightSections(true);
  }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int section) const override {
    if (grid_->DefaultDrawing()) {
      // The style may leave a clip of its own behind.
      painter->save();
      QHeaderView::paintSection(painter, rect, section);
      painter->restore();
    }
    if (!grid_->OwnerDrawsCells()) return;
    const bool across = orientation() == Qt::Horizontal;
    // Horizontal sections are cells of row 0 and vertical sections cells of column 0.
    const int col = across ? section + grid_->HeaderCols() : 0;
    const int row = across ? 0 : section + grid_->HeaderRows();
    // Header cells are always drawn with the fixed state alone, never as selected or focused.
    grid_->PaintCell(*painter, viewport(), rect, col, row, gdFixed);
  }

 private:
  DrawGrid* grid_;
};

// ---------------------------------------------------------------------------------------------
// DrawGrid

DrawGrid::DrawGrid(Component* owner) : QTableView(BornParentWidget()), WinControl(this, owner) {
  // The custom headers replace Qt's so OnDrawCell can paint the header row and column.
  setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
  setVerticalHeader(new GridHeader(Qt::Vertical, this));
  model_ = std::make_unique<GridModel>(this);
  setModel(model_.get());
  setItemDelegate(new GridDelegate(this));
  setCornerButtonEnabled(false);
  // Highlighting and clicks, turned on in GridHeader's constructor, are switched off here, so
  // header sections neither light up with the selection nor select whole rows or columns.
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setHighlightSections(false);
  horizontalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setSectionsClickable(false);
  verticalHeader()->setSectionsClickable(false);
  FeedEventsFrom(viewport());
  // Moves without a button reach OnMouseMove too, as on the desktop (a grid sets its hint per
  // cell from them).
  viewport()->setMouseTracking(true);
  FeedEventsFrom(horizontalHeader());
  FeedEventsFrom(verticalHeader());
  QObject::connect(horizontalHeader(), &QHeaderView::sectionResized, this,
                   [this](int section, int, int size) {
                     // Sizes set by ApplySizes are ignored; only sizes the user drags are written
                     // back to the grid's arrays.
                     if (syncing_) return;
                     const int col = section + HeaderCols();
                     if (col < static_cast<int>(col_widths_.size())) col_widths_[col] = size;
                   });
  QObject::connect(verticalHeader(), &QHeaderView::sectionResized, this,
                   [this](int section, int, int size) {
                     if (syncing_) return;
                     const int row = section + HeaderRows();
                     if (row < static_cast<int>(row_heights_.size())) row_heights_[row] = size;
                   });
  SetTabStop(true);
  SetBounds(0, 0, 320, 120);
  SetColor(clWindow);
  // One size entry per column and row; SetColCount, SetRowCount and the default-size setters keep
  // this.
  col_widths_.assign(static_cast<size_t>(col_count_), default_col_width_);
  row_heights_.assign(static_cast<size_t>(row_count_), default_row_height_);
  ApplyOptions();
  StructureChanged();
}

DrawGrid::~DrawGrid() {
  // The view outlives the model (it goes with the widget): it must not ask it for cells.
  setModel(nullptr);
}

void DrawGrid::SetColCount(int count) {
  // At least one column stays, and fixed columns shrink to leave one non-fixed column: 3 fixed
  // with a count of 2 gives 1 fixed.
  count = std::max(1, count);
  if (count <= fixed_cols_) fixed_cols_ = count - 1;
  col_count_ = count;
  // New columns get the default width; existing widths are kept.
  col_widths_.resize(static_cast<size_t>(count), default_col_width_);
  // The current column stays among the non-fixed ones: with 1 fixed and a count of 3, col_ 5
  // becomes 2.
  col_ = std::clamp(col_, fixed_cols_, count - 1);
  StructureChanged();
}

void DrawGrid::SetRowCount(int count) {
  count = std::max(1, count);
  if (count <= fixed_rows_) fixed_rows_ = count - 1;
  row_count_ = count;
  row_heights_.resize(static_cast<size_t>(count), default_row_height_);
  row_ = std::clamp(row_, fixed_rows_, count - 1);
  StructureChanged();
}

void DrawGrid::SetFixedCols(int count) {
  if (count < 0) throw Error("Grid index out of range");
  // One non-fixed column must always remain, so fixed columns equal to the count are refused.
  if (count >= col_count_) throw Error("Fixed column count must be less than column count");
  fixed_cols_ = count;
  // As the desktop's grid does, the current cell goes back to the first cell after the fixed
  // ones: a grid without fixed columns starts on its first column.
  col_ = fixed_cols_;
  StructureChanged();
}

void DrawGrid::SetFixedRows(int count) {
  if (count < 0) throw Error("Grid index out of range");
  if (count >= row_count_) throw Error("Fixed row count must be less than row count");
  fixed_rows_ = count;
  row_ = fixed_rows_;
  StructureChanged();
}

void DrawGrid::SetDefaultColWidth(int width) {
  default_col_width_ = std::max(0, width);
  // A new default resets every column to it, custom widths included.
  col_widths_.assign(static_cast<size_t>(col_count_), default_col_width_);
  ApplySizes();
}

void DrawGrid::SetDefaultRowHeight(int height) {
  default_row_height_ = std::max(0, height);
  row_heights_.assign(static_cast<size_t>(row_count_), default_row_height_);
  ApplySizes();
}

int DrawGrid::ColWidths(int col) const {
  // Out-of-range reads give 0, whereas the setter throws.
  if (col < 0 || col >= col_count_) return 0;
  return col_widths_[static_cast<size_t>(col)];
}

void DrawGrid::SetColWidths(int col, int width) {
  if (col < 0 || col >= col_count_) throw Error("Grid index out of range");
  col_widths_[static_cast<size_t>(col)] = std::max(0, width);
  ApplySizes();
}

int DrawGrid::RowHeights(int row) const {
  if (row < 0 || row >= row_count_) return 0;
  return row_heights_[static_cast<size_t>(row)];
}

void DrawGrid::SetRowHeights(int row, int height) {
  if (row < 0 || row >= row_count_) throw Error("Grid index out of range");
  row_heights_[static_cast<size_t>(row)] = std::max(0, height);
  ApplySizes();
}

void DrawGrid::SetCol(int col) {
  // Fixed columns cannot become current.
  if (col < fixed_cols_ || col >= col_count_) throw Error("Grid index out of range");
  MoveCurrent(col, row_);
}

void DrawGrid::SetRow(int row) {
  if (row < fixed_rows_ || row >= row_count_) throw Error("Grid index out of range");
  MoveCurrent(col_, row);
}

bool DrawGrid::MoveCurrent(int col, int row) {
  // Moving to the cell that is already current succeeds without asking OnSelectCell.
  if (col == col_ && row == row_) return true;
  // A refused move still re-shows the old current cell, which brings Qt's current index, possibly
  // already on the new cell, back.
  if (IsFixedCell(col, row) || !SelectCell(col, row)) {
    ShowCurrent();
    return false;
  }
  col_ = col;
  row_ = row;
  ShowCurrent();
  OpenEditorIfWanted();
  return true;
}

bool DrawGrid::SelectCell(int col, int row) {
  bool can = true;
  // OnSelectCell may veto the move by clearing its last argument.
  FOnSelectCell(this, col, row, can);
  return can;
}

void DrawGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // Changes made by ShowCurrent itself arrive with syncing_ set and are ignored, so the grid's own
  // moves do not ask OnSelectCell twice.
  if (syncing_ || !current.isValid()) return;
  const int col = current.column() + HeaderCols();
  const int row = current.row() + HeaderRows();
  if (col == col_ && row == row_) return;
  // A move made in Qt goes through MoveCurrent, so OnSelectCell can refuse it and ShowCurrent puts
  // Qt back.
  Dispatch([&] { MoveCurrent(col, row); });
}

void DrawGrid::ShowCurrent() {
  const QModelIndex index = model_->index(row_ - HeaderRows(), col_ - HeaderCols());
  // Fixed cells are never made current in Qt, and cells of the header row or column have no model
  // index.
  if (!index.isValid() || IsFixedCell(col_, row_)) return;
  syncing_ = true;
  selectionModel()->setCurrentIndex(
      index,
      QItemSelectionModel::ClearAndSelect |
          ((options_ & goRowSelect) ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
  syncing_ = false;
}

void DrawGrid::OpenEditorIfWanted() {
  // During a restructure no editor opens. Otherwise one opens by itself only with goEditing and
  // goAlwaysShowEditor, without goRowSelect, and only while the grid has the focus.
  if (restructuring == this) return;
  if ((options_ & goEditing) && (options_ & goAlwaysShowEditor) && !(options_ & goRowSelect) &&
      hasFocus()) {
    edit(currentIndex());
  }
}

void DrawGrid::SetOptions(TGridOptions options) {
  options_ = options;
  ApplyOptions();
  // The reset makes Qt read again the item flags, which depend on goEditing.
  model_->Reset();
  ShowCurrent();
}

void DrawGrid::ApplyOptions() {
  // Qt draws all grid lines or none, so either option alone shows both.
  setShowGrid(options_ & (goVertLine | goHorzLine));
  setSelectionBehavior((options_ & goRowSelect) ? SelectRows : SelectItems);
  setSelectionMode((options_ & goRangeSelect) && !(options_ & goRowSelect) ? ContiguousSelection
                                                                           : SingleSelection);
  // Under goRowSelect, Tab does not move between cells and no key or click opens an editor.
  setTabKeyNavigation((options_ & goTabs) && !(options_ & goRowSelect));
  setEditTriggers((options_ & goEditing) && !(options_ & goRowSelect)
                      ? (DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked)
                      : NoEditTriggers);
  horizontalHeader()->setSectionResizeMode((options_ & goColSizing) ? QHeaderView::Interactive
                                                                    : QHeaderView::Fixed);
  verticalHeader()->setSectionResizeMode((options_ & goRowSizing) ? QHeaderView::Interactive
                                                                  : QHeaderView::Fixed);
}

bool DrawGrid::EditorMode() const {
  return state() == EditingState;
}

void DrawGrid::SetEditorMode(bool open) {
  if (open) {
    if (options_ & goEditing) edit(currentIndex());
    return;
  }
  QWidget* focus = QApplication::focusWidget();
  while (focus && focus->parentWidget() != viewport()) focus = focus->parentWidget();
  // The editor's text is saved before it closes; nothing happens when the focus is outside the
  // grid's editors.
  if (focus && state() == EditingState) {
    commitData(focus);
    closeEditor(focus, QAbstractItemDelegate::NoHint);
  }
}

void DrawGrid::SetFixedColor(TColor color) {
  fixed_color_ = color;
  // Both headers take the fixed colour as their button and window colour; fixed cells inside the
  // table get it from the model's background role.
  QPalette p = horizontalHeader()->palette();
  p.setColor(QPalette::Button, ToQColor(color));
  p.setColor(QPalette::Window, ToQColor(color));
  horizontalHeader()->setPalette(p);
  verticalHeader()->setPalette(p);
  viewport()->update();
}

bool DrawGrid::MouseToCell(int x, int y, int& col, int& row) const {
  col = row = -1;
  const QPoint point(x, y);
  const QPoint inViewport = viewport()->mapFrom(this, point);
  const QModelIndex index = indexAt(inViewport);
  // The point comes in grid coordinates, and besides hitting an index it must lie inside the
  // viewport.
  if (index.isValid() && viewport()->rect().contains(inViewport)) {
    col = index.column() + HeaderCols();
    row = index.row() + HeaderRows();
    return true;
  }
  // The header row and column are the first fixed row and column.
  if (HeaderRows() && horizontalHeader()->isVisible()) {
    const QPoint inHeader = horizontalHeader()->mapFrom(this, point);
    if (horizontalHeader()->rect().contains(inHeader)) {
      const int section = horizontalHeader()->logicalIndexAt(inHeader.x());
      if (section >= 0) {
        col = section + HeaderCols();
        row = 0;
        return true;
      }
    }
  }
  if (HeaderCols() && verticalHeader()->isVisible()) {
    const QPoint inHeader = verticalHeader()->mapFrom(this, point);
    if (verticalHeader()->rect().contains(inHeader)) {
      const int section = verticalHeader()->logicalIndexAt(inHeader.y());
      if (section >= 0) {
        col = 0;
        row = section + HeaderRows();
        return true;
      }
    }
  }
  return false;
}

TRect DrawGrid::CellRect(int col, int row) const {
  if (col < 0 || row < 0 || col >= col_count_ || row >= row_count_) return {};
  const bool headerRow = HeaderRows() && row == 0;
  const bool headerCol = HeaderCols() && col == 0;
  // The corner where the two headers meet is no cell and gives an empty rectangle.
  if (headerRow && headerCol) return {};
  QWidget* surface = viewport();
  QRect r;
  if (headerRow) {
    QHeaderView* header = horizontalHeader();
    const int section = col - HeaderCols();
    surface = header->viewport();
    r = QRect(header->sectionViewportPosition(section), 0, header->sectionSize(section),
              surface->height());
  } else if (headerCol) {
    QHeaderView* header = verticalHeader();
    const int section = row - HeaderRows();
    surface = header->viewport();
    r = QRect(0, header->sectionViewportPosition(section), surface->width(),
              header->sectionSize(section));
  } else {
    r = visualRect(model_->index(row - HeaderRows(), col - HeaderCols()));
  }
  // A cell scrolled out of view or on a hidden header gives an empty rectangle.
  if (!surface->isVisibleTo(this) || !r.isValid() || !r.intersects(surface->rect())) return {};
  const QPoint at = surface->mapTo(this, QPoint(0, 0));
  // Converted from surface to grid coordinates: a cell at 10,5 on a viewport placed at 30,20 gives
  // 40,25.
  return Bounds(r.x() + at.x(), r.y() + at.y(), r.width(), r.height());
}

void DrawGrid::SetDefaultDrawing(bool defaultDrawing) {
  default_drawing_ = defaultDrawing;
  viewport()->update();
  horizontalHeader()->viewport()->update();
  verticalHeader()->viewport()->update();
}

toolkit::Canvas* DrawGrid::Canvas() const {
  // Made on first use behind the const accessor.
  if (!canvas_) canvas_ = std::make_unique<toolkit::Canvas>();
  return canvas_.get();
}

void DrawGrid::DrawCell(int col, int row, const TRect& rect, GridDrawState state) {
  FOnDrawCell(this, col, row, rect, state);
}

void DrawGrid::PaintCell(QPainter& painter, QWidget* surface, const QRect& cell, int col, int row,
                         GridDrawState state) {
  const QPoint at = surface->mapTo(this, QPoint(0, 0));
  const TRect rect = Bounds(cell.x() + at.x(), cell.y() + at.y(), cell.width(), cell.height());
  // Fixed cells take the fixed colour even when selected, and selected cells take the highlight
  // colour.
  const TColor background = (state & gdFixed)      ? fixed_color_
                            : (state & gdSelected) ? clHighlight
                                                   : Color();
  painter.save();
  // The clip keeps the owner's drawing inside the cell.
  painter.setClipRect(cell, Qt::IntersectClip);
  {
    // The canvas origin is shifted by the surface's offset, so OnDrawCell draws with rect in grid
    // coordinates and lands in the right place on the surface.
    const CanvasPaint paint(*Canvas(), painter, surface, Font(), background,
                            Point(-at.x(), -at.y()));
    if ((state & gdSelected) && !(state & gdFixed)) Canvas()->Font()->SetColor(clHighlightText);
    Dispatch([&] { DrawCell(col, row, rect, state); });
  }
  painter.restore();
}

bool DrawGrid::WantsKey(Word key, ShiftState shift) const {
  // The grid keeps Tab for moving between cells under the same options as setTabKeyNavigation in
  // ApplyOptions.
  if (key == VK_TAB && (options_ & goTabs) && !(options_ & goRowSelect)) return true;
  return WinControl::WantsKey(key, shift);
}

// A plain draw grid holds no text: its cells show nothing and edits to them are dropped.
QString DrawGrid::CellDisplay(int, int) const {
  return {};
}
void DrawGrid::UserSetCell(int, int, const QString&) {}

void DrawGrid::CellChanged(int col, int row) {
  model_->Changed(col, row);
}

void DrawGrid::StructureChanged() {
  // A cell editor goes with the model's reset. The focus it holds goes to the grid first (moving
  // between the grid and its editor stays in the control): a focused editor that disappeared
  // would hand the focus to the next control of the window. The editor opens again afterwards.
  QWidget* focus = QApplication::focusWidget();
  // Only a focused child, that is the cell editor, needs the focus handed over; the grid itself
  // holding the focus does not.
  const bool editorFocused = focus != nullptr && focus != this && isAncestorOf(focus);
  // Saved and restored, so a rebuild nested inside another grid's rebuild leaves that grid's
  // marker in place.
  DrawGrid* const outer = restructuring;
  if (editorFocused) {
    restructuring = this;
    setFocus(Qt::OtherFocusReason);
  }
  GridSizeChanged();
  model_->Reset();
  ApplySizes();
  ShowCurrent();
  restructuring = outer;
  // The editor is reopened only if one had the focus before.
  if (editorFocused) OpenEditorIfWanted();
}

void DrawGrid::ApplySizes() {
  // syncing_ keeps the sectionResized handlers from writing Qt's sizes back while they are
  // applied.
  syncing_ = true;
  horizontalHeader()->setVisible(HeaderRows() > 0);
  verticalHeader()->setVisible(HeaderCols() > 0);
  horizontalHeader()->setDefaultSectionSize(default_col_width_);
  verticalHeader()->setDefaultSectionSize(default_row_height_);
  // The header row's height and the header column's width are fixed to the sizes of row 0 and
  // column 0.
  if (HeaderRows()) horizontalHeader()->setFixedHeight(RowHeights(0));
  if (HeaderCols()) verticalHeader()->setFixedWidth(ColWidths(0));
  for (int c = HeaderCols(); c < col_count_; ++c) {
    // Sections are offset by the header column: with one header column, column 3's width goes to
    // section 2.
    horizontalHeader()->resizeSection(c - HeaderCols(), ColWidths(c));
  }
  for (int r = HeaderRows(); r < row_count_; ++r) {
    verticalHeader()->resizeSection(r - HeaderRows(), RowHeights(r));
  }
  syncing_ = false;
}

void DrawGrid::ColorChanged() {
  ShowBaseColour(this);
}

void DrawGrid::FontChanged() {
  WinControl::FontChanged();
  // After a font change the reset makes Qt draw every cell again; sizes and the current cell are
  // put back afterwards.
  model_->Reset();
  ApplySizes();
  ShowCurrent();
}

bool DrawGrid::FilterEvent(QObject* watched, QEvent* event) {
  // Moving between the grid and its cell editor stays in the control.
  if (event->type() == QEvent::FocusOut && QApplication::focusWidget() &&
      isAncestorOf(QApplication::focusWidget())) {
    return false;
  }
  if (event->type() == QEvent::FocusIn && watched == this) {
    const bool handled = WinControl::FilterEvent(watched, event);
    // An editor opens, if goAlwaysShowEditor asks for one, only after the base handling of the
    // focus.
    OpenEditorIfWanted();
    return handled;
  }
  return WinControl::FilterEvent(watched, event);
}

// ---------------------------------------------------------------------------------------------
// StringGrid

StringGrid::StringGrid(Component* owner) : DrawGrid(owner) {
  // The cell store is fitted to the counts set by DrawGrid's constructor, then StructureChanged
  // runs again for this grid.
  Fit();
  StructureChanged();
}

void StringGrid::Fit() {
  // Existing texts keep their places, new rows and columns come empty, and removed ones are lost.
  // editors_ gets one entry per column.
  cells_.resize(static_cast<size_t>(RowCount()));
  for (auto& row : cells_) row.resize(static_cast<size_t>(ColCount()));
  editors_.resize(static_cast<size_t>(ColCount()));
}

std::string StringGrid::Cells(int col, int row) const {
  if (row < 0 || col < 0 || row >= static_cast<int>(cells_.size()) ||
      col >= static_cast<int>(cells_[static_cast<size_t>(row)].size())) {
    // Out-of-range reads give an empty text.
    return {};
  }
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void StringGrid::SetCells(int col, int row, std::string text) {
  if (row < 0 || col < 0 || row >= static_cast<int>(cells_.size()) ||
      col >= static_cast<int>(cells_[static_cast<size_t>(row)].size())) {
    // Out-of-range writes are ignored silently.
    return;
  }
  std::string& cell = cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
  // Writing the text a cell already holds refreshes nothing.
  if (cell == text) return;
  cell = std::move(text);
  CellChanged(col, row);
}

void StringGrid::ClearCells() {
  // Column editors are kept; only the texts are emptied.
  for (auto& row : cells_) std::fill(row.begin(), row.end(), std::string());
  StructureChanged();
}

void StringGrid::DeleteRow(int row) {
  if (row < 0 || row >= RowCount()) throw Error("Grid index out of range");
  // The row's texts are erased first, so later rows move up; SetRowCount then lowers the count.
  cells_.erase(cells_.begin() + row);
  SetRowCount(RowCount() - 1);
}

void StringGrid::InsertRow(int row) {
  // A row equal to RowCount is allowed and appends a row at the end.
  if (row < 0 || row > RowCount()) throw Error("Grid index out of range");
  cells_.insert(cells_.begin() + row, std::vector<std::string>(static_cast<size_t>(ColCount())));
  SetRowCount(RowCount() + 1);
}

const StringGrid::ColumnEditor& StringGrid::GetColumnEditor(int col) const {
  // Columns outside the grid get one shared default editor.
  static const ColumnEditor plain;
  if (col < 0 || col >= static_cast<int>(editors_.size())) return plain;
  return editors_[static_cast<size_t>(col)];
}

void StringGrid::SetColumnEditor(int col, ColumnEditor editor) {
  if (col < 0 || col >= ColCount()) throw Error("Grid index out of range");
  editors_[static_cast<size_t>(col)] = std::move(editor);
  StructureChanged();
}

bool StringGrid::CellChecked(int col, int row) const {
  // A cell is checked only when its text equals CheckedValue exactly; any other text counts as
  // unchecked.
  return Cells(col, row) == GetColumnEditor(col).CheckedValue;
}

void StringGrid::ToggleCheckCell(int col, int row) {
  const ColumnEditor& editor = GetColumnEditor(col);
  if (editor.Style != esCheckBox || IsFixedCell(col, row)) return;
  // A cell holding neither the checked nor the unchecked text becomes checked.
  const std::string value = CellChecked(col, row) ? editor.UncheckedValue : editor.CheckedValue;
  SetCells(col, row, value);
  SetEditText(col, row, value);
}

QString StringGrid::CellDisplay(int col, int row) const {
  return ToScreen(Cells(col, row));
}

void StringGrid::UserSetCell(int col, int row, const QString& text) {
  std::string value = FromScreen(text);
  // Text equal to the cell's is dropped, so the commit on each keystroke leads to SetEditText only
  // on real changes.
  if (value == Cells(col, row)) return;
  SetCells(col, row, value);
  // SetCells has already stored and refreshed the cell; SetEditText then runs through Dispatch
  // with the new text.
  Dispatch([&] { SetEditText(col, row, value); });
}

TOOLKIT_REGISTER_CLASS(DrawGrid, "TDrawGrid");
TOOLKIT_REGISTER_CLASS(StringGrid, "TStringGrid");

}  // namespace toolkit
