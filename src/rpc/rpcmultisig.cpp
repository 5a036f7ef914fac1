// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Script addresses kept by the wallet: addmultisigaddress stores an m-of-n
// redeem script, addwitnessaddress the version-0 witness script paying to
// a key or script the wallet already knows.

#include <rpc/rpcwallet.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <node/validation.h>
#include <rpc/misc.h>
#include <rpc/server.h>
#include <script/ismine.h>
#include <script/standard.h>
#include <util/args.h>
#include <util/sync.h>
#include <wallet/wallet.h>

#include <boost/variant/static_visitor.hpp>

#include <stdexcept>

UniValue addmultisigaddress(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 2 || request.params.size() > 3) {
        std::string msg =
            "addmultisigaddress nrequired [\"key\",...] ( \"account\" )\n"
            "\nAdd a nrequired-to-sign multisignature address to the wallet.\n"
            "Each key is a Vestralon address or hex-encoded public key.\n"
            "If 'account' is specified (DEPRECATED), assign address to that account.\n"

            "\nArguments:\n"
            "1. nrequired        (numeric, required) The number of required signatures out of the n keys or addresses.\n"
            "2. \"keys\"         (string, required) A json array of vestralon addresses or hex-encoded public keys\n"
            "     [\n"
            "       \"address\"  (string) vestralon address or hex-encoded public key\n"
            "       ...,\n"
            "     ]\n"
            "3. \"account\"      (string, optional) DEPRECATED. An account to assign the addresses to.\n"

            "\nResult:\n"
            "\"address\"         (string) A vestralon address associated with the keys.\n"

            "\nExamples:\n"
            "\nAdd a multisig address from 2 addresses\n" +
            HelpExampleCli("addmultisigaddress", "2 \"[\\\"address1\\\",\\\"address2\\\"]\"") +
            "\nAs json rpc call\n" +
            HelpExampleRpc("addmultisigaddress", "2, \"[\\\"address1\\\",\\\"address2\\\"]\"");
        throw std::runtime_error(msg);
    }

    LOCK2(cs_main, pwalletMain->cs_wallet);

    std::string strAccount;
    if (request.params.size() > 2) strAccount = AccountFromValue(request.params[2]);

    CScript inner = _createmultisig_redeemScript(request.params);
    CScriptID innerID(inner);
    // A script already known is kept as it is.
    pwalletMain->AddCScript(inner);

    pwalletMain->SetAddressBook(innerID, strAccount, "send");
    return CKorvaneAddress(innerID).ToString();
}

namespace {

// The witness script paying to a destination the wallet can spend or solve
// under the version-0 witness rules; the result is its script id.
class Witnessifier : public boost::static_visitor<bool>
{
public:
    CScriptID result;

    bool operator()(const CNoDestination&) const { return false; }

    bool operator()(const CKeyID& keyID)
    {
        if (!pwalletMain) return false;
        CScript basescript = GetScriptForDestination(keyID);
        return AddWitnessOf(basescript);
    }

    bool operator()(const CScriptID& scriptID)
    {
        CScript subscript;
        if (!pwalletMain || !pwalletMain->GetCScript(scriptID, subscript)) return false;
        int witnessversion;
        std::vector<unsigned char> witprog;
        if (subscript.IsWitnessProgram(witnessversion, witprog)) {
            result = scriptID;
            return true;
        }
        return AddWitnessOf(subscript);
    }

private:
    bool AddWitnessOf(const CScript& script)
    {
        isminetype typ = IsMine(*pwalletMain, script, SIGVERSION_WITNESS_V0);
        if (typ != ISMINE_SPENDABLE && typ != ISMINE_WATCH_SOLVABLE) return false;
        CScript witscript = GetScriptForWitness(script);
        pwalletMain->AddCScript(witscript);
        result = CScriptID(witscript);
        return true;
    }
};

} // namespace

UniValue addwitnessaddress(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 1 || request.params.size() > 1) {
        std::string msg =
            "addwitnessaddress \"address\"\n"
            "\nAdd a witness address for a script (with pubkey or redeemscript known).\n"
            "It returns the witness script.\n"

            "\nArguments:\n"
            "1. \"address\"       (string, required) An address known to the wallet\n"

            "\nResult:\n"
            "\"witnessaddress\",  (string) The value of the new address (P2SH of witness script).\n"
            "}\n";
        throw std::runtime_error(msg);
    }

    {
        LOCK(cs_main);
        if (!IsWitnessEnabled(chainActive.Tip(), Params().GetConsensus()) &&
            !GetBoolArg("-walletprematurewitness", false)) {
            throw JSONRPCError(RPC_ERR_WALLET, "Segregated witness not enabled on network");
        }
    }

    CKorvaneAddress address(request.params[0].get_str());
    if (!address.IsValid()) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid Vestralon address");

    // The ownership test, the script store and the address book are read
    // and written under the wallet's lock, so that a concurrent command
    // never sees the witness script without its label.
    LOCK(pwalletMain->cs_wallet);
    Witnessifier w;
    CTxDestination dest = address.Get();
    bool ret = boost::apply_visitor(w, dest);
    if (!ret)
        throw JSONRPCError(RPC_ERR_WALLET, "Public key or redeemscript not known to wallet, or the key is uncompressed");

    pwalletMain->SetAddressBook(w.result, "", "receive");

    return CKorvaneAddress(w.result).ToString();
}
