/*
 * Converts values between the layer's callers (automation::Variant and 8-bit texts in a code page)
 * and Qt SQL's QVariant and QString, in both directions. Texts pass through ToQString and
 * FromQString, which skip code-page conversion when every character is below 0x80. ToQVariant
 * prepares a caller's value for binding; ToVariant and the typed readers TextOf, Int64Of, FloatOf
 * and DateTimeOf read a field, giving 0 or an empty value for an invalid or null QVariant. Dates
 * are automation day numbers, built from Qt dates by DayOf and from texts by ParseDateTimeText.
 * Text that cannot be read as the wanted type throws db::Error quoting that text.
 */
#include "db/Values.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "automation/DateTime.h"
#include "db/Connection.h"
#include "os/CodePage.h"

namespace db::detail {

namespace {

// True for an empty text; a single byte of 0x80 or above is enough to need the code page.
bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Gives 0 when TryEncodeDate refuses the year, month and day; an invalid time (the QTime() that
// date-only callers pass) adds nothing, so such a date lands at midnight.
double DayOf(const QDate& date, const QTime& time) {
  double day = 0;
  if (!automation::TryEncodeDate(date.year(), date.month(), date.day(), day)) return 0;
  if (time.isValid())
    day += automation::EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
  return day;
}

// Digits of `text` from `pos`, exactly `count` of them.
bool Digits(std::string_view text, size_t pos, size_t count, int& value) {
  // The bounds check comes before any byte is read, so a short text fails instead of reading past
  // its end; "0815" with count 4 gives 815.
  if (pos + count > text.size()) return false;
  value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

QString ToQString(std::string_view text, int codePage) {
  // ASCII bytes are the same in Latin-1 and in the 8-bit code pages, so no conversion table is
  // needed.
  if (IsAscii(text)) return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  if (codePage == os::CP_UTF8)
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const std::u16string wide = os::AnsiToWide(text, codePage);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

// The same ASCII test as ToQString, made on UTF-16 units; the first unit of 0x80 or above ends the
// scan.
std::string FromQString(const QString& text, int codePage) {
  bool ascii = true;
  for (QChar c : text) {
    if (c.unicode() >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    const QByteArray latin = text.toLatin1();
    return std::string(latin.constData(), static_cast<size_t>(latin.size()));
  }
  if (codePage == os::CP_UTF8) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
  }
  // Qt's UTF-16 units are viewed as char16_t for the os conversion, with the length taken from
  // size().
  return os::WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                            static_cast<size_t>(text.size())),
                        codePage);
}

QVariant ToQVariant(const automation::Variant& value, int codePage, bool sqliteDates) {
  using automation::VarType;
  switch (value.Type()) {
    case VarType::Null:
      // A null of type QString, so the bound NULL still carries a type.
      return QVariant(QMetaType::fromType<QString>());
    case VarType::Integer:
      return QVariant(value.AsInteger());
    case VarType::Double: {
      // Whole numbers beyond 32 bits (task numbers) bind as integers, as they were meant.
      const double d = value.AsDouble();
      // Below 9.0e15 every whole double is exact as a 64-bit integer: 20240315000123.0 binds as
      // 20240315000123, while 1.5 or 1e16 stays a double.
      if (std::trunc(d) == d && std::fabs(d) < 9.0e15) return QVariant(static_cast<qlonglong>(d));
      return QVariant(d);
    }
    case VarType::Boolean:
      return QVariant(value.AsBoolean() ? 1 : 0);
    case VarType::Date: {
      const double day = value.AsDate();
      int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, ms = 0;
      automation::DecodeDate(day, y, m, d);
      automation::DecodeTime(day, hh, mm, ss, ms);
      // Noon on 1 March 2024 becomes "2024-03-01 12:00:00.000", the same form as the text the
      // rewritten GETDATE() yields, so the two compare as equal texts.
      if (sqliteDates) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, hh, mm, ss,
                      ms);
        return QVariant(QString::fromLatin1(buf));
      }
      return QVariant(QDateTime(QDate(y, m, d), QTime(hh, mm, ss, ms)));
    }
    case VarType::AnsiString:
      return QVariant(ToQString(value.AsAnsi(), codePage));
    case VarType::WideString: {
      const std::u16string wide = value.AsWide();
      return QVariant(QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size())));
    }
    default:
      break;
  }
  throw Error(std::string("A value of type ") + automation::VarTypeName(value.Type()) +
              " cannot be bound");
}

// Int and narrower types become an int Variant; UInt and the wider types become long long. Bytes
// are kept as they are, without code-page conversion; any other type goes through its QString text
// and the code page.
automation::Variant ToVariant(const QVariant& value, int codePage) {
  if (!value.isValid() || value.isNull()) return automation::Variant::Null();
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
      return automation::Variant(value.toInt());
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      return automation::Variant(static_cast<long long>(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
      return automation::Variant(value.toDouble());
    case QMetaType::Bool:
      return automation::Variant(value.toBool());
    case QMetaType::QDate:
      return automation::Variant::FromDate(DayOf(value.toDate(), QTime()));
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      return automation::Variant::FromDate(DayOf(dt.date(), dt.time()));
    }
    case QMetaType::QByteArray: {
      const QByteArray bytes = value.toByteArray();
      return automation::Variant(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    default:
      break;
  }
  return automation::Variant(FromQString(value.toString(), codePage));
}

// Integer types give their decimal digits; any other non-string type (double, bool, dates) gives
// the text of the Variant that ToVariant makes of it.
std::string TextOf(const QVariant& value, int codePage) {
  if (!value.isValid() || value.isNull()) return {};
  switch (value.metaType().id()) {
    case QMetaType::QString:
      return FromQString(value.toString(), codePage);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return std::to_string(value.toLongLong());
    case QMetaType::QByteArray: {
      const QByteArray bytes = value.toByteArray();
      return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    default:
      break;
  }
  return ToVariant(value, codePage).AsAnsi();
}

// Doubles round to the nearest integer, halves away from zero (2.5 gives 3). Texts are trimmed of
// blanks: all blanks give 0, one leading '+' is skipped because from_chars does not take it, and
// any text left over (as in "12a") throws, so " +42 " gives 42.
std::int64_t Int64Of(const QVariant& value, int codePage) {
  if (!value.isValid() || value.isNull()) return 0;
  switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return static_cast<std::int64_t>(std::llround(value.toDouble()));
    case QMetaType::Bool:
      return value.toBool() ? 1 : 0;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
      std::string text = TextOf(value, codePage);
      size_t b = text.find_first_not_of(' ');
      size_t e = text.find_last_not_of(' ');
      if (b == std::string::npos) return 0;
      std::string_view trimmed(text.data() + b, e - b + 1);
      std::int64_t result = 0;
      auto [end, ec] = std::from_chars(trimmed.data() + (trimmed[0] == '+' ? 1 : 0),
                                       trimmed.data() + trimmed.size(), result);
      if (ec != std::errc() || end != trimmed.data() + trimmed.size())
        throw Error("'" + text + "' is not a valid integer value");
      return result;
    }
    default:
      break;
  }
  return value.toLongLong();
}

double FloatOf(const QVariant& value, int codePage) {
  if (!value.isValid() || value.isNull()) return 0;
  if (value.metaType().id() == QMetaType::QString) {
    const std::string text = TextOf(value, codePage);
    if (text.find_first_not_of(' ') == std::string::npos) return 0;
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    if (!ok) throw Error("'" + text + "' is not a valid floating point value");
    return d;
  }
  return value.toDouble();
}

// Trims blanks first. Eight digits at the end or before a blank are YYYYMMDD: "20240315" gives d
// 15, m 3, y 2024. Otherwise it needs YYYY, then '-' or '/' at index 4 and the same character at
// index 7.
bool ParseDateTimeText(std::string_view text, double& day) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, ms = 0;
  size_t pos = 0;
  if (text.size() >= 8 && Digits(text, 0, 8, y) && (text.size() == 8 || text[8] == ' ')) {
    // YYYYMMDD
    d = y % 100;
    m = (y / 100) % 100;
    y /= 10000;
    pos = 8;
  } else {
    // Requiring 10 characters before reading text[4] and text[7] keeps both reads inside the text.
    if (!Digits(text, 0, 4, y) || text.size() < 10) return false;
    const char sep = text[4];
    if ((sep != '-' && sep != '/') || text[7] != sep) return false;
    if (!Digits(text, 5, 2, m) || !Digits(text, 8, 2, d)) return false;
    pos = 10;
  }
  if (pos < text.size()) {
    if (text[pos] != ' ' && text[pos] != 'T') return false;
    ++pos;
    // Digits confirms the two hour digits exist, and pos + 5 is checked before text[pos + 2] is
    // read.
    if (!Digits(text, pos, 2, hh) || pos + 5 > text.size() || text[pos + 2] != ':' ||
        !Digits(text, pos + 3, 2, mm))
      return false;
    pos += 5;
    if (pos < text.size()) {
      if (text[pos] != ':' || !Digits(text, pos + 1, 2, ss)) return false;
      pos += 3;
      if (pos < text.size()) {
        // A '.' must be followed by at least one digit. The scale falls 100, 10, 1, 0, so ".5"
        // gives 500 ms and ".1234" gives 123 ms, as digits after the third add nothing.
        if (text[pos] != '.' || pos + 1 >= text.size()) return false;
        // Fractions of a second: milliseconds from the first three digits.
        int scale = 100;
        for (size_t i = pos + 1; i < text.size(); ++i) {
          if (text[i] < '0' || text[i] > '9') return false;
          ms += (text[i] - '0') * scale;
          scale /= 10;
        }
      }
    }
  }
  double date = 0;
  if (!automation::TryEncodeDate(y, m, d, date) || !automation::IsValidTime(hh, mm, ss, ms))
    return false;
  // For a negative date number the time is subtracted rather than added, so the fractional part's
  // size is the encoded time in both cases.
  day = date + (date < 0 ? -1 : 1) * automation::EncodeTime(hh, mm, ss, ms);
  return true;
}

// Qt dates go through DayOf, and Double, Float, Int and LongLong are taken as day numbers as they
// are. Any other type is read as text: blank text gives 0, and text that ParseDateTimeText refuses
// throws.
double DateTimeOf(const QVariant& value, int codePage) {
  if (!value.isValid() || value.isNull()) return 0;
  switch (value.metaType().id()) {
    case QMetaType::QDate:
      return DayOf(value.toDate(), QTime());
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      return DayOf(dt.date(), dt.time());
    }
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
      return value.toDouble();
    default:
      break;
  }
  const std::string text = TextOf(value, codePage);
  if (text.find_first_not_of(' ') == std::string::npos) return 0;
  double day = 0;
  if (!ParseDateTimeText(text, day)) throw Error("'" + text + "' is not a valid date and time");
  return day;
}

}  // namespace db::detail
