/*
 * Checks the date settings against the system code page: the format, separator and shown date each
 * locale gives, settings that stay once set even when the code page changes, and the dates that
 * come out empty. Every test begins with both settings following the locale of the GBK code page,
 * which TearDown restores.
 */
#include "toolkit/DateSettings.h"

#include <gtest/gtest.h>

#include "automation/DateTime.h"
#include "os/CodePage.h"

namespace {

// Puts the system code page back and lets both settings follow the locale again.
class DateSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Empty texts make both settings follow the locale again, so one test's values never reach the
    // next.
    toolkit::SetShortDateFormat("");
    toolkit::SetDateSeparator("");
    os::SetSystemCodePage(os::CP_GBK);
  }
};

TEST_F(DateSettingsTest, FollowTheLocaleOfTheSystemCodePage) {
  const double may7 = automation::EncodeDate(2024, 5, 7);
  struct {
    int codePage;
    const char* format;
    const char* shown;
  } cases[] = {{os::CP_GBK, "yyyy/M/d", "2024/5/7"},
               {os::CP_BIG5, "yyyy/M/d", "2024/5/7"},
               {os::CP_US, "M/d/yy", "5/7/24"}};
  for (const auto& c : cases) {
    os::SetSystemCodePage(c.codePage);
    EXPECT_EQ(toolkit::LocaleShortDateFormat(), c.format) << c.codePage;
    EXPECT_EQ(toolkit::LocaleDateSeparator(), "/") << c.codePage;
    EXPECT_EQ(toolkit::ShortDateFormat(), c.format) << c.codePage;
    EXPECT_EQ(toolkit::DateToStr(may7), c.shown) << c.codePage;
  }
}

TEST_F(DateSettingsTest, SetValuesStayUntilCleared) {
  const double date = automation::EncodeDate(2009, 11, 23);
  toolkit::SetDateSeparator("-");
  // Only the separator is set, so the zh_CN format "yyyy/M/d" is used with "-" in place of "/".
  EXPECT_EQ(toolkit::DateToStr(date), "2009-11-23");
  toolkit::SetShortDateFormat("dd/MM/yyyy");
  // "dd" and "MM" pad to two digits, so 7 May gives "07-05".
  EXPECT_EQ(toolkit::DateToStr(automation::EncodeDate(2009, 5, 7)), "07-05-2009");
  os::SetSystemCodePage(os::CP_US);
  EXPECT_EQ(toolkit::DateSeparator(), "-") << "a set separator does not follow the locale";
  toolkit::SetShortDateFormat("");
  toolkit::SetDateSeparator("");
  // With both cleared, the en_US format "M/d/yy" gives the two-digit year "09".
  EXPECT_EQ(toolkit::DateToStr(date), "11/23/09");
}

TEST_F(DateSettingsTest, NoDateAndDatesOutOfRangeGiveEmptyText) {
  EXPECT_EQ(toolkit::DateToStr(0), "");
  EXPECT_EQ(toolkit::DateToStr(automation::EncodeDate(9999, 12, 31) + 1), "");
  // A day number this low lies before 1 January of year 1 and is outside the range.
  EXPECT_EQ(toolkit::DateToStr(-700000), "");
  // Four "y" letters pad year 1 to four digits.
  EXPECT_EQ(toolkit::DateToStr(automation::EncodeDate(1, 1, 1)), "0001/1/1");
  EXPECT_EQ(toolkit::DateToStr(automation::EncodeDate(2024, 12, 31) + 0.75), "2024/12/31")
      << "the time of day is not shown";
}

}  // namespace
