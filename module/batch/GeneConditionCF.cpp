/*
 * Runs a modal dialog that asks for a scheme name and lets the user edit a date-shift rule for
 * each date field of the owning TfrmBaseGene window. AskSchemeName creates the form; FormCreate
 * localises it and calls SetDateEnv, which fills cbodatecondition and, index for index, the
 * owner's DateEnvironment with one rule string per entry. Choosing an entry runs ShowDateRule,
 * which loads that rule into one RuleGroup (a single date) or two (a begin/end range). The control
 * events then call StoreDateRule to rebuild the selected rule from the controls. btnOkClick checks
 * the name with the server before closing, and AskSchemeName returns the name, the field list and
 * the replace flag.
 */
#include "batch/GeneConditionCF.h"

#include <exception>
#include <memory>
#include <vector>

#include "automation/Dispatch.h"
#include "controls/BtChkBox.h"
#include "controls/QrSpin.h"
#include "framework/BaseGene.h"
#include "support/CalendarRules.h"
#include "support/GbkText.h"
#include "support/LibStrs.h"
#include "toolkit/BitBtn.h"
#include "toolkit/CheckBox.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Edit.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Label.h"
#include "toolkit/MaskEdit.h"
#include "toolkit/Panel.h"
#include "toolkit/Properties.h"
#include "toolkit/SpinEdit.h"

using automation::Variant;
using toolkit::Component;
using toolkit::WinControl;

namespace {

// Registers each event handler under the name it is published by, once, when the program's statics
// are initialised.
const auto published =
    toolkit::Publish<TfrmGeneCondition>()
        .Handler("FormCreate", &TfrmGeneCondition::FormCreate)
        .Handler("FormKeyPress", &TfrmGeneCondition::FormKeyPress)
        .Handler("btnOkClick", &TfrmGeneCondition::btnOkClick)
        .Handler("btnCancelClick", &TfrmGeneCondition::btnCancelClick)
        .Handler("cbodateconditionChange", &TfrmGeneCondition::cbodateconditionChange)
        .Handler("edSetDateClick", &TfrmGeneCondition::edSetDateClick)
        .Handler("spDate_BClick", &TfrmGeneCondition::spDate_BClick)
        .Handler("spDate_EClick", &TfrmGeneCondition::spDate_EClick)
        .Handler("cboSetDay2Change", &TfrmGeneCondition::cboSetDay2Change)
        .Handler("cboSetDay_B2Change", &TfrmGeneCondition::cboSetDay_B2Change)
        .Handler("cboSetDay_E2Change", &TfrmGeneCondition::cboSetDay_E2Change)
        .Handler("seSetDay1Change", &TfrmGeneCondition::seSetDay1Change)
        .Handler("seSetDay_B1Change", &TfrmGeneCondition::seSetDay_B1Change)
        .Handler("cboSetDay1Change", &TfrmGeneCondition::cboSetDay1Change)
        .Handler("seSetDay1Enter", &TfrmGeneCondition::seSetDay1Enter)
        .Handler("seSetDay_B1Enter", &TfrmGeneCondition::seSetDay_B1Enter)
        .Handler("seSetDay1Exit", &TfrmGeneCondition::seSetDay1Exit)
        .Handler("seSetDay_B1Exit", &TfrmGeneCondition::seSetDay_B1Exit);

// One-character separator string, so that GetToken can split a rule on kDateRuleSeparator.
const std::string kRuleMark(1, kDateRuleSeparator);

// Field `index` (from 1) of a rule.
std::string RuleField(const std::string& rule, int index) {
  // A field past the end of the rule comes back as whatever GetToken yields; the StrToIntDef calls
  // in Show turn a non-number there into 0.
  return GetToken(rule, kRuleMark, index);
}

// The rule controls of one date: change box, n, unit, mode and m.
struct RuleGroup {
  // Held as a Component and read through the "Checked" property, because the single-date box is a
  // TBitCheckBox while the range boxes are CheckBoxes.
  Component* box;
  TQrSpinEdit* count;
  toolkit::ComboBox* unit;
  toolkit::ComboBox* mode;
  TQrSpinEdit* days;

  bool Checked() const { return box != nullptr && toolkit::GetOrdPropOf(box, "Checked") != 0; }

  // n, unit, mode and m are usable exactly while the box is checked; m only for "加/减".
  void Enable() const {
    const bool on = Checked();
    if (count != nullptr) count->SetEnabled(on);
    if (unit != nullptr) unit->SetEnabled(on);
    if (mode != nullptr) mode->SetEnabled(on);
    EnableDays();
  }
  void EnableDays() const {
    // The m spin follows both the box and the mode, so it is refreshed when either one changes.
    if (days != nullptr) days->SetEnabled(Checked() && mode != nullptr && mode->ItemIndex() == 0);
  }

  // Fills the controls from the five fields of a rule from `first` (flag, n, unit, mode, m).
  void Show(const std::string& rule, int first) const {
    // Only an exact "Y" checks the box; any other flag, including a missing one, leaves it
    // unchecked.
    if (box != nullptr) toolkit::SetOrdPropOf(box, "Checked", RuleField(rule, first) == "Y");
    if (count != nullptr) count->SetText(RuleField(rule, first + 1));
    if (unit != nullptr) unit->SetItemIndex(detail::StrToIntDef(RuleField(rule, first + 2), 0));
    if (mode != nullptr) mode->SetItemIndex(detail::StrToIntDef(RuleField(rule, first + 3), 0));
    if (days != nullptr) days->SetText(RuleField(rule, first + 4));
    // Called last, so that enabling reflects the flag and mode just loaded.
    Enable();
  }

  // The shift the controls describe. A spin the user emptied counts as 0, as the corrections on
  // leaving the spins make it, so that a saved rule never holds a count that is not a number.
  DateShift Shift() const {
    auto number = [](TQrSpinEdit* spin) {
      const std::string text = spin != nullptr ? detail::TrimText(spin->Text()) : std::string();
      // Trimmed text that parses to 0 but is not literally "0" becomes "0": "", "abc" and "00" all
      // give "0", " 7 " gives "7".
      return detail::StrToIntDef(text, 0) == 0 && text != "0" ? std::string("0") : text;
    };
    auto index = [](toolkit::ComboBox* list) {
      return std::to_string(list != nullptr ? list->ItemIndex() : 0);
    };
    // The flag is taken from the box and not from the rule, so a missing box always yields "N".
    return DateShift{Checked() ? "Y" : "N", number(count), index(unit), index(mode), number(days)};
  }
};

// The title of a date option: the caption of every option title naming it.
std::vector<std::string> TitlesOf(const Variant& titles, const std::string& name) {
  std::vector<std::string> captions;
  if (!titles.IsArray()) return captions;
  for (int i = automation::VarArrayLowBound(titles, 1);
       i <= automation::VarArrayHighBound(titles, 1); ++i) {
    // Each title is expected to be an array whose element 1 is the field name and element 0 the
    // caption; shorter ones are skipped.
    const Variant& title = titles[i];
    if (!title.IsArray() || automation::VarArrayHighBound(title, 1) < 1) continue;
    // Every matching title adds a caption, so one field can yield several captions.
    if (automation::SameName(detail::TrimText(automation::VarToStr(title[1])), name)) {
      captions.push_back(automation::VarToStr(title[0]));
    }
  }
  return captions;
}

// The display name of an edit without an option title: its own caption, the caption of a label
// bound to it, its name.
std::string EditDisplayName(TfrmBaseGene* owner, WinControl* edit) {
  const std::string caption = toolkit::GetStrPropOf(edit, "Caption");
  if (!caption.empty()) return caption;
  // Returns the first label found whose FocusControl is this edit and whose caption is not empty.
  for (Component* c : owner->ComponentList()) {
    auto* label = dynamic_cast<toolkit::Label*>(c);
    if (label != nullptr && label->FocusControl() == edit && !label->Caption().empty()) {
      return label->Caption();
    }
  }
  return edit->Name();
}

bool IsEditControl(Component* c) {
  return dynamic_cast<toolkit::Edit*>(c) != nullptr ||
         dynamic_cast<toolkit::MaskEdit*>(c) != nullptr;
}

}  // namespace

// ---- AskSchemeName
// -------------------------------------------------------------------------------

Variant AskSchemeName(const std::string& DateFieldList, TfrmBaseGene* Owner,
                      int SystemDateFieldCount) {
  // The owner is passed both as the form's owner and, through the constructor, as the window whose
  // DateEnvironment is edited.
  TfrmGeneCondition* made =
      toolkit::CreateForm<TfrmGeneCondition>(Owner, DateFieldList, SystemDateFieldCount);
  // The dialog goes with this question, whatever the run answers or raises.
  const std::unique_ptr<TfrmGeneCondition, void (*)(TfrmGeneCondition*)> dialog(
      made, [](TfrmGeneCondition* d) { toolkit::Free(d); });
  const int result = dialog->ShowModal();
  // On Cancel all three elements are empty; any other modal result returns the entered name, the
  // field list as given and ReplaceExisting.
  if (result == toolkit::mrCancel) {
    return automation::VarArrayOf({std::string(), std::string(), std::string()});
  }
  return automation::VarArrayOf({Variant(dialog->edConName->Text()), Variant(DateFieldList),
                                 Variant(dialog->ReplaceExisting)});
}

// ---- Construction
// --------------------------------------------------------------------------------

TfrmGeneCondition::TfrmGeneCondition(Component* Owner, std::string DateFieldList,
                                     int SystemDateFieldCount)
    : TQRForm(Owner),
      DateFieldList(std::move(DateFieldList)),
      SystemDateFieldCount(SystemDateFieldCount),
      owner_window_(dynamic_cast<TfrmBaseGene*>(Owner)) {}

TfrmGeneCondition::~TfrmGeneCondition() = default;

// Binds each control field by its component name; the handlers check each one for null before use.
void TfrmGeneCondition::Loaded() {
  TQRForm::Loaded();
  lblCondition = FindComponent<toolkit::Label>("lblCondition");
  edConName = FindComponent<toolkit::Edit>("edConName");
  gbDateFields = FindComponent<toolkit::GroupBox>("gbDateFields");
  cbodatecondition = FindComponent<toolkit::ComboBox>("cbodatecondition");
  pnEdit = FindComponent<toolkit::Panel>("pnEdit");
  edSetDate = FindComponent<TBitCheckBox>("edSetDate");
  seSetDay1 = FindComponent<TQrSpinEdit>("seSetDay1");
  cboSetDay1 = FindComponent<toolkit::ComboBox>("cboSetDay1");
  cboSetDay2 = FindComponent<toolkit::ComboBox>("cboSetDay2");
  seSetDay2 = FindComponent<TQrSpinEdit>("seSetDay2");
  pnSp = FindComponent<toolkit::Panel>("pnSp");
  spDate_B = FindComponent<toolkit::CheckBox>("spDate_B");
  seSetDay_B1 = FindComponent<TQrSpinEdit>("seSetDay_B1");
  cboSetDay_B1 = FindComponent<toolkit::ComboBox>("cboSetDay_B1");
  cboSetDay_B2 = FindComponent<toolkit::ComboBox>("cboSetDay_B2");
  seSetDay_B2 = FindComponent<TQrSpinEdit>("seSetDay_B2");
  spDate_E = FindComponent<toolkit::CheckBox>("spDate_E");
  seSetDay_E1 = FindComponent<TQrSpinEdit>("seSetDay_E1");
  cboSetDay_E1 = FindComponent<toolkit::ComboBox>("cboSetDay_E1");
  cboSetDay_E2 = FindComponent<toolkit::ComboBox>("cboSetDay_E2");
  seSetDay_E2 = FindComponent<TQrSpinEdit>("seSetDay_E2");
  btnOk = FindComponent<toolkit::BitBtn>("btnOk");
  btnCancel = FindComponent<toolkit::BitBtn>("btnCancel");
}

void TfrmGeneCondition::FormCreate(Component* Sender) {
  TQRForm::FormCreate(Sender);
  // The dialog is in the user's language before anything of the owner's is put into it: the
  // packs first, then the conversion for the screen (a modal run need not show the window, so
  // this cannot wait for the showing).
  ApplyLangPackages(this, true);
  LangPacksOnShow = false;
  ConvertTexts();
  // The owner's texts are already those of the screen.
  if (owner_window_ != nullptr) SetCaption(owner_window_->Caption());
  // Runs after the caption is set; it rebuilds DateEnvironment from the owner's current fields.
  SetDateEnv();
  // Only btnOkClick sets this true, once the user agrees to replace an existing scheme.
  ReplaceExisting = false;
}

// ---- Date environment
// ----------------------------------------------------------------------------

namespace {

// Each group is built fresh on every call from the current control pointers, so it never outlives
// the form. In every group the mode combo is the second one and m is the second spin.
RuleGroup SingleGroup(TfrmGeneCondition* d) {
  return {d->edSetDate, d->seSetDay1, d->cboSetDay1, d->cboSetDay2, d->seSetDay2};
}
RuleGroup BeginGroup(TfrmGeneCondition* d) {
  return {d->spDate_B, d->seSetDay_B1, d->cboSetDay_B1, d->cboSetDay_B2, d->seSetDay_B2};
}
RuleGroup EndGroup(TfrmGeneCondition* d) {
  return {d->spDate_E, d->seSetDay_E1, d->cboSetDay_E1, d->cboSetDay_E2, d->seSetDay_E2};
}

}  // namespace

void TfrmGeneCondition::SetDateEnv() {
  // Rule editing starts only when the user enters a count spin, so the resets below do not write
  // rules back.
  RuleEditing = false;
  for (toolkit::ComboBox* list :
       {cboSetDay1, cboSetDay2, cboSetDay_B1, cboSetDay_B2, cboSetDay_E1, cboSetDay_E2}) {
    // Every unit and mode list starts at its first item, so new rules are built with mode 0 and an
    // enabled m spin.
    if (list != nullptr) list->SetItemIndex(0);
  }
  if (cbodatecondition != nullptr) cbodatecondition->Items()->Clear();
  TfrmBaseGene* owner = owner_window_;
  try {
    // Without an owner window or the list, the error is caught below and the date group ends up
    // disabled.
    if (owner == nullptr || cbodatecondition == nullptr) {
      throw automation::Error("The scheme dialog has no option window");
    }
    // Cleared together with the list items, keeping entry i of the list and rule i of
    // DateEnvironment in step.
    owner->DateEnvironment.clear();
    // The option titles, built as the job request builds them.
    Variant titles;
    if (owner->OptionCount >= 1) {
      // A 1-based array with one slot per option, all Null until FillOptionTitles fills them; with
      // no options titles stays a non-array and TitlesOf finds nothing.
      titles = automation::VarArrayCreate({{1, owner->OptionCount}});
      for (Variant& e : titles.Array().Elements()) e = Variant::Null();
      owner->FillOptionTitles(titles, owner->OptionCount - owner->BaseOptionCount);
    }
    // The count comes from DateFieldList, but the names are read from the owner's DateFields. With
    // 5 fields and 2 system ones, only names 1 to 3 are looked at.
    const int count = CountTokens(DateFieldList, ",") - SystemDateFieldCount;
    for (int i = 1; i <= count; ++i) {
      const std::string name = detail::TrimText(GetToken(owner->DateFields, ",", i));
      Component* c = name.empty() ? nullptr : owner->FindComponent(name);
      // A blank name, or one naming no component, is skipped and adds no entry.
      if (c == nullptr) continue;
      auto add = [&](const std::string& display, const std::string& rule) {
        cbodatecondition->Items()->Add(display);
        owner->DateEnvironment.push_back(rule);
      };
      // A select panel is a date range and gets a rule from the begin and end groups; an edit is a
      // single date. Components of any other kind are skipped.
      if (c->InheritsFrom("TSelectPanel")) {
        add(toolkit::GetStrPropOf(c, "Caption"),
            MakeRangeDateRule(name, BeginGroup(this).Shift(), EndGroup(this).Shift(), "D"));
      } else if (IsEditControl(c)) {
        const std::string rule = MakeSingleDateRule(name, SingleGroup(this).Shift(), "D");
        std::vector<std::string> captions = TitlesOf(titles, name);
        if (captions.empty()) {
          captions.push_back(EditDisplayName(owner, dynamic_cast<WinControl*>(c)));
        }
        // A field named by two titles gets two list entries holding the same rule text, each
        // stored separately.
        for (const std::string& caption : captions) add(caption, rule);
      }
    }
  } catch (const std::exception&) {
    // What was built stays; the group follows the list below all the same.
  }
  // Selecting the first entry loads its rule into the controls, and the group is usable only when
  // there is at least one entry.
  const bool any = cbodatecondition != nullptr && cbodatecondition->Items()->Count() > 0;
  if (any) {
    cbodatecondition->SetItemIndex(0);
    ShowDateRule();
  }
  if (gbDateFields != nullptr) gbDateFields->SetEnabled(any);
}

// ---- Rule editing
// --------------------------------------------------------------------------------

void TfrmGeneCondition::ShowDateRule() {
  // Loading a rule ends any editing, so change events raised later store nothing until a count
  // spin is entered again.
  RuleEditing = false;
  if (owner_window_ == nullptr || cbodatecondition == nullptr) return;
  const int index = cbodatecondition->ItemIndex();
  const std::vector<std::string>& rules = owner_window_->DateEnvironment;
  if (index < 0 || index >= static_cast<int>(rules.size())) return;
  // Copied, because StoreDateRule below replaces this entry in DateEnvironment.
  const std::string rule = rules[static_cast<size_t>(index)];
  try {
    // Filling the controls raises their change and click events; they must not store the rule
    // while it is only half shown.
    showing_rule_ = true;
    // Field 1 is "1" for a single date, whose shift is fields 3 to 7; otherwise fields 3 to 7 are
    // the begin shift and 8 to 12 the end shift.
    if (RuleField(rule, 1) == "1") {
      SingleGroup(this).Show(rule, 3);
    } else {
      BeginGroup(this).Show(rule, 3);
      EndGroup(this).Show(rule, 8);
    }
    showing_rule_ = false;
    // Writes the shown rule straight back, so counts are normalised to numbers. It also shows the
    // panel that matches the rule's kind.
    StoreDateRule();
  } catch (const std::exception&) {
    showing_rule_ = false;
  }
}

void TfrmGeneCondition::StoreDateRule() {
  // Does nothing while ShowDateRule is filling the controls, so a half-loaded rule is never saved.
  if (showing_rule_ || owner_window_ == nullptr || cbodatecondition == nullptr) return;
  const int index = cbodatecondition->ItemIndex();
  std::vector<std::string>& rules = owner_window_->DateEnvironment;
  if (index < 0 || index >= static_cast<int>(rules.size())) return;
  std::string& rule = rules[static_cast<size_t>(index)];
  const std::string name = RuleField(rule, 2);
  const bool single = RuleField(rule, 1) == "1";
  if (single) {
    // The name and the trailing field (8 for a single date, 13 for a range) are kept from the old
    // rule; only the shifts come from the controls.
    rule = MakeSingleDateRule(name, SingleGroup(this).Shift(), RuleField(rule, 8));
  } else {
    rule = MakeRangeDateRule(name, BeginGroup(this).Shift(), EndGroup(this).Shift(),
                             RuleField(rule, 13));
  }
  // Exactly one panel is visible: pnEdit for a single date, pnSp for a range.
  if (pnSp != nullptr) pnSp->SetVisible(!single);
  if (pnEdit != nullptr) pnEdit->SetVisible(single);
}

void TfrmGeneCondition::cbodateconditionChange(Component* /*Sender*/) {
  ShowDateRule();
}

void TfrmGeneCondition::edSetDateClick(Component* Sender) {
  SingleGroup(this).Enable();
  // Stores only when the box itself raised the click, not when the handler is called for another
  // sender.
  if (Sender == edSetDate) StoreDateRule();
}

void TfrmGeneCondition::spDate_BClick(Component* Sender) {
  BeginGroup(this).Enable();
  if (Sender == spDate_B) StoreDateRule();
}

void TfrmGeneCondition::spDate_EClick(Component* Sender) {
  EndGroup(this).Enable();
  if (Sender == spDate_E) StoreDateRule();
}

void TfrmGeneCondition::cboSetDay2Change(Component* /*Sender*/) {
  SingleGroup(this).EnableDays();
  // Enabling of m always follows the mode, but the rule is stored only while the user is editing.
  if (RuleEditing) StoreDateRule();
}

void TfrmGeneCondition::cboSetDay_B2Change(Component* /*Sender*/) {
  BeginGroup(this).EnableDays();
  if (RuleEditing) StoreDateRule();
}

void TfrmGeneCondition::cboSetDay_E2Change(Component* /*Sender*/) {
  EndGroup(this).EnableDays();
  if (RuleEditing) StoreDateRule();
}

void TfrmGeneCondition::seSetDay1Change(Component* /*Sender*/) {
  if (RuleEditing) StoreDateRule();
}

void TfrmGeneCondition::seSetDay_B1Change(Component* /*Sender*/) {
  if (RuleEditing) StoreDateRule();
}

void TfrmGeneCondition::cboSetDay1Change(Component* /*Sender*/) {
  if (RuleEditing) StoreDateRule();
}

void TfrmGeneCondition::seSetDay1Enter(Component* /*Sender*/) {
  // From here on, the change handlers write each edit into the selected rule.
  RuleEditing = true;
}

void TfrmGeneCondition::seSetDay_B1Enter(Component* /*Sender*/) {
  RuleEditing = true;
}

namespace {

// A count that is not an integer, or 0, becomes "0".
void CorrectCount(Component* Sender) {
  auto* spin = dynamic_cast<toolkit::SpinEdit*>(Sender);
  if (spin == nullptr) return;
  // Any text that is not a non-zero integer becomes "0": "", "x" and "0" end as "0", while "-3"
  // stays.
  if (detail::StrToIntDef(detail::TrimText(spin->Text()), 0) == 0) spin->SetText("0");
}

}  // namespace

void TfrmGeneCondition::seSetDay1Exit(Component* Sender) {
  CorrectCount(Sender);
}

void TfrmGeneCondition::seSetDay_B1Exit(Component* Sender) {
  CorrectCount(Sender);
}

// ---- Name, keys, buttons
// -------------------------------------------------------------------------

void TfrmGeneCondition::btnOkClick(Component* /*Sender*/) {
  auto focusName = [this] {
    if (edConName != nullptr && edConName->CanFocus()) edConName->SetFocus();
  };
  const std::string name = edConName != nullptr ? edConName->Text() : std::string();
  // A name of only spaces counts as empty; the dialog stays open with the name field focused.
  if (detail::TrimText(name).empty()) {
    ShowDialog(LocalText("TfrmGeneCondition", "sEmptyProjName", true, Gbk("方案名不可空白!")),
               toolkit::mtError, toolkit::ButtonSet({toolkit::mbOK}));
    focusName();
    return;
  }
  bool exists = false;
  if (owner_window_ != nullptr) {
    Variant answer;
    // The boolean result of this query is taken as whether a scheme of this name already exists.
    // Without an owner window no check is made.
    exists = owner_window_->QueryServer(
        "GENES", "01",
        automation::VarArrayOf(
            {Variant(name), Variant(owner_window_->UserCode), Variant(owner_window_->ProgramCode)}),
        answer, false);
  }
  if (exists) {
    const int choice = ShowDialog(LocalText("TfrmGeneCondition", "sReplaceProj", true,
                                            Gbk("此方案名已存在！是否将原来的方案替换为此方案?")),
                                  toolkit::mtConfirmation, toolkit::mbOKCancel);
    // Declining keeps the dialog open and ReplaceExisting unchanged, so the user can type another
    // name.
    if (choice != toolkit::mrOk) {
      focusName();
      return;
    }
    ReplaceExisting = true;
  }
  // The modal result ends ShowModal in AskSchemeName, which then reads the name and
  // ReplaceExisting.
  SetModalResult(toolkit::mrOk);
}

void TfrmGeneCondition::btnCancelClick(Component* /*Sender*/) {
  SetModalResult(toolkit::mrCancel);
}

void TfrmGeneCondition::FormKeyPress(Component* /*Sender*/, char& Key) {
  if (Key != '\r') return;
  WinControl* focused = ActiveControl();
  // A focused button takes Enter itself.
  if (focused == nullptr || focused->InheritsFrom("TButton")) return;
  // The Enter is swallowed and focus moves on in tab order, visiting only controls that can take
  // it.
  Key = 0;
  SelectNext(focused, true, true);
  // Past the last field Enter saves, as a dialog's default button does.
  if (btnOk != nullptr && ActiveControl() == btnOk) btnOk->Click();
}
