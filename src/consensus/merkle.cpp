// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <consensus/merkle.h>

#include <util/hash.h>

#include <cassert>

namespace {

uint256 HashPair(const uint256& left, const uint256& right)
{
    return Hash(left.begin(), left.end(), right.begin(), right.end());
}

// One pass over the leaves keeping a single pending subtree per level, so
// memory stays at 32 hashes whatever the leaf count. When `branch` is given,
// collects the siblings on the path of leaf `branchpos`.
void MerkleComputation(const std::vector<uint256>& leaves, uint256* proot, bool* pmutated,
                       uint32_t branchpos, std::vector<uint256>* pbranch)
{
    if (pbranch) pbranch->clear();
    if (leaves.empty()) {
        if (pmutated) *pmutated = false;
        if (proot) *proot = uint256();
        return;
    }
    bool mutated = false;
    // count: leaves processed so far; inner[level]: the pending subtree of
    // 2^level leaves, present where bit `level` of count is set.
    uint32_t count = 0;
    uint256 inner[32];
    // The level at which the pending subtree holding the branch leaf sits
    // (-1 while that leaf is not yet processed).
    int matchlevel = -1;
    // Before h is joined with the pending subtree at `level`: when one of
    // the two lies on the branch leaf's path, the other is its sibling.
    auto RecordSibling = [&](int level, const uint256& h, bool& matchh) {
        if (!pbranch) return;
        if (matchh) {
            pbranch->push_back(inner[level]);
        } else if (matchlevel == level) {
            pbranch->push_back(h);
            matchh = true;
        }
    };
    while (count < leaves.size()) {
        uint256 h = leaves[count];
        bool matchh = count == branchpos;
        count++;
        int level;
        for (level = 0; !(count & ((uint32_t(1)) << level)); level++) {
            RecordSibling(level, h, matchh);
            mutated |= (inner[level] == h);
            h = HashPair(inner[level], h);
        }
        inner[level] = h;
        if (matchh) matchlevel = level;
    }
    // Sweep: fold the pending subtrees into one root, pairing an odd node
    // with itself at each level where the count is not a full power of two.
    int level = 0;
    while (!(count & ((uint32_t(1)) << level))) level++;
    uint256 h = inner[level];
    bool matchh = matchlevel == level;
    while (count != ((uint32_t(1)) << level)) {
        if (pbranch && matchh) pbranch->push_back(h);
        h = HashPair(h, h);
        count += ((uint32_t(1)) << level);
        level++;
        while (!(count & ((uint32_t(1)) << level))) {
            RecordSibling(level, h, matchh);
            h = HashPair(inner[level], h);
            level++;
        }
    }
    if (pmutated) *pmutated = mutated;
    if (proot) *proot = h;
}

} // namespace

uint256 ComputeMerkleRoot(const std::vector<uint256>& leaves, bool* mutated)
{
    uint256 hash;
    MerkleComputation(leaves, &hash, mutated, uint32_t(-1), nullptr);
    return hash;
}

std::vector<uint256> ComputeMerkleBranch(const std::vector<uint256>& leaves, uint32_t position)
{
    std::vector<uint256> ret;
    MerkleComputation(leaves, nullptr, nullptr, position, &ret);
    return ret;
}

uint256 ComputeMerkleRootFromBranch(const uint256& leaf, const std::vector<uint256>& branch, uint32_t position)
{
    uint256 hash = leaf;
    for (const uint256& b : branch) {
        if (position & 1) {
            hash = HashPair(b, hash);
        } else {
            hash = HashPair(hash, b);
        }
        position >>= 1;
    }
    return hash;
}

uint256 BlockMerkleRoot(const CBlock& block, bool* mutated)
{
    std::vector<uint256> leaves;
    leaves.reserve(block.vtx.size());
    for (const auto& tx : block.vtx) leaves.push_back(tx->GetHash());
    return ComputeMerkleRoot(leaves, mutated);
}

uint256 BlockWitnessMerkleRoot(const CBlock& block, bool* mutated)
{
    assert(!block.vtx.empty());
    std::vector<uint256> leaves;
    leaves.reserve(block.vtx.size());
    leaves.emplace_back(); // the coinbase's witness id is taken as zero
    for (size_t s = 1; s < block.vtx.size(); s++) leaves.push_back(block.vtx[s]->GetWitnessHash());
    return ComputeMerkleRoot(leaves, mutated);
}

std::vector<uint256> BlockMerkleBranch(const CBlock& block, uint32_t position)
{
    std::vector<uint256> leaves;
    leaves.reserve(block.vtx.size());
    for (const auto& tx : block.vtx) leaves.push_back(tx->GetHash());
    return ComputeMerkleBranch(leaves, position);
}
