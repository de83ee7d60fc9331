// BaseBatchCF: `TfrmBaseBatch`, the batch option window every batch module's window derives from,
// and the notification tasks it writes after direct processing.
//
// The window offers two ways to run the job: "后台处理" (`btnOk`, queued on the job server as the
// schedule window does) and "直接处理" (`btnQuery`): the job is registered with the job server
// (`Request1`) and run at once — through the job library in process when the job server lives on
// this computer, otherwise by the job server (`ExecSvrDLL`) — then the notification tasks defined
// for the program are written into the ERP database (`ADMTC`), the completion message is shown
// and the job's status goes back to the job server (`UpdateStatus1`). It adds the system option
// "生成Log文档" (`chkLog`) to the job's options, marks its jobs with the program type "B", offers
// direct processing only where it may run (a local job server, no periodic runs, a program the
// program master does not keep from it), and answers the host's automatic run mode 5.
//
// The notification tasks come from `TNotifyTaskWriter`, which runs on the window's database
// components (`ADO1`, `Query2`, `Query3`) and can be used on its own. A definition that cannot
// make a task is skipped with its reason; a task number another client took in the meantime is
// computed again.
//
// The window's components come from its form description (":/forms/TfrmBaseBatch.form",
// inheriting TfrmBaseOpt's).
#pragma once

#include <string>
#include <vector>

#include "automation/Variant.h"
#include "batch/BaseOpt.h"

namespace db {
class TQrADOConnection;
class TQrADOQuery;
}  // namespace db

// ---- Notification tasks ----

// Whom and what the tasks of one run are written for (8-bit texts, database code page).
struct TNotifyTaskContext {
  std::string ProgramCode;   // the program whose definitions are read (compared in upper case)
  std::string UserCode;      // the task's user (TC002) and creator
  std::string CompanyCode;   // COMPANY
  std::string SystemDbName;  // the database of TMCMD and TMCMC ("name..table")
};

// The texts of one task taken from a definition (TMCMD.MD007: three fields separated by "||").
struct TNotifyTaskText {
  // TC003: the declaration `<?xml version="1.0" encoding="GB2312"?>` followed by the element
  // //MD007/Receiver renamed Root ("Receiver>" becomes "Root>", and so does the start tag of an
  // empty element or one with attributes: "<Receiver/>" becomes "<Root/>"), trimmed.
  std::string Receivers;
  std::string Title;    // TC006: //MD007/Title/@Value
  std::string Extra;    // TC007: field 3, unchanged
  std::string Message;  // TC008: field 2 without the markers "[**********]", trimmed
};

// The task texts of a definition. Raises automation::Error naming what is wrong when field 1 is
// not XML or lacks //MD007/Receiver or //MD007/Title/@Value.
TNotifyTaskText NotifyTaskText(const std::string& Definition);

// A date value as the 17 digits "YYYYMMDDHHNNSSZZZ" of a task's time stamp.
std::string TaskStamp(double DateTime);

// What a run of the writer did.
struct TNotifyTaskOutcome {
  std::vector<std::string> TaskNumbers;  // the tasks written, in order
  std::vector<std::string> Errors;       // why a definition gave no task (one text each)
};

// Writes one notification task per definition of the program:
//   - `Definitions` reads the definitions (TMCMD joined to TMCMC on MD001, MD002; MC005 the
//     program, MD004 "6") from the system database;
//   - for each definition whose text is not blank, `Work` reads the database's time (the task's
//     stamp; its first eight digits are the day), the next task number of the day (the day
//     followed by "000001" when neither ADMTC nor ADMTD holds a task of the day, else one more
//     than the highest of both), and inserts the row into ADMTC.
// Both queries run on the same open connection. A definition that cannot make a task is skipped
// and its reason kept; the others are still written. When the insert fails because the task
// number was taken meanwhile (another client finishing at the same moment), the number is
// computed again and the insert repeated, up to `kInsertAttempts` times in all.
class TNotifyTaskWriter {
 public:
  static constexpr int kInsertAttempts = 5;

  TNotifyTaskWriter(db::TQrADOQuery& Definitions, db::TQrADOQuery& Work,
                    TNotifyTaskContext Context);
  virtual ~TNotifyTaskWriter() = default;
  TNotifyTaskWriter(const TNotifyTaskWriter&) = delete;
  TNotifyTaskWriter& operator=(const TNotifyTaskWriter&) = delete;

  // Writes the tasks. Raises db::Error when the definitions cannot be read.
  TNotifyTaskOutcome Run();

 protected:
  // The database's current time as a task stamp (" SELECT GETDATE() DATEX ").
  virtual std::string CurrentStamp();
  // The next task number of the day "yyyymmdd" (the numbering query over ADMTC and ADMTD).
  virtual std::string NextTaskNumber(const std::string& Day);
  // Inserts the task; raises db::Error when the database refuses it.
  virtual void InsertTask(const std::string& Number, const std::string& Stamp,
                          const TNotifyTaskText& Text);
  // Whether ADMTC already holds a task of that number.
  bool TaskNumberTaken(const std::string& Number);

  db::TQrADOQuery& definitions_;
  db::TQrADOQuery& work_;
  TNotifyTaskContext context_;
};

// ---- The batch option window ----

class TfrmBaseBatch : public TfrmBaseOpt {
  Q_OBJECT

 public:
  explicit TfrmBaseBatch(toolkit::Component* Owner);
  ~TfrmBaseBatch() override;

  // Show the completion message after direct processing (set by DeclareOptions).
  bool ShowDoneMessage = false;

  // ---- Overrides ----
  // The schedule window's, then ProgramType "B", BaseOptionCount 2, ShowDoneMessage set.
  void DeclareOptions() override;
  // The base's, then the log option's title [caption of chkLog, "chkLog"] at Offset + 1.
  bool FillOptionTitles(automation::Variant& Titles, int Offset) override;
  // The base's, then the log option's value at Offset + 1: "Y" when chkLog is checked, else "N".
  bool FillOptionValues(automation::Variant& Values, int Offset) override;
  // The schedule window's, then direct processing offered (OfferDirectProcessing).
  bool InitWindow(const automation::Variant& Params) override;
  // The schedule window's layout; below shown notification switches (release 7.0) the log
  // option moves under them.
  void ArrangeSystemPage() override;
  // The base result; mode 5 performs the click of btnQuery (the whole direct processing, whether
  // or not the button is enabled). The window closes for every mode.
  bool RunHostMode(int Mode) override;

  // ---- Supporting operations ----
  // btnQuery enabled exactly when the job server is local and periodic runs are off; then
  // disabled when the program master ("ADMMB", check kind "11", [ProgramCode]) answers a row
  // whose element 3 is "Y" (release 9.0; 7.0 asks no program master).
  void OfferDirectProcessing();
  // The notification tasks of a successful direct processing, on ADO1 (connected first from the
  // counter's "ResultConnectString"), Query2 and Query3. Reasons why a task was not written and
  // every other failure are recorded as raw error texts; nothing is raised.
  void WriteNotifyTasks();
  // The job run of direct processing: RunJobInProcess for a local job server, otherwise the job
  // server's ExecSvrDLL with its twelve arguments. JobNo may be replaced by the number the job
  // server writes back. Raises when the run failed.
  void ExecuteJob(std::string& JobNo, const automation::Variant& Values);
  // UpdateStatus1(&JobNo, MessageLog, now) on the job server; a failed run adds a fourth
  // argument false, so that the job server records the job as failed instead of leaving it
  // registered. Errors of the call are ignored.
  void ReportJobStatus(const std::string& JobNo, bool Succeeded);

  // ---- Published handlers ----
  // The schedule window's, then OfferDirectProcessing.
  void btnPeriodClick(toolkit::Component* Sender);
  // Direct processing.
  void btnQueryClick(toolkit::Component* Sender);

  // ---- Components (bound by name after loading) ----
  toolkit::BitBtn* btnQuery = nullptr;
  TBitCheckBox* chkLog = nullptr;
  db::TQrADOConnection* ADO1 = nullptr;
  db::TQrADOQuery* Query2 = nullptr;
  db::TQrADOQuery* Query3 = nullptr;

 protected:
  void Loaded() override;
};
