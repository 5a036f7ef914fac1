// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/strencodings.h>

#include <test/helpers/python.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Copies by iterator, so embedded NULs survive and a char of 0x80 or above becomes the matching
// unsigned byte. The tables can then write expected bytes as string literals.
Bytes B(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

} // namespace

TEST(UtilStrEncodings, HexDigitAndIsHex)
{
    // The counter is an int because an unsigned char would wrap before reaching 256 and the loop
    // would never end. Where char is signed, the cast turns 128 to 255 into negative values, so
    // HexDigit must give -1 for those as well.
    for (int c = 0; c < 256; ++c) {
        int expected = -1;
        if (c >= '0' && c <= '9') expected = c - '0';
        if (c >= 'a' && c <= 'f') expected = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') expected = c - 'A' + 10;
        EXPECT_EQ(HexDigit(static_cast<char>(c)), expected) << c;
    }
    // IsHex wants a non-empty text with an even number of hex digits and nothing else. "abc" fails
    // on its odd length. The text with the embedded NUL has four characters, so it is the NUL and
    // not the length that refuses it; its literal is split so that the last 0 is not read as part
    // of the escape.
    const struct {
        std::string text;
        bool hex;
    } cases[] = {
        {"", false}, {"abc", false}, {"0A0b", true}, {"00", true}, {"0g", false},
        {" 00", false}, {std::string("00\0" "0", 4), false}, {"0123456789abcdefABCDEF", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsHex(c.text), c.hex) << c.text;
}

TEST(UtilStrEncodings, ParseHex)
{
    // Parsing takes two digits at a time, skips white space between pairs but not inside one, and
    // stops at the first thing that does not fit, keeping the bytes read so far. So "12 34zz56"
    // gives 12 and 34, "0a1" drops the lone 1, and "0 a" gives nothing because the pair is split.
    const struct {
        std::string text;
        Bytes bytes;
    } cases[] = {
        {" 0a 1B\t2c", {0x0a, 0x1b, 0x2c}},
        {"0a1", {0x0a}},
        {"0x12", {}},
        {"0 a", {}},
        {"", {}},
        {"  \n\r\v\f", {}},
        {"ff00", {0xff, 0x00}},
        {"12 34zz56", {0x12, 0x34}},
        {std::string("12\0" "34", 5), {0x12}}, // the string form stops at a NUL
        {"12\xa0" "34", {0x12}},               // bytes of 0x80 and above are not white space
        {"04678afdb0fe5548271967f1a67130b7105cd6a828e03909a67962e0ea1f61deb649f6bc3f4cef38c4f35504e51ec112de5c384df7ba0b8d578a4c702b6bf11d5f",
         {0x04, 0x67, 0x8a, 0xfd, 0xb0, 0xfe, 0x55, 0x48, 0x27, 0x19, 0x67, 0xf1, 0xa6, 0x71, 0x30, 0xb7,
          0x10, 0x5c, 0xd6, 0xa8, 0x28, 0xe0, 0x39, 0x09, 0xa6, 0x79, 0x62, 0xe0, 0xea, 0x1f, 0x61, 0xde,
          0xb6, 0x49, 0xf6, 0xbc, 0x3f, 0x4c, 0xef, 0x38, 0xc4, 0xf3, 0x55, 0x04, 0xe5, 0x1e, 0xc1, 0x12,
          0xde, 0x5c, 0x38, 0x4d, 0xf7, 0xba, 0x0b, 0x8d, 0x57, 0x8a, 0x4c, 0x70, 0x2b, 0x6b, 0xf1, 0x1d, 0x5f}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseHex(c.text), c.bytes) << c.text;
        // c_str() ends at the first NUL, so both overloads can share one expected value only
        // because the string form stops there too.
        EXPECT_EQ(ParseHex(c.text.c_str()), c.bytes) << c.text;
    }
}

TEST(UtilStrEncodings, HexStr)
{
    const Bytes v = {0x00, 0xff, 0x10};
    EXPECT_EQ(HexStr(v), "00ff10");
    EXPECT_EQ(HexStr(v, true), "00 ff 10");
    EXPECT_EQ(HexStr(v.begin(), v.end()), "00ff10");
    // Reverse iterators swap the order of the bytes, not of the two digits within a byte: 00 ff 10
    // becomes 10 ff 00.
    EXPECT_EQ(HexStr(v.rbegin(), v.rend()), "10ff00");
    EXPECT_EQ(HexStr(v.begin() + 1, v.end(), true), "ff 10");
    EXPECT_EQ(HexStr(Bytes{}), "");
    EXPECT_EQ(HexStr(Bytes{}, true), "");
    EXPECT_EQ(HexStr(Bytes{0xab}, true), "ab");

    // The calls below pass const pointers, arrays and mutable arrays as ranges, then whole
    // containers of other types, since HexStr has to accept each of these forms.
    const unsigned char raw[] = {0xde, 0xad, 0xbe, 0xef};
    const unsigned char* cp = raw;
    unsigned char mut[] = {0x01, 0x23};
    EXPECT_EQ(HexStr(cp, cp + 4), "deadbeef");
    EXPECT_EQ(HexStr(raw, raw + 4, true), "de ad be ef");
    EXPECT_EQ(HexStr(mut, mut + 2), "0123");
    EXPECT_EQ(HexStr(cp, cp), "");
    // 0x80 is negative where char is signed; it must still print as two digits, with no sign
    // extension.
    EXPECT_EQ(HexStr(std::string("\x80\x7f", 2)), "807f");
    EXPECT_EQ(HexStr(std::array<unsigned char, 2>{0x0a, 0xb0}), "0ab0");

    // Every byte value, both ways.
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<unsigned char>(i));
    const std::string hex = HexStr(all);
    ASSERT_EQ(hex.size(), 512u);
    EXPECT_EQ(hex.substr(0, 8), "00010203");
    // Two digits per byte put byte 252 (fc) at offset 504, so this is the text of the last four
    // bytes.
    EXPECT_EQ(hex.substr(504), "fcfdfeff");
    EXPECT_EQ(ParseHex(hex), all);
    // 256 bytes give 512 digits, and separators stand only between bytes, which adds 255 spaces:
    // 767.
    EXPECT_EQ(HexStr(all, true).size(), 767u);
}

TEST(UtilStrEncodings, Rfc4648Vectors)
{
    const struct {
        // The base32 column is in lower case because that is what the encoder writes; the decoder
        // is tried with both cases below.
        std::string data, b64, b32;
    } cases[] = {
        {"", "", ""},
        {"f", "Zg==", "my======"},
        {"fo", "Zm8=", "mzxq===="},
        {"foo", "Zm9v", "mzxw6==="},
        {"foob", "Zm9vYg==", "mzxw6yq="},
        {"fooba", "Zm9vYmE=", "mzxw6ytb"},
        {"foobar", "Zm9vYmFy", "mzxw6ytboi======"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeBase64(c.data), c.b64);
        EXPECT_EQ(EncodeBase64(reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size()), c.b64);
        EXPECT_EQ(EncodeBase32(c.data), c.b32);
        EXPECT_EQ(EncodeBase32(reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size()), c.b32);

        // Preset to the wrong answer, so a decoder that never writes the flag fails the check.
        bool invalid = true;
        EXPECT_EQ(DecodeBase64(c.b64.c_str(), &invalid), B(c.data));
        EXPECT_FALSE(invalid) << c.b64;
        // The overload taking a std::string also returns one, so it is compared with the text
        // itself and not with B().
        EXPECT_EQ(DecodeBase64(c.b64), c.data);

        std::string upper = c.b32;
        // std::toupper is undefined for negative values other than EOF, hence the detour through
        // unsigned char.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        for (const std::string& text : {c.b32, upper}) {
            invalid = true;
            EXPECT_EQ(DecodeBase32(text.c_str(), &invalid), B(c.data));
            EXPECT_FALSE(invalid) << text;
            EXPECT_EQ(DecodeBase32(text), c.data);
        }
    }
}

TEST(UtilStrEncodings, DecodeValidity)
{
    // A text is invalid when leftover bits are set, padding is short, more digits follow the
    // padding, or the digit count fits no whole number of bytes. "Zg" carries 01100110 0000, which
    // is 'f' plus four zero bits, while "Zh" ends in 0001 and is flagged. Surplus '=' is accepted,
    // so "Zg===" passes and "Zg=" does not.
    const struct {
        bool base32;
        std::string text;
        // The bytes decoded before the problem are returned even for invalid text, so callers that
        // need strict input must look at the flag and not at an empty result.
        std::string bytes;
        bool invalid;
    } cases[] = {
        {false, "Zg==", "f", false},
        {false, "Zh==", "f", true}, // leftover bits not zero
        {false, "Zg=", "f", true},
        {false, "Zg==Z", "f", true},
        {false, "Zg===", "f", false},
        {false, "Zg", "f", true},
        {false, "Z", "", true},
        {false, "Zm8=", "fo", false},
        {false, "Zm9=", "fo", true},
        {false, "Zm8", "fo", true},
        {false, "Zm8=Z", "fo", true},
        {false, "Zm9v-", "foo", false},      // a whole group: whatever follows
        {false, "Zm9v_Zg==", "foo", false},  // decoding stops at '-' or '_'
        {false, "Zm9v Zm9v", "foo", false},  // and at white space
        {false, "Zm\xc3\xa9", "f", true},
        {false, "====", "", false},
        {false, "", "", false},
        {true, "MY======", "f", false},
        {true, "my=====", "f", true},
        {true, "my=======", "f", false},
        {true, "mz======", "f", true},       // leftover bits not zero
        {true, "m", "", true},               // k = 1
        {true, "mzx", "f", true},            // k = 3
        {true, "mzxw6y", "foo", true},       // k = 6
        {true, "mzxq====", "fo", false},
        {true, "mzxr====", "fo", true},
        {true, "mzxw6===", "foo", false},
        {true, "mzxw7===", "foo", true},
        {true, "mzxw6yq=", "foob", false},
        {true, "mzxw6yr=", "foob", true},
        {true, "mzxw6yq=a", "foob", true},
        {true, "mzxw6ytb1", "fooba", false}, // '1' is outside the alphabet
        {true, "mzxw6ytb", "fooba", false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected flag, so the decoder has to write it in every
        // row, valid or not.
        bool invalid = !c.invalid;
        const Bytes out = c.base32 ? DecodeBase32(c.text.c_str(), &invalid) : DecodeBase64(c.text.c_str(), &invalid);
        EXPECT_EQ(out, B(c.bytes)) << c.text;
        EXPECT_EQ(invalid, c.invalid) << c.text;
        // Without a flag the same bytes come out.
        EXPECT_EQ(c.base32 ? DecodeBase32(c.text.c_str()) : DecodeBase64(c.text.c_str()), B(c.bytes)) << c.text;
    }
}

TEST(UtilStrEncodings, RandomBaseNMatchesPython)
{
    // The fixed seed produces the same inputs on every run, so a failure can be repeated.
    std::mt19937_64 rng(0x5eed1234);
    std::vector<Bytes> inputs;
    std::string request;
    for (int i = 0; i < 300; ++i) {
        // Lengths run from 0 to 69, which covers every remainder modulo 3 and modulo 5, the group
        // sizes in bytes of base64 and base32.
        Bytes b(rng() % 70);
        for (auto& x : b) x = static_cast<unsigned char>(rng());
        // An empty input still adds its own empty line, which keeps request lines and reply lines
        // paired by index.
        request += HexStr(b) + "\n";
        inputs.push_back(std::move(b));
    }
    // All 300 inputs go through a single Python run. The size check that follows protects the
    // indexing of `lines` in the loop.
    const std::vector<std::string> lines = SplitLines(RunPython("strenc_base.py", request));
    ASSERT_EQ(lines.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        // Each reply line holds the base64 text, one space and the base32 text. A line without a
        // space ends the test here, before substr would split it wrongly.
        const size_t sp = lines[i].find(' ');
        ASSERT_NE(sp, std::string::npos);
        std::string b64 = lines[i].substr(0, sp), b32 = lines[i].substr(sp + 1);
        // The reply writes "-" for an empty encoding, so it is turned back into an empty string
        // before comparing.
        if (b64 == "-") b64.clear();
        if (b32 == "-") b32.clear();
        const Bytes& data = inputs[i];
        EXPECT_EQ(EncodeBase64(data.data(), data.size()), b64);
        EXPECT_EQ(EncodeBase32(data.data(), data.size()), b32);
        bool invalid = true;
        EXPECT_EQ(DecodeBase64(b64.c_str(), &invalid), data);
        EXPECT_FALSE(invalid);
        invalid = true;
        EXPECT_EQ(DecodeBase32(b32.c_str(), &invalid), data);
        EXPECT_FALSE(invalid);
    }
}

TEST(UtilStrEncodings, SanitizeString)
{
    // Characters outside the chosen set are dropped, not replaced, and the rest keep their order.
    // The comment rule is the narrower one: of " .,;-_/:?@()" it removes the slash, the colon and
    // both parentheses.
    const struct {
        std::string text;
        int rule;
        std::string out;
    } cases[] = {
        {"a<b>\n(c)", SAFE_CHARS_DEFAULT, "ab(c)"},
        {"a<b>\n(c)", SAFE_CHARS_UA_COMMENT, "abc"},
        {"/VestralonCore:3.0.0/", SAFE_CHARS_DEFAULT, "/VestralonCore:3.0.0/"},
        {"/VestralonCore:3.0.0/", SAFE_CHARS_UA_COMMENT, "VestralonCore3.0.0"},
        {" .,;-_/:?@()", SAFE_CHARS_DEFAULT, " .,;-_/:?@()"},
        {" .,;-_/:?@()", SAFE_CHARS_UA_COMMENT, " .,;-_?@"},
        {"caf\xc3\xa9\t\x7f\x01\"'%&*", SAFE_CHARS_DEFAULT, "caf"},
        {std::string("a\0b", 3), SAFE_CHARS_DEFAULT, "ab"},
        {CHARS_ALPHA_NUM, SAFE_CHARS_UA_COMMENT, CHARS_ALPHA_NUM},
    };
    for (const auto& c : cases) EXPECT_EQ(SanitizeString(c.text, c.rule), c.out) << c.text;
    EXPECT_EQ(SanitizeString("x{y}"), "xy");
    // Pins the exact characters and their order, so an accidental edit of the constant shows up
    // here.
    EXPECT_EQ(CHARS_ALPHA_NUM, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

namespace {

// Runs one strict integer parser over a table of {text, expected value or
// refusal}; a refusal must leave the output untouched.
template <typename T, typename F>
void CheckIntegerParser(F parse, const std::vector<std::pair<std::string, std::optional<T>>>& cases)
{
    for (const auto& [text, expected] : cases) {
        // No table passed to this helper expects 42, so finding it afterwards proves that a
        // refused text wrote nothing.
        T out = 42;
        const bool ok = parse(text, &out);
        // The quotes make leading and trailing white space visible in a failure message.
        EXPECT_EQ(ok, expected.has_value()) << '"' << text << '"';
        if (expected) {
            EXPECT_EQ(out, *expected) << text;
        } else {
            EXPECT_EQ(out, T(42)) << text;
        }
        // A null output pointer is allowed and only checks the text; the verdict must match the
        // one given with an output.
        EXPECT_EQ(parse(text, nullptr), ok) << text;
    }
}

// Texts every integer parser refuses.
const std::vector<std::string> BAD_INTEGERS = {
    "", " 1", "1 ", "\t1", "1\n", "1a", "a1", "0x10", "1.0", "1e3", "+", "-", "++1", "+-1", "--1",
    "+ 1", "- 1", std::string("1\0" "1", 3), std::string("\0", 1), "1,000", "１",
};

} // namespace

TEST(UtilStrEncodings, ParseInt32)
{
    // Both limits are accepted and their neighbours refused. "4294967296" is 2^32, which would
    // turn into 0 if a wider result were simply cut to 32 bits. The value with many leading zeros
    // shows that the range is judged by value and not by the number of digits.
    std::vector<std::pair<std::string, std::optional<int32_t>>> cases = {
        {"1234", 1234}, {"+7", 7}, {"-0", 0}, {"0", 0}, {"-1234", -1234}, {"01234", 1234},
        {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"000000000002147483647", 2147483647},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"4294967296", std::nullopt},
        {"9223372036854775807", std::nullopt}, {"32482348723847471234", std::nullopt},
    };
    // The shared malformed texts are added as refusals, so the table above needs only the cases
    // specific to this type.
    for (const auto& t : BAD_INTEGERS) cases.push_back({t, std::nullopt});
    CheckIntegerParser<int32_t>(ParseInt32, cases);
}

TEST(UtilStrEncodings, ParseInt64)
{
    // The negative limit reaches one further than the positive one, so "-9223372036854775808"
    // passes while the same digits without the sign are refused. The longest rows do not fit an
    // unsigned 64-bit value either.
    std::vector<std::pair<std::string, std::optional<int64_t>>> cases = {
        {"1234", 1234}, {"+7", 7}, {"-0", 0}, {"-1234", -1234}, {"01234", 1234},
        {"2147483648", 2147483648LL}, {"-2147483649", -2147483649LL},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", std::nullopt}, {"-9223372036854775809", std::nullopt},
        {"18446744073709551616", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const auto& t : BAD_INTEGERS) cases.push_back({t, std::nullopt});
    CheckIntegerParser<int64_t>(ParseInt64, cases);
}

TEST(UtilStrEncodings, ParseUInt32)
{
    // Any minus sign is refused, even in "-0". Unsigned C conversions accept one and wrap around:
    // taken modulo 2^32, "-4294967295" would come out as 1. A leading plus is fine.
    std::vector<std::pair<std::string, std::optional<uint32_t>>> cases = {
        {"1234", 1234u}, {"+1", 1u}, {"0", 0u}, {"01234", 1234u},
        {"2147483648", 2147483648u}, {"4294967295", 4294967295u},
        {"4294967296", std::nullopt}, {"-0", std::nullopt}, {"-1", std::nullopt},
        {"-4294967295", std::nullopt}, {"18446744073709551616", std::nullopt},
    };
    for (const auto& t : BAD_INTEGERS) cases.push_back({t, std::nullopt});
    CheckIntegerParser<uint32_t>(ParseUInt32, cases);
}

TEST(UtilStrEncodings, ParseUInt64)
{
    // strtoull would read "-18446744073709551615" as 1 without reporting an error, so the sign has
    // to be refused separately from the range check.
    std::vector<std::pair<std::string, std::optional<uint64_t>>> cases = {
        {"1234", 1234u}, {"+1", 1u}, {"0", 0u},
        {"9223372036854775808", 9223372036854775808ULL},
        {"18446744073709551615", std::numeric_limits<uint64_t>::max()},
        {"18446744073709551616", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"-0", std::nullopt}, {"-1", std::nullopt}, {"-18446744073709551615", std::nullopt},
    };
    for (const auto& t : BAD_INTEGERS) cases.push_back({t, std::nullopt});
    CheckIntegerParser<uint64_t>(ParseUInt64, cases);
}

TEST(UtilStrEncodings, ParseDouble)
{
    const struct {
        std::string text;
        // No value means the text must be refused. That covers hexadecimal floats, which strtod
        // itself would read, and "1e999", which is too large for a double.
        std::optional<double> value;
    } cases[] = {
        {"1234", 1234.0}, {"+1234", 1234.0}, {"-1234", -1234.0}, {"1e3", 1000.0}, {"1.5", 1.5},
        {"-0.25", -0.25}, {"1E-2", 0.01}, {".5", 0.5}, {"5.", 5.0}, {"0", 0.0}, {"00.5", 0.5},
        {"0x1p3", std::nullopt}, {"0x10", std::nullopt}, {"1.5 ", std::nullopt}, {" 1.5", std::nullopt},
        {"", std::nullopt}, {"1,5", std::nullopt}, {"1e", std::nullopt}, {"abc", std::nullopt},
        {"1.5.2", std::nullopt}, {std::string("1\0" "1", 3), std::nullopt}, {"1e999", std::nullopt},
        {"--1", std::nullopt}, {"1a", std::nullopt},
    };
    for (const auto& c : cases) {
        double out = 42.0;
        EXPECT_EQ(ParseDouble(c.text, &out), c.value.has_value()) << c.text;
        // On refusal the output is not checked in this loop, since only a failed pre-check, tested
        // at the end, is expected to leave it alone. The integer parsers promise more.
        if (c.value) {
            // Compares within a few units in the last place, because values such as 0.01 have no
            // exact binary form.
            EXPECT_DOUBLE_EQ(out, *c.value) << c.text;
        }
        EXPECT_EQ(ParseDouble(c.text, nullptr), c.value.has_value()) << c.text;
    }
    double out = 42.0;
    EXPECT_FALSE(ParseDouble(" 1", &out)); // a failed pre-check leaves the output untouched
    EXPECT_EQ(out, 42.0);
}

TEST(UtilStrEncodings, ParseFixedPoint)
{
    // The grammar is as strict as that of JSON numbers: no leading plus, no extra leading zero,
    // and digits on both sides of the point. So "+1", "01", "1." and ".1" are refused, although
    // ParseDouble takes the likes of "+1234", ".5" and "5.".
    const struct {
        std::string text;
        // The result is the number times 10^decimals and must come out whole: with 8, "0.01e2" is
        // 1 and gives 100000000. "0.000000001" would be a tenth of a unit and is refused, not
        // rounded, while trailing zeros as in "0.00000001000000" are harmless.
        int decimals;
        // Accepted results stay below 10^18 in magnitude, a tighter bound than int64_t has. With 8
        // decimals "1000000000" gives 10^17 and passes, "10000000000" gives 10^18 and fails, and
        // "92233720368.54775807" is refused although its scaled value would just fit the type.
        std::optional<int64_t> value;
    } cases[] = {
        {"0", 8, 0},
        {"1", 8, 100000000LL},
        {"0.0", 8, 0},
        {"-0", 8, 0},
        {"-0.1", 8, -10000000LL},
        {"0.00000001", 8, 1},
        {"1e-8", 8, 1},
        {"1E2", 8, 10000000000LL},
        {"1e+2", 8, 10000000000LL},
        {"0.01e2", 8, 100000000LL},
        {"1.1" + std::string(20, '0'), 8, 110000000LL},
        {"9999999999.99999999", 8, 999999999999999999LL},
        {"-9999999999.99999999", 8, -999999999999999999LL},
        {"92233720368.54775807", 7, std::nullopt},
        {"0.000000001", 8, std::nullopt},
        {"0.00000001000000", 8, 1},
        {"0.0000000000000000000000", 8, 0},
        {"10000000000", 8, std::nullopt},    // scale 18
        {"1000000000", 8, 100000000000000000LL},
        {"-92233720368.54775808", 8, std::nullopt},
        {"92233720368.54775807", 8, std::nullopt},
        {"1", 17, 100000000000000000LL},
        {"1", 18, std::nullopt},
        {"12", 0, 12},
        {"1.5", 0, std::nullopt},
        {"1e-1", 1, 1},
        {"1e99999999999999999", 8, std::nullopt},
        {"1e-99999999999999999", 8, std::nullopt},
        {"1e" + std::string(25, '9'), 8, std::nullopt}, // exponent digits beyond the bound
        {"1.", 8, std::nullopt},
        {".1", 8, std::nullopt},
        {"01", 8, std::nullopt},
        {"00", 8, std::nullopt},
        {"1e", 8, std::nullopt},
        {"1e+", 8, std::nullopt},
        {"1e-", 8, std::nullopt},
        {"", 8, std::nullopt},
        {"-", 8, std::nullopt},
        {"+1", 8, std::nullopt},
        {" 1", 8, std::nullopt},
        {"1 ", 8, std::nullopt},
        {"1a", 8, std::nullopt},
        {"--1", 8, std::nullopt},
        {"a", 8, std::nullopt},
        {"1.0.0", 8, std::nullopt},
        {"1ee1", 8, std::nullopt},
        {std::string("1\0", 2), 8, std::nullopt},
        {"123456789012345678", 0, 123456789012345678LL},
        {"1234567890123456789", 0, std::nullopt},
        {"999999999999999999", 0, 999999999999999999LL},
        {"1000000000000000000", 0, std::nullopt},
        {"0.999999999999999999e18", 0, 999999999999999999LL},
    };
    for (const auto& c : cases) {
        int64_t out = 42;
        EXPECT_EQ(ParseFixedPoint(c.text, c.decimals, &out), c.value.has_value()) << c.text << " " << c.decimals;
        // One comparison serves both outcomes: the parsed value on success, the untouched 42 on
        // refusal. No row expects 42 as a real result.
        EXPECT_EQ(out, c.value.value_or(42)) << c.text << " " << c.decimals;
        EXPECT_EQ(ParseFixedPoint(c.text, c.decimals, nullptr), c.value.has_value()) << c.text;
    }
}

TEST(UtilStrEncodings, LenientConversions)
{
    // These conversions report no errors. They skip leading white space, read an optional sign and
    // digits, and stop at the first other character, so "1e3" gives 1, "0x10" gives 0 and text
    // without a leading number gives 0. Use the strict parsers where bad input must be noticed.
    const struct {
        std::string text;
        int64_t value64;
        // The same text clamped to the int range. " 4294967297abc" reads as 4294967297 in 64 bits
        // and gives the int maximum here, where its low 32 bits would have been 1.
        int value;
    } cases[] = {
        {"1234", 1234, 1234}, {" 1234", 1234, 1234}, {"\t\n-56x", -56, -56}, {"+7", 7, 7},
        {"", 0, 0}, {"abc", 0, 0}, {"1e3", 1, 1}, {"0x10", 0, 0}, {"- 1", 0, 0},
        // Beyond the int range atoi gives the nearest int limit, so a
        // non-zero number never reads as 0 (as the low 32 bits would).
        {"9223372036854775807", std::numeric_limits<int64_t>::max(), std::numeric_limits<int>::max()},
        {"9223372036854775808", std::numeric_limits<int64_t>::max(), std::numeric_limits<int>::max()},
        {"-9223372036854775809", std::numeric_limits<int64_t>::min(), std::numeric_limits<int>::min()},
        {"99999999999999999999999", std::numeric_limits<int64_t>::max(), std::numeric_limits<int>::max()},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", 2147483648LL, std::numeric_limits<int>::max()},
        {"-2147483648", -2147483648LL, std::numeric_limits<int>::min()},
        {"-2147483649", -2147483649LL, std::numeric_limits<int>::min()},
        {"4294967296", 4294967296LL, std::numeric_limits<int>::max()},
        {"-4294967296", -4294967296LL, std::numeric_limits<int>::min()},
        {" 4294967297abc", 4294967297LL, std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(atoi64(c.text), c.value64) << c.text;
        EXPECT_EQ(atoi64(c.text.c_str()), c.value64) << c.text;
        // The argument is a std::string, so this is the overload with clamping and not the C
        // library's atoi, which takes a char pointer.
        EXPECT_EQ(atoi(c.text), c.value) << c.text;
    }
    EXPECT_EQ(i64tostr(0), "0");
    EXPECT_EQ(i64tostr(-1), "-1");
    EXPECT_EQ(i64tostr(std::numeric_limits<int64_t>::max()), "9223372036854775807");
    // The minimum has no positive counterpart in int64_t, so code that negates first and then
    // prints the digits would overflow on it.
    EXPECT_EQ(i64tostr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(itostr(std::numeric_limits<int>::min()), "-2147483648");
    EXPECT_EQ(itostr(42), "42");
}

TEST(UtilStrEncodings, FormatParagraph)
{
    // Lines break at spaces, and the space at the break is dropped. A word longer than the width
    // is never split but gets a line to itself, so "testerde test" at width 4 becomes two lines,
    // the first of them eight characters long. Line breaks already in the text are kept.
    const struct {
        std::string text;
        // The width includes the indent. With 10 and 2, "aaa bbb" takes 7 and " ccc" would make
        // 11, so the line breaks there, and "  ccc ddd" takes 9. A line may fill the width
        // exactly, as "Number of threads to" does at 20. The indent goes only before wrapped
        // lines, not before the first line or one that follows a line break in the text.
        size_t width, indent;
        std::string out;
    } cases[] = {
        {"", 79, 0, ""},
        {"test", 79, 0, "test"},
        {" test", 79, 0, " test"},
        {"test test", 79, 0, "test test"},
        {"test test", 4, 0, "test\ntest"},
        {"testerde test", 4, 0, "testerde\ntest"},
        {"test test", 4, 4, "test\n    test"},
        {"aaa bbb ccc ddd", 10, 2, "aaa bbb\n  ccc ddd"},
        {"aaa bbbbbbbbbbbbbbb ccc", 10, 2, "aaa\n  bbbbbbbbbbbbbbb\n  ccc"},
        {"aaaaaaaaaaaaaaaaaaaaa", 10, 2, "aaaaaaaaaaaaaaaaaaaaa"},
        {"line one\nline two", 79, 0, "line one\nline two"},
        {"line one\n", 79, 0, "line one\n"},
        {"a b c d\ne f", 3, 1, "a b\n c\n d\ne f"},
        {"abcdefgh\nij", 4, 2, "abcdefgh\nij"},
        {"This is a very long test string. This is a second sentence in the very long test string.", 79, 0,
         "This is a very long test string. This is a second sentence in the very long\ntest string."},
        {"This is a very long test string.\nThis is a second sentence in the very long test string. This is a third sentence in the very long test string.", 79, 0,
         "This is a very long test string.\nThis is a second sentence in the very long test string. This is a third\nsentence in the very long test string."},
        {"Number of threads to use (default: 0)", 20, 7, "Number of threads to\n       use (default:\n       0)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatParagraph(c.text, c.width, c.indent), c.out) << c.text << " / " << c.width << "," << c.indent;
    }
}
