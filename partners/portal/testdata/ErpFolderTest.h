// A test suite that works on a fresh demo ERP database of its own, in a temporary folder made when
// the suite starts and removed when it ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "db/ErpDatabase.h"

namespace portaltest {

class ErpFolderTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "portal-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = new std::filesystem::path(pattern);
    database_ = new std::string((*folder_ / "QRNSYS.db").string());
    db::CreateErpDatabase(*database_);
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (folder_ != nullptr) std::filesystem::remove_all(*folder_, ignored);
    delete folder_;
    delete database_;
    folder_ = nullptr;
    database_ = nullptr;
  }
  static inline std::filesystem::path* folder_ = nullptr;
  static inline std::string* database_ = nullptr;
};

}  // namespace portaltest
