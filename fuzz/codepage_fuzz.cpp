// Code-page conversion: the input as 8-bit text in GBK (936), BIG5 (950) and the English code
// page (437), as UTF-8, and as UTF-16 units (lone surrogates included), through the platform's
// conversions, the support library's variant conversions and the conversion library's GB <-> BIG5
// entries. No conversion loses a character: each one, convertible or not, gives at least one byte
// or unit; a converted text converts to itself again.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "Varirodizu.h"
#include "os/CodePage.h"
#include "support/GbkText.h"
#include "support/LibStrs.h"

namespace {

// Code points of UTF-16 text: a surrogate pair is one, and so is a lone surrogate.
size_t CodePoints(std::u16string_view wide) {
  size_t count = 0;
  for (size_t i = 0; i < wide.size(); ++i, ++count) {
    if (wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF)
      ++i;
  }
  return count;
}

void CheckAnsi(std::string_view text) {
  for (int cp : {os::CP_GBK, os::CP_BIG5, os::CP_US}) {
    bool ok = false;
    const std::u16string wide = os::AnsiToWide(text, cp, &ok);
    fuzz::Expect(ok, "a known code page converts");
    // A lead byte with its trail byte is one character, any other byte one of its own.
    fuzz::Expect(wide.size() <= text.size(), "decoding makes at most one character per byte");
    fuzz::Expect(2 * wide.size() >= text.size(), "decoding loses no byte");
    const std::string back = os::WideToAnsi(wide, cp, &ok);
    fuzz::Expect(ok, "a known code page converts back");
    fuzz::Expect(os::WideToAnsi(os::AnsiToWide(back, cp), cp) == back,
                 "a converted text converts to itself");
    if (cp == os::CP_US) fuzz::Expect(back == text, "the English code page maps every byte");
    for (unsigned char byte : text.substr(0, 4)) (void)os::IsLeadByte(byte, cp);
  }
  (void)os::ConvertAnsi(text, os::CP_GBK, os::CP_BIG5);
  (void)os::ConvertAnsi(text, os::CP_BIG5, os::CP_GBK);
  const std::u16string fromUtf8 = os::Utf8ToWide(text);
  (void)os::WideToUtf8(fromUtf8);
  (void)Gbk(text);
}

void CheckWide(std::u16string_view wide) {
  const size_t points = CodePoints(wide);
  for (int cp : {os::CP_GBK, os::CP_BIG5, os::CP_US}) {
    const std::string ansi = os::WideToAnsi(wide, cp);
    fuzz::Expect(ansi.size() >= points, "encoding keeps every character");
    fuzz::Expect(ansi.size() <= 2 * points, "encoding makes at most two bytes of a character");
    if (cp == os::CP_US) fuzz::Expect(ansi.size() == points, "one byte per character in 437");
  }
  const std::string utf8 = os::WideToUtf8(wide);
  (void)os::Utf8ToWide(utf8);
}

void CheckVariants(std::string_view text) {
  using automation::Variant;
  for (int cp : {os::CP_GBK, os::CP_BIG5, os::CP_US, 1252}) {
    const Variant wide = VarAnsiToWide(Variant(std::string(text)), cp);
    const Variant back = VarWideToAnsi(wide, cp);
    fuzz::Expect(back.IsText(), "a text converts to a text");
    (void)AnsiToWideCp(text, cp);
  }
  const Variant array = automation::VarArrayOf({Variant(std::string(text)), Variant(1)});
  (void)VarWideToAnsi(VarAnsiToWide(array, os::CP_GBK), os::CP_GBK);
}

// The conversion library's entries take zero-terminated texts: the input up to its first NUL.
void CheckLibrary(std::string_view text) {
  const std::string terminated(text.substr(0, text.find('\0')));
  const char* big5 = GBtoBIG5(terminated.c_str());
  fuzz::Expect(big5 != nullptr, "GBtoBIG5 answers a text");
  const std::string kept(big5);
  const char* gb = BIG5toGB(kept.c_str());
  fuzz::Expect(gb != nullptr, "BIG5toGB answers a text");
  (void)BIG5toGB(terminated.c_str());
  (void)GetBIG5Data(terminated.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("QZLB27_OPENCC_DIR", QZLB27_OPENCC_DATADIR, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  CheckAnsi(text);
  std::u16string wide(size / 2, u'\0');
  for (size_t i = 0; i < wide.size(); ++i)
    wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  CheckWide(wide);
  CheckVariants(text);
  CheckLibrary(text);
  return 0;
}
