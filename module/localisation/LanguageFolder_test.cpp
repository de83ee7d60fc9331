// The language folder follows the configuration while the process runs: every change to the
// registry store or the configuration files is seen by the next question, also a change made in
// the same clock tick that keeps the file's size.
#include "localisation/LanguageFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "os/Registry.h"
#include "os/SystemInfo.h"
#include "testdata/TestInstallation.h"

namespace {

// Creates the parent folders first, so a user's profile file can appear where no profile folder
// was yet; truncating in binary mode makes the file's size exactly the text's size.
void Write(const std::string& file, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Every code page used here has three characters, so changing "936" to "437" keeps the file's
// size; only its times, or within one tick its bytes, show the change.
std::string Configuration(const std::string& uiCodePage) {
  return "[CodePage]\nUICodePage=" + uiCodePage +
         "\nDBCodePage=936\n[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n";
}

// The registry store text pointing both sides at `root`; ProfileType "0" turns per-user profiles
// off, any other value makes the user's own file be read when it exists.
std::string Store(const std::string& root, const std::string& profileType) {
  return "[HKEY_LOCAL_MACHINE\\Software\\QRN\\Varnel]\nClientPath=" + root +
         "\nServerPath=" + root + "\nProfileType=" + profileType + "\n";
}

TEST(LanguageFolder, FollowsEachChangeOfTheConfiguration) {
  TestInstallation installation("936");
  const std::string root = installation.Root();
  const std::string other = root + "Other/";
  // Every language folder must exist, since LanguageFolder answers "" for a missing one.
  for (const char* language : {"CHS", "CHT", "ENG"}) installation.MakeLanguageFolder(language);
  // The other root holds only the CHS folder and a client file naming 936, so moving the platform
  // folder there gives its CHS folder.
  std::filesystem::create_directories(other + "MultiLanguage/CHS");
  Write(other + "VarnelC.ini", Configuration("936"));
  const std::string store = os::RegistryStorePath();
  const std::string user = os::UserName().empty() ? "Default" : os::UserName();

  const struct {
    const char* change;
    std::function<void()> make;
    TDesignType side;
    std::string folder;
  } steps[] = {
      {"as installed", [] {}, dtClient, root + "MultiLanguage/CHS/"},
      {"the client file names another code page of the same length",
       [&] { Write(root + "VarnelC.ini", Configuration("437")); }, dtClient,
       root + "MultiLanguage/ENG/"},
      {"the server file is read for the server side",
       [&] { Write(root + "VarnelS.ini", Configuration("950")); }, dtServer,
       root + "MultiLanguage/CHT/"},
      {"per-user profiles without the user's own file", [&] { Write(store, Store(root, "1")); },
       dtClient, root + "MultiLanguage/ENG/"},
      {"the user's own file appears",
       [&] { Write(root + "Profile/" + user + "/VarnelC.ini", Configuration("950")); }, dtClient,
       root + "MultiLanguage/CHT/"},
      {"the store moves the platform folder", [&] { Write(store, Store(other, "0")); }, dtClient,
       other + "MultiLanguage/CHS/"},
      {"the store is gone", [&] { std::filesystem::remove(store); }, dtClient, ""},
  };
  // The steps run in order with no pause, each on the state the former ones left, so a change made
  // within the tick of the previous question must still be seen.
  for (const auto& step : steps) {
    step.make();
    EXPECT_EQ(LanguageFolder(step.side), step.folder) << step.change;
  }
}

}  // namespace
