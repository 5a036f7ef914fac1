// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UTIL_TIME_H
#define VESTRALON_UTIL_TIME_H

// Every clock reading of the node goes through these functions. All times are
// signed 64-bit counts from 1970-01-01 00:00:00 UTC. GetTime is the node's own
// time and can be frozen with SetMockTime (regression tests, -mocktime); the
// millisecond and microsecond clocks are real (only a fuzz harness or a test
// freezes them, with SetMockTimeMicros; the node never does). A system
// clock at or before the epoch is a fatal internal error (assertion): the node
// does not run without a clock after 1970.
//
// Every function may be called from any thread.

#include <cstdint>
#include <string>

// Seconds: the mock time when one is set, otherwise the system clock.
int64_t GetTime();
// Sets the mock time in seconds; 0 returns to the real clock.
void SetMockTime(int64_t nMockTimeIn);
// The real UTC clock in milliseconds (truncated from microseconds).
int64_t GetTimeMillis();
// The real UTC clock in microseconds.
int64_t GetTimeMicros();
// For fuzz harnesses and tests: GetTimeMillis and GetTimeMicros read
// nMockTimeMicrosIn from now on (0: the real clock again). Whatever waits for
// those clocks to move must not run meanwhile.
void SetMockTimeMicros(int64_t nMockTimeMicrosIn);
// GetTimeMicros() / 1,000,000, truncated; never mocked.
int64_t GetSystemTimeInSeconds();
// The clock of the log's timestamps: the mock time in microseconds when one is
// set, otherwise GetTimeMicros().
int64_t GetLogTimeMicros();

// Sleeps until the system clock has advanced n milliseconds; returns at once
// for n <= 0. The sleep is an interruption point of the Boost thread library:
// a Boost thread interrupted while sleeping leaves by boost::thread_interrupted.
void MilliSleep(int64_t n);

// `nTime` (seconds) as UTC text laid out by the strftime directives of
// `pszFormat` (%Y %m %d %H %M %S ...; other characters are copied). The result
// does not depend on the process time zone or locale; digits are ASCII. Times
// whose year lies outside 1400..9999 are still written with the C library's
// UTC rules; a time too far off for any calendar gives the empty string.
std::string DateTimeStrFormat(const char* pszFormat, int64_t nTime);

#endif // VESTRALON_UTIL_TIME_H
