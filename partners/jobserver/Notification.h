// Notification: the completion notice of a job. When a job's request named recipients
// (environment entry 12, a recipients document), each of its runs becomes a notification task
// in the ERP database's task queue ADMTC, carrying the run's message text — numbered the way the
// system numbers its tasks: the day followed by six digits, one more than the day's highest
// number in ADMTC and ADMTD.
#pragma once

#include <string>
#include <string_view>

namespace jobserver {

struct TNotice {
  std::string JobNo;
  std::string ProgramCode;
  std::string CompanyCode;
  std::string UserCode;
  std::string Receivers;  // the recipients document, 8-bit text (code page 936)
  std::string Message;    // the run's message text
};

// Writes the task on the database of `connectionString`. Answers the task number, or throws
// db::Error / automation::Error with the database's words.
std::string WriteNotificationTask(const std::string& connectionString, const TNotice& notice);

}  // namespace jobserver
