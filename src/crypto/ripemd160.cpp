// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <crypto/ripemd160.h>

#include <crypto/common.h>

#include <cstring>

// Portable, fully unrolled compression function (two parallel lines of 80
// steps each); the only variant.
namespace ripemd160 {
namespace {

// Computes the 20-byte RIPEMD-160 digest of a byte stream fed in pieces of any length. Write
// passes data through WriteBlocks, which hands whole 64-byte blocks to Transform and keeps a
// partial one in buf, while bytes holds the running total that also gives the fill of buf.
// Transform folds each block into the five chaining words in s. Finalize sends padding and length
// through Write, so the last block takes the same path, then serialises s. The object is then
// spent until Reset restores the starting state.
inline uint32_t f1(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
// Bitwise select: where a bit of x is 1 the result takes y, elsewhere z. With x = 0xF0, y = 0xAA
// and z = 0x55 the low byte is 0xA0 | 0x05 = 0xA5.
inline uint32_t f2(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t f3(uint32_t x, uint32_t y, uint32_t z) { return (x | ~y) ^ z; }
// The same select as f2 with the roles moved: z is the selector, taking x where its bit is 1 and y
// where it is 0. Swapping f2 and f4 still compiles but changes the digest.
inline uint32_t f4(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t f5(uint32_t x, uint32_t y, uint32_t z) { return x ^ (y | ~z); }
// n must stay within 1 to 31, because n = 0 would shift a 32-bit value by 32, which is undefined.
// The callers here pass 5 to 15. For example, Rotl(0x80000001, 5) is 0x20 | 0x10 = 0x30, the top
// bit re-entering at bit 4.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

/** One step of either line; f is the step's f(b, c, d). The caller rotates
 * the variables' roles (a, b, c, d, e) -> (e, a, b, c, d) from step to step. */
inline void Round(uint32_t& a, uint32_t& c, uint32_t e, uint32_t f, uint32_t x, uint32_t k, int r)
{
    // The sums wrap modulo 2^32, which unsigned arithmetic guarantees and the hash relies on. f
    // arrives by value, computed from c before the next statement rotates it. b and d are not
    // parameters because a step leaves them unchanged.
    a = Rotl(a + f + x + k, r) + e;
    c = Rotl(c, 10);
}

// Fills five words with the fixed starting value of the hash. The constructor and Reset share it,
// so a reset object starts exactly like a new one.
void Initialize(uint32_t* s)
{
    s[0] = 0x67452301ul;
    s[1] = 0xefcdab89ul;
    s[2] = 0x98badcfeul;
    s[3] = 0x10325476ul;
    s[4] = 0xc3d2e1f0ul;
}

/** Compresses one 64-byte block (sixteen little-endian words) into the state. */
void Transform(uint32_t* s, const unsigned char* chunk)
{
    // Both lines start from the same chaining value and work on local copies. s stays untouched
    // until the end, where its old words are needed again.
    uint32_t a1 = s[0], b1 = s[1], c1 = s[2], d1 = s[3], e1 = s[4];
    uint32_t a2 = a1, b2 = b1, c2 = c1, d2 = d1, e2 = e1;
    // Loading the words little-endian gives the same digest on hosts of either byte order. chunk
    // may be unaligned, since WriteBlocks can pass a pointer straight into the caller's data.
    const uint32_t w0 = ReadLE32(chunk + 0), w1 = ReadLE32(chunk + 4), w2 = ReadLE32(chunk + 8), w3 = ReadLE32(chunk + 12);
    const uint32_t w4 = ReadLE32(chunk + 16), w5 = ReadLE32(chunk + 20), w6 = ReadLE32(chunk + 24), w7 = ReadLE32(chunk + 28);
    const uint32_t w8 = ReadLE32(chunk + 32), w9 = ReadLE32(chunk + 36), w10 = ReadLE32(chunk + 40), w11 = ReadLE32(chunk + 44);
    const uint32_t w12 = ReadLE32(chunk + 48), w13 = ReadLE32(chunk + 52), w14 = ReadLE32(chunk + 56), w15 = ReadLE32(chunk + 60);

    // Calls alternate between the first line (variables ending in 1) and the second (ending in 2),
    // which share only the message words. Here the first line takes the words in order, while the
    // second takes word (5 + 9i) mod 16 at step i: 5, 14, 7, 0 and so on. The new value lands in
    // a1, so the next step passes a1 where b1 stood, moving names instead of data.
    Round(a1, c1, e1, f1(b1, c1, d1), w0, 0x00000000u, 11);
    Round(a2, c2, e2, f5(b2, c2, d2), w5, 0x50a28be6u, 8);
    Round(e1, b1, d1, f1(a1, b1, c1), w1, 0x00000000u, 14);
    Round(e2, b2, d2, f5(a2, b2, c2), w14, 0x50a28be6u, 9);
    Round(d1, a1, c1, f1(e1, a1, b1), w2, 0x00000000u, 15);
    Round(d2, a2, c2, f5(e2, a2, b2), w7, 0x50a28be6u, 9);
    Round(c1, e1, b1, f1(d1, e1, a1), w3, 0x00000000u, 12);
    Round(c2, e2, b2, f5(d2, e2, a2), w0, 0x50a28be6u, 11);
    Round(b1, d1, a1, f1(c1, d1, e1), w4, 0x00000000u, 5);
    Round(b2, d2, a2, f5(c2, d2, e2), w9, 0x50a28be6u, 13);
    Round(a1, c1, e1, f1(b1, c1, d1), w5, 0x00000000u, 8);
    Round(a2, c2, e2, f5(b2, c2, d2), w2, 0x50a28be6u, 15);
    Round(e1, b1, d1, f1(a1, b1, c1), w6, 0x00000000u, 7);
    Round(e2, b2, d2, f5(a2, b2, c2), w11, 0x50a28be6u, 15);
    Round(d1, a1, c1, f1(e1, a1, b1), w7, 0x00000000u, 9);
    Round(d2, a2, c2, f5(e2, a2, b2), w4, 0x50a28be6u, 5);
    Round(c1, e1, b1, f1(d1, e1, a1), w8, 0x00000000u, 11);
    Round(c2, e2, b2, f5(d2, e2, a2), w13, 0x50a28be6u, 7);
    Round(b1, d1, a1, f1(c1, d1, e1), w9, 0x00000000u, 13);
    Round(b2, d2, a2, f5(c2, d2, e2), w6, 0x50a28be6u, 7);
    Round(a1, c1, e1, f1(b1, c1, d1), w10, 0x00000000u, 14);
    Round(a2, c2, e2, f5(b2, c2, d2), w15, 0x50a28be6u, 8);
    Round(e1, b1, d1, f1(a1, b1, c1), w11, 0x00000000u, 15);
    Round(e2, b2, d2, f5(a2, b2, c2), w8, 0x50a28be6u, 11);
    Round(d1, a1, c1, f1(e1, a1, b1), w12, 0x00000000u, 6);
    Round(d2, a2, c2, f5(e2, a2, b2), w1, 0x50a28be6u, 14);
    Round(c1, e1, b1, f1(d1, e1, a1), w13, 0x00000000u, 7);
    Round(c2, e2, b2, f5(d2, e2, a2), w10, 0x50a28be6u, 14);
    Round(b1, d1, a1, f1(c1, d1, e1), w14, 0x00000000u, 9);
    Round(b2, d2, a2, f5(c2, d2, e2), w3, 0x50a28be6u, 12);
    Round(a1, c1, e1, f1(b1, c1, d1), w15, 0x00000000u, 8);
    Round(a2, c2, e2, f5(b2, c2, d2), w12, 0x50a28be6u, 6);
    // Steps 16 to 31. The group opens on e1 because 16 mod 5 is 1, so the role rotation runs on
    // across the boundary. From here on each group's word order is the previous group's order sent
    // through one fixed permutation, in both lines: it maps 0 to 7, 1 to 4 and 2 to 13, and the
    // second line's opening 5 becomes 6.
    Round(e1, b1, d1, f2(a1, b1, c1), w7, 0x5a827999u, 7);
    Round(e2, b2, d2, f4(a2, b2, c2), w6, 0x5c4dd124u, 9);
    Round(d1, a1, c1, f2(e1, a1, b1), w4, 0x5a827999u, 6);
    Round(d2, a2, c2, f4(e2, a2, b2), w11, 0x5c4dd124u, 13);
    Round(c1, e1, b1, f2(d1, e1, a1), w13, 0x5a827999u, 8);
    Round(c2, e2, b2, f4(d2, e2, a2), w3, 0x5c4dd124u, 15);
    Round(b1, d1, a1, f2(c1, d1, e1), w1, 0x5a827999u, 13);
    Round(b2, d2, a2, f4(c2, d2, e2), w7, 0x5c4dd124u, 7);
    Round(a1, c1, e1, f2(b1, c1, d1), w10, 0x5a827999u, 11);
    Round(a2, c2, e2, f4(b2, c2, d2), w0, 0x5c4dd124u, 12);
    Round(e1, b1, d1, f2(a1, b1, c1), w6, 0x5a827999u, 9);
    Round(e2, b2, d2, f4(a2, b2, c2), w13, 0x5c4dd124u, 8);
    Round(d1, a1, c1, f2(e1, a1, b1), w15, 0x5a827999u, 7);
    Round(d2, a2, c2, f4(e2, a2, b2), w5, 0x5c4dd124u, 9);
    Round(c1, e1, b1, f2(d1, e1, a1), w3, 0x5a827999u, 15);
    Round(c2, e2, b2, f4(d2, e2, a2), w10, 0x5c4dd124u, 11);
    Round(b1, d1, a1, f2(c1, d1, e1), w12, 0x5a827999u, 7);
    Round(b2, d2, a2, f4(c2, d2, e2), w14, 0x5c4dd124u, 7);
    Round(a1, c1, e1, f2(b1, c1, d1), w0, 0x5a827999u, 12);
    Round(a2, c2, e2, f4(b2, c2, d2), w15, 0x5c4dd124u, 7);
    Round(e1, b1, d1, f2(a1, b1, c1), w9, 0x5a827999u, 15);
    Round(e2, b2, d2, f4(a2, b2, c2), w8, 0x5c4dd124u, 12);
    Round(d1, a1, c1, f2(e1, a1, b1), w5, 0x5a827999u, 9);
    Round(d2, a2, c2, f4(e2, a2, b2), w12, 0x5c4dd124u, 7);
    Round(c1, e1, b1, f2(d1, e1, a1), w2, 0x5a827999u, 11);
    Round(c2, e2, b2, f4(d2, e2, a2), w4, 0x5c4dd124u, 6);
    Round(b1, d1, a1, f2(c1, d1, e1), w14, 0x5a827999u, 7);
    Round(b2, d2, a2, f4(c2, d2, e2), w9, 0x5c4dd124u, 15);
    Round(a1, c1, e1, f2(b1, c1, d1), w11, 0x5a827999u, 13);
    Round(a2, c2, e2, f4(b2, c2, d2), w1, 0x5c4dd124u, 13);
    Round(e1, b1, d1, f2(a1, b1, c1), w8, 0x5a827999u, 12);
    Round(e2, b2, d2, f4(a2, b2, c2), w2, 0x5c4dd124u, 11);
    // Steps 32 to 47, the middle group, where both lines use f3. They still differ in constants,
    // word order and rotation amounts.
    Round(d1, a1, c1, f3(e1, a1, b1), w3, 0x6ed9eba1u, 11);
    Round(d2, a2, c2, f3(e2, a2, b2), w15, 0x6d703ef3u, 9);
    Round(c1, e1, b1, f3(d1, e1, a1), w10, 0x6ed9eba1u, 13);
    Round(c2, e2, b2, f3(d2, e2, a2), w5, 0x6d703ef3u, 7);
    Round(b1, d1, a1, f3(c1, d1, e1), w14, 0x6ed9eba1u, 6);
    Round(b2, d2, a2, f3(c2, d2, e2), w1, 0x6d703ef3u, 15);
    Round(a1, c1, e1, f3(b1, c1, d1), w4, 0x6ed9eba1u, 7);
    Round(a2, c2, e2, f3(b2, c2, d2), w3, 0x6d703ef3u, 11);
    Round(e1, b1, d1, f3(a1, b1, c1), w9, 0x6ed9eba1u, 14);
    Round(e2, b2, d2, f3(a2, b2, c2), w7, 0x6d703ef3u, 8);
    Round(d1, a1, c1, f3(e1, a1, b1), w15, 0x6ed9eba1u, 9);
    Round(d2, a2, c2, f3(e2, a2, b2), w14, 0x6d703ef3u, 6);
    Round(c1, e1, b1, f3(d1, e1, a1), w8, 0x6ed9eba1u, 13);
    Round(c2, e2, b2, f3(d2, e2, a2), w6, 0x6d703ef3u, 6);
    Round(b1, d1, a1, f3(c1, d1, e1), w1, 0x6ed9eba1u, 15);
    Round(b2, d2, a2, f3(c2, d2, e2), w9, 0x6d703ef3u, 14);
    Round(a1, c1, e1, f3(b1, c1, d1), w2, 0x6ed9eba1u, 14);
    Round(a2, c2, e2, f3(b2, c2, d2), w11, 0x6d703ef3u, 12);
    Round(e1, b1, d1, f3(a1, b1, c1), w7, 0x6ed9eba1u, 8);
    Round(e2, b2, d2, f3(a2, b2, c2), w8, 0x6d703ef3u, 13);
    Round(d1, a1, c1, f3(e1, a1, b1), w0, 0x6ed9eba1u, 13);
    Round(d2, a2, c2, f3(e2, a2, b2), w12, 0x6d703ef3u, 5);
    Round(c1, e1, b1, f3(d1, e1, a1), w6, 0x6ed9eba1u, 6);
    Round(c2, e2, b2, f3(d2, e2, a2), w2, 0x6d703ef3u, 14);
    Round(b1, d1, a1, f3(c1, d1, e1), w13, 0x6ed9eba1u, 5);
    Round(b2, d2, a2, f3(c2, d2, e2), w10, 0x6d703ef3u, 13);
    Round(a1, c1, e1, f3(b1, c1, d1), w11, 0x6ed9eba1u, 12);
    Round(a2, c2, e2, f3(b2, c2, d2), w0, 0x6d703ef3u, 13);
    Round(e1, b1, d1, f3(a1, b1, c1), w5, 0x6ed9eba1u, 7);
    Round(e2, b2, d2, f3(a2, b2, c2), w4, 0x6d703ef3u, 7);
    Round(d1, a1, c1, f3(e1, a1, b1), w12, 0x6ed9eba1u, 5);
    Round(d2, a2, c2, f3(e2, a2, b2), w13, 0x6d703ef3u, 5);
    // Steps 48 to 63. The second line runs through the functions in reverse, from f5 down to f1,
    // so it now uses f2 while the first line uses f4.
    Round(c1, e1, b1, f4(d1, e1, a1), w1, 0x8f1bbcdcu, 11);
    Round(c2, e2, b2, f2(d2, e2, a2), w8, 0x7a6d76e9u, 15);
    Round(b1, d1, a1, f4(c1, d1, e1), w9, 0x8f1bbcdcu, 12);
    Round(b2, d2, a2, f2(c2, d2, e2), w6, 0x7a6d76e9u, 5);
    Round(a1, c1, e1, f4(b1, c1, d1), w11, 0x8f1bbcdcu, 14);
    Round(a2, c2, e2, f2(b2, c2, d2), w4, 0x7a6d76e9u, 8);
    Round(e1, b1, d1, f4(a1, b1, c1), w10, 0x8f1bbcdcu, 15);
    Round(e2, b2, d2, f2(a2, b2, c2), w1, 0x7a6d76e9u, 11);
    Round(d1, a1, c1, f4(e1, a1, b1), w0, 0x8f1bbcdcu, 14);
    Round(d2, a2, c2, f2(e2, a2, b2), w3, 0x7a6d76e9u, 14);
    Round(c1, e1, b1, f4(d1, e1, a1), w8, 0x8f1bbcdcu, 15);
    Round(c2, e2, b2, f2(d2, e2, a2), w11, 0x7a6d76e9u, 14);
    Round(b1, d1, a1, f4(c1, d1, e1), w12, 0x8f1bbcdcu, 9);
    Round(b2, d2, a2, f2(c2, d2, e2), w15, 0x7a6d76e9u, 6);
    Round(a1, c1, e1, f4(b1, c1, d1), w4, 0x8f1bbcdcu, 8);
    Round(a2, c2, e2, f2(b2, c2, d2), w0, 0x7a6d76e9u, 14);
    Round(e1, b1, d1, f4(a1, b1, c1), w13, 0x8f1bbcdcu, 9);
    Round(e2, b2, d2, f2(a2, b2, c2), w5, 0x7a6d76e9u, 6);
    Round(d1, a1, c1, f4(e1, a1, b1), w3, 0x8f1bbcdcu, 14);
    Round(d2, a2, c2, f2(e2, a2, b2), w12, 0x7a6d76e9u, 9);
    Round(c1, e1, b1, f4(d1, e1, a1), w7, 0x8f1bbcdcu, 5);
    Round(c2, e2, b2, f2(d2, e2, a2), w2, 0x7a6d76e9u, 12);
    Round(b1, d1, a1, f4(c1, d1, e1), w15, 0x8f1bbcdcu, 6);
    Round(b2, d2, a2, f2(c2, d2, e2), w13, 0x7a6d76e9u, 9);
    Round(a1, c1, e1, f4(b1, c1, d1), w14, 0x8f1bbcdcu, 8);
    Round(a2, c2, e2, f2(b2, c2, d2), w9, 0x7a6d76e9u, 12);
    Round(e1, b1, d1, f4(a1, b1, c1), w5, 0x8f1bbcdcu, 6);
    Round(e2, b2, d2, f2(a2, b2, c2), w7, 0x7a6d76e9u, 5);
    Round(d1, a1, c1, f4(e1, a1, b1), w6, 0x8f1bbcdcu, 5);
    Round(d2, a2, c2, f2(e2, a2, b2), w10, 0x7a6d76e9u, 15);
    Round(c1, e1, b1, f4(d1, e1, a1), w2, 0x8f1bbcdcu, 12);
    Round(c2, e2, b2, f2(d2, e2, a2), w14, 0x7a6d76e9u, 8);
    // Steps 64 to 79. Eighty is a multiple of 5, so after the last step every variable is back in
    // the role its name gives, which the final additions depend on.
    Round(b1, d1, a1, f5(c1, d1, e1), w4, 0xa953fd4eu, 9);
    Round(b2, d2, a2, f1(c2, d2, e2), w12, 0x00000000u, 8);
    Round(a1, c1, e1, f5(b1, c1, d1), w0, 0xa953fd4eu, 15);
    Round(a2, c2, e2, f1(b2, c2, d2), w15, 0x00000000u, 5);
    Round(e1, b1, d1, f5(a1, b1, c1), w5, 0xa953fd4eu, 5);
    Round(e2, b2, d2, f1(a2, b2, c2), w10, 0x00000000u, 12);
    Round(d1, a1, c1, f5(e1, a1, b1), w9, 0xa953fd4eu, 11);
    Round(d2, a2, c2, f1(e2, a2, b2), w4, 0x00000000u, 9);
    Round(c1, e1, b1, f5(d1, e1, a1), w7, 0xa953fd4eu, 6);
    Round(c2, e2, b2, f1(d2, e2, a2), w1, 0x00000000u, 12);
    Round(b1, d1, a1, f5(c1, d1, e1), w12, 0xa953fd4eu, 8);
    Round(b2, d2, a2, f1(c2, d2, e2), w5, 0x00000000u, 5);
    Round(a1, c1, e1, f5(b1, c1, d1), w2, 0xa953fd4eu, 13);
    Round(a2, c2, e2, f1(b2, c2, d2), w8, 0x00000000u, 14);
    Round(e1, b1, d1, f5(a1, b1, c1), w10, 0xa953fd4eu, 12);
    Round(e2, b2, d2, f1(a2, b2, c2), w7, 0x00000000u, 6);
    Round(d1, a1, c1, f5(e1, a1, b1), w14, 0xa953fd4eu, 5);
    Round(d2, a2, c2, f1(e2, a2, b2), w6, 0x00000000u, 8);
    Round(c1, e1, b1, f5(d1, e1, a1), w1, 0xa953fd4eu, 12);
    Round(c2, e2, b2, f1(d2, e2, a2), w2, 0x00000000u, 13);
    Round(b1, d1, a1, f5(c1, d1, e1), w3, 0xa953fd4eu, 13);
    Round(b2, d2, a2, f1(c2, d2, e2), w13, 0x00000000u, 6);
    Round(a1, c1, e1, f5(b1, c1, d1), w8, 0xa953fd4eu, 14);
    Round(a2, c2, e2, f1(b2, c2, d2), w14, 0x00000000u, 5);
    Round(e1, b1, d1, f5(a1, b1, c1), w11, 0xa953fd4eu, 11);
    Round(e2, b2, d2, f1(a2, b2, c2), w0, 0x00000000u, 15);
    Round(d1, a1, c1, f5(e1, a1, b1), w6, 0xa953fd4eu, 8);
    Round(d2, a2, c2, f1(e2, a2, b2), w3, 0x00000000u, 13);
    Round(c1, e1, b1, f5(d1, e1, a1), w15, 0xa953fd4eu, 5);
    Round(c2, e2, b2, f1(d2, e2, a2), w9, 0x00000000u, 11);
    Round(b1, d1, a1, f5(c1, d1, e1), w13, 0xa953fd4eu, 6);
    Round(b2, d2, a2, f1(c2, d2, e2), w11, 0x00000000u, 11);

    // Each new word adds an old chaining word to one variable from each line, all offset from one
    // another. The order matters: s[1] to s[4] are each read before being overwritten, and the new
    // s[0] waits in t because s[4] still needs the old s[0].
    const uint32_t t = s[1] + c1 + d2;
    s[1] = s[2] + d1 + e2;
    s[2] = s[3] + e1 + a2;
    s[3] = s[4] + a1 + b2;
    s[4] = s[0] + b1 + c2;
    s[0] = t;
}

} // namespace
} // namespace ripemd160

CRIPEMD160::CRIPEMD160() : bytes(0)
{
    ripemd160::Initialize(s);
}

// Can be called repeatedly, and how the input is split does not affect the digest. On a fresh
// object, 100 bytes compress one block directly from data and leave 36 in buf with bytes at 100. A
// len of 0 changes nothing.
CRIPEMD160& CRIPEMD160::Write(const unsigned char* data, size_t len)
{
    WriteBlocks<64>(buf, bytes, data, len, [this](const unsigned char* block) { ripemd160::Transform(s, block); });
    return *this;
}

void CRIPEMD160::Finalize(unsigned char hash[OUTPUT_SIZE])
{
    // bytes is passed by value, so the encoded length is that of the message even though the
    // padding writes advance the member. The total always ends on a block boundary, leaving
    // nothing pending in buf: 3 bytes get 53 of padding plus 8 of length, making 64, while 56
    // bytes get 64 plus 8 and spill into a second block, making 128.
    WriteLengthPadding<64, 8, true>(*this, bytes);
    // The words go out little-endian, matching how the block words were read.
    for (int i = 0; i < 5; i++) WriteLE32(hash + 4 * i, s[i]);
}

CRIPEMD160& CRIPEMD160::Reset()
{
    // Zeroing the count is enough to discard a pending partial block. buf keeps its old contents,
    // but they are overwritten before a block is compressed from it.
    bytes = 0;
    ripemd160::Initialize(s);
    return *this;
}
