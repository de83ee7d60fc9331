#include "os/FileStamp.h"

#include <sys/stat.h>

namespace os {
namespace {

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether `time` lies more than the racy window before `now`.
bool LongBefore(const timespec& time, const timespec& now) {
  // Times in whole seconds come from a file system that may round them by up to two seconds.
  if (time.tv_nsec == 0) return time.tv_sec + kCoarseRacySeconds < now.tv_sec;
  const long long nanoseconds =
      (static_cast<long long>(now.tv_sec) - time.tv_sec) * 1'000'000'000LL +
      (now.tv_nsec - time.tv_nsec);
  return nanoseconds > kFineRacyNanoseconds;
}

}  // namespace

FileStamp FileStamp::Of(const std::string& path) {
  FileStamp stamp;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return stamp;
  stamp.exists = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified = info.st_mtim;
  stamp.changed = info.st_ctim;
  return stamp;
}

bool FileStamp::operator==(const FileStamp& other) const {
  if (exists != other.exists) return false;
  if (!exists) return true;
  return device == other.device && inode == other.inode && size == other.size &&
         SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

bool FileStamp::SettledAt(const timespec& now) const {
  return !exists || (LongBefore(modified, now) && LongBefore(changed, now));
}

bool FileStamp::Settled() const {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return SettledAt(now);
}

}  // namespace os
