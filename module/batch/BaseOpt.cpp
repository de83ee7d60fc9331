// BaseOpt: life cycle, system page, bottom panel, required fields, schemes and rights of the
// schedule option window.
#include "batch/BaseOpt.h"

#include <exception>

#include "automation/DateTime.h"
#include "batch/GeneConditionCF.h"
#include "controls/BtChkBox.h"
#include "controls/ExtPage.h"
#include "controls/F2Button.h"
#include "controls/GSpdBtn.h"
#include "controls/QrRadioButton.h"
#include "controls/QrRadioGroup.h"
#include "controls/QrSpin.h"
#include "controls/SelectPnl.h"
#include "notify/QrNotify.h"
#include "support/LibStrs.h"
#include "support/ModuleRelease.h"
#include "support/Recipients.h"
#include "toolkit/BitBtn.h"
#include "toolkit/CheckBox.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Edit.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Label.h"
#include "toolkit/MaskEdit.h"
#include "toolkit/Memo.h"
#include "toolkit/Menus.h"
#include "toolkit/PageControl.h"
#include "toolkit/Panel.h"
#include "toolkit/Properties.h"
#include "toolkit/RadioButton.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

using automation::Variant;
using toolkit::Component;
using toolkit::Control;
using toolkit::WinControl;

namespace {

// Binds each event name to its member function, so the form's stored event names find their
// handlers. A name must match the method name exactly.
const auto published = toolkit::Publish<TfrmBaseOpt>()
                           .Handler("FormCreate", &TfrmBaseOpt::FormCreate)
                           .Handler("FormShow", &TfrmBaseOpt::FormShow)
                           .Handler("FormDestroy", &TfrmBaseOpt::FormDestroy)
                           .Handler("btnOkClick", &TfrmBaseOpt::btnOkClick)
                           .Handler("btnCancelClick", &TfrmBaseOpt::btnCancelClick)
                           .Handler("btnSpdClick", &TfrmBaseOpt::btnSpdClick)
                           .Handler("miOKExitClick", &TfrmBaseOpt::miOKExitClick)
                           .Handler("miOKNoExitClick", &TfrmBaseOpt::miOKNoExitClick)
                           .Handler("rdoQueueClick", &TfrmBaseOpt::rdoQueueClick)
                           .Handler("rdoExceptTimeClick", &TfrmBaseOpt::rdoExceptTimeClick)
                           .Handler("rdoEverydayClick", &TfrmBaseOpt::rdoEverydayClick)
                           .Handler("rdoEveryWeekClick", &TfrmBaseOpt::rdoEveryWeekClick)
                           .Handler("rdoEveryMonthClick", &TfrmBaseOpt::rdoEveryMonthClick)
                           .Handler("rdomonth_1Click", &TfrmBaseOpt::rdomonth_1Click)
                           .Handler("rdomonth_2Click", &TfrmBaseOpt::rdomonth_2Click)
                           .Handler("rbEveryHourClick", &TfrmBaseOpt::rbEveryHourClick)
                           .Handler("rbCycleRang_1Click", &TfrmBaseOpt::rbCycleRang_1Click)
                           .Handler("rbCycleRang_2Click", &TfrmBaseOpt::rbCycleRang_2Click)
                           .Handler("rbCycleRang_3Click", &TfrmBaseOpt::rbCycleRang_3Click)
                           .Handler("meCycleRang_2Change", &TfrmBaseOpt::meCycleRang_2Change)
                           .Handler("meEndDateChange", &TfrmBaseOpt::meEndDateChange)
                           .Handler("btnPeriodClick", &TfrmBaseOpt::btnPeriodClick)
                           .Handler("pgOptionChange", &TfrmBaseOpt::pgOptionChange)
                           .Handler("tsPeriodOptionShow", &TfrmBaseOpt::tsPeriodOptionShow)
                           .Handler("cboconditionChange", &TfrmBaseOpt::cboconditionChange)
                           .Handler("edChangeDateClick", &TfrmBaseOpt::edChangeDateClick)
                           .Handler("spChangeDate_BClick", &TfrmBaseOpt::spChangeDate_BClick)
                           .Handler("spChangeDate_EClick", &TfrmBaseOpt::spChangeDate_EClick)
                           .Handler("cboDay2Change", &TfrmBaseOpt::cboDay2Change)
                           .Handler("cboDay_B2Change", &TfrmBaseOpt::cboDay_B2Change)
                           .Handler("cboDay_E2Change", &TfrmBaseOpt::cboDay_E2Change)
                           .Handler("seDay1Change", &TfrmBaseOpt::seDay1Change)
                           .Handler("seDay_B1Change", &TfrmBaseOpt::seDay_B1Change)
                           .Handler("seDay1Enter", &TfrmBaseOpt::seDay1Enter)
                           .Handler("seDay_B1Enter", &TfrmBaseOpt::seDay_B1Enter)
                           .Handler("seDay_B1Exit", &TfrmBaseOpt::seDay_B1Exit)
                           .Handler("meDayExit", &TfrmBaseOpt::meDayExit)
                           .Handler("meMonth_DExit", &TfrmBaseOpt::meMonth_DExit)
                           .Handler("sePeriodHourExit", &TfrmBaseOpt::sePeriodHourExit)
                           .Handler("meEndDateExit", &TfrmBaseOpt::meEndDateExit)
                           .Handler("edEveryHourExit", &TfrmBaseOpt::edEveryHourExit)
                           .Handler("edEveryHourKeyPress", &TfrmBaseOpt::edEveryHourKeyPress)
                           .Handler("PeriodPreviewChange", &TfrmBaseOpt::PeriodPreviewChange)
                           .Handler("PeriodPreviewKeyUp", &TfrmBaseOpt::PeriodPreviewKeyUp)
                           .Handler("chkNotifyClick", &TfrmBaseOpt::chkNotifyClick)
                           .Handler("btnNotifyClick", &TfrmBaseOpt::btnNotifyClick)
                           .Handler("btnInsertClick", &TfrmBaseOpt::btnInsertClick)
                           .Handler("edDateEnter", &TfrmBaseOpt::edDateEnter)
                           .Handler("edDateExit", &TfrmBaseOpt::edDateExit);

// Server name set on every job-server connection by ConfigureConnection.
constexpr const char* kJobServerClass = "ReportCounterS.dmReportCounter";

// The names of a comma list, trimmed, empty ones left out.
bool HoldsName(const std::vector<std::string>& names, const std::string& name) {
  // True when any entry matches the name by automation::SameName.
  for (const std::string& n : names) {
    if (automation::SameName(n, name)) return true;
  }
  return false;
}

// The names (first ";" field) of the items of a required-field list.
std::vector<std::string> ItemNames(const std::string& list) {
  // For "edDate;1,meStartDate" this gives {"edDate", "meStartDate"}: the part after ";" is dropped
  // and each name is trimmed.
  std::vector<std::string> names;
  for (const std::string& item : detail::NameList(list))
    names.push_back(detail::TrimText(GetToken(item, ";", 1)));
  return names;
}

}  // namespace

TfrmBaseOpt::TfrmBaseOpt(Component* Owner) : TfrmBaseGene(Owner) {}

TfrmBaseOpt::~TfrmBaseOpt() = default;

void TfrmBaseOpt::Loaded() {
  // After the base class has loaded, each control is looked up by name. A missing control leaves a
  // null pointer, which every handler here checks before use.
  TfrmBaseGene::Loaded();
  grpGenTime = FindComponent<toolkit::GroupBox>("grpGenTime");
  rdoRealTime = FindComponent<TQrRadioButton>("rdoRealTime");
  rdoQueue = FindComponent<TQrRadioButton>("rdoQueue");
  rdoExceptTime = FindComponent<TQrRadioButton>("rdoExceptTime");
  pnlTime = FindComponent<toolkit::Panel>("pnlTime");
  edDate = FindComponent<toolkit::MaskEdit>("edDate");
  btnDate = FindComponent<TF2Button>("btnDate");
  edHour = FindComponent<toolkit::SpinEdit>("edHour");
  edMin = FindComponent<toolkit::SpinEdit>("edMin");
  edSec = FindComponent<toolkit::SpinEdit>("edSec");
  chkNotify = FindComponent<TBitCheckBox>("chkNotify");
  btnNotify = FindComponent<TGSpeedButton>("btnNotify");
  grpAlarm = FindComponent<toolkit::GroupBox>("grpAlarm");
  chkAlarm = FindComponent<TBitCheckBox>("chkAlarm");
  chkDsPager = FindComponent<TBitCheckBox>("chkDsPager");

  tsPeriodOption = FindComponent<toolkit::TabSheet>("tsPeriodOption");
  sePeriodHour = FindComponent<toolkit::SpinEdit>("sePeriodHour");
  sePeriodMin = FindComponent<toolkit::SpinEdit>("sePeriodMin");
  gbCycleStyle = FindComponent<toolkit::GroupBox>("gbCycleStyle");
  rdoEveryday = FindComponent<TQrRadioButton>("rdoEveryday");
  rdoEveryWeek = FindComponent<TQrRadioButton>("rdoEveryWeek");
  rdoEveryMonth = FindComponent<TQrRadioButton>("rdoEveryMonth");
  rbEveryHour = FindComponent<TQrRadioButton>("rbEveryHour");
  pnDay = FindComponent<toolkit::Panel>("pnDay");
  pnWeek = FindComponent<toolkit::Panel>("pnWeek");
  pnMonth = FindComponent<toolkit::Panel>("pnMonth");
  pnEveryHour = FindComponent<toolkit::Panel>("pnEveryHour");
  meDay = FindComponent<TQrSpinEdit>("meDay");
  meWeek = FindComponent<TQrSpinEdit>("meWeek");
  cboDayofWeek = FindComponent<toolkit::ComboBox>("cboDayofWeek");
  rdomonth_1 = FindComponent<TQrRadioButton>("rdomonth_1");
  rdomonth_2 = FindComponent<TQrRadioButton>("rdomonth_2");
  meMonth_M1 = FindComponent<TQrSpinEdit>("meMonth_M1");
  meMonth_D = FindComponent<TQrSpinEdit>("meMonth_D");
  meMonth_M2 = FindComponent<TQrSpinEdit>("meMonth_M2");
  cbo1Month_M2 = FindComponent<toolkit::ComboBox>("cbo1Month_M2");
  cbo2Month_M2 = FindComponent<toolkit::ComboBox>("cbo2Month_M2");
  edEveryHour = FindComponent<toolkit::Edit>("edEveryHour");
  gbCycleRang = FindComponent<toolkit::GroupBox>("gbCycleRang");
  lblPeriod11 = FindComponent<toolkit::Label>("lblPeriod11");
  meStartDate = FindComponent<toolkit::MaskEdit>("meStartDate");
  rbCycleRang_1 = FindComponent<TQrRadioButton>("rbCycleRang_1");
  rbCycleRang_2 = FindComponent<TQrRadioButton>("rbCycleRang_2");
  rbCycleRang_3 = FindComponent<TQrRadioButton>("rbCycleRang_3");
  meCycleRang_2 = FindComponent<TQrSpinEdit>("meCycleRang_2");
  meEndDate = FindComponent<toolkit::MaskEdit>("meEndDate");
  gbDynamicFields = FindComponent<toolkit::GroupBox>("gbDynamicFields");
  cbocondition = FindComponent<toolkit::ComboBox>("cbocondition");
  pnEdit = FindComponent<toolkit::Panel>("pnEdit");
  edChangeDate = FindComponent<TBitCheckBox>("edChangeDate");
  seDay1 = FindComponent<toolkit::SpinEdit>("seDay1");
  cboDay1 = FindComponent<toolkit::ComboBox>("cboDay1");
  cboDay2 = FindComponent<toolkit::ComboBox>("cboDay2");
  seDay2 = FindComponent<toolkit::SpinEdit>("seDay2");
  pnSp = FindComponent<toolkit::Panel>("pnSp");
  spChangeDate_B = FindComponent<toolkit::CheckBox>("spChangeDate_B");
  seDay_B1 = FindComponent<toolkit::SpinEdit>("seDay_B1");
  cboDay_B1 = FindComponent<toolkit::ComboBox>("cboDay_B1");
  cboDay_B2 = FindComponent<toolkit::ComboBox>("cboDay_B2");
  seDay_B2 = FindComponent<toolkit::SpinEdit>("seDay_B2");
  spChangeDate_E = FindComponent<toolkit::CheckBox>("spChangeDate_E");
  seDay_E1 = FindComponent<toolkit::SpinEdit>("seDay_E1");
  cboDay_E1 = FindComponent<toolkit::ComboBox>("cboDay_E1");
  cboDay_E2 = FindComponent<toolkit::ComboBox>("cboDay_E2");
  seDay_E2 = FindComponent<toolkit::SpinEdit>("seDay_E2");
  gbRunPreview = FindComponent<toolkit::GroupBox>("gbRunPreview");
  meRunText = FindComponent<toolkit::Memo>("meRunText");
  meNextRuns = FindComponent<toolkit::Memo>("meNextRuns");

  btnPeriod = FindComponent<toolkit::SpeedButton>("btnPeriod");
  btnSpd = FindComponent<toolkit::SpeedButton>("btnSpd");
  btnOK01 = FindComponent<toolkit::BitBtn>("btnOK01");
  btnOK02 = FindComponent<toolkit::BitBtn>("btnOK02");
  pmOKExit = FindComponent<toolkit::PopupMenu>("pmOKExit");
  miOKExit = FindComponent<toolkit::MenuItem>("miOKExit");
  miOKNoExit = FindComponent<toolkit::MenuItem>("miOKNoExit");
  // Keeps the cycle count and end date texts as they were loaded.
  if (meCycleRang_2 != nullptr) cycle_count_text_ = meCycleRang_2->Text();
  if (meEndDate != nullptr) end_date_text_ = meEndDate->Text();
  // Runs after all lookups, so that the removed controls' pointers are nulled last.
  if (IsRelease70()) KeepRelease70Controls();
}

void TfrmBaseOpt::KeepRelease70Controls() {
  // What the release lacks is not there at all: no tab stop, no scheme path, no language pack
  // entry reaches it. Its handlers find null components and do nothing.
  toolkit::Free(edEveryHour);
  // Each pointer is nulled right after its control is freed, so later null checks skip it.
  edEveryHour = nullptr;
  toolkit::Free(pnEveryHour);
  pnEveryHour = nullptr;
  toolkit::Free(rbEveryHour);
  rbEveryHour = nullptr;
  toolkit::Free(btnNotify);
  btnNotify = nullptr;
  toolkit::Free(chkNotify);
  chkNotify = nullptr;
  // In this release the alarm group is shown in place of the notice controls.
  if (grpAlarm != nullptr) grpAlarm->SetVisible(true);
}

// ---- Creation, showing, closing -----------------------------------------------------------------

void TfrmBaseOpt::FormCreate(Component* Sender) {
  TfrmBaseGene::FormCreate(Sender);
  // The OK button takes btnOK02's glyph and glyph count.
  if (btnOk != nullptr && btnOK02 != nullptr) {
    btnOk->Glyph()->Assign(*btnOK02->Glyph());
    btnOk->SetNumGlyphs(btnOK02->NumGlyphs());
  }
  if (edDate != nullptr) edDate->SetText("");
  // Defaults until InitWindow asks the job server: database kind 0, the exit choice shown, and the
  // window closed after a submit.
  ServerDbKind = 0;
  ShowExitChoice = true;
  CloseAfterSubmit = true;
}

void TfrmBaseOpt::FormShow(Component* Sender) {
  TfrmBaseGene::FormShow(Sender);
  if (btnSpd != nullptr && btnOk != nullptr) {
    // btnSpd shows only when the exit choice is offered. It sits flush against the OK button's
    // right edge, with the same top and height.
    btnSpd->SetVisible(ShowExitChoice);
    btnSpd->SetBounds(btnOk->Left() + btnOk->Width(), btnOk->Top(), btnSpd->Width(),
                      btnOk->Height());
  }
}

void TfrmBaseOpt::FormDestroy(Component* Sender) {
  TfrmBaseGene::FormDestroy(Sender);
  // Clears the period rules once the base class has cleaned up.
  PeriodRules.clear();
}

void TfrmBaseOpt::btnCancelClick(Component* Sender) {
  TfrmBaseGene::btnCancelClick(Sender);
  // Status 2 tells the host the window was cancelled. It is set after the base handler so that it
  // is the value left.
  JobStatus = 2;
}

void TfrmBaseOpt::btnSpdClick(Component* /*Sender*/) {
  if (pmOKExit == nullptr || btnOk == nullptr) return;
  // The menu opens under the OK button: its lower-left corner in screen coordinates.
  int x = btnOk->Left();
  int y = btnOk->Top() + btnOk->Height();
  for (WinControl* p = btnOk->Parent(); p != nullptr; p = p->Parent()) {
    x += p->Left();
    y += p->Top();
  }
  pmOKExit->Popup(x, y);
}

void TfrmBaseOpt::miOKExitClick(Component* /*Sender*/) {
  // The flag is set before the click, so the OK handler reads the user's choice; miOKNoExitClick
  // does the same with false.
  CloseAfterSubmit = true;
  if (btnOk != nullptr) btnOk->Click();
}

void TfrmBaseOpt::miOKNoExitClick(Component* /*Sender*/) {
  CloseAfterSubmit = false;
  if (btnOk != nullptr) btnOk->Click();
}

void TfrmBaseOpt::edDateEnter(Component* /*Sender*/) {}
void TfrmBaseOpt::edDateExit(Component* /*Sender*/) {}

// ---- Initialisation ----------------------------------------------------------------------------

void TfrmBaseOpt::DeclareOptions() {
  TfrmBaseGene::DeclareOptions();
  // The three date edits of the schedule are declared as date fields.
  SetDateFields("edDate,meStartDate,meEndDate");
  EnvironmentCount = 12;
  LookupFlags = 4;
}

bool TfrmBaseOpt::InitWindow(const Variant& Params) {
  // The setup below runs only when the base InitWindow succeeded. The notice receivers are cleared
  // in either case.
  const bool result = TfrmBaseGene::InitWindow(Params);
  if (result) {
    if (edDate != nullptr) edDate->SetText("");
    // A job server that cannot tell its database kind counts as kind 0.
    try {
      // SQLType is asked only of a dispatch object. Any exception falls back to kind 0.
      ServerDbKind = JobServer.IsDispatch() ? JobServer.Call("SQLType").AsInteger() : 0;
    } catch (const std::exception&) {
      ServerDbKind = 0;
    }
    LoadJobRights();
    // A library module is not shown here.
    if (!IsLibraryModule()) Show();
    // The period page is visible only while periodic runs are on.
    if (tsPeriodOption != nullptr) tsPeriodOption->SetTabVisible(PeriodicOn());
    FirstPeriodSetup = true;
  }
  NotifyReceivers.clear();
  return result;
}

void TfrmBaseOpt::LoadJobRights() {
  try {
    // GetPower gets the system database, user, program and an empty string. A failure is recorded,
    // not thrown, so the window still opens.
    const Variant args = automation::VarArrayOf(
        {Variant(SystemDbName), Variant(UserCode), Variant(ProgramCode), Variant(std::string())});
    ApplyJobRights(JobServer.Call("GetPower", {args}));
  } catch (const std::exception& e) {
    RecordError(e.what());
  }
}

void TfrmBaseOpt::AfterRightsLoaded() {
  TfrmBaseGene::AfterRightsLoaded();
  // The scheme paths can only be collected once rights are loaded. With none found, the condition
  // panel is hidden.
  CollectSchemePaths();
  if (detail::TrimText(SchemePaths).empty() && pnlCondition != nullptr) pnlCondition->Hide();
}

void TfrmBaseOpt::ConfigureConnection(net::SocketConnection& Connection) {
  TfrmBaseGene::ConfigureConnection(Connection);
  Connection.SetServerName(kJobServerClass);
}

bool TfrmBaseOpt::RunJobInProcess(const std::string& JobNo, const std::string& ProgramCode,
                                  const std::string& Reserved, const std::string& Company,
                                  const std::string& User, const std::string& ServerClass,
                                  const std::string& ProgramType, const std::string& Database,
                                  const Variant& Values, int One, const std::string& RunNo) {
  // Forwards all eleven arguments unchanged to the base class.
  return TfrmBaseGene::RunJobInProcess(JobNo, ProgramCode, Reserved, Company, User, ServerClass,
                                       ProgramType, Database, Values, One, RunNo);
}

void TfrmBaseOpt::HandleLookupKey(toolkit::Word Key, Control* Control) {
  // The base handling runs first. A lookup on one of the three date edits then offers a date
  // picker.
  TfrmBaseGene::HandleLookupKey(Key, Control);
  if (Control == nullptr) return;
  // A control matches at most one of the three edits.
  for (toolkit::MaskEdit* date : {edDate, meStartDate, meEndDate}) {
    if (date == nullptr || Control != date) continue;
    // Without a date picker nothing is picked and the date stays as typed.
    const std::string picked = PickDate(date->Text());
    // An empty pick leaves the typed date as it is.
    if (!picked.empty()) date->SetText(picked);
  }
}

bool TfrmBaseOpt::PeriodicOn() const {
  // False when the switch is missing.
  return btnPeriod != nullptr && btnPeriod->Down();
}

// ---- System page --------------------------------------------------------------------------------

void TfrmBaseOpt::ArrangeSystemPage() {
  TfrmBaseGene::ArrangeSystemPage();
  // The window grows to at least 340 by 275 but never shrinks.
  if (Width() < 340) SetWidth(340);
  if (Height() < 275) SetHeight(275);
  if (grpGenTime != nullptr) grpGenTime->SetBounds(8, 36, 330, 124);
  if (chkNotify != nullptr) chkNotify->SetBounds(8, 170, chkNotify->Width(), 17);
  // The notification switches take the notice box's place below the run group.
  if (IsRelease70() && grpAlarm != nullptr) grpAlarm->SetBounds(8, 164, 330, 44);
  if (btnNotify != nullptr && chkNotify != nullptr) {
    // The English caption is wider.
    const int left = UiCodePage() == "437" ? 160 : 108;
    // Centred on the check box: a height of 17 gives (17 - 22) / 2 = -2 with integer division, so
    // the button's top is 2 pixels above the box's.
    btnNotify->SetBounds(left, chkNotify->Top() + (chkNotify->Height() - 22) / 2, 23, 22);
  }
  // The date's lookup button follows its edit again.
  if (btnDate != nullptr) btnDate->SetAutoAlign(true);
}

void TfrmBaseOpt::rdoQueueClick(Component* /*Sender*/) {
  // Queued runs need no time: the time panel is disabled and the time field is no longer required.
  if (pnlTime != nullptr) pnlTime->SetEnabled(false);
  TimeRequired.clear();
  // The period's fields count only while periodic runs are on (their page is hidden otherwise).
  if (PeriodicOn()) {
    PassScheduleFields({&PeriodRequired, &RangeRequired, &TimeRequired});
  } else {
    PassScheduleFields({&TimeRequired});
  }
}

void TfrmBaseOpt::rdoExceptTimeClick(Component* /*Sender*/) {
  if (pnlTime != nullptr) pnlTime->SetEnabled(true);
  // A run at a set time requires the date edit.
  TimeRequired = "edDate";
  if (PeriodicOn()) {
    PassScheduleFields({&PeriodRequired, &RangeRequired, &TimeRequired});
  } else {
    PassScheduleFields({&TimeRequired});
  }
}

// ---- Required fields ----------------------------------------------------------------------------

void TfrmBaseOpt::PassScheduleFields(std::initializer_list<const std::string*> parts) {
  // Joins the non-empty parts with commas. For example, "sePeriodHour", "" and "edDate" give
  // "sePeriodHour,edDate".
  std::string list;
  for (const std::string* part : parts) {
    if (part->empty()) continue;
    if (!list.empty()) list += ",";
    list += *part;
  }
  // The flag tells SetRequiredFields that schedule fields are being passed. It is reset even when
  // an exception escapes, so a later call is not read as a schedule update.
  ScheduleRequiredUpdate = true;
  try {
    SetRequiredFields(list);
  } catch (...) {
    ScheduleRequiredUpdate = false;
    throw;
  }
  ScheduleRequiredUpdate = false;
}

// Merges the list handed in with entries kept from RequiredFields. A schedule update keeps the
// entries off the schedule pages, with their flags; any other call keeps the schedule-page
// entries, without flags. Each side thus replaces only its own fields.
void TfrmBaseOpt::SetRequiredFields(const std::string& List) {
  const std::string list = detail::TrimText(List);
  const std::vector<std::string> given = ItemNames(list);
  std::vector<std::string> keptNames;
  std::string kept;
  for (const std::string& item : detail::NameList(RequiredFields)) {
    const std::string name = detail::TrimText(GetToken(item, ";", 1));
    const std::string flag = detail::TrimText(GetToken(item, ";", 2));
    // An entry appears once: the list handed in wins over the entry kept from before.
    if (HoldsName(keptNames, name) || HoldsName(given, name)) continue;
    auto* control = FindComponent<WinControl>(name);
    // Names with no control are dropped from the kept entries.
    if (control == nullptr) continue;
    // The page of the control: the last control below the page control (or the window).
    WinControl* page = control;
    // Climbs until the next parent is a page control or the window itself. The last control passed
    // is taken as the page.
    for (WinControl* p = control->Parent(); p != nullptr && p != this; p = p->Parent()) {
      if (dynamic_cast<toolkit::PageControl*>(p) != nullptr) break;
      page = p;
    }
    const bool schedulePage = page == tsOption2 || page == tsPeriodOption;
    if (ScheduleRequiredUpdate) {
      if (schedulePage) continue;
      kept += "," + name + (flag.empty() ? "" : ";" + flag);
    } else {
      if (!schedulePage) continue;
      kept += "," + name;
    }
    keptNames.push_back(name);
  }
  std::string merged = list + kept;
  // With an empty list, the comma in front of the kept entries is dropped: "" plus ",edDate" gives
  // "edDate". A list "me01" gives "me01,edDate".
  if (list.empty() && !kept.empty()) merged.erase(0, 1);
  TfrmBaseGene::SetRequiredFields(merged);
}

// ---- Completion notice --------------------------------------------------------------------------

void TfrmBaseOpt::chkNotifyClick(Component* /*Sender*/) {
  if (chkNotify == nullptr) return;
  // The notice button follows the check box.
  const bool checked = chkNotify->Checked();
  if (btnNotify != nullptr) btnNotify->SetEnabled(checked);
  // The first time the user alone is told; a document edited since stays.
  if (checked && NotifyReceivers.empty()) NotifyReceivers = SingleReceiverDocument(UserCode);
}

void TfrmBaseOpt::btnNotifyClick(Component* /*Sender*/) {
  // The portal settings of the company, from its table of settings; an empty answer keeps
  // what was read before.
  auto setting = [this](const char* key, std::string& target) {
    // Reads column MA003 of the settings row whose MA001 equals the key.
    const std::string sql = std::string("SELECT MA003 FROM QRNINTMA WHERE MA001='") + key + "' ";
    Variant answer;
    GetCounterValue("SimpleSQL", automation::VarArrayOf({Variant(sql), Variant("MA003")}), answer);
    // Takes the first row's first element, or the row itself when it is not an array. Both start
    // at the array's real lower bound.
    if (answer.IsArray() && answer.Array().ElementCount() > 0) {
      const Variant& row = answer[automation::VarArrayLowBound(answer, 1)];
      target = row.IsArray() ? automation::VarToStr(row[automation::VarArrayLowBound(row, 1)])
                             : automation::VarToStr(row);
    }
  };
  setting("StartupPortal", PortalStartup);
  setting("Portal WS", PortalService);
  // The editor gets the current receivers and both portal settings, and its result replaces the
  // receivers.
  NotifyReceivers = EditNotifyReceivers(this, NotifyReceivers, PortalStartup, PortalService);
}

// ---- Schemes ------------------------------------------------------------------------------------

void TfrmBaseOpt::btnInsertClick(Component* Sender) {
  TfrmBaseGene::btnInsertClick(Sender);
  // A failed check in the base handler stops the save before the name is asked.
  if (CheckFailed) return;
  const Variant answer = AskSchemeName(DateFields, this, 4);
  const std::string name = automation::VarToStr(answer[0]);
  // An empty name cancels. Otherwise the boolean in answer[2] goes to SaveScheme, and the list is
  // reloaded to show the new scheme.
  if (name.empty()) return;
  SaveScheme(SchemePaths, name, answer[2].AsBoolean());
  LoadSchemeList();
}

// Appends a "name.property;" entry per option control, for example "me01.text;chkLog.checked;".
// The entries are added to what SchemePaths already holds.
void TfrmBaseOpt::CollectSchemePaths() {
  if (pgOption == nullptr) return;
  for (int i = 0; i < pgOption->PageCount(); ++i) {
    toolkit::TabSheet* page = pgOption->Pages(i);
    // The schedule pages are never stored in schemes.
    if (page == nullptr || page == tsOption2 || page == tsPeriodOption) continue;
    std::vector<WinControl*> controls;
    page->GetTabOrderList(controls);
    for (WinControl* control : controls) {
      // The parts of a selection panel are the panel's own: its style path stores them all.
      bool inPanel = false;
      for (WinControl* p = control->Parent(); p != nullptr && p != page && !inPanel;
           p = p->Parent()) {
        inPanel = dynamic_cast<TSelectPanel*>(p) != nullptr;
      }
      if (inPanel) continue;
      const std::string name = detail::TrimText(control->Name());
      if (name.empty()) continue;
      const char* property = nullptr;
      // Memos are tested first and add no entry.
      if (dynamic_cast<toolkit::Memo*>(control) != nullptr) {
        continue;
      } else if (dynamic_cast<toolkit::Edit*>(control) != nullptr ||
                 dynamic_cast<toolkit::MaskEdit*>(control) != nullptr ||
                 dynamic_cast<toolkit::SpinEdit*>(control) != nullptr) {
        property = ".text";
      } else if (dynamic_cast<toolkit::ComboBox*>(control) != nullptr) {
        property = ".itemindex";
      } else if (dynamic_cast<toolkit::CheckBox*>(control) != nullptr ||
                 dynamic_cast<TBitCheckBox*>(control) != nullptr ||
                 dynamic_cast<toolkit::RadioButton*>(control) != nullptr ||
                 dynamic_cast<TQrRadioButton*>(control) != nullptr) {
        property = ".checked";
      } else if (dynamic_cast<TSelectPanel*>(control) != nullptr) {
        property = ".style";
      } else if (dynamic_cast<TQrRadioGroup*>(control) != nullptr) {
        property = ".itemindex";
      }
      // Controls of other types add nothing. The entry uses the untrimmed name, although emptiness
      // was checked on the trimmed one.
      if (property != nullptr) SchemePaths += control->Name() + property + ";";
    }
  }
}
