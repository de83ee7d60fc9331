// F2Window: the work center's lookup service (Manager.Com_F2Window), whose calls open real
// windows over the caller's window and block until the user has chosen.
//
//   F2GetData(Args)   Args = [0 table, 1 key, 2 params, 3 extra flag, 4 extra text, 5 company,
//                     6 system database, 7 caller's window handle, 8 how many rows may be chosen
//                     (1 one; any other number several, by check boxes), 9 .. 18 as the module
//                     sends them (product code, restriction text, rights, manager, user)].
//                     Opens the lookup window (LookupWindow.h) on the rows of the query
//                     definition (:COMPANY the company of element 5), captioned by its
//                     description, with the extra text as the first filter; answers the
//                     chosen rows (an array of row arrays), unassigned after Cancel or when
//                     nothing was chosen. A table and key without a definition
//                     raise automation::Error naming them.
//   ShowInputDay(Args) Args = [Republic of China years (boolean), start "yyyymmdd", system
//                     database]. Opens the calendar (InputDay.h) on the start date (today when
//                     it is no date); answers the chosen "yyyymmdd", "" after Cancel.
//   GetPhrase(&UserCode, &SystemDbName, WindowHandle)   opens the lookup window on the user's
//                     phrases (query definition "QRNPH" / "01"); answers the chosen phrase, ""
//                     after Cancel or when the user has none.
//
// The lookup window's title and column captions are the definition's own (ADMQD), or, in a
// language other than the definitions', the messages "<table>_<key>" and "<table>_<key>_Columns"
// (captions separated by ";") of the window's language pack TfrmF2Lookup.Lng; its date columns
// show in the date format of the company of element 5 (system information Sys001, Sys002).
//
// The windows run through the toolkit's current modal runner (toolkit/Dialogs.h).
#pragma once

#include "WorkCenterData.h"
#include "automation/Dispatch.h"

namespace workcenter {

class TF2WindowService : public automation::DispatchTable {
 public:
  explicit TF2WindowService(TWorkCenterDataPtr data);

 private:
  automation::Variant F2GetData(automation::CallArgs a);
  automation::Variant ShowInputDay(automation::CallArgs a);
  automation::Variant GetPhrase(automation::CallArgs a);

  TWorkCenterDataPtr data_;
};

}  // namespace workcenter
