#include "toolkit/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#include "toolkit/Dialogs.h"

namespace toolkit {

Form::Form(Component* owner) : QWidget(nullptr), WinControl(this, owner) {
  visible_ = false;
  setFocusPolicy(Qt::NoFocus);
  setGeometry(0, 0, 320, 240);
  ColorChanged();
  ApplyWindowFlags();
}

Form::~Form() {
  // The components go while the form is still a whole form.
  DestroyComponents();
}

void Form::BeforeDestruction() {
  if (destroy_fired_) return;
  destroy_fired_ = true;
  // A window freed while on the screen is hidden first (OnHide), as a desktop form is when the
  // user closes it and it frees itself.
  if (isVisible()) SetVisible(false);
  Dispatch([this] { FOnDestroy(this); });
}

namespace {

// A window with a dialog, single or tool-window border cannot be resized by the user: it keeps
// the size the program gives it.
bool FixedSizeBorder(Form::TFormBorderStyle style) {
  return style == Form::bsDialog || style == Form::bsSingle || style == Form::bsToolWindow;
}

void FreeSize(QWidget* widget) {
  widget->setMinimumSize(0, 0);
  widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

}  // namespace

void Form::SetBounds(int left, int top, int width, int height) {
  const bool fixed = FixedSizeBorder(border_style_);
  if (fixed) FreeSize(this);
  setGeometry(left, top, std::max(0, width), std::max(0, height));
  if (fixed) setFixedSize(size());
  AlignControls();
  placed_ = placed_ || isVisible();
}

void Form::SetParent(WinControl* parent) {
  Control::SetParent(parent);
}

void Form::SetVisible(bool visible) {
  visible_ = visible;
  if (visible) {
    if (!placed_) PlaceOnScreen();
    show();
  } else {
    hide();
  }
}

void Form::Show() {
  SetVisible(true);
  raise();
  activateWindow();
}

void Form::PlaceOnScreen() {
  placed_ = true;
  if (position_ == poDesigned || position_ == poDefaultSizeOnly) return;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  move(area.center() - QPoint(width() / 2, height() / 2));
}

void Form::SetBorderStyle(TFormBorderStyle style) {
  border_style_ = style;
  ApplyWindowFlags();
}

void Form::SetBorderIcons(TBorderIcons icons) {
  border_icons_ = icons;
  ApplyWindowFlags();
}

void Form::ApplyWindowFlags() {
  Qt::WindowFlags flags = border_style_ == bsDialog ? Qt::Dialog : Qt::Window;
  if (border_style_ == bsNone) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (border_icons_.testFlag(biSystemMenu))
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (border_icons_.testFlag(biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
    if (border_icons_.testFlag(biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
    if (border_icons_.testFlag(biHelp)) flags |= Qt::WindowContextHelpButtonHint;
    if (border_style_ == bsToolWindow || border_style_ == bsSizeToolWin) flags |= Qt::Tool;
  }
  const bool shown = isVisible();
  setWindowFlags(flags);
  if (FixedSizeBorder(border_style_)) {
    setFixedSize(size());
  } else {
    FreeSize(this);
  }
  if (shown) show();
}

Form::TWindowState Form::WindowState() const {
  if (isMinimized()) return wsMinimized;
  if (isMaximized()) return wsMaximized;
  return wsNormal;
}

void Form::SetWindowState(TWindowState state) {
  switch (state) {
    case wsMinimized:
      setWindowState(Qt::WindowMinimized);
      break;
    case wsMaximized:
      setWindowState(Qt::WindowMaximized);
      break;
    case wsNormal:
      setWindowState(Qt::WindowNoState);
      break;
  }
}

WinControl* Form::ActiveControl() const {
  return active_control_;
}

void Form::SetActiveControl(WinControl* control) {
  if (control == this) control = nullptr;
  if (control && control->ParentForm() != this) {
    throw Error("Invalid control for the window's active control");
  }
  active_control_ = control;
  if (control && isVisible() && control->CanFocus()) control->SetFocus();
}

namespace {
bool Contains(WinControl* container, WinControl* control) {
  return container == control || container->Widget()->isAncestorOf(control->Widget());
}
}  // namespace

void Form::ExitTowards(WinControl* target) {
  while (entered_control_ && !(target && Contains(entered_control_, target))) {
    WinControl* leaving = entered_control_;
    WinControl* container = leaving->Parent() == this ? nullptr : leaving->Parent();
    entered_control_ = container;
    Dispatch([leaving] { leaving->DoExit(); });
    // A handler that moved the focus has had its own focus events do the rest.
    if (entered_control_ != container) return;
  }
}

void Form::EnterControl(WinControl* control) {
  if (entered_control_ == control) return;
  ExitTowards(control);
  std::vector<WinControl*> chain;
  for (WinControl* c = control; c && c != this && c != entered_control_; c = c->Parent()) {
    chain.push_back(c);
  }
  active_control_ = control;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    WinControl* entering = *it;
    entered_control_ = entering;
    Dispatch([entering] { entering->DoEnter(); });
    if (entered_control_ != entering) return;
  }
  Dispatch([this, control] { Perform(CM_FOCUSCHANGED, 0, ControlParam(control)); });
}

QWidget* Form::ActiveControlWidget() const {
  return active_control_ ? active_control_->Widget() : nullptr;
}

void Form::SetActiveControlWidget(QWidget* widget) {
  SetActiveControl(dynamic_cast<WinControl*>(ControlOf(widget)));
}

namespace {

// A control that is no windowed control but takes the focus by Tab (a speed button beside its
// edit, the arrow button beside OK).
bool TakesTabFocus(Control* control) {
  return MixinCast<WinControl>(control) == nullptr &&
         (control->Widget()->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// The controls of `parent` that take the focus by Tab without being windowed controls, each
// after the windowed control created before it on the same parent (an edit's lookup button
// follows the edit), or first when none was: the answer holds those following `control` (null:
// those that come first).
std::vector<Control*> FollowersOf(WinControl* parent, WinControl* control) {
  std::vector<Control*> followers;
  WinControl* previous = nullptr;
  for (Control* child : parent->ControlList()) {
    if (WinControl* win = MixinCast<WinControl>(child)) {
      previous = win;
    } else if (previous == control && TakesTabFocus(child)) {
      followers.push_back(child);
    }
  }
  return followers;
}

// The stops in tab order below `parent`, depth first: each windowed control, the stops inside
// it, then the speed buttons that go with it.
void AppendTabStops(WinControl* parent, std::vector<Control*>& list) {
  for (Control* c : FollowersOf(parent, nullptr)) list.push_back(c);
  for (WinControl* w : parent->TabList()) {
    list.push_back(w);
    AppendTabStops(w, list);
    for (Control* c : FollowersOf(parent, w)) list.push_back(c);
  }
}

}  // namespace

void Form::SelectNext(WinControl* current, bool forward, bool checkTabStop) {
  MoveFocus(current ? current->Widget() : nullptr, forward, checkTabStop, false);
}

void Form::SelectNextWidget(QWidget* current, bool forward, bool checkTabStop) {
  MoveFocus(current, forward, checkTabStop, true);
}

void Form::MoveFocus(QWidget* current, bool forward, bool checkTabStop, bool speedButtons) {
  std::vector<Control*> list;
  AppendTabStops(this, list);
  if (!speedButtons) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](Control* c) { return MixinCast<WinControl>(c) == nullptr; }),
               list.end());
  }
  if (list.empty()) return;
  const int count = static_cast<int>(list.size());
  int start = -1;
  if (current) {
    auto it = std::find_if(list.begin(), list.end(),
                           [current](Control* c) { return c->Widget() == current; });
    if (it != list.end()) start = static_cast<int>(it - list.begin());
  }
  if (start < 0) start = forward ? count - 1 : 0;
  for (int step = 1; step <= count; ++step) {
    const int index = ((forward ? start + step : start - step) % count + count) % count;
    Control* candidate = list[static_cast<size_t>(index)];
    if (candidate->Widget() == current) break;
    if (WinControl* win = candidate->AsWinControl()) {
      if ((!checkTabStop || win->TabStop()) && win->CanFocus() &&
          win->Widget()->focusPolicy() != Qt::NoFocus) {
        win->SetFocus();
        return;
      }
    } else if (candidate->Showing() && candidate->Enabled() && candidate->Widget()->isEnabled() &&
               isActiveWindow()) {
      // A speed button on a disabled panel looks enabled of itself but takes no focus.
      candidate->Widget()->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      if (candidate->Widget()->hasFocus()) return;
    }
  }
}

namespace {
bool OfferDialogKey(WinControl* parent, Word key, ShiftState shift) {
  for (Control* child : parent->ControlList()) {
    if (child->DialogKey(key, shift)) return true;
    if (auto* win = dynamic_cast<WinControl*>(child); win && OfferDialogKey(win, key, shift)) {
      return true;
    }
  }
  return false;
}
}  // namespace

bool Form::BroadcastDialogKey(Word key, ShiftState shift) {
  return OfferDialogKey(this, key, shift);
}

bool Form::CloseQuery() {
  bool canClose = true;
  FOnCloseQuery(this, canClose);
  return canClose;
}

void Form::DoClose(TCloseAction& action) {
  FOnClose(this, action);
}

void Form::Close() {
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  switch (action) {
    case caHide:
      Hide();
      break;
    case caMinimize:
      SetWindowState(wsMinimized);
      break;
    case caFree:
      Release();
      break;
    case caNone:
      break;
  }
}

void Form::Release() {
  PostMessage(Handle(), CM_RELEASE);
}

void Form::PostClose() {
  PostMessage(Handle(), WM_CLOSE);
}

void Form::SetModalResult(int result) {
  modal_result_ = result;
  if (modal_ && result != mrNone && modal_end_) modal_end_();
}

int Form::ShowModal() {
  if (modal_ || isVisible()) throw Error("Cannot make a visible window modal");
  modal_ = true;
  modal_result_ = mrNone;
  TCloseAction action = caHide;
  // A handler may free the form during its own run (or in OnCloseQuery and OnClose): from then
  // on nothing of it may be touched, and the run answers what the runner last saw.
  QPointer<Form> self(this);
  int answered = mrNone;
  try {
    for (;;) {
      answered = CurrentModalRunner().Run(*this);
      if (!self) return answered == mrNone ? mrCancel : answered;
      if (modal_result_ == mrNone) modal_result_ = mrCancel;
      answered = modal_result_;
      action = caHide;
      const bool canClose = CloseQuery();
      if (!self) return answered;
      if (canClose) {
        DoClose(action);
        if (!self) return answered;
      } else {
        action = caNone;
      }
      // A refused close keeps a window on the screen running; a scripted run has no screen.
      if (action != caNone || !isVisible()) break;
      modal_result_ = mrNone;
    }
  } catch (...) {
    if (self) EndModalRun();
    throw;
  }
  EndModalRun();
  const int result = modal_result_;
  if (action == caFree) Release();
  return result;
}

void Form::EndModalRun() {
  modal_ = false;
  // Hidden first, then no longer modal: in the other order Qt would go on treating the hidden
  // window as the modal one and refuse all input to the windows behind it.
  SetVisible(false);
  if (isModal()) setWindowModality(Qt::NonModal);
}

void Form::WndProc(Message& message) {
  switch (message.Msg) {
    case WM_CLOSE:
      Close();
      break;
    case CM_RELEASE:
      Free(this);
      break;
    default:
      WinControl::WndProc(message);
  }
}

void Form::Loaded() {}

void Form::DoCreate() {
  Dispatch([this] { FOnCreate(this); });
}

void Form::DoShow() {
  FOnShow(this);
}
void Form::DoHide() {
  FOnHide(this);
}

void Form::TextChanged() {
  setWindowTitle(ToScreen(Caption()));
}

void Form::closeEvent(QCloseEvent* event) {
  // The window system's close button asks the form; the form decides what happens.
  event->ignore();
  Dispatch([this] { Close(); });
}

bool Form::FilterEvent(QObject* watched, QEvent* event) {
  if (watched == this) {
    switch (event->type()) {
      case QEvent::Show:
        // Un-minimising shows the window again without a change of Visible.
        if (!event->spontaneous()) Dispatch([this] { DoShow(); });
        break;
      case QEvent::Hide:
        if (event->spontaneous()) break;
        if (modal_ && modal_result_ == mrNone) SetModalResult(mrCancel);
        Dispatch([this] { DoHide(); });
        break;
      case QEvent::WindowActivate: {
        // A window that becomes active focuses its active control, or the first control in tab
        // order, before the window system picks one of its own.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != this) {
          if (active_control_ && active_control_->CanFocus()) {
            active_control_->Widget()->setFocus(Qt::ActiveWindowFocusReason);
          } else {
            SelectNext(nullptr, true, true);
          }
        }
        Dispatch([this] { FOnActivate(this); });
        break;
      }
      case QEvent::WindowDeactivate:
        Dispatch([this] { FOnDeactivate(this); });
        break;
      case QEvent::Resize: {
        const bool result = WinControl::FilterEvent(watched, event);
        Dispatch([this] {
          FOnResize(this);
          Perform(WM_SIZE);
        });
        return result;
      }
      case QEvent::Move:
        Dispatch([this] { Perform(WM_MOVE); });
        break;
      default:
        break;
    }
  }
  return WinControl::FilterEvent(watched, event);
}

namespace {
[[maybe_unused]] const bool registered = RegisterComponentClass<Form>("TForm");
}  // namespace

}  // namespace toolkit
