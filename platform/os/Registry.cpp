/*
 * Reads registry keys from the text store file. The file is cut into sections, and each section's
 * name is split into a root and a lowercased key path. Values of sections that name one key are
 * merged, and the first name wins. LoadStore keeps the parsed result in a static KeptFiles, so
 * each opening checks the file again but parses it only after a change. The first OpenReadOnly in
 * the process applies the store's ANSI code page once before reading its key. ReadACP reads
 * through ReadKey rather than OpenReadOnly, so applying the code page never reenters that
 * call_once.
 */
#include "os/Registry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "os/CodePage.h"
#include "os/KeptFiles.h"

namespace os {
namespace {

constexpr std::string_view kCodePageKey = "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";

// Only a regular file counts; a folder at the path or a failed stat gives false, so
// RegistryStorePath moves on to the system file.
bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "Software/QRN\Varnel\" → "Software\QRN\Varnel".
std::string NormalKeyPath(std::string_view path) {
  std::string result(path);
  for (char& c : result)
    if (c == '/') c = '\\';
  const size_t first = result.find_first_not_of('\\');
  // An empty path, or one made only of separators, becomes the empty path, which names the root's
  // own key.
  if (first == std::string::npos) return {};
  const size_t last = result.find_last_not_of('\\');
  // For "\Software\QRN\" first is 1 and last is 12, giving the 12 characters "Software\QRN".
  return result.substr(first, last - first + 1);
}

std::optional<RegistryRoot> RootFromName(std::string_view name) {
  struct {
    const char* full;
    const char* shortName;
    RegistryRoot root;
  } roots[] = {
      {"HKEY_CLASSES_ROOT", "HKCR", RegistryRoot::ClassesRoot},
      {"HKEY_CURRENT_USER", "HKCU", RegistryRoot::CurrentUser},
      {"HKEY_LOCAL_MACHINE", "HKLM", RegistryRoot::LocalMachine},
      {"HKEY_USERS", "HKU", RegistryRoot::Users},
  };
  // Root names match without regard to case, so "hklm" reads as LocalMachine; any other name
  // leaves the section to be skipped by Parse.
  for (const auto& r : roots)
    if (SameText(name, r.full) || SameText(name, r.shortName)) return r.root;
  return std::nullopt;
}

// The store as read: every key's values by root and key path, sections that name one key
// ("HKLM\X" and "HKEY_LOCAL_MACHINE\x/") merged in file order, the first occurrence of a value
// winning.
struct ParsedStore {
  std::map<std::pair<RegistryRoot, std::string>, std::vector<IniEntry>> keys;
};

// The store's text cut into one text per section, in file order (the INI reader itself joins
// the parts of a section that appears twice, which would put a later part before an earlier
// section of the same key under another spelling).
std::vector<std::string_view> SectionTexts(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 mark some editors add
  std::vector<std::string_view> parts;
  size_t start = std::string_view::npos;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t first = pos;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
    // A line opens a section when its first character after spaces and tabs is '['. Each part runs
    // from that line to the next such line, and text before the first section is dropped.
    if (first < text.size() && text[first] == '[') {
      if (start != std::string_view::npos) parts.push_back(text.substr(start, pos - start));
      start = pos;
    }
    const size_t end = text.find_first_of("\r\n", pos);
    // With "\r\n" a line ends at '\r', and the '\n' then reads as an empty line of its own, which
    // opens no section.
    pos = end == std::string_view::npos ? text.size() : end + 1;
  }
  if (start != std::string_view::npos) parts.push_back(text.substr(start));
  return parts;
}

std::shared_ptr<const ParsedStore> Parse(const std::string& bytes) {
  auto parsed = std::make_shared<ParsedStore>();
  for (std::string_view part : SectionTexts(bytes)) {
    const IniFile store = IniFile::FromText(part);
    const std::vector<std::string> names = store.ReadSections();
    // A part that yields no section is skipped.
    if (names.empty()) continue;
    const std::string& section = names.front();
    const std::string normal = NormalKeyPath(section);
    // The text before the first backslash is the root; "HKLM" with no backslash gives the empty
    // path, the root's own key.
    const size_t cut = normal.find('\\');
    std::optional<RegistryRoot> root = RootFromName(std::string_view(normal).substr(0, cut));
    if (!root) continue;
    // Lowercasing here and in ReadKey makes lookup blind to case, so "HKLM\software" and
    // "hklm\SOFTWARE" fill one entry.
    const std::string path = AsciiLowerCase(
        cut == std::string::npos ? std::string_view() : std::string_view(normal).substr(cut + 1));
    // operator[] creates the key even when its section has no values, so an empty section still
    // opens.
    std::vector<IniEntry>& values = parsed->keys[{*root, path}];
    for (IniEntry& entry : store.ReadSectionValues(section)) {
      bool known = false;
      // Names compare without regard to case, so of "Path" and "path" only the first in file order
      // is kept.
      for (const IniEntry& have : values) known = known || SameText(have.name, entry.name);
      if (!known) values.push_back(std::move(entry));
    }
  }
  return parsed;
}

// The store file, parsed once and kept while it stays the same (os/KeptFiles.h).
std::shared_ptr<const ParsedStore> LoadStore() {
  // A function-local static built on first use; the KeptFiles mutex guards its map when several
  // threads open keys.
  static KeptFiles<ParsedStore> kept(Parse);
  return kept.Get(RegistryStorePath());
}

// The key's values, without applying the code page (the code page itself is read this way).
std::optional<std::vector<IniEntry>> ReadKey(RegistryRoot root, std::string_view path) {
  const std::shared_ptr<const ParsedStore> store = LoadStore();
  if (!store) return std::nullopt;
  // The path is normalised exactly as Parse normalises section names, so both reach the same map
  // key.
  auto it = store->keys.find({root, AsciiLowerCase(NormalKeyPath(path))});
  if (it == store->keys.end()) return std::nullopt;
  // Returns a copy of the values, which the caller keeps even after the store is parsed again.
  return it->second;
}

std::optional<std::string> FindValue(const std::vector<IniEntry>& values, std::string_view name) {
  // The default value is stored under "@", so an empty name asks for it.
  if (name.empty()) name = "@";
  for (const IniEntry& entry : values)
    if (SameText(entry.name, name)) return entry.value;
  return std::nullopt;
}

int ReadACP() {
  std::optional<std::vector<IniEntry>> key = ReadKey(RegistryRoot::LocalMachine, kCodePageKey);
  // A missing key, or an absent or empty ACP value, falls back to CP_GBK.
  if (!key) return CP_GBK;
  std::optional<std::string> text = FindValue(*key, "ACP");
  if (!text || text->empty()) return CP_GBK;
  int value = 0;
  for (char c : *text) {
    // Any non-digit gives CP_GBK. Stopping once value passes 1000000 keeps value * 10 within int:
    // "99999999999" stops at its eighth digit, where value is 9999999.
    if (c < '0' || c > '9' || value > 1000000) return CP_GBK;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::once_flag g_codePageApplied;

}  // namespace

const char* RegistryRootName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::ClassesRoot:
      return "HKEY_CLASSES_ROOT";
    case RegistryRoot::CurrentUser:
      return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine:
      return "HKEY_LOCAL_MACHINE";
    case RegistryRoot::Users:
      return "HKEY_USERS";
  }
  // Reached only for a value outside the four enumerators.
  return "";
}

std::string RegistryStorePath() {
  // A non-empty QRN_REGISTRY wins even when its file is missing; the personal file is used only if
  // it exists as a regular file.
  if (const char* named = std::getenv("QRN_REGISTRY"); named && *named) return named;
  if (const char* home = std::getenv("HOME"); home && *home) {
    std::string personal = std::string(home) + "/.config/qrn/registry.ini";
    if (FileExists(personal)) return personal;
  }
  return "/etc/qrn/registry.ini";
}

std::optional<RegistryKey> RegistryKey::OpenReadOnly(RegistryRoot root, std::string_view path) {
  // call_once applies the code page before the first key is read, and other threads opening a key
  // wait until that is done.
  std::call_once(g_codePageApplied, ApplyStoreCodePage);
  std::optional<std::vector<IniEntry>> values = ReadKey(root, path);
  if (!values) return std::nullopt;
  return RegistryKey(std::move(*values));
}

bool RegistryKey::ValueExists(std::string_view name) const {
  return FindValue(values_, name).has_value();
}

std::optional<std::string> RegistryKey::ReadString(std::string_view name) const {
  return FindValue(values_, name);
}

std::string RegistryReadString(RegistryRoot root, std::string_view path, std::string_view name) {
  std::optional<RegistryKey> key = RegistryKey::OpenReadOnly(root, path);
  if (!key) return {};
  return key->ReadString(name).value_or(std::string());
}

int GetACP() {
  return ReadACP();
}

void ApplyStoreCodePage() {
  const int codePage = ReadACP();
  // A code page that IsKnownCodePage rejects is applied as CP_US, while GetACP still reports the
  // number as written.
  SetSystemCodePage(IsKnownCodePage(codePage) ? codePage : CP_US);
}

std::optional<RegisteredClass> FindRegisteredClass(std::string_view className) {
  if (className.empty()) return std::nullopt;
  std::optional<RegistryKey> key = RegistryKey::OpenReadOnly(RegistryRoot::ClassesRoot, className);
  if (!key) return std::nullopt;
  RegisteredClass found{key->ReadString("Library").value_or(""),
                        key->ReadString("Factory").value_or("")};
  // Both values must be present and non-empty; the library name is returned as written, with its
  // suffix untouched.
  if (found.library.empty() || found.factory.empty()) return std::nullopt;
  return found;
}

}  // namespace os
