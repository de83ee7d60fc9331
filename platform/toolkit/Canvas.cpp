/*
 * Draws shapes, text and pictures through a QPainter lent by BeginPaint, using the canvas's own
 * pen, brush, font and pen position. Rectangles exclude their right and bottom edges, and a thin
 * line leaves out its end point. BeginPaint can nest: the current painter and widget are pushed
 * onto outer_, and EndPaint restores them, so every BeginPaint needs a matching EndPaint. Drawing
 * calls without a painter draw nothing, though LineTo and TextOut still move the pen position.
 * PictureCanvas paints onto a QImage copy of a Picture and copies the pixels back on Flush and on
 * destruction; CanvasPaint pairs BeginPaint and EndPaint over one scope.
 */
#include "toolkit/Canvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "os/CodePage.h"
#include "toolkit/Picture.h"

namespace toolkit {

namespace {

// The QRect covers Left up to Right - 1 and Top up to Bottom - 1, as FrameRect's use of Bottom - 1
// for the last row shows.
QRect ToQRect(const TRect& r) {
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// Any style not listed here, psSolid included, maps to a solid line.
Qt::PenStyle QtPenStyle(TPenStyle style) {
  switch (style) {
    case psDash:
      return Qt::DashLine;
    case psDot:
      return Qt::DotLine;
    case psDashDot:
      return Qt::DashDotLine;
    case psDashDotDot:
      return Qt::DashDotDotLine;
    case psClear:
      return Qt::NoPen;
    default:
      return Qt::SolidLine;
  }
}

// Any style not listed here, bsSolid included, maps to a solid pattern.
Qt::BrushStyle QtBrushStyle(TBrushStyle style) {
  switch (style) {
    case bsClear:
      return Qt::NoBrush;
    case bsHorizontal:
      return Qt::HorPattern;
    case bsVertical:
      return Qt::VerPattern;
    case bsFDiagonal:
      return Qt::FDiagPattern;
    case bsBDiagonal:
      return Qt::BDiagPattern;
    case bsCross:
      return Qt::CrossPattern;
    case bsDiagCross:
      return Qt::DiagCrossPattern;
    default:
      return Qt::SolidPattern;
  }
}

// A colour that names none (clNone, clDefault) draws as the window text.
QColor DrawingColor(TColor color) {
  const QColor c = ToQColor(color);
  return c.isValid() ? c : ToQColor(clWindowText);
}

// The last point a line from `from` to `to` covers when its end point is left out: one step back
// along the longer axis, the shorter axis where the line passes there.
QPoint LineEnd(TPoint from, TPoint to) {
  // Callers ensure `from` differs from `to`, so the step count is at least 1. Example: from (0,0)
  // to (10,3) gives x 9 and y = lround(3*9/10) = 3, so (9,3). From (0,0) to (1,0) the result is
  // (0,0), the start itself.
  const int dx = to.X - from.X;
  const int dy = to.Y - from.Y;
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  auto at = [](int start, int delta, int steps) {
    return start + static_cast<int>(std::lround(double(delta) * (steps - 1) / steps));
  };
  if (std::abs(dx) >= std::abs(dy)) return {to.X - sign(dx), at(from.Y, dy, std::abs(dx))};
  return {at(from.X, dx, std::abs(dy)), to.Y - sign(dy)};
}

}  // namespace

// Overlap of two rectangles: the larger left and top with the smaller right and bottom, or a
// zeroed rectangle when nothing overlaps. {0,0,10,10} and {5,5,20,20} give {5,5,10,10}.
TRect TRect::Intersect(const TRect& other) const {
  const TRect r{std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
                std::min(Bottom, other.Bottom)};
  return r.IsEmpty() ? TRect{} : r;
}

// Giving a clear brush a colour makes it solid, so the colour shows; a style set afterwards still
// takes precedence.
void Brush::SetColor(TColor color) {
  color_ = color;
  if (style_ == bsClear) style_ = bsSolid;
}

// ---------------------------------------------------------------------------------------------
// Canvas

Canvas::Canvas() : font_(std::make_unique<toolkit::Font>()) {}

Canvas::~Canvas() = default;

// Each BeginPaint saves its own painter before translating to `origin`, so the translation is
// undone by the matching EndPaint and does not leak into an outer paint.
void Canvas::BeginPaint(QPainter* painter, QWidget* widget, TPoint origin) {
  if (painter_) outer_.push_back({painter_, widget_});
  painter_ = painter;
  widget_ = widget;
  painter_->save();
  painter_->translate(origin.X, origin.Y);
}

// Does nothing without a painter; otherwise it restores this painter and then pops the previous
// painter and widget, if any, back into place.
void Canvas::EndPaint() {
  if (!painter_) return;
  painter_->restore();
  painter_ = nullptr;
  widget_ = nullptr;
  if (!outer_.empty()) {
    painter_ = outer_.back().painter;
    widget_ = outer_.back().widget;
    outer_.pop_back();
  }
}

// The result is in canvas coordinates: the clip's bounding box when clipping is on, otherwise the
// whole device mapped back through the inverse transform. With origin (10,5) on a 100x50 device
// this gives the area starting at (-10,-5), 100 by 50.
TRect Canvas::ClipRect() const {
  if (!painter_) return {};
  QRect area;
  if (painter_->hasClipping()) {
    area = painter_->clipBoundingRect().toAlignedRect();
  } else if (painter_->device()) {
    area = painter_->transform().inverted().mapRect(
        QRect(0, 0, painter_->device()->width(), painter_->device()->height()));
  }
  return Bounds(area.x(), area.y(), area.width(), area.height());
}

// Flat caps and miter joins stop a wide pen from reaching past its end points; `outline` false or
// a clear pen turns the outline off.
void Canvas::UsePen(bool outline) const {
  if (!outline || pen_.Style() == psClear) {
    painter_->setPen(Qt::NoPen);
    return;
  }
  QPen pen(DrawingColor(pen_.Color()), pen_.Width(), QtPenStyle(pen_.Style()));
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  painter_->setPen(pen);
}

void Canvas::UseBrush() const {
  painter_->setBrush(QBrush(DrawingColor(brush_.Color()), QtBrushStyle(brush_.Style())));
}

// QPainter draws text with the pen, so the font colour is set as the pen and replaces whatever pen
// was set before.
void Canvas::UseFont() const {
  painter_->setFont(font_->ToQFont());
  painter_->setPen(DrawingColor(font_->Color()));
}

void Canvas::LineTo(int x, int y) {
  const TPoint from = pen_pos_;
  pen_pos_ = {x, y};
  // The pen position moves first, so the next LineTo starts here even when nothing is drawn (no
  // painter, clear pen, or a zero-length line).
  if (!painter_ || pen_.Style() == psClear || from == pen_pos_) return;
  UsePen(true);
  // Pens wider than one pixel draw the full segment with flat caps.
  if (pen_.Width() > 1) {
    painter_->drawLine(QPoint(from.X, from.Y), QPoint(x, y));
    return;
  }
  // A thin line covers both points it is drawn between (square cap): it is drawn to the point
  // before its end, whichever way it runs.
  QPen pen = painter_->pen();
  pen.setCapStyle(Qt::SquareCap);
  painter_->setPen(pen);
  const QPoint end = LineEnd(from, pen_pos_);
  // A one-pixel step, such as (0,0) to (1,0), reduces to its start point and is drawn as a single
  // point.
  if (end == QPoint(from.X, from.Y)) {
    painter_->drawPoint(end);
  } else {
    painter_->drawLine(QPoint(from.X, from.Y), end);
  }
}

// Each segment goes through LineTo, so the pixel rules for line ends match; the caller's pen
// position is restored afterwards. Fewer than two points draw nothing.
void Canvas::Polyline(const std::vector<TPoint>& points) {
  const TPoint keep = pen_pos_;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    pen_pos_ = points[i];
    LineTo(points[i + 1].X, points[i + 1].Y);
  }
  pen_pos_ = keep;
}

void Canvas::Polygon(const std::vector<TPoint>& points) {
  if (!painter_ || points.empty()) return;
  QPolygon polygon;
  for (const TPoint& p : points) polygon << QPoint(p.X, p.Y);
  // save/restore keeps the pen and brush set here from staying on the painter after the call.
  painter_->save();
  UsePen(true);
  if (brush_.Style() == bsClear) {
    painter_->setBrush(Qt::NoBrush);
  } else {
    UseBrush();
  }
  painter_->drawPolygon(polygon);
  painter_->restore();
}

// Fills with the brush only; no outline is drawn.
void Canvas::FillRect(const TRect& rect) {
  if (!painter_ || rect.IsEmpty() || brush_.Style() == bsClear) return;
  painter_->fillRect(ToQRect(rect),
                     QBrush(DrawingColor(brush_.Color()), QtBrushStyle(brush_.Style())));
}

// A one-pixel frame in the brush colour (not the pen) on the rectangle's inner edge: rows Top and
// Bottom - 1, columns Left and Right - 1.
void Canvas::FrameRect(const TRect& rect) {
  if (!painter_ || rect.IsEmpty()) return;
  const QColor color = DrawingColor(brush_.Color());
  const int w = rect.Width();
  const int h = rect.Height();
  painter_->fillRect(QRect(rect.Left, rect.Top, w, 1), color);
  painter_->fillRect(QRect(rect.Left, rect.Bottom - 1, w, 1), color);
  painter_->fillRect(QRect(rect.Left, rect.Top, 1, h), color);
  painter_->fillRect(QRect(rect.Right - 1, rect.Top, 1, h), color);
}

void Canvas::Rectangle(const TRect& rect) {
  if (!painter_ || rect.IsEmpty()) return;
  FillRect(rect);
  if (pen_.Style() == psClear) return;
  if (pen_.Style() == psSolid) {
    // A solid outline as bands inside the rectangle, so that a wide pen stays inside too.
    const QColor color = DrawingColor(pen_.Color());
    // The band thickness is limited to half of each side, rounded up. A width-5 pen on a 6x3
    // rectangle gives min(5, 3, 2) = 2.
    const int t = std::min({pen_.Width(), (rect.Width() + 1) / 2, (rect.Height() + 1) / 2});
    const int w = rect.Width();
    const int h = rect.Height();
    painter_->fillRect(QRect(rect.Left, rect.Top, w, t), color);
    painter_->fillRect(QRect(rect.Left, rect.Bottom - t, w, t), color);
    painter_->fillRect(QRect(rect.Left, rect.Top, t, h), color);
    painter_->fillRect(QRect(rect.Right - t, rect.Top, t, h), color);
    return;
  }
  // Non-solid styles draw a one-pixel styled outline; the size is reduced by one so the stroke
  // lands on the last pixel inside the rectangle.
  painter_->save();
  QPen pen(DrawingColor(pen_.Color()), 1, QtPenStyle(pen_.Style()));
  painter_->setPen(pen);
  painter_->setBrush(Qt::NoBrush);
  painter_->drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
  painter_->restore();
}

// Fits the ellipse inside the rectangle minus its right and bottom edges, with a clear brush
// leaving the inside unfilled.
void Canvas::Ellipse(const TRect& rect) {
  if (!painter_ || rect.IsEmpty()) return;
  painter_->save();
  UsePen(true);
  if (brush_.Style() == bsClear) {
    painter_->setBrush(Qt::NoBrush);
  } else {
    UseBrush();
  }
  painter_->drawEllipse(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
  painter_->restore();
}

void Canvas::DrawFocusRect(const TRect& rect) {
  if (!painter_ || rect.IsEmpty()) return;
  QStyleOptionFocusRect option;
  // Without a widget the option keeps its defaults and the application's style draws the frame.
  if (widget_) option.initFrom(widget_);
  option.rect = ToQRect(rect);
  option.backgroundColor = DrawingColor(brush_.Color());
  QStyle* style = widget_ ? widget_->style() : QApplication::style();
  style->drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter_, widget_);
}

// Text is converted from the font's code page to UTF-16, and `y` is the top of the text, since
// ascent is added to reach the baseline. A solid brush first fills advance width by line height
// behind it. The pen position moves to the end of the text even without a painter.
void Canvas::TextOut(int x, int y, std::string_view text) {
  const QString screen = QString::fromStdU16String(os::AnsiToWide(text, font_->CodePage()));
  const QFontMetrics metrics(font_->ToQFont());
  const int width = metrics.horizontalAdvance(screen);
  if (painter_) {
    if (brush_.Style() == bsSolid) {
      painter_->fillRect(QRect(x, y, width, metrics.height()), DrawingColor(brush_.Color()));
    }
    UseFont();
    painter_->drawText(QPoint(x, y + metrics.ascent()), screen);
  }
  pen_pos_ = {x + width, y};
}

void Canvas::TextRect(const TRect& rect, int x, int y, std::string_view text) {
  if (!painter_) return;
  // A solid brush fills the whole rectangle, not just the text; the clip is intersected with any
  // existing clip so the text cannot leave either area.
  if (brush_.Style() == bsSolid) FillRect(rect);
  if (rect.IsEmpty()) return;
  const QString screen = QString::fromStdU16String(os::AnsiToWide(text, font_->CodePage()));
  const QFontMetrics metrics(font_->ToQFont());
  painter_->save();
  painter_->setClipRect(ToQRect(rect), Qt::IntersectClip);
  UseFont();
  painter_->drawText(QPoint(x, y + metrics.ascent()), screen);
  painter_->restore();
}

void Canvas::TextRect(const TRect& rect, std::string_view text, TTextFormat format) {
  if (!painter_ || rect.IsEmpty()) return;
  QString screen = QString::fromStdU16String(os::AnsiToWide(text, font_->CodePage()));
  // Horizontal centring wins over right alignment, and vertical centring wins over bottom
  // alignment. Unless tfNoPrefix is set, '&' marks a mnemonic.
  int flags = 0;
  flags |= (format & tfCenter)  ? Qt::AlignHCenter
           : (format & tfRight) ? Qt::AlignRight
                                : Qt::AlignLeft;
  flags |= (format & tfVerticalCenter) ? Qt::AlignVCenter
           : (format & tfBottom)       ? Qt::AlignBottom
                                       : Qt::AlignTop;
  if (format & tfSingleLine) flags |= Qt::TextSingleLine;
  if (format & tfWordBreak) flags |= Qt::TextWordWrap;
  if (!(format & tfNoPrefix)) flags |= Qt::TextShowMnemonic;
  if (format & tfNoClip) flags |= Qt::TextDontClip;
  const QFont font = font_->ToQFont();
  const QFontMetrics metrics(font);
  const QRect area = ToQRect(rect);
  // The text is elided at the right to fit the rectangle's width, honouring mnemonics when they
  // are on.
  if (format & tfEndEllipsis)
    screen = metrics.elidedText(screen, Qt::ElideRight, area.width(), flags & Qt::TextShowMnemonic);
  if (brush_.Style() == bsSolid) {
    // A solid brush fills only the area the laid-out text takes, cut to the rectangle unless
    // tfNoClip is set.
    QRect taken = metrics.boundingRect(area, flags, screen);
    if (!(format & tfNoClip)) taken = taken.intersected(area);
    painter_->fillRect(taken, DrawingColor(brush_.Color()));
  }
  painter_->save();
  UseFont();
  painter_->drawText(area, flags, screen);
  painter_->restore();
}

int Canvas::TextWidth(std::string_view text) const {
  return TextExtent(text).cx;
}

int Canvas::TextHeight(std::string_view text) const {
  return TextExtent(text).cy;
}

// Measures with the font's metrics, so it works without a painter; the height is the font's line
// height whatever the text.
TSize Canvas::TextExtent(std::string_view text) const {
  const QFontMetrics metrics(font_->ToQFont());
  const QString screen = QString::fromStdU16String(os::AnsiToWide(text, font_->CodePage()));
  return {metrics.horizontalAdvance(screen), metrics.height()};
}

void Canvas::Draw(int x, int y, const Picture& picture) {
  if (!painter_ || picture.IsEmpty()) return;
  painter_->drawImage(x, y, picture.ToImage(true));
}

// Scales the picture to fill the rectangle.
void Canvas::StretchDraw(const TRect& rect, const Picture& picture) {
  if (!painter_ || picture.IsEmpty() || rect.IsEmpty()) return;
  painter_->drawImage(ToQRect(rect), picture.ToImage(true));
}

// ---------------------------------------------------------------------------------------------
// PictureCanvas

struct PictureCanvas::Surface {
  // The image being drawn on and the painter open on it.
  QImage image;
  QPainter painter;
};

PictureCanvas::PictureCanvas(Picture& picture)
    : picture_(picture), surface_(std::make_unique<Surface>()) {
  // An empty picture leaves the image null and BeginPaint is never called, so all drawing through
  // this canvas is ignored.
  surface_->image = picture.IsEmpty() ? QImage() : picture.ToImage(false);
  if (surface_->image.isNull()) return;
  surface_->painter.begin(&surface_->image);
  BeginPaint(&surface_->painter, nullptr);
}

// Copies the drawing back before the painter is released.
PictureCanvas::~PictureCanvas() {
  Flush();
  EndPaint();
}

// The canvas paint is ended before the painter so that its restore runs while the painter is still
// active. Each pixel's red, green and blue are copied back (alpha is dropped) before painting
// starts again on the same image.
void PictureCanvas::Flush() {
  if (surface_->image.isNull() || !Drawing()) return;
  // The drawing so far reaches the image when the painter ends; it starts again where it was.
  EndPaint();
  surface_->painter.end();
  const QImage& image = surface_->image;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      picture_.SetPixel(x, y, Picture::Rgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])));
    }
  }
  surface_->painter.begin(&surface_->image);
  BeginPaint(&surface_->painter, nullptr);
}

// ---------------------------------------------------------------------------------------------
// CanvasPaint

CanvasPaint::CanvasPaint(Canvas& canvas, QPainter& painter, QWidget* widget,
                         const toolkit::Font* font, TColor color, TPoint origin)
    : canvas_(canvas) {
  // Copies the given font, resets pen and brush to their defaults, sets the brush colour and moves
  // the pen to (0,0) before painting starts. The destructor's EndPaint closes this paint.
  if (font) canvas.Font()->Assign(*font);
  *canvas.Pen() = toolkit::Pen();
  *canvas.Brush() = toolkit::Brush();
  canvas.Brush()->SetColor(color);
  canvas.MoveTo(0, 0);
  canvas.BeginPaint(&painter, widget, origin);
}

CanvasPaint::~CanvasPaint() {
  canvas_.EndPaint();
}

}  // namespace toolkit
