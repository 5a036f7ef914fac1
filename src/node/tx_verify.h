// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CONSENSUS_TX_VERIFY_H
#define VESTRALON_CONSENSUS_TX_VERIFY_H

// Transaction rules that need no chain state of their own: the structural
// checks, finality by lock time, relative lock times (given the heights of
// the inputs' coins and a block entry) and the signature-operation counters.
// All are re-entrant and take no lock; the callers that pass index entries
// hold cs_main.

#include <cstdint>
#include <utility>
#include <vector>

class CBlockIndex;
class CCoinsViewCache;
class CTransaction;
class CValidationState;

/** The context-free checks, in order; the first failure fills the state
 * (REJECT_INVALID, no debug message, no corruption) and returns false. */
bool CheckTransaction(const CTransaction& tx, CValidationState& state);

/** Whether tx is final in a block of height nBlockHeight with lock-time
 * cutoff nBlockTime: lock time 0, or below the height (lock times under
 * LOCKTIME_THRESHOLD) or the time (otherwise), or every input final. */
bool IsFinalTx(const CTransaction& tx, int nBlockHeight, int64_t nBlockTime);

/** The relative-lock result (last locked height, last locked median time
 * past; -1 each for none) of tx in the block `block`. prevHeights holds the
 * height of each input's coins and is changed in place: inputs without a
 * relative lock get 0. Nothing is locked for versions below 2 or without
 * LOCKTIME_VERIFY_SEQUENCE in flags (a negative flags value counts as 0),
 * and prevHeights is then untouched.
 * prevHeights must have one entry per input. */
std::pair<int, int64_t> CalculateSequenceLocks(const CTransaction& tx, int flags, std::vector<int>* prevHeights,
                                               const CBlockIndex& block);

/** Whether the lock pair allows the transaction into `block` (which must have
 * a parent): the height below block's, the time below its parent's median
 * time past. */
bool EvaluateSequenceLocks(const CBlockIndex& block, std::pair<int, int64_t> lockPair);

/** CalculateSequenceLocks then EvaluateSequenceLocks. */
bool SequenceLocks(const CTransaction& tx, int flags, std::vector<int>* prevHeights, const CBlockIndex& block);

/** Signature operations of all scriptSigs and scriptPubKeys, counted
 * inaccurately (a multisig counts 20). */
unsigned int GetLegacySigOpCount(const CTransaction& tx);

/** Signature operations of the redeem scripts of the pay-to-script-hash
 * outputs tx spends; 0 for a coinbase. Every input must be in `inputs`. */
unsigned int GetP2SHSigOpCount(const CTransaction& tx, const CCoinsViewCache& inputs);

/** The signature-operation cost: legacy and (with SCRIPT_VERIFY_P2SH in
 * flags) P2SH sigops at four each plus the witness sigops at one. Every
 * input must be in `inputs`. */
int64_t GetTransactionSigOpCost(const CTransaction& tx, const CCoinsViewCache& inputs, int flags);

#endif // VESTRALON_CONSENSUS_TX_VERIFY_H
