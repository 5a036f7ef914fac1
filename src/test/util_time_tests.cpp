// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/python.h>
#include <util/sync.h>
#include <util/time.h>
#include <util/timedata.h>

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

int64_t RealSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Far beyond any scheduling delay, far below the sleeps it bounds.
constexpr int64_t PROMPT_MS = 30000;

// Sets TZ, LC_ALL and the global C++ locale for the life of the object.
class ForeignTimeZoneAndLocale
{
public:
    // Groups digits by threes with a dot, so any formatting that went through
    // the global C++ locale would show up as "2.024".
    struct DottedNumbers : std::numpunct<char> {
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    ForeignTimeZoneAndLocale(const char* tz, const char* lc)
    {
        Save("TZ", m_tz, m_had_tz);
        Save("LC_ALL", m_lc, m_had_lc);
        setenv("TZ", tz, 1);
        setenv("LC_ALL", lc, 1);
        tzset();
        m_c_locale = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, ""); // may fail when the locale is not installed
        m_global = std::locale::global(std::locale(std::locale::classic(), new DottedNumbers));
    }
    ~ForeignTimeZoneAndLocale()
    {
        std::locale::global(m_global);
        std::setlocale(LC_ALL, m_c_locale.c_str());
        Restore("TZ", m_tz, m_had_tz);
        Restore("LC_ALL", m_lc, m_had_lc);
        tzset();
    }

private:
    static void Save(const char* name, std::string& value, bool& had)
    {
        const char* v = std::getenv(name);
        had = v != nullptr;
        if (had) value = v;
    }
    static void Restore(const char* name, const std::string& value, bool had)
    {
        if (had) {
            setenv(name, value.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::string m_tz, m_lc, m_c_locale;
    bool m_had_tz = false, m_had_lc = false;
    std::locale m_global;
};

} // namespace

TEST(UtilTime, MockTimeFreezesOnlyTheNodeClock)
{
    SetMockTime(1000000000);
    EXPECT_EQ(GetTime(), 1000000000);
    EXPECT_EQ(GetAdjustedTime(), 1000000000);
    EXPECT_EQ(GetLogTimeMicros(), 1000000000000000LL);
    // The real clocks keep following the system clock.
    const int64_t now = RealSeconds();
    EXPECT_NEAR(GetTimeMillis() / 1000, now, 60);
    EXPECT_NEAR(GetTimeMicros() / 1000000, now, 60);
    EXPECT_NEAR(GetSystemTimeInSeconds(), now, 60);

    SetMockTime(0);
    EXPECT_NEAR(GetTime(), RealSeconds(), 60);
    EXPECT_NEAR(GetLogTimeMicros() / 1000000, RealSeconds(), 60);
}

// The harnesses' freeze of the fine clocks leaves the node clock and the
// system time in seconds alone.
TEST(UtilTime, MockMicrosFreezesOnlyTheFineClocks)
{
    SetMockTimeMicros(1700000000123456LL);
    EXPECT_EQ(GetTimeMicros(), 1700000000123456LL);
    EXPECT_EQ(GetTimeMillis(), 1700000000123LL);
    const int64_t now = RealSeconds();
    EXPECT_NEAR(GetTime(), now, 60);
    EXPECT_NEAR(GetSystemTimeInSeconds(), now, 60);

    SetMockTimeMicros(0);
    EXPECT_NEAR(GetTimeMicros() / 1000000, RealSeconds(), 60);
    EXPECT_NEAR(GetTimeMillis() / 1000, RealSeconds(), 60);
}

TEST(UtilTime, RealClocksAgree)
{
    // Each coarser reading lies between two finer readings around it.
    const int64_t micros1 = GetTimeMicros();
    const int64_t millis = GetTimeMillis();
    const int64_t seconds = GetSystemTimeInSeconds();
    const int64_t micros2 = GetTimeMicros();
    EXPECT_LE(micros1 / 1000, millis);
    EXPECT_LE(millis, micros2 / 1000);
    EXPECT_LE(micros1 / 1000000, seconds);
    EXPECT_LE(seconds, micros2 / 1000000);
    EXPECT_GT(micros1, 0);
}

TEST(UtilTime, AdjustedTimeAddsPeerOffset)
{
    SetMockTime(1700000000);
    {
        LOCK(cs_nTimeOffset);
        nTimeOffset = -70;
    }
    EXPECT_EQ(GetTimeOffset(), -70);
    EXPECT_EQ(GetAdjustedTime(), GetTime() - 70);
    EXPECT_EQ(GetAdjustedTime(), 1700000000 - 70);
    {
        LOCK(cs_nTimeOffset);
        nTimeOffset = 0;
    }
    SetMockTime(0);
}

TEST(UtilTime, MilliSleep)
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    MilliSleep(0);
    MilliSleep(-5);
    MilliSleep(std::numeric_limits<int64_t>::min());
    MilliSleep(20);
    const auto elapsed = steady_clock::now() - start;
    EXPECT_GE(elapsed, milliseconds(20));
    EXPECT_LT(elapsed, milliseconds(PROMPT_MS));
}

TEST(UtilTime, MilliSleepIsAnInterruptionPoint)
{
    // The longest sleep the type allows is still a sleep, not an overflow.
    for (int64_t ms : {int64_t{600000}, std::numeric_limits<int64_t>::max()}) {
        bool interrupted = false;
        int64_t elapsed = 0;
        boost::thread t([&] {
            const int64_t start = GetTimeMillis();
            try {
                MilliSleep(ms);
            } catch (const boost::thread_interrupted&) {
                interrupted = true;
            }
            elapsed = GetTimeMillis() - start;
        });
        boost::this_thread::sleep_for(boost::chrono::milliseconds(50)); // let it start sleeping
        t.interrupt();
        t.join();
        EXPECT_TRUE(interrupted) << ms;
        EXPECT_LT(elapsed, PROMPT_MS) << ms;
    }
}

TEST(UtilTime, DateTimeStrFormatKnownAnswers)
{
    struct Case {
        const char* format;
        int64_t seconds;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"%Y-%m-%d %H:%M:%S", 0, "1970-01-01 00:00:00"},
        {"%Y-%m-%dT%H:%M:%SZ", 1705940498, "2024-01-22T16:21:38Z"},
        {"%Y-%m-%d", 1705940498, "2024-01-22"},
        {"%H:%M:%S", 86399, "23:59:59"},
        {"%Y-%m-%d %H:%M:%S", -1, "1969-12-31 23:59:59"},
        {"%Y-%m-%d %H:%M:%S", 4294967295LL, "2106-02-07 06:28:15"},
        {"%Y-%m-%d %H:%M:%S", 951782400, "2000-02-29 00:00:00"},
        {"time %% %Y!", 0, "time % 1970!"},
        {"", 1705940498, ""},
        // Past the years 1400..9999 the text still follows the UTC calendar.
        {"%Y-%m-%dT%H:%M:%SZ", 253402300799LL, "9999-12-31T23:59:59Z"},
        {"%Y-%m-%dT%H:%M:%SZ", 253402300800LL, "10000-01-01T00:00:00Z"},
        {"%Y-%m-%d", -17987443201LL, "1399-12-31"},
        // Too far off for any calendar: empty, and no exception.
        {"%Y-%m-%d", std::numeric_limits<int64_t>::max(), ""},
        {"%Y-%m-%d", std::numeric_limits<int64_t>::min(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTimeStrFormat(c.format, c.seconds), c.expected) << c.format << " " << c.seconds;
    }
}

TEST(UtilTime, DateTimeStrFormatMatchesPythonInAnyZoneAndLocale)
{
    const std::vector<const char*> formats = {"%Y-%m-%d %H:%M:%S", "%Y-%m-%d", "%H:%M:%S", "%Y-%m-%dT%H:%M:%SZ"};
    const std::vector<int64_t> times = {
        0, 1, 59, 3600, 86400, 951782400, 1231006505, 1317972665, 1705940498, 2147483647, 2147483648LL,
        4102444800LL, 4294967295LL, -1, -86401, -2208988800LL, -17987443200LL, -62135596800LL, 253402300799LL};
    std::string input;
    for (int64_t t : times) {
        for (const char* f : formats) input += std::to_string(t) + "\t" + f + "\n";
    }
    const std::vector<std::string> expected = SplitLines(RunPython("time_strftime.py", input));
    ASSERT_EQ(expected.size(), times.size() * formats.size());

    // Zones far from UTC (written as POSIX rules, so no zone files are needed)
    // and locales whose numbers and dates look different from the C locale's.
    const std::vector<std::pair<const char*, const char*>> settings = {
        {"UTC0", "C"}, {"XYZ-14", "de_DE.UTF-8"}, {"NST+3:30NDT", "fr_FR.UTF-8"}, {"EST5EDT,M3.2.0,M11.1.0", "ar_EG.UTF-8"}};
    for (const auto& setting : settings) {
        ForeignTimeZoneAndLocale env(setting.first, setting.second);
        std::ostringstream probe; // the foreign global locale is in force
        probe << 2024;
        ASSERT_EQ(probe.str(), "2.024");
        size_t i = 0;
        for (int64_t t : times) {
            for (const char* f : formats) {
                EXPECT_EQ(DateTimeStrFormat(f, t), expected[i]) << setting.first << " " << f << " " << t;
                i++;
            }
        }
    }
}
