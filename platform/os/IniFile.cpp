/*
 * Parses private-profile text into sections kept in file order, each holding its entries in
 * first-seen order, and answers lookups by linear, case-blind search. The constructor reads the
 * file's bytes and FromText takes text already in memory; both mark the object as existing and run
 * Parse once, and after that the object is only read. Shared and SharedAt go through one
 * process-wide KeptFiles cache whose loader parses with FromText. A null result from the cache
 * becomes a single shared empty object, so callers never get a null pointer.
 */
#include "os/IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "os/Blanks.h"
#include "os/KeptFiles.h"

namespace os {
namespace {

// Strips one pair of quotes only when the value has at least two characters and both ends carry
// the same quote mark. For example, "" becomes empty, while "abc keeps its lone quote.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The files read through Shared, and the empty object a missing file gives.
KeptFiles<IniFile>& Kept() {
  // The cache is made on first use as a function-local static, whose initialization the language
  // makes thread-safe. Its loader turns the file's bytes into a parsed object.
  static KeptFiles<IniFile> kept([](const std::string& bytes) {
    return std::make_shared<const IniFile>(IniFile::FromText(bytes));
  });
  return kept;
}

std::shared_ptr<const IniFile> OrEmpty(std::shared_ptr<const IniFile> file) {
  // A file that cannot be opened reads as empty: the one with no name.
  static const auto missing = std::make_shared<const IniFile>(std::string());
  return file ? file : missing;
}

}  // namespace

IniFile::IniFile(const std::string& fileName) {
  std::optional<std::string> bytes = ReadFileBytes(fileName);
  if (!bytes) return;
  exists_ = true;
  Parse(*bytes);
}

IniFile IniFile::FromText(std::string_view text) {
  IniFile file;
  file.exists_ = true;
  file.Parse(text);
  return file;
}

std::shared_ptr<const IniFile> IniFile::Shared(const std::string& fileName) {
  return OrEmpty(Kept().Get(fileName));
}

std::shared_ptr<const IniFile> IniFile::SharedAt(const std::string& fileName,
                                                 const FileStamp& stamp, const timespec& takenAt) {
  return OrEmpty(Kept().GetAt(fileName, stamp, takenAt));
}

void IniFile::Parse(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 mark some editors add
  // current stays null until the first section header, so key lines before any header are dropped
  // at the check below.
  Section* current = nullptr;
  while (!text.empty()) {
    // A line ends at LF, CR LF or a lone CR.
    const size_t end = text.find_first_of("\r\n");
    std::string_view line = TrimBlanks(text.substr(0, end));
    // next steps past the line end: one byte for LF or a lone CR, two for CR LF. Worked example:
    // in "a\r\r\nb" the first CR ends line a on its own, and the second CR takes its LF along,
    // giving one empty line that is then skipped.
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && next < text.size() &&
        text[next] == '\n')
      ++next;
    text.remove_prefix(next);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // A header without a closing ] takes the rest of the line as its name.
      const size_t close = line.find(']');
      std::string_view name =
          TrimBlanks(close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1));
      // A repeated header, compared without regard to case, reopens the earlier section. Its keys
      // therefore join the first part, and the section keeps the name's first spelling.
      current = nullptr;
      for (Section& section : sections_)
        if (SameText(section.name, name)) current = &section;
      if (!current) {
        sections_.push_back(Section{std::string(name), {}});
        current = &sections_.back();
      }
      continue;
    }
    const size_t equals = line.find('=');
    // find returns the first =, so any later = signs stay in the value.
    if (!current || equals == std::string_view::npos) continue;
    std::string_view name = TrimBlanks(line.substr(0, equals));
    std::string_view value = Unquote(TrimBlanks(line.substr(equals + 1)));
    // A key already present in the section keeps its first value and the later line is dropped,
    // which is how the first-occurrence rule holds.
    bool known = false;
    for (const IniEntry& entry : current->entries)
      if (SameText(entry.name, name)) known = true;
    if (!known) current->entries.push_back(IniEntry{std::string(name), std::string(value)});
  }
}

// This is a linear case-blind scan. Parse has already merged repeated headers, so the first match
// is the only one.
const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  for (const Section& section : sections_)
    if (SameText(section.name, name)) return &section;
  return nullptr;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  const Section* found = FindSection(section);
  if (!found) return std::nullopt;
  for (const IniEntry& entry : found->entries)
    if (SameText(entry.name, key)) return entry.value;
  return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  std::optional<std::string> value = Find(section, key);
  return value ? *value : std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  std::optional<std::string> value = Find(section, key);
  // Blanks were already trimmed at parse time. The value may have an optional sign, then 0x, 0X or
  // $ for hexadecimal, then only digits of that base; anything else returns the default.
  if (!value || value->empty()) return defaultValue;
  std::string_view text = *value;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with("$")) {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return defaultValue;
  long long result = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f')
      digit = AsciiLower(c) - 'a' + 10;
    else
      return defaultValue;
    result = result * base + digit;
    // The magnitude may reach INT_MAX + 1 so that -2147483648 can parse, and checking after every
    // digit keeps result far from long long overflow. Example: 99999999999 passes 2147483648 at
    // its tenth digit and returns the default.
    if (result > static_cast<long long>(INT_MAX) + 1) return defaultValue;
  }
  if (negative) result = -result;
  // A positive 2147483648 passes the check in the loop but fails here, so it returns the default.
  if (result > INT_MAX || result < INT_MIN) return defaultValue;
  return static_cast<int>(result);
}

bool IniFile::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Find(section, key).has_value();
}

std::vector<std::string> IniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const Section& section : sections_) names.push_back(section.name);
  return names;
}

std::vector<IniEntry> IniFile::ReadSectionValues(std::string_view section) const {
  const Section* found = FindSection(section);
  return found ? found->entries : std::vector<IniEntry>{};
}

}  // namespace os
