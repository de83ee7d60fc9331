// A demo ERP database of the test's own: a fresh SQLite file made from data/erp in a folder that
// goes when the object does. Its system database name is "QRNSYS".
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "db/Connection.h"
#include "db/ErpDatabase.h"

namespace batchtest {

class ErpTestDatabase {
 public:
  // withSeed: the demo rows too; otherwise the tables only.
  explicit ErpTestDatabase(bool withSeed = true) {
    const char* build = std::getenv("QZLB27_BUILD_DIR");
    const std::filesystem::path root =
        std::filesystem::path(build && *build ? build : "/tmp") / "batch-erp";
    std::filesystem::create_directories(root);
    std::string pattern = (root / "erp-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::filesystem::filesystem_error("cannot make a database folder", root,
                                              std::error_code(errno, std::generic_category()));
    }
    folder_ = pattern;
    file_ = (folder_ / "QRNSYS.db").string();
    if (withSeed) {
      db::CreateErpDatabase(file_);
    } else {
      db::CreateErpSchema(file_);
    }
  }
  ~ErpTestDatabase() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ErpTestDatabase(const ErpTestDatabase&) = delete;
  ErpTestDatabase& operator=(const ErpTestDatabase&) = delete;

  const std::string& File() const { return file_; }
  std::string ConnectionString() const { return db::SqliteConnectionString(file_); }
  static std::string SystemDbName() { return db::kErpSystemDbName; }
  // A connection of the test's own (texts in code page 936).
  db::Connection Open() const { return db::Connection(ConnectionString()); }

 private:
  std::filesystem::path folder_;
  std::string file_;
};

}  // namespace batchtest
