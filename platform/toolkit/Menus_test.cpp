// Menus and tool bars: items and their checks, clicks through Qt's actions, popup menus on a right
// click, and the buttons of a tool bar with their drop-down menu.
#include "toolkit/Menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStyleOptionToolButton>
#include <QTest>

#include "toolkit/Form.h"
#include "toolkit/FormDescription.h"
#include "toolkit/Memo.h"
#include "toolkit/Properties.h"
#include "toolkit/ToolBar.h"

namespace toolkit {
namespace {

// A form holding one popup menu of four radio items, N7 to N10. Each item's OnClick and the
// popup's OnPopup append to log, so tests can read the exact order of events.
class MenuWindow : public Form {
  Q_OBJECT
 public:
  // Items are owned by the window but parented to the popup; SetParent is what places each one in
  // the popup's Items list and Qt menu. Handlers are bound by name through FindMethod, which
  // resolves against the Publish registration below.
  explicit MenuWindow(Component* owner) : Form(owner) {
    SetBounds(0, 0, 400, 300);
    popup = new PopupMenu(this);
    popup->SetName("mnList");
    popup->SetParent(this);
    // Every item is a radio item and none gets a group index here, so all four start with the same
    // one; the radio test changes only N10's.
    for (const char* name : {"N7", "N8", "N9", "N10"}) {
      auto* item = new MenuItem(this);
      item->SetName(name);
      item->SetCaption(name);
      item->SetRadioItem(true);
      item->SetParent(popup);
      SetMethodPropOf(item, "OnClick", FindMethod(this, "Clicked"));
      items.push_back(item);
    }
    SetMethodPropOf(popup, "OnPopup", FindMethod(this, "Popped"));
  }
  // Records "click <name>" so a test can tell item clicks from popup events in one list.
  void Clicked(Component* sender) { log.push_back("click " + sender->Name()); }
  void Popped(Component* sender) { log.push_back("popup " + sender->Name()); }

  // Owned by the window through the Component owner passed to its constructor.
  PopupMenu* popup;
  // Kept in creation order, so index 0 is N7 and index 3 is N10 until a test moves one.
  std::vector<MenuItem*> items;
  std::vector<std::string> log;
};

// Registers Clicked and Popped under the names that the constructor's FindMethod calls look up. As
// a namespace-scope constant, it is initialised before any test runs.
const auto published = Publish<MenuWindow>()
                           .Handler("Clicked", &MenuWindow::Clicked)
                           .Handler("Popped", &MenuWindow::Popped);

// The component tree and the Qt tree must agree: position in Items, MenuIndex, parent menu and
// QAction order.
TEST(MenuTest, ItemsNestUnderTheirMenu) {
  MenuWindow window(nullptr);
  ASSERT_EQ(window.popup->Items()->Count(), 4);
  EXPECT_EQ(window.popup->Items()->Items(2), window.items[2]);
  EXPECT_EQ(window.items[2]->MenuIndex(), 2);
  EXPECT_EQ(window.items[2]->GetParentMenu(), window.popup);
  EXPECT_EQ(window.popup->QtMenu()->actions().size(), 4);
  // A sub-menu.
  auto* sub = new MenuItem(&window);
  // Parenting an item to N10 gives N10 a sub-menu, and that QMenu hangs on N10's own action.
  sub->SetParent(window.items[3]);
  EXPECT_EQ(window.items[3]->Count(), 1);
  EXPECT_EQ(window.items[3]->Action()->menu(), window.items[3]->SubMenu());
  // Setting MenuIndex through the property system moves N7 from 0 to 3. Both the Items list and
  // the QMenu's action list must follow, so N7 ends last in each.
  SetOrdPropOf(window.items[0], "MenuIndex", 3);
  EXPECT_EQ(window.popup->Items()->Items(3), window.items[0]);
  EXPECT_EQ(window.popup->QtMenu()->actions().at(3), window.items[0]->Action());
  // Freeing the sub-item takes it out of N10's items again.
  Free(sub);
  EXPECT_EQ(window.items[3]->Count(), 0);
  // An item cannot be added to itself; Add throws Error instead.
  EXPECT_THROW(window.items[1]->Add(window.items[1]), Error);
}

// Radio items that share a group index uncheck one another. An item with a different group index
// keeps its own check.
TEST(MenuTest, RadioItemsOfAGroupCheckOneAnother) {
  MenuWindow window(nullptr);
  // N10 moves to group 2 before any check, so its check survives the checks of N7 and N8.
  window.items[3]->SetGroupIndex(2);
  // The property path and the direct setter are both used: N7 is checked through SetPropValue,
  // then N8's SetChecked clears it because they share a group.
  SetPropValue(window.items[0], "Checked", automation::Variant(true));
  window.items[1]->SetChecked(true);
  window.items[3]->SetChecked(true);
  EXPECT_FALSE(window.items[0]->Checked());
  EXPECT_TRUE(window.items[1]->Checked());
  EXPECT_TRUE(window.items[3]->Checked()) << "another group index is another group";
  EXPECT_TRUE(window.items[1]->Action()->isChecked());
  EXPECT_FALSE(window.items[0]->Action()->isChecked());
  EXPECT_TRUE(window.log.empty()) << "checking in code clicks nothing";
}

TEST(MenuTest, ChoosingAnItemClicksIt) {
  MenuWindow window(nullptr);
  // Only N7 gets AutoCheck. Triggering its action fires OnClick, checks N7 and, as a radio item,
  // clears N8 of the same group.
  window.items[0]->SetAutoCheck(true);
  window.items[1]->SetChecked(true);
  window.items[0]->Action()->trigger();
  EXPECT_EQ(window.log, (std::vector<std::string>{"click N7"}));
  EXPECT_TRUE(window.items[0]->Checked()) << "AutoCheck checks a radio item when it is chosen";
  EXPECT_FALSE(window.items[1]->Checked());
  window.items[2]->Action()->trigger();  // no AutoCheck: Checked stays as the program set it
  EXPECT_FALSE(window.items[2]->Checked());
  EXPECT_FALSE(window.items[2]->Action()->isChecked());
  // Enabled and Visible are mirrored onto the QAction as they are set.
  window.items[2]->SetEnabled(false);
  EXPECT_FALSE(window.items[2]->Action()->isEnabled());
  window.items[2]->SetVisible(false);
  EXPECT_FALSE(window.items[2]->Action()->isVisible());
}

TEST(MenuTest, CaptionsSeparatorsAndShortCuts) {
  MenuWindow window(nullptr);
  // A caption of "-" turns the item's action into a separator.
  window.items[1]->SetCaption("-");
  EXPECT_TRUE(window.items[1]->Action()->isSeparator());
  // 0x4000 combined with a character is read as Ctrl plus that key, as the next check proves. The
  // description test below gives the same value in decimal: 16384 + 79 = 16463.
  window.items[0]->SetShortCut(0x4000 | 'O');
  EXPECT_EQ(window.items[0]->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  window.items[0]->SetCaption("\xBF\xAA\xC6\xF4(&O)");  // "开启(&O)" in the module's code page
  EXPECT_EQ(window.items[0]->Action()->text().toStdU16String(), u"\u5F00\u542F(&O)");
}

TEST(MenuTest, APopupMenuShowsOnTheRightClickOfItsControl) {
  MenuWindow window(nullptr);
  auto* memo = new Memo(&window);
  memo->SetName("mmNote");
  memo->SetParent(&window);
  // The popup is assigned as an object property through the property system, and the getter
  // returns it.
  SetObjectProperty(memo, "PopupMenu", window.popup);
  EXPECT_EQ(memo->GetPopupMenu(), window.popup);
  window.Show();
  // A mouse-reason context menu request whose global position is mapped from the same local point
  // (10, 10) on the viewport.
  QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(10, 10),
                            memo->viewport()->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(memo->viewport(), &request);
  // One request gives one OnPopup with the popup as sender. The QMenu is shown, and PopupComponent
  // records the memo that asked.
  EXPECT_EQ(window.log, (std::vector<std::string>{"popup mnList"}));
  EXPECT_TRUE(window.popup->QtMenu()->isVisible());
  EXPECT_EQ(window.popup->PopupComponent(), memo);
  // Hidden so the second request starts from a closed menu.
  window.popup->QtMenu()->hide();
  // Without AutoPopup the right click shows nothing.
  window.popup->SetAutoPopup(false);
  QApplication::sendEvent(memo->viewport(), &request);
  // The log still holds one entry: no second OnPopup ran.
  EXPECT_EQ(window.log.size(), 1u);
}

// Read from a form description, the items reach their Qt actions and menus once the window has
// been read, with everything their properties say.
TEST(MenuTest, ItemsReadFromADescription) {
  // The checks read Qt objects only after EndFormLoading, which ends the read of the description
  // below.
  Form form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  LoadFormDescription(&form,
                      "object frm: TForm\n"
                      "  object mnMain: TMainMenu\n"
                      "    object mnFile: TMenuItem\n"
                      "      Caption = \"File\"\n"
                      "      object mnOpen: TMenuItem\n"
                      "        Caption = \"Open\"\n"
                      "        ShortCut = 16463\n"
                      "      end\n"
                      "    end\n"
                      "  end\n"
                      "  object mnList: TPopupMenu\n"
                      "    object N1: TMenuItem\n"
                      "      Caption = \"One\"\n"
                      "      RadioItem = True\n"
                      "      Checked = True\n"
                      "    end\n"
                      "    object N2: TMenuItem\n"
                      "      Caption = \"Two\"\n"
                      "      RadioItem = True\n"
                      "      Checked = True\n"
                      "      Default = True\n"
                      "    end\n"
                      "    object N3: TMenuItem\n"
                      "      Caption = \"-\"\n"
                      "    end\n"
                      "    object N4: TMenuItem\n"
                      "      Caption = \"Four\"\n"
                      "      Enabled = False\n"
                      "      object N5: TMenuItem\n"
                      "        Caption = \"Five\"\n"
                      "      end\n"
                      "    end\n"
                      "  end\n"
                      "end\n",
                      "menus.form", true);
  EndFormLoading(&form);
  auto* popup = form.FindComponent<PopupMenu>("mnList");
  ASSERT_NE(popup, nullptr);
  const QList<QAction*> actions = popup->QtMenu()->actions();
  ASSERT_EQ(actions.size(), 4);
  // Action order in the QMenu follows the order of Items.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(actions[i], popup->Items()->Items(i)->Action()) << i;
  EXPECT_EQ(actions[0]->text(), "One");
  // N1 and N2 both say Checked = True. Read in order as radio items of one group, N2's check
  // clears N1's, so only actions[1] ends checked.
  EXPECT_FALSE(actions[0]->isChecked()) << "the later radio item of the group took the check";
  EXPECT_TRUE(actions[1]->isChecked());
  EXPECT_TRUE(actions[1]->isCheckable());
  // Default = True shows as a bold font on that item's action only.
  EXPECT_TRUE(actions[1]->font().bold());
  EXPECT_FALSE(actions[0]->font().bold());
  // Radio items of one group share one QActionGroup.
  ASSERT_NE(actions[0]->actionGroup(), nullptr);
  EXPECT_EQ(actions[0]->actionGroup(), actions[1]->actionGroup());
  EXPECT_TRUE(actions[2]->isSeparator());
  // N4 is disabled, and its child N5 becomes a one-action sub-menu on N4's action.
  EXPECT_FALSE(actions[3]->isEnabled());
  ASSERT_NE(actions[3]->menu(), nullptr);
  ASSERT_EQ(actions[3]->menu()->actions().size(), 1);
  EXPECT_EQ(actions[3]->menu()->actions().at(0)->text(), "Five");
  // Main menu items appear on the MenuBar: one top action "File", whose menu holds mnOpen's
  // action.
  auto* bar = form.FindComponent<MainMenu>("mnMain")->MenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 1);
  EXPECT_EQ(bar->actions().at(0)->text(), "File");
  QAction* open = form.FindComponent<MenuItem>("mnOpen")->Action();
  EXPECT_EQ(bar->actions().at(0)->menu()->actions().at(0), open);
  // 16463 equals 0x4000 | 'O', so it reads as Ctrl+O, as in the caption test.
  EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_TRUE(form.actions().contains(open)) << "its short cut works on the form";
}

// The same bar built in code: a main menu parented to the form, one top item and one sub-item.
TEST(MainMenuTest, ItsItemsAreTheBarOfTheForm) {
  Form form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* menu = new MainMenu(&form);
  menu->SetParent(&form);
  auto* file = new MenuItem(&form);
  file->SetCaption("File");
  file->SetParent(menu);
  auto* open = new MenuItem(&form);
  open->SetCaption("Open");
  open->SetParent(file);
  ASSERT_NE(menu->MenuBar(), nullptr);
  EXPECT_EQ(menu->MenuBar()->actions().size(), 1);
  EXPECT_EQ(menu->MenuBar()->actions().at(0)->menu()->actions().at(0), open->Action());
  // The bar spans the form's width of 300.
  EXPECT_EQ(menu->MenuBar()->width(), 300);
  EXPECT_GT(form.contentsMargins().top(), 0) << "aligned controls keep below the bar";
}

// A form with a tool bar of 25 by 24 buttons and a popup menu of one item. Button clicks and the
// menu's OnPopup both go to Log, so one list shows their order.
class ToolWindow : public Form {
  Q_OBJECT
 public:
  explicit ToolWindow(Component* owner) : Form(owner) {
    SetBounds(0, 0, 400, 300);
    bar = new ToolBar(this);
    bar->SetParent(this);
    bar->SetButtonWidth(25);
    bar->SetButtonHeight(24);
    // The menu gets no parent here. It reaches a button only through DropdownMenu in the test that
    // needs it.
    menu = new PopupMenu(this);
    menu->SetName("mnList");
    SetMethodPropOf(menu, "OnPopup", FindMethod(this, "Log"));
    // A single item with no caption gives the menu one action to show.
    auto* item = new MenuItem(this);
    item->SetParent(menu);
  }
  // Creates a button of the given style, places it on the bar through SetParent and binds OnClick
  // to Log. The layout test shows buttons stand in the order they are added.
  ToolButton* Add(const char* name, ToolButton::TToolButtonStyle style) {
    auto* button = new ToolButton(this);
    button->SetName(name);
    button->SetStyle(style);
    button->SetParent(bar);
    SetMethodPropOf(button, "OnClick", FindMethod(this, "Log"));
    return button;
  }
  // Records only the sender's name; the menu's OnPopup logs "mnList" and a button logs its own
  // name.
  void Log(Component* sender) { log.push_back(sender->Name()); }

  ToolBar* bar;
  PopupMenu* menu;
  std::vector<std::string> log;
};

const auto tool_handlers = Publish<ToolWindow>().Handler("Log", &ToolWindow::Log);

TEST(ToolBarTest, ButtonsStandInARow) {
  ToolWindow window(nullptr);
  // The bar aligns to the top and takes the form's full width of 400.
  EXPECT_EQ(window.bar->Align(), Control::alTop);
  EXPECT_EQ(window.bar->Width(), 400);
  EXPECT_EQ(window.bar->Height(), 29);
  window.Add("btnInsert", ToolButton::tbsButton);
  window.Add("btnOpen", ToolButton::tbsButton);
  ToolButton* gap = window.Add("ToolButton2", ToolButton::tbsSeparator);
  gap->SetWidth(8);
  ToolButton* view = window.Add("ToolButton1", ToolButton::tbsDropDown);
  ASSERT_EQ(window.bar->ButtonCount(), 4);
  // Buttons of width 25 abut: 0, 25 and 50. The separator at 50 is given width 8, which pushes the
  // drop-down button to 58.
  const int lefts[] = {0, 25, 50, 58};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(window.bar->Buttons(i)->Left(), lefts[i]) << i;
  // The drop-down button takes its size from the bar's ButtonWidth and ButtonHeight.
  EXPECT_EQ(view->Width(), 25);
  EXPECT_EQ(view->Height(), 24);
  // Freeing the separator closes the gap, so the drop-down button moves back to 50.
  Free(gap);
  EXPECT_EQ(view->Left(), 50);
}

TEST(ToolBarTest, DropDownButtonShowsItsMenuFromTheArrow) {
  ToolWindow window(nullptr);
  ToolButton* view = window.Add("ToolButton1", ToolButton::tbsDropDown);
  // Widened to 40 so the button has both a main part and an arrow part.
  view->SetWidth(40);
  SetObjectProperty(view, "DropdownMenu", window.menu);
  // Lays the bar out again after the width change, before Show and before the arrow is measured.
  window.bar->ArrangeButtons();
  window.Show();
  // A style option describing a menu-button-popup tool button. With it the widget's style reports
  // where the arrow part lies inside this button.
  QStyleOptionToolButton option;
  option.initFrom(view);
  option.features = QStyleOptionToolButton::MenuButtonPopup;
  option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
  const QRect arrow = view->style()->subControlRect(QStyle::CC_ToolButton, &option,
                                                    QStyle::SC_ToolButtonMenu, view);
  ASSERT_FALSE(arrow.isEmpty());
  // Clicking the arrow's centre shows the menu and fires OnPopup ("mnList"), but not the button's
  // OnClick.
  QTest::mouseClick(view, Qt::LeftButton, {}, arrow.center());
  EXPECT_TRUE(window.menu->QtMenu()->isVisible());
  EXPECT_EQ(window.log, (std::vector<std::string>{"mnList"})) << "the arrow pops up, no click";
  window.menu->QtMenu()->hide();
  // A click at x = 5, in the main part of the button, fires OnClick with the button's name.
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, view->height() / 2));
  EXPECT_EQ(window.log, (std::vector<std::string>{"mnList", "ToolButton1"}));
}

TEST(ToolBarTest, GroupedCheckButtons) {
  ToolWindow window(nullptr);
  ToolButton* a = window.Add("a", ToolButton::tbsCheck);
  ToolButton* b = window.Add("b", ToolButton::tbsCheck);
  // Both buttons are grouped, so at most one of them is down at a time.
  a->SetGrouped(true);
  b->SetGrouped(true);
  window.Show();
  // Clicking a puts it down. Clicking b moves the down state to b, and clicking b again leaves it
  // down. Every click still fires OnClick, so the log reads a, b, b.
  QTest::mouseClick(a, Qt::LeftButton);
  EXPECT_TRUE(a->Down());
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_TRUE(b->Down()) << "a grouped button without AllowAllUp stays down";
  EXPECT_TRUE(b->isChecked());
  EXPECT_EQ(window.log, (std::vector<std::string>{"a", "b", "b"}));
}

}  // namespace
}  // namespace toolkit

#include "Menus_test.moc"
