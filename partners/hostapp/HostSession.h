// HostSession: what qzlb27-host does once its options are read — it loads the plug-in by name as
// the host ERP client does, asks GetController, creates the work-center manager by its class name
// ("OstrelWorkCenter.Manager"), installs its event handler and calls InitModule with
// [user, company, system database, 0, reserved]. Then:
//
//   interactive  shows the window and runs until the window is gone;
//   headless     shows the window off the screen and pushes the values, all but the last with
//                run mode 0 and the last with the run mode. With --set, --click or --screenshot
//                it works as a user does: every value with run mode 0, then the --set and
//                --click in their order, the picture, and the last value again with the run
//                mode. It answers every dialog with its default button and every other modal
//                window with Cancel, and, when the window is still open once everything pending
//                has run, frees it as a user closing it would.
//
// Facts are printed one per line, UTF-8, stable for scripts:
//   Plugin=<file>  Manager=<class> (or Manager=none: <why>)  InitModule=<result>
//   Event=0x100 ... Event=0x130
//   Set=<NAME.PROP>=<value>  Click=<NAME>  PushValues=<result>  Screenshot=<file>
//   Dialog=<kind>: <text>   then   Button=<name of the button answered>
//   Window=<class of a modal window answered with Cancel>
//   ResultCode=<n>  ResultText=<text>
// Problems of the host itself go to the error stream.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "HostOptions.h"
#include "automation/DynamicLibrary.h"
#include "automation/Variant.h"

class TDLLBaseController;

namespace hostapp {

// The exit status: 0 a job was submitted, 1 none was, 2 bad arguments or a plug-in that cannot
// load.
inline constexpr int kJobSubmitted = 0;
inline constexpr int kNoJob = 1;
inline constexpr int kCannotRun = 2;

class THostSession {
 public:
  THostSession(THostOptions options, bool headless, std::ostream& out, std::ostream& err);
  ~THostSession();
  THostSession(const THostSession&) = delete;
  THostSession& operator=(const THostSession&) = delete;

  // Loads the plug-in and asks it for a controller; false (the reason on the error stream) when
  // it cannot.
  bool Load();
  // Creates the manager, initialises the module and runs it; answers the exit status.
  int Run();

  // A fact line.
  void Fact(const std::string& line);

 private:
  static void OnHostEvent(void* data, std::int32_t code, TDLLBaseController* sender);
  int RunHeadless();
  int RunInteractive();
  // Applies --set and --click to the window's controls, in their order.
  void DriveControls();
  // PushValues of one control's text with a run mode; answers the controller's result.
  int Push(const std::string& name, const std::string& text, int mode);
  void SaveScreenshot();
  // Runs what is pending until the window is gone (or a few rounds have passed).
  void Settle();
  int Finish();

  THostOptions options_;
  bool headless_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<automation::DynamicLibrary> plugin_;
  TDLLBaseController* controller_ = nullptr;
  bool destroyed_ = false;
};

// A text of the module (8-bit, code page `codePage`) as UTF-8 on one line: line breaks become
// blanks.
std::string FactText(const std::string& text, int codePage);
// A text given on the command line (UTF-8) as the module's 8-bit GBK text.
std::string ModuleText(const std::string& utf8);

}  // namespace hostapp
