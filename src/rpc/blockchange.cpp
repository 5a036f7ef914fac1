// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include "rpc/blockchange.h"

#include "chain.h"

std::mutex cs_blockchange;
std::condition_variable cond_blockchange;
CUpdatedBlock latestblock;

void RPCNotifyBlockChange(bool /*fInitialDownload*/, const CBlockIndex* pindex)
{
    if (pindex) {
        std::lock_guard<std::mutex> lock(cs_blockchange);
        latestblock.hash = pindex->GetBlockHash();
        latestblock.height = pindex->nHeight;
    }
    cond_blockchange.notify_all();
}
