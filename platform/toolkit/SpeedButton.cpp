/*
 * Draws by hand a button made of a glyph bitmap and a caption, which can join a group of buttons.
 * A nonzero GroupIndex lets down_ keep the button down. When a button goes down, the down buttons
 * of the same parent with the same index come up, and allow_all_up_ decides whether a down button
 * may come up again. With GroupIndex 0 it never stays down. Qt's clicked signal leads to
 * UserClicked, which updates down_ and then fires Click. The paint code picks the glyph image by
 * state, and Tab, Return and Escape go through the parent form.
 */
#include "toolkit/SpeedButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionFocusRect>
#include <QStyleOptionToolButton>

#include "toolkit/Form.h"

namespace toolkit {

SpeedButton::SpeedButton(Component* owner)
    : QAbstractButton(BornParentWidget()), Control(this, owner) {
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  SetBounds(0, 0, 23, 22);
  SetClickOnMouseUp(false);
  glyph_ = std::make_unique<Bitmap>();
  glyph_->SetOnChange([this] {
    // Each new bitmap sets the image count from its picture, replacing any NumGlyphs set before.
    num_glyphs_ = ButtonGlyph::ImagesIn(glyph_->GetPicture());
    update();
  });
  QObject::connect(this, &QAbstractButton::clicked, this,
                   [this] { Dispatch([this] { UserClicked(); }); });
}

void SpeedButton::SetGlyph(Bitmap* glyph) {
  if (glyph) {
    glyph_->Assign(*glyph);
  } else {
    glyph_->Clear();
  }
}

void SpeedButton::SetNumGlyphs(int count) {
  // Values outside 1..4 are clamped, so 0 gives 1 and 9 gives 4.
  num_glyphs_ = std::clamp(count, 1, 4);
  update();
}

void SpeedButton::SetLayout(ButtonGlyph::TButtonLayout layout) {
  layout_ = layout;
  update();
}

void SpeedButton::SetMargin(int margin) {
  // -1 is the lowest margin; anything below becomes -1.
  margin_ = std::max(-1, margin);
  update();
}

void SpeedButton::SetSpacing(int spacing) {
  spacing_ = spacing;
  update();
}

void SpeedButton::SetFlat(bool flat) {
  flat_ = flat;
  update();
}

void SpeedButton::SetGroupIndex(int index) {
  // Negative indexes become 0; leaving all groups drops the down state, and joining one while down
  // releases the others so one stays down.
  group_index_ = std::max(0, index);
  if (group_index_ == 0) {
    down_ = false;
  } else if (down_) {
    ReleaseGroup();
  }
  update();
}

void SpeedButton::SetDown(bool down) {
  // A button outside any group is down only while it is pressed.
  if (group_index_ == 0) down = false;
  if (down == down_) return;
  // A down button of a group that does not allow all up stays down until another goes down.
  if (down_ && !allow_all_up_) return;
  down_ = down;
  // Going down releases the other buttons of the group.
  if (down_) ReleaseGroup();
  update();
}

void SpeedButton::SetAllowAllUp(bool allow) {
  allow_all_up_ = allow;
  // The group shares the setting.
  if (WinControl* parent = Parent(); parent && group_index_ != 0) {
    for (Control* c : parent->ControlList()) {
      auto* b = dynamic_cast<SpeedButton*>(c);
      if (b && b->group_index_ == group_index_) b->allow_all_up_ = allow;
    }
  }
}

void SpeedButton::ReleaseGroup() {
  WinControl* parent = Parent();
  // Buttons in no group, or without a parent, have no one to release.
  if (!parent || group_index_ == 0) return;
  for (Control* c : parent->ControlList()) {
    auto* b = dynamic_cast<SpeedButton*>(c);
    if (b && b != this && b->group_index_ == group_index_ && b->down_) {
      // The field is set directly, so the released buttons run no Click and no group logic.
      b->down_ = false;
      b->update();
    }
  }
}

void SpeedButton::UserClicked() {
  if (group_index_ != 0) {
    // In a group, a click always puts an up button down; a down one comes up only with AllowAllUp.
    // Click follows in every case, so ungrouped buttons fire OnClick too.
    if (!down_) {
      down_ = true;
      ReleaseGroup();
    } else if (allow_all_up_) {
      down_ = false;
    }
    update();
  }
  Click();
}

void SpeedButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SpeedButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void SpeedButton::TextChanged() {
  // Qt's button takes the accelerator of its text and clicks (animated) when it is pressed; the
  // drawing stays the caption's own.
  setText(ToScreen(Caption()));
  update();
}

QSize SpeedButton::sizeHint() const {
  return {23, 22};
}

void SpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionToolButton option;
  option.initFrom(this);
  option.rect = rect();
  // Pressed covers both Qt's press while the mouse is held and the group's down state.
  const bool pressed = isDown() || down_;
  if (pressed) option.state |= QStyle::State_Sunken | QStyle::State_On;
  const bool focused = hasFocus();
  // A flat button shows its panel only while hovered, pressed or focused; otherwise only glyph and
  // caption are drawn.
  if (!flat_ || hovered_ || pressed || focused) option.state |= QStyle::State_Raised;
  if (flat_) option.state |= QStyle::State_AutoRaise;
  if (!flat_ || hovered_ || pressed || focused) {
    style()->drawPrimitive(flat_ ? QStyle::PE_PanelButtonTool : QStyle::PE_PanelButtonBevel,
                           &option, &painter, this);
  }
  // Disabled takes precedence over down, and the group's down state over Qt's press.
  const ButtonGlyph::TButtonState state = !isEnabled() ? ButtonGlyph::bsDisabled
                                          : down_      ? ButtonGlyph::bsExclusive
                                          : isDown()   ? ButtonGlyph::bsDown
                                                       : ButtonGlyph::bsUp;
  const QPixmap image = ButtonGlyph::StateImage(glyph_->GetPicture(), num_glyphs_, state);
  painter.setFont(font());
  ButtonGlyph::Draw(painter, rect().adjusted(2, 2, -2, -2), image, ToScreen(Caption()), layout_,
                    margin_, spacing_, isEnabled(), palette(), pressed ? 1 : 0);
  if (focused) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

bool SpeedButton::focusNextPrevChild(bool next) {
  Form* form = ParentForm();
  if (!form) return QAbstractButton::focusNextPrevChild(next);
  const QPointer<QWidget> before(this);
  // The form picks the next control, so Tab order is the form's, not Qt's.
  form->SelectNextWidget(this, next, true);
  WinControl::KeyboardMovedFocus(before);
  return true;
}

void SpeedButton::keyPressEvent(QKeyEvent* event) {
  Form* form = ParentForm();
  // Shift still counts as plain, so Shift+Tab and Backtab move backwards.
  const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
  if (form && plain && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
    const QPointer<QWidget> before(this);
    form->SelectNextWidget(
        this, event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier), true);
    WinControl::KeyboardMovedFocus(before);
    event->accept();
    return;
  }
  if (event->modifiers() == Qt::NoModifier &&
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // animateClick ends in the clicked signal, so Return takes the same path as a mouse click
    // through UserClicked.
    animateClick();
    event->accept();
    return;
  }
  if (form && event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Escape) {
    // Escape is passed to the form as a dialog key.
    Dispatch([form] { form->BroadcastDialogKey(VK_ESCAPE, 0); });
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

TOOLKIT_REGISTER_CLASS(SpeedButton, "TSpeedButton");

}  // namespace toolkit
