// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TXDB_H
#define VESTRALON_TXDB_H

// The node's two LevelDB databases (doc/databases.md has the layouts):
//
//   blocks/index  CBlockTreeDB: one record per known header, the statistics
//                 of each block file, the last file number, the reindex mark,
//                 named flags, the positions of blocks held in the block
//                 files without index data and the optional transaction
//                 index; values stored plainly.
//   chainstate    CCoinsViewDB: one coins record per transaction with
//                 unspent outputs and the best block they represent; values
//                 XOR-obfuscated. The bottom of the coins view stack.
//
// Both are used under cs_main. Database failures surface as dbwrapper_error.

#include <node/chain.h>
#include <node/coins.h>
#include <node/dbwrapper.h>
#include <primitives/block.h>
#include <util/serialize.h>
#include <util/uint256.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

/** Where a transaction lies on disk: its block's record position and the
 * offset of the transaction after the block's 80-byte header. Stored as
 * VarInt nFile, VarInt nPos, VarInt nTxOffset. */
struct CDiskTxPos : public CDiskBlockPos {
    unsigned int nTxOffset;

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(*static_cast<CDiskBlockPos*>(this));
        READWRITE(VARINT(nTxOffset));
    }

    CDiskTxPos(const CDiskBlockPos& blockIn, unsigned int nTxOffsetIn) : CDiskBlockPos(blockIn.nFile, blockIn.nPos), nTxOffset(nTxOffsetIn) {}
    CDiskTxPos() { SetNull(); }

    void SetNull()
    {
        CDiskBlockPos::SetNull();
        nTxOffset = 0;
    }
};

/** The stored form of a block-index entry: the entry with its parent's hash
 * in place of the parent pointer.
 *
 *   VarInt client version (not in hashing streams), VarInt nHeight,
 *   VarInt nStatus, VarInt nTx, [VarInt nFile] [VarInt nBlockDataPos]
 *   [VarInt nUndoDataPos], then the 80-byte header: nVersion, hashPrev,
 *   hashMerkleRoot, nTime, nBits, nNonce.
 *
 * nFile is present with BLOCK_HAVE_DATA or BLOCK_HAVE_UNDO, each position
 * with its own flag; absent fields read as 0. */
class CBlockIndexRecord : public CBlockIndex
{
public:
    uint256 hashPrev;

    CBlockIndexRecord() { hashPrev = uint256(); }

    explicit CBlockIndexRecord(const CBlockIndex* pindex) : CBlockIndex(*pindex)
    {
        hashPrev = (pprev ? pprev->GetBlockHash() : uint256());
    }

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        int nVersionDummy = s.GetVersion();
        if (!(s.GetType() & SERTYPE_HASH)) READWRITE(VARINT(nVersionDummy));

        READWRITE(VARINT(nHeight));
        READWRITE(VARINT(nStatus));
        READWRITE(VARINT(nTx));
        if (nStatus & (BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO)) READWRITE(VARINT(nFile));
        if (nStatus & BLOCK_HAVE_DATA) READWRITE(VARINT(nBlockDataPos));
        if (nStatus & BLOCK_HAVE_UNDO) READWRITE(VARINT(nUndoDataPos));

        READWRITE(this->nVersion);
        READWRITE(hashPrev);
        READWRITE(hashMerkleRoot);
        READWRITE(nTime);
        READWRITE(nBits);
        READWRITE(nNonce);
    }

    /** The block id of the stored header (SHA-256d of its 80 bytes): the
     * record's key. */
    uint256 ComputeBlockHash() const;
};

/** Stops after the first failed chain-state batch of this process: from
 * then on every CCoinsViewDB::BatchWrite writes nothing and returns false
 * (the coins cache keeps its entries), so no later flush can record a newer
 * best block over a coin set the failed batch may have left incomplete. The
 * flush path treats a false Flush() of pcoinsTip as fatal (AbortNode) and the
 * node stops; it can also test this directly. */
bool ChainstateWriteFailed();

class CCoinsViewDBCursor;

/** The chain-state database: the bottom of the coins view stack. */
class CCoinsViewDB : public CCoinsView
{
protected:
    CDBWrapper db;

public:
    /** Opens GetDataDir() / "chainstate" (obfuscated); see CDBWrapper. */
    CCoinsViewDB(size_t nCacheSize, bool fMemory = false, bool fWipe = false);

    /** False when txid has no record. A record that exists but does not
     * read is corruption, not absence (taking it for absent would judge a
     * valid block invalid for good): it is logged and dbwrapper_error
     * "Database corrupted" is thrown. */
    bool GetCoins(const uint256& txid, CCoins& coins) const override;
    bool HaveCoins(const uint256& txid) const override;
    /** The stored best block; zero when none is stored. */
    uint256 GetBestBlock() const override;
    /** Writes every DIRTY entry (a pruned one as an erase) and, when
     * hashBlock is not zero, the best block, in one unsynced batch. The map
     * is emptied only after the batch has committed. A failed commit throws
     * dbwrapper_error, leaves the map as it was and marks the chain state
     * failed (ChainstateWriteFailed); once marked, nothing is written and the
     * result is false. */
    bool BatchWrite(CoinsCacheMap& mapCoins, const uint256& hashBlock) override;
    /** A cursor over the coins records as the database holds them now. */
    CCoinsViewCursor* Cursor() const override;

    /** The rebuild mark: set (synced) in the chain state a rebuild has just
     * wiped, while the block-tree database is wiped in turn (whose own mark
     * goes with it); erased (synced) once that database carries its mark
     * again. */
    bool WriteRebuilding(bool fRebuilding);
    bool ReadRebuilding() const;
};

/** Walks the chain-state database's coins records in key order. Made only
 * by CCoinsViewDB::Cursor; owns its iterator. */
class CCoinsViewDBCursor : public CCoinsViewCursor
{
public:
    ~CCoinsViewDBCursor();

    bool GetKey(uint256& key) const override;
    bool GetValue(CCoins& coins) const override;
    unsigned int GetValueSize() const override;

    bool Valid() const override;
    void Next() override;

private:
    CCoinsViewDBCursor(CDBIterator* pcursorIn, const uint256& hashBlockIn) : CCoinsViewCursor(hashBlockIn), pcursor(pcursorIn) {}
    /** Caches the current key, or a tag of 0 when the iterator is past the
     * end or on a key that is not (tag, 32-byte id). */
    void CacheKey();

    CDBIterator* pcursor;
    std::pair<char, uint256> keyTmp;

    friend class CCoinsViewDB;
};

/** The block-tree database. */
class CBlockTreeDB : public CDBWrapper
{
public:
    /** Opens GetDataDir() / "blocks" / "index" (not obfuscated). */
    CBlockTreeDB(size_t nCacheSize, bool fMemory = false, bool fWipe = false);

    CBlockTreeDB(const CBlockTreeDB&) = delete;
    CBlockTreeDB& operator=(const CBlockTreeDB&) = delete;

    /** One synced batch: the file statistics in list order, the last file
     * number, one record per entry in list order, then the positions of
     * blocks held in the block files without index data (a null position
     * erases the block's record). */
    bool WriteBatchSync(const std::vector<std::pair<int, const CBlockFileInfo*>>& fileInfo, int nLastFile,
                        const std::vector<const CBlockIndex*>& blockinfo,
                        const std::vector<std::pair<uint256, const CDiskBlockPos*>>& unindexed = {});
    /** Every stored position of a block held without index data, by block
     * hash. False for a record that does not read. */
    bool ReadUnindexedBlocks(std::map<uint256, CDiskBlockPos>& blocks);
    bool ReadBlockFileInfo(int nFile, CBlockFileInfo& info);
    bool ReadLastBlockFile(int& nFile);
    /** Sets (true) or erases (false) the reindex mark: the block files are
     * being read into a fresh index. With fSync the write is on the disk
     * when this returns. */
    bool WriteReindexing(bool fReindexing, bool fSync = false);
    /** fReindexing = whether the mark exists, in either of its forms;
     * always true. */
    bool ReadReindexing(bool& fReindexing);
    /** Sets the reindex mark to its first form, synced: a rebuild was asked
     * for and the chain state and this index may not be wiped yet. */
    bool WriteReindexWiping();
    /** Whether the mark has that first form. */
    bool ReadReindexWiping();
    bool ReadTxIndex(const uint256& txid, CDiskTxPos& pos);
    bool WriteTxIndex(const std::vector<std::pair<uint256, CDiskTxPos>>& list);
    /** With fSync the write is on the disk when this returns. */
    bool WriteFlag(const std::string& name, bool fValue, bool fSync = false);
    /** False, fValue untouched, when the flag was never written. */
    bool ReadFlag(const std::string& name, bool& fValue);

    /** A place of the block files found damaged while the node ran. */
    struct DamagedData {
        std::string strPrefix; //!< "blk" or "rev"
        CDiskBlockPos pos;
        uint256 hash; //!< the block whose data lies there
    };
    /** Records the place with the flag "damagedblockfiles" set, in one
     * synced batch. */
    bool WriteDamagedData(const std::string& strPrefix, const CDiskBlockPos& pos, const uint256& hash);
    /** Every place recorded, in key order; false for a record that does not
     * read. */
    bool ReadDamagedData(std::vector<DamagedData>& vDamaged);
    /** Erases every place recorded and the flag, in one synced batch. */
    bool EraseDamagedData();

    /** Loads every block-index record: for each, insertBlockIndex(hash)
     * gives the entry to fill (creating it when new) and
     * insertBlockIndex(hashPrev) its parent (null for the zero hash). Copies
     * the stored fields only; the caller computes the rest. False (after
     * logging "LoadBlockIndex() : failed to read value") for a record that
     * does not read; database failures throw dbwrapper_error. Each step is a
     * thread interruption point. No proof-of-work check is made here. */
    bool LoadBlockIndexGuts(const std::function<CBlockIndex*(const uint256&)>& insertBlockIndex);
};

/** The block-tree database flag (CBlockTreeDB::WriteFlag) that
 * WriteDamagedData sets with each place: "damagedblockfiles". Loading the
 * index reads every place recorded again while it is set
 * (CheckRecordedDamage); a rebuild's wiped database no longer holds it. */
extern const char* const DAMAGED_BLOCK_FILES_FLAG;

/** The process-wide block-tree database: null until start-up opens it,
 * deleted (and null again) at shutdown or before a rebuild. Used under
 * cs_main. */
extern CBlockTreeDB* pblocktree;

#endif // VESTRALON_TXDB_H
