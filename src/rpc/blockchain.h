// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_BLOCKCHAIN_H
#define VESTRALON_RPC_BLOCKCHAIN_H

// The handlers of the block-chain command table (registered by
// RegisterBlockchainRPCCommands, rpc/register.h). Each takes one request and
// returns one JSON value, or throws: a JSONRPCError object, or a
// std::runtime_error whose text is the help text (help flag set, or an
// argument count outside the command's bounds).
//
// Every handler here takes cs_main itself; callers hold no lock.

#include <univalue.h>

class JSONRPCRequest;
class uint256;

// rpc/blockchain.cpp: chain queries and chain tips.
UniValue getblockchaininfo(const JSONRPCRequest& request);
UniValue getbestblockhash(const JSONRPCRequest& request);
UniValue getblockcount(const JSONRPCRequest& request);
UniValue getblock(const JSONRPCRequest& request);
UniValue getblockhash(const JSONRPCRequest& request);
UniValue getblockheader(const JSONRPCRequest& request);
UniValue getchaintips(const JSONRPCRequest& request);
UniValue getdifficulty(const JSONRPCRequest& request);

// rpc/txoutset.cpp: the unspent-output set.
UniValue gettxout(const JSONRPCRequest& request);
UniValue gettxoutsetinfo(const JSONRPCRequest& request);

// The pool rows' handlers are declared in rpc/mempool.h, the verification,
// pruning, steering and tip-waiting ones in rpc/chainmaint.h.

// The block-chain handlers read hash arguments leniently: uint256::SetHex
// of the string (leading blanks and "0x" skipped, the run of hex digits
// right-aligned), so a malformed id is simply not found. A non-string
// throws the JSON library's "JSON value is not a string as expected".
uint256 ParseHashLenient(const UniValue& v);

#endif // VESTRALON_RPC_BLOCKCHAIN_H
