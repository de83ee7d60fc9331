/*
 * Reads window descriptions into a tree and applies that tree to a Form. A description is nested
 * "object" or "inherited" blocks that hold property assignments. Reader tokenizes the text and
 * parses it into ObjectNode, PropertyNode and Value. Loader walks the tree: it makes or finds each
 * component, sets properties in text order, and sends runs of bounds to the control as one change.
 * It holds back component references until the whole tree has been applied. InitializeForm loads
 * the embedded description of each class in the form's chain, base first, and caches it per class.
 * It then ends loading on every component, deepest first, and calls DoCreate; each failure throws
 * a FormDescriptionError that names the file, line and name.
 */
#include "toolkit/FormDescription.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "automation/Dispatch.h"
#include "os/AsciiCase.h"
#include "os/CodePage.h"
#include "toolkit/Classes.h"
#include "toolkit/Control.h"
#include "toolkit/Form.h"
#include "toolkit/Properties.h"

namespace toolkit {
namespace {

using automation::SameName;
using automation::Variant;

// ----- Reading the text into a tree -------------------------------------------------------------

// A number as written in a description: a decimal integer, "$" and up to eight hexadecimal digits
// (kept as text for the property machinery, which reads it as the bits of an integer), or a
// float with "." as its decimal point whatever the locale; a sign may lead. Anything else,
// trailing letters and integers beyond 32 bits included, is no number.
std::optional<Variant> NumberValue(std::string_view text) {
  // digits has the sign dropped and is used only for the shape checks; text keeps the sign for
  // from_chars and for the hex result.
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  if (digits.front() == '$') {
    digits.remove_prefix(1);
    // Eight hex digits are 32 bits, so "$123456789" with nine digits is refused, and so is a bare
    // "$".
    if (digits.empty() || digits.size() > 8 ||
        !std::all_of(digits.begin(), digits.end(), os::IsAsciiHexDigit))
      return std::nullopt;
    // The sign and the "$" stay in the string, so "-$FF" is passed on as the text "-$FF".
    return Variant(std::string(text));
  }
  // from_chars takes no "+" and never looks at the locale.
  const char* first = text.data() + (text.front() == '+' ? 1 : 0);
  const char* last = text.data() + text.size();
  // Without ".", "e" or "E" the text must be a whole int32. "99999999999" gives
  // result_out_of_range, and "12abc" stops at 'a' with end != last, so both are refused.
  if (text.find_first_of(".eE") == std::string_view::npos) {
    int32_t integer = 0;
    const auto [end, error] = std::from_chars(first, last, integer);
    if (error != std::errc() || end != last) return std::nullopt;
    return Variant(static_cast<int>(integer));
  }
  // The float path needs a digit right after any sign, so ".5" is refused. "1e999" overflows and
  // fails through the error or isfinite check; "2.5e1" gives 25.0.
  if (!os::IsAsciiDigit(digits.front())) return std::nullopt;
  double real = 0;
  const auto [end, error] = std::from_chars(first, last, real, std::chars_format::general);
  if (error != std::errc() || end != last || !std::isfinite(real)) return std::nullopt;
  return Variant(real);
}

enum class Tok { Ident, String, Number, Symbol, End };

struct Token {
  Tok kind = Tok::End;
  std::string text;
  int line = 0;
};

struct PropertyNode;

enum class ValueKind { Number, String, Ident, Set, List, Collection };

// kind chooses the field that holds the value. A Set is rebuilt as "[a,b]" with no spaces,
// whatever spacing the text used.
struct Value {
  ValueKind kind = ValueKind::Ident;
  int line = 0;
  std::string text;                              // Number, String (8-bit), Ident, Set "[a,b]"
  std::vector<std::string> lines;                // List
  std::vector<std::vector<PropertyNode>> items;  // Collection
};

// A property and its value, held in the node itself: a window's description is read through
// once for every window made from it, property after property, and what the loader reads of a
// property (its name, the hint, its value's kind and text) comes first.
struct PropertyNode {
  std::string path;
  // Where the property was found on the class of the last object it was set on.
  PropertyHint hint;
  int line = 0;
  Value value;
};

// One "object" or "inherited" block. inherited means the block names a component that already
// exists and does not make a new one.
struct ObjectNode {
  bool inherited = false;
  std::string name;
  std::string className;
  int line = 0;
  std::vector<PropertyNode> properties;
  std::vector<ObjectNode> children;
};

// A recursive-descent parser with one token of lookahead. The constructor reads the first token,
// so token_ always holds the token not yet consumed. text_ and file_ are not copies, so both must
// outlive the Reader.
class Reader {
 public:
  Reader(std::string_view text, const std::string& file) : text_(text), file_(file) { Next(); }

  // A description holds exactly one top-level object, and any token after its "end" is an error.
  ObjectNode ReadFile() {
    ObjectNode root = ReadObject();
    if (token_.kind != Tok::End) Fail(token_.line, token_.text, "text after the last \"end\"");
    return root;
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& name, const std::string& problem) const {
    throw FormDescriptionError(file_, line, name, problem);
  }

  bool IsWord(const char* word) const {
    return token_.kind == Tok::Ident && SameName(token_.text, word);
  }
  bool IsSymbol(char c) const {
    return token_.kind == Tok::Symbol && token_.text.size() == 1 && token_.text[0] == c;
  }
  void ExpectSymbol(char c) {
    if (!IsSymbol(c)) Fail(token_.line, token_.text, std::string("\"") + c + "\" expected");
    Next();
  }
  std::string ExpectIdent(const char* what) {
    if (token_.kind != Tok::Ident) Fail(token_.line, token_.text, std::string(what) + " expected");
    std::string text = token_.text;
    Next();
    return text;
  }

  ObjectNode ReadObject() {
    ObjectNode node;
    node.line = token_.line;
    if (IsWord("inherited")) {
      node.inherited = true;
    } else if (!IsWord("object")) {
      Fail(token_.line, token_.text, "\"object\" or \"inherited\" expected");
    }
    Next();
    node.name = ExpectIdent("a component name");
    ExpectSymbol(':');
    node.className = ExpectIdent("a class name");
    for (;;) {
      if (token_.kind == Tok::End) Fail(token_.line, node.name, "\"end\" missing");
      if (IsWord("end")) {
        Next();
        return node;
      }
      if (IsWord("object") || IsWord("inherited")) {
        node.children.push_back(ReadObject());
        continue;
      }
      node.properties.push_back(ReadProperty());
    }
  }

  // Parses "path = value". Both the property and its value take their line from the token where
  // each begins.
  PropertyNode ReadProperty() {
    PropertyNode prop;
    prop.line = token_.line;
    prop.path = ExpectIdent("a property name");
    ExpectSymbol('=');
    prop.value = ReadValue(prop.path);
    return prop;
  }

  // Chooses the value form from its first token. owner is the property path, so that errors inside
  // the value name the property.
  Value ReadValue(const std::string& owner) {
    Value value;
    value.line = token_.line;
    if (token_.kind == Tok::String) {
      value.kind = ValueKind::String;
      value.text = token_.text;
      Next();
      // "abc" + "def" continues a long text on the next line.
      while (IsSymbol('+')) {
        Next();
        if (token_.kind != Tok::String) Fail(token_.line, owner, "a text expected after \"+\"");
        value.text += token_.text;
        Next();
      }
    } else if (token_.kind == Tok::Number) {
      value.kind = ValueKind::Number;
      value.text = token_.text;
      Next();
    } else if (token_.kind == Tok::Ident) {
      value.kind = ValueKind::Ident;
      value.text = token_.text;
      Next();
    } else if (IsSymbol('[')) {
      Next();
      value.kind = ValueKind::Set;
      value.text = "[";
      // A size above 1 means a member is already in the text, so a comma is required before the
      // next one. "[ a , b ]" becomes "[a,b]" and "[]" stays "[]".
      while (!IsSymbol(']')) {
        if (value.text.size() > 1) ExpectSymbol(',');
        value.text += (value.text.size() > 1 ? "," : "") + ExpectIdent("a set member");
      }
      Next();
      value.text += "]";
    } else if (IsSymbol('(')) {
      Next();
      value.kind = ValueKind::List;
      // List entries are bare strings with no separators, one entry per string, up to ")".
      while (!IsSymbol(')')) {
        if (token_.kind != Tok::String) Fail(token_.line, owner, "a text or \")\" expected");
        value.lines.push_back(token_.text);
        Next();
      }
      Next();
    } else if (IsSymbol('<')) {
      Next();
      value.kind = ValueKind::Collection;
      // A collection is "<", any number of "item ... end" blocks of properties, then ">".
      while (!IsSymbol('>')) {
        if (!IsWord("item")) Fail(token_.line, owner, "\"item\" or \">\" expected");
        Next();
        std::vector<PropertyNode> item;
        while (!IsWord("end")) {
          if (token_.kind == Tok::End) Fail(token_.line, owner, "\"end\" of an item missing");
          item.push_back(ReadProperty());
        }
        Next();
        value.items.push_back(std::move(item));
      }
      Next();
    } else {
      Fail(token_.line, owner, "a value expected");
    }
    return value;
  }

  // The next token; comments run from "#" or "//" to the end of the line.
  void Next() {
    for (;;) {
      // line_ counts each newline skipped, so every token carries the line it starts on.
      while (pos_ < text_.size() && os::IsAsciiSpace(text_[pos_])) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ < text_.size() &&
          (text_[pos_] == '#' ||
           (text_[pos_] == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/'))) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        continue;
      }
      break;
    }
    // An End token carries the current line, so an error at the end of the text points at the last
    // line reached.
    token_ = Token{Tok::End, "", line_};
    if (pos_ >= text_.size()) return;
    const char c = text_[pos_];
    // Names are ASCII whatever the process locale says: a UTF-8 byte is never a letter here.
    auto identChar = [](char ch) {
      return os::IsAsciiLetter(ch) || os::IsAsciiDigit(ch) || ch == '_' || ch == '.';
    };
    // "." counts as part of a name after its first character, so "Font.Size" is a single Ident
    // token that is split later as a path.
    if (os::IsAsciiLetter(c) || c == '_') {
      const size_t start = pos_;
      while (pos_ < text_.size() && identChar(text_[pos_])) ++pos_;
      token_ = Token{Tok::Ident, std::string(text_.substr(start, pos_ - start)), line_};
      return;
    }
    // A sign starts a number only when a digit or "$" follows it. Otherwise "+" is a Symbol, which
    // joins strings.
    if (os::IsAsciiDigit(c) || c == '$' ||
        ((c == '-' || c == '+') && pos_ + 1 < text_.size() &&
         (os::IsAsciiDigit(text_[pos_ + 1]) || text_[pos_ + 1] == '$'))) {
      // The whole run of number-like characters is one token, so that "12abc" is read (and
      // refused) as what it is rather than as 12 followed by a name.
      const size_t start = pos_++;
      // "+" or "-" stays inside a number only right after "e" or "E", so "2.5e-3" is one token.
      while (pos_ < text_.size() &&
             (os::IsAsciiLetter(text_[pos_]) || os::IsAsciiDigit(text_[pos_]) ||
              text_[pos_] == '.' || text_[pos_] == '$' || text_[pos_] == '_' ||
              ((text_[pos_] == '-' || text_[pos_] == '+') &&
               (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E')))) {
        ++pos_;
      }
      token_ = Token{Tok::Number, std::string(text_.substr(start, pos_ - start)), line_};
      return;
    }
    if (c == '"') {
      ++pos_;
      std::string utf8;
      for (;;) {
        if (pos_ >= text_.size() || text_[pos_] == '\n') {
          Fail(line_, utf8, "unterminated text");
        }
        char ch = text_[pos_++];
        if (ch == '"') break;
        if (ch == '\\' && pos_ < text_.size()) {
          const char escaped = text_[pos_++];
          switch (escaped) {
            case 'n':
              ch = '\n';
              break;
            case 'r':
              ch = '\r';
              break;
            case 't':
              ch = '\t';
              break;
            default:
              ch = escaped;
              break;
          }
        }
        utf8 += ch;
      }
      // The program's texts are GBK.
      token_ = Token{Tok::String, os::WideToAnsi(os::Utf8ToWide(utf8), os::CP_GBK), line_};
      return;
    }
    // Any other single character becomes a Symbol token of length one.
    ++pos_;
    token_ = Token{Tok::Symbol, std::string(1, c), line_};
  }

  std::string_view text_;
  const std::string& file_;
  size_t pos_ = 0;
  int line_ = 1;
  Token token_;
};

// ----- Applying the tree to a window ------------------------------------------------------------

class Loader {
 public:
  Loader(Form* form, const std::string& file) : form_(form), file_(file) {}

  // The first description of a window must begin with "object" and a later one with "inherited",
  // and the class must be one the form inherits from. Only the first description sets the window's
  // name.
  void Load(const ObjectNode& root, bool isBase) {
    if (isBase && root.inherited) {
      Fail(root.line, root.name, "the first description of a window begins with \"object\"");
    }
    if (!isBase && !root.inherited) {
      Fail(root.line, root.name, "the description of a derived window begins with \"inherited\"");
    }
    if (!form_->InheritsFrom(root.className)) {
      Fail(root.line, root.className, "the window is not of this class");
    }
    if (isBase) Guard(root.line, root.name, [&] { form_->SetName(root.name); });
    Apply(form_, root);
    // References are resolved only after the whole tree is applied, so a property may name a
    // component declared later in the text. The window's own name resolves to the form, and "nil"
    // gives a null target.
    for (const Fixup& fixup : fixups_) {
      Persistent* target = nullptr;
      if (!SameName(fixup.component, "nil")) {
        target = SameName(fixup.component, form_->Name()) ? form_
                                                          : form_->FindComponent(fixup.component);
        if (!target) Fail(fixup.line, fixup.component, "unknown component");
      }
      Guard(fixup.line, fixup.property,
            [&] { SetObjectProperty(fixup.object, fixup.property, target); });
    }
  }

 private:
  // An object-valued property still to be set, held by the name of the component it refers to.
  struct Fixup {
    Persistent* object;
    std::string property;
    std::string component;
    int line;
  };

  [[noreturn]] void Fail(int line, const std::string& name, const std::string& problem) const {
    throw FormDescriptionError(file_, line, name, problem);
  }

  // Passes a FormDescriptionError through unchanged and turns any other std::exception into one
  // with this line and name. Exceptions of other types propagate as they are.
  template <class F>
  void Guard(int line, const std::string& name, F&& f) {
    try {
      f();
    } catch (const FormDescriptionError&) {
      throw;
    } catch (const std::exception& e) {
      Fail(line, name, e.what());
    }
  }

  // Properties are applied in text order, and a control's runs of bounds are sent as one change.
  // Children follow only after all of the parent's properties are set.
  void Apply(Component* component, const ObjectNode& node) {
    auto* control = MixinCast<Control>(component);
    const std::vector<PropertyNode>& properties = node.properties;
    for (size_t i = 0; i < properties.size();) {
      if (control) {
        if (const size_t next = ApplyBounds(control, properties, i); next != i) {
          i = next;
          continue;
        }
      }
      ApplyProperty(component, properties[i++]);
    }
    for (const ObjectNode& child : node.children) ApplyChild(component, child);
  }

  // Which of Left (0), Top (1), Width (2) and Height (3) a property path names; -1 for none.
  static int BoundIndex(std::string_view path) {
    switch (path.size()) {
      case 3:
        return SameName(path, "Top") ? 1 : -1;
      case 4:
        return SameName(path, "Left") ? 0 : -1;
      case 5:
        return SameName(path, "Width") ? 2 : -1;
      case 6:
        return SameName(path, "Height") ? 3 : -1;
      default:
        return -1;
    }
  }

  // Left, Top, Width and Height of a control written one after another (as a description
  // lists them) become one change of its bounds: each of them written alone sets the whole
  // bounds of the widget again. Answers where the run ends, `first` when there are not two.
  size_t ApplyBounds(Control* control, const std::vector<PropertyNode>& properties,
                     size_t first) {
    // Most properties are none of the four: told by their length before any comparison.
    if (BoundIndex(properties[first].path) < 0) return first;
    // The run starts from the current bounds, so a run of only some of the four keeps the others.
    // For example, Left=1 and Top=2 give SetBounds(1, 2, current width, current height).
    int bounds[] = {control->Left(), control->Top(), control->Width(), control->Height()};
    size_t end = first;
    for (; end < properties.size(); ++end) {
      const PropertyNode& prop = properties[end];
      const int index = BoundIndex(prop.path);
      if (index < 0) break;
      const Value& value = prop.value;
      if (value.kind != ValueKind::Number) break;
      int number = 0;
      const char* last = value.text.data() + value.text.size();
      const auto [stop, error] = std::from_chars(value.text.data(), last, number);
      if (error != std::errc() || stop != last) break;  // the usual way tells what is wrong
      bounds[index] = number;
    }
    // A lone bound goes through ApplyProperty. For "Left=1, Top=2, Width=12abc" the run is two
    // long: SetBounds(1, 2, …) runs, and then Width fails alone on its own line.
    if (end - first < 2) return first;
    const PropertyNode& at = properties[first];
    Guard(at.line, at.path, [&] { control->SetBounds(bounds[0], bounds[1], bounds[2], bounds[3]); });
    return end;
  }

  // An inherited child must already exist with a matching class. A new child needs a free name and
  // a registered class. It is made loading with the form as owner and, when the parent is
  // windowed, with the parent's widget, and then it is parented.
  void ApplyChild(Component* parent, const ObjectNode& node) {
    Component* component = form_->FindComponent(node.name);
    if (node.inherited) {
      if (!component) Fail(node.line, node.name, "unknown component");
      if (!component->InheritsFrom(node.className)) {
        Fail(node.line, node.className, "the component is not of this class");
      }
    } else {
      // The tests show that "b" followed by "B" fails here, on the line of "B".
      if (component) Fail(node.line, node.name, "a component of this name exists already");
      if (!IsComponentClass(node.className)) Fail(node.line, node.className, "unknown class");
      auto* container = MixinCast<WinControl>(parent);
      Guard(node.line, node.className, [&] {
        component = CreateLoadingComponent(node.className, form_,
                                           container ? container->Widget() : nullptr);
        component->SetName(node.name);
      });
      auto* control = MixinCast<Control>(component);
      // A component that is not a Control, or whose parent is not windowed, gets no parent
      // control.
      if (control && container) {
        Guard(node.line, node.name, [&] { control->SetParent(container); });
      }
    }
    Apply(component, node);
  }

  // Walks a dotted path to the object that holds its last property.
  Persistent* Holder(Persistent* object, const PropertyNode& prop, std::string& last) {
    const PropertyPathEnd end = WalkPropertyPath(object, prop.path);
    switch (end.stop) {
      case PropertyPathEnd::Stop::None:
        break;
      case PropertyPathEnd::Stop::NoObject:
        Fail(prop.line, std::string(end.part), "the property holds no object");
      default:
        Fail(prop.line, std::string(end.part), "unknown property");
    }
    last = std::string(end.last);
    return end.object;
  }

  // Handlers are looked up on the form by name, and object properties go to ApplyObjectValue.
  // Every other property gets a Variant that SetPropValue converts to the property's type.
  void ApplyProperty(Persistent* target, const PropertyNode& prop) {
    std::string name;
    Persistent* object = Holder(target, prop, name);
    const Value& value = prop.value;
    switch (PropertyKind(object, name, prop.hint)) {
      case PropKind::None:
        Fail(prop.line, prop.path, "unknown property");
      case PropKind::Method: {
        // A handler must be an identifier. "nil" leaves method empty, which clears the handler.
        if (value.kind != ValueKind::Ident) Fail(prop.line, prop.path, "a handler name expected");
        Method method;
        if (!SameName(value.text, "nil")) {
          method = FindMethod(form_, value.text);
          if (method.IsEmpty()) Fail(prop.line, value.text, "unknown handler");
        }
        Guard(prop.line, value.text, [&] { SetMethodPropOf(object, name, method); });
        return;
      }
      case PropKind::Object:
        ApplyObjectValue(object, name, prop, value);
        return;
      default:
        break;
    }
    // Numbers are checked here by NumberValue. Strings, identifiers and sets are passed on as text
    // for the property machinery to convert, and lists and collections are refused.
    Variant v;
    switch (value.kind) {
      case ValueKind::Number: {
        std::optional<Variant> number = NumberValue(value.text);
        if (!number) Fail(prop.line, prop.path, "invalid number " + value.text);
        v = std::move(*number);
        break;
      }
      case ValueKind::String:
      case ValueKind::Ident:
      case ValueKind::Set:
        v = Variant(value.text);
        break;
      default:
        Fail(prop.line, prop.path, "this property takes a single value");
    }
    Guard(prop.line, prop.path, [&] { SetPropValue(object, name, v); });
  }

  void ApplyObjectValue(Persistent* object, const std::string& name, const PropertyNode& prop,
                        const Value& value) {
    // An identifier becomes a deferred fixup, a list replaces the text lines of a Strings object,
    // and a collection is rebuilt item by item.
    switch (value.kind) {
      case ValueKind::Ident:
        fixups_.push_back(Fixup{object, name, value.text, prop.line});
        return;
      case ValueKind::List: {
        auto* strings = dynamic_cast<Strings*>(GetObjectProperty(object, name));
        if (!strings) Fail(prop.line, prop.path, "not a list of texts");
        strings->Assign(value.lines);
        return;
      }
      case ValueKind::Collection: {
        auto* collection = dynamic_cast<Collection*>(GetObjectProperty(object, name));
        if (!collection) Fail(prop.line, prop.path, "not a collection");
        // Clearing first makes the description's items replace any items already present instead
        // of adding to them.
        collection->Clear();
        for (const auto& item : value.items) {
          CollectionItem* entry = collection->Add();
          for (const PropertyNode& p : item) ApplyProperty(entry, p);
        }
        return;
      }
      default:
        Fail(prop.line, prop.path, "an object property takes a component name, a list or items");
    }
  }

  Form* form_;
  const std::string& file_;
  std::vector<Fixup> fixups_;
};

// Depth-first: owned components finish before their owner. Only components still loading are
// switched off and get Loaded, so a second call runs no Loaded twice.
void FinishLoading(Component* component) {
  for (Component* owned : component->ComponentList()) FinishLoading(owned);
  if (component->IsLoading()) {
    component->SetLoading(false);
    component->Loaded();
  }
}

}  // namespace

FormDescriptionError::FormDescriptionError(std::string file, int line, std::string name,
                                           const std::string& problem)
    : Error(file + ", line " + std::to_string(line) + ": " + problem + ": " + name),
      file_(std::move(file)),
      line_(line),
      name_(std::move(name)) {}

// Marks the form loading and applies one description given as text. EndFormLoading must follow to
// clear the loading state and run Loaded.
void LoadFormDescription(Form* form, std::string_view text, const std::string& fileName,
                         bool isBase) {
  form->SetLoading(true);
  const ObjectNode root = Reader(text, fileName).ReadFile();
  Loader(form, fileName).Load(root, isBase);
}

void EndFormLoading(Form* form) {
  FinishLoading(form);
}

// The path of a class's description in the Qt resources: ":/forms/<class>.form".
std::string FormDescriptionResource(std::string_view className) {
  return ":/forms/" + std::string(className) + ".form";
}

bool HasFormDescription(std::string_view className) {
  return QFile::exists(QString::fromStdString(FormDescriptionResource(className)));
}

namespace {

// The description of a class read from its resource, kept for the next window of the class:
// embedded descriptions do not change while the process runs. Null when the class has none (not
// kept: a library loaded later may bring it); a description that does not read raises each time.
std::shared_ptr<const ObjectNode> DescriptionOf(const std::string& className) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const ObjectNode>> read;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // A cached tree is returned without reading the resource again.
    if (auto it = read.find(className); it != read.end()) return it->second;
  }
  QFile file(QString::fromStdString(FormDescriptionResource(className)));
  // A class without a resource gets null, and nothing is stored for it.
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray text = file.readAll();
  auto root = std::make_shared<const ObjectNode>(
      Reader(std::string_view(text.constData(), static_cast<size_t>(text.size())),
             className + ".form")
          .ReadFile());
  // The lock is not held while reading, so two threads may both read a class; try_emplace keeps
  // the first tree stored, and both get that one.
  std::lock_guard<std::mutex> lock(mutex);
  return read.try_emplace(className, std::move(root)).first->second;
}

}  // namespace

void InitializeForm(Form* form) {
  std::vector<std::string> chain = form->ClassChain();
  // Reversed so that the first description loaded is the base class's, the one that must begin
  // with "object".
  std::reverse(chain.begin(), chain.end());
  form->SetLoading(true);
  bool first = true;
  // Classes without a description are skipped, and the first class that has one is loaded as the
  // base.
  for (const std::string& className : chain) {
    const std::shared_ptr<const ObjectNode> root = DescriptionOf(className);
    if (!root) continue;
    Loader(form, className + ".form").Load(*root, first);
    first = false;
  }
  // Loading ends before DoCreate, so OnCreate sees components that are already loaded; the tests
  // log "create" exactly once.
  EndFormLoading(form);
  form->DoCreate();
}

}  // namespace toolkit
