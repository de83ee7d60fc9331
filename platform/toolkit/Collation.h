// Collation: the order of texts as the user's language sorts them, for lists the program sorts
// itself (the selection panel's value list).
//
// `Collator::System()` compares the module's 8-bit texts of the system code page in the collation
// of the system's locale, the locale of that code page (936 Chinese (China), 950 Chinese
// (Taiwan), any other English (United States)), without regard to letter case. A caller that
// compares the same texts many times makes a `CollationKey` of each once and compares the keys.
#pragma once

#include <QCollator>
#include <QString>
#include <string_view>

namespace toolkit {

// A text made ready for comparison by a collator; the empty key is the empty text.
class CollationKey {
 public:
  CollationKey() = default;

 private:
  friend class Collator;
  explicit CollationKey(QString text) : text_(std::move(text)) {}
  QString text_;
};

class Collator {
 public:
  // The collation of the system locale, ignoring case (see the header comment). The code page is
  // read when the collator is made.
  static Collator System();

  // The key of an 8-bit text of the system code page.
  CollationKey Key(std::string_view text) const;
  // Negative, zero or positive as `a` sorts before, with or after `b`.
  int Compare(const CollationKey& a, const CollationKey& b) const;
  int Compare(std::string_view a, std::string_view b) const { return Compare(Key(a), Key(b)); }

 private:
  Collator(QCollator collator, int codePage);
  QCollator collator_;
  int code_page_;
};

}  // namespace toolkit
