// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The node views' periodic work. The peer table is rebuilt four times a
// second while the debug window is open: a refresh of 125 synthetic peers
// (snapshot copy, try-lock of cs_main, sync statistics, stable sort, id map)
// should stay well under a millisecond; its reference is the bare copy of
// the snapshot. The client model's 250 ms poll (pool size and usage under
// the pool's lock, traffic totals, two signal emissions) is measured beside
// reading the pool's entry count alone.

#include <qt/clientmodel.h>
#include <qt/peertablemodel.h>

#include <common/chainparams.h>
#include <node/txmempool.h>
#include <node/validation.h>

#include <benchmark/benchmark.h>

namespace {

std::vector<CNodeStats> SyntheticPeers()
{
    std::vector<CNodeStats> peers(125);
    for (size_t i = 0; i < peers.size(); ++i) {
        CNodeStats& s = peers[i];
        s.nodeid = NodeId((i * 7919) % 1000);
        s.addrName = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":18444";
        s.cleanSubVer = "/Vestralon:0." + std::to_string(i % 5) + "/";
        s.dMinPing = double((i * 37) % 125) / 1000.0;
    }
    return peers;
}

void EnsureParams()
{
    static bool done = false;
    if (!done) SelectParams("regtest");
    done = true;
}

} // namespace

static void PeerTableRefresh125(benchmark::State& state)
{
    EnsureParams();
    const std::vector<CNodeStats> peers = SyntheticPeers();
    ClientModel client(nullptr);
    PeerTableModel& model = *client.getPeerTableModel();
    model.setStatsSource([&peers](std::vector<CNodeStats>& out) { out = peers; });
    model.sort(PeerTableModel::Ping, Qt::AscendingOrder);
    for (auto _ : state) {
        model.refresh();
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(PeerTableRefresh125)->Unit(benchmark::kMicrosecond);

static void PeerSnapshotCopy125(benchmark::State& state)
{
    const std::vector<CNodeStats> peers = SyntheticPeers();
    for (auto _ : state) {
        std::vector<CNodeStats> copy = peers;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(PeerSnapshotCopy125)->Unit(benchmark::kMicrosecond);

static void ClientModelPoll(benchmark::State& state)
{
    EnsureParams();
    ClientModel client(nullptr);
    for (auto _ : state) client.updateTimer();
}
BENCHMARK(ClientModelPoll)->Unit(benchmark::kMicrosecond);

static void MempoolSizeRead(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(mempool.size());
}
BENCHMARK(MempoolSizeRead)->Unit(benchmark::kMicrosecond);
