// BaseOpt, the job request: environment entries 9 to 12, the periodic parts with the option
// values re-based on the first run date, the wide text on the wire and the submission through
// the job server's queue.
#include <climits>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "automation/DateTime.h"
#include "batch/BaseOpt.h"
#include "controls/BtChkBox.h"
#include "controls/QrRadioButton.h"
#include "controls/QrSpin.h"
#include "framework/Messages.h"
#include "net/Wire.h"
#include "support/LibStrs.h"
#include "support/ModuleRelease.h"
#include "toolkit/ComboBox.h"
#include "toolkit/MaskEdit.h"
#include "toolkit/Properties.h"
#include "toolkit/SpinEdit.h"

using automation::Variant;
using toolkit::Component;

namespace {

const std::string kSeparator(1, kDateRuleSeparator);

// The code page of the texts on the wire.
constexpr int kWireCodePage = 936;

std::string TextOf(Component* control) {
  return control != nullptr ? toolkit::GetStrPropOf(control, "Text") : std::string();
}

// A field that must hold a whole number (an hour, a minute); Error when it does not.
int NumberOf(Component* control) {
  const int value = detail::StrToIntDef(detail::TrimText(TextOf(control)), INT_MIN);
  if (value == INT_MIN) throw automation::Error("not a number: " + TextOf(control));
  return value;
}

std::string LowerText(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A request that must not go out: the user is told the assembly failed.
class RequestRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The rule without a position behind its date kind (field 8 of a single-date rule, field 13 of
// a range rule).
std::string RuleWithoutPosition(const std::string& rule) {
  const int fields = GetToken(rule, kSeparator, 1) == "0" ? 13 : 8;
  if (CountTokens(rule, kSeparator) <= fields) return rule;
  std::string kept = GetToken(rule, kSeparator, 1);
  for (int i = 2; i <= fields; ++i) kept += kSeparator + GetToken(rule, kSeparator, i);
  return kept;
}

// "ERROR" (in any letter case) is the job server's refusal; an empty answer names no job either
// and is one too.
bool IsRefusal(const std::string& jobNumber) {
  const std::string number = detail::TrimText(jobNumber);
  return number.empty() || automation::SameName(number, "ERROR");
}

}  // namespace

bool TfrmBaseOpt::FillEnvironment(Variant& Env, int Count) {
  // The run date below travels as a date value, so no process-wide date format is set for it:
  // the module shares no such settings with its host.
  bool result = TfrmBaseGene::FillEnvironment(Env, Count);
  const bool periodic = PeriodicOn();
  if (periodic) {
    Env[9] = LowerText(ProgramType);
    FirstRunDate.clear();
  }
  Env[11] = Variant::FromDate(automation::Now());
  if (rdoQueue != nullptr && rdoQueue->Checked()) {
    Env[10] = 0;
  } else if (rdoRealTime != nullptr && rdoRealTime->Checked()) {
    Env[10] = 1;
  } else {
    Env[10] = 2;
    try {
      double runDate = 0;
      bool hourly = false;
      if (periodic) {
        BuildPeriodSpec();
        FirstRunDate = NextScheduleDate(DateTextToYmd(TextOf(meStartDate)), PeriodSpec);
        // 7.0 knows no hourly kind: its run moment is always the chosen date and time.
        hourly = !IsRelease70() && !PeriodSpec[0].IsEmpty() && PeriodSpec[0].AsInteger() == 3;
        runDate = DateFromYmdText(FirstRunDate);
        toolkit::SetStrPropOf(edHour, "Text", TextOf(sePeriodHour));
        toolkit::SetStrPropOf(edMin, "Text", TextOf(sePeriodMin));
        toolkit::SetStrPropOf(edSec, "Text", "00");
      } else {
        runDate = ParseDateSep(TextOf(edDate), DateFormatCode(), DateSeparatorText());
      }
      // An hourly job starts from the moment it is queued.
      if (!hourly) {
        const int hour = NumberOf(edHour);
        const int minute = NumberOf(edMin);
        const int second = NumberOf(edSec);
        if (runDate == 0 || !automation::IsValidTime(hour, minute, second, 0)) {
          throw automation::Error("no run moment");
        }
        Env[11] = Variant::FromDate(runDate + automation::EncodeTime(hour, minute, second, 0));
      }
    } catch (const std::exception&) {
      Env[10] = 0;
      ShowCode("E;000005;" + GetMessageText("I", "000009") + GetMessageText("I", "000010"));
      result = false;
    }
  }
  if (IsRelease70()) {
    Env[12] = NotifyMode();
  } else {
    Env[12] = chkNotify != nullptr && chkNotify->Checked() ? NotifyReceivers : std::string();
  }
  return result;
}

int TfrmBaseOpt::NotifyMode() const {
  const bool alarm = chkAlarm != nullptr && chkAlarm->Checked();
  const bool pager = chkDsPager != nullptr && chkDsPager->Checked();
  if (alarm && pager) return 4;
  if (pager) return 3;
  return alarm ? 2 : 1;
}

bool TfrmBaseOpt::BuildOptionParams() {
  if (!TfrmBaseGene::BuildOptionParams()) return false;
  if (!PeriodicOn()) return true;
  try {
    // Element 3 of the request: the period with its run time and range.
    char runTime[16];
    std::snprintf(runTime, sizeof runTime, "%.2d:%.2d", NumberOf(sePeriodHour),
                  NumberOf(sePeriodMin));
    const std::string start = DateTextToYmd(TextOf(meStartDate));
    Variant range;
    if (rbCycleRang_2 != nullptr && rbCycleRang_2->Checked()) {
      range = automation::VarArrayOf({start, 1, TextOf(meCycleRang_2)});
    } else if (rbCycleRang_3 != nullptr && rbCycleRang_3->Checked()) {
      range = automation::VarArrayOf({start, 2, DateTextToYmd(TextOf(meEndDate))});
    } else {
      range = automation::VarArrayOf({start, 0});
    }
    const Variant period = automation::VarArrayOf({"Y", std::string(runTime), PeriodSpec, range});

    // Element 4 of the request: the rules, each with the position of its option among the titles.
    const Variant& titles = JobRequest[1];
    const int count = cbocondition != nullptr ? cbocondition->Items()->Count() : 0;
    Variant rules = automation::VarArrayCreate({{0, count}});
    rules[0] = count;
    for (int i = 0; i < count; ++i) {
      if (i >= static_cast<int>(PeriodRules.size())) throw automation::Error("date rules missing");
      // A position appended by an earlier request is replaced, not repeated.
      std::string rule = RuleWithoutPosition(PeriodRules[i]);
      const std::string name = GetToken(rule, kSeparator, 2);
      bool placed = false;
      for (int j = titles.Array().LowBound(); j <= titles.Array().HighBound(); ++j) {
        if (titles[j].IsArray() && automation::VarToStr(titles[j][1]) == name) {
          rule += kSeparator + std::to_string(j);
          placed = true;
        }
      }
      // A rule whose control is not an option has nowhere to put its date: the job would
      // lose every option value, so it is not sent at all.
      if (!placed) throw RequestRefused("the date rule of " + name + " names no option");
      rules[i + 1] = rule;
      PeriodRules[i] = rule;
    }

    // Element 2 of the request: the option values re-based on the first run date.
    Variant ruleSet = automation::VarArrayCreate({{1, 3}});
    ruleSet[1] = JobRequest[2];
    ruleSet[2] = period;
    ruleSet[3] = rules;
    const Variant values = ApplyDateRules(ruleSet, FirstRunDate);
    if (!values.IsArray()) throw RequestRefused("the date rules cannot be applied");

    JobRequest = automation::VarArrayOf({JobRequest[0], JobRequest[1], values, period, rules});
    return true;
  } catch (const RequestRefused& e) {
    RecordError(e.what());
    ShowCode(MessageCode::BuildFailed);
    return false;
  } catch (const std::exception& e) {
    // Nothing is sent; the reason stays in the logs.
    RecordError(e.what());
    return false;
  }
}

void TfrmBaseOpt::btnOkClick(Component* Sender) {
  TfrmBaseGene::btnOkClick(Sender);
  if (!BuildOptionParams()) return;
  JobRequest = VarAnsiToWide(JobRequest, kWireCodePage);
  std::string jobNumber;
  try {
    jobNumber =
        automation::VarToStr(VarWideToAnsi(JobServer.Call("Request", {JobRequest}), kWireCodePage));
  } catch (const net::AnswerLostError& e) {
    // The job server may have queued the job: the user must not be told it refused it, or
    // the job is submitted twice.
    RecordError(e.what());
    ShowCode(MessageCode::RequestOutcomeUnknown);
    return;
  } catch (const std::exception& e) {
    RecordError(e.what());
    jobNumber = "ERROR";
  }
  if (IsRefusal(jobNumber)) {
    std::string reason;
    try {
      reason = automation::VarToStr(VarWideToAnsi(JobServer.Call("ErrorDescript"), kWireCodePage));
    } catch (const std::exception&) {
      // No server to ask: the message goes without its reason.
    }
    ShowCode("E;000013;" + reason);
    return;
  }
  // A host that pushed run mode 2 or above hears of the job through the logs only.
  ShowCode(std::string(ShowMessages ? "I;000004;" : "I;-000004;") + jobNumber);
  JobStatus = 1;
  JobResult = jobNumber;
  if (CloseAfterSubmit) Close();
}
