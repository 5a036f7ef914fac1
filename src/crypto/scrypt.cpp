// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// SHA256_Init, _Update and _Final are marked deprecated by OpenSSL 3 in
// favour of EVP digests, whose contexts cannot be copied without allocating;
// PBKDF2 copies a keyed state for every block.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <crypto/scrypt.h>

#include <crypto/common.h>
#include <support/cleanse.h>

#include <cstring>

void HMAC_SHA256_Init(HMAC_SHA256Context* ctx, const void* key, size_t keylen)
{
    unsigned char pad[64];
    unsigned char khash[32];
    const unsigned char* K = static_cast<const unsigned char*>(key);

    if (keylen > 64) {
        SHA256_CTX kctx;
        SHA256_Init(&kctx);
        SHA256_Update(&kctx, K, keylen);
        SHA256_Final(khash, &kctx);
        memory_cleanse(&kctx, sizeof(kctx));
        K = khash;
        keylen = 32;
    }

    SHA256_Init(&ctx->ictx);
    std::memset(pad, 0x36, 64);
    for (size_t i = 0; i < keylen; i++) pad[i] ^= K[i];
    SHA256_Update(&ctx->ictx, pad, 64);

    SHA256_Init(&ctx->octx);
    std::memset(pad, 0x5c, 64);
    for (size_t i = 0; i < keylen; i++) pad[i] ^= K[i];
    SHA256_Update(&ctx->octx, pad, 64);

    memory_cleanse(khash, sizeof(khash));
    memory_cleanse(pad, sizeof(pad));
}

void HMAC_SHA256_Update(HMAC_SHA256Context* ctx, const void* data, size_t len)
{
    SHA256_Update(&ctx->ictx, data, len);
}

void HMAC_SHA256_Final(unsigned char digest[32], HMAC_SHA256Context* ctx)
{
    unsigned char ihash[32];
    SHA256_Final(ihash, &ctx->ictx);
    SHA256_Update(&ctx->octx, ihash, 32);
    SHA256_Final(digest, &ctx->octx);
    memory_cleanse(ihash, sizeof(ihash));
}

namespace {

// PBKDF2 with HMAC-SHA256 under a key already set up by HMAC_SHA256_Init:
// every HMAC of the derivation starts from a copy of that keyed state, so
// the key is hashed once, however many blocks and iterations there are.
void PBKDF2_SHA256_Keyed(const HMAC_SHA256Context& keyed, const uint8_t* salt, size_t saltlen,
                         uint64_t c, uint8_t* buf, size_t dkLen)
{
    HMAC_SHA256Context PShctx = keyed, hctx;
    unsigned char ivec[4];
    unsigned char U[32];
    unsigned char T[32];

    // The keyed state after the salt is the common prefix of every block.
    HMAC_SHA256_Update(&PShctx, salt, saltlen);

    for (size_t i = 0; i * 32 < dkLen; i++) {
        WriteBE32(ivec, (uint32_t)(i + 1));

        hctx = PShctx;
        HMAC_SHA256_Update(&hctx, ivec, 4);
        HMAC_SHA256_Final(U, &hctx);
        std::memcpy(T, U, 32);

        for (uint64_t j = 2; j <= c; j++) {
            hctx = keyed;
            HMAC_SHA256_Update(&hctx, U, 32);
            HMAC_SHA256_Final(U, &hctx);
            for (int k = 0; k < 32; k++) T[k] ^= U[k];
        }

        size_t clen = dkLen - i * 32;
        if (clen > 32) clen = 32;
        std::memcpy(&buf[i * 32], T, clen);
    }

    memory_cleanse(&PShctx, sizeof(PShctx));
    memory_cleanse(&hctx, sizeof(hctx));
    memory_cleanse(U, sizeof(U));
    memory_cleanse(T, sizeof(T));
}

} // namespace

void PBKDF2_SHA256(const uint8_t* passwd, size_t passwdlen, const uint8_t* salt, size_t saltlen,
                   uint64_t c, uint8_t* buf, size_t dkLen)
{
    HMAC_SHA256Context keyed;
    HMAC_SHA256_Init(&keyed, passwd, passwdlen);
    PBKDF2_SHA256_Keyed(keyed, salt, saltlen, c, buf, dkLen);
    memory_cleanse(&keyed, sizeof(keyed));
}

namespace {

// The Salsa20/8 core works on four rows of four words, kept in the
// compiler's generic four-lane vectors: each step of a round is then one
// operation on a whole row, which the compiler turns into a few vector
// instructions on any target that has them (SSE2 on every x86-64, NEON on
// ARM) and into plain word operations elsewhere. No processor-specific code
// is involved and nothing is chosen at run time.
//
// A 64-byte block is held in "diagonal" order, so that the four additions,
// rotations and exclusive-ors of every step of a column round work lane by
// lane, and those of a row round do so once three rows are turned:
//   row 0: x0  x5  x10 x15
//   row 1: x4  x9  x14 x3
//   row 2: x8  x13 x2  x7
//   row 3: x12 x1  x6  x11
// Word k of a block in its usual order sits at position kPerm[k] (row
// kPerm[k] / 4, lane kPerm[k] % 4). Word 0 stays in place, which keeps
// scrypt's Integerify (word 0 of the second half) a plain read.
typedef uint32_t Row __attribute__((vector_size(16)));
constexpr int kPerm[16] = {0, 13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3};

// x ^= s rotated left by n. The two halves of the rotation are folded in
// one after the other rather than joined first: the first exclusive-or then
// waits only for the left shift, and the right shift may finish a cycle
// later without lengthening the step. Every step of the core is on one long
// dependency chain, so this was worth a tenth of the hash on the x86-64
// processors measured. The build keeps GCC from joining the halves again or
// from reordering the two shifts (see CMakeLists.txt).
template <int n>
inline void XorRotl(Row& x, Row s)
{
    x ^= s << n;
    x ^= s >> (32 - n);
}

// Lane i of the result is lane (i + n) mod 4 of a.
template <int n>
inline Row Turn(Row a)
{
    return __builtin_shufflevector(a, a, n & 3, (n + 1) & 3, (n + 2) & 3, (n + 3) & 3);
}

// B = B xor Bx, then B = B + Salsa20/8(B), on blocks in diagonal order. The
// rows are passed as values so that the whole scrypt state stays in
// registers across the mixing loops.
__attribute__((always_inline)) inline void XorSalsa8(Row& b0, Row& b1, Row& b2, Row& b3, Row x0, Row x1, Row x2, Row x3)
{
    Row a = b0 ^= x0;
    Row b = b1 ^= x1;
    Row c = b2 ^= x2;
    Row d = b3 ^= x3;
    for (int i = 0; i < 8; i += 2) {
        // Columns.
        XorRotl<7>(b, a + d);
        XorRotl<9>(c, b + a);
        XorRotl<13>(d, c + b);
        XorRotl<18>(a, d + c);
        // Rows: turn the words of each row into the lanes of row 0's.
        b = Turn<3>(b);
        c = Turn<2>(c);
        d = Turn<1>(d);
        XorRotl<7>(d, a + b);
        XorRotl<9>(c, d + a);
        XorRotl<13>(b, c + d);
        XorRotl<18>(a, b + c);
        b = Turn<1>(b);
        c = Turn<2>(c);
        d = Turn<3>(d);
    }
    b0 += a;
    b1 += b;
    b2 += c;
    b3 += d;
}

// 64 bytes in little-endian words, in diagonal order.
void LoadBlock(Row out[4], const uint8_t* in)
{
    for (int k = 0; k < 16; k++) out[kPerm[k] / 4][kPerm[k] % 4] = ReadLE32(in + 4 * k);
}

void StoreBlock(uint8_t* out, const Row in[4])
{
    for (int k = 0; k < 16; k++) WriteLE32(out + 4 * k, in[kPerm[k] / 4][kPerm[k] % 4]);
}

} // namespace

void xor_salsa8(uint32_t B[16], const uint32_t Bx[16])
{
    Row P[4], Px[4];
    for (int k = 0; k < 16; k++) {
        P[kPerm[k] / 4][kPerm[k] % 4] = B[k];
        Px[kPerm[k] / 4][kPerm[k] % 4] = Bx[k];
    }
    XorSalsa8(P[0], P[1], P[2], P[3], Px[0], Px[1], Px[2], Px[3]);
    for (int k = 0; k < 16; k++) B[k] = P[kPerm[k] / 4][kPerm[k] % 4];
}

void scrypt_1024_1_1_256_sp_generic(const char* input, char* output, char* scratchpad)
{
    const uint8_t* in = reinterpret_cast<const uint8_t*>(input);
    uint8_t B[128];
    // The two 64-byte halves of the scrypt block, each in diagonal order;
    // the table holds blocks in the same order, which the exclusive-or with
    // them does not care about.
    Row X[8];
    Row* V = reinterpret_cast<Row*>(((uintptr_t)scratchpad + 63) & ~(uintptr_t)63);

    // Both derivations are keyed by the header; the key is set up once.
    HMAC_SHA256Context keyed;
    HMAC_SHA256_Init(&keyed, in, 80);
    PBKDF2_SHA256_Keyed(keyed, in, 80, 1, B, 128);
    LoadBlock(&X[0], B);
    LoadBlock(&X[4], B + 64);

    // scryptROMix with r = 1: fill the table, then read it back in an order
    // that depends on the state (Integerify is word 0 of the second half).
    // BlockMix with r = 1 leaves its two outputs in place, so the state is
    // eight rows in registers and nothing is copied but the table entries.
    Row x0 = X[0], x1 = X[1], x2 = X[2], x3 = X[3], x4 = X[4], x5 = X[5], x6 = X[6], x7 = X[7];
    for (int i = 0; i < 1024; i++) {
        Row* Vi = &V[i * 8];
        Vi[0] = x0;
        Vi[1] = x1;
        Vi[2] = x2;
        Vi[3] = x3;
        Vi[4] = x4;
        Vi[5] = x5;
        Vi[6] = x6;
        Vi[7] = x7;
        XorSalsa8(x0, x1, x2, x3, x4, x5, x6, x7);
        XorSalsa8(x4, x5, x6, x7, x0, x1, x2, x3);
    }
    for (int i = 0; i < 1024; i++) {
        const Row* Vj = &V[(x4[0] & 1023) * 8];
        x0 ^= Vj[0];
        x1 ^= Vj[1];
        x2 ^= Vj[2];
        x3 ^= Vj[3];
        x4 ^= Vj[4];
        x5 ^= Vj[5];
        x6 ^= Vj[6];
        x7 ^= Vj[7];
        XorSalsa8(x0, x1, x2, x3, x4, x5, x6, x7);
        XorSalsa8(x4, x5, x6, x7, x0, x1, x2, x3);
    }
    X[0] = x0;
    X[1] = x1;
    X[2] = x2;
    X[3] = x3;
    X[4] = x4;
    X[5] = x5;
    X[6] = x6;
    X[7] = x7;

    StoreBlock(B, &X[0]);
    StoreBlock(B + 64, &X[4]);
    PBKDF2_SHA256_Keyed(keyed, B, 128, 1, reinterpret_cast<uint8_t*>(output), 32);
}

void scrypt_1024_1_1_256(const char* input, char* output)
{
    alignas(64) char scratchpad[SCRYPT_SCRATCHPAD_SIZE];
    scrypt_1024_1_1_256_sp_generic(input, output, scratchpad);
}
