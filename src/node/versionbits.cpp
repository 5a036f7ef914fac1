// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/versionbits.h>

#include <cassert>
#include <vector>

// Derives the state of a soft-fork deployment from the versions and median times of a block's
// ancestors. The free functions build a checker for one deployment and hand it that deployment's
// cache; the checker supplies the bit, time bounds, window and threshold to the generic state
// machine in the base class. That machine steps back window by window to a known state, then
// replays the transitions forward and caches the results, so a query may write to the cache.
const struct VBDeploymentInfo VersionBitsDeploymentInfo[Consensus::MAX_VERSION_BITS_DEPLOYMENTS] = {
    {/*.name =*/"testdummy", /*.gbt_force =*/true},
    {/*.name =*/"csv", /*.gbt_force =*/true},
    {/*.name =*/"segwit", /*.gbt_force =*/true},
};

// The last block of the window before the one pindexPrev's successor is in;
// null for the first window.
static const CBlockIndex* LastOfPreviousWindow(const CBlockIndex* pindexPrev, int nPeriod)
{
    if (pindexPrev == nullptr) return nullptr;
    // Lands on a multiple of nPeriod, minus one. With nPeriod 2016, height 5000 gives 5000 - 969 =
    // 4031, height 4031 stays, and height 2014 gives -1, which has no block.
    return pindexPrev->GetAncestor(pindexPrev->nHeight - ((pindexPrev->nHeight + 1) % nPeriod));
}

ThresholdState AbstractThresholdConditionChecker::GetStateFor(const CBlockIndex* pindexPrev,
                                                              const Consensus::Params& params,
                                                              ThresholdConditionCache& cache) const
{
    const int nPeriod = Period(params);
    const int nThreshold = Threshold(params);
    const int64_t nTimeStart = BeginTime(params);
    const int64_t nTimeTimeout = EndTime(params);

    pindexPrev = LastOfPreviousWindow(pindexPrev, nPeriod);

    // Walk back to a window whose state is known, or to one before the start.
    std::vector<const CBlockIndex*> vToCompute;
    // Starting from a window end, steps of nPeriod meet only window ends, which are the cache's
    // keys. The vector fills newest first, so taking from its back replays oldest first.
    while (cache.count(pindexPrev) == 0) {
        if (pindexPrev == nullptr) {
            cache[pindexPrev] = THRESHOLD_DEFINED;
            break;
        }
        if (pindexPrev->GetMedianTimePast() < nTimeStart) {
            // Every earlier window is before the start too.
            cache[pindexPrev] = THRESHOLD_DEFINED;
            break;
        }
        vToCompute.push_back(pindexPrev);
        pindexPrev = pindexPrev->GetAncestor(pindexPrev->nHeight - nPeriod);
    }

    // Both exits of the walk leave an entry here; without one, operator[] would quietly insert
    // THRESHOLD_DEFINED, the zero value.
    assert(cache.count(pindexPrev));
    ThresholdState state = cache[pindexPrev];

    // Then forward, one window at a time. The time-out is tested before the
    // start and before counting.
    while (!vToCompute.empty()) {
        ThresholdState stateNext = state;
        pindexPrev = vToCompute.back();
        vToCompute.pop_back();

        switch (state) {
        case THRESHOLD_DEFINED:
            if (pindexPrev->GetMedianTimePast() >= nTimeTimeout) {
                stateNext = THRESHOLD_FAILED;
            } else if (pindexPrev->GetMedianTimePast() >= nTimeStart) {
                stateNext = THRESHOLD_STARTED;
            }
            break;
        case THRESHOLD_STARTED: {
            if (pindexPrev->GetMedianTimePast() >= nTimeTimeout) {
                stateNext = THRESHOLD_FAILED;
                break;
            }
            // Counts the nPeriod blocks of the window that ends at pindexPrev. In the first window
            // pprev turns null only after the genesis block is counted, when the loop is over.
            const CBlockIndex* pindexCount = pindexPrev;
            int count = 0;
            for (int i = 0; i < nPeriod; i++) {
                if (Condition(pindexCount, params)) count++;
                pindexCount = pindexCount->pprev;
            }
            if (count >= nThreshold) stateNext = THRESHOLD_LOCKED_IN;
            break;
        }
        case THRESHOLD_LOCKED_IN:
            // Unconditional: neither missing signals nor the time-out can stop a locked-in
            // deployment.
            stateNext = THRESHOLD_ACTIVE;
            break;
        case THRESHOLD_FAILED:
        case THRESHOLD_ACTIVE:
            break;
        }
        // The key is a window's last block, the value the state of the window after it.
        cache[pindexPrev] = state = stateNext;
    }

    return state;
}

// Steps back while the earlier window gives the same state. With windows of 2016 blocks, if the
// states keyed at heights 6047 and 4031 match and the one at 2015 differs, the result is 4032.
int AbstractThresholdConditionChecker::GetStateSinceHeightFor(const CBlockIndex* pindexPrev,
                                                              const Consensus::Params& params,
                                                              ThresholdConditionCache& cache) const
{
    const ThresholdState initialState = GetStateFor(pindexPrev, params, cache);
    if (initialState == THRESHOLD_DEFINED) return 0;

    const int nPeriod = Period(params);
    // Not null here: a null window end yields THRESHOLD_DEFINED, which has already returned.
    pindexPrev = LastOfPreviousWindow(pindexPrev, nPeriod);

    const CBlockIndex* previousPeriodParent = pindexPrev->GetAncestor(pindexPrev->nHeight - nPeriod);
    while (previousPeriodParent != nullptr && GetStateFor(previousPeriodParent, params, cache) == initialState) {
        pindexPrev = previousPeriodParent;
        previousPeriodParent = pindexPrev->GetAncestor(pindexPrev->nHeight - nPeriod);
    }

    return pindexPrev->nHeight + 1;
}

namespace {

// The checker of one deployment of the consensus parameters.
class VersionBitsConditionChecker : public AbstractThresholdConditionChecker
{
private:
    const Consensus::DeploymentPos id;

protected:
    int64_t BeginTime(const Consensus::Params& params) const override { return params.vDeployments[id].nStartTime; }
    int64_t EndTime(const Consensus::Params& params) const override { return params.vDeployments[id].nTimeout; }
    int Period(const Consensus::Params& params) const override { return int(params.nMinerConfirmationWindow); }
    int Threshold(const Consensus::Params& params) const override
    {
        return int(params.nRuleChangeActivationThreshold);
    }

    // For bit 1 the mask is 2: version 0x20000002 signals, while 0x00000002 lacks the top bits and
    // 0x60000002 has one too many.
    bool Condition(const CBlockIndex* pindex, const Consensus::Params& params) const override
    {
        return (((pindex->nVersion & VERSIONBITS_TOP_MASK) == VERSIONBITS_TOP_BITS) &&
                (uint32_t(pindex->nVersion) & Mask(params)) != 0);
    }

public:
    explicit VersionBitsConditionChecker(Consensus::DeploymentPos id_) : id(id_) {}
    uint32_t Mask(const Consensus::Params& params) const
    {
        return uint32_t(1) << (uint32_t(params.vDeployments[id].bit) & 31);
    }
};

} // namespace

// The checker and the cache must be picked by the same pos: keys name a block but neither the
// deployment nor the parameters, so a mixed cache would give wrong states.
ThresholdState VersionBitsState(const CBlockIndex* pindexPrev, const Consensus::Params& params,
                                Consensus::DeploymentPos pos, VersionBitsCache& cache)
{
    return VersionBitsConditionChecker(pos).GetStateFor(pindexPrev, params, cache.caches[pos]);
}

int VersionBitsStateSinceHeight(const CBlockIndex* pindexPrev, const Consensus::Params& params,
                                Consensus::DeploymentPos pos, VersionBitsCache& cache)
{
    return VersionBitsConditionChecker(pos).GetStateSinceHeightFor(pindexPrev, params, cache.caches[pos]);
}

uint32_t VersionBitsMask(const Consensus::Params& params, Consensus::DeploymentPos pos)
{
    return VersionBitsConditionChecker(pos).Mask(params);
}

// Leftover keys could match new index entries allocated at the same addresses and return stale
// states.
void VersionBitsCache::Clear()
{
    for (unsigned int d = 0; d < Consensus::MAX_VERSION_BITS_DEPLOYMENTS; d++) {
        caches[d].clear();
    }
}
