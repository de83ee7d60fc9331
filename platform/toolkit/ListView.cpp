/*
 * Keeps a list view's items in a collection with its own display order, and shows them through one
 * Qt table model that feeds either a QListView (icon, small icon and list styles) or a QTreeView
 * made on first use for the report style; both views share one selection model. Each item's
 * selected, focused and checked flags live in the item. ShowSelection pushes those flags to Qt
 * while syncing_ is set, and SelectionChangedByUser pulls the user's changes back and fires
 * SelectItem and Change. Collection changes go through Reconcile and then ItemsChanged. Inside a
 * BeginUpdate/EndUpdate batch the model keeps its old row count, and the last EndUpdate either
 * inserts one contiguous run of rows or resets the model.
 */
#include "toolkit/ListView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>
#include <iterator>
#include <numeric>
#include <unordered_set>

#include "toolkit/ItemViews.h"

namespace toolkit {

// ---------------------------------------------------------------------------------------------
// Items and columns

struct ListItem::Contents {
  std::string caption;
  // Each item owns its sub-item strings; the constructor hooks their change callback so that
  // editing them refreshes the row.
  std::unique_ptr<Strings> subItems = std::make_unique<Strings>();
  int imageIndex = -1;
  // ListView writes these three flags directly through d_, bypassing the setters, so that its own
  // bookkeeping fires no events.
  bool selected = false;
  bool focused = false;
  bool checked = false;
  void* data = nullptr;
};

// A sub-item edit is reported as a ctText change, so it refreshes the row and re-sorts just like a
// caption edit.
ListItem::ListItem(Collection* items) : CollectionItem(items), d_(std::make_unique<Contents>()) {
  d_->subItems->SetOnChange([this] {
    if (ListView* view = GetListView()) view->ItemChanged(this, ctText);
  });
}

// Returns the display row taken from ListItems' order, not the position in the underlying
// collection; these differ after a sort or an Insert. Returns -1 when the item belongs to no
// collection.
int ListItem::Index() const {
  auto* items = static_cast<ListItems*>(GetCollection());
  return items ? items->IndexOf(this) : -1;
}

ListItem::~ListItem() = default;

ListView* ListItem::GetListView() const {
  auto* items = static_cast<ListItems*>(GetCollection());
  return items ? items->Owner() : nullptr;
}

const std::string& ListItem::Caption() const {
  return d_->caption;
}

// Setting the same text again returns early, so it raises no Change event and causes no re-sort.
void ListItem::SetCaption(std::string caption) {
  if (caption == d_->caption) return;
  d_->caption = std::move(caption);
  if (ListView* view = GetListView()) view->ItemChanged(this, ctText);
}

Strings* ListItem::SubItems() const {
  return d_->subItems.get();
}

int ListItem::ImageIndex() const {
  return d_->imageIndex;
}

void ListItem::SetImageIndex(int index) {
  if (index == d_->imageIndex) return;
  d_->imageIndex = index;
  if (ListView* view = GetListView()) view->ItemChanged(this, ctImage);
}

bool ListItem::Selected() const {
  return d_->selected;
}

// An item attached to a view goes through SetItemSelected, so the single-selection rule and the
// events apply. A detached item only stores the flag.
void ListItem::SetSelected(bool selected) {
  if (ListView* view = GetListView()) {
    view->SetItemSelected(this, selected);
  } else {
    d_->selected = selected;
  }
}

bool ListItem::Focused() const {
  return d_->focused;
}

// Unfocusing clears the view's focus only when this item holds it; otherwise nothing happens. A
// detached item ignores both requests.
void ListItem::SetFocused(bool focused) {
  ListView* view = GetListView();
  if (!view) return;
  if (focused) {
    view->SetItemFocused(this);
  } else if (d_->focused) {
    view->SetItemFocused(nullptr);
  }
}

bool ListItem::Checked() const {
  return d_->checked;
}

// Asks no OnChanging itself; a user's checkbox click asks CanChange in setData before it reaches
// this setter.
void ListItem::SetChecked(bool checked) {
  if (checked == d_->checked) return;
  d_->checked = checked;
  if (ListView* view = GetListView()) view->ItemChanged(this, ctState);
}

void* ListItem::Data() const {
  return d_->data;
}
void ListItem::SetData(void* data) {
  d_->data = data;
}

// Makes the row current and asks Qt to open an editor. The delegate consults OnEditing through
// CanEdit, so the result is whether an editor actually opened, which is read from the view's
// editing_ counter. Returns false when the view is read-only or the item has no row.
bool ListItem::EditCaption() {
  ListView* view = GetListView();
  if (!view || view->read_only_) return false;
  const int row = view->RowOf(this);
  if (row < 0) return false;
  QAbstractItemView* qt = view->QtView();
  const QModelIndex index = qt->model()->index(row, 0);
  qt->setCurrentIndex(index);
  qt->edit(index);
  return view->IsEditing();
}

void ListItem::MakeVisible() {
  ListView* view = GetListView();
  if (!view) return;
  const int row = view->RowOf(this);
  if (row >= 0) view->QtView()->scrollTo(view->QtView()->model()->index(row, 0));
}

// Goes through ListItems::Delete by display row, so the view hears ItemDeleting before the item
// goes.
void ListItem::Delete() {
  auto* items = static_cast<ListItems*>(GetCollection());
  if (items) items->Delete(Index());
}

ListItems::ListItems(ListView* view)
    : Collection([](Collection* c) { return std::make_unique<ListItem>(c); }), view_(view) {}

// Example: with 3 known entries, a fourth added entry takes the fast Add branch; a drop from 3 to
// 1 entries takes the full pass.
void ListItems::Reconcile() {
  // Runs on every change of the collection, one change at a time, so the common ones are
  // recognised without a pass over the items: a list filled or emptied row by row costs no more
  // than its length. Delete takes its item out of the order itself, before the collection lets
  // it go.
  const size_t count = static_cast<size_t>(Count());
  // Equal counts mean nothing new. This is also the path after Delete, which shrinks order_ before
  // Collection::Delete triggers this callback.
  if (count == order_.size()) return;
  if (count == 0) {
    // Emptying marks the batch as moved, so its end shows a reset rather than an insertion run.
    NoteMoved();
    order_.clear();
    rows_.clear();
    indexed_ = 0;
    return;
  }
  if (count == order_.size() + 1) {
    // Add: the new entry is the collection's last one.
    auto* added = static_cast<ListItem*>(Collection::Items(Count() - 1));
    const int row = static_cast<int>(order_.size());
    // emplace fails if the last entry is already known; the code then falls through to the full
    // pass.
    if (rows_.emplace(added, row).second) {
      // indexed_ grows only when rows_ was already valid up to the end, which keeps rows_ correct
      // for order_[0 .. indexed_).
      if (indexed_ == row) ++indexed_;
      order_.push_back(added);
      // Insert notes its own row after moving the item into place, so noting the end row here
      // would record the wrong place.
      if (!inserting_) NoteInserted(row);
      return;
    }
  }
  // Surviving entries keep their display order, new entries are appended in collection order, and
  // rows_ is rebuilt from scratch.
  NoteMoved();
  // Anything else (entries removed through the collection itself): one pass over both.
  std::unordered_set<const CollectionItem*> entries;
  entries.reserve(count);
  for (int i = 0; i < Count(); ++i) entries.insert(Collection::Items(i));
  order_.erase(std::remove_if(order_.begin(), order_.end(),
                              [&](ListItem* i) { return entries.count(i) == 0; }),
               order_.end());
  std::unordered_set<const ListItem*> ordered(order_.begin(), order_.end());
  for (int i = 0; i < Count(); ++i) {
    auto* item = static_cast<ListItem*>(const_cast<CollectionItem*>(Collection::Items(i)));
    if (ordered.insert(item).second) order_.push_back(item);
  }
  rows_.clear();
  rows_.reserve(order_.size());
  for (size_t i = 0; i < order_.size(); ++i) rows_.emplace(order_[i], static_cast<int>(i));
  indexed_ = static_cast<int>(order_.size());
}

void ListItems::Reorder(std::vector<ListItem*> order) {
  // Setting indexed_ to 0 leaves rows_ stale; IndexOf repairs it lazily on the first mismatch.
  order_ = std::move(order);
  indexed_ = 0;
  NoteMoved();
}

// Tracks one contiguous run of rows inserted during a batch. Inserts at rows 5, 6, 7, or 5, 5, 5,
// give first 5 and count 3. A later insert at row 2 lies outside [first, first + count] and sets
// moved_. Outside a batch nothing is tracked.
void ListItems::NoteInserted(int row) {
  if (!Updating() || moved_) return;
  if (run_count_ == 0) {
    run_first_ = row;
    run_count_ = 1;
  } else if (row >= run_first_ && row <= run_first_ + run_count_) {
    ++run_count_;
  } else {
    moved_ = true;
  }
}

// Removing a row inside the run (inserted and deleted in the same batch) shrinks the run. Any
// other removal, including one when the run is empty, forces a reset.
void ListItems::NoteRemoved(int row) {
  if (!Updating() || moved_) return;
  if (row >= run_first_ && row < run_first_ + run_count_) {
    --run_count_;
  } else {
    moved_ = true;
  }
}

void ListItems::NoteMoved() {
  if (Updating()) moved_ = true;
}

// Clears the tracking for the next batch whatever it returns. Returns true only for a non-empty
// run with nothing else moved.
bool ListItems::TakeInsertedRun(int& first, int& count) {
  const bool run = !moved_ && run_count_ > 0;
  first = run_first_;
  count = run_count_;
  run_first_ = run_count_ = 0;
  moved_ = false;
  return run;
}

void ListItems::Reindex() const {
  // Rewrites only the entries from indexed_ on; those before it are taken as still correct.
  for (size_t i = static_cast<size_t>(indexed_); i < order_.size(); ++i) {
    rows_[order_[i]] = static_cast<int>(i);
  }
  indexed_ = static_cast<int>(order_.size());
}

ListItem* ListItems::Add() {
  auto* item = static_cast<ListItem*>(Collection::Add());
  if (!inserting_) view_->ItemInserted(item);
  return item;
}

// Indexes by display row and returns nullptr out of range; the model's data and setData rely on
// that.
ListItem* ListItems::Items(int index) const {
  if (index < 0 || index >= static_cast<int>(order_.size())) return nullptr;
  return order_[static_cast<size_t>(index)];
}

// Checks the map entry against order_. A stale entry (for example an item that was at row 0 before
// an Insert at 0) triggers Reindex, and the updated row is returned.
int ListItems::IndexOf(const ListItem* item) const {
  const auto it = rows_.find(item);
  if (it == rows_.end()) return -1;
  const auto at = static_cast<size_t>(it->second);
  if (at < order_.size() && order_[at] == item) return it->second;
  Reindex();
  return it->second;
}

void ListItems::Delete(int index) {
  ListItem* item = Items(index);
  // The exception message carries the bad index, e.g. "List index out of bounds (7)".
  if (!item) throw Error("List index out of bounds (" + std::to_string(index) + ")");
  // The handler runs while the item is still listed.
  view_->ItemDeleting(item);
  // The handler may have removed items itself.
  index = IndexOf(item);
  if (index < 0) return;
  // The collection position can differ from the display row after a sort, so it is looked up
  // separately.
  const int entry = Collection::IndexOf(item);
  rows_.erase(item);
  // order_ is shrunk before Collection::Delete, so the Reconcile it triggers sees equal counts and
  // returns at once.
  order_.erase(order_.begin() + index);
  indexed_ = std::min(indexed_, index);
  NoteRemoved(index);
  Collection::Delete(entry);
}

void ListItems::Clear() {
  // Each item hears of its removal while the list still holds them all; a handler that adds or
  // removes items meanwhile is followed.
  std::vector<ListItem*> leaving = order_;
  for (ListItem* item : leaving) {
    if (IndexOf(item) >= 0) view_->ItemDeleting(item);
  }
  // The collection's own Clear then reaches Reconcile with a count of 0.
  Collection::Clear();
}

ListItem* ListItems::Insert(int index) {
  // Clamps the index: with 3 items, Insert(-5) inserts at 0 and Insert(100) inserts at 3, which is
  // an append.
  index = std::clamp(index, 0, Count());
  // The batch holds back ItemsChanged from Add, and inserting_ stops Add and Reconcile from
  // announcing or noting the row before it is moved into place.
  BeginUpdate();
  inserting_ = true;
  ListItem* added = nullptr;
  try {
    added = Add();
  } catch (...) {
    inserting_ = false;
    throw;
  }
  inserting_ = false;
  // The new entry sits last in order_; unless the target is the end, it is moved to the index and
  // rows_ is invalidated from there on.
  if (index < Count() - 1) {
    order_.pop_back();
    order_.insert(order_.begin() + index, added);
    rows_[added] = index;
    indexed_ = std::min(indexed_, index);
  }
  NoteInserted(index);
  EndUpdate();
  // Announced only after EndUpdate, so the InsertItem handler sees the row already shown.
  view_->ItemInserted(added);
  return added;
}

void ListItems::BeginUpdate() {
  ++update_count_;
}

void ListItems::EndUpdate() {
  // Surplus EndUpdate calls are ignored; only the outermost one calls ItemsChanged.
  if (update_count_ == 0) return;
  if (--update_count_ == 0) view_->ItemsChanged();
}

ListColumn::ListColumn(Collection* columns) : CollectionItem(columns) {}

void ListColumn::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Changed();
}

// In report style, returns the header section's shown size when the section exists and is wider
// than 0; otherwise returns the stored width.
int ListColumn::Width() const {
  if (view_ && view_->tree_) {
    const int index = Index();
    if (index >= 0 && index < view_->tree_->header()->count()) {
      const int shown = view_->tree_->header()->sectionSize(index);
      if (shown > 0) return shown;
    }
  }
  return width_;
}

void ListColumn::SetWidth(int width) {
  width_ = width;
  Changed();
}

void ListColumn::SetAlignment(Control::TAlignment alignment) {
  alignment_ = alignment;
  Changed();
}

void ListColumn::SetAutoSize(bool autoSize) {
  auto_size_ = autoSize;
  Changed();
}

void ListColumn::SetMinWidth(int width) {
  // Negative values clamp to 0, which ApplyColumns treats as no limit.
  min_width_ = std::max(0, width);
  Changed();
}

void ListColumn::SetMaxWidth(int width) {
  max_width_ = std::max(0, width);
  Changed();
}

// Gives each new column a back pointer to the view, which Width needs to read the header.
ListColumns::ListColumns(ListView* view)
    : Collection([view](Collection* c) {
        auto column = std::make_unique<ListColumn>(c);
        column->view_ = view;
        return column;
      }),
      view_(view) {}

// ---------------------------------------------------------------------------------------------
// The Qt model behind both views

class ListViewModel : public QAbstractTableModel {
 public:
  explicit ListViewModel(ListView* view) : view_(view) {}

  // The rows the views know of: the items' count, except within a batch of changes, which the
  // views hear of when it ends.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : shown_; }
  int columnCount(const QModelIndex& parent) const override {
    // Always reports at least one column, so a view without columns still shows the captions in
    // column 0.
    return parent.isValid() ? 0 : std::max(1, view_->Columns()->Count());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    // Rows past the items return nothing, because Items returns nullptr there.
    ListItem* item = view_->Items()->Items(index.row());
    if (!item) return {};
    const int column = index.column();
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        // Column 0 shows the caption and column n shows sub-item n-1: column 2 shows
        // SubItems()->At(1). A missing sub-item shows as empty text.
        if (column == 0) return view_->ToScreen(item->Caption());
        if (column - 1 < item->SubItems()->Count()) {
          return view_->ToScreen(item->SubItems()->At(column - 1));
        }
        return QString();
      case Qt::DecorationRole: {
        if (column != 0 || item->ImageIndex() < 0) return {};
        // Icon style takes its pictures from LargeImages; every other style uses SmallImages.
        ImageList* images =
            view_->ViewStyle() == ListView::vsIcon ? view_->LargeImages() : view_->SmallImages();
        if (!images) return {};
        const QPixmap pixmap = images->Pixmap(item->ImageIndex());
        return pixmap.isNull() ? QVariant() : QVariant(pixmap);
      }
      case Qt::CheckStateRole:
        if (column != 0 || !view_->Checkboxes()) return {};
        return item->Checked() ? Qt::Checked : Qt::Unchecked;
      case Qt::TextAlignmentRole: {
        // Alignment comes from the column only in report style; other styles keep Qt's default.
        if (view_->ViewStyle() != ListView::vsReport) return {};
        ListColumn* c = view_->Columns()->Items(column);
        if (!c) return {};
        const int h = c->Alignment() == Control::taRightJustify ? Qt::AlignRight
                      : c->Alignment() == Control::taCenter     ? Qt::AlignHCenter
                                                                : Qt::AlignLeft;
        return QVariant(h | Qt::AlignVCenter);
      }
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal) return {};
    ListColumn* c = view_->Columns()->Items(section);
    if (!c) return {};
    if (role == Qt::DisplayRole) return view_->ToScreen(c->Caption());
    if (role == Qt::TextAlignmentRole) {
      const int h = c->Alignment() == Control::taRightJustify ? Qt::AlignRight
                    : c->Alignment() == Control::taCenter     ? Qt::AlignHCenter
                                                              : Qt::AlignLeft;
      return QVariant(h | Qt::AlignVCenter);
    }
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only column 0 is editable (when not read-only) or checkable (when Checkboxes is on).
    if (index.column() == 0 && !view_->ReadOnly()) f |= Qt::ItemIsEditable;
    if (index.column() == 0 && view_->Checkboxes()) f |= Qt::ItemIsUserCheckable;
    return f;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    ListItem* item = view_->Items()->Items(index.row());
    if (!item) return false;
    if (role == Qt::EditRole && index.column() == 0) {
      // Returns true whether or not the OnEdit and OnChanging handlers keep the new text.
      view_->EditedByUser(index.row(), value.toString());
      return true;
    }
    if (role == Qt::CheckStateRole && index.column() == 0) {
      ListView* view = view_;
      const bool checked = value.toInt() == Qt::Checked;
      ListView::Dispatch([&] {
        // OnChanging can veto the user's checkbox click; a veto leaves Checked unchanged.
        if (view->CanChange(item, ctState)) item->SetChecked(checked);
      });
      return true;
    }
    return false;
  }

  void Reset() {
    // A batch that resets the views on its way is shown by a reset at its end as well.
    view_->Items()->NoteMoved();
    beginResetModel();
    // shown_ is resynced to the real item count here and in ShowInserted only.
    shown_ = view_->Items()->Count();
    endResetModel();
    view_->ItemsShown();
  }
  int ShownRows() const { return shown_; }
  // The items at first .. first + count - 1 are new, the others may show other contents.
  void ShowInserted(int first, int count) {
    beginInsertRows({}, first, first + count - 1);
    shown_ += count;
    endInsertRows();
    view_->ItemsShown();
    if (shown_ > count) emit dataChanged(index(0, 0), index(shown_ - 1, columnCount({}) - 1));
  }
  void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount({}) - 1)); }

 private:
  ListView* view_;
  int shown_ = 0;
};

// A view that has the focus without a current item (an empty list) shows it as a focus frame
// inside its area, where the style would frame the current item.
template <class View>
class FocusShowingView : public View {
 public:
  using View::View;

 protected:
  // Draws the focus frame inset by one pixel inside the viewport, only while the view has focus
  // and no current index.
  void paintEvent(QPaintEvent* event) override {
    View::paintEvent(event);
    if (!this->hasFocus() || this->currentIndex().isValid()) return;
    QPainter painter(this->viewport());
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = this->viewport()->rect().adjusted(1, 1, -1, -1);
    this->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }

  // On the desktop a navigation key selects the item it lands on, also when that item was
  // already the current one without being selected (Home in a list reached by Tab): Qt selects
  // only when the current item changes.
  void keyPressEvent(QKeyEvent* event) override {
    // Qt handles the key first. Afterwards an unmodified navigation key (the keypad flag is
    // allowed) selects the current row, unless selection is off or the row is already selected.
    View::keyPressEvent(event);
    static const int kNavigation[] = {Qt::Key_Up,   Qt::Key_Down,   Qt::Key_Left,
                                      Qt::Key_Right, Qt::Key_Home,  Qt::Key_End,
                                      Qt::Key_PageUp, Qt::Key_PageDown};
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return;
    if (std::find(std::begin(kNavigation), std::end(kNavigation), event->key()) ==
        std::end(kNavigation)) {
      return;
    }
    QItemSelectionModel* selection = this->selectionModel();
    const QModelIndex current = this->currentIndex();
    if (!selection || !current.isValid() || this->selectionMode() == QAbstractItemView::NoSelection ||
        selection->isSelected(current)) {
      return;
    }
    selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
};

// In-place editing asks OnEditing first; without RowSelect only the caption shows selected.
class ListViewDelegate : public detail::EditingDelegate {
 public:
  ListViewDelegate(ListView* view, QObject* parent)
      : detail::EditingDelegate(
            parent,
            [view](const QModelIndex& index) {
              // A row without an item never opens an editor; otherwise OnEditing decides through
              // CanEdit, run inside Dispatch.
              ListItem* item = view->Items()->Items(index.row());
              bool allow = false;
              ListView::Dispatch([&] { allow = item && view->CanEdit(item); });
              return allow;
            },
            view->editing_),
        view_(view) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // In report style without RowSelect, only column 0 is painted as selected.
    if (view_->ViewStyle() == ListView::vsReport && !view_->RowSelect() && index.column() > 0) {
      option->state &= ~QStyle::State_Selected;
    }
  }

 private:
  ListView* view_;
};

// ---------------------------------------------------------------------------------------------
// ListView

ListView::ListView(Component* owner) : QWidget(BornParentWidget()), WinControl(this, owner) {
  // The collections and the model exist before list_ is given the model, because the model reads
  // them as soon as a view asks for data.
  columns_ = std::make_unique<ListColumns>(this);
  items_ = std::make_unique<ListItems>(this);
  model_ = std::make_unique<ListViewModel>(this);
  list_ = new FocusShowingView<QListView>(this);
  list_->setModel(model_.get());
  // The selection model the view made for the model (the report's view shares it).
  QItemSelectionModel* selection = list_->selectionModel();
  list_->setItemDelegate(new ListViewDelegate(this, list_));
  FeedEventsFrom(list_);
  FeedEventsFrom(list_->viewport());
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);

  columns_->SetOnChange([this] { ColumnsChanged(); });
  items_->SetOnChange([this] {
    // Reconcile runs first so that order_ and rows_ match the collection before ItemsChanged reads
    // rows.
    items_->Reconcile();
    ItemsChanged();
  });
  QObject::connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
    // syncing_ filters out the echoes of ShowSelection's own changes, so only the user's changes
    // reach SelectionChangedByUser.
    if (!syncing_) SelectionChangedByUser();
  });
  QObject::connect(selection, &QItemSelectionModel::currentChanged, this,
                   [this](const QModelIndex& current) {
                     if (syncing_) return;
                     for (int i = 0; i < items_->Count(); ++i) {
                       // Moves the focused flag with Qt's current row without firing any event.
                       items_->Items(i)->d_->focused = i == current.row();
                     }
                   });

  SetTabStop(true);
  SetBounds(0, 0, 250, 150);
  SetColor(clWindow);
  // The setters run once to push the initial settings into the Qt view.
  SetMultiSelect(false);
  SetReadOnly(false);
  SetColumnClick(true);
  ApplyHideSelection();
  ApplyViewStyle();
}

ListView::~ListView() {
  // The views outlive the model (they go with the widget): they must not ask it for items.
  list_->setModel(nullptr);
  if (tree_) tree_->setModel(nullptr);
}

void ListView::MakeTree() {
  if (tree_) return;
  // The report's view, made when the list view first shows a report: it takes what the list's
  // view was given so far.
  tree_ = new FocusShowingView<QTreeView>(this);
  tree_->setVisible(false);
  tree_->setModel(model_.get());
  tree_->setSelectionModel(list_->selectionModel());
  tree_->setItemDelegate(new ListViewDelegate(this, tree_));
  FeedEventsFrom(tree_);
  FeedEventsFrom(tree_->viewport());
  tree_->setRootIsDecorated(false);
  tree_->setItemsExpandable(false);
  tree_->setUniformRowHeights(true);
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->header()->setStretchLastSection(false);
  tree_->header()->setSectionsMovable(false);
  FeedEventsFrom(tree_->header());
  QObject::connect(tree_->header(), &QHeaderView::sectionClicked, this, [this](int section) {
    ListColumn* column = columns_->Items(section);
    // A header click fires ColClick only for an existing column while ColumnClick is on.
    if (column && column_click_) Dispatch([&] { ColClick(column); });
  });
  tree_->setSelectionMode(list_->selectionMode());
  tree_->setEditTriggers(list_->editTriggers());
  tree_->setAllColumnsShowFocus(row_select_);
  tree_->setHeaderHidden(!show_column_headers_);
  tree_->header()->setSectionsClickable(column_click_);
  // Grid lines set before the tree existed are applied now from grid_lines_.
  if (grid_lines_) SetGridLines(true);
  ShowBaseColour(tree_);
  ApplyHideSelection();
  tree_->setGeometry(rect());
}

QAbstractItemView* ListView::QtView() const {
  return view_style_ == vsReport ? static_cast<QAbstractItemView*>(tree_) : list_;
}

int ListView::RowOf(const ListItem* item) const {
  return items_->IndexOf(item);
}

void ListView::SetViewStyle(TViewStyle style) {
  view_style_ = style;
  ApplyViewStyle();
}

// Reset runs before ShowSelection because resetting the model clears the selection model. Keyboard
// focus moves to the newly shown view if either view had it.
void ListView::ApplyViewStyle() {
  const bool report = view_style_ == vsReport;
  if (report) MakeTree();
  if (tree_) ShowWidget(tree_, report);
  ShowWidget(list_, !report);
  switch (view_style_) {
    case vsIcon:
      list_->setViewMode(QListView::IconMode);
      list_->setFlow(QListView::LeftToRight);
      list_->setWrapping(true);
      list_->setWordWrap(true);
      list_->setIconSize(large_images_ ? QSize(large_images_->Width(), large_images_->Height())
                                       : QSize(32, 32));
      // Icon grid: width is max(75, icon width + 40), so 32-pixel icons give 75; height is the
      // icon height plus two text lines plus 8.
      list_->setGridSize(QSize(std::max(75, list_->iconSize().width() + 40),
                               list_->iconSize().height() + 2 * fontMetrics().height() + 8));
      break;
    case vsSmallIcon:
    case vsList:
      list_->setViewMode(QListView::ListMode);
      list_->setFlow(view_style_ == vsSmallIcon ? QListView::LeftToRight : QListView::TopToBottom);
      list_->setWrapping(true);
      list_->setWordWrap(false);
      list_->setGridSize(QSize());
      list_->setSpacing(1);
      list_->setIconSize(small_images_ ? QSize(small_images_->Width(), small_images_->Height())
                                       : QSize(16, 16));
      break;
    case vsReport:
      tree_->setIconSize(small_images_ ? QSize(small_images_->Width(), small_images_->Height())
                                       : QSize(16, 16));
      break;
  }
  list_->setMovement(QListView::Static);
  list_->setResizeMode(auto_arrange_ ? QListView::Adjust : QListView::Fixed);
  const bool hadFocus = list_->hasFocus() || (tree_ && tree_->hasFocus());
  setFocusProxy(QtView());
  if (hadFocus) QtView()->setFocus(Qt::OtherFocusReason);
  QtView()->setGeometry(rect());
  model_->Reset();
  ShowSelection();
  ApplyColumns();
}

void ListView::SetLargeImages(ImageList* images) {
  // Drops the old list's connection, then reapplies the style whenever the images change, so icon
  // and grid sizes follow them.
  if (large_images_) QObject::disconnect(large_images_, nullptr, this, nullptr);
  large_images_ = images;
  if (images) QObject::connect(images, &ImageList::Changed, this, [this] { ApplyViewStyle(); });
  ApplyViewStyle();
}

void ListView::SetSmallImages(ImageList* images) {
  if (small_images_) QObject::disconnect(small_images_, nullptr, this, nullptr);
  small_images_ = images;
  if (images) QObject::connect(images, &ImageList::Changed, this, [this] { ApplyViewStyle(); });
  ApplyViewStyle();
}

void ListView::SetSortType(TSortType type) {
  sort_type_ = type;
  KeepSorted();
}

void ListView::SetMultiSelect(bool multi) {
  multi_select_ = multi;
  const auto mode =
      multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
  list_->setSelectionMode(mode);
  if (tree_) tree_->setSelectionMode(mode);
  // Turning multi-select off keeps Selected() (the focused item if it is selected, else the first
  // selected) and deselects the others, firing their events.
  if (!multi) {
    // One item at most stays selected.
    ListItem* keep = Selected();
    for (int i = 0; i < items_->Count(); ++i) {
      if (items_->Items(i) != keep && items_->Items(i)->Selected()) {
        SetItemSelected(items_->Items(i), false);
      }
    }
  }
}

void ListView::SetRowSelect(bool rowSelect) {
  row_select_ = rowSelect;
  if (!tree_) return;
  tree_->setAllColumnsShowFocus(rowSelect);
  tree_->viewport()->update();
}

void ListView::SetReadOnly(bool readOnly) {
  read_only_ = readOnly;
  const auto triggers =
      readOnly ? QAbstractItemView::NoEditTriggers
               : QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed;
  list_->setEditTriggers(triggers);
  if (tree_) tree_->setEditTriggers(triggers);
}

void ListView::SetShowColumnHeaders(bool show) {
  show_column_headers_ = show;
  if (tree_) tree_->setHeaderHidden(!show);
}

void ListView::SetColumnClick(bool click) {
  column_click_ = click;
  if (tree_) tree_->header()->setSectionsClickable(click);
}

void ListView::SetHideSelection(bool hide) {
  hide_selection_ = hide;
  ApplyHideSelection();
}

void ListView::ApplyHideSelection() {
  // tree_ is null until the report view is first made and is skipped then; MakeTree applies the
  // setting later.
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(list_), static_cast<QAbstractItemView*>(tree_)}) {
    if (view) detail::ShowSelectionWithoutFocus(view, hide_selection_);
  }
}

void ListView::SetGridLines(bool lines) {
  grid_lines_ = lines;
  if (!tree_) return;
  // Grid lines are drawn only in the report view, through a style sheet; an empty sheet removes
  // them.
  tree_->setStyleSheet(lines ? "QTreeView::item { border-right: 1px solid palette(mid); "
                               "border-bottom: 1px solid palette(mid); }"
                             : QString());
}

void ListView::SetCheckboxes(bool checkboxes) {
  checkboxes_ = checkboxes;
  // A reset makes the views ask again for the check state and flags of every row.
  model_->Reset();
  ShowSelection();
}

void ListView::SetAutoArrange(bool arrange) {
  auto_arrange_ = arrange;
  list_->setResizeMode(arrange ? QListView::Adjust : QListView::Fixed);
}

void ListView::Arrange() {
  list_->doItemsLayout();
}

ListItem* ListView::Selected() const {
  ListItem* focused = ItemFocused();
  // The focused item wins when it is selected; otherwise the first selected item in row order is
  // returned, or nullptr.
  if (focused && focused->Selected()) return focused;
  return GetNextSelected(nullptr);
}

void ListView::SetSelected(ListItem* item) {
  for (int i = 0; i < items_->Count(); ++i) {
    ListItem* it = items_->Items(i);
    if (it != item && it->Selected()) SetItemSelected(it, false);
  }
  // Passing nullptr deselects everything and leaves the focus where it was.
  if (item) {
    SetItemSelected(item, true);
    SetItemFocused(item);
  }
}

int ListView::SelCount() const {
  int count = 0;
  for (int i = 0; i < items_->Count(); ++i) count += items_->Items(i)->Selected() ? 1 : 0;
  return count;
}

ListItem* ListView::GetNextSelected(ListItem* start) const {
  // A start item the list does not hold has row -1, so the search begins at row 0.
  int from = start ? RowOf(start) + 1 : 0;
  for (int i = std::max(0, from); i < items_->Count(); ++i) {
    if (items_->Items(i)->Selected()) return items_->Items(i);
  }
  return nullptr;
}

ListItem* ListView::ItemFocused() const {
  for (int i = 0; i < items_->Count(); ++i) {
    if (items_->Items(i)->d_->focused) return items_->Items(i);
  }
  return nullptr;
}

void ListView::SetItemFocused(ListItem* item) {
  // Passing nullptr clears the focus from every item.
  for (int i = 0; i < items_->Count(); ++i)
    items_->Items(i)->d_->focused = items_->Items(i) == item;
  ShowSelection();
}

ListItem* ListView::GetItemAt(int x, int y) const {
  QAbstractItemView* view = QtView();
  // x and y are in the list view's own coordinates and are mapped into the shown view's viewport.
  const QPoint at = view->viewport()->mapFrom(this, QPoint(x, y));
  const QModelIndex index = view->indexAt(at);
  return index.isValid() ? items_->Items(index.row()) : nullptr;
}

void ListView::ClearSelection() {
  for (int i = 0; i < items_->Count(); ++i) {
    if (items_->Items(i)->Selected()) SetItemSelected(items_->Items(i), false);
  }
}

void ListView::SelectAll() {
  // Does nothing unless MultiSelect is on.
  if (!multi_select_) return;
  for (int i = 0; i < items_->Count(); ++i) SetItemSelected(items_->Items(i), true);
}

bool ListView::IsEditing() const {
  return editing_ > 0;
}

bool ListView::CanChange(ListItem* item, TItemChange change) {
  bool allow = true;
  // Allowed unless the OnChanging handler clears allow.
  FOnChanging(this, item, change, allow);
  return allow;
}

bool ListView::CanEdit(ListItem* item) {
  if (read_only_) return false;
  bool allow = true;
  FOnEditing(this, item, allow);
  return allow;
}

bool ListView::CustomSort(const std::function<int(ListItem*, ListItem*, int)>& compare, int data) {
  const int count = items_->Count();
  // With 0 or 1 items there is nothing to sort, and the call still returns true.
  if (count < 2) return true;
  std::function<int(ListItem*, ListItem*, int)> order = compare;
  if (!order) {
    // Without a comparison, OnCompare is used when set; otherwise captions are compared byte by
    // byte, so the comparison is case-sensitive.
    if (!FOnCompare.IsEmpty()) {
      order = [this](ListItem* a, ListItem* b, int d) {
        int result = 0;
        FOnCompare(this, a, b, d, result);
        return result;
      };
    } else {
      order = [](ListItem* a, ListItem* b, int) {
        return a->Caption() < b->Caption() ? -1 : (b->Caption() < a->Caption() ? 1 : 0);
      };
    }
  }
  std::vector<int> rows(static_cast<size_t>(count));
  std::iota(rows.begin(), rows.end(), 0);
  // The comparison sees the items as they stand; the contents move only once the order is known.
  std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
    return order(items_->Items(a), items_->Items(b), data) < 0;
  });
  std::vector<ListItem*> sorted;
  sorted.reserve(static_cast<size_t>(count));
  for (int row : rows) sorted.push_back(items_->Items(row));
  items_->Reorder(std::move(sorted));
  model_->Reset();
  ShowSelection();
  return true;
}

void ListView::KeepSorted() {
  // sorting_ stops nested calls arising while AlphaSort runs. Inside a batch the call is skipped;
  // the batch's last EndUpdate reaches it through ItemsChanged.
  if (sorting_ || items_->Updating()) return;
  if (sort_type_ != stText && sort_type_ != stBoth) return;
  sorting_ = true;
  try {
    AlphaSort();
  } catch (...) {
    sorting_ = false;
    throw;
  }
  sorting_ = false;
}

void ListView::ItemsChanged() {
  if (items_->Updating()) return;
  // A batch that only inserted a run of items shows them as inserted rows; anything else shows
  // all items again.
  int first = 0;
  int count = 0;
  // The run is shown as inserted rows only if it accounts for every new row. Shown 3 plus a run of
  // 2 matches 5 items; any mismatch resets the model.
  if (items_->TakeInsertedRun(first, count) && model_->ShownRows() + count == items_->Count()) {
    // The views move their selection and current row with the rows; the items' own are shown
    // next, so what the views report meanwhile is not the user's doing.
    syncing_ = true;
    try {
      model_->ShowInserted(first, count);
    } catch (...) {
      syncing_ = false;
      throw;
    }
    syncing_ = false;
  } else {
    model_->Reset();
  }
  KeepSorted();
  ShowSelection();
  ApplyColumns();
}

void ListView::ColumnsChanged() {
  model_->Reset();
  ShowSelection();
  ApplyColumns();
}

void ListView::ItemChanged(ListItem* item, TItemChange change) {
  // Inside a batch, the refresh at the last EndUpdate covers the item.
  if (items_->Updating()) return;
  const int row = RowOf(item);
  if (row < 0) return;
  model_->RowChanged(row);
  if (change == ctText) KeepSorted();
  // Change handlers do not fire while the control is loading.
  if (!IsLoading()) Change(item, change);
}

void ListView::ItemInserted(ListItem* item) {
  if (!IsLoading() && !IsDestroying()) InsertItem(item);
}

void ListView::ItemDeleting(ListItem* item) {
  if (!IsLoading() && !IsDestroying()) DeleteItem(item);
}

void ListView::SetItemSelected(ListItem* item, bool selected) {
  if (item->d_->selected == selected) return;
  // In single-selection mode, other items lose their flag first, with their own events unless
  // loading. ShowSelection then runs once the flags are final.
  if (selected && !multi_select_) {
    for (int i = 0; i < items_->Count(); ++i) {
      ListItem* other = items_->Items(i);
      if (other != item && other->d_->selected) {
        other->d_->selected = false;
        if (!IsLoading()) {
          SelectItem(other, false);
          Change(other, ctState);
        }
      }
    }
  }
  item->d_->selected = selected;
  ShowSelection();
  if (!IsLoading()) {
    SelectItem(item, selected);
    Change(item, ctState);
  }
}

void ListView::SelectionChangedByUser() {
  // Reads list_'s selection model, which the report view shares. All flags are updated before any
  // handler runs, so each handler sees the whole new state.
  QItemSelectionModel* selection = list_->selectionModel();
  std::vector<std::pair<ListItem*, bool>> changes;
  for (int i = 0; i < items_->Count(); ++i) {
    ListItem* item = items_->Items(i);
    const bool now = selection->isRowSelected(i, QModelIndex());
    if (now != item->d_->selected) {
      item->d_->selected = now;
      changes.emplace_back(item, now);
    }
  }
  // Deselections first, as the desktop control reports them.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const auto& a, const auto& b) { return !a.second && b.second; });
  for (const auto& [item, now] : changes) {
    Dispatch([&, item = item, now = now] {
      SelectItem(item, now);
      Change(item, ctState);
    });
  }
}

void ListView::ShowSelection() {
  QItemSelectionModel* selection = list_->selectionModel();
  if (!selection) return;
  // Within a batch the view still shows the items as they were: the last EndUpdate shows the
  // selection once, with the items.
  if (items_->Updating()) return;
  syncing_ = true;
  QItemSelection wanted;
  int focused = -1;
  for (int i = 0; i < items_->Count(); ++i) {
    ListItem* item = items_->Items(i);
    if (item->d_->selected) {
      wanted.select(model_->index(i, 0), model_->index(i, model_->columnCount({}) - 1));
    }
    if (item->d_->focused) focused = i;
  }
  // Whole rows are selected across every column. ClearAndSelect drops whatever Qt had selected
  // that no item flags.
  selection->select(wanted, QItemSelectionModel::ClearAndSelect);
  if (focused >= 0) {
    // NoUpdate moves the current row without touching the selection just set.
    selection->setCurrentIndex(model_->index(focused, 0), QItemSelectionModel::NoUpdate);
  } else {
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
  syncing_ = false;
}

void ListView::ApplyColumns() {
  // Column 0 is hidden when there are no columns, because the model still reports one column.
  // Requested width -1 means fit the content and -2 means max(content, header). Example: -2 with
  // content 80 and header 95 gives 95, a MinWidth of 100 raises it to 100, and a MaxWidth of 0
  // sets no limit. AutoSize columns stretch and get no fixed width.
  if (!tree_) return;  // the report's view takes the columns when it is made
  QHeaderView* header = tree_->header();
  QAbstractItemView* view = tree_;
  const int count = columns_->Count();
  tree_->setColumnHidden(0, count == 0);
  for (int i = 0; i < count && i < header->count(); ++i) {
    ListColumn* c = columns_->Items(i);
    int width = c->RequestedWidth();
    if (width == -1) {
      width = view->sizeHintForColumn(i);
    } else if (width == -2) {
      width = std::max(view->sizeHintForColumn(i), header->sectionSizeHint(i));
    }
    if (c->MinWidth() > 0) width = std::max(width, c->MinWidth());
    if (c->MaxWidth() > 0) width = std::min(width, c->MaxWidth());
    header->setSectionResizeMode(i,
                                 c->AutoSize() ? QHeaderView::Stretch : QHeaderView::Interactive);
    if (!c->AutoSize()) header->resizeSection(i, std::max(0, width));
  }
}

void ListView::EditedByUser(int row, const QString& text) {
  ListItem* item = items_->Items(row);
  if (!item) return;
  Dispatch([&] {
    std::string caption = FromScreen(text);
    // The Edit handler receives the caption to edit in place; only a caption that differs and
    // passes OnChanging is stored, and that store refreshes the row and re-sorts.
    Edit(item, caption);
    if (caption != item->Caption() && CanChange(item, ctText)) item->SetCaption(caption);
  });
}

void ListView::FontChanged() {
  WinControl::FontChanged();
  // Resets the rows and reapplies column widths, which depend on the content size hints.
  model_->Reset();
  ShowSelection();
  ApplyColumns();
}

void ListView::ColorChanged() {
  ShowBaseColour(list_);
  if (tree_) ShowBaseColour(tree_);
  ApplyHideSelection();
}

bool ListView::FilterEvent(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
      (watched == list_ || watched == tree_)) {
    // The frame of a focused view without a current item comes and goes with the focus.
    static_cast<QAbstractItemView*>(watched)->viewport()->update();
  }
  // Moving between the inner widgets (the view and an in-place editor) stays in the control.
  if (event->type() == QEvent::FocusOut && QApplication::focusWidget() &&
      isAncestorOf(QApplication::focusWidget())) {
    return false;
  }
  if (event->type() == QEvent::MouseButtonPress) {
    const Qt::MouseButton pressed = static_cast<QMouseEvent*>(event)->button();
    if (pressed == Qt::LeftButton || pressed == Qt::RightButton || pressed == Qt::MiddleButton) {
      const TMouseButton button = pressed == Qt::LeftButton    ? mbLeft
                                  : pressed == Qt::RightButton ? mbRight
                                                               : mbMiddle;
      bool take = false;
      Dispatch([&] { take = TakesMouseDown(button); });
      // When TakesMouseDown refuses the press, returning true stops Qt from seeing it.
      if (!take) return true;
    }
  }
  return WinControl::FilterEvent(watched, event);
}

bool ListView::event(QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::Polish) {
    // Items are prepared on Polish as well as Show, inside Dispatch like the other handler calls.
    Dispatch([this] { PrepareItems(); });
  }
  return QWidget::event(event);
}

void ListView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Both views fill the control; the hidden one is kept sized so that switching styles shows it at
  // the right size.
  list_->setGeometry(rect());
  if (tree_) tree_->setGeometry(rect());
}

TOOLKIT_REGISTER_CLASS(ListView, "TListView");

namespace {
// Registers the item and column classes under their form names when the program starts.
[[maybe_unused]] const bool class_names = [] {
  RegisterClassName("TListItem", &ListItem::staticMetaObject);
  RegisterClassName("TListItems", &ListItems::staticMetaObject);
  RegisterClassName("TListColumn", &ListColumn::staticMetaObject);
  RegisterClassName("TListColumns", &ListColumns::staticMetaObject);
  return true;
}();
}  // namespace

}  // namespace toolkit
