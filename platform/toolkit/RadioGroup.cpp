/*
 * Builds a framed set of radio buttons from a Strings list of captions, creating, freeing and
 * placing the buttons itself. Each change of the list reaches ItemsChanged, which bounds the
 * index, rebuilds the buttons and checks the indexed button again. While loading these steps wait
 * for Loaded. Each button's OnClick and key events are bound to the group's published handlers. So
 * a user's click sets item_index_ from the button's position and then runs Changed and Click,
 * while SetItemIndex checks buttons with their clicks disabled.
 */
#include "toolkit/RadioGroup.h"

#include <QFontMetrics>
#include <algorithm>

#include "toolkit/Properties.h"

namespace toolkit {
namespace {

// Publishing the handlers lets FindMethod find them by name when UpdateButtons binds each new
// button.
const auto kPublished = Publish<RadioGroup>()
                            .Handler("GroupButtonClick", &RadioGroup::GroupButtonClick)
                            .Handler("GroupButtonKeyDown", &RadioGroup::GroupButtonKeyDown)
                            .Handler("GroupButtonKeyPress", &RadioGroup::GroupButtonKeyPress)
                            .Handler("GroupButtonKeyUp", &RadioGroup::GroupButtonKeyUp);

}  // namespace

RadioGroup::RadioGroup(Component* owner) : GroupBox(owner), items_(std::make_unique<Strings>()) {
  items_->SetOnChange([this] { ItemsChanged(); });
}

RadioGroup::~RadioGroup() {
  // The callback is cleared before teardown; the buttons in buttons_ are not freed by this
  // destructor.
  items_->SetOnChange(nullptr);
  buttons_.clear();
}

void RadioGroup::SetItems(Strings* items) {
  // Null and the group's own list are ignored; Assign goes through the list's change callback,
  // which rebuilds the buttons.
  if (items && items != items_.get()) items_->Assign(*items);
}

RadioButton* RadioGroup::Buttons(int index) const {
  return index >= 0 && index < ButtonCount() ? buttons_[static_cast<size_t>(index)] : nullptr;
}

void RadioGroup::SetItemIndex(int index) {
  // While loading, the value is kept as given because the buttons may not exist yet (a description
  // can set ItemIndex before Items); Loaded applies it.
  if (IsLoading()) {
    item_index_ = index;
    return;
  }
  // With three buttons, 7 becomes 2 and -5 becomes -1; with no buttons the range is -1..-1, so
  // every value becomes -1.
  index = std::clamp(index, -1, ButtonCount() - 1);
  item_index_ = index;
  for (int i = 0; i < ButtonCount(); ++i) {
    RadioButton* button = buttons_[static_cast<size_t>(i)];
    button->SetClicksDisabled(true);
    button->SetChecked(i == index);
    button->SetClicksDisabled(false);
  }
}

void RadioGroup::SetColumns(int columns) {
  // 0 becomes 1 and 40 becomes 16; an unchanged count skips the new layout.
  columns = std::clamp(columns, 1, 16);
  if (columns == columns_) return;
  columns_ = columns;
  ArrangeButtons();
}

void RadioGroup::SetBounds(int left, int top, int width, int height) {
  // Each resize re-lays out the buttons; ArrangeButtons does nothing while loading.
  GroupBox::SetBounds(left, top, width, height);
  ArrangeButtons();
}

void RadioGroup::Loaded() {
  GroupBox::Loaded();
  // Buttons first, then the index that needs them to check one.
  UpdateButtons();
  SetItemIndex(item_index_);
}

void RadioGroup::FontChanged() {
  GroupBox::FontChanged();
  ArrangeButtons();
}

RadioButton* RadioGroup::CreateButton() {
  return new RadioButton(this);
}

void RadioGroup::GroupButtonClick(Component* sender) {
  const auto it = std::find(buttons_.begin(), buttons_.end(), sender);
  // A sender that is not one of the group's buttons is ignored.
  if (it == buttons_.end()) return;
  item_index_ = static_cast<int>(it - buttons_.begin());
  Changed();
  Click();
}

void RadioGroup::GroupButtonKeyDown(Component*, Word& key, ShiftState shift) {
  // A key set to 0 is not passed on to the group.
  if (key != 0) KeyDown(key, shift);
}

void RadioGroup::GroupButtonKeyPress(Component*, char& key) {
  if (key != 0) KeyPress(key);
}

void RadioGroup::GroupButtonKeyUp(Component*, Word& key, ShiftState shift) {
  if (key != 0) KeyUp(key, shift);
}

void RadioGroup::ItemsChanged() {
  if (IsLoading()) return;
  // The index follows a shorter list: index 2 with one item left gives 0, and an empty list gives
  // -1.
  if (item_index_ >= items_->Count()) item_index_ = items_->Count() - 1;
  UpdateButtons();
  SetItemIndex(item_index_);
}

void RadioGroup::UpdateButtons() {
  const int wanted = items_->Count();
  while (ButtonCount() < wanted) {
    RadioButton* button = CreateButton();
    button->SetParent(this);
    // The buttons' events are the group's: a click sets ItemIndex, keys go to the group.
    for (const auto& [event, handler] : {std::pair{"OnClick", "GroupButtonClick"},
                                         {"OnKeyDown", "GroupButtonKeyDown"},
                                         {"OnKeyPress", "GroupButtonKeyPress"},
                                         {"OnKeyUp", "GroupButtonKeyUp"}}) {
      SetMethodPropOf(button, event, FindMethod(this, handler));
    }
    buttons_.push_back(button);
  }
  // Buttons are freed from the end, so the ones that stay keep their positions and bindings.
  while (ButtonCount() > wanted) {
    RadioButton* button = buttons_.back();
    buttons_.pop_back();
    Free(button);
  }
  // Every caption is set again, since an edit can change lines without changing their count.
  for (int i = 0; i < wanted; ++i) buttons_[static_cast<size_t>(i)]->SetCaption(items_->At(i));
  ArrangeButtons();
}

void RadioGroup::ArrangeButtons() {
  const int n = ButtonCount();
  // Zero buttons would divide by zero in the row count.
  if (n == 0 || IsLoading()) return;
  const int fontHeight = QFontMetrics(font()).height();
  const int c = columns_;
  // Five buttons in two columns of a 210 × 105 group with F = 15: r = 3, column width 100, free
  // 85, row height 28, top margin (85 % 3) / 2 + 16 = 16, so button 3 sits at left 108, top 16.
  const int r = (n + c - 1) / c;
  const int columnWidth = (Width() - 10) / c;
  const int free = Height() - fontHeight - 5;
  const int rowHeight = free / r;
  const int topMargin = (free % r) / 2 + fontHeight + 1;
  const bool mirrored = layoutDirection() == Qt::RightToLeft;
  for (int i = 0; i < n; ++i) {
    int left = (i / r) * columnWidth + 8;
    // Mirroring flips each column about the group's width, so the first column is on the right.
    if (mirrored) left = Width() - left - columnWidth;
    buttons_[static_cast<size_t>(i)]->SetBounds(left, (i % r) * rowHeight + topMargin, columnWidth,
                                                rowHeight);
  }
}

TOOLKIT_REGISTER_CLASS(RadioGroup, "TRadioGroup");

}  // namespace toolkit
