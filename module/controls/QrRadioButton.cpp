/*
 * Draws the module's radio button: the toolkit's button is painted first, then a band in the
 * control's Color covers the caption side, and the caption is written again at a pixel offset
 * chosen from the font's point size. Alignment, enabled state, font and colour changes all repaint
 * the whole control, so the redrawn caption follows them. The caption's accelerator only moves the
 * focus. Paint rebuilds the band, the text and the focus frame from Alignment and CaptionOffset on
 * every call.
 */
#include "controls/QrRadioButton.h"

#include <algorithm>

#include "toolkit/CustomControl.h"

TQrRadioButton::TQrRadioButton(toolkit::Component* owner) : toolkit::RadioButton(owner) {}

void TQrRadioButton::SetAlignment(TAlignment alignment) {
  // Every value other than taLeftJustify, taCenter included, becomes taRightJustify, so Paint only
  // ever sees two layouts.
  toolkit::RadioButton::SetAlignment(alignment == taLeftJustify ? taLeftJustify : taRightJustify);
  // The caption is drawn by Paint rather than by the standard button, so the whole control is
  // repainted.
  Invalidate();
}

void TQrRadioButton::SetEnabled(bool enabled) {
  toolkit::RadioButton::SetEnabled(enabled);
  Invalidate();
}

void TQrRadioButton::WndProc(toolkit::Message& message) {
  if (message.Msg == toolkit::CM_DIALOGCHAR) {
    // The accelerator only gives the focus; the button is checked by a click.
    if (CanFocus()) SetFocus();
    // A result of 1 marks the accelerator as handled, so the base class never sees it and never
    // checks the button.
    message.Result = 1;
    return;
  }
  toolkit::RadioButton::WndProc(message);
}

int TQrRadioButton::CaptionOffset(int points) {
  // Point sizes map to caption distances in steps, for example 10 points gives 19 and 20 points
  // gives 21; zero, negative sizes and sizes above 80 all give 44.
  if (points >= 1 && points <= 8) return 17;
  if (points >= 9 && points <= 15) return 19;
  if (points >= 16 && points <= 17) return 20;
  if (points >= 18 && points <= 23) return 21;
  if (points >= 24 && points <= 29) return 23;
  if (points >= 30 && points <= 35) return 25;
  if (points >= 36 && points <= 41) return 27;
  if (points >= 42 && points <= 43) return 29;
  if (points >= 44 && points <= 60) return 31;
  if (points >= 61 && points <= 80) return 39;
  return 44;
}

void TQrRadioButton::FontChanged() {
  toolkit::RadioButton::FontChanged();
  Invalidate();
}

void TQrRadioButton::Paint(toolkit::Canvas& canvas) {
  DrawButton(canvas, false);
  const int d = CaptionOffset(Font()->Size());
  const int w = ClientWidth();
  const int h = ClientHeight();
  const bool mirrored = Alignment() == taLeftJustify;
  // The band reaches 4 pixels past the client area so no trace of the standard caption stays. For
  // example, with d = 19, w = 113 and h = 17, a right-justified band is (15, -4, 117, 21).
  const toolkit::TRect band =
      mirrored ? toolkit::Rect(-4, -4, w - d + 4, h + 4) : toolkit::Rect(d - 4, -4, w + 4, h + 4);
  canvas.Brush()->SetColor(Color());
  canvas.FillRect(band);
  const toolkit::TRect text =
      mirrored ? toolkit::Bounds(0, 0, w - d, h) : toolkit::Bounds(d, 0, w - d, h);
  canvas.Brush()->SetStyle(toolkit::bsClear);
  canvas.TextRect(text, Caption(),
                  (mirrored ? toolkit::tfRight : toolkit::tfLeft) | toolkit::tfVerticalCenter |
                      toolkit::tfSingleLine);
  if (Focused()) {
    // The band covers the focus frame the standard drawing put around the caption: drawn again
    // around the caption as it now stands.
    const int tw = std::min(canvas.TextWidth(Caption()), std::max(0, w - d));
    const int th = canvas.TextHeight(Caption());
    const int left = mirrored ? w - d - tw : d;
    const int top = (h - th) / 2;
    canvas.Brush()->SetColor(Color());
    // The frame is one pixel around the text and is cut to the client area.
    canvas.DrawFocusRect(toolkit::Rect(left - 1, top - 1, left + tw + 1, top + th + 1)
                             .Intersect(toolkit::Bounds(0, 0, w, h)));
  }
}

TOOLKIT_REGISTER_CLASS(TQrRadioButton, "TQrRadioButton");
