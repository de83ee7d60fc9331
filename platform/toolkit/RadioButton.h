// Radio button ("TRadioButton").
//
// Published: Caption, Checked (False), Alignment (taRightJustify: the button left of the caption),
// Color, and the common windowed-control properties and events. Checking a radio
// button, by the user or by the program (outside loading), unchecks the other radio buttons with
// the same parent, tells a derived class (Changed) and then fires OnClick unless ClicksDisabled
// is set; unchecking fires nothing. A checked radio button is a tab stop, an unchecked one is not;
// the arrow keys move within the buttons of the same parent and check the one they reach.
// A new radio button is 113 × 17.
//
// The caption's accelerator sends CM_DIALOGCHAR (toolkit/CustomControl.h) to WndProc first; when
// nothing sets its Result, the button is clicked. Drawing goes through Paint on the button's
// canvas, whose default draws the style's radio button with its caption; a derived class draws
// over it, calling DrawButton to have the standard button drawn with or without the caption.
#pragma once

#include <QPointer>
#include <QRadioButton>
#include <memory>

#include "toolkit/Canvas.h"
#include "toolkit/Control.h"
#include "toolkit/Menus.h"

namespace toolkit {

class RadioButton : public QRadioButton, public WinControl {
  Q_OBJECT
  Q_PROPERTY(std::string Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
  Q_PROPERTY(toolkit::Control::TAlignment Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(toolkit::TColor Color READ Color WRITE SetColor)

 public:
  explicit RadioButton(Component* owner);
  ~RadioButton() override;

  const std::string& Caption() const { return GetText(); }
  void SetCaption(std::string caption) { SetTextValue(std::move(caption)); }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);

  // While set, checking the button fires no OnClick (a group checking its buttons sets it).
  bool ClicksDisabled() const { return clicks_disabled_; }
  void SetClicksDisabled(bool disabled) { clicks_disabled_ = disabled; }

  // The canvas the button paints on (drawing reaches the screen only while Paint runs).
  toolkit::Canvas* Canvas() const;

 protected:
  void TextChanged() override { setText(ToScreen(Caption())); }
  // After the button was checked and its siblings unchecked, before OnClick.
  virtual void Changed() {}
  // Draws the button; the default is DrawButton(canvas, true).
  virtual void Paint(toolkit::Canvas& canvas);
  // The style's radio button, with or without its caption.
  void DrawButton(toolkit::Canvas& canvas, bool withCaption);
  bool event(QEvent* event) override;
  // The arrow keys move to the previous or next radio button of the same parent, in tab order
  // and round, and check it, as a click would.
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Check(bool checked);
  mutable std::unique_ptr<toolkit::Canvas> canvas_;
  bool clicks_disabled_ = false;
  bool checked_ = false;
  TAlignment alignment_ = taRightJustify;
};

}  // namespace toolkit
