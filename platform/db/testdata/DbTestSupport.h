// Helpers of the database tests: a fresh folder per test, GBK texts written in UTF-8 source, the
// SQLite ODBC driver's library, and the C library's character locale of a test.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <string_view>

#include "os/CodePage.h"

namespace dbtest {

// GBK bytes of a text (the module's 8-bit texts).
inline std::string Gbk(std::u16string_view text) {
  return os::WideToAnsi(text, os::CP_GBK);
}
inline std::string Utf8(std::u16string_view text) {
  return os::WideToUtf8(text);
}

// A folder of its own for the running test, emptied first, below the build folder's tmp.
inline std::string TestFolder() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  const std::filesystem::path folder =
      std::filesystem::path(QZLB27_BUILD_DIR) / "tmp" / "db_tests" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

// The SQLite 3 ODBC driver of unixODBC (Debian libsqliteodbc), named by its library path so that
// no odbcinst.ini of the system is needed; "" when it is not installed.
inline std::string SqliteOdbcDriver() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                           "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                           "/usr/lib/odbc/libsqlite3odbc.so", "/usr/lib64/libsqlite3odbc.so"}) {
    if (std::filesystem::exists(path)) return path;
  }
  return {};
}

// Sets LC_CTYPE for the life of a test, as a Qt program takes it from the user's environment.
class CtypeLocale {
 public:
  explicit CtypeLocale(const char* name) {
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    saved_ = old ? old : "C";
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CtypeLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  CtypeLocale(const CtypeLocale&) = delete;
  CtypeLocale& operator=(const CtypeLocale&) = delete;
  // Whether the system has the locale (the test skips it otherwise).
  bool Ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

}  // namespace dbtest
