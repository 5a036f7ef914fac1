// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/validationinterface.h>

#include <benchmark/benchmark.h>

namespace {

class CountingListener : public CValidationInterface
{
public:
    long calls = 0;
    void SyncTransaction(const CTransaction& tx, const CBlockIndex* pindex, int posInBlock) override
    {
        ++calls;
        benchmark::DoNotOptimize(&tx);
    }
};

// The hub never reads the transaction; any address stands in for one.
alignas(64) char opaque_tx[64];

} // namespace

// One raise of the per-transaction event, delivered to four listeners (peer
// logic, wallet, ZeroMQ and a catcher, at most, in the node).
static void BM_ValidationInterface_SyncTransaction_4Listeners(benchmark::State& state)
{
    CountingListener listeners[4];
    for (auto& l : listeners) RegisterValidationInterface(&l);
    const CTransaction& tx = *static_cast<const CTransaction*>(static_cast<const void*>(opaque_tx));
    for (auto _ : state) {
        GetMainSignals().SyncTransaction(tx, nullptr, -1);
    }
    for (auto& l : listeners) UnregisterValidationInterface(&l);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValidationInterface_SyncTransaction_4Listeners);

// Reference: four plain virtual calls, the work the handlers themselves do.
static void BM_ValidationInterface_SyncTransaction_4Listeners_VirtualCalls(benchmark::State& state)
{
    CountingListener listeners[4];
    CValidationInterface* targets[4] = {&listeners[0], &listeners[1], &listeners[2], &listeners[3]};
    benchmark::DoNotOptimize(targets);
    const CTransaction& tx = *static_cast<const CTransaction*>(static_cast<const void*>(opaque_tx));
    for (auto _ : state) {
        for (CValidationInterface* t : targets) t->SyncTransaction(tx, nullptr, -1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValidationInterface_SyncTransaction_4Listeners_VirtualCalls);
