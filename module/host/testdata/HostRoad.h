// What a host's road through the plug-in needs from its partners in the plug-in tests: a job
// server and a manager that answer the window's initialisation, and a host event handler that
// records the codes it hears. Used by the plug-in tests and by the bare host they run.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "automation/Variant.h"
#include "framework/testdata/ScriptedPartners.h"
#include "qzlb27/Controller.h"

namespace hostroad {

// The job server of the window's initialisation: rights, database kind and an empty scheme list.
class StartJobServer : public scripted::Recorder {
 public:
  StartJobServer() {
    using automation::VarArrayOf;
    using automation::Variant;
    Method("GetPower", [](automation::CallArgs) {
      return VarArrayOf({true, "QRNSYS,796,QZLB27,YYYYYYYY", "796", "QZLB27", "", VarArrayOf({0})});
    });
    Method("SQLType", [](automation::CallArgs) { return Variant(0); });
    Method("LoadTable", [](automation::CallArgs) { return Variant(); });
    Method("AS_GetRecords", [](automation::CallArgs) { return Variant(); });
  }
};

// The manager of the window's initialisation: the program master and the system information.
inline std::shared_ptr<scripted::Manager> StartManager() {
  auto manager = std::make_shared<scripted::Manager>();
  manager->validator->answers["ADMMB/01"] =
      automation::VarArrayOf({"Purchase returns", "", "", "", "Y"});
  manager->counter->sysInfo = {{"QRN002", "Test company"}, {"Sys001", "1"}, {"Sys002", "/"}};
  return manager;
}

// A host event handler whose data is a std::vector<std::int32_t> of the codes heard.
inline void Listen(void* data, std::int32_t code, TDLLBaseController* /*sender*/) {
  static_cast<std::vector<std::int32_t>*>(data)->push_back(code);
}

}  // namespace hostroad
