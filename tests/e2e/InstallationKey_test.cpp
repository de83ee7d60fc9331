// The second workstation reaches the daemon only with the installation's key: without the key
// file its configuration names, with another installation's key or with a key file other users
// can read, the headless host says that the job server cannot be reached, ends without a job,
// and the alert log says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "os/CodePage.h"
#include "testdata/E2eInstallation.h"

namespace {

using e2e::E2eInstallation;
using e2e::HostRun;
using e2e::ReadFile;

const std::string kDocument = "3501-20261210001";

std::string AlertLogs(const std::filesystem::path& folder) {
  std::string text;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().filename().string().rfind("Alert_QZLB27C_", 0) == 0)
      text += ReadFile(entry.path());
  return text;
}

TEST(InstallationKey, AWorkstationWithoutTheKeyIsNotServed) {
  E2eInstallation install;
  ASSERT_TRUE(install.StartDaemon()) << install.DaemonLog();
  const std::filesystem::path key = install.root / "remote" / "JobServer.key";
  const std::string ownKey = ReadFile(key);

  struct Case {
    const char* name;
    std::string content;  // empty: no key file
    unsigned mode;
    const char* logSays;
  };
  const Case cases[] = {
      {"the key file it names is missing", "", 0, "JobServer.key cannot be read"},
      {"another installation's key", std::string(64, '7') + "\n", 0600,
       "did not take this installation's key"},
      {"a key other users can read", ownKey, 0644, "open to other users"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(key);
    if (!c.content.empty()) {
      std::ofstream(key) << c.content;
      ::chmod(key.c_str(), c.mode);
    }
    const HostRun run = install.Host({"--push", "me01=" + kDocument, "--mode", "5"}, "remote");
    EXPECT_EQ(run.status, 1) << run.Output();
    EXPECT_THAT(run.All("Dialog"),
                ::testing::Contains(::testing::HasSubstr(os::WideToUtf8(u"无法连接作业服务器"))))
        << run.Output();
    EXPECT_THAT(AlertLogs(install.root / "remote" / "Log"), ::testing::HasSubstr(c.logSays));
  }
  // With its own key back the workstation is served.
  std::filesystem::remove(key);
  std::ofstream(key) << ownKey;
  ::chmod(key.c_str(), 0600);
  const HostRun run = install.Host({"--push", "me01=" + kDocument, "--mode", "5"}, "remote");
  EXPECT_EQ(run.status, 0) << run.Output() << install.DaemonLog();
  EXPECT_THAT(install.DaemonLog(), ::testing::HasSubstr("the TLS handshake failed"));
  EXPECT_EQ(install.StopDaemon(), 0) << install.DaemonLog();
}

}  // namespace
