// QZLB27C: the plug-in's start-up code. Loading the library makes the module's own window,
// TfrmQzlb27 (batch/Qzlb27CF.h), the window class the controller creates in InitModule, and
// names the release the plug-in was built as (QZLB27_RELEASE 70 for 7.0; 9.0 otherwise).
#include "batch/Qzlb27CF.h"
#include "host/DLLBTCtrller.h"
#include "support/ModuleRelease.h"

namespace {

[[maybe_unused]] const bool registered = [] {
#if defined(QZLB27_RELEASE) && QZLB27_RELEASE == 70
  SetModuleRelease(TModuleRelease::Release70);
#else
  SetModuleRelease(TModuleRelease::Release90);
#endif
  frmBaseBatchClass = &MakeBatchWindow<TfrmQzlb27>;
  return true;
}();

}  // namespace
