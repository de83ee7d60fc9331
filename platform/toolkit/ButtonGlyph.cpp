/*
 * Turns a button picture into the image for one button state and draws that image with the
 * button's caption. ImagesIn infers how many images sit side by side in the picture from its width
 * and height. StateImage uses that count to pick the image for a state, falling back to another
 * image when the picture has too few. Draw lays the chosen pixmap and the caption out as one
 * block, then paints the caption with its mnemonic underline and the engraved look when disabled.
 */
#include "toolkit/ButtonGlyph.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>

namespace toolkit {

// The count is width divided by height, used only when it divides exactly and falls in 1 to 4;
// anything else counts as one image. For example 46x23 gives 2, 38x14 gives 1 because it leaves a
// remainder, and 80x16 gives 1 because five is more than four.
int ButtonGlyph::ImagesIn(const Picture& picture) {
  if (picture.IsEmpty() || picture.Width() % picture.Height() != 0) return 1;
  const int count = picture.Width() / picture.Height();
  return count >= 1 && count <= 4 ? count : 1;
}

// Index order is 0 up, 1 disabled, 2 down, 3 exclusive, and `numGlyphs` is clamped to 1..4 first.
// With two images a bsExclusive request (index 3) falls back to image 0; with three it falls back
// to image 2.
QPixmap ButtonGlyph::StateImage(const Picture& picture, int numGlyphs, TButtonState state) {
  if (picture.IsEmpty()) return {};
  Picture images = picture;
  images.SetNumGlyphs(std::clamp(numGlyphs, 1, 4));
  int index = 0;
  switch (state) {
    case bsDisabled:
      index = 1;
      break;
    case bsDown:
      index = 2;
      break;
    case bsExclusive:
      index = 3;
      break;
    default:
      break;
  }
  if (index >= images.NumGlyphs()) {
    // A latched button without its own image shows the pressed one when there is one.
    index = state == bsExclusive && images.NumGlyphs() >= 3 ? 2 : 0;
    // A disabled state with no image of its own gets a greyed copy of the up image generated by
    // the style, rather than the up image itself.
    if (state == bsDisabled) {
      const QPixmap up = images.Glyph(0).ToPixmap();
      // The style reads the palette from the option: without one it has none to read.
      QStyleOption option;
      option.palette = QApplication::palette();
      return QApplication::style()->generatedIconPixmap(QIcon::Disabled, up, &option);
    }
  }
  return images.Glyph(index).ToPixmap();
}

void ButtonGlyph::Draw(QPainter& painter, const QRect& area, const QPixmap& image,
                       const QString& caption, TButtonLayout layout, int margin, int spacing,
                       bool enabled, const QPalette& palette, int offset) {
  const QRect rect = area.translated(offset, offset);
  const QFontMetrics metrics(painter.font());
  QString shown;
  int underline = -1;
  // Strips mnemonic ampersands: "&&" keeps one literal '&', "&x" keeps x and marks its position
  // for the underline (the last such mark wins), and a lone trailing '&' is kept as text.
  // "&Periodic" becomes "Periodic" with underline 0.
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && i + 1 < caption.size()) {
      ++i;
      if (caption[i] != u'&') underline = static_cast<int>(shown.size());
    }
    shown += caption[i];
  }
  const QSize text =
      shown.isEmpty() ? QSize() : QSize(metrics.horizontalAdvance(shown), metrics.height());
  const QSize glyph = image.isNull() ? QSize() : image.deviceIndependentSize().toSize();
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  // The spacing is applied only when both a picture and a caption exist, so a lone picture or a
  // lone caption is centred exactly.
  const int gap = glyph.isEmpty() || text.isEmpty() ? 0 : spacing;
  // The block of picture and caption, centred unless a margin holds the picture to its edge.
  const int blockW =
      horizontal ? glyph.width() + gap + text.width() : std::max(glyph.width(), text.width());
  const int blockH =
      horizontal ? std::max(glyph.height(), text.height()) : glyph.height() + gap + text.height();
  // For example, a 60-wide area with a 16-wide glyph, spacing 4 and a 30-wide caption gives blockW
  // 50, so x starts 5 pixels in. A negative margin leaves this centring in place.
  int x = rect.left() + (rect.width() - blockW) / 2;
  int y = rect.top() + (rect.height() - blockH) / 2;
  if (margin >= 0) {
    switch (layout) {
      case blGlyphLeft:
        x = rect.left() + margin;
        break;
      case blGlyphRight:
        // QRect::right() is the last pixel column, hence the +1 before the margin and the block
        // width are subtracted.
        x = rect.right() + 1 - margin - blockW;
        break;
      case blGlyphTop:
        y = rect.top() + margin;
        break;
      case blGlyphBottom:
        y = rect.bottom() + 1 - margin - blockH;
        break;
    }
  }
  QPoint glyphAt, textAt;
  switch (layout) {
    case blGlyphLeft:
      glyphAt = {x, y + (blockH - glyph.height()) / 2};
      textAt = {x + glyph.width() + gap, y + (blockH - text.height()) / 2};
      break;
    case blGlyphRight:
      textAt = {x, y + (blockH - text.height()) / 2};
      glyphAt = {x + text.width() + gap, y + (blockH - glyph.height()) / 2};
      break;
    case blGlyphTop:
      glyphAt = {x + (blockW - glyph.width()) / 2, y};
      textAt = {x + (blockW - text.width()) / 2, y + glyph.height() + gap};
      break;
    case blGlyphBottom:
      textAt = {x + (blockW - text.width()) / 2, y};
      glyphAt = {x + (blockW - glyph.width()) / 2, y + text.height() + gap};
      break;
  }
  if (!image.isNull()) painter.drawPixmap(glyphAt, image);
  if (shown.isEmpty()) return;
  auto drawText = [&](const QPoint& at, const QColor& color) {
    painter.setPen(color);
    // QPainter::drawText with a point takes the baseline, so the ascent is added to turn `at` into
    // the top of the text.
    const QPoint base(at.x(), at.y() + metrics.ascent());
    painter.drawText(base, shown);
    if (underline >= 0) {
      // The underline starts after the advance of the characters before the marked one and is as
      // wide as that character.
      const int ux = at.x() + metrics.horizontalAdvance(shown.left(underline));
      const int uw = metrics.horizontalAdvance(shown.mid(underline, 1));
      const int uy = base.y() + metrics.underlinePos();
      painter.drawLine(ux, uy, ux + uw - 1, uy);
    }
  };
  if (enabled) {
    drawText(textAt, palette.color(QPalette::ButtonText));
  } else {
    // The desktop's engraved look: a light copy one pixel down and right, the grey text above.
    drawText(textAt + QPoint(1, 1), palette.color(QPalette::Light));
    drawText(textAt, palette.color(QPalette::Disabled, QPalette::ButtonText));
  }
}

}  // namespace toolkit
