// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_MINING_H
#define VESTRALON_RPC_MINING_H

// The mining command table (rpc/mining.cpp) and the handlers and helpers its
// files share: the block template (rpc/blocktemplate.cpp), block submission
// (rpc/submitblock.cpp), the mining status, prioritisation and fee-estimate
// commands (rpc/mining.cpp); RegisterMiningRPCCommands is declared in
// rpc/register.h. Every handler takes the locks it needs itself (cs_main,
// then the pool's lock) and throws its help text on a help request or a
// wrong argument count.

#include <univalue.h>

class CValidationState;
class JSONRPCRequest;

// Estimated network hashes per second over the lookup blocks ending at
// height (negative or at or above the tip's height: the tip); a lookup of
// 0 or less means the blocks since the last retarget boundary. The integer
// 0 when there is no estimate (no chain, the end block is genesis, or all
// block times are equal). Caller holds cs_main.
UniValue GetNetworkHashPS(int lookup, int height);

// The reply value for a validation verdict: null when valid, the reject
// reason (or "rejected" when it is empty) when invalid, "valid?" otherwise.
// Throws RPC_ERR_TRANSACTION_ERROR with the reject reason when the state
// records an internal error.
UniValue QEP22ValidationResult(const CValidationState& state);

UniValue getnetworkhashps(const JSONRPCRequest& request);
UniValue getmininginfo(const JSONRPCRequest& request);
UniValue prioritisetransaction(const JSONRPCRequest& request);
UniValue getblocktemplate(const JSONRPCRequest& request);
UniValue submitblock(const JSONRPCRequest& request);
UniValue estimatefee(const JSONRPCRequest& request);
UniValue estimatepriority(const JSONRPCRequest& request);
UniValue estimatesmartfee(const JSONRPCRequest& request);
UniValue estimatesmartpriority(const JSONRPCRequest& request);

#endif // VESTRALON_RPC_MINING_H
