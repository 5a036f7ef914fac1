// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_LOGCAPTURE_H
#define VESTRALON_TEST_HELPERS_LOGCAPTURE_H

#include <functional>
#include <string>

// Sends the log to standard output without timestamps for its lifetime and
// restores the previous switches afterwards. The switches are plain
// booleans that node threads read without a lock, so a test that captures
// the log while such threads run makes one of these before it starts them
// and lets it go after they have stopped. Only a switch that differs is
// written, so that a nested one (or CaptureLog inside it) writes nothing.
class ScopedConsoleLog
{
public:
    ScopedConsoleLog();
    ~ScopedConsoleLog();
    ScopedConsoleLog(const ScopedConsoleLog&) = delete;
    ScopedConsoleLog& operator=(const ScopedConsoleLog&) = delete;

private:
    const bool fOldConsole;
    const bool fOldTimestamps;
};

// Runs f with the log sent to standard output without timestamps and
// returns what was logged; the log switches are restored afterwards. When
// node threads run around the call, a ScopedConsoleLog must already be in
// place (see above); threads f starts and stops itself need none.
std::string CaptureLog(const std::function<void()>& f);

// Inside CaptureLog's f: what has been logged so far (every line is flushed
// as it is written), for a test that must wait for a line a node thread
// logs after the event the test can see.
std::string CapturedLogSoFar();

#endif // VESTRALON_TEST_HELPERS_LOGCAPTURE_H
