// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/blockindex.h>

#include <algorithm>
#include <cstring>

// Turns bare header fields into linked index entries without any block data or proof of work. Add
// derives the height, skip pointer, time maximum and chain work from the parent, so a parent must
// be complete before its child is added. Extend repeats Add, passing each new entry on as the next
// parent.
CBlockIndex* TestBlockTree::Add(CBlockIndex* prev, uint32_t nTime, uint32_t nBits, int32_t nVersion)
{
    CBlockHeader header;
    header.nVersion = nVersion;
    header.nTime = nTime;
    header.nBits = nBits;
    entries.emplace_back(new CBlockIndex(header));
    CBlockIndex* pindex = entries.back().get();

    uint256 hash;
    // Counted after the insertion, so the first entry gets 1 and no two hashes of a tree are
    // equal.
    const uint64_t n = entries.size();
    std::memcpy(hash.begin(), &n, sizeof(n));
    hash.begin()[31] = 0x5a;
    hashes.push_back(hash);
    pindex->pBlockHash = &hashes.back();

    pindex->pprev = prev;
    pindex->nHeight = prev ? prev->nHeight + 1 : 0;
    // Needs the parent and height set just above.
    pindex->BuildSkip();
    pindex->nChainTimeMax = prev ? std::max(prev->nChainTimeMax, nTime) : nTime;
    pindex->nChainWork = (prev ? prev->nChainWork : arith_uint256(0)) + GetBlockProof(*pindex);
    return pindex;
}

CBlockIndex* TestBlockTree::Extend(CBlockIndex* prev, int count, uint32_t spacing, uint32_t nBits,
                                   int32_t nVersion, uint32_t startTime)
{
    uint32_t t = prev ? prev->nTime : startTime;
    for (int i = 0; i < count; i++) {
        // A new genesis keeps startTime itself: from 100 with spacing 10, three entries get 100,
        // 110, 120; on a parent at 100 they get 110, 120, 130.
        if (prev || i > 0) t += spacing;
        prev = Add(prev, t, nBits, nVersion);
    }
    return prev;
}
