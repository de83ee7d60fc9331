// Tree view ("TTreeView"): nodes with a text and pictures, each under a parent or at the root,
// shown with buttons to expand and collapse them.
//
// TTreeView publishes Items (the nodes, TTreeNodes), Images (an image list: a node shows picture
// ImageIndex, or SelectedIndex while it is selected), Indent (19: pixels a level is indented),
// ShowButtons (True: the expand and collapse buttons), ShowRoot (True: root nodes have buttons
// and lines too), ReadOnly (False: the text of the selected node can be edited in place, by a
// click on it or F2), HideSelection (True: the selection is not shown while the tree has no
// focus), Color (clWindow) and the events below, plus the common windowed-control properties and
// events. A new tree view is 121 × 97.
//
//   OnChanging (Node, var AllowChange)      before another node is selected (by the user or the
//                                           program); the handler may refuse it
//   OnChange (Node)                         another node (or none) was selected
//   OnExpanding (Node, var AllowExpansion)  before a node is expanded; OnExpanded after
//   OnCollapsing (Node, var AllowCollapse)  before a node is collapsed; OnCollapsed after
//   OnEditing (Node, var AllowEdit)         before in-place editing of a text starts
//   OnEdited (Node, var S)                  after in-place editing: S is the new text; the
//                                           handler may change it (back to the old text)
//   OnAddition (Node)                       a node was added (with its text)
//   OnDeletion (Node)                       a node is about to be removed, its children after
//                                           it; all are still in the tree and can be read
//
// None of these run while the tree view is loading or being destroyed.
//
// TTreeNode publishes Text, ImageIndex (-1), SelectedIndex (-1), Expanded, Selected, and the read
// only Level (0 at the root), Count (children), Index (among its siblings) and AbsoluteIndex (in
// the order shown, counting collapsed nodes too); Data is a pointer the program keeps with the
// node. Nodes keep their identity while the tree changes.
//
// The nodes are a collection in the order they were created: "Items_2.Text" in a language pack
// reaches the third node created, as the code converter converts every node's text; Items(i)
// counts in the order shown. A form description's "Items = <item Text = "..." end ...>" makes
// root nodes.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Classes.h"
#include "toolkit/Control.h"
#include "toolkit/ImageList.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace toolkit {

class TreeView;
class TreeNodes;
class TreeNodeItem;

class TreeNode : public CollectionItem {
  Q_OBJECT
  Q_PROPERTY(std::string Text READ Text WRITE SetText)
  Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
  Q_PROPERTY(int SelectedIndex READ SelectedIndex WRITE SetSelectedIndex)
  Q_PROPERTY(bool Expanded READ Expanded WRITE SetExpanded)
  Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)
  Q_PROPERTY(int Level READ Level)
  Q_PROPERTY(int Count READ Count)
  Q_PROPERTY(int Index READ Index)
  Q_PROPERTY(int AbsoluteIndex READ AbsoluteIndex)

 public:
  explicit TreeNode(Collection* nodes);
  ~TreeNode() override;

  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int index);
  int SelectedIndex() const { return selected_index_; }
  void SetSelectedIndex(int index);
  // Expanding and collapsing ask OnExpanding / OnCollapsing first (a refusal keeps the state)
  // and tell OnExpanded / OnCollapsed after. A node without children stays as it is.
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool expanded);
  void Expand(bool recurse);
  void Collapse(bool recurse);
  // Whether this is the tree's selected node; selecting goes through OnChanging and OnChange.
  bool Selected() const;
  void SetSelected(bool selected);
  void* Data() const { return data_; }
  void SetData(void* data) { data_ = data; }

  TreeNode* Parent() const { return parent_; }
  int Level() const;
  // Children in order; Item(i) is null outside 0..Count-1.
  int Count() const { return static_cast<int>(children_.size()); }
  TreeNode* Item(int index) const;
  bool HasChildren() const { return !children_.empty(); }
  // Position among its siblings (the parent's children or the root nodes).
  int Index() const;
  int AbsoluteIndex() const;
  TreeNode* GetFirstChild() const { return Item(0); }
  TreeNode* GetLastChild() const { return Item(Count() - 1); }
  TreeNode* GetNextSibling() const;
  TreeNode* GetPrevSibling() const;
  // The next / previous node in the order shown (children before the next sibling); null at the
  // end.
  TreeNode* GetNext() const;
  TreeNode* GetPrev() const;

  TreeNodes* Owner() const { return nodes_; }
  TreeView* GetTreeView() const;
  // Removes the node with its children (OnDeletion for each).
  void Delete();
  void DeleteChildren();
  // Expands the parents and scrolls the node into sight.
  void MakeVisible();
  // Starts in-place editing of the text (false when the tree is read only or OnEditing refuses).
  bool EditText();

 private:
  friend class TreeNodes;
  friend class TreeView;
  const std::vector<TreeNode*>& Siblings() const;
  void ShowText();
  void ShowImage();

  TreeNodes* nodes_;
  TreeNode* parent_ = nullptr;
  std::vector<TreeNode*> children_;
  TreeNodeItem* item_ = nullptr;
  bool attached_ = false;
  std::string text_;
  int image_index_ = -1;
  int selected_index_ = -1;
  bool expanded_ = false;
  void* data_ = nullptr;
};

// How a new node is placed by the node it is given.
class TreeNodes : public Collection {
  Q_OBJECT
 public:
  explicit TreeNodes(TreeView* view);
  ~TreeNodes() override;

  // A new node with the text: after the last sibling of `sibling` (a root node when null).
  TreeNode* Add(TreeNode* sibling, std::string text);
  // Before the first sibling of `sibling`.
  TreeNode* AddFirst(TreeNode* sibling, std::string text);
  // The last / first child of `parent` (a root node when null).
  TreeNode* AddChild(TreeNode* parent, std::string text);
  TreeNode* AddChildFirst(TreeNode* parent, std::string text);
  // Just before `sibling` (the last root node when null).
  TreeNode* Insert(TreeNode* sibling, std::string text);
  // Removes the node with its children (OnDeletion for each, the node first); nothing for null
  // or a node of another tree.
  void Delete(TreeNode* node);
  // Removes every node.
  void Clear();

  // Node `index` in the order shown, collapsed ones counted; null outside 0..Count-1.
  TreeNode* Items(int index) const;
  TreeNode* operator[](int index) const { return Items(index); }
  TreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front(); }
  int RootCount() const { return static_cast<int>(roots_.size()); }
  TreeView* Owner() const { return view_; }

  // Groups changes: the tree is drawn once, at the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();

 private:
  friend class TreeNode;
  friend class TreeView;
  TreeNode* Make(TreeNode* parent, int position, std::string text);
  void Attach(TreeNode* node, TreeNode* parent, int position);
  // A node leaving the tree (its destructor): the links of its neighbours are mended, its
  // children become root nodes.
  void Unlink(TreeNode* node);
  // A node added through the collection itself (a form description) becomes the last root.
  void Reconcile();
  std::vector<TreeNode*>& ChildList(TreeNode* parent) {
    return parent ? parent->children_ : roots_;
  }

  TreeView* view_;
  std::vector<TreeNode*> roots_;
  bool adding_ = false;
  // Set while all nodes go at once: they leave their links alone.
  bool bulk_ = false;
  int update_count_ = 0;
};

using TVChangedEvent = Event<TreeNode*>;
using TVChangingEvent = Event<TreeNode*, bool&>;
using TVEditedEvent = Event<TreeNode*, std::string&>;

class TreeView : public QWidget, public WinControl {
  Q_OBJECT
  Q_PROPERTY(toolkit::TreeNodes* Items READ Items)
  Q_PROPERTY(toolkit::ImageList* Images READ Images WRITE SetImages)
  Q_PROPERTY(int Indent READ Indent WRITE SetIndent)
  Q_PROPERTY(bool ShowButtons READ ShowButtons WRITE SetShowButtons)
  Q_PROPERTY(bool ShowRoot READ ShowRoot WRITE SetShowRoot)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(bool HideSelection READ HideSelection WRITE SetHideSelection)
  Q_PROPERTY(toolkit::TColor Color READ Color WRITE SetColor)
  Q_PROPERTY(toolkit::TVChangingEvent OnChanging MEMBER FOnChanging)
  Q_PROPERTY(toolkit::TVChangedEvent OnChange MEMBER FOnChange)
  Q_PROPERTY(toolkit::TVChangingEvent OnExpanding MEMBER FOnExpanding)
  Q_PROPERTY(toolkit::TVChangedEvent OnExpanded MEMBER FOnExpanded)
  Q_PROPERTY(toolkit::TVChangingEvent OnCollapsing MEMBER FOnCollapsing)
  Q_PROPERTY(toolkit::TVChangedEvent OnCollapsed MEMBER FOnCollapsed)
  Q_PROPERTY(toolkit::TVChangingEvent OnEditing MEMBER FOnEditing)
  Q_PROPERTY(toolkit::TVEditedEvent OnEdited MEMBER FOnEdited)
  Q_PROPERTY(toolkit::TVChangedEvent OnAddition MEMBER FOnAddition)
  Q_PROPERTY(toolkit::TVChangedEvent OnDeletion MEMBER FOnDeletion)

 public:
  explicit TreeView(Component* owner);
  ~TreeView() override;

  TreeNodes* Items() const { return nodes_.get(); }
  ImageList* Images() const { return images_; }
  void SetImages(ImageList* images);
  int Indent() const { return indent_; }
  void SetIndent(int indent);
  bool ShowButtons() const { return show_buttons_; }
  void SetShowButtons(bool show);
  bool ShowRoot() const { return show_root_; }
  void SetShowRoot(bool show);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool readOnly);
  bool HideSelection() const { return hide_selection_; }
  void SetHideSelection(bool hide);

  // The selected node, or null; setting asks OnChanging and tells OnChange (null deselects).
  TreeNode* Selected() const { return selected_; }
  void SetSelected(TreeNode* node);
  // The node at a point of the control, or null.
  TreeNode* GetNodeAt(int x, int y) const;
  void FullExpand();
  void FullCollapse();
  bool IsEditing() const { return editing_ > 0; }

 protected:
  virtual bool CanChange(TreeNode* node);
  virtual void Change(TreeNode* node) { FOnChange(this, node); }
  virtual bool CanExpand(TreeNode* node);
  virtual void Expand(TreeNode* node) { FOnExpanded(this, node); }
  virtual bool CanCollapse(TreeNode* node);
  virtual void Collapse(TreeNode* node) { FOnCollapsed(this, node); }
  virtual bool CanEdit(TreeNode* node);
  virtual void Edit(TreeNode* node, std::string& text) { FOnEdited(this, node, text); }
  virtual void Added(TreeNode* node) { FOnAddition(this, node); }
  virtual void Delete(TreeNode* node) { FOnDeletion(this, node); }
  void FontChanged() override;
  void ColorChanged() override;
  bool FilterEvent(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  TVChangingEvent FOnChanging;
  TVChangedEvent FOnChange;
  TVChangingEvent FOnExpanding;
  TVChangedEvent FOnExpanded;
  TVChangingEvent FOnCollapsing;
  TVChangedEvent FOnCollapsed;
  TVChangingEvent FOnEditing;
  TVEditedEvent FOnEdited;
  TVChangedEvent FOnAddition;
  TVChangedEvent FOnDeletion;

 private:
  friend class TreeNode;
  friend class TreeNodes;
  friend class TreeViewDelegate;

  // Whether handlers may hear of changes now (not while loading or being destroyed).
  bool Telling() const;
  // Selects the node as the program or the user asks (through OnChanging and OnChange).
  void Select(TreeNode* node);
  // Shows the selected node in the Qt tree again without telling anyone.
  void ShowSelected();
  // After nodes were removed: the node Qt selected in their place (or none) is the selected one;
  // OnChange tells of it when it differs, or when the selected node was among those removed.
  void TakeQtSelection(bool selectionLeft);
  void ExpandedByUser(QTreeWidgetItem* item, bool expanded);
  void CurrentChangedByUser(QTreeWidgetItem* current);
  void EditedByUser(TreeNode* node, const QString& text);
  void ApplyButtons();
  void ApplyPalette();
  void ShowAllTexts();

  std::unique_ptr<TreeNodes> nodes_;
  QTreeWidget* tree_ = nullptr;
  QPointer<ImageList> images_;
  TreeNode* selected_ = nullptr;
  int indent_ = 19;
  bool show_buttons_ = true;
  bool show_root_ = true;
  bool read_only_ = false;
  bool hide_selection_ = true;
  // Set while the program changes the Qt tree: what Qt reports meanwhile is not the user's doing.
  int syncing_ = 0;
  int editing_ = 0;
};

}  // namespace toolkit
