// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CONSENSUS_CONSENSUS_H
#define VESTRALON_CONSENSUS_CONSENSUS_H

// Block limits of the consensus rules, shared by the checks of transactions
// and blocks, block assembly and the memory pool. WITNESS_SCALE_FACTOR lives
// with the block type (primitives/block.h), MAX_MONEY with the amounts
// (amount.h), LOCKTIME_THRESHOLD with the scripts (script/script.h) and the
// sequence-number bits with the inputs (CTxIn).

#include <cstdint>

/** Largest block weight (non-witness bytes count four units, witness one). */
static const unsigned int MAX_BLOCK_WEIGHT = 4000000;
/** Largest serialized size without witness data, of a block and of a
 * transaction. */
static const unsigned int MAX_BLOCK_BASE_SIZE = 1000000;
/** Largest serialized size of a block with its witness data (the weight
 * limit in bytes). */
static const unsigned int MAX_BLOCK_SERIALIZED_SIZE = 4000000;
/** Largest signature-operation cost of a block (a legacy sigop costs four). */
static const int64_t MAX_BLOCK_SIGOPS_COST = 80000;

// Lock-time flags of the finality and sequence-lock tests.
/** Enforce the relative lock times of inputs (sequence numbers). */
static const unsigned int LOCKTIME_VERIFY_SEQUENCE = (1 << 0);
/** Judge lock times by the median time past of the previous block instead of
 * the block's own or the adjusted network time. */
static const unsigned int LOCKTIME_MEDIAN_TIME_PAST = (1 << 1);

#endif // VESTRALON_CONSENSUS_CONSENSUS_H
