// Radio group ("TRadioGroup"): a framed group of radio buttons made from a list of captions.
//
// Published (initial values in brackets): Items (none; one button per line, captioned by it),
// ItemIndex (-1; the checked button, -1 for none; held to -1..Items count - 1), Columns (1; held
// to 1..16), and everything of the group box. The buttons are not stored with a window; the
// group makes them from Items (CreateButton: a derived group makes buttons of its own kind).
//
// Setting ItemIndex checks its button without raising anything; the user's click on a button
// sets ItemIndex, then the group's change notification (Changed) and OnClick follow. Keys pressed
// in a button are the group's keys (its OnKeyDown, OnKeyPress, OnKeyUp). The group takes these
// through the buttons' OnClick and key events, which are the group's own.
//
// Layout, with n buttons in c columns and the group's width W and height H, F the height of the
// font (integer division truncates): r = (n + c - 1) div c buttons per column; column width
// (W - 10) div c; row height h = (H - F - 5) div r; top margin ((H - F - 5) mod r) div 2 + F + 1;
// button i at left (i div r) × column width + 8 (mirrored right to left for a right-to-left
// layout), top (i mod r) × h + top margin, column width × h in size. The layout is redone when the
// group is resized, its font, items or columns change, and after loading.
#pragma once

#include <memory>
#include <vector>

#include "toolkit/Classes.h"
#include "toolkit/GroupBox.h"
#include "toolkit/RadioButton.h"

namespace toolkit {

class RadioGroup : public GroupBox {
  Q_OBJECT
  Q_PROPERTY(toolkit::Strings* Items READ Items WRITE SetItems)
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
  Q_PROPERTY(int Columns READ Columns WRITE SetColumns)

 public:
  explicit RadioGroup(Component* owner);
  ~RadioGroup() override;

  Strings* Items() const { return items_.get(); }
  // Copies the lines.
  void SetItems(Strings* items);
  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int index);
  int Columns() const { return columns_; }
  void SetColumns(int columns);

  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  // Button `index`; null outside 0..ButtonCount-1.
  RadioButton* Buttons(int index) const;

  void SetBounds(int left, int top, int width, int height) override;
  void Loaded() override;

  // Places the buttons (see the header comment).
  void ArrangeButtons();

  // The buttons' events, bound by the group (published handlers).
  void GroupButtonClick(Component* sender);
  void GroupButtonKeyDown(Component* sender, Word& key, ShiftState shift);
  void GroupButtonKeyPress(Component* sender, char& key);
  void GroupButtonKeyUp(Component* sender, Word& key, ShiftState shift);

 protected:
  // A new button owned by the group; the group sets its parent, caption and events.
  virtual RadioButton* CreateButton();
  // The change notification after a click changed ItemIndex.
  virtual void Changed() {}
  void FontChanged() override;

 private:
  void ItemsChanged();
  void UpdateButtons();

  std::unique_ptr<Strings> items_;
  std::vector<RadioButton*> buttons_;
  int item_index_ = -1;
  int columns_ = 1;
};

}  // namespace toolkit
