// Owner drawing through the canvas: a paint box's OnPaint, a custom control's accelerator, the
// page control's OnDrawTab, the grids' OnDrawCell and the radio button's drawing and check hooks.
// A window of owner-drawn controls is saved under the build folder to be looked at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <set>
#include <stdexcept>

#include "os/CodePage.h"
#include "toolkit/CustomControl.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Form.h"
#include "toolkit/PageControl.h"
#include "toolkit/Properties.h"
#include "toolkit/RadioButton.h"
#include "toolkit/StringGrid.h"
#include "toolkit/WindowPicture.h"

namespace toolkit {
namespace {

// Converts UTF-8 text to GBK bytes through wide characters. The captions and canvas text in this
// file are passed in this form.
std::string Gbk(const char* utf8) {
  return os::WideToAnsi(os::Utf8ToWide(utf8), os::CP_GBK);
}

// Renders a control into a white RGB32 image of the control's size, so pixels left unpainted stay
// white. The tests read their handlers' records right after it returns.
QImage Render(Control* control) {
  QImage image(control->Width(), control->Height(), QImage::Format_RGB32);
  image.fill(Qt::white);
  control->Widget()->render(&image);
  return image;
}

// Reads one pixel as a QColor to compare with Qt's named colours.
QColor At(const QImage& image, int x, int y) {
  return QColor(image.pixel(x, y));
}

// Uses integer halves: a rect with Left 10 and Right 21 gives x = 15.
QColor Center(const QImage& image, const TRect& r) {
  return At(image, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// A window whose handlers draw and record what they were given.
class DrawWindow : public Form {
  Q_OBJECT
 public:
  explicit DrawWindow(Component* owner) : Form(owner) {
    SetName("frmDraw");
    SetBounds(0, 0, 420, 320);
  }
  // Creates a control with the window as owner and parent and sets its bounds in one call.
  template <class T>
  T* Make(const char* name, int left, int top, int width, int height) {
    auto* control = new T(this);
    control->SetName(name);
    control->SetParent(this);
    control->SetBounds(left, top, width, height);
    return control;
  }
  // Looks up a published handler by name on this window and stores it in the control's event
  // property.
  void Bind(Persistent* control, const char* event, const char* handler) {
    SetMethodPropOf(control, event, FindMethod(this, handler));
  }
  // Keyboard tests need an active window before sending Alt keys. A failing ASSERT_TRUE here
  // returns only from Activate; the calling test goes on.
  void Activate() {
    Show();
    QApplication::setActiveWindow(this);
    ASSERT_TRUE(QTest::qWaitForWindowActive(this));
  }

  // Records the brush colour, font name and clip rect as the canvas has them on entry. It then
  // fills the whole box with that starting brush and paints a red square at Rect(10, 10, 20, 20).
  void BoxPaint(Component* sender) {
    auto* box = dynamic_cast<PaintBox*>(sender);
    toolkit::Canvas* canvas = box->Canvas();
    startBrush = canvas->Brush()->Color();
    startFont = canvas->Font()->Name();
    clip = canvas->ClipRect();
    canvas->FillRect(Bounds(0, 0, box->Width(), box->Height()));
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(Rect(10, 10, 20, 20));
  }
  // Throws a toolkit Error in the middle of a paint.
  void BoxPaintFails(Component*) { throw Error("no ink"); }
  // Records every call and fills tab 1 red and any other tab blue.
  void TabDraw(Component* sender, int tab, const TRect& rect, bool active) {
    auto* pages = dynamic_cast<PageControl*>(sender);
    tabs.push_back({tab, rect, active});
    pages->Canvas()->Brush()->SetColor(tab == 1 ? clRed : clBlue);
    pages->Canvas()->FillRect(rect);
  }
  // Records every call. Cell (2, 2) gets a red fill far larger than the grid, to test clipping.
  // Cells (1, 2), (2, 0) and (0, 1) are filled blue: a body cell, a header-row cell and a
  // header-column cell.
  void CellDraw(Component* sender, int col, int row, const TRect& rect, GridDrawState state) {
    auto* grid = dynamic_cast<DrawGrid*>(sender);
    cells.push_back({col, row, rect, state});
    toolkit::Canvas* canvas = grid->Canvas();
    if (col == 2 && row == 2) {
      // Far beyond the cell: the drawing stays inside it.
      canvas->Brush()->SetColor(clRed);
      canvas->FillRect(Rect(-1000, -1000, 1000, 1000));
    } else if ((col == 1 && row == 2) || (col == 2 && row == 0) || (col == 0 && row == 1)) {
      canvas->Brush()->SetColor(clBlue);
      canvas->FillRect(rect);
    }
  }

  // The arguments of one OnDrawTab call.
  struct Tab {
    int index;
    TRect rect;
    bool active;
  };
  // The arguments of one OnDrawCell call.
  struct Cell {
    int col, row;
    TRect rect;
    GridDrawState state;
  };
  // Starts at clNone, so a paint that never ran shows up as a mismatch with clYellow.
  TColor startBrush = clNone;
  std::string startFont;
  TRect clip;
  std::vector<Tab> tabs;
  std::vector<Cell> cells;
};

const auto published = Publish<DrawWindow>()
                           .Handler("BoxPaint", &DrawWindow::BoxPaint)
                           .Handler("BoxPaintFails", &DrawWindow::BoxPaintFails)
                           .Handler("TabDraw", &DrawWindow::TabDraw)
                           .Handler("CellDraw", &DrawWindow::CellDraw);

// Each test gets a fresh DrawWindow, freed in TearDown.
class OwnerDrawTest : public testing::Test {
 protected:
  void SetUp() override { window = new DrawWindow(nullptr); }
  void TearDown() override { Free(window); }
  DrawWindow* window;
};

// ---- Paint box and custom controls ----

TEST_F(OwnerDrawTest, PaintBoxDrawsThroughItsHandler) {
  auto* box = window->Make<PaintBox>("pbChart", 10, 10, 60, 40);
  // A temporary box with no owner shows the default width of 105.
  EXPECT_EQ(PaintBox(nullptr).Width(), 105);
  // The colour is set by its name string through the property system.
  SetPropValue(box, "Color", automation::Variant(std::string("clYellow")));
  window->Bind(box, "OnPaint", "BoxPaint");
  const QImage image = Render(box);
  // The canvas starts with the box's colour and font and covers the whole box.
  EXPECT_EQ(window->startBrush, clYellow);
  EXPECT_EQ(window->startFont, box->Font()->Name());
  EXPECT_EQ(window->clip, Rect(0, 0, 60, 40));
  // (2, 2) lies outside the red square, so it shows the fill made with the starting brush.
  EXPECT_EQ(At(image, 2, 2), QColor(Qt::yellow));
  EXPECT_EQ(At(image, 15, 15), QColor(Qt::red));
  // The square Rect(10, 10, 20, 20) colours (15, 15) but not (20, 20), so Right and Bottom are
  // excluded.
  EXPECT_EQ(At(image, 20, 20), QColor(Qt::yellow)) << "Right and Bottom lie outside";
  // Outside a paint the canvas draws nothing, and a box never takes the focus.
  EXPECT_FALSE(box->Canvas()->Drawing());
  // No bit of Qt::TabFocus is set in the widget's focus policy.
  EXPECT_FALSE(box->Widget()->focusPolicy() & Qt::TabFocus);
  EXPECT_TRUE(IsComponentClass("TPaintBox"));
}

TEST_F(OwnerDrawTest, AFailingPaintHandlerShowsTheErrorAndLeavesTheCanvasFree) {
  // Collects the dialogs shown while it lives, so the error message can be read back.
  ScriptedDialogRunner dialogs;
  auto* box = window->Make<PaintBox>("pbChart", 10, 10, 60, 40);
  window->Bind(box, "OnPaint", "BoxPaintFails");
  Render(box);
  // The exception thrown by the handler becomes exactly one dialog carrying its message.
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Text, "no ink");
  // After the exception the canvas is no longer in a drawing state.
  EXPECT_FALSE(box->Canvas()->Drawing());
  // The next paint draws again.
  window->Bind(box, "OnPaint", "BoxPaint");
  EXPECT_EQ(At(Render(box), 15, 15), QColor(Qt::red));
}

// A custom control that records the accelerators it is sent.
class AccelControl : public CustomControl {
 public:
  explicit AccelControl(Component* owner) : CustomControl(owner) {}
  // CM_DIALOGCHAR messages are recorded with their WParam and marked handled by Result = 1,
  // without reaching the base class. All other messages go to CustomControl::WndProc.
  void WndProc(Message& message) override {
    if (message.Msg == CM_DIALOGCHAR) {
      keys.push_back(static_cast<int>(message.WParam));
      message.Result = 1;
      return;
    }
    CustomControl::WndProc(message);
  }
  std::vector<int> keys;
};

TEST_F(OwnerDrawTest, TheCaptionsAcceleratorReachesWndProc) {
  auto* control = window->Make<AccelControl>("ctlGo", 10, 10, 80, 20);
  // The ampersand makes G the caption's accelerator.
  control->SetTextValue("&Go");
  window->Activate();
  QTest::keyClick(window, Qt::Key_G, Qt::AltModifier);
  EXPECT_EQ(control->keys, (std::vector<int>{'G'}));
  // A new caption takes its own accelerator; the old one is free again.
  control->SetTextValue("&Run");
  // After the caption becomes "&Run", Alt+G records nothing and Alt+R records 'R', so the list is
  // only G then R.
  QTest::keyClick(window, Qt::Key_G, Qt::AltModifier);
  QTest::keyClick(window, Qt::Key_R, Qt::AltModifier);
  EXPECT_EQ(control->keys, (std::vector<int>{'G', 'R'}));
}

// ---- Page control ----

TEST_F(OwnerDrawTest, OwnerDrawnTabsGoThroughOnDrawTab) {
  auto* pages = window->Make<PageControl>("pgMain", 0, 0, 300, 150);
  std::vector<TabSheet*> sheets;
  // Four pages are added. "Hidden" at index 1 is made invisible, so the tabs are One = 0, Two = 1,
  // Three = 2.
  for (const char* caption : {"One", "Hidden", "Two", "Three"}) {
    auto* page = new TabSheet(window);
    page->SetCaption(caption);
    page->SetPageControl(pages);
    sheets.push_back(page);
  }
  sheets[1]->SetTabVisible(false);
  // The active page "Two" is tab 1, so only the call for tab 1 must have active set.
  pages->SetActivePage(sheets[2]);
  window->Bind(pages, "OnDrawTab", "TabDraw");

  // Rendered once without OwnerDraw: the handler must not run.
  Render(pages);
  EXPECT_TRUE(window->tabs.empty()) << "without OwnerDraw the style draws the tabs";

  SetPropValue(pages, "OwnerDraw", automation::Variant(true));
  const QImage image = Render(pages);
  // Only the three visible tabs are drawn, in index order.
  ASSERT_EQ(window->tabs.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(window->tabs[i].index, i);
    EXPECT_EQ(window->tabs[i].rect, pages->TabRect(i)) << i;
    EXPECT_FALSE(window->tabs[i].rect.IsEmpty());
    EXPECT_EQ(window->tabs[i].active, i == 1) << i;
  }
  // The handler draws in the control's coordinates.
  EXPECT_EQ(Center(image, pages->TabRect(1)), QColor(Qt::red));
  EXPECT_EQ(Center(image, pages->TabRect(0)), QColor(Qt::blue));
  // An index outside 0 to 2, such as 3 or -1, gives an empty TRect.
  EXPECT_EQ(pages->TabRect(3), TRect{});
  EXPECT_EQ(pages->TabRect(-1), TRect{});
}

TEST_F(OwnerDrawTest, OwnerDrawnTabsWithoutAHandlerShowColourAndCaption) {
  auto* pages = window->Make<PageControl>("pgMain", 0, 0, 300, 150);
  auto* page = new TabSheet(window);
  page->SetCaption("Options");
  page->SetPageControl(pages);
  // OwnerDraw is on but no OnDrawTab is bound, so the tab shows the control's colour.
  pages->SetColor(clYellow);
  pages->SetOwnerDraw(true);
  const QImage image = Render(pages);
  const TRect tab = pages->TabRect(0);
  EXPECT_EQ(At(image, tab.Left + 1, tab.Top + 1), QColor(Qt::yellow));
  // The caption is drawn across the middle of the tab.
  int dark = 0;
  for (int x = tab.Left; x < tab.Right; ++x) {
    for (int y = tab.Top; y < tab.Bottom; ++y) dark += At(image, x, y).lightness() < 128;
  }
  EXPECT_GT(dark, 5);
}

// ---- Grids ----

TEST_F(OwnerDrawTest, OnDrawCellDrawsEveryShownCellInsideIt) {
  auto* grid = window->Make<StringGrid>("grData", 0, 0, 300, 120);
  grid->SetColCount(3);
  grid->SetRowCount(3);
  window->Bind(grid, "OnDrawCell", "CellDraw");
  // The gdFocused and gdSelected checks below rely on the window being active and the grid
  // focused.
  window->Activate();
  grid->SetFocus();
  const QImage image = Render(grid);

  std::set<std::pair<int, int>> seen;
  for (const auto& cell : window->cells) {
    seen.insert({cell.col, cell.row});
    EXPECT_EQ(cell.rect, grid->CellRect(cell.col, cell.row)) << cell.col << "," << cell.row;
    // Row 0 and column 0 are fixed here, so gdFixed must be set exactly for them.
    const bool fixed = cell.col == 0 || cell.row == 0;
    EXPECT_EQ((cell.state & gdFixed) != 0, fixed) << cell.col << "," << cell.row;
    // (1, 1) is the current cell, so it alone is focused, and it is also selected.
    const bool current = cell.col == 1 && cell.row == 1;
    EXPECT_EQ((cell.state & gdFocused) != 0, current) << cell.col << "," << cell.row;
    if (current) {
      EXPECT_TRUE(cell.state & gdSelected);
    }
  }
  // Every cell but the corner where the header row and column meet.
  EXPECT_EQ(seen, (std::set<std::pair<int, int>>{
                      {1, 0}, {2, 0}, {0, 1}, {0, 2}, {1, 1}, {2, 1}, {1, 2}, {2, 2}}));
  // The corner cell and the out-of-range column 3 both give an empty TRect.
  EXPECT_EQ(grid->CellRect(0, 0), TRect{});
  EXPECT_EQ(grid->CellRect(3, 1), TRect{});

  // Cells and headers are drawn where CellRect says, and a cell's drawing stays in the cell.
  EXPECT_EQ(Center(image, grid->CellRect(1, 2)), QColor(Qt::blue));
  EXPECT_EQ(Center(image, grid->CellRect(2, 0)), QColor(Qt::blue));
  EXPECT_EQ(Center(image, grid->CellRect(0, 1)), QColor(Qt::blue));
  EXPECT_EQ(Center(image, grid->CellRect(2, 2)), QColor(Qt::red));
  // The red fill of (2, 2) stays in its own cell: (2, 1) above it, (1, 2) beside it and a pixel 2
  // below its bottom are not red.
  EXPECT_NE(Center(image, grid->CellRect(2, 1)), QColor(Qt::red));
  EXPECT_NE(Center(image, grid->CellRect(1, 2)), QColor(Qt::red));
  const TRect below = grid->CellRect(2, 2);
  EXPECT_NE(At(image, below.Left + 2, below.Bottom + 2), QColor(Qt::red));
}

TEST_F(OwnerDrawTest, WithoutDefaultDrawingACellShowsOnlyWhatIsDrawn) {
  auto* grid = window->Make<StringGrid>("grData", 0, 0, 300, 120);
  grid->SetColCount(3);
  grid->SetRowCount(3);
  // Wide glyphs give the cell plenty of dark pixels while default drawing is on.
  grid->SetCells(2, 2, "WWWW");
  // Counts pixels with lightness under 100 inside cell (2, 2).
  auto darkPixels = [&] {
    const QImage image = Render(grid);
    const TRect r = grid->CellRect(2, 2);
    int dark = 0;
    for (int x = r.Left; x < r.Right; ++x) {
      for (int y = r.Top; y < r.Bottom; ++y) dark += At(image, x, y).lightness() < 100;
    }
    return dark;
  };
  EXPECT_GT(darkPixels(), 5);
  // With DefaultDrawing off and no handler bound, the cell's text is not drawn and no OnDrawCell
  // call is recorded.
  SetPropValue(grid, "DefaultDrawing", automation::Variant(false));
  EXPECT_EQ(darkPixels(), 0);
  EXPECT_TRUE(window->cells.empty());
  // Binding the handler makes the next render call it.
  window->Bind(grid, "OnDrawCell", "CellDraw");
  darkPixels();
  EXPECT_FALSE(window->cells.empty());
}

// ---- Radio buttons ----

class HookedRadio : public RadioButton {
 public:
  // The log lives in the window; the pointer must stay valid while the button can send messages.
  HookedRadio(Component* owner, std::vector<std::string>* log) : RadioButton(owner), log_(log) {}
  // Accelerator messages are logged as "accelerator <char>" and marked handled, so the base class
  // never sees them.
  void WndProc(Message& message) override {
    if (message.Msg == CM_DIALOGCHAR) {
      log_->push_back("accelerator " + std::string(1, static_cast<char>(message.WParam)));
      message.Result = 1;
      return;
    }
    RadioButton::WndProc(message);
  }

 protected:
  // The test shows this runs before OnClick.
  void Changed() override { log_->push_back("changed " + Name()); }
  // Draws the standard button, then fills the right half red, from x = Width() / 2 to the right
  // edge.
  void Paint(toolkit::Canvas& canvas) override {
    DrawButton(canvas, false);
    canvas.Brush()->SetColor(clRed);
    canvas.FillRect(Rect(Width() / 2, 0, Width(), Height()));
  }

 private:
  std::vector<std::string>* log_;
};

class RadioWindow : public Form {
  Q_OBJECT
 public:
  explicit RadioWindow(Component* owner) : Form(owner) { SetBounds(0, 0, 300, 120); }
  void Clicked(Component* sender) { log.push_back("click " + sender->Name()); }
  // Each button shares the window's log and sends OnClick to Clicked.
  HookedRadio* Make(const char* name, int top) {
    auto* radio = new HookedRadio(this, &log);
    radio->SetName(name);
    radio->SetParent(this);
    radio->SetTop(top);
    SetMethodPropOf(radio, "OnClick", FindMethod(this, "Clicked"));
    return radio;
  }
  std::vector<std::string> log;
};

const auto radioPublished = Publish<RadioWindow>().Handler("Clicked", &RadioWindow::Clicked);

TEST(RadioButtonHooksTest, ChangedComesBeforeTheClickWhichClicksDisabledHolds) {
  RadioWindow window(nullptr);
  auto* a = window.Make("rbA", 10);
  auto* b = window.Make("rbB", 40);
  // Checking a runs Changed and then OnClick, giving two entries in that order.
  a->SetChecked(true);
  EXPECT_EQ(window.log, (std::vector<std::string>{"changed rbA", "click rbA"}));
  window.log.clear();
  // With ClicksDisabled, checking b still clears a and runs Changed, but OnClick is not logged.
  b->SetClicksDisabled(true);
  b->SetChecked(true);
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  EXPECT_EQ(window.log, (std::vector<std::string>{"changed rbB"}));
}

TEST(RadioButtonHooksTest, AcceleratorAndDrawingAreTheDerivedClasss) {
  RadioWindow window(nullptr);
  auto* a = window.Make("rbA", 10);
  a->SetCaption("&Alpha");
  window.Show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Alt+A reaches the override's CM_DIALOGCHAR branch with 'A'; neither Changed nor OnClick is
  // logged.
  QTest::keyClick(&window, Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(window.log, (std::vector<std::string>{"accelerator A"}));
  const QImage image = Render(a);
  // Near the right edge the override's red fill shows, while the top-left corner is not red.
  EXPECT_EQ(At(image, a->Width() - 2, a->Height() / 2), QColor(Qt::red));
  EXPECT_NE(At(image, 2, 2), QColor(Qt::red));
}

// ---- The picture ----

// A window of owner-drawn controls: a chart in a paint box, coloured tabs, and a grid whose cells
// show check marks and coloured amounts.
class TOwnerDrawnWindow : public Form {
  Q_OBJECT
 public:
  explicit TOwnerDrawnWindow(Component* owner) : Form(owner) {
    SetCaption(Gbk("自绘控件"));
    SetBounds(0, 0, 560, 330);
  }
  // Draws a framed chart of six bars. Bar i spans x from 20 + 36i to 44 + 36i and rises from 150 -
  // value to 150; bar 0 covers x 20 to 44, y 110 to 150. Each month label is centred in a band 6
  // pixels wider on each side, from y 152 to 170.
  void ChartPaint(Component* sender) {
    auto* box = dynamic_cast<PaintBox*>(sender);
    toolkit::Canvas& c = *box->Canvas();
    c.Brush()->SetColor(clWhite);
    c.Pen()->SetColor(clGray);
    c.Rectangle(Bounds(0, 0, box->Width(), box->Height()));
    c.Brush()->SetStyle(bsClear);
    c.Font()->SetStyle(toolkit::Font::fsBold);
    c.TextOut(8, 6, Gbk("每月退货 Returns"));
    c.Font()->SetStyle({});
    const int values[] = {40, 75, 55, 90, 30, 65};
    const char* months[] = {"1月", "2月", "3月", "4月", "5月", "6月"};
    for (int i = 0; i < 6; ++i) {
      const TRect bar = Rect(20 + i * 36, 150 - values[i], 44 + i * 36, 150);
      c.Brush()->SetColor(i % 2 ? clTeal : clNavy);
      c.Pen()->SetColor(clBlack);
      c.Rectangle(bar);
      c.Brush()->SetStyle(bsClear);
      c.TextRect(Rect(bar.Left - 6, 152, bar.Right + 6, 170), Gbk(months[i]),
                 tfCenter | tfSingleLine);
    }
    c.Pen()->SetColor(clRed);
    c.Pen()->SetWidth(2);
    // The red line starts at (32, 110), the top centre of bar 0. For i = 1 the next point is (68,
    // 150 - 75 - 10 + 8) = (68, 73); odd bars get the extra 8.
    c.MoveTo(32, 110);
    for (int i = 1; i < 6; ++i) c.LineTo(32 + i * 36, 150 - values[i] - 10 + (i % 2) * 8);
    c.Pen()->SetWidth(1);
    c.Brush()->SetColor(clYellow);
    c.Pen()->SetColor(clOlive);
    c.Ellipse(Rect(200, 30, 230, 60));
    c.Brush()->SetColor(clFuchsia);
    c.Polygon({{20, 185}, {60, 175}, {80, 200}, {40, 210}});
    c.Brush()->SetColor(clWhite);
    c.Pen()->SetStyle(psDot);
    c.Rectangle(Rect(100, 178, 240, 208));
    c.Brush()->SetStyle(bsClear);
    c.TextRect(Rect(100, 178, 240, 208), Gbk("居中 &Centred"),
               tfCenter | tfVerticalCenter | tfSingleLine);
    c.DrawFocusRect(Rect(96, 174, 244, 212));
    // A 12 by 12 picture with a nested square, drawn once at its size and once stretched to 24 by
    // 24.
    Picture stamp(12, 12, Picture::Rgb(255, 0, 255));
    stamp.FillRect(2, 2, 8, 8, Picture::Rgb(0, 160, 0));
    stamp.FillRect(4, 4, 4, 4, Picture::Rgb(255, 255, 255));
    c.Draw(250, 180, stamp);
    c.StretchDraw(Rect(250, 196, 274, 220), stamp);
  }
  // Fills the active tab navy with bold white text and the others silver with black text. The
  // caption comes from the page that PageOfTab gives for the tab index.
  void TabDraw(Component* sender, int tab, const TRect& rect, bool active) {
    auto* pages = dynamic_cast<PageControl*>(sender);
    toolkit::Canvas& c = *pages->Canvas();
    c.Brush()->SetColor(active ? clNavy : clSilver);
    c.FillRect(rect);
    c.Font()->SetColor(active ? clWhite : clBlack);
    c.Font()->SetStyle(active ? toolkit::Font::fsBold : toolkit::Font::TFontStyles());
    c.Brush()->SetStyle(bsClear);
    c.TextRect(rect, pages->PageOfTab(tab)->Caption(), tfCenter | tfVerticalCenter | tfSingleLine);
  }
  void CellDraw(Component* sender, int col, int row, const TRect& rect, GridDrawState state) {
    auto* grid = dynamic_cast<StringGrid*>(sender);
    toolkit::Canvas& c = *grid->Canvas();
    // Fixed cells get no drawing from this handler. Column 1 is not handled here either.
    if (state & gdFixed) return;
    if (col == 2) {
      c.FillRect(rect);
      // A 13-pixel box centred across the cell, 4 pixels from its top; for the 50-pixel column the
      // left offset is (50 - 13) / 2 = 18.
      const TRect box = Bounds(rect.Left + (rect.Width() - 13) / 2, rect.Top + 4, 13, 13);
      c.Brush()->SetColor(clWhite);
      c.Pen()->SetColor(clGray);
      c.Rectangle(box);
      if (grid->Cells(col, row) == "Y") {
        c.Pen()->SetColor(clGreen);
        c.Pen()->SetWidth(2);
        c.MoveTo(box.Left + 3, box.Top + 6);
        c.LineTo(box.Left + 5, box.Top + 9);
        c.LineTo(box.Left + 10, box.Top + 3);
      }
      return;
    }
    if (col == 3) {
      // An amount starting with "-" gets a tinted background and red text. Other amounts keep the
      // current brush colour and black text, right-aligned 4 pixels in from each side.
      const bool negative = grid->Cells(col, row).starts_with("-");
      c.Brush()->SetColor(negative ? TColor(0xE0E0FF) : c.Brush()->Color());
      c.FillRect(rect);
      c.Font()->SetColor(negative ? clRed : clBlack);
      c.Brush()->SetStyle(bsClear);
      c.TextRect(rect.Inflated(-4, 0), grid->Cells(col, row),
                 tfRight | tfVerticalCenter | tfSingleLine);
    }
  }
};

const auto pictureHandlers = Publish<TOwnerDrawnWindow>()
                                 .Handler("ChartPaint", &TOwnerDrawnWindow::ChartPaint)
                                 .Handler("TabDraw", &TOwnerDrawnWindow::TabDraw)
                                 .Handler("CellDraw", &TOwnerDrawnWindow::CellDraw);

TEST(OwnerDrawPicture, WindowOfOwnerDrawnControls) {
  auto* form = new TOwnerDrawnWindow(nullptr);
  auto* chart = new PaintBox(form);
  chart->SetName("pbChart");
  chart->SetParent(form);
  chart->SetBounds(8, 8, 280, 230);
  SetMethodPropOf(chart, "OnPaint", FindMethod(form, "ChartPaint"));

  auto* pages = new PageControl(form);
  pages->SetName("pgOption");
  pages->SetParent(form);
  pages->SetBounds(300, 8, 250, 100);
  // Three pages are added; index 1 is made active, so TabDraw shows it in navy.
  for (const char* caption : {"基本选项", "排程选项", "通知"}) {
    auto* page = new TabSheet(form);
    page->SetCaption(Gbk(caption));
    page->SetPageControl(pages);
  }
  pages->SetActivePageIndex(1);
  pages->SetOwnerDraw(true);
  SetMethodPropOf(pages, "OnDrawTab", FindMethod(form, "TabDraw"));

  auto* grid = new StringGrid(form);
  grid->SetName("grReturns");
  grid->SetParent(form);
  grid->SetBounds(300, 116, 250, 122);
  grid->SetColCount(4);
  grid->SetRowCount(4);
  // The column widths add up to 30 + 80 + 50 + 80 = 240, inside the grid's 250.
  grid->SetColWidths(0, 30);
  grid->SetColWidths(1, 80);
  grid->SetColWidths(2, 50);
  grid->SetColWidths(3, 80);
  const char* header[] = {"", "单号", "确认", "数量"};
  for (int c = 0; c < 4; ++c) grid->SetCells(c, 0, Gbk(header[c]));
  const char* rows[][3] = {
      {"TH01-0001", "Y", "120"}, {"TH01-0002", "N", "-35"}, {"TH01-0003", "Y", "8"}};
  // Column 0 of rows 1 to 3 is numbered 1 to 3, and columns 1 to 3 come from the table above.
  for (int r = 0; r < 3; ++r) {
    grid->SetCells(0, r + 1, std::to_string(r + 1));
    for (int c = 0; c < 3; ++c) grid->SetCells(c + 1, r + 1, rows[r][c]);
  }
  SetMethodPropOf(grid, "OnDrawCell", FindMethod(form, "CellDraw"));

  const std::string path = std::string(QZLB27_BUILD_DIR) + "/toolkit-owner-drawn.png";
  // The save is checked with EXPECT, so the form is freed even if saving fails.
  EXPECT_TRUE(SaveWindowPicture(form, path));
  Free(form);
}

}  // namespace
}  // namespace toolkit

#include "OwnerDraw_test.moc"
