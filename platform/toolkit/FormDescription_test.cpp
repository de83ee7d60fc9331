/*
 * Tests window descriptions end to end, using sample window classes whose handlers are published
 * by name. They check a derived description applied over its base from the embedded resources.
 * They also check that broken texts report file, line and name, and that numbers read the same
 * under a decimal-comma locale. Further cases cover a broken embedded description failing each
 * creation, the loading state of components made by a description, fonts passed from parent to
 * control, and strings, sets and hex values. A last test saves a picture of the sample window and
 * checks its size and a painted colour.
 */
#include "toolkit/FormDescription.h"

#include <gtest/gtest.h>

#include <QImage>
#include <clocale>
#include <filesystem>

#include "os/CodePage.h"
#include "toolkit/Button.h"
#include "toolkit/CheckBox.h"
#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"
#include "toolkit/Properties.h"
#include "toolkit/WindowPicture.h"

namespace toolkit {
namespace {

// The sample window classes of testdata/forms: a base and a window derived from it.
class TSampleBase : public Form {
  Q_OBJECT
 public:
  explicit TSampleBase(Component* owner) : Form(owner) {}
  // The base Loaded runs first, and only then is btnOk looked up, once the description's
  // components exist.
  void Loaded() override {
    Form::Loaded();
    btnOk = FindComponent<Button>("btnOk");
  }
  // Each handler appends to log, so tests can tell which events fired and in what order.
  void FormCreate(Component*) { log.push_back("create"); }
  void FormShow(Component*) { log.push_back("show"); }
  void edNameExit(Component*) { log.push_back("exit"); }
  void chkDoneClick(Component*) { log.push_back("chkDone"); }
  void btnOkClick(Component* sender) { log.push_back("ok from " + sender->Name()); }

  // Null until Loaded has run.
  Button* btnOk = nullptr;
  std::vector<std::string> log;
};

// The derived window's description starts with "inherited", moves btnOk and adds btnHelp with its
// own handler.
class TSampleDerived : public TSampleBase {
  Q_OBJECT
 public:
  explicit TSampleDerived(Component* owner) : TSampleBase(owner) {}
  void btnHelpClick(Component*) { log.push_back("help"); }
};

class TBrokenWindow : public Form {
  Q_OBJECT
 public:
  explicit TBrokenWindow(Component* owner) : Form(owner) {}
};

// Published at namespace scope, so the handler names are known before any test loads a description
// that uses them.
const auto base_handlers = Publish<TSampleBase>()
                               .Handler("FormCreate", &TSampleBase::FormCreate)
                               .Handler("FormShow", &TSampleBase::FormShow)
                               .Handler("edNameExit", &TSampleBase::edNameExit)
                               .Handler("chkDoneClick", &TSampleBase::chkDoneClick)
                               .Handler("btnOkClick", &TSampleBase::btnOkClick);
const auto derived_handlers =
    Publish<TSampleDerived>().Handler("btnHelpClick", &TSampleDerived::btnHelpClick);

// Expected texts are converted to GBK the same way Reader converts string tokens, so they compare
// byte for byte.
std::string Gbk(const char* utf8) {
  return os::WideToAnsi(os::Utf8ToWide(utf8), os::CP_GBK);
}

// CreateForm applies the base description and then the derived one, so each value checked here
// comes from whichever description set it last.
TEST(FormDescriptionTest, InheritedDescriptionLoadsIntoComponentsAndPositions) {
  std::unique_ptr<TSampleDerived, FreeDeleter> form(CreateForm<TSampleDerived>(nullptr));
  EXPECT_EQ(form->Name(), "frmSample");
  EXPECT_EQ(form->Caption(), Gbk("派生窗口"));
  EXPECT_EQ(form->Width(), 360);
  EXPECT_EQ(form->Height(), 240);
  EXPECT_TRUE(form->KeyPreview());
  EXPECT_EQ(form->Position(), Form::poScreenCenter);
  // Set values come back in the same "[a,b]" form that Reader builds.
  EXPECT_EQ(GetSetPropOf(form.get(), "BorderIcons"), "[biSystemMenu,biMaximize]");

  std::vector<std::string> names;
  for (Component* c : form->ComponentList()) names.push_back(c->Name() + ":" + c->ClassName());
  // Components are listed in the order they were made: the base's first, then the derived window's
  // btnHelp and pnlInfo.
  EXPECT_EQ(names, (std::vector<std::string>{"lblName:TLabel", "edName:TEdit", "chkDone:TCheckBox",
                                             "Panel1:TPanel", "btnOk:TButton", "btnCancel:TButton",
                                             "btnHelp:TButton", "pnlInfo:TPanel"}));

  struct {
    const char* name;
    int left, top, width, height;
  } bounds[] = {
      {"edName", 80, 16, 150, 21},    // width changed by the derived window
      {"Panel1", 0, 197, 360, 43},    // aligned to the bottom of the taller window
      {"btnOk", 100, 9, 75, 25},      // moved by the derived window, inside Panel1
      {"btnCancel", 272, 9, 75, 25},  // as the base placed it
      {"btnHelp", 10, 9, 75, 25},     // added by the derived window
      {"pnlInfo", 16, 80, 320, 60},
  };
  for (const auto& b : bounds) {
    auto* c = form->FindComponent<Control>(b.name);
    ASSERT_NE(c, nullptr) << b.name;
    EXPECT_EQ(c->Left(), b.left) << b.name;
    EXPECT_EQ(c->Top(), b.top) << b.name;
    EXPECT_EQ(c->Width(), b.width) << b.name;
    EXPECT_EQ(c->Height(), b.height) << b.name;
  }

  auto* panel = form->FindComponent<Panel>("Panel1");
  EXPECT_EQ(form->btnOk, form->FindComponent("btnOk"));  // bound by the class in Loaded
  EXPECT_EQ(form->btnOk->Parent(), panel);
  EXPECT_EQ(form->FindComponent<Button>("btnHelp")->Parent(), panel);
  // FocusControl refers to a component by name and is set in the deferred pass after the whole
  // tree has been applied.
  EXPECT_EQ(form->FindComponent<Label>("lblName")->FocusControl(), form->FindComponent("edName"));
  EXPECT_EQ(form->FindComponent<Edit>("edName")->Text(), Gbk("甲乙丙"));
  EXPECT_EQ(form->FindComponent<Button>("btnCancel")->ModalResult(), mrCancel);
  EXPECT_TRUE(form->FindComponent<CheckBox>("chkDone")->Checked());
  EXPECT_EQ(form->FindComponent<Panel>("pnlInfo")->Color(), clInfoBk);
  EXPECT_EQ(form->FindComponent<Panel>("pnlInfo")->Font()->Color(), clNavy);

  // Handlers are bound to the window by their published names; loading fires none of the
  // controls' events, OnCreate runs once at the end.
  EXPECT_EQ(form->log, (std::vector<std::string>{"create"}));
  // The event property holds the very method published as "btnOkClick".
  EXPECT_EQ(GetMethodPropOf(form->btnOk, "OnClick"), FindMethod(form.get(), "btnOkClick"));
  form->btnOk->Click();
  form->FindComponent<Button>("btnHelp")->Click();
  EXPECT_EQ(form->log, (std::vector<std::string>{"create", "ok from btnOk", "help"}));
  // Ending the load cleared the loading flag on both the window and the component it owns.
  EXPECT_FALSE(form->IsLoading());
  EXPECT_FALSE(form->btnOk->IsLoading());
}

// Without the derived description, btnHelp and pnlInfo do not exist and btnOk stays at the base's
// Left of 190, where the derived window sets 100.
TEST(FormDescriptionTest, TheBaseAloneLoadsOnlyItsOwnDescription) {
  std::unique_ptr<TSampleBase, FreeDeleter> form(CreateForm<TSampleBase>(nullptr));
  EXPECT_EQ(form->Caption(), Gbk("基本窗口"));
  EXPECT_EQ(form->ComponentCount(), 6);
  EXPECT_EQ(form->FindComponent("btnHelp"), nullptr);
  EXPECT_EQ(form->btnOk->Left(), 190);
}

// Each broken text must fail with the load's own file name, the line of the problem and the name
// at fault.
TEST(FormDescriptionTest, BrokenDescriptionsNameFileLineAndName) {
  const std::string head = "object frmSample: TSampleBase\n";
  // The text, whether it is loaded as a base, and the line and name the error must carry. The Tag
  // case has a blank line, so its line is 3.
  struct {
    std::string text;
    bool isBase;
    int line;
    std::string name;
  } cases[] = {
      {head + "  Width = 10\n  Captoin = \"x\"\nend\n", true, 3, "Captoin"},
      {head + "  object b: TNoSuchClass\n  end\nend\n", true, 2, "TNoSuchClass"},
      {head + "  object b: TButton\n    OnClick = NoSuchHandler\n  end\nend\n", true, 3,
       "NoSuchHandler"},
      {head + "  OnKeyDown = btnOkClick\nend\n", true, 2, "btnOkClick"},  // does not fit
      {head + "  Enabled = Maybe\nend\n", true, 2, "Enabled"},
      {head + "  Font.Sise = 9\nend\n", true, 2, "Font.Sise"},
      {head + "  object l: TLabel\n    FocusControl = edNothing\n  end\nend\n", true, 3,
       "edNothing"},
      {head + "  object b: TButton\n  end\n  object B: TButton\n  end\nend\n", true, 4, "B"},
      {head + "  Caption = \"unterminated\nend\n", true, 2, "unterminated"},
      {head + "  object b: TButton\n", true, 3, "b"},
      {"inherited frmSample: TSampleBase\n  inherited edNothing: TEdit\n  end\nend\n", false, 2,
       "edNothing"},
      {"object frmSample: TSampleBase\nend\n", false, 1, "frmSample"},
      {"inherited frmSample: TSampleBase\nend\n", true, 1, "frmSample"},
      {"object frmSample: TfrmOther\nend\n", true, 1, "TfrmOther"},
      // Numbers are read whole: trailing letters, a second point and 33 bits are no numbers.
      {head + "  Width = 12abc\nend\n", true, 2, "Width"},
      {head + "  Width = 1.5.2\nend\n", true, 2, "Width"},
      // The same within the bounds of a control given one after another.
      {head + "  Left = 1\n  Top = 2\n  Width = 12abc\n  Height = 4\nend\n", true, 4, "Width"},
      {head + "  Left = 1\n  Top = 2\n  Height = 4\n  Width = 1.5.2\nend\n", true, 5, "Width"},
      {head + "\n  Tag = 99999999999\nend\n", true, 3, "Tag"},
      {head + "  Tag = $123456789\nend\n", true, 2, "Tag"},
      {head + "  Tag = $\nend\n", true, 2, "Tag"},
      {head + "  Font.Size = 1e999\nend\n", true, 2, "Font.Size"},
      // An enumeration takes its own values only.
      {head + "  BorderStyle = 394\nend\n", true, 2, "BorderStyle"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh window, so components left by an earlier failed load cannot change
    // the result.
    std::unique_ptr<TSampleBase, FreeDeleter> form(new TSampleBase(nullptr));
    // Derived cases first load a minimal base under another file name, so the failure checked
    // comes from the second load.
    if (!c.isBase)
      LoadFormDescription(form.get(), "object frmSample: TSampleBase\nend\n", "x", true);
    try {
      LoadFormDescription(form.get(), c.text, "TBad.form", c.isBase);
      ADD_FAILURE() << "loaded: " << c.text;
    } catch (const FormDescriptionError& e) {
      EXPECT_EQ(e.File(), "TBad.form") << c.text;
      EXPECT_EQ(e.Line(), c.line) << e.what();
      EXPECT_EQ(e.Name(), c.name) << e.what();
    }
  }
}

TEST(FormDescriptionTest, NumbersIgnoreTheProcessLocale) {
  // A Qt program takes the user's locale; a decimal comma must not cut "2.5e1" to 2.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
    GTEST_SKIP() << "no decimal-comma locale on this machine";
  std::unique_ptr<TSampleBase, FreeDeleter> form(new TSampleBase(nullptr));
  // "2.5e1" goes through the float path and gives 25.0, which the integer Tag takes as 25.
  LoadFormDescription(form.get(), "object frmSample: TSampleBase\n  Tag = 2.5e1\nend\n",
                      "TNumbers.form", true);
  // The locale is restored before the check, so the other tests run under the process's usual
  // setting.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(form->Tag(), 25);
}

TEST(FormDescriptionTest, EmbeddedBrokenDescriptionFailsTheCreation) {
  // Every window of the class fails the same way, the first and the next (its description is
  // read once and kept).
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      // CreateForm reads TBrokenWindow's resource and the error comes out of it. The second
      // attempt reads the resource again, because a failed read is not cached.
      CreateForm<TBrokenWindow>(nullptr);
      FAIL() << "created";
    } catch (const FormDescriptionError& e) {
      EXPECT_STREQ(e.what(), "TBrokenWindow.form, line 5: unknown property: Captoin") << attempt;
    }
  }
}

// A component that notes whether it was loading in its constructor, and makes a component of
// its own there.
class TLoadingProbe : public NonVisualComponent {
  Q_OBJECT
 public:
  // loadingWhenMade is taken in the initializer list, before the constructor body runs. inner is
  // made by the probe itself, not by the description.
  explicit TLoadingProbe(Component* owner)
      : NonVisualComponent(owner), loadingWhenMade(IsLoading()), inner(new TInnerPart(this)) {}
  // Counts Loaded calls, so the test can check that ending the load runs it exactly once.
  void Loaded() override { loadedCalls++; }

  class TInnerPart : public NonVisualComponent {
   public:
    explicit TInnerPart(Component* owner) : NonVisualComponent(owner) {}
  };

  bool loadingWhenMade;
  Component* inner;
  int loadedCalls = 0;
};
// Registered by name so that a description, and CreateComponent, can make the class from its text
// name.
TOOLKIT_REGISTER_CLASS(TLoadingProbe, "TLoadingProbe");

// Only a component the description names is loading from its constructor on, and ending the load
// clears that state.
TEST(FormDescriptionTest, ComponentsOfADescriptionAreLoadingFromTheirConstructorOn) {
  Form form(nullptr);
  LoadFormDescription(&form, "object frm: TForm\n  object probe: TLoadingProbe\n  end\nend\n",
                      "probe.form", true);
  auto* probe = form.FindComponent<TLoadingProbe>("probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(probe->loadingWhenMade);
  // Components a loading component makes for itself are not marked as loading.
  EXPECT_FALSE(probe->inner->IsLoading()) << "only the component the description names";
  EndFormLoading(&form);
  EXPECT_FALSE(probe->IsLoading());
  EXPECT_EQ(probe->loadedCalls, 1);

  // Made in code, a component is not loading, and the next one made by name is not either.
  TLoadingProbe inCode(nullptr);
  EXPECT_FALSE(inCode.loadingWhenMade);
  // Made by name outside a description, the probe sees no loading state left over from the load
  // above.
  std::unique_ptr<Component, FreeDeleter> byName(CreateComponent("TLoadingProbe", nullptr));
  EXPECT_FALSE(static_cast<TLoadingProbe*>(byName.get())->loadingWhenMade);
}

// A control with ParentFont shows its parent's font; a parent with its own font passes that font
// on; a control that sets its own font attribute leaves ParentFont.
TEST(FormDescriptionTest, ControlsShowTheFontOfTheirParent) {
  Form form(nullptr);
  LoadFormDescription(&form,
                      "object frm: TForm\n"
                      "  Font.Height = -13\n"
                      "  Font.Color = clNavy\n"
                      "  object lblPlain: TLabel\n"
                      "    Caption = \"plain\"\n"
                      "  end\n"
                      "  object pnlBig: TPanel\n"
                      "    Font.Height = -16\n"
                      "    object lblBig: TLabel\n"
                      "      Caption = \"big\"\n"
                      "    end\n"
                      "  end\n"
                      "  object lblOwn: TLabel\n"
                      "    Font.Color = clRed\n"
                      "  end\n"
                      "end\n",
                      "fonts.form", true);
  EndFormLoading(&form);
  auto pixels = [&](const char* name) {
    return form.FindComponent<Control>(name)->Widget()->font().pixelSize();
  };
  auto ink = [&](const char* name) {
    return form.FindComponent<Control>(name)->Widget()->palette().color(QPalette::WindowText);
  };
  // A Height of -13 shows as a pixel size of 13.
  EXPECT_EQ(pixels("lblPlain"), 13);
  EXPECT_EQ(ink("lblPlain"), ToQColor(clNavy));
  EXPECT_TRUE(form.FindComponent<Control>("lblPlain")->ParentFont());
  // lblBig takes pnlBig's height of -16, but the colour it still gets from the form through
  // pnlBig.
  EXPECT_EQ(pixels("lblBig"), 16) << "a parent with a font of its own gives that one";
  EXPECT_EQ(ink("lblBig"), ToQColor(clNavy));
  EXPECT_EQ(ink("lblOwn"), ToQColor(clRed));
  EXPECT_FALSE(form.FindComponent<Control>("lblOwn")->ParentFont());

  // Later changes of the window's font reach the controls that follow it, and only those.
  form.Font()->SetColor(clGreen);
  EXPECT_EQ(ink("lblPlain"), ToQColor(clGreen));
  EXPECT_EQ(ink("lblOwn"), ToQColor(clRed));
  EXPECT_EQ(pixels("lblBig"), 16);
}

// Controls of a description are made in their parent's widget and take its font from there; the
// widgets show the font of their control whatever happens to the parent's font afterwards.
TEST(FormDescriptionTest, ControlsMadeInTheirParentKeepTheirControlsFont) {
  Form form(nullptr);
  LoadFormDescription(&form,
                      "object frm: TForm\n"
                      "  Font.Height = -13\n"
                      "  object pnlHost: TPanel\n"
                      "    object edFollows: TEdit\n"
                      "    end\n"
                      "    object edKeeps: TEdit\n"
                      "      ParentFont = False\n"
                      "    end\n"
                      "    object edOwn: TEdit\n"
                      "      Font.Height = -16\n"
                      "    end\n"
                      "  end\n"
                      "end\n",
                      "born.form", true);
  EndFormLoading(&form);
  auto* host = form.FindComponent<Panel>("pnlHost");
  auto* follows = form.FindComponent<Edit>("edFollows");
  auto* keeps = form.FindComponent<Edit>("edKeeps");
  auto* own = form.FindComponent<Edit>("edOwn");
  ASSERT_TRUE(host && follows && keeps && own);
  // The edit's widget is made inside the panel's widget.
  EXPECT_EQ(follows->parentWidget(), host->Widget());
  for (Edit* edit : {follows, keeps}) EXPECT_EQ(edit->font().pixelSize(), 13) << edit->Name();
  EXPECT_EQ(own->font().pixelSize(), 16);

  // edFollows follows the host to -20, while edKeeps (ParentFont false) and edOwn (its own height)
  // keep their fonts.
  host->Font()->SetHeight(-20);
  EXPECT_EQ(follows->Font()->Height(), -20);
  EXPECT_EQ(follows->font().pixelSize(), 20);
  EXPECT_EQ(keeps->Font()->Height(), -13);
  EXPECT_EQ(keeps->font().pixelSize(), 13) << "its widget keeps the font of its control";
  EXPECT_EQ(own->font().pixelSize(), 16);

  // Leaving the parent's font for its own, a control keeps the font it shows.
  follows->SetParentFont(false);
  host->Font()->SetHeight(-11);
  EXPECT_EQ(follows->font().pixelSize(), 20);
  EXPECT_EQ(keeps->font().pixelSize(), 13);
}

// Covers escaped quotes, joining strings with "+" across lines, a trailing comment, a hex colour,
// an empty set and Font.Size.
TEST(FormDescriptionTest, ListsCollectionsAndTextsAcrossLines) {
  std::unique_ptr<TSampleBase, FreeDeleter> form(new TSampleBase(nullptr));
  LoadFormDescription(form.get(),
                      "object frmSample: TSampleBase\n"
                      "  Caption = \"a \\\"quoted\\\" \" +\n"
                      "    \"text\"  // a comment\n"
                      "  Color = $00AFFFFF\n"
                      "  Font.Style = []\n"
                      "  Font.Size = 12\n"
                      "end\n",
                      "TInline.form", true);
  EndFormLoading(form.get());
  EXPECT_EQ(form->Caption(), "a \"quoted\" text");
  // "$00AFFFFF" reaches the Color property as the integer 0xAFFFFF.
  EXPECT_EQ(form->Color(), TColor(0xAFFFFF));
  // A Size of 12 comes back as a Height of -16.
  EXPECT_EQ(form->Font()->Height(), -16);
}

TEST(WindowPictureTest, ExampleWindowWithChineseCaptions) {
  std::unique_ptr<TSampleDerived, FreeDeleter> form(CreateForm<TSampleDerived>(nullptr));
  const std::filesystem::path folder = std::filesystem::path(QZLB27_BUILD_DIR) / "pictures";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "toolkit-example-window.png").string();
  ASSERT_TRUE(SaveWindowPicture(form.get(), path));
  const QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 360);
  EXPECT_EQ(image.height(), 240);
  // The information panel is painted in its colour.
  const QColor info = image.pixelColor(16 + 160, 80 + 50);
  EXPECT_EQ(info, ToQColor(clInfoBk));
  // The picture is taken without showing the window, so FormShow never runs.
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->log, (std::vector<std::string>{"create"}));  // no show handler ran
}

}  // namespace
}  // namespace toolkit

#include "FormDescription_test.moc"
