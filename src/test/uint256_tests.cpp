// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <consensus/arith_uint256.h>
#include <util/uint256.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

/** Minimal byte stream for checking the serialized form of blobs. */
struct ByteStream {
    // Writes append at the end and reads advance a separate position, so data stays whole and can
    // be inspected between writing and reading back.
    std::vector<char> data;
    size_t pos = 0;
    void write(const char* p, size_t n) { data.insert(data.end(), p, p + n); }
    void read(char* p, size_t n)
    {
        // On a short read this records a failure and returns from read only. The target bytes and
        // the position stay untouched, and the calling test goes on.
        ASSERT_LE(pos + n, data.size());
        std::copy(data.begin() + pos, data.begin() + pos + n, p);
        pos += n;
    }
    int GetType() const { return 2; }
    int GetVersion() const { return 0; }
};

std::string Zeros(size_t n) { return std::string(n, '0'); }

} // namespace

// Parsing skips leading whitespace, then one optional 0x or 0X, then takes hex digits up to the
// first other character. The run fills the number from its right end. So "12z34" gives 0x12,
// "00x12" stops at the x and gives 0, and "0x 12" has no digits after the prefix and gives 0.
TEST(Uint256Test, SetHexParsesTheLeadingHexRun)
{
    struct Case {
        std::string text;
        std::string hex256; // GetHex after SetHex
    };
    // Exactly 64 digits fill the 32 bytes, so one digit more in front must drop out.
    const std::string digits64 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    const Case cases[] = {
        {"0x" + Zeros(63) + "1", Zeros(63) + "1"},
        {"  0X1a", Zeros(62) + "1a"},
        {"1a2", Zeros(61) + "1a2"},
        {"0x1", Zeros(63) + "1"},
        {"   1", Zeros(63) + "1"},
        {" \t\n\v\f\r0xFF", Zeros(62) + "ff"},
        {"12z34", Zeros(62) + "12"},
        {"12 34", Zeros(62) + "12"},
        {"DeadBeef", Zeros(56) + "deadbeef"},
        {"0x", Zeros(64)},
        {"", Zeros(64)},
        {"zz", Zeros(64)},
        {"-1", Zeros(64)},
        {"0x 12", Zeros(64)},
        {"0xx1", Zeros(64)},
        {"x12", Zeros(64)},
        {"00x12", Zeros(64)},
        {"ab" + digits64, digits64},  // 66 digits: only the last 64 count
        {"f" + digits64, digits64},   // 65 digits
        {digits64 + "g", digits64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        uint256 v;
        v.SetHex(c.text);
        EXPECT_EQ(v.GetHex(), c.hex256);
        EXPECT_EQ(v.ToString(), c.hex256);
        EXPECT_EQ(uint256S(c.text.c_str()), v);
        // A 160-bit blob keeps the last 40 digits of the same text.
        uint160 s;
        s.SetHex(c.text.c_str());
        // Skipping 24 of the 64 digits leaves the last 40, which are the 20 low bytes.
        EXPECT_EQ(s.GetHex(), c.hex256.substr(24));
        // The arithmetic type parses the same way.
        EXPECT_EQ(arith_uint256(c.text).GetHex(), c.hex256);
    }

    // Odd digit counts: the first digit is alone in the low half of its byte.
    uint256 v = uint256S("1a2");
    // Digits are taken in pairs from the right: "a2" goes to byte 0, and the remaining "1" becomes
    // 0x01 in byte 1.
    EXPECT_EQ(v.begin()[0], 0xa2);
    EXPECT_EQ(v.begin()[1], 0x01);
    EXPECT_EQ(v.begin()[2], 0x00);
    // SetHex clears what was there before.
    v.SetHex("5");
    EXPECT_EQ(v.GetHex(), Zeros(63) + "5");
}

TEST(Uint256Test, BytesOrderAndComparison)
{
    std::vector<unsigned char> bytes(32);
    for (int i = 0; i < 32; i++) bytes[i] = i;
    const uint256 v(bytes);
    EXPECT_EQ(std::vector<unsigned char>(v.begin(), v.end()), bytes);
    EXPECT_EQ(v.size(), 32u);
    // Hex output starts with the last byte, so byte 31, 0x1f, comes first and byte 0 comes last.
    EXPECT_EQ(v.GetHex(), "1f1e1d1c1b1a191817161514131211100f0e0d0c0b0a09080706050403020100");
    // The cheap hash is the first eight bytes, 00 to 07, read as a little-endian number.
    EXPECT_EQ(v.GetCheapHash(), 0x0706050403020100ULL);
    EXPECT_FALSE(v.IsNull());
    uint256 w = v;
    w.SetNull();
    EXPECT_TRUE(w.IsNull());
    EXPECT_TRUE(uint256().IsNull());
    EXPECT_TRUE(uint160().IsNull());

    uint256 ab;
    ab.begin()[0] = 0xab;
    EXPECT_EQ(ab.GetHex(), Zeros(62) + "ab");

    // Blobs compare as byte strings from byte 0; the numbers from the top.
    uint256 a, b;
    // Byte 0 decides the blob order, 1 against 2, so a is smaller. As numbers byte 31 weighs most,
    // 2 against 1, so a is larger. Code that needs numeric order has to convert first.
    a.begin()[0] = 1;
    a.begin()[31] = 2;
    b.begin()[0] = 2;
    b.begin()[31] = 1;
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a != b);
    EXPECT_LT(a.Compare(b), 0);
    EXPECT_TRUE(UintToArith256(a) > UintToArith256(b));
    // b is listed first, so finding a at the front shows that the set sorts by the blob
    // comparison.
    std::set<uint256> ordered = {b, a};
    EXPECT_EQ(*ordered.begin(), a);

    const std::vector<unsigned char> bytes20(bytes.begin(), bytes.begin() + 20);
    EXPECT_EQ(uint160(bytes20).GetHex(), "131211100f0e0d0c0b0a09080706050403020100");
}

TEST(Uint256Test, SerializedFormIsTheStoredBytes)
{
    ByteStream s;
    const uint256 v = uint256S("0x0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20");
    uint160 k;
    k.SetHex("a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4");
    v.Serialize(s);
    k.Serialize(s);
    // 32 plus 20 bytes: the blobs are written back to back with no length or other framing.
    ASSERT_EQ(s.data.size(), 52u);
    // The casts matter because plain char may be signed, and a byte such as 0xb4 would then
    // compare as a negative number.
    EXPECT_EQ((unsigned char)s.data[0], 0x20);
    EXPECT_EQ((unsigned char)s.data[31], 0x01);
    EXPECT_EQ((unsigned char)s.data[32], 0xb4);
    uint256 v2;
    uint160 k2;
    // Without framing, the blobs must be read in the order they were written.
    v2.Unserialize(s);
    k2.Unserialize(s);
    EXPECT_EQ(v2, v);
    EXPECT_EQ(k2, k);
}

// A vector of the wrong length ends the process instead of being cut or padded. Each check runs
// the constructor in a child process and matches the assertion text on its error output, so
// rewording that condition breaks the test.
TEST(Uint256DeathTest, WrongLengthVectorStops)
{
    EXPECT_DEATH(uint256(std::vector<unsigned char>(31)), "vch.size\\(\\) == sizeof\\(data\\)");
    EXPECT_DEATH(uint256(std::vector<unsigned char>(33)), "vch.size\\(\\) == sizeof\\(data\\)");
    EXPECT_DEATH(uint160(std::vector<unsigned char>(32)), "vch.size\\(\\) == sizeof\\(data\\)");
}
