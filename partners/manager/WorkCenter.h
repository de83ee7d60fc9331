// WorkCenter: "OstrelWorkCenter.Manager", the work-center manager of the client platform, and its
// services. A host creates the manager by its class name (automation::CreateObject through the
// registry store's class key, factory entry CreateWorkCenterManager of OstrelWorkCenter.so) and
// hands it to the plug-in, which calls it late-bound:
//
//   Com_Counter, Com_Validator, Com_F2Window   the three services (the same objects every time)
//   VersionType                                 [ProductVersion] Version of the client file
//   ProductID                                   the product code ([Work Center] ProductID, 3)
//   CompanyCode                                 the signed-on company (read and write): the
//                                               validator's and the lookup's query definitions
//                                               see its rows alone. A host sets it when it signs
//                                               on; otherwise the company the module names to
//                                               the counter (GetSysInfo) is taken
//   GetMessage(Type, Id)                        the catalogue text in the user's language (ADMMS);
//                                               "Can not Get Message\rType= <type>, ID= <id> "
//                                               when the catalogue has none
//   CallHelp([prefix, topic])                   shows the topic's page in the help window
//   GetFileList([file name])                    the file server's description of a job library
//                                               ("<FileServer>/<name>.xml"); "" when it has none
//
// Counter (Counter.h): GetSysInfo, GetCounter. Validator (Validator.h): ProductID, BaseLimited,
// QueryData, CheckValue. Lookup service (F2Window.h): F2GetData, ShowInputDay, GetPhrase.
// Settings, database and texts: WorkCenterData.h. Everything runs on the host's user-interface
// thread; the windows need the host's Qt application.
#pragma once

#include <memory>

#include "WorkCenterData.h"
#include "automation/Dispatch.h"
#include "toolkit/Component.h"

namespace workcenter {

inline constexpr const char* kManagerClass = "OstrelWorkCenter.Manager";

class TfrmHelpPage;

class TWorkCenterManager : public automation::DispatchTable {
 public:
  // A manager over the installation's settings as they are now.
  TWorkCenterManager();
  explicit TWorkCenterManager(TWorkCenterSettings settings);
  ~TWorkCenterManager() override;

  const TWorkCenterDataPtr& Data() const { return data_; }
  // The help window once CallHelp has made it; null before.
  TfrmHelpPage* HelpWindow() const { return help_.get(); }

 private:
  void Define();
  automation::Variant GetMessage(automation::CallArgs a);
  automation::Variant CallHelp(automation::CallArgs a);
  automation::Variant GetFileList(automation::CallArgs a);

  TWorkCenterDataPtr data_;
  automation::DispatchPtr counter_;
  automation::DispatchPtr validator_;
  automation::DispatchPtr lookup_;
  std::unique_ptr<TfrmHelpPage, toolkit::FreeDeleter> help_;
};

// The text GetMessage answers for a message the catalogue lacks.
std::string MissingMessageText(const std::string& type, const std::string& id);

}  // namespace workcenter

// The factory entry the registry store names for "OstrelWorkCenter.Manager".
extern "C" __attribute__((visibility("default"))) automation::DispatchObject*
CreateWorkCenterManager(const char* className);
