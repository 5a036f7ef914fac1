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

#include <limits>

namespace {

// Whether pindex could be the tip: valid up to its transactions and all its
// ancestors' data held.
bool IsCandidate(const CBlockIndex* pindex)
{
    return pindex->IsValid(BLOCK_VALID_TRANSACTIONS) && pindex->nChainTx != 0;
}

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
    for (const auto& entry : mapBlockIndex) {
        CBlockIndex* pindexIter = entry.second;
        if (IsCandidate(pindexIter) && !setBlockIndexCandidates.value_comp()(pindexIter, chainActive.Tip()))
            setBlockIndexCandidates.insert(pindexIter);
    }

    InvalidChainFound(pindex);
    RemoveForShortenedChain();
    uiInterface.BlockTipUpdated(IsInitialBlockDownload(), pindex->pprev);
    return true;
}

bool ResetBlockFailureFlags(CBlockIndex* pindex)
{
    const int nHeight = pindex->nHeight;

    // The entry and its descendants.
    for (const auto& entry : mapBlockIndex) {
        CBlockIndex* pindexIter = entry.second;
        if (!pindexIter->IsValid(BLOCK_VALID_TRANSACTIONS) && pindexIter->GetAncestor(nHeight) == pindex) {
            pindexIter->nStatus &= ~BLOCK_FAILED_MASK;
            setDirtyBlockIndex.insert(pindexIter);
            if (IsCandidate(pindexIter) && setBlockIndexCandidates.value_comp()(chainActive.Tip(), pindexIter))
                setBlockIndexCandidates.insert(pindexIter);
            if (pindexIter == pindexBestInvalid) pindexBestInvalid = nullptr;
        }
    }

    // Its ancestors.
    while (pindex != nullptr) {
        if (pindex->nStatus & BLOCK_FAILED_MASK) {
            pindex->nStatus &= ~BLOCK_FAILED_MASK;
            setDirtyBlockIndex.insert(pindex);
        }
        pindex = pindex->pprev;
    }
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
        if (IsCandidate(pindex)) {
            setBlockIndexCandidates.insert(pindex);
            PruneBlockIndexCandidates();
        }
    }
    return ActivateBestChain(state, params);
}
