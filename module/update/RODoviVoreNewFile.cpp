/*
 * Keeps a local library file current by asking a dynamically loaded download library whether the
 * local copy is older than a description's stamp. When it is, the code checks the description's
 * SHA-256 and signature against the installation's public key, fetches the zipped archive into a
 * private temporary folder, rechecks the archive's hash and unpacks it beside the local file.
 * TRODoviVore resolves the library's entries once at construction and wraps three of them. The
 * free functions parse the description, build the remote name and drive these steps in a fixed
 * order. The library name is process-wide state read each time a TRODoviVore is built. Exceptions
 * derived from std::exception raised inside DownloadIfNewer's try become an error text and a log
 * line.
 */
#include "update/RODoviVoreNewFile.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "automation/DynamicLibrary.h"
#include "automation/Variant.h"
#include "os/AsciiCase.h"
#include "os/Blanks.h"
#include "os/Registry.h"
#include "support/Format.h"
#include "support/LibStrs.h"
#include "support/Logs.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Form.h"
#include "update/UpdateSignature.h"

namespace {

// The entries of the download library, as the maker declares them.
using CompareFileToDownProc = int (*)(const char* Stamp, const char* LocalFile);
using RODoviVoreFileExProc = int (*)(int Mode, const char* Text, const char* Vendor,
                                     const char* Timeout, const char* Remote, const char* Local,
                                     int* Size, char* Error, int* Code, int Reserved);
using UnZipFilesOrDirProc = int (*)(const char* Archive, const char* Folder, char* Error,
                                    int* Count);

// Size of each error buffer handed to the library; the last byte is forced to NUL after every
// call, so a full buffer with no terminator still reads as a string.
constexpr int kErrorBufferSize = 256;
constexpr const char* kLogName = "RODoviVoreNewFileU";
constexpr const char* kUpdateKey = "Software\\VTRM\\Tandrel";

// A function-local static is initialized on first use; the returned reference is what
// SetDownloadLibraryName assigns through.
std::string& LibraryName() {
  static std::string name = "RODoviVore.dll";
  return name;
}

// The text between `open` and `close` after the first `open`; "" when `close` is missing.
std::string Between(std::string_view text, size_t openAt, std::string_view open,
                    std::string_view close) {
  // The search for `close` starts after the opening marker. Example: text "<A>x</A>", openAt 0,
  // open "<A>" gives start 3, end 4 and the result "x".
  const size_t start = openAt + open.size();
  const size_t end = text.find(close, start);
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(start, end - start));
}

// A field of the description in its element form or its quoted form.
std::string DescriptionField(std::string_view text, std::string_view name) {
  const std::string element = "<" + std::string(name) + ">";
  // The element form is tried first, so it wins when both forms are present; an element without
  // its end yields "" with no fallback to the quoted form.
  if (size_t at = text.find(element); at != std::string_view::npos) {
    return Between(text, at, element, "</" + std::string(name) + ">");
  }
  const std::string quoted = std::string(name) + " = '";
  if (size_t at = text.find(quoted); at != std::string_view::npos) {
    return Between(text, at, quoted, "'");
  }
  return {};
}

// The folder part of a path, up to and including its last "\" or "/"; "" without one.
std::string FolderOf(std::string_view path) {
  // Example: "D:\Srv\a.dll" gives "D:\Srv\" and "a.so" gives "".
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// The part after the last separator, or the whole path when there is none; "/opt/S/X.so" gives
// "X.so".
std::string NameOf(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  // Both a failed open and a bad stream return false; `text` is assigned before the last check.
  return !in.bad();
}

// A folder of this run alone below the user's temporary folder (mode 0700, a name no one can
// take before it is made), removed with everything in it when the update ends. Nobody else's
// file in the temporary folder is in the way, and nobody else can put one inside.
class TPrivateFolder {
 public:
  // On any failure path_ stays empty and reason_ says why, so callers test Path().empty() before
  // using the folder. The temporary folder's path is appended to directly, so it is expected to
  // end with a separator.
  TPrivateFolder() {
    const std::string temp = GetTempDirectory();
    if (temp.empty()) {
      reason_ = "the temporary folder cannot be found";
      return;
    }
    std::string pattern = temp + "RODoviVore-XXXXXX";
    // mkdtemp replaces the six X's inside pattern's own buffer and creates the directory, failing
    // rather than reusing an existing name.
    if (::mkdtemp(pattern.data()) == nullptr) {
      reason_ = "[" + pattern + "]: " + std::strerror(errno);
      return;
    }
    path_ = pattern;
  }
  ~TPrivateFolder() {
    // A folder that was never made is not removed. The error_code overload keeps the destructor
    // from throwing while an update unwinds.
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Only one object may own the folder and remove it.
  TPrivateFolder(const TPrivateFolder&) = delete;
  TPrivateFolder& operator=(const TPrivateFolder&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }

  // A new empty file "<name>-XXXXXX.zip" in the folder; "" with the reason when none was made.
  std::string UniqueFile(const std::string& name) const {
    std::string pattern = path_ + "/" + name + "-XXXXXX.zip";
    // A suffix length of 4 keeps ".zip" after the six replaced characters. The file is created and
    // its descriptor closed at once, leaving an empty file for the download to write to.
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) {
      reason_ = "[" + pattern + "]: " + std::strerror(errno);
      return {};
    }
    ::close(fd);
    return pattern;
  }

 private:
  std::string path_;
  // Mutable so the const UniqueFile can record why it failed.
  mutable std::string reason_;
};

// Repeats a step until it succeeds. A failure raises its message, unless the user is asked and
// chooses Retry.
void RunStep(bool Interactive, const char* Format_, const std::string& LocalFile,
             const std::function<bool(std::string&)>& Step) {
  // `error` is fresh on each attempt, so text from an earlier try never carries over. Only mrRetry
  // loops again; any other answer raises the message that was shown.
  for (;;) {
    std::string error;
    if (Step(error)) return;
    const std::string message = Format(Format_, {automation::Variant(LocalFile), error});
    if (!Interactive) throw automation::Error(message);
    const int answer = toolkit::MessageDlg(
        message, toolkit::mtError, toolkit::ButtonSet({toolkit::mbAbort, toolkit::mbRetry}));
    if (answer != toolkit::mrRetry) throw automation::Error(message);
  }
}

}  // namespace

const std::string& DownloadLibraryName() {
  return LibraryName();
}

void SetDownloadLibraryName(std::string Name) {
  LibraryName() = std::move(Name);
}

// ---- TRODoviVore --------------------------------------------------------------------------------

TRODoviVore::TRODoviVore() : library_(automation::DynamicLibrary::TryLoad(LibraryName())) {
  // TryLoad leaves library_ null when loading fails; every entry pointer then stays null, and each
  // wrapper reports its own missing-entry message.
  if (!library_) return;
  RODoviVoreFileEx_ = library_->Entry("RODoviVoreFileEx");
  UnZipFilesOrDir_ = library_->Entry("UnZipFilesOrDir");
  CompareFileToDown_ = library_->Entry("CompareFileToDown");
  CompareFileToDownEx_ = library_->Entry("CompareFileToDownEx");
  NeedDownLoad_ = library_->Entry("NeedDownLoad");
  UnZipFilesList_ = library_->Entry("UnZipFilesList");
  UnZipFilesXML_ = library_->Entry("UnZipFilesXML");
  GetFileList_ = library_->Entry("GetFileList");
}

TRODoviVore::~TRODoviVore() = default;

bool TRODoviVore::NeedsDownload(const std::string& Stamp, const std::string& LocalFile) {
  if (CompareFileToDown_ == nullptr) {
    throw automation::Error("function RoDoviVore.CompareFileToDown not found!");
  }
  // The entry is called with the signature declared above, and a nonzero result means a download
  // is needed.
  auto compare = reinterpret_cast<CompareFileToDownProc>(CompareFileToDown_);
  return compare(Stamp.c_str(), LocalFile.c_str()) != 0;
}

bool TRODoviVore::DownloadFile(const std::string& RemoteFile, const std::string& LocalFile,
                               std::string& Error) {
  if (RODoviVoreFileEx_ == nullptr) {
    Error = "function RoDoviVore.RODoviVoreFile not found!";
    return false;
  }
  auto download = reinterpret_cast<RODoviVoreFileExProc>(RODoviVoreFileEx_);
  char buffer[kErrorBufferSize] = {0};
  int size = 0;
  int code = 0;
  // Mode 0, "VTRM", the timeout text "60" and a final 0 are fixed arguments. Only the return value
  // and the error buffer are read back.
  const int ok = download(0, DownloadText.c_str(), "VTRM", "60", RemoteFile.c_str(),
                          LocalFile.c_str(), &size, buffer, &code, 0);
  buffer[kErrorBufferSize - 1] = '\0';
  Error = buffer;
  return ok != 0;
}

bool TRODoviVore::UnzipFile(const std::string& Archive, const std::string& Folder,
                            std::string& Error) {
  if (UnZipFilesOrDir_ == nullptr) {
    Error = "function RoDoviVore.UnZipFilesOrDir not found!";
    return false;
  }
  auto unzip = reinterpret_cast<UnZipFilesOrDirProc>(UnZipFilesOrDir_);
  char buffer[kErrorBufferSize] = {0};
  int count = 0;
  const int ok = unzip(Archive.c_str(), Folder.c_str(), buffer, &count);
  buffer[kErrorBufferSize - 1] = '\0';
  Error = buffer;
  return ok != 0;
}

// ---- The updater --------------------------------------------------------------------------------

TFileDescription ParseFileDescription(std::string_view Description) {
  TFileDescription result;
  result.Stamp = DescriptionField(Description, "Modify");
  // Only the folder of Path is kept; the archive's name is later built from the local file's name
  // instead.
  result.ServerFolder = FolderOf(DescriptionField(Description, "Path"));
  result.Sha256 = os::TrimBlanks(DescriptionField(Description, "Sha256"));
  result.Signature = os::TrimBlanks(DescriptionField(Description, "Signature"));
  return result;
}

std::string RemoteArchiveName(std::string_view ServerFolder, std::string_view LocalFile) {
  std::string folder(os::TrimBlanks(ServerFolder));
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
  return folder + os::AsciiLowerCase(NameOf(LocalFile)) + ".zip";
}

bool IsServerFolder(std::string_view ServerFolder) {
  const std::string folder(os::TrimBlanks(ServerFolder));
  // "://" anywhere in the folder counts as a URL.
  if (folder.find("://") != std::string::npos) return true;
  // A folder of this computer or a mounted share ("\\" and "\" read as "/"); a drive letter
  // names nothing here.
  return !folder.empty() && (folder.front() == '/' || folder.front() == '\\');
}

bool UpdateModuleFile(std::string_view Description, const std::string& LocalFile,
                      std::string& Error, bool Interactive) {
  return DownloadIfNewer(ParseFileDescription(Description), LocalFile, Interactive, Error);
}

bool DownloadIfNewer(const std::string& Stamp, const std::string& ServerFolder,
                     const std::string& LocalFile, bool Interactive, std::string& Error) {
  TFileDescription description;
  description.Stamp = Stamp;
  description.ServerFolder = ServerFolder;
  // Sha256 and Signature stay empty, so a file that needs an update fails the SHA-256 check.
  return DownloadIfNewer(description, LocalFile, Interactive, Error);
}

bool DownloadIfNewer(const TFileDescription& Description, const std::string& LocalFile,
                     bool Interactive, std::string& Error) {
  // When updating is disabled the call reports success with Error untouched, before the library is
  // loaded.
  if (!IsUpdateEnabled()) return true;
  TRODoviVore library;
  try {
    // The library is asked first, so a file that is already current passes even with an empty or
    // unsigned description.
    if (!library.NeedsDownload(Description.Stamp, LocalFile)) return true;
    // A "\\" anywhere in the path refuses the update, not only one at its start.
    if (LocalFile.find("\\\\") != std::string::npos) {
      throw automation::Error(Format("Net File can't update![%s]", {LocalFile}));
    }
    // `refuse` throws, and the catch below turns the throw into Error, so every refusal carries
    // the "DownLoad new file" prefix.
    auto refuse = [&](const std::string& reason) {
      throw automation::Error(Format("DownLoad new file[%s] failed. %s", {LocalFile, reason}));
    };
    // Where the archive comes from must not depend on the folder the host happens to run in.
    if (os::TrimBlanks(Description.ServerFolder).empty()) {
      refuse("the file server's description names no folder");
    }
    if (!IsServerFolder(Description.ServerFolder)) {
      refuse("the file server's folder [" + Description.ServerFolder +
             "] is neither a URL nor an absolute folder");
    }
    // The description must be the administrators' before anything is fetched.
    const std::string name = os::AsciiLowerCase(NameOf(LocalFile));
    const std::string sha256 = os::AsciiLowerCase(Description.Sha256);
    // Lower-casing first lets upper-case hex through; exactly 64 hex digits are required.
    if (sha256.size() != 64 || sha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
      refuse("the file server's description carries no SHA-256 of the archive");
    }
    const std::string keyPath = UpdatePublicKeyPath();
    std::string key;
    if (keyPath.empty() || !ReadWholeFile(keyPath, key)) {
      refuse("no public key to check the update: [" + keyPath + "] cannot be read");
    }
    std::string reason;
    // The signed statement binds the lower-cased file name, the stamp and the hash, so a signature
    // made for another file or another stamp does not verify.
    if (!VerifyUpdateSignature(key, UpdateStatement(name, Description.Stamp, sha256),
                               Description.Signature, reason)) {
      refuse(reason);
    }

    // Declared inside the try, so its destructor removes the folder and the archive both after
    // success and after any thrown failure.
    const TPrivateFolder folder;
    if (folder.Path().empty()) refuse("there is no private temporary folder: " + folder.Reason());
    // The temporary archive keeps the local name's case, unlike the lower-cased remote name.
    const std::string archive = folder.UniqueFile(NameOf(LocalFile));
    if (archive.empty()) refuse("there is no temporary archive: " + folder.Reason());
    const std::string remote = RemoteArchiveName(Description.ServerFolder, LocalFile);
    RunStep(Interactive, "DownLoad new file[%s] failed. %s", LocalFile, [&](std::string& error) {
      if (!library.DownloadFile(remote, archive, error)) return false;
      // Only the archive the description names is unpacked.
      if (FileSha256(archive) != sha256) {
        error = "the archive [" + remote +
                "] is not the one the file server's description names "
                "(SHA-256)";
        return false;
      }
      return true;
    });
    RunStep(Interactive, "Unzip new file[%s] failed. %s", LocalFile, [&](std::string& error) {
      // The target is the local file's folder; a local path without a separator gives "".
      return library.UnzipFile(archive, FolderOf(LocalFile), error);
    });
    return true;
  } catch (const std::exception& e) {
    Error = e.what();
    // Each caught failure is both returned in Error and appended to the update log.
    WriteUpdateLog(kLogName, Error, "D");
    return false;
  }
}

bool IsUpdateEnabled() {
  // A missing key is logged and counts as disabled.
  const auto key = os::RegistryKey::OpenReadOnly(os::RegistryRoot::LocalMachine, kUpdateKey);
  if (!key) {
    WriteUpdateLog(kLogName, "Read Upgrader Registry Error: No UPGRADER_REGISTRY_PATH", "D");
    return false;
  }
  // A missing value reads as "". " 1 " trims to "1" and enables updating; "11" and "0" disable it.
  return os::TrimBlanks(key->ReadString("GoAhead").value_or("")) == "1";
}
