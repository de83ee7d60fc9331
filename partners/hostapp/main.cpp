// qzlb27-host: a host of the plug-in QZLB27C.so for people, scripts and CI (HostSession.h).
#include <stdlib.h>

#include <QApplication>
#include <QtGlobal>
#include <filesystem>
#include <iostream>

#include "HostOptions.h"
#include "HostSession.h"
#include "HostWatch.h"
#include "os/SystemInfo.h"

namespace {

// Headless runs keep their standard error for what matters: the offscreen platform's notes
// (no window raising, no runtime folder) are not problems of the run.
void QuietMessages(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::cerr << "qzlb27-host: " << message.toStdString() << std::endl;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  std::optional<hostapp::THostOptions> options = hostapp::ParseHostOptions(args, error);
  if (!options) {
    std::cerr << "qzlb27-host: " << error << " (see --help)\n";
    return hostapp::kCannotRun;
  }
  if (options->Help) {
    std::cout << hostapp::HostUsage();
    return 0;
  }

  // The installation is its registry store; the demo installation lies beside the program.
  std::string install = options->Install;
  if (install.empty()) {
    const std::filesystem::path demo = std::filesystem::path(os::ProgramFolder()) / ".." / "demo";
    std::error_code ignored;
    if (std::filesystem::exists(demo / "registry.ini", ignored))
      install = demo.lexically_normal().string();
  }
  if (!install.empty()) {
    const std::filesystem::path store = std::filesystem::path(install) / "registry.ini";
    std::error_code ignored;
    if (!std::filesystem::exists(store, ignored)) {
      std::cerr << "qzlb27-host: " << install << " holds no registry store (registry.ini)\n";
      return hostapp::kCannotRun;
    }
    ::setenv("QRN_REGISTRY", std::filesystem::absolute(store).c_str(), 1);
  }

  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool offscreen = platform != nullptr && std::string(platform) == "offscreen";
  const bool hasDisplay =
      !offscreen && ((display != nullptr && *display) || (wayland != nullptr && *wayland));
  const bool headless = hostapp::IsHeadless(*options, hasDisplay);
  if (headless) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(QuietMessages);
  }

  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication application(qtArgc, qtArgv);
  application.setQuitOnLastWindowClosed(false);
  const hostapp::THostWatch watch;
  int status = hostapp::kCannotRun;
  {
    hostapp::THostSession session(*options, headless, std::cout, std::cerr);
    if (session.Load()) status = session.Run();
  }
  return status;
}
