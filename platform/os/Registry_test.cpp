/*
 * Tests the registry store against real files in a temporary folder. Each test writes the store
 * text, which the fixture's QRN_REGISTRY points at, then checks key opening, value lookup,
 * merging, rereading after a change, where the store is, the code page and class lookup. TearDown
 * sets the system code page back to GBK, so that a code page one test applies does not reach the
 * next.
 */
#include "os/Registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "os/CodePage.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder of the test's own, with QRN_REGISTRY pointing at a store file in it.
class RegistryStore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qrn-registry-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the folder, so afterwards pattern holds the
    // folder's name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    store_ = (folder_ / "registry.ini").string();
    ::setenv("QRN_REGISTRY", store_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QRN_REGISTRY");
    // Undoes any code page a test applied through ApplyStoreCodePage or a first opening.
    os::SetSystemCodePage(os::CP_GBK);
    std::error_code ignored;
    // Errors are ignored, so a folder that is already gone, as after the death test's child, does
    // not fail TearDown.
    fs::remove_all(folder_, ignored);
  }
  // Binary mode writes "\r\n" exactly as given, so the parser sees the line ends the test chose.
  void WriteStore(const std::string& text) { std::ofstream(store_, std::ios::binary) << text; }

  fs::path folder_;
  std::string store_;
};

// Title holds raw non-ASCII bytes to show that values pass through unchanged; the Empty section
// has no values but still opens.
const char* kStore =
    "[HKEY_LOCAL_MACHINE\\Software\\QRN\\Varnel]\r\n"
    "ClientPath=/opt/qrn/client/\r\n"
    "ProfileType=1\r\n"
    "Title=\xD6\xD0\xCE\xC4\r\n"
    "@=default value\r\n"
    "[HKLM\\Software\\QRN\\Empty]\r\n"
    "[HKEY_CURRENT_USER\\Software\\QRN\\Varnel]\r\n"
    "ClientPath=/home/user/qrn/\r\n";

TEST_F(RegistryStore, OpensKeysByRootAndPathWithoutRegardToCase) {
  WriteStore(kStore);
  using os::RegistryRoot;
  struct {
    RegistryRoot root;
    const char* path;
    const char* value;
    std::optional<std::string> expected;  // nullopt: value absent
    bool opens;
  } cases[] = {
      {RegistryRoot::LocalMachine, "Software\\QRN\\Varnel", "ClientPath", "/opt/qrn/client/", true},
      {RegistryRoot::LocalMachine, "SOFTWARE\\qrn\\varnel", "clientpath", "/opt/qrn/client/", true},
      {RegistryRoot::LocalMachine, "\\Software/QRN/Varnel\\", "ProfileType", "1", true},
      {RegistryRoot::LocalMachine, "Software\\QRN\\Varnel", "Title", "\xD6\xD0\xCE\xC4", true},
      {RegistryRoot::LocalMachine, "Software\\QRN\\Varnel", "", "default value", true},
      {RegistryRoot::LocalMachine, "Software\\QRN\\Varnel", "ServerPath", std::nullopt, true},
      {RegistryRoot::LocalMachine, "Software\\QRN\\Empty", "ClientPath", std::nullopt, true},
      {RegistryRoot::CurrentUser, "Software\\QRN\\Varnel", "ClientPath", "/home/user/qrn/", true},
      {RegistryRoot::LocalMachine, "Software\\QRN", "ClientPath", std::nullopt, false},
      {RegistryRoot::LocalMachine, "Software\\QRN\\Varnel\\Sub", "ClientPath", std::nullopt, false},
      {RegistryRoot::Users, "Software\\QRN\\Varnel", "ClientPath", std::nullopt, false},
  };
  // The rows cover paths and names in any case, "/" and outer backslashes, the default value asked
  // for by "", an absent value and a key with no values. The keys that must not open are a parent,
  // a child and the same path under another root.
  for (const auto& c : cases) {
    std::optional<os::RegistryKey> key = os::RegistryKey::OpenReadOnly(c.root, c.path);
    ASSERT_EQ(key.has_value(), c.opens) << c.path;
    if (!key) continue;
    EXPECT_EQ(key->ReadString(c.value), c.expected) << c.path << " " << c.value;
    EXPECT_EQ(key->ValueExists(c.value), c.expected.has_value()) << c.path << " " << c.value;
  }
  EXPECT_EQ(
      os::RegistryReadString(RegistryRoot::LocalMachine, "Software\\QRN\\Varnel", "ClientPath"),
      "/opt/qrn/client/");
  // A key that does not exist reads as an empty string.
  EXPECT_EQ(os::RegistryReadString(RegistryRoot::LocalMachine, "Software\\None", "ClientPath"), "");
}

TEST_F(RegistryStore, MissingStoreOpensNoKey) {
  EXPECT_FALSE(
      os::RegistryKey::OpenReadOnly(os::RegistryRoot::LocalMachine, "Software\\QRN\\Varnel"));
  // With no store file, GetACP falls back to 936.
  EXPECT_EQ(os::GetACP(), 936);
}

TEST_F(RegistryStore, ReadsTheFileAgainAtEveryOpening) {
  WriteStore(kStore);
  EXPECT_TRUE(
      os::RegistryKey::OpenReadOnly(os::RegistryRoot::LocalMachine, "Software\\QRN\\Varnel"));
  // The key disappears because the store file is checked again at the next opening.
  WriteStore("[HKEY_LOCAL_MACHINE\\Software\\Other]\n");
  EXPECT_FALSE(
      os::RegistryKey::OpenReadOnly(os::RegistryRoot::LocalMachine, "Software\\QRN\\Varnel"));
}

TEST_F(RegistryStore, SectionsNamingOneKeyAreMerged) {
  // Short and full root names, "/" and case are one key; the first occurrence of a value wins.
  WriteStore(
      "[HKLM\\Software\\QRN\\Varnel]\r\nClientPath=/first/\r\n"
      "[HKEY_CURRENT_USER\\Software\\QRN\\Varnel]\r\nProfileType=user\r\n"
      "[HKEY_LOCAL_MACHINE\\software/qrn/varnel\\]\r\nServerPath=/server/\r\nClientPath=/second/"
      "\r\n"
      "[hklm\\SOFTWARE\\QRN\\VARNEL]\r\nProfileType=0\r\nServerPath=/third/\r\n");
  std::optional<os::RegistryKey> key =
      os::RegistryKey::OpenReadOnly(os::RegistryRoot::LocalMachine, "Software\\QRN\\Varnel");
  ASSERT_TRUE(key);
  // Of the three LocalMachine sections, ClientPath comes from the first, ServerPath from the
  // second and ProfileType from the third. The CurrentUser section does not join them, so three
  // values remain.
  EXPECT_EQ(key->ReadString("ClientPath"), "/first/");
  EXPECT_EQ(key->ReadString("ServerPath"), "/server/");
  EXPECT_EQ(key->ReadString("ProfileType"), "0");
  EXPECT_EQ(key->Values().size(), 3u);
}

TEST_F(RegistryStore, AChangedStoreIsSeenEvenAtTheSameSizeAndMoment) {
  // Rewritten within one tick of the file clock with as many bytes: only the bytes differ.
  WriteStore("[HKLM\\Software\\QRN\\Varnel]\nClientPath=/aaaa/\n");
  EXPECT_EQ(
      os::RegistryReadString(os::RegistryRoot::LocalMachine, "Software\\QRN\\Varnel", "ClientPath"),
      "/aaaa/");
  // Same length as the first text and written right after it, so the stamp may not change and only
  // KeptFiles' byte comparison reveals the new value.
  WriteStore("[HKLM\\Software\\QRN\\Varnel]\nClientPath=/bbbb/\n");
  EXPECT_EQ(
      os::RegistryReadString(os::RegistryRoot::LocalMachine, "Software\\QRN\\Varnel", "ClientPath"),
      "/bbbb/");
  // Another file put in its place.
  const std::string other = (folder_ / "other.ini").string();
  std::ofstream(other, std::ios::binary) << "[HKLM\\Software\\QRN\\Varnel]\nClientPath=/cccc/\n";
  // rename puts a different file at the same path, a change the stamp shows even with equal bytes
  // elsewhere.
  fs::rename(other, store_);
  EXPECT_EQ(
      os::RegistryReadString(os::RegistryRoot::LocalMachine, "Software\\QRN\\Varnel", "ClientPath"),
      "/cccc/");
  // Once the file is removed, no key opens.
  fs::remove(store_);
  EXPECT_FALSE(
      os::RegistryKey::OpenReadOnly(os::RegistryRoot::LocalMachine, "Software\\QRN\\Varnel"));
}

TEST_F(RegistryStore, DefaultPathIsThePersonalFileThenTheSystemFile) {
  EXPECT_EQ(os::RegistryStorePath(), store_);
  ::setenv("QRN_REGISTRY", "", 1);
  const std::string oldHome = ::getenv("HOME") ? ::getenv("HOME") : "";
  ::setenv("HOME", folder_.c_str(), 1);
  // With QRN_REGISTRY empty, which counts as unset, and HOME at the test folder, which has no
  // personal file yet, the system file is chosen.
  EXPECT_EQ(os::RegistryStorePath(), "/etc/qrn/registry.ini");
  fs::create_directories(folder_ / ".config/qrn");
  // An empty file is enough, since only its existence is checked.
  std::ofstream(folder_ / ".config/qrn/registry.ini") << "";
  EXPECT_EQ(os::RegistryStorePath(), (folder_ / ".config/qrn/registry.ini").string());
  ::setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(RegistryStore, AnsiCodePageComesFromTheStore) {
  struct {
    const char* acp;  // nullptr: no value
    int expected;
    int applied;
  } cases[] = {
      {"950", 950, 950},   {"936", 936, 936}, {"437", 437, 437}, {"1252", 1252, 437},
      {nullptr, 936, 936}, {"abc", 936, 936}, {"", 936, 936},
  };
  // 1252 is reported as written but applied as 437, because the conversions do not know it; a
  // missing, non-numeric or empty ACP gives 936. The store is rewritten on each round.
  for (const auto& c : cases) {
    std::string text = "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\n";
    if (c.acp) text += std::string("ACP=") + c.acp + "\n";
    WriteStore(text);
    EXPECT_EQ(os::GetACP(), c.expected) << (c.acp ? c.acp : "none");
    os::ApplyStoreCodePage();
    EXPECT_EQ(os::SystemCodePage(), c.applied) << (c.acp ? c.acp : "none");
  }
}

// The threadsafe death-test style runs the child from a fresh start of the test program, so its
// opening is the process's first even if other tests already opened keys.
TEST_F(RegistryStore, FirstOpeningAppliesTheCodePage) {
  // A process of its own, so that this opening is the first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteStore("[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\nACP=950\n");
  // The child passes only if the code page is 936 before its first opening and 950 after it.
  EXPECT_EXIT(
      {
        const bool before = os::SystemCodePage() == 936;
        os::RegistryKey::OpenReadOnly(os::RegistryRoot::LocalMachine, "Software\\QRN\\Varnel");
        const bool applied = os::SystemCodePage() == 950;
        fs::remove_all(folder_);  // the child leaves without TearDown
        std::exit(before && applied ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RegistryStore, FindsClassesByName) {
  WriteStore(
      "[HKEY_CLASSES_ROOT\\ReportCounterS.dmReportCounter]\n"
      "Library=ReportCounterS.dll\nFactory=CreateReportCounter\n"
      "[HKEY_CLASSES_ROOT\\No.Factory]\nLibrary=Some.so\n");
  // The lowercase name finds the key, because class names go through the key path, which ignores
  // case.
  std::optional<os::RegisteredClass> found =
      os::FindRegisteredClass("reportcounters.dmreportcounter");
  ASSERT_TRUE(found);
  // Library comes back exactly as stored, ".dll" included.
  EXPECT_EQ(found->library, "ReportCounterS.dll");
  EXPECT_EQ(found->factory, "CreateReportCounter");
  // A key with a Library but no Factory, an unknown class and an empty name all give nullopt.
  EXPECT_FALSE(os::FindRegisteredClass("No.Factory"));
  EXPECT_FALSE(os::FindRegisteredClass("No.Such"));
  EXPECT_FALSE(os::FindRegisteredClass(""));
}

}  // namespace
