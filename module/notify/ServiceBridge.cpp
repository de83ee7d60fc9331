/*
 * Calls one web-service method through a dynamically loaded bridge library and gives back its
 * answer as text. InvokeServiceMethod creates a private result file, loads the library once under
 * a mutex, calls its entry "XelcallFx" with the address, method, request and file name, then reads
 * the file back as CRLF lines; the file is removed on every exit. It answers "" under release 7.0
 * or when the library or the entry is missing, and throws when the call returns non-zero.
 * PortalRequestText builds a request document, FixXmlHeader and LoadServiceXml prepare answers for
 * the XML parser, and the Set functions replace the library name, argument source and clock.
 */
#include "notify/ServiceBridge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "automation/DynamicLibrary.h"
#include "automation/Variant.h"
#include "os/AsciiCase.h"
#include "support/GbkText.h"
#include "support/LibStrs.h"
#include "support/ModuleRelease.h"
#include "toolkit/Dialogs.h"
#include "xml/XmlUtils.h"

namespace {

using BridgeCall = int(const char*, const char*, const char*, const char*);
using BridgeError = const char*();

// Guards bridge_name and bridge_library between BridgeLibrary and SetBridgeLibraryName.
std::mutex bridge_mutex;
std::string bridge_name = "Xelcall.dll";
// Libraries once loaded stay loaded: the bridge may keep connections or threads of its own.
std::unique_ptr<automation::DynamicLibrary> bridge_library;

// /proc/self/cmdline holds the process's arguments separated by NUL bytes. An unreadable file
// gives an empty list.
std::vector<std::string> OwnArguments() {
  std::vector<std::string> arguments;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string argument;
  while (std::getline(in, argument, '\0')) arguments.push_back(argument);
  return arguments;
}

std::vector<std::string> (*arguments_source)() = &OwnArguments;

// The library is loaded on first use. A failed load leaves the pointer null, so the next call
// tries again.
automation::DynamicLibrary* BridgeLibrary() {
  std::lock_guard<std::mutex> lock(bridge_mutex);
  if (!bridge_library) {
    bridge_library = automation::DynamicLibrary::TryLoad(bridge_name);
    if (bridge_library) bridge_library->Pin();
  }
  return bridge_library.get();
}

// Escapes the four characters that would end or break a quoted attribute, so a"b becomes a&quot;b.
// The apostrophe passes through unchanged.
std::string AttributeEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

long long SystemMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The clock used for result file names, replaceable through SetServiceClock.
long long (*service_clock)() = &SystemMilliseconds;

// Creates the result file for this call: only this user may read it, and an existing name — a
// symbolic link planted there included — is never opened; the next millisecond's name is tried.
std::string CreateResultFile() {
  int lastError = 0;
  // The loop makes up to 50 attempts, with a 1 ms pause after each name that already exists. Any
  // error other than EEXIST throws at once, and 50 collisions throw with the last error.
  for (int attempt = 0; attempt < 50; ++attempt) {
    const std::string name = ServiceResultFileName(service_clock());
    // O_CREAT with O_EXCL fails with EEXIST on any existing name. The descriptor is closed at once
    // because the bridge receives only the name.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    lastError = errno;
    if (lastError != EEXIST) {
      throw automation::Error("Cannot create the result file " + name + ": " +
                              std::strerror(lastError));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  throw automation::Error(std::string("Cannot create a result file: ") + std::strerror(lastError));
}

// The file as lines, each followed by "\r\n" (lines end at "\r\n", "\n" or "\r").
std::string ReadResultLines(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    throw automation::Error("Cannot read the result file " + name + ": " + std::strerror(errno));
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried rather than treated as an error.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      throw automation::Error("Cannot read the result file " + name + ": " + std::strerror(error));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  std::string text;
  // The extra 1/32 leaves room for the '\r' bytes added to lines that ended in a bare "\n".
  text.reserve(bytes.size() + bytes.size() / 32);
  // Example: "a\rb\n\nc" becomes "a\r\nb\r\n\r\nc\r\n". A "\r\n" pair counts as one ending, a
  // final line without an ending still gets one, and an empty file gives "".
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    text.append(bytes, start, end - start);
    text += "\r\n";
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() &&
        bytes[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
  return text;
}

// Tracing is requested when there is at least one argument beyond the program name and the last
// one is a single t or T.
bool TraceRequested() {
  const std::vector<std::string> arguments = arguments_source();
  if (arguments.size() < 2) return false;
  const std::string& last = arguments.back();
  return last.size() == 1 && os::AsciiUpper(last[0]) == 'T';
}

bool IsBlankOrControl(char c) {
  // Every byte up to 0x20 counts, including NUL, tab, CR and LF. The unsigned cast keeps GB bytes
  // of 0x80 and above from counting.
  return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

// The code page chooses the locale: "936" gives zh_CN, "950" gives zh_TW, and anything else gives
// "ch_US". User and company are escaped, and the password is always empty.
std::string PortalRequestText(std::string_view UserCode, std::string_view CompanyCode,
                              std::string_view SystemCodePage) {
  const char* locale = SystemCodePage == "936"   ? "zh_CN"
                       : SystemCodePage == "950" ? "zh_TW"
                                                 : "ch_US";
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Request>   <Access>     <Authentication user=\"";
  text += AttributeEscaped(UserCode);
  text += "\" password=\"\"/> ";
  text += "    <Connection application=\"KORVEL\" source=\"\"/> ";
  text += "    <Organization name=\"";
  text += AttributeEscaped(CompanyCode);
  text += "\"/> ";
  text += "    <Locale language=\"";
  text += locale;
  text += "\"/> ";
  text += "  </Access> ";
  text += "  <RequestContent/> ";
  text += "</Request>";
  return text;
}

// The stamp is local year, month, day, hour, minute, second and three millisecond digits, so a
// millisecond part of 7 prints as "007". Calls within the same millisecond get the same name,
// which CreateResultFile's retry handles.
std::string ServiceResultFileName(long long now) {
  const std::time_t seconds = static_cast<std::time_t>(now / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[96];  // room for any int the fields may hold, so the stamp is never cut
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(now % 1000));
  return GetTempDirectory() + "~Korvel_" + stamp + ".tmp";
}

std::string InvokeServiceMethod(std::string_view Address, std::string_view Method,
                                std::string_view Request) {
  // 7.0 has no web-service bridge: as without its library, nothing is called.
  if (IsRelease70()) return std::string();
  const std::string file = CreateResultFile();
  // The file is ours from here on: it goes whatever happens below.
  struct Remover {
    const std::string& name;
    ~Remover() { ::unlink(name.c_str()); }
  } remover{file};

  automation::DynamicLibrary* library = BridgeLibrary();
  // When tracing is requested, a message box holds the call until OK is pressed, after the library
  // is loaded and before the entry is called.
  if (TraceRequested()) {
    toolkit::ShowMessage(Gbk("跟踪测试中断!可在此时设置Dll之Modules。点\"OK\"继续。"));
  }
  // Without the library or its entry the answer is "", and the created file is still removed.
  if (library == nullptr) return {};
  auto* call = library->EntryAs<BridgeCall>("XelcallFx");
  if (call == nullptr) return {};
  const std::string address(Address), method(Method), request(Request);
  const int code = call(address.c_str(), method.c_str(), request.c_str(), file.c_str());
  // The file is read before the code is checked, so a file that cannot be read throws its read
  // error even when the call failed.
  std::string answer = ReadResultLines(file);
  if (code != 0) {
    // The error text comes from "XelcallLastError" when the library exports it and it answers a
    // non-empty text; otherwise the message carries the numeric code.
    auto* reason = library->EntryAs<BridgeError>("XelcallLastError");
    const char* text = reason != nullptr ? reason() : nullptr;
    throw automation::Error(text != nullptr && *text != '\0'
                                ? std::string(text)
                                : "The web-service bridge failed (" + std::to_string(code) + ")");
  }
  return answer;
}

std::string FixXmlHeader(std::string_view Text) {
  // Only the first 100 characters are inspected, in lower case, with every "\r\n" removed and
  // blanks and control bytes trimmed from both ends.
  std::string head = os::AsciiLowerCase(Text.substr(0, 100));
  // The search resumes at `at` after the erase, because the next pair may begin right there.
  for (size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at))
    head.erase(at, 2);
  while (!head.empty() && IsBlankOrControl(head.back())) head.pop_back();
  head.erase(0, std::find_if_not(head.begin(), head.end(), IsBlankOrControl) - head.begin());

  // The declaration counts only at the trimmed start. The doctype and the encoding count anywhere
  // within those 100 characters.
  const bool declaration = head.rfind("<?xml", 0) == 0;
  const bool doctype = head.find("<!doctype") != std::string::npos;
  const bool encoding = head.find("encoding=") != std::string::npos;
  static constexpr std::string_view kDocType = "<!DOCTYPE SC[<!ENTITY stdd \"&amp;stdd;\">]>";
  static constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";

  std::string text(Text);
  // Without a declaration, the GB2312 declaration is put in front, followed by the DOCTYPE unless
  // one was seen.
  if (!declaration) {
    std::string prefix(kDeclaration);
    if (!doctype) prefix += kDocType;
    return prefix + text;
  }
  // The declaration's end is looked for in the text itself, after the blanks in front of it, so
  // that the insertions land inside and after the declaration whatever precedes it.
  const size_t start = static_cast<size_t>(
      std::find_if_not(text.begin(), text.end(), IsBlankOrControl) - text.begin());
  const size_t close = text.find("?>", start);
  if (close == std::string::npos) return text;
  // The DOCTYPE goes in after "?>" before the encoding goes in ahead of it, so `close` still
  // points at "?>". For example, `<?xml version="1.0"?><a/>` becomes `<?xml version="1.0"
  // encoding="GB2312"?><!DOCTYPE ...><a/>`.
  if (!doctype) text.insert(close + 2, kDocType);
  if (!encoding) text.insert(close, " encoding=\"GB2312\"");
  return text;
}

xml::Document LoadServiceXml(std::string_view Text) {
  return xml::LoadXmlText(FixXmlHeader(Text));
}

void SetBridgeLibraryName(std::string_view Name) {
  std::lock_guard<std::mutex> lock(bridge_mutex);
  // Dropping the loaded library makes the next BridgeLibrary call load the new name.
  bridge_name = std::string(Name);
  bridge_library.reset();
}

void SetProgramArgumentsSource(std::vector<std::string> (*Source)()) {
  // A null source restores the reading of the process's own arguments, and in SetServiceClock a
  // null clock restores the system clock.
  arguments_source = Source != nullptr ? Source : &OwnArguments;
}

void SetServiceClock(long long (*Clock)()) {
  service_clock = Clock != nullptr ? Clock : &SystemMilliseconds;
}
