// Qzlb27CF: `TfrmQzlb27`, the module's own window, the one the controller creates. It is the
// batch window (batch/BaseBatchCF.h) with one job option: the purchase-return document to
// process (table PURTI of the ERP database), typed into `me01` as a four-character document
// type, a dash and an eleven-character number, or picked from the lookup window (F2 in `me01`,
// or the lookup button `F2Button2`).
//
// The document is checked when the user leaves `me01` and when a scheme or a host push fills it:
// the validator's check "PURTI" / "04" must find it, else "E;100431" is shown and the focus goes
// back to `me01`, its text selected. Leaving by clicking Cancel skips the check. An empty `me01`
// is not checked; the required-field check refuses OK and direct processing then.
//
// Scheduling, periodic runs, schemes, queued and direct processing come unchanged from the
// windows below. The log option is checked in this window. The window's components come from its
// form description (":/forms/TfrmQzlb27.form", inheriting TfrmBaseBatch's).
#pragma once

#include <string>

#include "automation/Variant.h"
#include "batch/BaseBatchCF.h"

class TDBLabel;
class TF2Button;

// The edit mask of the document reference: 4 positions of document type, a fixed "-", 11
// positions of number, each a letter, a digit or blank; the text leaves the dash out and loses
// its leading blanks.
inline constexpr const char* kReturnDocMask = "!aaaa-aaaaaaaaaaa;0; ";

class TfrmQzlb27 : public TfrmBaseBatch {
  Q_OBJECT

 public:
  explicit TfrmQzlb27(toolkit::Component* Owner);
  ~TfrmQzlb27() override;

  // ---- Overrides ----
  // The batch window's, then one option of its own; "me01" is required.
  void DeclareOptions() override;
  // The batch window's, then me01's edit mask, and Enter in me01 moves to the next page. An
  // error while doing so makes the result false.
  bool InitWindow(const automation::Variant& Params) override;
  // The batch window's, then option 1: [caption of lbl01, "me01"]. False on an error.
  bool FillOptionTitles(automation::Variant& Titles, int Offset) override;
  // The batch window's, then option 1: the document (ReturnDocValue). False on an error.
  bool FillOptionValues(automation::Variant& Values, int Offset) override;
  // The host's pair [control name, text]: a masked edit of that name takes the text (me01 is
  // then checked). True when the control exists, false when it does not or on an error.
  bool ApplyHostValues(const automation::Variant& Values) override;
  // A restored me01 is checked.
  void AfterApplyValue(toolkit::Component* Component, const std::string& Value) override;
  // The schedule window's, then the document lookup for me01.
  void HandleLookupKey(toolkit::Word Key, toolkit::Control* Control) override;

  // ---- Supporting operations ----
  // The document as the job receives it: type and number without the dash, blank positions as
  // blanks, leading blanks removed ("" when me01 holds blanks only).
  std::string ReturnDocValue() const;
  // The document check (see the header comment). CheckFailed tells the outcome.
  void CheckReturnDoc();
  // The document lookup: the lookup service's "PURTI" / "03" with [type, number, "N", "U"] from
  // what me01 shows; a chosen row fills me01 (type and number padded with blanks), anything
  // else leaves it as it was.
  void LookupReturnDoc();

  // ---- Published handlers ----
  // The option window's, then lbl01 and F2Button2 placed again beside me01 (the language pack
  // may have moved me01, and the caption in the interface code page changed its width).
  void FormShow(toolkit::Component* Sender) override;
  void me01Exit(toolkit::Component* Sender);

  // ---- Components (bound by name after loading) ----
  TDBLabel* lbl01 = nullptr;
  toolkit::MaskEdit* me01 = nullptr;
  TF2Button* F2Button2 = nullptr;

 protected:
  void Loaded() override;
  // The selection of me01 after a failed check, then the option window's messages.
  void WndProc(toolkit::Message& Message) override;
};
