/*
 * Builds the connection string of the main database from the first row of the server
 * configuration's DBSettings array. The alias, type, name and server are trimmed, the type is
 * upper-cased, and the type picks one of three shapes: a SQLite file resolved against ServerPath,
 * a FreeTDS server, or a named data source. Every value passes through Pair, which wraps it in
 * braces when it needs them.
 */
#include "JobDatabase.h"

#include "support/VarnelIni.h"

namespace joblib {

namespace {

// Only ASCII a-z change; bytes of 0x80 and above pass through untouched.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Every byte up to and including a space counts as a blank, control characters too; an all-blank
// text gives "".
std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

// key=value; with the value in braces when it would end the pair early or lose its blanks.
std::string Pair(const std::string& key, const std::string& value) {
  // "se;cret" gives "PWD={se;cret};", and " x" differs from its trimmed form, so it is braced as
  // well.
  if (value.find_first_of(";{}") == std::string::npos && value == Trimmed(value)) {
    return key + "=" + value + ";";
  }
  return key + "={" + value + "};";
}

}  // namespace

std::string MainConnectionString(const TVarnelIniS& Configuration) {
  if (!Configuration.ReadSucceeded || !Configuration.DBSettings.IsArray()) return {};
  const automation::Variant& settings = Configuration.DBSettings;
  auto cell = [&](int column) { return settings.ElementAt(0, column).AsAnsi(); };
  const std::string alias = Trimmed(cell(0));
  // User and password are not trimmed, so their blanks survive; Pair then braces them.
  const std::string user = cell(1);
  const std::string password = cell(2);
  const std::string type = Upper(Trimmed(cell(3)));
  const std::string name = Trimmed(cell(4));
  const std::string server = Trimmed(cell(5));

  // A SQLite string never carries UID or PWD.
  if (type == "SQLITE") {
    if (name.empty()) return {};
    return "Driver=SQLite;" + Pair("Database", ResolvePath(name, Configuration.ServerPath));
  }
  std::string text;
  if (type == "MSSQL") {
    // Either the server or the database name alone is enough.
    if (server.empty() && name.empty()) return {};
    text = "Driver=FreeTDS;" + Pair("Server", server) + Pair("Database", name);
  } else {
    // Every other type, an empty one included, names an ODBC data source and needs the alias.
    if (alias.empty()) return {};
    text = Pair("DSN", alias);
  }
  if (!user.empty()) text += Pair("UID", user);
  if (!password.empty()) text += Pair("PWD", password);
  return text;
}

}  // namespace joblib
