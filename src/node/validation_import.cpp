// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Block-file import: reads files of blk records (the node's own block files
// when re-indexing, or outside files) and feeds their blocks to block
// acceptance.

#include <node/validation.h>

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <consensus/validationstate.h>
#include <node/abortnode.h>
#include <node/blockstorage.h>
#include <node/powprefetch.h>
#include <node/txdb.h>
#include <primitives/block.h>
#include <util/clientversion.h>
#include <util/logging.h>
#include <util/serialize.h>
#include <util/streams.h>
#include <util/strformat.h>
#include <util/time.h>

#include <boost/filesystem/operations.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

std::multimap<uint256, CDiskBlockPos> mapBlocksUnknownParent;
std::map<uint256, CDiskBlockPos> mapUnindexedBlocks;
std::set<uint256> setDirtyUnindexedBlocks;

void NoteUnindexedBlock(const uint256& hash, const CDiskBlockPos* pos)
{
    if (pos != nullptr) {
        mapUnindexedBlocks[hash] = *pos;
    } else if (mapUnindexedBlocks.erase(hash) == 0) {
        return;
    }
    setDirtyUnindexedBlocks.insert(hash);
}

void LoadUnindexedBlocks()
{
    std::map<uint256, CDiskBlockPos> blocks;
    if (!pblocktree->ReadUnindexedBlocks(blocks)) return;
    LOCK2(cs_main, cs_LastBlockFile);
    for (const auto& item : blocks) {
        const BlockMap::const_iterator mi = mapBlockIndex.find(item.first);
        const CDiskBlockPos& pos = item.second;
        // A block the index now holds with data, or a position outside what
        // its file records (damage, or an older version's rebuild), is no
        // longer remembered.
        const bool fInRecordedPart = pos.nFile >= 0 && static_cast<size_t>(pos.nFile) < vinfoBlockFile.size() &&
                                     pos.nPos >= 8 && pos.nPos < vinfoBlockFile[pos.nFile].nSize;
        if ((mi != mapBlockIndex.end() && (mi->second->nStatus & BLOCK_HAVE_DATA)) || !fInRecordedPart) {
            setDirtyUnindexedBlocks.insert(item.first);
            continue;
        }
        mapUnindexedBlocks.insert(item);
    }
    if (!mapUnindexedBlocks.empty())
        LogPrintf("%u blocks are held in the block files without index data\n", (unsigned int)mapUnindexedBlocks.size());
}

namespace {

/** Smallest size field a record may carry: one block header. */
const unsigned int MIN_BLOCK_RECORD_SIZE = 80;

/** Accepts, parents first, every remembered block that waited for hash (and
 * then for those blocks); each entry is dropped whether or not its block
 * could be read and accepted. Returns how many were accepted. */
int ProcessWaitingChildren(const CChainParams& chainparams, const uint256& hash)
{
    int nLoaded = 0;
    std::deque<uint256> queue;
    queue.push_back(hash);
    while (!queue.empty()) {
        const uint256 head = queue.front();
        queue.pop_front();
        std::pair<std::multimap<uint256, CDiskBlockPos>::iterator, std::multimap<uint256, CDiskBlockPos>::iterator>
            range = mapBlocksUnknownParent.equal_range(head);
        while (range.first != range.second) {
            std::multimap<uint256, CDiskBlockPos>::iterator it = range.first;
            std::shared_ptr<CBlock> pblockrecursive = std::make_shared<CBlock>();
            if (ReadBlockFromDisk(*pblockrecursive, it->second, chainparams.GetConsensus())) {
                LogPrint("reindex", "%s: Processing out of order child %s of %s\n", "LoadExternalBlockFile",
                         pblockrecursive->GetHash().ToString(), head.ToString());
                LOCK(cs_main);
                CValidationState dummy;
                if (AcceptBlock(pblockrecursive, dummy, chainparams, nullptr, true, &it->second, nullptr)) {
                    nLoaded++;
                    queue.push_back(pblockrecursive->GetHash());
                }
            }
            range.first = mapBlocksUnknownParent.erase(it);
            NotifyHeaderTip();
        }
    }
    return nLoaded;
}

/** The reading loop of LoadExternalBlockFile: the number of blocks
 * accepted. Positions count from where fileIn stands when handed over.
 * With pnReadableEnd, the file position just past the last record whose
 * block could be read (accepted or not) goes there; it is left alone when
 * none could. */
int ImportBlockRecords(const CChainParams& chainparams, FILE* fileIn, CDiskBlockPos* dbp,
                       uint64_t* pnReadableEnd = nullptr)
{
    int nLoaded = 0;
    const long nStartPos = fileIn ? std::ftell(fileIn) : -1;
    const uint64_t nBase = nStartPos > 0 ? static_cast<uint64_t>(nStartPos) : 0;
    try {
        // Two largest blocks fit the buffer; the rewind window holds a whole
        // largest record with its header, so a failed candidate is searched
        // again without touching the file.
        CBufferedFile blkdat(fileIn, 2 * MAX_BLOCK_SERIALIZED_SIZE, MAX_BLOCK_SERIALIZED_SIZE + 8, SERTYPE_DISK,
                             CLIENT_VERSION);
        uint64_t nRewind = blkdat.GetPos();
        const unsigned char* pchMessageStart = chainparams.MessageStart();
        // Helpers on the script-check thread budget check the proof of work
        // of the headers ahead, so that acceptance finds them in the record.
        CProofOfWorkPrefetch prefetch(fileIn, chainparams, nScriptCheckThreads - 1);
        while (!blkdat.eof()) {
            boost::this_thread::interruption_point();

            blkdat.SetPos(nRewind);
            blkdat.SetLimit(); // clear the limit of the last block
            unsigned int nSize = 0;
            try {
                // Find a record header: the message start, then a plausible
                // size.
                unsigned char buf[4];
                blkdat.FindByte(static_cast<char>(pchMessageStart[0]));
                nRewind = blkdat.GetPos() + 1;
                blkdat.read(reinterpret_cast<char*>(buf), sizeof(buf));
                if (std::memcmp(buf, pchMessageStart, sizeof(buf)) != 0) continue;
                blkdat >> nSize;
                if (nSize < MIN_BLOCK_RECORD_SIZE || nSize > MAX_BLOCK_SERIALIZED_SIZE) continue;
            } catch (const std::exception&) {
                // Normally the end of the file.
                break;
            }
            try {
                const uint64_t nBlockPos = blkdat.GetPos();
                if (dbp) dbp->nPos = static_cast<unsigned int>(nBase + nBlockPos);
                blkdat.SetLimit(nBlockPos + nSize);
                std::shared_ptr<CBlock> pblock = std::make_shared<CBlock>();
                CBlock& block = *pblock;
                blkdat >> block;
                nRewind = blkdat.GetPos();
                prefetch.BlockRead();
                if (pnReadableEnd) *pnReadableEnd = std::max(*pnReadableEnd, nBase + nBlockPos + nSize);

                const uint256 hash = block.GetHash();
                const bool fGenesis = hash == chainparams.GetConsensus().hashGenesisBlock;
                bool fParentKnown = fGenesis;
                if (!fGenesis) {
                    // Peers and RPC change the index between blocks.
                    LOCK(cs_main);
                    fParentKnown = mapBlockIndex.count(block.hashPrevBlock) != 0;
                }
                if (!fParentKnown) {
                    LogPrint("reindex", "%s: Out of order block %s, parent %s not known\n", "LoadExternalBlockFile",
                             hash.ToString(), block.hashPrevBlock.ToString());
                    if (dbp) {
                        mapBlocksUnknownParent.insert(std::make_pair(block.hashPrevBlock, *dbp));
                        // Found where it lies again when it arrives before
                        // its parent is accepted here, or after a restart.
                        LOCK(cs_main);
                        const BlockMap::iterator mi = mapBlockIndex.find(hash);
                        if (mi == mapBlockIndex.end() || !(mi->second->nStatus & BLOCK_HAVE_DATA))
                            NoteUnindexedBlock(hash, dbp);
                    }
                    continue;
                }

                bool fHaveData;
                {
                    LOCK(cs_main);
                    const BlockMap::iterator mi = mapBlockIndex.find(hash);
                    fHaveData = mi != mapBlockIndex.end() && (mi->second->nStatus & BLOCK_HAVE_DATA);
                    if (!fHaveData) {
                        CValidationState state;
                        if (AcceptBlock(pblock, state, chainparams, nullptr, true, dbp, nullptr)) nLoaded++;
                        if (state.IsError()) break;
                    } else if (!fGenesis && mi->second->nHeight % 1000 == 0) {
                        LogPrint("reindex", "Block Import: already had block %s at height %d\n", hash.ToString(),
                                 mi->second->nHeight);
                    }
                }

                // The genesis block becomes the tip at once, so that the
                // blocks after it connect as they come.
                if (fGenesis) {
                    CValidationState state;
                    if (!ActivateBestChain(state, chainparams)) break;
                }

                NotifyHeaderTip();

                nLoaded += ProcessWaitingChildren(chainparams, hash);
            } catch (const std::exception& e) {
                LogPrintf("%s: Deserialize or I/O error - %s\n", "LoadExternalBlockFile", e.what());
            }
        }
    } catch (const std::runtime_error& e) {
        AbortNode(std::string("System error: ") + e.what());
    }
    return nLoaded;
}

/** Whether the blk file of pos holds the network's message start anywhere
 * from pos.nPos on: a tail of pre-allocated zeros holds none. */
bool TailHoldsRecords(const CDiskBlockPos& pos, const unsigned char* pchMessageStart)
{
    FILE* file = std::fopen(GetBlockPosFilename(pos, "blk").string().c_str(), "rb");
    if (file == nullptr) return false;
    bool fFound = false;
    if (std::fseek(file, static_cast<long>(pos.nPos), SEEK_SET) == 0) {
        std::vector<unsigned char> buf(3 + (1 << 20));
        size_t nKept = 0; // the last bytes of the previous chunk
        while (!fFound) {
            const size_t nRead = std::fread(buf.data() + nKept, 1, buf.size() - nKept, file);
            if (nRead == 0) break;
            const size_t nHave = nKept + nRead;
            fFound = std::search(buf.begin(), buf.begin() + nHave, pchMessageStart, pchMessageStart + 4) !=
                     buf.begin() + nHave;
            nKept = std::min<size_t>(3, nHave);
            std::memmove(buf.data(), buf.data() + nHave - nKept, nKept);
        }
    }
    std::fclose(file);
    return fFound;
}

} // namespace

bool LoadExternalBlockFile(const CChainParams& chainparams, FILE* fileIn, CDiskBlockPos* dbp)
{
    const int64_t nStart = GetTimeMillis();
    const int nLoaded = ImportBlockRecords(chainparams, fileIn, dbp);
    if (nLoaded > 0) LogPrintf("Loaded %i blocks from external file in %dms\n", nLoaded, GetTimeMillis() - nStart);
    return nLoaded > 0;
}

int RecoverUnrecordedBlocks(const CChainParams& chainparams)
{
    // Blocks are appended to the last recorded file and, after a roll-over
    // the index never heard of, to the files after it; older files were
    // finished before the last flush. Each file longer than its record, from
    // where the record ends.
    int nFirst;
    {
        LOCK(cs_LastBlockFile);
        nFirst = nLastBlockFile;
    }
    std::vector<CDiskBlockPos> vTails;
    for (int nFile = nFirst; nFile < std::numeric_limits<int>::max(); nFile++) {
        boost::system::error_code ec;
        const uintmax_t nLength = boost::filesystem::file_size(GetBlockPosFilename(CDiskBlockPos(nFile, 0), "blk"), ec);
        if (ec) break;
        LOCK(cs_LastBlockFile);
        const unsigned int nRecorded =
            static_cast<size_t>(nFile) < vinfoBlockFile.size() ? vinfoBlockFile[nFile].nSize : 0;
        if (nLength > nRecorded) vTails.push_back(CDiskBlockPos(nFile, nRecorded));
    }
    vTails.erase(std::remove_if(vTails.begin(), vTails.end(),
                                [&](const CDiskBlockPos& tail) { return !TailHoldsRecords(tail, chainparams.MessageStart()); }),
                 vTails.end());
    if (vTails.empty()) return 0;

    // New blocks are accepted on a chain with a tip, as when re-indexing:
    // an index whose chain state was never flushed connects what it holds
    // first (the genesis block at least).
    bool fEmpty;
    {
        LOCK(cs_main);
        fEmpty = chainActive.Tip() == nullptr;
    }
    if (fEmpty) {
        CValidationState state;
        if (!ActivateBestChain(state, chainparams)) {
            LogPrintf("%s: cannot connect the stored chain: %s\n", "RecoverUnrecordedBlocks", FormatStateMessage(state));
            return -1;
        }
    }

    int nRecovered = 0;
    for (const CDiskBlockPos& tail : vTails) {
        FILE* file = std::fopen(GetBlockPosFilename(tail, "blk").string().c_str(), "rb");
        if (file == nullptr) break;
        if (std::fseek(file, static_cast<long>(tail.nPos), SEEK_SET) != 0) {
            std::fclose(file);
            break;
        }
        LogPrintf("Looking for blocks stored after the last flush in blk%05u.dat from position %u\n",
                  static_cast<unsigned int>(tail.nFile), tail.nPos);
        // Accepted where they lie, as by a reindex: the record of the file
        // grows over them, so that the next block is appended after the
        // last good one. A torn or zeroed tail is skipped and later
        // overwritten.
        CDiskBlockPos pos = tail;
        uint64_t nReadableEnd = 0;
        nRecovered += ImportBlockRecords(chainparams, file, &pos, &nReadableEnd);
        // Blocks stored before their parent's data were (the parent still
        // missing, or its header never written to the index) are not
        // accepted, but they are still records: the file ends after the
        // last readable one, whatever its parent, so that nothing a peer
        // sent is written over.
        if (nReadableEnd > 0) {
            LOCK(cs_LastBlockFile);
            if (vinfoBlockFile.size() <= static_cast<size_t>(tail.nFile)) vinfoBlockFile.resize(tail.nFile + 1);
            CBlockFileInfo& info = vinfoBlockFile[tail.nFile];
            if (nReadableEnd > info.nSize && nReadableEnd < MAX_BLOCKFILE_SIZE) {
                LogPrintf("Keeping blk%05u.dat up to position %u: the blocks there whose parent is not known are "
                          "not written over\n", static_cast<unsigned int>(tail.nFile),
                          static_cast<unsigned int>(nReadableEnd));
                info.nSize = static_cast<unsigned int>(nReadableEnd);
                setDirtyFileInfo.insert(tail.nFile);
            }
        }
    }
    // Blocks whose parent never turned up stay where they are, unindexed
    // (remembered in mapUnindexedBlocks); the import thread starts with an
    // empty list.
    mapBlocksUnknownParent.clear();
    if (nRecovered > 0) LogPrintf("Took back %d blocks stored after the last flush\n", nRecovered);
    return nRecovered;
}
