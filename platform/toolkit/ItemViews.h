// What the toolkit's item views share (the list view, the tree view and the list box), for this
// layer only: the count that tells the program's changes of a Qt view from the user's, the
// selection shown or hidden while the view has no focus, and in-place editing that asks first.
#pragma once

#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;

namespace toolkit::detail {

// Counts a change the program makes to a Qt view for as long as it lives, so that what the view
// reports meanwhile is not taken for the user's doing.
class Syncing {
 public:
  explicit Syncing(int& count) : count_(count) { ++count_; }
  ~Syncing() { --count_; }
  Syncing(const Syncing&) = delete;
  Syncing& operator=(const Syncing&) = delete;

 private:
  int& count_;
};

// While the view has no focus its selection shows in the highlight colours, or (`hide`) not at
// all, as the desktop's HideSelection does.
void ShowSelectionWithoutFocus(QAbstractItemView* view, bool hide);

// In-place editing: an editor is made only when `mayEdit` allows it for the item (the control
// asks its OnEditing there, inside its dispatch); `editing` counts the editors open.
class EditingDelegate : public QStyledItemDelegate {
 public:
  EditingDelegate(QObject* parent, std::function<bool(const QModelIndex&)> mayEdit, int& editing)
      : QStyledItemDelegate(parent), may_edit_(std::move(mayEdit)), editing_(editing) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

 private:
  std::function<bool(const QModelIndex&)> may_edit_;
  int& editing_;
};

}  // namespace toolkit::detail
