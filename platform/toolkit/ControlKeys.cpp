// Keys: the one table of virtual key codes and Qt keys, and the key events of windowed controls
// (dialog keys, key preview, KeyDown / KeyPress / KeyUp, the keys that ask for a popup menu).
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <iterator>

#include "toolkit/Control.h"
#include "toolkit/Form.h"

namespace toolkit {
namespace {

struct KeyPair {
  Word vk;
  int qt;
};

// Keys whose virtual key is not their Qt key's own character. Where several Qt keys share a
// virtual key, the first is the one a short cut answers to.
constexpr KeyPair kKeys[] = {
    {VK_BACK, Qt::Key_Backspace},
    {VK_TAB, Qt::Key_Tab},
    {VK_TAB, Qt::Key_Backtab},
    {VK_CLEAR, Qt::Key_Clear},
    {VK_RETURN, Qt::Key_Return},
    {VK_RETURN, Qt::Key_Enter},
    {VK_SHIFT, Qt::Key_Shift},
    {VK_CONTROL, Qt::Key_Control},
    {VK_MENU, Qt::Key_Alt},
    {VK_MENU, Qt::Key_AltGr},
    {VK_PAUSE, Qt::Key_Pause},
    {VK_CAPITAL, Qt::Key_CapsLock},
    {VK_ESCAPE, Qt::Key_Escape},
    {VK_SPACE, Qt::Key_Space},
    {VK_PRIOR, Qt::Key_PageUp},
    {VK_NEXT, Qt::Key_PageDown},
    {VK_END, Qt::Key_End},
    {VK_HOME, Qt::Key_Home},
    {VK_LEFT, Qt::Key_Left},
    {VK_UP, Qt::Key_Up},
    {VK_RIGHT, Qt::Key_Right},
    {VK_DOWN, Qt::Key_Down},
    {VK_SNAPSHOT, Qt::Key_Print},
    {VK_INSERT, Qt::Key_Insert},
    {VK_DELETE, Qt::Key_Delete},
    {VK_HELP, Qt::Key_Help},
    {VK_LWIN, Qt::Key_Meta},
    {VK_APPS, Qt::Key_Menu},
    {VK_NUMLOCK, Qt::Key_NumLock},
    {VK_SCROLL, Qt::Key_ScrollLock},
    // Punctuation: the key of a US keyboard that carries the character, unshifted first.
    {VK_OEM_1, Qt::Key_Semicolon},
    {VK_OEM_1, Qt::Key_Colon},
    {VK_OEM_PLUS, Qt::Key_Equal},
    {VK_OEM_PLUS, Qt::Key_Plus},
    {VK_OEM_COMMA, Qt::Key_Comma},
    {VK_OEM_COMMA, Qt::Key_Less},
    {VK_OEM_MINUS, Qt::Key_Minus},
    {VK_OEM_MINUS, Qt::Key_Underscore},
    {VK_OEM_PERIOD, Qt::Key_Period},
    {VK_OEM_PERIOD, Qt::Key_Greater},
    {VK_OEM_2, Qt::Key_Slash},
    {VK_OEM_2, Qt::Key_Question},
    {VK_OEM_3, Qt::Key_QuoteLeft},
    {VK_OEM_3, Qt::Key_AsciiTilde},
    {VK_OEM_4, Qt::Key_BracketLeft},
    {VK_OEM_4, Qt::Key_BraceLeft},
    {VK_OEM_5, Qt::Key_Backslash},
    {VK_OEM_5, Qt::Key_Bar},
    {VK_OEM_6, Qt::Key_BracketRight},
    {VK_OEM_6, Qt::Key_BraceRight},
    {VK_OEM_7, Qt::Key_Apostrophe},
    {VK_OEM_7, Qt::Key_QuoteDbl},
    // The shifted digits are their digit keys.
    {'1', Qt::Key_Exclam},
    {'2', Qt::Key_At},
    {'3', Qt::Key_NumberSign},
    {'4', Qt::Key_Dollar},
    {'5', Qt::Key_Percent},
    {'6', Qt::Key_AsciiCircum},
    {'7', Qt::Key_Ampersand},
    {'8', Qt::Key_Asterisk},
    {'9', Qt::Key_ParenLeft},
    {'0', Qt::Key_ParenRight},
};

// The keypad's operators, which Qt reports as the characters with the keypad modifier.
constexpr KeyPair kKeypad[] = {
    {VK_MULTIPLY, Qt::Key_Asterisk}, {VK_ADD, Qt::Key_Plus},      {VK_SUBTRACT, Qt::Key_Minus},
    {VK_DECIMAL, Qt::Key_Period},    {VK_DECIMAL, Qt::Key_Comma}, {VK_DIVIDE, Qt::Key_Slash},
};

// A key event whose character a KeyPress handler replaced, sent on without passing the
// handlers again.
const QKeyEvent* replacing_key = nullptr;

}  // namespace

Word VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<Word>('A' + (qtKey - Qt::Key_A));
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<Word>('0' + (qtKey - Qt::Key_0));
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
    return static_cast<Word>(VK_F1 + (qtKey - Qt::Key_F1));
  }
  if (modifiers & Qt::KeypadModifier) {
    for (const KeyPair& pair : kKeypad) {
      if (pair.qt == qtKey) return pair.vk;
    }
  }
  for (const KeyPair& pair : kKeys) {
    if (pair.qt == qtKey) return pair.vk;
  }
  return 0;
}

int QtKeyOf(Word key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return key;
  if (key >= VK_F1 && key <= VK_F24) return Qt::Key_F1 + (key - VK_F1);
  // A modifier alone is no short cut.
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL) return 0;
  for (const KeyPair& pair : kKeys) {
    if (pair.vk == key) return pair.qt;
  }
  for (const KeyPair& pair : kKeypad) {
    if (pair.vk == key) return pair.qt | Qt::KeypadModifier;
  }
  return 0;
}

ShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  ShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

bool WinControl::WantsKey(Word, ShiftState) const {
  return false;
}

void WinControl::KeyDown(Word& key, ShiftState shift) {
  FOnKeyDown(this, key, shift);
}
void WinControl::KeyPress(char& key) {
  FOnKeyPress(this, key);
}
void WinControl::KeyUp(Word& key, ShiftState shift) {
  FOnKeyUp(this, key, shift);
}

bool WinControl::HandleKey(QObject* watched, QEvent* event) {
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  if (keyEvent == replacing_key) return false;
  // Keys a child did not use travel on to its parents; only the focused control handles them.
  if (watched != QApplication::focusWidget()) return false;
  if (event->type() == QEvent::KeyRelease) return HandleKeyOf(watched, keyEvent);
  // Whatever moves the focus from the keyboard (Tab, Enter on to the next field, F2, a handler
  // that focuses another control) lets the window show it.
  const QPointer<QWidget> before(QApplication::focusWidget());
  const bool result = HandleKeyOf(watched, keyEvent);
  KeyboardMovedFocus(before);
  return result;
}

void WinControl::KeyboardMovedFocus(QWidget* before) {
  QWidget* now = QApplication::focusWidget();
  if (!now || now == before) return;
  // Qt's styles draw the focus frame of buttons, check boxes, radio buttons and tabs only in a
  // window whose focus the keyboard has moved; Qt marks it so only when its own Tab handling
  // moved the focus, which this layer does itself.
  now->window()->setAttribute(Qt::WA_KeyboardFocusChange);
  now->update();
  for (QWidget* w = now->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
    // A composite control draws the focus of its inner widget on itself.
    if (w->hasFocus()) w->update();
  }
}

bool WinControl::HandleKeyOf(QObject* watched, QKeyEvent* keyEvent) {
  QEvent* event = keyEvent;
  Word key = VirtualKeyOf(keyEvent->key(), keyEvent->modifiers());
  // A key without a virtual key (a media key, a character of another script) reaches no key
  // handler; a one-byte character it types still reaches KeyPress.
  const bool hasKey = key != 0;
  const ShiftState shift = ShiftOf(keyEvent->modifiers());
  Form* form = ParentForm();
  WinControl* preview = form && form != this && form->KeyPreview() ? form : nullptr;
  if (event->type() == QEvent::KeyRelease) {
    if (!hasKey) return false;
    if (preview) Dispatch([&] { preview->KeyUp(key, shift); });
    if (key) Dispatch([&] { KeyUp(key, shift); });
    return key == 0;
  }
  // Dialog keys come first, as on the desktop: Tab moves the focus, Enter and Esc go to the
  // default and cancel buttons; the key handlers only see them when nothing used them.
  if (key == VK_TAB && (shift & (ssCtrl | ssAlt)) == 0 && !WantsKey(key, shift)) {
    if (form) form->SelectNextWidget(Widget(), (shift & ssShift) == 0, true);
    return true;
  }
  if ((key == VK_RETURN || key == VK_ESCAPE) && shift == 0 && form && !WantsKey(key, shift)) {
    bool used = false;
    Dispatch([&] { used = form->BroadcastDialogKey(key, shift); });
    if (used) return true;
  }
  if (hasKey) {
    if (preview) Dispatch([&] { preview->KeyDown(key, shift); });
    if (key) Dispatch([&] { KeyDown(key, shift); });
    if (key == 0) return true;
    if (key == VK_TAB) return false;
    // The menu key and Shift+F10 ask for the context menu, as a right click does.
    if ((key == VK_APPS && (shift & (ssCtrl | ssAlt)) == 0) ||
        (key == VK_F10 && shift == ssShift)) {
      RequestContextMenu(watched);
      return true;
    }
  }
  const QString text = keyEvent->text();
  if (text.size() != 1 || text[0].unicode() >= 0x80) return false;
  const char original = static_cast<char>(text[0].unicode());
  char ch = original;
  if (preview) Dispatch([&] { preview->KeyPress(ch); });
  if (ch) Dispatch([&] { KeyPress(ch); });
  if (ch == 0) return true;
  if (ch != original) {
    QKeyEvent replaced(keyEvent->type(), keyEvent->key(), keyEvent->modifiers(),
                       QString(QChar(static_cast<unsigned char>(ch))));
    replacing_key = &replaced;
    QCoreApplication::sendEvent(watched, &replaced);
    replacing_key = nullptr;
    return true;
  }
  return false;
}

}  // namespace toolkit
