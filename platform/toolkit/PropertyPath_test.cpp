// Property paths: the one walker behind SetPropertyPath, the form loader and the language packs,
// where it stops and why, with and without an entry rule for "Name_n" parts.
#include <gtest/gtest.h>

#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/ListView.h"
#include "toolkit/Properties.h"

namespace toolkit {
namespace {

using Stop = PropertyPathEnd::Stop;

// The rule a language pack gives: entry n of a collection held by the property.
Persistent* Entry(Persistent* object, std::string_view listName, int index) {
  return IndexedEntry(object, listName, index);
}

TEST(PropertyPathTest, WalksObjectPropertiesAndStopsWhereAPartLeadsNowhere) {
  Form form(nullptr);
  auto* edit = new Edit(&form);
  auto* list = new ListView(&form);
  list->SetName("lstCondition");
  for (const char* caption : {"Code", "Name"}) {
    SetPropertyPath(list->Columns()->Add(), "Caption", automation::Variant(caption));
  }
  Persistent* column1 = IndexedEntry(list, "Columns", 1);
  ASSERT_NE(column1, nullptr);

  const struct {
    Persistent* from;
    const char* path;
    PathEntryRule rule;
    Persistent* object;  // expected holder of the last part; null when the walk stops
    const char* last;
    Stop stop;
    const char* part;  // where it stopped
    int steps;
  } cases[] = {
      {edit, "Text", nullptr, edit, "Text", Stop::None, "", 0},
      {edit, "Font.Name", nullptr, edit->Font(), "Name", Stop::None, "", 1},
      {edit, " font . Name ", nullptr, edit->Font(), "Name", Stop::None, "", 1},
      {edit, "Font.", nullptr, edit->Font(), "", Stop::None, "", 1},
      {edit, "Text.Length", nullptr, nullptr, "", Stop::NotObjectProperty, "Text", 0},
      {edit, "NoSuch.Name", nullptr, nullptr, "", Stop::NotObjectProperty, "NoSuch", 0},
      {edit, "Font..Name", nullptr, nullptr, "", Stop::NotObjectProperty, "", 1},
      {edit, "PopupMenu.AutoPopup", nullptr, nullptr, "", Stop::NoObject, "PopupMenu", 0},
      {nullptr, "Font.Name", nullptr, nullptr, "", Stop::NotObjectProperty, "Font", 0},
      // Entries only through a rule; without one "Columns_1" is a property name like any other.
      {list, "Columns_1.Caption", Entry, column1, "Caption", Stop::None, "", 1},
      {list, "Columns_1.Caption", nullptr, nullptr, "", Stop::NotObjectProperty, "Columns_1", 0},
      {list, "Columns_9.Width", Entry, nullptr, "", Stop::NoEntry, "Columns_9", 0},
      {list, "Columns_x.Width", Entry, nullptr, "", Stop::NoEntry, "Columns_x", 0},
      {list, "Columns_-1.Width", Entry, nullptr, "", Stop::NoEntry, "Columns_-1", 0},
      {list, "Columns_.Width", Entry, nullptr, "", Stop::NoEntry, "Columns_", 0},
      {list, "Columns.Items_1.Caption", Entry, column1, "Caption", Stop::None, "", 2},
  };
  for (const auto& c : cases) {
    const PropertyPathEnd end = WalkPropertyPath(c.from, c.path, c.rule);
    EXPECT_EQ(end.stop, c.stop) << c.path;
    EXPECT_EQ(end.object, c.object) << c.path;
    EXPECT_EQ(end.last, c.last) << c.path;
    EXPECT_EQ(end.part, c.part) << c.path;
    EXPECT_EQ(end.steps, c.steps) << c.path;
  }

  // SetPropertyPath names the part it stopped at.
  try {
    SetPropertyPath(edit, "PopupMenu.AutoPopup", automation::Variant(true));
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "The property PopupMenu holds no object");
  }
  EXPECT_THROW(SetPropertyPath(edit, "Text.Length", automation::Variant(1)), Error);
}

}  // namespace
}  // namespace toolkit
