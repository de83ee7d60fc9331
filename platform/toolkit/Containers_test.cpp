// Group box, splitter, image list and bitmap: what they add to the controls they hold or show.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "toolkit/Bitmap.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/GroupBox.h"
#include "toolkit/ImageList.h"
#include "toolkit/Label.h"
#include "toolkit/Memo.h"
#include "toolkit/Panel.h"
#include "toolkit/Properties.h"
#include "toolkit/RadioButton.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/Splitter.h"

namespace toolkit {
namespace {

class SplitWindow : public Form {
  Q_OBJECT
 public:
  explicit SplitWindow(Component* owner) : Form(owner) {
    SetBounds(0, 0, 400, 300);
    left = new Panel(this);
    left->SetParent(this);
    left->SetBounds(0, 0, 150, 10);
    left->SetAlign(alLeft);
    splitter = new Splitter(this);
    splitter->SetParent(this);
    splitter->SetLeft(150);
    rest = new Panel(this);
    rest->SetParent(this);
    rest->SetAlign(alClient);
    SetMethodPropOf(splitter, "OnMoved", FindMethod(this, "Moved"));
  }
  void Moved(Component*) { log.push_back("moved to " + std::to_string(left->Width())); }
  void LimitTo200(Component*, int& size, bool& accept) {
    if (size > 200) size = 200;
    accept = size != 100;
  }
  Panel* left;
  Splitter* splitter;
  Panel* rest;
  std::vector<std::string> log;
};

const auto published = Publish<SplitWindow>()
                           .Handler("Moved", &SplitWindow::Moved)
                           .Handler("LimitTo200", &SplitWindow::LimitTo200);

TEST(SplitterTest, ResizesTheControlBeforeIt) {
  SplitWindow window(nullptr);
  EXPECT_EQ(window.splitter->Width(), 3);
  EXPECT_EQ(window.splitter->Cursor(), crHSplit);
  EXPECT_EQ(window.splitter->ResizeControl(), window.left);
  EXPECT_TRUE(window.splitter->MoveBy(30));
  EXPECT_EQ(window.left->Width(), 180);
  EXPECT_EQ(window.splitter->Left(), 180);
  EXPECT_EQ(window.rest->Left(), 183);
  // MinSize for the control and for what is left beside it.
  window.splitter->MoveBy(-500);
  EXPECT_EQ(window.left->Width(), 30);
  window.splitter->MoveBy(1000);
  EXPECT_EQ(window.left->Width(), 400 - 3 - 30);
  // OnCanResize may change the size or refuse it.
  SetMethodPropOf(window.splitter, "OnCanResize", FindMethod(&window, "LimitTo200"));
  window.splitter->MoveBy(-100);
  EXPECT_EQ(window.left->Width(), 200);
  EXPECT_FALSE(window.splitter->MoveBy(-100));
  EXPECT_EQ(window.left->Width(), 200);
}

TEST(SplitterTest, DraggingMovesAndReportsOnRelease) {
  SplitWindow window(nullptr);
  window.Show();
  QTest::mousePress(window.splitter, Qt::LeftButton, {}, QPoint(1, 50));
  QMouseEvent move(QEvent::MouseMove, QPointF(21, 50),
                   window.splitter->mapToGlobal(QPointF(21, 50)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(window.splitter, &move);
  EXPECT_EQ(window.left->Width(), 170);
  EXPECT_TRUE(window.log.empty());
  QTest::mouseRelease(window.splitter, Qt::LeftButton, {}, QPoint(1, 50));
  EXPECT_EQ(window.log, (std::vector<std::string>{"moved to 170"}));
}

TEST(SplitterTest, TopSplittersResizeHeights) {
  Form form(nullptr);
  form.SetBounds(0, 0, 300, 300);
  auto* top = new Panel(&form);
  top->SetParent(&form);
  top->SetBounds(0, 0, 10, 100);
  top->SetAlign(Control::alTop);
  auto* splitter = new Splitter(&form);
  splitter->SetParent(&form);
  splitter->SetAlign(Control::alTop);
  splitter->SetBounds(0, 100, 300, 3);
  EXPECT_EQ(splitter->Cursor(), crVSplit);
  EXPECT_EQ(splitter->ResizeControl(), top);
  splitter->MoveBy(20);
  EXPECT_EQ(top->Height(), 120);
}

TEST(GroupBoxTest, CaptionAndChildren) {
  Form form(nullptr);
  form.SetBounds(0, 0, 300, 300);
  auto* group = new GroupBox(&form);
  group->SetParent(&form);
  SetStrPropOf(group, "Caption", "Run mode");
  EXPECT_EQ(group->title().toStdString(), "Run mode");
  EXPECT_EQ(group->Width(), 185);
  auto* radio = new RadioButton(&form);
  radio->SetParent(group);
  radio->SetBounds(12, 20, 100, 17);
  EXPECT_EQ(radio->Parent(), group);
  EXPECT_EQ(radio->Widget()->parentWidget(), group);
  auto* filler = new Panel(&form);
  filler->SetParent(group);
  filler->SetAlign(Control::alClient);
  EXPECT_GT(filler->Top(), 0) << "aligned children keep below the caption";
  EXPECT_FALSE(group->TabStop());
}

TEST(ImageListTest, PicturesBecomeImagesOfOneSize) {
  Form form(nullptr);
  auto* images = new ImageList(&form);
  SetOrdPropOf(images, "Width", 18);
  SetOrdPropOf(images, "Height", 18);
  Picture strip(54, 18, 0xFF00FF);  // three images side by side
  strip.FillRect(18, 0, 18, 18, 0x00FF00);
  EXPECT_EQ(images->Add(strip), 0);
  EXPECT_EQ(GetOrdPropOf(images, "Count"), 3);
  EXPECT_EQ(images->GetPicture(1).Pixel(5, 5), 0x00FF00);
  EXPECT_EQ(images->GetPicture(1).Width(), 18);
  // Another size is scaled; a mask colour given is the image's transparent colour.
  EXPECT_EQ(images->AddMasked(Picture(9, 9, 0x0000FF), TColor(0x0000FF)), 3);
  EXPECT_EQ(images->GetPicture(3).Width(), 18);
  EXPECT_EQ(images->GetPicture(3).TransparentColor(), 0x0000FF);
  EXPECT_EQ(qAlpha(images->Pixmap(3).toImage().pixel(4, 4)), 0);
  EXPECT_TRUE(images->GetPicture(9).IsEmpty());
  images->Delete(0);
  EXPECT_EQ(images->GetPicture(0).Pixel(5, 5), 0x00FF00);
  EXPECT_THROW(images->Delete(7), Error);
  images->SetWidth(16);  // a new size empties the list
  EXPECT_EQ(images->Count(), 0);
}

TEST(BitmapTest, DataAndProperties) {
  Bitmap bitmap;
  EXPECT_TRUE(GetOrdPropOf(&bitmap, "Empty"));
  EXPECT_EQ(bitmap.Data(), "");
  Picture picture(3, 2, 0x123456);
  bitmap.Assign(picture);
  EXPECT_EQ(GetOrdPropOf(&bitmap, "Width"), 3);
  EXPECT_EQ(GetOrdPropOf(&bitmap, "TransparentColor"), 0x123456);
  const std::string hex = GetStrPropOf(&bitmap, "Data");
  EXPECT_EQ(hex.substr(0, 4), "424D");
  Bitmap copy;
  SetStrPropOf(&copy, "Data", hex);
  EXPECT_TRUE(copy.GetPicture() == picture);
  EXPECT_FALSE(TrySetPropertyPath(&copy, "Data", automation::Variant("42 4D 00")));
  EXPECT_TRUE(copy.GetPicture() == picture) << "unreadable data leaves the picture as it was";
  SetStrPropOf(&copy, "Data", "");
  EXPECT_TRUE(copy.Empty());
}

// A control of class T owned by `form`, put on `parent` at the given bounds.
template <class T>
T* Place(Form& form, WinControl* parent, int left, int top, int width, int height) {
  auto* control = new T(&form);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

// A panel whose colour is the one it inherits shows it through the inherited palette (the widgets
// in it then share that palette); when the parent's colour changes, or the panel moves to a
// parent of another colour, it keeps its own, while a label with ParentColor follows.
TEST(PanelColours, AColourShownThroughTheParentsPaletteStaysWhenTheParentsColourChanges) {
  Form form(nullptr);
  form.SetBounds(0, 0, 200, 150);
  auto* outer = Place<Panel>(form, &form, 10, 10, 180, 130);
  auto* inner = Place<Panel>(form, outer, 10, 10, 60, 60);
  auto* label = new Label(&form);
  label->SetParent(outer);
  label->SetAutoSize(false);
  label->SetBounds(100, 60, 40, 20);
  const QString face = ToQColor(clBtnFace).name(), white = ToQColor(clWhite).name(),
                red = ToQColor(clRed).name();
  auto pixel = [&](int x, int y) { return form.grab().toImage().pixelColor(x, y).name(); };
  // Points of the window (x, y): the window's margin, the outer panel, the inner one, the label.
  auto colours = [&] {
    return QStringList{pixel(195, 145), pixel(150, 30), pixel(50, 50), pixel(130, 80)};
  };

  EXPECT_FALSE(outer->testAttribute(Qt::WA_SetPalette)) << "no palette of its own";
  EXPECT_FALSE(inner->testAttribute(Qt::WA_SetPalette)) << "no palette of its own";
  EXPECT_EQ(colours(), (QStringList{face, face, face, face}));

  form.SetColor(clWhite);
  EXPECT_EQ(colours(), (QStringList{white, face, face, face}))
      << "the panels keep their colour, the label follows its panel";

  outer->SetColor(clRed);
  EXPECT_EQ(colours(), (QStringList{white, red, face, red}));

  // Born on the inner panel, whose colour it has, then moved onto the red one: it stays.
  auto* moved = new Panel(&form);
  moved->SetParent(inner);
  EXPECT_FALSE(moved->testAttribute(Qt::WA_SetPalette));
  moved->SetParent(outer);
  moved->SetBounds(120, 90, 40, 30);
  EXPECT_EQ(pixel(150, 115), face);

  // Back to the colour it inherits: shown the same, through a palette of its own or not.
  outer->SetColor(clBtnFace);
  form.SetColor(clBtnFace);
  EXPECT_EQ(colours(), (QStringList{face, face, face, face}));
}

// Edits show their field in their colour, enabled or not; an edit in clWindow gets that colour
// from the palette it inherits until it is disabled, which Qt's styles would show in the
// window's colour instead.
TEST(PanelColours, EditsKeepTheirFieldColourWhenDisabled) {
  Form form(nullptr);
  form.SetBounds(0, 0, 320, 200);
  auto* panel = Place<Panel>(form, &form, 0, 100, 320, 100);
  auto* edit = Place<Edit>(form, &form, 10, 10, 90, 22);
  auto* spin = Place<SpinEdit>(form, &form, 110, 10, 90, 22);
  auto* memo = Place<Memo>(form, &form, 210, 10, 90, 60);
  auto* combo = Place<ComboBox>(form, &form, 10, 50, 90, 22);
  auto* moved = Place<Edit>(form, &form, 10, 10, 90, 22);
  const QString window = ToQColor(clWindow).name(), yellow = ToQColor(clYellow).name();
  ASSERT_NE(window, ToQColor(clBtnFace).name());
  auto pixel = [&](int x, int y) { return form.grab().toImage().pixelColor(x, y).name(); };
  // A point inside the field of each (edit, spin edit, memo, combo box) and of the moved edit.
  auto fields = [&] {
    return QStringList{pixel(85, 28), pixel(115, 28), pixel(290, 60), pixel(14, 54),
                       pixel(85, 128)}
        .join(' ')
        .toStdString();
  };

  moved->SetParent(panel);
  EXPECT_EQ(fields(), (QStringList{window, window, window, window, window}.join(' ').toStdString()));
  EXPECT_FALSE(edit->testAttribute(Qt::WA_SetPalette)) << "the inherited base shows clWindow";

  for (Control* control : std::initializer_list<Control*>{edit, spin, memo, combo})
    control->SetEnabled(false);
  panel->SetEnabled(false);
  EXPECT_FALSE(moved->isEnabled());
  EXPECT_EQ(fields(), (QStringList{window, window, window, window, window}.join(' ').toStdString()))
      << "disabled, directly or through the parent";

  edit->SetColor(clYellow);
  spin->SetEnabled(true);
  spin->SetColor(clYellow);
  spin->SetColor(clWindow);
  EXPECT_EQ(fields(), (QStringList{yellow, window, window, window, window}.join(' ').toStdString()));
}

// Controls put on their parents before the window shows appear with it, unless hidden; hidden
// and shown again, hidden before they have a parent, moved, or put on a window already shown, each
// shows as its own flag and its parents' say.
TEST(ChildVisibility, ControlsShowAsTheirOwnFlagAndTheirParentsSay) {
  Form form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* left = Place<Panel>(form, &form, 0, 0, 150, 200);
  auto* right = Place<Panel>(form, &form, 150, 0, 150, 200);
  auto* plain = Place<Edit>(form, left, 10, 10, 100, 22);
  auto* hidden = Place<Edit>(form, left, 10, 40, 100, 22);
  hidden->SetVisible(false);
  auto* again = Place<Edit>(form, left, 10, 70, 100, 22);
  again->Hide();
  again->Show();
  auto* hiddenFirst = new Edit(&form);
  hiddenFirst->SetVisible(false);
  hiddenFirst->SetParent(left);
  auto* moved = Place<Edit>(form, left, 10, 100, 100, 22);
  moved->SetParent(right);
  auto* hiddenMoved = Place<Edit>(form, left, 10, 130, 100, 22);
  hiddenMoved->Hide();
  hiddenMoved->SetParent(right);
  auto visible = [](std::initializer_list<Control*> controls) {
    std::string flags;
    for (Control* c : controls) flags += c->Widget()->isVisible() ? 'Y' : 'n';
    return flags;
  };

  form.Show();
  EXPECT_EQ(visible({plain, hidden, again, hiddenFirst, moved, hiddenMoved}), "YnYnYn");

  auto* late = Place<Edit>(form, right, 10, 10, 100, 22);
  plain->SetParent(right);
  hidden->Show();
  again->Hide();
  EXPECT_EQ(visible({late, plain, hidden, again}), "YYYn") << "on a window shown";

  right->Hide();
  EXPECT_EQ(visible({late, plain, moved, hidden}), "nnnY");
  EXPECT_TRUE(late->Visible()) << "the flag is the control's own";
  right->Show();
  EXPECT_EQ(visible({late, plain, moved, hidden, hiddenMoved}), "YYYYn");
}

}  // namespace
}  // namespace toolkit

#include "Containers_test.moc"
