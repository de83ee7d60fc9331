#include "toolkit/Application.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>
#include <cstdlib>

#include "toolkit/Control.h"

namespace toolkit {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

bool EnsureWidgetApplication(std::string& reason) {
  // Set when this function made the object and the display asked for could not be reached.
  static std::string unreachable;
  QCoreApplication* existing = QCoreApplication::instance();
  if (existing != nullptr) {
    if (qobject_cast<QApplication*>(existing) == nullptr) {
      reason =
          "The process has a Qt application object without widgets (QCoreApplication or "
          "QGuiApplication): windows need a QApplication";
      return false;
    }
    if (!unreachable.empty()) {
      reason = unreachable;
      return false;
    }
    return true;
  }
  const std::string chosen = Environment("QT_QPA_PLATFORM");
  const std::string display = Environment("DISPLAY");
  const std::string wayland = Environment("WAYLAND_DISPLAY");
  std::string platforms = chosen;
  if (platforms.empty()) {
    if (!wayland.empty()) platforms = "wayland;";
    if (!display.empty()) platforms += "xcb;";
    if (platforms.empty()) {
      reason =
          "No display to show windows on: neither DISPLAY nor WAYLAND_DISPLAY is set "
          "(QT_QPA_PLATFORM=offscreen runs without one)";
      return false;
    }
  } else {
    platforms += ";";
  }
  // Qt ends the process when no platform of its list starts: the last one always does.
  platforms += "offscreen";
  static int argc = 3;
  static std::string program = "QZLB27C";
  static std::string option = "-platform";
  static std::string list;
  list = platforms;
  static char* argv[] = {program.data(), option.data(), list.data(), nullptr};
  // Never destroyed (and held here, so that a leak checker sees it kept): windows, fonts and
  // timers of the module and the host refer to it until the process ends.
  static QApplication* application = nullptr;
  application = new QApplication(argc, argv);
  application->setQuitOnLastWindowClosed(false);
  const std::string made = QGuiApplication::platformName().toStdString();
  if (made == "offscreen" && chosen.find("offscreen") == std::string::npos) {
    unreachable =
        "The display could not be reached (" +
        (chosen.empty() ? (wayland.empty() ? "DISPLAY=" + display : "WAYLAND_DISPLAY=" + wayland)
                        : "QT_QPA_PLATFORM=" + chosen) +
        "): windows cannot be shown";
    reason = unreachable;
    return false;
  }
  return true;
}

Application& Application::Instance() {
  static Application* application = new Application();
  return *application;
}

Application::Application()
    : hint_font_(std::make_unique<toolkit::Font>()),
      icon_font_(std::make_unique<toolkit::Font>()),
      menu_font_(std::make_unique<toolkit::Font>()) {
  QObject::connect(hint_font_.get(), &Font::Changed, this, [this] {
    if (qApp) QToolTip::setFont(hint_font_->ToQFont());
  });
  QObject::connect(menu_font_.get(), &Font::Changed, this, [this] {
    if (qApp) QApplication::setFont(menu_font_->ToQFont(), "QMenu");
  });
}

void Application::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  if (qApp && cursor_ != crDefault) QApplication::restoreOverrideCursor();
  cursor_ = cursor;
  if (qApp && cursor != crDefault) QApplication::setOverrideCursor(QCursor(CursorShape(cursor)));
}

bool Application::HintRequested(QObject* watched, QEvent* event) const {
  if (event->type() != QEvent::ToolTip) return false;
  // Hints follow the application's settings: off altogether, or shown for HintHidePause.
  if (!show_hint_) return true;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->toolTip().isEmpty()) return false;
  auto* help = static_cast<QHelpEvent*>(event);
  QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), hint_hide_pause_);
  return true;
}

namespace {
[[maybe_unused]] const bool registered = [] {
  RegisterClassName("TApplication", &Application::staticMetaObject);
  return true;
}();
}  // namespace

}  // namespace toolkit
