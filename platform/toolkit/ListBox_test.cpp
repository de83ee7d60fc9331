// The list box: items and the choice kept across changes of the items, sorting, several selected
// items, the user's clicks, owner-drawn items through the canvas, and a picture of a window with
// a list box, a tree view and a radio group.
#include "toolkit/ListBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "os/CodePage.h"
#include "toolkit/Form.h"
#include "toolkit/FormDescription.h"
#include "toolkit/Label.h"
#include "toolkit/Properties.h"
#include "toolkit/PropertyInfo.h"
#include "toolkit/RadioGroup.h"
#include "toolkit/TreeView.h"
#include "toolkit/WindowPicture.h"

namespace toolkit {
namespace {

// Turns a UTF-8 literal into bytes in the GBK code page through wide characters; the tests compare
// loaded items against these bytes.
std::string Gbk(const char* utf8) {
  return os::WideToAnsi(os::Utf8ToWide(utf8), os::CP_GBK);
}

// The handlers below are published by name, so FindMethod and the description's "OnClick =
// lbClick" can bind them. log records clicks and drawn records every draw call.
class ListBoxWindow : public Form {
  Q_OBJECT
 public:
  explicit ListBoxWindow(Component* owner) : Form(owner) {}
  // A click by the box logs "click lbKinds", which is what the tests compare against.
  void lbClick(Component* sender) { log.push_back("click " + sender->Name()); }
  // Each item a band of its own colour with its number, the selected one framed.
  void lbDrawItem(Component* sender, int index, const TRect& rect, OwnerDrawState state) {
    // Only ever bound to a ListBox's OnDrawItem, so the cast is expected to succeed.
    auto* box = dynamic_cast<ListBox*>(sender);
    toolkit::Canvas& c = *box->Canvas();
    drawn.push_back({index, rect, state});
    // index % 3 cycles through the bands: item 4 gets kBands[1].
    c.Brush()->SetColor(kBands[index % 3]);
    c.FillRect(rect);
    if (state & odSelected) {
      c.Brush()->SetColor(clNavy);
      c.FrameRect(rect);
    }
    // A clear brush stops TextOut from painting a background over the band.
    c.Brush()->SetStyle(bsClear);
    c.Font()->SetColor(clBlack);
    c.TextOut(rect.Left + 4, rect.Top + 2, box->Items()->At(index));
  }
  // Gives heights 14, 20 and 26 for items 0 to 2, which the owner-draw test checks.
  void lbMeasureItem(Component*, int index, int& height) { height = 14 + 6 * index; }

  struct Drawn {
    int index;
    TRect rect;
    OwnerDrawState state;
  };
  static constexpr TColor kBands[3] = {TColor(0xC0FFC0), TColor(0xC0E0FF), TColor(0xFFE0C0)};
  std::vector<std::string> log;
  std::vector<Drawn> drawn;
};

// Registers at static initialisation; the names must match the strings passed to FindMethod and
// used in descriptions.
const auto handlers = Publish<ListBoxWindow>()
                          .Handler("lbClick", &ListBoxWindow::lbClick)
                          .Handler("lbDrawItem", &ListBoxWindow::lbDrawItem)
                          .Handler("lbMeasureItem", &ListBoxWindow::lbMeasureItem);

class ListBoxTest : public testing::Test {
 protected:
  // The box is named lbKinds so the click log reads "click lbKinds"; it sits 200 by 200 at (10,
  // 10) inside the 300 by 240 window.
  void SetUp() override {
    window = new ListBoxWindow(nullptr);
    window->SetBounds(0, 0, 300, 240);
    box = new ListBox(window);
    box->SetName("lbKinds");
    box->SetParent(window);
    box->SetBounds(10, 10, 200, 200);
  }
  void TearDown() override { Free(window); }

  // Takes the inner QListWidget found below the box; the tests assume there is one.
  QListWidget* Qt() const { return box->findChild<QListWidget*>(); }
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < box->Items()->Count(); ++i)
      if (box->Selected(i)) rows.push_back(i);
    return rows;
  }
  // Aims 5 pixels in from the item's left edge at its vertical middle, mapped from box coordinates
  // into the viewport, where QTest delivers the click.
  void Click(int index) {
    const TRect r = box->ItemRect(index);
    QListWidget* qt = Qt();
    const QPoint at = qt->viewport()->mapFrom(box, QPoint(r.Left + 5, r.Top + r.Height() / 2));
    QTest::mouseClick(qt->viewport(), Qt::LeftButton, {}, at);
  }

  ListBoxWindow* window = nullptr;
  ListBox* box = nullptr;
};

// The cases run in order on one box, each starting from the state the previous one left. fig
// starts at row 1, moves to 2 after "akee" is inserted and back to 1 after the delete; changing
// its text loses the choice (-1); an out-of-range index also gives -1.
TEST_F(ListBoxTest, TheChoiceStaysOnItsItemWhileTheItemsChange) {
  Strings* items = box->Items();
  items->Assign(std::vector<std::string>{"pear", "fig", "kiwi"});
  box->SetItemIndex(1);
  const struct {
    const char* what;
    std::function<void()> change;
    int index;
  } cases[] = {
      {"an item added after it", [&] { items->Add("lime"); }, 1},
      {"an item inserted before it", [&] { items->Insert(0, "akee"); }, 2},
      {"another item deleted before it", [&] { items->Delete(0); }, 1},
      {"its own text changed", [&] { items->SetStrings(1, "date"); }, -1},
      {"chosen again", [&] { box->SetItemIndex(2); }, 2},
      {"beyond the items: none", [&] { box->SetItemIndex(9); }, -1},
      {"by name", [&] { SetPropValue(box, "ItemIndex", automation::Variant(0)); }, 0},
      {"cleared", [&] { box->Clear(); }, -1},
  };
  for (const auto& c : cases) {
    c.change();
    // Each case is checked both through the accessor and through the ItemIndex property by name.
    EXPECT_EQ(box->ItemIndex(), c.index) << c.what;
    EXPECT_EQ(GetOrdPropOf(box, "ItemIndex"), c.index) << c.what;
  }
  EXPECT_EQ(Qt()->count(), 0);
  EXPECT_EQ(box->SelCount(), -1) << "a list without MultiSelect counts no selection";
  EXPECT_TRUE(window->log.empty()) << "changes by the program click nothing";
}

TEST_F(ListBoxTest, SortedItemsIgnoreCase) {
  // Sorting ignores case, so "Fig" falls between "apple" and "pear".
  box->Items()->Assign(std::vector<std::string>{"pear", "Fig", "apple"});
  box->SetItemIndex(0);
  box->SetSorted(true);
  EXPECT_EQ(box->Items()->Lines(), (std::vector<std::string>{"apple", "Fig", "pear"}));
  EXPECT_EQ(box->Items()->At(box->ItemIndex()), "pear") << "the choice moves with its item";
  EXPECT_EQ(box->Items()->Add("banana"), 1) << "the place the item was sorted to";
  EXPECT_EQ(box->Items()->Lines(), (std::vector<std::string>{"apple", "banana", "Fig", "pear"}));
  EXPECT_EQ(Qt()->item(1)->text(), "banana");
  // "Apple" equals "apple" ignoring case and goes after it, to row 1; the list is then apple,
  // Apple, banana, Fig, pear, so "zucchini" lands at 5.
  EXPECT_EQ(box->Items()->Add("Apple"), 1) << "after the items that sort equal to it";
  EXPECT_EQ(box->Items()->Add("zucchini"), 5);
  box->SetSorted(false);
  EXPECT_EQ(box->Items()->Add("apple"), 6) << "unsorted: at the end, even beside an equal line";
}

TEST_F(ListBoxTest, SeveralSelectedItems) {
  box->Items()->Assign(std::vector<std::string>{"a", "b", "c", "d"});
  box->SetMultiSelect(true);
  box->SetSelected(1, true);
  box->SetSelected(3, true);
  // Index 9 is beyond the four items, so nothing is selected.
  box->SetSelected(9, true);  // nothing
  EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 3}));
  EXPECT_EQ(box->SelCount(), 2);
  EXPECT_EQ(GetOrdPropOf(box, "SelCount"), 2);
  box->SelectAll();
  EXPECT_EQ(box->SelCount(), 4);
  box->ClearSelection();
  EXPECT_EQ(box->SelCount(), 0);
  box->SetSelected(2, true);
  // Back to one item at a time: the focused or selected item stays.
  box->SetMultiSelect(false);
  EXPECT_EQ(SelectedRows(), std::vector<int>{2});
  box->SetSelected(0, true);
  EXPECT_EQ(SelectedRows(), std::vector<int>{0});
}

// ItemRect needs a shown window for the layout to exist.
TEST_F(ListBoxTest, ColumnsFillAcrossTheWidth) {
  for (int i = 0; i < 30; ++i) box->Items()->Add("item " + std::to_string(i));
  window->Show();
  EXPECT_EQ(box->ItemRect(1).Left, box->ItemRect(0).Left) << "one column: below each other";
  box->SetColumns(2);
  EXPECT_EQ(box->Columns(), 2);
  // Top to bottom, then the next column, each half the width.
  EXPECT_EQ(box->ItemRect(1).Left, box->ItemRect(0).Left);
  EXPECT_GT(box->ItemRect(1).Top, box->ItemRect(0).Top);
  // The second column begins at the first item whose Top equals item 0's Top.
  int second = -1;  // the first item of the second column
  for (int i = 1; i < 30 && second < 0; ++i) {
    if (box->ItemRect(i).Top == box->ItemRect(0).Top) second = i;
  }
  ASSERT_GT(second, 1);
  EXPECT_GE(box->ItemRect(second).Left - box->ItemRect(0).Left, 90);
  // A negative count is stored as 0 columns.
  box->SetColumns(-3);
  EXPECT_EQ(box->Columns(), 0);
}

TEST_F(ListBoxTest, TheUsersChoiceClicks) {
  SetMethodPropOf(box, "OnClick", FindMethod(window, "lbClick"));
  box->Items()->Assign(std::vector<std::string>{"pear", "fig", "kiwi"});
  window->Show();
  Click(1);
  EXPECT_EQ(box->ItemIndex(), 1);
  EXPECT_EQ(window->log, std::vector<std::string>{"click lbKinds"});
  // The same item again changes nothing; the keyboard chooses too.
  Click(1);
  EXPECT_EQ(window->log.size(), 1u);
  // Key events reach the list only once the window is active.
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  box->SetFocus();
  QTest::keyClick(Qt(), Qt::Key_Down);
  EXPECT_EQ(box->ItemIndex(), 2);
  EXPECT_EQ(window->log.size(), 2u);
  EXPECT_EQ(box->ItemAtPos(Point(box->ItemRect(2).Left + 3, box->ItemRect(2).Top + 3), true), 2);
  // Below the last item, a true second argument gives -1; false gives 3, the item count, one past
  // the last row.
  EXPECT_EQ(box->ItemAtPos(Point(5, 190), true), -1);
  EXPECT_EQ(box->ItemAtPos(Point(5, 190), false), 3);
}

TEST_F(ListBoxTest, OwnerDrawnItemsAreDrawnByTheHandler) {
  box->Items()->Assign(std::vector<std::string>{"one", "two", "three"});
  box->SetStyle(ListBox::lbOwnerDrawFixed);
  box->SetItemHeight(20);
  SetMethodPropOf(box, "OnDrawItem", FindMethod(window, "lbDrawItem"));
  // Only row 1 is chosen, so only its draw call should carry odSelected.
  box->SetItemIndex(1);
  window->Show();
  QImage image(box->Width(), box->Height(), QImage::Format_RGB32);
  box->Widget()->render(&image);
  ASSERT_FALSE(window->drawn.empty());
  for (const auto& d : window->drawn) {
    EXPECT_EQ(d.rect, box->ItemRect(d.index)) << d.index;
    EXPECT_EQ(d.rect.Height(), 20) << d.index;
    EXPECT_EQ((d.state & odSelected) != 0, d.index == 1) << d.index;
  }
  // What the handler drew is what the list shows: each band in its colour, the selected one
  // framed in navy.
  for (int i = 0; i < 3; ++i) {
    const TRect r = box->ItemRect(i);
    // Samples 3 pixels in from the right edge at mid-height, clear of the frame and of the text,
    // which starts at Left + 4.
    EXPECT_EQ(QColor(image.pixel(r.Right - 3, r.Top + r.Height() / 2)),
              ToQColor(ListBoxWindow::kBands[i]))
        << i;
  }
  const TRect selected = box->ItemRect(1);
  // Right - 1 is the rect's last column, on the navy frame of the selected item.
  EXPECT_EQ(QColor(image.pixel(selected.Right - 1, selected.Top + 5)), ToQColor(clNavy));

  // Variable heights come from OnMeasureItem.
  SetMethodPropOf(box, "OnMeasureItem", FindMethod(window, "lbMeasureItem"));
  box->SetStyle(ListBox::lbOwnerDrawVariable);
  // Lets the list lay out again after the style change, before ItemRect reports the new heights.
  QApplication::processEvents();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(box->ItemRect(i).Height(), 14 + 6 * i) << i;
}

TEST_F(ListBoxTest, OwnerDrawnWithoutAHandlerShowsTheTextsInTheFontsCodePage) {
  // The item holds Big5 bytes and the font's charset is set to Big5, so the Qt item is expected to
  // show the same text as the UTF-8 literal.
  const std::string big5 = os::WideToAnsi(os::Utf8ToWide("退貨單"), os::CP_BIG5);
  box->Items()->Assign(std::vector<std::string>{big5});
  box->Font()->SetCharset(CHINESEBIG5_CHARSET);
  EXPECT_EQ(Qt()->item(0)->text(), QString::fromUtf8("退貨單"));
  window->Show();
  QImage standard(box->Width(), box->Height(), QImage::Format_RGB32);
  box->Widget()->render(&standard);
  SetPropValue(box, "Style", automation::Variant("lbOwnerDrawFixed"));
  EXPECT_EQ(GetEnumPropOf(box, "Style"), "lbOwnerDrawFixed");
  EXPECT_EQ(EnumTypeName(box, "Style"), "TListBoxStyle");
  QImage drawn(box->Width(), box->Height(), QImage::Format_RGB32);
  box->Widget()->render(&drawn);
  // The text is there: dark pixels in the item's band.
  const TRect r = box->ItemRect(0);
  // Counts pixels darker than mid-grey inside the item; more than 10 means some text was drawn
  // even without an OnDrawItem handler.
  int dark = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) dark += qGray(drawn.pixel(x, y)) < 128 ? 1 : 0;
  EXPECT_GT(dark, 10);
}

TEST_F(ListBoxTest, ReadFromADescription) {
  std::unique_ptr<ListBoxWindow, FreeDeleter> loaded(new ListBoxWindow(nullptr));
  // ItemIndex comes before Items in the description, yet the index is still 2 after
  // EndFormLoading; the loaded items hold GBK bytes, and loading fires no OnClick.
  LoadFormDescription(loaded.get(),
                      "object frmList: ListBoxWindow\n"
                      "  object lbKinds: TListBox\n"
                      "    ItemIndex = 2\n"  // before the items it chooses
                      "    Items = (\"甲\" \"乙\" \"丙\")\n"
                      "    Style = lbOwnerDrawFixed\n"
                      "    ItemHeight = 22\n"
                      "    OnClick = lbClick\n"
                      "  end\n"
                      "end\n",
                      "TList.form", true);
  EndFormLoading(loaded.get());
  auto* list = loaded->FindComponent<ListBox>("lbKinds");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Items()->Count(), 3);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(list->Items()->At(2), Gbk("丙"));
  EXPECT_EQ(list->Style(), ListBox::lbOwnerDrawFixed);
  EXPECT_EQ(list->ItemHeight(), 22);
  EXPECT_TRUE(loaded->log.empty());
}

// A window with an owner-drawn list box beside a tree view and a radio group below them, saved as
// a picture to be looked at.
TEST(ListsPicture, WindowWithAListBoxATreeViewAndARadioGroup) {
  // Builds a window with a label, an owner-drawn list, a tree and a radio group, and checks only
  // that the picture was saved.
  auto* form = new ListBoxWindow(nullptr);
  form->SetCaption(Gbk("列表与树"));
  form->SetBounds(0, 0, 460, 330);
  auto* caption = new Label(form);
  caption->SetParent(form);
  caption->SetBounds(10, 8, 200, 16);
  caption->SetCaption(Gbk("单据类别"));
  auto* box = new ListBox(form);
  box->SetName("lbKinds");
  box->SetParent(form);
  box->SetBounds(10, 28, 200, 220);
  box->SetStyle(ListBox::lbOwnerDrawFixed);
  box->SetItemHeight(22);
  for (const char* kind : {"采购退货单", "销售退货单", "调拨单", "盘点单", "领料单"})
    box->Items()->Add(Gbk(kind));
  box->SetItemIndex(1);
  SetMethodPropOf(box, "OnDrawItem", FindMethod(form, "lbDrawItem"));

  auto* tree = new TreeView(form);
  tree->SetName("tvModules");
  tree->SetParent(form);
  tree->SetBounds(230, 28, 220, 220);
  TreeNodes* nodes = tree->Items();
  TreeNode* purchase = nodes->Add(nullptr, Gbk("采购管理"));
  for (const char* leaf : {"采购单", "进货单", "退货单"}) nodes->AddChild(purchase, Gbk(leaf));
  TreeNode* sales = nodes->Add(nullptr, Gbk("销售管理"));
  TreeNode* orders = nodes->AddChild(sales, Gbk("订单"));
  nodes->AddChild(orders, Gbk("出货通知"));
  nodes->Add(nullptr, Gbk("库存管理"));
  purchase->Expand(false);
  sales->Expand(true);
  tree->SetSelected(purchase->Item(2));
  tree->SetHideSelection(false);  // the selection shows without the focus

  auto* group = new RadioGroup(form);
  group->SetName("rgRun");
  group->SetParent(form);
  group->SetBounds(10, 256, 440, 66);
  group->SetCaption(Gbk("执行方式"));
  group->SetColumns(3);
  for (const char* way : {"排入队列", "立即执行", "指定时间"}) group->Items()->Add(Gbk(way));
  group->SetItemIndex(1);

  // The picture is written into the build directory.
  const std::string path = std::string(QZLB27_BUILD_DIR) + "/toolkit-lists.png";
  EXPECT_TRUE(SaveWindowPicture(form, path));
  Free(form);
}

}  // namespace
}  // namespace toolkit

#include "ListBox_test.moc"
