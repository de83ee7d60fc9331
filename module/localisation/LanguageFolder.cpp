// The configuration behind the language folder is read through the configuration readers
// (support/VarnelIni.h), which look at the registry store and the configuration file and fill
// all their fields each time they are made. A window asks for its language folder for every pack of
// its class chain and for every local text it shows, so what the folder needs (the platform folder
// and the interface code page) is kept, with the state of the files it came from:
//  - the registry store file in use now (os::RegistryStorePath, which a test or a host may point
//    elsewhere at any time);
//  - the configuration file in the platform folder, and with per-user profiles the user's own
//    file, which is read instead when it exists (so its appearing is a change too).
// Each question looks at those files again (stat); a file that came or went, was replaced, or has
// another size or times makes the configuration be read afresh. A file younger than the racy
// window (os/FileStamp.h) is compared byte for byte as well, since a change within one tick of
// the file system's clock leaves its times alone.
#include "localisation/LanguageFolder.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "os/FileStamp.h"
#include "os/Paths.h"
#include "os/Registry.h"
#include "support/VarnelIni.h"

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One file the kept configuration was read from, as it was just before the read.
class WatchedFile {
 public:
  explicit WatchedFile(std::string path) : path_(std::move(path)) {
    Take(os::FileStamp::Of(path_));
  }

  // Whether the file is still as it was; a young file that kept its bytes is taken as it is now.
  bool Unchanged() {
    const os::FileStamp now = os::FileStamp::Of(path_);
    if (now != stamp_) return false;
    if (settled_) return true;
    if (ReadBytes(path_) != bytes_) return false;
    settled_ = now.Settled();
    if (settled_) bytes_.clear();
    return true;
  }

 private:
  void Take(const os::FileStamp& stamp) {
    stamp_ = stamp;
    settled_ = stamp.Settled();
    bytes_ = settled_ ? std::string() : ReadBytes(path_);
  }

  std::string path_;
  os::FileStamp stamp_;
  bool settled_ = false;
  std::string bytes_;  // while the file is young
};

// What the language folder takes from the configuration of one side.
struct FolderSettings {
  std::string root;      // the platform folder, "" when the configuration names none
  std::string codePage;  // the interface code page
};

// The settings and the files they were read from.
struct KeptSettings {
  bool valid = false;
  std::string storePath;
  FolderSettings settings;
  std::vector<WatchedFile> files;
};

// The files a reader of `fileName` below `root` reads: the registry store, the configuration file
// in the platform folder and, with per-user profiles, the user's own one.
std::vector<std::string> FilesRead(const TVarnelIniBase& ini, const std::string& root,
                                   const char* fileName) {
  std::vector<std::string> files{os::RegistryStorePath()};
  if (root.empty()) return files;
  files.push_back(root + fileName);
  if (!ini.ProfileType.empty() && ini.ProfileType != "0")
    files.push_back(root + "Profile/" + ini.ProfileUser + "/" + fileName);
  return files;
}

template <typename Reader>
FolderSettings Settings(KeptSettings& kept, std::string Reader::*root, const char* fileName) {
  const std::string storePath = os::RegistryStorePath();
  if (kept.valid && kept.storePath == storePath) {
    bool unchanged = true;
    for (WatchedFile& file : kept.files) unchanged = unchanged && file.Unchanged();
    if (unchanged) return kept.settings;
  }
  kept.valid = false;
  // The files are looked at before the read they stand for: a change after the look is seen
  // by the next question. The first read only names the files.
  std::vector<std::string> names;
  {
    const Reader ini;
    names = FilesRead(ini, ini.*root, fileName);
  }
  std::vector<WatchedFile> files;
  for (const std::string& name : names) files.emplace_back(name);
  const Reader ini;
  const FolderSettings settings{ini.*root, ini.UICodePage};
  // Kept only when this read went to the files that were looked at (the registry store did not
  // move the platform folder in between).
  if (FilesRead(ini, ini.*root, fileName) == names) {
    kept.valid = true;
    kept.storePath = storePath;
    kept.settings = settings;
    kept.files = std::move(files);
  }
  return settings;
}

bool IsDirectory(const std::string& folder) {
  std::error_code error;
  return std::filesystem::is_directory(os::NativePath(folder), error);
}

}  // namespace

std::string CodePageLanguage(std::string_view codePage) {
  if (codePage == "936") return "CHS";
  if (codePage == "950") return "CHT";
  if (codePage == "437") return "ENG";
  return {};
}

std::string LanguageFolder(TDesignType designType) {
  static std::mutex mutex;
  static std::array<KeptSettings, 2> kept;
  FolderSettings settings;
  {
    std::lock_guard<std::mutex> lock(mutex);
    settings = designType == dtServer
                   ? Settings<TVarnelIniS>(kept[1], &TVarnelIniS::ServerPath, "VarnelS.ini")
                   : Settings<TVarnelIniC>(kept[0], &TVarnelIniC::ClientPath, "VarnelC.ini");
  }
  const std::string language = CodePageLanguage(settings.codePage);
  // Without a platform folder there is no installation to take packs from (a folder relative to
  // wherever the host happens to run is no language folder).
  if (language.empty() || settings.root.empty()) return {};
  const std::string folder =
      os::IncludeTrailingSlash(settings.root) + "MultiLanguage/" + language + "/";
  return IsDirectory(folder) ? folder : std::string();
}
