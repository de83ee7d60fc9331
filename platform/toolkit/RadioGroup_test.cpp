// The radio group: buttons made from the items and laid out in columns, ItemIndex set without a
// click and by the user's click, the buttons' keys as the group's, a derived group's own buttons,
// and the group read from a description.
#include "toolkit/RadioGroup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <string>
#include <vector>

#include "toolkit/Form.h"
#include "toolkit/FormDescription.h"
#include "toolkit/Properties.h"

namespace toolkit {
namespace {

// A form whose handlers log each OnClick and OnKeyPress as text, so that a test compares the log
// instead of counting calls.
class GroupWindow : public Form {
  Q_OBJECT
 public:
  explicit GroupWindow(Component* owner) : Form(owner) {}
  void rgClick(Component* sender) {
    // The sender is the group, so the log shows the index the group set before OnClick.
    log.push_back("click " + sender->Name() + " " +
                  std::to_string(dynamic_cast<RadioGroup*>(sender)->ItemIndex()));
  }
  void rgKeyPress(Component* sender, char& key) {
    log.push_back(std::string("key ") + key + " " + sender->Name());
  }
  std::vector<std::string> log;
};

// Publishing the handlers lets FindMethod and the description's OnClick = rgClick find them by
// name.
const auto handlers = Publish<GroupWindow>()
                          .Handler("rgClick", &GroupWindow::rgClick)
                          .Handler("rgKeyPress", &GroupWindow::rgKeyPress);

// A group whose buttons are of its own kind and which counts its change notifications.
class CountingButton : public RadioButton {
  Q_OBJECT
 public:
  using RadioButton::RadioButton;
};

class CountingGroup : public RadioGroup {
  Q_OBJECT
 public:
  using RadioGroup::RadioGroup;
  int changes = 0;

 protected:
  // Every button the group makes is a CountingButton, which the test checks with a dynamic cast.
  RadioButton* CreateButton() override { return new CountingButton(this); }
  // Counts each call, so the test can tell program changes (none) from user clicks (one each).
  void Changed() override { ++changes; }
};

class RadioGroupTest : public testing::Test {
 protected:
  void SetUp() override {
    window = new GroupWindow(nullptr);
    window->SetBounds(0, 0, 320, 200);
  }
  void TearDown() override { Free(window); }

  template <class T = RadioGroup>
  T* Make() {
    auto* group = new T(window);
    group->SetName("rgKind");
    group->SetParent(window);
    // Every layout value the test expects is worked out from this 210 × 105 size.
    group->SetBounds(10, 10, 210, 105);
    return group;
  }

  GroupWindow* window = nullptr;
};

TEST_F(RadioGroupTest, ButtonsAreLaidOutInColumns) {
  RadioGroup* group = Make();
  group->Items()->Assign(std::vector<std::string>{"a", "b", "c", "d", "e"});
  // Measured from the group's font, as ArrangeButtons measures it.
  const int f = QFontMetrics(group->font()).height();
  const struct {
    int columns;
    int perColumn;
  } cases[] = {{1, 5}, {2, 3}, {3, 2}, {5, 1}, {0, 5}, {40, 1}};
  for (const auto& c : cases) {
    group->SetColumns(c.columns);
    const int columns = std::clamp(c.columns, 1, 16);
    EXPECT_EQ(group->Columns(), columns);
    const int r = c.perColumn;
    // For three columns this is 200 / 3 = 66, so button 4 with two per column is at left (4 / 2) ×
    // 66 + 8 = 140.
    const int columnWidth = (210 - 10) / columns;
    const int h = (105 - f - 5) / r;
    const int margin = ((105 - f - 5) % r) / 2 + f + 1;
    ASSERT_EQ(group->ButtonCount(), 5);
    for (int i = 0; i < 5; ++i) {
      RadioButton* b = group->Buttons(i);
      EXPECT_EQ(b->Caption(), std::string(1, static_cast<char>('a' + i)));
      EXPECT_EQ(b->Left(), (i / r) * columnWidth + 8) << c.columns << " " << i;
      EXPECT_EQ(b->Top(), (i % r) * h + margin) << c.columns << " " << i;
      EXPECT_EQ(b->Width(), columnWidth);
      EXPECT_EQ(b->Height(), h);
    }
  }
  EXPECT_EQ(group->Buttons(5), nullptr);
  // Deleting a line reaches the group through the list's change callback.
  group->Items()->Delete(4);
  EXPECT_EQ(group->ButtonCount(), 4);
}

TEST_F(RadioGroupTest, ItemIndexFromTheProgramAndFromTheUser) {
  auto* group = Make<CountingGroup>();
  SetMethodPropOf(group, "OnClick", FindMethod(window, "rgClick"));
  group->Items()->Assign(std::vector<std::string>{"a", "b", "c"});
  EXPECT_NE(dynamic_cast<CountingButton*>(group->Buttons(0)), nullptr) << "the group's own kind";
  EXPECT_EQ(group->ItemIndex(), -1);
  const struct {
    int set;
    int index;
  } cases[] = {{1, 1}, {7, 2}, {-5, -1}, {0, 0}};
  for (const auto& c : cases) {
    // Set through the published property, as a form description would set it.
    SetPropValue(group, "ItemIndex", automation::Variant(c.set));
    EXPECT_EQ(group->ItemIndex(), c.index) << c.set;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(group->Buttons(i)->Checked(), i == c.index) << c.set;
  }
  // SetItemIndex disables clicks on each button, so neither OnClick nor Changed runs.
  EXPECT_TRUE(window->log.empty()) << "no click from the program";
  EXPECT_EQ(group->changes, 0);

  window->Show();
  // On the button's circle, left of its caption.
  QTest::mouseClick(group->Buttons(2), Qt::LeftButton, {},
                    QPoint(8, group->Buttons(2)->Height() / 2));
  // The user's click sets the index, calls Changed once and then OnClick, which logs the new
  // index.
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_EQ(group->changes, 1);
  EXPECT_EQ(window->log, std::vector<std::string>{"click rgKind 2"});
  // Fewer items: the index follows.
  group->Items()->Assign(std::vector<std::string>{"a"});
  EXPECT_EQ(group->ItemIndex(), 0);
  group->Items()->Clear();
  EXPECT_EQ(group->ItemIndex(), -1);
}

TEST_F(RadioGroupTest, KeysInAButtonAreTheGroupsKeys) {
  RadioGroup* group = Make();
  group->Items()->Assign(std::vector<std::string>{"a", "b"});
  SetMethodPropOf(group, "OnKeyPress", FindMethod(window, "rgKeyPress"));
  window->Show();
  // The window must be active before the button can hold the keyboard focus that the key needs.
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  group->Buttons(1)->SetFocus();
  // The group's handler passes the key on to the group, so the group is the sender.
  QTest::keyClick(group->Buttons(1), Qt::Key_X);
  EXPECT_EQ(window->log, std::vector<std::string>{"key x rgKind"});
}

TEST_F(RadioGroupTest, ReadFromADescription) {
  std::unique_ptr<GroupWindow, FreeDeleter> loaded(new GroupWindow(nullptr));
  // ItemIndex comes before Items here; the group keeps it unchecked and applies it once loading
  // ends.
  LoadFormDescription(loaded.get(),
                      "object frmGroup: GroupWindow\n"
                      "  object rgKind: TRadioGroup\n"
                      "    ItemIndex = 1\n"  // before the items it checks
                      "    Items = (\"queue\" \"now\" \"later\")\n"
                      "    Columns = 3\n"
                      "    OnClick = rgClick\n"
                      "  end\n"
                      "end\n",
                      "TGroup.form", true);
  EndFormLoading(loaded.get());
  auto* group = loaded->FindComponent<RadioGroup>("rgKind");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->ButtonCount(), 3);
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_TRUE(group->Buttons(1)->Checked());
  EXPECT_EQ(group->Buttons(2)->Caption(), "later");
  // With three columns, each button has its own column, so button 2 lies right of button 1.
  EXPECT_GT(group->Buttons(2)->Left(), group->Buttons(1)->Left());
  // Checking during loading fires no OnClick, so the log stays empty.
  EXPECT_TRUE(loaded->log.empty());
}

}  // namespace
}  // namespace toolkit

#include "RadioGroup_test.moc"
