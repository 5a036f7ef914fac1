// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <consensus/arith_uint256.h>
#include <crypto/common.h>
#include <crypto/scrypt.h>
#include <util/strencodings.h>
#include <util/uint256.h>

#include <test/helpers/python.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks scrypt with N = 1024, r = 1, p = 1 from its parts upward: the Salsa20/8 core and block
// mixing against fixed vectors, PBKDF2 against fixed vectors and Python, then the whole hash of
// 80-byte inputs against Python. Random cases come from seeded generators, so each run repeats
// them. They go to scrypt_oracle.py as one request line per case, and the replies are matched by
// position.
typedef std::vector<unsigned char> Bytes;

// Reads little-endian words on any host: bytes 01 00 00 00 become 1. The array w needs room for
// b.size() / 4 words, 16 for a 64-byte block.
void ToWords(const Bytes& b, uint32_t* w)
{
    for (size_t i = 0; i < b.size() / 4; i++) w[i] = ReadLE32(&b[4 * i]);
}

std::string FromWords(const uint32_t* w, size_t n)
{
    Bytes b(4 * n);
    for (size_t i = 0; i < n; i++) WriteLE32(&b[4 * i], w[i]);
    return HexStr(b);
}

// The input must have at least 80 readable bytes, since no length is passed along.
std::string Scrypt(const unsigned char* in)
{
    char out[32];
    scrypt_1024_1_1_256(reinterpret_cast<const char*>(in), out);
    return HexStr(out, out + 32);
}

} // namespace

TEST(ScryptTest, Salsa8AndBlockMixRfc7914)
{
    // Salsa20/8 core: with Bx zero, xor_salsa8 is the core itself.
    const Bytes in = ParseHex(
        "7e879a214f3ec9867ca940e641718f26baee555b8c61c1b50df846116dcd3b1d"
        "ee24f319df9b3d8514121e4b5ac5aa3276021d2909c74829edebc68db8b8c25e");
    const std::string salsa_out =
        "a41f859c6608cc993b81cacb020cef05044b2181a2fd337dfd7b1c6396682f29"
        "b4393168e3c9e6bcfe6bc5b7a06d96bae424cc102c91745c24ad673dc7618f81";
    uint32_t B[16], zero[16] = {0};
    ToWords(in, B);
    xor_salsa8(B, zero);
    EXPECT_EQ(FromWords(B, 16), salsa_out);

    // BlockMix with r = 1 is the pair of calls the hash makes on its state.
    const Bytes mix_in = ParseHex(
        "f7ce0b653d2d72a4108cf5abe912ffdd777616dbbb27a70e8204f3ae2d0f6fad"
        "89f68f4811d1e87bcc3bd7400a9ffd29094f0184639574f39ae5a1315217bcd7"
        "894991447213bb226c25b54da86370fbcd984380374666bb8ffcb5bf40c254b0"
        "67d27c51ce4ad5fed829c90b505a571b7f4d1cad6a523cda770e67bceaaf7e89");
    uint32_t X[32];
    ToWords(mix_in, X);
    // The order matters: the second call mixes in the first half as already changed by the first
    // call.
    xor_salsa8(&X[0], &X[16]);
    xor_salsa8(&X[16], &X[0]);
    // The first half equals salsa_out because the two 64-byte halves of mix_in XOR to the core
    // input used above.
    EXPECT_EQ(FromWords(X, 32), salsa_out +
        "20edc975323881a80540f64c162dcd3c21077cfe5f8d5fe2b1a4168f953678b7"
        "7d3b3d803b60e4ab920996e59b4d53b65d2a225877d5edf5842cb9f14eefe425");
}

TEST(ScryptTest, Pbkdf2Sha256)
{
    struct Case {
        std::string pass, salt;
        uint64_t c;
        std::string dk;
    };
    const Case cases[] = {
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    };
    for (const Case& c : cases) {
        // The expected hex sets the requested length: 128 digits ask for 64 bytes, two SHA-256
        // blocks.
        Bytes dk(c.dk.size() / 2);
        PBKDF2_SHA256((const uint8_t*)c.pass.data(), c.pass.size(), (const uint8_t*)c.salt.data(), c.salt.size(), c.c, dk.data(), dk.size());
        EXPECT_EQ(HexStr(dk), c.dk) << c.pass;
    }

    // Other lengths (partial last blocks), long keys and salts, against Python.
    std::mt19937_64 rng(9);
    struct Item {
        Bytes pass, salt;
        uint64_t c;
        size_t dklen;
    };
    std::vector<Item> items;
    std::string request;
    for (int i = 0; i < 40; i++) {
        // Braces evaluate left to right, which keeps the draws in a fixed order. Passwords and
        // salts have 0 to 149 bytes, iterations run from 1 to 5 and output lengths from 1 to 130;
        // passwords above 64 bytes take HMAC's path of hashing the key first.
        Item it{Bytes(rng() % 150), Bytes(rng() % 150), 1 + rng() % 5, 1 + rng() % 130};
        for (auto& b : it.pass) b = rng();
        for (auto& b : it.salt) b = rng();
        // An empty value is sent as "-", since a blank would disappear between the separating
        // spaces.
        request += "pbkdf2 " + (it.pass.empty() ? std::string("-") : HexStr(it.pass)) + " " +
                   (it.salt.empty() ? std::string("-") : HexStr(it.salt)) + " " + std::to_string(it.c) + " " + std::to_string(it.dklen) + "\n";
        items.push_back(it);
    }
    const std::vector<std::string> expected = SplitLines(RunPython("scrypt_oracle.py", request));
    // Stops here on a short reply, because expected[i] below would read past its end.
    ASSERT_EQ(expected.size(), items.size());
    for (size_t i = 0; i < items.size(); i++) {
        const Item& it = items[i];
        Bytes dk(it.dklen);
        PBKDF2_SHA256(it.pass.data(), it.pass.size(), it.salt.data(), it.salt.size(), it.c, dk.data(), dk.size());
        EXPECT_EQ(HexStr(dk), expected[i]) << "pass " << it.pass.size() << " salt " << it.salt.size() << " c " << it.c;
    }
}

TEST(ScryptTest, RandomHeadersMatchPython)
{
    // Each input sits at the very end of its own heap block, so a read past
    // the 80th byte would be caught by the address sanitizer.
    std::mt19937_64 rng(2026);
    const int count = 1000;
    std::vector<Bytes> inputs;
    std::string request;
    for (int i = 0; i < count; i++) {
        Bytes in(80);
        for (auto& b : in) b = rng();
        request += "scrypt " + HexStr(in) + "\n";
        inputs.push_back(in);
    }
    const std::vector<std::string> expected = SplitLines(RunPython("scrypt_oracle.py", request));
    ASSERT_EQ(expected.size(), inputs.size());
    for (int i = 0; i < count; i++) {
        std::unique_ptr<unsigned char[]> exact(new unsigned char[80]);
        std::copy(inputs[i].begin(), inputs[i].end(), exact.get());
        ASSERT_EQ(Scrypt(exact.get()), expected[i]) << HexStr(inputs[i]);
    }

    // The caller's scratchpad, at any alignment, gives the same result.
    std::vector<char> pad(SCRYPT_SCRATCHPAD_SIZE + 64);
    // The 64 spare bytes in pad leave room for the largest offset, 63.
    for (size_t offset : {0, 1, 17, 63}) {
        char out[32];
        scrypt_1024_1_1_256_sp_generic((const char*)inputs[0].data(), out, pad.data() + offset);
        EXPECT_EQ(HexStr(out, out + 32), expected[0]) << offset;
    }

    // The output bytes are the blob's bytes in order: a little-endian number.
    uint256 h;
    scrypt_1024_1_1_256((const char*)inputs[0].data(), (char*)h.begin());
    arith_uint256 number;
    // Going from byte 31 down to 0 shifts byte 31 into the most significant place.
    for (int k = 31; k >= 0; k--) number = (number << 8) | arith_uint256(h.begin()[k]);
    EXPECT_EQ(UintToArith256(h), number);
    uint256 top;
    // Byte 31 starts at bit 31 * 8 = 248.
    top.begin()[31] = 1;
    EXPECT_EQ(UintToArith256(top), arith_uint256(1) << 248);
}

TEST(ScryptTest, EveryInputByteCountsAndNoMore)
{
    // One byte longer than the 80-byte input, so that byte 80 can be changed without reading
    // outside the buffer.
    Bytes base(81, 0x5a);
    const std::string h0 = Scrypt(base.data());
    base[80] ^= 0xff; // beyond the header: never read
    EXPECT_EQ(Scrypt(base.data()), h0);
    // Samples positions 0, 13, 26 and so on up to 78; the last byte, 79, falls outside this step
    // and is tested after the loop.
    for (int i = 0; i < 80; i += 13) {
        Bytes changed = base;
        changed[i] ^= 0x01;
        EXPECT_NE(Scrypt(changed.data()), h0) << i;
    }
    Bytes changed = base;
    changed[79] ^= 0x80;
    EXPECT_NE(Scrypt(changed.data()), h0);
}
