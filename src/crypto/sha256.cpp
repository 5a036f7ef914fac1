// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <crypto/sha256.h>

#include <crypto/common.h>

#include <cstring>

// One portable, fully unrolled compression function: it is the only variant,
// so every machine computes identical digests by the same code path.
namespace sha256 {
namespace {

// Bitwise choice: a 1 bit in x picks y's bit, a 0 bit picks z's. This form needs three operations
// and no complement of x.
inline uint32_t Ch(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// Bitwise majority of the three words, computed with four operations by reusing x | y.
inline uint32_t Maj(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (z & (x | y)); }
// Rotates right by n bits, with n from 1 to 31; zero would cause an undefined shift by 32. The
// callers' amounts lie between 2 and 25.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
// The two capital Sigmas combine three rotations and mix the working variables inside Round: this
// one is applied to a, Sigma1 to e. They differ from the lower-case pair by more than the amounts,
// so the names must not be confused.
inline uint32_t Sigma0(uint32_t x) { return Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22); }
inline uint32_t Sigma1(uint32_t x) { return Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25); }
// The lower-case sigmas serve the message schedule, and their last term is a plain shift that
// drops bits instead of a rotation. For example, sigma0(1) is 0x02000000 ^ 0x00004000 ^ 0 =
// 0x02004000.
inline uint32_t sigma0(uint32_t x) { return Rotr(x, 7) ^ Rotr(x, 18) ^ (x >> 3); }
inline uint32_t sigma1(uint32_t x) { return Rotr(x, 17) ^ Rotr(x, 19) ^ (x >> 10); }

/** One round; the caller rotates the roles of the eight working variables. */
inline void Round(uint32_t a, uint32_t b, uint32_t c, uint32_t& d, uint32_t e, uint32_t f, uint32_t g, uint32_t& h, uint32_t k)
{
    // k already contains the round constant plus the message word. h has to be read here, before
    // it is overwritten below.
    const uint32_t t1 = h + Sigma1(e) + Ch(e, f, g) + k;
    const uint32_t t2 = Sigma0(a) + Maj(a, b, c);
    // d now holds the next round's e, and h, set below, the next round's a. The other six
    // variables keep their values and merely change roles, which is why just these two are
    // references.
    d += t1;
    h = t1 + t2;
}

// Sets the eight starting words that SHA-256 prescribes. As it leaves the byte count alone, it is
// half of a restart; the constructor and Reset do the other half.
void Initialize(uint32_t* s)
{
    s[0] = 0x6a09e667ul;
    s[1] = 0xbb67ae85ul;
    s[2] = 0x3c6ef372ul;
    s[3] = 0xa54ff53aul;
    s[4] = 0x510e527ful;
    s[5] = 0x9b05688cul;
    s[6] = 0x1f83d9abul;
    s[7] = 0x5be0cd19ul;
}

/** Compresses one 64-byte block into the state. */
void Transform(uint32_t* s, const unsigned char* chunk)
{
    // Working copies, because s is needed unchanged for the additions after the last round.
    uint32_t a = s[0], b = s[1], c = s[2], d = s[3], e = s[4], f = s[5], g = s[6], h = s[7];
    // Sixteen words are enough for the 64-word schedule, as no word depends on one more than
    // sixteen places back. Word t is kept in slot t mod 16.
    uint32_t w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15;

    // Rounds 0 to 15 load the block as big-endian words and keep each in its slot for the
    // schedule. No alignment rule for chunk is stated here; the reads go through ReadBE32 byte
    // offsets 0 to 60.
    Round(a, b, c, d, e, f, g, h, 0x428a2f98u + (w0 = ReadBE32(chunk + 0)));
    // Each call shifts the names one place to the right, so h, just written as the new a, comes
    // first. The arrangement repeats every eight rounds.
    Round(h, a, b, c, d, e, f, g, 0x71374491u + (w1 = ReadBE32(chunk + 4)));
    Round(g, h, a, b, c, d, e, f, 0xb5c0fbcfu + (w2 = ReadBE32(chunk + 8)));
    Round(f, g, h, a, b, c, d, e, 0xe9b5dba5u + (w3 = ReadBE32(chunk + 12)));
    Round(e, f, g, h, a, b, c, d, 0x3956c25bu + (w4 = ReadBE32(chunk + 16)));
    Round(d, e, f, g, h, a, b, c, 0x59f111f1u + (w5 = ReadBE32(chunk + 20)));
    Round(c, d, e, f, g, h, a, b, 0x923f82a4u + (w6 = ReadBE32(chunk + 24)));
    Round(b, c, d, e, f, g, h, a, 0xab1c5ed5u + (w7 = ReadBE32(chunk + 28)));
    Round(a, b, c, d, e, f, g, h, 0xd807aa98u + (w8 = ReadBE32(chunk + 32)));
    Round(h, a, b, c, d, e, f, g, 0x12835b01u + (w9 = ReadBE32(chunk + 36)));
    Round(g, h, a, b, c, d, e, f, 0x243185beu + (w10 = ReadBE32(chunk + 40)));
    Round(f, g, h, a, b, c, d, e, 0x550c7dc3u + (w11 = ReadBE32(chunk + 44)));
    Round(e, f, g, h, a, b, c, d, 0x72be5d74u + (w12 = ReadBE32(chunk + 48)));
    Round(d, e, f, g, h, a, b, c, 0x80deb1feu + (w13 = ReadBE32(chunk + 52)));
    Round(c, d, e, f, g, h, a, b, 0x9bdc06a7u + (w14 = ReadBE32(chunk + 56)));
    Round(b, c, d, e, f, g, h, a, 0xc19bf174u + (w15 = ReadBE32(chunk + 60)));
    // From round 16 on, word t is sigma1(word t-2) + word t-7 + sigma0(word t-15) + word t-16. The
    // += supplies the last term, since the slot still holds word t-16: for t = 16 the inputs are
    // slots 14, 9, 1 and 0.
    Round(a, b, c, d, e, f, g, h, 0xe49b69c1u + (w0 += sigma1(w14) + w9 + sigma0(w1)));
    Round(h, a, b, c, d, e, f, g, 0xefbe4786u + (w1 += sigma1(w15) + w10 + sigma0(w2)));
    // Word 18 needs word 16, which was just written to w0, so the rounds must run in this order.
    Round(g, h, a, b, c, d, e, f, 0x0fc19dc6u + (w2 += sigma1(w0) + w11 + sigma0(w3)));
    Round(f, g, h, a, b, c, d, e, 0x240ca1ccu + (w3 += sigma1(w1) + w12 + sigma0(w4)));
    Round(e, f, g, h, a, b, c, d, 0x2de92c6fu + (w4 += sigma1(w2) + w13 + sigma0(w5)));
    Round(d, e, f, g, h, a, b, c, 0x4a7484aau + (w5 += sigma1(w3) + w14 + sigma0(w6)));
    Round(c, d, e, f, g, h, a, b, 0x5cb0a9dcu + (w6 += sigma1(w4) + w15 + sigma0(w7)));
    Round(b, c, d, e, f, g, h, a, 0x76f988dau + (w7 += sigma1(w5) + w0 + sigma0(w8)));
    Round(a, b, c, d, e, f, g, h, 0x983e5152u + (w8 += sigma1(w6) + w1 + sigma0(w9)));
    Round(h, a, b, c, d, e, f, g, 0xa831c66du + (w9 += sigma1(w7) + w2 + sigma0(w10)));
    Round(g, h, a, b, c, d, e, f, 0xb00327c8u + (w10 += sigma1(w8) + w3 + sigma0(w11)));
    Round(f, g, h, a, b, c, d, e, 0xbf597fc7u + (w11 += sigma1(w9) + w4 + sigma0(w12)));
    Round(e, f, g, h, a, b, c, d, 0xc6e00bf3u + (w12 += sigma1(w10) + w5 + sigma0(w13)));
    Round(d, e, f, g, h, a, b, c, 0xd5a79147u + (w13 += sigma1(w11) + w6 + sigma0(w14)));
    Round(c, d, e, f, g, h, a, b, 0x06ca6351u + (w14 += sigma1(w12) + w7 + sigma0(w15)));
    Round(b, c, d, e, f, g, h, a, 0x14292967u + (w15 += sigma1(w13) + w8 + sigma0(w0)));
    // Rounds 32 to 47 apply the same sixteen slot updates again, now to words 16 to 31. Only the
    // round constants differ from the previous group.
    Round(a, b, c, d, e, f, g, h, 0x27b70a85u + (w0 += sigma1(w14) + w9 + sigma0(w1)));
    Round(h, a, b, c, d, e, f, g, 0x2e1b2138u + (w1 += sigma1(w15) + w10 + sigma0(w2)));
    Round(g, h, a, b, c, d, e, f, 0x4d2c6dfcu + (w2 += sigma1(w0) + w11 + sigma0(w3)));
    Round(f, g, h, a, b, c, d, e, 0x53380d13u + (w3 += sigma1(w1) + w12 + sigma0(w4)));
    Round(e, f, g, h, a, b, c, d, 0x650a7354u + (w4 += sigma1(w2) + w13 + sigma0(w5)));
    Round(d, e, f, g, h, a, b, c, 0x766a0abbu + (w5 += sigma1(w3) + w14 + sigma0(w6)));
    Round(c, d, e, f, g, h, a, b, 0x81c2c92eu + (w6 += sigma1(w4) + w15 + sigma0(w7)));
    Round(b, c, d, e, f, g, h, a, 0x92722c85u + (w7 += sigma1(w5) + w0 + sigma0(w8)));
    Round(a, b, c, d, e, f, g, h, 0xa2bfe8a1u + (w8 += sigma1(w6) + w1 + sigma0(w9)));
    Round(h, a, b, c, d, e, f, g, 0xa81a664bu + (w9 += sigma1(w7) + w2 + sigma0(w10)));
    Round(g, h, a, b, c, d, e, f, 0xc24b8b70u + (w10 += sigma1(w8) + w3 + sigma0(w11)));
    Round(f, g, h, a, b, c, d, e, 0xc76c51a3u + (w11 += sigma1(w9) + w4 + sigma0(w12)));
    Round(e, f, g, h, a, b, c, d, 0xd192e819u + (w12 += sigma1(w10) + w5 + sigma0(w13)));
    Round(d, e, f, g, h, a, b, c, 0xd6990624u + (w13 += sigma1(w11) + w6 + sigma0(w14)));
    Round(c, d, e, f, g, h, a, b, 0xf40e3585u + (w14 += sigma1(w12) + w7 + sigma0(w15)));
    Round(b, c, d, e, f, g, h, a, 0x106aa070u + (w15 += sigma1(w13) + w8 + sigma0(w0)));
    // The last sixteen rounds, 48 to 63, make the third and final pass over the window.
    Round(a, b, c, d, e, f, g, h, 0x19a4c116u + (w0 += sigma1(w14) + w9 + sigma0(w1)));
    Round(h, a, b, c, d, e, f, g, 0x1e376c08u + (w1 += sigma1(w15) + w10 + sigma0(w2)));
    Round(g, h, a, b, c, d, e, f, 0x2748774cu + (w2 += sigma1(w0) + w11 + sigma0(w3)));
    Round(f, g, h, a, b, c, d, e, 0x34b0bcb5u + (w3 += sigma1(w1) + w12 + sigma0(w4)));
    Round(e, f, g, h, a, b, c, d, 0x391c0cb3u + (w4 += sigma1(w2) + w13 + sigma0(w5)));
    Round(d, e, f, g, h, a, b, c, 0x4ed8aa4au + (w5 += sigma1(w3) + w14 + sigma0(w6)));
    Round(c, d, e, f, g, h, a, b, 0x5b9cca4fu + (w6 += sigma1(w4) + w15 + sigma0(w7)));
    Round(b, c, d, e, f, g, h, a, 0x682e6ff3u + (w7 += sigma1(w5) + w0 + sigma0(w8)));
    Round(a, b, c, d, e, f, g, h, 0x748f82eeu + (w8 += sigma1(w6) + w1 + sigma0(w9)));
    Round(h, a, b, c, d, e, f, g, 0x78a5636fu + (w9 += sigma1(w7) + w2 + sigma0(w10)));
    Round(g, h, a, b, c, d, e, f, 0x84c87814u + (w10 += sigma1(w8) + w3 + sigma0(w11)));
    Round(f, g, h, a, b, c, d, e, 0x8cc70208u + (w11 += sigma1(w9) + w4 + sigma0(w12)));
    Round(e, f, g, h, a, b, c, d, 0x90befffau + (w12 += sigma1(w10) + w5 + sigma0(w13)));
    Round(d, e, f, g, h, a, b, c, 0xa4506cebu + (w13 += sigma1(w11) + w6 + sigma0(w14)));
    Round(c, d, e, f, g, h, a, b, 0xbef9a3f7u + (w14 += sigma1(w12) + w7 + sigma0(w15)));
    Round(b, c, d, e, f, g, h, a, 0xc67178f2u + (w15 += sigma1(w13) + w8 + sigma0(w0)));

    // Sixty-four rounds are a multiple of eight, so the names line up with the state words again.
    // The sums wrap modulo 2^32, and the result is the chaining value for the next block.
    s[0] += a;
    s[1] += b;
    s[2] += c;
    s[3] += d;
    s[4] += e;
    s[5] += f;
    s[6] += g;
    s[7] += h;
}

} // namespace
} // namespace sha256

// A new object is ready for Write at once. Just the state and the count need setting, since buf
// holds nothing meaningful while the count is zero.
CSHA256::CSHA256() : bytes(0)
{
    sha256::Initialize(s);
}

CSHA256& CSHA256::Write(const unsigned char* data, size_t len)
{
    // Blocks are compressed in message order through the lambda, which reaches s through this. Two
    // writes of 10 and 54 bytes therefore give the same single block as one write of 64.
    WriteBlocks<64>(buf, bytes, data, len, [this](const unsigned char* block) { sha256::Transform(s, block); });
    return *this;
}

void CSHA256::Finalize(unsigned char hash[OUTPUT_SIZE])
{
    // The tail must be compressed before s is read. It takes at least 9 bytes, a 0x80 marker and
    // the 8-byte bit length, so a 55-byte message still fits in one block while a 56-byte one
    // needs a second.
    WriteLengthPadding<64, 8, false>(*this, bytes);
    // Eight words of four bytes fill the 32-byte digest, with s[0] first and the most significant
    // byte of each word leading.
    for (int i = 0; i < 8; i++) WriteBE32(hash + 4 * i, s[i]);
}

CSHA256& CSHA256::Reset()
{
    // Both the count and the state must be restored: a stale count would misplace new input within
    // the block and falsify the length in the padding.
    bytes = 0;
    sha256::Initialize(s);
    return *this;
}
