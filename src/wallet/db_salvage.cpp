// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Salvage of a damaged wallet file: a copy of the original is kept under a
// time-stamped back-up name and never removed; the records Berkeley DB's
// salvage still finds are written into a temporary file, which takes the
// wallet file's name only once it is complete.

#include <wallet/walletdb.h>

#include <compat/fileops.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/time.h>
#include <wallet/wallet.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <fstream>
#include <memory>

namespace fs = boost::filesystem;

std::string PartialSalvageMarkerName(const std::string& strFile)
{
    return strFile + ".partial-salvage";
}

// The record type at the start of a salvaged key, or "" when it has none.
static std::string RecordType(const std::vector<unsigned char>& vchKey)
{
    try {
        CDataStream ssKey(vchKey, WALLET_SER_TYPE, WALLET_SER_VERSION);
        std::string strType;
        ssKey >> strType;
        return strType;
    } catch (const std::exception&) {
        return std::string();
    }
}

// Every record key starts with its type: a short name of lower-case
// letters, digits and underscores.
static bool IsRecordTypeName(const std::string& strType)
{
    if (strType.empty() || strType.size() > 32) return false;
    return std::all_of(strType.begin(), strType.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// The name of the copy kept by the last recovery of this process.
static std::string g_strRecoveryCopy;

std::string CWalletDB::LastRecoveryCopy()
{
    return g_strRecoveryCopy;
}

// "wallet.<time>.bak", or with "-<n>" before ".bak" when one of that name
// exists already (two salvages within a second): a kept copy is never
// overwritten.
static std::string FreeBackupName(const fs::path& home)
{
    const int64_t nTime = GetTime();
    std::string strName = strprintf("wallet.%d.bak", nTime);
    boost::system::error_code ec;
    for (int n = 1; fs::exists(home / strName, ec) || fs::exists(home / (strName + ".tmp"), ec); n++) {
        strName = strprintf("wallet.%d-%d.bak", nTime, n);
    }
    return strName;
}

// Writes the records (filtered in keys-only mode) into a new file strTemp
// of the home directory, built in an environment of its own without a log
// (nothing of it can be replayed) and synced when it is closed. False when
// it cannot be created or written whole; fAllWritten turns false when a
// record does not load (all records asked for) or a put fails with a system
// error; nWritten counts the records stored.
static bool WriteSalvaged(const std::string& strHome, const std::string& strTemp,
                          const std::vector<CDBEnv::SalvagedRecord>& records, bool fOnlyKeys, bool& fAllWritten,
                          size_t& nWritten)
{
    // An encrypted wallet must not get plain keys back: the aggressive
    // salvage can bring old ones back from free pages, and a file with
    // both kinds does not load.
    bool fEncrypted = false;
    for (const auto& row : records) {
        const std::string strType = RecordType(row.first);
        if (strType == "mkey" || strType == "ckey") fEncrypted = true;
    }

    DbEnv env(DB_CXX_NO_EXCEPTIONS);
    env.set_cachesize(0, 4 << 20, 1);
    if (env.open(strHome.c_str(), DB_CREATE | DB_INIT_MPOOL | DB_PRIVATE, 0600) != 0) {
        env.close(0);
        LogPrintStr(strprintf("Cannot create database file %s\n", strTemp));
        return false;
    }
    bool fCreated = true;
    {
        Db dbCopy(&env, 0);
        if (dbCopy.open(nullptr, strTemp.c_str(), "main", DB_BTREE, DB_CREATE | DB_EXCL, 0600) != 0) {
            LogPrintStr(strprintf("Cannot create database file %s\n", strTemp));
            fCreated = false;
        } else {
            // It becomes the wallet file: owner only, whatever the umask.
            if (!FileSetOwnerOnly((fs::path(strHome) / strTemp).string().c_str())) {
                LogPrintStr(strprintf("Cannot make %s owner-only\n", strTemp));
                fCreated = false;
            }
            CWallet dummyWallet;
            CWalletScanState wss;
            for (const auto& row : records) {
                // The aggressive salvage also reads items at offsets a
                // damaged page points to: pieces of records, a private key
                // among them, that no reader could ever use and that the
                // wallet, not knowing them, would never erase or encrypt.
                const std::string strRowType = RecordType(row.first);
                if (!IsRecordTypeName(strRowType)) {
                    LogPrintStr("WARNING: CWalletDB::Recover skipping a record without a record type\n");
                    continue;
                }
                if (fEncrypted && (strRowType == "key" || strRowType == "wkey")) {
                    LogPrintStr(strprintf("WARNING: CWalletDB::Recover skipping %s: %s\n", strRowType,
                                          "plain key in an encrypted wallet"));
                    continue;
                }
                // Only records that load go in: a damaged page can yield one
                // whose type is sound and whose value is not (a key that
                // does not decode), and the wallet would refuse to load the
                // new file for it.
                CDataStream ssKey(row.first, WALLET_SER_TYPE, WALLET_SER_VERSION);
                CDataStream ssValue(row.second, WALLET_SER_TYPE, WALLET_SER_VERSION);
                std::string strType, strErr;
                bool fReadOK;
                {
                    LOCK(dummyWallet.cs_wallet);
                    fReadOK = ReadKeyValue(&dummyWallet, ssKey, ssValue, wss, strType, strErr);
                }
                if (fOnlyKeys && !IsKeyType(strType) && strType != "hdchain") continue;
                if (!fReadOK) {
                    LogPrintStr(strprintf("WARNING: CWalletDB::Recover skipping %s: %s\n", strType, strErr));
                    // Keys alone are asked for those that decode; otherwise
                    // the record found is lost.
                    if (!fOnlyKeys) fAllWritten = false;
                    continue;
                }
                Dbt datKey((void*)row.first.data(), row.first.size());
                Dbt datValue((void*)row.second.data(), row.second.size());
                // Of two records with one key the first stays (a negative code).
                const int ret = dbCopy.put(nullptr, &datKey, &datValue, DB_NOOVERWRITE);
                if (ret > 0) fAllWritten = false;
                if (ret == 0) nWritten++;
            }
        }
        // Writes the pages and syncs the file.
        if (dbCopy.close(0) != 0) fCreated = false;
    }
    if (env.close(0) != 0) fCreated = false;
    return fCreated;
}

bool CWalletDB::Recover(CDBEnv& dbenv, const std::string& filename, bool fOnlyKeys)
{
    g_strRecoveryCopy.clear();
    if (dbenv.IsMockEnv()) {
        LogPrintStr(strprintf("Cannot salvage %s: the environment has no files\n", filename));
        return false;
    }
    // The file itself is never renamed or removed here, and nothing of this
    // goes through the environment's log: a later recovery from that log
    // could neither undo nor repeat it. The copy is the one thing that
    // stays whatever happens next.
    const fs::path home(dbenv.Home());
    const std::string strBackup = FreeBackupName(home);
    try {
        CopyFileDurably(home / filename, home / strBackup);
    } catch (const fs::filesystem_error& e) {
        LogPrintStr(strprintf("Cannot keep a copy of %s as %s (%s); the file is left as it is\n", filename,
                              strBackup, e.what()));
        return false;
    }
    g_strRecoveryCopy = strBackup;
    LogPrintStr(strprintf("Kept a copy of %s as %s\n", filename, strBackup));

    std::vector<CDBEnv::SalvagedRecord> records;
    bool fSuccess = dbenv.Salvage(strBackup, true, records);
    if (records.empty()) {
        LogPrintStr(strprintf("Salvage(aggressive) found no records in %s.\n", strBackup));
        return false;
    }
    LogPrintStr(strprintf("Salvage(aggressive) found %u records\n", records.size()));

    const std::string strTemp = filename + ".salvage";
    boost::system::error_code ec;
    fs::remove(home / strTemp, ec); // a leftover of an earlier try
    bool fAllWritten = true;
    size_t nWritten = 0;
    const bool fWritten = WriteSalvaged(dbenv.Home(), strTemp, records, fOnlyKeys, fAllWritten, nWritten);
    for (auto& row : records) {
        memory_cleanse(row.first.data(), row.first.size());
        memory_cleanse(row.second.data(), row.second.size());
    }
    if (fWritten && nWritten == 0) {
        // An empty file in the wallet file's place would start as a new wallet.
        LogPrintStr(strprintf("Salvage(aggressive) found no usable records in %s.\n", strBackup));
        fs::remove(home / strTemp, ec);
        return false;
    }
    if (!fWritten || !RenameOver(home / strTemp, home / filename) || !DirectoryCommit(home)) {
        LogPrintStr(strprintf("Cannot put the salvaged records in place of %s; it is left as it is\n", filename));
        fs::remove(home / strTemp, ec);
        return false;
    }
    LogPrintStr(strprintf("Replaced %s with the salvaged records\n", filename));
    fSuccess = fSuccess && fAllWritten;
    if (!fSuccess) {
        LogPrintStr(strprintf("WARNING: salvage of %s was partial: some records could not be recovered or "
                              "written; the damaged original is kept as %s\n",
                              filename, strBackup));
        // This start stops on the failure; the marker makes the next one,
        // which finds a file that verifies, tell the user once more.
        const fs::path marker = home / PartialSalvageMarkerName(filename);
        std::ofstream out(marker.string(), std::ios::trunc);
        out << strBackup << "\n";
        if (!out) LogPrintStr(strprintf("Cannot write %s\n", marker.string()));
    }
    return fSuccess;
}

bool CWalletDB::Recover(CDBEnv& dbenv, const std::string& filename)
{
    return CWalletDB::Recover(dbenv, filename, false);
}
