// BaseOpt: `TfrmBaseOpt`, the schedule option window. It derives from the generic option window
// TfrmBaseGene (framework/BaseGene.h) and adds what every job needs besides its own options:
//
// - the system page: the run mode (through the job queue, in real time, or at a given moment
//   with its date and time) and the completion notice with its recipients document;
// - the periodic page (tab shown only while `btnPeriod` is down): the run time, the period kind
//   (every n days, every n weeks on a weekday, every M months on a day or on the n-th weekday,
//   every h hours), the range (no end, after n runs, an end date), and the relative-date rules
//   that move the job's date options with each run (`PeriodRules`, one `DateRuleEntry` each,
//   shown through `cbocondition`);
// - the bottom panel: the periodic switch `btnPeriod`, and the exit choice `btnSpd` with its
//   menu (close or stay open after a successful submission);
// - the job request: environment entries 10 to 12 (run mode, run moment, recipients), for a
//   periodic job the period and the rule arrays with the option values re-based on the first
//   run date, the conversion to wide text, and the submission through the job server's queue
//   (`Request`), whose job number goes to `JobStatus` / `JobResult`.
//
// Below the groups of the periodic page, two read-only fields show what the current choices
// mean: the rule in one sentence (`meRunText`) and the first ten run moments the job server will
// use (`meNextRuns`), both from support/RunPreview.h — the calendar the server schedules with —
// and the sentence from the language pack "RunPreview". They follow every change of the period,
// its run time, start and range at once, and stay empty while a value cannot be read.
//
// It keeps the required-field list in step with the schedule choices (the module's own part
// stays), collects the controls a condition scheme stores, loads the user's rights on the
// program and names the job server's class. The batch window (TfrmBaseBatch) builds on it; the
// overridable operations below keep their slot order after those of TfrmBaseGene.
//
// Members are defined in BaseOpt.cpp (life cycle, system page, bottom panel, required fields,
// schemes, rights), BaseOptPeriod.cpp (periodic page, rules, first-run preview, corrections)
// and BaseOptRequest.cpp (request assembly and submission). The window's components come from
// its form description (":/forms/TfrmBaseOpt.form", inheriting TfrmBaseGene's).
#pragma once

#include <string>
#include <vector>

#include "automation/Variant.h"
#include "framework/BaseGene.h"
#include "support/CalendarRules.h"
#include "support/Recipients.h"
#include "support/RunPreview.h"

namespace toolkit {
class CheckBox;
class ComboBox;
class Edit;
class GroupBox;
class Label;
class Memo;
class SpeedButton;
class SpinEdit;
}  // namespace toolkit
class TBitCheckBox;
class TF2Button;
class TGSpeedButton;
class TQrRadioButton;
class TQrSpinEdit;

class TfrmBaseOpt : public TfrmBaseGene {
  Q_OBJECT

 public:
  explicit TfrmBaseOpt(toolkit::Component* Owner);
  ~TfrmBaseOpt() override;

  // ---- Window state (beside that of TfrmBaseGene) ----
  // The DateRuleEntry of each item of cbocondition, same order; built when the periodic page is
  // first prepared. An assembled request leaves each item with its option index appended until
  // StoreDateRule rebuilds it.
  std::vector<DateRuleEntry> PeriodRules;
  // The current period ([kind, detail], support/CalendarRules.h); empty until BuildPeriodSpec.
  automation::Variant PeriodSpec;
  // First run date "yyyymmdd" of a periodic job, set by every assembly of its request.
  std::string FirstRunDate;
  // Recipients document of the completion notice; emptied by InitWindow.
  std::string NotifyReceivers;
  // The settings "StartupPortal" and "Portal WS" read for the recipients dialog.
  std::string PortalStartup;
  std::string PortalService;
  bool CloseAfterSubmit = true;  // close the window after a successful submission
  bool ShowExitChoice = true;    // btnSpd is shown
  // The parts of the required-field list: the module's fields (taken from RequiredFields when
  // the periodic page is first prepared), "edDate" while run mode 2 is chosen, the fields of the
  // period kind, and "meCycleRang_2" or "meEndDate" by the range choice.
  std::string ModuleRequired;
  std::string TimeRequired;
  std::string PeriodRequired;
  std::string RangeRequired;
  bool ScheduleRequiredUpdate = false;  // the schedule part of the list is being replaced
  bool FirstPeriodSetup = false;        // set by InitWindow until the periodic page is prepared
  bool RuleEditing = false;             // the user entered a rule control
  int ServerDbKind = 0;                 // the job server's answer to SQLType

  // ---- Overrides of TfrmBaseGene ----
  // After the base: at least 340 × 275, the system page's layout, btnNotify right of chkNotify.
  void ArrangeSystemPage() override;
  // The base assembly, then for a periodic job the period and rule arrays and the option values
  // re-based on FirstRunDate (parts 3 and 4). A date rule that names no option refuses the
  // request: the raw error names the control, "E;000030" is shown, the result is false.
  bool BuildOptionParams() override;
  // After the base: the date fields edDate, meStartDate, meEndDate in front of the list,
  // EnvironmentCount 12, LookupFlags 4 (the lookup service).
  void DeclareOptions() override;
  // Merges the schedule part of the required fields with the module's part (see BaseOpt.cpp):
  // while ScheduleRequiredUpdate is set the list replaces the schedule part and the module's
  // entries stay; otherwise the list is the module's and the schedule entries stay.
  void SetRequiredFields(const std::string& List) override;
  // Forwards every argument to the base (the job library run in process).
  bool RunJobInProcess(const std::string& JobNo, const std::string& ProgramCode,
                       const std::string& Reserved, const std::string& Company,
                       const std::string& User, const std::string& ServerClass,
                       const std::string& ProgramType, const std::string& Database,
                       const automation::Variant& Values, int One,
                       const std::string& RunNo) override;
  // The base, then (when it succeeded) edDate emptied, ServerDbKind from SQLType, the job
  // rights, the periodic tab following btnPeriod, FirstPeriodSetup set. NotifyReceivers is
  // emptied in every case. The result is the base's.
  bool InitWindow(const automation::Variant& Params) override;
  // The base's entries 1 to 9 (entry 9 in lower case for a periodic job), then entry 10 (run
  // mode 0, 1 or 2), 11 (the run moment) and 12 (the recipients while chkNotify is checked).
  // A run date or time that cannot be read shows "E;000005;" with the texts of I 000009 and
  // I 000010, sets the run mode to 0 and answers false.
  bool FillEnvironment(automation::Variant& Env, int Count) override;
  // The 7.0 release's notification mode of entry 12: 1 none, 2 chkAlarm alone, 3 chkDsPager
  // alone, 4 both.
  int NotifyMode() const;
  // The base, then CollectSchemePaths; no scheme paths hide the scheme panel.
  void AfterRightsLoaded() override;
  // The base, then the job server's class "ReportCounterS.dmReportCounter".
  void ConfigureConnection(net::SocketConnection& Connection) override;
  // The base, then the date picker for edDate, meStartDate and meEndDate.
  void HandleLookupKey(toolkit::Word Key, toolkit::Control* Control) override;

  // ---- New overridable operations, in slot order ----
  // The job server's GetPower([SystemDbName, UserCode, ProgramCode, ""]) handed to the rights
  // parser (which ends in AfterRightsLoaded). A failing call is recorded as a raw error.
  virtual void LoadJobRights();
  // Prepares the periodic page: the first time with defaults and one rule per date option of
  // the module (cbocondition, PeriodRules); later only the kept choices shown again. Always puts
  // today into meStartDate. Errors end it quietly.
  virtual void BuildDateRules();
  // PeriodSpec from the checked period kind; an error leaves what was set.
  virtual void BuildPeriodSpec();
  // Rebuilds the selected rule of cbocondition from the rule controls (type, control name and
  // date kind kept) and shows the matching rule panel.
  virtual void StoreDateRule();
  // Appends to SchemePaths, page by page and in tab order, "name.property;" for every control
  // of the module's pages (not the system or periodic page): ".text" for edits (not memos),
  // ".itemindex" for combo boxes and radio groups, ".checked" for check boxes and radio
  // buttons, ".style" for selection panels.
  virtual void CollectSchemePaths();

  // ---- Supporting operations ----
  // Whether periodic runs are switched on (btnPeriod is down).
  bool PeriodicOn() const;
  // Shows the selected rule in the rule controls (cboconditionChange).
  void ShowDateRule();
  // Fills meRunText and meNextRuns from the current choices (BuildPeriodSpec, the run time, the
  // start date and the range, numbers as their fields will keep them) as of now: the runs at the
  // moments they will be made (a run already due: now). Without a run to show, meNextRuns says
  // why (RunPreviewProblem's text of the pack) and meRunText is empty; both are emptied while
  // periodic runs are off.
  void RefreshRunPreview();
  // The runs' schedule of the page's choices as the request will carry them (PeriodSpec as
  // BuildPeriodSpec last made it; numbers as their fields will keep them).
  TRunSchedule PreviewSchedule();

  // ---- Published handlers ----
  void FormCreate(toolkit::Component* Sender) override;
  void FormShow(toolkit::Component* Sender) override;
  void FormDestroy(toolkit::Component* Sender);
  void btnOkClick(toolkit::Component* Sender);
  void btnCancelClick(toolkit::Component* Sender);
  void btnSpdClick(toolkit::Component* Sender);
  void miOKExitClick(toolkit::Component* Sender);
  void miOKNoExitClick(toolkit::Component* Sender);
  void rdoQueueClick(toolkit::Component* Sender);
  void rdoExceptTimeClick(toolkit::Component* Sender);
  void rdoEverydayClick(toolkit::Component* Sender);
  void rdoEveryWeekClick(toolkit::Component* Sender);
  void rdoEveryMonthClick(toolkit::Component* Sender);
  void rdomonth_1Click(toolkit::Component* Sender);
  void rdomonth_2Click(toolkit::Component* Sender);
  void rbEveryHourClick(toolkit::Component* Sender);
  void rbCycleRang_1Click(toolkit::Component* Sender);
  void rbCycleRang_2Click(toolkit::Component* Sender);
  void rbCycleRang_3Click(toolkit::Component* Sender);
  void meCycleRang_2Change(toolkit::Component* Sender);
  void meEndDateChange(toolkit::Component* Sender);
  void btnPeriodClick(toolkit::Component* Sender);
  void pgOptionChange(toolkit::Component* Sender);
  void tsPeriodOptionShow(toolkit::Component* Sender);
  void cboconditionChange(toolkit::Component* Sender);
  void edChangeDateClick(toolkit::Component* Sender);
  void spChangeDate_BClick(toolkit::Component* Sender);
  void spChangeDate_EClick(toolkit::Component* Sender);
  void cboDay2Change(toolkit::Component* Sender);
  void cboDay_B2Change(toolkit::Component* Sender);
  void cboDay_E2Change(toolkit::Component* Sender);
  void seDay1Change(toolkit::Component* Sender);
  void seDay_B1Change(toolkit::Component* Sender);
  void seDay1Enter(toolkit::Component* Sender);
  void seDay_B1Enter(toolkit::Component* Sender);
  void seDay_B1Exit(toolkit::Component* Sender);
  void meDayExit(toolkit::Component* Sender);
  void meMonth_DExit(toolkit::Component* Sender);
  void sePeriodHourExit(toolkit::Component* Sender);
  void meEndDateExit(toolkit::Component* Sender);
  void edEveryHourExit(toolkit::Component* Sender);
  void edEveryHourKeyPress(toolkit::Component* Sender, char& Key);
  // A period, run time or start date changed: the run preview follows (RefreshRunPreview).
  void PeriodPreviewChange(toolkit::Component* Sender);
  // A key typed into a counter of the period (whose emptied text raises no OnChange): the run
  // preview follows too.
  void PeriodPreviewKeyUp(toolkit::Component* Sender, toolkit::Word& Key,
                          toolkit::ShiftState Shift);
  void chkNotifyClick(toolkit::Component* Sender);
  // Reads the portal settings, then runs the recipients dialog (notify/QrNotify.h) on
  // NotifyReceivers; its answer becomes NotifyReceivers.
  void btnNotifyClick(toolkit::Component* Sender);
  void btnInsertClick(toolkit::Component* Sender);
  void edDateEnter(toolkit::Component* Sender);
  void edDateExit(toolkit::Component* Sender);

  // ---- Components (bound by name after loading) ----
  // System page.
  toolkit::GroupBox* grpGenTime = nullptr;
  TQrRadioButton* rdoRealTime = nullptr;
  TQrRadioButton* rdoQueue = nullptr;
  TQrRadioButton* rdoExceptTime = nullptr;
  toolkit::Panel* pnlTime = nullptr;
  toolkit::MaskEdit* edDate = nullptr;
  TF2Button* btnDate = nullptr;
  toolkit::SpinEdit* edHour = nullptr;
  toolkit::SpinEdit* edMin = nullptr;
  toolkit::SpinEdit* edSec = nullptr;
  TBitCheckBox* chkNotify = nullptr;
  TGSpeedButton* btnNotify = nullptr;
  toolkit::GroupBox* grpAlarm = nullptr;
  TBitCheckBox* chkAlarm = nullptr;    // 7.0: tell the user by a message
  TBitCheckBox* chkDsPager = nullptr;  // 7.0: tell the user by pager
  // Periodic page.
  toolkit::TabSheet* tsPeriodOption = nullptr;
  toolkit::SpinEdit* sePeriodHour = nullptr;
  toolkit::SpinEdit* sePeriodMin = nullptr;
  toolkit::GroupBox* gbCycleStyle = nullptr;
  TQrRadioButton* rdoEveryday = nullptr;
  TQrRadioButton* rdoEveryWeek = nullptr;
  TQrRadioButton* rdoEveryMonth = nullptr;
  TQrRadioButton* rbEveryHour = nullptr;
  toolkit::Panel* pnDay = nullptr;
  toolkit::Panel* pnWeek = nullptr;
  toolkit::Panel* pnMonth = nullptr;
  toolkit::Panel* pnEveryHour = nullptr;
  TQrSpinEdit* meDay = nullptr;
  TQrSpinEdit* meWeek = nullptr;
  toolkit::ComboBox* cboDayofWeek = nullptr;
  TQrRadioButton* rdomonth_1 = nullptr;
  TQrRadioButton* rdomonth_2 = nullptr;
  TQrSpinEdit* meMonth_M1 = nullptr;
  TQrSpinEdit* meMonth_D = nullptr;
  TQrSpinEdit* meMonth_M2 = nullptr;
  toolkit::ComboBox* cbo1Month_M2 = nullptr;
  toolkit::ComboBox* cbo2Month_M2 = nullptr;
  toolkit::Edit* edEveryHour = nullptr;
  toolkit::GroupBox* gbCycleRang = nullptr;
  toolkit::Label* lblPeriod11 = nullptr;
  toolkit::MaskEdit* meStartDate = nullptr;
  TQrRadioButton* rbCycleRang_1 = nullptr;
  TQrRadioButton* rbCycleRang_2 = nullptr;
  TQrRadioButton* rbCycleRang_3 = nullptr;
  TQrSpinEdit* meCycleRang_2 = nullptr;
  toolkit::MaskEdit* meEndDate = nullptr;
  toolkit::GroupBox* gbDynamicFields = nullptr;
  toolkit::ComboBox* cbocondition = nullptr;
  toolkit::Panel* pnEdit = nullptr;
  TBitCheckBox* edChangeDate = nullptr;
  toolkit::SpinEdit* seDay1 = nullptr;
  toolkit::ComboBox* cboDay1 = nullptr;
  toolkit::ComboBox* cboDay2 = nullptr;
  toolkit::SpinEdit* seDay2 = nullptr;
  toolkit::Panel* pnSp = nullptr;
  toolkit::CheckBox* spChangeDate_B = nullptr;
  toolkit::SpinEdit* seDay_B1 = nullptr;
  toolkit::ComboBox* cboDay_B1 = nullptr;
  toolkit::ComboBox* cboDay_B2 = nullptr;
  toolkit::SpinEdit* seDay_B2 = nullptr;
  toolkit::CheckBox* spChangeDate_E = nullptr;
  toolkit::SpinEdit* seDay_E1 = nullptr;
  toolkit::ComboBox* cboDay_E1 = nullptr;
  toolkit::ComboBox* cboDay_E2 = nullptr;
  toolkit::SpinEdit* seDay_E2 = nullptr;
  toolkit::GroupBox* gbRunPreview = nullptr;
  toolkit::Memo* meRunText = nullptr;
  toolkit::Memo* meNextRuns = nullptr;
  // Bottom panel.
  toolkit::SpeedButton* btnPeriod = nullptr;
  toolkit::SpeedButton* btnSpd = nullptr;
  toolkit::BitBtn* btnOK01 = nullptr;
  toolkit::BitBtn* btnOK02 = nullptr;
  toolkit::PopupMenu* pmOKExit = nullptr;
  toolkit::MenuItem* miOKExit = nullptr;
  toolkit::MenuItem* miOKNoExit = nullptr;

 protected:
  void Loaded() override;

 private:
  // One group of rule controls: the change box, n, unit, mode and m.
  struct RuleGroup {
    toolkit::WinControl* box = nullptr;
    toolkit::SpinEdit* n = nullptr;
    toolkit::ComboBox* unit = nullptr;
    toolkit::ComboBox* mode = nullptr;
    toolkit::SpinEdit* m = nullptr;
  };
  RuleGroup SingleGroup() const;
  RuleGroup BeginGroup() const;
  RuleGroup EndGroup() const;
  // The shift the group's controls describe, and the controls set from fields first..first+4 of
  // a rule.
  static DateShift ReadGroup(const RuleGroup& group);
  void ShowGroup(const RuleGroup& group, const std::string& rule, int first);
  // The group's n, unit, mode and m enabled exactly when the box is checked; m only in mode 0.
  static void EnableGroup(const RuleGroup& group);
  // The panels pnSp (range rule) and pnEdit (single-date rule) for a rule of that type.
  void ShowRulePanel(const std::string& type);
  // A period kind shows its panel and hides the other three.
  void ShowPeriodPanel(toolkit::Panel* panel);
  // The 7.0 release's controls: the hourly period with its panel, the completion notice box
  // and the recipients button are freed, the notification switches of grpAlarm shown.
  void KeepRelease70Controls();
  // Hands the schedule part of the required fields (the non-empty parts, comma-joined) to
  // SetRequiredFields with ScheduleRequiredUpdate set for the call.
  void PassScheduleFields(std::initializer_list<const std::string*> parts);
  // Date text of the window's format for a "yyyymmdd" text or a date value.
  std::string DateTextOf(double date);

  bool showing_rule_ = false;  // the rule controls are being filled from a rule
  // The texts of meCycleRang_2 and meEndDate as last seen by their change handlers.
  std::string cycle_count_text_;
  std::string end_date_text_;
};
