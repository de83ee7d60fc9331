// The masked edit: the module's masks by property name, typing through the mask, and the text a
// mask change keeps.
#include "toolkit/MaskEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/Properties.h"
#include "toolkit/SpinEdit.h"

namespace toolkit {
namespace {

class MaskWindow : public Form {
  Q_OBJECT
 public:
  explicit MaskWindow(Component* owner) : Form(owner) {
    SetBounds(0, 0, 300, 100);
    edit = new MaskEdit(this);
    edit->SetName("me01");
    edit->SetParent(this);
    SetMethodPropOf(edit, "OnChange", FindMethod(this, "me01Change"));
  }
  void me01Change(Component*) { changes.push_back(edit->EditText()); }
  // As the option windows enter a date field: its date mask goes on.
  void me01Enter(Component*) { edit->SetEditMask("9999/99/99;1; "); }

  MaskEdit* edit;
  std::vector<std::string> changes;
};

const auto published = Publish<MaskWindow>()
                           .Handler("me01Change", &MaskWindow::me01Change)
                           .Handler("me01Enter", &MaskWindow::me01Enter);

TEST(MaskEditTest, ModuleMasksByPropertyName) {
  struct {
    const char* mask;
    const char* text;
    const char* shown;
    const char* readBack;
  } cases[] = {
      {"9999/99/99;1; ", "2009/05/01", "2009/05/01", "2009/05/01"},
      {"9999/99/99;1; ", "2009/5/1", "2009/5 /1 ", "2009/5 /1 "},
      {"9999/99/99;1; ", "", "    /  /  ", "    /  /  "},
      {"99/99/9999;1; ", "05/01/2009", "05/01/2009", "05/01/2009"},
      {"99:99;1;_", "9:5", "9_:5_", "9 :5 "},
      {"!9999/99;1; ", "2009/5", "2009/ 5", "2009/ 5"},
      {"!aaaa-aaaaaaaaaaa;0; ", "PR0120090101001", "PR01-20090101001", "PR0120090101001"},
      {"!aaaa-aaaaaaaaaaa;0; ", "PR  123        ", "PR  -123        ", "PR  123        "},
      {"!aaaa-aaaaaaaaaaa;0; ", "", "    -           ", ""},
      {"", "free text", "free text", "free text"},
  };
  for (const auto& c : cases) {
    MaskWindow window(nullptr);
    SetStrPropOf(window.edit, "EditMask", c.mask);
    SetStrPropOf(window.edit, "Text", c.text);
    EXPECT_EQ(GetStrPropOf(window.edit, "EditText"), c.shown) << c.mask << " | " << c.text;
    EXPECT_EQ(GetStrPropOf(window.edit, "Text"), c.readBack) << c.mask << " | " << c.text;
    EXPECT_EQ(window.edit->text().toStdString(), c.shown) << "the Qt editor shows the edit text";
    EXPECT_EQ(GetStrPropOf(window.edit, "EditMask"), c.mask);
  }
}

// The framework finds the blank text of a date mask this way: literals out of the text, empty it,
// literals back in, read the text.
TEST(MaskEditTest, BlankTextOfADateMaskThroughAMaskChange) {
  MaskWindow window(nullptr);
  window.edit->SetEditMask("9999/99/99;1; ");
  window.edit->SetText("2009/05/01");
  window.edit->SetEditMask("9999/99/99;0; ");
  window.edit->SetText("");
  window.edit->SetEditMask("9999/99/99;1; ");
  EXPECT_EQ(window.edit->Text(), "    /  /  ");
}

TEST(MaskEditTest, ANewMaskKeepsTheCharactersTheEditHolds) {
  MaskWindow window(nullptr);
  window.edit->SetText("20090501");
  window.edit->SetEditMask("9999/99/99;1; ");
  EXPECT_EQ(window.edit->EditText(), "2009/05/01");
  window.edit->SetEditMask("");
  EXPECT_EQ(window.edit->Text(), "20090501");
}

TEST(MaskEditTest, ANewMaskShowsTheBlankCharacterInEmptyPositions) {
  // Empty positions inside the text the edit holds stay empty under the new mask.
  MaskWindow window(nullptr);
  window.edit->SetEditMask("99:99;1;_");
  window.edit->SetText("9:5");
  ASSERT_EQ(window.edit->EditText(), "9_:5_");
  window.edit->SetEditMask("99/99;1;_");
  EXPECT_EQ(window.edit->EditText(), "9_/5_");
  EXPECT_EQ(window.edit->Text(), "9 /5 ");
}

TEST(MaskEditTest, TypingGoesThroughTheMask) {
  struct {
    const char* mask;
    const char* typed;
    const char* shown;
  } cases[] = {
      {"9999/99/99;1; ", "2009x0501", "2009/05/01"},
      {"9999/99/99;1; ", "2009/5/1", "2009/5 /1 "},
      {"!aaaa-aaaaaaaaaaa;0; ", "pr01-123", "pr01-123        "},
      {">LL-99;1;_", "ab12", "AB-12"},
      {"99:99;1;_", "123456", "12:34"},
  };
  for (const auto& c : cases) {
    MaskWindow window(nullptr);
    window.edit->SetEditMask(c.mask);
    window.edit->setCursorPosition(0);
    QTest::keyClicks(window.edit, c.typed);
    EXPECT_EQ(window.edit->EditText(), c.shown) << c.mask << " | " << c.typed;
  }
}

TEST(MaskEditTest, BackspaceDeleteAndPasteKeepTheMask) {
  MaskWindow window(nullptr);
  window.edit->SetEditMask("9999/99/99;1; ");
  window.edit->SetText("2009/05/01");
  window.edit->setCursorPosition(5);
  QTest::keyClick(window.edit, Qt::Key_Backspace);  // over the "/" to the last year digit
  EXPECT_EQ(window.edit->EditText(), "200 /05/01");
  window.edit->setCursorPosition(8);
  QTest::keyClick(window.edit, Qt::Key_Delete);
  EXPECT_EQ(window.edit->EditText(), "200 /05/ 1");
  window.edit->selectAll();
  QTest::keyClick(window.edit, Qt::Key_Delete);
  EXPECT_EQ(window.edit->EditText(), "    /  /  ");
  QApplication::clipboard()->setText("1998/7/3");
  window.edit->setCursorPosition(0);
  QTest::keyClick(window.edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(window.edit->EditText(), "1998/7 /3 ");
  EXPECT_TRUE(window.edit->IsValid());
}

TEST(MaskEditTest, ValidityFollowsTheRequiredPositions) {
  MaskWindow window(nullptr);
  window.edit->SetEditMask("0000/00/00;1;_");
  window.edit->SetText("2009/05");
  EXPECT_FALSE(window.edit->IsValid());
  EXPECT_EQ(window.edit->FirstInvalidPosition(), 8);
  window.edit->SetText("2009/05/01");
  EXPECT_TRUE(window.edit->IsValid());
}

TEST(MaskEditTest, ChangeEventsForTypedAndSetTexts) {
  MaskWindow window(nullptr);
  window.edit->SetEditMask("99:99;1;_");
  window.changes.clear();
  window.edit->SetText("1230");
  window.edit->SetText("1230");  // the same text: no change
  window.edit->setCursorPosition(0);
  QTest::keyClick(window.edit, '0');
  QTest::keyClick(window.edit, 'x');  // refused: no change
  EXPECT_EQ(window.changes, (std::vector<std::string>{"12:30", "02:30"}));
}

// A new mask lays the same characters out in another shape: no change of the text. The option
// windows put a date mask on a date field when it is entered; a window that reads OnChange as
// the user's typing (typing an end date chooses the end-date range) must not hear of it.
TEST(MaskEditTest, ANewMaskShowingTheSameCharactersIsNoChange) {
  struct {
    const char* before;
    const char* text;
    const char* after;
    bool change;
  } cases[] = {
      {"", "", "9999/99/99;1; ", false},
      {"", "20090501", "9999/99/99;1; ", false},
      {"9999/99/99;1; ", "2009/05/01", "9999/99/99;0; ", false},
      {"9999/99/99;1; ", "", "99/99/9999;1; ", false},
      {"9999/99/99;1; ", "2009/05/01", "", false},
      {"99:99;1;_", "1234", "99;1;_", true},  // the new mask holds fewer characters
  };
  for (const auto& c : cases) {
    MaskWindow window(nullptr);
    window.edit->SetEditMask(c.before);
    window.edit->SetText(c.text);
    window.changes.clear();
    window.edit->SetEditMask(c.after);
    EXPECT_EQ(window.changes.size(), c.change ? 1u : 0u) << c.before << " -> " << c.after;
  }
}

// The way a date field is entered: its enter handler puts the date mask on. Tab from a spin edit
// into it, and on out of it, changes nothing of what either holds: no OnChange.
TEST(MaskEditTest, TabIntoAndOutOfADateFieldIsNoChange) {
  MaskWindow window(nullptr);
  auto* count = new SpinEdit(&window);
  count->SetName("meCount");
  count->SetParent(&window);
  count->SetBounds(0, 40, 60, 22);
  count->SetText("1");
  count->SetTabOrder(0);
  window.edit->SetTabOrder(1);
  int countChanges = 0;
  SetMethodPropOf(window.edit, "OnEnter", FindMethod(&window, "me01Enter"));
  QObject::connect(count->QtEdit(), &QLineEdit::textChanged, [&] { ++countChanges; });
  window.Show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  count->SetFocus();
  window.changes.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(window.edit->Focused());
  EXPECT_EQ(window.edit->EditText(), "    /  /  ");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(count->Focused());
  EXPECT_TRUE(window.changes.empty());
  EXPECT_EQ(countChanges, 0);
  // Typing is a change.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), '2');
  EXPECT_EQ(window.changes, (std::vector<std::string>{"2   /  /  "}));
}

// Ctrl+A selects the whole text of a masked field as of a plain one, and typing then replaces
// it through the mask.
TEST(MaskEditTest, CtrlASelectsEverything) {
  for (const char* mask : {"!aaaa-aaaaaaaaaaa;0; ", "9999/99/99;1; ", ""}) {
    MaskWindow window(nullptr);
    window.edit->SetEditMask(mask);
    window.Show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.edit->SetFocus();
    window.edit->setCursorPosition(0);
    QTest::keyClicks(window.edit, "2009");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window.edit->selectedText(), window.edit->text()) << mask;
    EXPECT_EQ(window.edit->SelLength(), static_cast<int>(window.edit->EditText().size())) << mask;
  }
}

TEST(MaskEditTest, ReadOnlyRefusesTyping) {
  MaskWindow window(nullptr);
  window.edit->SetEditMask("9999;1;_");
  SetPropValue(window.edit, "ReadOnly", automation::Variant(true));
  QTest::keyClicks(window.edit, "12");
  EXPECT_EQ(window.edit->EditText(), "____");
}

TEST(MaskEditTest, SelectionCountsBytesAsThePlainEditDoes) {
  // "中文ab": two two-byte characters, then two letters; the module counts six positions.
  const std::string text =
      "\xD6\xD0\xCE\xC4"
      "ab";
  Edit plain(nullptr);
  plain.SetText(text);
  plain.setSelection(2, 2);  // the widget's own positions: "ab"
  ASSERT_EQ(plain.SelStart(), 4);
  ASSERT_EQ(plain.SelLength(), 2);
  for (const char* mask : {"", "cccccc;1;_"}) {
    MaskWindow window(nullptr);
    MaskEdit* edit = window.edit;
    edit->SetEditMask(mask);
    edit->SetText(text);
    const struct {
      int start, length;
      int selStart, selLength;
      const char16_t* selected;
    } cases[] = {
        {4, 2, 4, 2, u"ab"},
        {2, 2, 2, 2, u"\u6587"},
        {0, 3, 0, 4, u"\u4E2D\u6587"},  // a length ending inside a character takes it whole
        {1, 1, 0, 2, u"\u4E2D"},        // a start inside a character starts at it
        {5, 1, 5, 1, u"b"},
    };
    for (const auto& c : cases) {
      edit->SetSelStart(c.start);
      edit->SetSelLength(c.length);
      EXPECT_EQ(edit->SelStart(), c.selStart) << mask << " " << c.start << "+" << c.length;
      EXPECT_EQ(edit->SelLength(), c.selLength) << mask << " " << c.start << "+" << c.length;
      EXPECT_EQ(edit->selectedText(), QString::fromUtf16(c.selected)) << mask << " " << c.start;
    }
    edit->SetSelStart(99);
    EXPECT_EQ(edit->SelStart(), static_cast<int>(edit->EditText().size())) << mask;
  }
}

}  // namespace
}  // namespace toolkit

#include "MaskEdit_test.moc"
