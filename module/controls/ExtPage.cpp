/*
 * Implements an owner-drawn page control. The constructor turns owner drawing on, so DrawTab runs
 * for each tab. When an OnDrawTab handler is set, DrawTab leaves the drawing to the base class.
 * Otherwise it paints the tab itself on the control's canvas, with caption colours that depend on
 * whether the tab is active.
 */
#include "controls/ExtPage.h"

TExtPageControl::TExtPageControl(toolkit::Component* owner) : toolkit::PageControl(owner) {
  SetOwnerDraw(true);
}

void TExtPageControl::DrawTab(int tabIndex, const toolkit::TRect& rect, bool active) {
  if (!FOnDrawTab.IsEmpty()) {
    toolkit::PageControl::DrawTab(tabIndex, rect, active);
    return;
  }
  toolkit::Canvas& canvas = *Canvas();
  toolkit::TRect r = rect;
  // The current style is read first, so that only the bold flag is changed and any other style
  // flags stay as they are.
  toolkit::Font::TFontStyles style = canvas.Font()->Style();
  if (active) {
    r = r.Inflated(-2, -2);
    canvas.Font()->SetColor(toolkit::clCaptionText);
    canvas.Brush()->SetColor(toolkit::clActiveCaption);
  } else {
    canvas.Font()->SetColor(toolkit::clInactiveCaptionText);
    canvas.Brush()->SetColor(toolkit::clInactiveCaption);
  }
  style.setFlag(toolkit::Font::fsBold, active);
  canvas.Font()->SetStyle(style);
  canvas.FillRect(r);
  // The top edge moves down after the fill, so the fill covers the whole rectangle while the
  // caption of an inactive tab is centred lower.
  if (!active) r.Top += 2;
  toolkit::TabSheet* page = PageOfTab(tabIndex);
  if (!page) return;
  canvas.Brush()->SetStyle(toolkit::bsClear);
  canvas.TextRect(r, page->Caption(),
                  toolkit::tfCenter | toolkit::tfVerticalCenter | toolkit::tfSingleLine);
}

TOOLKIT_REGISTER_CLASS(TExtPageControl, "TExtPageControl");
