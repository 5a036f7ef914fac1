// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Following the chain: recording transactions from validation's signals,
// merging updates, the spends index and shared metadata, conflicts,
// abandonment, the replacement marker, request counts and the best block.

#include <wallet/wallet.h>

#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <util/args.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/timedata.h>

#include <boost/algorithm/string/replace.hpp>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// -walletnotify commands run one after another on one worker thread, outside
// every lock. The queue is bounded: a rescan that records thousands of
// transactions waits for the worker instead of starting thousands of shells,
// and no notification is dropped. The worker never takes a wallet lock, so a
// producer waiting with cs_wallet held cannot deadlock with it.
class WalletNotifyQueue
{
public:
    static const size_t MAX_PENDING = 64;

    void Push(const std::string& strCmd)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_fStarted) {
            std::thread(&WalletNotifyQueue::Run, this).detach();
            m_fStarted = true;
        }
        m_cvRoom.wait(lock, [this] { return m_queue.size() < MAX_PENDING; });
        m_queue.push_back(strCmd);
        m_cvWork.notify_one();
    }

private:
    void Run()
    {
        for (;;) {
            std::string strCmd;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cvWork.wait(lock, [this] { return !m_queue.empty(); });
                strCmd = m_queue.front();
                m_queue.pop_front();
                m_cvRoom.notify_one();
            }
            runCommand(strCmd);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cvWork;
    std::condition_variable m_cvRoom;
    std::deque<std::string> m_queue;
    bool m_fStarted = false;
};

WalletNotifyQueue& NotifyQueue()
{
    // Never destroyed: the detached worker may outlive static destruction.
    static WalletNotifyQueue* queue = new WalletNotifyQueue();
    return *queue;
}

bool IsConflictMark(const CWalletTx& wtx)
{
    return wtx.nPosInBlock == -1 && !wtx.hashUnset();
}

} // namespace

// Writes through pwalletdb; a wallet without a file keeps memory only and
// counts every write as done.
static bool WriteTxTo(CWalletDB* pwalletdb, const CWalletTx& wtx)
{
    return !pwalletdb || pwalletdb->WriteTx(wtx);
}

// What a walk over descendants does with one transaction.
enum class WalkMark {
    NONE,    // unchanged, and so are its descendants: the walk stops here
    STALE,   // its record stays, its cached amounts do not
    CHANGED, // its record changed
};

// The walk shared by conflict marking, abandonment and lifted conflicts: from
// hashTx through every wallet descendant, each visited once. fnMark decides
// for one transaction whether it changes (and changes it); only through a
// changed or stale transaction does the walk reach that transaction's
// spenders. Such a transaction and the parents of its inputs are marked
// dirty; a changed one is written through pwalletdb when given (never a
// stale one: the wallet's load calls this with its cursor open).
template <typename Mark>
static void WalkDescendants(CWallet& wallet, const uint256& hashTx, CWalletDB* pwalletdb, Mark fnMark)
{
    std::set<uint256> todo;
    std::set<uint256> done;
    todo.insert(hashTx);
    while (!todo.empty()) {
        const uint256 now = *todo.begin();
        todo.erase(todo.begin());
        done.insert(now);
        auto it = wallet.mapWallet.find(now);
        assert(it != wallet.mapWallet.end() && "mapWallet.count(now)");
        CWalletTx& wtx = it->second;
        const WalkMark mark = fnMark(wtx);
        if (mark == WalkMark::NONE) continue;
        wtx.MarkDirty();
        if (mark == WalkMark::CHANGED) WriteTxTo(pwalletdb, wtx);
        for (unsigned int i = 0; i < wtx.tx->vout.size(); ++i) {
            auto range = wallet.mapOutpointSpends.equal_range(COutPoint(now, i));
            for (auto iter = range.first; iter != range.second; ++iter) {
                if (!done.count(iter->second)) todo.insert(iter->second);
            }
        }
        for (const CTxIn& txin : wtx.tx->vin) {
            auto pit = wallet.mapWallet.find(txin.prevout.hash);
            if (pit != wallet.mapWallet.end()) pit->second.MarkDirty();
        }
    }
}

// The wallet transactions other than txid that spend outpoint. A copy, not
// the index's range: the callers walk and write while they go through it.
static std::vector<uint256> OtherSpenders(const CWallet& wallet, const COutPoint& outpoint, const uint256& txid)
{
    std::vector<uint256> vSpenders;
    const auto range = wallet.mapOutpointSpends.equal_range(outpoint);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second != txid) vSpenders.push_back(it->second);
    }
    return vSpenders;
}

void CWallet::SyncTransaction(const CTransaction& tx, const CBlockIndex* pindex, int posInBlock)
{
    LOCK2(cs_main, cs_wallet);
    if (posInBlock == -1) {
        // Outside a block (its block left the chain, or it entered the
        // pool) the transaction conflicts with nothing, whether or not it
        // is the wallet's: wallet transactions that spend what it spends
        // may count again, and so may what spends them, so that the coins
        // they spend are spent again. Their cached credits and their
        // parents' are stale.
        for (const CTxIn& txin : tx.vin) {
            for (const uint256& spender : OtherSpenders(*this, txin.prevout, tx.GetHash()))
                WalkDescendants(*this, spender, nullptr, [](CWalletTx&) { return WalkMark::STALE; });
        }
    }
    AddToWalletIfInvolvingMe(tx, pindex, posInBlock, true);
}

bool CWallet::AddToWalletIfInvolvingMe(const CTransaction& tx, const CBlockIndex* pindex, int posInBlock, bool fUpdate)
{
    if (posInBlock != -1 && pindex) {
        for (const CTxIn& txin : tx.vin) {
            for (const uint256& spender : OtherSpenders(*this, txin.prevout, tx.GetHash())) {
                LogPrintStr(strprintf("Transaction %s (in block %s) conflicts with wallet transaction %s (both spend %s:%i)\n",
                                      tx.GetHash().ToString(), pindex->GetBlockHash().ToString(), spender.ToString(),
                                      txin.prevout.hash.ToString(), txin.prevout.n));
                MarkConflicted(pindex->GetBlockHash(), spender);
            }
        }
    }

    const bool fExisted = mapWallet.count(tx.GetHash()) != 0;
    if (fExisted && !fUpdate) return false;
    if (!fExisted && !IsMine(tx) && !(GetDebit(tx, ISMINE_ALL) > 0)) return false;

    CWalletTx wtx(this, MakeSharedTransaction(tx));
    if (posInBlock != -1 && pindex) wtx.SetMerkleBranch(pindex, posInBlock);
    return AddToWallet(wtx, false);
}

// The receive time clamped between the latest earlier entry (by order
// position, at most 300 s after the receive time) and the block's time.
static unsigned int ComputeSmartTime(const CWallet& wallet, const CWalletTx& wtx, int64_t nBlockTime)
{
    const int64_t nReceived = wtx.nReceivedTime;
    const int64_t nTolerance = nReceived + 300;
    int64_t nLatestEntry = 0;
    int64_t nLatestTolerated = nReceived;
    for (auto it = wallet.mapOrderedTxItems.rbegin(); it != wallet.mapOrderedTxItems.rend(); ++it) {
        const CWalletTx* pwtx = it->second.first;
        if (pwtx == &wtx) continue;
        const CAccountingEntry* pacentry = it->second.second;
        int64_t nItemTime = 0;
        if (pwtx) {
            nItemTime = pwtx->nSmartTime ? pwtx->nSmartTime : pwtx->nReceivedTime;
        } else if (pacentry) {
            nItemTime = pacentry->nTime;
        }
        if (nItemTime <= nTolerance) {
            nLatestEntry = nItemTime;
            nLatestTolerated = std::max(nReceived, nItemTime);
            break;
        }
    }
    return (unsigned int)std::max(nLatestEntry, std::min(nBlockTime, nLatestTolerated));
}

bool CWallet::AddToWallet(const CWalletTx& wtxIn, bool fFlushOnClose)
{
    LOCK(cs_wallet);
    std::unique_ptr<CWalletDB> pwalletdb;
    if (fHasFile) pwalletdb.reset(new CWalletDB(strWalletFileName, "r+", fFlushOnClose));

    const uint256 hash = wtxIn.GetHash();
    auto ret = mapWallet.insert(std::make_pair(hash, wtxIn));
    CWalletTx& wtx = ret.first->second;
    wtx.AttachWallet(this);
    const bool fInsertedNew = ret.second;
    bool fUpdated = false;

    if (fInsertedNew) {
        wtx.nReceivedTime = GetAdjustedTime();
        wtx.nOrderPosition = IncOrderPosNext(pwalletdb.get());
        mapOrderedTxItems.insert(std::make_pair(wtx.nOrderPosition, TxPair(&wtx, nullptr)));
        wtx.nSmartTime = wtx.nReceivedTime;
        if (!wtxIn.hashUnset()) {
            auto mi = mapBlockIndex.find(wtxIn.hashContainingBlock);
            if (mi != mapBlockIndex.end() && mi->second) {
                wtx.nSmartTime = ComputeSmartTime(*this, wtx, mi->second->GetBlockTime());
            } else {
                LogPrintStr(strprintf("AddToWallet(): found %s in block %s not in index\n", hash.ToString(),
                                      wtxIn.hashContainingBlock.ToString()));
            }
        }
        AddToSpends(hash);
    } else {
        if (!wtxIn.hashUnset() && wtxIn.hashContainingBlock != wtx.hashContainingBlock) {
            wtx.hashContainingBlock = wtxIn.hashContainingBlock;
            fUpdated = true;
        }
        // Seen again without a block: no longer abandoned.
        if (wtxIn.hashContainingBlock.IsNull() && wtx.IsAbandoned()) {
            wtx.hashContainingBlock = uint256();
            fUpdated = true;
        }
        if (wtxIn.nPosInBlock != -1 && wtxIn.nPosInBlock != wtx.nPosInBlock) {
            wtx.nPosInBlock = wtxIn.nPosInBlock;
            fUpdated = true;
        }
        if (wtxIn.fSentByMe && wtxIn.fSentByMe != wtx.fSentByMe) {
            wtx.fSentByMe = wtxIn.fSentByMe;
            fUpdated = true;
        }
    }

    LogPrintStr(strprintf("AddToWallet %s  %s%s\n", hash.ToString(), fInsertedNew ? "new" : "",
                          fUpdated ? "update" : ""));

    if ((fInsertedNew || fUpdated) && !WriteTxTo(pwalletdb.get(), wtx)) return false;

    // Whatever recorded it (a block, the pool, a payment, an import): the
    // outputs it spends are no longer available, and a wallet transaction
    // recorded before it that spends its outputs now debits the wallet.
    // Their cached amounts are stale, and so are its own.
    wtx.MarkDirty();
    for (const CTxIn& txin : wtx.tx->vin) {
        auto it = mapWallet.find(txin.prevout.hash);
        if (it != mapWallet.end()) it->second.MarkDirty();
    }
    if (fInsertedNew) {
        // A spender of a conflicted transaction conflicts too, as the next
        // load finds (one in a block spends a parent the block confirms).
        for (const CTxIn& txin : wtx.tx->vin) {
            if (!wtx.hashUnset()) break;
            auto it = mapWallet.find(txin.prevout.hash);
            if (it != mapWallet.end() && IsConflictMark(it->second)) {
                const uint256 hashBlock = it->second.hashContainingBlock;
                MarkConflicted(hashBlock, hash);
            }
        }
        for (unsigned int i = 0; i < wtx.tx->vout.size(); ++i) {
            const auto range = mapOutpointSpends.equal_range(COutPoint(hash, i));
            for (auto it = range.first; it != range.second; ++it) mapWallet.at(it->second).MarkDirty();
        }
    }
    NotifyTransactionChanged(this, hash, fInsertedNew ? CHANGE_NEW : CHANGE_UPDATED);

    std::string strCmd = GetArg("-walletnotify", "");
    if (!strCmd.empty()) {
        boost::replace_all(strCmd, "%s", hash.GetHex());
        NotifyQueue().Push(strCmd);
    }
    return true;
}

bool CWallet::LoadToWallet(const CWalletTx& wtxIn)
{
    const uint256 hash = wtxIn.GetHash();
    CWalletTx& wtx = mapWallet[hash] = wtxIn;
    wtx.AttachWallet(this);
    mapOrderedTxItems.insert(std::make_pair(wtx.nOrderPosition, TxPair(&wtx, nullptr)));
    AddToSpends(hash);
    // Conflicts reach spenders whatever the order of the records: from a
    // marked parent loaded before, and from a marked transaction to its
    // spenders loaded before it. Memory only: the marks are taken again at
    // every load, and a write here would wait on the load's own cursor.
    for (const CTxIn& txin : wtx.tx->vin) {
        auto it = mapWallet.find(txin.prevout.hash);
        if (it != mapWallet.end() && IsConflictMark(it->second)) {
            MarkConflicted(it->second.hashContainingBlock, hash, false);
        }
    }
    if (IsConflictMark(wtx)) MarkConflicted(wtx.hashContainingBlock, hash, false);
    return true;
}

void CWallet::AddToSpends(const COutPoint& outpoint, const uint256& wtxid)
{
    mapOutpointSpends.insert(std::make_pair(outpoint, wtxid));
    SyncMetaData(mapOutpointSpends.equal_range(outpoint));
}

void CWallet::AddToSpends(const uint256& wtxid)
{
    auto it = mapWallet.find(wtxid);
    assert(it != mapWallet.end() && "mapWallet.count(wtxid)");
    const CWalletTx& thisTx = it->second;
    if (thisTx.IsCoinBase()) return;
    for (const CTxIn& txin : thisTx.tx->vin) AddToSpends(txin.prevout, wtxid);
}

void CWallet::SyncMetaData(std::pair<TxSpends::iterator, TxSpends::iterator> range)
{
    // The oldest spender (by order position) is the source of the metadata
    // that the other versions of the same payment share.
    int64_t nMinOrderPos = 0;
    const CWalletTx* copyFrom = nullptr;
    for (auto it = range.first; it != range.second; ++it) {
        auto wit = mapWallet.find(it->second);
        if (wit == mapWallet.end()) continue;
        const int64_t n = wit->second.nOrderPosition;
        if (!copyFrom || n < nMinOrderPos) {
            nMinOrderPos = n;
            copyFrom = &wit->second;
        }
    }
    if (!copyFrom) return;
    for (auto it = range.first; it != range.second; ++it) {
        auto wit = mapWallet.find(it->second);
        if (wit == mapWallet.end()) continue;
        CWalletTx* copyTo = &wit->second;
        if (copyFrom == copyTo) continue;
        if (!copyFrom->IsEquivalentTo(*copyTo)) continue;
        copyTo->mapValue = copyFrom->mapValue;
        copyTo->vOrderEntries = copyFrom->vOrderEntries;
        copyTo->nSmartTime = copyFrom->nSmartTime;
        copyTo->fSentByMe = copyFrom->fSentByMe;
        copyTo->strSendingAccount = copyFrom->strSendingAccount;
    }
}

void CWallet::MarkConflicted(const uint256& hashBlock, const uint256& hashTx, bool fWrite)
{
    LOCK2(cs_main, cs_wallet);
    auto mi = mapBlockIndex.find(hashBlock);
    if (mi == mapBlockIndex.end() || !mi->second || !chainActive.Contains(mi->second)) return;
    const int conflictconfirms = -(chainActive.Height() + 1 - mi->second->nHeight);

    std::unique_ptr<CWalletDB> pwalletdb;
    if (fHasFile && fWrite) pwalletdb.reset(new CWalletDB(strWalletFileName, "r+", false));
    WalkDescendants(*this, hashTx, pwalletdb.get(), [&](CWalletTx& wtx) {
        // Already marked with this block: the block left the chain and came
        // back (the record never changed), and while it was away the
        // transaction counted as unconfirmed, spending its coins. The mark
        // stays, but every cached amount that saw it unconfirmed is stale:
        // the walk goes on through its descendants.
        if (IsConflictMark(wtx) && wtx.hashContainingBlock == hashBlock) return WalkMark::STALE;
        // A conflict with a deeper block stays; so do its descendants.
        if (conflictconfirms >= wtx.GetDepthInMainChain()) return WalkMark::NONE;
        wtx.nPosInBlock = -1;
        wtx.hashContainingBlock = hashBlock;
        return WalkMark::CHANGED;
    });
}

bool CWallet::AbandonTransaction(const uint256& hashTx)
{
    LOCK2(cs_main, cs_wallet);
    std::unique_ptr<CWalletDB> pwalletdb;
    if (fHasFile) pwalletdb.reset(new CWalletDB(strWalletFileName, "r+", true));

    auto it = mapWallet.find(hashTx);
    assert(it != mapWallet.end() && "mapWallet.count(hashTx)");
    if (it->second.GetDepthInMainChain() > 0 || it->second.InMempool()) return false;

    WalkDescendants(*this, hashTx, pwalletdb.get(), [&](CWalletTx& wtx) {
        const int currentconfirm = wtx.GetDepthInMainChain();
        assert(currentconfirm <= 0 && "currentconfirm <= 0");
        // Conflicted and already abandoned transactions stay as they are.
        if (currentconfirm != 0 || wtx.IsAbandoned()) return WalkMark::NONE;
        assert(!wtx.InMempool() && "!wtx.InMempool()");
        wtx.nPosInBlock = -1;
        wtx.hashContainingBlock = CMerkleTx::ABANDON_HASH;
        NotifyTransactionChanged(this, wtx.GetHash(), CHANGE_UPDATED);
        return WalkMark::CHANGED;
    });
    return true;
}

bool CWallet::MarkReplaced(const uint256& originalHash, const uint256& newHash)
{
    LOCK(cs_wallet);
    auto mi = mapWallet.find(originalHash);
    assert(mi != mapWallet.end() && "mi != mapWallet.end()");
    CWalletTx& wtx = mi->second;
    assert(wtx.mapValue.count("replaced_by_txid") == 0 && "wtx.mapValue.count(\"replaced_by_txid\") == 0");

    wtx.mapValue["replaced_by_txid"] = newHash.ToString();
    bool success = true;
    if (fHasFile && !CWalletDB(strWalletFileName, "r+", true).WriteTx(wtx)) {
        LogPrintStr(strprintf("%s: Updating walletdb tx %s failed", "MarkReplaced", wtx.GetHash().ToString()));
        success = false;
    }
    NotifyTransactionChanged(this, originalHash, CHANGE_UPDATED);
    return success;
}

bool CWallet::HasWalletSpend(const uint256& txid) const
{
    auto iter = mapOutpointSpends.lower_bound(COutPoint(txid, 0));
    return iter != mapOutpointSpends.end() && iter->first.hash == txid;
}

void CWallet::MarkDirty()
{
    LOCK(cs_wallet);
    m_balanceCache.NoteAllDirty();
    for (auto& item : mapWallet) item.second.MarkDirty();
}

void CWallet::UpdatedTransaction(const uint256& hashTx)
{
    LOCK(cs_wallet);
    if (mapWallet.count(hashTx)) NotifyTransactionChanged(this, hashTx, CHANGE_UPDATED);
}

void CWallet::SetBestChain(const CBlockLocator& loc)
{
    if (!fHasFile) return;
    CWalletDB walletdb(strWalletFileName, "r+", true);
    walletdb.WriteBestBlock(loc);
}

void CWallet::Inventory(const uint256& hash)
{
    LOCK(cs_wallet);
    auto mi = mapRequestCounts.find(hash);
    if (mi != mapRequestCounts.end()) mi->second++;
}

void CWallet::ResetRequestCount(const uint256& hash)
{
    LOCK(cs_wallet);
    mapRequestCounts[hash] = 0;
}
