/*
 * Turns a job's completion notice into a row of the ERP task queue ADMTC, and maps a 7.0
 * notification mode to a recipients document. WriteNotificationTask reads the database clock once
 * and uses it for both the task's timestamp and its number. The first eight characters of that
 * stamp are the day, and they decide which day's numbers are continued. The numbering read and the
 * insert run in one transaction, after a no-op update that takes the write lock.
 */
#include "Notification.h"

#include <cstdio>

#include "automation/DateTime.h"
#include "db/Connection.h"
#include "support/Recipients.h"

namespace jobserver {

using automation::Variant;

// Pager, None and Recipients all give an empty string.
std::string ReceiversOfMode(int mode, const std::string& userCode) {
  if (mode == NotifyMode::Message || mode == NotifyMode::MessageAndPager)
    return SingleReceiverDocument(userCode);
  return {};
}

std::string WriteNotificationTask(const std::string& connectionString, const TNotice& notice) {
  db::Connection c(connectionString);
  // The database's own clock stamps the task, as every other writer of the queue does.
  double now = 0;
  {
    db::Statement q = c.Query(" SELECT GETDATE() DATEX ");
    if (!q.Next()) throw automation::Error("The ERP database gave no time");
    now = q.AsDateTime("DATEX");
  }
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  automation::DecodeDate(now, y, mo, d);
  automation::DecodeTime(now, h, mi, s, ms);
  char stamp[32];
  // The format is year, month, day, hour, minute, second and millisecond, each zero-padded, giving
  // seventeen digits; so the first eight are the day.
  std::snprintf(stamp, sizeof stamp, "%.4d%.2d%.2d%.2d%.2d%.2d%.3d", y, mo, d, h, mi, s, ms);
  const std::string day(stamp, 8);

  db::Transaction t(c);
  // An update of nothing takes the write lock before the numbering reads, so two writers never
  // draw the same task number.
  c.Execute("UPDATE ADMTC SET FLAG = FLAG WHERE 1 = 0");
  // When neither table has a number for the day, the first number is the day followed by 000001.
  // Otherwise it is the higher of the two tables' maxima plus one: for example, …000041 in ADMTD
  // and …000040 in ADMTC give …000042.
  const std::string numbering =
      " SELECT (SELECT CASE WHEN MAX(TC001) IS NULL THEN '" + day + "000001" + "' " +
      " ELSE CONVERT(CHAR(14), CAST(MAX(TC001) AS BIGINT) + 1) END " + " FROM " +
      " (SELECT MAX(TC001) TC001 FROM ADMTC WHERE TC004 LIKE '" + day + "%' " + " UNION " +
      " SELECT MAX(TD001) TD001 FROM ADMTD WHERE TD004 LIKE '" + day + "%') B) SEQX ";
  const std::string number = automation::VarToStr(c.QueryValue(numbering));
  c.Execute(
      " INSERT INTO ADMTC (TC001, TC002, TC003, TC004, TC005, TC006, TC007, TC008, TC009, "
      " COMPANY, CREATOR, CREATE_DATE, FLAG)  VALUES (:TC001, :TC002, :TC003, :TC004, :TC005, "
      ":TC006, :TC007, :TC008, :TC009,:COMPANY, :CREATOR, :CREATE_DATE, :FLAG) ",
      {{"TC001", Variant(number)},
       {"TC002", Variant(notice.UserCode)},
       {"TC003", Variant(notice.Receivers)},
       {"TC004", Variant(std::string(stamp))},
       {"TC005", Variant("N")},
       {"TC006", Variant(notice.ProgramCode + " " + notice.JobNo)},
       {"TC007", Variant(notice.JobNo)},
       {"TC008", Variant(notice.Message)},
       {"TC009", Variant("4")},
       {"COMPANY", Variant(notice.CompanyCode)},
       {"CREATOR", Variant(notice.UserCode)},
       {"CREATE_DATE", Variant(std::string(stamp))},
       {"FLAG", Variant(1)}});
  // The number is returned only after the commit, so it names a stored task.
  t.Commit();
  return number;
}

}  // namespace jobserver
