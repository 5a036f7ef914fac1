// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Wallet transactions in the chain (depth, maturity, trust), their cached
// amounts, and the wallet's ownership tests that the amounts rest on.

#include <wallet/wallet.h>

#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <util/logging.h>

#include <stdexcept>

// Sums are checked after every addition rather than once at the end, so a total that leaves the
// range throws before another value is added to it.
static void CheckMoneyRange(const CAmount& nValue, const char* pszWhat)
{
    if (!AmountInRange(nValue)) throw std::runtime_error(std::string(pszWhat) + ": value out of range");
}

// ---- CMerkleTx ----

void CMerkleTx::SetMerkleBranch(const CBlockIndex* pindex, int posInBlock)
{
    // Callers pass a real position in the block: a position of -1 beside a block hash is how a
    // conflict is recorded, and GetDepthInMainChain() would turn it into a negative depth.
    hashContainingBlock = pindex->GetBlockHash();
    nPosInBlock = posInBlock;
}

// Positive means confirmed, 0 not in the active chain, negative in conflict with a block of that
// depth. With the tip at height 100 and the block at 98 the result is 3, or -3 when nPosInBlock is
// -1. pindexRet is written only for a nonzero result, so a caller must initialise it.
int CMerkleTx::GetDepthInMainChain(const CBlockIndex*& pindexRet) const
{
    if (hashUnset()) return 0;

    BlockMap::const_iterator mi = mapBlockIndex.find(hashContainingBlock);
    if (mi == mapBlockIndex.end()) return 0;
    const CBlockIndex* pindex = mi->second;
    // A block that left the active chain stays in the index but counts for nothing, so both
    // confirmations and conflict marks lapse to 0 until it returns, without any change to the
    // record.
    if (!pindex || !chainActive.Contains(pindex)) return 0;

    pindexRet = pindex;
    return (nPosInBlock == -1 ? -1 : 1) * (chainActive.Height() - pindex->nHeight + 1);
}

// At depth 0 a coinbase still lacks the full COINBASE_MATURITY_DEPTH, at depth 3 that number less
// 3. A conflicted one, with its negative depth, lacks even more.
int CMerkleTx::GetBlocksToMaturity() const
{
    if (!IsCoinBase()) return 0;
    return std::max(0, COINBASE_MATURITY_DEPTH - GetDepthInMainChain());
}

bool CMerkleTx::AcceptToMemoryPool(const CAmount& nAbsurdFee, CValidationState& state)
{
    // The leading :: is needed: the member of the same name hides the global function.
    return ::AcceptToMemoryPool(mempool, state, tx, true, nullptr, nullptr, false, nAbsurdFee);
}

// ---- CWalletTx ----

int64_t CWalletTx::GetTxTime() const
{
    // A smart time of 0 means none was set, and the receive time stands in.
    return nSmartTime ? int64_t(nSmartTime) : int64_t(nReceivedTime);
}

// One cached figure: the cache when its flag is set, else computed and
// cached. The flag is set only after the computation succeeded.
template <typename F>
static CAmount Cached(bool fUseCache, bool& fIsCached, CAmount& nCached, F compute)
{
    // A false fUseCache skips only the read. The fresh figure is still stored, so later cached
    // calls return it.
    if (fUseCache && fIsCached) return nCached;
    nCached = compute();
    fIsCached = true;
    return nCached;
}

// Spendable and watch-only debits are cached apart, so one pair of caches serves every filter: 5
// spendable and 2 watch-only give 7 when both are asked for. The figures depend on which parents
// the wallet knows, which is why AddToWallet() marks the spenders of a newly recorded transaction
// dirty.
CAmount CWalletTx::GetDebit(const isminefilter& filter) const
{
    if (tx->vin.empty()) return 0;
    CAmount debit = 0;
    if (filter & ISMINE_SPENDABLE)
        debit += Cached(true, fDebitIsCached, nCachedDebit,
                        [&] { return pwallet->GetDebit(*tx, ISMINE_SPENDABLE); });
    if (filter & ISMINE_WATCH_ONLY)
        debit += Cached(true, fWatchDebitIsCached, nCachedWatchDebit,
                        [&] { return pwallet->GetDebit(*tx, ISMINE_WATCH_ONLY); });
    return debit;
}

// Counts owned outputs whether or not they are spent. Maturity is tested ahead of the caches
// because it moves with the chain tip, which a cached figure would not notice.
CAmount CWalletTx::GetCredit(const isminefilter& filter) const
{
    // An immature coinbase credits nothing yet.
    if (IsCoinBase() && GetBlocksToMaturity() > 0) return 0;
    CAmount credit = 0;
    if (filter & ISMINE_SPENDABLE)
        credit += Cached(true, fCreditIsCached, nCachedCredit,
                         [&] { return pwallet->GetCredit(*tx, ISMINE_SPENDABLE); });
    if (filter & ISMINE_WATCH_ONLY)
        credit += Cached(true, fWatchCreditIsCached, nCachedWatchCredit,
                         [&] { return pwallet->GetCredit(*tx, ISMINE_WATCH_ONLY); });
    return credit;
}

// A figure computed afresh replaces the cached one that the wallet's kept
// totals may hold.
static void NoteRecomputed(bool fUseCache, const CWalletTx& wtx)
{
    if (!fUseCache && wtx.GetWallet()) wtx.GetWallet()->NoteTxDirty(wtx.GetHash());
}

// The counterpart of the zero that GetCredit() and GetAvailableCredit() return for an immature
// coinbase: its value shows here until it matures, then this becomes 0.
CAmount CWalletTx::GetImmatureCredit(bool fUseCache) const
{
    // Comes before the tests, so the wallet is told of a forced recomputation even when the result
    // is 0.
    NoteRecomputed(fUseCache, *this);
    // A coinbase whose block left the chain has depth 0 and so still lacks blocks to maturity; the
    // main chain test keeps it from counting as on its way.
    if (IsCoinBase() && GetBlocksToMaturity() > 0 && IsInMainChain())
        return Cached(fUseCache, fImmatureCreditIsCached, nCachedImmatureCredit,
                      [&] { return pwallet->GetCredit(*tx, ISMINE_SPENDABLE); });
    return 0;
}

CAmount CWalletTx::GetImmatureWatchOnlyCredit(const bool& fUseCache) const
{
    NoteRecomputed(fUseCache, *this);
    if (IsCoinBase() && GetBlocksToMaturity() > 0 && IsInMainChain())
        return Cached(fUseCache, fImmatureWatchCreditIsCached, nCachedImmatureWatchCredit,
                      [&] { return pwallet->GetCredit(*tx, ISMINE_WATCH_ONLY); });
    return 0;
}

// The unspent outputs of wtx that match filter.
static CAmount UnspentCredit(const CWalletTx& wtx, const CWallet& wallet, const isminefilter& filter)
{
    CAmount nCredit = 0;
    const uint256& hashTx = wtx.GetHash();
    for (unsigned int i = 0; i < wtx.tx->vout.size(); i++) {
        // This rests on the state of other transactions: a spender that becomes conflicted or
        // abandoned frees the output again. WalkDescendants() therefore marks the parents of each
        // changed transaction dirty. With outputs of 3, 4 and 5, all matching, and the 4 spent,
        // the credit is 8.
        if (!wallet.IsSpent(hashTx, i)) {
            nCredit += wallet.GetCredit(wtx.tx->vout[i], filter);
            CheckMoneyRange(nCredit, "CWalletTx::GetAvailableCredit()");
        }
    }
    return nCredit;
}

CAmount CWalletTx::GetAvailableCredit(bool fUseCache) const
{
    NoteRecomputed(fUseCache, *this);
    if (pwallet == nullptr) return 0;
    // Returns without caching the 0, so the coins appear as soon as the coinbase matures, with no
    // need to mark it dirty.
    if (IsCoinBase() && GetBlocksToMaturity() > 0) return 0;
    return Cached(fUseCache, fAvailableCreditIsCached, nCachedAvailableCredit,
                  [&] { return UnspentCredit(*this, *pwallet, ISMINE_SPENDABLE); });
}

CAmount CWalletTx::GetAvailableWatchOnlyCredit(const bool& fUseCache) const
{
    NoteRecomputed(fUseCache, *this);
    if (pwallet == nullptr) return 0;
    if (IsCoinBase() && GetBlocksToMaturity() > 0) return 0;
    return Cached(fUseCache, fAvailableWatchCreditIsCached, nCachedAvailableWatchCredit,
                  [&] { return UnspentCredit(*this, *pwallet, ISMINE_WATCH_ONLY); });
}

CAmount CWalletTx::GetChange() const
{
    // The figure depends on the address book through IsChange(), and the cache keeps the answer
    // given when it was computed.
    return Cached(true, fChangeIsCached, nCachedChange, [&] { return pwallet->GetChange(*tx); });
}

void CWalletTx::GetAmounts(std::list<COutputEntry>& listReceived, std::list<COutputEntry>& listSent,
                           CAmount& nFee, std::string& strSentAccount, const isminefilter& filter) const
{
    nFee = 0;
    listReceived.clear();
    listSent.clear();
    strSentAccount = strSendingAccount;

    const CAmount nDebit = GetDebit(filter);
    // With all inputs owned and matching the filter, a debit of 10 and outputs of 7 and 2 leave a
    // fee of 1. For a receipt the fee stays 0.
    if (nDebit > 0) nFee = nDebit - tx->GetValueOut(); // the wallet paid: the rest is the fee

    for (unsigned int i = 0; i < tx->vout.size(); ++i) {
        const CTxOut& txout = tx->vout[i];
        const isminetype fIsMine = pwallet->IsMine(txout);
        // A payment lists everything but its change; a receipt only what
        // matches the filter.
        if (nDebit > 0) {
            if (pwallet->IsChange(txout)) continue;
        } else if (!(fIsMine & filter)) {
            continue;
        }

        CTxDestination address; // stays CNoDestination when none is found
        // A missing address is only logged, and not even that for an unspendable output; the entry
        // is listed either way.
        if (!ExtractDestination(txout.scriptPubKey, address) && !txout.scriptPubKey.IsUnspendable()) {
            LogPrintf("CWalletTx::GetAmounts: Unknown transaction type found, txid %s\n", GetHash().ToString());
        }

        const COutputEntry output = {address, txout.nValue, int(i)};
        if (nDebit > 0) listSent.push_back(output);
        // Not an else: a payment to one of the wallet's own address book entries appears in both
        // lists, while change appears in neither.
        if (fIsMine & filter) listReceived.push_back(output);
    }
}

bool CWalletTx::IsTrusted() const
{
    if (!CheckFinalTx(*tx)) return false;
    const int nDepth = GetDepthInMainChain();
    if (nDepth >= 1) return true;
    // A conflict with a block in the active chain rules out trust before the pool is looked at.
    if (nDepth < 0) return false;
    // Unconfirmed: only the wallet's own change, while spending it is
    // allowed and the transaction waits in the pool.
    if (!bSpendZeroConfChange || !IsFromMe(ISMINE_ALL)) return false;
    if (!InMempool()) return false;
    // Every input must spend a known wallet output that is exactly ISMINE_SPENDABLE. One foreign
    // or watch-only input is enough to refuse trust.
    for (const CTxIn& txin : tx->vin) {
        const CWalletTx* parent = pwallet->GetWalletTx(txin.prevout.hash);
        if (parent == nullptr) return false;
        if (txin.prevout.n >= parent->tx->vout.size()) return false;
        if (pwallet->IsMine(parent->tx->vout[txin.prevout.n]) != ISMINE_SPENDABLE) return false;
    }
    return true;
}

// AbandonTransaction() calls this with cs_main and cs_wallet held, so mempool.cs comes after both
// in the lock order.
bool CWalletTx::InMempool() const
{
    LOCK(mempool.cs);
    return mempool.exists(GetHash());
}

// Two transactions are equivalent when they differ in nothing but their input scripts, which are
// blanked in copies before the hashes are compared. A re-signed copy matches; a replacement with a
// smaller change output does not. SyncMetaData() relies on this to decide which spenders share
// metadata.
bool CWalletTx::IsEquivalentTo(const CWalletTx& other) const
{
    CMutableTransaction tx1(*this->tx);
    CMutableTransaction tx2(*other.tx);
    for (CTxIn& txin : tx1.vin) txin.scriptSig = CScript();
    for (CTxIn& txin : tx2.vin) txin.scriptSig = CScript();
    return CTransaction(tx1).GetHash() == CTransaction(tx2).GetHash();
}

std::set<uint256> CWalletTx::GetConflicts() const
{
    std::set<uint256> result;
    if (pwallet != nullptr) {
        const uint256 myHash = GetHash();
        result = pwallet->GetConflicts(myHash);
        // The wallet's set includes the transaction itself whenever it has a conflict.
        result.erase(myHash);
    }
    return result;
}

// Returns -1 when nothing is being counted: Inventory() raises only counts that
// ResetRequestCount() has started.
int CWalletTx::GetRequestCount() const
{
    LOCK(pwallet->cs_wallet);
    const std::map<uint256, int>& counts = pwallet->mapRequestCounts;
    if (IsCoinBase()) {
        // Peers ask for the block, not for the coinbase.
        if (hashUnset()) return -1;
        std::map<uint256, int>::const_iterator mi = counts.find(hashContainingBlock);
        return mi != counts.end() ? mi->second : -1;
    }
    std::map<uint256, int>::const_iterator mi = counts.find(GetHash());
    if (mi == counts.end()) return -1;
    int nRequests = mi->second;
    // Not asked for itself but in a block: the block's requests count.
    if (nRequests == 0 && !hashUnset()) {
        std::map<uint256, int>::const_iterator bi = counts.find(hashContainingBlock);
        // With an own count of 0 and 4 requests for the block the result is 4; if the block is not
        // counted it is 1. An own count above 0 is returned without looking at the block.
        nRequests = bi != counts.end() ? bi->second : 1;
    }
    return nRequests;
}

// ---- ownership tests of CWallet ----

// The wallet output txin spends, or null when the wallet does not know it.
static const CTxOut* SpentWalletOutput(const CWallet& wallet, const CTxIn& txin)
{
    // The pointer leads into mapWallet, so callers hold cs_wallet while they use it.
    std::map<uint256, CWalletTx>::const_iterator mi = wallet.mapWallet.find(txin.prevout.hash);
    if (mi == wallet.mapWallet.end()) return nullptr;
    const CTransaction& prev = *mi->second.tx;
    // The index comes from the spending transaction and may exceed the outputs of the known
    // parent.
    if (txin.prevout.n >= prev.vout.size()) return nullptr;
    return &prev.vout[txin.prevout.n];
}

isminetype CWallet::IsMine(const CTxIn& txin) const
{
    LOCK(cs_wallet);
    const CTxOut* prevout = SpentWalletOutput(*this, txin);
    return prevout ? IsMine(*prevout) : ISMINE_NO;
}

isminetype CWallet::IsMine(const CTxOut& txout) const
{
    return ::IsMine(*this, txout.scriptPubKey, SIGVERSION_BASE);
}

// One owned output is enough, watch-only included.
bool CWallet::IsMine(const CTransaction& tx) const
{
    for (const CTxOut& txout : tx.vout) {
        if (IsMine(txout) != ISMINE_NO) return true;
    }
    return false;
}

CAmount CWallet::GetDebit(const CTxIn& txin, const isminefilter& filter) const
{
    LOCK(cs_wallet);
    const CTxOut* prevout = SpentWalletOutput(*this, txin);
    if (prevout && (IsMine(*prevout) & filter)) return prevout->nValue;
    return 0;
}

CAmount CWallet::GetCredit(const CTxOut& txout, const isminefilter& filter) const
{
    // Checked before ownership, so an out-of-range value throws even when the output belongs to
    // someone else.
    CheckMoneyRange(txout.nValue, "GetCredit");
    return (IsMine(txout) & filter) ? txout.nValue : 0;
}

bool CWallet::IsChange(const CTxOut& txout) const
{
    // A payment to the wallet that the address book does not name is
    // change: receiving addresses are always entered there.
    if (IsMine(txout) == ISMINE_NO) return false;
    CTxDestination address;
    // An owned script without an address cannot be in the address book, so it counts as change.
    if (!ExtractDestination(txout.scriptPubKey, address)) return true;
    LOCK(cs_wallet);
    return !mapAddressBook.count(address);
}

CAmount CWallet::GetChange(const CTxOut& txout) const
{
    CheckMoneyRange(txout.nValue, "GetChange");
    return IsChange(txout) ? txout.nValue : 0;
}

// A single owned input of nonzero value suffices, unlike IsAllFromMe(), which needs all of them.
bool CWallet::IsFromMe(const CTransaction& tx) const
{
    return GetDebit(tx, ISMINE_ALL) > 0;
}

CAmount CWallet::GetDebit(const CTransaction& tx, const isminefilter& filter) const
{
    CAmount nDebit = 0;
    for (const CTxIn& txin : tx.vin) {
        nDebit += GetDebit(txin, filter);
        CheckMoneyRange(nDebit, "GetDebit");
    }
    return nDebit;
}

// Tests ownership, not value, so an input worth 0 passes if it is owned. A transaction without
// inputs gives true.
bool CWallet::IsAllFromMe(const CTransaction& tx, const isminefilter& filter) const
{
    LOCK(cs_wallet);
    for (const CTxIn& txin : tx.vin) {
        const CTxOut* prevout = SpentWalletOutput(*this, txin);
        if (!prevout || !(IsMine(*prevout) & filter)) return false;
    }
    return true;
}

CAmount CWallet::GetCredit(const CTransaction& tx, const isminefilter& filter) const
{
    CAmount nCredit = 0;
    for (const CTxOut& txout : tx.vout) {
        nCredit += GetCredit(txout, filter);
        CheckMoneyRange(nCredit, "GetCredit");
    }
    return nCredit;
}

CAmount CWallet::GetChange(const CTransaction& tx) const
{
    CAmount nChange = 0;
    for (const CTxOut& txout : tx.vout) {
        nChange += GetChange(txout);
        CheckMoneyRange(nChange, "GetChange");
    }
    return nChange;
}

// Takes no lock, nor does the depth lookup, so the caller must keep the wallet maps and the active
// chain from changing.
bool CWallet::IsSpent(const uint256& hash, unsigned int n) const
{
    const COutPoint outpoint(hash, n);
    std::pair<TxSpends::const_iterator, TxSpends::const_iterator> range = mapOutpointSpends.equal_range(outpoint);
    for (TxSpends::const_iterator it = range.first; it != range.second; ++it) {
        std::map<uint256, CWalletTx>::const_iterator mit = mapWallet.find(it->second);
        if (mit == mapWallet.end()) continue;
        // Conflicted and abandoned spenders leave the output spendable.
        const int depth = mit->second.GetDepthInMainChain();
        // Depth 0 covers both pending and abandoned spenders, hence the second test. Spenders at
        // depth -3 and abandoned give false; adding a pending one gives true, whether or not it is
        // in the pool.
        if (depth > 0 || (depth == 0 && !mit->second.IsAbandoned())) return true;
    }
    return false;
}

// Stricter than IsSpent(): an unconfirmed spender does not count.
bool CWallet::IsSpentInActiveChain(const uint256& hash, unsigned int n) const
{
    auto range = mapOutpointSpends.equal_range(COutPoint(hash, n));
    for (auto it = range.first; it != range.second; ++it) {
        auto mit = mapWallet.find(it->second);
        if (mit != mapWallet.end() && mit->second.GetDepthInMainChain() > 0) return true;
    }
    return false;
}

// Finds direct conflicts only, not their descendants. If A and B spend the same output, asking for
// A gives both A and B; without a conflict the set is empty.
std::set<uint256> CWallet::GetConflicts(const uint256& txid) const
{
    std::set<uint256> result;
    std::map<uint256, CWalletTx>::const_iterator it = mapWallet.find(txid);
    if (it == mapWallet.end()) return result;
    for (const CTxIn& txin : it->second.tx->vin) {
        // A single entry is txid itself. Coinbase inputs have none, since AddToSpends() skips
        // them.
        if (mapOutpointSpends.count(txin.prevout) <= 1) continue; // no conflict
        std::pair<TxSpends::const_iterator, TxSpends::const_iterator> range =
            mapOutpointSpends.equal_range(txin.prevout);
        for (TxSpends::const_iterator _it = range.first; _it != range.second; ++_it) result.insert(_it->second);
    }
    return result;
}

const CWalletTx* CWallet::GetWalletTx(const uint256& hash) const
{
    LOCK(cs_wallet);
    std::map<uint256, CWalletTx>::const_iterator it = mapWallet.find(hash);
    // The lock ends on return, but the pointer stays valid while the entry exists: insertions into
    // a std::map do not move its elements.
    return it == mapWallet.end() ? nullptr : &it->second;
}
