/*
 * Keeps a tree of TreeNode objects, held by the TreeNodes collection, mirrored in a Qt tree with
 * one TreeNodeItem per attached node. Changes made in code go from node to Qt item under a guard
 * on syncing_, which CurrentChangedByUser and ExpandedByUser test so they ignore the signals those
 * changes raise. Changes made by the user come through those handlers, which ask OnChanging,
 * OnExpanding or OnCollapsing and update the nodes. The view's events are raised only while
 * Telling, that is, neither loading nor destroying. Nodes created through Make are attached at
 * once; any other node the collection adds is attached as the last root by Reconcile.
 */
#include "toolkit/TreeView.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeWidget>
#include <algorithm>

#include "toolkit/ItemViews.h"

namespace toolkit {

// The Qt item of a node.
class TreeNodeItem : public QTreeWidgetItem {
 public:
  // NodeOf casts every Qt item to this type, so the tree must hold only items made by Attach.
  explicit TreeNodeItem(TreeNode* node) : node_(node) {}
  TreeNode* Node() const { return node_; }

 private:
  TreeNode* node_;
};

namespace {

TreeNode* NodeOf(QTreeWidgetItem* item) {
  return item ? static_cast<TreeNodeItem*>(item)->Node() : nullptr;
}

// The node and everything below it, each before its children.
void CollectSubtree(TreeNode* node, std::vector<TreeNode*>& nodes) {
  // Preorder, so Delete can walk the list backwards and free children before their parents.
  nodes.push_back(node);
  for (int i = 0; i < node->Count(); ++i) CollectSubtree(node->Item(i), nodes);
}

// The Qt tree, which leaves out the expand and collapse buttons when the tree view shows none.
class ButtonTree : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  // Cleared when the view hides buttons: no branch area is drawn at all.
  bool buttons = true;

 protected:
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override {
    if (buttons) QTreeWidget::drawBranches(painter, rect, index);
  }
  void mousePressEvent(QMouseEvent* event) override {
    const QModelIndex index = indexAt(event->position().toPoint());
    const QRect row = visualRect(index);
    // A press left of the row's rect is re-sent just inside the row, so it selects the node
    // instead of toggling its expansion.
    if (!buttons && index.isValid() && event->position().x() < row.left()) {
      // Without buttons the space before a node is part of its row: a press there selects the
      // node and expands nothing.
      QMouseEvent inRow(event->type(), QPointF(row.left() + 1, event->position().y()),
                        event->globalPosition(), event->button(), event->buttons(),
                        event->modifiers());
      QTreeWidget::mousePressEvent(&inRow);
      return;
    }
    QTreeWidget::mousePressEvent(event);
  }
};

}  // namespace

// In-place editing asks OnEditing first; the edited text goes through OnEdited.
class TreeViewDelegate : public detail::EditingDelegate {
 public:
  TreeViewDelegate(TreeView* view, QObject* parent)
      : detail::EditingDelegate(
            parent,
            [view](const QModelIndex& index) {
              TreeNode* node = NodeOf(view->tree_->itemFromIndex(index));
              bool allow = false;
              // A null node, a read-only view or a refusal from OnEditing keeps the editor closed.
              TreeView::Dispatch([&] { allow = node && view->CanEdit(node); });
              return allow;
            },
            view->editing_),
        view_(view) {}

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    // The node takes the text (and shows it); the Qt item is not written behind its back.
    auto* line = qobject_cast<QLineEdit*>(editor);
    TreeNode* node = NodeOf(view_->tree_->itemFromIndex(index));
    // EditedByUser raises Edit and then sets the node's text, whose ShowText writes the Qt item.
    if (line && node) view_->EditedByUser(node, line->text());
  }

 private:
  TreeView* view_;
};

// ---------------------------------------------------------------------------------------------
// Nodes

TreeNode::TreeNode(Collection* nodes)
    : CollectionItem(nodes), nodes_(static_cast<TreeNodes*>(nodes)) {}

TreeNode::~TreeNode() {
  // Skipped during bulk removal, where the Qt items have already been cleared, and for a node no
  // longer attached.
  if (nodes_ && attached_ && !nodes_->bulk_) nodes_->Unlink(this);
}

TreeView* TreeNode::GetTreeView() const {
  return nodes_ ? nodes_->Owner() : nullptr;
}

void TreeNode::SetText(std::string text) {
  // An equal text leaves the Qt item untouched.
  if (text == text_) return;
  text_ = std::move(text);
  ShowText();
}

void TreeNode::ShowText() {
  TreeView* view = GetTreeView();
  if (!item_ || !view) return;
  detail::Syncing syncing(view->syncing_);
  item_->setText(0, view->ToScreen(text_));
}

void TreeNode::SetImageIndex(int index) {
  if (index == image_index_) return;
  image_index_ = index;
  ShowImage();
}

void TreeNode::SetSelectedIndex(int index) {
  if (index == selected_index_) return;
  selected_index_ = index;
  ShowImage();
}

void TreeNode::ShowImage() {
  TreeView* view = GetTreeView();
  if (!item_ || !view) return;
  // A selected node shows selected_index_: with image 2 and selected image 5 it shows 5 while
  // selected; a missing pixmap leaves no icon.
  const int index = Selected() ? selected_index_ : image_index_;
  QPixmap pixmap;
  if (view->Images() && index >= 0) pixmap = view->Images()->Pixmap(index);
  detail::Syncing syncing(view->syncing_);
  item_->setIcon(0, pixmap.isNull() ? QIcon() : QIcon(pixmap));
}

void TreeNode::SetExpanded(bool expanded) {
  TreeView* view = GetTreeView();
  // A node without children has nothing to show or hide.
  if (expanded == expanded_ || children_.empty() || !view || !item_) return;
  // Only while Telling may a handler refuse, and a refused change leaves both node and Qt item as
  // they were.
  if (view->Telling() && !(expanded ? view->CanExpand(this) : view->CanCollapse(this))) return;
  expanded_ = expanded;
  {
    detail::Syncing syncing(view->syncing_);
    // Inside the guard, so ExpandedByUser ignores the Qt signal this raises; the events come from
    // the calls below.
    item_->setExpanded(expanded);
  }
  if (!view->Telling()) return;
  if (expanded) {
    view->Expand(this);
  } else {
    view->Collapse(this);
  }
}

void TreeNode::Expand(bool recurse) {
  SetExpanded(true);
  if (!recurse) return;
  // Iterating a copy keeps the loop valid if children_ changes meanwhile; a parent expands before
  // its children, while Collapse closes the children first.
  const std::vector<TreeNode*> children = children_;
  for (TreeNode* child : children) child->Expand(true);
}

void TreeNode::Collapse(bool recurse) {
  if (recurse) {
    const std::vector<TreeNode*> children = children_;
    for (TreeNode* child : children) child->Collapse(true);
  }
  SetExpanded(false);
}

bool TreeNode::Selected() const {
  TreeView* view = GetTreeView();
  return view && view->Selected() == this;
}

void TreeNode::SetSelected(bool selected) {
  TreeView* view = GetTreeView();
  if (!view || !attached_) return;
  if (selected) {
    view->Select(this);
  } else if (Selected()) {
    view->Select(nullptr);
  }
}

int TreeNode::Level() const {
  int level = 0;
  for (TreeNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

TreeNode* TreeNode::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

const std::vector<TreeNode*>& TreeNode::Siblings() const {
  return parent_ ? parent_->children_ : nodes_->roots_;
}

int TreeNode::Index() const {
  if (!attached_) return -1;
  const auto& siblings = Siblings();
  const auto it = std::find(siblings.begin(), siblings.end(), this);
  return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

// Counts the nodes before this one in preorder, one step at a time: for roots A (children B, C)
// and D, C is 2 and D is 3.
int TreeNode::AbsoluteIndex() const {
  if (!attached_) return -1;
  int index = 0;
  for (const TreeNode* n = GetPrev(); n; n = n->GetPrev()) ++index;
  return index;
}

TreeNode* TreeNode::GetNextSibling() const {
  const int index = Index();
  const auto& siblings = Siblings();
  return index >= 0 && index + 1 < static_cast<int>(siblings.size())
             ? siblings[static_cast<size_t>(index) + 1]
             : nullptr;
}

TreeNode* TreeNode::GetPrevSibling() const {
  const int index = Index();
  return index > 0 ? Siblings()[static_cast<size_t>(index) - 1] : nullptr;
}

TreeNode* TreeNode::GetNext() const {
  // Preorder step: the first child, else the next sibling of this node or of its nearest ancestor
  // that has one; after C in A(B, C), D comes D.
  if (!children_.empty()) return children_.front();
  for (const TreeNode* n = this; n; n = n->parent_) {
    if (TreeNode* next = n->GetNextSibling()) return next;
  }
  return nullptr;
}

TreeNode* TreeNode::GetPrev() const {
  TreeNode* prev = GetPrevSibling();
  if (!prev) return parent_;
  while (!prev->children_.empty()) prev = prev->children_.back();
  return prev;
}

void TreeNode::Delete() {
  if (nodes_) nodes_->Delete(this);
}

void TreeNode::DeleteChildren() {
  const std::vector<TreeNode*> children = children_;
  // A copy, because each Delete removes the child from children_.
  for (TreeNode* child : children) nodes_->Delete(child);
}

void TreeNode::MakeVisible() {
  TreeView* view = GetTreeView();
  if (!view || !item_) return;
  // An ancestor whose OnCollapsing or OnExpanding refuses stays closed; the scroll is still asked
  // for.
  for (TreeNode* p = parent_; p; p = p->parent_) p->SetExpanded(true);
  view->tree_->scrollToItem(item_);
}

bool TreeNode::EditText() {
  TreeView* view = GetTreeView();
  if (!view || !item_ || view->ReadOnly()) return false;
  // editItem goes through the delegate, which asks CanEdit, so the result tells whether an editor
  // actually opened.
  view->tree_->editItem(item_, 0);
  return view->IsEditing();
}

// ---------------------------------------------------------------------------------------------
// The node list

TreeNodes::TreeNodes(TreeView* view)
    : Collection([](Collection* c) { return std::make_unique<TreeNode>(c); }), view_(view) {
  // A node the collection adds outside Make is placed by Reconcile.
  SetOnChange([this] { Reconcile(); });
}

TreeNodes::~TreeNodes() {
  // The nodes go with the collection; their links and Qt items go with the tree. The nodes are
  // freed by the base class, after this part of the collection has gone: they forget it first.
  bulk_ = true;
  SetOnChange(nullptr);
  for (int i = 0; i < Count(); ++i) static_cast<TreeNode*>(Collection::Items(i))->nodes_ = nullptr;
}

void TreeNodes::Reconcile() {
  // Only the last collection item is checked: a node added outside Make lands there and, if
  // unattached, becomes the last root.
  if (adding_ || bulk_ || Count() == 0) return;
  auto* last = static_cast<TreeNode*>(Collection::Items(Count() - 1));
  if (!last->attached_) Attach(last, nullptr, RootCount());
}

TreeNode* TreeNodes::Make(TreeNode* parent, int position, std::string text) {
  if (parent && parent->nodes_ != this) throw Error("The node belongs to another tree");
  // adding_ stops Reconcile from making the new node a root before Attach places it, and is reset
  // if Add throws.
  adding_ = true;
  TreeNode* node = nullptr;
  try {
    node = static_cast<TreeNode*>(Collection::Add());
  } catch (...) {
    adding_ = false;
    throw;
  }
  adding_ = false;
  // The text is stored before Attach so ShowText shows it, and Added runs only once the node is in
  // place.
  node->text_ = std::move(text);
  Attach(node, parent, position);
  if (view_->Telling()) view_->Added(node);
  return node;
}

void TreeNodes::Attach(TreeNode* node, TreeNode* parent, int position) {
  std::vector<TreeNode*>& siblings = ChildList(parent);
  // Out-of-range positions go to the nearer end: 10 among three siblings becomes 3, and -1 becomes
  // 0.
  position = std::clamp(position, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + position, node);
  node->parent_ = parent;
  node->attached_ = true;
  node->item_ = new TreeNodeItem(node);
  node->item_->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  {
    detail::Syncing syncing(view_->syncing_);
    if (parent) {
      // The parent must be attached, since its Qt item takes the child.
      parent->item_->insertChild(position, node->item_);
    } else {
      view_->tree_->insertTopLevelItem(position, node->item_);
    }
  }
  node->ShowText();
  node->ShowImage();
}

void TreeNodes::Unlink(TreeNode* node) {
  detail::Syncing syncing(view_->syncing_);
  // A node that goes by itself leaves its children at the root rather than without a place.
  for (TreeNode* child : node->children_) {
    child->parent_ = nullptr;
    roots_.push_back(child);
    if (child->item_ && node->item_) {
      node->item_->removeChild(child->item_);
      view_->tree_->addTopLevelItem(child->item_);
    }
  }
  node->children_.clear();
  std::vector<TreeNode*>& siblings = ChildList(node->parent_);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  // A parent left without children is marked collapsed, so a later SetExpanded(true) does not stop
  // early on a stale true.
  if (node->parent_ && node->parent_->children_.empty()) node->parent_->expanded_ = false;
  if (view_->selected_ == node) view_->selected_ = nullptr;
  // Deleting a QTreeWidgetItem also takes it out of the Qt tree.
  delete node->item_;
  node->item_ = nullptr;
  node->attached_ = false;
}

TreeNode* TreeNodes::Add(TreeNode* sibling, std::string text) {
  TreeNode* parent = sibling ? sibling->parent_ : nullptr;
  // A null sibling adds at the end of the roots.
  return Make(parent, static_cast<int>(ChildList(parent).size()), std::move(text));
}

TreeNode* TreeNodes::AddFirst(TreeNode* sibling, std::string text) {
  return Make(sibling ? sibling->parent_ : nullptr, 0, std::move(text));
}

TreeNode* TreeNodes::AddChild(TreeNode* parent, std::string text) {
  return Make(parent, static_cast<int>(ChildList(parent).size()), std::move(text));
}

TreeNode* TreeNodes::AddChildFirst(TreeNode* parent, std::string text) {
  return Make(parent, 0, std::move(text));
}

TreeNode* TreeNodes::Insert(TreeNode* sibling, std::string text) {
  if (!sibling) return Make(nullptr, RootCount(), std::move(text));
  // Before the sibling, at its own index; a detached sibling's index of -1 clamps to the front.
  return Make(sibling->parent_, sibling->Index(), std::move(text));
}

void TreeNodes::Delete(TreeNode* node) {
  // Null, foreign or already detached nodes are ignored.
  if (!node || node->nodes_ != this || !node->attached_) return;
  std::vector<TreeNode*> leaving;
  CollectSubtree(node, leaving);
  if (view_->Telling()) {
    // Delete runs for the whole subtree in preorder while every node is still whole.
    for (TreeNode* n : leaving) view_->Delete(n);
  }
  // Checked before the nodes are freed, since selected_ may be one of them.
  const bool selectionLeaves =
      std::find(leaving.begin(), leaving.end(), view_->selected_) != leaving.end();
  {
    detail::Syncing syncing(view_->syncing_);
    // Children first, so that no node is left without its parent on the way.
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) {
      // IndexOf lets a node already gone from the collection be skipped.
      const int entry = Collection::IndexOf(*it);
      if (entry >= 0) Collection::Delete(entry);
    }
  }
  // The Qt tree may have moved its current item, which TakeQtSelection adopts.
  view_->TakeQtSelection(selectionLeaves);
}

void TreeNodes::Clear() {
  if (Count() == 0) return;
  if (view_->Telling()) {
    for (TreeNode* n = GetFirstNode(); n; n = n->GetNext()) view_->Delete(n);
  }
  const bool selectionLeaves = view_->selected_ != nullptr;
  {
    detail::Syncing syncing(view_->syncing_);
    // The Qt items go at once, and bulk_ keeps each node's destructor from unlinking into items
    // that no longer exist.
    view_->tree_->clear();
    bulk_ = true;
    Collection::Clear();
    bulk_ = false;
    roots_.clear();
  }
  view_->selected_ = nullptr;
  // With a node selected before, Change is raised for the now empty selection.
  view_->TakeQtSelection(selectionLeaves);
}

TreeNode* TreeNodes::Items(int index) const {
  if (index < 0) return nullptr;
  TreeNode* n = GetFirstNode();
  // Preorder position, one step per index: negative or past the end gives null.
  for (; n && index > 0; --index) n = n->GetNext();
  return n;
}

void TreeNodes::BeginUpdate() {
  // Nested calls are counted; only the outermost pair switches drawing off and on, and an
  // unmatched EndUpdate is ignored.
  if (update_count_++ == 0) view_->tree_->setUpdatesEnabled(false);
}

void TreeNodes::EndUpdate() {
  if (update_count_ == 0) return;
  if (--update_count_ == 0) view_->tree_->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// TreeView

TreeView::TreeView(Component* owner) : QWidget(BornParentWidget()), WinControl(this, owner) {
  nodes_ = std::make_unique<TreeNodes>(this);
  auto* tree = new ButtonTree(this);
  tree_ = tree;
  tree_->setColumnCount(1);
  tree_->setHeaderHidden(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setUniformRowHeights(true);
  tree_->setItemDelegate(new TreeViewDelegate(this, tree_));
  // Focusing the control focuses the Qt tree.
  setFocusProxy(tree_);
  FeedEventsFrom(tree_);
  FeedEventsFrom(tree_->viewport());
  QObject::connect(tree_, &QTreeWidget::itemExpanded, this,
                   [this](QTreeWidgetItem* item) { ExpandedByUser(item, true); });
  QObject::connect(tree_, &QTreeWidget::itemCollapsed, this,
                   [this](QTreeWidgetItem* item) { ExpandedByUser(item, false); });
  QObject::connect(tree_, &QTreeWidget::currentItemChanged, this,
                   [this](QTreeWidgetItem* current) { CurrentChangedByUser(current); });

  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  // Each setter writes to tree_, so these push the initial field values into the Qt tree.
  SetIndent(indent_);
  SetShowRoot(show_root_);
  SetReadOnly(read_only_);
  ApplyButtons();
  ApplyPalette();
}

// The nodes go first and leave their Qt items to the Qt tree, which the control unhooks before it
// goes with the widget.
TreeView::~TreeView() = default;

bool TreeView::Telling() const {
  return !IsLoading() && !IsDestroying();
}

void TreeView::SetImages(ImageList* images) {
  if (images_) QObject::disconnect(images_, nullptr, this, nullptr);
  images_ = images;
  if (images) {
    // Re-running SetImages on a change reads the new size and redraws every node's icon.
    QObject::connect(images, &ImageList::Changed, this, [this] { SetImages(images_); });
    tree_->setIconSize(QSize(images->Width(), images->Height()));
  }
  for (TreeNode* n = nodes_->GetFirstNode(); n; n = n->GetNext()) n->ShowImage();
}

void TreeView::SetIndent(int indent) {
  indent_ = std::max(0, indent);
  tree_->setIndentation(indent_);
}

void TreeView::SetShowButtons(bool show) {
  show_buttons_ = show;
  ApplyButtons();
}

void TreeView::ApplyButtons() {
  // tree_ was built as a ButtonTree, which makes the cast valid.
  static_cast<ButtonTree*>(tree_)->buttons = show_buttons_;
  tree_->viewport()->update();
}

void TreeView::SetShowRoot(bool show) {
  show_root_ = show;
  tree_->setRootIsDecorated(show);
}

void TreeView::SetReadOnly(bool readOnly) {
  read_only_ = readOnly;
  // Editing starts on a click on the selected node or the edit key, and never while read-only.
  tree_->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                  : QAbstractItemView::SelectedClicked |
                                        QAbstractItemView::EditKeyPressed);
}

void TreeView::SetHideSelection(bool hide) {
  hide_selection_ = hide;
  ApplyPalette();
}

void TreeView::ApplyPalette() {
  QPalette p = tree_->palette();
  p.setColor(QPalette::Base, ToQColor(Color()));
  tree_->setPalette(p);
  detail::ShowSelectionWithoutFocus(tree_, hide_selection_);
}

void TreeView::SetSelected(TreeNode* node) {
  // A node of another tree, or a detached one, is ignored.
  if (node && (node->nodes_ != nodes_.get() || !node->attached_)) return;
  Select(node);
}

void TreeView::Select(TreeNode* node) {
  if (node == selected_) return;
  if (Telling() && !CanChange(node)) {
    // A refused change puts the Qt current item back on the old node, which the user may already
    // have moved away from.
    ShowSelected();
    return;
  }
  TreeNode* old = selected_;
  selected_ = node;
  // Both nodes show their images again, since the image depends on whether the node is selected.
  if (old) old->ShowImage();
  if (node) node->ShowImage();
  ShowSelected();
  if (Telling()) Change(node);
}

void TreeView::ShowSelected() {
  // Inside the guard, so the currentItemChanged this raises does not come back into Select.
  detail::Syncing syncing(syncing_);
  if (selected_ && selected_->item_) {
    tree_->setCurrentItem(selected_->item_);
  } else {
    tree_->clearSelection();
    tree_->setCurrentItem(nullptr);
  }
}

void TreeView::TakeQtSelection(bool selectionLeft) {
  // After a removal the selection follows the Qt current item without asking OnChanging;
  // selectionLeft raises Change even when both are null, as after Clear.
  TreeNode* now = NodeOf(tree_->currentItem());
  if (now == selected_ && !selectionLeft) {
    ShowSelected();
    return;
  }
  selected_ = now;
  if (now) now->ShowImage();
  ShowSelected();
  if (Telling()) Change(now);
}

bool TreeView::CanChange(TreeNode* node) {
  bool allow = true;
  // Starts true; a handler may set it to false.
  FOnChanging(this, node, allow);
  return allow;
}

bool TreeView::CanExpand(TreeNode* node) {
  bool allow = true;
  FOnExpanding(this, node, allow);
  return allow;
}

bool TreeView::CanCollapse(TreeNode* node) {
  bool allow = true;
  FOnCollapsing(this, node, allow);
  return allow;
}

bool TreeView::CanEdit(TreeNode* node) {
  if (read_only_) return false;
  bool allow = true;
  FOnEditing(this, node, allow);
  return allow;
}

void TreeView::CurrentChangedByUser(QTreeWidgetItem* current) {
  if (syncing_) return;
  TreeNode* node = NodeOf(current);
  Dispatch([&] { Select(node); });
}

void TreeView::ExpandedByUser(QTreeWidgetItem* item, bool expanded) {
  if (syncing_) return;
  TreeNode* node = NodeOf(item);
  // No event when the node already has that state.
  if (!node || node->expanded_ == expanded) return;
  Dispatch([&] {
    if (Telling() && !(expanded ? CanExpand(node) : CanCollapse(node))) {
      detail::Syncing syncing(syncing_);
      // Qt has already changed the item, so a refusal reverses it inside the guard.
      item->setExpanded(!expanded);
      return;
    }
    node->expanded_ = expanded;
    if (!Telling()) return;
    if (expanded) {
      Expand(node);
    } else {
      Collapse(node);
    }
  });
}

void TreeView::EditedByUser(TreeNode* node, const QString& text) {
  Dispatch([&] {
    std::string edited = FromScreen(text);
    // Edit runs before the node takes the text.
    if (Telling()) Edit(node, edited);
    node->SetText(std::move(edited));
  });
}

TreeNode* TreeView::GetNodeAt(int x, int y) const {
  // x and y are in the control's coordinates, mapped to the Qt tree's viewport.
  return NodeOf(tree_->itemAt(tree_->viewport()->mapFrom(this, QPoint(x, y))));
}

void TreeView::FullExpand() {
  // Preorder, so each parent is expanded before its children are reached; collapsed branches are
  // walked too.
  for (TreeNode* n = nodes_->GetFirstNode(); n; n = n->GetNext()) n->SetExpanded(true);
}

void TreeView::FullCollapse() {
  for (TreeNode* n = nodes_->GetFirstNode(); n; n = n->GetNext()) n->SetExpanded(false);
}

void TreeView::ShowAllTexts() {
  for (TreeNode* n = nodes_->GetFirstNode(); n; n = n->GetNext()) n->ShowText();
}

void TreeView::FontChanged() {
  WinControl::FontChanged();
  // Every node's text is written again through ToScreen after the base handling.
  ShowAllTexts();
}

void TreeView::ColorChanged() {
  ApplyPalette();
}

bool TreeView::FilterEvent(QObject* watched, QEvent* event) {
  // Moving between the inner widgets (the tree and an in-place editor) stays in the control.
  if (event->type() == QEvent::FocusOut && QApplication::focusWidget() &&
      isAncestorOf(QApplication::focusWidget())) {
    // Returning false passes the event on without the control's own focus-out handling.
    return false;
  }
  return WinControl::FilterEvent(watched, event);
}

void TreeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The Qt tree always fills the whole control.
  tree_->setGeometry(rect());
}

TOOLKIT_REGISTER_CLASS(TreeView, "TTreeView");

namespace {
// Registers the node and node list class names when the program starts; the constant itself is
// never read.
[[maybe_unused]] const bool class_names = [] {
  RegisterClassName("TTreeNode", &TreeNode::staticMetaObject);
  RegisterClassName("TTreeNodes", &TreeNodes::staticMetaObject);
  return true;
}();
}  // namespace

}  // namespace toolkit
