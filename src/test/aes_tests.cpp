// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <crypto/aes.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Each byte keeps the low eight bits of one 64-bit draw, so n bytes use n draws. With a fixed seed
// the data is the same on every run, and adding or reordering a call shifts all the data drawn
// after it.
Bytes RandomBytes(std::mt19937_64& rng, size_t n)
{
    Bytes b(n);
    for (auto& x : b) x = static_cast<unsigned char>(rng());
    return b;
}

// OpenSSL as the reference: one-shot encryption or decryption. Returns false
// when OpenSSL refuses (a bad padding on decryption).
bool OpenSSLCipher(const EVP_CIPHER* cipher, bool encrypt, bool pad, const Bytes& key, const Bytes& iv,
                   const Bytes& in, Bytes& out)
{
    // The smart pointer frees the context on every path, including the early returns below.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The spare 32 bytes leave room for the padding block that Final adds. The size is cut to the
    // real length only on success, so after a false return the contents of out are not a result.
    out.assign(in.size() + 32, 0);
    int len1 = 0, len2 = 0;
    // No key length is passed: OpenSSL takes it from the cipher, so key must be at least that
    // long. An empty iv becomes a null pointer, which suits ECB.
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data(), encrypt ? 1 : 0) != 1) return false;
    // OpenSSL pads by default, so raw mode must be asked for, and only after the context has been
    // set up by the init call. Without padding, Final fails unless the input is a whole number of
    // blocks.
    EVP_CIPHER_CTX_set_padding(ctx.get(), pad ? 1 : 0);
    // Update may give fewer bytes than it was fed: a padded decryption holds back the last block
    // until Final can judge its padding.
    if (EVP_CipherUpdate(ctx.get(), out.data(), &len1, in.data(), int(in.size())) != 1) return false;
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + len1, &len2) != 1) return false;
    // Both parts count. A padded encryption of 17 bytes gives 16 from Update and 16 from Final, so
    // out ends at 32 bytes.
    out.resize(size_t(len1 + len2));
    return true;
}

} // namespace

// Runs each known answer through the context functions and, for 128-bit and 256-bit keys, also
// through the one-block wrapper classes. The 192-bit key uses the context functions alone.
TEST(AES, Fips197Vectors)
{
    const struct {
        std::string key, plain, cipher;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& c : cases) {
        // The decoded key length picks the branch below: 32, 48 or 64 hex digits give 16, 24 or 32
        // bytes.
        const Bytes key = ParseHex(c.key), in = ParseHex(c.plain), expected = ParseHex(c.cipher);
        unsigned char out[16], back[16];
        if (key.size() == 16) {
            AES128_ctx ctx;
            AES128_init(&ctx, key.data());
            AES128_encrypt(&ctx, 1, out, in.data());
            AES128_decrypt(&ctx, 1, back, out);
            // This has to be checked here, because the wrapper's Decrypt below overwrites back.
            EXPECT_EQ(HexStr(back, back + 16), c.plain) << c.key;
            AES128Encrypt(key.data()).Encrypt(out, in.data());
            EXPECT_EQ(HexStr(out, out + 16), c.cipher);
            // Decryption starts from the published ciphertext, not from out, so it is judged
            // independently of the encryption above.
            AES128Decrypt(key.data()).Decrypt(back, expected.data());
        } else if (key.size() == 24) {
            AES192_ctx ctx;
            AES192_init(&ctx, key.data());
            AES192_encrypt(&ctx, 1, out, in.data());
            AES192_decrypt(&ctx, 1, back, out);
        } else {
            AES256_ctx ctx;
            AES256_init(&ctx, key.data());
            AES256_encrypt(&ctx, 1, out, in.data());
            AES256_decrypt(&ctx, 1, back, out);
            EXPECT_EQ(HexStr(back, back + 16), c.plain) << c.key;
            AES256Encrypt(key.data()).Encrypt(out, in.data());
            EXPECT_EQ(HexStr(out, out + 16), c.cipher);
            AES256Decrypt(key.data()).Decrypt(back, expected.data());
        }
        // For a 24-byte key these two lines are the only checks. For the other sizes they see what
        // the wrapper classes wrote last.
        EXPECT_EQ(HexStr(out, out + 16), c.cipher) << c.key;
        EXPECT_EQ(HexStr(back, back + 16), c.plain) << c.key;
    }
}

TEST(AES, RandomBlocksMatchOpenSSL)
{
    std::mt19937_64 rng(11);
    for (int iter = 0; iter < 60; ++iter) {
        // One to eight blocks per call, so calls that handle several blocks at once are compared
        // as well as single ones.
        const size_t blocks = 1 + rng() % 8;
        const Bytes in = RandomBytes(rng, 16 * blocks);
        Bytes out(in.size()), back(in.size()), ref;
        // The same plaintext goes through all three key sizes, each with a freshly drawn key of
        // 16, 24 or 32 bytes.
        for (int bits : {128, 192, 256}) {
            const Bytes key = RandomBytes(rng, size_t(bits / 8));
            const EVP_CIPHER* cipher = bits == 128 ? EVP_aes_128_ecb() : bits == 192 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
            // Padding is off so that ref is exactly as long as in. With it on, OpenSSL would
            // append a block and the whole-vector comparison below would fail.
            ASSERT_TRUE(OpenSSLCipher(cipher, true, false, key, {}, in, ref));
            if (bits == 128) {
                AES128_ctx ctx;
                AES128_init(&ctx, key.data());
                // The count is in blocks, not bytes: 3 here means 48 bytes read and 48 written.
                AES128_encrypt(&ctx, blocks, out.data(), in.data());
                AES128_decrypt(&ctx, blocks, back.data(), out.data());
            } else if (bits == 192) {
                AES192_ctx ctx;
                AES192_init(&ctx, key.data());
                AES192_encrypt(&ctx, blocks, out.data(), in.data());
                AES192_decrypt(&ctx, blocks, back.data(), out.data());
            } else {
                AES256_ctx ctx;
                AES256_init(&ctx, key.data());
                AES256_encrypt(&ctx, blocks, out.data(), in.data());
                AES256_decrypt(&ctx, blocks, back.data(), out.data());
            }
            EXPECT_EQ(out, ref) << bits;
            EXPECT_EQ(back, in) << bits;
        }
    }
}

TEST(AES, Sp80038aCbcVectors)
{
    const Bytes iv = ParseHex("000102030405060708090a0b0c0d0e0f");
    const Bytes plain = ParseHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const Bytes key256 = ParseHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const std::string cipher256 =
        "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";
    const Bytes key128 = ParseHex("2b7e151628aed2a6abf7158809cf4f3c");
    const std::string cipher128 =
        "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
        "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";

    // The extra 16 bytes are for the padded call at the end, which turns 64 bytes into 80.
    Bytes out(plain.size() + 16), back(plain.size() + 16);
    // Every prefix of whole blocks gives the prefix of the ciphertext.
    for (int n = 16; n <= 64; n += 16) {
        // Each call builds a new object, so it starts from the original IV. In CBC a ciphertext
        // block depends only on the plaintext up to it, which is why one long vector serves for
        // all four lengths.
        EXPECT_EQ(AES256CBCEncrypt(key256.data(), iv.data(), false).Encrypt(plain.data(), n, out.data()), n);
        // A byte is two hex digits, so n = 32 is compared with the first 64 digits.
        EXPECT_EQ(HexStr(out.begin(), out.begin() + n), cipher256.substr(0, 2 * n));
        const Bytes ct = ParseHex(cipher256.substr(0, 2 * n));
        EXPECT_EQ(AES256CBCDecrypt(key256.data(), iv.data(), false).Decrypt(ct.data(), n, back.data()), n);
        // Only n bytes are compared, because the rest of back was not written by this call.
        EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + n, back.begin()));

        EXPECT_EQ(AES128CBCEncrypt(key128.data(), iv.data(), false).Encrypt(plain.data(), n, out.data()), n);
        EXPECT_EQ(HexStr(out.begin(), out.begin() + n), cipher128.substr(0, 2 * n));
        const Bytes ct128 = ParseHex(cipher128.substr(0, 2 * n));
        EXPECT_EQ(AES128CBCDecrypt(key128.data(), iv.data(), false).Decrypt(ct128.data(), n, back.data()), n);
        EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + n, back.begin()));
    }
    // With padding the whole-block ciphertext is followed by one block of padding.
    EXPECT_EQ(AES256CBCEncrypt(key256.data(), iv.data(), true).Encrypt(plain.data(), 64, out.data()), 80);
    // The vector holds 64 bytes, so the contents of the padding block are not compared here; only
    // its presence shows, in the returned length.
    EXPECT_EQ(HexStr(out.begin(), out.begin() + 64), cipher256);
}

TEST(AES, RandomCbcMatchesOpenSSL)
{
    std::mt19937_64 rng(22);
    for (int iter = 0; iter < 200; ++iter) {
        // The length runs from 1 to 300. Zero is left out because the two sides differ there:
        // OpenSSL pads an empty input to one block, while Encrypt returns 0, as CbcEdgeCases
        // expects.
        const size_t len = 1 + rng() % 300;
        const Bytes key = RandomBytes(rng, 32), key128 = RandomBytes(rng, 16), iv = RandomBytes(rng, 16);
        const Bytes plain = RandomBytes(rng, len);
        // Padding adds 1 to 16 bytes, so len + 16 is the largest possible output: 32 bytes become
        // 48, and so do 33.
        Bytes ref, ours(len + 16), back(len + 16);

        ASSERT_TRUE(OpenSSLCipher(EVP_aes_256_cbc(), true, true, key, iv, plain, ref));
        const AES256CBCEncrypt enc(key.data(), iv.data(), true);
        // The length is asserted, not just expected, since the comparison after it reads
        // ref.size() bytes of ours.
        ASSERT_EQ(enc.Encrypt(plain.data(), int(len), ours.data()), int(ref.size())) << len;
        EXPECT_TRUE(std::equal(ref.begin(), ref.end(), ours.begin())) << len;
        const AES256CBCDecrypt dec(key.data(), iv.data(), true);
        // The input is OpenSSL's ciphertext, so a mistake shared by our own encryption and
        // decryption cannot cancel out.
        ASSERT_EQ(dec.Decrypt(ref.data(), int(ref.size()), back.data()), int(len)) << len;
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin())) << len;

        // This replaces ref with the 128-bit ciphertext, which the damage step below relies on.
        ASSERT_TRUE(OpenSSLCipher(EVP_aes_128_cbc(), true, true, key128, iv, plain, ref));
        ASSERT_EQ(AES128CBCEncrypt(key128.data(), iv.data(), true).Encrypt(plain.data(), int(len), ours.data()), int(ref.size()));
        EXPECT_TRUE(std::equal(ref.begin(), ref.end(), ours.begin())) << len;
        ASSERT_EQ(AES128CBCDecrypt(key128.data(), iv.data(), true).Decrypt(ref.data(), int(ref.size()), back.data()), int(len));
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin())) << len;

        // A damaged last block is refused by both, or accepted by both with
        // the same length.
        Bytes bad = ref;
        // The index falls in the last 16 bytes, for example 16 to 31 of 32. The XOR mask is 1 to
        // 255, never 0, so the chosen byte really changes. The whole last block then decrypts to
        // noise, whose padding is valid only by chance.
        bad[bad.size() - 1 - rng() % 16] ^= static_cast<unsigned char>(1 + rng() % 255);
        Bytes ref_plain;
        const bool openssl_ok = OpenSSLCipher(EVP_aes_128_cbc(), false, true, key128, iv, bad, ref_plain);
        const int n = AES128CBCDecrypt(key128.data(), iv.data(), true).Decrypt(bad.data(), int(bad.size()), back.data());
        // Decrypt reports a refusal as 0, so that is the expected value whenever OpenSSL refuses.
        EXPECT_EQ(n, openssl_ok ? int(ref_plain.size()) : 0);
    }
}

TEST(AES, CbcEdgeCases)
{
    const Bytes key(32, 0x42), iv(16, 0x24);
    const Bytes data(64, 0x61);
    Bytes out(96, 0), back(96, 0);
    // The raw objects share key and IV with the padded ones. That lets raw_dec show the padding
    // pad_enc wrote, and raw_enc build blocks with any ending for pad_dec to judge.
    const AES256CBCEncrypt pad_enc(key.data(), iv.data(), true);
    const AES256CBCEncrypt raw_enc(key.data(), iv.data(), false);
    const AES256CBCDecrypt pad_dec(key.data(), iv.data(), true);
    const AES256CBCDecrypt raw_dec(key.data(), iv.data(), false);

    const struct {
        const AES256CBCEncrypt& enc;
        int size;
        // With padding, the size goes up to the next multiple of 16 strictly above it: 15 gives
        // 16, while 16 and 17 give 32. Raw mode takes whole blocks only. Zero and negative sizes
        // give 0 in both modes.
        int written;
    } enc_cases[] = {
        {pad_enc, 16, 32}, {pad_enc, 15, 16}, {pad_enc, 17, 32}, {pad_enc, 1, 16}, {pad_enc, 0, 0}, {pad_enc, -1, 0},
        {raw_enc, 17, 0}, {raw_enc, 32, 32}, {raw_enc, 16, 16}, {raw_enc, 0, 0}, {raw_enc, -16, 0},
    };
    for (const auto& c : enc_cases) EXPECT_EQ(c.enc.Encrypt(data.data(), c.size, out.data()), c.written) << c.size;
    EXPECT_EQ(pad_enc.Encrypt(nullptr, 16, out.data()), 0);
    EXPECT_EQ(pad_enc.Encrypt(data.data(), 16, nullptr), 0);
    // Refusals write nothing: not even a padding block for an empty input.
    for (int size : {0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max() - 15}) {
        // The two huge sizes would both round up to 2147483648, one more than an int can hold.
        // They must be refused before any input is read, since data has only 64 bytes.
        Bytes sentinel(96, 0xee);
        EXPECT_EQ(pad_enc.Encrypt(data.data(), size, sentinel.data()), 0) << size;
        EXPECT_EQ(sentinel, Bytes(96, 0xee)) << size;
    }

    // 15 bytes: the one block ends in a single padding byte of value 1.
    ASSERT_EQ(pad_enc.Encrypt(data.data(), 15, out.data()), 16);
    // Decrypting without padding leaves the padding bytes in back, where they can be inspected.
    ASSERT_EQ(raw_dec.Decrypt(out.data(), 16, back.data()), 16);
    EXPECT_EQ(back[15], 1);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 15), Bytes(15, 0x61));
    // 16 bytes: a whole block of sixteen 0x10 follows.
    ASSERT_EQ(pad_enc.Encrypt(data.data(), 16, out.data()), 32);
    ASSERT_EQ(raw_dec.Decrypt(out.data(), 32, back.data()), 32);
    EXPECT_EQ(Bytes(back.begin() + 16, back.begin() + 32), Bytes(16, 0x10));

    // From here out holds a valid 32-byte ciphertext, so these calls are refused because of their
    // length or null pointer and not because of the data.
    EXPECT_EQ(pad_dec.Decrypt(out.data(), 0, back.data()), 0);
    EXPECT_EQ(pad_dec.Decrypt(out.data(), 15, back.data()), 0);
    EXPECT_EQ(pad_dec.Decrypt(out.data(), 17, back.data()), 0);
    EXPECT_EQ(pad_dec.Decrypt(out.data(), -16, back.data()), 0);
    EXPECT_EQ(pad_dec.Decrypt(out.data(), 16, nullptr), 0);
    EXPECT_EQ(pad_dec.Decrypt(nullptr, 16, back.data()), 0);
    EXPECT_EQ(raw_dec.Decrypt(out.data(), 15, back.data()), 0);

    // Padding judgement on one block whose plaintext ends as given.
    const struct {
        // Replaces the end of a 16-byte block of 0x61. The last byte gives the padding length,
        // which must be 1 to 16, and that many final bytes must all have this value.
        Bytes tail;
        // The number of plaintext bytes left: four bytes of 0x04 leave 16 - 4 = 12. Zero stands
        // both for refused padding and for a block that is all padding.
        int result;
    } pad_cases[] = {
        {{0x04, 0x04, 0x04, 0x04}, 12},
        {{0x04, 0x04, 0x03, 0x04}, 0},
        {{0x03, 0x04, 0x04, 0x04, 0x04}, 12}, // the byte before the padding is data
        {{0x01}, 15},
        {{0x00}, 0},
        {{0x11}, 0},
        {{0xff}, 0},
        {Bytes(16, 0x10), 0},        // well-formed: no plaintext bytes at all
        {Bytes(15, 0x10), 0},        // 0x10 claims sixteen bytes; the first is 0x61
        {Bytes(8, 0x08), 8},
        {{0x09, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, 8},
        {{0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x09}, 0},
    };
    for (const auto& c : pad_cases) {
        Bytes block(16, 0x61);
        // Aligns the tail to the right, so an eight-byte tail fills bytes 8 to 15.
        std::copy(c.tail.begin(), c.tail.end(), block.end() - c.tail.size());
        unsigned char ct[16], pt[16];
        // Raw encryption adds nothing, so the chosen ending is exactly what pad_dec finds.
        ASSERT_EQ(raw_enc.Encrypt(block.data(), 16, ct), 16);
        EXPECT_EQ(pad_dec.Decrypt(ct, 16, pt), c.result) << HexStr(block);
        // Every decrypted byte is in the output, failure or not.
        EXPECT_EQ(Bytes(pt, pt + 16), block);
    }

    // The IV is not advanced between calls.
    Bytes out2(96, 0);
    ASSERT_EQ(pad_enc.Encrypt(data.data(), 40, out.data()), 48);
    ASSERT_EQ(pad_enc.Encrypt(data.data(), 40, out2.data()), 48);
    // All 96 bytes are compared. This holds because no earlier call wrote past byte 48 of out, so
    // the rest is still zero in both buffers.
    EXPECT_EQ(out, out2);
    // Encryption in place gives the same ciphertext.
    Bytes inplace(48, 0x61);
    // The buffer needs room for the padding too: 40 bytes of input become 48. The input bytes
    // equal those of data, so the result can be compared with out.
    ASSERT_EQ(pad_enc.Encrypt(inplace.data(), 40, inplace.data()), 48);
    EXPECT_TRUE(std::equal(inplace.begin(), inplace.end(), out.begin()));
}

// Builds each object in a buffer owned by the test, so that its bytes can still be read after the
// destructor has run.
TEST(AES, ObjectsWipeOnDestruction)
{
    const Bytes key(32, 0xa5), iv(16, 0x5a);
    auto check = [](auto* storage, size_t size, size_t allowed_nonzero) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(storage);
        size_t nonzero = 0;
        // The comparison adds 1 for each byte that is not zero.
        for (size_t i = 0; i < size; ++i) nonzero += bytes[i] != 0;
        EXPECT_LE(nonzero, allowed_nonzero);
    };
    {
        // The buffer starts as zeros, so bytes the object never writes, such as alignment gaps,
        // are not counted as leftovers.
        alignas(AES256CBCEncrypt) unsigned char buf[sizeof(AES256CBCEncrypt)] = {};
        AES256CBCEncrypt* p = new (buf) AES256CBCEncrypt(key.data(), iv.data(), true);
        check(buf, sizeof(buf), sizeof(buf)); // holds its schedule while alive
        // An object made by placement new has to be destroyed by hand; buf itself goes away with
        // the scope.
        p->~AES256CBCEncrypt();
        check(buf, sizeof(buf), 1); // only the padding flag remains
    }
    {
        alignas(AES256CBCDecrypt) unsigned char buf[sizeof(AES256CBCDecrypt)] = {};
        AES256CBCDecrypt* p = new (buf) AES256CBCDecrypt(key.data(), iv.data(), true);
        p->~AES256CBCDecrypt();
        check(buf, sizeof(buf), 1);
    }
    {
        alignas(AES128CBCDecrypt) unsigned char buf[sizeof(AES128CBCDecrypt)] = {};
        AES128CBCDecrypt* p = new (buf) AES128CBCDecrypt(key.data(), iv.data(), false);
        p->~AES128CBCDecrypt();
        // This object was built with padding off, so its flag is zero too and no nonzero byte is
        // allowed.
        check(buf, sizeof(buf), 0);
    }
    {
        alignas(AES128Encrypt) unsigned char buf[sizeof(AES128Encrypt)] = {};
        AES128Encrypt* p = new (buf) AES128Encrypt(key.data());
        p->~AES128Encrypt();
        // The single-block class takes no padding flag, so again nothing may remain.
        check(buf, sizeof(buf), 0);
    }
}
