#include "toolkit/Events.h"

#include <QMetaObject>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "automation/Dispatch.h"
#include "os/AsciiCase.h"

namespace toolkit {
namespace {

// Published handlers per class, by name. Every code ever published lives as long as the
// process, so a Method's code stays valid wherever it was saved: publishing a name again makes
// the new code the one found by name, and the old one keeps answering the handlers that hold it.
using HandlerTable = std::map<std::string, const HandlerCode*, automation::NameLess>;

std::map<const QMetaObject*, HandlerTable>& Published() {
  static std::map<const QMetaObject*, HandlerTable> tables;
  return tables;
}

// The handlers a class reaches (its own, then its ancestors'), by name without regard to case, made
// on the first look-up for the class and made again after a handler is published: a form
// description names a thousand handlers while it is read.
struct ReachableHandlers {
  unsigned generation = 0;
  std::unordered_map<std::string, const HandlerCode*, os::FoldedHash, os::FoldedEqual> byName;
};

unsigned& PublishedGeneration() {
  static unsigned generation = 1;
  return generation;
}

const ReachableHandlers& HandlersOf(const QMetaObject* meta) {
  static std::unordered_map<const QMetaObject*, ReachableHandlers> reachable;
  ReachableHandlers& handlers = reachable[meta];
  if (handlers.generation != PublishedGeneration()) {
    handlers.byName.clear();
    // The first class up the chain that publishes a name gives its handler.
    for (const QMetaObject* m = meta; m; m = m->superClass()) {
      auto table = Published().find(m);
      if (table == Published().end()) continue;
      for (const auto& [name, code] : table->second)
        handlers.byName.try_emplace(name, code);
    }
    handlers.generation = PublishedGeneration();
  }
  return handlers;
}

std::deque<std::unique_ptr<HandlerCode>>& AllCodes() {
  static std::deque<std::unique_ptr<HandlerCode>> codes;
  return codes;
}

std::map<int, detail::EventTypeInfo>& EventTypes() {
  static std::map<int, detail::EventTypeInfo> types;
  return types;
}

}  // namespace

HandlerCode::HandlerCode(std::string name, const QMetaObject* owner, std::type_index signature,
                         std::any invoker)
    : name_(std::move(name)), owner_(owner), signature_(signature), invoker_(std::move(invoker)) {}

std::string Method::Name() const {
  return Code ? Code->Name() : std::string();
}

namespace detail {

void RegisterEventType(QMetaType type, const EventTypeInfo& info) {
  EventTypes().emplace(type.id(), info);
}

const EventTypeInfo* FindEventType(QMetaType type) {
  auto& types = EventTypes();
  auto it = types.find(type.id());
  return it == types.end() ? nullptr : &it->second;
}

void ThrowSignatureMismatch(const Method& method) {
  throw Error("The handler " + method.Name() + " does not take the arguments of this event");
}

void ThrowWrongHandlerObject() {
  throw Error("The handler is bound to an object of another class");
}

const HandlerCode* PublishHandler(const QMetaObject* owner, std::string name,
                                  std::type_index signature, std::any invoker) {
  AllCodes().push_back(std::make_unique<HandlerCode>(name, owner, signature, std::move(invoker)));
  const HandlerCode* result = AllCodes().back().get();
  Published()[owner][name] = result;
  ++PublishedGeneration();
  return result;
}

}  // namespace detail

Method FindMethod(Component* object, std::string_view name) {
  if (!object || name.empty()) return {};
  const ReachableHandlers& handlers = HandlersOf(object->Object()->metaObject());
  const auto entry = handlers.byName.find(name);
  if (entry == handlers.byName.end()) return {};
  return Method{entry->second, object};
}

bool CallMethod(Component* object, std::string_view name, Component* sender) {
  Method method = FindMethod(object, name);
  if (method.IsEmpty()) return false;
  CallHandler(method, sender);
  return true;
}

}  // namespace toolkit
