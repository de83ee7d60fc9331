/*
 * Parses a mask text into one MaskPosition per position and converts between the edit text a
 * control shows, the raw text of its editable positions and the Text it reads. The constructor
 * builds positions_ once, and every other method only reads them. Most methods first pass their
 * input through ConformEditText so that indexing by position is in range whatever length the
 * caller's text has. LayRaw places raw characters into the editable slots and serves
 * BlankEditText, TextWithLiterals, EditTextFromText and FormatMaskText. The 8-bit free functions
 * widen each byte to one character, build a fresh EditMask per call and narrow the result back.
 */
#include "toolkit/EditMask.h"

#include <algorithm>

namespace toolkit {

namespace {

bool IsDigitChar(char16_t c) {
  return c >= u'0' && c <= u'9';
}

bool IsLetterChar(char16_t c) {
  // Every character from 0x80 up counts as a letter, so in the 8-bit forms each byte of a
  // double-byte character passes a letter position on its own.
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0x80;
}

// Only the "C" and "c" kinds treat a space as a real character. Everywhere else a space means an
// empty position.
bool TakesAnyChar(MaskCharKind kind) {
  return kind == MaskCharKind::Any || kind == MaskCharKind::AnyRequired;
}

// AcceptChar applies the case rule only to these kinds, the ones that can hold a letter.
bool TakesLetters(MaskCharKind kind) {
  switch (kind) {
    case MaskCharKind::LetterRequired:
    case MaskCharKind::Letter:
    case MaskCharKind::AlphaNumRequired:
    case MaskCharKind::AlphaNum:
    case MaskCharKind::AnyRequired:
    case MaskCharKind::Any:
      return true;
    default:
      return false;
  }
}

char16_t ApplyCase(char16_t c, MaskCase rule) {
  // 32 is the distance between an ASCII lower-case letter and its upper-case form, so 'q' (0x71)
  // becomes 'Q' (0x51). Non-ASCII letters are returned unchanged.
  if (rule == MaskCase::Upper && c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (rule == MaskCase::Lower && c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  return c;
}

// Whether `c` fits a position of `kind`, case aside.
bool FitsKind(MaskCharKind kind, char16_t c) {
  if (c < 0x20) return false;  // control characters never enter a masked text
  switch (kind) {
    case MaskCharKind::Literal:
      return false;
    case MaskCharKind::DigitRequired:
    case MaskCharKind::Digit:
      return IsDigitChar(c);
    case MaskCharKind::DigitOrSign:
      return IsDigitChar(c) || c == u'+' || c == u'-';
    case MaskCharKind::LetterRequired:
    case MaskCharKind::Letter:
      return IsLetterChar(c);
    case MaskCharKind::AlphaNumRequired:
    case MaskCharKind::AlphaNum:
      return IsLetterChar(c) || IsDigitChar(c);
    case MaskCharKind::AnyRequired:
    case MaskCharKind::Any:
      return true;
  }
  // Reached only for a kind value outside the enumerators.
  return false;
}

}  // namespace

bool MaskPosition::IsRequired() const {
  switch (kind) {
    case MaskCharKind::DigitRequired:
    case MaskCharKind::LetterRequired:
    case MaskCharKind::AlphaNumRequired:
    case MaskCharKind::AnyRequired:
      return true;
    default:
      return false;
  }
}

EditMask::EditMask(std::u16string_view maskText) : maskText_(maskText) {
  // The fields end at the first two ";" that are not escaped by "\".
  size_t sep1 = std::u16string_view::npos, sep2 = std::u16string_view::npos;
  for (size_t i = 0; i < maskText.size(); ++i) {
    // A backslash skips the character after it, so an escaped ";" or "\" is not taken as a
    // separator. In "\;00\\;0;#" the first unescaped ";" is at index 6.
    if (maskText[i] == u'\\') {
      ++i;
    } else if (maskText[i] == u';') {
      if (sep1 == std::u16string_view::npos) {
        sep1 = i;
      } else {
        sep2 = i;
        break;
      }
    }
  }
  // With no separator, sep1 is npos and substr keeps the whole text as the mask.
  std::u16string_view mask = maskText.substr(0, sep1);
  if (sep1 != std::u16string_view::npos) {
    std::u16string_view save = maskText.substr(
        sep1 + 1, sep2 == std::u16string_view::npos ? std::u16string_view::npos : sep2 - sep1 - 1);
    // Literals are dropped only when the second field starts with "0". An empty field, as in
    // "00;;*", keeps the default of true.
    saveLiterals_ = save.empty() || save[0] != u'0';
    // The blank is set only when something follows the second separator. "00;0" and "99:99;1;"
    // keep the default "_".
    if (sep2 != std::u16string_view::npos && sep2 + 1 < maskText.size())
      blank_ = maskText[sep2 + 1];
  }

  // The case rule is carried along the mask, and each position records the rule in force where it
  // stands. Directives end in continue, so they add no position.
  MaskCase letterCase = MaskCase::None;
  for (size_t i = 0; i < mask.size(); ++i) {
    const char16_t c = mask[i];
    MaskPosition pos;
    pos.letterCase = letterCase;
    switch (c) {
      case u'\\':
        if (i + 1 >= mask.size()) continue;  // a lone "\" at the end escapes nothing
        // The escaped character becomes a literal even if it is a mask character. kind stays at
        // its Literal default.
        pos.literal = mask[++i];
        break;
      case u'!':
        reverse_ = true;
        continue;
      case u'>':
        letterCase = MaskCase::Upper;
        continue;
      case u'<':
        // "<" followed by ">" is read as the pair "<>", which switches conversion off. Both
        // characters are consumed.
        if (i + 1 < mask.size() && mask[i + 1] == u'>') {
          letterCase = MaskCase::None;
          ++i;
        } else {
          letterCase = MaskCase::Lower;
        }
        continue;
      case u'0':
        pos.kind = MaskCharKind::DigitRequired;
        break;
      case u'9':
        pos.kind = MaskCharKind::Digit;
        break;
      case u'#':
        pos.kind = MaskCharKind::DigitOrSign;
        break;
      case u'L':
        pos.kind = MaskCharKind::LetterRequired;
        break;
      case u'l':
        pos.kind = MaskCharKind::Letter;
        break;
      case u'A':
        pos.kind = MaskCharKind::AlphaNumRequired;
        break;
      case u'a':
        pos.kind = MaskCharKind::AlphaNum;
        break;
      case u'C':
        pos.kind = MaskCharKind::AnyRequired;
        break;
      case u'c':
        pos.kind = MaskCharKind::Any;
        break;
      case u'_':
        // "_" is a literal space, not the blank character. It is shown as " " whatever the third
        // field says.
        pos.literal = u' ';
        break;
      default:
        pos.literal = c;
        break;
    }
    positions_.push_back(pos);
  }
}

bool EditMask::IsEditable(int pos) const {
  // Out-of-range positions give false instead of indexing positions_.
  return pos >= 0 && pos < Length() && positions_[pos].IsEditable();
}

std::vector<int> EditMask::EditablePositions() const {
  std::vector<int> result;
  for (int p = 0; p < Length(); ++p)
    if (positions_[p].IsEditable()) result.push_back(p);
  return result;
}

int EditMask::NextEditable(int pos) const {
  // A negative pos starts the search at 0.
  for (int p = std::max(pos, 0); p < Length(); ++p)
    if (positions_[p].IsEditable()) return p;
  return Length();
}

int EditMask::PreviousEditable(int pos) const {
  // A pos past the end is clamped to Length(), so the search begins at the last position.
  for (int p = std::min(pos, Length()) - 1; p >= 0; --p)
    if (positions_[p].IsEditable()) return p;
  return -1;
}

namespace {

// An editable position counts as empty when it holds the blank character, or a space where the
// position does not take arbitrary characters (a space typed there means "leave it empty").
bool IsEmptyAt(const MaskPosition& pos, char16_t c, char16_t blank) {
  return c == blank || (c == u' ' && !TakesAnyChar(pos.kind));
}

}  // namespace

std::u16string EditMask::BlankEditText() const {
  // An empty raw text leaves every editable position holding blank_.
  return LayRaw(u"", blank_);
}

std::u16string EditMask::BlankText() const {
  // This goes through Text. Without literals, the raw text of a blank control is trimmed to "".
  // With literals, the blanks come back as spaces, as in "  :  " for "99:99;1;_".
  return Text(BlankEditText());
}

std::u16string EditMask::LayRaw(std::u16string_view raw, char16_t blank) const {
  if (!IsMasked()) return std::u16string(raw);
  std::u16string result;
  result.reserve(positions_.size());
  // First every position is filled: literals from the mask, blank elsewhere. Raw characters are
  // then copied over, and they are not checked against their positions' kinds.
  for (const MaskPosition& pos : positions_)
    result.push_back(pos.IsEditable() ? blank : pos.literal);
  const std::vector<int> editable = EditablePositions();
  const size_t n = editable.size();
  const size_t count = std::min(n, raw.size());
  // Under "!" the k-th character from the end of raw goes to the k-th editable position from the
  // end, so the excess is lost at the start. "PR01-20090101001" in "!aaaa-aaaaaaaaaaa" has 16
  // characters for 15 slots: "P" is dropped and the dash lands in a slot, giving
  // "R01--20090101001".
  for (size_t k = 0; k < count; ++k) {
    if (reverse_)
      result[editable[n - 1 - k]] = raw[raw.size() - 1 - k];
    else
      result[editable[k]] = raw[k];
  }
  return result;
}

std::u16string EditMask::RawText(std::u16string_view editText) const {
  if (!IsMasked()) return std::u16string(editText);
  // The text is conformed so that edit[p] exists for every position. A short edit text reads as
  // blank in its missing positions.
  const std::u16string edit = ConformEditText(editText);
  std::u16string raw;
  std::vector<bool> empty;
  for (int p = 0; p < Length(); ++p) {
    if (!positions_[p].IsEditable()) continue;
    raw.push_back(edit[p]);
    empty.push_back(IsEmptyAt(positions_[p], edit[p], blank_));
  }
  // Blanks at the end are trimmed, at the start under "!"; blanks inside read as spaces.
  size_t begin = 0, end = raw.size();
  // Only one end is trimmed. For "99:99;1;_" and "1_:_5", the flags are empty only at the two
  // middle slots, which are not at the end, so the result is "1  5".
  if (reverse_) {
    while (begin < end && empty[begin]) ++begin;
  } else {
    while (end > begin && empty[end - 1]) --end;
  }
  std::u16string result;
  for (size_t k = begin; k < end; ++k) result.push_back(empty[k] ? u' ' : raw[k]);
  return result;
}

std::u16string EditMask::TextWithLiterals(std::u16string_view editText) const {
  if (!IsMasked()) return std::u16string(editText);
  // Literals come from the mask, not from editText. Trailing blanks trimmed by RawText are laid
  // back as spaces.
  return LayRaw(RawText(editText), u' ');
}

std::u16string EditMask::Text(std::u16string_view editText) const {
  return saveLiterals_ ? TextWithLiterals(editText) : RawText(editText);
}

std::u16string EditMask::EditTextFromText(std::u16string_view text) const {
  if (!IsMasked()) return std::u16string(text);
  // The shape check needs a literal to compare against. A mask with none always lays the text as
  // raw.
  const bool hasLiterals = std::any_of(positions_.begin(), positions_.end(),
                                       [](const MaskPosition& p) { return !p.IsEditable(); });
  if (!saveLiterals_) {
    // For "!aaaa-aaaaaaaaaaa;0; ", "PR01-20090101001" has 16 characters with "-" at index 4, so it
    // is kept as an edit text rather than relaid.
    bool shaped = hasLiterals && static_cast<int>(text.size()) == Length();
    for (int p = 0; shaped && p < Length(); ++p)
      if (!positions_[p].IsEditable() && text[p] != positions_[p].literal) shaped = false;
    return ConformEditText(shaped ? text : LayRaw(text, blank_));
  }

  const bool textHasALiteral =
      std::any_of(positions_.begin(), positions_.end(), [&](const MaskPosition& p) {
        // Any literal of the mask found anywhere in the text switches to field-by-field reading.
        // "20090501" under the date mask holds no "/", so it is laid raw as "2009/05/01".
        return !p.IsEditable() && text.find(p.literal) != std::u16string_view::npos;
      });
  if (!textHasALiteral) return ConformEditText(LayRaw(text, blank_));

  // Each run of editable positions takes the characters up to the next literal of the mask;
  // literal runs consume the literals the text holds in their place.
  std::u16string result = BlankEditText();
  size_t in = 0;
  int p = 0;
  while (p < Length()) {
    int runEnd = p;
    if (positions_[p].IsEditable()) {
      while (runEnd < Length() && positions_[runEnd].IsEditable()) ++runEnd;
      size_t stop = text.size();
      if (runEnd < Length()) {
        // The run ends at the next occurrence of the literal that follows it, searched from in. If
        // that literal is missing, the field runs to the end of the text.
        stop = text.find(positions_[runEnd].literal, in);
        if (stop == std::u16string_view::npos) stop = text.size();
      }
      std::u16string_view field = text.substr(std::min(in, text.size()), stop - std::min(in, stop));
      in = stop;
      const size_t n = static_cast<size_t>(runEnd - p);
      const size_t count = std::min(n, field.size());
      // The field fills the run from the left, and a long field is cut: "20091" gives "2009".
      // Under "!" it fills from the right, so "5" in a two-digit run becomes " 5" ("!9999/99;1; "
      // and "2009/5" give "2009/ 5").
      for (size_t k = 0; k < count; ++k) {
        if (reverse_)
          result[p + n - 1 - k] = field[field.size() - 1 - k];
        else
          result[p + k] = field[k];
      }
    } else {
      while (runEnd < Length() && !positions_[runEnd].IsEditable()) {
        // A literal run consumes a character only when the one at in equals its literal. Otherwise
        // the position is passed without reading.
        if (in < text.size() && text[in] == positions_[runEnd].literal) ++in;
        ++runEnd;
      }
    }
    p = runEnd;
  }
  // Conforming turns spaces in positions that do not take any character into blank_.
  return ConformEditText(result);
}

std::u16string EditMask::ConformEditText(std::u16string_view editText) const {
  if (!IsMasked()) return std::u16string(editText);
  std::u16string result;
  result.reserve(positions_.size());
  for (int p = 0; p < Length(); ++p) {
    const MaskPosition& pos = positions_[p];
    if (!pos.IsEditable()) {
      result.push_back(pos.literal);
      continue;
    }
    // Positions past the end of editText are padded with blank_.
    const char16_t c = p < static_cast<int>(editText.size()) ? editText[p] : blank_;
    // A character that does not fit its kind is kept as it is. Only spaces and blanks are
    // normalized.
    result.push_back(IsEmptyAt(pos, c, blank_) ? blank_ : c);
  }
  return result;
}

bool EditMask::AcceptChar(int pos, char16_t ch, char16_t* converted) const {
  if (!IsEditable(pos)) return false;
  const MaskPosition& p = positions_[pos];
  char16_t result = ch;
  // Optional positions other than "c" store blank_ for a typed space or blank. A required position
  // refuses both unless it is "C", which keeps a space as a character.
  if (!p.IsRequired() && !TakesAnyChar(p.kind) && (ch == u' ' || ch == blank_)) {
    result = blank_;
  } else if (!FitsKind(p.kind, ch)) {
    return false;
  } else if (TakesLetters(p.kind)) {
    result = ApplyCase(ch, p.letterCase);
  }
  if (converted) *converted = result;
  return true;
}

bool EditMask::TypeChar(std::u16string& editText, int* cursor, char16_t ch) const {
  if (!IsMasked()) return false;
  // The work is done on a conformed copy. editText is assigned only when the key is taken, so a
  // refused key leaves text and cursor untouched.
  std::u16string edit = ConformEditText(editText);
  const int p = std::clamp(*cursor, 0, Length());
  const int q = NextEditable(p);
  char16_t converted = 0;
  if (q < Length() && AcceptChar(q, ch, &converted)) {
    edit[q] = converted;
    editText = std::move(edit);
    *cursor = NextEditable(q + 1);
    return true;
  }
  // A separator typed early jumps to its field, as a user types "2009/5/" into a date. The
  // search starts at the literals the cursor was just moved over, so that typing the separator
  // right after a full field does not skip the next one.
  for (int r = PreviousEditable(p) + 1; r < Length(); ++r) {
    if (!positions_[r].IsEditable() && positions_[r].literal == ch) {
      editText = std::move(edit);
      *cursor = NextEditable(r + 1);
      return true;
    }
  }
  return false;
}

void EditMask::ClearRange(std::u16string& editText, int from, int to) const {
  if (!IsMasked()) return;
  editText = ConformEditText(editText);
  // The range is clamped to [0, Length()), and literal positions are left alone.
  for (int p = std::max(from, 0); p < std::min(to, Length()); ++p)
    if (positions_[p].IsEditable()) editText[p] = blank_;
}

bool EditMask::Backspace(std::u16string& editText, int* cursor) const {
  if (!IsMasked()) return false;
  // The position emptied is the last editable one before the cursor, passing over literals. For
  // "12:34" with the cursor at 3, that is 1.
  const int q = PreviousEditable(std::clamp(*cursor, 0, Length()));
  if (q < 0) return false;
  // The text is conformed before writing, so index q exists even in a short editText.
  editText = ConformEditText(editText);
  editText[q] = blank_;
  *cursor = q;
  return true;
}

int EditMask::TypeText(std::u16string& editText, int* cursor, std::u16string_view text) const {
  int taken = 0;
  // Each character is tried on its own from the cursor, and TypeChar advances the cursor only for
  // those taken.
  for (char16_t c : text)
    if (TypeChar(editText, cursor, c)) ++taken;
  return taken;
}

int EditMask::FirstInvalidPosition(std::u16string_view editText) const {
  if (!IsMasked()) return -1;
  for (int p = 0; p < Length(); ++p) {
    const MaskPosition& pos = positions_[p];
    // Missing characters read as blank, so a short text fails only at a literal or a required
    // position.
    const char16_t c = p < static_cast<int>(editText.size()) ? editText[p] : blank_;
    if (!pos.IsEditable()) {
      if (c != pos.literal) return p;
    } else if (IsEmptyAt(pos, c, blank_)) {
      if (pos.IsRequired()) return p;
    } else if (!FitsKind(pos.kind, c)) {
      return p;
    }
  }
  // A text longer than the mask is reported as invalid at Length().
  return static_cast<int>(editText.size()) > Length() ? Length() : -1;
}

// With no mask, the loop does not run and the text counts as blank.
bool EditMask::IsBlank(std::u16string_view editText) const {
  for (int p = 0; p < Length(); ++p) {
    const MaskPosition& pos = positions_[p];
    if (!pos.IsEditable()) continue;
    const char16_t c = p < static_cast<int>(editText.size()) ? editText[p] : blank_;
    if (!IsEmptyAt(pos, c, blank_)) return false;
  }
  return true;
}

std::u16string BytesToMaskText(std::string_view bytes) {
  std::u16string result;
  result.reserve(bytes.size());
  // Going through unsigned char maps bytes 0x80 to 0xFF to U+0080 to U+00FF. A signed char would
  // otherwise sign-extend to a far larger value.
  for (char b : bytes) result.push_back(static_cast<unsigned char>(b));
  return result;
}

std::string MaskTextToBytes(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  // Characters up to 0xFF round-trip to their byte, so a BytesToMaskText result converts back
  // unchanged.
  for (char16_t c : text) result.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  return result;
}

namespace {

// The edit text of a value whose literals belong to it: the mask's literals are looked for in
// the value in order; the characters before a literal fill the editable run that ends there
// (padded, and under "!" laid in from the right and cut at the start), the last run takes the
// rest. A literal that cannot be found ends the reading: the run before it takes what is left,
// and everything after it stays blank.
std::u16string ReadLiteralsInOrder(const EditMask& m, std::u16string_view value) {
  std::u16string result = m.BlankEditText();
  const std::vector<MaskPosition>& positions = m.Positions();
  const int length = m.Length();
  size_t in = 0;
  int p = 0;
  while (p < length) {
    if (!positions[p].IsEditable()) {
      // A literal missing from the rest of the value ends the reading, and the remaining positions
      // stay blank. For "(999)000-0000" and "555)123-4567", no "(" is found at all, so nothing is
      // read.
      const size_t at = value.find(positions[p].literal, in);
      if (at == std::u16string_view::npos) break;
      in = at + 1;
      ++p;
      continue;
    }
    int runEnd = p;
    while (runEnd < length && positions[runEnd].IsEditable()) ++runEnd;
    size_t stop = value.size();
    // The last run, or a run whose closing literal is missing, takes the rest of the value and
    // stops the loop. For "9999/99/99" and "20090501", the first run finds no "/", keeps "2009"
    // and leaves the other fields blank.
    bool lastRead = runEnd == length;
    if (runEnd < length) {
      stop = value.find(positions[runEnd].literal, in);
      if (stop == std::u16string_view::npos) {
        stop = value.size();
        lastRead = true;
      }
    }
    const std::u16string_view field =
        value.substr(std::min(in, value.size()), stop - std::min(in, stop));
    const size_t n = static_cast<size_t>(runEnd - p);
    const size_t count = std::min(n, field.size());
    for (size_t k = 0; k < count; ++k) {
      if (m.ReverseDirection())
        result[p + n - 1 - k] = field[field.size() - 1 - k];
      else
        result[p + k] = field[k];
    }
    if (lastRead) break;
    in = stop;
    p = runEnd;
  }
  return result;
}

}  // namespace

std::string FormatMaskText(std::string_view mask, std::string_view text) {
  const EditMask m(BytesToMaskText(mask));
  if (!m.IsMasked()) return std::string(text);
  const std::u16string value = BytesToMaskText(text);
  // ";0": the value is raw, whatever it looks like; the literals are inserted into it.
  const std::u16string edit =
      m.SaveLiterals() ? ReadLiteralsInOrder(m, value) : m.LayRaw(value, m.Blank());
  // The final TextWithLiterals replaces every blank with a space, so "12" under "99:99;1;_" gives
  // "12:  ", not "12:__".
  return MaskTextToBytes(m.TextWithLiterals(m.ConformEditText(edit)));
}

std::string MaskBlankEditText(std::string_view mask) {
  return MaskTextToBytes(EditMask(BytesToMaskText(mask)).BlankEditText());
}

std::string MaskBlankText(std::string_view mask) {
  return MaskTextToBytes(EditMask(BytesToMaskText(mask)).BlankText());
}

std::string MaskText(std::string_view mask, std::string_view editText) {
  return MaskTextToBytes(EditMask(BytesToMaskText(mask)).Text(BytesToMaskText(editText)));
}

std::string MaskRawText(std::string_view mask, std::string_view editText) {
  return MaskTextToBytes(EditMask(BytesToMaskText(mask)).RawText(BytesToMaskText(editText)));
}

std::string MaskEditText(std::string_view mask, std::string_view text) {
  return MaskTextToBytes(EditMask(BytesToMaskText(mask)).EditTextFromText(BytesToMaskText(text)));
}

}  // namespace toolkit
