// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Memory-pool acceptance: every consensus and relay rule a loose transaction
// must pass, in a fixed order, the replacement of pool transactions by a
// better-paying one, the free-relay limiter and the pool's size limit.

#include <node/validation.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/coins.h>
#include <node/policy/policy.h>
#include <node/policy/rbf.h>
#include <node/tx_verify.h>
#include <node/txmempool.h>
#include <node/validationinterface.h>
#include <script/interpreter.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/moneystr.h>
#include <util/strformat.h>
#include <util/time.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

bool CheckSequenceLocks(const CTransaction& tx, int flags, LockPoints* lp, bool useExistingLockPoints)
{
    return CheckSequenceLocks(mempool, tx, flags, lp, useExistingLockPoints);
}

void LimitMempoolSize(CTxMemPool& pool, size_t limit, unsigned long age)
{
    const int expired = pool.Expire(GetTime() - int64_t(age));
    if (expired != 0) LogPrint("mempool", "Expired %i transactions from the memory pool\n", expired);

    std::vector<uint256> vNoSpendsRemaining;
    pool.TrimToSize(limit, &vNoSpendsRemaining);
    for (const uint256& removed : vNoSpendsRemaining) pcoinsTip->Uncache(removed);
}

namespace {

/** Decay of the free-relay count per second: one tenth of it is left after
 * about 23 minutes. */
const double FREE_RELAY_DECAY = 1.0 - 1.0 / 600.0;

/** Lets at most -limitfreerelay thousand bytes of free transactions a
 * minute through, counted with an exponential decay. Process-wide; taken
 * inside cs_main. */
bool FreeRelayAllowed(unsigned int nSize)
{
    static CCriticalSection csFreeLimiter;
    static double dFreeCount = 0;
    static int64_t nLastTime = 0;

    const int64_t nNow = GetTime();
    LOCK(csFreeLimiter);
    dFreeCount *= std::pow(FREE_RELAY_DECAY, double(nNow - nLastTime));
    nLastTime = nNow;
    if (dFreeCount + nSize >= GetArg("-limitfreerelay", int64_t(DEFAULT_LIMITFREERELAY)) * 10 * 1000) return false;
    LogPrint("mempool", "Rate limit dFreeCount: %g => %g\n", dFreeCount, dFreeCount + nSize);
    dFreeCount += nSize;
    return true;
}

/** The conflicts of the replacement rules, by txid in stored-byte order. */
typedef std::set<uint256> ConflictSet;

/** The replacement rules for a new transaction (hash, modified fee
 * nModifiedFees, virtual size nSize) that spends outputs the pool
 * transactions in setConflicts spend too. On success allConflicting holds
 * the conflicts with their descendants, and nConflictingFees and
 * nConflictingSize their totals. Caller holds pool.cs. */
bool CheckReplacement(const CTxMemPool& pool, CValidationState& state, const CTransaction& tx, const uint256& hash,
                      const ConflictSet& setConflicts, CAmount nModifiedFees, size_t nSize,
                      CTxMemPool::EntrySet& allConflicting, CAmount& nConflictingFees, size_t& nConflictingSize)
{
    const CFeeRate newFeeRate(nModifiedFees, nSize);
    std::set<uint256> setConflictsParents;
    CTxMemPool::EntrySet setIterConflicting;
    uint64_t nConflictingCount = 0;

    for (const uint256& hashConflicting : setConflicts) {
        const CTxMemPool::EntryIter mi = pool.mapTx.find(hashConflicting);
        if (mi == pool.mapTx.end()) continue;
        setIterConflicting.insert(mi);

        // Comparing fee rates, not fees, keeps a replacement from evicting a
        // higher-rate transaction that a miner would rather take.
        const CFeeRate oldFeeRate(mi->GetModifiedFee(), mi->GetTxSize());
        if (newFeeRate <= oldFeeRate) {
            return state.DoS(0, false, REJECT_INSUFFICIENTFEE, "insufficient fee", false,
                             strprintf("rejecting replacement %s; new feerate %s <= old feerate %s", hash.ToString(),
                                       newFeeRate.ToString(), oldFeeRate.ToString()));
        }
        for (const CTxIn& txin : mi->GetTx().vin) setConflictsParents.insert(txin.prevout.hash);
        nConflictingCount += mi->GetCountWithDescendants();
    }

    // Bounds the work below: descendants are gathered only for a small set.
    if (nConflictingCount > MAX_REPLACEMENT_CANDIDATES) {
        return state.DoS(0, false, REJECT_NONSTANDARD, "too many potential replacements", false,
                         strprintf("rejecting replacement %s; too many potential replacements (%d > %d)\n",
                                   hash.ToString(), nConflictingCount, MAX_REPLACEMENT_CANDIDATES));
    }

    for (const CTxMemPool::EntryIter& it : setIterConflicting) pool.CalculateDescendants(it, allConflicting);
    for (const CTxMemPool::EntryIter& it : allConflicting) {
        nConflictingFees += it->GetModifiedFee();
        nConflictingSize += it->GetTxSize();
    }

    // A new unconfirmed input could make the replacement pay a lower rate
    // as a package than what it evicts.
    for (unsigned int j = 0; j < tx.vin.size(); j++) {
        if (!setConflictsParents.count(tx.vin[j].prevout.hash) && pool.mapTx.count(tx.vin[j].prevout.hash)) {
            return state.DoS(0, false, REJECT_NONSTANDARD, "replacement-adds-unconfirmed", false,
                             strprintf("replacement %s adds unconfirmed input, idx %d", hash.ToString(), j));
        }
    }

    if (nModifiedFees < nConflictingFees) {
        return state.DoS(0, false, REJECT_INSUFFICIENTFEE, "insufficient fee", false,
                         strprintf("rejecting replacement %s, less fees than conflicting txs; %s < %s",
                                   hash.ToString(), FormatMoney(nModifiedFees), FormatMoney(nConflictingFees)));
    }

    // The replacement must also pay for its own relay bandwidth.
    const CAmount nDeltaFees = nModifiedFees - nConflictingFees;
    if (nDeltaFees < ::incrementalRelayFee.GetFee(nSize)) {
        return state.DoS(0, false, REJECT_INSUFFICIENTFEE, "insufficient fee", false,
                         strprintf("rejecting replacement %s, not enough additional fees to relay; %s < %s",
                                   hash.ToString(), FormatMoney(nDeltaFees),
                                   FormatMoney(::incrementalRelayFee.GetFee(nSize))));
    }
    return true;
}

bool AcceptToMemoryPoolWorker(CTxMemPool& pool, CValidationState& state, const SharedTransaction& ptx,
                              bool fLimitFree, bool* pfMissingInputs, int64_t nAcceptTime,
                              std::list<SharedTransaction>* plTxnReplaced, bool fOverrideMempoolLimit,
                              CAmount nAbsurdFee, std::vector<uint256>& vHashTxnToUncache)
{
    const CTransaction& tx = *ptx;
    const uint256 hash = tx.GetHash();
    const CChainParams& chainparams = Params();
    if (pfMissingInputs) *pfMissingInputs = false;

    if (!CheckTransaction(tx, state)) return false;

    if (tx.IsCoinBase()) return state.DoS(100, false, REJECT_INVALID, "coinbase");

    const bool witnessEnabled = IsWitnessEnabled(chainActive.Tip(), chainparams.GetConsensus());
    if (!GetBoolArg("-prematurewitness", DEFAULT_PREMATURE_WITNESS) && tx.HasWitness() && !witnessEnabled) {
        return state.DoS(0, false, REJECT_NONSTANDARD, "no-witness-yet", true);
    }

    std::string reason;
    if (fRequireStandard && !IsStandardTx(tx, reason, witnessEnabled)) {
        return state.DoS(0, false, REJECT_NONSTANDARD, reason);
    }

    if (!CheckFinalTx(tx, STANDARD_LOCKTIME_VERIFY_FLAGS)) {
        return state.DoS(0, false, REJECT_NONSTANDARD, "non-final");
    }

    if (pool.exists(hash)) return state.DoS(0, false, REJECT_ALREADY_KNOWN, "txn-already-in-mempool");

    ConflictSet setConflicts;
    {
        LOCK(pool.cs);
        for (const CTxIn& txin : tx.vin) {
            const auto it = pool.mapNextTx.find(&txin.prevout);
            if (it == pool.mapNextTx.end()) continue;
            const CTransaction* ptxConflicting = it->second;
            if (setConflicts.count(ptxConflicting->GetHash())) continue;
            // Only a transaction that signals it may be replaced: the
            // sender said so, and a merchant watching it knows.
            if (!fEnableReplacement || !SignalsOptInRBF(*ptxConflicting)) {
                return state.DoS(0, false, REJECT_CONFLICT, "txn-mempool-conflict");
            }
            setConflicts.insert(ptxConflicting->GetHash());
        }
    }

    CCoinsView dummy;
    CCoinsViewCache view(&dummy);
    CAmount nValueIn = 0;
    LockPoints lp;
    {
        LOCK(pool.cs);
        CCoinsViewMemPool viewMemPool(pcoinsTip, pool);
        view.SetBackend(viewMemPool);

        const bool fHadTxInCache = pcoinsTip->HaveCoinsInCache(hash);
        if (view.HaveCoins(hash)) {
            if (!fHadTxInCache) vHashTxnToUncache.push_back(hash);
            return state.DoS(0, false, REJECT_ALREADY_KNOWN, "txn-already-known");
        }

        for (const CTxIn& txin : tx.vin) {
            if (!pcoinsTip->HaveCoinsInCache(txin.prevout.hash)) vHashTxnToUncache.push_back(txin.prevout.hash);
            if (!view.HaveCoins(txin.prevout.hash)) {
                if (pfMissingInputs) *pfMissingInputs = true;
                return false; // not a fault of the transaction: the state stays valid
            }
        }

        if (!view.HaveInputs(tx)) return state.DoS(0, false, REJECT_DUPLICATE, "bad-txns-inputs-spent");

        // The cache keeps the best block once read, so the view still
        // reports it after it is detached from the pool below.
        view.GetBestBlock();
        nValueIn = view.GetValueIn(tx);
        // From here on the view answers only from what it fetched, so the
        // pool's lock need not be held for the checks that follow.
        view.SetBackend(dummy);

        if (!CheckSequenceLocks(pool, tx, STANDARD_LOCKTIME_VERIFY_FLAGS, &lp)) {
            return state.DoS(0, false, REJECT_NONSTANDARD, "non-QEP68-final");
        }
    }

    if (fRequireStandard && !AreInputsStandard(tx, view)) {
        return state.Invalid(false, REJECT_NONSTANDARD, "bad-txns-nonstandard-inputs");
    }

    if (tx.HasWitness() && fRequireStandard && !IsWitnessStandard(tx, view)) {
        return state.DoS(0, false, REJECT_NONSTANDARD, "bad-witness-nonstandard", true);
    }

    const int64_t nSigOpsCost = GetTransactionSigOpCost(tx, view, STANDARD_SCRIPT_VERIFY_FLAGS);

    const CAmount nFees = nValueIn - tx.GetValueOut();
    CAmount nModifiedFees = nFees;
    double nPriorityDummy = 0;
    pool.ApplyDeltas(hash, nPriorityDummy, nModifiedFees);

    CAmount inChainInputValue = 0;
    const double dPriority = view.GetPriority(tx, chainActive.Height(), inChainInputValue);

    bool fSpendsCoinbase = false;
    for (const CTxIn& txin : tx.vin) {
        const CCoins* coins = view.AccessCoins(txin.prevout.hash);
        if (coins->IsCoinBase()) {
            fSpendsCoinbase = true;
            break;
        }
    }

    const CTxMemPoolEntry entry(ptx, nFees, nAcceptTime, dPriority, chainActive.Height(), inChainInputValue,
                                fSpendsCoinbase, nSigOpsCost, lp);
    const unsigned int nSize = static_cast<unsigned int>(entry.GetTxSize());

    if (nSigOpsCost > MAX_STANDARD_TX_SIGOPS_COST) {
        return state.DoS(0, false, REJECT_NONSTANDARD, "bad-txns-too-many-sigops", false,
                         strprintf("%d", nSigOpsCost));
    }

    const size_t nPoolLimit = size_t(GetArg("-maxmempool", int64_t(DEFAULT_MAX_MEMPOOL_SIZE)) * 1000000);
    const CAmount mempoolRejectFee = pool.GetMinFee(nPoolLimit).GetFee(nSize);
    if (mempoolRejectFee > 0 && nModifiedFees < mempoolRejectFee) {
        return state.DoS(0, false, REJECT_INSUFFICIENTFEE, "mempool min fee not met", false,
                         strprintf("%d < %d", nFees, mempoolRejectFee));
    } else if (GetBoolArg("-relaypriority", DEFAULT_RELAYPRIORITY) &&
               nModifiedFees < ::minRelayTxFee.GetFee(nSize) &&
               !(entry.GetPriority(chainActive.Height() + 1) > ALLOW_FREE_PRIORITY_THRESHOLD)) {
        return state.DoS(0, false, REJECT_INSUFFICIENTFEE, "insufficient priority");
    }

    // Free transactions are let through only at a limited rate, so that a
    // flood of them cannot use up the relay bandwidth at no cost.
    if (fLimitFree && nModifiedFees < ::minRelayTxFee.GetFee(nSize) && !FreeRelayAllowed(nSize)) {
        return state.DoS(0, false, REJECT_INSUFFICIENTFEE, "rate limited free transaction");
    }

    if (nAbsurdFee && nFees > nAbsurdFee) {
        return state.Invalid(false, REJECT_HIGHFEE, "absurdly-high-fee", strprintf("%d > %d", nFees, nAbsurdFee));
    }

    const uint64_t nLimitAncestors = uint64_t(GetArg("-limitancestorcount", int64_t(DEFAULT_ANCESTOR_LIMIT)));
    const uint64_t nLimitAncestorSize =
        uint64_t(GetArg("-limitancestorsize", int64_t(DEFAULT_ANCESTOR_SIZE_LIMIT)) * 1000);
    const uint64_t nLimitDescendants = uint64_t(GetArg("-limitdescendantcount", int64_t(DEFAULT_DESCENDANT_LIMIT)));
    const uint64_t nLimitDescendantSize =
        uint64_t(GetArg("-limitdescendantsize", int64_t(DEFAULT_DESCENDANT_SIZE_LIMIT)) * 1000);
    CTxMemPool::EntrySet setAncestors;
    std::string errString;
    if (!pool.CalculateMemPoolAncestors(entry, setAncestors, nLimitAncestors, nLimitAncestorSize, nLimitDescendants,
                                        nLimitDescendantSize, errString)) {
        return state.DoS(0, false, REJECT_NONSTANDARD, "too-long-mempool-chain", false, errString);
    }

    // Spending an output of a transaction this one would replace cannot be
    // valid: the output would be gone.
    for (const CTxMemPool::EntryIter& ancestorIt : setAncestors) {
        const uint256& hashAncestor = ancestorIt->GetTx().GetHash();
        if (setConflicts.count(hashAncestor)) {
            return state.DoS(10, false, REJECT_INVALID, "bad-txns-spends-conflicting-tx", false,
                             strprintf("%s spends conflicting transaction %s", hash.ToString(),
                                       hashAncestor.ToString()));
        }
    }

    LOCK(pool.cs);
    CTxMemPool::EntrySet allConflicting;
    CAmount nConflictingFees = 0;
    size_t nConflictingSize = 0;
    if (!setConflicts.empty() && !CheckReplacement(pool, state, tx, hash, setConflicts, nModifiedFees, nSize,
                                                   allConflicting, nConflictingFees, nConflictingSize)) {
        return false;
    }

    unsigned int scriptVerifyFlags = STANDARD_SCRIPT_VERIFY_FLAGS;
    if (!chainparams.RequireStandard()) {
        scriptVerifyFlags =
            unsigned(GetArg("-promiscuousmempoolflags", int64_t(STANDARD_SCRIPT_VERIFY_FLAGS)));
    }

    const PrecomputedTransactionData txdata(tx);
    if (!CheckInputs(tx, state, view, true, scriptVerifyFlags, true, txdata)) {
        // A transaction without witness data that passes without the
        // witness rules but fails them may have lost its witness in
        // transit: say so, so that the sender is not blamed for it.
        CValidationState stateDummy;
        if (!tx.HasWitness() &&
            CheckInputs(tx, stateDummy, view, true,
                        scriptVerifyFlags & ~(SCRIPT_VERIFY_WITNESS | SCRIPT_VERIFY_CLEANSTACK), true, txdata) &&
            !CheckInputs(tx, stateDummy, view, true, scriptVerifyFlags & ~SCRIPT_VERIFY_CLEANSTACK, true, txdata)) {
            state.SetCorruptionPossible();
        }
        return false;
    }

    // Passing the relay flags but failing the consensus ones would mean the
    // relay flags are not a superset of them: a bug, never the sender's.
    if (!CheckInputs(tx, state, view, true, MANDATORY_SCRIPT_VERIFY_FLAGS, true, txdata)) {
        return error("%s: BUG! PLEASE REPORT THIS! ConnectInputs failed against MANDATORY but not STANDARD flags %s, %s",
                     "AcceptToMemoryPoolWorker", hash.ToString(), FormatStateMessage(state));
    }

    for (const CTxMemPool::EntryIter& it : allConflicting) {
        LogPrint("mempool", "replacing tx %s with %s for %s VT additional fees, %d delta bytes\n",
                 it->GetTx().GetHash().ToString(), hash.ToString(), FormatMoney(nModifiedFees - nConflictingFees),
                 int(nSize) - int(nConflictingSize));
        if (plTxnReplaced) plTxnReplaced->push_back(it->GetTxRef());
    }
    pool.RemoveStaged(allConflicting, false, MemPoolRemovalReason::REMOVAL_REPLACED);

    // Only transactions that entered in the normal way, with the chain
    // caught up, tell the estimator how long confirmation takes.
    const bool validForFeeEstimation = setConflicts.empty() && !IsInitialBlockDownload() &&
                                       chainActive.Tip()->GetBlockTime() >= GetTime() - 30 * 24 * 60 * 60 &&
                                       pindexBestHeader != nullptr &&
                                       chainActive.Height() >= pindexBestHeader->nHeight - 1 &&
                                       pool.HasNoInputsOf(tx);

    pool.addUnchecked(hash, entry, setAncestors, validForFeeEstimation);

    if (!fOverrideMempoolLimit) {
        LimitMempoolSize(pool, nPoolLimit,
                         (unsigned long)(GetArg("-mempoolexpiry", int64_t(DEFAULT_MEMPOOL_EXPIRY)) * 60 * 60));
        if (!pool.exists(hash)) return state.DoS(0, false, REJECT_INSUFFICIENTFEE, "mempool full");
    }
    return true;
}

} // namespace

bool AcceptToMemoryPoolWithTime(CTxMemPool& pool, CValidationState& state, const SharedTransaction& tx,
                                bool fLimitFree, bool* pfMissingInputs, int64_t nAcceptTime,
                                std::list<SharedTransaction>* plTxnReplaced, bool fOverrideMempoolLimit,
                                CAmount nAbsurdFee)
{
    std::vector<uint256> vHashTxToUncache;
    const bool res = AcceptToMemoryPoolWorker(pool, state, tx, fLimitFree, pfMissingInputs, nAcceptTime,
                                              plTxnReplaced, fOverrideMempoolLimit, nAbsurdFee, vHashTxToUncache);
    if (res) {
        GetMainSignals().SyncTransaction(*tx, nullptr, -1);
    } else {
        // Coins fetched only to judge a refused transaction would otherwise
        // fill the cache at no cost to the sender.
        for (const uint256& hashTx : vHashTxToUncache) pcoinsTip->Uncache(hashTx);
    }
    CValidationState stateDummy;
    FlushStateToDisk(stateDummy, FlushStateMode::Periodic);
    return res;
}

bool AcceptToMemoryPool(CTxMemPool& pool, CValidationState& state, const SharedTransaction& tx, bool fLimitFree,
                        bool* pfMissingInputs, std::list<SharedTransaction>* plTxnReplaced,
                        bool fOverrideMempoolLimit, CAmount nAbsurdFee)
{
    return AcceptToMemoryPoolWithTime(pool, state, tx, fLimitFree, pfMissingInputs, GetTime(), plTxnReplaced,
                                      fOverrideMempoolLimit, nAbsurdFee);
}
