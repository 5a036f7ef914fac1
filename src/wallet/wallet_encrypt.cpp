// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The operations that take the user's passphrase: encrypting the wallet,
// changing the passphrase and unlocking, with the calibration of the
// key-derivation rounds to about 100 ms on this machine.

#include <wallet/wallet.h>

#include <util/files.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/strformat.h>
#include <util/time.h>
#include <wallet/db.h>
#include <wallet/walletdb.h>

#include <boost/filesystem/path.hpp>

#include <cstdlib>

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
        if (CCryptoKeyStore::Unlock(vMasterKey)) return true;
    }
    return false;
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

bool CWallet::EncryptWallet(const SecureString& strWalletPassphrase)
{
    if (IsEncrypted()) return false;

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
    NotifyStatusChanged(this);
    return !fRewriteFailed;
}
