// HostOptions: reading the command line.
#include "HostOptions.h"

namespace hostapp {

namespace {

// "NAME=TEXT" split at the first "="; false when there is none or NAME is empty.
bool SplitPair(const std::string& text, std::pair<std::string, std::string>& pair) {
  // Splits at the first "=", so "a=b=c" gives the name "a" and the text "b=c". An empty text such
  // as "a=" is accepted.
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  pair = {text.substr(0, eq), text.substr(eq + 1)};
  return true;
}

}  // namespace

// Walks the arguments in order. Each option is either a flag or takes a value, given inline after
// "=" or as the next argument. The first bad argument stops parsing, with a message in error and
// nullopt returned. A later single-value option overwrites an earlier one, while --push, --set and
// --click accumulate in the order given.
std::optional<THostOptions> ParseHostOptions(const std::vector<std::string>& args,
                                             std::string& error) {
  THostOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::string value;
    bool inlineValue = false;
    // Only options that start with "--" are split at "="; "-h" never is.
    if (option.rfind("--", 0) == 0) {
      const size_t eq = option.find('=');
      // "--push=NAME=TEXT" carries its value; the first "=" ends the option's name.
      if (eq != std::string::npos) {
        value = option.substr(eq + 1);
        option = option.substr(0, eq);
        inlineValue = true;
      }
    }
    // For --help and --headless, any inline value after "=" is ignored.
    if (option == "--help" || option == "-h") {
      options.Help = true;
      continue;
    }
    if (option == "--headless") {
      options.Headless = true;
      continue;
    }
    // These are the only options that take a value; anything else, including a bare positional
    // argument, is rejected as unknown.
    static const char* const withValue[] = {"--install",  "--plugin",    "--user", "--company",
                                            "--database", "--push",      "--mode", "--set",
                                            "--click",    "--screenshot"};
    bool known = false;
    for (const char* name : withValue) known = known || option == name;
    if (!known) {
      error = "unknown option " + option;
      return std::nullopt;
    }
    // "--user=" yields an empty value, which is accepted, while "--user" as the last argument is
    // an error. The next argument is taken even when it starts with "--", so "--user --headless"
    // sets User to "--headless".
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        error = option + " needs a value";
        return std::nullopt;
      }
      value = args[++i];
    }
    if (option == "--install") {
      options.Install = value;
    } else if (option == "--plugin") {
      options.Plugin = value;
    } else if (option == "--user") {
      options.User = value;
    } else if (option == "--company") {
      options.Company = value;
    } else if (option == "--database") {
      options.Database = value;
    } else if (option == "--push") {
      std::pair<std::string, std::string> pair;
      if (!SplitPair(value, pair)) {
        error = "--push needs NAME=TEXT, not '" + value + "'";
        return std::nullopt;
      }
      options.Pushes.push_back(std::move(pair));
    } else if (option == "--mode") {
      // Only these four single digits pass; "3" or "01" is rejected.
      if (value != "0" && value != "1" && value != "2" && value != "5") {
        error = "--mode is 0, 1, 2 or 5, not '" + value + "'";
        return std::nullopt;
      }
      // The value is one digit, so "5" becomes 5. ModeGiven records an explicit mode even for "0",
      // which IsHeadless relies on.
      options.Mode = value[0] - '0';
      options.ModeGiven = true;
    } else if (option == "--set") {
      std::pair<std::string, std::string> pair;
      // The name needs a dot that is not at either end. "Edit1.Text=x" passes, while ".Text=x" and
      // "Edit1.=x" fail; "a.b.c=1" passes with the name kept whole.
      if (!SplitPair(value, pair) || pair.first.find('.') == std::string::npos ||
          pair.first.front() == '.' || pair.first.back() == '.') {
        error = "--set needs NAME.PROPERTY=VALUE, not '" + value + "'";
        return std::nullopt;
      }
      // Set and Click share one Actions list, so their relative order on the command line is kept.
      options.Actions.push_back({THostAction::Set, pair.first, pair.second});
    } else if (option == "--click") {
      // Only an empty name is rejected; the name itself is not checked here.
      if (value.empty()) {
        error = "--click needs a control name";
        return std::nullopt;
      }
      options.Actions.push_back({THostAction::Click, value, {}});
    } else if (option == "--screenshot") {
      // A repeated --screenshot keeps the last file name.
      options.Screenshot = value;
    }
  }
  return options;
}

// Any push, an explicit mode, or a missing display forces a headless run, matching the usage text.
bool IsHeadless(const THostOptions& options, bool hasDisplay) {
  return options.Headless || !options.Pushes.empty() || options.ModeGiven || !hasDisplay;
}

// The returned literal has static storage, so the caller must not free it; the defaults it lists
// are not applied in this parser.
const char* HostUsage() {
  return "Usage: qzlb27-host [options]\n"
         "Loads the plug-in QZLB27C.so as the host ERP client does, creates the work-center\n"
         "manager, and shows the module window (interactive) or pushes values and a run mode and\n"
         "prints what happened, one fact per line (headless).\n\n"
         "Options:\n"
         "  --install DIR        installation whose registry store is DIR/registry.ini\n"
         "                       (default: the demo installation ../demo beside the program)\n"
         "  --plugin NAME        the plug-in to load by name (QZLB27C.so)\n"
         "  --user CODE          signed-on user (DS)\n"
         "  --company CODE       signed-on company (DEMO)\n"
         "  --database NAME      system database (QRNSYS)\n"
         "  --push NAME=TEXT     a value for the window's control NAME (repeatable)\n"
         "  --mode N             run mode of the push: 0 fill in, 1 confirm, 2 confirm without\n"
         "                       messages, 5 direct processing (0)\n"
         "  --set NAME.PROP=VAL  sets a property of a control of the window (repeatable)\n"
         "  --click NAME         clicks a control of the window with the mouse (repeatable)\n"
         "                       (--set and --click act in the order given, once the values\n"
         "                       are in and before the run mode)\n"
         "  --headless           no window on the screen even with a display\n"
         "  --screenshot FILE    saves a picture of the window (PNG)\n"
         "  --help               this text\n\n"
         "Headless runs (--headless, --push, --mode, or no display) answer every dialog with its\n"
         "default button and every other modal window with Cancel, and print:\n"
         "  Event=0x100 ... Event=0x130   the window's life\n"
         "  Dialog=<kind>: <text>         every message shown, then Button=<button answered>\n"
         "  Window=<class>                every other modal window (answered with Cancel)\n"
         "  ResultCode=<n>, ResultText=<text>\n"
         "Exit status: 0 a job was submitted, 1 none was, 2 bad arguments or a plug-in that\n"
         "cannot load.\n";
}

}  // namespace hostapp
