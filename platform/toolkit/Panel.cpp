/*
 * Draws a framed panel with an optional caption and keeps the panel's content margins in step with
 * its frame. The frame is made of an outer bevel, a border gap and an inner bevel, each bevel
 * `bevel_width_` pixels deep. Every setter that changes the frame goes through UpdateMargins,
 * which sets the margins, realigns the children and repaints. paintEvent then draws the same frame
 * inward ring by ring and writes the caption inside it.
 */
#include "toolkit/Panel.h"

#include <QPainter>

namespace toolkit {
namespace {

// Each pass draws a one-pixel ring and shrinks `rect` by one pixel on every side, so the caller's
// `rect` ends up inset by `width`. bvSpace insets without drawing, and bvNone leaves `rect`
// unchanged, matching the margin UpdateMargins counts for each bevel.
void DrawBevel(QPainter& painter, QRect& rect, Panel::TPanelBevel bevel, int width,
               const QPalette& palette) {
  if (bevel == Panel::bvNone) return;
  for (int i = 0; i < width; ++i) {
    // Raised bevels are light at the top and left and dark at the bottom and right; any other
    // drawn bevel swaps the two colours.
    if (bevel != Panel::bvSpace) {
      const QColor topLeft =
          bevel == Panel::bvRaised ? palette.color(QPalette::Light) : palette.color(QPalette::Dark);
      const QColor bottomRight =
          bevel == Panel::bvRaised ? palette.color(QPalette::Dark) : palette.color(QPalette::Light);
      painter.setPen(topLeft);
      painter.drawLine(rect.topLeft(), rect.topRight());
      painter.drawLine(rect.topLeft(), rect.bottomLeft());
      painter.setPen(bottomRight);
      painter.drawLine(rect.bottomLeft(), rect.bottomRight());
      painter.drawLine(rect.topRight(), rect.bottomRight());
    }
    rect.adjust(1, 1, -1, -1);
  }
}

}  // namespace

// ColorChanged and UpdateMargins run once here so that a new panel starts with its colours and
// margins applied.
Panel::Panel(Component* owner) : QFrame(BornParentWidget()), WinControl(this, owner) {
  setFocusPolicy(Qt::NoFocus);
  SetBounds(0, 0, 185, 41);
  ColorChanged();
  UpdateMargins();
}

void Panel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  update();
}

void Panel::SetBevelInner(TPanelBevel bevel) {
  bevel_inner_ = bevel;
  UpdateMargins();
}

void Panel::SetBevelOuter(TPanelBevel bevel) {
  bevel_outer_ = bevel;
  UpdateMargins();
}

void Panel::SetBevelWidth(int width) {
  // The width is kept at one or more.
  bevel_width_ = std::max(1, width);
  UpdateMargins();
}

void Panel::SetBorderWidth(int width) {
  border_width_ = std::max(0, width);
  UpdateMargins();
}

void Panel::UpdateMargins() {
  // Aligned children fill the area inside the bevels and the border.
  int margin = border_width_;
  // With a border of 3, a bevel width of 2 and both bevels drawn, the margin is 3 + 2 + 2 = 7 on
  // each side.
  if (bevel_outer_ != bvNone) margin += bevel_width_;
  if (bevel_inner_ != bvNone) margin += bevel_width_;
  setContentsMargins(margin, margin, margin, margin);
  AlignControls();
  update();
}

void Panel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect rect = this->rect().adjusted(0, 0, -1, -1);
  DrawBevel(painter, rect, bevel_outer_, bevel_width_, palette());
  // The border is a gap between the two bevels, and DrawBevel has already moved `rect` inside the
  // outer bevel.
  rect.adjust(border_width_, border_width_, -border_width_, -border_width_);
  DrawBevel(painter, rect, bevel_inner_, bevel_width_, palette());
  if (Caption().empty()) return;
  Qt::Alignment flags = Qt::AlignVCenter;
  switch (alignment_) {
    case taLeftJustify:
      flags |= Qt::AlignLeft;
      break;
    case taRightJustify:
      flags |= Qt::AlignRight;
      break;
    case taCenter:
      flags |= Qt::AlignHCenter;
      break;
  }
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  // The caption is drawn in the rectangle left inside both bevels and the border, and is always
  // centred vertically.
  painter.drawText(rect, static_cast<int>(flags), ToScreen(Caption()));
}

TOOLKIT_REGISTER_CLASS(Panel, "TPanel");

}  // namespace toolkit
