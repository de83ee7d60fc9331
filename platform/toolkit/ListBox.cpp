/*
 * Wraps a QListWidget in a windowed control that mirrors a Strings list. Each change of the
 * strings reaches ItemsChanged, which compares the new lines with the copy last shown (shown_). It
 * then rebuilds the Qt rows through ShowItems, keeping the selection of untouched items, and sorts
 * when Sorted is on. Every change the program makes to the Qt list runs under a Syncing guard on
 * syncing_, so itemSelectionChanged raises OnClick only for the user's changes. Owner-drawn styles
 * go through ListBoxDelegate, whose paint and size requests become PaintItem and RowHeight, which
 * dispatch DrawItem and MeasureItem.
 */
#include "toolkit/ListBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "os/AsciiCase.h"
#include "toolkit/ItemViews.h"

namespace toolkit {

// Owner-drawn lists draw each item through the list's DrawItem and take their heights from
// ItemHeight or MeasureItem.
class ListBoxDelegate : public QStyledItemDelegate {
 public:
  ListBoxDelegate(ListBox* box, QObject* parent) : QStyledItemDelegate(parent), box_(box) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // lbStandard keeps Qt's own painting.
    if (!box_->OwnerDraws()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    OwnerDrawState state = 0;
    if (option.state & QStyle::State_Selected) state |= odSelected;
    if (!(option.state & QStyle::State_Enabled)) state |= odDisabled;
    // The focus rectangle is asked for only while the inner list itself has focus.
    if ((option.state & QStyle::State_HasFocus) && box_->list_->hasFocus()) state |= odFocused;
    box_->PaintItem(*painter, option.rect, index.row(), state);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Only the height is replaced; the width stays Qt's.
    if (box_->OwnerDraws()) size.setHeight(box_->RowHeight(index.row()));
    return size;
  }

 private:
  ListBox* box_;
};

ListBox::ListBox(Component* owner)
    : QWidget(BornParentWidget()), WinControl(this, owner), items_(std::make_unique<Strings>()) {
  list_ = new QListWidget(this);
  list_->setItemDelegate(new ListBoxDelegate(this, list_));
  list_->setUniformItemSizes(false);
  // Focusing the box focuses the list, and events are taken from the viewport too, since mouse
  // events arrive there.
  setFocusProxy(list_);
  FeedEventsFrom(list_);
  FeedEventsFrom(list_->viewport());
  // The list box clicks when the user changes the selection, not at every mouse release.
  SetClickOnMouseUp(false);
  QObject::connect(list_, &QListWidget::itemSelectionChanged, this,
                   [this] { SelectionChangedByUser(); });
  // Assign from SetItems, Clear and any edit of the strings all come back through ItemsChanged.
  items_->SetOnChange([this] { ItemsChanged(); });

  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  ApplySelectionMode();
  ApplyLayout();
}

ListBox::~ListBox() = default;

void ListBox::SetItems(Strings* items) {
  // A null list, or the box's own Strings, changes nothing.
  if (items && items != items_.get()) items_->Assign(*items);
}

void ListBox::ItemsChanged() {
  // SortItems' own Assign re-enters here through OnChange; returning stops a second comparison and
  // a second sort.
  if (sorting_) return;
  // Items the change left alone keep their selection: those before the first changed line and
  // those after the last, which move by the number of lines added or removed.
  const std::vector<std::string>& before = shown_;
  const std::vector<std::string>& after = items_->Lines();
  // Example: before {a,b,c,d}, after {a,x,d} gives prefix 1 and suffix 1, so kept is 3 and shift
  // is -1. Row 0 stays 0, rows 1 and 2 lose their selection, and row 3 moves to 2.
  size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) {
    ++prefix;
  }
  size_t suffix = 0;
  // prefix never exceeds either size, so these subtractions cannot wrap, and the suffix never
  // overlaps the prefix.
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  const size_t kept = before.size() - suffix;
  const int shift = static_cast<int>(after.size()) - static_cast<int>(before.size());
  ShowItems([&](int row) {
    // No current row (-1) stays none.
    if (row < 0) return -1;
    if (static_cast<size_t>(row) < prefix) return row;
    if (static_cast<size_t>(row) >= kept) return row + shift;
    return -1;
  });
  // Sorting after the rebuild carries the selection first through the comparison, then through the
  // sort's permutation.
  if (sorted_) SortItems();
}

void ListBox::SortItems() {
  const std::vector<std::string>& lines = items_->Lines();
  std::vector<int> order(lines.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // The stable sort keeps lines that os::CompareText finds equal in their old order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return os::CompareText(lines[static_cast<size_t>(a)], lines[static_cast<size_t>(b)]) < 0;
  });
  // Already in order: nothing is assigned, so no further change notice is raised.
  if (std::is_sorted(order.begin(), order.end())) return;
  // Each item keeps its selection at its new place.
  std::vector<int> place(order.size());
  std::vector<std::string> sorted;
  sorted.reserve(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    // place inverts order. For lines {b,a,c}, order is {1,0,2}, so place[0] is 1: the old row 0
    // ("b") moves to row 1.
    place[static_cast<size_t>(order[k])] = static_cast<int>(k);
    sorted.push_back(lines[static_cast<size_t>(order[k])]);
  }
  // The guard makes the ItemsChanged that Assign fires return at once.
  sorting_ = true;
  items_->Assign(sorted);
  sorting_ = false;
  ShowItems([&](int row) {
    return row >= 0 && static_cast<size_t>(row) < place.size() ? place[static_cast<size_t>(row)]
                                                               : -1;
  });
}

void ListBox::ShowItems(const std::function<int(int)>& moved) {
  // Selection and current row are read before clear() drops them, then mapped to their new rows.
  std::vector<int> selected;
  for (int row = 0; row < list_->count(); ++row) {
    if (list_->item(row)->isSelected()) selected.push_back(moved(row));
  }
  const int current = moved(list_->currentRow());

  // The guard lasts to the end, so the clearing and reselecting raise no OnClick.
  detail::Syncing syncing(syncing_);
  list_->clear();
  // This copy is what the next ItemsChanged compares against.
  shown_ = items_->Lines();
  for (const std::string& line : shown_) list_->addItem(ToScreen(line));
  for (int row : selected) {
    // A mapped row of -1 or past the new count is dropped.
    if (row >= 0 && row < list_->count()) list_->item(row)->setSelected(true);
  }
  if (current >= 0 && current < list_->count()) {
    // NoUpdate moves the focus without disturbing the selection just restored.
    list_->setCurrentRow(current, QItemSelectionModel::NoUpdate);
  }
}

int ListBox::ItemIndex() const {
  // While loading, the stored value is read back, because the items may not exist yet.
  if (IsLoading()) return loaded_index_;
  // With MultiSelect this is the focused row, which need not be selected.
  if (multi_select_) return list_->currentRow();
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->row(selected.front());
}

void ListBox::SetItemIndex(int index) {
  // Read from a form description, the index may come before the items.
  if (IsLoading()) {
    loaded_index_ = index;
    return;
  }
  // An out-of-range index clears instead: 5 on a three-item list selects nothing.
  if (index < 0 || index >= list_->count()) index = -1;
  detail::Syncing syncing(syncing_);
  if (multi_select_) {
    list_->setCurrentRow(index, QItemSelectionModel::NoUpdate);
    return;
  }
  if (index < 0) {
    list_->clearSelection();
    list_->setCurrentRow(-1);
  } else {
    list_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  }
}

void ListBox::Loaded() {
  WinControl::Loaded();
  // Runs after WinControl::Loaded, and SetItemIndex clamps the stored index to the loaded items.
  SetItemIndex(loaded_index_);
}

void ListBox::SetMultiSelect(bool multi) {
  multi_select_ = multi;
  ApplySelectionMode();
}

void ListBox::SetExtendedSelect(bool extended) {
  extended_select_ = extended;
  ApplySelectionMode();
}

void ListBox::ApplySelectionMode() {
  detail::Syncing syncing(syncing_);
  // Read before the mode changes: when MultiSelect goes off, the first item selectedItems returns
  // stays selected and the rest are dropped.
  const int index = multi_select_ ? -1 : ItemIndex();
  list_->setSelectionMode(!multi_select_     ? QAbstractItemView::SingleSelection
                          : extended_select_ ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::MultiSelection);
  // One item at most stays selected.
  if (!multi_select_) {
    list_->clearSelection();
    if (index >= 0) list_->item(index)->setSelected(true);
  }
}

void ListBox::SetSorted(bool sorted) {
  sorted_ = sorted;
  // Turning Sorted on sorts the current items; turning it off leaves their order.
  if (sorted) ItemsChanged();
}

void ListBox::SetStyle(TListBoxStyle style) {
  style_ = style;
  ApplyLayout();
}

int ListBox::ItemHeight() const {
  if (OwnerDraws()) return item_height_;
  // lbStandard reports the font's line height; item_height_ matters only to owner-drawn styles.
  return QFontMetrics(list_->font()).height();
}

void ListBox::SetItemHeight(int height) {
  // 0 or a negative height becomes 1.
  item_height_ = std::max(1, height);
  ApplyLayout();
}

void ListBox::SetColumns(int columns) {
  columns_ = std::max(0, columns);
  ApplyLayout();
}

void ListBox::ApplyLayout() {
  // Variable heights are asked for item by item; the others are all alike.
  list_->setUniformItemSizes(style_ != lbOwnerDrawVariable);
  if (columns_ > 0) {
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(true);
    list_->setResizeMode(QListView::Adjust);
    // Example: a 120-pixel viewport with 3 columns gives 40-pixel cells; a viewport narrower than
    // the column count still gets 1.
    const int width = std::max(1, list_->viewport()->width() / columns_);
    list_->setGridSize(QSize(width, OwnerDraws() ? item_height_ : ItemHeight()));
  } else {
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(false);
    list_->setGridSize(QSize());
  }
  // Forces a relayout so new heights and grid sizes take effect at once.
  list_->doItemsLayout();
  list_->viewport()->update();
}

int ListBox::SelCount() const {
  if (!multi_select_) return -1;
  return static_cast<int>(list_->selectedItems().size());
}

bool ListBox::Selected(int index) const {
  QListWidgetItem* item = list_->item(index);
  return item && item->isSelected();
}

void ListBox::SetSelected(int index, bool selected) {
  QListWidgetItem* item = list_->item(index);
  // Out of range or already in that state: returns before any Qt change.
  if (!item || item->isSelected() == selected) return;
  detail::Syncing syncing(syncing_);
  if (selected && !multi_select_) {
    // Single selection: ClearAndSelect drops the other item and makes this one current.
    list_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  } else {
    item->setSelected(selected);
  }
}

void ListBox::ClearSelection() {
  detail::Syncing syncing(syncing_);
  list_->clearSelection();
}

void ListBox::SelectAll() {
  if (!multi_select_) return;
  detail::Syncing syncing(syncing_);
  list_->selectAll();
}

int ListBox::TopIndex() const {
  // The item under the viewport's point (1,1); over empty space, 0 when there are items, otherwise
  // -1.
  const QModelIndex top = list_->indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() : (list_->count() > 0 ? 0 : -1);
}

void ListBox::SetTopIndex(int index) {
  if (QListWidgetItem* item = list_->item(index)) {
    list_->scrollToItem(item, QAbstractItemView::PositionAtTop);
  }
}

int ListBox::ItemAtPos(TPoint pos, bool existing) const {
  // pos is in the box's coordinates and is mapped into the viewport's.
  const QPoint at = list_->viewport()->mapFrom(this, QPoint(pos.X, pos.Y));
  const QModelIndex index = list_->indexAt(at);
  if (index.isValid()) return index.row();
  if (existing) return -1;
  // With no item there, the count is one past the last index.
  return list_->count();
}

TRect ListBox::ItemRect(int index) const {
  QListWidgetItem* item = list_->item(index);
  if (!item) return {};
  const QRect cell = list_->visualItemRect(item);
  // An item not laid out has an empty cell and gives an empty rectangle.
  if (cell.isEmpty()) return {};
  const QPoint at = list_->viewport()->mapTo(this, cell.topLeft());
  return Bounds(at.x(), at.y(), cell.width(), cell.height());
}

toolkit::Canvas* ListBox::Canvas() const {
  if (!canvas_) canvas_ = std::make_unique<toolkit::Canvas>();
  return canvas_.get();
}

void ListBox::DrawItem(int index, const TRect& rect, OwnerDrawState state) {
  if (!FOnDrawItem.IsEmpty()) {
    FOnDrawItem(this, index, rect, state);
    return;
  }
  toolkit::Canvas* canvas = Canvas();
  canvas->FillRect(rect);
  if (index >= 0 && index < items_->Count()) {
    canvas->TextOut(rect.Left + 2, rect.Top, items_->At(index));
  }
}

void ListBox::MeasureItem(int index, int& height) {
  FOnMeasureItem(this, index, height);
}

int ListBox::RowHeight(int index) {
  int height = item_height_;
  // height starts at item_height_, so a handler that leaves it unset gets ItemHeight.
  if (style_ == lbOwnerDrawVariable) Dispatch([&] { MeasureItem(index, height); });
  return std::max(1, height);
}

void ListBox::PaintItem(QPainter& painter, const QRect& cell, int index, OwnerDrawState state) {
  // at is the viewport's origin in the box's coordinates. For a viewport at (2,2), the cell (0,16)
  // becomes rect (2,18), and the canvas offset (-2,-2) brings drawing at rect back onto the cell.
  const QPoint at = list_->viewport()->mapTo(this, QPoint(0, 0));
  const TRect rect = Bounds(cell.x() + at.x(), cell.y() + at.y(), cell.width(), cell.height());
  painter.save();
  painter.setClipRect(cell, Qt::IntersectClip);
  {
    // The inner braces end this paint before painter.restore drops the clip.
    const CanvasPaint paint(*Canvas(), painter, list_->viewport(), Font(),
                            (state & odSelected) ? clHighlight : Color(), Point(-at.x(), -at.y()));
    if (state & odSelected) Canvas()->Font()->SetColor(clHighlightText);
    Dispatch([&] { DrawItem(index, rect, state); });
    // Drawn after DrawItem, so the handler cannot paint over it.
    if (state & odFocused) Canvas()->DrawFocusRect(rect);
  }
  painter.restore();
}

void ListBox::SelectionChangedByUser() {
  if (syncing_) return;
  Dispatch([this] { Click(); });
}

void ListBox::FontChanged() {
  WinControl::FontChanged();
  // Rebuilds the rows from the same lines, keeping the selection in place, so ToScreen converts
  // them again for the new font.
  ShowItems([](int row) { return row; });
  ApplyLayout();
}

void ListBox::ColorChanged() {
  ShowBaseColour(list_);
}

void ListBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  list_->setGeometry(rect());
  // Column widths come from the viewport width, so a resize recomputes them.
  if (columns_ > 0) ApplyLayout();
}

TOOLKIT_REGISTER_CLASS(ListBox, "TListBox");

}  // namespace toolkit
