// Qzlb27CF: the module window's document option, its check and its lookup.
#include "batch/Qzlb27CF.h"

#include <exception>

#include "controls/DBLabel.h"
#include "controls/F2Button.h"
#include "support/LibStrs.h"
#include "toolkit/MaskEdit.h"
#include "toolkit/Properties.h"

using automation::Variant;
using toolkit::Component;

namespace {

// The constant is initialised during static initialisation, which publishes me01Exit under the
// name "me01Exit" so the form description can bind it as a handler before any window is made.
const auto published = toolkit::Publish<TfrmQzlb27>().Handler("me01Exit", &TfrmQzlb27::me01Exit);

// Posted by a failed document check: select me01's text once the focus has settled.
constexpr unsigned kSelectReturnDoc = toolkit::WM_USER + 27;

// The element of a one-dimensional array at `index`, or empty when the array has none there.
Variant ElementOf(const Variant& array, int index) {
  // Any other shape, including a scalar or an empty Variant, gives an empty Variant, so the lookup
  // and host code can index an answer of unknown shape without checking it first.
  if (!array.IsArray() || array.Array().DimCount() != 1) return Variant();
  if (index < array.Array().LowBound() || index > array.Array().HighBound()) return Variant();
  return array[index];
}

}  // namespace

TfrmQzlb27::TfrmQzlb27(Component* Owner) : TfrmBaseBatch(Owner) {}

TfrmQzlb27::~TfrmQzlb27() = default;

void TfrmQzlb27::Loaded() {
  TfrmBaseBatch::Loaded();
  // The window's name carries the program code, which the initialisation compares.
  SetName("frmQzlb27");
  // A component missing from the form leaves its pointer null, and the methods below test for that
  // before using it.
  lbl01 = FindComponent<TDBLabel>("lbl01");
  me01 = FindComponent<toolkit::MaskEdit>("me01");
  F2Button2 = FindComponent<TF2Button>("F2Button2");
}

void TfrmQzlb27::DeclareOptions() {
  TfrmBaseBatch::DeclareOptions();
  SetOwnOptionCount(1);
  SetRequiredFields("me01");
}

bool TfrmQzlb27::InitWindow(const Variant& Params) {
  bool result = TfrmBaseBatch::InitWindow(Params);
  try {
    if (me01 == nullptr) throw automation::Error("The window has no me01");
    // The mask is set only after the batch window's own initialisation; a missing me01 makes the
    // result false but keeps the rest of the base's work.
    me01->SetEditMask(kReturnDocMask);
    PageAdvanceControls.push_back(me01);
  } catch (const std::exception& e) {
    RecordError(e.what());
    result = false;
  }
  return result;
}

bool TfrmQzlb27::FillOptionTitles(Variant& Titles, int Offset) {
  if (!TfrmBaseBatch::FillOptionTitles(Titles, Offset)) return false;
  try {
    if (lbl01 == nullptr) throw automation::Error("The window has no lbl01");
    // The title pair holds the label's current caption, so after a language pack is applied the
    // job receives the translated caption.
    Titles[1] = automation::VarArrayOf({lbl01->Caption(), "me01"});
    return true;
  } catch (const std::exception& e) {
    RecordError(e.what());
    return false;
  }
}

bool TfrmQzlb27::FillOptionValues(Variant& Values, int Offset) {
  if (!TfrmBaseBatch::FillOptionValues(Values, Offset)) return false;
  try {
    Values[1] = ReturnDocValue();
    return true;
  } catch (const std::exception& e) {
    RecordError(e.what());
    return false;
  }
}

bool TfrmQzlb27::ApplyHostValues(const Variant& Values) {
  try {
    // The pair is [control name, text]; for example ["me01", "R001-00000000404"] sets the edit's
    // text and then runs the document check through AfterApplyValue.
    if (!Values.IsArray() || Values.Array().DimCount() != 1) return false;
    const int low = Values.Array().LowBound();
    Component* component = FindComponent(automation::VarToStr(ElementOf(Values, low)));
    if (component == nullptr) return false;
    // A control that exists but is not a masked edit, such as chkLog, is left unchanged and the
    // result is still true.
    if (auto* edit = dynamic_cast<toolkit::MaskEdit*>(component)) {
      const std::string text = automation::VarToStr(ElementOf(Values, low + 1));
      edit->SetText(text);
      AfterApplyValue(component, text);
    }
    return true;
  } catch (const std::exception& e) {
    RecordError(e.what());
    return false;
  }
}

void TfrmQzlb27::AfterApplyValue(Component* Component, const std::string& Value) {
  TfrmBaseBatch::AfterApplyValue(Component, Value);
  // Only me01 triggers the check, so other restored controls cost no server call.
  if (Component != nullptr && Component == me01) CheckReturnDoc();
}

void TfrmQzlb27::HandleLookupKey(toolkit::Word Key, toolkit::Control* Control) {
  TfrmBaseBatch::HandleLookupKey(Key, Control);
  if (Control != nullptr && Control == me01) LookupReturnDoc();
}

std::string TfrmQzlb27::ReturnDocValue() const {
  // The mask's ";0" part leaves the dash out of Text(), so "R001-00000000001" becomes
  // "R00100000000001".
  return me01 != nullptr ? me01->Text() : std::string();
}

void TfrmQzlb27::CheckReturnDoc() {
  CheckFailed = false;
  // CheckFailed is reset first, so an emptied field clears an earlier failure.
  if (me01 == nullptr || ReturnDocValue().empty()) return;
  const std::string shown = me01->EditText();
  // EditText keeps the dash at position 4. For "R1  -123        ", type is "R1  " and number is
  // "123        ". The size test keeps substr from starting past the end of a short text.
  const std::string type = shown.substr(0, 4);
  const std::string number = shown.size() > 5 ? shown.substr(5) : std::string();
  // Both fields are padded to their full widths of 4 and 11, so the validator always receives
  // fixed-width keys.
  const Variant params =
      automation::VarArrayOf({PadRight(type, {4}), PadRight(number, {11}), "N", "U"});
  // A silent check: it shows nothing itself, and passes while the user is leaving by Cancel.
  Variant found;
  // On success the method returns with CheckFailed still false; the message and refocus below run
  // only on a failed check.
  if (CheckServerValue("PURTI", "04", params, found, -1, std::string())) return;
  CheckFailed = true;
  ShowCode("E;100431");
  if (me01->CanFocus()) me01->SetFocus();
  me01->SelectAll();
  // Leaving the edit ends by clearing its selection once this handler returns: the text is
  // selected again after the focus change is over.
  toolkit::PostMessage(Handle(), kSelectReturnDoc);
}

void TfrmQzlb27::LookupReturnDoc() {
  if (me01 == nullptr) return;
  const std::string shown = me01->EditText();
  // The type and number are the text on each side of the dash. "R001-0000       " gives "R001" and
  // "0000       ".
  const Variant params =
      automation::VarArrayOf({GetToken(shown, "-", 1), GetToken(shown, "-", 2), "N", "U"});
  Variant answer;
  OpenLookup("PURTI", "03", params, std::string(), false, answer);
  // The first element of the answer is the chosen row. An empty answer, an empty array, or a flat
  // pair such as ["R2","1"] has no array there, so me01 keeps its text.
  const Variant row = ElementOf(answer, 0);
  if (!row.IsArray()) return;
  // The padding lines the values up with the mask. The row ["R2","123"] becomes "R2  -123
  // ".
  me01->SetText(PadRight(automation::VarToStr(ElementOf(row, 0)), {4}) + "-" +
                PadRight(automation::VarToStr(ElementOf(row, 1)), {11}));
}

void TfrmQzlb27::WndProc(toolkit::Message& Message) {
  // The posted message is consumed here and not passed to the base. The text is selected only if
  // me01 still has the focus, so a user who has already moved on keeps their new position.
  if (Message.Msg == kSelectReturnDoc) {
    if (me01 != nullptr && me01->Focused()) me01->SelectAll();
    return;
  }
  TfrmBaseBatch::WndProc(Message);
}

void TfrmQzlb27::FormShow(Component* Sender) {
  TfrmBaseBatch::FormShow(Sender);
  // Both controls are aligned again on each show, after the language pack may have changed me01's
  // position and the caption's width.
  if (lbl01 != nullptr) lbl01->AlignToControl();
  if (F2Button2 != nullptr) F2Button2->AlignToControl();
}

void TfrmQzlb27::me01Exit(Component* /*Sender*/) {
  // The check runs on every exit. When the user leaves by Cancel, the check skips itself (see the
  // header comment).
  CheckReturnDoc();
}
