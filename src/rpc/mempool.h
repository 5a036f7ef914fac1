// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_MEMPOOL_H
#define VESTRALON_RPC_MEMPOOL_H

// The memory pool as JSON, for the pool commands of the block-chain table
// and the REST pool endpoints. Entry objects carry "size", "fee",
// "modifiedfee", "time", "height", "startingpriority", "currentpriority",
// the descendant and ancestor counts, sizes and fees (those fees in
// dorniels, the other two in VT) and "depends", in that order.
//
// Locks: the pool's own lock, taken inside (recursive, so callers may hold
// it). None takes cs_main: "currentpriority" reads the tip height that
// validation publishes under csBestBlock (bestblock.h).

#include <string>

#include <univalue.h>

class CTxMemPoolEntry;
class JSONRPCRequest;

// Appends the entry object's keys to info. The caller holds the pool's lock.
void entryToJSON(UniValue& info, const CTxMemPoolEntry& e);

// Verbose: an object from each pool txid to its entry object, in the pool's
// own order, built under one hold of the pool's lock. Otherwise the array of
// txids in queryHashes order.
UniValue mempoolToJSON(bool fVerbose = false);

// "size", "bytes", "usage", "maxmempool" (bytes) and "mempoolminfee" (VT
// per 1000 bytes at the pool's rolling minimum for that size).
UniValue mempoolInfoToJSON();

// The help text lines describing one entry object (units filled in).
std::string EntryDescriptionString();

// The commands of the block-chain table built on the above.
UniValue getrawmempool(const JSONRPCRequest& request);
UniValue getmempoolancestors(const JSONRPCRequest& request);
UniValue getmempooldescendants(const JSONRPCRequest& request);
UniValue getmempoolentry(const JSONRPCRequest& request);
UniValue getmempoolinfo(const JSONRPCRequest& request);

#endif // VESTRALON_RPC_MEMPOOL_H
