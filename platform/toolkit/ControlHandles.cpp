// Window handles: the integers by which other parts of the process reach a control or a window
// (SendMessage, PostMessage, RepaintWindow, the host's own window).
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <map>

#include "toolkit/Control.h"

namespace toolkit {
namespace {

const char kHandleProperty[] = "qzlb27Handle";

struct HandleTable {
  std::map<int, QPointer<QWidget>> widgets;
  int next = 0x10000;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

QWidget* WidgetOfHandle(int handle) {
  auto& widgets = Handles().widgets;
  auto it = widgets.find(handle);
  if (it == widgets.end()) return nullptr;
  if (it->second.isNull()) {
    widgets.erase(it);
    return nullptr;
  }
  return it->second.data();
}

}  // namespace

int Control::Handle() const {
  if (handle_ == 0) handle_ = WindowHandle(self_);
  return handle_;
}

int WindowHandle(QWidget* widget) {
  if (!widget) return 0;
  const QVariant known = widget->property(kHandleProperty);
  if (known.isValid()) return known.toInt();
  HandleTable& table = Handles();
  const int handle = table.next;
  table.next += 4;
  table.widgets[handle] = widget;
  widget->setProperty(kHandleProperty, handle);
  return handle;
}

Control* FindControl(int handle) {
  return ControlOf(WidgetOfHandle(handle));
}

bool RepaintWindow(int handle) {
  QWidget* widget = WidgetOfHandle(handle);
  if (!widget) return false;
  widget->repaint();
  return true;
}

}  // namespace toolkit
