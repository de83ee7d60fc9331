#include "ReturnConfirm.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <utility>

#include "db/Connection.h"
#include "os/CodePage.h"
#include "support/Format.h"
#include "support/GbkText.h"
#include "support/LibStrs.h"

namespace joblib {

namespace {

using automation::Variant;

// What may be told about a run, in both languages.
enum class Say {
  NoDocument,
  BadDocument,
  BadDate,
  NotFound,
  Confirmed,
  Voided,
  NoLines,
  Short,
  Changed,
  DoneGoods,
  DoneAllowance,
  DatabaseError,
  LogStart,
  LogLine,
};

std::string Words(Say what, bool english) {
  struct Pair {
    const char* chinese;  // UTF-8 in the source, GBK when said
    const char* english;
  };
  static const std::map<Say, Pair> texts = {
      {Say::NoDocument, {"没有指定采购退货单。", "No purchase-return document was given."}},
      {Say::BadDocument,
       {"采购退货单号 [%s] 无效。", "The purchase-return reference [%s] is not valid."}},
      {Say::BadDate, {"作业日期 [%s] 无效。", "The job date [%s] is not valid."}},
      {Say::NotFound, {"采购退货单 %s 不存在。", "Purchase return %s does not exist."}},
      {Say::Confirmed,
       {"采购退货单 %s 已经确认（作业 %s），不能再次确认。",
        "Purchase return %s is already confirmed (job %s)."}},
      {Say::Voided,
       {"采购退货单 %s 已经作废，不能确认。",
        "Purchase return %s is voided and cannot be confirmed."}},
      {Say::NoLines,
       {"采购退货单 %s 没有单身，不能确认。", "Purchase return %s has no lines to confirm."}},
      {Say::Short,
       {"采购退货单 %s 不能确认：品号 %s 在仓库 %s 的库存 %s 少于退货数量 %s。",
        "Purchase return %s cannot be confirmed: item %s in warehouse %s has %s in stock, less "
        "than the %s returned."}},
      {Say::Changed,
       {"采购退货单 %s 已被其他作业修改，未确认。",
        "Purchase return %s was changed by another job and was not confirmed."}},
      {Say::DoneGoods,
       {"采购退货单 %s 已确认：%d 行，库存已扣减。",
        "Purchase return %s confirmed: %d lines, stock lowered."}},
      {Say::DoneAllowance,
       {"采购退货单 %s 已确认：价格折让，库存不变。",
        "Purchase return %s confirmed: a price allowance, stock unchanged."}},
      {Say::DatabaseError,
       {"确认采购退货单 %s 时数据库出错：%s",
        "Database error while confirming purchase return %s: %s"}},
      {Say::LogStart,
       {"作业 %s：公司 %s，用户 %s，采购退货单 %s，作业日期 %s",
        "Job %s: company %s, user %s, purchase return %s, job date %s"}},
      {Say::LogLine,
       {"第 %s 行：品号 %s 仓库 %s 库存 %s -> %s", "Line %s: item %s warehouse %s stock %s -> %s"}},
  };
  const Pair& pair = texts.at(what);
  return english ? std::string(pair.english) : Gbk(pair.chinese);
}

std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

// The text of a value; wide texts in GBK.
std::string TextOf(const Variant& value) {
  if (value.Type() == automation::VarType::WideString) {
    return WideToAnsiCp(value.AsWide(), os::CP_GBK);
  }
  if (value.IsEmpty() || value.IsNull()) return {};
  return VarToStr(value);
}

// A quantity as people write it: no trailing zeros.
std::string Quantity(double value) {
  return Format("%g", {Variant(value)});
}

std::string LocalTime(const char* format, bool milliseconds) {
  const auto now = std::chrono::system_clock::now();
  const time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, format, &tm);
  std::string result = text;
  if (milliseconds) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    char zzz[8];
    std::snprintf(zzz, sizeof zzz, "%03d", static_cast<int>(ms.count()));
    result += zzz;
  }
  return result;
}

struct Line {
  std::string number;
  std::string item;
  std::string warehouse;
  double quantity = 0;
};

// Quantities are kept to three decimals; comparisons allow for the rounding of binary floats.
constexpr double kHalfUnit = 0.0005;

}  // namespace

std::string Text(JobText Which, bool English) {
  switch (Which) {
    case JobText::NoArguments:
      return English ? "The job's arguments are incomplete." : Gbk("作业参数不完整。");
    case JobText::NoConfiguration:
      return English ? "The server configuration VarnelS.ini names no main database."
                     : Gbk("服务器配置 VarnelS.ini 没有指定主数据库。");
    case JobText::NoDatabase:
      return English ? "The main database cannot be opened: %s" : Gbk("无法打开主数据库：%s");
  }
  return {};
}

TReturnJob ReadJobArgs(const Variant& Args) {
  if (!Args.IsArray() || Args.Array().DimCount() != 1) {
    throw automation::Error(Text(JobText::NoArguments, false));
  }
  const int low = Args.Array().LowBound();
  const int count = Args.Array().ElementCount();
  auto at = [&](int i) -> const Variant& { return Args.ElementAt(low + i); };
  TReturnJob job;
  Variant values;
  if (count == 7) {  // batch: [job, company, user, values, database, run, product]
    job.JobNo = TextOf(at(0));
    job.Company = TextOf(at(1));
    job.User = TextOf(at(2));
    values = at(3);
  } else if (count == 12) {  // [job, reserved, company, user, database, values, 1, type, run,
                             //  product, titles, code page]
    job.JobNo = TextOf(at(0));
    job.Company = TextOf(at(2));
    job.User = TextOf(at(3));
    values = at(5);
    job.English = Trimmed(TextOf(at(11))) == "437";
  } else {
    throw automation::Error(Text(JobText::NoArguments, false));
  }
  auto option = [&](int position) -> std::string {
    if (!values.IsArray()) return position == 1 ? TextOf(values) : std::string();
    const int index = values.Array().LowBound() + position - 1;
    if (index > values.Array().HighBound()) return {};
    return TextOf(values.ElementAt(index));
  };
  job.Document = option(1);
  job.WriteLog = Trimmed(option(2)) == "Y";
  job.JobDate = Trimmed(option(3));
  return job;
}

TReturnResult ConfirmReturn(db::Connection& Connection, const TReturnJob& Job) {
  TReturnResult result;
  const bool en = Job.English;
  auto refuse = [&](std::string message) {
    result.Confirmed = false;
    result.Message = std::move(message);
    result.LogLines.push_back(result.Message);
    return result;
  };

  // The document's two parts, blanks in front restored.
  std::string reference = Job.Document;
  if (Trimmed(reference).empty()) return refuse(Words(Say::NoDocument, en));
  if (reference.size() > 15) return refuse(Format(Words(Say::BadDocument, en), {reference}));
  reference.insert(0, 15 - reference.size(), ' ');
  const std::string type = Trimmed(reference.substr(0, 4));
  const std::string number = Trimmed(reference.substr(4));
  const std::string label = type + "-" + number;
  const std::string date = Job.JobDate.empty() ? LocalTime("%Y%m%d", false) : Job.JobDate;
  if (!IsValidYmdText(date)) return refuse(Format(Words(Say::BadDate, en), {Job.JobDate}));
  const std::string stamp = LocalTime("%Y%m%d%H%M%S", true);
  result.LogLines.push_back(
      Format(Words(Say::LogStart, en), {Job.JobNo, Job.Company, Job.User, label, date}));

  const std::string ofCompany = Job.Company.empty() ? "" : " AND COMPANY = :COMPANY";
  db::Params key = {{"TYPE", Variant(type)}, {"NUMBER", Variant(number)}};
  db::Params companyKey = key;
  if (!Job.Company.empty()) companyKey.emplace_back("COMPANY", Variant(Job.Company));

  bool movesStock = true;
  int lineCount = 0;
  try {
    db::Transaction transaction(Connection);

    std::string kind;
    {
      db::Statement head = Connection.Query(
          "SELECT TI005, TI009, TI011 FROM PURTI WHERE TI001 = :TYPE AND TI002 = :NUMBER" +
              ofCompany,
          companyKey);
      if (!head.Next()) return refuse(Format(Words(Say::NotFound, en), {label}));
      kind = Trimmed(head.AsString("TI005"));
      const std::string state = Trimmed(head.AsString("TI009"));
      if (state == "Y") {
        return refuse(Format(Words(Say::Confirmed, en), {label, Trimmed(head.AsString("TI011"))}));
      }
      if (state == "V") return refuse(Format(Words(Say::Voided, en), {label}));
    }

    std::vector<Line> lines;
    {
      db::Statement rows = Connection.Query(
          "SELECT TJ003, TJ004, TJ005, TJ006 FROM PURTJ WHERE TJ001 = :TYPE AND TJ002 = :NUMBER "
          "AND TJ011 <> 'V' ORDER BY TJ003",
          key);
      while (rows.Next()) {
        lines.push_back({Trimmed(rows.AsString("TJ003")), Trimmed(rows.AsString("TJ004")),
                         Trimmed(rows.AsString("TJ005")), rows.AsFloat("TJ006")});
      }
    }
    if (lines.empty()) return refuse(Format(Words(Say::NoLines, en), {label}));

    // What leaves each (item, warehouse), in the order of the lines.
    movesStock = kind != "D";
    lineCount = static_cast<int>(lines.size());
    std::vector<std::pair<std::pair<std::string, std::string>, double>> needs;
    std::map<std::pair<std::string, std::string>, double> stockBefore;
    if (movesStock) {
      for (const Line& line : lines) {
        const auto place = std::make_pair(line.item, line.warehouse);
        auto it = std::find_if(needs.begin(), needs.end(),
                               [&](const auto& need) { return need.first == place; });
        if (it == needs.end()) {
          needs.push_back({place, line.quantity});
        } else {
          it->second += line.quantity;
        }
      }
      for (const auto& [place, quantity] : needs) {
        const Variant stock = Connection.QueryValue(
            "SELECT MC003 FROM INVMC WHERE MC001 = :ITEM AND MC002 = :WAREHOUSE",
            {{"ITEM", Variant(place.first)}, {"WAREHOUSE", Variant(place.second)}});
        const double onHand = stock.IsEmpty() || stock.IsNull() ? 0.0 : stock.AsDouble();
        stockBefore[place] = onHand;
        if (onHand + kHalfUnit < quantity) {
          return refuse(Format(Words(Say::Short, en), {label, place.first, place.second,
                                                       Quantity(onHand), Quantity(quantity)}));
        }
      }
    }

    db::Params change = companyKey;
    change.emplace_back("DATE", Variant(date));
    change.emplace_back("JOB", Variant(Job.JobNo));
    change.emplace_back("USER", Variant(Job.User));
    change.emplace_back("STAMP", Variant(stamp));
    if (Connection.Execute("UPDATE PURTI SET TI009 = 'Y', TI010 = :DATE, TI011 = :JOB, "
                           "TI012 = :USER, MODIFIER = :USER, MODI_DATE = :STAMP, "
                           "FLAG = FLAG + 1 WHERE TI001 = :TYPE AND TI002 = :NUMBER AND "
                           "TI009 = 'N'" +
                               ofCompany,
                           change) != 1) {
      return refuse(Format(Words(Say::Changed, en), {label}));
    }
    db::Params lineChange = key;
    lineChange.emplace_back("USER", Variant(Job.User));
    lineChange.emplace_back("STAMP", Variant(stamp));
    Connection.Execute(
        "UPDATE PURTJ SET TJ011 = 'Y', MODIFIER = :USER, MODI_DATE = :STAMP, FLAG = FLAG + 1 "
        "WHERE TJ001 = :TYPE AND TJ002 = :NUMBER AND TJ011 <> 'V'",
        lineChange);

    if (movesStock) {
      for (const auto& [place, quantity] : needs) {
        const std::int64_t changed = Connection.Execute(
            "UPDATE INVMC SET MC003 = ROUND(MC003 - :QUANTITY, 3), MC004 = :DATE, "
            "MODIFIER = :USER, MODI_DATE = :STAMP, FLAG = FLAG + 1 WHERE MC001 = :ITEM AND "
            "MC002 = :WAREHOUSE AND MC003 + 0.0005 >= :QUANTITY",
            {{"QUANTITY", Variant(quantity)},
             {"DATE", Variant(date)},
             {"USER", Variant(Job.User)},
             {"STAMP", Variant(stamp)},
             {"ITEM", Variant(place.first)},
             {"WAREHOUSE", Variant(place.second)}});
        if (changed != 1) return refuse(Format(Words(Say::Changed, en), {label}));
      }
      for (const Line& line : lines) {
        const auto place = std::make_pair(line.item, line.warehouse);
        Connection.Execute(
            "INSERT INTO INVLA (LA001, LA002, LA003, LA004, LA005, LA006, LA007, LA008, COMPANY, "
            "CREATOR, CREATE_DATE, FLAG) VALUES (:ITEM, :WAREHOUSE, :DATE, :TYPE, :NUMBER, "
            ":LINE, :QUANTITY, :JOB, :COMPANY, :USER, :STAMP, 1)",
            {{"ITEM", Variant(line.item)},
             {"WAREHOUSE", Variant(line.warehouse)},
             {"DATE", Variant(date)},
             {"TYPE", Variant(type)},
             {"NUMBER", Variant(number)},
             {"LINE", Variant(line.number)},
             {"QUANTITY", Variant(-line.quantity)},
             {"JOB", Variant(Job.JobNo)},
             {"COMPANY", Variant(Job.Company)},
             {"USER", Variant(Job.User)},
             {"STAMP", Variant(stamp)}});
        double& onHand = stockBefore[place];
        result.LogLines.push_back(
            Format(Words(Say::LogLine, en), {line.number, line.item, line.warehouse,
                                             Quantity(onHand), Quantity(onHand - line.quantity)}));
        onHand -= line.quantity;
      }
    }
    transaction.Commit();
  } catch (const db::Error& e) {
    return refuse(Format(Words(Say::DatabaseError, en), {label, std::string(e.what())}));
  }

  result.Confirmed = true;
  result.Message = movesStock ? Format(Words(Say::DoneGoods, en), {label, lineCount})
                              : Format(Words(Say::DoneAllowance, en), {label});
  result.LogLines.push_back(result.Message);
  return result;
}

}  // namespace joblib
