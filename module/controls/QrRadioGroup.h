// QrRadioGroup: `TQrRadioGroup`, the option windows' radio group, and `TQrGroupButton`, its
// buttons.
//
// The group is the toolkit's radio group (toolkit/RadioGroup.h: Items, ItemIndex, Columns, the
// layout of the buttons in columns, clicks and keys of the buttons as the group's) whose buttons
// are the module's radio buttons (controls/QrRadioButton.h), drawn as every option window draws
// its radio buttons. The option framework reads and restores ItemIndex.
#pragma once

#include "controls/QrRadioButton.h"
#include "toolkit/RadioGroup.h"

class TQrGroupButton : public TQrRadioButton {
  Q_OBJECT
 public:
  explicit TQrGroupButton(toolkit::Component* owner) : TQrRadioButton(owner) {}
};

class TQrRadioGroup : public toolkit::RadioGroup {
  Q_OBJECT
 public:
  explicit TQrRadioGroup(toolkit::Component* owner) : toolkit::RadioGroup(owner) {}

  // Button `index`; null outside 0..ButtonCount-1.
  TQrGroupButton* Buttons(int index) const {
    return static_cast<TQrGroupButton*>(toolkit::RadioGroup::Buttons(index));
  }

 protected:
  toolkit::RadioButton* CreateButton() override { return new TQrGroupButton(this); }
};
