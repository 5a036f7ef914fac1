// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UINT256_H
#define VESTRALON_UINT256_H

// Opaque fixed-width blobs for hashes and identifiers. They have no
// arithmetic (see arith_uint256.h); byte 0 is the least significant byte when
// a blob is read as a number, so the hex form shows the last byte first.

#include <crypto/common.h>

#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

template <unsigned int BITS>
class base_blob
{
protected:
    static constexpr int WIDTH = BITS / 8;
    uint8_t data[WIDTH];

public:
    base_blob() { std::memset(data, 0, sizeof(data)); }

    /** Copies exactly WIDTH bytes in order; any other length is a
     * programming error and stops the program. */
    explicit base_blob(const std::vector<unsigned char>& vch);

    bool IsNull() const
    {
        for (int i = 0; i < WIDTH; i++)
            if (data[i] != 0) return false;
        return true;
    }

    void SetNull() { std::memset(data, 0, sizeof(data)); }

    /** Byte-string comparison of the stored bytes from byte 0 upwards; this is
     * not numeric order (byte 0 is the least significant byte). */
    int Compare(const base_blob& other) const { return std::memcmp(data, other.data, sizeof(data)); }

    friend bool operator==(const base_blob& a, const base_blob& b) { return a.Compare(b) == 0; }
    friend bool operator!=(const base_blob& a, const base_blob& b) { return a.Compare(b) != 0; }
    friend bool operator<(const base_blob& a, const base_blob& b) { return a.Compare(b) < 0; }

    /** 2*WIDTH lowercase hex digits, last byte first. */
    std::string GetHex() const;
    /** Parses hex into the blob: leading whitespace and an optional "0x" are
     * skipped, the leading run of hex digits is read from its end (its last
     * digit is the low half of byte 0), anything after the run is ignored and
     * digits beyond 2*WIDTH at the run's start are dropped. Never fails: text
     * without hex digits gives zero. */
    void SetHex(const char* psz);
    void SetHex(const std::string& str);
    std::string ToString() const;

    unsigned char* begin() { return &data[0]; }
    unsigned char* end() { return &data[WIDTH]; }
    const unsigned char* begin() const { return &data[0]; }
    const unsigned char* end() const { return &data[WIDTH]; }
    unsigned int size() const { return sizeof(data); }

    /** Serialized form: the WIDTH stored bytes, no length. */
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        s.write((const char*)data, sizeof(data));
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        s.read((char*)data, sizeof(data));
    }
};

/** 160-bit blob: key ids and script ids (RIPEMD-160 of SHA-256). */
class uint160 : public base_blob<160>
{
public:
    uint160() {}
    uint160(const base_blob<160>& b) : base_blob<160>(b) {}
    explicit uint160(const std::vector<unsigned char>& vch) : base_blob<160>(vch) {}
};

/** 256-bit blob: block ids, transaction ids, merkle roots, other hashes. */
class uint256 : public base_blob<256>
{
public:
    uint256() {}
    uint256(const base_blob<256>& b) : base_blob<256>(b) {}
    explicit uint256(const std::vector<unsigned char>& vch) : base_blob<256>(vch) {}

    /** Bytes 0 to 7 as a little-endian 64-bit number; the stored bytes are
     * already a hash, so this is a cheap key for hash tables. */
    uint64_t GetCheapHash() const { return ReadLE64(data); }
};

/** uint256 from hex text, parsed as SetHex does. */
inline uint256 uint256S(const char* str)
{
    uint256 rv;
    rv.SetHex(str);
    return rv;
}

inline uint256 uint256S(const std::string& str)
{
    uint256 rv;
    rv.SetHex(str);
    return rv;
}

#endif // VESTRALON_UINT256_H
