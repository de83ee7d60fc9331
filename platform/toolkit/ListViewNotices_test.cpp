// The list view tells of its items coming and going (OnInsert, OnDeletion), and a derived list
// view may fill its items before it is shown and refuse a mouse press before the list acts on it.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeView>
#include <string>
#include <vector>

#include "toolkit/Form.h"
#include "toolkit/FormDescription.h"
#include "toolkit/ListView.h"
#include "toolkit/Properties.h"

namespace toolkit {
namespace {

// Form whose published handlers turn each list notice into one log line, so a test can compare the
// whole sequence of notices with an expected vector.
class NoticeWindow : public Form {
  Q_OBJECT
 public:
  explicit NoticeWindow(Component* owner) : Form(owner) {}
  // Reads the position, the count and the caption at the moment of the notice. The expected empty
  // captions show that OnInsert comes before the caller's SetCaption runs. The count already
  // includes the new item.
  void lstInsert(Component*, ListItem* item) {
    auto* items = item->GetListView()->Items();
    log.push_back("insert at " + std::to_string(item->Index()) + " of " +
                  std::to_string(items->Count()) + " \"" + item->Caption() + "\"");
  }
  // Expected lines such as "delete kiwi at 1 of 4" show the item is still in the list, with its
  // index, when this runs.
  void lstDeletion(Component*, ListItem* item) {
    auto* items = item->GetListView()->Items();
    log.push_back("delete " + item->Caption() + " at " + std::to_string(item->Index()) + " of " +
                  std::to_string(items->Count()));
  }
  // When "a" goes, this handler deletes the last item itself, so Clear must cope with the list
  // shrinking under it. With a, b, c it logs "delete a" and removes c. That removal runs this same
  // handler again ("delete c"), and then Clear reaches b.
  void lstDeletionTakesLast(Component*, ListItem* item) {
    log.push_back("delete " + item->Caption());
    ListItems* items = item->GetListView()->Items();
    // During Clear every item is still present when told, so with a, b, c the count is 3 and
    // Delete(2) takes "c".
    if (item->Caption() == "a") items->Delete(items->Count() - 1);
  }
  void lstMouseDown(Component*, TMouseButton, ShiftState, int, int) { log.push_back("mouse"); }
  std::vector<std::string> log;
};

// Registers the handlers under their names so that FindMethod and a form description line such as
// "OnInsert = lstInsert" can bind them.
const auto handlers = Publish<NoticeWindow>()
                          .Handler("lstInsert", &NoticeWindow::lstInsert)
                          .Handler("lstDeletion", &NoticeWindow::lstDeletion)
                          .Handler("lstDeletionTakesLast", &NoticeWindow::lstDeletionTakesLast)
                          .Handler("lstMouseDown", &NoticeWindow::lstMouseDown);

// Each test gets a fresh window holding one report-style list with one column, whose OnInsert and
// OnDeletion are bound to the window's logging handlers.
class ListViewNoticesTest : public testing::Test {
 protected:
  void SetUp() override {
    window = new NoticeWindow(nullptr);
    window->SetBounds(0, 0, 300, 200);
    list = new ListView(window);
    list->SetName("lstItems");
    list->SetParent(window);
    list->SetBounds(0, 0, 300, 200);
    list->SetViewStyle(ListView::vsReport);
    list->Columns()->Add()->SetCaption("Name");
    SetMethodPropOf(list, "OnInsert", FindMethod(window, "lstInsert"));
    SetMethodPropOf(list, "OnDeletion", FindMethod(window, "lstDeletion"));
  }
  // The list, and any list a test adds, is created with the window as its owner and is not freed
  // on its own.
  void TearDown() override { Free(window); }

  // Each Add raises OnInsert before its caption is set, which is why the log shows empty captions
  // for filled items.
  void Fill(std::initializer_list<const char*> captions) {
    for (const char* caption : captions) list->Items()->Add()->SetCaption(caption);
  }

  NoticeWindow* window = nullptr;
  ListView* list = nullptr;
};

TEST_F(ListViewNoticesTest, ItemsComingAndGoingAreTold) {
  ListItems* items = list->Items();
  // The cases run in order on the same list, each starting from what the last one left. pear, fig;
  // kiwi inserted at 1 gives pear, kiwi, fig; lime added gives 4 items; deleting index 1 removes
  // kiwi; pear deletes itself, leaving fig, lime; Clear tells both; a second Clear tells nothing.
  const struct {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> log;
  } cases[] = {
      {"added: in the list, caption not yet set",
       [&] {
         Fill({"pear", "fig"});
       },
       {"insert at 0 of 1 \"\"", "insert at 1 of 2 \"\""}},
      {"inserted: at its place",
       [&] { items->Insert(1)->SetCaption("kiwi"); },
       {"insert at 1 of 3 \"\""}},
      {"added within a batch: at once",
       [&] {
         // Inside a batch the insert notice still comes at once rather than at EndUpdate.
         items->BeginUpdate();
         items->Add()->SetCaption("lime");
         items->EndUpdate();
       },
       {"insert at 3 of 4 \"\""}},
      {"deleted: still in the list", [&] { items->Delete(1); }, {"delete kiwi at 1 of 4"}},
      {"an item deletes itself", [&] { items->Items(0)->Delete(); }, {"delete pear at 0 of 3"}},
      {"cleared: each while all are there",
       [&] { items->Clear(); },
       {"delete fig at 0 of 2", "delete lime at 1 of 2"}},
      {"clearing an empty list", [&] { items->Clear(); }, {}},
  };
  for (const auto& c : cases) {
    // Cleared before each case so that each case is compared only with its own notices.
    window->log.clear();
    c.change();
    EXPECT_EQ(window->log, c.log) << c.what;
  }
  EXPECT_EQ(items->Count(), 0);
}

TEST_F(ListViewNoticesTest, AHandlerMayRemoveItemsWhileTheListIsCleared) {
  Fill({"a", "b", "c"});
  // Swapped in after Fill, so only the deletions below use the handler that takes the last item.
  SetMethodPropOf(list, "OnDeletion", FindMethod(window, "lstDeletionTakesLast"));
  window->log.clear();
  list->Items()->Clear();
  // The item the handler took is told once, when it goes.
  EXPECT_EQ(window->log, (std::vector<std::string>{"delete a", "delete c", "delete b"}));
  EXPECT_EQ(list->Items()->Count(), 0);
}

TEST_F(ListViewNoticesTest, NothingIsToldWhileTheListLoads) {
  // While loading, neither the inserts nor the deletion are told, and ending the load tells
  // nothing about the items already there.
  list->SetLoading(true);
  Fill({"pear", "fig"});
  list->Items()->Delete(0);
  list->SetLoading(false);
  EXPECT_TRUE(window->log.empty());
  // Nor while a form description fills the items.
  std::unique_ptr<NoticeWindow, FreeDeleter> loaded(new NoticeWindow(nullptr));
  LoadFormDescription(loaded.get(),
                      "object frmNotices: TForm\n"
                      "  object lst: TListView\n"
                      "    OnInsert = lstInsert\n"
                      "    OnDeletion = lstDeletion\n"
                      "    Items = <\n"
                      "      item\n"
                      "        Caption = \"one\"\n"
                      "      end>\n"
                      "  end\n"
                      "end\n",
                      "TNotices.form", true);
  // After loading ends, notices flow: the one item from the description stays untold, but the Add
  // below is logged as "insert at 1 of 2".
  EndFormLoading(loaded.get());
  EXPECT_TRUE(loaded->log.empty());
  auto* lst = loaded->FindComponent<ListView>("lst");
  ASSERT_EQ(lst->Items()->Count(), 1);
  lst->Items()->Add();
  EXPECT_EQ(loaded->log, std::vector<std::string>{"insert at 1 of 2 \"\""});
}

// Keeps rows of its own that reach the items only when the list is about to be shown; takes a
// left press only when told to.
class LazyList : public ListView {
 public:
  using ListView::ListView;
  // Rows waiting to reach Items; emptied by each PrepareItems so that no row is added twice.
  std::vector<std::string> pending;
  bool takeLeft = true;
  std::vector<TMouseButton> asked;

 protected:
  // The list calls this before it is shown. Emptying `pending` afterwards makes a later showing
  // add only the rows that came in the meantime.
  void PrepareItems() override {
    for (const std::string& caption : pending) Items()->Add()->SetCaption(caption);
    pending.clear();
  }
  // Records every button it is asked about. Only a left press can be refused, and only while
  // `takeLeft` is false; any other button is always taken.
  bool TakesMouseDown(TMouseButton button) override {
    asked.push_back(button);
    return button != mbLeft || takeLeft;
  }
};

TEST_F(ListViewNoticesTest, ADerivedListFillsItsItemsBeforeItIsShown) {
  auto* lazy = new LazyList(window);
  lazy->SetParent(window);
  lazy->pending = {"pear", "fig"};
  EXPECT_EQ(lazy->Items()->Count(), 0);
  window->Show();
  // pear and fig have moved in on showing. After hiding, adding kiwi and showing again the count
  // is 3, not 5, so the earlier rows were not added again.
  EXPECT_EQ(lazy->Items()->Count(), 2);
  // Hidden and shown again: what came meanwhile is shown too.
  lazy->SetVisible(false);
  lazy->pending = {"kiwi"};
  lazy->SetVisible(true);
  EXPECT_EQ(lazy->Items()->Count(), 3);
}

TEST_F(ListViewNoticesTest, ARefusedPressSelectsNothingAndRaisesNothing) {
  auto* lazy = new LazyList(window);
  lazy->SetName("lstLazy");
  lazy->SetParent(window);
  lazy->SetBounds(0, 0, 300, 200);
  lazy->SetViewStyle(ListView::vsReport);
  lazy->Columns()->Add()->SetCaption("Name");
  for (const char* caption : {"pear", "fig"}) lazy->Items()->Add()->SetCaption(caption);
  SetMethodPropOf(lazy, "OnMouseDown", FindMethod(window, "lstMouseDown"));
  // Both lists cover the same bounds; hiding the fixture's list lets the clicks land on `lazy`.
  list->SetVisible(false);
  window->Show();
  auto* tree = static_cast<QTreeView*>(lazy->QtView());
  // Centre of row 1, the "fig" row, in the viewport's coordinates.
  const QPoint second = tree->visualRect(tree->model()->index(1, 0)).center();

  lazy->takeLeft = false;
  // A refused left press neither selects "fig" nor reaches OnMouseDown, yet it is still recorded
  // in `asked`.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, second);
  EXPECT_EQ(lazy->Selected(), nullptr);
  EXPECT_TRUE(window->log.empty());
  // Other buttons are asked too; taken, they go on as usual.
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, second);
  EXPECT_EQ(window->log, std::vector<std::string>{"mouse"});

  window->log.clear();
  lazy->takeLeft = true;
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, second);
  ASSERT_NE(lazy->Selected(), nullptr);
  EXPECT_EQ(lazy->Selected()->Caption(), "fig");
  EXPECT_EQ(window->log, std::vector<std::string>{"mouse"});
  // Each of the three presses was put to TakesMouseDown exactly once, in the order they came.
  EXPECT_EQ(lazy->asked, (std::vector<TMouseButton>{mbLeft, mbRight, mbLeft}));
}

}  // namespace
}  // namespace toolkit

#include "ListViewNotices_test.moc"
