// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Coin selection: the outputs the wallet may spend, the user's choices and
// locked coins, and the search for a set of coins whose total reaches a
// target with as little excess as can be found.

#include <wallet/wallet.h>

#include <node/txmempool.h>
#include <node/validation.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/moneystr.h>
#include <util/random.h>
#include <util/strformat.h>
#include <wallet/coincontrol.h>

#include <algorithm>
#include <limits>

// Lists the wallet outputs that may be spent and picks from them the coins for one payment.
// AvailableCoins walks the candidates of m_coinIndex, AvailableCoinsOverWallet the whole of
// mapWallet, and both pass each transaction through AppendAvailableCoins for the filters and
// locked coins. SelectCoins takes such a list, sets the user's chosen outputs apart, and tries
// SelectCoinsMinConf under looser and looser rules until one succeeds. That weighs one larger coin
// against a subset of smaller ones found by ApproximateBestSubset. The lists hold pointers to
// records in mapWallet, so they are good only while those records stay there.
std::string COutput::ToString() const
{
    return strprintf("COutput(%s, %d, %d) [%s]", ptxWallet->GetHash().ToString(), nOutIndex, nConfDepth,
                     FormatMoney(ptxWallet->tx->vout[nOutIndex].nValue));
}

void CWallet::LockCoin(const COutPoint& output)
{
    setLockedOutpoints.insert(output);
}

void CWallet::UnlockCoin(const COutPoint& output)
{
    // The coin index need not be told: a locked unspent output already keeps its transaction a
    // candidate, so the coin is offered again at the next walk. Unlocking an output that is not
    // locked changes nothing.
    setLockedOutpoints.erase(output);
}

void CWallet::UnlockAllCoins()
{
    setLockedOutpoints.clear();
}

bool CWallet::IsLockedCoin(uint256 hash, unsigned int n) const
{
    return setLockedOutpoints.count(COutPoint(hash, n)) > 0;
}

void CWallet::ListLockedCoins(std::vector<COutPoint>& vOutpts) const
{
    // Appends in ascending order; what the caller already has in vOutpts stays.
    vOutpts.insert(vOutpts.end(), setLockedOutpoints.begin(), setLockedOutpoints.end());
}

// Appends the outputs of pcoin the wallet may spend. True when pcoin is
// settled (see coinindex.h): every output is not the wallet's or is spent
// by a transaction confirmed in the active chain, whatever the filters.
// Caller holds cs_main and cs_wallet.
static bool AppendAvailableCoins(const CWallet& wallet, const CWalletTx* pcoin, std::vector<COutput>& vCoins,
                                 bool fOnlyConfirmed, const CCoinControl* coinControl, bool fIncludeZeroValue)
{
    const uint256& wtxid = pcoin->GetHash();
    // Each early return gives false, not settled, even though no coin is offered: the reason for
    // skipping may pass, or may be only this caller's filter, so the transaction has to stay a
    // candidate for later walks.
    if (!CheckFinalTx(*pcoin->tx)) return false;
    if (fOnlyConfirmed && !pcoin->IsTrusted()) return false;
    if (pcoin->IsCoinBase() && pcoin->GetBlocksToMaturity() > 0) return false;

    const int nDepth = pcoin->GetDepthInMainChain();
    if (nDepth < 0) return false;

    if (nDepth == 0) {
        if (!pcoin->InMempool()) return false;
        // A fee bump and the transaction it replaced: only one of them
        // will confirm, so neither is offered while unconfirmed.
        if (fOnlyConfirmed &&
            (pcoin->mapValue.count("replaces_txid") || pcoin->mapValue.count("replaced_by_txid"))) {
            return false;
        }
    }

    // Holds until an output disproves it, so a transaction with no output of the wallet's ends as
    // settled.
    bool fSettled = true;
    for (unsigned int i = 0; i < pcoin->tx->vout.size(); i++) {
        const isminetype mine = wallet.IsMine(pcoin->tx->vout[i]);
        if (mine == ISMINE_NO) continue;
        if (wallet.IsSpent(wtxid, i)) {
            // A spend by a transaction outside the active chain hides the output but may still be
            // undone, so it blocks settling. Once fSettled is false the chain lookup is skipped.
            if (fSettled && !wallet.IsSpentInActiveChain(wtxid, i)) fSettled = false;
            continue;
        }
        // Cleared before the filters below, so that the result does not depend on them. Were it
        // cleared after, a transaction whose one coin is locked or not chosen would be set aside
        // and missed once the lock or the choice is gone.
        fSettled = false;
        if (wallet.IsLockedCoin(wtxid, i)) continue;
        if (pcoin->tx->vout[i].nValue <= 0 && !fIncludeZeroValue) continue;
        if (coinControl && coinControl->HasChosen() && !coinControl->fAllowExtraInputs &&
            !coinControl->IsChosen(COutPoint(wtxid, i))) {
            continue;
        }
        // An output that fails this test is still listed, only marked as not spendable; the
        // selection skips it by fCanSpend.
        const bool fSpendable = (mine & ISMINE_SPENDABLE) != ISMINE_NO ||
                                (coinControl && coinControl->fAllowWatchOnlyInputs &&
                                 (mine & ISMINE_WATCH_SOLVABLE) != ISMINE_NO);
        const bool fSolvable = (mine & (ISMINE_SPENDABLE | ISMINE_WATCH_SOLVABLE)) != ISMINE_NO;
        vCoins.push_back(COutput(pcoin, i, nDepth, fSpendable, fSolvable));
    }
    return fSettled;
}

void CWallet::AvailableCoinsOverWallet(std::vector<COutput>& vCoins, bool fOnlyConfirmed,
                                       const CCoinControl* coinControl, bool fIncludeZeroValue) const
{
    vCoins.clear();
    LOCK2(cs_main, cs_wallet);
    for (const auto& item : mapWallet) {
        // The settled result is dropped: this walk neither reads nor updates the coin index.
        AppendAvailableCoins(*this, &item.second, vCoins, fOnlyConfirmed, coinControl, fIncludeZeroValue);
    }
}

void CWallet::AvailableCoins(std::vector<COutput>& vCoins, bool fOnlyConfirmed, const CCoinControl* coinControl,
                             bool fIncludeZeroValue) const
{
    LOCK2(cs_main, cs_wallet);
    // The blocks of the spenders that settled a transaction stay active
    // while the active chain holds the tip of that walk.
    const uint256 lastTip = m_coinIndex.LastTip();
    // Null before the first walk; BeginWalk then fills the index anyway, because it has not been
    // built.
    bool fTipHeld = lastTip.IsNull();
    if (!fTipHeld) {
        const auto mi = mapBlockIndex.find(lastTip);
        // A tip missing from the block index counts as not held, which brings every transaction
        // back as a candidate.
        fTipHeld = mi != mapBlockIndex.end() && chainActive.Contains(mi->second);
    }
    const uint256 tipHash = chainActive.Tip() ? chainActive.Tip()->GetBlockHash() : uint256();
    // The second try passes false for fTipHeld, so it starts from all of mapWallet. It is reached
    // only when EndWalk finds that the index and the wallet differ in size.
    for (int nTry = 0; nTry < 2; nTry++) {
        // Cleared on each try, or a second walk would list the coins of the first one twice.
        vCoins.clear();
        const std::vector<uint256> vCandidates =
            m_coinIndex.BeginWalk(tipHash, fTipHeld && nTry == 0, [this](std::set<uint256>& all) {
                // Runs under the index's own lock, so it must not call back into the index.
                // mapWallet is in ascending order, so the hint at the end makes each insertion
                // cheap.
                for (const auto& item : mapWallet) all.insert(all.end(), item.first);
            });
        std::vector<uint256> vSettled, vMissing;
        // When most records are candidates, stepping through mapWallet beside
        // them costs less than a search for each.
        const bool fDense = vCandidates.size() * 8 > mapWallet.size();
        auto it = mapWallet.begin();
        for (const uint256& hash : vCandidates) {
            // Works only because the candidates and mapWallet share the same ascending order: the
            // iterator never has to move back.
            if (fDense) {
                while (it != mapWallet.end() && it->first < hash) ++it;
            } else {
                it = mapWallet.find(hash);
            }
            // When stepping, the iterator rests on the first key not below hash, so a different
            // key there means that the wallet has no such record.
            if (it == mapWallet.end() || it->first != hash) {
                vMissing.push_back(hash);
                continue;
            }
            if (AppendAvailableCoins(*this, &it->second, vCoins, fOnlyConfirmed, coinControl, fIncludeZeroValue)) {
                vSettled.push_back(hash);
            }
        }
        if (m_coinIndex.EndWalk(vSettled, vMissing, mapWallet.size())) return;
    }
}

// Random search for the subset with the smallest total that still reaches nTargetValue. vfBest
// marks the members by their index in vValue and nBest is their total. The caller passes the sum
// of vValue as nTotalLower, and it must be at least the target, since the whole set is the answer
// until a try improves on it.
void ApproximateBestSubset(std::vector<std::pair<CAmount, CInputCoin> > vValue, const CAmount& nTotalLower,
                           const CAmount& nTargetValue, std::vector<char>& vfBest, CAmount& nBest, int iterations)
{
    std::vector<char> vfIncluded;

    vfBest.assign(vValue.size(), true);
    nBest = nTotalLower;

    FastRandomContext insecure_rand;

    for (int nRep = 0; nRep < iterations && nBest != nTargetValue; nRep++) {
        vfIncluded.assign(vValue.size(), false);
        CAmount nTotal = 0;
        bool fReachedTarget = false;
        // If the random draw falls short of the target, the second pass adds the left-out coins in
        // order until it is reached.
        for (int nPass = 0; nPass < 2 && !fReachedTarget; nPass++) {
            for (unsigned int i = 0; i < vValue.size(); i++) {
                // The first pass draws for every candidate, included or not,
                // so that the pattern of tries does not repeat; the second
                // takes what the first left out.
                if (nPass == 0 ? (insecure_rand.NextRand32() & 1) : !vfIncluded[i]) {
                    nTotal += vValue[i].first;
                    vfIncluded[i] = true;
                    if (nTotal >= nTargetValue) {
                        // Only prevents the second pass; the current one runs on to the end of the
                        // list.
                        fReachedTarget = true;
                        if (nTotal < nBest) {
                            nBest = nTotal;
                            vfBest = vfIncluded;
                        }
                        // The coin that crossed the target is taken out again so that later,
                        // smaller ones can fit closer. With target 10 and coins 8, 5, 3, 2 all
                        // drawn, 8+5 records 13, 8+3 records 11 and 8+2 records 10, which ends the
                        // search.
                        nTotal -= vValue[i].first;
                        vfIncluded[i] = false;
                    }
                }
            }
        }
    }
}

// Tries to reach nTargetValue with coins deep enough for nConfMine or nConfTheirs and within
// nMaxAncestors. In order of preference: one exact coin, all the smaller coins if they sum
// exactly, then the better of a random subset and the smallest larger coin. On false, setCoinsRet
// is empty and nValueRet is 0. vCoins is a copy because it is shuffled here.
bool CWallet::SelectCoinsMinConf(const CAmount& nTargetValue, const int nConfMine, const int nConfTheirs,
                                 const uint64_t nMaxAncestors, std::vector<COutput> vCoins, CoinSet& setCoinsRet,
                                 CAmount& nValueRet) const
{
    setCoinsRet.clear();
    nValueRet = 0;

    // The coin that is the smallest of those at or above target + change.
    std::pair<CAmount, CInputCoin> coinLowestLarger;
    // The maximum lets the first large coin replace it; the null pointer tells later steps that
    // none was found.
    coinLowestLarger.first = std::numeric_limits<CAmount>::max();
    coinLowestLarger.second.first = nullptr;
    std::vector<std::pair<CAmount, CInputCoin> > vValue;
    CAmount nTotalLower = 0;

    // Random order decides which of several coins of equal amount is taken, since the comparisons
    // below keep the first one met.
    for (size_t i = 1; i < vCoins.size(); i++) {
        std::swap(vCoins[i], vCoins[GetRandInt(static_cast<int>(i) + 1)]);
    }

    for (const COutput& output : vCoins) {
        if (!output.fCanSpend) continue;
        const CWalletTx* pcoin = output.ptxWallet;
        if (output.nConfDepth < (pcoin->IsFromMe(ISMINE_ALL) ? nConfMine : nConfTheirs)) continue;
        if (!mempool.TransactionWithinChainLimit(pcoin->GetHash(), nMaxAncestors)) continue;

        const int i = output.nOutIndex;
        const CAmount n = pcoin->tx->vout[i].nValue;
        const std::pair<CAmount, CInputCoin> coin = std::make_pair(n, std::make_pair(pcoin, i));

        // An exact coin is returned alone; nothing has been put in setCoinsRet before this point.
        if (n == nTargetValue) {
            setCoinsRet.insert(coin.second);
            nValueRet += coin.first;
            return true;
        } else if (n < nTargetValue + MIN_CHANGE_VALUE) {
            // If MIN_CHANGE_VALUE were 10 and the target 100, a coin of 105 would go here with the
            // small ones, as alone it leaves change of only 5, while one of 110 would compete for
            // coinLowestLarger.
            vValue.push_back(coin);
            nTotalLower += n;
        } else if (n < coinLowestLarger.first) {
            coinLowestLarger = coin;
        }
    }

    if (nTotalLower == nTargetValue) {
        for (const auto& coin : vValue) {
            setCoinsRet.insert(coin.second);
            nValueRet += coin.first;
        }
        return true;
    }

    if (nTotalLower < nTargetValue) {
        // All the smaller coins together fall short, so only a single larger coin can pay.
        if (coinLowestLarger.second.first == nullptr) return false;
        setCoinsRet.insert(coinLowestLarger.second);
        nValueRet += coinLowestLarger.first;
        return true;
    }

    // Only the smaller coins, largest first.
    std::sort(vValue.begin(), vValue.end(),
              [](const std::pair<CAmount, CInputCoin>& a, const std::pair<CAmount, CInputCoin>& b) {
                  // Taking large coins first lets the small ones close the remaining gap in the
                  // search.
                  return a.first > b.first;
              });
    std::vector<char> vfBest;
    CAmount nBest;

    ApproximateBestSubset(vValue, nTotalLower, nTargetValue, vfBest, nBest);
    // No exact match, so change is unavoidable: search again for a total that leaves at least
    // MIN_CHANGE_VALUE, replacing the first result. The second condition ensures that the smaller
    // coins can reach this higher target.
    if (nBest != nTargetValue && nTotalLower >= nTargetValue + MIN_CHANGE_VALUE) {
        ApproximateBestSubset(vValue, nTotalLower, nTargetValue + MIN_CHANGE_VALUE, vfBest, nBest);
    }

    // The larger coin wins when the subset cannot leave enough change, or
    // when it is no larger than the subset's total.
    if (coinLowestLarger.second.first &&
        ((nBest != nTargetValue && nBest < nTargetValue + MIN_CHANGE_VALUE) || coinLowestLarger.first <= nBest)) {
        // With target 100 and a minimum change of 10, a subset of 105 loses to any larger coin;
        // one of 112 loses to a coin of 111 but beats one of 115.
        setCoinsRet.insert(coinLowestLarger.second);
        nValueRet += coinLowestLarger.first;
    } else {
        for (unsigned int i = 0; i < vValue.size(); i++) {
            // vfBest follows the sorted order of vValue, which must not change between the search
            // and this loop.
            if (vfBest[i]) {
                setCoinsRet.insert(vValue[i].second);
                nValueRet += vValue[i].first;
            }
        }
        if (LogAcceptCategory("selectcoins")) {
            LogPrint("selectcoins", "SelectCoins() best subset: ");
            for (unsigned int i = 0; i < vValue.size(); i++) {
                if (vfBest[i]) LogPrint("selectcoins", "%s ", FormatMoney(vValue[i].first));
            }
            LogPrint("selectcoins", "total %s\n", FormatMoney(nBest));
        }
    }
    return true;
}

// Fills setCoinsRet and nValueRet with coins worth at least nTargetValue, or returns false. The
// caller passes them empty and zero, because the paths that do not reach SelectCoinsMinConf add to
// them without clearing.
bool CWallet::SelectCoins(const std::vector<COutput>& vAvailableCoins, const CAmount& nTargetValue,
                          CoinSet& setCoinsRet, CAmount& nValueRet, const CCoinControl* coinControl) const
{
    std::vector<COutput> vCoins(vAvailableCoins);

    // The chosen outputs alone, when nothing else may be added.
    if (coinControl && coinControl->HasChosen() && !coinControl->fAllowExtraInputs) {
        // Does not check the choice itself: it relies on vAvailableCoins having been listed with
        // the same coinControl, which leaves out the outputs not chosen.
        for (const COutput& out : vCoins) {
            if (!out.fCanSpend) continue;
            nValueRet += out.ptxWallet->tx->vout[out.nOutIndex].nValue;
            setCoinsRet.insert(std::make_pair(out.ptxWallet, out.nOutIndex));
        }
        return nValueRet >= nTargetValue;
    }

    // The chosen outputs are spent whatever else is selected.
    CoinSet setPresetCoins;
    CAmount nValueFromPresetInputs = 0;
    std::vector<COutPoint> vPresetInputs;
    if (coinControl) coinControl->ListChosen(vPresetInputs);
    for (const COutPoint& outpoint : vPresetInputs) {
        const auto it = mapWallet.find(outpoint.hash);
        // A chosen output that is not in the wallet, or whose index is out of range, fails the
        // whole selection rather than being passed over.
        if (it == mapWallet.end()) return false;
        const CWalletTx* pcoin = &it->second;
        if (pcoin->tx->vout.size() <= outpoint.n) return false;
        nValueFromPresetInputs += pcoin->tx->vout[outpoint.n].nValue;
        setPresetCoins.insert(std::make_pair(pcoin, outpoint.n));
    }

    if (coinControl && coinControl->HasChosen()) {
        // Otherwise a chosen coin could be selected a second time and its value counted twice.
        vCoins.erase(std::remove_if(vCoins.begin(), vCoins.end(),
                                    [&](const COutput& out) {
                                        return setPresetCoins.count(std::make_pair(out.ptxWallet, out.nOutIndex)) > 0;
                                    }),
                     vCoins.end());
    }

    const uint64_t nMaxChainLength =
        std::min<uint64_t>(GetArg("-limitancestorcount", DEFAULT_ANCESTOR_LIMIT),
                           GetArg("-limitdescendantcount", DEFAULT_DESCENDANT_LIMIT));
    const bool fRejectLongChains = GetBoolArg("-walletrejectlongchains", DEFAULT_WALLET_REJECT_LONG_CHAINS);

    struct Policy {
        int nConfMine;
        int nConfTheirs;
        uint64_t nMaxAncestors;
        bool fZeroConfChange; // only with -spendzeroconfchange
        bool fUnlimited;      // only without -walletrejectlongchains
    };
    // Strictest first. Coins from others need at least one confirmation in every row; only the
    // wallet's own are taken at depth 0, with growing ancestor limits. For nMaxChainLength 25 the
    // limits are 2, 4 (the lesser of 4 and 25/3 = 8), 12 and 25, then none.
    const Policy policies[] = {
        {1, 6, 0, false, false},
        {1, 1, 0, false, false},
        {0, 1, 2, true, false},
        {0, 1, std::min<uint64_t>(4, nMaxChainLength / 3), true, false},
        {0, 1, nMaxChainLength / 2, true, false},
        {0, 1, nMaxChainLength, true, false},
        {0, 1, std::numeric_limits<uint64_t>::max(), true, true},
    };

    const CAmount nTargetLeft = nTargetValue - nValueFromPresetInputs;
    // When the chosen outputs already cover the target, no policy is tried and nTargetLeft, then
    // zero or negative, is not used.
    bool res = nTargetValue <= nValueFromPresetInputs;
    for (const Policy& policy : policies) {
        if (res) break;
        if (policy.fZeroConfChange && !bSpendZeroConfChange) continue;
        if (policy.fUnlimited && fRejectLongChains) continue;
        res = SelectCoinsMinConf(nTargetLeft, policy.nConfMine, policy.nConfTheirs, policy.nMaxAncestors, vCoins,
                                 setCoinsRet, nValueRet);
    }

    // Must come after the loop, as SelectCoinsMinConf clears both results on entry. The chosen
    // outputs are added even when the selection failed.
    setCoinsRet.insert(setPresetCoins.begin(), setPresetCoins.end());
    nValueRet += nValueFromPresetInputs;
    return res;
}
