/*
 * Tests IniFile against a fixture file from the test data folder, against texts built in memory,
 * and against a file in a fresh temporary folder read through Shared. The fixture cases pin the
 * private-profile rules: names compared without regard to case, the first value of a repeated key
 * winning, a repeated section merged into its first part, and quotes and blanks dropped. The
 * temporary-file test drives the shared cache through SharedAt with a chosen stamp and moment.
 * This lets it show both the byte comparison made for a young file and the stamp alone deciding
 * for a settled one.
 */
#include "os/IniFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "os/FileStamp.h"

namespace {

// QZLB27_TESTDATA is given at build time as the data folder's path, and the expected values below
// follow from the contents of Private.ini there.
const std::string kFixture = std::string(QZLB27_TESTDATA) + "/Private.ini";

// "中文" and "引号" in GBK.
const std::string kGbkChinese = "\xD6\xD0\xCE\xC4";
const std::string kGbkQuotes = "\xD2\xFD\xBA\xC5";

TEST(IniFile, ReadsKeysWithoutRegardToCaseFirstOccurrenceWinning) {
  os::IniFile ini(kFixture);
  ASSERT_TRUE(ini.Exists());
  struct {
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"Client Components", "LangType", "CHS"},       // blanks around "=" dropped
      {"client components", "LANGTYPE", "CHS"},       // a later "[CLIENT COMPONENTS]" loses
      {"Client Components", "Caption", kGbkChinese},  // ... but adds the keys it alone has
      {"Server Information", "ComputerName", "srv1;srv2;"},
      {"Server Information", "SupportCallBack", "true"},  // quotes dropped
      {"WorkDLLPath", "MOD1", "Work"},
      {"WorkDLLPath", "Mod2", "\\Work2"},
      {"UserDefine", "Title", kGbkQuotes},
      {"UserDefine", "Missing", "default"},
      {"No Such Section", "LangType", "default"},
      {"Server Information", "this line has no equals sign", "default"},
  };
  // Every case passes the same "default", so a missing section, a missing key and a line with no =
  // all show up as that string.
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected)
        << c.section << " / " << c.key;
}

TEST(IniFile, ListsASectionInFileOrder) {
  os::IniFile ini(kFixture);
  // The test looks up MOD1, yet the expected entry reads Mod1: lookups ignore case, while entries
  // keep the spelling they have in the file.
  std::vector<os::IniEntry> expected = {{"Mod1", "Work"}, {"Mod2", "\\Work2"}};
  EXPECT_EQ(ini.ReadSectionValues("workdllpath"), expected);
  EXPECT_TRUE(ini.ReadSectionValues("Nothing").empty());
  // There are four names even though the fixture repeats Client Components in another case,
  // because a merged section is listed once.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Client Components", "Server Information",
                                                          "WorkDLLPath", "UserDefine"}));
  EXPECT_TRUE(ini.SectionExists("USERDEFINE"));
  EXPECT_TRUE(ini.ValueExists("Server Information", "serverport"));
  EXPECT_FALSE(ini.ValueExists("Server Information", "ServerPorts"));
}

TEST(IniFile, MissingFileReadsAsEmpty) {
  os::IniFile ini(std::string(QZLB27_TESTDATA) + "/does-not-exist.ini");
  EXPECT_FALSE(ini.Exists());
  EXPECT_EQ(ini.ReadString("CodePage", "UICodePage", "936"), "936");
  EXPECT_EQ(ini.ReadInteger("Server Information", "ServerPort", 211), 211);
  EXPECT_TRUE(ini.ReadSections().empty());
}

TEST(IniFile, ReadsIntegersOrTheDefault) {
  // Worked values: 0x1F is 1*16+15 = 31, and $ff is 15*16+15 = 255. 12ab fails on the a in base
  // 10. The padded 42 was trimmed at parse time. -2147483648 reaches the INT_MAX + 1 limit exactly
  // and is then negated.
  os::IniFile ini = os::IniFile::FromText(
      "[N]\nplain=7000\nneg=-12\nplus=+3\nhex=0x1F\ndollar=$ff\nblank=\nword=12ab\n"
      "big=99999999999\nspaced= 42 \nmin=-2147483648\n");
  struct {
    const char* key;
    int expected;
  } cases[] = {{"plain", 7000}, {"neg", -12},       {"plus", 3},   {"hex", 31},
               {"dollar", 255}, {"blank", -1},      {"word", -1},  {"big", -1},
               {"spaced", 42},  {"min", INT32_MIN}, {"absent", -1}};
  for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger("N", c.key, -1), c.expected) << c.key;
}

TEST(IniFile, IgnoresCommentsStrayLinesAndKeysOutsideSections) {
  // The text mixes in a key before any header, a header and a key that are commented out, a key
  // with several = signs, a padded header, a value that is only a pair of quotes, and a value with
  // a lone quote.
  os::IniFile ini = os::IniFile::FromText(
      "orphan=1\r\n;[Hidden]\r\n[S]\r\n;key=commented\r\nkey=value=with=equals\r\n"
      "  [ Spaced ]  \r\nk = \"\" \r\nq=\"unbalanced\r\n");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"S", "Spaced"}));
  EXPECT_EQ(ini.ReadString("S", "key", ""), "value=with=equals");
  EXPECT_EQ(ini.ReadString("S", "orphan", "none"), "none");
  // The value trims to a pair of quotes, which Unquote turns into an empty string, not the
  // default.
  EXPECT_EQ(ini.ReadString("Spaced", "k", "x"), "");
  EXPECT_EQ(ini.ReadString("Spaced", "q", "x"), "\"unbalanced");
}

TEST(IniFile, ReadsLinesEndedByCrLfLfOrALoneCr) {
  // With \r\r\n each line ends at a lone CR followed by an empty CR LF line, which Parse skips, so
  // all four endings must give the same result.
  for (const char* end : {"\r\n", "\n", "\r", "\r\r\n"}) {
    const std::string e = end;
    os::IniFile ini =
        os::IniFile::FromText("[Server Information]" + e + "ComputerName=srv1" + e +
                              "ServerPort=7000" + e + "[CodePage]" + e + "UICodePage=950" + e);
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Server Information", "CodePage"}))
        << "line end " << ::testing::PrintToString(e);
    EXPECT_EQ(ini.ReadString("Server Information", "ComputerName", ""), "srv1");
    EXPECT_EQ(ini.ReadInteger("Server Information", "ServerPort", 0), 7000);
    EXPECT_EQ(ini.ReadString("CodePage", "UICodePage", ""), "950");
  }
}

TEST(IniFile, SharedFileIsReadAgainWhenItChanges) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "qzlb27-ini-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  const std::string file = (folder / "VarnelC.ini").string();
  auto write = [](const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  };
  auto langType = [&] {
    return os::IniFile::Shared(file)->ReadString("Client Components", "LangType", "none");
  };

  // The file does not exist yet, so Shared hands out the shared empty object.
  EXPECT_FALSE(os::IniFile::Shared(file)->Exists());
  // The private-profile rules hold as for a file read on its own.
  fs::copy_file(kFixture, file);
  EXPECT_EQ(langType(), "CHS");
  EXPECT_EQ(os::IniFile::Shared(file)->ReadSectionValues("WorkDLLPath"),
            os::IniFile(kFixture).ReadSectionValues("WorkDLLPath"));
  // This compares pointers: two calls on an unchanged file return the same kept object, not equal
  // copies.
  EXPECT_EQ(os::IniFile::Shared(file), os::IniFile::Shared(file)) << "an unchanged file is kept";

  // Rewritten with as many bytes within one tick of the file clock, so that identity, size and
  // times stay: while the file is young only its bytes tell; once its times lie beyond the
  // tick, the stamp alone decides (a change would have moved the times).
  write(file, "[Client Components]\nLangType=CHS\n");
  // The stamp is taken once after this write and reused for every SharedAt call. The later
  // rewrites have the same length, so each is presented under it as if identity, size and times
  // had stayed the same.
  const os::FileStamp stamp = os::FileStamp::Of(file);
  const timespec young = stamp.changed;
  // young is the stamp's change time itself, inside the window. settled lies ten seconds after it,
  // beyond both the 100 ms and the two-second windows.
  const timespec settled{stamp.changed.tv_sec + 10, stamp.changed.tv_nsec};
  auto sharedLangType = [&](const timespec& now) {
    return os::IniFile::SharedAt(file, stamp, now)
        ->ReadString("Client Components", "LangType", "none");
  };
  EXPECT_EQ(sharedLangType(young), "CHS");
  write(file, "[Client Components]\nLangType=CHT\n");
  EXPECT_EQ(sharedLangType(young), "CHT") << "young: the bytes are compared";
  EXPECT_EQ(sharedLangType(settled), "CHT");
  // This rewrite is shown under the old stamp at the settled moment, so the cache finds no cause
  // to read the bytes again.
  write(file, "[Client Components]\nLangType=ENG\n");
  EXPECT_EQ(sharedLangType(settled), "CHT") << "settled: the stamp is trusted, nothing read";
  EXPECT_EQ(langType(), "ENG") << "the real stamp shows the change";

  write(folder / "other.ini", "[Client Components]\nLangType=CHS\n");
  // The rename puts a file with another inode at the name, so its stamp differs even though its
  // text matches what was cached earlier.
  fs::rename(folder / "other.ini", file);
  EXPECT_EQ(langType(), "CHS") << "another file in its place";

  fs::remove(file);
  EXPECT_FALSE(os::IniFile::Shared(file)->Exists()) << "gone";
  EXPECT_EQ(langType(), "none");
  // A folder now takes the name. FileStamp counts only regular files, so Shared treats the name as
  // no file.
  fs::create_directory(file);
  EXPECT_FALSE(os::IniFile::Shared(file)->Exists()) << "a folder is no file";
  fs::remove_all(folder);
}

// The parser's case-blind lookups rest on this comparison, in which only ASCII letters fold.
TEST(IniFile, SameTextIgnoresOnlyAsciiCase) {
  EXPECT_TRUE(os::SameText("WorkDLLPath", "workdllpath"));
  EXPECT_FALSE(os::SameText("Work", "Works"));
  // GBK bytes are compared as they are: 0xC4 and 0xE4 are not one letter in two cases.
  EXPECT_FALSE(os::SameText("\xC4", "\xE4"));
}

}  // namespace
