// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// A rescan of 1,000 regtest blocks whose coinbases, and 200 payments in
// one of them, belong to the wallet, beside the reference: reading the
// same blocks from disk without offering them to the wallet.

#include <bench/bench_ecc.h>
#include <common/chainparams.h>
#include <node/blockstorage.h>
#include <node/validation.h>
#include <test/helpers/chainbuilder.h>
#include <wallet/wallet.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct RescanChain {
    std::unique_ptr<ChainBuilder> chain;
    RescanChain()
    {
        BenchECCStart();
        chain.reset(new ChainBuilder());
        chain->MineEmpty(20);
        // A fan-out to 200 outputs, then a block spending each of them.
        const COutPoint prev = chain->CoinbaseOutpoint(1);
        const CAmount v = (chain->OutputFor(prev).nValue - 1000000) / 200;
        std::vector<CTxOut> outs(200, CTxOut(v, chain->Script()));
        CMutableTransaction fan = chain->Spend({prev}, outs);
        chain->Mine({fan});
        std::vector<CMutableTransaction> spends;
        for (uint32_t i = 0; i < 200; i++) {
            spends.push_back(chain->Spend({COutPoint(CTransaction(fan).GetHash(), i)}, {CTxOut(v - 10000, chain->Script())}));
        }
        chain->Mine(spends);
        chain->MineEmpty(1000 - chainActive.Height());
    }
};

void WalletRescan1000Blocks(benchmark::State& state)
{
    RescanChain rc;
    CWallet wallet;
    {
        LOCK(wallet.cs_wallet);
        wallet.AddKey(rc.chain->Key());
        wallet.UpdateTimeFirstKey(1); // birth unknown: every block is read
    }
    for (auto _ : state) {
        if (!wallet.ScanForWalletTransactions(chainActive.Genesis(), true)) state.SkipWithError("rescan failed");
    }
    if (wallet.mapWallet.size() < 1000) state.SkipWithError("transactions missing");
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(WalletRescan1000Blocks)->Unit(benchmark::kMillisecond);

void WalletRescanReferenceReadBlocks(benchmark::State& state)
{
    RescanChain rc;
    for (auto _ : state) {
        LOCK(cs_main);
        size_t nTx = 0;
        for (const CBlockIndex* pindex = chainActive.Genesis(); pindex; pindex = chainActive.Next(pindex)) {
            CBlock block;
            if (!ReadBlockFromDisk(block, pindex, Params().GetConsensus())) state.SkipWithError("read failed");
            nTx += block.vtx.size();
        }
        benchmark::DoNotOptimize(nTx);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(WalletRescanReferenceReadBlocks)->Unit(benchmark::kMillisecond);

} // namespace
