// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Salvage of a damaged wallet file: the original goes aside under a
// time-stamped back-up name and is never destroyed; the records Berkeley
// DB's salvage still finds are written into a temporary file, which takes
// the wallet file's name only once it is complete.

#include <wallet/walletdb.h>

#include <util/logging.h>
#include <util/strformat.h>
#include <util/time.h>
#include <wallet/wallet.h>

#include <boost/filesystem/path.hpp>

#include <fstream>
#include <memory>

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

static bool RenameInEnv(CDBEnv& dbenv, const std::string& strFrom, const std::string& strTo)
{
    return dbenv.Env()->dbrename(nullptr, strFrom.c_str(), nullptr, strTo.c_str(), DB_AUTO_COMMIT) == 0;
}

// Writes the records (filtered in keys-only mode) into a new file
// strTemp; false when it cannot be created. fAllWritten turns false when a
// put fails with a system error.
static bool WriteSalvaged(CDBEnv& dbenv, const std::string& strTemp, const std::vector<CDBEnv::SalvagedRecord>& records,
                          bool fOnlyKeys, bool& fAllWritten)
{
    // An encrypted wallet must not get plain keys back: the aggressive
    // salvage can bring old ones back from free pages, and a file with
    // both kinds does not load.
    bool fEncrypted = false;
    if (fOnlyKeys) {
        for (const auto& row : records) {
            const std::string strType = RecordType(row.first);
            if (strType == "mkey" || strType == "ckey") fEncrypted = true;
        }
    }

    std::unique_ptr<Db> pdbCopy(new Db(dbenv.Env(), 0));
    int ret = pdbCopy->open(nullptr, strTemp.c_str(), "main", DB_BTREE, DB_CREATE, 0);
    if (ret > 0) {
        LogPrintStr(strprintf("Cannot create database file %s\n", strTemp));
        return false;
    }

    CWallet dummyWallet;
    CWalletScanState wss;
    DbTxn* ptxn = dbenv.NewTxn();
    for (const auto& row : records) {
        if (fOnlyKeys) {
            const std::string strRowType = RecordType(row.first);
            if (fEncrypted && (strRowType == "key" || strRowType == "wkey")) {
                LogPrintStr(strprintf("WARNING: CWalletDB::Recover skipping %s: %s\n", strRowType,
                                      "plain key in an encrypted wallet"));
                continue;
            }
            CDataStream ssKey(row.first, WALLET_SER_TYPE, WALLET_SER_VERSION);
            CDataStream ssValue(row.second, WALLET_SER_TYPE, WALLET_SER_VERSION);
            std::string strType, strErr;
            bool fReadOK;
            {
                LOCK(dummyWallet.cs_wallet);
                fReadOK = ReadKeyValue(&dummyWallet, ssKey, ssValue, wss, strType, strErr);
            }
            if (!IsKeyType(strType) && strType != "hdchain") continue;
            if (!fReadOK) {
                LogPrintStr(strprintf("WARNING: CWalletDB::Recover skipping %s: %s\n", strType, strErr));
                continue;
            }
        }
        Dbt datKey((void*)row.first.data(), row.first.size());
        Dbt datValue((void*)row.second.data(), row.second.size());
        // Of two records with one key the first stays (a negative code).
        if (pdbCopy->put(ptxn, &datKey, &datValue, DB_NOOVERWRITE) > 0) fAllWritten = false;
    }
    if (ptxn && ptxn->commit(0) != 0) fAllWritten = false;
    pdbCopy->close(0);
    return true;
}

bool CWalletDB::Recover(CDBEnv& dbenv, const std::string& filename, bool fOnlyKeys)
{
    const std::string strBackup = strprintf("wallet.%d.bak", GetTime());
    if (!RenameInEnv(dbenv, filename, strBackup)) {
        LogPrintStr(strprintf("Failed to rename %s to %s\n", filename, strBackup));
        return false;
    }
    LogPrintStr(strprintf("Renamed %s to %s\n", filename, strBackup));

    std::vector<CDBEnv::SalvagedRecord> records;
    bool fSuccess = dbenv.Salvage(strBackup, true, records);

    // Without a usable result the damaged file goes back under its name, so
    // that start-up stops instead of creating a fresh wallet beside it.
    auto fnRestore = [&]() {
        if (RenameInEnv(dbenv, strBackup, filename)) {
            LogPrintStr(strprintf("Renamed %s to %s\n", strBackup, filename));
        } else {
            LogPrintStr(strprintf("Failed to rename %s to %s\n", strBackup, filename));
        }
        return false;
    };
    if (records.empty()) {
        LogPrintStr(strprintf("Salvage(aggressive) found no records in %s.\n", strBackup));
        return fnRestore();
    }
    LogPrintStr(strprintf("Salvage(aggressive) found %u records\n", records.size()));

    const std::string strTemp = filename + ".salvage";
    dbenv.Env()->dbremove(nullptr, strTemp.c_str(), nullptr, DB_AUTO_COMMIT); // a leftover of an earlier try
    bool fAllWritten = true;
    if (!WriteSalvaged(dbenv, strTemp, records, fOnlyKeys, fAllWritten)) return fnRestore();
    for (auto& row : records) {
        memory_cleanse(row.first.data(), row.first.size());
        memory_cleanse(row.second.data(), row.second.size());
    }
    if (!RenameInEnv(dbenv, strTemp, filename)) {
        LogPrintStr(strprintf("Failed to rename %s to %s\n", strTemp, filename));
        return fnRestore();
    }
    fSuccess = fSuccess && fAllWritten;
    if (!fSuccess) {
        LogPrintStr(strprintf("WARNING: salvage of %s was partial: some records could not be recovered or "
                              "written; the damaged original is kept as %s\n",
                              filename, strBackup));
        // This start stops on the failure; the marker makes the next one,
        // which finds a file that verifies, tell the user once more.
        if (!dbenv.IsMockEnv()) {
            const boost::filesystem::path marker =
                boost::filesystem::path(dbenv.Home()) / PartialSalvageMarkerName(filename);
            std::ofstream out(marker.string(), std::ios::trunc);
            out << strBackup << "\n";
            if (!out) LogPrintStr(strprintf("Cannot write %s\n", marker.string()));
        }
    }
    return fSuccess;
}

bool CWalletDB::Recover(CDBEnv& dbenv, const std::string& filename)
{
    return CWalletDB::Recover(dbenv, filename, false);
}
