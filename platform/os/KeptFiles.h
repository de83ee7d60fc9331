// Files parsed once and kept while they stay the same, for readers that open the same file again
// and again (the registry store, the configuration files). Every request still looks at the file
// (one stat), so a change is seen by the next reader: another file in its place, another size or
// other times make it read afresh, and while the file is young enough for a change within one
// tick of the file system's clock to leave its times alone (os/FileStamp.h), its bytes are read
// and compared as well. Safe to use from several threads.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "os/FileStamp.h"

namespace os {

// The whole file; nullopt when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::string& path);

template <class Parsed>
class KeptFiles {
 public:
  using Parser = std::function<std::shared_ptr<const Parsed>(const std::string& bytes)>;

  explicit KeptFiles(Parser parse) : parse_(std::move(parse)) {}

  // The file as it is now; nullptr when it is missing, no regular file or cannot be read.
  std::shared_ptr<const Parsed> Get(const std::string& path) {
    // The moment is taken before the stamp: a file settled then shows every change made after
    // the stamp was taken, including one made while its bytes are being read.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return GetAt(path, FileStamp::Of(path), now);
  }

  // Get with the file's stamp and a moment no later than the stamp was taken given, so that a
  // test can present a file changed within one clock tick under its old stamp.
  std::shared_ptr<const Parsed> GetAt(const std::string& path, const FileStamp& stamp,
                                      const timespec& takenAt) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stamp.exists) {
      kept_.erase(path);
      return nullptr;
    }
    Kept& file = kept_[path];
    if (file.parsed && file.settled && file.stamp == stamp) return file.parsed;
    std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes) {
      kept_.erase(path);
      return nullptr;
    }
    if (!file.parsed || *bytes != file.bytes) {
      file.parsed = parse_(*bytes);
      file.bytes = std::move(*bytes);
    }
    file.stamp = stamp;
    file.settled = stamp.SettledAt(takenAt);
    return file.parsed;
  }

 private:
  // A file as it was parsed, with the stamp it had just before its bytes were read.
  struct Kept {
    FileStamp stamp;
    bool settled = false;  // the file's times lay beyond the racy window when it was read
    std::string bytes;
    std::shared_ptr<const Parsed> parsed;
  };

  Parser parse_;
  std::mutex mutex_;
  std::map<std::string, Kept> kept_;
};

}  // namespace os
