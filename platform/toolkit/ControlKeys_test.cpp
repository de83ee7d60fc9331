// Key codes: the one table behind the key events and the menu short cuts, and what a key handler
// hears when the user types punctuation, keypad operators and keys without a virtual key.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/KeyCodes.h"
#include "toolkit/Menus.h"
#include "toolkit/Properties.h"

namespace toolkit {
namespace {

TEST(KeyCodesTest, QtKeysReadAsTheVirtualKeysOfTheDesktop) {
  const struct {
    int qt;
    Qt::KeyboardModifiers modifiers;
    Word vk;
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, 'A'},
      {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
      {Qt::Key_7, Qt::NoModifier, '7'},
      {Qt::Key_F1, Qt::NoModifier, VK_F1},
      {Qt::Key_F24, Qt::NoModifier, VK_F24},
      {Qt::Key_Backtab, Qt::ShiftModifier, VK_TAB},
      {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN},
      {Qt::Key_PageUp, Qt::NoModifier, VK_PRIOR},
      // Characters whose Qt key equals an editing or arrow key's code read as their own keys.
      {Qt::Key_Period, Qt::NoModifier, VK_OEM_PERIOD},  // not VK_DELETE (46)
      {Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS},    // not VK_INSERT (45)
      {Qt::Key_Percent, Qt::ShiftModifier, '5'},        // not VK_LEFT (37)
      {Qt::Key_ParenLeft, Qt::ShiftModifier, '9'},      // not VK_DOWN (40)
      {Qt::Key_Exclam, Qt::ShiftModifier, '1'},         // not VK_PRIOR (33)
      {Qt::Key_Comma, Qt::NoModifier, VK_OEM_COMMA},    // not VK_SNAPSHOT (44)
      {Qt::Key_Apostrophe, Qt::NoModifier, VK_OEM_7},
      {Qt::Key_Space, Qt::NoModifier, VK_SPACE},
      // The keypad's operators have their own codes; elsewhere the same characters do not.
      {Qt::Key_Asterisk, Qt::KeypadModifier, VK_MULTIPLY},
      {Qt::Key_Asterisk, Qt::ShiftModifier, '8'},
      {Qt::Key_Period, Qt::KeypadModifier, VK_DECIMAL},
      {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
      // Special keys whose Qt code once fell on letters and editing keys.
      {Qt::Key_Menu, Qt::NoModifier, VK_APPS},       // not 'U'
      {Qt::Key_Print, Qt::NoModifier, VK_SNAPSHOT},  // not VK_TAB
      {Qt::Key_ScrollLock, Qt::NoModifier, VK_SCROLL},
      {Qt::Key_NumLock, Qt::NoModifier, VK_NUMLOCK},
      // Keys without a virtual key.
      {Qt::Key_VolumeUp, Qt::NoModifier, 0},
      {Qt::Key_Adiaeresis, Qt::NoModifier, 0},
      {0, Qt::NoModifier, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VirtualKeyOf(c.qt, c.modifiers), c.vk) << std::hex << "Qt key 0x" << c.qt;
  }
}

// A short cut answers to the key whose events carry its code: every code that has a key leads
// back to itself.
TEST(KeyCodesTest, ShortCutKeysAndKeyEventsStayInStep) {
  for (int vk = 1; vk < 256; ++vk) {
    const int qt = QtKeyOf(static_cast<Word>(vk));
    if (qt == 0) continue;
    const auto modifiers = Qt::KeyboardModifiers(qt & Qt::KeyboardModifierMask);
    EXPECT_EQ(VirtualKeyOf(qt & ~Qt::KeyboardModifierMask, modifiers), vk) << "code " << vk;
  }
  for (Word modifier : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_CAPITAL}) {
    EXPECT_EQ(QtKeyOf(modifier), 0) << "a modifier alone is no short cut: " << modifier;
  }
  EXPECT_EQ(QtKeyOf(VK_OEM_PERIOD), Qt::Key_Period) << "the unshifted key";

  Form form(nullptr);
  auto* menu = new PopupMenu(&form);
  auto* item = new MenuItem(&form);
  item->SetParent(menu);
  const struct {
    int shortCut;
    QKeySequence sequence;
  } shortCuts[] = {
      {0x4000 | VK_OEM_PERIOD, QKeySequence(Qt::CTRL | Qt::Key_Period)},
      {0x2000 | VK_F10, QKeySequence(Qt::SHIFT | Qt::Key_F10)},
      {0x8000 | VK_DELETE, QKeySequence(Qt::ALT | Qt::Key_Delete)},
      {VK_SHIFT, QKeySequence()},
  };
  for (const auto& c : shortCuts) {
    SetOrdPropOf(item, "ShortCut", c.shortCut);
    EXPECT_EQ(item->Action()->shortcut(), c.sequence) << c.shortCut;
  }
}

class KeyWindow : public Form {
  Q_OBJECT
 public:
  explicit KeyWindow(Component* owner) : Form(owner) {
    SetBounds(0, 0, 300, 120);
    edit = new Edit(this);
    edit->SetName("edValue");
    edit->SetParent(this);
    SetMethodPropOf(edit, "OnKeyDown", FindMethod(this, "Down"));
    SetMethodPropOf(edit, "OnKeyUp", FindMethod(this, "Up"));
    SetMethodPropOf(edit, "OnKeyPress", FindMethod(this, "Press"));
  }
  void Down(Component*, Word& key, ShiftState shift) {
    log.push_back("down " + std::to_string(key) + (shift & ssCtrl ? " ctrl" : ""));
  }
  void Up(Component*, Word& key, ShiftState) { log.push_back("up " + std::to_string(key)); }
  void Press(Component*, char& key) { log.push_back(std::string("press ") + key); }

  Edit* edit;
  std::vector<std::string> log;
};

const auto key_handlers = Publish<KeyWindow>()
                              .Handler("Down", &KeyWindow::Down)
                              .Handler("Up", &KeyWindow::Up)
                              .Handler("Press", &KeyWindow::Press);

TEST(KeyEventsTest, TypedCharactersReadAsTheirOwnKeys) {
  KeyWindow window(nullptr);
  window.Show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.edit->SetFocus();

  QTest::keyClick(window.edit, Qt::Key_Period, Qt::ControlModifier);
  auto heard = [&](const char* entry) {
    return std::find(window.log.begin(), window.log.end(), entry) != window.log.end();
  };
  EXPECT_TRUE(heard("down 190 ctrl"));
  EXPECT_FALSE(heard("down 46 ctrl")) << "Ctrl+. is no Ctrl+Delete";
  window.log.clear();
  QTest::keyClicks(window.edit, "-");
  EXPECT_EQ(window.log, (std::vector<std::string>{"down 189", "press -", "up 189"}));
  EXPECT_EQ(window.edit->Text(), "-");

  // A key without a virtual key reaches no key handler but still types its one-byte character.
  window.log.clear();
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, "q");
  QApplication::sendEvent(window.edit, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, "q");
  QApplication::sendEvent(window.edit, &release);
  EXPECT_EQ(window.log, (std::vector<std::string>{"press q"}));
  EXPECT_EQ(window.edit->Text(), "-q");
  window.log.clear();
  QTest::keyClick(window.edit, Qt::Key_VolumeDown);
  EXPECT_TRUE(window.log.empty());
}

}  // namespace
}  // namespace toolkit

#include "ControlKeys_test.moc"
