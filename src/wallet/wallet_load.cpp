// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Loading the wallet file into the wallet object in one cursor pass, the
// classification of the result, and collecting and zapping transaction
// records.

#include <wallet/walletdb.h>

#include <common/base58.h>
#include <consensus/validationstate.h>
#include <node/tx_verify.h>
#include <util/args.h>
#include <util/hash.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/threadinterrupt.h>
#include <wallet/wallet.h>

#include <boost/thread/exceptions.hpp>

#include <algorithm>

// Reads the wallet database into a CWallet in one cursor pass and judges how healthy the file is.
// LoadWallet checks the minimum version, then ForEachRecord hands each raw key/value pair to
// ReadKeyValue, which dispatches on the type string and leaves counts and flags in a
// CWalletScanState. Those flags decide the writes, which start only once the pass has ended
// without errors. FindWalletTx uses the same pass to gather transactions, which ZapWalletTx and
// ZapSelectTx then erase. The types tested here are the ones whose failure makes a load corrupt
// rather than noncritical.
bool IsKeyType(const std::string& strType)
{
    return strType == "key" || strType == "wkey" || strType == "mkey" || strType == "ckey";
}

// The old-layout upgrade of a "tx" record whose receive-time flag carries a
// version marker; the message goes to strErr, the record still loads.
static void UpgradeOldTx(CWalletTx& wtx, const uint256& hash, CDataStream& ssValue, CWalletScanState& wss,
                         std::string& strErr)
{
    // Both bounds are inclusive: 31404 and 31703 are upgraded, while 31403 and 31704 leave the
    // record untouched.
    if (wtx.fReceivedTimeIsTxTime < 31404 || wtx.fReceivedTimeIsTxTime > 31703) return;
    if (ssValue.empty()) {
        strErr = strprintf("LoadWallet() repairing tx ver=%d %s", wtx.fReceivedTimeIsTxTime, hash.ToString());
        wtx.fReceivedTimeIsTxTime = 0;
    } else {
        char fTmp;
        char fUnused;
        std::string strFrom;
        // These fields trail the transaction in the same stream, so they can be read only after
        // wtx itself. If the stream ends early the exception reaches ReadKeyValue, which rejects
        // the record before it is loaded.
        ssValue >> fTmp >> fUnused >> strFrom;
        // Formatted before the assignments below, because the message reports the old marker that
        // they overwrite.
        strErr = strprintf("LoadWallet() upgrading tx ver=%d %d '%s' %s", wtx.fReceivedTimeIsTxTime, fTmp, strFrom,
                           hash.ToString());
        wtx.strSendingAccount = strFrom;
        wtx.fReceivedTimeIsTxTime = fTmp;
    }
    // Only the id is queued here. LoadWallet writes the repaired record back after the cursor is
    // closed, and only if the load had no errors.
    wss.vUpgradeTxIds.push_back(hash);
}

// Decodes a "key" or "wkey" record and adds the key to the key store. Returning false makes
// LoadWallet report the file as corrupt, since both are key types. Stream errors other than a
// missing check hash are left to the catch in ReadKeyValue.
static bool ReadKey(CWallet* pwallet, const std::string& strType, CDataStream& ssKey, CDataStream& ssValue,
                    CWalletScanState& wss, std::string& strErr)
{
    CPubKey vchPubKey;
    ssKey >> vchPubKey;
    if (!vchPubKey.IsValid()) {
        strErr = "Error reading wallet database: CPubKey corrupt";
        return false;
    }
    CKey key;
    CPrivKey pkey;
    uint256 hash;
    if (strType == "key") {
        wss.nKeys++;
        ssValue >> pkey;
    } else {
        CWalletKey wkey;
        ssValue >> wkey;
        pkey = wkey.vchPrivKey;
    }
    // The check hash is optional: older files end after the private key.
    try {
        ssValue >> hash;
    } catch (const std::exception&) {
        hash.SetNull();
    }
    // Stays false when the record has no check hash, so key.Load is not told to skip its own check
    // of the pair. A matching hash over public and private key stands in for that check.
    bool fSkipCheck = false;
    if (!hash.IsNull()) {
        std::vector<unsigned char> vchKey;
        // The full size is reserved up front so the inserts never reallocate. A reallocation would
        // leave private key bytes in freed memory that memory_cleanse below does not reach.
        vchKey.reserve(vchPubKey.size() + pkey.size());
        vchKey.insert(vchKey.end(), vchPubKey.begin(), vchPubKey.end());
        vchKey.insert(vchKey.end(), pkey.begin(), pkey.end());
        const bool fMatch = Hash(vchKey.begin(), vchKey.end()) == hash;
        // Wiped before the result is looked at, so the mismatch return leaves no copy in this
        // buffer either.
        memory_cleanse(vchKey.data(), vchKey.size());
        if (!fMatch) {
            strErr = "Error reading wallet database: CPubKey/CPrivKey corrupt";
            return false;
        }
        fSkipCheck = true;
    }
    if (!key.Load(pkey, vchPubKey, fSkipCheck)) {
        strErr = "Error reading wallet database: CPrivKey corrupt";
        return false;
    }
    if (pwallet->IsEncrypted()) {
        // A plain key after the encrypted ones: refused at the end of the
        // load unless the file is a salvaged one.
        pwallet->LoadPendingPlainKey(key);
        return true;
    }
    // The qualified call goes straight to the key store and bypasses any override in CWallet.
    if (!pwallet->CCryptoKeyStore::AddKeyPubKey(key, vchPubKey)) {
        strErr = "Error reading wallet database: LoadKey failed";
        return false;
    }
    return true;
}

// Decodes one record by its type string. strType is an output even on failure, because LoadWallet
// needs it to tell a damaged key from a lesser loss. Unknown types are ignored and count as
// success. strErr may be filled while the result is true, as with an upgraded transaction.
bool ReadKeyValue(CWallet* pwallet, CDataStream& ssKey, CDataStream& ssValue, CWalletScanState& wss,
                  std::string& strType, std::string& strErr)
{
    try {
        ssKey >> strType;
        if (strType == "name" || strType == "purpose") {
            std::string strAddress;
            ssKey >> strAddress;
            // Indexing creates the address book entry when it is absent, so "name" and "purpose"
            // records for one address fill the same entry in whichever order they arrive.
            std::string& field = strType == "name"
                                     ? pwallet->mapAddressBook[CKorvaneAddress(strAddress).Get()].name
                                     : pwallet->mapAddressBook[CKorvaneAddress(strAddress).Get()].purpose;
            ssValue >> field;
        } else if (strType == "tx") {
            uint256 hash;
            ssKey >> hash;
            CWalletTx wtx;
            ssValue >> wtx;
            CValidationState state;
            // The transaction must pass its checks and hash to the id it is stored under. A
            // failure leaves strErr empty, so LoadWallet logs nothing for it but requests a
            // rescan.
            if (!(CheckTransaction(*wtx.tx, state) && wtx.GetHash() == hash && state.IsValid())) return false;
            // Must run before LoadToWallet, so that the wallet receives the repaired fields.
            UpgradeOldTx(wtx, hash, ssValue, wss, strErr);
            // A position of -1 means the item was never ordered; one such item makes LoadWallet
            // renumber the history.
            if (wtx.nOrderPosition == -1) wss.fAnyUnordered = true;
            pwallet->LoadToWallet(wtx);
        } else if (strType == "acentry") {
            std::string strAccount;
            ssKey >> strAccount;
            uint64_t nNumber;
            ssKey >> nNumber;
            // Keeps the highest number seen: records 3, 7 and 5 leave it at 7.
            if (nNumber > nAccountingEntryNumber) nAccountingEntryNumber = nNumber;
            // The entry is decoded only to look for a missing position and is then dropped.
            // LoadWallet reads the entries again through ListAccountCreditDebit.
            if (!wss.fAnyUnordered) {
                CAccountingEntry acentry;
                ssValue >> acentry;
                if (acentry.nOrderPosition == -1) wss.fAnyUnordered = true;
            }
        } else if (strType == "watchs") {
            // Counted whatever the value says; only a stored '1' makes the script watched.
            wss.nWatchKeys++;
            CScript script;
            ssKey >> script;
            char fYes;
            ssValue >> fYes;
            if (fYes == '1') pwallet->LoadWatchOnly(script);
        } else if (strType == "key" || strType == "wkey") {
            return ReadKey(pwallet, strType, ssKey, ssValue, wss, strErr);
        } else if (strType == "mkey") {
            unsigned int nID;
            ssKey >> nID;
            CMasterKey kMasterKey;
            ssValue >> kMasterKey;
            // A second record with the same id is refused rather than allowed to replace the first
            // master key. As "mkey" is a key type, the load ends as corrupt.
            if (pwallet->mapMasterKeyRecords.count(nID) != 0) {
                strErr = strprintf("Error reading wallet database: duplicate CMasterKey id %u", nID);
                return false;
            }
            pwallet->mapMasterKeyRecords[nID] = kMasterKey;
            // Tracks the maximum, so ids 1, 4 and 2 leave 4 as the last id.
            if (pwallet->nLastMasterKeyId < nID) pwallet->nLastMasterKeyId = nID;
        } else if (strType == "ckey") {
            CPubKey vchPubKey;
            ssKey >> vchPubKey;
            if (!vchPubKey.IsValid()) {
                strErr = "Error reading wallet database: CPubKey corrupt";
                return false;
            }
            std::vector<unsigned char> vchPrivKey;
            ssValue >> vchPrivKey;
            wss.nCryptedKeys++;
            if (!pwallet->LoadCryptedKey(vchPubKey, vchPrivKey)) {
                strErr = "Error reading wallet database: LoadCryptedKey failed";
                return false;
            }
            // Set only after a key has loaded; LoadWallet combines it with the file version to ask
            // for a rewrite.
            wss.fIsEncrypted = true;
        } else if (strType == "keymeta" || strType == "watchmeta") {
            // Both metadata kinds share one map type: the id comes from the public key for
            // "keymeta" and from the script for "watchmeta".
            CTxDestination keyID;
            if (strType == "keymeta") {
                CPubKey vchPubKey;
                ssKey >> vchPubKey;
                keyID = vchPubKey.GetID();
            } else {
                CScript script;
                ssKey >> script;
                keyID = CScriptID(script);
            }
            CKeyMetadata keyMeta;
            ssValue >> keyMeta;
            wss.nKeyMeta++;
            pwallet->LoadKeyMetadata(keyID, keyMeta);
        } else if (strType == "defaultkey") {
            ssValue >> pwallet->pubkeyDefault;
        } else if (strType == "pool") {
            int64_t nIndex;
            ssKey >> nIndex;
            CKeyPool keypool;
            ssValue >> keypool;
            pwallet->LoadKeyPool(nIndex, keypool);
        } else if (strType == "version") {
            ssValue >> wss.nFileVersion;
            // A stored 10300 is treated as 300, so the log line and the version comparisons in
            // LoadWallet see 300.
            if (wss.nFileVersion == 10300) wss.nFileVersion = 300;
        } else if (strType == "cscript") {
            uint160 hash;
            ssKey >> hash;
            CScript script;
            ssValue >> script;
            if (!pwallet->LoadCScript(script)) {
                strErr = "Error reading wallet database: LoadCScript failed";
                return false;
            }
        } else if (strType == "orderposnext") {
            ssValue >> pwallet->nNextOrderPos;
        } else if (strType == "destdata") {
            std::string strAddress, strKey, strValue;
            ssKey >> strAddress;
            ssKey >> strKey;
            ssValue >> strValue;
            if (!pwallet->LoadDestData(CKorvaneAddress(strAddress).Get(), strKey, strValue)) {
                strErr = "Error reading wallet database: LoadDestData failed";
                return false;
            }
        } else if (strType == SALVAGED_RECORD) {
            pwallet->LoadSalvagedMark();
        } else if (strType == "hdchain") {
            CHDChain chain;
            ssValue >> chain;
            if (!pwallet->SetHDChain(chain, true)) {
                strErr = "Error reading wallet database: SetHDChain failed";
                return false;
            }
        }
    } catch (const std::exception&) {
        // Malformed data fails this record only, and the scan goes on. boost::thread_interrupted
        // does not derive from std::exception, so an interruption passes through to ForEachRecord.
        return false;
    }
    return true;
}

void CWallet::LoadKeyPool(int64_t nIndex, const CKeyPool& keypool)
{
    setKeyPool.insert(nIndex);
    // A pool key's birth is its pool time until its "keymeta" record (read
    // later in key order) says otherwise.
    const CKeyID keyid = keypool.vchPubKey.GetID();
    if (mapKeyMeta.count(keyid) == 0) mapKeyMeta[keyid] = CKeyMetadata(keypool.nPoolTime);
}

// "minversion": WALLETDB_TOO_NEW above the client version, else the
// wallet's feature version. Caller holds cs_wallet.
static bool ApplyMinVersion(CWallet* pwallet, bool fFound, int nMinVersion)
{
    if (fFound) {
        // Refuses before either field changes. Without a stored record both fields also keep their
        // values.
        if (nMinVersion > CLIENT_VERSION) return false;
        pwallet->nFeatureVersion = nMinVersion;
        // The maximum is only ever raised: with a maximum of 60000, a stored 10500 sets the
        // feature version to 10500 and leaves the maximum at 60000.
        pwallet->nMaxFeatureVersion = std::max(pwallet->nMaxFeatureVersion, nMinVersion);
    }
    return true;
}

// One cursor pass over every record: fn(ssKey, ssValue) per record. Returns
// WALLETDB_CORRUPT (logged) when the cursor cannot be made or a read fails.
template <typename F>
static WalletDBResult ForEachRecord(CWalletDB& db, F fn)
{
    Dbc* pcursor = db.OpenCursor();
    if (!pcursor) {
        LogPrintStr("Error getting wallet database cursor\n");
        return WALLETDB_CORRUPT;
    }
    try {
        while (true) {
            // Fresh streams for each record, so bytes left over from a partly decoded one cannot
            // run into the next.
            CDataStream ssKey(WALLET_SER_TYPE, WALLET_SER_VERSION);
            CDataStream ssValue(WALLET_SER_TYPE, WALLET_SER_VERSION);
            const int ret = db.ReadAtCursor(pcursor, ssKey, ssValue);
            if (ret == DB_NOTFOUND) break;
            if (ret != 0) {
                pcursor->close();
                LogPrintStr("Error reading next record from wallet database\n");
                return WALLETDB_CORRUPT;
            }
            fn(ssKey, ssValue);
        }
    } catch (const boost::thread_interrupted&) {
        // An interruption closes the cursor and continues to the caller. This handler has to
        // precede the catch-all, which would turn it into a corrupt result.
        pcursor->close();
        throw;
    } catch (...) {
        // Exceptions from fn land here too. FindWalletTx relies on this, as its callback decodes
        // without a handler of its own.
        pcursor->close();
        return WALLETDB_CORRUPT;
    }
    pcursor->close();
    return WALLETDB_LOAD_OK;
}

// Runs in a fixed order: version check, scan, verdict, then writes and the rebuilt history.
// cs_wallet is held from before the version check until return. An error verdict returns before
// anything is written to the file.
WalletDBResult CWalletDB::LoadWallet(CWallet* pwallet)
{
    pwallet->pubkeyDefault = CPubKey();
    CWalletScanState wss;
    bool fNoncritical = false;
    WalletDBResult result = WALLETDB_LOAD_OK;

    LOCK(pwallet->cs_wallet);
    int nMinVersion = 0;
    const bool fFound = Read(std::string("minversion"), nMinVersion);
    if (!ApplyMinVersion(pwallet, fFound, nMinVersion)) return WALLETDB_TOO_NEW;

    const WalletDBResult scan = ForEachRecord(*this, [&](CDataStream& ssKey, CDataStream& ssValue) {
        std::string strType, strErr;
        if (!ReadKeyValue(pwallet, ssKey, ssValue, wss, strType, strErr)) {
            // A damaged key record settles the verdict as corrupt, yet the scan continues so that
            // the remaining records still load and their errors are logged.
            if (IsKeyType(strType)) {
                result = WALLETDB_CORRUPT;
            } else {
                fNoncritical = true;
                if (strType == "tx") SoftSetBoolArg("-rescan", true);
            }
        }
        if (!strErr.empty()) LogPrintStr(strErr + "\n");
    });
    // A failed cursor pass overrides the verdict; a completed one leaves the verdict from the
    // records in place.
    if (scan != WALLETDB_LOAD_OK) result = scan;

    // Plain keys beside encrypted ones belong only in a salvaged file (an
    // encryption that damage interrupted); anywhere else the file is
    // damaged.
    if (pwallet->PendingPlainKeyCount() > 0 && !pwallet->IsSalvaged()) {
        LogPrintStr("Error reading wallet database: plain keys in an encrypted wallet\n");
        result = WALLETDB_CORRUPT;
    }
    // Corrupt outranks noncritical, so the lesser code is used only when nothing worse was found.
    if (fNoncritical && result == WALLETDB_LOAD_OK) result = WALLETDB_NONCRITICAL_ERROR;
    // A damaged file is neither upgraded nor renumbered.
    if (result != WALLETDB_LOAD_OK) return result;
    // Once the scan has seen an item without a position it decodes no more
    // accounting entries: the renumbering and the history read them all.
    // They are read here first, before anything is written, so that an
    // unreadable one counts like any other unreadable record.
    if (wss.fAnyUnordered) {
        std::list<CAccountingEntry> entries;
        try {
            ListAccountCreditDebit("*", entries);
        } catch (const std::runtime_error& e) {
            LogPrintStr(std::string(e.what()) + "\n");
            return WALLETDB_NONCRITICAL_ERROR;
        }
    }

    LogPrintStr(strprintf("nFileVersion = %d\n", wss.nFileVersion));
    LogPrintStr(strprintf("Keys: %u plaintext, %u encrypted, %u w/ metadata, %u total\n", wss.nKeys,
                          wss.nCryptedKeys, wss.nKeyMeta, wss.nKeys + wss.nCryptedKeys));

    // A count mismatch means the metadata does not cover the keys one to one. With 3 plain keys, 1
    // watched script and 3 metadata records, 4 differs from 3 and time 1 is passed instead of a
    // real birth time.
    if (wss.nKeys + wss.nCryptedKeys + wss.nWatchKeys != wss.nKeyMeta) pwallet->UpdateTimeFirstKey(1);

    // Only ids the scan loaded are here, so no empty record is ever written.
    for (const uint256& hash : wss.vUpgradeTxIds) {
        auto it = pwallet->mapWallet.find(hash);
        if (it != pwallet->mapWallet.end()) WriteTx(it->second);
    }

    // Returns ahead of the version write below, so the old number is still in the file when the
    // caller learns that a rewrite is needed.
    if (wss.fIsEncrypted && (wss.nFileVersion == 40000 || wss.nFileVersion == 50000)) return WALLETDB_NEED_REWRITE;

    if (wss.nFileVersion < CLIENT_VERSION) WriteFileVersion(CLIENT_VERSION);

    if (wss.fAnyUnordered) {
        // Replaces the verdict, so a renumbering error is what LoadWallet returns in the end.
        result = pwallet->ReorderTransactions();
        // The history takes the new positions now, not at the next load.
        pwallet->mapOrderedTxItems.clear();
        for (auto& item : pwallet->mapWallet) {
            pwallet->mapOrderedTxItems.insert(
                std::make_pair(item.second.nOrderPosition, CWallet::TxPair(&item.second, nullptr)));
        }
    }

    pwallet->listAccountingEntries.clear();
    ListAccountCreditDebit("*", pwallet->listAccountingEntries);
    // Iterates by reference because the history stores the address of the list element. The list
    // must not be cleared while the history still holds these pointers.
    for (CAccountingEntry& entry : pwallet->listAccountingEntries) {
        pwallet->mapOrderedTxItems.insert(std::make_pair(entry.nOrderPosition, CWallet::TxPair(nullptr, &entry)));
    }
    return result;
}

// Appends to two parallel vectors: the id at index i belongs to the transaction at index i. The
// transactions are not validated as in ReadKeyValue, and one that cannot be decoded ends the pass
// as corrupt.
WalletDBResult CWalletDB::FindWalletTx(CWallet* pwallet, std::vector<uint256>& vTxIds, std::vector<CWalletTx>& vTxs)
{
    pwallet->pubkeyDefault = CPubKey();
    LOCK(pwallet->cs_wallet);
    int nMinVersion = 0;
    const bool fFound = Read(std::string("minversion"), nMinVersion);
    if (!ApplyMinVersion(pwallet, fFound, nMinVersion)) return WALLETDB_TOO_NEW;
    return ForEachRecord(*this, [&](CDataStream& ssKey, CDataStream& ssValue) {
        std::string strType;
        ssKey >> strType;
        if (strType != "tx") return;
        uint256 hash;
        ssKey >> hash;
        CWalletTx wtx;
        ssValue >> wtx;
        vTxIds.push_back(hash);
        vTxs.push_back(wtx);
    });
}

// Ids are collected first and erased once the cursor is closed. vTxs hands the removed
// transactions to the caller. An erase failure stops at once, with the earlier records already
// gone.
WalletDBResult CWalletDB::ZapWalletTx(CWallet* pwallet, std::vector<CWalletTx>& vTxs)
{
    std::vector<uint256> vTxIds;
    WalletDBResult err = FindWalletTx(pwallet, vTxIds, vTxs);
    if (err != WALLETDB_LOAD_OK) return err;
    for (const uint256& hash : vTxIds) {
        if (!EraseTx(hash)) return WALLETDB_CORRUPT;
        WalletCrashPoint("zap-erasing");
    }
    return WALLETDB_LOAD_OK;
}

// Drops a transaction from the wallet's map together with its entries in
// the ordered history and the spends index, which would otherwise point at
// the freed record. Caller holds cs_wallet.
static void ForgetWalletTx(CWallet* pwallet, const uint256& hash)
{
    auto it = pwallet->mapWallet.find(hash);
    if (it == pwallet->mapWallet.end()) return;
    const CWalletTx* pwtx = &it->second;
    // The history is searched by pointer from end to end, and erase returns the next valid
    // iterator.
    for (auto oi = pwallet->mapOrderedTxItems.begin(); oi != pwallet->mapOrderedTxItems.end();) {
        if (oi->second.first == pwtx) {
            oi = pwallet->mapOrderedTxItems.erase(oi);
        } else {
            ++oi;
        }
    }
    for (const CTxIn& txin : pwtx->tx->vin) {
        // Several wallet transactions can spend the same outpoint, so only the entries that carry
        // this hash are removed.
        auto range = pwallet->mapOutpointSpends.equal_range(txin.prevout);
        for (auto si = range.first; si != range.second;) {
            if (si->second == hash) {
                si = pwallet->mapOutpointSpends.erase(si);
            } else {
                ++si;
            }
        }
    }
    // Must come last: pwtx and the inputs walked above live inside this map element.
    pwallet->mapWallet.erase(it);
    pwallet->m_coinIndex.NoteErased();
}

// Erases the requested transactions that exist in the file and lists them in vTxIdsOut; requested
// ids that are not found are passed over without error. vTxIdsIn is sorted in place. The caller
// must hold cs_wallet, which ForgetWalletTx needs and FindWalletTx releases on return.
WalletDBResult CWalletDB::ZapSelectTx(CWallet* pwallet, std::vector<uint256>& vTxIdsIn,
                                      std::vector<uint256>& vTxIdsOut)
{
    std::vector<uint256> vTxIds;
    std::vector<CWalletTx> vTxs;
    WalletDBResult err = FindWalletTx(pwallet, vTxIds, vTxs);
    if (err != WALLETDB_LOAD_OK) return err;

    // The merge below needs both lists in the same order. Sorting breaks the pairing with vTxs,
    // which is not used afterwards.
    std::sort(vTxIds.begin(), vTxIds.end());
    std::sort(vTxIdsIn.begin(), vTxIdsIn.end());

    bool fDeleteError = false;
    auto it = vTxIdsIn.begin();
    // Walks both sorted lists once. For file ids 1, 2, 3, 4 and requested 2, 4: 1 has no match, 2
    // matches, 3 moves the request on to 4, and 4 matches.
    for (const uint256& hash : vTxIds) {
        while (it < vTxIdsIn.end() && (*it) < hash) ++it;
        if (it == vTxIdsIn.end()) break;
        if ((*it) == hash) {
            ForgetWalletTx(pwallet, hash);
            // An erase error is remembered and the loop continues. The id is still reported,
            // because the transaction has already left the wallet's memory.
            if (!EraseTx(hash)) {
                LogPrint("db", "Transaction was found for deletion but returned database error: %s\n", hash.GetHex());
                fDeleteError = true;
            }
            vTxIdsOut.push_back(hash);
        }
    }
    return fDeleteError ? WALLETDB_CORRUPT : WALLETDB_LOAD_OK;
}
