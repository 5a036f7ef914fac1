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
#include <memory>
#include <set>

namespace fs = boost::filesystem;

const char* const SALVAGED_RECORD = "salvaged";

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

// The records to write, chosen from the two salvage passes: every record
// of the live pages (the salvage without aggressive mode), then of the
// aggressive pass only those whose key the live pages lack, each checked
// for what it means before it is taken.
struct SalvagePlan {
    std::vector<const CDBEnv::SalvagedRecord*> vRecords;
    bool fEncrypted = false;     // a master key was found (the live pages decide)
    bool fLiveCryptedKeys = false; // encrypted keys on the live pages
    unsigned int nLostKeys = 0;  // keys the live pages' metadata or pool name, not kept
    unsigned int nSkipped = 0;   // records found that are not kept
};

// The public key a key, encrypted key or key metadata record is about.
static bool RecordPubKey(const std::vector<unsigned char>& vchKey, CPubKey& pubkey)
{
    try {
        CDataStream ssKey(vchKey, WALLET_SER_TYPE, WALLET_SER_VERSION);
        std::string strType;
        ssKey >> strType >> pubkey;
        return pubkey.IsValid();
    } catch (const std::exception&) {
        return false;
    }
}

static bool IsKeyRecordType(const std::string& strType)
{
    return strType == "key" || strType == "wkey" || strType == "ckey";
}

static SalvagePlan PlanSalvage(const std::vector<CDBEnv::SalvagedRecord>& live,
                               const std::vector<CDBEnv::SalvagedRecord>& aggressive, bool fOnlyKeys)
{
    SalvagePlan plan;
    // Which pass a record comes from, first the live pages.
    std::vector<std::pair<const CDBEnv::SalvagedRecord*, bool>> vFound;
    std::set<std::vector<unsigned char>> setLiveKeys;
    for (const auto& row : live) {
        if (setLiveKeys.insert(row.first).second) vFound.emplace_back(&row, true);
    }
    bool fAggressiveMasterKey = false;
    for (const auto& row : live) {
        const std::string strType = RecordType(row.first);
        if (strType == "mkey") plan.fEncrypted = true;
        if (strType == "ckey") plan.fLiveCryptedKeys = true;
    }
    std::set<std::vector<unsigned char>> setAggressiveKeys;
    for (const auto& row : aggressive) {
        if (setLiveKeys.count(row.first) || !setAggressiveKeys.insert(row.first).second) continue;
        vFound.emplace_back(&row, false);
        if (RecordType(row.first) == "mkey") fAggressiveMasterKey = true;
    }
    // Encrypted keys on the live pages whose master key is only on a free
    // or damaged page: that record is the one way to unlock them.
    if (!plan.fEncrypted && plan.fLiveCryptedKeys && fAggressiveMasterKey) plan.fEncrypted = true;

    // The keys the live pages claim: a key's record from the aggressive pass
    // never stands in for another kind of record of the same key there.
    std::set<CKeyID> setLiveClaimed;
    for (const auto& found : vFound) {
        CPubKey pubkey;
        if (found.second && IsKeyRecordType(RecordType(found.first->first)) && RecordPubKey(found.first->first, pubkey))
            setLiveClaimed.insert(pubkey.GetID());
    }

    CWallet dummyWallet;
    CWalletScanState wss;
    std::set<CKeyID> setKept;
    std::vector<std::pair<const CDBEnv::SalvagedRecord*, bool>> vMeta;
    for (const auto& found : vFound) {
        const CDBEnv::SalvagedRecord& row = *found.first;
        const bool fLive = found.second;
        // The aggressive salvage also reads items at offsets a damaged page
        // points to: pieces of records, a private key among them, that no
        // reader could ever use and that the wallet, not knowing them,
        // would never erase or encrypt.
        const std::string strRowType = RecordType(row.first);
        if (!IsRecordTypeName(strRowType)) {
            LogPrintStr("WARNING: CWalletDB::Recover skipping a record without a record type\n");
            if (fLive && !fOnlyKeys) plan.nSkipped++;
            continue;
        }
        if (fOnlyKeys && !IsKeyType(strRowType) && strRowType != "hdchain") continue;
        const char* pszWhy = nullptr;
        CPubKey pubkey;
        if (IsKeyRecordType(strRowType) || strRowType == "keymeta") {
            if (!RecordPubKey(row.first, pubkey)) {
                pszWhy = "no public key";
            } else if (!fLive && IsKeyRecordType(strRowType) && setLiveClaimed.count(pubkey.GetID())) {
                pszWhy = "the live pages hold this key";
            } else if (strRowType == "ckey" && !pubkey.IsFullyValid()) {
                pszWhy = "public key not on the curve";
            }
        }
        // Plain keys left on free pages by the encryption, or encrypted keys
        // left there by an encryption that was rolled back.
        if (!pszWhy && !fLive && plan.fEncrypted && (strRowType == "key" || strRowType == "wkey"))
            pszWhy = "old plain key in an encrypted wallet";
        if (!pszWhy && !fLive && !plan.fEncrypted && (strRowType == "ckey" || strRowType == "mkey"))
            pszWhy = "old encrypted key in a wallet that is not encrypted";
        // A pool entry found only off the live pages may be one handed out
        // since: its key stays in the wallet, the entry is not needed.
        if (!pszWhy && !fLive && strRowType == "pool") pszWhy = "pool entry not on the live pages";
        if (pszWhy) {
            LogPrintStr(strprintf("WARNING: CWalletDB::Recover skipping %s: %s\n", strRowType, pszWhy));
            if (fLive && !fOnlyKeys) plan.nSkipped++;
            continue;
        }
        // Metadata is checked once every key is known.
        if (strRowType == "keymeta") {
            vMeta.push_back(found);
            continue;
        }
        // Only records that load go in: a damaged page can yield one whose
        // type is sound and whose value is not (a key that does not decode
        // or whose private key is not that of its public key), and the
        // wallet would refuse to load the new file for it.
        CDataStream ssKey(row.first, WALLET_SER_TYPE, WALLET_SER_VERSION);
        CDataStream ssValue(row.second, WALLET_SER_TYPE, WALLET_SER_VERSION);
        std::string strType, strErr;
        bool fReadOK;
        {
            LOCK(dummyWallet.cs_wallet);
            fReadOK = ReadKeyValue(&dummyWallet, ssKey, ssValue, wss, strType, strErr);
        }
        if (!fReadOK) {
            LogPrintStr(strprintf("WARNING: CWalletDB::Recover skipping %s: %s\n", strType, strErr));
            // Keys alone are asked for those that decode; otherwise the
            // record found is lost.
            if (!fOnlyKeys) plan.nSkipped++;
            continue;
        }
        if (IsKeyRecordType(strRowType)) setKept.insert(pubkey.GetID());
        plan.vRecords.push_back(&row);
    }
    for (const auto& found : vMeta) {
        CPubKey pubkey;
        RecordPubKey(found.first->first, pubkey);
        if (!setKept.count(pubkey.GetID())) {
            LogPrintStr("WARNING: CWalletDB::Recover skipping keymeta: its key is not kept\n");
            continue;
        }
        plan.vRecords.push_back(found.first);
    }
    // What the live pages still name of keys that are not kept.
    std::set<CKeyID> setNamedLost;
    for (const auto& row : live) {
        const std::string strType = RecordType(row.first);
        CPubKey pubkey;
        if (strType == "keymeta" && RecordPubKey(row.first, pubkey) && !setKept.count(pubkey.GetID()))
            setNamedLost.insert(pubkey.GetID());
        if (strType == "pool") {
            try {
                CDataStream ssValue(row.second, WALLET_SER_TYPE, WALLET_SER_VERSION);
                CKeyPool keypool;
                ssValue >> keypool;
                if (keypool.vchPubKey.IsValid() && !setKept.count(keypool.vchPubKey.GetID()))
                    setNamedLost.insert(keypool.vchPubKey.GetID());
            } catch (const std::exception&) {
            }
        }
    }
    plan.nLostKeys = setNamedLost.size();
    return plan;
}

// Writes the planned records into a new file strTemp of the home directory,
// built in an environment of its own without a log (nothing of it can be
// replayed) and synced when it is closed; with the "salvaged" mark when the
// wallet is encrypted. False when it cannot be created or written whole;
// fAllWritten turns false when a put fails with a system error; nWritten
// counts the records stored.
static bool WriteSalvaged(const std::string& strHome, const std::string& strTemp, const SalvagePlan& plan,
                          bool& fAllWritten, size_t& nWritten)
{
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
            for (const CDBEnv::SalvagedRecord* row : plan.vRecords) {
                Dbt datKey((void*)row->first.data(), row->first.size());
                Dbt datValue((void*)row->second.data(), row->second.size());
                const int ret = dbCopy.put(nullptr, &datKey, &datValue, DB_NOOVERWRITE);
                if (ret > 0) fAllWritten = false;
                if (ret == 0) nWritten++;
            }
            if (plan.fEncrypted && nWritten > 0) {
                // Its encrypted keys are checked at the first unlock.
                CDataStream ssKey(WALLET_SER_TYPE, WALLET_SER_VERSION), ssValue(WALLET_SER_TYPE, WALLET_SER_VERSION);
                ssKey << std::string(SALVAGED_RECORD);
                ssValue << int32_t(1);
                Dbt datKey(ssKey.data(), ssKey.size());
                Dbt datValue(ssValue.data(), ssValue.size());
                if (dbCopy.put(nullptr, &datKey, &datValue, 0) != 0) fCreated = false;
            }
        }
        // Writes the pages and syncs the file.
        if (dbCopy.close(0) != 0) fCreated = false;
    }
    if (env.close(0) != 0) fCreated = false;
    return fCreated;
}

// The copy of the wallet file the start took before anything opened it,
// the oldest of those that earlier starts took and that no load has
// removed since (a start killed or stopped before it loaded the wallet:
// the file may have been changed since by that start's recovery), and
// what the last salvage made of the latter.
static std::string g_strFoundCopy;
static std::string g_strEarlierFoundCopy;
static std::string g_strEarlierCopy;
static bool g_fNoMasterKey = false;

std::string FoundCopyName(const std::string& strFile)
{
    return RecoveryCopyName(strFile, "found");
}

bool CWalletDB::KeepFileAsFound(const fs::path& home, const std::string& filename)
{
    g_strFoundCopy.clear();
    g_strEarlierFoundCopy.clear();
    boost::system::error_code ec;
    if (!fs::exists(home / filename, ec)) return true;
    const std::string strCopy = FoundCopyName(filename);
    for (fs::directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string strName = it->path().filename().string();
        if (strName == strCopy || !IsRecoveryCopyName(strName, filename, "found")) continue;
        // The time in the name orders them: the oldest is what the first
        // of those starts found.
        if (g_strEarlierFoundCopy.empty() || strName.size() < g_strEarlierFoundCopy.size() ||
            (strName.size() == g_strEarlierFoundCopy.size() && strName < g_strEarlierFoundCopy))
            g_strEarlierFoundCopy = strName;
    }
    try {
        CopyFileDurably(home / filename, home / strCopy);
    } catch (const fs::filesystem_error& e) {
        LogPrintStr(strprintf("Cannot keep a copy of %s as %s before it is opened (%s)\n", filename, strCopy, e.what()));
        return false;
    }
    g_strFoundCopy = strCopy;
    return true;
}

void CWalletDB::RemoveFoundCopies(const fs::path& home, const std::string& filename)
{
    g_strFoundCopy.clear();
    g_strEarlierFoundCopy.clear();
    std::vector<fs::path> vCopies;
    boost::system::error_code ec;
    for (fs::directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        if (IsRecoveryCopyName(it->path().filename().string(), filename, "found")) vCopies.push_back(it->path());
    }
    for (const fs::path& p : vCopies) {
        fs::remove(p, ec);
        if (ec) LogPrintStr(strprintf("Cannot remove %s: %s\n", p.string(), ec.message()));
    }
    if (!vCopies.empty()) DirectoryCommit(home);
}

bool CWalletDB::LastRecoveryLacksMasterKey()
{
    return g_fNoMasterKey;
}

std::string CWalletDB::LastRecoveryEarlierCopy()
{
    return g_strEarlierCopy;
}

bool CWalletDB::Recover(CDBEnv& dbenv, const std::string& filename, bool fOnlyKeys)
{
    g_strRecoveryCopy.clear();
    g_strEarlierCopy.clear();
    g_fNoMasterKey = false;
    if (dbenv.IsMockEnv()) {
        LogPrintStr(strprintf("Cannot salvage %s: the environment has no files\n", filename));
        return false;
    }
    // The file itself is never renamed or removed here, and nothing of this
    // goes through the environment's log: a later recovery from that log
    // could neither undo nor repeat it. The copy is the one thing that
    // stays whatever happens next: the file as this start found it, before
    // the environment's recovery could change it, when one was taken.
    const fs::path home(dbenv.Home());
    const std::string strBackup = FreeBackupName(home);
    boost::system::error_code ec;
    // The copy taken before the open stays until the wallet has loaded: a
    // start killed during this salvage finds it again.
    const std::string strFound = g_strFoundCopy;
    const bool fFound = !strFound.empty() && fs::exists(home / strFound, ec);
    try {
        CopyFileDurably(home / (fFound ? strFound : filename), home / strBackup);
    } catch (const fs::filesystem_error& e) {
        LogPrintStr(strprintf("Cannot keep a copy of %s as %s (%s); the file is left as it is\n", filename,
                              strBackup, e.what()));
        return false;
    }
    g_strRecoveryCopy = strBackup;
    LogPrintStr(strprintf("Kept a copy of %s as %s\n", filename, strBackup));
    const std::string strEarlier = g_strEarlierFoundCopy;
    if (!strEarlier.empty() && fs::exists(home / strEarlier, ec)) {
        // What an earlier start that never loaded the wallet found: kept
        // under a name no load removes.
        const std::string strEarlierBackup = FreeBackupName(home);
        if (RenameOver(home / strEarlier, home / strEarlierBackup) && DirectoryCommit(home)) {
            g_strEarlierCopy = strEarlierBackup;
            g_strEarlierFoundCopy.clear();
            LogPrintStr(strprintf("Kept %s, the file as an earlier start found it, as %s\n", strEarlier,
                                  strEarlierBackup));
        }
    }
    WalletCrashPoint("salvage-copy-kept");

    // The pages still in the tree first, as the library's own readers read
    // them; the aggressive pass then adds what only free or damaged pages
    // hold. A file that verifies (as db5.3_verify checks it) has nothing
    // more to find: what else its pages hold was erased. The salvage found
    // errors when the last pass made says so.
    std::vector<CDBEnv::SalvagedRecord> live, aggressive;
    bool fSalvageClean = dbenv.Salvage(strBackup, false, live);
    if (!fSalvageClean || dbenv.VerifyOutsideEnv(strBackup, nullptr, 0) != 0)
        fSalvageClean = dbenv.Salvage(strBackup, true, aggressive);
    if (live.empty() && aggressive.empty()) {
        LogPrintStr(strprintf("Salvage(aggressive) found no records in %s.\n", strBackup));
        return false;
    }
    LogPrintStr(strprintf("Salvage found %u records on the live pages and %u in the aggressive pass\n", live.size(),
                          aggressive.size()));
    auto cleanse = [&]() {
        for (auto* v : {&live, &aggressive}) {
            for (auto& row : *v) {
                memory_cleanse(row.first.data(), row.first.size());
                memory_cleanse(row.second.data(), row.second.size());
            }
        }
    };
    const SalvagePlan plan = PlanSalvage(live, aggressive, fOnlyKeys);
    if (plan.fLiveCryptedKeys && !plan.fEncrypted) {
        // Its keys could never be unlocked, and a start would take it for a
        // new wallet: the file stays as it is.
        LogPrintStr(strprintf("Salvage of %s found encrypted keys but no master key; the file is left as it is\n",
                              filename));
        g_fNoMasterKey = true;
        cleanse();
        return false;
    }

    const std::string strTemp = filename + ".salvage";
    fs::remove(home / strTemp, ec); // a leftover of an earlier try
    bool fAllWritten = true;
    size_t nWritten = 0;
    const bool fWritten = WriteSalvaged(dbenv.Home(), strTemp, plan, fAllWritten, nWritten);
    cleanse();
    WalletCrashPoint("salvage-written");
    if (fWritten && nWritten == 0) {
        // An empty file in the wallet file's place would start as a new wallet.
        LogPrintStr(strprintf("Salvage(aggressive) found no usable records in %s.\n", strBackup));
        fs::remove(home / strTemp, ec);
        return false;
    }
    const bool fSuccess = fSalvageClean && fAllWritten && plan.nSkipped == 0 && plan.nLostKeys == 0;
    const fs::path marker = home / PartialSalvageMarkerName(filename);
    // This start stops on a partial salvage; the marker makes the next one,
    // which finds a file that verifies, tell the user once more.
    if (fWritten && !fSuccess && !WriteFileDurably(marker, strBackup + "\n" + std::to_string(plan.nLostKeys) + "\n")) {
        LogPrintStr(strprintf("Cannot write %s; %s is left as it is\n", marker.string(), filename));
        fs::remove(home / strTemp, ec);
        return false;
    }
    WalletCrashPoint("salvage-marker-written");
    const bool fSwapped = fWritten && RenameOver(home / strTemp, home / filename);
    if (!fSwapped) {
        LogPrintStr(strprintf("Cannot put the salvaged records in place of %s; it is left as it is\n", filename));
        fs::remove(home / strTemp, ec);
        if (!fSuccess) fs::remove(marker, ec);
        return false;
    }
    WalletCrashPoint("salvage-swapped");
    // The file has its new name in memory whatever follows; the marker
    // stays for it.
    if (!DirectoryCommit(home)) LogPrintStr(strprintf("Cannot sync %s after the swap\n", home.string()));
    LogPrintStr(strprintf("Replaced %s with the salvaged records\n", filename));
    if (!fSuccess) {
        LogPrintStr(strprintf("WARNING: salvage of %s was partial: some records could not be recovered or "
                              "written; the damaged original is kept as %s\n",
                              filename, strBackup));
    }
    return fSuccess;
}

bool CWalletDB::Recover(CDBEnv& dbenv, const std::string& filename)
{
    return CWalletDB::Recover(dbenv, filename, false);
}
