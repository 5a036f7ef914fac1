// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <crypto/aes.h>

#include <support/cleanse.h>

#include <cstring>
#include <limits>

// The block is held bit-sliced: eight 16-bit words, word b carrying bit b of
// all 16 bytes, with the byte at column c and row r at bit 4r + c. Every step
// is then a fixed sequence of word operations on all bytes at once, so no
// branch and no memory address depends on the key or the data. The round
// keys are stored in the same form.

namespace {

// Bit 4r + c of every slice <- bit b of byte 4c + r.
void LoadBytes(AES_state* s, const unsigned char* in16)
{
    for (int b = 0; b < 8; ++b) s->slice[b] = 0;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            const unsigned v = in16[4 * c + r];
            for (int b = 0; b < 8; ++b) {
                s->slice[b] |= static_cast<uint16_t>(((v >> b) & 1) << (4 * r + c));
            }
        }
    }
}

void SaveBytes(unsigned char* out16, const AES_state* s)
{
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            unsigned v = 0;
            for (int b = 0; b < 8; ++b) v |= ((s->slice[b] >> (4 * r + c)) & 1u) << b;
            out16[4 * c + r] = static_cast<unsigned char>(v);
        }
    }
}

// The linear part of the inverse S-box relation, per byte:
// y -> (y <<< 1) ^ (y <<< 3) ^ (y <<< 6) ^ 0x05. It maps S(x) to x^-1 and
// x^-1 to S^-1(...), so S^-1 = L o S o L.
void InvAffine(AES_state* s)
{
    const uint16_t* y = s->slice;
    uint16_t t[8];
    for (int i = 0; i < 8; ++i) t[i] = y[(i + 7) & 7] ^ y[(i + 5) & 7] ^ y[(i + 2) & 7];
    t[0] = static_cast<uint16_t>(~t[0]);
    t[2] = static_cast<uint16_t>(~t[2]);
    std::memcpy(s->slice, t, sizeof(t));
}

// The AES S-box on all 16 bytes as a fixed circuit of 128 XOR, XNOR and AND
// gates (the Boyar-Peralta circuit: a linear input layer, a shared GF(2^4)
// inversion core and a linear output layer with the affine constant folded
// in). U0 and S0 are the most significant bits. With `inv`, the inverse
// S-box, computed as L o S o L.
void SubBytes(AES_state* s, bool inv)
{
    if (inv) InvAffine(s);
    const uint16_t U0 = s->slice[7], U1 = s->slice[6], U2 = s->slice[5], U3 = s->slice[4];
    const uint16_t U4 = s->slice[3], U5 = s->slice[2], U6 = s->slice[1], U7 = s->slice[0];
    const uint16_t T1 = U0 ^ U3;
    const uint16_t T2 = U0 ^ U5;
    const uint16_t T3 = U0 ^ U6;
    const uint16_t T4 = U3 ^ U5;
    const uint16_t T5 = U4 ^ U6;
    const uint16_t T6 = T1 ^ T5;
    const uint16_t T7 = U1 ^ U2;
    const uint16_t T8 = U7 ^ T6;
    const uint16_t T9 = U7 ^ T7;
    const uint16_t T10 = T6 ^ T7;
    const uint16_t T11 = U1 ^ U5;
    const uint16_t T12 = U2 ^ U5;
    const uint16_t T13 = T3 ^ T4;
    const uint16_t T14 = T6 ^ T11;
    const uint16_t T15 = T5 ^ T11;
    const uint16_t T16 = T5 ^ T12;
    const uint16_t T17 = T9 ^ T16;
    const uint16_t T18 = U3 ^ U7;
    const uint16_t T19 = T7 ^ T18;
    const uint16_t T20 = T1 ^ T19;
    const uint16_t T21 = U6 ^ U7;
    const uint16_t T22 = T7 ^ T21;
    const uint16_t T23 = T2 ^ T22;
    const uint16_t T24 = T2 ^ T10;
    const uint16_t T25 = T20 ^ T17;
    const uint16_t T26 = T3 ^ T16;
    const uint16_t T27 = T1 ^ T12;
    const uint16_t M1 = T13 & T6;
    const uint16_t M2 = T23 & T8;
    const uint16_t M3 = T14 ^ M1;
    const uint16_t M4 = T19 & U7;
    const uint16_t M5 = M4 ^ M1;
    const uint16_t M6 = T3 & T16;
    const uint16_t M7 = T22 & T9;
    const uint16_t M8 = T26 ^ M6;
    const uint16_t M9 = T20 & T17;
    const uint16_t M10 = M9 ^ M6;
    const uint16_t M11 = T1 & T15;
    const uint16_t M12 = T4 & T27;
    const uint16_t M13 = M12 ^ M11;
    const uint16_t M14 = T2 & T10;
    const uint16_t M15 = M14 ^ M11;
    const uint16_t M16 = M3 ^ M2;
    const uint16_t M17 = M5 ^ T24;
    const uint16_t M18 = M8 ^ M7;
    const uint16_t M19 = M10 ^ M15;
    const uint16_t M20 = M16 ^ M13;
    const uint16_t M21 = M17 ^ M15;
    const uint16_t M22 = M18 ^ M13;
    const uint16_t M23 = M19 ^ T25;
    const uint16_t M24 = M22 ^ M23;
    const uint16_t M25 = M22 & M20;
    const uint16_t M26 = M21 ^ M25;
    const uint16_t M27 = M20 ^ M21;
    const uint16_t M28 = M23 ^ M25;
    const uint16_t M29 = M28 & M27;
    const uint16_t M30 = M26 & M24;
    const uint16_t M31 = M20 & M23;
    const uint16_t M32 = M27 & M31;
    const uint16_t M33 = M27 ^ M25;
    const uint16_t M34 = M21 & M22;
    const uint16_t M35 = M24 & M34;
    const uint16_t M36 = M24 ^ M25;
    const uint16_t M37 = M21 ^ M29;
    const uint16_t M38 = M32 ^ M33;
    const uint16_t M39 = M23 ^ M30;
    const uint16_t M40 = M35 ^ M36;
    const uint16_t M41 = M38 ^ M40;
    const uint16_t M42 = M37 ^ M39;
    const uint16_t M43 = M37 ^ M38;
    const uint16_t M44 = M39 ^ M40;
    const uint16_t M45 = M42 ^ M41;
    const uint16_t M46 = M44 & T6;
    const uint16_t M47 = M40 & T8;
    const uint16_t M48 = M39 & U7;
    const uint16_t M49 = M43 & T16;
    const uint16_t M50 = M38 & T9;
    const uint16_t M51 = M37 & T17;
    const uint16_t M52 = M42 & T15;
    const uint16_t M53 = M45 & T27;
    const uint16_t M54 = M41 & T10;
    const uint16_t M55 = M44 & T13;
    const uint16_t M56 = M40 & T23;
    const uint16_t M57 = M39 & T19;
    const uint16_t M58 = M43 & T3;
    const uint16_t M59 = M38 & T22;
    const uint16_t M60 = M37 & T20;
    const uint16_t M61 = M42 & T1;
    const uint16_t M62 = M45 & T4;
    const uint16_t M63 = M41 & T2;
    const uint16_t L0 = M61 ^ M62;
    const uint16_t L1 = M50 ^ M56;
    const uint16_t L2 = M46 ^ M48;
    const uint16_t L3 = M47 ^ M55;
    const uint16_t L4 = M54 ^ M58;
    const uint16_t L5 = M49 ^ M61;
    const uint16_t L6 = M62 ^ L5;
    const uint16_t L7 = M46 ^ L3;
    const uint16_t L8 = M51 ^ M59;
    const uint16_t L9 = M52 ^ M53;
    const uint16_t L10 = M53 ^ L4;
    const uint16_t L11 = M60 ^ L2;
    const uint16_t L12 = M48 ^ M51;
    const uint16_t L13 = M50 ^ L0;
    const uint16_t L14 = M52 ^ M61;
    const uint16_t L15 = M55 ^ L1;
    const uint16_t L16 = M56 ^ L0;
    const uint16_t L17 = M57 ^ L1;
    const uint16_t L18 = M58 ^ L8;
    const uint16_t L19 = M63 ^ L4;
    const uint16_t L20 = L0 ^ L1;
    const uint16_t L21 = L1 ^ L7;
    const uint16_t L22 = L3 ^ L12;
    const uint16_t L23 = L18 ^ L2;
    const uint16_t L24 = L15 ^ L9;
    const uint16_t L25 = L6 ^ L10;
    const uint16_t L26 = L7 ^ L9;
    const uint16_t L27 = L8 ^ L10;
    const uint16_t L28 = L11 ^ L14;
    const uint16_t L29 = L11 ^ L17;
    s->slice[7] = L6 ^ L24;
    s->slice[6] = static_cast<uint16_t>(~(L16 ^ L26));
    s->slice[5] = static_cast<uint16_t>(~(L19 ^ L28));
    s->slice[4] = L6 ^ L21;
    s->slice[3] = L20 ^ L22;
    s->slice[2] = L25 ^ L29;
    s->slice[1] = static_cast<uint16_t>(~(L13 ^ L27));
    s->slice[0] = static_cast<uint16_t>(~(L6 ^ L23));
    if (inv) InvAffine(s);
}

// Row r of every slice is the nibble at bits 4r..4r+3, bit c for column c.
// ShiftRows moves the byte of column c + r to column c, InvShiftRows the
// byte of column c - r (columns mod 4).
void ShiftRows(AES_state* s)
{
    for (int b = 0; b < 8; ++b) {
        const uint16_t v = s->slice[b];
        s->slice[b] = static_cast<uint16_t>(
            (v & 0x000F) |
            ((v >> 1) & 0x0070) | ((v << 3) & 0x0080) |
            ((v >> 2) & 0x0300) | ((v << 2) & 0x0C00) |
            ((v >> 3) & 0x1000) | ((v << 1) & 0xE000));
    }
}

void InvShiftRows(AES_state* s)
{
    for (int b = 0; b < 8; ++b) {
        const uint16_t v = s->slice[b];
        s->slice[b] = static_cast<uint16_t>(
            (v & 0x000F) |
            ((v >> 3) & 0x0010) | ((v << 1) & 0x00E0) |
            ((v >> 2) & 0x0300) | ((v << 2) & 0x0C00) |
            ((v >> 1) & 0x7000) | ((v << 3) & 0x8000));
    }
}

// Rotating a slice right by 4r bits puts row i + r where row i was.
uint16_t RotRows(uint16_t v, int r)
{
    return static_cast<uint16_t>((v >> (4 * r)) | (v << (16 - 4 * r)));
}

// Multiplies every byte by x modulo x^8 + x^4 + x^3 + x + 1.
void XTime(AES_state* s)
{
    uint16_t* v = s->slice;
    const uint16_t top = v[7];
    v[7] = v[6];
    v[6] = v[5];
    v[5] = v[4];
    v[4] = v[3] ^ top;
    v[3] = v[2] ^ top;
    v[2] = v[1];
    v[1] = v[0] ^ top;
    v[0] = top;
}

// MixColumns: b_r = 2 a_r ^ 3 a_{r+1} ^ a_{r+2} ^ a_{r+3}
//                 = 2 (a_r ^ a_{r+1}) ^ a_{r+1} ^ a_{r+2} ^ a_{r+3}.
// The inverse matrix (0e 0b 0d 09) is the forward one times (04 x^2 + 05),
// so with `inv` each column first gets a_r ^= 4 (a_r ^ a_{r+2}).
void MixColumns(AES_state* s, bool inv)
{
    if (inv) {
        AES_state u;
        for (int b = 0; b < 8; ++b) u.slice[b] = s->slice[b] ^ RotRows(s->slice[b], 2);
        XTime(&u);
        XTime(&u);
        for (int b = 0; b < 8; ++b) s->slice[b] ^= u.slice[b];
    }
    AES_state t;
    uint16_t rest[8];
    for (int b = 0; b < 8; ++b) {
        const uint16_t v = s->slice[b];
        const uint16_t r1 = RotRows(v, 1);
        t.slice[b] = v ^ r1;
        rest[b] = r1 ^ RotRows(v, 2) ^ RotRows(v, 3);
    }
    XTime(&t);
    for (int b = 0; b < 8; ++b) s->slice[b] = t.slice[b] ^ rest[b];
}

void AddRoundKey(AES_state* s, const AES_state* round)
{
    for (int b = 0; b < 8; ++b) s->slice[b] ^= round->slice[b];
}

// Column c of a state moved to column 0, the other columns cleared.
void GetColumn(AES_state* out, const AES_state* s, int c)
{
    for (int b = 0; b < 8; ++b) out->slice[b] = (s->slice[b] >> c) & 0x1111;
}

// Column 0 of `col` XORed into column c of `s`.
void XorColumn(AES_state* s, int c, const AES_state* col)
{
    for (int b = 0; b < 8; ++b) s->slice[b] ^= static_cast<uint16_t>((col->slice[b] & 0x1111) << c);
}

// FIPS-197 key expansion for a key of nkeywords 4-byte words and `rounds`
// rounds, filling rounds + 1 round keys. Word i of the expansion is column
// i mod 4 of round key i / 4. Which words get RotWord/SubWord depends only
// on i, never on the key; the round constant is a bit-sliced byte in row 0
// multiplied by x once per use.
void AES_setup(AES_state* rounds, const unsigned char* key, int nkeywords, int nrounds)
{
    const int total = 4 * (nrounds + 1);
    for (int i = 0; i < nrounds + 1; ++i) {
        for (int b = 0; b < 8; ++b) rounds[i].slice[b] = 0;
    }
    for (int i = 0; i < nkeywords; ++i) {
        for (int r = 0; r < 4; ++r) {
            const unsigned v = key[4 * i + r];
            for (int b = 0; b < 8; ++b) {
                rounds[i / 4].slice[b] |= static_cast<uint16_t>(((v >> b) & 1) << (4 * r + (i % 4)));
            }
        }
    }
    AES_state rcon{};
    rcon.slice[0] = 1; // x^0 in row 0, column 0
    AES_state temp;
    AES_state prev;
    for (int i = nkeywords; i < total; ++i) {
        GetColumn(&temp, &rounds[(i - 1) / 4], (i - 1) % 4);
        if (i % nkeywords == 0) {
            // RotWord: row r takes the byte of row r + 1.
            for (int b = 0; b < 8; ++b) temp.slice[b] = RotRows(temp.slice[b], 1);
            SubBytes(&temp, false);
            for (int b = 0; b < 8; ++b) temp.slice[b] = (temp.slice[b] & 0x1111) ^ rcon.slice[b];
            XTime(&rcon);
        } else if (nkeywords > 6 && i % nkeywords == 4) {
            SubBytes(&temp, false);
        }
        GetColumn(&prev, &rounds[(i - nkeywords) / 4], (i - nkeywords) % 4);
        for (int b = 0; b < 8; ++b) temp.slice[b] ^= prev.slice[b];
        XorColumn(&rounds[i / 4], i % 4, &temp);
    }
    memory_cleanse(&temp, sizeof(temp));
    memory_cleanse(&prev, sizeof(prev));
}

void AES_encrypt(const AES_state* rounds, int nrounds, unsigned char* out16, const unsigned char* in16)
{
    AES_state s;
    LoadBytes(&s, in16);
    AddRoundKey(&s, &rounds[0]);
    for (int round = 1; round < nrounds; ++round) {
        SubBytes(&s, false);
        ShiftRows(&s);
        MixColumns(&s, false);
        AddRoundKey(&s, &rounds[round]);
    }
    SubBytes(&s, false);
    ShiftRows(&s);
    AddRoundKey(&s, &rounds[nrounds]);
    SaveBytes(out16, &s);
    memory_cleanse(&s, sizeof(s));
}

void AES_decrypt(const AES_state* rounds, int nrounds, unsigned char* out16, const unsigned char* in16)
{
    AES_state s;
    LoadBytes(&s, in16);
    AddRoundKey(&s, &rounds[nrounds]);
    for (int round = nrounds - 1; round > 0; --round) {
        InvShiftRows(&s);
        SubBytes(&s, true);
        AddRoundKey(&s, &rounds[round]);
        MixColumns(&s, true);
    }
    InvShiftRows(&s);
    SubBytes(&s, true);
    AddRoundKey(&s, &rounds[0]);
    SaveBytes(out16, &s);
    memory_cleanse(&s, sizeof(s));
}

template <typename T>
int CBCEncrypt(const T& enc, const unsigned char iv[AES_BLOCKSIZE], const unsigned char* data, int size, bool pad, unsigned char* out)
{
    if (!data || !out || size <= 0) return 0;
    const int padsize = size % AES_BLOCKSIZE;
    if (!pad && padsize != 0) return 0;
    // The padded length must fit the int result; refuse before touching
    // `out` rather than overflow.
    if (pad && size - padsize > std::numeric_limits<int>::max() - AES_BLOCKSIZE) return 0;

    unsigned char mixed[AES_BLOCKSIZE];
    std::memcpy(mixed, iv, AES_BLOCKSIZE);
    int written = 0;
    while (size - written >= AES_BLOCKSIZE) {
        for (int i = 0; i < AES_BLOCKSIZE; ++i) mixed[i] ^= data[written + i];
        enc.Encrypt(out + written, mixed);
        std::memcpy(mixed, out + written, AES_BLOCKSIZE);
        written += AES_BLOCKSIZE;
    }
    if (pad) {
        // PKCS#7: the remaining r bytes, then 16 - r bytes of value 16 - r
        // (a whole block of 16 when r = 0).
        for (int i = 0; i < padsize; ++i) mixed[i] ^= data[written + i];
        for (int i = padsize; i < AES_BLOCKSIZE; ++i) mixed[i] ^= static_cast<unsigned char>(AES_BLOCKSIZE - padsize);
        enc.Encrypt(out + written, mixed);
        written += AES_BLOCKSIZE;
    }
    memory_cleanse(mixed, sizeof(mixed));
    return written;
}

template <typename T>
int CBCDecrypt(const T& dec, const unsigned char iv[AES_BLOCKSIZE], const unsigned char* data, int size, bool pad, unsigned char* out)
{
    if (!data || !out || size <= 0 || size % AES_BLOCKSIZE != 0) return 0;

    const unsigned char* prev = iv;
    for (int written = 0; written < size; written += AES_BLOCKSIZE) {
        dec.Decrypt(out + written, data + written);
        for (int i = 0; i < AES_BLOCKSIZE; ++i) out[written + i] ^= prev[i];
        prev = data + written;
    }
    if (!pad) return size;

    // Judge the padding without branching on its bytes, so that the time
    // taken says nothing about where a malformed padding went wrong.
    const unsigned char* last = out + size - AES_BLOCKSIZE;
    unsigned padsize = last[AES_BLOCKSIZE - 1];
    unsigned fail = (padsize == 0) | (padsize > AES_BLOCKSIZE);
    padsize *= 1 - fail; // a malformed padding counts as length 0
    for (unsigned i = 0; i < AES_BLOCKSIZE; ++i) {
        const unsigned in_pad = (AES_BLOCKSIZE - i) <= padsize;
        fail |= in_pad & (last[i] != padsize);
    }
    return (size - static_cast<int>(padsize)) * static_cast<int>(1 - fail);
}

} // namespace

void AES128_init(AES128_ctx* ctx, const unsigned char* key16)
{
    AES_setup(ctx->rk, key16, 4, 10);
}

void AES192_init(AES192_ctx* ctx, const unsigned char* key24)
{
    AES_setup(ctx->rk, key24, 6, 12);
}

void AES256_init(AES256_ctx* ctx, const unsigned char* key32)
{
    AES_setup(ctx->rk, key32, 8, 14);
}

void AES128_encrypt(const AES128_ctx* ctx, size_t blocks, unsigned char* out, const unsigned char* in)
{
    for (size_t i = 0; i < blocks; ++i) AES_encrypt(ctx->rk, 10, out + 16 * i, in + 16 * i);
}

void AES128_decrypt(const AES128_ctx* ctx, size_t blocks, unsigned char* out, const unsigned char* in)
{
    for (size_t i = 0; i < blocks; ++i) AES_decrypt(ctx->rk, 10, out + 16 * i, in + 16 * i);
}

void AES192_encrypt(const AES192_ctx* ctx, size_t blocks, unsigned char* out, const unsigned char* in)
{
    for (size_t i = 0; i < blocks; ++i) AES_encrypt(ctx->rk, 12, out + 16 * i, in + 16 * i);
}

void AES192_decrypt(const AES192_ctx* ctx, size_t blocks, unsigned char* out, const unsigned char* in)
{
    for (size_t i = 0; i < blocks; ++i) AES_decrypt(ctx->rk, 12, out + 16 * i, in + 16 * i);
}

void AES256_encrypt(const AES256_ctx* ctx, size_t blocks, unsigned char* out, const unsigned char* in)
{
    for (size_t i = 0; i < blocks; ++i) AES_encrypt(ctx->rk, 14, out + 16 * i, in + 16 * i);
}

void AES256_decrypt(const AES256_ctx* ctx, size_t blocks, unsigned char* out, const unsigned char* in)
{
    for (size_t i = 0; i < blocks; ++i) AES_decrypt(ctx->rk, 14, out + 16 * i, in + 16 * i);
}

AES128Encrypt::AES128Encrypt(const unsigned char key[AES128_KEYSIZE])
{
    AES128_init(&ctx, key);
}

AES128Encrypt::~AES128Encrypt()
{
    memory_cleanse(&ctx, sizeof(ctx));
}

void AES128Encrypt::Encrypt(unsigned char ciphertext[AES_BLOCKSIZE], const unsigned char plaintext[AES_BLOCKSIZE]) const
{
    AES128_encrypt(&ctx, 1, ciphertext, plaintext);
}

AES128Decrypt::AES128Decrypt(const unsigned char key[AES128_KEYSIZE])
{
    AES128_init(&ctx, key);
}

AES128Decrypt::~AES128Decrypt()
{
    memory_cleanse(&ctx, sizeof(ctx));
}

void AES128Decrypt::Decrypt(unsigned char plaintext[AES_BLOCKSIZE], const unsigned char ciphertext[AES_BLOCKSIZE]) const
{
    AES128_decrypt(&ctx, 1, plaintext, ciphertext);
}

AES256Encrypt::AES256Encrypt(const unsigned char key[AES256_KEYSIZE])
{
    AES256_init(&ctx, key);
}

AES256Encrypt::~AES256Encrypt()
{
    memory_cleanse(&ctx, sizeof(ctx));
}

void AES256Encrypt::Encrypt(unsigned char ciphertext[AES_BLOCKSIZE], const unsigned char plaintext[AES_BLOCKSIZE]) const
{
    AES256_encrypt(&ctx, 1, ciphertext, plaintext);
}

AES256Decrypt::AES256Decrypt(const unsigned char key[AES256_KEYSIZE])
{
    AES256_init(&ctx, key);
}

AES256Decrypt::~AES256Decrypt()
{
    memory_cleanse(&ctx, sizeof(ctx));
}

void AES256Decrypt::Decrypt(unsigned char plaintext[AES_BLOCKSIZE], const unsigned char ciphertext[AES_BLOCKSIZE]) const
{
    AES256_decrypt(&ctx, 1, plaintext, ciphertext);
}

template <typename BlockEncrypt, int KEYSIZE>
AESCBCEncrypt<BlockEncrypt, KEYSIZE>::AESCBCEncrypt(const unsigned char key[KEYSIZE], const unsigned char ivIn[AES_BLOCKSIZE], bool padIn)
    : enc(key), pad(padIn)
{
    std::memcpy(iv, ivIn, AES_BLOCKSIZE);
}

template <typename BlockEncrypt, int KEYSIZE>
AESCBCEncrypt<BlockEncrypt, KEYSIZE>::~AESCBCEncrypt()
{
    memory_cleanse(iv, sizeof(iv));
}

template <typename BlockEncrypt, int KEYSIZE>
int AESCBCEncrypt<BlockEncrypt, KEYSIZE>::Encrypt(const unsigned char* data, int size, unsigned char* out) const
{
    return CBCEncrypt(enc, iv, data, size, pad, out);
}

template <typename BlockDecrypt, int KEYSIZE>
AESCBCDecrypt<BlockDecrypt, KEYSIZE>::AESCBCDecrypt(const unsigned char key[KEYSIZE], const unsigned char ivIn[AES_BLOCKSIZE], bool padIn)
    : dec(key), pad(padIn)
{
    std::memcpy(iv, ivIn, AES_BLOCKSIZE);
}

template <typename BlockDecrypt, int KEYSIZE>
AESCBCDecrypt<BlockDecrypt, KEYSIZE>::~AESCBCDecrypt()
{
    memory_cleanse(iv, sizeof(iv));
}

template <typename BlockDecrypt, int KEYSIZE>
int AESCBCDecrypt<BlockDecrypt, KEYSIZE>::Decrypt(const unsigned char* data, int size, unsigned char* out) const
{
    return CBCDecrypt(dec, iv, data, size, pad, out);
}

template class AESCBCEncrypt<AES256Encrypt, AES256_KEYSIZE>;
template class AESCBCDecrypt<AES256Decrypt, AES256_KEYSIZE>;
template class AESCBCEncrypt<AES128Encrypt, AES128_KEYSIZE>;
template class AESCBCDecrypt<AES128Decrypt, AES128_KEYSIZE>;
