// Component references: one component pointing at another that it does not own (a label's
// FocusControl, a lookup button's control, an edit's data source, a control's own partners).
//
// `ComponentRef<T>` holds such a pointer and forgets it when the component it points at is
// destroyed, by whoever destroys it (its owner, Free, a parent widget): from then on it reads
// null. The holder may also be told, to undo what the reference did (a label takes its
// accelerator back from a control that is gone). A reference is a member of the component that
// holds it; it cannot be copied.
//
// Published reference properties are declared with the toolkit's own classes, and the form
// loader resolves them by component name after the whole description was read:
//
//   Q_PROPERTY(toolkit::WinControl* FocusControl READ FocusControl WRITE SetFocusControl)
//   Q_PROPERTY(toolkit::Component* DataSource READ DataSource WRITE SetDataSource)
//
// Properties typed Persistent*, Component*, Control* or WinControl* (and pointers to classes
// that are Qt objects, such as toolkit::Label*) are object properties of toolkit/Properties.h:
// GetObjectProperty reads them and SetObjectProperty refuses an object of another class.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <functional>

#include "toolkit/Component.h"

namespace toolkit {

namespace detail {

// The part of a reference that does not depend on the class pointed at: it watches the Qt object
// of the component and runs the holder's notice once that object is destroyed.
class ReferenceWatch {
 public:
  ReferenceWatch() = default;
  ~ReferenceWatch();
  ReferenceWatch(const ReferenceWatch&) = delete;
  ReferenceWatch& operator=(const ReferenceWatch&) = delete;

  // Watches `target` (null: nothing) instead of what was watched before.
  void Watch(Persistent* target);
  // Whether the watched component still exists (false when nothing is watched).
  bool Alive() const { return !object_.isNull(); }
  void SetOnGone(std::function<void()> gone) { on_gone_ = std::move(gone); }

 private:
  void Release();
  QPointer<QObject> object_;
  QMetaObject::Connection connection_;
  std::function<void()> on_gone_;
};

}  // namespace detail

template <class T>
class ComponentRef {
 public:
  ComponentRef() = default;
  // `gone` runs after the component pointed at has been destroyed (the reference reads null by
  // then); it must not throw.
  explicit ComponentRef(std::function<void()> gone) { watch_.SetOnGone(std::move(gone)); }

  // The component, or null when none is set or it has been destroyed.
  T* Get() const { return watch_.Alive() ? target_ : nullptr; }
  operator T*() const { return Get(); }
  T* operator->() const { return Get(); }

  // Points at `target` (null: at nothing). The notice is not run for the component left.
  void Set(T* target) {
    target_ = target;
    watch_.Watch(target);
  }
  ComponentRef& operator=(T* target) {
    Set(target);
    return *this;
  }

 private:
  T* target_ = nullptr;
  detail::ReferenceWatch watch_;
};

}  // namespace toolkit
