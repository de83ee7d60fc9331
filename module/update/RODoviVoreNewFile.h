// RODoviVoreNewFile: brings a job library up to date from the file server before it is loaded.
//
// The application server describes the current version of a file (the manager's GetFileList
// answers the text); `UpdateModuleFile` reads the stamp and the server folder from it and, when
// the workstation allows updates and the local copy is older, fetches the zipped newer version
// and unpacks it over the local copy. The comparison, the transfer and the unpacking are done by
// the maker's download library "RODoviVore.dll" (RODoviVore.so), which `TRODoviVore` loads by
// name and calls.
//
// Settings: the registry key HKEY_LOCAL_MACHINE\Software\VTRM\Tandrel, value "GoAhead"; updating
// is allowed only when the value, trimmed, is "1". A missing key is written to the update alert
// log and counts as not allowed.
//
// Names: the temporary archive is the user's temporary folder + the local file's name + ".zip";
// the remote archive is the server folder + "/" (unless it ends with "/" or "\") + the local
// file's name in lower case + ".zip". The server folder is a folder path, a "file://" URL or an
// "http(s)://" URL, whatever the download library takes.
//
// Failures go to the error text out-parameter and to the update alert log
// (Alert_RODoviVoreNewFileU_<YYYYMMDD>.log below the running program's folder); interactive
// callers get an Abort / Retry box for a failed download or unpacking. Nothing raises out of
// UpdateModuleFile, DownloadIfNewer or IsUpdateEnabled.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace automation {
class DynamicLibrary;
}

// The download library's name, "RODoviVore.dll" unless changed (tests load a scripted one).
const std::string& DownloadLibraryName();
void SetDownloadLibraryName(std::string Name);

// The loaded download library and its entries. A library that cannot be loaded leaves every entry
// empty; the entries the module calls then fail with their messages.
class TRODoviVore {
 public:
  TRODoviVore();
  ~TRODoviVore();
  TRODoviVore(const TRODoviVore&) = delete;
  TRODoviVore& operator=(const TRODoviVore&) = delete;

  // Whether the library was found.
  bool Loaded() const { return library_ != nullptr; }

  // Whether the local file is older than the stamp ("CompareFileToDown"). Raises
  // automation::Error "function RoDoviVore.CompareFileToDown not found!" without the entry.
  bool NeedsDownload(const std::string& Stamp, const std::string& LocalFile);
  // Copies the remote archive to the local file ("RODoviVoreFileEx"); false with the library's
  // error text, or "function RoDoviVore.RODoviVoreFile not found!" without the entry.
  bool DownloadFile(const std::string& RemoteFile, const std::string& LocalFile,
                    std::string& Error);
  // Unpacks the archive into the folder ("UnZipFilesOrDir"); false with the library's error
  // text, or "function RoDoviVore.UnZipFilesOrDir not found!" without the entry.
  bool UnzipFile(const std::string& Archive, const std::string& Folder, std::string& Error);

  // The text passed to the download entry; stays empty in this module.
  std::string DownloadText;

 private:
  std::unique_ptr<automation::DynamicLibrary> library_;
  void* RODoviVoreFileEx_ = nullptr;
  void* UnZipFilesOrDir_ = nullptr;
  void* CompareFileToDown_ = nullptr;
  void* CompareFileToDownEx_ = nullptr;
  void* NeedDownLoad_ = nullptr;
  void* UnZipFilesList_ = nullptr;
  void* UnZipFilesXML_ = nullptr;
  void* GetFileList_ = nullptr;
};

// The stamp and the server folder of a file description, in either form:
// "<Modify>stamp</Modify>" and "<Path>path</Path>", or "Modify = 'stamp'" and "Path = 'path'".
// The folder is the path up to and including its last "\" or "/"; both are "" when absent.
struct TFileDescription {
  std::string Stamp;
  std::string ServerFolder;
};
TFileDescription ParseFileDescription(std::string_view Description);

// The remote archive's name for a local file: see the header comment.
std::string RemoteArchiveName(std::string_view ServerFolder, std::string_view LocalFile);
// The temporary archive's name for a local file: see the header comment.
std::string TempArchiveName(std::string_view LocalFile);

// Reads the description and calls DownloadIfNewer; yes when the local file is current or was
// updated.
bool UpdateModuleFile(std::string_view Description, const std::string& LocalFile,
                      std::string& Error, bool Interactive);

// Yes without anything done when updating is not allowed or the local file is current. Otherwise
// fetches the remote archive into the temporary archive and unpacks it into the local file's
// folder; a failure of either step raises "DownLoad new file[%s] failed. %s" or
// "Unzip new file[%s] failed. %s" (interactive: after an Abort / Retry box whose Retry repeats
// the step). A local file on a network path ("\\") fails with "Net File can't update![%s]" when
// it would need an update. Every failure: the message in Error and the update alert log, no.
bool DownloadIfNewer(const std::string& Stamp, const std::string& ServerFolder,
                     const std::string& LocalFile, bool Interactive, std::string& Error);

// Whether the registry switch allows updates (see the header comment).
bool IsUpdateEnabled();
