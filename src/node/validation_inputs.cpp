// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Input checks: the cheap rules over the spent coins, the script checks of
// each input (inline or through the script-check queue) and the queue's
// worker threads.

#include <node/validation.h>

#include <consensus/validationstate.h>
#include <node/coins.h>
#include <node/policy/policy.h>
#include <script/interpreter.h>
#include <script/sigcache.h>
#include <util/args.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/moneystr.h>
#include <util/strformat.h>
#include <util/tracethread.h>

#include <boost/bind/bind.hpp>
#include <boost/thread/thread.hpp>

#include <cassert>

// Built during static initialisation, before anything can add to it; it
// holds no resources until workers run.
CCheckQueue<CScriptCheck> scriptcheckqueue(SCRIPT_CHECK_BATCH_SIZE);

// The script and the amount of the spent output are taken out of the coins here, while the
// transaction and txdata are kept only as pointers, so both must outlive the check, even when it
// waits in a queue. nInIn must be a valid input index, and that input's prevout.n a valid output
// index in txFromIn, because nothing here checks either.
CScriptCheck::CScriptCheck(const CCoins& txFromIn, const CTransaction& txToIn, unsigned int nInIn,
                           unsigned int nFlagsIn, bool cacheIn, const PrecomputedTransactionData* txdataIn)
    : scriptPubKey(txFromIn.vout[txToIn.vin[nInIn].prevout.n].scriptPubKey),
      amount(txFromIn.vout[txToIn.vin[nInIn].prevout.n].nValue), ptxTo(&txToIn), nIn(nInIn), nFlags(nFlagsIn),
      cacheStore(cacheIn), scriptError(SCRIPT_ERR_UNKNOWN_ERROR), txdata(txdataIn)
{
}

// Runs one input's script and leaves the failure reason in scriptError, which CheckInputs reads
// through GetScriptError. It dereferences txdata, so a default-constructed check has to be swapped
// with a filled one before it is run.
bool CScriptCheck::operator()()
{
    const CScript& scriptSig = ptxTo->vin[nIn].scriptSig;
    const CScriptWitness* witness = &ptxTo->vin[nIn].scriptWitness;
    return VerifyScript(scriptSig, scriptPubKey, witness, nFlags,
                        CachingTransactionSignatureChecker(ptxTo, nIn, amount, cacheStore, *txdata), &scriptError);
}

// Exchanges the fields one by one, which lets CheckInputs put a check into the queue's vector
// without copying its script. A field added to the class must be added here too, or queued checks
// would run with its default value.
void CScriptCheck::swap(CScriptCheck& check)
{
    scriptPubKey.swap(check.scriptPubKey);
    std::swap(amount, check.amount);
    std::swap(ptxTo, check.ptxTo);
    std::swap(nIn, check.nIn);
    std::swap(nFlags, check.nFlags);
    std::swap(cacheStore, check.cacheStore);
    std::swap(scriptError, check.scriptError);
    std::swap(txdata, check.txdata);
}

void ThreadScriptCheck()
{
    RenameThread("korvane-scriptch");
    scriptcheckqueue.Loop(false);
}

// Returns the number of verifying threads, or 0 when checks run without workers. One thread fewer
// than that number is created. With 8 cores and a cap of at least 8, -par=0 gives 8 and creates 7,
// and -par=-2 gives 6 and creates 5.
int StartScriptCheckThreads(boost::thread_group& threadGroup)
{
    int64_t nThreads = GetArg("-par", int64_t{DEFAULT_SCRIPTCHECK_THREADS});
    if (nThreads <= 0) nThreads += GetNumCores();
    // A count of one would create no worker, so it is stored as 0, as is a negative result such as
    // -par=-4 on 2 cores.
    if (nThreads <= 1) {
        nThreads = 0;
    } else if (nThreads > MAX_SCRIPTCHECK_THREADS) {
        nThreads = MAX_SCRIPTCHECK_THREADS;
    }
    nScriptCheckThreads = int(nThreads);
    LogPrintf("Using %u threads for script verification\n", nScriptCheckThreads);
    for (int i = 0; i < nScriptCheckThreads - 1; i++) threadGroup.create_thread(&ThreadScriptCheck);
    return nScriptCheckThreads;
}

namespace Consensus {
bool CheckTxInputs(const CTransaction& tx, CValidationState& state, const CCoinsViewCache& inputs, int nSpendHeight)
{
    // This has to come first: the assertion and the output indexing in the loop rely on every
    // spent output being there. A missing input is reported without the DoS score that the value
    // rules give.
    if (!inputs.HaveInputs(tx)) return state.Invalid(false, 0, "", "Inputs unavailable");

    CAmount nValueIn = 0;
    for (const CTxIn& txin : tx.vin) {
        const COutPoint& prevout = txin.prevout;
        const CCoins* coins = inputs.AccessCoins(prevout.hash);
        assert(coins);

        // A coinbase from height 500 spent at height 501 has depth 1. The first height that may
        // spend it is its own plus COINBASE_MATURITY.
        if (coins->IsCoinBase() && nSpendHeight - coins->nHeight < COINBASE_MATURITY) {
            return state.Invalid(false, REJECT_INVALID, "bad-txns-premature-spend-of-coinbase",
                                 strprintf("tried to spend coinbase at depth %d", nSpendHeight - coins->nHeight));
        }

        // Both compared as unsigned 64-bit numbers: a negative value is out
        // of range too. Each value is at most MAX_MONEY before it is added,
        // so the running sum cannot overflow.
        const CAmount nValue = coins->vout[prevout.n].nValue;
        if (uint64_t(nValue) > uint64_t(MAX_MONEY)) {
            return state.DoS(100, false, REJECT_INVALID, "bad-txns-inputvalues-outofrange");
        }
        nValueIn += nValue;
        if (uint64_t(nValueIn) > uint64_t(MAX_MONEY)) {
            return state.DoS(100, false, REJECT_INVALID, "bad-txns-inputvalues-outofrange");
        }
    }

    const CAmount nValueOut = tx.GetValueOut();
    // Equal sums pass and mean a fee of zero.
    if (nValueIn < nValueOut) {
        return state.DoS(100, false, REJECT_INVALID, "bad-txns-in-belowout", false,
                         strprintf("value in (%s) < value out (%s)", FormatMoney(nValueIn), FormatMoney(nValueOut)));
    }

    const CAmount nFees = nValueIn - nValueOut;
    if (nFees < 0) return state.DoS(100, false, REJECT_INVALID, "bad-txns-fee-negative");
    if (nFees > MAX_MONEY) return state.DoS(100, false, REJECT_INVALID, "bad-txns-fee-outofrange");
    return true;
}
} // namespace Consensus

// The height follows the view's own best block, not the active tip: a view at height 100 gives
// 101. That block must be in mapBlockIndex, otherwise the assertion stops the node.
int GetSpendHeight(const CCoinsViewCache& inputs)
{
    LOCK(cs_main);
    const BlockMap::const_iterator it = mapBlockIndex.find(inputs.GetBestBlock());
    assert(it != mapBlockIndex.end());
    return it->second->nHeight + 1;
}

// With pvChecks set, true means only that the cheap rules passed: the scripts are still to be run,
// and the caller must collect their result. Without it, the scripts run here and the first failure
// ends the loop.
bool CheckInputs(const CTransaction& tx, CValidationState& state, const CCoinsViewCache& inputs, bool fScriptChecks,
                 unsigned int flags, bool cacheStore, const PrecomputedTransactionData& txdata,
                 std::vector<CScriptCheck>* pvChecks)
{
    if (tx.IsCoinBase()) return true;

    // Every cheap rule of every input passes before the first script runs.
    if (!Consensus::CheckTxInputs(tx, state, inputs, GetSpendHeight(inputs))) return false;

    // Room is added to the present size because the vector may already hold checks of other
    // transactions.
    if (pvChecks) pvChecks->reserve(pvChecks->size() + tx.vin.size());

    if (!fScriptChecks) return true;

    for (unsigned int i = 0; i < tx.vin.size(); i++) {
        const CCoins* coins = inputs.AccessCoins(tx.vin[i].prevout.hash);
        assert(coins);

        CScriptCheck check(*coins, tx, i, flags, cacheStore, &txdata);
        if (pvChecks) {
            pvChecks->push_back(CScriptCheck());
            check.swap(pvChecks->back());
            continue;
        }
        if (check()) continue;

        // Without any policy-only flag a second run would repeat the first, so it is skipped.
        if (flags & STANDARD_NOT_MANDATORY_VERIFY_FLAGS) {
            // A failure that goes away without the policy-only flags is
            // non-standard rather than invalid: no peer is punished for it.
            CScriptCheck check2(*coins, tx, i, flags & ~STANDARD_NOT_MANDATORY_VERIFY_FLAGS, cacheStore, &txdata);
            if (check2()) {
                // The error text comes from the first check, since the second one succeeded.
                return state.Invalid(false, REJECT_NONSTANDARD,
                                     strprintf("non-mandatory-script-verify-flag (%s)",
                                               ScriptErrorString(check.GetScriptError())));
            }
        }
        return state.DoS(100, false, REJECT_INVALID,
                         strprintf("mandatory-script-verify-flag-failed (%s)", ScriptErrorString(check.GetScriptError())));
    }
    return true;
}
