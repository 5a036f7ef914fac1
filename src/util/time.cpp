// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/time.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <cassert>
#include <chrono>
#include <clocale>
#include <ctime>
#include <locale>
#include <sstream>

#include <locale.h>

namespace {

// Written only during start-up and by the regression-test command that sets
// it; read from every thread, so every access is one whole 64-bit value.
std::atomic<int64_t> nMockTime(0);
std::atomic<int64_t> nMockTimeMicros(0); // only harnesses and tests set it

int64_t SystemMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Boost's calendar covers the years 1400 to 9999.
constexpr int64_t BOOST_MIN_TIME = -17987443200LL;  // 1400-01-01 00:00:00
constexpr int64_t BOOST_MAX_TIME = 253402300799LL;  // 9999-12-31 23:59:59

// Outside Boost's calendar: the C library's proleptic Gregorian UTC breakdown,
// formatted in the C locale.
std::string FormatWithCLibrary(const char* pszFormat, int64_t nTime)
{
    const std::time_t t = static_cast<std::time_t>(nTime);
    std::tm tm_utc{};
    if (gmtime_r(&t, &tm_utc) == nullptr) return std::string();
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (c_locale == static_cast<locale_t>(0)) return std::string();
    char buf[512];
    const size_t n = strftime_l(buf, sizeof(buf), pszFormat, &tm_utc, c_locale);
    return std::string(buf, n);
}

} // namespace

int64_t GetTime()
{
    const int64_t mocktime = nMockTime.load(std::memory_order_relaxed);
    if (mocktime) return mocktime;
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    assert(now > 0);
    return now;
}

void SetMockTime(int64_t nMockTimeIn)
{
    nMockTime.store(nMockTimeIn, std::memory_order_relaxed);
}

void SetMockTimeMicros(int64_t nMockTimeMicrosIn)
{
    nMockTimeMicros.store(nMockTimeMicrosIn, std::memory_order_relaxed);
}

int64_t GetTimeMillis()
{
    const int64_t now = GetTimeMicros() / 1000;
    assert(now > 0);
    return now;
}

int64_t GetTimeMicros()
{
    const int64_t mocktime = nMockTimeMicros.load(std::memory_order_relaxed);
    const int64_t now = mocktime ? mocktime : SystemMicros();
    assert(now > 0);
    return now;
}

int64_t GetSystemTimeInSeconds()
{
    const int64_t now = SystemMicros();
    assert(now > 0);
    return now / 1000000;
}

int64_t GetLogTimeMicros()
{
    const int64_t mocktime = nMockTime.load(std::memory_order_relaxed);
    if (mocktime) return mocktime * 1000000;
    return GetTimeMicros();
}

void MilliSleep(int64_t n)
{
    // The thread library turns the duration into nanoseconds and adds it to
    // the clock, which overflows for sleeps of centuries (and then fails with
    // an exception); sleep in slices of a year instead.
    constexpr int64_t MAX_SLICE_MS = 365LL * 24 * 60 * 60 * 1000;
    while (n > 0) {
        const int64_t slice = n < MAX_SLICE_MS ? n : MAX_SLICE_MS;
        boost::this_thread::sleep_for(boost::chrono::milliseconds(slice));
        n -= slice;
    }
}

std::string DateTimeStrFormat(const char* pszFormat, int64_t nTime)
{
    if (nTime < BOOST_MIN_TIME || nTime > BOOST_MAX_TIME) return FormatWithCLibrary(pszFormat, nTime);

    // The stream gets a locale of its own derived from the classic one, so
    // neither the global C++ locale nor the C locale the user set can change
    // the layout or the digits.
    static const std::locale classic(std::locale::classic());
    std::locale loc(classic, new boost::posix_time::time_facet(pszFormat));
    std::ostringstream ss;
    ss.imbue(loc);
    ss << boost::posix_time::from_time_t(static_cast<std::time_t>(nTime));
    return ss.str();
}
