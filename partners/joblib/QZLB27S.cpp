// QZLB27S.so: the job library of the program QZLB27. Its one export, GetSvrController, hands out
// the job controller of the contract in qzlb27/JobController.h; the job confirms one
// purchase-return document (ReturnConfirm.h) in the main database of the server configuration
// (MainConnectionString of support/VarnelIni.h).
//
// With the log option "Y" every run writes the job log <ServerPath>Log/QZLB27S_<job number>.log
// (the folder of the daily error log when the installation names no ServerPath): one line per
// step, "[YYYY/MM/DD hh:nn:ss:zzz] text" in GBK, lines ending with CR LF, appended.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "ReturnConfirm.h"
#include "db/Connection.h"
#include "os/AsciiCase.h"
#include "os/CodePage.h"
#include "qzlb27/JobController.h"
#include "support/Format.h"
#include "support/LibStrs.h"
#include "support/Logs.h"
#include "support/VarnelIni.h"

#ifndef QZLB27S_VERSION
#define QZLB27S_VERSION "9.0.0"
#endif

namespace {

std::u16string Wide(const std::string& gbk) {
  return AnsiToWideCp(gbk, os::CP_GBK);
}

std::string LogTime() {
  const auto now = std::chrono::system_clock::now();
  const time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &tm);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  char zzz[8];
  std::snprintf(zzz, sizeof zzz, ":%03d", static_cast<int>(ms.count()));
  return std::string(text) + zzz;
}

// The job number as a file name part: letters, digits, "-" and "_" kept, anything else "_".
std::string FileNamePart(const std::string& text) {
  std::string part;
  for (char c : text) {
    part += os::IsAsciiLetter(c) || os::IsAsciiDigit(c) || c == '-' || c == '_' ? c : '_';
  }
  return part.empty() ? "NoJob" : part;
}

void WriteJobLog(const std::string& root, const joblib::TReturnJob& job,
                 const std::vector<std::string>& lines) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  const fs::path folder = fs::path(root.empty() ? GetLogRootPath() : root) / "Log";
  fs::create_directories(folder, ignored);
  std::ofstream log(folder / ("QZLB27S_" + FileNamePart(job.JobNo) + ".log"),
                    std::ios::binary | std::ios::app);
  for (const std::string& line : lines) log << "[" << LogTime() << "] " << line << "\r\n";
}

class TQzlb27SvrController : public TSvrController {
 public:
  void GetVersion(std::u16string& Text) override { Text = Wide(QZLB27S_VERSION); }
  void GetProgramCode(std::u16string& Text) override { Text = u"QZLB27"; }
  void GetMessageText(std::u16string& Text) override { Text = message_; }

  void RunJob(const automation::Variant& Args) override {
    message_.clear();
    joblib::TReturnJob job;
    try {
      job = joblib::ReadJobArgs(Args);
    } catch (const std::exception& e) {
      message_ = Wide(e.what());
      throw;
    }
    const TVarnelIniS configuration;
    const std::string connection = MainConnectionString(configuration);
    // The job's own code page, else the server configuration's.
    const joblib::JobTexts texts(job.CodePage.empty() ? configuration.UICodePage : job.CodePage,
                                 configuration.ServerPath);
    joblib::TReturnResult result;
    if (connection.empty()) {
      result.Message = joblib::Text(joblib::JobText::NoConfiguration, texts);
      result.LogLines.push_back(result.Message);
    } else {
      try {
        db::Connection database(connection);
        result = joblib::ConfirmReturn(database, job, texts);
      } catch (const db::Error& e) {
        result.Message =
            Format(joblib::Text(joblib::JobText::NoDatabase, texts), {std::string(e.what())});
        result.LogLines.push_back(result.Message);
      }
    }
    message_ = Wide(result.Message);
    if (job.WriteLog) WriteJobLog(configuration.ServerPath, job, result.LogLines);
    if (!result.Confirmed) throw automation::Error(result.Message);
  }

 private:
  std::u16string message_;
};

}  // namespace

extern "C" TSvrController* GetSvrController() {
  return new TQzlb27SvrController();
}
