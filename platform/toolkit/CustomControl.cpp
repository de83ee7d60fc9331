/*
 * Routes a custom control's painting and caption accelerator through Qt. Each paintEvent binds the
 * lazily made canvas to a QPainter and calls Paint, whose default raises OnPaint. Changes of
 * caption, font, colour, enabled state, palette, style and focus each call update() so the face is
 * drawn again. A caption's mnemonic is grabbed as a Qt shortcut; when it fires, event() turns it
 * into CM_DIALOGCHAR sent through Perform. PaintBox adds only its focus policy and first size.
 */
#include "toolkit/CustomControl.h"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPointer>
#include <QShortcutEvent>

namespace toolkit {

CustomControl::CustomControl(Component* owner)
    : QWidget(BornParentWidget()), WinControl(this, owner) {}

CustomControl::~CustomControl() = default;

// The canvas is made on the first call and kept for the control's life; the member is mutable so
// this const getter can create it.
toolkit::Canvas* CustomControl::Canvas() const {
  if (!canvas_) canvas_ = std::make_unique<toolkit::Canvas>();
  return canvas_.get();
}

void CustomControl::SetEnabled(bool enabled) {
  // update() comes after the base call so the repaint sees the new enabled state.
  WinControl::SetEnabled(enabled);
  update();
}

void CustomControl::Paint(toolkit::Canvas&) {
  FOnPaint(this);
}

void CustomControl::TextChanged() {
  // The old shortcut is released before a new one is grabbed, so a caption change never leaves the
  // previous accelerator active; 0 stands for "no shortcut".
  if (shortcut_id_ != 0) releaseShortcut(shortcut_id_);
  shortcut_id_ = 0;
  // The mnemonic is read from the screen form of the caption, so the "&" marking works on the
  // converted text.
  const QKeySequence mnemonic = QKeySequence::mnemonic(ToScreen(GetText()));
  if (!mnemonic.isEmpty()) shortcut_id_ = grabShortcut(mnemonic);
  update();
}

void CustomControl::FontChanged() {
  WinControl::FontChanged();
  update();
}

void CustomControl::ColorChanged() {
  // The control paints its whole face itself: no background of the widget's own.
  update();
}

bool CustomControl::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Shortcut: {
      auto* shortcut = static_cast<QShortcutEvent*>(event);
      // Only this control's own grabbed shortcut is handled here; any other shortcut event goes on
      // to QWidget::event.
      if (shortcut_id_ == 0 || shortcut->shortcutId() != shortcut_id_) break;
      const QKeySequence& keys = shortcut->key();
      // The first key of the sequence becomes the message's parameter; an empty sequence gives 0.
      const int key = keys.isEmpty() ? 0 : keys[0].key();
      // A QPointer is used because the handler may destroy the widget that had the focus; it then
      // reads as null in KeyboardMovedFocus.
      const QPointer<QWidget> before(QApplication::focusWidget());
      Dispatch([this, key] { Perform(CM_DIALOGCHAR, key); });
      KeyboardMovedFocus(before);
      // Returning true marks the shortcut as consumed, so Qt does not pass it on.
      return true;
    }
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
      update();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void CustomControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  toolkit::Canvas& canvas = *Canvas();
  // The CanvasPaint object lives until the end of paintEvent, so the canvas stays bound to this
  // painter for the whole of Paint.
  const CanvasPaint paint(canvas, painter, this, Font(), Color());
  Dispatch([&] { Paint(canvas); });
}

void CustomControl::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void CustomControl::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

PaintBox::PaintBox(Component* owner) : CustomControl(owner) {
  // PaintBox never takes the focus and starts at 105 × 105 at the top-left corner.
  setFocusPolicy(Qt::NoFocus);
  SetBounds(0, 0, 105, 105);
}

TOOLKIT_REGISTER_CLASS(PaintBox, "TPaintBox");

}  // namespace toolkit
