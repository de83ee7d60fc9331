/*
 * Checks FileStamp in two ways: SettledAt against a fixed moment with hand-made stamps, so no
 * clock is read, and Of against a real file in a fresh temporary folder that is written, appended
 * to, replaced through a rename and removed. The stamp must differ after each of those steps and
 * equal a default stamp once the file is gone.
 */
#include "os/FileStamp.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(FileStamp, SettledOnceTheTimesLieBeyondTheClockTick) {
  // Worked numbers: with fine times, 50 ms back is inside the 100 ms window and 150 ms is beyond
  // it. With whole seconds, 998 + 2 = 1000 is not below 1000, so the stamp is unsettled, while 997
  // + 2 = 999 is below it.
  const timespec now{1000, 500'000'000};
  const struct {
    timespec time;  // both the modification and the change time
    bool settled;
  } cases[] = {
      {{1000, 450'000'000}, false},  // 50 ms ago, fine times
      {{1000, 350'000'000}, true},   // 150 ms ago
      {{999, 900'000'000}, true},    // 600 ms ago, across a second
      {{1000, 0}, false},            // whole seconds: may stand for the next two seconds
      {{998, 0}, false},
      {{997, 0}, true},
      {{1001, 0}, false},  // in the future (another clock)
  };
  for (const auto& c : cases) {
    os::FileStamp stamp;
    stamp.exists = true;
    stamp.modified = c.time;
    stamp.changed = c.time;
    EXPECT_EQ(stamp.SettledAt(now), c.settled) << c.time.tv_sec << "." << c.time.tv_nsec;
  }
  // Only the change time is young here; SettledAt needs both times beyond the window, so one
  // recent time keeps the stamp unsettled.
  os::FileStamp young;
  young.exists = true;
  young.modified = {997, 0};
  young.changed = {1000, 450'000'000};
  EXPECT_FALSE(young.SettledAt(now)) << "a recent change of the file's attributes counts too";
  EXPECT_TRUE(os::FileStamp().SettledAt(now)) << "a missing file shows when it comes";
}

TEST(FileStamp, ChangesOfTheFileShow) {
  std::string pattern = (std::filesystem::temp_directory_path() / "qzlb27-stamp-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer of a non-const string,
  // and pattern becomes the folder's path.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder = pattern;
  const std::string file = (folder / "VarnelC.ini").string();

  EXPECT_FALSE(os::FileStamp::Of(file).exists);
  EXPECT_FALSE(os::FileStamp::Of(folder.string()).exists) << "a folder is no file";
  std::ofstream(file) << "[CodePage]\nUICodePage=936\n";
  const os::FileStamp first = os::FileStamp::Of(file);
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(os::FileStamp::Of(file), first);

  // Appending changes the size, so this inequality does not rest on the time resolution of the
  // file system.
  std::ofstream(file, std::ios::app) << "DBCodePage=936\n";
  const os::FileStamp longer = os::FileStamp::Of(file);
  EXPECT_NE(longer, first) << "a longer file";

  std::ofstream(folder / "new.ini") << "[CodePage]\nUICodePage=950\nDBCodePage=936\n";
  // The new file has exactly as many bytes as the appended one, so size cannot tell them apart.
  // Both files exist when the rename happens, so a different inode takes the name.
  std::filesystem::rename(folder / "new.ini", file);
  EXPECT_NE(os::FileStamp::Of(file), longer) << "another file of the same size";

  std::filesystem::remove(file);
  // A missing file's stamp equals a default one because operator== stops comparing once both
  // stamps have exists false.
  EXPECT_EQ(os::FileStamp::Of(file), os::FileStamp()) << "gone";
  std::filesystem::remove_all(folder);
}

}  // namespace
