/*
 * Implements edits that carry their own label, plus a variant with a speed button beside it. Each
 * edit owns its partners, passes its parent, enabled state and visibility on to them, and calls
 * PlacePartners to move them whenever its bounds, caption, label position or spacing change. The
 * button's OnClick is bound by name to F2ButtonClick, which either raises OnDialog or sends a
 * lookup request. The three edit classes are registered with a factory that refuses to create them
 * under the 7.0 release.
 */
#include "controls/QrnEdit.h"

#include "controls/GSpdBtn.h"
#include "controls/LookupRequest.h"
#include "support/ModuleRelease.h"
#include "toolkit/Properties.h"

namespace {

// The inner button's OnClick is bound to this published handler of the edit.
const auto kPublished =
    toolkit::Publish<TQrBtnDBEdit>().Handler("F2ButtonClick", &TQrBtnDBEdit::F2ButtonClick);

}  // namespace

// ---- TQrLabeledEdit ---------------------------------------------------------------------------

TQrLabeledEdit::TQrLabeledEdit(toolkit::Component* owner) : toolkit::Edit(owner) {
  // The edit owns the label, and label_ is a component reference, so it reads null once the label
  // is destroyed; every use below checks for that.
  auto* label = new toolkit::Label(this);
  label->SetName("EditLabel");
  // With the edit as its focus control, the label's accelerator moves the focus to the edit.
  label->SetFocusControl(this);
  label_ = label;
}

TQrLabeledEdit::~TQrLabeledEdit() {
  // The label is owned by the edit and goes with it; it must not point back meanwhile.
  if (label_) label_->SetFocusControl(nullptr);
}

std::string TQrLabeledEdit::Caption() const {
  // Gives an empty string once the label is gone.
  return label_ ? label_->Caption() : std::string();
}

void TQrLabeledEdit::SetCaption(std::string caption) {
  if (label_) label_->SetCaption(std::move(caption));
  // PlacePartners reads the label's current size, so it runs after the caption has been set.
  PlacePartners();
}

void TQrLabeledEdit::SetLabelPosition(TLabelPosition position) {
  label_position_ = position;
  PlacePartners();
}

void TQrLabeledEdit::SetLabelSpacing(int spacing) {
  // A negative spacing is dropped without any change or relayout.
  if (spacing < 0) return;
  label_spacing_ = spacing;
  PlacePartners();
}

void TQrLabeledEdit::SetBounds(int left, int top, int width, int height) {
  // The base bounds are set first so that PlacePartners reads the edit's new Left, Top, Width and
  // Height.
  toolkit::Edit::SetBounds(left, top, width, height);
  PlacePartners();
}

void TQrLabeledEdit::SetParent(toolkit::WinControl* parent) {
  toolkit::Edit::SetParent(parent);
  // The label takes the same parent, so the coordinates computed in PlacePartners share one space.
  if (label_) label_->SetParent(parent);
  PlacePartners();
}

void TQrLabeledEdit::SetEnabled(bool enabled) {
  toolkit::Edit::SetEnabled(enabled);
  if (label_) label_->SetEnabled(enabled);
}

void TQrLabeledEdit::SetVisible(bool visible) {
  toolkit::Edit::SetVisible(visible);
  if (label_) label_->SetVisible(visible);
}

// This method is virtual: TQrBtnDBEdit places its button after the label.
void TQrLabeledEdit::PlacePartners() {
  if (!label_) return;
  const int lw = label_->Width();
  const int lh = label_->Height();
  const int s = label_spacing_;
  int left = Left();
  int top = Top();
  switch (label_position_) {
    case lpAbove:
      top = Top() - lh - s;
      break;
    case lpBelow:
      top = Top() + Height() + s;
      break;
    case lpLeft:
      left = Left() - lw - s;
      // For example, an edit at (100, 50) sized 120 × 21 with a 40 × 13 label and spacing 4 puts
      // an lpLeft label at (56, 54).
      top = Top() + (Height() - lh) / 2;
      break;
    case lpRight:
      left = Left() + Width() + s;
      top = Top() + (Height() - lh) / 2;
      break;
  }
  // The label keeps its own size; only its position changes.
  label_->SetBounds(left, top, lw, lh);
}

// ---- TQrBtnDBEdit -----------------------------------------------------------------------------

TQrBtnDBEdit::TQrBtnDBEdit(toolkit::Component* owner) : TQrDBEdit(owner) {
  // The button is owned by the edit and is reached only through button_, which reads null once the
  // button is destroyed.
  auto* button = new TGSpeedButton(this);
  button->SetName("F2Button");
  button->SetFlat(true);
  button->SetGlyphIndex(8);
  button_ = button;
  // The handler is found by its published name (see kPublished) and stored in the button's OnClick
  // property.
  toolkit::SetMethodPropOf(button, "OnClick", toolkit::FindMethod(this, "F2ButtonClick"));
  // Places the button now, since a later SetBounds or SetParent may never come before the first
  // paint.
  PlacePartners();
}

TQrBtnDBEdit::~TQrBtnDBEdit() {
  // The button's OnClick is unbound before the edit goes; this is skipped when the button was
  // destroyed first.
  if (TGSpeedButton* button = Button()) toolkit::SetMethodPropOf(button, "OnClick", {});
}

TGSpeedButton* TQrBtnDBEdit::Button() const {
  return button_.Get();
}

void TQrBtnDBEdit::SetButtonSpacing(int spacing) {
  button_spacing_ = spacing;
  PlacePartners();
}

int TQrBtnDBEdit::GlyphIndex() const {
  // Gives 0 once the button is gone.
  return Button() ? Button()->GlyphIndex() : 0;
}

void TQrBtnDBEdit::SetGlyphIndex(int index) {
  if (TGSpeedButton* button = Button()) button->SetGlyphIndex(index);
}

std::string TQrBtnDBEdit::ButtonHint() const {
  return Button() ? Button()->Hint() : std::string();
}

void TQrBtnDBEdit::SetButtonHint(std::string hint) {
  if (TGSpeedButton* button = Button()) button->SetHint(std::move(hint));
}

void TQrBtnDBEdit::SetEnabled(bool enabled) {
  // The edit takes the state first, then the button follows it.
  TQrDBEdit::SetEnabled(enabled);
  if (TGSpeedButton* button = Button()) button->SetEnabled(enabled);
}

void TQrBtnDBEdit::SetVisible(bool visible) {
  TQrDBEdit::SetVisible(visible);
  if (TGSpeedButton* button = Button()) button->SetVisible(visible);
}

void TQrBtnDBEdit::SetParent(toolkit::WinControl* parent) {
  TQrDBEdit::SetParent(parent);
  if (TGSpeedButton* button = Button()) button->SetParent(parent);
  PlacePartners();
}

void TQrBtnDBEdit::PlacePartners() {
  // The label is placed first, then the button.
  TQrDBEdit::PlacePartners();
  if (TGSpeedButton* button = Button()) {
    // The button is square, as high as the edit. For example, an edit at (100, 50) sized 120 × 21
    // with spacing 2 gives a button at (123, 50), wait no: (222, 50), sized 21 × 21.
    button->SetBounds(Left() + Width() + button_spacing_, Top(), Height(), Height());
  }
}

void TQrBtnDBEdit::F2ButtonClick(toolkit::Component*) {
  // A set OnDialog replaces the lookup request entirely; the focus is not moved.
  if (!FOnDialog.IsEmpty()) {
    FOnDialog(this);
    return;
  }
  if (CanFocus()) SetFocus();
  // The request goes out only when the focus actually arrived, so an edit that could not take the
  // focus sends nothing.
  if (Focused()) SendLookupRequest(this, this);
}

namespace {

// The labelled edits are no classes of the 7.0 release: a window description that names one
// fails there as for any unknown class.
template <class T>
bool RegisterLabelledEdit(const char* className) {
  // The release check runs each time an instance is made, not at registration, and throws the same
  // error as for an unknown class name.
  auto make = [name = std::string(className)](toolkit::Component* owner) -> toolkit::Component* {
    if (IsRelease70()) throw toolkit::Error("Class " + name + " not found");
    return new T(owner);
  };
  toolkit::RegisterComponentClass(className, &T::staticMetaObject, make);
  return true;
}

// Running the registrations in a static initializer performs them at load time. Each call returns
// true, so the && chain runs all three.
[[maybe_unused]] const bool kRegistered = RegisterLabelledEdit<TQrEdit>("TQrEdit") &&
                                          RegisterLabelledEdit<TQrDBEdit>("TQrDBEdit") &&
                                          RegisterLabelledEdit<TQrBtnDBEdit>("TQrBtnDBEdit");

}  // namespace
