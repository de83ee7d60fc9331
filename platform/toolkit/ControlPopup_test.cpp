// Every control's PopupMenu: shown on a right click, the menu key and Shift+F10, on a plain edit
// and a button alike; what the key handlers, AutoPopup and a freed menu change about it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <filesystem>

#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/FormDescription.h"
#include "toolkit/Menus.h"
#include "toolkit/Panel.h"
#include "toolkit/Properties.h"

namespace toolkit {
namespace {

// A form with a panel that fills it, three controls on that panel and two popup menus, each menu
// logging through the same OnPopup handler.
class PopupWindow : public Form {
  Q_OBJECT
 public:
  explicit PopupWindow(Component* owner) : Form(owner) {
    SetName("frmPopup");
    SetBounds(0, 0, 320, 160);
    panel = new Panel(this);
    panel->SetName("pnlBack");
    panel->SetParent(this);
    panel->SetBounds(0, 0, 320, 160);
    // Each control sits on the panel rather than the form, so a request it leaves alone travels on
    // to the panel.
    edit = Make<Edit>("edName", 10);
    button = Make<Button>("btnOpen", 50);
    bare = Make<Button>("btnBare", 90);
    menu = new PopupMenu(this);
    menu->SetName("mnEdit");
    for (const char* caption : {"Open", "-", "Delete"}) {
      auto* item = new MenuItem(this);
      item->SetCaption(caption);
      item->SetParent(menu);
    }
    // Both menus share Popped, so the log tells them apart by the menu's name.
    SetMethodPropOf(menu, "OnPopup", FindMethod(this, "Popped"));
    panel_menu = new PopupMenu(this);
    panel_menu->SetName("mnPanel");
    SetMethodPropOf(panel_menu, "OnPopup", FindMethod(this, "Popped"));
  }
  template <class T>
  T* Make(const char* name, int top) {
    auto* control = new T(this);
    control->SetName(name);
    control->SetParent(panel);
    control->SetBounds(10, top, 120, 24);
    SetMethodPropOf(control, "OnKeyDown", FindMethod(this, "KeyDown"));
    return control;
  }
  // PopupComponent is set by ContextMenuRequested just before Popup, so an entry reads like
  // "mnEdit over edName".
  void Popped(Component* sender) {
    auto* popup = static_cast<PopupMenu*>(sender);
    Control* over = popup->PopupComponent();
    log.push_back(sender->Name() + " over " + (over ? over->Name() : "(none)"));
  }
  // Setting the key to 0 makes HandleKeyOf return before its menu-key check, so no context menu is
  // requested; consume = 0 consumes nothing, since a key without a virtual key never reaches
  // KeyDown.
  void KeyDown(Component*, Word& key, ShiftState) {
    if (key == consume) key = 0;
  }

  Panel* panel;
  Edit* edit;
  Button* button;
  Button* bare;
  PopupMenu* menu;
  PopupMenu* panel_menu;
  Word consume = 0;
  std::vector<std::string> log;
};

const auto published = Publish<PopupWindow>()
                           .Handler("Popped", &PopupWindow::Popped)
                           .Handler("KeyDown", &PopupWindow::KeyDown);

class PopupTest : public testing::Test {
 protected:
  void SetUp() override {
    window = new PopupWindow(nullptr);
    window->Show();
    QApplication::setActiveWindow(window);
    // Key events are handled only for the focus widget, so the window must be active before
    // SetFocus can give a control the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }
  void TearDown() override { Free(window); }

 public:
  // The three ways a user asks for the context menu of a control; each closes what it showed.
  void RightClick(WinControl* control) {
    // What the window system turns a right click into (QTest's clicks do not pass there).
    QWidget* widget = control->Widget();
    // A Mouse-reason request sent straight to the control's widget at (5, 5).
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              widget->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(widget, &request);
    CloseMenus();
  }
  void MenuKey(WinControl* control) {
    control->SetFocus();
    // Sent to the focus widget rather than the control's widget, because HandleKey ignores events
    // on any other widget and a composite control may keep the focus on an inner one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu);
    CloseMenus();
  }
  void ShiftF10(WinControl* control) {
    control->SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
    CloseMenus();
  }
  void CloseMenus() {
    // shown_any remembers whether any popup showed across calls; closing every popup also keeps
    // ContextMenuRequested's isVisible check from skipping the next request.
    shown_any = shown_any || QApplication::activePopupWidget() != nullptr;
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }

  PopupWindow* window = nullptr;
  bool shown_any = false;
};

TEST_F(PopupTest, EveryControlShowsItsMenuOnEachRequest) {
  SetObjectProperty(window->edit, "PopupMenu", window->menu);
  SetObjectProperty(window->button, "PopupMenu", window->menu);
  EXPECT_EQ(GetObjectProperty(window->button, "PopupMenu"), window->menu);
  EXPECT_EQ(window->edit->GetPopupMenu(), window->menu);
  const struct {
    const char* way;
    void (PopupTest::*ask)(WinControl*);
  } ways[] = {{"right click", &PopupTest::RightClick},
              {"menu key", &PopupTest::MenuKey},
              {"Shift+F10", &PopupTest::ShiftF10}};
  for (const auto& way : ways) {
    // An edit, whose widget has a standard menu of its own, and a button must behave alike.
    for (WinControl* control : std::initializer_list<WinControl*>{window->edit, window->button}) {
      window->log.clear();
      (this->*way.ask)(control);
      EXPECT_EQ(window->log, (std::vector<std::string>{"mnEdit over " + control->Name()}))
          << way.way << " on " << control->Name();
    }
  }
}

TEST_F(PopupTest, WhatKeepsTheMenuAway) {
  SetObjectProperty(window->edit, "PopupMenu", window->menu);
  // A key handler that consumes the key asks for nothing.
  window->consume = VK_APPS;
  // Consuming the key in KeyDown keeps both the menu key and Shift+F10 from asking.
  MenuKey(window->edit);
  window->consume = VK_F10;
  ShiftF10(window->edit);
  EXPECT_TRUE(window->log.empty());
  // F10 alone is no request.
  window->consume = 0;
  window->edit->SetFocus();
  // Plain F10 fails the shift == ssShift test in HandleKeyOf.
  QTest::keyClick(window->edit, Qt::Key_F10);
  EXPECT_TRUE(window->log.empty());
  EXPECT_FALSE(shown_any);
  // Without AutoPopup the menu stays away, and so does the edit's own menu.
  window->menu->SetAutoPopup(false);
  // With AutoPopup off, ContextMenuRequested still accepts the event and returns true, so neither
  // menu shows and shown_any stays false.
  RightClick(window->edit);
  MenuKey(window->edit);
  EXPECT_TRUE(window->log.empty());
  EXPECT_FALSE(shown_any);
  // Without a menu the edit shows its own.
  SetObjectProperty(window->edit, "PopupMenu", nullptr);
  // With no menu the request returns false, the edit's standard menu shows (shown_any turns true)
  // and Popped logs nothing.
  RightClick(window->edit);
  EXPECT_TRUE(shown_any);
  EXPECT_TRUE(window->log.empty());
}

TEST_F(PopupTest, AControlWithoutAMenuLeavesTheRequestToItsParent) {
  SetObjectProperty(window->panel, "PopupMenu", window->panel_menu);
  // btnBare has no menu, so each request reaches the panel, which sets itself as PopupComponent;
  // the log names pnlBack, not btnBare.
  RightClick(window->bare);
  MenuKey(window->bare);
  EXPECT_EQ(window->log,
            (std::vector<std::string>{"mnPanel over pnlBack", "mnPanel over pnlBack"}));
  // A control's own menu comes before its parent's.
  window->log.clear();
  SetObjectProperty(window->bare, "PopupMenu", window->menu);
  RightClick(window->bare);
  EXPECT_EQ(window->log, (std::vector<std::string>{"mnEdit over btnBare"}));
}

TEST_F(PopupTest, AFreedMenuLeavesThePropertyEmpty) {
  SetObjectProperty(window->button, "PopupMenu", window->menu);
  // After the menu is freed, both the getter and the published property read null, and no request
  // shows anything.
  Free(window->menu);
  EXPECT_EQ(window->button->GetPopupMenu(), nullptr);
  EXPECT_EQ(GetObjectProperty(window->button, "PopupMenu"), nullptr);
  RightClick(window->button);
  MenuKey(window->button);
  EXPECT_TRUE(window->log.empty());
  // Cleared by name as a form description writes nil.
  SetObjectProperty(window->edit, "PopupMenu", window->panel_menu);
  // Clearing through the property with nullptr, as a form description does for nil.
  SetObjectProperty(window->edit, "PopupMenu", nullptr);
  RightClick(window->edit);
  EXPECT_TRUE(window->log.empty());
}

TEST_F(PopupTest, AFormDescriptionNamesTheMenuOfAnyControl) {
  // btnHelp is a new control created by the description, while edName is the existing edit; both
  // name menus the form already owns.
  const char* text = R"(inherited frmPopup: TForm
  object btnHelp: TButton
    PopupMenu = mnEdit
  end
  inherited edName: TEdit
    PopupMenu = mnPanel
  end
end
)";
  LoadFormDescription(window, text, "TPopupWindow.form", false);
  EndFormLoading(window);
  EXPECT_EQ(window->FindComponent<Button>("btnHelp")->GetPopupMenu(), window->menu);
  EXPECT_EQ(window->edit->GetPopupMenu(), window->panel_menu);
}

TEST_F(PopupTest, PictureOfAShownMenu) {
  SetObjectProperty(window->edit, "PopupMenu", window->menu);
  // Popup is called directly, bypassing every request path; the size check only asks for a file
  // larger than 200 bytes.
  window->menu->Popup(0, 0);
  QMenu* shown = window->menu->QtMenu();
  ASSERT_TRUE(shown->isVisible());
  const std::string path = std::string(QZLB27_BUILD_DIR) + "/toolkit-popup-menu.png";
  ASSERT_TRUE(shown->grab().save(QString::fromStdString(path)));
  EXPECT_GT(std::filesystem::file_size(path), 200u);
  shown->hide();
}

}  // namespace
}  // namespace toolkit

#include "ControlPopup_test.moc"
