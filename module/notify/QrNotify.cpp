/*
 * Recipients dialog of a notification. EditNotifyReceivers creates it, sets the portal settings
 * and calls Prepare, which applies the packs, filters the type entries, converts texts, sets the
 * cell editors, headers and widths, then loads the XML receiver document into the grid. OK
 * rebuilds the document from the grid, while any other close keeps the input. Column 0 lookups,
 * started by F2 or the edit button, go to the portal user picker when PortalStartup is "Y" and to
 * the system user lookup otherwise. Cell texts are converted between the stored text and the
 * screen's code page on the way in and out.
 */
#include "notify/QrNotify.h"

#include <algorithm>
#include <memory>

#include "framework/BaseGene.h"
#include "notify/PortalUser.h"
#include "notify/ServiceBridge.h"
#include "os/CodePage.h"
#include "support/GbkText.h"
#include "support/ModuleRelease.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Memo.h"
#include "toolkit/StringGrid.h"
#include "xml/XmlUtils.h"

using automation::Variant;
using toolkit::Component;

namespace {

// Registers the five handlers by name so the form's design can connect its events to them.
[[maybe_unused]] const auto published =
    toolkit::Publish<TfrmNotify>()
        .Handler("FormKeyDown", &TfrmNotify::FormKeyDown)
        .Handler("BitBtn1Click", &TfrmNotify::BitBtn1Click)
        .Handler("grReceiveEditButtonClick", &TfrmNotify::grReceiveEditButtonClick)
        .Handler("grReceiveKeyDown", &TfrmNotify::grReceiveKeyDown)
        .Handler("grReceiveMouseMove", &TfrmNotify::grReceiveMouseMove);

struct Column {
  const char* header;
  int width;
};
// The design of the recipient grid: headers and widths.
constexpr Column kColumns[] = {{"收件人", 47}, {"姓名", 50}, {"手机号码", 80}, {"邮箱地址", 133},
                               {"类型", 68},   {"消息", 33}, {"短信", 32},     {"邮件", 32}};
// Must equal the number of entries in kColumns; every column loop runs to it.
constexpr int kColCount = 8;
constexpr int kTypeCol = 4;
// Columns 5, 6 and 7 hold the check boxes; their order matches the three characters of the Msg
// attribute.
constexpr int kFirstCheckCol = 5;
// Room around a cell's text (margins and grid line), and what the edit button of the recipient
// column and the drop-down arrow of the type column take beside it.
constexpr int kCellMargin = 10;
constexpr int kEditButtonRoom = 30;
constexpr int kDropDownRoom = 26;
// The user number the recipient column shows whole while it is edited.
constexpr const char* kWidestUserNumber = "000000";

// Used for the empty document BuildReceivers starts from and written in front of its serialized
// root.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";

// The value of a lookup row's element, "" when it is missing or null.
std::string RowValue(const Variant& row, int index) {
  // Only a one-dimensional array counts. With low bound 1, index 2 reads element 3; an index past
  // the high bound, a non-array or any exception gives "".
  try {
    if (!row.IsArray() || row.Array().DimCount() != 1) return {};
    const int at = row.Array().LowBound() + index;
    if (at > row.Array().HighBound()) return {};
    return automation::VarToStr(row[at]);
  } catch (...) {
    return {};
  }
}

}  // namespace

// ---- EditNotifyReceivers ------------------------------------------------------------------------

std::string EditNotifyReceivers(TfrmBaseGene* Owner, const std::string& Receivers,
                                const std::string& PortalStartup,
                                const std::string& PortalService) {
  // 7.0 has no recipients dialog: the document stays as it is.
  if (IsRelease70()) return Receivers;
  std::unique_ptr<TfrmNotify, toolkit::FreeDeleter> dialog(toolkit::CreateForm<TfrmNotify>(Owner));
  // Both must be set before Prepare, whose type filter reads them through PortalTypes.
  dialog->PortalStartup = PortalStartup;
  dialog->PortalService = PortalService;
  dialog->Prepare(Receivers);
  // Receivers is only set by BitBtn1Click; any other result returns the caller's document
  // unchanged.
  if (dialog->ShowModal() == toolkit::mrOk) return dialog->Receivers;
  return Receivers;
}

// ---- TfrmNotify ---------------------------------------------------------------------------------

TfrmNotify::TfrmNotify(Component* Owner) : TQRForm(Owner) {}

TfrmNotify::~TfrmNotify() = default;

void TfrmNotify::Loaded() {
  TQRForm::Loaded();
  grReceive = FindComponent<toolkit::StringGrid>("grReceive");
  me04 = FindComponent<toolkit::Memo>("me04");
  me01 = FindComponent<toolkit::Memo>("me01");
  BitBtn1 = FindComponent<toolkit::BitBtn>("BitBtn1");
  BitBtn2 = FindComponent<toolkit::BitBtn>("BitBtn2");
  for (int c = 0; c < kColCount; ++c) {
    grReceive->SetCells(c, 0, Gbk(kColumns[c].header));
    grReceive->SetColWidths(c, kColumns[c].width);
  }
}

// Null when the owner is not a TfrmBaseGene; the system lookup then does nothing, and the portal
// request goes out with empty user and company codes.
TfrmBaseGene* TfrmNotify::OptionWindow() const {
  return dynamic_cast<TfrmBaseGene*>(Owner());
}

std::string TfrmNotify::ToScreenText(const std::string& text) const {
  return automation::VarToStr(QrConverter()->ToUICode(Variant(text)));
}

std::string TfrmNotify::FromScreenText(const std::string& text) const {
  return automation::VarToStr(QrConverter()->FromUICode(Variant(text)));
}

// Portal types need both the startup flag "Y" and a service address.
bool TfrmNotify::PortalTypes() const {
  return PortalStartup == "Y" && !PortalService.empty();
}

void TfrmNotify::Prepare(const std::string& Text) {
  // The packs come first, while every text is still the program's own GB text, so that the
  // conversion below turns pack texts and design texts alike; they are not applied again when
  // the dialog is shown. Packs may translate the type entries but keep their first characters.
  ApplyLangPackages(this, true);
  LangPacksOnShow = false;

  // The type entry in use: the portal's or the system users'.
  const char wanted = PortalTypes() ? '5' : '1';
  std::vector<std::string> kept;
  for (const std::string& entry : me01->Lines()->Lines())
    if (!entry.empty() && entry[0] == wanted) kept.push_back(entry);
  // Without a matching entry one is kept anyway: the second when portal types apply and there are
  // at least two, else the first. An empty list stays empty.
  if (kept.empty() && me01->Lines()->Count() > 0)
    kept.push_back(me01->Lines()->At(PortalTypes() && me01->Lines()->Count() > 1 ? 1 : 0));
  me01->Lines()->Assign(kept);

  ConvertTexts();

  // The cell editors take the type entries as the conversion left them in me01: the grid's own
  // item lists are not among the texts the conversion turns.
  grReceive->SetColumnEditor(0, {toolkit::StringGrid::esEllipsis, {}, "Y", "N"});
  grReceive->SetColumnEditor(kTypeCol, {toolkit::StringGrid::esPickList, TypeEntries(), "Y", "N"});
  for (int c = kFirstCheckCol; c < kColCount; ++c)
    grReceive->SetColumnEditor(c, {toolkit::StringGrid::esCheckBox, {}, "Y", "N"});

  // Headers come from pack messages "Cells00" to "Cells70", with the design header as the
  // fallback.
  for (int c = 0; c < kColCount; ++c) {
    grReceive->SetCells(
        c, 0,
        LocalText("TfrmNotify", "Cells" + std::to_string(c) + "0", true, Gbk(kColumns[c].header)));
  }
  // Runs after the headers and type entries are final, because the widths are measured from them.
  FitColumns();
  LoadReceivers(Text);
}

// Each column is the widest of its design width and its header plus margin. Column 0 must also fit
// "000000" beside the edit button, and the type column each entry beside the arrow. A 60-pixel
// header gives 70 against a design width of 47, so 70.
void TfrmNotify::FitColumns() {
  int total = 0;
  for (int c = 0; c < kColCount; ++c) {
    int width =
        std::max(kColumns[c].width, grReceive->TextWidth(grReceive->Cells(c, 0)) + kCellMargin);
    if (c == 0) {
      width =
          std::max(width, grReceive->TextWidth(kWidestUserNumber) + kCellMargin + kEditButtonRoom);
    } else if (c == kTypeCol) {
      for (const std::string& entry : TypeEntries())
        width = std::max(width, grReceive->TextWidth(entry) + kCellMargin + kDropDownRoom);
    }
    grReceive->SetColWidths(c, width);
    // The extra 1 per column is the grid line.
    total += width + 1;
  }
  // The grid's frame and the room of a vertical scroll bar once the rows outgrow it.
  const int needed = total + 4 + 18;
  // The grid never shrinks. With a total of 483 the grid needs 505; a 480-pixel grid grows by 25,
  // the form with it, and both buttons move 25 to the right to keep their place.
  const int grow = needed - grReceive->Width();
  if (grow <= 0) return;
  grReceive->SetWidth(grReceive->Width() + grow);
  SetWidth(Width() + grow);
  BitBtn1->SetLeft(BitBtn1->Left() + grow);
  BitBtn2->SetLeft(BitBtn2->Left() + grow);
}

std::vector<std::string> TfrmNotify::TypeEntries() const {
  return me01->Lines()->Lines();
}

void TfrmNotify::LoadReceivers(const std::string& Text) {
  const xml::Document document = xml::LoadXmlText(Text);
  // Reset to a single blank data row first, so a document without recipients still leaves one row
  // to type in.
  grReceive->SetRowCount(2);
  for (int c = 0; c < kColCount; ++c) grReceive->SetCells(c, 1, "");

  std::vector<xml::Element> recipients;
  if (const xml::Element root = document.DocumentElement(); !root.IsNull()) {
    // Every element child of the root counts as a recipient, whatever its name.
    for (const xml::Node& child : root.ChildNodes())
      if (child.IsElement()) recipients.emplace_back(child);
  }
  if (recipients.empty()) return;
  grReceive->SetRowCount(static_cast<int>(recipients.size()) + 1);
  const std::vector<std::string> types = TypeEntries();
  int row = 1;
  for (const xml::Element& e : recipients) {
    grReceive->SetCells(0, row, ToScreenText(xml::GetAttrText(e, "ID")));
    grReceive->SetCells(1, row, ToScreenText(xml::GetAttrText(e, "Name")));
    grReceive->SetCells(2, row, ToScreenText(xml::GetAttrText(e, "Mob")));
    grReceive->SetCells(3, row, ToScreenText(xml::GetAttrText(e, "Mail")));
    if (e.HasAttribute("Type")) {
      const std::string type = xml::GetAttrText(e, "Type");
      for (const std::string& entry : types) {
        // Type "1" selects the first entry starting with '1'; if no kept entry matches, no type is
        // written.
        if (!entry.empty() && !type.empty() && entry[0] == type[0]) {
          grReceive->SetCells(kTypeCol, row, entry);
          break;
        }
      }
    }
    if (e.HasAttribute("Msg")) {
      const std::string msg = xml::GetAttrText(e, "Msg");
      // Characters 0–2 of Msg set columns 5–7: "YNN" checks only the first. A shorter value checks
      // fewer, and characters past the third are ignored.
      for (int i = 0; i < 3; ++i)
        if (i < static_cast<int>(msg.size()) && msg[static_cast<size_t>(i)] == 'Y')
          grReceive->SetCells(kFirstCheckCol + i, row, "Y");
    }
    ++row;
  }
}

std::string TfrmNotify::BuildReceivers() {
  // Built from an empty Root, so rows removed from the grid leave no trace.
  const xml::Document document = xml::LoadXmlText(std::string(kDeclaration) + "<Root/>");
  const xml::Element root = document.DocumentElement();
  int written = 0;
  for (int r = 1; r < grReceive->RowCount(); ++r) {
    const std::string id = grReceive->Cells(0, r);
    // Rows without a user number are not written.
    if (id.empty()) continue;
    // Numbered over the written recipients, so that every one of them is found again.
    const xml::Node e = xml::SelectChild(root, "R" + std::to_string(++written), true);
    xml::SetAttrText(e, "ID", FromScreenText(id));
    xml::SetAttrText(e, "Name", FromScreenText(grReceive->Cells(1, r)));
    if (const std::string mob = grReceive->Cells(2, r); !mob.empty())
      xml::SetAttrText(e, "Mob", FromScreenText(mob));
    if (const std::string mail = grReceive->Cells(3, r); !mail.empty())
      xml::SetAttrText(e, "Mail", FromScreenText(mail));
    if (const std::string type = grReceive->Cells(kTypeCol, r); !type.empty())
      xml::SetAttrText(e, "Type", type.substr(0, 1));
    std::string msg;
    for (int c = kFirstCheckCol; c < kColCount; ++c)
      msg += grReceive->CellChecked(c, r) ? 'Y' : 'N';
    xml::SetAttrText(e, "Msg", msg);
  }
  // "N" instead of a document when no row has a user number.
  if (written == 0) return "N";
  return kDeclaration + root.Xml(os::CP_GBK);
}

void TfrmNotify::LookupRecipient() {
  // Only while the grid is editable, in column 0, and on a data row.
  if (!(grReceive->Options() & toolkit::DrawGrid::goEditing)) return;
  const int row = grReceive->Row();
  if (grReceive->Col() != 0 || row < 1 || row >= grReceive->RowCount()) return;
  // PortalStartup "Y" alone chooses the portal; without a service address GetPortalUsers returns
  // "" and nothing changes.
  if (PortalStartup == "Y") {
    LookupPortalUser(row);
  } else {
    LookupSystemUser(row);
  }
}

void TfrmNotify::LookupSystemUser(int Row) {
  TfrmBaseGene* owner = OptionWindow();
  if (owner == nullptr) return;
  Variant result;
  owner->OpenLookup(Variant(std::string("QRNMA")), Variant(std::string("04")), Variant(), "", false,
                    result);
  if (!result.IsArray() || result.Array().ElementCount() == 0) return;
  // The answer holds the chosen rows; a flat answer is the row itself.
  const Variant& first = result.Array().Elements().front();
  const Variant& chosen = first.IsArray() ? first : result;
  // Elements 0–3 fill the number, name, mobile and mail cells; missing ones leave them empty.
  for (int c = 0; c < 4; ++c) grReceive->SetCells(c, Row, RowValue(chosen, c));
  const std::vector<std::string> types = TypeEntries();
  // A picked user gets the first type entry and the first check box set.
  grReceive->SetCells(kTypeCol, Row, types.empty() ? std::string() : types.front());
  grReceive->SetCells(kFirstCheckCol, Row, "Y");
}

void TfrmNotify::LookupPortalUser(int Row) {
  const std::string answer = GetPortalUsers();
  // An empty answer means no service or a failure that was already reported.
  if (answer.empty()) return;
  const xml::Document document = LoadServiceXml(answer);
  std::vector<PortalUserPair> users;
  // Each Record gives one user, in document order, with Field "Id" as the number and "Name" as the
  // name.
  for (const xml::Node& record : document.SelectNodes("//Record")) {
    const std::string id =
        xml::GetAttrText(xml::SelectChild(record, "Field[@name='Id']", false), "value");
    const std::string name =
        xml::GetAttrText(xml::SelectChild(record, "Field[@name='Name']", false), "value");
    users.emplace_back(ToScreenText(id), ToScreenText(name));
  }
  // Owned by this dialog, so the picker shows this dialog's caption.
  const auto [chosen, user] = PickPortalUser(this, users);
  if (!chosen) return;
  grReceive->SetCells(0, Row, user.first);
  grReceive->SetCells(1, Row, user.second);
  const std::vector<std::string> types = TypeEntries();
  grReceive->SetCells(kTypeCol, Row, types.empty() ? std::string() : types.front());
  grReceive->SetCells(kFirstCheckCol, Row, "Y");
}

std::string TfrmNotify::GetPortalUsers() {
  // No service address: nothing is asked and nothing is reported.
  if (PortalService.empty()) return {};
  const TfrmBaseGene* owner = OptionWindow();
  const std::string request = PortalRequestText(owner != nullptr ? owner->UserCode : "",
                                                owner != nullptr ? owner->CompanyCode : "",
                                                QrConverter()->SystemCodePage());
  const std::string failure = "Call portal webservice error! ";
  std::string answer;
  try {
    answer = InvokeServiceMethod(PortalService, "PORTAL.getAllUser", request);
  } catch (const std::exception& error) {
    ShowDialog(failure + error.what() + "\n\r" + "Result:" + answer, toolkit::mtError,
               toolkit::ButtonSet({toolkit::mbOK}));
    return {};
  }
  if (answer.empty()) return {};
  const xml::Document document = LoadServiceXml(answer);
  // Success is a Status code of "0"; a missing Status or code attribute gives "" and counts as an
  // error.
  const std::string code = xml::GetAttrText(document.SelectSingleNode("//Status[@code]"), "code");
  if (code != "0") {
    // An answer that is no XML at all says so through the parser's reason.
    std::string description =
        document.DocumentElement().IsNull()
            ? document.LastParseError().Text()
            : xml::GetAttrText(document.SelectSingleNode("//Status[@Description]"), "Description");
    ShowDialog(failure + "\n\r" + ToScreenText(description), toolkit::mtError,
               toolkit::ButtonSet({toolkit::mbOK}));
    return {};
  }
  // The raw answer; LookupPortalUser parses it again for the records.
  return answer;
}

// ---- Handlers
// -------------------------------------------------------------------------------------

void TfrmNotify::FormKeyDown(Component* /*Sender*/, toolkit::Word& Key,
                             toolkit::ShiftState /*Shift*/) {
  if (Key == toolkit::VK_F2 && ActiveControl() == grReceive) {
    // Key is cleared so the grid does not handle F2 as well.
    Key = 0;
    LookupRecipient();
  }
}

void TfrmNotify::BitBtn1Click(Component* /*Sender*/) {
  // Receivers is filled before the modal result ends the dialog, so EditNotifyReceivers reads the
  // new document.
  Receivers = BuildReceivers();
  SetModalResult(toolkit::mrOk);
}

void TfrmNotify::grReceiveEditButtonClick(Component* /*Sender*/) {
  LookupRecipient();
}

void TfrmNotify::grReceiveKeyDown(Component* /*Sender*/, toolkit::Word& Key,
                                  toolkit::ShiftState Shift) {
  // Only Shift, Alt and Ctrl count; other flags in Shift, such as mouse buttons, are ignored.
  const toolkit::ShiftState mods = Shift & (toolkit::ssShift | toolkit::ssAlt | toolkit::ssCtrl);
  // Down on the last row appends a row and moves to it; with a modifier, Down keeps the grid's own
  // behaviour.
  if (Key == toolkit::VK_DOWN && mods == 0 && grReceive->Row() == grReceive->RowCount() - 1) {
    Key = 0;
    grReceive->SetRowCount(grReceive->RowCount() + 1);
    grReceive->SetRow(grReceive->RowCount() - 1);
  } else if (Key == toolkit::VK_DELETE && mods == toolkit::ssCtrl) {
    Key = 0;
    const int row = grReceive->Row();
    // With header and two data rows (3 rows) the current row is deleted; with 2 rows the single
    // data row is cleared instead.
    if (grReceive->RowCount() > 2) {
      grReceive->DeleteRow(row);
    } else {
      // The grid keeps one data row under its header: the last one is emptied instead.
      for (int c = 0; c < kColCount; ++c) grReceive->SetCells(c, row, "");
    }
  }
}

void TfrmNotify::grReceiveMouseMove(Component* /*Sender*/, toolkit::ShiftState /*Shift*/, int X,
                                    int Y) {
  int col = -1;
  int row = -1;
  grReceive->MouseToCell(X, Y, col, row);
  const bool editable = (grReceive->Options() & toolkit::DrawGrid::goEditing) != 0;
  // A hint appears only over column 0 while the grid is editable: the first line of me04, or ""
  // when me04 is empty.
  const std::string hint =
      col == 0 && editable && me04->Lines()->Count() > 0 ? me04->Lines()->At(0) : std::string();
  // The hint is set only when it changes, not on every mouse move.
  if (grReceive->Hint() != hint) grReceive->SetHint(hint);
}
