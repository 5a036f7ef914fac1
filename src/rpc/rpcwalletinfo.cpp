// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Wallet information and settings: getwalletinfo, keypoolrefill,
// backupwallet, settxfee and signmessage.

#include <rpc/rpcwallet.h>

#include <common/base58.h>
#include <key/key.h>
#include <node/validation.h>
#include <rpc/misc.h>
#include <rpc/server.h>
#include <util/strencodings.h>
#include <util/sync.h>
#include <wallet/unlocktime.h>
#include <wallet/wallet.h>

#include <stdexcept>

// Reports the wallet's state and performs four small wallet operations for RPC callers. Past the
// shared guards, a handler holds cs_main and the wallet lock until it returns, so its checks and
// its work see the same wallet. Failures leave as exceptions: JSONRPCError objects keep their own
// code, while usage texts and the JSON library's type errors are standard exceptions that
// CRPCTable::execute turns into RPC_ERR_MISC. The fee rate lives in payTxFee, outside pwalletMain:
// settxfee overwrites it and getwalletinfo reports it.
UniValue getwalletinfo(const JSONRPCRequest& request)
{
    // This has to come before the usage check. Without a wallet a help request returns null here
    // instead of throwing, and since CRPCTable::help collects only thrown texts, the command then
    // drops out of the help list.
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() != 0)
        throw std::runtime_error(
            "getwalletinfo\n"
            "Returns an object containing various wallet state info.\n"
            "\nResult:\n"
            "{\n"
            "  \"walletversion\": xxxxx,       (numeric) the wallet version\n"
            "  \"balance\": xxxxxxx,           (numeric) the total confirmed balance of the wallet in VT\n"
            "  \"unconfirmed_balance\": xxx,   (numeric) the total unconfirmed balance of the wallet in VT\n"
            "  \"immature_balance\": xxxxxx,   (numeric) the total immature balance of the wallet in VT\n"
            "  \"txcount\": xxxxxxx,           (numeric) the total number of transactions in the wallet\n"
            "  \"keypoololdest\": xxxxxx,      (numeric) the timestamp (seconds since Unix epoch) of the oldest pre-generated key in the key pool\n"
            "  \"keypoolsize\": xxxx,          (numeric) how many new keys are pre-generated\n"
            "  \"unlocked_until\": ttt,        (numeric) the timestamp in seconds since epoch (midnight Jan 1 1970 GMT) that the wallet is unlocked for transfers, or 0 if the wallet is locked\n"
            "  \"paytxfee\": x.xxxx,           (numeric) the transaction fee configuration, set in VT/kB\n"
            "  \"hdmasterkeyid\": \"<hash160>\" (string) the Hash160 of the HD master pubkey\n"
            "  \"warnings\": \"...\"           (string) what the user was warned of when the wallet file loaded\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getwalletinfo", "") + HelpExampleRpc("getwalletinfo", ""));

    // Both locks span the whole reply, so the balances, the transaction count and the key pool
    // figures describe one moment. Keep cs_main first: code taking the two in the opposite order
    // could deadlock with this.
    LOCK2(cs_main, pwalletMain->cs_wallet);

    UniValue obj(UniValue::VOBJ);
    obj.pushKV("walletversion", pwalletMain->nFeatureVersion);
    obj.pushKV("balance", ValueFromAmount(pwalletMain->GetBalance()));
    obj.pushKV("unconfirmed_balance", ValueFromAmount(pwalletMain->GetUnconfirmedBalance()));
    obj.pushKV("immature_balance", ValueFromAmount(pwalletMain->GetImmatureBalance()));
    obj.pushKV("txcount", (int)pwalletMain->mapWallet.size());
    obj.pushKV("keypoololdest", pwalletMain->GetOldestKeyPoolTime());
    obj.pushKV("keypoolsize", (int)pwalletMain->GetKeyPoolSize());
    // The key is left out for an unencrypted wallet, so clients can tell "has no passphrase"
    // (absent) from "locked" (0).
    if (pwalletMain->IsEncrypted()) obj.pushKV("unlocked_until", nWalletUnlockTime.load());
    // The fee for 1000 bytes is the rate per kB, the same unit settxfee takes.
    obj.pushKV("paytxfee", ValueFromAmount(payTxFee.GetFee(1000)));
    const CKeyID masterKeyID = pwalletMain->hdChainState.idMasterKey;
    // A null master key ID means there is no HD master key to report, so the field is omitted
    // rather than sent as zeros.
    if (!masterKeyID.IsNull()) obj.pushKV("hdmasterkeyid", masterKeyID.GetHex());
    std::string strWarnings;
    for (const std::string& strWarning : pwalletMain->vLoadWarnings) {
        // Joins with single spaces and no leading one: "A" and "B" give "A B". With no warnings
        // the field is still sent, as an empty string.
        strWarnings += (strWarnings.empty() ? "" : " ") + strWarning;
    }
    obj.pushKV("warnings", strWarnings);
    return obj;
}

// Tops the key pool up to the requested size and then checks the size reached. Without an argument
// it passes 0 to TopUpKeyPool, leaving the choice of size to the wallet.
UniValue keypoolrefill(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() > 1)
        throw std::runtime_error(
            "keypoolrefill ( newsize )\n"
            "\nFills the keypool." +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments\n"
            "1. newsize     (numeric, optional, default=100) The new keypool size\n"
            "\nExamples:\n" +
            HelpExampleCli("keypoolrefill", "") + HelpExampleRpc("keypoolrefill", ""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    unsigned int kpSize = 0;
    // Indexing past the end of a UniValue array yields null, so a missing argument and an explicit
    // null both leave kpSize at 0.
    if (!request.params[0].isNull()) {
        // The sign is tested before the cast, because -1 as a 32-bit unsigned int would become a
        // request for 4294967295 keys.
        if (request.params[0].get_int() < 0)
            throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid parameter, expected valid size.");
        kpSize = (unsigned int)request.params[0].get_int();
    }

    // Checked ahead of the refill so that a locked wallet gets the passphrase error instead of the
    // general refresh error below.
    EnsureWalletIsUnlocked();
    pwalletMain->TopUpKeyPool(kpSize);

    // Success is judged by the resulting size: after a request for 50, a pool of 49 is an error
    // and one of 50 or more passes. With kpSize 0 the comparison cannot fail.
    if (pwalletMain->GetKeyPoolSize() < kpSize) throw JSONRPCError(RPC_ERR_WALLET, "Error refreshing keypool.");
    return NullUniValue;
}

UniValue backupwallet(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "backupwallet \"destination\"\n"
            "\nSafely copies the wallet file to destination, which can be a directory or a path with filename.\n"
            "The copy is readable by its owner only. It is refused when the destination is the wallet file itself.\n"
            "\nArguments:\n"
            "1. \"destination\"   (string) The destination directory or file\n"
            "\nExamples:\n" +
            HelpExampleCli("backupwallet", "\"backup.dat\"") + HelpExampleRpc("backupwallet", "\"backup.dat\""));

    // Held during the copy as well, so code that changes the wallet under cs_wallet waits until
    // the backup is done.
    LOCK2(cs_main, pwalletMain->cs_wallet);

    std::string strDest = request.params[0].get_str();
    if (!pwalletMain->BackupWallet(strDest)) throw JSONRPCError(RPC_ERR_WALLET, "Error: Wallet backup failed!");
    return NullUniValue;
}

UniValue settxfee(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "settxfee amount\n"
            "\nSet the transaction fee per kB. Overwrites the paytxfee parameter.\n"
            "\nArguments:\n"
            "1. amount         (numeric or string, required) The transaction fee in VT/kB; 0 lets the wallet estimate it\n"
            "\nResult\n"
            "true|false        (boolean) Returns true if successful\n"
            "\nExamples:\n" +
            HelpExampleCli("settxfee", "0.00001") + HelpExampleRpc("settxfee", "0.00001"));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    CAmount nAmount = AmountFromValue(request.params[0]);
    // The size of 1000 makes the amount a rate per kB. The rate is replaced as a whole, and only
    // after AmountFromValue has accepted the input, so a rejected amount leaves the old rate in
    // force.
    payTxFee = CFeeRate(nAmount, 1000);
    return true;
}

// Resolves the address to a key ID, fetches that private key from the wallet and signs the
// message's hash with it. Each stage has its own error, so a caller can tell a malformed address
// from one without a key or one whose key the wallet lacks.
UniValue signmessage(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() != 2)
        throw std::runtime_error(
            "signmessage \"address\" \"message\"\n"
            "\nSign a message with the private key of an address" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. \"address\"         (string, required) The vestralon address to use for the private key.\n"
            "2. \"message\"         (string, required) The message to create a signature of.\n"
            "\nResult:\n"
            "\"signature\"          (string) The signature of the message encoded in base 64\n"
            "\nExamples:\n"
            "\nUnlock the wallet for 30 seconds\n" +
            HelpExampleCli("walletpassphrase", "\"mypassphrase\" 30") + "\nCreate the signature\n" +
            HelpExampleCli("signmessage", "\"address\" \"my message\"") + "\nVerify the signature\n" +
            HelpExampleCli("verifymessage", "\"address\" \"signature\" \"my message\"") + "\nAs json rpc\n" +
            HelpExampleRpc("signmessage", "\"address\", \"my message\""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    // Runs before the arguments are read, so a locked wallet is reported even when the address is
    // bad as well.
    EnsureWalletIsUnlocked();

    std::string strAddress = request.params[0].get_str();
    std::string strMessage = request.params[1].get_str();

    CKorvaneAddress addr(strAddress);
    if (!addr.IsValid()) throw JSONRPCError(RPC_ERR_TYPE, "Invalid address");

    CKeyID keyID;
    // A valid address need not stand for a single key; a script address, for instance, has no key
    // ID to sign with.
    if (!addr.GetKeyID(keyID)) throw JSONRPCError(RPC_ERR_TYPE, "Address does not refer to key");

    CKey key;
    if (!pwalletMain->GetKey(keyID, key)) throw JSONRPCError(RPC_ERR_WALLET, "Private key not available");

    std::vector<unsigned char> vchSig;
    // A compact signature lets the verifier recover the public key, which is why verifymessage
    // needs just the address, the signature and the message.
    if (!key.SignCompact(MessageHash(strMessage), vchSig))
        throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Sign failed");

    return EncodeBase64(vchSig.data(), vchSig.size());
}
