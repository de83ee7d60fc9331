/*
 * Fetches an archive into a local file and unpacks ZIP archives into a folder, exported as C
 * functions, plus a check of a file's age against a time stamp. A download starts in
 * RODoviVoreFileEx, which creates the target exclusively and hands a Sink to either FetchUrl
 * (libcurl, for http, https and file URLs) or CopyPath (an absolute local path). Both write
 * through WriteToSink, which holds every archive to 512 MiB; a failed download's file is removed.
 * Unpacking validates every entry in ListEntries before writing anything, extracts all files into
 * a hidden staging folder inside the target, checks each destination with TargetUsable, and only
 * then renames files into place. Each step reports failure as reason text plus a code, which the
 * exported functions copy into the caller's buffers.
 */
#include "RODoviVore.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "os/AsciiCase.h"
#include "os/Registry.h"

namespace {

namespace fs = std::filesystem;

// Neither a download nor an unpacked archive may grow past this.
constexpr std::int64_t kMaxBytes = 512LL * 1024 * 1024;
// Seconds used when the caller's timeout text is missing or out of range; FetchUrl uses it for the
// connect and stall limits and ten times it for the whole transfer.
constexpr long kDefaultTimeout = 60;
// The updater's registry key; its "CAFile" names the certificates of a site's own authority.
constexpr const char* kUpdateKey = "Software\\VTRM\\Tandrel";

// A null C string from a caller becomes an empty string, so the exported functions treat null and
// "" alike.
std::string Text(const char* text) {
  return text ? std::string(text) : std::string();
}

// snprintf truncates to RODOVIVORE_ERROR_SIZE, terminator included; a null buffer means the caller
// wants no message.
void SetError(char* error, const std::string& text) {
  if (error == nullptr) return;
  std::snprintf(error, RODOVIVORE_ERROR_SIZE, "%s", text.c_str());
}

// Clamps to the int range before storing, so a 64-bit count cannot wrap into a negative int.
void SetInt(int* target, std::int64_t value) {
  if (target == nullptr) return;
  if (value > std::numeric_limits<int>::max()) value = std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) value = std::numeric_limits<int>::min();
  *target = static_cast<int>(value);
}

std::string ErrnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && os::SameText(text.substr(0, prefix.size()), prefix);
}

// ---- Stamps -------------------------------------------------------------------------------------

int DaysInMonth(int year, int month) {
  // Day counts of a common year; February gets 29 by the Gregorian rule, so year 2000 is a leap
  // year and 1900 is not. `month` must be 1..12, which ParseStamp checks before calling.
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}

// The stamp as seconds since 1970 (UTC); nullopt when it names no valid time.
std::optional<std::int64_t> ParseStamp(std::string_view stamp) {
  // Only digits are kept, so separators of any kind are ignored: "YYYY-MM-DD hh:mm" yields 12
  // digits.
  std::string digits;
  for (char c : stamp) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  // Digits past 14 are cut off, dropping fractions of a second. After that only 8 (date), 12
  // (date, hour, minute) or 14 (full time) digits are accepted.
  if (digits.size() > 14) digits.resize(14);
  if (digits.size() != 8 && digits.size() != 12 && digits.size() != 14) return std::nullopt;
  // A missing time of day is padded with zeros, so an 8-digit date means midnight.
  digits.resize(14, '0');
  auto field = [&](size_t at, size_t length) { return std::stoi(digits.substr(at, length)); };
  const int year = field(0, 4), month = field(4, 2), day = field(6, 2);
  const int hour = field(8, 2), minute = field(10, 2), second = field(12, 2);
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  // timegm reads the fields as UTC, so the result does not depend on the machine's zone. The
  // fields are already range-checked, so nothing is normalised into another day.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&tm));
}

// ---- The temporary archive ----------------------------------------------------------------------

// Creates the local file exclusively, never through a symbolic link. A stale regular file of the
// same user goes first; anything else in the way is a failure. Answers the open descriptor or -1
// with the reason.
int CreateExclusive(const std::string& path, std::string& reason, int& code) {
  // lstat rather than stat, so a link at `path` is seen as itself, not as its target.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      reason = "[" + path + "] is a symbolic link";
      code = EEXIST;
      return -1;
    }
    // A file owned by another user, or anything that is not a regular file (a folder, a fifo), is
    // never removed.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      reason = "[" + path + "] is in the way";
      code = EEXIST;
      return -1;
    }
    // ENOENT is accepted because the file may vanish between the lstat and the unlink.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      code = errno;
      reason = "cannot remove the old [" + path + "]: " + ErrnoText(code);
      return -1;
    }
  }
  // O_EXCL with O_NOFOLLOW makes the open fail if anything, a link included, appeared at `path`
  // after the checks above. Mode 0600 keeps the partial download private to the user.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    code = errno;
    reason = "cannot create [" + path + "]: " + ErrnoText(code);
  }
  return fd;
}

// Writes everything; false with errno set otherwise.
bool WriteAll(int fd, const char* data, size_t size) {
  // write may accept fewer bytes than asked. The loop advances past each partial write and retries
  // when a signal interrupts it.
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The destination shared by both download paths: the target's descriptor, the bytes written so
// far, and the errno of the write failure that FetchUrl or CopyPath reports.
struct Sink {
  int fd = -1;
  std::int64_t written = 0;
  int writeError = 0;
};

// Has libcurl's write-callback shape. Returning less than size*count makes libcurl stop with
// CURLE_WRITE_ERROR. The limit is checked before writing, so a chunk that would cross 512 MiB is
// refused whole and the file never exceeds kMaxBytes.
size_t WriteToSink(char* data, size_t size, size_t count, void* user) {
  Sink* sink = static_cast<Sink*>(user);
  const size_t bytes = size * count;
  if (sink->written + static_cast<std::int64_t>(bytes) > kMaxBytes) {
    sink->writeError = EFBIG;
    return 0;
  }
  if (!WriteAll(sink->fd, data, bytes)) {
    sink->writeError = errno;
    return 0;
  }
  sink->written += static_cast<std::int64_t>(bytes);
  return bytes;
}

// curl_global_init must run once per process before any handle is made; call_once makes concurrent
// first callers wait for it.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Fetches a URL into the sink; false with the reason and code.
bool FetchUrl(const std::string& url, long timeout, Sink& sink, std::string& reason, int& code) {
  InitCurlOnce();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    reason = "libcurl cannot start";
    code = CURLE_FAILED_INIT;
    return false;
  }
  char curlError[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Limits the schemes libcurl accepts for the URL itself to the three that RODoviVoreFileEx
  // routes here.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // What began protected stays protected: an https transfer follows no redirect to http.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR,
                   StartsWithNoCase(url, "https://") ? "https" : "http,https");
  // The site's certificate file replaces libcurl's default bundle only when the registry value
  // exists and is not empty.
  if (const std::string authorities =
          os::RegistryReadString(os::RegistryRoot::LocalMachine, kUpdateKey, "CAFile");
      !authorities.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, authorities.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  // Turns an HTTP status of 400 or more into CURLE_HTTP_RETURNED_ERROR instead of saving the
  // server's error page as the archive.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  // Keeps libcurl from using signals for its timeouts, so it can run on any thread of the host
  // program.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
  // A transfer that moves less than 1 byte per second for `timeout` seconds is aborted. The total
  // limit is ten times the timeout, so the default of 60 allows 600 seconds.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout * 10);
  // Lets libcurl refuse early when the server announces a size over the cap; WriteToSink enforces
  // the cap in any case.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToSink);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  // The status must be read before curl_easy_cleanup frees the handle.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (result == CURLE_OK) return true;
  // A write error with writeError set came from WriteToSink, so the sink's errno, or EFBIG for the
  // cap, becomes the code instead of the curl code.
  if (result == CURLE_WRITE_ERROR && sink.writeError != 0) {
    code = sink.writeError;
    reason = sink.writeError == EFBIG ? "the archive is larger than 512 MiB"
                                      : "cannot write: " + ErrnoText(sink.writeError);
    return false;
  }
  // The code then is the HTTP status itself, e.g. 404.
  if (result == CURLE_HTTP_RETURNED_ERROR && status >= 400) {
    code = static_cast<int>(status);
    reason = "the server answered " + std::to_string(status);
    return false;
  }
  // Otherwise the code is the CURLcode. libcurl's error buffer is preferred because it is more
  // specific than the generic text for the code.
  code = result;
  reason = curlError[0] != '\0' ? std::string(curlError) : std::string(curl_easy_strerror(result));
  return false;
}

// Copies a file of this computer (or a mounted share) into the sink.
bool CopyPath(std::string path, Sink& sink, std::string& reason, int& code) {
  // Accepts Windows-style separators, so "\\srv\share\a.zip" is read as "//srv/share/a.zip".
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  // A relative name would be read in whatever folder the calling program runs in.
  if (path.empty() || path.front() != '/') {
    code = EINVAL;
    reason = "[" + path + "] is no absolute path";
    return false;
  }
  // The file is opened first and then checked with fstat, so the check applies to the very object
  // that will be read.
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    code = errno;
    reason = "cannot open [" + path + "]: " + ErrnoText(code);
    return false;
  }
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    // EISDIR is reported both for a non-regular file and when fstat itself fails.
    code = EISDIR;
    reason = "[" + path + "] is not a file";
    return false;
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      code = errno;
      reason = "cannot read [" + path + "]: " + ErrnoText(code);
      ::close(in);
      return false;
    }
    if (n == 0) break;
    // Goes through WriteToSink so local copies get the same 512 MiB cap and the same error texts
    // as downloads.
    if (WriteToSink(buffer, 1, static_cast<size_t>(n), &sink) != static_cast<size_t>(n)) {
      code = sink.writeError;
      reason = sink.writeError == EFBIG ? "the archive is larger than 512 MiB"
                                        : "cannot write: " + ErrnoText(sink.writeError);
      ::close(in);
      return false;
    }
  }
  ::close(in);
  return true;
}

// Only a whole decimal number from 1 to 86400 is accepted; "30s", "", "0" or "-5" give
// kDefaultTimeout. errno is cleared first so that ERANGE can only come from this strtol.
long ParseTimeout(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || value <= 0 || value > 86400) {
    return kDefaultTimeout;
  }
  return value;
}

// ---- Unpacking ----------------------------------------------------------------------------------

struct Entry {
  // Position in the archive, used to open and stat the entry later.
  zip_uint64_t index = 0;
  fs::path relative;  // checked: relative, no "..", no empty parts
  bool directory = false;
  zip_uint64_t size = 0;
  // Taken from UniversalTime when the archive records it, else from libzip's DOS-based time, else
  // the time of listing.
  time_t mtime = 0;
  // Stays 0644 unless the entry carries Unix attributes with nonzero permission bits.
  mode_t mode = 0644;
};

// The entry's name as a path inside the folder; nullopt when it would leave the folder.
std::optional<fs::path> InsidePath(std::string name, bool& directory) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  if (name.empty() || name.front() == '/') return std::nullopt;
  if (name.size() >= 2 && name[1] == ':') return std::nullopt;  // a drive: "C:x"
  directory = name.back() == '/';
  fs::path path;
  size_t start = 0;
  // `<=` lets the part after the last slash be handled, so "a/b" ends with the part "b", and a
  // trailing slash yields an empty last part, which is skipped.
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    const std::string part = name.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    path /= part;
  }
  // A name made only of separators and dots, such as "./", names no file and is refused.
  if (path.empty()) return std::nullopt;
  return path;
}

// The entry's modification time as the archive's extra fields record it in universal time: the
// extended time stamp (0x5455, seconds since 1970) that Unix archivers write, else the NTFS
// times (0x000a, 100 ns since 1601). nullopt when the entry has neither: then only its DOS time
// is known, a wall-clock time without its zone.
std::optional<time_t> UniversalTime(zip_t* zip, zip_uint64_t index) {
  // Assembles a little-endian number from its last byte backwards: the bytes 10 00 (hex) give 16.
  auto little = [](const zip_uint8_t* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
    return value;
  };
  // The central directory's copy is tried before the local header's.
  for (const zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
    zip_uint16_t length = 0;
    const zip_uint8_t* data = zip_file_extra_field_get_by_id(zip, index, 0x5455, 0, &length, where);
    // Flags, then the modification time first when bit 0 says it is there.
    if (data != nullptr && length >= 5 && (data[0] & 1) != 0) {
      return static_cast<time_t>(little(data + 1, 4));
    }
  }
  for (const zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
    zip_uint16_t length = 0;
    const zip_uint8_t* data = zip_file_extra_field_get_by_id(zip, index, 0x000a, 0, &length, where);
    // Four reserved bytes, then tagged attributes; tag 1 (24 bytes) begins with the
    // modification time.
    for (size_t at = 4; data != nullptr && at + 4 <= length;) {
      // Each attribute is a 2-byte tag and a 2-byte size followed by `size` bytes of data, so `at`
      // advances by 4 + size.
      const auto tag = little(data + at, 2), size = little(data + at + 2, 2);
      if (tag == 1 && size >= 8 && at + 4 + 8 <= length) {
        constexpr std::uint64_t kTicksPerSecond = 10000000;
        constexpr std::uint64_t kSecondsBefore1970 = 11644473600ULL;
        const std::uint64_t seconds = little(data + at + 4, 8) / kTicksPerSecond;
        // A time before 1970 cannot be a time_t here; breaking out moves on to the other header,
        // then to nullopt.
        if (seconds < kSecondsBefore1970) break;
        return static_cast<time_t>(seconds - kSecondsBefore1970);
      }
      at += 4 + size;
    }
  }
  return std::nullopt;
}

// Owns the zip_t; zip_discard closes it without writing anything back, which suits an archive
// opened read-only.
class Archive {
 public:
  explicit Archive(zip_t* zip) : zip_(zip) {}
  ~Archive() {
    if (zip_) zip_discard(zip_);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  zip_t* get() const { return zip_; }

 private:
  zip_t* zip_;
};

// Reads the archive's list and checks every entry; false with the reason for the first entry
// that is refused.
bool ListEntries(zip_t* zip, std::vector<Entry>& entries, std::string& reason) {
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  std::int64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const zip_uint64_t index = static_cast<zip_uint64_t>(i);
    // ZIP_FL_ENC_RAW gives the name bytes as stored, without conversion. A null name becomes "",
    // which InsidePath refuses.
    const char* rawName = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
    const std::string name = rawName ? rawName : "";
    Entry entry;
    entry.index = index;
    auto inside = InsidePath(name, entry.directory);
    if (!inside) {
      reason = "archive entry [" + name + "] leaves the target folder";
      return false;
    }
    entry.relative = *inside;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Unix archivers store st_mode in the high 16 bits of the external attributes. Attributes from
    // other systems are ignored, so such entries keep their defaults.
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
      const mode_t mode = static_cast<mode_t>(attributes >> 16);
      const mode_t type = mode & S_IFMT;
      if (type == S_IFLNK) {
        reason = "archive entry [" + name + "] is a symbolic link";
        return false;
      }
      // A mode without type bits (0) is taken as an ordinary entry.
      if (type != 0 && type != S_IFREG && type != S_IFDIR) {
        reason = "archive entry [" + name + "] is not a file or folder";
        return false;
      }
      if (type == S_IFDIR) entry.directory = true;
      // All-zero permission bits keep the default 0644, so a file is not unpacked unreadable.
      if ((mode & 0777) != 0) entry.mode = mode & 0777;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, index, 0, &st) != 0) {
      reason = "archive entry [" + name + "] cannot be read: " + zip_strerror(zip);
      return false;
    }
    // Encrypted entries are refused because no password is ever supplied.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      reason = "archive entry [" + name + "] is encrypted";
      return false;
    }
    // An unknown size counts as 0, and UnpackFile then refuses any data the entry holds.
    entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    if (const auto universal = UniversalTime(zip, index)) {
      entry.mtime = *universal;
    } else {
      entry.mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : ::time(nullptr);
    }
    // Sizes are summed before anything is written: two 300 MiB entries pass one by one, but their
    // 600 MiB total is refused.
    total += static_cast<std::int64_t>(entry.size);
    if (entry.size > static_cast<zip_uint64_t>(kMaxBytes) || total > kMaxBytes) {
      reason = "the archive unpacks to more than 512 MiB";
      return false;
    }
    entries.push_back(std::move(entry));
  }
  return true;
}

// Unpacks one file entry into the staging folder, checked against its size and CRC.
bool UnpackFile(zip_t* zip, const Entry& entry, const fs::path& target, std::string& reason) {
  std::error_code ec;
  // Parent folders are made on demand because an archive need not list an entry's folders before
  // it.
  fs::create_directories(target.parent_path(), ec);
  if (ec) {
    reason = "cannot make [" + target.parent_path().string() + "]: " + ec.message();
    return false;
  }
  // O_EXCL catches two entries with the same normalised path, e.g. "a/b" and "a//b", and reports
  // EEXIST as a duplicate.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    reason = errno == EEXIST ? "archive entry [" + entry.relative.string() + "] appears twice"
                             : "cannot create [" + target.string() + "]: " + ErrnoText(errno);
    return false;
  }
  zip_file_t* file = zip_fopen_index(zip, entry.index, 0);
  if (file == nullptr) {
    reason = "archive entry [" + entry.relative.string() + "] cannot be read: " + zip_strerror(zip);
    ::close(fd);
    return false;
  }
  char buffer[64 * 1024];
  zip_uint64_t done = 0;
  bool ok = true;
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      reason = "archive entry [" + entry.relative.string() +
               "] is damaged: " + zip_error_strerror(zip_file_get_error(file));
      ok = false;
      break;
    }
    if (n == 0) break;
    done += static_cast<zip_uint64_t>(n);
    // The count read so far is compared with the listed size, so an entry cannot write past the
    // total accepted by ListEntries.
    if (done > entry.size) {
      reason = "archive entry [" + entry.relative.string() + "] is larger than it claims";
      ok = false;
      break;
    }
    if (!WriteAll(fd, buffer, static_cast<size_t>(n))) {
      reason = "cannot write [" + target.string() + "]: " + ErrnoText(errno);
      ok = false;
      break;
    }
  }
  zip_fclose(file);
  // Fewer bytes than listed is refused as well, so the written size always matches the listing.
  if (ok && done != entry.size) {
    reason = "archive entry [" + entry.relative.string() + "] is incomplete";
    ok = false;
  }
  if (ok) {
    const struct timespec times[2] = {{entry.mtime, 0}, {entry.mtime, 0}};
    // Mode and time are set through the descriptor on the file just created. fsync runs before the
    // rename so that the content is on disk before it replaces its namesake.
    if (::fchmod(fd, entry.mode) != 0 || ::futimens(fd, times) != 0 || ::fsync(fd) != 0) {
      reason = "cannot finish [" + target.string() + "]: " + ErrnoText(errno);
      ok = false;
    }
  }
  ::close(fd);
  return ok;
}

// Whether the file may be moved to folder/relative: every folder on the way is a real folder (not
// a symbolic link) or missing, and the file itself is not a folder.
bool TargetUsable(const fs::path& folder, const fs::path& relative, std::string& reason) {
  // Walks the parent folders from `folder` downwards with lstat, so a symbolic link along the way
  // is reported instead of followed.
  fs::path at = folder;
  const fs::path parent = relative.parent_path();
  for (const fs::path& part : parent) {
    at /= part;
    struct stat st {};
    // Stopping at the first missing folder is enough, since everything below it will be created
    // fresh.
    if (::lstat(at.c_str(), &st) != 0) return true;  // missing: made below, nothing to follow
    if (!S_ISDIR(st.st_mode)) {
      reason = "[" + at.string() + "] is not a folder";
      return false;
    }
  }
  struct stat st {};
  if (::lstat((folder / relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    reason = "[" + (folder / relative).string() + "] is a folder";
    return false;
  }
  return true;
}

// Syncs the folder so that a completed rename is durable; if the folder cannot be opened, nothing
// happens.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Removes the staging folder whatever happens to the unpacking.
class StagingFolder {
 public:
  // Owns the staging path; its destructor removes the folder on every return from Unpack.
  explicit StagingFolder(fs::path path) : path_(std::move(path)) {}
  ~StagingFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool Unpack(const std::string& archivePath, const std::string& folderText, int& count,
            std::string& reason) {
  std::string folderName = folderText;
  for (char& c : folderName) {
    if (c == '\\') c = '/';
  }
  // An empty folder name means the current folder.
  const fs::path folder = folderName.empty() ? fs::path(".") : fs::path(folderName);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    reason = "the folder [" + folderText + "] does not exist";
    return false;
  }
  // No ZIP_CHECKCONS: archivers that stream (data descriptors after the entries) write local
  // headers it calls inconsistent. Every entry's size and CRC are checked while it is read.
  int error = 0;
  zip_t* raw = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
  if (raw == nullptr) {
    zip_error_t zipError;
    zip_error_init_with_code(&zipError, error);
    reason = "[" + archivePath + "] is no readable archive: " + zip_error_strerror(&zipError);
    zip_error_fini(&zipError);
    return false;
  }
  Archive archive(raw);
  std::vector<Entry> entries;
  // Every entry is checked before any folder or file is created.
  if (!ListEntries(archive.get(), entries, reason)) return false;

  // The staging folder lives inside the target folder so that each later rename stays on one file
  // system. Its name starts with a dot and mkdtemp makes it unique and private.
  std::string pattern = (folder / ".RODoviVore-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    reason = "cannot make a folder in [" + folderText + "]: " + ErrnoText(errno);
    return false;
  }
  StagingFolder staging(pattern);
  // All entries are extracted before the target is touched, so a damaged entry leaves the target
  // folder unchanged.
  for (const Entry& entry : entries) {
    if (entry.directory) {
      std::error_code ec;
      fs::create_directories(staging.path() / entry.relative, ec);
      if (ec) {
        reason = "cannot make [" + entry.relative.string() + "]: " + ec.message();
        return false;
      }
      continue;
    }
    if (!UnpackFile(archive.get(), entry, staging.path() / entry.relative, reason)) return false;
  }
  // Everything is complete: check the places, then move each file over its namesake.
  for (const Entry& entry : entries) {
    if (!TargetUsable(folder, entry.relative, reason)) return false;
  }
  // Counts moved files only; folders are not counted.
  int moved = 0;
  for (const Entry& entry : entries) {
    std::error_code ec;
    const fs::path target = folder / entry.relative;
    if (entry.directory) {
      fs::create_directories(target, ec);
    } else {
      fs::create_directories(target.parent_path(), ec);
      // rename replaces an existing file of the same name in a single step.
      if (!ec && ::rename((staging.path() / entry.relative).c_str(), target.c_str()) != 0) {
        ec = std::error_code(errno, std::generic_category());
      }
      if (!ec) {
        ++moved;
        SyncFolder(target.parent_path());
      }
    }
    // Files moved before this point stay in place, and `count` is left unset.
    if (ec) {
      reason = "cannot put [" + target.string() + "] in place: " + ec.message();
      return false;
    }
  }
  count = moved;
  return true;
}

}  // namespace

extern "C" {

// Answers 1 when the local file is unnamed or missing, or when its modification time is more than
// one second older than the stamp. For a file time T, a stamp of T+1 gives 0 and T+2 gives 1. An
// invalid stamp, or any exception, gives 0.
int CompareFileToDown(const char* stamp, const char* localFile) {
  try {
    struct stat st {};
    const std::string local = Text(localFile);
    if (local.empty() || ::stat(local.c_str(), &st) != 0) return 1;
    const auto serverTime = ParseStamp(Text(stamp));
    if (!serverTime) return 0;
    return static_cast<std::int64_t>(st.st_mtime) + 1 < *serverTime ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// `mode`, `text`, `vendor` and the last argument are not used. Returns 1 on success; on failure
// returns 0 and fills in `error` and `code`.
int RODoviVoreFileEx(int /*mode*/, const char* /*text*/, const char* /*vendor*/,
                     const char* timeout, const char* remote, const char* local, int* size,
                     char* error, int* code, int /*reserved*/) {
  // The outputs are reset first, so a caller never sees values left over from an earlier call.
  SetError(error, "");
  SetInt(size, 0);
  SetInt(code, 0);
  try {
    const std::string source = Text(remote);
    const std::string target = Text(local);
    if (source.empty() || target.empty()) {
      SetError(error, "no remote archive or no local file named");
      SetInt(code, EINVAL);
      return 0;
    }
    std::string reason;
    int failure = 0;
    Sink sink;
    // The target is created before any transfer, so a link or a foreign file in its place is
    // refused before anything is fetched.
    sink.fd = CreateExclusive(target, reason, failure);
    if (sink.fd < 0) {
      SetError(error, reason);
      SetInt(code, failure);
      return 0;
    }
    bool ok;
    if (StartsWithNoCase(source, "http://") || StartsWithNoCase(source, "https://") ||
        StartsWithNoCase(source, "file://")) {
      ok = FetchUrl(source, ParseTimeout(Text(timeout)), sink, reason, failure);
    } else if (source.find("://") != std::string::npos) {
      reason = "[" + source + "] names no supported transfer";
      failure = EPROTONOSUPPORT;
      ok = false;
    } else {
      ok = CopyPath(source, sink, reason, failure);
    }
    // The data is flushed to disk before success is reported.
    if (ok && ::fsync(sink.fd) != 0) {
      failure = errno;
      reason = "cannot write [" + target + "]: " + ErrnoText(failure);
      ok = false;
    }
    ::close(sink.fd);
    // `size` reports the bytes written even on failure.
    SetInt(size, sink.written);
    if (!ok) {
      ::unlink(target.c_str());
      SetError(error, reason);
      SetInt(code, failure);
      return 0;
    }
    return 1;
  } catch (const std::exception& e) {
    SetError(error, e.what());
    SetInt(code, EIO);
    return 0;
  }
}

// Returns 1 with `count` set to the number of files put in place, or 0 with the reason in `error`;
// `count` stays 0 on failure.
int UnZipFilesOrDir(const char* archive, const char* folder, char* error, int* count) {
  SetError(error, "");
  SetInt(count, 0);
  try {
    int unpacked = 0;
    std::string reason;
    if (!Unpack(Text(archive), Text(folder), unpacked, reason)) {
      SetError(error, reason);
      return 0;
    }
    SetInt(count, unpacked);
    return 1;
  } catch (const std::exception& e) {
    SetError(error, e.what());
    return 0;
  }
}

}  // extern "C"
