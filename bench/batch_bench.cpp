// The module window from the host's InitModule to the window shown with the document field
// (me01) focused, with in-process partners that answer at once, beside a bare Qt window with as
// many widgets on three pages, built in code, shown and focused the same way.
//
// Warm figures repeat the road in this process. Cold figures are the first window of a fresh
// process: each iteration runs this program again as a child that makes one window and tells
// its time (the child loads the plug-in before the clock starts, as a host has loaded it before
// it calls InitModule).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "automation/ClassRegistry.h"
#include "automation/DynamicLibrary.h"
#include "framework/testdata/ScriptedPartners.h"
#include "qzlb27/Controller.h"
#include "toolkit/Dialogs.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;

std::string self_path;  // this program, for the cold children

// The job server of the window's initialisation, answering at once.
class BenchJobServer : public automation::DispatchTable {
 public:
  BenchJobServer() {
    DefineMethod("GetPower", [](automation::CallArgs) {
      return VarArrayOf({true, "QRNSYS,796,QZLB27,YYYYYYYY", "796", "QZLB27", "", VarArrayOf({0})});
    });
    DefineMethod("SQLType", [](automation::CallArgs) { return Variant(0); });
    DefineMethod("LoadTable", [](automation::CallArgs) { return Variant(); });
    DefineMethod("AS_GetRecords", [](automation::CallArgs) { return Variant(); });
  }
};

// The host's side: the plug-in loaded once, the partners, the client installation.
struct Host {
  Host() {
    automation::RegisterClass("ReportCounterS.dmReportCounter",
                              [] { return std::make_shared<BenchJobServer>(); });
    library = automation::DynamicLibrary::Load(QZLB27_PLUGIN);
    library->Pin();
    getController = library->EntryAs<TDLLBaseController*()>(qzlb27::GetControllerEntry);
    manager->validator->answers["ADMMB/01"] =
        VarArrayOf({"Purchase return batch", "", "", "", "Y"});
    manager->validator->answers["ADMMB/11"] = VarArrayOf({"x", "B", "PUR", "N"});
    manager->counter->sysInfo = {{"QRN002", "Demo"}, {"Sys001", "1"}, {"Sys002", "/"}};
  }
  scripted::ClientInstallation client{"127.0.0.1", 211};
  toolkit::ScriptedDialogRunner dialogs;
  std::unique_ptr<automation::DynamicLibrary> library;
  TDLLBaseController* (*getController)() = nullptr;
  std::shared_ptr<scripted::Manager> manager = std::make_shared<scripted::Manager>();
};

Host& TheHost() {
  static Host host;
  return host;
}

// Runs the event loop until the focus is in the widget named `name`.
bool WaitForFocus(const char* name) {
  for (int i = 0; i < 1000; ++i) {
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->objectName() == QLatin1String(name)) return true;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return false;
}

// InitModule, the window shown, me01 focused.
std::unique_ptr<TDLLBaseController> OpenModuleWindow() {
  Host& host = TheHost();
  std::unique_ptr<TDLLBaseController> controller(host.getController());
  controller->Manager = Variant(host.manager);
  if (controller->InitModule(VarArrayOf({"796", "DEMO", "QRNSYS", 0, Variant()})) != 0) {
    std::fprintf(stderr, "InitModule failed\n");
    std::exit(2);
  }
  controller->SetWindowVisible(-1);
  if (!WaitForFocus("me01")) {
    std::fprintf(stderr, "me01 never got the focus\n");
    std::exit(3);
  }
  return controller;
}

void CloseModuleWindow(std::unique_ptr<TDLLBaseController> controller) {
  controller.reset();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// The widgets of a window the size of the module's (counted once, from a module window).
int ModuleWidgetCount() {
  static int count = [] {
    auto controller = OpenModuleWindow();
    int widgets = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (std::strcmp(w->metaObject()->className(), "TfrmQzlb27") == 0) {
        widgets = static_cast<int>(w->findChildren<QWidget*>().size());
      }
    }
    CloseModuleWindow(std::move(controller));
    return widgets;
  }();
  return count;
}

// A bare window: three pages of plain widgets, `count` widgets in all, and two buttons below;
// shown, its first edit focused.
std::unique_ptr<QWidget> OpenBareWindow(int count) {
  auto window = std::make_unique<QWidget>();
  window->resize(509, 355);
  auto* layout = new QVBoxLayout(window.get());
  auto* pages = new QTabWidget(window.get());
  layout->addWidget(pages);
  QWidget* page[3];
  for (int i = 0; i < 3; ++i) {
    page[i] = new QWidget(pages);
    pages->addTab(page[i], QStringLiteral("Page %1").arg(i + 1));
  }
  auto* ok = new QPushButton(QStringLiteral("OK"), window.get());
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), window.get());
  layout->addWidget(ok);
  layout->addWidget(cancel);
  auto* first = new QLineEdit(page[0]);
  first->setObjectName(QStringLiteral("me01"));
  first->setGeometry(100, 16, 130, 21);
  // Counted once: each plain widget below is one widget without children of its own (counting
  // the window's children again after each one would cost more than making them).
  for (int n = static_cast<int>(window->findChildren<QWidget*>().size()), i = 0; n < count;
       ++i, ++n) {
    QWidget* parent = page[i % 3];
    QWidget* w = nullptr;
    switch (i % 4) {
      case 0:
        w = new QLabel(QStringLiteral("Label %1").arg(i), parent);
        break;
      case 1:
        w = new QLineEdit(parent);
        break;
      case 2:
        w = new QCheckBox(QStringLiteral("Check %1").arg(i), parent);
        break;
      default:
        w = new QPushButton(QStringLiteral("Button %1").arg(i), parent);
        break;
    }
    w->setGeometry(8 + (i / 24) * 120, 8 + (i / 3 % 8) * 24, 110, 21);
  }
  window->show();
  window->activateWindow();
  first->setFocus();
  if (!WaitForFocus("me01")) {
    std::fprintf(stderr, "the bare window's edit never got the focus\n");
    std::exit(4);
  }
  return window;
}

void CloseBareWindow(std::unique_ptr<QWidget> window) {
  window.reset();
  QApplication::processEvents();
}

void BM_ModuleWindowWarm(benchmark::State& state) {
  ModuleWidgetCount();
  for (auto _ : state) {
    auto controller = OpenModuleWindow();
    state.PauseTiming();
    CloseModuleWindow(std::move(controller));
    state.ResumeTiming();
  }
  state.counters["widgets"] = ModuleWidgetCount();
}

void BM_BareWindowWarm(benchmark::State& state) {
  const int count = ModuleWidgetCount();
  int made = 0;
  for (auto _ : state) {
    auto window = OpenBareWindow(count);
    state.PauseTiming();
    made = static_cast<int>(window->findChildren<QWidget*>().size());
    CloseBareWindow(std::move(window));
    state.ResumeTiming();
  }
  state.counters["widgets"] = made;
}

// A fresh process makes one window of the kind and answers its time in nanoseconds.
double ColdChildSeconds(const char* kind, int widgets) {
  const std::string command =
      "'" + self_path + "' --cold-child " + kind + " " + std::to_string(widgets) + " 2>/dev/null";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  long long nanoseconds = -1;
  if (std::fscanf(child, "%lld", &nanoseconds) != 1) nanoseconds = -1;
  const int status = pclose(child);
  return status == 0 && nanoseconds > 0 ? nanoseconds / 1e9 : -1;
}

void ColdBenchmark(benchmark::State& state, const char* kind) {
  const int widgets = ModuleWidgetCount();
  for (auto _ : state) {
    const double seconds = ColdChildSeconds(kind, widgets);
    if (seconds < 0) {
      state.SkipWithError("the cold child failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["widgets"] = widgets;
}
void BM_ModuleWindowCold(benchmark::State& state) {
  ColdBenchmark(state, "module");
}
void BM_BareWindowCold(benchmark::State& state) {
  ColdBenchmark(state, "bare");
}

BENCHMARK(BM_ModuleWindowCold)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowCold)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleWindowWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowWarm)->Unit(benchmark::kMillisecond);

// The cold child: one window, its time on stdout.
int ColdChild(const std::string& kind, int widgets) {
  QElapsedTimer timer;
  if (kind == "module") {
    TheHost();  // the plug-in is loaded before the host calls InitModule
    timer.start();
    auto controller = OpenModuleWindow();
    const long long elapsed = timer.nsecsElapsed();
    CloseModuleWindow(std::move(controller));
    std::printf("%lld\n", elapsed);
  } else {
    timer.start();
    auto window = OpenBareWindow(widgets);
    const long long elapsed = timer.nsecsElapsed();
    CloseBareWindow(std::move(window));
    std::printf("%lld\n", elapsed);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  self_path = argv[0];
  QApplication app(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "--cold-child") == 0) {
    return ColdChild(argv[2], std::atoi(argv[3]));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
