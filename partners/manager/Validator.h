// Validator: the work center's validator service (Manager.Com_Validator).
//
//   ProductID (integer), BaseLimited (text)   set by the caller before each call; kept, and
//                                              readable again (the demo's query definitions
//                                              restrict nothing by them)
//   CheckValue(&Table, &Key, &SystemDbName, &Params, &Result)   true when the query definition
//                                              of Table and Key finds a row: Result := that first
//                                              row, an array 0..n-1 of its values
//   QueryData(&Table, &Key, &SystemDbName, &Params, &Result)    true when it finds rows: Result :=
//                                              the rows, an array of such row arrays
//   LastError                                  why the last call answered false ("" when it found
//                                              nothing or succeeded)
//
// Params (an array, or one value) are bound to :P1, :P2, ...; a definition that does not exist,
// a statement the database refuses and no row all answer false with Result unassigned.
#pragma once

#include <string>

#include "WorkCenterData.h"
#include "automation/Dispatch.h"

namespace workcenter {

class TWorkValidator : public automation::DispatchTable {
 public:
  explicit TWorkValidator(TWorkCenterDataPtr data);

 private:
  automation::Variant Query(automation::CallArgs a, bool allRows);

  TWorkCenterDataPtr data_;
  int productId_ = 0;
  std::string baseLimited_;
  std::string lastError_;
};

}  // namespace workcenter
