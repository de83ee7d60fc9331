// LookupWindow: `TfrmF2Lookup`, the work center's lookup window, which the lookup service
// (F2Window.h) runs modally for F2GetData and GetPhrase.
//
// The rows of a query definition stand in a grid under their column captions. Typing in the
// filter box `edFilter` keeps the rows that contain the typed text in any column (letters
// compared without regard to case). With single choice the current row is the choice (a double
// click or Enter takes it, Esc cancels); with multiple choice the first column holds a check box
// per row and the checked rows are the choice — the current row when none is checked. Checks
// survive filtering. Texts are 8-bit texts in code page 936.
//
// Dates: once the window knows the company's date format (SetDateFormat), a column whose every
// value is a date text "yyyymmdd" (at least one of them) shows its dates in that format, as the
// company writes them everywhere else ("2026/11/13", "115/11/13"); the filter reads the dates as
// shown. The chosen values stay as the query gave them.
//
// The components come from the form description ":/forms/TfrmF2Lookup.form".
#pragma once

#include <string>
#include <vector>

#include "automation/Variant.h"
#include "toolkit/Events.h"
#include "toolkit/Form.h"

namespace toolkit {
class Button;
class Edit;
class Label;
class Panel;
class StringGrid;
}  // namespace toolkit

namespace workcenter {

class TfrmF2Lookup : public toolkit::Form {
  Q_OBJECT

 public:
  explicit TfrmF2Lookup(toolkit::Component* Owner);
  ~TfrmF2Lookup() override;

  // The company's date format (code 1..5 and separator, support/LibStrs.h FormatDateSep) for the
  // date columns of the rows given next; code 0 shows dates as the query gives them.
  void SetDateFormat(int FormatCode, const std::string& Separator);

  // Fills the grid: one column per caption (a value without a caption is titled by its column
  // number), the rows' values as text. `Multiple` adds the check column. The filter is cleared
  // and the first row becomes current.
  void SetRows(const std::vector<std::string>& Captions,
               std::vector<std::vector<automation::Variant>> Rows, bool Multiple);
  bool Multiple() const { return multiple_; }
  size_t RowCount() const { return rows_.size(); }

  // Puts a text into the filter box and shows the rows that pass it.
  void SetFilter(const std::string& Text);

  // Indexes (into the rows given) of the rows the grid shows now, in order.
  const std::vector<size_t>& ShownRows() const { return shown_; }
  // Makes a shown row current; false when the row is not shown.
  bool SelectRow(size_t Row);
  // The row of the current grid line; -1 when the grid shows none.
  long CurrentRow() const;
  // Checks or unchecks a row (multiple choice).
  void SetRowChecked(size_t Row, bool Checked);
  bool RowChecked(size_t Row) const;
  // The chosen rows, in the order given: the checked ones (multiple choice), else the current
  // one; empty when the grid shows none.
  std::vector<size_t> ChosenRows() const;
  // The chosen rows' values, each row an array 0..n-1; empty when nothing is chosen.
  automation::Variant ChosenValues() const;

  // ---- Published handlers ----
  void FormKeyDown(toolkit::Component* Sender, toolkit::Word& Key, toolkit::ShiftState Shift);
  void edFilterChange(toolkit::Component* Sender);
  void grdRowsDblClick(toolkit::Component* Sender);
  void grdRowsSetEditText(toolkit::Component* Sender, int ACol, int ARow, const std::string& Value);

  // ---- Components (bound by name after loading) ----
  toolkit::Panel* pnTop = nullptr;
  toolkit::Label* lblFilter = nullptr;
  toolkit::Edit* edFilter = nullptr;
  toolkit::StringGrid* grdRows = nullptr;
  toolkit::Panel* pnBottom = nullptr;
  toolkit::Button* btnOk = nullptr;
  toolkit::Button* btnCancel = nullptr;

 protected:
  void Loaded() override;

 private:
  // Shows the rows that pass the filter.
  void Refill();
  int FirstDataColumn() const { return multiple_ ? 1 : 0; }

  std::vector<std::string> captions_;
  std::vector<std::vector<std::string>> rows_;  // texts shown
  std::vector<std::vector<automation::Variant>> values_;
  std::vector<bool> checked_;
  std::vector<size_t> shown_;
  bool multiple_ = false;
  bool filling_ = false;
  int dateFormat_ = 0;
  std::string dateSeparator_;
};

}  // namespace workcenter
