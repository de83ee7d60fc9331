// Messages: sent requests (Perform, SendMessage) handled before the sender continues, and posted
// ones (PostMessage) handled from the event queue after the current handler has returned.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "toolkit/Control.h"

namespace toolkit {
namespace {

// A queued window message.
class MessageEvent : public QEvent {
 public:
  static QEvent::Type EventType() {
    static const int type = QEvent::registerEventType();
    return static_cast<QEvent::Type>(type);
  }
  explicit MessageEvent(const Message& message) : QEvent(EventType()), message_(message) {}
  Message& Get() { return message_; }

 private:
  Message message_;
};

}  // namespace

std::intptr_t Control::Perform(unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
  Message message{msg, wParam, lParam, 0};
  WndProc(message);
  return message.Result;
}

void Control::WndProc(Message&) {}

bool Control::MessageArrived(QEvent* event) {
  if (event->type() != MessageEvent::EventType()) return false;
  Message& message = static_cast<MessageEvent*>(event)->Get();
  Dispatch([&] { WndProc(message); });
  return true;
}

std::intptr_t SendMessage(int handle, unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
  Control* control = FindControl(handle);
  return control ? control->Perform(msg, wParam, lParam) : 0;
}

bool PostMessage(int handle, unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
  Control* control = FindControl(handle);
  if (!control) return false;
  // Queued for the control's widget: a control destroyed before it is handled takes the message
  // with it.
  QCoreApplication::postEvent(control->Widget(), new MessageEvent(Message{msg, wParam, lParam, 0}));
  return true;
}

void ProcessMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace toolkit
