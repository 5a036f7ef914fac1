// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Flushing the chain state by urgency, and pruning old blk/rev file pairs.

#include <node/validation.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/abortnode.h>
#include <node/blockstorage.h>
#include <node/coins.h>
#include <node/dbwrapper.h>
#include <node/txdb.h>
#include <node/txmempool.h>
#include <node/validationinterface.h>
#include <util/args.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/time.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cassert>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

const int64_t MICROS = 1000000;
const int64_t MIB = 1048576;

} // namespace

uint64_t CalculateCurrentUsage()
{
    uint64_t retval = 0;
    for (const CBlockFileInfo& file : vinfoBlockFile) retval += file.nSize + file.nUndoSize;
    return retval;
}

void PruneOneBlockFile(int fileNumber)
{
    for (BlockMap::value_type& item : mapBlockIndex) {
        CBlockIndex* pindex = item.second;
        if (pindex->nFile != fileNumber) continue;
        pindex->nStatus &= ~(BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO);
        pindex->nFile = 0;
        pindex->nBlockDataPos = 0;
        pindex->nUndoDataPos = 0;
        setDirtyBlockIndex.insert(pindex);

        // An entry without data can no longer wait for its ancestors' data
        // to connect: its unlinked pair goes with the data.
        auto range = mapBlocksUnlinked.equal_range(pindex->pprev);
        for (auto it = range.first; it != range.second;) {
            if (it->second == pindex) {
                it = mapBlocksUnlinked.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Nor are the blocks held there without index data found again.
    for (auto it = mapUnindexedBlocks.begin(); it != mapUnindexedBlocks.end();) {
        if (it->second.nFile == fileNumber) {
            setDirtyUnindexedBlocks.insert(it->first);
            it = mapUnindexedBlocks.erase(it);
        } else {
            ++it;
        }
    }
    vinfoBlockFile[fileNumber].SetNull();
    setDirtyFileInfo.insert(fileNumber);
}

void UnlinkPrunedFiles(const std::set<int>& setFilesToPrune)
{
    // A kept-open file would hold on to the space of a removed one.
    CloseBlockFileAppends();
    for (int nFile : setFilesToPrune) {
        const CDiskBlockPos pos(nFile, 0);
        // remove() reports a missing file as false and throws
        // filesystem_error for one that exists but cannot be deleted.
        boost::filesystem::remove(GetBlockPosFilename(pos, "blk"));
        boost::filesystem::remove(GetBlockPosFilename(pos, "rev"));
        LogPrintf("Prune: %s deleted blk/rev (%05u)\n", "UnlinkPrunedFiles", nFile);
    }
}

void FindFilesToPruneManual(std::set<int>& setFilesToPrune, int nManualPruneHeight)
{
    assert(fPruneMode && nManualPruneHeight > 0);

    LOCK2(cs_main, cs_LastBlockFile);
    if (chainActive.Tip() == nullptr) return;

    const unsigned int nLastBlockWeCanPrune =
        static_cast<unsigned int>(std::min(nManualPruneHeight, chainActive.Tip()->nHeight - int(MIN_BLOCKS_TO_KEEP)));
    int count = 0;
    for (int fileNumber = 0; fileNumber < nLastBlockFile; fileNumber++) {
        if (vinfoBlockFile[fileNumber].nSize == 0 || vinfoBlockFile[fileNumber].nHeightLast > nLastBlockWeCanPrune) {
            continue;
        }
        PruneOneBlockFile(fileNumber);
        setFilesToPrune.insert(fileNumber);
        count++;
    }
    LogPrintf("Prune (Manual): prune_height=%d removed %d blk/rev pairs\n", nLastBlockWeCanPrune, count);
}

void FindFilesToPrune(std::set<int>& setFilesToPrune, uint64_t nPruneAfterHeight)
{
    LOCK2(cs_main, cs_LastBlockFile);
    if (chainActive.Tip() == nullptr || nPruneTarget == 0) return;
    if (uint64_t(chainActive.Tip()->nHeight) <= nPruneAfterHeight) return;

    const unsigned int nLastBlockWeCanPrune = chainActive.Tip()->nHeight - MIN_BLOCKS_TO_KEEP;
    uint64_t nCurrentUsage = CalculateCurrentUsage();
    int count = 0;

    if (nCurrentUsage + PRUNE_BUFFER_SIZE >= nPruneTarget) {
        for (int fileNumber = 0; fileNumber < nLastBlockFile; fileNumber++) {
            const uint64_t nBytesToPrune = vinfoBlockFile[fileNumber].nSize + vinfoBlockFile[fileNumber].nUndoSize;
            if (vinfoBlockFile[fileNumber].nSize == 0) continue;
            if (nCurrentUsage + PRUNE_BUFFER_SIZE < nPruneTarget) break;
            // A file with a block the tip may still need is skipped; later
            // files can hold only older blocks after a reorganisation, so
            // they are still looked at.
            if (vinfoBlockFile[fileNumber].nHeightLast > nLastBlockWeCanPrune) continue;

            PruneOneBlockFile(fileNumber);
            setFilesToPrune.insert(fileNumber);
            nCurrentUsage -= nBytesToPrune;
            count++;
        }
    }

    LogPrint("prune", "Prune: target=%dMiB actual=%dMiB diff=%dMiB max_prune_height=%d removed %d blk/rev pairs\n",
             nPruneTarget / MIB, nCurrentUsage / MIB, (int64_t(nPruneTarget) - int64_t(nCurrentUsage)) / MIB,
             nLastBlockWeCanPrune, count);
}

FlushDecision DecideFlush(FlushStateMode mode, int64_t nNow, int64_t nLastWrite, int64_t nLastFlush,
                          int64_t nLastSetChain, size_t cacheUsage, size_t nCoinCacheUsageIn, int64_t nPoolLimit,
                          int64_t nPoolUsage, bool fPruneFlush)
{
    FlushDecision d;
    // The cache may briefly need about twice what it holds while it flushes.
    const int64_t cacheSize = int64_t(cacheUsage) * 2;
    const int64_t nTotalSpace = int64_t(nCoinCacheUsageIn) + std::max<int64_t>(nPoolLimit - nPoolUsage, 0);
    const int64_t nLargeLimit =
        std::min(std::max(nTotalSpace / 2, nTotalSpace - 100 * MIB), std::max(9 * nTotalSpace / 10, nTotalSpace - 400 * MIB));

    d.fCacheLarge = mode == FlushStateMode::Periodic && cacheSize > nLargeLimit;
    d.fCacheCritical = mode == FlushStateMode::IfNeeded && cacheSize > nTotalSpace;
    d.fPeriodicWrite = mode == FlushStateMode::Periodic && nNow > nLastWrite + DATABASE_WRITE_INTERVAL * MICROS;
    d.fPeriodicFlush = mode == FlushStateMode::Periodic && nNow > nLastFlush + DATABASE_FLUSH_INTERVAL * MICROS;
    d.fDoFullFlush =
        mode == FlushStateMode::Always || d.fCacheLarge || d.fCacheCritical || d.fPeriodicFlush || fPruneFlush;
    d.fWriteIndex = d.fDoFullFlush || d.fPeriodicWrite;
    d.fNotify = d.fDoFullFlush || ((mode == FlushStateMode::Always || mode == FlushStateMode::Periodic) &&
                                   nNow > nLastSetChain + DATABASE_WRITE_INTERVAL * MICROS);
    return d;
}

namespace {

// Writes the dirty file records, the last file number and the dirty index
// entries in one synced batch. The sets are emptied only once the batch is
// on disk: were they emptied first, a failed write would let a later flush
// record coins for blocks whose index entries never reached the database.
bool WriteDirtyBlockIndex(std::string& strReason)
{
    std::vector<std::pair<int, const CBlockFileInfo*>> vFiles;
    vFiles.reserve(setDirtyFileInfo.size());
    for (int nFile : setDirtyFileInfo) vFiles.push_back(std::make_pair(nFile, &vinfoBlockFile[nFile]));
    std::vector<const CBlockIndex*> vBlocks;
    vBlocks.reserve(setDirtyBlockIndex.size());
    for (const CBlockIndex* pindex : setDirtyBlockIndex) vBlocks.push_back(pindex);
    std::vector<std::pair<uint256, const CDiskBlockPos*>> vUnindexed;
    vUnindexed.reserve(setDirtyUnindexedBlocks.size());
    for (const uint256& hash : setDirtyUnindexedBlocks) {
        const auto it = mapUnindexedBlocks.find(hash);
        vUnindexed.push_back(std::make_pair(hash, it == mapUnindexedBlocks.end() ? nullptr : &it->second));
    }

    try {
        if (!pblocktree->WriteBatchSync(vFiles, nLastBlockFile, vBlocks, vUnindexed)) return false;
    } catch (const dbwrapper_error& e) {
        LogPrintf("%s: %s\n", __func__, e.what());
        strReason = e.what();
        return false;
    }
    setDirtyFileInfo.clear();
    setDirtyBlockIndex.clear();
    setDirtyUnindexedBlocks.clear();
    return true;
}

// Flushes pcoinsTip. A failed chain-state batch throws (and every later one
// refuses): both are the same failure to the caller.
bool FlushCoinsCache(std::string& strReason)
{
    try {
        return pcoinsTip->Flush();
    } catch (const dbwrapper_error& e) {
        LogPrintf("%s: %s\n", __func__, e.what());
        strReason = e.what();
        return false;
    }
}

// The reason the node is aborted with after a failed database write: a
// full disk is named with its file (the user sees it so), any other
// failure was logged where it happened.
std::string DatabaseWriteFailure(const std::string& strWhat, const std::string& strReason)
{
    return DiskFullUserMessage(strReason).empty() ? strWhat : strWhat + ": " + strReason;
}

} // namespace

bool FlushStateToDisk(CValidationState& state, FlushStateMode mode, int nManualPruneHeight)
{
    static int64_t nLastWrite = 0;
    static int64_t nLastFlush = 0;
    static int64_t nLastSetChain = 0;

    // Read before cs_main: the pool's lock is never taken inside it here.
    const int64_t nMempoolUsage = int64_t(mempool.DynamicMemoryUsage());

    LOCK2(cs_main, cs_LastBlockFile);
    std::set<int> setFilesToPrune;
    bool fFlushForPrune = false;
    try {
        if (fPruneMode && !fReindex && (fCheckForPruning || nManualPruneHeight > 0)) {
            if (nManualPruneHeight > 0) {
                FindFilesToPruneManual(setFilesToPrune, nManualPruneHeight);
            } else {
                FindFilesToPrune(setFilesToPrune, Params().PruneAfterHeight());
                fCheckForPruning = false;
            }
            if (!setFilesToPrune.empty()) {
                fFlushForPrune = true;
                if (!fHavePruned) {
                    if (!pblocktree->WriteFlag("prunedblockfiles", true)) {
                        return AbortNode(state, "Failed to write to block index database");
                    }
                    fHavePruned = true;
                }
            }
        }

        const int64_t nNow = GetTimeMicros();
        if (nLastWrite == 0) nLastWrite = nNow;
        if (nLastFlush == 0) nLastFlush = nNow;
        if (nLastSetChain == 0) nLastSetChain = nNow;

        const int64_t nMempoolSizeMax = GetArg("-maxmempool", int64_t(DEFAULT_MAX_MEMPOOL_SIZE)) * 1000000;
        const FlushDecision d = DecideFlush(mode, nNow, nLastWrite, nLastFlush, nLastSetChain,
                                            pcoinsTip->DynamicMemoryUsage(), nCoinCacheUsage, nMempoolSizeMax,
                                            nMempoolUsage, fFlushForPrune);

        if (d.fWriteIndex) {
            if (!CheckDiskSpace(0)) return state.Error("out of disk space");
            // Block and undo data go first, so that no index entry written
            // below can point at data that is not yet on disk.
            // FlushBlockFile has already aborted the node when it fails.
            if (!FlushBlockFile()) return state.Error("Failed to commit block files to disk");
            std::string strReason;
            if (!WriteDirtyBlockIndex(strReason)) {
                return AbortNode(state, DatabaseWriteFailure("Failed to write to block index database", strReason));
            }
            if (fFlushForPrune) UnlinkPrunedFiles(setFilesToPrune);
            nLastWrite = nNow;
        }
        if (d.fDoFullFlush) {
            if (!CheckDiskSpace(FLUSH_DISK_BYTES_PER_ENTRY * pcoinsTip->GetCacheSize())) {
                return state.Error("out of disk space");
            }
            std::string strReason;
            if (!FlushCoinsCache(strReason)) {
                return AbortNode(state, DatabaseWriteFailure("Failed to write to coin database", strReason));
            }
            nLastFlush = nNow;
        }
        if (d.fNotify) {
            GetMainSignals().SetBestChain(chainActive.GetLocator());
            nLastSetChain = nNow;
        }
    } catch (const std::runtime_error& e) {
        return AbortNode(state, std::string("System error while flushing: ") + e.what());
    }
    return true;
}

bool FlushStateToDisk()
{
    CValidationState state;
    return FlushStateToDisk(state, FlushStateMode::Always);
}

void PruneAndFlush()
{
    CValidationState state;
    fCheckForPruning = true;
    FlushStateToDisk(state, FlushStateMode::None);
}

void PruneBlockFilesManual(int nManualPruneHeight)
{
    CValidationState state;
    FlushStateToDisk(state, FlushStateMode::None, nManualPruneHeight);
}
