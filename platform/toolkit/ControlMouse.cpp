// Mouse: the mouse events of every control (MouseDown, MouseUp, MouseMove, Click, DblClick) from
// Qt's mouse events on its widget and inner widgets.
#include <QMouseEvent>
#include <QWidget>

#include "toolkit/Control.h"

namespace toolkit {
namespace {

// Any button other than right or middle reads as mbLeft, including the Qt::NoButton that a move or
// a release without a button carries.
TMouseButton MouseButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return mbRight;
    case Qt::MiddleButton:
      return mbMiddle;
    default:
      return mbLeft;
  }
}

}  // namespace

void Control::MouseDown(TMouseButton button, ShiftState shift, int x, int y) {
  FOnMouseDown(this, button, shift, x, y);
}

void Control::MouseUp(TMouseButton button, ShiftState shift, int x, int y) {
  FOnMouseUp(this, button, shift, x, y);
}

void Control::MouseMove(ShiftState shift, int x, int y) {
  FOnMouseMove(this, shift, x, y);
}

// Returns true when a widget of another control lies between the widget under the cursor and the
// watched widget; if childAt finds no child, the loop does not run and the event counts as the
// control's own.
bool Control::IsFromChildControl(QObject* watched, QEvent* event) const {
  // Qt hands an unused mouse event on to the parents; the child control has seen it already.
  auto* widget = qobject_cast<QWidget*>(watched);
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (!widget) return false;
  QWidget* hit = widget->childAt(mouse->position().toPoint());
  for (QWidget* w = hit; w && w != widget; w = w->parentWidget()) {
    if (Control* c = ControlOf(w); c && c != this) return true;
  }
  return false;
}

bool Control::MouseEventArrived(QObject* watched, QEvent* event) {
  if (IsFromChildControl(watched, event)) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  QPoint pos = mouse->position().toPoint();
  // Inner widgets are watched too, so their positions are mapped into self_'s coordinates: an
  // inner widget at (4, 3) clicked at (10, 10) reports (14, 13).
  if (watched != self_) {
    if (auto* inner = qobject_cast<QWidget*>(watched)) pos = inner->mapTo(self_, pos);
  }
  const ShiftState shift = ShiftOf(mouse->modifiers(), mouse->buttons());
  const TMouseButton button = MouseButtonOf(mouse->button());
  if (event->type() == QEvent::MouseButtonPress) {
    Dispatch([&] { MouseDown(button, shift, pos.x(), pos.y()); });
  } else if (event->type() == QEvent::MouseButtonRelease) {
    Dispatch([&] { MouseUp(button, shift, pos.x(), pos.y()); });
    // Click follows only a left release that ends inside the control's own rectangle, and only
    // where click_on_mouse_up_ is set.
    if (click_on_mouse_up_ && mouse->button() == Qt::LeftButton && self_->rect().contains(pos)) {
      Dispatch([&] { Click(); });
    }
  } else if (event->type() == QEvent::MouseButtonDblClick) {
    Dispatch([&] { DblClick(); });
  } else if (FOnMouseMove.Code) {
    Dispatch([&] { MouseMove(shift, pos.x(), pos.y()); });
  }
  // Every branch returns false, so the event stays unconsumed.
  return false;
}

}  // namespace toolkit
