// A host built from include/qzlb27/Controller.h alone, step by step, without a Qt application
// object of its own: it loads the plug-in named by its first argument, drives one window and
// answers by its exit status what it met. Run by the plug-in tests in a process of its own.
//
//   qzlb27_bare_host <plug-in> show      InitModule must succeed; the window is shown, then
//                                        freed with its controller: exit 0
//   qzlb27_bare_host <plug-in> refused   InitModule must answer -1 (no display): exit 0
//
// Any other outcome exits with the number of the step that failed; an abort of the process is
// what the test is there to catch.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "automation/ClassRegistry.h"
#include "framework/testdata/ScriptedPartners.h"
#include "host/testdata/HostRoad.h"
#include "qzlb27/Controller.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;

using hostroad::Listen;
using hostroad::StartJobServer;

int Fail(int step, const char* what) {
  std::fprintf(stderr, "bare host, step %d: %s\n", step, what);
  return step;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail(1, "usage: qzlb27_bare_host <plug-in> show|refused");
  const bool expectRefusal = std::strcmp(argv[2], "refused") == 0;
  scripted::ClientInstallation client{"127.0.0.1", 211};
  automation::RegisterClass("ReportCounterS.dmReportCounter",
                            [] { return std::make_shared<StartJobServer>(); });

  // 1. Load the plug-in and look up its entry.
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Fail(2, dlerror());
  auto entry = reinterpret_cast<PGetController>(dlsym(library, qzlb27::GetControllerEntry));
  if (entry == nullptr) return Fail(3, "no GetController");
  // 2.-3. A controller, its manager and event handler.
  auto manager = hostroad::StartManager();
  std::vector<std::int32_t> heard;
  std::unique_ptr<TDLLBaseController> controller(entry());
  controller->Manager = Variant(manager);
  controller->OnHostEvent = {&Listen, &heard};
  // 4. InitModule.
  const std::int32_t init =
      controller->InitModule(VarArrayOf({"796", "DEMO", "QRNSYS", 0, Variant()}));
  if (expectRefusal) {
    if (init != -1) return Fail(4, "InitModule did not refuse");
    if (!heard.empty()) return Fail(5, "a window was created");
    if (!controller->CanUnload()) return Fail(6, "a window is held");
    controller.reset();
    return 0;
  }
  if (init != 0) return Fail(7, "InitModule failed");
  // 5. Show the window, as a host does.
  controller->SetWindowVisible(-1);
  if (controller->IsWindowVisible() != -1) return Fail(8, "the window is not shown");
  if (controller->GetWindowHandle() == 0) return Fail(9, "no window handle");
  // 8. Destroy the controller with the window open.
  controller.reset();
  if (heard != std::vector<std::int32_t>{0x100, 0x110, 0x120, 0x130}) return Fail(10, "events");
  return 0;
}
