// The demo ERP database: the schema and seed scripts of data/erp (built into this library) and
// the function that makes a fresh SQLite file from them. The command `qzlb27-erpdb`, the tests of
// every layer that needs a database, the demo and the end-to-end tests all call it.
//
// The file holds the system database and the data of the two demo companies in one: its name
// without the extension is the system database name that statements write as "name..table"
// (the demo uses "QRNSYS.db", so SystemDbName "QRNSYS"). Texts are stored as UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "db/Connection.h"

namespace db {

// Names the demo data is made of, for tests and the demo set-up.
inline constexpr const char* kErpSystemDbName = "QRNSYS";
inline constexpr const char* kErpCompany1 = "DEMO";   // 示范电子股份有限公司 (CHS)
inline constexpr const char* kErpCompany2 = "DEMO2";  // 示範精密工業股份有限公司 (CHT)

// Creates the demo database in `file` (an existing file of that name is replaced): the schema,
// then the seed. Error naming the script and the statement with the driver's text when a
// statement fails; the partly written file is then removed.
void CreateErpDatabase(const std::string& file);

// The same with the schema only (no rows): for tests that fill their own.
void CreateErpSchema(const std::string& file);

// Runs the statements of a script (split with SplitSqlScript) in one transaction on the
// connection, the text in the connection's code page (the built-in scripts are UTF-8:
// CreateErpDatabase opens its connection with "CodePage=65001"). Error "<statement>: <driver
// text>" for the first that fails (nothing of the script stays then).
void RunSqlScript(Connection& connection, std::string_view script);

// The built-in scripts, UTF-8: "schema" and "seed"; "" for another name.
std::string ErpScript(std::string_view name);

// The text of a message of the built-in message catalogue (the ADMMS rows of the seed) in a
// language ("CHS", "CHT", "ENG"; the Simplified Chinese text when that language has none), as
// 8-bit text of code page 936; "" when the catalogue has no such message. For a program whose own
// catalogue lies in a database it cannot reach: it can still say so in the user's words.
std::string BuiltInMessageText(std::string_view type, std::string_view number,
                               std::string_view language);

// The catalogue's message E 000007 for a database that could not be opened, in a language of
// the built-in catalogue: it names the server (OpenError::Server, else `fallbackPlace`) and the
// driver's reason. 8-bit text of code page 936.
inline constexpr const char* kUnreachableServerMessage = "000007";
std::string UnreachableServerText(const OpenError& error, std::string_view language,
                                  std::string_view fallbackPlace = {});
// The text a program reports for a failure: UnreachableServerText for an OpenError, what()
// otherwise.
std::string FailureText(const std::exception& error, std::string_view language);

}  // namespace db
