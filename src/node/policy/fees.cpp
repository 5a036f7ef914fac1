// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/policy/fees.h>

#include <consensus/consensus.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/streams.h>
#include <util/strformat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// A vector resized to n, keeping the cells both shapes have.
template <typename T>
void ResizeKeeping(std::vector<T>& v, size_t n, const T& fill)
{
    v.resize(n, fill);
}

template <typename T>
void ResizeRowsKeeping(std::vector<std::vector<T>>& rows, size_t nRows, size_t nCols)
{
    rows.resize(nRows);
    for (auto& row : rows) row.resize(nCols, T(0));
}

// Refuses statistics that no run of real blocks can leave. Every count and
// sum is a decayed total of per-block figures that are not negative, so it
// is finite and not negative; a block holds fewer transactions than it has
// bytes, so a count stays below that many over (1 - decay); the confirmed
// counts of a bucket never exceed its count; and a bucket's average lies
// between its bounds (the first bucket's starts at 0, the last one's ends at
// `maxValue`). The figures then give estimates that fit an amount.
void CheckFigures(double decay, const std::vector<double>& bounds, const std::vector<double>& sums,
                  const std::vector<double>& counts, const std::vector<std::vector<double>>& confirmed,
                  double maxValue)
{
    const double maxCount = double(MAX_BLOCK_SERIALIZED_SIZE) / (1 - decay);
    // Rounding in the decayed totals, and the precision a count loses once
    // it has decayed below the normal doubles.
    const double tolerance = 1e-9;
    for (size_t b = 0; b < bounds.size(); b++) {
        const double count = counts[b];
        const double sum = sums[b];
        if (!(count >= 0 && count <= maxCount) || !(sum >= 0 && std::isfinite(sum) && sum <= maxCount * maxValue)) {
            throw std::runtime_error("Corrupt estimates file. Feerate sums and tx counts must be real totals");
        }
        for (const auto& row : confirmed) {
            if (!(row[b] >= 0 && row[b] <= count)) {
                throw std::runtime_error("Corrupt estimates file. Confirmed counts must be within the tx counts");
            }
        }
        const double lower = b == 0 ? 0 : bounds[b - 1];
        const double upper = b + 1 == bounds.size() ? maxValue : bounds[b];
        const bool inside = count >= std::numeric_limits<double>::min()
                                ? sum >= lower * count * (1 - tolerance) && sum <= upper * count * (1 + tolerance)
                                : sum <= upper * std::numeric_limits<double>::min();
        if (!inside) throw std::runtime_error("Corrupt estimates file. Average feerate outside its bucket");
    }
}

} // namespace

void TxConfirmStats::Initialize(const std::vector<double>& bounds, unsigned int maxConfirms, double decayIn)
{
    decay = decayIn;
    bucketBounds = bounds;
    bucketIndexByBound.clear();
    for (unsigned int i = 0; i < bucketBounds.size(); i++) bucketIndexByBound[bucketBounds[i]] = i;
    const size_t nBuckets = bucketBounds.size();
    confirmedAvg.assign(maxConfirms, std::vector<double>(nBuckets, 0.0));
    curBlockConfirmed.assign(maxConfirms, std::vector<int>(nBuckets, 0));
    unconfirmedByEntry.assign(maxConfirms, std::vector<int>(nBuckets, 0));
    oldUnconfirmed.assign(nBuckets, 0);
    curBlockTxCount.assign(nBuckets, 0);
    txCountAvg.assign(nBuckets, 0.0);
    curBlockFeeRateSum.assign(nBuckets, 0.0);
    feeRateSumAvg.assign(nBuckets, 0.0);
}

unsigned int TxConfirmStats::BucketOf(double val) const
{
    // A rate above the last bound (a fee beyond the money limit per byte)
    // cannot be real, but must not index past the tables either.
    const auto it = bucketIndexByBound.lower_bound(val);
    if (it == bucketIndexByBound.end()) return unsigned(bucketBounds.size() - 1);
    return it->second;
}

void TxConfirmStats::ClearCurrent(unsigned int nBlockHeight)
{
    const size_t row = nBlockHeight % unconfirmedByEntry.size();
    for (size_t j = 0; j < bucketBounds.size(); j++) {
        oldUnconfirmed[j] += unconfirmedByEntry[row][j];
        unconfirmedByEntry[row][j] = 0;
        for (auto& confRow : curBlockConfirmed) confRow[j] = 0;
        curBlockTxCount[j] = 0;
        curBlockFeeRateSum[j] = 0;
    }
}

void TxConfirmStats::Record(int blocksToConfirm, double val)
{
    if (blocksToConfirm < 1) return;
    const unsigned int bucket = BucketOf(val);
    for (size_t i = size_t(blocksToConfirm); i <= curBlockConfirmed.size(); i++) curBlockConfirmed[i - 1][bucket]++;
    curBlockTxCount[bucket]++;
    curBlockFeeRateSum[bucket] += val;
}

void TxConfirmStats::UpdateMovingAverages()
{
    for (size_t j = 0; j < bucketBounds.size(); j++) {
        for (size_t i = 0; i < confirmedAvg.size(); i++) {
            confirmedAvg[i][j] = confirmedAvg[i][j] * decay + curBlockConfirmed[i][j];
        }
        feeRateSumAvg[j] = feeRateSumAvg[j] * decay + curBlockFeeRateSum[j];
        txCountAvg[j] = txCountAvg[j] * decay + curBlockTxCount[j];
    }
}

double TxConfirmStats::EstimateMedianVal(int confTarget, double sufficientTxVal, double successBreakPoint,
                                         bool requireGreater, unsigned int nBlockHeight) const
{
    double nConf = 0;     // confirmed within the target in the current range
    double totalNum = 0;  // confirmed at all in the current range
    int extraNum = 0;     // still unconfirmed after at least the target
    const int maxBucketIndex = int(bucketBounds.size()) - 1;

    // With requireGreater the walk goes from the highest rate down, and the
    // answer is the lowest rate whose ranges all confirmed well enough.
    const unsigned int startBucket = requireGreater ? unsigned(maxBucketIndex) : 0;
    const int step = requireGreater ? -1 : 1;

    unsigned int curNearBucket = startBucket, bestNearBucket = startBucket;
    unsigned int curFarBucket = startBucket, bestFarBucket = startBucket;
    bool foundAnswer = false;
    const unsigned int bins = unsigned(unconfirmedByEntry.size());

    for (int bucket = int(startBucket); bucket >= 0 && bucket <= maxBucketIndex; bucket += step) {
        curFarBucket = unsigned(bucket);
        nConf += confirmedAvg[confTarget - 1][bucket];
        totalNum += txCountAvg[bucket];
        for (unsigned int confct = unsigned(confTarget); confct < GetMaxConfirms(); confct++) {
            extraNum += unconfirmedByEntry[(nBlockHeight - confct) % bins][bucket];
        }
        extraNum += oldUnconfirmed[bucket];
        if (totalNum >= sufficientTxVal / (1 - decay)) {
            const double curPct = nConf / (totalNum + extraNum);
            if (requireGreater && curPct < successBreakPoint) break;
            if (!requireGreater && curPct > successBreakPoint) break;
            foundAnswer = true;
            nConf = 0;
            totalNum = 0;
            extraNum = 0;
            bestNearBucket = curNearBucket;
            bestFarBucket = curFarBucket;
            curNearBucket = unsigned(bucket + step);
        }
    }

    double median = -1;
    double txSum = 0;
    const unsigned int minBucket = std::min(bestNearBucket, bestFarBucket);
    const unsigned int maxBucket = std::max(bestNearBucket, bestFarBucket);
    for (unsigned int j = minBucket; j <= maxBucket; j++) txSum += txCountAvg[j];
    if (foundAnswer && txSum != 0) {
        txSum = txSum / 2;
        for (unsigned int j = minBucket; j <= maxBucket; j++) {
            if (txCountAvg[j] < txSum) {
                txSum -= txCountAvg[j];
            } else {
                median = feeRateSumAvg[j] / txCountAvg[j];
                break;
            }
        }
    }
    // The file reader bounds the averages, but a count decayed far below
    // the normal doubles can still give a quotient beyond any real rate:
    // that is no answer, never an amount that does not fit.
    if (!(median <= MAX_REAL_FEERATE)) median = -1;

    const char* cmp = requireGreater ? ">" : "<";
    LogPrint("estimatefee",
             "%3d: For conf success %s %4.2f need feerate %s: %12.5g from buckets %8g - %8g  Cur Bucket stats %6.2f%%  "
             "%8.1f/(%.1f+%d mempool)\n",
             confTarget, cmp, successBreakPoint, cmp, median, bucketBounds[minBucket], bucketBounds[maxBucket],
             100 * nConf / (totalNum + extraNum), nConf, totalNum, extraNum);
    return median;
}

unsigned int TxConfirmStats::NewTx(unsigned int nBlockHeight, double val)
{
    const unsigned int bucket = BucketOf(val);
    unconfirmedByEntry[nBlockHeight % unconfirmedByEntry.size()][bucket]++;
    return bucket;
}

void TxConfirmStats::removeTx(unsigned int entryHeight, unsigned int nBestSeenHeight, unsigned int bucketIndex)
{
    // A file read since the transaction was counted may have changed the
    // buckets; its count is gone with the old layout.
    if (bucketIndex >= bucketBounds.size()) return;
    int blocksAgo = int(nBestSeenHeight - entryHeight);
    if (nBestSeenHeight == 0) blocksAgo = 0;
    if (blocksAgo < 0) {
        LogPrint("estimatefee", "Blockpolicy error, blocks ago is negative for mempool tx\n");
        return;
    }
    if (unsigned(blocksAgo) >= unconfirmedByEntry.size()) {
        if (oldUnconfirmed[bucketIndex] > 0) {
            oldUnconfirmed[bucketIndex]--;
        } else {
            LogPrint("estimatefee", "Blockpolicy error, mempool tx removed from >25 blocks,bucketIndex=%u already\n",
                     bucketIndex);
        }
    } else {
        const unsigned int row = entryHeight % unsigned(unconfirmedByEntry.size());
        if (unconfirmedByEntry[row][bucketIndex] > 0) {
            unconfirmedByEntry[row][bucketIndex]--;
        } else {
            LogPrint("estimatefee", "Blockpolicy error, mempool tx removed from blockIndex=%u,bucketIndex=%u already\n",
                     row, bucketIndex);
        }
    }
}

void TxConfirmStats::Write(CAutoFile& fileout) const
{
    fileout << decay;
    fileout << bucketBounds;
    fileout << feeRateSumAvg;
    fileout << txCountAvg;
    fileout << confirmedAvg;
}

void TxConfirmStats::Read(CAutoFile& filein, double maxValue)
{
    // Everything into locals first: a file that fails any check leaves the
    // statistics as they were.
    double fileDecay;
    std::vector<double> fileBounds;
    std::vector<double> fileFeeRateSums;
    std::vector<double> fileTxCounts;
    std::vector<std::vector<double>> fileConfirmed;

    filein >> fileDecay;
    // Written as a negated test so that NaN fails it.
    if (!(fileDecay > 0 && fileDecay < 1)) {
        throw std::runtime_error("Corrupt estimates file. Decay must be between 0 and 1 (non-inclusive)");
    }
    filein >> fileBounds;
    const size_t nBuckets = fileBounds.size();
    if (nBuckets <= 1 || nBuckets > 1000) {
        throw std::runtime_error("Corrupt estimates file. Must have between 2 and 1000 feerate buckets");
    }
    // The bucket lookup needs strictly ascending bounds (equal ones would
    // leave a bucket unreachable) whose last one covers every real fee rate.
    for (size_t i = 1; i < nBuckets; i++) {
        if (!(fileBounds[i] > fileBounds[i - 1])) {
            throw std::runtime_error("Corrupt estimates file. Feerate bucket bounds must be ascending");
        }
    }
    if (!(fileBounds.front() > 0) || !(fileBounds.back() >= INF_FEERATE)) {
        throw std::runtime_error("Corrupt estimates file. Feerate buckets must cover every feerate");
    }
    filein >> fileFeeRateSums;
    if (fileFeeRateSums.size() != nBuckets) {
        throw std::runtime_error("Corrupt estimates file. Mismatch in feerate average bucket count");
    }
    filein >> fileTxCounts;
    if (fileTxCounts.size() != nBuckets) {
        throw std::runtime_error("Corrupt estimates file. Mismatch in tx count bucket count");
    }
    filein >> fileConfirmed;
    const size_t maxConfirms = fileConfirmed.size();
    if (maxConfirms <= 0 || maxConfirms > 6 * 24 * 7) {
        throw std::runtime_error(
            "Corrupt estimates file.  Must maintain estimates for between 1 and 1008 (one week) confirms");
    }
    // Every target the estimates answer (up to 25) reads its own row.
    if (maxConfirms < MAX_CONFIRM_TARGET) {
        throw std::runtime_error("Corrupt estimates file. Must maintain estimates for at least 25 confirms");
    }
    for (const auto& row : fileConfirmed) {
        if (row.size() != nBuckets) {
            throw std::runtime_error("Corrupt estimates file. Mismatch in feerate conf average bucket count");
        }
    }
    CheckFigures(fileDecay, fileBounds, fileFeeRateSums, fileTxCounts, fileConfirmed, maxValue);

    decay = fileDecay;
    bucketBounds.swap(fileBounds);
    feeRateSumAvg.swap(fileFeeRateSums);
    txCountAvg.swap(fileTxCounts);
    confirmedAvg.swap(fileConfirmed);

    ResizeRowsKeeping(curBlockConfirmed, maxConfirms, nBuckets);
    ResizeRowsKeeping(unconfirmedByEntry, maxConfirms, nBuckets);
    ResizeKeeping(curBlockTxCount, nBuckets, 0);
    ResizeKeeping(curBlockFeeRateSum, nBuckets, 0.0);
    ResizeKeeping(oldUnconfirmed, nBuckets, 0);

    bucketIndexByBound.clear();
    for (unsigned int i = 0; i < bucketBounds.size(); i++) bucketIndexByBound[bucketBounds[i]] = i;

    LogPrint("estimatefee", "Reading estimates: %u buckets counting confirms up to %u blocks\n", nBuckets,
             maxConfirms);
}

CBlockPolicyEstimator::CBlockPolicyEstimator(const CFeeRate& minRelayFee)
    : nHighestBlockSeen(0), nTrackedSinceBlock(0), nUntrackedSinceBlock(0)
{
    minTrackedFeeRate = minRelayFee < CFeeRate(CAmount(MIN_BUCKET_FEERATE)) ? CFeeRate(CAmount(MIN_BUCKET_FEERATE))
                                                                           : minRelayFee;
    std::vector<double> bounds;
    for (double bucketBoundary = double(minTrackedFeeRate.GetFee(1000)); bucketBoundary <= MAX_BUCKET_FEERATE;
         bucketBoundary *= FEE_BUCKET_SPACING) {
        bounds.push_back(bucketBoundary);
    }
    bounds.push_back(INF_FEERATE);
    feeRateStats.Initialize(bounds, MAX_CONFIRM_TARGET, STATS_DECAY);
}

void CBlockPolicyEstimator::processTransaction(const CTxMemPoolEntry& entry, bool validFeeEstimate)
{
    const unsigned int txHeight = entry.GetStartHeight();
    const uint256 hash = entry.GetTx().GetHash();
    if (mapTrackedTxs.count(hash)) {
        LogPrint("estimatefee", "Blockpolicy error mempool tx %s already being tracked\n", hash.ToString());
        return;
    }
    // Only transactions that enter at the newest block seen say how long
    // their fee took; others arrived while the estimator was out of step
    // with the chain (start-up, a reorganisation).
    if (txHeight != nHighestBlockSeen) return;
    if (!validFeeEstimate) {
        nUntrackedSinceBlock++;
        return;
    }
    nTrackedSinceBlock++;

    // The base fee: a prioritisation delta says nothing about what miners
    // accept.
    const CFeeRate feeRate(entry.GetBaseFee(), entry.GetTxSize());
    TrackedTxInfo& info = mapTrackedTxs[hash];
    info.nEntryHeight = txHeight;
    info.nBucketIndex = feeRateStats.NewTx(txHeight, double(feeRate.GetFee(1000)));
}

bool CBlockPolicyEstimator::removeTx(uint256 hash)
{
    const auto pos = mapTrackedTxs.find(hash);
    if (pos == mapTrackedTxs.end()) return false;
    feeRateStats.removeTx(pos->second.nEntryHeight, nHighestBlockSeen, pos->second.nBucketIndex);
    mapTrackedTxs.erase(pos);
    return true;
}

bool CBlockPolicyEstimator::processBlockTx(unsigned int nBlockHeight, const CTxMemPoolEntry* entry)
{
    if (!removeTx(entry->GetTx().GetHash())) return false;
    const int blocksToConfirm = int(nBlockHeight - entry->GetStartHeight());
    if (blocksToConfirm <= 0) {
        LogPrint("estimatefee", "Blockpolicy error Transaction had negative blocksToConfirm\n");
        return false;
    }
    const CFeeRate feeRate(entry->GetBaseFee(), entry->GetTxSize());
    feeRateStats.Record(blocksToConfirm, double(feeRate.GetFee(1000)));
    return true;
}

void CBlockPolicyEstimator::processBlock(unsigned int nBlockHeight, std::vector<const CTxMemPoolEntry*>& entries)
{
    if (nBlockHeight <= nHighestBlockSeen) return;
    // Before any removal, so that ages are measured against this block.
    nHighestBlockSeen = nBlockHeight;
    feeRateStats.ClearCurrent(nBlockHeight);

    unsigned int countedTxs = 0;
    for (const CTxMemPoolEntry* entry : entries) {
        if (processBlockTx(nBlockHeight, entry)) countedTxs++;
    }
    feeRateStats.UpdateMovingAverages();

    LogPrint("estimatefee",
             "Blockpolicy after updating estimates for %u of %u txs in block, since last block %u of %u tracked, new "
             "mempool map size %u\n",
             countedTxs, entries.size(), nTrackedSinceBlock, nTrackedSinceBlock + nUntrackedSinceBlock,
             mapTrackedTxs.size());
    nTrackedSinceBlock = 0;
    nUntrackedSinceBlock = 0;
}

CFeeRate CBlockPolicyEstimator::estimateFee(int confTarget) const
{
    if (confTarget <= 1 || unsigned(confTarget) > MAX_CONFIRM_TARGET) return CFeeRate(0);
    const double median =
        feeRateStats.EstimateMedianVal(confTarget, SUFFICIENT_FEE_TXS, MIN_SUCCESS_RATE, true, nHighestBlockSeen);
    if (median < 0) return CFeeRate(0);
    return CFeeRate(CAmount(median));
}

namespace {

// The pool's rolling minimum fee for the configured size limit, per 1,000
// bytes.
CAmount PoolMinFee(const CTxMemPool& pool)
{
    return pool.GetMinFee(uint64_t(GetArg("-maxmempool", int64_t(DEFAULT_MAX_MEMPOOL_SIZE))) * 1000000).GetFee(1000);
}

} // namespace

CFeeRate CBlockPolicyEstimator::estimateSmartFee(int confTarget, int* answerFoundAtTarget,
                                                 const CTxMemPool& pool) const
{
    if (answerFoundAtTarget) *answerFoundAtTarget = confTarget;
    if (confTarget <= 0 || unsigned(confTarget) > MAX_CONFIRM_TARGET) return CFeeRate(0);

    // No answer is given for one block: the next block may be a long way off.
    if (confTarget == 1) confTarget = 2;

    double median = -1;
    while (median < 0 && unsigned(confTarget) <= MAX_CONFIRM_TARGET) {
        median = feeRateStats.EstimateMedianVal(confTarget++, SUFFICIENT_FEE_TXS, MIN_SUCCESS_RATE, true,
                                                nHighestBlockSeen);
    }
    if (answerFoundAtTarget) *answerFoundAtTarget = confTarget - 1;

    const CAmount minPoolFee = PoolMinFee(pool);
    if (minPoolFee > 0 && minPoolFee > median) return CFeeRate(minPoolFee);
    if (median < 0) return CFeeRate(0);
    return CFeeRate(CAmount(median));
}

double CBlockPolicyEstimator::estimatePriority(int confTarget) const
{
    return -1;
}

double CBlockPolicyEstimator::estimateSmartPriority(int confTarget, int* answerFoundAtTarget,
                                                    const CTxMemPool& pool) const
{
    if (answerFoundAtTarget) *answerFoundAtTarget = confTarget;
    if (PoolMinFee(pool) > 0) return INF_PRIORITY;
    return -1;
}

void CBlockPolicyEstimator::Write(CAutoFile& fileout) const
{
    fileout << int32_t(nHighestBlockSeen);
    feeRateStats.Write(fileout);
}

void CBlockPolicyEstimator::Read(CAutoFile& filein, int nFileVersion)
{
    int32_t nFileBestSeenHeight;
    filein >> nFileBestSeenHeight;
    // A negative height would read as one beyond any block, and the
    // estimator would ignore every block from then on.
    if (nFileBestSeenHeight < 0) throw std::runtime_error("Corrupt estimates file. Negative best seen height");
    // The whole file is read before anything changes: the old format's
    // priority block comes after the fee statistics and may be the part
    // that is damaged.
    TxConfirmStats fileStats = feeRateStats;
    fileStats.Read(filein);
    if (nFileVersion < FEE_ESTIMATES_MIN_VERSION) {
        TxConfirmStats priStats;
        priStats.Read(filein, std::numeric_limits<double>::max());
    }
    feeRateStats = std::move(fileStats);
    nHighestBlockSeen = unsigned(nFileBestSeenHeight);
}

FeeFilterRounder::FeeFilterRounder(const CFeeRate& minIncrementalFee)
{
    const CAmount minFeeLimit = std::max(CAmount(1), minIncrementalFee.GetFee(1000) / 2);
    roundingSet.insert(0);
    for (double bucketBoundary = double(minFeeLimit); bucketBoundary <= MAX_FILTER_FEERATE;
         bucketBoundary *= FEE_FILTER_SPACING) {
        roundingSet.insert(bucketBoundary);
    }
}

CAmount FeeFilterRounder::round(CAmount currentMinFee)
{
    auto it = roundingSet.lower_bound(double(currentMinFee));
    if ((it != roundingSet.begin() && randomSource.NextRand32() % 3 != 0) || it == roundingSet.end()) --it;
    return CAmount(*it);
}
