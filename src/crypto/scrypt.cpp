// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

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
        CSHA256().Write(K, keylen).Finalize(khash);
        K = khash;
        keylen = 32;
    }

    ctx->ictx.Reset();
    std::memset(pad, 0x36, 64);
    for (size_t i = 0; i < keylen; i++) pad[i] ^= K[i];
    ctx->ictx.Write(pad, 64);

    ctx->octx.Reset();
    std::memset(pad, 0x5c, 64);
    for (size_t i = 0; i < keylen; i++) pad[i] ^= K[i];
    ctx->octx.Write(pad, 64);

    memory_cleanse(khash, sizeof(khash));
    memory_cleanse(pad, sizeof(pad));
}

void HMAC_SHA256_Update(HMAC_SHA256Context* ctx, const void* data, size_t len)
{
    ctx->ictx.Write(static_cast<const unsigned char*>(data), len);
}

void HMAC_SHA256_Final(unsigned char digest[32], HMAC_SHA256Context* ctx)
{
    unsigned char ihash[32];
    ctx->ictx.Finalize(ihash);
    ctx->octx.Write(ihash, 32).Finalize(digest);
    memory_cleanse(ihash, sizeof(ihash));
}

void PBKDF2_SHA256(const uint8_t* passwd, size_t passwdlen, const uint8_t* salt, size_t saltlen,
                   uint64_t c, uint8_t* buf, size_t dkLen)
{
    HMAC_SHA256Context PShctx, hctx;
    unsigned char ivec[4];
    unsigned char U[32];
    unsigned char T[32];

    // The keyed state after the salt is the common prefix of every block.
    HMAC_SHA256_Init(&PShctx, passwd, passwdlen);
    HMAC_SHA256_Update(&PShctx, salt, saltlen);

    for (size_t i = 0; i * 32 < dkLen; i++) {
        WriteBE32(ivec, (uint32_t)(i + 1));

        hctx = PShctx;
        HMAC_SHA256_Update(&hctx, ivec, 4);
        HMAC_SHA256_Final(U, &hctx);
        std::memcpy(T, U, 32);

        for (uint64_t j = 2; j <= c; j++) {
            HMAC_SHA256_Init(&hctx, passwd, passwdlen);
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

template <int n>
inline Row Rotl(Row x)
{
    return (x << n) | (x >> (32 - n));
}

// Lane i of the result is lane (i + n) mod 4 of a.
template <int n>
inline Row Turn(Row a)
{
    return __builtin_shufflevector(a, a, n & 3, (n + 1) & 3, (n + 2) & 3, (n + 3) & 3);
}

// B = B xor Bx, then B = B + Salsa20/8(B), on blocks in diagonal order.
inline void XorSalsa8(Row B[4], const Row Bx[4])
{
    Row a = B[0] ^= Bx[0];
    Row b = B[1] ^= Bx[1];
    Row c = B[2] ^= Bx[2];
    Row d = B[3] ^= Bx[3];
    for (int i = 0; i < 8; i += 2) {
        // Columns.
        b ^= Rotl<7>(a + d);
        c ^= Rotl<9>(b + a);
        d ^= Rotl<13>(c + b);
        a ^= Rotl<18>(d + c);
        // Rows: turn the words of each row into the lanes of row 0's.
        b = Turn<3>(b);
        c = Turn<2>(c);
        d = Turn<1>(d);
        d ^= Rotl<7>(a + b);
        c ^= Rotl<9>(d + a);
        b ^= Rotl<13>(c + d);
        a ^= Rotl<18>(b + c);
        b = Turn<1>(b);
        c = Turn<2>(c);
        d = Turn<3>(d);
    }
    B[0] += a;
    B[1] += b;
    B[2] += c;
    B[3] += d;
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
    XorSalsa8(P, Px);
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

    PBKDF2_SHA256(in, 80, in, 80, 1, B, 128);
    LoadBlock(&X[0], B);
    LoadBlock(&X[4], B + 64);

    // scryptROMix with r = 1: fill the table, then read it back in an order
    // that depends on the state (Integerify is word 0 of the second half).
    for (int i = 0; i < 1024; i++) {
        for (int r = 0; r < 8; r++) V[i * 8 + r] = X[r];
        XorSalsa8(&X[0], &X[4]);
        XorSalsa8(&X[4], &X[0]);
    }
    for (int i = 0; i < 1024; i++) {
        const Row* Vj = &V[(X[4][0] & 1023) * 8];
        for (int r = 0; r < 8; r++) X[r] ^= Vj[r];
        XorSalsa8(&X[0], &X[4]);
        XorSalsa8(&X[4], &X[0]);
    }

    StoreBlock(B, &X[0]);
    StoreBlock(B + 64, &X[4]);
    PBKDF2_SHA256(in, 80, B, 128, 1, reinterpret_cast<uint8_t*>(output), 32);
}

void scrypt_1024_1_1_256(const char* input, char* output)
{
    alignas(64) char scratchpad[SCRYPT_SCRATCHPAD_SIZE];
    scrypt_1024_1_1_256_sp_generic(input, output, scratchpad);
}
