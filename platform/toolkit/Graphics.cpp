/*
 * Translates the module's colour, cursor and font values into Qt terms, and to and from their
 * names. Two name tables pair each named constant with its text, and Lookup and NameOf scan them
 * in either direction. Colours with the high bit set are resolved by SystemQColor from the running
 * application's palette; plain colours are split from their 0x00BBGGRR bytes. Each Font setter
 * compares before storing and then calls Change, which runs the change handler and emits Changed.
 * ToQFont builds Qt fonts from the stored values and keeps each one per thread.
 */
#include "toolkit/Graphics.h"

#include <QApplication>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

#include "automation/Dispatch.h"
#include "os/CodePage.h"

namespace toolkit {
namespace {

struct NamedValue {
  const char* name;
  std::int32_t value;
};

// NameOf returns the first entry with a matching value, so the order of this table decides which
// name a shared value prints as.
const NamedValue kColorNames[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
    {"clNone", clNone},
    {"clDefault", clDefault},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clHotLight", clHotLight},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clMenuHighlight", clMenuHighlight},
    {"clMenuBar", clMenuBar},
};

// A cursor value missing from this table still round-trips, as a decimal number, through
// CursorToString and back by the caller.
const NamedValue kCursorNames[] = {
    {"crDefault", crDefault},     {"crNone", crNone},           {"crArrow", crArrow},
    {"crCross", crCross},         {"crIBeam", crIBeam},         {"crSizeNESW", crSizeNESW},
    {"crSizeNS", crSizeNS},       {"crSizeNWSE", crSizeNWSE},   {"crSizeWE", crSizeWE},
    {"crUpArrow", crUpArrow},     {"crHourGlass", crHourGlass}, {"crDrag", crDrag},
    {"crNoDrop", crNoDrop},       {"crHSplit", crHSplit},       {"crVSplit", crVSplit},
    {"crMultiDrag", crMultiDrag}, {"crSQLWait", crSQLWait},     {"crNo", crNo},
    {"crAppStart", crAppStart},   {"crHelp", crHelp},           {"crHandPoint", crHandPoint},
    {"crSizeAll", crSizeAll},
};

// Linear scan that stops at the first entry automation::SameName accepts; nullopt when no entry
// matches.
template <size_t N>
std::optional<std::int32_t> Lookup(const NamedValue (&table)[N], std::string_view name) {
  for (const NamedValue& entry : table) {
    if (automation::SameName(entry.name, name)) return entry.value;
  }
  return std::nullopt;
}

// Returns nullptr when no entry has the value, and the callers then format the number themselves.
template <size_t N>
const char* NameOf(const NamedValue (&table)[N], std::int32_t value) {
  for (const NamedValue& entry : table) {
    if (entry.value == value) return entry.name;
  }
  return nullptr;
}

// The palette colour that stands for a system colour index.
QColor SystemQColor(int index) {
  // QGuiApplication::palette needs a GUI application object, so with no instance or with a plain
  // QCoreApplication the default QPalette is used.
  const QPalette palette = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                               ? QGuiApplication::palette()
                               : QPalette();
  // Several indices share one palette role; index 25 and anything above 30 reach the default and
  // get the Window colour.
  switch (index) {
    case 0:   // scroll bar
    case 15:  // button face
      return palette.color(QPalette::Button);
    case 1:   // desktop
    case 12:  // application work space
      return palette.color(QPalette::Mid);
    case 2:   // active caption
    case 13:  // highlight
    case 27:
    case 29:
      return palette.color(QPalette::Highlight);
    case 3:  // inactive caption
    case 28:
      return palette.color(QPalette::Inactive, QPalette::Highlight);
    case 4:   // menu
    case 10:  // borders
    case 11:
    case 30:
      return palette.color(QPalette::Window);
    case 5:  // window
      return palette.color(QPalette::Base);
    case 6:   // window frame
    case 21:  // dark shadow
      return palette.color(QPalette::Shadow);
    case 7:  // menu text
    case 8:  // window text
      return palette.color(QPalette::Text);
    case 9:   // caption text
    case 14:  // highlighted text
      return palette.color(QPalette::HighlightedText);
    case 16:  // button shadow
      return palette.color(QPalette::Dark);
    case 17:  // grey text
    case 19:
      return palette.color(QPalette::Disabled, QPalette::Text);
    case 18:  // button text
      return palette.color(QPalette::ButtonText);
    case 20:  // button highlight
      return palette.color(QPalette::Light);
    case 22:  // 3-D light
      return palette.color(QPalette::Midlight);
    case 23:  // tool tip text
      return palette.color(QPalette::ToolTipText);
    case 24:  // tool tip background
      return palette.color(QPalette::ToolTipBase);
    case 26:  // hot light
      return palette.color(QPalette::Link);
    default:
      return palette.color(QPalette::Window);
  }
}

}  // namespace

QColor ToQColor(TColor color) {
  const std::int32_t value = color;
  // This check must come before the byte split, or clNone (0x1FFFFFFF) would come out as white;
  // both special values give an invalid QColor.
  if (value == clNone || value == clDefault) return QColor();
  // Only the low byte picks the palette role: clBtnFace, 0x8000000F, gives index 15 and so the
  // Button colour.
  if (value & clSystemColor) return SystemQColor(value & 0xFF);
  // Red sits in the lowest byte, so clRed (0x0000FF) becomes QColor(255, 0, 0).
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

std::int32_t ColorToRGB(TColor color) {
  const std::int32_t value = color;
  if (!(value & clSystemColor)) return value & 0xFFFFFF;
  const QColor c = SystemQColor(value & 0xFF);
  // The palette colour is packed back in the same order, red lowest.
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

std::optional<TColor> ColorFromName(std::string_view name) {
  if (auto value = Lookup(kColorNames, name)) return TColor(*value);
  return std::nullopt;
}

std::string ColorToString(TColor color) {
  if (const char* name = NameOf(kColorNames, color)) return name;
  char text[16];
  // Unnamed colours print as "$" plus eight upper-case hex digits of the whole 32-bit value, so
  // 0x00123456 becomes "$00123456"; nine characters and the terminator fit the buffer.
  std::snprintf(text, sizeof text, "$%.8X",
                static_cast<unsigned>(static_cast<std::int32_t>(color)));
  return text;
}

std::optional<TCursor> CursorFromName(std::string_view name) {
  if (auto value = Lookup(kCursorNames, name)) return TCursor(*value);
  return std::nullopt;
}

std::string CursorToString(TCursor cursor) {
  if (const char* name = NameOf(kCursorNames, cursor)) return name;
  // Unnamed cursors print as signed decimals, so -30 gives "-30".
  return std::to_string(static_cast<std::int32_t>(cursor));
}

int CharsetCodePage(int charset) {
  // Only the two Chinese character sets have fixed code pages; DEFAULT_CHARSET, ANSI_CHARSET and
  // any other value follow the system code page.
  switch (charset) {
    case GB2312_CHARSET:
      return os::CP_GBK;
    case CHINESEBIG5_CHARSET:
      return os::CP_BIG5;
    default:
      return os::SystemCodePage();
  }
}

// charset_ and height_ keep their member defaults; name_ is 8-bit text, decoded through the code
// page of charset_ when ToQFont runs.
Font::Font(QObject* parent) : QObject(parent), name_("\xCB\xCE\xCC\xE5"), color_(clWindowText) {}

void Font::SetName(std::string name) {
  // The setters return early on an equal value, so a write that alters nothing sends no change
  // notification.
  if (name == name_) return;
  name_ = std::move(name);
  Change();
}

void Font::SetCharset(int charset) {
  if (charset == charset_) return;
  charset_ = charset;
  Change();
}

// Height -12 gives 12 × 72 / 96 = 9 points; -13 gives 9.75, which rounds to 10.
int Font::Size() const {
  // Height is negative for the character height (points × 96 / 72); positive heights include the
  // leading and count the same here.
  return static_cast<int>(std::lround(std::abs(height_) * 72.0 / 96.0));
}

void Font::SetSize(int points) {
  // 9 points gives -12 pixels, and any positive Height is replaced. Going through SetHeight reuses
  // its equality check and its Change call.
  SetHeight(-static_cast<int>(std::lround(points * 96.0 / 72.0)));
}

void Font::SetHeight(int pixels) {
  if (pixels == height_) return;
  height_ = pixels;
  Change();
}

void Font::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Change();
}

void Font::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Change();
}

void Font::Assign(const Font& other) {
  // Skipping self and equal fonts means Assign notifies at most once, and only when something
  // differs.
  if (&other == this || other == *this) return;
  name_ = other.name_;
  charset_ = other.charset_;
  height_ = other.height_;
  style_ = other.style_;
  color_ = other.color_;
  Change();
}

// Only the five property values are compared; the change handler plays no part.
bool Font::operator==(const Font& other) const {
  return name_ == other.name_ && charset_ == other.charset_ && height_ == other.height_ &&
         style_ == other.style_ && color_ == other.color_;
}

QFont Font::ToQFont() const {
  const int codePage = CodePage();
  // A negative height is used as it is; a positive height is cut to 85%, so 20 becomes 17 pixels.
  // The floor of 1 keeps a zero height a valid pixel size.
  const int pixelSize = std::max(1, std::abs(height_ < 0 ? height_ : height_ * 85 / 100));
  // A window uses a handful of fonts for all its controls: each is made once per thread (a QFont
  // is shared data, cheap to copy, and not to be shared between threads).
  using Key = std::tuple<std::string, int, int, int>;
  thread_local std::map<Key, QFont> made;
  // The colour is left out of the key because a QFont carries none. The code page is part of it
  // because it changes how name_ is decoded.
  Key key{name_, codePage, pixelSize, style_.toInt()};
  if (auto it = made.find(key); it != made.end()) return it->second;
  QFont font;
  const std::u16string family = os::AnsiToWide(name_, codePage);
  // Windows font names ("宋体", "Tahoma") are looked up first; a CJK font stands behind them so
  // that Chinese texts always have glyphs.
  font.setFamilies({QString::fromStdU16String(family), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(pixelSize);
  font.setBold(style_.testFlag(fsBold));
  font.setItalic(style_.testFlag(fsItalic));
  font.setUnderline(style_.testFlag(fsUnderline));
  font.setStrikeOut(style_.testFlag(fsStrikeOut));
  // The key was just found absent, so emplace inserts, and the cached copy is returned.
  return made.emplace(std::move(key), font).first->second;
}

void Font::Change() {
  // With no handler set, as for a font with no control behind it, only the signal is emitted.
  if (change_handler_) change_handler_();
  emit Changed();
}

namespace {
// Runs during static initialisation of this file and registers Font under "TFont"; the bool only
// gives the lambda a place to run.
[[maybe_unused]] const bool font_name = [] {
  RegisterClassName("TFont", &Font::staticMetaObject);
  return true;
}();
}  // namespace

}  // namespace toolkit
