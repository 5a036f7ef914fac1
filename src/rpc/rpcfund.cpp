// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// fundrawtransaction: the wallet completes a raw transaction with its own
// inputs and one change output and hands it back unsigned.

#include <rpc/rpcwallet.h>

#include <common/base58.h>
#include <common/core_io.h>
#include <primitives/transaction.h>
#include <rpc/parameters.h>
#include <rpc/server.h>
#include <util/strformat.h>
#include <wallet/wallet.h>

#include <set>
#include <stdexcept>

// Turns a client's partial transaction into one the wallet can pay for. The options are first read
// into local variables that start at their defaults, then the hex is decoded, and only then are
// the output positions checked, because their limits depend on the number of outputs.
// FundTransaction does the coin selection on the local copy and reports back through the same
// variables the request filled. Each refusal before that call throws before the wallet is asked to
// select anything, and the reply is built only once the call has succeeded.
UniValue fundrawtransaction(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            "fundrawtransaction \"hexstring\" ( options )\n"
            "\nAdd inputs to a transaction until it has enough in value to meet its out value.\n"
            "This will not modify existing inputs, and will add at most one change output to the outputs.\n"
            "No existing outputs will be modified unless \"subtractFeeFromOutputs\" is specified.\n"
            "Note that inputs which were signed may need to be resigned after completion since in/outputs have been added.\n"
            "The inputs added will not be signed, use signrawtransaction for that.\n"
            "Note that all existing inputs must have their previous output transaction be in the wallet.\n"
            "Note that all inputs selected must be of standard form and P2SH scripts must be\n"
            "in the wallet using importaddress or addmultisigaddress (to calculate fees).\n"
            "You can see whether this is the case by checking the \"solvable\" field in the listunspent output.\n"
            "Only pay-to-pubkey, multisig, and P2SH versions thereof are currently supported for watch-only\n"
            "\nArguments:\n"
            "1. \"hexstring\"           (string, required) The hex string of the raw transaction\n"
            "2. options                 (object, optional)\n"
            "   {\n"
            "     \"changeAddress\"          (string, optional, default pool address) The vestralon address to receive the change\n"
            "     \"changePosition\"         (numeric, optional, default random) The index of the change output\n"
            "     \"includeWatching\"        (boolean, optional, default false) Also select inputs which are watch only\n"
            "     \"lockUnspents\"           (boolean, optional, default false) Lock selected unspent outputs\n"
            "     \"reserveChangeKey\"       (boolean, optional, default true) Reserves the change output key from the keypool\n"
            "     \"feeRate\"                (numeric, optional, default not set: makes wallet determine the fee) Set a specific feerate (VT per KB)\n"
            "     \"subtractFeeFromOutputs\" (array, optional) A json array of integers.\n"
            "                              The fee will be equally deducted from the amount of each specified output.\n"
            "                              The outputs are specified by their zero-based index, before any change output is added.\n"
            "                              Those recipients will receive less vestralon than you enter in their corresponding amount field.\n"
            "                              If no outputs are specified here, the sender pays the fee.\n"
            "                                  [vout_index,...]\n"
            "   }\n"
            "                         for backward compatibility: passing in a true instead of an object will result in {\"includeWatching\":true}\n"
            "\nResult:\n"
            "{\n"
            "  \"hex\":       \"value\", (string)  The resulting raw transaction (hex-encoded string)\n"
            "  \"fee\":       n,         (numeric) Fee in VT the resulting transaction pays\n"
            "  \"changepos\": n          (numeric) The position of the added change output, or -1\n"
            "}\n"
            "\nExamples:\n"
            "\nCreate a transaction with no inputs\n" +
            HelpExampleCli("createrawtransaction", "\"[]\" \"{\\\"myaddress\\\":0.01}\"") +
            "\nAdd sufficient unsigned inputs to meet the output value\n" +
            HelpExampleCli("fundrawtransaction", "\"rawtransactionhex\"") +
            "\nSign the transaction\n" +
            HelpExampleCli("signrawtransaction", "\"fundedtransactionhex\"") +
            "\nSend the transaction\n" +
            HelpExampleCli("sendrawtransaction", "\"signedtransactionhex\""));

    // Covers the first argument alone, since the second may be a boolean or an object and is
    // sorted out by its own branch below.
    RPCTypeCheck(request.params, {UniValue::VSTR});

    // CNoDestination stands for a request that names no change address; the help text promises a
    // pool address in that case.
    CTxDestination changeAddress = CNoDestination();
    // Carries a value both ways: on the way in, -1 means the caller has no preference; after
    // FundTransaction it holds the place reported as changepos.
    int changePosition = -1;
    bool includeWatching = false;
    bool lockUnspents = false;
    bool reserveChangeKey = true;
    CFeeRate feeRate = CFeeRate(0);
    // Kept apart from feeRate because the rate's starting value of 0 cannot by itself tell whether
    // the caller set one.
    bool overrideEstimatedFeerate = false;
    // Stays null when the option is missing; a null value has size 0, so the checking loop further
    // down then does nothing and the set stays empty.
    UniValue subtractFeeFromOutputs;
    std::set<int> setSubtractFeeFromOutputs;

    if (request.params.size() > 1) {
        if (request.params[1].type() == UniValue::VBOOL) {
            // The older form: the flag alone.
            includeWatching = request.params[1].get_bool();
        } else {
            // Anything that is not a boolean has to be an object from here on; a number or a
            // string as second argument is refused by this call.
            RPCTypeCheck(request.params, {UniValue::VSTR, UniValue::VOBJ});

            UniValue options = request.params[1];

            // Types are settled here for the whole object, so the getters below can read each key
            // that exists without testing its type again. Every key is optional and a missing one
            // leaves its default in place.
            RPCTypeCheckObj(options,
                            {
                                {"changeAddress", UniValueType(UniValue::VSTR)},
                                {"changePosition", UniValueType(UniValue::VNUM)},
                                {"includeWatching", UniValueType(UniValue::VBOOL)},
                                {"lockUnspents", UniValueType(UniValue::VBOOL)},
                                {"reserveChangeKey", UniValueType(UniValue::VBOOL)},
                                {"feeRate", UniValueType()}, // will be checked below
                                {"subtractFeeFromOutputs", UniValueType(UniValue::VARR)},
                            },
                            true, true);

            // An address that does not parse ends the call instead of falling back to the default
            // destination, so change cannot quietly go somewhere the caller did not choose.
            if (options.exists("changeAddress")) {
                CKorvaneAddress address(options["changeAddress"].get_str());
                if (!address.IsValid())
                    throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "changeAddress must be a valid vestralon address");
                changeAddress = address.Get();
            }
            // Only read at this point; the range test has to wait until the transaction is
            // decoded. An explicit -1 is the same as leaving the option out.
            if (options.exists("changePosition")) changePosition = options["changePosition"].get_int();
            if (options.exists("includeWatching")) includeWatching = options["includeWatching"].get_bool();
            if (options.exists("lockUnspents")) lockUnspents = options["lockUnspents"].get_bool();
            if (options.exists("reserveChangeKey")) reserveChangeKey = options["reserveChangeKey"].get_bool();
            // The rate and its flag must be set together, as FundTransaction receives both.
            if (options.exists("feeRate")) {
                feeRate = CFeeRate(AmountFromValue(options["feeRate"]));
                overrideEstimatedFeerate = true;
            }
            if (options.exists("subtractFeeFromOutputs"))
                subtractFeeFromOutputs = options["subtractFeeFromOutputs"].get_array();
        }
    }

    // Raw transactions from clients rarely carry witnesses; the form
    // without them is tried first so an ambiguous input reads as such.
    CMutableTransaction tx;
    if (!DecodeHexTx(tx, request.params[0].get_str(), true))
        throw JSONRPCError(RPC_ERR_DESERIALIZATION, "TX decode failed");

    if (tx.vout.size() == 0)
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "TX must have at least one output");

    // A position equal to the number of outputs is allowed and puts the change last. With two
    // outputs, 0, 1 and 2 pass while 3 and -2 are refused. The sign is tested before the cast,
    // which would turn a negative number into a huge unsigned one.
    if (changePosition != -1 && (changePosition < 0 || (unsigned int)changePosition > tx.vout.size()))
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "changePosition out of bounds");

    // Positions count the outputs as the client sent them, before any change output shifts them.
    // With two outputs, [0,1] passes, [1,1] fails as duplicated on its second entry, [2] is too
    // large and [-1] is negative.
    for (unsigned int idx = 0; idx < subtractFeeFromOutputs.size(); idx++) {
        int pos = subtractFeeFromOutputs[idx].get_int();
        // The set would swallow a repeat without a word, so it is looked up before the insert and
        // the repeat is reported to the caller.
        if (setSubtractFeeFromOutputs.count(pos))
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER,
                               strprintf("Invalid parameter, duplicated position: %d", pos));
        if (pos < 0)
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, strprintf("Invalid parameter, negative position: %d", pos));
        // The size is cast to int so that both sides compare as signed numbers.
        if (pos >= int(tx.vout.size()))
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, strprintf("Invalid parameter, position too large: %d", pos));
        setSubtractFeeFromOutputs.insert(pos);
    }

    // Holds no value yet; it is read only after FundTransaction has succeeded.
    CAmount nFeeOut;
    std::string strFailReason;

    // Changes tx in place and fills nFeeOut, changePosition and, on failure, the reason passed on
    // to the client. With lockUnspents or reserveChangeKey set, the call also affects the wallet
    // beyond this request: per the help text, the chosen outputs are locked and the change key is
    // taken from the pool.
    if (!pwalletMain->FundTransaction(tx, nFeeOut, overrideEstimatedFeerate, feeRate, changePosition, strFailReason,
                                      includeWatching, lockUnspents, setSubtractFeeFromOutputs, reserveChangeKey,
                                      changeAddress))
        throw JSONRPCError(RPC_ERR_INTERNAL, strFailReason);

    UniValue result(UniValue::VOBJ);
    result.pushKV("hex", EncodeHexTx(tx));
    // This is the position after funding, not the option as given: a request without a preference
    // learns here where the change went, or gets -1 if none was added.
    result.pushKV("changepos", changePosition);
    result.pushKV("fee", ValueFromAmount(nFeeOut));

    return result;
}
