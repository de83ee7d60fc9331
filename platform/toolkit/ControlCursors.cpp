// Cursors: the cursor values of the Cursor property (crHourGlass, crHandPoint, ...) and the Qt
// cursor shape each one shows.
#include <QCursor>
#include <QWidget>

#include "toolkit/Control.h"

namespace toolkit {

// Maps a cursor value to a Qt shape by its integer value; some values share a shape (wait,
// drag-move, forbidden), and every unlisted value, positive ones included, shows the arrow.
Qt::CursorShape CursorShape(TCursor cursor) {
  switch (static_cast<std::int32_t>(cursor)) {
    case -1:
      return Qt::BlankCursor;
    case -3:
      return Qt::CrossCursor;
    case -4:
      return Qt::IBeamCursor;
    case -6:
      return Qt::SizeBDiagCursor;
    case -7:
      return Qt::SizeVerCursor;
    case -8:
      return Qt::SizeFDiagCursor;
    case -9:
      return Qt::SizeHorCursor;
    case -10:
      return Qt::UpArrowCursor;
    case -11:
    case -17:
      return Qt::WaitCursor;
    case -12:
    case -16:
      return Qt::DragMoveCursor;
    case -13:
    case -18:
      return Qt::ForbiddenCursor;
    case -14:
      return Qt::SplitHCursor;
    case -15:
      return Qt::SplitVCursor;
    case -19:
      return Qt::BusyCursor;
    case -20:
      return Qt::WhatsThisCursor;
    case -21:
      return Qt::PointingHandCursor;
    case -22:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

// Stores the value first, so Cursor() answers it even when the widget shows an inherited cursor.
void Control::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  // crDefault unsets the widget's own cursor, so it shows whatever its parent widget shows instead
  // of a fixed arrow.
  if (cursor == crDefault) {
    self_->unsetCursor();
  } else {
    self_->setCursor(CursorShape(cursor));
  }
}

}  // namespace toolkit
