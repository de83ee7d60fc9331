// The recipients dialog by the keyboard alone: the grid reached by Tab starts on the recipient
// column, F2 there picks the recipient as the cell's button does, and Tab leaves the grid again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "notify/QrNotify.h"
#include "testdata/NotifyFixture.h"

namespace {

using automation::VarArrayOf;
using notifytest::Document;
using notifytest::NotifyTest;

std::string FocusName() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    if (auto* c = toolkit::ControlOf(w); c && !c->Name().empty()) return c->Name();
  }
  return "(none)";
}

void TabUntil(const std::string& name) {
  for (int i = 0; i < 8 && FocusName() != name; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
}

TEST_F(NotifyTest, TheKeyboardPicksARecipientAndLeavesTheGrid) {
  lookup->lookupAnswer =
      VarArrayOf({VarArrayOf({"0003", Gbk("张伟"), "13812345603", "zhang.wei@demo"})});
  Edit(Document(""), [&](TfrmNotify& d) {
    d.Show();
    QApplication::setActiveWindow(&d);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    d.BitBtn1->SetFocus();
    TabUntil("grReceive");
    EXPECT_EQ(FocusName(), "grReceive");
    EXPECT_EQ(d.grReceive->Col(), 0) << "the grid starts on the recipient column";
    EXPECT_EQ(d.grReceive->Row(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    EXPECT_EQ(lookup->CountOf("F2GetData"), 1) << "F2 without a click in the grid";
    EXPECT_EQ(d.grReceive->Cells(0, 1), "0003");
    EXPECT_EQ(FocusName(), "grReceive");

    // Tab leaves the grid from its editor and from a cell without one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(FocusName(), "grReceive");
    d.grReceive->SetFocus();
    d.grReceive->SetCol(5);  // a check cell
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(FocusName(), "grReceive");
    d.grReceive->SetFocus();
    d.grReceive->SetCol(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(FocusName(), "grReceive") << "Shift+Tab";
    d.grReceive->SetFocus();
    d.grReceive->SetCol(2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(FocusName(), "grReceive") << "Ctrl+Tab";
    return toolkit::mrCancel;
  });
}

}  // namespace
