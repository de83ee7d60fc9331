/*
 * Queues `call` on the target's QObject with a queued invocation. A null target or an empty call
 * is dropped.
 */
#include "toolkit/PostCall.h"

#include <QMetaObject>
#include <utility>

namespace toolkit {

void PostCall(Persistent* target, std::function<void()> call) {
  if (!target || !call) return;
  QMetaObject::invokeMethod(
      target->Object(), [call = std::move(call)] { call(); }, Qt::QueuedConnection);
}

}  // namespace toolkit
