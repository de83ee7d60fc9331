// The job controller contract: what a job library (program code + "S.so", e.g. QZLB27S.so)
// exports and what the module and the job server call in it to run one job in process.
//
// A job library exports one entry, `GetSvrController`, which hands out a new job controller.
// The caller drives the controller through its virtual operations, declared below in the fixed
// order callers rely on (they call them by position, like the host calls the module's
// controller; the virtual destructor is declared after them and takes the slots behind the
// fourth):
//
//   1. Load the library by name and look up "GetSvrController" (type PGetSvrController).
//   2. controller = GetSvrController();          a new controller, owned by the caller
//   3. controller->RunJob(Args);                 runs one job; raises when the job failed
//   4. controller->GetMessageText(Text);         what the run did or why it refused, wide text
//   5. delete controller;                         always, before the library is unloaded
//
// The argument array of RunJob (an automation::Variant array, lower bound 0) has one of two
// forms, chosen by the program type of the job:
//
//   batch jobs ("B"):     [0 job number, 1 company, 2 user, 3 option values, 4 database,
//                          5 run number, 6 product code]
//   other program types:  [0 job number, 1 reserved, 2 company, 3 user, 4 database,
//                          5 option values, 6 one (1), 7 program type (upper case),
//                          8 run number, 9 product code, 10 titles built (0/1),
//                          11 user-interface code page]
//
// Texts are 8-bit texts in code page 936 unless said otherwise; the option values are the
// request's option values (an array 1..n of texts). A library tells the two forms apart by the
// array's length (7 or 12 elements).
//
// Errors: RunJob raises automation::Error (or another std::exception) when the job did not do
// its work; the caller records the error's text. The other operations never raise.
//
// Variants are automation::Variant of the shared library qzlb27::automation, which the caller
// and every job library link, so that both sides share one copy of the type.
#pragma once

#include <cstdint>
#include <string>

#include "automation/Variant.h"

namespace qzlb27 {

// The name of the exported entry.
inline constexpr const char* GetSvrControllerEntry = "GetSvrController";

// Lengths of the two forms of the argument array.
inline constexpr int BatchJobArgCount = 7;
inline constexpr int OtherJobArgCount = 12;

}  // namespace qzlb27

// The job controller. Operations in contract order.
class TSvrController {
 public:
  TSvrController() = default;
  TSvrController(const TSvrController&) = delete;
  TSvrController& operator=(const TSvrController&) = delete;

  // 1. Text := the library's version stamp (for example "1.0.0"), wide text.
  virtual void GetVersion(std::u16string& Text) = 0;
  // 2. Text := the program code the library serves (for example "QZLB27"), wide text.
  virtual void GetProgramCode(std::u16string& Text) = 0;
  // 3. Text := the message text of the last run: what it did or why it refused; "" before
  //    the first run or when the run had nothing to say.
  virtual void GetMessageText(std::u16string& Text) = 0;
  // 4. Runs one job with its argument array (see the header comment). Raises when the job did
  //    not do its work; the message text then says why.
  virtual void RunJob(const automation::Variant& Args) = 0;

  virtual ~TSvrController() = default;
};

// The exported entry: a new job controller, owned by the caller, who deletes it before the
// library is unloaded.
extern "C" __attribute__((visibility("default"))) TSvrController* GetSvrController();
using PGetSvrController = TSvrController* (*)();
