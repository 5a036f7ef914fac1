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
#include <vector>

class CBlockHeader;

/** Whether the header's scrypt hash meets its nBits under params: the answer
 * of CheckProofOfWork(header.GetPoWHash(), header.nBits, params), computed
 * only when the header is not already in the record. A passing header is
 * added to it. */
bool CheckHeaderProofOfWork(const CBlockHeader& header, const Consensus::Params& params);

/** Checks the headers' proof of work on nThreads threads (the caller's one
 * of them) and adds those that pass to the record, so that the one-by-one
 * checks a caller makes next find them there. The threads take the headers
 * in order and all stop at the first that fails, so a batch that is bad
 * from its start costs about nThreads hashes, not one per header. Nothing
 * is answered here: the answers stay those of CheckHeaderProofOfWork. With
 * nThreads below 2 it does nothing. */
void CheckHeadersProofOfWorkAhead(const std::vector<const CBlockHeader*>& headers, const Consensus::Params& params,
                                  int nThreads);

/** Empties the record (benchmarks that measure cold checks, tests). */
void ClearProofOfWorkRecord();

/** Headers now in the record. */
size_t ProofOfWorkRecordSize();

/** The most headers the record holds at once. */
size_t ProofOfWorkRecordCapacity();

#endif // VESTRALON_POWRECORD_H
