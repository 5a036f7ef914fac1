// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet's totals (kept as running sums, checked against the walk over
// every transaction), its balance per destination and the groups of
// destinations linked by common ownership, computed on demand from the
// wallet transactions.

#include <wallet/balancecache.h>
#include <wallet/wallet.h>

#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/validation.h>
#include <script/script.h>

#include <algorithm>

// Waiting in the pool for a first confirmation, sent by others.
static bool UnconfirmedInPool(const CWalletTx& wtx)
{
    return !wtx.IsTrusted() && wtx.GetDepthInMainChain() == 0 && wtx.InMempool();
}

CAmount TxBalance(const CWalletTx& wtx, BalanceKind kind)
{
    switch (kind) {
    case BALANCE_AVAILABLE:
        return wtx.IsTrusted() ? wtx.GetAvailableCredit() : 0;
    case BALANCE_UNCONFIRMED:
        return UnconfirmedInPool(wtx) ? wtx.GetAvailableCredit() : 0;
    case BALANCE_IMMATURE:
        return wtx.GetImmatureCredit();
    case BALANCE_WATCH_AVAILABLE:
        return wtx.IsTrusted() ? wtx.GetAvailableWatchOnlyCredit() : 0;
    case BALANCE_WATCH_UNCONFIRMED:
        return UnconfirmedInPool(wtx) ? wtx.GetAvailableWatchOnlyCredit() : 0;
    case BALANCE_WATCH_IMMATURE:
        return wtx.GetImmatureWatchOnlyCredit();
    case BALANCE_KINDS:
        break;
    }
    return 0;
}

CAmount CWallet::SumBalanceOverWallet(BalanceKind kind, const char* strOperation) const
{
    LOCK2(cs_main, cs_wallet);
    CAmount nTotal = 0;
    for (const auto& item : mapWallet) {
        nTotal += TxBalance(item.second, kind);
        if (!AmountInRange(nTotal)) throw std::runtime_error(std::string(strOperation) + ": value out of range");
    }
    return nTotal;
}

static CAmount Total(const CWallet& wallet, BalanceKind kind, const char* strOperation)
{
    LOCK2(cs_main, wallet.cs_wallet);
    return wallet.m_balanceCache.Total(wallet, kind, strOperation);
}

CAmount CWallet::GetBalance() const
{
    return Total(*this, BALANCE_AVAILABLE, "GetBalance");
}

CAmount CWallet::GetUnconfirmedBalance() const
{
    return Total(*this, BALANCE_UNCONFIRMED, "GetUnconfirmedBalance");
}

CAmount CWallet::GetImmatureBalance() const
{
    return Total(*this, BALANCE_IMMATURE, "GetImmatureBalance");
}

CAmount CWallet::GetWatchOnlyBalance() const
{
    return Total(*this, BALANCE_WATCH_AVAILABLE, "GetWatchOnlyBalance");
}

CAmount CWallet::GetUnconfirmedWatchOnlyBalance() const
{
    return Total(*this, BALANCE_WATCH_UNCONFIRMED, "GetUnconfirmedWatchOnlyBalance");
}

CAmount CWallet::GetImmatureWatchOnlyBalance() const
{
    return Total(*this, BALANCE_WATCH_IMMATURE, "GetImmatureWatchOnlyBalance");
}

void CWallet::NoteTxDirty(const uint256& hash) const
{
    m_balanceCache.NoteDirty(hash);
    m_coinIndex.NoteDirty(hash);
}

// ---- the kept sums ----

// Final for every tip that still holds its block at nHeight: no lock
// time, a lock height the block has already passed, or every input's
// sequence final. A lock by time is judged against the clock, which may go
// back, so such a transaction is never stable.
static bool FinalWhileConfirmed(const CTransaction& tx, int nHeight)
{
    if (tx.nLockTime == 0) return true;
    if (tx.nLockTime < LOCKTIME_THRESHOLD && int64_t(tx.nLockTime) <= int64_t(nHeight)) return true;
    for (const CTxIn& txin : tx.vin) {
        if (txin.nSequence != CTxIn::FINAL_SEQUENCE) return false;
    }
    return true;
}

// Whether wtx's amounts stay as they are until its caches are cleared or
// its block leaves the active chain; if so, entry gets them.
static bool StableAmounts(const CWallet& wallet, const CWalletTx& wtx, int& nHeight, CAmount* amounts)
{
    if (wtx.GetWallet() != &wallet) return false;
    const CBlockIndex* pindex = nullptr;
    const int nDepth = wtx.GetDepthInMainChain(pindex);
    // Unconfirmed, abandoned, or in a block off the active chain: trust
    // and pool membership decide, and both change unannounced.
    if (nDepth == 0) return false;
    if (nDepth > 0) {
        if (wtx.IsCoinBase() && wtx.GetBlocksToMaturity() > 0) return false;
        if (!FinalWhileConfirmed(*wtx.tx, pindex->nHeight)) return false;
    }
    // A negative depth (conflicted) counts nothing while its block is active.
    try {
        for (int k = 0; k < BALANCE_KINDS; k++) amounts[k] = TxBalance(wtx, BalanceKind(k));
    } catch (const std::runtime_error&) {
        return false; // read by every walk, which then fails as the full walk does
    }
    nHeight = pindex->nHeight;
    return true;
}

void CWalletBalanceCache::NoteDirty(const uint256& hash)
{
    std::lock_guard<std::mutex> lock(m_mutexDirty);
    if (m_fAllDirty) return;
    // Past a quarter of the wallet, filing everything again is cheaper.
    if (m_vDirty.size() >= std::max<size_t>(1024, m_nSizeHint / 4)) {
        m_vDirty.clear();
        m_fAllDirty = true;
        return;
    }
    m_vDirty.push_back(hash);
}

void CWalletBalanceCache::NoteAllDirty()
{
    std::lock_guard<std::mutex> lock(m_mutexDirty);
    m_vDirty.clear();
    m_fAllDirty = true;
}

void CWalletBalanceCache::RemoveStable(std::map<uint256, Entry>::iterator it)
{
    for (int k = 0; k < BALANCE_KINDS; k++) m_stableSum[k] -= it->second.amounts[k];
    m_stableByHeight.erase(std::make_pair(it->second.nHeight, it->first));
    m_stable.erase(it);
}

void CWalletBalanceCache::File(const CWallet& wallet, const uint256& hash, const CWalletTx& wtx)
{
    Entry entry;
    if (!StableAmounts(wallet, wtx, entry.nHeight, entry.amounts)) {
        m_volatile.insert(hash);
        return;
    }
    for (int k = 0; k < BALANCE_KINDS; k++) m_stableSum[k] += entry.amounts[k];
    m_stableByHeight.insert(std::make_pair(entry.nHeight, hash));
    m_stable.insert(std::make_pair(hash, entry));
}

void CWalletBalanceCache::Reclassify(const CWallet& wallet, const uint256& hash)
{
    const auto it = m_stable.find(hash);
    if (it != m_stable.end()) RemoveStable(it);
    m_volatile.erase(hash);
    const auto wit = wallet.mapWallet.find(hash);
    if (wit != wallet.mapWallet.end()) File(wallet, hash, wit->second);
}

void CWalletBalanceCache::Rebuild(const CWallet& wallet)
{
    m_stable.clear();
    m_stableByHeight.clear();
    m_volatile.clear();
    for (int k = 0; k < BALANCE_KINDS; k++) m_stableSum[k] = 0;
    const CBlockIndex* tip = chainActive.Tip();
    m_tipHash = tip ? tip->GetBlockHash() : uint256();
    m_tipHeight = tip ? tip->nHeight : -1;
    for (const auto& item : wallet.mapWallet) File(wallet, item.first, item.second);
}

int CWalletBalanceCache::SurvivingHeight() const
{
    if (m_tipHeight < 0) return -1;
    if (chainActive.Height() >= m_tipHeight && chainActive[m_tipHeight]->GetBlockHash() == m_tipHash)
        return m_tipHeight;
    const auto mi = mapBlockIndex.find(m_tipHash);
    if (mi == mapBlockIndex.end() || !mi->second) return -2;
    const CBlockIndex* fork = chainActive.FindFork(mi->second);
    return fork ? fork->nHeight : -1;
}

void CWalletBalanceCache::Refresh(const CWallet& wallet)
{
    std::vector<uint256> vDirty;
    bool fAll;
    {
        std::lock_guard<std::mutex> lock(m_mutexDirty);
        vDirty.swap(m_vDirty);
        fAll = m_fAllDirty;
        m_fAllDirty = false;
        m_nSizeHint = wallet.mapWallet.size();
    }
    if (fAll) return Rebuild(wallet);

    const CBlockIndex* tip = chainActive.Tip();
    const uint256 tipHash = tip ? tip->GetBlockHash() : uint256();
    if (tipHash != m_tipHash) {
        const int nSurviving = SurvivingHeight();
        if (nSurviving == -2) return Rebuild(wallet);
        if (nSurviving < m_tipHeight) {
            // Blocks above the fork left the chain, and the new tip may be
            // lower than the old: a coinbase within the maturity depth
            // below the fork may be immature again.
            std::vector<uint256> vLeft;
            const auto from = m_stableByHeight.lower_bound(
                std::make_pair(nSurviving - COINBASE_MATURITY_DEPTH + 1, uint256()));
            for (auto it = from; it != m_stableByHeight.end(); ++it) vLeft.push_back(it->second);
            for (const uint256& hash : vLeft) {
                RemoveStable(m_stable.find(hash));
                m_volatile.insert(hash);
            }
        }
        m_tipHash = tipHash;
        m_tipHeight = tip ? tip->nHeight : -1;
        // Deeper now: some may have matured or been confirmed.
        const std::vector<uint256> vVolatile(m_volatile.begin(), m_volatile.end());
        for (const uint256& hash : vVolatile) Reclassify(wallet, hash);
    }

    std::sort(vDirty.begin(), vDirty.end());
    vDirty.erase(std::unique(vDirty.begin(), vDirty.end()), vDirty.end());
    for (const uint256& hash : vDirty) Reclassify(wallet, hash);

    // A record added or erased behind the wallet's back: start over.
    if (m_stable.size() + m_volatile.size() != wallet.mapWallet.size()) Rebuild(wallet);
}

CAmount CWalletBalanceCache::Total(const CWallet& wallet, BalanceKind kind, const char* strOperation)
{
    try {
        Refresh(wallet);
        WideAmount total = m_stableSum[kind];
        bool fKnown = true;
        for (const uint256& hash : m_volatile) {
            const auto it = wallet.mapWallet.find(hash);
            if (it == wallet.mapWallet.end()) {
                fKnown = false;
                break;
            }
            total += TxBalance(it->second, kind);
        }
        if (fKnown && total >= 0 && total <= MAX_MONEY) return CAmount(total);
    } catch (const std::runtime_error&) {
    }
    // A failing read (or a set out of step) is answered by the walk.
    return wallet.SumBalanceOverWallet(kind, strOperation);
}

std::map<CTxDestination, CAmount> CWallet::GetAddressBalances()
{
    std::map<CTxDestination, CAmount> balances;
    LOCK(cs_wallet);
    for (const auto& walletEntry : mapWallet) {
        const CWalletTx* pcoin = &walletEntry.second;
        if (!pcoin->IsTrusted()) continue;
        if (pcoin->IsCoinBase() && pcoin->GetBlocksToMaturity() > 0) continue;

        const int nDepth = pcoin->GetDepthInMainChain();
        if (nDepth < (pcoin->IsFromMe(ISMINE_ALL) ? 0 : 1)) continue;

        for (unsigned int i = 0; i < pcoin->tx->vout.size(); i++) {
            CTxDestination addr;
            if (!IsMine(pcoin->tx->vout[i])) continue;
            if (!ExtractDestination(pcoin->tx->vout[i].scriptPubKey, addr)) continue;
            const CAmount n = IsSpent(walletEntry.first, i) ? 0 : pcoin->tx->vout[i].nValue;
            CAmount& balance = balances[addr];
            balance += n;
            if (!AmountInRange(balance)) throw std::runtime_error("GetAddressBalances: value out of range");
        }
    }
    return balances;
}

std::set<std::set<CTxDestination> > CWallet::GetAddressGroupings()
{
    std::set<std::set<CTxDestination> > groupings;
    std::set<CTxDestination> grouping;

    for (const auto& walletEntry : mapWallet) {
        const CWalletTx* pcoin = &walletEntry.second;

        if (!pcoin->tx->vin.empty()) {
            bool any_mine = false;
            // Every wallet input's destination groups with the others.
            for (const CTxIn& txin : pcoin->tx->vin) {
                CTxDestination address;
                if (!IsMine(txin)) continue;
                const auto prev = mapWallet.find(txin.prevout.hash);
                if (prev == mapWallet.end()) continue;
                if (!ExtractDestination(prev->second.tx->vout[txin.prevout.n].scriptPubKey, address)) continue;
                grouping.insert(address);
                any_mine = true;
            }
            // And so does the change of such a spend.
            if (any_mine) {
                for (const CTxOut& txout : pcoin->tx->vout) {
                    if (!IsChange(txout)) continue;
                    CTxDestination txoutAddr;
                    if (!ExtractDestination(txout.scriptPubKey, txoutAddr)) continue;
                    grouping.insert(txoutAddr);
                }
            }
            if (!grouping.empty()) {
                groupings.insert(grouping);
                grouping.clear();
            }
        }

        // Each wallet output's destination is a group of its own.
        for (const CTxOut& txout : pcoin->tx->vout) {
            if (!IsMine(txout)) continue;
            CTxDestination address;
            if (!ExtractDestination(txout.scriptPubKey, address)) continue;
            grouping.insert(address);
            groupings.insert(grouping);
            grouping.clear();
        }
    }

    // Merge the groups that share a destination; the groups live in
    // uniqueGroupings, setmap points each destination at its current one.
    std::set<std::set<CTxDestination>*> uniqueGroupings;
    std::map<CTxDestination, std::set<CTxDestination>*> setmap;
    for (const std::set<CTxDestination>& rawGrouping : groupings) {
        std::set<std::set<CTxDestination>*> hits;
        for (const CTxDestination& address : rawGrouping) {
            const auto it = setmap.find(address);
            if (it != setmap.end()) hits.insert(it->second);
        }

        std::set<CTxDestination>* merged = new std::set<CTxDestination>(rawGrouping);
        for (std::set<CTxDestination>* hit : hits) {
            merged->insert(hit->begin(), hit->end());
            uniqueGroupings.erase(hit);
            delete hit;
        }
        uniqueGroupings.insert(merged);
        for (const CTxDestination& element : *merged) setmap[element] = merged;
    }

    std::set<std::set<CTxDestination> > ret;
    for (std::set<CTxDestination>* uniqueGrouping : uniqueGroupings) {
        ret.insert(*uniqueGrouping);
        delete uniqueGrouping;
    }
    return ret;
}
