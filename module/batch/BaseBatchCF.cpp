// BaseBatchCF: the batch option window's direct processing, its log option and the notification
// tasks written after a direct run.
#include "batch/BaseBatchCF.h"

#include <cstdio>
#include <exception>
#include <string_view>
#include <utility>

#include "automation/DateTime.h"
#include "controls/BtChkBox.h"
#include "db/QrADO.h"
#include "framework/Messages.h"
#include "net/Wire.h"
#include "os/SystemInfo.h"
#include "support/GbkText.h"
#include "support/LibStrs.h"
#include "support/ModuleRelease.h"
#include "toolkit/BitBtn.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Properties.h"
#include "xml/Document.h"

using automation::Variant;
using toolkit::Component;

namespace {

const auto published = toolkit::Publish<TfrmBaseBatch>()
                           .Handler("btnPeriodClick", &TfrmBaseBatch::btnPeriodClick)
                           .Handler("btnQueryClick", &TfrmBaseBatch::btnQueryClick);

// Texts cross to the job server as wide text of this code page and come back through it.
constexpr int kWireCodePage = 936;

constexpr const char* kDefinitionSql =
    " SELECT MD001, MD002, MD003, MD006, ISNULL(MD007, '') MD007  FROM $$TMCMD "
    " LEFT JOIN $$TMCMC ON MC001 = MD001 AND MC002 = MD002  WHERE UPPER(MC005) = :MC005 "
    " AND MD004 = :MD004 ";
constexpr const char* kInsertSql =
    " INSERT INTO ADMTC (TC001, TC002, TC003, TC004, TC005, TC006, TC007, TC008, TC009, "
    " COMPANY, CREATOR, CREATE_DATE, FLAG)  VALUES (:TC001, :TC002, :TC003, :TC004, :TC005, "
    ":TC006, :TC007, :TC008, :TC009,:COMPANY, :CREATOR, :CREATE_DATE, :FLAG) ";
constexpr const char* kReceiverDeclaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
constexpr const char* kReceiverStartTag = "<Receiver";
constexpr const char* kRootStartTag = "<Root";
constexpr const char* kMessageMarker = "[**********]";

// The job server answers "ERROR" (in any letter case) for a request it refuses; an empty answer
// names no job either and counts as a refusal.
bool IsRefusal(const std::string& jobNumber) {
  const std::string number = detail::TrimText(jobNumber);
  return number.empty() || automation::SameName(number, "ERROR");
}

// The log as a box shows it: its texts one after the other, without the separator behind the
// last one.
std::string LogWithoutLastSeparator(std::string log) {
  while (!log.empty() && (log.back() == ' ' || log.back() == ';')) log.pop_back();
  return log;
}

// A text answered by the job server, as 8-bit text of the wire's code page.
std::string ServerText(const Variant& answer) {
  return automation::VarToStr(VarWideToAnsi(answer, kWireCodePage));
}

void SetSql(db::TQrADOQuery& query, const std::string& sql) {
  query.Close();
  query.SQL()->Clear();
  query.SQL()->Add(sql);
}

}  // namespace

// ---- Notification tasks -------------------------------------------------------------------------

TNotifyTaskText NotifyTaskText(const std::string& Definition) {
  const xml::Document document = xml::Document::Parse(GetToken(Definition, "||", 1));
  const xml::Node receiver = document.SelectSingleNode("//MD007/Receiver");
  if (receiver.IsNull()) throw automation::Error("The definition names no //MD007/Receiver");
  const xml::Node title = document.SelectSingleNode("//MD007/Title/@Value");
  if (title.IsNull()) throw automation::Error("The definition names no //MD007/Title/@Value");
  TNotifyTaskText text;
  // The recipients document of a task is the receiver list under the root element "Root". The
  // end tag is renamed with every other "Receiver>"; the start tag is renamed on its own, so that
  // an empty list ("<Receiver/>", which is also how "<Receiver></Receiver>" comes out) and a list
  // with attributes become "<Root/>" and "<Root ...>" instead of keeping their old name.
  std::string receivers = receiver.Xml(os::CP_GBK);
  if (receivers.starts_with(kReceiverStartTag)) {
    receivers.replace(0, std::string_view(kReceiverStartTag).size(), kRootStartTag);
  }
  text.Receivers = ReplaceAll(
      kReceiverDeclaration + ReplaceAll(receivers, "Receiver>", "Root>", false), "", "", true);
  text.Title = title.Text();
  text.Extra = GetToken(Definition, "||", 3);
  text.Message = ReplaceAll(GetToken(Definition, "||", 2), kMessageMarker, "", true);
  return text;
}

std::string TaskStamp(double DateTime) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  automation::DecodeDate(DateTime, year, month, day);
  automation::DecodeTime(DateTime, hour, minute, second, ms);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d%03d", year, month, day, hour, minute,
                second, ms);
  return stamp;
}

TNotifyTaskWriter::TNotifyTaskWriter(db::TQrADOQuery& Definitions, db::TQrADOQuery& Work,
                                     TNotifyTaskContext Context)
    : definitions_(Definitions), work_(Work), context_(std::move(Context)) {}

TNotifyTaskOutcome TNotifyTaskWriter::Run() {
  TNotifyTaskOutcome outcome;
  // Both tables are read from the system database.
  SetSql(definitions_, ReplaceAll(kDefinitionSql, "$$", context_.SystemDbName + "..", false));
  definitions_.ParamByName("MC005").SetAsString(detail::UpperText(context_.ProgramCode));
  definitions_.ParamByName("MD004").SetAsString("6");
  definitions_.Open();
  for (definitions_.First(); !definitions_.Eof(); definitions_.Next()) {
    const std::string definition = definitions_.FieldByName("MD007").AsString();
    if (detail::TrimText(definition).empty()) continue;
    try {
      const std::string stamp = CurrentStamp();
      const std::string day = stamp.substr(0, 8);
      const TNotifyTaskText text = NotifyTaskText(definition);
      for (int attempt = 1;; ++attempt) {
        const std::string number = NextTaskNumber(day);
        try {
          InsertTask(number, stamp, text);
          outcome.TaskNumbers.push_back(number);
          break;
        } catch (const std::exception&) {
          // Two clients finishing at the same moment compute the same number; the later one
          // numbers its task again instead of losing it.
          if (attempt >= kInsertAttempts || !TaskNumberTaken(number)) throw;
        }
      }
    } catch (const std::exception& e) {
      outcome.Errors.push_back("TMCMD " + definitions_.FieldByName("MD001").AsString() + "/" +
                               definitions_.FieldByName("MD002").AsString() + "/" +
                               definitions_.FieldByName("MD003").AsString() + ": " + e.what());
    }
  }
  definitions_.Close();
  return outcome;
}

std::string TNotifyTaskWriter::CurrentStamp() {
  SetSql(work_, " SELECT GETDATE() DATEX ");
  work_.Open();
  const std::string stamp = TaskStamp(work_.FieldByName("DATEX").AsDateTime());
  work_.Close();
  return stamp;
}

std::string TNotifyTaskWriter::NextTaskNumber(const std::string& Day) {
  SetSql(work_,
         std::string(" SELECT (SELECT CASE WHEN MAX(TC001) IS NULL THEN '") + Day + "000001" +
             "' " + " ELSE CONVERT(CHAR(14), CAST(MAX(TC001) AS BIGINT) + 1) END " + " FROM " +
             " (SELECT MAX(TC001) TC001 FROM ADMTC WHERE TC004 LIKE '" + Day + "%' " + " UNION " +
             " SELECT MAX(TD001) TD001 FROM ADMTD WHERE TD004 LIKE '" + Day + "%') B) SEQX ");
  work_.Open();
  const std::string number = detail::TrimText(work_.FieldByName("SEQX").AsString());
  work_.Close();
  return number;
}

void TNotifyTaskWriter::InsertTask(const std::string& Number, const std::string& Stamp,
                                   const TNotifyTaskText& Text) {
  SetSql(work_, kInsertSql);
  work_.ParamByName("TC001").SetAsString(Number);
  work_.ParamByName("TC002").SetAsString(context_.UserCode);
  work_.ParamByName("TC003").SetAsString(Text.Receivers);
  work_.ParamByName("TC004").SetAsString(Stamp);
  work_.ParamByName("TC005").SetAsString("N");
  work_.ParamByName("TC006").SetAsString(Text.Title);
  work_.ParamByName("TC007").SetAsString(Text.Extra);
  work_.ParamByName("TC008").SetAsString(Text.Message);
  work_.ParamByName("TC009").SetAsString("4");
  work_.ParamByName("COMPANY").SetAsString(context_.CompanyCode);
  work_.ParamByName("CREATOR").SetAsString(context_.UserCode);
  work_.ParamByName("CREATE_DATE").SetAsString(Stamp);
  work_.ParamByName("FLAG").SetAsInteger(1);
  work_.ExecSQL();
}

bool TNotifyTaskWriter::TaskNumberTaken(const std::string& Number) {
  try {
    SetSql(work_, " SELECT COUNT(*) TAKEN FROM ADMTC WHERE TC001 = :TC001 ");
    work_.ParamByName("TC001").SetAsString(Number);
    work_.Open();
    const bool taken = work_.FieldByName("TAKEN").AsInteger() > 0;
    work_.Close();
    return taken;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- The batch option window --------------------------------------------------------------------

TfrmBaseBatch::TfrmBaseBatch(Component* Owner) : TfrmBaseOpt(Owner) {}

TfrmBaseBatch::~TfrmBaseBatch() = default;

void TfrmBaseBatch::Loaded() {
  TfrmBaseOpt::Loaded();
  btnQuery = FindComponent<toolkit::BitBtn>("btnQuery");
  chkLog = FindComponent<TBitCheckBox>("chkLog");
  ADO1 = FindComponent<db::TQrADOConnection>("ADO1");
  Query2 = FindComponent<db::TQrADOQuery>("Query2");
  Query3 = FindComponent<db::TQrADOQuery>("Query3");
}

void TfrmBaseBatch::DeclareOptions() {
  TfrmBaseOpt::DeclareOptions();
  ProgramType = "B";
  BaseOptionCount = 2;
  // A batch window without options of its own still sends the log option and the job date;
  // the module's own count adds to these two.
  SetOwnOptionCount(0);
  ShowDoneMessage = true;
}

bool TfrmBaseBatch::FillOptionTitles(Variant& Titles, int Offset) {
  if (!TfrmBaseOpt::FillOptionTitles(Titles, Offset)) return false;
  try {
    if (chkLog == nullptr) throw automation::Error("The window has no chkLog");
    Titles[Offset + 1] = automation::VarArrayOf({chkLog->Caption(), "chkLog"});
    return true;
  } catch (const std::exception& e) {
    RecordError(e.what());
    ShowCode(MessageCode::BuildFailed);
    return false;
  }
}

bool TfrmBaseBatch::FillOptionValues(Variant& Values, int Offset) {
  if (!TfrmBaseOpt::FillOptionValues(Values, Offset)) return false;
  try {
    if (chkLog == nullptr) throw automation::Error("The window has no chkLog");
    Values[Offset + 1] = std::string(chkLog->Checked() ? "Y" : "N");
    return true;
  } catch (const std::exception& e) {
    RecordError(e.what());
    ShowCode(MessageCode::BuildFailed);
    return false;
  }
}

bool TfrmBaseBatch::InitWindow(const Variant& Params) {
  const bool result = TfrmBaseOpt::InitWindow(Params);
  OfferDirectProcessing();
  return result;
}

bool TfrmBaseBatch::RunHostMode(int Mode) {
  const bool result = TfrmBaseOpt::RunHostMode(Mode);
  // The window still closes after a refused value, but nothing is processed.
  if (Mode == 5 && btnQuery != nullptr && !CheckFailed) {
    // The host's automatic run processes the job directly even where the button is not
    // offered (a job server elsewhere): the job server then runs it.
    try {
      btnQuery->Click();
    } catch (const std::exception& e) {
      RecordError(e.what());
    }
  }
  Close();
  return result;
}

void TfrmBaseBatch::ArrangeSystemPage() {
  TfrmBaseOpt::ArrangeSystemPage();
  if (chkLog != nullptr && grpAlarm != nullptr && grpAlarm->Visible()) {
    chkLog->SetBounds(chkLog->Left(), grpAlarm->Top() + grpAlarm->Height() + 6, chkLog->Width(),
                      chkLog->Height());
  }
}

void TfrmBaseBatch::OfferDirectProcessing() {
  if (btnQuery == nullptr) return;
  btnQuery->SetEnabled(ServerIsLocal && !PeriodicOn());
  // 7.0 asks the program master nothing.
  if (IsRelease70()) return;
  // The program master may keep the program from direct processing ("Y" in element 3).
  Variant row;
  const Variant params = automation::VarArrayOf({detail::UpperText(ProgramCode)});
  if (!QueryServer("ADMMB", "11", params, row, false)) return;
  if (!row.IsArray() || row.Array().DimCount() != 1) return;
  if (row.Array().LowBound() > 3 || row.Array().HighBound() < 3) return;
  if (automation::VarToStr(row[3]) == "Y") btnQuery->SetEnabled(false);
}

void TfrmBaseBatch::btnPeriodClick(Component* Sender) {
  TfrmBaseOpt::btnPeriodClick(Sender);
  OfferDirectProcessing();
}

void TfrmBaseBatch::ExecuteJob(std::string& JobNo, const Variant& Values) {
  const std::string runNo = JobNo.substr(0, 8) + "0001";
  if (ServerIsLocal) {
    if (!RunJobInProcess(JobNo, ProgramCode, std::string(), CompanyCode, UserCode, ServerClassName,
                         ProgramType, SystemDbName, Values, 1, runNo)) {
      // The in-process run recorded the job controller's own words; a library that could not
      // be found or loaded left none.
      throw automation::Error(MessageLog.empty()
                                  ? "The job library of " + ProgramCode + " could not be run"
                                  : std::string());
    }
    return;
  }
  Variant args[12] = {Variant(JobNo),       Variant(ProgramCode),  Variant(std::string()),
                      Variant(CompanyCode), Variant(UserCode),     Variant(ServerClassName),
                      Variant(ProgramType), Variant(SystemDbName), Values,
                      Variant(1),           Variant(runNo),        Variant(ProductCode)};
  const bool byRef[12] = {true,  false, false, false, false, false,
                          false, false, true,  false, false, false};
  JobServer.Call("ExecSvrDLL", args, byRef);
  // The job server may have numbered the run itself; the status report names its number.
  const std::string written = ServerText(args[0]);
  if (!written.empty()) JobNo = written;
}

void TfrmBaseBatch::btnQueryClick(Component* /*Sender*/) {
  // 7.0 gives the focus back to the button the user pressed once a request went out, however
  // the run ended (after the button is enabled again, so this guard comes first). A click the
  // host made leaves the focus where it is: moving it would run the exit check of the option
  // just processed and report a confirmed document as missing.
  struct FocusBack {
    toolkit::BitBtn* button;
    bool armed = false;
    ~FocusBack() {
      if (armed && button != nullptr && button->CanFocus()) button->SetFocus();
    }
  } focusBack{btnQuery};
  const bool pressedByUser = btnQuery != nullptr && btnQuery->Focused();
  // The button stays off while the job runs, and comes back as it was however the run ends.
  const bool wasEnabled = btnQuery != nullptr && btnQuery->Enabled();
  if (btnQuery != nullptr) btnQuery->SetEnabled(false);
  struct Restore {
    toolkit::BitBtn* button;
    bool enabled;
    ~Restore() {
      if (button != nullptr) button->SetEnabled(enabled);
    }
  } restore{btnQuery, wasEnabled};

  // Each run reports its own messages: the box after it and the status the job server keeps
  // name this run alone, not the runs made before from the same window.
  MessageCodes.clear();
  MessageLog.clear();
  if (!BuildOptionParams()) return;
  focusBack.armed = IsRelease70() && pressedByUser;
  JobRequest = VarAnsiToWide(JobRequest, kWireCodePage);
  std::string jobNo;
  try {
    jobNo = ServerText(JobServer.Call("Request1", {JobRequest, Variant(os::ComputerName())}));
  } catch (const net::AnswerLostError& e) {
    // The job server may have registered the job: not a refusal, and nothing is run.
    RecordError(e.what());
    ShowCode(MessageCode::RequestOutcomeUnknown);
    return;
  } catch (const std::exception& e) {
    RecordError(e.what());
    jobNo = "ERROR";
  }

  if (IsRefusal(jobNo)) {
    std::string reason;
    try {
      reason = ToUICodeText(ServerText(JobServer.Call("ErrorDescript")));
    } catch (const std::exception&) {
      // No server to ask: the message goes without its reason.
    }
    ShowCode("E;000013;" + reason);
  } else {
    // The host hears of this job only once it has run: a failed run leaves the result of the
    // last one that succeeded.
    const std::int32_t previousStatus = JobStatus;
    const Variant previousResult = JobResult;
    JobStatus = 1;
    JobResult = jobNo;
    const Variant request = VarWideToAnsi(JobRequest, kWireCodePage);
    try {
      ExecuteJob(jobNo, request[2]);
    } catch (const net::AnswerLostError& e) {
      // The job server ran the job, or is running it, and knows how it ended; this window
      // does not, so it reports nothing and says so.
      RecordError(e.what());
      JobStatus = previousStatus;
      JobResult = previousResult;
      ShowCode(std::string(MessageCode::RunOutcomeUnknown) + ";" + jobNo);
      return;
    } catch (const std::exception& e) {
      if (*e.what() != '\0') RecordError(e.what());
      JobStatus = previousStatus;
      JobResult = previousResult;
      // The job server hears of the failure too, or the job would stay registered for ever; it
      // hears first, so that a window closed with the box still open leaves nothing pending.
      ReportJobStatus(jobNo, false);
      ShowText(LocalText("TfrmBaseBatch", "sReason", true, Gbk("有问题! 原因: ")) + "\n" +
                   ToUICodeText(LogWithoutLastSeparator(MessageLog)),
               toolkit::mtError, toolkit::ButtonSet({toolkit::mbOK}));
      return;
    }
    // 7.0 writes no notification tasks and always says the job is done.
    if (!IsRelease70()) WriteNotifyTasks();
    if (ShowDoneMessage || IsRelease70()) {
      ShowText(LocalText("TfrmBaseBatch", "sOver", true, Gbk("处理完毕! ")) +
                   ToUICodeText(LogWithoutLastSeparator(MessageLog)),
               toolkit::mtInformation, toolkit::ButtonSet({toolkit::mbOK}));
    }
  }
  ReportJobStatus(jobNo, true);
}

void TfrmBaseBatch::ReportJobStatus(const std::string& JobNo, bool Succeeded) {
  // The job server hears how the run ended; it cannot be told otherwise, so its refusal is
  // not shown. A failed run says so in a fourth argument, which a job server that does not know
  // it leaves aside.
  try {
    Variant args[4] = {Variant(JobNo), Variant(MessageLog), Variant::FromDate(automation::Now()),
                       Variant(Succeeded)};
    const bool byRef[4] = {true, false, false, false};
    JobServer.Call("UpdateStatus1", std::span<Variant>(args, Succeeded ? 3 : 4),
                   std::span<const bool>(byRef, Succeeded ? 3 : 4));
  } catch (const std::exception&) {
  }
}

void TfrmBaseBatch::WriteNotifyTasks() {
  try {
    if (ADO1 == nullptr || Query2 == nullptr || Query3 == nullptr) {
      throw automation::Error("The window has no database components");
    }
    if (!ADO1->Connected()) {
      Variant connectionString;
      GetCounterValue("ResultConnectString", automation::VarArrayOf({std::string()}),
                      connectionString);
      ADO1->SetLoginPrompt(false);
      ADO1->SetConnectionString(automation::VarToStr(connectionString));
      ADO1->Open();
    }
    TNotifyTaskWriter writer(*Query2, *Query3, {ProgramCode, UserCode, CompanyCode, SystemDbName});
    const TNotifyTaskOutcome outcome = writer.Run();
    for (const std::string& error : outcome.Errors) RecordError(error);
  } catch (const std::exception& e) {
    // The job has run: the user still hears so, with the reason the tasks are missing.
    RecordError(e.what());
  }
}
