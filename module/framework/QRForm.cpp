#include "framework/QRForm.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "automation/Dispatch.h"
#include "os/CodePage.h"
#include "os/Paths.h"
#include "support/GbkText.h"
#include "support/ModuleRelease.h"
#include "toolkit/Bitmap.h"
#include "toolkit/DataSet.h"
#include "toolkit/Graphics.h"
#include "toolkit/Properties.h"

namespace {

using automation::Variant;
using toolkit::Component;

[[maybe_unused]] const auto published =
    toolkit::Publish<TQRForm>()
        .Handler("FormCreate", &TQRForm::FormCreate)
        .Handler("FormShow", &TQRForm::FormShow)
        .Handler("ConvertedFieldGetText", &TQRForm::ConvertedFieldGetText)
        .Handler("ConvertedFieldSetText", &TQRForm::ConvertedFieldSetText);

bool FileExists(const std::string& file) {
  std::error_code error;
  return !file.empty() && std::filesystem::is_regular_file(os::NativePath(file), error);
}

// Components with a picture of their own that gets a disabled image: speed buttons (with the
// module's picture-library buttons and lookup buttons derived from them) and buttons with a
// picture.
bool IsPictureButton(Component* component) {
  return component->InheritsFrom("TSpeedButton") || component->InheritsFrom("TBitBtn");
}

// The buttons of a selection panel's list pane: the picture buttons the panel owns that sit
// beside its value list (the range pane's lookup buttons are not among them).
std::vector<Component*> ListPaneButtons(Component* panel) {
  std::vector<Component*> buttons;
  toolkit::WinControl* pane = nullptr;
  for (Component* owned : panel->ComponentList())
    if (owned->InheritsFrom("TListView"))
      if (auto* list = dynamic_cast<toolkit::Control*>(owned)) pane = list->Parent();
  if (!pane) return buttons;
  for (Component* owned : panel->ComponentList()) {
    auto* control = dynamic_cast<toolkit::Control*>(owned);
    if (control && control->Parent() == pane && IsPictureButton(owned)) buttons.push_back(owned);
  }
  return buttons;
}

}  // namespace

TQRForm::TQRForm(Component* Owner) : toolkit::Form(Owner) {
  SetCaption("QRForm");
  SetBounds(Left(), Top(), 400, 191);
  SetColor(toolkit::clBtnFace);
  Font()->SetName(Gbk("宋体"));
  Font()->SetHeight(-13);
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  toolkit::SetOrdPropOf(this, "Scaled", 0);
  SetShowHint(true);
  converter_ = new TCodeConverter(this);
  converter_->SetName("QrConverter");
  lang_controller_ = new TQrLangController(this);
  lang_controller_->SetName("LangController");
  toolkit::SetMethodPropOf(this, "OnCreate", toolkit::FindMethod(this, "FormCreate"));
  toolkit::SetMethodPropOf(this, "OnShow", toolkit::FindMethod(this, "FormShow"));
}

TQRForm::~TQRForm() = default;

namespace {

// What the window's creation does with a component of one class: a window holds many
// components of few classes, and each question costs a walk through the class's names.
struct CreationRole {
  enum Glyphs { None, Own, LookupButton, ListPane };
  bool textImeName = false;
  Glyphs glyphs = None;
};

CreationRole RoleOf(Component* c) {
  CreationRole role;
  role.textImeName = toolkit::PropertyKind(c, "ImeName") == toolkit::PropKind::Text;
  if (IsPictureButton(c))
    role.glyphs = CreationRole::Own;
  else if (c->InheritsFrom("TQrBtnDBEdit") || c->InheritsFrom("TQrBtnDBCombo"))
    role.glyphs = CreationRole::LookupButton;
  else if (c->InheritsFrom("TSelectPanel"))
    role.glyphs = CreationRole::ListPane;
  return role;
}

}  // namespace

void TQRForm::FormCreate(Component* /*Sender*/) {
  TextsConverted = false;
  LangPacksOnShow = true;
  const bool english = UiCodePage() == "437";
  // 7.0 draws its buttons' pictures as they come: no generated disabled image.
  const bool disabledPictures = !IsRelease70();
  const std::vector<Component*> components = ComponentList();
  // The roles of the classes met so far, for this pass (no class is registered meanwhile).
  std::vector<std::pair<std::pair<const QMetaObject*, const QMetaObject*>, CreationRole>> roles;
  for (Component* c : components) {
    const std::pair<const QMetaObject*, const QMetaObject*> cls{c->Object()->metaObject(),
                                                                c->MixinMetaObject()};
    auto known = std::find_if(roles.begin(), roles.end(),
                              [&](const auto& entry) { return entry.first == cls; });
    if (known == roles.end()) known = roles.insert(roles.end(), {cls, RoleOf(c)});
    const CreationRole role = known->second;
    if (role.textImeName) toolkit::SetStrPropOf(c, "ImeName", "");
    if (english) {
      if (auto* font = dynamic_cast<toolkit::Font*>(toolkit::GetObjectProperty(c, "Font"))) {
        font->SetCharset(toolkit::GB2312_CHARSET);
        font->SetName("Tahoma");
      }
    }
    switch (disabledPictures ? role.glyphs : CreationRole::None) {
      case CreationRole::Own:
        AddDisabledGlyph(c);
        break;
      case CreationRole::LookupButton:
        AddDisabledGlyph(c->FindComponent("F2Button"));
        break;
      case CreationRole::ListPane:
        for (Component* button : ListPaneButtons(c)) AddDisabledGlyph(button);
        break;
      case CreationRole::None:
        break;
    }
  }
}

void TQRForm::AddDisabledGlyph(Component* button) {
  if (!button) return;
  auto* glyph = dynamic_cast<toolkit::Bitmap*>(toolkit::GetObjectProperty(button, "Glyph"));
  if (!glyph || glyph->Empty()) return;
  if (toolkit::PropertyKind(button, "NumGlyphs") != toolkit::PropKind::Integer ||
      toolkit::GetOrdPropOf(button, "NumGlyphs") != 1)
    return;
  glyph->Assign(MakeDisabledGlyph(glyph->GetPicture()));
  toolkit::SetOrdPropOf(button, "NumGlyphs", 2);
}

void TQRForm::FormShow(Component* /*Sender*/) {
  if (LangPacksOnShow) ApplyLangPackages(this, true);
}

std::vector<std::string> TQRForm::LangPackageChain(Component* Target, bool WholeChain,
                                                   bool stopBeforeBase) const {
  std::vector<std::string> names;
  if (!Target) return names;
  if (!WholeChain) {
    names.push_back(Target->ClassName());
    return names;
  }
  for (const std::string& name : Target->ClassChain()) {
    if (automation::SameName(name, "TForm")) break;
    if (stopBeforeBase && automation::SameName(name, "TQRForm")) break;
    names.push_back(name);
  }
  std::reverse(names.begin(), names.end());
  return names;
}

void TQRForm::ApplyChain(Component* Target, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    lang_controller_->SetLangPackageName(name);
    if (!FileExists(lang_controller_->LangFileName())) continue;
    lang_controller_->SetActive(true);
    lang_controller_->GetReader()->ReadComponent(Target);
  }
}

void TQRForm::ApplyLangPackages(Component* Target, bool WholeChain) {
  ApplyChain(Target, LangPackageChain(Target, WholeChain, false));
}

void TQRForm::ApplyDerivedLangPackages(Component* Target, bool WholeChain) {
  ApplyChain(Target, LangPackageChain(Target, WholeChain, true));
}

void TQRForm::ConvertTexts() {
  if (!TextsConverted) converter_->ConvertForm(this);
  TextsConverted = true;
}

int TQRForm::ShowDialog(std::string Text, toolkit::TMsgDlgType Kind,
                        toolkit::TMsgDlgButtons Buttons) {
  return converter_->ShowCodePageMessage(std::move(Text), Kind, Buttons);
}

std::string TQRForm::SystemCodePage() const {
  return converter_->SystemCodePage();
}

std::string TQRForm::UiCodePage() const {
  return converter_->UICodePage();
}

std::string TQRForm::LocalText(std::string_view ClassName, std::string_view Key, bool Convert,
                               std::string_view Default) const {
  std::string text(Default);
  if (Convert) text = automation::VarToStr(converter_->ToUICode(Variant(text)));
  const std::optional<std::string> packed =
      FindLangMessage(lang_controller_->DesignType(), ClassName, Key);
  if (!packed) return text;
  // The pack of the interface's language holds the text as it is to be shown: it is not turned
  // into other characters. The reader hands it over as GB text, so a Traditional Chinese pack
  // only goes back into the BIG5 code page its screen shows.
  if (UiCodePage() == "950") return os::ConvertAnsi(*packed, os::CP_GBK, os::CP_BIG5);
  return *packed;
}

void TQRForm::PrepareDataSets() {
  const toolkit::Method getText = toolkit::FindMethod(this, "ConvertedFieldGetText");
  const toolkit::Method setText = toolkit::FindMethod(this, "ConvertedFieldSetText");
  const std::vector<Component*> components = ComponentList();
  for (Component* c : components) {
    auto* data = qobject_cast<toolkit::ClientDataSet*>(c->Object());
    if (!data) continue;
    data->DisableControls();
    try {
      for (toolkit::Field* field : data->FieldList()) {
        field->SetDisplayLabel(
            automation::VarToStr(converter_->ToUICode(Variant(field->DisplayLabel()))));
        if (!field->IsTextField()) continue;
        if (!field->HasGetTextHandler()) toolkit::SetMethodPropOf(field, "OnGetText", getText);
        if (!field->HasSetTextHandler()) toolkit::SetMethodPropOf(field, "OnSetText", setText);
      }
    } catch (...) {
      data->EnableControls();
      throw;
    }
    data->EnableControls();
  }
}

void TQRForm::ConvertedFieldGetText(Component* Sender, std::string& Text, bool /*DisplayText*/) {
  auto* field = dynamic_cast<toolkit::Field*>(Sender);
  if (!field) return;
  Text = automation::VarToStr(converter_->ToUICode(Variant(field->AsString())));
}

void TQRForm::ConvertedFieldSetText(Component* Sender, const std::string& Text) {
  auto* field = dynamic_cast<toolkit::Field*>(Sender);
  if (!field) return;
  field->SetAsString(automation::VarToStr(converter_->FromUICode(Variant(Text))));
}

namespace {

// The button colours a disabled image is drawn in.
struct ButtonColours {
  int face;
  int highlight;
  int shadow;
  bool operator==(const ButtonColours&) const = default;
};

toolkit::Picture DrawDisabledGlyph(const toolkit::Picture& glyph, const ButtonColours& colours) {
  using toolkit::Picture;
  const int width = glyph.Width();
  const int height = glyph.Height();
  const int transparent = glyph.TransparentColor();
  auto isTransparent = [&](int x, int y) { return glyph.Pixel(x, y) == transparent; };

  // Marks: dark pixels, and light ones on the outline of the image.
  std::vector<bool> marked(static_cast<size_t>(width) * static_cast<size_t>(height), false);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int color = glyph.Pixel(x, y);
      if (color == transparent) continue;
      bool mark = Picture::Red(color) + Picture::Green(color) + Picture::Blue(color) < 384;
      if (!mark) {
        // At the edge the pixel itself stands in for the missing neighbour.
        mark = isTransparent(x > 0 ? x - 1 : x, y) || isTransparent(x < width - 1 ? x + 1 : x, y) ||
               isTransparent(x, y > 0 ? y - 1 : y) || isTransparent(x, y < height - 1 ? y + 1 : y);
      }
      marked[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = mark;
    }
  }

  // The emboss on the button face: the mask painted in the highlight colour one pixel right and
  // down, then in the shadow colour in place.
  Picture disabled(width, height, colours.face);
  for (const auto& [dx, color] : {std::pair{1, colours.highlight}, std::pair{0, colours.shadow}}) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (marked[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)])
          disabled.SetPixel(x + dx, y + dx, color);
  }

  Picture result = glyph;
  result.SetNumGlyphs(1);
  result.AppendImage(disabled);
  result.SetNumGlyphs(2);
  return result;
}

}  // namespace

toolkit::Picture MakeDisabledGlyph(const toolkit::Picture& glyph) {
  if (glyph.IsEmpty()) return glyph;
  // The same few pictures of the picture library come back on every button of every window, so
  // each disabled image is drawn once for its picture and the colours of the day and kept (a
  // bounded number, the oldest going first).
  struct Drawn {
    toolkit::Picture glyph;
    ButtonColours colours;
    toolkit::Picture result;
  };
  constexpr size_t kKept = 64;
  thread_local std::vector<Drawn> drawn;
  const ButtonColours colours{toolkit::ColorToRGB(toolkit::clBtnFace),
                              toolkit::ColorToRGB(toolkit::clBtnHighlight),
                              toolkit::ColorToRGB(toolkit::clBtnShadow)};
  for (const Drawn& d : drawn) {
    if (d.colours == colours && d.glyph == glyph &&
        d.glyph.TransparentColorIsAuto() == glyph.TransparentColorIsAuto())
      return d.result;
  }
  toolkit::Picture result = DrawDisabledGlyph(glyph, colours);
  if (drawn.size() >= kKept) drawn.erase(drawn.begin());
  drawn.push_back({glyph, colours, result});
  return result;
}
