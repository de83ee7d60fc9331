// Counter: the work center's counter service (Manager.Com_Counter).
//
//   GetSysInfo(&CompanyCode)   the company's system information (ADMSI) as a two-dimensional
//                              array [0..1, 0..n-1]: row 0 the names, row 1 the values, by name;
//                              empty for a company without any; the company named becomes
//                              the one the validator's checks keep to (WorkCenterData.h)
//   GetCounter(Name, &Params, [CompanyCode, SystemDbName])   by Name, without regard to case
//                              (the company named is kept as GetSysInfo keeps it):
//     "ResultConnectString"    the ERP database's connection string (db/Connection.h)
//     "SimpleSQL"              Params = [statement, column]: runs one read-only SELECT and answers
//                              the column's values (the first column when none is named), one
//                              element per row, at most kSimpleSqlRows; the statement runs in a
//                              transaction that is rolled back. Anything but a single SELECT
//                              (a second statement, SELECT ... INTO, a statement that changes
//                              data or the schema) is refused with automation::Error.
//   Other names raise automation::Error "Unknown counter".
#pragma once

#include <string>
#include <string_view>

#include "WorkCenterData.h"
#include "automation/Dispatch.h"

namespace workcenter {

inline constexpr size_t kSimpleSqlRows = 10000;

class TWorkCounter : public automation::DispatchTable {
 public:
  explicit TWorkCounter(TWorkCenterDataPtr data);

 private:
  automation::Variant GetSysInfo(automation::CallArgs a);
  automation::Variant GetCounter(automation::CallArgs a);
  automation::Variant SimpleSql(const automation::Variant& params);

  TWorkCenterDataPtr data_;
};

// Why a statement may not run as "SimpleSQL"; "" when it is one read-only SELECT. The text is in
// code page 936.
std::string SimpleSqlRefusal(std::string_view sql);

}  // namespace workcenter
