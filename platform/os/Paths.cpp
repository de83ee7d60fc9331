/*
 * Turns backslash paths into slash form and builds on that conversion to make library file names,
 * test for absolute paths, add trailing slashes and join a folder to a name.
 */
#include "os/Paths.h"

#include <algorithm>

#include "os/AsciiCase.h"

namespace os {

std::string NativePath(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

std::string LibraryFileName(std::string_view name) {
  std::string path = NativePath(name);
  const size_t slash = path.rfind('/');
  const size_t stemStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // A dot at or before stemStart, as in a dotted folder name or ".hidden", is not a suffix;
  // "lib\Report.DLL" gives "lib/Report.so" and "lib/Report" gives "lib/Report.so".
  if (dot != std::string::npos && dot > stemStart) {
    const std::string_view suffix = std::string_view(path).substr(dot);
    if (SameText(suffix, ".dll") || SameText(suffix, ".so")) path.erase(dot);
  }
  return path + ".so";
}

bool IsAbsolutePath(std::string_view path) {
  // Two leading backslashes count as absolute, and so does a drive letter with a colon such as
  // "c:", even with no slash after it.
  if (path.starts_with("/") || path.starts_with("\\\\")) return true;
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string IncludeTrailingSlash(std::string_view folder) {
  std::string result = NativePath(folder);
  if (!result.empty() && result.back() != '/') result += '/';
  return result;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string result = NativePath(folder);
  std::string tail = NativePath(name);
  // An empty folder returns the name as given, leading slashes included.
  if (result.empty()) return tail;
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  const size_t first = tail.find_first_not_of('/');
  tail.erase(0, first == std::string::npos ? tail.size() : first);
  // For folder "/" the loop keeps the lone slash, so no second one is added and "/" with "etc"
  // gives "/etc"; "a//" with "/b" gives "a/b".
  if (result.back() != '/') result += '/';
  return result + tail;
}

}  // namespace os
