// The jobs command of qzlb27-tool: what administrators see of the job server's jobs and how they
// steer them (partners/jobserver/JobAdmin.h).
//
//   jobs list [--active]     number, program, user, kind, next run, state of every job
//   jobs show N              the job and its request: options with their titles, run mode and
//                            moment, the period and the date rules in words, the recipients
//   jobs runs N              each run: due, start, end, status, message
//   jobs cancel N            the job never runs again (a job that waits or is registered)
//   jobs retry N             the failed last run of the job is made again
//
// Options, anywhere after the action:
//   --store TEXT       the store: a connection string, or a SQLite file (which must exist)
//   --address ADDR     a job-server daemon's address instead of the store (numeric IPv4/IPv6)
//   --port N           its port (default: the server configuration's, else 211)
//   --admin-key KEY    the daemon's administrator key (default: [Job Server] AdminKey)
//   --lang LANG        CHS, CHT or ENG: the language of the period and the rules in words
//                      (default: the server configuration's interface language)
//   --json             one line of JSON instead of text for people
// Without --store and --address the store is the one the server configuration names, as the
// daemon finds it (VarnelS.ini, [Job Server] Store). Texts are written in UTF-8.
#pragma once

#include <string>
#include <vector>

#include "ToolCommands.h"

// Runs "jobs ..." (its words without the program name). Throws BadArgument; a job the command
// cannot act on answers "ERROR: <reason>" (or {"error": ...}) and fails.
CommandAnswer JobsCommand(const std::vector<std::string>& words);

// The usage lines of the jobs command.
std::string JobsUsageText();
