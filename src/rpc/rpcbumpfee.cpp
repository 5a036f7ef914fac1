// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// bumpfee: replaces an unconfirmed, replaceable wallet transaction by one
// that pays a higher fee out of its change output.

#include <rpc/rpcbumpfee.h>

#include <rpc/rpcwallet.h>

#include <consensus/validationstate.h>
#include <net/net.h>
#include <node/policy/policy.h>
#include <node/policy/rbf.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/parameters.h>
#include <rpc/server.h>
#include <script/sign.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/moneystr.h>
#include <util/strformat.h>
#include <util/sync.h>
#include <wallet/wallet.h>

#include <stdexcept>
#include <utility>
#include <vector>

// The wallet's own step above the old rate, whatever the node relays at.
static const CAmount WALLET_INCREMENTAL_RELAY_FEE = 5000;

int64_t CalculateMaximumSignedTxSize(const CTransaction& tx)
{
    CMutableTransaction txNew(tx);
    std::vector<std::pair<CWalletTx*, unsigned int> > vCoins;
    for (const CTxIn& input : tx.vin) {
        const auto mi = pwalletMain->mapWallet.find(input.prevout.hash);
        assert(mi != pwalletMain->mapWallet.end() && input.prevout.n < mi->second.tx->vout.size());
        vCoins.emplace_back(&(mi->second), input.prevout.n);
    }
    if (!pwalletMain->DummySignTx(txNew, vCoins))
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Transaction contains inputs that cannot be signed");
    return GetVirtualTransactionSize(CTransaction(txNew), 0);
}

CAmount BumpedFeeFromRules(CAmount nOldFee, int64_t oldSize, int64_t signedSize, CAmount ruleFee,
                           CFeeRate& nNewFeeRate)
{
    const CFeeRate walletIncrement = std::max(CFeeRate(WALLET_INCREMENTAL_RELAY_FEE), ::incrementalRelayFee);
    const CAmount floorPerK = CFeeRate(nOldFee, oldSize).GetFee(1000) + 1 + walletIncrement.GetFee(1000);
    nNewFeeRate = CFeeRate(ruleFee, signedSize);
    if (nNewFeeRate.GetFee(1000) < floorPerK) {
        nNewFeeRate = CFeeRate(floorPerK);
        return nNewFeeRate.GetFee(signedSize);
    }
    return ruleFee;
}

namespace {

// The index of the transaction's single change output; throws when it has
// none or more than one.
int FindChangeOutput(const CWalletTx& wtx)
{
    int nOutput = -1;
    for (size_t i = 0; i < wtx.tx->vout.size(); ++i) {
        if (pwalletMain->IsChange(wtx.tx->vout[i])) {
            if (nOutput != -1) throw JSONRPCError(RPC_ERR_MISC, "Transaction has multiple change outputs");
            nOutput = i;
        }
    }
    if (nOutput == -1) throw JSONRPCError(RPC_ERR_MISC, "Transaction does not have a change output");
    return nOutput;
}

// The checks that the transaction may be replaced at all, in the order
// callers see their errors.
void CheckBumpable(const uint256& hash, const CWalletTx& wtx)
{
    if (pwalletMain->HasWalletSpend(hash))
        throw JSONRPCError(RPC_ERR_MISC, "Transaction has descendants in the wallet");

    {
        LOCK(mempool.cs);
        auto it = mempool.mapTx.find(hash);
        if (it != mempool.mapTx.end() && it->GetCountWithDescendants() > 1)
            throw JSONRPCError(RPC_ERR_MISC, "Transaction has descendants in the mempool");
    }

    if (wtx.GetDepthInMainChain() != 0)
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY,
                           "Transaction has been mined, or is conflicted with a mined transaction");

    if (!SignalsOptInRBF(*wtx.tx))
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Transaction is not QEP 125 replaceable");

    if (wtx.mapValue.count("replaced_by_txid"))
        throw JSONRPCError(RPC_ERR_INVALID_REQUEST,
                           strprintf("Cannot bump transaction %s which was already bumped by transaction %s",
                                     hash.ToString(), wtx.mapValue.at("replaced_by_txid")));

    if (!pwalletMain->IsAllFromMe(*wtx.tx, ISMINE_SPENDABLE))
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY,
                           "Transaction contains inputs that don't belong to this wallet");
}

// The caller's choices of the options object.
struct BumpOptions {
    int newConfirmTarget = nTxConfirmTarget;
    bool specifiedConfirmTarget = false;
    CAmount totalFee = 0; // 0: computed from the target
    bool replaceable = true;
};

// Reads the options, if any; a total fee is checked against the fee that
// maxNewTxSize requires.
BumpOptions ParseBumpOptions(const UniValue& params, int64_t maxNewTxSize)
{
    BumpOptions opts;
    if (params.size() <= 1) return opts;

    UniValue options = params[1];
    RPCTypeCheckObj(options,
                    {
                        {"confTarget", UniValueType(UniValue::VNUM)},
                        {"totalFee", UniValueType(UniValue::VNUM)},
                        {"replaceable", UniValueType(UniValue::VBOOL)},
                    },
                    true, true);

    if (options.exists("confTarget") && options.exists("totalFee")) {
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER,
                           "confTarget and totalFee options should not both be set. Please provide either a "
                           "confirmation target for fee estimation or an explicit total fee for the transaction.");
    } else if (options.exists("confTarget")) {
        opts.specifiedConfirmTarget = true;
        opts.newConfirmTarget = options["confTarget"].get_int();
        if (opts.newConfirmTarget <= 0)
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid confTarget (cannot be <= 0)");
    } else if (options.exists("totalFee")) {
        opts.totalFee = options["totalFee"].get_int64();
        CAmount requiredFee = CWallet::GetRequiredFee(maxNewTxSize);
        if (opts.totalFee < requiredFee)
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER,
                               strprintf("Insufficient totalFee (cannot be less than required fee %s)",
                                         FormatMoney(requiredFee)));
    }

    if (options.exists("replaceable")) opts.replaceable = options["replaceable"].get_bool();
    return opts;
}

// The new fee and its rate for a replacement of at most maxNewTxSize
// virtual bytes of a transaction of txSize paying nOldFee; throws when the
// fee is above maxTxFee, the rate below the pool's minimum, or the fee not
// above the old one.
CAmount NewFee(const BumpOptions& opts, CAmount nOldFee, int64_t txSize, int64_t maxNewTxSize, CFeeRate& nNewFeeRate)
{
    const CFeeRate nOldFeeRate(nOldFee, txSize);

    CAmount nNewFee;
    if (opts.totalFee > 0) {
        CAmount minTotalFee = nOldFeeRate.GetFee(maxNewTxSize) + ::incrementalRelayFee.GetFee(maxNewTxSize);
        if (opts.totalFee < minTotalFee)
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER,
                               strprintf("Insufficient totalFee, must be at least %s (oldFee %s + incrementalFee %s)",
                                         FormatMoney(minTotalFee), FormatMoney(nOldFeeRate.GetFee(maxNewTxSize)),
                                         FormatMoney(::incrementalRelayFee.GetFee(maxNewTxSize))));
        nNewFee = opts.totalFee;
        nNewFeeRate = CFeeRate(opts.totalFee, maxNewTxSize);
    } else {
        // A specified target asks the estimate, never the pay-tx-fee rate.
        nNewFee = opts.specifiedConfirmTarget
                      ? CWallet::GetMinimumFee(maxNewTxSize, opts.newConfirmTarget, mempool, CAmount(0))
                      : CWallet::GetMinimumFee(maxNewTxSize, opts.newConfirmTarget, mempool);
        nNewFee = BumpedFeeFromRules(nOldFee, txSize, maxNewTxSize, nNewFee, nNewFeeRate);
    }

    if (nNewFee > ::maxTxFee)
        throw JSONRPCError(RPC_ERR_MISC,
                           strprintf("Specified or calculated fee %s is too high (cannot be higher than maxTxFee %s)",
                                     FormatMoney(nNewFee), FormatMoney(::maxTxFee)));

    const CFeeRate minMempoolFeeRate =
        mempool.GetMinFee(GetArg("-maxmempool", (int64_t)DEFAULT_MAX_MEMPOOL_SIZE) * 1000000);
    if (nNewFeeRate.GetFee(1000) < minMempoolFeeRate.GetFee(1000))
        throw JSONRPCError(RPC_ERR_MISC,
                           strprintf("New fee rate (%s) is less than the minimum fee rate (%s) to get into the "
                                     "mempool. totalFee value should to be at least %s or settxfee value should be "
                                     "at least %s to add transaction.",
                                     FormatMoney(nNewFeeRate.GetFee(1000)),
                                     FormatMoney(minMempoolFeeRate.GetFee(1000)),
                                     FormatMoney(minMempoolFeeRate.GetFee(maxNewTxSize)),
                                     FormatMoney(minMempoolFeeRate.GetFee(1000))));

    // An old transaction larger than its placeholder-signed form (its
    // signatures longer than the estimate) can leave a "bump" that pays no
    // more; such a replacement would only be refused by every pool, so it
    // is not made.
    if (nNewFee - nOldFee <= 0)
        throw JSONRPCError(RPC_ERR_MISC,
                           strprintf("New fee %s does not raise the old fee %s; the transaction is left as it is",
                                     FormatMoney(nNewFee), FormatMoney(nOldFee)));
    return nNewFee;
}

// The unsigned replacement: the old transaction with nDelta taken from its
// change output nOutput (the output dropped, and its rest added to nNewFee,
// when it would be dust) and, unless replaceable, its inputs made final
// enough not to signal replaceability.
CMutableTransaction BuildReplacement(const CWalletTx& wtx, int nOutput, CAmount nDelta, bool replaceable,
                                     CAmount& nNewFee)
{
    CMutableTransaction tx(*(wtx.tx));
    CTxOut* poutput = &(tx.vout[nOutput]);
    if (poutput->nValue < nDelta) throw JSONRPCError(RPC_ERR_MISC, "Change output is too small to bump the fee");

    poutput->nValue -= nDelta;
    if (poutput->nValue <= poutput->GetDustThreshold(::dustRelayFee)) {
        LogPrint("rpc", "Bumping fee and discarding dust output\n");
        nNewFee += poutput->nValue;
        tx.vout.erase(tx.vout.begin() + nOutput);
    }

    if (!replaceable) {
        for (auto& input : tx.vin) {
            if (input.nSequence < 0xfffffffe) input.nSequence = 0xfffffffe;
        }
    }
    return tx;
}

// Signs every input of tx with the wallet's keys.
void SignReplacement(CMutableTransaction& tx)
{
    // Every input is signed over the final outputs, so the frozen copy is
    // made once before the first signature.
    const CTransaction txNewConst(tx);
    for (unsigned int nIn = 0; nIn < txNewConst.vin.size(); nIn++) {
        const COutPoint& prevout = txNewConst.vin[nIn].prevout;
        const CWalletTx& prevTx = pwalletMain->mapWallet.at(prevout.hash);
        const CScript& scriptPubKey = prevTx.tx->vout[prevout.n].scriptPubKey;
        const CAmount& amount = prevTx.tx->vout[prevout.n].nValue;
        SignatureData sigdata;
        if (!ProduceSignature(TransactionSignatureCreator(pwalletMain, &txNewConst, nIn, amount, SIGHASH_ALL),
                              scriptPubKey, sigdata))
            throw JSONRPCError(RPC_ERR_WALLET, "Can't sign transaction.");
        UpdateTransaction(tx, nIn, sigdata);
    }
}

// Commits the signed replacement of wtx (whose id is hash) with wtx's notes
// and marks wtx replaced; throws when the commit fails. Returns the
// replacement's id; the errors that did not stop it go to vErrors.
uint256 CommitReplacement(const CWalletTx& wtx, const uint256& hash, CMutableTransaction&& tx, UniValue& vErrors)
{
    CWalletTx wtxBumped(pwalletMain, MakeSharedTransaction(std::move(tx)));
    wtxBumped.mapValue = wtx.mapValue;
    wtxBumped.mapValue["replaces_txid"] = hash.ToString();
    wtxBumped.vOrderEntries = wtx.vOrderEntries;
    wtxBumped.strSendingAccount = wtx.strSendingAccount;
    wtxBumped.fReceivedTimeIsTxTime = true;
    wtxBumped.fSentByMe = true;
    CReserveKey reservekey(pwalletMain);
    CValidationState state;
    if (!pwalletMain->CommitTransaction(wtxBumped, reservekey, g_connman.get(), state))
        throw JSONRPCError(RPC_ERR_WALLET,
                           strprintf("Error: The transaction was rejected! Reason given: %s", state.GetRejectReason()));

    if (state.IsInvalid())
        vErrors.push_back(strprintf("Error: The transaction was rejected: %s", FormatStateMessage(state)));

    if (!pwalletMain->MarkReplaced(wtx.GetHash(), wtxBumped.GetHash()))
        vErrors.push_back("Error: Created new bumpfee transaction but could not mark the original transaction as "
                          "replaced.");
    return wtxBumped.GetHash();
}

} // namespace

UniValue bumpfee(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            "bumpfee \"txid\" ( options ) \n"
            "\nBumps the fee of an opt-in-RBF transaction T, replacing it with a new transaction B.\n"
            "An opt-in RBF transaction with the given txid must be in the wallet.\n"
            "The command will pay the additional fee by decreasing (or perhaps removing) its change output.\n"
            "If the change output is not big enough to cover the increased fee, the command will currently fail\n"
            "instead of adding new inputs to compensate. (A future implementation could improve this.)\n"
            "The command will fail if the wallet or mempool contains a transaction that spends one of T's outputs.\n"
            "By default, the new fee will be calculated automatically using estimatefee.\n"
            "The user can specify a confirmation target for estimatefee.\n"
            "Alternatively, the user can specify totalFee, or use RPC settxfee to set a higher fee rate.\n"
            "At a minimum, the new fee rate must be high enough to pay an additional new relay fee (incrementalfee\n"
            "returned by getnetworkinfo) to enter the node's mempool.\n"
            "\nArguments:\n"
            "1. txid                  (string, required) The txid to be bumped\n"
            "2. options               (object, optional)\n"
            "   {\n"
            "     \"confTarget\"        (numeric, optional) Confirmation target (in blocks)\n"
            "     \"totalFee\"          (numeric, optional) Total fee (NOT feerate) to pay, in dorniels.\n"
            "                         In rare cases, the actual fee paid might be slightly higher than the specified\n"
            "                         totalFee if the tx change output has to be removed because it is too close to\n"
            "                         the dust threshold.\n"
            "     \"replaceable\"       (boolean, optional, default true) Whether the new transaction should still be\n"
            "                         marked bip-125 replaceable. If true, the sequence numbers in the transaction will\n"
            "                         be left unchanged from the original. If false, any input sequence numbers in the\n"
            "                         original transaction that were less than 0xfffffffe will be increased to 0xfffffffe\n"
            "                         so the new transaction will not be explicitly bip-125 replaceable (though it may\n"
            "                         still be replaceable in practice, for example if it has unconfirmed ancestors which\n"
            "                         are replaceable).\n"
            "   }\n"
            "\nResult:\n"
            "{\n"
            "  \"txid\":    \"value\",   (string)  The id of the new transaction\n"
            "  \"origfee\":  n,         (numeric) Fee of the replaced transaction\n"
            "  \"fee\":      n,         (numeric) Fee of the new transaction\n"
            "  \"errors\":  [ str... ] (json array of strings) Errors encountered during processing (may be empty)\n"
            "}\n"
            "\nExamples:\n"
            "\nBump the fee, get the new transaction\'s txid\n" +
            HelpExampleCli("bumpfee", "<txid>"));

    RPCTypeCheck(request.params, {UniValue::VSTR, UniValue::VOBJ});
    uint256 hash;
    hash.SetHex(request.params[0].get_str());

    // Held to the end: the checks, the new transaction and its commit must
    // see one state of the wallet.
    LOCK2(cs_main, pwalletMain->cs_wallet);
    EnsureWalletIsUnlocked();

    const auto itWtx = pwalletMain->mapWallet.find(hash);
    if (itWtx == pwalletMain->mapWallet.end())
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid or non-wallet transaction id");
    CWalletTx& wtx = itWtx->second;

    CheckBumpable(hash, wtx);
    const int nOutput = FindChangeOutput(wtx);

    const int64_t txSize = GetVirtualTransactionSize(*wtx.tx, 0);
    const int64_t maxNewTxSize = CalculateMaximumSignedTxSize(*wtx.tx);
    const BumpOptions opts = ParseBumpOptions(request.params, maxNewTxSize);

    const CAmount nOldFee = wtx.GetDebit(ISMINE_SPENDABLE) - wtx.tx->GetValueOut();
    CFeeRate nNewFeeRate;
    CAmount nNewFee = NewFee(opts, nOldFee, txSize, maxNewTxSize, nNewFeeRate);

    CMutableTransaction tx = BuildReplacement(wtx, nOutput, nNewFee - nOldFee, opts.replaceable, nNewFee);
    SignReplacement(tx);

    UniValue vErrors(UniValue::VARR);
    const uint256 hashBumped = CommitReplacement(wtx, hash, std::move(tx), vErrors);

    UniValue result(UniValue::VOBJ);
    result.pushKV("txid", hashBumped.GetHex());
    result.pushKV("origfee", ValueFromAmount(nOldFee));
    result.pushKV("fee", ValueFromAmount(nNewFee));
    result.pushKV("errors", vErrors);
    return result;
}
