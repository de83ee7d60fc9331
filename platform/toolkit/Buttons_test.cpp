// Radio buttons, buttons with pictures and speed buttons: checking and its click, pictures with
// several images, kinds, and groups of speed buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "toolkit/BitBtn.h"
#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/Panel.h"
#include "toolkit/Properties.h"
#include "toolkit/RadioButton.h"
#include "toolkit/SpeedButton.h"

namespace toolkit {
namespace {

// A test form that owns every control it makes and records each OnClick as "click <name>", so that
// a test can compare whole click sequences.
class ButtonsWindow : public Form {
  Q_OBJECT
 public:
  explicit ButtonsWindow(Component* owner) : Form(owner) { SetBounds(0, 0, 400, 300); }
  template <class T>
  T* Make(const char* name, WinControl* parent, int left, int top) {
    T* control = new T(this);
    control->SetName(name);
    control->SetParent(parent);
    control->SetLeft(left);
    control->SetTop(top);
    // The handler is looked up by name, so it is found only because of the Publish registration of
    // Clicked below.
    SetMethodPropOf(control, "OnClick", FindMethod(this, "Clicked"));
    return control;
  }
  void Clicked(Component* sender) { log.push_back("click " + sender->Name()); }
  std::vector<std::string> log;
};

// A namespace-scope registration, so ButtonsWindow and its Clicked handler are published before
// any test runs.
const auto published = Publish<ButtonsWindow>().Handler("Clicked", &ButtonsWindow::Clicked);

// rbOther is checked first and sits on a panel; checking rbA and then rbB must leave it alone
// while unchecking rbA.
TEST(RadioButtonTest, CheckingUnchecksTheSiblingsOnly) {
  ButtonsWindow window(nullptr);
  auto* a = window.Make<RadioButton>("rbA", &window, 10, 10);
  auto* b = window.Make<RadioButton>("rbB", &window, 10, 30);
  auto* c = window.Make<RadioButton>("rbC", &window, 10, 50);
  auto* panel = window.Make<Panel>("pnl", &window, 150, 10);
  auto* other = window.Make<RadioButton>("rbOther", panel, 5, 5);
  other->SetChecked(true);
  window.log.clear();
  // Checking through the property system and through SetChecked must both follow the same group
  // rule.
  SetPropValue(a, "Checked", automation::Variant(true));
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(c->Checked());
  EXPECT_TRUE(other->Checked()) << "another parent is another group";
  // Checking clicks; unchecking does not.
  EXPECT_EQ(window.log, (std::vector<std::string>{"click rbA", "click rbB"}));
  // Only the checked button of a group is a tab stop.
  EXPECT_TRUE(b->TabStop());
  EXPECT_FALSE(a->TabStop());
}

// A mouse click must update both the toolkit's Checked state and the Qt widget's own isChecked
// state.
TEST(RadioButtonTest, AUserClickChecksAndClicksOnce) {
  ButtonsWindow window(nullptr);
  auto* a = window.Make<RadioButton>("rbA", &window, 10, 10);
  auto* b = window.Make<RadioButton>("rbB", &window, 10, 30);
  a->SetChecked(true);
  window.log.clear();
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  EXPECT_FALSE(a->isChecked());
  // A second click on a button that is already checked must add no new entry to the log.
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 8));  // already checked: nothing new
  EXPECT_EQ(window.log, (std::vector<std::string>{"click rbB"}));
  EXPECT_TRUE(b->isChecked());
}

// Expected image counts per glyph size: 16x16 gives 1, 32x16 gives 2, 46x23 gives 2 (an exact
// multiple), 38x14 gives 1 (not a multiple), 80x16 gives 1 (five images is too many) and 64x16
// gives 4.
TEST(BitBtnTest, AGlyphDeclaresItsImages) {
  struct {
    int width, height;
    int images;
  } cases[] = {{16, 16, 1}, {32, 16, 2}, {46, 23, 2}, {38, 14, 1}, {80, 16, 1}, {64, 16, 4}};
  for (const auto& c : cases) {
    // A fresh window for each case, so that no glyph from an earlier case is carried over.
    ButtonsWindow window(nullptr);
    auto* button = window.Make<BitBtn>("btnOk", &window, 10, 10);
    Bitmap bitmap;
    bitmap.Assign(Picture(c.width, c.height, 0xFF00FF));
    button->SetGlyph(&bitmap);
    EXPECT_EQ(GetOrdPropOf(button, "NumGlyphs"), c.images) << c.width << "x" << c.height;
    // Whatever the image count, the Glyph keeps the whole picture width.
    EXPECT_EQ(GetOrdPropOf(GetObjectProperty(button, "Glyph"), "Width"), c.width);
  }
}

// A 4x2 picture set through the dotted path "Glyph.Data" must round-trip pixel for pixel, and its
// 2:1 shape yields two images.
TEST(BitBtnTest, GlyphDataThroughAPropertyPath) {
  ButtonsWindow window(nullptr);
  auto* button = window.Make<BitBtn>("btnOk", &window, 10, 10);
  Picture picture(4, 2, 0x00FF00);
  picture.SetPixel(3, 0, 0x0000FF);
  Bitmap source;
  source.Assign(picture);
  SetPropertyPath(button, "Glyph.Data", automation::Variant(source.Data()));
  EXPECT_TRUE(button->Glyph()->GetPicture() == picture);
  EXPECT_EQ(GetOrdPropOf(button, "NumGlyphs"), 2);
  // Data that cannot be parsed is reported by a false result from TrySetPropertyPath.
  EXPECT_FALSE(TrySetPropertyPath(button, "Glyph.Data", automation::Variant("424D00zz")));
}

// Setting Kind sets ModalResult, Default and Cancel together: OK and Yes are default, Cancel and
// No are cancel, Retry is neither, and Custom clears all three. Kind must also read back under its
// enum name.
TEST(BitBtnTest, KindsSetResultsAndDefaults) {
  struct {
    const char* kind;
    int modalResult;
    bool isDefault, isCancel;
  } cases[] = {{"bkOK", mrOk, true, false},        {"bkCancel", mrCancel, false, true},
               {"bkYes", mrYes, true, false},      {"bkNo", mrNo, false, true},
               {"bkRetry", mrRetry, false, false}, {"bkCustom", 0, false, false}};
  for (const auto& c : cases) {
    ButtonsWindow window(nullptr);
    auto* button = window.Make<BitBtn>("btn", &window, 10, 10);
    SetPropValue(button, "Kind", automation::Variant(c.kind));
    EXPECT_EQ(button->ModalResult(), c.modalResult) << c.kind;
    EXPECT_EQ(button->Default(), c.isDefault) << c.kind;
    EXPECT_EQ(button->Cancel(), c.isCancel) << c.kind;
    EXPECT_EQ(GetEnumPropOf(button, "Kind"), c.kind);
  }
}

// Clicking a bkClose button hides the shown form, and the empty log shows that its OnClick handler
// did not run.
TEST(BitBtnTest, CloseKindClosesTheFormWithoutAClick) {
  ButtonsWindow window(nullptr);
  auto* button = window.Make<BitBtn>("btnClose", &window, 10, 10);
  button->SetKind(BitBtn::bkClose);
  window.Show();
  button->Click();
  EXPECT_FALSE(window.Visible());
  EXPECT_TRUE(window.log.empty());
}

// Two 16x16 images are joined into one glyph. The enabled button must show only the square from
// image 0, and the disabled button only the square from image 1.
TEST(BitBtnTest, DrawsTheDisabledImageWhenDisabled) {
  ButtonsWindow window(nullptr);
  auto* button = window.Make<BitBtn>("btnOk", &window, 0, 0);
  button->SetBounds(0, 0, 60, 30);
  Picture picture(16, 16, 0xFF00FF);  // image 0 red, image 1 blue, on magenta
  picture.FillRect(4, 4, 8, 8, 0x0000FF);
  Picture disabled(16, 16, 0xFF00FF);
  disabled.FillRect(4, 4, 8, 8, 0xFF0000);
  picture.AppendImage(disabled);
  Bitmap bitmap;
  bitmap.Assign(picture);
  button->SetGlyph(&bitmap);
  // Scans every pixel of the grabbed button for an exact colour match.
  auto shows = [&](QRgb color) {
    const QImage image = button->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == color) return true;
    return false;
  };
  EXPECT_TRUE(shows(qRgb(255, 0, 0)));
  // The magenta that fills the glyph background is treated as transparent.
  EXPECT_FALSE(shows(qRgb(255, 0, 255))) << "the transparent colour never shows";
  button->SetEnabled(false);
  EXPECT_TRUE(shows(qRgb(0, 0, 255)));
  EXPECT_FALSE(shows(qRgb(255, 0, 0)));
}

// sbA and sbB share group 1, while sbSolo belongs to no group.
TEST(SpeedButtonTest, GroupsPutOneButtonDown) {
  ButtonsWindow window(nullptr);
  auto* a = window.Make<SpeedButton>("sbA", &window, 10, 10);
  auto* b = window.Make<SpeedButton>("sbB", &window, 40, 10);
  auto* solo = window.Make<SpeedButton>("sbSolo", &window, 70, 10);
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  // SetDown(true) on a button outside any group is ignored.
  solo->SetDown(true);
  EXPECT_FALSE(solo->Down()) << "a button outside any group is down only while pressed";
  a->SetDown(true);
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  QTest::mouseClick(b, Qt::LeftButton);
  // A second click on the down button still logs a click but leaves it down.
  EXPECT_TRUE(b->Down()) << "without AllowAllUp a down button stays down";
  b->SetDown(false);
  // Without AllowAllUp the last down button of a group cannot be raised by code either.
  EXPECT_TRUE(b->Down());
  b->SetAllowAllUp(true);
  // Setting AllowAllUp on one member applies it to the whole group.
  EXPECT_TRUE(a->AllowAllUp()) << "the group shares AllowAllUp";
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_FALSE(b->Down());
  // All three clicks on sbB are logged, including the two that changed nothing.
  EXPECT_EQ(window.log, (std::vector<std::string>{"click sbB", "click sbB", "click sbB"}));
}

// On the desktop the arrow keys move within a group of radio buttons and check the button they
// reach, which answers as to a click; the unchecked buttons stay out of the Tab order.
TEST(RadioButtonTest, ArrowKeysMoveRoundTheGroupAndCheck) {
  ButtonsWindow window(nullptr);
  auto* a = window.Make<RadioButton>("rbA", &window, 10, 10);
  auto* b = window.Make<RadioButton>("rbB", &window, 10, 30);
  auto* off = window.Make<RadioButton>("rbOff", &window, 10, 50);
  auto* c = window.Make<RadioButton>("rbC", &window, 10, 70);
  auto* after = window.Make<Edit>("edAfter", &window, 200, 10);
  auto* panel = window.Make<Panel>("pnl", &window, 200, 50);
  auto* other = window.Make<RadioButton>("rbOther", panel, 5, 5);
  // rbOff is disabled, so moving right from rbB skips it and reaches rbC.
  off->SetEnabled(false);
  a->SetChecked(true);
  window.Show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  a->SetFocus();
  window.log.clear();
  struct {
    Qt::Key key;
    RadioButton* reached;
  } steps[] = {{Qt::Key_Down, b}, {Qt::Key_Right, c}, {Qt::Key_Down, a},
               {Qt::Key_Up, c},   {Qt::Key_Left, b}};
  // Each arrow key is sent to whatever has focus at that moment. Down from rbC wraps to rbA and Up
  // from rbA wraps back to rbC, so both directions go round the group.
  for (const auto& step : steps) {
    QTest::keyClick(QApplication::focusWidget(), step.key);
    EXPECT_TRUE(step.reached->Focused()) << step.reached->Name();
    EXPECT_TRUE(step.reached->Checked()) << step.reached->Name();
  }
  EXPECT_FALSE(a->Checked());
  EXPECT_FALSE(c->Checked());
  EXPECT_FALSE(other->Checked()) << "the panel's button is another group";
  EXPECT_EQ(window.log, (std::vector<std::string>{"click rbB", "click rbC", "click rbA",
                                                  "click rbC", "click rbB"}));
  // Tab from the group goes to edAfter, the next control in the tab order, not to another radio
  // button.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(after->Focused()) << "Tab leaves the group";
}

TEST(SpeedButtonTest, PressingLeavesTheFocusWhereItIs) {
  ButtonsWindow window(nullptr);
  auto* edit = window.Make<Edit>("ed", &window, 10, 10);
  auto* button = window.Make<SpeedButton>("sb", &window, 140, 10);
  window.Show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->SetFocus();
  // The click on the speed button is logged while the focus stays in the edit.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(window.log, (std::vector<std::string>{"click sb"}));
}

// The keyboard reaches a speed button: by Tab in its turn after the edit created before it on
// its parent (a lookup button after its edit, one on a panel after the panel's last control
// before it), by the accelerator of its caption; Enter or Space presses it.
TEST(SpeedButtonTest, TheKeyboardReachesAndPressesIt) {
  // sbHidden is invisible, so Tab must never reach it.
  ButtonsWindow window(nullptr);
  auto* first = window.Make<Edit>("edFirst", &window, 10, 10);
  auto* lookup = window.Make<SpeedButton>("sbLookup", &window, 140, 10);
  auto* panel = window.Make<Panel>("pnl", &window, 10, 100);
  window.Make<Edit>("edInPanel", panel, 5, 5);
  auto* arrow = window.Make<SpeedButton>("sbArrow", panel, 140, 5);
  window.Make<Edit>("edLast", &window, 10, 50);
  auto* period = window.Make<SpeedButton>("sbPeriod", &window, 200, 50);
  period->SetCaption("&Periodic");
  auto* hidden = window.Make<SpeedButton>("sbHidden", &window, 200, 10);
  hidden->SetVisible(false);
  window.Show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  first->SetFocus();
  std::vector<std::string> order;
  // Seven Tabs from edFirst: sbLookup follows edFirst, the panel's controls come next because the
  // panel was created before edLast, sbPeriod follows edLast, and the order then wraps to edFirst
  // and sbLookup.
  for (int i = 0; i < 7; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(ControlOf(QApplication::focusWidget())->Name());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"sbLookup", "edInPanel", "sbArrow", "edLast",
                                             "sbPeriod", "edFirst", "sbLookup"}));
  // Moving on from field to field (Enter in the option windows) passes them by.
  window.SelectNext(first, true, true);
  EXPECT_EQ(ControlOf(QApplication::focusWidget())->Name(), "edInPanel");
  first->SetFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // Backtab from sbLookup returns to edFirst; a second Backtab wraps to sbPeriod, the last stop.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(first->Focused());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(period->hasFocus());
  EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange));
  window.log.clear();
  // The focus is set with TabFocusReason, as if the button had been reached by keyboard.
  arrow->setFocus(Qt::TabFocusReason);
  QTest::keyClick(arrow, Qt::Key_Return);
  // Polls the log, so a click delivered after the key event still counts.
  QTRY_COMPARE(window.log.size(), 1u);
  QTest::keyClick(lookup, Qt::Key_Space);
  QTRY_COMPARE(window.log.size(), 2u);
  first->SetFocus();
  // Alt+P is sent to the window while edFirst has focus, and reaches sbPeriod through the "&P" in
  // its caption.
  QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
  QTRY_COMPARE(window.log.size(), 3u);
  EXPECT_EQ(window.log,
            (std::vector<std::string>{"click sbArrow", "click sbLookup", "click sbPeriod"}));
}

// Qt would move on from a speed button in the order its widgets were made; the window's tab
// order decides, and a speed button on a disabled panel is passed by instead of holding Tab.
TEST(SpeedButtonTest, TabFromItFollowsTheTabOrderAndPassesDisabledPanelsBy) {
  // The expected order is sbLookup, edC, edB, edFirst, sbLookup. sbLookup follows edFirst, edC
  // comes next because of its tab order, and the disabled panel's edit and speed button never
  // receive focus.
  ButtonsWindow window(nullptr);
  auto* first = window.Make<Edit>("edFirst", &window, 10, 10);
  auto* lookup = window.Make<SpeedButton>("sbLookup", &window, 140, 10);
  auto* panel = window.Make<Panel>("pnl", &window, 10, 100);
  window.Make<Edit>("edInPanel", panel, 5, 5);
  window.Make<SpeedButton>("sbInPanel", panel, 140, 5);
  window.Make<Edit>("edB", &window, 10, 50);
  auto* c = window.Make<Edit>("edC", &window, 10, 75);
  panel->SetEnabled(false);
  c->SetTabOrder(1);  // right after edFirst, before the panel
  window.Show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  first->SetFocus();
  std::vector<std::string> order;
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(ControlOf(QApplication::focusWidget())->Name());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"sbLookup", "edC", "edB", "edFirst", "sbLookup"}));
  lookup->setFocus(Qt::TabFocusReason);
  // Backtab from a speed button also follows the window's order and goes back to edFirst.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(first->Focused());
}

}  // namespace
}  // namespace toolkit

#include "Buttons_test.moc"
