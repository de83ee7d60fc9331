#include "toolkit/Component.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "automation/Dispatch.h"
#include "os/AsciiCase.h"

namespace toolkit {
namespace {

struct ClassEntry {
  std::string name;
  const QMetaObject* meta = nullptr;
  ComponentFactory make;
};

struct ClassTables {
  // By the class name (names are compared without regard to case).
  std::unordered_map<std::string, ClassEntry, os::FoldedHash, os::FoldedEqual> byName;
  std::map<const QMetaObject*, std::string> byMeta;
  // Counts the registrations: a registration may name a class anew, so what was taken from the
  // tables before is read again.
  std::atomic<unsigned> generation{0};
};

// Set by CreateLoadingComponent for the constructor of the component it makes.
thread_local bool born_loading = false;
// The same for its Qt base (BornParentWidget); the component part takes it back, so that nothing
// the constructor makes afterwards is born there.
thread_local QWidget* born_parent = nullptr;

ClassTables& Classes() {
  static ClassTables tables;
  return tables;
}

// Qt's own classes end the class chain of a component.
bool IsQtClass(const QMetaObject* meta) {
  const char* name = meta->className();
  return name[0] == 'Q' && std::string_view(name).find("::") == std::string_view::npos;
}

// The registered name of the class, or its C++ name without the namespace; a view into the
// class tables or the meta-object, which stay for the life of the process.
std::string_view ClassNameView(const QMetaObject* meta) {
  auto& byMeta = Classes().byMeta;
  if (auto it = byMeta.find(meta); it != byMeta.end()) return it->second;
  std::string_view name = meta->className();
  if (size_t colon = name.rfind("::"); colon != std::string_view::npos) {
    name = name.substr(colon + 2);
  }
  return name;
}

std::string NameOfClass(const QMetaObject* meta) {
  return std::string(ClassNameView(meta));
}

// The names of a meta-object's class and its ancestors, up to Qt's own classes (`toQt`) or to the
// end of the chain, kept per meta-object and thread: while a window is made its components are
// asked many times whether they inherit from a class of some name.
const std::vector<std::string_view>& NameChain(const QMetaObject* meta, bool toQt) {
  thread_local std::unordered_map<const QMetaObject*, std::vector<std::string_view>> chains[2];
  thread_local unsigned generation = 0;
  const unsigned now = Classes().generation.load(std::memory_order_acquire);
  if (generation != now) {
    for (auto& kept : chains) kept.clear();
    generation = now;
  }
  auto [it, added] = chains[toQt].try_emplace(meta);
  if (added) {
    for (const QMetaObject* m = meta; m && !(toQt && IsQtClass(m)); m = m->superClass())
      it->second.push_back(ClassNameView(m));
  }
  return it->second;
}

}  // namespace

Persistent::~Persistent() = default;

std::string Persistent::ClassName() const {
  return NameOfClass(Object()->metaObject());
}

std::vector<std::string> Persistent::ClassChain() const {
  std::vector<std::string> chain;
  for (const QMetaObject* meta = Object()->metaObject(); meta && !IsQtClass(meta);
       meta = meta->superClass()) {
    chain.push_back(NameOfClass(meta));
  }
  return chain;
}

bool Persistent::InheritsFrom(std::string_view className) const {
  // The chains of the class asked last are kept at hand: a window asks each of its components
  // in turn whether it is of one class or another.
  struct Last {
    const QMetaObject* meta = nullptr;
    const QMetaObject* mixin = nullptr;
    unsigned generation = 0;
    const std::vector<std::string_view>* chain = nullptr;
    const std::vector<std::string_view>* mixinChain = nullptr;
  };
  thread_local Last last;
  const QMetaObject* meta = Object()->metaObject();
  const QMetaObject* mixin = MixinMetaObject();
  const unsigned now = Classes().generation.load(std::memory_order_acquire);
  if (!last.chain || last.meta != meta || last.mixin != mixin || last.generation != now) {
    // NameChain keeps its chains until the next registration (the generation changes then).
    last.chain = &NameChain(meta, true);
    last.mixinChain = mixin ? &NameChain(mixin, false) : nullptr;
    last.meta = meta;
    last.mixin = mixin;
    last.generation = now;
  }
  // The classes of ClassChain, then the mixins', compared where they are kept.
  auto in = [className](const std::vector<std::string_view>& chain) {
    for (std::string_view name : chain)
      if (name.size() == className.size() && automation::SameName(name, className)) return true;
    return false;
  };
  return in(*last.chain) || (last.mixinChain && in(*last.mixinChain));
}

Component::Component(Component* owner) {
  // Only the component the loader asked for: the ones its constructor makes start as usual.
  if (std::exchange(born_loading, false)) state_ |= static_cast<int>(ComponentState::Loading);
  born_parent = nullptr;
  if (owner) owner->InsertComponent(this);
}

Component::~Component() {
  BeginDestroy();
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void Component::BeginDestroy() {
  state_ |= static_cast<int>(ComponentState::Destroying);
}

void Component::SetName(std::string name) {
  if (name == name_) return;
  if (owner_ && !name.empty()) {
    Component* other = owner_->FindComponent(name);
    if (other && other != this) throw Error("A component named " + name + " already exists");
  }
  if (owner_) owner_->ForgetName(this);
  name_ = std::move(name);
  if (owner_) owner_->KeepName(this);
  Object()->setObjectName(QString::fromLatin1(name_.data(), static_cast<int>(name_.size())));
}

Component* Component::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) {
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
  }
  return components_[static_cast<size_t>(index)];
}

Component* Component::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

void Component::KeepName(Component* component) {
  // The first owned component of a name is the one found (the order of creation), as a search
  // of the list would find it.
  if (!component->name_.empty())
    by_name_.try_emplace(component->name_, component);
}

void Component::ForgetName(Component* component) {
  if (component->name_.empty()) return;
  const auto it = by_name_.find(component->name_);
  if (it == by_name_.end() || it->second != component) return;
  by_name_.erase(it);
  // Another component of the same name (one moved here from another owner) is found now.
  for (Component* c : components_) {
    if (c != component && automation::SameName(c->name_, component->name_)) {
      KeepName(c);
      break;
    }
  }
}

void Component::InsertComponent(Component* component) {
  if (!component || component->owner_ == this) return;
  if (component->owner_) component->owner_->RemoveComponent(component);
  component->owner_ = this;
  components_.push_back(component);
  KeepName(component);
}

void Component::RemoveComponent(Component* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it == components_.end()) return;
  components_.erase(it);
  ForgetName(component);
  component->owner_ = nullptr;
}

void Component::DestroyComponents() {
  // Each destruction takes the component (and whatever it destroys with it) off the list.
  while (!components_.empty()) {
    Component* last = components_.back();
    components_.pop_back();
    ForgetName(last);
    last->owner_ = nullptr;
    Free(last);
  }
}

void Component::SetLoading(bool loading) {
  if (loading) {
    state_ |= static_cast<int>(ComponentState::Loading);
  } else {
    state_ &= ~static_cast<int>(ComponentState::Loading);
  }
}

NonVisualComponent::NonVisualComponent(Component* owner) : QObject(nullptr), Component(owner) {}

void Free(Component* component) {
  if (!component) return;
  if (!component->IsDestroying()) {
    component->BeginDestroy();
    component->BeforeDestruction();
  }
  delete component;
}

Component* ComponentOf(QObject* object) {
  return dynamic_cast<Component*>(object);
}
Persistent* PersistentOf(QObject* object) {
  return dynamic_cast<Persistent*>(object);
}

void RegisterComponentClass(std::string className, const QMetaObject* meta, ComponentFactory make) {
  auto& tables = Classes();
  tables.byMeta[meta] = className;
  // A class registered anew under another spelling takes the entry, with the new name.
  tables.byName.erase(className);
  tables.byName.emplace(className, ClassEntry{className, meta, std::move(make)});
  tables.generation.fetch_add(1, std::memory_order_release);
}

void RegisterClassName(std::string className, const QMetaObject* meta) {
  auto& tables = Classes();
  tables.byMeta[meta] = std::move(className);
  tables.generation.fetch_add(1, std::memory_order_release);
}

bool IsComponentClass(std::string_view className) {
  return Classes().byName.find(className) != Classes().byName.end();
}

namespace {
const ComponentFactory& FactoryOf(std::string_view className) {
  auto& byName = Classes().byName;
  auto it = byName.find(className);
  if (it == byName.end() || !it->second.make) {
    throw Error("Class " + std::string(className) + " not found");
  }
  return it->second.make;
}
}  // namespace

QWidget* BornParentWidget() {
  return std::exchange(born_parent, nullptr);
}

Component* CreateComponent(std::string_view className, Component* owner) {
  return FactoryOf(className)(owner);
}

Component* CreateLoadingComponent(std::string_view className, Component* owner,
                                  QWidget* parentWidget) {
  const ComponentFactory& make = FactoryOf(className);
  born_loading = true;
  born_parent = parentWidget;
  Component* component = nullptr;
  try {
    component = make(owner);
  } catch (...) {
    born_loading = false;
    born_parent = nullptr;
    throw;
  }
  born_loading = false;
  born_parent = nullptr;
  component->SetLoading(true);
  return component;
}

namespace {
// The mixins answer to the names the module knows them by.
[[maybe_unused]] const bool mixin_names = [] {
  RegisterClassName("TPersistent", &Persistent::staticMetaObject);
  RegisterClassName("TComponent", &Component::staticMetaObject);
  RegisterClassName("TComponent", &NonVisualComponent::staticMetaObject);
  return true;
}();
}  // namespace

}  // namespace toolkit
