// The host's command line: defaults, every option in both spellings, and what is refused.
#include "HostOptions.h"

#include <gtest/gtest.h>

#include "HostSession.h"

namespace {

using hostapp::ParseHostOptions;
using hostapp::THostOptions;

// With no arguments the options are the demo sign-on, and whether the run is headless then rests
// only on the display, because nothing is pushed and no mode is given.
TEST(HostOptionsTest, DefaultsAreTheDemosSignOn) {
  std::string error;
  const auto options = ParseHostOptions({}, error);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->User, "DS");
  EXPECT_EQ(options->Company, "DEMO");
  EXPECT_EQ(options->Database, "QRNSYS");
  EXPECT_EQ(options->Plugin, "QZLB27C.so");
  EXPECT_EQ(options->Mode, 0);
  EXPECT_FALSE(hostapp::IsHeadless(*options, true)) << "a display and nothing to push";
  EXPECT_TRUE(hostapp::IsHeadless(*options, false)) << "no display";
}

// Each option appears once, some as "--name value" and some as "--name=value". In
// "--push=me02=a=b" the first = belongs to the option spelling, so the value "me02=a=b" splits
// into the name me02 and the text a=b.
TEST(HostOptionsTest, EveryOptionWithItsValue) {
  std::string error;
  const auto options = ParseHostOptions(
      {"--install", "/opt/demo", "--plugin=/x/QZLB27C.so", "--user", "0001", "--company=DEMO2",
       "--database", "SYS", "--push", "me01=3501-20261212001", "--push=me02=a=b", "--mode", "5",
       "--set", "rdoRealTime.Checked=True", "--click=btnOk", "--screenshot", "w.png"},
      error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->Install, "/opt/demo");
  EXPECT_EQ(options->Plugin, "/x/QZLB27C.so");
  EXPECT_EQ(options->User, "0001");
  EXPECT_EQ(options->Company, "DEMO2");
  EXPECT_EQ(options->Database, "SYS");
  ASSERT_EQ(options->Pushes.size(), 2u);
  EXPECT_EQ(options->Pushes[0], (std::pair<std::string, std::string>{"me01", "3501-20261212001"}));
  EXPECT_EQ(options->Pushes[1], (std::pair<std::string, std::string>{"me02", "a=b"}))
      << "the first = ends the name";
  EXPECT_EQ(options->Mode, 5);
  using hostapp::THostAction;
  // A Click action keeps an empty Value, and Set and Click actions stay in one list in their
  // command-line order.
  EXPECT_EQ(options->Actions,
            (std::vector<THostAction>{{THostAction::Set, "rdoRealTime.Checked", "True"},
                                      {THostAction::Click, "btnOk", ""}}))
      << "in the order given";
  EXPECT_EQ(options->Screenshot, "w.png");
  // A display is present, but the two pushed values alone make the run headless.
  EXPECT_TRUE(hostapp::IsHeadless(*options, true)) << "values pushed";
}

// Each argument list here must be refused: --mode with 3, with a non-number or with no value at
// all; --push with no = or with an empty name; --set with no dot or with an empty property;
// --click with an empty name; an unknown option; and a bare word.
TEST(HostOptionsTest, RefusesWhatItCannotUse) {
  const std::vector<std::vector<std::string>> refused = {
      {"--mode", "3"},     {"--mode", "x"},     {"--mode"},           {"--push", "me01"},
      {"--push", "=text"}, {"--set", "me01=1"}, {"--set", "me01.=1"}, {"--click="},
      {"--frobnicate"},    {"stray"},
  };
  for (const auto& args : refused) {
    std::string error;
    EXPECT_FALSE(ParseHostOptions(args, error)) << args[0];
    // A refusal must also leave a reason in `error`, not just an empty optional.
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

// The text goes out through ModuleText and comes back through FactText with code page 936. "\r\n"
// becomes one blank because the \n after a \r is skipped, while a lone \r and a lone \n each
// become a blank of their own.
TEST(HostOptionsTest, FactsAreOneUtf8Line) {
  const std::string gbk = hostapp::ModuleText("此退货单\r\n不存在\r或已确认\n！");
  EXPECT_EQ(hostapp::FactText(gbk, 936), "此退货单 不存在 或已确认 ！");
}

}  // namespace
