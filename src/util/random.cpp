// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/random.h>

#include <compat/randomness.h>
#include <crypto/sha512.h>
#include <support/cleanse.h>
#include <util/logging.h>
#include <util/time.h>

#include <openssl/rand.h>

#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// The performance counters are the costly source: read at most once every
// 600 seconds, and never more than this many bytes.
constexpr int64_t PERFMON_INTERVAL = 600;
constexpr size_t PERFMON_MAX_BYTES = 10000000;

// Guards nLastPerfmon, so that concurrent strong requests agree on who reads
// the counters. Taken alone; nothing is logged while it is held.
std::mutex g_perfmon_mutex;
int64_t nLastPerfmon = 0;
// Set by the first failed read; later failures stay silent.
std::atomic<bool> warned{false};
std::atomic<PerformanceDataSource> g_perfmon_source{&GetSystemPerformanceData};
std::atomic<SystemRandomSource> g_system_random_source{&GetSystemRandom};

[[noreturn]] void RandFailure()
{
    LogPrintf("Failed to read randomness, aborting\n");
    std::abort();
}

void RandAddSeedPerfmon()
{
    RandAddSeed();

    {
        std::lock_guard<std::mutex> lock(g_perfmon_mutex);
        const int64_t now = GetTime();
        if (now < nLastPerfmon + PERFMON_INTERVAL) return;
        nLastPerfmon = now;
    }

    // Reserved up front so that growing never leaves unwiped copies behind.
    std::vector<unsigned char> data;
    data.reserve(PERFMON_MAX_BYTES);
    const int ret = g_perfmon_source.load()(data, PERFMON_MAX_BYTES);
    if (ret == 0) {
        RAND_add(data.data(), static_cast<int>(data.size()), data.size() / 100.0);
        memory_cleanse(data.data(), data.size());
        LogPrint("rand", "%s: %lu bytes\n", "RandAddSeedPerfmon", data.size());
    } else if (!warned.exchange(true)) {
        LogPrintf("%s: Warning: reading the system performance counters failed with code %i\n",
                  "RandAddSeedPerfmon", ret);
    }
}

} // namespace

void RandAddSeed()
{
    int64_t nCounter = GetPerformanceCounter();
    RAND_add(&nCounter, sizeof(nCounter), 1.5);
    memory_cleanse(&nCounter, sizeof(nCounter));
}

#ifdef VESTRALON_FUZZ_DETERMINISTIC_RANDOM
// The fuzz build only (never a program that runs a node): every draw comes
// from a counter, so that a harness run on the same inputs takes the same
// paths each time. No key or secret drawn here is worth anything.
namespace {
void CounterBytes(unsigned char* buf, int num)
{
    static std::mutex mutex;
    static uint64_t counter = 0;
    std::lock_guard<std::mutex> lock(mutex);
    while (num > 0) {
        unsigned char block[64];
        const uint64_t n = counter++;
        CSHA512().Write(reinterpret_cast<const unsigned char*>(&n), sizeof(n)).Finalize(block);
        const int take = num < 64 ? num : 64;
        std::memcpy(buf, block, size_t(take));
        buf += take;
        num -= take;
    }
}
} // namespace

void GetRandBytes(unsigned char* buf, int num) { CounterBytes(buf, num); }
#else
void GetRandBytes(unsigned char* buf, int num)
{
    if (RAND_bytes(buf, num) != 1) RandFailure();
}
#endif

uint64_t GetRand(uint64_t nMax)
{
    if (nMax == 0) return 0;

    // The largest multiple of nMax that fits: draws at or above it would make
    // the low results more likely than the high ones.
    const uint64_t nRange = (std::numeric_limits<uint64_t>::max() / nMax) * nMax;
    uint64_t nRand = 0;
    do {
        unsigned char bytes[8];
        GetRandBytes(bytes, sizeof(bytes));
        nRand = 0;
        for (int i = 7; i >= 0; --i) nRand = (nRand << 8) | bytes[i];
    } while (nRand >= nRange);
    return nRand % nMax;
}

int GetRandInt(int nMax)
{
    assert(nMax >= 0);
    return static_cast<int>(GetRand(static_cast<uint64_t>(nMax)));
}

uint256 GetRandHash()
{
    uint256 hash;
    GetRandBytes(hash.begin(), 32);
    return hash;
}

void GetStrongRandBytes(unsigned char* out, int num)
{
    assert(num <= 32);
    assert(num >= 0);
#ifdef VESTRALON_FUZZ_DETERMINISTIC_RANDOM
    CounterBytes(out, num);
    return;
#endif
    CSHA512 hasher;
    unsigned char buf[64];

    RandAddSeedPerfmon();

    GetRandBytes(buf, 32);
    hasher.Write(buf, 32);

    if (!g_system_random_source.load()(buf, 32)) RandFailure();
    hasher.Write(buf, 32);

    hasher.Finalize(buf);
    if (num > 0) std::memcpy(out, buf, static_cast<size_t>(num));
    memory_cleanse(buf, sizeof(buf));
}

FastRandomContext::FastRandomContext(bool fDeterministic)
{
    if (fDeterministic) {
        Rz = Rw = 11;
        return;
    }
    uint32_t tmp;
    do {
        GetRandBytes(reinterpret_cast<unsigned char*>(&tmp), 4);
    } while (tmp == 0 || tmp == 0x9068ffff);
    Rz = tmp;
    do {
        GetRandBytes(reinterpret_cast<unsigned char*>(&tmp), 4);
    } while (tmp == 0 || tmp == 0x464fffff);
    Rw = tmp;
}

void SetPerformanceDataSourceForTesting(PerformanceDataSource source)
{
    g_perfmon_source = source ? source : &GetSystemPerformanceData;
}

void SetSystemRandomSourceForTesting(SystemRandomSource source)
{
    g_system_random_source = source ? source : &GetSystemRandom;
}
