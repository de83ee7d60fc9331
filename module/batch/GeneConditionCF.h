// GeneConditionCF: `TfrmGeneCondition`, the scheme save dialog of the schedule window, and
// `AskSchemeName`, which runs it.
//
// The dialog asks for the name of a condition scheme and lets the user attach a relative-date
// rule to each of the owner window's date options (the owner's `DateEnvironment`). Opening the
// dialog rebuilds that environment with every rule switched off; the rules the user switches on
// act on the scheme save that follows (TfrmBaseGene::SaveScheme moves the dates by them). The
// name is checked with the validator ("GENES", check kind "01"); a name the user already has
// for the program is replaced only after a confirmation.
//
// The dialog's components come from its form description (":/forms/TfrmGeneCondition.form").
#pragma once

#include <string>

#include "automation/Variant.h"
#include "framework/QRForm.h"
#include "toolkit/Events.h"

namespace toolkit {
class BitBtn;
class CheckBox;
class ComboBox;
class Edit;
class GroupBox;
class Label;
class Panel;
}  // namespace toolkit
class TBitCheckBox;
class TQrSpinEdit;
class TfrmBaseGene;

// Runs the save dialog for `Owner` modally and answers [name as typed, DateFieldList, replace
// flag]; after Cancel (or Esc) three empty texts. `SystemDateFieldCount` trailing names of the
// list are system date fields without rules. The dialog is freed in every case; a dialog that
// cannot be made passes its error on.
automation::Variant AskSchemeName(const std::string& DateFieldList, TfrmBaseGene* Owner,
                                  int SystemDateFieldCount);

class TfrmGeneCondition : public TQRForm {
  Q_OBJECT

 public:
  // Owner is the option window whose scheme is saved; its caption, date fields, option titles
  // and date environment are used.
  TfrmGeneCondition(toolkit::Component* Owner, std::string DateFieldList, int SystemDateFieldCount);
  ~TfrmGeneCondition() override;

  // ---- Dialog state ----
  std::string DateFieldList;     // the owner's DateFields, handed in
  int SystemDateFieldCount = 4;  // trailing names of the list that get no rule
  bool RuleEditing = false;      // the user entered a rule control
  bool ReplaceExisting = false;  // the user agreed to overwrite a scheme of the same name

  // The owner window (the option window whose scheme is saved).
  TfrmBaseGene* OwnerWindow() const { return owner_window_; }

  // Empties the owner's date environment and rebuilds it, one rule (all off) per date option
  // of the owner, with the display names in cbodatecondition; selects and shows the first rule
  // and enables gbDateFields exactly when there is one.
  void SetDateEnv();
  // Shows the selected rule in the rule controls (and stores it back).
  void ShowDateRule();
  // Rebuilds the selected rule from the rule controls and puts it into the date environment.
  void StoreDateRule();

  // ---- Published handlers ----
  void FormCreate(toolkit::Component* Sender) override;
  void FormKeyPress(toolkit::Component* Sender, char& Key);
  void btnOkClick(toolkit::Component* Sender);
  void btnCancelClick(toolkit::Component* Sender);
  void cbodateconditionChange(toolkit::Component* Sender);
  void edSetDateClick(toolkit::Component* Sender);
  void spDate_BClick(toolkit::Component* Sender);
  void spDate_EClick(toolkit::Component* Sender);
  void cboSetDay2Change(toolkit::Component* Sender);
  void cboSetDay_B2Change(toolkit::Component* Sender);
  void cboSetDay_E2Change(toolkit::Component* Sender);
  void seSetDay1Change(toolkit::Component* Sender);
  void seSetDay_B1Change(toolkit::Component* Sender);
  void cboSetDay1Change(toolkit::Component* Sender);
  void seSetDay1Enter(toolkit::Component* Sender);
  void seSetDay_B1Enter(toolkit::Component* Sender);
  void seSetDay1Exit(toolkit::Component* Sender);
  void seSetDay_B1Exit(toolkit::Component* Sender);

  // ---- Components (bound by name after loading) ----
  toolkit::Label* lblCondition = nullptr;
  toolkit::Edit* edConName = nullptr;
  toolkit::GroupBox* gbDateFields = nullptr;
  toolkit::ComboBox* cbodatecondition = nullptr;
  toolkit::Panel* pnEdit = nullptr;
  TBitCheckBox* edSetDate = nullptr;
  TQrSpinEdit* seSetDay1 = nullptr;
  toolkit::ComboBox* cboSetDay1 = nullptr;
  toolkit::ComboBox* cboSetDay2 = nullptr;
  TQrSpinEdit* seSetDay2 = nullptr;
  toolkit::Panel* pnSp = nullptr;
  toolkit::CheckBox* spDate_B = nullptr;
  TQrSpinEdit* seSetDay_B1 = nullptr;
  toolkit::ComboBox* cboSetDay_B1 = nullptr;
  toolkit::ComboBox* cboSetDay_B2 = nullptr;
  TQrSpinEdit* seSetDay_B2 = nullptr;
  toolkit::CheckBox* spDate_E = nullptr;
  TQrSpinEdit* seSetDay_E1 = nullptr;
  toolkit::ComboBox* cboSetDay_E1 = nullptr;
  toolkit::ComboBox* cboSetDay_E2 = nullptr;
  TQrSpinEdit* seSetDay_E2 = nullptr;
  toolkit::BitBtn* btnOk = nullptr;
  toolkit::BitBtn* btnCancel = nullptr;

 protected:
  void Loaded() override;

 private:
  TfrmBaseGene* owner_window_ = nullptr;
  bool showing_rule_ = false;  // the rule controls are being filled: nothing is stored
};
