// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_BLOCKSTORAGE_H
#define VESTRALON_BLOCKSTORAGE_H

// Block files (blocks/blk%05u.dat) and undo files (blocks/rev%05u.dat) in the
// network data directory: choosing where the next record goes, writing and
// reading blocks and undo records, flushing the current file pair, and the
// free-space guard. doc/block-files.md gives both formats byte by byte.
//
// A blk record is the network's 4 message-start bytes, the block's size N as
// a little-endian uint32 and the block (disk form, with witness data). A rev
// record is the same header around a CBlockUndo (undo.h), followed by a
// 32-byte checksum: the double SHA-256 of the parent block's hash and the
// undo bytes. Positions (CDiskBlockPos, chain.h) point at the payload, 8
// bytes into the record. Records follow one another without gaps; the rest
// of a file may be pre-allocated space (zeros).
//
// Files are opened and closed per operation and no descriptor is kept. A
// record is written once, before its position is published in the block
// index, so reads and writes of records need no lock of their own.
//
// Locks: cs_LastBlockFile guards nLastBlockFile, vinfoBlockFile and
// setDirtyFileInfo. It is taken after cs_main (callers of FindBlockPos and
// FindUndoPos hold cs_main) and recursively by FlushBlockFile.
//
// Failures: the functions below log (through error(), "ERROR: " prefix, or
// plain lines) and return false or null; none lets an exception out, so a
// caller under cs_main always gets its answer. A full disk and a failed
// commit to disk go to AbortNode themselves; for every other failure the
// caller decides (block acceptance and block connection call AbortNode).

#include <node/abortnode.h>
#include <node/chain.h>
#include <node/undo.h>
#include <util/sync.h>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

class CBlock;
class CValidationState;
class uint256;
namespace Consensus {
struct Params;
}

/** No block is appended to a blk file that it would make reach this size. */
static const unsigned int MAX_BLOCKFILE_SIZE = 0x8000000; // 128 MiB
/** blk files grow in steps of this size. */
static const unsigned int BLOCKFILE_CHUNK_SIZE = 0x1000000; // 16 MiB
/** rev files grow in steps of this size. */
static const unsigned int UNDOFILE_CHUNK_SIZE = 0x100000; // 1 MiB
/** Free space that must remain on the data directory's volume. */
static const uint64_t nMinDiskSpace = 52428800; // 50 MiB

/** Guards the next three. */
extern CCriticalSection cs_LastBlockFile;
/** Number of the blk file being appended to. */
extern int nLastBlockFile;
/** Per file number: sizes, block count, height and time range of the pair. */
extern std::vector<CBlockFileInfo> vinfoBlockFile;
/** Entries of vinfoBlockFile changed since their last write to the
 * block-tree database. */
extern std::set<int> setDirtyFileInfo;
/** Set when a blk or rev file grew by a new chunk in prune mode: a pruning
 * pass is due. Guarded by cs_main. */
extern bool fCheckForPruning;

/** GetDataDir() / "blocks" / "<prefix>%05u.dat" of pos.nFile: blk00000.dat,
 * rev00012.dat, blk100000.dat. Throws the path library's filesystem_error
 * when the data directory cannot be created. */
boost::filesystem::path GetBlockPosFilename(const CDiskBlockPos& pos, const char* prefix);

/** Opens the file of pos with the given prefix ("blk" or "rev") and seeks to
 * pos.nPos. Opens for reading and writing ("rb+"); when the file is missing
 * and !fReadOnly, creates it. Creates the blocks directory when missing.
 * Returns null for a null position and, after logging "Unable to open file
 * %s" or "Unable to seek to position %u of %s", on failure. The caller owns
 * and closes the returned file. */
FILE* OpenDiskFile(const CDiskBlockPos& pos, const char* prefix, bool fReadOnly);
FILE* OpenBlockFile(const CDiskBlockPos& pos, bool fReadOnly = false);
FILE* OpenUndoFile(const CDiskBlockPos& pos, bool fReadOnly = false);

/** WriteBlockToDisk and UndoWriteToDisk keep the file they last appended to
 * open for the next record; this closes both (before files are removed, and
 * when the block files are let go of). Harmless when none is open. */
void CloseBlockFileAppends();

/** The record of file n. Throws std::out_of_range beyond vinfoBlockFile.
 * The pointer stays valid until vinfoBlockFile next grows; callers hold
 * cs_main, under which it grows. */
CBlockFileInfo* GetBlockFileInfo(size_t n);

/** Reserves room for a blk record of nAddSize bytes (block size + 8) of a
 * block at nHeight with time nTime and sets pos to the record's start.
 * Rolls over to the next file when the record would make the current one
 * reach MAX_BLOCKFILE_SIZE (finalizing the old pair), and pre-allocates in
 * BLOCKFILE_CHUNK_SIZE steps after checking free space. With fKnown (import
 * of existing files) pos is given, the record is only accounted for, nothing
 * is pre-allocated and a file change only commits the previous pair.
 * Returns false with state in error ("out of disk space") when the disk is
 * too full; the node is then aborted and nothing is accounted for. Caller
 * holds cs_main. */
bool FindBlockPos(CValidationState& state, CDiskBlockPos& pos, unsigned int nAddSize, unsigned int nHeight,
                  uint64_t nTime, bool fKnown = false);

/** Accounts for a block that already lies at pos (found in the files
 * again, mapUnindexedBlocks) as FindBlockPos does with fKnown: the file's
 * record counts it and reaches at least pos.nPos + nAddSize. The file being
 * appended to stays as it is. False for a file number that cannot be right.
 * Caller holds cs_main. */
bool AddKnownBlockPos(const CDiskBlockPos& pos, unsigned int nAddSize, unsigned int nHeight, uint64_t nTime);

/** Reserves room for a rev record of nAddSize bytes (undo size + 40) in the
 * rev file nFile and sets pos to its start; pre-allocates in
 * UNDOFILE_CHUNK_SIZE steps. Same failure as FindBlockPos. Caller holds
 * cs_main. */
bool FindUndoPos(CValidationState& state, int nFile, CDiskBlockPos& pos, unsigned int nAddSize);

/** Writes a blk record of block at pos (from FindBlockPos) and moves pos to
 * the block's payload offset. False (logged) when the file cannot be opened
 * or written, with errno left at the cause (0 when none is known); the
 * caller aborts the node. */
bool WriteBlockToDisk(const CBlock& block, CDiskBlockPos& pos, const unsigned char* pchMessageStart);

/** The reason a caller aborts the node with after a failed write to the
 * `prefix` file of pos: strWhat, followed by the DiskFullReason naming that
 * file when nErr (the errno the write left) means a full disk. */
std::string BlockFileWriteFailure(const std::string& strWhat, int nErr, const CDiskBlockPos& pos, const char* prefix);

/** Why a read of stored data failed. */
enum class ReadFailure {
    NONE,    //!< read, and the record holds what the index says was stored
    SYSTEM,  //!< the process or the system could not open or read the file
             //!< now (no descriptor left, no memory, an interrupted or
             //!< would-block call, the file missing for a moment): no damage
    DAMAGED, //!< the bytes read do not hold the record: damaged storage
};

/** Reads the block at pos (payload offset) and checks it against its
 * record: the record's size field (4 bytes before pos) must be the size of
 * the block read, the header's proof of work must hold on its scrypt hash,
 * the transactions must give the header's merkle root without a duplicated
 * subtree, and a block with witness data must commit to it in its coinbase.
 * The merkle root is judged by CheckBlock, so a block that passes it
 * carries its mark (fChecked) and connecting it computes the root no second
 * time; a block that fails CheckBlock for any other reason is returned
 * unmarked, for validation to judge. block is cleared first. False (logged) on a null position, a file that
 * cannot be opened or read, or any of those mismatches; *pFailure (when
 * given) tells whether the cause is damage. */
bool ReadBlockFromDisk(CBlock& block, const CDiskBlockPos& pos, const Consensus::Params& consensusParams,
                       ReadFailure* pFailure = nullptr);
/** The same at the entry's block position (null without BLOCK_HAVE_DATA);
 * also false when the block read is not the entry's or holds another number
 * of transactions than the entry (when it knows). The entry's position is
 * read here, so the caller holds cs_main (pruning changes it). */
bool ReadBlockFromDisk(CBlock& block, const CBlockIndex* pindex, const Consensus::Params& consensusParams,
                       ReadFailure* pFailure = nullptr);
/** The same with the entry's position taken by the caller (under cs_main,
 * pindex->GetBlockPos()), so that the read itself needs no lock: the other
 * fields of an entry used here never change. */
bool ReadBlockFromDisk(CBlock& block, const CBlockIndex* pindex, const CDiskBlockPos& pos,
                       const Consensus::Params& consensusParams, ReadFailure* pFailure = nullptr);

/** Reading ahead: the block at pos (taken under cs_main) if it is the block
 * with id hash and nTx transactions (0: any) and passes the checks of
 * ReadBlockFromDisk, read without logging anything and without a lock.
 * False on any failure, which the caller does not report: it reads the
 * block again in the ordinary way, and that read logs what is wrong. */
bool TryReadBlockFromDisk(CBlock& block, const CDiskBlockPos& pos, const uint256& hash, unsigned int nTx,
                          const Consensus::Params& consensusParams);

/** What ReadStoredBlock found. */
enum class StoredBlock {
    READ,       //!< block holds the entry's block
    PRUNED,     //!< block files were pruned and this entry's data with them
    UNREADABLE, //!< the data should be there but could not be read (logged)
};

/** Reads the block of an entry for the chain queries (getblock, REST),
 * holding cs_main only to check the entry's data and take its position:
 * the read, its parsing and its checks run unlocked. PRUNED when block
 * files have been pruned (fHavePruned) and the entry has transactions but
 * no data, before the read or because it was pruned during it; a block
 * stored anew elsewhere meanwhile is read from its new place. The caller
 * holds no lock; entries are never freed while the node runs. */
StoredBlock ReadStoredBlock(CBlock& block, const CBlockIndex* pindex, const Consensus::Params& consensusParams);

/** Records that a block ("blk") or undo ("rev") record the index holds for
 * block hash at pos failed to read with failure. Only DAMAGED is recorded:
 * a failure of the process or the system (SYSTEM) has been logged by the
 * read and is left to the caller, and NONE does nothing. The first time for
 * a position it logs the file and position and writes the position with
 * DAMAGED_BLOCK_FILES_FLAG in one synced batch, so that a kill right after
 * still keeps it; later calls for the same position do nothing. The next
 * start reads every recorded position again (CheckRecordedDamage). The
 * caller decides what the failure does to its own work (a peer's request is
 * refused; connecting the chain stops the node). Caller holds cs_main. */
void RecordUnreadableData(const char* prefix, const CDiskBlockPos& pos, const uint256& hash,
                          ReadFailure failure = ReadFailure::DAMAGED);

/** Start-up, with the block index loaded: reads again every position
 * RecordUnreadableData recorded, at the place the entry of its block now
 * names. True when nothing was recorded, or when every one reads and checks
 * (the record is then erased, with a log line); false (logged) when any
 * still fails, when one cannot be judged (its entry is gone), or when the
 * flag is set without positions (a record of an older version). Caller
 * holds cs_main. */
bool CheckRecordedDamage(const Consensus::Params& consensusParams);

/** Writes a rev record of blockundo at pos (from FindUndoPos), with the
 * checksum over hashBlock (the parent block's hash) and the undo bytes, and
 * moves pos to the payload offset. False (logged) when the file cannot be
 * opened or written, with errno left at the cause as WriteBlockToDisk; the
 * caller aborts the node ("Failed to write undo data"). */
bool UndoWriteToDisk(const CBlockUndo& blockundo, CDiskBlockPos& pos, const uint256& hashBlock,
                     const unsigned char* pchMessageStart);

/** Reads the undo record at pos (payload offset) and checks it against its
 * checksum with hashBlock, the parent block's hash. On any failure ("OpenUndoFile
 * failed", "Deserialize or I/O error", "Checksum mismatch", all logged)
 * returns false and leaves blockundo unchanged; *pFailure (when given) tells
 * whether the cause is damage, as for ReadBlockFromDisk. */
bool UndoReadFromDisk(CBlockUndo& blockundo, const CDiskBlockPos& pos, const uint256& hashBlock,
                      ReadFailure* pFailure = nullptr);

/** Commits the current blk and rev files (nLastBlockFile) to disk; with
 * fFinalize first cuts them to their used sizes, dropping pre-allocated
 * space. Returns false when a file could not be opened or committed; the
 * node has then been aborted ("Failed to commit block files to disk"),
 * since the block index must not be written over records that may be lost. */
bool FlushBlockFile(bool fFinalize = false);

/** True when the data directory's volume keeps nMinDiskSpace free after
 * nAdditionalBytes more. Otherwise aborts the node with "Disk space is low!"
 * (shown as "Error: Disk space is low!") and returns false. A volume that
 * cannot be queried also aborts the node and returns false. */
bool CheckDiskSpace(uint64_t nAdditionalBytes = 0);

#endif // VESTRALON_BLOCKSTORAGE_H
