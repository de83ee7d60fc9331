// Alignment: controls with an Align other than alNone fill the edges of their parent in turn
// (top, bottom, left, right) and alClient takes what is left.
#include <QWidget>
#include <algorithm>

#include "toolkit/Control.h"

namespace toolkit {

void Control::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  RequestAlign();
}

void Control::RequestAlign() {
  if (!parent_) return;
  if (align_ != alNone) parent_->has_aligned_children_ = true;
  parent_->AlignControls();
}

void WinControl::AlignControls() {
  // Most containers never hold an aligned control: they are asked after every child, bound and
  // resize, and have nothing to place.
  if (aligning_ || !has_aligned_children_) return;
  aligning_ = true;
  QRect rest = Widget()->contentsRect();
  std::vector<Control*> children = ControlList();
  auto place = [&](Control::TAlign align, auto less) {
    std::vector<Control*> list;
    for (Control* c : children) {
      if (c->Align() == align && c->Visible()) list.push_back(c);
    }
    std::stable_sort(list.begin(), list.end(), less);
    for (Control* c : list) {
      QWidget* w = c->Widget();
      switch (align) {
        case alTop:
          w->setGeometry(rest.left(), rest.top(), rest.width(), w->height());
          rest.setTop(rest.top() + w->height());
          break;
        case alBottom:
          w->setGeometry(rest.left(), rest.bottom() + 1 - w->height(), rest.width(), w->height());
          rest.setBottom(rest.bottom() - w->height());
          break;
        case alLeft:
          w->setGeometry(rest.left(), rest.top(), w->width(), rest.height());
          rest.setLeft(rest.left() + w->width());
          break;
        case alRight:
          w->setGeometry(rest.right() + 1 - w->width(), rest.top(), w->width(), rest.height());
          rest.setRight(rest.right() - w->width());
          break;
        case alClient:
          w->setGeometry(rest);
          break;
        default:
          break;
      }
    }
  };
  place(alTop, [](Control* a, Control* b) { return a->Top() < b->Top(); });
  place(alBottom, [](Control* a, Control* b) { return a->Top() > b->Top(); });
  place(alLeft, [](Control* a, Control* b) { return a->Left() < b->Left(); });
  place(alRight, [](Control* a, Control* b) { return a->Left() > b->Left(); });
  place(alClient, [](Control*, Control*) { return false; });
  aligning_ = false;
}

}  // namespace toolkit
