// A client installation for the manager's tests, in a temporary folder of its own: the registry
// store (platform folders, the manager's class key naming the library under test), VarnelC.ini
// with the user's code page, VarnelS.ini naming the demo ERP database QRNSYS.db (made fresh from
// data/erp), the language packs of data/MultiLanguage, a help page and a file server holding one
// description. QRN_REGISTRY points at the store while the object lives.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "db/Connection.h"
#include "db/ErpDatabase.h"
#include "os/CodePage.h"
#include "os/Registry.h"

namespace workcentertest {

namespace fs = std::filesystem;

class WorkCenterInstallation {
 public:
  explicit WorkCenterInstallation(const std::string& uiCodePage = "936") {
    const char* build = std::getenv("QZLB27_BUILD_DIR");
    const fs::path base = fs::path(build && *build ? build : "/tmp") / "manager-tests";
    fs::create_directories(base);
    std::string pattern = (base / "client-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    root = pattern;
    const std::string r = root.string() + "/";
    std::ofstream(root / "registry.ini")
        << "[HKEY_LOCAL_MACHINE\\Software\\QRN\\Varnel]\nClientPath=" << r << "\nServerPath=" << r
        << "\nProfileType=0\n[HKEY_CLASSES_ROOT\\OstrelWorkCenter.Manager]\nLibrary="
        << QZLB27_MANAGER_LIB << "\nFactory=CreateWorkCenterManager\n";
    std::ofstream(root / "VarnelC.ini")
        << "[ProductVersion]\nVersion=9.0\n[CodePage]\nUICodePage=" << uiCodePage
        << "\nDBCodePage=936\n[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n"
        << "[Work Center]\nProductID=7\n";
    std::ofstream(root / "VarnelS.ini")
        << "[DBE Setting]\nMainDBType=SQLITE\nMainDBName=QRNSYS.db\n";
    database = root / "QRNSYS.db";
    db::CreateErpDatabase(database.string());
    fs::copy(fs::path(QZLB27_SOURCE_DIR) / "data" / "MultiLanguage", root / "MultiLanguage",
             fs::copy_options::recursive);
    fs::copy(fs::path(QZLB27_SOURCE_DIR) / "data" / "help", root / "Help",
             fs::copy_options::recursive);
    fs::create_directories(root / "FileServer");
    std::ofstream(root / "FileServer" / "qzlb27s.so.xml")
        << "<File><Name>qzlb27s.so</Name><Modify>20991231235959</Modify><Path>" << r
        << "FileServer/qzlb27s.so</Path></File>";
    ::setenv("QRN_REGISTRY", (root / "registry.ini").c_str(), 1);
    os::ApplyStoreCodePage();
  }
  ~WorkCenterInstallation() {
    ::setenv("QRN_REGISTRY", previous_.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  WorkCenterInstallation(const WorkCenterInstallation&) = delete;
  WorkCenterInstallation& operator=(const WorkCenterInstallation&) = delete;

  db::Connection Connect() const {
    return db::Connection(db::SqliteConnectionString(database.string()));
  }

  fs::path root;
  fs::path database;

 private:
  std::string previous_ = [] {
    const char* value = std::getenv("QRN_REGISTRY");
    return std::string(value ? value : "");
  }();
};

// UTF-8 source text as the 8-bit GBK texts the manager exchanges.
inline std::string Gbk(const std::string& utf8) {
  return os::WideToAnsi(os::Utf8ToWide(utf8), os::CP_GBK);
}

}  // namespace workcentertest
