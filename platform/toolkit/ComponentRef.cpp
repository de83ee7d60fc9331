#include "toolkit/ComponentRef.h"

#include <QObject>

namespace toolkit::detail {

ReferenceWatch::~ReferenceWatch() {
  Release();
}

void ReferenceWatch::Release() {
  if (connection_) QObject::disconnect(connection_);
  connection_ = {};
  object_.clear();
}

void ReferenceWatch::Watch(Persistent* target) {
  QObject* object = target ? target->Object() : nullptr;
  if (object == object_.data() && (object == nullptr || connection_)) return;
  Release();
  if (!object) return;
  object_ = object;
  connection_ = QObject::connect(object, &QObject::destroyed, [this] {
    // The Qt object goes last: the component around it is gone already.
    connection_ = {};
    object_.clear();
    if (!on_gone_) return;
    try {
      on_gone_();
    } catch (...) {
      // A notice runs inside the destruction of another component: nothing may leave it.
    }
  });
}

}  // namespace toolkit::detail
