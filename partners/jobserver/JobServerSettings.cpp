/*
 * Reads the job server's settings from the server configuration object TVarnelIniS and its INI
 * file into a TJobServerSettings, keeping the struct's defaults where a key is absent or
 * unreadable. ReadJobServerSettings calls StoreConnectionString and DefaultRunner while it reads.
 * SchemeConnectionString works on a finished settings value, and HostName needs no settings at
 * all.
 */
#include "JobServerSettings.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "automation/Variant.h"
#include "db/Connection.h"
#include "os/AsciiCase.h"
#include "os/IniFile.h"
#include "support/VarnelIni.h"

namespace jobserver {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "Job Server";
constexpr const char* kRunnerName = "qzlb27-jobserver";

// Returns the fallback when the key is empty, when strtod stops before the end of the text, or
// when the number is negative. For example "1.5" gives 1.5, while "10s" and "-1" both give the
// fallback. It is also used for the byte limits below, whose double is narrowed to long long on
// assignment.
double ReadSeconds(const os::IniFile& file, const char* key, double fallback) {
  const std::string text = file.ReadString(kSection, key, "");
  if (text.empty()) return fallback;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return (end != nullptr && *end == '\0' && value >= 0) ? value : fallback;
}

// Text of one cell of a configuration table. Any std::exception from the lookup or the conversion,
// such as a row or column that is not there, gives "".
std::string Cell(const automation::Variant& table, int row, int column) {
  try {
    return automation::VarToStr(table.ElementAt(row, column));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::string HostName() {
  char name[256] = {};
  // Passing one byte less than the buffer keeps its last zero byte from the initializer, so the
  // name stays terminated even when it is cut short. A failed call or an empty name gives
  // "localhost".
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

// Search order: the running program itself when its file name is kRunnerName, then ../bin and the
// folder of the module holding this function, then the folder of the running program, and last
// /usr/bin. If read_symlink fails, self stays empty and the third step is skipped.
std::string DefaultRunner() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error && self.filename() == kRunnerName) return self.string();
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&DefaultRunner), &info) != 0 && info.dli_fname != nullptr) {
    const fs::path folder = fs::absolute(fs::path(info.dli_fname), error).parent_path();
    for (const fs::path& candidate : {folder / ".." / "bin" / kRunnerName, folder / kRunnerName}) {
      // lexically_normal folds the "bin/.." step, so the returned path has no ".." left in it.
      if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
    }
  }
  if (!self.empty()) {
    const fs::path beside = self.parent_path() / kRunnerName;
    if (fs::is_regular_file(beside, error)) return beside.string();
  }
  return std::string("/usr/bin/") + kRunnerName;
}

std::string SchemeConnectionString(const TJobServerSettings& settings) {
  return !settings.SchemeDatabase.empty() ? settings.SchemeDatabase : settings.ErpDatabase;
}

std::string StoreConnectionString(const std::string& setting, const std::string& base) {
  // Any "=" marks a full connection string, which passes unchanged. "jobs.db" is resolved against
  // base, and "" becomes JobServer.db there. The SQLite string gets a 30000 ms busy timeout.
  if (setting.find('=') != std::string::npos) return setting;
  const std::string file = setting.empty() ? "JobServer.db" : setting;
  const std::string path = ResolvePath(file, base.empty() ? "./" : base);
  return db::SqliteConnectionString(path) + ";BusyTimeout=30000";
}

TJobServerSettings ReadJobServerSettings() {
  TJobServerSettings s;
  const TVarnelIniS ini;
  const os::IniFile file(ini.IniFileName);
  // ConfigFile is set only when the INI file exists; every read below still goes through `file`
  // and falls back to its defaults.
  if (file.Exists()) s.ConfigFile = ini.IniFileName;
  // Row 2 of DBSettings gives the listen address in column 0 and the port in column 1. A port that
  // cannot be read as an integer falls back to 211.
  s.Address = Cell(ini.DBSettings, 2, 0);
  try {
    s.Port = ini.DBSettings.ElementAt(2, 1).AsInteger();
  } catch (const std::exception&) {
    s.Port = 211;
  }
  s.Store = StoreConnectionString(file.ReadString(kSection, "Store", ""), ini.ServerPath);
  s.ErpDatabase = file.ReadString(kSection, "ErpDatabase", "");
  // Only a server database stands in for the ERP database: a site on a SQLite file keeps its
  // schemes in the store and writes no tasks unless it names the ERP database itself.
  if (s.ErpDatabase.empty() && os::SameText(Cell(ini.DBSettings, 0, 3), "MSSQL") &&
      !Cell(ini.DBSettings, 0, 5).empty() && !Cell(ini.DBSettings, 0, 4).empty())
    s.ErpDatabase = MainConnectionString(ini);
  s.SchemeDatabase = file.ReadString(kSection, "SchemeDatabase", "");
  s.Workers = file.ReadInteger(kSection, "Workers", 2);
  s.TimeLimit = ReadSeconds(file, "TimeLimit", 600);
  s.Lease = ReadSeconds(file, "Lease", 60);
  s.Poll = ReadSeconds(file, "Poll", 1);
  s.StopWait = ReadSeconds(file, "StopWait", 10);
  s.ProductCode = file.ReadInteger(kSection, "ProductCode", 3);
  s.Name = file.ReadString(kSection, "Name", "");
  s.AdminKey = file.ReadString(kSection, "AdminKey", "");
  // The fallback is the struct's own default, so an absent key leaves it unchanged. A fractional
  // value loses its fraction when stored in the long long field.
  s.MaxRequestBytes = ReadSeconds(file, "MaxRequestBytes", static_cast<double>(s.MaxRequestBytes));
  s.MaxValueBytes = ReadSeconds(file, "MaxValueBytes", static_cast<double>(s.MaxValueBytes));
  s.MaxJobsPerUser = file.ReadInteger(kSection, "MaxJobsPerUser", s.MaxJobsPerUser);
  s.MaxBytesPerUser = ReadSeconds(file, "MaxBytesPerUser", static_cast<double>(s.MaxBytesPerUser));
  s.RunWait = ReadSeconds(file, "RunWait", s.RunWait);
  const std::string keyFile = file.ReadString(kSection, "KeyFile", "");
  // A configured key file, or JobServer.key, is resolved against ServerPath or "./". When neither
  // a KeyFile nor a ServerPath is given, KeyFile keeps its empty default.
  if (!keyFile.empty() || !ini.ServerPath.empty())
    s.KeyFile = ResolvePath(keyFile.empty() ? "JobServer.key" : keyFile,
                            ini.ServerPath.empty() ? "./" : ini.ServerPath);
  s.IdleTimeout = ReadSeconds(file, "IdleTimeout", s.IdleTimeout);
  s.MaxConnections = file.ReadInteger(kSection, "MaxConnections", s.MaxConnections);
  s.MaxConnectionsPerAddress =
      file.ReadInteger(kSection, "MaxConnectionsPerAddress", s.MaxConnectionsPerAddress);
  s.Runner = file.ReadString(kSection, "Runner", "");
  // An empty Runner entry, absent or blank, falls back to the search in DefaultRunner.
  if (s.Runner.empty()) s.Runner = DefaultRunner();
  s.WorkDLLPaths = ini.WorkDLLPaths;
  // An empty code page in the configuration keeps the struct's default.
  if (!ini.UICodePage.empty()) s.UICodePage = ini.UICodePage;
  s.DBKind = ini.DBKind;
  return s;
}

}  // namespace jobserver
