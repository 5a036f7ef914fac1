// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Loading the block index from the block-tree database at start-up, writing
// the genesis block on a fresh data directory, the teardown that undoes the
// loading, and the rewind of blocks whose witness data were never checked.

#include <node/validation.h>

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <consensus/validationstate.h>
#include <node/bestblock.h>
#include <node/blockstorage.h>
#include <node/coins.h>
#include <node/txdb.h>
#include <node/txmempool.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/time.h>

#include <boost/filesystem/operations.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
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

/** The smallest serialised transaction: version, no input, no output, lock
 * time. */
const unsigned int MIN_TRANSACTION_SIZE = 10;

// An entry as the load errors name it.
std::string Describe(const CBlockIndex* pindex)
{
    return strprintf("block %s (height %d)", pindex->GetBlockHash().ToString(), pindex->nHeight);
}

// The stored fields of every entry, each against itself and its parent:
// what no index this node wrote can hold. Run before anything is derived
// from them (the skip pointers assume consistent heights). False, after
// logging the first such entry, when the index is damaged.
bool CheckStoredEntries(const Consensus::Params& params)
{
    bool fPruned = false;
    pblocktree->ReadFlag("prunedblockfiles", fPruned);
    const arith_uint256 bnPowLimit = UintToArith256(params.powLimit);
    const CBlockIndex* pindexRoot = nullptr;
    for (const BlockMap::value_type& item : mapBlockIndex) {
        const CBlockIndex* pindex = item.second;
        const CBlockIndex* pprev = pindex->pprev;
        const unsigned int nLevel = pindex->nStatus & BLOCK_VALID_MASK;
        if (pprev == nullptr) {
            if (pindex->nHeight != 0) return error("%s: %s has no parent", "LoadBlockIndexDB", Describe(pindex));
            if (pindexRoot != nullptr) {
                return error("%s: %s and block %s both have no parent", "LoadBlockIndexDB", Describe(pindex),
                             pindexRoot->GetBlockHash().ToString());
            }
            pindexRoot = pindex;
        } else if (pindex->nHeight < 1 || pprev->nHeight != pindex->nHeight - 1) {
            return error("%s: %s does not follow its parent %s (height %d)", "LoadBlockIndexDB", Describe(pindex),
                         pprev->GetBlockHash().ToString(), pprev->nHeight);
        }
        bool fNegative = false;
        bool fOverflow = false;
        arith_uint256 bnTarget;
        bnTarget.SetCompact(pindex->nBits, &fNegative, &fOverflow);
        if (fNegative || fOverflow || bnTarget == 0 || bnTarget > bnPowLimit) {
            return error("%s: %s has an impossible target %08x", "LoadBlockIndexDB", Describe(pindex), pindex->nBits);
        }
        const char* strFault = nullptr;
        if (nLevel > BLOCK_VALID_SCRIPTS) {
            strFault = "an unknown validity level";
        } else if (pindex->nTx > MAX_BLOCK_SERIALIZED_SIZE / MIN_TRANSACTION_SIZE) {
            strFault = "more transactions than a block can hold";
        } else if (pprev != nullptr && nLevel < BLOCK_VALID_TREE) {
            strFault = "a validity level below that of a stored header";
        } else if ((pindex->nStatus & BLOCK_HAVE_UNDO) && !(pindex->nStatus & BLOCK_HAVE_DATA)) {
            strFault = "undo data without block data";
        } else if ((nLevel >= BLOCK_VALID_TRANSACTIONS) != (pindex->nTx > 0)) {
            strFault = "a transaction count that does not match its validity level";
        } else if ((pindex->nStatus & BLOCK_HAVE_DATA) && pindex->nTx == 0) {
            strFault = "block data without transactions";
        } else if (!fPruned && !(pindex->nStatus & BLOCK_HAVE_DATA) && pindex->nTx > 0) {
            strFault = "transactions without block data, though nothing was pruned";
        } else if (pprev != nullptr && pprev->pprev != nullptr && nLevel >= BLOCK_VALID_CHAIN &&
                   (pprev->nStatus & BLOCK_VALID_MASK) < std::min<unsigned int>(nLevel, BLOCK_VALID_SCRIPTS)) {
            strFault = "a validity level above its parent's";
        }
        if (strFault != nullptr) return error("%s: %s has %s", "LoadBlockIndexDB", Describe(pindex), strFault);
    }
    return true;
}

// An entry marked for a failed ancestor (BLOCK_FAILED_CHILD alone) needs an
// ancestor that failed itself; without one the index is damaged: false
// (logged). Between the two, every entry must carry a mark as well, which
// the clearing of marks (ResetBlockFailureFlags) relies on. An index
// written before candidate selection had its marks written with the next
// flush may lack some of them: the marks of some blocks of a branch above
// an invalid block were written, those of others below them were not.
// These entries are marked here, and written again with the next flush.
// Runs after CheckStoredEntries: the heights fall towards the root.
bool CompleteFailedAncestorMarks()
{
    for (const BlockMap::value_type& item : mapBlockIndex) {
        CBlockIndex* pindex = item.second;
        if ((pindex->nStatus & BLOCK_FAILED_MASK) != BLOCK_FAILED_CHILD) continue;
        CBlockIndex* pindexMarked = pindex->pprev;
        while (pindexMarked != nullptr && !(pindexMarked->nStatus & BLOCK_FAILED_MASK))
            pindexMarked = pindexMarked->pprev;
        if (pindexMarked == nullptr) {
            return error("%s: %s has a mark for a failed ancestor, but no ancestor is marked failed",
                         "LoadBlockIndexDB", Describe(pindex));
        }
        // An ancestor marked the same way is looked at in its own turn.
        for (CBlockIndex* pindexWalk = pindex->pprev; pindexWalk != pindexMarked; pindexWalk = pindexWalk->pprev) {
            pindexWalk->nStatus |= BLOCK_FAILED_CHILD;
            setDirtyBlockIndex.insert(pindexWalk);
        }
    }
    return true;
}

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

/** Largest size a block or undo file's record may claim: far beyond any
 * file this node writes, and low enough that no position computed from it
 * wraps around. */
const unsigned int MAX_RECORDED_FILE_SIZE = 0x7FFFFFFF;

// Reads the records of the block files: 0 to the last file, then any
// further ones a crash may have left recorded beyond it. False (logged)
// when the last file's number or a record cannot be right.
bool LoadBlockFileInfo()
{
    pblocktree->ReadLastBlockFile(nLastBlockFile);
    LogPrintf("%s: last block file = %i\n", "LoadBlockIndexDB", nLastBlockFile);
    // The file being appended to has its record and exists: a number that
    // fails either is damage, and would size the file table after it.
    if (nLastBlockFile < 0) return error("%s: impossible last block file %i", "LoadBlockIndexDB", nLastBlockFile);
    if (nLastBlockFile > 0) {
        CBlockFileInfo info;
        if (!pblocktree->ReadBlockFileInfo(nLastBlockFile, info) ||
            !boost::filesystem::exists(GetBlockPosFilename(CDiskBlockPos(nLastBlockFile, 0), "blk"))) {
            return error("%s: the last block file %i has no record or no file", "LoadBlockIndexDB", nLastBlockFile);
        }
    }
    vinfoBlockFile.resize(nLastBlockFile + 1);
    for (int nFile = 0; nFile <= nLastBlockFile; nFile++) {
        pblocktree->ReadBlockFileInfo(nFile, vinfoBlockFile[nFile]);
    }
    LogPrintf("%s: last block file info: %s\n", "LoadBlockIndexDB", vinfoBlockFile[nLastBlockFile].ToString());
    for (int nFile = nLastBlockFile + 1; nFile < std::numeric_limits<int>::max(); nFile++) {
        CBlockFileInfo info;
        if (!pblocktree->ReadBlockFileInfo(nFile, info)) break;
        vinfoBlockFile.push_back(info);
    }
    for (size_t nFile = 0; nFile < vinfoBlockFile.size(); nFile++) {
        const CBlockFileInfo& info = vinfoBlockFile[nFile];
        if (info.nSize > MAX_RECORDED_FILE_SIZE || info.nUndoSize > MAX_RECORDED_FILE_SIZE ||
            (info.nBlocks > 0 && info.nHeightFirst > info.nHeightLast)) {
            return error("%s: impossible record of block file %u: %s", "LoadBlockIndexDB", (unsigned int)nFile,
                         info.ToString());
        }
    }
    return true;
}

// Whether the position of every entry with data lies in what its file's
// record says was written, its height within the file's range, and no file
// holds more entries than it recorded blocks. False (logged) at the first
// entry that does not.
bool CheckStoredPositions()
{
    // Smallest records: a block header; an undo count and the checksum.
    const unsigned int MIN_BLOCK_RECORD = 80;
    const unsigned int MIN_UNDO_RECORD = 1 + 32;
    std::vector<unsigned int> vBlocks(vinfoBlockFile.size(), 0);
    for (const BlockMap::value_type& item : mapBlockIndex) {
        const CBlockIndex* pindex = item.second;
        if (!(pindex->nStatus & BLOCK_HAVE_MASK)) continue;
        if (pindex->nFile < 0 || static_cast<size_t>(pindex->nFile) >= vinfoBlockFile.size()) {
            return error("%s: %s lies in block file %d, which has no record", "LoadBlockIndexDB", Describe(pindex),
                         pindex->nFile);
        }
        const CBlockFileInfo& info = vinfoBlockFile[pindex->nFile];
        const char* strFault = nullptr;
        if ((pindex->nStatus & BLOCK_HAVE_DATA) &&
            (pindex->nBlockDataPos < 8 || pindex->nBlockDataPos > info.nSize ||
             info.nSize - pindex->nBlockDataPos < MIN_BLOCK_RECORD)) {
            strFault = "block data";
        } else if ((pindex->nStatus & BLOCK_HAVE_UNDO) &&
                   (pindex->nUndoDataPos < 8 || pindex->nUndoDataPos > info.nUndoSize ||
                    info.nUndoSize - pindex->nUndoDataPos < MIN_UNDO_RECORD)) {
            strFault = "undo data";
        } else if ((pindex->nStatus & BLOCK_HAVE_DATA) &&
                   (++vBlocks[pindex->nFile] > info.nBlocks || static_cast<unsigned int>(pindex->nHeight) < info.nHeightFirst ||
                    static_cast<unsigned int>(pindex->nHeight) > info.nHeightLast)) {
            strFault = "block data";
        }
        if (strFault != nullptr) {
            return error("%s: the %s of %s (file %d, positions %u and %u) lie outside what %s records", "LoadBlockIndexDB",
                         strFault, Describe(pindex), pindex->nFile, pindex->nBlockDataPos, pindex->nUndoDataPos,
                         info.ToString());
        }
    }
    return true;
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

// Makes the coins database's best block the active tip. An empty chain
// state (no best block and no coins) leaves the chain empty. Coins without
// a best block, or a best block the index does not hold, or holds without
// the data of its chain, mean the chain state or the index is damaged (or
// the index older than the chain state): false (logged). A best block
// marked failed is a state this node writes itself (an invalidation whose
// marks were written before the coins were flushed): the chain starts there
// and is taken back below the failed blocks at once (their entries keep
// their data); activation then moves on to the best valid chain. A block
// that cannot be disconnected is damage: false (logged).
bool LoadChainTip(const CChainParams& chainparams)
{
    const uint256 hashBest = pcoinsTip->GetBestBlock();
    if (hashBest.IsNull()) {
        // Every flush writes the coins and the best block in one batch:
        // coins alone are what is left of a damaged chain state, and a
        // chain connected from the genesis block over them would find its
        // outputs there already and mark the valid chain invalid.
        const std::unique_ptr<CCoinsViewCursor> cursor(pcoinsTip->Cursor());
        if (cursor && cursor->Valid()) {
            return error("%s: the chain state holds coins but no best block: it is damaged", "LoadBlockIndexDB");
        }
        return true;
    }
    BlockMap::iterator it = mapBlockIndex.find(hashBest);
    if (it == mapBlockIndex.end()) {
        return error("%s: the chain state is at block %s, which the block index does not hold: the index is "
                     "behind the chain state or damaged", "LoadBlockIndexDB", hashBest.ToString());
    }
    if (it->second->nChainTx == 0) {
        return error("%s: the chain state is at block %s (height %d), which the block index holds without the "
                     "data of its chain", "LoadBlockIndexDB", hashBest.ToString(), it->second->nHeight);
    }
    chainActive.SetTip(it->second);
    // The tip is set here without UpdateTip, which publishes it for readers
    // that may not take cs_main (the pool's JSON, long polls).
    PublishBestBlock(chainActive.Tip());
    if (chainActive.Tip()->nStatus & BLOCK_FAILED_MASK) {
        // Before anything else meets the index (the blocks taken back
        // below, the consistency check), whose rules assume a valid tip.
        LogPrintf("%s: the chain state is at block %s (height %d), which is marked failed: taking it back\n",
                  "LoadBlockIndexDB", hashBest.ToString(), chainActive.Height());
        LOCK(cs_main);
        CValidationState state;
        while (chainActive.Tip()->nStatus & BLOCK_FAILED_MASK) {
            const int nHeight = chainActive.Height();
            if (!DisconnectTip(state, chainparams, true)) {
                return error("%s: unable to disconnect the failed block at height %d", "LoadBlockIndexDB", nHeight);
            }
            if (!FlushStateToDisk(state, FlushStateMode::Periodic)) return false;
        }
    }
    PruneBlockIndexCandidates();
    LogPrintf("%s: hashBestChain=%s height=%d date=%s progress=%f\n", "LoadBlockIndexDB",
              chainActive.Tip()->GetBlockHash().ToString(), chainActive.Height(),
              DateTimeStrFormat("%Y-%m-%d %H:%M:%S", chainActive.Tip()->GetBlockTime()),
              GuessVerificationProgress(chainparams.TxData(), chainActive.Tip()));
    return true;
}

bool LoadBlockIndexDB(const CChainParams& chainparams)
{
    if (!pblocktree->LoadBlockIndexGuts(InsertBlockIndex)) return false;

    boost::this_thread::interruption_point();

    // Another network's index: left as read for start-up to refuse for its
    // genesis block, rather than judged by this network's rules.
    if (!mapBlockIndex.empty() && mapBlockIndex.count(chainparams.GetConsensus().hashGenesisBlock) == 0) return true;

    if (!CheckStoredEntries(chainparams.GetConsensus())) return false;
    if (!CompleteFailedAncestorMarks()) return false;

    ComputeDerivedFields();

    if (!LoadBlockFileInfo()) return false;
    if (!CheckStoredPositions()) return false;

    if (!CheckDiskFilesPresent()) return false;

    // Data the index holds that could not be read while the node ran: the
    // block files are damaged, even if the checks above saw nothing.
    // Each place recorded is read again: what reads and checks now (a
    // file restored, say) clears the record.
    if (!CheckRecordedDamage(chainparams.GetConsensus())) {
        return error("%s: block or undo data the index holds were found unreadable while the node ran: the block "
                     "files are damaged", "LoadBlockIndexDB");
    }

    pblocktree->ReadFlag("prunedblockfiles", fHavePruned);
    if (fHavePruned) LogPrintf("LoadBlockIndexDB(): Block files have previously been pruned\n");

    bool fReindexing = false;
    pblocktree->ReadReindexing(fReindexing);
    if (fReindexing) fReindex = true;

    pblocktree->ReadFlag("txindex", fTxIndex);
    LogPrintf("%s: transaction index %s\n", "LoadBlockIndexDB", fTxIndex ? "enabled" : "disabled");

    LoadUnindexedBlocks();

    if (!LoadChainTip(chainparams)) return false;

    // Blocks stored after the last flush lie beyond what the file records
    // say; they are taken back before anything is written over them. An
    // unfinished reindex reads every file anyway.
    if (!fReindex && RecoverUnrecordedBlocks(chainparams) < 0) return false;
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
    CloseBlockFileAppends();
    {
        LOCK(cs_nBlockSequenceId);
        nBlockSequenceId = 1;
    }
    setDirtyBlockIndex.clear();
    mapUnindexedBlocks.clear();
    setDirtyUnindexedBlocks.clear();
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
