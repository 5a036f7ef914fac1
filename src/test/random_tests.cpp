// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/random.h>

#include <compat/randomness.h>
#include <compat/sanity.h>
#include <test/helpers/python.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/time.h>

#include <test/helpers/logcapture.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>

// The scripted generator below replaces OpenSSL's with RAND_set_rand_method,
// which OpenSSL 3 keeps (deprecated) for exactly this kind of substitution.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rand.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// These tests check the random number functions in two ways. The first group runs on real entropy
// and can check only properties: bounds, freshness, the number of bytes written and how often the
// performance counters are read. The second group feeds known bytes in place of OpenSSL's
// generator, the kernel's source and the counters, so that exact results can be compared. Python
// helpers supply the reference output for the fast generator and for SHA-512. The replaced
// sources, the mock time and the options belong to the whole process, so each test that changes
// them puts them back at its end.
TEST(FastRandomContext, DeterministicSeedGivesKnownOutputs)
{
    FastRandomContext ctx(true);
    EXPECT_EQ(ctx.Rz, 11u);
    EXPECT_EQ(ctx.Rw, 11u);
    // With Rz = Rw = 11 the first step gives Rz = 36969 * 11 = 406659 and Rw = 18000 * 11 =
    // 198000; (Rw << 16) + Rz modulo 2^32 is 91632771.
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
    // Must stop the test here on a mismatch, because the loop below indexes lines by seed number.
    ASSERT_EQ(lines.size(), seeds.size());
    for (size_t i = 0; i < seeds.size(); ++i) {
        // The deterministic constructor is only a cheap start; both state words are overwritten
        // with the seed under test.
        FastRandomContext ctx(true);
        ctx.Rz = seeds[i].first;
        ctx.Rw = seeds[i].second;
        std::ostringstream ours;
        // Spaces go between the numbers and not after the last one, so the whole sequence can be
        // compared with Python's line as one string.
        for (int j = 0; j < count; ++j) ours << (j ? " " : "") << ctx.NextRand32();
        EXPECT_EQ(ours.str(), lines[i]) << "seed " << seeds[i].first << " " << seeds[i].second;
    }
}

TEST(FastRandomContext, RandomSeedsDiffer)
{
    FastRandomContext a, b;
    // A single equal word would be a 1 in 2^32 coincidence, so only both words matching counts as
    // a failure.
    EXPECT_FALSE(a.Rz == b.Rz && a.Rw == b.Rw);
    EXPECT_NE(a.Rz, 0u);
    EXPECT_NE(a.Rw, 0u);
}

TEST(Random, GetRandStaysBelowItsBound)
{
    // No value lies below 0, so bound 0 is a special case that yields 0.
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
        // For the largest bound, 10, the chance that 1000 draws miss some value is about 10 *
        // 0.9^1000, or 10^-45.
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
    // The bound is 2^63 - 1 + 2 = 2^63 + 1. Only one multiple of it fits in 64 bits, so draws from
    // the bound upwards are thrown away.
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
    // Both arrays start as zeros, so a call that wrote nothing would fail here too.
    EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
    EXPECT_NE(GetRandHash(), GetRandHash());
}

TEST(Random, StrongRandBytesCount)
{
    unsigned char buf[40];
    // The marker value shows stray writes: any byte outside the requested count must still hold
    // 0xa5 afterwards.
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
    // The threadsafe style runs the test binary afresh for the dying process instead of carrying
    // on from a bare fork, which matters once threads have been used.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The buffer really has room for 33 bytes, so it is the limit on the count that stops the
    // call, not an overrun.
    unsigned char buf[33];
    EXPECT_DEATH(GetStrongRandBytes(buf, 33), "num <= 32");
    EXPECT_DEATH(GetRandInt(-1), "nMax >= 0");
}

namespace {

// Atomic because the concurrency test may call the fake source from several threads.
std::atomic<int> g_perfmon_reads{0};
int g_perfmon_answer = 0;

// Stands in for the system's counters: it counts the call, fills in up to 1234 bytes and returns
// g_perfmon_answer, where 0 means success and anything else is the error code that gets logged.
int FakePerformanceData(std::vector<unsigned char>& data, size_t max_size)
{
    ++g_perfmon_reads;
    data.assign(std::min<size_t>(1234, max_size), 0x5a);
    return g_perfmon_answer;
}

// A mock time far past every performance-counter read this process has made,
// whatever order the tests run in.
int64_t TimeAfterEveryRead()
{
    // Each call moves on by 100 million seconds, over three years, so the next test starts far
    // beyond the 1800 seconds that the longest one uses after its own start.
    static int64_t next = GetSystemTimeInSeconds();
    next += 100000000;
    return next;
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
    const int64_t t0 = TimeAfterEveryRead();
    g_perfmon_reads = 0;
    unsigned char buf[32];

    std::string log = CaptureLog([&] {
        std::thread([&] {
            SetMockTime(t0);
            GetStrongRandBytes(buf, 32);
            EXPECT_EQ(g_perfmon_reads, 1);
            GetStrongRandBytes(buf, 32);
            // 599 seconds after the read at t0 is still too early; at exactly 600 the next read is
            // due.
            SetMockTime(t0 + 599);
            GetStrongRandBytes(buf, 32);
            EXPECT_EQ(g_perfmon_reads, 1);
            SetMockTime(t0 + 600);
            GetStrongRandBytes(buf, 16);
            EXPECT_EQ(g_perfmon_reads, 2);
        }).join();
    });
    // Four requests leave two log lines, one for each read, with the size the fake source
    // delivered.
    EXPECT_EQ(log, "RandAddSeedPerfmon: 1234 bytes\nRandAddSeedPerfmon: 1234 bytes\n");

    // A failing read is not fatal; only the first failure is logged.
    g_perfmon_answer = 234;
    // Both times lie 600 seconds after the previous read, so each request tries again, even after
    // a failure. That brings the count from 2 to 4.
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
    // An argument count of 1 covers the program name alone and leaves -debug=rand out.
    ParseParameters(1, argv);
}

TEST(Random, ConcurrentStrongRequestsReadCountersOnce)
{
    SetPerformanceDataSourceForTesting(&FakePerformanceData);
    g_perfmon_reads = 0;
    // Set before any thread starts, so that a read is due and all 160 requests see the same time.
    SetMockTime(TimeAfterEveryRead());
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
    // Stored in a statement of its own so that the order of the two reads is fixed; equal values
    // are allowed.
    const int64_t c1 = GetPerformanceCounter();
    EXPECT_GE(GetPerformanceCounter(), c1);

    std::vector<unsigned char> data;
    ASSERT_EQ(GetSystemPerformanceData(data, 10000000), 0);
    EXPECT_GT(data.size(), 1000u);
    // The vector still holds the larger result from before, so a size of exactly 100 shows that
    // the limit cuts the data and that old contents are replaced.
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
    // The size is 7, six letters and the terminating zero, which the string comparison below
    // relies on.
    EXPECT_EQ(memcpy_int(dst, src, sizeof(src)), dst);
    EXPECT_STREQ(dst, "copied");
}

namespace {

// OpenSSL's generator replaced by a script: RAND_bytes hands out the given
// bytes in order, RAND_add and RAND_seed are accepted and ignored. Running
// out of script fails the test (and yields zero bytes). One at a time, on
// the test's own thread.
class ScriptedOpenSSLRandom
{
public:
    // The script and the counter are static because OpenSSL calls plain functions that carry no
    // object pointer. The previous method must be fetched before the new one is set, or the
    // destructor could not restore it.
    explicit ScriptedOpenSSLRandom(const std::vector<unsigned char>& script)
    {
        Script().assign(script.begin(), script.end());
        Consumed() = 0;
        m_previous = RAND_get_rand_method();
        // Static because OpenSSL keeps the pointer. Bytes serves both the strong and the
        // pseudo-random entry, and there is no cleanup function.
        static const RAND_METHOD method = {&Seed, &Bytes, nullptr, &Add, &Bytes, &Status};
        EXPECT_EQ(RAND_set_rand_method(&method), 1);
    }
    ~ScriptedOpenSSLRandom() { RAND_set_rand_method(m_previous); }

    static size_t& Consumed()
    {
        static size_t consumed = 0;
        return consumed;
    }
    static size_t Left() { return Script().size(); }

private:
    const RAND_METHOD* m_previous;

    static std::deque<unsigned char>& Script()
    {
        static std::deque<unsigned char> script;
        return script;
    }
    static int Seed(const void*, int) { return 1; }
    // Ignoring what is added keeps clock values and counters from changing the scripted output.
    static int Add(const void*, int, double) { return 1; }
    static int Status() { return 1; }
    static int Bytes(unsigned char* buf, int num)
    {
        for (int i = 0; i < num; ++i) {
            if (Script().empty()) {
                ADD_FAILURE() << "the random script ran out";
                buf[i] = 0;
                continue;
            }
            buf[i] = Script().front();
            Script().pop_front();
            // Counts scripted bytes only, so Consumed() equal to the script's size means that it
            // was used up exactly.
            ++Consumed();
        }
        // Reports success even when the script ran out, as the failure has already been recorded.
        return 1;
    }
};

// Lowest byte first: 0x0807060504030201 becomes the bytes 1, 2, 3 up to 8.
std::vector<unsigned char> LE64(uint64_t v)
{
    std::vector<unsigned char> b(8);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    return b;
}

std::vector<unsigned char> LE32(uint32_t v)
{
    std::vector<unsigned char> b = LE64(v);
    b.resize(4);
    return b;
}

std::vector<unsigned char> Concat(const std::vector<std::vector<unsigned char>>& parts)
{
    std::vector<unsigned char> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(ScriptedRandom, GetRandRejectsDrawsAtOrAboveTheRangeAndReadsLittleEndian)
{
    const uint64_t MAX = UINT64_MAX;
    // In each row the last draw is the one to be accepted and those before it must be rejected.
    const struct {
        const char* name;
        uint64_t bound;
        std::vector<uint64_t> draws;
        uint64_t expected;
    } rows[] = {
        // (2^64-1) / (2^64-1) * (2^64-1) is all-ones itself: only that draw
        // is rejected.
        {"all-ones rejected for bound 2^64-1", MAX, {MAX, 0x0807060504030201}, 0x0807060504030201},
        {"all-ones minus one accepted", MAX, {MAX - 1}, MAX - 1},
        // Bound 2^63+1 accepts draws below 2^63+1 only.
        {"draw equal to the range rejected", (uint64_t(1) << 63) + 1, {(uint64_t(1) << 63) + 1, MAX, uint64_t(1) << 63}, uint64_t(1) << 63},
        // Bound 7: the range is 2^64-2 (2^64-1 leaves 1 over).
        {"bound 7", 7, {MAX - 1, MAX, 0x0102030405060708}, 0x0102030405060708 % 7},
        {"bound 7, last accepted draw", 7, {MAX - 2}, (MAX - 2) % 7},
        {"bound 1", 1, {0xdeadbeef}, 0},
    };
    for (const auto& r : rows) {
        std::vector<std::vector<unsigned char>> parts;
        for (uint64_t d : r.draws) parts.push_back(LE64(d));
        const std::vector<unsigned char> script = Concat(parts);
        {
            ScriptedOpenSSLRandom scripted(script);
            EXPECT_EQ(GetRand(r.bound), r.expected) << r.name;
            EXPECT_EQ(ScriptedOpenSSLRandom::Consumed(), script.size()) << r.name;
        }
        // Only bounds that fit an int can go through GetRandInt. It needs a fresh script, and the
        // block above has already ended the first one.
        if (r.bound <= uint64_t(std::numeric_limits<int>::max())) {
            ScriptedOpenSSLRandom scripted(script);
            EXPECT_EQ(GetRandInt(static_cast<int>(r.bound)), static_cast<int>(r.expected)) << r.name;
            EXPECT_EQ(ScriptedOpenSSLRandom::Consumed(), script.size()) << r.name;
        }
    }
    // Bound 0 draws nothing.
    ScriptedOpenSSLRandom scripted({});
    // The script is empty, so any draw would fail the test.
    EXPECT_EQ(GetRand(0), 0u);
    EXPECT_EQ(GetRandInt(0), 0);
    EXPECT_EQ(ScriptedOpenSSLRandom::Consumed(), 0u);
}

TEST(ScriptedRandom, FastRandomContextSkipsFixedPoints)
{
    // Each word's draws are little-endian 32-bit numbers. The excluded
    // values are each word's own: z's fixed point is allowed for w and the
    // other way round.
    const struct {
        std::vector<uint32_t> z_draws, w_draws;
    } rows[] = {
        {{0, 0x9068ffff, 0x12345678}, {0, 0x464fffff, 0x9068ffff}},
        {{0x464fffff}, {0x00000001}},
        {{0x9068ffff, 0x9068ffff, 0, 0xffffffff}, {0x464fffff, 0, 0x464fffff, 0x464ffffe}},
    };
    // A fixed point repeats for ever: 0x9068ffff is 36969 * 65536 - 1, and 36969 * 0xffff + 0x9068
    // gives the same number again. 0x464fffff is the same for 18000, and 0 for both.
    for (const auto& r : rows) {
        std::vector<std::vector<unsigned char>> parts;
        // All draws for z precede those for w, since the context settles Rz first.
        for (uint32_t d : r.z_draws) parts.push_back(LE32(d));
        for (uint32_t d : r.w_draws) parts.push_back(LE32(d));
        const std::vector<unsigned char> script = Concat(parts);
        ScriptedOpenSSLRandom scripted(script);
        FastRandomContext ctx;
        EXPECT_EQ(ctx.Rz, r.z_draws.back());
        EXPECT_EQ(ctx.Rw, r.w_draws.back());
        EXPECT_EQ(ScriptedOpenSSLRandom::Consumed(), script.size());
    }
}

namespace {

std::vector<unsigned char> g_kernel_bytes;
std::vector<size_t> g_kernel_requests;

// Performance counters that cost nothing and count no reads.
int NoPerformanceData(std::vector<unsigned char>& data, size_t)
{
    data.assign(16, 0x33);
    return 0;
}

// Records the size of each request and pads with zeros beyond the prepared bytes.
bool ScriptedKernelRandom(unsigned char* buf, size_t n)
{
    g_kernel_requests.push_back(n);
    for (size_t i = 0; i < n; ++i) buf[i] = i < g_kernel_bytes.size() ? g_kernel_bytes[i] : 0;
    return true;
}

} // namespace

TEST(ScriptedRandom, StrongBytesHashBothSources)
{
    // The first count bytes of SHA-512 over 32 bytes of OpenSSL's generator
    // followed by 32 bytes of the kernel's, computed by hashlib.
    std::vector<unsigned char> openssl(32), kernel(32);
    // The two patterns differ, so hashing the sources in the wrong order would show. The last
    // OpenSSL byte, 0xff + 1, wraps to 0.
    for (int i = 0; i < 32; ++i) {
        openssl[i] = static_cast<unsigned char>(0x11 * (i % 16) + i / 16);
        kernel[i] = static_cast<unsigned char>(0xf0 - 3 * i);
    }
    const std::string input = "sha512 " + HexStr(Concat({openssl, kernel})) + "\n";
    const std::vector<std::string> lines = SplitLines(RunPython("hash_oracle.py", input));
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<unsigned char> expected = ParseHex(lines[0]);
    ASSERT_EQ(expected.size(), 64u);

    SetPerformanceDataSourceForTesting(&NoPerformanceData);
    SetSystemRandomSourceForTesting(&ScriptedKernelRandom);
    g_kernel_bytes = kernel;
    for (int count : {32, 8, 1, 0}) {
        g_kernel_requests.clear();
        ScriptedOpenSSLRandom scripted(openssl);
        // One byte more than the largest request, so even a count of 32 leaves a marker to check.
        unsigned char out[33];
        std::memset(out, 0xa5, sizeof(out));
        GetStrongRandBytes(out, count);
        EXPECT_EQ(HexStr(out, out + count), HexStr(expected.begin(), expected.begin() + count)) << count;
        for (int i = count; i < 33; ++i) ASSERT_EQ(out[i], 0xa5) << count;
        EXPECT_EQ(ScriptedOpenSSLRandom::Consumed(), 32u) << count;
        // The braces make a list of one element: a single request for 32 bytes, whatever the
        // count, even 0.
        EXPECT_EQ(g_kernel_requests, std::vector<size_t>{32}) << count;
    }
    // A changed kernel byte changes the result: the kernel's bytes are mixed in.
    g_kernel_bytes[31] ^= 1;
    {
        ScriptedOpenSSLRandom scripted(openssl);
        unsigned char out[32];
        GetStrongRandBytes(out, 32);
        EXPECT_NE(HexStr(out, out + 32), HexStr(expected.begin(), expected.begin() + 32));
    }
    SetSystemRandomSourceForTesting(nullptr);
    SetPerformanceDataSourceForTesting(nullptr);
}

