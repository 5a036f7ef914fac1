// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Steering which outputs and transactions the wallet keeps using: coin
// locks (memory only), abandoning an unconfirmed transaction that left the
// pool, and rebroadcasting the unconfirmed ones at once.

#include <net/net.h>
#include <node/validation.h>
#include <rpc/blockchain.h>
#include <rpc/jsonrpc.h>
#include <rpc/parameters.h>
#include <rpc/rpcwallet.h>
#include <rpc/server.h>
#include <util/strencodings.h>
#include <util/sync.h>
#include <util/time.h>
#include <wallet/wallet.h>

#include <stdexcept>
#include <vector>

// Four wallet commands with a common frame: each gives null when the wallet check fails, throws
// its help text on a wrong argument count, and holds cs_main and then cs_wallet while it works on
// the wallet. lockunspent changes the wallet's set of locked outputs and listlockunspent reads
// that same set back, in a form lockunspent accepts again. abandontransaction and
// resendwallettransactions work on wallet transactions instead and leave the decision about which
// ones qualify to the wallet. Bad input and refusals leave as JSONRPCError, so a normal return
// means the request was carried out.
UniValue lockunspent(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            "lockunspent unlock ([{\"txid\":\"txid\",\"vout\":n},...])\n"
            "\nUpdates the list of temporarily unspendable outputs: locks (unlock=false) or unlocks\n"
            "(unlock=true) the given outputs. Without outputs, unlock=true unlocks every output.\n"
            "Locked outputs are passed over by automatic coin selection and listunspent.\n"
            "Locks are kept in memory only: a restart of the node clears them.\n"
            "\nArguments:\n"
            "1. unlock            (boolean, required) Whether to unlock (true) or lock (false) the outputs\n"
            "2. \"transactions\"  (string, optional) A json array of objects. Each object the txid (string)\n"
            "                     vout (numeric)\n"
            "     [           (json array of json objects)\n"
            "       {\n"
            "         \"txid\":\"id\",    (string) The transaction id\n"
            "         \"vout\": n         (numeric) The output number\n"
            "       }\n"
            "       ,...\n"
            "     ]\n"
            "\nResult:\n"
            "true|false    (boolean) Whether the command was successful or not\n"
            "\nExamples:\n"
            "\nList the unspent transactions\n" +
            HelpExampleCli("listunspent", "") + "\nLock an unspent transaction\n" +
            HelpExampleCli("lockunspent", "false \"[{\\\"txid\\\":\\\"txid\\\",\\\"vout\\\":1}]\"") +
            "\nList the locked transactions\n" + HelpExampleCli("listlockunspent", "") +
            "\nUnlock the transaction again\n" +
            HelpExampleCli("lockunspent", "true \"[{\\\"txid\\\":\\\"txid\\\",\\\"vout\\\":1}]\"") +
            "\nAs a json rpc call\n" +
            HelpExampleRpc("lockunspent", "false, [{\"txid\":\"txid\",\"vout\":1}]"));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    const UniValue& params = request.params;
    // The list of expected types follows the argument count, so the array is demanded when a
    // second argument is given. Both types are settled before get_bool and get_array read them and
    // before a lock changes.
    if (params.size() == 1)
        RPCTypeCheck(params, {UniValue::VBOOL});
    else
        RPCTypeCheck(params, {UniValue::VBOOL, UniValue::VARR});

    const bool fUnlock = params[0].get_bool();
    // Without a list, true clears every lock, while false has nothing to lock: it changes nothing
    // and still returns true.
    if (params.size() == 1) {
        if (fUnlock) pwalletMain->UnlockAllCoins();
        return true;
    }

    // Applied one by one: the elements before a bad one stay applied.
    const UniValue& outputs = params[1].get_array();
    for (size_t idx = 0; idx < outputs.size(); idx++) {
        const UniValue& output = outputs[idx];
        if (!output.isObject()) throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter, expected object");
        RPCTypeCheckObj(output, {{"txid", UniValueType(UniValue::VSTR)}, {"vout", UniValueType(UniValue::VNUM)}});

        const std::string& txid = find_value(output, "txid").get_str();
        // SetHex below returns no error for bad characters, so text that is not hex has to be
        // turned away here; otherwise a mistyped id would lock some other outpoint.
        if (!IsHex(txid)) throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter, expected hex txid");
        const int nOutput = find_value(output, "vout").get_int();
        // Outputs are numbered from 0, so 0 passes. A negative number must stop here because the
        // index in COutPoint is unsigned: -1 would turn into 4294967295.
        if (nOutput < 0) throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter, vout must be positive");

        uint256 hash;
        hash.SetHex(txid);
        const COutPoint outpt(hash, nOutput);
        // One flag sets the direction for the whole list, so sending the same list with the flag
        // turned round undoes the earlier call.
        if (fUnlock)
            pwalletMain->UnlockCoin(outpt);
        else
            pwalletMain->LockCoin(outpt);
    }
    return true;
}

UniValue listlockunspent(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() > 0)
        throw std::runtime_error(
            "listlockunspent\n"
            "\nReturns the list of temporarily unspendable outputs (see lockunspent).\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"txid\" : \"transactionid\",     (string) The transaction id locked\n"
            "    \"vout\" : n                      (numeric) The vout value\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n"
            "\nList the unspent transactions\n" +
            HelpExampleCli("listunspent", "") + "\nLock an unspent transaction\n" +
            HelpExampleCli("lockunspent", "false \"[{\\\"txid\\\":\\\"txid\\\",\\\"vout\\\":1}]\"") +
            "\nList the locked transactions\n" + HelpExampleCli("listlockunspent", "") +
            "\nAs a json rpc call\n" + HelpExampleRpc("listlockunspent", ""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    // The wallet fills a local vector with the locked outpoints while both locks are held; an
    // empty set gives an empty array, not null.
    std::vector<COutPoint> vOutpts;
    pwalletMain->ListLockedCoins(vOutpts);
    UniValue ret(UniValue::VARR);
    for (const COutPoint& outpt : vOutpts) {
        UniValue o(UniValue::VOBJ);
        o.pushKV("txid", outpt.hash.GetHex());
        // The index goes out as an int, the type lockunspent reads with get_int, so an entry of
        // this result can be passed back to it unchanged.
        o.pushKV("vout", int(outpt.n));
        ret.push_back(o);
    }
    return ret;
}

UniValue abandontransaction(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "abandontransaction \"txid\"\n"
            "\nMarks an in-wallet transaction and all its in-wallet descendants as abandoned, so that\n"
            "their inputs can be respent. Only for a transaction that is neither confirmed nor in the\n"
            "memory pool. It has no effect on transactions already conflicted or abandoned.\n"
            "\nArguments:\n"
            "1. \"txid\"    (string, required) The transaction id\n"
            "\nResult:\n"
            "null\n"
            "\nExamples:\n" +
            HelpExampleCli("abandontransaction", "\"txid\"") + HelpExampleRpc("abandontransaction", "\"txid\""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    const uint256 hash = ParseHashLenient(request.params[0]);
    // An id the wallet does not hold is told apart from one it holds but will not abandon. Both
    // errors carry the same code, so the message is what distinguishes them.
    if (!pwalletMain->mapWallet.count(hash))
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid or non-wallet transaction id");
    // The wallet itself decides whether the transaction qualifies. Its false becomes an error, so
    // a null result means the abandonment was accepted.
    if (!pwalletMain->AbandonTransaction(hash))
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Transaction not eligible for abandonment");
    return NullUniValue;
}

UniValue resendwallettransactions(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() != 0)
        throw std::runtime_error(
            "resendwallettransactions\n"
            "\nImmediately re-broadcasts the wallet's unconfirmed transactions. Intended for tests; the\n"
            "wallet rebroadcasts on its own periodically. With wallet broadcasting off (-walletbroadcast=0)\n"
            "nothing is relayed and the result is empty.\n"
            "\nResult:\n"
            "[\"txid\",...]    (array of strings) The ids of the transactions announced to peers\n"
            "\nExamples:\n" +
            HelpExampleCli("resendwallettransactions", "") + HelpExampleRpc("resendwallettransactions", ""));

    // Tested before the locks are taken, since it needs neither. Past this point g_connman.get()
    // hands the wallet a real connection manager and not a null pointer.
    if (!g_connman)
        throw JSONRPCError(RPC_ERR_P2P_DISABLED, "Error: Peer-to-peer functionality missing or disabled");

    LOCK2(cs_main, pwalletMain->cs_wallet);

    // The present time is passed as the bound, and the ids the wallet returns are reported as they
    // come. When it returns none, the result is an empty array and not an error.
    const std::vector<uint256> txids = pwalletMain->ResendWalletTransactionsBefore(GetTime(), g_connman.get());
    UniValue result(UniValue::VARR);
    for (const uint256& txid : txids) result.push_back(txid.GetHex());
    return result;
}
