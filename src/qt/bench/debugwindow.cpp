// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Process CPU time over 60 s of event loop with the debug window shown on
// its peers tab (125 synthetic peers re-sorted four times a second, the
// traffic graph sampling), beside the same window hidden (no peer refresh,
// the graph still sampling). The difference is what an open debug window
// costs; it should stay a small fraction of one core.

#include <qt/clientmodel.h>
#include <qt/peertablemodel.h>
#include <qt/platformstyle.h>
#include <qt/rpcconsole.h>

#include <common/chainparams.h>

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include <ctime>
#include <memory>

namespace {

constexpr int RUN_MS = 60000;

std::vector<CNodeStats> Peers()
{
    std::vector<CNodeStats> peers(125);
    for (size_t i = 0; i < peers.size(); ++i) {
        peers[i].nodeid = NodeId(i);
        peers[i].addrName = "10.0.0." + std::to_string(i) + ":18444";
        peers[i].cleanSubVer = "/Vestralon:0.1/";
        peers[i].dMinPing = double((i * 37) % 125) / 1000.0;
    }
    return peers;
}

void DebugWindowCpu(benchmark::State& state, bool shown)
{
    static bool params = false;
    if (!params) SelectParams("regtest");
    params = true;
    std::unique_ptr<const PlatformStyle> style(PlatformStyle::instantiate("other"));
    const std::vector<CNodeStats> peers = Peers();
    ClientModel model(nullptr);
    model.getPeerTableModel()->setStatsSource([&peers](std::vector<CNodeStats>& out) { out = peers; });
    RPCConsole console(style.get());
    console.setClientModel(&model);
    console.setTabFocus(RPCConsole::TAB_PEERS);
    for (auto _ : state) {
        if (shown) console.show();
        const std::clock_t start = std::clock();
        QEventLoop loop;
        QTimer::singleShot(RUN_MS, &loop, &QEventLoop::quit);
        loop.exec();
        state.counters["cpu_percent"] = 100.0 * double(std::clock() - start) / CLOCKS_PER_SEC / (RUN_MS / 1000.0);
        console.hide();
    }
    console.setClientModel(nullptr);
}

} // namespace

static void DebugWindowShown60s(benchmark::State& state) { DebugWindowCpu(state, true); }
BENCHMARK(DebugWindowShown60s)->Iterations(1)->Unit(benchmark::kSecond);

static void DebugWindowHidden60s(benchmark::State& state) { DebugWindowCpu(state, false); }
BENCHMARK(DebugWindowHidden60s)->Iterations(1)->Unit(benchmark::kSecond);
