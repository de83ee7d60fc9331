// InputDay: the month grid of the calendar.
#include "InputDay.h"

#include <algorithm>
#include <cstdio>

#include "automation/DateTime.h"
#include "toolkit/Button.h"
#include "toolkit/ComboBox.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/StringGrid.h"

namespace workcenter {

namespace {

const auto published = toolkit::Publish<TfrmInputDay>()
                           .Handler("btnPriorClick", &TfrmInputDay::btnPriorClick)
                           .Handler("btnNextClick", &TfrmInputDay::btnNextClick)
                           .Handler("btnTodayClick", &TfrmInputDay::btnTodayClick)
                           .Handler("seYearChange", &TfrmInputDay::seYearChange)
                           .Handler("cboMonthChange", &TfrmInputDay::cboMonthChange)
                           .Handler("grdDaysSelectCell", &TfrmInputDay::grdDaysSelectCell)
                           .Handler("grdDaysDblClick", &TfrmInputDay::grdDaysDblClick);

// The first year of the Republic of China.
constexpr int kRocBase = 1911;

}  // namespace

TfrmInputDay::TfrmInputDay(toolkit::Component* Owner) : Form(Owner) {}

TfrmInputDay::~TfrmInputDay() = default;

void TfrmInputDay::Loaded() {
  Form::Loaded();
  btnPrior = FindComponent<toolkit::Button>("btnPrior");
  seYear = FindComponent<toolkit::SpinEdit>("seYear");
  cboMonth = FindComponent<toolkit::ComboBox>("cboMonth");
  btnNext = FindComponent<toolkit::Button>("btnNext");
  grdDays = FindComponent<toolkit::StringGrid>("grdDays");
  btnToday = FindComponent<toolkit::Button>("btnToday");
  btnOk = FindComponent<toolkit::Button>("btnOk");
  btnCancel = FindComponent<toolkit::Button>("btnCancel");
  int y = 0, m = 0, d = 0;
  automation::DecodeDate(automation::Today(), y, m, d);
  SetDate(y, m, d);
  // The calendar opens on its days, so that the arrow keys move the day at once and Enter takes
  // it (OK is the default button).
  if (grdDays != nullptr) SetActiveControl(grdDays);
}

void TfrmInputDay::SetRocYears(bool Roc) {
  roc_ = Roc;
  if (seYear != nullptr) {
    showing_ = true;
    seYear->SetMaxValue(roc_ ? 9999 - kRocBase : 9999);
    showing_ = false;
  }
  SetDate(year_, month_, day_);
}

void TfrmInputDay::SetDate(int Year, int Month, int Day) {
  if (!automation::IsValidDate(Year, Month, Day) || (roc_ && Year <= kRocBase)) {
    automation::DecodeDate(automation::Today(), Year, Month, Day);
  }
  year_ = Year;
  month_ = Month;
  day_ = Day;
  ShowMonth();
}

bool TfrmInputDay::SetDateText(const std::string& Ymd) {
  if (Ymd.size() != 8 ||
      !std::all_of(Ymd.begin(), Ymd.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const int y = std::stoi(Ymd.substr(0, 4));
  const int m = std::stoi(Ymd.substr(4, 2));
  const int d = std::stoi(Ymd.substr(6, 2));
  if (!automation::IsValidDate(y, m, d) || (roc_ && y <= kRocBase)) return false;
  SetDate(y, m, d);
  return true;
}

std::string TfrmInputDay::DateText() const {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year_, month_, day_);
  return text;
}

void TfrmInputDay::CellOfDay(int Day, int& Col, int& Row) const {
  // Weekdays count 1 = Sunday; the first row starts with the Sunday of the first week.
  const int first = automation::DayOfWeek(automation::EncodeDate(year_, month_, 1)) - 1;
  const int index = first + Day - 1;
  Col = index % 7;
  Row = index / 7;
}

void TfrmInputDay::ShowMonth() {
  showing_ = true;
  if (seYear != nullptr) seYear->SetValue(roc_ ? year_ - kRocBase : year_);
  if (cboMonth != nullptr) cboMonth->SetItemIndex(month_ - 1);
  if (grdDays != nullptr) {
    grdDays->ClearCells();
    const int days = automation::MonthDays(year_, month_);
    for (int d = 1; d <= days; ++d) {
      int col = 0, row = 0;
      CellOfDay(d, col, row);
      grdDays->SetCells(col, row, std::to_string(d));
    }
    int col = 0, row = 0;
    CellOfDay(day_, col, row);
    grdDays->SetCol(col);
    grdDays->SetRow(row);
  }
  showing_ = false;
}

void TfrmInputDay::StepMonth(int Months) {
  int index = year_ * 12 + (month_ - 1) + Months;
  int year = index / 12;
  const int month = index % 12 + 1;
  if (year < (roc_ ? kRocBase + 1 : 1) || year > 9999) return;
  year_ = year;
  month_ = month;
  day_ = std::min(day_, automation::MonthDays(year_, month_));
  ShowMonth();
}

void TfrmInputDay::btnPriorClick(toolkit::Component* /*Sender*/) {
  StepMonth(-1);
}

void TfrmInputDay::btnNextClick(toolkit::Component* /*Sender*/) {
  StepMonth(1);
}

void TfrmInputDay::btnTodayClick(toolkit::Component* /*Sender*/) {
  int y = 0, m = 0, d = 0;
  automation::DecodeDate(automation::Today(), y, m, d);
  SetDate(y, m, d);
  // The calendar opens on its days, so that the arrow keys move the day at once and Enter takes
  // it (OK is the default button).
  if (grdDays != nullptr) SetActiveControl(grdDays);
}

void TfrmInputDay::seYearChange(toolkit::Component* /*Sender*/) {
  if (showing_ || seYear == nullptr) return;
  const int year = seYear->Value() + (roc_ ? kRocBase : 0);
  if (year < 1 || year > 9999) return;
  year_ = year;
  day_ = std::min(day_, automation::MonthDays(year_, month_));
  ShowMonth();
}

void TfrmInputDay::cboMonthChange(toolkit::Component* /*Sender*/) {
  if (showing_ || cboMonth == nullptr) return;
  const int index = cboMonth->ItemIndex();
  if (index < 0 || index > 11) return;
  month_ = index + 1;
  day_ = std::min(day_, automation::MonthDays(year_, month_));
  ShowMonth();
}

void TfrmInputDay::grdDaysSelectCell(toolkit::Component* /*Sender*/, int ACol, int ARow,
                                     bool& CanSelect) {
  if (grdDays == nullptr) return;
  const std::string text = grdDays->Cells(ACol, ARow);
  // Cells before the first and after the last day of the month hold no day.
  // While the month is being laid out the current cell may pass over them.
  if (showing_) return;
  CanSelect = !text.empty();
  if (CanSelect) day_ = std::stoi(text);
}

void TfrmInputDay::grdDaysDblClick(toolkit::Component* /*Sender*/) {
  SetModalResult(toolkit::mrOk);
}

}  // namespace workcenter
