#include "db/ErpDatabase.h"

#include <QFile>
#include <cstdio>

#include "db/SqlRewrite.h"
#include "db/Values.h"

namespace db {

namespace {

void RemoveDatabaseFile(const std::string& file) {
  std::remove(file.c_str());
  std::remove((file + "-journal").c_str());
  std::remove((file + "-wal").c_str());
  std::remove((file + "-shm").c_str());
}

void CreateFromScripts(const std::string& file, bool withSeed) {
  RemoveDatabaseFile(file);
  try {
    Connection connection(SqliteConnectionString(file) + ";CodePage=65001");
    for (const char* name : {"schema", "seed"}) {
      if (!withSeed && std::string_view(name) == "seed") break;
      const std::string script = ErpScript(name);
      if (script.empty())
        throw Error(std::string("The built-in script ") + name + ".sql is missing");
      try {
        RunSqlScript(connection, script);
      } catch (const Error& e) {
        throw Error(std::string(name) + ".sql: " + e.what(), e.NativeCode());
      }
    }
  } catch (...) {
    RemoveDatabaseFile(file);
    throw;
  }
}

}  // namespace

std::string ErpScript(std::string_view name) {
  QFile resource(QStringLiteral(":/erp/%1.sql")
                     .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
  if (!resource.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = resource.readAll();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void RunSqlScript(Connection& connection, std::string_view script) {
  const int codePage = connection.CodePage();
  const QByteArray utf8 = detail::ToQString(script, codePage).toUtf8();
  const std::vector<std::string> statements =
      SplitSqlScript(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  Transaction transaction(connection);
  for (const std::string& statement : statements) {
    const std::string text = detail::FromQString(
        QString::fromUtf8(statement.data(), static_cast<qsizetype>(statement.size())), codePage);
    try {
      connection.Execute(text);
    } catch (const Error& e) {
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
