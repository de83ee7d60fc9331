// ExtPage: `TExtPageControl`, the page control of the option pages (pgOption): the toolkit's page
// control with tabs drawn by the control itself.
//
// Published: OnDrawTab (Control, TabIndex, Rect, Active), which replaces the built-in tab drawing
// when it is set: it is called for every visible tab with the tab's rectangle (in the control's
// coordinates) and whether it is the active tab, and draws through Canvas(). Everything else is
// the toolkit's page control (ActivePage, TabSheets, OnChange, ...).
//
// Built-in tab drawing, for the tab rectangle R: the active tab shrinks R by 2 pixels on every
// side and uses the active caption colours (clCaptionText on clActiveCaption), bold; an inactive
// tab uses the inactive caption colours (clInactiveCaptionText on clInactiveCaption), not bold.
// R is filled with the background; for an inactive tab R's top then moves down 2 pixels. The
// caption of the tab's page (counting only pages whose tab is visible) is drawn on one line,
// centred both ways.
#pragma once

#include "toolkit/PageControl.h"

using TDrawTabEvent = toolkit::DrawTabEvent;

class TExtPageControl : public toolkit::PageControl {
  Q_OBJECT

 public:
  explicit TExtPageControl(toolkit::Component* owner);

 protected:
  // OnDrawTab when it is set, otherwise the built-in drawing.
  void DrawTab(int tabIndex, const toolkit::TRect& rect, bool active) override;
};
