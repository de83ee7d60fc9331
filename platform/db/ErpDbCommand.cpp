// qzlb27-erpdb: creates a fresh demo ERP database file from the built-in schema and seed.
//
//   qzlb27-erpdb [--schema-only] <file>
//
// An existing file of that name is replaced. Prints the connection string of the new database
// on success; on failure prints the error and exits with 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "db/ErpDatabase.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qzlb27-erpdb [--schema-only] <file>\n"
               "Creates a fresh demo ERP database (SQLite) in <file>, replacing it.\n"
               "The file name without its extension is the system database name (QRNSYS.db for\n"
               "the demo's QRNSYS).\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool schemaOnly = false;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--schema-only") == 0) {
      schemaOnly = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage();
      return 0;
    } else if (argv[i][0] == '-' || !file.empty()) {
      return Usage();
    } else {
      file = argv[i];
    }
  }
  if (file.empty()) return Usage();
  try {
    if (schemaOnly)
      db::CreateErpSchema(file);
    else
      db::CreateErpDatabase(file);
  } catch (const db::Error& e) {
    std::fprintf(stderr, "qzlb27-erpdb: %s\n", e.what());
    return 1;
  }
  std::printf("%s\n", db::SqliteConnectionString(file).c_str());
  return 0;
}
