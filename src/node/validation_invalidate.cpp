// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The manual operations on the block tree: invalidating a block by hand,
// reconsidering it (clearing failure marks) and preferring one tip among
// tips of equal work.

#include <node/validation.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/coins.h>
#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <util/args.h>
#include <util/ui_interface.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Drops what the shortened chain makes final-invalid or immature.
void RemoveForShortenedChain()
{
    mempool.removeForReorg(pcoinsTip, uint32_t(chainActive.Tip()->nHeight + 1), STANDARD_LOCKTIME_VERIFY_FLAGS);
}

} // namespace

bool InvalidateBlock(CValidationState& state, const CChainParams& chainparams, CBlockIndex* pindex)
{
    // Disconnecting the genesis block would leave no chain at all (and it has
    // no undo data): refuse before anything is marked.
    if (pindex->pprev == nullptr)
        return state.Invalid(false, 0, "cannot invalidate the genesis block");

    pindex->nStatus |= BLOCK_FAILED_VALID;
    setDirtyBlockIndex.insert(pindex);
    setBlockIndexCandidates.erase(pindex);

    while (chainActive.Contains(pindex)) {
        CBlockIndex* pindexWalk = chainActive.Tip();
        pindexWalk->nStatus |= BLOCK_FAILED_CHILD;
        setDirtyBlockIndex.insert(pindexWalk);
        setBlockIndexCandidates.erase(pindexWalk);
        if (!DisconnectTip(state, chainparams)) {
            RemoveForShortenedChain();
            return false;
        }
    }

    LimitMempoolSize(mempool, size_t(GetArg("-maxmempool", DEFAULT_MAX_MEMPOOL_SIZE)) * 1000000,
                     (unsigned long)(GetArg("-mempoolexpiry", DEFAULT_MEMPOOL_EXPIRY) * 60 * 60));

    // Entries the old tip outranked may be candidates again now.
    RefillBlockIndexCandidates();

    InvalidChainFound(pindex);
    RemoveForShortenedChain();
    uiInterface.BlockTipUpdated(IsInitialBlockDownload(), pindex->pprev);
    return true;
}

bool ResetBlockFailureFlags(CBlockIndex* pindex)
{
    // All of it happens under the caller's cs_main, and every structure is
    // whole again before it returns: the consistency check that other
    // threads run between the steps of an activation sees no half-done reset.
    const int nHeight = pindex->nHeight;

    // The entry and its descendants lose their marks, and so do its
    // ancestors. The lowest ancestor that had a mark roots the subtree in
    // which a mark may have been derived from one cleared here.
    CBlockIndex* pindexRoot = pindex;
    for (const auto& entry : mapBlockIndex) {
        CBlockIndex* pindexIter = entry.second;
        if ((pindexIter->nStatus & BLOCK_FAILED_MASK) && pindexIter->GetAncestor(nHeight) == pindex) {
            pindexIter->nStatus &= ~BLOCK_FAILED_MASK;
            setDirtyBlockIndex.insert(pindexIter);
        }
    }
    for (CBlockIndex* pindexWalk = pindex; pindexWalk != nullptr; pindexWalk = pindexWalk->pprev) {
        if (pindexWalk->nStatus & BLOCK_FAILED_MASK) {
            pindexWalk->nStatus &= ~BLOCK_FAILED_MASK;
            setDirtyBlockIndex.insert(pindexWalk);
            pindexRoot = pindexWalk;
        }
    }

    // Every block under the root, parents before children.
    const int nRootHeight = pindexRoot->nHeight;
    std::vector<CBlockIndex*> vSubtree;
    for (const auto& entry : mapBlockIndex) {
        if (entry.second->GetAncestor(nRootHeight) == pindexRoot) vSubtree.push_back(entry.second);
    }
    std::sort(vSubtree.begin(), vSubtree.end(),
              [](const CBlockIndex* a, const CBlockIndex* b) { return a->nHeight < b->nHeight; });

    // A block that did not fail itself keeps its mark only while its parent
    // carries one: a side branch marked for an ancestor cleared above is
    // valid again.
    for (CBlockIndex* pindexIter : vSubtree) {
        if ((pindexIter->nStatus & BLOCK_FAILED_MASK) != BLOCK_FAILED_CHILD) continue;
        if (pindexIter->pprev != nullptr && (pindexIter->pprev->nStatus & BLOCK_FAILED_MASK)) continue;
        pindexIter->nStatus &= ~BLOCK_FAILED_MASK;
        setDirtyBlockIndex.insert(pindexIter);
    }
    if (pindexBestInvalid != nullptr && !(pindexBestInvalid->nStatus & BLOCK_FAILED_MASK)) pindexBestInvalid = nullptr;

    // Blocks with data go where their data's arrival would have put them:
    // linked (or waiting for an ancestor's data), and candidates unless
    // they sort before the tip. That includes blocks stored while their
    // parent was marked failed.
    for (CBlockIndex* pindexIter : vSubtree) {
        if ((pindexIter->nStatus & BLOCK_HAVE_DATA) && pindexIter->nChainTx == 0) LinkBlockWithData(pindexIter);
    }
    for (CBlockIndex* pindexIter : vSubtree)
        AddBlockIndexCandidate(pindexIter);
    return true;
}

bool PreciousBlock(CValidationState& state, const CChainParams& params, CBlockIndex* pindex)
{
    // No other activation may run between the new order and the one below.
    LOCK(cs_chainActivation);
    {
        LOCK(cs_main);
        if (pindex->nChainWork < chainActive.Tip()->nChainWork) return true;

        // The counter starts again once the tip has gained work, so the ids
        // stay far from the end of their range.
        if (chainActive.Tip()->nChainWork > nLastPreciousChainwork) nBlockReverseSequenceId = -1;
        nLastPreciousChainwork = chainActive.Tip()->nChainWork;

        setBlockIndexCandidates.erase(pindex);
        pindex->nSequenceId = nBlockReverseSequenceId;
        if (nBlockReverseSequenceId > std::numeric_limits<int32_t>::min()) nBlockReverseSequenceId--;
        if (IsBlockIndexCandidate(pindex)) {
            setBlockIndexCandidates.insert(pindex);
            PruneBlockIndexCandidates();
        }
    }
    return ActivateBestChain(state, params);
}
