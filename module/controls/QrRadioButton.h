// QrRadioButton: `TQrRadioButton`, the radio button of every option window.
//
// Published (initial values in brackets): Checked (False), Alignment (taRightJustify: the button
// at the left, the caption right of it; taLeftJustify mirrors it), Caption (""), Color
// (clBtnFace), TabStop (False while unchecked, True while checked), and the common properties and
// events of windowed controls (click, double-click, key, enter and exit events). A new button is
// 113 × 17.
//
// Checking a button unchecks every other radio button with the same parent, then raises the
// change notification (Changed) and OnClick, unless clicks are disabled (ClicksDisabled, which
// a radio group sets while it checks its buttons itself). A click checks the button; the
// caption's accelerator gives it the focus. Unchecking raises nothing. All of this is the
// toolkit's radio button but the accelerator and the drawing.
//
// The caption is drawn by the button itself after the standard button: a band in Color from
// d - 4 to 4 pixels beyond the client area on the right, top and bottom, and the caption at d,
// on one line, vertically centred, in the font's colour whether the button is enabled or not. d
// depends on the font size in points (CaptionOffset).
#pragma once

#include "toolkit/RadioButton.h"

class TQrRadioButton : public toolkit::RadioButton {
  Q_OBJECT
  Q_PROPERTY(toolkit::Control::TAlignment Alignment READ Alignment WRITE SetAlignment)

 public:
  // A new button, 113 × 17, unchecked.
  explicit TQrRadioButton(toolkit::Component* owner);

  // taCenter counts as taRightJustify.
  void SetAlignment(TAlignment alignment);
  void SetEnabled(bool enabled) override;
  void WndProc(toolkit::Message& message) override;

  // The distance of the caption from the left edge for a font of `points` points.
  static int CaptionOffset(int points);

 protected:
  void FontChanged() override;
  void ColorChanged() override { Invalidate(); }
  void Paint(toolkit::Canvas& canvas) override;
};
