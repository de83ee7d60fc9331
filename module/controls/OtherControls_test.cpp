// The labelled edits, the spin edit, the radio button and group, and the page control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "controls/ExtPage.h"
#include "controls/GSpdBtn.h"
#include "controls/LookupRequest.h"
#include "controls/QrRadioButton.h"
#include "controls/QrRadioGroup.h"
#include "controls/QrSpin.h"
#include "controls/QrnEdit.h"
#include "support/ModuleRelease.h"
#include "toolkit/Form.h"
#include "toolkit/Panel.h"
#include "toolkit/Properties.h"
#include "toolkit/WindowPicture.h"

namespace {

// A test window that records what the controls do in log. It logs lookup requests that arrive as
// messages and events routed to its published handlers through Bind.
class ControlsWindow : public toolkit::Form {
  Q_OBJECT
 public:
  explicit ControlsWindow(toolkit::Component* owner) : toolkit::Form(owner) {
    SetName("frmControls");
    SetBounds(0, 0, 400, 300);
  }
  void WndProc(toolkit::Message& message) override {
    // Lookup requests are logged and consumed here instead of reaching the form. The control is
    // taken from LParam and logged as "?" when it does not resolve.
    if (message.Msg == LookupRequest) {
      toolkit::Control* control = toolkit::ParamControl(message.LParam);
      log.push_back("lookup " + (control ? control->Name() : std::string("?")));
      return;
    }
    toolkit::Form::WndProc(message);
  }
  void Logged(toolkit::Component* sender) { log.push_back("click " + sender->Name()); }
  void Changed(toolkit::Component* sender) {
    log.push_back("change " + toolkit::GetStrPropOf(sender, "Text"));
  }
  void Dialog(toolkit::Component* sender) { log.push_back("dialog " + sender->Name()); }
  void KeyPressed(toolkit::Component* sender, char& key) {
    log.push_back(std::string("key ") + key + " " + sender->Name());
  }
  void DrawTab(toolkit::Component*, int tab, const toolkit::TRect&, bool active) {
    log.push_back("tab " + std::to_string(tab) + (active ? " active" : ""));
  }
  void Activate() {
    Show();
    QApplication::setActiveWindow(this);
    ASSERT_TRUE(QTest::qWaitForWindowActive(this));
  }
  template <class T>
  T* Make(const char* name, toolkit::WinControl* parent = nullptr) {
    auto* control = new T(this);
    control->SetName(name);
    control->SetParent(parent ? parent : this);
    return control;
  }
  // Sets an event property by name to one of the handlers published below, in the same way a
  // loaded window description would.
  void Bind(toolkit::Persistent* control, const char* event, const char* handler) {
    toolkit::SetMethodPropOf(control, event, toolkit::FindMethod(this, handler));
  }
  std::vector<std::string> log;
};

// Bind finds handlers only through these published names, so a handler used by a test must be
// listed here.
const auto published = toolkit::Publish<ControlsWindow>()
                           .Handler("Logged", &ControlsWindow::Logged)
                           .Handler("Changed", &ControlsWindow::Changed)
                           .Handler("Dialog", &ControlsWindow::Dialog)
                           .Handler("KeyPressed", &ControlsWindow::KeyPressed)
                           .Handler("DrawTab", &ControlsWindow::DrawTab);

class OtherControlsTest : public testing::Test {
 protected:
  // A fresh window for each test, so the log and the controls never carry over from one test to
  // the next.
  void SetUp() override { window = new ControlsWindow(nullptr); }
  void TearDown() override { toolkit::Free(window); }
  ControlsWindow* window;
};

// ---- Labelled edits ----

TEST_F(OtherControlsTest, LabelledEditsAreClassesOf90Only) {
  // A window description names its controls by class: 7.0 knows no labelled edit, every other
  // control is made alike.
  for (const TModuleRelease release : {TModuleRelease::Release90, TModuleRelease::Release70}) {
    // The scope selects which class names CreateComponent knows for this pass of the loop.
    TReleaseScope scope(release);
    const bool made = release == TModuleRelease::Release90;
    for (const char* name : {"TQrEdit", "TQrDBEdit", "TQrBtnDBEdit"}) {
      toolkit::Component* c = nullptr;
      if (made) {
        EXPECT_NO_THROW(c = toolkit::CreateComponent(name, window)) << name;
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->ClassName(), name);
        toolkit::Free(c);
      } else {
        EXPECT_THROW(toolkit::CreateComponent(name, window), toolkit::Error)
            << name << " in " << ReleaseName(release);
      }
    }
    // The spin edit is created under both releases, unlike the labelled edits.
    toolkit::Component* spin = toolkit::CreateComponent("TQrSpinEdit", window);
    EXPECT_NE(spin, nullptr) << ReleaseName(release);
    toolkit::Free(spin);
  }
}

TEST_F(OtherControlsTest, EditLabelFollowsTheEdit) {
  // In each case the label is 26 × 13 and the edit is 45 × 21 at (42, 30). For lpLeft, left = 42 -
  // 26 - 4 = 12, and top = 30 + (21 - 13) / 2 = 34 centres the label on the edit. lpRight gives 42
  // + 45 + 4 = 91. lpAbove gives top 30 - 13 - 4 = 13. lpBelow with spacing 6 gives 30 + 21 + 6 =
  // 57.
  const struct {
    TQrEdit::TLabelPosition position;
    int spacing;
    QPoint expected;
  } cases[] = {
      {TQrEdit::lpLeft, 4, QPoint(42 - 26 - 4, 30 + 4)},  // left 12, 4 below the edit's top
      {TQrEdit::lpRight, 4, QPoint(42 + 45 + 4, 34)},
      {TQrEdit::lpAbove, 4, QPoint(42, 30 - 13 - 4)},
      {TQrEdit::lpBelow, 6, QPoint(42, 30 + 21 + 6)},
  };
  for (const auto& c : cases) {
    auto* edit = window->Make<TQrEdit>("edHour");
    toolkit::Label* label = edit->EditLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Name(), "EditLabel");
    EXPECT_EQ(label->FocusControl(), edit);
    // With auto size off and a fixed size, the expected positions do not depend on the font.
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 26, 13);
    edit->SetLabelSpacing(c.spacing);
    edit->SetLabelPosition(c.position);
    // The edit moves after the position and spacing are set, so each case checks that the label
    // follows the edit's own move.
    edit->SetBounds(42, 30, 45, 21);
    EXPECT_EQ(QPoint(label->Left(), label->Top()), c.expected) << c.position;
    EXPECT_EQ(label->Width(), 26);
    // The label takes the edit's parent, not the edit itself.
    EXPECT_EQ(label->Parent(), window);
    toolkit::Free(edit);
  }
}

TEST_F(OtherControlsTest, EditLabelCaptionSpacingAndState) {
  auto* edit = window->Make<TQrEdit>("edHour");
  EXPECT_EQ(edit->LabelPosition(), TQrEdit::lpLeft);
  EXPECT_EQ(edit->LabelSpacing(), 4);
  EXPECT_EQ(edit->Caption(), "");
  edit->SetBounds(100, 50, 60, 21);
  edit->SetCaption("Hours");
  toolkit::Label* label = edit->EditLabel();
  EXPECT_EQ(label->Caption(), "Hours");
  // By default the label sits left of the edit: 100 minus the label's width minus the spacing of
  // 4.
  EXPECT_EQ(label->Left(), 100 - label->Width() - 4);
  edit->SetLabelSpacing(-3);  // ignored
  EXPECT_EQ(edit->LabelSpacing(), 4);
  // Reached by name, as language packs write it.
  toolkit::SetPropertyPath(edit, "EditLabel.Caption", automation::Variant(std::string("H")));
  EXPECT_EQ(edit->Caption(), "H");
  toolkit::SetPropValue(edit, "LabelPosition", automation::Variant(std::string("lpAbove")));
  // With lpAbove set by its enumeration name, the label's bottom sits 4 pixels above the edit's
  // top of 50.
  EXPECT_EQ(label->Top(), 50 - label->Height() - 4);
  edit->SetEnabled(false);
  EXPECT_FALSE(label->Enabled());
  edit->SetVisible(false);
  EXPECT_FALSE(label->Visible());
  auto* panel = window->Make<toolkit::Panel>("pnl");
  edit->SetParent(panel);
  EXPECT_EQ(label->Parent(), panel);
  // A label destroyed first is forgotten.
  toolkit::Free(label);
  EXPECT_EQ(edit->EditLabel(), nullptr);
  // With its label gone, the edit still moves without error, and Caption reads empty.
  edit->SetBounds(0, 0, 10, 10);
  EXPECT_EQ(edit->Caption(), "");
}

TEST_F(OtherControlsTest, ButtonEditPlacesItsButtonAndAsksForTheLookup) {
  auto* edit = window->Make<TQrBtnDBEdit>("edDoc");
  TGSpeedButton* button = edit->Button();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Name(), "F2Button");
  EXPECT_TRUE(button->Flat());
  EXPECT_EQ(edit->GlyphIndex(), 8);
  EXPECT_EQ(edit->ButtonSpacing(), 2);
  edit->SetBounds(50, 40, 100, 21);
  // The button sits at left 50 + 100 + 2 = 152 with the edit's top, and it is a square as tall as
  // the edit (21).
  EXPECT_EQ(QRect(button->Left(), button->Top(), button->Width(), button->Height()),
            QRect(152, 40, 21, 21));
  edit->SetButtonSpacing(5);
  // Spacing 5 moves it to 150 + 5 = 155.
  EXPECT_EQ(button->Left(), 155);
  edit->SetButtonHint("Lookup");
  EXPECT_EQ(button->Hint(), "Lookup");
  edit->SetGlyphIndex(9);
  EXPECT_EQ(button->GlyphIndex(), 9);
  EXPECT_EQ(toolkit::GetOrdPropOf(edit, "GlyphIndex"), 9);

  // The window has to be active for the edit to take the focus, and the request is only sent from
  // a focused control.
  window->Activate();
  // With no OnDialog handler, the press ends in a lookup request that the window's WndProc logs
  // under the edit's name.
  button->Click();
  EXPECT_EQ(window->log, (std::vector<std::string>{"lookup edDoc"}));
  EXPECT_TRUE(edit->Focused());
  window->log.clear();
  window->Bind(edit, "OnDialog", "Dialog");
  // Once OnDialog is bound, the press runs that handler and the log shows no lookup request.
  button->Click();
  EXPECT_EQ(window->log, (std::vector<std::string>{"dialog edDoc"}));
  edit->SetEnabled(false);
  // The button's enabled state follows the edit's.
  EXPECT_FALSE(button->Enabled());
}

// ---- Spin edit ----

TEST_F(OtherControlsTest, SpinEditTakesALateSignBack) {
  // A sign after the first character makes the spin edit drop the text's last character, which is
  // the sign itself when it is typed last. A leading sign stays. Each non-empty case raises
  // exactly one change event, and empty or blank text raises none.
  const struct {
    const char* typed;
    const char* shown;
    std::vector<std::string> log;
  } cases[] = {
      {"12-", "12", {"change 12"}},
      {"12+", "12", {"change 12"}},
      {"-12", "-12", {"change -12"}},
      {"+5", "+5", {"change +5"}},
      {"1-2", "1-", {"change 1-"}},  // only the last character goes
      {"", "", {}},                  // empty: no change event
      {"  ", "  ", {}},
  };
  auto* spin = window->Make<TQrSpinEdit>("seDay");
  window->Bind(spin, "OnChange", "Changed");
  for (const auto& c : cases) {
    // The text is reset to 7 before each case, so that every typed text is a real change.
    spin->SetText("7");
    window->log.clear();
    spin->SetText(c.typed);
    EXPECT_EQ(spin->Text(), c.shown) << c.typed;
    EXPECT_EQ(window->log, c.log) << c.typed;
  }
}

TEST_F(OtherControlsTest, SpinEditTypedSign) {
  auto* spin = window->Make<TQrSpinEdit>("seDay");
  spin->SetMaxValue(99);
  spin->SetText("12");
  window->Activate();
  spin->SetFocus();
  spin->SelectAll();
  // End then minus types a sign after the digits, and the text stays 12.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus);
  EXPECT_EQ(spin->Text(), "12");
}

// ---- Radio buttons ----

TEST_F(OtherControlsTest, CheckingARadioButtonUnchecksItsSiblingsOnly) {
  auto* r1 = window->Make<TQrRadioButton>("rdo1");
  auto* r2 = window->Make<TQrRadioButton>("rdo2");
  auto* r3 = window->Make<TQrRadioButton>("rdo3");
  auto* panel = window->Make<toolkit::Panel>("pnl");
  auto* elsewhere = window->Make<TQrRadioButton>("rdoOther", panel);
  // A new radio button is 113 × 17 and starts without a tab stop.
  EXPECT_EQ(r1->Width(), 113);
  EXPECT_EQ(r1->Height(), 17);
  EXPECT_FALSE(r1->TabStop());
  for (auto* r : {r1, r2, r3, elsewhere}) window->Bind(r, "OnClick", "Logged");
  // rdoOther has a different parent, so checking r1 and then r3 unchecks only their siblings and
  // leaves rdoOther checked.
  elsewhere->SetChecked(true);
  r1->SetChecked(true);
  r3->SetChecked(true);
  EXPECT_FALSE(r1->Checked());
  EXPECT_FALSE(r2->Checked());
  EXPECT_TRUE(r3->Checked());
  EXPECT_TRUE(elsewhere->Checked());
  // Among the siblings, only the checked button takes a tab stop.
  EXPECT_TRUE(r3->TabStop());
  EXPECT_FALSE(r1->TabStop());
  // A code write of True raises OnClick; unchecking and checking a checked button do not.
  EXPECT_EQ(window->log, (std::vector<std::string>{"click rdoOther", "click rdo1", "click rdo3"}));
  window->log.clear();
  r3->SetChecked(true);
  r3->SetChecked(false);
  // With clicks disabled, the write still checks the button but raises no OnClick.
  r2->SetClicksDisabled(true);
  r2->SetChecked(true);
  EXPECT_TRUE(window->log.empty());
  EXPECT_TRUE(r2->Checked());
}

TEST_F(OtherControlsTest, ClickingARadioButtonChecksIt) {
  auto* r1 = window->Make<TQrRadioButton>("rdo1");
  auto* r2 = window->Make<TQrRadioButton>("rdo2");
  r2->SetTop(30);
  window->Bind(r1, "OnClick", "Logged");
  window->Bind(r2, "OnClick", "Logged");
  r1->SetChecked(true);
  window->Activate();
  window->log.clear();
  // A real mouse click checks r2 and unchecks r1. A second click on the already checked r2 raises
  // no second OnClick.
  QTest::mouseClick(r2, Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_TRUE(r2->Checked());
  EXPECT_FALSE(r1->Checked());
  QTest::mouseClick(r2, Qt::LeftButton, {}, QPoint(6, 8));  // checked already: stays
  EXPECT_TRUE(r2->Checked());
  EXPECT_EQ(window->log, (std::vector<std::string>{"click rdo2"}));
}

TEST_F(OtherControlsTest, RadioButtonAcceleratorGivesTheFocusWithoutChecking) {
  auto* r1 = window->Make<TQrRadioButton>("rdo1");
  auto* r2 = window->Make<TQrRadioButton>("rdo2");
  r2->SetTop(30);
  r2->SetCaption("&Queue");
  window->Bind(r1, "OnClick", "Logged");
  window->Bind(r2, "OnClick", "Logged");
  r1->SetChecked(true);
  window->Activate();
  window->log.clear();
  // Alt+Q matches the & accelerator in "&Queue". It moves the focus to r2 but neither checks it
  // nor raises OnClick, so r1 stays checked.
  QTest::keyClick(window, Qt::Key_Q, Qt::AltModifier);
  EXPECT_TRUE(r2->Focused());
  EXPECT_FALSE(r2->Checked());
  EXPECT_TRUE(r1->Checked());
  EXPECT_TRUE(window->log.empty());
}

TEST_F(OtherControlsTest, CaptionOffsetByFontSize) {
  // CaptionOffset steps with the font's point size, and the table pins both ends of each step: 8
  // gives 17 and 9 gives 19. Zero and negative sizes land in the same band as sizes above 80.
  const struct {
    int points;
    int d;
  } cases[] = {{1, 17},  {8, 17},  {9, 19},  {15, 19}, {16, 20}, {17, 20}, {18, 21}, {23, 21},
               {24, 23}, {29, 23}, {30, 25}, {35, 25}, {36, 27}, {41, 27}, {42, 29}, {43, 29},
               {44, 31}, {60, 31}, {61, 39}, {80, 39}, {81, 44}, {0, 44},  {-3, 44}};
  for (const auto& c : cases) EXPECT_EQ(TQrRadioButton::CaptionOffset(c.points), c.d) << c.points;
}

// ---- Radio group ----

TEST_F(OtherControlsTest, RadioGroupLaysItsButtonsOutInColumns) {
  auto* group = window->Make<TQrRadioGroup>("rgKind");
  group->SetBounds(10, 10, 210, 105);
  group->Items()->Assign(std::vector<std::string>{"a", "b", "c", "d", "e"});
  group->SetColumns(2);
  ASSERT_EQ(group->ButtonCount(), 5);
  const int f = QFontMetrics(group->font()).height();
  // Five items in 2 columns give r = 3 rows. The usable height is 105 - f - 5 for caption height
  // f. Each row gets a third of it, and half the remainder plus f + 1 is the top margin. Columns
  // are (210 - 10) / 2 = 100 wide, and the first one starts 8 in.
  const int r = 3;
  const int columnWidth = (210 - 10) / 2;
  const int h = (105 - f - 5) / r;
  const int margin = ((105 - f - 5) % r) / 2 + f + 1;
  for (int i = 0; i < 5; ++i) {
    TQrGroupButton* b = group->Buttons(i);
    EXPECT_EQ(b->Caption(), std::string(1, static_cast<char>('a' + i)));
    // Item i goes to column i / 3 and row i % 3, so the first column fills from top to bottom
    // before the second starts.
    EXPECT_EQ(b->Left(), (i / r) * columnWidth + 8) << i;
    EXPECT_EQ(b->Top(), (i % r) * h + margin) << i;
    EXPECT_EQ(b->Width(), columnWidth);
    EXPECT_EQ(b->Height(), h);
  }
  // Three in the first column, two in the second.
  EXPECT_EQ(group->Buttons(2)->Left(), 8);
  EXPECT_EQ(group->Buttons(3)->Left(), 8 + columnWidth);
  // A column count above 16 is held to 16.
  group->SetColumns(40);
  EXPECT_EQ(group->Columns(), 16);
  // Deleting an item also removes its button.
  group->Items()->Delete(4);
  EXPECT_EQ(group->ButtonCount(), 4);
}

TEST_F(OtherControlsTest, RadioGroupItemIndex) {
  auto* group = window->Make<TQrRadioGroup>("rgKind");
  window->Bind(group, "OnClick", "Logged");
  group->Items()->Assign(std::vector<std::string>{"a", "b", "c"});
  EXPECT_EQ(group->ItemIndex(), -1);
  group->SetItemIndex(1);
  EXPECT_TRUE(group->Buttons(1)->Checked());
  EXPECT_TRUE(window->log.empty());  // no click from code
  // An index past the last item is held to the last one, so 7 becomes 2 with three items.
  toolkit::SetPropValue(group, "ItemIndex", automation::Variant(7));
  EXPECT_EQ(group->ItemIndex(), 2);
  group->SetItemIndex(-1);
  EXPECT_FALSE(group->Buttons(2)->Checked());
  // A button clicked by the user sets ItemIndex and clicks the group.
  group->Buttons(0)->SetChecked(true);
  EXPECT_EQ(group->ItemIndex(), 0);
  EXPECT_EQ(window->log, (std::vector<std::string>{"click rgKind"}));
  // Fewer items: the index follows.
  group->Items()->Assign(std::vector<std::string>{});
  EXPECT_EQ(group->ItemIndex(), -1);
}

TEST_F(OtherControlsTest, RadioGroupButtonsForwardKeys) {
  auto* group = window->Make<TQrRadioGroup>("rgKind");
  group->SetBounds(10, 10, 200, 100);
  group->Items()->Assign(std::vector<std::string>{"a", "b"});
  window->Bind(group, "OnKeyPress", "KeyPressed");
  window->Activate();
  group->Buttons(1)->SetFocus();
  // A key typed in a button reaches the group's OnKeyPress, with the group as the sender.
  QTest::keyClick(group->Buttons(1), Qt::Key_X);
  EXPECT_EQ(window->log, (std::vector<std::string>{"key x rgKind"}));
}

// ---- Page control ----

TEST_F(OtherControlsTest, PageControlDrawsItsTabsOrLetsTheHandlerDrawThem) {
  auto* pages = window->Make<TExtPageControl>("pgOption");
  pages->SetBounds(0, 0, 380, 200);
  auto* first = new toolkit::TabSheet(window);
  first->SetName("tsOption");
  first->SetCaption("Options");
  first->SetPageControl(pages);
  auto* hidden = new toolkit::TabSheet(window);
  hidden->SetCaption("Hidden");
  hidden->SetPageControl(pages);
  // The hidden page sits between the two visible ones, so tab numbers and page numbers differ from
  // the second tab on.
  hidden->SetTabVisible(false);
  auto* second = new toolkit::TabSheet(window);
  second->SetName("tsSchedule");
  second->SetCaption("Schedule");
  second->SetPageControl(pages);
  pages->SetActivePage(first);
  // The second visible tab shows the third page (counting visible tabs only).
  EXPECT_EQ(pages->PageOfTab(1), second);
  QImage plain(pages->Width(), pages->Height(), QImage::Format_RGB32);
  // The first render uses the built-in drawing. The second, with OnDrawTab bound, shows one
  // handler call per visible tab and no built-in drawing.
  pages->Widget()->render(&plain);
  window->Bind(pages, "OnDrawTab", "DrawTab");
  QImage drawn(pages->Width(), pages->Height(), QImage::Format_RGB32);
  pages->Widget()->render(&drawn);
  EXPECT_EQ(window->log, (std::vector<std::string>{"tab 0 active", "tab 1"}));
  EXPECT_NE(plain, drawn);
  // The built-in drawing fills the active tab with the active caption colour.
  const toolkit::TRect tab0 = pages->TabRect(0);
  // The active tab's rectangle shrinks by 2 before the fill, so the sample is taken 3 pixels in.
  // The inactive tab is filled at full size, so 1 pixel in is already inside the fill.
  EXPECT_EQ(QColor(plain.pixel(tab0.Left + 3, tab0.Top + 3)),
            toolkit::ToQColor(toolkit::clActiveCaption));
  const toolkit::TRect tab1 = pages->TabRect(1);
  EXPECT_EQ(QColor(plain.pixel(tab1.Left + 1, tab1.Top + 1)),
            toolkit::ToQColor(toolkit::clInactiveCaption));
}

}  // namespace

#include "OtherControls_test.moc"
