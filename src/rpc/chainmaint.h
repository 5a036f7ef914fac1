// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_CHAINMAINT_H
#define VESTRALON_RPC_CHAINMAINT_H

// Block-chain commands that act on the chain state, and the tip-waiting
// commands (rpc/chainmaint.cpp); their rows are in the block-chain table.
//
// verifychain and pruneblockchain hold cs_main for their whole run; the
// steering commands hold it only for the lookup and marking and activate
// the chain without it. The waiting commands hold only cs_blockchange, and
// only between wake-ups; each occupies its thread until the awaited tip,
// the timeout or the RPC server's stop.

#include <univalue.h>

class JSONRPCRequest;

UniValue pruneblockchain(const JSONRPCRequest& request);
UniValue verifychain(const JSONRPCRequest& request);
UniValue preciousblock(const JSONRPCRequest& request);
UniValue invalidateblock(const JSONRPCRequest& request);
UniValue reconsiderblock(const JSONRPCRequest& request);
UniValue waitfornewblock(const JSONRPCRequest& request);
UniValue waitforblock(const JSONRPCRequest& request);
UniValue waitforblockheight(const JSONRPCRequest& request);

#endif // VESTRALON_RPC_CHAINMAINT_H
