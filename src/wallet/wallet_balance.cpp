// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet's totals, its balance per destination and the groups of
// destinations linked by common ownership, all computed on demand from the
// wallet transactions (the per-transaction credit caches keep the GUI's
// repeated polls cheap).

#include <wallet/wallet.h>

#include <consensus/validationstate.h>
#include <node/validation.h>

#include <functional>

// The sum over mapWallet of value(wtx) for the transactions passing test,
// range-checked as it grows. Takes cs_main, then cs_wallet.
static CAmount SumOverWallet(const CWallet& wallet, const char* strOperation,
                             const std::function<bool(const CWalletTx&)>& test,
                             const std::function<CAmount(const CWalletTx&)>& value)
{
    LOCK2(cs_main, wallet.cs_wallet);
    CAmount nTotal = 0;
    for (const auto& item : wallet.mapWallet) {
        const CWalletTx& wtx = item.second;
        if (!test(wtx)) continue;
        nTotal += value(wtx);
        if (!AmountInRange(nTotal)) throw std::runtime_error(std::string(strOperation) + ": value out of range");
    }
    return nTotal;
}

static bool Trusted(const CWalletTx& wtx)
{
    return wtx.IsTrusted();
}

// Waiting in the pool for a first confirmation, sent by others.
static bool UnconfirmedInPool(const CWalletTx& wtx)
{
    return !wtx.IsTrusted() && wtx.GetDepthInMainChain() == 0 && wtx.InMempool();
}

static bool All(const CWalletTx&)
{
    return true;
}

CAmount CWallet::GetBalance() const
{
    return SumOverWallet(*this, "GetBalance", Trusted, [](const CWalletTx& wtx) { return wtx.GetAvailableCredit(); });
}

CAmount CWallet::GetUnconfirmedBalance() const
{
    return SumOverWallet(*this, "GetUnconfirmedBalance", UnconfirmedInPool,
                         [](const CWalletTx& wtx) { return wtx.GetAvailableCredit(); });
}

CAmount CWallet::GetImmatureBalance() const
{
    return SumOverWallet(*this, "GetImmatureBalance", All,
                         [](const CWalletTx& wtx) { return wtx.GetImmatureCredit(); });
}

CAmount CWallet::GetWatchOnlyBalance() const
{
    return SumOverWallet(*this, "GetWatchOnlyBalance", Trusted,
                         [](const CWalletTx& wtx) { return wtx.GetAvailableWatchOnlyCredit(); });
}

CAmount CWallet::GetUnconfirmedWatchOnlyBalance() const
{
    return SumOverWallet(*this, "GetUnconfirmedWatchOnlyBalance", UnconfirmedInPool,
                         [](const CWalletTx& wtx) { return wtx.GetAvailableWatchOnlyCredit(); });
}

CAmount CWallet::GetImmatureWatchOnlyBalance() const
{
    return SumOverWallet(*this, "GetImmatureWatchOnlyBalance", All,
                         [](const CWalletTx& wtx) { return wtx.GetImmatureWatchOnlyCredit(); });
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
