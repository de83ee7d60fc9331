// LookupWindow: the rows, the filter and the choice of the lookup window.
#include "LookupWindow.h"

#include <algorithm>

#include "os/CodePage.h"
#include "support/LibStrs.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"
#include "toolkit/StringGrid.h"

namespace workcenter {

using automation::Variant;

namespace {

// Registers the four event handlers under the names the form description gives them, so the loaded
// form's events reach these methods.
const auto published = toolkit::Publish<TfrmF2Lookup>()
                           .Handler("FormKeyDown", &TfrmF2Lookup::FormKeyDown)
                           .Handler("edFilterChange", &TfrmF2Lookup::edFilterChange)
                           .Handler("grdRowsDblClick", &TfrmF2Lookup::grdRowsDblClick)
                           .Handler("grdRowsSetEditText", &TfrmF2Lookup::grdRowsSetEditText);

// The text compared by the filter: wide, ASCII letters in upper case, so that a search never
// matches inside a two-byte character.
std::u16string FilterKey(const std::string& text) {
  std::u16string wide = os::AnsiToWide(text, os::CP_GBK);
  for (char16_t& c : wide) {
    // Only the ASCII letters a to z are raised. Any other character, two-byte ones included, is
    // compared as it stands.
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return wide;
}

// The widest the window makes itself for its columns; wider rows scroll.
constexpr int kMaxAutoWidth = 960;

// A column wide enough for its longest text (bytes: a Chinese character takes two).
int ColumnWidth(size_t bytes) {
  // Seven per byte plus 16, kept within 48..320. A 10-byte text gives 86, a 2-byte text gives 30
  // (raised to 48), and a 50-byte text gives 366 (cut to 320).
  return std::clamp(static_cast<int>(bytes) * 7 + 16, 48, 320);
}

// A date text as the query gives it: eight digits of a real date.
bool IsDateText(const automation::Variant& value) {
  // Only text variants can be dates. A value held as a number never makes its column a date
  // column, however its digits read.
  if (value.Type() != automation::VarType::AnsiString &&
      value.Type() != automation::VarType::WideString)
    return false;
  const std::string text = automation::VarToStr(value);
  if (text.size() != 8) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  // After the length and digit checks, a zero from DateFromYmdText counts as no date.
  return DateFromYmdText(text) != 0;
}

}  // namespace

TfrmF2Lookup::TfrmF2Lookup(toolkit::Component* Owner) : Form(Owner) {}

void TfrmF2Lookup::SetDateFormat(int FormatCode, const std::string& Separator) {
  // A code outside 1..5 becomes 0, which SetRows reads as showing dates exactly as the query gives
  // them.
  dateFormat_ = FormatCode >= 1 && FormatCode <= 5 ? FormatCode : 0;
  dateSeparator_ = Separator;
}

TfrmF2Lookup::~TfrmF2Lookup() = default;

void TfrmF2Lookup::Loaded() {
  Form::Loaded();
  pnTop = FindComponent<toolkit::Panel>("pnTop");
  lblFilter = FindComponent<toolkit::Label>("lblFilter");
  edFilter = FindComponent<toolkit::Edit>("edFilter");
  grdRows = FindComponent<toolkit::StringGrid>("grdRows");
  pnBottom = FindComponent<toolkit::Panel>("pnBottom");
  btnOk = FindComponent<toolkit::Button>("btnOk");
  btnCancel = FindComponent<toolkit::Button>("btnCancel");
}

void TfrmF2Lookup::SetRows(const std::vector<std::string>& Captions,
                           std::vector<std::vector<Variant>> Rows, bool Multiple) {
  multiple_ = Multiple;
  values_ = std::move(Rows);
  size_t columns = Captions.size();
  // The column count is the widest of the captions and every row. With 3 captions and a row of 5
  // values, the grid gets 5 columns, and the last two are titled "4" and "5" below.
  for (const auto& row : values_) columns = std::max(columns, row.size());
  captions_ = Captions;
  captions_.resize(columns);
  for (size_t i = 0; i < columns; ++i) {
    if (captions_[i].empty()) captions_[i] = std::to_string(i + 1);
  }
  // Columns of dates: every value a date text, at least one value.
  std::vector<bool> dates(columns, false);
  if (dateFormat_ != 0) {
    for (size_t i = 0; i < columns; ++i) {
      bool any = false, all = true;
      for (const auto& row : values_) {
        // Missing, Empty and Null values are skipped, so gaps never disqualify a column. The `any`
        // flag still keeps a column of nothing but gaps from counting as dates.
        if (i >= row.size() || row[i].IsEmpty() || row[i].IsNull()) continue;
        if (IsDateText(row[i])) {
          any = true;
        } else {
          all = false;
          // The first value that is not a date text settles the column, so the rest of the rows
          // are not read.
          break;
        }
      }
      dates[i] = any && all;
    }
  }
  rows_.clear();
  for (const auto& row : values_) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < columns; ++i) {
      std::string text = i < row.size() ? automation::VarToStr(row[i]) : "";
      if (dates[i] && !text.empty()) {
        const std::string shown = FormatDateSep(dateFormat_, dateSeparator_, DateFromYmdText(text));
        // When FormatDateSep gives an empty text, the raw "yyyymmdd" stays shown.
        if (!shown.empty()) text = shown;
      }
      texts.push_back(std::move(text));
    }
    rows_.push_back(std::move(texts));
  }
  // Checks are indexed by row in the order given, not by grid line. This is why a check outlives a
  // filter that hides its row.
  checked_.assign(rows_.size(), false);

  if (grdRows != nullptr) {
    // At least one data column is kept, even with no captions and no rows, and the check column is
    // added in front of it for multiple choice.
    grdRows->SetColCount(static_cast<int>(std::max<size_t>(columns, 1)) + FirstDataColumn());
    auto options = grdRows->Options() | toolkit::DrawGrid::goRowSelect;
    if (multiple_) {
      // The check column toggles on a click or the space bar; the other cells stay read-only,
      // as row selection opens no text editor.
      options |= toolkit::DrawGrid::goEditing;
      grdRows->SetColumnEditor(0, {toolkit::StringGrid::esCheckBox, {}, "Y", "N"});
      grdRows->SetColWidths(0, 28);
    } else {
      // With single choice, editing is switched off so that no cell can open an editor.
      options &= ~toolkit::DrawGrid::TGridOptions(toolkit::DrawGrid::goEditing);
    }
    grdRows->SetOptions(options);
    // The running width starts with the 28-wide check column plus one for its grid line.
    int total = multiple_ ? 28 + 1 : 0;
    for (size_t i = 0; i < columns; ++i) {
      size_t widest = captions_[i].size();
      // Every text row holds exactly `columns` entries, since the loop above pads short rows with
      // "", so row[i] stays in range here.
      for (const auto& row : rows_) widest = std::max(widest, row[i].size());
      grdRows->SetColWidths(static_cast<int>(i) + FirstDataColumn(), ColumnWidth(widest));
      total += ColumnWidth(widest) + 1;
    }
    // The window grows, up to kMaxAutoWidth, until every column shows whole (the frame and a
    // vertical scroll bar beside them).
    const int grow = std::min(total + 24, kMaxAutoWidth) - ClientWidth();
    if (grow > 0) {
      SetClientWidth(ClientWidth() + grow);
      // Shifting the buttons by the same amount keeps them at the right edge after the widening.
      for (toolkit::Button* button : {btnOk, btnCancel}) {
        if (button != nullptr) button->SetLeft(button->Left() + grow);
      }
    }
  }
  // Raising `filling_` stops edFilterChange from refilling while the box is cleared, so Refill
  // runs once, just below.
  filling_ = true;
  if (edFilter != nullptr) edFilter->SetText("");
  filling_ = false;
  Refill();
}

void TfrmF2Lookup::Refill() {
  const std::u16string filter = FilterKey(edFilter != nullptr ? edFilter->Text() : std::string());
  shown_.clear();
  for (size_t r = 0; r < rows_.size(); ++r) {
    // An empty filter passes every row. Otherwise a row passes when any column's shown text
    // contains the filter, so dates match as formatted.
    bool pass = filter.empty();
    for (size_t c = 0; !pass && c < rows_[r].size(); ++c) {
      pass = FilterKey(rows_[r][c]).find(filter) != std::u16string::npos;
    }
    if (pass) shown_.push_back(r);
  }
  if (grdRows == nullptr) return;
  // Row 0 holds the captions. At least one data line is kept even when nothing passes, and
  // CurrentRow still answers -1 for that blank line because shown_ is empty.
  grdRows->SetRowCount(static_cast<int>(std::max<size_t>(shown_.size(), 1)) + 1);
  // Clearing first removes the texts a longer earlier list left in lines now unused.
  grdRows->ClearCells();
  const int first = FirstDataColumn();
  for (size_t i = 0; i < captions_.size(); ++i) {
    grdRows->SetCells(static_cast<int>(i) + first, 0, captions_[i]);
  }
  for (size_t line = 0; line < shown_.size(); ++line) {
    const size_t r = shown_[line];
    const int gridRow = static_cast<int>(line) + 1;
    if (multiple_) grdRows->SetCells(0, gridRow, checked_[r] ? "Y" : "N");
    for (size_t c = 0; c < rows_[r].size(); ++c) {
      grdRows->SetCells(static_cast<int>(c) + first, gridRow, rows_[r][c]);
    }
  }
  // Each refill makes the first line current again.
  grdRows->SetRow(1);
}

void TfrmF2Lookup::SetFilter(const std::string& Text) {
  filling_ = true;
  if (edFilter != nullptr) edFilter->SetText(Text);
  filling_ = false;
  Refill();
}

bool TfrmF2Lookup::SelectRow(size_t Row) {
  // `Row` indexes the rows as given. Its grid line is its place in shown_ plus one, for the
  // caption row.
  const auto at = std::find(shown_.begin(), shown_.end(), Row);
  if (at == shown_.end() || grdRows == nullptr) return false;
  grdRows->SetRow(static_cast<int>(at - shown_.begin()) + 1);
  // Answers whether the grid actually took the move, rather than assuming it did.
  return grdRows->Row() == static_cast<int>(at - shown_.begin()) + 1;
}

long TfrmF2Lookup::CurrentRow() const {
  if (grdRows == nullptr || shown_.empty()) return -1;
  const int line = grdRows->Row() - 1;
  if (line < 0 || line >= static_cast<int>(shown_.size())) return -1;
  return static_cast<long>(shown_[line]);
}

void TfrmF2Lookup::SetRowChecked(size_t Row, bool Checked) {
  // An index past the rows given is ignored.
  if (Row >= checked_.size()) return;
  checked_[Row] = Checked;
  const auto at = std::find(shown_.begin(), shown_.end(), Row);
  // A hidden row only updates checked_. Its cell shows the check when Refill brings the row back.
  if (multiple_ && grdRows != nullptr && at != shown_.end()) {
    grdRows->SetCells(0, static_cast<int>(at - shown_.begin()) + 1, Checked ? "Y" : "N");
  }
}

bool TfrmF2Lookup::RowChecked(size_t Row) const {
  return Row < checked_.size() && checked_[Row];
}

std::vector<size_t> TfrmF2Lookup::ChosenRows() const {
  std::vector<size_t> chosen;
  if (multiple_) {
    for (size_t r = 0; r < checked_.size(); ++r) {
      if (checked_[r]) chosen.push_back(r);
    }
    // Multiple choice with nothing checked falls back to the current row, as single choice does.
    // Checked rows come in ascending index order.
    if (!chosen.empty()) return chosen;
  }
  const long current = CurrentRow();
  if (current >= 0) chosen.push_back(static_cast<size_t>(current));
  return chosen;
}

Variant TfrmF2Lookup::ChosenValues() const {
  const std::vector<size_t> chosen = ChosenRows();
  if (chosen.empty()) return Variant();
  std::vector<Variant> rows;
  // Uses values_, the Variants as the query gave them, so a date shown as "2026/12/12" answers as
  // "20261212". Even a single chosen row comes wrapped in an outer array.
  for (size_t r : chosen) rows.push_back(automation::VarArrayOf(values_[r]));
  return automation::VarArrayOf(std::move(rows));
}

void TfrmF2Lookup::FormKeyDown(toolkit::Component* /*Sender*/, toolkit::Word& Key,
                               toolkit::ShiftState /*Shift*/) {
  // Up and down in the filter box move through the rows, so that the hands stay on the keys.
  if (grdRows == nullptr || edFilter == nullptr || ActiveControl() != edFilter) return;
  if (Key == toolkit::VK_DOWN || Key == toolkit::VK_UP) {
    const int line = grdRows->Row() + (Key == toolkit::VK_DOWN ? 1 : -1);
    if (line >= 1 && line <= static_cast<int>(shown_.size())) grdRows->SetRow(line);
    Key = 0;
  }
}

void TfrmF2Lookup::edFilterChange(toolkit::Component* /*Sender*/) {
  // Skipped while SetRows or SetFilter write the box themselves.
  if (!filling_) Refill();
}

void TfrmF2Lookup::grdRowsDblClick(toolkit::Component* /*Sender*/) {
  // Only single choice closes on a double click, and only on a real row, not the blank line of an
  // empty list.
  if (!multiple_ && CurrentRow() >= 0) SetModalResult(toolkit::mrOk);
}

void TfrmF2Lookup::grdRowsSetEditText(toolkit::Component* /*Sender*/, int ACol, int ARow,
                                      const std::string& Value) {
  // Only the check column of multiple choice records anything. Row 0 and lines past the shown rows
  // are ignored below.
  if (!multiple_ || ACol != 0) return;
  const int line = ARow - 1;
  if (line < 0 || line >= static_cast<int>(shown_.size())) return;
  // The grid line maps back through shown_ to the row as given. "Y" checks it, and any other text
  // unchecks it.
  checked_[shown_[line]] = Value == "Y";
}

}  // namespace workcenter
