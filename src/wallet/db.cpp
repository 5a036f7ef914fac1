// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <wallet/db.h>

#include <compat/fileops.h>
#include <compat/memory.h>
#include <util/args.h>
#include <util/config.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/time.h>

#include <boost/filesystem.hpp>
#include <boost/thread.hpp>

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace fs = boost::filesystem;

CDBEnv bitdb;

void (*g_walletCrashPoint)(const char* name) = nullptr;

std::string RewriteCopyName(const std::string& strFile)
{
    return strFile + ".rewrite";
}

std::string RewriteBackupName(const std::string& strFile)
{
    return strFile + ".rewrite.old";
}

// Berkeley DB gives a page new to a file a buffer of its cache and clears
// only the page's header; the rest of the page keeps whatever that memory
// held before, and reaches the disk with the page. After an encryption the
// heap has held the pages of the old file, unencrypted keys and all, so
// every block the library takes is cleared first (process-wide, for every
// environment: the library takes one allocator for all).
static void* ClearedAlloc(size_t n)
{
    return std::calloc(1, n ? n : 1);
}

static void* ClearedRealloc(void* p, size_t n)
{
    if (!p) return ClearedAlloc(n);
    const size_t nHeld = HeapBlockSize(p);
    if (n <= nHeld) return p;
    void* q = ClearedAlloc(n);
    if (!q) return nullptr; // the old block stays the caller's, as with realloc
    std::memcpy(q, p, nHeld);
    std::free(p);
    return q;
}

static void UseClearedAllocator()
{
    static const bool fSet = db_env_set_func_malloc(ClearedAlloc) == 0 && db_env_set_func_realloc(ClearedRealloc) == 0;
    (void)fSet;
}

CDBEnv::CDBEnv() : fEnvOpen(false), fMockEnv(false), pErrFile(nullptr)
{
    // Before the library allocates anything.
    UseClearedAllocator();
    Reset();
}

CDBEnv::~CDBEnv()
{
    // Runs at process exit: nothing may escape from here.
    try {
        EnvShutdown();
    } catch (const std::exception& e) {
        LogPrintf("CDBEnv::~CDBEnv: %s\n", e.what());
    }
    pDbEnv.reset();
    if (pErrFile) fclose(pErrFile);
}

void CDBEnv::Reset()
{
    pDbEnv.reset(new DbEnv(DB_CXX_NO_EXCEPTIONS));
    fEnvOpen = false;
    fMockEnv = false;
}

// The environment's log files are created in the log folder as the log
// grows; a commit is durable only once the folder's entries are too, so
// every checkpoint is followed by a sync of the folder.
static void CommitLogFolder(const std::string& strHome)
{
    DirectoryCommit(fs::path(strHome) / "database");
}

bool CDBEnv::Open(const fs::path& pathIn)
{
    if (fEnvOpen) return true;

    // Berkeley DB starts a new log file whenever the current one is full and
    // writes records into it, and data pages that refer to them, long before
    // the next checkpoint syncs the log folder. Were the new file's name lost
    // with a loss of power, recovery would meet pages newer than the log
    // and fail. So every file the library creates has its name synced at
    // once (process-wide: the library takes one open function for all its
    // environments).
    static const int nOpenHook = db_env_set_func_open(FileOpenSyncingNewNames);
    (void)nOpenHook;

    boost::this_thread::interruption_point();

    strEnvHome = pathIn.string();
    const fs::path pathLogDir = pathIn / "database";
    const fs::path pathErrorFile = pathIn / "db.log";
    bool fCreatedLogDir = false;
    try {
        fCreatedLogDir = TryCreateDirectory(pathLogDir);
    } catch (const fs::filesystem_error& e) {
        return error("CDBEnv::Open: Error %d opening database environment: %s\n", e.code().value(), e.what());
    }
    LogPrintf("CDBEnv::Open: LogDir=%s ErrorFile=%s\n", pathLogDir.string(), pathErrorFile.string());

    unsigned int nEnvFlags = 0;
    if (GetBoolArg("-privdb", DEFAULT_WALLET_PRIVDB)) nEnvFlags |= DB_PRIVATE;

    pDbEnv->set_lg_dir(pathLogDir.string().c_str());
    pDbEnv->set_cachesize(0, 0x100000, 1); // 1 MiB in one region
    pDbEnv->set_lg_bsize(0x10000);
    pDbEnv->set_lg_max(1048576);
    pDbEnv->set_lk_max_locks(40000);
    pDbEnv->set_lk_max_objects(40000);
    // Log files hold record bytes, private keys among them: owner only,
    // whatever the umask.
    pDbEnv->set_lg_filemode(0600);
    if (pErrFile && strErrFile != pathErrorFile.string()) {
        fclose(pErrFile);
        pErrFile = nullptr;
    }
    if (!pErrFile) {
        strErrFile = pathErrorFile.string();
        pErrFile = FileOpenAppendOwnerOnly(strErrFile.c_str());
    }
    if (pErrFile) pDbEnv->set_errfile(pErrFile);
    pDbEnv->set_flags(DB_AUTO_COMMIT, 1);
    pDbEnv->set_flags(DB_TXN_WRITE_NOSYNC, 1);
    pDbEnv->log_set_config(DB_LOG_AUTO_REMOVE, 1);

    const int ret = pDbEnv->open(strEnvHome.c_str(),
                                 DB_CREATE | DB_INIT_LOCK | DB_INIT_LOG | DB_INIT_MPOOL | DB_INIT_TXN |
                                     DB_THREAD | DB_RECOVER | nEnvFlags,
                                 0600);
    if (ret != 0) {
        // A handle whose open failed may only be closed; a fresh one lets
        // the caller try again (with the log folder moved aside, say).
        pDbEnv->close(0);
        Reset();
        if (fCreatedLogDir) {
            boost::system::error_code ec;
            fs::remove(pathLogDir, ec); // only when still empty
        }
        return error("CDBEnv::Open: Error %d opening database environment: %s\n", ret, DbEnv::strerror(ret));
    }

    // The log folder and the first log file must outlive a loss of power
    // before anything is committed into them.
    if (fCreatedLogDir) DirectoryCommit(pathIn);
    CommitLogFolder(strEnvHome);

    fEnvOpen = true;
    fLogsNeeded = false;
    strFlushFailure.clear();
    fMockEnv = false;
    return true;
}

void CDBEnv::MakeMock()
{
    if (fEnvOpen) throw std::runtime_error("CDBEnv::MakeMock: Already initialized");

    boost::this_thread::interruption_point();

    LogPrint("db", "CDBEnv::MakeMock\n");

    pDbEnv->set_cachesize(1, 0, 1);
    pDbEnv->set_lg_bsize(10485760 * 4);
    pDbEnv->set_lg_max(10485760);
    pDbEnv->set_lk_max_locks(10000);
    pDbEnv->set_lk_max_objects(10000);
    pDbEnv->set_flags(DB_AUTO_COMMIT, 1);
    pDbEnv->log_set_config(DB_LOG_IN_MEMORY, 1);
    const int ret = pDbEnv->open(nullptr,
                                 DB_CREATE | DB_INIT_LOCK | DB_INIT_LOG | DB_INIT_MPOOL | DB_INIT_TXN |
                                     DB_THREAD | DB_PRIVATE,
                                 0600);
    if (ret != 0) {
        pDbEnv->close(0);
        Reset();
        throw std::runtime_error(strprintf("CDBEnv::MakeMock: Error %d opening database environment.", ret));
    }

    fEnvOpen = true;
    fMockEnv = true;
}

void CDBEnv::EnvShutdown()
{
    if (!fEnvOpen) return;

    fEnvOpen = false;
    const int ret = pDbEnv->close(0);
    if (ret != 0) {
        LogPrintf("CDBEnv::EnvShutdown: Error %d shutting down database environment: %s\n", ret, DbEnv::strerror(ret));
    }
    if (!fMockEnv) {
        // Region files, when the environment was not private. A failure
        // here must not stop the shutdown: the next open recreates them.
        try {
            DbEnv(0).remove(strEnvHome.c_str(), 0);
        } catch (const DbException& e) {
            LogPrintf("CDBEnv::EnvShutdown: Error %d removing the environment's region files: %s\n", e.get_errno(), e.what());
        }
    }
}

void CDBEnv::Close()
{
    EnvShutdown();
}

DbTxn* CDBEnv::NewTxn(int flags, DbTxn* parent)
{
    DbTxn* ptxn = nullptr;
    const int ret = pDbEnv->txn_begin(parent, &ptxn, flags);
    if (!ptxn || ret != 0) return nullptr;
    return ptxn;
}

bool CDBEnv::CheckpointLSN(const std::string& strFile)
{
    int ret = pDbEnv->txn_checkpoint(0, 0, 0);
    if (!fMockEnv) CommitLogFolder(strEnvHome);
    // A file whose checkpoint failed still needs the logs: its pages keep
    // their log positions for the next recovery.
    if (ret == 0 && !fMockEnv) ret = pDbEnv->lsn_reset(strFile.c_str(), 0);
    if (ret == 0) return true;
    fLogsNeeded = true;
    const std::string strPath = (fs::path(strEnvHome) / strFile).string();
    strFlushFailure = IsDiskFullError(ret) ? DiskFullReason(strPath)
                                           : strprintf("error %d flushing %s: %s", ret, strPath, DbEnv::strerror(ret));
    LogPrintf("CDBEnv::CheckpointLSN: %s; its changes stay in the database logs\n", strFlushFailure);
    return false;
}

void CDBEnv::CloseDb(const std::string& strFile)
{
    LOCK(cs_env);
    Db*& pdb = mapOpenDb[strFile];
    if (pdb != nullptr) {
        pdb->close(0);
        delete pdb;
        pdb = nullptr;
    }
}

bool CDBEnv::RemoveDb(const std::string& strFile)
{
    CloseDb(strFile);

    LOCK(cs_env);
    const int rc = pDbEnv->dbremove(nullptr, strFile.c_str(), nullptr, DB_AUTO_COMMIT);
    return rc == 0;
}

static fs::path TemporaryName(const fs::path& dest)
{
    return dest.string() + ".tmp";
}

// The last steps of a durable copy written at TemporaryName(dest): null, or
// what failed (with the temporary file removed).
static const char* MoveInDurably(const fs::path& dest)
{
    const fs::path pathTmp = TemporaryName(dest);
    const char* pszFailed = nullptr;
    // The copy holds private keys: owner only.
    if (!FileSetOwnerOnly(pathTmp.string().c_str())) {
        pszFailed = "cannot make the copy owner-only";
    } else if (!FileCommitPath(pathTmp)) {
        pszFailed = "cannot flush the copy to the disk";
    }
    if (!pszFailed) WalletCrashPoint("copy-written");
    if (!pszFailed && !RenameOver(pathTmp, dest)) pszFailed = "cannot rename the copy into place";
    if (pszFailed) {
        const int nErr = errno;
        boost::system::error_code ec;
        fs::remove(pathTmp, ec);
        errno = nErr;
        return pszFailed;
    }
    if (!DirectoryCommit(fs::absolute(dest).parent_path())) return "cannot flush the directory to the disk";
    return nullptr;
}

void CopyFileDurably(const fs::path& src, const fs::path& dest)
{
    const fs::path pathTmp = TemporaryName(dest);
    boost::system::error_code ec;
    try {
        if (fs::exists(pathTmp, ec)) fs::remove(pathTmp);
        fs::copy_file(src, pathTmp);
    } catch (const fs::filesystem_error&) {
        fs::remove(pathTmp, ec);
        throw;
    }
    if (const char* pszFailed = MoveInDurably(dest)) {
        throw fs::filesystem_error(pszFailed, src, dest, boost::system::error_code(errno, boost::system::generic_category()));
    }
}

bool WriteFileDurably(const fs::path& dest, const std::string& strText)
{
    const fs::path pathTmp = TemporaryName(dest);
    boost::system::error_code ec;
    fs::remove(pathTmp, ec);
    if (!FileCreateNew(pathTmp.string().c_str(), strText.data(), strText.size(), 0600)) return false;
    return MoveInDurably(dest) == nullptr;
}

std::string UnloggedNoteName(const std::string& strFile)
{
    return strFile + ".reset-note";
}

std::string PendingRescanNoteName(const std::string& strFile)
{
    return strFile + ".rescan-pending";
}

int CDBEnv::OutsideEnv(const std::function<int(DbEnv&)>& f)
{
    DbEnv env(DB_CXX_NO_EXCEPTIONS);
    env.set_cachesize(0, 4 << 20, 1);
    if (pErrFile) env.set_errfile(pErrFile);
    int ret = env.open(strEnvHome.c_str(), DB_CREATE | DB_INIT_MPOOL | DB_PRIVATE, 0600);
    if (ret == 0) ret = f(env);
    const int retClose = env.close(0);
    return ret != 0 ? ret : retClose;
}

int CDBEnv::VerifyOutsideEnv(const std::string& strFile, std::ostream* out, u_int32_t flags)
{
    return OutsideEnv([&](DbEnv& env) {
        Db db(&env, 0);
        return db.verify(strFile.c_str(), nullptr, out, flags);
    });
}

std::string RecoveryCopyName(const std::string& strFile, const char* pszKind)
{
    return strprintf("%s.%d.%s", strFile, GetTime(), pszKind);
}

// "<prefix><digits><suffix>", the digits a time: the names RecoveryCopyName
// makes with suffix ".<kind>".
static bool IsTimedName(const std::string& strName, const std::string& strPrefix, const std::string& strSuffix)
{
    if (strName.compare(0, strPrefix.size(), strPrefix) != 0) return false;
    const size_t pos = strPrefix.size();
    const size_t nDigits = strName.find_first_not_of("0123456789", pos);
    if (nDigits == std::string::npos || nDigits == pos) return false;
    return strName.compare(nDigits, std::string::npos, strSuffix) == 0;
}

bool IsRecoveryCopyName(const std::string& strName, const std::string& strFile, const char* pszKind)
{
    if (pszKind) return IsTimedName(strName, strFile + ".", std::string(".") + pszKind);
    // The copies that go once the wallet has loaded (the file as a start
    // found it, and the torn tail's); the unlogged copy is kept.
    return IsTimedName(strName, strFile + ".", ".torn") || IsTimedName(strName, strFile + ".", ".found");
}

// The kept copy a salvage makes: "wallet.<time>.bak" or "wallet.<time>-<n>.bak".
static bool IsSalvageBackupName(const std::string& strName)
{
    if (IsTimedName(strName, "wallet.", ".bak")) return true;
    const size_t nDash = strName.rfind('-');
    return nDash != std::string::npos && IsTimedName(strName.substr(0, nDash) + ".bak", "wallet.", ".bak") &&
           IsTimedName(strName.substr(nDash), "-", ".bak");
}

void RemoveInterruptedCopies(const fs::path& home, const std::string& strFile)
{
    const std::string strTmp = TemporaryName("").string();
    std::vector<fs::path> vLeft;
    boost::system::error_code ec;
    for (fs::directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string strName = it->path().filename().string();
        if (strName.size() <= strTmp.size() || strName.compare(strName.size() - strTmp.size(), strTmp.size(), strTmp) != 0) {
            continue;
        }
        const std::string strKept = strName.substr(0, strName.size() - strTmp.size());
        if (IsRecoveryCopyName(strKept, strFile, nullptr) || IsRecoveryCopyName(strKept, strFile, "unlogged") ||
            IsSalvageBackupName(strKept) || strKept == UnloggedNoteName(strFile) ||
            strKept == PendingRescanNoteName(strFile)) {
            vLeft.push_back(it->path());
        }
    }
    for (const fs::path& pathLeft : vLeft) {
        fs::remove(pathLeft, ec);
        if (ec) {
            LogPrintf("CDBEnv: cannot remove %s: %s\n", pathLeft.string(), ec.message());
        } else {
            LogPrintf("CDBEnv: removed %s, left by a copy that was cut off\n", pathLeft.filename().string());
        }
    }
    if (!vLeft.empty()) DirectoryCommit(home);
}

bool CDBEnv::RemoveRecoveryCopies(const std::string& strFile)
{
    LOCK(cs_env);
    const fs::path home(strEnvHome);
    std::vector<fs::path> vCopies;
    boost::system::error_code ec;
    for (fs::directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        if (IsRecoveryCopyName(it->path().filename().string(), strFile, nullptr)) vCopies.push_back(it->path());
    }
    if (vCopies.empty()) return true;
    if (mapFileUseCount.count(strFile) && mapFileUseCount[strFile] != 0) return false;
    // The file must hold, on the disk, everything the copies were kept for.
    CloseDb(strFile);
    CheckpointLSN(strFile);
    mapFileUseCount.erase(strFile);
    if (!FileCommitPath(home / strFile)) return false;
    bool fAllGone = true;
    for (const fs::path& pathCopy : vCopies) {
        fs::remove(pathCopy, ec);
        if (ec) {
            LogPrintf("CDBEnv: cannot remove %s: %s\n", pathCopy.string(), ec.message());
            fAllGone = false;
        } else {
            LogPrintf("CDBEnv: %s has loaded; removed %s, its copy from before its recovery\n", strFile,
                      pathCopy.filename().string());
        }
    }
    DirectoryCommit(home);
    return fAllGone;
}

bool CDBEnv::Restart()
{
    for (const auto& entry : mapOpenDb) {
        if (entry.second != nullptr) return false;
    }
    const std::string strHome = strEnvHome;
    EnvShutdown();
    mapOpenDb.clear();
    mapFileUseCount.clear();
    Reset();
    return Open(strHome);
}

bool CDBEnv::LogEnd(DB_LSN& lsnEnd)
{
    lsnEnd.file = 0;
    lsnEnd.offset = 0;
    DbLogc* pcursor = nullptr;
    if (pDbEnv->log_cursor(&pcursor, 0) != 0 || !pcursor) return false;
    DbLsn lsn;
    Dbt data;
    const int ret = pcursor->get(&lsn, &data, DB_LAST);
    pcursor->close(0);
    if (ret == DB_NOTFOUND) return true;
    if (ret != 0) return false;
    lsnEnd = lsn;
    return true;
}

CDBEnv::DbVerifyResult CDBEnv::Verify(const std::string& strFile, recoverFunc_type recoverFunc)
{
    LOCK(cs_env);
    assert(mapFileUseCount.count(strFile) == 0);
    // A check at start-up comes before any open: the file must be whole first.
    FinishInterruptedRewrite(strFile);

    // A page whose log sequence number lies beyond the end of the log: its
    // log files were removed, cut short or come from another run. Within
    // the environment the check fails when that page is the metadata page;
    // any other such page verifies and loads, and its first write stops
    // the environment ("DB_RUNRECOVERY"), since the log cannot be flushed
    // up to it. Such a file is not read within the environment before its
    // numbers are reset: the environment's cache would keep the pages it
    // read, old numbers and all, over the reset file.
    const fs::path pathFile = fs::path(strEnvHome) / strFile;
    uint64_t nNewerPages = 0;
    DB_LSN lsnEnd;
    const bool fNewerThanLog = !fMockEnv && LogEnd(lsnEnd) && FilePagesNewerThan(pathFile, lsnEnd, nNewerPages);
    int result = DB_VERIFY_BAD;
    if (!fNewerThanLog) {
        Db db(pDbEnv.get(), 0);
        result = db.verify(strFile.c_str(), nullptr, nullptr, 0);
    }
    if (result == 0) return DBVERIFY_OK;
    // Read as Berkeley DB's own tools read it, such a file verifies; with
    // its numbers reset it no longer depends on any log.
    if (!fMockEnv && VerifyOutsideEnv(strFile, nullptr, 0) == 0) {
        const std::string strCopy = RecoveryCopyName(strFile, "unlogged");
        const fs::path pathCopy = fs::path(strEnvHome) / strCopy;
        try {
            CopyFileDurably(pathFile, pathCopy);
        } catch (const fs::filesystem_error& e) {
            LogPrintf("CDBEnv::Verify: cannot keep a copy of %s (%s); it is left as it is\n", strFile, e.what());
            return DBVERIFY_RECOVER_FAILED;
        }
        // The load tells the user, also when the process ends before it.
        if (!WriteFileDurably(fs::path(strEnvHome) / UnloggedNoteName(strFile), strCopy + "\n")) {
            LogPrintf("CDBEnv::Verify: cannot write %s; %s is left as it is\n", UnloggedNoteName(strFile), strFile);
            return DBVERIFY_RECOVER_FAILED;
        }
        // The environment itself refuses to open the file for it.
        const int ret = OutsideEnv([&](DbEnv& env) { return env.lsn_reset(strFile.c_str(), 0); });
        LogPrintf("CDBEnv::Verify: %s is whole, but %u of its pages are newer than the environment's log (its log "
                  "files are gone, cut short or from another run); %s its log sequence numbers. The file as it was "
                  "is kept as %s\n",
                  strFile, nNewerPages, ret == 0 ? "reset" : "could not reset", strCopy);
        // The environment's recovery may have read pages of the file into
        // its cache, old numbers and all, and would later write them back
        // with them: it starts afresh on the reset file.
        if (ret == 0 && !Restart()) {
            LogPrintf("CDBEnv::Verify: cannot open the database environment again after the reset of %s\n", strFile);
            return DBVERIFY_RECOVER_FAILED;
        }
        if (ret == 0) {
            Db db(pDbEnv.get(), 0);
            if (db.verify(strFile.c_str(), nullptr, nullptr, 0) == 0) return DBVERIFY_OK;
        }
    }
    if (recoverFunc == nullptr) return DBVERIFY_RECOVER_FAILED;

    const bool fRecovered = (*recoverFunc)(*this, strFile);
    return fRecovered ? DBVERIFY_RECOVERED : DBVERIFY_RECOVER_FAILED;
}

bool CDBEnv::ParseSalvageDump(const std::string& strDump, std::vector<SalvagedRecord>& vResult)
{
    // The dump: header lines up to HEADER=END, then alternating key and
    // value lines of hexadecimal digits (each begins with a blank), then
    // DATA=END. Lines end at a line feed; the text is exhausted once every
    // byte has been read.
    size_t pos = 0;
    auto exhausted = [&]() { return pos >= strDump.size(); };
    auto getline = [&](std::string& line) {
        const size_t end = strDump.find('\n', pos);
        const size_t stop = end == std::string::npos ? strDump.size() : end;
        line.assign(strDump, pos, stop - pos);
        pos = end == std::string::npos ? strDump.size() : end + 1;
    };
    std::string strLine;
    while (!exhausted() && strLine != "HEADER=END") {
        getline(strLine);
    }
    std::string keyHex, valueHex;
    while (!exhausted() && keyHex != "DATA=END") {
        getline(keyHex);
        if (keyHex != "DATA=END") {
            if (exhausted()) break;
            getline(valueHex);
            if (valueHex == "DATA=END") {
                LogPrintf("CDBEnv::Salvage: WARNING: Number of keys in data does not match number of values.\n");
                break;
            }
            vResult.push_back(std::make_pair(ParseHex(keyHex), ParseHex(valueHex)));
        }
    }
    if (keyHex != "DATA=END") {
        LogPrintf("CDBEnv::Salvage: WARNING: Unexpected end of file while reading salvage output.\n");
        return false;
    }
    return true;
}

bool CDBEnv::Salvage(const std::string& strFile, bool fAggressive, std::vector<SalvagedRecord>& vResult)
{
    LOCK(cs_env);
    assert(mapFileUseCount.count(strFile) == 0);
    FinishInterruptedRewrite(strFile);

    u_int32_t flags = DB_SALVAGE;
    if (fAggressive) flags |= DB_AGGRESSIVE;

    std::stringstream strDump;
    int result;
    if (fMockEnv) {
        Db db(pDbEnv.get(), 0);
        result = db.verify(strFile.c_str(), nullptr, &strDump, flags);
    } else {
        result = VerifyOutsideEnv(strFile, &strDump, flags);
    }
    if (result == DB_VERIFY_BAD) {
        // Without aggressive mode the records of the pages that are sound
        // and still in the tree are written all the same: the caller keeps
        // them, and looks for the rest in an aggressive pass.
        LogPrintf("CDBEnv::Salvage: Database salvage found errors, all data may not be recoverable.\n");
    }
    if (result != 0 && result != DB_VERIFY_BAD) {
        LogPrintf("CDBEnv::Salvage: Database salvage failed with result %d.\n", result);
        return false;
    }
    if (!ParseSalvageDump(strDump.str(), vResult)) return false;
    return result == 0;
}

bool CDBEnv::Flush(bool fShutdown)
{
    const int64_t nStart = GetTimeMillis();
    const char* pszShutdown = fShutdown ? "true" : "false";
    const char* pszState = fEnvOpen ? "" : " database not started";
    LogPrint("db", "CDBEnv::Flush: Flush(%s)%s\n", pszShutdown, pszState);
    if (!fEnvOpen) return true;
    {
        LOCK(cs_env);
        std::map<std::string, int>::iterator mi = mapFileUseCount.begin();
        while (mi != mapFileUseCount.end()) {
            const std::string strFile = mi->first;
            const int nRefCount = mi->second;
            LogPrint("db", "CDBEnv::Flush: Flushing %s (refcount = %d)...\n", strFile, nRefCount);
            if (nRefCount == 0) {
                CloseDb(strFile);
                LogPrint("db", "CDBEnv::Flush: %s checkpoint and detach\n", strFile);
                CheckpointLSN(strFile);
                LogPrint("db", "CDBEnv::Flush: %s closed\n", strFile);
                mapFileUseCount.erase(mi++);
            } else {
                mi++;
            }
        }
        LogPrint("db", "CDBEnv::Flush: Flush(%s)%s took %15dms\n", pszShutdown, pszState, GetTimeMillis() - nStart);
        if (fShutdown) {
            char** listp;
            if (mapFileUseCount.empty()) {
                // The logs stay whole while any file needs them; the next
                // start recovers from them.
                const bool fKeepLogs = fLogsNeeded;
                if (!fKeepLogs) pDbEnv->log_archive(&listp, DB_ARCH_REMOVE);
                Close();
                if (!fMockEnv && !fKeepLogs) {
                    // At exit: a folder that cannot be deleted is left for
                    // the next start, which recovers from it.
                    try {
                        fs::remove_all(fs::path(strEnvHome) / "database");
                    } catch (const fs::filesystem_error& e) {
                        LogPrintf("CDBEnv::Flush: Error removing %s: %s\n", (fs::path(strEnvHome) / "database").string(), e.what());
                    }
                }
            }
        }
    }
    return !fLogsNeeded;
}

// 100 ms apart.
static const int REMOVE_LOGS_WAIT_TRIES = 300;

bool CDBEnv::RemoveLogFiles()
{
    if (fMockEnv) return true;
    for (int nTry = 0; nTry < REMOVE_LOGS_WAIT_TRIES; ++nTry) {
        {
            LOCK(cs_env);
            // Only an open environment has run its recovery: the logs of one
            // that is not open may hold committed changes.
            if (!fEnvOpen) return false;
            bool fInUse = false;
            for (const auto& entry : mapFileUseCount) {
                if (entry.second > 0) fInUse = true;
            }
            if (!fInUse) {
                const std::string strHome = strEnvHome;
                const fs::path pathLogDir = fs::path(strHome) / "database";
                Flush(true);
                if (fEnvOpen) return false;
                mapOpenDb.clear();
                Reset();
                boost::system::error_code ec;
                const bool fRemoved = !fs::exists(pathLogDir, ec);
                WalletCrashPoint("logs-removed");
                const bool fOpened = Open(strHome);
                return fRemoved && fOpened;
            }
        }
        MilliSleep(100);
    }
    LogPrintf("CDBEnv::RemoveLogFiles: a file of the environment stayed in use\n");
    return false;
}

// The renames and removals of a rewrite are plain file-system operations,
// each on the disk (its folder synced) before the next step relies on it.
// None goes through the environment's log: a recovery replaying that log
// later could undo or repeat it, and take a wallet file with it.
static bool RenameInHome(const fs::path& home, const std::string& from, const std::string& to)
{
    return RenameOver(home / from, home / to) && DirectoryCommit(home);
}

static bool RemoveInHome(const fs::path& home, const std::string& file)
{
    boost::system::error_code ec;
    fs::remove(home / file, ec);
    return !ec && DirectoryCommit(home);
}

void CDBEnv::FinishInterruptedRewrite(const std::string& strFile)
{
    if (fMockEnv) return;
    const fs::path home(strEnvHome);
    const std::string strCopy = RewriteCopyName(strFile);
    const std::string strBackup = RewriteBackupName(strFile);
    boost::system::error_code ec;
    if (!fs::exists(home / strBackup, ec)) {
        // A copy is only moved in once it is complete and the old file has
        // been moved aside: one without the moved-aside file was never
        // finished. Its pages may hold anything the cache held.
        if (fs::exists(home / strCopy, ec)) {
            LogPrintf("CDBEnv: %s: removing %s, left by an interrupted rewrite\n", strFile, strCopy);
            RemoveInHome(home, strCopy);
        }
        return;
    }

    // The swap moves the old file aside only once the copy is complete and
    // closed, so a copy found beside the moved-aside file is whole.
    if (fs::exists(home / strFile, ec)) {
        LogPrintf("CDBEnv: %s: removing %s, left by an interrupted rewrite\n", strFile, strBackup);
        RemoveInHome(home, strBackup);
    } else if (fs::exists(home / strCopy, ec)) {
        LogPrintf("CDBEnv: %s: completing an interrupted rewrite\n", strFile);
        if (RenameInHome(home, strCopy, strFile)) RemoveInHome(home, strBackup);
    } else {
        LogPrintf("CDBEnv: %s: undoing an interrupted rewrite\n", strFile);
        RenameInHome(home, strBackup, strFile);
    }
}

CDB::CDB(const std::string& strFilename, const char* pszMode, bool fFlushAtCloseIn)
    : pDb(nullptr), pActiveTxn(nullptr)
{
    fReadOnlyHandle = (!strchr(pszMode, '+') && !strchr(pszMode, 'w'));
    fFlushAtClose = fFlushAtCloseIn;
    if (strFilename.empty()) return;

    const bool fCreate = strchr(pszMode, 'c') != nullptr;
    unsigned int nFlags = DB_THREAD;
    if (fCreate) nFlags |= DB_CREATE;

    {
        LOCK(bitdb.cs_env);
        if (!bitdb.Open(GetDataDir())) throw std::runtime_error("CDB: Failed to open database environment.");

        strFile = strFilename;
        ++bitdb.mapFileUseCount[strFile];
        pDb = bitdb.mapOpenDb[strFile];
        if (pDb == nullptr) {
            bitdb.FinishInterruptedRewrite(strFile);
            const bool fMock = bitdb.IsMockEnv();
            const fs::path pathFile = fs::path(bitdb.Home()) / strFile;
            boost::system::error_code ec;
            const bool fExisted = fMock || fs::exists(pathFile, ec);

            std::unique_ptr<Db> pdbNew(new Db(bitdb.Env(), 0));
            if (fMock) {
                DbMpoolFile* mpf = pdbNew->get_mpf();
                if (mpf->set_flags(DB_MPOOL_NOFILE, 1) != 0) {
                    --bitdb.mapFileUseCount[strFile];
                    strFile = "";
                    throw std::runtime_error(strprintf("CDB: Failed to configure for no temp file backing for database %s", strFilename));
                }
            }
            const int ret = pdbNew->open(nullptr,                            // txn pointer
                                         fMock ? nullptr : strFile.c_str(),  // file name
                                         fMock ? strFile.c_str() : "main",   // logical db name
                                         DB_BTREE,
                                         nFlags,
                                         0600);
            if (ret != 0) {
                pdbNew.reset();
                --bitdb.mapFileUseCount[strFile];
                strFile = "";
                throw std::runtime_error(strprintf("CDB: Error %d, can't open database %s", ret, strFilename));
            }
            // The file holds private keys: owner only, whatever the umask.
            if (!fExisted) FileSetOwnerOnly(pathFile.string().c_str());
            // A new file's name must survive a loss of power along with
            // the records committed into it.
            if (!fExisted) DirectoryCommit(pathFile.parent_path());

            pDb = pdbNew.release();
            if (fCreate && !KeyExists(std::string("version"))) {
                const bool fTmp = fReadOnlyHandle;
                fReadOnlyHandle = false;
                WriteFileVersion(CLIENT_VERSION);
                fReadOnlyHandle = fTmp;
            }
            bitdb.mapOpenDb[strFile] = pDb;
        }
    }
}

void CDB::Flush()
{
    if (pActiveTxn) return;
    if (!bitdb.IsOpen()) return;

    // A reader checkpoints only after enough log or a minute; a writer at once.
    unsigned int nMinutes = 0;
    if (fReadOnlyHandle) nMinutes = 1;
    const uint32_t nKBytes = nMinutes ? uint32_t(GetArg("-dblogsize", int64_t(DEFAULT_WALLET_DBLOGSIZE)) * 1024) : 0;
    bitdb.Env()->txn_checkpoint(nKBytes, nMinutes, 0);
    if (!bitdb.IsMockEnv()) CommitLogFolder(bitdb.Home());
}

void CDB::Close()
{
    if (!pDb) return;
    if (pActiveTxn) pActiveTxn->abort();
    pActiveTxn = nullptr;
    pDb = nullptr;

    if (fFlushAtClose) Flush();

    {
        LOCK(bitdb.cs_env);
        --bitdb.mapFileUseCount[strFile];
    }
}

bool CDB::WriteRefused(const std::exception& e)
{
    LogPrintf("CDB::Write: record refused: %s\n", e.what());
    return false;
}

Dbc* CDB::OpenCursor()
{
    if (!pDb) return nullptr;
    Dbc* pcursor = nullptr;
    const int ret = pDb->cursor(nullptr, &pcursor, 0);
    if (ret != 0) return nullptr;
    return pcursor;
}

int CDB::ReadAtCursor(Dbc* pcursor, CDataStream& ssKey, CDataStream& ssValue, bool fSetRange)
{
    Dbt datKey;
    unsigned int fFlags = DB_NEXT;
    if (fSetRange) {
        datKey.set_data(ssKey.data());
        datKey.set_size(ssKey.size());
        fFlags = DB_SET_RANGE;
    }
    Dbt datValue;
    datKey.set_flags(DB_DBT_MALLOC);
    datValue.set_flags(DB_DBT_MALLOC);
    const int ret = pcursor->get(&datKey, &datValue, fFlags);
    if (ret != 0) return ret;
    if (datKey.get_data() == nullptr || datValue.get_data() == nullptr) {
        if (datKey.get_data() != nullptr) free(datKey.get_data());
        if (datValue.get_data() != nullptr) free(datValue.get_data());
        return READ_CURSOR_NO_DATA;
    }

    ssKey.SetType(SERTYPE_DISK);
    ssKey.clear();
    ssKey.write(static_cast<const char*>(datKey.get_data()), datKey.get_size());
    ssValue.SetType(SERTYPE_DISK);
    ssValue.clear();
    ssValue.write(static_cast<const char*>(datValue.get_data()), datValue.get_size());

    memory_cleanse(datKey.get_data(), datKey.get_size());
    memory_cleanse(datValue.get_data(), datValue.get_size());
    free(datKey.get_data());
    free(datValue.get_data());
    return 0;
}

bool CDB::BeginTxn()
{
    if (!pDb || pActiveTxn) return false;
    DbTxn* ptxn = bitdb.NewTxn();
    if (!ptxn) return false;
    pActiveTxn = ptxn;
    return true;
}

bool CDB::CommitTxn()
{
    if (!pDb || !pActiveTxn) return false;
    const int ret = pActiveTxn->commit(0);
    pActiveTxn = nullptr;
    NoteWrite(ret);
    return ret == 0;
}

namespace {
// The WriteFailure text of the calling thread's last write.
thread_local std::string strThreadWriteFailure;
} // namespace

void CDB::NoteWrite(int ret)
{
    if (ret != 0) nLastWriteError = ret;
    strThreadWriteFailure = ret == 0 ? std::string() : WriteFailure();
}

std::string CDB::WriteFailure() const
{
    if (!IsDiskFullError(nLastWriteError)) return std::string();
    return ": " + DiskFullReason((fs::path(bitdb.Home()) / strFile).string());
}

std::string CDB::LastWriteFailure()
{
    return strThreadWriteFailure;
}

bool CDB::AbortTxn()
{
    if (!pDb || !pActiveTxn) return false;
    const int ret = pActiveTxn->abort();
    pActiveTxn = nullptr;
    return ret == 0;
}

// Copies every record of the open read handle into pdbCopy, leaving out keys
// that start with pszSkip and giving the "version" record this program's
// version. False on the first failure.
static bool CopyRecords(CDB& db, Db* pdbCopy, const char* pszSkip)
{
    static const char VERSION_KEY[] = "\x07version";
    Dbc* pcursor = db.OpenCursor();
    if (!pcursor) return true; // an empty handle has nothing to copy
    bool fSuccess = true;
    int nCopied = 0;
    while (fSuccess) {
        CDataStream ssKey(WALLET_SER_TYPE, WALLET_SER_VERSION);
        CDataStream ssValue(WALLET_SER_TYPE, WALLET_SER_VERSION);
        const int ret1 = db.ReadAtCursor(pcursor, ssKey, ssValue);
        if (ret1 == DB_NOTFOUND) break;
        if (ret1 != 0) {
            fSuccess = false;
            break;
        }
        if (pszSkip) {
            const size_t nSkip = strlen(pszSkip);
            if (strncmp(ssKey.data(), pszSkip, std::min(ssKey.size(), nSkip)) == 0) continue;
        }
        if (ssKey.size() >= 8 && memcmp(ssKey.data(), VERSION_KEY, 8) == 0) {
            ssValue.clear();
            ssValue << CLIENT_VERSION;
        }
        Dbt datKey(ssKey.data(), ssKey.size());
        Dbt datValue(ssValue.data(), ssValue.size());
        const int ret2 = pdbCopy->put(nullptr, &datKey, &datValue, DB_NOOVERWRITE);
        if (ret2 > 0) fSuccess = false;
        if (++nCopied == 100) WalletCrashPoint("rewrite-copying");
    }
    pcursor->close();
    return fSuccess;
}

// Builds the copy in a private environment of its own: a cache that has
// held no page of any other file and no log. A copy whose build fails stays
// on disk (the next rewrite or start deletes it).
static bool BuildCopy(CDB& db, const std::string& strFileRes, const char* pszSkip)
{
    const fs::path home(bitdb.Home());
    std::unique_ptr<DbEnv> env(new DbEnv(DB_CXX_NO_EXCEPTIONS));
    env->set_cachesize(0, 4 << 20, 1);
    int ret = env->open(bitdb.Home().c_str(), DB_CREATE | DB_INIT_MPOOL | DB_PRIVATE, 0600);
    if (ret != 0) {
        LogPrintf("CDB::Rewrite: Can't open an environment for %s: %s\n", strFileRes, DbEnv::strerror(ret));
        env->close(0);
        return false;
    }
    bool fSuccess = true;
    {
        Db dbCopy(env.get(), 0);
        ret = dbCopy.open(nullptr, strFileRes.c_str(), "main", DB_BTREE, DB_CREATE | DB_EXCL, 0600);
        if (ret != 0) {
            LogPrintf("CDB::Rewrite: Can't create database file %s\n", strFileRes);
            fSuccess = false;
        } else {
            FileSetOwnerOnly((home / strFileRes).string().c_str());
            fSuccess = CopyRecords(db, &dbCopy, pszSkip);
        }
        // Writes the copy's pages and syncs the file.
        if (dbCopy.close(0) != 0) fSuccess = false;
    }
    if (env->close(0) != 0) fSuccess = false;
    return fSuccess;
}

// The in-memory environment has no files: the copy is a database of the
// environment itself.
static bool BuildCopyInMemory(CDB& db, const std::string& strFileRes, const char* pszSkip)
{
    std::unique_ptr<Db> pdbCopy(new Db(bitdb.Env(), 0));
    if (pdbCopy->open(nullptr, strFileRes.c_str(), "main", DB_BTREE, DB_CREATE | DB_EXCL, 0600) != 0) {
        LogPrintf("CDB::Rewrite: Can't create database file %s\n", strFileRes);
        pdbCopy->close(0);
        return false;
    }
    bool fSuccess = CopyRecords(db, pdbCopy.get(), pszSkip);
    if (pdbCopy->close(0) != 0) fSuccess = false;
    return fSuccess;
}

bool CDB::Rewrite(const std::string& strFile, const char* pszSkip)
{
    while (true) {
        {
            LOCK(bitdb.cs_env);
            if (!bitdb.mapFileUseCount.count(strFile) || bitdb.mapFileUseCount[strFile] == 0) {
                // Detach the file, so that it holds every record on its own.
                bitdb.CloseDb(strFile);
                bitdb.CheckpointLSN(strFile);
                bitdb.mapFileUseCount.erase(strFile);

                bool fSuccess = true;
                LogPrintf("CDB::Rewrite: Rewriting %s...\n", strFile);
                const std::string strFileRes = RewriteCopyName(strFile);
                { // the read handle ends before the files are swapped
                    CDB db(strFile.c_str(), "r");
                    const fs::path home(bitdb.Home());
                    boost::system::error_code ec;

                    // A copy left by an earlier failed rewrite would merge
                    // its old records into this one (plain keys after an
                    // encryption among them): it goes first.
                    if (!bitdb.IsMockEnv() && fs::exists(home / strFileRes, ec)) {
                        LogPrintf("CDB::Rewrite: Removing stale %s\n", strFileRes);
                        fs::remove(home / strFileRes, ec);
                    }
                    fSuccess = bitdb.IsMockEnv() ? BuildCopyInMemory(db, strFileRes, pszSkip)
                                                 : BuildCopy(db, strFileRes, pszSkip);
                    db.Close();
                    bitdb.CloseDb(strFile);
                    bitdb.mapFileUseCount.erase(strFile);
                }
                WalletCrashPoint("rewrite-copied");
                if (fSuccess) fSuccess = SwapInRewrittenFile(strFile, strFileRes);
                if (!fSuccess) LogPrintf("CDB::Rewrite: Failed to rewrite database file %s\n", strFileRes);
                return fSuccess;
            }
        }
        MilliSleep(100);
    }
}

bool CDB::SwapInRewrittenFile(const std::string& strFile, const std::string& strFileRes)
{
    // Caller holds cs_env; neither file is attached. The old file is moved
    // aside, not deleted, until the copy is in its place: a crash at any
    // step leaves a whole file that the next open puts back in place.
    bitdb.mapFileUseCount.erase(strFileRes);
    bitdb.mapOpenDb.erase(strFileRes);
    const std::string strBackup = RewriteBackupName(strFile);
    if (bitdb.IsMockEnv()) {
        // The in-memory environment's files are databases of its own.
        DbEnv* env = bitdb.Env();
        auto rename = [env](const std::string& from, const std::string& to) {
            Db db(env, 0);
            return db.rename(nullptr, from.c_str(), to.c_str(), 0) == 0;
        };
        if (!rename(strFile, strBackup)) return false;
        if (!rename(strFileRes, strFile)) {
            rename(strBackup, strFile);
            return false;
        }
        Db db(env, 0);
        return db.remove(nullptr, strBackup.c_str(), 0) == 0;
    }
    // The copy was built without a log; it is never opened in this
    // environment before it is the wallet file, so that the cache knows
    // neither it nor the old file under a name that the swap changes.
    const fs::path home(bitdb.Home());
    // The last touch of the copy before it takes the file's place.
    if (!ScrubUnusedPageSpace((home / strFileRes).string())) return false;
    WalletCrashPoint("rewrite-scrubbed");
    if (!RenameInHome(home, strFile, strBackup)) return false;
    WalletCrashPoint("rewrite-moved-aside");
    if (!RenameInHome(home, strFileRes, strFile)) {
        RenameInHome(home, strBackup, strFile);
        return false;
    }
    WalletCrashPoint("rewrite-swapped");
    if (!RemoveInHome(home, strBackup)) {
        // The new file is in place; the next open deletes the old one.
        LogPrintf("CDB::Rewrite: Can't remove %s\n", strBackup);
        return false;
    }
    return true;
}
