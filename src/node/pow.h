// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_POW_H
#define VESTRALON_POW_H

// Proof of work and difficulty: the compact target the next block must
// carry, and whether a proof-of-work hash meets a target. The proof-of-work
// hash is the scrypt hash of the 80 header bytes (CBlockHeader::GetPoWHash),
// never the block id; callers compute it and pass it in.
//
// Pure functions of their arguments and of the index entries reachable from
// pindexLast; callers hold cs_main while entries may change.

#include <consensus/params.h>

#include <cstdint>

class CBlockHeader;
class CBlockIndex;
class uint256;

/** The compact target required of the block after pindexLast (null: the
 * genesis block). Only pblock's nTime is read, and only on networks that
 * allow minimum-difficulty blocks. */
unsigned int GetNextWorkRequired(const CBlockIndex* pindexLast, const CBlockHeader* pblock,
                                 const Consensus::Params& params);

/** The compact target at a retarget boundary, from the window that ends at
 * pindexLast and began at nFirstBlockTime. */
unsigned int CalculateNextWorkRequired(const CBlockIndex* pindexLast, int64_t nFirstBlockTime,
                                       const Consensus::Params& params);

/** Whether `hash` (the scrypt proof-of-work hash) satisfies nBits: false for
 * a zero, negative, overflowing or too easy target. */
bool CheckProofOfWork(const uint256& hash, unsigned int nBits, const Consensus::Params& params);

#endif // VESTRALON_POW_H
