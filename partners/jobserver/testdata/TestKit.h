// What the job-server tests share: a temporary folder, settings on a store of their own, job
// requests shaped the way the option window assembles them, and a clock the test moves.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "JobServerSettings.h"
#include "automation/DateTime.h"
#include "automation/Variant.h"
#include "db/Connection.h"
#include "os/AsciiCase.h"
#include "os/CodePage.h"

namespace jobserver::test {

using automation::Variant;

// A folder of its own, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "qzlb27-jobserver-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Settings of a server on a store in `folder`, its job libraries those of the tests.
inline TJobServerSettings TestSettings(const TempFolder& folder) {
  TJobServerSettings s;
  s.Address = "127.0.0.1";
  s.Port = 0;
  s.Store = db::SqliteConnectionString(folder.File("store.db")) + ";BusyTimeout=30000";
  s.Workers = 2;
  s.TimeLimit = 20;
  s.Name = "test-server";
  s.Lease = 60;
  s.Poll = 0.05;
  s.StopWait = 0;
  s.Runner = QZLB27_JOBSERVER_EXE;
  s.WorkDLLPaths = {QZLB27_TESTJOB_DIR};
  return s;
}

inline double Moment(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return automation::EncodeDate(y, mo, d) + automation::EncodeTime(h, mi, s, 0);
}

// Every 8-bit text made wide (code page 936), as requests travel.
inline Variant Wide(const Variant& value) {
  if (value.Type() == automation::VarType::AnsiString)
    return Variant(os::AnsiToWide(value.AsAnsi(), os::CP_GBK));
  if (!value.IsArray()) return value;
  Variant copy = value;
  for (Variant& element : copy.Array().Elements()) element = Wide(element);
  return copy;
}

struct TRequestSpec {
  std::string Program = "OKJOB";
  std::string Type = "B";
  int Mode = 0;
  double Moment = 0;  // entry 11; 0: the moment of assembly
  std::vector<Variant> Values;
  std::string Receivers;
};

// [environment 1..12, titles 1..n, values 1..n] with wide texts.
inline Variant MakeRequest(const TRequestSpec& r) {
  const int n = static_cast<int>(r.Values.size());
  Variant env = automation::VarArrayCreate({{1, 12}});
  env[1] = Variant(r.Program);
  env[2] = Variant(12);
  env[3] = Variant(n);
  env[4] = Variant("DEMO");
  env[5] = Variant("796");
  env[6] = Variant("QRNSYS");
  env[7] = Variant::FromDate(automation::Now());
  env[8] = Variant(r.Program + "S.Class1");
  env[9] = Variant(r.Type);
  env[10] = Variant(r.Mode);
  env[11] = Variant::FromDate(r.Moment > 0 ? r.Moment : automation::Now());
  env[12] = Variant(r.Receivers);
  Variant titles = automation::VarArrayCreate({{1, n}});
  Variant values = automation::VarArrayCreate({{1, n}});
  for (int i = 1; i <= n; ++i) {
    titles[i] = automation::VarArrayOf(
        {Variant("Option " + std::to_string(i)), Variant("ed" + std::to_string(i))});
    values[i] = r.Values[static_cast<size_t>(i - 1)];
  }
  return Wide(automation::VarArrayOf({env, titles, values}));
}

// A periodic request: the program type in lower case, run mode 2, the period array
// ["Y", time, spec, range] and the rule array [count, rules...].
inline Variant MakePeriodic(TRequestSpec r, const std::string& time, const Variant& spec,
                            const Variant& range, const std::vector<std::string>& rules = {}) {
  r.Type = os::AsciiLowerCase(r.Type);
  r.Mode = 2;
  const Variant base = MakeRequest(r);
  Variant request = automation::VarArrayCreate({{0, 4}});
  for (int i = 0; i <= 2; ++i) request[i] = base[i];
  request[3] = Wide(automation::VarArrayOf({Variant("Y"), Variant(time), spec, range}));
  Variant list = automation::VarArrayCreate({{0, static_cast<int>(rules.size())}});
  list[0] = Variant(static_cast<int>(rules.size()));
  for (size_t i = 0; i < rules.size(); ++i) list[static_cast<int>(i) + 1] = Variant(rules[i]);
  request[4] = Wide(list);
  return request;
}

inline std::vector<std::string> ReadLines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace jobserver::test
