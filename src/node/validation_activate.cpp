// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Chain activation: moving chainActive to the valid chain with the most work,
// one block connection or disconnection at a time, keeping the memory pool
// consistent and announcing every change to the listeners.

#include <node/validation.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/abortnode.h>
#include <node/blockstorage.h>
#include <node/coins.h>
#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <node/validationinterface.h>
#include <primitives/block.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/shutdown.h>
#include <util/strformat.h>
#include <util/time.h>
#include <util/tracethread.h>
#include <util/ui_interface.h>

#include <boost/signals2/connection.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Time spent in the parts of connecting blocks, over the process (bench log).
int64_t nTimeReadFromDisk = 0;
int64_t nTimeConnectTotal = 0;
int64_t nTimeFlush = 0;
int64_t nTimeChainState = 0;
int64_t nTimePostConnect = 0;
int64_t nTimeTotal = 0;

double Millis(int64_t nMicros) { return 0.001 * nMicros; }
double Seconds(int64_t nMicros) { return 0.000001 * nMicros; }

// The blocks one step connected, in connection order. The shared pointer
// keeps a block read from disk alive until its transactions are announced.
typedef std::vector<std::pair<CBlockIndex*, std::shared_ptr<const CBlock>>> ConnectedBlocks;

// Collects the pool transactions that a step removes as conflicts of the
// blocks it connects, and announces them when the step is over, before the
// connected blocks' own transactions.
class MemPoolConflictRemovalTracker
{
public:
    explicit MemPoolConflictRemovalTracker(CTxMemPool& pool)
    {
        m_connection = pool.NotifyEntryRemoved.connect(
            [this](SharedTransaction tx, MemPoolRemovalReason reason) { NotifyEntryRemoved(tx, reason); });
    }
    MemPoolConflictRemovalTracker(const MemPoolConflictRemovalTracker&) = delete;
    MemPoolConflictRemovalTracker& operator=(const MemPoolConflictRemovalTracker&) = delete;

    void NotifyEntryRemoved(const SharedTransaction& txRemoved, MemPoolRemovalReason reason)
    {
        if (reason == MemPoolRemovalReason::REMOVAL_CONFLICT) m_conflicted.push_back(txRemoved);
    }

    ~MemPoolConflictRemovalTracker()
    {
        m_connection.disconnect();
        for (const SharedTransaction& tx : m_conflicted) GetMainSignals().SyncTransaction(*tx, nullptr, -1);
    }

private:
    boost::signals2::connection m_connection;
    std::vector<SharedTransaction> m_conflicted;
};

// After a reorganisation: drops what the new chain makes final-invalid or
// immature, then keeps the pool within its limits.
void TrimPoolAfterReorg()
{
    mempool.removeForReorg(pcoinsTip, uint32_t(chainActive.Tip()->nHeight + 1), STANDARD_LOCKTIME_VERIFY_FLAGS);
    LimitMempoolSize(mempool, size_t(GetArg("-maxmempool", DEFAULT_MAX_MEMPOOL_SIZE)) * 1000000,
                     (unsigned long)(GetArg("-mempoolexpiry", DEFAULT_MEMPOOL_EXPIRY) * 60 * 60));
}

// The one thread every block read ahead runs on, started on first use and
// kept for the life of the process (a catch-up reads one block ahead per
// block connected, far too often for a thread of its own each time).
class CBlockReadAheadThread
{
public:
    static CBlockReadAheadThread& Get()
    {
        static CBlockReadAheadThread thread;
        return thread;
    }

    // Runs task on the helper after the tasks posted before it; false when
    // the helper could not be started.
    bool Post(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_thread.joinable()) return false;
            m_tasks.push_back(std::move(task));
        }
        m_cv.notify_one();
        return true;
    }

    ~CBlockReadAheadThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_fStop = true;
        }
        m_cv.notify_one();
        if (m_thread.joinable()) m_thread.join();
    }

private:
    CBlockReadAheadThread()
    {
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread to be had: blocks are read when they are connected.
        }
    }

    void Run()
    {
        RenameThread("korvane-readahead");
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true) {
            m_cv.wait(lock, [this] { return m_fStop || !m_tasks.empty(); });
            if (m_tasks.empty()) return; // stopping, nothing left to run
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_tasks;
    bool m_fStop = false;
    std::thread m_thread;
};

// The next block of a catch-up, read from disk on the read-ahead thread while
// the connecting thread connects the one before it. Reading changes nothing,
// so blocks are still connected one after the other exactly as before; a
// block read ahead is used only when it is the one ConnectTip asks for,
// still at the position it was read from, and it was read and checked
// without fault. Anything else (a failure included, which the helper does
// not log) leaves ConnectTip to read the block itself in the ordinary way.
// The read runs the context-free CheckBlock (it judges the merkle root by
// it), which ConnectBlock would otherwise run first: a block that passes
// carries its fChecked mark, one that fails is checked again by
// ConnectBlock, which reports it. Lives for one ActivateBestChain call; its
// destructor waits for its read.
class CBlockReadAhead
{
public:
    CBlockReadAhead() = default;
    CBlockReadAhead(const CBlockReadAhead&) = delete;
    CBlockReadAhead& operator=(const CBlockReadAhead&) = delete;
    ~CBlockReadAhead() { Drop(); }

    // Starts reading pindex's block unless it is already being read. The
    // caller holds cs_main (the entry's position is taken here).
    void Start(const CBlockIndex* pindex, const Consensus::Params& consensus)
    {
        if (pindex == m_pindex) return;
        Drop();
        if (!(pindex->nStatus & BLOCK_HAVE_DATA)) return;
        m_pindex = pindex;
        m_pos = pindex->GetBlockPos();
        const CDiskBlockPos pos = m_pos;
        const uint256 hash = pindex->GetBlockHash();
        const unsigned int nTx = pindex->nTx;
        try {
            auto task = std::make_shared<std::packaged_task<std::shared_ptr<const CBlock>()>>(
                [pos, hash, nTx, &consensus]() -> std::shared_ptr<const CBlock> {
                    std::shared_ptr<CBlock> pblock = std::make_shared<CBlock>();
                    if (!TryReadBlockFromDisk(*pblock, pos, hash, nTx, consensus)) return nullptr;
                    return pblock;
                });
            m_result = task->get_future();
            if (!CBlockReadAheadThread::Get().Post([task] { (*task)(); })) {
                m_result = std::future<std::shared_ptr<const CBlock>>();
                m_pindex = nullptr;
            }
        } catch (const std::exception&) {
            // Out of memory: the block is read when it is connected.
            m_result = std::future<std::shared_ptr<const CBlock>>();
            m_pindex = nullptr;
        }
    }

    // pindex's block if it was read ahead, else null. A read of another
    // block (the one after pindex, started just before) goes on. The caller
    // holds cs_main.
    std::shared_ptr<const CBlock> Take(const CBlockIndex* pindex)
    {
        if (pindex != m_pindex || !m_result.valid()) return nullptr;
        std::shared_ptr<const CBlock> pblock;
        try {
            pblock = m_result.get();
        } catch (const std::exception&) {
            // Out of memory on the helper: read again when connecting.
        }
        m_pindex = nullptr;
        // Pruning, or the block stored anew, may have moved it meanwhile.
        if (pindex->GetBlockPos() != m_pos) return nullptr;
        return pblock;
    }

private:
    void Drop()
    {
        if (m_result.valid()) m_result.wait();
        m_result = std::future<std::shared_ptr<const CBlock>>();
        m_pindex = nullptr;
    }

    const CBlockIndex* m_pindex = nullptr;
    CDiskBlockPos m_pos;
    std::future<std::shared_ptr<const CBlock>> m_result;
};

// Connects pindexNew, whose parent must be the tip, to the chain state.
// pblock is its block when the caller has it (else it is taken from the
// read-ahead or read from disk). pindexNext, when given, is the block to
// connect next: it is read ahead once this one's block is in hand. On
// success the pair is appended to connected.
bool ConnectTip(CValidationState& state, const CChainParams& chainparams, CBlockIndex* pindexNew,
                const std::shared_ptr<const CBlock>& pblock, ConnectedBlocks& connected, CBlockReadAhead& readAhead,
                const CBlockIndex* pindexNext)
{
    assert(pindexNew->pprev == chainActive.Tip() && "pindexNew->pprev == chainActive.Tip()");
    int64_t nTime1 = GetTimeMicros();
    std::shared_ptr<const CBlock> pthisBlock = pblock;
    if (!pthisBlock) pthisBlock = readAhead.Take(pindexNew);
    // Only after the take: starting another read first would drop this
    // block's.
    if (pindexNext) readAhead.Start(pindexNext, chainparams.GetConsensus());
    if (!pthisBlock) {
        std::shared_ptr<CBlock> pblockNew = std::make_shared<CBlock>();
        ReadFailure failure = ReadFailure::NONE;
        if (!ReadBlockFromDisk(*pblockNew, pindexNew, chainparams.GetConsensus(), &failure)) {
            RecordUnreadableData("blk", pindexNew->GetBlockPos(), pindexNew->GetBlockHash(), failure);
            return AbortNode(state, "Failed to read block");
        }
        pthisBlock = pblockNew;
    }
    const CBlock& blockConnecting = *pthisBlock;

    int64_t nTime2 = GetTimeMicros();
    nTimeReadFromDisk += nTime2 - nTime1;
    LogPrint("bench", "  - Load block from disk: %.2fms [%.2fs]\n", Millis(nTime2 - nTime1),
             Seconds(nTimeReadFromDisk));
    int64_t nTime3;
    {
        CCoinsViewCache view(pcoinsTip);
        const bool rv = ConnectBlock(blockConnecting, state, pindexNew, view, chainparams);
        GetMainSignals().BlockChecked(blockConnecting, state);
        if (!rv) {
            if (state.IsInvalid() && !state.CorruptionPossible()) {
                pindexNew->nStatus |= BLOCK_FAILED_VALID;
                setDirtyBlockIndex.insert(pindexNew);
                setBlockIndexCandidates.erase(pindexNew);
                InvalidChainFound(pindexNew);
            }
            return error("ConnectTip(): ConnectBlock %s failed", pindexNew->GetBlockHash().ToString());
        }
        nTime3 = GetTimeMicros();
        nTimeConnectTotal += nTime3 - nTime2;
        LogPrint("bench", "  - Connect total: %.2fms [%.2fs]\n", Millis(nTime3 - nTime2),
                 Seconds(nTimeConnectTotal));
        const bool flushed = view.Flush();
        assert(flushed && "flushed");
    }
    int64_t nTime4 = GetTimeMicros();
    nTimeFlush += nTime4 - nTime3;
    LogPrint("bench", "  - Flush: %.2fms [%.2fs]\n", Millis(nTime4 - nTime3), Seconds(nTimeFlush));

    if (!FlushStateToDisk(state, FlushStateMode::IfNeeded)) return false;
    int64_t nTime5 = GetTimeMicros();
    nTimeChainState += nTime5 - nTime4;
    LogPrint("bench", "  - Writing chainstate: %.2fms [%.2fs]\n", Millis(nTime5 - nTime4),
             Seconds(nTimeChainState));

    // The block's transactions leave the pool, and so do their conflicts
    // (which the step's tracker collects).
    mempool.removeForBlock(blockConnecting.vtx, uint32_t(pindexNew->nHeight));
    UpdateTip(pindexNew, chainparams);

    int64_t nTime6 = GetTimeMicros();
    nTimePostConnect += nTime6 - nTime5;
    nTimeTotal += nTime6 - nTime1;
    LogPrint("bench", "  - Connect postprocess: %.2fms [%.2fs]\n", Millis(nTime6 - nTime5),
             Seconds(nTimePostConnect));
    LogPrint("bench", "- Connect block: %.2fms [%.2fs]\n", Millis(nTime6 - nTime1), Seconds(nTimeTotal));
    connected.emplace_back(pindexNew, std::move(pthisBlock));
    return true;
}

// The best candidate whose whole chain down to the active chain has its data
// and no failure; candidates that fail that test are dropped on the way.
CBlockIndex* FindMostWorkChain()
{
    do {
        CBlockIndex* pindexNew = nullptr;

        {
            std::set<CBlockIndex*, CBlockIndexWorkComparator>::reverse_iterator it = setBlockIndexCandidates.rbegin();
            if (it == setBlockIndexCandidates.rend()) return nullptr;
            pindexNew = *it;
        }

        // Every entry between the candidate and the active chain must be
        // usable; the first one that is not takes the candidate down with it.
        CBlockIndex* pindexTest = pindexNew;
        bool fInvalidAncestor = false;
        while (pindexTest && !chainActive.Contains(pindexTest)) {
            assert((pindexTest->nChainTx || pindexTest->nHeight == 0) &&
                   "pindexTest->nChainTx || pindexTest->nHeight == 0");

            const bool fFailedChain = pindexTest->nStatus & BLOCK_FAILED_MASK;
            const bool fMissingData = !(pindexTest->nStatus & BLOCK_HAVE_DATA);
            if (fFailedChain || fMissingData) {
                if (fFailedChain && (pindexBestInvalid == nullptr || pindexNew->nChainWork > pindexBestInvalid->nChainWork))
                    pindexBestInvalid = pindexNew;
                CBlockIndex* pindexFailed = pindexNew;
                while (pindexTest != pindexFailed) {
                    if (fFailedChain) {
                        // Written with the next flush like every other
                        // mark: an index holding the marks of some of
                        // these entries and not of the others would not
                        // say which blocks are known to be invalid.
                        pindexFailed->nStatus |= BLOCK_FAILED_CHILD;
                        setDirtyBlockIndex.insert(pindexFailed);
                    } else if (fMissingData) {
                        // Block acceptance links them back in when the
                        // missing data arrive.
                        mapBlocksUnlinked.insert(std::make_pair(pindexFailed->pprev, pindexFailed));
                    }
                    setBlockIndexCandidates.erase(pindexFailed);
                    pindexFailed = pindexFailed->pprev;
                }
                setBlockIndexCandidates.erase(pindexTest);
                fInvalidAncestor = true;
                break;
            }
            pindexTest = pindexTest->pprev;
        }
        if (!fInvalidAncestor) return pindexNew;
    } while (true);
}

// One step towards pindexMostWork (known, not the tip): back to the fork
// point, then forwards until the chain has more work than at the start.
// fInvalidFound tells that a block on the way failed its checks (the step
// itself then still succeeds). False on a system error.
bool ActivateBestChainStep(CValidationState& state, const CChainParams& chainparams, CBlockIndex* pindexMostWork,
                           const std::shared_ptr<const CBlock>& pblock, bool& fInvalidFound,
                           ConnectedBlocks& connected, CBlockReadAhead& readAhead)
{
    const CBlockIndex* pindexOldTip = chainActive.Tip();
    const CBlockIndex* pindexFork = chainActive.FindFork(pindexMostWork);

    bool fBlocksDisconnected = false;
    while (chainActive.Tip() && chainActive.Tip() != pindexFork) {
        if (!DisconnectTip(state, chainparams)) return false;
        fBlocksDisconnected = true;
    }

    std::vector<CBlockIndex*> vpindexToConnect;
    bool fContinue = true;
    int nHeight = pindexFork ? pindexFork->nHeight : -1;
    while (fContinue && nHeight != pindexMostWork->nHeight) {
        // At most 32 ancestors at a time: a long catch-up need not walk the
        // whole way to its target before connecting the first block.
        const int nTargetHeight = std::min(nHeight + 32, pindexMostWork->nHeight);
        vpindexToConnect.clear();
        vpindexToConnect.reserve(size_t(nTargetHeight - nHeight));
        CBlockIndex* pindexIter = pindexMostWork->GetAncestor(nTargetHeight);
        while (pindexIter && pindexIter->nHeight != nHeight) {
            vpindexToConnect.push_back(pindexIter);
            pindexIter = pindexIter->pprev;
        }
        nHeight = nTargetHeight;

        for (auto it = vpindexToConnect.rbegin(); it != vpindexToConnect.rend(); ++it) {
            CBlockIndex* pindexConnect = *it;
            if (pindexConnect->nStatus & BLOCK_FAILED_MASK) {
                // Known to be invalid (the walk that chose the target saw
                // otherwise): never connected; the next step chooses again.
                fInvalidFound = true;
                fContinue = false;
                break;
            }
            const std::shared_ptr<const CBlock> pconnect =
                pindexConnect == pindexMostWork ? pblock : std::shared_ptr<const CBlock>();
            // The block after this one is read while this one connects;
            // the target's block may have come with the call.
            const CBlockIndex* pindexNext = nullptr;
            if (pindexConnect != pindexMostWork) {
                pindexNext = pindexMostWork->GetAncestor(pindexConnect->nHeight + 1);
                if (pindexNext == pindexMostWork && pblock) pindexNext = nullptr;
            }
            if (!ConnectTip(state, chainparams, pindexConnect, pconnect, connected, readAhead, pindexNext)) {
                if (state.IsInvalid()) {
                    // The block is bad: the chain stays at the last good
                    // block and the next step looks for another candidate.
                    if (!state.CorruptionPossible()) InvalidChainFound(vpindexToConnect.back());
                    state = CValidationState();
                    fInvalidFound = true;
                    fContinue = false;
                    break;
                }
                // A system error: the node cannot go on.
                return false;
            }
            PruneBlockIndexCandidates();
            if (!pindexOldTip || chainActive.Tip()->nChainWork > pindexOldTip->nChainWork) {
                // The chain has gained work: let other threads and the
                // listeners in before going on.
                fContinue = false;
                break;
            }
        }
    }

    if (fBlocksDisconnected) TrimPoolAfterReorg();
    mempool.check(pcoinsTip);

    if (fInvalidFound)
        CheckForkWarningConditionsOnNewFork(vpindexToConnect.back());
    else
        CheckForkWarningConditions();

    return true;
}

// Tells the listeners about one step: the connected blocks' transactions
// with their positions (under cs_main; the tracker has announced the
// conflicts already).
void AnnounceConnectedBlocks(const ConnectedBlocks& connected)
{
    for (const auto& pair : connected) {
        const CBlock& block = *pair.second;
        for (unsigned int i = 0; i < block.vtx.size(); i++)
            GetMainSignals().SyncTransaction(*block.vtx[i], pair.first, int(i));
    }
}

} // namespace

void PruneBlockIndexCandidates()
{
    // Everything before the tip has less work, or equal work and arrived
    // later: it can never become the tip without the tip leaving first.
    auto it = setBlockIndexCandidates.begin();
    while (it != setBlockIndexCandidates.end() && setBlockIndexCandidates.value_comp()(*it, chainActive.Tip())) {
        setBlockIndexCandidates.erase(it++);
    }
    assert(!setBlockIndexCandidates.empty() && "!setBlockIndexCandidates.empty()");
}

bool IsBlockIndexCandidate(const CBlockIndex* pindex)
{
    return pindex->IsValid(BLOCK_VALID_TRANSACTIONS) && pindex->nChainTx != 0;
}

void AddBlockIndexCandidate(CBlockIndex* pindex)
{
    const CBlockIndex* pindexTip = chainActive.Tip();
    if (IsBlockIndexCandidate(pindex) &&
        (pindexTip == nullptr || !setBlockIndexCandidates.value_comp()(pindex, pindexTip)))
        setBlockIndexCandidates.insert(pindex);
}

void RefillBlockIndexCandidates()
{
    for (const BlockMap::value_type& entry : mapBlockIndex)
        AddBlockIndexCandidate(entry.second);
}

bool DisconnectTip(CValidationState& state, const CChainParams& chainparams, bool fBare)
{
    CBlockIndex* pindexDelete = chainActive.Tip();
    assert(pindexDelete && "pindexDelete");
    std::shared_ptr<CBlock> pblock = std::make_shared<CBlock>();
    CBlock& block = *pblock;
    ReadFailure failure = ReadFailure::NONE;
    if (!ReadBlockFromDisk(block, pindexDelete, chainparams.GetConsensus(), &failure)) {
        RecordUnreadableData("blk", pindexDelete->GetBlockPos(), pindexDelete->GetBlockHash(), failure);
        return AbortNode(state, "Failed to read block");
    }

    int64_t nStart = GetTimeMicros();
    {
        CCoinsViewCache view(pcoinsTip);
        if (!DisconnectBlock(block, state, pindexDelete, view))
            return error("DisconnectTip(): DisconnectBlock %s failed", pindexDelete->GetBlockHash().ToString());
        const bool flushed = view.Flush();
        assert(flushed && "flushed");
    }
    LogPrint("bench", "- Disconnect block: %.2fms\n", Millis(GetTimeMicros() - nStart));

    if (!FlushStateToDisk(state, FlushStateMode::IfNeeded)) return false;

    if (!fBare) {
        // The block's transactions go back to the pool where they still fit;
        // the rest (and everything in the pool spending them) go.
        std::vector<uint256> vHashUpdate;
        for (const SharedTransaction& tx : block.vtx) {
            CValidationState stateDummy;
            if (tx->IsCoinBase() ||
                !AcceptToMemoryPoolWithTime(mempool, stateDummy, tx, false, nullptr, GetTime(), nullptr, true, 0)) {
                mempool.removeRecursive(*tx, MemPoolRemovalReason::REMOVAL_REORG);
            } else if (mempool.exists(tx->GetHash())) {
                vHashUpdate.push_back(tx->GetHash());
            }
        }
        // Pool transactions that spend the returned ones were accepted while
        // these were in a block: link them as their descendants now.
        mempool.UpdateTransactionsFromBlock(vHashUpdate);
    }

    UpdateTip(pindexDelete->pprev, chainparams);
    for (const SharedTransaction& tx : block.vtx) GetMainSignals().SyncTransaction(*tx, pindexDelete->pprev, -1);
    return true;
}

bool ActivateBestChain(CValidationState& state, const CChainParams& chainparams, std::shared_ptr<const CBlock> pblock)
{
    // One activation at a time: a second one would otherwise step towards a
    // target chosen before the first moved the tip, back off a better tip
    // or onto a block invalidated meanwhile.
    LOCK(cs_chainActivation);

    CBlockIndex* pindexMostWork = nullptr;
    CBlockIndex* pindexNewTip = nullptr;
    CBlockReadAhead readAhead;
    do {
        boost::this_thread::interruption_point();
        if (ShutdownRequested()) break;

        const CBlockIndex* pindexFork;
        bool fInitialDownload;
        bool fStepFailed = false;
        {
            LOCK(cs_main);
            ConnectedBlocks connected;
            {
                MemPoolConflictRemovalTracker tracker(mempool);
                CBlockIndex* pindexOldTip = chainActive.Tip();
                // The target follows the best candidate at every step: other
                // threads accept blocks between the steps, and a better one
                // is aimed at from the next step on. The walk that checks
                // every entry on the way to it is repeated whenever the best
                // candidate is another than last step's target (or that step
                // met an invalid block). For the same target it is not: no
                // other activation, invalidation or reconsideration runs
                // between the steps of this call (cs_chainActivation), and
                // what other threads do under cs_main meanwhile never marks
                // failed, nor takes the data of, an entry above the tip whose
                // data are held (acceptance marks only blocks it stores anew,
                // pruning takes only files below the tip). The step checks
                // each block's flags again before connecting it.
                CBlockIndex* pindexBest =
                    setBlockIndexCandidates.empty() ? nullptr : *setBlockIndexCandidates.rbegin();
                if (pindexMostWork == nullptr || pindexBest != pindexMostWork) pindexMostWork = FindMostWorkChain();

                // Nothing better to do.
                if (pindexMostWork == nullptr || pindexMostWork == pindexOldTip) return true;

                bool fInvalidFound = false;
                const std::shared_ptr<const CBlock> pblockStep =
                    (pblock && pblock->GetHash() == pindexMostWork->GetBlockHash()) ? pblock
                                                                                  : std::shared_ptr<const CBlock>();
                const bool fStepOk = ActivateBestChainStep(state, chainparams, pindexMostWork, pblockStep,
                                                           fInvalidFound, connected, readAhead);
                // A step that ends below where it began (it disconnected
                // blocks, then met an invalid block or a failure on the way
                // up) leaves out of the candidates the blocks the old tip
                // outranked, the old tip's own chain among them. They are
                // candidates again before cs_main is released: whatever
                // runs next (the next step, a stop, another thread's
                // consistency check) finds the index whole.
                if (pindexOldTip != nullptr && chainActive.Tip() != nullptr &&
                    setBlockIndexCandidates.value_comp()(chainActive.Tip(), pindexOldTip))
                    RefillBlockIndexCandidates();
                if (!fStepOk) {
                    // Whatever the step changed before the failure is real:
                    // the listeners still hear of it below, or a wallet would
                    // miss those transactions for good.
                    fStepFailed = true;
                    if (connected.empty() && chainActive.Tip() == pindexOldTip) return false;
                }

                // After an invalid block the loop goes on to another target.
                if (fInvalidFound) pindexMostWork = nullptr;
                pindexNewTip = chainActive.Tip();
                pindexFork = chainActive.FindFork(pindexOldTip);
                fInitialDownload = IsInitialBlockDownload();
            } // the tracker announces the conflicts here
            AnnounceConnectedBlocks(connected);
        }

        GetMainSignals().UpdatedBlockTip(pindexNewTip, pindexFork, fInitialDownload);
        if (pindexFork != pindexNewTip) uiInterface.BlockTipUpdated(fInitialDownload, pindexNewTip);
        if (fStepFailed) return false;
    } while (pindexNewTip != pindexMostWork);

    CheckBlockIndex(chainparams.GetConsensus());

    if (!FlushStateToDisk(state, FlushStateMode::Periodic)) return false;
    return true;
}
