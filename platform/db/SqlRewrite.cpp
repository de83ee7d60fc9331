/*
 * Cuts SQL text into tokens and builds three results from them: a SQLite form of statements
 * written with ISNULL, GETDATE, CAST … AS BIGINT, CONVERT and db..table, the parameter names with
 * '?' placeholders, and the statements of a script. TokenizeSql is the shared first step. Each
 * token is a view into the caller's text, and the token texts laid end to end give back the input.
 * Rewriter works on that vector by index and calls Emit recursively for the arguments it reshapes,
 * copying every token it does not recognise unchanged. The views, and so the tokens, are valid
 * only while the source text lives.
 */
#include "db/SqlRewrite.h"

#include <cstddef>
#include <string>

namespace db {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// The checks are ASCII-only, so the user's locale never changes how text is tokenized.
bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Characters of names: any byte of a UTF-8 multi-byte character counts as a letter.
bool IsWordStart(char c) {
  // Every byte of 0x80 or above counts as a letter, so a name written in a multi-byte encoding
  // stays a single Word token.
  return IsAsciiLetter(c) || c == '_' || c == '@' || c == '#' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool IsWordChar(char c) {
  return IsWordStart(c) || IsDigit(c) || c == '$';
}

char Upper(char c) {
  // Folds only a to z, independent of locale; other bytes compare exactly.
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// The end of a quoted run starting at `pos` (the opening quote), where the closing quote is
// `close` and a doubled closing quote stands for itself. An unclosed run ends with the text.
size_t QuotedEnd(std::string_view sql, size_t pos, char close) {
  size_t i = pos + 1;
  while (i < sql.size()) {
    if (sql[i] == close) {
      // A doubled closing quote stands for the quote itself, so 'it''s' is one run that ends after
      // the final quote.
      if (i + 1 < sql.size() && sql[i + 1] == close) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

// ---- The rewriter works on the significant tokens (no blanks or comments) of a range, and
// copies everything else as it stands.

class Rewriter {
 public:
  // Only references are kept: the token vector and the resolver must outlive the Rewriter.
  Rewriter(const std::vector<SqlToken>& tokens, const SchemaResolver& resolve)
      : t_(tokens), resolve_(resolve) {}

  // Appends the rewritten form of tokens [begin, end) to `out`.
  void Emit(size_t begin, size_t end, std::string& out) const {
    size_t i = begin;
    while (i < end) {
      const SqlToken& tok = t_[i];
      // Only a word or a quoted name can begin a rewrite; every other token is copied as it
      // stands.
      if (tok.kind == SqlToken::Word) {
        size_t next = 0;
        if (TryFunction(i, end, out, next)) {
          i = next;
          continue;
        }
        if (TryDatabaseTable(i, end, out, next)) {
          i = next;
          continue;
        }
      } else if (tok.kind == SqlToken::QuotedName) {
        size_t next = 0;
        if (TryDatabaseTable(i, end, out, next)) {
          i = next;
          continue;
        }
      } else if (tok.kind == SqlToken::String && tok.text.front() != '\'') {
        // N'text': SQLite's texts are Unicode already.
        out.append(tok.text.substr(1));
        ++i;
        continue;
      }
      out.append(tok.text);
      ++i;
    }
  }

 private:
  bool Significant(size_t i) const {
    return t_[i].kind != SqlToken::Space && t_[i].kind != SqlToken::Comment;
  }
  // The next significant token at or after `i` (before `end`), or `end`.
  size_t Skip(size_t i, size_t end) const {
    while (i < end && !Significant(i)) ++i;
    return i;
  }
  bool IsSymbol(size_t i, size_t end, char c) const {
    return i < end && t_[i].kind == SqlToken::Symbol && t_[i].text.size() == 1 &&
           t_[i].text[0] == c;
  }
  bool IsWord(size_t i, size_t end, std::string_view word) const {
    return i < end && t_[i].kind == SqlToken::Word && EqualsNoCase(t_[i].text, word);
  }
  // The index of the ")" closing the "(" at `open`, or `end` when it is not closed.
  size_t Closing(size_t open, size_t end) const {
    // Depth counts from the "(" at `open`, so only its matching ")" returns. Parentheses inside
    // strings are not Symbol tokens and never count.
    int depth = 0;
    for (size_t i = open; i < end; ++i) {
      if (t_[i].kind != SqlToken::Symbol) continue;
      if (t_[i].text == "(") ++depth;
      if (t_[i].text == ")" && --depth == 0) return i;
    }
    return end;
  }
  // The first "," at depth 0 in [begin, end), or `end`.
  size_t TopLevelComma(size_t begin, size_t end) const {
    // A comma inside nested parentheses is skipped: in "a(b, c), d" the first comma found is the
    // one before d.
    int depth = 0;
    for (size_t i = begin; i < end; ++i) {
      if (t_[i].kind != SqlToken::Symbol) continue;
      if (t_[i].text == "(") ++depth;
      if (t_[i].text == ")") --depth;
      if (t_[i].text == "," && depth == 0) return i;
    }
    return end;
  }
  // Whether the word at `i` is a qualified name's last part ("x.ISNULL" is a column, not a call).
  bool AfterDot(size_t i) const {
    // Blanks and comments between the word and a preceding "." are skipped, so "x . ISNULL" still
    // counts as a qualified name.
    while (i > 0) {
      --i;
      if (Significant(i)) return t_[i].kind == SqlToken::Symbol && t_[i].text == ".";
    }
    return false;
  }

  bool TryFunction(size_t i, size_t end, std::string& out, size_t& next) const {
    const std::string_view name = t_[i].text;
    // Only names of 4 to 7 characters can match CAST, ISNULL, GETDATE or CONVERT, so other words
    // are rejected before any scan.
    if (name.size() < 4 || name.size() > 7) return false;
    const size_t open = Skip(i + 1, end);
    if (!IsSymbol(open, end, '(') || AfterDot(i)) return false;
    const size_t close = Closing(open, end);
    // A call whose ")" is missing is left as written.
    if (close == end) return false;

    if (EqualsNoCase(name, "ISNULL")) {
      out.append("IFNULL");
      // Only the name is replaced. Resuming at the next token lets the main loop copy the
      // arguments and rewrite any call nested inside them.
      next = i + 1;  // the arguments are rewritten as they come
      return true;
    }
    if (EqualsNoCase(name, "GETDATE")) {
      // GETDATE with anything inside its parentheses is left untouched.
      if (Skip(open + 1, end) != close) return false;
      out.append("strftime('%Y-%m-%d %H:%M:%f','now','localtime')");
      next = close + 1;
      return true;
    }
    if (EqualsNoCase(name, "CAST")) return Cast(open, close, out, next);
    if (EqualsNoCase(name, "CONVERT")) return Convert(open, close, out, next);
    return false;
  }

  // CAST(x AS BIGINT): the AS at depth 0 followed by BIGINT alone.
  bool Cast(size_t open, size_t close, std::string& out, size_t& next) const {
    int depth = 0;
    size_t as = close;
    for (size_t k = open + 1; k < close; ++k) {
      if (t_[k].kind == SqlToken::Symbol && t_[k].text == "(") ++depth;
      if (t_[k].kind == SqlToken::Symbol && t_[k].text == ")") --depth;
      // The loop keeps assigning, so the last AS at depth 0 is the one used.
      if (depth == 0 && IsWord(k, close, "AS")) as = k;
    }
    if (as == close) return false;
    const size_t type = Skip(as + 1, close);
    // Only a bare BIGINT is rewritten; CAST(x AS INT) or CAST(x AS BIGINT NULL) stays as written.
    if (!IsWord(type, close, "BIGINT") || Skip(type + 1, close) != close) return false;
    out.append("CAST(");
    // The emitted range runs up to the type and includes "x AS ", so CAST(MAX(TC001) AS BIGINT)
    // becomes CAST(MAX(TC001) AS INTEGER).
    Emit(open + 1, type, out);
    out.append("INTEGER)");
    next = close + 1;
    return true;
  }

  // CONVERT(CHAR(n), x), CONVERT(VARCHAR(n), x) and the date styles of CONVERT(CHAR(n), x, style).
  bool Convert(size_t open, size_t close, std::string& out, size_t& next) const {
    const size_t type = Skip(open + 1, close);
    const bool fixed = IsWord(type, close, "CHAR") || IsWord(type, close, "NCHAR");
    const bool varying = IsWord(type, close, "VARCHAR") || IsWord(type, close, "NVARCHAR");
    if (!fixed && !varying) return false;
    const size_t lp = Skip(type + 1, close);
    if (!IsSymbol(lp, close, '(')) return false;
    const size_t num = Skip(lp + 1, close);
    if (num >= close || t_[num].kind != SqlToken::Number) return false;
    const size_t rp = Skip(num + 1, close);
    if (!IsSymbol(rp, close, ')')) return false;
    const size_t comma = Skip(rp + 1, close);
    if (!IsSymbol(comma, close, ',')) return false;
    const std::string_view lengthText = t_[num].text;
    for (char c : lengthText)
      if (!IsDigit(c)) return false;
    // At most four digits keeps std::stoi within range, and the next check rejects a length of 0.
    if (lengthText.size() > 4) return false;
    const int length = std::stoi(std::string(lengthText));
    if (length <= 0) return false;

    const size_t valueBegin = Skip(comma + 1, close);
    // valueEnd is either the comma before a style or the closing parenthesis.
    const size_t valueEnd = TopLevelComma(valueBegin, close);
    if (valueBegin >= valueEnd) return false;
    std::string value;
    Emit(valueBegin, valueEnd, value);

    std::string text;  // the value as SQLite text
    if (valueEnd != close) {
      // A style: only the date styles this system writes.
      size_t last = valueEnd;  // the value without the blanks before the comma
      while (last > valueBegin && !Significant(last - 1)) --last;
      value.clear();
      Emit(valueBegin, last, value);
      const size_t style = Skip(valueEnd + 1, close);
      // The style must be a single Number token directly followed by the closing parenthesis.
      if (style >= close || t_[style].kind != SqlToken::Number || Skip(style + 1, close) != close)
        return false;
      const char* format = DateStyle(t_[style].text);
      if (!format) return false;
      text = std::string("strftime('") + format + "'," + value + ")";
    } else {
      text = "CAST((" + value + ") AS TEXT)";
    }
    const std::string n = std::to_string(length);
    if (fixed) {
      // CHAR(n) holds exactly n characters, blank-padded; a NULL stays NULL.
      out.append("substr(" + text + "||printf('%" + n + "s',''),1," + n + ")");
    } else {
      out.append("substr(" + text + ",1," + n + ")");
    }
    next = close + 1;
    return true;
  }

  // Any style not listed makes Convert return false, which leaves the whole CONVERT call as
  // written.
  static const char* DateStyle(std::string_view style) {
    if (style == "112") return "%Y%m%d";
    if (style == "111") return "%Y/%m/%d";
    if (style == "23") return "%Y-%m-%d";
    if (style == "108" || style == "8") return "%H:%M:%S";
    if (style == "120" || style == "20") return "%Y-%m-%d %H:%M:%S";
    if (style == "121" || style == "21") return "%Y-%m-%d %H:%M:%f";
    return nullptr;
  }

  // name..table: a name (word or quoted), two dots, a name, nothing between them.
  bool TryDatabaseTable(size_t i, size_t end, std::string& out, size_t& next) const {
    // Four adjacent tokens are needed with nothing between them: QRNSYS..TMCMD tokenizes as Word,
    // ".", ".", Word.
    if (i + 3 >= end) return false;
    if (!IsSymbol(i + 1, end, '.') || !IsSymbol(i + 2, end, '.')) return false;
    const SqlToken& table = t_[i + 3];
    if (table.kind != SqlToken::Word && table.kind != SqlToken::QuotedName) return false;
    std::string_view database = t_[i].text;
    // A quoted database name loses its delimiters before resolving, so [QRNSYS] and "QRNSYS" both
    // give QRNSYS.
    if (t_[i].kind == SqlToken::QuotedName) database = database.substr(1, database.size() - 2);
    // Without a resolver the name is kept as written. A resolver answering "" leaves the whole
    // prefix untouched, and the output then has a single dot.
    std::string schema = resolve_ ? resolve_(database) : std::string(t_[i].text);
    if (schema.empty()) return false;
    out.append(schema);
    out.push_back('.');
    out.append(table.text);
    next = i + 4;
    return true;
  }

  const std::vector<SqlToken>& t_;
  const SchemaResolver& resolve_;
};

}  // namespace

std::vector<SqlToken> TokenizeSql(std::string_view sql) {
  std::vector<SqlToken> tokens;
  tokens.reserve(sql.size() / 3 + 1);
  size_t i = 0;
  const size_t n = sql.size();
  // add cuts the token from the current position to `end` and moves the position there, so no
  // character is skipped or repeated.
  auto add = [&](SqlToken::Kind kind, size_t end) {
    tokens.push_back({kind, sql.substr(i, end - i)});
    i = end;
  };
  while (i < n) {
    const char c = sql[i];
    if (IsSpace(c)) {
      size_t e = i + 1;
      while (e < n && IsSpace(sql[e])) ++e;
      add(SqlToken::Space, e);
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      const size_t nl = sql.find('\n', i);
      // A "--" comment stops before the newline, and the newline starts the next Space token.
      // Without a newline the comment runs to the end.
      add(SqlToken::Comment, nl == std::string_view::npos ? n : nl);
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t close = sql.find("*/", i + 2);
      // An unclosed block comment swallows the rest of the text.
      add(SqlToken::Comment, close == std::string_view::npos ? n : close + 2);
    } else if (c == '\'') {
      add(SqlToken::String, QuotedEnd(sql, i, '\''));
    } else if ((c == 'N' || c == 'n') && i + 1 < n && sql[i + 1] == '\'') {
      // The N stays part of the String token; the quoted run is measured from the quote that
      // follows it.
      add(SqlToken::String, QuotedEnd(sql, i + 1, '\''));
    } else if (c == '"') {
      add(SqlToken::QuotedName, QuotedEnd(sql, i, '"'));
    } else if (c == '[') {
      add(SqlToken::QuotedName, QuotedEnd(sql, i, ']'));
    } else if (c == ':' && i + 1 < n && (IsAsciiLetter(sql[i + 1]) || sql[i + 1] == '_') &&
               !(i > 0 && sql[i - 1] == ':')) {
      size_t e = i + 2;
      while (e < n && (IsAsciiLetter(sql[e]) || IsDigit(sql[e]) || sql[e] == '_')) ++e;
      add(SqlToken::Parameter, e);
    } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(sql[i + 1]))) {
      size_t e = i + 1;
      while (e < n && (IsDigit(sql[e]) || sql[e] == '.')) ++e;
      // An exponent is taken only when digits follow, so in "1e" the e is not part of the
      // exponent.
      if (e < n && (sql[e] == 'e' || sql[e] == 'E')) {
        size_t k = e + 1;
        if (k < n && (sql[k] == '+' || sql[k] == '-')) ++k;
        if (k < n && IsDigit(sql[k])) {
          e = k;
          while (e < n && IsDigit(sql[e])) ++e;
        }
      }
      // Hexadecimal and other number-like words (0x1F) stay one token.
      while (e < n && IsWordChar(sql[e])) ++e;
      add(SqlToken::Number, e);
    } else if (IsWordStart(c)) {
      size_t e = i + 1;
      while (e < n && IsWordChar(sql[e])) ++e;
      add(SqlToken::Word, e);
    } else {
      // Every other byte is its own Symbol, so ".." gives two "." tokens and "<>" gives two
      // tokens.
      add(SqlToken::Symbol, i + 1);
    }
  }
  return tokens;
}

std::string RewriteForSqlite(std::string_view sql, const SchemaResolver& resolveSchema) {
  const std::vector<SqlToken> tokens = TokenizeSql(sql);
  std::string out;
  out.reserve(sql.size() + 16);
  Rewriter(tokens, resolveSchema).Emit(0, tokens.size(), out);
  return out;
}

std::string ToPositionalParameters(std::string_view sql, std::vector<std::string>& names) {
  names.clear();
  std::string out;
  out.reserve(sql.size());
  for (const SqlToken& tok : TokenizeSql(sql)) {
    if (tok.kind == SqlToken::Parameter) {
      // Each occurrence is recorded, repeats included, so the names line up with the '?'
      // placeholders one for one. Text inside strings and comments is never a Parameter token.
      names.emplace_back(tok.text.substr(1));
      out.push_back('?');
    } else {
      out.append(tok.text);
    }
  }
  return out;
}

std::vector<std::string> SplitSqlScript(std::string_view script) {
  std::vector<std::string> statements;
  std::string current;
  bool meaningful = false;
  auto flush = [&] {
    // A statement that held only blanks or comments is dropped, so ";;" adds nothing.
    if (meaningful) statements.push_back(current);
    current.clear();
    meaningful = false;
  };
  for (const SqlToken& tok : TokenizeSql(script)) {
    if (tok.kind == SqlToken::Symbol && tok.text == ";") {
      flush();
      continue;
    }
    if (tok.kind == SqlToken::Comment) continue;
    // Leading blanks are dropped, and comments are dropped anywhere, including inside a statement.
    if (tok.kind == SqlToken::Space && !meaningful) continue;
    if (tok.kind != SqlToken::Space) meaningful = true;
    current.append(tok.text);
  }
  flush();
  // Trailing blanks of each statement.
  for (std::string& s : statements) {
    while (!s.empty() && IsSpace(s.back())) s.pop_back();
  }
  return statements;
}

}  // namespace db
