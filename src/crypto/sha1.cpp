// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <crypto/sha1.h>

#include <crypto/common.h>

#include <cstring>

// Portable, fully unrolled compression function; the only variant.
namespace sha1 {
namespace {

// Rotates left by n bits. n must stay within 1 to 31, because n = 0 would shift right by 32, which
// is undefined for a 32-bit type; the callers here pass 1, 5 and 30. For example, Rotl(0x80000001,
// 1) is 0x00000003, as the top bit comes back in at the bottom.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
// Bitwise choice without a branch: where a bit of b is 1 the result takes c's bit, otherwise d's.
// With b = 0xF0, c = 0xAA and d = 0x55, c ^ d is 0xFF, masking with b leaves 0xF0, and the final
// exclusive-or with d gives 0xA5.
inline uint32_t f1(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
// Bitwise parity, used for two of the four groups of twenty rounds (20 to 39 and 60 to 79), each
// with its own constant.
inline uint32_t f2(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
// Bitwise majority: a result bit is 1 when at least two of the three inputs have it set. For 1100,
// 1010 and 0110 the result is 1110.
inline uint32_t f3(uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (d & (b | c)); }

/** One round; x is f(b, c, d) + k + w. The caller rotates the variables' roles
 * (a, b, c, d, e) -> (e, a, b, c, d) from one round to the next. */
inline void Round(uint32_t a, uint32_t& b, uint32_t& e, uint32_t x)
{
    // The sum wraps modulo 2^32, as SHA-1 requires. x was computed by the caller before this body
    // runs, so it saw b before the rotation below. The new e plays the part of a in the next
    // round.
    e += Rotl(a, 5) + x;
    // The rotated b serves as c in the next round. Updating just b and e in place saves shifting
    // all five variables along.
    b = Rotl(b, 30);
}

// Loads the five starting words that SHA-1 prescribes. The constructor and Reset share it, and it
// touches neither the buffer nor the byte count, so those callers must clear the count themselves.
void Initialize(uint32_t* s)
{
    s[0] = 0x67452301ul;
    s[1] = 0xefcdab89ul;
    s[2] = 0x98badcfeul;
    s[3] = 0x10325476ul;
    s[4] = 0xc3d2e1f0ul;
}

/** Compresses one 64-byte block into the state. */
void Transform(uint32_t* s, const unsigned char* chunk)
{
    // The rounds work on copies, since the old state must survive until it is added back at the
    // end.
    uint32_t a = s[0], b = s[1], c = s[2], d = s[3], e = s[4];
    // A sliding window over the 80-word message schedule: word t lives in slot t mod 16. The first
    // sixteen rounds fill the slots, and later rounds overwrite them in place.
    uint32_t w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15;

    // Rounds 0 to 15 take the message words directly, read big-endian, so bytes 61 62 63 80 give
    // 0x61626380. The assignment inside the argument also stores the word for the schedule, so
    // dropping it would break the later rounds.
    Round(a, b, e, f1(b, c, d) + 0x5a827999u + (w0 = ReadBE32(chunk + 0)));
    // The names move one place to the right: e was just updated and now stands where a stood.
    // After five rounds the names are back in their first arrangement.
    Round(e, a, d, f1(a, b, c) + 0x5a827999u + (w1 = ReadBE32(chunk + 4)));
    Round(d, e, c, f1(e, a, b) + 0x5a827999u + (w2 = ReadBE32(chunk + 8)));
    Round(c, d, b, f1(d, e, a) + 0x5a827999u + (w3 = ReadBE32(chunk + 12)));
    Round(b, c, a, f1(c, d, e) + 0x5a827999u + (w4 = ReadBE32(chunk + 16)));
    Round(a, b, e, f1(b, c, d) + 0x5a827999u + (w5 = ReadBE32(chunk + 20)));
    Round(e, a, d, f1(a, b, c) + 0x5a827999u + (w6 = ReadBE32(chunk + 24)));
    Round(d, e, c, f1(e, a, b) + 0x5a827999u + (w7 = ReadBE32(chunk + 28)));
    Round(c, d, b, f1(d, e, a) + 0x5a827999u + (w8 = ReadBE32(chunk + 32)));
    Round(b, c, a, f1(c, d, e) + 0x5a827999u + (w9 = ReadBE32(chunk + 36)));
    Round(a, b, e, f1(b, c, d) + 0x5a827999u + (w10 = ReadBE32(chunk + 40)));
    Round(e, a, d, f1(a, b, c) + 0x5a827999u + (w11 = ReadBE32(chunk + 44)));
    Round(d, e, c, f1(e, a, b) + 0x5a827999u + (w12 = ReadBE32(chunk + 48)));
    Round(c, d, b, f1(d, e, a) + 0x5a827999u + (w13 = ReadBE32(chunk + 52)));
    Round(b, c, a, f1(c, d, e) + 0x5a827999u + (w14 = ReadBE32(chunk + 56)));
    Round(a, b, e, f1(b, c, d) + 0x5a827999u + (w15 = ReadBE32(chunk + 60)));
    // From round 16 on, word t is the exclusive-or of words t-3, t-8, t-14 and t-16, rotated left
    // by one. For t = 16 these are slots 13, 8, 2 and 0, and the result replaces slot 0, whose old
    // value is not needed again. The round function and constant stay the same until round 19.
    Round(e, a, d, f1(a, b, c) + 0x5a827999u + (w0 = Rotl(w13 ^ w8 ^ w2 ^ w0, 1)));
    Round(d, e, c, f1(e, a, b) + 0x5a827999u + (w1 = Rotl(w14 ^ w9 ^ w3 ^ w1, 1)));
    Round(c, d, b, f1(d, e, a) + 0x5a827999u + (w2 = Rotl(w15 ^ w10 ^ w4 ^ w2, 1)));
    // Round 19 needs word 16, which is the value round 16 put into w0. The rounds therefore depend
    // on their order and cannot be rearranged.
    Round(b, c, a, f1(c, d, e) + 0x5a827999u + (w3 = Rotl(w0 ^ w11 ^ w5 ^ w3, 1)));
    // Rounds 20 to 39 switch to parity and a new constant; the schedule continues unchanged.
    Round(a, b, e, f2(b, c, d) + 0x6ed9eba1u + (w4 = Rotl(w1 ^ w12 ^ w6 ^ w4, 1)));
    Round(e, a, d, f2(a, b, c) + 0x6ed9eba1u + (w5 = Rotl(w2 ^ w13 ^ w7 ^ w5, 1)));
    Round(d, e, c, f2(e, a, b) + 0x6ed9eba1u + (w6 = Rotl(w3 ^ w14 ^ w8 ^ w6, 1)));
    Round(c, d, b, f2(d, e, a) + 0x6ed9eba1u + (w7 = Rotl(w4 ^ w15 ^ w9 ^ w7, 1)));
    Round(b, c, a, f2(c, d, e) + 0x6ed9eba1u + (w8 = Rotl(w5 ^ w0 ^ w10 ^ w8, 1)));
    Round(a, b, e, f2(b, c, d) + 0x6ed9eba1u + (w9 = Rotl(w6 ^ w1 ^ w11 ^ w9, 1)));
    Round(e, a, d, f2(a, b, c) + 0x6ed9eba1u + (w10 = Rotl(w7 ^ w2 ^ w12 ^ w10, 1)));
    Round(d, e, c, f2(e, a, b) + 0x6ed9eba1u + (w11 = Rotl(w8 ^ w3 ^ w13 ^ w11, 1)));
    Round(c, d, b, f2(d, e, a) + 0x6ed9eba1u + (w12 = Rotl(w9 ^ w4 ^ w14 ^ w12, 1)));
    Round(b, c, a, f2(c, d, e) + 0x6ed9eba1u + (w13 = Rotl(w10 ^ w5 ^ w15 ^ w13, 1)));
    Round(a, b, e, f2(b, c, d) + 0x6ed9eba1u + (w14 = Rotl(w11 ^ w6 ^ w0 ^ w14, 1)));
    Round(e, a, d, f2(a, b, c) + 0x6ed9eba1u + (w15 = Rotl(w12 ^ w7 ^ w1 ^ w15, 1)));
    Round(d, e, c, f2(e, a, b) + 0x6ed9eba1u + (w0 = Rotl(w13 ^ w8 ^ w2 ^ w0, 1)));
    Round(c, d, b, f2(d, e, a) + 0x6ed9eba1u + (w1 = Rotl(w14 ^ w9 ^ w3 ^ w1, 1)));
    Round(b, c, a, f2(c, d, e) + 0x6ed9eba1u + (w2 = Rotl(w15 ^ w10 ^ w4 ^ w2, 1)));
    Round(a, b, e, f2(b, c, d) + 0x6ed9eba1u + (w3 = Rotl(w0 ^ w11 ^ w5 ^ w3, 1)));
    Round(e, a, d, f2(a, b, c) + 0x6ed9eba1u + (w4 = Rotl(w1 ^ w12 ^ w6 ^ w4, 1)));
    Round(d, e, c, f2(e, a, b) + 0x6ed9eba1u + (w5 = Rotl(w2 ^ w13 ^ w7 ^ w5, 1)));
    Round(c, d, b, f2(d, e, a) + 0x6ed9eba1u + (w6 = Rotl(w3 ^ w14 ^ w8 ^ w6, 1)));
    Round(b, c, a, f2(c, d, e) + 0x6ed9eba1u + (w7 = Rotl(w4 ^ w15 ^ w9 ^ w7, 1)));
    // Rounds 40 to 59 use the majority function.
    Round(a, b, e, f3(b, c, d) + 0x8f1bbcdcu + (w8 = Rotl(w5 ^ w0 ^ w10 ^ w8, 1)));
    Round(e, a, d, f3(a, b, c) + 0x8f1bbcdcu + (w9 = Rotl(w6 ^ w1 ^ w11 ^ w9, 1)));
    Round(d, e, c, f3(e, a, b) + 0x8f1bbcdcu + (w10 = Rotl(w7 ^ w2 ^ w12 ^ w10, 1)));
    Round(c, d, b, f3(d, e, a) + 0x8f1bbcdcu + (w11 = Rotl(w8 ^ w3 ^ w13 ^ w11, 1)));
    Round(b, c, a, f3(c, d, e) + 0x8f1bbcdcu + (w12 = Rotl(w9 ^ w4 ^ w14 ^ w12, 1)));
    Round(a, b, e, f3(b, c, d) + 0x8f1bbcdcu + (w13 = Rotl(w10 ^ w5 ^ w15 ^ w13, 1)));
    Round(e, a, d, f3(a, b, c) + 0x8f1bbcdcu + (w14 = Rotl(w11 ^ w6 ^ w0 ^ w14, 1)));
    Round(d, e, c, f3(e, a, b) + 0x8f1bbcdcu + (w15 = Rotl(w12 ^ w7 ^ w1 ^ w15, 1)));
    Round(c, d, b, f3(d, e, a) + 0x8f1bbcdcu + (w0 = Rotl(w13 ^ w8 ^ w2 ^ w0, 1)));
    Round(b, c, a, f3(c, d, e) + 0x8f1bbcdcu + (w1 = Rotl(w14 ^ w9 ^ w3 ^ w1, 1)));
    Round(a, b, e, f3(b, c, d) + 0x8f1bbcdcu + (w2 = Rotl(w15 ^ w10 ^ w4 ^ w2, 1)));
    Round(e, a, d, f3(a, b, c) + 0x8f1bbcdcu + (w3 = Rotl(w0 ^ w11 ^ w5 ^ w3, 1)));
    Round(d, e, c, f3(e, a, b) + 0x8f1bbcdcu + (w4 = Rotl(w1 ^ w12 ^ w6 ^ w4, 1)));
    Round(c, d, b, f3(d, e, a) + 0x8f1bbcdcu + (w5 = Rotl(w2 ^ w13 ^ w7 ^ w5, 1)));
    Round(b, c, a, f3(c, d, e) + 0x8f1bbcdcu + (w6 = Rotl(w3 ^ w14 ^ w8 ^ w6, 1)));
    Round(a, b, e, f3(b, c, d) + 0x8f1bbcdcu + (w7 = Rotl(w4 ^ w15 ^ w9 ^ w7, 1)));
    Round(e, a, d, f3(a, b, c) + 0x8f1bbcdcu + (w8 = Rotl(w5 ^ w0 ^ w10 ^ w8, 1)));
    Round(d, e, c, f3(e, a, b) + 0x8f1bbcdcu + (w9 = Rotl(w6 ^ w1 ^ w11 ^ w9, 1)));
    Round(c, d, b, f3(d, e, a) + 0x8f1bbcdcu + (w10 = Rotl(w7 ^ w2 ^ w12 ^ w10, 1)));
    Round(b, c, a, f3(c, d, e) + 0x8f1bbcdcu + (w11 = Rotl(w8 ^ w3 ^ w13 ^ w11, 1)));
    // Rounds 60 to 79 return to parity, now with the fourth constant.
    Round(a, b, e, f2(b, c, d) + 0xca62c1d6u + (w12 = Rotl(w9 ^ w4 ^ w14 ^ w12, 1)));
    Round(e, a, d, f2(a, b, c) + 0xca62c1d6u + (w13 = Rotl(w10 ^ w5 ^ w15 ^ w13, 1)));
    Round(d, e, c, f2(e, a, b) + 0xca62c1d6u + (w14 = Rotl(w11 ^ w6 ^ w0 ^ w14, 1)));
    Round(c, d, b, f2(d, e, a) + 0xca62c1d6u + (w15 = Rotl(w12 ^ w7 ^ w1 ^ w15, 1)));
    Round(b, c, a, f2(c, d, e) + 0xca62c1d6u + (w0 = Rotl(w13 ^ w8 ^ w2 ^ w0, 1)));
    Round(a, b, e, f2(b, c, d) + 0xca62c1d6u + (w1 = Rotl(w14 ^ w9 ^ w3 ^ w1, 1)));
    Round(e, a, d, f2(a, b, c) + 0xca62c1d6u + (w2 = Rotl(w15 ^ w10 ^ w4 ^ w2, 1)));
    Round(d, e, c, f2(e, a, b) + 0xca62c1d6u + (w3 = Rotl(w0 ^ w11 ^ w5 ^ w3, 1)));
    Round(c, d, b, f2(d, e, a) + 0xca62c1d6u + (w4 = Rotl(w1 ^ w12 ^ w6 ^ w4, 1)));
    Round(b, c, a, f2(c, d, e) + 0xca62c1d6u + (w5 = Rotl(w2 ^ w13 ^ w7 ^ w5, 1)));
    Round(a, b, e, f2(b, c, d) + 0xca62c1d6u + (w6 = Rotl(w3 ^ w14 ^ w8 ^ w6, 1)));
    Round(e, a, d, f2(a, b, c) + 0xca62c1d6u + (w7 = Rotl(w4 ^ w15 ^ w9 ^ w7, 1)));
    Round(d, e, c, f2(e, a, b) + 0xca62c1d6u + (w8 = Rotl(w5 ^ w0 ^ w10 ^ w8, 1)));
    Round(c, d, b, f2(d, e, a) + 0xca62c1d6u + (w9 = Rotl(w6 ^ w1 ^ w11 ^ w9, 1)));
    Round(b, c, a, f2(c, d, e) + 0xca62c1d6u + (w10 = Rotl(w7 ^ w2 ^ w12 ^ w10, 1)));
    Round(a, b, e, f2(b, c, d) + 0xca62c1d6u + (w11 = Rotl(w8 ^ w3 ^ w13 ^ w11, 1)));
    Round(e, a, d, f2(a, b, c) + 0xca62c1d6u + (w12 = Rotl(w9 ^ w4 ^ w14 ^ w12, 1)));
    Round(d, e, c, f2(e, a, b) + 0xca62c1d6u + (w13 = Rotl(w10 ^ w5 ^ w15 ^ w13, 1)));
    Round(c, d, b, f2(d, e, a) + 0xca62c1d6u + (w14 = Rotl(w11 ^ w6 ^ w0 ^ w14, 1)));
    Round(b, c, a, f2(c, d, e) + 0xca62c1d6u + (w15 = Rotl(w12 ^ w7 ^ w1 ^ w15, 1)));

    // Eighty rounds are a multiple of five, so each name again matches its own state word. Adding
    // the old state keeps the compression from being undone by simply running the rounds
    // backwards.
    s[0] += a;
    s[1] += b;
    s[2] += c;
    s[3] += d;
    s[4] += e;
}

} // namespace
} // namespace sha1

// buf is left unset: with a count of zero, none of its contents belong to the message yet.
CSHA1::CSHA1() : bytes(0)
{
    sha1::Initialize(s);
}

CSHA1& CSHA1::Write(const unsigned char* data, size_t len)
{
    // The lambda captures this so that each completed block updates s. Input may be split at any
    // point: on a fresh object, 100 bytes complete one block and leave 36 waiting in buf for the
    // next call.
    WriteBlocks<64>(buf, bytes, data, len, [this](const unsigned char* block) { sha1::Transform(s, block); });
    return *this;
}

void CSHA1::Finalize(unsigned char hash[OUTPUT_SIZE])
{
    // Padding must come before the state is read, because it completes the last block. SHA-1
    // appends a 0x80 byte, zeros and the message length in bits as 8 bytes: a 3-byte message
    // becomes 3 + 1 + 52 + 8 = 64 bytes.
    WriteLengthPadding<64, 8, false>(*this, bytes);
    // Word i goes to bytes 4i to 4i + 3, so the caller's buffer must have room for 20 bytes; the
    // array size in the parameter is not enforced.
    for (int i = 0; i < 5; i++) WriteBE32(hash + 4 * i, s[i]);
}

CSHA1& CSHA1::Reset()
{
    // Zeroing the count discards any partial block. The old bytes stay in buf until they are
    // overwritten.
    bytes = 0;
    sha1::Initialize(s);
    return *this;
}
