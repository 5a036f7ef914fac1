// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_DB_H
#define VESTRALON_WALLET_DB_H

// The wallet's Berkeley DB layer: the one process-wide environment `bitdb`
// (transactions, logging, locking, a shared memory pool) and CDB, a
// short-lived handle on one database file of it.
//
// Every Berkeley DB object made here reports failures as return codes
// (DB_CXX_NO_EXCEPTIONS); the functions below turn them into results.
//
// Lock order: a wallet's cs_wallet before cs_env. The flush thread only
// try-locks cs_env.

#include <support/cleanse.h>
#include <util/clientversion.h>
#include <util/serialize.h>
#include <util/streams.h>
#include <util/sync.h>

#include <boost/filesystem/path.hpp>

#include <db_cxx.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

static const bool DEFAULT_WALLET_PRIVDB = true;
static const unsigned int DEFAULT_WALLET_DBLOGSIZE = 100;

// Every wallet record is serialized with this type and version.
static const int WALLET_SER_TYPE = SERTYPE_DISK;
static const int WALLET_SER_VERSION = CLIENT_VERSION;

class CDBEnv
{
private:
    bool fEnvOpen;
    bool fMockEnv;
    std::string strEnvHome;
    FILE* pErrFile; // "db.log" of the last Open, kept open
    std::string strErrFile;
    // A file's checkpoint or detach failed since the environment opened
    // (a full disk, say): its changes are in the logs alone, which
    // therefore stay. strFlushFailure: the reason logged for the last one.
    // Both guarded by cs_env, which every checkpoint's caller holds.
    bool fLogsNeeded = false;
    std::string strFlushFailure;

public:
    // Guards mapFileUseCount, mapOpenDb and every opening, closing,
    // verifying and salvaging of database handles. Recursive.
    mutable CCriticalSection cs_env;

private:
    std::unique_ptr<DbEnv> pDbEnv;

    void EnvShutdown();
    // f run on such an environment of the home directory; its result, or
    // the environment's failure.
    int OutsideEnv(const std::function<int(DbEnv&)>& f);
    // The position of the last record of the open environment's log
    // ({0, 0} for an empty log); false when the log cannot be read.
    bool LogEnd(DB_LSN& lsnEnd);
    // Closes the environment and opens it again on the same home, with an
    // empty cache. False, without a change, while a file is attached (an
    // open Db), or when the new open fails. Caller holds cs_env.
    bool Restart();

public:
    // Db::verify of a file of the home directory in an environment of its
    // own with a cache and nothing else, as Berkeley DB's tools read it.
    int VerifyOutsideEnv(const std::string& strFile, std::ostream* out, u_int32_t flags);
    // File name -> number of live CDB handles on it. No entry: the file is
    // not attached to the environment; 0: attached, not in use.
    std::map<std::string, int> mapFileUseCount; // guarded by cs_env
    // File name -> the one open Db of an attached file, shared by all its
    // handles; null after CloseDb.
    std::map<std::string, Db*> mapOpenDb; // guarded by cs_env

    CDBEnv();
    ~CDBEnv();
    CDBEnv(const CDBEnv&) = delete;
    CDBEnv& operator=(const CDBEnv&) = delete;

    // Replaces the environment object with a fresh, closed one. Only valid
    // while no file is attached.
    void Reset();

    // Opens the environment on `home` (its log folder "database" and error
    // file "db.log" inside). True when it is open afterwards; a second call
    // returns true at once whatever the directory. On failure logs the
    // error (Berkeley DB's own text also goes to "db.log"), removes the log
    // folder when it made it, and may be called again.
    bool Open(const boost::filesystem::path& home);
    // Opens a private environment without any file (tests). Throws
    // std::runtime_error on failure or when already open.
    void MakeMock();
    bool IsMockEnv() const { return fMockEnv; }
    bool IsOpen() const { return fEnvOpen; }
    const std::string& Home() const { return strEnvHome; }
    DbEnv* Env() { return pDbEnv.get(); }

    enum DbVerifyResult {
        DBVERIFY_OK = 0,
        DBVERIFY_RECOVERED = 1,
        DBVERIFY_RECOVER_FAILED = 2
    };
    typedef bool (*recoverFunc_type)(CDBEnv& dbenv, const std::string& strFile);
    // Verifies a file that is not attached (asserted). A file with any page
    // newer than the environment's log (its log files were removed, cut
    // short or replaced: the first write of such a page would stop the
    // environment) that verifies as Berkeley DB's own tools read it,
    // outside any environment, is kept as a copy (RecoveryCopyName
    // "unlogged"), the copy's name is recorded durably in the
    // UnloggedNoteName file for the load to show, and its log sequence
    // numbers are reset: it then verifies, with every record. With a file
    // damaged otherwise, runs the recovery function (holding cs_env) when
    // one is given.
    DbVerifyResult Verify(const std::string& strFile, recoverFunc_type recoverFunc);

    // One record exactly as stored: key bytes, value bytes.
    typedef std::pair<std::vector<unsigned char>, std::vector<unsigned char> > SalvagedRecord;
    // Appends every key/value pair Berkeley DB's salvage finds in a file that
    // is not attached (asserted), read as its own tools read it: outside the
    // environment, so that the state of the environment's log does not
    // count. True only when the file verified cleanly; a salvage of a
    // damaged file appends what it can and still returns false: without
    // aggressive mode the records of the sound pages still in the tree.
    bool Salvage(const std::string& strFile, bool fAggressive, std::vector<SalvagedRecord>& vResult);
    // Parses the salvage dump text (exposed for the fuzz harness and tests):
    // appends the pairs, returns false when the text ended before DATA=END.
    static bool ParseSalvageDump(const std::string& strDump, std::vector<SalvagedRecord>& vResult);

    // Checkpoints and, on disk, rewrites the file's page LSNs so that the
    // file no longer needs the environment's logs. False (logged, naming a
    // full disk as such) when either step failed: the logs are then kept
    // until the environment is opened again.
    bool CheckpointLSN(const std::string& strFile);
    // Closes the shared Db of the file (if any); the entry stays with null.
    void CloseDb(const std::string& strFile);
    bool RemoveDb(const std::string& strFile);
    // Detaches every file not in use. With fShutdown and no file in use,
    // also removes old logs, closes the environment and deletes its log
    // folder. While a file whose checkpoint or detach failed (a full disk,
    // say; now or in an earlier flush) depends on the logs, nothing of them
    // is removed, so that the next start recovers every committed change
    // from them, and the result is false.
    bool Flush(bool fShutdown);
    // The reason of the last checkpoint or detach that failed since the
    // environment opened (a DiskFullReason for a full disk); empty when
    // none did.
    const std::string& FlushFailure() const { return strFlushFailure; }
    void Close();

    // A new top-level transaction, or a child of `parent`; null on failure.
    DbTxn* NewTxn(int flags = DB_TXN_WRITE_NOSYNC, DbTxn* parent = nullptr);

    // Brings a file whose rewrite was cut off back to one complete file:
    // with the old file moved aside and the finished copy not yet in place,
    // the copy is moved in; with both in place, the old one is deleted; with
    // only the old one left, it is moved back; a copy that was never
    // finished is deleted. Called before a file is opened, verified or
    // salvaged. Caller holds cs_env.
    void FinishInterruptedRewrite(const std::string& strFile);

    // Once strFile has loaded: detaches it, makes it self-contained on the
    // disk and deletes the copies that the cut-off of its torn tail kept of
    // it (RecoveryCopyName "torn"), also those of an earlier start that
    // failed later: the log restored what was cut. Copies kept because a
    // recovery failed or may have lost changes (the log sequence number
    // reset) are never removed. True when no such copy is left; false
    // without a change while the file is in use.
    bool RemoveRecoveryCopies(const std::string& strFile);

    // Removes every log file: detaches all files, closes the environment,
    // deletes its log folder and opens it again on the same directory. Waits
    // up to 30 seconds for the files' handles to close; false when one stayed
    // open or the environment could not be opened again. True at once for
    // the in-memory environment. Takes cs_env.
    bool RemoveLogFiles();
};

// Zeroes the bytes of every page of a closed B-tree file that hold no live
// data (free space, stale item bytes, unused page tails), and syncs the
// file. False, with a log line, when the file is not of the expected form;
// pages before the one found wrong may have been scrubbed.
bool ScrubUnusedPageSpace(const std::string& strPath);

// Test-only: when set, called with a name at the steps of a rewrite and of
// the operations that depend on it, so that a fault-injection test can end
// the process exactly there. Null in the program.
extern void (*g_walletCrashPoint)(const char* name);
inline void WalletCrashPoint(const char* name)
{
    if (g_walletCrashPoint) g_walletCrashPoint(name);
}

// The process-wide wallet environment.
extern CDBEnv bitdb;

// Cuts off the pages at the end of the database file at `pathFile` that were
// never written whole (neither zeros nor carrying their own page number),
// as a loss of power during a checkpoint can leave them; recovery from the
// environment's log then rebuilds them. Only done while the environment's
// log folder beside the file holds log files, and only to a file of whole
// pages. To be called before the environment is opened on the file's
// directory. The file as it was is first kept beside it as
// "<name>.<time>.torn". True when it was shortened.
bool TrimUnwrittenTail(const boost::filesystem::path& pathFile);

// True when a page of the database file at `pathFile` carries a log
// sequence number beyond lsnEnd (nNewer: how many do); false also for a
// file that is not a B-tree file of whole pages, which is left to the
// verification.
bool FilePagesNewerThan(const boost::filesystem::path& pathFile, const DB_LSN& lsnEnd, uint64_t& nNewer);

// Copies the file src byte for byte to dest, owner-only, and makes the copy
// and its name durable: written beside dest, synced, renamed over it and its
// folder synced, so that a loss of power leaves the old dest or the whole
// copy. Throws boost::filesystem::filesystem_error (with nothing left at
// dest's temporary name) when a step fails.
void CopyFileDurably(const boost::filesystem::path& src, const boost::filesystem::path& dest);

// Writes strText as the file dest the same way (owner-only, beside it
// first, synced, renamed over it, its folder synced). False when a step
// fails, with nothing left at the temporary name.
bool WriteFileDurably(const boost::filesystem::path& dest, const std::string& strText);

// Removes, and syncs the folder after, what a kill while a copy was being
// written left in `home`: the "<name>.tmp" files of CopyFileDurably and
// WriteFileDurably for the copies and notes kept of strFile (recovery
// copies, salvage backups, the unlogged and rescan notes). Full copies of
// the wallet, unencrypted keys and all, that nothing else would remove.
// To be called at start-up, before any copy is made.
void RemoveInterruptedCopies(const boost::filesystem::path& home, const std::string& strFile);

// The note that a file's log sequence numbers were reset (it holds the
// name of the copy kept): written before the reset, removed once a load
// has told the user.
std::string UnloggedNoteName(const std::string& strFile);

// The note that -zapwallettxes is under way: written before the first
// transaction is erased, removed only once the rescan that brings them back
// is on the disk. A start that finds it rescans the whole chain.
std::string PendingRescanNoteName(const std::string& strFile);

// "<file>.<time>.<kind>": the name of a copy that a recovery of the kind
// ("torn", "unlogged") keeps of the file before it changes it.
std::string RecoveryCopyName(const std::string& strFile, const char* pszKind);
// True for a name RecoveryCopyName makes for strFile: of that kind, or, when
// pszKind is null, of the kinds removed once the wallet has loaded ("torn",
// "found"; the "unlogged" copy is kept).
bool IsRecoveryCopyName(const std::string& strName, const std::string& strFile, const char* pszKind);

// Name of the copy a rewrite builds, and of the old file while the copy is
// being moved into its place.
std::string RewriteCopyName(const std::string& strFile);
std::string RewriteBackupName(const std::string& strFile);

/**
 * A handle on one database file of bitdb. Belongs to one thread at a time.
 * Modes: "r" read only, "r+" read and write, "cr+" also create the file.
 * Constructing it opens the environment on GetDataDir() when needed and
 * throws std::runtime_error when the environment or the file cannot be
 * opened. An empty file name gives a null handle on which every record
 * operation fails.
 */
class CDB
{
protected:
    Db* pDb;
    std::string strFile;
    DbTxn* pActiveTxn;
    bool fReadOnlyHandle;
    bool fFlushAtClose;
    // The library's code of the last failed write, erase or commit (an
    // errno value or a DB_ code); 0 when none failed.
    int nLastWriteError = 0;

public:
    explicit CDB(const std::string& strFilename, const char* pszMode = "r+", bool fFlushAtCloseIn = true);
    ~CDB() { Close(); }
    CDB(const CDB&) = delete;
    CDB& operator=(const CDB&) = delete;

    // Ends the handle: aborts an open transaction, gives the use count back
    // and, with flush-at-close, checkpoints. Idempotent.
    void Close();
    void Flush();

    // After a failed write, erase or commit on this handle: ": " followed by
    // the DiskFullReason naming the file when the library reported a full
    // disk (for the message of the failed step); otherwise empty.
    std::string WriteFailure() const;
    // The same for the last write, erase or commit on any handle of the
    // calling thread (empty after one that succeeded): for a step whose
    // handle is gone.
    static std::string LastWriteFailure();

    // Copies the file record by record into a fresh file (leaving out the
    // records whose key starts with pszSkip) and replaces the file with it.
    // Waits, in 100 ms steps, until no handle on the file is open. At every
    // moment the file, or its complete copy, exists on disk. The copy is
    // built in a private environment of its own, without logs, and its
    // pages hold nothing but the records copied: no byte of a record that
    // the old file no longer holds reaches it. The old logs still hold such
    // records until CDBEnv::RemoveLogFiles.
    static bool Rewrite(const std::string& strFile, const char* pszSkip = nullptr);

protected:
    // The serialized key; record buffers are wiped by the caller after use.
    template <typename K>
    static CDataStream KeyStream(const K& key)
    {
        CDataStream ssKey(WALLET_SER_TYPE, WALLET_SER_VERSION);
        ssKey.reserve(1000);
        ssKey << key;
        return ssKey;
    }

    // Reads and decodes a value; false when missing or undecodable.
    template <typename K, typename T>
    bool Read(const K& key, T& value)
    {
        if (!pDb) return false;
        CDataStream ssKey = KeyStream(key);
        Dbt datKey(ssKey.data(), ssKey.size());

        Dbt datValue;
        datValue.set_flags(DB_DBT_MALLOC);
        int ret = pDb->get(pActiveTxn, &datKey, &datValue, 0);
        memory_cleanse(datKey.get_data(), datKey.get_size());
        bool success = false;
        if (datValue.get_data() != nullptr) {
            try {
                CDataStream ssValue(static_cast<const char*>(datValue.get_data()),
                                    static_cast<const char*>(datValue.get_data()) + datValue.get_size(),
                                    WALLET_SER_TYPE, WALLET_SER_VERSION);
                ssValue >> value;
                success = true;
            } catch (const std::exception&) {
                // An undecodable value reads as a missing record.
            }
            memory_cleanse(datValue.get_data(), datValue.get_size());
            free(datValue.get_data());
        }
        return ret == 0 && success;
    }

    // Stores a record; without fOverwrite an existing key makes it fail and
    // stay as it was. A value that cannot be serialized (a field longer than
    // its reader accepts) fails without writing.
    template <typename K, typename T>
    bool Write(const K& key, const T& value, bool fOverwrite = true)
    {
        if (!pDb) return false;
        if (fReadOnlyHandle) assert(!"Write called on database in read-only mode");
        CDataStream ssKey(WALLET_SER_TYPE, WALLET_SER_VERSION);
        CDataStream ssValue(WALLET_SER_TYPE, WALLET_SER_VERSION);
        try {
            ssKey = KeyStream(key);
            ssValue.reserve(10000);
            ssValue << value;
        } catch (const std::exception& e) {
            return WriteRefused(e);
        }
        Dbt datKey(ssKey.data(), ssKey.size());
        Dbt datValue(ssValue.data(), ssValue.size());
        int ret = pDb->put(pActiveTxn, &datKey, &datValue, (fOverwrite ? 0 : DB_NOOVERWRITE));
        memory_cleanse(datKey.get_data(), datKey.get_size());
        memory_cleanse(datValue.get_data(), datValue.get_size());
        NoteWrite(ret);
        return ret == 0;
    }

    // True when the record is gone afterwards (also when it was missing).
    template <typename K>
    bool Erase(const K& key)
    {
        if (!pDb) return false;
        if (fReadOnlyHandle) assert(!"Erase called on database in read-only mode");
        CDataStream ssKey = KeyStream(key);
        Dbt datKey(ssKey.data(), ssKey.size());
        int ret = pDb->del(pActiveTxn, &datKey, 0);
        memory_cleanse(datKey.get_data(), datKey.get_size());
        NoteWrite(ret == DB_NOTFOUND ? 0 : ret);
        return ret == 0 || ret == DB_NOTFOUND;
    }

    template <typename K>
    bool KeyExists(const K& key)
    {
        if (!pDb) return false;
        CDataStream ssKey = KeyStream(key);
        Dbt datKey(ssKey.data(), ssKey.size());
        int ret = pDb->exists(pActiveTxn, &datKey, 0);
        memory_cleanse(datKey.get_data(), datKey.get_size());
        return ret == 0;
    }

public:
    // A cursor outside any transaction, or null. The caller closes it.
    Dbc* OpenCursor();
    // Reads the next record (or, with fSetRange, the first at or after the
    // key held in ssKey) into the two streams. 0 on success, DB_NOTFOUND at
    // the end, READ_CURSOR_NO_DATA when the library returned no buffer, other
    // Berkeley DB codes on failure.
    static const int READ_CURSOR_NO_DATA = 99999;
    int ReadAtCursor(Dbc* pcursor, CDataStream& ssKey, CDataStream& ssValue, bool fSetRange = false);

    // One transaction per handle. While it is open every read, write, erase
    // and existence test runs inside it; cursors never do.
    bool BeginTxn();
    bool CommitTxn();
    bool AbortTxn();
    bool IsInTxn() const { return pActiveTxn != nullptr; }

    bool WriteFileVersion(int nVersion) { return Write(std::string("version"), nVersion); }

protected:
    // Runs `f` inside a transaction of its own (a child of the handle's open
    // transaction, or a top-level one): committed when `f` returns true,
    // aborted otherwise, so that a failed compound write leaves nothing.
    template <typename F>
    bool WriteAtomically(F f)
    {
        if (!pDb) return false;
        DbTxn* outer = pActiveTxn;
        DbTxn* txn = bitdb.NewTxn(DB_TXN_WRITE_NOSYNC, outer);
        if (!txn) return false;
        pActiveTxn = txn;
        bool ok = false;
        try {
            ok = f();
        } catch (...) {
            pActiveTxn = outer;
            txn->abort();
            throw;
        }
        pActiveTxn = outer;
        if (!ok) {
            txn->abort();
            return false;
        }
        const int ret = txn->commit(0);
        NoteWrite(ret);
        return ret == 0;
    }

private:
    // Records the library's answer to a write, erase or commit.
    void NoteWrite(int ret);
    static bool WriteRefused(const std::exception& e);
    static bool SwapInRewrittenFile(const std::string& strFile, const std::string& strFileRes);
};

#endif // VESTRALON_WALLET_DB_H
