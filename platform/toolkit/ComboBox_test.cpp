// The combo box: its styles, the chosen item and its text, and which changes raise events.
#include "toolkit/ComboBox.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "toolkit/Form.h"
#include "toolkit/FormDescription.h"
#include "toolkit/Properties.h"

namespace toolkit {
namespace {

// A form with one combo box holding alpha, beta and gamma whose OnChange and OnClick handlers log
// the text or index, so a test reads which events fired and in what order.
class ComboWindow : public Form {
  Q_OBJECT
 public:
  explicit ComboWindow(Component* owner) : Form(owner) {
    combo = new ComboBox(this);
    combo->SetName("cboKind");
    combo->SetParent(this);
    combo->Items()->Assign({"alpha", "beta", "gamma"});
    SetMethodPropOf(combo, "OnChange", FindMethod(this, "Changed"));
    SetMethodPropOf(combo, "OnClick", FindMethod(this, "Clicked"));
  }
  void Changed(Component*) { log.push_back("change " + combo->Text()); }
  void Clicked(Component*) { log.push_back("click " + std::to_string(combo->ItemIndex())); }
  void Selected(Component*) { log.push_back("select"); }

  ComboBox* combo;
  std::vector<std::string> log;
};

// Registers the three handlers by name, which FindMethod uses when the window wires up its events.
const auto published = Publish<ComboWindow>()
                           .Handler("Changed", &ComboWindow::Changed)
                           .Handler("Clicked", &ComboWindow::Clicked)
                           .Handler("Selected", &ComboWindow::Selected);

// Edit styles keep any text and choose an item only on an exact match; list styles match ignoring
// case and show nothing for unknown text.
TEST(ComboBoxTest, TextAndItemIndexByStyle) {
  struct {
    const char* style;
    const char* setText;
    int index;         // ItemIndex after setting the text
    const char* text;  // Text after setting the text
  } cases[] = {
      {"csDropDown", "beta", 1, "beta"},
      {"csDropDown", "delta", -1, "delta"},  // any text in an edit style
      {"csSimple", "gamma", 2, "gamma"},
      {"csDropDownList", "gamma", 2, "gamma"},
      {"csDropDownList", "GAMMA", 2, "gamma"},  // the item of that text, ignoring case
      {"csDropDownList", "delta", -1, ""},      // a list style shows only its items
      {"csOwnerDrawFixed", "beta", 1, "beta"},
  };
  for (const auto& c : cases) {
    // A fresh window per case, so each starts from csDropDown with no choice and an empty log.
    ComboWindow window(nullptr);
    SetPropValue(window.combo, "Style", automation::Variant(c.style));
    // Example: csDropDownList with GAMMA finds no exact line, IndexOf ignoring case finds 2, and
    // Text reads gamma.
    SetStrPropOf(window.combo, "Text", c.setText);
    EXPECT_EQ(GetOrdPropOf(window.combo, "ItemIndex"), c.index) << c.style << " " << c.setText;
    EXPECT_EQ(GetStrPropOf(window.combo, "Text"), c.text) << c.style << " " << c.setText;
    EXPECT_TRUE(window.log.empty()) << "setting in code raises no event";
  }
}

TEST(ComboBoxTest, ReadFromADescriptionItIsMadeForTheStyleItEndsWith) {
  struct {
    const char* style;  // null: no Style line (csDropDown)
    bool editable;
    bool simple;
  } cases[] = {
      {"csDropDownList", false, false},
      {"csDropDown", true, false},
      {"csSimple", false, true},
      {nullptr, true, false},
  };
  for (const auto& c : cases) {
    const std::string label = c.style ? c.style : "no style";
    Form form(nullptr);
    std::string text = "object frm: TForm\n  object cboKind: TComboBox\n";
    if (c.style) text += std::string("    Style = ") + c.style + "\n";
    text += "    Items = (\"alpha\" \"beta\")\n    ItemIndex = 1\n  end\nend\n";
    // The Qt widgets are read only after EndFormLoading; while loading, Rebuild only marks itself
    // pending.
    LoadFormDescription(&form, text, "combo.form", true);
    EndFormLoading(&form);
    auto* combo = form.FindComponent<ComboBox>("cboKind");
    ASSERT_NE(combo, nullptr) << label;
    // Only csDropDown makes the Qt combo editable; csSimple leaves it hidden and shows its own
    // edit and list.
    EXPECT_EQ(combo->QtComboBox()->isEditable(), c.editable) << label;
    EXPECT_EQ(combo->QtList() != nullptr, c.simple) << label;
    // No edit was made for another style and thrown away on the way.
    EXPECT_EQ(combo->QtComboBox()->findChildren<QLineEdit*>().size(), c.editable ? 1 : 0) << label;
    EXPECT_EQ(combo->Text(), "beta") << label;
    EXPECT_EQ(combo->QtComboBox()->currentText().toStdString(), "beta") << label;
    if (c.editable || c.simple) {
      ASSERT_NE(combo->QtEdit(), nullptr) << label;
      EXPECT_EQ(combo->QtEdit()->text().toStdString(), "beta") << label;
    }
    if (c.simple) {
      EXPECT_TRUE(combo->QtList()->isVisibleTo(combo)) << label;
      EXPECT_EQ(combo->QtList()->count(), 2) << label;
      EXPECT_EQ(combo->QtList()->currentRow(), 1) << label;
      EXPECT_FALSE(combo->QtComboBox()->isVisibleTo(combo)) << label;
    }
  }
}

TEST(ComboBoxTest, ItemIndexOutsideTheItemsChoosesNone) {
  ComboWindow window(nullptr);
  window.combo->SetItemIndex(1);
  EXPECT_EQ(window.combo->Text(), "beta");
  EXPECT_EQ(window.combo->QtComboBox()->currentText().toStdString(), "beta");
  // 7 is past the three items, so the index becomes -1 and the text empties with it.
  window.combo->SetItemIndex(7);
  EXPECT_EQ(window.combo->ItemIndex(), -1);
  EXPECT_EQ(window.combo->Text(), "");
}

TEST(ComboBoxTest, TheChoiceStaysWhileItsItemStays) {
  ComboWindow window(nullptr);
  window.combo->SetStyle(ComboBox::csDropDownList);
  window.combo->SetItemIndex(1);
  window.combo->Items()->Add("delta");
  // delta goes to the end, so beta is still at 1 and keeps the choice.
  EXPECT_EQ(window.combo->ItemIndex(), 1);
  // Replacing the items (as a code-page conversion does) loses the choice; the converter puts
  // the index back itself.
  window.combo->Items()->Assign({"A", "B", "C", "D"});
  EXPECT_EQ(window.combo->ItemIndex(), -1);
  window.combo->SetItemIndex(3);
  // The chosen D is deleted: index 3 is no longer below Count 3, so the choice is dropped.
  window.combo->Items()->Delete(3);
  EXPECT_EQ(window.combo->ItemIndex(), -1);
}

TEST(ComboBoxTest, UserChoiceRaisesClickAndChangeOrSelect) {
  ComboWindow window(nullptr);
  window.combo->SetStyle(ComboBox::csDropDownList);
  window.combo->SetItemIndex(0);
  // Down moves a closed csDropDownList to beta, which Qt reports as activated: UserChose logs
  // click 1, then Select, with no OnSelect, raises OnChange.
  QTest::keyClick(window.combo->QtComboBox(), Qt::Key_Down);
  EXPECT_EQ(window.combo->ItemIndex(), 1);
  EXPECT_EQ(window.log, (std::vector<std::string>{"click 1", "change beta"}));
  // With OnSelect set, the choice raises it instead of OnChange.
  SetMethodPropOf(window.combo, "OnSelect", FindMethod(&window, "Selected"));
  window.log.clear();
  // Now gamma is chosen and OnSelect replaces OnChange.
  QTest::keyClick(window.combo->QtComboBox(), Qt::Key_Down);
  EXPECT_EQ(window.log, (std::vector<std::string>{"click 2", "select"}));
}

TEST(ComboBoxTest, TypingInAnEditStyle) {
  ComboWindow window(nullptr);
  QLineEdit* edit = window.combo->QtEdit();
  ASSERT_NE(edit, nullptr);
  // Each key raises textEdited; only the full text beta matches a line exactly, choosing 1.
  QTest::keyClicks(edit, "beta");
  EXPECT_EQ(window.combo->Text(), "beta");
  EXPECT_EQ(window.combo->ItemIndex(), 1);  // the typed text names an item
  EXPECT_EQ(window.log.back(), "change beta");
  window.combo->SetMaxLength(5);
  // The first x makes betax, five bytes; a second would exceed the limit of 5, so the text stays.
  QTest::keyClicks(edit, "xx");
  EXPECT_EQ(window.combo->Text(), "betax");
}

TEST(ComboBoxTest, SimpleStyleShowsItsList) {
  ComboWindow window(nullptr);
  window.combo->SetStyle(ComboBox::csSimple);
  window.combo->SetBounds(0, 0, 120, 100);
  EXPECT_TRUE(window.combo->QtList()->isVisibleTo(window.combo));
  EXPECT_EQ(window.combo->QtList()->count(), 3);
  // A row set in code while showing_ is false is taken as the user's choice, so the edit follows.
  window.combo->QtList()->setCurrentRow(2);  // as a click on the list does
  EXPECT_EQ(window.combo->Text(), "gamma");
  EXPECT_EQ(window.combo->QtEdit()->text().toStdString(), "gamma");
}

TEST(ComboBoxTest, SortedKeepsTheItemsInOrder) {
  ComboWindow window(nullptr);
  window.combo->Items()->Assign({"pear", "Apple", "fig"});
  // Turning Sorted on sorts the present items at once: pear, Apple, fig become Apple, fig, pear.
  window.combo->SetSorted(true);
  EXPECT_EQ(window.combo->Items()->Lines(), (std::vector<std::string>{"Apple", "fig", "pear"}));
  // Add appends banana; the change notice sorts it between Apple and fig, and Add answers that
  // place, 1.
  EXPECT_EQ(window.combo->Items()->Add("banana"), 1);
  EXPECT_EQ(window.combo->Items()->At(1), "banana");
}

}  // namespace
}  // namespace toolkit

#include "ComboBox_test.moc"
