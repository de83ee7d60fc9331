// The schedule option window by the keyboard: Tab goes round every control that takes the focus,
// whichever page shows and whether periodic runs are on or off.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>

#include "batch/BaseOpt.h"
#include "testdata/OptTestWindow.h"

namespace {

using opttest::BaseOptTest;
using opttest::TfrmOptTest;

std::string FocusName() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    if (auto* c = toolkit::ControlOf(w); c && !c->Name().empty()) return c->Name();
  }
  return "(none)";
}

// The names that have the focus as Tab is pressed `presses` times, the first one included.
std::vector<std::string> TabPath(int presses) {
  std::vector<std::string> path{FocusName()};
  for (int i = 0; i < presses; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    path.push_back(FocusName());
  }
  return path;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& n : names) text += n + " ";
  return text;
}

bool Has(const std::vector<std::string>& path, const std::string& name) {
  return std::find(path.begin(), path.end(), name) != path.end();
}

class BaseOptKeysTest : public BaseOptTest {
 protected:
  TfrmOptTest* ActiveWindow() {
    TfrmOptTest* w = ShownWindow();
    QApplication::setActiveWindow(w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    return w;
  }
};

// A radio group is one stop, and neither a disabled panel's lookup button nor a speed button
// (which Qt would move on from in its own chain of widgets) keeps the focus from the controls
// after it: the notice box, the page tabs and the scheme list are all reached.
TEST_F(BaseOptKeysTest, TabGoesRoundEveryControlOfThePage) {
  TfrmOptTest* w = ActiveWindow();
  w->pgOption->SetActivePage(w->tsOption2);
  w->rdoQueue->SetFocus();
  const auto path = TabPath(12);
  for (const char* name : {"chkNotify", "btnOk", "btnPeriod", "btnSpd", "lstCondition",
                           "pgOption", "edPrintDate", "btnPrintDate"}) {
    EXPECT_TRUE(Has(path, name)) << name << " in " << Joined(path);
  }
  EXPECT_FALSE(Has(path, "rdoRealTime")) << "only the checked radio button is a stop";
  EXPECT_FALSE(Has(path, "btnDate")) << "the lookup button of the disabled time panel";
  EXPECT_EQ(std::count(path.begin(), path.end(), "rdoQueue"), 2) << Joined(path);

  w->chkNotify->SetFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  ASSERT_TRUE(w->btnNotify->Enabled());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(FocusName(), "btnNotify") << "the recipients button once the notice is on";
}

TEST_F(BaseOptKeysTest, WithPeriodicRunsOnTabReachesTheSchemesAndThePages) {
  TfrmOptTest* w = ActiveWindow();
  w->SetRequiredFields("me01");
  w->me01->SetText("2024/05/17");
  PressPeriod(w);
  ASSERT_TRUE(w->btnPeriod->Down());
  w->pgOption->SetActivePageIndex(0);
  w->me01->SetFocus();
  const auto path = TabPath(14);
  for (const char* name : {"btnCancel", "btnPeriod", "btnSpd", "lstCondition", "pgOption"}) {
    EXPECT_TRUE(Has(path, name)) << name << " in " << Joined(path);
  }
  EXPECT_EQ(std::count(path.begin(), path.end(), "me01"), 2) << Joined(path);
}

}  // namespace
