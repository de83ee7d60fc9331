/*
 * Builds message dialogs from a table of buttons and runs them, and modal forms, through
 * replaceable runners. CreateMessageDialog turns a set of button bits into DialogButtons in the
 * table's order. ShowMessageDialog hands the model to the installed DialogRunner or, when none is
 * installed, to one that shows a QMessageBox. Modal forms take the same route through ModalRunner.
 * The scripted runners install themselves when made, put the previous runner back when destroyed,
 * record what was shown and answer from queued answers or steps.
 */
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <cstdio>

#include "automation/Dispatch.h"
#include "os/CodePage.h"
#include "toolkit/Form.h"

namespace toolkit {
namespace {

// One row per dialog button kind: its name for FindButton, its shown caption and the modal result
// a click gives.
struct ButtonInfo {
  TMsgDlgBtn kind;
  const char* name;
  const char* caption;
  int result;
};

// In the order the buttons appear in a dialog.
const ButtonInfo kButtons[] = {
    {mbYes, "Yes", "&Yes", mrYes},
    {mbNo, "No", "&No", mrNo},
    {mbOK, "OK", "OK", mrOk},
    {mbCancel, "Cancel", "Cancel", mrCancel},
    {mbAbort, "Abort", "&Abort", mrAbort},
    {mbRetry, "Retry", "&Retry", mrRetry},
    {mbIgnore, "Ignore", "&Ignore", mrIgnore},
    {mbAll, "All", "&All", mrAll},
    {mbNoToAll, "NoToAll", "N&o to All", mrNoToAll},
    {mbYesToAll, "YesToAll", "Yes to &All", mrYesToAll},
    {mbHelp, "Help", "&Help", 0},
};

QString Decode(std::string_view text, int codePage) {
  return QString::fromStdU16String(os::AnsiToWide(text, codePage));
}

class QtDialogRunner : public DialogRunner {
 public:
  int Run(const MessageDialog& dialog) override {
    // All texts of the model are 8-bit and decoded with the code page of the dialog font's
    // charset.
    const int codePage = CharsetCodePage(dialog.Font.Charset);
    QMessageBox box;
    switch (dialog.Kind) {
      case mtWarning:
        box.setIcon(QMessageBox::Warning);
        break;
      case mtError:
        box.setIcon(QMessageBox::Critical);
        break;
      case mtInformation:
        box.setIcon(QMessageBox::Information);
        break;
      case mtConfirmation:
        box.setIcon(QMessageBox::Question);
        break;
      case mtCustom:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    box.setWindowTitle(Decode(dialog.Caption, codePage));
    box.setText(Decode(dialog.Text, codePage));
    Font font;
    font.SetName(dialog.Font.Name);
    font.SetCharset(dialog.Font.Charset);
    font.SetHeight(dialog.Font.Height);
    box.setFont(font.ToQFont());
    std::vector<std::pair<QAbstractButton*, int>> results;
    for (size_t i = 0; i < dialog.Buttons.size(); ++i) {
      const DialogButton& b = dialog.Buttons[i];
      // Every button takes AcceptRole; the answer is found from clickedButton rather than from the
      // role.
      QPushButton* button = box.addButton(Decode(b.Caption, codePage), QMessageBox::AcceptRole);
      results.emplace_back(button, b.ModalResult);
      if (static_cast<int>(i) == dialog.DefaultButton) box.setDefaultButton(button);
      // A later Cancel or No replaces an earlier one, so with Yes, No and Cancel, Esc answers
      // Cancel.
      if (b.Kind == mbCancel || b.Kind == mbNo) box.setEscapeButton(button);
    }
    box.exec();
    for (auto& [button, result] : results) {
      if (box.clickedButton() == button) return result;
    }
    // A box closed without any listed button being clicked answers mrCancel.
    return mrCancel;
  }
};

class QtModalRunner : public ModalRunner {
 public:
  int Run(Form& form) override {
    QEventLoop loop;
    // A form freed during its run ends the run; its result is taken while it still exists.
    QPointer<Form> alive(&form);
    // The end handler copies the form's result before quitting the loop, so the result survives
    // the form being freed.
    int result = mrNone;
    form.SetModalEndHandler([&loop, &result, &form] {
      result = form.ModalResult();
      loop.quit();
    });
    QObject::connect(&form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form.setWindowModality(Qt::ApplicationModal);
    form.Show();
    // The loop only runs if Show did not already end the modal run.
    if (form.ModalResult() == mrNone) loop.exec();
    // For a freed form, a run that ended without a result counts as mrCancel.
    if (!alive) return result == mrNone ? mrCancel : result;
    form.SetModalEndHandler({});
    // The window stays application-modal until ShowModal has hidden it: switched off while it is
    // still on the screen, Qt keeps it as the modal window and the windows behind it stay blocked
    // after it is gone.
    return form.ModalResult();
  }
};

DialogRunner* installed_dialog_runner = nullptr;
ModalRunner* installed_modal_runner = nullptr;

}  // namespace

const char* ButtonName(TMsgDlgBtn button) {
  // The table is indexed by the enum value, so its rows must stay in the order of TMsgDlgBtn.
  return kButtons[button].name;
}
int ButtonModalResult(TMsgDlgBtn button) {
  return kButtons[button].result;
}

DialogButton* MessageDialog::FindButton(std::string_view name) {
  for (DialogButton& b : Buttons) {
    if (automation::SameName(b.Name, name)) return &b;
  }
  return nullptr;
}

const DialogButton* MessageDialog::FindButton(std::string_view name) const {
  return const_cast<MessageDialog*>(this)->FindButton(name);
}

MessageDialog CreateMessageDialog(std::string text, TMsgDlgType kind, TMsgDlgButtons buttons) {
  static const char* const kCaptions[] = {"Warning", "Error", "Information", "Confirm", ""};
  MessageDialog dialog;
  dialog.Text = std::move(text);
  dialog.Kind = kind;
  // The captions are indexed by the dialog kind, so their order must match TMsgDlgType; the last
  // kind gets an empty caption.
  dialog.Caption = kCaptions[kind];
  for (const ButtonInfo& info : kButtons) {
    // Each kind is one bit of the set: mbOK alone is 1u << mbOK.
    if (buttons & (1u << info.kind)) {
      dialog.Buttons.push_back(DialogButton{info.kind, info.name, info.caption, info.result});
    }
  }
  return dialog;
}

DialogRunner& CurrentDialogRunner() {
  static QtDialogRunner qtRunner;
  // An installed runner wins; with none, the Qt runner made on the first call is used.
  return installed_dialog_runner ? *installed_dialog_runner : qtRunner;
}

ModalRunner& CurrentModalRunner() {
  static QtModalRunner qtRunner;
  return installed_modal_runner ? *installed_modal_runner : qtRunner;
}

DialogRunner* SetDialogRunner(DialogRunner* runner) {
  // The previous runner is returned so the caller can put it back; installing nullptr restores the
  // Qt default.
  DialogRunner* previous = installed_dialog_runner;
  installed_dialog_runner = runner;
  return previous;
}

ModalRunner* SetModalRunner(ModalRunner* runner) {
  ModalRunner* previous = installed_modal_runner;
  installed_modal_runner = runner;
  return previous;
}

int ShowMessageDialog(const MessageDialog& dialog) {
  return CurrentDialogRunner().Run(dialog);
}

int MessageDlg(std::string text, TMsgDlgType kind, TMsgDlgButtons buttons) {
  return ShowMessageDialog(CreateMessageDialog(std::move(text), kind, buttons));
}

void ShowMessage(std::string text) {
  MessageDlg(std::move(text), mtInformation, 1u << mbOK);
}

void HandleException(const std::exception& error) noexcept {
  // The function is noexcept, so a failure to show the dialog is caught here and both messages go
  // to stderr.
  try {
    ShowMessageDialog(CreateMessageDialog(error.what(), mtError, 1u << mbOK));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n%s\n", error.what(), e.what());
  } catch (...) {
    std::fprintf(stderr, "%s\n", error.what());
  }
}

// Installing in the constructor and restoring in the destructor means nested scripted runners must
// be destroyed in the reverse order of their creation.
ScriptedDialogRunner::ScriptedDialogRunner() : previous_(SetDialogRunner(this)) {}
ScriptedDialogRunner::~ScriptedDialogRunner() {
  SetDialogRunner(previous_);
}

int ScriptedDialogRunner::Run(const MessageDialog& dialog) {
  shown_.push_back(dialog);
  // With no queued answer, the dialog's default button answers; a default index outside the
  // buttons, such as -1, gives mrCancel.
  if (answers_.empty()) {
    const int index = dialog.DefaultButton;
    if (index >= 0 && index < static_cast<int>(dialog.Buttons.size())) {
      return dialog.Buttons[static_cast<size_t>(index)].ModalResult;
    }
    return mrCancel;
  }
  ScriptAnswer answer = answers_.front();
  answers_.pop_front();
  // An answer with no button name returns its result as is; a named button missing from the dialog
  // gives mrCancel.
  if (answer.button.empty()) return answer.result;
  const DialogButton* button = dialog.FindButton(answer.button);
  return button ? button->ModalResult : mrCancel;
}

ScriptedModalRunner::ScriptedModalRunner() : previous_(SetModalRunner(this)) {}
ScriptedModalRunner::~ScriptedModalRunner() {
  SetModalRunner(previous_);
}

int ScriptedModalRunner::Run(Form& form) {
  shown_.push_back(form.ClassName());
  if (steps_.empty()) {
    // With no step left, the form is closed as cancelled.
    form.SetModalResult(mrCancel);
    return mrCancel;
  }
  Step step = std::move(steps_.front());
  steps_.pop_front();
  QPointer<Form> alive(&form);
  const int result = step(form);
  if (!alive) return result == mrNone ? mrCancel : result;  // the step freed the form
  // A step that leaves the form's result unset has its own return value stored, with mrNone stored
  // as mrCancel.
  if (form.ModalResult() == mrNone) form.SetModalResult(result == mrNone ? mrCancel : result);
  return form.ModalResult();
}

}  // namespace toolkit
