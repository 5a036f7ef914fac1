// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/tx_verify.h>

#include <consensus/consensus.h>
#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/coins.h>
#include <primitives/transaction.h>
#include <script/interpreter.h>
#include <script/script.h>
#include <util/amount.h>
#include <util/serialize.h>
#include <util/version.h>

#include <algorithm>
#include <cassert>
#include <set>

// Judges a transaction by its structure, its lock times and its signature-operation count, with
// results passed back only through return values and arguments. The structural checks run from
// cheap emptiness tests to per-input ones, and later checks lean on earlier ones having passed.
// For relative locks, SequenceLocks hands the input heights to CalculateSequenceLocks and its pair
// straight to EvaluateSequenceLocks. GetTransactionSigOpCost builds on the two plain counters and
// adds the witness count itself.
bool CheckTransaction(const CTransaction& tx, CValidationState& state)
{
    if (tx.vin.empty()) return state.DoS(10, false, REJECT_INVALID, "bad-txns-vin-empty");
    if (tx.vout.empty()) return state.DoS(10, false, REJECT_INVALID, "bad-txns-vout-empty");
    // The size is taken without witness data because the limit is one on the base size; a large
    // witness cannot fail a transaction here.
    if (::GetSerializeSize(tx, SERTYPE_NETWORK, PROTOCOL_VERSION | SERFLAG_NO_WITNESS) > MAX_BLOCK_BASE_SIZE)
        return state.DoS(100, false, REJECT_INVALID, "bad-txns-oversize");

    // Each output is judged whole before the next is looked at.
    CAmount nValueOut = 0;
    for (const CTxOut& txout : tx.vout) {
        if (txout.nValue < 0) return state.DoS(100, false, REJECT_INVALID, "bad-txns-vout-negative");
        if (txout.nValue > MAX_MONEY) return state.DoS(100, false, REJECT_INVALID, "bad-txns-vout-toolarge");
        // Both terms are at most MAX_MONEY here, so the sum cannot overflow.
        nValueOut += txout.nValue;
        if (!AmountInRange(nValueOut)) return state.DoS(100, false, REJECT_INVALID, "bad-txns-txouttotal-toolarge");
    }

    // An outpoint named by two inputs would let one coin be counted twice as money coming in, so a
    // failed insert ends the check.
    std::set<COutPoint> vInOutPoints;
    for (const CTxIn& txin : tx.vin) {
        if (!vInOutPoints.insert(txin.prevout).second)
            return state.DoS(100, false, REJECT_INVALID, "bad-txns-inputs-duplicate");
    }

    if (tx.IsCoinBase()) {
        // Reading vin[0] relies on the empty-vin test at the top. Lengths 2 and 100 themselves
        // pass.
        if (tx.vin[0].scriptSig.size() < 2 || tx.vin[0].scriptSig.size() > 100)
            return state.DoS(100, false, REJECT_INVALID, "bad-cb-length");
    } else {
        // A null prevout names no coin, so it is refused in anything that is not a coinbase.
        for (const CTxIn& txin : tx.vin)
            if (txin.prevout.IsNull()) return state.DoS(10, false, REJECT_INVALID, "bad-txns-prevout-null");
    }

    return true;
}

bool IsFinalTx(const CTransaction& tx, int nBlockHeight, int64_t nBlockTime)
{
    if (tx.nLockTime == 0) return true;
    // The comparison is strict: a lock time of 100 read as a height keeps the transaction out of
    // block 100 and lets it into 101. Widening to 64 bits keeps the unsigned lock time and the
    // signed height from being compared as unsigned.
    if (int64_t(tx.nLockTime) < (int64_t(tx.nLockTime) < int64_t(LOCKTIME_THRESHOLD) ? int64_t(nBlockHeight) : nBlockTime))
        return true;
    // The lock time has not passed yet, but it binds only if at least one input has a non-final
    // sequence.
    for (const CTxIn& txin : tx.vin) {
        if (txin.nSequence != CTxIn::FINAL_SEQUENCE) return false;
    }
    return true;
}

std::pair<int, int64_t> CalculateSequenceLocks(const CTransaction& tx, int flags, std::vector<int>* prevHeights,
                                               const CBlockIndex& block)
{
    // The loop below indexes prevHeights by input number, so a shorter vector would be read out of
    // bounds.
    assert(prevHeights->size() == tx.vin.size());

    // Both are the last value at which the transaction is still locked
    // (lock-time semantics), so -1 means no lock.
    int nMinHeight = -1;
    int64_t nMinTime = -1;

    // As everywhere with lock-time flags, a negative value counts as none;
    // the version is read as unsigned, so negative versions do enforce.
    if (flags < 0) flags = 0;
    const bool fEnforceRelative = static_cast<uint32_t>(tx.nVersion) >= 2 && (flags & LOCKTIME_VERIFY_SEQUENCE);
    if (!fEnforceRelative) return std::make_pair(nMinHeight, nMinTime);

    for (size_t txinIndex = 0; txinIndex < tx.vin.size(); txinIndex++) {
        const CTxIn& txin = tx.vin[txinIndex];

        if (txin.nSequence & CTxIn::RELATIVE_LOCK_DISABLE_FLAG) {
            // This input does not count towards the highest input block.
            (*prevHeights)[txinIndex] = 0;
            continue;
        }

        const int nCoinHeight = (*prevHeights)[txinIndex];
        const int64_t nValue = int64_t(txin.nSequence & CTxIn::RELATIVE_LOCK_MASK);
        if (txin.nSequence & CTxIn::RELATIVE_LOCK_TIME_FLAG) {
            // Time locks count from the median time past of the block before
            // the one that holds the coins.
            const int64_t nCoinTime = block.GetAncestor(std::max(nCoinHeight - 1, 0))->GetMedianTimePast();
            // The maximum keeps the strictest input's lock. The value is already 64 bits wide when
            // shifted, and the 1 taken off turns the first allowed time into the last locked one.
            nMinTime = std::max(nMinTime, nCoinTime + (nValue << CTxIn::RELATIVE_LOCK_TIME_SHIFT) - 1);
        } else {
            // Coins from height 100 with a value of 10 give 109, so block 110 is the first
            // allowed. A value of 0 gives 99, which permits a spend in block 100 itself.
            nMinHeight = std::max(nMinHeight, nCoinHeight + int(nValue) - 1);
        }
    }

    return std::make_pair(nMinHeight, nMinTime);
}

bool EvaluateSequenceLocks(const CBlockIndex& block, std::pair<int, int64_t> lockPair)
{
    assert(block.pprev);
    const int64_t nBlockTime = block.pprev->GetMedianTimePast();
    // Equality still locks, since the pair holds the last locked values: 109 blocks height 109 but
    // not 110.
    if (lockPair.first >= block.nHeight || lockPair.second >= nBlockTime) return false;
    return true;
}

bool SequenceLocks(const CTransaction& tx, int flags, std::vector<int>* prevHeights, const CBlockIndex& block)
{
    return EvaluateSequenceLocks(block, CalculateSequenceLocks(tx, flags, prevHeights, block));
}

unsigned int GetLegacySigOpCount(const CTransaction& tx)
{
    unsigned int nSigOps = 0;
    for (const CTxIn& txin : tx.vin)
        nSigOps += txin.scriptSig.GetSigOpCount(false);
    for (const CTxOut& txout : tx.vout)
        nSigOps += txout.scriptPubKey.GetSigOpCount(false);
    return nSigOps;
}

unsigned int GetP2SHSigOpCount(const CTransaction& tx, const CCoinsViewCache& inputs)
{
    // A coinbase input names no existing coin, so the lookup below must not be reached for it.
    if (tx.IsCoinBase()) return 0;

    unsigned int nSigOps = 0;
    for (const CTxIn& txin : tx.vin) {
        const CTxOut& prevout = inputs.GetOutputFor(txin);
        // The redeem script travels in the spending scriptSig, so the count needs that script as
        // well as the spent output's.
        if (prevout.scriptPubKey.IsPayToScriptHash()) nSigOps += prevout.scriptPubKey.GetSigOpCount(txin.scriptSig);
    }
    return nSigOps;
}

int64_t GetTransactionSigOpCost(const CTransaction& tx, const CCoinsViewCache& inputs, int flags)
{
    // The widening comes before the multiplication, so the scaled count cannot wrap in 32 bits.
    int64_t nSigOps = int64_t(GetLegacySigOpCount(tx)) * WITNESS_SCALE_FACTOR;

    if (tx.IsCoinBase()) return nSigOps;

    if (flags & SCRIPT_VERIFY_P2SH) nSigOps += int64_t(GetP2SHSigOpCount(tx, inputs)) * WITNESS_SCALE_FACTOR;

    for (const CTxIn& txin : tx.vin) {
        const CTxOut& prevout = inputs.GetOutputFor(txin);
        // Witness operations are added unscaled: with a scale factor of 4, two legacy, one P2SH
        // and one witness operation cost 8 + 4 + 1 = 13.
        nSigOps += int64_t(CountWitnessSigOps(txin.scriptSig, prevout.scriptPubKey, &txin.scriptWitness, unsigned(flags)));
    }
    return nSigOps;
}
