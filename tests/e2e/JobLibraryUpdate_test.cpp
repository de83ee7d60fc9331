// The job library brought up to date from the demo's file server through the real qzlb27-host
// and RODoviVore.so, by direct processing with the job server in process: the library that
// the file server's archiver dated stays current under any time zone of the workstation, and an
// archive the installation's administrators did not sign is never installed or run, and the
// host hears that the job failed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testdata/E2eInstallation.h"

namespace {

using e2e::E2eInstallation;
using e2e::HostRun;
using e2e::ReadFile;
namespace fs = std::filesystem;

const std::string kFirst = "3501-20261210001";
const std::string kSecond = "3501-20261201001";

std::string Confirmed(E2eInstallation& install, const std::string& document) {
  return install.Erp()
      .QueryValue("SELECT TI009 FROM PURTI WHERE TI001 = :T AND TI002 = :N",
                  {{"T", document.substr(0, 4)}, {"N", document.substr(5)}})
      .AsAnsi();
}

HostRun DirectRun(E2eInstallation& install, const std::string& document, const std::string& zone) {
  return install.Host({"--push", "me01=" + document, "--mode", "5"}, "", {{"TZ", zone}});
}

// The file server's archive was written on this build computer, its stamp is universal time.
// Under each zone one run updates the library; the next runs it as it is, even with the file
// server gone.
TEST(JobLibraryUpdate, TheUpdatedLibraryStaysCurrentInEveryTimeZone) {
  const fs::path newer = QZLB27_BUILD_DIR "/fileserver-staging/QZLB27S.so";
  for (const char* zone : {"Asia/Shanghai", "America/New_York", "UTC"}) {
    E2eInstallation install;
    const fs::path library = install.root / "C_PKG" / "QZLB27S.so";

    HostRun run = DirectRun(install, kFirst, zone);
    ASSERT_EQ(run.Fact("ResultCode"), "1") << zone << "\n" << run.Output();
    EXPECT_EQ(ReadFile(library), ReadFile(newer)) << zone << ": the file server's 9.0.1 ran";
    struct stat updated {};
    ASSERT_EQ(::stat(library.c_str(), &updated), 0);

    fs::remove(install.root / "FileServer" / "qzlb27s.so.zip");
    run = DirectRun(install, kSecond, zone);
    EXPECT_EQ(run.Fact("ResultCode"), "1") << zone << ": current, so not fetched\n" << run.Output();
    EXPECT_EQ(Confirmed(install, kSecond), "Y") << zone;
    struct stat after {};
    ASSERT_EQ(::stat(library.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, updated.st_ino) << zone;
  }
}

// Whatever was changed, the old library stays, nothing runs, the box names the reason and the
// host is not told of a job.
TEST(JobLibraryUpdate, AnArchiveTheAdministratorsDidNotSignIsNeverInstalled) {
  const struct {
    const char* what;
    void (*change)(const fs::path& root);
    const char* reason;
  } cases[] = {
      {"an archive changed on the file server",
       [](const fs::path& root) {
         const fs::path archive = root / "FileServer" / "qzlb27s.so.zip";
         std::string bytes = ReadFile(archive);
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
         std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
       },
       "(SHA-256)"},
      {"a description signed with another key",
       [](const fs::path& root) {
         // Another installation's key: a fresh demo layout makes its own.
         E2eInstallation other;
         fs::copy_file(other.root / "UpdatePublicKey.pem", root / "UpdatePublicKey.pem",
                       fs::copy_options::overwrite_existing);
       },
       "not signed with the installation's key"},
      {"no public key in the installation",
       [](const fs::path& root) { fs::remove(root / "UpdatePublicKey.pem"); },
       "no public key to check the update"},
  };
  for (const auto& c : cases) {
    E2eInstallation install;
    const fs::path library = install.root / "C_PKG" / "QZLB27S.so";
    const std::string old = ReadFile(library);
    c.change(install.root);

    const HostRun run = DirectRun(install, kFirst, "UTC");
    // The host hears of no job: no result, and its exit status says none was submitted.
    EXPECT_EQ(run.Fact("ResultCode"), "0") << c.what << "\n" << run.Output();
    EXPECT_EQ(run.status, 1) << c.what;
    const auto dialogs = run.All("Dialog");
    ASSERT_EQ(dialogs.size(), 1u) << c.what << "\n" << run.Output();
    EXPECT_EQ(dialogs[0].rfind("Error: ", 0), 0u) << dialogs[0];
    EXPECT_NE(dialogs[0].find("DownLoad new file[" + library.string() + "] failed."),
              std::string::npos)
        << dialogs[0];
    EXPECT_NE(dialogs[0].find(c.reason), std::string::npos) << c.what << ": " << dialogs[0];
    EXPECT_EQ(ReadFile(library), old) << c.what;
    EXPECT_EQ(Confirmed(install, kFirst), "N") << c.what;
  }
}

}  // namespace
