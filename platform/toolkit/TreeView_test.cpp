// The tree view: nodes placed by the node they are given, walked in the order shown, selected,
// expanded and edited through their events, removed with their children, read by name and from
// a form description.
#include "toolkit/TreeView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "os/CodePage.h"
#include "toolkit/Form.h"
#include "toolkit/FormDescription.h"
#include "toolkit/Properties.h"

namespace toolkit {
namespace {

// A form whose handlers write each event they receive into log as a line of text and decide by
// node text, so a test can compare the exact order of events against a list; "locked", "closed",
// "open" and "fixed" are the texts they refuse.
class TreeWindow : public Form {
  Q_OBJECT
 public:
  explicit TreeWindow(Component* owner) : Form(owner) {}

  // The name passed in is the node to be selected; null stands for deselection, logged as "(none)"
  // and allowed.
  void tvChanging(Component*, TreeNode* node, bool& allow) {
    log.push_back("changing to " + Name(node));
    allow = Name(node) != "locked";
  }
  void tvChange(Component*, TreeNode* node) { log.push_back("change to " + Name(node)); }
  // Refuses expansion only for a node whose text is "closed"; every other node may expand.
  void tvExpanding(Component*, TreeNode* node, bool& allow) {
    log.push_back("expanding " + Name(node));
    allow = node->Text() != "closed";
  }
  void tvExpanded(Component*, TreeNode* node) { log.push_back("expanded " + Name(node)); }
  // Refuses collapse only for a node whose text is "open".
  void tvCollapsing(Component*, TreeNode* node, bool& allow) {
    log.push_back("collapsing " + Name(node));
    allow = node->Text() != "open";
  }
  void tvCollapsed(Component*, TreeNode* node) { log.push_back("collapsed " + Name(node)); }
  // Only a node reading "fixed" may not be edited; nothing is logged, so a refused edit leaves no
  // trace in log.
  void tvEditing(Component*, TreeNode* node, bool& allow) { allow = node->Text() != "fixed"; }
  // The log line reads node->Text() before the new text is taken, so it shows old then new, e.g.
  // "edited name to nom"; the typed text comes by reference and the handler's change to it is what
  // the node keeps.
  void tvEdited(Component*, TreeNode* node, std::string& text) {
    log.push_back("edited " + node->Text() + " to " + text);
    if (text.empty()) text = node->Text();  // a blank text keeps the old one
  }
  void tvAddition(Component*, TreeNode* node) { log.push_back("added " + Name(node)); }
  // The Count logged is that of the whole collection at the moment of each call; since every node
  // removed by one call is still there, all of them log the same count, e.g. "of 5" twice when a1
  // and a11 leave five nodes.
  void tvDeletion(Component*, TreeNode* node) {
    log.push_back("delete " + Name(node) + " of " + std::to_string(node->Owner()->Count()));
  }

  static std::string Name(TreeNode* node) { return node ? node->Text() : "(none)"; }

  std::vector<std::string> log;
};

// Registers the handler methods under their names so Bind (through FindMethod) and a form
// description line such as "OnAddition = tvAddition" can find them; being a namespace-scope
// constant, it is built before any test runs.
const auto handlers = Publish<TreeWindow>()
                          .Handler("tvChanging", &TreeWindow::tvChanging)
                          .Handler("tvChange", &TreeWindow::tvChange)
                          .Handler("tvExpanding", &TreeWindow::tvExpanding)
                          .Handler("tvExpanded", &TreeWindow::tvExpanded)
                          .Handler("tvCollapsing", &TreeWindow::tvCollapsing)
                          .Handler("tvCollapsed", &TreeWindow::tvCollapsed)
                          .Handler("tvEditing", &TreeWindow::tvEditing)
                          .Handler("tvEdited", &TreeWindow::tvEdited)
                          .Handler("tvAddition", &TreeWindow::tvAddition)
                          .Handler("tvDeletion", &TreeWindow::tvDeletion);

// Each test gets a new 300 × 240 window with a tree view named "tvKinds" placed over all of it,
// created with the window as its owner and parent; nodes is the view's own collection and is not
// freed separately.
class TreeViewTest : public testing::Test {
 protected:
  void SetUp() override {
    window = new TreeWindow(nullptr);
    window->SetBounds(0, 0, 300, 240);
    tree = new TreeView(window);
    tree->SetName("tvKinds");
    tree->SetParent(window);
    tree->SetBounds(0, 0, 300, 240);
    nodes = tree->Items();
  }
  void TearDown() override { Free(window); }

  // Skips the first two characters of each event name and binds the window's method "tv" plus the
  // rest, e.g. "OnChanging" gets tvChanging; events not named here stay unbound, so their handlers
  // log nothing.
  void Bind(std::initializer_list<const char*> events) {
    for (const char* event : events) {
      SetMethodPropOf(tree, event, FindMethod(window, std::string("tv") + (event + 2)));
    }
  }
  // The nodes in the order shown, indented by level.
  std::vector<std::string> Shown() const {
    // Walking with GetNext from the first root includes children of collapsed nodes, which is why
    // the shown order can be checked before anything is expanded.
    std::vector<std::string> shown;
    for (TreeNode* n = nodes->GetFirstNode(); n; n = n->GetNext()) {
      // Two spaces per level, e.g. a grandchild at level 2 reads "    conference".
      shown.push_back(std::string(static_cast<size_t>(n->Level()) * 2, ' ') + n->Text());
    }
    return shown;
  }
  // The view's inner Qt widget, found among its children so the tests can check that Qt shows the
  // same tree and act on it as a user would.
  QTreeWidget* Qt() const { return tree->findChild<QTreeWidget*>(); }

  TreeWindow* window = nullptr;
  TreeView* tree = nullptr;
  TreeNodes* nodes = nullptr;
};

// Starts from fruit with one child, pear, and places every new node relative to fruit, pear or
// null.
TEST_F(TreeViewTest, NodesArePlacedByTheNodeTheyAreGiven) {
  TreeNode* fruit = nodes->Add(nullptr, "fruit");
  TreeNode* pear = nodes->AddChild(fruit, "pear");
  const struct {
    const char* what;
    std::function<void()> add;
    std::vector<std::string> shown;
  } cases[] = {
      {"a last child", [&] { nodes->AddChild(fruit, "plum"); }, {"fruit", "  pear", "  plum"}},
      {"a first child",
       [&] { nodes->AddChildFirst(fruit, "apple"); },
       {"fruit", "  apple", "  pear", "  plum"}},
      {"after the last sibling",
       [&] { nodes->Add(pear, "quince"); },
       {"fruit", "  apple", "  pear", "  plum", "  quince"}},
      {"before the first sibling",
       [&] { nodes->AddFirst(pear, "akee"); },
       {"fruit", "  akee", "  apple", "  pear", "  plum", "  quince"}},
      {"just before a node",
       [&] { nodes->Insert(pear, "fig"); },
       {"fruit", "  akee", "  apple", "  fig", "  pear", "  plum", "  quince"}},
      {"a grandchild",
       [&] { nodes->AddChild(pear, "conference"); },
       {"fruit", "  akee", "  apple", "  fig", "  pear", "    conference", "  plum", "  quince"}},
      {"a root first",
       [&] { nodes->AddChildFirst(nullptr, "bread"); },
       {"bread", "fruit", "  akee", "  apple", "  fig", "  pear", "    conference", "  plum",
        "  quince"}},
      {"a root last, by Insert without a node",
       [&] { nodes->Insert(nullptr, "wine"); },
       {"bread", "fruit", "  akee", "  apple", "  fig", "  pear", "    conference", "  plum",
        "  quince", "wine"}},
  };
  // The cases share one tree and run in order, so each expected list is the previous one plus the
  // node that case adds.
  for (const auto& c : cases) {
    c.add();
    EXPECT_EQ(Shown(), c.shown) << c.what;
  }

  // Positions: among the siblings, in the order shown, and back.
  EXPECT_EQ(pear->Index(), 3);
  // In the order shown: bread 0, fruit 1, akee 2, apple 3, fig 4, pear 5; its Index of 3 counts
  // akee, apple and fig before it among fruit's children.
  EXPECT_EQ(pear->AbsoluteIndex(), 5);
  EXPECT_EQ(pear->Level(), 1);
  EXPECT_EQ(pear->Parent(), fruit);
  EXPECT_EQ(fruit->Count(), 6);
  // bread, fruit, its six children, conference and wine make 10; bread, fruit and wine are the 3
  // roots.
  EXPECT_EQ(nodes->Count(), 10);
  EXPECT_EQ(nodes->RootCount(), 3);
  // Items(i) and AbsoluteIndex undo each other over every position.
  for (int i = 0; i < nodes->Count(); ++i) EXPECT_EQ(nodes->Items(i)->AbsoluteIndex(), i);
  EXPECT_EQ(nodes->Items(10), nullptr);
  EXPECT_EQ(nodes->Items(-1), nullptr);
  EXPECT_EQ(pear->GetFirstChild()->Text(), "conference");
  EXPECT_EQ(pear->GetNext()->Text(), "conference");
  EXPECT_EQ(pear->GetNext()->GetNext()->Text(), "plum");  // back up a level
  EXPECT_EQ(pear->GetNextSibling()->Text(), "plum");
  EXPECT_EQ(pear->GetPrevSibling()->Text(), "fig");
  // Items(6) is conference, so stepping back from it reaches its parent.
  EXPECT_EQ(nodes->Items(6)->GetPrev(), pear);
  // Stepping back from plum lands on the last descendant of the sibling before it, conference, not
  // on pear itself.
  EXPECT_EQ(pear->GetNext()->GetNext()->GetPrev()->Text(), "conference");  // down a level
  EXPECT_EQ(fruit->GetPrev()->Text(), "bread");
  EXPECT_EQ(nodes->GetFirstNode()->GetPrev(), nullptr);
  // Items(9) is wine, the last node shown.
  EXPECT_EQ(nodes->Items(9)->GetNext(), nullptr);

  // The Qt tree shows the same.
  QTreeWidget* qt = Qt();
  // The Qt top-level items follow the roots, so topLevelItem(1) is fruit and its child 3 is pear.
  ASSERT_EQ(qt->topLevelItemCount(), 3);
  EXPECT_EQ(qt->topLevelItem(1)->childCount(), 6);
  EXPECT_EQ(qt->topLevelItem(1)->child(3)->text(0), "pear");
  EXPECT_EQ(qt->topLevelItem(1)->child(3)->child(0)->text(0), "conference");

  // A node of another tree is not taken as a place.
  auto* other = new TreeView(window);
  // Giving AddChild a parent from another tree throws Error and adds nothing to the other tree.
  EXPECT_THROW(other->Items()->AddChild(pear, "stray"), Error);
  EXPECT_EQ(other->Items()->Count(), 0);
}

TEST_F(TreeViewTest, SelectingGoesThroughOnChangingAndOnChange) {
  Bind({"OnChanging", "OnChange"});
  TreeNode* a = nodes->Add(nullptr, "a");
  TreeNode* locked = nodes->Add(nullptr, "locked");
  TreeNode* b = nodes->AddChild(a, "b");
  const struct {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> log;
    TreeNode* selected;
  } cases[] = {
      {"by the view", [&] { tree->SetSelected(a); }, {"changing to a", "change to a"}, a},
      {"the same again: nothing", [&] { tree->SetSelected(a); }, {}, a},
      {"by the node", [&] { b->SetSelected(true); }, {"changing to b", "change to b"}, b},
      {"refused", [&] { locked->SetSelected(true); }, {"changing to locked"}, b},
      {"deselecting another node: nothing", [&] { a->SetSelected(false); }, {}, b},
      {"deselected",
       [&] { b->SetSelected(false); },
       {"changing to (none)", "change to (none)"},
       nullptr},
  };
  // Each case clears the log first and checks the view's Selected against the published Selected
  // of node a, read by name, so both must agree after every step.
  for (const auto& c : cases) {
    window->log.clear();
    c.act();
    EXPECT_EQ(window->log, c.log) << c.what;
    EXPECT_EQ(tree->Selected(), c.selected) << c.what;
    EXPECT_EQ(GetOrdPropOf(a, "Selected"), c.selected == a) << c.what;
  }

  // By the user: a click on a node, refused for the locked one.
  a->Expand(false);
  window->Show();
  QTreeWidget* qt = Qt();
  // Finds the Qt item by its text, so the texts here must be unique; it clicks the centre of the
  // item's rectangle in the viewport.
  const auto click = [&](TreeNode* node) {
    QTreeWidgetItem* item = nullptr;
    for (QTreeWidgetItemIterator it(qt); *it; ++it) {
      if ((*it)->text(0) == QString::fromStdString(node->Text())) item = *it;
    }
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(qt->viewport(), Qt::LeftButton, {}, qt->visualItemRect(item).center());
  };
  window->log.clear();
  click(b);
  EXPECT_EQ(tree->Selected(), b);
  EXPECT_EQ(window->log, (std::vector<std::string>{"changing to b", "change to b"}));
  window->log.clear();
  // OnChanging refuses the click on locked, and the Qt current item goes back to b rather than
  // staying on the clicked row.
  click(locked);
  EXPECT_EQ(tree->Selected(), b);
  EXPECT_EQ(window->log, (std::vector<std::string>{"changing to locked"}));
  ASSERT_NE(qt->currentItem(), nullptr);
  EXPECT_EQ(qt->currentItem()->text(0), "b") << "the Qt tree shows the node that stayed selected";
  // GetNodeAt at the centre of the current item's row maps back to b.
  EXPECT_EQ(tree->GetNodeAt(qt->visualItemRect(qt->currentItem()).center().x(),
                            qt->visualItemRect(qt->currentItem()).center().y()),
            b);
}

TEST_F(TreeViewTest, ExpandingAndCollapsingAskFirst) {
  Bind({"OnExpanding", "OnExpanded", "OnCollapsing", "OnCollapsed"});
  TreeNode* open = nodes->Add(nullptr, "open");
  TreeNode* closed = nodes->Add(nullptr, "closed");
  TreeNode* leaf = nodes->Add(nullptr, "leaf");
  nodes->AddChild(open, "o1");
  nodes->AddChild(closed, "c1");
  const struct {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> log;
  } cases[] = {
      {"expanded", [&] { open->SetExpanded(true); }, {"expanding open", "expanded open"}},
      {"again: nothing", [&] { open->Expand(false); }, {}},
      {"a refused expansion", [&] { closed->SetExpanded(true); }, {"expanding closed"}},
      {"a refused collapse", [&] { open->Collapse(false); }, {"collapsing open"}},
      {"a node without children: nothing", [&] { leaf->SetExpanded(true); }, {}},
      {"set by name", [&] { SetOrdPropOf(closed, "Expanded", 0); }, {}},
  };
  // The cases run in order on the same nodes: "again" does nothing because open is already
  // expanded, and closed, collapsed after its refusal, is set collapsed by name without a call to
  // any handler.
  for (const auto& c : cases) {
    window->log.clear();
    c.act();
    EXPECT_EQ(window->log, c.log) << c.what;
  }
  EXPECT_TRUE(open->Expanded());
  EXPECT_FALSE(closed->Expanded());
  EXPECT_FALSE(leaf->Expanded());
  QTreeWidget* qt = Qt();
  EXPECT_TRUE(qt->topLevelItem(0)->isExpanded());
  EXPECT_FALSE(qt->topLevelItem(1)->isExpanded());

  // The user's expansion (here through the Qt tree) asks the same, and a refusal closes it again.
  window->log.clear();
  // expandItem and collapseItem on the Qt widget stand in for the user; each refusal turns the Qt
  // item back, so both Qt and the nodes keep their earlier states.
  qt->expandItem(qt->topLevelItem(1));
  EXPECT_FALSE(closed->Expanded());
  EXPECT_FALSE(qt->topLevelItem(1)->isExpanded());
  qt->collapseItem(qt->topLevelItem(0));
  EXPECT_TRUE(open->Expanded());
  EXPECT_TRUE(qt->topLevelItem(0)->isExpanded());
  EXPECT_EQ(window->log, (std::vector<std::string>{"expanding closed", "collapsing open"}));

  // Without buttons a press before a node selects it and expands nothing.
  tree->SetShowButtons(false);
  window->Show();
  window->log.clear();
  // The row is measured with the buttons hidden; the click goes 8 pixels to its left, where the
  // expand button is drawn once the buttons are shown.
  const QRect row = qt->visualItemRect(qt->topLevelItem(1));
  QTest::mouseClick(qt->viewport(), Qt::LeftButton, {}, QPoint(row.left() - 8, row.center().y()));
  EXPECT_EQ(tree->Selected(), closed);
  // Only the expansion handlers are bound here, so selecting closed logs nothing; an empty log
  // shows no expansion was asked.
  EXPECT_TRUE(window->log.empty());
  tree->SetShowButtons(true);
  // The same point with buttons shown hits the button, which asks OnExpanding; closed is refused
  // again.
  QTest::mouseClick(qt->viewport(), Qt::LeftButton, {}, QPoint(row.left() - 8, row.center().y()));
  EXPECT_EQ(window->log, std::vector<std::string>{"expanding closed"});

  // The last child gone: nothing left to show.
  SetMethodPropOf(tree, "OnCollapsing", {});
  open->DeleteChildren();
  EXPECT_FALSE(open->Expanded());
  EXPECT_FALSE(open->HasChildren());
}

TEST_F(TreeViewTest, ANodeGoesWithItsChildren) {
  Bind({"OnDeletion", "OnChange", "OnAddition"});
  TreeNode* a = nodes->Add(nullptr, "a");
  TreeNode* a1 = nodes->AddChild(a, "a1");
  nodes->AddChild(a1, "a11");
  nodes->AddChild(a, "a2");
  nodes->Add(nullptr, "b");
  // OnAddition runs once per node, in the order the nodes were added.
  EXPECT_EQ(window->log,
            (std::vector<std::string>{"added a", "added a1", "added a11", "added a2", "added b"}));
  tree->SetSelected(a1);

  window->log.clear();
  // a1 goes with a11; a1 was selected, so the selection moves to whichever node Qt selects in its
  // place, read back rather than fixed here.
  a1->Delete();
  ASSERT_NE(tree->Selected(), nullptr);
  // Each is told while all are still there, the node before its children; the selection moves
  // to the node the tree shows in its place.
  EXPECT_EQ(window->log, (std::vector<std::string>{"delete a1 of 5", "delete a11 of 5",
                                                   "change to " + tree->Selected()->Text()}));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"a", "  a2", "b"}));
  EXPECT_EQ(nodes->Count(), 3);

  window->log.clear();
  // A null node is ignored and logs nothing.
  nodes->Delete(nullptr);  // nothing
  nodes->Clear();
  // Clear tells each node in the order shown while all three remain, then OnChange with none, as
  // the selected node was among them.
  EXPECT_EQ(window->log, (std::vector<std::string>{"delete a of 3", "delete a2 of 3",
                                                   "delete b of 3", "change to (none)"}));
  EXPECT_EQ(nodes->Count(), 0);
  EXPECT_EQ(nodes->GetFirstNode(), nullptr);
  EXPECT_EQ(Qt()->topLevelItemCount(), 0);

  // The tree grows again after being cleared.
  nodes->AddChild(nodes->Add(nullptr, "c"), "c1");
  // Adding works again on the emptied collection, both for a root and for a child of it.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"c", "  c1"}));
}

TEST_F(TreeViewTest, TextsAreEditedInPlaceThroughOnEditingAndOnEdited) {
  Bind({"OnEditing", "OnEdited"});
  TreeNode* name = nodes->Add(nullptr, "name");
  TreeNode* fixed = nodes->Add(nullptr, "fixed");
  // The window must be active so that the in-place editor receives focus; the edit helper finds it
  // as the focus widget.
  window->Show();
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // True only when editing started, an editor had focus, and after Return and the event loop the
  // view has left editing.
  const auto edit = [&](TreeNode* node, const char* typed) {
    tree->SetSelected(node);
    if (!node->EditText()) return false;
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!line) return false;
    line->setText(typed);
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();  // Qt commits an edit from its event loop
    return !tree->IsEditing();
  };
  EXPECT_TRUE(edit(name, "nom"));
  EXPECT_EQ(name->Text(), "nom");
  EXPECT_EQ(Qt()->topLevelItem(0)->text(0), "nom");
  // An empty entry is logged but the OnEdited handler restores the old text.
  EXPECT_TRUE(edit(name, ""));  // the handler keeps the old text
  EXPECT_EQ(name->Text(), "nom");
  // OnEditing refuses "fixed", so EditText returns false and the text stays.
  EXPECT_FALSE(edit(fixed, "loose"));  // OnEditing refuses
  EXPECT_EQ(fixed->Text(), "fixed");
  tree->SetReadOnly(true);
  // Read only makes EditText return false; this edit adds nothing to the log either.
  EXPECT_FALSE(name->EditText());
  EXPECT_EQ(window->log, (std::vector<std::string>{"edited name to nom", "edited nom to "}));
}

TEST_F(TreeViewTest, NodesByNameAndFromADescription) {
  // FreeDeleter frees the loaded window when the test ends.
  std::unique_ptr<TreeWindow, FreeDeleter> loaded(new TreeWindow(nullptr));
  LoadFormDescription(loaded.get(),
                      "object frmTree: TreeWindow\n"
                      "  object tvKinds: TTreeView\n"
                      "    Indent = 12\n"
                      "    ShowRoot = False\n"
                      "    OnAddition = tvAddition\n"
                      "    Items = <\n"
                      "      item\n"
                      "        Text = \"甲\"\n"
                      "      end\n"
                      "      item\n"
                      "        Text = \"乙\"\n"
                      "        ImageIndex = 2\n"
                      "      end>\n"
                      "  end\n"
                      "end\n",
                      "TTree.form", true);
  EndFormLoading(loaded.get());
  auto* view = loaded->FindComponent<TreeView>("tvKinds");
  ASSERT_NE(view, nullptr);
  // OnAddition is bound in the description, yet no addition is logged while the form loads.
  EXPECT_TRUE(loaded->log.empty()) << "loading tells nothing";
  EXPECT_EQ(view->Indent(), 12);
  EXPECT_FALSE(view->ShowRoot());
  ASSERT_EQ(view->Items()->RootCount(), 2);
  // The expected text is 乙 in the GBK code page, which is how the node holds the description's
  // text.
  const std::string yi = os::WideToAnsi(os::Utf8ToWide("乙"), os::CP_GBK);
  EXPECT_EQ(view->Items()->Items(1)->Text(), yi);
  EXPECT_EQ(view->Items()->Items(1)->ImageIndex(), 2);

  // "Items_1" of a language pack is the second node created; its text is published.
  view->Items()->AddChildFirst(view->Items()->Items(1), "child");
  Persistent* second = IndexedEntry(view, "Items", 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetStrPropOf(second, "Text"), yi);
  // Setting Text by name on the entry reaches the same node that Items(1) returns.
  SetPropertyPath(second, "Text", automation::Variant("renamed"));
  EXPECT_EQ(view->Items()->Items(1)->Text(), "renamed");
  EXPECT_EQ(GetOrdPropOf(second, "Count"), 1);
  EXPECT_EQ(GetOrdPropOf(IndexedEntry(view, "Items", 2), "Level"), 1);
  // The child at level 1 is third in the order shown: roots at 0 and 1, child at 2.
  EXPECT_EQ(GetOrdPropOf(IndexedEntry(view, "Items", 2), "AbsoluteIndex"), 2);
}

TEST_F(TreeViewTest, TextsShowThroughTheFontsCodePage) {
  // The Big5 bytes for 樹, stored unchanged as the node's text.
  const std::string big5 = os::WideToAnsi(os::Utf8ToWide("樹"), os::CP_BIG5);
  TreeNode* node = nodes->Add(nullptr, big5);
  // With the Big5 charset the Qt item decodes the bytes as Big5 and shows 樹.
  tree->Font()->SetCharset(CHINESEBIG5_CHARSET);
  EXPECT_EQ(Qt()->topLevelItem(0)->text(0), QString::fromUtf8("樹"));
  // Switching to GB2312 decodes the same bytes as GBK, so the expectation is built with CP_GBK;
  // the node's own text keeps its bytes.
  tree->Font()->SetCharset(GB2312_CHARSET);
  EXPECT_EQ(Qt()->topLevelItem(0)->text(0).toStdU16String(), os::AnsiToWide(big5, os::CP_GBK));
  EXPECT_EQ(node->Text(), big5);
}

}  // namespace
}  // namespace toolkit

#include "TreeView_test.moc"
