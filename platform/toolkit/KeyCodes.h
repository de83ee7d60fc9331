// Key codes: the virtual key codes the key events carry (OnKeyDown, OnKeyUp, a menu item's
// ShortCut) and their translation to and from Qt's keys.
//
// Both directions come from one table (ControlKeys.cpp), so that the key a handler hears and the
// key a short cut answers to are always the same key. Letters and digits are their upper-case
// characters ('A', '0'); a punctuation key is the code of the key that carries it on a US
// keyboard ("." and ">" are VK_OEM_PERIOD, "!" is '1'), so that no character reads as one of the
// editing or arrow keys; the keypad's operators have codes of their own.
#pragma once

#include <QtCore/qnamespace.h>

#include "toolkit/Events.h"

namespace toolkit {

inline constexpr Word VK_BACK = 8;
inline constexpr Word VK_TAB = 9;
inline constexpr Word VK_CLEAR = 12;
inline constexpr Word VK_RETURN = 13;
inline constexpr Word VK_SHIFT = 16;
inline constexpr Word VK_CONTROL = 17;
inline constexpr Word VK_MENU = 18;
inline constexpr Word VK_PAUSE = 19;
inline constexpr Word VK_CAPITAL = 20;
inline constexpr Word VK_ESCAPE = 27;
inline constexpr Word VK_SPACE = 32;
inline constexpr Word VK_PRIOR = 33;
inline constexpr Word VK_NEXT = 34;
inline constexpr Word VK_END = 35;
inline constexpr Word VK_HOME = 36;
inline constexpr Word VK_LEFT = 37;
inline constexpr Word VK_UP = 38;
inline constexpr Word VK_RIGHT = 39;
inline constexpr Word VK_DOWN = 40;
inline constexpr Word VK_SNAPSHOT = 44;
inline constexpr Word VK_INSERT = 45;
inline constexpr Word VK_DELETE = 46;
inline constexpr Word VK_HELP = 47;
inline constexpr Word VK_LWIN = 91;
// The menu key, which asks for the focused control's popup menu.
inline constexpr Word VK_APPS = 93;
inline constexpr Word VK_MULTIPLY = 106;
inline constexpr Word VK_ADD = 107;
inline constexpr Word VK_SUBTRACT = 109;
inline constexpr Word VK_DECIMAL = 110;
inline constexpr Word VK_DIVIDE = 111;
inline constexpr Word VK_F1 = 112;
inline constexpr Word VK_F2 = 113;
inline constexpr Word VK_F3 = 114;
inline constexpr Word VK_F4 = 115;
inline constexpr Word VK_F5 = 116;
inline constexpr Word VK_F6 = 117;
inline constexpr Word VK_F7 = 118;
inline constexpr Word VK_F8 = 119;
inline constexpr Word VK_F9 = 120;
inline constexpr Word VK_F10 = 121;
inline constexpr Word VK_F11 = 122;
inline constexpr Word VK_F12 = 123;
inline constexpr Word VK_F24 = 135;
inline constexpr Word VK_NUMLOCK = 144;
inline constexpr Word VK_SCROLL = 145;
inline constexpr Word VK_OEM_1 = 186;       // ; :
inline constexpr Word VK_OEM_PLUS = 187;    // = +
inline constexpr Word VK_OEM_COMMA = 188;   // , <
inline constexpr Word VK_OEM_MINUS = 189;   // - _
inline constexpr Word VK_OEM_PERIOD = 190;  // . >
inline constexpr Word VK_OEM_2 = 191;       // / ?
inline constexpr Word VK_OEM_3 = 192;       // ` ~
inline constexpr Word VK_OEM_4 = 219;       // [ {
inline constexpr Word VK_OEM_5 = 220;       // \ |
inline constexpr Word VK_OEM_6 = 221;       // ] }
inline constexpr Word VK_OEM_7 = 222;       // ' "

// The virtual key of a Qt key (Qt::Key_...); with Qt::KeypadModifier the keypad's operators
// answer their own codes. 0 for a key without a virtual key (a media key, a character of
// another script): such a key reaches no key handler.
Word VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The Qt key a short cut on the virtual key answers to (the unshifted key for a punctuation
// code); 0 for a code without a key and for the modifier keys alone.
int QtKeyOf(Word key);
// The shift state of Qt's modifiers and mouse buttons.
ShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);

}  // namespace toolkit
