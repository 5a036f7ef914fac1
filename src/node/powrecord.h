// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_POWRECORD_H
#define VESTRALON_POWRECORD_H

// The proof-of-work check of a header, made once per header and process.
//
// A header's scrypt hash is by far the most expensive thing about it, and
// the same header is checked several times: on arrival, in the full block
// check, and again each time its block is read back from a block file. The
// record keeps the ids (double SHA-256) of headers whose scrypt hash has been
// found to meet their own nBits, so that later checks of the same header
// cost one double SHA-256 and a lookup. The id covers all 80 header bytes,
// nBits included, so an id in the record stands for exactly one header and
// one answer. Only passing headers are kept: filling the record takes real
// work, and a failing header is refused at once anyway.
//
// The record is bounded (a fixed table; old entries give way to new ones),
// process-wide and safe to use from any thread. An answer taken from it is
// always the answer of CheckProofOfWork(header.GetPoWHash(), header.nBits,
// params); the record belongs to one proof-of-work limit and starts afresh
// when it is asked under another one.

#include <consensus/params.h>

#include <cstddef>

class CBlockHeader;

/** Whether the header's scrypt hash meets its nBits under params: the answer
 * of CheckProofOfWork(header.GetPoWHash(), header.nBits, params), computed
 * only when the header is not already in the record. A passing header is
 * added to it. */
bool CheckHeaderProofOfWork(const CBlockHeader& header, const Consensus::Params& params);

/** Empties the record (benchmarks that measure cold checks, tests). */
void ClearProofOfWorkRecord();

/** Headers now in the record. */
size_t ProofOfWorkRecordSize();

/** The most headers the record holds at once. */
size_t ProofOfWorkRecordCapacity();

#endif // VESTRALON_POWRECORD_H
