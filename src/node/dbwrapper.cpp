// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/dbwrapper.h>

#include <util/files.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/strencodings.h>

#include <leveldb/cache.h>
#include <leveldb/env.h>
#include <leveldb/filter_policy.h>
#include <leveldb/helpers/memenv.h>

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstring>
#include <memory>

namespace dbwrapper_private {

namespace {
// The file of a LevelDB error that reads "IO error: <file>: <strerror(err)>",
// else empty.
std::string IOErrorFile(const leveldb::Status& status, int err)
{
    if (!status.IsIOError()) return std::string();
    const std::string text = status.ToString();
    const std::string prefix = "IO error: ";
    // The match relies on LevelDB ending its message with the same strerror text.
    const std::string suffix = std::string(": ") + std::strerror(err);
    // Requires at least one character of file name. It also keeps text.size() - suffix.size() from
    // wrapping on a short text.
    if (text.size() <= prefix.size() + suffix.size() || text.compare(0, prefix.size(), prefix) != 0 ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::string();
    }
    // "IO error: /d/LOCK: Permission denied" has 36 characters; without the prefix of 10 and the
    // suffix of 19, the 7 of "/d/LOCK" remain.
    return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
}
} // namespace

std::string AccessErrorFile(const leveldb::Status& status, std::string& reason)
{
    // The first error whose text matches wins; reason is written only then.
    for (const int err : {EACCES, EPERM, EROFS}) {
        std::string file = IOErrorFile(status, err);
        if (file.empty()) continue;
        if (file.compare(0, 5, "lock ") == 0) file.erase(0, 5);
        reason = std::strerror(err);
        return file;
    }
    return std::string();
}

leveldb::Options GetOptions(size_t nCacheSize)
{
    leveldb::Options options;
    // The options do not own the cache or the filter, so whoever holds them must free both. For 8
    // MiB this gives a 4 MiB cache and a 2 MiB write buffer; LevelDB may hold two such buffers at
    // once, which uses up the rest.
    options.block_cache = leveldb::NewLRUCache(nCacheSize / 2);
    options.write_buffer_size = nCacheSize / 4;
    // Ten bits per key let most lookups of absent keys skip the disk read.
    options.filter_policy = leveldb::NewBloomFilterPolicy(10);
    // Values are already compact (the coins form); compression buys little.
    options.compression = leveldb::kNoCompression;
    options.max_open_files = 64;
    options.paranoid_checks = true;
    options.create_if_missing = true;
    return options;
}

std::string DiskFullFile(const leveldb::Status& status)
{
    return IOErrorFile(status, ENOSPC);
}

void HandleError(const leveldb::Status& status)
{
    if (status.ok()) return;
    LogPrintf("%s\n", status.ToString());
    if (status.IsCorruption()) throw dbwrapper_error("Database corrupted");
    // A full disk and a denied file are I/O errors too, so both are tested before the general
    // case. Otherwise the file name, and the separate type of an access error, would be lost.
    const std::string strFullFile = DiskFullFile(status);
    if (!strFullFile.empty()) throw dbwrapper_error("Database I/O error: " + DiskFullReason(strFullFile));
    std::string reason;
    const std::string deniedFile = AccessErrorFile(status, reason);
    if (!deniedFile.empty()) throw dbwrapper_access_error(deniedFile, reason);
    if (status.IsIOError()) throw dbwrapper_error("Database I/O error");
    if (status.IsNotFound()) throw dbwrapper_error("Database entry missing");
    throw dbwrapper_error("Unknown database error");
}

// Returns a reference to the live key, so a batch record is XORed with the key held at the moment
// of CDBBatch::Write, not at commit.
const std::vector<unsigned char>& GetObfuscateKey(const CDBWrapper& w)
{
    return w.obfuscate_key;
}

} // namespace dbwrapper_private

// "\000obfuscate_key": 14 bytes, the first a zero byte.
const std::string CDBWrapper::OBFUSCATE_KEY_KEY("\000obfuscate_key", 14);
const unsigned int CDBWrapper::OBFUSCATE_KEY_NUM_BYTES = 8;

// Both pointers start as null, so the catch block can delete them whichever step failed.
CDBWrapper::CDBWrapper(const boost::filesystem::path& path, size_t nCacheSize, bool fMemory, bool fWipe, bool obfuscate)
    : penv(nullptr), pdb(nullptr)
{
    readoptions.verify_checksums = true;
    iteroptions.verify_checksums = true;
    // Long scans stay out of the block cache, where they would push out blocks that single reads
    // use.
    iteroptions.fill_cache = false;
    syncoptions.sync = true;
    // Allocates the cache and the filter as the last step before the try block, which frees them
    // on failure.
    options = dbwrapper_private::GetOptions(nCacheSize);
    try {
        if (fMemory) {
            penv = leveldb::NewMemEnv(leveldb::Env::Default());
            options.env = penv;
        } else {
            if (fWipe) {
                LogPrintf("Wiping LevelDB in %s\n", path.string());
                // Wiping comes before the folder is created, because DestroyDB may remove the
                // folder itself.
                dbwrapper_private::HandleError(leveldb::DestroyDB(path.string(), options));
            }
            try {
                // Parents too: "blocks" may not exist yet when its index opens.
                CreateDirectoriesAndCommit(path);
            } catch (const boost::filesystem::filesystem_error& e) {
                // An unwritable parent folder: the same failure LevelDB
                // reports for an unwritable database folder.
                LogPrintf("%s\n", e.what());
                throw dbwrapper_error("Database I/O error");
            }
            LogPrintf("Opening LevelDB in %s\n", path.string());
        }
        dbwrapper_private::HandleError(leveldb::DB::Open(options, path.string(), &pdb));
        LogPrintf("Opened LevelDB successfully\n");

        obfuscate_key = std::vector<unsigned char>(OBFUSCATE_KEY_NUM_BYTES, '\000');
        const bool key_exists = Read(OBFUSCATE_KEY_KEY, obfuscate_key);
        // A database that has records but no key must stay without one: a key introduced now would
        // garble the values already stored.
        if (!key_exists && obfuscate && IsEmpty()) {
            // Written while the current key is still all zeros, so the key
            // record itself is stored plain.
            const std::vector<unsigned char> new_key = CreateObfuscateKey();
            Write(OBFUSCATE_KEY_KEY, new_key);
            obfuscate_key = new_key;
            LogPrintf("Wrote new obfuscate key for %s: %s\n", path.string(), HexStr(obfuscate_key));
        }
        LogPrintf("Using obfuscation key for %s: %s\n", path.string(), HexStr(obfuscate_key));
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        delete pdb;
        // The filter, cache and environment go after the database, which uses them until it is
        // closed.
        delete options.filter_policy;
        delete options.block_cache;
        delete penv;
        throw;
    }
}

CDBWrapper::~CDBWrapper()
{
    // Closes the database first, for it still needs the filter, cache and environment while
    // shutting down.
    delete pdb;
    pdb = nullptr;
    delete options.filter_policy;
    options.filter_policy = nullptr;
    delete options.block_cache;
    options.block_cache = nullptr;
    delete penv;
    options.env = nullptr;
}

std::vector<unsigned char> CDBWrapper::CreateObfuscateKey() const
{
    std::vector<unsigned char> ret(OBFUSCATE_KEY_NUM_BYTES);
    GetRandBytes(ret.data(), OBFUSCATE_KEY_NUM_BYTES);
    return ret;
}

bool CDBWrapper::ReadBytes(const CDataStream& ssKey, std::string& strValue) const
{
    const leveldb::Slice slKey(ssKey.data(), ssKey.size());
    const leveldb::Status status = pdb->Get(readoptions, slKey, &strValue);
    if (status.ok()) return true;
    // Must come before HandleError, which would turn an absent record into an exception.
    if (status.IsNotFound()) return false;
    LogPrintf("LevelDB read failure: %s\n", status.ToString());
    dbwrapper_private::HandleError(status);
    // Not reached in practice, as HandleError throws for every status that is not ok.
    return false;
}

bool CDBWrapper::WriteBatch(CDBBatch& batch, bool fSync)
{
    // Without fSync a commit survives a crash of the process, but the latest ones may be lost if
    // the machine goes down.
    const leveldb::Status status = pdb->Write(fSync ? syncoptions : writeoptions, &batch.batch);
    dbwrapper_private::HandleError(status);
    return true;
}

CDBIterator* CDBWrapper::NewIterator() const
{
    return new CDBIterator(*this, pdb->NewIterator(iteroptions));
}

bool CDBWrapper::IsEmpty()
{
    // The unique_ptr frees the iterator even when SeekToFirst throws.
    std::unique_ptr<CDBIterator> it(NewIterator());
    // A read failure throws here instead of looking like an empty database, which the constructor
    // could otherwise answer by writing a new key.
    it->SeekToFirst();
    return !it->Valid();
}

CDBIterator::~CDBIterator()
{
    delete piter;
}

// Called after every move. At the true end of the data the status is ok and HandleError returns
// quietly; after a failure it throws.
void CDBIterator::CheckStatus() const
{
    // An iterator that stops on a failure looks like the end of the data.
    if (!piter->Valid()) dbwrapper_private::HandleError(piter->status());
}

bool CDBIterator::Valid() const
{
    return piter->Valid();
}

void CDBIterator::SeekToFirst()
{
    piter->SeekToFirst();
    CheckStatus();
}

void CDBIterator::Next()
{
    // LevelDB requires a valid position here, so callers test Valid() before each step.
    piter->Next();
    CheckStatus();
}
