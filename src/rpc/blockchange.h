// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_BLOCKCHANGE_H
#define VESTRALON_RPC_BLOCKCHANGE_H

// The latest block known to the RPC commands that wait for a new block.
// Start-up connects RPCNotifyBlockChange to uiInterface.BlockTipUpdated while
// RPC runs and calls it once with a null tip when RPC stops, so that every
// waiter wakes up. Waiters hold cs_blockchange, wait on cond_blockchange and
// read latestblock under it.

#include <util/uint256.h>

#include <condition_variable>
#include <mutex>

class CBlockIndex;

struct CUpdatedBlock {
    uint256 hash;
    int height = 0;
};

extern std::mutex cs_blockchange;
extern std::condition_variable cond_blockchange;
extern CUpdatedBlock latestblock; // guarded by cs_blockchange

// With a tip records its hash and height in latestblock; always wakes every
// waiter. Takes cs_blockchange only.
void RPCNotifyBlockChange(bool fInitialDownload, const CBlockIndex* pindex);

#endif // VESTRALON_RPC_BLOCKCHANGE_H
