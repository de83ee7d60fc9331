// The desktop tests' session: an X server of their own (Xvfb on a free display, found with
// -displayfd) with a window manager (openbox), the real qzlb27-host shown on it with Qt's xcb
// platform, and a person's hands: mouse and keys through the X server's XTest extension
// (xdotool without --window). Where a control lies and which one has the focus is read from the
// host's watch file (partners/hostapp/HostWatch.h); the effects are seen in the windows, the ERP
// database and the job server's store.
//
// Every process started here dies with the test (PR_SET_PDEATHSIG) and is stopped when its
// object goes; every wait polls with a deadline.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testdata/E2eInstallation.h"
#include "testdata/Process.h"

namespace desktop {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Starts a program (`args[0]` a path) that gets SIGTERM when this process ends, with standard
// output and error into the files named ("" keeps this process's error stream) and, when
// `passFd` is not -1, that descriptor as its descriptor 3.
inline pid_t Launch(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::string& outFile, const std::string& errFile, int passFd = -1) {
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    const int out = ::open(outFile.empty() ? "/dev/null" : outFile.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    if (!errFile.empty()) {
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err, 2);
    }
    if (passFd >= 0) ::dup2(passFd, 3);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// Stops a child: SIGTERM, SIGKILL after `grace`; answers its exit status (128 + signal).
inline int Stop(pid_t pid, milliseconds grace = milliseconds(3000)) {
  if (pid <= 0) return -1;
  ::kill(pid, SIGTERM);
  return e2e::WaitFor(pid, grace);
}

inline std::string ReadText(const fs::path& file) { return e2e::ReadFile(file); }

// Polls `done` every 50 ms until it holds or `limit` has passed.
inline bool Eventually(const std::function<bool()>& done, milliseconds limit = seconds(10)) {
  const auto end = Clock::now() + limit;
  while (true) {
    if (done()) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
}

// A screen of our own: Xvfb on a free display with openbox as its window manager.
class TXServer {
 public:
  TXServer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    xvfb_ = Launch({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24",
                    "-nolisten", "tcp", "-noreset"},
                   e2e::EnvironmentWith({}), "", "/dev/null", fds[1]);
    ::close(fds[1]);
    std::string number;
    const auto end = Clock::now() + seconds(20);
    while (Clock::now() < end && number.find('\n') == std::string::npos) {
      char buffer[16];
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
      Stop(xvfb_);
      throw std::runtime_error("Xvfb did not start");
    }
    display_ = ":" + number;
    openbox_ = Launch({"/usr/bin/openbox", "--sm-disable"}, Environment(), "", "/dev/null");
    // The window manager is ready when it has put its check window on the root window.
    const bool ready = Eventually(
        [this] {
          return Run({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"})
                     .find("window id") != std::string::npos;
        },
        seconds(20));
    if (!ready) {
      Stop(openbox_);
      Stop(xvfb_);
      throw std::runtime_error("openbox did not start on " + display_);
    }
  }
  ~TXServer() {
    Stop(openbox_);
    Stop(xvfb_);
  }
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  const std::string& Display() const { return display_; }

  // This process's environment with DISPLAY set to the screen (and no Wayland), plus `more`.
  std::vector<std::string> Environment(std::map<std::string, std::string> more = {}) const {
    more["DISPLAY"] = display_;
    more["WAYLAND_DISPLAY"] = "";
    return e2e::EnvironmentWith(more);
  }

  // Runs a program on the screen to its end (at most 20 seconds); answers its standard output.
  std::string Run(const std::vector<std::string>& args, int* status = nullptr) const {
    char name[] = "/tmp/qzlb27-desktop-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) throw std::runtime_error("no temporary file");
    ::close(fd);
    const pid_t pid = Launch(args, Environment(), name, "/dev/null");
    const int result = e2e::WaitFor(pid, seconds(20));
    if (status != nullptr) *status = result;
    std::string text = ReadText(name);
    ::unlink(name);
    return text;
  }

  // Input through the X server (XTest): xdotool without --window.
  void Xdotool(std::vector<std::string> args) const {
    args.insert(args.begin(), "/usr/bin/xdotool");
    Run(args);
  }
  // Moves the pointer and waits until the X server has it there (xdotool's own --sync waits for
  // a motion that never comes when the pointer is there already).
  void MoveTo(int x, int y) const {
    Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
    const std::string at = "X=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\n";
    Eventually(
        [&] {
          return Run({"/usr/bin/xdotool", "getmouselocation", "--shell"}).find(at) !=
                 std::string::npos;
        },
        seconds(2));
    std::this_thread::sleep_for(milliseconds(60));
  }
  void ClickAt(int x, int y, int button = 1) const {
    MoveTo(x, y);
    Xdotool({"click", std::to_string(button)});
  }
  void DoubleClickAt(int x, int y) const {
    MoveTo(x, y);
    Xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
  }
  // Keys by their X names ("Tab", "alt+s", "F2", "Return"), one after the other.
  void Key(const std::vector<std::string>& keys) const {
    std::vector<std::string> args{"key", "--delay", "120"};
    args.insert(args.end(), keys.begin(), keys.end());
    Xdotool(args);
  }
  void Type(const std::string& text) const { Xdotool({"type", "--delay", "60", text}); }

  // A picture of the whole screen.
  bool Picture(const fs::path& file) const {
    fs::create_directories(file.parent_path());
    int status = -1;
    Run({"/usr/bin/import", "-window", "root", file.string()}, &status);
    return status == 0;
  }

 private:
  pid_t xvfb_ = 0, openbox_ = 0;
  std::string display_;
};

// A rectangle on the screen.
struct TRect {
  int x = 0, y = 0, w = 0, h = 0;
  int CentreX() const { return x + w / 2; }
  int CentreY() const { return y + h / 2; }
};

// One line of the watch file: its kind and fields.
struct TWatchLine {
  std::string kind;
  std::vector<std::string> fields;
};

// The host's windows in words at one moment (HostWatch.h).
class TSnapshot {
 public:
  TSnapshot() = default;
  explicit TSnapshot(const std::string& text) : text_(text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      TWatchLine item;
      std::istringstream fields(line);
      std::string field;
      bool first = true;
      while (std::getline(fields, field, '\t')) {
        if (first) item.kind = field;
        else item.fields.push_back(field);
        first = false;
      }
      lines_.push_back(std::move(item));
    }
  }
  const std::string& Text() const { return text_; }

  struct TItem {
    std::string window, name, cls, flags, text;
    TRect rect;
    bool Has(char flag) const { return flags.find(flag) != std::string::npos; }
  };

  // The visible window of that name (its client area), nullopt when none.
  std::optional<TItem> Window(const std::string& name) const {
    for (const TWatchLine& l : lines_) {
      if (l.kind == "Window" && l.fields.size() >= 8 && l.fields[0] == name)
        return TItem{l.fields[0], l.fields[0], l.fields[1], l.fields[6], l.fields[7], RectAt(l, 2)};
    }
    return std::nullopt;
  }
  // The visible windows of a Qt class ("QMessageBox").
  std::vector<TItem> WindowsOfClass(const std::string& cls) const {
    std::vector<TItem> found;
    for (const TWatchLine& l : lines_) {
      if (l.kind == "Window" && l.fields.size() >= 8 && l.fields[1] == cls)
        found.push_back({l.fields[0], l.fields[0], l.fields[1], l.fields[6], l.fields[7], RectAt(l, 2)});
    }
    return found;
  }
  // The visible widget of that name (in any window, or in `window`).
  std::optional<TItem> Widget(const std::string& name, const std::string& window = "") const {
    for (const TWatchLine& l : lines_) {
      if (l.kind == "Widget" && l.fields.size() >= 9 && l.fields[1] == name &&
          (window.empty() || l.fields[0] == window))
        return TItem{l.fields[0], l.fields[1], l.fields[2], l.fields[7], l.fields[8], RectAt(l, 3)};
    }
    return std::nullopt;
  }
  // Every visible widget of a window, named or not, in order.
  std::vector<TItem> Widgets(const std::string& window) const {
    std::vector<TItem> found;
    for (const TWatchLine& l : lines_) {
      if (l.kind == "Widget" && l.fields.size() >= 9 && l.fields[0] == window)
        found.push_back({l.fields[0], l.fields[1], l.fields[2], l.fields[7], l.fields[8], RectAt(l, 3)});
    }
    return found;
  }
  // The tab whose caption contains `caption`.
  std::optional<TItem> Tab(const std::string& caption) const {
    for (const TWatchLine& l : lines_) {
      if (l.kind == "Tab" && l.fields.size() >= 9 && l.fields[8].find(caption) != std::string::npos)
        return TItem{l.fields[0], l.fields[1], "tab", l.fields[7], l.fields[8], RectAt(l, 3)};
    }
    return std::nullopt;
  }
  // The visible tab of that index of the page control `pages`.
  std::optional<TItem> TabAt(int index, const std::string& pages = "pgOption") const {
    for (const TWatchLine& l : lines_) {
      if (l.kind == "Tab" && l.fields.size() >= 9 && l.fields[1] == pages &&
          l.fields[2] == std::to_string(index))
        return TItem{l.fields[0], l.fields[1], "tab", l.fields[7], l.fields[8], RectAt(l, 3)};
    }
    return std::nullopt;
  }
  // The caption of the current tab of the page control `pages`.
  std::string CurrentTab(const std::string& pages = "pgOption") const {
    for (const TWatchLine& l : lines_) {
      if (l.kind == "Tab" && l.fields.size() >= 9 && l.fields[1] == pages &&
          l.fields[7].find('c') != std::string::npos)
        return l.fields[8];
    }
    return "";
  }
  // A visible cell of a grid (row -1: the header).
  std::optional<TItem> Cell(const std::string& grid, int row, int col) const {
    for (const TWatchLine& l : lines_) {
      if (l.kind == "Cell" && l.fields.size() >= 10 && l.fields[1] == grid &&
          l.fields[2] == std::to_string(row) && l.fields[3] == std::to_string(col))
        return TItem{l.fields[0], l.fields[1], "cell", l.fields[8], l.fields[9], RectAt(l, 4)};
    }
    return std::nullopt;
  }
  // The first visible data cell whose text is `text` (in the grid named, or in any).
  std::optional<TItem> CellWithText(const std::string& text, const std::string& grid = "") const {
    for (const TWatchLine& l : lines_) {
      if (l.kind == "Cell" && l.fields.size() >= 10 && l.fields[2] != "-1" &&
          l.fields[9] == text && (grid.empty() || l.fields[1] == grid))
        return TItem{l.fields[0], l.fields[1], "cell", l.fields[8], l.fields[9], RectAt(l, 4)};
    }
    return std::nullopt;
  }
  // The texts of every visible cell of a grid's column.
  std::vector<std::string> Column(const std::string& grid, int col) const {
    std::vector<std::string> texts;
    for (const TWatchLine& l : lines_) {
      if (l.kind == "Cell" && l.fields.size() >= 10 && l.fields[1] == grid &&
          l.fields[2] != "-1" && l.fields[3] == std::to_string(col))
        texts.push_back(l.fields[9]);
    }
    return texts;
  }
  // The item of a visible menu whose text contains `text`.
  std::optional<TItem> MenuItem(const std::string& text) const {
    for (const TWatchLine& l : lines_) {
      if (l.kind == "Item" && l.fields.size() >= 9 && l.fields[8].find(text) != std::string::npos)
        return TItem{l.fields[0], l.fields[1], "item", l.fields[7], l.fields[8], RectAt(l, 3)};
    }
    return std::nullopt;
  }
  // The window and control holding the focus ("" when none).
  std::pair<std::string, std::string> Focus() const {
    for (const TWatchLine& l : lines_) {
      if (l.kind == "Focus" && l.fields.size() >= 2) return {l.fields[0], l.fields[1]};
    }
    return {"", ""};
  }
  std::string FocusName() const { return Focus().second; }
  // The name of the active window ("" when none of the host's windows is active).
  std::string ActiveWindow() const {
    for (const TWatchLine& l : lines_) {
      if (l.kind == "Window" && l.fields.size() >= 8 && l.fields[6].find('a') != std::string::npos)
        return l.fields[0];
    }
    return "";
  }
  std::string Modal() const {
    for (const TWatchLine& l : lines_) {
      if (l.kind == "Modal" && !l.fields.empty()) return l.fields[0];
    }
    return "";
  }
  // The texts of the labels of the visible message boxes, joined.
  std::string MessageText() const {
    std::string text;
    for (const TItem& box : WindowsOfClass("QMessageBox")) {
      for (const TItem& w : Widgets(box.window)) {
        if (w.cls == "QLabel" && w.text != "-") text += w.text + "\n";
      }
    }
    return text;
  }

 private:
  static TRect RectAt(const TWatchLine& l, size_t at) {
    return {std::atoi(l.fields[at].c_str()), std::atoi(l.fields[at + 1].c_str()),
            std::atoi(l.fields[at + 2].c_str()), std::atoi(l.fields[at + 3].c_str())};
  }
  std::string text_;
  std::vector<TWatchLine> lines_;
};

// qzlb27-host shown on the screen, on an installation, watched through its watch file.
class TDesktopHost {
 public:
  TDesktopHost(const TXServer& screen, const fs::path& install, std::vector<std::string> args,
               std::map<std::string, std::string> env = {})
      : screen_(screen), install_(install) {
    watch_ = install / "host.watch";
    out_ = install / "host.out";
    err_ = install / "host.err";
    fs::remove(watch_);
    std::vector<std::string> argv{QZLB27_HOST, "--install", install.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    env["QT_QPA_PLATFORM"] = "xcb";
    env["QZLB27_HOST_WATCH"] = watch_.string();
    pid_ = Launch(argv, screen.Environment(env), out_.string(), err_.string());
  }
  ~TDesktopHost() { Stop(pid_); }
  TDesktopHost(const TDesktopHost&) = delete;
  TDesktopHost& operator=(const TDesktopHost&) = delete;

  TSnapshot Snapshot() const { return TSnapshot(ReadText(watch_)); }

  // Waits until `done` holds for a snapshot; answers the last snapshot seen.
  bool WaitFor(const std::function<bool(const TSnapshot&)>& done, TSnapshot* last = nullptr,
               milliseconds limit = seconds(15)) const {
    TSnapshot seen;
    const bool ok = Eventually(
        [&] {
          seen = Snapshot();
          return done(seen);
        },
        limit);
    if (last != nullptr) *last = seen;
    if (!ok && limit >= seconds(2) && std::getenv("QZLB27_DESKTOP_TRACE") != nullptr)
      std::cerr << "(a wait of " << limit.count() / 1000 << " s ended unmet)\n";
    return ok;
  }
  bool WaitForWindow(const std::string& name, milliseconds limit = seconds(15)) const {
    return WaitFor([&](const TSnapshot& s) { return s.Window(name).has_value(); }, nullptr, limit);
  }
  bool WaitForWindowGone(const std::string& name, milliseconds limit = seconds(15)) const {
    return WaitFor([&](const TSnapshot& s) { return !s.Window(name).has_value(); }, nullptr,
                   limit);
  }
  bool WaitForFocus(const std::string& name, milliseconds limit = seconds(10)) const {
    return WaitFor([&](const TSnapshot& s) { return s.FocusName() == name; }, nullptr, limit);
  }
  // Waits for a message box; answers its text ("" when none came).
  std::string WaitForMessage(milliseconds limit = seconds(20)) const {
    TSnapshot s;
    if (!WaitFor([](const TSnapshot& x) { return !x.WindowsOfClass("QMessageBox").empty(); }, &s,
                 limit))
      return "";
    // Its text is there once it is laid out.
    std::this_thread::sleep_for(milliseconds(300));
    return Snapshot().MessageText();
  }

  // Clicks the middle of a visible control (false when it is not to be seen).
  bool Click(const std::string& name, const std::string& window = "") const {
    TSnapshot s;
    if (!WaitFor([&](const TSnapshot& x) { return x.Widget(name, window).has_value(); }, &s,
                 seconds(5)))
      return false;
    const auto w = s.Widget(name, window);
    const TRect r = w->rect;
    // Radio buttons and check boxes are clicked on the start of their caption: Qt takes a click
    // right of the caption as a click on the control but does not toggle it.
    const bool toggle = w->cls.find("Radio") != std::string::npos ||
                        w->cls.find("CheckBox") != std::string::npos;
    screen_.ClickAt(toggle && r.w > 60 ? r.x + 30 : r.CentreX(), r.CentreY());
    return true;
  }
  bool ClickTab(const std::string& caption) const {
    TSnapshot s;
    if (!WaitFor([&](const TSnapshot& x) { return x.Tab(caption).has_value(); }, &s, seconds(5)))
      return false;
    const TRect r = s.Tab(caption)->rect;
    screen_.ClickAt(r.CentreX(), r.CentreY());
    return true;
  }
  bool ClickTabAt(int index) const {
    TSnapshot s;
    if (!WaitFor([&](const TSnapshot& x) { return x.TabAt(index).has_value(); }, &s, seconds(5)))
      return false;
    const TRect r = s.TabAt(index)->rect;
    screen_.ClickAt(r.CentreX(), r.CentreY());
    return WaitFor([&](const TSnapshot& x) {
      const auto tab = x.TabAt(index);
      return tab && tab->Has('c');
    });
  }
  // Clicks the button of the visible message box whose caption contains `caption`.
  bool ClickMessageButton(const std::string& caption) const {
    const TSnapshot s = Snapshot();
    for (const auto& box : s.WindowsOfClass("QMessageBox")) {
      for (const auto& w : s.Widgets(box.window)) {
        if (w.cls == "QPushButton" && w.text.find(caption) != std::string::npos) {
          screen_.ClickAt(w.rect.CentreX(), w.rect.CentreY());
          return true;
        }
      }
    }
    return false;
  }

  // Brings the window of that name to the front and gives it the keyboard, through the window
  // manager as a person's click on its title would.
  bool Activate(const std::string& name) const {
    const auto window = Snapshot().Window(name);
    if (!window) return false;
    const std::string ids = screen_.Run({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid",
                                         std::to_string(pid_)});
    std::istringstream in(ids);
    for (std::string id; std::getline(in, id);) {
      const std::string shell =
          screen_.Run({"/usr/bin/xdotool", "getwindowgeometry", "--shell", id});
      if (shell.find("WIDTH=" + std::to_string(window->rect.w) + "\n") != std::string::npos &&
          shell.find("HEIGHT=" + std::to_string(window->rect.h) + "\n") != std::string::npos) {
        screen_.Run({"/usr/bin/xdotool", "windowactivate", "--sync", id});
        return WaitFor([&](const TSnapshot& s) { return s.ActiveWindow() == name; }, nullptr,
                       seconds(5));
      }
    }
    return false;
  }

  // Whether the host has ended; its exit status then.
  bool Ended(int* status = nullptr) {
    if (ended_) {
      if (status != nullptr) *status = status_;
      return true;
    }
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) != pid_) return false;
    ended_ = true;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    pid_ = 0;
    if (status != nullptr) *status = status_;
    return true;
  }
  bool WaitForEnd(milliseconds limit = seconds(15)) {
    return Eventually([this] { return Ended(); }, limit);
  }
  // The facts printed so far (HostSession.h), and what went to standard error.
  std::string Output() const { return ReadText(out_) + ReadText(err_); }
  std::vector<std::string> Facts(const std::string& name) const {
    std::vector<std::string> values;
    std::istringstream in(ReadText(out_));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(name + "=", 0) == 0) values.push_back(line.substr(name.size() + 1));
    }
    return values;
  }

 private:
  const TXServer& screen_;
  fs::path install_, watch_, out_, err_;
  pid_t pid_ = 0;
  bool ended_ = false;
  int status_ = -1;
};

// The portal web service on a free loopback port, named in the ERP database's portal settings
// as data/demo/demo.sh names it.
class TPortal {
 public:
  explicit TPortal(e2e::E2eInstallation& install) {
    const fs::path log = install.root / "Log" / "portal.log";
    pid_ = Launch({QZLB27_PORTAL, "--database", (install.root / "QRNSYS.db").string(), "--listen",
                   "127.0.0.1:0"},
                  e2e::EnvironmentWith({}), log.string(), log.string() + ".err");
    std::string address;
    Eventually(
        [&] {
          const std::string text = ReadText(log);
          const size_t at = text.find("Listening on ");
          if (at == std::string::npos) return false;
          const size_t end = text.find_first_of(" \r\n", at + 13);
          if (end == std::string::npos) return false;
          address = text.substr(at + 13, end - at - 13);
          return true;
        },
        seconds(10));
    if (address.empty()) throw std::runtime_error("the portal did not start");
    install.Erp().Execute("UPDATE QRNINTMA SET MA003 = :A WHERE MA001 = 'Portal WS'",
                          {{"A", address}});
    install.Erp().Execute("UPDATE QRNINTMA SET MA003 = 'Y' WHERE MA001 = 'StartupPortal'");
  }
  ~TPortal() { Stop(pid_); }
  TPortal(const TPortal&) = delete;
  TPortal& operator=(const TPortal&) = delete;

 private:
  pid_t pid_ = 0;
};

// Where the tests leave their pictures for a person to look at.
inline fs::path PictureFile(const std::string& name) {
  return fs::path(QZLB27_BUILD_DIR) / "desktop-pictures" / (name + ".png");
}

}  // namespace desktop
