// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// WalletModel: coin queries, coin locks, abandonment and the storage of
// saved receive requests. Each operation takes the wallet's locks itself
// (cs_main before cs_wallet) and runs on the GUI thread.

#include <qt/walletmodel.h>

#include <common/base58.h>
#include <node/validation.h>
#include <qt/recentrequeststablemodel.h>
#include <util/serialize.h>
#include <util/streams.h>
#include <wallet/wallet.h>

#include <QDebug>

#include <ios>

// The wallet transaction an outpoint belongs to when it is in the wallet,
// not conflicted and the index lies within its outputs; null otherwise.
// Caller holds cs_main and cs_wallet.
static const CWalletTx* UsableWalletTx(const CWallet& wallet, const COutPoint& outpoint, int& nDepth)
{
    auto it = wallet.mapWallet.find(outpoint.hash);
    if (it == wallet.mapWallet.end()) return nullptr;
    nDepth = it->second.GetDepthInMainChain();
    if (nDepth < 0) return nullptr;
    if (outpoint.n >= it->second.tx->vout.size()) return nullptr;
    return &it->second;
}

void WalletModel::getOutputs(const std::vector<COutPoint>& vOutpoints, std::vector<COutput>& vOutputs)
{
    LOCK2(cs_main, wallet->cs_wallet);
    for (const COutPoint& outpoint : vOutpoints) {
        int nDepth = 0;
        const CWalletTx* wtx = UsableWalletTx(*wallet, outpoint, nDepth);
        if (!wtx) continue;
        vOutputs.emplace_back(wtx, int(outpoint.n), nDepth, true, true);
    }
}

bool WalletModel::isSpent(const COutPoint& outpoint) const
{
    LOCK2(cs_main, wallet->cs_wallet);
    return wallet->IsSpent(outpoint.hash, outpoint.n);
}

void WalletModel::listCoins(std::map<QString, std::vector<COutput>>& mapCoins) const
{
    std::vector<COutput> vCoins;
    wallet->AvailableCoins(vCoins, true, nullptr, false);

    LOCK2(cs_main, wallet->cs_wallet);
    // Available coins never hold locked ones, so each locked coin is added once.
    std::vector<COutPoint> vLockedCoins;
    wallet->ListLockedCoins(vLockedCoins);
    for (const COutPoint& outpoint : vLockedCoins) {
        int nDepth = 0;
        const CWalletTx* wtx = UsableWalletTx(*wallet, outpoint, nDepth);
        if (!wtx) continue;
        if (wallet->IsMine(wtx->tx->vout[outpoint.n]) == ISMINE_SPENDABLE) {
            vCoins.emplace_back(wtx, int(outpoint.n), nDepth, true, true);
        }
    }

    for (const COutput& out : vCoins) {
        // Follow the wallet's own change back through first inputs to the
        // output the value came from.
        const CWalletTx* cur = out.ptxWallet;
        unsigned int curIndex = unsigned(out.nOutIndex);
        while (curIndex < cur->tx->vout.size() && wallet->IsChange(cur->tx->vout[curIndex]) &&
               !cur->tx->vin.empty() && wallet->IsMine(cur->tx->vin[0])) {
            const COutPoint& prevout = cur->tx->vin[0].prevout;
            auto it = wallet->mapWallet.find(prevout.hash);
            if (it == wallet->mapWallet.end() || prevout.n >= it->second.tx->vout.size()) break;
            cur = &it->second;
            curIndex = prevout.n;
        }
        if (!out.fCanSpend || curIndex >= cur->tx->vout.size()) continue;
        CTxDestination address;
        if (!ExtractDestination(cur->tx->vout[curIndex].scriptPubKey, address)) continue;
        mapCoins[QString::fromStdString(CKorvaneAddress(address).ToString())].push_back(out);
    }
}

bool WalletModel::isLockedCoin(uint256 hash, unsigned int n) const
{
    LOCK2(cs_main, wallet->cs_wallet);
    return wallet->IsLockedCoin(hash, n);
}

void WalletModel::lockCoin(COutPoint& output)
{
    LOCK2(cs_main, wallet->cs_wallet);
    wallet->LockCoin(output);
}

void WalletModel::unlockCoin(COutPoint& output)
{
    LOCK2(cs_main, wallet->cs_wallet);
    wallet->UnlockCoin(output);
}

void WalletModel::listLockedCoins(std::vector<COutPoint>& vOutpts)
{
    LOCK2(cs_main, wallet->cs_wallet);
    wallet->ListLockedCoins(vOutpts);
}

// Whether a stored value reads as a saved request (the request history's
// record). Throws the stream's error otherwise.
static void CheckReceiveRequest(const std::string& value)
{
    CDataStream ss(value.data(), value.data() + value.size(), SERTYPE_DISK, RecentRequestEntry::STREAM_VERSION);
    RecentRequestEntry entry;
    ss >> entry;
}

void WalletModel::loadReceiveRequests(std::vector<std::string>& vReceiveRequests)
{
    LOCK(wallet->cs_wallet);
    for (const auto& item : wallet->mapAddressBook) {
        for (const auto& item2 : item.second.destdata) {
            if (item2.first.size() <= 2 || item2.first.compare(0, 2, "rr") != 0) continue;
            // One damaged record must not take the whole wallet view down
            // with it: it is left out, and stays in the file untouched.
            try {
                CheckReceiveRequest(item2.second);
            } catch (const std::ios_base::failure& e) {
                qWarning() << "WalletModel::loadReceiveRequests: skipping unreadable saved request"
                           << QString::fromStdString(item2.first) << "of"
                           << QString::fromStdString(CKorvaneAddress(item.first).ToString()) << ":" << e.what();
                continue;
            }
            vReceiveRequests.push_back(item2.second);
        }
    }
}

bool WalletModel::saveReceiveRequest(const std::string& sAddress, const int64_t nId, const std::string& sRequest)
{
    CTxDestination dest = CKorvaneAddress(sAddress).Get();
    const std::string key = "rr" + std::to_string(nId);

    LOCK(wallet->cs_wallet);
    if (sRequest.empty()) return wallet->EraseDestData(dest, key);
    return wallet->AddDestData(dest, key, sRequest);
}

bool WalletModel::transactionCanBeAbandoned(uint256 hash) const
{
    LOCK2(cs_main, wallet->cs_wallet);
    auto it = wallet->mapWallet.find(hash);
    if (it == wallet->mapWallet.end()) return false;
    const CWalletTx& wtx = it->second;
    if (wtx.IsAbandoned() || wtx.GetDepthInMainChain() > 0 || wtx.InMempool()) return false;
    return true;
}

bool WalletModel::abandonTransaction(uint256 hash) const
{
    LOCK2(cs_main, wallet->cs_wallet);
    // The wallet requires a transaction it knows.
    if (!wallet->mapWallet.count(hash)) return false;
    return wallet->AbandonTransaction(hash);
}
