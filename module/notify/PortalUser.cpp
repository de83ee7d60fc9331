/*
 * Picker of one portal user. Loaded binds the grid and both buttons by name and writes the design
 * headers and widths. FormCreate lets the language pack replace the headers. SetUsers fills the
 * rows under the header, and FormClose copies the current row into the selection whichever way the
 * window closes. PickPortalUser creates the picker, loads the users and runs it modally, then
 * returns the selection only after OK with a non-empty pair; the form is freed when the unique_ptr
 * leaves scope.
 */
#include "notify/PortalUser.h"

#include <algorithm>
#include <memory>

#include "support/GbkText.h"
#include "support/ModuleRelease.h"
#include "toolkit/BitBtn.h"
#include "toolkit/StringGrid.h"

using toolkit::Component;

namespace {

// Registers the three handlers by name so the form's design can connect its events to them.
[[maybe_unused]] const auto published =
    toolkit::Publish<TfrmPortalUser>()
        .Handler("FormCreate", &TfrmPortalUser::FormCreate)
        .Handler("FormClose", &TfrmPortalUser::FormClose)
        .Handler("grUserDblClick", &TfrmPortalUser::grUserDblClick);

struct Column {
  const char* header;
  int width;
};
// Indexed by grid column in both header loops: entry 0 is the user number column, entry 1 the name
// column.
constexpr Column kColumns[] = {{"用户编号", 154}, {"用户名称", 143}};

}  // namespace

TfrmPortalUser::TfrmPortalUser(Component* Owner) : TfrmQRDialog(Owner) {}

TfrmPortalUser::~TfrmPortalUser() = default;

// The component lookups must come first, because every handler below uses grUser without checking
// it.
void TfrmPortalUser::Loaded() {
  TfrmQRDialog::Loaded();
  grUser = FindComponent<toolkit::StringGrid>("grUser");
  BitBtn1 = FindComponent<toolkit::BitBtn>("BitBtn1");
  BitBtn2 = FindComponent<toolkit::BitBtn>("BitBtn2");
  for (int c = 0; c < 2; ++c) {
    grUser->SetCells(c, 0, Gbk(kColumns[c].header));
    grUser->SetColWidths(c, kColumns[c].width);
  }
}

// Each header is looked up as message "Cells00" or "Cells10" of TfrmPortalUser, with the design
// header as the fallback text.
void TfrmPortalUser::FormCreate(Component* Sender) {
  TfrmQRDialog::FormCreate(Sender);
  for (int c = 0; c < 2; ++c) {
    grUser->SetCells(c, 0,
                     LocalText("TfrmPortalUser", "Cells" + std::to_string(c) + "0", true,
                               Gbk(kColumns[c].header)));
  }
}

void TfrmPortalUser::SetUsers(const std::vector<PortalUserPair>& Users) {
  // Three users give 4 rows (header plus 3); no users still give 2 rows, leaving one blank data
  // row under the header.
  grUser->SetRowCount(std::max<int>(2, static_cast<int>(Users.size()) + 1));
  for (int r = 1; r < grUser->RowCount(); ++r) {
    // Only the blank row of an empty list is unfilled; its cells are cleared so no earlier content
    // stays in it.
    const bool filled = r <= static_cast<int>(Users.size());
    grUser->SetCells(0, r, filled ? Users[static_cast<size_t>(r - 1)].first : std::string());
    grUser->SetCells(1, r, filled ? Users[static_cast<size_t>(r - 1)].second : std::string());
  }
  // The cursor starts on the first user, so OK without moving picks row 1.
  grUser->SetRow(1);
}

void TfrmPortalUser::FormClose(Component* /*Sender*/, toolkit::TCloseAction& /*Action*/) {
  // Taken on every close, Cancel included; PickPortalUser decides from the modal result whether to
  // use it.
  selection_ = {grUser->Cells(0, grUser->Row()), grUser->Cells(1, grUser->Row())};
}

void TfrmPortalUser::grUserDblClick(Component* /*Sender*/) {
  // A double click on the blank row of an empty picker does nothing.
  if (!grUser->Cells(0, grUser->Row()).empty()) SetModalResult(toolkit::mrOk);
}

std::pair<bool, PortalUserPair> PickPortalUser(Component* Owner,
                                               const std::vector<PortalUserPair>& Users) {
  // 7.0 has no portal users to pick.
  if (IsRelease70()) return {false, PortalUserPair()};
  // FreeDeleter frees the form on every return; the returned pair is copied from the `chosen`
  // reference before that happens.
  std::unique_ptr<TfrmPortalUser, toolkit::FreeDeleter> picker(
      toolkit::CreateForm<TfrmPortalUser>(Owner));
  picker->SetUsers(Users);
  const int result = picker->ShowModal();
  const PortalUserPair& chosen = picker->Selection();
  // A picker without users has nothing to choose, whatever button closed it.
  if (result != toolkit::mrOk || (chosen.first.empty() && chosen.second.empty()))
    return {false, {}};
  return {true, chosen};
}
