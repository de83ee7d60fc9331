// A module window in miniature on top of the schedule window, the job server it talks to, and
// the fixture that creates both with a scripted manager.
//
// The first page holds two options: a document date (me01, a masked date edit) and a date range
// (spDate, a range selection panel); beside them a combo box and a check box that are not
// options. With `strayPanel` the page also holds spOther, a range panel listed among the date
// fields that is not an option of the request.
#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "GeneTestWindow.h"
#include "ScriptedPartners.h"
#include "automation/ClassRegistry.h"
#include "batch/BaseOpt.h"
#include "controls/BtChkBox.h"
#include "controls/QrRadioButton.h"
#include "controls/QrSpin.h"
#include "controls/SelectPnl.h"
#include "support/GbkText.h"
#include "toolkit/CheckBox.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Edit.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Label.h"
#include "toolkit/MaskEdit.h"
#include "toolkit/Menus.h"
#include "toolkit/PageControl.h"
#include "toolkit/Panel.h"
#include "toolkit/Properties.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace opttest {

using automation::VarArrayOf;
using automation::Variant;

struct WindowShape {
  bool strayPanel = false;     // spOther: a date range that is no option
  bool noDateOptions = false;  // only the system date fields (no rules)
  bool bareFirstPage = false;  // the options are not placed on any page (nothing to store)
};

class TfrmOptTest : public TfrmBaseOpt {
 public:
  TfrmOptTest(toolkit::Component* owner, WindowShape shape) : TfrmBaseOpt(owner), shape(shape) {}
  WindowShape shape;

  void Loaded() override {
    TfrmBaseOpt::Loaded();
    SetName("frmQzlb27");
    toolkit::TabSheet* page = tsOption1;
    auto place = [&](toolkit::Control* c, const char* name, int left, int top, int width,
                     int height) {
      c->SetName(name);
      if (!shape.bareFirstPage) c->SetParent(page);
      c->SetBounds(left, top, width, height);
    };
    lbl01 = new toolkit::Label(this);
    place(lbl01, "lbl01", 10, 14, 70, 17);
    lbl01->SetCaption(Gbk("单据日期"));
    me01 = new toolkit::MaskEdit(this);
    place(me01, "me01", 90, 10, 100, 21);
    spDate = new TSelectPanel(this);
    spDate->SetName("spDate");
    if (!shape.bareFirstPage) spDate->SetParent(page);
    spDate->SetStyle(sp_Range);
    spDate->SetCaption(Gbk("日期范围"));
    spDate->SetBounds(10, 40, 300, spDate->Height());
    cbo1 = new toolkit::ComboBox(this);
    cbo1->Items()->Assign(std::vector<std::string>{"A", "B"});
    place(cbo1, "cbo1", 10, 150, 100, 21);
    chk1 = new TBitCheckBox(this);
    place(chk1, "chk1", 120, 150, 120, 17);
    chk1->SetCaption("Include closed");
    if (shape.strayPanel) {
      spOther = new TSelectPanel(this);
      spOther->SetName("spOther");
      spOther->SetParent(page);
      spOther->SetStyle(sp_Range);
      spOther->SetCaption("Other range");
      spOther->SetBounds(10, 180, 300, spOther->Height());
    }
  }
  void DeclareOptions() override {
    TfrmBaseOpt::DeclareOptions();
    if (!shape.noDateOptions)
      SetDateFields(shape.strayPanel ? "me01,spDate,spOther" : "me01,spDate");
    SetOwnOptionCount(2);
  }
  bool FillOptionTitles(Variant& Titles, int Offset) override {
    TfrmBaseOpt::FillOptionTitles(Titles, Offset);
    Titles[1] = VarArrayOf({lbl01->Caption(), "me01"});
    Titles[2] = VarArrayOf({spDate->Caption(), "spDate"});
    return true;
  }
  bool FillOptionValues(Variant& Values, int Offset) override {
    TfrmBaseOpt::FillOptionValues(Values, Offset);
    Values[1] = DateTextToYmd(me01->Text());
    Values[2] = VarArrayOf({"sp_Range", DateTextToYmd(spDate->edBegin()->Text()),
                            DateTextToYmd(spDate->edFinal()->Text())});
    return true;
  }

  toolkit::Label* lbl01 = nullptr;
  toolkit::MaskEdit* me01 = nullptr;
  TSelectPanel* spDate = nullptr;
  TSelectPanel* spOther = nullptr;
  toolkit::ComboBox* cbo1 = nullptr;
  TBitCheckBox* chk1 = nullptr;
};

// The job server of the schedule window: the schemes of the option-window tests, the user's
// rights, the database kind, and the queue. `jobNumber` answers Request (as wide text, the way
// it comes over the wire); `errorText` answers ErrorDescript.
class OptJobServer : public genetest::SchemeJobServer {
 public:
  Variant rights = VarArrayOf({"", "QZLB27,Y,Y,YYYYYYYY", "", "", "", VarArrayOf({0})});
  int sqlType = 1;
  std::u16string jobNumber = u"J240501-0001";
  std::u16string errorText = u"queue is full";

  OptJobServer() {
    Method("GetPower", [this](automation::CallArgs) { return rights; });
    Method("SQLType", [this](automation::CallArgs) { return Variant(sqlType); });
    Method("Request", [this](automation::CallArgs) { return Variant(jobNumber); });
    Method("ErrorDescript", [this](automation::CallArgs) { return Variant(errorText); });
  }
  // The request of the last Request call.
  Variant LastRequest() const {
    const auto calls = CallsOf("Request");
    return calls.empty() ? Variant() : calls.back().args.at(0);
  }
};

class BaseOptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    automation::RegisterClass("ReportCounterS.dmReportCounter", [this] { return jobServer; });
    manager->validator->answers["ADMMB/01"] = VarArrayOf({"Purchase returns", "", "", "", "Y"});
    manager->counter->sysInfo = {{"QRN002", "Test company"}, {"Sys001", "1"}, {"Sys002", "/"}};
    manager->messages["E100082"] = "%s before %s";
    manager->messages["E000013"] = "refused: %s";
    manager->messages["I000004"] = "job %s queued";
    manager->messages["E000005"] = "bad date: %s";
    manager->messages["I000009"] = "[date]";
    manager->messages["I000010"] = "[time]";
    manager->messages["E000030"] = "request not built";
    manager->messages["W000017"] = "sent, outcome unknown";
  }
  void TearDown() override {
    for (auto& w : windows) {
      if (w) toolkit::Free(w.data());
    }
    automation::UnregisterClass("ReportCounterS.dmReportCounter");
  }

  TfrmOptTest* NewWindow(WindowShape shape = {}) {
    auto* w = toolkit::CreateForm<TfrmOptTest>(nullptr, shape);
    w->SetModulePath("/opt/qrn/QZLB27C.so");
    w->Manager = Variant(manager);
    windows.emplace_back(w);
    return w;
  }
  // A window initialised against the scripted partners and shown.
  TfrmOptTest* ShownWindow(WindowShape shape = {}) {
    TfrmOptTest* w = NewWindow(shape);
    EXPECT_TRUE(w->InitWindow(Params())) << ::testing::PrintToString(Texts());
    w->Show();
    return w;
  }
  static Variant Params() { return VarArrayOf({"796", "SDTest60", "SYSDB", 0, Variant()}); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& d : dialogs.Shown()) texts.push_back(d.Text);
    return texts;
  }
  // The names of the items of the window's required-field list.
  static std::vector<std::string> RequiredNames(const TfrmBaseOpt* w) {
    std::vector<std::string> names;
    for (const TRequiredItem& item : ParseRequiredFields(w->RequiredFields)) {
      names.push_back(item.Name);
    }
    return names;
  }
  // Presses the periodic switch as the user does (the required check in front of it included).
  static void PressPeriod(TfrmBaseOpt* w) {
    w->btnPeriod->SetDown(!w->btnPeriod->Down());
    w->btnPeriod->Click();
  }

  std::shared_ptr<scripted::Manager> manager = std::make_shared<scripted::Manager>();
  std::shared_ptr<OptJobServer> jobServer = std::make_shared<OptJobServer>();
  std::vector<QPointer<TfrmOptTest>> windows;
  toolkit::ScriptedDialogRunner dialogs;
  scripted::ClientInstallation client{"127.0.0.1", 211};
};

}  // namespace opttest
