/*
 * Confirms one purchase-return document in a single database transaction and reports the outcome
 * as a result with its job-log lines. ReadJobArgs turns the job controller's argument array into a
 * TReturnJob, and JobTexts chooses the message language and language pack. ConfirmReturn then
 * checks the header, lines and stock before making guarded updates to the header, lines and stock
 * and inserting one movement per line. Every refusal or early success returns before the
 * transaction's Commit, and a committed run is recognised again through the job number stored in
 * TI011.
 */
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
#include "support/VarnelIni.h"
#include "xml/Document.h"

namespace joblib {

namespace {

using automation::Variant;

// Strips every byte at or below the space character, control characters included, from both ends;
// an all-blank text gives "".
std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

// The text of a value; wide texts in GBK.
std::string TextOf(const Variant& value) {
  // Wide strings become GBK bytes, and empty or null values become "" rather than text from
  // VarToStr.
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

// With milliseconds, three zero-padded digits follow the seconds: 7 ms appends "007", so
// "%Y%m%d%H%M%S" gives 17 characters, well within the 32-byte buffer.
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

// One PURTJ row that is not voided, with its text columns trimmed.
struct Line {
  std::string number;
  std::string item;
  std::string warehouse;
  double quantity = 0;
};

// Quantities are kept to three decimals; comparisons allow for the rounding of binary floats.
constexpr double kHalfUnit = 0.0005;

// Any code page other than 950 or 437, including "936" and "", gives CHS.
std::string LanguageOfCodePage(const std::string& codePage) {
  if (codePage == "950") return "CHT";
  if (codePage == "437") return "ENG";
  return "CHS";
}

}  // namespace

JobTexts::JobTexts(const std::string& codePage, const std::string& serverPath)
    : language_(LanguageOfCodePage(Trimmed(codePage))) {
  // For Simplified Chinese or an unknown server folder, no pack is loaded and Say always uses its
  // built-in text.
  if (language_ == "CHS" || serverPath.empty()) return;
  std::string folder = serverPath;
  // Adds a separator when the folder lacks one, so "srv" becomes
  // "srv/MultiLanguage/CHT/QZLB27S.Lng".
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  try {
    auto pack = std::make_shared<xml::Document>(
        xml::Document::TryParseFile(folder + "MultiLanguage/" + language_ + "/QZLB27S.Lng"));
    // The pack is kept only when it parsed to a document element; otherwise pack_ stays empty.
    if (!pack->DocumentElement().IsNull()) pack_ = std::move(pack);
  } catch (const std::exception&) {
    // A pack that cannot be read leaves the library's own words.
  }
}

// The job's own code page wins over the configuration's UICodePage, but the pack folder always
// comes from the configuration.
JobTexts JobTexts::ForJob(const TReturnJob& Job) {
  const TVarnelIniS configuration;
  return JobTexts(Job.CodePage.empty() ? configuration.UICodePage : Job.CodePage,
                  configuration.ServerPath);
}

// Looks up the first element named `name` anywhere in the pack and returns its Msg attribute as
// stored; a missing element, a missing attribute or a lookup exception falls back to the GBK form
// of `chinese`.
std::string JobTexts::Say(const char* name, const char* chinese) const {
  if (pack_) {
    try {
      const xml::Node node = pack_->SelectSingleNode("//" + std::string(name));
      if (node.IsElement() && node.AsElement().HasAttribute("Msg")) {
        return node.AsElement().GetAttribute("Msg");
      }
    } catch (const std::exception&) {
    }
  }
  return Gbk(chinese);
}

std::string Text(JobText Which, const JobTexts& Texts) {
  switch (Which) {
    case JobText::NoArguments:
      return Texts.Say("NoArguments", "作业参数不完整。");
    case JobText::NoConfiguration:
      return Texts.Say("NoConfiguration", "服务器配置 VarnelS.ini 没有指定主数据库。");
    case JobText::NoDatabase:
      return Texts.Say("NoDatabase", "无法打开主数据库：%s");
  }
  // Reached only for a value outside the enum, which yields an empty text.
  return {};
}

TReturnJob ReadJobArgs(const Variant& Args) {
  if (!Args.IsArray() || Args.Array().DimCount() != 1) {
    // The job's code page is unknown at this point, so this error is always in the default
    // Simplified Chinese texts.
    throw automation::Error(Text(JobText::NoArguments, JobTexts()));
  }
  const int low = Args.Array().LowBound();
  const int count = Args.Array().ElementCount();
  // Positions are zero-based from the array's low bound, so arrays that do not start at 0 read the
  // same.
  auto at = [&](int i) -> const Variant& { return Args.ElementAt(low + i); };
  TReturnJob job;
  Variant values;
  // The batch form carries no code page, so CodePage stays empty and ForJob falls back to the
  // configuration.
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
    job.CodePage = Trimmed(TextOf(at(11)));
  } else {
    throw automation::Error(Text(JobText::NoArguments, JobTexts()));
  }
  // Options are 1-based. A scalar `values` counts as option 1 alone, and a position past the high
  // bound gives "": with two values, option(3) is "", so the job date becomes today.
  auto option = [&](int position) -> std::string {
    if (!values.IsArray()) return position == 1 ? TextOf(values) : std::string();
    const int index = values.Array().LowBound() + position - 1;
    if (index > values.Array().HighBound()) return {};
    return TextOf(values.ElementAt(index));
  };
  job.Document = option(1);
  // Only an exact "Y" after trimming asks for the log; "y" does not.
  job.WriteLog = Trimmed(option(2)) == "Y";
  job.JobDate = Trimmed(option(3));
  return job;
}

TReturnResult ConfirmReturn(db::Connection& Connection, const TReturnJob& Job) {
  return ConfirmReturn(Connection, Job, JobTexts::ForJob(Job));
}

TReturnResult ConfirmReturn(db::Connection& Connection, const TReturnJob& Job,
                            const JobTexts& Texts) {
  TReturnResult result;
  // Copies out the result, so log lines recorded before the refusal, such as LogStart, stay in it.
  auto refuse = [&](std::string message) {
    result.Confirmed = false;
    result.Message = std::move(message);
    result.LogLines.push_back(result.Message);
    return result;
  };

  // The document's two parts, blanks in front restored.
  std::string reference = Job.Document;
  if (Trimmed(reference).empty()) return refuse(Texts.Say("NoDocument", "没有指定采购退货单。"));
  if (reference.size() > 15)
    return refuse(Format(Texts.Say("BadDocument", "采购退货单号 [%s] 无效。"), {reference}));
  // Left-pads to 15 characters so that the type is the first 4 and the number the last 11: "R1
  // 0000012345" (14) becomes " R1  0000012345", giving type "R1", number "0000012345" and label
  // "R1-0000012345".
  reference.insert(0, 15 - reference.size(), ' ');
  const std::string type = Trimmed(reference.substr(0, 4));
  const std::string number = Trimmed(reference.substr(4));
  const std::string label = type + "-" + number;
  // The document confirmed by this very job: its work is done.
  auto doneBefore = [&]() {
    result.Confirmed = true;
    result.Message =
        Format(Texts.Say("DoneBefore", "采购退货单 %s 已由本作业（%s）确认，无需再次确认。"),
               {label, Job.JobNo});
    result.LogLines.push_back(result.Message);
    return result;
  };
  // An empty job date means today's yyyymmdd; a given one must pass IsValidYmdText, and the
  // refusal echoes it as given.
  const std::string date = Job.JobDate.empty() ? LocalTime("%Y%m%d", false) : Job.JobDate;
  if (!IsValidYmdText(date))
    return refuse(Format(Texts.Say("BadDate", "作业日期 [%s] 无效。"), {Job.JobDate}));
  const std::string stamp = LocalTime("%Y%m%d%H%M%S", true);
  result.LogLines.push_back(
      Format(Texts.Say("LogStart", "作业 %s：公司 %s，用户 %s，采购退货单 %s，作业日期 %s"),
             {Job.JobNo, Job.Company, Job.User, label, date}));

  // The company filter applies only when a company is given, and only to PURTI; PURTJ rows are
  // matched on `key` alone.
  const std::string ofCompany = Job.Company.empty() ? "" : " AND COMPANY = :COMPANY";
  db::Params key = {{"TYPE", Variant(type)}, {"NUMBER", Variant(number)}};
  db::Params companyKey = key;
  if (!Job.Company.empty()) companyKey.emplace_back("COMPANY", Variant(Job.Company));

  // Stays true when the header is refused or the database fails; it matters only for the success
  // message.
  bool movesStock = true;
  int lineCount = 0;
  try {
    db::Transaction transaction(Connection);
    // SQLite: the write lock is taken first, waiting for another writer as long as the
    // connection's busy timeout allows. A transaction that read first and wrote afterwards would
    // be refused at once ("database is locked") when another connection wrote in between.
    if (Connection.GetDialect() == db::Dialect::SQLite)
      Connection.Execute("UPDATE PURTI SET FLAG = FLAG WHERE 1 = 0");

    std::string kind;
    {
      db::Statement head = Connection.Query(
          "SELECT TI005, TI009, TI011 FROM PURTI WHERE TI001 = :TYPE AND TI002 = :NUMBER" +
              ofCompany,
          companyKey);
      if (!head.Next())
        return refuse(Format(Texts.Say("NotFound", "采购退货单 %s 不存在。"), {label}));
      kind = Trimmed(head.AsString("TI005"));
      const std::string state = Trimmed(head.AsString("TI009"));
      // Checked before the general "Y" refusal: a document already confirmed under this job's
      // non-empty number is reported as done, and nothing changes.
      if (state == "Y" && !Job.JobNo.empty() && Trimmed(head.AsString("TI011")) == Job.JobNo) {
        // A run of this job confirmed it and was cut off before its outcome was recorded: the
        // job's work is done, and this run says so.
        return doneBefore();
      }
      if (state == "Y") {
        return refuse(
            Format(Texts.Say("Confirmed", "采购退货单 %s 已经确认（作业 %s），不能再次确认。"),
                   {label, Trimmed(head.AsString("TI011"))}));
      }
      if (state == "V")
        return refuse(Format(Texts.Say("Voided", "采购退货单 %s 已经作废，不能确认。"), {label}));
    }

    std::vector<Line> lines;
    {
      // Voided lines are left out here and in the later line update, and the rest are taken in
      // TJ003 order.
      db::Statement rows = Connection.Query(
          "SELECT TJ003, TJ004, TJ005, TJ006 FROM PURTJ WHERE TJ001 = :TYPE AND TJ002 = :NUMBER "
          "AND TJ011 <> 'V' ORDER BY TJ003",
          key);
      while (rows.Next()) {
        lines.push_back({Trimmed(rows.AsString("TJ003")), Trimmed(rows.AsString("TJ004")),
                         Trimmed(rows.AsString("TJ005")), rows.AsFloat("TJ006")});
      }
    }
    if (lines.empty())
      return refuse(Format(Texts.Say("NoLines", "采购退货单 %s 没有单身，不能确认。"), {label}));

    // What leaves each (item, warehouse), in the order of the lines.
    movesStock = kind != "D";
    lineCount = static_cast<int>(lines.size());
    // Sums quantities per (item, warehouse) while keeping first-seen order: A/W1 2, B/W1 1, A/W1 3
    // give [(A,W1) 5, (B,W1) 1]. The checks, updates and refusals therefore follow the line order.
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
        // A missing INVMC row counts as zero stock, so any positive need for that place is
        // refused.
        const double onHand = stock.IsEmpty() || stock.IsNull() ? 0.0 : stock.AsDouble();
        stockBefore[place] = onHand;
        // The half unit absorbs float rounding: 4.9996 on hand against 5 passes (5.0001), while
        // 4.999 is refused (4.9995).
        if (onHand + kHalfUnit < quantity) {
          return refuse(Format(
              Texts.Say("Short",
                        "采购退货单 %s 不能确认：品号 %s 在仓库 %s 的库存 %s 少于退货数量 %s。"),
              {label, place.first, place.second, Quantity(onHand), Quantity(quantity)}));
        }
      }
    }

    db::Params change = companyKey;
    change.emplace_back("DATE", Variant(date));
    change.emplace_back("JOB", Variant(Job.JobNo));
    change.emplace_back("USER", Variant(Job.User));
    change.emplace_back("STAMP", Variant(stamp));
    // Confirms only while TI009 is still 'N', and anything other than exactly one changed row is
    // handled as a concurrent change. A state that is neither Y nor V but also not N passes the
    // checks above and ends here too.
    if (Connection.Execute("UPDATE PURTI SET TI009 = 'Y', TI010 = :DATE, TI011 = :JOB, "
                           "TI012 = :USER, MODIFIER = :USER, MODI_DATE = :STAMP, "
                           "FLAG = FLAG + 1 WHERE TI001 = :TYPE AND TI002 = :NUMBER AND "
                           "TI009 = 'N'" +
                               ofCompany,
                           change) != 1) {
      // Another run of this job may have confirmed it since it was read (a database that does
      // not lock the document for the reader): that is this job's work, done.
      if (Trimmed(VarToStr(Connection.QueryValue(
              "SELECT TI011 FROM PURTI WHERE TI001 = :TYPE AND TI002 = :NUMBER AND TI009 = 'Y'" +
                  ofCompany,
              companyKey))) == Job.JobNo &&
          !Job.JobNo.empty()) {
        return doneBefore();
      }
      return refuse(
          Format(Texts.Say("Changed", "采购退货单 %s 已被其他作业修改，未确认。"), {label}));
    }
    db::Params lineChange = key;
    lineChange.emplace_back("USER", Variant(Job.User));
    lineChange.emplace_back("STAMP", Variant(stamp));
    // Lines are marked for both kinds, and the number of rows changed is not checked.
    Connection.Execute(
        "UPDATE PURTJ SET TJ011 = 'Y', MODIFIER = :USER, MODI_DATE = :STAMP, FLAG = FLAG + 1 "
        "WHERE TJ001 = :TYPE AND TJ002 = :NUMBER AND TJ011 <> 'V'",
        lineChange);

    if (movesStock) {
      for (const auto& [place, quantity] : needs) {
        // Repeats the half-unit stock test in SQL and rounds the result to three decimals. If
        // stock dropped after it was read, no row matches and the job is refused before Commit.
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
        if (changed != 1)
          return refuse(
              Format(Texts.Say("Changed", "采购退货单 %s 已被其他作业修改，未确认。"), {label}));
      }
      // One movement row per line, not per place, with the quantity negated.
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
        // stockBefore runs per place across lines: with 10 on hand, lines of 2 and 3 log "10 -> 8"
        // and then "8 -> 5".
        double& onHand = stockBefore[place];
        result.LogLines.push_back(
            Format(Texts.Say("LogLine", "第 %s 行：品号 %s 仓库 %s 库存 %s -> %s"),
                   {line.number, line.item, line.warehouse, Quantity(onHand),
                    Quantity(onHand - line.quantity)}));
        onHand -= line.quantity;
      }
    }
    // Commit is the last step, so every return above leaves the transaction uncommitted.
    transaction.Commit();
  } catch (const db::Error& e) {
    // Only db::Error is turned into a refusal; it carries the driver's text.
    return refuse(Format(Texts.Say("DatabaseError", "确认采购退货单 %s 时数据库出错：%s"),
                         {label, std::string(e.what())}));
  }

  result.Confirmed = true;
  // The goods message counts every line that is not voided; an allowance reports that stock is
  // unchanged.
  result.Message =
      movesStock ? Format(Texts.Say("DoneGoods", "采购退货单 %s 已确认：%d 行，库存已扣减。"),
                          {label, lineCount})
                 : Format(Texts.Say("DoneAllowance", "采购退货单 %s 已确认：价格折让，库存不变。"),
                          {label});
  result.LogLines.push_back(result.Message);
  return result;
}

}  // namespace joblib
