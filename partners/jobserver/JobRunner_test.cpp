// The job library a program code names, and the workers the runs of a server share.
#include "JobRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "testdata/TestKit.h"

namespace jobserver {
namespace {

namespace fs = std::filesystem;
using automation::Variant;
using test::TempFolder;

// The job library of a program code is the real file inside a work folder, never one a link or
// the code itself leads elsewhere.
TEST(FindJobLibrary, OnlyARealFileInsideAWorkFolderIsAJobLibrary) {
  TempFolder folder;
  const fs::path work = folder.File("work"), outside = folder.File("outside");
  fs::create_directories(work / "sub");
  fs::create_directories(outside);
  std::ofstream(work / "OKS.so") << "x";
  std::ofstream(work / "sub" / "INNERS.so") << "x";
  std::ofstream(outside / "EVILS.so") << "x";
  fs::create_symlink(outside / "EVILS.so", work / "LINKS.so");
  fs::create_symlink(work / "OKS.so", work / "ALIASS.so");
  fs::create_symlink(work, folder.File("linked"));
  const std::string w = work.string() + "/";
  const struct {
    std::vector<std::string> folders;
    const char* code;
    std::string found;
  } cases[] = {
      {{w}, "OK", fs::canonical(work / "OKS.so").string()},
      {{w}, "ALIAS", fs::canonical(work / "OKS.so").string()},  // a link inside stays inside
      {{folder.File("linked")}, "OK", fs::canonical(work / "OKS.so").string()},
      {{w}, "LINK", ""},
      {{w}, "../outside/EVIL", ""},
      {{w}, "sub/INNER", ""},
      {{w}, "", ""},
      {{w}, "MISSING", ""},
      {{folder.File("none"), w}, "OK", fs::canonical(work / "OKS.so").string()},
  };
  for (const auto& c : cases) EXPECT_EQ(FindJobLibrary(c.folders, c.code), c.found) << c.code;
  EXPECT_TRUE(IsProgramCode("QZLB27"));
  EXPECT_FALSE(IsProgramCode("QZLB27 "));
  EXPECT_FALSE(IsProgramCode(std::string(21, 'A')));
}

// A run waits for a free worker as long as it takes, renewing its claim meanwhile, and is
// interrupted without running when its server stops while it waits; a worker comes back when a
// run ends however it ends.
TEST(RunSlots, ARunWaitsForAWorkerAndAStopEndsTheWait) {
  auto slots = std::make_shared<TRunSlots>(1);
  std::atomic<int> ran{0};
  const TSlottedRun run =
      SlottedRun(slots, [&](const std::string&, const Variant&, const TJobRunOptions&) {
        ++ran;
        return TJobRunOutcome{true, false, "done"};
      });
  EXPECT_EQ(run("lib", Variant(), {}).Message, "done");
  EXPECT_EQ(slots->InUse(), 0) << "the worker came back";

  ASSERT_TRUE(slots->Acquire(std::chrono::milliseconds(0)));
  EXPECT_FALSE(slots->Acquire(std::chrono::milliseconds(50))) << "one worker, and it is taken";
  std::atomic<bool> stop{false};
  std::atomic<int> beats{0};
  TJobRunOptions options;
  options.Stop = &stop;
  options.HeartbeatEvery = std::chrono::milliseconds(20);
  options.Heartbeat = [&] { ++beats; };
  TJobRunOutcome outcome;
  std::thread waiting([&] { outcome = run("lib", Variant(), options); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(ran, 1) << "it waits";
  EXPECT_GE(beats, 3) << "and renews its claim meanwhile";
  stop = true;
  waiting.join();
  EXPECT_TRUE(outcome.Interrupted);
  EXPECT_FALSE(outcome.Succeeded);
  EXPECT_EQ(ran, 1);

  // Released, the worker serves the next run at once.
  std::thread next([&] {
    TJobRunOptions plain;
    outcome = run("lib", Variant(), plain);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  slots->Release();
  next.join();
  EXPECT_TRUE(outcome.Succeeded);
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(slots->InUse(), 0);
}

}  // namespace
}  // namespace jobserver
