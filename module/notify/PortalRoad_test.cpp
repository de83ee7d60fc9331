// The whole road of a portal user: the recipients dialog with the portal switched on calls the
// real bridge library Xelcall.so, which reaches the real portal service qzlb27-portal started by
// the test on a free loopback port over the demo ERP database; the user picked lands in the grid.
// With the service stopped the dialog shows the error box and stays whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/ErpDatabase.h"
#include "notify/ServiceBridge.h"
#include "testdata/NotifyFixture.h"
#include "testdata/PortalProcess.h"

namespace {

namespace fs = std::filesystem;
using notifytest::NotifyTest;

class PortalRoad : public NotifyTest {
 protected:
  void SetUp() override {
    NotifyTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "notify-road-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    database_ = (folder_ / "QRNSYS.db").string();
    db::CreateErpDatabase(database_);
    // The bridge is found by name beside the other libraries of the build.
    ::setenv("QZLB27_LIBRARY_PATH", QZLB27_LIBRARY_DIR, 1);
    SetBridgeLibraryName("Xelcall.dll");
  }
  void TearDown() override {
    NotifyTest::TearDown();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
  std::string database_;
};

TEST_F(PortalRoad, PortalUserFromTheServiceLandsInTheGrid) {
  portaltest::PortalProcess portal(QZLB27_PORTAL_PROGRAM, database_);
  std::vector<std::string> pickerUsers;
  const std::string written = Edit(
      "",
      [&](TfrmNotify& d) {
        ShowAndFocusGrid(d);
        d.grReceive->SetCol(0);
        d.grReceive->SetRow(1);
        {
          toolkit::ScriptedModalRunner pickerRun;
          pickerRun.Then([&](toolkit::Form& f) {
            auto& p = dynamic_cast<TfrmPortalUser&>(f);
            for (int r = 1; r < p.grUser->RowCount(); ++r) {
              pickerUsers.push_back(p.grUser->Cells(0, r) + " " + p.grUser->Cells(1, r));
              if (p.grUser->Cells(0, r) == "0003") p.grUser->SetRow(r);
            }
            return toolkit::mrOk;
          });
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
          EXPECT_EQ(pickerRun.Shown(), std::vector<std::string>{"TfrmPortalUser"});
        }
        EXPECT_EQ(Row(d, 1), (std::vector<std::string>{"0003", Gbk("张伟"), "", "",
                                                       Gbk("5.Portal用户"), "Y", "", ""}));
        EXPECT_TRUE(dialogs.Shown().empty());

        // The service goes away: one error box, the row stays, the dialog goes on.
        EXPECT_EQ(portal.Stop(), 0);
        {
          toolkit::ScriptedModalRunner pickerRun;
          d.LookupRecipient();
          EXPECT_TRUE(pickerRun.Shown().empty());
        }
        EXPECT_EQ(dialogs.Shown().size(), 1u);
        if (!dialogs.Shown().empty()) {
          const std::string& text = dialogs.Shown()[0].Text;
          EXPECT_EQ(
              text.rfind(
                  "Call portal webservice error! " + portal.Address() + "/PORTAL.getAllUser: ", 0),
              0u)
              << text;
          EXPECT_NE(text.find("\n\rResult:"), std::string::npos) << text;
        }
        EXPECT_EQ(d.grReceive->Cells(0, 1), "0003");
        return PressOk(d);
      },
      "Y", portal.Address());
  EXPECT_NE(std::find(pickerUsers.begin(), pickerUsers.end(), "0001 " + Gbk("王建国")),
            pickerUsers.end());
  EXPECT_NE(std::find(pickerUsers.begin(), pickerUsers.end(), "DS " + Gbk("系统管理员")),
            pickerUsers.end());
  EXPECT_EQ(written,
            notifytest::Document(Gbk("<R1 ID=\"0003\" Name=\"张伟\" Type=\"5\" Msg=\"YNN\"/>")));
}

TEST_F(PortalRoad, UnknownUserIsRefusedByTheService) {
  portaltest::PortalProcess portal(QZLB27_PORTAL_PROGRAM, database_);
  owner->UserCode = "NOBODY";
  Edit(
      "",
      [&](TfrmNotify& d) {
        toolkit::ScriptedModalRunner pickerRun;
        d.grReceive->SetCol(0);
        d.LookupRecipient();
        EXPECT_TRUE(pickerRun.Shown().empty());
        return toolkit::mrCancel;
      },
      "Y", portal.Address());
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Text,
            "Call portal webservice error! \n\r" + Gbk("未知的用户或无权访问: NOBODY") +
                std::string(6, ' '));
}

}  // namespace
