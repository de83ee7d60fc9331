// JobServerSettings: where the job server keeps its store, where it listens, how many runs it
// makes at once and how long a run may take — from the server configuration "VarnelS.ini"
// (found through the registry store's "ServerPath", support/VarnelIni.h), overridden by the
// daemon's command line.
//
// VarnelS.ini:
//   [DBPasswordCtrl] ComputerName   address to listen on ("" or absent: 127.0.0.1 alone; 0.0.0.0
//                                   every address)
//   [DBPasswordCtrl] ServerPort     port (211)
//   [Job Server] Store              the store: a connection string (db/Connection.h) or a SQLite
//                                   file, relative to ServerPath ("JobServer.db")
//   [Job Server] ErpDatabase        connection string of the ERP database for notification
//                                   tasks; absent: the main database of [DBE Setting]
//                                   (MainConnectionString, support/VarnelIni.h) when it is an
//                                   MSSQL server naming server and database, else none (no
//                                   tasks are written)
//   [Job Server] SchemeDatabase     connection string of the database whose table GENES keeps the
//                                   condition schemes; absent: the ERP database when one is
//                                   set (where the manager's validator looks for scheme
//                                   names), else the store
//   [Job Server] Workers            runs made at once by one daemon (2)
//   [Job Server] TimeLimit          seconds a run may take before it is stopped (600)
//   [Job Server] Name               this daemon's name in its claims (host name ":" port);
//                                   unique among the daemons of one store
//   [Job Server] Lease              seconds a claim holds without renewal (60)
//   [Job Server] Poll               seconds between looks for jobs other servers queued (1)
//   [Job Server] StopWait           seconds running jobs may finish after SIGTERM (10)
//   [Job Server] ProductCode        product code handed to jobs queued with Request (3)
//   [Job Server] AdminKey           the key administration calls must name (JobAdmin.h);
//                                   absent or empty: the server takes no administration calls
//   [Job Server] Runner             the program that runs a job library in a child process
//                                   (qzlb27-jobserver, found beside this library)
//   [Job Server] MaxRequestBytes    bytes of text a job request or a scheme may hold (1048576)
//   [Job Server] MaxValueBytes      bytes of one text in it, and of a status log (65536)
//   [Job Server] MaxJobsPerUser     jobs a user may have waiting, running or registered (100)
//   [Job Server] MaxBytesPerUser    bytes of a user's schemes and unfinished jobs (16777216)
//   [Job Server] RunWait            seconds a client's direct run waits for a free worker
//                                   before it is refused (30)
//   [Job Server] KeyFile            the installation key every connection must prove it holds
//                                   (net/InstallationKey.h), relative to ServerPath
//                                   ("JobServer.key"); without a usable key the daemon does not
//                                   serve
//   [Job Server] IdleTimeout        seconds a connection may go without a call that does work
//                                   before it is closed (60)
//   [Job Server] MaxConnections     connections served at once (64)
//   [Job Server] MaxConnectionsPerAddress   connections from one address (16)
//   [WorkDLLPath]                   folders of the job libraries (ServerPath + "S_PKG/")
//   [CodePage] UICodePage           handed to jobs of types other than "B"
//   [DBE Setting] MainDBType        answer of SQLType: 1 ORACLE, 2 DB2, else 0
#pragma once

#include <string>
#include <vector>

namespace jobserver {

struct TJobServerSettings {
  std::string Address;
  int Port = 211;
  std::string Store;
  std::string ErpDatabase;
  std::string SchemeDatabase;
  int Workers = 2;
  double TimeLimit = 600;
  std::string Name;
  double Lease = 60;
  double Poll = 1;
  double StopWait = 10;
  int ProductCode = 3;
  std::string Runner;
  std::string AdminKey;
  long long MaxRequestBytes = 1 << 20;
  long long MaxValueBytes = 64 << 10;
  int MaxJobsPerUser = 100;
  long long MaxBytesPerUser = 16 << 20;
  double RunWait = 30;
  std::string KeyFile;  // "" when no ServerPath is known and none is configured
  double IdleTimeout = 60;
  int MaxConnections = 64;
  int MaxConnectionsPerAddress = 16;
  std::vector<std::string> WorkDLLPaths;
  std::string UICodePage = "936";
  int DBKind = 0;
  std::string ConfigFile;  // the VarnelS.ini read; "" when none was found
};

// The settings of the server configuration as it is now; defaults where it says nothing.
TJobServerSettings ReadJobServerSettings();

// A store setting made a connection string: a text holding "=" is one already; anything else
// names a SQLite file (relative to `base`).
std::string StoreConnectionString(const std::string& setting, const std::string& base);

// The connection string of the scheme database: SchemeDatabase, else ErpDatabase, else ""
// (the store itself).
std::string SchemeConnectionString(const TJobServerSettings& settings);

// The runner program found beside this library or the running program.
std::string DefaultRunner();

// This computer's host name.
std::string HostName();

}  // namespace jobserver
