// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CRYPTO_AES_H
#define VESTRALON_CRYPTO_AES_H

// AES (FIPS-197) with 128-, 192- and 256-bit keys and CBC mode (SP 800-38A)
// with optional PKCS#7 padding. The wallet encrypts its keys with
// AES256CBCEncrypt / AES256CBCDecrypt, padding on.
//
// The cipher is bit-sliced and uses no lookup tables: no branch and no
// memory address depends on the key or the data, so its timing and cache
// footprint reveal neither.
//
// Every object is immutable after construction; its const members may be
// called from several threads at once. Destroying an object wipes its key
// schedule and IV.

#include <cstddef>
#include <cstdint>

static const int AES_BLOCKSIZE = 16;
static const int AES128_KEYSIZE = 16;
static const int AES192_KEYSIZE = 24;
static const int AES256_KEYSIZE = 32;

// One 16-byte block in bit-sliced form: slice[b] holds bit b of every byte;
// the byte at column c, row r (byte 4c + r of the block) is bit 4r + c.
struct AES_state {
    uint16_t slice[8];
};

// Key schedules: rounds + 1 round keys in the same form.
struct AES128_ctx {
    AES_state rk[11];
};
struct AES192_ctx {
    AES_state rk[13];
};
struct AES256_ctx {
    AES_state rk[15];
};

// Build a key schedule from a 16-, 24- or 32-byte key.
void AES128_init(AES128_ctx* ctx, const unsigned char* key16);
void AES192_init(AES192_ctx* ctx, const unsigned char* key24);
void AES256_init(AES256_ctx* ctx, const unsigned char* key32);

// Encrypt or decrypt `blocks` consecutive 16-byte blocks, each on its own
// (no chaining): block i of `in` to block i of `out`. `out` may equal `in`.
void AES128_encrypt(const AES128_ctx* ctx, size_t blocks, unsigned char* out, const unsigned char* in);
void AES128_decrypt(const AES128_ctx* ctx, size_t blocks, unsigned char* out, const unsigned char* in);
void AES192_encrypt(const AES192_ctx* ctx, size_t blocks, unsigned char* out, const unsigned char* in);
void AES192_decrypt(const AES192_ctx* ctx, size_t blocks, unsigned char* out, const unsigned char* in);
void AES256_encrypt(const AES256_ctx* ctx, size_t blocks, unsigned char* out, const unsigned char* in);
void AES256_decrypt(const AES256_ctx* ctx, size_t blocks, unsigned char* out, const unsigned char* in);

// Single-block ciphers holding one key schedule.
class AES128Encrypt
{
private:
    AES128_ctx ctx;

public:
    explicit AES128Encrypt(const unsigned char key[AES128_KEYSIZE]);
    ~AES128Encrypt();
    void Encrypt(unsigned char ciphertext[AES_BLOCKSIZE], const unsigned char plaintext[AES_BLOCKSIZE]) const;
};

class AES128Decrypt
{
private:
    AES128_ctx ctx;

public:
    explicit AES128Decrypt(const unsigned char key[AES128_KEYSIZE]);
    ~AES128Decrypt();
    void Decrypt(unsigned char plaintext[AES_BLOCKSIZE], const unsigned char ciphertext[AES_BLOCKSIZE]) const;
};

class AES256Encrypt
{
private:
    AES256_ctx ctx;

public:
    explicit AES256Encrypt(const unsigned char key[AES256_KEYSIZE]);
    ~AES256Encrypt();
    void Encrypt(unsigned char ciphertext[AES_BLOCKSIZE], const unsigned char plaintext[AES_BLOCKSIZE]) const;
};

class AES256Decrypt
{
private:
    AES256_ctx ctx;

public:
    explicit AES256Decrypt(const unsigned char key[AES256_KEYSIZE]);
    ~AES256Decrypt();
    void Decrypt(unsigned char plaintext[AES_BLOCKSIZE], const unsigned char ciphertext[AES_BLOCKSIZE]) const;
};

// CBC mode. Every call starts from the IV given to the constructor; the IV
// is never advanced, so encrypting the same input twice gives the same
// output.
//
// Encrypt returns the number of bytes written to `out`, 0 on failure: a null
// pointer, a size of 0 or below, (without padding) a size that is not a
// multiple of 16, or (with padding) a size whose padded length would not fit
// an int. Nothing is written on failure. `out` needs room for `size` bytes without padding, and for
// size rounded down to a multiple of 16 plus 16 with padding (PKCS#7 always
// adds 1 to 16 bytes). `out` may equal `data`.
//
// Decrypt returns the number of plaintext bytes, 0 on failure: a null
// pointer, a size of 0 or below or not a multiple of 16, or (with padding) a
// malformed padding. `out` needs room for `size` bytes and must not overlap
// `data`. After a padding failure `out` still holds every decrypted byte. A
// block that is all padding decrypts to 0 bytes, which looks like a failure.
//
// One template serves both key sizes; the block cipher it holds wipes its
// key schedule and the destructor wipes the IV.
template <typename BlockEncrypt, int KEYSIZE>
class AESCBCEncrypt
{
public:
    AESCBCEncrypt(const unsigned char key[KEYSIZE], const unsigned char ivIn[AES_BLOCKSIZE], bool padIn);
    ~AESCBCEncrypt();
    int Encrypt(const unsigned char* data, int size, unsigned char* out) const;

private:
    const BlockEncrypt enc;
    const bool pad;
    unsigned char iv[AES_BLOCKSIZE];
};

template <typename BlockDecrypt, int KEYSIZE>
class AESCBCDecrypt
{
public:
    AESCBCDecrypt(const unsigned char key[KEYSIZE], const unsigned char ivIn[AES_BLOCKSIZE], bool padIn);
    ~AESCBCDecrypt();
    int Decrypt(const unsigned char* data, int size, unsigned char* out) const;

private:
    const BlockDecrypt dec;
    const bool pad;
    unsigned char iv[AES_BLOCKSIZE];
};

using AES256CBCEncrypt = AESCBCEncrypt<AES256Encrypt, AES256_KEYSIZE>;
using AES256CBCDecrypt = AESCBCDecrypt<AES256Decrypt, AES256_KEYSIZE>;
using AES128CBCEncrypt = AESCBCEncrypt<AES128Encrypt, AES128_KEYSIZE>;
using AES128CBCDecrypt = AESCBCDecrypt<AES128Decrypt, AES128_KEYSIZE>;

#endif // VESTRALON_CRYPTO_AES_H
