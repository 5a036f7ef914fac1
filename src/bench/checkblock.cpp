// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The context-free checks of a full 1 MB block of typical payments (one
// input with a signature and key, two key-hash outputs) against hashing its
// transactions alone. The checks build the merkle root from the ids the
// transactions computed when they were made, measure the block and walk
// every input and output; they should cost no more than hashing every
// transaction afresh.

#include <common/chainparams.h>
#include <consensus/merkle.h>
#include <consensus/validationstate.h>
#include <node/validation.h>
#include <primitives/block.h>
#include <util/hash.h>
#include <util/random.h>
#include <util/streams.h>
#include <util/version.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

static const CBlock& FullBlock()
{
    static const CBlock block = [] {
        CBlock b;
        FastRandomContext rng(true);
        CMutableTransaction cb;
        cb.vin.resize(1);
        cb.vin[0].prevout.SetNull();
        cb.vin[0].scriptSig = CScript() << 1 << OP_0;
        cb.vout.resize(1);
        cb.vout[0].nValue = 50;
        b.vtx.push_back(MakeSharedTransaction(std::move(cb)));
        size_t total = 81;
        while (true) {
            CMutableTransaction tx;
            uint256 prev;
            for (int i = 0; i < 32; i += 4) {
                const uint32_t r = rng.NextRand32();
                std::memcpy(prev.begin() + i, &r, 4);
            }
            tx.vin.emplace_back(COutPoint(prev, 0));
            std::vector<unsigned char> sig(72, 0x30), key(33, 0x02);
            tx.vin[0].scriptSig = CScript() << sig << key;
            for (int o = 0; o < 2; o++) {
                std::vector<unsigned char> h(20, uint8_t(o + 1));
                tx.vout.emplace_back(1000 + o, CScript() << OP_DUP << OP_HASH160 << h << OP_EQUALVERIFY << OP_CHECKSIG);
            }
            const size_t sz = GetSerializeSize(tx, SERTYPE_NETWORK, PROTOCOL_VERSION);
            if (total + sz + 3 > 1000000) break;
            total += sz;
            b.vtx.push_back(MakeSharedTransaction(std::move(tx)));
        }
        b.nBits = 0x207fffff;
        b.hashMerkleRoot = BlockMerkleRoot(b);
        return b;
    }();
    return block;
}

static void BM_CheckBlock_1MB(benchmark::State& state)
{
    const CBlock& block = FullBlock();
    const Consensus::Params& params = Params(CBaseChainParams::REGTEST).GetConsensus();
    for (auto _ : state) {
        CValidationState vs;
        // Without proof of work the block is not marked, so every round
        // runs all checks.
        const bool ok = CheckBlock(block, vs, params, false, true);
        if (!ok) state.SkipWithError("block refused");
        benchmark::DoNotOptimize(ok);
    }
    state.counters["transactions"] = double(block.vtx.size());
}

// Reference: the double SHA-256 of every transaction's serialization.
static void BM_CheckBlock_1MB_HashTransactions(benchmark::State& state)
{
    const CBlock& block = FullBlock();
    for (auto _ : state) {
        uint256 acc;
        for (const auto& tx : block.vtx) acc = SerializeHash(*tx, SERTYPE_HASH, PROTOCOL_VERSION | SERFLAG_NO_WITNESS);
        benchmark::DoNotOptimize(acc);
    }
}

BENCHMARK(BM_CheckBlock_1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckBlock_1MB_HashTransactions)->Unit(benchmark::kMillisecond);
