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

inline uint32_t Rotl(uint32_t a, int b) { return (a << b) | (a >> (32 - b)); }

// Salsa20/8 on sixteen words held in locals, fully unrolled: the hot loop of
// the proof-of-work hash, 4096 calls per header.
inline void XorSalsa8(uint32_t* B, const uint32_t* Bx)
{
    uint32_t x00 = (B[0] ^= Bx[0]);
    uint32_t x01 = (B[1] ^= Bx[1]);
    uint32_t x02 = (B[2] ^= Bx[2]);
    uint32_t x03 = (B[3] ^= Bx[3]);
    uint32_t x04 = (B[4] ^= Bx[4]);
    uint32_t x05 = (B[5] ^= Bx[5]);
    uint32_t x06 = (B[6] ^= Bx[6]);
    uint32_t x07 = (B[7] ^= Bx[7]);
    uint32_t x08 = (B[8] ^= Bx[8]);
    uint32_t x09 = (B[9] ^= Bx[9]);
    uint32_t x10 = (B[10] ^= Bx[10]);
    uint32_t x11 = (B[11] ^= Bx[11]);
    uint32_t x12 = (B[12] ^= Bx[12]);
    uint32_t x13 = (B[13] ^= Bx[13]);
    uint32_t x14 = (B[14] ^= Bx[14]);
    uint32_t x15 = (B[15] ^= Bx[15]);

#define SALSA_DOUBLE_ROUND()                                                   \
    do {                                                                       \
        /* Operate on columns. */                                              \
        x04 ^= Rotl(x00 + x12, 7);  x09 ^= Rotl(x05 + x01, 7);                 \
        x14 ^= Rotl(x10 + x06, 7);  x03 ^= Rotl(x15 + x11, 7);                 \
        x08 ^= Rotl(x04 + x00, 9);  x13 ^= Rotl(x09 + x05, 9);                 \
        x02 ^= Rotl(x14 + x10, 9);  x07 ^= Rotl(x03 + x15, 9);                 \
        x12 ^= Rotl(x08 + x04, 13); x01 ^= Rotl(x13 + x09, 13);                \
        x06 ^= Rotl(x02 + x14, 13); x11 ^= Rotl(x07 + x03, 13);                \
        x00 ^= Rotl(x12 + x08, 18); x05 ^= Rotl(x01 + x13, 18);                \
        x10 ^= Rotl(x06 + x02, 18); x15 ^= Rotl(x11 + x07, 18);                \
        /* Operate on rows. */                                                 \
        x01 ^= Rotl(x00 + x03, 7);  x06 ^= Rotl(x05 + x04, 7);                 \
        x11 ^= Rotl(x10 + x09, 7);  x12 ^= Rotl(x15 + x14, 7);                 \
        x02 ^= Rotl(x01 + x00, 9);  x07 ^= Rotl(x06 + x05, 9);                 \
        x08 ^= Rotl(x11 + x10, 9);  x13 ^= Rotl(x12 + x15, 9);                 \
        x03 ^= Rotl(x02 + x01, 13); x04 ^= Rotl(x07 + x06, 13);                \
        x09 ^= Rotl(x08 + x11, 13); x14 ^= Rotl(x13 + x12, 13);                \
        x00 ^= Rotl(x03 + x02, 18); x05 ^= Rotl(x04 + x07, 18);                \
        x10 ^= Rotl(x09 + x08, 18); x15 ^= Rotl(x14 + x13, 18);                \
    } while (0)

    SALSA_DOUBLE_ROUND();
    SALSA_DOUBLE_ROUND();
    SALSA_DOUBLE_ROUND();
    SALSA_DOUBLE_ROUND();
#undef SALSA_DOUBLE_ROUND

    B[0] += x00;
    B[1] += x01;
    B[2] += x02;
    B[3] += x03;
    B[4] += x04;
    B[5] += x05;
    B[6] += x06;
    B[7] += x07;
    B[8] += x08;
    B[9] += x09;
    B[10] += x10;
    B[11] += x11;
    B[12] += x12;
    B[13] += x13;
    B[14] += x14;
    B[15] += x15;
}

} // namespace

void xor_salsa8(uint32_t B[16], const uint32_t Bx[16])
{
    XorSalsa8(B, Bx);
}

void scrypt_1024_1_1_256_sp_generic(const char* input, char* output, char* scratchpad)
{
    const uint8_t* in = reinterpret_cast<const uint8_t*>(input);
    uint8_t B[128];
    uint32_t X[32];
    uint32_t* V = reinterpret_cast<uint32_t*>(((uintptr_t)scratchpad + 63) & ~(uintptr_t)63);

    PBKDF2_SHA256(in, 80, in, 80, 1, B, 128);

    for (int k = 0; k < 32; k++) X[k] = ReadLE32(&B[4 * k]);

    // scryptROMix with r = 1: fill the table, then read it back in an order
    // that depends on the state (Integerify is X[16]).
    for (int i = 0; i < 1024; i++) {
        std::memcpy(&V[i * 32], X, 128);
        XorSalsa8(&X[0], &X[16]);
        XorSalsa8(&X[16], &X[0]);
    }
    for (int i = 0; i < 1024; i++) {
        const uint32_t* Vj = &V[(X[16] & 1023) * 32];
        for (int k = 0; k < 32; k++) X[k] ^= Vj[k];
        XorSalsa8(&X[0], &X[16]);
        XorSalsa8(&X[16], &X[0]);
    }

    for (int k = 0; k < 32; k++) WriteLE32(&B[4 * k], X[k]);

    PBKDF2_SHA256(in, 80, B, 128, 1, reinterpret_cast<uint8_t*>(output), 32);
}

void scrypt_1024_1_1_256(const char* input, char* output)
{
    alignas(64) char scratchpad[SCRYPT_SCRATCHPAD_SIZE];
    scrypt_1024_1_1_256_sp_generic(input, output, scratchpad);
}
