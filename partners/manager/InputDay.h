// InputDay: `TfrmInputDay`, the work center's calendar, which the lookup service (F2Window.h)
// runs modally for ShowInputDay.
//
// One month is shown as a grid of six weeks, Sunday first, under the year and the month; the
// buttons beside them step a month back and forth, Today jumps to the current day, and a day is
// taken by OK, Enter or a double click. Cells of no day cannot become current. With Republic of
// China years the year box counts from 1912 (year 1); the answer is always the Gregorian date.
//
// The components come from the form description ":/forms/TfrmInputDay.form".
#pragma once

#include <string>

#include "toolkit/Events.h"
#include "toolkit/Form.h"

namespace toolkit {
class Button;
class ComboBox;
class SpinEdit;
class StringGrid;
}  // namespace toolkit

namespace workcenter {

class TfrmInputDay : public toolkit::Form {
  Q_OBJECT

 public:
  explicit TfrmInputDay(toolkit::Component* Owner);
  ~TfrmInputDay() override;

  // Shows years of the Republic of China in the year box.
  void SetRocYears(bool Roc);
  bool RocYears() const { return roc_; }
  // Shows the month of the date and makes the day current; a date that is not valid (or not
  // between the years 1912 and 9999 with Republic of China years) gives today.
  void SetDate(int Year, int Month, int Day);
  // Reads "yyyymmdd"; false (nothing changes) when the text is no valid date.
  bool SetDateText(const std::string& Ymd);
  // The chosen date as "yyyymmdd".
  std::string DateText() const;
  int Year() const { return year_; }
  int Month() const { return month_; }
  int Day() const { return day_; }

  // ---- Published handlers ----
  void btnPriorClick(toolkit::Component* Sender);
  void btnNextClick(toolkit::Component* Sender);
  void btnTodayClick(toolkit::Component* Sender);
  void seYearChange(toolkit::Component* Sender);
  void cboMonthChange(toolkit::Component* Sender);
  void grdDaysSelectCell(toolkit::Component* Sender, int ACol, int ARow, bool& CanSelect);
  void grdDaysDblClick(toolkit::Component* Sender);

  // ---- Components (bound by name after loading) ----
  toolkit::Button* btnPrior = nullptr;
  toolkit::SpinEdit* seYear = nullptr;
  toolkit::ComboBox* cboMonth = nullptr;
  toolkit::Button* btnNext = nullptr;
  toolkit::StringGrid* grdDays = nullptr;
  toolkit::Button* btnToday = nullptr;
  toolkit::Button* btnOk = nullptr;
  toolkit::Button* btnCancel = nullptr;

 protected:
  void Loaded() override;

 private:
  // Fills the grid with the month of year_/month_ and makes day_ current.
  void ShowMonth();
  // Moves by whole months, keeping the day within the new month.
  void StepMonth(int Months);
  // The grid cell of a day of the month shown.
  void CellOfDay(int Day, int& Col, int& Row) const;

  int year_ = 2000;
  int month_ = 1;
  int day_ = 1;
  bool roc_ = false;
  bool showing_ = false;
};

}  // namespace workcenter
