// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// What a debug message costs on a hot path: a disabled category must cost a
// branch (no lock, no formatting), an enabled one pays for the category
// lookup, the formatting and the write. The written case logs into /dev/null
// and has fprintf to /dev/null as its reference.

#include <util/args.h>
#include <util/logging.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <mutex>

namespace {

// Every benchmark sees -debug=net: a thread keeps the category set it built
// first, so the options must not differ between them.
void SetupLog(bool debug)
{
    static std::once_flag opened;
    std::call_once(opened, [] {
        fPrintToConsole = false;
        fLogTimestamps = true;
        OpenDebugLog("/dev/null");
        const char* argv[] = {"bench", "-debug=net", "-debug=rpc"};
        ParseParameters(3, argv);
    });
    fDebug = debug;
}

void BM_LogPrint_DebugOff(benchmark::State& state)
{
    SetupLog(false);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LogPrint("net", "%s: block %d of %d\n", "ProcessMessage", ++n, 1000));
    }
}
BENCHMARK(BM_LogPrint_DebugOff);

void BM_LogPrint_CategoryOff(benchmark::State& state)
{
    SetupLog(true);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LogPrint("mempool", "%s: block %d of %d\n", "ProcessMessage", ++n, 1000));
    }
}
BENCHMARK(BM_LogPrint_CategoryOff)->Threads(1)->Threads(4);

void BM_LogPrint_CategoryOn(benchmark::State& state)
{
    SetupLog(true);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LogPrint("net", "%s: block %d of %d\n", "ProcessMessage", ++n, 1000));
    }
}
BENCHMARK(BM_LogPrint_CategoryOn);

void BM_LogPrint_CategoryOn_fprintf(benchmark::State& state)
{
    FILE* f = fopen("/dev/null", "a");
    setbuf(f, nullptr);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fprintf(f, "2024-01-22 16:21:38 %s: block %d of %d\n", "ProcessMessage", ++n, 1000));
    }
    fclose(f);
}
BENCHMARK(BM_LogPrint_CategoryOn_fprintf);

} // namespace
