// Popup menus: every control's PopupMenu, shown on the user's context-menu request over the
// control (a right click, the menu key, Shift+F10).
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

#include "toolkit/Control.h"
#include "toolkit/Menus.h"

namespace toolkit {

PopupMenu* Control::GetPopupMenu() const {
  return qobject_cast<PopupMenu*>(popup_menu_.data());
}

void Control::SetPopupMenu(PopupMenu* menu) {
  popup_menu_ = menu;
}

bool Control::ContextMenuRequested(QObject*, QEvent* event) {
  // Without a menu of its own the control leaves the request to its widget's own menu (an edit's
  // standard menu), and Qt hands it on to the parents after that.
  PopupMenu* menu = GetPopupMenu();
  if (!menu) return false;
  // With one, nothing else shows: not the widget's own menu, not a parent's, and not the menu a
  // second time when the window system asks again for a key that asked already.
  event->accept();
  if (!menu->AutoPopup() || menu->QtMenu()->isVisible()) return true;
  const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
  Dispatch([&] {
    menu->SetPopupComponent(this);
    menu->Popup(at.x(), at.y());
  });
  return true;
}

void WinControl::RequestContextMenu(QObject* watched) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return;
  // At the text cursor, where Qt puts a menu the keyboard asked for; the corner of a control
  // without one.
  QPoint pos = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
  if (!widget->rect().contains(pos)) pos = QPoint(0, 0);
  QContextMenuEvent request(QContextMenuEvent::Keyboard, pos, widget->mapToGlobal(pos));
  QCoreApplication::sendEvent(widget, &request);
}

}  // namespace toolkit
