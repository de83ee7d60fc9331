// HostWatch: an optional look at the host's windows for the desktop tests, switched on by the
// environment variable QZLB27_HOST_WATCH=<file>.
//
// The tests drive the windows only through the X server (XTest); what they cannot learn from the
// X server is where a control lies inside a window and which one has the focus. While the switch
// is set, the host writes a picture in words of every visible window into the file whenever it
// changes (at most ten times a second; written beside and renamed, so a reader never sees half a
// file). It only reads the widgets: nothing is clicked, typed or sent. One line per item, fields
// separated by tabs, texts in UTF-8 with tabs and line breaks written as blanks:
//
//   Window  <name> <class> <x> <y> <w> <h> <flags> <title>
//   Widget  <window> <name> <class> <x> <y> <w> <h> <flags> <text>
//   Tab     <window> <page control> <index> <x> <y> <w> <h> <flags> <caption>
//   Cell    <window> <grid> <row> <col> <x> <y> <w> <h> <flags> <text>  (visible cells; row -1:
//           the header; flags "c" in the current row, "s" selected)
//   Item    <window> <menu> <index> <x> <y> <w> <h> <flags> <text>  (actions of a visible menu)
//   Focus   <window> <name>
//   Modal   <name>
//
// Coordinates are global (the screen's). Flags: "a" active window, "f" has the focus, "c"
// checked or current, "s" selected, "d" disabled, "m" modal, "-" none. <name> is the object's name (the
// component's name), "-" for a widget without one; unnamed widgets are listed only when they are
// labels or buttons (the pieces of a message box).
#pragma once

#include <memory>
#include <string>

class QObject;

namespace hostapp {

// Writes the file named by QZLB27_HOST_WATCH for its lifetime (nothing when it is not set). Make
// it once the application object exists and let it go before the application.
class THostWatch {
 public:
  THostWatch();
  ~THostWatch();
  THostWatch(const THostWatch&) = delete;
  THostWatch& operator=(const THostWatch&) = delete;

 private:
  std::unique_ptr<QObject> watch_;
};

// The words of the current windows (what is written into the file).
std::string DescribeWindows();

}  // namespace hostapp
