// Xelcall: the web-service bridge the module loads by name ("Xelcall.dll") to call a method of the
// portal web service. One call is one HTTP request; the answer lands in a file the caller names.
//
// How a call becomes a request:
//   address  the service's base address, "http://127.0.0.1:8765/portal" for example. Without
//            "scheme://" in front, "http://" is assumed; only http and https are spoken.
//   method   appended to the address's path as one more segment, percent-escaped:
//            "http://127.0.0.1:8765/portal" + "PORTAL.getAllUser" gives
//            "http://127.0.0.1:8765/portal/PORTAL.getAllUser" (a trailing "/" of the address is
//            not doubled; a query part of the address stays behind the new segment).
//   request  the body of a POST, "Content-Type: text/xml; charset=utf-8". The caller's document
//            is sent as it is when it is UTF-8 already; otherwise it is read in the system code
//            page (the registry store's ACP: 936, 950 or 437) and sent as UTF-8.
//   result   the answer's body, byte for byte, written into the file of that name. The file is
//            opened without following a symbolic link (a link there fails the call), created with
//            owner-only permissions when missing and emptied first when it exists. The entry
//            returns after the file is written and closed.
//
// Loopback addresses never go through a proxy. Redirects are not followed. A call gives up after
// 10 seconds without a connection or 60 seconds in all (the environment variables
// XELCALL_CONNECT_TIMEOUT_MS and XELCALL_TIMEOUT_MS change both, in milliseconds). Answers larger
// than 32 MiB are refused.
//
// XelcallFx answers 0 when the service answered with an HTTP status 2xx and its body was written.
// Anything else — no address or file name, the file cannot be opened, no connection, a timeout,
// another HTTP status, an answer too large, a failed write — answers a non-zero code and leaves
// the result file empty (when it could be opened); XelcallLastError then gives a readable reason
// ("" after a successful call). Codes: 1 bad arguments, 2 result file, 3 transport, 4 HTTP status,
// 5 answer too large. Entries may be called from several threads; the last error is per thread.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define XELCALL_EXPORT __attribute__((visibility("default")))

// The type of the call entry and of the error entry, for callers that look them up by name.
typedef int (*XelcallFxEntry)(const char* address, const char* method, const char* request,
                              const char* resultFile);
typedef const char* (*XelcallLastErrorEntry)(void);

XELCALL_EXPORT int XelcallFx(const char* address, const char* method, const char* request,
                             const char* resultFile);

// The reason of the last failed call on this thread; valid until the next call on this thread.
XELCALL_EXPORT const char* XelcallLastError(void);

#ifdef __cplusplus
}
#endif
