// The order of texts as the user's language sorts them: without regard to letter case, Chinese by
// the collation of the system code page's locale.
#include "toolkit/Collation.h"

#include <gtest/gtest.h>

#include <string>

#include "os/CodePage.h"

namespace toolkit {
namespace {

std::string Ansi(const char* utf8, int codePage) {
  return os::WideToAnsi(os::Utf8ToWide(utf8), codePage);
}

int Sign(int value) {
  return (value > 0) - (value < 0);
}

TEST(CollationTest, SystemCollationOfTheSystemCodePage) {
  const int saved = os::SystemCodePage();
  const int gbk = os::CP_GBK, big5 = os::CP_BIG5, latin = 437;
  const struct {
    int codePage;
    const char* a;
    const char* b;
    int order;  // -1: a before b, 0: the same, 1: a after b
  } cases[] = {
      {gbk, "apple", "Banana", -1},  // letters before case
      {gbk, "APPLE", "apple", 0},    // case alone is no difference
      {latin, "Pear", "pear", 0},
      {gbk, "item2", "item10", 1},  // text, not numbers
      {gbk, "", "a", -1},           // the empty text first
      {gbk, "", "", 0},
      {gbk, "北京", "上海", -1},  // Chinese (China) by reading: bei before shang
      {gbk, "一", "二", 1},       // yi after er
      {big5, "一", "二", -1},     // Chinese (Taiwan) by strokes: one before two
      {gbk, "阿", "Z", -1},       // Chinese collations put Chinese first
  };
  for (const auto& c : cases) {
    os::SetSystemCodePage(c.codePage);
    const Collator collator = Collator::System();
    const std::string a = Ansi(c.a, c.codePage);
    const std::string b = Ansi(c.b, c.codePage);
    const std::string what = std::string(c.a) + " / " + c.b + " in " + std::to_string(c.codePage);
    EXPECT_EQ(Sign(collator.Compare(a, b)), c.order) << what;
    EXPECT_EQ(Sign(collator.Compare(b, a)), -c.order) << what;
    // Keys made once compare as the texts do.
    EXPECT_EQ(Sign(collator.Compare(collator.Key(a), collator.Key(b))), c.order) << what;
  }
  os::SetSystemCodePage(saved);
  EXPECT_EQ(Collator::System().Compare(CollationKey(), Collator::System().Key("")), 0);
}

}  // namespace
}  // namespace toolkit
