// What a host's road through the plug-in needs from its partners in the plug-in tests: a job
// server that answers the window's initialisation, and a host event handler that records the
// codes it hears. Used by the plug-in tests and by the bare host they run.
#pragma once

#include <cstdint>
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

// A host event handler whose data is a std::vector<std::int32_t> of the codes heard.
inline void Listen(void* data, std::int32_t code, TDLLBaseController* /*sender*/) {
  static_cast<std::vector<std::int32_t>*>(data)->push_back(code);
}

}  // namespace hostroad
