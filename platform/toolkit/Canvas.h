// Canvas: owner drawing in the module's terms (points, rectangles, pen, brush, font, 8-bit texts,
// pictures), for the controls that let the module draw (CustomControl.OnPaint, the page control's
// OnDrawTab, the grids' OnDrawCell, the list box's OnDrawItem).
//
// Rectangles are the desktop's: Right and Bottom lie just outside (a rectangle from 0 to 10 is ten
// pixels wide), and every call draws exactly inside the rectangle it is given. A canvas draws only
// while the control that owns it is painting; outside, drawing calls do nothing and measuring
// calls measure with the canvas font, so a handler may always call them. `PictureCanvas` draws on
// a picture instead (off-screen drawing, and pictures whose pixels a test reads back).
//
// The pen outlines (Rectangle, Ellipse, Polygon, LineTo); the brush fills (FillRect, the inside of
// Rectangle, Ellipse and Polygon, and the background behind texts while its style is bsSolid:
// set bsClear to draw text over what is there). Texts are the module's 8-bit texts shown through
// the code page of the canvas font's character set, in the font's colour. When a control starts
// painting, the canvas takes the control's font, a solid brush of the control's colour and a
// solid black pen one pixel wide.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Graphics.h"

class QPainter;
class QWidget;

namespace toolkit {

class Picture;

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  // No pixel inside.
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  // Grown by dx on the left and right and dy on the top and bottom (negative values shrink).
  TRect Inflated(int dx, int dy) const { return {Left - dx, Top - dy, Right + dx, Bottom + dy}; }
  TRect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  // The part inside both rectangles; an empty TRect{} when they do not overlap.
  TRect Intersect(const TRect& other) const;
  bool operator==(const TRect&) const = default;
};

inline TPoint Point(int x, int y) {
  return {x, y};
}
inline TRect Rect(int left, int top, int right, int bottom) {
  return {left, top, right, bottom};
}
inline TRect Bounds(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

class Pen {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  // At least 1.
  int Width() const { return width_; }
  void SetWidth(int width) { width_ = width < 1 ? 1 : width; }
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style) { style_ = style; }

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
};

class Brush {
 public:
  TColor Color() const { return color_; }
  // Setting a colour while the style is bsClear makes the brush solid again, as on the desktop.
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style) { style_ = style; }

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

// How TextRect places a text in its rectangle (a set; combine with |). Without tfSingleLine a
// text breaks at its line ends (and with tfWordBreak between words too). An "&" marks the next
// character as an accelerator (underlined; "&&" is one "&") unless tfNoPrefix is given. The text
// is clipped to the rectangle unless tfNoClip is given.
using TTextFormat = unsigned;
inline constexpr TTextFormat tfLeft = 0;
inline constexpr TTextFormat tfTop = 0;
inline constexpr TTextFormat tfCenter = 0x1;
inline constexpr TTextFormat tfRight = 0x2;
inline constexpr TTextFormat tfVerticalCenter = 0x4;
inline constexpr TTextFormat tfBottom = 0x8;
inline constexpr TTextFormat tfSingleLine = 0x10;
inline constexpr TTextFormat tfWordBreak = 0x20;
inline constexpr TTextFormat tfNoPrefix = 0x40;
inline constexpr TTextFormat tfEndEllipsis = 0x80;
inline constexpr TTextFormat tfNoClip = 0x100;

class Canvas {
 public:
  Canvas();
  virtual ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  toolkit::Font* Font() const { return font_.get(); }
  toolkit::Pen* Pen() { return &pen_; }
  toolkit::Brush* Brush() { return &brush_; }

  // Whether drawing calls reach a surface now.
  bool Drawing() const { return painter_ != nullptr; }
  // The part of the surface that drawing may change (in canvas coordinates); empty while the
  // canvas is not drawing.
  TRect ClipRect() const;

  TPoint PenPos() const { return pen_pos_; }
  void MoveTo(int x, int y) { pen_pos_ = {x, y}; }
  // A line in the pen from the pen position to (x, y), which becomes the pen position. The end
  // point itself is left out, so that lines drawn one after the other meet without overlapping.
  void LineTo(int x, int y);
  // Lines through the points in turn (the last point left out, as LineTo does); the pen position
  // stays.
  void Polyline(const std::vector<TPoint>& points);
  // The closed outline through the points in the pen, filled with the brush.
  void Polygon(const std::vector<TPoint>& points);

  // The rectangle filled with the brush (whatever its style, bsClear fills nothing).
  void FillRect(const TRect& rect);
  // A frame one pixel wide along the inside of the rectangle, in the brush's colour.
  void FrameRect(const TRect& rect);
  // The rectangle outlined with the pen along its inside and filled with the brush.
  void Rectangle(const TRect& rect);
  void Rectangle(int left, int top, int right, int bottom) {
    Rectangle(Rect(left, top, right, bottom));
  }
  // The ellipse inside the rectangle, outlined with the pen and filled with the brush.
  void Ellipse(const TRect& rect);
  // The dotted rectangle that marks the focused part of a control.
  void DrawFocusRect(const TRect& rect);

  // The text with its top-left corner at (x, y) on one line; the pen position moves to its end.
  void TextOut(int x, int y, std::string_view text);
  // The rectangle filled with the brush (when solid) and the text at (x, y), clipped to the
  // rectangle.
  void TextRect(const TRect& rect, int x, int y, std::string_view text);
  // The text placed in the rectangle as the format says; with a solid brush the area the text
  // takes is filled first.
  void TextRect(const TRect& rect, std::string_view text, TTextFormat format);
  // Size of a text in the canvas font on one line (an empty text is one line high).
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;
  TSize TextExtent(std::string_view text) const;

  // The picture with its top-left corner at (x, y); its transparent colour shows what is below.
  void Draw(int x, int y, const Picture& picture);
  // The picture scaled to fill the rectangle, transparent colour as with Draw.
  void StretchDraw(const TRect& rect, const Picture& picture);

  // For this layer (controls bind through CanvasPaint): binds the canvas to a painter for the
  // time of one paint (`origin`: where canvas coordinate 0,0 lies in the painter's coordinates;
  // `widget`: whose style and palette the focus rectangle uses, may be null). The painter's own
  // state is restored at EndPaint. Bindings nest: EndPaint returns to the binding before.
  void BeginPaint(QPainter* painter, QWidget* widget, TPoint origin = {});
  void EndPaint();
  QPainter* Painter() const { return painter_; }

 private:
  struct Binding {
    QPainter* painter;
    QWidget* widget;
  };
  void UsePen(bool outline) const;
  void UseBrush() const;
  void UseFont() const;

  std::unique_ptr<toolkit::Font> font_;
  toolkit::Pen pen_;
  toolkit::Brush brush_;
  TPoint pen_pos_;
  QPainter* painter_ = nullptr;
  QWidget* widget_ = nullptr;
  std::vector<Binding> outer_;
};

// A canvas that draws on a picture: the drawing reaches the picture when the canvas goes (or at
// Flush). Pixels the drawing does not touch keep their colour; the picture keeps its size.
class PictureCanvas : public Canvas {
 public:
  explicit PictureCanvas(Picture& picture);
  ~PictureCanvas() override;
  // Writes what was drawn so far into the picture.
  void Flush();

 private:
  struct Surface;
  Picture& picture_;
  std::unique_ptr<Surface> surface_;
};

// One paint of a control on its canvas: binds the canvas to the painter and gives it the
// control's font, a solid brush of `color`, the default pen and the pen position 0,0; unbinds it
// when it goes.
class CanvasPaint {
 public:
  CanvasPaint(Canvas& canvas, QPainter& painter, QWidget* widget, const toolkit::Font* font,
              TColor color, TPoint origin = {});
  ~CanvasPaint();
  CanvasPaint(const CanvasPaint&) = delete;
  CanvasPaint& operator=(const CanvasPaint&) = delete;

 private:
  Canvas& canvas_;
};

}  // namespace toolkit
