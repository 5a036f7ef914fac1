// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_COININDEX_H
#define VESTRALON_WALLET_COININDEX_H

// The wallet transactions that may still hold a coin to offer, so that
// finding the available coins for a payment costs in proportion to them
// rather than to the wallet's whole history.
//
// A transaction is "settled" when each of its outputs either is not the
// wallet's at all or is spent by a wallet transaction confirmed in the
// active chain. The walk over the candidates (CWallet::AvailableCoins)
// moves the settled ones aside; it gives nothing for them, as the walk
// over every transaction would. They come back as candidates when that
// could stop being true:
// - the transaction's caches are cleared or recomputed (CWalletTx::
//   MarkDirty): every change of its own state or of a spender's state (a
//   spend recorded or taken back, a conflict set or lifted, abandonment),
//   and every key, script or watch-only address added or removed, passes
//   through it, for the transactions it can concern;
// - the active chain no longer holds the tip seen at the last walk (a
//   spender's block may have left it): all come back;
// - a record left mapWallet (its spends no longer count), or mapWallet
//   holds a record the index does not, or the other way round (a change
//   that did not pass through the wallet's own paths): all come back.
// The candidates are kept ordered by txid, the order of mapWallet, so the
// coins come out in the same order as from the walk over every
// transaction.

#include <util/uint256.h>

#include <mutex>
#include <set>
#include <vector>

class CWalletCoinIndex
{
public:
    // The transaction hash is a candidate again (or for the first time).
    // Any thread, any locks held (the index has its own innermost lock).
    void NoteDirty(const uint256& hash)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_candidates.insert(hash);
        m_settled.erase(hash);
        if (m_fWalking) m_dirtiedDuringWalk.insert(hash);
    }
    // A record left mapWallet: what it spent may be a coin again, and the
    // index is made again at the next walk (erasing is rare).
    void NoteErased()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fBuilt = false;
    }

    // The candidates in txid order, for a walk. Unless the index was made
    // and fTipHeld (the active chain still holds the tip the last walk saw),
    // every hash that allHashes puts in the set comes back first. Caller
    // holds cs_wallet (and cs_main for the tip).
    template <typename AllHashes>
    std::vector<uint256> BeginWalk(const uint256& tipHash, bool fTipHeld, AllHashes allHashes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_fBuilt || !fTipHeld) {
            m_settled.clear();
            m_candidates.clear();
            allHashes(m_candidates);
            m_fBuilt = true;
        }
        m_tipHash = tipHash;
        m_fWalking = true;
        m_dirtiedDuringWalk.clear();
        return std::vector<uint256>(m_candidates.begin(), m_candidates.end());
    }
    // The walk found the transactions vSettled settled and the records
    // vMissing absent from mapWallet; those noted dirty since BeginWalk stay
    // candidates. False when the index then does not hold as many records
    // as mapWallet (nWalletSize): it is to be made again and the walk done
    // once more.
    bool EndWalk(const std::vector<uint256>& vSettled, const std::vector<uint256>& vMissing, size_t nWalletSize)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const uint256& hash : vMissing) {
            if (!m_dirtiedDuringWalk.count(hash)) m_candidates.erase(hash);
        }
        for (const uint256& hash : vSettled) {
            if (m_dirtiedDuringWalk.count(hash) || !m_candidates.erase(hash)) continue;
            m_settled.insert(hash);
        }
        m_fWalking = false;
        m_dirtiedDuringWalk.clear();
        if (m_candidates.size() + m_settled.size() == nWalletSize) return true;
        m_fBuilt = false;
        return false;
    }
    // The tip the last walk saw (null before the first).
    uint256 LastTip() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_tipHash;
    }
    // How many transactions are set aside as settled (tests, benchmarks).
    size_t SettledSize() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_settled.size();
    }

private:
    mutable std::mutex m_mutex;
    bool m_fBuilt = false;
    uint256 m_tipHash;
    std::set<uint256> m_candidates;
    std::set<uint256> m_settled;
    bool m_fWalking = false;
    std::set<uint256> m_dirtiedDuringWalk;
};

#endif // VESTRALON_WALLET_COININDEX_H
