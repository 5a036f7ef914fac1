// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_POWPREFETCH_H
#define VESTRALON_POWPREFETCH_H

// Proof-of-work checks of a block file's headers ahead of its import.
//
// Importing a file of blk records (re-indexing, -loadblock) checks every
// block's header, its scrypt hash above all, on the import thread, one block
// after the other. A prefetch lets helper threads scan the same file a
// bounded number of records ahead of the import and check the headers they
// find with CheckHeaderProofOfWork, so that the import's own checks find
// them in the proof-of-work record. The helpers read through the file's
// descriptor at explicit offsets and never move the position the import
// reads at; all they leave behind is record entries, which are the answers
// of a direct check. A damaged or unusual file therefore changes nothing but
// how much is found ahead.

#include <consensus/params.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

class CBlockHeader;
class CChainParams;

class CProofOfWorkPrefetch
{
public:
    /** The most records the helpers scan ahead of the blocks the import has
     * read. */
    static const int LEAD = 1024;

    /** Starts nThreads helpers (none when nThreads is below 1 or the file's
     * position cannot be told) scanning file from its current position. The
     * file must stay open until this object is destroyed. */
    CProofOfWorkPrefetch(FILE* file, const CChainParams& chainparams, int nThreads);
    /** Stops the helpers and waits for them (each finishes the header it is
     * checking). */
    ~CProofOfWorkPrefetch();

    CProofOfWorkPrefetch(const CProofOfWorkPrefetch&) = delete;
    CProofOfWorkPrefetch& operator=(const CProofOfWorkPrefetch&) = delete;

    /** The import has read one more block: the helpers may scan one more
     * record. */
    void BlockRead();

private:
    /** Under m_mutex: the header of the next record from m_nPos on, which
     * moves past it; false at the end of the file or on a read failure. */
    bool NextHeaderLocked(CBlockHeader& header);
    /** Under m_mutex: whether the bytes [nPos, nPos + nLength) are in the
     * buffer, reading them in when they are not. */
    bool HaveLocked(uint64_t nPos, size_t nLength);
    void Run();

    const int m_fd;
    const Consensus::Params m_params;
    unsigned char m_magic[4];

    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_fStop = false;
    bool m_fEnd = false;
    uint64_t m_nPos = 0;              // file offset where the scan goes on
    std::vector<unsigned char> m_buf; // bytes of the file from m_nBufPos on
    uint64_t m_nBufPos = 0;
    int64_t m_nScanned = 0; // records handed to the helpers
    int64_t m_nRead = 0;    // blocks the import has read

    std::vector<std::thread> m_threads;
};

#endif // VESTRALON_POWPREFETCH_H
