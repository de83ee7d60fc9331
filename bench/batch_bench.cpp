// The module window from the host's InitModule to the window shown with the document field
// (me01) focused, with in-process partners that answer at once, beside a bare Qt window with as
// many widgets on three pages, built in code, shown and focused the same way.
//
// The bare window comes in two looks. BareWindow shows the texts of the module window (its
// Simplified Chinese captions, tab names and buttons) in the font the module window shows them in
// ("宋体", 13 pixels), so that both sides pay for the same characters in the same font.
// LatinBareWindow is the earlier baseline: Latin captions ("Label 1", "Page 1") in Qt's default
// font, which never loads a font with Chinese characters.
//
// Warm figures repeat the road in this process. Cold figures are the first window of a fresh
// process: each iteration runs this program again as a child that makes one window and tells
// its time (the child loads the plug-in before the clock starts, as a host has loaded it before
// it calls InitModule).
//
// Instructions: a child makes the windows of one kind in a row and prints the time of each
// ("batch_bench --child <module|bare|latin> <widgets> <windows>"), the first window made in
// FirstWindow and the others in NextWindow, so that callgrind counts the cold window or the warm
// ones alone, e.g. for the module window:
//   valgrind --tool=callgrind --toggle-collect='*FirstWindow*' batch_bench --child module 166 1
//   valgrind --tool=callgrind --toggle-collect='*NextWindow*' batch_bench --child module 166 11
// (the second counts ten warm windows; 166 is the widget count the benchmarks report).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

// The texts of the module window in the Simplified Chinese interface, page by page, then the
// scheme list and the buttons beside the pages (the captions of its window descriptions).
constexpr const char* kModuleTexts[] = {"选择退货单号", "作业日期",
                                        "生成时间",     "实时生成信息",
                                        "放入工作队列", "在下列时间生成信息",
                                        "时",           "分",
                                        "秒",           "完成后通知",
                                        "通知方式",     "显示讯息",
                                        "B.B.CALL",     "生成Log文档",
                                        "运行时间",     "循环模式",
                                        "每天",         "每周",
                                        "每月",         "每小时",
                                        "每",           "天",
                                        " 重复于每",    "周的",
                                        "个月的",       "日",
                                        "每隔",         "小时处理一次数据",
                                        "循环范围",     "开始日期",
                                        "没有退出日期", "在反复",
                                        "次后退出",     "退出日期",
                                        "变动字段",     "   条件:",
                                        "变动日期",     "=预定运行日",
                                        "变动起始日期", "变动截止日期",
                                        "运行预览",     " 条件方案",
                                        "保存(&S)",     "开启(&O)",
                                        "删除(&D)",     "直接处理",
                                        "周期性"};
constexpr const char* kModulePages[] = {"基本选项", "系统选项", "周期性设置"};

// How a bare window looks: the module window's texts in its font, or Latin texts in the default
// font.
enum class Look { ModuleTexts, Latin };

// A bare window: three pages of plain widgets, `count` widgets in all, and two buttons below;
// shown, its first edit focused.
std::unique_ptr<QWidget> OpenBareWindow(int count, Look look) {
  const bool module = look == Look::ModuleTexts;
  auto text = [module](const char* latin, int i) {
    if (!module) return QStringLiteral("%1 %2").arg(QLatin1String(latin)).arg(i);
    return QString::fromUtf8(kModuleTexts[i % std::size(kModuleTexts)]);
  };
  auto window = std::make_unique<QWidget>();
  if (module) {
    QFont font(QString::fromUtf8("宋体"));
    font.setPixelSize(13);
    window->setFont(font);
  }
  window->resize(509, 355);
  auto* layout = new QVBoxLayout(window.get());
  auto* pages = new QTabWidget(window.get());
  layout->addWidget(pages);
  QWidget* page[3];
  for (int i = 0; i < 3; ++i) {
    page[i] = new QWidget(pages);
    pages->addTab(page[i], module ? QString::fromUtf8(kModulePages[i])
                                  : QStringLiteral("Page %1").arg(i + 1));
  }
  auto* ok =
      new QPushButton(module ? QString::fromUtf8("后台处理") : QStringLiteral("OK"), window.get());
  auto* cancel =
      new QPushButton(module ? QString::fromUtf8("取消") : QStringLiteral("Cancel"), window.get());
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
        w = new QLabel(text("Label", i), parent);
        break;
      case 1:
        w = new QLineEdit(parent);
        break;
      case 2:
        w = new QCheckBox(text("Check", i), parent);
        break;
      default:
        w = new QPushButton(text("Button", i), parent);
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

// The three kinds of window a benchmark or a child makes.
enum class Kind { Module, Bare, LatinBare };
constexpr const char* kKindNames[] = {"module", "bare", "latin"};

// One window of any kind, open.
struct OpenWindow {
  std::unique_ptr<TDLLBaseController> controller;
  std::unique_ptr<QWidget> bare;
};

OpenWindow Open(Kind kind, int widgets) {
  OpenWindow window;
  if (kind == Kind::Module)
    window.controller = OpenModuleWindow();
  else
    window.bare = OpenBareWindow(widgets, kind == Kind::Bare ? Look::ModuleTexts : Look::Latin);
  return window;
}

void Close(OpenWindow window) {
  if (window.controller) CloseModuleWindow(std::move(window.controller));
  if (window.bare) CloseBareWindow(std::move(window.bare));
}

void WarmBenchmark(benchmark::State& state, Kind kind) {
  const int count = ModuleWidgetCount();
  int made = 0;
  for (auto _ : state) {
    OpenWindow window = Open(kind, count);
    state.PauseTiming();
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible()) made = static_cast<int>(top->findChildren<QWidget*>().size());
    Close(std::move(window));
    state.ResumeTiming();
  }
  state.counters["widgets"] = made;
}
void BM_ModuleWindowWarm(benchmark::State& state) {
  WarmBenchmark(state, Kind::Module);
}
void BM_BareWindowWarm(benchmark::State& state) {
  WarmBenchmark(state, Kind::Bare);
}
void BM_LatinBareWindowWarm(benchmark::State& state) {
  WarmBenchmark(state, Kind::LatinBare);
}

// A fresh process makes one window of the kind and answers its time in seconds.
double ColdChildSeconds(Kind kind, int widgets) {
  const std::string command = "'" + self_path + "' --child " + kKindNames[static_cast<int>(kind)] +
                              " " + std::to_string(widgets) + " 1 2>/dev/null";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  long long nanoseconds = -1;
  if (std::fscanf(child, "%lld", &nanoseconds) != 1) nanoseconds = -1;
  const int status = pclose(child);
  return status == 0 && nanoseconds > 0 ? nanoseconds / 1e9 : -1;
}

void ColdBenchmark(benchmark::State& state, Kind kind) {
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
  ColdBenchmark(state, Kind::Module);
}
void BM_BareWindowCold(benchmark::State& state) {
  ColdBenchmark(state, Kind::Bare);
}
void BM_LatinBareWindowCold(benchmark::State& state) {
  ColdBenchmark(state, Kind::LatinBare);
}

BENCHMARK(BM_ModuleWindowCold)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowCold)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatinBareWindowCold)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleWindowWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatinBareWindowWarm)->Unit(benchmark::kMillisecond);

// The child's windows: the first of the process, and the ones after it (kept apart so that
// callgrind can count either alone).
[[gnu::noipa]] OpenWindow FirstWindow(Kind kind, int widgets) {
  return Open(kind, widgets);
}
[[gnu::noipa]] OpenWindow NextWindow(Kind kind, int widgets) {
  return Open(kind, widgets);
}

// The child: `windows` windows of the kind one after another, the time of each on stdout.
int Child(const std::string& name, int widgets, int windows) {
  const auto* found = std::find(std::begin(kKindNames), std::end(kKindNames), name);
  if (found == std::end(kKindNames) || widgets <= 0 || windows <= 0) {
    std::fprintf(stderr, "usage: batch_bench --child module|bare|latin <widgets> <windows>\n");
    return 2;
  }
  const Kind kind = static_cast<Kind>(found - std::begin(kKindNames));
  if (kind == Kind::Module) TheHost();  // the plug-in is loaded before the host calls InitModule
  for (int i = 0; i < windows; ++i) {
    QElapsedTimer timer;
    timer.start();
    OpenWindow window = i == 0 ? FirstWindow(kind, widgets) : NextWindow(kind, widgets);
    const long long elapsed = timer.nsecsElapsed();
    Close(std::move(window));
    std::printf("%lld\n", elapsed);
  }
  return 0;
}

// The offscreen platform says for every window that it cannot raise it or pass on size hints;
// those lines would bury the figures.
void QuietOffscreenWarnings(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
    return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietOffscreenWarnings);
  self_path = argv[0];
  QApplication app(argc, argv);
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
    return Child(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
