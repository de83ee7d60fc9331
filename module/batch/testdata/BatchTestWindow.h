// A module window in miniature on top of the batch window, the job server of direct processing,
// and the fixture that creates both with a scripted manager and a demo ERP database.
//
// The first page holds one option, a document (me01, required). The in-process job run is
// scripted: it records its arguments, records the job controller's message and answers as told.
// The job server is created in process (address 127.0.0.1) or served over a socket by a
// DispatchServer at 127.0.0.2, which the window reaches as a job server elsewhere.
#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BatchErpDatabase.h"
#include "OptTestWindow.h"
#include "ScriptedPartners.h"
#include "automation/ClassRegistry.h"
#include "batch/BaseBatchCF.h"
#include "net/DispatchServer.h"
#include "support/GbkText.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Label.h"
#include "toolkit/MaskEdit.h"

namespace batchtest {

using automation::VarArrayOf;
using automation::Variant;

class TfrmBatchTest : public TfrmBaseBatch {
 public:
  using TfrmBaseBatch::TfrmBaseBatch;

  // The in-process runs, each with its eleven arguments.
  std::vector<std::vector<Variant>> inProcessRuns;
  bool inProcessResult = true;
  // What the job controller says (recorded as the run's message; empty clears the logs).
  std::string inProcessMessage = "Return R001 confirmed";

  void Loaded() override {
    TfrmBaseBatch::Loaded();
    SetName("frmQzlb27");
    lbl01 = new toolkit::Label(this);
    lbl01->SetName("lbl01");
    lbl01->SetParent(tsOption1);
    lbl01->SetBounds(10, 14, 70, 17);
    lbl01->SetCaption(Gbk("退货单号"));
    me01 = new toolkit::MaskEdit(this);
    me01->SetName("me01");
    me01->SetParent(tsOption1);
    me01->SetBounds(90, 10, 140, 21);
  }
  void DeclareOptions() override {
    TfrmBaseBatch::DeclareOptions();
    SetOwnOptionCount(1);
    SetRequiredFields("me01");
  }
  bool FillOptionTitles(Variant& Titles, int Offset) override {
    if (!TfrmBaseBatch::FillOptionTitles(Titles, Offset)) return false;
    Titles[1] = VarArrayOf({lbl01->Caption(), "me01"});
    return true;
  }
  bool FillOptionValues(Variant& Values, int Offset) override {
    if (!TfrmBaseBatch::FillOptionValues(Values, Offset)) return false;
    Values[1] = me01->Text();
    return true;
  }
  bool ApplyHostValues(const Variant& Values) override {
    me01->SetText(automation::VarToStr(Values[1]));
    return true;
  }
  bool RunJobInProcess(const std::string& JobNo, const std::string& ProgramCode,
                       const std::string& Reserved, const std::string& Company,
                       const std::string& User, const std::string& ServerClass,
                       const std::string& ProgramType, const std::string& Database,
                       const Variant& Values, int One, const std::string& RunNo) override {
    inProcessRuns.push_back({JobNo, ProgramCode, Reserved, Company, User, ServerClass, ProgramType,
                             Database, Values, One, RunNo});
    if (duringRun) duringRun();
    RecordError(inProcessMessage);
    return inProcessResult;
  }

  toolkit::Label* lbl01 = nullptr;
  toolkit::MaskEdit* me01 = nullptr;
  // Runs inside the in-process job run (a test moves the focus there, as a box would).
  std::function<void()> duringRun;
};

// The job server of the batch window: the schedule window's, with direct processing.
class BatchJobServer : public opttest::OptJobServer {
 public:
  std::u16string directNumber = u"J2612130007";  // Request1's answer
  std::string execError;                         // ExecSvrDLL raises this when set
  std::string writtenBack;                       // ExecSvrDLL writes this job number back when set
  bool statusFails = false;                      // UpdateStatus1 raises
  // Request1 and ExecSvrDLL take this long before they answer (a caller that stops waiting
  // earlier loses their answers).
  std::chrono::milliseconds registerTakes{0}, runTakes{0};

  BatchJobServer() {
    Method("Request1", [this](automation::CallArgs) {
      std::this_thread::sleep_for(registerTakes);
      return Variant(directNumber);
    });
    Method("ExecSvrDLL", [this](automation::CallArgs a) {
      std::this_thread::sleep_for(runTakes);
      if (!writtenBack.empty()) a[0] = writtenBack;
      if (!execError.empty()) throw automation::Error(execError);
      return Variant(std::string());
    });
    Method("UpdateStatus1", [this](automation::CallArgs) {
      if (statusFails) throw automation::Error("the status is not taken");
      return Variant(true);
    });
  }
};

class BaseBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    automation::RegisterClass("ReportCounterS.dmReportCounter", [this] { return jobServer; });
    manager->validator->answers["ADMMB/01"] = VarArrayOf({"Purchase returns", "", "", "", "Y"});
    manager->validator->answers["ADMMB/11"] = VarArrayOf({"QZLB27", "Purchase returns", "B", "N"});
    manager->counter->sysInfo = {{"QRN002", "Test company"}, {"Sys001", "1"}, {"Sys002", "/"}};
    manager->counter->counters["RESULTCONNECTSTRING"] = database.ConnectionString();
    manager->messages["E000013"] = "refused: %s";
    manager->messages["E000037"] = "required";
    manager->messages["W000017"] = "sent, outcome unknown";
    manager->messages["W000018"] = "job %s ran, outcome unknown";
  }
  void TearDown() override {
    for (auto& w : windows) {
      if (w) toolkit::Free(w.data());
    }
    if (server) server->Stop();
    automation::UnregisterClass("ReportCounterS.dmReportCounter");
  }

  // The job server on this computer (created in process).
  void LocalJobServer() { client.emplace("127.0.0.1", 211); }
  // The job server elsewhere: served over a socket at 127.0.0.2.
  void RemoteJobServer() {
    net::ServerOptions options;
    options.classNames = {"ReportCounterS.dmReportCounter"};
    server = std::make_unique<net::DispatchServer>(options);
    server->Listen("127.0.0.2", 0);
    client.emplace("127.0.0.2", server->Port());
  }

  TfrmBatchTest* NewWindow() {
    if (!client) LocalJobServer();
    auto* w = toolkit::CreateForm<TfrmBatchTest>(nullptr);
    w->SetModulePath("/opt/qrn/QZLB27C.so");
    w->Manager = Variant(manager);
    windows.emplace_back(w);
    return w;
  }
  TfrmBatchTest* ShownWindow() {
    TfrmBatchTest* w = NewWindow();
    EXPECT_TRUE(w->InitWindow(Params())) << ::testing::PrintToString(Texts());
    w->Show();
    return w;
  }
  static Variant Params() { return VarArrayOf({"796", "DEMO", "QRNSYS", 0, Variant()}); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& d : dialogs.Shown()) texts.push_back(d.Text);
    return texts;
  }
  // The notification tasks the database holds for the demo user of the tests.
  int TaskCount() {
    return database.Open().QueryValue("SELECT COUNT(*) FROM ADMTC WHERE TC002 = '796'").AsInteger();
  }

  ErpTestDatabase database;
  std::shared_ptr<scripted::Manager> manager = std::make_shared<scripted::Manager>();
  std::shared_ptr<BatchJobServer> jobServer = std::make_shared<BatchJobServer>();
  std::unique_ptr<net::DispatchServer> server;
  std::optional<scripted::ClientInstallation> client;
  std::vector<QPointer<TfrmBatchTest>> windows;
  toolkit::ScriptedDialogRunner dialogs;
};

}  // namespace batchtest
