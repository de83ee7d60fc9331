// A library that, while it loads, registers a class of its own and loads a further library:
// what a partner library's static initialisers may do. Loading it must not deadlock.
#include <memory>

#include "automation/ClassRegistry.h"
#include "automation/DynamicLibrary.h"

namespace {

class Inner : public automation::DispatchTable {
 public:
  Inner() {
    DefineMethod("Name", [](automation::CallArgs) { return automation::Variant("inner"); });
  }
};

std::unique_ptr<automation::DynamicLibrary> g_helper;

[[maybe_unused]] const bool g_registered = [] {
  automation::RegisterClass("SelfReg.Inner", [] { return std::make_shared<Inner>(); });
  g_helper = automation::DynamicLibrary::TryLoad(QZLB27_TESTLIB_DIR "/AutomationTestLib.dll");
  if (g_helper) g_helper->Pin();
  return true;
}();

}  // namespace

extern "C" __attribute__((visibility("default"))) automation::DispatchObject* CreateOuter(
    const char*) {
  auto* outer = new automation::DispatchTable;
  outer->DefineMethod("HelperLoaded", [](automation::CallArgs) {
    return automation::Variant(g_helper != nullptr);
  });
  return outer;
}
