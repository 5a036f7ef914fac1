// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_BLOCKJSON_H
#define VESTRALON_RPC_BLOCKJSON_H

// The JSON shapes of blocks, headers and transactions shared by the
// block-chain, raw-transaction and REST replies. Key order is part of the
// contract (clients read the replies as ordered objects).
//
// Locks: every function that takes a block-index entry and no
// BlockChainFacts, and TxToJSON when given a non-null block hash, reads
// chainActive and mapBlockIndex, so the caller holds cs_main for the whole
// call. The forms given BlockChainFacts read only the entry's header fields,
// its predecessors and its chain work, which never change once the entry is
// in mapBlockIndex, and need no lock. ScriptPubKeyToJSON needs none.

#include <util/uint256.h>

#include <univalue.h>

class CBlock;
class CBlockIndex;
class CScript;
class CTransaction;

// The difficulty of a compact target: 65535 / mantissa, scaled by 256 per
// step of the exponent away from 29 (0x1d00ffff gives 1.0).
double GetDifficultyFromBits(unsigned int nBits);

// The difficulty of blockindex's target; with no entry the active tip's,
// and 1.0 when the chain is empty too.
double GetDifficulty(const CBlockIndex* blockindex = nullptr);

// Confirmations of an entry: tip height - height + 1 when it is on the
// active chain, otherwise -1.
int ComputeConfirmations(const CBlockIndex* blockindex);

// The median of the header times of the entry and up to ten predecessors
// (the upper one of an even count).
int64_t MedianTimeOf(const CBlockIndex* blockindex);

// What the object forms of a block or header read from the active chain,
// taken at one moment so that the object can be built after cs_main is
// released: the answer is then the one the chain gave at that moment.
struct BlockChainFacts {
    int confirmations = -1; // ComputeConfirmations
    uint256 hashNext;       // the next block on the active chain; null: none
};

// The facts of blockindex now. Caller holds cs_main.
BlockChainFacts GetBlockChainFacts(const CBlockIndex* blockindex);

// "hash", "confirmations", "height", "version", "versionHex", "merkleroot",
// "time", "mediantime", "nonce", "bits", "difficulty", "chainwork", then
// "previousblockhash" when there is a predecessor and "nextblockhash" when
// the entry is on the active chain below its tip.
UniValue blockheaderToJSON(const CBlockIndex* blockindex);
UniValue blockheaderToJSON(const CBlockIndex* blockindex, const BlockChainFacts& facts);

// The block read for blockindex: the header keys with "strippedsize",
// "size", "weight" after "confirmations" and "tx" after "merkleroot"; "tx"
// lists the transaction ids, or with txDetails one TxToJSON object each
// (without block keys).
UniValue blockToJSON(const CBlock& block, const CBlockIndex* blockindex, bool txDetails = false);
UniValue blockToJSON(const CBlock& block, const CBlockIndex* blockindex, const BlockChainFacts& facts,
                     bool txDetails = false);

// Appends "txid", "hash", "size", "vsize", "version", "locktime", "vin",
// "vout" to entry, then, for a non-null hashBlock, "blockhash" and, when the
// block is known, "confirmations" (0 off the active chain) and on the
// active chain "time" and "blocktime". Inputs carry "txinwitness" (empty for
// an input without witness) whenever any input has witness data.
void TxToJSON(const CTransaction& tx, const uint256 hashBlock, UniValue& entry);

// Appends "asm", "hex" (when fIncludeHex), "reqSigs", "type", "addresses"
// ("type" alone for scripts without standard destinations) to out; script
// ids are written under the second script-address prefix.
void ScriptPubKeyToJSON(const CScript& scriptPubKey, UniValue& out, bool fIncludeHex);

#endif // VESTRALON_RPC_BLOCKJSON_H
