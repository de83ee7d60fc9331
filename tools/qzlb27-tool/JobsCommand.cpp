/*
 * Implements the jobs command of the tool. It reads the words after the command into options,
 * reaches the jobs through a job store opened directly or through a job-server daemon over a
 * socket, and answers with aligned lines of text or one line of compact JSON. ReadOptions checks
 * the action and every option combination before anything is opened. Reach then builds one
 * IJobAdministration, which list, runs, cancel, retry and show all use alike. Show decodes the
 * stored request with Decode, which needs the run preview's language pack only to put periods and
 * date rules into words. Texts kept in code page 936 are turned into UTF-8 on the way out.
 */
#include "JobsCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <optional>

#include "JobAdmin.h"
#include "JobRequest.h"
#include "JobServerSettings.h"
#include "JobStore.h"
#include "ReportCounter.h"
#include "automation/DateTime.h"
#include "db/Connection.h"
#include "localisation/LanguageController.h"
#include "net/InstallationKey.h"
#include "net/SocketConnection.h"
#include "os/CodePage.h"
#include "support/LibStrs.h"
#include "support/RunPreview.h"
#include "support/VarnelIni.h"
#include "xml/Document.h"

using automation::Variant;
using automation::VarType;
using namespace jobserver;

namespace {

// ---- The command line ---------------------------------------------------------------------------

struct JobsOptions {
  // The word after the command name, words[1]. ReadOptions refuses anything other than list, show,
  // runs, cancel or retry.
  std::string action;
  // The first positional word. It is filled only for the four actions that act on one job and
  // stays empty for list.
  std::string jobNo;
  // Set by --store, which excludes --address. Unset means the store the job server settings name.
  std::optional<std::string> store;
  std::string address;
  // Allowed only with --address. Unset falls back to the port in the job server settings.
  std::optional<int> port;
  // The administration key from --admin-key, allowed only with --address. Unset falls back to the
  // settings' AdminKey.
  std::optional<std::string> key;
  // The file of the installation key sent with the socket connection. Unset falls back to the
  // settings' KeyFile.
  std::optional<std::string> keyFile;
  // CHS, CHT or ENG. Empty means the language folder the configuration gives for the server.
  std::string language;
  bool json = false;
  // Valid for list only; it leaves out finished and cancelled jobs.
  bool active = false;
};

// Throws BadArgument at the first fault, so nothing is opened before the whole line has been
// checked. Options may come as --name=value or as --name value, anywhere among the positional
// words. For example, {"jobs","show","--port=9000","--address","h","17"} gives port 9000, address
// h and job 17.
JobsOptions ReadOptions(const std::vector<std::string>& words) {
  if (words.size() < 2) throw BadArgument("missing ACTION (list, show, runs, cancel or retry)");
  JobsOptions o;
  o.action = words[1];
  // These four actions need a job number as a positional word.
  const bool needsJob =
      o.action == "show" || o.action == "runs" || o.action == "cancel" || o.action == "retry";
  if (!needsJob && o.action != "list")
    throw BadArgument("ACTION '" + o.action + "' is not list, show, runs, cancel or retry");
  std::vector<std::string> positional;
  for (size_t i = 2; i < words.size(); ++i) {
    std::string option = words[i];
    // A word that does not start with -- is kept as positional, wherever it stands on the line.
    if (!option.starts_with("--")) {
      positional.push_back(option);
      continue;
    }
    std::optional<std::string> value;
    // The value is split off at the first '=', so '--store=a=b' gives the value 'a=b'. An empty
    // text after '=' still counts as a value.
    if (const size_t eq = option.find('='); eq != std::string::npos) {
      value = option.substr(eq + 1);
      option.erase(eq);
    }
    // The two flags refuse a value given with '=' and never take the next word.
    if (option == "--json" || option == "--active") {
      if (value) throw BadArgument("option " + option + " takes no value");
      (option == "--json" ? o.json : o.active) = true;
      continue;
    }
    static const char* const kValued[] = {"--store", "--address", "--port", "--admin-key",
                                          "--key-file", "--lang"};
    if (std::find(std::begin(kValued), std::end(kValued), option) == std::end(kValued))
      throw BadArgument("option '" + option + "' is not known to jobs");
    // Without '=', the next word is taken as the value even if it starts with --, and i moves past
    // it.
    if (!value) {
      if (i + 1 >= words.size()) throw BadArgument("option " + option + " needs a value");
      value = words[++i];
    }
    if (option == "--store") {
      // Of all the valued options, only --store refuses an empty value.
      if (value->empty()) throw BadArgument("--store needs a connection string or a file");
      o.store = *value;
    } else if (option == "--address") {
      o.address = *value;
    } else if (option == "--port") {
      int port = 0;
      // from_chars must use up the whole text. '80x' stops at 'x' and is refused, as are '', '0',
      // '70000' and numbers too large for int.
      const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), port);
      if (value->empty() || ec != std::errc() || end != value->data() + value->size() || port < 1 ||
          port > 65535)
        throw BadArgument("--port '" + *value + "' is not a port 1..65535");
      o.port = port;
    } else if (option == "--admin-key") {
      o.key = *value;
    } else if (option == "--key-file") {
      o.keyFile = *value;
    } else {  // --lang
      // Only these three upper-case names pass. PackTexts uses the name as a folder below
      // MultiLanguage.
      if (*value != "CHS" && *value != "CHT" && *value != "ENG")
        throw BadArgument("--lang '" + *value + "' is not CHS, CHT or ENG");
      o.language = *value;
    }
  }
  // These combination checks run only after every word has been read, so the order of options on
  // the line does not matter.
  if (o.active && o.action != "list") throw BadArgument("--active belongs to jobs list");
  if (o.store && !o.address.empty()) throw BadArgument("--store and --address exclude each other");
  // --port and --admin-key given without --address are refused rather than ignored.
  if ((o.port || o.key) && o.address.empty())
    throw BadArgument("--port and --admin-key belong to --address");
  if (o.keyFile && o.address.empty()) throw BadArgument("--key-file belongs to --address");
  // Only the first positional word is the job number. Any word left over, or any positional word
  // at all for list, is refused below.
  if (needsJob) {
    if (positional.empty()) throw BadArgument("missing N (the job number)");
    o.jobNo = positional[0];
    positional.erase(positional.begin());
  }
  if (!positional.empty()) throw BadArgument("unexpected argument '" + positional[0] + "'");
  return o;
}

// ---- Reaching the jobs --------------------------------------------------------------------------

// The store or the daemon the options name, and the administration on it.
class Reach {
 public:
  // With an address, the job server settings only fill in what the options leave out. The socket
  // is opened here, and the administration works through its application server with the admin
  // key. Without an address, the store is the --store text or the settings' Store.
  explicit Reach(const JobsOptions& o) {
    if (!o.address.empty()) {
      const TJobServerSettings settings = ReadJobServerSettings();
      connection_ = std::make_unique<net::SocketConnection>();
      connection_->SetAddress(o.address);
      connection_->SetPort(o.port.value_or(settings.Port));
      connection_->SetServerName(kReportCounterClass);
      // The daemon serves only connections that hold the installation's key.
      connection_->SetKey(net::ReadInstallationKey(o.keyFile.value_or(settings.KeyFile)));
      connection_->Open();
      admin_ = ServerAdministration(connection_->AppServer(), o.key.value_or(settings.AdminKey));
      return;
    }
    std::string connection;
    if (o.store) {
      // The --store text, a connection string or a file as the usage says, is turned into one
      // connection string with "./" as the second argument.
      connection = StoreConnectionString(*o.store, "./");
    } else {
      connection = ReadJobServerSettings().Store;
    }
    // Looking at jobs never makes a store nor changes a database that is not one.
    store_ = JobStore::OpenExisting(connection);
    // The store's administration is given a clock that calls automation::Now each time it is
    // asked, rather than a fixed moment.
    admin_ = StoreAdministration(*store_, [] { return automation::Now(); });
  }
  IJobAdministration& Admin() { return *admin_; }

 private:
  // Exactly one of store_ and connection_ is set, by the branch the constructor took. Both are
  // declared before admin_, so they are destroyed after it; admin_ is built on *store_ or on the
  // connection's application server.
  std::unique_ptr<JobStore> store_;
  std::unique_ptr<net::SocketConnection> connection_;
  std::unique_ptr<IJobAdministration> admin_;
};

// The texts of the run preview's pack in the chosen language, or in the configuration's.
TRunTexts PackTexts(const std::string& language) {
  // Without --lang, the folder is LanguageFolder for the server. With --lang, it is TVarnelIniS's
  // ServerPath followed by MultiLanguage/LANG/; for example, ServerPath 'S/' and ENG give
  // 'S/MultiLanguage/ENG/'.
  std::string folder;
  if (language.empty()) {
    folder = LanguageFolder(dtServer);
  } else {
    const TVarnelIniS ini;
    if (!ini.ServerPath.empty()) folder = ini.ServerPath + "MultiLanguage/" + language + "/";
  }
  // When no folder is found, the answer is an empty TRunTexts.
  if (folder.empty()) return {};
  const std::string file = folder + kRunPreviewPackage + ".Lng";
  // The file name is captured by value. Each text is looked up in the file when it is asked for,
  // not read ahead.
  return [file](std::string_view name) { return FindLangMessageInFile(file, name); };
}

// ---- Words --------------------------------------------------------------------------------------

// 8-bit text of the module (code page 936) as UTF-8.
std::string Utf8(std::string_view text) {
  // Empty text skips the conversion and gives an empty string.
  if (text.empty()) return {};
  return os::ConvertAnsi(text, os::CP_GBK, os::CP_UTF8);
}

QString Q(std::string_view gbk) {
  return QString::fromStdString(Utf8(gbk));
}

// A moment of zero or less means none and becomes JSON null.
QJsonValue QMoment(double moment) {
  return moment > 0 ? QJsonValue(QString::fromStdString(MomentText(moment))) : QJsonValue();
}

// In the text tables, a missing moment shows as '-'.
std::string Moment(double moment) {
  return moment > 0 ? MomentText(moment) : "-";
}

const char* KindWord(JobKind kind) {
  switch (kind) {
    case JobKind::Queue:
      return "queue";
    case JobKind::RealTime:
      return "real-time";
    case JobKind::AtMoment:
      return "at-moment";
    case JobKind::Periodic:
      return "periodic";
    case JobKind::Direct:
      return "direct";
  }
  return "?";
}

// The stored result refines two states: a waiting job whose last result is F, and a finished job
// with S or F. For example, Finished with 'S' gives 'succeeded', and Finished with '' gives
// 'finished'.
std::string StateWord(JobState state, const std::string& result) {
  switch (state) {
    case JobState::Waiting:
      return result == "F" ? "waiting, last run failed" : "waiting";
    case JobState::Running:
      return "running";
    case JobState::Registered:
      return "registered";
    case JobState::Finished:
      return result == "S" ? "succeeded" : result == "F" ? "failed" : "finished";
    case JobState::Cancelled:
      return "cancelled";
  }
  return "?";
}

// Gives null for any result other than S or F, an empty one included.
QJsonValue ResultWord(const std::string& result) {
  if (result == "S") return "succeeded";
  if (result == "F") return "failed";
  return QJsonValue();
}

const char* RunStatusWord(RunStatus status) {
  switch (status) {
    case RunStatus::Running:
      return "running";
    case RunStatus::Succeeded:
      return "succeeded";
    case RunStatus::Failed:
      return "failed";
    case RunStatus::Interrupted:
      return "interrupted";
  }
  return "?";
}

// Columns a UTF-8 text takes on a terminal: two for East Asian characters.
size_t Width(const std::string& text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    width += length >= 3 ? 2 : 1;
    i += length;
  }
  return width;
}

// Rows of cells as columns padded to their widest cell (the last column is not padded).
std::vector<std::string> Table(const std::vector<std::vector<std::string>>& rows) {
  // Rows may differ in length; widths grows to the longest row, and each column takes the width of
  // its widest cell.
  std::vector<size_t> widths;
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c) {
      if (widths.size() <= c) widths.push_back(0);
      widths[c] = std::max(widths[c], Width(row[c]));
    }
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // Pads each cell to its column's width plus two spaces. For example, a 3-column cell in a
      // column of width 5 gets 4 spaces. The last cell of a row gets none.
      if (c + 1 < row.size()) line += std::string(widths[c] - Width(row[c]) + 2, ' ');
    }
    lines.push_back(line);
  }
  return lines;
}

// Any value that is not an array is taken as an object. A non-object gives the empty object '{}'.
std::string Compact(const QJsonValue& value) {
  if (value.isArray())
    return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
  return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
}

// An option value: texts, numbers and dates as they read; arrays (a range's style, begin and
// end) element by element.
std::string ValueText(const Variant& value) {
  // Arrays are written as '[a, b, c]', with nested arrays handled by recursion. Types not listed
  // go through VarToStr.
  switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
      return {};
    case VarType::WideString:
      // Wide strings convert straight to UTF-8, while 8-bit strings are taken as code page 936.
      return os::WideToUtf8(value.AsWide());
    case VarType::AnsiString:
      return Utf8(value.AsAnsi());
    case VarType::Array: {
      std::string text = "[";
      for (const Variant& element : value.Array().Elements())
        text += (text.size() > 1 ? ", " : "") + ValueText(element);
      return text + "]";
    }
    default:
      return automation::VarToStr(value);
  }
}

// Integers and doubles both become JSON numbers through AsDouble, and booleans stay booleans.
// Every other type becomes a JSON string of its ValueText.
QJsonValue ValueJson(const Variant& value) {
  switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
      return QJsonValue();
    case VarType::Integer:
    case VarType::Double:
      return value.AsDouble();
    case VarType::Boolean:
      return value.AsBoolean();
    case VarType::Array: {
      QJsonArray array;
      for (const Variant& element : value.Array().Elements()) array.append(ValueJson(element));
      return array;
    }
    default:
      return QString::fromStdString(ValueText(value));
  }
}

// ---- One job decoded ----------------------------------------------------------------------------

struct Recipient {
  std::string Id, Name, Mobile, Mail, Type, Notify;
};

// Filled by Decode. When Problem is set, it is the only member that holds anything.
struct Decoded {
  std::string Problem;  // why the request cannot be read; "" when it was
  TJobFacts Facts;
  struct Option {
    std::string Caption, Control;
    Variant Value;
  };
  std::vector<Option> Options;
  std::string Sentence;  // "" when the pack lacks a text
  struct Rule {
    std::vector<std::string> Fields;
    std::string Words;
  };
  std::vector<Rule> Rules;
  std::vector<Recipient> Recipients;
  std::string RecipientsText;  // the document when it does not read
};

// An empty document or 'N' means no recipients, and nothing is parsed. Each child element of /Root
// becomes one recipient, from its ID, Name, Mob, Mail, Type and Msg attributes. When parsing
// throws, the whole document goes into unread so it can be shown as it stands; any recipients read
// before the throw are kept.
std::vector<Recipient> ReadRecipients(const std::string& document, std::string& unread) {
  std::vector<Recipient> recipients;
  if (document.empty() || document == "N") return recipients;
  try {
    const xml::Document d = xml::Document::Parse(document);
    const xml::NodeList nodes = d.SelectNodes("/Root/*");
    for (size_t i = 0; i < nodes.Length(); ++i) {
      const xml::Element e(nodes.Item(i));
      recipients.push_back({e.GetAttribute("ID"), e.GetAttribute("Name"), e.GetAttribute("Mob"),
                            e.GetAttribute("Mail"), e.GetAttribute("Type"), e.GetAttribute("Msg")});
    }
  } catch (const std::exception&) {
    unread = document;
  }
  return recipients;
}

// CheckJobRequest both checks the request and gives its facts. When it throws, the message becomes
// Problem and nothing else is read. After that, the request is read as Variant arrays: element 1
// holds the option titles, 2 their values and 4 the date rules, each counted from 1.
Decoded Decode(const TJob& job, const TRunTexts& texts) {
  Decoded d;
  try {
    d.Facts = CheckJobRequest(job.Request);
  } catch (const std::exception& e) {
    d.Problem = e.what();
    return d;
  }
  const Variant& titles = job.Request[1];
  const Variant& values = job.Request[2];
  // Option i pairs titles[i][0] as caption and titles[i][1] as control with values[i], for i from
  // 1 to OptionCount.
  for (int i = 1; i <= d.Facts.OptionCount; ++i)
    d.Options.push_back({RequestText(titles[i][0]), RequestText(titles[i][1]), values[i]});
  if (d.Facts.Periodic) {
    d.Sentence = RunRuleSentence(RunScheduleOf(d.Facts), texts, 1, "/");
    const Variant& rules = job.Request[4];
    // rules[0] holds the count as text. When it does not read as a number, count stays 0 and no
    // rule is read.
    const std::string counted = automation::VarToStr(rules[0]);
    int count = 0;
    std::from_chars(counted.data(), counted.data() + counted.size(), count);
    for (int i = 1; i <= count; ++i) {
      const std::string rule = RequestText(rules[i]);
      Decoded::Rule r;
      // Each rule is one text whose fields are separated by the \x03 character. Every field is
      // kept, in order, starting from field 1.
      for (int f = 1, n = CountTokens(rule, "\x03"); f <= n; ++f)
        r.Fields.push_back(GetToken(rule, "\x03", f));
      // The option the rule moves, by its position in the request, else by its control's name.
      const std::string position =
          GetToken(rule, "\x03", GetToken(rule, "\x03", 1) == "0" ? 14 : 9);
      // The position is field 14 when field 1 is '0', otherwise field 9. The caption starts out as
      // field 2.
      std::string caption = GetToken(rule, "\x03", 2);
      int at = 0;
      // A position that does not read, or lies outside 1 to the number of options, keeps field 2
      // as the caption. For example, position 3 with five options takes the third option's
      // caption.
      std::from_chars(position.data(), position.data() + position.size(), at);
      if (at >= 1 && at <= static_cast<int>(d.Options.size()))
        caption = d.Options[static_cast<size_t>(at - 1)].Caption;
      r.Words = DateRuleWords(rule, caption, texts);
      d.Rules.push_back(std::move(r));
    }
  }
  // Whom the server tells of the runs, as it keeps them with the job.
  d.Recipients = ReadRecipients(job.Receivers, d.RecipientsText);
  return d;
}

// Only these three run modes have words; any other mode gives '?'.
const char* RunModeWord(RunMode mode) {
  switch (mode) {
    case RunMode::Queue:
      return "queue";
    case RunMode::RealTime:
      return "real time";
    case RunMode::AtMoment:
      return "at a moment";
  }
  return "?";
}

// The 7.0 notification modes, by the switches of the window.
const char* NotifyModeWord(int mode) {
  switch (mode) {
    case 1:
      return "none";
    case 2:
      return "message";
    case 3:
      return "pager";
    case 4:
      return "message and pager";
  }
  return "?";
}

// Every range kind other than Count and EndDate gives 'no-end'.
const char* RangeWord(RangeKind range) {
  switch (range) {
    case RangeKind::Count:
      return "runs";
    case RangeKind::EndDate:
      return "end-date";
    default:
      return "no-end";
  }
}

// The facts come first as a block of label and value. When the request cannot be read, the answer
// stops after that block, with no options, rules or recipients. Otherwise options follow, then
// date rules for a periodic job only, then recipients, each under its heading.
CommandAnswer ShowText(const TJob& job, const Decoded& d) {
  CommandAnswer answer;
  std::vector<std::vector<std::string>> facts = {
      {"Job", job.JobNo},
      {"Program", Utf8(job.ProgramCode) + " (type " + Utf8(job.ProgramType) + ")"},
      {"Company", Utf8(job.CompanyCode)},
      {"User", Utf8(job.UserCode)},
      {"Database", Utf8(job.SystemDbName)},
      {"Kind", KindWord(job.Kind)},
      {"State", StateWord(job.State, job.Result)},
      {"Next run", Moment(job.DueAt)},
      {"Runs", std::to_string(job.Runs) + " made, " + std::to_string(job.Attempts) + " started"},
      {"Created", Moment(job.CreatedAt)},
  };
  if (!job.LastMessage.empty()) facts.push_back({"Last message", Utf8(job.LastMessage)});
  if (!job.ComputerName.empty()) facts.push_back({"Computer", Utf8(job.ComputerName)});
  if (!d.Problem.empty()) {
    facts.push_back({"Request", "cannot be read: " + Utf8(d.Problem)});
  } else {
    facts.push_back({"Run mode", std::to_string(static_cast<int>(d.Facts.Mode)) + " " +
                                     RunModeWord(d.Facts.Mode) + ", " + Moment(d.Facts.RunMoment)});
    // The notify mode line appears only for a mode above 0.
    if (job.NotifyMode > 0)
      facts.push_back(
          {"Notify mode", std::to_string(job.NotifyMode) + " " + NotifyModeWord(job.NotifyMode)});
    if (d.Facts.Periodic) {
      facts.push_back(
          {"Period", d.Sentence.empty() ? "(no texts for it in this language)" : Utf8(d.Sentence)});
    }
  }
  // Labels in one column wide enough for the longest ("Last message"), the same for every job.
  for (const auto& row : facts)
    answer.lines.push_back(row[0] + std::string(14 - row[0].size(), ' ') + row[1]);
  if (!d.Problem.empty()) return answer;
  answer.lines.push_back("Options");
  for (const Decoded::Option& o : d.Options)
    answer.lines.push_back("  " + Utf8(o.Caption) + " (" + Utf8(o.Control) +
                           "): " + ValueText(o.Value));
  if (d.Facts.Periodic) {
    answer.lines.push_back("Date rules");
    if (d.Rules.empty()) answer.lines.push_back("  (none)");
    for (const Decoded::Rule& r : d.Rules)
      answer.lines.push_back(
          "  " + (r.Words.empty() ? "(no texts for it in this language)" : Utf8(r.Words)));
  }
  answer.lines.push_back("Recipients");
  // With no recipients, this shows the unread document when there is one, else '(none)'.
  if (d.Recipients.empty())
    answer.lines.push_back(d.RecipientsText.empty() ? "  (none)" : "  " + Utf8(d.RecipientsText));
  for (const Recipient& r : d.Recipients) {
    std::string line = "  " + Utf8(r.Id);
    if (!r.Name.empty()) line += " " + Utf8(r.Name);
    if (!r.Mobile.empty()) line += ", mobile " + Utf8(r.Mobile);
    if (!r.Mail.empty()) line += ", mail " + Utf8(r.Mail);
    if (!r.Type.empty()) line += ", type " + Utf8(r.Type);
    // Notify is always written, even when it is empty.
    line += ", notify " + Utf8(r.Notify);
    answer.lines.push_back(line);
  }
  return answer;
}

// Gives the same facts as ShowText as one compact JSON object. Empty texts become empty strings
// and missing moments become null. When the request has a problem, requestProblem follows the
// job's own fields and nothing more is added.
CommandAnswer ShowJson(const TJob& job, const Decoded& d) {
  QJsonObject o;
  o["job"] = QString::fromStdString(job.JobNo);
  o["program"] = Q(job.ProgramCode);
  o["programType"] = Q(job.ProgramType);
  o["company"] = Q(job.CompanyCode);
  o["user"] = Q(job.UserCode);
  o["database"] = Q(job.SystemDbName);
  o["computer"] = Q(job.ComputerName);
  o["kind"] = KindWord(job.Kind);
  o["state"] = QString::fromStdString(StateWord(job.State, job.Result));
  o["result"] = ResultWord(job.Result);
  o["nextRun"] = QMoment(job.DueAt);
  o["runs"] = job.Runs;
  o["attempts"] = job.Attempts;
  o["created"] = QMoment(job.CreatedAt);
  o["lastMessage"] = Q(job.LastMessage);
  // The 7.0 notification mode kept with the job; null for a request that names its recipients.
  o["notifyMode"] = job.NotifyMode > 0 ? QJsonValue(job.NotifyMode) : QJsonValue();
  if (!d.Problem.empty()) {
    o["requestProblem"] = Q(d.Problem);
  } else {
    o["runMode"] = static_cast<int>(d.Facts.Mode);
    o["runMoment"] = QMoment(d.Facts.RunMoment);
    QJsonArray options;
    for (const Decoded::Option& option : d.Options)
      options.append(QJsonObject{{"title", Q(option.Caption)},
                                 {"control", Q(option.Control)},
                                 {"value", ValueJson(option.Value)}});
    o["options"] = options;
    if (d.Facts.Periodic) {
      const TJobFacts& f = d.Facts;
      char time[8];
      // %.2d pads to two digits, so hour 7 and minute 5 give '07:05'. The eight-byte buffer holds
      // 'hh:mm' and its terminator.
      std::snprintf(time, sizeof time, "%.2d:%.2d", f.PeriodHour, f.PeriodMinute);
      QJsonObject period{{"time", time},
                         {"spec", ValueJson(f.Period)},
                         {"start", QString::fromStdString(f.RangeStart)},
                         {"range", RangeWord(f.Range)},
                         {"sentence", d.Sentence.empty() ? QJsonValue() : Q(d.Sentence)}};
      // count and end appear only for the range kind that uses them.
      if (f.Range == RangeKind::Count) period["count"] = f.RangeCount;
      if (f.Range == RangeKind::EndDate) period["end"] = QString::fromStdString(f.RangeEnd);
      o["period"] = period;
      QJsonArray rules;
      for (const Decoded::Rule& r : d.Rules) {
        QJsonArray fields;
        for (const std::string& field : r.Fields) fields.append(Q(field));
        rules.append(QJsonObject{{"fields", fields},
                                 {"words", r.Words.empty() ? QJsonValue() : Q(r.Words)}});
      }
      o["dateRules"] = rules;
    }
    QJsonArray recipients;
    for (const Recipient& r : d.Recipients)
      recipients.append(QJsonObject{{"id", Q(r.Id)},
                                    {"name", Q(r.Name)},
                                    {"mobile", Q(r.Mobile)},
                                    {"mail", Q(r.Mail)},
                                    {"type", Q(r.Type)},
                                    {"notify", Q(r.Notify)}});
    o["recipients"] = recipients;
    // recipientsDocument appears only when the recipients document could not be parsed.
    if (!d.RecipientsText.empty()) o["recipientsDocument"] = Q(d.RecipientsText);
  }
  // The flag is false for every answer except those built by Refused.
  return {{Compact(o)}, false};
}

// ---- The actions --------------------------------------------------------------------------------

CommandAnswer Refused(const JobsOptions& o, const std::string& reason) {
  // With --json the refusal is an object holding the job number and the error; otherwise it is one
  // 'ERROR:' line. In both forms, reason is taken as code page 936 text.
  if (o.json)
    return {{Compact(QJsonObject{{"job", QString::fromStdString(o.jobNo)}, {"error", Q(reason)}})},
            true};
  return {{"ERROR: " + Utf8(reason)}, true};
}

std::string NoSuchJob(const std::string& jobNo) {
  return "The job " + jobNo + " does not exist";
}

// --active drops finished and cancelled jobs after they are fetched, so waiting, running and
// registered jobs remain. The text table starts with a heading row, and Table pads all rows
// together.
CommandAnswer List(const JobsOptions& o, IJobAdministration& admin) {
  std::vector<TJobLine> lines = admin.Jobs();
  if (o.active)
    std::erase_if(lines, [](const TJobLine& l) {
      return l.State == JobState::Finished || l.State == JobState::Cancelled;
    });
  if (o.json) {
    QJsonArray jobs;
    for (const TJobLine& l : lines)
      jobs.append(QJsonObject{{"job", QString::fromStdString(l.JobNo)},
                              {"program", Q(l.ProgramCode)},
                              {"user", Q(l.UserCode)},
                              {"company", Q(l.CompanyCode)},
                              {"kind", KindWord(l.Kind)},
                              {"nextRun", QMoment(l.DueAt)},
                              {"state", QString::fromStdString(StateWord(l.State, l.Result))},
                              {"result", ResultWord(l.Result)},
                              {"runs", l.Runs},
                              {"created", QMoment(l.CreatedAt)},
                              {"lastMessage", Q(l.LastMessage)}});
    return {{Compact(jobs)}, false};
  }
  std::vector<std::vector<std::string>> rows = {
      {"JOB", "PROGRAM", "USER", "KIND", "NEXT RUN", "STATE"}};
  for (const TJobLine& l : lines)
    rows.push_back({l.JobNo, Utf8(l.ProgramCode), Utf8(l.UserCode), KindWord(l.Kind),
                    Moment(l.DueAt), StateWord(l.State, l.Result)});
  return {Table(rows), false};
}

CommandAnswer Runs(const JobsOptions& o, IJobAdministration& admin) {
  // The job is looked up first, so an unknown number is refused instead of answering with no runs.
  if (!admin.Job(o.jobNo)) return Refused(o, NoSuchJob(o.jobNo));
  const std::vector<TRun> runs = admin.Runs(o.jobNo);
  if (o.json) {
    QJsonArray array;
    for (const TRun& r : runs)
      array.append(QJsonObject{{"run", r.RunNo},
                               {"due", QMoment(r.RunDate)},
                               {"started", QMoment(r.Started)},
                               {"ended", QMoment(r.Ended)},
                               {"status", RunStatusWord(r.Status)},
                               {"message", Q(r.Message)},
                               {"server", Q(r.Owner)}});
    return {{Compact(array)}, false};
  }
  std::vector<std::vector<std::string>> rows = {
      {"RUN", "DUE", "STARTED", "ENDED", "STATUS", "MESSAGE"}};
  for (const TRun& r : runs)
    rows.push_back({std::to_string(r.RunNo), Moment(r.RunDate), Moment(r.Started), Moment(r.Ended),
                    RunStatusWord(r.Status), Utf8(r.Message)});
  return {Table(rows), false};
}

// Cancel and Retry answer a refusal text, which is empty on success. After success the job is read
// again to report its next run; if it is not found, next is 0 and shows as '-' or null.
CommandAnswer Steer(const JobsOptions& o, IJobAdministration& admin) {
  const bool cancel = o.action == "cancel";
  const std::string refusal = cancel ? admin.Cancel(o.jobNo) : admin.Retry(o.jobNo);
  if (!refusal.empty()) return Refused(o, refusal);
  const std::optional<TJob> job = admin.Job(o.jobNo);
  const double next = job ? job->DueAt : 0;
  if (o.json) {
    QJsonObject answer{{"job", QString::fromStdString(o.jobNo)}};
    answer[cancel ? "cancelled" : "retried"] = true;
    if (!cancel) answer["nextRun"] = QMoment(next);
    return {{Compact(answer)}, false};
  }
  if (cancel) return {{"Job " + o.jobNo + " cancelled"}, false};
  return {{"Job " + o.jobNo + " will run again at " + Moment(next)}, false};
}

}  // namespace

// The options are checked and the store or daemon reached before any action runs. A BadArgument
// from ReadOptions is not caught here.
CommandAnswer JobsCommand(const std::vector<std::string>& words) {
  const JobsOptions o = ReadOptions(words);
  Reach reach(o);
  IJobAdministration& admin = reach.Admin();
  if (o.action == "list") return List(o, admin);
  if (o.action == "runs") return Runs(o, admin);
  if (o.action == "cancel" || o.action == "retry") return Steer(o, admin);
  // The only action left is show. An unknown job is refused before the language pack is read or
  // anything is decoded.
  const std::optional<TJob> job = admin.Job(o.jobNo);
  if (!job) return Refused(o, NoSuchJob(o.jobNo));
  const Decoded decoded = Decode(*job, PackTexts(o.language));
  return o.json ? ShowJson(*job, decoded) : ShowText(*job, decoded);
}

std::string JobsUsageText() {
  return "  jobs list [--active]                every job: number, program, user, kind, next run, "
         "state\n"
         "  jobs show N                         the job and its request decoded\n"
         "  jobs runs N                         its runs: due, start, end, status, message\n"
         "  jobs cancel N                       the waiting job never runs\n"
         "  jobs retry N                        the failed last run is made again\n"
         "      --store TEXT      the store (connection string or existing SQLite file); "
         "default:\n"
         "                        the one VarnelS.ini names, as the job server finds it\n"
         "      --address ADDR    a job server daemon instead (with --port N, --admin-key KEY,\n"
         "                        --key-file FILE: the installation key; defaults from\n"
         "                        VarnelS.ini)\n"
         "      --lang LANG       CHS, CHT or ENG for the period and rules in words\n"
         "      --json            one line of JSON\n";
}
