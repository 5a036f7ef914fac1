// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet object, its versions, address book, destination data, redeem
// scripts and watch-only scripts.

#include <wallet/wallet.h>

#include <common/base58.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <wallet/db.h>

// Most changes here go through memory first, into the key store or the maps, and then into the
// file through a CWalletDB handle opened for that one record. A scratch wallet stops after the
// memory step: the address book methods then return false, while destination data and scripts
// return true. The Load methods run the other way, putting what the file held into memory without
// writing. Ownership depends on the scripts held, so adding or removing one also resets the cached
// amounts.
CWallet* pwalletMain = nullptr;
CSharedFeeRate payTxFee(0);
unsigned int nTxConfirmTarget = DEFAULT_TX_CONFIRM_TARGET;
bool bSpendZeroConfChange = DEFAULT_SPEND_ZEROCONF_CHANGE;
bool fSendFreeTransactions = DEFAULT_SEND_FREE_TRANSACTIONS;
bool fWalletRbf = DEFAULT_WALLET_RBF;
const char* DEFAULT_WALLET_DAT = "wallet.dat";

// Rates are per 1000 bytes: at 100000, a transaction of 250 bytes comes to 25000.
CFeeRate CWallet::minTxFee = CFeeRate(DEFAULT_TRANSACTION_MINFEE);
CFeeRate CWallet::fallbackFee = CFeeRate(DEFAULT_FALLBACK_FEE);
std::atomic<bool> CWallet::fFlushThreadRunning(false);

// Both versions start at 10500, so CanSupportFeature refuses encryption (40000) and everything
// later until a version is raised.
CWallet::CWallet(const std::string& strWalletFileIn)
    : pwalletdbEncryption(nullptr), nFeatureVersion(WALLETFEATURE_BASE), nMaxFeatureVersion(WALLETFEATURE_BASE),
      nNextResendTime(0), nLastResendTime(0), fBroadcastEnabled(false), fHasFile(true), nFirstKeyTime(0),
      strWalletFileName(strWalletFileIn), nLastMasterKeyId(0), nNextOrderPos(0)
{
}

CWallet::CWallet()
    : pwalletdbEncryption(nullptr), nFeatureVersion(WALLETFEATURE_BASE), nMaxFeatureVersion(WALLETFEATURE_BASE),
      nNextResendTime(0), nLastResendTime(0), fBroadcastEnabled(false), fHasFile(false), nFirstKeyTime(0),
      nLastMasterKeyId(0), nNextOrderPos(0)
{
}

CWallet::~CWallet()
{
    // Closing a handle with a live transaction aborts it: nothing of an
    // unfinished encryption reaches the file.
    delete pwalletdbEncryption;
    pwalletdbEncryption = nullptr;
}

bool CWallet::Flush(bool fShutdown)
{
    return bitdb.Flush(fShutdown);
}

bool CWallet::IsHDEnabled() const
{
    LOCK(cs_wallet);
    return !hdChainState.idMasterKey.IsNull();
}

void CWallet::UpdateTimeFirstKey(int64_t nCreateTime)
{
    // The value 1 sticks: later calls with 2 or more are never below it, so one key of unknown
    // birth keeps rescans starting at the beginning.
    if (nCreateTime <= 1) {
        // Birth unknown: rescans must start at the beginning of the chain.
        nFirstKeyTime = 1;
    } else if (!nFirstKeyTime || nCreateTime < nFirstKeyTime) {
        // 0 means no key seen yet, so the first known time is taken as it is; after that only an
        // earlier one replaces it.
        nFirstKeyTime = nCreateTime;
    }
}

bool CWallet::SetMinVersion(enum WalletFeature nVersion, CWalletDB* pwalletdbIn, bool fExplicit)
{
    LOCK(cs_wallet);
    if (nFeatureVersion >= nVersion) return true;

    // An explicit upgrade to a version beyond the allowed one means "latest".
    if (fExplicit && nVersion > nMaxFeatureVersion) nVersion = WALLETFEATURE_LATEST;

    nFeatureVersion = nVersion;
    // With a maximum of 60000, a request for 130000 that is not explicit raises both versions to
    // 130000; an explicit one was cut to 60000 above and leaves the maximum alone.
    if (nVersion > nMaxFeatureVersion) nMaxFeatureVersion = nVersion;

    if (fHasFile && nFeatureVersion > WALLETFEATURE_ENCRYPTION) {
        // Using the caller's handle lets the write join a transaction already open on it.
        if (pwalletdbIn) {
            pwalletdbIn->WriteMinVersion(nFeatureVersion);
        } else {
            CWalletDB walletdb(strWalletFileName);
            walletdb.WriteMinVersion(nFeatureVersion);
        }
    }
    return true;
}

bool CWallet::SetMaxVersion(int nVersion)
{
    LOCK(cs_wallet);
    if (nFeatureVersion > nVersion) return false; // no downgrade
    // This can also lower the maximum, but not below the version in use: at version 10500 with
    // maximum 60000, a call with 40000 is accepted.
    nMaxFeatureVersion = nVersion;
    return true;
}

bool CWallet::SetAddressBook(const CTxDestination& address, const std::string& strName,
                             const std::string& strPurpose)
{
    bool fUpdated = false;
    {
        LOCK(cs_wallet);
        std::map<CTxDestination, CAddressBookData>::iterator mi = mapAddressBook.find(address);
        // Must be taken before the operator[] below, which creates a missing entry and would make
        // a new address look like an update.
        fUpdated = mi != mapAddressBook.end();
        CAddressBookData& entry = mapAddressBook[address];
        entry.name = strName;
        // An empty purpose keeps the stored one, which is "unknown" for a new entry.
        if (!strPurpose.empty()) entry.purpose = strPurpose;
    }
    NotifyAddressBookChanged(this, address, strName, ::IsMine(*this, address) != ISMINE_NO, strPurpose,
                             fUpdated ? CHANGE_UPDATED : CHANGE_NEW);
    if (!fHasFile) return false;
    const std::string strAddress = CKorvaneAddress(address).ToString();
    if (!strPurpose.empty() && !CWalletDB(strWalletFileName).WritePurpose(strAddress, strPurpose)) return false;
    return CWalletDB(strWalletFileName).WriteName(strAddress, strName);
}

bool CWallet::DelAddressBook(const CTxDestination& address)
{
    const std::string strAddress = CKorvaneAddress(address).ToString();
    {
        LOCK(cs_wallet);
        std::map<CTxDestination, CAddressBookData>::iterator mi = mapAddressBook.find(address);
        if (fHasFile && mi != mapAddressBook.end()) {
            // The file records are erased while the entry still exists, since its destdata is what
            // supplies their keys.
            for (const auto& item : mi->second.destdata) {
                CWalletDB(strWalletFileName).EraseDestData(strAddress, item.first);
            }
        }
        mapAddressBook.erase(address);
    }
    NotifyAddressBookChanged(this, address, "", ::IsMine(*this, address) != ISMINE_NO, "", CHANGE_DELETED);
    if (!fHasFile) return false;
    CWalletDB(strWalletFileName).ErasePurpose(strAddress);
    return CWalletDB(strWalletFileName).EraseName(strAddress);
}

bool CWallet::AddDestData(const CTxDestination& dest, const std::string& key, const std::string& value)
{
    // CNoDestination has no address under which a record could be filed.
    if (boost::get<CNoDestination>(&dest)) return false;
    mapAddressBook[dest].destdata[key] = value;
    if (!fHasFile) return true;
    return CWalletDB(strWalletFileName).WriteDestData(CKorvaneAddress(dest).ToString(), key, value);
}

bool CWallet::EraseDestData(const CTxDestination& dest, const std::string& key)
{
    if (!mapAddressBook[dest].destdata.erase(key)) return false;
    if (!fHasFile) return true;
    return CWalletDB(strWalletFileName).EraseDestData(CKorvaneAddress(dest).ToString(), key);
}

bool CWallet::LoadDestData(const CTxDestination& dest, const std::string& key, const std::string& value)
{
    // insert keeps the value already present for a repeated key, whereas AddDestData overwrites
    // it.
    mapAddressBook[dest].destdata.insert(std::make_pair(key, value));
    return true;
}

bool CWallet::GetDestData(const CTxDestination& dest, const std::string& key, std::string* value) const
{
    std::map<CTxDestination, CAddressBookData>::const_iterator i = mapAddressBook.find(dest);
    if (i == mapAddressBook.end()) return false;
    CAddressBookData::StringMap::const_iterator j = i->second.destdata.find(key);
    if (j == i->second.destdata.end()) return false;
    if (value) *value = j->second;
    return true;
}

bool CWallet::AddCScript(const CScript& redeemScript)
{
    if (!CCryptoKeyStore::AddCScript(redeemScript)) return false;
    // Runs after the store has the script, because pool transactions are offered again here and
    // must be judged with it.
    MarkDirtyForNewScript();
    if (!fHasFile) return true;
    return CWalletDB(strWalletFileName).WriteCScript(Hash160(redeemScript), redeemScript);
}

bool CWallet::LoadCScript(const CScript& redeemScript)
{
    // A script that could never be redeemed is left out; loading goes on so
    // that the rest of the wallet stays usable.
    if (redeemScript.size() > MAX_SCRIPT_ELEMENT_SIZE) {
        const std::string strAddr = CKorvaneAddress(CScriptID(redeemScript)).ToString();
        LogPrintf("%s: Warning: This wallet contains a redeemScript of size %i which exceeds maximum size %i thus "
                  "can never be redeemed. Do not use address %s.\n",
                  "LoadCScript", redeemScript.size(), MAX_SCRIPT_ELEMENT_SIZE, strAddr);
        return true;
    }
    // Calls the store directly: the record came from the file, so it is not written back.
    return CCryptoKeyStore::AddCScript(redeemScript);
}

bool CWallet::AddWatchOnly(const CScript& dest, int64_t nCreateTime)
{
    // Set first, because the overload called next reads the birth time from this map for both
    // nFirstKeyTime and the file record.
    mapKeyMeta[CScriptID(dest)].nKeyBirthTime = nCreateTime;
    return AddWatchOnly(dest);
}

bool CWallet::AddWatchOnly(const CScript& dest)
{
    if (!CCryptoKeyStore::AddWatchOnly(dest)) return false;
    MarkDirtyForNewScript();
    const CKeyMetadata& meta = mapKeyMeta[CScriptID(dest)];
    UpdateTimeFirstKey(meta.nKeyBirthTime);
    NotifyWatchonlyChanged(true);
    if (!fHasFile) return true;
    return CWalletDB(strWalletFileName).WriteWatchOnly(dest, meta);
}

bool CWallet::RemoveWatchOnly(const CScript& dest)
{
    if (!CCryptoKeyStore::RemoveWatchOnly(dest)) return false;
    // Removal cannot make further pool transactions concern the wallet, so clearing the caches is
    // enough and the pool is not offered again.
    MarkDirty();
    // With two scripts watched, removing the first signals nothing; removing the second does.
    if (!HaveWatchOnly()) NotifyWatchonlyChanged(false);
    if (!fHasFile) return true;
    return CWalletDB(strWalletFileName).EraseWatchOnly(dest);
}

bool CWallet::LoadWatchOnly(const CScript& dest)
{
    return CCryptoKeyStore::AddWatchOnly(dest);
}
