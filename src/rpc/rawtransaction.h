// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_RAWTRANSACTION_H
#define VESTRALON_RPC_RAWTRANSACTION_H

// The handlers of the raw-transaction table that live in files of their own
// beside rawtransaction.cpp, which holds the table. Each is a command
// function of the usual shape (help text thrown as std::runtime_error,
// failures as JSONRPCError objects); none changes node state.

#include <univalue.h>

#include <set>
#include <string>

class CKorvaneAddress;
class CScript;
class JSONRPCRequest;

// The output script of the address text name_ among a command's recipients
// (createrawtransaction, sendmany), adding the address to setAddress.
// Throws RPC_ERR_INVALID_ADDRESS_OR_KEY "Invalid Vestralon address: NAME"
// for text that is no address and RPC_ERR_INVALID_PARAMETER "Invalid
// parameter, duplicated address: NAME" for one already in setAddress.
CScript RecipientScript(const std::string& name_, std::set<CKorvaneAddress>& setAddress);

// rawsign.cpp: signs, merges and checks the inputs of a serialized
// transaction with given keys or the loaded wallet's. Takes cs_main, then
// the wallet's lock when a wallet is loaded, and the memory pool's lock
// while it fetches the spent outputs.
UniValue signrawtransaction(const JSONRPCRequest& request);

// txoutproof.cpp: builds a merkle-block proof that transactions are in a
// block, and checks one against the active chain. Both take cs_main.
UniValue gettxoutproof(const JSONRPCRequest& request);
UniValue verifytxoutproof(const JSONRPCRequest& request);

#endif // VESTRALON_RPC_RAWTRANSACTION_H
