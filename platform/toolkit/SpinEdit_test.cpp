// The spin edit: its value within the limits, the text it holds, stepping and the change event.
#include "toolkit/SpinEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/FormDescription.h"
#include "toolkit/Properties.h"

namespace toolkit {
namespace {

// A form holding one spin edit whose OnChange, bound by name to the published handler, records the
// text at each change.
class SpinWindow : public Form {
  Q_OBJECT
 public:
  explicit SpinWindow(Component* owner) : Form(owner) {
    spin = new SpinEdit(this);
    spin->SetName("seDay");
    spin->SetParent(this);
    SetMethodPropOf(spin, "OnChange", FindMethod(this, "seDayChange"));
  }
  void seDayChange(Component* sender) { log.push_back(dynamic_cast<SpinEdit*>(sender)->Text()); }
  SpinEdit* spin;
  std::vector<std::string> log;
};

// Registers seDayChange under its name at static initialisation, before any test runs. FindMethod
// and a description's "OnChange = seDayChange" can then find it.
const auto published = Publish<SpinWindow>().Handler("seDayChange", &SpinWindow::seDayChange);

TEST(SpinEditTest, ValueFromTheText) {
  struct {
    int min, max;
    const char* text;
    int value;
  } cases[] = {
      {1, 999, "7", 7},   {1, 999, "0", 1},    {1, 999, "1200", 999}, {1, 999, "", 1},
      {1, 999, "12-", 1}, {-99, 99, "-5", -5}, {-99, 99, " +8 ", 8},  {0, 0, "123456", 123456},
      {0, 0, "-40", -40}, {0, 0, "x", 0},
  };
  // A new window for each case keeps limits from carrying over. Traced: "1200" with 1..999 gives
  // 999, "12-" is no number and gives MinValue 1, and with 0..0 "x" gives 0.
  for (const auto& c : cases) {
    SpinWindow window(nullptr);
    SetOrdPropOf(window.spin, "MinValue", c.min);
    SetOrdPropOf(window.spin, "MaxValue", c.max);
    SetStrPropOf(window.spin, "Text", c.text);
    EXPECT_EQ(GetOrdPropOf(window.spin, "Value"), c.value) << c.text;
    EXPECT_EQ(GetStrPropOf(window.spin, "Text"), c.text) << "the text stays as it was set";
  }
}

TEST(SpinEditTest, SettingAValueHoldsItToTheLimits) {
  SpinWindow window(nullptr);
  window.spin->SetMinValue(1);
  window.spin->SetMaxValue(31);
  // 40 is held to 31 and -3 to 1; the last check shows the Qt editor received the held text as
  // well.
  window.spin->SetValue(40);
  EXPECT_EQ(window.spin->Text(), "31");
  window.spin->SetValue(-3);
  EXPECT_EQ(window.spin->Text(), "1");
  EXPECT_EQ(window.spin->QtEdit()->text().toStdString(), "1");
}

TEST(SpinEditTest, StepsByTheIncrement) {
  SpinWindow window(nullptr);
  window.spin->SetMinValue(0);
  window.spin->SetMaxValue(59);
  window.spin->SetIncrement(5);
  window.spin->SetValue(50);
  // 50 + 5 = 55, then 55 + 2 × 5 = 65 is held to 59. The Down key afterwards steps through Qt's
  // key handling to 59 − 5 = 54.
  window.spin->stepBy(1);
  EXPECT_EQ(window.spin->Value(), 55);
  window.spin->stepBy(2);
  EXPECT_EQ(window.spin->Value(), 59);
  QTest::keyClick(window.spin, Qt::Key_Down);
  EXPECT_EQ(window.spin->Value(), 54);
}

TEST(SpinEditTest, TypingAndChangeEvents) {
  SpinWindow window(nullptr);
  window.log.clear();
  window.spin->SetText("12");
  window.spin->QtEdit()->setCursorPosition(2);
  // With the cursor after "12", the typed "-" lands at the end.
  QTest::keyClick(window.spin->QtEdit(), '-');  // digits and signs go in
  QTest::keyClick(window.spin->QtEdit(), 'a');  // anything else does not
  EXPECT_EQ(window.spin->Text(), "12-");
  // Setting "12" in code and typing "-" each fire OnChange once; the rejected 'a' fires nothing.
  EXPECT_EQ(window.log, (std::vector<std::string>{"12", "12-"}));
}

// Read from a form description, the editor shows the text the description ends with once the
// window has been read, and no change event runs on the way; a program's change after that shows
// at once and runs it.
TEST(SpinEditTest, ReadFromADescription) {
  const struct {
    const char* properties;
    const char* shown;
  } cases[] = {{"", "0"}, {"    Value = 5\n", "5"}, {"    Text = \"42\"\n    Value = 7\n", "7"}};
  for (const auto& c : cases) {
    SpinWindow window(nullptr);
    window.log.clear();
    LoadFormDescription(&window,
                        std::string("inherited frm: TForm\n  object seWeek: TSpinEdit\n") +
                            c.properties + "    OnChange = seDayChange\n  end\nend\n",
                        "spin.form", false);
    auto* spin = window.FindComponent<SpinEdit>("seWeek");
    ASSERT_NE(spin, nullptr);
    // The editor is checked only after EndFormLoading, when Loaded has shown the pending text.
    EndFormLoading(&window);
    EXPECT_EQ(spin->QtEdit()->text().toStdString(), c.shown) << c.properties;
    EXPECT_EQ(spin->Text(), c.shown) << c.properties;
    EXPECT_TRUE(window.log.empty()) << c.properties;
    spin->SetValue(9);
    EXPECT_EQ(spin->QtEdit()->text().toStdString(), "9") << c.properties;
    // After loading, SetValue shows at once and fires OnChange, logging "9" in every case.
    EXPECT_EQ(window.log, (std::vector<std::string>{"9"})) << c.properties;
  }
}

TEST(SpinEditTest, CtrlASelectsTheWholeText) {
  SpinWindow window(nullptr);
  window.spin->SetText("150");
  window.Show();
  QApplication::setActiveWindow(&window);
  // Key clicks need an active window; the test stops here if the window never becomes active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.spin->SetFocus();
  window.spin->QtEdit()->setCursorPosition(1);
  // Sent to whatever widget holds the focus, as a real key would be. The cursor sits inside the
  // text, so only select-all yields all of "150".
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(window.spin->QtEdit()->selectedText().toStdString(), "150");
}

TEST(SpinEditTest, LeavingHoldsATypedNumberToTheLimits) {
  SpinWindow window(nullptr);
  window.spin->SetMinValue(1);
  window.spin->SetMaxValue(99);
  // Set as text, 150 stays above the limit of 99 until the edit is left.
  window.spin->SetText("150");
  window.Show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // A second focusable control gives the spin edit somewhere to lose the focus to. Leaving runs
  // DoExit, which writes 150 back as 99.
  auto* other = new Edit(&window);
  other->SetParent(&window);
  other->SetTop(40);
  window.spin->SetFocus();
  other->SetFocus();
  EXPECT_EQ(window.spin->Text(), "99");
}

}  // namespace
}  // namespace toolkit

#include "SpinEdit_test.moc"
