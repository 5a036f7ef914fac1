// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_BALANCECACHE_H
#define VESTRALON_WALLET_BALANCECACHE_H

// The wallet's six totals kept as running sums, so that reading them after
// a new block costs in proportion to what the block can change rather than
// to the wallet's size.
//
// Each wallet transaction adds one amount to each total. For most of them
// that amount cannot change while their block stays in the active chain: a
// transaction confirmed in (or marked conflicting with) an active block,
// final whatever the tip, and not a coinbase short of maturity, counts its
// cached credit (or nothing, when conflicted) until its caches are cleared
// or recomputed (CWalletTx::MarkDirty, which every change of its state or
// of a spender's state goes through, or a read without the cache) or its
// block leaves the active chain. Those
// "stable" amounts are summed here; the others ("volatile": unconfirmed,
// abandoned, off the active chain, immature, final only by the clock) are
// recomputed on every read. A change of tip that is not an extension of
// the last one seen turns the stable entries above the fork (less the
// maturity depth) volatile again.
//
// The sums must equal the walk over every transaction
// (CWallet::SumBalanceOverWallet) at every read; a read that would fail (an
// amount out of range) is answered by that walk, so its error is the
// walk's own. A record added to or erased from mapWallet without passing
// through MarkDirty is caught by the count and the sums are made again.

#include <util/amount.h>
#include <util/uint256.h>

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

class CWallet;
class CWalletTx;

/** The six totals, in the order the wallet model reports them. */
enum BalanceKind {
    BALANCE_AVAILABLE = 0,
    BALANCE_UNCONFIRMED,
    BALANCE_IMMATURE,
    BALANCE_WATCH_AVAILABLE,
    BALANCE_WATCH_UNCONFIRMED,
    BALANCE_WATCH_IMMATURE,
    BALANCE_KINDS
};

// What wtx adds to the total kind: its cached available or immature
// credit when it passes that total's test, else 0. Caller holds cs_main and
// the wallet's cs_wallet; throws what the credit operations throw.
CAmount TxBalance(const CWalletTx& wtx, BalanceKind kind);

class CWalletBalanceCache
{
public:
    // A transaction's caches were cleared or recomputed: its amounts are
    // taken again at the next read. Any thread, any locks held (the list
    // has its own innermost lock).
    void NoteDirty(const uint256& hash);
    // Every transaction's amounts are taken again at the next read.
    void NoteAllDirty();

    // The total kind of wallet. Caller holds cs_main and wallet.cs_wallet.
    // Throws only what the walk over every transaction throws.
    CAmount Total(const CWallet& wallet, BalanceKind kind, const char* strOperation);
    // How many transactions the stable sums hold (for tests and
    // benchmarks). Caller holds cs_wallet.
    size_t StableSize() const { return m_stable.size(); }

private:
    typedef __int128 WideAmount; // a sum of many amounts that are each in the money range

    struct Entry {
        int nHeight; // of the block the transaction is confirmed in or conflicts with
        CAmount amounts[BALANCE_KINDS];
    };

    // Brings the stable sums up to the wallet's and the chain's state.
    void Refresh(const CWallet& wallet);
    void Rebuild(const CWallet& wallet);
    // Takes hash out of the sums and the volatile set, then files it
    // again when the wallet holds it.
    void Reclassify(const CWallet& wallet, const uint256& hash);
    void File(const CWallet& wallet, const uint256& hash, const CWalletTx& wtx);
    void RemoveStable(std::map<uint256, Entry>::iterator it);
    // The height up to which the blocks of the chain last seen are still
    // active; -2 when that chain is unknown.
    int SurvivingHeight() const;

    std::mutex m_mutexDirty;
    std::vector<uint256> m_vDirty; // guarded by m_mutexDirty
    bool m_fAllDirty = true;       // guarded by m_mutexDirty
    size_t m_nSizeHint = 0;        // guarded by m_mutexDirty: the wallet's size at the last read

    // The rest is guarded by the wallet's cs_wallet.
    std::map<uint256, Entry> m_stable;
    std::set<std::pair<int, uint256>> m_stableByHeight;
    std::set<uint256> m_volatile;
    WideAmount m_stableSum[BALANCE_KINDS] = {};
    uint256 m_tipHash; // the tip the entries were filed against
    int m_tipHeight = -1;
};

#endif // VESTRALON_WALLET_BALANCECACHE_H
