// QZLB27C: the plug-in's start-up code. Loading the library makes the module's own window,
// TfrmQzlb27 (batch/Qzlb27CF.h), the window class the controller creates in InitModule.
#include "batch/Qzlb27CF.h"
#include "host/DLLBTCtrller.h"

namespace {

[[maybe_unused]] const bool registered = [] {
  frmBaseBatchClass = &MakeBatchWindow<TfrmQzlb27>;
  return true;
}();

}  // namespace
