// Code conversion: 10 MB of Simplified Chinese window texts in GBK turned into Traditional
// Chinese in BIG5, through the conversion library the module loads by name (its "GBtoBIG5"
// entry) and through the command-line pipeline
//
//   iconv -f GBK -t UTF-8 | opencc -c s2t.json | iconv -c -f UTF-8 -t BIG5
//
// run from here in the same process run, its input written and its output read through pipes.
// The last iconv takes -c: OpenCC's Traditional forms include characters BIG5 lacks ("啓" of
// "開啓"), and without -c iconv stops at the first of them, a few kilobytes into the text. The
// library writes the Taiwan form of such a character instead ("啟").
//
// The text is the Simplified Chinese language packs of the module's windows as they are stored
// (GBK) and the Simplified Chinese texts of the demo database's message catalogue, repeated to
// 10 MB. Reported: bytes per second of GBK text read by each side.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Varirodizu.h"
#include "automation/DynamicLibrary.h"
#include "os/CodePage.h"

extern char** environ;

namespace {

constexpr size_t kTextBytes = 10 * 1024 * 1024;

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The Simplified Chinese texts of the message catalogue in the demo database's seed script
// (UTF-8), one a line, in GBK.
std::string MessageCatalogueGbk() {
  std::istringstream seed(FileText(std::filesystem::path(QZLB27_SOURCE_DIR) / "data/erp/seed.sql"));
  const std::string head = "INSERT INTO ADMMS ";
  const std::string language = "'CHS', '";
  std::string texts;
  for (std::string line; std::getline(seed, line);) {
    if (line.rfind(head, 0) != 0) continue;
    const size_t start = line.find(language);
    const size_t end = line.rfind("');");
    if (start == std::string::npos || end == std::string::npos || end < start) continue;
    texts += line.substr(start + language.size(), end - start - language.size()) + "\r\n";
  }
  return os::WideToAnsi(os::Utf8ToWide(texts), os::CP_GBK);
}

// One copy of the texts: every language pack of CHS, then the message catalogue; repeated
// whole (no character cut) up to 10 MB.
const std::string& Text() {
  static const std::string text = [] {
    std::string one;
    const auto packs = std::filesystem::path(QZLB27_SOURCE_DIR) / "data/MultiLanguage/CHS";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(packs))
      if (entry.path().extension() == ".Lng") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) one += FileText(file);
    one += MessageCatalogueGbk();
    if (one.empty()) throw std::runtime_error("no language packs under " + packs.string());
    std::string text;
    text.reserve(kTextBytes + one.size());
    while (text.size() + one.size() <= kTextBytes) text += one;
    return text;
  }();
  return text;
}

VarirodizuEntry GbToBig5() {
  static const VarirodizuEntry entry = [] {
    setenv("QZLB27_LIBRARY_PATH", QZLB27_LIBRARY_DIR, 1);
    std::unique_ptr<automation::DynamicLibrary> library =
        automation::DynamicLibrary::Load("Varirodizu.dll");
    library->Pin();
    const auto found = library->EntryAs<const char*(const char*)>("GBtoBIG5");
    library.release();  // kept for the process, as the module keeps it
    return found;
  }();
  return entry;
}

// The output of `command` (run by /bin/sh) given `input` on its standard input.
std::string Pipeline(const char* command, const std::string& input) {
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  const char* argv[] = {"sh", "-c", command, nullptr};
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(toChild[0]);
  close(fromChild[1]);
  if (spawned != 0) {
    close(toChild[1]);
    close(fromChild[0]);
    throw std::runtime_error("cannot start the pipeline");
  }
  std::thread writer([fd = toChild[1], &input] {
    size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = write(fd, input.data() + done, input.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
  });
  std::string output;
  output.reserve(input.size() + input.size() / 8);
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fromChild[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  close(fromChild[0]);
  writer.join();
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(std::string("the pipeline failed: ") + command);
  return output;
}

constexpr const char* kPipeline =
    "iconv -f GBK -t UTF-8 | opencc -c s2t.json | iconv -c -f UTF-8 -t BIG5";

void Library_GbToBig5(benchmark::State& state) {
  const std::string& text = Text();
  const VarirodizuEntry convert = GbToBig5();
  size_t written = 0;
  for (auto _ : state) {
    const char* big5 = convert(text.c_str());
    benchmark::DoNotOptimize(big5);
    written = std::char_traits<char>::length(big5);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["big5_bytes"] = static_cast<double>(written);
}

// The module converts one caption or hint at a time: the same text, a line per call.
void Library_GbToBig5_LineByLine(benchmark::State& state) {
  const std::string& text = Text();
  const VarirodizuEntry convert = GbToBig5();
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  for (auto _ : state) {
    for (const std::string& line : lines) benchmark::DoNotOptimize(convert(line.c_str()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["calls"] = static_cast<double>(lines.size());
}

// CPU seconds the finished child processes of this process have used.
double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Besides the bytes per second of the wall clock, "cpu_s" is the CPU time of the three commands
// together per run (the CPU column counts only this process, which waits for them).
void Pipeline_IconvOpenccIconv(benchmark::State& state) {
  const std::string& text = Text();
  size_t written = 0;
  const double cpuBefore = ChildrenCpuSeconds();
  for (auto _ : state) {
    try {
      const std::string big5 = Pipeline(kPipeline, text);
      written = big5.size();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["big5_bytes"] = static_cast<double>(written);
  state.counters["cpu_s"] =
      (ChildrenCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(Library_GbToBig5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Library_GbToBig5_LineByLine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Pipeline_IconvOpenccIconv)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
