// BaseOpt, periodic page: periodic runs on and off, the period kinds and ranges, the
// relative-date rules, the first-run preview, the run preview with the rule in words and the
// corrections on leaving a field.
#include <cstdio>
#include <exception>

#include "automation/DateTime.h"
#include "batch/BaseOpt.h"
#include "controls/BtChkBox.h"
#include "controls/ExtPage.h"
#include "controls/QrRadioButton.h"
#include "controls/QrSpin.h"
#include "controls/SelectPnl.h"
#include "framework/Messages.h"
#include "localisation/LanguageController.h"
#include "os/CodePage.h"
#include "support/LibStrs.h"
#include "support/RunPreview.h"
#include "toolkit/CheckBox.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Edit.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Label.h"
#include "toolkit/MaskEdit.h"
#include "toolkit/Memo.h"
#include "toolkit/PageControl.h"
#include "toolkit/Panel.h"
#include "toolkit/Properties.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

using automation::Variant;
using toolkit::Component;
using toolkit::WinControl;

namespace {

// Rules are stored as one string per field, cut into tokens at this one-character separator by
// GetToken. The type sits at token 1 and the field name at token 2. A single rule's group runs
// from token 3; a range rule has its begin group from 3 and its end group from 8.
const std::string kSeparator(1, kDateRuleSeparator);

// A field's value read as an integer: trimmed, 0 when it is not one.
int IntOf(const std::string& text) {
  // A blank field and a literal 0 read alike, so the exit handlers below treat both as a field
  // that needs its default.
  return detail::StrToIntDef(detail::TrimText(text), 0);
}

std::string TextOf(Component* control) {
  // A missing control reads as an empty text instead of failing, so optional controls can be read
  // without checks.
  return control != nullptr ? toolkit::GetStrPropOf(control, "Text") : std::string();
}

// The text a field will keep: a spin edit writes a typed number outside its limits back held
// to them when it is left, so the period is read as it will be, not as it is being typed.
std::string KeptTextOf(Component* control) {
  const std::string text = TextOf(control);
  auto* spin = dynamic_cast<toolkit::SpinEdit*>(control);
  if (spin == nullptr) return text;
  const std::string trimmed = detail::TrimText(text);
  const int typed = detail::StrToIntDef(trimmed, 0);
  // StrToIntDef gives 0 both for "0" and for text that is no number. So a 0 counts as typed only
  // when the text is literally "0", "-0" or "+0". Empty or non-numeric text is handed back as it
  // stands.
  if (trimmed.empty() || (typed == 0 && trimmed != "0" && trimmed != "-0" && trimmed != "+0"))
    return text;
  // The result is rebuilt from CheckValue's number. For a spin limited to 99, a typed "150" reads
  // as the held value, and the typed spacing is lost.
  return std::to_string(spin->CheckValue(typed));
}

void SetTextOf(Component* control, const std::string& text) {
  // Writing to a missing control does nothing.
  if (control != nullptr) toolkit::SetStrPropOf(control, "Text", text);
}

bool IsChecked(Component* box) {
  // A missing box reads as unchecked, so EnableGroup turns its whole group off.
  return box != nullptr && toolkit::GetPropValue(box, "Checked").AsBoolean();
}

void SetItem(toolkit::ComboBox* list, int index) {
  if (list != nullptr) list->SetItemIndex(index);
}

std::string TwoDigits(int value) {
  char buffer[8];
  // The precision "%.2d" pads with zeros to at least two digits: 7 gives "07", 12 stays "12". It
  // is used for hours and minutes.
  std::snprintf(buffer, sizeof buffer, "%.2d", value);
  return buffer;
}

}  // namespace

// ---- Rule groups --------------------------------------------------------------------------------

TfrmBaseOpt::RuleGroup TfrmBaseOpt::SingleGroup() const {
  // The aggregate fills RuleGroup in member order. This order decides which control serves as box,
  // n, unit, mode and m in ReadGroup, ShowGroup and EnableGroup; BeginGroup and EndGroup follow
  // the same order.
  return {edChangeDate, seDay1, cboDay1, cboDay2, seDay2};
}
TfrmBaseOpt::RuleGroup TfrmBaseOpt::BeginGroup() const {
  return {spChangeDate_B, seDay_B1, cboDay_B1, cboDay_B2, seDay_B2};
}
TfrmBaseOpt::RuleGroup TfrmBaseOpt::EndGroup() const {
  return {spChangeDate_E, seDay_E1, cboDay_E1, cboDay_E2, seDay_E2};
}

DateShift TfrmBaseOpt::ReadGroup(const RuleGroup& group) {
  DateShift shift;
  // Example: box checked, n "3", unit index 1, mode index 0 and m "2" give the shift Y, "3", "1",
  // "0", "2". The texts are taken raw, not held to spin limits. A missing list counts as index 0.
  shift.flag = IsChecked(group.box) ? "Y" : "N";
  shift.count = TextOf(group.n);
  shift.unit = std::to_string(group.unit != nullptr ? group.unit->ItemIndex() : 0);
  shift.adjustment = std::to_string(group.mode != nullptr ? group.mode->ItemIndex() : 0);
  shift.days = TextOf(group.m);
  return shift;
}

void TfrmBaseOpt::ShowGroup(const RuleGroup& group, const std::string& rule, int first) {
  if (group.box != nullptr) {
    // Setting Checked can run the box's click handler. ShowDateRule raises showing_rule_ around
    // this, so that handler does not store a half-shown rule.
    toolkit::SetPropValue(group.box, "Checked", Variant(GetToken(rule, kSeparator, first) == "Y"));
  }
  // The first call brings n, unit and mode to the box's new state before their values are written.
  EnableGroup(group);
  SetTextOf(group.n, GetToken(rule, kSeparator, first + 1));
  SetItem(group.unit, IntOf(GetToken(rule, kSeparator, first + 2)));
  SetItem(group.mode, IntOf(GetToken(rule, kSeparator, first + 3)));
  SetTextOf(group.m, GetToken(rule, kSeparator, first + 4));
  // It runs again because m's state depends on the mode index written just above.
  EnableGroup(group);
}

void TfrmBaseOpt::EnableGroup(const RuleGroup& group) {
  const bool on = IsChecked(group.box);
  for (WinControl* c : {static_cast<WinControl*>(group.n), static_cast<WinControl*>(group.unit),
                        static_cast<WinControl*>(group.mode)}) {
    if (c != nullptr) c->SetEnabled(on);
  }
  // The days apply to the plus/minus mode only.
  if (group.m != nullptr) {
    // m is enabled only when the box is checked and mode index 0 is chosen. With the box checked
    // and mode 1, n, unit and mode are on and m is off.
    group.m->SetEnabled(on && group.mode != nullptr && group.mode->ItemIndex() == 0);
  }
}

void TfrmBaseOpt::ShowRulePanel(const std::string& type) {
  // Type "0" is the two-group rule shown on pnSp; any other type shows the single group on pnEdit.
  const bool range = type == "0";
  if (pnSp != nullptr) pnSp->SetVisible(range);
  if (pnEdit != nullptr) pnEdit->SetVisible(!range);
}

void TfrmBaseOpt::ShowDateRule() {
  // The Change handlers store only while RuleEditing is set. Clearing it means values written
  // while another rule is shown do not count as edits until a rule spin is entered again.
  RuleEditing = false;
  if (cbocondition == nullptr) return;
  const int index = cbocondition->ItemIndex();
  // No selection (-1) or an index past the stored rules leaves the screen as it is.
  if (index < 0 || index >= static_cast<int>(PeriodRules.size())) return;
  const std::string rule = PeriodRules[index];
  const std::string type = GetToken(rule, kSeparator, 1);
  showing_rule_ = true;
  try {
    if (type == "0") {
      ShowGroup(BeginGroup(), rule, 3);
      ShowGroup(EndGroup(), rule, 8);
    } else {
      ShowGroup(SingleGroup(), rule, 3);
    }
  } catch (...) {
    // The flag is lowered before the exception goes on, so a failed show does not leave every
    // click and change handler muted.
    showing_rule_ = false;
    throw;
  }
  showing_rule_ = false;
  ShowRulePanel(type);
  // The rule is stored back from the controls as they now read, so the stored string and the
  // screen agree.
  StoreDateRule();
}

void TfrmBaseOpt::StoreDateRule() {
  if (cbocondition == nullptr) return;
  const int index = cbocondition->ItemIndex();
  if (index < 0 || index >= static_cast<int>(PeriodRules.size())) return;
  const std::string& old = PeriodRules[index];
  // Only the type, the name and the token after the groups survive. Everything else is rebuilt
  // from the controls by ReadGroup.
  const std::string type = GetToken(old, kSeparator, 1);
  const std::string name = GetToken(old, kSeparator, 2);
  // The option index an assembled request appended is dropped with the rest.
  if (type == "0") {
    // The token after the groups is 13 for a range rule and 8 for a single one. BuildDateRules
    // puts "D" there. It is read from the old string while building the new one, before the
    // element is overwritten.
    PeriodRules[index] = MakeRangeDateRule(name, ReadGroup(BeginGroup()), ReadGroup(EndGroup()),
                                           GetToken(old, kSeparator, 13));
  } else {
    PeriodRules[index] =
        MakeSingleDateRule(name, ReadGroup(SingleGroup()), GetToken(old, kSeparator, 8));
  }
  ShowRulePanel(type);
}

void TfrmBaseOpt::cboconditionChange(Component* /*Sender*/) {
  // Only std::exception is caught here; others pass on to the caller.
  try {
    ShowDateRule();
  } catch (const std::exception&) {
    // The rule stays as it was stored.
  }
}

void TfrmBaseOpt::edChangeDateClick(Component* Sender) {
  EnableGroup(SingleGroup());
  // EnableGroup runs for any sender. Storing happens only when the event came from this box itself
  // and not while ShowDateRule fills the fields.
  if (Sender == edChangeDate && !showing_rule_) StoreDateRule();
}

void TfrmBaseOpt::spChangeDate_BClick(Component* Sender) {
  EnableGroup(BeginGroup());
  if (Sender == spChangeDate_B && !showing_rule_) StoreDateRule();
}

void TfrmBaseOpt::spChangeDate_EClick(Component* Sender) {
  EnableGroup(EndGroup());
  if (Sender == spChangeDate_E && !showing_rule_) StoreDateRule();
}

void TfrmBaseOpt::cboDay2Change(Component* /*Sender*/) {
  // Re-enabling is needed because m's state follows the mode index. Storing waits for RuleEditing,
  // set when the user enters the rule's first spin.
  EnableGroup(SingleGroup());
  if (RuleEditing && !showing_rule_) StoreDateRule();
}

void TfrmBaseOpt::cboDay_B2Change(Component* /*Sender*/) {
  EnableGroup(BeginGroup());
  if (RuleEditing && !showing_rule_) StoreDateRule();
}

void TfrmBaseOpt::cboDay_E2Change(Component* /*Sender*/) {
  EnableGroup(EndGroup());
  if (RuleEditing && !showing_rule_) StoreDateRule();
}

void TfrmBaseOpt::seDay1Change(Component* /*Sender*/) {
  if (RuleEditing && !showing_rule_) StoreDateRule();
}

void TfrmBaseOpt::seDay_B1Change(Component* /*Sender*/) {
  if (RuleEditing && !showing_rule_) StoreDateRule();
}

void TfrmBaseOpt::seDay1Enter(Component* /*Sender*/) {
  // ShowDateRule clears this again, so only a user's visit to the field turns later changes into
  // stored edits.
  RuleEditing = true;
}

void TfrmBaseOpt::seDay_B1Enter(Component* /*Sender*/) {
  RuleEditing = true;
}

// ---- Periodic runs on and off -------------------------------------------------------------------

void TfrmBaseOpt::btnPeriodClick(Component* /*Sender*/) {
  try {
    if (pnEdit != nullptr) pnEdit->Hide();
    // Focus moves only when Panel1 can take it.
    if (Panel1 != nullptr && Panel1->CanFocus()) Panel1->SetFocus();
    const bool on = PeriodicOn();
    if (tsPeriodOption != nullptr) tsPeriodOption->SetTabVisible(on);
    if (on) {
      // On the first switch-on, the window's required fields are saved as the module's own list.
      // This must come before BuildDateRules, which clears FirstPeriodSetup.
      if (FirstPeriodSetup) ModuleRequired = RequiredFields;
      BuildDateRules();
      if (pgOption != nullptr && tsPeriodOption != nullptr) {
        pgOption->SetActivePage(tsPeriodOption);
        // Called directly so the window is sized for the period page as soon as it is shown.
        tsPeriodOptionShow(tsPeriodOption);
      }
      if (grpGenTime != nullptr) grpGenTime->SetEnabled(false);
      // Periodic jobs run at their moments: run mode 2.
      if (rdoExceptTime != nullptr) {
        if (rdoExceptTime->Checked()) {
          // SetChecked(true) on an already checked button changes nothing, so its click handler is
          // run by hand here. In the other case, checking the button is relied on to run it.
          rdoExceptTimeClick(rdoExceptTime);
        } else {
          rdoExceptTime->SetChecked(true);
        }
      }
      if (edDate != nullptr) {
        edDate->SetEditMask(DateEditMask());
        // The run date field starts from the period start date.
        edDate->SetText(TextOf(meStartDate));
      }
      // ModuleRequired is not passed here; the period-kind handlers, run through BuildDateRules on
      // later switch-ons, pass it along with the rest.
      PassScheduleFields({&PeriodRequired, &RangeRequired, &TimeRequired});
    } else {
      if (pgOption != nullptr) pgOption->SetActivePageIndex(0);
      if (grpGenTime != nullptr) grpGenTime->SetEnabled(true);
      if (rdoQueue != nullptr) {
        if (rdoQueue->Checked()) {
          rdoQueueClick(rdoQueue);
        } else {
          rdoQueue->SetChecked(true);
        }
      }
      // Only the (empty) time part is handed on: every schedule field leaves the list.
      PassScheduleFields({&TimeRequired});
    }
  } catch (const std::exception&) {
    // The window keeps the state reached so far.
  }
  // The preview is refreshed even after a failure, so it shows the state the window actually
  // reached.
  RefreshRunPreview();
}

void TfrmBaseOpt::BuildDateRules() {
  try {
    // The title array runs from 1 to OptionCount, and every element starts as Null. Entries left
    // unfilled by FillOptionTitles fail the IsArray test below and are skipped.
    Variant titles = automation::VarArrayCreate({{1, OptionCount}});
    for (Variant& e : titles.Array().Elements()) e = Variant::Null();
    FillOptionTitles(titles, OptionCount - BaseOptionCount);

    if (FirstPeriodSetup) {
      // A first setup resets every period and rule control before the rules are built, so the new
      // rules are made from these defaults.
      for (toolkit::ComboBox* list : {cboDayofWeek, cbo1Month_M2, cbo2Month_M2}) SetItem(list, 0);
      for (toolkit::SpinEdit* spin :
           {static_cast<toolkit::SpinEdit*>(meDay), static_cast<toolkit::SpinEdit*>(meWeek),
            static_cast<toolkit::SpinEdit*>(meMonth_M1), static_cast<toolkit::SpinEdit*>(meMonth_D),
            static_cast<toolkit::SpinEdit*>(meMonth_M2)}) {
        SetTextOf(spin, "1");
      }
      for (toolkit::ComboBox* list : {cboDay1, cboDay2, cboDay_B1, cboDay_B2, cboDay_E1, cboDay_E2})
        SetItem(list, 0);
      PeriodRules.clear();
      if (cbocondition != nullptr) cbocondition->Items()->Clear();

      // The module's date fields come first; the last four are the system's (edDate,
      // meStartDate, meEndDate and the report date) and get no rule.
      std::vector<std::string> names;
      // TakeToken consumes the list from the front, one comma-separated name per pass.
      for (std::string rest = DateFields; !rest.empty();) names.push_back(TakeToken(rest, ","));
      // Example: six names give count 2. With fewer than four names the count is negative, and the
      // loop runs zero times.
      const int count = static_cast<int>(names.size()) - 4;
      for (int i = 0; i < count; ++i) {
        // Names are trimmed because the list may carry spaces after its commas.
        const std::string name = detail::TrimText(names[i]);
        Component* c = FindComponent(name);
        if (c == nullptr) continue;
        if (auto* panel = dynamic_cast<TSelectPanel*>(c)) {
          if (cbocondition != nullptr) cbocondition->Items()->Add(panel->GetText());
          // Each Add is paired with one push_back, so item i of cbocondition and PeriodRules[i]
          // describe the same rule. ShowDateRule and StoreDateRule index by that pairing.
          PeriodRules.push_back(
              MakeRangeDateRule(name, ReadGroup(BeginGroup()), ReadGroup(EndGroup()), "D"));
        } else if (dynamic_cast<toolkit::Edit*>(c) != nullptr ||
                   dynamic_cast<toolkit::MaskEdit*>(c) != nullptr ||
                   dynamic_cast<toolkit::SpinEdit*>(c) != nullptr) {
          // A field named by several titles gets one list entry and one rule per title.
          for (int j = titles.Array().LowBound(); j <= titles.Array().HighBound(); ++j) {
            const Variant& title = titles[j];
            if (!title.IsArray() || automation::VarToStr(title[1]) != name) continue;
            if (cbocondition != nullptr) cbocondition->Items()->Add(automation::VarToStr(title[0]));
            PeriodRules.push_back(MakeSingleDateRule(name, ReadGroup(SingleGroup()), "D"));
          }
        }
      }
      const bool any = cbocondition != nullptr && cbocondition->Items()->Count() > 0;
      if (any) {
        cbocondition->SetItemIndex(0);
        ShowDateRule();
      }
      // The rule group box is usable only when at least one rule was built.
      if (gbDynamicFields != nullptr) gbDynamicFields->SetEnabled(any);
    }

    if (meStartDate != nullptr) {
      meStartDate->SetEditMask(DateEditMask());
      // The start date is reset to today at every switch-on, not only the first.
      meStartDate->SetText(DateTextOf(automation::Today()));
    }
    // The daily default is set first. On later switch-ons, the checked kind's handler below
    // replaces it.
    PeriodRequired = "meDay,meStartDate";

    if (!FirstPeriodSetup) {
      // The kept choices are shown again, with their required fields and panels.
      if (cbocondition != nullptr && cbocondition->Items()->Count() > 0) ShowDateRule();
      if (rdoEveryday != nullptr && rdoEveryday->Checked()) {
        rdoEverydayClick(rdoEveryday);
      } else if (rdoEveryWeek != nullptr && rdoEveryWeek->Checked()) {
        rdoEveryWeekClick(rdoEveryWeek);
      } else if (rdoEveryMonth != nullptr && rdoEveryMonth->Checked()) {
        rdoEveryMonthClick(rdoEveryMonth);
        // A monthly choice with neither sub-choice checked is treated as the first.
        if (rdomonth_2 != nullptr && rdomonth_2->Checked()) {
          rdomonth_2Click(rdomonth_2);
        } else {
          rdomonth_1Click(rdomonth_1);
        }
      } else if (rbEveryHour != nullptr && rbEveryHour->Checked()) {
        rbEveryHourClick(rbEveryHour);
      }
    }
  } catch (const std::exception&) {
    // After a failure, the first rule is selected if there is one, so the list does not keep a
    // stale index.
    if (cbocondition != nullptr && cbocondition->Items()->Count() > 0)
      cbocondition->SetItemIndex(0);
  }
  // This is cleared even after a failure, so the reset and rebuild above are never repeated.
  FirstPeriodSetup = false;
}

std::string TfrmBaseOpt::DateTextOf(double date) {
  return FormatDateSep(DateFormatCode(), DateSeparatorText(), date);
}

// ---- Period kinds and ranges --------------------------------------------------------------------

void TfrmBaseOpt::ShowPeriodPanel(toolkit::Panel* panel) {
  for (toolkit::Panel* p : {pnDay, pnWeek, pnMonth, pnEveryHour}) {
    // At most one of the four panels stays visible. A null or other panel hides them all.
    if (p != nullptr) p->SetVisible(p == panel);
  }
}

void TfrmBaseOpt::rdoEverydayClick(Component* /*Sender*/) {
  ShowPeriodPanel(pnDay);
  // Each kind sets its own required fields. All four lists are then handed on together, the
  // module's first.
  PeriodRequired = "meDay,meStartDate";
  PassScheduleFields({&ModuleRequired, &PeriodRequired, &RangeRequired, &TimeRequired});
  RefreshRunPreview();
}

void TfrmBaseOpt::rdoEveryWeekClick(Component* /*Sender*/) {
  ShowPeriodPanel(pnWeek);
  PeriodRequired = "meWeek,meStartDate";
  PassScheduleFields({&ModuleRequired, &PeriodRequired, &RangeRequired, &TimeRequired});
  RefreshRunPreview();
}

void TfrmBaseOpt::rdoEveryMonthClick(Component* /*Sender*/) {
  ShowPeriodPanel(pnMonth);
  PeriodRequired = "meMonth_M1,meMonth_D,meStartDate";
  PassScheduleFields({&ModuleRequired, &PeriodRequired, &RangeRequired, &TimeRequired});
  RefreshRunPreview();
}

void TfrmBaseOpt::rdomonth_1Click(Component* /*Sender*/) {
  // The monthly sub-choices change only the required fields; the monthly panel stays.
  PeriodRequired = "meMonth_M1,meMonth_D,meStartDate";
  PassScheduleFields({&ModuleRequired, &PeriodRequired, &RangeRequired, &TimeRequired});
  RefreshRunPreview();
}

void TfrmBaseOpt::rdomonth_2Click(Component* /*Sender*/) {
  PeriodRequired = "meMonth_M2,meStartDate";
  PassScheduleFields({&ModuleRequired, &PeriodRequired, &RangeRequired, &TimeRequired});
  RefreshRunPreview();
}

void TfrmBaseOpt::rbEveryHourClick(Component* /*Sender*/) {
  ShowPeriodPanel(pnEveryHour);
  PeriodRequired = "edEveryHour,meStartDate";
  PassScheduleFields({&ModuleRequired, &PeriodRequired, &RangeRequired, &TimeRequired});
  RefreshRunPreview();
}

void TfrmBaseOpt::rbCycleRang_1Click(Component* /*Sender*/) {
  // This range choice needs no field; the other two each require one.
  RangeRequired.clear();
  PassScheduleFields({&ModuleRequired, &PeriodRequired, &RangeRequired, &TimeRequired});
  RefreshRunPreview();
}

void TfrmBaseOpt::rbCycleRang_2Click(Component* /*Sender*/) {
  RangeRequired = "meCycleRang_2";
  PassScheduleFields({&ModuleRequired, &PeriodRequired, &RangeRequired, &TimeRequired});
  RefreshRunPreview();
}

void TfrmBaseOpt::rbCycleRang_3Click(Component* /*Sender*/) {
  RangeRequired = "meEndDate";
  PassScheduleFields({&ModuleRequired, &PeriodRequired, &RangeRequired, &TimeRequired});
  RefreshRunPreview();
}

// A text written again unchanged (the conversion of the window's texts does so) is no choice
// of the user's.
void TfrmBaseOpt::meCycleRang_2Change(Component* /*Sender*/) {
  const std::string text = TextOf(meCycleRang_2);
  if (text == cycle_count_text_) return;
  cycle_count_text_ = text;
  // Typing a count selects the count range, which PreviewSchedule then reads.
  if (rbCycleRang_2 != nullptr) rbCycleRang_2->SetChecked(true);
  RefreshRunPreview();
}

void TfrmBaseOpt::meEndDateChange(Component* /*Sender*/) {
  const std::string text = TextOf(meEndDate);
  if (text == end_date_text_) return;
  end_date_text_ = text;
  if (rbCycleRang_3 != nullptr) rbCycleRang_3->SetChecked(true);
  RefreshRunPreview();
}

void TfrmBaseOpt::BuildPeriodSpec() {
  // Element 0 holds the kind: 0 daily, 1 weekly, 2 monthly, 3 hourly. Element 1 holds that kind's
  // value. With no kind checked, both elements stay as created, which pgOptionChange checks with
  // IsEmpty.
  PeriodSpec = automation::VarArrayCreate({{0, 1}});
  try {
    if (rdoEveryday != nullptr && rdoEveryday->Checked()) {
      PeriodSpec[0] = 0;
      PeriodSpec[1] = KeptTextOf(meDay);
    } else if (rdoEveryWeek != nullptr && rdoEveryWeek->Checked()) {
      PeriodSpec[0] = 1;
      PeriodSpec[1] = MakeWeekPeriod(KeptTextOf(meWeek), cboDayofWeek->ItemIndex())[1];
    } else if (rdoEveryMonth != nullptr && rdoEveryMonth->Checked()) {
      PeriodSpec[0] = 2;
      PeriodSpec[1] = rdomonth_1 != nullptr && rdomonth_1->Checked()
                          ? MakeMonthDayPeriod(KeptTextOf(meMonth_M1), KeptTextOf(meMonth_D))[1]
                          : MakeMonthWeekdayPeriod(KeptTextOf(meMonth_M2),
                                                   cbo1Month_M2->ItemIndex(),
                                                   cbo2Month_M2->ItemIndex())[1];
    } else if (rbEveryHour != nullptr && rbEveryHour->Checked()) {
      PeriodSpec[0] = 3;
      // The hourly interval may be fractional, such as "1.5". Blank or unparsable text gives 0.
      PeriodSpec[1] = StrToFloatDef(detail::TrimText(TextOf(edEveryHour)), 0);
    }
  } catch (const std::exception&) {
    // What was set stays.
  }
}

// ---- Pages and the first-run preview ------------------------------------------------------------

void TfrmBaseOpt::pgOptionChange(Component* Sender) {
  // The base class handles the page change first; the period work here only adds to it.
  TfrmBaseGene::pgOptionChange(Sender);
  if (pgOption != nullptr && tsPeriodOption != nullptr &&
      pgOption->ActivePage() == tsPeriodOption) {
    tsPeriodOptionShow(tsPeriodOption);
  }
  if (!PeriodicOn()) return;
  BuildPeriodSpec();
  // This date is used only by the last fallback below, when the preview yields no run and the
  // period is not hourly.
  const std::string first = NextScheduleDate(DateTextToYmd(TextOf(meStartDate)), PeriodSpec);
  if (edDate == nullptr) return;
  edDate->SetEditMask(DateEditMask());
  // The first run as the job server will make it (every N hours from a later start date
  // included), never a moment already past.
  const double now = automation::Now();
  const std::vector<double> runs = PreviewRunMoments(PreviewSchedule(), now, 1);
  const Variant& kind = PeriodSpec[0];
  const bool hourly = !kind.IsEmpty() && kind.AsInteger() == 3;
  // A first run that is not hourly and not yet past is shown with the hour and minute the user
  // chose, held to the spin limits.
  if (!runs.empty() && !hourly && runs.front() >= now) {
    edDate->SetText(DateTextOf(runs.front()));
    SetTextOf(edHour, KeptTextOf(sePeriodHour));
    SetTextOf(edMin, KeptTextOf(sePeriodMin));
  } else if (!runs.empty()) {
    // Every few hours, or a first run already due: the moment the server makes it.
    const double at = RunMadeAt(runs.front(), now);
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    automation::DecodeTime(at, hour, minute, second, millisecond);
    edDate->SetText(DateTextOf(at));
    SetTextOf(edHour, TwoDigits(hour));
    SetTextOf(edMin, TwoDigits(minute));
  } else if (hourly) {
    // Every few hours: the job starts with the next hour's run, from now on.
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    automation::DecodeTime(automation::Now(), hour, minute, second, millisecond);
    edDate->SetText(DateTextOf(automation::Today()));
    SetTextOf(edHour, TwoDigits(hour));
    SetTextOf(edMin, TwoDigits(minute));
  } else {
    edDate->SetText(DateTextOf(DateFromYmdText(first)));
    SetTextOf(edHour, TextOf(sePeriodHour));
    SetTextOf(edMin, TextOf(sePeriodMin));
  }
}

void TfrmBaseOpt::tsPeriodOptionShow(Component* /*Sender*/) {
  // The window only grows, never shrinks. Example: a visible 120-pixel preview makes the minimum
  // height 424 + 126 = 550.
  if (Width() < 538) SetWidth(538);
  // The run preview below the groups makes the page taller by its own height.
  const int height =
      424 + (gbRunPreview != nullptr && gbRunPreview->Visible() ? gbRunPreview->Height() + 6 : 0);
  if (Height() < height) SetHeight(height);
}

// ---- The run preview and the rule in words ------------------------------------------------------

void TfrmBaseOpt::PeriodPreviewChange(Component* /*Sender*/) {
  RefreshRunPreview();
}

void TfrmBaseOpt::PeriodPreviewKeyUp(Component* /*Sender*/, toolkit::Word& /*Key*/,
                                     toolkit::ShiftState /*Shift*/) {
  RefreshRunPreview();
}

void TfrmBaseOpt::RefreshRunPreview() {
  // With neither memo present there is nothing to show, so nothing is computed.
  if (meRunText == nullptr && meNextRuns == nullptr) return;
  std::string sentence;
  std::vector<std::string> moments;
  std::string problem;
  try {
    if (PeriodicOn()) {
      // The choices as the request would carry them (period element 1 to 3).
      BuildPeriodSpec();
      const TRunSchedule schedule = PreviewSchedule();
      const double now = automation::Now();
      // Each moment is shifted by RunMadeAt to when the server would make it, then written as the
      // date plus "HH:MM".
      for (const double run : PreviewRunMoments(schedule, now)) {
        const double moment = RunMadeAt(run, now);
        int hour = 0, minute = 0, second = 0, millisecond = 0;
        automation::DecodeTime(moment, hour, minute, second, millisecond);
        moments.push_back(DateTextOf(moment) + " " + TwoDigits(hour) + ":" + TwoDigits(minute));
      }
      const TDesignType design =
          LangController() != nullptr ? LangController()->DesignType() : dtClient;
      const TRunTexts texts = [design](std::string_view name) {
        return FindLangMessage(design, kRunPreviewPackage, name);
      };
      sentence = RunRuleSentence(schedule, texts, DateFormatCode(), DateSeparatorText());
      // Without a run to show, the list says why instead of staying blank.
      if (moments.empty()) {
        const std::string name = RunPreviewProblem(schedule, now);
        // A problem with no text in the pack leaves the list empty.
        if (!name.empty()) problem = texts(name).value_or(std::string());
      }
      // The pack's texts come as GB text; a Traditional Chinese screen shows BIG5 once the
      // window's own texts were converted (before that, the conversion takes this text along).
      if (TextsConverted && UiCodePage() == "950") {
        sentence = os::ConvertAnsi(sentence, os::CP_GBK, os::CP_BIG5);
        problem = os::ConvertAnsi(problem, os::CP_GBK, os::CP_BIG5);
      }
    }
  } catch (const std::exception&) {
    // Any std::exception clears all three texts, so both memos show blank rather than partial
    // output.
    sentence.clear();
    moments.clear();
    problem.clear();
  }
  if (meRunText != nullptr) meRunText->SetText(sentence);
  if (meNextRuns != nullptr) {
    // Two columns of five, read downwards.
    std::string text;
    // rows = ceil(n / 2). With 10 moments, row 0 pairs moments 0 and 5. With 9 moments, the last
    // row (row 4) has no second column, since 4 + 5 is not below 9.
    const size_t rows = (moments.size() + 1) / 2;
    for (size_t row = 0; row < rows; ++row) {
      if (row > 0) text += "\r\n";
      text += moments[row];
      if (row + rows < moments.size()) text += "      " + moments[row + rows];
    }
    // The runs stand in columns; a reason is a sentence that wraps at the memo's edge.
    meNextRuns->SetWordWrap(moments.empty());
    meNextRuns->SetText(moments.empty() ? problem : text);
  }
}

TRunSchedule TfrmBaseOpt::PreviewSchedule() {
  TRunSchedule schedule;
  schedule.Period = PeriodSpec;
  schedule.StartDate = DateTextToYmd(TextOf(meStartDate));
  // A blank or non-numeric hour or minute gives -1 here, unlike IntOf's 0.
  schedule.Hour = detail::StrToIntDef(detail::TrimText(KeptTextOf(sePeriodHour)), -1);
  schedule.Minute = detail::StrToIntDef(detail::TrimText(KeptTextOf(sePeriodMin)), -1);
  // With neither range choice checked, Range keeps its default value.
  if (rbCycleRang_2 != nullptr && rbCycleRang_2->Checked()) {
    schedule.Range = TRunRange::Count;
    schedule.RangeCount = detail::StrToIntDef(detail::TrimText(KeptTextOf(meCycleRang_2)), 0);
  } else if (rbCycleRang_3 != nullptr && rbCycleRang_3->Checked()) {
    schedule.Range = TRunRange::EndDate;
    schedule.EndDate = DateTextToYmd(TextOf(meEndDate));
  }
  return schedule;
}

// ---- Corrections on leaving a field -------------------------------------------------------------

void TfrmBaseOpt::meDayExit(Component* Sender) {
  // Blank or non-numeric text becomes "1", as does 0.
  if (IntOf(TextOf(Sender)) == 0) SetTextOf(Sender, "1");
}

void TfrmBaseOpt::meMonth_DExit(Component* Sender) {
  // Example: "45" becomes "31", and blank becomes "1". Values from 1 to 31 are left alone.
  const int day = IntOf(TextOf(Sender));
  if (day == 0) {
    SetTextOf(Sender, "1");
  } else if (day >= 32) {
    SetTextOf(Sender, "31");
  }
}

void TfrmBaseOpt::sePeriodHourExit(Component* Sender) {
  if (IntOf(TextOf(Sender)) == 0) SetTextOf(Sender, "0");
}

void TfrmBaseOpt::seDay_B1Exit(Component* Sender) {
  if (IntOf(TextOf(Sender)) == 0) SetTextOf(Sender, "0");
}

void TfrmBaseOpt::edEveryHourExit(Component* Sender) {
  // A zero, blank or unparsable interval becomes "1".
  if (StrToFloatDef(detail::TrimText(TextOf(Sender)), 0) == 0) SetTextOf(Sender, "1");
}

void TfrmBaseOpt::edEveryHourKeyPress(Component* Sender, char& Key) {
  if (Key == '.') {
    const std::string text = TextOf(Sender);
    // A dot is refused in an empty field or in one that already holds a dot, so "1.5" can be typed
    // but "1.5." cannot.
    if (text.empty() || text.find('.') != std::string::npos) Key = 0;
    return;
  }
  // Only digits and backspace pass; any other key is swallowed by setting it to 0.
  if ((Key < '0' || Key > '9') && Key != '\b') Key = 0;
}

void TfrmBaseOpt::meEndDateExit(Component* /*Sender*/) {
  // The flag is reset at each exit and set only when the end date comes before the start date.
  CheckFailed = false;
  if (rbCycleRang_3 == nullptr || !rbCycleRang_3->Checked()) return;
  // The dates are compared, not their texts: month-first formats and three-digit years of the
  // Republic of China do not sort as text. An empty date is left to the required-field check.
  const double end = DateFromYmdText(DateTextToYmd(TextOf(meEndDate)));
  const double start = DateFromYmdText(DateTextToYmd(TextOf(meStartDate)));
  if (end == 0 || start == 0 || end >= start) return;
  CheckFailed = true;
  // The message is built as ';'-separated parts: the range choice's caption and lblPeriod11's
  // caption follow the code.
  ShowCode("E;100082;" + rbCycleRang_3->Caption() + ";" +
           (lblPeriod11 != nullptr ? lblPeriod11->Caption() : std::string()));
  // Focus returns to the end date so the user corrects it before moving on.
  if (meEndDate != nullptr && meEndDate->CanFocus()) meEndDate->SetFocus();
}
