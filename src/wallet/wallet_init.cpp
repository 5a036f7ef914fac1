// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// How the process comes to have a wallet and lets go of it: the checks of
// the wallet file before the chain is loaded, creating or loading the
// wallet with its first-run set-up and catch-up rescan, the work after
// start-up, and backups.

#include <wallet/wallet.h>

#include <compat/fileops.h>
#include <node/chain.h>
#include <node/validation.h>
#include <util/args.h>
#include <util/config.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/time.h>
#include <util/tracethread.h>
#include <wallet/db.h>
#include <wallet/walletdb.h>

#include <boost/bind/bind.hpp>
#include <boost/filesystem.hpp>
#include <boost/thread.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <list>

namespace fs = boost::filesystem;

// A salvage that could not bring back every record leaves a marker naming
// the damaged original (and on its second line how many keys it lost),
// and a reset of the log sequence numbers a note naming the file as it was
// found; the next start that loads the wallet shows each once, so that a
// wallet that verifies cleanly but lacks records does not go unnoticed.
// True when the note strName is there; its first line in strLine, and the
// number on its second in *pnSecond when given (0 when it has none).
static bool ReadNote(const std::string& strName, std::string& strLine, unsigned int* pnSecond = nullptr)
{
    const fs::path marker = GetDataDir() / strName;
    boost::system::error_code ec;
    if (!fs::exists(marker, ec)) return false;
    std::ifstream in(marker.string());
    std::getline(in, strLine);
    if (pnSecond) {
        *pnSecond = 0;
        in >> *pnSecond;
    }
    return true;
}

// A note that has served, gone from the disk.
static void RemoveNote(const std::string& strName)
{
    boost::system::error_code ec;
    fs::remove(GetDataDir() / strName, ec);
    if (!ec) DirectoryCommit(GetDataDir());
}

// Lower bounds of the keys a partial salvage lost: those that key metadata
// or the key pool still name, or, when more, the HD keys below the chain's
// next index that are gone.
static unsigned int CountLostKeys(const CWallet& wallet)
{
    LOCK(wallet.cs_wallet);
    unsigned int nNamedMissing = 0, nHDHeld = 0;
    const CHDChain& chain = wallet.hdChainState;
    for (const auto& entry : wallet.mapKeyMeta) {
        const CKeyID* id = boost::get<CKeyID>(&entry.first);
        if (!id) continue;
        if (!wallet.HaveKey(*id)) {
            nNamedMissing++;
        } else if (!chain.idMasterKey.IsNull() && entry.second.idHDMaster == chain.idMasterKey &&
                   entry.second.strHDPath != "m") {
            nHDHeld++;
        }
    }
    const unsigned int nHDMissing = chain.nNextChildIndex > nHDHeld ? chain.nNextChildIndex - nHDHeld : 0;
    return std::max(nNamedMissing, nHDMissing);
}

// The order positions given out that no transaction or accounting entry of
// the wallet holds: what a partial salvage lost of them.
static int64_t CountMissingOrderPositions(CWallet& wallet)
{
    std::list<CAccountingEntry> entries;
    try {
        CWalletDB(wallet.strWalletFileName).ListAccountCreditDebit("*", entries);
    } catch (const std::runtime_error&) {
    }
    LOCK(wallet.cs_wallet);
    const int64_t nHeld = static_cast<int64_t>(wallet.mapWallet.size() + entries.size());
    return std::max<int64_t>(0, wallet.nNextOrderPos - nHeld);
}

// What a failed salvage leaves for the user, for its error message.
static std::string KeptCopyNote()
{
    const std::string strCopy = CWalletDB::LastRecoveryCopy();
    if (strCopy.empty()) return " " + _("No copy of it could be kept, so it was left as it is.");
    std::string strNote;
    if (CWalletDB::LastRecoveryLacksMasterKey()) {
        strNote = " " + _("The wallet is encrypted, but its salvage found no master key: its keys could not be "
                          "unlocked, so the file was left as it is. Restore it from a backup.");
    }
    strNote += " " + strprintf(_("The file as it was before the salvage is kept as %s in %s."), strCopy, GetDataDir());
    const std::string strEarlier = CWalletDB::LastRecoveryEarlierCopy();
    if (!strEarlier.empty()) {
        strNote += " " + strprintf(_("The file as an earlier start found it, before that start was interrupted, is "
                                     "kept as %s."),
                                   strEarlier);
    }
    return strNote;
}

// What the first unlock of a salvaged encrypted wallet still does.
static std::string SalvagedKeysNote(const CWallet& wallet)
{
    if (!wallet.IsSalvaged()) return std::string();
    std::string strNote = " " + _("Its encrypted keys are checked at the first unlock: those that do not decrypt "
                                  "to their public keys are dropped, and their number is shown then.");
    const size_t nPlain = wallet.PendingPlainKeyCount();
    if (nPlain > 0) {
        strNote += " " + strprintf(_("%u of its keys, of an encryption the damage interrupted, are kept in the clear "
                                     "and are encrypted at the first unlock."),
                                   nPlain);
    }
    return strNote;
}

bool CWallet::Verify()
{
    if (GetBoolArg("-disablewallet", DEFAULT_DISABLE_WALLET)) return true;

    LogPrintf("Using BerkeleyDB version %s\n", DbEnv::version(0, 0, 0));
    const std::string walletFile = GetArg("-wallet", DEFAULT_WALLET_DAT);
    LogPrintf("Using wallet %s\n", walletFile);

    uiInterface.InitMessage(_("Verifying wallet..."));

    // A plain file name only: the environment's logs and the file must share
    // the data directory.
    const fs::path walletPath(walletFile);
    if (walletFile.empty() || walletPath.string() != (walletPath.stem().string() + walletPath.extension().string()) ||
        walletPath.filename_is_dot() || walletPath.filename_is_dot_dot()) {
        return InitError(strprintf(_("Wallet %s resides outside data directory %s"), walletFile, GetDataDir()));
    }

    // A file this user may not read and write is not damage: named with the
    // reason, before the check would take it for a corrupt one and salvage.
    {
        const fs::path path = GetDataDir() / walletFile;
        boost::system::error_code ec;
        if (fs::exists(path, ec)) {
            FILE* file = std::fopen(path.string().c_str(), "r+b");
            const int err = errno;
            if (file) {
                std::fclose(file);
            } else if (err == EACCES || err == EPERM || err == EROFS) {
                return InitError(strprintf(_("Cannot open %s: %s. %s must be able to read and write its files there: "
                                             "check the owner and permissions of the file and its folder."),
                                           path.string(), std::strerror(err), _("Vestralon Core")));
            }
        }
    }

    // Unfinished copies of the wallet file, unencrypted keys and all, that
    // a kill left behind: before anything makes a new one.
    RemoveInterruptedCopies(GetDataDir(), walletFile);

    if (!bitdb.IsOpen()) {
        // A salvage keeps the file as this start found it: the copy is
        // taken before anything, the environment's recovery over its log
        // among them, opens it. Without it (a full disk) a salvage copies
        // the file as it is then.
        CWalletDB::KeepFileAsFound(GetDataDir(), walletFile);
        // Before recovery runs: pages a loss of power left unwritten at the
        // end of the file would stop it from redoing them from the log.
        TrimUnwrittenTail(GetDataDir() / walletFile);
    }

    if (!bitdb.Open(GetDataDir())) {
        // Old or damaged logs: move them aside and try once more.
        const fs::path pathDatabase = GetDataDir() / "database";
        const fs::path pathDatabaseBak = GetDataDir() / strprintf("database.%d.bak", GetTime());
        try {
            fs::rename(pathDatabase, pathDatabaseBak);
            LogPrintf("Moved old %s to %s. Retrying.\n", pathDatabase.string(), pathDatabaseBak.string());
        } catch (const fs::filesystem_error&) {
            // failure is ok (well, not really, but it's not worse than what we started with)
        }
        if (!bitdb.Open(GetDataDir())) {
            return InitError(strprintf(_("Error initializing wallet database environment %s!"), GetDataDir()));
        }
    }

    if (GetBoolArg("-salvagewallet", false)) {
        if (!CWalletDB::Recover(bitdb, walletFile, true)) {
            return InitError(strprintf(_("%s corrupt, salvage failed"), walletFile) + KeptCopyNote());
        }
    }

    {
        // A rewrite a crash cut short may have left the file under another
        // name: it is put back before the check looks for it.
        LOCK(bitdb.cs_env);
        if (!bitdb.mapFileUseCount.count(walletFile)) bitdb.FinishInterruptedRewrite(walletFile);
    }
    if (fs::exists(GetDataDir() / walletFile)) {
        const CDBEnv::DbVerifyResult r = bitdb.Verify(walletFile, CWalletDB::Recover);
        if (r == CDBEnv::DBVERIFY_RECOVERED) {
            InitWarning(strprintf(_("Warning: Wallet file corrupt, data salvaged! Original %s saved as %s in %s; if "
                                    "your balance or transactions are incorrect you should restore from a backup."),
                                  walletFile, CWalletDB::LastRecoveryCopy(), GetDataDir()));
        }
        if (r == CDBEnv::DBVERIFY_RECOVER_FAILED) {
            return InitError(strprintf(_("%s corrupt, salvage failed"), walletFile) + KeptCopyNote());
        }
    }
    // The file passed: the copies taken before it was opened have served.
    // A start that stops above keeps them for the next one.
    if (!bitdb.IsMockEnv()) CWalletDB::RemoveFoundCopies(GetDataDir(), walletFile);
    return true;
}

bool CWallet::InitLoadWallet()
{
    if (GetBoolArg("-disablewallet", DEFAULT_DISABLE_WALLET)) {
        pwalletMain = nullptr;
        LogPrintf("Wallet disabled!\n");
        return true;
    }
    const std::string walletFile = GetArg("-wallet", DEFAULT_WALLET_DAT);
    CWallet* const pwallet = CreateWalletFromFile(walletFile);
    if (!pwallet) return false;
    pwalletMain = pwallet;
    // The copies kept while the file was recovered have served once it has
    // loaded and is on the disk on its own.
    if (!bitdb.IsMockEnv()) bitdb.RemoveRecoveryCopies(walletFile);
    return true;
}

void CWallet::CompletePendingRewriteOrWarn(const std::string& strFile)
{
    if (CWalletDB::CompletePendingRewrite(strFile)) return;
    InitWarning(strprintf(_("Warning: %s could not be rewritten. Copies of its keys from before its encryption or "
                            "its last passphrase change may remain in %s."),
                          strFile, GetDataDir()));
}

bool CWallet::RewriteWithoutKeyPool()
{
    if (!CDB::Rewrite(strWalletFileName, "\x04pool")) return false;
    LOCK(cs_wallet);
    setKeyPool.clear();
    return true;
}

bool CWallet::ReplaceLostHDSeed(std::string& strWarning)
{
    // A salvage can keep the HD chain and lose its master key, from which
    // no key can be derived any more: a new seed serves from here on. A
    // locked wallet waits for its unlock.
    if (!IsHDEnabled() || IsWalletLocked()) return false;
    CKeyID idMaster;
    {
        LOCK(cs_wallet);
        idMaster = hdChainState.idMasterKey;
    }
    if (HaveKey(idMaster)) return false;
    LogPrintf("LoadWallet: the HD master key %s is not in %s; a new one is made\n", idMaster.ToString(),
              strWalletFileName);
    SetHDMasterKey(GenerateNewHDMasterKey());
    strWarning = strprintf(_("Warning: the HD seed of %s was lost with a damaged part of the file; a new one was "
                             "made for the keys from now on. Make a new backup of the wallet."),
                           strWalletFileName);
    return true;
}

WalletDBResult CWallet::LoadWallet(bool& fFirstRunRet)
{
    if (!fHasFile) return WALLETDB_LOAD_OK;
    fFirstRunRet = false;
    CompletePendingRewriteOrWarn(strWalletFileName);
    WalletDBResult nLoadWalletRet;
    {
        // The transactions read are indexed against the block index.
        LOCK2(cs_main, cs_wallet);
        nLoadWalletRet = CWalletDB(strWalletFileName, "cr+").LoadWallet(this);
    }
    if (nLoadWalletRet == WALLETDB_NEED_REWRITE) {
        // The pool is not refilled here: the wallet may be locked. The next
        // operation that needs a key tops it up.
        RewriteWithoutKeyPool();
    }
    if (nLoadWalletRet != WALLETDB_LOAD_OK && nLoadWalletRet != WALLETDB_NONCRITICAL_ERROR) return nLoadWalletRet;
    std::string strSeedWarning;
    const bool fNewSeed = ReplaceLostHDSeed(strSeedWarning);
    if (fNewSeed) InitWarning(strSeedWarning);
    // Only a pool of keys the wallet holds: what a salvage left of it.
    if ((DropPoolEntriesWithoutKey() > 0 || fNewSeed) && !IsWalletLocked()) TopUpKeyPool();
    if (nLoadWalletRet != WALLETDB_LOAD_OK) return nLoadWalletRet;
    fFirstRunRet = !pubkeyDefault.IsValid();
    uiInterface.WalletLoaded(this);
    return WALLETDB_LOAD_OK;
}

// The loader's share of an error: shown, and null for the caller.
static CWallet* LoadFailed(CWallet* pwallet, const std::string& strError)
{
    delete pwallet;
    InitError(strError);
    return nullptr;
}

// The block the catch-up rescan starts from, or null with an empty chain.
// The whole chain (from the oldest key's time) also when -zapwallettxes
// was cut off before its rescan was on the disk.
static const CBlockIndex* RescanStart(const std::string& walletFile, bool fPendingRescan)
{
    if (fPendingRescan || GetBoolArg("-rescan", false)) return chainActive.Genesis();
    CWalletDB walletdb(walletFile);
    CBlockLocator locator;
    if (walletdb.ReadBestBlock(locator)) return FindForkInGlobalIndex(chainActive, locator);
    return chainActive.Genesis();
}

CWallet* CWallet::CreateWalletFromFile(const std::string walletFile)
{
    // Zapped transactions, kept so that their metadata can come back after
    // the rescan finds them again.
    std::vector<CWalletTx> vWtx;

    if (GetBoolArg("-zapwallettxes", false)) {
        uiInterface.InitMessage(_("Zapping all transactions from wallet..."));
        // Whatever step a kill ends, the start after it rescans the chain
        // and finds the erased transactions again.
        if (!WriteFileDurably(GetDataDir() / PendingRescanNoteName(walletFile), "zapwallettxes\n")) {
            InitError(strprintf(_("Error: cannot write %s in %s; no transaction was removed from %s."),
                                PendingRescanNoteName(walletFile), GetDataDir(), walletFile));
            return nullptr;
        }
        WalletCrashPoint("zap-noted");
        std::unique_ptr<CWallet> tempWallet(new CWallet(walletFile));
        const WalletDBResult nZapWalletRet = tempWallet->ZapWalletTx(vWtx);
        if (nZapWalletRet != WALLETDB_LOAD_OK) {
            InitError(strprintf(_("Error loading %s: Wallet corrupted"), walletFile));
            return nullptr;
        }
        WalletCrashPoint("zap-erased");
    }
    std::string strNote;
    const bool fPendingRescan = ReadNote(PendingRescanNoteName(walletFile), strNote);

    uiInterface.InitMessage(_("Loading wallet..."));
    const int64_t nStart = GetTimeMillis();
    bool fFirstRun = true;
    CWallet* walletInstance = new CWallet(walletFile);
    const WalletDBResult nLoadWalletRet = walletInstance->LoadWallet(fFirstRun);
    if (nLoadWalletRet != WALLETDB_LOAD_OK) {
        if (nLoadWalletRet == WALLETDB_CORRUPT) {
            return LoadFailed(walletInstance, strprintf(_("Error loading %s: Wallet corrupted"), walletFile));
        } else if (nLoadWalletRet == WALLETDB_NONCRITICAL_ERROR) {
            InitWarning(strprintf(_("Error reading %s! All keys read correctly, but transaction data or address "
                                    "book entries might be missing or incorrect."),
                                  walletFile));
        } else if (nLoadWalletRet == WALLETDB_TOO_NEW) {
            return LoadFailed(walletInstance, strprintf(_("Error loading %s: Wallet requires newer version of %s"),
                                                        walletFile, _("Vestralon Core")));
        } else if (nLoadWalletRet == WALLETDB_NEED_REWRITE) {
            return LoadFailed(walletInstance,
                              strprintf(_("Wallet needed to be rewritten: restart %s to complete"), _("Vestralon Core")));
        } else {
            return LoadFailed(walletInstance, strprintf(_("Error loading %s"), walletFile));
        }
    }

    // What a partial salvage lost, counted before the rescan finds some of
    // the transactions again.
    std::string strSalvageBackup;
    unsigned int nLostKeys = 0;
    const bool fPartlySalvaged = ReadNote(PartialSalvageMarkerName(walletFile), strSalvageBackup, &nLostKeys);
    int64_t nLostTx = 0;
    size_t nTxBeforeRescan = 0;
    if (fPartlySalvaged) {
        nLostKeys = std::max(nLostKeys, CountLostKeys(*walletInstance));
        nLostTx = CountMissingOrderPositions(*walletInstance);
        LOCK(walletInstance->cs_wallet);
        nTxBeforeRescan = walletInstance->mapWallet.size();
    }

    if (GetBoolArg("-upgradewallet", fFirstRun)) {
        int nMaxVersion = static_cast<int>(GetArg("-upgradewallet", (int64_t)0));
        if (nMaxVersion == 0) {
            LogPrintf("Performing wallet upgrade to %i\n", WALLETFEATURE_LATEST);
            nMaxVersion = CLIENT_VERSION;
            walletInstance->SetMinVersion(WALLETFEATURE_LATEST);
        } else {
            LogPrintf("Allowing wallet upgrade up to %i\n", nMaxVersion);
        }
        int nFeature;
        {
            LOCK(walletInstance->cs_wallet);
            nFeature = walletInstance->nFeatureVersion;
        }
        if (nMaxVersion < nFeature) return LoadFailed(walletInstance, _("Cannot downgrade wallet"));
        walletInstance->SetMaxVersion(nMaxVersion);
    }

    // A wallet that holds keys is not new, whatever a salvage lost of it
    // (its default key, its HD chain): it gets no new master key, and a
    // locked one could not store it.
    bool fHoldsKeys;
    {
        LOCK(walletInstance->cs_wallet);
        std::set<CKeyID> setKeys;
        walletInstance->GetKeys(setKeys);
        fHoldsKeys = !setKeys.empty() || walletInstance->IsEncrypted();
    }
    if (fFirstRun) {
        if (GetBoolArg("-usehd", DEFAULT_USE_HD_WALLET) && !walletInstance->IsHDEnabled() && !fHoldsKeys) {
            const CPubKey masterPubKey = walletInstance->GenerateNewHDMasterKey();
            if (!walletInstance->SetHDMasterKey(masterPubKey)) {
                delete walletInstance;
                throw std::runtime_error(std::string(__func__) + ": Storing master key failed");
            }
        }
        CPubKey newDefaultKey;
        if (walletInstance->GetKeyFromPool(newDefaultKey)) {
            walletInstance->SetDefaultKey(newDefaultKey);
            if (!walletInstance->SetAddressBook(walletInstance->pubkeyDefault.GetID(), "", "receive")) {
                return LoadFailed(walletInstance, _("Cannot write default address") + "\n");
            }
        }
        // A salvage can lose the default key of a wallet that is not new:
        // its transactions are looked for in the chain all the same.
        if (!fPartlySalvaged) walletInstance->SetBestChain(chainActive.GetLocator());
    } else if (IsArgSet("-usehd")) {
        const bool useHD = GetBoolArg("-usehd", DEFAULT_USE_HD_WALLET);
        if (walletInstance->IsHDEnabled() && !useHD) {
            return LoadFailed(walletInstance,
                              strprintf(_("Error loading %s: You can't disable HD on a already existing HD wallet"),
                                        walletFile));
        }
        if (!walletInstance->IsHDEnabled() && useHD) {
            return LoadFailed(walletInstance,
                              strprintf(_("Error loading %s: You can't enable HD on a already existing non-HD wallet"),
                                        walletFile));
        }
    }

    LogPrintf(" wallet      %15dms\n", GetTimeMillis() - nStart);

    RegisterValidationInterface(walletInstance);

    WalletCrashPoint("wallet-loaded");
    const CBlockIndex* pindexRescan = RescanStart(walletFile, fPendingRescan);
    if (chainActive.Tip() && chainActive.Tip() != pindexRescan) {
        // On a pruned node the blocks since the wallet's last sync must all
        // still be on disk.
        if (fPruneMode) {
            const CBlockIndex* block = chainActive.Tip();
            while (block && block->pprev && (block->pprev->nStatus & BLOCK_HAVE_DATA) && block->pprev->nTx > 0 &&
                   pindexRescan != block) {
                block = block->pprev;
            }
            if (pindexRescan != block) {
                UnregisterValidationInterface(walletInstance);
                return LoadFailed(walletInstance,
                                  _("Prune: last wallet synchronisation goes beyond pruned data. You need to -reindex "
                                    "(download the whole blockchain again in case of pruned node)"));
            }
        }

        uiInterface.InitMessage(_("Rescanning..."));
        const int nStartHeight = pindexRescan ? pindexRescan->nHeight : 0;
        LogPrintf("Rescanning last %i blocks (from block %i)...\n", chainActive.Height() - nStartHeight,
                  nStartHeight);
        const int64_t nRescanStart = GetTimeMillis();
        walletInstance->ScanForWalletTransactions(pindexRescan, true);
        LogPrintf(" rescan      %15dms\n", GetTimeMillis() - nRescanStart);
        walletInstance->SetBestChain(chainActive.GetLocator());
        CWalletDB::IncrementUpdateCounter();
        WalletCrashPoint("rescan-done");

        // Restore the metadata of the zapped transactions the rescan found.
        if (GetBoolArg("-zapwallettxes", false) && GetArg("-zapwallettxes", "1") != "2") {
            CWalletDB walletdb(walletFile);
            LOCK(walletInstance->cs_wallet);
            for (const CWalletTx& wtxOld : vWtx) {
                const uint256 hash = wtxOld.GetHash();
                auto mi = walletInstance->mapWallet.find(hash);
                if (mi == walletInstance->mapWallet.end()) continue;
                CWalletTx* copyTo = &mi->second;
                copyTo->mapValue = wtxOld.mapValue;
                copyTo->vOrderEntries = wtxOld.vOrderEntries;
                copyTo->nReceivedTime = wtxOld.nReceivedTime;
                copyTo->nSmartTime = wtxOld.nSmartTime;
                copyTo->fSentByMe = wtxOld.fSentByMe;
                copyTo->strSendingAccount = wtxOld.strSendingAccount;
                copyTo->nOrderPosition = wtxOld.nOrderPosition;
                if (!walletdb.WriteTx(*copyTo)) {
                    LogPrintf("%s: restoring the metadata of %s failed to write\n", __func__, hash.ToString());
                }
            }
        }
    }
    if (fPendingRescan) {
        // The rescan's records go to the disk before the note that asks
        // for it: a write handle checkpoints when it closes.
        { CWalletDB walletdb(walletFile); }
        WalletCrashPoint("rescan-flushed");
        RemoveNote(PendingRescanNoteName(walletFile));
    }

    walletInstance->SetBroadcastTransactions(GetBoolArg("-walletbroadcast", DEFAULT_WALLETBROADCAST));

    if (fPartlySalvaged) {
        {
            LOCK(walletInstance->cs_wallet);
            const int64_t nFound = static_cast<int64_t>(walletInstance->mapWallet.size() - nTxBeforeRescan);
            nLostTx = std::max<int64_t>(0, nLostTx - nFound);
        }
        LogPrintf("%s was partly salvaged: at least %u keys and %d transactions are missing; the damaged original "
                  "is kept as %s\n",
                  walletFile, nLostKeys, nLostTx, strSalvageBackup);
        InitWarning(strprintf(_("Warning: Wallet file %s was only partly salvaged; the damaged original is kept as %s "
                                "in %s. At least %u keys and %d transactions of the wallet are missing. If your "
                                "balance or transactions are incorrect you should restore from a backup."),
                              walletFile, strSalvageBackup, GetDataDir(), nLostKeys, nLostTx) +
                    SalvagedKeysNote(*walletInstance));
        boost::system::error_code ec;
        fs::remove(GetDataDir() / PartialSalvageMarkerName(walletFile), ec);
    }

    std::string strUnloggedCopy;
    if (ReadNote(UnloggedNoteName(walletFile), strUnloggedCopy)) {
        const std::string strWarning =
            strprintf(_("Warning: %s was newer than its database log (its log files were removed, cut short or come "
                        "from another run), so it was loaded without them: changes made to the wallet just before "
                        "the last stop may be missing. The file as it was found is kept as %s in %s. If your "
                        "balance or transactions are incorrect you should restore from a backup."),
                      walletFile, strUnloggedCopy, GetDataDir());
        LogPrintf("%s\n", strWarning);
        InitWarning(strWarning);
        {
            LOCK(walletInstance->cs_wallet);
            walletInstance->vLoadWarnings.push_back(strWarning);
        }
        RemoveNote(UnloggedNoteName(walletFile));
    }

    {
        LOCK(walletInstance->cs_wallet);
        LogPrintf("setKeyPool.size() = %u\n", walletInstance->setKeyPool.size());
        LogPrintf("mapWallet.size() = %u\n", walletInstance->mapWallet.size());
        LogPrintf("mapAddressBook.size() = %u\n", walletInstance->mapAddressBook.size());
    }
    return walletInstance;
}

void CWallet::postInitProcess(boost::thread_group& threadGroup)
{
    if (!CWallet::fFlushThreadRunning.exchange(true)) {
        const std::string strFile = strWalletFileName;
        threadGroup.create_thread([strFile]() { TraceThread("wallet", [strFile]() { ThreadFlushWalletDB(strFile); }); });
    }
}

// 100 ms apart.
static const int BACKUP_WAIT_TRIES = 300;

bool CWallet::BackupWallet(const std::string& strDest)
{
    if (!fHasFile) return false;
    // The caller usually holds cs_main and cs_wallet, so the wait for the
    // file's handles to close is bounded: 30 seconds, then the backup fails.
    for (int nTry = 0; nTry < BACKUP_WAIT_TRIES; ++nTry) {
        {
            LOCK(bitdb.cs_env);
            if (!bitdb.mapFileUseCount.count(strWalletFileName) || bitdb.mapFileUseCount[strWalletFileName] == 0) {
                // Make the file self-contained before copying it.
                bitdb.CloseDb(strWalletFileName);
                bitdb.CheckpointLSN(strWalletFileName);
                bitdb.mapFileUseCount.erase(strWalletFileName);

                const fs::path pathSrc = GetDataDir() / strWalletFileName;
                fs::path pathDest(strDest);
                boost::system::error_code ec;
                if (fs::is_directory(pathDest, ec)) pathDest /= strWalletFileName;

                // Copying onto the wallet file itself would first truncate it.
                if (fs::exists(pathDest, ec) && fs::equivalent(pathSrc, pathDest, ec)) {
                    LogPrintf("error copying %s to %s - %s\n", strWalletFileName, pathDest.string(),
                              "the destination is the wallet file itself");
                    return false;
                }
                // The copy is written beside the destination and renamed
                // over it once it is on the disk, so that a loss of power
                // leaves the old backup or the new one, never a torn one,
                // and a backup reported as made is there after it.
                try {
                    CopyFileDurably(pathSrc, pathDest);
                    LogPrintf("copied %s to %s\n", strWalletFileName, pathDest.string());
                    return true;
                } catch (const fs::filesystem_error& e) {
                    LogPrintf("error copying %s to %s - %s\n", strWalletFileName, pathDest.string(), e.what());
                    return false;
                }
            }
        }
        MilliSleep(100);
    }
    LogPrintf("error copying %s to %s - %s\n", strWalletFileName, strDest, "the wallet file stayed in use");
    return false;
}
