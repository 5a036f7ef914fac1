// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// What happens at every change of the active tip (UpdateTip), the invalid
// chain and large-fork warnings, -alertnotify, and the small chain-state
// queries (initial download, verification progress, locator forks).

#include <node/bestblock.h>
#include <node/validation.h>

#include <common/chainparams.h>
#include <node/coins.h>
#include <node/txmempool.h>
#include <util/args.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/time.h>
#include <util/ui_interface.h>
#include <util/warnings.h>

#include <boost/algorithm/string/join.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <cassert>
#include <cmath>
#include <string>

namespace {

// An unknown-rules or unknown-version alert has gone through AlertNotify.
// Only the tip-changing thread (under cs_main) touches it.
bool fWarned = false;

// Once set, initial block download is over for the life of the process. Read
// without cs_main from every thread, hence atomic.
std::atomic<bool> latchToFalse(false);

// A fork this many blocks behind the tip no longer counts as a large fork.
const int FORK_WARNING_DEPTH = 72;

// The last block version from before version bits.
const int32_t LAST_OLD_BLOCK_VERSION = 4;

double Log2Work(const CBlockIndex* pindex) { return std::log(pindex->nChainWork.getdouble()) / std::log(2.0); }

std::string BlockTimeText(const CBlockIndex* pindex)
{
    return DateTimeStrFormat("%Y-%m-%d %H:%M:%S", pindex->GetBlockTime());
}

// Makes strWarning the miscellaneous warning and sends the first such alert
// of the process through AlertNotify.
void WarnOnce(const std::string& strWarning)
{
    SetMiscWarning(strWarning);
    if (!fWarned) {
        AlertNotify(strWarning);
        fWarned = true;
    }
}

} // namespace

void AlertNotify(const std::string& strMessage)
{
    uiInterface.NotifyAlertChanged();
    std::string strCmd = GetArg("-alertnotify", "");
    if (strCmd.empty()) return;

    // The message may come from the chain's contents: only the safe
    // characters reach the shell, and they go as one quoted word (a single
    // quote is not among them, so nothing can close the quoting).
    const std::string singleQuote("'");
    const std::string safeStatus = singleQuote + SanitizeString(strMessage) + singleQuote;
    boost::replace_all(strCmd, "%s", safeStatus);

    // The caller may hold cs_main: a thread that cannot be started is logged
    // rather than thrown through the tip change.
    try {
        boost::thread t(runCommand, strCmd);
        t.detach();
    } catch (const std::exception& e) {
        LogPrintf("AlertNotify: cannot start the -alertnotify command thread: %s\n", e.what());
    }
}

bool IsInitialBlockDownload()
{
    const CChainParams& chainParams = Params();
    if (latchToFalse.load(std::memory_order_relaxed)) return false;

    LOCK(cs_main);
    if (latchToFalse.load(std::memory_order_relaxed)) return false;
    if (fImporting || fReindex) return true;
    const CBlockIndex* tip = chainActive.Tip();
    if (tip == nullptr) return true;
    if (tip->nChainWork < UintToArith256(chainParams.GetConsensus().nMinimumChainWork)) return true;
    if (tip->GetBlockTime() < (GetTime() - nMaxTipAge)) return true;
    latchToFalse.store(true, std::memory_order_relaxed);
    return false;
}

double GuessVerificationProgress(const ChainTxData& data, const CBlockIndex* pindex)
{
    if (pindex == nullptr) return 0.0;

    const int64_t nNow = GetTime();
    double fTxTotal;
    if (pindex->nChainTx <= data.nTxCount) {
        fTxTotal = data.nTxCount + (nNow - data.nTime) * data.dTxRate;
    } else {
        fTxTotal = pindex->nChainTx + (nNow - pindex->GetBlockTime()) * data.dTxRate;
    }
    return pindex->nChainTx / fTxTotal;
}

CBlockIndex* FindForkInGlobalIndex(const CChain& chain, const CBlockLocator& locator)
{
    for (const uint256& hash : locator.vHashes) {
        const BlockMap::const_iterator mi = mapBlockIndex.find(hash);
        if (mi == mapBlockIndex.end()) continue;
        CBlockIndex* pindex = mi->second;
        if (chain.Contains(pindex)) return pindex;
        if (pindex->GetAncestor(chain.Height()) == chain.Tip()) return chain.Tip();
    }
    return chain.Genesis();
}

void CheckForkWarningConditions()
{
    // Forks seen while catching up say nothing about this node's chain.
    if (IsInitialBlockDownload()) return;

    if (pindexBestForkTip && chainActive.Height() - pindexBestForkTip->nHeight >= FORK_WARNING_DEPTH)
        pindexBestForkTip = nullptr;

    const CBlockIndex* tip = chainActive.Tip();
    if (pindexBestForkTip ||
        (pindexBestInvalid && pindexBestInvalid->nChainWork > tip->nChainWork + (GetBlockProof(*tip) * 6))) {
        if (!GetfLargeWorkForkFound() && pindexBestForkBase) {
            const std::string warning =
                std::string("'Warning: Large-work fork detected, forking after block ") +
                pindexBestForkBase->GetBlockHash().ToString() + std::string("'");
            AlertNotify(warning);
        }
        if (pindexBestForkTip && pindexBestForkBase) {
            LogPrintf("%s: Warning: Large valid fork found\n  forking the chain at height %d (%s)\n  lasting to "
                      "height %d (%s).\nChain state database corruption likely.\n",
                      "CheckForkWarningConditions", pindexBestForkBase->nHeight,
                      pindexBestForkBase->GetBlockHash().ToString(), pindexBestForkTip->nHeight,
                      pindexBestForkTip->GetBlockHash().ToString());
            SetfLargeWorkForkFound(true);
        } else {
            LogPrintf("%s: Warning: Found invalid chain at least ~6 blocks longer than our best chain.\nChain state "
                      "database corruption likely.\n",
                      "CheckForkWarningConditions");
            SetfLargeWorkInvalidChainFound(true);
        }
    } else {
        SetfLargeWorkForkFound(false);
        SetfLargeWorkInvalidChainFound(false);
    }
}

void CheckForkWarningConditionsOnNewFork(CBlockIndex* pindexNewForkTip)
{
    // The last common entry of the fork and the active chain.
    CBlockIndex* pfork = pindexNewForkTip;
    CBlockIndex* plonger = chainActive.Tip();
    while (pfork && pfork != plonger) {
        while (plonger && plonger->nHeight > pfork->nHeight) plonger = plonger->pprev;
        if (pfork == plonger) break;
        pfork = pfork->pprev;
    }

    // A fork counts as large when it has more than seven blocks' worth of
    // work of its own and is recent: a chain that was valid once and is now
    // rejected points at a corrupted chain state more likely than at a
    // legitimate reorganisation.
    if (pfork && (!pindexBestForkTip || pindexNewForkTip->nHeight > pindexBestForkTip->nHeight) &&
        pindexNewForkTip->nChainWork - pfork->nChainWork > (GetBlockProof(*pfork) * 7) &&
        chainActive.Height() - pindexNewForkTip->nHeight < FORK_WARNING_DEPTH) {
        pindexBestForkTip = pindexNewForkTip;
        pindexBestForkBase = pfork;
    }

    CheckForkWarningConditions();
}

void InvalidChainFound(CBlockIndex* pindexNew)
{
    if (!pindexBestInvalid || pindexNew->nChainWork > pindexBestInvalid->nChainWork) pindexBestInvalid = pindexNew;

    LogPrintf("%s: invalid block=%s  height=%d  log2_work=%.8g  date=%s\n", "InvalidChainFound",
              pindexNew->GetBlockHash().ToString(), pindexNew->nHeight, Log2Work(pindexNew), BlockTimeText(pindexNew));
    const CBlockIndex* tip = chainActive.Tip();
    assert(tip && "tip");
    LogPrintf("%s:  current best=%s  height=%d  log2_work=%.8g  date=%s\n", "InvalidChainFound",
              tip->GetBlockHash().ToString(), chainActive.Height(), Log2Work(tip), BlockTimeText(tip));
    CheckForkWarningConditions();
}

namespace {

// The signalling bits' states after the tip. They depend only on the last
// block of the version-bits window before the tip's successor, so every tip
// in one window has the same states: they are looked up once per window
// instead of once per block (29 walks to the window's end and cache lookups
// each). Keyed by that block's entry and hash (a reloaded index may reuse an
// entry's address) and by the window and threshold; cs_main.
struct WarningBitsMemo {
    bool fSet = false;
    const CBlockIndex* pindexWindowEnd = nullptr;
    uint256 hashWindowEnd;
    int nPeriod = 0;
    int nThreshold = 0;
    ThresholdState states[VERSIONBITS_NUM_BITS];
};
WarningBitsMemo warningBitsMemo;

const ThresholdState* WarningBitStates(const CBlockIndex* pindex, const Consensus::Params& params)
{
    const WarningBitsConditionChecker probe(0);
    const int nPeriod = probe.Period(params);
    const int nThreshold = probe.Threshold(params);
    const CBlockIndex* pindexWindowEnd =
        pindex && nPeriod > 0 ? pindex->GetAncestor(pindex->nHeight - ((pindex->nHeight + 1) % nPeriod)) : nullptr;
    const uint256 hashWindowEnd = pindexWindowEnd ? pindexWindowEnd->GetBlockHash() : uint256();
    WarningBitsMemo& memo = warningBitsMemo;
    if (nPeriod <= 0 || !memo.fSet || memo.pindexWindowEnd != pindexWindowEnd || memo.hashWindowEnd != hashWindowEnd ||
        memo.nPeriod != nPeriod || memo.nThreshold != nThreshold) {
        for (int bit = 0; bit < VERSIONBITS_NUM_BITS; bit++) {
            WarningBitsConditionChecker checker(bit);
            memo.states[bit] = checker.GetStateFor(pindex, params, warningcache[bit]);
        }
        memo.fSet = nPeriod > 0;
        memo.pindexWindowEnd = pindexWindowEnd;
        memo.hashWindowEnd = hashWindowEnd;
        memo.nPeriod = nPeriod;
        memo.nThreshold = nThreshold;
    }
    return memo.states;
}

} // namespace

void UpdateTip(CBlockIndex* pindexNew, const CChainParams& chainParams)
{
    chainActive.SetTip(pindexNew);

    // The pool's transactions may now be valid or invalid in new ways.
    mempool.AddTransactionsUpdated(1);

    // Published under csBestBlock before the waiters are woken, so that a
    // long poll that reads it without cs_main misses no tip.
    PublishBestBlock(pindexNew);

    std::vector<std::string> warningMessages;
    if (!IsInitialBlockDownload()) {
        const CBlockIndex* pindex = chainActive.Tip();
        const ThresholdState* states = WarningBitStates(pindex, chainParams.GetConsensus());
        for (int bit = 0; bit < VERSIONBITS_NUM_BITS; bit++) {
            const ThresholdState state = states[bit];
            if (state == THRESHOLD_ACTIVE) {
                WarnOnce(strprintf(_("Warning: unknown new rules activated (versionbit %i)"), bit));
            } else if (state == THRESHOLD_LOCKED_IN) {
                warningMessages.push_back(strprintf("unknown new rules are about to activate (versionbit %i)", bit));
            }
        }

        // Blocks signalling bits this node would not set itself. The version
        // expected after a block depends only on the last block of the
        // version-bits window before its successor's, so it is computed once
        // per window, not once per block.
        const int nPeriod = chainParams.GetConsensus().nMinerConfirmationWindow;
        int nWindow = -2;
        int32_t nExpectedVersion = 0;
        int nUpgraded = 0;
        for (int i = 0; i < 100 && pindex != nullptr; i++) {
            const CBlockIndex* pprev = pindex->pprev;
            const int nPrevWindow = pprev && nPeriod > 0 ? pprev->nHeight - ((pprev->nHeight + 1) % nPeriod) : -1;
            if (nPeriod <= 0 || nPrevWindow != nWindow) {
                nExpectedVersion = ComputeBlockVersion(pprev, chainParams.GetConsensus());
                nWindow = nPrevWindow;
            }
            if (pindex->nVersion > LAST_OLD_BLOCK_VERSION && (pindex->nVersion & ~nExpectedVersion) != 0)
                ++nUpgraded;
            pindex = pindex->pprev;
        }
        if (nUpgraded > 0)
            warningMessages.push_back(strprintf("%d of last 100 blocks have unexpected version", nUpgraded));
        if (nUpgraded > 100 / 2) {
            WarnOnce(_("Warning: Unknown block versions being mined! It's possible unknown rules are in effect"));
        }
    }

    // One call for the whole line: the lines other threads log meanwhile
    // go before or after it, never into it.
    const CBlockIndex* tip = chainActive.Tip();
    std::string line = strprintf(
        "%s: new best=%s height=%d version=0x%08x log2_work=%.8g tx=%lu date='%s' progress=%f cache=%.1fMiB(%utx)",
        "UpdateTip", tip->GetBlockHash().ToString(), chainActive.Height(), tip->nVersion, Log2Work(tip),
        (unsigned long)tip->nChainTx, BlockTimeText(tip), GuessVerificationProgress(chainParams.TxData(), tip),
        pcoinsTip->DynamicMemoryUsage() * (1.0 / (1 << 20)), pcoinsTip->GetCacheSize());
    if (!warningMessages.empty()) line += strprintf(" warning='%s'", boost::algorithm::join(warningMessages, ", "));
    LogPrintf("%s\n", line);
}
