// RODoviVore: the maker's download library, loaded by name ("RODoviVore.dll") by the module's
// updater to bring a job library up to date from the file server before it is loaded.
//
// Three entries are exported; texts are zero-terminated 8-bit texts, a null pointer reads as "".
//
// "CompareFileToDown"(stamp, local file) answers 1 when the local file must be fetched (it is
// missing, or it is older than the stamp) and 0 when it is current.
//   The stamp is the modification time of the file on the file server in UTC, written as its
//   digits: "YYYYMMDDhhmmss", or shorter "YYYYMMDDhhmm" or "YYYYMMDD" (missing parts are 0).
//   Any other character is ignored ("2004/01/02 10:20:30" reads as 20040102102030); digits past
//   the fourteenth (milliseconds) are ignored too. An empty stamp or one that names no valid time
//   answers 0 for an existing file: nothing is known to be newer. The local file counts as older
//   when its modification time lies more than one second before the stamp: archives keep file
//   times to two seconds, and an unpacked file carries the time of its archive entry.
//
// "RODoviVoreFileEx"(mode, text, vendor, timeout, remote, local, &size, error, &code, reserved)
// copies the remote archive to the local file and answers 1, or answers 0 with the reason in
// `error`. `mode`, `text`, `vendor` ("VTRM") and `reserved` are taken and not used. `timeout`
// is a number of seconds ("60"; anything else reads as 60): the time to connect, and the time
// a transfer may stall; a whole transfer may take ten times as long. The remote archive is
//   - an "http://" or "https://" URL, fetched with libcurl (at most five redirects followed:
//     from http to http or https, from https only to https; an answer of 400 or above is a
//     failure). Server certificates are checked against the system's authorities, or against
//     the certificate file that HKEY_LOCAL_MACHINE\Software\VTRM\Tandrel "CAFile" names (a site
//     whose file server has a certificate of the site's own authority),
//   - a "file://" URL, read with libcurl,
//   - or an absolute path of a file on this computer or a mounted share ("\" reads as "/"),
//     copied; a relative path is refused, since it would name a file of whatever folder the
//     calling program runs in.
// The local file (the temporary archive, whose name is predictable) is never followed through a
// symbolic link and is created exclusively with mode 0600: a stale regular file of the same user
// is removed first; a symbolic link, or anything else in the way, fails the copy. After a failure
// nothing is left at the local name. `size` receives the number of bytes copied (clamped to the
// range of int), `code` the reason of a failure: the libcurl error number, the HTTP status of a
// refused answer, or an operating-system error number (0 after success). At most 512 MiB are
// copied.
//
// "UnZipFilesOrDir"(archive, folder, error, &count) unpacks the ZIP archive into the folder and
// answers 1, or answers 0 with the reason in `error` and the folder unchanged. The whole archive
// is refused when any entry would leave the folder: an absolute name ("/x", "\x", "C:x"), a ".."
// part, a symbolic link or another special file, or an encrypted entry; so is an archive that
// would unpack to more than 512 MiB. Entries are first unpacked into a fresh folder beside the
// files they replace (".RODoviVore-XXXXXX" inside the target folder, same file system) and
// checked (size and CRC); only when every entry is complete is each file moved over its
// namesake with a rename, so a program that has the old file open or mapped keeps it intact and
// a failure leaves the old files as they were. A file takes the modification time of its entry
// and its permission bits (without set-id bits; 0644 when the archive records none). The time
// is the entry's universal time where the archive records one (the extended time stamp that
// Unix archivers write, or the NTFS times), so that it compares with the stamp whatever the
// time zones of the archiver and of this computer; an entry with its DOS time alone is read in
// this computer's local time. A path in
// the folder that is a symbolic link or a file where a folder is needed fails the unpacking.
// `count` receives the number of files unpacked.
//
// `error` is the caller's buffer of 256 bytes: the text written there is cut to fit and always
// ends with a zero byte; a null `error` or a null out-integer is allowed.
//
// The library stays in memory once loaded (libcurl and its TLS libraries are not safe to unload);
// the entries may be called from several threads.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define RODOVIVORE_EXPORT __attribute__((visibility("default")))

// The size of the error buffer the caller hands over.
#define RODOVIVORE_ERROR_SIZE 256

typedef int (*CompareFileToDownEntry)(const char* stamp, const char* localFile);
typedef int (*RODoviVoreFileExEntry)(int mode, const char* text, const char* vendor,
                                     const char* timeout, const char* remote, const char* local,
                                     int* size, char* error, int* code, int reserved);
typedef int (*UnZipFilesOrDirEntry)(const char* archive, const char* folder, char* error,
                                    int* count);

RODOVIVORE_EXPORT int CompareFileToDown(const char* stamp, const char* localFile);
RODOVIVORE_EXPORT int RODoviVoreFileEx(int mode, const char* text, const char* vendor,
                                       const char* timeout, const char* remote, const char* local,
                                       int* size, char* error, int* code, int reserved);
RODOVIVORE_EXPORT int UnZipFilesOrDir(const char* archive, const char* folder, char* error,
                                      int* count);

#ifdef __cplusplus
}
#endif
