// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_HASH_H
#define VESTRALON_HASH_H

// The node's hash compositions: double SHA-256 (block ids, transaction ids,
// merkle trees, checksums), RIPEMD-160 of SHA-256 (key and script ids), the
// hashing stream CHashWriter, keyed SipHash-2-4 for salted hash tables,
// MurmurHash3 for bloom filters and the child-key derivation hash. A 32-byte
// digest is returned as a uint256 and a 20-byte one as a uint160, first
// digest byte at byte 0 (so the hex form shows the digest reversed).

#include <crypto/ripemd160.h>
#include <crypto/sha256.h>
#include <util/prevector.h>
#include <util/serialize.h>
#include <util/uint256.h>
#include <util/version.h>

#include <cstdint>
#include <vector>

/** SHA-256 of the SHA-256 of the input, 32 bytes. */
class CDoubleSHA256
{
private:
    CSHA256 sha;

public:
    static const size_t OUTPUT_SIZE = CSHA256::OUTPUT_SIZE;

    void Finalize(unsigned char hash[OUTPUT_SIZE])
    {
        unsigned char buf[CSHA256::OUTPUT_SIZE];
        sha.Finalize(buf);
        sha.Reset().Write(buf, CSHA256::OUTPUT_SIZE).Finalize(hash);
    }

    CDoubleSHA256& Write(const unsigned char* data, size_t len)
    {
        sha.Write(data, len);
        return *this;
    }

    CDoubleSHA256& Reset()
    {
        sha.Reset();
        return *this;
    }
};

/** RIPEMD-160 of the SHA-256 of the input, 20 bytes. */
class CSHA256RIPEMD160
{
private:
    CSHA256 sha;

public:
    static const size_t OUTPUT_SIZE = CRIPEMD160::OUTPUT_SIZE;

    void Finalize(unsigned char hash[OUTPUT_SIZE])
    {
        unsigned char buf[CSHA256::OUTPUT_SIZE];
        sha.Finalize(buf);
        CRIPEMD160().Write(buf, CSHA256::OUTPUT_SIZE).Finalize(hash);
    }

    CSHA256RIPEMD160& Write(const unsigned char* data, size_t len)
    {
        sha.Write(data, len);
        return *this;
    }

    CSHA256RIPEMD160& Reset()
    {
        sha.Reset();
        return *this;
    }
};

namespace hash_detail {
/** Stands in for the data pointer of an empty range, so a hasher is never
 * handed a null pointer. */
extern const unsigned char blank[1];

template <typename It>
inline const unsigned char* RangeBegin(const It pbegin, const It pend)
{
    return pbegin == pend ? blank : reinterpret_cast<const unsigned char*>(&pbegin[0]);
}

template <typename It>
inline size_t RangeSize(const It pbegin, const It pend)
{
    return (pend - pbegin) * sizeof(pbegin[0]);
}
} // namespace hash_detail

/** Double SHA-256 of a range of bytes (any contiguous range of one-byte or
 * wider elements; the element size times the count is hashed). */
template <typename T1>
inline uint256 Hash(const T1 pbegin, const T1 pend)
{
    uint256 result;
    CDoubleSHA256()
        .Write(hash_detail::RangeBegin(pbegin, pend), hash_detail::RangeSize(pbegin, pend))
        .Finalize(result.begin());
    return result;
}

/** Double SHA-256 of the concatenation of two ranges. */
template <typename T1, typename T2>
inline uint256 Hash(const T1 p1begin, const T1 p1end, const T2 p2begin, const T2 p2end)
{
    uint256 result;
    CDoubleSHA256()
        .Write(hash_detail::RangeBegin(p1begin, p1end), hash_detail::RangeSize(p1begin, p1end))
        .Write(hash_detail::RangeBegin(p2begin, p2end), hash_detail::RangeSize(p2begin, p2end))
        .Finalize(result.begin());
    return result;
}

/** RIPEMD-160 of the SHA-256 of a range of bytes. */
template <typename T1>
inline uint160 Hash160(const T1 pbegin, const T1 pend)
{
    uint160 result;
    CSHA256RIPEMD160()
        .Write(hash_detail::RangeBegin(pbegin, pend), hash_detail::RangeSize(pbegin, pend))
        .Finalize(result.begin());
    return result;
}

/** RIPEMD-160 of the SHA-256 of a byte vector (any allocator). */
template <typename A>
inline uint160 Hash160(const std::vector<unsigned char, A>& vch)
{
    return Hash160(vch.begin(), vch.end());
}

/** Hash160 of the bytes of a small-buffer vector (a script's storage). */
template <unsigned int N, typename T, typename S, typename D>
inline uint160 Hash160(const prevector<N, T, S, D>& vch)
{
    return Hash160(vch.begin(), vch.end());
}

/** A write-only stream that feeds everything serialized into it to double
 * SHA-256. It carries a serialization type and version like every stream,
 * so objects serialize into it exactly as into a memory stream. */
class CHashWriter
{
private:
    CDoubleSHA256 ctx;
    const int nType;
    const int nVersion;

public:
    CHashWriter(int nTypeIn, int nVersionIn) : nType(nTypeIn), nVersion(nVersionIn) {}

    int GetType() const { return nType; }
    int GetVersion() const { return nVersion; }

    void write(const char* pch, size_t size)
    {
        ctx.Write(reinterpret_cast<const unsigned char*>(pch), size);
    }

    /** The double SHA-256 of all bytes written. Consumes the writer: do not
     * write to it or call GetHash again afterwards. */
    uint256 GetHash()
    {
        uint256 result;
        ctx.Finalize(result.begin());
        return result;
    }

    template <typename T>
    CHashWriter& operator<<(const T& obj)
    {
        ::Serialize(*this, obj);
        return *this;
    }
};

/** Double SHA-256 of the object's serialization with the given type and
 * version (block headers: SERTYPE_HASH and the protocol version, the
 * defaults; transaction ids: SERTYPE_HASH and SERFLAG_NO_WITNESS). */
template <typename T>
uint256 SerializeHash(const T& obj, int nType = SERTYPE_HASH, int nVersion = PROTOCOL_VERSION)
{
    CHashWriter ss(nType, nVersion);
    ss << obj;
    return ss.GetHash();
}

/** Keyed SipHash-2-4. Finalize does not consume the state: a hasher may be
 * written to and finalized again, and a copy carries its keyed prefix. */
class CSipHasher
{
private:
    uint64_t v[4];
    uint64_t tmp;
    int count;

public:
    CSipHasher(uint64_t k0, uint64_t k1);
    /** Appends the eight little-endian bytes of data. Only allowed while the
     * number of bytes written is a multiple of 8 (asserted). */
    CSipHasher& Write(uint64_t data);
    CSipHasher& Write(const unsigned char* data, size_t size);
    /** SipHash-2-4 of everything written so far. */
    uint64_t Finalize() const;
};

/** SipHash-2-4 under (k0, k1) of the 32 stored bytes of val; equal to a
 * CSipHasher given the same bytes, without the byte loop. */
uint64_t SipHashUint256(uint64_t k0, uint64_t k1, const uint256& val);

/** MurmurHash3 (x86, 32-bit) of the bytes under the seed, for bloom filters. */
unsigned int MurmurHash3(unsigned int nHashSeed, const std::vector<unsigned char>& vDataToHash);

/** Child-key derivation hash: HMAC-SHA512 keyed with the 32 bytes of the
 * chain code over the header byte, the 32 data bytes and nChild as 4
 * big-endian bytes. Writes 64 bytes to output: the key tweak, then the
 * child's chain code. */
void QEP32Hash(const uint256& chainCode, unsigned int nChild, unsigned char header, const unsigned char data[32], unsigned char output[64]);

#endif // VESTRALON_HASH_H
