// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The conflict walk over a chain of 1,000 unconfirmed wallet descendants,
// beside the reference: the same number of spends-index range lookups and
// record visits without marking anything. And the wallet's part of a
// stranger's transaction entering the pool, which looks for wallet
// transactions spending what it spends.

#include <bench/bench_ecc.h>
#include <node/chain.h>
#include <node/validation.h>
#include <test/helpers/chainbuilder.h>
#include <wallet/wallet.h>

#include <benchmark/benchmark.h>

namespace {

const int CHAIN_LENGTH = 1000;

// A scratch wallet holding CHAIN_LENGTH transactions, each spending output
// 0 of the one before; the id of the first.
uint256 FillChain(CWallet& wallet)
{
    LOCK2(cs_main, wallet.cs_wallet);
    uint256 prev = uint256S("01");
    uint256 first;
    for (int i = 0; i < CHAIN_LENGTH; ++i) {
        CMutableTransaction mtx;
        mtx.vin.emplace_back(COutPoint(prev, 0));
        mtx.vout.emplace_back(1000, CScript() << OP_TRUE);
        CWalletTx wtx(nullptr, MakeSharedTransaction(mtx));
        wtx.nOrderPosition = i;
        wallet.LoadToWallet(wtx);
        prev = wtx.GetHash();
        if (i == 0) first = prev;
    }
    return first;
}

void Unmark(CWallet& wallet)
{
    for (auto& item : wallet.mapWallet) {
        item.second.hashContainingBlock.SetNull();
        item.second.nPosInBlock = -1;
    }
}

void WalletConflictWalk(benchmark::State& state)
{
    BenchECCStart();
    ChainBuilder chain;
    chain.MineEmpty(1);
    CWallet wallet;
    const uint256 first = FillChain(wallet);
    const uint256 hashBlock = chainActive.Tip()->GetBlockHash();
    for (auto _ : state) {
        state.PauseTiming();
        Unmark(wallet);
        state.ResumeTiming();
        wallet.MarkConflicted(hashBlock, first);
    }
    state.SetItemsProcessed(state.iterations() * CHAIN_LENGTH);
}
BENCHMARK(WalletConflictWalk)->Unit(benchmark::kMicrosecond);

void WalletConflictWalkReferenceLookups(benchmark::State& state)
{
    BenchECCStart();
    CWallet wallet;
    const uint256 first = FillChain(wallet);
    for (auto _ : state) {
        LOCK(wallet.cs_wallet);
        uint256 now = first;
        size_t n = 0;
        while (true) {
            const CWalletTx& wtx = wallet.mapWallet.at(now);
            benchmark::DoNotOptimize(wtx.nPosInBlock);
            auto range = wallet.mapOutpointSpends.equal_range(COutPoint(now, 0));
            if (range.first == range.second) break;
            now = range.first->second;
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * CHAIN_LENGTH);
}
BENCHMARK(WalletConflictWalkReferenceLookups)->Unit(benchmark::kMicrosecond);

// A stranger's transaction of two inputs, none the wallet's, handed to a
// wallet of CHAIN_LENGTH transactions as the pool hands it over.
void WalletSyncStrangersPoolTransaction(benchmark::State& state)
{
    BenchECCStart();
    ChainBuilder chain;
    chain.MineEmpty(1);
    CWallet wallet;
    FillChain(wallet);
    CMutableTransaction mtx;
    mtx.vin.emplace_back(COutPoint(uint256S("02"), 0));
    mtx.vin.emplace_back(COutPoint(uint256S("03"), 1));
    mtx.vout.emplace_back(1000, CScript() << OP_TRUE);
    const CTransaction tx(mtx);
    for (auto _ : state) wallet.SyncTransaction(tx, nullptr, -1);
}
BENCHMARK(WalletSyncStrangersPoolTransaction)->Unit(benchmark::kMicrosecond);

} // namespace
