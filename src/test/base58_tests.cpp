// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The base-58 codec and the prefix-and-payload holder. Addresses and secrets
// on the three networks are in base58_params_tests.cpp.

#include <common/base58.h>

#include <test/helpers/python.h>
#include <util/random.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Exposes the protected setter of the holder.
class TestData : public CBase58Data
{
public:
    // Takes any prefix length, including none, and any payload length, so the comparison rows can
    // hold values that no real address has.
    void Set(const std::vector<unsigned char>& version, const std::vector<unsigned char>& data)
    {
        SetData(version, data.data(), data.size());
    }
    std::vector<unsigned char> Version() const { return vchVersion; }
    // Copied through iterators, so the result is a plain vector even if vchData is a vector of
    // another kind.
    std::vector<unsigned char> Payload() const { return std::vector<unsigned char>(vchData.begin(), vchData.end()); }
};

std::vector<unsigned char> Bytes(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

} // namespace

TEST(Base58, KnownEncodings)
{
    struct Case {
        std::vector<unsigned char> bytes;
        // The bytes are read as one big-endian number: "abc" is 0x616263 = 6382179, whose base-58
        // digits are 32, 41, 11 and 33, or Z, i, C and a. Leading zero bytes would vanish from a
        // number, so each is written as one '1': 00 00 01 gives "11" and then "2".
        std::string base58;
        // Empty means that the check encoding is not compared for that row. Even no bytes at all
        // have a check text, made of the four checksum bytes alone.
        std::string check;
    } cases[] = {
        {{}, "", "3QJmnh"},
        {{0x00}, "1", ""},
        {{0x00, 0x00, 0x01}, "112", ""},
        {Bytes("abc"), "ZiCa", "4h3c6RH52R"},
        {{0x00, 'a', 'b', 'c'}, "1ZiCa", ""},
        {{0x00, 0x00, 0x00, 0x00}, "1111", ""},
        {ParseHex("ffffffff"), "7YXq9G", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeBase58(c.bytes), c.base58) << HexStr(c.bytes);
        EXPECT_EQ(EncodeBase58(c.bytes.data(), c.bytes.data() + c.bytes.size()), c.base58);
        std::vector<unsigned char> decoded;
        ASSERT_TRUE(DecodeBase58(c.base58, decoded)) << c.base58;
        EXPECT_EQ(decoded, c.bytes) << c.base58;
        if (!c.check.empty()) {
            EXPECT_EQ(EncodeBase58Check(c.bytes), c.check);
        }
    }
}

TEST(Base58, DecodeTextRules)
{
    struct Case {
        std::string text;
        bool ok;
        // Compared for accepted rows only; nothing is asked of the output after a failed decode.
        std::string hex;
    } cases[] = {
        {" \t ZiCa \t\n\r\v\f", true, "616263"},
        {"  ", true, ""},
        {"", true, ""},
        {"Zi Ca", false, ""},       // inner white space followed by more
        {"ZiCa x", false, ""},
        {"0", false, ""},
        {"O", false, ""},
        {"I", false, ""},
        {"l", false, ""},
        {"ZiC+", false, ""},
        {"\xa0ZiCa", false, ""},      // no-break space: white space in Latin-1 locales, not here
        {"ZiCa\xa0", false, ""},
        {std::string("ZiCa\0x", 6), false, ""}, // embedded NUL: not the whole text
        {"  11ZiCa", true, "0000616263"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> out;
        EXPECT_EQ(DecodeBase58(c.text, out), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(HexStr(out), c.hex) << "'" << c.text << "'";
        }
    }
}

// Random byte strings with runs of leading zeros, against an independent
// encoder: plain and check encodings, and decoding back.
TEST(Base58, MatchesPythonEncoder)
{
    std::vector<std::vector<unsigned char>> inputs;
    std::ostringstream in;
    for (int i = 0; i < 200; i++) {
        // Lengths run from 0 to 49, so empty inputs come up too. They skip the random fill, which
        // would have no bytes to write.
        std::vector<unsigned char> v(GetRand(50));
        if (!v.empty()) GetRandBytes(v.data(), v.size());
        size_t zeros = GetRand(4);
        // Up to three leading zeros, cut off at the length: three zeros asked of a two-byte vector
        // clear both bytes and stop there.
        for (size_t z = 0; z < zeros && z < v.size(); z++) v[z] = 0;
        inputs.push_back(v);
        in << (v.empty() ? "-" : HexStr(v)) << "\n";
    }
    std::vector<std::string> lines = SplitLines(RunPython("b58_oracle.py", in.str(), {"encode"}));
    ASSERT_EQ(lines.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); i++) {
        std::istringstream f(lines[i]);
        std::string plain, check;
        f >> plain >> check;
        // The dash stands for an empty encoding. An empty field would disappear in the split on
        // white space, and the check text would be read as the plain one.
        if (plain == "-") plain.clear();
        EXPECT_EQ(EncodeBase58(inputs[i]), plain) << HexStr(inputs[i]);
        EXPECT_EQ(EncodeBase58Check(inputs[i]), check) << HexStr(inputs[i]);
        std::vector<unsigned char> back;
        ASSERT_TRUE(DecodeBase58(plain, back));
        EXPECT_EQ(back, inputs[i]);
    }
}

TEST(Base58, DecodeMatchesPython)
{
    // Random texts over the alphabet, some with a leading run of '1'.
    static const char* alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    std::vector<std::string> texts;
    std::ostringstream in;
    for (int i = 0; i < 100; i++) {
        std::string s(GetRand(3), '1');
        // At least one character follows the run of '1', so no input line is blank and the lines
        // of the answer stay in step with the texts.
        size_t len = 1 + GetRand(40);
        for (size_t j = 0; j < len; j++) s += alphabet[GetRand(58)];
        texts.push_back(s);
        in << s << "\n";
    }
    std::vector<std::string> lines = SplitLines(RunPython("b58_oracle.py", in.str(), {"decode"}));
    ASSERT_EQ(lines.size(), texts.size());
    for (size_t i = 0; i < texts.size(); i++) {
        std::vector<unsigned char> out;
        ASSERT_TRUE(DecodeBase58(texts[i], out)) << texts[i];
        EXPECT_EQ(HexStr(out), lines[i] == "-" ? "" : lines[i]) << texts[i];
    }
}

TEST(Base58Data, SetStringAndToString)
{
    TestData a;
    a.Set({0x23}, ParseHex("00112233445566778899aabbccddeeff00112233"));
    std::string text = a.ToString();

    TestData b;
    ASSERT_TRUE(b.SetString(text));
    EXPECT_EQ(b.Version(), std::vector<unsigned char>{0x23});
    EXPECT_EQ(HexStr(b.Payload()), "00112233445566778899aabbccddeeff00112233");
    EXPECT_TRUE(a == b);

    // Two prefix bytes split the same decoded bytes differently.
    TestData c;
    ASSERT_TRUE(c.SetString(text.c_str(), 2));
    EXPECT_EQ(HexStr(c.Version()), "2300");
    // The text holds 21 bytes before its checksum. One prefix byte leaves 20 for the payload, two
    // leave 19, and the first payload byte 00 moves into the version.
    EXPECT_EQ(c.Payload().size(), 19u);

    // Every single-character change breaks the checksum (or the alphabet)
    // and leaves both members empty.
    for (size_t i = 0; i < text.size(); i++) {
        std::string bad = text;
        // A 'z' becomes 'y' and anything else becomes 'z', so every position really changes and
        // the new character is still in the alphabet.
        bad[i] = bad[i] == 'z' ? 'y' : 'z';
        // Starts from a filled holder, so empty members afterwards prove that the failed call
        // cleared them.
        TestData d = b;
        EXPECT_FALSE(d.SetString(bad)) << bad;
        EXPECT_TRUE(d.Version().empty());
        EXPECT_TRUE(d.Payload().empty());
    }

    // Too short for a checksum, or for the prefix, or undecodable.
    const std::string empty_check = EncodeBase58Check({}); // 4 checksum bytes only
    struct Case {
        std::string text;
        // The last row has a good checksum over a single byte but asks for two prefix bytes, so it
        // fails on length alone.
        unsigned int nVersionBytes;
    } bad_cases[] = {
        {"", 1}, {"1", 1}, {"111", 1}, {empty_check, 1}, {"0xyz", 1}, {EncodeBase58Check({1}), 2},
    };
    for (const Case& c : bad_cases) {
        TestData d = b;
        EXPECT_FALSE(d.SetString(c.text.c_str(), c.nVersionBytes)) << c.text;
        EXPECT_TRUE(d.Version().empty() && d.Payload().empty());
    }
    TestData e;
    // With no prefix asked for, the four checksum bytes are enough. Both members end up empty
    // although the call succeeded, so emptiness alone is no sign of failure.
    EXPECT_TRUE(e.SetString(empty_check.c_str(), 0));
    EXPECT_TRUE(e.Version().empty() && e.Payload().empty());
    EXPECT_FALSE(e.SetString(std::string("x\0", 2)));
}

TEST(Base58Data, CompareToOrdersByPrefixThenPayload)
{
    struct Case {
        // The prefix is compared as a unit, not joined to the payload. Joined, {} with {9} would
        // sort after {0} with nothing, and {5, 0} before {5} with {0xff}; the last two rows expect
        // the opposite.
        std::vector<unsigned char> v1, d1, v2, d2;
        int expected;
    } cases[] = {
        {{5}, {0xff, 0xff}, {6}, {0x00}, -1},          // prefix decides first
        {{6}, {0x00}, {5}, {0xff}, 1},
        {{5}, {1, 2}, {5}, {1, 3}, -1},
        {{5}, {1, 2}, {5}, {1, 2, 0}, -1},             // proper prefix first
        {{5}, {1, 2}, {5}, {1, 2}, 0},
        {{}, {9}, {0}, {}, -1},
        {{5, 0}, {}, {5}, {0xff}, 1},
    };
    for (const Case& c : cases) {
        TestData a, b;
        a.Set(c.v1, c.d1);
        b.Set(c.v2, c.d2);
        EXPECT_EQ(a.CompareTo(b), c.expected);
        // Swapping the sides must flip the sign exactly, since the result is -1, 0 or 1 and not
        // just any negative or positive number.
        EXPECT_EQ(b.CompareTo(a), -c.expected);
        EXPECT_EQ(a < b, c.expected < 0);
        EXPECT_EQ(a == b, c.expected == 0);
    }
}
