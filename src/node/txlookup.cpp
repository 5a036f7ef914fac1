// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/txlookup.h>

#include <node/abortnode.h>
#include <node/blockstorage.h>
#include <node/coins.h>
#include <node/txdb.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <primitives/block.h>
#include <util/clientversion.h>
#include <util/logging.h>
#include <util/streams.h>

#include <cstdio>
#include <exception>

namespace {

/** The transaction that the index record pos points at, with the id of
 * its block. False (logged) when it cannot be read or is not `hash`. */
bool ReadIndexedTransaction(const uint256& hash, const CDiskTxPos& pos, SharedTransaction& txOut, uint256& hashBlock)
{
    CAutoFile file(OpenBlockFile(pos, true), SERTYPE_DISK, CLIENT_VERSION);
    if (file.IsNull()) return error("%s: OpenBlockFile failed", "GetTransaction");
    CBlockHeader header;
    SharedTransaction tx;
    try {
        file >> header;
        if (std::fseek(file.Get(), static_cast<long>(pos.nTxOffset), SEEK_CUR) != 0) {
            return error("%s: Deserialize or I/O error - %s", "GetTransaction", "fseek failed");
        }
        file >> tx;
    } catch (const std::exception& e) {
        return error("%s: Deserialize or I/O error - %s", "GetTransaction", e.what());
    }
    if (tx->GetHash() != hash) return error("%s: txid mismatch", "GetTransaction");
    hashBlock = header.GetHash();
    txOut = tx;
    return true;
}

} // namespace

bool GetTransaction(const uint256& hash, SharedTransaction& txOut, const Consensus::Params& consensusParams,
                    uint256& hashBlock, bool fAllowSlow)
{
    LOCK(cs_main);

    SharedTransaction ptx = mempool.get(hash);
    if (ptx) {
        txOut = ptx;
        return true;
    }

    const CBlockIndex* pindexSlow = nullptr;
    try {
        if (fTxIndex && pblocktree) {
            CDiskTxPos postx;
            if (pblocktree->ReadTxIndex(hash, postx)) return ReadIndexedTransaction(hash, postx, txOut, hashBlock);
        }
        if (fAllowSlow && pcoinsTip) {
            const CCoins* coins = pcoinsTip->AccessCoins(hash);
            if (coins && coins->nHeight > 0) pindexSlow = chainActive[coins->nHeight];
        }
    } catch (const std::exception& e) {
        // The databases throw only when they cannot be read: the node cannot
        // go on with them.
        return AbortNode(std::string("System error: ") + e.what());
    }

    if (pindexSlow) {
        CBlock block;
        if (ReadBlockFromDisk(block, pindexSlow, consensusParams)) {
            for (const SharedTransaction& tx : block.vtx) {
                if (tx->GetHash() == hash) {
                    txOut = tx;
                    hashBlock = pindexSlow->GetBlockHash();
                    return true;
                }
            }
        }
    }
    return false;
}
