// Custom controls: controls that draw all they show on a canvas (toolkit/Canvas.h).
//
// `CustomControl` is the base of a windowed control drawn by its own code: a derived class
// overrides Paint(Canvas&), whose default calls the OnPaint handler (which draws through
// Canvas()). When Paint runs, the canvas holds the control's font, a solid brush of its Color and
// a black pen; the control's whole client area is the canvas, coordinates from its top-left
// corner. It paints again by itself when its enabled state, font, colour or caption, the system
// colours or the style change, and when it gains or loses the focus; `Invalidate` asks for a new
// paint in other cases. A new custom control takes the focus (TabStop is the derived class's
// decision).
//
// Accelerators: when the caption marks one ("&" before a letter), pressing it with Alt sends
// CM_DIALOGCHAR to WndProc (WParam: the letter's upper-case character code); a control that acts
// on it sets the message's Result to 1. The radio button hands its accelerator over the same way.
//
// `PaintBox` ("TPaintBox") is a custom control for a window's own drawings. It publishes Color
// (clBtnFace), OnPaint (Sender) and the common properties and events, never takes the focus, and
// is 105 × 105 when new.
#pragma once

#include <QWidget>
#include <memory>

#include "toolkit/Canvas.h"
#include "toolkit/Control.h"

namespace toolkit {

// The accelerator of a control's caption was pressed (see the header comment).
inline constexpr unsigned CM_DIALOGCHAR = 0xB000 + 6;

class CustomControl : public QWidget, public WinControl {
  Q_OBJECT
 public:
  explicit CustomControl(Component* owner);
  ~CustomControl() override;

  // The canvas the control paints on (drawing reaches the screen only while Paint runs).
  toolkit::Canvas* Canvas() const;
  // Repaints even when the widget's own state stays (a control on a disabled parent).
  void SetEnabled(bool enabled) override;

 protected:
  // Draws the control; the default calls OnPaint.
  virtual void Paint(toolkit::Canvas& canvas);

  void TextChanged() override;
  void FontChanged() override;
  void ColorChanged() override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

  NotifyEvent FOnPaint;

 private:
  mutable std::unique_ptr<toolkit::Canvas> canvas_;
  int shortcut_id_ = 0;
};

class PaintBox : public CustomControl {
  Q_OBJECT
  Q_PROPERTY(toolkit::TColor Color READ Color WRITE SetColor)
  Q_PROPERTY(toolkit::NotifyEvent OnPaint MEMBER FOnPaint)

 public:
  explicit PaintBox(Component* owner);
};

}  // namespace toolkit
