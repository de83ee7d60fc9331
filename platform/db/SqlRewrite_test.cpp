/*
 * Checks the tokenizer, the SQLite rewriting, the parameter renaming and the script splitting
 * against fixed inputs and their exact expected texts. A local resolver gives each kind of answer
 * a SchemaResolver can give, so one table covers the "name..table" cases. Each table test loops
 * over its cases and streams the input after a failed expectation, so the report names the case
 * that broke.
 */
#include "db/SqlRewrite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Maps QRNSYS to "main", NOWHERE to "" (so "NOWHERE..T" is left as written) and keeps any other
// name, so "OTHER..[TMCMD]" becomes "OTHER.[TMCMD]".
std::string Resolve(std::string_view name) {
  if (name == "QRNSYS") return "main";
  if (name == "NOWHERE") return "";
  return std::string(name);
}

std::string Rewrite(std::string_view sql) {
  return db::RewriteForSqlite(sql, Resolve);
}

// The CHAR(n) expectations append printf('%n s','') blanks before substr(…,1,n), so shorter text
// is padded and longer text is cut; VARCHAR(n) only cuts. A literal's text is kept even when it
// spells a known form.
TEST(SqlRewrite, RewritesTheFormsThisSystemSends) {
  const struct {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"SELECT ISNULL(MD007, '') MD007 FROM T", "SELECT IFNULL(MD007, '') MD007 FROM T"},
      {"select isnull (a,b)", "select IFNULL (a,b)"},
      {" SELECT GETDATE() DATEX ",
       " SELECT strftime('%Y-%m-%d %H:%M:%f','now','localtime') DATEX "},
      {"SELECT getdate( )", "SELECT strftime('%Y-%m-%d %H:%M:%f','now','localtime')"},
      {"CAST(MAX(TC001) AS BIGINT)", "CAST(MAX(TC001) AS INTEGER)"},
      {"CONVERT(CHAR(14), x)", "substr(CAST((x) AS TEXT)||printf('%14s',''),1,14)"},
      {"CONVERT(VARCHAR(3), x)", "substr(CAST((x) AS TEXT),1,3)"},
      {"CONVERT(CHAR(8), GETDATE(), 112)",
       "substr(strftime('%Y%m%d',strftime('%Y-%m-%d "
       "%H:%M:%f','now','localtime'))||printf('%8s',''),1,8)"},
      // Forms nested in each other, as the numbering query writes them.
      {"CONVERT(CHAR(14), CAST(MAX(TC001) AS BIGINT) + 1)",
       "substr(CAST((CAST(MAX(TC001) AS INTEGER) + 1) AS TEXT)||printf('%14s',''),1,14)"},
      {"FROM QRNSYS..TMCMD LEFT JOIN QRNSYS..TMCMC ON", "FROM main.TMCMD LEFT JOIN main.TMCMC ON"},
      {"FROM OTHER..[TMCMD]", "FROM OTHER.[TMCMD]"},
      {"FROM [QRNSYS]..TMCMD", "FROM main.TMCMD"},
      {"SELECT N'ISNULL(', n'x''y'", "SELECT 'ISNULL(', 'x''y'"},
  };
  for (const auto& c : cases) EXPECT_EQ(Rewrite(c.sql), c.expected) << c.sql;
}

// Near misses of the known forms must pass unchanged: CONVERT without a length, the unknown style
// 999, ISNULL after a dot or without parentheses, GETDATE with an argument, a dot pair split by a
// blank, and an unclosed literal running to the end.
TEST(SqlRewrite, LeavesLiteralsQuotedNamesCommentsAndUnknownFormsAlone) {
  const char* unchanged[] = {
      "SELECT 'ISNULL(a, b)' X",
      "SELECT 'it''s QRNSYS..TMCMD and GETDATE()' X",
      "SELECT \"ISNULL(\" FROM [x..y]",
      "SELECT [GETDATE()] FROM T",
      "SELECT 1 -- ISNULL(a, b) QRNSYS..T\n",
      "SELECT 1 /* CAST(x AS BIGINT) */",
      "SELECT CONVERT(INT, x), CONVERT(CHAR, x), CAST(x AS INT), DATEADD(day, 1, d)",
      "SELECT CONVERT(CHAR(8), d, 999)",
      "SELECT T.ISNULL(a) FROM T",
      "SELECT ISNULL FROM T",
      "SELECT GETDATE(1)",
      "SELECT 'unclosed ISNULL(",
      "SELECT QRNSYS. .T, QRNSYS.T",
      "FROM NOWHERE..T",
  };
  for (const char* sql : unchanged) EXPECT_EQ(Rewrite(sql), sql) << sql;
}

TEST(SqlRewrite, WithoutAResolverADatabaseNameBecomesTheSchema) {
  EXPECT_EQ(db::RewriteForSqlite("FROM SYSDB..TMCMD"), "FROM SYSDB.TMCMD");
}

// Space tokens are dropped from the kinds, so the expected list shows that "d""e" stays one
// QuotedName, 'it''s' one String and 1.5e3 one Number.
TEST(SqlRewrite, TokensGiveTheTextBackAndKeepLiteralsWhole) {
  const std::string sql =
      "SELECT a,[b c],\"d\"\"e\" FROM t WHERE x = 'it''s' AND y = :P1 -- end\n/* c */ 1.5e3";
  std::string joined;
  std::vector<db::SqlToken::Kind> kinds;
  for (const db::SqlToken& token : db::TokenizeSql(sql)) {
    joined += token.text;
    if (token.kind != db::SqlToken::Space) kinds.push_back(token.kind);
  }
  EXPECT_EQ(joined, sql);
  using K = db::SqlToken;
  const std::vector<db::SqlToken::Kind> expected = {
      K::Word,   K::Word,      K::Symbol,  K::QuotedName, K::Symbol, K::QuotedName, K::Word,
      K::Word,   K::Word,      K::Word,    K::Symbol,     K::String, K::Word,       K::Word,
      K::Symbol, K::Parameter, K::Comment, K::Comment,    K::Number};
  EXPECT_EQ(kinds, expected);
}

// ':NOT' in a literal and [:x] in brackets stay, "b::int" yields no parameter, and a repeated
// :TC001 gives two names, one per "?", with case kept.
TEST(SqlRewrite, NamedParametersBecomePositional) {
  std::vector<std::string> names;
  EXPECT_EQ(
      db::ToPositionalParameters(
          "VALUES (:TC001, :tc002,:FLAG) WHERE a = ':NOT' AND b::int = :TC001 AND [:x] = 1", names),
      "VALUES (?, ?,?) WHERE a = ':NOT' AND b::int = ? AND [:x] = 1");
  EXPECT_EQ(names, (std::vector<std::string>{"TC001", "tc002", "FLAG", "TC001"}));
}

TEST(SqlRewrite, ScriptsSplitAtSemicolonsOutsideLiterals) {
  const auto statements = db::SplitSqlScript(
      "-- header\nCREATE TABLE A (X INT);\n\nINSERT INTO A VALUES ('a;b'); /* c; */ ;\n"
      "INSERT INTO A VALUES (2)");
  EXPECT_EQ(statements,
            (std::vector<std::string>{"CREATE TABLE A (X INT)", "INSERT INTO A VALUES ('a;b')",
                                      "INSERT INTO A VALUES (2)"}));
}

}  // namespace
