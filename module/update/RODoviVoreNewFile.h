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
// Names: the remote archive is the server folder + "/" (unless it ends with "/" or "\") + the
// local file's name in lower case + ".zip". The server folder is an absolute folder path, a
// "file://" URL or an "http(s)://" URL, whatever the download library takes; a description
// without a folder, or with a relative one, is a configuration error and fails the update (it
// would name a file of whatever folder the host runs in). The temporary archive is a file of a
// unique name ("<local name>-XXXXXX.zip") in a folder of this update alone below the user's
// temporary folder ("RODoviVore-XXXXXX", mode 0700), removed when the update ends.
//
// Trust: nothing is fetched unless the description carries the archive's SHA-256 and a valid
// signature of it under the installation's public key (UpdateSignature.h), and nothing is
// unpacked unless the fetched archive has that SHA-256. A refused update leaves the local file
// as it was.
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

// The stamp, the server folder, the archive's SHA-256 and the signature of a file description,
// in either form: "<Modify>stamp</Modify>", "<Path>path</Path>", "<Sha256>hex</Sha256>",
// "<Signature>base64</Signature>", or "Modify = 'stamp'", "Path = 'path'", "Sha256 = 'hex'",
// "Signature = 'base64'". The folder is the path up to and including its last "\" or "/"; each
// is "" when absent.
struct TFileDescription {
  std::string Stamp;
  std::string ServerFolder;
  std::string Sha256;
  std::string Signature;
};
TFileDescription ParseFileDescription(std::string_view Description);

// The remote archive's name for a local file: see the header comment.
std::string RemoteArchiveName(std::string_view ServerFolder, std::string_view LocalFile);
// Whether the server folder names a place independent of the current folder: a URL, or a path
// beginning with "/" or "\".
bool IsServerFolder(std::string_view ServerFolder);

// Reads the description and calls DownloadIfNewer; yes when the local file is current or was
// updated.
bool UpdateModuleFile(std::string_view Description, const std::string& LocalFile,
                      std::string& Error, bool Interactive);

// Yes without anything done when updating is not allowed or the local file is current. Otherwise
// checks the description (server folder, SHA-256, signature), fetches the remote archive into
// the temporary archive, checks its SHA-256 and unpacks it into the local file's folder; a
// failure before the unpacking raises "DownLoad new file[%s] failed. %s", one of the unpacking
// "Unzip new file[%s] failed. %s" (interactive: a failed fetch or unpacking shows an Abort /
// Retry box whose Retry repeats the step). A local file on a network path ("\\") fails with
// "Net File can't update![%s]" when it would need an update. Every failure: the message in
// Error and the update alert log, no.
bool DownloadIfNewer(const TFileDescription& Description, const std::string& LocalFile,
                     bool Interactive, std::string& Error);
// The same with a description of the stamp and the server folder alone (which can only fail
// when the file needs an update: it carries no signature).
bool DownloadIfNewer(const std::string& Stamp, const std::string& ServerFolder,
                     const std::string& LocalFile, bool Interactive, std::string& Error);

// Whether the registry switch allows updates (see the header comment).
bool IsUpdateEnabled();
