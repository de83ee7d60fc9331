#include "update/RODoviVoreNewFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "automation/DynamicLibrary.h"
#include "qzlb27/JobController.h"
#include "support/LibStrs.h"
#include "support/Logs.h"
#include "testdata/UpdateFixtures.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Form.h"
#include "update/UpdateSignature.h"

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

  // A registry store with the switch key (and "GoAhead" when given), or without the key. The
  // key names the public key file of the test's administrators.
  void Registry(std::optional<std::string> goAhead, bool withKey = true) {
    std::string text =
        "[HKEY_LOCAL_MACHINE\\Software\\QRN\\Varnel]\nServerPath=" + temp_.path().string() + "/\n";
    if (withKey) {
      text += "[HKEY_LOCAL_MACHINE\\Software\\VTRM\\Tandrel]\nPublicKey=keys/Update.pem\n";
      text += goAhead ? "GoAhead=" + *goAhead + "\n" : "Other=1\n";
    }
    WriteFile(temp_ / "registry.ini", text);
    WriteFile(temp_ / "keys/Update.pem", key_.PublicPem());
    setenv("QRN_REGISTRY", (temp_ / "registry.ini").c_str(), 1);
  }

  // The description the file server gives of QZLB27S.so in `folder`, signed by the
  // administrators (or `signer`) over the stamp and the archive's SHA-256.
  std::string Signed(const std::string& stamp, const std::string& folder,
                     const std::string& archive, const fixtures::SigningKey* signer = nullptr) {
    const std::string sha = fixtures::Sha256Of(archive);
    const std::string signature =
        (signer ? *signer : key_).Sign(UpdateStatement("qzlb27s.so", stamp, sha));
    return "<Modify>" + stamp + "</Modify><Path>" + folder + "QZLB27S.so</Path><Sha256>" + sha +
           "</Sha256><Signature>" + signature + "</Signature>";
  }
  // The private temporary folders the updater left behind (none after each update).
  std::vector<std::string> LeftInTemp() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(temp_ / "tmp")) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  // The calls the scripted library received, one line each.
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    std::ifstream in(temp_ / "calls.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempFolder temp_;
  fixtures::SigningKey key_;
  std::string previousRegistry_;
  std::string previousTemp_;
};

// What the scripted library writes for a successful download.
const std::string kScriptedArchive = "scripted archive\n";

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

TEST_F(Updater, NamesTheArchivesWithTheFoldersSeparator) {
  EXPECT_EQ(RemoteArchiveName("D:\\Srv\\Pkg\\", "/opt/S_PKG/QZLB27S.so"),
            "D:\\Srv\\Pkg\\qzlb27s.so.zip");
  EXPECT_EQ(RemoteArchiveName(" http://files:8080/pkg ", "/opt/S_PKG/QZLB27S.so"),
            "http://files:8080/pkg/qzlb27s.so.zip");
  EXPECT_EQ(RemoteArchiveName("/srv/pkg/", "QZLB27S.so"), "/srv/pkg/qzlb27s.so.zip");
  // Never a bare name, which would be read in whatever folder the host runs in.
  EXPECT_EQ(RemoteArchiveName("", "/opt/S_PKG/QZLB27S.so"), "/qzlb27s.so.zip");
  const struct {
    const char* folder;
    bool usable;
  } cases[] = {
      {"/srv/pkg/", true},
      {"\\\\files\\pkg\\", true},
      {"http://files/pkg/", true},
      {"file:///srv/", true},
      {"", false},
      {"  ", false},
      {"pkg/", false},
      {"D:\\Srv\\Pkg\\", false},
      {"./", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsServerFolder(c.folder), c.usable) << c.folder;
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
  EXPECT_TRUE(UpdateModuleFile(Signed("20040102", "/srv/Pkg/", kScriptedArchive),
                               "/opt/S_PKG/QZLB27S.so", error, false));
  EXPECT_EQ(error, "");
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "CompareFileToDown|20040102|/opt/S_PKG/QZLB27S.so");
  // The temporary archive: a name of its own in a folder of this update alone.
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      calls[1], match,
      std::regex("RODoviVoreFileEx\\|0\\|\\|VTRM\\|60\\|/srv/Pkg/qzlb27s\\.so\\.zip\\|(" +
                 GetTempDirectory() +
                 "RODoviVore-[A-Za-z0-9]{6}/QZLB27S\\.so-[A-Za-z0-9]{6}\\.zip)" + "\\|1\\|1\\|0")))
      << calls[1];
  EXPECT_EQ(calls[2], "UnZipFilesOrDir|" + match[1].str() + "|/opt/S_PKG/|1");
  EXPECT_TRUE(LeftInTemp().empty()) << "the private folder goes with the update";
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
  EXPECT_FALSE(UpdateModuleFile(Signed("", "/srv/", kScriptedArchive), "/opt/S_PKG/QZLB27S.so",
                                error, false));
  EXPECT_EQ(error,
            "Unzip new file[/opt/S_PKG/QZLB27S.so] failed. function RoDoviVore.UnZipFilesOrDir "
            "not found!");
}

TEST_F(Updater, FailsWithoutAskingWhenNotInteractive) {
  setenv("SCRIPTED_COMPARE", "1", 1);
  setenv("SCRIPTED_DOWNLOAD", "0", 1);
  toolkit::ScriptedDialogRunner dialogs;
  std::string error;
  EXPECT_FALSE(UpdateModuleFile(Signed("", "/srv/", kScriptedArchive), "/opt/S_PKG/QZLB27S.so",
                                error, false));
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
  EXPECT_FALSE(UpdateModuleFile(Signed("", "/srv/", kScriptedArchive), "/opt/S_PKG/QZLB27S.so",
                                error, true));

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
  EXPECT_TRUE(UpdateModuleFile(Signed("", "/srv/", kScriptedArchive), "/opt/S_PKG/QZLB27S.so",
                               error, true));
  EXPECT_EQ(error, "");
  EXPECT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_TRUE(LeftInTemp().empty());
}

// A download whose bytes are not the archive the description names is a failed download: the
// box offers Retry, and nothing reaches the unpacking.
TEST_F(Updater, RetriesADownloadOfAnotherArchive) {
  setenv("SCRIPTED_COMPARE", "1", 1);
  toolkit::ScriptedDialogRunner dialogs;
  dialogs.AnswerButton("Retry");
  dialogs.AnswerButton("Abort");
  std::string error;
  EXPECT_FALSE(UpdateModuleFile(Signed("", "/srv/", "another archive"), "/opt/S_PKG/QZLB27S.so",
                                error, true));
  EXPECT_EQ(error,
            "DownLoad new file[/opt/S_PKG/QZLB27S.so] failed. the archive [/srv/qzlb27s.so.zip] is "
            "not the one the file server's description names (SHA-256)");
  EXPECT_EQ(dialogs.Shown().size(), 2u);
  EXPECT_EQ(Calls().size(), 3u) << "compare and two downloads, no unpacking";
  EXPECT_TRUE(LeftInTemp().empty());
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
    // As the file server's archiver writes it: the entry's time in universal time too, the
    // stamp that time.
    const time_t published = time(nullptr) - 60;
    fixtures::MakeZip(
        temp_ / "server/qzlb27s.so.zip",
        {{"QZLB27S.so", newer_, fixtures::ZipItem::File, published, fixtures::ZipItem::Extended}});
    archive_ = ReadFile(temp_ / "server/qzlb27s.so.zip");
    stamp_ = StampOf(published);
    ASSERT_EQ(LoadAndRun(local_).version, "1");
  }
  void TearDown() override {
    EXPECT_TRUE(LeftInTemp().empty()) << "the temporary archive goes after each update";
    Updater::TearDown();
  }
  std::string Description(const std::string& folder) { return Signed(stamp_, folder, archive_); }
  // Puts release 1 back, dated 2004.
  void ReinstallOld() {
    fs::copy_file(QZLB27_BUILD_DIR "/lib/testlibs/joblib1/QZLB27S.so", local_,
                  fs::copy_options::overwrite_existing);
    fixtures::SetFileTime(local_, 1073039400);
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
    ReinstallOld();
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
  // Each described and signed as it is served: even the administrators' signature does not
  // make a bad archive unpack.
  const struct {
    const char* path;
    std::string served;
    const char* expected;
  } cases[] = {
      {"/slip/", ReadFile(temp_ / "slip.zip"), "Unzip new file["},
      {"/truncated/", archive_.substr(0, archive_.size() / 2), "Unzip new file["},
      {"/halfway/", archive_, "DownLoad new file["},
      {"/missing/", archive_, "DownLoad new file["},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(UpdateModuleFile(Signed(stamp_, server.Url(c.path), c.served), local_.string(),
                                  error, false))
        << c.path;
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.path << ": " << error;
    EXPECT_GE(UpdateLogMentions(error), 1) << "logged: " << error;
    ExpectOldLibrary(c.path);
    EXPECT_FALSE(fs::exists(temp_ / "evil.so")) << c.path;
  }
}

// The file server's stamp is universal time; the archive was written under the file server's
// zone. Under each zone of this computer, one update makes the library current: the next run
// loads it without asking the file server, which may then be down.
TEST_F(RealUpdate, OneUpdateMakesTheLibraryCurrentInEveryTimeZone) {
  const char* previous = std::getenv("TZ");
  const std::string previousZone = previous ? previous : "";
  const char* zones[] = {"Asia/Shanghai", "America/New_York", "UTC"};
  for (const char* zone : zones) {
    setenv("TZ", zone, 1);
    tzset();
    ReinstallOld();
    std::string error;
    {
      fixtures::LoopbackServer server;
      server.Serve("/pkg/qzlb27s.so.zip", archive_);
      ASSERT_TRUE(UpdateModuleFile(Description(server.Url("/pkg/")), local_.string(), error, false))
          << zone << ": " << error;
      EXPECT_EQ(LoadAndRun(local_).version, "2") << zone;
    }
    TRODoviVore library;
    EXPECT_FALSE(library.NeedsDownload(stamp_, local_.string())) << zone;
    // The file server is gone: the current copy is used as it is.
    EXPECT_TRUE(
        UpdateModuleFile(Description("http://127.0.0.1:1/pkg/"), local_.string(), error, false))
        << zone << ": " << error;
  }
  if (previousZone.empty()) {
    unsetenv("TZ");
  } else {
    setenv("TZ", previousZone.c_str(), 1);
  }
  tzset();
}

// An archive only counts when the description names it and the administrators signed that
// description; whatever is refused, nothing is unpacked and the old library stays.
TEST_F(RealUpdate, RefusesAnArchiveTheAdministratorsDidNotSign) {
  fixtures::LoopbackServer server;
  std::string tampered = archive_;
  tampered[tampered.size() / 2] = static_cast<char>(tampered[tampered.size() / 2] ^ 0x20);
  server.Serve("/good/qzlb27s.so.zip", archive_);
  server.Serve("/tampered/qzlb27s.so.zip", tampered);
  const std::string good = server.Url("/good/");
  const fixtures::SigningKey stranger;
  const std::string sha = fixtures::Sha256Of(archive_);
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string signature = key_.Sign(UpdateStatement("qzlb27s.so", stamp_, sha));
  const struct {
    const char* what;
    std::string description;
    const char* reason;
  } cases[] = {
      {"an archive changed on the server", Signed(stamp_, server.Url("/tampered/"), archive_),
       "is not the one the file server's description names (SHA-256)"},
      {"a description of the changed archive not signed again",
       replaced(Description(good), sha, fixtures::Sha256Of(tampered)),
       "not signed with the installation's key"},
      {"a signature of another key", Signed(stamp_, good, archive_, &stranger),
       "not signed with the installation's key"},
      {"an older signature offered with a newer stamp",
       replaced(Description(good), signature,
                key_.Sign(UpdateStatement("qzlb27s.so", "20040101000000", sha))),
       "not signed with the installation's key"},
      {"another file's signature",
       replaced(Description(good), signature,
                key_.Sign(UpdateStatement("qzlb27c.so", stamp_, sha))),
       "not signed with the installation's key"},
      {"a signature that is no signature", replaced(Description(good), signature, "AAAA"),
       "is not an Ed25519 signature"},
      {"no signature", replaced(Description(good), signature, ""), "carries no signature"},
      {"no SHA-256", replaced(Description(good), sha, ""), "carries no SHA-256"},
      {"an unsigned description of the old form",
       "Modify = '" + stamp_ + "' Path = '" + good + "QZLB27S.so'", "carries no SHA-256"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(UpdateModuleFile(c.description, local_.string(), error, false)) << c.what;
    EXPECT_EQ(error.rfind("DownLoad new file[" + local_.string() + "] failed. ", 0), 0u)
        << c.what << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_GE(UpdateLogMentions(error), 1) << c.what;
    ExpectOldLibrary(c.what);
  }
}

// The public half of a new P-256 key, in PEM.
std::string EcPublicKeyPem() {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PUBKEY(bio.get(), key.get());
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

TEST_F(RealUpdate, RefusesWithoutTheInstallationsPublicKey) {
  fixtures::LoopbackServer server;
  server.Serve("/pkg/qzlb27s.so.zip", archive_);
  const struct {
    const char* what;
    std::optional<std::string> key;  // the key file's text; none: no file
    const char* reason;
  } cases[] = {
      {"no key file", std::nullopt, "no public key to check the update: ["},
      {"not a key", "not a key", "is no PEM public key"},
      {"a key of another kind", EcPublicKeyPem(), "is not an Ed25519 key"},
  };
  for (const auto& c : cases) {
    fs::remove(temp_ / "keys/Update.pem");
    if (c.key) WriteFile(temp_ / "keys/Update.pem", *c.key);
    std::string error;
    EXPECT_FALSE(UpdateModuleFile(Description(server.Url("/pkg/")), local_.string(), error, false))
        << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    ExpectOldLibrary(c.what);
  }
  // Without the registry value the key is "UpdatePublicKey.pem" in the platform folder.
  WriteFile(temp_ / "registry.ini",
            "[HKEY_LOCAL_MACHINE\\Software\\QRN\\Varnel]\nServerPath=" + temp_.path().string() +
                "/\n[HKEY_LOCAL_MACHINE\\Software\\VTRM\\Tandrel]\nGoAhead=1\n");
  EXPECT_EQ(UpdatePublicKeyPath(), (temp_ / "UpdatePublicKey.pem").string());
  WriteFile(temp_ / "UpdatePublicKey.pem", key_.PublicPem());
  std::string error;
  EXPECT_TRUE(UpdateModuleFile(Description(server.Url("/pkg/")), local_.string(), error, false))
      << error;
  EXPECT_EQ(LoadAndRun(local_).version, "2");
}

// A description without a folder, or with one that depends on where the host runs, is refused:
// an archive of that name in the host's current folder is never installed.
TEST_F(RealUpdate, RefusesAServerFolderThatIsNoPlace) {
  const fs::path here = fs::current_path();
  fs::create_directories(temp_ / "cwd/pkg");
  WriteFile(temp_ / "cwd/qzlb27s.so.zip", archive_);
  WriteFile(temp_ / "cwd/pkg/qzlb27s.so.zip", archive_);
  fs::current_path(temp_ / "cwd");
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {
      {"", "the file server's description names no folder"},
      {"QZLB27S.so", "the file server's description names no folder"},
      {"pkg/QZLB27S.so", "the file server's folder [pkg/] is neither a URL nor an absolute folder"},
      {"D:\\Srv\\QZLB27S.so", "is neither a URL nor an absolute folder"},
  };
  for (const auto& c : cases) {
    const std::string sha = fixtures::Sha256Of(archive_);
    const std::string description = "<Modify>" + stamp_ + "</Modify><Path>" + c.path +
                                    "</Path><Sha256>" + sha + "</Sha256><Signature>" +
                                    key_.Sign(UpdateStatement("qzlb27s.so", stamp_, sha)) +
                                    "</Signature>";
    std::string error;
    EXPECT_FALSE(UpdateModuleFile(description, local_.string(), error, false)) << c.path;
    EXPECT_EQ(error.rfind("DownLoad new file[" + local_.string() + "] failed. ", 0), 0u)
        << c.path << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    EXPECT_GE(UpdateLogMentions(error), 1) << c.path;
    ExpectOldLibrary(c.path);
  }
  fs::current_path(here);
}

// Whatever another user left at the name the temporary archive used to have, the update runs
// in a folder of its own and leaves that thing alone.
TEST_F(RealUpdate, IsNotDisturbedByForeignFilesInTheTemporaryFolder) {
  fixtures::LoopbackServer server;
  server.Serve("/pkg/qzlb27s.so.zip", archive_);
  const fs::path oldName = temp_ / "tmp" / "QZLB27S.so.zip";
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a folder", [&] { fs::create_directories(oldName / "inside"); }},
      {"a link to a file of its owner",
       [&] {
         WriteFile(temp_ / "victim", "precious");
         fs::create_symlink(temp_ / "victim", oldName);
       }},
      {"another user's file",
       [&] {
         WriteFile(oldName, "someone else's");
         // Only root can give a file away; others see the same case through the link above.
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(oldName.c_str(), 65534, 65534), 0);
         }
       }},
  };
  for (const auto& c : cases) {
    ReinstallOld();
    c.make();
    std::vector<std::string> before = LeftInTemp();
    std::string error;
    EXPECT_TRUE(UpdateModuleFile(Description(server.Url("/pkg/")), local_.string(), error, false))
        << c.what << ": " << error;
    EXPECT_EQ(LoadAndRun(local_).version, "2") << c.what;
    EXPECT_EQ(LeftInTemp(), before) << c.what << ": only the foreign thing is there";
    if (fs::exists(temp_ / "victim")) {
      EXPECT_EQ(ReadFile(temp_ / "victim"), "precious");
    }
    fs::remove_all(oldName);
  }
}

}  // namespace
