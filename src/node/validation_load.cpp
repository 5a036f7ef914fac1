// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Loading the block index from the block-tree database at start-up, writing
// the genesis block on a fresh data directory, the teardown that undoes the
// loading, and the rewind of blocks whose witness data were never checked.

#include <node/validation.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/bestblock.h>
#include <node/blockstorage.h>
#include <node/coins.h>
#include <node/txdb.h>
#include <node/txmempool.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/logging.h>
#include <util/time.h>

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <exception>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

CBlockIndex* InsertBlockIndex(const uint256& hash)
{
    if (hash.IsNull()) return nullptr;

    BlockMap::iterator mi = mapBlockIndex.find(hash);
    if (mi != mapBlockIndex.end()) return mi->second;

    CBlockIndex* pindexNew = new CBlockIndex();
    mi = mapBlockIndex.insert(std::make_pair(hash, pindexNew)).first;
    pindexNew->pBlockHash = &((*mi).first);
    return pindexNew;
}

namespace {

// Derives what the database does not store, parents before children.
void ComputeDerivedFields()
{
    std::vector<std::pair<int, CBlockIndex*>> vSortedByHeight;
    vSortedByHeight.reserve(mapBlockIndex.size());
    for (const BlockMap::value_type& item : mapBlockIndex) {
        CBlockIndex* pindex = item.second;
        vSortedByHeight.push_back(std::make_pair(pindex->nHeight, pindex));
    }
    std::sort(vSortedByHeight.begin(), vSortedByHeight.end());

    for (const std::pair<int, CBlockIndex*>& item : vSortedByHeight) {
        CBlockIndex* pindex = item.second;
        pindex->nChainWork = (pindex->pprev ? pindex->pprev->nChainWork : 0) + GetBlockProof(*pindex);
        pindex->nChainTimeMax =
            (pindex->pprev ? std::max(pindex->pprev->nChainTimeMax, pindex->nTime) : pindex->nTime);
        // An entry's transactions count towards the chain only once every
        // ancestor's data is there; until then it waits as unlinked.
        if (pindex->nTx > 0) {
            if (pindex->pprev) {
                if (pindex->pprev->nChainTx) {
                    pindex->nChainTx = pindex->pprev->nChainTx + pindex->nTx;
                } else {
                    pindex->nChainTx = 0;
                    mapBlocksUnlinked.insert(std::make_pair(pindex->pprev, pindex));
                }
            } else {
                pindex->nChainTx = pindex->nTx;
            }
        }
        if (pindex->IsValid(BLOCK_VALID_TRANSACTIONS) && (pindex->nChainTx || pindex->pprev == nullptr))
            setBlockIndexCandidates.insert(pindex);
        if ((pindex->nStatus & BLOCK_FAILED_MASK) &&
            (!pindexBestInvalid || pindex->nChainWork > pindexBestInvalid->nChainWork))
            pindexBestInvalid = pindex;
        if (pindex->pprev) pindex->BuildSkip();
        if (pindex->IsValid(BLOCK_VALID_TREE) &&
            (pindexBestHeader == nullptr || CBlockIndexWorkComparator()(pindexBestHeader, pindex)))
            pindexBestHeader = pindex;
    }
}

// Reads the records of the block files: 0 to the last file, then any
// further ones a crash may have left recorded beyond it.
void LoadBlockFileInfo()
{
    pblocktree->ReadLastBlockFile(nLastBlockFile);
    vinfoBlockFile.resize(nLastBlockFile + 1);
    LogPrintf("%s: last block file = %i\n", "LoadBlockIndexDB", nLastBlockFile);
    for (int nFile = 0; nFile <= nLastBlockFile; nFile++) {
        pblocktree->ReadBlockFileInfo(nFile, vinfoBlockFile[nFile]);
    }
    LogPrintf("%s: last block file info: %s\n", "LoadBlockIndexDB", vinfoBlockFile[nLastBlockFile].ToString());
    for (int nFile = nLastBlockFile + 1; true; nFile++) {
        CBlockFileInfo info;
        if (!pblocktree->ReadBlockFileInfo(nFile, info)) break;
        vinfoBlockFile.push_back(info);
    }
}

// Whether every blk file that holds the data of some entry can be opened.
bool CheckDiskFilesPresent()
{
    LogPrintf("Checking all blk files are present...\n");
    std::set<int> setBlkDataFiles;
    for (const BlockMap::value_type& item : mapBlockIndex) {
        const CBlockIndex* pindex = item.second;
        if (pindex->nStatus & BLOCK_HAVE_DATA) setBlkDataFiles.insert(pindex->nFile);
    }
    for (int nFile : setBlkDataFiles) {
        CDiskBlockPos pos(nFile, 0);
        FILE* file = OpenBlockFile(pos, true);
        if (file == nullptr) return false;
        fclose(file);
    }
    return true;
}

// Makes the coins database's best block the active tip. Its absence from
// the index (an empty chain state) leaves the chain empty.
void LoadChainTip(const CChainParams& chainparams)
{
    BlockMap::iterator it = mapBlockIndex.find(pcoinsTip->GetBestBlock());
    if (it == mapBlockIndex.end()) return;
    chainActive.SetTip(it->second);
    // The tip is set here without UpdateTip, which publishes it for readers
    // that may not take cs_main (the pool's JSON, long polls).
    PublishBestBlock(chainActive.Tip());
    PruneBlockIndexCandidates();
    LogPrintf("%s: hashBestChain=%s height=%d date=%s progress=%f\n", "LoadBlockIndexDB",
              chainActive.Tip()->GetBlockHash().ToString(), chainActive.Height(),
              DateTimeStrFormat("%Y-%m-%d %H:%M:%S", chainActive.Tip()->GetBlockTime()),
              GuessVerificationProgress(chainparams.TxData(), chainActive.Tip()));
}

bool LoadBlockIndexDB(const CChainParams& chainparams)
{
    if (!pblocktree->LoadBlockIndexGuts(InsertBlockIndex)) return false;

    boost::this_thread::interruption_point();

    ComputeDerivedFields();

    LoadBlockFileInfo();

    if (!CheckDiskFilesPresent()) return false;

    pblocktree->ReadFlag("prunedblockfiles", fHavePruned);
    if (fHavePruned) LogPrintf("LoadBlockIndexDB(): Block files have previously been pruned\n");

    bool fReindexing = false;
    pblocktree->ReadReindexing(fReindexing);
    if (fReindexing) fReindex = true;

    pblocktree->ReadFlag("txindex", fTxIndex);
    LogPrintf("%s: transaction index %s\n", "LoadBlockIndexDB", fTxIndex ? "enabled" : "disabled");

    LoadChainTip(chainparams);
    return true;
}

// Whether the segwit rules held for pindex's block while it lacks the mark
// that its witness data were checked.
bool MissesCheckedWitness(const CBlockIndex* pindex, const Consensus::Params& params)
{
    return IsWitnessEnabled(pindex->pprev, params) && !(pindex->nStatus & BLOCK_OPT_WITNESS);
}

} // namespace

bool LoadBlockIndex(const CChainParams& chainparams)
{
    // During a reindex the index is rebuilt from the block files instead.
    if (fReindex) return true;
    return LoadBlockIndexDB(chainparams);
}

void UnloadBlockIndex()
{
    LOCK(cs_main);
    setBlockIndexCandidates.clear();
    chainActive.SetTip(nullptr);
    PublishBestBlock(nullptr);
    pindexBestInvalid = nullptr;
    pindexBestHeader = nullptr;
    mempool.clear();
    mapBlocksUnlinked.clear();
    {
        LOCK(cs_LastBlockFile);
        vinfoBlockFile.clear();
        nLastBlockFile = 0;
        setDirtyFileInfo.clear();
    }
    {
        LOCK(cs_nBlockSequenceId);
        nBlockSequenceId = 1;
    }
    setDirtyBlockIndex.clear();
    versionbitscache.Clear();
    for (ThresholdConditionCache& cache : warningcache) cache.clear();

    for (BlockMap::value_type& entry : mapBlockIndex) delete entry.second;
    mapBlockIndex.clear();
    fHavePruned = false;
}

bool InitBlockIndex(const CChainParams& chainparams)
{
    LOCK(cs_main);

    if (chainActive.Genesis() != nullptr) return true;

    fTxIndex = GetBoolArg("-txindex", DEFAULT_TXINDEX);
    pblocktree->WriteFlag("txindex", fTxIndex);
    LogPrintf("Initializing databases...\n");

    // A reindex reads the genesis block already in the block files.
    if (fReindex) return true;

    try {
        const CBlock& block = chainparams.GenesisBlock();
        const unsigned int nBlockSize =
            static_cast<unsigned int>(::GetSerializeSize(block, SERTYPE_DISK, CLIENT_VERSION));
        CDiskBlockPos blockPos;
        CValidationState state;
        if (!FindBlockPos(state, blockPos, nBlockSize + 8, 0, block.GetBlockTime()))
            return error("LoadBlockIndex(): FindBlockPos failed");
        if (!WriteBlockToDisk(block, blockPos, chainparams.MessageStart()))
            return error("LoadBlockIndex(): writing genesis block to disk failed");
        CBlockIndex* pindex = AddToBlockIndex(block);
        if (!ReceivedBlockTransactions(block, state, pindex, blockPos))
            return error("LoadBlockIndex(): genesis block not accepted");
        // The chain state on disk must match before start-up verifies it.
        return FlushStateToDisk(state, FlushStateMode::Always);
    } catch (const std::runtime_error& e) {
        return error("LoadBlockIndex(): failed to initialize block database: %s", e.what());
    }
}

bool RewindBlockIndex(const CChainParams& chainparams)
{
    LOCK(cs_main);
    const Consensus::Params& params = chainparams.GetConsensus();

    int nHeight = 1;
    while (nHeight <= chainActive.Height()) {
        if (MissesCheckedWitness(chainActive[nHeight], params)) break;
        nHeight++;
    }

    // nHeight is now the height of the first block to forget, or one past
    // the tip.
    CValidationState state;
    CBlockIndex* pindex = chainActive.Tip();
    while (chainActive.Height() >= nHeight) {
        if (fPruneMode && !(chainActive.Tip()->nStatus & BLOCK_HAVE_DATA)) {
            // Without data the block cannot be disconnected; keep it and
            // what lies below.
            break;
        }
        if (!DisconnectTip(state, chainparams, true))
            return error("RewindBlockIndex: unable to disconnect block at height %i", pindex->nHeight);
        // Bounds the memory of a long rewind.
        if (!FlushStateToDisk(state, FlushStateMode::Periodic)) return false;
        pindex = chainActive.Tip();
    }

    // Reduce the forgotten entries to headers; the others that qualify are
    // candidates again.
    for (BlockMap::value_type& item : mapBlockIndex) {
        CBlockIndex* pindexIter = item.second;
        if (MissesCheckedWitness(pindexIter, params) && !chainActive.Contains(pindexIter)) {
            const unsigned int nLevel =
                std::min<unsigned int>(pindexIter->nStatus & BLOCK_VALID_MASK, BLOCK_VALID_TREE);
            pindexIter->nStatus = (pindexIter->nStatus & ~static_cast<unsigned int>(BLOCK_VALID_MASK)) | nLevel;
            pindexIter->nStatus &= ~(BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO);
            pindexIter->nFile = 0;
            pindexIter->nBlockDataPos = 0;
            pindexIter->nUndoDataPos = 0;
            pindexIter->nTx = 0;
            pindexIter->nChainTx = 0;
            pindexIter->nSequenceId = 0;
            setDirtyBlockIndex.insert(pindexIter);
            setBlockIndexCandidates.erase(pindexIter);
            auto range = mapBlocksUnlinked.equal_range(pindexIter->pprev);
            while (range.first != range.second) {
                if (range.first->second == pindexIter) {
                    range.first = mapBlocksUnlinked.erase(range.first);
                } else {
                    ++range.first;
                }
            }
        } else if (pindexIter->IsValid(BLOCK_VALID_TRANSACTIONS) && pindexIter->nChainTx) {
            setBlockIndexCandidates.insert(pindexIter);
        }
    }

    // On a fresh directory the genesis block is stored but not yet
    // connected: with no tip there is nothing to prune against.
    if (chainActive.Tip() != nullptr) PruneBlockIndexCandidates();
    CheckBlockIndex(params);

    if (!FlushStateToDisk(state, FlushStateMode::Always)) return false;
    return true;
}
