// The recipients dialog with the portal in use, through a scripted bridge library: the request,
// the picker, Cancel, and every way the call can fail.
#include <gtest/gtest.h>

#include <filesystem>

#include "notify/ServiceBridge.h"
#include "testdata/NotifyFixture.h"
#include "testdata/ScriptedBridge.h"

namespace {

using notifytest::Document;
using notifytest::NotifyTest;

// The service address the dialog is given; the scripted bridge hands it back as its first
// argument, and the failing call's reason starts with it.
const char* kAddress = "http://127.0.0.1:8765/portal";

// A users answer with status code 0, as a successful call gives it; `records` goes in as it is.
std::string UsersAnswer(const std::string& records) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Response><Status code=\"0\" "
         "Description=\"\"/>"
         "<Records>" +
         records + "</Records></Response>\n";
}
// One user with its Id and Name fields; the values are inserted without escaping.
std::string UserRecord(const std::string& id, const std::string& name) {
  return "<Record><Field name=\"Id\" value=\"" + id + "\"/><Field name=\"Name\" value=\"" + name +
         "\"/></Record>";
}

class NotifyPortalTest : public NotifyTest {
 protected:
  // Opens the dialog on one recipient with a mobile number and an e-mail address, asks for a
  // recipient in its row, runs `picker` if the picker comes, and answers the row afterwards.
  std::vector<std::string> LookupRow(const std::function<int(TfrmPortalUser&)>& picker,
                                     const std::string& startup = "Y",
                                     const std::string& service = kAddress) {
    std::vector<std::string> row;
    // One recipient with a mobile number, an e-mail address and all messages off; Unchanged() is
    // that row as the grid shows it.
    Edit(
        Document("<R1 ID=\"A\" Name=\"a\" Mob=\"139\" Mail=\"m@x\" Msg=\"NNN\"/>"),
        [&](TfrmNotify& d) {
          // The picker's run, if it comes, is scripted for this lookup alone.
          toolkit::ScriptedModalRunner pickerRun;
          pickerRun.Then(
              [&](toolkit::Form& f) { return picker(dynamic_cast<TfrmPortalUser&>(f)); });
          // The lookup is asked on the recipient column, where it fills the row.
          d.grReceive->SetCol(0);
          d.LookupRecipient();
          // The forms the picker's runner showed are collected, so a test can tell whether the
          // picker came.
          for (const std::string& shown : pickerRun.Shown()) pickers.push_back(shown);
          row = Row(d, 1);
          return toolkit::mrCancel;
        },
        startup, service);
    return row;
  }
  std::vector<std::string> Unchanged() const { return {"A", "a", "139", "m@x", "", "", "", ""}; }
  // For lookups that must end before any picker: the test fails if one comes, and Cancel still
  // ends its run.
  static int Fail(TfrmPortalUser&) {
    ADD_FAILURE() << "the picker came";
    return toolkit::mrCancel;
  }
  ScriptedBridge bridge;
  std::vector<std::string> pickers;  // the pickers shown
};

TEST_F(NotifyPortalTest, PickedPortalUserLandsInTheRow) {
  bridge.Answer(UsersAnswer(UserRecord("0001", "王建国") + UserRecord("0002", "李秀英") +
                            UserRecord("0003", "a&stdd;b")));
  const std::vector<std::string> row = LookupRow([](TfrmPortalUser& p) {
    // Three users and the header row make four rows; row 2 is the second user, 0002.
    EXPECT_EQ(p.grUser->RowCount(), 4);
    EXPECT_EQ(p.grUser->Cells(0, 1), "0001");
    EXPECT_EQ(p.grUser->Cells(1, 2), Gbk("李秀英"));
    EXPECT_EQ(p.grUser->Cells(1, 3), "a&stdd;b");
    EXPECT_EQ(p.Caption(), Gbk("被通知人")) << "the recipients dialog's caption";
    p.grUser->SetRow(2);
    return toolkit::mrOk;
  });
  // Mobile and e-mail stay as they were.
  EXPECT_EQ(row, (std::vector<std::string>{"0002", Gbk("李秀英"), "139", "m@x", Gbk("5.Portal用户"),
                                           "Y", "", ""}));
  EXPECT_EQ(pickers, std::vector<std::string>{"TfrmPortalUser"});
  // The bridge's arguments: the address, the method, the request text for user, database and code
  // page, and the result file, which must no longer exist after the lookup.
  EXPECT_EQ(bridge.Argument(0), kAddress);
  EXPECT_EQ(bridge.Argument(1), "PORTAL.getAllUser");
  EXPECT_EQ(bridge.Argument(2), PortalRequestText("DS", "DEMO", "936"));
  EXPECT_FALSE(std::filesystem::exists(bridge.Argument(3))) << "the result file is gone";
  EXPECT_TRUE(dialogs.Shown().empty());
}

TEST_F(NotifyPortalTest, CancelInThePickerLeavesTheRow) {
  bridge.Answer(UsersAnswer(UserRecord("0001", "王建国")));
  EXPECT_EQ(LookupRow([](TfrmPortalUser&) { return toolkit::mrCancel; }), Unchanged());
  // A picker without users has nothing to give, even after OK.
  bridge.Answer(UsersAnswer(""));
  // With empty records the picker still has the header and one empty row; OK on it leaves the
  // dialog's row as it was.
  EXPECT_EQ(LookupRow([](TfrmPortalUser& p) {
              EXPECT_EQ(p.grUser->RowCount(), 2);
              EXPECT_EQ(p.grUser->Cells(0, 1), "");
              return toolkit::mrOk;
            }),
            Unchanged());
}

TEST_F(NotifyPortalTest, FailuresShowOneBoxOrNothing) {
  // Every error box ends with six spaces.
  const std::string six(6, ' ');
  struct {
    const char* name;
    std::string answer;
    int code;
    std::string reason;
    std::string box;  // "" when no box is shown
  } cases[] = {
      {"status not 0",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Response><Status code=\"3\" "
       "Description=\"未知的用户: DS\"/></Response>",
       0, "", "Call portal webservice error! \n\r" + Gbk("未知的用户: DS") + six},
      {"the call failed", "", 3, "http://127.0.0.1:8765/portal/PORTAL.getAllUser: Couldn't connect",
       "Call portal webservice error! http://127.0.0.1:8765/portal/PORTAL.getAllUser: Couldn't "
       "connect\n\rResult:" +
           six},
      {"no status", "<Response/>", 0, "", "Call portal webservice error! \n\r" + six},
      {"empty answer", "", 0, "", ""},
  };
  // A call failing with a code puts its reason before "\n\rResult:", a status not 0 puts its
  // description after "\n\r"; an empty answer with code 0 shows nothing. No case may bring the
  // picker.
  for (const auto& k : cases) {
    // Cleared so the count and text are those of this case alone.
    dialogs.Clear();
    bridge.Answer(k.answer, k.code, k.reason);
    EXPECT_EQ(LookupRow(&Fail), Unchanged()) << k.name;
    if (k.box.empty()) {
      EXPECT_TRUE(dialogs.Shown().empty()) << k.name;
    } else {
      ASSERT_EQ(dialogs.Shown().size(), 1u) << k.name;
      EXPECT_EQ(dialogs.Shown()[0].Text, k.box) << k.name;
      EXPECT_EQ(dialogs.Shown()[0].Caption, Gbk("被通知人")) << k.name;
    }
  }
  // An answer that is no XML names the parser's reason.
  dialogs.Clear();
  bridge.Answer("Internal Server Error");
  EXPECT_EQ(LookupRow(&Fail), Unchanged());
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  // The parser's wording is not fixed: the box must only start with the usual prefix and hold more
  // than it and the six spaces.
  EXPECT_EQ(dialogs.Shown()[0].Text.rfind("Call portal webservice error! \n\r", 0), 0u);
  EXPECT_GT(dialogs.Shown()[0].Text.size(),
            std::string("Call portal webservice error! \n\r").size() + 6);
}

TEST_F(NotifyPortalTest, NoAddressOrNoBridgeGivesNoListAndNoMessage) {
  bridge.Answer(UsersAnswer(UserRecord("0001", "王建国")));
  // An empty address makes no call at all.
  EXPECT_EQ(LookupRow(&Fail, "Y", ""), Unchanged());
  EXPECT_EQ(bridge.Calls(), 0);
  // Library names the scripted bridge does not answer for: still no call and no box.
  for (const char* library : {"NoSuchBridge.dll", "Varirodizu.dll"}) {
    SetBridgeLibraryName(library);
    EXPECT_EQ(LookupRow(&Fail), Unchanged()) << library;
  }
  EXPECT_EQ(bridge.Calls(), 0);
  EXPECT_TRUE(dialogs.Shown().empty());
  // Without the portal flag the system users are asked instead.
  SetBridgeLibraryName("ScriptedXelcall.dll");
  // With the portal flag "N" the dialog asks the system users through the lookup instead of the
  // bridge.
  lookup->lookupAnswer = automation::VarArrayOf({automation::VarArrayOf({"0009", "z", "", ""})});
  EXPECT_EQ(LookupRow(&Fail, "N", kAddress)[0], "0009");
  EXPECT_EQ(bridge.Calls(), 0);
}

// Each case builds its own installation with interface code page `ui` and system code page `acp`;
// the request's locale follows `acp` alone, e.g. ui 936 with acp 950 gives zh_TW.
TEST(NotifyPortalLocale, SystemCodePageNamesTheLocaleWhateverTheInterface) {
  struct {
    const char* ui;
    const char* acp;
    const char* locale;
  } cases[] = {{"936", "950", "zh_TW"}, {"950", "936", "zh_CN"}, {"437", "437", "ch_US"}};
  for (const auto& k : cases) {
    TestInstallation installation(k.ui, "936", k.acp);
    ScriptedBridge bridge;
    toolkit::ScriptedModalRunner modal;
    toolkit::ScriptedDialogRunner dialogs;
    std::unique_ptr<TfrmBaseGene, toolkit::FreeDeleter> owner(
        toolkit::CreateForm<TfrmBaseGene>(nullptr));
    owner->UserCode = "DS";
    // The dialog opened by EditNotifyReceivers runs one lookup and is cancelled; only the request
    // sent to the bridge is checked.
    modal.Then([](toolkit::Form& f) {
      auto& d = dynamic_cast<TfrmNotify&>(f);
      d.grReceive->SetCol(0);
      d.LookupRecipient();
      return toolkit::mrCancel;
    });
    EditNotifyReceivers(owner.get(), "", "Y", kAddress);
    EXPECT_NE(bridge.Argument(2).find(std::string("<Locale language=\"") + k.locale + "\"/>"),
              std::string::npos)
        << k.ui << "/" << k.acp << ": " << bridge.Argument(2);
  }
}

}  // namespace
