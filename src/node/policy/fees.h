// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_POLICY_FEES_H
#define VESTRALON_POLICY_FEES_H

// Fee estimation. The estimator watches transactions enter the memory pool
// and leave it in blocks and answers which fee rate got transactions
// confirmed within N blocks. It keeps exponentially decaying statistics per
// fee-rate bucket and per confirmation target, saved in "fee_estimates.dat"
// (layout: doc/fee_estimates.md).
//
// Locks: the estimator has none of its own. The memory pool owns it and
// calls every operation with its lock `cs` held; other callers go through
// the pool's wrappers (CTxMemPool::estimateFee and the rest), which take it.

#include <util/amount.h>
#include <util/random.h>
#include <util/uint256.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class CAutoFile;
class CTxMemPool;
class CTxMemPoolEntry;

/** Lowest and highest finite bucket bounds, dorniels per 1,000 bytes. */
static const double MIN_BUCKET_FEERATE = 10;
static const double MAX_BUCKET_FEERATE = 1e7;
/** Ratio between neighbouring bucket bounds. */
static const double FEE_BUCKET_SPACING = 1.1;
/** Bound of the last bucket: the money limit as a rate. */
static const double INF_FEERATE = 2.5e15;
/** The highest fee rate a transaction can pay: the money limit for a single
 * byte, per 1000 bytes. Fits a CAmount. */
static const double MAX_REAL_FEERATE = double(MAX_MONEY) * 1000;
/** Confirmation targets tracked: 1 to 25 blocks. */
static const unsigned int MAX_CONFIRM_TARGET = 25;
/** Per-block decay of the statistics. */
static const double STATS_DECAY = .998;
/** Share of a bucket range that must confirm within the target. */
static const double MIN_SUCCESS_RATE = .95;
/** Decayed transactions a bucket range needs, times 1 / (1 - decay). */
static const double SUFFICIENT_FEE_TXS = 1;
/** The priority answer when no transaction gets in by priority. */
static const double INF_PRIORITY = 2.5e24;

/** Version a reader needs for the files this program writes. */
static const int FEE_ESTIMATES_MIN_VERSION = 139900;
/** Name of the file in the data directory. */
static const char* const FEE_ESTIMATES_FILENAME = "fee_estimates.dat";

/**
 * The statistics of confirmed and unconfirmed transactions by fee-rate
 * bucket (B buckets) and confirmation target (T rows).
 *
 * A fee rate belongs to the first bucket whose upper bound is at or above
 * it; a rate above every bound counts in the last bucket. Row t - 1 of the
 * confirmation tables counts transactions confirmed within t blocks. The
 * unconfirmed table is a ring of T rows indexed by entry height mod T;
 * transactions unconfirmed for T blocks or more are in oldUnconfirmed.
 */
class TxConfirmStats
{
private:
    std::vector<double> bucketBounds;
    std::map<double, unsigned int> bucketIndexByBound;
    std::vector<double> txCountAvg;
    std::vector<int> curBlockTxCount;
    std::vector<std::vector<double>> confirmedAvg;
    std::vector<std::vector<int>> curBlockConfirmed;
    std::vector<double> feeRateSumAvg;
    std::vector<double> curBlockFeeRateSum;
    double decay = 0;
    std::vector<std::vector<int>> unconfirmedByEntry;
    std::vector<int> oldUnconfirmed;

    unsigned int BucketOf(double val) const;

public:
    /** Empty tables for these bounds (ascending, at least one), maxConfirms
     * rows and the decay. */
    void Initialize(const std::vector<double>& bounds, unsigned int maxConfirms, double decayIn);

    /** Starts the block at nBlockHeight: folds the unconfirmed row it reuses
     * into oldUnconfirmed and zeroes the current-block tables. */
    void ClearCurrent(unsigned int nBlockHeight);

    /** One transaction at rate val confirmed after blocksToConfirm (>= 1)
     * blocks, in the current block. */
    void Record(int blocksToConfirm, double val);

    /** Folds the current block into the decayed averages. */
    void UpdateMovingAverages();

    /** Counts a new unconfirmed transaction; returns its bucket. */
    unsigned int NewTx(unsigned int nBlockHeight, double val);

    /** Uncounts an unconfirmed transaction entered at entryHeight into
     * bucketIndex, with nBestSeenHeight the newest block seen. Inconsistent
     * calls are logged and change nothing. */
    void removeTx(unsigned int entryHeight, unsigned int nBestSeenHeight, unsigned int bucketIndex);

    /**
     * The average fee rate of the median bucket of the cheapest range of
     * buckets (walking from the top with requireGreater, from the bottom
     * without) in which each range holding sufficientTxVal / (1 - decay)
     * transactions confirmed at least (requireGreater) or at most
     * successBreakPoint of them within confTarget blocks; -1 when there is
     * none. confTarget must be 1 to GetMaxConfirms().
     */
    double EstimateMedianVal(int confTarget, double sufficientTxVal, double successBreakPoint, bool requireGreater,
                             unsigned int nBlockHeight) const;

    unsigned int GetMaxConfirms() const { return unsigned(confirmedAvg.size()); }
    size_t GetBucketCount() const { return bucketBounds.size(); }

    /** The decay, bounds, fee-rate sums, counts and confirmation averages. */
    void Write(CAutoFile& fileout) const;

    /**
     * Reads what Write writes. Everything is read and checked first; on any
     * failure (the stream's exception, or std::runtime_error "Corrupt
     * estimates file. ...") this object is unchanged. On success the file
     * decides the buckets and the row count; the unconfirmed counts are
     * kept where the new shape has room for them.
     */
    /** Reads fields 4 to 8; `maxValue` bounds the average of the last bucket
     * (the figure the statistics hold: a fee rate, or a priority). */
    void Read(CAutoFile& filein, double maxValue = MAX_REAL_FEERATE);
};

/**
 * The fee estimator of the memory pool.
 *
 * Only transactions that enter the pool at the height of the newest block
 * seen, and whose fee says something about their confirmation time
 * (validFeeEstimate), are tracked. Blocks at or below the newest seen
 * height are ignored, so side chains and reorganisations count nothing.
 */
class CBlockPolicyEstimator
{
private:
    struct TrackedTxInfo {
        unsigned int nEntryHeight;
        unsigned int nBucketIndex;
    };

    CFeeRate minTrackedFeeRate;
    unsigned int nHighestBlockSeen;
    std::map<uint256, TrackedTxInfo> mapTrackedTxs;
    TxConfirmStats feeRateStats;
    unsigned int nTrackedSinceBlock;
    unsigned int nUntrackedSinceBlock;

    bool processBlockTx(unsigned int nBlockHeight, const CTxMemPoolEntry* entry);

public:
    /** minRelayFee: the lowest rate worth tracking (at least 10 per 1,000
     * bytes); the bucket bounds start there. */
    explicit CBlockPolicyEstimator(const CFeeRate& minRelayFee);

    /** An entry was added to the pool. */
    void processTransaction(const CTxMemPoolEntry& entry, bool validFeeEstimate);

    /** A block at nBlockHeight confirms these pool entries; called before
     * they leave the pool. */
    void processBlock(unsigned int nBlockHeight, std::vector<const CTxMemPoolEntry*>& entries);

    /** An entry left the pool. True if it was being tracked. */
    bool removeTx(uint256 hash);

    /** The rate that confirmed within confTarget (2 to 25) blocks; 0 when
     * there is no answer or the target is out of range. */
    CFeeRate estimateFee(int confTarget) const;

    /** estimateFee at confTarget or the nearest higher target that has an
     * answer (a target of 1 counts as 2), but at least the pool's rolling
     * minimum fee. answerFoundAtTarget (may be null) receives the target
     * last tried. */
    CFeeRate estimateSmartFee(int confTarget, int* answerFoundAtTarget, const CTxMemPool& pool) const;

    /** Priorities are not estimated: always -1. */
    double estimatePriority(int confTarget) const;

    /** INF_PRIORITY while the pool has a rolling minimum fee, else -1. */
    double estimateSmartPriority(int confTarget, int* answerFoundAtTarget, const CTxMemPool& pool) const;

    /** The newest block seen and the statistics (the file after its two
     * version fields). Throws the stream's exception on failure. */
    void Write(CAutoFile& fileout) const;

    /** Reads what Write writes, and for nFileVersion below 139900 one more
     * statistics block, which is discarded. Throws on any failure and then
     * leaves the estimator unchanged. */
    void Read(CAutoFile& filein, int nFileVersion);

    /** The statistics, for reports and tests. */
    const TxConfirmStats& GetFeeRateStats() const { return feeRateStats; }
    unsigned int GetHighestBlockSeen() const { return nHighestBlockSeen; }
};

/**
 * Rounds the fee filter announced to peers to a coarse set of values, so
 * that the announcement tells little about this node's pool: the smallest
 * set value not below the fee with probability 1/3, else the next lower
 * one. Not locked; its user calls it from one thread.
 */
class FeeFilterRounder
{
private:
    static constexpr double MAX_FILTER_FEERATE = 1e7;
    static constexpr double FEE_FILTER_SPACING = 1.1;
    std::set<double> roundingSet;
    FastRandomContext randomSource;

public:
    /** The set: 0, then from half the minimum fee (at least 1) upward by
     * factors of 1.1 to 1e7. */
    explicit FeeFilterRounder(const CFeeRate& minIncrementalFee);

    CAmount round(CAmount currentMinFee);
};

#endif // VESTRALON_POLICY_FEES_H
