// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_RPCWALLET_H
#define VESTRALON_WALLET_RPCWALLET_H

// The wallet's command table and the guards every wallet command applies.
// A wallet command works on pwalletMain and, in this order: calls
// EnsureWalletIsAvailable(request.fHelp) (returning null for a help request
// without a wallet), makes the help-or-arity check, takes cs_main and then
// pwalletMain->cs_wallet, reads its arguments (AccountFromValue for account
// names, EnsureWalletIsUnlocked before it uses a private key), works and
// returns. RegisterWalletRPCCommands is declared in rpc/register.h.

#include <string>

#include <univalue.h>

class JSONRPCRequest;

// True when a wallet is loaded. Without one: false when avoidException is
// set, else throws error -32601 "Method not found (disabled)".
bool EnsureWalletIsAvailable(bool avoidException);

// Throws error -13 "Error: Please enter the wallet passphrase with
// walletpassphrase first." when the wallet is encrypted and locked. Only
// while a wallet is loaded. Takes the key store's lock for the test.
void EnsureWalletIsUnlocked();

// "\nRequires wallet passphrase to be set with walletpassphrase call." for
// a loaded, encrypted wallet (locked or not); otherwise "".
std::string HelpRequiringPassphrase();

// The account name of a JSON string ("" is the default account). A
// non-string throws the JSON library's "JSON value is not a string as
// expected"; "*" throws error -11 "Invalid account name".
std::string AccountFromValue(const UniValue& value);

// The handlers of the table, in table order (wallet/rpcwallet.cpp unless
// marked rpcdump, which is wallet/rpcdump.cpp).
UniValue fundrawtransaction(const JSONRPCRequest& request);
UniValue resendwallettransactions(const JSONRPCRequest& request);
UniValue abandontransaction(const JSONRPCRequest& request);
UniValue addmultisigaddress(const JSONRPCRequest& request);
UniValue addwitnessaddress(const JSONRPCRequest& request);
UniValue backupwallet(const JSONRPCRequest& request);
UniValue bumpfee(const JSONRPCRequest& request);
UniValue dumpprivkey(const JSONRPCRequest& request);      // rpcdump
UniValue dumpwallet(const JSONRPCRequest& request);       // rpcdump
UniValue encryptwallet(const JSONRPCRequest& request);
UniValue getaccountaddress(const JSONRPCRequest& request);
UniValue getaccount(const JSONRPCRequest& request);
UniValue getaddressesbyaccount(const JSONRPCRequest& request);
UniValue getbalance(const JSONRPCRequest& request);
UniValue getnewaddress(const JSONRPCRequest& request);
UniValue getrawchangeaddress(const JSONRPCRequest& request);
UniValue getreceivedbyaccount(const JSONRPCRequest& request);
UniValue getreceivedbyaddress(const JSONRPCRequest& request);
UniValue gettransaction(const JSONRPCRequest& request);
UniValue getunconfirmedbalance(const JSONRPCRequest& request);
UniValue getwalletinfo(const JSONRPCRequest& request);
UniValue importmulti(const JSONRPCRequest& request);      // rpcdump
UniValue importprivkey(const JSONRPCRequest& request);    // rpcdump
UniValue importwallet(const JSONRPCRequest& request);     // rpcdump
UniValue importaddress(const JSONRPCRequest& request);    // rpcdump
UniValue importprunedfunds(const JSONRPCRequest& request); // rpcdump
UniValue importpubkey(const JSONRPCRequest& request);     // rpcdump
UniValue keypoolrefill(const JSONRPCRequest& request);
UniValue listaccounts(const JSONRPCRequest& request);
UniValue listaddressgroupings(const JSONRPCRequest& request);
UniValue listlockunspent(const JSONRPCRequest& request);
UniValue listreceivedbyaccount(const JSONRPCRequest& request);
UniValue listreceivedbyaddress(const JSONRPCRequest& request);
UniValue listsinceblock(const JSONRPCRequest& request);
UniValue listtransactions(const JSONRPCRequest& request);
UniValue listunspent(const JSONRPCRequest& request);
UniValue lockunspent(const JSONRPCRequest& request);
UniValue movecmd(const JSONRPCRequest& request);
UniValue sendfrom(const JSONRPCRequest& request);
UniValue sendmany(const JSONRPCRequest& request);
UniValue sendtoaddress(const JSONRPCRequest& request);
UniValue setaccount(const JSONRPCRequest& request);
UniValue settxfee(const JSONRPCRequest& request);
UniValue signmessage(const JSONRPCRequest& request);
UniValue walletlock(const JSONRPCRequest& request);
UniValue walletpassphrasechange(const JSONRPCRequest& request);
UniValue walletpassphrase(const JSONRPCRequest& request);
UniValue removeprunedfunds(const JSONRPCRequest& request); // rpcdump

#endif // VESTRALON_WALLET_RPCWALLET_H
