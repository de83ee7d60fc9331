/*
 * Keeps the combo box's state (the items, the chosen index, the edit text) and mirrors it into Qt
 * widgets: a DropDownCombo, plus an edit and a list made when csSimple is first taken. Rebuild
 * makes and shows the widgets for the style, but while the form loads it only marks itself pending
 * for Loaded. Each change to Items runs ItemsChanged, which sorts, keeps or drops the choice and
 * refills the widgets. showing_ is set while code fills the widgets, so the Qt signals this raises
 * are not taken for the user's; only UserChose and UserTyped raise events.
 */
#include "toolkit/ComboBox.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <functional>

#include "os/AsciiCase.h"

namespace toolkit {
namespace {

// A Qt combo box that reports its list opening and closing.
class DropDownCombo : public QComboBox {
 public:
  explicit DropDownCombo(QWidget* parent) : QComboBox(parent) {}
  void showPopup() override {
    if (onDropDown) onDropDown();
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    if (onCloseUp) onCloseUp();
  }
  std::function<void()> onDropDown;
  std::function<void()> onCloseUp;
};

}  // namespace

ComboBox::ComboBox(Component* owner) : QWidget(BornParentWidget()), WinControl(this, owner) {
  items_ = std::make_unique<Strings>();
  SetTabStop(true);
  SetBounds(0, 0, 145, 21);
  SetColor(clWindow);
  items_->SetOnChange([this] { ItemsChanged(); });
  Rebuild();
}

void ComboBox::MakeComboWidget() {
  if (combo_) return;
  // Made with the font the control has by now: a Qt combo box told of a new font makes its
  // drop-down list there and then.
  auto* combo = new DropDownCombo(this);
  combo->onDropDown = [this] { Dispatch([this] { DropDown(); }); };
  combo->onCloseUp = [this] { Dispatch([this] { CloseUp(); }); };
  combo_ = combo;
  // NoInsert keeps Enter in the edit from adding the typed text to the Qt list, which must hold
  // Items alone.
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setMaxVisibleItems(drop_down_count_);
  ShowBaseColour(combo_);
  FeedEventsFrom(combo_);
  // Qt emits activated only for a choice by the user, so setCurrentIndex in ShowSelection never
  // reaches UserChose.
  QObject::connect(combo_, &QComboBox::activated, this, [this](int index) { UserChose(index); });
}

void ComboBox::MakeSimpleWidgets() {
  if (edit_) return;
  edit_ = new QLineEdit(this);
  list_ = new QListWidget(this);
  ShowBaseColour(edit_);
  ShowBaseColour(list_);
  FeedEventsFrom(edit_);
  FeedEventsFrom(list_);
  FeedEventsFrom(list_->viewport());
  QObject::connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) { UserTyped(t); });
  QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Refilling or re-selecting in ShowItems and ShowSelection also changes the current row;
    // showing_ filters those out, and row -1 comes from clearing.
    if (!showing_ && row >= 0) UserChose(row);
  });
}

void ComboBox::Loaded() {
  WinControl::Loaded();
  // Style and items set while loading were only recorded; the widgets are made here, once, for the
  // final style.
  if (rebuild_pending_) Rebuild();
}

ComboBox::~ComboBox() = default;

void ComboBox::SetStyle(TComboBoxStyle style) {
  if (style == style_) return;
  const std::string text = Text();
  style_ = style;
  // A list style keeps the chosen item; an edit style takes the text shown so far.
  if (HasEdit()) edit_text_ = text;
  Rebuild();
}

void ComboBox::Rebuild() {
  // Read from a form description, the combo box takes its style with its other properties: its
  // Qt widgets are made once, for the style it ends with, when the whole window has been read.
  if (IsLoading()) {
    rebuild_pending_ = true;
    return;
  }
  rebuild_pending_ = false;
  showing_ = true;
  const bool simple = style_ == csSimple;
  MakeComboWidget();
  if (simple) MakeSimpleWidgets();
  ShowWidget(combo_, !simple);
  if (edit_) {
    ShowWidget(edit_, simple);
    ShowWidget(list_, simple);
  }
  // Only csDropDown edits inside the Qt combo; csSimple uses its own edit and the list styles have
  // none.
  combo_->setEditable(style_ == csDropDown);
  // lineEdit() exists only while editable; the completer is removed so Qt completes nothing by
  // itself, and the earlier textEdited connection is dropped so a second Rebuild cannot call
  // UserTyped twice.
  if (QLineEdit* line = combo_->lineEdit()) {
    combo_->setCompleter(nullptr);
    FeedEventsFrom(line);
    QObject::disconnect(line, &QLineEdit::textEdited, this, nullptr);
    QObject::connect(line, &QLineEdit::textEdited, this,
                     [this](const QString& t) { UserTyped(t); });
  }
  setFocusProxy(simple ? static_cast<QWidget*>(edit_) : combo_);
  showing_ = false;
  SetMaxLength(max_length_);
  ShowItems();
  ShowSelection();
  Layout();
}

void ComboBox::ShowItems() {
  if (!combo_) return;  // loading: Rebuild shows them
  showing_ = true;
  QStringList shown;
  // Both Qt lists get the same converted texts, so their rows match the item indices.
  for (const std::string& item : items_->Lines()) shown << ToScreen(item);
  combo_->clear();
  combo_->addItems(shown);
  if (list_) {
    list_->clear();
    list_->addItems(shown);
  }
  showing_ = false;
}

void ComboBox::ShowSelection() {
  if (!combo_) return;  // loading: Rebuild shows it
  showing_ = true;
  combo_->setCurrentIndex(item_index_);
  if (QLineEdit* line = combo_->lineEdit()) line->setText(ToScreen(edit_text_));
  if (edit_) {
    edit_->setText(ToScreen(edit_text_));
    list_->setCurrentRow(item_index_);
    if (item_index_ < 0) list_->clearSelection();
  }
  showing_ = false;
}

void ComboBox::ItemsChanged() {
  if (sorting_) return;
  if (sorted_) SortItems();
  // The choice stays on its item while that item is still there at its place.
  if (item_index_ >= items_->Count() ||
      (item_index_ >= 0 && items_->At(item_index_) != edit_text_)) {
    item_index_ = -1;
  }
  // List styles keep edit_text_ equal to the chosen item's text, which the check above compares
  // against next time.
  if (!HasEdit()) edit_text_ = item_index_ >= 0 ? items_->At(item_index_) : std::string();
  ShowItems();
  ShowSelection();
}

void ComboBox::SortItems() {
  std::vector<std::string> lines = items_->Lines();
  // A stable sort of a copy, so lines that compare equal keep their order; sorting_ makes Assign's
  // change notice return at once while the calling ItemsChanged goes on.
  std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    return os::CompareText(a, b) < 0;
  });
  sorting_ = true;
  items_->Assign(lines);
  sorting_ = false;
}

void ComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= items_->Count()) index = -1;
  item_index_ = index;
  // Choosing no item empties the edit too, as the desktop control does.
  edit_text_ = index >= 0 ? items_->At(index) : std::string();
  ShowSelection();
}

std::string ComboBox::Text() const {
  if (HasEdit()) return edit_text_;
  return item_index_ >= 0 && item_index_ < items_->Count() ? items_->At(item_index_)
                                                           : std::string();
}

void ComboBox::SetText(std::string text) {
  const auto& lines = items_->Lines();
  auto exact = std::find(lines.begin(), lines.end(), text);
  // An exact byte match comes first, so of two lines differing only in case the one given exactly
  // is chosen.
  int index = exact == lines.end() ? -1 : static_cast<int>(exact - lines.begin());
  if (HasEdit()) {
    edit_text_ = std::move(text);
    // Edit styles keep any text; the index is set only by an exact match, with no case-insensitive
    // fallback.
    item_index_ = index;
    ShowSelection();
    return;
  }
  // List styles fall back to IndexOf, ignoring case: GAMMA chooses 2 and Text then reads gamma; no
  // match chooses none and Text reads empty.
  if (index < 0) index = items_->IndexOf(text);
  SetItemIndex(index);
}

void ComboBox::SetSorted(bool sorted) {
  sorted_ = sorted;
  if (sorted) ItemsChanged();
}

void ComboBox::SetDropDownCount(int count) {
  drop_down_count_ = std::max(1, count);
  if (combo_) combo_->setMaxVisibleItems(drop_down_count_);
}

void ComboBox::SetMaxLength(int length) {
  max_length_ = std::max(0, length);
  // MaxLength 0 sets no limit of its own, which gives the Qt edits 32767, QLineEdit's default.
  const int limit = max_length_ > 0 ? max_length_ : 32767;
  if (edit_) edit_->setMaxLength(limit);
  if (QLineEdit* line = combo_ ? combo_->lineEdit() : nullptr) line->setMaxLength(limit);
}

bool ComboBox::DroppedDown() const {
  return combo_ && combo_->view() && combo_->view()->isVisible();
}

void ComboBox::SetDroppedDown(bool dropped) {
  if (!combo_ || style_ == csSimple || dropped == DroppedDown()) return;
  if (dropped) {
    combo_->showPopup();
  } else {
    combo_->hidePopup();
  }
}

void ComboBox::SelectAll() {
  if (QLineEdit* line = QtEdit()) line->selectAll();
}

void ComboBox::Clear() {
  items_->Clear();
  SetItemIndex(-1);
}

QLineEdit* ComboBox::QtEdit() const {
  if (style_ == csSimple) return edit_;
  return combo_ ? combo_->lineEdit() : nullptr;
}

void ComboBox::UserChose(int index) {
  if (showing_ || index < 0 || index >= items_->Count()) return;
  item_index_ = index;
  edit_text_ = items_->At(index);
  ShowSelection();
  Dispatch([this] { Click(); });
  Dispatch([this] { Select(); });
}

void ComboBox::UserTyped(const QString& text) {
  if (showing_) return;
  std::string bytes = FromScreen(text);
  // Qt counts characters while MaxLength counts the code page's bytes, so a text within Qt's limit
  // can still be too long here.
  if (max_length_ > 0 && static_cast<int>(bytes.size()) > max_length_) {
    // A limit in bytes: what does not fit is taken back.
    ShowSelection();
    return;
  }
  edit_text_ = std::move(bytes);
  const auto& lines = items_->Lines();
  auto exact = std::find(lines.begin(), lines.end(), edit_text_);
  // Typing chooses an item only on an exact match, and raises OnChange alone.
  item_index_ = exact == lines.end() ? -1 : static_cast<int>(exact - lines.begin());
  if (list_) {
    showing_ = true;
    list_->setCurrentRow(item_index_);
    if (item_index_ < 0) list_->clearSelection();
    showing_ = false;
  }
  Dispatch([this] { Change(); });
}

void ComboBox::Change() {
  FOnChange(this);
}

void ComboBox::Select() {
  if (FOnSelect.IsEmpty()) {
    Change();
  } else {
    FOnSelect(this);
  }
}

void ComboBox::DropDown() {
  FOnDropDown(this);
}
void ComboBox::CloseUp() {
  FOnCloseUp(this);
}

void ComboBox::FontChanged() {
  WinControl::FontChanged();
  ShowItems();
  ShowSelection();
  Layout();
}

void ComboBox::ColorChanged() {
  for (QWidget* w : {static_cast<QWidget*>(combo_), static_cast<QWidget*>(edit_),
                     static_cast<QWidget*>(list_)}) {
    if (w) ShowBaseColour(w);
  }
}

bool ComboBox::FilterEvent(QObject* watched, QEvent* event) {
  // Moving between the inner widgets (the edit and the list of csSimple) stays in the control.
  if (event->type() == QEvent::FocusOut && QApplication::focusWidget() &&
      isAncestorOf(QApplication::focusWidget())) {
    return false;
  }
  return WinControl::FilterEvent(watched, event);
}

void ComboBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void ComboBox::Layout() {
  if (style_ == csSimple && edit_) {
    // The edit is at least 21 high but never higher than the control; the list gets the rest,
    // never negative: a control 100 high with a smaller hint gives 21 and 79.
    const int editHeight = std::min(height(), std::max(21, edit_->sizeHint().height()));
    edit_->setGeometry(0, 0, width(), editHeight);
    list_->setGeometry(0, editHeight, width(), std::max(0, height() - editHeight));
  } else if (combo_) {
    combo_->setGeometry(rect());
  }
}

TOOLKIT_REGISTER_CLASS(ComboBox, "TComboBox");

}  // namespace toolkit
