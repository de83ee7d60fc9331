/*
 * Maps the system code page to a locale, builds a case-insensitive QCollator for it and turns
 * 8-bit texts into QString keys for that collator; ASCII-only texts skip the code-page conversion.
 */
#include "toolkit/Collation.h"

#include <QLocale>

#include "os/CodePage.h"

namespace toolkit {
namespace {

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

Collator::Collator(QCollator collator, int codePage)
    : collator_(std::move(collator)), code_page_(codePage) {}

Collator Collator::System() {
  const int codePage = os::SystemCodePage();
  QLocale locale;
  // GBK and Big5 choose their Chinese locales; every other code page gets English (United States).
  switch (codePage) {
    case os::CP_GBK:
      locale = QLocale(QLocale::Chinese, QLocale::China);
      break;
    case os::CP_BIG5:
      locale = QLocale(QLocale::Chinese, QLocale::Taiwan);
      break;
    default:
      locale = QLocale(QLocale::English, QLocale::UnitedStates);
      break;
  }
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return Collator(std::move(collator), codePage);
}

CollationKey Collator::Key(std::string_view text) const {
  // Plain ASCII needs no code page (most keys of a value list are codes and numbers).
  if (IsAscii(text)) {
    // Latin-1 maps each byte below 0x80 to the same character, so such text needs no conversion.
    return CollationKey(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  }
  return CollationKey(QString::fromStdU16String(os::AnsiToWide(text, code_page_)));
}

int Collator::Compare(const CollationKey& a, const CollationKey& b) const {
  return collator_.compare(a.text_, b.text_);
}

}  // namespace toolkit
