// HostSession: loading the plug-in, driving its controller and printing what happened.
#include "HostSession.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <chrono>
#include <optional>
#include <thread>

#include "automation/ClassRegistry.h"
#include "os/CodePage.h"
#include "qzlb27/Controller.h"
#include "toolkit/Control.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Form.h"
#include "toolkit/Graphics.h"
#include "toolkit/Properties.h"
#include "toolkit/WindowPicture.h"

namespace hostapp {

using automation::Variant;

namespace {

const char* KindName(toolkit::TMsgDlgType kind) {
  switch (kind) {
    case toolkit::mtWarning:
      return "Warning";
    case toolkit::mtError:
      return "Error";
    case toolkit::mtInformation:
      return "Information";
    case toolkit::mtConfirmation:
      return "Confirmation";
    case toolkit::mtCustom:
      break;
  }
  return "Custom";
}

// Answers every message with its default button, telling the session what it showed.
class TPrintingDialogRunner : public toolkit::DialogRunner {
 public:
  explicit TPrintingDialogRunner(THostSession& session) : session_(session) {}
  int Run(const toolkit::MessageDialog& dialog) override {
    session_.Fact(std::string("Dialog=") + KindName(dialog.Kind) + ": " +
                  FactText(dialog.Text, toolkit::CharsetCodePage(dialog.Font.Charset)));
    if (dialog.Buttons.empty()) return toolkit::mrCancel;
    const size_t index = dialog.DefaultButton >= 0 &&
                                 static_cast<size_t>(dialog.DefaultButton) < dialog.Buttons.size()
                             ? static_cast<size_t>(dialog.DefaultButton)
                             : 0;
    session_.Fact("Button=" + dialog.Buttons[index].Name);
    return dialog.Buttons[index].ModalResult;
  }

 private:
  THostSession& session_;
};

// Answers every other modal window with Cancel: nobody is there to fill it in.
class TCancellingModalRunner : public toolkit::ModalRunner {
 public:
  explicit TCancellingModalRunner(THostSession& session) : session_(session) {}
  int Run(toolkit::Form& form) override {
    session_.Fact("Window=" + form.ClassName());
    return toolkit::mrCancel;
  }

 private:
  THostSession& session_;
};

// A headless session's answers to every dialog and modal window, installed for as long as the
// object lives: from before InitModule on, whose own messages (a job server that cannot be
// reached) would otherwise wait for a person who is not there.
class THeadlessRunners {
 public:
  explicit THeadlessRunners(THostSession& session)
      : dialogs_(session),
        modals_(session),
        previousDialogs_(toolkit::SetDialogRunner(&dialogs_)),
        previousModals_(toolkit::SetModalRunner(&modals_)) {}
  ~THeadlessRunners() {
    toolkit::SetDialogRunner(previousDialogs_);
    toolkit::SetModalRunner(previousModals_);
  }
  THeadlessRunners(const THeadlessRunners&) = delete;
  THeadlessRunners& operator=(const THeadlessRunners&) = delete;

 private:
  TPrintingDialogRunner dialogs_;
  TCancellingModalRunner modals_;
  toolkit::DialogRunner* previousDialogs_;
  toolkit::ModalRunner* previousModals_;
};

// A click of the left mouse button in the middle of the control, as a user makes it: the focus
// moves (exit checks run) and the control does what a click does to it.
void ClickWithMouse(toolkit::Control& control) {
  auto* widget = qobject_cast<QWidget*>(control.Object());
  if (widget == nullptr) return;
  const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
  const QPointF global = widget->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// The window of the controller, as the toolkit knows it.
toolkit::Form* WindowOf(TDLLBaseController* controller) {
  if (controller == nullptr) return nullptr;
  return dynamic_cast<toolkit::Form*>(
      toolkit::FindControl(static_cast<int>(controller->GetWindowHandle())));
}

std::string ResultTextOf(const Variant& value) {
  if (value.Type() == automation::VarType::WideString) return os::WideToUtf8(value.AsWide());
  if (value.Type() == automation::VarType::AnsiString) return FactText(value.AsAnsi(), os::CP_GBK);
  return FactText(automation::VarToStr(value), os::CP_GBK);
}

}  // namespace

std::string FactText(const std::string& text, int codePage) {
  std::string utf8 = os::WideToUtf8(os::AnsiToWide(text, codePage));
  std::string line;
  line.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r' || utf8[i] == '\n') {
      if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
      line += ' ';
    } else {
      line += utf8[i];
    }
  }
  return line;
}

std::string ModuleText(const std::string& utf8) {
  return os::WideToAnsi(os::Utf8ToWide(utf8), os::CP_GBK);
}

THostSession::THostSession(THostOptions options, bool headless, std::ostream& out,
                           std::ostream& err)
    : options_(std::move(options)), headless_(headless), out_(out), err_(err) {}

THostSession::~THostSession() {
  if (controller_ != nullptr) {
    // A window still open is destroyed first, and the host hears 0x130 while it goes.
    delete controller_;
    controller_ = nullptr;
  }
}

void THostSession::Fact(const std::string& line) {
  out_ << line << std::endl;
}

bool THostSession::Load() {
  std::string error;
  plugin_ = automation::DynamicLibrary::TryLoad(options_.Plugin, &error);
  if (!plugin_) {
    err_ << "qzlb27-host: the plug-in " << options_.Plugin << " cannot be loaded: " << error
         << "\n";
    return false;
  }
  auto entry = plugin_->EntryAs<TDLLBaseController*()>(qzlb27::GetControllerEntry);
  if (entry == nullptr) {
    err_ << "qzlb27-host: " << plugin_->FileName() << " exports no GetController\n";
    return false;
  }
  try {
    controller_ = entry();
  } catch (const std::exception& e) {
    err_ << "qzlb27-host: GetController failed: " << e.what() << "\n";
    return false;
  }
  if (controller_ == nullptr) {
    err_ << "qzlb27-host: GetController answered no controller\n";
    return false;
  }
  Fact("Plugin=" + plugin_->FileName());
  if (controller_->Release != nullptr) Fact(std::string("Release=") + controller_->Release);
  return true;
}

void THostSession::OnHostEvent(void* data, std::int32_t code, TDLLBaseController* /*sender*/) {
  auto* session = static_cast<THostSession*>(data);
  char text[32];
  std::snprintf(text, sizeof text, "Event=0x%X", static_cast<unsigned>(code));
  session->Fact(text);
  if (code == qzlb27::EventDestroyed) session->destroyed_ = true;
}

int THostSession::Run() {
  try {
    controller_->Manager = automation::CreateOleObject("OstrelWorkCenter.Manager");
    Fact("Manager=OstrelWorkCenter.Manager");
  } catch (const std::exception& e) {
    // The module still starts; without a manager it cannot check or look anything up.
    Fact(std::string("Manager=none: ") + FactText(e.what(), os::CP_GBK));
  }
  controller_->OnHostEvent = {&THostSession::OnHostEvent, this};
  const Variant params = automation::VarArrayOf(
      {Variant(ModuleText(options_.User)), Variant(ModuleText(options_.Company)),
       Variant(ModuleText(options_.Database)), Variant(0), Variant(std::string())});
  std::optional<THeadlessRunners> runners;
  if (headless_) runners.emplace(*this);
  int init = -1;
  try {
    init = controller_->InitModule(params);
  } catch (const std::exception& e) {
    err_ << "qzlb27-host: InitModule failed: " << e.what() << "\n";
    return kCannotRun;
  }
  Fact("InitModule=" + std::to_string(init));
  return headless_ ? RunHeadless() : RunInteractive();
}

int THostSession::RunHeadless() {
  // A failed initialisation has posted the window's close request: it goes first.
  toolkit::ProcessMessages();
  if (!controller_->CanUnload()) controller_->SetWindowVisible(-1);
  toolkit::ProcessMessages();
  const auto& pushes = options_.Pushes;
  const bool staged = !options_.Actions.empty() || !options_.Screenshot.empty();
  if (staged) {
    // As a user works: the values in, the options chosen, a look at the window, then the run.
    for (size_t i = 0; i < pushes.size() && !controller_->CanUnload(); ++i) {
      Push(pushes[i].first, pushes[i].second, 0);
    }
    if (!controller_->CanUnload()) DriveControls();
    if (!controller_->CanUnload() && !options_.Screenshot.empty()) SaveScreenshot();
    if (!controller_->CanUnload() && !pushes.empty() && options_.Mode != 0) {
      Push(pushes.back().first, pushes.back().second, options_.Mode);
    }
  } else {
    for (size_t i = 0; i < pushes.size() && !controller_->CanUnload(); ++i) {
      Push(pushes[i].first, pushes[i].second, i + 1 == pushes.size() ? options_.Mode : 0);
    }
  }
  Settle();
  // Nothing more will happen by itself: the user closes the window.
  if (!controller_->CanUnload()) controller_->FreeWindow();
  Settle();
  return Finish();
}

int THostSession::RunInteractive() {
  toolkit::ProcessMessages();
  if (!controller_->CanUnload()) {
    controller_->SetWindowVisible(-1);
    toolkit::ProcessMessages();
    DriveControls();
    if (!options_.Screenshot.empty()) SaveScreenshot();
  }
  // The user works in the window; the loop ends when it has been destroyed.
  while (!destroyed_ && !controller_->CanUnload()) {
    toolkit::ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Finish();
}

void THostSession::DriveControls() {
  for (const THostAction& action : options_.Actions) {
    toolkit::Form* window = WindowOf(controller_);
    if (window == nullptr) return;
    const std::string name = action.What == THostAction::Set
                                 ? action.Target.substr(0, action.Target.find('.'))
                                 : action.Target;
    auto* control = dynamic_cast<toolkit::Control*>(window->FindComponent(name));
    if (control == nullptr) {
      err_ << "qzlb27-host: the window has no control " << name << "\n";
      continue;
    }
    try {
      if (action.What == THostAction::Set) {
        Fact("Set=" + action.Target + "=" + action.Value);
        toolkit::SetPropertyPath(control, action.Target.substr(name.size() + 1),
                                 Variant(ModuleText(action.Value)));
      } else {
        Fact("Click=" + name);
        ClickWithMouse(*control);
      }
    } catch (const std::exception& e) {
      err_ << "qzlb27-host: " << action.Target << ": " << FactText(e.what(), os::CP_GBK) << "\n";
    }
    toolkit::ProcessMessages();
  }
}

int THostSession::Push(const std::string& name, const std::string& text, int mode) {
  // What the window reads is element 1: [run mode, [by name, [control name, text]]].
  const Variant values = automation::VarArrayOf(
      {Variant(false),
       automation::VarArrayOf(
           {Variant(mode),
            automation::VarArrayOf(
                {Variant(false), automation::VarArrayOf(
                                     {Variant(ModuleText(name)), Variant(ModuleText(text))})})})});
  const int result = controller_->PushValues(values);
  Fact("PushValues=" + std::to_string(result));
  toolkit::ProcessMessages();
  return result;
}

void THostSession::SaveScreenshot() {
  toolkit::Form* window = WindowOf(controller_);
  if (window == nullptr || !toolkit::SaveWindowPicture(window, options_.Screenshot)) {
    err_ << "qzlb27-host: no picture of the window was saved to " << options_.Screenshot << "\n";
    return;
  }
  Fact("Screenshot=" + options_.Screenshot);
}

void THostSession::Settle() {
  for (int round = 0; round < 20 && !controller_->CanUnload(); ++round) {
    toolkit::ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  toolkit::ProcessMessages();
}

int THostSession::Finish() {
  const int code = controller_->ResultCode;
  Fact("ResultCode=" + std::to_string(code));
  Fact("ResultText=" + ResultTextOf(controller_->ResultText));
  return code == qzlb27::JobSubmitted ? kJobSubmitted : kNoJob;
}

}  // namespace hostapp
