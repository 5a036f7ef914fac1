// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Block weight and size of a block of 2,000 typical transactions, counted
// without forming bytes; the reference serializes the same block into a
// memory stream. The allocation counter shows that counting allocates
// nothing.

#include <bench/bench_alloc.h>

#include <primitives/block.h>
#include <util/streams.h>
#include <util/version.h>

#include <benchmark/benchmark.h>


static CBlock TypicalBlock()
{
    CBlock block;
    for (int t = 0; t < 2000; t++) {
        CMutableTransaction tx;
        tx.vin.resize(2);
        for (auto& in : tx.vin) {
            in.prevout.n = t;
            in.scriptSig = CScript() << std::vector<unsigned char>(72, 0x30) << std::vector<unsigned char>(33, 0x02);
        }
        tx.vout.resize(2);
        for (auto& out : tx.vout) {
            out.nValue = 100000 + t;
            out.scriptPubKey = CScript() << OP_DUP << OP_HASH160 << std::vector<unsigned char>(20, 0x11) << OP_EQUALVERIFY << OP_CHECKSIG;
        }
        block.vtx.push_back(MakeSharedTransaction(std::move(tx)));
    }
    return block;
}

static void BM_BlockWeight_2000Tx(benchmark::State& state)
{
    const CBlock block = TypicalBlock();
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        int64_t weight = GetBlockWeight(block);
        benchmark::DoNotOptimize(weight);
    }
    state.counters["allocs/iter"] = double(BenchAllocationCount() - before) / double(state.iterations());
}

static void BM_BlockWeight_2000Tx_SerializeToStream(benchmark::State& state)
{
    const CBlock block = TypicalBlock();
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    for (auto _ : state) {
        ss.clear();
        ss << block;
        benchmark::DoNotOptimize(ss.data());
    }
}

BENCHMARK(BM_BlockWeight_2000Tx);
BENCHMARK(BM_BlockWeight_2000Tx_SerializeToStream);
