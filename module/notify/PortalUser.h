// PortalUser: `TfrmPortalUser`, the picker of a portal user, and `PickPortalUser`, which shows it.
// The recipients dialog (notify/QrNotify.h) offers the portal's users through it.
//
// The picker (a TfrmQRDialog, notify/QRDialogCF.h) is 359 × 426 with the design caption
// "Portal 用户信息查询" (the owner's caption replaces it, notify/QRDialogCF.h). Its grid grUser
// has the header row "用户编号", "用户名称" (texts of the language pack's messages "Cells00" and
// "Cells10" of TfrmPortalUser when there are any) over the users, one per row, whole rows
// selected, nothing editable; BitBtn1 "确定" (the default button, also a double click on a row)
// and BitBtn2 "取消" close it. Whenever it is about to close, its selection becomes the user
// number and name of the grid's current row.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "notify/QRDialogCF.h"

namespace toolkit {
class BitBtn;
class StringGrid;
}  // namespace toolkit

// A portal user: (user number, user name).
using PortalUserPair = std::pair<std::string, std::string>;

class TfrmPortalUser : public TfrmQRDialog {
  Q_OBJECT
 public:
  explicit TfrmPortalUser(toolkit::Component* Owner);
  ~TfrmPortalUser() override;

  // Puts the users into the grid after the header row, in the order given. Without users the
  // grid shows one empty row under its header.
  void SetUsers(const std::vector<PortalUserPair>& Users);
  // The user number and name taken from the current row when the picker last closed.
  const PortalUserPair& Selection() const { return selection_; }

  toolkit::StringGrid* grUser = nullptr;
  toolkit::BitBtn* BitBtn1 = nullptr;
  toolkit::BitBtn* BitBtn2 = nullptr;

  void Loaded() override;

  // ---- Published handlers ----
  void FormCreate(toolkit::Component* Sender) override;
  void FormClose(toolkit::Component* Sender, toolkit::TCloseAction& Action);
  void grUserDblClick(toolkit::Component* Sender);

 private:
  PortalUserPair selection_;
};

// Shows the picker for `Users` (owner: the recipients dialog). After OK: true and the pair of the
// current row; after Cancel or closing the window, and after OK on a picker without users: false.
std::pair<bool, PortalUserPair> PickPortalUser(toolkit::Component* Owner,
                                               const std::vector<PortalUserPair>& Users);
