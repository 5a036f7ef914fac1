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
#include <primitives/block.h>
#include <util/uint256.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

/** Whether the header's scrypt hash meets its nBits under params: the answer
 * of CheckProofOfWork(header.GetPoWHash(), header.nBits, params), computed
 * only when the header is not already in the record. A passing header is
 * added to it. */
bool CheckHeaderProofOfWork(const CBlockHeader& header, const Consensus::Params& params);

/** The same for a caller that has the header's id (header.GetHash()) at
 * hand already, which saves hashing the header again. id must be that
 * header's id: the record keeps it as the id of a passing header. */
bool CheckHeaderProofOfWork(const CBlockHeader& header, const uint256& id, const Consensus::Params& params);

/** Checks the headers' proof of work on nThreads threads (the caller's one
 * of them) and adds those that pass to the record, so that the one-by-one
 * checks a caller makes next find them there. The threads take the headers
 * in order and all stop at the first that fails, so a batch that is bad
 * from its start costs about nThreads hashes, not one per header. Nothing
 * is answered here: the answers stay those of CheckHeaderProofOfWork. With
 * nThreads below 2 it does nothing. */
void CheckHeadersProofOfWorkAhead(const std::vector<const CBlockHeader*>& headers, const Consensus::Params& params,
                                  int nThreads);

/** Checks of headers' proof of work on long-lived background threads, for
 * headers whose checks a caller is going to make a little later: a peer's
 * header batches still waiting in its message queue, the blocks a peer has
 * asked for and is served one by one. The helpers only fill the record, so
 * nothing depends on them: a check made before its helper got to the header
 * simply hashes it itself, and the answers stay those of
 * CheckHeaderProofOfWork. The helpers take the headers of a batch in order
 * and a batch ends at its first failing header. The work waiting is bounded
 * (MAX_QUEUED headers); a batch beyond the bound is dropped. */
class CProofOfWorkWarmer
{
public:
    static const size_t MAX_QUEUED = 20000;

    CProofOfWorkWarmer() = default;
    ~CProofOfWorkWarmer() { Stop(); }
    CProofOfWorkWarmer(const CProofOfWorkWarmer&) = delete;
    CProofOfWorkWarmer& operator=(const CProofOfWorkWarmer&) = delete;

    /** Starts nThreads helpers (none below 1); a running warmer is stopped
     * first. */
    void Start(int nThreads);
    /** Drops the batches waiting, lets each helper finish its header and
     * waits for the helpers. */
    void Stop();
    /** Queues the headers for checking under params; false (nothing queued)
     * when no helper runs, the batch is empty or the bound would be
     * passed. */
    bool Add(std::vector<CBlockHeader> headers, const Consensus::Params& params);
    /** Whether helpers run (Add may take work). */
    bool Running();
    /** Waits until nothing is queued or being checked. */
    void WaitIdle();

private:
    struct Batch {
        std::vector<CBlockHeader> headers;
        Consensus::Params params;
        size_t nNext = 0;
        size_t nRunning = 0;
        bool fFailed = false;
    };
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_cvWork;
    std::condition_variable m_cvIdle;
    std::deque<std::shared_ptr<Batch>> m_queue;
    size_t m_nQueued = 0;  // headers of m_queue not yet taken
    size_t m_nRunning = 0; // headers being checked
    std::set<uint256> m_setRunning; // ids of the headers being checked
    bool m_fStop = false;
    std::vector<std::thread> m_threads;
};

/** Whether the header with this id (its double SHA-256) is in the record
 * under params: its check would cost no scrypt hash. For callers deciding
 * whether a check ahead is worth queuing; no answer is taken from it. */
bool ProofOfWorkRecordHas(const uint256& id, const Consensus::Params& params);

/** Empties the record (benchmarks that measure cold checks, tests). */
void ClearProofOfWorkRecord();

/** Headers now in the record. */
size_t ProofOfWorkRecordSize();

/** The most headers the record holds at once. */
size_t ProofOfWorkRecordCapacity();

#endif // VESTRALON_POWRECORD_H
