// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_PUBKEY_H
#define VESTRALON_PUBKEY_H

// Public keys on secp256k1, their verification and recovery, and the public
// half of hierarchical deterministic (QEP32) keys. Every operation here runs
// in the process-wide verification context, which exists while at least one
// ECCVerifyHandle is alive; calling into this file without one is a
// programming error (assertion).

#include <util/hash.h>
#include <util/serialize.h>
#include <util/uint256.h>

#include <secp256k1.h>

#include <cstring>
#include <vector>

/** Length of the 74-byte encoding of extended keys (CExtKey, CExtPubKey). */
const unsigned int QEP32_EXTKEY_SIZE = 74;

/** The id of a public key: Hash160 (RIPEMD-160 of SHA-256) of its bytes.
 * Ordered as 20 bytes in memcmp order. */
class CKeyID : public uint160
{
public:
    CKeyID() : uint160() {}
    explicit CKeyID(const uint160& in) : uint160(in) {}
};

/** The 32-byte chain code of an extended key. */
typedef uint256 ChainCode;

/**
 * A public key in its serialized form, held in a fixed 65-byte array. The
 * first byte decides the length: 0x02/0x03 is a 33-byte compressed key,
 * 0x04 (and the hybrid 0x06/0x07) a 65-byte uncompressed key, anything else
 * an invalid key of length 0 (an invalid key has first byte 0xff and all
 * other bytes zero). Whether the bytes are a point on the curve is only
 * checked by IsFullyValid and the operations that parse the point.
 */
class CPubKey
{
public:
    static constexpr unsigned int PUBLIC_KEY_SIZE = 65;
    static constexpr unsigned int COMPRESSED_PUBLIC_KEY_SIZE = 33;

private:
    unsigned char vch[PUBLIC_KEY_SIZE];

    void Invalidate()
    {
        std::memset(vch, 0, sizeof(vch));
        vch[0] = 0xFF;
    }

public:
    /** The length a key with this first byte has: 33, 65 or 0. */
    static unsigned int GetLen(unsigned char chHeader)
    {
        if (chHeader == 2 || chHeader == 3) return COMPRESSED_PUBLIC_KEY_SIZE;
        if (chHeader == 4 || chHeader == 6 || chHeader == 7) return PUBLIC_KEY_SIZE;
        return 0;
    }

    CPubKey() { Invalidate(); }

    /** Copies the range when its length is what its first byte says;
     * otherwise the key becomes invalid. */
    template <typename T>
    void Set(const T pbegin, const T pend)
    {
        size_t len = pend == pbegin ? 0 : GetLen(pbegin[0]);
        if (len && len == (size_t)(pend - pbegin)) {
            unsigned char tmp[PUBLIC_KEY_SIZE] = {0}; // the range may be this key's own bytes
            std::memcpy(tmp, (const unsigned char*)&pbegin[0], len);
            std::memcpy(vch, tmp, sizeof(vch));
        } else {
            Invalidate();
        }
    }

    template <typename T>
    CPubKey(const T pbegin, const T pend)
    {
        Set(pbegin, pend);
    }

    explicit CPubKey(const std::vector<unsigned char>& _vch) { Set(_vch.begin(), _vch.end()); }

    unsigned int size() const { return GetLen(vch[0]); }
    const unsigned char* data() const { return vch; }
    const unsigned char* begin() const { return vch; }
    const unsigned char* end() const { return vch + size(); }
    const unsigned char& operator[](unsigned int pos) const { return vch[pos]; }

    friend bool operator==(const CPubKey& a, const CPubKey& b)
    {
        return a.vch[0] == b.vch[0] && std::memcmp(a.vch, b.vch, a.size()) == 0;
    }
    friend bool operator!=(const CPubKey& a, const CPubKey& b) { return !(a == b); }
    friend bool operator<(const CPubKey& a, const CPubKey& b)
    {
        return a.vch[0] < b.vch[0] || (a.vch[0] == b.vch[0] && std::memcmp(a.vch, b.vch, a.size()) < 0);
    }

    /** CompactSize of size(), then the size() bytes. */
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        unsigned int len = size();
        ::WriteCompactSize(s, len);
        s.write((const char*)vch, len);
    }

    /** Reads a CompactSize length. Up to 65 bytes are read into the key,
     * which is kept only when the length is what the first byte says; a
     * longer length is skipped. Either way a mismatch leaves the key invalid.
     * A stream that ends early throws its read error (the key is then
     * invalid). */
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        Invalidate();
        uint64_t len = ::ReadCompactSize(s);
        unsigned char buf[PUBLIC_KEY_SIZE];
        if (len <= PUBLIC_KEY_SIZE) {
            if (len) s.read((char*)buf, len);
            Set(buf, buf + len);
        } else {
            while (len > 0) {
                size_t n = len < sizeof(buf) ? (size_t)len : sizeof(buf);
                s.read((char*)buf, n);
                len -= n;
            }
        }
    }

    /** Hash160 of the key's bytes. */
    CKeyID GetID() const { return CKeyID(Hash160(vch, vch + size())); }

    /** Double SHA-256 of the key's bytes (the wallet derives IVs from it). */
    uint256 GetHash() const { return Hash(vch, vch + size()); }

    /** The first byte gives a length (the point itself is not checked). */
    bool IsValid() const { return size() > 0; }

    /** Valid and a point on the curve. */
    bool IsFullyValid() const;

    bool IsCompressed() const { return size() == COMPRESSED_PUBLIC_KEY_SIZE; }

    /** Checks a DER-like signature (parsed laxly, normalised to low S, so
     * high-S signatures pass) of a 32-byte digest. False for an invalid or
     * unparsable key, an empty or unparsable signature, or a bad signature. */
    bool Verify(const uint256& hash, const std::vector<unsigned char>& vchSig) const;

    /** True when the signature parses laxly and already has low S. */
    static bool CheckLowS(const std::vector<unsigned char>& vchSig);

    /** Sets this key from a 65-byte compact signature of hash: header byte
     * 27 + recovery id + 4 when compressed (only its low three bits after
     * subtracting 27 are used). False, leaving the key unchanged, when the
     * signature is not 65 bytes or recovery fails. */
    bool RecoverCompact(const uint256& hash, const std::vector<unsigned char>& vchSig);

    /** Rewrites a parsable key in its 65-byte form; false otherwise. */
    bool Decompress();

    /** Non-hardened child derivation; the key must be a valid 33-byte key
     * and nChild below 0x80000000 (both asserted). False when the point does
     * not parse or the tweak fails. */
    bool Derive(CPubKey& pubkeyChild, ChainCode& ccChild, unsigned int nChild, const ChainCode& cc) const;
};

/** An extended public key (QEP32). */
struct CExtPubKey {
    unsigned char nDepth;
    unsigned char vchFingerprint[4];
    unsigned int nChild;
    ChainCode chaincode;
    CPubKey pubkey;

    CExtPubKey() : nDepth(0), nChild(0) { std::memset(vchFingerprint, 0, sizeof(vchFingerprint)); }

    friend bool operator==(const CExtPubKey& a, const CExtPubKey& b)
    {
        return a.nDepth == b.nDepth && std::memcmp(a.vchFingerprint, b.vchFingerprint, 4) == 0 &&
               a.nChild == b.nChild && a.chaincode == b.chaincode && a.pubkey == b.pubkey;
    }

    /** Writes the 74-byte form; the key must be 33 bytes (asserted). */
    void Encode(unsigned char code[QEP32_EXTKEY_SIZE]) const;
    /** Reads the 74-byte form; the key is valid only when byte 41 is 0x02 or
     * 0x03. */
    void Decode(const unsigned char code[QEP32_EXTKEY_SIZE]);
    /** Non-hardened child nChild (asserted below 0x80000000). */
    bool Derive(CExtPubKey& out, unsigned int nChild) const;
};

/**
 * Keeps the process-wide verification context alive: the first handle
 * creates it, the last one destroyed frees it. Handles are made and dropped
 * only during start-up and shutdown (the count is not thread-safe).
 */
class ECCVerifyHandle
{
    static int refcount;

public:
    ECCVerifyHandle();
    ~ECCVerifyHandle();
    ECCVerifyHandle(const ECCVerifyHandle&) = delete;
    ECCVerifyHandle& operator=(const ECCVerifyHandle&) = delete;
};

/**
 * Parses a DER-like ECDSA signature as loosely as the signatures already in
 * the block chain require: the sequence length is ignored, long-form lengths
 * and leading zero bytes are accepted, and trailing bytes after S are
 * ignored. An R or S that does not fit below the group order gives success
 * with a signature that never verifies. Returns 0 only when the structure is
 * missing or runs past the input. Consensus depends on exactly what this
 * accepts; do not replace it with the library's strict parser.
 */
int ecdsa_signature_parse_der_lax(const secp256k1_context* ctx, secp256k1_ecdsa_signature* sig,
                                  const unsigned char* input, size_t inputlen);

#endif // VESTRALON_PUBKEY_H
