// The built plug-ins QZLB27C.so of both releases as a host meets them: loaded by name, their
// one export looked up by name, InitModule creating the module's own window (TfrmQzlb27) of the
// release against partners that answer at once; nothing but GetController in their tables of
// exported symbols; and the 7.0 window queueing each run mode and period kind it has.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "automation/ClassRegistry.h"
#include "automation/DateTime.h"
#include "automation/DynamicLibrary.h"
#include "framework/testdata/ScriptedPartners.h"
#include "host/testdata/HostRoad.h"
#include "qzlb27/Controller.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Component.h"
#include "toolkit/Control.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Properties.h"
#include "toolkit/SpeedButton.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;

// The names of the symbols a shared library defines in its dynamic symbol table.
std::vector<std::string> ExportedSymbols(const char* file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
      header->e_ident[EI_CLASS] != ELFCLASS64 ||
      header->e_shoff + header->e_shnum * sizeof(Elf64_Shdr) > bytes.size()) {
    return names;
  }
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr& strings = sections[sections[i].sh_link];
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
    const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
    for (size_t s = 1; s < count; ++s) {
      const unsigned bind = ELF64_ST_BIND(symbols[s].st_info);
      if (symbols[s].st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      names.emplace_back(bytes.data() + strings.sh_offset + symbols[s].st_name);
    }
  }
  return names;
}

TEST(Qzlb27Plugin, ExportsGetControllerAlone) {
  for (const char* plugin : {QZLB27_PLUGIN, QZLB27_PLUGIN70}) {
    EXPECT_EQ(ExportedSymbols(plugin), std::vector<std::string>{"GetController"}) << plugin;
  }
}

using hostroad::Listen;
using hostroad::StartJobServer;

// A failed step of the host's road: its message on stderr, a code of its own.
int Fail(int code, const std::string& what) {
  std::fprintf(stderr, "step %d: %s\n", code, what.c_str());
  return code;
}

// The module window among the top-level windows, or null.
QWidget* ModuleWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (std::strcmp(w->metaObject()->className(), "TfrmQzlb27") == 0) return w;
  }
  return nullptr;
}

// The two plug-ins the build makes, with what tells their releases apart in the window.
struct PluginRelease {
  const char* file;
  const char* release;    // what the controller reports
  bool hourlyPeriod;      // the schedule page offers every N hours
  bool notifySwitches;    // the two notification switches are shown instead of the notice box
};
constexpr PluginRelease kReleases[] = {
    {QZLB27_PLUGIN, "9.0", true, false},
    {QZLB27_PLUGIN70, "7.0", false, true},
};

// One host's road with the real plug-in, in a process where nothing else has loaded it.
int HostRoad(const PluginRelease& plugin) {
  scripted::ClientInstallation client{"127.0.0.1", 211};
  automation::RegisterClass("ReportCounterS.dmReportCounter",
                            [] { return std::make_shared<StartJobServer>(); });
  toolkit::ScriptedDialogRunner dialogs;
  auto library = automation::DynamicLibrary::Load(plugin.file);
  auto* entry = library->EntryAs<TDLLBaseController*()>(qzlb27::GetControllerEntry);
  if (entry == nullptr) return Fail(1, "no GetController");
  auto manager = hostroad::StartManager();
  std::vector<std::int32_t> heard;
  std::unique_ptr<TDLLBaseController> controller(entry());
  if (controller->Release == nullptr || std::string(controller->Release) != plugin.release) {
    return Fail(13, std::string("the controller reports release ") +
                        (controller->Release != nullptr ? controller->Release : "(none)"));
  }
  controller->Manager = Variant(manager);
  controller->OnHostEvent = {&Listen, &heard};

  if (controller->InitModule(VarArrayOf({"796", "DEMO", "QRNSYS", 0, Variant()})) != 0) {
    std::string texts;
    for (const auto& d : dialogs.Shown()) texts += d.Text + " | ";
    return Fail(2, "InitModule failed: " + texts);
  }
  if (heard != std::vector<std::int32_t>{qzlb27::EventCreated}) return Fail(3, "no 0x100");
  QWidget* window = ModuleWindow();
  if (window == nullptr) return Fail(4, "InitModule made no TfrmQzlb27");
  for (const char* base : {"TfrmBaseBatch", "TfrmBaseOpt", "TfrmBaseGene"}) {
    if (!window->inherits(base)) return Fail(5, std::string("the window is no ") + base);
  }
  toolkit::Component* form = toolkit::ComponentOf(window);
  toolkit::Component* me01 = form != nullptr ? form->FindComponent("me01") : nullptr;
  if (me01 == nullptr) return Fail(6, "the window has no me01");
  if (toolkit::GetStrPropOf(me01, "EditMask") != "!aaaa-aaaaaaaaaaa;0; ") {
    return Fail(7, "me01's mask is " + toolkit::GetStrPropOf(me01, "EditMask"));
  }
  if ((form->FindComponent("rbEveryHour") != nullptr) != plugin.hourlyPeriod) {
    return Fail(14, "the hourly period is there in the wrong release");
  }
  auto* alarm = dynamic_cast<toolkit::Control*>(form->FindComponent("grpAlarm"));
  auto* notice = form->FindComponent("chkNotify");
  if (alarm == nullptr || alarm->Visible() != plugin.notifySwitches ||
      (notice != nullptr) == plugin.notifySwitches) {
    return Fail(15, "the notification controls are those of the other release");
  }
  Variant info;
  if (controller->GetLoginInfo(info) != 0 ||
      !(info == VarArrayOf({"796", "DEMO", "QZLB27", "Purchase returns"}))) {
    return Fail(8, "login information " + automation::VarToStr(info[2]));
  }
  controller->SetWindowVisible(-1);
  if (controller->IsWindowVisible() != -1) return Fail(9, "not shown");
  controller.reset();  // the open window goes with its controller
  if (heard != std::vector<std::int32_t>{0x100, 0x110, 0x120, 0x130}) return Fail(10, "events");
  if (ModuleWindow() != nullptr) return Fail(11, "the window stayed");
  if (!dialogs.Shown().empty()) return Fail(12, "a dialog: " + dialogs.Shown()[0].Text);
  library->Pin();
  automation::UnregisterClass("ReportCounterS.dmReportCounter");
  return 0;
}

TEST(Qzlb27Plugin, LoadedByNameInitModuleCreatesTheModuleWindow) {
  // A process of its own for each: the controller tests load a plug-in build of the same name,
  // and the two releases share it too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const PluginRelease& plugin : kReleases) {
    EXPECT_EXIT(std::_Exit(HostRoad(plugin)), ::testing::ExitedWithCode(0), "")
        << "release " << plugin.release;
  }
}

// A run mode or period kind of the 7.0 window, chosen as the user chooses it, and what the queued
// request carries for it.
struct Road70Case {
  const char* name;
  const char* choice;  // the radio button checked on the system or periodic page
  bool periodic;       // btnPeriod pressed first
  int runMode;         // entry 10
  int periodKind;      // part 3's period kind (periodic jobs)
};

// The job server of the road: the initialisation's answers, and Request, which keeps the
// request and answers a job number.
class RoadJobServer : public StartJobServer {
 public:
  RoadJobServer() {
    Method("Request", [](automation::CallArgs) { return Variant(u"J70"); });
  }
};

// The 7.0 plug-in loaded by name, its window filled in and confirmed through the queue with the
// message switch on; 0 when the request holds what the case expects.
int Release70Road(const Road70Case& c) {
  scripted::ClientInstallation client{"127.0.0.1", 211};
  auto jobServer = std::make_shared<RoadJobServer>();
  automation::RegisterClass("ReportCounterS.dmReportCounter", [jobServer] { return jobServer; });
  toolkit::ScriptedDialogRunner dialogs;
  auto library = automation::DynamicLibrary::Load(QZLB27_PLUGIN70);
  auto* entry = library->EntryAs<TDLLBaseController*()>(qzlb27::GetControllerEntry);
  if (entry == nullptr) return Fail(21, "no GetController");
  auto manager = hostroad::StartManager();
  manager->validator->answers["PURTI/04"] = VarArrayOf({"R001", "00000000001", "N", "U"});
  std::unique_ptr<TDLLBaseController> controller(entry());
  controller->Manager = Variant(manager);
  if (controller->InitModule(VarArrayOf({"796", "DEMO", "QRNSYS", 0, Variant()})) != 0) {
    return Fail(22, "InitModule failed");
  }
  controller->SetWindowVisible(-1);
  toolkit::Component* form = toolkit::ComponentOf(ModuleWindow());
  if (form == nullptr) return Fail(23, "no window");
  auto find = [form](const char* name) { return form->FindComponent(name); };
  toolkit::SetStrPropOf(find("me01"), "Text", "R001-00000000001");
  if (c.periodic) {
    auto* period = dynamic_cast<toolkit::SpeedButton*>(find("btnPeriod"));
    if (period == nullptr) return Fail(24, "no btnPeriod");
    period->SetDown(true);
    period->Click();
    toolkit::SetStrPropOf(find("meStartDate"), "Text", "2099/05/03");
  } else if (std::string(c.choice) == "rdoExceptTime") {
    toolkit::SetPropValue(find(c.choice), "Checked", Variant(true));
    toolkit::SetStrPropOf(find("edDate"), "Text", "2099/05/03");
  }
  toolkit::SetPropValue(find(c.choice), "Checked", Variant(true));
  toolkit::SetPropValue(find("chkAlarm"), "Checked", Variant(true));
  auto* ok = dynamic_cast<toolkit::BitBtn*>(find("btnOk"));
  if (ok == nullptr) return Fail(25, "no btnOk");
  ok->Click();
  const auto requests = jobServer->CallsOf("Request");
  if (requests.size() != 1) {
    std::string texts;
    for (const auto& d : dialogs.Shown()) texts += d.Text + " | ";
    return Fail(26, "no request queued: " + texts);
  }
  const Variant& request = requests[0].args.at(0);
  if (!(request[0][10] == Variant(c.runMode))) return Fail(27, "run mode");
  if (!(request[0][12] == Variant(2))) return Fail(28, "notification mode");
  // The moment of a timed or periodic job is the chosen date (or the first run from it) at the
  // chosen time, never the moment of assembly.
  const double start = automation::EncodeDate(2099, 5, 3);
  const double moment = request[0][11].AsDouble();
  if (c.runMode == 2 && (moment < start || moment > start + 31)) return Fail(31, "run moment");
  if (c.periodic) {
    if (automation::VarArrayHighBound(request, 1) != 4) return Fail(29, "no period");
    if (!(request[3][2][0] == Variant(c.periodKind))) return Fail(30, "period kind");
  }
  // The host hears of the queued job once the window is gone.
  controller->FreeWindow();
  if (controller->ResultCode != 1 || automation::VarToStr(controller->ResultText) != "J70") {
    return Fail(32, "the host's result");
  }
  controller.reset();
  library->Pin();
  automation::UnregisterClass("ReportCounterS.dmReportCounter");
  return 0;
}

TEST(Qzlb27Plugin, The70WindowQueuesEveryRunModeAndPeriodItHas) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Road70Case cases[] = {
      {"queue", "rdoQueue", false, 0, 0},
      {"real time", "rdoRealTime", false, 1, 0},
      {"at a moment", "rdoExceptTime", false, 2, 0},
      {"daily", "rdoEveryday", true, 2, 0},
      {"weekly", "rdoEveryWeek", true, 2, 1},
      {"monthly", "rdoEveryMonth", true, 2, 2},
  };
  for (const Road70Case& c : cases) {
    EXPECT_EXIT(std::_Exit(Release70Road(c)), ::testing::ExitedWithCode(0), "") << c.name;
  }
}

// The bare host (testdata/BareHost.cpp) in a process of its own with the environment given
// (beside QRN_REGISTRY and QZLB27_BUILD_DIR): its exit status, or 128 + the signal that ended it.
int RunBareHost(const char* mode, std::vector<std::string> environment) {
  // The sanitizers' settings go along, so that a build under them judges the host as it does
  // every other program.
  for (const char* keep : {"QZLB27_BUILD_DIR", "HOME", "PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS",
                           "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(keep))
      environment.push_back(std::string(keep) + "=" + value);
  }
  std::vector<char*> env;
  for (std::string& e : environment) env.push_back(e.data());
  env.push_back(nullptr);
  std::string host = QZLB27_BARE_HOST, plugin = QZLB27_PLUGIN, how = mode;
  char* args[] = {host.data(), plugin.data(), how.data(), nullptr};
  const pid_t child = fork();
  if (child == 0) {
    execve(args[0], args, env.data());
    std::_Exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A host that follows the contract and has made no Qt application object: InitModule makes one
// and the window shows; without any display InitModule answers -1 and the host goes on.
TEST(Qzlb27Plugin, AHostWithoutAnApplicationObjectIsNeverTakenDown) {
  struct {
    const char* what;
    const char* mode;
    std::vector<std::string> environment;
  } cases[] = {
      {"offscreen platform chosen", "show", {"QT_QPA_PLATFORM=offscreen"}},
      {"no display at all", "refused", {}},
      {"a display that cannot be reached", "refused", {"DISPLAY=:97"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunBareHost(c.mode, c.environment), 0) << c.what;
  }
}

}  // namespace
