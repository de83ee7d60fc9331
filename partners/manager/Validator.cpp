// Validator: checks and queries from the query definitions.
#include "Validator.h"

#include "db/Connection.h"

namespace workcenter {

using automation::CallArgs;
using automation::Variant;

// LastError gets a getter only, so callers can read it but not set it.
TWorkValidator::TWorkValidator(TWorkCenterDataPtr data) : data_(std::move(data)) {
  DefineProperty(
      "ProductID", [this] { return Variant(productId_); },
      [this](const Variant& value) { productId_ = value.AsInteger(); });
  DefineProperty(
      "BaseLimited", [this] { return Variant(baseLimited_); },
      [this](const Variant& value) { baseLimited_ = automation::VarToStr(value); });
  DefineProperty("LastError", [this] { return Variant(lastError_); });
  DefineMethod("CheckValue", [this](CallArgs a) { return Query(a, false); });
  DefineMethod("QueryData", [this](CallArgs a) { return Query(a, true); });
}

Variant TWorkValidator::Query(CallArgs a, bool allRows) {
  lastError_.clear();
  // a[4] is the by-reference Result. It is emptied at the start, so every false answer leaves it
  // unassigned.
  Variant& result = a[4];
  result = Variant();
  const std::string table = automation::VarToStr(a[0]);
  const std::string key = automation::VarToStr(a[1]);
  try {
    const std::optional<TQueryDefinition> query = data_->FindQuery(table, key);
    if (!query) {
      lastError_ = "No query definition for " + table + " " + key;
      return Variant(false);
    }
    // CheckValue asks for at most 1 row, while QueryData passes 0.
    const TQueryRows rows = data_->RunQuery(*query, a[3], allRows ? 0 : 1);
    // Finding no row answers false with LastError still "", which tells it apart from a failure.
    if (rows.Rows.empty()) return Variant(false);
    if (allRows) {
      std::vector<Variant> list;
      for (const auto& row : rows.Rows) list.push_back(RowArray(row));
      result = automation::VarArrayOf(std::move(list));
    } else {
      result = RowArray(rows.Rows.front());
    }
    return Variant(true);
  } catch (const std::exception& e) {
    // A refused statement or any other std::exception becomes LastError, and Result is emptied
    // again.
    lastError_ = e.what();
    result = Variant();
    return Variant(false);
  }
}

}  // namespace workcenter
