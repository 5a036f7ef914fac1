// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/txdb.h>

#include <util/config.h>
#include <util/logging.h>

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Record tags: the first key byte. LevelDB orders keys byte-wise, so each
// tag's records form one contiguous range.
const char DB_COINS = 'c';
// These tags are followed by more key bytes, such as a file number, txid or block hash. Changing a
// tag or the type behind it makes existing records unfindable.
const char DB_BLOCK_FILES = 'f';
const char DB_TXINDEX = 't';
const char DB_BLOCK_INDEX = 'b';
const char DB_UNINDEXED_BLOCK = 'u';
const char DB_DAMAGED = 'D';

// Apart from DB_FLAG, which is followed by a flag name, each of these is a whole key with a single
// record. DB_REINDEX_FLAG is used in both the chain-state and the block-tree database, with
// separate records.
const char DB_BEST_BLOCK = 'B';
const char DB_FLAG = 'F';
const char DB_REINDEX_FLAG = 'R';
const char DB_LAST_BLOCK = 'l';

// The values of the reindex mark (DB_REINDEX_FLAG): the block files are
// being read into a fresh index, or the wipe before that may be unfinished.
// Older versions test only whether the mark exists.
const char DB_REINDEX_READING = '1';
const char DB_REINDEX_WIPING = 'w';

// A one-way latch: BatchWrite sets it when a commit throws, and it stays set until the process
// ends. It is shared by every CCoinsViewDB in the process.
std::atomic<bool> g_chainstate_write_failed{false};

} // namespace

CBlockTreeDB* pblocktree = nullptr;
const char* const DAMAGED_BLOCK_FILES_FLAG = "damagedblockfiles";

bool ChainstateWriteFailed()
{
    return g_chainstate_write_failed.load();
}

// LoadBlockIndexGuts compares this hash with the key the record was stored under, which exposes a
// header field that changed on disk.
uint256 CBlockIndexRecord::ComputeBlockHash() const
{
    // A record read from disk has no parent pointer, only its hash.
    CBlockHeader block = GetBlockHeader();
    block.hashPrevBlock = hashPrev;
    return block.GetHash();
}

CCoinsViewDB::CCoinsViewDB(size_t nCacheSize, bool fMemory, bool fWipe)
    : db(GetDataDir() / "chainstate", nCacheSize, fMemory, fWipe, true)
{
}

// An absent record returns false, but an unreadable one throws: returning false there would make
// damaged coins look like coins that do not exist.
bool CCoinsViewDB::GetCoins(const uint256& txid, CCoins& coins) const
{
    CDataStream ssValue(SERTYPE_DISK, CLIENT_VERSION);
    if (!db.ReadDataStream(std::make_pair(DB_COINS, txid), ssValue)) return false;
    try {
        ssValue >> coins;
    } catch (const std::exception& e) {
        LogPrintf("Unreadable coins record for %s in the chain-state database: %s\n", txid.ToString(), e.what());
        throw dbwrapper_error("Database corrupted");
    }
    return true;
}

// Only the key is looked up, so a record whose value GetCoins would throw on still counts as
// present.
bool CCoinsViewDB::HaveCoins(const uint256& txid) const
{
    return db.Exists(std::make_pair(DB_COINS, txid));
}

uint256 CCoinsViewDB::GetBestBlock() const
{
    uint256 hashBestChain;
    // A database without a best-block record answers with the null hash instead of an error.
    if (!db.Read(DB_BEST_BLOCK, hashBestChain)) return uint256();
    return hashBestChain;
}

// The coin changes and the best-block hash share one batch, so the stored hash goes with the coins
// it describes. On success the map is emptied; on a refusal or an exception it is left as it was.
bool CCoinsViewDB::BatchWrite(CoinsCacheMap& mapCoins, const uint256& hashBlock)
{
    if (g_chainstate_write_failed.load()) {
        LogPrintf("Chain-state write refused: an earlier chain-state write failed\n");
        return false;
    }
    CDBBatch batch(db);
    size_t count = 0;
    size_t changed = 0;
    for (const auto& entry : mapCoins) {
        // Entries without DIRTY need no write. They are still counted for the log line and leave
        // memory with the rest at the end.
        if (entry.second.flags & CCoinsCacheEntry::DIRTY) {
            // Fully spent coins are erased, not stored empty, so that HaveCoins, which looks only
            // for the key, answers false for them.
            if (entry.second.coins.IsPruned()) {
                batch.Erase(std::make_pair(DB_COINS, entry.first));
            } else {
                batch.Write(std::make_pair(DB_COINS, entry.first), entry.second.coins);
            }
            changed++;
        }
        count++;
    }
    // A null hash leaves the stored best block unchanged.
    if (!hashBlock.IsNull()) batch.Write(DB_BEST_BLOCK, hashBlock);

    LogPrint("coindb", "Committing %u changed transactions (out of %u) to coin database...\n", (unsigned int)changed, (unsigned int)count);
    try {
        // Synced: the block index written just before by the same flush
        // already counts on these coins, and pruning may since have removed
        // the blocks that would rebuild them after a loss of power.
        db.WriteBatch(batch, true);
    } catch (...) {
        // The entries stay with the caller; the database may hold part of
        // what LevelDB was asked to write, so nothing more goes to it.
        g_chainstate_write_failed.store(true);
        // The first failure reaches the caller as an exception; later calls get false from the
        // test at the top.
        throw;
    }
    // Only now that the batch is committed may the entries leave memory.
    mapCoins.clear();
    return true;
}

bool CCoinsViewDB::WriteRebuilding(bool fRebuilding)
{
    // ReadRebuilding tests only that the mark exists, so the value written does not matter to it.
    // Both directions are synced, so the change is on disk before the caller goes on.
    if (fRebuilding) return db.Write(DB_REINDEX_FLAG, DB_REINDEX_WIPING, true);
    return db.Erase(DB_REINDEX_FLAG, true);
}

bool CCoinsViewDB::ReadRebuilding() const
{
    return db.Exists(DB_REINDEX_FLAG);
}

// The caller owns the returned cursor and must delete it; the cursor in turn owns the database
// iterator.
CCoinsViewCursor* CCoinsViewDB::Cursor() const
{
    CCoinsViewDBCursor* i = new CCoinsViewDBCursor(db.NewIterator(), GetBestBlock());
    i->keyTmp.first = 0;
    // The one-byte key 'c' sorts before every ('c', id) key.
    try {
        i->pcursor->Seek(DB_COINS);
        i->CacheKey();
    } catch (...) {
        // Deleting the cursor also frees the iterator through its destructor.
        delete i;
        throw;
    }
    return i;
}

CCoinsViewDBCursor::~CCoinsViewDBCursor()
{
    delete pcursor;
}

// The cached tag is the cursor's only validity mark. The end of the database and a key that does
// not parse both set it to 0, and another tag's key fails the DB_COINS comparison, so iteration
// ends in each case.
void CCoinsViewDBCursor::CacheKey()
{
    if (!pcursor->Valid() || !pcursor->GetKey(keyTmp)) keyTmp.first = 0;
}

bool CCoinsViewDBCursor::GetKey(uint256& key) const
{
    if (keyTmp.first != DB_COINS) return false;
    key = keyTmp.second;
    return true;
}

// The value comes from the iterator's current position, not from the cached key, so call this only
// while Valid() holds.
bool CCoinsViewDBCursor::GetValue(CCoins& coins) const
{
    return pcursor->GetValue(coins);
}

unsigned int CCoinsViewDBCursor::GetValueSize() const
{
    return pcursor->GetValueSize();
}

bool CCoinsViewDBCursor::Valid() const
{
    return keyTmp.first == DB_COINS;
}

void CCoinsViewDBCursor::Next()
{
    // The iterator must be on a record when it is advanced, so check Valid() first. The cached key
    // has to be refreshed after the move, or GetKey would pair the old id with the new value.
    pcursor->Next();
    CacheKey();
}

CBlockTreeDB::CBlockTreeDB(size_t nCacheSize, bool fMemory, bool fWipe)
    : CDBWrapper(GetDataDir() / "blocks" / "index", nCacheSize, fMemory, fWipe)
{
}

bool CBlockTreeDB::ReadBlockFileInfo(int nFile, CBlockFileInfo& info)
{
    return Read(std::make_pair(DB_BLOCK_FILES, nFile), info);
}

bool CBlockTreeDB::WriteReindexing(bool fReindexing, bool fSync)
{
    // This replaces a wiping mark under the same key, so ReadReindexWiping turns false once
    // reading begins. The erase below removes either mark.
    if (fReindexing) return Write(DB_REINDEX_FLAG, DB_REINDEX_READING, fSync);
    return Erase(DB_REINDEX_FLAG, fSync);
}

bool CBlockTreeDB::WriteReindexWiping()
{
    return Write(DB_REINDEX_FLAG, DB_REINDEX_WIPING, true);
}

bool CBlockTreeDB::ReadReindexWiping()
{
    char ch = 0;
    return Read(DB_REINDEX_FLAG, ch) && ch == DB_REINDEX_WIPING;
}

bool CBlockTreeDB::ReadReindexing(bool& fReindexing)
{
    // Either mark value counts as reindexing, so an interrupted wipe is reported here too. The
    // answer is in fReindexing; the return value does not carry it.
    fReindexing = Exists(DB_REINDEX_FLAG);
    return true;
}

bool CBlockTreeDB::ReadLastBlockFile(int& nFile)
{
    return Read(DB_LAST_BLOCK, nFile);
}

// File records, the last file number, index entries and unindexed positions go into one synced
// batch, so that a crash does not leave entries pointing at files whose records were not updated.
bool CBlockTreeDB::WriteBatchSync(const std::vector<std::pair<int, const CBlockFileInfo*>>& fileInfo, int nLastFile,
                                  const std::vector<const CBlockIndex*>& blockinfo,
                                  const std::vector<std::pair<uint256, const CDiskBlockPos*>>& unindexed)
{
    CDBBatch batch(*this);
    for (const auto& it : fileInfo) batch.Write(std::make_pair(DB_BLOCK_FILES, it.first), *it.second);
    batch.Write(DB_LAST_BLOCK, nLastFile);
    for (const CBlockIndex* pindex : blockinfo) batch.Write(std::make_pair(DB_BLOCK_INDEX, pindex->GetBlockHash()), CBlockIndexRecord(pindex));
    for (const auto& it : unindexed) {
        // A null position asks for the record's removal, for a block that no longer needs one.
        if (it.second != nullptr) {
            batch.Write(std::make_pair(DB_UNINDEXED_BLOCK, it.first), *it.second);
        } else {
            batch.Erase(std::make_pair(DB_UNINDEXED_BLOCK, it.first));
        }
    }
    return WriteBatch(batch, true);
}

// Found records are merged into the map, which is not cleared first; after a failure it keeps
// those read so far.
bool CBlockTreeDB::ReadUnindexedBlocks(std::map<uint256, CDiskBlockPos>& blocks)
{
    std::unique_ptr<CDBIterator> pcursor(NewIterator());
    pcursor->Seek(std::make_pair(DB_UNINDEXED_BLOCK, uint256()));
    while (pcursor->Valid()) {
        char tag;
        // Reading the tag alone separates the normal end of the range from damage: another tag
        // ends the loop, while a full key that fails to parse under the right tag is an error.
        if (!pcursor->GetKey(tag) || tag != DB_UNINDEXED_BLOCK) break;
        std::pair<char, uint256> key;
        CDiskBlockPos pos;
        if (!pcursor->GetKey(key) || !pcursor->GetValue(pos)) return error("%s: unreadable record", "ReadUnindexedBlocks");
        blocks[key.second] = pos;
        pcursor->Next();
    }
    return true;
}

bool CBlockTreeDB::ReadTxIndex(const uint256& txid, CDiskTxPos& pos)
{
    return Read(std::make_pair(DB_TXINDEX, txid), pos);
}

bool CBlockTreeDB::WriteTxIndex(const std::vector<std::pair<uint256, CDiskTxPos>>& vect)
{
    CDBBatch batch(*this);
    for (const auto& it : vect) batch.Write(std::make_pair(DB_TXINDEX, it.first), it.second);
    return WriteBatch(batch);
}

bool CBlockTreeDB::WriteFlag(const std::string& name, bool fValue, bool fSync)
{
    // False is stored as '0', not erased, so ReadFlag can tell a flag set to false from one never
    // written.
    return Write(std::make_pair(DB_FLAG, name), fValue ? '1' : '0', fSync);
}

bool CBlockTreeDB::ReadFlag(const std::string& name, bool& fValue)
{
    char ch;
    // When the flag has no record, fValue keeps the caller's value.
    if (!Read(std::make_pair(DB_FLAG, name), ch)) return false;
    fValue = ch == '1';
    return true;
}

// The place is part of the key, so reporting the same one again replaces its hash and adds no
// second record. The flag goes into the same batch and is therefore set whenever a record is.
bool CBlockTreeDB::WriteDamagedData(const std::string& strPrefix, const CDiskBlockPos& pos, const uint256& hash)
{
    CDBBatch batch(*this);
    batch.Write(std::make_pair(DB_DAMAGED, std::make_pair(strPrefix, std::make_pair(pos.nFile, pos.nPos))), hash);
    batch.Write(std::make_pair(DB_FLAG, std::string(DAMAGED_BLOCK_FILES_FLAG)), '1');
    return WriteBatch(batch, true);
}

bool CBlockTreeDB::ReadDamagedData(std::vector<DamagedData>& vDamaged)
{
    vDamaged.clear();
    std::unique_ptr<CDBIterator> pcursor(NewIterator());
    // The bare tag is a prefix of every damaged-data key and so sorts ahead of them all.
    pcursor->Seek(DB_DAMAGED);
    for (; pcursor->Valid(); pcursor->Next()) {
        char tag;
        if (!pcursor->GetKey(tag) || tag != DB_DAMAGED) break;
        std::pair<char, std::pair<std::string, std::pair<int, unsigned int>>> key;
        DamagedData damaged;
        if (!pcursor->GetKey(key) || !pcursor->GetValue(damaged.hash)) return false;
        damaged.strPrefix = key.second.first;
        damaged.pos = CDiskBlockPos(key.second.second.first, key.second.second.second);
        vDamaged.push_back(damaged);
    }
    return true;
}

bool CBlockTreeDB::EraseDamagedData()
{
    std::vector<DamagedData> vDamaged;
    // An unreadable record stops the erase before anything is written, so the records and the flag
    // all stay.
    if (!ReadDamagedData(vDamaged)) return false;
    CDBBatch batch(*this);
    for (const DamagedData& damaged : vDamaged) {
        // The key must have the same nesting and types as in WriteDamagedData. LevelDB does not
        // report the erase of an absent key, so a mismatch would silently leave the record behind.
        batch.Erase(std::make_pair(
            DB_DAMAGED, std::make_pair(damaged.strPrefix, std::make_pair(damaged.pos.nFile, damaged.pos.nPos))));
    }
    batch.Erase(std::make_pair(DB_FLAG, std::string(DAMAGED_BLOCK_FILES_FLAG)));
    return WriteBatch(batch, true);
}

// insertBlockIndex must return the same entry each time it is given the same hash, since parents
// and children are joined through it. For the null parent hash of a first block it has to give
// nullptr, or the parent check at the end would fail.
bool CBlockTreeDB::LoadBlockIndexGuts(const std::function<CBlockIndex*(const uint256&)>& insertBlockIndex)
{
    std::unique_ptr<CDBIterator> pcursor(NewIterator());
    pcursor->Seek(std::make_pair(DB_BLOCK_INDEX, uint256()));

    // The entries filled from a record; a parent that is not among them was
    // only named by its child (its record is missing).
    std::vector<const CBlockIndex*> vLoaded;
    while (pcursor->Valid()) {
        // Loading can take long; this lets an interrupted boost thread leave the loop by
        // exception.
        boost::this_thread::interruption_point();
        char tag;
        if (!pcursor->GetKey(tag) || tag != DB_BLOCK_INDEX) break;
        std::pair<char, uint256> key;
        if (!pcursor->GetKey(key)) return error("LoadBlockIndex() : unreadable block index key");
        CBlockIndexRecord diskindex;
        if (!pcursor->GetValue(diskindex)) return error("LoadBlockIndex() : failed to read value");

        const uint256 hash = diskindex.ComputeBlockHash();
        if (hash != key.second) {
            return error("LoadBlockIndex() : the record under %s holds the header of %s", key.second.ToString(),
                         hash.ToString());
        }
        CBlockIndex* pindexNew = insertBlockIndex(hash);
        // Records come in hash order, not height order, so a parent may be created here as an
        // empty entry and filled when its own record is reached.
        pindexNew->pprev = insertBlockIndex(diskindex.hashPrev);
        pindexNew->nHeight = diskindex.nHeight;
        pindexNew->nFile = diskindex.nFile;
        pindexNew->nBlockDataPos = diskindex.nBlockDataPos;
        pindexNew->nUndoDataPos = diskindex.nUndoDataPos;
        pindexNew->nVersion = diskindex.nVersion;
        pindexNew->hashMerkleRoot = diskindex.hashMerkleRoot;
        pindexNew->nTime = diskindex.nTime;
        pindexNew->nBits = diskindex.nBits;
        pindexNew->nNonce = diskindex.nNonce;
        pindexNew->nStatus = diskindex.nStatus;
        pindexNew->nTx = diskindex.nTx;
        vLoaded.push_back(pindexNew);

        pcursor->Next();
    }
    // std::less orders pointers to unrelated objects consistently, which the built-in < does not
    // promise. Sort and search must use the same order.
    const std::less<const CBlockIndex*> order;
    std::sort(vLoaded.begin(), vLoaded.end(), order);
    for (const CBlockIndex* pindex : vLoaded) {
        // This has to wait until all records are read, as a parent's record may come after its
        // child's. Without it, an entry with no height or file position could stay in the chain
        // unnoticed.
        if (pindex->pprev != nullptr && !std::binary_search(vLoaded.begin(), vLoaded.end(), pindex->pprev, order)) {
            return error("LoadBlockIndex() : the parent %s of block %s (height %d) has no record",
                         pindex->pprev->GetBlockHash().ToString(), pindex->GetBlockHash().ToString(), pindex->nHeight);
        }
    }
    return true;
}
