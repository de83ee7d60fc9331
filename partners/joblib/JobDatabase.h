// JobDatabase: the main database of the server configuration, as the job library opens it.
//
// The server reader of the support library (TVarnelIniS: registry key
// HKEY_LOCAL_MACHINE\Software\QRN\Varnel "ServerPath", file "VarnelS.ini", section
// "DBE Setting") gives the main database's row of DBSettings: alias, user, password (already
// decoded with DecodeSQLSa from the key "XXXXXX"), type, database name, server name. By type:
//
//   SQLITE   a SQLite file: "MainDBName" is the file, a relative name below ServerPath;
//            "Driver=SQLite;Database=<file>"
//   MSSQL    SQL Server through ODBC with FreeTDS:
//            "Driver=FreeTDS;Server=<MainServerName>;Database=<MainDBName>;UID=<user>;PWD=<pwd>"
//   other    the ODBC data source named by "MainAlias": "DSN=<alias>;UID=<user>;PWD=<pwd>"
//
// Types are compared without regard to case; a value holding ";", "{", "}" or blanks at an end
// is written in braces.
#pragma once

#include <string>

class TVarnelIniS;

namespace joblib {

// The connection string of the main database; "" when the configuration could not be read or
// names no database.
std::string MainConnectionString(const TVarnelIniS& Configuration);

}  // namespace joblib
