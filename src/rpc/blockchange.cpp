// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/blockchange.h>

#include <node/chain.h>

std::mutex cs_blockchange;
std::condition_variable cond_blockchange;
CUpdatedBlock latestblock;

void RPCNotifyBlockChange(bool /*fInitialDownload*/, const CBlockIndex* pindex)
{
    {
        // Taken even without a tip: a waiter holds the mutex from its test of
        // the RPC running flag until it sleeps, so the stop's wake-up cannot
        // fall into that gap and be lost.
        std::lock_guard<std::mutex> lock(cs_blockchange);
        if (pindex) {
            latestblock.hash = pindex->GetBlockHash();
            latestblock.height = pindex->nHeight;
        }
    }
    cond_blockchange.notify_all();
}
