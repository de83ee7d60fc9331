// Composite controls freed while one of their inner widgets has the focus: the control unhooks
// its inner widgets itself, so none of its handlers runs on what is left of it and no inner
// widget names it any more.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include "toolkit/Control.h"
#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/Properties.h"

namespace toolkit {
namespace {

class HostWindow : public Form {
  Q_OBJECT
 public:
  explicit HostWindow(Component* owner) : Form(owner) {
    SetBounds(0, 0, 400, 300);
    other = new Edit(this);
    other->SetName("edOther");
    other->SetParent(this);
    other->SetBounds(10, 260, 100, 22);
  }
  void Log(Component* sender) { log.push_back("event of " + sender->Name()); }
  void LogKey(Component* sender, Word&, ShiftState) { Log(sender); }
  void LogMouse(Component* sender, TMouseButton, ShiftState, int, int) { Log(sender); }

  Edit* other;
  std::vector<std::string> log;
};

const auto published = Publish<HostWindow>()
                           .Handler("Log", &HostWindow::Log)
                           .Handler("LogKey", &HostWindow::LogKey)
                           .Handler("LogMouse", &HostWindow::LogMouse);

// Makes a control of the class on the window, with every focus, key and mouse handler logging.
WinControl* MakeLogged(HostWindow& window, const char* className) {
  auto* control = dynamic_cast<WinControl*>(CreateComponent(className, &window));
  control->SetName("ctlInner");
  control->SetParent(&window);
  control->SetBounds(10, 10, 300, 200);
  for (const char* event : {"OnEnter", "OnExit", "OnClick", "OnDblClick"}) {
    SetMethodPropOf(control, event, FindMethod(&window, "Log"));
  }
  for (const char* event : {"OnKeyDown", "OnKeyUp"}) {
    SetMethodPropOf(control, event, FindMethod(&window, "LogKey"));
  }
  for (const char* event : {"OnMouseDown", "OnMouseUp"}) {
    SetMethodPropOf(control, event, FindMethod(&window, "LogMouse"));
  }
  return control;
}

TEST(ControlUnhookTest, AControlFreedWhileItsInnerWidgetHasTheFocusRunsNoHandler) {
  const struct {
    const char* className;
    const char* style;  // a combo box's inner widgets follow its style
  } cases[] = {{"TComboBox", "csDropDown"},     {"TComboBox", "csSimple"},
               {"TComboBox", "csDropDownList"}, {"TMemo", nullptr},
               {"TSpinEdit", nullptr},          {"TListView", nullptr},
               {"TStringGrid", nullptr},        {"TPageControl", nullptr}};
  for (const auto& c : cases) {
    const std::string name = std::string(c.className) + (c.style ? std::string(" ") + c.style : "");
    HostWindow window(nullptr);
    WinControl* control = MakeLogged(window, c.className);
    if (c.style) SetPropValue(control, "Style", automation::Variant(std::string(c.style)));
    window.Show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << name;
    control->SetFocus();
    QPointer<QWidget> focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << name;
    EXPECT_EQ(ControlOf(focus), control) << name;
    window.log.clear();

    Free(control);
    EXPECT_TRUE(window.log.empty()) << name << ": " << window.log.front();
    EXPECT_EQ(window.ActiveControl(), nullptr) << name;
    EXPECT_TRUE(focus.isNull()) << name;
    // The window goes on as before.
    window.other->SetFocus();
    EXPECT_TRUE(window.other->Focused()) << name;
    EXPECT_TRUE(window.log.empty()) << name;
  }
}

// An inner widget that outlives its control (taken elsewhere before the control goes) neither
// reaches the control's handlers nor names it.
TEST(ControlUnhookTest, AnInnerWidgetThatOutlivesItsControlNamesNoControl) {
  HostWindow window(nullptr);
  WinControl* control = MakeLogged(window, "TComboBox");
  SetPropValue(control, "Style", automation::Variant(std::string("csSimple")));
  window.Show();
  QLineEdit* inner = control->Widget()->findChild<QLineEdit*>();
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(ControlOf(inner), control);

  QWidget keeper;
  inner->setParent(&keeper);
  Free(control);
  EXPECT_EQ(ControlOf(inner), nullptr);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(inner, &press);
  QTest::keyClick(inner, Qt::Key_A);
  EXPECT_TRUE(window.log.empty());
  EXPECT_EQ(inner->text(), "a");
}

}  // namespace
}  // namespace toolkit

#include "ControlUnhook_test.moc"
