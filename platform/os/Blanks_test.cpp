#include "os/Blanks.h"

#include <gtest/gtest.h>

namespace os {
namespace {

TEST(BlanksTest, TrimBlanksTakesControlCharactersAndSpacesOnlyFromTheEnds) {
  const struct {
    std::string_view text;
    std::string_view trimmed;
  } cases[] = {
      {"", ""},
      {" \t\r\n\f\v", ""},
      {" \x01name\x1f ", "name"},
      {"a b", "a b"},                       // blanks inside stay
      {" \xb0\xa1 ", "\xb0\xa1"},           // the bytes of a two-byte character are no blanks
      {std::string_view("\0x\0", 3), "x"},  // a NUL byte is a blank
  };
  for (const auto& c : cases) EXPECT_EQ(TrimBlanks(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace os
