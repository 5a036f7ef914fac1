// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include "random.h"

#include "compat/randomness.h"
#include "compat/sanity.h"
#include "test/helpers/python.h"
#include "util/args.h"
#include "util/logging.h"
#include "util/time.h"

#include "test/helpers/logcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

TEST(FastRandomContext, DeterministicSeedGivesKnownOutputs)
{
    FastRandomContext ctx(true);
    EXPECT_EQ(ctx.Rz, 11u);
    EXPECT_EQ(ctx.Rw, 11u);
    EXPECT_EQ(ctx.NextRand32(), 91632771u);
    EXPECT_EQ(ctx.NextRand32(), 1889679809u);
    EXPECT_EQ(ctx.NextRand32(), 3842137544u);
}

TEST(FastRandomContext, MatchesPythonReference)
{
    // Seeds around the edges of the 16-bit halves, the recurrences' fixed
    // points' neighbours and random seeds.
    std::vector<std::pair<uint32_t, uint32_t>> seeds = {
        {11, 11}, {1, 1}, {0xffffffff, 0xffffffff}, {0x9068fffe, 0x464ffffe}, {0x00010000, 0xffff0000}, {0x0000ffff, 0x00000001},
    };
    for (int i = 0; i < 4; ++i) {
        FastRandomContext random_seeded;
        seeds.emplace_back(random_seeded.Rz, random_seeded.Rw);
    }
    const int count = 2000;
    std::string input;
    for (const auto& s : seeds) input += std::to_string(s.first) + " " + std::to_string(s.second) + " " + std::to_string(count) + "\n";
    const std::vector<std::string> lines = SplitLines(RunPython("rand_fastrandom.py", input));
    ASSERT_EQ(lines.size(), seeds.size());
    for (size_t i = 0; i < seeds.size(); ++i) {
        FastRandomContext ctx(true);
        ctx.Rz = seeds[i].first;
        ctx.Rw = seeds[i].second;
        std::ostringstream ours;
        for (int j = 0; j < count; ++j) ours << (j ? " " : "") << ctx.NextRand32();
        EXPECT_EQ(ours.str(), lines[i]) << "seed " << seeds[i].first << " " << seeds[i].second;
    }
}

TEST(FastRandomContext, RandomSeedsDiffer)
{
    FastRandomContext a, b;
    EXPECT_FALSE(a.Rz == b.Rz && a.Rw == b.Rw);
    EXPECT_NE(a.Rz, 0u);
    EXPECT_NE(a.Rw, 0u);
}

TEST(Random, GetRandStaysBelowItsBound)
{
    EXPECT_EQ(GetRand(0), 0u);
    EXPECT_EQ(GetRandInt(0), 0);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(GetRand(1), 0u);
        EXPECT_EQ(GetRandInt(1), 0);
        EXPECT_LT(GetRand(UINT64_MAX), UINT64_MAX);
    }
    // Small bounds: every value below the bound turns up, the bound never.
    for (uint64_t bound : {2, 3, 7, 10}) {
        std::set<uint64_t> seen;
        std::set<int> seen_int;
        for (int i = 0; i < 1000; ++i) {
            const uint64_t r = GetRand(bound);
            ASSERT_LT(r, bound);
            seen.insert(r);
            const int ri = GetRandInt(static_cast<int>(bound));
            ASSERT_GE(ri, 0);
            ASSERT_LT(ri, static_cast<int>(bound));
            seen_int.insert(ri);
        }
        EXPECT_EQ(seen.size(), bound);
        EXPECT_EQ(seen_int.size(), bound);
    }
    // A bound just above half the range rejects nearly half the draws; the
    // results still cover both halves of [0, bound).
    const uint64_t big = (UINT64_MAX / 2) + 2;
    bool low = false, high = false;
    for (int i = 0; i < 200; ++i) {
        const uint64_t r = GetRand(big);
        ASSERT_LT(r, big);
        (r < big / 2 ? low : high) = true;
    }
    EXPECT_TRUE(low && high);
}

TEST(Random, BytesAndHashesAreFresh)
{
    unsigned char a[32] = {}, b[32] = {};
    GetRandBytes(a, sizeof(a));
    GetRandBytes(b, sizeof(b));
    EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
    EXPECT_NE(GetRandHash(), GetRandHash());
}

TEST(Random, StrongRandBytesCount)
{
    unsigned char buf[40];
    std::memset(buf, 0xa5, sizeof(buf));
    GetStrongRandBytes(buf, 0); // runs the seeding, copies nothing
    for (unsigned char c : buf) ASSERT_EQ(c, 0xa5);

    unsigned char first[32], second[32];
    GetStrongRandBytes(first, 32);
    GetStrongRandBytes(second, 32);
    EXPECT_NE(std::memcmp(first, second, 32), 0);

    std::memset(buf, 0xa5, sizeof(buf));
    GetStrongRandBytes(buf, 8); // the wallet's salt: exactly 8 bytes written
    for (size_t i = 8; i < sizeof(buf); ++i) ASSERT_EQ(buf[i], 0xa5);
}

TEST(RandomDeathTest, StrongRandBytesRejectsMoreThan32)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsigned char buf[33];
    EXPECT_DEATH(GetStrongRandBytes(buf, 33), "num <= 32");
    EXPECT_DEATH(GetRandInt(-1), "nMax >= 0");
}

namespace {

std::atomic<int> g_perfmon_reads{0};
int g_perfmon_answer = 0;

int FakePerformanceData(std::vector<unsigned char>& data, size_t max_size)
{
    ++g_perfmon_reads;
    data.assign(std::min<size_t>(1234, max_size), 0x5a);
    return g_perfmon_answer;
}

} // namespace

TEST(Random, PerformanceCountersAreReadAtMostEvery600Seconds)
{
    // Category messages need -debug=rand, read once per thread: run in a thread
    // of its own so that the category set is built from these options.
    const char* argv[] = {"vestralon", "-debug=rand"};
    ParseParameters(2, argv);
    const bool debug = fDebug;
    fDebug = true;
    SetPerformanceDataSourceForTesting(&FakePerformanceData);
    // Far past any real reading the process has made so far.
    const int64_t t0 = GetSystemTimeInSeconds() + 100000000;
    unsigned char buf[32];

    std::string log = CaptureLog([&] {
        std::thread([&] {
            SetMockTime(t0);
            GetStrongRandBytes(buf, 32);
            EXPECT_EQ(g_perfmon_reads, 1);
            GetStrongRandBytes(buf, 32);
            SetMockTime(t0 + 599);
            GetStrongRandBytes(buf, 32);
            EXPECT_EQ(g_perfmon_reads, 1);
            SetMockTime(t0 + 600);
            GetStrongRandBytes(buf, 16);
            EXPECT_EQ(g_perfmon_reads, 2);
        }).join();
    });
    EXPECT_EQ(log, "RandAddSeedPerfmon: 1234 bytes\nRandAddSeedPerfmon: 1234 bytes\n");

    // A failing read is not fatal; only the first failure is logged.
    g_perfmon_answer = 234;
    log = CaptureLog([&] {
        SetMockTime(t0 + 1200);
        GetStrongRandBytes(buf, 32);
        SetMockTime(t0 + 1800);
        GetStrongRandBytes(buf, 32);
    });
    EXPECT_EQ(g_perfmon_reads, 4);
    EXPECT_EQ(log, "RandAddSeedPerfmon: Warning: reading the system performance counters failed with code 234\n");

    g_perfmon_answer = 0;
    SetPerformanceDataSourceForTesting(nullptr);
    SetMockTime(0);
    fDebug = debug;
    ParseParameters(1, argv);
}

TEST(Random, ConcurrentStrongRequestsReadCountersOnce)
{
    SetPerformanceDataSourceForTesting(&FakePerformanceData);
    g_perfmon_reads = 0;
    SetMockTime(GetSystemTimeInSeconds() + 200000000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            unsigned char buf[32];
            for (int i = 0; i < 20; ++i) GetStrongRandBytes(buf, 32);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(g_perfmon_reads, 1);
    SetPerformanceDataSourceForTesting(nullptr);
    SetMockTime(0);
}

TEST(SystemRandomness, SourcesWork)
{
    unsigned char a[64] = {}, b[64] = {};
    ASSERT_TRUE(GetSystemRandom(a, sizeof(a)));
    ASSERT_TRUE(GetSystemRandom(b, sizeof(b)));
    EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
    ASSERT_TRUE(GetSystemRandom(a, 0));

    EXPECT_NE(GetPerformanceCounter(), GetPerformanceCounter() - 1);
    const int64_t c1 = GetPerformanceCounter();
    EXPECT_GE(GetPerformanceCounter(), c1);

    std::vector<unsigned char> data;
    ASSERT_EQ(GetSystemPerformanceData(data, 10000000), 0);
    EXPECT_GT(data.size(), 1000u);
    ASSERT_EQ(GetSystemPerformanceData(data, 100), 0);
    EXPECT_EQ(data.size(), 100u);
}

TEST(Sanity, RuntimeLibrariesPass)
{
    EXPECT_TRUE(glibc_sanity_test());
    EXPECT_TRUE(glibcxx_sanity_test());
    EXPECT_TRUE(sanity_test_range_fmt());
    const char src[] = "copied";
    char dst[sizeof(src)] = {};
    EXPECT_EQ(memcpy_int(dst, src, sizeof(src)), dst);
    EXPECT_STREQ(dst, "copied");
}
