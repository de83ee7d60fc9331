// A bridge library for the tests of the recipients dialog: "XelcallFx" writes the answer the
// test put in, answers the code it put in and remembers what it was called with and how the
// result file looked when it arrived. The test reaches the script through the entries below.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#define SCRIPTED_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string answer;
std::string reason;
int code = 0;
int calls = 0;
std::string arguments[4];
int fileMode = -1;  // -1: no file, else the permission bits when called
}  // namespace

SCRIPTED_EXPORT void ScriptedXelcallSet(const char* text, int result, const char* why) {
  answer = text ? text : "";
  code = result;
  reason = why ? why : "";
}

SCRIPTED_EXPORT int ScriptedXelcallCalls() {
  return calls;
}

SCRIPTED_EXPORT const char* ScriptedXelcallArgument(int index) {
  return index >= 0 && index < 4 ? arguments[index].c_str() : "";
}

SCRIPTED_EXPORT int ScriptedXelcallFileMode() {
  return fileMode;
}

SCRIPTED_EXPORT void ScriptedXelcallReset() {
  answer.clear();
  reason.clear();
  code = 0;
  calls = 0;
  for (std::string& a : arguments) a.clear();
  fileMode = -1;
}

SCRIPTED_EXPORT int XelcallFx(const char* address, const char* method, const char* request,
                              const char* resultFile) {
  ++calls;
  const char* given[4] = {address, method, request, resultFile};
  for (int i = 0; i < 4; ++i) arguments[i] = given[i] ? given[i] : "";
  struct stat info {};
  fileMode = ::lstat(resultFile, &info) == 0 && S_ISREG(info.st_mode)
                 ? static_cast<int>(info.st_mode & 07777)
                 : -1;
  const int fd = ::open(resultFile, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    size_t done = 0;
    while (done < answer.size()) {
      const ssize_t n = ::write(fd, answer.data() + done, answer.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  }
  return code;
}

SCRIPTED_EXPORT const char* XelcallLastError() {
  return reason.c_str();
}
