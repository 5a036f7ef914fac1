// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_MINER_H
#define VESTRALON_MINER_H

// Block templates: a candidate block on the active tip, filled from the
// memory pool. A coinbase pays the subsidy plus the fees to the caller's
// script; an optional priority part (-blockprioritysize) comes first, then
// transaction packages (an entry with its unconfirmed ancestors) by
// descending ancestor fee rate, within the weight, size and
// signature-operation limits. Every template passes TestBlockValidity
// (without proof of work) before it is handed out.
//
// Locks: CreateNewBlock takes cs_main and then mempool.cs for its whole run.
// UpdateTime and IncrementExtraNonce are called with cs_main held.

#include <node/txmempool.h>
#include <primitives/block.h>
#include <util/amount.h>

#include <boost/multi_index/identity.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class CBlockIndex;
class CChainParams;
class CScript;
namespace Consensus {
struct Params;
}

static const unsigned int DEFAULT_BLOCK_MAX_WEIGHT = 3000000;
static const unsigned int DEFAULT_BLOCK_MAX_SIZE = 750000;
/** Default of -blockmintxfee, dorniels per 1000 bytes. */
static const unsigned int DEFAULT_BLOCK_MIN_TX_FEE = 1000;
/** Default of -blockprioritysize: the priority part is off. */
static const unsigned int DEFAULT_BLOCK_PRIORITY_SIZE = 0;
static const bool DEFAULT_PRINTPRIORITY = false;

/** The last template's transaction count (coinbase excluded), size and
 * weight (the coinbase allowances of 1000 bytes and 4000 weight included);
 * 0 until the first template. Read by the mining-information command. */
extern uint64_t nLastBlockTx;
extern uint64_t nLastBlockSize;
extern uint64_t nLastBlockWeight;

/** A template; owned by the caller once returned. txFees and txSigOpsCost
 * run parallel to block.vtx: entry 0 (the coinbase) holds minus the total
 * fees and 4 x the coinbase's legacy signature operations. */
struct CBlockTemplate {
    CBlock block;
    std::vector<CAmount> txFees;
    std::vector<int64_t> txSigOpsCost;
    std::vector<unsigned char> coinbaseCommitment;
};

/** A pool entry whose ancestor sums have dropped because some ancestors are
 * already in the template. Lives for one template run only. */
struct CTxMemPoolModifiedEntry {
    explicit CTxMemPoolModifiedEntry(CTxMemPool::EntryIter entry)
    {
        iter = entry;
        nSizeWithAncestors = entry->GetSizeWithAncestors();
        nModFeesWithAncestors = entry->GetModFeesWithAncestors();
        nSigOpCostWithAncestors = entry->GetSigOpCostWithAncestors();
    }

    CTxMemPool::EntryIter iter;
    uint64_t nSizeWithAncestors;
    CAmount nModFeesWithAncestors;
    int64_t nSigOpCostWithAncestors;
};

/** Pool handles by entry address. */
struct CompareCTxMemPoolIter {
    bool operator()(const CTxMemPool::EntryIter& a, const CTxMemPool::EntryIter& b) const { return &(*a) < &(*b); }
};

struct modifiedentry_iter {
    typedef CTxMemPool::EntryIter result_type;
    result_type operator()(const CTxMemPoolModifiedEntry& entry) const { return entry.iter; }
};

/** Package order: the higher ancestor fee rate first (cross-multiplied as
 * doubles); equal rates: the smaller txid first. */
struct CompareModifiedEntry {
    bool operator()(const CTxMemPoolModifiedEntry& a, const CTxMemPoolModifiedEntry& b) const;
};

typedef boost::multi_index_container<
    CTxMemPoolModifiedEntry,
    boost::multi_index::indexed_by<
        boost::multi_index::ordered_unique<modifiedentry_iter, CompareCTxMemPoolIter>,
        boost::multi_index::ordered_non_unique<boost::multi_index::tag<ancestor_score>,
                                               boost::multi_index::identity<CTxMemPoolModifiedEntry>,
                                               CompareModifiedEntry>>>
    indexed_modified_transaction_set;

typedef indexed_modified_transaction_set::nth_index<0>::type::iterator modtxiter;
typedef indexed_modified_transaction_set::index<ancestor_score>::type::iterator modtxscoreiter;

/** Builds templates on the active tip from `mempool`. Options are read once,
 * at construction; one assembler may make any number of templates. */
class BlockAssembler
{
public:
    explicit BlockAssembler(const CChainParams& chainparams);
    ~BlockAssembler();
    BlockAssembler(const BlockAssembler&) = delete;
    BlockAssembler& operator=(const BlockAssembler&) = delete;

    /** A template paying to scriptPubKeyIn. Throws std::runtime_error
     * "CreateNewBlock: TestBlockValidity failed: ..." when the result is not
     * a valid block; the active chain must not be empty. Caller must not
     * hold mempool.cs without cs_main. */
    std::unique_ptr<CBlockTemplate> CreateNewBlock(const CScript& scriptPubKeyIn, bool fMineWitnessTx = true);

    // The limits in force, for callers and tests.
    unsigned int MaxWeight() const { return nBlockMaxWeight; }
    unsigned int MaxSize() const { return nBlockMaxSize; }
    bool NeedSizeAccounting() const { return fNeedSizeAccounting; }
    const CFeeRate& MinFeeRate() const { return blockMinFeeRate; }

private:
    typedef CTxMemPool::EntryIter EntryIter;
    typedef std::set<EntryIter, CompareCTxMemPoolIter> IterSet;

    std::unique_ptr<CBlockTemplate> blockTemplate;
    CBlock* pBlock;

    bool fIncludeWitness;
    unsigned int nBlockMaxWeight;
    unsigned int nBlockMaxSize;
    bool fNeedSizeAccounting;
    CFeeRate blockMinFeeRate;

    uint64_t nBlockWeight;
    uint64_t nBlockSize;
    uint64_t nBlockTx;
    uint64_t nBlockSigOpsCost;
    CAmount nFees;
    IterSet inBlock;

    int nHeight;
    int64_t nLockTimeCutoff;
    const CChainParams& chainparams;

    int32_t nLastFewTxs;
    bool fBlockFinished;

    void resetBlock();
    void AddToBlock(EntryIter iter);

    // The priority part.
    void addPriorityTxs();
    bool TestForBlock(EntryIter iter);
    bool isStillDependent(EntryIter iter) const;

    // Packages by ancestor fee rate.
    void addPackageTxs(int& nPackagesSelected, int& nDescendantsUpdated);
    bool TestPackage(uint64_t packageSize, int64_t packageSigOpsCost) const;
    bool TestPackageTransactions(const CTxMemPool::EntrySet& package) const;
    bool SkipMapTxEntry(EntryIter it, const indexed_modified_transaction_set& mapModifiedTx,
                        const IterSet& failedTx) const;
    void SortForBlock(const CTxMemPool::EntrySet& package, std::vector<EntryIter>& sortedEntries) const;
    int UpdatePackagesForAdded(const CTxMemPool::EntrySet& alreadyAdded,
                               indexed_modified_transaction_set& mapModifiedTx) const;
};

/** Moves the header time up to max(median time past + 1, adjusted time),
 * never back; on networks that allow minimum-difficulty blocks recomputes
 * nBits, as a later time may permit one. Returns the change of the time
 * (0 or negative when the header's own time was kept). */
int64_t UpdateTime(CBlockHeader* pblock, const Consensus::Params& consensusParams, const CBlockIndex* pindexPrev);

/** Counts nExtraNonce up (from 1 again whenever the block's parent differs
 * from the one of the previous call in this process), writes
 * "<height> <nExtraNonce> COINBASE_FLAGS" into the coinbase input script and
 * recomputes the merkle root. The block must have a coinbase. */
void IncrementExtraNonce(CBlock* pblock, const CBlockIndex* pindexPrev, unsigned int& nExtraNonce);

#endif // VESTRALON_MINER_H
