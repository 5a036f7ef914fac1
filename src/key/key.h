// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_KEY_H
#define VESTRALON_KEY_H

// Private keys on secp256k1 with signing, the private half of hierarchical
// deterministic (QEP32) keys, and the process-wide signing context. Every
// CKey operation runs in the signing context: ECC_Start must have run and
// ECC_Stop not yet (programming error otherwise). Secrets live in locked
// memory that is wiped when freed.

#include <key/pubkey.h>
#include <util/secure_allocator.h>
#include <util/uint256.h>

#include <cstring>
#include <vector>

/** A private key in its 214-byte DER form ("ECPrivateKey" with explicit
 * curve parameters), in locked memory. */
typedef std::vector<unsigned char, secure_allocator<unsigned char>> CPrivKey;

/**
 * A private key: 32 secret bytes (big-endian, 1 .. n-1) and whether its
 * public key is used in compressed form. A new key is invalid, not
 * compressed, with 32 zero bytes. Setting a key from bad bytes leaves it
 * invalid; nothing here throws on bad input.
 */
class CKey
{
public:
    static constexpr unsigned int SIZE = 32;
    static constexpr unsigned int PRIVATE_KEY_SIZE = 214;

private:
    //! the secret is set and in range
    bool fValid;
    //! the public key is used in its 33-byte form
    bool fCompressed;
    //! the secret, in locked memory
    std::vector<unsigned char, secure_allocator<unsigned char>> keydata;

public:
    CKey() : fValid(false), fCompressed(false), keydata(SIZE, 0) {}

    friend bool operator==(const CKey& a, const CKey& b)
    {
        return a.fCompressed == b.fCompressed && a.size() == b.size() &&
               std::memcmp(a.keydata.data(), b.keydata.data(), a.size()) == 0;
    }

    /** Sets the secret from 32 bytes that pass Check; otherwise the key
     * becomes invalid. */
    template <typename T>
    void Set(const T pbegin, const T pend, bool fCompressedIn)
    {
        if (size_t(pend - pbegin) != keydata.size()) {
            fValid = false;
        } else if (Check(&pbegin[0])) {
            std::memcpy(keydata.data(), (const unsigned char*)&pbegin[0], keydata.size());
            fValid = true;
            fCompressed = fCompressedIn;
        } else {
            fValid = false;
        }
    }

    /** 32 when valid, else 0. */
    unsigned int size() const { return fValid ? keydata.size() : 0; }
    const unsigned char* begin() const { return keydata.data(); }
    const unsigned char* end() const { return keydata.data() + size(); }

    bool IsValid() const { return fValid; }
    bool IsCompressed() const { return fCompressed; }

    /** Whether 32 bytes are a valid secret: not zero and below the order. */
    static bool Check(const unsigned char* vch);

    /** A fresh secret from the strong generator. */
    void MakeNewKey(bool fCompressed);

    /** Loads the secret from DER (the start of the 214-byte form is read;
     * the curve parameters and public key are not examined). False on
     * failure, when the key may be left invalid. */
    bool SetPrivKey(const CPrivKey& vchPrivKey, bool fCompressed);

    /** The 214-byte DER form; the compressed public key is written whatever
     * fCompressed says. The key must be valid (asserted). */
    CPrivKey GetPrivKey() const;

    /** The public key, compressed as fCompressed says. The key must be valid
     * (asserted). */
    CPubKey GetPubKey() const;

    /** A deterministic (RFC 6979) low-S DER signature of a 32-byte digest.
     * A non-zero test_case mixes it in as extra entropy (4 bytes little-endian
     * then 28 zero bytes), giving another valid signature. False only for an
     * invalid key. */
    bool Sign(const uint256& hash, std::vector<unsigned char>& vchSig, uint32_t test_case = 0) const;

    /** A 65-byte compact signature: header 27 + recovery id + 4 when
     * compressed, then R and S big-endian. False only for an invalid key. */
    bool SignCompact(const uint256& hash, std::vector<unsigned char>& vchSig) const;

    /** Signs a random digest and checks it with pubkey; also false when the
     * compression differs. */
    bool VerifyPubKey(const CPubKey& pubkey) const;

    /** Child derivation (hardened when bit 31 of nChild is set). The key
     * must be valid and compressed (asserted). False, with keyChild invalid,
     * when the tweak is out of range or gives zero. */
    bool Derive(CKey& keyChild, ChainCode& ccChild, unsigned int nChild, const ChainCode& cc) const;

    /** Loads DER (as SetPrivKey) with the compression of vchPubKey; unless
     * fSkipCheck, also requires VerifyPubKey(vchPubKey). */
    bool Load(const CPrivKey& privkey, const CPubKey& vchPubKey, bool fSkipCheck = false);
};

/** An extended private key (QEP32). */
struct CExtKey {
    unsigned char nDepth;
    unsigned char vchFingerprint[4];
    unsigned int nChild;
    ChainCode chaincode;
    CKey key;

    CExtKey() : nDepth(0), nChild(0) { std::memset(vchFingerprint, 0, sizeof(vchFingerprint)); }

    friend bool operator==(const CExtKey& a, const CExtKey& b)
    {
        return a.nDepth == b.nDepth && std::memcmp(a.vchFingerprint, b.vchFingerprint, 4) == 0 &&
               a.nChild == b.nChild && a.chaincode == b.chaincode && a.key == b.key;
    }

    /** Writes the 74-byte form; the key must be valid (asserted). */
    void Encode(unsigned char code[QEP32_EXTKEY_SIZE]) const;
    /** Reads the 74-byte form; the key is set from bytes 42..73 as
     * compressed and is invalid when they are out of range. */
    void Decode(const unsigned char code[QEP32_EXTKEY_SIZE]);
    bool Derive(CExtKey& out, unsigned int nChild) const;
    CExtPubKey Neuter() const;
    /** The master key of a seed: HMAC-SHA512 keyed with "Korvane seed". */
    void SetMaster(const unsigned char* seed, unsigned int nSeedLen);
};

/** Creates and randomises the signing context. Call once, before any key
 * operation (asserted). */
void ECC_Start();

/** Destroys the signing context (if any). */
void ECC_Stop();

/** Whether a fresh key signs and verifies; start-up refuses to run when not. */
bool ECC_InitSanityCheck();

#endif // VESTRALON_KEY_H
