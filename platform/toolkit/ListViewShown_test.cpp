// A derived list view hears of every new showing of its items, and calls posted to the event
// loop run after the events waiting, in order, and not for a target already freed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "toolkit/Form.h"
#include "toolkit/ListView.h"
#include "toolkit/PostCall.h"

namespace toolkit {
namespace {

// Notes the number of items each time the views show them again.
class WatchedList : public ListView {
 public:
  using ListView::ListView;
  std::vector<int> shown;

 protected:
  void ItemsShown() override { shown.push_back(Items()->Count()); }
};

TEST(ListViewShownTest, EveryNewShowingOfTheItemsIsHeard) {
  Form* form = new Form(nullptr);
  auto* list = new WatchedList(form);
  list->SetParent(form);
  list->SetViewStyle(ListView::vsReport);
  ListItems* items = list->Items();
  const struct {
    const char* what;
    std::function<void()> change;
    std::vector<int> shown;
  } cases[] = {
      {"one item added", [&] { items->Add()->SetCaption("pear"); }, {1}},
      {"a batch of additions, once at its end",
       [&] {
         items->BeginUpdate();
         for (const char* caption : {"fig", "kiwi", "lime"}) items->Add()->SetCaption(caption);
         EXPECT_TRUE(list->shown.empty()) << "nothing is shown during the batch";
         items->EndUpdate();
       },
       {4}},
      {"an item deleted", [&] { items->Delete(0); }, {3}},
      {"a column added, then named", [&] { list->Columns()->Add()->SetCaption("Name"); }, {3, 3}},
      {"sorted", [&] { list->AlphaSort(); }, {3}},
      {"cleared", [&] { items->Clear(); }, {0}},
      {"check boxes switched", [&] { list->SetCheckboxes(true); }, {0}},
  };
  for (const auto& c : cases) {
    list->shown.clear();
    c.change();
    EXPECT_EQ(list->shown, c.shown) << c.what;
  }
  // A caption changed in place is an item change (OnChange), not a new showing.
  items->Add()->SetCaption("plum");
  list->shown.clear();
  items->Items(0)->SetCaption("damson");
  EXPECT_TRUE(list->shown.empty());
  Free(form);
}

TEST(ListViewShownTest, PostedCallsRunLaterInOrderWhileTheTargetLives) {
  Form* form = new Form(nullptr);
  auto* list = new ListView(form);
  std::vector<std::string> log;
  PostCall(list, [&] { log.push_back("first"); });
  PostCall(form, [&] { log.push_back("second"); });
  PostCall(list, [&] { log.push_back("third"); });
  PostCall(nullptr, [&] { log.push_back("no target"); });
  EXPECT_TRUE(log.empty()) << "nothing runs before the event loop";
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));

  log.clear();
  PostCall(list, [&] { log.push_back("for the freed list"); });
  PostCall(form, [&] { log.push_back("for the form"); });
  Free(list);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"for the form"}));
  Free(form);
}

}  // namespace
}  // namespace toolkit
