/*
 * Wraps a QCheckBox as a toolkit control that keeps its own three-valued state_ and raises Click
 * when that state changes. A choice the user makes reaches the stateChanged handler, which stores
 * the state and raises Click through Dispatch. SetState updates the Qt box with its signals
 * blocked so that handler does not run a second time, then calls Click itself unless the control
 * is loading.
 */
#include "toolkit/CheckBox.h"

#include <QSignalBlocker>

namespace toolkit {
namespace {

Qt::CheckState QtState(CheckBox::TCheckBoxState state) {
  switch (state) {
    case CheckBox::cbChecked:
      return Qt::Checked;
    case CheckBox::cbGrayed:
      return Qt::PartiallyChecked;
    // Any other state, cbUnchecked included, shows as unchecked.
    default:
      return Qt::Unchecked;
  }
}

}  // namespace

CheckBox::CheckBox(Component* owner) : QCheckBox(BornParentWidget()), WinControl(this, owner) {
  SetTabStop(true);
  SetBounds(0, 0, 97, 17);
  SetClickOnMouseUp(false);
  // A state the user chose by mouse or space bar.
  QObject::connect(this, &QCheckBox::stateChanged, this, [this](int state) {
    state_ = state == Qt::Checked            ? cbChecked
             : state == Qt::PartiallyChecked ? cbGrayed
                                             : cbUnchecked;
    Dispatch([this] { Click(); });
  });
}

void CheckBox::SetState(TCheckBoxState state) {
  if (state == state_) return;
  state_ = state;
  {
    // Without the blocker, setCheckState would fire stateChanged and the handler in the
    // constructor would raise a second Click.
    const QSignalBlocker blocker(this);
    setCheckState(QtState(state));
  }
  if (!IsLoading()) Click();
}

void CheckBox::SetAllowGrayed(bool allow) {
  allow_grayed_ = allow;
  setTristate(allow);
}

void CheckBox::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  setLayoutDirection(alignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

TOOLKIT_REGISTER_CLASS(CheckBox, "TCheckBox");

}  // namespace toolkit
