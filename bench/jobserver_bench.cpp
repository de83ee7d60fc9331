// The job server: a small call (SQLType) over a loopback socket connection beside the same call
// in process, and durable job requests (Request, committed to a SQLite store in write-ahead-log
// mode with full synchronous commits before the number is answered) per second, in process and
// over loopback. Each reports calls per second and the median and 99th-percentile latency.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "ReportCounter.h"
#include "automation/ClassRegistry.h"
#include "automation/DateTime.h"
#include "db/Connection.h"
#include "net/DispatchServer.h"
#include "net/SocketConnection.h"

namespace {

using automation::Variant;
using Clock = std::chrono::steady_clock;

// A store of its own in a temporary folder, removed at exit.
struct BenchStore {
  std::string folder;
  jobserver::TJobServerSettings settings;
  BenchStore() {
    folder = (std::filesystem::temp_directory_path() / "qzlb27-jobserver-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) std::abort();
    settings.Store = db::SqliteConnectionString(folder + "/store.db") + ";BusyTimeout=30000";
    settings.Name = "bench";
  }
  ~BenchStore() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  static BenchStore& Instance() {
    static BenchStore store;
    return store;
  }
};

// A queued request of a batch job with one option, its texts wide as they travel.
Variant JobRequest() {
  Variant env = automation::VarArrayCreate({{1, 12}});
  const Variant texts[] = {Variant(u"QZLB27"),
                           Variant(12),
                           Variant(1),
                           Variant(u"DEMO"),
                           Variant(u"796"),
                           Variant(u"QRNSYS"),
                           Variant::FromDate(automation::Now()),
                           Variant(u"QZLB27S.Class1"),
                           Variant(u"B"),
                           Variant(0),
                           Variant::FromDate(automation::Now()),
                           Variant(u"")};
  for (int i = 1; i <= 12; ++i) env[i] = texts[i - 1];
  Variant titles = automation::VarArrayCreate({{1, 1}});
  titles[1] = automation::VarArrayOf({Variant(u"\u9000\u8d27\u5355"), Variant(u"me01")});
  Variant values = automation::VarArrayCreate({{1, 1}});
  values[1] = Variant(u"PR01-00000000001");
  return automation::VarArrayOf({env, titles, values});
}

Variant InProcessServer() {
  return Variant(std::make_shared<jobserver::TdmReportCounter>(BenchStore::Instance().settings));
}

// The daemon's way of serving: a dispatch server for the one class, on a free loopback port.
struct Loopback {
  net::DispatchServer server;
  net::SocketConnection connection;
  Loopback()
      : server([] {
          net::ServerOptions o;
          o.classNames = {jobserver::kReportCounterClass};
          return o;
        }()) {
    automation::RegisterClass(jobserver::kReportCounterClass, [] {
      return std::make_shared<jobserver::TdmReportCounter>(BenchStore::Instance().settings);
    });
    server.Listen("127.0.0.1", 0);
    connection.SetAddress("127.0.0.1");
    connection.SetPort(server.Port());
    connection.SetServerName(jobserver::kReportCounterClass);
    connection.Open();
  }
  static Loopback& Instance() {
    static Loopback loopback;
    return loopback;
  }
};

// Runs `call` once per iteration, timing each, and reports calls/s, p50 and p99.
template <typename F>
void TimedCalls(benchmark::State& state, F&& call) {
  std::vector<double> ns;
  ns.reserve(1 << 20);
  for (auto _ : state) {
    const auto start = Clock::now();
    call();
    const auto took = Clock::now() - start;
    if (ns.size() < ns.capacity())
      ns.push_back(std::chrono::duration<double, std::nano>(took).count());
  }
  state.counters["calls/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (ns.empty()) return;
  auto at = [&ns](double q) {
    auto it = ns.begin() + static_cast<std::ptrdiff_t>(q * static_cast<double>(ns.size() - 1));
    std::nth_element(ns.begin(), it, ns.end());
    return *it / 1000.0;
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
}

void BM_SQLTypeInProcess(benchmark::State& state) {
  const Variant js = InProcessServer();
  TimedCalls(state, [&] { benchmark::DoNotOptimize(js.Call("SQLType")); });
}
BENCHMARK(BM_SQLTypeInProcess)->UseRealTime();

void BM_SQLTypeLoopback(benchmark::State& state) {
  const Variant js = Loopback::Instance().connection.AppServer();
  TimedCalls(state, [&] { benchmark::DoNotOptimize(js.Call("SQLType")); });
}
BENCHMARK(BM_SQLTypeLoopback)->UseRealTime();

void BM_DurableRequestInProcess(benchmark::State& state) {
  const Variant js = InProcessServer();
  const Variant request = JobRequest();
  TimedCalls(state, [&] {
    if (js.Call("Request", {request}).AsAnsi() == "ERROR") state.SkipWithError("refused");
  });
}
BENCHMARK(BM_DurableRequestInProcess)->UseRealTime()->MinTime(2.0);

void BM_DurableRequestLoopback(benchmark::State& state) {
  const Variant js = Loopback::Instance().connection.AppServer();
  const Variant request = JobRequest();
  TimedCalls(state, [&] {
    if (js.Call("Request", {request}).AsAnsi() == "ERROR") state.SkipWithError("refused");
  });
}
BENCHMARK(BM_DurableRequestLoopback)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
