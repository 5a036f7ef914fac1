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

#include <node/coins.h>
#include <node/validation.h>
#include <primitives/transaction.h>
#include <util/amount.h>
#include <util/sync.h>
#include <util/uint256.h>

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

class CAutoFile;
class CBlockPolicyEstimator;

/** The height CCoinsViewMemPool gives the coins of a pool transaction;
 * callers treat coins at this height as unconfirmed. */
static const int POOL_COINS_HEIGHT = 0x7FFFFFFF;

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
    CTxMemPoolEntry& operator=(const CTxMemPoolEntry& other) = default;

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
     * Adds the operator's deltas for a txid, which need not be in the pool
     * yet: an entry that arrives later takes the accumulated fee delta. For
     * an entry in the pool the fee delta moves its modified fee and the
     * package totals of its ancestors and descendants. The accumulated fee
     * delta is kept within [-MAX_MONEY, MAX_MONEY]. The priority delta is
     * only handed out by ApplyDeltas. Logs the change (after releasing cs).
     */
    void PrioritiseTransaction(const uint256& hash, const std::string& strHash, double dPriorityDelta,
                               const CAmount& nFeeDelta);
    /** Adds the txid's accumulated deltas, if any, to the arguments. */
    void ApplyDeltas(const uint256& hash, double& dPriorityDelta, CAmount& nFeeDelta) const;
    /** The fee part of every txid's accumulated deltas, in or out of the
     * pool, by txid (the saved pool writes them). */
    std::map<uint256, CAmount> GetFeeDeltas() const
    {
        LOCK(cs);
        std::map<uint256, CAmount> result;
        for (const auto& delta : mapPrioritisation) result[delta.first] = delta.second.second;
        return result;
    }

    /** The entry's summary, or an empty record when the txid is not in the
     * pool. */
    TxMempoolInfo info(const uint256& hash) const;
    /** The summaries of all entries, every parent before its children. */
    std::vector<TxMempoolInfo> infoAll() const;
    /** The transaction, or null when the txid is not in the pool. */
    SharedTransaction get(const uint256& hash) const;
    /** Replaces vtxid with every pool txid, every parent before its
     * children. */
    void queryHashes(std::vector<uint256>& vtxid) const;
    /** Whether a goes before b in announcements: fewer ancestors first,
     * then the mining score. False when a is not in the pool, else true
     * when b is not. */
    bool CompareDepthAndScore(const uint256& hasha, const uint256& hashb) const;

    /** Raises the change counter by n (wrapping), for changes outside the
     * pool that block-template long polling must notice. */
    void AddTransactionsUpdated(uint32_t n);

    /** True when no input of tx spends a pool transaction. */
    bool HasNoInputsOf(const CTransaction& tx) const;

    /** Marks spent in coins (a copy of confirmed coins of hash) every output
     * that a pool transaction spends. */
    void pruneSpent(const uint256& hash, CCoins& coins) const;

    /** The share of check() calls that run, 0 (never) to 1 (always). */
    void SetCheckRate(double dFrequency);
    /** The same as a count: a check runs in about nFrequency of 2^32 - 1
     * calls (0 never, 4294967295 always). Start-up sets it from
     * -checkmempool without the rounding of a share. */
    void SetCheckFrequency(uint32_t nFrequency)
    {
        LOCK(cs);
        nCheckRate = nFrequency;
    }
    uint32_t GetCheckFrequency() const
    {
        LOCK(cs);
        return nCheckRate;
    }

    /**
     * In the configured share of calls, checks the whole pool against
     * pcoins, the coins of the current tip: links, spent outpoints, package
     * totals and counters, and that every input is either a pool output or
     * an available coin. A broken invariant stops the process with the
     * assertion's text; nothing is repaired. Costs time proportional to the
     * pool times its ancestor sets. The caller holds cs_main.
     */
    void check(const CCoinsViewCache* pcoins) const;

    /**
     * After blocks were disconnected or invalidated: removes, with their
     * descendants, the entries that are no longer final or whose relative
     * locks no longer allow the next block (nMemPoolHeight, the tip's
     * height + 1), and those spending a coinbase that is missing from
     * pcoins or now immature; refreshes stale lock points. The caller holds
     * cs_main; pcoinsTip must be set.
     */
    void removeForReorg(const CCoinsViewCache* pcoins, uint32_t nMemPoolHeight, int flags);

    /**
     * The pool's memory estimate in bytes: fixed per-element costs of the
     * containers plus the entries' and link sets' usage. Constant time; the
     * size limit and the rolling fee's half-life compare against it.
     */
    size_t DynamicMemoryUsage() const;

    /**
     * The lowest fee rate acceptance takes for a pool limited to sizelimit
     * bytes: 0 until an eviction raised the rolling minimum; its value,
     * unchanged, until a block arrives; then decaying by half every 12
     * hours (6 below half the limit, 3 below a quarter), never below
     * incrementalRelayFee, and back to 0 once it falls under half of it.
     * Changes the rolling state, though callers use it as a query.
     */
    CFeeRate GetMinFee(size_t sizelimit) const;

    /**
     * Evicts packages, lowest descendant score first, until the memory
     * estimate is at most sizelimit (0 empties the pool), raising the
     * rolling minimum fee to each package's rate plus incrementalRelayFee.
     * With pvNoSpendsRemaining, appends the txid of every confirmed parent
     * of an evicted transaction that no pool transaction spends any more
     * (possibly more than once), for the caller to drop from its coins
     * cache.
     */
    void TrimToSize(size_t sizelimit, std::vector<uint256>* pvNoSpendsRemaining = nullptr);

    /** Removes the entries that entered before time (strictly), with their
     * descendants; returns how many entries went. */
    int Expire(int64_t time);

    // The fee estimator, under cs; see policy/fees.h.
    CFeeRate estimateFee(int nBlocks) const;
    CFeeRate estimateSmartFee(int nBlocks, int* answerFoundAtBlocks = nullptr) const;
    double estimatePriority(int nBlocks) const;
    double estimateSmartPriority(int nBlocks, int* answerFoundAtBlocks = nullptr) const;
    /** Writes "fee_estimates.dat" (doc/fee_estimates.md). False, with
     * "(non-fatal)" logged, when the write fails. */
    bool WriteFeeEstimates(CAutoFile& fileout) const;
    /** Reads what WriteFeeEstimates writes. False when the file needs a
     * newer program or is damaged ("(non-fatal)" logged); the estimator
     * then keeps its statistics. */
    bool ReadFeeEstimates(CAutoFile& filein);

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

    /** Raises the rolling minimum fee to rate when it is higher, and waits
     * for the next block before decaying it. */
    void trackPackageRemoved(const CFeeRate& rate);

    /** Every entry, fewer ancestors first, equal counts by mining score. */
    std::vector<EntryIter> GetSortedDepthAndScore() const;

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

/**
 * A coins view that shows the outputs of pool transactions as coins at
 * POOL_COINS_HEIGHT over a base view (not owned). Short-lived: build it for
 * one operation, with cs_main and the pool's lock held while it is used.
 */
class CCoinsViewMemPool : public CCoinsViewBacked
{
protected:
    const CTxMemPool& mempool;

public:
    CCoinsViewMemPool(CCoinsView* baseIn, const CTxMemPool& mempoolIn);
    /** A pool transaction whole; else the base's record when it still has
     * an unspent output. */
    bool GetCoins(const uint256& txid, CCoins& coins) const override;
    bool HaveCoins(const uint256& txid) const override;
};

/**
 * Whether the relative lock times of tx allow it into the block after the
 * active tip, with the lock-time flags. Inputs from pool transactions count
 * as confirmed in that next block. With useExistingLockPoints the given lock
 * points are evaluated; otherwise they are computed over pool and pcoinsTip
 * and, when lp is given, stored there (its highest input block then never
 * null). False, logged, when an input's coins are missing. The caller holds
 * cs_main and the pool's lock.
 */
bool CheckSequenceLocks(const CTxMemPool& pool, const CTransaction& tx, int flags, LockPoints* lp = nullptr,
                        bool useExistingLockPoints = false);

#endif // VESTRALON_TXMEMPOOL_H
