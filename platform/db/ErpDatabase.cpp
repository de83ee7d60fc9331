/*
 * Builds SQLite ERP databases from SQL scripts stored as Qt resources, runs such scripts in one
 * transaction, and looks up message texts in the seed script's ADMMS inserts. CreateFromScripts
 * wipes the file and its journal, WAL and shared-memory companions, then runs schema.sql and
 * optionally seed.sql through RunSqlScript on a UTF-8 connection. It deletes the half-built file
 * on any failure. Message lookup scans the seed script itself, so it needs no database;
 * UnreachableServerText and FailureText use it to word a failure to connect.
 */
#include "db/ErpDatabase.h"

#include <QFile>
#include <cstdio>

#include "db/SqlRewrite.h"
#include "os/AsciiCase.h"
#include "os/CodePage.h"
#include "db/Values.h"

namespace db {

namespace {

void RemoveDatabaseFile(const std::string& file) {
  // std::remove's result is ignored, so absent companion files do no harm.
  std::remove(file.c_str());
  std::remove((file + "-journal").c_str());
  std::remove((file + "-wal").c_str());
  std::remove((file + "-shm").c_str());
}

void CreateFromScripts(const std::string& file, bool withSeed) {
  RemoveDatabaseFile(file);
  try {
    // Code page 65001 lets the resource's UTF-8 bytes pass through RunSqlScript's conversions
    // unchanged.
    Connection connection(SqliteConnectionString(file) + ";CodePage=65001");
    for (const char* name : {"schema", "seed"}) {
      // Only the seed step is skipped; schema always runs first.
      if (!withSeed && std::string_view(name) == "seed") break;
      const std::string script = ErpScript(name);
      if (script.empty())
        throw Error(std::string("The built-in script ") + name + ".sql is missing");
      try {
        RunSqlScript(connection, script);
      } catch (const Error& e) {
        // Prefixes the script name and keeps the engine's native code.
        throw Error(std::string(name) + ".sql: " + e.what(), e.NativeCode());
      }
    }
  } catch (...) {
    // catch (...) covers any exception type, so a failed build never leaves a partial file.
    RemoveDatabaseFile(file);
    throw;
  }
}

}  // namespace

std::string ErpScript(std::string_view name) {
  QFile resource(QStringLiteral(":/erp/%1.sql")
                     .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
  // An absent resource yields an empty string, which CreateFromScripts turns into an error.
  if (!resource.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = resource.readAll();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

namespace {

// The quoted literals of a statement's VALUES list, in order ('' inside one is a quote).
std::vector<std::string> ValueLiterals(std::string_view statement) {
  std::vector<std::string> literals;
  // Scanning starts at the first "VALUES", and an unterminated literal runs to the end of the
  // text. For example, VALUES ('E', '12', 'CHS', 'it''s') gives E, 12, CHS and it's.
  const size_t values = statement.find("VALUES");
  if (values == std::string_view::npos) return literals;
  for (size_t i = values; i < statement.size(); ++i) {
    if (statement[i] != '\'') continue;
    std::string literal;
    for (++i; i < statement.size(); ++i) {
      if (statement[i] == '\'') {
        if (i + 1 < statement.size() && statement[i + 1] == '\'') {
          literal += '\'';
          ++i;
          continue;
        }
        break;
      }
      literal += statement[i];
    }
    literals.push_back(std::move(literal));
  }
  return literals;
}

}  // namespace

std::string BuiltInMessageText(std::string_view type, std::string_view number,
                               std::string_view language) {
  std::string found, simplified;
  // Each ADMMS row matching the type in any case and the number exactly is checked. A match on the
  // requested language wins, otherwise the CHS text is used, and a later match overwrites an
  // earlier one.
  for (const std::string& statement : SplitSqlScript(ErpScript("seed"))) {
    if (statement.find("INSERT INTO ADMMS") == std::string::npos) continue;
    const std::vector<std::string> v = ValueLiterals(statement);
    if (v.size() < 4 || !os::SameText(v[0], type) || v[1] != number) continue;
    if (os::SameText(v[2], language)) found = v[3];
    if (v[2] == "CHS") simplified = v[3];
  }
  const std::string& text = found.empty() ? simplified : found;
  // Seed text is UTF-8 and is returned as GBK.
  return os::WideToAnsi(os::Utf8ToWide(text), os::CP_GBK);
}

std::string UnreachableServerText(const OpenError& error, std::string_view language,
                                  std::string_view fallbackPlace) {
  // Trailing spaces and control characters such as line ends are trimmed from the reason.
  std::string reason = error.what();
  while (!reason.empty() && static_cast<unsigned char>(reason.back()) <= ' ') reason.pop_back();
  const std::string place = error.Server().empty() ? std::string(fallbackPlace) : error.Server();
  std::string text = BuiltInMessageText("E", kUnreachableServerMessage, language);
  // With no catalogue text, the result is just "place: reason".
  if (text.empty()) return place + ": " + reason;
  // The catalogue's placeholders are "%s", filled in order.
  for (const std::string* value : {&place, static_cast<const std::string*>(&reason)}) {
    // Place fills the first "%s" and reason the second; a value with no placeholder left is
    // dropped.
    const size_t at = text.find("%s");
    if (at == std::string::npos) break;
    text.replace(at, 2, *value);
  }
  return text;
}

std::string FailureText(const std::exception& error, std::string_view language) {
  if (const auto* open = dynamic_cast<const OpenError*>(&error))
    return UnreachableServerText(*open, language);
  return error.what();
}

void RunSqlScript(Connection& connection, std::string_view script) {
  const int codePage = connection.CodePage();
  // The script is decoded from the connection's code page and split as UTF-8, then each statement
  // is converted back to that code page before it runs.
  const QByteArray utf8 = detail::ToQString(script, codePage).toUtf8();
  const std::vector<std::string> statements =
      SplitSqlScript(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  // All statements share one transaction, so a failing one undoes everything the script did before
  // it.
  Transaction transaction(connection);
  for (const std::string& statement : statements) {
    const std::string text = detail::FromQString(
        QString::fromUtf8(statement.data(), static_cast<qsizetype>(statement.size())), codePage);
    try {
      connection.Execute(text);
    } catch (const Error& e) {
      // Prefixes the failing statement's text and keeps the engine's native code.
      throw Error(text + ": " + e.what(), e.NativeCode());
    }
  }
  transaction.Commit();
}

void CreateErpDatabase(const std::string& file) {
  CreateFromScripts(file, true);
}

void CreateErpSchema(const std::string& file) {
  CreateFromScripts(file, false);
}

}  // namespace db
