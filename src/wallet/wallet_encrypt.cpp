// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The operations that take the user's passphrase: encrypting the wallet,
// changing the passphrase and unlocking, with the calibration of the
// key-derivation rounds to about 100 ms on this machine.

#include <wallet/wallet.h>

#include <util/config.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/strformat.h>
#include <util/time.h>
#include <util/warnings.h>
#include <wallet/db.h>
#include <wallet/walletdb.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

namespace fs = boost::filesystem;

static const unsigned int MIN_DERIVE_ITERATIONS = 25000;

// A derivation count from one timing: nRounds scaled to take 100 ms, given
// that nRounds took nElapsedMs. A measurement of 0 ms gives no usable
// quotient, and the count falls to the minimum.
static unsigned int ScaledRounds(double dRounds, int64_t nElapsedMs)
{
    const double d = dRounds * 100.0 / static_cast<double>(nElapsedMs);
    if (!(d >= 0.0) || d >= 4294967296.0) return 0; // infinite or not a number
    return static_cast<unsigned int>(d);
}

// Times one derivation of strPassphrase with the record's salt and method.
static int64_t TimeDerivation(CCrypter& crypter, const SecureString& strPassphrase, const CMasterKey& kMasterKey,
                              unsigned int nRounds)
{
    const int64_t nStart = GetTimeMillis();
    crypter.SetKeyFromPassphrase(strPassphrase, kMasterKey.vchDeriveSalt, nRounds, kMasterKey.nDeriveMethod);
    return GetTimeMillis() - nStart;
}

// Sets kMasterKey.nDeriveIterations for strPassphrase: a first estimate
// from nStartRounds, then one refinement, with a floor of 25000.
static void CalibrateDeriveIterations(CCrypter& crypter, const SecureString& strPassphrase, CMasterKey& kMasterKey,
                                      unsigned int nStartRounds)
{
    unsigned int n = ScaledRounds(nStartRounds, TimeDerivation(crypter, strPassphrase, kMasterKey, nStartRounds));
    const int64_t nElapsed = TimeDerivation(crypter, strPassphrase, kMasterKey, n);
    // n * 100 as an unsigned 32-bit product, the refined count the mean of
    // both measurements.
    const unsigned int n100 = n * 100u;
    const double dRefined = (static_cast<double>(n) + static_cast<double>(n100) / static_cast<double>(nElapsed)) / 2;
    n = (dRefined >= 0.0 && dRefined < 4294967296.0) ? static_cast<unsigned int>(dRefined) : 0;
    kMasterKey.nDeriveIterations = std::max(n, MIN_DERIVE_ITERATIONS);
}

bool CWallet::Unlock(const SecureString& strWalletPassphrase)
{
    CCrypter crypter;
    CKeyingMaterial vMasterKey;
    LOCK(cs_wallet);
    for (const MasterKeyMap::value_type& pMasterKey : mapMasterKeyRecords) {
        if (!crypter.SetKeyFromPassphrase(strWalletPassphrase, pMasterKey.second.vchDeriveSalt,
                                          pMasterKey.second.nDeriveIterations, pMasterKey.second.nDeriveMethod)) {
            return false;
        }
        if (!crypter.Decrypt(pMasterKey.second.vchEncryptedKey, vMasterKey)) continue; // wrong passphrase
        if (CCryptoKeyStore::Unlock(vMasterKey)) {
            FinishSalvagedUnlock();
            return true;
        }
    }
    return false;
}

void CWallet::FinishSalvagedUnlock()
{
    std::vector<CPubKey> vDropped;
    std::vector<std::pair<CPubKey, std::vector<unsigned char>>> vEncrypted;
    {
        LOCK(cs_KeyStore);
        if (!fSalvagedMarkInFile || fSalvaged) return;
        vDropped.swap(vSalvageDropped);
        vEncrypted.swap(vSalvageEncrypted);
    }
    if (fHasFile) {
        CWalletDB walletdb(strWalletFileName);
        bool fWritten = true;
        for (const auto& entry : vEncrypted) {
            fWritten &= walletdb.WriteCryptedKey(entry.first, entry.second, mapKeyMeta[entry.first.GetID()]);
        }
        for (const CPubKey& pubkey : vDropped) fWritten &= walletdb.EraseSalvagedKey(pubkey);
        // The mark stays until the file holds all of it: the next unlock
        // then does the rest.
        if (fWritten) fWritten = walletdb.EraseSalvagedMark();
        if (!fWritten) LogPrintf("FinishSalvagedUnlock: the salvaged keys' records could not all be written\n");
    }
    for (const CPubKey& pubkey : vDropped) mapKeyMeta.erase(pubkey.GetID());
    {
        LOCK(cs_KeyStore);
        fSalvagedMarkInFile = false;
    }
    if (!vDropped.empty()) DropPoolEntriesWithoutKey();
    // Unlocked at last: an HD master key the salvage lost can be replaced.
    std::string strWarning;
    const bool fNewSeed = ReplaceLostHDSeed(strWarning);
    if (fNewSeed) TopUpKeyPool();
    LogPrintf("First unlock after a salvage: %u keys encrypted, %u encrypted keys dropped (they do not decrypt to "
              "their public keys)\n",
              vEncrypted.size(), vDropped.size());
    if (!vDropped.empty()) {
        strWarning = strprintf(_("Warning: %u encrypted keys kept by the salvage of %s do not decrypt to their "
                                 "public keys and were dropped. If your balance or transactions are incorrect you "
                                 "should restore from a backup."),
                               vDropped.size(), strWalletFileName) +
                     (fNewSeed ? " " + strWarning : std::string());
    }
    if (!strWarning.empty()) SetMiscWarning(strWarning);
}

bool CWallet::ChangeWalletPassphrase(const SecureString& strOldWalletPassphrase,
                                     const SecureString& strNewWalletPassphrase)
{
    const bool fWasLocked = IsWalletLocked();
    LOCK(cs_wallet);
    Lock();

    CCrypter crypter;
    CKeyingMaterial vMasterKey;
    for (MasterKeyMap::value_type& pMasterKey : mapMasterKeyRecords) {
        if (!crypter.SetKeyFromPassphrase(strOldWalletPassphrase, pMasterKey.second.vchDeriveSalt,
                                          pMasterKey.second.nDeriveIterations, pMasterKey.second.nDeriveMethod)) {
            return false;
        }
        if (!crypter.Decrypt(pMasterKey.second.vchEncryptedKey, vMasterKey)) return false;
        if (!CCryptoKeyStore::Unlock(vMasterKey)) continue;
        FinishSalvagedUnlock();

        // The new record is built aside: memory keeps the old one until the
        // file holds the new one.
        CMasterKey kNew = pMasterKey.second;
        CalibrateDeriveIterations(crypter, strNewWalletPassphrase, kNew, kNew.nDeriveIterations);
        LogPrintf("Wallet passphrase changed to an nDeriveIterations of %i\n", kNew.nDeriveIterations);

        if (!crypter.SetKeyFromPassphrase(strNewWalletPassphrase, kNew.vchDeriveSalt, kNew.nDeriveIterations,
                                          kNew.nDeriveMethod)) {
            if (fWasLocked) Lock();
            return false;
        }
        if (!crypter.Encrypt(vMasterKey, kNew.vchEncryptedKey)) {
            if (fWasLocked) Lock();
            return false;
        }
        if (fHasFile) {
            // The old record's bytes stay in the file's free space and in
            // the logs until the rewrite the marker asks for is done.
            bool fWritten;
            {
                CWalletDB walletdb(strWalletFileName);
                fWritten = walletdb.BeginTxn() && walletdb.WriteMasterKey(pMasterKey.first, kNew) &&
                           walletdb.WriteRewritePending() && walletdb.CommitTxn();
                if (!fWritten && walletdb.IsInTxn()) walletdb.AbortTxn();
            }
            if (!fWritten) {
                // The file still holds the old passphrase's record, and so
                // does memory: the old passphrase goes on working.
                LogPrintf("ChangeWalletPassphrase: writing the master key record failed; the passphrase is unchanged\n");
                if (fWasLocked) Lock();
                return false;
            }
        }
        pMasterKey.second = kNew;
        if (fWasLocked) Lock();
        if (fHasFile) {
            WalletCrashPoint("passphrase-committed");
            // The new passphrase is in force whatever happens here: a
            // failure only postpones the clean-up to the next start.
            if (!CWalletDB::FinishPendingRewrite(strWalletFileName)) {
                LogPrintf("ChangeWalletPassphrase: rewriting %s failed; the old master key record may remain in "
                          "its free space until the next start\n",
                          strWalletFileName);
            }
        }
        return true;
    }
    return false;
}

// A store half converted in memory must not be used: the file still holds
// the plain records, which the next start loads.
static void EncryptionFailedMidway(const char* what)
{
    LogPrintf("EncryptWallet: %s; the wallet file keeps its unencrypted keys. Stopping.\n", what);
    std::abort();
}

namespace {

const size_t SECRET_SIZE = 32;

// The 32-byte secrets of the wallet's plain keys, sorted.
std::vector<CKeyingMaterial> PlainSecrets(const CWallet& wallet)
{
    std::vector<CKeyingMaterial> secrets;
    std::set<CKeyID> ids;
    wallet.GetKeys(ids);
    for (const CKeyID& id : ids) {
        CKey key;
        if (wallet.GetKey(id, key) && key.size() == SECRET_SIZE) secrets.emplace_back(key.begin(), key.end());
    }
    std::sort(secrets.begin(), secrets.end());
    return secrets;
}

// True when the file's bytes hold one of the sorted secrets anywhere. Read
// in pieces into locked memory (which allows no large buffer), each piece
// after the last SECRET_SIZE - 1 bytes of the one before.
bool FileHoldsSecret(const fs::path& path, const std::vector<CKeyingMaterial>& secrets, const std::vector<bool>& vFirst)
{
    static const size_t PIECE = 64 * 1024;
    std::ifstream in(path.string(), std::ios::binary);
    if (!in) return false;
    CKeyingMaterial buf(SECRET_SIZE - 1 + PIECE);
    size_t nHeld = 0;
    while (in) {
        in.read(reinterpret_cast<char*>(buf.data()) + nHeld, PIECE);
        nHeld += static_cast<size_t>(in.gcount());
        for (size_t i = 0; i + SECRET_SIZE <= nHeld; i++) {
            if (!vFirst[buf[i] << 8 | buf[i + 1]]) continue;
            const auto it = std::lower_bound(secrets.begin(), secrets.end(), &buf[i],
                                             [](const CKeyingMaterial& a, const unsigned char* b) {
                                                 return std::memcmp(a.data(), b, SECRET_SIZE) < 0;
                                             });
            if (it != secrets.end() && std::memcmp(it->data(), &buf[i], SECRET_SIZE) == 0) return true;
        }
        if (nHeld < SECRET_SIZE) continue;
        std::memmove(buf.data(), buf.data() + nHeld - (SECRET_SIZE - 1), SECRET_SIZE - 1);
        nHeld = SECRET_SIZE - 1;
    }
    return false;
}

// The files of the data directory that hold one of the secrets: the wallet
// file, the copies kept by a recovery (their names start with "wallet." or
// the wallet file's name) and the log files kept in a moved
// "database.<time>.bak" folder. Names relative to the data directory.
std::vector<std::string> CopiesHoldingSecrets(const fs::path& dir, const std::string& strWalletFile,
                                              const std::vector<CKeyingMaterial>& secrets)
{
    std::vector<std::string> vFound;
    if (secrets.empty()) return vFound;
    std::vector<bool> vFirst(1 << 16, false);
    for (const CKeyingMaterial& secret : secrets) vFirst[secret[0] << 8 | secret[1]] = true;
    auto starts = [](const std::string& name, const std::string& prefix) { return name.compare(0, prefix.size(), prefix) == 0; };
    auto ends = [](const std::string& name, const std::string& suffix) {
        return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    boost::system::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The wallet file itself too: a record of its own that the wallet
        // does not know (a piece a salvage read) would keep a key.
        if (fs::is_regular_file(it->path(), ec) &&
            (name == strWalletFile || starts(name, "wallet.") || starts(name, strWalletFile + "."))) {
            if (FileHoldsSecret(it->path(), secrets, vFirst)) vFound.push_back(name);
        } else if (fs::is_directory(it->path(), ec) && starts(name, "database.") && ends(name, ".bak")) {
            for (fs::directory_iterator jt(it->path(), ec), jend; !ec && jt != jend; jt.increment(ec)) {
                if (fs::is_regular_file(jt->path(), ec) && FileHoldsSecret(jt->path(), secrets, vFirst)) {
                    vFound.push_back(name + "/" + jt->path().filename().string());
                }
            }
            ec.clear();
        }
    }
    std::sort(vFound.begin(), vFound.end());
    return vFound;
}

} // namespace

std::string CopiesWithPlainKeysText(const std::vector<std::string>& vCopies)
{
    if (vCopies.empty()) return std::string();
    std::string strList;
    for (const std::string& strCopy : vCopies) strList += (strList.empty() ? "" : ", ") + strCopy;
    return strprintf(_("Warning: these files in the data directory %s still hold keys of the wallet unencrypted: %s. "
                       "Copies kept by a recovery of the wallet file are left as they were; delete them once you no "
                       "longer need them."),
                     GetDataDir().string(), strList);
}

std::vector<std::string> CWallet::GetCopiesWithPlainKeys() const
{
    LOCK(cs_wallet);
    return vCopiesWithPlainKeys;
}

bool CWallet::EncryptWallet(const SecureString& strWalletPassphrase)
{
    if (IsEncrypted()) return false;
    // What the encryption cannot reach: the copies a failed recovery kept
    // beside the file. They are named, never removed.
    const std::vector<CKeyingMaterial> vSecrets = fHasFile ? PlainSecrets(*this) : std::vector<CKeyingMaterial>();

    CKeyingMaterial vMasterKey;
    vMasterKey.resize(WALLET_CRYPTO_KEY_SIZE);
    GetStrongRandBytes(&vMasterKey[0], WALLET_CRYPTO_KEY_SIZE);

    CMasterKey kMasterKey;
    kMasterKey.vchDeriveSalt.resize(WALLET_CRYPTO_SALT_SIZE);
    GetStrongRandBytes(&kMasterKey.vchDeriveSalt[0], WALLET_CRYPTO_SALT_SIZE);

    CCrypter crypter;
    CalibrateDeriveIterations(crypter, strWalletPassphrase, kMasterKey, MIN_DERIVE_ITERATIONS);
    LogPrintf("Encrypting Wallet with an nDeriveIterations of %i\n", kMasterKey.nDeriveIterations);

    if (!crypter.SetKeyFromPassphrase(strWalletPassphrase, kMasterKey.vchDeriveSalt, kMasterKey.nDeriveIterations,
                                      kMasterKey.nDeriveMethod)) {
        return false;
    }
    if (!crypter.Encrypt(vMasterKey, kMasterKey.vchEncryptedKey)) return false;

    bool fRewriteFailed = false;
    {
        LOCK(cs_wallet);
        const unsigned int nMasterKeyId = ++nLastMasterKeyId;
        mapMasterKeyRecords[nMasterKeyId] = kMasterKey;
        // Nothing was stored: the new record leaves memory again.
        auto fnUndo = [&]() {
            mapMasterKeyRecords.erase(nMasterKeyId);
            nLastMasterKeyId--;
            return false;
        };
        // A second caller that was encrypting meanwhile has finished by now.
        if (IsEncrypted() || pwalletdbEncryption) return fnUndo();
        if (fHasFile) {
            try {
                pwalletdbEncryption = new CWalletDB(strWalletFileName);
            } catch (const std::exception& e) {
                LogPrintf("EncryptWallet: cannot open %s: %s\n", strWalletFileName, e.what());
                pwalletdbEncryption = nullptr;
                return fnUndo();
            }
            if (pwalletdbEncryption->IsInTxn() || !pwalletdbEncryption->BeginTxn()) {
                delete pwalletdbEncryption;
                pwalletdbEncryption = nullptr;
                return fnUndo();
            }
            // The rewrite marker commits with the encrypted keys: a start
            // after a crash finishes the clean-up they need.
            if (!pwalletdbEncryption->WriteMasterKey(nMasterKeyId, kMasterKey) ||
                !pwalletdbEncryption->WriteRewritePending()) {
                pwalletdbEncryption->AbortTxn();
                delete pwalletdbEncryption;
                pwalletdbEncryption = nullptr;
                return fnUndo();
            }
        }

        if (!EncryptKeys(vMasterKey)) {
            if (fHasFile) {
                pwalletdbEncryption->AbortTxn();
                delete pwalletdbEncryption;
                pwalletdbEncryption = nullptr;
            }
            EncryptionFailedMidway("encrypting the keys failed");
        }

        // The "minversion" record, when due, joins the same transaction.
        SetMinVersion(WALLETFEATURE_ENCRYPTION, pwalletdbEncryption, true);

        if (fHasFile) {
            const bool fCommitted = pwalletdbEncryption->CommitTxn();
            delete pwalletdbEncryption;
            pwalletdbEncryption = nullptr;
            if (!fCommitted) EncryptionFailedMidway("committing the encrypted keys failed");
            WalletCrashPoint("encryption-committed");
        }

        Lock();
        Unlock(strWalletPassphrase);
        WalletCrashPoint("encryption-unlocked");

        // The wallet is encrypted from here on: whatever fails, it must not
        // be left unlocked.
        try {
            // A new HD master key: the old seed was stored in the clear.
            if (IsHDEnabled()) {
                const CPubKey masterPubKey = GenerateNewHDMasterKey();
                if (!SetHDMasterKey(masterPubKey)) {
                    Lock();
                    return false;
                }
            }
            WalletCrashPoint("encryption-new-hd-key");
            // The old pool keys were stored in the clear too.
            NewKeyPool();
            WalletCrashPoint("encryption-new-key-pool");
        } catch (const std::exception& e) {
            LogPrintf("EncryptWallet: the wallet is encrypted, but its new keys could not be stored: %s\n", e.what());
            Lock();
            return false;
        }
        Lock();

        // The file's free space and the environment's logs still hold the
        // plain keys: a clean copy leaves them behind and the logs go.
        if (fHasFile) {
            fRewriteFailed = !CWalletDB::FinishPendingRewrite(strWalletFileName);
            if (fRewriteFailed) {
                LogPrintf("EncryptWallet: the wallet is encrypted, but rewriting %s failed: old unencrypted keys may "
                          "remain in its free space or the logs until the next start\n",
                          strWalletFileName);
            }
        }
    }
    if (fHasFile) {
        const std::vector<std::string> vCopies = CopiesHoldingSecrets(GetDataDir(), strWalletFileName, vSecrets);
        for (const std::string& strCopy : vCopies) {
            LogPrintf("EncryptWallet: %s in %s still holds keys of this wallet unencrypted\n",
                      strCopy, GetDataDir().string());
        }
        LOCK(cs_wallet);
        vCopiesWithPlainKeys = vCopies;
    }
    NotifyStatusChanged(this);
    return !fRewriteFailed;
}
