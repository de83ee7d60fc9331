// The in-process job run with the real job library QZLB27S.so, the real download library and the
// demo file server, on a server installation with a fresh demo ERP database.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "framework/BaseGene.h"
#include "framework/ServerAccess.h"
#include "support/GbkText.h"
#include "testdata/ScriptedPartners.h"
#include "testdata/ServerInstallation.h"
#include "toolkit/Form.h"

namespace {

namespace fs = std::filesystem;
using automation::VarArrayOf;
using automation::Variant;
using joblibtest::InstallationOptions;
using joblibtest::ServerInstallation;

// Reads the file as bytes into one string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether a file is mapped into this process (a loaded library).
bool IsMapped(const fs::path& file) {
  // Matches the path text anywhere in the process's mapping table, so a library mapped under a
  // different spelling of its path would not be found.
  return ReadFile("/proc/self/maps").find(file.string()) != std::string::npos;
}

// The manager answers GetFileList with the description the test gives.
class FileListManager : public scripted::Manager {
 public:
  // Returned unchanged on every GetFileList call. It is empty unless a test sets it.
  std::string description;
  FileListManager() {
    // The arguments are ignored here, but the scripted manager still records each call, so tests
    // can read them back through CountOf and CallsOf.
    Method("GetFileList", [this](scripted::CallArgs) { return Variant(description); });
  }
};

// The library placed into the installation before a run.
const fs::path kInstalledLibrary = QZLB27_BUILD_DIR "/lib/QZLB27S.so";
// The library the file server delivers, compared byte for byte with the installed file after an
// update.
const fs::path kNewerLibrary = QZLB27_BUILD_DIR "/fileserver-staging/QZLB27S.so";
const fs::path kFileServer = QZLB27_BUILD_DIR "/fileserver";

class JobInProcess : public testing::Test {
 protected:
  void SetUp() override {
    services_.UserCode = "0001";
    services_.CompanyCode = "DEMO";
    services_.SystemDbName = "QRNSYS";
    services_.ProgramCode = "QZLB27";
    // Through this Variant, the run's GetFileList calls reach manager_ and its description.
    services_.Manager = Variant(manager_);
  }

  // The batch window's direct processing of one document.
  bool Run(const std::string& document, const std::string& job = "J0001") {
    // The document goes first in the parameter array. The last identifier is the job plus "0001",
    // e.g. "J0001" gives "J00010001".
    return services_.RunJobLibrary(job, "QZLB27", "", "DEMO", "0001", "QZLB27S.Class1", "B",
                                   "QRNSYS", VarArrayOf({document, "N", "20261215"}), 1,
                                   job + "0001", false);
  }

  // Shared, so the Variant held by the services and the test's checks use the same object.
  std::shared_ptr<FileListManager> manager_ = std::make_shared<FileListManager>();
  TGeneServices services_;
};

TEST_F(JobInProcess, ConfirmsTheDocumentAndUnloadsTheLibrary) {
  ServerInstallation installation;
  const fs::path library = installation.InstallLibrary(kInstalledLibrary);
  // The log is prefilled to show that the run appends to it instead of replacing it.
  services_.MessageLog = "old text; ";

  // The job given here is read back from TI011 below as the job that confirmed the document.
  ASSERT_TRUE(Run("350120261201001", "20261215000009")) << services_.MessageLog;
  EXPECT_EQ(services_.MessageLog,
            "old text; " + Gbk("采购退货单 3501-20261201001 已确认：1 行，库存已扣减。") + "; ")
      << "the message text is recorded";
  db::Connection c = installation.Connect();
  EXPECT_EQ(c.QueryValue("SELECT TI009 FROM PURTI WHERE TI002 = '20261201001'").AsAnsi(), "Y");
  EXPECT_EQ(c.QueryValue("SELECT TI011 FROM PURTI WHERE TI002 = '20261201001'").AsAnsi(),
            "20261215000009");
  // The stock of item A101-0001 in warehouse W01 after the return is deducted.
  EXPECT_DOUBLE_EQ(
      c.QueryValue("SELECT MC003 FROM INVMC WHERE MC001 = 'A101-0001' AND MC002 = 'W01'")
          .AsDouble(),
      2600);
  // Checked after the run returns: the library is loaded only for the run.
  EXPECT_FALSE(IsMapped(library)) << "the library is unloaded after the run";
  ASSERT_EQ(manager_->CountOf("GetFileList"), 1);
  // The file list is asked for once, naming the library in lower case.
  EXPECT_EQ(manager_->CallsOf("GetFileList")[0].args[0], VarArrayOf({"qzlb27s.so"}));

  // The same document again: refused with its message, nothing changed.
  const std::string after = installation.Snapshot();
  // Cleared, so the refusal message is compared on its own.
  services_.MessageLog.clear();
  // A different job tries the same document; the refusal names the first job.
  EXPECT_FALSE(Run("350120261201001", "J0002"));
  EXPECT_EQ(
      services_.MessageLog,
      Gbk("采购退货单 3501-20261201001 已经确认（作业 20261215000009），不能再次确认。") + "; ");
  // Equal snapshots mean the refused run changed nothing in the installation.
  EXPECT_EQ(installation.Snapshot(), after);
  EXPECT_FALSE(IsMapped(library));
}

TEST_F(JobInProcess, RefusesADocumentShortOfStock) {
  ServerInstallation installation;
  installation.InstallLibrary(kInstalledLibrary);
  const std::string before = installation.Snapshot();
  // Uses the default job J0001.
  EXPECT_FALSE(Run("350120261212001"));
  EXPECT_EQ(services_.MessageLog,
            Gbk("采购退货单 3501-20261212001 不能确认：品号 E501-0002 在仓库 W03 的库存 550 "
                "少于退货数量 800。") +
                "; ");
  EXPECT_EQ(installation.Snapshot(), before);
}

TEST_F(JobInProcess, FailsWithoutWorkDirectoryOrUsableLibrary) {
  {
    InstallationOptions options;
    options.serverPath = false;  // the server configuration cannot be read: no work directory
    ServerInstallation installation(options);
    // The run fails before the manager is asked, so there is no message and no file-list call.
    EXPECT_FALSE(Run("350120261201001"));
    EXPECT_EQ(services_.MessageLog, "");
    EXPECT_EQ(manager_->CountOf("GetFileList"), 0);
  }
  {
    // A library without "GetSvrController".
    ServerInstallation installation;
    // The library file exists, but the run fails and the snapshot stays unchanged.
    installation.InstallLibrary(QZLB27_BUILD_DIR "/lib/testlibs/HalfRODoviVore.so");
    const std::string before = installation.Snapshot();
    EXPECT_FALSE(Run("350120261201001"));
    EXPECT_EQ(installation.Snapshot(), before);
  }
  {
    // A file that is no library, and no library at all (updates not allowed).
    ServerInstallation installation;
    // Junk bytes under the library's name in S_PKG.
    std::ofstream(installation.root / "S_PKG" / "QZLB27S.so") << "not a library";
    EXPECT_FALSE(Run("350120261201001"));
    fs::remove(installation.root / "S_PKG" / "QZLB27S.so");
    // With the file removed and no goAhead set, no library can be fetched.
    EXPECT_FALSE(Run("350120261201001"));
  }
}

TEST_F(JobInProcess, BringsTheLibraryUpToDateBeforeLoadingIt) {
  InstallationOptions options;
  // goAhead "1" lets the run fetch from the file server; the failing cases above leave it unset.
  options.goAhead = "1";
  ServerInstallation installation(options);
  const fs::path library = installation.InstallLibrary(kInstalledLibrary);
  // The description of the newer library as the file server lists it.
  manager_->description = ReadFile(kFileServer / "qzlb27s.so.xml");

  ASSERT_TRUE(Run("350120261201001")) << services_.MessageLog;
  // The installed file now matches the newer library byte for byte.
  EXPECT_EQ(ReadFile(library), ReadFile(kNewerLibrary)) << "the file server's 9.0.1 ran";
  // The downloaded archive is removed from tmp after installation.
  EXPECT_FALSE(fs::exists(installation.root / "tmp" / "QZLB27S.so.zip"));

  // Current now: the next run loads it as it is.
  struct stat before {
  }, after{};
  ::stat(library.c_str(), &before);
  // Same inode before and after: the second run did not replace the now-current file.
  ASSERT_TRUE(Run("350120261119001", "J0002")) << services_.MessageLog;
  ::stat(library.c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(JobInProcess, FetchesAMissingLibraryIntoThePackageFolder) {
  InstallationOptions options;
  options.goAhead = "1";
  // Three work folders, but only Pkg/S_PKG is created below, so the fetched library must land
  // there.
  options.workFolders = {"Lib", "Pkg/S_PKG", "Other/S_PKG"};
  ServerInstallation installation(options);
  fs::create_directories(installation.root / "Pkg/S_PKG");
  manager_->description = ReadFile(kFileServer / "qzlb27s.so.xml");

  ASSERT_TRUE(Run("350120261201001")) << services_.MessageLog;
  EXPECT_EQ(ReadFile(installation.root / "Pkg/S_PKG/QZLB27S.so"), ReadFile(kNewerLibrary));
  EXPECT_FALSE(fs::exists(installation.root / "Lib/QZLB27S.so"));
  EXPECT_FALSE(fs::exists(installation.root / "Other/S_PKG/QZLB27S.so"));
  // One call, for Pkg/S_PKG's file alone.
  EXPECT_EQ(manager_->CountOf("GetFileList"), 1) << "asked only for the package folder's file";
}

TEST_F(JobInProcess, RecordsWhyTheUpdateFailed) {
  InstallationOptions options;
  options.goAhead = "1";
  ServerInstallation installation(options);
  const fs::path library = installation.InstallLibrary(kInstalledLibrary);
  const std::string old = ReadFile(library);
  // The modification stamp is later than the installed file's, and the path lies under a folder
  // that does not exist, so the download fails.
  manager_->description = "<Modify>20991231</Modify><Path>" +
                          (installation.root / "nowhere").string() + "/qzlb27s.so</Path>";
  EXPECT_FALSE(Run("350120261201001"));
  // rfind at position 0 checks that the log starts with the download failure.
  EXPECT_EQ(services_.MessageLog.rfind("DownLoad new file[" + library.string() + "] failed.", 0),
            0u)
      << services_.MessageLog;
  // The old library stays in place when the update fails.
  EXPECT_EQ(ReadFile(library), old);
  EXPECT_EQ(manager_->CountOf("GetFileList"), 1)
      << "the library whose update failed is not fetched again as the package folder's";
}

TEST_F(JobInProcess, RunsThroughTheOptionWindowWithTheArgumentsOfOtherProgramTypes) {
  ServerInstallation installation;
  installation.InstallLibrary(kInstalledLibrary);
  toolkit::ScriptedDialogRunner dialogs;
  // Created with no owner and freed by toolkit::Free at the end.
  auto* window = toolkit::CreateForm<TfrmBaseGene>(nullptr);
  window->Manager = Variant(manager_);
  // Program type "r" and user "0002" differ from the batch run's "B" and "0001".
  EXPECT_TRUE(window->RunJobInProcess("J0003", "QZLB27", "", "DEMO", "0002", "QZLB27S.Class1", "r",
                                      "QRNSYS", VarArrayOf({"350120261119001", "N", "20261216"}), 1,
                                      "J00030001"))
      << window->MessageLog;
  // TI012 holds the user code passed to the run.
  EXPECT_EQ(installation.Connect()
                .QueryValue("SELECT TI012 FROM PURTI WHERE TI002 = '20261119001'")
                .AsAnsi(),
            "0002");
  // The run shows no dialog.
  EXPECT_TRUE(dialogs.Shown().empty());
  toolkit::Free(window);
}

}  // namespace
