// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/powrecord.h>

#include <node/pow.h>
#include <primitives/block.h>
#include <util/tracethread.h>
#include <util/uint256.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// 2^15 sets of 4 ids: 131,072 headers, 4 MiB. That covers the headers a
// node checks ahead of their blocks during a sync window many times over;
// an id that has given way is simply checked again.
constexpr size_t SET_BITS = 15;
constexpr size_t WAYS = 4;

class ProofOfWorkRecord
{
public:
    ProofOfWorkRecord() : m_sets(size_t(1) << SET_BITS) {}

    bool Contains(const uint256& id, const uint256& powLimit)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_fLimitSet || m_powLimit != powLimit) return false;
        const Set& set = m_sets[SetOf(id)];
        for (size_t i = 0; i < set.nUsed; i++) {
            if (set.ids[i] == id) return true;
        }
        return false;
    }

    void Add(const uint256& id, const uint256& powLimit)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_fLimitSet || m_powLimit != powLimit) {
            ClearLocked();
            m_powLimit = powLimit;
            m_fLimitSet = true;
        }
        Set& set = m_sets[SetOf(id)];
        for (size_t i = 0; i < set.nUsed; i++) {
            if (set.ids[i] == id) return;
        }
        // Newest first; the oldest of a full set gives way.
        const size_t nKeep = set.nUsed < WAYS ? set.nUsed : WAYS - 1;
        for (size_t i = nKeep; i > 0; i--) set.ids[i] = set.ids[i - 1];
        set.ids[0] = id;
        if (set.nUsed < WAYS) {
            set.nUsed++;
            m_nSize++;
        }
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ClearLocked();
        m_fLimitSet = false;
    }

    size_t Size()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nSize;
    }

private:
    struct Set {
        std::array<uint256, WAYS> ids;
        size_t nUsed = 0;
    };

    // Ids are double SHA-256 outputs: any of their bits choose a set evenly.
    static size_t SetOf(const uint256& id)
    {
        uint32_t w;
        std::memcpy(&w, id.begin(), sizeof(w));
        return w & ((size_t(1) << SET_BITS) - 1);
    }

    void ClearLocked()
    {
        for (Set& set : m_sets) set.nUsed = 0;
        m_nSize = 0;
    }

    std::mutex m_mutex;
    std::vector<Set> m_sets;
    size_t m_nSize = 0;
    bool m_fLimitSet = false;
    uint256 m_powLimit;
};

ProofOfWorkRecord& Record()
{
    static ProofOfWorkRecord record;
    return record;
}

} // namespace

bool CheckHeaderProofOfWork(const CBlockHeader& header, const Consensus::Params& params)
{
    return CheckHeaderProofOfWork(header, header.GetHash(), params);
}

bool CheckHeaderProofOfWork(const CBlockHeader& header, const uint256& id, const Consensus::Params& params)
{
    if (Record().Contains(id, params.powLimit)) return true;
    if (!CheckProofOfWork(header.GetPoWHash(), header.nBits, params)) return false;
    Record().Add(id, params.powLimit);
    return true;
}

void CheckHeadersProofOfWorkAhead(const std::vector<const CBlockHeader*>& headers, const Consensus::Params& params,
                                  int nThreads)
{
    if (nThreads < 2 || headers.size() < 2) return;
    std::atomic<size_t> nNext(0);
    std::atomic<bool> fFailed(false);
    auto work = [&]() {
        while (!fFailed.load(std::memory_order_relaxed)) {
            const size_t i = nNext.fetch_add(1);
            if (i >= headers.size()) return;
            if (!CheckHeaderProofOfWork(*headers[i], params)) fFailed = true;
        }
    };
    const size_t nHelpers = std::min(size_t(nThreads), headers.size()) - 1;
    std::vector<std::thread> helpers;
    helpers.reserve(nHelpers);
    try {
        for (size_t i = 0; i < nHelpers; i++) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to be had: the caller's own thread does it all.
    }
    work();
    for (std::thread& t : helpers) t.join();
}

void CProofOfWorkWarmer::Start(int nThreads)
{
    Stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fStop = false;
    try {
        for (int i = 0; i < nThreads; i++) m_threads.emplace_back(&CProofOfWorkWarmer::Run, this);
    } catch (const std::system_error&) {
        // Fewer helpers (or none): the checks are then made where needed.
    }
}

void CProofOfWorkWarmer::Stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fStop = true;
        m_queue.clear();
        m_nQueued = 0;
        threads.swap(m_threads);
    }
    m_cvWork.notify_all();
    for (std::thread& t : threads) t.join();
    m_cvIdle.notify_all();
}

bool CProofOfWorkWarmer::Add(std::vector<CBlockHeader> headers, const Consensus::Params& params)
{
    size_t nWake = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_threads.empty() || m_fStop || headers.empty() || m_nQueued + headers.size() > MAX_QUEUED) return false;
        std::shared_ptr<Batch> batch = std::make_shared<Batch>();
        batch->headers = std::move(headers);
        batch->params = params;
        m_nQueued += batch->headers.size();
        // No more helpers woken than the batch has headers: a lone header
        // (a served block's successor) wakes one, not all of them.
        nWake = std::min(batch->headers.size(), m_threads.size());
        m_queue.push_back(std::move(batch));
    }
    if (nWake == m_threads.size()) {
        m_cvWork.notify_all();
    } else {
        for (size_t i = 0; i < nWake; i++) m_cvWork.notify_one();
    }
    return true;
}

bool CProofOfWorkWarmer::Running()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_threads.empty() && !m_fStop;
}

void CProofOfWorkWarmer::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cvIdle.wait(lock, [this] { return (m_queue.empty() || m_threads.empty()) && m_nRunning == 0; });
}

void CProofOfWorkWarmer::Run()
{
    RenameThread("korvane-powwarm");
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_cvWork.wait(lock, [this] { return m_fStop || !m_queue.empty(); });
        if (m_fStop) return;
        const std::shared_ptr<Batch> batch = m_queue.front();
        if (batch->fFailed || batch->nNext == batch->headers.size()) {
            // Ended (a failure drops the rest) or fully taken.
            m_nQueued -= batch->headers.size() - batch->nNext;
            m_queue.pop_front();
            if (m_queue.empty() && m_nRunning == 0) m_cvIdle.notify_all();
            continue;
        }
        const CBlockHeader& header = batch->headers[batch->nNext++];
        m_nQueued--;
        m_nRunning++;
        lock.unlock();
        // A header another helper is hashing right now (queued twice, say
        // by two looks at the same request) is left to that one.
        const uint256 id = header.GetHash();
        lock.lock();
        const bool fMine = m_setRunning.insert(id).second;
        lock.unlock();
        const bool fOk = !fMine || CheckHeaderProofOfWork(header, batch->params);
        lock.lock();
        if (fMine) m_setRunning.erase(id);
        m_nRunning--;
        // A taken-up batch leaves the queue on the next round.
        if (!fOk) batch->fFailed = true;
        if (m_queue.empty() && m_nRunning == 0) m_cvIdle.notify_all();
    }
}

bool ProofOfWorkRecordHas(const uint256& id, const Consensus::Params& params)
{
    return Record().Contains(id, params.powLimit);
}

void ClearProofOfWorkRecord()
{
    Record().Clear();
}

size_t ProofOfWorkRecordSize()
{
    return Record().Size();
}

size_t ProofOfWorkRecordCapacity()
{
    return (size_t(1) << SET_BITS) * WAYS;
}
