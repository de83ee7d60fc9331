// JobInProcess: TGeneServices::RunJobLibrary (declared in framework/ServerAccess.h), the road of
// a job through the job library loaded into this process when the job server runs on this
// computer.
#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "automation/DynamicLibrary.h"
#include "framework/ServerAccess.h"
#include "os/AsciiCase.h"
#include "os/CodePage.h"
#include "os/Paths.h"
#include "qzlb27/JobController.h"
#include "support/LibStrs.h"
#include "support/VarnelIni.h"
#include "toolkit/Control.h"
#include "update/RODoviVoreNewFile.h"

using automation::Variant;

namespace {

// True only for an existing regular file; a directory with the same name does not count.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Only '/' separates folders here, so a backslash stays part of the name.
std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool TGeneServices::RunJobLibrary(const std::string& JobNo, const std::string& ProgramCode,
                                  const std::string& Reserved, const std::string& Company,
                                  const std::string& User, const std::string& /*ServerClass*/,
                                  const std::string& ProgramType, const std::string& Database,
                                  const Variant& Values, int One, const std::string& RunNo,
                                  bool Interactive) {
  toolkit::ProcessMessages();

  std::vector<std::string> folders;
  {
    // The configured work library folders, searched in their listed order; the configuration
    // object exists only inside this block.
    TVarnelIniS configuration;
    configuration.GetWorkDLLPaths(folders);
  }
  const std::string fileName = os::LibraryFileName(ProgramCode + "S.DLL");

  // The file server's description of the library, brought up to date before it is loaded.
  std::string updateError;
  // The manager is asked for the description by the file's lower-case name. When there is no
  // manager, the call throws or the answer is not text, an empty description is passed on, and
  // UpdateModuleFile alone decides whether the path may be loaded; updateError keeps the reason of
  // the latest failure.
  auto updated = [&](const std::string& path) {
    Variant description;
    try {
      if (Manager.IsDispatch()) {
        description = Manager.Call(
            "GetFileList", {automation::VarArrayOf({Variant(os::AsciiLowerCase(NameOf(path)))})});
      }
    } catch (const std::exception&) {
      description = Variant();
    }
    const std::string text = description.IsText() ? description.AsAnsi() : std::string();
    return UpdateModuleFile(text, path, updateError, Interactive);
  };

  std::string library;
  std::string packageFolder;
  std::vector<std::pair<std::string, std::string>> refused;  // updates failed, with the reason
  for (const std::string& folder : folders) {
    // The first folder whose upper-cased path contains S_PKG is where a missing library is fetched
    // to.
    if (packageFolder.empty() && detail::UpperText(folder).find("S_PKG") != std::string::npos) {
      packageFolder = folder;
    }
    const std::string path = os::JoinPath(folder, fileName);
    // Only folders that already hold the file are tried in this loop; a failed update is noted
    // with its reason, and the search goes on to the next folder.
    if (FileExists(path)) {
      if (updated(path)) {
        library = path;
        break;
      }
      refused.emplace_back(path, updateError);
    }
  }
  if (library.empty()) {
    if (folders.empty()) return false;
    // No usable copy was found, so the library is fetched into the package folder, or into the
    // first folder when no folder matched.
    const std::string path =
        os::JoinPath(packageFolder.empty() ? folders.front() : packageFolder, fileName);
    // A library whose update has just failed is not fetched a second time (nor its Abort /
    // Retry box shown again): the failure stands.
    const auto tried = std::find_if(refused.begin(), refused.end(),
                                    [&](const auto& entry) { return entry.first == path; });
    if (tried != refused.end()) updateError = tried->second;
    if (tried != refused.end() || !updated(path)) {
      RecordError(updateError);
      return false;
    }
    library = path;
  }

  std::unique_ptr<automation::DynamicLibrary> loaded = automation::DynamicLibrary::TryLoad(library);
  // A library that cannot be loaded, or one without the controller entry, ends with false and no
  // recorded error.
  if (!loaded) return false;
  const auto getController = loaded->EntryAs<TSvrController*()>(qzlb27::GetSvrControllerEntry);
  if (getController == nullptr) return false;

  bool ok = false;
  std::unique_ptr<TSvrController> job;
  try {
    job.reset(getController());
    if (job) {
      const std::string type = detail::UpperText(ProgramType);
      Variant args;
      // Type B gets a seven-element list in its own order, and every other type gets the
      // twelve-element list.
      if (type != "B") {
        args = automation::VarArrayOf({Variant(JobNo), Variant(Reserved), Variant(Company),
                                       Variant(User), Variant(Database), Values, Variant(One),
                                       Variant(type), Variant(RunNo), Variant(ProductCode),
                                       Variant(TitlesBuilt ? 1 : 0), Variant(UiCodePageText())});
      } else {
        args = automation::VarArrayOf({Variant(JobNo), Variant(Company), Variant(User), Values,
                                       Variant(Database), Variant(RunNo), Variant(ProductCode)});
      }
      job->RunJob(args);
      // ok is set only once RunJob has returned without throwing.
      ok = true;
    }
  } catch (const std::exception& e) {
    RecordError(e.what());
  } catch (...) {
    RecordError("The job library failed without a reason.");
  }
  // Whether RunJob returned or threw, the controller's UTF-16 message is converted to GBK and
  // recorded, and the controller is destroyed before its library is unloaded, because its code
  // lives in that library.
  if (job) {
    std::u16string message;
    job->GetMessageText(message);
    RecordError(WideToAnsiCp(message, os::CP_GBK));
    job.reset();
  }
  loaded.reset();
  toolkit::ProcessMessages();
  return ok;
}
