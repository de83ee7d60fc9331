#include "update/RODoviVoreNewFile.h"

#include <unistd.h>

#include <cctype>
#include <exception>
#include <functional>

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

namespace {

// The entries of the download library, as the maker declares them.
using CompareFileToDownProc = int (*)(const char* Stamp, const char* LocalFile);
using RODoviVoreFileExProc = int (*)(int Mode, const char* Text, const char* Vendor,
                                     const char* Timeout, const char* Remote, const char* Local,
                                     int* Size, char* Error, int* Code, int Reserved);
using UnZipFilesOrDirProc = int (*)(const char* Archive, const char* Folder, char* Error,
                                    int* Count);

constexpr int kErrorBufferSize = 256;
constexpr const char* kLogName = "RODoviVoreNewFileU";
constexpr const char* kUpdateKey = "Software\\VTRM\\Tandrel";

std::string& LibraryName() {
  static std::string name = "RODoviVore.dll";
  return name;
}

// The text between `open` and `close` after the first `open`; "" when `close` is missing.
std::string Between(std::string_view text, size_t openAt, std::string_view open,
                    std::string_view close) {
  const size_t start = openAt + open.size();
  const size_t end = text.find(close, start);
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(start, end - start));
}

// A field of the description in its element form or its quoted form.
std::string DescriptionField(std::string_view text, std::string_view name) {
  const std::string element = "<" + std::string(name) + ">";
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
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string NameOf(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Repeats a step until it succeeds. A failure raises its message, unless the user is asked and
// chooses Retry.
void RunStep(bool Interactive, const char* Format_, const std::string& LocalFile,
             const std::function<bool(std::string&)>& Step) {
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
  result.ServerFolder = FolderOf(DescriptionField(Description, "Path"));
  return result;
}

std::string RemoteArchiveName(std::string_view ServerFolder, std::string_view LocalFile) {
  std::string folder(os::TrimBlanks(ServerFolder));
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + os::AsciiLowerCase(NameOf(LocalFile)) + ".zip";
}

std::string TempArchiveName(std::string_view LocalFile) {
  return GetTempDirectory() + NameOf(LocalFile) + ".zip";
}

bool UpdateModuleFile(std::string_view Description, const std::string& LocalFile,
                      std::string& Error, bool Interactive) {
  const TFileDescription description = ParseFileDescription(Description);
  return DownloadIfNewer(description.Stamp, description.ServerFolder, LocalFile, Interactive,
                         Error);
}

bool DownloadIfNewer(const std::string& Stamp, const std::string& ServerFolder,
                     const std::string& LocalFile, bool Interactive, std::string& Error) {
  if (!IsUpdateEnabled()) return true;
  TRODoviVore library;
  std::string archive;
  try {
    if (!library.NeedsDownload(Stamp, LocalFile)) return true;
    if (LocalFile.find("\\\\") != std::string::npos) {
      throw automation::Error(Format("Net File can't update![%s]", {LocalFile}));
    }
    if (GetTempDirectory().empty()) {
      throw automation::Error(
          Format("DownLoad new file[%s] failed. %s", {LocalFile, "there is no temporary folder"}));
    }
    const std::string remote = RemoteArchiveName(ServerFolder, LocalFile);
    RunStep(Interactive, "DownLoad new file[%s] failed. %s", LocalFile, [&](std::string& error) {
      return library.DownloadFile(remote, TempArchiveName(LocalFile), error);
    });
    archive = TempArchiveName(LocalFile);
    RunStep(Interactive, "Unzip new file[%s] failed. %s", LocalFile, [&](std::string& error) {
      return library.UnzipFile(archive, FolderOf(LocalFile), error);
    });
    ::unlink(archive.c_str());
    return true;
  } catch (const std::exception& e) {
    // The temporary archive this run fetched goes; the library removes one it failed to fetch.
    if (!archive.empty()) ::unlink(archive.c_str());
    Error = e.what();
    WriteUpdateLog(kLogName, Error, "D");
    return false;
  }
}

bool IsUpdateEnabled() {
  const auto key = os::RegistryKey::OpenReadOnly(os::RegistryRoot::LocalMachine, kUpdateKey);
  if (!key) {
    WriteUpdateLog(kLogName, "Read Upgrader Registry Error: No UPGRADER_REGISTRY_PATH", "D");
    return false;
  }
  return os::TrimBlanks(key->ReadString("GoAhead").value_or("")) == "1";
}
