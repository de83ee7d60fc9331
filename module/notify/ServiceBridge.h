// ServiceBridge: the module's side of the web-service bridge — the call of a portal web-service
// method through the bridge library "Xelcall.dll", the portal's request document, and the
// preparation of answer texts for parsing. The recipients dialog (notify/QrNotify.h) fetches the
// portal's users with it.
//
// The bridge library is loaded by name at the first call and stays loaded. Its entry "XelcallFx"
// takes four zero-terminated texts (service address, method, request document, result file) and
// returns after it has written the service's answer into the result file (an int result, 0 for a
// successful call; "XelcallLastError", when the library has it, tells why a call failed).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xml/Document.h"

// The portal's request document for the logged-in user and company: the fixed pieces with their
// blanks, the user in the Authentication element, the company in Organization, and the locale of
// the system code page ("936" → "zh_CN", "950" → "zh_TW", anything else "ch_US"). The user and the
// company are escaped for an attribute (", &, < and >), which leaves ordinary codes unchanged.
std::string PortalRequestText(std::string_view UserCode, std::string_view CompanyCode,
                              std::string_view SystemCodePage);

// The name of the result file of a call made at the local time `now` (milliseconds since the
// epoch): the temporary folder, "~Korvel_", "YYYYMMDDHHNNSSZZZ" and ".tmp".
std::string ServiceResultFileName(long long now);

// Calls `method` of the service at `address` with `request`, through the bridge library:
//   - the result file is created first, exclusively and readable by its owner only, never
//     through a symbolic link (a name already taken is tried again with the time of the retry);
//   - when the last argument of the program is "T" (any case), a trace box stops the call until
//     it is closed, so that a debugger can be attached to the bridge;
//   - the bridge is called; the file is read as lines, each given back followed by "\r\n", and
//     deleted.
// Answers "" when the bridge library or its entry cannot be found (nothing is shown). Throws
// automation::Error when the result file cannot be made or read, and when the bridge reports a
// failed call (the error's text is the bridge's reason).
std::string InvokeServiceMethod(std::string_view Address, std::string_view Method,
                                std::string_view Request);

// Makes an answer text parseable: a text without an XML declaration gets
// `<?xml version="1.0" encoding="GB2312"?>` in front; a declaration without encoding gets
// ` encoding="GB2312"` before its "?>"; and a text without a document type gets
// `<!DOCTYPE SC[<!ENTITY stdd "&amp;stdd;">]>` after the declaration, so that "&stdd;" in an
// answer reads as the text "&stdd;". The tests look at the first 100 characters, without letter
// case, line breaks and the blanks at both ends; a declared encoding is kept.
std::string FixXmlHeader(std::string_view Text);

// LoadXmlText(FixXmlHeader(Text)): never throws for the text.
xml::Document LoadServiceXml(std::string_view Text);

// ---- For tests --------------------------------------------------------------------------------

// The bridge library's name ("Xelcall.dll" normally). A new name takes effect at the next call.
void SetBridgeLibraryName(std::string_view Name);
// The program's arguments as the trace check reads them (the process's own by default; an empty
// function restores that).
void SetProgramArgumentsSource(std::vector<std::string> (*Source)());
// The clock that stamps result files, in milliseconds since the epoch (the system's by default;
// an empty function restores it).
void SetServiceClock(long long (*Clock)());
