// The portal user picker and its dialog base: the grid, the selection on closing, OK, Cancel and
// the close box, the caption of the owner, the keys and requests of the dialog base and the text
// of its lookup combo boxes.
#include "notify/PortalUser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "controls/LookupRequest.h"
#include "localisation/testdata/TestInstallation.h"
#include "notify/QrNotify.h"
#include "support/GbkText.h"
#include "support/ModuleRelease.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Classes.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Edit.h"
#include "toolkit/Memo.h"
#include "toolkit/StringGrid.h"

namespace {

// A receiver document naming one user.
std::string SingleReceiverText() {
  // One recipient R1 with ID "0001", type "1" and only the first of the three message flags set.
  return "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"0001\" Name=\"\" Type=\"1\" "
         "Msg=\"YNN\"/></Root>";
}

using toolkit::Component;
using toolkit::Word;

// Three users; their names pass through Gbk like the texts the grid holds.
const std::vector<PortalUserPair> kUsers = {
    {"0001", Gbk("王建国")}, {"0002", Gbk("李秀英")}, {"0003", Gbk("张伟")}};

// Each test runs under an installation with UI code page "936"; `modal` plays the scripted steps
// queued with Then for the modal windows shown, in order.
class PickerTest : public testing::Test {
 protected:
  TestInstallation installation{"936"};
  toolkit::ScriptedModalRunner modal;
  toolkit::ScriptedDialogRunner dialogs;
};

TEST_F(PickerTest, RecipientsDialogAndPickerExistIn90Only) {
  // The same calls in each release: 9.0 runs the windows, 7.0 has neither and answers as if
  // they were cancelled.
  const std::string receivers = SingleReceiverText();
  // The same calls under both releases, so only the release decides whether windows appear.
  for (const TModuleRelease release : {TModuleRelease::Release90, TModuleRelease::Release70}) {
    TReleaseScope scope(release);
    const bool shown = release == TModuleRelease::Release90;
    toolkit::ScriptedModalRunner run;
    // The first answer goes to the recipients dialog, which returns the document unchanged on
    // Cancel. The second, OK, goes to the picker, whose cursor is still on row 1, hence "0001".
    run.ThenAnswer(toolkit::mrCancel);
    run.ThenAnswer(toolkit::mrOk);
    EXPECT_EQ(EditNotifyReceivers(nullptr, receivers, "", ""), receivers) << ReleaseName(release);
    const auto [chosen, pair] = PickPortalUser(nullptr, kUsers);
    EXPECT_EQ(chosen, shown) << ReleaseName(release);
    EXPECT_EQ(pair.first, shown ? "0001" : "") << ReleaseName(release);
    // Under 9.0 both windows ran; under 7.0 neither was shown.
    EXPECT_EQ(run.Shown().size(), shown ? 2u : 0u) << ReleaseName(release);
  }
}

TEST_F(PickerTest, TheGridAsDesigned) {
  modal.Then([](toolkit::Form& f) {
    auto& p = dynamic_cast<TfrmPortalUser&>(f);
    EXPECT_EQ(p.Width(), 359);
    EXPECT_EQ(p.Height(), 426);
    EXPECT_EQ(p.Caption(), Gbk("Portal 用户信息查询")) << "no owner: its own caption";
    toolkit::StringGrid* grid = p.grUser;
    EXPECT_EQ(grid->Cells(0, 0), Gbk("用户编号"));
    EXPECT_EQ(grid->Cells(1, 0), Gbk("用户名称"));
    EXPECT_EQ(grid->ColWidths(0), 154);
    EXPECT_EQ(grid->ColWidths(1), 143);
    EXPECT_TRUE(grid->Options() & toolkit::DrawGrid::goRowSelect);
    EXPECT_FALSE(grid->Options() & toolkit::DrawGrid::goEditing);
    // Three users: one header row and three data rows.
    EXPECT_EQ(grid->RowCount(), 4);
    for (int r = 1; r <= 3; ++r) {
      EXPECT_EQ(grid->Cells(0, r), kUsers[r - 1].first);
      EXPECT_EQ(grid->Cells(1, r), kUsers[r - 1].second);
    }
    EXPECT_TRUE(p.BitBtn1->Default());
    EXPECT_TRUE(p.BitBtn2->Cancel());
    EXPECT_EQ(p.Font()->Height(), -13);
    EXPECT_TRUE(p.KeyPreview());
    EXPECT_EQ(p.BorderStyle(), toolkit::Form::bsDialog);
    // Cancel ends the run; the result of PickPortalUser is not checked here.
    return toolkit::mrCancel;
  });
  PickPortalUser(nullptr, kUsers);
}

// Four ways to close: the two OK paths must return the current row, the other two nothing.
TEST_F(PickerTest, OkGivesTheCurrentRowCancelAndCloseBoxGiveNothing) {
  struct {
    const char* name;
    std::function<void(TfrmPortalUser&)> close;
    bool chosen;
  } cases[] = {
      {"OK", [](TfrmPortalUser& p) { p.BitBtn1->Click(); }, true},
      {"double click", [](TfrmPortalUser& p) { p.grUserDblClick(p.grUser); }, true},
      {"Cancel", [](TfrmPortalUser& p) { p.BitBtn2->Click(); }, false},
      {"close box", [](TfrmPortalUser& p) { p.Close(); }, false},
  };
  for (const auto& k : cases) {
    const TfrmPortalUser* seen = nullptr;
    PortalUserPair selection;
    modal.Then([&](toolkit::Form& f) {
      auto& p = dynamic_cast<TfrmPortalUser&>(f);
      // Row 3 is made current first, so the OK cases must return kUsers[2].
      p.grUser->SetRow(3);
      k.close(p);
      seen = &p;
      // The step reports whatever modal result the close action left on the form.
      return p.ModalResult();
    });
    const auto [chosen, pair] = PickPortalUser(nullptr, kUsers);
    EXPECT_EQ(chosen, k.chosen) << k.name;
    EXPECT_EQ(pair, k.chosen ? kUsers[2] : PortalUserPair()) << k.name;
    // Confirms the scripted step ran for every case.
    EXPECT_NE(seen, nullptr);
  }
}

TEST_F(PickerTest, SelectionIsTakenWheneverThePickerCloses) {
  // Created directly, not through PickPortalUser, so Selection can still be read after Cancel; it
  // is freed by hand at the end.
  auto* picker = toolkit::CreateForm<TfrmPortalUser>(nullptr);
  picker->SetUsers(kUsers);
  modal.Then([](toolkit::Form& f) {
    dynamic_cast<TfrmPortalUser&>(f).grUser->SetRow(2);
    return toolkit::mrCancel;
  });
  EXPECT_EQ(picker->ShowModal(), toolkit::mrCancel);
  // Cancel still recorded row 2, the second user.
  EXPECT_EQ(picker->Selection(), kUsers[1]);
  toolkit::Free(picker);
}

// An owner form's caption replaces the picker's design caption.
TEST_F(PickerTest, CaptionOfTheOwner) {
  toolkit::Form owner(nullptr);
  owner.SetCaption(Gbk("被通知人"));
  modal.Then([](toolkit::Form& f) {
    EXPECT_EQ(f.Caption(), Gbk("被通知人"));
    return toolkit::mrCancel;
  });
  PickPortalUser(&owner, kUsers);
}

// A dialog with an edit and a memo that records its three actions.
class TfrmKeyDialog : public TfrmQRDialog {
  Q_OBJECT
 public:
  using TfrmQRDialog::TfrmQRDialog;
  // The edit and memo are added at run time, edit first. The Enter check below relies on the memo
  // being the next control after the edit.
  void Loaded() override {
    TfrmQRDialog::Loaded();
    edit = new toolkit::Edit(this);
    edit->SetName("edCode");
    edit->SetParent(this);
    edit->SetBounds(10, 10, 100, 21);
    memo = new toolkit::Memo(this);
    memo->SetName("mmNote");
    memo->SetParent(this);
    memo->SetBounds(10, 40, 100, 60);
  }
  // Only F2Action calls the base, which focuses the control, so F3 and F4 are recorded without
  // moving the focus.
  void F2Action(Word Key, toolkit::Control* Control) override {
    actions.push_back({Key, Control});
    TfrmQRDialog::F2Action(Key, Control);
  }
  void F3Action(Word Key, toolkit::Control* Control) override { actions.push_back({Key, Control}); }
  void F4Action(Word Key, toolkit::Control* Control) override { actions.push_back({Key, Control}); }
  std::vector<std::pair<Word, toolkit::Control*>> actions;
  toolkit::Edit* edit = nullptr;
  toolkit::Memo* memo = nullptr;
};

TEST_F(PickerTest, DialogKeysAndRequestsCallTheActions) {
  auto* dialog = toolkit::CreateForm<TfrmKeyDialog>(nullptr);
  dialog->Show();
  QApplication::setActiveWindow(dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  dialog->edit->SetFocus();
  using P = std::pair<Word, toolkit::Control*>;
  // Keys go to the focused edit; key preview lets the dialog's FormKeyDown see them first.
  for (Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
    QTest::keyClick(QApplication::focusWidget(), key);
  EXPECT_EQ(dialog->actions, (std::vector<P>{{toolkit::VK_F2, dialog->edit},
                                             {toolkit::VK_F3, dialog->edit},
                                             {toolkit::VK_F4, dialog->edit}}));
  dialog->actions.clear();
  // Messages LookupRequest, +1 and +2 carry the memo as their control and must reach F2Action,
  // F3Action and F4Action in that order.
  for (unsigned offset = 0; offset < 3; ++offset)
    dialog->Perform(LookupRequest + offset, 0, toolkit::ControlParam(dialog->memo));
  EXPECT_EQ(dialog->actions, (std::vector<P>{{toolkit::VK_F2, dialog->memo},
                                             {toolkit::VK_F3, dialog->memo},
                                             {toolkit::VK_F4, dialog->memo}}));
  // The memo is active because the base F2Action focused it during the requests.
  EXPECT_EQ(dialog->ActiveControl(), static_cast<toolkit::WinControl*>(dialog->memo))
      << "F2Action focuses its control";

  // Enter moves on from an edit; in a memo it stays.
  dialog->edit->SetFocus();
  // Return in the edit is swallowed and the focus moves on to the memo.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(dialog->ActiveControl(), static_cast<toolkit::WinControl*>(dialog->memo));
  char enter = '\r';
  // A direct call while the memo is active returns early, leaving the key untouched.
  dialog->FormKeyPress(dialog, enter);
  EXPECT_EQ(enter, '\r') << "Enter in a memo is the memo's";
  EXPECT_EQ(dialog->ActiveControl(), static_cast<toolkit::WinControl*>(dialog->memo));
  toolkit::Free(dialog);
}

// A data-aware lookup combo box as the dialog base sees it: its data source, data field and the
// entries of its selected list.
class TwwDBLookupCombo : public toolkit::Edit {
  Q_OBJECT
  Q_PROPERTY(toolkit::NonVisualComponent* DataSource MEMBER source)
  Q_PROPERTY(std::string DataField MEMBER field)
  Q_PROPERTY(toolkit::Strings* Selected READ Selected)

 public:
  // The class name matches the dialog base's InheritsFrom check, and the properties let it reach
  // DataSource, DataField and Selected by name.
  explicit TwwDBLookupCombo(Component* owner) : toolkit::Edit(owner) {}
  toolkit::Strings* Selected() { return &selected; }
  toolkit::NonVisualComponent* source = nullptr;
  std::string field;
  toolkit::Strings selected;
};

// A data source whose DataSet property the dialog base reads; it must be non-null for a combo box
// to count as bound.
class TDataSourceStub : public toolkit::NonVisualComponent {
  Q_OBJECT
  Q_PROPERTY(toolkit::NonVisualComponent* DataSet MEMBER data)

 public:
  using toolkit::NonVisualComponent::NonVisualComponent;
  toolkit::NonVisualComponent* data = nullptr;
};

// Under the first installation the bound combo shows its entry's part before the first tab. Under
// the second its typed text stays, because the step is skipped when both conversion modes are 0.
TEST(QRDialog, LookupComboShowsItsSelectedEntryUnderConversion) {
  struct {
    const char* ui;
    const char* text;
  } cases[] = {{"950", "MA001"}, {"936", "typed"}};
  for (const auto& k : cases) {
    TestInstallation installation(k.ui);
    auto* dialog = toolkit::CreateForm<TfrmQRDialog>(nullptr);
    // Created before the combo boxes, so neither of them is the window's first component, which
    // the step skips.
    auto* dataSet = new toolkit::NonVisualComponent(dialog);
    auto* source = new TDataSourceStub(dialog);
    source->data = dataSet;
    auto* combo = new TwwDBLookupCombo(dialog);
    combo->SetParent(dialog);
    combo->source = source;
    combo->field = "MA001";
    // Entry "MA001\t10\tUser" cut at its first tab gives "MA001".
    combo->selected.Add("MA001\t10\tUser");
    combo->SetText("typed");
    // No data source, so this combo box is passed over and keeps "kept" under every installation.
    auto* unbound = new TwwDBLookupCombo(dialog);
    unbound->SetParent(dialog);
    unbound->selected.Add("MA002\t10\tName");
    unbound->SetText("kept");
    // Showing the dialog runs FormShow and with it the combo box step.
    dialog->Show();
    EXPECT_EQ(combo->Text(), k.text) << k.ui;
    EXPECT_EQ(unbound->Text(), "kept") << "no data source";
    toolkit::Free(dialog);
  }
}

}  // namespace

#include "PortalUser_test.moc"
