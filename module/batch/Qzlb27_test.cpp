// The module window: its document option with the edit mask, the document check on leaving
// me01 (and after a scheme or a host push fills it), the lookup, and the request it sends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "batch/Qzlb27CF.h"
#include "controls/BtChkBox.h"
#include "controls/DBLabel.h"
#include "controls/F2Button.h"
#include "support/LibStrs.h"
#include "testdata/BatchTestWindow.h"
#include "toolkit/BitBtn.h"
#include "toolkit/MaskEdit.h"

namespace {

using automation::VarArrayOf;
using automation::Variant;

// The text followed by blanks up to `width` characters.
std::string Pad(const std::string& text, size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

class Qzlb27Test : public ::testing::Test {
 protected:
  void SetUp() override {
    automation::RegisterClass("ReportCounterS.dmReportCounter", [this] { return jobServer; });
    manager->validator->answers["ADMMB/01"] = VarArrayOf({"Purchase returns", "", "", "", "Y"});
    manager->counter->sysInfo = {{"QRN002", "Test company"}, {"Sys001", "1"}, {"Sys002", "/"}};
    manager->messages["E100431"] = "no such return";
    manager->messages["E000037"] = "required";
    manager->messages["I000004"] = "job %s queued";
  }
  void TearDown() override {
    if (window) toolkit::Free(window.data());
    automation::UnregisterClass("ReportCounterS.dmReportCounter");
    // A lookup's recorded arguments hold the manager, which holds the lookup service that
    // recorded them: forgotten, so that the three go when the test ends.
    manager->lookup->calls.clear();
  }
  TfrmQzlb27* ShownWindow() {
    window = toolkit::CreateForm<TfrmQzlb27>(nullptr);
    window->SetModulePath("/opt/qrn/QZLB27C.so");
    window->Manager = Variant(manager);
    EXPECT_TRUE(window->InitWindow(VarArrayOf({"796", "DEMO", "QRNSYS", 0, Variant()})))
        << ::testing::PrintToString(Texts());
    window->Show();
    // The focus moves (and exit handlers run) only in the active window.
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    return window.data();
  }
  // The document exists for the validator.
  void DocumentExists() {
    manager->validator->answers["PURTI/04"] = VarArrayOf({"R001", "00000000001", "N", "U"});
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& d : dialogs.Shown()) texts.push_back(d.Text);
    return texts;
  }
  // The document checks the validator received.
  std::vector<scripted::Call> DocumentChecks() const {
    std::vector<scripted::Call> checks;
    for (const scripted::Call& c : manager->validator->CallsOf("CheckValue")) {
      if (c.args.at(0) == Variant("PURTI")) checks.push_back(c);
    }
    return checks;
  }
  // Types into me01 as the user does, then leaves it for the next control.
  void TypeAndLeave(TfrmQzlb27* w, const std::string& text) {
    w->me01->SetFocus();
    w->me01->SetEditText(text);
    w->btnOk->SetFocus();
  }

  std::shared_ptr<scripted::Manager> manager = std::make_shared<scripted::Manager>();
  std::shared_ptr<batchtest::BatchJobServer> jobServer =
      std::make_shared<batchtest::BatchJobServer>();
  scripted::ClientInstallation client{"127.0.0.1", 211};
  QPointer<TfrmQzlb27> window;
  toolkit::ScriptedDialogRunner dialogs;
};

TEST_F(Qzlb27Test, ControlsAndOptions) {
  TfrmQzlb27* w = ShownWindow();
  EXPECT_EQ(w->Name(), "frmQzlb27");
  EXPECT_EQ(w->ProgramCode, "QZLB27");
  ASSERT_NE(w->lbl01, nullptr);
  ASSERT_NE(w->me01, nullptr);
  ASSERT_NE(w->F2Button2, nullptr);
  EXPECT_EQ(w->lbl01->Caption(), Gbk("选择退货单号"));
  EXPECT_EQ(w->lbl01->FocusControl(), w->me01);
  EXPECT_EQ(w->me01->Hint(), Gbk("[F2]退货单号信息查询"));
  EXPECT_EQ(w->me01->GetEditMask(), "!aaaa-aaaaaaaaaaa;0; ");
  EXPECT_EQ(w->me01->EditText(), "    -" + Pad("", 11));
  EXPECT_EQ(w->F2Button2->Hint(), Gbk("退货单号信息查询"));
  EXPECT_EQ(w->F2Button2->GlyphIndex(), 8);
  EXPECT_EQ(w->F2Button2->F2Control(), w->me01);
  EXPECT_EQ(w->F2Button2->Left(), w->me01->Left() + w->me01->Width() + 2);
  EXPECT_TRUE(w->chkLog->Checked()) << "the module writes its log by default";
  EXPECT_EQ(w->OptionCount, 3);
  EXPECT_NE(w->RequiredFields.find("me01"), std::string::npos) << w->RequiredFields;
  EXPECT_EQ(std::count(w->PageAdvanceControls.begin(), w->PageAdvanceControls.end(), w->me01), 1);
  EXPECT_EQ(w->ActiveControl(), w->me01) << "the first option has the focus";
  EXPECT_TRUE(dialogs.Shown().empty()) << ::testing::PrintToString(Texts());
}

TEST_F(Qzlb27Test, EmptyDocumentIsNotCheckedAndOkIsRefused) {
  TfrmQzlb27* w = ShownWindow();
  TypeAndLeave(w, "    -" + Pad("", 11));
  EXPECT_TRUE(DocumentChecks().empty());
  EXPECT_TRUE(dialogs.Shown().empty());
  EXPECT_FALSE(w->CheckFailed);
  EXPECT_EQ(w->ReturnDocValue(), "");
  w->btnOk->Click();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"required"}));
  EXPECT_EQ(jobServer->CountOf("Request"), 0);
}

TEST_F(Qzlb27Test, ExistingDocumentPassesAndGoesIntoTheRequestWithoutTheDash) {
  DocumentExists();
  TfrmQzlb27* w = ShownWindow();
  TypeAndLeave(w, "R001-00000000001");
  const auto checks = DocumentChecks();
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].args.at(1), Variant("04"));
  EXPECT_EQ(checks[0].args.at(3), VarArrayOf({"R001", "00000000001", "N", "U"}));
  EXPECT_TRUE(dialogs.Shown().empty()) << ::testing::PrintToString(Texts());
  EXPECT_FALSE(w->CheckFailed);
  EXPECT_EQ(w->ReturnDocValue(), "R00100000000001");

  w->btnOk->Click();
  const Variant request = jobServer->LastRequest();
  ASSERT_TRUE(request.IsArray()) << ::testing::PrintToString(Texts());
  const Variant values = VarWideToAnsi(request, 936)[2];
  const Variant titles = VarWideToAnsi(request, 936)[1];
  EXPECT_EQ(values[1], Variant("R00100000000001"));
  EXPECT_EQ(values[2], Variant("Y")) << "the log option is checked";
  EXPECT_EQ(titles[1], VarArrayOf({Gbk("选择退货单号"), "me01"}));
}

TEST_F(Qzlb27Test, DocumentTypeAndNumberArePaddedForTheCheck) {
  DocumentExists();
  TfrmQzlb27* w = ShownWindow();
  struct {
    std::string typed;
    std::string type;
    std::string number;
    std::string value;
  } cases[] = {
      {"R1  -" + Pad("123", 11), "R1  ", Pad("123", 11), "R1  " + Pad("123", 11)},
      {"  R1-00000000009", "  R1", "00000000009", "R100000000009"},
      {"R001-" + Pad("9", 11), "R001", Pad("9", 11), "R001" + Pad("9", 11)},
  };
  for (const auto& k : cases) {
    manager->validator->calls.clear();
    TypeAndLeave(w, k.typed);
    const auto checks = DocumentChecks();
    ASSERT_EQ(checks.size(), 1u) << k.typed;
    EXPECT_EQ(checks[0].args.at(3), VarArrayOf({k.type, k.number, "N", "U"})) << k.typed;
    EXPECT_EQ(w->ReturnDocValue(), k.value) << k.typed;
  }
}

TEST_F(Qzlb27Test, MissingDocumentIsReportedAndTheFocusStays) {
  TfrmQzlb27* w = ShownWindow();
  TypeAndLeave(w, "R001-00000000404");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"no such return"}));
  EXPECT_TRUE(w->CheckFailed);
  EXPECT_TRUE(w->me01->Focused());
  toolkit::ProcessMessages();
  EXPECT_EQ(w->me01->SelStart(), 0);
  EXPECT_EQ(w->me01->SelLength(), 16) << "the whole text is selected";
  // The failed check keeps the user on the page.
  bool allowed = true;
  w->pgOptionChanging(w->pgOption, allowed);
  EXPECT_FALSE(allowed);
  // Emptied, the field passes again.
  dialogs.Clear();
  w->me01->SetEditText("    -" + Pad("", 11));
  w->me01Exit(w->me01);
  EXPECT_FALSE(w->CheckFailed);
  EXPECT_TRUE(dialogs.Shown().empty());
}

TEST_F(Qzlb27Test, LeavingByCancelSkipsTheCheck) {
  TfrmQzlb27* w = ShownWindow();
  w->me01->SetFocus();
  w->me01->SetEditText("R001-00000000404");
  // Pressing the mouse on Cancel moves the focus there first.
  w->btnCancel->SetFocus();
  EXPECT_TRUE(DocumentChecks().empty());
  EXPECT_TRUE(dialogs.Shown().empty()) << ::testing::PrintToString(Texts());
  EXPECT_FALSE(w->CheckFailed);
}

TEST_F(Qzlb27Test, LookupFillsTheDocumentOnlyWithAChosenRow) {
  TfrmQzlb27* w = ShownWindow();
  const std::string before = "R001-" + Pad("0000", 11);
  w->me01->SetEditText(before);
  // No row chosen: me01 stays as it was.
  for (const Variant& answer : {Variant(), VarArrayOf({}), VarArrayOf({"R2", "1"})}) {
    manager->lookup->lookupAnswer = answer;
    w->F2Button2->Click();
    EXPECT_EQ(w->me01->EditText(), before);
  }
  const auto lookups = manager->lookup->CallsOf("F2GetData");
  ASSERT_EQ(lookups.size(), 3u);
  const Variant& args = lookups[0].args.at(0);
  EXPECT_EQ(args[0], Variant("PURTI"));
  EXPECT_EQ(args[1], Variant("03"));
  EXPECT_EQ(args[2], VarArrayOf({"R001", Pad("0000", 11), "N", "U"}));
  EXPECT_EQ(args[3], Variant(false));
  EXPECT_EQ(args[4], Variant(""));

  // A chosen row fills both fields, padded with blanks; the F2 key does the same as the button.
  manager->lookup->lookupAnswer = VarArrayOf({VarArrayOf({"R2", "123"})});
  w->HandleLookupKey(toolkit::VK_F2, w->me01);
  EXPECT_EQ(w->me01->EditText(), "R2  -" + Pad("123", 11));
  EXPECT_EQ(w->ReturnDocValue(), "R2  " + Pad("123", 11));
}

TEST_F(Qzlb27Test, HostPushFillsAndChecksTheNamedMaskedEdit) {
  TfrmQzlb27* w = ShownWindow();
  // Run mode 0: the value is applied, nothing runs.
  w->HostPush(VarArrayOf(
      {false, VarArrayOf({0, VarArrayOf({false, VarArrayOf({"me01", "R001-00000000404"})})})}));
  EXPECT_EQ(w->ReturnDocValue(), "R00100000000404");
  EXPECT_EQ(DocumentChecks().size(), 1u);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"no such return"}));
  EXPECT_EQ(jobServer->CountOf("Request"), 0);

  EXPECT_TRUE(w->ApplyHostValues(VarArrayOf({"chkLog", "N"}))) << "a control that takes no text";
  EXPECT_TRUE(w->chkLog->Checked());
  EXPECT_FALSE(w->ApplyHostValues(VarArrayOf({"meMissing", "R001-00000000001"})));
  EXPECT_FALSE(w->ApplyHostValues(Variant("me01")));
  EXPECT_EQ(DocumentChecks().size(), 1u);
}

// A pushed document that does not exist is reported and never run, whatever the run mode asks:
// the host then hears of no job (status 0) instead of one that can only fail on the server.
TEST_F(Qzlb27Test, HostPushOfAMissingDocumentRunsNothing) {
  for (int mode : {1, 2, 5}) {
    TfrmQzlb27* w = ShownWindow();
    dialogs.Clear();
    w->HostPush(VarArrayOf(
        {false,
         VarArrayOf({mode, VarArrayOf({false, VarArrayOf({"me01", "R001-00000000404"})})})}));
    toolkit::ProcessMessages();
    EXPECT_EQ(jobServer->CountOf("Request"), 0) << "mode " << mode;
    EXPECT_EQ(jobServer->CountOf("Request1"), 0) << "mode " << mode;
    if (window) {
      EXPECT_EQ(window->JobStatus, 0) << "mode " << mode;
      toolkit::Free(window.data());
    }
    toolkit::ProcessMessages();
  }
  // The same push of a document that exists runs.
  DocumentExists();
  TfrmQzlb27* w = ShownWindow();
  w->HostPush(VarArrayOf(
      {false, VarArrayOf({1, VarArrayOf({false, VarArrayOf({"me01", "R001-00000000001"})})})}));
  EXPECT_EQ(jobServer->CountOf("Request"), 1);
}

TEST_F(Qzlb27Test, SchemeRestoringTheDocumentChecksIt) {
  DocumentExists();
  TfrmQzlb27* w = ShownWindow();
  ASSERT_TRUE(w->ApplySchemeValues("me01.text;", "R001-00000000001\r\n"));
  EXPECT_EQ(w->ReturnDocValue(), "R00100000000001");
  EXPECT_EQ(DocumentChecks().size(), 1u);
  EXPECT_FALSE(w->CheckFailed);
}

}  // namespace
