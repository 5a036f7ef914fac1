// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_TXOUTSET_H
#define VESTRALON_RPC_TXOUTSET_H

// The unspent-output set as the commands gettxout and gettxoutsetinfo
// (declared in rpc/blockchain.h) report it.

#include <util/amount.h>
#include <util/uint256.h>

#include <cstdint>

class CCoinsView;

// What one scan of a coins view found.
struct CCoinsStats {
    int nHeight = 0;                 // height of the view's best block (0 when unknown)
    uint256 hashBlock;               // the view's best block
    uint64_t nTransactions = 0;      // records with at least one unspent output
    uint64_t nTransactionOutputs = 0; // unspent outputs
    uint64_t nSerializedSize = 0;    // per record 32 + its stored value size
    uint256 hashSerialized;          // digest of the contents (below)
    CAmount nTotalAmount = 0;        // sum of the unspent values
};

// Walks every record of view's cursor, in the database's key order, into
// stats. The digest is double SHA-256 over: the best block id, then per
// record its txid, for each unspent output i VarInt(i + 1) and the output
// (8-byte value, script with its length), and a closing VarInt 0. False,
// with a logged error, when a record cannot be read. Takes cs_main only to
// look up the best block's height; holds no lock while it scans.
bool GetUTXOStats(CCoinsView* view, CCoinsStats& stats);

#endif // VESTRALON_RPC_TXOUTSET_H
