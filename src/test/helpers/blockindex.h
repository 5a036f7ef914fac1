// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_BLOCKINDEX_H
#define VESTRALON_TEST_HELPERS_BLOCKINDEX_H

#include <node/chain.h>
#include <util/uint256.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// A forest of block-index entries owned by the test, outside mapBlockIndex.
// Entries are linked as header acceptance links them (height, skip pointer,
// chain work, time maximum) and each gets a distinct made-up hash.
class TestBlockTree
{
public:
    // A new entry on top of `prev` (null: a genesis entry).
    CBlockIndex* Add(CBlockIndex* prev, uint32_t nTime, uint32_t nBits = 0x207fffff, int32_t nVersion = 4);

    // `count` entries on top of `prev`, spaced `spacing` seconds apart
    // after `prev`'s time (or after `startTime` for a new genesis); returns
    // the last. Every entry carries nBits and nVersion.
    CBlockIndex* Extend(CBlockIndex* prev, int count, uint32_t spacing, uint32_t nBits = 0x207fffff,
                        int32_t nVersion = 4, uint32_t startTime = 1500000000);

    size_t size() const { return entries.size(); }

private:
    std::deque<uint256> hashes; // stable addresses: entries point at them
    std::vector<std::unique_ptr<CBlockIndex>> entries;
};

#endif // VESTRALON_TEST_HELPERS_BLOCKINDEX_H
