// QrNotify: `TfrmNotify`, the recipients dialog, and `EditNotifyReceivers`, which runs it. The
// schedule window's notify button (btnNotifyClick) opens it on the window's receiver document.
//
// Receiver document: 8-bit GB text, `<?xml version="1.0" encoding="GB2312"?>` followed directly
// by the root element `Root`, which holds one empty element per recipient, named R1, R2, ... in
// order. Attributes, in the order written: ID (user number, always), Name (always, may be empty),
// Mob (mobile number, only when not empty), Mail (e-mail address, only when not empty), Type
// (only when a type is chosen: "1" system user, "5" portal user) and Msg (always: three letters
// "Y" or "N" — notify by message, by SMS, by e-mail). The single letter "N" means no recipients.
// Reading takes every element under Root in document order, whatever its number, so documents
// whose numbering has gaps load whole.
//
// The dialog shows the recipients in the grid grReceive, one per row: recipient (with an edit
// button), name, mobile, e-mail, type (a drop-down list of the type entry in use), and three
// check cells "Y"/"N" for message, SMS and e-mail. A row is a recipient when its first cell is
// not empty. F2 in the grid and the edit button of the recipient cell pick a recipient: the
// system users through the owner's lookup window (table "QRNMA", key "04"), or, with the portal
// in use, the portal's users through the web-service bridge (notify/ServiceBridge.h) and the
// picker (notify/PortalUser.h). Down on the last row appends a row; Ctrl+Delete removes the
// current row. Over the recipient column the grid's hint is the first line of me04.
#pragma once

#include <string>
#include <vector>

#include "framework/QRForm.h"

class TfrmBaseGene;
namespace toolkit {
class BitBtn;
class Memo;
class StringGrid;
}  // namespace toolkit

// Runs the recipients dialog modally on `Receivers` and answers the new receiver document after
// OK, `Receivers` unchanged otherwise.
//   Owner          the option window: its OpenLookup serves the system users, its UserCode and
//                  CompanyCode are sent to the portal. May be null (no lookup then).
//   Receivers      the current receiver document; "", "N" or a text that is no XML open the
//                  dialog with one empty row.
//   PortalStartup  the setting "StartupPortal": "Y" when the portal is in use.
//   PortalService  the setting "Portal WS": the address of the portal web service.
// With PortalStartup "Y" and an address the recipients are portal users (type "5"), otherwise
// system users (type "1").
std::string EditNotifyReceivers(TfrmBaseGene* Owner, const std::string& Receivers,
                                const std::string& PortalStartup, const std::string& PortalService);

class TfrmNotify : public TQRForm {
  Q_OBJECT
 public:
  explicit TfrmNotify(toolkit::Component* Owner);
  ~TfrmNotify() override;

  std::string PortalStartup;  // "Y": the portal is in use
  std::string PortalService;  // the portal web service's address
  std::string Receivers;      // the document built when OK was pressed

  toolkit::StringGrid* grReceive = nullptr;
  toolkit::Memo* me04 = nullptr;  // line 1: the hint of the recipient column
  toolkit::Memo* me01 = nullptr;  // the type entries
  toolkit::BitBtn* BitBtn1 = nullptr;
  toolkit::BitBtn* BitBtn2 = nullptr;

  // Everything between creation and the modal run, with PortalStartup and PortalService set:
  // the language packs, the type entry in use, the conversion of the texts, the cell editors,
  // the header texts ("Cells" + column + "0" of the pack's messages) and the recipients of
  // `Text` (LoadReceivers).
  void Prepare(const std::string& Text);

  // The portal is in use for the type entries: PortalStartup "Y" and an address.
  bool PortalTypes() const;
  // The type entries in use (me01's lines); the first is what a picked recipient gets.
  std::vector<std::string> TypeEntries() const;
  // Fills the grid from a receiver document (the header comment).
  void LoadReceivers(const std::string& Text);
  // Widens the columns whose header, type entries or recipient editor (a user number and the
  // edit button) do not fit their design width, in the grid's font, and the grid and the dialog
  // with them, so that nothing of a text is cut in any language.
  void FitColumns();
  // The receiver document of the grid's recipients; "N" when no row holds one.
  std::string BuildReceivers();
  // Picks the recipient of the current row (F2 and the edit button): only while the grid is
  // editable and its current cell is in the recipient column of a data row.
  void LookupRecipient();
  // The portal's answer to "PORTAL.getAllUser" for the owner's user and company; "" without an
  // address, when the bridge cannot be used, for an empty answer, and — after one message box —
  // when the call failed or the answer's status is not "0".
  std::string GetPortalUsers();

  void Loaded() override;

  // ---- Published handlers ----
  void FormKeyDown(toolkit::Component* Sender, toolkit::Word& Key, toolkit::ShiftState Shift);
  void BitBtn1Click(toolkit::Component* Sender);
  void grReceiveEditButtonClick(toolkit::Component* Sender);
  void grReceiveKeyDown(toolkit::Component* Sender, toolkit::Word& Key, toolkit::ShiftState Shift);
  void grReceiveMouseMove(toolkit::Component* Sender, toolkit::ShiftState Shift, int X, int Y);

 private:
  TfrmBaseGene* OptionWindow() const;
  // Program text for the screen and back (the window's conversion mode).
  std::string ToScreenText(const std::string& text) const;
  std::string FromScreenText(const std::string& text) const;
  void LookupSystemUser(int Row);
  void LookupPortalUser(int Row);
};
