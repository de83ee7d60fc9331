// Notification: the completion notice of a job. When a job's request named recipients
// (environment entry 12, a recipients document), each of its runs becomes a notification task
// in the ERP database's task queue ADMTC, carrying the run's message text — numbered the way the
// system numbers its tasks: the day followed by six digits, one more than the day's highest
// number in ADMTC and ADMTD.
//
// A 7.0 client sends a notification mode in entry 12 instead (NotifyMode): its message switch
// asks for the submitting user to be told, which is the task a 9.0 client's default recipients
// document gives; its pager switch asks for a pager call, for which the system has no service,
// so that it leaves no task.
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

// The notification modes of a 7.0 request (environment entry 12 as a number). Requests with a
// recipients document (or nothing) in entry 12 keep NotifyMode::Recipients.
namespace NotifyMode {
constexpr int Recipients = 0;       // entry 12 is a recipients document, or empty
constexpr int None = 1;             // no switch on
constexpr int Message = 2;          // chkAlarm: a message to the submitting user
constexpr int Pager = 3;            // chkDsPager: a pager call
constexpr int MessageAndPager = 4;  // both
}  // namespace NotifyMode

// Whom the runs of a job with a 7.0 notification mode are told of: the submitting user for
// Message and MessageAndPager (the document the 9.0 option window makes for its own user,
// support/Recipients.h), nobody for the others ("").
std::string ReceiversOfMode(int mode, const std::string& userCode);

// Writes the task on the database of `connectionString`. Answers the task number, or throws
// db::Error / automation::Error with the database's words.
std::string WriteNotificationTask(const std::string& connectionString, const TNotice& notice);

}  // namespace jobserver
