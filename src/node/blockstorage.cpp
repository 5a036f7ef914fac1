// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/blockstorage.h>

#include <compat/diskspace.h>
#include <compat/fileops.h>
#include <consensus/merkle.h>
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
#include <ios>
#include <mutex>
#include <new>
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
        // The cause stays in errno for the caller (a reader tells damage
        // from a passing failure by it).
        const int nErr = errno;
        LogPrintf("Unable to open file %s\n", path.string());
        errno = nErr;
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

namespace {

// Whether errno nErr, left by a failed open or read of a block or undo
// file, comes from the process or the system rather than from the stored
// data: no descriptor or memory left, an interrupted or would-block call,
// or the file missing for a moment (start-up checks that every file the
// index names is there).
bool IsPassingFailure(int nErr)
{
    switch (nErr) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case EINTR:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ENOBUFS:
    case ENOENT:
        return true;
    default:
        return false;
    }
}

// The failure a failed open (errno nErr) counts as.
ReadFailure OpenFailure(int nErr)
{
    return IsPassingFailure(nErr) ? ReadFailure::SYSTEM : ReadFailure::DAMAGED;
}

// The failure an exception from reading file counts as: a read error with a
// passing cause, or no memory for what was read, is the system's; the end of
// the file, a read error of the device and data that do not parse are
// damage. nErr is errno as the exception left it.
ReadFailure StreamFailure(FILE* file, int nErr, const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return ReadFailure::SYSTEM;
    if (file != nullptr && std::ferror(file) && IsPassingFailure(nErr)) return ReadFailure::SYSTEM;
    return ReadFailure::DAMAGED;
}

// Places recorded as damaged (RecordUnreadableData) while the node runs, by
// file path and position: a peer asking again and again for a damaged
// block costs no synced write, and its reads log nothing after the first.
std::mutex cs_recorded;
std::set<std::pair<std::string, unsigned int>> setRecorded;

// The key of a place in setRecorded.
std::pair<std::string, unsigned int> RecordedKey(const char* prefix, const CDiskBlockPos& pos)
{
    try {
        return std::make_pair(GetBlockPosFilename(pos, prefix).string(), pos.nPos);
    } catch (const boost::filesystem::filesystem_error&) {
        return std::make_pair(std::string(prefix), pos.nPos);
    }
}

// Whether the place was recorded as damaged: its reads need not log again.
bool IsRecordedDamage(const char* prefix, const CDiskBlockPos& pos)
{
    std::lock_guard<std::mutex> lock(cs_recorded);
    return !setRecorded.empty() && setRecorded.count(RecordedKey(prefix, pos)) != 0;
}

// The line that tells a passing failure (with errno nErr) of a read at pos
// from damage; nothing for damage.
void LogPassingFailure(const char* func, const CDiskBlockPos& pos, ReadFailure failure, int nErr)
{
    if (failure != ReadFailure::SYSTEM) return;
    LogPrintf("%s: the data at %s could not be read for now (%s): a failure of the system, not damage of the "
              "block files\n",
              func, pos.ToString(), nErr != 0 ? std::strerror(nErr) : "out of memory");
}

// Reads the blk record at pos without judging its contents: nRecorded is
// the record's size field, nRead the bytes the block took. fLog: failures
// are logged. NONE, or the failure with block cleared.
ReadFailure ReadBlockRecord(CBlock& block, const CDiskBlockPos& pos, uint32_t& nRecorded, uint64_t& nRead, bool fLog)
{
    block.SetNull();
    // A payload never starts before the 8 bytes of its record's header.
    if (pos.IsNull() || pos.nPos < 8) {
        if (fLog) error("ReadBlockFromDisk: OpenBlockFile failed for %s", pos.ToString());
        return ReadFailure::DAMAGED;
    }
    const CDiskBlockPos posSize(pos.nFile, pos.nPos - 4);
    FILE* file = nullptr;
    errno = 0;
    if (fLog) {
        file = OpenBlockFile(posSize, true);
    } else {
        // Opened here rather than through OpenBlockFile, which logs a file
        // it cannot open; nor does a reader create the blocks directory.
        try {
            file = std::fopen(GetBlockPosFilename(posSize, "blk").string().c_str(), "rb");
        } catch (const boost::filesystem::filesystem_error&) {
            return ReadFailure::SYSTEM;
        }
        if (file && std::fseek(file, long(posSize.nPos), SEEK_SET) != 0) {
            std::fclose(file);
            return ReadFailure::DAMAGED;
        }
    }
    CAutoFile filein(file, SERTYPE_DISK, CLIENT_VERSION);
    if (filein.IsNull()) {
        const int nErr = errno;
        const ReadFailure failure = OpenFailure(nErr);
        if (fLog) {
            error("ReadBlockFromDisk: OpenBlockFile failed for %s", pos.ToString());
            LogPassingFailure("ReadBlockFromDisk", pos, failure, nErr);
        }
        return failure;
    }

    try {
        filein >> nRecorded;
        const long nStart = std::ftell(filein.Get());
        filein >> block;
        const long nEnd = std::ftell(filein.Get());
        if (nStart < 0 || nEnd < nStart) throw std::ios_base::failure("ftell failed");
        nRead = static_cast<uint64_t>(nEnd - nStart);
    } catch (const std::exception& e) {
        const int nErr = errno;
        const ReadFailure failure = StreamFailure(filein.Get(), nErr, e);
        block.SetNull();
        if (fLog) {
            error("%s: Deserialize or I/O error - %s at %s", "ReadBlockFromDisk", e.what(), pos.ToString());
            LogPassingFailure("ReadBlockFromDisk", pos, failure, nErr);
        }
        return failure;
    }
    return ReadFailure::NONE;
}

// Whether block (with id hash), read from a record whose size field is
// nRecorded and that took nRead bytes, holds what was stored there: the
// size, the header's proof of work, the merkle root of the transactions
// without a duplicated subtree (a block is stored only once it passed that
// check, so a mutated tree on disk is damage, not the block), and the
// commitment to the witness data of a block that has any (a block without a
// commitment carries no witness data once stored). The merkle root is
// judged by the context-free block checks, whose verdict a block that
// passes keeps (fChecked): connecting it then computes the root no second
// time. A block that fails those checks for another reason is what its
// header commits to, only invalid: that is for validation to judge, not
// damage. False with strWhy set.
bool BlockMatchesRecord(const CBlock& block, const uint256& hash, uint32_t nRecorded, uint64_t nRead,
                        const Consensus::Params& consensusParams, std::string& strWhy)
{
    if (nRead != nRecorded) {
        strWhy = strprintf("Block size %u does not match its record's %u", nRead, nRecorded);
        return false;
    }
    if (!CheckHeaderProofOfWork(block, consensusParams)) {
        strWhy = "Errors in block header";
        return false;
    }
    CValidationState state;
    if (!CheckBlock(block, hash, state, consensusParams, true, true) &&
        (state.GetRejectReason() == "bad-txnmrklroot" || state.GetRejectReason() == "bad-txns-duplicate")) {
        strWhy = "Transactions do not match the merkle root of the block header";
        return false;
    }
    bool fWitness = false;
    for (const SharedTransaction& tx : block.vtx)
        fWitness = fWitness || tx->HasWitness();
    if (fWitness) {
        const int commitpos = GetWitnessCommitmentIndex(block);
        if (commitpos == -1 || WitnessCommitmentFault(block, commitpos) != nullptr) {
            strWhy = "Witness data do not match the block's commitment";
            return false;
        }
    }
    return true;
}

// The read of the block at pos with every check: it must be the block of
// pindex (when given; its id is taken only once a record was read) or with
// id *pHash (when given), with nTx transactions (0: any); fLog as for
// ReadBlockRecord.
ReadFailure ReadCheckedBlock(CBlock& block, const CDiskBlockPos& pos, const CBlockIndex* pindex,
                             const uint256* pHash, unsigned int nTx, const Consensus::Params& consensusParams, bool fLog)
{
    uint32_t nRecorded = 0;
    uint64_t nRead = 0;
    const ReadFailure failure = ReadBlockRecord(block, pos, nRecorded, nRead, fLog);
    if (failure != ReadFailure::NONE) return failure;
    std::string strWhy;
    // The id is compared first: a header with the entry's id is the header
    // the entry was made from. A mismatch is told apart from a damaged
    // header by the proof-of-work check, in BlockMatchesRecord.
    const uint256 hash = block.GetHash();
    const bool fIdMatches = pindex != nullptr ? hash == pindex->GetBlockHash() : pHash == nullptr || hash == *pHash;
    if (!BlockMatchesRecord(block, hash, nRecorded, nRead, consensusParams, strWhy)) {
        if (fLog) error("ReadBlockFromDisk: %s at %s", strWhy, pos.ToString());
    } else if (!fIdMatches) {
        if (fLog) {
            error("ReadBlockFromDisk(CBlock&, CBlockIndex*): GetHash() doesn't match index for %s at %s",
                  pindex != nullptr ? pindex->ToString() : std::string("?"), pos.ToString());
        }
        strWhy = "id";
    } else if (nTx != 0 && block.vtx.size() != nTx) {
        if (fLog) {
            error("ReadBlockFromDisk: %u transactions where the index holds %u at %s", block.vtx.size(), nTx,
                  pos.ToString());
        }
        strWhy = "count";
    }
    if (strWhy.empty()) return ReadFailure::NONE;
    block.SetNull();
    return ReadFailure::DAMAGED;
}

bool Reported(ReadFailure failure, ReadFailure* pFailure)
{
    if (pFailure != nullptr) *pFailure = failure;
    return failure == ReadFailure::NONE;
}

} // namespace

bool ReadBlockFromDisk(CBlock& block, const CDiskBlockPos& pos, const Consensus::Params& consensusParams,
                       ReadFailure* pFailure)
{
    return Reported(ReadCheckedBlock(block, pos, nullptr, nullptr, 0, consensusParams, !IsRecordedDamage("blk", pos)),
                    pFailure);
}

bool ReadBlockFromDisk(CBlock& block, const CBlockIndex* pindex, const Consensus::Params& consensusParams,
                       ReadFailure* pFailure)
{
    return ReadBlockFromDisk(block, pindex, pindex->GetBlockPos(), consensusParams, pFailure);
}

bool ReadBlockFromDisk(CBlock& block, const CBlockIndex* pindex, const CDiskBlockPos& pos,
                       const Consensus::Params& consensusParams, ReadFailure* pFailure)
{
    return Reported(
        ReadCheckedBlock(block, pos, pindex, nullptr, pindex->nTx, consensusParams, !IsRecordedDamage("blk", pos)),
        pFailure);
}

bool TryReadBlockFromDisk(CBlock& block, const CDiskBlockPos& pos, const uint256& hash, unsigned int nTx,
                          const Consensus::Params& consensusParams)
{
    try {
        if (ReadCheckedBlock(block, pos, nullptr, &hash, nTx, consensusParams, false) != ReadFailure::NONE) return false;
    } catch (const std::exception&) {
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
        ReadFailure failure = ReadFailure::NONE;
        if (ReadBlockFromDisk(block, pindex, pos, consensusParams, &failure)) return StoredBlock::READ;
        LOCK(cs_main);
        if (DataPruned(pindex)) return StoredBlock::PRUNED;
        const CDiskBlockPos posNow = pindex->GetBlockPos();
        if (nTry == 2 || posNow == pos) {
            if (posNow == pos) RecordUnreadableData("blk", pos, pindex->GetBlockHash(), failure);
            return StoredBlock::UNREADABLE;
        }
        pos = posNow;
    }
}

bool UndoReadFromDisk(CBlockUndo& blockundo, const CDiskBlockPos& pos, const uint256& hashBlock,
                      ReadFailure* pFailure)
{
    errno = 0;
    CAutoFile filein(OpenUndoFile(pos, true), SERTYPE_DISK, CLIENT_VERSION);
    if (filein.IsNull()) {
        const int nErr = errno;
        const ReadFailure failure = pos.IsNull() ? ReadFailure::DAMAGED : OpenFailure(nErr);
        Reported(failure, pFailure);
        error("%s: OpenUndoFile failed", "UndoReadFromDisk");
        LogPassingFailure("UndoReadFromDisk", pos, failure, nErr);
        return false;
    }

    CBlockUndo undo;
    uint256 hashChecksum;
    try {
        filein >> undo;
        filein >> hashChecksum;
    } catch (const std::exception& e) {
        const int nErr = errno;
        const ReadFailure failure = StreamFailure(filein.Get(), nErr, e);
        Reported(failure, pFailure);
        error("%s: Deserialize or I/O error - %s", "UndoReadFromDisk", e.what());
        LogPassingFailure("UndoReadFromDisk", pos, failure, nErr);
        return false;
    }

    if (hashChecksum != UndoChecksum(undo, hashBlock)) {
        Reported(ReadFailure::DAMAGED, pFailure);
        return error("%s: Checksum mismatch", "UndoReadFromDisk");
    }

    blockundo = std::move(undo);
    return Reported(ReadFailure::NONE, pFailure);
}

void RecordUnreadableData(const char* prefix, const CDiskBlockPos& pos, const uint256& hash, ReadFailure failure)
{
    // A passing failure was logged by the read and is the caller's to
    // answer: the data may well read the next time.
    if (failure != ReadFailure::DAMAGED) return;
    {
        std::lock_guard<std::mutex> lock(cs_recorded);
        if (!setRecorded.insert(RecordedKey(prefix, pos)).second) return;
    }
    LogPrintf("The %s data of block %s in %s%05u.dat at position %u cannot be read: the block files are damaged, "
              "and the next start offers to rebuild the block database\n",
              std::strcmp(prefix, "rev") == 0 ? "undo" : "block", hash.ToString(), prefix,
              static_cast<unsigned int>(pos.nFile), pos.nPos);
    bool fWritten = false;
    try {
        fWritten = pblocktree != nullptr && pblocktree->WriteDamagedData(prefix, pos, hash);
    } catch (const std::exception& e) {
        LogPrintf("%s: %s\n", "RecordUnreadableData", e.what());
    }
    if (!fWritten) LogPrintf("%s: the damage could not be recorded in the block index\n", "RecordUnreadableData");
}

bool CheckRecordedDamage(const Consensus::Params& consensus)
{
    bool fDamaged = false;
    if (!pblocktree->ReadFlag(DAMAGED_BLOCK_FILES_FLAG, fDamaged) || !fDamaged) return true;
    std::vector<CBlockTreeDB::DamagedData> vDamaged;
    if (!pblocktree->ReadDamagedData(vDamaged))
        return error("%s: the record of damaged block files does not read", "CheckRecordedDamage");
    if (vDamaged.empty())
        return error("%s: the block files were found damaged at places not recorded", "CheckRecordedDamage");
    for (const CBlockTreeDB::DamagedData& damaged : vDamaged) {
        const std::string where = strprintf("%s data of block %s in %s%05u.dat at position %u",
                                            damaged.strPrefix == "rev" ? "undo" : "block", damaged.hash.ToString(),
                                            damaged.strPrefix, static_cast<unsigned int>(damaged.pos.nFile),
                                            damaged.pos.nPos);
        const BlockMap::const_iterator it = mapBlockIndex.find(damaged.hash);
        if (it == mapBlockIndex.end()) return error("%s: the %s was damaged and the index no longer holds the block",
                                                    "CheckRecordedDamage", where);
        const CBlockIndex* pindex = it->second;
        // The entry's data now, which is what the node would read: the
        // block may have been stored anew elsewhere since.
        bool fReads = false;
        if (damaged.strPrefix == "rev") {
            CBlockUndo undo;
            fReads = !(pindex->nStatus & BLOCK_HAVE_UNDO) ||
                     (pindex->pprev != nullptr &&
                      UndoReadFromDisk(undo, pindex->GetUndoPos(), pindex->pprev->GetBlockHash()));
        } else {
            CBlock block;
            fReads = !(pindex->nStatus & BLOCK_HAVE_DATA) ||
                     ReadBlockFromDisk(block, pindex, pindex->GetBlockPos(), consensus);
        }
        if (!fReads) return error("%s: the %s still cannot be read", "CheckRecordedDamage", where);
    }
    if (!pblocktree->EraseDamagedData())
        return error("%s: the record of damaged block files could not be cleared", "CheckRecordedDamage");
    LogPrintf("The %u places of the block files recorded as unreadable read and check again: the record is "
              "cleared\n", static_cast<unsigned int>(vDamaged.size()));
    return true;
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
