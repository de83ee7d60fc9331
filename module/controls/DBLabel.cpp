/*
 * Implements TDBLabel's setters, the check that keeps its binding unique, and the two steps each
 * setter ends in. A setter stores its value and calls Changed. Changed first refreshes the caption
 * from the bound control's data field and then moves the label beside that control. The uniqueness
 * check goes through detail::BindingAllowed, with a predicate that matches any TDBLabel already
 * bound to the same control.
 */
#include "controls/DBLabel.h"

#include <algorithm>

#include "controls/Binding.h"
#include "support/GbkText.h"
#include "toolkit/DataSet.h"
#include "toolkit/Properties.h"

TDBLabel::TDBLabel(toolkit::Component* owner) : toolkit::Label(owner) {
  SetCaption(Gbk("挂靠标签"));
}

bool TDBLabel::MayBindTo(toolkit::WinControl* control) const {
  return detail::BindingAllowed(
      this,
      [control](toolkit::Component* component) {
        auto* label = dynamic_cast<TDBLabel*>(component);
        return label && label->FocusControl() == control;
      },
      Gbk("不能同时有两个 DBLabel 指到同一个 Control."));
}

void TDBLabel::SetFocusControl(toolkit::WinControl* control) {
  // Null skips the check, so unbinding is never refused. A refused binding returns before anything
  // is stored or redrawn.
  if (control && !MayBindTo(control)) return;
  // The label forgets a control that is destroyed later (toolkit/Label.h).
  toolkit::Label::SetFocusControl(control);
  Changed();
}

void TDBLabel::SetAutoAlign(bool autoAlign) {
  auto_align_ = autoAlign;
  Changed();
}

void TDBLabel::SetAutoCaption(bool autoCaption) {
  auto_caption_ = autoCaption;
  Changed();
}

void TDBLabel::SetPos(TPos pos) {
  // SetPos and SetGap skip Changed when the value is unchanged, while SetAutoAlign and
  // SetAutoCaption always run it, even for the same value.
  if (pos == pos_) return;
  pos_ = pos;
  Changed();
}

void TDBLabel::SetGap(int gap) {
  // Clamping comes before the comparison. A gap of -5 becomes 0 and 300 becomes 255, and a clamped
  // value equal to the current gap does nothing.
  gap = std::clamp(gap, 0, 255);
  if (gap == gap_) return;
  gap_ = gap;
  Changed();
}

void TDBLabel::Changed() {
  // The caption is set before alignment, so the placement uses the label's size after the caption
  // has changed.
  RefreshCaption();
  AlignToControl();
}

void TDBLabel::RefreshCaption() {
  toolkit::WinControl* control = FocusControl();
  if (!auto_caption_ || !control) return;
  try {
    // Each lookup step returns quietly when a property is missing, has the wrong kind or is empty.
    // Only a client data set is accepted as the source of the field.
    if (toolkit::PropertyKind(control, "DataSource") != toolkit::PropKind::Object) return;
    toolkit::Persistent* source = toolkit::GetObjectProperty(control, "DataSource");
    if (!source) return;
    auto* dataSet =
        dynamic_cast<toolkit::ClientDataSet*>(toolkit::GetObjectProperty(source, "DataSet"));
    if (!dataSet) return;
    if (toolkit::Field* field = dataSet->FindField(toolkit::GetStrPropOf(control, "DataField"))) {
      SetCaption(field->DisplayLabel());
    }
  } catch (const std::exception&) {
    // A caption that cannot be fetched stays as it is.
  }
}

void TDBLabel::AlignToControl() {
  toolkit::WinControl* c = FocusControl();
  if (!c || !auto_align_) return;
  // Left and right placement centre the label vertically on the control. For a control with top 30
  // and height 21 and a label 13 high, top = 30 + 10 - 6 = 34, floored at 0. When the heights are
  // equal, the control's top is taken directly.
  const int beside =
      Height() == c->Height() ? c->Top() : std::max(0, c->Top() + c->Height() / 2 - Height() / 2);
  int left = Left();
  int top = Top();
  switch (pos_) {
    case psTop:
      left = c->Left();
      // Above the control, a 13-high label with gap 4 and a control top of 30 gets top 13. A
      // control near the parent's top clamps this to 0 instead of going negative.
      top = std::max(0, c->Top() - Height() - gap_);
      break;
    case psLeft:
      left = std::max(0, c->Left() - Width() - gap_);
      top = beside;
      break;
    case psRight:
      left = std::max(0, c->Left() + c->Width() + gap_);
      top = beside;
      break;
    case psBottom:
      left = c->Left();
      top = std::max(0, c->Top() + c->Height() + gap_);
      break;
  }
  // Width and height are passed back unchanged, so only the position moves.
  SetBounds(left, top, Width(), Height());
}

TOOLKIT_REGISTER_CLASS(TDBLabel, "TDBLabel");
