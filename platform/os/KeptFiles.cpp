/*
 * Reads a whole file as raw bytes for KeptFiles; gives nullopt when opening or reading fails.
 */
#include "os/KeptFiles.h"

#include <fstream>
#include <sstream>

namespace os {

std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(buffer).str();
}

}  // namespace os
