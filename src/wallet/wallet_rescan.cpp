// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet walking the chain and the peers on its own: rescans of the
// block files, resubmission to the memory pool, relay and periodic
// rebroadcast, and the wallet side of zapping transaction records.

#include <wallet/wallet.h>

#include <common/chainparams.h>
#include <common/protocol.h>
#include <consensus/validationstate.h>
#include <net/net.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/strformat.h>
#include <util/time.h>
#include <util/ui_interface.h>
#include <wallet/db.h>

#include <algorithm>
#include <map>

const CBlockIndex* CWallet::ScanForWalletTransactions(const CBlockIndex* pindexStart, bool fUpdate)
{
    int64_t nNow = GetTime();
    const CChainParams& chainParams = Params();
    const CBlockIndex* ret = nullptr;
    const CBlockIndex* pindex = pindexStart;
    LOCK2(cs_main, cs_wallet);

    // No need to read blocks from well before the oldest key: they cannot
    // hold its transactions (the margin covers skewed block times).
    while (pindex && nFirstKeyTime && pindex->GetBlockTime() < nFirstKeyTime - 7200) pindex = chainActive.Next(pindex);

    const std::string strTitle = _("Rescanning...");
    ShowProgress(strTitle, 0);
    const double dProgressStart = GuessVerificationProgress(chainParams.TxData(), pindex);
    const double dProgressTip = GuessVerificationProgress(chainParams.TxData(), chainActive.Tip());
    while (pindex) {
        if (pindex->nHeight % 100 == 0 && dProgressTip - dProgressStart > 0.0) {
            const double dFraction = (GuessVerificationProgress(chainParams.TxData(), pindex) - dProgressStart) /
                                     (dProgressTip - dProgressStart);
            ShowProgress(strTitle, std::max(1, std::min(99, (int)(dFraction * 100))));
        }

        CBlock block;
        if (ReadBlockFromDisk(block, pindex, chainParams.GetConsensus())) {
            for (size_t posInBlock = 0; posInBlock < block.vtx.size(); ++posInBlock) {
                AddToWalletIfInvolvingMe(*block.vtx[posInBlock], pindex, (int)posInBlock, fUpdate);
            }
            if (!ret) ret = pindex;
        } else {
            ret = nullptr;
        }
        WalletCrashPoint("rescan-block");
        pindex = chainActive.Next(pindex);
        if (GetTime() >= nNow + 60 && pindex) {
            nNow = GetTime();
            LogPrintStr(strprintf("Still rescanning. At block %d. Progress=%f\n", pindex->nHeight,
                                  GuessVerificationProgress(chainParams.TxData(), pindex)));
        }
    }
    if (pindexStart) SyncPoolForNewScript(fUpdate);
    ShowProgress(strTitle, 100);
    return ret;
}

void CWallet::SyncPoolForNewScript(bool fUpdate)
{
    LOCK(cs_wallet);
    // A transaction of the pool may pay or spend what a new key or script
    // makes the wallet's, as a start that loads the pool would find; parents
    // first, so that a child's debit sees its parent recorded.
    for (const TxMempoolInfo& info : mempool.infoAll()) AddToWalletIfInvolvingMe(*info.txRef, nullptr, -1, fUpdate);
}

void CWallet::MarkDirtyForNewScript()
{
    // Outputs already in the wallet or in the pool may pay it, or spend
    // what it pays: every amount is taken again.
    MarkDirty();
    SyncPoolForNewScript();
}

void CWallet::ReacceptWalletTransactions()
{
    if (!fBroadcastEnabled) return;
    LOCK2(cs_main, cs_wallet);

    std::vector<CWalletTx*> vWtx;
    for (auto& item : mapWallet) {
        const uint256& wtxid = item.first;
        CWalletTx& wtx = item.second;
        assert(wtx.GetHash() == wtxid && "wtx.GetHash() == wtxid");
        if (!wtx.IsCoinBase() && wtx.GetDepthInMainChain() == 0 && !wtx.IsAbandoned()) vWtx.push_back(&wtx);
    }
    for (CWalletTx* pwtx : ParentsFirst(std::move(vWtx))) {
        LOCK(mempool.cs);
        CValidationState state;
        pwtx->AcceptToMemoryPool(maxTxFee, state);
    }
}

std::vector<CWalletTx*> CWallet::ParentsFirst(std::vector<CWalletTx*> vWtx) const
{
    // Order positions may disagree with the spends (an import can record a
    // child before its parent); ties keep the smaller txid.
    std::sort(vWtx.begin(), vWtx.end(), [](const CWalletTx* a, const CWalletTx* b) {
        if (a->nOrderPosition != b->nOrderPosition) return a->nOrderPosition < b->nOrderPosition;
        return a->GetHash() < b->GetHash();
    });
    std::map<uint256, CWalletTx*> mapPending;
    for (CWalletTx* pwtx : vWtx) mapPending.emplace(pwtx->GetHash(), pwtx);
    std::vector<CWalletTx*> vOut;
    vOut.reserve(vWtx.size());
    // Depth first: a transaction goes out once every pending parent has;
    // (transaction, next input to look at) on the stack.
    std::vector<std::pair<CWalletTx*, size_t>> stack;
    for (CWalletTx* pwtxRoot : vWtx) {
        if (!mapPending.erase(pwtxRoot->GetHash())) continue;
        stack.emplace_back(pwtxRoot, 0);
        while (!stack.empty()) {
            CWalletTx* pwtx = stack.back().first;
            const size_t nIn = stack.back().second;
            if (nIn == pwtx->tx->vin.size()) {
                vOut.push_back(pwtx);
                stack.pop_back();
                continue;
            }
            ++stack.back().second;
            const auto it = mapPending.find(pwtx->tx->vin[nIn].prevout.hash);
            if (it == mapPending.end()) continue;
            CWalletTx* pwtxParent = it->second;
            mapPending.erase(it);
            stack.emplace_back(pwtxParent, 0);
        }
    }
    return vOut;
}

bool CWalletTx::RelayWalletTransaction(CConnman* connman)
{
    assert(GetWallet());
    // A wallet that does not broadcast relays nothing, whoever asks.
    if (!GetWallet()->GetBroadcastTransactions()) return false;
    if (IsCoinBase() || IsAbandoned() || GetDepthInMainChain() != 0) return false;

    CValidationState state;
    if (!InMempool() && !AcceptToMemoryPool(maxTxFee, state)) return false;
    LogPrintStr(strprintf("Relaying wtx %s\n", GetHash().ToString()));
    if (!connman) return false;
    const CInv inv(MSG_TX, GetHash());
    connman->ForEachConnectedNode([&inv](CNode* pnode) { pnode->PushInventory(inv); });
    return true;
}

std::vector<uint256> CWallet::ResendWalletTransactionsBefore(int64_t nTime, CConnman* connman)
{
    std::vector<uint256> result;
    LOCK(cs_wallet);
    std::vector<CWalletTx*> vWtx;
    for (auto& item : mapWallet) {
        CWalletTx& wtx = item.second;
        if ((int64_t)wtx.nReceivedTime <= nTime) vWtx.push_back(&wtx);
    }
    // A child relayed before its parent is refused by the pool.
    for (CWalletTx* pwtx : ParentsFirst(std::move(vWtx))) {
        if (pwtx->RelayWalletTransaction(connman)) result.push_back(pwtx->GetHash());
    }
    return result;
}

void CWallet::ResendWalletTransactions(int64_t nBestBlockTime, CConnman* connman)
{
    if (GetTime() < nNextResendTime || !fBroadcastEnabled) return;
    const bool fFirst = (nNextResendTime == 0);
    nNextResendTime = GetTime() + GetRand(30 * 60);
    if (fFirst) return;
    // Only after a new block since the last rebroadcast.
    if (nBestBlockTime < nLastResendTime) return;
    nLastResendTime = GetTime();

    // Only transactions that had time to reach a block and did not.
    LOCK(cs_main);
    std::vector<uint256> relayed = ResendWalletTransactionsBefore(nBestBlockTime - 5 * 60, connman);
    if (!relayed.empty()) {
        LogPrintStr(strprintf("%s: rebroadcast %u unconfirmed transactions\n", "ResendWalletTransactions",
                              relayed.size()));
    }
}

// The pool records go with a rewrite: the key pool must be refilled from
// fresh keys after a rewrite the zap asked for.
static WalletDBResult RewriteWithoutPool(CWallet& wallet, WalletDBResult nZapResult)
{
    if (nZapResult == WALLETDB_NEED_REWRITE) wallet.RewriteWithoutKeyPool();
    return nZapResult;
}

WalletDBResult CWallet::ZapWalletTx(std::vector<CWalletTx>& vWtx)
{
    if (!fHasFile) return WALLETDB_LOAD_OK;
    CompletePendingRewriteOrWarn(strWalletFileName);
    WalletDBResult nZapResult = CWalletDB(strWalletFileName, "cr+").ZapWalletTx(this, vWtx);
    return RewriteWithoutPool(*this, nZapResult);
}

WalletDBResult CWallet::ZapSelectTx(std::vector<uint256>& vHashIn, std::vector<uint256>& vHashOut)
{
    if (!fHasFile) return WALLETDB_LOAD_OK;
    WalletDBResult nZapResult = CWalletDB(strWalletFileName, "cr+").ZapSelectTx(this, vHashIn, vHashOut);
    nZapResult = RewriteWithoutPool(*this, nZapResult);
    if (nZapResult == WALLETDB_LOAD_OK) MarkDirty();
    return nZapResult;
}
