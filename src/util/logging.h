// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UTIL_LOGGING_H
#define VESTRALON_UTIL_LOGGING_H

// The process-wide log: debug.log in the network's data directory, or
// standard output with -printtoconsole.
//
// Texts logged before the file is opened are held in memory, each with the
// timestamp it got when it was logged, and are written first, in order, when
// OpenDebugLog opens the file. They stay held (and the memory they take
// grows) for as long as no file opens. The file is unbuffered, so a line
// that was logged is never lost to a crash.

#include <util/strformat.h>

#include <atomic>
#include <exception>
#include <string>

// Output switches. Start-up sets them from the options before it opens the
// log file; after that they are only read. Plain booleans: they are written
// while no other thread runs.
extern bool fPrintToConsole;  // -printtoconsole: standard output instead of the file
extern bool fPrintToDebugLog; // write to the file (when console output is off)
extern bool fLogTimestamps;   // -logtimestamps: timestamp at the start of each line
extern bool fLogTimeMicros;   // -logtimemicros: six digits of microseconds in it
extern bool fLogIPs;          // -logips: read by the peer code, not by the writer
extern bool fDebug;           // -debug given (and not switched off): categories possible

// Set (from any thread, or a signal handler) to make the writer reopen the
// log file before its next write, so a rotated debug.log is followed.
extern std::atomic<bool> fReopenDebugLog;

// The category names the program's messages use, for the help text of
// -debug. Categories are plain lower-case names; LogAcceptCategory does not
// restrict them to this list.
constexpr const char* LOG_CATEGORIES[] = {
    "addrman", "bench", "cmpctblock", "coindb", "db", "estimatefee", "http",
    "libevent", "mempool", "mempoolrej", "net", "proxy", "prune", "qt", "rand",
    "reindex", "rpc", "selectcoins", "tor", "zmq",
};

// Writes `text` to the console or the log file, or holds it until the file
// is open. With timestamps on, a text that starts a new line (the previous
// text ended with '\n') is prefixed with "YYYY-MM-DD HH:MM:SS " in UTC
// (".uuuuuu" before the space with fLogTimeMicros), taken from the log clock
// GetLogTimeMicros. Returns the number of bytes written or held; 0 when no
// output is on.
int LogPrintStr(const std::string& text);

namespace logging_detail {
bool AcceptCategorySet(const char* category);
} // namespace logging_detail

// Whether a message of `category` is to be written. A null category is
// always accepted. While fDebug is off this is a single branch. Otherwise
// the calling thread's category set is consulted: the values of -debug,
// read once per thread on its first check (later option changes do not reach
// it), without a lock. A bare -debug ("") or -debug=1 accepts everything;
// names are compared exactly.
inline bool LogAcceptCategory(const char* category)
{
    if (category == nullptr) return true;
    if (!fDebug) return false;
    return logging_detail::AcceptCategorySet(category);
}

// LogPrintf(format, args...): formats with strprintf and writes the text.
// LogPrint(category, format, args...): the same, only when the category is
// accepted; the arguments are not even evaluated otherwise. Both yield the
// count of LogPrintStr (0 for a rejected category). A format that does not
// match its arguments throws strformat_error before anything is written.
#define LogPrintf(...) LogPrintStr(strprintf(__VA_ARGS__))
#define LogPrint(category, ...) (LogAcceptCategory(category) ? LogPrintStr(strprintf(__VA_ARGS__)) : 0)

// Logs "ERROR: " + message + "\n" (no category check) and returns false, so
// that a failing function can `return error("%s: ...", __func__, ...)`.
// A format mismatch throws strformat_error to the caller.
template <typename... Args>
bool error(const char* format, const Args&... args)
{
    LogPrintStr("ERROR: " + strprintf(format, args...) + "\n");
    return false;
}

// Writes a framed report of a caught exception (null for an exception of
// unknown kind) with the executable's path and `threadName`, to the log and
// to standard error, and returns, so the caller decides whether to go on.
void PrintExceptionContinue(const std::exception* exception, const char* threadName);

// Opens the log file `path` for appending (creating it), makes it
// unbuffered, writes the held texts to it in the order they were logged, and
// returns true. The caller resolves the path (the network data directory's
// "debug.log") before calling, so no data-directory lock is taken under the
// log lock.
//
// An empty or relative path is refused (the log never lands in the working
// directory), and so is a file that cannot be opened: false is returned,
// nothing is created, and the held texts, with all later ones, stay held
// until a later call opens a file. Once a file is open, another call is a
// broken invariant and aborts.
bool OpenDebugLog(const std::string& path);

#endif // VESTRALON_UTIL_LOGGING_H
