// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/policy/policy.h>

#include <node/coins.h>
#include <node/validation.h>

#include <algorithm>
#include <vector>

unsigned int nBytesPerSigOp = DEFAULT_BYTES_PER_SIGOP;
CFeeRate dustRelayFee = CFeeRate(DUST_RELAY_TX_FEE);
CFeeRate incrementalRelayFee = CFeeRate(DEFAULT_INCREMENTAL_RELAY_FEE);

int64_t GetVirtualTransactionSize(int64_t nWeight, int64_t nSigOpCost)
{
    return (std::max(nWeight, nSigOpCost * int64_t(nBytesPerSigOp)) + WITNESS_SCALE_FACTOR - 1) /
           WITNESS_SCALE_FACTOR;
}

int64_t GetVirtualTransactionSize(const CTransaction& tx, int64_t nSigOpCost)
{
    return GetVirtualTransactionSize(GetTransactionWeight(tx), nSigOpCost);
}

bool IsDust(const CTxOut& txout, const CFeeRate& dustRelayFeeIn)
{
    return txout.nValue < txout.GetDustThreshold(dustRelayFeeIn);
}

bool IsStandard(const CScript& scriptPubKey, txnouttype& whichType, bool witnessEnabled)
{
    std::vector<std::vector<unsigned char>> vSolutions;
    if (!Solver(scriptPubKey, whichType, vSolutions)) return false;

    if (whichType == TX_MULTISIG) {
        // Solver hands m and n over as one-byte vectors around the keys.
        const unsigned char m = vSolutions.front()[0];
        const unsigned char n = vSolutions.back()[0];
        // Larger bare multisig outputs are standard only behind P2SH.
        if (n < 1 || n > 3) return false;
        if (m < 1 || m > n) return false;
    } else if (whichType == TX_NULLDATA) {
        if (!fAcceptDatacarrier || scriptPubKey.size() > nMaxDatacarrierBytes) return false;
    } else if (whichType == TX_WITNESS_V0_KEYHASH || whichType == TX_WITNESS_V0_SCRIPTHASH) {
        // Until witness is enforced these outputs are anyone-can-spend to
        // every node that does not know the rules: never relay them.
        if (!witnessEnabled) return false;
    }

    return whichType != TX_NONSTANDARD;
}

bool IsStandardTx(const CTransaction& tx, std::string& reason, bool witnessEnabled)
{
    if (tx.nVersion > MAX_STANDARD_VERSION || tx.nVersion < 1) {
        reason = "version";
        return false;
    }

    // Weight limits the work of a transaction whose inputs are checked one
    // signature hash at a time (each hashes the whole transaction).
    if (GetTransactionWeight(tx) >= MAX_STANDARD_TX_WEIGHT) {
        reason = "tx-size";
        return false;
    }

    for (const CTxIn& txin : tx.vin) {
        if (txin.scriptSig.size() > MAX_STANDARD_SCRIPTSIG_SIZE) {
            reason = "scriptsig-size";
            return false;
        }
        // Anything but pushes could be rewritten by a relaying node without
        // invalidating the signatures (malleability).
        if (!txin.scriptSig.IsPushOnly()) {
            reason = "scriptsig-not-pushonly";
            return false;
        }
    }

    unsigned int nDataOut = 0;
    txnouttype whichType;
    for (const CTxOut& txout : tx.vout) {
        if (!IsStandard(txout.scriptPubKey, whichType, witnessEnabled)) {
            reason = "scriptpubkey";
            return false;
        }
        if (whichType == TX_NULLDATA) {
            nDataOut++;
            continue;
        }
        if (whichType == TX_MULTISIG && !fIsBareMultisigStd) {
            reason = "bare-multisig";
            return false;
        }
        if (IsDust(txout, dustRelayFee)) {
            reason = "dust";
            return false;
        }
    }

    if (nDataOut > 1) {
        reason = "multi-op-return";
        return false;
    }

    return true;
}

namespace {

// The stack the input script of a P2SH spend leaves: evaluated with no
// flags and a checker that accepts no signature, which is enough since the
// script is push-only in every transaction that got this far. False when the
// evaluation fails or leaves nothing (no redeem script).
bool EvalRedeemScript(const CScript& scriptSig, CScript& redeemScript)
{
    std::vector<std::vector<unsigned char>> stack;
    if (!EvalScript(stack, scriptSig, SCRIPT_VERIFY_NONE, BaseSignatureChecker(), SIGVERSION_BASE)) return false;
    if (stack.empty()) return false;
    redeemScript = CScript(stack.back().begin(), stack.back().end());
    return true;
}

} // namespace

bool AreInputsStandard(const CTransaction& tx, const CCoinsViewCache& mapInputs)
{
    if (tx.IsCoinBase()) return true;

    for (const CTxIn& txin : tx.vin) {
        const CTxOut& prev = mapInputs.GetOutputFor(txin);

        std::vector<std::vector<unsigned char>> vSolutions;
        txnouttype whichType;
        // The output script decides how many signatures the input needs;
        // an output of unknown form could need an unbounded amount of work.
        if (!Solver(prev.scriptPubKey, whichType, vSolutions)) return false;

        if (whichType == TX_SCRIPTHASH) {
            CScript redeemScript;
            if (!EvalRedeemScript(txin.scriptSig, redeemScript)) return false;
            if (redeemScript.GetSigOpCount(true) > MAX_P2SH_SIGOPS) return false;
        }
    }

    return true;
}

bool IsWitnessStandard(const CTransaction& tx, const CCoinsViewCache& mapInputs)
{
    if (tx.IsCoinBase()) return true;

    for (const CTxIn& txin : tx.vin) {
        // Inputs without witness data are not limited here.
        if (txin.scriptWitness.IsNull()) continue;

        CScript prevScript = mapInputs.GetOutputFor(txin).scriptPubKey;
        if (prevScript.IsPayToScriptHash()) {
            // A P2SH-wrapped witness program: its redeem script is the
            // program.
            CScript redeemScript;
            if (!EvalRedeemScript(txin.scriptSig, redeemScript)) return false;
            prevScript = redeemScript;
        }

        int witnessversion = 0;
        std::vector<unsigned char> witnessprogram;
        // Witness data on anything but a witness program would be ignored by
        // the scripts and only cost the relaying nodes.
        if (!prevScript.IsWitnessProgram(witnessversion, witnessprogram)) return false;

        if (witnessversion == 0 && witnessprogram.size() == 32) {
            const std::vector<std::vector<unsigned char>>& stack = txin.scriptWitness.stack;
            if (stack.back().size() > MAX_STANDARD_P2WSH_SCRIPT_SIZE) return false;
            const size_t sizeWitnessStack = stack.size() - 1;
            if (sizeWitnessStack > MAX_STANDARD_P2WSH_STACK_ITEMS) return false;
            for (size_t j = 0; j < sizeWitnessStack; j++) {
                if (stack[j].size() > MAX_STANDARD_P2WSH_STACK_ITEM_SIZE) return false;
            }
        }
    }
    return true;
}
