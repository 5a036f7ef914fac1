// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <wallet/crypter.h>

#include <crypto/aes.h>
#include <crypto/sha512.h>
#include <support/cleanse.h>
#include <util/logging.h>
#include <util/shutdown.h>

#include <cstring>

// Derives AES keys from passphrases, encrypts and decrypts secrets with them, and runs a key store
// that keeps private keys as ciphertext. CCrypter must be given a key and IV before it will
// encrypt or decrypt; EncryptSecret and DecryptKey build a short-lived one per secret, with the IV
// taken from a hash the caller supplies. The store reaches those helpers with the master key that
// Unlock has proved against its records and Lock clears. Its methods call one another with
// cs_KeyStore already held, so that mutex has to stay recursive.
int CCrypter::BytesToKeySHA512AES(const std::vector<unsigned char>& chSalt, const SecureString& strKeyData, int count,
                                  unsigned char* key, unsigned char* iv) const
{
    // This may be called with unchecked arguments; refuse what cannot work.
    if (!count || !key || !iv) return 0;

    unsigned char buf[CSHA512::OUTPUT_SIZE];
    CSHA512 di;
    di.Write(reinterpret_cast<const unsigned char*>(strKeyData.data()), strKeyData.size());
    if (!chSalt.empty()) di.Write(chSalt.data(), chSalt.size());
    di.Finalize(buf);

    // The unsigned copy makes the loop bound well defined for a negative count. With count 1 the
    // loop does not run and the first digest is used; with 25000 there are 24999 further hashes.
    const unsigned int nRounds = static_cast<unsigned int>(count);
    for (unsigned int i = 0; i != nRounds - 1; i++) {
        // Write consumes the old digest before Finalize overwrites it, so one buffer serves as
        // both input and output.
        di.Reset().Write(buf, sizeof(buf)).Finalize(buf);
    }

    // Key and IV are adjacent, non-overlapping slices of one 64-byte digest: 32 + 16 = 48 bytes
    // are used and the last 16 are discarded.
    memcpy(key, buf, WALLET_CRYPTO_KEY_SIZE);
    memcpy(iv, buf + WALLET_CRYPTO_KEY_SIZE, WALLET_CRYPTO_IV_SIZE);
    memory_cleanse(buf, sizeof(buf));
    return WALLET_CRYPTO_KEY_SIZE;
}

bool CCrypter::SetKeyFromPassphrase(const SecureString& strKeyData, const std::vector<unsigned char>& chSalt,
                                    const unsigned int nRounds, const unsigned int nDerivationMethod)
{
    if (nRounds < 1 || chSalt.size() != WALLET_CRYPTO_SALT_SIZE) return false;

    // Stays 0 for an unknown derivation method, so the length check below rejects that case and a
    // failed derivation alike.
    int i = 0;
    if (nDerivationMethod == 0) {
        i = BytesToKeySHA512AES(chSalt, strKeyData, static_cast<int>(nRounds), vchKey.data(), vchIV.data());
    }
    if (i != static_cast<int>(WALLET_CRYPTO_KEY_SIZE)) {
        memory_cleanse(vchKey.data(), vchKey.size());
        memory_cleanse(vchIV.data(), vchIV.size());
        return false;
    }
    fKeySet = true;
    return true;
}

bool CCrypter::SetKey(const CKeyingMaterial& chNewKey, const std::vector<unsigned char>& chNewIV)
{
    // Both lengths are checked before either copy, so a refused call leaves the current key and IV
    // as they were, and the copies always fit the fixed-size buffers.
    if (chNewKey.size() != WALLET_CRYPTO_KEY_SIZE || chNewIV.size() != WALLET_CRYPTO_IV_SIZE) return false;
    memcpy(vchKey.data(), chNewKey.data(), chNewKey.size());
    memcpy(vchIV.data(), chNewIV.data(), chNewIV.size());
    fKeySet = true;
    return true;
}

// Overwrites the contents but keeps both buffers at full length, so SetKey can copy into them
// again afterwards.
void CCrypter::CleanKey()
{
    memory_cleanse(vchKey.data(), vchKey.size());
    memory_cleanse(vchIV.data(), vchIV.size());
    fKeySet = false;
}

bool CCrypter::Encrypt(const CKeyingMaterial& vchPlaintext, std::vector<unsigned char>& vchCiphertext) const
{
    if (!fKeySet) return false;

    // Padding adds 1 to 16 bytes.
    vchCiphertext.resize(vchPlaintext.size() + AES_BLOCKSIZE);
    AES256CBCEncrypt enc(vchKey.data(), vchIV.data(), true);
    const int nLen = enc.Encrypt(vchPlaintext.data(), static_cast<int>(vchPlaintext.size()), vchCiphertext.data());
    if (nLen < static_cast<int>(vchPlaintext.size()) || nLen <= 0) {
        vchCiphertext.clear();
        return false;
    }
    // Trims the buffer to what was really written. A 32-byte key fills all 48 bytes, while 20
    // bytes of input get a 36-byte buffer and yield 32.
    vchCiphertext.resize(static_cast<size_t>(nLen));
    return true;
}

bool CCrypter::Decrypt(const std::vector<unsigned char>& vchCiphertext, CKeyingMaterial& vchPlaintext) const
{
    if (!fKeySet) return false;

    // The plaintext is never longer than the ciphertext, so this size is enough; it is cut to the
    // real length once the padding is removed.
    vchPlaintext.resize(vchCiphertext.size());
    AES256CBCDecrypt dec(vchKey.data(), vchIV.data(), true);
    const int nLen = dec.Decrypt(vchCiphertext.data(), static_cast<int>(vchCiphertext.size()), vchPlaintext.data());
    // Zero is the failure result, so a ciphertext that holds only padding is refused too.
    if (nLen == 0) {
        vchPlaintext.clear();
        return false;
    }
    vchPlaintext.resize(static_cast<size_t>(nLen));
    return true;
}

bool EncryptSecret(const CKeyingMaterial& vMasterKey, const CKeyingMaterial& vchPlaintext, const uint256& nIV,
                   std::vector<unsigned char>& vchCiphertext)
{
    CCrypter cKeyCrypter;
    std::vector<unsigned char> chIV(WALLET_CRYPTO_IV_SIZE);
    // Only half of the 32-byte hash is used. The IV is not stored with the ciphertext, so
    // decryption must be given the same hash.
    memcpy(chIV.data(), nIV.begin(), WALLET_CRYPTO_IV_SIZE);
    if (!cKeyCrypter.SetKey(vMasterKey, chIV)) return false;
    return cKeyCrypter.Encrypt(vchPlaintext, vchCiphertext);
}

static bool DecryptSecret(const CKeyingMaterial& vMasterKey, const std::vector<unsigned char>& vchCiphertext,
                          const uint256& nIV, CKeyingMaterial& vchPlaintext)
{
    CCrypter cKeyCrypter;
    std::vector<unsigned char> chIV(WALLET_CRYPTO_IV_SIZE);
    memcpy(chIV.data(), nIV.begin(), WALLET_CRYPTO_IV_SIZE);
    if (!cKeyCrypter.SetKey(vMasterKey, chIV)) return false;
    return cKeyCrypter.Decrypt(vchCiphertext, vchPlaintext);
}

// Correct padding alone does not prove the master key right, because a wrong one can produce it by
// chance; the comparison with the public key settles it. The output key is filled before that
// comparison, so callers may use it only when the result is true.
bool DecryptKey(const CKeyingMaterial& vMasterKey, const std::vector<unsigned char>& vchCryptedSecret,
                const CPubKey& vchPubKey, CKey& key)
{
    CKeyingMaterial vchSecret;
    if (!DecryptSecret(vMasterKey, vchCryptedSecret, vchPubKey.GetHash(), vchSecret)) return false;
    if (vchSecret.size() != 32) return false;
    // The compressed flag comes from the public key, since the 32 secret bytes do not carry it and
    // the derived public key has to match in form as well.
    key.Set(vchSecret.begin(), vchSecret.end(), vchPubKey.IsCompressed());
    return key.VerifyPubKey(vchPubKey);
}

bool CCryptoKeyStore::SetCrypted()
{
    LOCK(cs_KeyStore);
    if (fEncrypted) return true;
    if (!mapKeys.empty()) return false;
    fEncrypted = true;
    return true;
}

bool CCryptoKeyStore::IsWalletLocked() const
{
    if (!IsEncrypted()) return false;
    LOCK(cs_KeyStore);
    return vchActiveMasterKey.empty();
}

// On a store with no keys this also switches it to encrypted mode, for good; on one holding plain
// keys it fails and nothing is notified.
bool CCryptoKeyStore::Lock()
{
    if (!SetCrypted()) return false;
    {
        LOCK(cs_KeyStore);
        vchActiveMasterKey.clear();
    }
    NotifyStatusChanged(this);
    return true;
}

bool CCryptoKeyStore::Unlock(const CKeyingMaterial& vMasterKeyIn)
{
    {
        LOCK(cs_KeyStore);
        if (!SetCrypted()) return false;

        bool keyPass = false;
        bool keyFail = false;
        std::vector<CKeyID> vFailed;
        // Without salvage the scan stops at the first failure. A wrong master key fails on the
        // first record, leaving keyPass false, and is simply refused; a failure after an earlier
        // success sets both flags and counts as damage.
        for (CryptedKeyMap::const_iterator mi = mapEncryptedKeys.begin(); mi != mapEncryptedKeys.end(); ++mi) {
            const CPubKey& vchPubKey = mi->second.first;
            const std::vector<unsigned char>& vchCryptedSecret = mi->second.second;
            CKey key;
            if (!DecryptKey(vMasterKeyIn, vchCryptedSecret, vchPubKey, key)) {
                keyFail = true;
                // A salvage may have paired a key's value with another
                // public key: such a record is dropped, not the wallet.
                if (!fSalvaged) break;
                vFailed.push_back(mi->first);
                continue;
            }
            keyPass = true;
            if (fKeysVerified) break;
        }
        // One record that decrypts proves the master key, and only then are failures blamed on the
        // records. With a wrong key nothing passes, so nothing is dropped and the store stays
        // salvaged for the next attempt. Example: if A and C decrypt, B does not and D is pending,
        // the map ends as A, C and D, with B in vSalvageDropped.
        if (fSalvaged && keyPass) {
            for (const CKeyID& id : vFailed) {
                // The public key must be saved before the erase, which destroys the entry holding
                // it.
                vSalvageDropped.push_back(mapEncryptedKeys[id].first);
                mapEncryptedKeys.erase(id);
            }
            for (const auto& entry : mapPendingPlainKeys) {
                const CKey& key = entry.second;
                const CPubKey pubkey = key.GetPubKey();
                std::vector<unsigned char> vchCryptedSecret;
                const CKeyingMaterial vchSecret(key.begin(), key.end());
                if (!EncryptSecret(vMasterKeyIn, vchSecret, pubkey.GetHash(), vchCryptedSecret)) return false;
                // Replaces any record already held under the same ID.
                mapEncryptedKeys[entry.first] = std::make_pair(pubkey, vchCryptedSecret);
                vSalvageEncrypted.emplace_back(pubkey, vchCryptedSecret);
            }
            mapPendingPlainKeys.clear();
            fSalvaged = false;
            // The failing records are gone, so the damage check below must not see them. With
            // fSalvaged now off, later unlocks treat a failure strictly.
            keyFail = false;
        }
        if (keyPass && keyFail) {
            LogPrintf("The wallet is probably corrupted: Some keys decrypt but not all.\n");
            // The store cannot be trusted with the user's funds: stay locked
            // and have the node shut down rather than go on with it.
            StartShutdown();
            return false;
        }
        if (keyFail || !keyPass) return false;
        // The master key is stored only after every check has passed, so a failed attempt never
        // makes a locked store look unlocked.
        vchActiveMasterKey = vMasterKeyIn;
        fKeysVerified = true;
    }
    NotifyStatusChanged(this);
    return true;
}

// Adding the same key twice keeps one entry. Lookups consult these keys only in encrypted mode; a
// plain store answers from its base class alone.
void CCryptoKeyStore::AddPendingPlainKey(const CKey& key)
{
    LOCK(cs_KeyStore);
    mapPendingPlainKeys[key.GetPubKey().GetID()] = key;
}

void CCryptoKeyStore::PlainKeysToPending()
{
    LOCK(cs_KeyStore);
    if (fEncrypted) return;
    for (const auto& entry : mapKeys) mapPendingPlainKeys[entry.first] = entry.second;
    // Emptying the plain map is what lets SetCrypted succeed when the encrypted key is then added.
    mapKeys.clear();
}

size_t CCryptoKeyStore::PendingPlainKeyCount() const
{
    LOCK(cs_KeyStore);
    return mapPendingPlainKeys.size();
}

// The public key must be the one belonging to the key: its hash gives the IV, and DecryptKey later
// checks the secret against it.
bool CCryptoKeyStore::AddKeyPubKey(const CKey& key, const CPubKey& pubkey)
{
    LOCK(cs_KeyStore);
    if (!IsEncrypted()) return CBasicKeyStore::AddKeyPubKey(key, pubkey);
    if (IsWalletLocked()) return false;

    std::vector<unsigned char> vchCryptedSecret;
    CKeyingMaterial vchSecret(key.begin(), key.end());
    if (!EncryptSecret(vchActiveMasterKey, vchSecret, pubkey.GetHash(), vchCryptedSecret)) return false;
    return AddCryptedKey(pubkey, vchCryptedSecret);
}

// Needs no master key, so it works while locked. The ciphertext is stored untested; a mismatch
// shows up only when it is decrypted. An entry with the same ID is replaced.
bool CCryptoKeyStore::AddCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret)
{
    LOCK(cs_KeyStore);
    if (!SetCrypted()) return false;
    mapEncryptedKeys[vchPubKey.GetID()] = std::make_pair(vchPubKey, vchCryptedSecret);
    return true;
}

// Answers by ID alone, so it can be true while the store is locked and GetKey fails.
bool CCryptoKeyStore::HaveKey(const CKeyID& address) const
{
    LOCK(cs_KeyStore);
    if (!IsEncrypted()) return CBasicKeyStore::HaveKey(address);
    return mapEncryptedKeys.count(address) > 0 || mapPendingPlainKeys.count(address) > 0;
}

bool CCryptoKeyStore::GetKey(const CKeyID& address, CKey& keyOut) const
{
    LOCK(cs_KeyStore);
    if (!IsEncrypted()) return CBasicKeyStore::GetKey(address, keyOut);

    const auto pending = mapPendingPlainKeys.find(address);
    if (pending != mapPendingPlainKeys.end()) {
        // A pending key is in memory unencrypted, yet it is withheld while locked so that it
        // behaves like the encrypted ones.
        if (vchActiveMasterKey.empty()) return false;
        keyOut = pending->second;
        return true;
    }
    CryptedKeyMap::const_iterator mi = mapEncryptedKeys.find(address);
    if (mi == mapEncryptedKeys.end()) return false;
    // While locked the master key is empty, which SetKey refuses for its length, so this returns
    // false without a separate check.
    return DecryptKey(vchActiveMasterKey, mi->second.second, mi->second.first, keyOut);
}

// Public keys are kept unencrypted, so this works while locked.
bool CCryptoKeyStore::GetPubKey(const CKeyID& address, CPubKey& vchPubKeyOut) const
{
    LOCK(cs_KeyStore);
    if (!IsEncrypted()) return CBasicKeyStore::GetPubKey(address, vchPubKeyOut);

    CryptedKeyMap::const_iterator mi = mapEncryptedKeys.find(address);
    if (mi != mapEncryptedKeys.end()) {
        vchPubKeyOut = mi->second.first;
        return true;
    }
    const auto pending = mapPendingPlainKeys.find(address);
    if (pending != mapPendingPlainKeys.end()) {
        vchPubKeyOut = pending->second.GetPubKey();
        return true;
    }
    // The public keys of watched scripts.
    return CBasicKeyStore::GetPubKey(address, vchPubKeyOut);
}

void CCryptoKeyStore::GetKeys(std::set<CKeyID>& setAddress) const
{
    LOCK(cs_KeyStore);
    if (!IsEncrypted()) {
        CBasicKeyStore::GetKeys(setAddress);
        return;
    }
    setAddress.clear();
    for (const auto& entry : mapEncryptedKeys) setAddress.insert(entry.first);
    // An ID present in both maps appears once, because the result is a set.
    for (const auto& entry : mapPendingPlainKeys) setAddress.insert(entry.first);
}

bool CCryptoKeyStore::EncryptKeys(CKeyingMaterial& vMasterKeyIn)
{
    LOCK(cs_KeyStore);
    if (!mapEncryptedKeys.empty() || IsEncrypted()) return false;

    // Must be set before the loop: AddCryptedKey calls SetCrypted, which would refuse while
    // mapKeys still holds the plain keys.
    fEncrypted = true;
    for (const KeyMap::value_type& mKey : mapKeys) {
        const CKey& key = mKey.second;
        CPubKey vchPubKey = key.GetPubKey();
        CKeyingMaterial vchSecret(key.begin(), key.end());
        std::vector<unsigned char> vchCryptedSecret;
        if (!EncryptSecret(vMasterKeyIn, vchSecret, vchPubKey.GetHash(), vchCryptedSecret)) return false;
        if (!AddCryptedKey(vchPubKey, vchCryptedSecret)) return false;
    }
    // The plain keys go only after each one has an encrypted copy. The master key is not kept
    // here, so the store ends up locked until Unlock is called.
    mapKeys.clear();
    return true;
}
