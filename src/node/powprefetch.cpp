// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/powprefetch.h>

#include <common/chainparams.h>
#include <compat/fileops.h>
#include <consensus/consensus.h>
#include <crypto/common.h>
#include <node/powrecord.h>
#include <primitives/block.h>
#include <util/clientversion.h>
#include <util/serialize.h>
#include <util/streams.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

// Bytes read at a time: a few hundred small records, or the front of one
// large record.
const size_t READ_SIZE = 256 * 1024;

// A record's message start and size, then the 80-byte header.
const size_t RECORD_HEAD = 8 + 80;

} // namespace

CProofOfWorkPrefetch::CProofOfWorkPrefetch(FILE* file, const CChainParams& chainparams, int nThreads)
    : m_fd(file ? fileno(file) : -1), m_params(chainparams.GetConsensus())
{
    std::memcpy(m_magic, chainparams.MessageStart(), sizeof(m_magic));
    const long nStart = file ? std::ftell(file) : -1;
    if (m_fd < 0 || nStart < 0 || nThreads < 1) return;
    // Set before the first helper starts, so these writes need no lock; from then on both
    // positions change only under m_mutex.
    m_nPos = m_nBufPos = static_cast<uint64_t>(nStart);
    try {
        for (int i = 0; i < nThreads; i++) m_threads.emplace_back(&CProofOfWorkPrefetch::Run, this);
    } catch (const std::system_error&) {
        // Fewer helpers, or none: the import checks the rest itself.
    }
}

CProofOfWorkPrefetch::~CProofOfWorkPrefetch()
{
    {
        // Setting the flag under the mutex keeps a helper from testing it, missing the
        // notification and then sleeping forever, which would hang the joins below.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fStop = true;
    }
    m_cond.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void CProofOfWorkPrefetch::BlockRead()
{
    // m_threads is filled only by the constructor, so it can be read here without the lock.
    if (m_threads.empty()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nRead++;
    }
    m_cond.notify_one();
}

bool CProofOfWorkPrefetch::HaveLocked(uint64_t nPos, size_t nLength)
{
    if (nPos >= m_nBufPos && nPos + nLength <= m_nBufPos + m_buf.size()) return true;
    // The refill starts at nPos, so a record head cut off by the old buffer's end is read again
    // whole. Pointers into m_buf do not survive this.
    m_buf.resize(std::max(READ_SIZE, nLength));
    const int64_t n = FileReadAt(m_fd, nPos, m_buf.data(), m_buf.size());
    m_buf.resize(n > 0 ? size_t(n) : 0);
    m_nBufPos = nPos;
    return m_buf.size() >= nLength;
}

bool CProofOfWorkPrefetch::NextHeaderLocked(CBlockHeader& header)
{
    while (HaveLocked(m_nPos, RECORD_HEAD)) {
        const unsigned char* p = m_buf.data() + (m_nPos - m_nBufPos);
        if (std::memcmp(p, m_magic, sizeof(m_magic)) != 0) {
            // On to the next byte that may begin a message start.
            const unsigned char* end = m_buf.data() + m_buf.size();
            const void* next = std::memchr(p + 1, m_magic[0], end - (p + 1));
            m_nPos = next ? m_nBufPos + (static_cast<const unsigned char*>(next) - m_buf.data()) : m_nBufPos + m_buf.size();
            continue;
        }
        const uint32_t nSize = ReadLE32(p + 4);
        // A size that cannot hold a header or exceeds a block means the magic matched by chance,
        // so the search resumes one byte on.
        if (nSize < 80 || nSize > MAX_BLOCK_SERIALIZED_SIZE) {
            m_nPos++;
            continue;
        }
        CDataStream ss(p + 8, p + RECORD_HEAD, SERTYPE_DISK, CLIENT_VERSION);
        ss >> header;
        // Only the head is needed: with nSize 300 the scan moves 308 bytes, and a body beyond the
        // buffer is never read.
        m_nPos += 8 + uint64_t(nSize);
        return true;
    }
    return false;
}

void CProofOfWorkPrefetch::Run()
{
    while (true) {
        CBlockHeader header;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // With no block read, 1024 records are scanned before helpers wait; each BlockRead
            // admits one more. The difference is signed, so an import that overtakes the scan
            // makes it negative and the helpers go on.
            m_cond.wait(lock, [this] { return m_fStop || m_fEnd || m_nScanned - m_nRead < LEAD; });
            if (m_fStop || m_fEnd) return;
            if (!NextHeaderLocked(header)) {
                m_fEnd = true;
                // Wakes helpers still waiting for the lead, so they see m_fEnd and exit too.
                m_cond.notify_all();
                return;
            }
            m_nScanned++;
        }
        // Runs without the lock so that helpers hash in parallel; the result is dropped because
        // the import makes its own check.
        CheckHeaderProofOfWork(header, m_params);
    }
}
