// A demo installation of the end-to-end tests, in a folder of its own below the build folder,
// laid out by the build's DemoInstallation.cmake exactly as `make demo` lays out its own; the
// host program run on it as a separate process, its facts read back; the job-server daemon
// started at 127.0.0.2 for the second workstation; the ERP database and the job server's store
// read directly.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db/Connection.h"
#include "testdata/Process.h"

namespace e2e {

namespace fs = std::filesystem;

// What qzlb27-host printed and how it ended.
struct HostRun {
  int status = -1;
  std::vector<std::string> facts;  // the lines of standard output
  std::string errors;              // standard error

  // The value of the first fact "Name=value"; nullopt when there is none.
  std::optional<std::string> Fact(const std::string& name) const {
    for (const std::string& line : facts) {
      if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
    }
    return std::nullopt;
  }
  // Every fact of that name, in order.
  std::vector<std::string> All(const std::string& name) const {
    std::vector<std::string> values;
    for (const std::string& line : facts) {
      if (line.rfind(name + "=", 0) == 0) values.push_back(line.substr(name.size() + 1));
    }
    return values;
  }
  std::string Output() const {
    std::string text;
    for (const std::string& line : facts) text += line + "\n";
    return text + errors;
  }
};

inline std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class E2eInstallation {
 public:
  E2eInstallation() {
    const fs::path base = fs::path(QZLB27_BUILD_DIR) / "e2e-tests";
    fs::create_directories(base);
    std::string pattern = (base / "demo-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    root = pattern;
    const int status = WaitFor(Spawn({QZLB27_CMAKE, "-DDEST=" + root.string(), "-P",
                                      std::string(QZLB27_BUILD_DIR) + "/DemoInstallation.cmake"},
                                     EnvironmentWith({}), (root.string() + ".layout.log"),
                                     (root.string() + ".layout.err")),
                               std::chrono::seconds(60));
    if (status != 0) {
      const std::string why = ReadFile(root.string() + ".layout.err");
      RemoveFolder();
      throw std::runtime_error("the installation was not laid out: " + why);
    }
  }
  ~E2eInstallation() {
    daemon_.reset();
    RemoveFolder();
  }
  E2eInstallation(const E2eInstallation&) = delete;
  E2eInstallation& operator=(const E2eInstallation&) = delete;

  // Runs qzlb27-host on the installation (`workstation`: "" the first, "remote" the second) with
  // the arguments and environment variables set (`environment`); at most a minute.
  HostRun Host(const std::vector<std::string>& args, const std::string& workstation = "",
               std::map<std::string, std::string> environment = {}) {
    std::vector<std::string> argv{
        QZLB27_HOST, "--install",
        workstation.empty() ? root.string() : (root / workstation).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = root.string() + "/host.out", err = root.string() + "/host.err";
    HostRun run;
    environment.emplace("QT_QPA_PLATFORM", "offscreen");
    run.status =
        WaitFor(Spawn(argv, EnvironmentWith(environment), out, err), std::chrono::seconds(60));
    std::istringstream lines(ReadFile(out));
    for (std::string line; std::getline(lines, line);) run.facts.push_back(line);
    run.errors = ReadFile(err);
    return run;
  }

  // Starts the job-server daemon at 127.0.0.2 on a free port and points the second workstation
  // at it. False when it did not start listening within ten seconds.
  bool StartDaemon() {
    const std::string log = root.string() + "/Log/jobserver.log";
    daemon_ = std::make_unique<Background>(
        std::vector<std::string>{QZLB27_JOBSERVER_EXE, "--address", "127.0.0.2", "--port", "0"},
        EnvironmentWith({{"QRN_REGISTRY", root.string() + "/registry.ini"}}), log);
    const std::regex listening("Listening on 127\\.0\\.0\\.2:([0-9]+)");
    for (int i = 0; i < 200; ++i) {
      std::smatch match;
      const std::string text = ReadFile(log);
      if (std::regex_search(text, match, listening)) {
        std::string client = ReadFile(root / "remote" / "VarnelC.ini");
        client = std::regex_replace(client, std::regex("ServerPort=[0-9]+"),
                                    "ServerPort=" + match[1].str());
        std::ofstream(root / "remote" / "VarnelC.ini", std::ios::trunc) << client;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Stops the daemon; answers its exit status.
  int StopDaemon() { return daemon_ ? daemon_->Stop() : -1; }
  std::string DaemonLog() const { return ReadFile(root.string() + "/Log/jobserver.log"); }

  db::Connection Erp() const {
    return db::Connection(db::SqliteConnectionString((root / "QRNSYS.db").string()));
  }
  db::Connection Store() const {
    return db::Connection(db::SqliteConnectionString((root / "JobServer.db").string()));
  }

  // Waits (at most thirty seconds) until the job has finished its run or is waiting for its next
  // one after a run; answers its state, kind and result ("F", "Q", "S").
  struct JobRow {
    std::string state, kind, result, dueAt;
    int runs = 0;
  };
  std::optional<JobRow> WaitForRun(const std::string& job) {
    for (int i = 0; i < 600; ++i) {
      db::Statement row = Store().Query(
          "SELECT STATE, KIND, RESULT, DUEAT, RUNS FROM JSJOB WHERE JOBNO = :JOB", {{"JOB", job}});
      if (row.Next()) {
        JobRow found{row.AsString("STATE"), row.AsString("KIND"), row.AsString("RESULT"),
                     row.AsString("DUEAT"), row.AsInteger("RUNS")};
        if (found.runs > 0 || found.state == "F") return found;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }

  fs::path root;

 private:
  void RemoveFolder() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::remove(root.string() + ".layout.log", ignored);
    fs::remove(root.string() + ".layout.err", ignored);
  }
  std::unique_ptr<Background> daemon_;
};

}  // namespace e2e
