// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Start-up chain verification: the newest blocks of the active chain are
// read, checked, their undo data read, disconnected from a scratch copy of
// the coins view and connected again, by check level.

#include <node/validation.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/coins.h>
#include <node/undo.h>
#include <primitives/block.h>
#include <util/logging.h>
#include <util/shutdown.h>
#include <util/ui_interface.h>

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <limits>

namespace {

// A share of the depth as a whole percentage in 1..99, for the progress
// display.
int ProgressPercent(double fraction)
{
    return std::max(1, std::min(99, static_cast<int>(fraction)));
}

} // namespace

CVerifyDB::CVerifyDB()
{
    uiInterface.ShowProgress(_("Verifying blocks..."), 0);
}

CVerifyDB::~CVerifyDB()
{
    uiInterface.ShowProgress("", 100);
}

bool CVerifyDB::VerifyDB(const CChainParams& chainparams, CCoinsView* coinsview, int nCheckLevel, int nCheckDepth)
{
    LOCK(cs_main);
    if (chainActive.Tip() == nullptr || chainActive.Tip()->pprev == nullptr) return true;

    if (nCheckDepth <= 0) nCheckDepth = std::numeric_limits<int>::max();
    if (nCheckDepth > chainActive.Height()) nCheckDepth = chainActive.Height();
    nCheckLevel = std::max(0, std::min(4, nCheckLevel));
    LogPrintf("Verifying last %i blocks at level %i\n", nCheckDepth, nCheckLevel);

    const Consensus::Params& consensus = chainparams.GetConsensus();
    CCoinsViewCache coins(coinsview);
    CBlockIndex* pindexState = chainActive.Tip();
    CBlockIndex* pindexFailure = nullptr;
    int nGoodTransactions = 0;
    int reportDone = 0;
    CValidationState state;
    LogPrintf("[0%%]...");
    for (CBlockIndex* pindex = chainActive.Tip(); pindex && pindex->pprev; pindex = pindex->pprev) {
        boost::this_thread::interruption_point();
        const int percentageDone = ProgressPercent((double)(chainActive.Height() - pindex->nHeight) /
                                                   (double)nCheckDepth * (nCheckLevel >= 4 ? 50 : 100));
        if (reportDone < percentageDone / 10) {
            LogPrintf("[%d%%]...", percentageDone);
            reportDone = percentageDone / 10;
        }
        uiInterface.ShowProgress(_("Verifying blocks..."), percentageDone);
        if (pindex->nHeight < chainActive.Height() - nCheckDepth) break;
        if (fPruneMode && !(pindex->nStatus & BLOCK_HAVE_DATA)) {
            // Pruned blocks cannot be checked; what is older is gone too.
            LogPrintf("VerifyDB(): block verification stopping at height %d (pruning, no data)\n", pindex->nHeight);
            break;
        }
        CBlock block;
        // Level 0: the block can be read.
        if (!ReadBlockFromDisk(block, pindex, consensus))
            return error("VerifyDB(): *** ReadBlockFromDisk failed at %d, hash=%s", pindex->nHeight,
                         pindex->GetBlockHash().ToString());
        // Level 1: it is a valid block on its own.
        if (nCheckLevel >= 1 && !CheckBlock(block, state, consensus))
            return error("%s: *** found bad block at %d, hash=%s (%s)\n", "VerifyDB", pindex->nHeight,
                         pindex->GetBlockHash().ToString(), FormatStateMessage(state));
        // Level 2: its undo record reads and its checksum matches.
        if (nCheckLevel >= 2 && (pindex->nStatus & BLOCK_HAVE_UNDO)) {
            CBlockUndo undo;
            if (!UndoReadFromDisk(undo, pindex->GetUndoPos(), pindex->pprev->GetBlockHash()))
                return error("VerifyDB(): *** found bad undo data at %d, hash=%s\n", pindex->nHeight,
                             pindex->GetBlockHash().ToString());
        }
        // Level 3: it comes off the coins cleanly, while the scratch copy
        // fits the coins-cache budget.
        if (nCheckLevel >= 3 && pindex == pindexState &&
            (coins.DynamicMemoryUsage() + pcoinsTip->DynamicMemoryUsage()) <= nCoinCacheUsage) {
            bool fClean = true;
            if (!DisconnectBlock(block, state, pindex, coins, &fClean))
                return error("VerifyDB(): *** irrecoverable inconsistency in block data at %d, hash=%s",
                             pindex->nHeight, pindex->GetBlockHash().ToString());
            pindexState = pindex->pprev;
            if (!fClean) {
                nGoodTransactions = 0;
                pindexFailure = pindex;
            } else {
                nGoodTransactions += block.vtx.size();
            }
        }
        if (ShutdownRequested()) return true;
    }
    if (pindexFailure)
        return error("VerifyDB(): *** coin database inconsistencies found (last %i blocks, %i good transactions "
                     "before that)\n",
                     chainActive.Height() - pindexFailure->nHeight + 1, nGoodTransactions);

    // Level 4: what came off goes on again.
    if (nCheckLevel >= 4) {
        CBlockIndex* pindex = pindexState;
        while (pindex != chainActive.Tip()) {
            boost::this_thread::interruption_point();
            uiInterface.ShowProgress(
                _("Verifying blocks..."),
                ProgressPercent(100 - (double)(chainActive.Height() - pindex->nHeight) / (double)nCheckDepth * 50));
            pindex = chainActive.Next(pindex);
            CBlock block;
            if (!ReadBlockFromDisk(block, pindex, consensus))
                return error("VerifyDB(): *** ReadBlockFromDisk failed at %d, hash=%s", pindex->nHeight,
                             pindex->GetBlockHash().ToString());
            if (!ConnectBlock(block, state, pindex, coins, chainparams))
                return error("VerifyDB(): *** found unconnectable block at %d, hash=%s", pindex->nHeight,
                             pindex->GetBlockHash().ToString());
        }
    }

    LogPrintf("[DONE].\n");
    LogPrintf("No coin database inconsistencies in last %i blocks (%i transactions)\n",
              chainActive.Height() - pindexState->nHeight, nGoodTransactions);

    return true;
}
