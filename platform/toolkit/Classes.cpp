/*
 * Holds lists of 8-bit lines (Strings) and owned collections of items (Collection), each reporting
 * its changes through one hook. Strings::Changed either calls on_change_ at once or, between
 * BeginUpdate and the matching EndUpdate, records the change and reports it once at the outermost
 * EndUpdate. A Collection builds items with the factory it was given, owns them, and reports
 * ItemChanged on add, delete and clear; items report back through the collection pointer they
 * keep. IndexedEntry reaches an item by index in an object that is, or holds under a named
 * property, a collection.
 */
#include "toolkit/Classes.h"

#include <algorithm>

#include "automation/Dispatch.h"
#include "toolkit/Properties.h"

namespace toolkit {

Strings::Strings(QObject* parent) : QObject(parent) {}

// Out of range throws Error; SetStrings and Delete call At only for this check.
const std::string& Strings::At(int index) const {
  if (index < 0 || index >= Count()) {
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
  }
  return lines_[static_cast<size_t>(index)];
}

void Strings::SetStrings(int index, std::string line) {
  At(index);
  lines_[static_cast<size_t>(index)] = std::move(line);
  Changed();
}

int Strings::Add(std::string line) {
  // The line is copied rather than moved because the search below still needs it after Changed.
  // With sorted lines {"a","b"}, Add("a") leaves {"a","a","b"} and the search from the end returns
  // 1.
  lines_.push_back(line);
  Changed();
  // An owner that keeps its lines sorted (a sorted list or combo box) has moved the new line to
  // its place, after the lines that sort equal to it: the place is the last line equal to it.
  for (int i = Count() - 1; i >= 0; --i) {
    if (lines_[static_cast<size_t>(i)] == line) return i;
  }
  // Reached when no line equals the added one, for instance when the change handler removed it.
  return -1;
}

void Strings::Insert(int index, std::string line) {
  // Unlike At, index == Count is allowed and appends.
  if (index < 0 || index > Count()) {
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
  }
  lines_.insert(lines_.begin() + index, std::move(line));
  Changed();
}

void Strings::Delete(int index) {
  At(index);
  lines_.erase(lines_.begin() + index);
  Changed();
}

void Strings::Clear() {
  // Clearing an empty list reports no change.
  if (lines_.empty()) return;
  lines_.clear();
  Changed();
}

int Strings::IndexOf(std::string_view line) const {
  for (int i = 0; i < Count(); ++i) {
    // The match is whatever automation::SameName decides, not the byte equality Add uses, so the
    // two searches can pick different lines.
    if (automation::SameName(lines_[static_cast<size_t>(i)], line)) return i;
  }
  return -1;
}

void Strings::Assign(const std::vector<std::string>& lines) {
  lines_ = lines;
  Changed();
}

std::string Strings::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    // Every line ends in CRLF, the last one too; an empty list gives an empty text.
    text += "\r\n";
  }
  return text;
}

void Strings::SetText(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Splits at CR, LF or CRLF: "a\r\nb\n" gives {"a","b"} (a final line end adds no empty line),
  // while "a\n\nb" gives {"a","","b"}.
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  Assign(lines);
}

std::string Strings::CommaText() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) text += ',';
    const std::string& line = lines_[i];
    // A line is quoted when it is empty or holds a space, comma or double quote, and its double
    // quotes are doubled: {"a b","c"} gives "a b" in quotes, then ,c.
    if (line.find_first_of(" ,\"") == std::string::npos && !line.empty()) {
      text += line;
      continue;
    }
    text += '"';
    for (char c : line) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

void Strings::SetCommaText(std::string_view text) {
  std::vector<std::string> lines;
  size_t i = 0;
  // A space ends an unquoted item as a comma does, so a b gives {"a","b"}; a leading comma gives
  // an empty first line, a trailing comma adds no line, and an empty text gives none.
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::string line;
    // Inside quotes a doubled quote becomes one; after the closing quote everything up to the next
    // comma is dropped.
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            line += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        line += text[i++];
      }
      while (i < text.size() && text[i] != ',') ++i;
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != ' ') line += text[i++];
      while (i < text.size() && text[i] == ' ') ++i;
    }
    lines.push_back(std::move(line));
    if (i < text.size() && text[i] == ',') ++i;
  }
  Assign(lines);
}

void Strings::SetStringAt(int index, std::string line) {
  // A negative index is ignored; a larger one pads the list with empty lines, and the update
  // bracket turns the Adds and the set into a single change report.
  if (index < 0) return;
  BeginUpdate();
  while (Count() <= index) Add(std::string());
  SetStrings(index, std::move(line));
  EndUpdate();
}

void Strings::BeginUpdate() {
  ++updating_;
}

void Strings::EndUpdate() {
  // An EndUpdate with no matching BeginUpdate does nothing, and only the outermost one reports,
  // and only if a change came in between.
  if (updating_ > 0 && --updating_ == 0 && changed_while_updating_) {
    changed_while_updating_ = false;
    Changed();
  }
}

void Strings::Changed() {
  if (updating_ > 0) {
    changed_while_updating_ = true;
    return;
  }
  if (on_change_) on_change_();
}

CollectionItem::CollectionItem(Collection* collection)
    : QObject(nullptr), collection_(collection) {}

int CollectionItem::Index() const {
  // An item with no collection has index -1; otherwise this is a linear search of the collection.
  return collection_ ? collection_->IndexOf(this) : -1;
}

void CollectionItem::Changed() {
  if (collection_) collection_->ItemChanged();
}

Collection::Collection(ItemFactory makeItem, QObject* parent)
    : QObject(parent), make_item_(std::move(makeItem)) {}

Collection::~Collection() = default;

CollectionItem* Collection::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

CollectionItem* Collection::Add() {
  // The factory receives this collection, so the new item can report its changes back to it.
  items_.push_back(make_item_(this));
  ItemChanged();
  return items_.back().get();
}

void Collection::Delete(int index) {
  // Unlike Items, which returns null for a bad index, Delete throws.
  if (index < 0 || index >= Count()) {
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
  }
  items_.erase(items_.begin() + index);
  ItemChanged();
}

void Collection::Clear() {
  if (items_.empty()) return;
  items_.clear();
  ItemChanged();
}

int Collection::IndexOf(const CollectionItem* item) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[static_cast<size_t>(i)].get() == item) return i;
  }
  return -1;
}

Persistent* IndexedEntry(Persistent* object, std::string_view listName, int index) {
  if (!object) return nullptr;
  // An object that is itself a collection is indexed directly and listName is ignored; otherwise
  // the property named listName must hold a collection. Every other case, a bad index included,
  // gives null.
  if (auto* collection = dynamic_cast<Collection*>(object)) return collection->Items(index);
  if (auto* held = dynamic_cast<Collection*>(GetObjectProperty(object, listName))) {
    return held->Items(index);
  }
  return nullptr;
}

namespace {
// Runs the registrations once at static initialisation; the bool only gives the lambda something
// to initialise.
[[maybe_unused]] const bool class_names = [] {
  RegisterClassName("TStrings", &Strings::staticMetaObject);
  RegisterClassName("TCollectionItem", &CollectionItem::staticMetaObject);
  RegisterClassName("TCollection", &Collection::staticMetaObject);
  return true;
}();
}  // namespace

}  // namespace toolkit
