// F2Window: the lookup window, the calendar and the phrases, run for the module.
#include "F2Window.h"

#include "InputDay.h"
#include "LookupWindow.h"
#include "db/Connection.h"
#include "os/AsciiCase.h"
#include "toolkit/Properties.h"

namespace workcenter {

using automation::CallArgs;
using automation::Variant;

namespace {

// Element `index` of an argument array, unassigned when it has none there.
Variant ArgAt(const Variant& args, int index) {
  if (!args.IsArray() || args.Array().DimCount() != 1) return Variant();
  const int at = args.Array().LowBound() + index;
  if (at > args.Array().HighBound()) return Variant();
  return args.Array().At(at);
}

int IntegerOf(const Variant& value, int fallback) {
  try {
    return value.IsEmpty() || value.IsNull() ? fallback : value.AsInteger();
  } catch (const std::exception&) {
    return fallback;
  }
}

bool BooleanOf(const Variant& value) {
  try {
    return !value.IsEmpty() && !value.IsNull() && value.AsBoolean();
  } catch (const std::exception&) {
    return false;
  }
}

// Places the window over the caller's window (the handle it gave), else in the middle of the
// screen as its description says.
void PlaceOver(toolkit::Form& window, int handle) {
  auto* caller = dynamic_cast<toolkit::Form*>(toolkit::FindControl(handle));
  if (caller == nullptr || !caller->Visible()) return;
  window.SetPosition(toolkit::Form::poDesigned);
  window.SetBounds(caller->Left() + (caller->Width() - window.Width()) / 2,
                   caller->Top() + (caller->Height() - window.Height()) / 2, window.Width(),
                   window.Height());
}

// The name under which the lookup window's language pack holds a definition's texts:
// "<table>_<key>" (an element name: letters, digits and "_", a letter first); "" when the table
// and key cannot make one.
std::string PackName(const TQueryDefinition& query) {
  const std::string name = query.Table + "_" + query.Key;
  if (query.Table.empty() || query.Key.empty() || !os::IsAsciiLetter(name[0])) return {};
  for (char c : name) {
    if (!os::IsAsciiLetter(c) && !os::IsAsciiDigit(c) && c != '_') return {};
  }
  return name;
}

std::vector<std::string> SplitCaptions(const std::string& text) {
  std::vector<std::string> captions;
  size_t start = 0;
  for (size_t at = text.find(';'); at != std::string::npos; at = text.find(';', start)) {
    captions.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  captions.push_back(text.substr(start));
  return captions;
}

// The title and column captions of a definition in the user's language: the lookup window's
// pack holds the title as the message "<table>_<key>" and the captions, ";"-separated, as
// "<table>_<key>_Columns"; the definition's own texts where the pack has none.
void LocaliseQuery(TWorkCenterData& data, TQueryDefinition& query) {
  const std::string name = PackName(query);
  if (name.empty()) return;
  query.Title = data.PackMessage("TfrmF2Lookup", name, query.Title);
  const std::string columns = data.PackMessage("TfrmF2Lookup", name + "_Columns", "");
  if (!columns.empty()) query.Captions = SplitCaptions(columns);
}

// The company's date format (system information "Sys001" and "Sys002", as the counter service
// answers them) for the window's date columns. Nothing for no company; the defaults of the
// option windows (code 1, "/") where the company has no setting.
void SetCompanyDates(TWorkCenterData& data, TfrmF2Lookup& window, const std::string& company) {
  if (company.empty()) return;
  int code = 1;
  std::string separator = "/";
  try {
    db::Statement rows = data.Database().Query(
        "SELECT SI002, SI003 FROM ADMSI WHERE SI001 = :COMPANY AND SI002 IN ('Sys001', 'Sys002')",
        {{"COMPANY", Variant(company)}});
    while (rows.Next()) {
      const std::string value = rows.AsString("SI003");
      if (rows.AsString("SI002") == "Sys001") {
        code = value.size() == 1 && value[0] >= '1' && value[0] <= '5' ? value[0] - '0' : 1;
      } else if (!value.empty()) {
        separator = value;
      }
    }
  } catch (const std::exception&) {
    // Without the company's settings the dates show in the default format.
  }
  window.SetDateFormat(code, separator);
}

// Runs the lookup window on a definition's rows; the chosen rows, unassigned after Cancel.
Variant RunLookup(TWorkCenterData& data, TQueryDefinition query, const Variant& params,
                  bool multiple, const std::string& filter, int handle,
                  const std::string& company = {}) {
  TQueryRows rows = data.RunQuery(query, params);
  std::unique_ptr<TfrmF2Lookup, toolkit::FreeDeleter> window(
      toolkit::CreateForm<TfrmF2Lookup>(nullptr));
  data.ApplyLanguagePack(*window);
  LocaliseQuery(data, query);
  if (!query.Title.empty()) window->SetCaption(query.Title);
  SetCompanyDates(data, *window, company);
  window->SetRows(query.Captions, std::move(rows.Rows), multiple);
  if (!filter.empty()) window->SetFilter(filter);
  PlaceOver(*window, handle);
  if (window->ShowModal() != toolkit::mrOk) return Variant();
  return window->ChosenValues();
}

}  // namespace

TF2WindowService::TF2WindowService(TWorkCenterDataPtr data) : data_(std::move(data)) {
  DefineMethod("F2GetData", [this](CallArgs a) { return F2GetData(a); });
  DefineMethod("ShowInputDay", [this](CallArgs a) { return ShowInputDay(a); });
  DefineMethod("GetPhrase", [this](CallArgs a) { return GetPhrase(a); });
}

Variant TF2WindowService::F2GetData(CallArgs a) {
  const Variant& args = a[0];
  const std::string table = automation::VarToStr(ArgAt(args, 0));
  const std::string key = automation::VarToStr(ArgAt(args, 1));
  const std::optional<TQueryDefinition> query = data_->FindQuery(table, key);
  if (!query) throw automation::Error("No query definition for " + table + " " + key);
  // The lookup lists the rows of the company the caller works for.
  data_->SetCompanyCode(automation::VarToStr(ArgAt(args, 5)));
  const bool multiple = IntegerOf(ArgAt(args, 8), 1) != 1;
  return RunLookup(*data_, *query, ArgAt(args, 2), multiple, automation::VarToStr(ArgAt(args, 4)),
                   IntegerOf(ArgAt(args, 7), 0), automation::VarToStr(ArgAt(args, 5)));
}

Variant TF2WindowService::ShowInputDay(CallArgs a) {
  const Variant& args = a[0];
  std::unique_ptr<TfrmInputDay, toolkit::FreeDeleter> window(
      toolkit::CreateForm<TfrmInputDay>(nullptr));
  data_->ApplyLanguagePack(*window);
  window->SetRocYears(BooleanOf(ArgAt(args, 0)));
  window->SetDateText(automation::VarToStr(ArgAt(args, 1)));
  if (window->ShowModal() != toolkit::mrOk) return Variant(std::string());
  return Variant(window->DateText());
}

Variant TF2WindowService::GetPhrase(CallArgs a) {
  const std::string user = automation::VarToStr(a[0]);
  const int handle = a.Count() > 2 ? IntegerOf(a[2], 0) : 0;
  const std::optional<TQueryDefinition> query = data_->FindQuery("QRNPH", "01");
  if (!query) return Variant(std::string());
  const Variant chosen =
      RunLookup(*data_, *query, automation::VarArrayOf({Variant(user)}), false, {}, handle);
  if (!chosen.IsArray()) return Variant(std::string());
  const Variant& row = chosen.Array().At(chosen.Array().LowBound());
  if (!row.IsArray() || row.Array().ElementCount() == 0) return Variant(std::string());
  return Variant(automation::VarToStr(row.Array().At(row.Array().LowBound())));
}

}  // namespace workcenter
