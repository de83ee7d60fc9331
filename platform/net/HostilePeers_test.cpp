// The dispatch server under attack from every side at once: garbage, truncated frames, lengths
// at the limits, a slow sender, a crowd of silent connections and a flood of calls. A client
// that behaves keeps being answered in its normal time, and the memory the server holds for its
// clients' frames stays within its budget.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <thread>

#include "net/DispatchServer.h"
#include "testdata/Loopback.h"

namespace net {
namespace {

using automation::Variant;
using namespace std::chrono_literals;
using testing::Clock;
using testing::RawSocket;

constexpr size_t kBudget = size_t{64} << 20;

// Under the sanitizers the allocator's quarantine keeps freed blocks resident: there the
// server's own account of what it holds is the measure, not the process's resident memory.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kResidentMemoryTells = false;
#else
constexpr bool kResidentMemoryTells = true;
#endif

// Connects a hostile peer from one of two hundred loopback addresses in turn (127.0.0.2 and
// on), as a crowd of computers would: the well-behaved clients connect from 127.0.0.1.
bool Hostile(RawSocket& peer, uint16_t port) {
  static std::atomic<unsigned> next{0};
  const std::string from = "127.0.0." + std::to_string(2 + next++ % 200);
  return peer.ConnectFrom(from.c_str(), port);
}

size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A frame header of any kind and length, as a hostile peer writes one.
std::string Header(int kind, uint32_t length) {
  std::string h = {'Q', 'Z', static_cast<char>(kWireVersion), static_cast<char>(kind)};
  for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(length >> (8 * i)));
  h += std::string("\x01\x00\x00\x00", 4);
  return h;
}

// Sends without caring whether the server still listens.
void Blurt(int fd, const std::string& bytes) {
  (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// A raw peer that has asked for its object; false when the server dropped it first.
bool OpenRaw(RawSocket& peer, uint16_t port) {
  if (!Hostile(peer, port)) return false;
  Blurt(peer.Fd(), OpenFrame(1, "NetTest.Echo", {}));
  FrameHeader h;
  std::string payload;
  return peer.ReadFrame(h, payload) && h.kind == FrameKind::Opened;
}

class HostilePeersTest : public testing::LoopbackTest {
 protected:
  ServerOptions Options() override {
    ServerOptions o = LoopbackTest::Options();
    o.frameTimeout = 1000ms;
    o.idleTimeout = 3000ms;
    o.maxConnections = 64;
    o.maxPendingConnections = 16;
    o.maxBufferedBytes = kBudget;
    return o;
  }
};

TEST_F(HostilePeersTest, AWellBehavedClientIsAnsweredWhileEveryKindOfPeerAttacks) {
  const uint16_t port = server_->Port();
  SocketConnection good;
  Connect(good);
  Variant server = good.AppServer();
  // Its normal time, before anything happens.
  std::vector<Clock::duration> quiet;
  for (int i = 0; i < 20; ++i) {
    const auto start = Clock::now();
    ASSERT_EQ(server.Call("Echo", {Variant(i)}).AsInteger(), i);
    quiet.push_back(Clock::now() - start);
  }
  std::sort(quiet.begin(), quiet.end());
  const size_t residentBefore = ResidentBytes();

  std::atomic<bool> stop{false};
  std::atomic<int> floodCalls{0};
  std::vector<std::thread> peers;
  // Each attacker repeats its attack for as long as the test runs, a thousand times a second
  // at most.
  auto attack = [&](auto body) {
    peers.emplace_back([&stop, body]() mutable {
      while (!stop) {
        body();
        std::this_thread::sleep_for(1ms);
      }
    });
  };
  // 200 connections that never say a word.
  peers.emplace_back([&] {
    std::vector<std::unique_ptr<RawSocket>> silent;
    for (int i = 0; i < 200 && !stop; ++i) {
      silent.push_back(std::make_unique<RawSocket>());
      Hostile(*silent.back(), port);
    }
    while (!stop) std::this_thread::sleep_for(10ms);
  });
  // Garbage of every length.
  attack([port, rng = std::mt19937(27)]() mutable {
    RawSocket peer;
    if (!Hostile(peer, port)) return;
    std::string junk(1 + rng() % 3000, '\0');
    for (char& c : junk) c = static_cast<char>(rng());
    Blurt(peer.Fd(), junk);
  });
  // Frames cut short, before and after the object request.
  attack([port] {
    RawSocket peer;
    if (!Hostile(peer, port)) return;
    Blurt(peer.Fd(), Header(1, 1000) + "NetTest");
  });
  attack([port] {
    RawSocket peer;
    if (OpenRaw(peer, port)) Blurt(peer.Fd(), Header(3, 5000) + "Echo");
  });
  // Lengths at the limits: one over the frame limit, the limit itself, and frames that hold
  // half the budget while they fail to arrive.
  attack([port] {
    RawSocket peer;
    if (!OpenRaw(peer, port)) return;
    Blurt(peer.Fd(), Header(3, WireLimits{}.maxFrameBytes + 1));
    RawSocket second;
    if (OpenRaw(second, port)) Blurt(second.Fd(), Header(3, WireLimits{}.maxFrameBytes));
  });
  for (int i = 0; i < 2; ++i) {
    attack([port] {
      RawSocket peer;
      if (!OpenRaw(peer, port)) return;
      Blurt(peer.Fd(), Header(3, 600000) + std::string(1000, 'x'));
      bool closed = false;
      peer.ReadUntilClosed(closed);
    });
  }
  // A sender of one byte at a time.
  attack([port, &stop] {
    RawSocket peer;
    if (!Hostile(peer, port)) return;
    const std::string open = OpenFrame(1, "NetTest.Echo", {});
    for (char c : open) {
      if (stop) return;
      Blurt(peer.Fd(), std::string(1, c));
      std::this_thread::sleep_for(150ms);
    }
  });
  // A flood of calls on connections of their own.
  for (int i = 0; i < 3; ++i) {
    peers.emplace_back([&] {
      while (!stop) {
        try {
          SocketConnection flood;
          Connect(flood);
          Variant object = flood.AppServer();
          while (!stop) {
            object.Call("Echo", {Variant("flood")});
            ++floodCalls;
          }
        } catch (const automation::Error&) {
          // dropped to make room: connect again
        }
      }
    });
  }

  // The well-behaved client goes on calling while all of that runs, and now and then another
  // one connects, calls and leaves.
  std::vector<Clock::duration> loaded;
  const auto until = Clock::now() + 3s;
  int failures = 0;
  int newcomers = 0;
  int refused = 0;
  for (int round = 0; Clock::now() < until; ++round) {
    const auto start = Clock::now();
    try {
      if (server.Call("Echo", {Variant("good")}).AsAnsi() != "good") ++failures;
      if (round % 10 == 5) {
        // Under a flood of connections a newcomer may find every connection in use for a
        // moment; it is let in when it tries again.
        SocketConnection newcomer;
        try {
          Connect(newcomer);
        } catch (const ConnectionError&) {
          ++refused;
          std::this_thread::sleep_for(50ms);
          Connect(newcomer);
        }
        if (newcomer.AppServer().Call("Echo", {Variant(round)}).AsInteger() != round) ++failures;
        ++newcomers;
      }
    } catch (const automation::Error& e) {
      ++failures;
      ADD_FAILURE() << e.what();
    }
    loaded.push_back(Clock::now() - start);
    std::this_thread::sleep_for(20ms);
  }
  const size_t residentDuring = ResidentBytes();
  stop = true;
  for (std::thread& t : peers) t.join();

  EXPECT_EQ(failures, 0);
  EXPECT_GT(newcomers, 5);
  EXPECT_LE(refused * 4, newcomers) << "newcomers refused at the first try";
  RecordProperty("newcomers_refused_once", refused);
  std::sort(loaded.begin(), loaded.end());
  const auto median = loaded[loaded.size() / 2];
  const auto slowest = loaded.back();
  RecordProperty(
      "quiet_median_us",
      static_cast<int>(
          std::chrono::duration_cast<std::chrono::microseconds>(quiet[quiet.size() / 2]).count()));
  RecordProperty(
      "loaded_median_us",
      static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(median).count()));
  RecordProperty(
      "loaded_slowest_us",
      static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(slowest).count()));
  RecordProperty("flood_calls", floodCalls.load());
  RecordProperty("peak_buffered_kb", static_cast<int>(server_->PeakBufferedBytes() / 1024));
  RecordProperty(
      "resident_growth_kb",
      static_cast<int>((std::max(residentDuring, residentBefore) - residentBefore) / 1024));
  // "Normal time" on a shared two-core machine where other programs build and test too: the
  // usual call is as quick as ever, and none waits out a hostile peer's frame timeout.
  const auto p95 = loaded[loaded.size() * 95 / 100];
  EXPECT_LT(median, 100ms) << "calls: " << loaded.size();
  EXPECT_LT(p95, 500ms) << "calls: " << loaded.size();
  EXPECT_LT(slowest, 3000ms) << "calls: " << loaded.size();
  EXPECT_GT(floodCalls.load(), 0);
  EXPECT_LE(server_->PeakBufferedBytes(), kBudget);
  EXPECT_GT(server_->PeakBufferedBytes(), 0u) << "the large frames reserved room";
  // Stated bound: the budget, some 0.4 MB for a short frame per connection, the connections'
  // threads; the test's own peers add a little. Under the sanitizers the server's account is
  // the measure (bounded above by the budget).
  if (kResidentMemoryTells) {
    EXPECT_LT(residentDuring, residentBefore + kBudget + (size_t{64} << 20))
        << "resident " << residentDuring / 1048576 << " MB, before " << residentBefore / 1048576;
  }
  // Everything it held is given back once the peers are gone.
  EXPECT_TRUE(good.Connected());
  EXPECT_EQ(server.Call("Echo", {Variant("after")}).AsAnsi(), "after");
}

}  // namespace
}  // namespace net
