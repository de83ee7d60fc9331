// qzlb27-jobserver: the job-server daemon. Serves "ReportCounterS.dmReportCounter" (and no
// other class) over the socket connection, runs the scheduler, and logs to standard error. It
// runs in the foreground and stops cleanly on SIGTERM or SIGINT. With --run-job it is the child
// that runs one job library (JobRunner.h).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "JobRequest.h"
#include "JobRunner.h"
#include "JobServerSettings.h"
#include "JobStore.h"
#include "ReportCounter.h"
#include "Scheduler.h"
#include "automation/ClassRegistry.h"
#include "automation/DateTime.h"
#include "automation/Dispatch.h"
#include "db/Connection.h"
#include "db/ErpDatabase.h"
#include "net/DispatchServer.h"
#include "os/CodePage.h"
#include "net/InstallationKey.h"

namespace {

using namespace jobserver;

// Log is called from the main thread, the server's callback and the scheduler's context, so this
// lock keeps each stamped line whole on standard error; the stamp is taken before the lock, so two
// lines written at nearly the same moment may appear slightly out of stamp order.
std::mutex logMutex;

// Whether a text is well-formed UTF-8 (shortest forms, no surrogates).
bool IsUtf8(std::string_view text) {
  // Walks one encoded character at a time; an empty text counts as UTF-8.
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    int more = -1;
    // Lead bytes C0 and C1 are not accepted, because they could only start overlong two-byte
    // forms, and F5 to FF are not accepted, because they would encode values beyond U+10FFFF; for
    // any of these, and for a stray continuation byte, more stays -1.
    if (c < 0x80) {
      more = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
    }
    // This rejects a character cut off at the end of the text: for "\xE4\xB8" (three-byte lead at
    // i = 0, size 2), 0 + 2 >= 2 fails the check.
    if (more < 0 || i + static_cast<size_t>(more) >= text.size()) return false;
    for (int k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    // For a multi-byte form only the second byte decides the remaining cases: after E0 it must be
    // at least A0 (otherwise overlong), after ED at most 9F (otherwise a surrogate, such as ED A0
    // 80), after F0 at least 90, and after F4 at most 8F.
    const auto next = static_cast<unsigned char>(more > 0 ? text[i + 1] : 0);
    if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next > 0x9F) || (c == 0xF0 && next < 0x90) ||
        (c == 0xF4 && next > 0x8F))
      return false;
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

// The log is UTF-8. The texts it quotes are the system's 8-bit texts (code page 936: what a job
// library says, the database's words); a line that is not UTF-8 already is converted from it.
std::string LogText(const std::string& line) {
  // Text that is already valid UTF-8 is passed through unchanged, so it is never converted twice.
  if (IsUtf8(line)) return line;
  return os::WideToUtf8(os::AnsiToWide(line, os::CP_GBK));
}

// A connection string as the log and --help show it: a password it holds written "***", so
// that neither a log file nor a screen gives the database's login away.
std::string WithoutPassword(const std::string& connectionString) {
  // A value without '=' is printed unchanged, so a bare SQLite file path is not parsed as
  // key=value pairs.
  if (connectionString.find('=') == std::string::npos) return connectionString;
  std::string shown;
  // The string is rebuilt from its parsed pairs, so a password holding ';' disappears completely.
  // For "Driver=FreeTDS;Server=db1;UID=sa;PWD={s;cret}" the result is
  // "Driver=FreeTDS;Server=db1;UID=sa;PWD=***".
  for (const auto& [key, value] : db::ParseConnectionString(connectionString)) {
    const bool secret = automation::SameName(key, "PWD") || automation::SameName(key, "Password");
    shown += key + "=" + (secret ? std::string("***") : db::ConnectionValue(value)) + ";";
  }
  // This drops the ';' after the last pair. If nothing was parsed, the result is empty.
  if (!shown.empty()) shown.pop_back();
  return shown;
}

// Seconds as a person writes them: "600", "0.5".
std::string SecondsText(double seconds) {
  char text[32];
  // %g prints at most six significant digits without trailing zeros: 0.3 gives "0.3" and 600 gives
  // "600".
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

void Log(const std::string& line) {
  // DecodeDate and DecodeTime fill these values from one reading of the clock, so the date and the
  // time belong to the same moment.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  const double now = automation::Now();
  automation::DecodeDate(now, y, mo, d);
  automation::DecodeTime(now, h, mi, s, ms);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "[%.4d/%.2d/%.2d %.2d:%.2d:%.2d:%.3d] ", y, mo, d, h, mi, s,
                ms);
  std::lock_guard<std::mutex> lock(logMutex);
  // std::endl flushes after each line, so a supervisor or test that reads the pipe sees the line
  // at once.
  std::cerr << stamp << LogText(line) << std::endl;
}

// The settings are printed after all options have been applied, so this shows exactly what a run
// with the same options would use. Every connection string goes through WithoutPassword.
void PrintHelp(const TJobServerSettings& s) {
  std::cout
      << "Usage: qzlb27-jobserver [options]\n"
         "Serves the job server \"ReportCounterS.dmReportCounter\" and runs its jobs. Runs in the\n"
         "foreground, logs to standard error and stops on SIGTERM or SIGINT.\n"
         "Settings come from VarnelS.ini (sections [DBPasswordCtrl], [Job Server], "
         "[WorkDLLPath]);\n"
         "options override them.\n\n"
         "Options:\n"
         "  --address ADDR      address to listen on (127.0.0.1; 0.0.0.0: every address)\n"
         "                                                     [DBPasswordCtrl] ComputerName\n"
         "  --port N            port (0: any free port)        [DBPasswordCtrl] ServerPort\n"
         "  --store TEXT        connection string or SQLite file of the store   [Job Server] "
         "Store\n"
         "  --erp-database TEXT connection string of the ERP database for notification tasks\n"
         "                                                     [Job Server] ErpDatabase\n"
         "  --scheme-database TEXT  connection string of the database of the schemes (GENES)\n"
         "                                                     [Job Server] SchemeDatabase\n"
         "  --workers N         runs made at once              [Job Server] Workers\n"
         "  --time-limit SEC    longest run before it is stopped   [Job Server] TimeLimit\n"
         "  --name NAME         this server's name in its claims, unique per store   [Job Server] "
         "Name\n"
         "  --lease SEC         how long a claim holds without renewal   [Job Server] Lease\n"
         "  --poll SEC          how often jobs queued elsewhere are looked for   [Job Server] "
         "Poll\n"
         "  --stop-wait SEC     how long running jobs may finish after SIGTERM   [Job Server] "
         "StopWait\n"
         "  --product-code N    product code handed to queued jobs   [Job Server] ProductCode\n"
         "  --work-dir DIR      folder of job libraries (repeatable)   [WorkDLLPath]\n"
         "  --admin-key KEY     the key administration calls name (qzlb27-tool jobs --address)\n"
         "                                                     [Job Server] AdminKey\n"
         "  --key-file FILE     the installation key clients must hold   [Job Server] KeyFile\n"
         "  --make-key FILE     write a new installation key (mode 0600) and exit\n"
         "  --idle-timeout SEC  close a connection without a working call for so long\n"
         "                                                     [Job Server] IdleTimeout\n"
         "  --max-connections N connections served at once     [Job Server] MaxConnections\n"
         "  --max-per-address N connections from one address   [Job Server] "
         "MaxConnectionsPerAddress\n"
         "  --max-request-bytes N  bytes of text in one request or scheme   [Job Server] "
         "MaxRequestBytes\n"
         "  --max-value-bytes N    bytes of one text in it, and of a status log   [Job Server] "
         "MaxValueBytes\n"
         "  --max-jobs-per-user N  unfinished jobs a user may have   [Job Server] MaxJobsPerUser\n"
         "  --max-bytes-per-user N bytes of a user's schemes and unfinished jobs   [Job Server] "
         "MaxBytesPerUser\n"
         "  --run-wait SEC      how long a client's direct run waits for a free worker\n"
         "                                                     [Job Server] RunWait\n"
         "  --grant USER,PROGRAM,RIGHTS[,LIMIT[,PARAM...]]   store rights (\"*\" for any) and "
         "exit\n"
         "  --help              print this text and the settings in effect, and exit\n\n"
         "Settings in effect:\n"
         "  configuration  "
      << (s.ConfigFile.empty() ? std::string("(none found)") : s.ConfigFile) << "\n"
      << "  address        " << (s.Address.empty() ? std::string("127.0.0.1") : s.Address) << "\n"
      << "  port           " << s.Port << "\n"
      << "  store          " << WithoutPassword(s.Store) << "\n"
      << "  erp-database   "
      << (s.ErpDatabase.empty() ? std::string("(none)") : WithoutPassword(s.ErpDatabase)) << "\n"
      << "  schemes        "
      << (SchemeConnectionString(s).empty() ? std::string("(the store)")
                                            : WithoutPassword(SchemeConnectionString(s)))
      << "\n"
      << "  workers        " << s.Workers << "\n"
      << "  time-limit     " << s.TimeLimit << " s\n"
      << "  name           " << s.Name << "\n"
      << "  lease          " << s.Lease << " s\n"
      << "  poll           " << s.Poll << " s\n"
      << "  stop-wait      " << s.StopWait << " s\n"
      << "  product-code   " << s.ProductCode << "\n"
      << "  runner         " << s.Runner << "\n"
      << "  administration " << (s.AdminKey.empty() ? "off (no AdminKey)" : "on") << "\n"
      << "  users checked  "
      << (s.ErpDatabase.empty() ? "rights only (no ERP database)" : "in the ERP database") << "\n"
      << "  request limit  " << s.MaxRequestBytes << " bytes, " << s.MaxValueBytes
      << " bytes a text\n"
      << "  user quota     " << s.MaxJobsPerUser << " jobs, " << s.MaxBytesPerUser << " bytes\n"
      << "  run-wait       " << s.RunWait << " s\n"
      << "  key-file       " << (s.KeyFile.empty() ? std::string("(none)") : s.KeyFile) << "\n"
      << "  idle-timeout   " << s.IdleTimeout << " s\n"
      << "  connections    " << s.MaxConnections << ", " << s.MaxConnectionsPerAddress
      << " per address\n";
  // Each job-library folder gets its own line, in the order the folders will be used.
  for (const std::string& folder : s.WorkDLLPaths)
    std::cout << "  work-dir       " << folder << "\n";
}

bool ReadNumber(const std::string& text, double& value) {
  char* end = nullptr;
  // strtod stops at the first character it cannot use. If anything follows that point, the value
  // is refused: "none" stops at 'n' and "5s" stops at 's'. NaN fails the value >= 0 test.
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end != nullptr && *end == '\0' && value >= 0;
}

// Empty fields are kept, because only the position of a field decides its meaning: "a,,b" gives
// {"a", "", "b"} and "" gives {""}.
std::vector<std::string> SplitComma(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = text.find(','); at != std::string::npos; at = text.find(',', start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  // The job child is recognised only as the first argument, and before the settings are read, so
  // that path neither reads the configuration nor parses daemon options.
  if (argc >= 2 && std::strcmp(argv[1], "--run-job") == 0) return RunJobChildMain();

  // Values from the configuration file come first, and every option below overwrites the matching
  // value.
  TJobServerSettings s = ReadJobServerSettings();
  bool help = false, workDirsGiven = false;
  std::string grant;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i], value;
    const size_t eq = option.find('=');
    // Only tokens starting with "--" may carry an inline value: "--time-limit=90" gives option
    // "--time-limit" and value "90", while "-h" never splits.
    const bool inlineValue = option.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inlineValue) {
      value = option.substr(eq + 1);
      option = option.substr(0, eq);
    }
    // Help is checked before a value is read, so "--help" takes no value and is still honoured
    // whatever options follow it.
    if (option == "--help" || option == "-h") {
      help = true;
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) {
        std::cerr << "qzlb27-jobserver: " << option << " needs a value (see --help)\n";
        return 2;
      }
      // The next argument is always taken as the value, even when it looks like an option: "--name
      // --port" sets the name to "--port".
      value = argv[++i];
    }
    double number = 0;
    auto needNumber = [&]() {
      if (ReadNumber(value, number)) return true;
      std::cerr << "qzlb27-jobserver: " << option << " needs a number, not '" << value << "'\n";
      return false;
    };
    if (option == "--address") {
      s.Address = value;
    } else if (option == "--port") {
      // The fraction is cut off by the cast. Port 0 lets the system pick a free port.
      if (!needNumber() || number > 65535) return 2;
      s.Port = static_cast<int>(number);
    } else if (option == "--store") {
      s.Store = StoreConnectionString(value, "./");
    } else if (option == "--erp-database") {
      s.ErpDatabase = value;
    } else if (option == "--scheme-database") {
      s.SchemeDatabase = value;
    } else if (option == "--workers") {
      // Values are checked before the cast, so "0.5" is refused as below 1 while "1.5" becomes 1
      // worker.
      if (!needNumber() || number < 1) return 2;
      s.Workers = static_cast<int>(number);
    } else if (option == "--time-limit") {
      if (!needNumber() || number <= 0) return 2;
      s.TimeLimit = number;
    } else if (option == "--name") {
      s.Name = value;
    } else if (option == "--lease") {
      if (!needNumber() || number <= 0) return 2;
      s.Lease = number;
    } else if (option == "--poll") {
      if (!needNumber() || number <= 0) return 2;
      s.Poll = number;
    } else if (option == "--stop-wait") {
      // Zero is allowed here: on SIGTERM, running jobs are then stopped at once.
      if (!needNumber()) return 2;
      s.StopWait = number;
    } else if (option == "--product-code") {
      if (!needNumber()) return 2;
      s.ProductCode = static_cast<int>(number);
    } else if (option == "--work-dir") {
      // The first --work-dir replaces the folders from the configuration, and each later one is
      // appended.
      if (!workDirsGiven) s.WorkDLLPaths.clear();
      workDirsGiven = true;
      s.WorkDLLPaths.push_back(value);
    } else if (option == "--key-file") {
      s.KeyFile = value;
    } else if (option == "--make-key") {
      try {
        net::MakeInstallationKey(value);
      } catch (const std::exception& e) {
        std::cerr << "qzlb27-jobserver: " << e.what() << "\n";
        return 1;
      }
      std::cout << "A new installation key is in " << value
                << ": copy it to every workstation (mode 0600) and name it there\n";
      return 0;
    } else if (option == "--idle-timeout") {
      if (!needNumber()) return 2;
      s.IdleTimeout = number;
    } else if (option == "--max-connections") {
      if (!needNumber() || number < 1) return 2;
      s.MaxConnections = static_cast<int>(number);
    } else if (option == "--max-per-address") {
      if (!needNumber()) return 2;
      s.MaxConnectionsPerAddress = static_cast<int>(number);
    } else if (option == "--admin-key") {
      s.AdminKey = value;
    } else if (option == "--max-request-bytes" || option == "--max-value-bytes" ||
               option == "--max-bytes-per-user") {
      // The conditional below picks which of the three byte fields receives the number.
      if (!needNumber() || number < 1) return 2;
      (option == "--max-request-bytes"  ? s.MaxRequestBytes
       : option == "--max-value-bytes" ? s.MaxValueBytes
                                       : s.MaxBytesPerUser) = static_cast<long long>(number);
    } else if (option == "--max-jobs-per-user") {
      if (!needNumber() || number < 1) return 2;
      s.MaxJobsPerUser = static_cast<int>(number);
    } else if (option == "--run-wait") {
      if (!needNumber()) return 2;
      s.RunWait = number;
    } else if (option == "--grant") {
      // The grant is only stored here. It is applied once the store opens, so a later --store
      // option still decides which store receives it.
      grant = value;
    } else {
      std::cerr << "qzlb27-jobserver: unknown option " << option << " (see --help)\n";
      return 2;
    }
  }
  // A daemon is reached from other computers only where an address is configured.
  if (s.Address.empty()) s.Address = "127.0.0.1";
  // Without a configured name the daemon is named after its computer and the port it binds
  // (settled once it listens): with --port 0 every daemon has a port, and a name, of its own.
  const bool namedAfterPort = s.Name.empty();
  // This provisional name uses the configured port. With --port 0 it reads "host:0", which is what
  // --help shows, and it is replaced once the real port is bound.
  if (namedAfterPort) s.Name = HostName() + ":" + std::to_string(s.Port);
  // Help returns before the store is opened or anything is bound, so it works without a reachable
  // store.
  if (help) {
    PrintHelp(s);
    return 0;
  }

  // Signals are taken by the main thread alone; every thread started below inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // The mask is set before any thread exists, so every thread inherits it. SIGTERM and SIGINT then
  // stay pending until sigwait below takes them; a thread that did not block them could end the
  // process by the default action.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a peer that has gone away then fails with EPIPE instead of killing the daemon.
  signal(SIGPIPE, SIG_IGN);

  try {
    // Opening the store before listening means an unreachable store ends the daemon with exit code
    // 1 before any client can connect.
    JobStore store(s.Store);
    if (!grant.empty()) {
      std::vector<std::string> parts = SplitComma(grant);
      if (parts.size() < 3) {
        std::cerr << "qzlb27-jobserver: --grant needs USER,PROGRAM,RIGHTS\n";
        return 2;
      }
      // The fourth field, when present, is the base limit. For "796,QZLB27,YYYYYYYN,MA001 IN,A,B",
      // the fields from the fifth on ("A" and "B") become the limit parameters.
      TRights rights{parts[0], parts[1], parts[2], parts.size() > 3 ? parts[3] : std::string(), {}};
      for (size_t i = 4; i < parts.size(); ++i) rights.LimitParams.push_back(parts[i]);
      store.SetRights(rights);
      Log("Rights '" + rights.Rights + "' stored for user " + rights.UserCode + " on program " +
          rights.ProgramCode);
      return 0;
    }
  } catch (const std::exception& e) {
    // A store on a server that cannot be reached is named, with the driver's reason.
    Log(std::string("The store cannot be opened: ") + db::FailureText(e, "ENG"));
    return 1;
  }

  net::ServerOptions options;
  options.classNames = {kReportCounterClass};
  options.log = [](std::string_view line) { Log(std::string(line)); };
  // Every connection proves it belongs to the installation: without a usable key, nothing is
  // served.
  try {
    // If the key cannot be read, the daemon exits before listening, so no connection is ever
    // accepted without a key.
    options.key = net::ReadInstallationKey(s.KeyFile);
  } catch (const std::exception& e) {
    Log(std::string("Cannot serve: ") + e.what() +
        ". Make a key with qzlb27-jobserver --make-key FILE and name it in [Job Server] KeyFile "
        "or with --key-file");
    return 1;
  }
  // The seconds are converted to whole milliseconds by truncation, so 0.0005 s becomes 0 ms.
  options.idleTimeout = std::chrono::milliseconds(static_cast<long long>(s.IdleTimeout * 1000));
  // The cheap questions a client may repeat do not keep its connection open.
  options.idleCalls = {"ErrorDescript", "SQLType"};
  // Configured limits are clamped: fewer than one connection becomes one, and a negative
  // per-address limit becomes zero.
  options.maxConnections = static_cast<size_t>(std::max(1, s.MaxConnections));
  options.maxConnectionsPerAddress = static_cast<size_t>(std::max(0, s.MaxConnectionsPerAddress));
  net::DispatchServer server(options);
  try {
    server.Listen(s.Address, static_cast<uint16_t>(s.Port));
  } catch (const std::exception& e) {
    Log("Cannot listen on " + s.Address + ":" + std::to_string(s.Port) + ": " + e.what());
    return 1;
  }
  // The name is settled before any client is served or any job claimed: a daemon without a
  // configured name is named after its computer and the port it has bound, and a name another
  // daemon of the store still uses is refused.
  if (namedAfterPort) s.Name = HostName() + ":" + std::to_string(server.Port());
  const std::string process = ProcessIdentity();
  try {
    JobStore store(s.Store);
    // An empty answer means the name is now held by this process, and any other text is the reason
    // for refusal. Because the server is already listening, each failure path stops it before
    // exiting.
    const std::string refused =
        store.TakeDaemonName(s.Name, HostName(), process, automation::Now(), ProcessRunning);
    if (!refused.empty()) {
      Log("Cannot start as " + s.Name + ": " + refused);
      server.Stop();
      return 1;
    }
  } catch (const std::exception& e) {
    Log("The name " + s.Name + " cannot be taken in the store: " + e.what());
    server.Stop();
    return 1;
  }
  // The context is filled only after the name is settled, so the settings the scheduler and
  // clients receive carry the final name.
  TRunContext context;
  context.Settings = s;
  context.Clock = [] { return automation::Now(); };
  // The scheduler's runs and the clients' direct runs share the workers.
  const auto slots = std::make_shared<TRunSlots>(s.Workers);
  // Each run made by the scheduler first takes one of the Workers slots and then runs the job in a
  // child process.
  context.Run = SlottedRun(slots, RunJobInChild);
  context.Log = Log;
  TJobScheduler scheduler(context);
  try {
    // Claims are recovered before the scheduler starts and before clients can make objects. After
    // a SIGKILL, a run left Running is recorded as interrupted and the job runs again.
    scheduler.RecoverClaims(true);
  } catch (const std::exception& e) {
    Log(std::string("Interrupted runs cannot be recovered: ") + e.what());
    server.Stop();
    return 1;
  }
  // Runs that clients ask for with ExecSvrDLL are stopped once the stop wait is over.
  std::atomic<bool> stopRuns{false};
  // Each object made for a client captures s, scheduler and stopRuns by reference, all locals of
  // main. The class is therefore unregistered below, before main returns and they are destroyed.
  automation::RegisterClass(kReportCounterClass, [&] {
    auto server = std::make_shared<TdmReportCounter>(
        s, context.Clock, [&scheduler] { scheduler.Wake(); }, RunJobInChild, Log, &stopRuns);
    server->GuardClient(slots);
    return server;
  });
  if (s.ErpDatabase.empty())
    Log("No ERP database is configured: clients' users and companies are not checked, only "
        "their rights in the store");
  // The scheduler starts only after the class is registered and claims are recovered.
  scheduler.Start();
  Log("Listening on " + s.Address + ":" + std::to_string(server.Port()) + " as " + s.Name + "; " +
      std::to_string(s.Workers) + " worker(s), time limit " + SecondsText(s.TimeLimit) +
      " s, store " + WithoutPassword(s.Store));

  int sig = 0;
  // This repeats until sigwait returns 0, meaning it has taken one of the blocked stop signals.
  while (sigwait(&stopSignals, &sig) != 0) {
  }
  Log(std::string("Stopping on ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT"));
  std::atomic<bool> stopped{false};
  // This thread gives running jobs up to StopWait seconds, or until the scheduler has stopped, and
  // then sets stopRuns in every case, so clients' direct runs still going are stopped as well.
  // With StopWait 0 it sets the flag at once.
  std::thread grace([&] {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long long>(s.StopWait * 1000));
    while (!stopped && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stopRuns = true;
  });
  // New connections end first, then the scheduler gets up to StopWait to finish or give back its
  // claims. Setting stopped afterwards ends the grace wait early.
  server.Stop();
  scheduler.Stop(s.StopWait);
  stopped = true;
  grace.join();
  automation::UnregisterClass(kReportCounterClass);
  try {
    // The name is released with the same host and process identity used to take it. If this fails,
    // it is only logged and the exit code stays 0.
    JobStore(s.Store).ReleaseDaemonName(s.Name, HostName(), process);
  } catch (const std::exception& e) {
    Log(std::string("The name cannot be given back in the store: ") + e.what());
  }
  // This is the last line the daemon writes. Whatever reads the log can take it as the sign that
  // shutdown has completed.
  Log("Stopped");
  return 0;
}
