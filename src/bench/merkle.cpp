// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The merkle root of 4,000 leaves against 8,000 raw double SHA-256 calls of
// 64 bytes. A tree of 4,000 leaves joins 3,999 pairs plus a few self-paired
// tails, so its root should cost a little over half the reference: anything
// more is overhead of the merkle code above hashing.

#include <consensus/merkle.h>
#include <util/hash.h>
#include <util/random.h>

#include <benchmark/benchmark.h>

#include <vector>

static std::vector<uint256> MerkleLeaves(size_t n)
{
    std::vector<uint256> leaves(n);
    FastRandomContext rng(true);
    for (auto& leaf : leaves) {
        for (int i = 0; i < 32; i += 4) {
            const uint32_t r = rng.NextRand32();
            std::memcpy(leaf.begin() + i, &r, 4);
        }
    }
    return leaves;
}

static void BM_MerkleRoot_4000Leaves(benchmark::State& state)
{
    const auto leaves = MerkleLeaves(4000);
    for (auto _ : state) {
        bool mutated = false;
        uint256 root = ComputeMerkleRoot(leaves, &mutated);
        benchmark::DoNotOptimize(root);
    }
}

static void BM_MerkleRoot_4000Leaves_Raw8000DoubleSHA256(benchmark::State& state)
{
    unsigned char buf[64] = {};
    uint256 out;
    for (auto _ : state) {
        for (int i = 0; i < 8000; i++) {
            out = Hash(buf, buf + 64);
            buf[i & 63] ^= *out.begin();
        }
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_MerkleRoot_4000Leaves);
BENCHMARK(BM_MerkleRoot_4000Leaves_Raw8000DoubleSHA256);
