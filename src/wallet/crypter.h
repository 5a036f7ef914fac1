// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_CRYPTER_H
#define VESTRALON_WALLET_CRYPTER_H

// Key encryption. A random 32-byte master key encrypts every private key
// with AES-256-CBC (the IV is taken from the public key's hash); the master
// key itself is stored encrypted under a key and IV derived from the user's
// passphrase by iterated SHA-512 (CMasterKey, the "mkey" record).
//
// Every secret here (keys, IVs, master keys, decrypted secrets,
// passphrases) lives in locked memory that is wiped when released.

#include <script/keystore.h>
#include <util/secure_allocator.h>
#include <util/serialize.h>
#include <util/uint256.h>

#include <boost/signals2/signal.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

static const unsigned int WALLET_CRYPTO_KEY_SIZE = 32;
static const unsigned int WALLET_CRYPTO_SALT_SIZE = 8;
static const unsigned int WALLET_CRYPTO_IV_SIZE = 16;

typedef std::vector<unsigned char, secure_allocator<unsigned char> > CKeyingMaterial;

/**
 * One encrypted master key ("mkey" value). The derivation method 0 is
 * iterated SHA-512 over passphrase and salt; the only one accepted.
 */
class CMasterKey
{
public:
    std::vector<unsigned char> vchEncryptedKey; // 48 bytes
    std::vector<unsigned char> vchDeriveSalt;   // 8 bytes
    unsigned int nDeriveMethod;
    unsigned int nDeriveIterations;
    std::vector<unsigned char> vchDeriveParams; // empty; kept in the record

    CMasterKey() : nDeriveMethod(0), nDeriveIterations(25000) {}

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vchEncryptedKey);
        READWRITE(vchDeriveSalt);
        READWRITE(nDeriveMethod);
        READWRITE(nDeriveIterations);
        READWRITE(vchDeriveParams);
    }
};

/** AES-256-CBC with PKCS#7 padding under a key and IV, set directly or
 * derived from a passphrase. Wipes both when destroyed. */
class CCrypter
{
private:
    CKeyingMaterial vchKey; // WALLET_CRYPTO_KEY_SIZE bytes
    CKeyingMaterial vchIV;  // WALLET_CRYPTO_IV_SIZE bytes
    bool fKeySet;

public:
    CCrypter() : vchKey(WALLET_CRYPTO_KEY_SIZE), vchIV(WALLET_CRYPTO_IV_SIZE), fKeySet(false) {}
    ~CCrypter() { CleanKey(); }
    CCrypter(const CCrypter&) = delete;
    CCrypter& operator=(const CCrypter&) = delete;

    // SHA-512 of passphrase then salt (the salt only when not empty),
    // re-hashed count - 1 times (count taken as unsigned); key = digest bytes
    // 0..31, IV = bytes 32..47. Returns 32, or 0 when count is 0 or an
    // output is null.
    int BytesToKeySHA512AES(const std::vector<unsigned char>& chSalt, const SecureString& strKeyData, int count,
                            unsigned char* key, unsigned char* iv) const;

    // False for 0 rounds or a salt other than 8 bytes (nothing touched), and
    // for an unknown method (key and IV wiped).
    bool SetKeyFromPassphrase(const SecureString& strKeyData, const std::vector<unsigned char>& chSalt,
                              const unsigned int nRounds, const unsigned int nDerivationMethod);
    // False unless 32 key bytes and 16 IV bytes.
    bool SetKey(const CKeyingMaterial& chNewKey, const std::vector<unsigned char>& chNewIV);
    bool Encrypt(const CKeyingMaterial& vchPlaintext, std::vector<unsigned char>& vchCiphertext) const;
    // False for a ciphertext that is empty, not whole blocks or badly padded.
    bool Decrypt(const std::vector<unsigned char>& vchCiphertext, CKeyingMaterial& vchPlaintext) const;

    void CleanKey();
};

// Encrypts a secret under the master key with the first 16 bytes of nIV (as
// stored) as IV. False when the master key is not 32 bytes.
bool EncryptSecret(const CKeyingMaterial& vMasterKey, const CKeyingMaterial& vchPlaintext, const uint256& nIV,
                   std::vector<unsigned char>& vchCiphertext);
// Decrypts an encrypted private key of vchPubKey and checks that it belongs
// to it. False when it does not decrypt to 32 bytes or to the key of
// vchPubKey.
bool DecryptKey(const CKeyingMaterial& vMasterKey, const std::vector<unsigned char>& vchCryptedSecret,
                const CPubKey& vchPubKey, CKey& key);

typedef std::map<CKeyID, std::pair<CPubKey, std::vector<unsigned char> > > CryptedKeyMap;

/**
 * A key store that holds either plain keys (in CBasicKeyStore) or encrypted
 * ones, and that is then locked (master key unknown) or unlocked.
 * States: plain -> locked (EncryptKeys, or the first AddCryptedKey of a
 * store without plain keys) <-> unlocked (Unlock / Lock). There is no way
 * back to plain.
 *
 * Every operation takes cs_KeyStore; NotifyStatusChanged is raised after it
 * is released. Lock order: cs_wallet before cs_KeyStore.
 */
class CCryptoKeyStore : public CBasicKeyStore
{
private:
    CKeyingMaterial vchActiveMasterKey; // guarded by cs_KeyStore; empty while locked
    bool fEncrypted;                    // guarded by cs_KeyStore
    bool fKeysVerified;                 // every encrypted key decrypted once

protected:
    CryptedKeyMap mapEncryptedKeys; // guarded by cs_KeyStore
    // A store loaded from a salvaged file: its encrypted keys may include
    // records a damaged page paired wrongly, and plain keys of an encryption
    // the damage interrupted may sit beside them (guarded by cs_KeyStore).
    bool fSalvaged;
    KeyMap mapPendingPlainKeys;
    // What the first unlock of a salvaged store did, for the wallet to put
    // in its file: keys that did not decrypt and were dropped, and the
    // plain keys it encrypted.
    std::vector<CPubKey> vSalvageDropped;
    std::vector<std::pair<CPubKey, std::vector<unsigned char>>> vSalvageEncrypted;

    // Turns on encrypted mode; false when plain keys are present.
    bool SetCrypted();
    // Encrypts every plain key under the master key (through AddCryptedKey)
    // and empties the plain map. False, changing nothing, on a store that is
    // already encrypted; a failure midway leaves it half converted.
    bool EncryptKeys(CKeyingMaterial& vMasterKeyIn);
    // Unlocks when the master key decrypts the keys: the first unlock of the
    // object checks every key, later ones only the first. A store in which
    // some keys decrypt and others do not is damaged: it stays locked, the
    // fault is logged and the node is asked to shut down. A salvaged store
    // instead drops the keys that do not decrypt (vSalvageDropped) and
    // encrypts its pending plain keys (vSalvageEncrypted), once.
    bool Unlock(const CKeyingMaterial& vMasterKeyIn);
    // A plain key read from a salvaged file beside encrypted ones: kept for
    // encryption at the first unlock, used as the store's key meanwhile.
    void AddPendingPlainKey(const CKey& key);
    // Called before an encrypted key is loaded: plain keys loaded before it
    // become pending (the file is refused unless it turns out salvaged).
    void PlainKeysToPending();

public:
    CCryptoKeyStore() : fEncrypted(false), fKeysVerified(false), fSalvaged(false) {}

    // The plain keys kept for encryption at the first unlock.
    size_t PendingPlainKeyCount() const;

    bool IsEncrypted() const { return fEncrypted; }
    bool IsWalletLocked() const;
    bool Lock();

    virtual bool AddCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret);
    bool AddKeyPubKey(const CKey& key, const CPubKey& pubkey) override;
    bool HaveKey(const CKeyID& address) const override;
    bool GetKey(const CKeyID& address, CKey& keyOut) const override;
    bool GetPubKey(const CKeyID& address, CPubKey& vchPubKeyOut) const override;
    void GetKeys(std::set<CKeyID>& setAddress) const override;

    // Raised with the store when it is locked, unlocked or encrypted.
    boost::signals2::signal<void(CCryptoKeyStore* wallet)> NotifyStatusChanged;
};

#endif // VESTRALON_WALLET_CRYPTER_H
