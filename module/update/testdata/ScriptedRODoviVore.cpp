// A download library for the updater's tests. It writes every call, one line each, to the file
// named by SCRIPTED_RODOVIVORE_LOG ("Entry|argument|argument|...") and answers from the
// environment:
//   SCRIPTED_COMPARE   the answer of CompareFileToDown ("0" when unset)
//   SCRIPTED_DOWNLOAD  one character per call of RODoviVoreFileEx, "1" success (the local file
//                      then holds "scripted archive\n"), "0" failure
//                      with the error text "scripted download failure <n>"; the last character
//                      answers the calls beyond (success when unset)
//   SCRIPTED_UNZIP     the same for UnZipFilesOrDir ("scripted unzip failure <n>")
// Built without SCRIPTED_WITHOUT_UNZIP it has all three entries; HalfRODoviVore lacks the
// unpacking entry.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// What a successful download writes to the local file.
constexpr const char* kArchive = "scripted archive\n";

std::string Text(const char* text) {
  return text ? text : "";
}

void Log(const std::string& line) {
  const char* path = std::getenv("SCRIPTED_RODOVIVORE_LOG");
  if (path && *path) std::ofstream(path, std::ios::app) << line << "\n";
}

// How many calls of the entry came before this one.
int PreviousCalls(const std::string& entry) {
  const char* path = std::getenv("SCRIPTED_RODOVIVORE_LOG");
  if (!path || !*path) return 0;
  std::ifstream in(path);
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(entry + "|", 0) == 0) ++count;
  }
  return count;
}

bool Answer(const char* variable, int call) {
  const std::string script = Text(std::getenv(variable));
  if (script.empty()) return true;
  const size_t at = static_cast<size_t>(call) < script.size() ? call : script.size() - 1;
  return script[at] == '1';
}

void SetError(char* error, const std::string& text) {
  if (error) std::snprintf(error, 256, "%s", text.c_str());
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int CompareFileToDown(const char* stamp,
                                                             const char* localFile) {
  Log("CompareFileToDown|" + Text(stamp) + "|" + Text(localFile));
  return std::atoi(Text(std::getenv("SCRIPTED_COMPARE")).c_str());
}

__attribute__((visibility("default"))) int RODoviVoreFileEx(int mode, const char* text,
                                                            const char* vendor, const char* timeout,
                                                            const char* remote, const char* local,
                                                            int* size, char* error, int* code,
                                                            int reserved) {
  const int call = PreviousCalls("RODoviVoreFileEx");
  std::ostringstream line;
  line << "RODoviVoreFileEx|" << mode << "|" << Text(text) << "|" << Text(vendor) << "|"
       << Text(timeout) << "|" << Text(remote) << "|" << Text(local) << "|" << (size != nullptr)
       << "|" << (code != nullptr) << "|" << reserved;
  Log(line.str());
  if (Answer("SCRIPTED_DOWNLOAD", call)) {
    if (local && *local) std::ofstream(local, std::ios::binary | std::ios::trunc) << kArchive;
    return 1;
  }
  SetError(error, "scripted download failure " + std::to_string(call + 1));
  return 0;
}

#ifndef SCRIPTED_WITHOUT_UNZIP
__attribute__((visibility("default"))) int UnZipFilesOrDir(const char* archive, const char* folder,
                                                           char* error, int* count) {
  const int call = PreviousCalls("UnZipFilesOrDir");
  Log("UnZipFilesOrDir|" + Text(archive) + "|" + Text(folder) + "|" +
      std::to_string(count != nullptr));
  if (Answer("SCRIPTED_UNZIP", call)) return 1;
  SetError(error, "scripted unzip failure " + std::to_string(call + 1));
  return 0;
}
#endif

}  // extern "C"
