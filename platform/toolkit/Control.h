// Controls: Qt widgets that are components, with the properties and events the module uses.
//
// A control class derives from a Qt widget class first and from `Control` (a control that never
// takes the focus, such as a label) or `WinControl` (a windowed control that takes the focus and
// the keyboard) second:
//
//   class Edit : public QLineEdit, public WinControl {
//     Q_OBJECT
//     Q_PROPERTY(std::string Text READ Text WRITE SetText)   // what this class publishes
//     ...
//   };
//   Edit::Edit(Component* owner) : QLineEdit(BornParentWidget()), WinControl(this, owner) {}
//
// A class whose SetParent puts its widget in the parent's widget gives its Qt base the widget
// BornParentWidget answers (toolkit/Component.h), so that a control the form loader makes is
// born where it goes; a class that keeps its widget elsewhere (a menu item) passes null.
//
// The mixins publish what every control has (their Q_GADGET properties): Name, Tag, Left, Top,
// Width, Height, Enabled, Visible, Hint, ShowHint, Cursor, Align, Font, ParentFont, PopupMenu and
// the click, double-click and mouse events; WinControl adds TabOrder, TabStop and the enter, exit
// and key events. Caption or Text, Color and the other properties are published per class, as
// the desktop toolkit does, from the storage and accessors the mixin offers.
//
// Texts are the module's 8-bit texts; `ToScreen` and `FromScreen` convert them through the code
// page of the control's font character set, and a control shows its texts again when the font
// changes (`FontChanged`).
//
// Qt events feed the handlers through the mixin's event filter: focus in and out become
// `DoEnter`/`DoExit` (OnEnter/OnExit; the leaving control's exit runs before the next control's
// enter, and containers are entered and left around the controls they hold), keys become
// `KeyDown`/`KeyPress`/`KeyUp` (the form sees them first when its KeyPreview is set, and a handler
// that sets the key to 0 consumes it; KeyPress sees the one-byte characters, texts typed through an
// input method go to the widget directly; key codes in toolkit/KeyCodes.h), mouse buttons become
// `MouseDown`/`MouseUp`/`Click`/`DblClick`. Each of these is virtual, so a derived control adds
// behaviour by overriding it and calling the base. An exception a handler throws during such a
// dispatch is shown in an error dialog (toolkit/Dialogs.h); nothing escapes a Qt event handler.
//
// A control whose PopupMenu is set shows it when the user asks for the context menu over it: a
// right click, the menu key or Shift+F10 while it has the focus (after the key handlers, which may
// consume the key). A control without one leaves the request to its widget's own menu (an edit's
// standard menu) or to its parent's popup menu.
//
// Inner widgets of a composite control (an edit inside a spin edit, a view's viewport) report to
// it through `FeedEventsFrom`; when the control goes, it unhooks them itself before its widget
// and they are destroyed, so no event, signal or lookup of theirs reaches a half-destroyed control.
//
// Requests: `Perform` hands a message to `WndProc` at once (a sent request); `PostMessage`
// queues it and `WndProc` runs after the current handler has returned. Every control has a
// window handle, an integer by which other parts of the process reach it.
//
// The mixins' code is split by concern: Control.cpp (construction, parents, bounds, texts, fonts
// and the event filter that routes Qt's events), ControlKeys.cpp (key translation and the key
// events), ControlMouse.cpp, ControlFocus.cpp (focus and tab order), ControlAlign.cpp,
// ControlHandles.cpp (the window-handle table), ControlMessages.cpp (sent and posted messages),
// ControlCursors.cpp and ControlPopup.cpp (the popup menu).
#pragma once

#include <QPalette>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Component.h"
#include "toolkit/Events.h"
#include "toolkit/Graphics.h"
#include "toolkit/KeyCodes.h"

class QWidget;
class QEvent;
class QKeyEvent;

// The PopupMenu property's type, for the meta-object of the mixin.
Q_MOC_INCLUDE("toolkit/Menus.h")

namespace toolkit {

class Control;
class WinControl;
class Form;
class PopupMenu;

// A window message: sent with `Perform`/`SendMessage`, queued with `PostMessage`.
struct Message {
  unsigned Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

// A control carried in a message parameter (the lookup request carries the control that asks).
// Always go through these two: a control's address as a Control is not its widget's address.
inline std::intptr_t ControlParam(Control* control) {
  return reinterpret_cast<std::intptr_t>(control);
}
inline Control* ParamControl(std::intptr_t param) {
  return reinterpret_cast<Control*>(param);
}

inline constexpr unsigned WM_MOVE = 0x0003;
inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_USER = 0x0400;
// The toolkit's own messages: a form hears CM_FOCUSCHANGED (LParam: the control, see
// ControlParam) after every focus change; CM_RELEASE destroys a form once the current handler
// has returned.
inline constexpr unsigned CM_FOCUSCHANGED = 0xB000 + 7;
inline constexpr unsigned CM_RELEASE = 0xB000 + 33;

class Control : public Component {
  Q_GADGET
  Q_PROPERTY(int Left READ Left WRITE SetLeft)
  Q_PROPERTY(int Top READ Top WRITE SetTop)
  Q_PROPERTY(int Width READ Width WRITE SetWidth)
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
  Q_PROPERTY(std::string Hint READ Hint WRITE SetHint)
  Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
  Q_PROPERTY(toolkit::TCursor Cursor READ Cursor WRITE SetCursor)
  Q_PROPERTY(TAlign Align READ Align WRITE SetAlign)
  Q_PROPERTY(toolkit::Font* Font READ Font WRITE SetFont)
  Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
  Q_PROPERTY(toolkit::PopupMenu* PopupMenu READ GetPopupMenu WRITE SetPopupMenu)
  Q_PROPERTY(toolkit::NotifyEvent OnClick MEMBER FOnClick)
  Q_PROPERTY(toolkit::NotifyEvent OnDblClick MEMBER FOnDblClick)
  Q_PROPERTY(toolkit::MouseEvent OnMouseDown MEMBER FOnMouseDown)
  Q_PROPERTY(toolkit::MouseEvent OnMouseUp MEMBER FOnMouseUp)
  Q_PROPERTY(toolkit::MouseMoveEvent OnMouseMove MEMBER FOnMouseMove)

 public:
  enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
  Q_ENUM(TAlign)
  enum TAlignment { taLeftJustify, taRightJustify, taCenter };
  Q_ENUM(TAlignment)

  // `self` is the control's own widget (the Qt base of the derived class).
  Control(QWidget* self, Component* owner);
  ~Control() override;

  QObject* Object() override;
  const QMetaObject* MixinMetaObject() const override { return &staticMetaObject; }
  QWidget* Widget() const { return self_; }

  // The visual parent; setting it moves the widget there (a control without a parent is not
  // shown). A parent is always a windowed control.
  WinControl* Parent() const { return parent_; }
  virtual void SetParent(WinControl* parent);
  // The form the control sits on (walking the parents), or null.
  Form* ParentForm() const;

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  virtual void SetBounds(int left, int top, int width, int height);
  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  // The control's own visibility flag (its parents may still hide it).
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible on the screen: the control and all its parents are visible and the window is shown.
  bool Showing() const;

  const std::string& Hint() const { return hint_; }
  void SetHint(std::string hint);
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool show) { show_hint_ = show; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  toolkit::Font* Font() const { return font_.get(); }
  // Copies the values of `font` (the control keeps its own Font object).
  void SetFont(toolkit::Font* font);
  // While set, the control takes its parent's font; changing the Font clears it. A control made
  // by the form loader starts with its owner window's font, which it would take on its parent.
  bool ParentFont() const { return parent_font_; }
  void SetParentFont(bool parentFont);

  // The menu shown on the user's context-menu request (see the header comment); null for none.
  // A menu that is destroyed leaves the property null.
  toolkit::PopupMenu* GetPopupMenu() const;
  void SetPopupMenu(toolkit::PopupMenu* menu);

  // Colour of the control's face (published by the classes that have one).
  TColor Color() const { return color_; }
  void SetColor(TColor color);

  // The control's caption or text (published as Caption or Text by each class).
  const std::string& GetText() const { return text_; }
  void SetTextValue(std::string text);

  // The code page of the font's character set and the conversions through it.
  int CodePage() const;
  QString ToScreen(std::string_view text) const;
  std::string FromScreen(const QString& text) const;
  // Width and height in pixels of a text in the control's font.
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;

  void BringToFront();
  void SendToBack();
  // Repaints at once / at the next paint.
  void Repaint();
  void Invalidate();

  // The window handle by which others reach this control (SendMessage, PostMessage,
  // RepaintWindow).
  int Handle() const;
  // A sent request: WndProc runs now; answers the message's Result.
  std::intptr_t Perform(unsigned msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
  // Handles a message. The base ignores every message; forms close on WM_CLOSE.
  virtual void WndProc(Message& message);

  // Fires OnClick (exceptions of the handler pass to the caller).
  virtual void Click();
  virtual void DblClick();

  // Enter, Esc and the like that the focused control left unused reach every control of the form
  // (a default button clicks on Enter, a cancel button on Esc); true when the control used it.
  virtual bool DialogKey(Word key, ShiftState shift);

 protected:
  virtual void MouseDown(TMouseButton button, ShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, ShiftState shift, int x, int y);
  virtual void MouseMove(ShiftState shift, int x, int y);

  // Shows the texts again after a font change (code page) and applies the font to the widget;
  // derived classes override it to refresh their own texts and call the base.
  virtual void FontChanged();
  // Applies Color to the widget: the default paints the widget's background.
  virtual void ColorChanged();
  // For a control whose colour follows its parent's by design (a label with ParentColor): it no
  // longer counts as showing a colour of its own through the palette it inherits.
  void FollowParentColour() { colour_inherited_ = false; }
  // Shows or hides a widget of the control, leaving alone a child widget that shows already or
  // will with its parent.
  static void ShowWidget(QWidget* widget, bool visible);
  // Shows Color as the base colour (an edit's field, a list's background) of `widget`, the
  // control's widget or one inside it, in every colour group, so that a disabled edit keeps its
  // colour. While the control is enabled and the widget inherits that base already (an edit in
  // clWindow), the widget needs no palette of its own: ColorChanged runs again to give it one
  // when the control is disabled, or moved where the inherited base is another.
  void ShowBaseColour(QWidget* widget);
  // Shows the caption or text after SetTextValue (derived classes put it into their widget).
  virtual void TextChanged() {}
  // Every Qt event of the widget (and of inner widgets fed with FeedEventsFrom) passes here
  // first; returning true consumes it. Derived classes rarely need more than the virtual
  // event methods above.
  virtual bool FilterEvent(QObject* watched, QEvent* event);
  // Inner widgets of a composite control report their focus, key, mouse and context-menu events
  // as this control's (ControlOf answers the control for them). The control unhooks them when
  // it is destroyed: its destructor needs no guard of its own against their events.
  void FeedEventsFrom(QWidget* inner);
  // Whether a left-button release inside the control counts as a click (true for controls
  // without a click signal of their own; buttons and check boxes click from their signals).
  void SetClickOnMouseUp(bool click) { click_on_mouse_up_ = click; }
  // Runs `call` as an event dispatch: exceptions become an error dialog.
  static void Dispatch(const std::function<void()>& call);

  NotifyEvent FOnClick;
  NotifyEvent FOnDblClick;
  MouseEvent FOnMouseDown;
  MouseEvent FOnMouseUp;
  MouseMoveEvent FOnMouseMove;

 private:
  friend class WinControl;
  friend class Form;
  friend class ControlEventFilter;
  // The concerns of FilterEvent, each in its own unit; true when the event was consumed.
  bool MouseEventArrived(QObject* watched, QEvent* event);  // ControlMouse.cpp
  bool IsFromChildControl(QObject* watched, QEvent* event) const;
  bool ContextMenuRequested(QObject* watched, QEvent* event);  // ControlPopup.cpp
  bool MessageArrived(QEvent* event);                          // ControlMessages.cpp
  // Stops the widget and the inner widgets from reaching this control.
  void Unhook();
  // This control as a windowed control, or null (the answer of a cast to WinControl, without
  // the cast: bounds and parents ask it for every control of a window).
  virtual WinControl* AsWinControl() { return nullptr; }
  void ParentFontChanged();
  void RequestAlign();
  // The widget's own palette with Window in the control's colour.
  void SetOwnWindowColour(const QColor& color);
  // Controls at or below `widget` that show their colour through an inherited palette and no
  // longer get it there take a palette of their own.
  static void KeepInheritedColours(QWidget* widget);
  // The same for the widgets inside `widget`.
  static void KeepInheritedColoursBelow(QWidget* widget);
  // Gives the widgets that showed their base colour through the inherited palette one of their
  // own (ColorChanged again), when `now` says the inherited one no longer does.
  void KeepInheritedBase(bool now);

  QWidget* self_;
  WinControl* parent_ = nullptr;
  std::unique_ptr<toolkit::Font> font_;
  std::string text_;
  std::string hint_;
  TColor color_ = clBtnFace;
  TCursor cursor_ = crDefault;
  TAlign align_ = alNone;
  bool enabled_ = true;
  bool visible_ = true;
  bool show_hint_ = false;
  bool parent_font_ = true;
  bool assigning_parent_font_ = false;
  // The colour is shown through the palette the widget inherits, which has it already (see
  // ColorChanged).
  bool colour_inherited_ = false;
  // A widget of the control shows its base colour through the palette it inherits (see
  // ShowBaseColour); while ColorChanged runs for that reason, base_forced_ asks for palettes.
  bool base_inherited_ = false;
  bool base_forced_ = false;
  bool click_on_mouse_up_ = true;
  std::vector<QPointer<QWidget>> inner_widgets_;
  QPointer<QWidget> popup_menu_;
  mutable int handle_ = 0;
};

class WinControl : public Control {
  Q_GADGET
  Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
  Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
  Q_PROPERTY(toolkit::NotifyEvent OnEnter MEMBER FOnEnter)
  Q_PROPERTY(toolkit::NotifyEvent OnExit MEMBER FOnExit)
  Q_PROPERTY(toolkit::KeyEvent OnKeyDown MEMBER FOnKeyDown)
  Q_PROPERTY(toolkit::KeyPressEvent OnKeyPress MEMBER FOnKeyPress)
  Q_PROPERTY(toolkit::KeyEvent OnKeyUp MEMBER FOnKeyUp)

 public:
  WinControl(QWidget* self, Component* owner);
  ~WinControl() override;
  const QMetaObject* MixinMetaObject() const override { return &staticMetaObject; }

  void SetParent(WinControl* parent) override;

  // Child controls in their stacking order (the last is in front).
  int ControlCount() const;
  Control* Controls(int index) const;
  std::vector<Control*> ControlList() const;

  // Position among the parent's windowed children in tab order (from 0); setting moves the
  // control there (values beyond the end put it last; negative values are ignored).
  int TabOrder() const;
  void SetTabOrder(int order);
  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool tabStop) { tab_stop_ = tabStop; }
  // The windowed children in tab order.
  const std::vector<WinControl*>& TabList() const { return tab_list_; }
  // This control's windowed descendants in tab order, depth first.
  void GetTabOrderList(std::vector<WinControl*>& list) const;

  // The control and its parents up to the form are visible and enabled.
  virtual bool CanFocus() const;
  // Gives the control the focus (at once when its window is active, otherwise when the window
  // becomes active). Raises Error "Cannot focus a disabled or invisible window" when CanFocus
  // is false.
  virtual void SetFocus();
  bool Focused() const;
  // Whether the control keeps a dialog key for itself: Tab (otherwise it moves the focus to the
  // next control), Enter and Esc (otherwise default and cancel buttons get them first). A memo
  // keeps Enter, a grid being edited keeps Tab.
  virtual bool WantsKey(Word key, ShiftState shift) const;
  // The keyboard moved the focus away from `before` (null: from nowhere): the window shows the
  // focus frames of its controls from now on, as after Tab in any desktop window. Key handling
  // calls it; an accelerator that focuses a control calls it too.
  static void KeyboardMovedFocus(QWidget* before);

 protected:
  virtual void DoEnter();
  virtual void DoExit();
  // The key events of the focused control; the form's key preview has run before.
  virtual void KeyDown(Word& key, ShiftState shift);
  virtual void KeyPress(char& key);
  virtual void KeyUp(Word& key, ShiftState shift);
  bool FilterEvent(QObject* watched, QEvent* event) override;
  // Lays out the aligned children (alTop, alBottom, alLeft, alRight, then alClient).
  void AlignControls();

  NotifyEvent FOnEnter;
  NotifyEvent FOnExit;
  KeyEvent FOnKeyDown;
  KeyPressEvent FOnKeyPress;
  KeyEvent FOnKeyUp;

 private:
  friend class Control;
  friend class Form;
  WinControl* AsWinControl() override { return this; }
  bool FocusEventArrived(QEvent* event);            // ControlFocus.cpp
  bool HandleKey(QObject* watched, QEvent* event);  // ControlKeys.cpp
  bool HandleKeyOf(QObject* watched, QKeyEvent* event);
  // Asks the focused widget for its context menu, as a right click on it would.
  void RequestContextMenu(QObject* watched);  // ControlPopup.cpp
  std::vector<WinControl*> tab_list_;
  bool tab_stop_ = false;
  bool entered_ = false;
  bool aligning_ = false;
  // Set once a child with an Align other than alNone has been placed here (never cleared: a
  // child that stops aligning or leaves only costs a pass that moves nothing).
  bool has_aligned_children_ = false;
};

// The control behind a Qt object (or behind an inner widget fed to it), or null.
Control* ControlOf(QObject* object);

// A component as one of the control mixins (Control, WinControl), or null: its mixin meta-object
// says which it is, without a cast across its class hierarchy.
template <class T>
T* MixinCast(Component* component) {
  const QMetaObject* mixin = component ? component->MixinMetaObject() : nullptr;
  return mixin && mixin->inherits(&T::staticMetaObject) ? static_cast<T*>(component) : nullptr;
}

// Window handles of the process.
// The control of a handle, or null when no live control has it.
Control* FindControl(int handle);
// A handle for any widget of the process (the host gives its own window this way).
int WindowHandle(QWidget* widget);
// Asks the window of a handle to repaint at once; false for an unknown handle.
bool RepaintWindow(int handle);
// Sends (handled before returning) or posts (handled after the current handler) a message to the
// control of a handle; unknown handles are ignored (SendMessage answers 0, PostMessage false).
std::intptr_t SendMessage(int handle, unsigned msg, std::intptr_t wParam = 0,
                          std::intptr_t lParam = 0);
bool PostMessage(int handle, unsigned msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0);

// The Qt cursor shape of a cursor value.
Qt::CursorShape CursorShape(TCursor cursor);

// Processes the pending window messages and events.
void ProcessMessages();

}  // namespace toolkit
