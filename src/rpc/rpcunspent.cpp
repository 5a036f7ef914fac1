// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// listunspent: the wallet's outputs that coin selection could use.

#include <common/base58.h>
#include <node/validation.h>
#include <rpc/jsonrpc.h>
#include <rpc/parameters.h>
#include <rpc/rpcwallet.h>
#include <rpc/server.h>
#include <util/strencodings.h>
#include <util/sync.h>
#include <wallet/wallet.h>

#include <set>
#include <stdexcept>
#include <vector>

// Argument i when given and not null, type-checked; otherwise null.
static const UniValue& OptionalArg(const UniValue& params, size_t i, UniValue::VType type)
{
    // An explicit null counts as missing, so a caller can skip minconf and maxconf with nulls and
    // still give addresses. The result is a reference, either to the global null value or into
    // params, so params must outlive it.
    if (params.size() <= i || params[i].isNull()) return NullUniValue;
    RPCTypeCheckArgument(params[i], type);
    return params[i];
}

// Reads four optional filters, asks the wallet for its available outputs and drops those outside
// the depth range or the address set. An output that passes becomes one object, whose
// address-related fields appear only when they are known.
UniValue listunspent(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() > 4)
        throw std::runtime_error(
            "listunspent ( minconf maxconf  [\"addresses\",...] include_unsafe )\n"
            "\nReturns the unspent transaction outputs of the wallet with between minconf and maxconf\n"
            "(inclusive) confirmations, optionally only those paid to the given addresses.\n"
            "Locked outputs (lockunspent) are not listed.\n"
            "\nArguments:\n"
            "1. minconf          (numeric, optional, default=1) The minimum confirmations to filter\n"
            "2. maxconf          (numeric, optional, default=9999999) The maximum confirmations to filter\n"
            "3. \"addresses\"    (string) A json array of addresses to filter\n"
            "    [\n"
            "      \"address\"   (string) address\n"
            "      ,...\n"
            "    ]\n"
            "4. include_unsafe (bool, optional, default=true) Include outputs that are not safe to spend\n"
            "                  because they come from unconfirmed transactions not made by this wallet,\n"
            "                  or from unconfirmed replacement transactions (see bumpfee)\n"
            "\nResult:\n"
            "[                   (array of json object)\n"
            "  {\n"
            "    \"txid\" : \"txid\",          (string) the transaction id\n"
            "    \"vout\" : n,               (numeric) the output index\n"
            "    \"address\" : \"address\",    (string) the address, when the script has one\n"
            "    \"account\" : \"account\",    (string) the associated account, when the address has one\n"
            "    \"redeemScript\" : \"hex\",   (string) the redeem script of a P2SH output the wallet knows\n"
            "    \"scriptPubKey\" : \"key\",   (string) the output script\n"
            "    \"amount\" : x.xxx,         (numeric) the output value in VT\n"
            "    \"confirmations\" : n,      (numeric) The number of confirmations\n"
            "    \"spendable\" : xxx,        (bool) Whether the wallet holds the private keys to spend it\n"
            "    \"solvable\" : xxx          (bool) Whether the wallet knows how to spend it, keys aside\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listunspent", "") +
            HelpExampleCli("listunspent", "6 9999999 \"[\\\"address1\\\",\\\"address2\\\"]\"") +
            HelpExampleRpc("listunspent", "6, 9999999, [\"address1\",\"address2\"]"));

    // Every argument is checked before a lock is taken.
    const UniValue& params = request.params;
    const UniValue& minconf = OptionalArg(params, 0, UniValue::VNUM);
    const int nMinDepth = minconf.isNull() ? 1 : minconf.get_int();
    const UniValue& maxconf = OptionalArg(params, 1, UniValue::VNUM);
    const int nMaxDepth = maxconf.isNull() ? 9999999 : maxconf.get_int();

    std::set<CKorvaneAddress> setAddress;
    const UniValue& addresses = OptionalArg(params, 2, UniValue::VARR);
    // A missing argument is null here and has size 0, so the loop does not run. The set then stays
    // empty, which later means no address filter; an empty array has the same effect.
    for (size_t i = 0; i < addresses.size(); i++) {
        const std::string& text = addresses[i].get_str();
        const CKorvaneAddress address(text);
        if (!address.IsValid())
            throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid Vestralon address: " + text);
        // insert reports false when the set already holds the address. A repeat is refused as a
        // mistake in the request, not merged silently.
        if (!setAddress.insert(address).second)
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter, duplicated address: " + text);
    }

    const UniValue& unsafe = OptionalArg(params, 3, UniValue::VBOOL);
    const bool include_unsafe = unsafe.isNull() ? true : unsafe.get_bool();

    LOCK2(cs_main, pwalletMain->cs_wallet);

    UniValue results(UniValue::VARR);
    std::vector<COutput> vecOutputs;
    // The second argument asks for the opposite of include_unsafe, hence the negation: the default
    // true is passed as false and keeps the unsafe outputs in the list.
    pwalletMain->AvailableCoins(vecOutputs, !include_unsafe, nullptr, true);
    for (const COutput& out : vecOutputs) {
        // Both bounds are inclusive, so minconf 6 with maxconf 6 lists exactly the outputs at
        // depth 6. With the default minimum of 1 an unconfirmed output at depth 0 is skipped even
        // when include_unsafe is true; listing it takes minconf 0.
        if (out.nConfDepth < nMinDepth || out.nConfDepth > nMaxDepth) continue;

        const CTxOut& txout = out.ptxWallet->tx->vout[out.nOutIndex];
        CTxDestination address;
        // Some scripts have no address, and then the variable address holds nothing usable. Each
        // later use is therefore guarded by fValidAddress.
        const bool fValidAddress = ExtractDestination(txout.scriptPubKey, address);
        // Outputs are compared in their second-prefix form, as listed.
        if (!setAddress.empty() && (!fValidAddress || !setAddress.count(CKorvaneAddress(address)))) continue;

        UniValue entry(UniValue::VOBJ);
        entry.pushKV("txid", out.ptxWallet->GetHash().GetHex());
        entry.pushKV("vout", out.nOutIndex);
        if (fValidAddress) {
            entry.pushKV("address", CKorvaneAddress(address).ToString());
            // find is used because operator[] on the map would add an empty entry for every
            // unknown address. Without an entry the account field is left out.
            auto book = pwalletMain->mapAddressBook.find(address);
            if (book != pwalletMain->mapAddressBook.end()) entry.pushKV("account", book->second.name);
            if (txout.scriptPubKey.IsPayToScriptHash()) {
                CScript redeemScript;
                // For a pay-to-script-hash output the extracted destination is a CScriptID, which
                // is why boost::get cannot throw here. When the wallet does not know the script,
                // the lookup fails and the field is omitted.
                if (pwalletMain->GetCScript(boost::get<CScriptID>(address), redeemScript))
                    entry.pushKV("redeemScript", HexStr(redeemScript.begin(), redeemScript.end()));
            }
        }
        entry.pushKV("scriptPubKey", HexStr(txout.scriptPubKey.begin(), txout.scriptPubKey.end()));
        entry.pushKV("amount", ValueFromAmount(txout.nValue));
        entry.pushKV("confirmations", out.nConfDepth);
        // These two flags are only reported, not filtered on: an output the wallet cannot spend
        // appears with spendable false, and callers have to check that themselves.
        entry.pushKV("spendable", out.fCanSpend);
        entry.pushKV("solvable", out.fCanSolve);
        results.push_back(entry);
    }
    return results;
}
