// HostOptions: the command line of qzlb27-host.
//
//   qzlb27-host [options]
//     --install DIR        the installation: its registry store DIR/registry.ini names the client
//                          and server folders and the classes (default: the demo installation
//                          beside the program, ../demo, when it exists; else QRN_REGISTRY as set)
//     --plugin NAME        the plug-in, loaded by name as a host does (QZLB27C.so)
//     --user CODE          signed-on user (DS)
//     --company CODE       signed-on company (DEMO)
//     --database NAME      system database (QRNSYS)
//     --push NAME=TEXT     a value for the window's control NAME (repeatable, pushed in order)
//     --mode N             the run mode of the push: 0 fill in only, 1 and 2 fill in and confirm
//                          (2 without messages), 5 direct processing (0)
//     --set NAME.PROP=VAL  sets a property of a control of the window (repeatable)
//     --click NAME         clicks a control of the window with the mouse (repeatable)
//     --headless           no window on the screen even when there is a display
//     --screenshot FILE    saves a picture of the window (PNG) once the values are in
//     --help               the usage text
//
// --set and --click act in the order given, after the values are in and before the run mode
// (HostSession.h). Headless runs (--headless, --push, --mode, or no display) answer every dialog
// with its default button and every modal window with Cancel, and end when the window is gone.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hostapp {

// One --set or --click.
struct THostAction {
  enum Kind { Set, Click };
  Kind What = Set;
  std::string Target;  // "NAME.PROP" for Set, "NAME" for Click
  std::string Value;   // the value of Set
  bool operator==(const THostAction&) const = default;
};

struct THostOptions {
  std::string Install;  // "" : the default
  std::string Plugin = "QZLB27C.so";
  std::string User = "DS";
  std::string Company = "DEMO";
  std::string Database = "QRNSYS";
  std::vector<std::pair<std::string, std::string>> Pushes;  // control name, text
  int Mode = 0;
  bool ModeGiven = false;
  std::vector<THostAction> Actions;  // in the order given
  bool Headless = false;
  std::string Screenshot;
  bool Help = false;
};

// Reads the arguments (without the program name). nullopt and `error` set for an unknown option,
// a missing value, a value of the wrong form, or a run mode other than 0, 1, 2 or 5.
std::optional<THostOptions> ParseHostOptions(const std::vector<std::string>& args,
                                             std::string& error);

// Whether the run is headless: asked for, values or a mode pushed, or no display to show on
// (`hasDisplay`).
bool IsHeadless(const THostOptions& options, bool hasDisplay);

// The usage text.
const char* HostUsage();

}  // namespace hostapp
