// ReturnConfirm: the job of QZLB27S.so — confirm one purchase-return document of the ERP
// database, all or nothing in one transaction.
//
// The document is named by option 1 of the job: its 4 type positions followed by its 11 number
// positions, as the option window sends it (blanks in front may be left out; both parts are
// compared trimmed). Option 2 "Y" asks for a job log, option 3 is the job date (yyyymmdd; today
// when empty).
//
// A document is refused, and nothing in the database changes, when it does not exist for the
// job's company (PURTI), is already confirmed (TI009 "Y") by another job or voided ("V"), has no
// lines that are not voided (PURTJ), or when a return of goods (TI005 "U") would take an item's stock in its
// warehouse (INVMC, lines of the same item and warehouse added up) below zero. Otherwise the
// stock of every line goes down (MC003, MC004 the job date), each line leaves a stock movement
// (INVLA, negative quantity, the job number), the lines are marked confirmed (TJ011 "Y") and the
// document too: TI009 "Y", TI010 the job date, TI011 the job number, TI012 the user. A price
// allowance ("D") moves no stock. The guarded updates (TI009 still "N", stock still enough) keep
// two jobs on the same document or item from both going through. A document the same job
// confirmed already (TI011 the job number: a run of the job was cut off after its work was
// committed and the job runs again) is a success that changes nothing.
//
// Texts are 8-bit GBK (code page 936) in the language of the job's user-interface code page:
// the one the argument array hands over (other program types), else the one of the server
// configuration ("VarnelS.ini" [CodePage] UICodePage). The texts of a language other than
// Simplified Chinese come from the language pack "QZLB27S.Lng" of that language below the
// server folder ("<ServerPath>MultiLanguage/<CHT|ENG>/QZLB27S.Lng"), one message element per
// text, attribute "Msg" (JobTexts); without the pack or the message the text is the library's own
// Simplified Chinese one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "automation/Variant.h"

namespace db {
class Connection;
}
namespace xml {
class Document;
}

namespace joblib {

struct TReturnJob {
  std::string JobNo;
  std::string Company;
  std::string User;
  std::string Document;   // option 1
  bool WriteLog = false;  // option 2 "Y"
  std::string JobDate;    // option 3, "" for today
  std::string CodePage;   // the user-interface code page handed over; "" when none was
};

struct TReturnResult {
  bool Confirmed = false;
  std::string Message;                // what was done or why not
  std::vector<std::string> LogLines;  // what the job log records
};

// The texts of the job library in one language: the messages of the language pack, the
// library's own Simplified Chinese texts where the pack has none.
class JobTexts {
 public:
  // Simplified Chinese.
  JobTexts() = default;
  // The language of a user-interface code page ("936" CHS, "950" CHT, "437" ENG; any other
  // CHS), its pack looked for in "<serverPath>MultiLanguage/<language>/QZLB27S.Lng".
  JobTexts(const std::string& codePage, const std::string& serverPath);
  // The language of the job: its own code page when it has one, else the server
  // configuration's, with the pack below the configuration's ServerPath.
  static JobTexts ForJob(const TReturnJob& Job);

  // The text named `name` ("NotFound", "DoneGoods", ...); `chinese` (UTF-8) when the pack has
  // none.
  std::string Say(const char* name, const char* chinese) const;
  const std::string& Language() const { return language_; }

 private:
  std::string language_ = "CHS";
  std::shared_ptr<const xml::Document> pack_;  // none for Simplified Chinese or without a pack
};

// The job read from the argument array of the job controller contract (7 elements for batch
// jobs, 12 for other program types). Raises automation::Error for an array of another form.
TReturnJob ReadJobArgs(const automation::Variant& Args);

// Confirms the document on the connection (see the header comment), telling it in `Texts`.
// Database failures become a refusal naming the driver's text; nothing raises.
TReturnResult ConfirmReturn(db::Connection& Connection, const TReturnJob& Job,
                            const JobTexts& Texts);
TReturnResult ConfirmReturn(db::Connection& Connection, const TReturnJob& Job);

// The texts of the job library around the confirmation.
enum class JobText {
  NoArguments,
  NoConfiguration,
  NoDatabase,
};
std::string Text(JobText Which, const JobTexts& Texts);

}  // namespace joblib
