// T-SQL for SQLite: the tokenizer and the rewriting that db::Connection applies to every
// statement sent to a SQLite database. Callers of the layer never need this header; tests and the
// benchmark do.
//
// The rewriting knows the forms this system sends and nothing more:
//   ISNULL(a, b)             IFNULL(a, b)
//   GETDATE()                the local time with milliseconds, "YYYY-MM-DD hh:nn:ss.zzz"
//   CONVERT(CHAR(n), x)      x as text, blank-padded (or cut) to n characters
//   CONVERT(VARCHAR(n), x)   x as text, cut to n characters
//   CAST(x AS BIGINT)        CAST(x AS INTEGER)
//   N'text'                  'text'
//   CONVERT(CHAR(n), d, 112) and the styles 111, 23, 108, 120, 121 of a date-time d: its text
//   name..table              schema.table, the schema given by the caller's resolver
// Function names are matched without regard to case. Text inside string literals ('it''s'),
// quoted names ("x", [x]) and comments is never touched; a form it does not know passes unchanged,
// so SQLite's own error reaches the caller.
//
// All texts here are UTF-8 (the connection converts 8-bit texts before), so no byte of a
// two-byte character can be taken for a quote or a bracket.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace db {

struct SqlToken {
  enum Kind {
    Word,        // a name or keyword: letters, digits, _, $, # and any non-ASCII character
    QuotedName,  // "x" or [x], quotes included
    String,      // 'it''s' or N'x', quotes included (an unclosed literal runs to the end)
    Number,      // 12, 1.5
    Parameter,   // :NAME (text includes the colon)
    Space,       // blanks and line ends
    Comment,     // -- to the line end, or /* ... */
    Symbol,      // any other single character: ( ) , . ; + - * = < > ...
  };
  Kind kind;
  std::string_view text;
};

// Splits `sql` into tokens; concatenating their texts gives `sql` back exactly.
std::vector<SqlToken> TokenizeSql(std::string_view sql);

// Answers the SQLite schema under which a database named in "name..table" is reached ("main"
// for the connection's own database), or "" to leave the name unchanged (SQLite then reports it).
using SchemaResolver = std::function<std::string(std::string_view databaseName)>;

// `sql` rewritten for SQLite (see the header comment). Without a resolver "name..table" becomes
// "name.table".
std::string RewriteForSqlite(std::string_view sql, const SchemaResolver& resolveSchema = {});

// `sql` with every named parameter (":NAME" outside literals, names and comments) replaced by
// "?"; `names` receives the names without the colon in order of appearance, one per "?".
std::string ToPositionalParameters(std::string_view sql, std::vector<std::string>& names);

// The statements of a script, split at ";" outside literals, names and comments; blank statements
// and comment-only statements are left out.
std::vector<std::string> SplitSqlScript(std::string_view script);

}  // namespace db
