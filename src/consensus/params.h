// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CONSENSUS_PARAMS_H
#define VESTRALON_CONSENSUS_PARAMS_H

// The consensus rules of one network.

#include <util/uint256.h>

#include <cstdint>

namespace Consensus {

/** The version-bits deployments, in their fixed order. */
enum DeploymentPos {
    DEPLOYMENT_TESTDUMMY,
    DEPLOYMENT_CSV,     // relative lock times and the sequence-verify opcode
    DEPLOYMENT_SEGWIT,  // segregated witness
    MAX_VERSION_BITS_DEPLOYMENTS
};

/** One version-bits deployment. */
struct QEP9Deployment {
    /** The block-version bit that signals it. */
    int bit;
    /** Median time past from which signalling counts (seconds since the epoch). */
    int64_t nStartTime;
    /** Median time past at which a deployment that has not locked in fails. */
    int64_t nTimeout;
};

/** The consensus rules of one network; a plain record. */
struct Params {
    uint256 hashGenesisBlock;
    int nSubsidyHalvingInterval;
    /** From this height on, blocks start their coinbase with their height. */
    int QEP34Height;
    uint256 QEP34Hash;
    /** From this height on, the lock-time verification opcode is enforced. */
    int QEP65Height;
    /** From this height on, strict DER signatures are enforced. */
    int QEP66Height;
    /** Blocks of one confirmation window that must signal for a lock-in. */
    uint32_t nRuleChangeActivationThreshold;
    uint32_t nMinerConfirmationWindow;
    QEP9Deployment vDeployments[MAX_VERSION_BITS_DEPLOYMENTS];
    /** The easiest allowed proof-of-work target. */
    uint256 powLimit;
    bool fPowAllowMinDifficultyBlocks;
    bool fPowNoRetargeting;
    int64_t nPowTargetSpacing;
    int64_t nPowTargetTimespan;
    /** The node is in initial block download while its tip has less work. */
    uint256 nMinimumChainWork;
    /** Default of -assumevalid (zero: none). */
    uint256 defaultAssumeValid;

    /** Blocks between two difficulty retargets. */
    int64_t DifficultyAdjustmentInterval() const { return nPowTargetTimespan / nPowTargetSpacing; }
};

} // namespace Consensus

#endif // VESTRALON_CONSENSUS_PARAMS_H
