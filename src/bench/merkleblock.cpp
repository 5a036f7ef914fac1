// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// A partial merkle tree over a block of 4,000 transactions with 1 in 50
// matched (a light client's share), built and extracted, against computing
// the merkle root of the same ids alone. Building hashes every subtree that
// holds no match once and descends the rest, so it costs about one root;
// extracting rehashes only the path nodes above the matches, so it should
// cost far less.

#include <common/merkleblock.h>
#include <consensus/merkle.h>
#include <util/random.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Block4000 {
    std::vector<uint256> ids;
    std::vector<bool> match;
    Block4000()
    {
        FastRandomContext rng(true);
        ids.resize(4000);
        for (auto& id : ids) {
            for (int i = 0; i < 32; i++) id.begin()[i] = rng.NextRand32() & 0xFF;
        }
        for (size_t i = 0; i < ids.size(); i++) match.push_back(rng.NextRand32() % 50 == 0);
    }
};

} // namespace

static void BM_PartialMerkleTree_Build4000(benchmark::State& state)
{
    const Block4000 b;
    for (auto _ : state) {
        CPartialMerkleTree tree(b.ids, b.match);
        benchmark::DoNotOptimize(tree);
    }
}

static void BM_PartialMerkleTree_Extract4000(benchmark::State& state)
{
    const Block4000 b;
    const CPartialMerkleTree tree(b.ids, b.match);
    std::vector<uint256> matched;
    for (auto _ : state) {
        CPartialMerkleTree copy = tree;
        std::vector<unsigned int> positions;
        uint256 root = copy.ExtractMatches(matched, positions);
        benchmark::DoNotOptimize(root);
    }
}

static void BM_PartialMerkleTree_RefMerkleRoot4000(benchmark::State& state)
{
    const Block4000 b;
    for (auto _ : state) {
        uint256 root = ComputeMerkleRoot(b.ids);
        benchmark::DoNotOptimize(root);
    }
}

BENCHMARK(BM_PartialMerkleTree_Build4000);
BENCHMARK(BM_PartialMerkleTree_Extract4000);
BENCHMARK(BM_PartialMerkleTree_RefMerkleRoot4000);
