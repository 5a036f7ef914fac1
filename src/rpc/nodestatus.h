// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_NODESTATUS_H
#define VESTRALON_RPC_NODESTATUS_H

// The node status and test utility commands of the utility table
// (rpc/misc.cpp registers them).

#include <univalue.h>

class JSONRPCRequest;

// A summary of node and wallet state. Takes cs_main, then the wallet's
// cs_wallet when a wallet is loaded.
UniValue getinfo(const JSONRPCRequest& request);
// The locked-memory pool's usage under "locked".
UniValue getmemoryinfo(const JSONRPCRequest& request);
// Fixes GetTime() to the argument (0: the system clock again); regression
// test network only.
UniValue setmocktime(const JSONRPCRequest& request);
// The parameter array unchanged (the echo and echojson rows).
UniValue echo(const JSONRPCRequest& request);

#endif // VESTRALON_RPC_NODESTATUS_H
