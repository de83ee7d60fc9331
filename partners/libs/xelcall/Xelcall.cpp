/*
 * XelcallFx makes one HTTP POST and stores the answer's body in a file named by the caller. It
 * opens the result file first, emptying it and refusing symbolic links and anything that is not a
 * plain file. Only then does it check the address and method and build the URL with MethodUrl. The
 * request is re-encoded with RequestBody, Collect gathers the answer into an Answer capped at
 * kAnswerLimit, and the status is checked before WriteAll and Close store it. Each failure passes
 * through Fail, which keeps the reason in the thread_local last_error that XelcallLastError
 * returns. FileHandle and CurlHandle release the descriptor, the curl handle and the header list
 * on every return path.
 */
#include "Xelcall.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "os/CodePage.h"
#include "os/Registry.h"

namespace {

// The values XelcallFx returns; kOk is the only success.
enum Code {
  kOk = 0,
  kArguments = 1,
  kResultFile = 2,
  kTransport = 3,
  kHttpStatus = 4,
  kTooLarge = 5
};

// 32u << 20 is 33,554,432 bytes. An answer of exactly that size is accepted, and one byte more is
// refused.
constexpr size_t kAnswerLimit = 32u << 20;
constexpr long kConnectTimeoutMs = 10000;
constexpr long kTimeoutMs = 60000;

// Each thread has its own copy, so calls on different threads never overwrite each other's reason.
thread_local std::string last_error;

// Keeps the reason and hands the code back, so each failure path is a single return statement.
int Fail(int code, std::string reason) {
  last_error = std::move(reason);
  return code;
}

// Only a whole positive decimal is taken: "300" gives 300, while "", "12ms", "0" and "-5" all give
// the fallback.
long MillisecondsFromEnvironment(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return (end != nullptr && *end == '\0' && value > 0) ? value : fallback;
}

// Text counts as UTF-8 when decoding and re-encoding it gives the same bytes back; plain ASCII
// passes, so it is always sent unchanged.
bool IsUtf8(std::string_view text) {
  return os::WideToUtf8(os::Utf8ToWide(text)) == text;
}

// The request as UTF-8: the module writes its documents in the system code page.
std::string RequestBody(std::string_view request) {
  if (IsUtf8(request)) return std::string(request);
  os::ApplyStoreCodePage();
  return os::WideToUtf8(os::AnsiToWide(request, os::SystemCodePage()));
}

// The address with the method as one more path segment (see Xelcall.h).
std::string MethodUrl(CURL* curl, std::string address, std::string_view method) {
  while (!address.empty() && (address.back() == ' ' || address.back() == '\t')) address.pop_back();
  const size_t first = address.find_first_not_of(" \t");
  address.erase(0, first == std::string::npos ? address.size() : first);
  if (address.find("://") == std::string::npos) address = "http://" + address;
  std::string query;
  const size_t mark = address.find_first_of("?#", address.find("://") + 3);
  if (mark != std::string::npos) {
    query = address.substr(mark);
    address.erase(mark);
  }
  if (address.empty() || address.back() != '/') address += '/';
  // Escaping keeps the method one segment: "a b/c" becomes "a%20b%2Fc". If escaping fails, the URL
  // ends at the slash.
  char* escaped = curl_easy_escape(curl, method.data(), static_cast<int>(method.size()));
  if (escaped != nullptr) {
    address += escaped;
    curl_free(escaped);
  }
  return address + query;
}

// tooLarge separates the size cap from other transfer failures, because curl reports both as a
// failed perform.
struct Answer {
  std::string body;
  bool tooLarge = false;
};

// libcurl's write callback. Returning fewer bytes than size * count makes curl abort the transfer
// with a write error.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* answer = static_cast<Answer*>(user);
  const size_t bytes = size * count;
  if (answer->body.size() + bytes > kAnswerLimit) {
    answer->tooLarge = true;
    return 0;  // stops the transfer
  }
  answer->body.append(data, bytes);
  return bytes;
}

// write may store only part of the buffer, so the loop resumes after what was written and retries
// after EINTR. On any other error, errno is left for the caller.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Owns one descriptor. Close lets the success path report a failing close; after it, fd_ is -1, so
// the destructor does nothing.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int Get() const { return fd_; }
  // Closes now; false when the close reports a failed write.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Owns the easy handle and the header list. Both live until the end of XelcallFx, past
// curl_easy_perform, which uses the list.
class CurlHandle {
 public:
  CurlHandle() : curl_(curl_easy_init()) {}
  ~CurlHandle() {
    if (headers_ != nullptr) curl_slist_free_all(headers_);
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
  }
  CurlHandle(const CurlHandle&) = delete;
  CurlHandle& operator=(const CurlHandle&) = delete;
  CURL* Get() const { return curl_; }
  void AddHeader(const char* header) { headers_ = curl_slist_append(headers_, header); }
  curl_slist* Headers() const { return headers_; }

 private:
  CURL* curl_;
  curl_slist* headers_ = nullptr;
};

}  // namespace

// Clears the previous reason first, so a success leaves XelcallLastError returning "".
extern "C" int XelcallFx(const char* address, const char* method, const char* request,
                         const char* resultFile) {
  last_error.clear();
  if (resultFile == nullptr || *resultFile == '\0') return Fail(kArguments, "No result file named");
  // The file first: without a place for the answer the service is not bothered. A symbolic link
  // in its place is refused, so the answer never lands where the link points.
  FileHandle file(::open(resultFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  // A symbolic link fails here because of O_NOFOLLOW, and strerror(errno) gives the reason.
  if (file.Get() < 0) {
    return Fail(kResultFile, std::string("Cannot open the result file ") + resultFile + ": " +
                                 std::strerror(errno));
  }
  struct stat info {};
  // Rejects FIFOs, devices and directories. A plain file is already emptied by O_TRUNC, so even
  // the argument failures below leave it empty.
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
    return Fail(kResultFile, std::string("The result file is not a plain file: ") + resultFile);
  if (address == nullptr || *address == '\0') return Fail(kArguments, "No service address");
  if (method == nullptr || *method == '\0') return Fail(kArguments, "No method named");

  static std::once_flag curl_ready;
  // curl_global_init runs once per process, even when first calls arrive on several threads at
  // once.
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  CurlHandle curl;
  if (curl.Get() == nullptr) return Fail(kTransport, "The HTTP client cannot start");
  const std::string url = MethodUrl(curl.Get(), address, method);
  // A null request is sent as an empty body.
  const std::string body = RequestBody(request == nullptr ? "" : request);
  Answer answer;
  // Zeroed so an empty buffer can be told apart from curl's detailed message when the reason is
  // chosen.
  char reason[CURL_ERROR_SIZE] = {};
  curl.AddHeader("Content-Type: text/xml; charset=utf-8");
  curl.AddHeader("Accept: text/xml");
  // An empty "Expect:" stops curl from sending "Expect: 100-continue" for larger bodies.
  curl.AddHeader("Expect:");
  CURL* c = curl.Get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Any scheme other than http and https fails in curl_easy_perform with code kTransport.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, curl.Headers());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, reason);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // A redirect is not followed, so its 3xx status fails the status check with kHttpStatus.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   MillisecondsFromEnvironment("XELCALL_CONNECT_TIMEOUT_MS", kConnectTimeoutMs));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                   MillisecondsFromEnvironment("XELCALL_TIMEOUT_MS", kTimeoutMs));
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Xelcall/1.0");

  const CURLcode result = curl_easy_perform(c);
  // Checked before the curl result because Collect's refusal also makes perform fail; this way the
  // caller gets 5, not 3.
  if (answer.tooLarge) return Fail(kTooLarge, "The answer of " + url + " is larger than 32 MiB");
  if (result != CURLE_OK) {
    const std::string why = reason[0] != '\0' ? reason : curl_easy_strerror(result);
    return Fail(kTransport, url + ": " + why);
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // Only statuses 200 to 299 count as an answer.
  if (status < 200 || status > 299)
    return Fail(kHttpStatus, url + ": HTTP status " + std::to_string(status));
  // The file is written only after the whole answer arrived with a 2xx status, so every earlier
  // failure leaves it empty.
  if (!WriteAll(file.Get(), answer.body)) {
    const std::string why = std::strerror(errno);
    // No half answer stays behind: the caller reads an empty file.
    [[maybe_unused]] const int emptied = ::ftruncate(file.Get(), 0);
    return Fail(kResultFile,
                std::string("Cannot write the result file ") + resultFile + ": " + why);
  }
  // A close can report a failed write that write itself did not.
  if (!file.Close()) {
    return Fail(kResultFile, std::string("Cannot write the result file ") + resultFile + ": " +
                                 std::strerror(errno));
  }
  return kOk;
}

// Points into this thread's last_error and stays valid until the next XelcallFx on the same
// thread.
extern "C" const char* XelcallLastError(void) {
  return last_error.c_str();
}
