// QRDialogCF: `TfrmQRDialog`, the small dialog base of the module's pickers (the portal user
// picker, notify/PortalUser.h derives from it).
//
// A dialog frame that cannot be resized, 394 × 322 (derived windows set their own size), font
// "宋体" 13 pixels high, key preview on. At creation, after the base window's steps, the dialog
// applies the language packs of its class chain, converts its texts for the interface code page
// once and takes the caption of its owner window — unless a pack gave it a caption of its own.
// (The packs come before the conversion, so that a Traditional Chinese pack shows as Traditional
// characters; they are not applied again when the dialog is shown.)
//
// Keys, seen before the focused control: F2, F3 and F4 call F2Action, F3Action and F4Action with
// the key and the active control; Enter, while the active control is neither a memo nor a grid,
// is swallowed and the focus moves to the next control in tab order. The lookup request (window
// message WM_USER + 10, controls/LookupRequest.h) calls F2Action with F2 and the control of the
// request; WM_USER + 11 calls F3Action with F3 and WM_USER + 12 F4Action with F4.
//
// When shown under a conversion mode other than 0, every data-aware lookup combo box
// ("TwwDBLookupCombo") after the window's first component that is bound to a data source with a
// data set, names a data field and has a selected entry shows the part of that entry before its
// first tab. Errors in this step are ignored.
#pragma once

#include "framework/QRForm.h"

class TfrmQRDialog : public TQRForm {
  Q_OBJECT
 public:
  explicit TfrmQRDialog(toolkit::Component* Owner);
  ~TfrmQRDialog() override;

  // The three actions; each gives the control the focus when it can take it.
  virtual void F2Action(toolkit::Word Key, toolkit::Control* Control);
  virtual void F3Action(toolkit::Word Key, toolkit::Control* Control);
  virtual void F4Action(toolkit::Word Key, toolkit::Control* Control);

  // ---- Published handlers ----
  void FormCreate(toolkit::Component* Sender) override;
  void FormShow(toolkit::Component* Sender) override;
  void FormKeyDown(toolkit::Component* Sender, toolkit::Word& Key, toolkit::ShiftState Shift);
  void FormKeyPress(toolkit::Component* Sender, char& Key);

  void WndProc(toolkit::Message& Message) override;

 private:
  // The lookup combo boxes' texts when shown (header comment).
  void ShowLookupComboTexts();
};
