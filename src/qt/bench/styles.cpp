// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The start-up cost of the network styles: the test and regression-test
// networks recolour the 256 x 256 base image pixel by pixel, the main
// network only loads it (the reference). Toolbar icons are recoloured by
// the platform style on every window's construction; their reference is
// the plain icon load.

#include <qt/networkstyle.h>
#include <qt/platformstyle.h>

#include <QIcon>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

static void NetworkStyleStartup(benchmark::State& state, const char* id)
{
    for (auto _ : state) {
        std::unique_ptr<const NetworkStyle> style(NetworkStyle::instantiate(id));
        benchmark::DoNotOptimize(style.get());
    }
}
BENCHMARK_CAPTURE(NetworkStyleStartup, test, "test")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NetworkStyleStartup, regtest, "regtest")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NetworkStyleStartup, main_reference, "main")->Unit(benchmark::kMillisecond);

static void SingleColorIcon(benchmark::State& state)
{
    std::unique_ptr<const PlatformStyle> style(PlatformStyle::instantiate("other"));
    for (auto _ : state) {
        QIcon icon = style->SingleColorIcon(":/icons/send");
        benchmark::DoNotOptimize(icon.cacheKey());
    }
}
BENCHMARK(SingleColorIcon)->Unit(benchmark::kMicrosecond);

static void PlainIconReference(benchmark::State& state)
{
    for (auto _ : state) {
        QIcon icon(QPixmap(":/icons/send"));
        benchmark::DoNotOptimize(icon.cacheKey());
    }
}
BENCHMARK(PlainIconReference)->Unit(benchmark::kMicrosecond);
