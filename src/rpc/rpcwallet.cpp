// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet command table and the guards shared by the wallet commands.
// The commands themselves are added beside the table as they are built.

#include <rpc/rpcwallet.h>

#include <rpc/register.h>
#include <rpc/server.h>
#include <util/args.h>
#include <wallet/wallet.h>

// Guard that the wallet commands call before anything touches pwalletMain. It has three outcomes:
// true with a wallet, an exception without one, or false without one when avoidException is set.
// Commands pass request.fHelp and return null on false, so asking for help without a wallet does
// not end in an error, while a real call does.
bool EnsureWalletIsAvailable(bool avoidException)
{
    if (pwalletMain) return true;
    // Uses the method-not-found code, so to a client a command without its wallet looks like one
    // that does not exist.
    if (!avoidException) throw JSONRPCError(RPC_ERR_METHOD_NOT_FOUND, "Method not found (disabled)");
    return false;
}

// Dereferences pwalletMain without a test, so EnsureWalletIsAvailable must have returned true
// first. The answer holds only as long as the wallet cannot be locked again, which is why the send
// commands call this with cs_wallet held and keep the lock until the transaction is committed.
void EnsureWalletIsUnlocked()
{
    if (pwalletMain->IsWalletLocked())
        throw JSONRPCError(RPC_ERR_UNLOCK_NEEDED,
                           "Error: Please enter the wallet passphrase with walletpassphrase first.");
}

// Supplies a sentence that commands splice into their help text. It starts with a line break but
// does not end with one, so the surrounding text has to continue with its own, as sendfrom does
// with the "\n" that follows the call.
std::string HelpRequiringPassphrase()
{
    // The pointer is tested first, so the help text can be built without a wallet. The sentence
    // depends on encryption, not on the present lock state: an encrypted wallet that happens to be
    // unlocked still shows it, and an unencrypted one gives an empty string.
    return pwalletMain && pwalletMain->IsEncrypted()
               ? "\nRequires wallet passphrase to be set with walletpassphrase call."
               : "";
}

// Reads an account name from a command argument. A value that is not a string makes get_str throw,
// so null is refused and does not turn into the default account.
std::string AccountFromValue(const UniValue& value)
{
    std::string strAccount = value.get_str();
    // "*" is the one name refused, and only as the whole string: "*" throws, while "a*" passes.
    // The empty string passes too, and the send commands use it for the default account.
    if (strAccount == "*") throw JSONRPCError(RPC_ERR_INVALID_ACCOUNT_NAME, "Invalid account name");
    return strAccount;
}

// Rows in their fixed order; a row is filled in as its handler is built. A
// vector rather than an array, so the table may be empty meanwhile; it is
// never resized, so the row addresses the RPC table keeps stay valid.
// clang-format off
static const std::vector<CRPCCommand> commands =
{ //  category              name                        actor (function)           okSafeMode argNames
  //  --------------------- --------------------------  -------------------------  ---------- ----------
    { "rawtransactions",    "fundrawtransaction",       &fundrawtransaction,       false, {"hexstring","options"} },
    { "hidden",             "resendwallettransactions", &resendwallettransactions, true,  {} },
    { "wallet",             "abandontransaction",       &abandontransaction,       false, {"txid"} },
    { "wallet",             "addmultisigaddress",       &addmultisigaddress,       true,  {"nrequired","keys","account"} },
    { "wallet",             "addwitnessaddress",        &addwitnessaddress,        true,  {"address"} },
    { "wallet",             "backupwallet",             &backupwallet,             true,  {"destination"} },
    { "wallet",             "bumpfee",                  &bumpfee,                  true,  {"txid", "options"} },
    { "wallet",             "dumpprivkey",              &dumpprivkey,              true,  {"address"} },
    { "wallet",             "dumpwallet",               &dumpwallet,               true,  {"filename"} },
    { "wallet",             "encryptwallet",            &encryptwallet,            true,  {"passphrase"} },
    { "wallet",             "getaccountaddress",        &getaccountaddress,        true,  {"account"} },
    { "wallet",             "getaccount",               &getaccount,               true,  {"address"} },
    { "wallet",             "getaddressesbyaccount",    &getaddressesbyaccount,    true,  {"account"} },
    { "wallet",             "getbalance",               &getbalance,               false, {"account","minconf","include_watchonly"} },
    { "wallet",             "getnewaddress",            &getnewaddress,            true,  {"account"} },
    { "wallet",             "getrawchangeaddress",      &getrawchangeaddress,      true,  {} },
    { "wallet",             "getreceivedbyaccount",     &getreceivedbyaccount,     false, {"account","minconf"} },
    { "wallet",             "getreceivedbyaddress",     &getreceivedbyaddress,     false, {"address","minconf"} },
    { "wallet",             "gettransaction",           &gettransaction,           false, {"txid","include_watchonly"} },
    { "wallet",             "getunconfirmedbalance",    &getunconfirmedbalance,    false, {} },
    { "wallet",             "getwalletinfo",            &getwalletinfo,            false, {} },
    { "wallet",             "importmulti",              &importmulti,              true,  {"requests","options"} },
    { "wallet",             "importprivkey",            &importprivkey,            true,  {"privkey","label","rescan"} },
    { "wallet",             "importwallet",             &importwallet,             true,  {"filename"} },
    { "wallet",             "importaddress",            &importaddress,            true,  {"address","label","rescan","p2sh"} },
    { "wallet",             "importprunedfunds",        &importprunedfunds,        true,  {"rawtransaction","txoutproof"} },
    { "wallet",             "importpubkey",             &importpubkey,             true,  {"pubkey","label","rescan"} },
    { "wallet",             "keypoolrefill",            &keypoolrefill,            true,  {"newsize"} },
    { "wallet",             "listaccounts",             &listaccounts,             false, {"minconf","include_watchonly"} },
    { "wallet",             "listaddressgroupings",     &listaddressgroupings,     false, {} },
    { "wallet",             "listlockunspent",          &listlockunspent,          false, {} },
    { "wallet",             "listreceivedbyaccount",    &listreceivedbyaccount,    false, {"minconf","include_empty","include_watchonly"} },
    { "wallet",             "listreceivedbyaddress",    &listreceivedbyaddress,    false, {"minconf","include_empty","include_watchonly"} },
    { "wallet",             "listsinceblock",           &listsinceblock,           false, {"blockhash","target_confirmations","include_watchonly"} },
    { "wallet",             "listtransactions",         &listtransactions,         false, {"account","count","skip","include_watchonly"} },
    { "wallet",             "listunspent",              &listunspent,              false, {"minconf","maxconf","addresses","include_unsafe"} },
    { "wallet",             "lockunspent",              &lockunspent,              true,  {"unlock","transactions"} },
    { "wallet",             "move",                     &movecmd,                  false, {"fromaccount","toaccount","amount","minconf","comment"} },
    { "wallet",             "sendfrom",                 &sendfrom,                 false, {"fromaccount","toaddress","amount","minconf","comment","comment_to"} },
    { "wallet",             "sendmany",                 &sendmany,                 false, {"fromaccount","amounts","minconf","comment","subtractfeefrom"} },
    { "wallet",             "sendtoaddress",            &sendtoaddress,            false, {"address","amount","comment","comment_to","subtractfeefromamount"} },
    { "wallet",             "setaccount",               &setaccount,               true,  {"address","account"} },
    { "wallet",             "settxfee",                 &settxfee,                 true,  {"amount"} },
    { "wallet",             "signmessage",              &signmessage,              true,  {"address","message"} },
    { "wallet",             "walletlock",               &walletlock,               true,  {} },
    { "wallet",             "walletpassphrasechange",   &walletpassphrasechange,   true,  {"oldpassphrase","newpassphrase"} },
    { "wallet",             "walletpassphrase",         &walletpassphrase,         true,  {"passphrase","timeout"} },
    { "wallet",             "removeprunedfunds",        &removeprunedfunds,        true,  {"txid"} },
};
// clang-format on

void RegisterWalletRPCCommands(CRPCTable& t)
{
    // With -disablewallet no row reaches the table, so the RPC server does not learn of these
    // commands at all, and the guard above is not even asked. The command line has to be parsed
    // before this runs; otherwise the default false applies and the rows are added.
    if (GetBoolArg("-disablewallet", false)) return;
    // The loop variable must stay a reference. The table is given the address of the row itself,
    // and a copy made for each pass would be gone by the next one, leaving a dangling pointer. The
    // rows are static, so their addresses last as long as the program runs. The key is the row's
    // name string, not the handler's: the function movecmd is registered as "move".
    for (const CRPCCommand& command : commands) t.appendCommand(command.name, &command);
}
