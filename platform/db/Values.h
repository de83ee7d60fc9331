// Values between Qt SQL and the callers of this layer: shared by the statements and the form
// components. Not for other folders.
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <string>
#include <string_view>

#include "automation/Variant.h"

namespace db {
class Statement;
}

namespace db::detail {

// The current row's value of field `index` as the driver gave it (Error "No current row" when
// there is none); for the form components, which keep the rows of a query.
struct StatementAccess {
  static QVariant RawValue(const Statement& statement, int index);
};

// 8-bit text in `codePage` to Qt's text and back (ASCII takes a short way).
QString ToQString(std::string_view text, int codePage);
std::string FromQString(const QString& text, int codePage);

// A caller's value as Qt binds it; `sqliteDates` writes dates as text "YYYY-MM-DD hh:nn:ss.zzz"
// (what GETDATE() gives on SQLite) instead of a date-time. Throws db::Error for a value that
// cannot be bound (arrays, objects); the caller checks for empty values first.
QVariant ToQVariant(const automation::Variant& value, int codePage, bool sqliteDates);

// A value read from the database, as the readers of Connection.h describe.
automation::Variant ToVariant(const QVariant& value, int codePage);
std::string TextOf(const QVariant& value, int codePage);
std::int64_t Int64Of(const QVariant& value, int codePage);
double FloatOf(const QVariant& value, int codePage);
double DateTimeOf(const QVariant& value, int codePage);

// Day number of a text "YYYY-MM-DD[ hh:nn[:ss[.zzz]]]" (also with "/" or "T", or "YYYYMMDD");
// false when the text is none of these.
bool ParseDateTimeText(std::string_view text, double& day);

}  // namespace db::detail
