#include "os/CodePage.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "os/Paths.h"

namespace {
// While set, iconv_open fails as it does on a system without the conversion modules.
std::atomic<bool> g_iconvOpenFails{false};
}  // namespace

// This program's iconv_open stands in front of the C library's for the code-page layer too.
extern "C" iconv_t iconv_open(const char* to, const char* from) {
  using Open = iconv_t (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "iconv_open"));
  if (g_iconvOpenFails || !real) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
  }
  return real(to, from);
}

namespace {

// "中文" in GBK and BIG5, and the same characters in UTF-16.
const std::string kGbk = "\xD6\xD0\xCE\xC4";
const std::string kBig5 = "\xA4\xA4\xA4\xE5";
const std::u16string kWide = u"\u4E2D\u6587";

TEST(CodePage, RoundTripsTheThreeCodePages) {
  struct {
    int codePage;
    std::string ansi;
    std::u16string wide;
  } cases[] = {
      {os::CP_GBK, kGbk, kWide},
      {os::CP_BIG5, kBig5, kWide},
      {os::CP_US, "Return \x9C", u"Return \u00A3"},
      {os::CP_GBK, "", u""},
      {os::CP_GBK, "A-B;C", u"A-B;C"},
  };
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(os::AnsiToWide(c.ansi, c.codePage, &ok), c.wide) << c.codePage;
    EXPECT_TRUE(ok);
    EXPECT_EQ(os::WideToAnsi(c.wide, c.codePage, &ok), c.ansi) << c.codePage;
    EXPECT_TRUE(ok);
  }
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarksWithoutTruncating) {
  // U+20AC is not in code page 437, U+4E2D is; a surrogate pair counts as one character.
  EXPECT_EQ(os::WideToAnsi(u"a\u20ACb", os::CP_US), "a?b");
  EXPECT_EQ(os::WideToAnsi(u"x\U0001F600y", os::CP_GBK), "x?y");
  EXPECT_EQ(os::WideToAnsi(u"\u4E2D\U0001F600\u6587", os::CP_GBK), "\xD6\xD0?\xCE\xC4");
}

TEST(CodePage, ALoneSurrogateIsOneQuestionMarkOfItsOwn) {
  // A high surrogate without its low one must not take the next character with it.
  struct {
    std::u16string wide;
    int codePage;
    std::string ansi;
  } cases[] = {
      {u"\xD800"
       "A",
       os::CP_US, "?A"},
      {u"\xD800"
       "A\xDC00\U0001F600",
       os::CP_GBK, "?A??"},
      {u"\xDBFF\u4E2D", os::CP_GBK, "?\xD6\xD0"},
      {u"x\xD800", os::CP_BIG5, "x?"},
      {u"\xD800\xD800\xDC00", os::CP_US, "??"},
  };
  for (const auto& c : cases) EXPECT_EQ(os::WideToAnsi(c.wide, c.codePage), c.ansi) << c.ansi;
}

TEST(CodePage, UndecodableBytesBecomeQuestionMarks) {
  // A lone lead byte at the end, and a lead byte followed by an invalid trail byte.
  EXPECT_EQ(os::AnsiToWide("ab\xD6", os::CP_GBK), u"ab?");
  EXPECT_EQ(os::AnsiToWide("\xFF"
                           "c",
                           os::CP_GBK),
            u"?c");
}

TEST(CodePage, ALeadByteWithoutATrailByteStandsAlone) {
  // The byte after a lead byte is taken with it only when it can be a trail byte there; else
  // the lead byte alone is "?" and the next byte is read on its own (a separator is not lost).
  struct {
    int codePage;
    std::string ansi;
    std::u16string wide;
  } cases[] = {
      {os::CP_GBK, "\xD6,x", u"?,x"},
      {os::CP_GBK, "\xD6\x0A\xD6\xD0", u"?\n\u4E2D"},
      {os::CP_GBK, "\x81\x7F;", u"?\x7F;"},
      {os::CP_GBK, "\xD6\xD6\xD0", u"\u79CD?"},
      {os::CP_BIG5, "\xA4,\xA4\xA4", u"?,\u4E2D"},
      {os::CP_BIG5,
       "\xA4\x80"
       "a",
       u"?\x80"
       "a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(os::AnsiToWide(c.ansi, c.codePage), c.wide) << c.codePage << " " << c.ansi;
}

TEST(CodePage, AsciiReadsAsItselfInEveryCodePage) {
  // Texts of ASCII characters alone skip iconv; what iconv makes of them must be the same.
  std::string ascii;
  for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
  const std::u16string wide(ascii.begin(), ascii.end());
  for (int codePage : {os::CP_GBK, os::CP_BIG5, os::CP_US, os::CP_UTF8}) {
    iconv_t cd = iconv_open("UTF-16LE", os::CodePageName(codePage));
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << codePage;
    std::string in = ascii;
    std::string out(2 * in.size(), '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t inLeft = in.size();
    size_t outLeft = out.size();
    EXPECT_EQ(iconv(cd, &src, &inLeft, &dst, &outLeft), 0u) << codePage;
    iconv_close(cd);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.data()), wide.size()), wide)
        << codePage;
    bool ok = false;
    EXPECT_EQ(os::AnsiToWide(ascii, codePage, &ok), wide) << codePage;
    EXPECT_TRUE(ok);
    EXPECT_EQ(os::WideToAnsi(wide, codePage, &ok), ascii) << codePage;
    EXPECT_TRUE(ok);
  }
}

TEST(CodePage, UnknownCodePageFails) {
  bool ok = true;
  EXPECT_EQ(os::AnsiToWide("abc", 1234, &ok), u"");
  EXPECT_FALSE(ok);
  EXPECT_EQ(os::WideToAnsi(u"abc", 1234, &ok), "");
  EXPECT_FALSE(ok);
}

TEST(CodePage, AConversionIconvCannotOpenFails) {
  // Descriptors are kept per thread: a new thread opens its own.
  g_iconvOpenFails = true;
  std::thread([] {
    bool ok = true;
    EXPECT_EQ(os::AnsiToWide(kGbk, os::CP_GBK, &ok), u"");
    EXPECT_FALSE(ok) << "a text that could not be converted is no success";
    ok = true;
    EXPECT_EQ(os::WideToAnsi(kWide, os::CP_BIG5, &ok), "");
    EXPECT_FALSE(ok);
  }).join();
  g_iconvOpenFails = false;
  std::thread([] {
    bool ok = false;
    EXPECT_EQ(os::AnsiToWide(kGbk, os::CP_GBK, &ok), kWide);
    EXPECT_TRUE(ok);
  }).join();
}

TEST(CodePage, ObjectsDestroyedAsTheThreadEndsStillConvert) {
  // A window or log kept until its thread or the process ends converts its texts in its
  // destructor, after the thread's own converters were destroyed.
  struct ConvertsWhenDestroyed {
    std::u16string* wide;
    std::string* big5;
    ~ConvertsWhenDestroyed() {
      *wide = os::AnsiToWide(kGbk, os::CP_GBK);
      *big5 = os::WideToAnsi(kWide, os::CP_BIG5);
    }
  };
  std::u16string wide;
  std::string big5;
  std::thread([&wide, &big5] {
    // Made before the thread's first conversion, so destroyed after what that conversion made.
    thread_local ConvertsWhenDestroyed late{&wide, &big5};
    (void)late;
    EXPECT_EQ(os::AnsiToWide(kGbk, os::CP_GBK), kWide);
  }).join();
  EXPECT_EQ(wide, kWide);
  EXPECT_EQ(big5, kBig5);
}

TEST(CodePage, ConvertsBetweenCodePagesAndUtf8) {
  EXPECT_EQ(os::ConvertAnsi(kGbk, os::CP_GBK, os::CP_BIG5), kBig5);
  EXPECT_EQ(os::WideToUtf8(kWide), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(os::Utf8ToWide("\xE4\xB8\xAD\xE6\x96\x87"), kWide);
}

TEST(CodePage, SystemCodePageDefaultsTo936AndIgnoresUnknownValues) {
  EXPECT_EQ(os::SystemCodePage(), 936);
  os::SetSystemCodePage(950);
  EXPECT_EQ(os::SystemCodePage(), 950);
  os::SetSystemCodePage(77);
  EXPECT_EQ(os::SystemCodePage(), 950);
  os::SetSystemCodePage(936);
}

TEST(CodePage, CharactersOfEightBitText) {
  // A lead byte counts two bytes only with a trail byte after it.
  struct {
    std::string text;
    size_t pos;
    int codePage;
    size_t length;
  } cases[] = {
      {"\xD6\xD0", 0, os::CP_GBK, 2},  {"\xD6\xD0", 1, os::CP_GBK, 1},
      {"\xD6;", 0, os::CP_GBK, 1},     {"\xD6", 0, os::CP_GBK, 1},
      {"\x81\x40", 0, os::CP_GBK, 2},  {"\x81\x80", 0, os::CP_GBK, 2},
      {"\x81\x80", 0, os::CP_BIG5, 1}, {"\xA4\xA4", 0, os::CP_BIG5, 2},
      {"\xD6\xD0", 0, os::CP_US, 1},   {"ab", 2, os::CP_GBK, 0},
      {"\xD6\xFF", 0, os::CP_GBK, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(os::CharLength(c.text, c.pos, c.codePage), c.length) << c.codePage << " " << c.pos;
  EXPECT_TRUE(os::IsTrailByte(0x40, os::CP_BIG5));
  EXPECT_FALSE(os::IsTrailByte(0x7F, os::CP_GBK));
  EXPECT_FALSE(os::IsTrailByte(0x41, os::CP_US));
}

TEST(CodePage, LeadBytes) {
  EXPECT_TRUE(os::IsLeadByte(0x81, os::CP_GBK));
  EXPECT_TRUE(os::IsLeadByte(0xFE, os::CP_BIG5));
  EXPECT_FALSE(os::IsLeadByte(0x7C, os::CP_GBK));
  EXPECT_FALSE(os::IsLeadByte(0xD6, os::CP_US));
}

TEST(Paths, LibraryNamesTakeTheSoSuffix) {
  struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"QZLB27S.DLL", "QZLB27S.so"},
      {"Varirodizu.dll", "Varirodizu.so"},
      {"OsResD5", "OsResD5.so"},
      {"QZLB27C.so", "QZLB27C.so"},
      {"C_PKG\\QZLB27S.DLL", "C_PKG/QZLB27S.so"},
      {"my.dir/lib", "my.dir/lib.so"},
  };
  for (const auto& c : cases) EXPECT_EQ(os::LibraryFileName(c.name), c.file) << c.name;
}

}  // namespace
