// The list view: columns and items by name, selection and its events, sorting by a comparison,
// in-place editing of captions, and the four views over the same items.
#include "toolkit/ListView.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "toolkit/Form.h"
#include "toolkit/Properties.h"

namespace toolkit {
namespace {

// Report-style list with the columns Name and Date and the items pear, Apple, fig, each with the
// sub-item "<caption>-date". The handlers log what the tests check. The capital in "Apple" puts it
// in a different place from the lower-case captions in some orders.
class ListWindow : public Form {
  Q_OBJECT
 public:
  explicit ListWindow(Component* owner) : Form(owner) {
    SetBounds(0, 0, 400, 300);
    list = new ListView(this);
    list->SetName("lstCondition");
    list->SetParent(this);
    list->SetBounds(0, 0, 400, 300);
    list->SetViewStyle(ListView::vsReport);
    for (const char* caption : {"Name", "Date"}) list->Columns()->Add()->SetCaption(caption);
    for (const char* caption : {"pear", "Apple", "fig"}) {
      ListItem* item = list->Items()->Add();
      item->SetCaption(caption);
      item->SubItems()->Add(std::string(caption) + "-date");
    }
  }
  void lstSelect(Component*, ListItem* item, bool selected) {
    log.push_back((selected ? "select " : "deselect ") + item->Caption());
  }
  // Worked order with data 0: "fig"(3) against "pear"(4) gives -1, so fig comes first. "pear"
  // against "kiwi" ties on length and then compares b with a, so pear comes before kiwi.
  // "Apple"(5) comes after both.
  void lstCompare(Component*, ListItem* a, ListItem* b, int data, int& compare) {
    // By length, then backwards by caption; `data` turns the order round.
    compare = static_cast<int>(a->Caption().size()) - static_cast<int>(b->Caption().size());
    if (compare == 0) compare = b->Caption().compare(a->Caption());
    if (data) compare = -compare;
  }
  // Only "fig" may not be edited.
  void lstEditing(Component*, ListItem* item, bool& allow) { allow = item->Caption() != "fig"; }
  // The log shows the caption before the edit and the text proposed. Whatever this handler leaves
  // in `text` becomes the caption.
  void lstEdited(Component*, ListItem* item, std::string& text) {
    log.push_back("edited " + item->Caption() + " to " + text);
    if (text.empty()) text = item->Caption();  // a blank name keeps the old caption
  }
  void lstColumnClick(Component*, ListColumn* column) {
    log.push_back("column " + column->Caption());
  }

  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < list->Items()->Count(); ++i) {
      captions.push_back(list->Items()->Items(i)->Caption());
    }
    return captions;
  }

  ListView* list;
  std::vector<std::string> log;
};

const auto published = Publish<ListWindow>()
                           .Handler("lstSelect", &ListWindow::lstSelect)
                           .Handler("lstCompare", &ListWindow::lstCompare)
                           .Handler("lstEditing", &ListWindow::lstEditing)
                           .Handler("lstEdited", &ListWindow::lstEdited)
                           .Handler("lstColumnClick", &ListWindow::lstColumnClick);

TEST(ListViewTest, ColumnsAndItemsByIndexedName) {
  ListWindow window(nullptr);
  // Reaches the second column through the "Columns" property and index 1. Index 9, past the end,
  // gives nullptr.
  Persistent* column = IndexedEntry(window.list, "Columns", 1);
  ASSERT_NE(column, nullptr);
  SetPropertyPath(column, "Caption", automation::Variant("When"));
  EXPECT_EQ(window.list->Columns()->Items(1)->Caption(), "When");
  EXPECT_EQ(window.list->QtView()->model()->headerData(1, Qt::Horizontal).toString().toStdString(),
            "When");
  Persistent* item = IndexedEntry(window.list, "Items", 2);
  ASSERT_NE(item, nullptr);
  SetPropertyPath(item, "Caption", automation::Variant("plum"));
  EXPECT_EQ(window.list->Items()->Items(2)->Caption(), "plum");
  EXPECT_EQ(IndexedEntry(window.list, "Columns", 9), nullptr);
  auto* subItems = dynamic_cast<Strings*>(GetObjectProperty(item, "SubItems"));
  ASSERT_NE(subItems, nullptr);
  // Sub-item 0 appears in model column 1, because column 0 holds the caption.
  subItems->SetStringAt(0, "today");
  const QModelIndex cell = window.list->QtView()->model()->index(2, 1);
  EXPECT_EQ(cell.data().toString().toStdString(), "today");
}

TEST(ListViewTest, SelectionByProgramAndUser) {
  ListWindow window(nullptr);
  SetMethodPropOf(window.list, "OnSelectItem", FindMethod(&window, "lstSelect"));
  ListItems* items = window.list->Items();
  items->Items(0)->SetSelected(true);
  SetPropValue(items->Items(2), "Selected", automation::Variant(true));
  EXPECT_FALSE(items->Items(0)->Selected()) << "one item at most without MultiSelect";
  EXPECT_EQ(window.list->Selected(), items->Items(2));
  // Selecting fig without MultiSelect first deselects pear, so OnSelectItem fires three times in
  // all.
  EXPECT_EQ(window.log, (std::vector<std::string>{"select pear", "deselect pear", "select fig"}));
  // A click of the user selects as well, and reports it the same way.
  window.log.clear();
  QTreeView* tree = static_cast<QTreeView*>(window.list->QtView());
  window.Show();
  // Row 1 is "Apple". A user click reports the deselection of fig and then the selection of Apple,
  // and it also makes Apple the focused item.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                    tree->visualRect(tree->model()->index(1, 0)).center());
  EXPECT_EQ(window.list->Selected(), items->Items(1));
  EXPECT_EQ(window.list->ItemFocused(), items->Items(1));
  EXPECT_EQ(window.log, (std::vector<std::string>{"deselect fig", "select Apple"}));
  // Several selected items.
  window.list->SetMultiSelect(true);
  items->Items(0)->SetSelected(true);
  EXPECT_EQ(window.list->SelCount(), 2);
  // GetNextSelected searches after the given item: pear and Apple are selected, and the next one
  // after pear is Apple.
  EXPECT_EQ(window.list->GetNextSelected(items->Items(0)), items->Items(1));
}

TEST(ListViewTest, SortingOnceAndKeepingSorted) {
  ListWindow window(nullptr);
  window.list->Items()->Items(1)->SetSelected(true);  // "Apple"
  window.list->AlphaSort();
  EXPECT_EQ(window.Captions(), (std::vector<std::string>{"Apple", "fig", "pear"}));
  EXPECT_EQ(window.list->Selected()->Caption(), "Apple") << "the selection moves with its item";
  // Sorting moves sub-items with their items: fig is now at index 1 and still has "fig-date".
  EXPECT_EQ(window.list->Items()->Items(1)->SubItems()->At(0), "fig-date");
  // A comparison callback given to the sort, with its data.
  window.list->CustomSort(
      [](ListItem* a, ListItem* b, int data) {
        return data *
               (static_cast<int>(a->Caption().size()) - static_cast<int>(b->Caption().size()));
      },
      -1);
  EXPECT_EQ(window.Captions(), (std::vector<std::string>{"Apple", "pear", "fig"}));
  // OnCompare sorts when no callback is given, and keeps the list sorted from then on.
  SetMethodPropOf(window.list, "OnCompare", FindMethod(&window, "lstCompare"));
  // Setting SortType with OnCompare bound sorts at once. Later additions and caption changes
  // re-sort as well: "banana", at 6 letters, moves from first to last.
  SetPropValue(window.list, "SortType", automation::Variant("stText"));
  EXPECT_EQ(window.Captions(), (std::vector<std::string>{"fig", "pear", "Apple"}));
  window.list->Items()->Add()->SetCaption("kiwi");
  EXPECT_EQ(window.Captions(), (std::vector<std::string>{"fig", "pear", "kiwi", "Apple"}));
  window.list->Items()->Items(0)->SetCaption("banana");
  EXPECT_EQ(window.Captions(), (std::vector<std::string>{"pear", "kiwi", "Apple", "banana"}));
}

// A list without a current item (here an empty one) reached by the keyboard shows a focus frame
// inside its area; without the focus it shows none.
// A list reached by Tab has a current item that need not be selected; a navigation key that
// stays on it (Home on the first item) selects it as the desktop's list does, so that a command
// on the selected item (open a scheme) finds it.
TEST(ListViewTest, ANavigationKeySelectsTheCurrentItem) {
  ListWindow window(nullptr);
  SetMethodPropOf(window.list, "OnSelectItem", FindMethod(&window, "lstSelect"));
  window.Show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QAbstractItemView* view = window.list->QtView();
  // Each key is pressed on an item where it cannot move: Home and Up on row 0, End and Down on row
  // 2, the last row. NoUpdate makes the row current without selecting it, which the null
  // Selected() check confirms.
  for (Qt::Key key : {Qt::Key_Home, Qt::Key_Up, Qt::Key_End, Qt::Key_Down}) {
    window.list->Items()->Items(0)->SetSelected(false);
    window.list->Items()->Items(2)->SetSelected(false);
    const int row = key == Qt::Key_Home || key == Qt::Key_Up ? 0 : 2;
    view->selectionModel()->setCurrentIndex(view->model()->index(row, 0),
                                            QItemSelectionModel::NoUpdate);
    window.list->SetFocus();
    ASSERT_EQ(window.list->Selected(), nullptr);
    window.log.clear();
    QTest::keyClick(view, key);
    EXPECT_EQ(window.list->Selected(), window.list->Items()->Items(row)) << key;
    // Exactly one OnSelectItem notice, a select, since nothing was selected before the key.
    EXPECT_EQ(window.log.size(), 1u) << key;
  }
}

TEST(ListViewTest, AnEmptyListShowsThatItHasTheFocus) {
  ListWindow window(nullptr);
  window.list->Items()->Clear();
  auto* other = new ListView(&window);
  other->SetParent(&window);
  other->SetBounds(0, 0, 10, 10);
  window.Show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Marks the focus change as coming from the keyboard, so Qt draws the focus frame that the image
  // comparison looks for.
  window.setAttribute(Qt::WA_KeyboardFocusChange);
  // Focus starts on the other list, so the first image is taken without focus.
  other->SetFocus();
  auto* report = window.list->findChild<QTreeView*>();
  ASSERT_NE(report, nullptr);
  QWidget* area = report->viewport();
  const QImage unfocused = area->grab().toImage();
  window.list->SetFocus();
  // Focus lands on the tree itself, the viewport's parent, not on the viewport.
  ASSERT_TRUE(area->parentWidget()->hasFocus());
  const QImage focused = area->grab().toImage();
  // The only change between the two images is the focus, so any difference is the drawn focus
  // frame.
  EXPECT_NE(unfocused, focused);
}

TEST(ListViewTest, InPlaceEditingOfCaptions) {
  ListWindow window(nullptr);
  SetMethodPropOf(window.list, "OnEditing", FindMethod(&window, "lstEditing"));
  SetMethodPropOf(window.list, "OnEdited", FindMethod(&window, "lstEdited"));
  window.Show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ListItem* pear = window.list->Items()->Items(0);
  // EditCaption returns true when an editor opens; that editor then holds the focus.
  ASSERT_TRUE(pear->EditCaption());
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->setText("peach");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // Qt commits an edit from its event loop
  EXPECT_FALSE(window.list->IsEditing());
  EXPECT_EQ(pear->Caption(), "peach");
  // The handler may put the old caption back.
  ASSERT_TRUE(pear->EditCaption());
  editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  // Blank text: the handler logs "edited peach to " and puts the old caption back, so "peach"
  // stays.
  editor->setText("");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(pear->Caption(), "peach");
  EXPECT_EQ(window.log, (std::vector<std::string>{"edited pear to peach", "edited peach to "}));
  // OnEditing refuses; read-only lists edit nothing.
  EXPECT_FALSE(window.list->Items()->Items(2)->EditCaption());
  window.list->SetReadOnly(true);
  EXPECT_FALSE(pear->EditCaption());
}

TEST(ListViewTest, TheViewsShowTheSameItems) {
  ListWindow window(nullptr);
  window.list->Items()->Items(2)->SetSelected(true);
  // QtView returns the view of the current style. Every style shows the same three rows and keeps
  // row 2 selected, and the enum property reads back the style's name.
  for (const char* style : {"vsIcon", "vsSmallIcon", "vsList", "vsReport"}) {
    SetPropValue(window.list, "ViewStyle", automation::Variant(style));
    QAbstractItemView* view = window.list->QtView();
    EXPECT_TRUE(view->isVisibleTo(window.list)) << style;
    EXPECT_EQ(view->model()->rowCount(), 3) << style;
    EXPECT_TRUE(view->selectionModel()->isRowSelected(2, {})) << style;
    EXPECT_EQ(GetEnumPropOf(window.list, "ViewStyle"), style);
  }
}

TEST(ListViewTest, ColumnWidthsAndClicks) {
  ListWindow window(nullptr);
  SetMethodPropOf(window.list, "OnColumnClick", FindMethod(&window, "lstColumnClick"));
  ListColumn* name = window.list->Columns()->Items(0);
  name->SetWidth(120);
  EXPECT_EQ(name->Width(), 120);
  name->SetCaption("A much longer column caption");
  name->SetWidth(-2);  // fitted to the caption
  EXPECT_GT(name->Width(), 120);
  window.Show();
  auto* tree = static_cast<QTreeView*>(window.list->QtView());
  QHeaderView* header = tree->header();
  // Clicks 5 pixels inside section 1, the "Date" column, half-way down the header.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
  EXPECT_EQ(window.log, (std::vector<std::string>{"column Date"}));
  window.list->SetColumnClick(false);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
  // With ColumnClick off the second click logs nothing, so the log keeps its single entry.
  EXPECT_EQ(window.log.size(), 1u);
}

TEST(ListViewTest, AReportShownLaterTakesWhatTheListViewWasGiven) {
  Form form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  auto* list = new ListView(&form);
  list->SetParent(&form);
  list->SetBounds(0, 0, 400, 300);
  for (const char* name :
       {"MultiSelect", "ReadOnly", "RowSelect", "ShowColumnHeaders", "ColumnClick", "GridLines"}) {
    // `on` is false only for ShowColumnHeaders and ColumnClick; every other property is switched
    // on.
    const bool on = std::string(name) != "ShowColumnHeaders" && std::string(name) != "ColumnClick";
    SetPropValue(list, name, automation::Variant(on));
  }
  SetPropValue(list, "Color", automation::Variant("clYellow"));
  list->Columns()->Add()->SetCaption("Name");
  list->Columns()->Items(0)->SetWidth(77);
  list->Items()->Add()->SetCaption("pear");
  // Properties are set while the list is in the icon style, before any report view exists.
  EXPECT_EQ(qobject_cast<QTreeView*>(list->QtView()), nullptr) << "icons before the report";

  list->SetViewStyle(ListView::vsReport);
  auto* tree = qobject_cast<QTreeView*>(list->QtView());
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->isVisibleTo(list));
  EXPECT_EQ(tree->geometry(), QRect(0, 0, 400, 300));
  // Each property set earlier reaches the new tree: MultiSelect as ExtendedSelection, ReadOnly as
  // NoEditTriggers, RowSelect as allColumnsShowFocus, and headers hidden and not clickable.
  EXPECT_EQ(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_TRUE(tree->allColumnsShowFocus());
  EXPECT_TRUE(tree->isHeaderHidden());
  EXPECT_FALSE(tree->header()->sectionsClickable());
  EXPECT_FALSE(tree->styleSheet().isEmpty()) << "grid lines";
  EXPECT_EQ(tree->palette().color(QPalette::Base), ToQColor(clYellow));
  EXPECT_EQ(tree->header()->sectionSize(0), 77);
  EXPECT_EQ(tree->model()->rowCount(), 1);

  // Both views share the selection.
  list->Items()->Items(0)->SetSelected(true);
  EXPECT_TRUE(tree->selectionModel()->isRowSelected(0, QModelIndex()));
  // Switching back to icons keeps row 0 selected in the new view. The tree is only hidden, which
  // is why `tree` can still be used here.
  list->SetViewStyle(ListView::vsIcon);
  EXPECT_TRUE(list->QtView()->selectionModel()->isRowSelected(0, QModelIndex()));
  EXPECT_FALSE(tree->isVisibleTo(list));
}

TEST(ListViewTest, InsertDeleteAndFind) {
  ListWindow window(nullptr);
  // The item inserted at 1 pushes Apple and fig down one place. Their sub-items move with them, as
  // "Apple-date" at index 2 shows.
  ListItem* inserted = window.list->Items()->Insert(1);
  inserted->SetCaption("date");
  EXPECT_EQ(window.Captions(), (std::vector<std::string>{"pear", "date", "Apple", "fig"}));
  EXPECT_EQ(window.list->Items()->Items(2)->SubItems()->At(0), "Apple-date");
  window.list->Items()->Items(0)->Delete();
  EXPECT_EQ(window.Captions(), (std::vector<std::string>{"date", "Apple", "fig"}));
  window.Show();
  auto* tree = static_cast<QTreeView*>(window.list->QtView());
  const QPoint inView = tree->visualRect(tree->model()->index(1, 0)).center();
  // GetItemAt takes list coordinates, so the row centre is mapped from the viewport to the list.
  const QPoint inList = tree->viewport()->mapTo(window.list, inView);
  EXPECT_EQ(window.list->GetItemAt(inList.x(), inList.y()), window.list->Items()->Items(1));
  // A point near the bottom, below the remaining rows, hits no item.
  EXPECT_EQ(window.list->GetItemAt(5, 290), nullptr);
}

TEST(ListViewTest, BatchesReachTheViewAtTheirEnd) {
  ListWindow window(nullptr);
  ListItems* items = window.list->Items();
  QAbstractItemView* view = window.list->QtView();
  QAbstractItemModel* model = view->model();
  // Every item's own Index and the list's IndexOf must both agree with its actual place.
  const auto positionsAreRight = [&] {
    for (int i = 0; i < items->Count(); ++i) {
      if (items->Items(i)->Index() != i || items->IndexOf(items->Items(i)) != i) return false;
    }
    return true;
  };
  items->Items(2)->SetSelected(true);  // "fig"
  QSignalSpy resets(model, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
  // Rows inserted side by side reach the view as inserted rows, once.
  items->BeginUpdate();
  items->Insert(1)->SetCaption("date");
  // Inserting "cherry" at 1 pushes "date" to 2, giving pear, cherry, date, Apple, fig.
  items->Insert(1)->SetCaption("cherry");
  EXPECT_EQ(model->rowCount(), 3) << "the view hears of a batch at its end";
  items->EndUpdate();
  EXPECT_EQ(resets.count(), 0);
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 1);
  // The signal's arguments are parent, first and last, so one rowsInserted carries rows 1 to 2
  // instead of a reset.
  EXPECT_EQ(inserted[0][2].toInt(), 2);
  EXPECT_EQ(window.Captions(),
            (std::vector<std::string>{"pear", "cherry", "date", "Apple", "fig"}));
  EXPECT_EQ(model->index(1, 0).data().toString().toStdString(), "cherry");
  // fig moved from row 2 to row 4 and kept its selection.
  EXPECT_TRUE(view->selectionModel()->isRowSelected(4, {})) << "the selection moves with fig";
  EXPECT_TRUE(positionsAreRight());
  // Any other batch shows all items again, once.
  items->BeginUpdate();
  items->Add()->SetCaption("kiwi");
  items->Items(0)->Delete();
  items->EndUpdate();
  // A batch that mixes an addition and a deletion reaches the view as a single reset instead.
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(model->rowCount(), 5);
  EXPECT_EQ(window.Captions(),
            (std::vector<std::string>{"cherry", "date", "Apple", "fig", "kiwi"}));
  EXPECT_TRUE(positionsAreRight());
  // Positions follow sorting and deleting; an item of another list has none.
  window.list->AlphaSort();
  EXPECT_EQ(window.Captions(),
            (std::vector<std::string>{"Apple", "cherry", "date", "fig", "kiwi"}));
  EXPECT_TRUE(positionsAreRight());
  // After sorting, the selected fig sits at index 3.
  EXPECT_EQ(window.list->Selected()->Index(), 3);
  items->Items(1)->Delete();
  EXPECT_TRUE(positionsAreRight());
  // Deleting cherry leaves Apple, date, fig, kiwi, so the next selected item after Apple is fig at
  // index 2.
  EXPECT_EQ(window.list->GetNextSelected(items->Items(0)), items->Items(2));
  ListView other(nullptr);
  // An item of another list, and nullptr, both have no position here.
  EXPECT_EQ(items->IndexOf(other.Items()->Add()), -1);
  EXPECT_EQ(items->IndexOf(nullptr), -1);
}

}  // namespace
}  // namespace toolkit

#include "ListView_test.moc"
