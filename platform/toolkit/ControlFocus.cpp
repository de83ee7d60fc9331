// Focus: which windowed control may take the focus, giving it, tab order, and the enter and exit
// events as the focus moves (the form runs the leaving control's exit before the next enter).
#include <QApplication>
#include <QFocusEvent>
#include <QWidget>
#include <algorithm>

#include "toolkit/Control.h"
#include "toolkit/Form.h"

namespace toolkit {

int WinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->tab_list_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void WinControl::SetTabOrder(int order) {
  if (!Parent() || order < 0) return;
  auto& list = Parent()->tab_list_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  const size_t at = std::min(static_cast<size_t>(order), list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

void WinControl::GetTabOrderList(std::vector<WinControl*>& list) const {
  for (WinControl* child : tab_list_) {
    list.push_back(child);
    child->GetTabOrderList(list);
  }
}

bool WinControl::CanFocus() const {
  const Form* form = ParentForm();
  for (const Control* control = this; control; control = control->Parent()) {
    if (control == form) break;
    if (!control->Visible() || !control->Enabled()) return false;
  }
  return form != nullptr || Visible();
}

void WinControl::SetFocus() {
  if (!CanFocus()) throw Error("Cannot focus a disabled or invisible window");
  Form* form = ParentForm();
  if (form && form != this) form->active_control_ = this;
  Widget()->setFocus(Qt::OtherFocusReason);
}

bool WinControl::Focused() const {
  return Widget()->hasFocus();
}

void WinControl::DoEnter() {
  FOnEnter(this);
}
void WinControl::DoExit() {
  FOnExit(this);
}

bool WinControl::FocusEventArrived(QEvent* event) {
  Form* form = ParentForm();
  if (event->type() == QEvent::FocusIn) {
    if (form && form != this) form->EnterControl(this);
    return false;
  }
  auto* focus = static_cast<QFocusEvent*>(event);
  // A window that only goes to the back (or opens a menu) leaves nothing.
  if (focus->reason() == Qt::ActiveWindowFocusReason || focus->reason() == Qt::PopupFocusReason) {
    return false;
  }
  if (!form || form == this || form->entered_control_ != this) return false;
  // Qt names the new focus before the old one hears of it. Focus taken by another window (a
  // dialog, a lookup window, a message box) leaves nothing either: the control is still the
  // window's own when the focus comes back, and its exit runs when the focus moves on to another
  // control of this window.
  QWidget* now = QApplication::focusWidget();
  if (now && now->window() != Widget()->window()) return false;
  // Containers that also hold the new control stay entered.
  auto* target = dynamic_cast<WinControl*>(ControlOf(now));
  if (target && target->ParentForm() != form) target = nullptr;
  form->ExitTowards(target);
  return false;
}

}  // namespace toolkit
