// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CRYPTO_COMMON_H
#define VESTRALON_CRYPTO_COMMON_H

// Fixed-order loads and stores of 16-, 32- and 64-bit integers from byte
// buffers. The pointers need no alignment.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <endian.h>

inline uint16_t ReadLE16(const unsigned char* ptr)
{
    uint16_t x;
    std::memcpy(&x, ptr, 2);
    return le16toh(x);
}

inline uint32_t ReadLE32(const unsigned char* ptr)
{
    uint32_t x;
    std::memcpy(&x, ptr, 4);
    return le32toh(x);
}

inline uint64_t ReadLE64(const unsigned char* ptr)
{
    uint64_t x;
    std::memcpy(&x, ptr, 8);
    return le64toh(x);
}

inline void WriteLE16(unsigned char* ptr, uint16_t x)
{
    uint16_t v = htole16(x);
    std::memcpy(ptr, &v, 2);
}

inline void WriteLE32(unsigned char* ptr, uint32_t x)
{
    uint32_t v = htole32(x);
    std::memcpy(ptr, &v, 4);
}

inline void WriteLE64(unsigned char* ptr, uint64_t x)
{
    uint64_t v = htole64(x);
    std::memcpy(ptr, &v, 8);
}

inline uint16_t ReadBE16(const unsigned char* ptr)
{
    uint16_t x;
    std::memcpy(&x, ptr, 2);
    return be16toh(x);
}

inline uint32_t ReadBE32(const unsigned char* ptr)
{
    uint32_t x;
    std::memcpy(&x, ptr, 4);
    return be32toh(x);
}

inline uint64_t ReadBE64(const unsigned char* ptr)
{
    uint64_t x;
    std::memcpy(&x, ptr, 8);
    return be64toh(x);
}

inline void WriteBE16(unsigned char* ptr, uint16_t x)
{
    uint16_t v = htobe16(x);
    std::memcpy(ptr, &v, 2);
}

inline void WriteBE32(unsigned char* ptr, uint32_t x)
{
    uint32_t v = htobe32(x);
    std::memcpy(ptr, &v, 4);
}

inline void WriteBE64(unsigned char* ptr, uint64_t x)
{
    uint64_t v = htobe64(x);
    std::memcpy(ptr, &v, 8);
}

// The buffering of a block hash's Write: len bytes of data go to
// `transform` in whole blocks of BLOCK bytes. A partial block pending in buf
// (bytes % BLOCK of it) is completed first, whole blocks are hashed straight
// from data, and the tail is kept in buf. `bytes` counts every byte written.
template <size_t BLOCK, typename Transform>
inline void WriteBlocks(unsigned char* buf, uint64_t& bytes, const unsigned char* data, size_t len, Transform transform)
{
    const unsigned char* end = data + len;
    size_t bufsize = bytes % BLOCK;
    if (bufsize && bufsize + len >= BLOCK) {
        std::memcpy(buf + bufsize, data, BLOCK - bufsize);
        bytes += BLOCK - bufsize;
        data += BLOCK - bufsize;
        transform(buf);
        bufsize = 0;
    }
    while (static_cast<size_t>(end - data) >= BLOCK) {
        transform(data);
        bytes += BLOCK;
        data += BLOCK;
    }
    if (end > data) {
        std::memcpy(buf + bufsize, data, end - data);
        bytes += end - data;
    }
}

// The closing of a block hash: the byte 0x80, zeros up to LENBYTES before a
// block boundary, then the message length in bits in the last LENBYTES bytes
// (big-endian, or little-endian when LITTLE is set), all through
// hasher.Write. `bytes` is the message length before padding. Lengths beyond
// 2^61 bytes are not supported, so only the low 8 length bytes can be
// non-zero.
template <size_t BLOCK, size_t LENBYTES, bool LITTLE, typename Hasher>
inline void WriteLengthPadding(Hasher& hasher, uint64_t bytes)
{
    static_assert(LENBYTES >= 8 && LENBYTES < BLOCK, "length field");
    static const unsigned char pad[BLOCK] = {0x80};
    unsigned char sizedesc[LENBYTES] = {0};
    if (LITTLE) {
        WriteLE64(sizedesc, bytes << 3);
    } else {
        WriteBE64(sizedesc + LENBYTES - 8, bytes << 3);
    }
    hasher.Write(pad, 1 + ((2 * BLOCK - LENBYTES - 1 - (bytes % BLOCK)) % BLOCK));
    hasher.Write(sizedesc, LENBYTES);
}

#endif // VESTRALON_CRYPTO_COMMON_H
