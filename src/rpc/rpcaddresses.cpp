// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Receiving and change addresses from the key pool, and accounts (the
// address book's names): getnewaddress, getrawchangeaddress,
// getaccountaddress, setaccount, getaccount, getaddressesbyaccount.

#include <rpc/rpcaddresses.h>

#include <rpc/rpcwallet.h>

#include <common/base58.h>
#include <node/validation.h>
#include <rpc/server.h>
#include <script/ismine.h>
#include <util/sync.h>
#include <wallet/wallet.h>

#include <stdexcept>

namespace {
// One text serves the three places that can find the pool empty, so clients see the same message
// from each of them.
const char* const KEYPOOL_RAN_OUT = "Error: Keypool ran out, please call keypoolrefill first";
}

// The wallet chooses between the account's present key and a new one; this function turns that
// public key into an address through its hash. Failure leaves as an exception, so callers can use
// the result directly. It takes no locks itself and relies on getaccountaddress and setaccount
// holding them.
CKorvaneAddress GetAccountAddress(const std::string& strAccount, bool bForceNew)
{
    CPubKey pubKey;
    if (!pwalletMain->GetAccountPubkey(pubKey, strAccount, bForceNew))
        throw JSONRPCError(RPC_ERR_KEYPOOL_RAN_OUT, KEYPOOL_RAN_OUT);
    return CKorvaneAddress(pubKey.GetID());
}

// Each successful call takes one key from the pool and files its address under the account, unlike
// getaccountaddress, which can return the same address again.
UniValue getnewaddress(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() > 1)
        throw std::runtime_error(
            "getnewaddress ( \"account\" )\n"
            "\nReturns a new Vestralon address for receiving payments.\n"
            "If 'account' is specified (DEPRECATED), it is added to the address book \n"
            "so payments received with the address will be credited to 'account'.\n"
            "\nArguments:\n"
            "1. \"account\"        (string, optional) DEPRECATED. The account name for the address to be linked to. If not provided, the default account \"\" is used. It can also be set to the empty string \"\" to represent the default account. The account does not need to exist, it will be created if there is no account by the given name.\n"
            "\nResult:\n"
            "\"address\"    (string) The new vestralon address\n"
            "\nExamples:\n" +
            HelpExampleCli("getnewaddress", "") + HelpExampleRpc("getnewaddress", ""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    std::string strAccount;
    // Indexing past the end of a UniValue array yields a null value, so an omitted argument and an
    // explicit null both leave the default account "". The name is parsed before a key is drawn,
    // so a bad one does not use up a key.
    if (!request.params[0].isNull()) strAccount = AccountFromValue(request.params[0]);

    // A locked wallet skips the refill and is served from what the pool still holds. The call
    // therefore works while locked until the keys run out, and then throws the error below.
    if (!pwalletMain->IsWalletLocked()) pwalletMain->TopUpKeyPool();

    CPubKey newKey;
    if (!pwalletMain->GetKeyFromPool(newKey)) throw JSONRPCError(RPC_ERR_KEYPOOL_RAN_OUT, KEYPOOL_RAN_OUT);
    CKeyID keyID = newKey.GetID();
    // This entry ties the address to the account: getaccount, getaddressesbyaccount and the
    // account balances all look names up in the address book. Without it the address would count
    // as belonging to "".
    pwalletMain->SetAddressBook(keyID, strAccount, "receive");
    return CKorvaneAddress(keyID).ToString();
}

// Unlike getnewaddress, this writes no address book entry, so getaccount answers "" for the
// address and getaddressesbyaccount does not list it.
UniValue getrawchangeaddress(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() > 1)
        throw std::runtime_error(
            "getrawchangeaddress\n"
            "\nReturns a new Vestralon address, for receiving change.\n"
            "This is for use with raw transactions, NOT normal use.\n"
            "\nResult:\n"
            "\"address\"    (string) The address\n"
            "\nExamples:\n" +
            HelpExampleCli("getrawchangeaddress", "") + HelpExampleRpc("getrawchangeaddress", ""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    // As in getnewaddress, the refill is tried only while unlocked, and a locked wallet uses up
    // the keys already in the pool.
    if (!pwalletMain->IsWalletLocked()) pwalletMain->TopUpKeyPool();

    CReserveKey reservekey(pwalletMain);
    CPubKey vchPubKey;
    if (!reservekey.GetReservedKey(vchPubKey)) throw JSONRPCError(RPC_ERR_KEYPOOL_RAN_OUT, KEYPOOL_RAN_OUT);
    // Keeping the key makes the reservation final. Without this call the key would go back to the
    // pool when reservekey is destroyed, and the address returned here could be handed out a
    // second time.
    reservekey.KeepKey();
    return CKorvaneAddress(vchPubKey.GetID()).ToString();
}

// bForceNew stays at its default of false, so repeated calls give the same address until it has
// received a payment. For an account without a key yet, the call creates one, so it can change the
// wallet.
UniValue getaccountaddress(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "getaccountaddress \"account\"\n"
            "\nDEPRECATED. Returns the current Vestralon address for receiving payments to this account.\n"
            "\nArguments:\n"
            "1. \"account\"       (string, required) The account name for the address. It can also be set to the empty string \"\" to represent the default account. The account does not need to exist, it will be created and a new address created  if there is no account by the given name.\n"
            "\nResult:\n"
            "\"address\"          (string) The account vestralon address\n"
            "\nExamples:\n" +
            HelpExampleCli("getaccountaddress", "") + HelpExampleCli("getaccountaddress", "\"\"") +
            HelpExampleCli("getaccountaddress", "\"myaccount\"") + HelpExampleRpc("getaccountaddress", "\"myaccount\""));

    // GetAccountAddress requires both of these locks to be held by its caller.
    LOCK2(cs_main, pwalletMain->cs_wallet);

    std::string strAccount = AccountFromValue(request.params[0]);
    return GetAccountAddress(strAccount).ToString();
}

// The order matters: the address is validated and checked for ownership, the old account is given
// a replacement if it needs one, and only then is the label overwritten.
UniValue setaccount(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() < 1 || request.params.size() > 2)
        throw std::runtime_error(
            "setaccount \"address\" \"account\"\n"
            "\nDEPRECATED. Sets the account associated with the given address.\n"
            "\nArguments:\n"
            "1. \"address\"         (string, required) The vestralon address to be associated with an account.\n"
            "2. \"account\"         (string, required) The account to assign the address to.\n"
            "\nExamples:\n" +
            HelpExampleCli("setaccount", "\"address\" \"tabby\"") +
            HelpExampleRpc("setaccount", "\"address\", \"tabby\""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    CKorvaneAddress address(request.params[0].get_str());
    if (!address.IsValid()) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid Vestralon address");

    std::string strAccount;
    // With the second argument left out, the address moves to the default account "".
    if (request.params.size() > 1) strAccount = AccountFromValue(request.params[1]);

    const CTxDestination dest = address.Get();
    // The result is tested without a mask, so a watch-only address passes as well as a spendable
    // one.
    if (!IsMine(*pwalletMain, dest)) throw std::runtime_error("setaccount can only be used with own address");

    auto it = pwalletMain->mapAddressBook.find(dest);
    if (it != pwalletMain->mapAddressBook.end()) {
        // The old account gets a fresh current address rather than keep
        // the one moving away from it.
        const std::string strOldAccount = it->second.name;
        // The inner call fetches the old account's current address and the second forces a new
        // one. If address A is current for "tabby" and moves to "akiko", the two match and "tabby"
        // gets a new key; if "tabby" is already on address B, nothing is forced. This must precede
        // SetAddressBook, which replaces the old name. If the pool is empty the exception leaves
        // before that call, so the address keeps its old label.
        if (address == GetAccountAddress(strOldAccount)) GetAccountAddress(strOldAccount, true);
    }
    // An own address that had no entry in the book skips the block above and is simply added here.
    pwalletMain->SetAddressBook(dest, strAccount, "receive");
    return NullUniValue;
}

// Ownership is not checked, so an address of someone else that is in the book returns its label
// too.
UniValue getaccount(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "getaccount \"address\"\n"
            "\nDEPRECATED. Returns the account associated with the given address.\n"
            "\nArguments:\n"
            "1. \"address\"         (string, required) The vestralon address for account lookup.\n"
            "\nResult:\n"
            "\"accountname\"        (string) the account address\n"
            "\nExamples:\n" +
            HelpExampleCli("getaccount", "\"address\"") + HelpExampleRpc("getaccount", "\"address\""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    CKorvaneAddress address(request.params[0].get_str());
    if (!address.IsValid()) throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Invalid Vestralon address");

    auto it = pwalletMain->mapAddressBook.find(address.Get());
    // The answer "" is ambiguous: it stands both for an entry labelled with the default account
    // and for a valid address that is not in the book.
    if (it != pwalletMain->mapAddressBook.end()) return it->second.name;
    return "";
}

// The whole address book is scanned, since it is keyed by destination and not by name. The filter
// is the name alone, so neither ownership nor the purpose of an entry matters.
UniValue getaddressesbyaccount(const JSONRPCRequest& request)
{
    if (!EnsureWalletIsAvailable(request.fHelp)) return NullUniValue;

    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "getaddressesbyaccount \"account\"\n"
            "\nDEPRECATED. Returns the list of addresses for the given account.\n"
            "\nArguments:\n"
            "1. \"account\"        (string, required) The account name.\n"
            "\nResult:\n"
            "[                     (json array of string)\n"
            "  \"address\"         (string) a vestralon address associated with the given account\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("getaddressesbyaccount", "\"tabby\"") + HelpExampleRpc("getaddressesbyaccount", "\"tabby\""));

    LOCK2(cs_main, pwalletMain->cs_wallet);

    std::string strAccount = AccountFromValue(request.params[0]);

    // An account name that no entry carries yields an empty array, not an error.
    UniValue ret(UniValue::VARR);
    for (const auto& item : pwalletMain->mapAddressBook) {
        if (item.second.name == strAccount) ret.push_back(CKorvaneAddress(item.first).ToString());
    }
    return ret;
}
