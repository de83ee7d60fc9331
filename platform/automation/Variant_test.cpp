/*
 * Checks Variant kinds, conversions and their error messages, VariantArray bounds, redimensioning
 * and deep copies, and the date encoding of DateTime. Some tests switch the C library's LC_NUMERIC
 * locale and set it back, so number conversion is shown not to depend on the process locale. The
 * last test feeds day numbers outside the years 1..9999, or not finite, through every date
 * function and requires bounded results or an automation::Error.
 */
#include "automation/Variant.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "automation/DateTime.h"

namespace automation {
namespace {

// Each constructor or factory must give its kind, and a 64-bit value beyond int32 must come back
// as a Double.
TEST(Variant, HoldsEachKind) {
  struct {
    Variant value;
    VarType type;
  } cases[] = {
      {Variant(), VarType::Empty},
      {Variant::Null(), VarType::Null},
      {Variant(42), VarType::Integer},
      {Variant(1.5), VarType::Double},
      {Variant(true), VarType::Boolean},
      {Variant::FromDate(38000), VarType::Date},
      {Variant("\xD6\xD0"), VarType::AnsiString},
      {Variant(u"\u4E2D"), VarType::WideString},
      {VarArrayOf({1, 2}), VarType::Array},
      {Variant(3000000000LL), VarType::Double},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.Type(), c.type) << VarTypeName(c.type);
}

// Strings convert only when they hold a whole decimal number. Doubles become integers with halves
// rounded to even, and true becomes -1.
TEST(Variant, ConvertsBetweenKinds) {
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  EXPECT_EQ(Variant(" -7 ").AsInteger(), -7);
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // banker's rounding
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_DOUBLE_EQ(Variant("1.5e2").AsDouble(), 150.0);
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_FALSE(Variant("0").AsBoolean());
  EXPECT_EQ(Variant(42).AsAnsi(), "42");
  EXPECT_EQ(Variant(0.1).AsAnsi(), "0.1");
  EXPECT_EQ(Variant(1.5e20).AsAnsi(), "1.5E20");
  EXPECT_EQ(Variant(false).AsAnsi(), "False");
  EXPECT_EQ(Variant::FromDate(EncodeDate(2004, 1, 2)).AsAnsi(), "2004/01/02");
  EXPECT_EQ(Variant::FromDate(EncodeDate(2004, 1, 2) + 0.5).AsAnsi(), "2004/01/02 12:00:00");
  EXPECT_DOUBLE_EQ(Variant("2004/01/02").AsDate(), EncodeDate(2004, 1, 2));
  // ANSI and wide text are converted through os::SystemCodePage in both directions.
  EXPECT_EQ(Variant(u"\u4E2D\u6587").AsAnsi(), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(Variant("\xD6\xD0\xCE\xC4").AsWide(), u"\u4E2D\u6587");
  EXPECT_EQ(Variant(7).AsWide(), u"7");
}

TEST(Variant, ImpossibleConversionsThrowWithTheTypes) {
  // Text with a decimal comma is refused just like letters, and Null and arrays cannot become
  // integers.
  const Variant bad[] = {Variant("abc"), Variant::Null(), Variant("1,5"), VarArrayOf({1})};
  for (const Variant& v : bad) EXPECT_THROW(v.AsInteger(), Error) << VarTypeName(v.Type());
  try {
    Variant("abc").AsDouble();
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Could not convert variant of type (String) into type (Double)");
  }
  // 3e10 exceeds int32, so it throws instead of wrapping.
  EXPECT_THROW(Variant(3e10).AsInteger(), Error);
  EXPECT_THROW(Variant::Null().AsAnsi(), Error);
  // VarToStr turns Null into empty text where AsAnsi throws.
  EXPECT_EQ(VarToStr(Variant::Null()), "");
}

// An array keeps the bounds it was created with and rejects indexes outside them.
TEST(VariantArray, KeepsItsOwnBounds) {
  Variant months = VarArrayCreate({{1, 12}});
  EXPECT_EQ(VarArrayDimCount(months), 1);
  EXPECT_EQ(VarArrayLowBound(months, 1), 1);
  EXPECT_EQ(VarArrayHighBound(months, 1), 12);
  months[1] = "Jan";
  months[12] = "Dec";
  EXPECT_EQ(months[12].AsAnsi(), "Dec");
  // Indexes 0 and 13 lie just outside 1..12.
  EXPECT_THROW(months[0], Error);
  EXPECT_THROW(months[13], Error);
  // A row and column pair is refused on a one-dimensional array.
  EXPECT_THROW(months.ElementAt(1, 1), Error);
  EXPECT_THROW(VarArrayLowBound(months, 2), Error);
  // Same element count but different bounds, so the arrays compare unequal.
  EXPECT_NE(VarArrayCreate({{1, 12}}), VarArrayCreate({{0, 11}}));
}

TEST(VariantArray, TwoDimensionsAndNesting) {
  // Rows 0..1 and columns 2..4 give 2 × 3 = 6 elements.
  Variant grid = VarArrayCreate({{0, 1}, {2, 4}});
  EXPECT_EQ(VarArrayDimCount(grid), 2);
  EXPECT_EQ(grid.Array().ElementCount(), 6);
  grid.ElementAt(1, 4) = 9;
  EXPECT_EQ(grid.ElementAt(1, 4).AsInteger(), 9);
  EXPECT_THROW(grid.ElementAt(1, 1), Error);
  // A single index is refused on a two-dimensional array.
  EXPECT_THROW(grid[0], Error);

  Variant nested = VarArrayOf({1, VarArrayOf({"a", VarArrayOf({2.5})})});
  EXPECT_EQ(nested[1][1][0].AsDouble(), 2.5);
  // Copying deep-copies the nested arrays, so writing into the copy leaves the original unchanged.
  Variant copy = nested;  // a copy is a value of its own
  copy[1][0] = "b";
  EXPECT_EQ(nested[1][0].AsAnsi(), "a");
  EXPECT_EQ(copy[1][0].AsAnsi(), "b");
}

TEST(VariantArray, RedimKeepsElements) {
  Variant v = VarArrayOf({1, 2, 3});
  // Growing 0..2 to 0..4 keeps 1, 2 and 3 and adds two Empty elements.
  v.Array().Redim(4);
  EXPECT_EQ(VarArrayHighBound(v, 1), 4);
  EXPECT_EQ(v[2].AsInteger(), 3);
  EXPECT_TRUE(v[4].IsEmpty());
  // Shrinking to high bound 0 leaves one element.
  v.Array().Redim(0);
  EXPECT_EQ(v.Array().ElementCount(), 1);
  // -5 is below low - 1 = -1, so it is refused.
  EXPECT_THROW(v.Array().Redim(-5), Error);
  EXPECT_THROW(VariantArray({{0, 1}, {0, 1}}).Redim(3), Error);
  EXPECT_THROW(VariantArray(std::vector<ArrayBound>{}), Error);
  EXPECT_THROW(VariantArray({{0, 1}, {0, 1}, {0, 1}}), Error);
}

// Calls and property reads need a Variant that holds an object. Empty and Integer throw.
TEST(Variant, CallsOnValuesThatAreNoObjectsThrow) {
  EXPECT_THROW(Variant().Call("GetMessage"), Error);
  EXPECT_THROW(Variant(1).Get("Name"), Error);
}

// Each row gives a date, its day number counted from day 0 on 1899-12-30, and the DayOfWeek value
// for it.
TEST(DateTime, EncodesAndDecodesTheAutomationEpoch) {
  struct {
    int y, m, d;
    double day;
    int weekday;
  } cases[] = {
      {1899, 12, 30, 0, 7},    {1900, 1, 1, 2, 2},      {2004, 1, 2, 37988, 6},
      {2000, 2, 29, 36585, 3}, {1753, 1, 1, -53688, 2}, {9999, 12, 31, 2958465, 6},
      {1, 1, 1, -693593, 2},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(EncodeDate(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(c.day, y, m, d);
    // The date is packed into one number for a single comparison: 2004-01-02 becomes 20040102.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.day;
    EXPECT_EQ(DayOfWeek(c.day), c.weekday) << c.day;
  }
  // A non-leap 29 February and month 13 are refused.
  EXPECT_THROW(EncodeDate(2003, 2, 29), Error);
  EXPECT_THROW(EncodeDate(2004, 13, 1), Error);
  int h, n, s, ms;
  DecodeTime(EncodeDate(2004, 1, 2) + EncodeTime(13, 45, 30, 250), h, n, s, ms);
  // 13:45:30.250 packs to 134530250.
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 134530250);
}

}  // namespace
}  // namespace automation

namespace automation {
namespace {

// If neither decimal-comma locale exists, the test is skipped with the locale unchanged. Otherwise
// the saved name is restored at the end.
TEST(Variant, NumbersIgnoreTheProcessLocale) {
  // A Qt application takes the user's locale at start; a decimal comma must not leak in.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no decimal-comma locale on this machine";
  // Formatting must still write "." under a decimal-comma locale.
  EXPECT_EQ(Variant(1.5).AsAnsi(), "1.5");
  EXPECT_DOUBLE_EQ(Variant("2.25").AsDouble(), 2.25);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// A leading plus sign, an exponent and surrounding blanks are accepted.
TEST(Variant, ReadsSignedAndExponentNumbers) {
  struct {
    const char* text;
    double value;
  } cases[] = {{"+3", 3}, {"-0.5", -0.5}, {"1E3", 1000}, {" 7 ", 7}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Variant(c.text).AsDouble(), c.value) << c.text;
  // "inf" and "0x10" contain characters ParseNumber refuses.
  EXPECT_THROW(Variant("inf").AsDouble(), Error);
  EXPECT_THROW(Variant("0x10").AsDouble(), Error);
}

}  // namespace
}  // namespace automation

namespace automation {
namespace {

// Day numbers come from the wire and from stored values: one that is no date of the years
// 1..9999 is converted without looping and without an integer out of range.
TEST(DateTime, ValuesOutsideTheCalendarAreNoDates) {
  // 2958466 is one day past the last day of 9999, -693594 is one day before 0001-01-01, and the
  // rest are far out of range or not finite.
  const double kNoDates[] = {1000000032878.0,
                             -1e300,
                             1e300,
                             2958466.0,
                             -693594.0,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
  for (double day : kNoDates) {
    EXPECT_FALSE(IsValidDateValue(day)) << day;
    int y = -1, m = -1, d = -1;
    DecodeDate(day, y, m, d);
    // For a day number that is no date, all three parts must come back 0.
    EXPECT_EQ(y * 10000 + m * 100 + d, 0) << day;
    int h = -1, n = -1, s = -1, ms = -1;
    DecodeTime(day, h, n, s, ms);
    // Even an invalid day number must give an hour from 0 to 23.
    EXPECT_GE(h, 0) << day;
    EXPECT_LT(h, 24) << day;
    const int weekday = DayOfWeek(day);
    EXPECT_TRUE(weekday >= 0 && weekday <= 7) << day;
    // AsWide throws too, because it converts through AsAnsi.
    EXPECT_THROW(Variant::FromDate(day).AsAnsi(), Error) << day;
    EXPECT_THROW(Variant::FromDate(day).AsWide(), Error) << day;
  }
  EXPECT_EQ(VarToStr(Variant::FromDate(1000000032878.0)), "1000000032878");
  // The bounds themselves and the last moment of 9999-12-31 are still valid dates.
  EXPECT_TRUE(IsValidDateValue(kMinDateValue));
  EXPECT_TRUE(IsValidDateValue(2958465.999));
  EXPECT_EQ(Variant::FromDate(2958465.5).AsAnsi(), "9999/12/31 12:00:00");
  EXPECT_EQ(Variant::FromDate(-693593).AsAnsi(), "0001/01/01");
}

}  // namespace
}  // namespace automation
