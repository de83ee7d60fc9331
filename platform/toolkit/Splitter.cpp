/*
 * A thin bar that resizes the nearest visible control sharing its alignment. A left-button press
 * records where the drag started and the target's size. Each move recomputes the size from the
 * whole distance moved, and the release fires Moved. SizeFor turns a movement into a size
 * according to the side the splitter is on. ResizeTo holds that size within the parent's room and
 * MinSize and asks OnCanResize before applying it. The cursor is brought back in line with the
 * direction on mouse entry, on bounds changes and on resizes.
 */
#include "toolkit/Splitter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace toolkit {

Splitter::Splitter(Component* owner) : QWidget(BornParentWidget()), Control(this, owner) {
  setFocusPolicy(Qt::NoFocus);
  SetBounds(0, 0, 3, 100);
  SetAlign(alLeft);
  SetClickOnMouseUp(false);
  UpdateCursor();
}

void Splitter::SetBeveled(bool beveled) {
  beveled_ = beveled;
  update();
}

void Splitter::SetBounds(int left, int top, int width, int height) {
  Control::SetBounds(left, top, width, height);
  UpdateCursor();
}

void Splitter::enterEvent(QEnterEvent* event) {
  UpdateCursor();
  QWidget::enterEvent(event);
}

void Splitter::UpdateCursor() {
  const TCursor wanted = Horizontal() ? crHSplit : crVSplit;
  // Only the default cursor or one of the two split cursors is replaced, so any other cursor set
  // on the splitter stays.
  if (Cursor() == crHSplit || Cursor() == crVSplit || Cursor() == crDefault) SetCursor(wanted);
}

Control* Splitter::ResizeControl() const {
  WinControl* parent = Parent();
  // A splitter aligned to no side, or to the client area, has no neighbour to resize.
  if (!parent || Align() == alNone || Align() == alClient) return nullptr;
  Control* best = nullptr;
  int bestGap = 0;
  for (Control* c : parent->ControlList()) {
    if (c == this || c->Align() != Align() || !c->Visible()) continue;
    // The distance from the control's edge facing the splitter to the splitter.
    int gap = -1;
    switch (Align()) {
      case alLeft:
        // For alLeft, a control at 0 that is 100 wide, with the splitter at 100, gives gap 0. A
        // control to the right of the splitter gives a negative gap and is skipped.
        gap = Left() - (c->Left() + c->Width());
        break;
      case alRight:
        gap = c->Left() - (Left() + Width());
        break;
      case alTop:
        gap = Top() - (c->Top() + c->Height());
        break;
      case alBottom:
        gap = c->Top() - (Top() + Height());
        break;
      default:
        break;
    }
    // The nearest control on the splitter's side wins; on equal gaps the first one in the parent's
    // list stays.
    if (gap >= 0 && (!best || gap < bestGap)) {
      best = c;
      bestGap = gap;
    }
  }
  return best;
}

int Splitter::SizeFor(int startSize, int delta) const {
  const bool grows = Align() == alLeft || Align() == alTop;
  // Left and top splitters sit after their control, so moving right or down grows it. Right and
  // bottom ones sit before it, so the same move shrinks it: alRight, start 200, moved +30 gives
  // 170.
  return grows ? startSize + delta : startSize - delta;
}

bool Splitter::ResizeTo(Control* target, int newSize) {
  WinControl* parent = Parent();
  if (!target || !parent) return false;
  // What the other controls aligned along the same direction leave over; the rest keeps MinSize.
  const QRect area = parent->Widget()->contentsRect();
  int others = 0;
  for (Control* c : parent->ControlList()) {
    if (c == target || !c->Visible()) continue;
    // Every other visible control aligned along the same axis, this splitter included, takes space
    // away from the target.
    if (Horizontal() && (c->Align() == alLeft || c->Align() == alRight)) others += c->Width();
    if (!Horizontal() && (c->Align() == alTop || c->Align() == alBottom)) others += c->Height();
  }
  // Example: contents 400 wide, others 150, MinSize 30 give room 220. A wanted 300 becomes 220 and
  // a wanted 10 becomes 30. If room falls below MinSize, the upper bound is MinSize.
  const int room = (Horizontal() ? area.width() : area.height()) - others - min_size_;
  newSize = std::clamp(newSize, min_size_, std::max(min_size_, room));
  // OnCanResize may change the size through its reference argument or refuse it.
  if (!CanResize(newSize)) return false;
  const int current = Horizontal() ? target->Width() : target->Height();
  // Returns false when the size stays as it was, so the caller can tell whether a resize took
  // place.
  if (newSize == current) return false;
  if (Horizontal()) {
    target->SetWidth(newSize);
  } else {
    target->SetHeight(newSize);
  }
  return true;
}

bool Splitter::MoveBy(int delta) {
  Control* target = ResizeControl();
  if (!target) return false;
  const int current = Horizontal() ? target->Width() : target->Height();
  // Counts from the target's present size, whereas dragging always counts from the size at the
  // press.
  return ResizeTo(target, SizeFor(current, delta));
}

bool Splitter::CanResize(int& newSize) {
  bool accept = true;
  FOnCanResize(this, newSize, accept);
  return accept;
}

void Splitter::mousePressEvent(QMouseEvent* event) {
  Control* target = ResizeControl();
  // Without a target the press starts no drag, whatever the button.
  if (event->button() != Qt::LeftButton || !target) return;
  dragging_ = true;
  drag_start_ = event->globalPosition().toPoint();
  start_size_ = Horizontal() ? target->Width() : target->Height();
}

void Splitter::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const QPoint moved = event->globalPosition().toPoint() - drag_start_;
  Control* target = ResizeControl();
  // Each move computes the size from the start size plus the whole distance moved, so a move
  // clipped by the limits leaves no error behind when the mouse comes back.
  Dispatch([&] { ResizeTo(target, SizeFor(start_size_, Horizontal() ? moved.x() : moved.y())); });
}

void Splitter::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  // Moved runs once, at the release, not on each move.
  Dispatch([this] { Moved(); });
}

bool Splitter::FilterEvent(QObject* watched, QEvent* event) {
  // Resizes that do not come through SetBounds reach the cursor update here.
  if (watched == this && event->type() == QEvent::Resize) UpdateCursor();
  return Control::FilterEvent(watched, event);
}

void Splitter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (!beveled_) return;
  // Shrunk by one pixel so the right and bottom lines fall inside the widget. The light edge first
  // and the dark one second give a raised bevel.
  const QRect r = rect().adjusted(0, 0, -1, -1);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(r.topLeft(), Horizontal() ? r.bottomLeft() : r.topRight());
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(Horizontal() ? r.topRight() : r.bottomLeft(), r.bottomRight());
}

TOOLKIT_REGISTER_CLASS(Splitter, "TSplitter");

}  // namespace toolkit
