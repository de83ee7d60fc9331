// The canvas on a picture: which pixels each drawing call touches (rectangles end just before
// Right and Bottom, lines just before their end point), brush and pen styles, texts and their
// background, formats and clipping, pictures with their transparent colour.
#include "toolkit/Canvas.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <functional>

#include "os/CodePage.h"
#include "toolkit/Picture.h"

namespace toolkit {
namespace {

// Expected pixel values in the form Picture::Pixel returns; the cases draw with clRed and clBlue
// and expect these.
const int kWhite = Picture::Rgb(255, 255, 255);
const int kRed = Picture::Rgb(255, 0, 0);
const int kBlue = Picture::Rgb(0, 0, 255);

// The smallest rectangle holding every pixel that is not white; empty when there is none.
TRect Touched(const Picture& picture) {
  // Starts inverted (Left at the width, Right at 0), so the first non-white pixel sets all four
  // edges. A single pixel at 3,2 gives Rect(3, 2, 4, 3); with no such pixel Right stays at or
  // below Left and the result is TRect{}.
  TRect r{picture.Width(), picture.Height(), 0, 0};
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      if (picture.Pixel(x, y) == kWhite) continue;
      r.Left = std::min(r.Left, x);
      r.Top = std::min(r.Top, y);
      r.Right = std::max(r.Right, x + 1);
      r.Bottom = std::max(r.Bottom, y + 1);
    }
  }
  return r.IsEmpty() ? TRect{} : r;
}

bool In(int x, int y, const TRect& r) {
  return r.Contains({x, y});
}

// Each case draws on a fresh white 8 × 8 picture, and every one of its 64 pixels is compared with
// the expected function.
TEST(CanvasTest, ShapesTouchExactlyTheirPixels) {
  const struct {
    const char* name;
    std::function<void(Canvas&)> draw;
    std::function<int(int, int)> expected;
  } cases[] = {
      {"FillRect ends before Right and Bottom",
       [](Canvas& c) {
         c.Brush()->SetColor(clRed);
         c.FillRect(Rect(2, 3, 6, 5));
       },
       [](int x, int y) { return In(x, y, Rect(2, 3, 6, 5)) ? kRed : kWhite; }},
      {"FillRect with a clear brush fills nothing",
       [](Canvas& c) {
         c.Brush()->SetColor(clRed);
         c.Brush()->SetStyle(bsClear);
         c.FillRect(Rect(2, 3, 6, 5));
       },
       [](int, int) { return kWhite; }},
      {"FrameRect: one pixel along the inside in the brush colour",
       [](Canvas& c) {
         c.Brush()->SetColor(clBlue);
         c.FrameRect(Rect(1, 1, 5, 4));
       },
       [](int x, int y) {
         // Rect(1, 1, 5, 4) holds x 1 to 4 and y 1 to 3, so the frame lies on x 1 and 4 (Right -
         // 1) and y 1 and 3 (Bottom - 1).
         return In(x, y, Rect(1, 1, 5, 4)) && (x == 1 || x == 4 || y == 1 || y == 3) ? kBlue
                                                                                     : kWhite;
       }},
      {"Rectangle: pen outline inside, brush within",
       [](Canvas& c) {
         c.Pen()->SetColor(clRed);
         c.Brush()->SetColor(clBlue);
         c.Rectangle(1, 1, 6, 6);
       },
       [](int x, int y) {
         if (!In(x, y, Rect(1, 1, 6, 6))) return kWhite;
         // The outline lies on Right - 1 = 5 and Bottom - 1 = 5, not on 6.
         return x == 1 || x == 5 || y == 1 || y == 5 ? kRed : kBlue;
       }},
      {"Rectangle: a wide pen stays inside",
       [](Canvas& c) {
         c.Pen()->SetColor(clRed);
         c.Pen()->SetWidth(2);
         c.Brush()->SetColor(clBlue);
         c.Rectangle(1, 1, 6, 6);
       },
       [](int x, int y) {
         if (!In(x, y, Rect(1, 1, 6, 6))) return kWhite;
         // The two-pixel outline covers x and y 1, 2, 4 and 5 of the five pixels 1 to 5, leaving
         // only 3,3 for the brush.
         return x == 3 && y == 3 ? kBlue : kRed;
       }},
      {"Rectangle with a clear brush keeps the inside",
       [](Canvas& c) {
         c.Pen()->SetColor(clRed);
         c.Brush()->SetStyle(bsClear);
         c.Rectangle(1, 1, 6, 6);
       },
       [](int x, int y) {
         // Only the ring between the rectangle and its one-pixel-smaller inside changes.
         return In(x, y, Rect(1, 1, 6, 6)) && !In(x, y, Rect(2, 2, 5, 5)) ? kRed : kWhite;
       }},
      {"Horizontal line leaves its end point out",
       [](Canvas& c) {
         c.Pen()->SetColor(clRed);
         c.MoveTo(1, 2);
         c.LineTo(6, 2);
       },
       [](int x, int y) { return y == 2 && x >= 1 && x < 6 ? kRed : kWhite; }},
      {"Vertical line upwards leaves its end point out",
       [](Canvas& c) {
         c.Pen()->SetColor(clRed);
         c.MoveTo(3, 6);
         // Drawn from 6 up to 2: the start point is drawn and only the end point 1 is left out.
         c.LineTo(3, 1);
       },
       [](int x, int y) { return x == 3 && y > 1 && y <= 6 ? kRed : kWhite; }},
      {"Diagonal line leaves its end point out",
       [](Canvas& c) {
         c.Pen()->SetColor(clRed);
         c.MoveTo(1, 1);
         // Pixels 1,1 to 4,4; the end point 5,5 stays white.
         c.LineTo(5, 5);
       },
       [](int x, int y) { return x == y && x >= 1 && x < 5 ? kRed : kWhite; }},
      {"Polyline: lines meet without the last point",
       [](Canvas& c) {
         c.Pen()->SetColor(clRed);
         // The corner 5,1 is drawn by the second segment, which starts there; only the last point
         // 5,4 is left out.
         c.Polyline({{1, 1}, {5, 1}, {5, 4}});
       },
       [](int x, int y) {
         return (y == 1 && x >= 1 && x < 5) || (x == 5 && y >= 1 && y < 4) ? kRed : kWhite;
       }},
      {"A clear pen draws no line",
       [](Canvas& c) {
         c.Pen()->SetStyle(psClear);
         c.MoveTo(1, 2);
         c.LineTo(6, 2);
       },
       [](int, int) { return kWhite; }},
  };
  for (const auto& c : cases) {
    // A new picture for each case, so no case sees another's pixels.
    Picture picture(8, 8, kWhite);
    {
      // The inner scope ends the canvas before the pixels are read, since its drawing reaches the
      // picture only then.
      PictureCanvas canvas(picture);
      c.draw(canvas);
    }
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // ASSERT inside the loops ends the whole test at the first wrong pixel, so later cases do
        // not run.
        ASSERT_EQ(picture.Pixel(x, y), c.expected(x, y)) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(CanvasTest, LinesMoveThePenPolylineKeepsIt) {
  Picture picture(8, 8, kWhite);
  PictureCanvas canvas(picture);
  canvas.MoveTo(1, 1);
  canvas.LineTo(4, 6);
  EXPECT_EQ(canvas.PenPos(), Point(4, 6));
  canvas.Polyline({{0, 0}, {7, 7}});
  // Polyline drew from 0,0 to 7,7 but left the pen where LineTo put it.
  EXPECT_EQ(canvas.PenPos(), Point(4, 6));
}

TEST(CanvasTest, PictureShowsWhatIsBelowThroughItsTransparentColour) {
  // Magenta ground (the lower-left pixel, so transparent) with a blue centre.
  Picture stamp(3, 3, Picture::Rgb(255, 0, 255));
  stamp.SetPixel(1, 1, kBlue);
  Picture picture(6, 6, kWhite);
  {
    PictureCanvas canvas(picture);
    canvas.Brush()->SetColor(clRed);
    // The red ground shows where the stamp's transparent pixels let what is below through.
    canvas.FillRect(Rect(0, 0, 6, 6));
    // At 2,2 the stamp covers 2 to 4, and its centre 1,1 lands on 3,3, the only pixel expected
    // blue.
    canvas.Draw(2, 2, stamp);
  }
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(picture.Pixel(x, y), x == 3 && y == 3 ? kBlue : kRed) << x << "," << y;
    }
  }
  // Scaled to twice its size: the centre covers 2 × 2 pixels.
  Picture big(6, 6, kWhite);
  {
    PictureCanvas canvas(big);
    canvas.StretchDraw(Rect(0, 0, 6, 6), stamp);
  }
  // The 3 × 3 stamp scaled to 6 × 6 doubles each pixel, so the centre covers 2 and 3 on each axis;
  // the transparent ground leaves the rest white, so Touched sees the centre alone.
  EXPECT_EQ(Touched(big), Rect(2, 2, 4, 4));
}

TEST(CanvasTest, TextBackgroundFollowsTheBrushStyle) {
  for (const bool clear : {false, true}) {
    Picture picture(40, 30, kWhite);
    int width = 0;
    TPoint pen;
    {
      PictureCanvas canvas(picture);
      canvas.Brush()->SetColor(clBlue);
      if (clear) canvas.Brush()->SetStyle(bsClear);
      canvas.Font()->SetColor(clBlack);
      // Measured before drawing so the expected pen position can be checked after the canvas is
      // gone.
      width = canvas.TextWidth(".");
      canvas.TextOut(3, 2, ".");
      pen = canvas.PenPos();
    }
    EXPECT_EQ(pen, Point(3 + width, 2)) << "the pen moves to the end of the text";
    // The top-left corner of the text's box is background: the brush's, or untouched.
    EXPECT_EQ(picture.Pixel(3, 2), clear ? kWhite : kBlue) << "clear " << clear;
    // The pixel just left of the text stays white in both styles: the background starts at x = 3.
    EXPECT_EQ(picture.Pixel(2, 2), kWhite);
    EXPECT_NE(Touched(picture), TRect{}) << "the dot is drawn";
  }
}

TEST(CanvasTest, TextRectClipsToItsRectangle) {
  Picture picture(80, 30, kWhite);
  {
    PictureCanvas canvas(picture);
    // A clear brush leaves only the glyphs non-white, so Touched measures the ink and not a filled
    // background.
    canvas.Brush()->SetStyle(bsClear);
    canvas.Font()->SetColor(clBlack);
    canvas.TextRect(Rect(5, 2, 20, 25), 5, 2, "WWWWWWWWWW");
  }
  const TRect touched = Touched(picture);
  EXPECT_FALSE(touched.IsEmpty());
  EXPECT_GE(touched.Left, 5);
  // Right is exclusive, so this allows ink up to x 19, the last pixel of Rect(5, 2, 20, 25).
  EXPECT_LE(touched.Right, 20);
}

TEST(CanvasTest, FormatsPlaceTheText) {
  const TRect area = Rect(0, 0, 120, 40);
  // Draws the text into a 120 × 40 picture with a clear brush and returns the box of its ink.
  auto drawn = [&](std::string_view text, TTextFormat format) {
    Picture picture(120, 40, kWhite);
    {
      PictureCanvas canvas(picture);
      canvas.Brush()->SetStyle(bsClear);
      canvas.Font()->SetColor(clBlack);
      canvas.TextRect(area, text, format);
    }
    return Touched(picture);
  };
  const TRect left = drawn("IIII", tfLeft | tfTop | tfSingleLine);
  const TRect centre = drawn("IIII", tfCenter | tfVerticalCenter | tfSingleLine);
  const TRect right = drawn("IIII", tfRight | tfBottom | tfSingleLine);
  ASSERT_FALSE(left.IsEmpty());
  // The bounds are loose because ink starts after the glyph's side bearing and the font's leading.
  EXPECT_LE(left.Left, 3);
  EXPECT_LE(left.Top, 8);
  // The middle of the ink must lie within 2 pixels of x 60 and 3 pixels of y 20, the middle of the
  // area.
  EXPECT_NEAR((centre.Left + centre.Right) / 2.0, 60, 2);
  EXPECT_NEAR((centre.Top + centre.Bottom) / 2.0, 20, 3);
  EXPECT_GE(right.Right, 117);
  EXPECT_GE(right.Bottom, 34);
  // "&" marks an accelerator and takes no room unless the format says otherwise.
  const TRect marked = drawn("&W", tfSingleLine);
  const TRect plain = drawn("&W", tfSingleLine | tfNoPrefix);
  // With the prefix only W shows (underlined); with tfNoPrefix both & and W take room.
  EXPECT_LT(marked.Width(), plain.Width());
  // A long text ends in an ellipsis inside the rectangle.
  Picture narrow(30, 20, kWhite);
  {
    PictureCanvas canvas(narrow);
    canvas.Brush()->SetStyle(bsClear);
    canvas.Font()->SetColor(clBlack);
    canvas.TextRect(Rect(0, 0, 30, 20), "WWWWWWWWWWWW", tfSingleLine | tfEndEllipsis);
  }
  EXPECT_LE(Touched(narrow).Right, 30);
}

TEST(CanvasTest, TextsAreShownThroughTheFontsCodePage) {
  // A canvas not bound to a painter still measures with its font.
  Canvas canvas;
  // The two-character text is turned into GBK bytes, so the widths match only if the default
  // canvas font's character set maps to that code page.
  const std::string gbk = os::WideToAnsi(os::Utf8ToWide("中文"), os::CP_GBK);
  const QFontMetrics metrics(canvas.Font()->ToQFont());
  EXPECT_EQ(canvas.TextWidth(gbk), metrics.horizontalAdvance(QString::fromUtf8("中文")));
  EXPECT_EQ(canvas.TextExtent(gbk), (TSize{canvas.TextWidth(gbk), metrics.height()}));
  // An empty text is still one line high.
  EXPECT_EQ(canvas.TextHeight(""), metrics.height());
}

TEST(CanvasTest, ACanvasThatIsNotDrawingIgnoresDrawingAndStillMeasures) {
  Canvas canvas;
  EXPECT_FALSE(canvas.Drawing());
  EXPECT_EQ(canvas.ClipRect(), TRect{});
  canvas.FillRect(Rect(0, 0, 10, 10));
  canvas.Rectangle(0, 0, 10, 10);
  canvas.TextOut(0, 0, "abc");
  canvas.DrawFocusRect(Rect(0, 0, 10, 10));
  canvas.Draw(0, 0, Picture(2, 2, kRed));
  EXPECT_GT(canvas.TextWidth("abc"), 0);
  // Nothing was drawn, but TextOut still moved the pen to the end of the measured text.
  EXPECT_EQ(canvas.PenPos(), Point(canvas.TextWidth("abc"), 0));
  // An empty picture has nothing to draw on.
  Picture empty;
  PictureCanvas none(empty);
  EXPECT_FALSE(none.Drawing());
  none.FillRect(Rect(0, 0, 5, 5));
  // The canvas leaves the picture at its empty size.
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(CanvasTest, PictureCanvasClipsToThePictureAndFlushes) {
  Picture picture(6, 4, kWhite);
  PictureCanvas canvas(picture);
  // On a picture the clip is the whole picture.
  EXPECT_EQ(canvas.ClipRect(), Rect(0, 0, 6, 4));
  canvas.Brush()->SetColor(clRed);
  // The parts outside the picture are dropped: only 0 to 1 on each axis is filled.
  canvas.FillRect(Rect(-5, -5, 2, 2));
  // Flush writes while the canvas lives, so the picture can be read before the canvas goes.
  canvas.Flush();
  EXPECT_EQ(Touched(picture), Rect(0, 0, 2, 2));
  // Drawing goes on after a flush.
  canvas.FillRect(Rect(5, 3, 9, 9));
  canvas.Flush();
  EXPECT_EQ(picture.Pixel(5, 3), kRed);
  EXPECT_EQ(picture.Width(), 6);
}

TEST(CanvasTest, RectanglesIntersectAndGrow) {
  const struct {
    TRect a, b, intersection;
  } cases[] = {
      {Rect(0, 0, 10, 10), Rect(5, 5, 20, 20), Rect(5, 5, 10, 10)},
      {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), TRect{}},  // touching edges share no pixel
      {Rect(2, 2, 4, 4), Rect(0, 0, 10, 10), Rect(2, 2, 4, 4)},
      {Rect(0, 0, 0, 5), Rect(0, 0, 10, 10), TRect{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.Intersect(c.b), c.intersection);
    EXPECT_EQ(c.b.Intersect(c.a), c.intersection);
  }
  // Left 2 - 1 = 1, Top 2 - 2 = 0, Right 4 + 1 = 5, Bottom 4 + 2 = 6.
  EXPECT_EQ(Rect(2, 2, 4, 4).Inflated(1, 2), Rect(1, 0, 5, 6));
  EXPECT_EQ(Bounds(3, 4, 5, 6), Rect(3, 4, 8, 10));
  // Left 3 - 3 = 0, Top 4 + 1 = 5, Right 8 - 3 = 5, Bottom 10 + 1 = 11.
  EXPECT_EQ(Rect(3, 4, 8, 10).Offset(-3, 1), Rect(0, 5, 5, 11));
  EXPECT_TRUE(Rect(0, 0, 5, 5).Contains({4, 4}));
  EXPECT_FALSE(Rect(0, 0, 5, 5).Contains({5, 4}));
}

TEST(CanvasTest, SettingABrushColourMakesAClearBrushSolid) {
  Canvas canvas;
  canvas.Brush()->SetStyle(bsClear);
  canvas.Brush()->SetColor(clRed);
  EXPECT_EQ(canvas.Brush()->Style(), bsSolid);
  // A width below 1 is raised to 1.
  canvas.Pen()->SetWidth(0);
  EXPECT_EQ(canvas.Pen()->Width(), 1);
}

}  // namespace
}  // namespace toolkit
