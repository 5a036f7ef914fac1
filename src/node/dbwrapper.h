// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_DBWRAPPER_H
#define VESTRALON_DBWRAPPER_H

// CDBWrapper: the one way the node uses LevelDB (the block-tree and
// chain-state databases, txdb.h). It fixes the options, opens or wipes the
// database, turns every LevelDB failure into a log line and a
// dbwrapper_error, and offers typed access: keys and values are any
// serializable types, written as SERTYPE_DISK / CLIENT_VERSION streams.
// Values (never keys) may be XOR-obfuscated with an 8-byte key stored in the
// database itself under OBFUSCATE_KEY_KEY. doc/databases.md gives the layouts.
//
// The wrapper has no lock of its own: LevelDB serializes writes and allows
// concurrent reads; the node's databases are used under cs_main.

#include <util/clientversion.h>
#include <util/serialize.h>
#include <util/streams.h>

#include <leveldb/db.h>
#include <leveldb/write_batch.h>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

static const size_t DBWRAPPER_PREALLOC_KEY_SIZE = 64;
static const size_t DBWRAPPER_PREALLOC_VALUE_SIZE = 1024;

/** A database failure other than an absent record. what() is one of
 * "Database corrupted", "Database I/O error", "Database entry missing",
 * "Unknown database error"; an I/O error of a full disk is "Database I/O
 * error: " followed by the DiskFullReason naming LevelDB's file. */
class dbwrapper_error : public std::runtime_error
{
public:
    explicit dbwrapper_error(const std::string& msg) : std::runtime_error(msg) {}
};

/** An I/O error of a file this user may not open or change (permission
 * denied, a read-only file system): not damage, so no rebuild mends it.
 * what() is "Database I/O error: <file>: <reason>"; File() and Reason()
 * hold the two parts. */
class dbwrapper_access_error : public dbwrapper_error
{
public:
    dbwrapper_access_error(const std::string& file, const std::string& reason)
        : dbwrapper_error("Database I/O error: " + file + ": " + reason), m_file(file), m_reason(reason) {}
    const std::string& File() const { return m_file; }
    const std::string& Reason() const { return m_reason; }

private:
    std::string m_file, m_reason;
};

class CDBWrapper;

namespace dbwrapper_private {

/** Nothing for a successful status; otherwise logs the status text and
 * throws dbwrapper_error with the message of its kind. */
void HandleError(const leveldb::Status& status);

/** The file a status of a full disk names ("IO error: <file>: No space left
 * on device"); empty for every other status. */
std::string DiskFullFile(const leveldb::Status& status);

/** The file a status of an access error names ("IO error: <file>: Permission
 * denied", also "Operation not permitted" and "Read-only file system";
 * LevelDB's lock step writes "lock <file>"), with the reason in `reason`;
 * empty for every other status. */
std::string AccessErrorFile(const leveldb::Status& status, std::string& reason);

/** The options every database is opened with, for a cache of nCacheSize
 * bytes (half block cache, a quarter write buffer, Bloom filters, no
 * compression, paranoid checks). The caller owns and must delete
 * block_cache and filter_policy after the database. */
leveldb::Options GetOptions(size_t nCacheSize);

/** The XOR key the wrapper applies to values (8 zero bytes when the
 * database is not obfuscated). */
const std::vector<unsigned char>& GetObfuscateKey(const CDBWrapper& w);

} // namespace dbwrapper_private

/** Puts and deletions collected in order and committed together (all or
 * nothing) by CDBWrapper::WriteBatch. Must not outlive its wrapper. */
class CDBBatch
{
    friend class CDBWrapper;

private:
    const CDBWrapper& parent;
    leveldb::WriteBatch batch;
    // Reused for every record of the batch; their buffers are wiped when
    // freed.
    CDataStream ssKey;
    CDataStream ssValue;

public:
    explicit CDBBatch(const CDBWrapper& _parent) : parent(_parent), ssKey(SERTYPE_DISK, CLIENT_VERSION), ssValue(SERTYPE_DISK, CLIENT_VERSION) {}

    template <typename K, typename V>
    void Write(const K& key, const V& value)
    {
        ssKey.reserve(DBWRAPPER_PREALLOC_KEY_SIZE);
        ssKey << key;
        ssValue.reserve(DBWRAPPER_PREALLOC_VALUE_SIZE);
        ssValue << value;
        ssValue.Xor(dbwrapper_private::GetObfuscateKey(parent));
        batch.Put(leveldb::Slice(ssKey.data(), ssKey.size()), leveldb::Slice(ssValue.data(), ssValue.size()));
        ssKey.clear();
        ssValue.clear();
    }

    template <typename K>
    void Erase(const K& key)
    {
        ssKey.reserve(DBWRAPPER_PREALLOC_KEY_SIZE);
        ssKey << key;
        batch.Delete(leveldb::Slice(ssKey.data(), ssKey.size()));
        ssKey.clear();
    }

    /** Bytes the batch holds so far (LevelDB's own measure). */
    size_t SizeEstimate() const { return batch.ApproximateSize(); }
};

/** A position in the database, in LevelDB's byte-wise key order. Reads an
 * implicit snapshot taken when it was made. The caller owns it and must
 * delete it before the wrapper. GetKey, GetValue and GetValueSize need a
 * Valid() position.
 *
 * A position that becomes invalid because LevelDB failed (a corrupted block
 * met during a scan) is not taken for the end of the data: Seek, SeekToFirst
 * and Next then throw dbwrapper_error, so a scan never ends early in
 * silence. */
class CDBIterator
{
private:
    const CDBWrapper& parent;
    leveldb::Iterator* piter;

    void CheckStatus() const;

public:
    /** Takes ownership of _piterIn. */
    CDBIterator(const CDBWrapper& _parent, leveldb::Iterator* _piterIn) : parent(_parent), piter(_piterIn) {}
    ~CDBIterator();

    CDBIterator(const CDBIterator&) = delete;
    CDBIterator& operator=(const CDBIterator&) = delete;

    bool Valid() const;
    void SeekToFirst();

    /** To the first record whose key bytes are not less than key's. */
    template <typename K>
    void Seek(const K& key)
    {
        CDataStream ssKey(SERTYPE_DISK, CLIENT_VERSION);
        ssKey.reserve(DBWRAPPER_PREALLOC_KEY_SIZE);
        ssKey << key;
        piter->Seek(leveldb::Slice(ssKey.data(), ssKey.size()));
        CheckStatus();
    }

    void Next();

    /** Reads the current key (keys are never obfuscated); bytes after the
     * parsed key are ignored. False when they do not parse. */
    template <typename K>
    bool GetKey(K& key) const
    {
        const leveldb::Slice slKey = piter->key();
        try {
            CDataStream ssKey(slKey.data(), slKey.data() + slKey.size(), SERTYPE_DISK, CLIENT_VERSION);
            ssKey >> key;
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }

    /** Reads the current value through the XOR key. False when it does not
     * deserialize. */
    template <typename V>
    bool GetValue(V& value) const
    {
        const leveldb::Slice slValue = piter->value();
        try {
            CDataStream ssValue(slValue.data(), slValue.data() + slValue.size(), SERTYPE_DISK, CLIENT_VERSION);
            ssValue.Xor(dbwrapper_private::GetObfuscateKey(parent));
            ssValue >> value;
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }

    /** Bytes of the current stored value. */
    unsigned int GetValueSize() const { return piter->value().size(); }
};

class CDBWrapper
{
    friend const std::vector<unsigned char>& dbwrapper_private::GetObfuscateKey(const CDBWrapper& w);

private:
    /** The in-memory environment of a memory-only database; null otherwise. */
    leveldb::Env* penv;
    leveldb::Options options;
    leveldb::ReadOptions readoptions;
    leveldb::ReadOptions iteroptions;
    leveldb::WriteOptions writeoptions;
    leveldb::WriteOptions syncoptions;
    leveldb::DB* pdb;
    std::vector<unsigned char> obfuscate_key;

    /** The key of the obfuscation record: a zero byte, then "obfuscate_key"
     * (the zero byte keeps it apart from every tagged record). */
    static const std::string OBFUSCATE_KEY_KEY;
    static const unsigned int OBFUSCATE_KEY_NUM_BYTES;

    std::vector<unsigned char> CreateObfuscateKey() const;

    /** The stored bytes of key into strValue. False when absent; logs
     * "LevelDB read failure: %s\n" and throws for any other failure. */
    bool ReadBytes(const CDataStream& ssKey, std::string& strValue) const;

public:
    /** Opens the database at path, creating it when missing. fMemory keeps
     * it in memory only (nothing on disk; fWipe ignored). fWipe destroys
     * what is at path first. obfuscate gives a newly created database a
     * random XOR key for its values; a database that already holds records
     * keeps the key it has (none: all zeros). Throws dbwrapper_error when
     * the database cannot be opened (a LOCK held by another opener or an
     * unwritable folder: "Database I/O error"; damaged files: "Database
     * corrupted"). Nothing is ever wiped unless fWipe asks for it. */
    CDBWrapper(const boost::filesystem::path& path, size_t nCacheSize, bool fMemory = false, bool fWipe = false, bool obfuscate = false);
    /** Closes the database; a memory-only database loses its content. */
    ~CDBWrapper();

    CDBWrapper(const CDBWrapper&) = delete;
    CDBWrapper& operator=(const CDBWrapper&) = delete;

    /** The de-obfuscated value bytes of key into ssValue (which is cleared
     * first). False when absent; other failures throw. For callers that
     * must tell an absent record from an unreadable one. */
    template <typename K>
    bool ReadDataStream(const K& key, CDataStream& ssValue) const
    {
        CDataStream ssKey(SERTYPE_DISK, CLIENT_VERSION);
        ssKey.reserve(DBWRAPPER_PREALLOC_KEY_SIZE);
        ssKey << key;
        std::string strValue;
        if (!ReadBytes(ssKey, strValue)) return false;
        ssValue.clear();
        ssValue.write(strValue.data(), strValue.size());
        ssValue.Xor(obfuscate_key);
        return true;
    }

    /** False when the record is absent or does not deserialize (too short,
     * malformed); other failures throw. */
    template <typename K, typename V>
    bool Read(const K& key, V& value) const
    {
        CDataStream ssValue(SERTYPE_DISK, CLIENT_VERSION);
        if (!ReadDataStream(key, ssValue)) return false;
        try {
            ssValue >> value;
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }

    template <typename K, typename V>
    bool Write(const K& key, const V& value, bool fSync = false)
    {
        CDBBatch batch(*this);
        batch.Write(key, value);
        return WriteBatch(batch, fSync);
    }

    template <typename K>
    bool Exists(const K& key) const
    {
        CDataStream ssKey(SERTYPE_DISK, CLIENT_VERSION);
        ssKey.reserve(DBWRAPPER_PREALLOC_KEY_SIZE);
        ssKey << key;
        std::string strValue;
        return ReadBytes(ssKey, strValue);
    }

    template <typename K>
    bool Erase(const K& key, bool fSync = false)
    {
        CDBBatch batch(*this);
        batch.Erase(key);
        return WriteBatch(batch, fSync);
    }

    /** Commits batch atomically (synced to disk first when fSync). True;
     * a failure throws dbwrapper_error and nothing of the batch is applied. */
    bool WriteBatch(CDBBatch& batch, bool fSync = false);

    /** A new iterator (checksums verified, blocks not cached), owned by the
     * caller. */
    CDBIterator* NewIterator() const;

    /** No record at all (the obfuscation record counts as one). */
    bool IsEmpty();
};

#endif // VESTRALON_DBWRAPPER_H
