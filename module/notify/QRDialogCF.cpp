/*
 * Shared base of the module's small dialogs. At creation it applies the language packs, converts
 * its texts once and may take the owner's caption. When shown under a conversion mode, it rewrites
 * bound lookup combo box texts. F2–F4 keys and the three lookup messages funnel into the virtual
 * F2Action, F3Action and F4Action, whose default gives the control the focus. Enter moves the
 * focus to the next control, except in memos and grids.
 */
#include "notify/QRDialogCF.h"

#include "controls/LookupRequest.h"
#include "toolkit/Classes.h"
#include "toolkit/Properties.h"

using toolkit::Component;
using toolkit::Control;
using toolkit::WinControl;

namespace {

// Registers the four handlers by name so the form's design can connect its events to them.
[[maybe_unused]] const auto published = toolkit::Publish<TfrmQRDialog>()
                                            .Handler("FormCreate", &TfrmQRDialog::FormCreate)
                                            .Handler("FormShow", &TfrmQRDialog::FormShow)
                                            .Handler("FormKeyDown", &TfrmQRDialog::FormKeyDown)
                                            .Handler("FormKeyPress", &TfrmQRDialog::FormKeyPress);

// A null or non-windowed control, or one that cannot take the focus, is left alone.
void FocusIfPossible(Control* control) {
  auto* target = dynamic_cast<WinControl*>(control);
  if (target != nullptr && target->CanFocus()) target->SetFocus();
}

}  // namespace

TfrmQRDialog::TfrmQRDialog(Component* Owner) : TQRForm(Owner) {}

TfrmQRDialog::~TfrmQRDialog() = default;

void TfrmQRDialog::FormCreate(Component* Sender) {
  TQRForm::FormCreate(Sender);
  // Captured before the packs so a pack caption shows as a change; a pack giving the same text
  // counts as no caption of its own.
  const std::string designed = Caption();
  ApplyLangPackages(this, true);
  // Stops the packs being applied again on show, after the conversion below has already turned the
  // texts.
  LangPacksOnShow = false;
  const bool packCaption = Caption() != designed;
  ConvertTexts();
  // The owner's caption is shown as it stands: it was converted with its own window.
  if (auto* owner = dynamic_cast<toolkit::Form*>(Owner()); owner != nullptr && !packCaption)
    SetCaption(owner->Caption());
}

void TfrmQRDialog::FormShow(Component* Sender) {
  TQRForm::FormShow(Sender);
  // The step runs when either the UI or the data conversion mode is non-zero.
  if (QrConverter()->UIConvertMode() != 0 || QrConverter()->DataConvertMode() != 0)
    ShowLookupComboTexts();
}

void TfrmQRDialog::ShowLookupComboTexts() {
  const std::vector<Component*> components = ComponentList();
  // Index 0, the window's first component, is skipped.
  for (size_t i = 1; i < components.size(); ++i) {
    Component* c = components[i];
    try {
      // Matched by class name, so any class registered under that name qualifies.
      if (!c->InheritsFrom("TwwDBLookupCombo")) continue;
      auto* source = dynamic_cast<Component*>(toolkit::GetObjectProperty(c, "DataSource"));
      if (source == nullptr || toolkit::GetObjectProperty(source, "DataSet") == nullptr) continue;
      if (toolkit::GetStrPropOf(c, "DataField").empty()) continue;
      auto* selected = dynamic_cast<toolkit::Strings*>(toolkit::GetObjectProperty(c, "Selected"));
      if (selected == nullptr || selected->Count() == 0) continue;
      const std::string& entry = selected->At(0);
      // An entry without a tab is used whole, since find gives npos and substr then takes
      // everything.
      toolkit::SetStrPropOf(c, "Text", entry.substr(0, entry.find('\t')));
    } catch (...) {
      // A combo box that cannot say or take these keeps its text.
    }
  }
}

void TfrmQRDialog::FormKeyDown(Component* /*Sender*/, toolkit::Word& Key,
                               toolkit::ShiftState /*Shift*/) {
  switch (Key) {
    case toolkit::VK_F2:
      F2Action(Key, ActiveControl());
      break;
    case toolkit::VK_F3:
      F3Action(Key, ActiveControl());
      break;
    case toolkit::VK_F4:
      F4Action(Key, ActiveControl());
      break;
    default:
      break;
  }
}

void TfrmQRDialog::FormKeyPress(Component* /*Sender*/, char& Key) {
  if (Key != '\r') return;
  WinControl* active = ActiveControl();
  if (active != nullptr && (active->InheritsFrom("TMemo") || active->InheritsFrom("TDrawGrid")))
    return;
  Key = 0;
  SelectNext(active, true, true);
}

// The three consecutive message ids map to F2, F3 and F4; each carries its control in LParam.
// Every other message goes to the base window.
void TfrmQRDialog::WndProc(toolkit::Message& Message) {
  switch (Message.Msg) {
    case LookupRequest:
      F2Action(toolkit::VK_F2, toolkit::ParamControl(Message.LParam));
      break;
    case LookupRequest + 1:
      F3Action(toolkit::VK_F3, toolkit::ParamControl(Message.LParam));
      break;
    case LookupRequest + 2:
      F4Action(toolkit::VK_F4, toolkit::ParamControl(Message.LParam));
      break;
    default:
      TQRForm::WndProc(Message);
  }
}

// The default of all three actions only moves the focus; derived dialogs override them for
// lookups.
void TfrmQRDialog::F2Action(toolkit::Word /*Key*/, Control* Control) {
  FocusIfPossible(Control);
}

void TfrmQRDialog::F3Action(toolkit::Word /*Key*/, Control* Control) {
  FocusIfPossible(Control);
}

void TfrmQRDialog::F4Action(toolkit::Word /*Key*/, Control* Control) {
  FocusIfPossible(Control);
}
