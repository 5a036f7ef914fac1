// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CRYPTO_SCRYPT_H
#define VESTRALON_CRYPTO_SCRYPT_H

// The proof-of-work hash: scrypt (RFC 7914) with N = 1024, r = 1, p = 1 and a
// 32-byte result over an 80-byte block header used as both password and
// salt. It is pure and thread-safe; each call uses its own 128 KiB scratchpad.
// Its SHA-256 is OpenSSL's.

#include <openssl/sha.h>

#include <cstddef>
#include <cstdint>

/** Bytes a caller-provided scratchpad needs: 1024 blocks of 128 bytes plus
 * room to align them to 64 bytes. */
static const size_t SCRYPT_SCRATCHPAD_SIZE = 131072 + 63;

/** Hashes exactly 80 bytes at input (the length is fixed) and writes 32 bytes
 * to output. The scratchpad lives in this call's stack frame (about 128 KiB
 * of stack, no heap). Output byte 0 is byte 0 of the resulting uint256. */
void scrypt_1024_1_1_256(const char* input, char* output);

/** The same computation with the caller's scratchpad of at least
 * SCRYPT_SCRATCHPAD_SIZE bytes (only the first 64-byte-aligned 131072 bytes
 * are used). */
void scrypt_1024_1_1_256_sp_generic(const char* input, char* output, char* scratchpad);

/** HMAC-SHA256 state as scrypt's PBKDF2 uses it: the inner and the outer
 * SHA-256, each already fed with its padded key block after Init. */
struct HMAC_SHA256Context {
    SHA256_CTX ictx;
    SHA256_CTX octx;
};

/** Starts HMAC-SHA256 under the key; a key longer than 64 bytes is replaced
 * by its 32-byte SHA-256 first. */
void HMAC_SHA256_Init(HMAC_SHA256Context* ctx, const void* key, size_t keylen);
void HMAC_SHA256_Update(HMAC_SHA256Context* ctx, const void* data, size_t len);
/** Writes the 32-byte MAC; the context is consumed. */
void HMAC_SHA256_Final(unsigned char digest[32], HMAC_SHA256Context* ctx);

/** PBKDF2 with HMAC-SHA256 (RFC 8018): c iterations (at least 1), dkLen
 * output bytes; the last block is truncated to fit. */
void PBKDF2_SHA256(const uint8_t* passwd, size_t passwdlen, const uint8_t* salt, size_t saltlen,
                   uint64_t c, uint8_t* buf, size_t dkLen);

/** B = B xor Bx, then B = B + Salsa20/8(B), word by word modulo 2^32. */
void xor_salsa8(uint32_t B[16], const uint32_t Bx[16]);

#endif // VESTRALON_CRYPTO_SCRYPT_H
