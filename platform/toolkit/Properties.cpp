#include "toolkit/Properties.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QVariant>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "automation/Dispatch.h"
#include "os/AsciiCase.h"
#include "os/Blanks.h"
#include "toolkit/Control.h"
#include "toolkit/Graphics.h"
#include "toolkit/PropertyInfo.h"

namespace toolkit {
namespace {

using automation::Variant;

// A published property is one whose name starts with an upper-case letter: Qt's own properties
// ("text", "enabled") are never published.
bool IsPublished(const QMetaProperty& p) {
  const char* name = p.name();
  return name && os::IsAsciiUpper(name[0]);
}

// A gadget's properties are read and written on the part of the object that is of the gadget's
// class. The mixins form one chain of single inheritance from the polymorphic Persistent, so
// each part lies at the Persistent address today; the parts are still found by their class, so
// that a mixin given a second base one day cannot be read at a wrong address.
static_assert(std::is_polymorphic_v<Persistent>);
static_assert(std::is_base_of_v<Persistent, Component> && std::is_base_of_v<Component, Control> &&
              std::is_base_of_v<Control, WinControl>);
// Object-valued properties hold pointers to QObject-derived classes, and Qt reads such a pointer
// as a QObject pointer: the QObject part must come first in every class this layer reflects
// (moc requires it), which a polymorphic first base guarantees.
static_assert(std::is_polymorphic_v<QObject>);

// `owner` declares a property found among those of the object's own mixin meta-object
// (MixinMetaObject, which each mixin answers for itself), so the object is of the owner's class
// and the cast down the chain is sound.
void* GadgetOf(Persistent* object, const QMetaObject* owner) {
  if (owner == &Persistent::staticMetaObject) return object;
  if (owner == &Component::staticMetaObject) return static_cast<Component*>(object);
  if (owner == &Control::staticMetaObject) return static_cast<Control*>(object);
  if (owner == &WinControl::staticMetaObject) return static_cast<WinControl*>(object);
  return nullptr;  // a mixin this layer does not know
}

PropKind KindOf(const QMetaProperty& p);

// One property found on an object: declared by its class (object) or by a mixin (gadget).
struct Prop {
  QMetaProperty meta;
  QObject* object = nullptr;
  void* gadget = nullptr;
  PropKind kind = PropKind::None;

  bool Valid() const { return meta.isValid(); }
  QVariant Read() const { return gadget ? meta.readOnGadget(gadget) : meta.read(object); }
  void Write(const QVariant& value, std::string_view name) const {
    const bool ok = gadget ? meta.writeOnGadget(gadget, value) : meta.write(object, value);
    if (!ok) throw Error("Cannot write property " + std::string(name));
  }
};

// The published properties of one class, by name without regard to case: the answer of a scan
// of every property of the class (from the last declared to the first) and then of its mixin's,
// made once per class instead of once per name. A form description names a thousand properties
// while it is read.
struct ClassProperties {
  struct Found {
    QMetaProperty meta;
    bool mixin = false;
    PropKind kind = PropKind::None;
    // The class and mixin it was found for.
    const QMetaObject* objectMeta = nullptr;
    const QMetaObject* mixinMeta = nullptr;
  };
  ClassProperties(const QMetaObject* object, const QMetaObject* mixinMeta) {
    // The first name found wins: the class's own last declaration, then the mixin's.
    auto add = [&](const QMetaObject* meta, bool mixin) {
      for (int i = meta->propertyCount() - 1; i >= 0; --i) {
        const QMetaProperty p = meta->property(i);
        if (IsPublished(p))
          names.try_emplace(p.name(), Found{p, mixin, KindOf(p), object, mixinMeta});
      }
    };
    add(object, false);
    if (mixinMeta) add(mixinMeta, true);
  }

  std::unordered_map<std::string, Found, os::FoldedHash, os::FoldedEqual> names;
};

// The tables of the classes, each made on its first use and kept for the life of the process:
// meta-objects stay where they are (a plug-in that declares classes is never unloaded), and a
// table never changes once made, so every thread reads the same tables and a hint may point
// into them. A thread reaches the tables it has used, and the answers it keeps at hand, through
// one thread-local object, so that no lock is taken on the way; the lock guards the making.
using ClassKey = std::pair<const QMetaObject*, const QMetaObject*>;
struct ClassKeyHash {
  size_t operator()(const ClassKey& key) const noexcept {
    return std::hash<const void*>()(key.first) ^ (std::hash<const void*>()(key.second) << 1);
  }
};

const ClassProperties& SharedPropertiesOf(const ClassKey& key) {
  static std::mutex mutex;
  static auto* tables =
      new std::unordered_map<ClassKey, std::unique_ptr<const ClassProperties>, ClassKeyHash>();
  std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<const ClassProperties>& made = (*tables)[key];
  if (!made) made = std::make_unique<const ClassProperties>(key.first, key.second);
  return *made;
}

struct PropertyCache {
  std::unordered_map<ClassKey, const ClassProperties*, ClassKeyHash> tables;
  // The table asked for last: the properties of a window's controls come class after class.
  const QMetaObject* tableMeta = nullptr;
  const QMetaObject* tableMixin = nullptr;
  const ClassProperties* table = nullptr;
  // The last answer: a caller often asks for the kind of a property and then reads or writes
  // it. It stands for the same object of the same class and the same name only.
  Persistent* object = nullptr;
  QObject* qobject = nullptr;
  const QMetaObject* meta = nullptr;
  const QMetaObject* mixin = nullptr;
  std::string name;
  Prop prop;

  const ClassProperties& PropertiesOf(const QMetaObject* object, const QMetaObject* mixinMeta) {
    if (table && tableMeta == object && tableMixin == mixinMeta) return *table;
    const ClassProperties*& known = tables[{object, mixinMeta}];
    if (!known) known = &SharedPropertiesOf({object, mixinMeta});
    tableMeta = object;
    tableMixin = mixinMeta;
    table = known;
    return *table;
  }
};

PropertyCache& Cache() {
  thread_local PropertyCache cache;
  return cache;
}

Prop PropOf(const ClassProperties::Found* found, Persistent* object, QObject* qobject) {
  if (!found) return {};
  const QMetaProperty& p = found->meta;
  if (!found->mixin) return {p, qobject, nullptr, found->kind};
  void* gadget = GadgetOf(object, p.enclosingMetaObject());
  return gadget ? Prop{p, nullptr, gadget, found->kind} : Prop{};
}

const ClassProperties::Found* FindEntry(PropertyCache& cache, const QMetaObject* meta,
                                        const QMetaObject* mixin, std::string_view name) {
  const ClassProperties& table = cache.PropertiesOf(meta, mixin);
  const auto found = table.names.find(name);
  return found == table.names.end() ? nullptr : &found->second;
}

}  // namespace

struct PropertyHintAccess {
  static std::atomic<const void*>& Of(const PropertyHint& hint) { return hint.found_; }
};

namespace {

// The property `name` of the object; `hint`, when given, is the caller's for this name.
Prop FindProp(Persistent* object, std::string_view name, const PropertyHint* hint = nullptr) {
  name = os::TrimBlanks(name);
  if (!object || name.empty()) return {};
  QObject* qobject = object->Object();
  const QMetaObject* meta = qobject->metaObject();
  const QMetaObject* mixin = object->MixinMetaObject();
  PropertyCache& cache = Cache();
  if (cache.object == object && cache.qobject == qobject && cache.meta == meta &&
      cache.mixin == mixin && cache.name == name) {
    return cache.prop;
  }
  std::atomic<const void*>* slot = hint ? &PropertyHintAccess::Of(*hint) : nullptr;
  const auto* found = static_cast<const ClassProperties::Found*>(
      slot ? slot->load(std::memory_order_acquire) : nullptr);
  if (!found || found->objectMeta != meta || found->mixinMeta != mixin) {
    found = FindEntry(cache, meta, mixin, name);
    if (slot && found) slot->store(found, std::memory_order_release);
  }
  const Prop prop = PropOf(found, object, qobject);
  cache.object = object;
  cache.qobject = qobject;
  cache.meta = meta;
  cache.mixin = mixin;
  cache.name.assign(name);
  cache.prop = prop;
  return prop;
}

// Component references typed with the mixins (`toolkit::WinControl* FocusControl`): pointers to
// gadgets, which Qt cannot turn into QObject pointers. Each type knows how to read its pointer as
// the Persistent it is part of, and how to make one from a Persistent of its class.
struct ReferenceType {
  QMetaType type;
  Persistent* (*read)(const void* slot);
  // The value to write for `object`; false when the object is not of the referenced class.
  bool (*make)(Persistent* object, QVariant& value);
};

template <class T>
ReferenceType ReferenceTo() {
  return {QMetaType::fromType<T*>(),
          [](const void* slot) -> Persistent* { return *static_cast<T* const*>(slot); },
          [](Persistent* object, QVariant& value) {
            T* typed = dynamic_cast<T*>(object);
            if (object && !typed) return false;
            value = QVariant::fromValue(typed);
            return true;
          }};
}

const ReferenceType* FindReferenceType(QMetaType type) {
  if (!(type.flags() & QMetaType::PointerToGadget)) return nullptr;
  static const ReferenceType types[] = {ReferenceTo<Persistent>(), ReferenceTo<Component>(),
                                        ReferenceTo<Control>(), ReferenceTo<WinControl>()};
  for (const ReferenceType& t : types) {
    if (t.type == type) return &t;
  }
  return nullptr;
}

bool IsNameTableType(QMetaType type) {
  return type == QMetaType::fromType<TColor>() || type == QMetaType::fromType<TCursor>();
}

PropKind KindOf(const QMetaProperty& p) {
  const QMetaType type = p.metaType();
  if (detail::FindEventType(type)) return PropKind::Method;
  if (type == QMetaType::fromType<std::string>()) return PropKind::Text;
  if (IsNameTableType(type)) return PropKind::Integer;
  switch (type.id()) {
    case QMetaType::Bool:
      return PropKind::Enumeration;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Char:
      return PropKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
      return PropKind::Float;
    default:
      break;
  }
  if (p.isFlagType()) return PropKind::Set;
  if (p.isEnumType() || (type.flags() & QMetaType::IsEnumeration)) return PropKind::Enumeration;
  if (type.flags() & QMetaType::PointerToQObject) return PropKind::Object;
  if (FindReferenceType(type)) return PropKind::Object;
  return PropKind::Other;
}

QMetaEnum EnumOf(const QMetaProperty& p) {
  QMetaEnum e = p.enumerator();
  if (e.isValid()) return e;
  // An enumeration declared in another class: its meta-object is the one of its metatype.
  const QMetaType type = p.metaType();
  if (const QMetaObject* meta = type.metaObject()) {
    std::string_view name = type.name();
    if (size_t colon = name.rfind("::"); colon != std::string_view::npos) {
      name = name.substr(colon + 2);
    }
    const int index = meta->indexOfEnumerator(std::string(name).c_str());
    if (index >= 0) return meta->enumerator(index);
  }
  return {};
}

// Enumerations, sets and the integer types with name tables are stored as plain integers of the
// metatype's size.
bool IsRawOrdinal(QMetaType type) {
  return IsNameTableType(type) || (type.flags() & QMetaType::IsEnumeration) ||
         type.id() >= QMetaType::User;
}

int OrdinalOf(const Prop& prop, const QVariant& value) {
  const QMetaType type = prop.meta.metaType();
  if (type.id() == QMetaType::Bool) return value.toBool() ? 1 : 0;
  if (IsRawOrdinal(type) && type.sizeOf() <= static_cast<qsizetype>(sizeof(long long))) {
    long long raw = 0;
    std::memcpy(&raw, value.constData(), static_cast<size_t>(type.sizeOf()));
    switch (type.sizeOf()) {
      case 1:
        return static_cast<signed char>(raw);
      case 2:
        return static_cast<short>(raw);
      default:
        return static_cast<int>(raw);
    }
  }
  return value.toInt();
}

void WriteOrdinal(const Prop& prop, int ordinal, std::string_view name) {
  const QMetaType type = prop.meta.metaType();
  // An enumeration holds one of its values: any other number (from a description, a pack or a
  // host push) would leave the control with a value no code of its class expects.
  if (type.id() != QMetaType::Bool && prop.kind == PropKind::Enumeration) {
    const QMetaEnum e = EnumOf(prop.meta);
    if (e.isValid() && !e.isFlag() && e.valueToKey(ordinal) == nullptr) {
      throw Error("Invalid property value " + std::to_string(ordinal) + " for " +
                  std::string(name));
    }
  }
  if (type.id() == QMetaType::Bool) {
    prop.Write(QVariant(ordinal != 0), name);
  } else if (IsRawOrdinal(type) && type.sizeOf() <= static_cast<qsizetype>(sizeof(long long))) {
    QVariant value(type);
    const long long raw = ordinal;
    std::memcpy(value.data(), &raw, static_cast<size_t>(type.sizeOf()));
    prop.Write(value, name);
  } else {
    prop.Write(QVariant(ordinal), name);
  }
}

std::string EnumName(const Prop& prop, int ordinal) {
  if (prop.meta.metaType().id() == QMetaType::Bool) return ordinal ? "True" : "False";
  const QMetaEnum e = EnumOf(prop.meta);
  const char* key = e.isValid() ? e.valueToKey(ordinal) : nullptr;
  return key ? key : std::to_string(ordinal);
}

std::string SetText(const Prop& prop, int bits) {
  const QMetaEnum e = EnumOf(prop.meta);
  std::string text = "[";
  for (int i = 0; e.isValid() && i < e.keyCount(); ++i) {
    const int value = e.value(i);
    if (value != 0 && (bits & value) == value) {
      if (text.size() > 1) text += ',';
      text += e.key(i);
    }
  }
  return text + "]";
}

int EnumValue(const Prop& prop, std::string_view text, std::string_view name) {
  text = os::TrimBlanks(text);
  if (prop.meta.metaType().id() == QMetaType::Bool) {
    if (automation::SameName(text, "True")) return 1;
    if (automation::SameName(text, "False")) return 0;
  } else {
    const QMetaEnum e = EnumOf(prop.meta);
    for (int i = 0; e.isValid() && i < e.keyCount(); ++i) {
      if (automation::SameName(e.key(i), text)) return e.value(i);
    }
  }
  throw Error("Invalid property value " + std::string(text) + " for " + std::string(name));
}

int SetValue(const Prop& prop, std::string_view text, std::string_view name) {
  text = os::TrimBlanks(text);
  if (!text.empty() && text.front() == '[') text.remove_prefix(1);
  if (!text.empty() && text.back() == ']') text.remove_suffix(1);
  const QMetaEnum e = EnumOf(prop.meta);
  int bits = 0;
  while (!os::TrimBlanks(text).empty()) {
    const size_t comma = text.find(',');
    const std::string_view member = os::TrimBlanks(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    bool found = false;
    for (int i = 0; e.isValid() && i < e.keyCount(); ++i) {
      if (automation::SameName(e.key(i), member)) {
        bits |= e.value(i);
        found = true;
        break;
      }
    }
    if (!found) {
      throw Error("Invalid property element " + std::string(member) + " for " + std::string(name));
    }
  }
  return bits;
}

// An integer from a variant; texts may be written in hexadecimal with "$" ("$00AFFFFF").
int IntegerOf(const Variant& value) {
  if (value.IsText()) {
    const std::string text(os::TrimBlanks(value.AsAnsi()));
    if (text.size() > 1 && (text[0] == '$' || (text[0] == '-' && text[1] == '$'))) {
      const bool negative = text[0] == '-';
      const std::string digits = text.substr(negative ? 2 : 1);
      if (!digits.empty() && digits.size() <= 8 &&
          digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
        const auto bits = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
        // "$8000000F" is the bits of an integer (a system colour); "-$10" is minus the number
        // the digits write, which must fit: "-$80000000" is the smallest integer, "-$FFFFFFFF"
        // none. Negating in 64 bits keeps the smallest integer from overflowing.
        if (!negative) return static_cast<std::int32_t>(bits);
        const std::int64_t number = -static_cast<std::int64_t>(bits);
        if (number < std::numeric_limits<std::int32_t>::min()) {
          throw Error("Invalid property value " + text + ": out of the range of an integer");
        }
        return static_cast<std::int32_t>(number);
      }
    }
  }
  return value.AsInteger();
}

Persistent* ObjectOf(const Prop& prop) {
  const QVariant value = prop.Read();
  if (const ReferenceType* reference = FindReferenceType(value.metaType())) {
    return reference->read(value.constData());
  }
  if (!(value.metaType().flags() & QMetaType::PointerToQObject)) return nullptr;
  QObject* object = *static_cast<QObject* const*>(value.constData());
  return PersistentOf(object);
}

Method MethodOf(const Prop& prop) {
  const detail::EventTypeInfo* info = detail::FindEventType(prop.meta.metaType());
  if (!info) return {};
  const QVariant value = prop.Read();
  return info->get(value.constData());
}

}  // namespace

PropKind PropertyKind(Persistent* object, std::string_view name) {
  const Prop prop = FindProp(object, name);
  return prop.kind;
}

PropKind PropertyKind(Persistent* object, std::string_view name, const PropertyHint& hint) {
  return FindProp(object, name, &hint).kind;
}

bool HasProperty(Persistent* object, std::string_view name) {
  return FindProp(object, name).Valid();
}

std::vector<std::string> PropertyNames(Persistent* object) {
  std::vector<std::string> names;
  if (!object) return names;
  std::set<std::string, automation::NameLess> seen;
  auto add = [&](const QMetaObject* meta) {
    for (int i = 0; i < meta->propertyCount(); ++i) {
      const QMetaProperty p = meta->property(i);
      if (IsPublished(p) && seen.insert(p.name()).second) names.emplace_back(p.name());
    }
  };
  if (const QMetaObject* mixin = object->MixinMetaObject()) add(mixin);
  add(object->Object()->metaObject());
  return names;
}

std::string GetStrPropOf(Persistent* object, std::string_view name) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid() || prop.kind != PropKind::Text) return {};
  return prop.Read().value<std::string>();
}

void SetStrPropOf(Persistent* object, std::string_view name, std::string_view value) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid() || prop.kind != PropKind::Text) return;
  prop.Write(QVariant::fromValue(std::string(value)), name);
}

int GetOrdPropOf(Persistent* object, std::string_view name) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid()) return 0;
  switch (prop.kind) {
    case PropKind::Integer:
    case PropKind::Enumeration:
    case PropKind::Set:
      return OrdinalOf(prop, prop.Read());
    default:
      return 0;
  }
}

void SetOrdPropOf(Persistent* object, std::string_view name, int value) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid()) return;
  switch (prop.kind) {
    case PropKind::Integer:
    case PropKind::Enumeration:
    case PropKind::Set:
      WriteOrdinal(prop, value, name);
      break;
    default:
      break;
  }
}

std::string GetEnumPropOf(Persistent* object, std::string_view name) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid() || prop.kind != PropKind::Enumeration) return {};
  return EnumName(prop, OrdinalOf(prop, prop.Read()));
}

std::string EnumTypeName(Persistent* object, std::string_view name) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid() || prop.kind != PropKind::Enumeration) return {};
  if (const QMetaEnum e = EnumOf(prop.meta); e.isValid()) return e.enumName();
  std::string_view type = prop.meta.metaType().name();
  if (size_t colon = type.rfind("::"); colon != std::string_view::npos) {
    type.remove_prefix(colon + 2);
  }
  return std::string(type);
}

std::string GetSetPropOf(Persistent* object, std::string_view name) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid() || prop.kind != PropKind::Set) return {};
  return SetText(prop, OrdinalOf(prop, prop.Read()));
}

double GetFloatPropOf(Persistent* object, std::string_view name) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid() || prop.kind != PropKind::Float) return 0;
  return prop.Read().toDouble();
}

void SetFloatPropOf(Persistent* object, std::string_view name, double value) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid() || prop.kind != PropKind::Float) return;
  prop.Write(QVariant(value), name);
}

Method GetMethodPropOf(Persistent* object, std::string_view name) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid()) return {};
  return MethodOf(prop);
}

void SetMethodPropOf(Persistent* object, std::string_view name, const Method& method) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid()) return;
  const detail::EventTypeInfo* info = detail::FindEventType(prop.meta.metaType());
  if (!info) return;
  if (method.Code && method.Code->Signature() != info->signature) {
    throw Error("The handler " + method.Name() + " does not fit the event " + std::string(name));
  }
  QVariant value(prop.meta.metaType());
  info->set(value.data(), method);
  prop.Write(value, name);
}

Persistent* GetObjectProperty(Persistent* object, std::string_view name) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid() || prop.kind != PropKind::Object) return nullptr;
  return ObjectOf(prop);
}

void SetObjectProperty(Persistent* object, std::string_view name, Persistent* value) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid() || prop.kind != PropKind::Object) {
    throw Error("Unknown object property " + std::string(name));
  }
  if (const ReferenceType* reference = FindReferenceType(prop.meta.metaType())) {
    QVariant typed;
    if (!reference->make(value, typed)) {
      throw Error("Invalid property value " + value->ClassName() + " for " + std::string(name));
    }
    prop.Write(typed, name);
    return;
  }
  QObject* target = value ? value->Object() : nullptr;
  const QMetaObject* wanted = prop.meta.metaType().metaObject();
  if (target && wanted && !target->metaObject()->inherits(wanted)) {
    throw Error("Invalid property value " + value->ClassName() + " for " + std::string(name));
  }
  // Every class this layer reflects has its QObject part first, at the address of the object.
  prop.Write(QVariant(prop.meta.metaType(), &target), name);
}

Variant GetPropValue(Persistent* object, std::string_view name) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid()) return {};
  const QVariant value = prop.Read();
  switch (prop.kind) {
    case PropKind::Integer:
      return Variant(OrdinalOf(prop, value));
    case PropKind::Enumeration:
      if (prop.meta.metaType().id() == QMetaType::Bool) return Variant(value.toBool());
      return Variant(EnumName(prop, OrdinalOf(prop, value)));
    case PropKind::Set:
      return Variant(SetText(prop, OrdinalOf(prop, value)));
    case PropKind::Float:
      return Variant(value.toDouble());
    case PropKind::Text:
      return Variant(value.value<std::string>());
    default:
      return {};
  }
}

void SetPropValue(Persistent* object, std::string_view name, const Variant& value) {
  const Prop prop = FindProp(object, name);
  if (!prop.Valid()) return;
  switch (prop.kind) {
    case PropKind::Integer: {
      const QMetaType type = prop.meta.metaType();
      if (IsNameTableType(type) && value.IsText()) {
        const std::string text(os::TrimBlanks(value.AsAnsi()));
        std::optional<std::int32_t> named;
        if (type == QMetaType::fromType<TColor>()) {
          if (auto c = ColorFromName(text)) named = *c;
        } else if (auto c = CursorFromName(text)) {
          named = *c;
        }
        if (named) {
          WriteOrdinal(prop, *named, name);
          return;
        }
      }
      WriteOrdinal(prop, IntegerOf(value), name);
      return;
    }
    case PropKind::Enumeration:
      if (value.Type() == automation::VarType::Integer) {
        WriteOrdinal(prop, value.AsInteger(), name);
      } else {
        WriteOrdinal(prop, EnumValue(prop, value.AsAnsi(), name), name);
      }
      return;
    case PropKind::Set:
      if (value.Type() == automation::VarType::Integer) {
        WriteOrdinal(prop, value.AsInteger(), name);
      } else {
        WriteOrdinal(prop, SetValue(prop, value.AsAnsi(), name), name);
      }
      return;
    case PropKind::Float:
      prop.Write(QVariant(value.AsDouble()), name);
      return;
    case PropKind::Text:
      prop.Write(QVariant::fromValue(value.AsAnsi()), name);
      return;
    default:
      throw Error("Invalid property type for " + std::string(name));
  }
}

PropertyPathEnd WalkPropertyPath(Persistent* object, std::string_view path,
                                 PathEntryRule entryRule) {
  PropertyPathEnd end;
  for (size_t dot; (dot = path.find('.')) != std::string_view::npos;) {
    const std::string_view part = os::TrimBlanks(path.substr(0, dot));
    path.remove_prefix(dot + 1);
    end.part = part;
    const size_t underscore = entryRule ? part.find('_') : std::string_view::npos;
    if (underscore != std::string_view::npos) {
      const std::string_view digits = part.substr(underscore + 1);
      int index = -1;
      const auto [stop, error] =
          std::from_chars(digits.data(), digits.data() + digits.size(), index);
      Persistent* entry = nullptr;
      if (!digits.empty() && error == std::errc() && stop == digits.data() + digits.size() &&
          index >= 0) {
        entry = entryRule(object, part.substr(0, underscore), index);
      }
      if (!entry) {
        end.stop = PropertyPathEnd::Stop::NoEntry;
        return end;
      }
      object = entry;
    } else {
      const Prop prop = FindProp(object, part);
      if (!prop.Valid() || prop.kind != PropKind::Object) {
        end.stop = PropertyPathEnd::Stop::NotObjectProperty;
        return end;
      }
      object = ObjectOf(prop);
      if (!object) {
        end.stop = PropertyPathEnd::Stop::NoObject;
        return end;
      }
    }
    ++end.steps;
  }
  end.object = object;
  end.last = os::TrimBlanks(path);
  end.part = {};
  return end;
}

void SetPropertyPath(Persistent* object, std::string_view path, const Variant& value) {
  const PropertyPathEnd end = WalkPropertyPath(object, path);
  switch (end.stop) {
    case PropertyPathEnd::Stop::None:
      SetPropValue(end.object, end.last, value);
      return;
    case PropertyPathEnd::Stop::NoObject:
      throw Error("The property " + std::string(end.part) + " holds no object");
    default:
      throw Error("Unknown object property " + std::string(end.part));
  }
}

bool TrySetPropertyPath(Persistent* object, std::string_view path, const Variant& value) noexcept {
  try {
    SetPropertyPath(object, path, value);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace toolkit
