// The module window from the host's InitModule to the window shown with the document field
// (me01) focused, with in-process partners that answer at once, beside a bare Qt window with as
// many widgets on three pages, built in code, shown and focused the same way.
//
// The bare window comes in two looks. BareWindow shows the texts of the module window (its
// Simplified Chinese captions, tab names and buttons) in the font the module window shows them in
// ("宋体", 13 pixels), so that both sides pay for the same characters in the same font.
// LatinBareWindow is the earlier baseline: Latin captions ("Label 1", "Page 1") in Qt's default
// font, which never loads a font with Chinese characters. The bare windows' QTabWidget draws its
// frame through a clip of several rectangles, which Qt's raster engine hands to its thread pool in
// pieces and waits for: their wall time is longer than their CPU time by that wait. The module
// window's page control draws its frame one rectangle at a time and does not wait.
//
// MirrorWindow is the module window's own widgets made by plain Qt: the same Qt classes in the same
// tree, with the same texts, places and fonts (see "The module window's shape" below). It shows
// Qt's own share of the module window, so that the figures tell Qt's cost from the toolkit's.
//
// Warm figures repeat the road in this process. Cold figures are the first window of a fresh
// process: each iteration runs this program again as a child that makes one window and tells
// its time (the child loads the plug-in before the clock starts, as a host has loaded it before
// it calls InitModule).
//
// Instructions: a child makes the windows of one kind in a row and prints the time of each
// ("batch_bench --child <module|bare|latin|mirror> <widgets> <windows>"), the first window made in
// FirstWindow and the others in NextWindow, so that callgrind counts the cold window or the warm
// ones alone, e.g. for the module window:
//   valgrind --tool=callgrind --toggle-collect='*FirstWindow*' batch_bench --child module 166 1
//   valgrind --tool=callgrind --toggle-collect='*NextWindow*' batch_bench --child module 166 11
// (the second counts ten warm windows; 166 is the widget count the benchmarks report).
#include <benchmark/benchmark.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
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

// ---- The module window's shape ------------------------------------------------------------------
//
// The mirror window is the module window's widgets as plain Qt makes them: the same Qt classes in
// the same tree, with the same texts, places, fonts and hidden pages, built in code without the
// toolkit. It is Qt's own share of the module window: what the module window costs beyond it is
// the toolkit's and the module's. The shape is read once from a module window; a cold child gets
// it in a file (QZLB27_BENCH_SHAPE), written by a process of its own, so that no module window is
// made in the child before the clock starts.

// One widget of the module window: the plain Qt class it is made of and what it shows.
struct ShapeNode {
  qint32 parent = -1;  // index of the parent node; -1: the window
  QString kind;        // the Qt class to make
  QString name;        // object name (me01 takes the focus)
  QRect geometry;
  QStringList texts;  // caption, title or text; a tab bar's tabs; a combo box's items
  QString font;       // QFont::toString() where the widget's font is not its parent's
  bool hidden = false;
  bool editable = false;  // a combo box with an edit
};

struct Shape {
  QSize size;
  QString font;
  qint32 widgets = 0;  // as the module window counts them (its inner widgets included)
  std::vector<ShapeNode> nodes;
};

// The plain Qt class a widget is made of: the first of these in its class chain.
QString PlainKind(const QWidget* widget) {
  static const char* const kinds[] = {
      "QLabel",    "QLineEdit", "QPlainTextEdit", "QAbstractSpinBox", "QComboBox",
      "QListView", "QCheckBox", "QRadioButton",   "QPushButton",      "QToolButton",
      "QGroupBox", "QTabBar",   "QScrollBar",     "QFrame",           "QAbstractButton"};
  for (const QMetaObject* m = widget->metaObject(); m != nullptr; m = m->superClass()) {
    for (const char* kind : kinds) {
      if (std::strcmp(m->className(), kind) != 0) continue;
      // A button that draws itself (a speed button) is a tool button in plain Qt.
      return std::strcmp(kind, "QAbstractButton") == 0 ? QStringLiteral("QToolButton")
                                                       : QString::fromLatin1(kind);
    }
  }
  return QStringLiteral("QWidget");
}

// Qt makes the children of these itself (a spin box's edit, a list's viewport and scroll bars,
// a tab bar's scroll buttons).
bool MakesItsOwnChildren(const QString& kind) {
  return kind == QLatin1String("QAbstractSpinBox") || kind == QLatin1String("QPlainTextEdit") ||
         kind == QLatin1String("QComboBox") || kind == QLatin1String("QListView") ||
         kind == QLatin1String("QTabBar") || kind == QLatin1String("QScrollBar");
}

void RecordChildren(const QWidget* widget, qint32 parent, Shape& shape) {
  for (QObject* object : widget->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child == nullptr || child->isWindow()) continue;
    ShapeNode node;
    node.parent = parent;
    node.kind = PlainKind(child);
    node.name = child->objectName();
    node.geometry = child->geometry();
    node.hidden = child->isHidden();
    if (child->font() != widget->font()) node.font = child->font().toString();
    if (auto* label = qobject_cast<QLabel*>(child)) node.texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(child)) node.texts << button->text();
    if (auto* group = qobject_cast<QGroupBox*>(child)) node.texts << group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(child)) node.texts << edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(child)) node.texts << memo->toPlainText();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(child)) node.texts << spin->text();
    if (auto* tabs = qobject_cast<QTabBar*>(child)) {
      for (int i = 0; i < tabs->count(); ++i) node.texts << tabs->tabText(i);
    }
    if (auto* combo = qobject_cast<QComboBox*>(child)) {
      node.editable = combo->isEditable();
      for (int i = 0; i < combo->count(); ++i) node.texts << combo->itemText(i);
    }
    shape.nodes.push_back(node);
    if (!MakesItsOwnChildren(node.kind))
      RecordChildren(child, static_cast<qint32>(shape.nodes.size()) - 1, shape);
  }
}

// The shape of a module window, made and closed for the purpose (once per process).
const Shape& ModuleShape() {
  static const Shape shape = [] {
    Shape recorded;
    auto controller = OpenModuleWindow();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (std::strcmp(w->metaObject()->className(), "TfrmQzlb27") != 0) continue;
      recorded.size = w->size();
      recorded.font = w->font().toString();
      recorded.widgets = static_cast<qint32>(w->findChildren<QWidget*>().size());
      RecordChildren(w, -1, recorded);
    }
    CloseModuleWindow(std::move(controller));
    return recorded;
  }();
  return shape;
}

// The widgets of a window the size of the module's (counted once, from a module window).
int ModuleWidgetCount() {
  return ModuleShape().widgets;
}

bool WriteShape(const Shape& shape, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QDataStream out(&file);
  out << shape.size << shape.font << shape.widgets << static_cast<qint32>(shape.nodes.size());
  for (const ShapeNode& n : shape.nodes)
    out << n.parent << n.kind << n.name << n.geometry << n.texts << n.font << n.hidden
        << n.editable;
  return out.status() == QDataStream::Ok;
}

bool ReadShape(const QString& path, Shape& shape) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QDataStream in(&file);
  qint32 count = 0;
  in >> shape.size >> shape.font >> shape.widgets >> count;
  for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
    ShapeNode n;
    in >> n.parent >> n.kind >> n.name >> n.geometry >> n.texts >> n.font >> n.hidden >> n.editable;
    if (n.parent >= i) return false;
    shape.nodes.push_back(n);
  }
  return in.status() == QDataStream::Ok && static_cast<qint32>(shape.nodes.size()) == count;
}

// The shape the mirror windows of this process are made from: from the file a cold child is
// given, or read from a module window here.
const Shape& MirrorShape() {
  static const Shape shape = [] {
    Shape read;
    const QString path = qEnvironmentVariable("QZLB27_BENCH_SHAPE");
    if (!path.isEmpty()) {
      if (!ReadShape(path, read)) {
        std::fprintf(stderr, "cannot read the window shape in %s\n", qPrintable(path));
        std::exit(5);
      }
      return read;
    }
    return ModuleShape();
  }();
  return shape;
}

// A plain Qt widget for one node.
QWidget* MakePlainWidget(const ShapeNode& node, QWidget* parent) {
  const QString& kind = node.kind;
  const QString text = node.texts.value(0);
  QWidget* widget = nullptr;
  if (kind == QLatin1String("QLabel")) {
    widget = new QLabel(text, parent);
  } else if (kind == QLatin1String("QLineEdit")) {
    auto* edit = new QLineEdit(parent);
    edit->setText(text);
    widget = edit;
  } else if (kind == QLatin1String("QPlainTextEdit")) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setPlainText(text);
    widget = memo;
  } else if (kind == QLatin1String("QAbstractSpinBox")) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(-1000000, 1000000);
    spin->setValue(text.toInt());
    widget = spin;
  } else if (kind == QLatin1String("QComboBox")) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(node.editable);
    combo->addItems(node.texts);
    widget = combo;
  } else if (kind == QLatin1String("QListView")) {
    widget = new QListView(parent);
  } else if (kind == QLatin1String("QCheckBox")) {
    widget = new QCheckBox(text, parent);
  } else if (kind == QLatin1String("QRadioButton")) {
    widget = new QRadioButton(text, parent);
  } else if (kind == QLatin1String("QPushButton")) {
    widget = new QPushButton(text, parent);
  } else if (kind == QLatin1String("QToolButton")) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    widget = button;
  } else if (kind == QLatin1String("QGroupBox")) {
    widget = new QGroupBox(text, parent);
  } else if (kind == QLatin1String("QTabBar")) {
    auto* tabs = new QTabBar(parent);
    for (const QString& tab : node.texts) tabs->addTab(tab);
    widget = tabs;
  } else if (kind == QLatin1String("QScrollBar")) {
    widget = new QScrollBar(parent);
  } else if (kind == QLatin1String("QFrame")) {
    widget = new QFrame(parent);
  } else {
    widget = new QWidget(parent);
  }
  widget->setObjectName(node.name);
  if (!node.font.isEmpty()) {
    QFont font;
    font.fromString(node.font);
    widget->setFont(font);
  }
  widget->setGeometry(node.geometry);
  if (node.hidden) widget->hide();
  return widget;
}

// The mirror window: made from the shape, shown, me01 focused.
std::unique_ptr<QWidget> OpenMirrorWindow(const Shape& shape) {
  auto window = std::make_unique<QWidget>();
  QFont font;
  font.fromString(shape.font);
  window->setFont(font);
  window->resize(shape.size);
  std::vector<QWidget*> made;
  made.reserve(shape.nodes.size());
  QWidget* focus = nullptr;
  for (const ShapeNode& node : shape.nodes) {
    QWidget* parent = node.parent < 0 ? window.get() : made[node.parent];
    made.push_back(MakePlainWidget(node, parent));
    if (node.name == QLatin1String("me01")) focus = made.back();
  }
  window->show();
  window->activateWindow();
  if (focus != nullptr) focus->setFocus();
  if (!WaitForFocus("me01")) {
    std::fprintf(stderr, "the mirror window's edit never got the focus\n");
    std::exit(4);
  }
  return window;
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
enum class Kind { Module, Bare, LatinBare, Mirror };
constexpr const char* kKindNames[] = {"module", "bare", "latin", "mirror"};

// One window of any kind, open.
struct OpenWindow {
  std::unique_ptr<TDLLBaseController> controller;
  std::unique_ptr<QWidget> bare;
};

OpenWindow Open(Kind kind, int widgets) {
  OpenWindow window;
  if (kind == Kind::Module)
    window.controller = OpenModuleWindow();
  else if (kind == Kind::Mirror)
    window.bare = OpenMirrorWindow(MirrorShape());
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
void BM_MirrorWindowWarm(benchmark::State& state) {
  WarmBenchmark(state, Kind::Mirror);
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
void BM_MirrorWindowCold(benchmark::State& state) {
  ColdBenchmark(state, Kind::Mirror);
}

BENCHMARK(BM_ModuleWindowCold)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowCold)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatinBareWindowCold)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirrorWindowCold)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
// With --benchmark_repetitions, the warm figures also give the fastest repetition: a shared
// machine's other work only ever makes a run slower, so the fastest one is the least disturbed.
double Fastest(const std::vector<double>& times) {
  return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}
BENCHMARK(BM_ModuleWindowWarm)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_BareWindowWarm)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_LatinBareWindowWarm)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_MirrorWindowWarm)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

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
    std::fprintf(stderr,
                 "usage: batch_bench --child module|bare|latin|mirror <widgets> <windows>\n");
    return 2;
  }
  const Kind kind = static_cast<Kind>(found - std::begin(kKindNames));
  if (kind == Kind::Module) TheHost();  // the plug-in is loaded before the host calls InitModule
  // A mirror child given no shape has one written by a process of its own first.
  QTemporaryDir folder;
  if (kind == Kind::Mirror && qEnvironmentVariableIsEmpty("QZLB27_BENCH_SHAPE")) {
    const QString path = folder.filePath(QStringLiteral("shape"));
    const std::string command = "'" + self_path + "' --shape '" + path.toStdString() + "'";
    if (!folder.isValid() || std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "the window shape could not be written\n");
      return 5;
    }
    qputenv("QZLB27_BENCH_SHAPE", path.toLocal8Bit());
  }
  if (kind == Kind::Mirror) MirrorShape();  // read before the clock starts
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
  if (argc == 3 && std::strcmp(argv[1], "--shape") == 0) {
    return WriteShape(ModuleShape(), QString::fromLocal8Bit(argv[2])) ? 0 : 5;
  }
  // The cold mirror children read the shape of the module window from a file written here.
  QTemporaryDir folder;
  const QString shapePath = folder.filePath(QStringLiteral("shape"));
  if (!folder.isValid() || !WriteShape(ModuleShape(), shapePath)) {
    std::fprintf(stderr, "the window shape could not be written\n");
    return 5;
  }
  qputenv("QZLB27_BENCH_SHAPE", shapePath.toLocal8Bit());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
