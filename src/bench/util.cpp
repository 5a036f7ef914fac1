// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/args.h>
#include <util/sync.h>
#include <util/time.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <time.h>

// One uncontended LOCK and its release; the scoped lock should cost no more
// than the bare recursive mutex it wraps.
static void BM_CriticalSectionLockUnlock(benchmark::State& state)
{
    static CCriticalSection cs;
    for (auto _ : state) {
        LOCK(cs);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CriticalSectionLockUnlock);

static void BM_CriticalSectionLockUnlock_StdRecursiveMutex(benchmark::State& state)
{
    static std::recursive_mutex m;
    for (auto _ : state) {
        std::lock_guard<std::recursive_mutex> lock(m);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CriticalSectionLockUnlock_StdRecursiveMutex);

namespace {

// A command line of typical size; the looked-up option sits among them.
const char* const BENCH_ARGV[] = {"vestralon-qt", "-server", "-rpcuser=user", "-rpcpassword=secret",
                                  "-datadir=/home/user/.vestralon", "-dbcache=450", "-maxconnections=40",
                                  "-listen=1", "-txindex", "-debug=net", "-printtoconsole=0"};
const std::string BENCH_OPTION = "-dbcache";

} // namespace

// GetArg of a present option with a numeric fallback: lock, lookup, convert.
static void BM_GetArg(benchmark::State& state)
{
    ParseParameters(sizeof(BENCH_ARGV) / sizeof(BENCH_ARGV[0]), BENCH_ARGV);
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetArg(BENCH_OPTION, int64_t{300}));
    }
}
BENCHMARK(BM_GetArg);

// The same lookup and conversion on a plain std::map, without the lock.
static void BM_GetArg_StdMapFind(benchmark::State& state)
{
    std::map<std::string, std::string> m;
    for (size_t i = 1; i < sizeof(BENCH_ARGV) / sizeof(BENCH_ARGV[0]); i++) {
        const std::string arg = BENCH_ARGV[i];
        const size_t eq = arg.find('=');
        m[arg.substr(0, eq)] = eq == std::string::npos ? "" : arg.substr(eq + 1);
    }
    for (auto _ : state) {
        const auto it = m.find(BENCH_OPTION);
        benchmark::DoNotOptimize(it == m.end() ? int64_t{300} : std::strtoll(it->second.c_str(), nullptr, 10));
    }
}
BENCHMARK(BM_GetArg_StdMapFind);

static void BM_GetTimeMicros(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetTimeMicros());
    }
}
BENCHMARK(BM_GetTimeMicros);

static void BM_GetTimeMicros_ClockGettime(benchmark::State& state)
{
    for (auto _ : state) {
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        benchmark::DoNotOptimize(int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000);
    }
}
BENCHMARK(BM_GetTimeMicros_ClockGettime);
