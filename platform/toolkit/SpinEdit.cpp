/*
 * Keeps a whole number as the control's text and shows that text in Qt's line edit inside the spin
 * box. Text set in code goes through TextChanged into ShowText, then fires OnChange. Typing
 * arrives through the textEdited connection into UserEdited, which stores the text with showing_
 * set, so ShowText leaves the editor's text and cursor alone. Value and stepping read the number
 * back with ParseNumber and hold it to the limits through CheckValue. While a form description is
 * being read, the text is only marked pending, and Loaded shows it.
 */
#include "toolkit/SpinEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <charconv>
#include <optional>

namespace toolkit {
namespace {

// The text as a whole number: blanks around it and one leading "+" allowed.
std::optional<int> ParseNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // One plus is dropped here because std::from_chars accepts a leading minus but no plus, so " +8
  // " ends up as "8".
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, a number too large for int and trailing characters all give no number. "12-"
  // parses 12 but stops before the "-", so it is rejected.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  return value;
}

}  // namespace

SpinEdit::SpinEdit(Component* owner)
    : QAbstractSpinBox(BornParentWidget()), WinControl(this, owner) {
  FeedEventsFrom(lineEdit());
  SetTabStop(true);
  SetBounds(0, 0, 121, 22);
  SetColor(clWindow);
  setAccelerated(true);
  setKeyboardTracking(true);
  // Only the user's own edits emit textEdited; they are taken unless ShowText is in the middle of
  // writing the editor.
  QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!showing_) UserEdited(text);
  });
  SetText("0");
}

int SpinEdit::CheckValue(int value) const {
  // Both limits 0 means no limits. With the maximum below the minimum, the upper bound is raised
  // to the minimum: with min 5 and max 3, every value becomes 5.
  if (min_value_ == 0 && max_value_ == 0) return value;
  return std::clamp(value, min_value_, std::max(min_value_, max_value_));
}

int SpinEdit::Value() const {
  // Text that is no number counts as MinValue before clamping: with limits 1..999 an empty text
  // gives 1, and with no limits "x" gives 0.
  return CheckValue(ParseNumber(Text()).value_or(min_value_));
}

void SpinEdit::SetValue(int value) {
  SetText(std::to_string(CheckValue(value)));
}

void SpinEdit::SetMinValue(int value) {
  min_value_ = value;
  update();
}

void SpinEdit::SetMaxValue(int value) {
  max_value_ = value;
  update();
}

void SpinEdit::SetEditorEnabled(bool enabled) {
  editor_enabled_ = enabled;
  // The editor stays read-only while EditorEnabled is off or the whole control is read-only.
  lineEdit()->setReadOnly(!enabled || isReadOnly());
}

void SpinEdit::SetMaxLength(int length) {
  max_length_ = std::max(0, length);
  // 0 means no limit, which is handed to Qt as its default of 32767.
  lineEdit()->setMaxLength(max_length_ > 0 ? max_length_ : 32767);
}

void SpinEdit::stepBy(int steps) {
  if (isReadOnly()) return;
  // Computed in 64 bits, so a step past INT32_MAX clamps instead of overflowing. SetValue then
  // holds the result to the limits: 55 + 2 × 5 = 65 becomes 59 with limits 0..59.
  const long long next =
      static_cast<long long>(Value()) + static_cast<long long>(steps) * increment_;
  const int value = static_cast<int>(std::clamp<long long>(next, INT32_MIN, INT32_MAX));
  Dispatch([&] { SetValue(value); });
  // The stepped number is left selected, so typing replaces it.
  lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const {
  if (isReadOnly()) return StepNone;
  if (min_value_ == 0 && max_value_ == 0) return StepUpEnabled | StepDownEnabled;
  StepEnabled enabled = StepNone;
  // The buttons follow Value: with limits 0..59 and the text "59", only the down step stays
  // enabled.
  const int value = Value();
  if (value < max_value_) enabled |= StepUpEnabled;
  if (value > min_value_) enabled |= StepDownEnabled;
  return enabled;
}

QValidator::State SpinEdit::validate(QString& input, int&) const {
  // The characters the desktop control lets through: digits and signs.
  for (QChar c : input) {
    // A space is let through so padded text such as " +8 " can stand. The place of a sign is not
    // checked, which is what lets "12-" in.
    if (!c.isDigit() && c != u'+' && c != u'-' && c != u' ') return QValidator::Invalid;
  }
  return QValidator::Acceptable;
}

void SpinEdit::Change() {
  FOnChange(this);
}

void SpinEdit::TextChanged() {
  // Read from a form description, the text is shown once, when the window has been read.
  if (IsLoading()) {
    text_pending_ = true;
    return;
  }
  ShowText();
  Change();
}

void SpinEdit::ShowText() {
  text_pending_ = false;
  // Returns while UserEdited is storing typed text, so the text and cursor in the editor stay as
  // the user left them.
  if (showing_) return;
  showing_ = true;
  lineEdit()->setText(ToScreen(Text()));
  showing_ = false;
}

void SpinEdit::Loaded() {
  WinControl::Loaded();
  // Shows the text set during loading, if any; no OnChange fires here.
  if (text_pending_) ShowText();
}

void SpinEdit::UserEdited(const QString& text) {
  showing_ = true;
  SetTextValue(FromScreen(text));
  showing_ = false;
}

void SpinEdit::DoExit() {
  // A number outside the limits is written back held to them when the edit is left.
  if (const std::optional<int> value = ParseNumber(Text()); value && CheckValue(*value) != *value) {
    SetValue(*value);
  }
  WinControl::DoExit();
}

void SpinEdit::ColorChanged() {
  ShowBaseColour(this);
}

TOOLKIT_REGISTER_CLASS(SpinEdit, "TSpinEdit");

}  // namespace toolkit
