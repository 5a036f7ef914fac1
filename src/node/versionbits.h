// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_VERSIONBITS_H
#define VESTRALON_VERSIONBITS_H

// Soft-fork deployment state by version bits. Within fixed windows of blocks
// the blocks that signal a deployment's bit are counted; one that reaches the
// threshold locks in and becomes active one window later. A block's state is
// that of the first block of its window and depends only on the window's
// blocks and their ancestors, so it is cached per window for good.
//
// The caches are not locked by themselves: every call holds cs_main, since
// queries fill the cache.

#include <consensus/params.h>
#include <node/chain.h>

#include <cstdint>
#include <map>

/** Top bits a block version must carry to signal anything. */
static const int32_t VERSIONBITS_TOP_BITS = 0x20000000;
/** Mask of those top bits. */
static const int32_t VERSIONBITS_TOP_MASK = int32_t(0xE0000000UL);
/** Number of signalling bits (0 to 28). */
static const int32_t VERSIONBITS_NUM_BITS = 29;

enum ThresholdState {
    THRESHOLD_DEFINED,
    THRESHOLD_STARTED,
    THRESHOLD_LOCKED_IN,
    THRESHOLD_ACTIVE,
    THRESHOLD_FAILED,
};

/** State per last block of a window; null stands for the parent of the
 * genesis block. */
typedef std::map<const CBlockIndex*, ThresholdState> ThresholdConditionCache;

struct VBDeploymentInfo {
    /** Identifies the deployment to -qep9params and in command results. */
    const char* name;
    /** The block-template command may hand out a template while the
     * deployment is active to a client that did not name its rule. */
    bool gbt_force;
};

extern const struct VBDeploymentInfo VersionBitsDeploymentInfo[];

/** A state machine over windows of blocks; subclasses say which blocks
 * signal and the window, threshold and time bounds. */
class AbstractThresholdConditionChecker
{
protected:
    virtual bool Condition(const CBlockIndex* pindex, const Consensus::Params& params) const = 0;
    virtual int64_t BeginTime(const Consensus::Params& params) const = 0;
    virtual int64_t EndTime(const Consensus::Params& params) const = 0;
    virtual int Period(const Consensus::Params& params) const = 0;
    virtual int Threshold(const Consensus::Params& params) const = 0;

public:
    virtual ~AbstractThresholdConditionChecker() = default;

    /** The state of the block after pindexPrev (null: the genesis block). */
    ThresholdState GetStateFor(const CBlockIndex* pindexPrev, const Consensus::Params& params,
                               ThresholdConditionCache& cache) const;
    /** The height of the first block of the earliest window of the unbroken
     * run in which that state has held; 0 for THRESHOLD_DEFINED. */
    int GetStateSinceHeightFor(const CBlockIndex* pindexPrev, const Consensus::Params& params,
                               ThresholdConditionCache& cache) const;
};

/** One cache per deployment. */
struct VersionBitsCache {
    ThresholdConditionCache caches[Consensus::MAX_VERSION_BITS_DEPLOYMENTS];

    /** Empties every cache (its keys are index entries, so this goes with
     * unloading the block index). */
    void Clear();
};

ThresholdState VersionBitsState(const CBlockIndex* pindexPrev, const Consensus::Params& params,
                                Consensus::DeploymentPos pos, VersionBitsCache& cache);
int VersionBitsStateSinceHeight(const CBlockIndex* pindexPrev, const Consensus::Params& params,
                                Consensus::DeploymentPos pos, VersionBitsCache& cache);
/** 1 shifted left by the deployment's bit (modulo 32). */
uint32_t VersionBitsMask(const Consensus::Params& params, Consensus::DeploymentPos pos);

#endif // VESTRALON_VERSIONBITS_H
