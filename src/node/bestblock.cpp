// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/bestblock.h>

#include <node/chain.h>
#include <node/validation.h>

namespace {
CBestBlockRecord g_bestBlock; // guarded by csBestBlock
}

void PublishBestBlock(const CBlockIndex* pindex)
{
    {
        std::lock_guard<std::mutex> lock(csBestBlock);
        g_bestBlock = CBestBlockRecord();
        if (pindex) {
            g_bestBlock.hash = pindex->GetBlockHash();
            g_bestBlock.height = pindex->nHeight;
        }
    }
    cvBlockChange.notify_all();
}

const CBestBlockRecord& BestBlockLocked()
{
    return g_bestBlock;
}

CBestBlockRecord GetBestBlock()
{
    std::lock_guard<std::mutex> lock(csBestBlock);
    return g_bestBlock;
}
