// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TXMEMPOOL_H
#define VESTRALON_TXMEMPOOL_H

// The memory pool: the unconfirmed transactions this node has accepted, kept
// until a block confirms them or a conflict, a reorganisation, expiry or the
// size limit removes them.
//
// Every transaction is held in a CTxMemPoolEntry that caches what the pool's
// orders need: its fee and fee delta, weight and signature-operation cost
// (from which the virtual size follows), the inputs of its legacy priority,
// and running totals over its in-pool ancestors and over its in-pool
// descendants (its package). The entries live in one container with five
// indexes (by txid, descendant score, entry time, mining score, ancestor
// score); beside it the pool keeps the parent and child links between
// entries, a map from every spent outpoint to its spender, the operator's
// fee and priority deltas, and its size and memory counters.
//
// Locks: the pool's lock `cs` guards everything in it. cs_main, when a
// caller needs both, is taken first. Public operations take `cs` themselves
// (it is recursive); the helpers marked "caller holds cs" do not.
// NotifyEntryInserted is raised before `cs` is taken, NotifyEntryRemoved with
// it held, so removal handlers run under the pool's lock.
//
// Every txid comparison in the pool (the link sets, mapNextTx, the deltas,
// the tie-breaks of the indexes) is by the 32 stored bytes, first byte first,
// which is not the order of the hexadecimal text a user sees.

#include <amount.h>
#include <coins.h>
#include <primitives/transaction.h>
#include <uint256.h>
#include <util/sync.h>
#include <validation.h>

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/identity.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>
#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CBlockPolicyEstimator;

/**
 * One pool transaction with what the pool's orders need cached, so that no
 * order walks the transaction graph. Sizes are virtual bytes unless said
 * otherwise; fees are dorniels.
 *
 * Inside the pool an entry changes only through the container's modify
 * operation (the modifiers below), which re-sorts it in every ordered index;
 * the one exception is nWitnessIndexPos, which no index reads.
 *
 * Invariants of a consistent pool: the ancestor totals are the entry's own
 * values plus the sums over all its in-pool ancestors (each counted once),
 * and the descendant totals the same over its in-pool descendants. Counts
 * and sizes stay above 0, the ancestor sigop cost at 0 or above.
 */
class CTxMemPoolEntry
{
private:
    SharedTransaction txRef;
    CAmount nBaseFee;            // inputs minus outputs
    int64_t nWeight;             // GetTransactionWeight
    uint64_t nPrioritySize;      // the size the priority formula divides by
    uint64_t nMemoryUsage;       // heap estimate of the transaction and its reference
    int64_t nEntryTime;          // seconds since the epoch at entry
    double dStartPriority;       // priority at entry
    uint32_t nStartHeight;       // chain height at entry
    CAmount inChainInputValue;   // value of the inputs that spend confirmed outputs
    bool fSpendsCoinbase;        // some input spends a coinbase output
    int64_t nEntrySigOpCost;     // signature-operation cost
    int64_t nFeeDelta;           // the operator's fee delta now applied
    LockPoints cachedLockPoints; // relative-lock result at acceptance

    uint64_t nCountWithDescendants;  // 1 + number of in-pool descendants
    uint64_t nSizeWithDescendants;   // GetTxSize of the entry and its descendants
    CAmount nModFeesWithDescendants; // modified fees of the entry and its descendants

    uint64_t nCountWithAncestors;
    uint64_t nSizeWithAncestors;
    CAmount nModFeesWithAncestors;
    int64_t nSigOpCostWithAncestors;

public:
    /** The heap a shared transaction reference adds (control block and
     * object), counted in every entry's memory estimate. */
    static const uint64_t SHARED_REFERENCE_USAGE = 160;

    /**
     * fee: the fee paid; time: entry time; entryPriority and entryHeight:
     * priority and chain height at entry; inChainInputValue: what the
     * confirmed inputs hold, which must not exceed the transaction's
     * output value plus the fee (asserted); sigOpCost: the transaction's
     * signature-operation cost; lp: its lock points.
     */
    CTxMemPoolEntry(const SharedTransaction& tx, const CAmount& fee, int64_t time, double entryPriority,
                    uint32_t entryHeight, CAmount inChainInputValue, bool spendsCoinbase, int64_t sigOpCost,
                    LockPoints lp);

    CTxMemPoolEntry(const CTxMemPoolEntry& other) = default;

    const CTransaction& GetTx() const { return *txRef; }
    SharedTransaction GetTxRef() const { return txRef; }
    const CAmount& GetBaseFee() const { return nBaseFee; }
    CAmount GetModifiedFee() const { return nBaseFee + nFeeDelta; }
    int64_t GetWeight() const { return nWeight; }
    /** The virtual size, from the weight and the sigop cost under the
     * current nBytesPerSigOp; computed at every call. */
    uint64_t GetTxSize() const;
    int64_t GetEntryTime() const { return nEntryTime; }
    uint32_t GetStartHeight() const { return nStartHeight; }
    int64_t GetEntrySigOpCost() const { return nEntrySigOpCost; }
    uint64_t GetMemoryUsage() const { return nMemoryUsage; }
    const LockPoints& GetCachedLockPoints() const { return cachedLockPoints; }
    bool SpendsCoinbase() const { return fSpendsCoinbase; }
    int64_t GetFeeDelta() const { return nFeeDelta; }

    /**
     * The legacy priority at currentHeight: the priority at entry plus the
     * coin age the confirmed inputs gathered since, over nPrioritySize;
     * never below 0. A height below the entry height (the tip after a
     * reorganisation) counts as a negative age, so the result shrinks
     * towards 0 instead of wrapping to a huge value.
     */
    double GetPriority(uint32_t currentHeight) const;

    uint64_t GetCountWithDescendants() const { return nCountWithDescendants; }
    uint64_t GetSizeWithDescendants() const { return nSizeWithDescendants; }
    CAmount GetModFeesWithDescendants() const { return nModFeesWithDescendants; }
    uint64_t GetCountWithAncestors() const { return nCountWithAncestors; }
    uint64_t GetSizeWithAncestors() const { return nSizeWithAncestors; }
    CAmount GetModFeesWithAncestors() const { return nModFeesWithAncestors; }
    int64_t GetSigOpCostWithAncestors() const { return nSigOpCostWithAncestors; }

    /** Moves the descendant totals; the size and count must stay above 0
     * (asserted). */
    void UpdateDescendantState(int64_t modifySize, CAmount modifyFee, int64_t modifyCount);
    /** Moves the ancestor totals; size and count must stay above 0, the
     * sigop cost (read as 32 bits) at 0 or above (asserted). */
    void UpdateAncestorState(int64_t modifySize, CAmount modifyFee, int64_t modifyCount, int modifySigOps);
    /** Replaces the fee delta; both package fee totals move by the
     * difference. */
    void UpdateFeeDelta(int64_t newFeeDelta);
    void UpdateLockPoints(const LockPoints& lp);

    /** Position of this entry's pair in the pool's vTxWitnessHashes. Written
     * by the pool outside the modify operation: no index reads it. */
    mutable size_t nWitnessIndexPos;
};

// Modifiers for the container's modify operation.

struct update_descendant_state {
    update_descendant_state(int64_t _modifySize, CAmount _modifyFee, int64_t _modifyCount)
        : modifySize(_modifySize), modifyFee(_modifyFee), modifyCount(_modifyCount) {}
    void operator()(CTxMemPoolEntry& e) { e.UpdateDescendantState(modifySize, modifyFee, modifyCount); }

private:
    int64_t modifySize;
    CAmount modifyFee;
    int64_t modifyCount;
};

struct update_ancestor_state {
    update_ancestor_state(int64_t _modifySize, CAmount _modifyFee, int64_t _modifyCount, int _modifySigOps)
        : modifySize(_modifySize), modifyFee(_modifyFee), modifyCount(_modifyCount), modifySigOps(_modifySigOps) {}
    void operator()(CTxMemPoolEntry& e) { e.UpdateAncestorState(modifySize, modifyFee, modifyCount, modifySigOps); }

private:
    int64_t modifySize;
    CAmount modifyFee;
    int64_t modifyCount;
    int modifySigOps;
};

struct update_fee_delta {
    explicit update_fee_delta(int64_t _feeDelta) : feeDelta(_feeDelta) {}
    void operator()(CTxMemPoolEntry& e) { e.UpdateFeeDelta(feeDelta); }

private:
    int64_t feeDelta;
};

struct update_lock_points {
    explicit update_lock_points(const LockPoints& _lp) : lp(_lp) {}
    void operator()(CTxMemPoolEntry& e) { e.UpdateLockPoints(lp); }

private:
    const LockPoints& lp;
};

/** Key of the txid index. */
struct mempoolentry_txid {
    typedef uint256 result_type;
    result_type operator()(const CTxMemPoolEntry& entry) const { return entry.GetTx().GetHash(); }
};

// The orders of the ordered indexes. Fee rates are compared by
// cross-multiplying fees and sizes in double precision; no comparator
// divides.

/** Eviction order: ascending score, where the score is the larger of the
 * entry's own fee rate and its package rate with descendants (its own on a
 * tie). Equal scores: the later entry first. */
class CompareTxMemPoolEntryByDescendantScore
{
public:
    bool operator()(const CTxMemPoolEntry& a, const CTxMemPoolEntry& b) const;
};

/** Expiry order: ascending entry time; equal times keep insertion order. */
class CompareTxMemPoolEntryByEntryTime
{
public:
    bool operator()(const CTxMemPoolEntry& a, const CTxMemPoolEntry& b) const
    {
        return a.GetEntryTime() < b.GetEntryTime();
    }
};

/** Mining order of single entries: descending modified fee rate; equal
 * rates: the larger txid first. */
class CompareTxMemPoolEntryByScore
{
public:
    bool operator()(const CTxMemPoolEntry& a, const CTxMemPoolEntry& b) const;
};

/** Block-assembly order: descending fee rate of the entry with its
 * ancestors; equal rates: the smaller txid first. */
class CompareTxMemPoolEntryByAncestorFee
{
public:
    bool operator()(const CTxMemPoolEntry& a, const CTxMemPoolEntry& b) const;
};

// Index tags.
struct descendant_score {};
struct entry_time {};
struct mining_score {};
struct ancestor_score {};

/** Why an entry left the pool (passed with NotifyEntryRemoved). */
enum class MemPoolRemovalReason {
    REMOVAL_UNKNOWN = 0, //! default; no caller passes it
    REMOVAL_EXPIRY,      //! older than the pool's expiry age
    REMOVAL_SIZE_LIMIT,  //! evicted to keep the pool within its memory limit
    REMOVAL_REORG,       //! no longer valid after a reorganisation
    REMOVAL_BLOCK,       //! confirmed by a connected block
    REMOVAL_CONFLICT,    //! spends an output a connected block spent
    REMOVAL_REPLACED,    //! replaced by a better-paying transaction
};

/** The summary of one entry. An empty record has a null reference and
 * zeros. */
struct TxMempoolInfo {
    SharedTransaction txRef;
    int64_t nEntryTime = 0;
    CFeeRate feeRate;      // base fee over the virtual size
    int64_t nFeeDelta = 0; // the operator's fee delta
};

/** Orders pointers by what they point to (mapNextTx's keys point into the
 * pool's own transactions). */
template <typename T>
struct DereferencingComparator {
    bool operator()(const T a, const T b) const { return *a < *b; }
};

/**
 * The memory pool. See the top of this file for what it keeps and its
 * locking.
 *
 * Adding an entry: the caller (acceptance) finds the ancestors with
 * CalculateMemPoolAncestors, under the package limits, then calls
 * addUnchecked. Removing: a set closed under descendants goes through
 * RemoveStaged, which first fixes the links and totals of the survivors and
 * then erases each entry. The chain-event operations (removeForBlock,
 * removeRecursive, removeConflicts, UpdateTransactionsFromBlock) are called
 * with cs_main held.
 */
class CTxMemPool
{
private:
    uint32_t nCheckRate;           //!< the consistency check runs in about nCheckRate of 2^32 - 1 calls
    uint32_t nTransactionsUpdated; //!< raised by every addition, removal and emptying
    std::unique_ptr<CBlockPolicyEstimator> feeEstimator;

    uint64_t totalTxSize;      //!< sum of GetTxSize over all entries
    uint64_t cachedInnerUsage; //!< entries' memory estimates plus 64 per link-set element

    mutable int64_t nLastMinFeeDecay;
    mutable bool fBlockSinceMinFeeBump;
    mutable double dRollingMinFee; //!< dorniels per 1,000 bytes

public:
    /** Heap counted for each element of a link set. */
    static const uint64_t LINK_USAGE = 64;

    /** No limit in CalculateMemPoolAncestors. */
    static const uint64_t NO_LIMIT = std::numeric_limits<uint64_t>::max();

    typedef boost::multi_index_container<
        CTxMemPoolEntry,
        boost::multi_index::indexed_by<
            // by txid
            boost::multi_index::hashed_unique<mempoolentry_txid, SaltedTxidHasher>,
            // by descendant score (eviction)
            boost::multi_index::ordered_non_unique<boost::multi_index::tag<descendant_score>,
                                                   boost::multi_index::identity<CTxMemPoolEntry>,
                                                   CompareTxMemPoolEntryByDescendantScore>,
            // by entry time (expiry)
            boost::multi_index::ordered_non_unique<boost::multi_index::tag<entry_time>,
                                                   boost::multi_index::identity<CTxMemPoolEntry>,
                                                   CompareTxMemPoolEntryByEntryTime>,
            // by mining score; unique because the txid breaks every tie
            boost::multi_index::ordered_unique<boost::multi_index::tag<mining_score>,
                                               boost::multi_index::identity<CTxMemPoolEntry>,
                                               CompareTxMemPoolEntryByScore>,
            // by ancestor score (block assembly)
            boost::multi_index::ordered_non_unique<boost::multi_index::tag<ancestor_score>,
                                                   boost::multi_index::identity<CTxMemPoolEntry>,
                                                   CompareTxMemPoolEntryByAncestorFee>>>
        indexed_transaction_set;

    /** Guards everything in the pool. Recursive. */
    mutable CCriticalSection cs;
    indexed_transaction_set mapTx;

    /** A handle of one entry; valid while the entry is in the pool. */
    typedef indexed_transaction_set::nth_index<0>::type::const_iterator EntryIter;

    /** (witness hash, entry) for every entry, in no order; an entry's
     * nWitnessIndexPos is its position. Read by compact-block
     * reconstruction under cs. */
    std::vector<std::pair<uint256, EntryIter>> vTxWitnessHashes;

    struct CompareIteratorByHash {
        bool operator()(const EntryIter& a, const EntryIter& b) const
        {
            return a->GetTx().GetHash() < b->GetTx().GetHash();
        }
    };
    typedef std::set<EntryIter, CompareIteratorByHash> EntrySet;

    /** For one run of UpdateTransactionsFromBlock: the descendants already
     * added to an entry's totals. */
    typedef std::map<EntryIter, EntrySet, CompareIteratorByHash> DescendantCache;

private:
    struct TxLinks {
        EntrySet setParents;  //!< in-pool transactions whose outputs this one spends
        EntrySet setChildren; //!< in-pool transactions that spend this one's outputs
    };
    typedef std::map<EntryIter, TxLinks, CompareIteratorByHash> TxLinksMap;
    TxLinksMap mapLinks;

public:
    /** Every input of every pool transaction: the outpoint (stored inside
     * that transaction's input) to the transaction. */
    std::map<const COutPoint*, const CTransaction*, DereferencingComparator<const COutPoint*>> mapNextTx;

private:
    /** txid to (priority delta, fee delta), set by the operator; may name
     * transactions not (yet) in the pool. Kept across clear(). */
    std::map<uint256, std::pair<double, CAmount>> mapPrioritisation;

public:
    /**
     * An empty pool. minReasonableRelayFee is handed to the fee estimator
     * as the lowest rate worth tracking. The counter of updates starts
     * at 1.
     */
    explicit CTxMemPool(const CFeeRate& minReasonableRelayFee);
    /** Raises no signal. */
    ~CTxMemPool();

    CTxMemPool(const CTxMemPool&) = delete;
    CTxMemPool& operator=(const CTxMemPool&) = delete;

    /** Empties the pool (links, entries, spent outpoints, witness list,
     * counters, rolling fee state) and counts one update. Keeps the
     * operator's deltas, raises no signal, tells the fee estimator
     * nothing. */
    void clear();

    unsigned long size() const
    {
        LOCK(cs);
        return mapTx.size();
    }

    uint64_t GetTotalSize() const
    {
        LOCK(cs);
        return totalTxSize;
    }

    bool exists(const uint256& hash) const
    {
        LOCK(cs);
        return mapTx.count(hash) != 0;
    }

    uint32_t GetTransactionsUpdated() const
    {
        LOCK(cs);
        return nTransactionsUpdated;
    }

    /** Forgets the operator's deltas for a txid. */
    void ClearPrioritisation(const uint256& hash);

    /**
     * Adds an entry whose txid is not in the pool (the caller has checked),
     * with its in-pool ancestors as CalculateMemPoolAncestors found them.
     * Links it to its in-pool parents, applies a waiting fee delta, and
     * brings every total up to date. validFeeEstimate is passed to the fee
     * estimator. Always true.
     */
    bool addUnchecked(const uint256& hash, const CTxMemPoolEntry& entry, EntrySet& setAncestors,
                      bool validFeeEstimate = true);
    /** The same, finding the ancestors itself without limits. */
    bool addUnchecked(const uint256& hash, const CTxMemPoolEntry& entry, bool validFeeEstimate = true);

    /**
     * Adds to setAncestors the in-pool ancestors of entry. With
     * fSearchForParents the parents are found from the entry's inputs (for
     * an entry not yet in the pool); without, from its recorded links (the
     * entry must be in the pool). Stops at the first limit broken and
     * returns false with the reason in errString: "too many unconfirmed
     * parents [limit: %u]", "exceeds descendant size limit for tx %s [limit:
     * %u]", "too many descendants for tx %s [limit: %u]", "exceeds ancestor
     * size limit [limit: %u]" or "too many unconfirmed ancestors [limit:
     * %u]". setAncestors then holds what was gathered so far. The descendant
     * limits are checked against each ancestor's totals plus the new entry,
     * so calls for an entry already in the pool pass NO_LIMIT. Nothing in
     * the pool changes.
     */
    bool CalculateMemPoolAncestors(const CTxMemPoolEntry& entry, EntrySet& setAncestors, uint64_t limitAncestorCount,
                                   uint64_t limitAncestorSize, uint64_t limitDescendantCount,
                                   uint64_t limitDescendantSize, std::string& errString,
                                   bool fSearchForParents = true) const;

    /** Adds entryit and all its in-pool descendants to setDescendants.
     * Nothing is added when entryit is already there (its descendants are
     * taken to be there too, so one set can gather several packages).
     * Caller holds cs. */
    void CalculateDescendants(EntryIter entryit, EntrySet& setDescendants) const;

    /** The recorded in-pool parents and children of an entry in the pool.
     * Caller holds cs. */
    const EntrySet& GetMemPoolParents(EntryIter entry) const;
    const EntrySet& GetMemPoolChildren(EntryIter entry) const;

    /**
     * Removes a set of entries. Without updateDescendants the set must hold
     * all in-pool descendants of its members; with it, the descendants that
     * stay have their ancestor totals reduced (a block's transactions).
     * Caller holds cs.
     */
    void RemoveStaged(EntrySet& stage, bool updateDescendants,
                      MemPoolRemovalReason reason = MemPoolRemovalReason::REMOVAL_UNKNOWN);

    /** Removes tx's entry, or if it is not in the pool the entries that
     * spend its outputs, with all their descendants. */
    void removeRecursive(const CTransaction& tx,
                         MemPoolRemovalReason reason = MemPoolRemovalReason::REMOVAL_UNKNOWN);

    /** Removes every other pool transaction that spends an input of tx,
     * with its descendants, and forgets their deltas. */
    void removeConflicts(const CTransaction& tx);

    /** A block at nBlockHeight was connected: hands its pool entries to the
     * fee estimator, removes them (their in-pool descendants stay) and
     * everything that conflicts with the block, forgets their deltas and
     * restarts the rolling minimum fee's decay. */
    void removeForBlock(const std::vector<SharedTransaction>& vtx, uint32_t nBlockHeight);

    /**
     * After the transactions of disconnected blocks were put back (each
     * added without children): links each of vHashesToUpdate to the pool
     * transactions that spend it and adds those descendants to the totals.
     * The re-added transactions of one block are passed in block order;
     * spenders among vHashesToUpdate themselves are already linked.
     */
    void UpdateTransactionsFromBlock(const std::vector<uint256>& vHashesToUpdate);

    /** True when the txid is not in the pool, or its ancestor and
     * descendant counts are both below chainLimit. */
    bool TransactionWithinChainLimit(const uint256& txid, uint64_t chainLimit) const;

    boost::signals2::signal<void(SharedTransaction)> NotifyEntryInserted;
    boost::signals2::signal<void(SharedTransaction, MemPoolRemovalReason)> NotifyEntryRemoved;

private:
    // All of these require cs held.

    /** clear() without taking cs. */
    void _clear();

    /** Erases one entry whose links and totals the caller has already
     * taken out of the survivors (UpdateForRemoveFromMempool). */
    void removeUnchecked(EntryIter entry, MemPoolRemovalReason reason);

    /** Takes the entries of a removal set out of the links and totals of
     * the entries that stay. */
    void UpdateForRemoveFromMempool(const EntrySet& entriesToRemove, bool updateDescendants);

    /** Adds (add) or takes (!add) the entry to or from its parents' child
     * sets and its size, fee and count to or from its ancestors'
     * descendant totals. */
    void UpdateAncestorsOf(bool add, EntryIter entry, EntrySet& setAncestors);

    /** Sets the entry's ancestor totals from its ancestors. */
    void UpdateEntryForAncestors(EntryIter entry, const EntrySet& setAncestors);

    /** Adds or erases one element of the entry's child or parent set
     * (creating its links element if absent), keeping cachedInnerUsage. */
    void UpdateChild(EntryIter entry, EntryIter child, bool add);
    void UpdateParent(EntryIter entry, EntryIter parent, bool add);
    void UpdateLinkSet(EntrySet& links, EntryIter other, bool add);

    /** The links element of an entry in the pool (both asserted). */
    const TxLinks& LinksOf(EntryIter entry) const;

    /** Takes the entry out of its children's parent sets. */
    void UpdateChildrenForRemoval(EntryIter entry);

    /** Adds updateIt's descendants, except those in setExclude, to its
     * descendant totals and updateIt to their ancestor totals; records them
     * in cachedDescendants. */
    void UpdateForDescendants(EntryIter updateIt, DescendantCache& cachedDescendants,
                              const std::set<uint256>& setExclude);
};

#endif // VESTRALON_TXMEMPOOL_H
