// FileStamp: what a file looked like when it was read, so that a reader may keep what it read and
// ask later, with one stat, whether the file may have changed since.
//
// A stamp holds the file's identity (device and inode), size, and modification and change times.
// A file written again within one tick of the file system's clock keeps its times, so a stamp
// taken while the file is that young cannot tell such a change: `Settled` says whether the
// file's times lie far enough back. The tick depends on the file system: times with fractions of
// a second are taken from a clock that moves every few milliseconds (kFineRacyNanoseconds covers
// it many times over); times in whole seconds may stand for up to two seconds (kCoarseRacySeconds).
// A reader that keeps a young file's content compares the bytes as well.
//
// Users: the kept files (os/KeptFiles.h) of the registry store and the shared INI files, and the
// language folder of the module.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

namespace os {

inline constexpr long kFineRacyNanoseconds = 100'000'000;  // 100 ms
inline constexpr time_t kCoarseRacySeconds = 2;

struct FileStamp {
  bool exists = false;  // a regular file (a folder or a missing name is no file)
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  // The stamp of the file now.
  static FileStamp Of(const std::string& path);

  // Same existence and, for a file, same identity, size and times.
  bool operator==(const FileStamp& other) const;

  // Whether a change made after `now` would show in the stamp.
  bool SettledAt(const timespec& now) const;
  // The same for the present moment.
  bool Settled() const;
};

}  // namespace os
