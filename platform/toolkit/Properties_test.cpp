/*
 * Exercises the by-name property access from Properties.h against real controls: kind lookup,
 * typed readers and writers, path setting with conversion from text and numbers, hexadecimal
 * integers, error paths, object references and Variant reads. Two derived labels check which
 * declaration of a repeated name wins, asked directly and through one PropertyHint shared across
 * classes. A holder component with a Collection and a Strings list, loaded from a form
 * description, checks indexed entries. A last test covers Strings on its own. Each fixture test
 * starts from a fresh form owning its controls.
 */
#include "toolkit/Properties.h"

#include <gtest/gtest.h>

#include <limits>

#include "toolkit/Button.h"
#include "toolkit/CheckBox.h"
#include "toolkit/Classes.h"
#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/FormDescription.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"

namespace toolkit {
namespace {

using automation::Variant;

// A window with one control of each exemplar class, owned by the form.
class PropertiesTest : public testing::Test {
 protected:
  // Every control gets the form as owner, so freeing the form in TearDown is the only cleanup;
  // objects a test creates with the form as owner rely on the same.
  void SetUp() override {
    form = new Form(nullptr);
    edit = new Edit(form);
    edit->SetName("edName");
    edit->SetParent(form);
    check = new CheckBox(form);
    check->SetName("chkDone");
    check->SetParent(form);
    label = new Label(form);
    label->SetName("lblName");
    label->SetParent(form);
  }
  void TearDown() override { Free(form); }

  Form* form = nullptr;
  Edit* edit = nullptr;
  CheckBox* check = nullptr;
  Label* label = nullptr;
};

// Names match without case ("text"). The mixin's Name counts as published, and booleans and TColor
// have the enumeration and integer kinds. None comes from an unpublished lower-case Qt property
// (objectName), a property the class lacks (Caption on Edit, OnEnter on Label), a null object or
// an empty name. HasProperty must agree with PropertyKind in every case.
TEST_F(PropertiesTest, KindsOfPublishedProperties) {
  struct {
    Persistent* object;
    const char* name;
    PropKind kind;
  } cases[] = {
      {edit, "Text", PropKind::Text},
      {edit, "text", PropKind::Text},
      {edit, "MaxLength", PropKind::Integer},
      {edit, "Color", PropKind::Integer},
      {edit, "Left", PropKind::Integer},
      {edit, "Enabled", PropKind::Enumeration},
      {edit, "Font", PropKind::Object},
      {edit, "OnExit", PropKind::Method},
      {edit, "OnChange", PropKind::Method},
      {edit, "Align", PropKind::Enumeration},
      {edit, "Name", PropKind::Text},
      {label, "Caption", PropKind::Text},
      {check, "State", PropKind::Enumeration},
      {edit->Font(), "Style", PropKind::Set},
      {edit, "Caption", PropKind::None},
      {edit, "objectName", PropKind::None},
      {label, "OnEnter", PropKind::None},
      {nullptr, "Text", PropKind::None},
      {edit, "", PropKind::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PropertyKind(c.object, c.name), c.kind) << c.name;
    EXPECT_EQ(HasProperty(c.object, c.name), c.kind != PropKind::None) << c.name;
  }
}

// Written through "TEXT", read through "text": both reach one property, and the bytes compare
// exactly, so 8-bit text passes unconverted.
TEST_F(PropertiesTest, TextAndOrdinalsByName) {
  SetStrPropOf(edit, "TEXT", "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(edit->Text(), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(GetStrPropOf(edit, "text"), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(GetStrPropOf(edit, "Nothing"), "");
  // A property of another kind reads as "" and is not converted to text.
  EXPECT_EQ(GetStrPropOf(edit, "MaxLength"), "");
  SetStrPropOf(edit, "Nothing", "x");  // nothing happens

  SetOrdPropOf(edit, "MaxLength", 11);
  EXPECT_EQ(edit->MaxLength(), 11);
  // Checked is a boolean enumeration, so ordinal 1 means True. State follows it and reads as
  // cbChecked.
  SetOrdPropOf(check, "Checked", 1);
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(GetOrdPropOf(check, "Checked"), 1);
  EXPECT_EQ(GetOrdPropOf(check, "State"), CheckBox::cbChecked);
  EXPECT_EQ(GetEnumPropOf(check, "Checked"), "True");
  EXPECT_EQ(GetEnumPropOf(check, "State"), "cbChecked");
  SetOrdPropOf(edit, "Align", Control::alClient);
  EXPECT_EQ(edit->Align(), Control::alClient);
  // Color has the integer kind, so its ordinal is the TColor value itself.
  EXPECT_EQ(GetOrdPropOf(edit, "Color"), static_cast<int>(clWindow));
  EXPECT_EQ(GetOrdPropOf(edit, "Missing"), 0);
  // Text is no ordinal, so it reads 0 like a missing name.
  EXPECT_EQ(GetOrdPropOf(edit, "Text"), 0);
}

// Cases run in order on one edit, so later ones see earlier writes. Font.Style goes to bold-italic
// and then back to empty, which the check after the loop reads. They cover numbers to text, text
// to numbers, colour names with blanks trimmed, "$" colours, enumerations by name or ordinal,
// lower-case path parts, and a missing last part that does nothing.
TEST_F(PropertiesTest, SetPropertyPathConvertsByKind) {
  struct {
    const char* path;
    Variant value;
    std::function<bool()> holds;
  } cases[] = {
      {"Text", Variant("abc"), [&] { return edit->Text() == "abc"; }},
      {"Text", Variant(12), [&] { return edit->Text() == "12"; }},
      {"MaxLength", Variant("7"), [&] { return edit->MaxLength() == 7; }},
      {"Color", Variant("clYellow"), [&] { return edit->Color() == clYellow; }},
      {"Color", Variant(" clBtnFace "), [&] { return edit->Color() == clBtnFace; }},
      {"Color", Variant("$00AFFFFF"), [&] { return edit->Color() == TColor(0xAFFFFF); }},
      {"Color", Variant(255), [&] { return edit->Color() == clRed; }},
      {"Enabled", Variant("False"), [&] { return !edit->Enabled(); }},
      {"Enabled", Variant(true), [&] { return edit->Enabled(); }},
      {"Align", Variant(" alBottom "), [&] { return edit->Align() == Control::alBottom; }},
      {"Align", Variant(1), [&] { return edit->Align() == Control::alTop; }},
      {"Font.Name", Variant("Tahoma"), [&] { return edit->Font()->Name() == "Tahoma"; }},
      {"Font.Charset", Variant(136), [&] { return edit->Font()->Charset() == 136; }},
      {"font.size", Variant(12), [&] { return edit->Font()->Size() == 12; }},
      {"Font.Style", Variant("[fsBold, fsItalic]"),
       [&] { return edit->Font()->Style() == (Font::fsBold | Font::fsItalic); }},
      {"Font.Style", Variant("[]"), [&] { return edit->Font()->Style() == Font::TFontStyles(); }},
      {"Font.Color", Variant("clRed"), [&] { return edit->Font()->Color() == clRed; }},
      {"Cursor", Variant("crHourGlass"), [&] { return edit->Cursor() == crHourGlass; }},
      {"NoSuchProperty", Variant("x"), [] { return true; }},
  };
  for (const auto& c : cases) {
    SetPropertyPath(edit, c.path, c.value);
    EXPECT_TRUE(c.holds()) << c.path << " = " << automation::VarToStr(c.value);
  }
  EXPECT_EQ(GetSetPropOf(edit->Font(), "Style"), "[]");
  // Ordinal 5 sets bits 0 and 2 of the mask, which are fsBold and fsUnderline. The text form lists
  // them without a blank after the comma.
  SetPropertyPath(edit, "Font.Style", Variant(5));
  EXPECT_EQ(GetSetPropOf(edit->Font(), "Style"), "[fsBold,fsUnderline]");
  EXPECT_EQ(GetOrdPropOf(edit->Font(), "Style"), 5);
}

// Tag is a plain int. "$" takes the digits as 32 unsigned bits and reinterprets them, so $FFFFFFFF
// is -1 and $80000000 the smallest int. A leading minus negates the magnitude instead, so
// -$80000000 fits exactly and -$80000001 does not.
TEST_F(PropertiesTest, HexadecimalIntegersAreBitsOrNegatedNumbers) {
  struct {
    const char* text;
    int tag;
  } cases[] = {
      {"$10", 16},
      {"-$10", -16},
      {"$8000000F", static_cast<int>(0x8000000Fu)},  // a system colour's bits
      {"$80000000", std::numeric_limits<int>::min()},
      {"-$80000000", std::numeric_limits<int>::min()},  // no overflow on the way
      {"-$7FFFFFFF", -0x7FFFFFFF},
      {"$FFFFFFFF", -1},
  };
  for (const auto& c : cases) {
    // Reset before each case, so a write that silently did nothing fails instead of keeping the
    // previous case's value.
    edit->SetTag(0);
    SetPropertyPath(edit, "Tag", Variant(c.text));
    EXPECT_EQ(edit->Tag(), c.tag) << c.text;
  }
  // Minus a number beyond the smallest integer is no integer, not its bits negated.
  edit->SetTag(5);
  EXPECT_THROW(SetPropertyPath(edit, "Tag", Variant("-$FFFFFFFF")), std::exception);
  EXPECT_THROW(SetPropertyPath(edit, "Tag", Variant("-$80000001")), std::exception);
  // Still 5: the conversion raised before anything was written.
  EXPECT_EQ(edit->Tag(), 5);
}

// Each bad write must raise from SetPropertyPath, while the noexcept TrySetPropertyPath answers
// false instead. The values given to Font and OnExit fail because object and event properties take
// no value from a Variant.
TEST_F(PropertiesTest, BadPathsRaiseAndTryAnswersNo) {
  struct {
    const char* path;
    Variant value;
  } bad[] = {
      {"NoSuch.Name", Variant("x")},        // not a property
      {"Text.Length", Variant("x")},        // not an object property
      {"MaxLength", Variant("abc")},        // not a number
      {"Enabled", Variant("Yes")},          // not an enumeration name
      {"Align", Variant("alNowhere")},      //
      {"Align", Variant(394)},              // not a value of the enumeration
      {"Font.Style", Variant("[fsWide]")},  // not a set member
      {"Font", Variant("Arial")},           // an object takes no value
      {"OnExit", Variant("btnOkClick")},    // nor does an event
  };
  for (const auto& c : bad) {
    EXPECT_ANY_THROW(SetPropertyPath(edit, c.path, c.value)) << c.path;
    EXPECT_FALSE(TrySetPropertyPath(edit, c.path, c.value)) << c.path;
  }
  EXPECT_TRUE(TrySetPropertyPath(edit, "Font.Name", Variant("Arial")));
  // A missing last part is no error, so Try answers true though nothing was set.
  EXPECT_TRUE(TrySetPropertyPath(edit, "Font.NoSuch", Variant("Arial")));
  EXPECT_EQ(edit->MaxLength(), 0);  // the failed writes changed nothing
  EXPECT_EQ(edit->Align(), Control::alNone);
  // The typed ordinal writer checks the enumeration's range too and raises Error, leaving Align at
  // alNone.
  EXPECT_THROW(SetOrdPropOf(edit, "Align", -1), Error);
  EXPECT_EQ(edit->Align(), Control::alNone);
}

// Only object-valued properties answer; a text property or a missing name gives null.
TEST_F(PropertiesTest, ObjectPropertiesAndReferences) {
  EXPECT_EQ(GetObjectProperty(edit, "Font"), edit->Font());
  EXPECT_EQ(GetObjectProperty(edit, "Text"), nullptr);
  EXPECT_EQ(GetObjectProperty(edit, "Missing"), nullptr);
  EXPECT_TRUE(edit->Font()->InheritsFrom("TFont"));

  // FocusControl is a component reference. It takes the edit, raises Error for the edit's Font,
  // and takes null to clear.
  SetObjectProperty(label, "FocusControl", edit);
  EXPECT_EQ(label->FocusControl(), edit);
  EXPECT_EQ(GetObjectProperty(label, "FocusControl"), edit);
  EXPECT_THROW(SetObjectProperty(label, "FocusControl", edit->Font()), Error);
  SetObjectProperty(label, "FocusControl", nullptr);
  EXPECT_EQ(label->FocusControl(), nullptr);
}

// Booleans come back as Boolean variants and other enumerations as their names. An object property
// such as Font gives Empty, as a missing name does.
TEST_F(PropertiesTest, ValuesAsVariants) {
  edit->SetText("x");
  edit->SetMaxLength(4);
  EXPECT_EQ(GetPropValue(edit, "Text"), Variant("x"));
  EXPECT_EQ(GetPropValue(edit, "MaxLength"), Variant(4));
  EXPECT_EQ(GetPropValue(edit, "Enabled"), Variant(true));
  EXPECT_EQ(GetPropValue(edit, "Align"), Variant("alNone"));
  EXPECT_EQ(GetPropValue(edit, "Font").Type(), automation::VarType::Empty);
  EXPECT_EQ(GetPropValue(edit, "Missing").Type(), automation::VarType::Empty);
}

// A label that publishes Hint itself (the controls' mixin publishes it too) and has a Qt property
// "caption" that is not published; and one below it that declares Caption again, as a number.
class THintedLabel : public Label {
  Q_OBJECT
  Q_PROPERTY(std::string Hint MEMBER ownHint)
  Q_PROPERTY(int caption MEMBER number)
 public:
  using Label::Label;
  // Backs this class's own published Hint, so writes by name land here and not in the mixin's
  // Hint().
  std::string ownHint;
  // Backs the unpublished lower-case "caption" here and the published CAPTION of TNumberedLabel.
  int number = 0;
};

// Redeclares the name as CAPTION of type int. Names compare without case, so for this class it
// replaces Label's text Caption.
class TNumberedLabel : public THintedLabel {
  Q_OBJECT
  Q_PROPERTY(int CAPTION MEMBER number)
 public:
  using THintedLabel::THintedLabel;
};

TEST_F(PropertiesTest, TheClassOwnLastDeclarationOfANameWins) {
  auto* hinted = new THintedLabel(form);
  auto* numbered = new TNumberedLabel(form);
  // Asked in turns, so that what one class answers cannot stand for another's.
  for (int round = 0; round < 2; ++round) {
    SetStrPropOf(hinted, "hint", "own");
    EXPECT_EQ(hinted->ownHint, "own");
    EXPECT_EQ(hinted->Hint(), "");
    SetStrPropOf(label, "HINT", "mixin");
    EXPECT_EQ(label->Hint(), "mixin");
    // hinted's "caption" starts lower-case and is unpublished, so Caption still reaches Label's
    // text property. numbered's CAPTION is published and answers Integer.
    EXPECT_EQ(PropertyKind(hinted, "Caption"), PropKind::Text);
    EXPECT_EQ(PropertyKind(numbered, "Caption"), PropKind::Integer);
    EXPECT_EQ(PropertyKind(label, "caption"), PropKind::Text);
    // 7 + round differs each round, so round two cannot pass on round one's write.
    SetOrdPropOf(numbered, "caption", 7 + round);
    EXPECT_EQ(numbered->number, 7 + round);
    // numbered inherits THintedLabel's own Hint, still text.
    EXPECT_EQ(PropertyKind(numbered, "Hint"), PropKind::Text);
  }
}

// A hint kept for one name answers for the class it was found on only: the same name asked of
// objects of other classes in turns (a base window's description read for a derived window) gets
// each class's own property, and a hint copied from another knows what that one knew.
TEST_F(PropertiesTest, AHintAnswersForTheClassItWasFoundOn) {
  auto* hinted = new THintedLabel(form);
  auto* numbered = new TNumberedLabel(form);
  // One hint serves every case while the classes alternate. Each lookup must answer for the
  // object's class, not for the class the hint last held.
  const PropertyHint hint;
  const struct {
    Persistent* object;
    PropKind kind;
  } cases[] = {{label, PropKind::Text},    {numbered, PropKind::Integer}, {hinted, PropKind::Text},
               {numbered, PropKind::Integer}, {edit, PropKind::None},     {label, PropKind::Text}};
  for (const auto& c : cases) {
    EXPECT_EQ(PropertyKind(c.object, "Caption", hint), c.kind) << c.object->ClassName();
    // The writer asked next answers for the same object and name.
    if (c.kind == PropKind::Integer) {
      // Written right after the lookup through the hint for numbered; the value must land in
      // number, behind CAPTION, not in Label's Caption.
      SetOrdPropOf(c.object, "Caption", 5);
      EXPECT_EQ(numbered->number, 5);
    }
  }
  // The copy holds whatever the shared hint last knew; both numbered and label still get their own
  // class's answer through it.
  const PropertyHint copy = hint;
  EXPECT_EQ(PropertyKind(numbered, "caption", copy), PropKind::Integer);
  EXPECT_EQ(PropertyKind(label, "caption", copy), PropKind::Text);
}

// A component with a string list and a collection, as a list view has its columns.
class TColumnItem : public CollectionItem {
  Q_OBJECT
  Q_PROPERTY(std::string Caption MEMBER caption)
  Q_PROPERTY(int Width MEMBER width)
 public:
  using CollectionItem::CollectionItem;
  std::string caption;
  int width = 50;
};

// Columns and Items are read-only object properties, so the loader and path walks go into the
// returned objects instead of replacing them.
class TColumnHolder : public NonVisualComponent {
  Q_OBJECT
  Q_PROPERTY(toolkit::Collection* Columns READ Columns)
  Q_PROPERTY(toolkit::Strings* Items READ Items)
 public:
  explicit TColumnHolder(Component* owner)
      : NonVisualComponent(owner),
        columns_([](Collection* c) { return std::make_unique<TColumnItem>(c); }) {}
  Collection* Columns() { return &columns_; }
  Strings* Items() { return &items_; }

 private:
  Collection columns_;
  Strings items_;
};
// Registered under the name the form description uses, so the loader can make a holder from
// "TColumnHolder".
TOOLKIT_REGISTER_CLASS(TColumnHolder, "TColumnHolder");

TEST(IndexedEntriesTest, ColumnsAndItemsByIndex) {
  Form form(nullptr);
  LoadFormDescription(&form,
                      "object frm: TForm\n"
                      "  object Holder: TColumnHolder\n"
                      "    Items = (\"A\" \"B\")\n"
                      "    Columns = <\n"
                      "      item\n"
                      "        Caption = \"Code\"\n"
                      "      end\n"
                      "      item\n"
                      "        Caption = \"Name\"\n"
                      "        Width = 120\n"
                      "      end>\n"
                      "  end\n"
                      "end\n",
                      "TInline.form", true);
  EndFormLoading(&form);
  auto* holder = form.FindComponent<TColumnHolder>("Holder");
  ASSERT_NE(holder, nullptr);
  // Text puts CRLF after every line, the last included.
  EXPECT_EQ(holder->Items()->Text(), "A\r\nB\r\n");
  ASSERT_EQ(holder->Columns()->Count(), 2);
  EXPECT_EQ(holder->Columns()->ItemAs<TColumnItem>(1)->width, 120);

  // "Columns_1.Caption": the entry, then the property path on it.
  Persistent* column = IndexedEntry(holder, "Columns", 1);
  ASSERT_NE(column, nullptr);
  // Index 1 is the second item, whose Caption the description set to "Name".
  EXPECT_EQ(GetStrPropOf(column, "Caption"), "Name");
  EXPECT_TRUE(TrySetPropertyPath(column, "Caption", automation::Variant("Title")));
  EXPECT_EQ(holder->Columns()->ItemAs<TColumnItem>(1)->caption, "Title");
  EXPECT_EQ(IndexedEntry(holder, "Columns", 9), nullptr);  // "Columns_9": no such entry
  // On the Collection itself, the list name "Items" reaches its entries.
  EXPECT_EQ(IndexedEntry(holder->Columns(), "Items", 0), holder->Columns()->Items(0));
  EXPECT_EQ(IndexedEntry(holder, "Items", 0), nullptr);  // a string list is not a collection
  // "Items_5" on a two-line list: extended with empty lines.
  auto* items = dynamic_cast<Strings*>(GetObjectProperty(holder, "Items"));
  ASSERT_NE(items, nullptr);
  items->SetStringAt(5, "Z");
  EXPECT_EQ(items->Count(), 6);
}

// SetText accepts CRLF and LF breaks and a missing final break; Text writes CRLF after each line.
TEST(StringsTest, LinesTextAndIndexedSetting) {
  Strings lines;
  int changes = 0;
  lines.SetOnChange([&] { ++changes; });
  lines.SetText("A\r\nB\nC");
  EXPECT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.Text(), "A\r\nB\r\nC\r\n");
  lines.SetStringAt(5, "Z");  // extended with empty lines, one notification
  EXPECT_EQ(lines.Count(), 6);
  EXPECT_EQ(lines[5], "Z");
  EXPECT_EQ(lines[4], "");
  // Two notifications: one from SetText, and one from the padded write however many lines it
  // added.
  EXPECT_EQ(changes, 2);
  // At raises Error past the end, where SetStringAt extends the list.
  EXPECT_THROW(lines.At(6), Error);
  // The quoted entry holding a blank loses its quotes when read, and CommaText puts them back on
  // writing.
  lines.SetCommaText("a,\"b c\",d");
  EXPECT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[1], "b c");
  EXPECT_EQ(lines.CommaText(), "a,\"b c\",d");
}

}  // namespace
}  // namespace toolkit

#include "Properties_test.moc"
