// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/hash.h>

#include <crypto/common.h>
#include <crypto/hmac_sha512.h>

#include <cassert>

namespace hash_detail {
// The byte's value doesn't enter a digest: RangeBegin gives out this address only for an empty
// range, whose RangeSize is 0.
const unsigned char blank[1] = {0};
} // namespace hash_detail

namespace {

// r must stay within 1 to 31, because a shift by 32 bits is undefined; the callers here pass 13
// and 15.
inline uint32_t ROTL32(uint32_t x, int8_t r)
{
    return (x << r) | (x >> (32 - r));
}

inline uint64_t ROTL64(uint64_t x, int b)
{
    return (x << b) | (x >> (64 - b));
}

inline void SipRound(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3)
{
    v0 += v1;
    v1 = ROTL64(v1, 13);
    v1 ^= v0;
    v0 = ROTL64(v0, 32);
    v2 += v3;
    v3 = ROTL64(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = ROTL64(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = ROTL64(v1, 17);
    v1 ^= v2;
    v2 = ROTL64(v2, 32);
}

/** Compresses one 64-bit message word (two rounds: SipHash-2-4). */
inline void SipCompress(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3, uint64_t m)
{
    // The word enters v3 before the two rounds and v0 after them, so the rounds run between its
    // two uses.
    v3 ^= m;
    SipRound(v0, v1, v2, v3);
    SipRound(v0, v1, v2, v3);
    v0 ^= m;
}

/** Compresses the last word and runs the four finalisation rounds. */
inline uint64_t SipFinish(uint64_t v0, uint64_t v1, uint64_t v2, uint64_t v3, uint64_t last)
{
    SipCompress(v0, v1, v2, v3, last);
    // Sets the finalisation apart from the compression of one more message word.
    v2 ^= 0xFF;
    SipRound(v0, v1, v2, v3);
    SipRound(v0, v1, v2, v3);
    SipRound(v0, v1, v2, v3);
    SipRound(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

} // namespace

unsigned int MurmurHash3(unsigned int nHashSeed, const std::vector<unsigned char>& vDataToHash)
{
    // The reference x86 32-bit variant.
    uint32_t h1 = nHashSeed;
    const uint32_t c1 = 0xcc9e2d51;
    const uint32_t c2 = 0x1b873593;

    // Whole 4-byte blocks only: 11 bytes give 2 blocks and leave a tail of 3.
    const size_t nblocks = vDataToHash.size() / 4;

    // body
    const uint8_t* blocks = vDataToHash.data();
    for (size_t i = 0; i < nblocks; ++i) {
        uint32_t k1 = ReadLE32(blocks + i * 4);

        k1 *= c1;
        k1 = ROTL32(k1, 15);
        k1 *= c2;

        h1 ^= k1;
        h1 = ROTL32(h1, 13);
        h1 = h1 * 5 + 0xe6546b64;
    }

    // tail
    const uint8_t* tail = blocks + nblocks * 4;
    uint32_t k1 = 0;
    // The cases fall through so that the tail is gathered little-endian like a block: bytes 01 02
    // 03 give k1 = 0x030201. With no bytes left, h1 is not touched here.
    switch (vDataToHash.size() & 3) {
    case 3:
        k1 ^= tail[2] << 16;
        // fall through
    case 2:
        k1 ^= tail[1] << 8;
        // fall through
    case 1:
        k1 ^= tail[0];
        k1 *= c1;
        k1 = ROTL32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
    }

    // finalization
    h1 ^= (uint32_t)vDataToHash.size();
    h1 ^= h1 >> 16;
    h1 *= 0x85ebca6b;
    h1 ^= h1 >> 13;
    h1 *= 0xc2b2ae35;
    h1 ^= h1 >> 16;

    return h1;
}

void QEP32Hash(const uint256& chainCode, unsigned int nChild, unsigned char header, const unsigned char data[32], unsigned char output[64])
{
    unsigned char num[4];
    WriteBE32(num, nChild);
    CHMAC_SHA512(chainCode.begin(), chainCode.size()).Write(&header, 1).Write(data, 32).Write(num, 4).Finalize(output);
}

CSipHasher::CSipHasher(uint64_t k0, uint64_t k1)
{
    v[0] = 0x736f6d6570736575ULL ^ k0;
    v[1] = 0x646f72616e646f6dULL ^ k1;
    v[2] = 0x6c7967656e657261ULL ^ k0;
    v[3] = 0x7465646279746573ULL ^ k1;
    count = 0;
    tmp = 0;
}

CSipHasher& CSipHasher::Write(uint64_t data)
{
    // The word is compressed directly, past tmp. At a multiple of 8 no bytes are pending there, so
    // the order of the input is kept.
    assert(count % 8 == 0);
    SipCompress(v[0], v[1], v[2], v[3], data);
    count += 8;
    return *this;
}

CSipHasher& CSipHasher::Write(const unsigned char* data, size_t size)
{
    uint64_t v0 = v[0], v1 = v[1], v2 = v[2], v3 = v[3];
    uint64_t t = tmp;
    int c = count;

    while (size--) {
        // The running count picks the byte's place in the word, so input may be split across calls
        // at any point: after 10 bytes, the next one is shifted by 16.
        t |= ((uint64_t)(*(data++))) << (8 * (c % 8));
        c++;
        // The eighth byte completes the word. Clearing t afterwards keeps tmp down to the count %
        // 8 pending bytes, at most 7, which leaves the top byte free for the length in Finalize.
        if ((c & 7) == 0) {
            SipCompress(v0, v1, v2, v3, t);
            t = 0;
        }
    }

    v[0] = v0;
    v[1] = v1;
    v[2] = v2;
    v[3] = v3;
    count = c;
    tmp = t;

    return *this;
}

uint64_t CSipHasher::Finalize() const
{
    // SipHash mixes in the total length modulo 256 as the top byte.
    const uint64_t t = tmp | (((uint64_t)count) << 56);
    // SipFinish takes the state by value, so the members stay as they were and writing can go on.
    return SipFinish(v[0], v[1], v[2], v[3], t);
}

uint64_t SipHashUint256(uint64_t k0, uint64_t k1, const uint256& val)
{
    // These starting values must match the CSipHasher constructor, or the two would disagree on
    // the same bytes.
    uint64_t v0 = 0x736f6d6570736575ULL ^ k0;
    uint64_t v1 = 0x646f72616e646f6dULL ^ k1;
    uint64_t v2 = 0x6c7967656e657261ULL ^ k0;
    uint64_t v3 = 0x7465646279746573ULL ^ k1;
    const unsigned char* p = val.begin();
    SipCompress(v0, v1, v2, v3, ReadLE64(p));
    SipCompress(v0, v1, v2, v3, ReadLE64(p + 8));
    SipCompress(v0, v1, v2, v3, ReadLE64(p + 16));
    SipCompress(v0, v1, v2, v3, ReadLE64(p + 24));
    // 32 bytes fill four words exactly, so the last word holds only the length, as Finalize builds
    // it with count 32 and tmp 0.
    return SipFinish(v0, v1, v2, v3, ((uint64_t)32) << 56);
}
