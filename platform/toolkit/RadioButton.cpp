/*
 * Keeps a radio button's checked state in checked_ rather than in Qt's widget, and turns Qt's
 * auto-exclusion off. User clicks, program calls and arrow keys all end in Check. Check copies the
 * state onto the widget with signals blocked and makes the button a tab stop only while it is
 * checked. On checking, it also unchecks checked sibling radio buttons of the same parent, then
 * calls Changed and Click. Painting goes through a canvas made on first use and the virtual Paint,
 * and accelerators go through CM_DIALOGCHAR.
 */
#include "toolkit/RadioButton.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcutEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <vector>

#include "toolkit/CustomControl.h"

namespace toolkit {

RadioButton::RadioButton(Component* owner)
    : QRadioButton(BornParentWidget()), WinControl(this, owner) {
  // Exclusion follows the radio buttons of this layer with the same parent, not Qt's rule.
  setAutoExclusive(false);
  SetTabStop(false);
  SetBounds(0, 0, 113, 17);
  SetClickOnMouseUp(false);
  QObject::connect(this, &QRadioButton::clicked, this, [this] {
    // A click always checks; clicking a checked button again changes nothing.
    if (checked_) {
      // With auto-exclusion off, Qt's click has just unchecked the widget; setting it back under a
      // blocker restores the look without another toggled signal.
      const QSignalBlocker blocker(this);
      setChecked(true);
      return;
    }
    // By now Qt has already checked the widget, but Check compares with checked_, not the widget,
    // so it still does the full work.
    Dispatch([this] { Check(true); });
  });
}

RadioButton::~RadioButton() = default;

void RadioButton::SetChecked(bool checked) {
  Check(checked);
}

void RadioButton::Check(bool checked) {
  // Setting the same value again does nothing, so a button that is already checked fires no second
  // Click.
  if (checked == checked_) return;
  checked_ = checked;
  {
    const QSignalBlocker blocker(this);
    setChecked(checked);
  }
  // Only the checked button of a set is reached by Tab; the arrow keys reach the rest.
  SetTabStop(checked);
  // Unchecking stops here: no siblings are touched, and neither Changed nor Click runs.
  if (!checked) return;
  if (WinControl* parent = Parent()) {
    for (Control* sibling : parent->ControlList()) {
      auto* radio = dynamic_cast<RadioButton*>(sibling);
      // Only checked siblings are called, and their Check(false) returns at the test above, so
      // this goes one level deep.
      if (radio && radio != this && radio->checked_) radio->Check(false);
    }
  }
  Changed();
  // RadioGroup sets ClicksDisabled while it applies ItemIndex, so checking from there fires no
  // OnClick.
  if (!clicks_disabled_ && !IsLoading()) Click();
}

void RadioButton::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  // taLeftJustify mirrors the widget to put the caption left of the circle; any other value keeps
  // Qt's order.
  setLayoutDirection(alignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

toolkit::Canvas* RadioButton::Canvas() const {
  if (!canvas_) canvas_ = std::make_unique<toolkit::Canvas>();
  return canvas_.get();
}

void RadioButton::Paint(toolkit::Canvas& canvas) {
  DrawButton(canvas, true);
}

void RadioButton::DrawButton(toolkit::Canvas& canvas, bool withCaption) {
  QPainter* painter = canvas.Painter();
  if (!painter) return;
  QStyleOptionButton option;
  initStyleOption(&option);
  // An empty text makes the style draw only the circle.
  if (!withCaption) option.text.clear();
  style()->drawControl(QStyle::CE_RadioButton, &option, painter, this);
}

bool RadioButton::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut) {
    const QKeySequence& keys = static_cast<QShortcutEvent*>(event)->key();
    // Only the first key of the sequence is sent; an empty sequence sends 0.
    const int key = keys.isEmpty() ? 0 : keys[0].key();
    std::intptr_t used = 0;
    const QPointer<QWidget> before(QApplication::focusWidget());
    Dispatch([&] { used = Perform(CM_DIALOGCHAR, key); });
    KeyboardMovedFocus(before);
    // A nonzero result means the character was handled; otherwise Qt's shortcut handling clicks
    // the button.
    if (used != 0) return true;
  }
  return QRadioButton::event(event);
}

void RadioButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool arrow =
      key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
  WinControl* parent = Parent();
  // Arrows with Shift, Ctrl or Alt, and any key in a button without a parent, get Qt's handling;
  // the keypad flag alone still counts as no modifier.
  if (!arrow || !parent || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QRadioButton::keyPressEvent(event);
    return;
  }
  event->accept();
  std::vector<RadioButton*> group;
  for (WinControl* sibling : parent->TabList()) {
    auto* radio = dynamic_cast<RadioButton*>(sibling);
    // The button itself joins even if it cannot take focus, so that its position can be found.
    if (radio && (radio == this || radio->CanFocus())) group.push_back(radio);
  }
  const auto it = std::find(group.begin(), group.end(), this);
  if (group.size() < 2 || it == group.end()) return;
  const int count = static_cast<int>(group.size());
  const int step = key == Qt::Key_Up || key == Qt::Key_Left ? -1 : 1;
  RadioButton* next =
      group[static_cast<size_t>(((it - group.begin()) + step + count) % count)];
  const QPointer<QWidget> before(this);
  next->SetFocus();
  KeyboardMovedFocus(before);
  // A handler of the focus change may have sent the focus elsewhere.
  if (next->Focused() && !next->checked_) Dispatch([next] { next->Check(true); });
}

void RadioButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  toolkit::Canvas& canvas = *Canvas();
  const CanvasPaint paint(canvas, painter, this, Font(), Color());
  Dispatch([&] { Paint(canvas); });
}

TOOLKIT_REGISTER_CLASS(RadioButton, "TRadioButton");

}  // namespace toolkit
