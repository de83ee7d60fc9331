/*
 * Three independent rules for condition schemes. SchemeRecordsOf matches the header row's names to
 * columns once, then copies each later row into a record. SchemeRenameProblem checks a new name
 * for blanks, the byte limit and clashes with the other names. SchemeRuleDate shifts a date only
 * when its rule is on and not all zero.
 */
#include "framework/Schemes.h"

#include "framework/ServerAccess.h"
#include "support/CalendarRules.h"
#include "support/LibStrs.h"

std::vector<TSchemeRecord> SchemeRecordsOf(const automation::Variant& Answer) {
  std::vector<TSchemeRecord> records;
  if (VarIsNullOrEmpty(Answer)) return records;
  if (automation::VarArrayDimCount(Answer) != 2) {
    throw automation::Error("The scheme records are not a table");
  }
  const automation::VariantArray& table = Answer.Array();
  const int header = table.LowBound(1);
  std::string* fields[6] = {};
  const char* names[6] = {"NCONDITION",  "CREATOR",    "PROGRAMME",
                          "CREATE_DATE", "SCONDITION", "VCONDITION"};
  // -1 marks a column the header lacks, and its field stays empty. When a name repeats in the
  // header, the last such column wins.
  int columns[6] = {-1, -1, -1, -1, -1, -1};
  for (int c = table.LowBound(2); c <= table.HighBound(2); ++c) {
    const std::string name = detail::UpperText(automation::VarToStr(table.At(header, c)));
    for (int k = 0; k < 6; ++k) {
      if (name == names[k]) columns[k] = c;
    }
  }
  for (int r = header + 1; r <= table.HighBound(1); ++r) {
    TSchemeRecord record;
    // The pointers are aimed again at each new record, so they never point into one already moved
    // into the vector.
    fields[0] = &record.Name;
    fields[1] = &record.Creator;
    fields[2] = &record.Programme;
    fields[3] = &record.CreateDate;
    fields[4] = &record.Paths;
    fields[5] = &record.Values;
    for (int k = 0; k < 6; ++k) {
      if (columns[k] >= 0) *fields[k] = automation::VarToStr(table.At(r, columns[k]));
    }
    records.push_back(std::move(record));
  }
  return records;
}

std::string SchemeRenameProblem(std::string_view New, const std::vector<std::string>& Others) {
  if (detail::TrimText(New).empty()) return "sProjNameEmpty";
  if (New.size() > SchemeNameLimit) return "sProjNameError";
  for (const std::string& other : Others) {
    if (other == New) return "sProjNameExist";
  }
  return std::string();
}

std::string SchemeRuleDate(const std::string& Base, std::string_view Flag, std::string_view Count,
                           std::string_view Unit, std::string_view Adjustment,
                           std::string_view Days) {
  if (Base.empty() || Flag != "Y") return Base;
  // Text that is not a number, including "", reads as -1 and never counts as zero. So Count "0",
  // Adjustment "" and Days "0" still shift.
  auto isZero = [](std::string_view text) { return detail::StrToIntDef(text, -1) == 0; };
  if (isZero(Count) && isZero(Adjustment) && isZero(Days)) return Base;
  return ShiftDateByRule(Base, Count, Unit, Adjustment, Days);
}
