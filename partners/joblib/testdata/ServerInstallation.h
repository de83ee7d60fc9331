// A server installation for the job library's tests and the option window's in-process run: a
// folder of its own with a registry store (ServerPath, the update switch), "VarnelS.ini" naming
// the demo ERP database "erp.db" (made from data/erp) and the work folders, and a temporary
// folder. With the update switch, the store names the public key of the build's file server.
// The store and the temporary folder are installed through QRN_REGISTRY and TMPDIR for the
// object's lifetime; the folder goes with it.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>

#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "db/Connection.h"
#include "db/ErpDatabase.h"

namespace joblibtest {

namespace fs = std::filesystem;

struct InstallationOptions {
  std::optional<std::string> goAhead = "0";  // the update switch; nullopt: no key
  bool serverPath = true;                    // false: the registry names no installation
  std::vector<std::string> workFolders;      // [WorkDLLPath] values; none: S_PKG by default
  std::string dbeSetting = "MainDBType=SQLITE\nMainDBName=erp.db\n";
};

class ServerInstallation {
 public:
  explicit ServerInstallation(const InstallationOptions& options = {}) {
    const char* build = std::getenv("QZLB27_BUILD_DIR");
    const fs::path base = fs::path(build && *build ? build : "/tmp") / "joblib-tests";
    fs::create_directories(base);
    std::string pattern = (base / "server-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    root = pattern;
    fs::create_directories(root / "tmp");
    std::ofstream registry(root / "registry.ini");
    if (options.serverPath) {
      registry << "[HKEY_LOCAL_MACHINE\\Software\\QRN\\Varnel]\nServerPath=" << root.string()
               << "/\nProfileType=0\n";
    }
    if (options.goAhead) {
      registry << "[HKEY_LOCAL_MACHINE\\Software\\VTRM\\Tandrel]\nGoAhead=" << *options.goAhead
               << "\n";
      // The build's file server is signed with the build's own key.
      if (const fs::path key = BuildFolder() / "update-key" / "UpdatePublicKey.pem";
          !BuildFolder().empty()) {
        registry << "PublicKey=" << key.string() << "\n";
      }
    }
    registry.close();
    std::ofstream ini(root / "VarnelS.ini");
    ini << "[DBE Setting]\n" << options.dbeSetting << "[WorkDLLPath]\n";
    for (size_t i = 0; i < options.workFolders.size(); ++i) {
      ini << "Mod" << i + 1 << "=" << options.workFolders[i] << "\n";
    }
    ini.close();
    database = root / "erp.db";
    db::CreateErpDatabase(database.string());

    previousRegistry_ = Getenv("QRN_REGISTRY");
    previousTemp_ = Getenv("TMPDIR");
    setenv("QRN_REGISTRY", (root / "registry.ini").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
  }
  ~ServerInstallation() {
    Restore("QRN_REGISTRY", previousRegistry_);
    Restore("TMPDIR", previousTemp_);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  ServerInstallation(const ServerInstallation&) = delete;
  ServerInstallation& operator=(const ServerInstallation&) = delete;

  // A connection to the installation's ERP database.
  db::Connection Connect() const {
    return db::Connection(db::SqliteConnectionString(database.string()));
  }

  // Copies a job library into a folder of the installation as QZLB27S.so, dated 2004 so that
  // the file server's copy is newer.
  fs::path InstallLibrary(const fs::path& from, const std::string& folder = "S_PKG") const {
    const fs::path target = root / folder / "QZLB27S.so";
    fs::create_directories(target.parent_path());
    fs::copy_file(from, target, fs::copy_options::overwrite_existing);
    const struct timespec times[2] = {{1073039400, 0}, {1073039400, 0}};
    ::utimensat(AT_FDCWD, target.c_str(), times, 0);
    return target;
  }

  // Every row of the tables a confirmation touches, as text: equal before and after a refused
  // job.
  std::string Snapshot() const {
    db::Connection connection = Connect();
    std::string text;
    for (const char* table : {"PURTI", "PURTJ", "INVMC", "INVLA"}) {
      db::Statement rows = connection.Query(std::string("SELECT * FROM ") + table);
      while (rows.Next()) {
        text += table;
        for (int i = 0; i < rows.FieldCount(); ++i) {
          const automation::Variant value = rows.Value(i);
          text += "|" + (value.IsNull() ? std::string("NULL") : automation::VarToStr(value));
        }
        text += "\n";
      }
    }
    return text;
  }

  fs::path root;
  fs::path database;

 private:
  // The build folder: the environment's, else the one the test program was built in.
  static fs::path BuildFolder() {
    const std::string build = Getenv("QZLB27_BUILD_DIR");
    if (!build.empty()) return build;
#ifdef QZLB27_BUILD_DIR
    return QZLB27_BUILD_DIR;
#else
    return {};
#endif
  }
  static std::string Getenv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
  }
  static void Restore(const char* name, const std::string& value) {
    if (value.empty()) {
      unsetenv(name);
    } else {
      setenv(name, value.c_str(), 1);
    }
  }
  std::string previousRegistry_;
  std::string previousTemp_;
};

}  // namespace joblibtest
