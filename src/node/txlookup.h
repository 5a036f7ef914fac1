// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TXLOOKUP_H
#define VESTRALON_TXLOOKUP_H

// Finding a transaction by its id, for the raw-transaction and proof
// commands and for REST: in the memory pool, through the transaction index,
// or (when the caller allows a slow search) in the block that the coins
// database names for it.

#include <primitives/transaction.h>

class uint256;
namespace Consensus {
struct Params;
}

// Looks the transaction `hash` up, in this order: the memory pool; with
// -txindex, the transaction index of the block-tree database (the record
// names the block file, the block's offset and the transaction's offset
// behind the 80-byte header); with fAllowSlow, the active-chain block at the
// height the coins database records for the transaction, scanned in order.
// True with txOut set when found; hashBlock is set to the containing block's
// id when the transaction came from a block and left unchanged when it came
// from the pool. False when not found or when reading failed (logged through
// error(): "GetTransaction: OpenBlockFile failed", "GetTransaction:
// Deserialize or I/O error - ...", "GetTransaction: txid mismatch");
// neither output is changed then. A failing database read ends in the
// fatal-error path (AbortNode) and gives false. Takes cs_main for the whole
// lookup, file reads included.
bool GetTransaction(const uint256& hash, SharedTransaction& txOut, const Consensus::Params& consensusParams,
                    uint256& hashBlock, bool fAllowSlow = false);

#endif // VESTRALON_TXLOOKUP_H
