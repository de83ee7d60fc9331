/*
 * Tests the bitmap check box inside a small form whose OnClick handler is bound by name and counts
 * calls, so each test can tell user-style actions, which raise OnClick, from code writes, which
 * must not. Each test gets a fresh window that TearDown frees; tests that need real mouse, key or
 * focus behaviour first call Activate.
 */
#include "controls/BtChkBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>

#include "controls/ModuleRes.h"
#include "toolkit/Form.h"
#include "toolkit/Menus.h"
#include "toolkit/Properties.h"

namespace {

using toolkit::CheckBox;
using toolkit::Picture;

// The box's rectangles and points as Qt's, to compare with the expectations below.
QRect Q(const toolkit::TRect& r) {
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}
QPoint Q(const toolkit::TPoint& p) {
  return QPoint(p.X, p.Y);
}

// A window with one bitmap check box whose OnClick handler counts.
class BoxWindow : public toolkit::Form {
  Q_OBJECT
 public:
  explicit BoxWindow(toolkit::Component* owner) : toolkit::Form(owner) {
    SetBounds(0, 0, 200, 80);
    box = new TBitCheckBox(this);
    box->SetName("chkNotify");
    box->SetParent(this);
    box->SetBounds(10, 10, 120, 17);
    // FindMethod resolves the handler by its published name, which the Publish registration below
    // supplies.
    toolkit::SetMethodPropOf(box, "OnClick", toolkit::FindMethod(this, "BoxClick"));
  }
  void BoxClick(toolkit::Component*) { ++clicks; }
  void MenuPopup(toolkit::Component*) { ++popups; }

  TBitCheckBox* box;
  int clicks = 0;
  int popups = 0;
};

const auto published = toolkit::Publish<BoxWindow>()
                           .Handler("BoxClick", &BoxWindow::BoxClick)
                           .Handler("MenuPopup", &BoxWindow::MenuPopup);

class BitCheckBoxTest : public testing::Test {
 protected:
  void SetUp() override { window = new BoxWindow(nullptr); }
  void TearDown() override { toolkit::Free(window); }
  // Input events and focus checks need the window shown and active; the assertion stops the helper
  // if it never becomes active.
  void Activate() {
    window->Show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }
  BoxWindow* window;
};

TEST_F(BitCheckBoxTest, NewBoxHasItsInitialValues) {
  TBitCheckBox box(nullptr);
  EXPECT_EQ(box.Width(), 97);
  EXPECT_EQ(box.Height(), 17);
  EXPECT_EQ(box.State(), CheckBox::cbUnchecked);
  EXPECT_FALSE(box.Checked());
  EXPECT_FALSE(box.AllowGrayed());
  EXPECT_EQ(box.Alignment(), toolkit::Control::taRightJustify);
  EXPECT_TRUE(box.TabStop());
  EXPECT_TRUE(box.Ctl3D());
  EXPECT_TRUE(box.CheckedGlyph()->GetPicture() == ModulePicture("CHECKED"));
  EXPECT_TRUE(box.UncheckedGlyph()->GetPicture() == ModulePicture("UNCHECKED"));
  EXPECT_TRUE(box.GrayedGlyph()->GetPicture() == ModulePicture("GRAYED"));
  EXPECT_EQ(box.CheckedNumGlyphs(), 1);
  EXPECT_EQ(box.ClassName(), "TBitCheckBox");
}

TEST_F(BitCheckBoxTest, ClicksCycleThroughTheStates) {
  const struct {
    bool allowGrayed;
    std::vector<CheckBox::TCheckBoxState> states;
  } cases[] = {
      {false, {CheckBox::cbChecked, CheckBox::cbUnchecked, CheckBox::cbChecked}},
      {true, {CheckBox::cbGrayed, CheckBox::cbChecked, CheckBox::cbUnchecked, CheckBox::cbGrayed}},
  };
  // Each run starts unchecked: without AllowGrayed the clicks give checked, unchecked, checked;
  // with it grayed, checked, unchecked, grayed, and every Click adds exactly one OnClick.
  for (const auto& c : cases) {
    // SetState here raises no OnClick; the counter is reset anyway so n matches the clicks of this
    // case.
    window->box->SetState(CheckBox::cbUnchecked);
    window->box->SetAllowGrayed(c.allowGrayed);
    window->clicks = 0;
    int n = 0;
    for (CheckBox::TCheckBoxState expected : c.states) {
      window->box->Click();
      ++n;
      EXPECT_EQ(window->box->State(), expected)
          << "AllowGrayed " << c.allowGrayed << " click " << n;
      EXPECT_EQ(window->clicks, n);
    }
  }
}

TEST_F(BitCheckBoxTest, GrayedBecomesCheckedEvenWithoutAllowGrayed) {
  window->box->SetState(CheckBox::cbGrayed);
  window->box->Click();
  EXPECT_EQ(window->box->State(), CheckBox::cbChecked);
}

TEST_F(BitCheckBoxTest, CodeWritesRaiseNoClick) {
  window->box->SetChecked(true);
  EXPECT_TRUE(window->box->Checked());
  window->box->SetState(CheckBox::cbGrayed);
  EXPECT_FALSE(window->box->Checked());
  // Writes through the property system by name must behave like the setters, changing the state
  // without OnClick.
  toolkit::SetPropValue(window->box, "Checked", automation::Variant(true));
  EXPECT_EQ(toolkit::GetEnumPropOf(window->box, "State"), "cbChecked");
  toolkit::SetPropValue(window->box, "State", automation::Variant(std::string("cbUnchecked")));
  EXPECT_FALSE(window->box->Checked());
  EXPECT_EQ(window->clicks, 0);
}

TEST_F(BitCheckBoxTest, MouseClickAndSpaceToggleWithClickAndFocus) {
  Activate();
  // With the default right alignment, point (5, 8) falls on the picture at the left of the 17-high
  // box.
  QTest::mouseClick(window->box, Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_TRUE(window->box->Checked());
  EXPECT_EQ(window->clicks, 1);
  EXPECT_TRUE(window->box->Focused());
  QTest::keyClick(window->box, Qt::Key_Space);
  EXPECT_FALSE(window->box->Checked());
  EXPECT_EQ(window->clicks, 2);
}

TEST_F(BitCheckBoxTest, AcceleratorTogglesWithoutClick) {
  window->box->SetCaption("&Notify");
  Activate();
  // Alt+N goes to the window, not the box; the box must catch it through its caption's
  // accelerator, gaining focus and toggling while the click count stays 0.
  QTest::keyClick(window, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(window->box->Focused());
  EXPECT_TRUE(window->box->Checked());
  EXPECT_EQ(window->clicks, 0);
}

TEST_F(BitCheckBoxTest, NumberOfImagesFollowsSquarePictures) {
  const struct {
    int width;
    int before;
    int expected;
  } cases[] = {
      {28, 1, 2},                          // two square images
      {38, 2, 2},                          // 38 is no multiple of 14: the number stays
      {38, 1, 1}, {14, 2, 1}, {42, 1, 2},  // three squares, held to 2
  };
  for (const auto& c : cases) {
    // The count is preset each time because a width that is no multiple of 14 leaves it unchanged.
    window->box->SetCheckedNumGlyphs(c.before);
    const Picture picture(c.width, 14, Picture::Rgb(0, 0, 255));
    window->box->SetGlyphPicture(CheckBox::cbChecked, &picture);
    EXPECT_EQ(window->box->CheckedNumGlyphs(), c.expected) << c.width << " wide, " << c.before;
  }
  // Direct writes are held to 1..2 as well: 5 becomes 2 and 0 becomes 1.
  window->box->SetCheckedNumGlyphs(5);
  EXPECT_EQ(window->box->CheckedNumGlyphs(), 2);
  window->box->SetCheckedNumGlyphs(0);
  EXPECT_EQ(window->box->CheckedNumGlyphs(), 1);
  window->box->SetCheckedGlyph(nullptr);
  EXPECT_TRUE(window->box->CheckedGlyph()->GetPicture() == ModulePicture("CHECKED"));
}

TEST_F(BitCheckBoxTest, SecondImageIsDrawnWhileDisabled) {
  // Two 14 × 14 images side by side, blue at the left and red at the right, so the picture alone
  // sets the count to 2.
  Picture pair(28, 14, Picture::Rgb(0, 0, 255));
  pair.FillRect(14, 0, 14, 14, Picture::Rgb(255, 0, 0));
  window->box->SetGlyphPicture(CheckBox::cbUnchecked, &pair);
  EXPECT_EQ(window->box->ImageIndex(), 0);
  window->box->SetEnabled(false);
  EXPECT_EQ(window->box->ImageIndex(), 1);
  // One image only: the same image while disabled.
  window->box->SetUncheckedNumGlyphs(1);
  EXPECT_EQ(window->box->ImageIndex(), 0);
}

TEST_F(BitCheckBoxTest, CaptionAndPictureFollowTheAlignment) {
  TBitCheckBox* box = window->box;
  box->SetCaption("Log");
  box->SetBounds(10, 10, 120, 17);
  const int textWidth = box->TextWidth("Log");
  // The text height comes from the box's own font, so the expected rectangle follows whatever font
  // the platform supplies.
  const int textHeight = QFontMetrics(box->font()).height();
  const int top = (17 - textHeight) / 2 - 2;
  // Picture 19 × 14 at the left, caption from 19 + 4.
  EXPECT_EQ(Q(box->ImagePosition()), QPoint(0, (17 - 14) / 2));
  // QRect's two-point form includes both corners, so −1 and +2 give a width of textWidth and a
  // height of textHeight + 3, as CaptionRect builds it.
  QRect expected(QPoint(23, top), QPoint(23 + textWidth - 1, top + textHeight + 2));
  EXPECT_EQ(Q(box->CaptionRect()), expected.intersected(QRect(0, 0, 120, 17)));
  box->SetAlignment(toolkit::Control::taLeftJustify);
  // Left justification moves the image to the right edge, 120 − 19 = 101, with the same top (17 −
  // 14) / 2 = 1, and the caption to x = 1.
  EXPECT_EQ(Q(box->ImagePosition()), QPoint(120 - 19, 1));
  expected = QRect(QPoint(1, top), QPoint(1 + textWidth - 1, top + textHeight + 2));
  EXPECT_EQ(Q(box->CaptionRect()), expected.intersected(QRect(0, 0, 120, 17)));
  // An accelerator mark takes no room.
  box->SetCaption("&Log");
  EXPECT_EQ(box->CaptionRect().Width(), textWidth);
}

TEST_F(BitCheckBoxTest, AskingForTheContextMenuShowsThePopupMenuAndTogglesNothing) {
  auto* menu = new toolkit::PopupMenu(window);
  menu->SetName("mnBox");
  toolkit::SetMethodPropOf(menu, "OnPopup", toolkit::FindMethod(window, "MenuPopup"));
  toolkit::SetObjectProperty(window->box, "PopupMenu", menu);
  Activate();
  // The request is sent straight to the box; open popups are closed afterwards so the counts are
  // read with no menu left waiting.
  QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 8),
                            window->box->mapToGlobal(QPoint(5, 8)));
  QApplication::sendEvent(window->box, &request);
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  EXPECT_EQ(window->popups, 1);
  EXPECT_EQ(window->clicks, 0);
  EXPECT_FALSE(window->box->Checked());
}

TEST_F(BitCheckBoxTest, SelectionPanelChoiceBoxIsTheSameControl) {
  // TZelCheckBox is registered under its own class name and still answers to TBitCheckBox.
  TZelCheckBox box(nullptr);
  EXPECT_EQ(box.ClassName(), "TZelCheckBox");
  EXPECT_TRUE(box.InheritsFrom("TBitCheckBox"));
  EXPECT_TRUE(toolkit::IsComponentClass("TBitCheckBox"));
  EXPECT_TRUE(toolkit::IsComponentClass("TZelCheckBox"));
}

}  // namespace

#include "BtChkBox_test.moc"
