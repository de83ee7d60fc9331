/*
 * Tests for TQRForm and MakeDisabledGlyph that run against a TestInstallation, which fixes the
 * code pages and language folders before any window is made. Each test creates windows with
 * toolkit::CreateForm and releases them with toolkit::Free. Small derived windows supply what the
 * base class needs to act on: TfrmLangB and TfrmLangA form a class chain and record each language
 * pack read through the controller's AfterLoadComponent event. TfrmTraditional and TfrmWithData
 * hold Simplified Chinese texts and a client data set to convert. The later tests read the
 * module's sources and the repository's demo packs so that real texts and real packs are checked
 * as well.
 */
#include "framework/QRForm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "controls/GSpdBtn.h"
#include "controls/SelectPnl.h"
#include "framework/BaseGene.h"
#include "localisation/testdata/TestInstallation.h"
#include "os/CodePage.h"
#include "support/GbkText.h"
#include "support/ModuleRelease.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Button.h"
#include "toolkit/CheckBox.h"
#include "toolkit/ComboBox.h"
#include "toolkit/DataSet.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/ListView.h"
#include "toolkit/Panel.h"
#include "toolkit/Properties.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/WindowPicture.h"

namespace {

using automation::Variant;
using ::testing::ElementsAre;
using toolkit::Picture;

// Encodes UTF-16 text in the BIG5 code page, so expectations for "950" installations can be
// compared byte for byte with what the window stores.
std::string Big5(std::u16string_view text) {
  return os::WideToAnsi(text, os::CP_BIG5);
}

// A chain of window classes below the base window: TfrmLangA → TfrmLangB → TQRForm. The windows
// record which pack each language-pack reading came from (the root element of the pack).
class TfrmLangB : public TQRForm {
  Q_OBJECT
 public:
  // The window's texts are GB bytes from the start. PackRead is looked up by name, so it works
  // only because the `published` registration below has made it known before any test runs.
  explicit TfrmLangB(toolkit::Component* owner) : TQRForm(owner) {
    SetName("frmLang");
    label = Add<toolkit::Label>("lblTitle");
    label->SetCaption(Gbk("采购退货单"));
    toolkit::SetMethodPropOf(LangController(), "AfterLoadComponent",
                             toolkit::FindMethod(this, "PackRead"));
  }
  template <class T>
  T* Add(const char* name) {
    // The control is both owned by the window and parented to it. Ownership lets toolkit::Free
    // release it and lets FormCreate's walk over owned components reach it.
    T* control = new T(this);
    control->SetName(name);
    control->SetParent(this);
    return control;
  }
  void PackRead(toolkit::Component*, toolkit::Component* component, xml::Node node) {
    // Only readings of the window itself count. The node is the pack's root element, which
    // ChainPacks names after the class, so `packs` lists the packs read, in order.
    if (component == this) packs.push_back(node.Name());
  }
  std::vector<std::string> packs;
  toolkit::Label* label;
};

class TfrmLangA : public TfrmLangB {
  Q_OBJECT
 public:
  // Adds nothing, so the chain has one more class name below TfrmLangB.
  explicit TfrmLangA(toolkit::Component* owner) : TfrmLangB(owner) {}
};

// Registers PackRead as a named handler for FindMethod. Only this registration's effect during
// static initialisation matters, so the value itself is unused.
[[maybe_unused]] const auto published =
    toolkit::Publish<TfrmLangB>().Handler("PackRead", &TfrmLangB::PackRead);

// A 16 × 16 glyph: a magenta background (the lower-left pixel, so the transparent colour), a
// black square at (2..5, 2..5) and a white square at (8..13, 8..13).
Picture SampleGlyph() {
  // Magenta fills the lower-left pixel, so it becomes the transparent colour; its sum 255 + 0 +
  // 255 = 510 is not dark either.
  const int magenta = Picture::Rgb(255, 0, 255);
  Picture glyph(16, 16, magenta);
  // The black square's sum is 0, below the 384 threshold, so every one of its pixels is dark. The
  // white square's sum is 765, so only its edge, which borders magenta, is marked.
  glyph.FillRect(2, 2, 4, 4, Picture::Rgb(0, 0, 0));
  glyph.FillRect(8, 8, 6, 6, Picture::Rgb(255, 255, 255));
  return glyph;
}

// With the single code page "936", both the system and the interface code page read back as "936".
TEST(QRForm, NewWindow) {
  TestInstallation installation("936");
  TQRForm* form = toolkit::CreateForm<TQRForm>(nullptr);
  EXPECT_EQ(form->Caption(), "QRForm");
  EXPECT_EQ(form->Width(), 400);
  EXPECT_EQ(form->Height(), 191);
  EXPECT_TRUE(form->KeyPreview());
  EXPECT_EQ(form->Position(), toolkit::Form::poScreenCenter);
  EXPECT_EQ(form->Font()->Name(), Gbk("宋体"));
  EXPECT_EQ(form->FindComponent("QrConverter"), form->QrConverter());
  EXPECT_EQ(form->FindComponent("LangController"), form->LangController());
  EXPECT_EQ(form->QrConverter()->DesignType(), dtClient);
  EXPECT_FALSE(form->LangController()->Active());
  EXPECT_FALSE(form->TextsConverted);
  EXPECT_TRUE(form->LangPacksOnShow);
  EXPECT_EQ(toolkit::GetMethodPropOf(form, "OnCreate").Name(), "FormCreate");
  EXPECT_EQ(toolkit::GetMethodPropOf(form, "OnShow").Name(), "FormShow");
  EXPECT_EQ(form->SystemCodePage(), "936");
  EXPECT_EQ(form->UiCodePage(), "936");
  toolkit::Free(form);
}

TEST(QRForm, MissingConversionLibraryAbortsTheWindow) {
  TestInstallation installation("950");
  // Only the library name changes, so this shows that the converter loads its library during the
  // window's construction, and that the error propagates out of CreateForm.
  SetTranslatorLibraryName("NoSuchConversionLibrary.dll");
  try {
    toolkit::CreateForm<TQRForm>(nullptr);
    ADD_FAILURE() << "the window was created";
  } catch (const CodeConverterError& error) {
    EXPECT_STREQ(error.what(), "Load Library NoSuchConversionLibrary.dll Error!");
  }
  // The name is set back so that later tests in the same process can load the library.
  SetTranslatorLibraryName("Varirodizu.dll");
}

TEST(QRForm, CreationClearsInputMethodNames) {
  TestInstallation installation("936");
  TfrmLangB* form = toolkit::CreateForm<TfrmLangB>(nullptr);
  auto* edit = form->Add<toolkit::Edit>("edNote");
  auto* combo = form->Add<toolkit::ComboBox>("cboKind");
  edit->SetImeName("Chinese (Simplified) - Pinyin");
  combo->SetImeName("Chinese (Simplified) - Pinyin");
  // CreateForm already ran FormCreate through OnCreate, before these controls existed, so it is
  // called again to reach them.
  form->FormCreate(form);
  EXPECT_EQ(edit->ImeName(), "");
  EXPECT_EQ(combo->ImeName(), "");
  EXPECT_EQ(edit->Font()->Name(), Gbk("宋体")) << "no Latin font outside English installations";
  toolkit::Free(form);
}

TEST(QRForm, EnglishInstallationsGetTahoma) {
  TestInstallation installation("437", "936", "437");
  TfrmLangB* form = toolkit::CreateForm<TfrmLangB>(nullptr);
  auto* edit = form->Add<toolkit::Edit>("edNote");
  auto* check = form->Add<toolkit::CheckBox>("chkDone");
  // The charset is set to 0 first, so the expectation below proves that FormCreate sets the GB2312
  // charset rather than merely keeping it.
  edit->Font()->SetCharset(0);
  form->FormCreate(form);
  for (toolkit::Control* control :
       std::initializer_list<toolkit::Control*>{form->label, edit, check}) {
    EXPECT_EQ(control->Font()->Name(), "Tahoma") << control->Name();
    EXPECT_EQ(control->Font()->Charset(), toolkit::GB2312_CHARSET) << control->Name();
  }
  toolkit::Free(form);
}

TEST(DisabledGlyph, MarkingRuleAndEmboss) {
  const Picture glyph = SampleGlyph();
  // The result is 32 wide: the disabled image occupies x = 16..31, which is why the `disabled`
  // helper adds 16.
  const Picture result = MakeDisabledGlyph(glyph);
  ASSERT_EQ(result.Width(), 32);
  ASSERT_EQ(result.Height(), 16);
  EXPECT_EQ(result.NumGlyphs(), 2);
  EXPECT_EQ(result.TransparentColor(), Picture::Rgb(255, 0, 255));
  EXPECT_EQ(result.Glyph(0), glyph.Glyph(0)) << "the picture's own image stays on the left";

  const int face = toolkit::ColorToRGB(toolkit::clBtnFace);
  const int highlight = toolkit::ColorToRGB(toolkit::clBtnHighlight);
  const int shadow = toolkit::ColorToRGB(toolkit::clBtnShadow);
  auto disabled = [&](int x, int y) { return result.Pixel(16 + x, y); };
  // Every pixel of the dark square is marked: shadow.
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) EXPECT_EQ(disabled(x, y), shadow) << x << "," << y;
  // The highlight shows one pixel right of and below the marks, where nothing is marked.
  EXPECT_EQ(disabled(6, 3), highlight);
  // (5,5) is a mark, so the highlight lands one pixel right and down at (6,6). Shadow is drawn
  // last, so it covers any highlight that falls on another mark.
  EXPECT_EQ(disabled(3, 6), highlight);
  EXPECT_EQ(disabled(6, 6), highlight);
  // (1,1) is magenta, and no mark exists at (0,0) to cast a highlight onto it, so it stays the
  // button face.
  EXPECT_EQ(disabled(1, 1), face);
  // The white square: only its outline borders on the transparent colour.
  EXPECT_EQ(disabled(8, 8), shadow);
  // (13,10) lies on the right edge of the white square, and its right neighbour (14,10) is
  // magenta.
  EXPECT_EQ(disabled(13, 10), shadow);
  EXPECT_EQ(disabled(10, 13), shadow);
  EXPECT_EQ(disabled(10, 10), face) << "a light pixel inside the image is not marked";
  // (9,9) has only white neighbours, so it is not marked, but the mark at (8,8) casts its
  // highlight onto it.
  EXPECT_EQ(disabled(9, 9), highlight) << "right of and below the outline";
  EXPECT_EQ(disabled(14, 10), highlight);
  // The last mark is at (13,13), so its highlight reaches only (14,14), and (15,15) keeps the face
  // colour.
  EXPECT_EQ(disabled(15, 15), face);
}

TEST(DisabledGlyph, EdgesStandInForMissingNeighbours) {
  // A light image filling the whole picture except the lower-left pixel (the transparent one).
  const int grey = Picture::Rgb(200, 200, 200);
  // Grey sums to 600, which is not dark, so only the neighbours of the transparent pixel can be
  // marked.
  Picture glyph(4, 4, grey);
  // This pixel is in the lower-left corner, so it sets the transparent colour. Its sum, 0 + 128 +
  // 128 = 256, is dark, yet the expectation below shows that it is still never marked.
  glyph.SetPixel(0, 3, Picture::Rgb(0, 128, 128));
  const Picture result = MakeDisabledGlyph(glyph);
  const int face = toolkit::ColorToRGB(toolkit::clBtnFace);
  const int shadow = toolkit::ColorToRGB(toolkit::clBtnShadow);
  // Pixels at the picture's edge have no transparent neighbour beyond the edge.
  EXPECT_EQ(result.Pixel(4 + 3, 0), face);
  EXPECT_EQ(result.Pixel(4 + 2, 1), face);
  // Neighbours of the transparent pixel are marked.
  EXPECT_EQ(result.Pixel(4 + 1, 3), shadow);
  // The marks sit at (1,3) and (0,2). The highlight of (0,2) falls on (1,3), but the shadow drawn
  // there afterwards covers it.
  EXPECT_EQ(result.Pixel(4 + 0, 2), shadow);
  // The transparent pixel itself is never marked.
  EXPECT_NE(result.Pixel(4 + 0, 3), shadow);
  // An empty picture stays empty.
  EXPECT_TRUE(MakeDisabledGlyph(Picture()).IsEmpty());
}

TEST(DisabledGlyph, EachPictureAndEachButtonFaceGetTheirOwnImage) {
  // Disabled images are kept for the pictures that come back: a picture that differs in one
  // pixel, or the same picture under other button colours, must not get a kept image.
  const Picture glyph = SampleGlyph();
  const int shadow = toolkit::ColorToRGB(toolkit::clBtnShadow);
  const int highlight = toolkit::ColorToRGB(toolkit::clBtnHighlight);
  // (3,3) is black, so its sum is 0 and it is marked.
  ASSERT_EQ(MakeDisabledGlyph(glyph).Pixel(16 + 3, 3), shadow) << "inside the dark square";

  Picture lighter = glyph;
  // White (3,3) sums to 765 and its neighbours are black, not transparent, so it is unmarked. The
  // mark at (2,2) casts its highlight onto it.
  lighter.SetPixel(3, 3, Picture::Rgb(255, 255, 255));
  EXPECT_EQ(MakeDisabledGlyph(lighter).Pixel(16 + 3, 3), highlight)
      << "a light pixel inside the square is no mark";
  EXPECT_EQ(MakeDisabledGlyph(lighter).Glyph(0), lighter.Glyph(0));

  // The palette is read and restored around the single call, so the green button face affects only
  // that call.
  const QPalette before = QGuiApplication::palette();
  QPalette green = before;
  green.setColor(QPalette::Button, QColor(0, 128, 0));
  QGuiApplication::setPalette(green);
  const int face = MakeDisabledGlyph(glyph).Pixel(16 + 15, 15);
  QGuiApplication::setPalette(before);
  EXPECT_EQ(face, Picture::Rgb(0, 128, 0)) << "drawn on the button face of the moment";
  // Once the palette is restored, the same picture must again give the normal face colour.
  EXPECT_EQ(MakeDisabledGlyph(glyph).Pixel(16 + 15, 15), toolkit::ColorToRGB(toolkit::clBtnFace));
}

TEST(QRForm, ButtonsWithOnePictureGetTheDisabledImage) {
  TestInstallation installation("936");
  TfrmLangB* form = toolkit::CreateForm<TfrmLangB>(nullptr);
  auto* speed = form->Add<toolkit::SpeedButton>("btnSpeed");
  speed->Glyph()->Assign(SampleGlyph());
  auto* bit = form->Add<toolkit::BitBtn>("btnOk");
  bit->Glyph()->Assign(SampleGlyph());
  auto* two = form->Add<toolkit::SpeedButton>("btnTwo");
  // Two images appended give NumGlyphs 2, and FormCreate leaves a picture like this untouched.
  Picture twoImages = SampleGlyph();
  twoImages.AppendImage(SampleGlyph());
  two->Glyph()->Assign(twoImages);
  auto* none = form->Add<toolkit::SpeedButton>("btnNone");
  // A button of the picture library with the lookup picture.
  auto* library = form->Add<TGSpeedButton>("btnLookup");
  library->SetGlyphIndex(8);
  const int libraryWidth = library->Glyph()->Width();
  ASSERT_GT(libraryWidth, 0);
  ASSERT_EQ(library->NumGlyphs(), 1);
  // The buttons are laid out 50 pixels apart from x = 10 for the saved picture. `left` ends past
  // the last one, where the enabled copy goes.
  int left = 10;
  for (toolkit::Control* c : std::initializer_list<toolkit::Control*>{speed, bit, two, library}) {
    c->SetBounds(left, 30, 40, 40);
    left += 50;
  }
  ASSERT_EQ(speed->NumGlyphs(), 1);
  ASSERT_EQ(two->NumGlyphs(), 2);

  form->FormCreate(form);
  // 16 × 16 plus its disabled image gives 32 × 16 holding two images, equal to the result of
  // MakeDisabledGlyph applied directly.
  EXPECT_EQ(speed->Glyph()->Width(), 32);
  EXPECT_EQ(speed->Glyph()->Height(), 16);
  EXPECT_EQ(speed->NumGlyphs(), 2);
  EXPECT_EQ(speed->Glyph()->GetPicture(), MakeDisabledGlyph(SampleGlyph()));
  EXPECT_EQ(bit->Glyph()->Width(), 32);
  EXPECT_EQ(bit->NumGlyphs(), 2);
  EXPECT_EQ(two->Glyph()->GetPicture(), twoImages) << "two images already: unchanged";
  EXPECT_EQ(two->NumGlyphs(), 2);
  // A button without a picture stays empty.
  EXPECT_TRUE(none->Glyph()->Empty());
  EXPECT_EQ(library->Glyph()->Width(), 2 * libraryWidth);
  EXPECT_EQ(library->NumGlyphs(), 2);

  // The disabled buttons show their new image (the first two and the library button); a copy
  // of each stays enabled beside it in the picture.
  speed->SetEnabled(false);
  bit->SetEnabled(false);
  library->SetEnabled(false);
  // This copy is added after FormCreate, so it keeps its single image, and the saved picture shows
  // it next to the disabled one.
  auto* enabledLibrary = form->Add<TGSpeedButton>("btnLookupEnabled");
  enabledLibrary->SetGlyphIndex(8);
  enabledLibrary->SetBounds(left, 30, 40, 40);
  const std::string picture = std::string(QZLB27_BUILD_DIR) + "/pictures/QRForm_DisabledGlyph.png";
  std::filesystem::create_directories(std::filesystem::path(picture).parent_path());
  // Only the saving is checked; the picture is written under the build folder for someone to look
  // at.
  EXPECT_TRUE(toolkit::SaveWindowPicture(form, picture));
  toolkit::Free(form);
}

TEST(QRForm, DisabledImagesAreGeneratedIn90Only) {
  // The same buttons in each release: 9.0 appends the disabled image, 7.0 keeps one picture.
  struct {
    // For each release: the expected number of images and how much the width of the picture grows.
    TModuleRelease release;
    int numGlyphs;
    int widthFactor;
  } cases[] = {
      {TModuleRelease::Release90, 2, 2},
      {TModuleRelease::Release70, 1, 1},
  };
  for (const auto& c : cases) {
    // The release holds for this iteration's scope. The installation and window are made inside
    // it, so each release gets a fresh window.
    TReleaseScope release(c.release);
    TestInstallation installation("936");
    TfrmLangB* form = toolkit::CreateForm<TfrmLangB>(nullptr);
    auto* speed = form->Add<toolkit::SpeedButton>("btnSpeed");
    speed->Glyph()->Assign(SampleGlyph());
    auto* library = form->Add<TGSpeedButton>("btnLookup");
    library->SetGlyphIndex(8);
    const int libraryWidth = library->Glyph()->Width();
    auto* panel = form->Add<TSelectPanel>("spReturn");
    panel->SetStyle(sp_Discrete);
    // The list button's width is taken before FormCreate, so it can be compared with the width
    // afterwards.
    const int listWidth = panel->ListButton()->Glyph()->Width();
    form->FormCreate(form);
    const std::string name = ReleaseName(c.release);
    EXPECT_EQ(speed->NumGlyphs(), c.numGlyphs) << name;
    EXPECT_EQ(speed->Glyph()->Width(), 16 * c.widthFactor) << name;
    EXPECT_EQ(library->NumGlyphs(), c.numGlyphs) << name;
    EXPECT_EQ(library->Glyph()->Width(), libraryWidth * c.widthFactor) << name;
    EXPECT_EQ(panel->ListButton()->NumGlyphs(), c.numGlyphs) << name;
    EXPECT_EQ(panel->ListButton()->Glyph()->Width(), listWidth * c.widthFactor) << name;
    toolkit::Free(form);
  }
}

TEST(QRForm, SelectionPanelListButtonsGetTheDisabledImage) {
  TestInstallation installation("936");
  TfrmLangB* form = toolkit::CreateForm<TfrmLangB>(nullptr);
  auto* panel = form->Add<TSelectPanel>("spReturn");
  panel->SetStyle(sp_Discrete);
  struct {
    TGSpeedButton* button;
    int numGlyphs;
    int width;
  } before[] = {{panel->ListButton(), 0, 0},
                {panel->DeleteButton(), 0, 0},
                {panel->ClearButton(), 0, 0},
                {panel->BeginButton(), 0, 0}};
  // The present numbers are recorded first, because the pictures of the panel's buttons are not
  // fixed in the test.
  for (auto& b : before) {
    ASSERT_FALSE(b.button->Glyph()->Empty());
    b.numGlyphs = b.button->NumGlyphs();
    b.width = b.button->Glyph()->Width();
  }
  // The clear button already holds two images, so its width must stay the same.
  ASSERT_EQ(before[2].numGlyphs, 2) << "the clear button holds two images from the start";
  form->FormCreate(form);
  EXPECT_EQ(panel->ListButton()->NumGlyphs(), 2);
  EXPECT_EQ(panel->ListButton()->Glyph()->Width(), 2 * before[0].width);
  EXPECT_EQ(panel->DeleteButton()->NumGlyphs(), 2);
  EXPECT_EQ(panel->DeleteButton()->Glyph()->Width(), 2 * before[1].width);
  EXPECT_EQ(panel->ClearButton()->Glyph()->Width(), before[2].width);
  // The range pane's lookup buttons are not among them.
  EXPECT_EQ(panel->BeginButton()->NumGlyphs(), before[3].numGlyphs);
  EXPECT_EQ(panel->BeginButton()->Glyph()->Width(), before[3].width);
  toolkit::Free(form);
}

// Packs along the class chain TfrmLangA → TfrmLangB → TQRForm.
class ChainPacks : public ::testing::Test {
 protected:
  ChainPacks() : installation_("936") {
    // A "TForm" pack is written as well. None of the expectations ever lists it, so the chain must
    // stop before it.
    for (const char* name : {"TQRForm", "TfrmLangB", "TfrmLangA", "TForm"}) {
      // Each pack's root element, window hint and lblTitle caption are all the class name. The
      // pack applied last is therefore visible in the caption and the hint.
      installation_.WritePack("CHS", name,
                              std::string("<") + name + " Hint=\"" + name + "\">" +
                                  "<lblTitle Caption=\"" + name + "\"/></" + name + ">");
    }
    form = toolkit::CreateForm<TfrmLangA>(nullptr);
  }
  // Frees the window made by the constructor.
  ~ChainPacks() override { toolkit::Free(form); }
  TestInstallation installation_;
  TfrmLangA* form;
};

TEST_F(ChainPacks, ShowingAppliesTheWholeChainBaseClassFirst) {
  // Show runs FormShow, and LangPacksOnShow is true at creation, so the whole chain is applied,
  // starting with TQRForm.
  form->Show();
  EXPECT_THAT(form->packs, ElementsAre("TQRForm", "TfrmLangB", "TfrmLangA"));
  EXPECT_EQ(form->label->Caption(), "TfrmLangA");
  EXPECT_EQ(form->Hint(), "TfrmLangA");
}

TEST_F(ChainPacks, DerivedPackagesStopBeforeTheBaseWindow) {
  // With the base class excluded, TQRForm's pack is not read.
  form->ApplyDerivedLangPackages(form, true);
  EXPECT_THAT(form->packs, ElementsAre("TfrmLangB", "TfrmLangA"));
  form->packs.clear();
  // Without WholeChain, only the pack of the window's own class is read.
  form->ApplyLangPackages(form, false);
  EXPECT_THAT(form->packs, ElementsAre("TfrmLangA"));
}

TEST_F(ChainPacks, MissingPacksAreSkippedAndShowingCanSkipThePacks) {
  // The path shows how the packs are laid out: Root + "MultiLanguage/<language>/<class>.Lng", with
  // "CHS" for the "936" installation.
  std::filesystem::remove(installation_.Root() + "MultiLanguage/CHS/TfrmLangB.Lng");
  form->ApplyLangPackages(form, true);
  EXPECT_THAT(form->packs, ElementsAre("TQRForm", "TfrmLangA"));
  form->packs.clear();
  form->LangPacksOnShow = false;
  // With LangPacksOnShow false, showing the window reads no pack.
  form->Show();
  EXPECT_TRUE(form->packs.empty());
}

TEST(QRForm, LocalTexts) {
  TestInstallation installation("950");
  // Under "950" the packs come from "CHT". The pack declares BIG5 encoding and holds BIG5 bytes.
  installation.WritePack(
      "CHT", "TfrmBaseGene",
      "<?xml version=\"1.0\" encoding=\"BIG5\"?><TfrmBaseGene><sPublicVer Msg=\"" +
          Big5(u"-普及版") + "\"/><sIsland Msg=\"" + Big5(u"台灣後台") + "\"/></TfrmBaseGene>");
  TQRForm* form = toolkit::CreateForm<TQRForm>(nullptr);
  // From the pack, as the pack holds it, in the screen's code page whatever Convert says.
  EXPECT_EQ(form->LocalText("TfrmBaseGene", "sPublicVer", true, Gbk("-x")), Big5(u"-普及版"));
  // Text from the pack is returned as the pack holds it, whether Convert is true or not.
  EXPECT_EQ(form->LocalText("TfrmBaseGene", "sPublicVer", false, Gbk("-x")), Big5(u"-普及版"));
  // A Traditional Chinese pack's own characters are not rewritten by the GB → BIG5 conversion
  // meant for Simplified texts ("台" stays, it does not become "臺").
  EXPECT_EQ(form->LocalText("TfrmBaseGene", "sIsland", true, Gbk("x")), Big5(u"台灣後台"));
  // The default, converted for the screen or not.
  EXPECT_EQ(form->LocalText("TfrmBaseGene", "sExeVer", true, Gbk("执行版")), Big5(u"執行版"));
  // The default is converted from GB to BIG5 only when Convert is true.
  EXPECT_EQ(form->LocalText("TfrmBaseGene", "sExeVer", false, Gbk("执行版")), Gbk("执行版"));
  // A class that has no pack falls back to the default in the same way.
  EXPECT_EQ(form->LocalText("TNoPack", "sExeVer", true, Gbk("执行版")), Big5(u"執行版"));
  toolkit::Free(form);
}

TEST(QRForm, DialogsOfTheWindow) {
  toolkit::ScriptedDialogRunner dialogs;
  TestInstallation installation("936");
  TQRForm* form = toolkit::CreateForm<TQRForm>(nullptr);
  form->SetCaption(Gbk("批次作业"));
  // The scripted runner answers the next dialog with "Yes" and records what it was shown.
  dialogs.AnswerButton("Yes");
  EXPECT_EQ(form->ShowDialog(Gbk("确定?"), toolkit::mtConfirmation, toolkit::mbYesNo),
            toolkit::mrYes);
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  // The text gets six trailing spaces, and the caption is the window's own caption.
  EXPECT_EQ(dialogs.Shown()[0].Text, Gbk("确定?") + "      ");
  EXPECT_EQ(dialogs.Shown()[0].Caption, Gbk("批次作业"));
  // An empty text shows no dialog (the count stays at 1) and returns 0.
  EXPECT_EQ(form->ShowDialog("", toolkit::mtError, toolkit::mbYesNo), 0);
  EXPECT_EQ(dialogs.Shown().size(), 1u);
  toolkit::Free(form);
}

// A window of the module's kind, converted for a Traditional Chinese interface.
class TfrmTraditional : public TQRForm {
  Q_OBJECT
 public:
  explicit TfrmTraditional(toolkit::Component* owner) : TQRForm(owner) {
    SetName("frmTraditional");
    SetCaption(Gbk("采购退货批次作业"));
    SetBounds(0, 0, 420, 230);
    // The text stored in each control is GB: captions, edit text, combo box items, list columns,
    // items and sub-items.
    auto* title = Add<toolkit::Label>("lblTitle", this, 16, 16, 200, 20);
    title->SetCaption(Gbk("退货单号：采购退货单"));
    auto* edit = Add<toolkit::Edit>("edDocument", this, 120, 44, 180, 22);
    edit->SetText(Gbk("采购退货"));
    auto* label = Add<toolkit::Label>("lblKind", this, 16, 48, 100, 20);
    label->SetCaption(Gbk("单据类别"));
    kind = Add<toolkit::ComboBox>("cboKind", this, 120, 76, 180, 22);
    kind->Items()->Assign(std::vector<std::string>{Gbk("采购单"), Gbk("退货单"), Gbk("销货单")});
    kind->SetItemIndex(1);
    auto* check = Add<toolkit::CheckBox>("chkNotify", this, 16, 110, 260, 20);
    check->SetCaption(Gbk("执行完毕后通知相关人员"));
    list = Add<toolkit::ListView>("lstCondition", this, 16, 136, 280, 60);
    list->SetViewStyle(toolkit::ListView::vsReport);
    for (const char* caption : {"方案名称", "创建时间"}) {
      toolkit::ListColumn* column = list->Columns()->Add();
      column->SetCaption(Gbk(caption));
      column->SetWidth(120);
    }
    toolkit::ListItem* item = list->Items()->Add();
    item->SetCaption(Gbk("每月退货"));
    item->SubItems()->Add(Gbk("二月份"));
    // A bottom-aligned panel takes the window's full width, so the zero left and width given here
    // do not matter.
    auto* panel = Add<toolkit::Panel>("Panel1", this, 0, 0, 0, 40);
    panel->SetAlign(toolkit::Control::alBottom);
    auto* ok = Add<toolkit::Button>("btnOk", panel, 220, 8, 75, 25);
    ok->SetCaption(Gbk("确定"));
    auto* cancel = Add<toolkit::Button>("btnCancel", panel, 310, 8, 75, 25);
    cancel->SetCaption(Gbk("取消"));
  }
  template <class T>
  T* Add(const char* name, toolkit::WinControl* parent, int left, int top, int width, int height) {
    T* control = new T(this);
    control->SetName(name);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
  }
  toolkit::ComboBox* kind;
  toolkit::ListView* list;
};

TEST(QRForm, WindowConvertedToTraditionalChineseOnce) {
  TestInstallation installation("950", "936", "936");
  auto* form = toolkit::CreateForm<TfrmTraditional>(nullptr);
  // The GB texts of every kind of control are converted to BIG5 for the "950" interface.
  form->ConvertTexts();
  EXPECT_TRUE(form->TextsConverted);
  auto* title = form->FindComponent<toolkit::Label>("lblTitle");
  EXPECT_EQ(title->Caption(), Big5(u"退貨單號：採購退貨單"));
  // Reading the BIG5 caption back through the screen's code page gives the intended Traditional
  // characters.
  EXPECT_EQ(title->ToScreen(title->Caption()), QString::fromUtf16(u"退貨單號：採購退貨單"));
  // Converting the items leaves the selection where it was.
  EXPECT_EQ(form->kind->ItemIndex(), 1);
  EXPECT_EQ(form->kind->Text(), Big5(u"退貨單"));
  EXPECT_EQ(form->list->Columns()->Items(0)->Caption(), Big5(u"方案名稱"));
  EXPECT_EQ(form->list->Items()->Items(0)->Caption(), Big5(u"每月退貨"));
  EXPECT_EQ(form->list->Items()->Items(0)->SubItems()->At(0), Big5(u"二月份"));
  // Once only: a second call converts nothing again.
  form->ConvertTexts();
  EXPECT_EQ(title->Caption(), Big5(u"退貨單號：採購退貨單"));

  const std::string picture = std::string(QZLB27_BUILD_DIR) + "/pictures/QRForm_Traditional.png";
  std::filesystem::create_directories(std::filesystem::path(picture).parent_path());
  EXPECT_TRUE(toolkit::SaveWindowPicture(form, picture));
  toolkit::Free(form);
}

// A window with the client data set of an option window.
class TfrmWithData : public TQRForm {
  Q_OBJECT
 public:
  explicit TfrmWithData(toolkit::Component* owner) : TQRForm(owner) {
    // The data set has one field of each case: a string with a label, a memo without one, an
    // integer, and a string with its own OnGetText.
    data = new toolkit::ClientDataSet(this);
    data->SetName("ClientDataSet1");
    name = data->AddField("NCONDITION", toolkit::Field::ftString);
    name->SetDisplayLabel(Gbk("方案名称"));
    memo = data->AddField("VCONDITION", toolkit::Field::ftMemo);
    count = data->AddField("COUNT", toolkit::Field::ftInteger);
    count->SetDisplayLabel(Gbk("笔数"));
    own = data->AddField("CREATOR", toolkit::Field::ftString);
    toolkit::SetMethodPropOf(own, "OnGetText", toolkit::FindMethod(this, "OwnGetText"));
    // The data set is created before the record is appended. The record's values follow the field
    // order.
    data->CreateDataSet();
    data->AppendRecord({Gbk("每月退货"), Gbk("采购"), 3, "ADMIN"});
  }
  // The added "own " prefix shows whether this handler still runs after PrepareDataSets.
  void OwnGetText(toolkit::Component*, std::string& text, bool) { text = "own " + text; }
  toolkit::ClientDataSet* data;
  toolkit::Field* name;
  toolkit::Field* memo;
  toolkit::Field* count;
  toolkit::Field* own;
};

// Registers OwnGetText so FindMethod can find it.
[[maybe_unused]] const auto publishedData =
    toolkit::Publish<TfrmWithData>().Handler("OwnGetText", &TfrmWithData::OwnGetText);

TEST(QRForm, PrepareDataSetsConvertsLabelsAndTexts) {
  TestInstallation installation("950", "936", "936");
  auto* form = toolkit::CreateForm<TfrmWithData>(nullptr);
  form->PrepareDataSets();
  // Controls are disabled only while the conversion runs, and enabled again afterwards.
  EXPECT_FALSE(form->data->ControlsDisabled());
  EXPECT_EQ(form->name->DisplayLabel(), Big5(u"方案名稱"));
  EXPECT_EQ(form->count->DisplayLabel(), Big5(u"筆數"));
  // A field without a display label shows its field name, which is Latin and unchanged.
  EXPECT_EQ(form->memo->DisplayLabel(), "VCONDITION");
  // Text and memo fields show their values for the screen and store what is typed back as GB.
  EXPECT_EQ(form->name->DisplayText(), Big5(u"每月退貨"));
  EXPECT_EQ(form->memo->Text(), Big5(u"採購"));
  EXPECT_EQ(toolkit::GetMethodPropOf(form->name, "OnSetText").Name(), "ConvertedFieldSetText");
  form->data->Edit();
  // Text typed in BIG5 goes through ConvertedFieldSetText, and the field stores it as GB.
  form->name->SetText(Big5(u"每週退貨"));
  form->data->Post();
  EXPECT_EQ(form->name->AsString(), Gbk("每周退货"));
  // Other fields and fields with handlers of their own keep theirs.
  EXPECT_FALSE(form->count->HasGetTextHandler());
  EXPECT_EQ(form->count->DisplayText(), "3");
  // The own OnGetText stays in place, yet OnSetText is still ConvertedFieldSetText, so the two
  // handlers are decided separately.
  EXPECT_EQ(form->own->DisplayText(), "own ADMIN");
  EXPECT_EQ(toolkit::GetMethodPropOf(form->own, "OnSetText").Name(), "ConvertedFieldSetText");
  toolkit::Free(form);
}

TEST(QRForm, PrepareDataSetsOnSimplifiedInstallationKeepsTexts) {
  TestInstallation installation("936");
  auto* form = toolkit::CreateForm<TfrmWithData>(nullptr);
  form->PrepareDataSets();
  // Under "936" the conversion leaves both labels and values as they were.
  EXPECT_EQ(form->name->DisplayLabel(), Gbk("方案名称"));
  EXPECT_EQ(form->name->DisplayText(), Gbk("每月退货"));
  toolkit::Free(form);
}

// ---- The module's own window texts survive GB → BIG5 → GB ---------------------------------------

// The texts with Chinese characters of a text: every double-quoted literal (with \" escapes);
// with `gbkCallsOnly` only those written as Gbk("...").
bool HasChinese(const std::string& text) {
  // Any byte of 0x80 or above counts, so every non-ASCII text passes, whether it is UTF-8 or GB.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

void CollectLiterals(const std::string& text, bool gbkCallsOnly, std::set<std::string>& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    // A literal counts only when the four characters before the quote are "Gbk(". An opening quote
    // within the first four characters cannot qualify.
    if (gbkCallsOnly && (i < 4 || text.compare(i - 4, 4, "Gbk(") != 0)) continue;
    std::string literal;
    size_t j = i + 1;
    for (; j < text.size() && text[j] != '"' && text[j] != '\n'; ++j) {
      // A backslash is dropped and the next character kept, so \" contributes a quote without
      // ending the literal.
      if (text[j] == '\\' && j + 1 < text.size()) ++j;
      literal += text[j];
    }
    if (j < text.size() && text[j] == '"') {
      if (HasChinese(literal)) out.insert(literal);
      // The scan resumes after the closing quote, so that quote is not taken as the opening quote
      // of another literal. A literal cut off by a line end is dropped, and the scan continues
      // after its opening quote.
      i = j;
    }
  }
}

std::string ReadText(const std::filesystem::path& file) {
  // The file is read in binary so its bytes come back unchanged.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The captions, hints and item texts of the module's window descriptions, the texts its code
// writes (Gbk literals outside the tests) and the texts of the Simplified Chinese language packs.
std::set<std::string> ModuleWindowTexts() {
  namespace fs = std::filesystem;
  std::set<std::string> utf8;
  const fs::path source = QZLB27_SOURCE_DIR;
  // Window descriptions (".form") give all their literals. Source files give only Gbk literals,
  // and only those outside test files and testdata folders.
  for (const auto& entry : fs::recursive_directory_iterator(source / "module")) {
    if (!entry.is_regular_file()) continue;
    const fs::path& file = entry.path();
    const std::string name = file.filename().string();
    if (file.extension() == ".form") {
      CollectLiterals(ReadText(file), false, utf8);
    } else if ((file.extension() == ".cpp" || file.extension() == ".h") &&
               name.find("_test") == std::string::npos &&
               file.string().find("testdata") == std::string::npos) {
      CollectLiterals(ReadText(file), true, utf8);
    }
  }
  std::set<std::string> texts;
  // Source literals are UTF-8, so they pass through Gbk to become the GB text the window holds.
  for (const std::string& text : utf8) texts.insert(Gbk(text));
  const fs::path packs = source / "data" / "MultiLanguage" / "CHS";
  if (fs::is_directory(packs)) {
    for (const auto& entry : fs::directory_iterator(packs)) {
      if (entry.path().extension() != ".Lng") continue;
      const xml::Document pack = xml::Document::ParseFile(entry.path().string());
      // Every attribute of every element of a pack counts, and its text is kept without passing
      // through Gbk.
      for (const xml::Node& element : pack.SelectNodes("//*"))
        for (const xml::Node& attribute : xml::Element(element).Attributes())
          // Latin texts such as "B.B.CALL" have nothing to convert.
          if (HasChinese(attribute.Text())) texts.insert(attribute.Text());
    }
  }
  return texts;
}

TEST(QRForm, WindowTextsComeBackFromTraditionalChinese) {
  TestInstallation installation("950");
  TQRForm* form = toolkit::CreateForm<TQRForm>(nullptr);
  const TCodeConverter& converter = *form->QrConverter();
  const std::set<std::string> texts = ModuleWindowTexts();
  // Guards against a scan that finds no files and would pass with nothing checked.
  ASSERT_GT(texts.size(), 20u) << "the module's texts were not found";
  RecordProperty("texts", static_cast<int>(texts.size()));
  std::vector<std::string> changed;
  for (const std::string& text : texts) {
    const std::string big5 = converter.GbToBig5Text(text);
    // Every text contains Chinese characters, and the expectation is that GB → BIG5 changes each
    // one.
    EXPECT_NE(big5, text);
    const std::string back = converter.Big5ToGbText(big5);
    if (back != text) {
      // Failures are listed in UTF-8 as GB -> BIG5 -> GB, so the characters that do not come back
      // can be read.
      changed.push_back(os::WideToUtf8(os::AnsiToWide(text, os::CP_GBK)) + " -> " +
                        os::WideToUtf8(os::AnsiToWide(big5, os::CP_BIG5)) + " -> " +
                        os::WideToUtf8(os::AnsiToWide(back, os::CP_GBK)));
    }
  }
  EXPECT_THAT(changed, ::testing::IsEmpty()) << texts.size() << " texts";
  toolkit::Free(form);
}

// ---- The demo language packs --------------------------------------------------------------------

// The installation's language folders hold the demo packs of the repository.
void CopyDemoPacks(const TestInstallation& installation) {
  namespace fs = std::filesystem;
  // The whole "data/MultiLanguage" tree is copied, language folders included, under the
  // installation's root.
  fs::copy(fs::path(QZLB27_SOURCE_DIR) / "data" / "MultiLanguage",
           installation.Root() + "MultiLanguage", fs::copy_options::recursive);
}

// The element names of a pack: the components it names and the messages it holds.
std::set<std::string> PackNames(const std::string& file) {
  std::set<std::string> names;
  const xml::Document pack = xml::Document::ParseFile(file);
  // Only element names count, from the Components and Messages children of the root element, so
  // languages can differ in their texts.
  for (const xml::Node& element : pack.SelectNodes("/*/Components/* | /*/Messages/*"))
    names.insert(element.Name());
  return names;
}

TEST(DemoPacks, EveryLanguageHasTheSamePacksAndNames) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(QZLB27_SOURCE_DIR) / "data" / "MultiLanguage";
  // For each pack, CHS must name something, and CHT and ENG must name exactly the same set.
  for (const char* pack : {"TfrmBaseGene", "TfrmBaseBatch", "TfrmGeneCondition"}) {
    const std::string name = std::string(pack) + ".Lng";
    const std::set<std::string> simplified = PackNames((folder / "CHS" / name).string());
    EXPECT_FALSE(simplified.empty()) << pack;
    for (const char* language : {"CHT", "ENG"})
      EXPECT_EQ(PackNames((folder / language / name).string()), simplified)
          << language << " " << pack;
  }
}

TEST(DemoPacks, MessagesOfEachLanguage) {
  struct {
    const char* ui;
    std::string over;
  } cases[] = {{"936", Gbk("处理完毕! ")}, {"950", Gbk("處理完畢! ")}, {"437", "Done! "}};
  for (const auto& k : cases) {
    TestInstallation installation(k.ui, "936", k.ui);
    CopyDemoPacks(installation);
    EXPECT_EQ(GetLangMessage(dtClient, "TfrmBaseBatch", "sOver", "default"), k.over) << k.ui;
    // These messages need only be found, that is, differ from the default.
    EXPECT_NE(GetLangMessage(dtClient, "TfrmGeneCondition", "sReplaceProj", "default"), "default");
    EXPECT_NE(GetLangMessage(dtClient, "TfrmBaseGene", "sDeleteProj", "default"), "default");
  }
}

TEST(DemoPacks, TraditionalPackThenConversionShowsTraditionalCaptions) {
  TestInstallation installation("950");
  CopyDemoPacks(installation);
  auto* form = toolkit::CreateForm<TfrmTraditional>(nullptr);
  // The pack is chosen by name, activated and read by hand, so no class chain is involved.
  form->LangController()->SetLangPackageName("TfrmBaseGene");
  form->LangController()->SetActive(true);
  form->LangController()->GetReader()->ReadComponent(form);
  // The pack's texts are converted afterwards, giving BIG5 captions.
  form->ConvertTexts();
  EXPECT_EQ(form->FindComponent<toolkit::Button>("btnOk")->Caption(), Big5(u"確定"));
  // The window sets no hint on btnCancel, so this hint comes from the pack.
  EXPECT_EQ(form->FindComponent<toolkit::Button>("btnCancel")->Hint(), Big5(u"取消"));
  toolkit::Free(form);
}

TEST(DemoPacks, EnglishPack) {
  TestInstallation installation("437", "936", "437");
  CopyDemoPacks(installation);
  auto* form = toolkit::CreateForm<TfrmTraditional>(nullptr);
  form->LangController()->SetLangPackageName("TfrmBaseGene");
  form->LangController()->SetActive(true);
  form->LangController()->GetReader()->ReadComponent(form);
  form->ConvertTexts();
  auto* ok = form->FindComponent<toolkit::Button>("btnOk");
  // Under "437" the ENG pack supplies the English caption.
  EXPECT_EQ(ok->Caption(), "OK");
  EXPECT_EQ(ok->Font()->Name(), "Tahoma");
  // The pack's English message is returned, so the default is ignored.
  EXPECT_EQ(form->LocalText("TfrmBaseGene", "sProjectName", true, Gbk("方案名称")), "Scheme");
  toolkit::Free(form);
}

TEST(DemoPacks, OptionWindowInTraditionalChinese) {
  TestInstallation installation("950");
  CopyDemoPacks(installation);
  auto* form = toolkit::CreateForm<TfrmBaseGene>(nullptr);
  // The option window applies its whole chain by hand and is then converted.
  form->ApplyLangPackages(form, true);
  form->ConvertTexts();
  struct {
    const char* name;
    std::u16string caption;
  } cases[] = {{"btnOk", u"確定"},        {"tsOption1", u"基本選項"}, {"tsOption2", u"系統選項"},
               {"lblToday", u"製表日期"}, {"N7", u"大型圖示(&G)"},    {"N10", u"詳細資料(&D)"}};
  for (const auto& k : cases)
    EXPECT_EQ(toolkit::GetStrPropOf(form->FindComponent(k.name), "Caption"), Big5(k.caption))
        << k.name;
  EXPECT_EQ(toolkit::GetStrPropOf(form->FindComponent("pgOption"), "Hint"),
            Big5(u"請輸入選項條件"));
  // The message comes from the CHT pack in BIG5.
  EXPECT_EQ(form->LocalText("TfrmBaseGene", "sDeleteProj", true, Gbk("x")),
            Big5(u"確實要刪除此方案嗎？"));
  const std::string picture = std::string(QZLB27_BUILD_DIR) + "/pictures/TfrmBaseGene_CHT.png";
  std::filesystem::create_directories(std::filesystem::path(picture).parent_path());
  EXPECT_TRUE(toolkit::SaveWindowPicture(form, picture));
  toolkit::Free(form);
}

TEST(DemoPacks, FirstHostPushShowsTheCaptionInTraditionalChineseOnce) {
  TestInstallation installation("950", "936", "950");
  CopyDemoPacks(installation);
  auto* form = toolkit::CreateForm<TfrmBaseGene>(nullptr);
  form->SetModulePath("/opt/qrn/QZLB27C.so");
  form->CaptionText = Gbk("采购退货批次");
  form->CompanyTitle = "SD";
  // The pushed value is an array of an empty variant and a nested array of 0 and an empty variant.
  const Variant push = automation::VarArrayOf({Variant(), automation::VarArrayOf({0, Variant()})});
  form->HostPush(push);
  EXPECT_TRUE(form->TextsConverted);
  // The first push converts the texts and builds the caption from the converted CaptionText
  // followed by the bracketed CompanyTitle.
  EXPECT_EQ(form->Caption(), Big5(u"採購退貨批次") + "[SD]");
  form->HostPush(push);
  // A second push leaves CaptionText as the first push left it.
  EXPECT_EQ(form->CaptionText, Big5(u"採購退貨批次")) << "converted once only";
  toolkit::Free(form);
}

}  // namespace

#include "QRForm_test.moc"
