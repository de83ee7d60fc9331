/*
 * Draws a check box from one bitmap per state; a change to any state's bitmap goes through
 * GlyphChanged, which recounts the images side by side and repaints. Toggle picks the next state,
 * and Click, the space key and the accelerator differ in whether OnClick follows. Paint takes its
 * layout from CaptionRect, ImagePosition and ImageIndex, so those methods report exactly what is
 * drawn.
 */
#include "controls/BtChkBox.h"

#include <algorithm>

#include "controls/ModuleRes.h"

using toolkit::CheckBox;

namespace {

const char* DefaultGlyphName(TBitCheckBox::TCheckBoxState state) {
  switch (state) {
    case CheckBox::cbChecked:
      return "CHECKED";
    case CheckBox::cbGrayed:
      return "GRAYED";
    default:
      return "UNCHECKED";
  }
}

// The states the constructor walks; their values index the three-element arrays glyphs_ and
// num_glyphs_.
constexpr TBitCheckBox::TCheckBoxState kStates[] = {CheckBox::cbUnchecked, CheckBox::cbChecked,
                                                    CheckBox::cbGrayed};

}  // namespace

TBitCheckBox::TBitCheckBox(toolkit::Component* owner) : toolkit::CustomControl(owner) {
  SetTabStop(true);
  SetBounds(0, 0, 97, 17);
  for (TCheckBoxState state : kStates) {
    glyphs_[state] = std::make_unique<toolkit::Bitmap>();
    glyphs_[state]->Assign(ModulePicture(DefaultGlyphName(state)));
    // The handler is attached after the first Assign, so loading the module's picture does not
    // reach GlyphChanged and the image count starts at 1.
    glyphs_[state]->SetOnChange([this, state] { GlyphChanged(state); });
  }
}

TBitCheckBox::~TBitCheckBox() {
  // The bitmaps are members and are destroyed after this body, so their change handlers are
  // cleared first and cannot call GlyphChanged on a box being destroyed.
  for (auto& glyph : glyphs_) glyph->SetOnChange(nullptr);
}

void TBitCheckBox::SetState(TCheckBoxState state) {
  if (state == state_) return;
  state_ = state;
  Invalidate();
}

void TBitCheckBox::SetChecked(bool checked) {
  SetState(checked ? CheckBox::cbChecked : CheckBox::cbUnchecked);
}

void TBitCheckBox::SetAlignment(TAlignment alignment) {
  alignment_ = alignment == taLeftJustify ? taLeftJustify : taRightJustify;
  Invalidate();
}

void TBitCheckBox::SetCtl3D(bool ctl3d) {
  ctl3d_ = ctl3d;
  Invalidate();
}

void TBitCheckBox::SetGlyph(TCheckBoxState state, toolkit::Bitmap* glyph) {
  if (glyph == glyphs_[state].get()) return;
  if (glyph) {
    glyphs_[state]->Assign(*glyph);
  } else {
    glyphs_[state]->Assign(ModulePicture(DefaultGlyphName(state)));
  }
}

void TBitCheckBox::SetGlyphPicture(TCheckBoxState state, const toolkit::Picture* picture) {
  glyphs_[state]->Assign(picture ? *picture : ModulePicture(DefaultGlyphName(state)));
}

void TBitCheckBox::GlyphChanged(TCheckBoxState state) {
  const toolkit::Picture& picture = glyphs_[state]->GetPicture();
  // Only a non-empty picture whose width is a whole multiple of its height sets the count: 28 × 14
  // gives 2, 42 × 14 gives 3 (held to 2 below), and 38 × 14 leaves the count as it was.
  if (!picture.IsEmpty() && picture.Width() % picture.Height() == 0) {
    SetNumGlyphs(state, picture.Width() / picture.Height());
  }
  Invalidate();
}

void TBitCheckBox::SetNumGlyphs(TCheckBoxState state, int count) {
  num_glyphs_[state] = std::clamp(count, 1, 2);
  Invalidate();
}

void TBitCheckBox::Toggle() {
  switch (state_) {
    case CheckBox::cbUnchecked:
      SetState(allow_grayed_ ? CheckBox::cbGrayed : CheckBox::cbChecked);
      break;
    case CheckBox::cbChecked:
      SetState(CheckBox::cbUnchecked);
      break;
    case CheckBox::cbGrayed:
      SetState(CheckBox::cbChecked);
      break;
  }
}

void TBitCheckBox::Click() {
  // Toggle runs before OnClick so the handler already reads the new state; the focus comes last
  // and only when the box can take it.
  Toggle();
  toolkit::WinControl::Click();
  if (CanFocus()) SetFocus();
}

void TBitCheckBox::KeyPress(char& key) {
  toolkit::WinControl::KeyPress(key);
  if (key == ' ') Click();
}

void TBitCheckBox::WndProc(toolkit::Message& message) {
  if (message.Msg == toolkit::CM_DIALOGCHAR) {
    // The accelerator focuses and toggles without OnClick.
    if (Enabled() && CanFocus()) {
      SetFocus();
      // The state changes only once the focus has really arrived; the message is marked handled
      // even when the box is disabled.
      if (Focused()) Toggle();
    }
    message.Result = 1;
    return;
  }
  toolkit::CustomControl::WndProc(message);
}

toolkit::TRect TBitCheckBox::CaptionRect() const {
  const toolkit::Picture& picture = glyphs_[state_]->GetPicture();
  const int w = picture.Width() / num_glyphs_[state_];
  const int textHeight = TextHeight("");
  int textWidth = TextWidth(Caption());
  if (Caption().find('&') != std::string::npos) textWidth -= TextWidth("&");
  // With taRightJustify the caption starts 4 pixels after one image, so a 19-wide image puts it at
  // 23; in a 17-high box the top is (17 − text height) / 2 − 2, and the rectangle is clipped to
  // the client area.
  const int left = alignment_ == taRightJustify ? w + 4 : 1;
  const int top = (ClientHeight() - textHeight) / 2 - 2;
  return toolkit::Rect(left, top, left + textWidth, top + textHeight + 3)
      .Intersect(toolkit::Bounds(0, 0, ClientWidth(), ClientHeight()));
}

toolkit::TPoint TBitCheckBox::ImagePosition() const {
  const toolkit::Picture& picture = glyphs_[state_]->GetPicture();
  const int w = picture.Width() / num_glyphs_[state_];
  // taLeftJustify puts the image against the right edge: a 120-wide box with a 19-wide image gives
  // 101.
  const int left = alignment_ == taRightJustify ? 0 : ClientWidth() - w;
  return toolkit::Point(left, (ClientHeight() - picture.Height()) / 2);
}

int TBitCheckBox::ImageIndex() const {
  return !Enabled() && num_glyphs_[state_] == 2 ? 1 : 0;
}

void TBitCheckBox::Paint(toolkit::Canvas& canvas) {
  const toolkit::TRect client = toolkit::Bounds(0, 0, ClientWidth(), ClientHeight());
  canvas.Brush()->SetColor(Color());
  canvas.FillRect(client);

  const toolkit::TRect caption = CaptionRect();
  const toolkit::TTextFormat format =
      toolkit::tfLeft | toolkit::tfVerticalCenter | toolkit::tfSingleLine;
  canvas.Brush()->SetStyle(toolkit::bsClear);
  if (Enabled()) {
    canvas.TextRect(caption, Caption(), format);
  } else {
    // With Ctl3D a highlight copy of the caption goes one pixel down and right, under the gray
    // text drawn next.
    if (ctl3d_) {
      canvas.Font()->SetColor(toolkit::clBtnHighlight);
      canvas.TextRect(caption.Offset(1, 1), Caption(), format);
    }
    canvas.Font()->SetColor(toolkit::clGrayText);
    canvas.TextRect(caption, Caption(), format);
  }
  if (Focused()) {
    canvas.Brush()->SetColor(Color());
    canvas.DrawFocusRect(caption.Inflated(1, 1).Intersect(client));
  }

  const toolkit::Picture& picture = glyphs_[state_]->GetPicture();
  if (!picture.IsEmpty()) {
    const int w = picture.Width() / num_glyphs_[state_];
    const toolkit::TPoint at = ImagePosition();
    // The slice starts at ImageIndex() × one image's width, so a disabled box with two images
    // draws the right half.
    canvas.Draw(at.X, at.Y, picture.Copy(ImageIndex() * w, 0, w, picture.Height()));
  }
}

TOOLKIT_REGISTER_CLASS(TBitCheckBox, "TBitCheckBox");
TOOLKIT_REGISTER_CLASS(TZelCheckBox, "TZelCheckBox");
