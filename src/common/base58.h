// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_BASE58_H
#define VESTRALON_BASE58_H

// Base-58 text for keys and scripts. Addresses and private-key texts are
// Base58Check strings: a network prefix, a payload and a 4-byte checksum (the
// first 4 bytes of the double SHA-256 of prefix and payload), written in an
// alphabet without the look-alike characters 0, O, I and l. The prefixes come
// from the selected chain parameters (Params()).

#include <common/chainparams.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <script/standard.h>
#include <support/allocators/zeroafterfree.h>

#include <string>
#include <vector>

/** Base-58 text of a byte range: one '1' per leading zero byte, then the
 * digits of the rest read as a big-endian number. No bytes give "". */
std::string EncodeBase58(const unsigned char* pbegin, const unsigned char* pend);
std::string EncodeBase58(const std::vector<unsigned char>& vch);

/** Decodes base-58 text into vchRet. Leading and trailing ASCII white space
 * (space, \t, \n, \v, \f, \r; never locale-dependent) is allowed; anything
 * else outside the alphabet, or white space between digits, fails. Returns
 * false on failure (vchRet then holds nothing useful); never throws. The
 * std::string form also fails on a text with an embedded NUL character. */
bool DecodeBase58(const char* psz, std::vector<unsigned char>& vchRet);
bool DecodeBase58(const std::string& str, std::vector<unsigned char>& vchRet);

/** EncodeBase58 of the bytes followed by their 4-byte checksum. The check
 * decoding is CBase58Data::SetString. */
std::string EncodeBase58Check(const std::vector<unsigned char>& vchIn);

/**
 * A prefix (version bytes) and a payload with their Base58Check text. The
 * payload may be secret (CKorvaneSecret), so its storage is wiped when freed.
 * Objects order by prefix, then payload, both compared bytewise with a proper
 * prefix first, so addresses can key sorted containers.
 */
class CBase58Data
{
protected:
    //! the version prefix
    std::vector<unsigned char> vchVersion;

    //! the payload, wiped when released
    typedef std::vector<unsigned char, zero_after_free_allocator<unsigned char>> vector_uchar;
    vector_uchar vchData;

    CBase58Data();
    void SetData(const std::vector<unsigned char>& vchVersionIn, const void* pdata, size_t nSize);
    void SetData(const std::vector<unsigned char>& vchVersionIn, const unsigned char* pbegin, const unsigned char* pend);

public:
    /** Decodes Base58Check text with nVersionBytes prefix bytes. On a bad
     * character, a bad checksum or too few bytes both members are cleared and
     * false is returned. */
    bool SetString(const char* psz, unsigned int nVersionBytes = 1);
    bool SetString(const std::string& str);
    std::string ToString() const;
    /** -1, 0 or 1. */
    int CompareTo(const CBase58Data& b58) const;

    bool operator==(const CBase58Data& b58) const { return CompareTo(b58) == 0; }
    bool operator<=(const CBase58Data& b58) const { return CompareTo(b58) <= 0; }
    bool operator>=(const CBase58Data& b58) const { return CompareTo(b58) >= 0; }
    bool operator<(const CBase58Data& b58) const { return CompareTo(b58) < 0; }
    bool operator>(const CBase58Data& b58) const { return CompareTo(b58) > 0; }
};

/**
 * An address: a 20-byte key id or script id under one of three prefixes of
 * the chain parameters: PUBKEY_ADDRESS for key ids, and for script ids both
 * SCRIPT_ADDRESS (the classic prefix, still accepted) and SCRIPT_ADDRESS2
 * (the prefix this program writes). Text parsing is the base's SetString.
 */
class CKorvaneAddress : public CBase58Data
{
public:
    CKorvaneAddress() {}
    /** The address of a destination, script ids under SCRIPT_ADDRESS2; a
     * CNoDestination leaves the address empty (not valid). */
    explicit CKorvaneAddress(const CTxDestination& dest) { Set(dest, CChainParams::SCRIPT_ADDRESS2); }
    explicit CKorvaneAddress(const std::string& strAddress) { SetString(strAddress); }
    explicit CKorvaneAddress(const char* pszAddress) { SetString(pszAddress); }

    bool Set(const CKeyID& id);
    /** type must be SCRIPT_ADDRESS or SCRIPT_ADDRESS2 (asserted). */
    bool Set(const CScriptID& id, CChainParams::Base58Type type);
    /** type as above; false for a CNoDestination, which changes nothing. */
    bool Set(const CTxDestination& dest, CChainParams::Base58Type type);

    /** A 20-byte payload under one of the three address prefixes of params
     * (the selected parameters for the first form). */
    bool IsValid() const;
    bool IsValid(const CChainParams& params) const;

    /** The destination: CNoDestination when not valid. */
    CTxDestination Get() const;
    /** The key id of a valid key-hash address; false otherwise. */
    bool GetKeyID(CKeyID& keyID) const;
    /** A valid address under either script prefix. */
    bool IsScript() const;
};

/**
 * A private-key text: prefix SECRET_KEY, the 32 secret bytes and, for a key
 * whose public key is compressed, one more byte 0x01.
 */
class CKorvaneSecret : public CBase58Data
{
public:
    CKorvaneSecret() {}
    explicit CKorvaneSecret(const CKey& vchSecret) { SetKey(vchSecret); }

    /** The key must be valid (asserted). */
    void SetKey(const CKey& vchSecret);
    /** Requires at least 32 payload bytes (asserted); the key is invalid when
     * the bytes are out of range. Check IsValid first. */
    CKey GetKey() const;
    /** Prefix SECRET_KEY and a payload of 32 bytes, or of 33 ending in 0x01. */
    bool IsValid() const;
    /** SetString with one prefix byte, then IsValid. */
    bool SetString(const char* pszSecret);
    bool SetString(const std::string& strSecret);
};

#endif // VESTRALON_BASE58_H
