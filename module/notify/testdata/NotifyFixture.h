// The recipients dialog under test: an option window as its owner with a scripted lookup-window
// service, a client installation of its own, and scripted modal and dialog runners.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "ScriptedPartners.h"
#include "framework/BaseGene.h"
#include "localisation/testdata/TestInstallation.h"
#include "notify/PortalUser.h"
#include "notify/QrNotify.h"
#include "support/GbkText.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Memo.h"
#include "toolkit/StringGrid.h"

namespace notifytest {

inline const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";

// A receiver document of the given recipient elements.
inline std::string Document(const std::string& elements) {
  return kDeclaration + "<Root>" + elements + "</Root>";
}

class NotifyTest : public testing::Test {
 protected:
  explicit NotifyTest(const std::string& uiCodePage = "936", const std::string& acp = "936")
      : installation(uiCodePage, "936", acp) {}
  void SetUp() override {
    owner = toolkit::CreateForm<TfrmBaseGene>(nullptr);
    owner->UserCode = "DS";
    owner->CompanyCode = "DEMO";
    owner->LookupService = automation::Variant(lookup);
  }
  void TearDown() override { toolkit::Free(owner); }

  using Step = std::function<int(TfrmNotify&)>;
  // Runs EditNotifyReceivers; the dialog's modal run is `step`.
  std::string Edit(const std::string& receivers, const Step& step,
                   const std::string& portalStartup = "N", const std::string& portalService = "") {
    modal.Then([step](toolkit::Form& form) { return step(dynamic_cast<TfrmNotify&>(form)); });
    return EditNotifyReceivers(owner, receivers, portalStartup, portalService);
  }
  // The step that presses OK.
  static int PressOk(TfrmNotify& d) {
    d.BitBtn1->Click();
    return toolkit::mrOk;
  }
  // Shows the dialog in a modal step and puts the focus on the grid's current cell.
  static void ShowAndFocusGrid(TfrmNotify& d) {
    d.Show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.grReceive->SetFocus();
    toolkit::ProcessMessages();
  }
  // The cells of a data row.
  static std::vector<std::string> Row(TfrmNotify& d, int row) {
    std::vector<std::string> cells;
    for (int c = 0; c < d.grReceive->ColCount(); ++c) cells.push_back(d.grReceive->Cells(c, row));
    return cells;
  }

  TestInstallation installation;
  std::shared_ptr<scripted::Lookup> lookup = std::make_shared<scripted::Lookup>();
  TfrmBaseGene* owner = nullptr;
  toolkit::ScriptedModalRunner modal;
  toolkit::ScriptedDialogRunner dialogs;
};

}  // namespace notifytest
