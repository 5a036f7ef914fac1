// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/blockstorage.h>

#include <compat/diskspace.h>
#include <compat/fileops.h>
#include <consensus/validationstate.h>
#include <node/powrecord.h>
#include <node/txdb.h>
#include <node/validation.h>
#include <primitives/block.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/files.h>
#include <util/hash.h>
#include <util/logging.h>
#include <util/streams.h>
#include <util/strformat.h>
#include <util/ui_interface.h>

#include <boost/filesystem.hpp>

#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <utility>

CCriticalSection cs_LastBlockFile;
int nLastBlockFile = 0;
std::vector<CBlockFileInfo> vinfoBlockFile;
std::set<int> setDirtyFileInfo;
bool fCheckForPruning = false;

namespace {

/** Numbers of rev files other than the current one that undo records were
 * appended to since the last flush (a block stored in an older file and
 * connected later). FlushBlockFile commits them with the current pair, so
 * that no index entry is written pointing at undo data not yet on the
 * disk. Guarded by cs_LastBlockFile. */
std::set<int> setUndoFilesToCommit;

/** The checksum that follows a rev record's payload. */
uint256 UndoChecksum(const CBlockUndo& blockundo, const uint256& hashBlock)
{
    CHashWriter hasher(SERTYPE_HASH, PROTOCOL_VERSION);
    hasher << hashBlock;
    hasher << blockundo;
    return hasher.GetHash();
}

/** The file of each kind that records were last appended to, kept open
 * for the next record: a sync appends record after record to the same
 * pair, and opening, seeking and closing the file per record cost more
 * than writing it. Only the handle is kept: every record is still flushed
 * to the operating system before its write returns (so readers with their
 * own handles see it, and a failure is reported at once), and what is made
 * durable, and when, is still decided by FlushBlockFile alone, which also
 * lets the handles go. A file removed meanwhile (pruning, a wiped data
 * directory) is noticed and opened anew. Guarded by cs_appendFiles. */
struct AppendFile {
    std::string path;
    FILE* file = nullptr;
    long nEnd = -1; // file position after the last record written, -1 unknown
};
std::mutex cs_appendFiles;
AppendFile appendBlk;
AppendFile appendRev;

AppendFile& AppendFileOf(const char* prefix) { return std::strcmp(prefix, "rev") == 0 ? appendRev : appendBlk; }

void CloseAppendFile(AppendFile& append)
{
    if (append.file) std::fclose(append.file);
    append.file = nullptr;
    append.path.clear();
    append.nEnd = -1;
}

/** The kept file of prefix for pos, positioned at pos.nPos: the open one
 * when it is pos's file and still has a name, else pos's file opened as
 * OpenDiskFile does (replacing the kept one). Null after logging on
 * failure. Caller holds cs_appendFiles. */
FILE* AppendFileAt(const CDiskBlockPos& pos, const char* prefix)
{
    if (pos.IsNull()) return nullptr;
    AppendFile& append = AppendFileOf(prefix);
    std::string path;
    try {
        path = GetBlockPosFilename(pos, prefix).string();
    } catch (const boost::filesystem::filesystem_error& e) {
        LogPrintf("Unable to open file %s\n", e.what());
        return nullptr;
    }
    if (append.file) {
        if (append.path != path || !FileHasName(fileno(append.file))) CloseAppendFile(append);
    }
    if (!append.file) {
        append.file = OpenDiskFile(pos, prefix, false);
        if (!append.file) return nullptr;
        append.path = path;
        append.nEnd = static_cast<long>(pos.nPos);
        return append.file;
    }
    if (append.nEnd != static_cast<long>(pos.nPos)) {
        if (std::fseek(append.file, static_cast<long>(pos.nPos), SEEK_SET) != 0) {
            LogPrintf("Unable to seek to position %u of %s\n", pos.nPos, path);
            CloseAppendFile(append);
            return nullptr;
        }
        append.nEnd = static_cast<long>(pos.nPos);
    }
    return append.file;
}

/** Appends one record (message start, size, payload, then the optional
 * trailer) at pos to the kept file of prefix and moves pos to the payload.
 * Buffered data is flushed before returning, so that a full disk or an I/O
 * error is reported here instead of being lost later. A failed write
 * closes the kept file: the next record opens it anew. */
template <typename T>
bool WriteRecord(const char* prefix, const char* opener, const T& payload, CDiskBlockPos& pos,
                 const unsigned char* pchMessageStart, const uint256* trailer, const char* func)
{
    std::lock_guard<std::mutex> lock(cs_appendFiles);
    AppendFile& append = AppendFileOf(prefix);
    errno = 0;
    FILE* file = AppendFileAt(pos, prefix);
    if (!file) {
        const int nErr = errno;
        error("%s: %s failed", func, opener);
        errno = nErr;
        return false;
    }
    // Borrowed, not owned: the kept file outlives this record.
    CAutoFile fileout(file, SERTYPE_DISK, CLIENT_VERSION);
    bool fOk = true;
    // The cause of a failure, kept from the call that failed.
    int nErr = 0;
    try {
        const unsigned int nSize = static_cast<unsigned int>(GetSerializeSize(payload, fileout.GetType(), fileout.GetVersion()));
        fileout.write(reinterpret_cast<const char*>(pchMessageStart), 4);
        fileout << nSize;
        const unsigned int nPayloadPos = pos.nPos + 4 + sizeof(nSize);
        pos.nPos = nPayloadPos;
        fileout << payload;
        if (trailer) fileout << *trailer;
        append.nEnd = static_cast<long>(nPayloadPos) + nSize + (trailer ? static_cast<long>(trailer->size()) : 0);
    } catch (const std::exception& e) {
        nErr = std::ferror(file) ? errno : 0;
        fOk = error("%s: I/O error - %s", func, e.what());
    }
    fileout.release();
    if (fOk && std::fflush(file) != 0) {
        nErr = errno;
        fOk = error("%s: write failed: %s", func, std::strerror(nErr));
    }
    if (!fOk) {
        CloseAppendFile(append);
        errno = nErr;
    }
    return fOk;
}

/** The bytes a file must grow by beyond nOldEnd to hold a record ending at
 * nNewEnd: up to the next whole number of chunks when the record crosses
 * into a new chunk, else 0 (it fits in what is allocated). */
unsigned int ChunkGrowth(unsigned int nChunkSize, unsigned int nOldEnd, unsigned int nNewEnd)
{
    const unsigned int nOldChunks = (nOldEnd + nChunkSize - 1) / nChunkSize;
    const unsigned int nNewChunks = (nNewEnd + nChunkSize - 1) / nChunkSize;
    if (nNewChunks <= nOldChunks) return 0;
    return nNewChunks * nChunkSize - nOldEnd;
}

/** Checks free space for a growth found by ChunkGrowth; in prune mode a
 * growing file makes a pruning pass due. */
bool RoomForGrowth(CValidationState& state, unsigned int nGrowth)
{
    if (nGrowth == 0) return true;
    if (fPruneMode) fCheckForPruning = true;
    if (!CheckDiskSpace(nGrowth)) return state.Error("out of disk space");
    return true;
}

/** Extends file nFile of `prefix` by nGrowth bytes from nOldEnd (a growth
 * found by ChunkGrowth, its space already checked). A file that cannot be
 * opened or extended stays as it is: records are still written into it,
 * only without reserved blocks. */
void PreAllocate(int nFile, const char* prefix, unsigned int nOldEnd, unsigned int nGrowth)
{
    if (nGrowth == 0) return;
    FILE* file = OpenDiskFile(CDiskBlockPos(nFile, nOldEnd), prefix, false);
    if (!file) return;
    LogPrintf("Pre-allocating up to position 0x%x in %s%05u.dat\n", nOldEnd + nGrowth, prefix, nFile);
    AllocateFileRange(file, nOldEnd, nGrowth);
    std::fclose(file);
}

/** Commits (and with fFinalize set, first cuts) one file of the current
 * pair. False when it could not be opened or committed. */
bool CommitFile(const CDiskBlockPos& pos, const char* prefix, bool fFinalize, unsigned int nUsed)
{
    FILE* file = OpenDiskFile(pos, prefix, false);
    if (!file) return false;
    // A failed cut only leaves pre-allocated zeros behind the last record,
    // which every reader skips.
    if (fFinalize && !TruncateFile(file, nUsed)) {
        LogPrintf("%s: cannot truncate %s%05u.dat to %u bytes\n", "FlushBlockFile", prefix, pos.nFile, nUsed);
    }
    const bool fCommitted = FileCommit(file);
    std::fclose(file);
    return fCommitted;
}

} // namespace

boost::filesystem::path GetBlockPosFilename(const CDiskBlockPos& pos, const char* prefix)
{
    return GetDataDir() / "blocks" / strprintf("%s%05u.dat", prefix, static_cast<unsigned int>(pos.nFile));
}

FILE* OpenDiskFile(const CDiskBlockPos& pos, const char* prefix, bool fReadOnly)
{
    if (pos.IsNull()) return nullptr;
    boost::filesystem::path path;
    try {
        path = GetBlockPosFilename(pos, prefix);
    } catch (const boost::filesystem::filesystem_error& e) {
        LogPrintf("Unable to open file %s\n", e.what());
        return nullptr;
    }
    FILE* file = std::fopen(path.string().c_str(), "rb+");
    if (!file && !fReadOnly) {
        // A new folder or file must keep its name through a loss of power
        // before the index can point into it. An existing file has its
        // folder already, so only the creation of a file looks for it.
        try {
            CreateDirectoriesAndCommit(path.parent_path());
        } catch (const boost::filesystem::filesystem_error& e) {
            LogPrintf("Unable to open file %s\n", e.what());
            return nullptr;
        }
        file = std::fopen(path.string().c_str(), "wb+");
        if (file && !DirectoryCommit(path.parent_path())) {
            std::fclose(file);
            file = nullptr;
        }
    }
    if (!file) {
        LogPrintf("Unable to open file %s\n", path.string());
        return nullptr;
    }
    if (pos.nPos != 0 && std::fseek(file, static_cast<long>(pos.nPos), SEEK_SET) != 0) {
        LogPrintf("Unable to seek to position %u of %s\n", pos.nPos, path.string());
        std::fclose(file);
        return nullptr;
    }
    return file;
}

FILE* OpenBlockFile(const CDiskBlockPos& pos, bool fReadOnly)
{
    return OpenDiskFile(pos, "blk", fReadOnly);
}

FILE* OpenUndoFile(const CDiskBlockPos& pos, bool fReadOnly)
{
    return OpenDiskFile(pos, "rev", fReadOnly);
}

CBlockFileInfo* GetBlockFileInfo(size_t n)
{
    LOCK(cs_LastBlockFile);
    return &vinfoBlockFile.at(n);
}

bool FindBlockPos(CValidationState& state, CDiskBlockPos& pos, unsigned int nAddSize, unsigned int nHeight,
                  uint64_t nTime, bool fKnown)
{
    LOCK(cs_LastBlockFile);

    // No file could ever take such a record: refuse it rather than move on
    // through file numbers for ever.
    if (nAddSize >= MAX_BLOCKFILE_SIZE) return error("%s: record of %u bytes too large", "FindBlockPos", nAddSize);
    if (fKnown && pos.nFile < 0) return error("%s: no block file given", "FindBlockPos");

    unsigned int nFile = fKnown ? pos.nFile : nLastBlockFile;
    if (vinfoBlockFile.size() <= nFile) vinfoBlockFile.resize(nFile + 1);

    if (!fKnown) {
        while (vinfoBlockFile[nFile].nSize + nAddSize >= MAX_BLOCKFILE_SIZE) {
            nFile++;
            if (vinfoBlockFile.size() <= nFile) vinfoBlockFile.resize(nFile + 1);
        }
        pos.nFile = nFile;
        pos.nPos = vinfoBlockFile[nFile].nSize;
    }

    // Check for room before anything is accounted for: a block that cannot
    // be stored leaves the bookkeeping as it was.
    const unsigned int nGrowth = fKnown ? 0 : ChunkGrowth(BLOCKFILE_CHUNK_SIZE, pos.nPos, pos.nPos + nAddSize);
    if (!RoomForGrowth(state, nGrowth)) return false;

    if (static_cast<int>(nFile) != nLastBlockFile) {
        if (!fKnown) {
            LogPrintf("Leaving block file %i: %s\n", nLastBlockFile, vinfoBlockFile[nLastBlockFile].ToString());
        }
        if (!FlushBlockFile(!fKnown)) return state.Error("Failed to commit block files to disk");
        nLastBlockFile = nFile;
    }

    if (fKnown) {
        AddKnownBlockPos(pos, nAddSize, nHeight, nTime);
        return true;
    }
    vinfoBlockFile[nFile].AddBlock(nHeight, nTime);
    vinfoBlockFile[nFile].nSize += nAddSize;
    PreAllocate(nFile, "blk", pos.nPos, nGrowth);

    setDirtyFileInfo.insert(nFile);
    return true;
}

bool AddKnownBlockPos(const CDiskBlockPos& pos, unsigned int nAddSize, unsigned int nHeight, uint64_t nTime)
{
    LOCK(cs_LastBlockFile);
    if (pos.nFile < 0 || nAddSize >= MAX_BLOCKFILE_SIZE) return error("%s: no block file given", "AddKnownBlockPos");
    if (vinfoBlockFile.size() <= static_cast<size_t>(pos.nFile)) vinfoBlockFile.resize(pos.nFile + 1);
    CBlockFileInfo& info = vinfoBlockFile[pos.nFile];
    info.AddBlock(nHeight, nTime);
    info.nSize = std::max(pos.nPos + nAddSize, info.nSize);
    setDirtyFileInfo.insert(pos.nFile);
    return true;
}

bool FindUndoPos(CValidationState& state, int nFile, CDiskBlockPos& pos, unsigned int nAddSize)
{
    LOCK(cs_LastBlockFile);

    if (nFile < 0 || static_cast<size_t>(nFile) >= vinfoBlockFile.size()) {
        return error("%s: no block file %d", "FindUndoPos", nFile);
    }
    pos.nFile = nFile;
    const unsigned int nOldEnd = vinfoBlockFile[nFile].nUndoSize;
    pos.nPos = nOldEnd;
    const unsigned int nGrowth = ChunkGrowth(UNDOFILE_CHUNK_SIZE, nOldEnd, nOldEnd + nAddSize);
    if (!RoomForGrowth(state, nGrowth)) return false;

    vinfoBlockFile[nFile].nUndoSize += nAddSize;
    setDirtyFileInfo.insert(nFile);
    if (nFile != nLastBlockFile) setUndoFilesToCommit.insert(nFile);
    PreAllocate(nFile, "rev", nOldEnd, nGrowth);
    return true;
}

bool WriteBlockToDisk(const CBlock& block, CDiskBlockPos& pos, const unsigned char* pchMessageStart)
{
    return WriteRecord("blk", "OpenBlockFile", block, pos, pchMessageStart, nullptr, "WriteBlockToDisk");
}

std::string BlockFileWriteFailure(const std::string& strWhat, int nErr, const CDiskBlockPos& pos, const char* prefix)
{
    if (!IsDiskFullError(nErr)) return strWhat;
    std::string strFile;
    try {
        strFile = GetBlockPosFilename(pos, prefix).string();
    } catch (const boost::filesystem::filesystem_error&) {
        strFile = strprintf("%s%05u.dat", prefix, static_cast<unsigned int>(pos.nFile));
    }
    return DiskWriteFailure(strWhat, nErr, strFile);
}

bool UndoWriteToDisk(const CBlockUndo& blockundo, CDiskBlockPos& pos, const uint256& hashBlock,
                     const unsigned char* pchMessageStart)
{
    const uint256 checksum = UndoChecksum(blockundo, hashBlock);
    return WriteRecord("rev", "OpenUndoFile", blockundo, pos, pchMessageStart, &checksum, "UndoWriteToDisk");
}

// Reads the block at pos without judging it; false (after logging) when the
// file cannot be opened or the record cannot be read.
static bool ReadBlockRecord(CBlock& block, const CDiskBlockPos& pos)
{
    block.SetNull();

    CAutoFile filein(OpenBlockFile(pos, true), SERTYPE_DISK, CLIENT_VERSION);
    if (filein.IsNull()) return error("ReadBlockFromDisk: OpenBlockFile failed for %s", pos.ToString());

    try {
        filein >> block;
    } catch (const std::exception& e) {
        return error("%s: Deserialize or I/O error - %s at %s", "ReadBlockFromDisk", e.what(), pos.ToString());
    }
    return true;
}

bool ReadBlockFromDisk(CBlock& block, const CDiskBlockPos& pos, const Consensus::Params& consensusParams)
{
    if (!ReadBlockRecord(block, pos)) return false;
    if (!CheckHeaderProofOfWork(block, consensusParams)) {
        return error("ReadBlockFromDisk: Errors in block header at %s", pos.ToString());
    }
    return true;
}

bool ReadBlockFromDisk(CBlock& block, const CBlockIndex* pindex, const Consensus::Params& consensusParams)
{
    return ReadBlockFromDisk(block, pindex, pindex->GetBlockPos(), consensusParams);
}

bool ReadBlockFromDisk(CBlock& block, const CBlockIndex* pindex, const CDiskBlockPos& pos,
                       const Consensus::Params& consensusParams)
{
    if (!ReadBlockRecord(block, pos)) return false;
    // The id is compared first: a header with the entry's id is the header
    // the entry was made from, whose proof of work the record usually holds
    // already. Only a mismatch needs the proof-of-work check on its own, to
    // tell a damaged header from a foreign block.
    const bool fIdMatches = block.GetHash() == pindex->GetBlockHash();
    if (!CheckHeaderProofOfWork(block, consensusParams)) {
        return error("ReadBlockFromDisk: Errors in block header at %s", pos.ToString());
    }
    if (!fIdMatches) {
        return error("ReadBlockFromDisk(CBlock&, CBlockIndex*): GetHash() doesn't match index for %s at %s",
                     pindex->ToString(), pos.ToString());
    }
    return true;
}

bool TryReadBlockFromDisk(CBlock& block, const CDiskBlockPos& pos, const uint256& hash,
                          const Consensus::Params& consensusParams)
{
    block.SetNull();
    if (pos.IsNull()) return false;
    try {
        // Opened here rather than through OpenBlockFile, which logs a file it
        // cannot open; nor does a reader create the blocks directory.
        FILE* file = std::fopen(GetBlockPosFilename(pos, "blk").string().c_str(), "rb");
        CAutoFile filein(file, SERTYPE_DISK, CLIENT_VERSION);
        if (filein.IsNull()) return false;
        if (pos.nPos != 0 && std::fseek(filein.Get(), long(pos.nPos), SEEK_SET) != 0) return false;
        filein >> block;
    } catch (const std::exception&) {
        block.SetNull();
        return false;
    }
    if (block.GetHash() != hash || !CheckHeaderProofOfWork(block, consensusParams)) {
        block.SetNull();
        return false;
    }
    return true;
}

// Caller holds cs_main.
static bool DataPruned(const CBlockIndex* pindex)
{
    return fHavePruned && !(pindex->nStatus & BLOCK_HAVE_DATA) && pindex->nTx > 0;
}

StoredBlock ReadStoredBlock(CBlock& block, const CBlockIndex* pindex, const Consensus::Params& consensusParams)
{
    CDiskBlockPos pos;
    {
        LOCK(cs_main);
        if (DataPruned(pindex)) return StoredBlock::PRUNED;
        pos = pindex->GetBlockPos();
    }
    // A failed read is judged again under the lock: pruning may have removed
    // the file after the position was taken, or the block may have been
    // stored anew elsewhere (then it is read from there, a few times at most).
    for (int nTry = 0;; nTry++) {
        if (ReadBlockFromDisk(block, pindex, pos, consensusParams)) return StoredBlock::READ;
        LOCK(cs_main);
        if (DataPruned(pindex)) return StoredBlock::PRUNED;
        const CDiskBlockPos posNow = pindex->GetBlockPos();
        if (nTry == 2 || posNow == pos) {
            if (posNow == pos) RecordUnreadableData("blk", pos, pindex->GetBlockHash());
            return StoredBlock::UNREADABLE;
        }
        pos = posNow;
    }
}

bool UndoReadFromDisk(CBlockUndo& blockundo, const CDiskBlockPos& pos, const uint256& hashBlock)
{
    CAutoFile filein(OpenUndoFile(pos, true), SERTYPE_DISK, CLIENT_VERSION);
    if (filein.IsNull()) return error("%s: OpenUndoFile failed", "UndoReadFromDisk");

    CBlockUndo undo;
    uint256 hashChecksum;
    try {
        filein >> undo;
        filein >> hashChecksum;
    } catch (const std::exception& e) {
        return error("%s: Deserialize or I/O error - %s", "UndoReadFromDisk", e.what());
    }

    if (hashChecksum != UndoChecksum(undo, hashBlock)) return error("%s: Checksum mismatch", "UndoReadFromDisk");

    blockundo = std::move(undo);
    return true;
}

const char* const DAMAGED_BLOCK_FILES_FLAG = "damagedblockfiles";

void RecordUnreadableData(const char* prefix, const CDiskBlockPos& pos, const uint256& hash)
{
    // Positions already recorded, by file path: a peer asking again and
    // again for a damaged block costs no synced write (nor a log line) each
    // time.
    static std::mutex cs_recorded;
    static std::set<std::pair<std::string, unsigned int>> setRecorded;
    std::string path;
    try {
        path = GetBlockPosFilename(pos, prefix).string();
    } catch (const boost::filesystem::filesystem_error&) {
        path = prefix;
    }
    {
        std::lock_guard<std::mutex> lock(cs_recorded);
        if (!setRecorded.insert(std::make_pair(path, pos.nPos)).second) return;
    }
    LogPrintf("The %s data of block %s in %s%05u.dat at position %u cannot be read: the block files are damaged, "
              "and the next start offers to rebuild the block database\n",
              std::strcmp(prefix, "rev") == 0 ? "undo" : "block", hash.ToString(), prefix,
              static_cast<unsigned int>(pos.nFile), pos.nPos);
    bool fWritten = false;
    try {
        fWritten = pblocktree != nullptr && pblocktree->WriteFlag(DAMAGED_BLOCK_FILES_FLAG, true, true);
    } catch (const std::exception& e) {
        LogPrintf("%s: %s\n", "RecordUnreadableData", e.what());
    }
    if (!fWritten) LogPrintf("%s: the damage could not be recorded in the block index\n", "RecordUnreadableData");
}

void CloseBlockFileAppends()
{
    std::lock_guard<std::mutex> lock(cs_appendFiles);
    CloseAppendFile(appendBlk);
    CloseAppendFile(appendRev);
}

bool FlushBlockFile(bool fFinalize)
{
    LOCK(cs_LastBlockFile);

    const CDiskBlockPos pos(nLastBlockFile, 0);
    // A file number that was never accounted for has nothing to commit.
    const CBlockFileInfo info =
        static_cast<size_t>(nLastBlockFile) < vinfoBlockFile.size() ? vinfoBlockFile[nLastBlockFile] : CBlockFileInfo();
    const bool fBlk = CommitFile(pos, "blk", fFinalize, info.nSize);
    const bool fRev = CommitFile(pos, "rev", fFinalize, info.nUndoSize);
    bool fOlder = true;
    for (const int nFile : setUndoFilesToCommit) {
        if (nFile == nLastBlockFile) continue;
        // Never created here: a file pruned meanwhile has nothing to commit.
        FILE* file = OpenUndoFile(CDiskBlockPos(nFile, 0), true);
        if (!file) continue;
        fOlder = FileCommit(file) && fOlder;
        std::fclose(file);
    }
    setUndoFilesToCommit.clear();
    // The next record opens its file anew: no handle outlives a commit, so
    // one made at shutdown leaves nothing open.
    CloseBlockFileAppends();
    if (fBlk && fRev && fOlder) return true;
    return AbortNode("Failed to commit block files to disk");
}

bool CheckDiskSpace(uint64_t nAdditionalBytes)
{
    uint64_t nFreeBytesAvailable = 0;
    std::string strQueryError;
    try {
        const boost::filesystem::path& dir = GetDataDir();
        if (!GetAvailableDiskSpace(dir.string().c_str(), nFreeBytesAvailable)) strQueryError = std::strerror(errno);
    } catch (const std::exception& e) {
        strQueryError = e.what();
    }
    if (!strQueryError.empty()) return AbortNode(strprintf("Unable to query free disk space: %s", strQueryError));

    // Compare without adding, so that a huge request cannot wrap around.
    if (nFreeBytesAvailable < nMinDiskSpace || nFreeBytesAvailable - nMinDiskSpace < nAdditionalBytes) {
        return AbortNode("Disk space is low!", _("Error: Disk space is low!"));
    }
    return true;
}
