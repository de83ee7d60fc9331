#include "update/RODoviVoreNewFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "automation/DynamicLibrary.h"
#include "qzlb27/JobController.h"
#include "support/LibStrs.h"
#include "support/Logs.h"
#include "testdata/UpdateFixtures.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Form.h"

namespace {

namespace fs = std::filesystem;
using fixtures::ReadFile;
using fixtures::TempFolder;
using fixtures::WriteFile;

std::string Getenv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The lines of the update alert log that mention the text.
int UpdateLogMentions(const std::string& text) {
  const std::string log = ReadFile(UpdateLogPath("RODoviVoreNewFileU", "D"));
  int count = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

// Each test has its own registry store, folder and call log; the scripted download library
// answers unless a test loads another one.
class Updater : public testing::Test {
 protected:
  void SetUp() override {
    previousRegistry_ = Getenv("QRN_REGISTRY");
    previousTemp_ = Getenv("TMPDIR");
    // A temporary folder of its own: test processes running side by side use the same names.
    fs::create_directories(temp_ / "tmp");
    setenv("TMPDIR", (temp_ / "tmp").c_str(), 1);
    setenv("QZLB27_LIBRARY_PATH", QZLB27_BUILD_DIR "/lib/testlibs:" QZLB27_BUILD_DIR "/lib", 1);
    SetDownloadLibraryName("ScriptedRODoviVore.dll");
    setenv("SCRIPTED_RODOVIVORE_LOG", (temp_ / "calls.log").c_str(), 1);
    for (const char* name : {"SCRIPTED_COMPARE", "SCRIPTED_DOWNLOAD", "SCRIPTED_UNZIP"}) {
      unsetenv(name);
    }
    Registry(" 1 ");
  }
  void TearDown() override {
    SetDownloadLibraryName("RODoviVore.dll");
    setenv("QRN_REGISTRY", previousRegistry_.c_str(), 1);
    if (previousTemp_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", previousTemp_.c_str(), 1);
    }
    unsetenv("SCRIPTED_RODOVIVORE_LOG");
  }

  // A registry store with the switch key (and "GoAhead" when given), or without the key.
  void Registry(std::optional<std::string> goAhead, bool withKey = true) {
    std::string text = "[HKEY_LOCAL_MACHINE\\Software\\QRN\\Varnel]\nServerPath=/opt/qrn/\n";
    if (withKey) {
      text += "[HKEY_LOCAL_MACHINE\\Software\\VTRM\\Tandrel]\n";
      text += goAhead ? "GoAhead=" + *goAhead + "\n" : "Other=1\n";
    }
    WriteFile(temp_ / "registry.ini", text);
    setenv("QRN_REGISTRY", (temp_ / "registry.ini").c_str(), 1);
  }

  // The calls the scripted library received, one line each.
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    std::ifstream in(temp_ / "calls.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempFolder temp_;
  std::string previousRegistry_;
  std::string previousTemp_;
};

// ---- Descriptions, names, the switch ------------------------------------------------------------

TEST_F(Updater, ReadsBothDescriptionForms) {
  const struct {
    const char* description;
    const char* stamp;
    const char* folder;
  } cases[] = {
      {"Name = 'a.dll' Modify = '20040102' Path = 'D:\\Srv\\Pkg\\a.dll'", "20040102",
       "D:\\Srv\\Pkg\\"},
      {"<File><Modify>20040102103000</Modify><Path>/srv/pkg/qzlb27s.so</Path></File>",
       "20040102103000", "/srv/pkg/"},
      {"<Modify>1</Modify><Path>http://files/pkg/qzlb27s.so</Path>", "1", "http://files/pkg/"},
      // The element form wins when both are there.
      {"<Modify>2</Modify> Modify = '3' <Path>/a/b</Path>", "2", "/a/"},
      // An element without its end, a path without a folder, nothing at all.
      {"<Modify>20040102 <Path>/srv/a.so</Path>", "", "/srv/"},
      {"Modify = '20040102' Path = 'a.so'", "20040102", ""},
      {"Modify = '20040102", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const TFileDescription d = ParseFileDescription(c.description);
    EXPECT_EQ(d.Stamp, c.stamp) << c.description;
    EXPECT_EQ(d.ServerFolder, c.folder) << c.description;
  }
}

TEST_F(Updater, NamesTheArchives) {
  EXPECT_EQ(RemoteArchiveName("D:\\Srv\\Pkg\\", "/opt/S_PKG/QZLB27S.so"),
            "D:\\Srv\\Pkg\\qzlb27s.so.zip");
  EXPECT_EQ(RemoteArchiveName(" http://files:8080/pkg ", "/opt/S_PKG/QZLB27S.so"),
            "http://files:8080/pkg/qzlb27s.so.zip");
  EXPECT_EQ(RemoteArchiveName("/srv/pkg/", "QZLB27S.so"), "/srv/pkg/qzlb27s.so.zip");
  EXPECT_EQ(TempArchiveName("/opt/S_PKG/QZLB27S.so"), GetTempDirectory() + "QZLB27S.so.zip");
}

TEST_F(Updater, UpdatesOnlyWhenTheSwitchSaysOne) {
  const struct {
    std::optional<std::string> goAhead;
    bool withKey;
    bool enabled;
  } cases[] = {
      {" 1 ", true, true}, {"1", true, true},           {"0", true, false},  {"", true, false},
      {"11", true, false}, {std::nullopt, true, false}, {"1", false, false},
  };
  for (const auto& c : cases) {
    Registry(c.goAhead, c.withKey);
    setenv("SCRIPTED_COMPARE", "1", 1);
    const int logged = UpdateLogMentions("Read Upgrader Registry Error: No UPGRADER_REGISTRY_PATH");
    EXPECT_EQ(IsUpdateEnabled(), c.enabled) << c.goAhead.value_or("(none)") << c.withKey;
    EXPECT_EQ(UpdateLogMentions("Read Upgrader Registry Error: No UPGRADER_REGISTRY_PATH"),
              logged + (c.withKey ? 0 : 1));
    if (!c.enabled) {
      // Not allowed: nothing is asked and the local file counts as usable.
      std::string error;
      EXPECT_TRUE(
          UpdateModuleFile("<Modify>20990101</Modify>", "/opt/S_PKG/QZLB27S.so", error, false));
      EXPECT_EQ(error, "");
      EXPECT_TRUE(Calls().empty());
    }
  }
}

// ---- The updater with the scripted library ------------------------------------------------------

TEST_F(Updater, LeavesACurrentFileAlone) {
  std::string error;
  EXPECT_TRUE(UpdateModuleFile("Modify = '20040102' Path = 'D:\\Srv\\Pkg\\qzlb27s.so'",
                               "/opt/S_PKG/QZLB27S.so", error, false));
  EXPECT_EQ(error, "");
  EXPECT_EQ(Calls(), std::vector<std::string>{"CompareFileToDown|20040102|/opt/S_PKG/QZLB27S.so"});
}

TEST_F(Updater, AsksTheLibraryEvenWithoutStampOrPath) {
  std::string error;
  EXPECT_TRUE(UpdateModuleFile("no description", "/opt/S_PKG/QZLB27S.so", error, false));
  EXPECT_EQ(Calls(), std::vector<std::string>{"CompareFileToDown||/opt/S_PKG/QZLB27S.so"});
}

TEST_F(Updater, FetchesAndUnpacksWhenTheFileIsOlder) {
  setenv("SCRIPTED_COMPARE", "1", 1);
  std::string error;
  EXPECT_TRUE(UpdateModuleFile("<Modify>20040102</Modify><Path>/srv/Pkg/QZLB27S.so</Path>",
                               "/opt/S_PKG/QZLB27S.so", error, false));
  EXPECT_EQ(error, "");
  const std::string temp = GetTempDirectory() + "QZLB27S.so.zip";
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "CompareFileToDown|20040102|/opt/S_PKG/QZLB27S.so",
                         "RODoviVoreFileEx|0||VTRM|60|/srv/Pkg/qzlb27s.so.zip|" + temp + "|1|1|0",
                         "UnZipFilesOrDir|" + temp + "|/opt/S_PKG/|1",
                     }));
}

TEST_F(Updater, RefusesANetworkPathOnlyWhenItNeedsAnUpdate) {
  const std::string local = "\\\\host\\share\\a.dll";
  std::string error;
  EXPECT_TRUE(UpdateModuleFile("Modify = '20040102'", local, error, false));
  EXPECT_EQ(error, "");

  setenv("SCRIPTED_COMPARE", "1", 1);
  const int logged = UpdateLogMentions("Net File can't update![" + local + "]");
  EXPECT_FALSE(UpdateModuleFile("Modify = '20040102'", local, error, false));
  EXPECT_EQ(error, "Net File can't update![" + local + "]");
  EXPECT_EQ(UpdateLogMentions(error), logged + 1);
  EXPECT_EQ(Calls().size(), 2u) << "nothing fetched";
}

TEST_F(Updater, ReportsAMissingLibraryOrEntry) {
  setenv("SCRIPTED_COMPARE", "1", 1);
  std::string error;
  SetDownloadLibraryName("NoSuchRODoviVore.dll");
  const int logged = UpdateLogMentions("function RoDoviVore.CompareFileToDown not found!");
  EXPECT_FALSE(UpdateModuleFile("", "/opt/S_PKG/QZLB27S.so", error, false));
  EXPECT_EQ(error, "function RoDoviVore.CompareFileToDown not found!");
  EXPECT_EQ(UpdateLogMentions(error), logged + 1);

  SetDownloadLibraryName("HalfRODoviVore.dll");
  EXPECT_FALSE(UpdateModuleFile("", "/opt/S_PKG/QZLB27S.so", error, false));
  EXPECT_EQ(error,
            "Unzip new file[/opt/S_PKG/QZLB27S.so] failed. function RoDoviVore.UnZipFilesOrDir "
            "not found!");
}

TEST_F(Updater, FailsWithoutAskingWhenNotInteractive) {
  setenv("SCRIPTED_COMPARE", "1", 1);
  setenv("SCRIPTED_DOWNLOAD", "0", 1);
  toolkit::ScriptedDialogRunner dialogs;
  std::string error;
  EXPECT_FALSE(UpdateModuleFile("", "/opt/S_PKG/QZLB27S.so", error, false));
  EXPECT_EQ(error, "DownLoad new file[/opt/S_PKG/QZLB27S.so] failed. scripted download failure 1");
  EXPECT_TRUE(dialogs.Shown().empty());
  EXPECT_EQ(Calls().size(), 2u) << "one download, no unpacking";
}

TEST_F(Updater, RetriesAndAbortsThroughTheErrorBox) {
  setenv("SCRIPTED_COMPARE", "1", 1);
  setenv("SCRIPTED_DOWNLOAD", "001", 1);
  setenv("SCRIPTED_UNZIP", "0", 1);
  toolkit::ScriptedDialogRunner dialogs;
  dialogs.AnswerButton("Retry");
  dialogs.AnswerButton("Retry");
  dialogs.AnswerButton("Abort");
  std::string error;
  EXPECT_FALSE(UpdateModuleFile("", "/opt/S_PKG/QZLB27S.so", error, true));

  ASSERT_EQ(dialogs.Shown().size(), 3u);
  const char* texts[] = {
      "DownLoad new file[/opt/S_PKG/QZLB27S.so] failed. scripted download failure 1",
      "DownLoad new file[/opt/S_PKG/QZLB27S.so] failed. scripted download failure 2",
      "Unzip new file[/opt/S_PKG/QZLB27S.so] failed. scripted unzip failure 1",
  };
  for (size_t i = 0; i < 3; ++i) {
    const toolkit::MessageDialog& shown = dialogs.Shown()[i];
    EXPECT_EQ(shown.Text, texts[i]);
    EXPECT_EQ(shown.Kind, toolkit::mtError);
    ASSERT_EQ(shown.Buttons.size(), 2u);
    EXPECT_EQ(shown.Buttons[0].Name, "Abort");
    EXPECT_EQ(shown.Buttons[1].Name, "Retry");
  }
  EXPECT_EQ(error, texts[2]) << "Abort raises the text of the box";
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(calls.size(), 5u) << "compare, three downloads, one unpacking";
}

TEST_F(Updater, SucceedsAfterARetry) {
  setenv("SCRIPTED_COMPARE", "1", 1);
  setenv("SCRIPTED_UNZIP", "01", 1);
  toolkit::ScriptedDialogRunner dialogs;
  dialogs.Answer(toolkit::mrRetry);
  std::string error;
  EXPECT_TRUE(UpdateModuleFile("", "/opt/S_PKG/QZLB27S.so", error, true));
  EXPECT_EQ(error, "");
  EXPECT_EQ(dialogs.Shown().size(), 1u);
}

// ---- A real update with RODoviVore.so -----------------------------------------------------------

// What a job library answers when it is loaded and run: its version and the message of a run.
struct JobRun {
  std::string version;
  std::string message;
};

std::string Narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

JobRun LoadAndRun(const fs::path& library) {
  JobRun run;
  auto lib = automation::DynamicLibrary::Load(library.string());
  auto get = lib->EntryAs<TSvrController*()>(qzlb27::GetSvrControllerEntry);
  if (get == nullptr) return run;
  std::unique_ptr<TSvrController> job(get());
  std::u16string text;
  job->GetVersion(text);
  run.version = Narrow(text);
  job->RunJob(automation::VarArrayOf(
      {"J1", "SDTest60", "796", automation::VarArrayOf({"x"}), "SYSDB", "J10001", 3}));
  job->GetMessageText(text);
  run.message = Narrow(text);
  return run;
}

// The stamp of a time: "YYYYMMDDhhmmss" in UTC.
std::string StampOf(time_t when) {
  std::tm tm{};
  gmtime_r(&when, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &tm);
  return text;
}

// An installation folder with release 1 of the job library, dated 2004, and on the file server's
// side the zipped release 2.
class RealUpdate : public Updater {
 protected:
  void SetUp() override {
    Updater::SetUp();
    SetDownloadLibraryName("RODoviVore.dll");
    local_ = temp_ / "S_PKG" / "QZLB27S.so";
    fs::create_directories(local_.parent_path());
    fs::copy_file(QZLB27_BUILD_DIR "/lib/testlibs/joblib1/QZLB27S.so", local_);
    fixtures::SetFileTime(local_, 1073039400);
    newer_ = ReadFile(QZLB27_BUILD_DIR "/lib/testlibs/joblib2/QZLB27S.so");
    fixtures::MakeZip(temp_ / "server/qzlb27s.so.zip", "QZLB27S.so", newer_);
    archive_ = ReadFile(temp_ / "server/qzlb27s.so.zip");
    stamp_ = StampOf(time(nullptr) - 60);
    ASSERT_EQ(LoadAndRun(local_).version, "1");
  }
  void TearDown() override {
    EXPECT_FALSE(fs::exists(GetTempDirectory() + "QZLB27S.so.zip"))
        << "the temporary archive goes after each update";
    Updater::TearDown();
  }
  std::string Description(const std::string& folder) const {
    return "<Modify>" + stamp_ + "</Modify><Path>" + folder + "QZLB27S.so</Path>";
  }
  // The old library is still in place and still runs.
  void ExpectOldLibrary(const std::string& what) {
    const JobRun run = LoadAndRun(local_);
    EXPECT_EQ(run.version, "1") << what;
    EXPECT_EQ(run.message, "release 1 ran job J1") << what;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(local_.parent_path())) {
      names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"QZLB27S.so"}) << what;
  }

  fs::path local_;
  std::string newer_;
  std::string archive_;
  std::string stamp_;
};

TEST_F(RealUpdate, FetchesTheNewerLibraryOverHttpAndRunsIt) {
  fixtures::LoopbackServer server;
  server.Serve("/pkg/qzlb27s.so.zip", archive_);
  std::string error;
  ASSERT_TRUE(UpdateModuleFile(Description(server.Url("/pkg/")), local_.string(), error, false))
      << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadFile(local_), newer_);
  const JobRun run = LoadAndRun(local_);
  EXPECT_EQ(run.version, "2");
  EXPECT_EQ(run.message, "release 2 ran job J1");

  // Now current: a second look changes nothing.
  struct stat before {
  }, after{};
  ::stat(local_.c_str(), &before);
  ASSERT_TRUE(UpdateModuleFile(Description(server.Url("/pkg/")), local_.string(), error, false));
  ::stat(local_.c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(RealUpdate, FetchesTheNewerLibraryFromAFileUrlAndAFolder) {
  const std::string folders[] = {"file://" + (temp_ / "server").string() + "/",
                                 (temp_ / "server").string() + "/"};
  for (const std::string& folder : folders) {
    fixtures::SetFileTime(local_, 1073039400);
    fs::copy_file(QZLB27_BUILD_DIR "/lib/testlibs/joblib1/QZLB27S.so", local_,
                  fs::copy_options::overwrite_existing);
    fixtures::SetFileTime(local_, 1073039400);
    std::string error;
    ASSERT_TRUE(UpdateModuleFile(Description(folder), local_.string(), error, false))
        << folder << ": " << error;
    EXPECT_EQ(LoadAndRun(local_).version, "2") << folder;
  }
}

TEST_F(RealUpdate, KeepsTheOldLibraryWhenTheUpdateFails) {
  fixtures::LoopbackServer server;
  // An archive whose second entry would land beside the installation folder.
  fixtures::MakeZip(temp_ / "slip.zip", {{"QZLB27S.so", newer_}, {"../evil.so", "evil"}});
  server.Serve("/slip/qzlb27s.so.zip", ReadFile(temp_ / "slip.zip"));
  // The archive cut off after half its bytes, served whole.
  server.Serve("/truncated/qzlb27s.so.zip", archive_.substr(0, archive_.size() / 2));
  // The whole archive announced, half of it sent, the connection closed.
  server.ServeCutShort("/halfway/qzlb27s.so.zip", archive_);
  // Nothing there.
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/slip/", "Unzip new file["},
      {"/truncated/", "Unzip new file["},
      {"/halfway/", "DownLoad new file["},
      {"/missing/", "DownLoad new file["},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(UpdateModuleFile(Description(server.Url(c.path)), local_.string(), error, false))
        << c.path;
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.path << ": " << error;
    EXPECT_GE(UpdateLogMentions(error), 1) << "logged: " << error;
    ExpectOldLibrary(c.path);
    EXPECT_FALSE(fs::exists(temp_ / "evil.so")) << c.path;
  }
}

}  // namespace
