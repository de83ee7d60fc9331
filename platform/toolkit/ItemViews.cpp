/*
 * Sets the colours a view's selection shows while it lacks focus, and gives in-place editing a
 * delegate that opens an editor only when its callback allows it and counts the editors open.
 */
#include "toolkit/ItemViews.h"

#include <QAbstractItemView>
#include <QApplication>
#include <algorithm>

namespace toolkit::detail {

void ShowSelectionWithoutFocus(QAbstractItemView* view, bool hide) {
  QPalette p = view->palette();
  const QPalette base = QApplication::palette();
  if (hide) {
    // Hiding paints the inactive selection in the view's own base and text colours, so selected
    // rows look unselected once focus leaves.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Base));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::Text));
  } else {
    // Restored from the application palette, because an earlier hide overwrote the view's own
    // inactive colours.
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               base.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               base.color(QPalette::Active, QPalette::HighlightedText));
  }
  view->setPalette(p);
}

QWidget* EditingDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  // An empty callback or a refusal opens no editor and leaves the count untouched.
  if (!may_edit_ || !may_edit_(index)) return nullptr;
  ++editing_;
  return QStyledItemDelegate::createEditor(parent, option, index);
}

void EditingDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  // Clamped at 0, so a destroy without a matching create never makes the count negative.
  editing_ = std::max(0, editing_ - 1);
  QStyledItemDelegate::destroyEditor(editor, index);
}

}  // namespace toolkit::detail
