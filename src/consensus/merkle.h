// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CONSENSUS_MERKLE_H
#define VESTRALON_CONSENSUS_MERKLE_H

// Merkle trees over transaction ids. An inner node is the double SHA-256 of
// its two children's 64 bytes; a level with an odd count pairs its last node
// with itself. Because of that pairing, a list whose last entries repeat has
// the root of the shorter list: such a list is reported "mutated", and
// validation rejects blocks built on one.

#include <primitives/block.h>
#include <util/uint256.h>

#include <cstdint>
#include <vector>

/** The root over `leaves` (zero for none). When `mutated` is given it is set
 * to whether two equal real nodes were joined anywhere in the tree. */
uint256 ComputeMerkleRoot(const std::vector<uint256>& leaves, bool* mutated = nullptr);

/** The sibling hashes, from the leaf upwards, that prove leaf `position`. */
std::vector<uint256> ComputeMerkleBranch(const std::vector<uint256>& leaves, uint32_t position);

/** The root that `branch` leads to from `leaf` at `position`. */
uint256 ComputeMerkleRootFromBranch(const uint256& leaf, const std::vector<uint256>& branch, uint32_t position);

/** The root over the transaction ids of block.vtx, in order. */
uint256 BlockMerkleRoot(const CBlock& block, bool* mutated = nullptr);

/** The root over the witness ids of block.vtx, with the coinbase's leaf
 * taken as zero. The block must hold at least one transaction. */
uint256 BlockWitnessMerkleRoot(const CBlock& block, bool* mutated = nullptr);

/** The branch of transaction `position` over the transaction ids. */
std::vector<uint256> BlockMerkleBranch(const CBlock& block, uint32_t position);

#endif // VESTRALON_CONSENSUS_MERKLE_H
