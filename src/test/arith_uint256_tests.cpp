// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <consensus/arith_uint256.h>
#include <util/strformat.h>
#include <util/uint256.h>

#include <test/helpers/python.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Reads a hexadecimal number with the most significant digit first, so "12" is 18.
arith_uint256 A(const std::string& hex) { return arith_uint256(hex); }

// Every one of the 256 bits is set, which makes this the largest value.
const arith_uint256 MAX = ~arith_uint256(0);

} // namespace

// The top byte of a compact number is a length in bytes, bit 0x00800000 is the sign, and the low
// 23 bits are the mantissa. The value is mantissa * 256^(length - 3): 0x04123456 gives 0x12345600,
// while length 1 keeps only the top mantissa byte, 0x12.
TEST(ArithUint256Test, CompactEncoding)
{
    struct Case {
        uint32_t compact;
        std::string value; // decoded value, hex
        // A zero value carries no sign, so 0x01800000 is not negative although its sign bit is
        // set.
        bool negative, overflow;
        // May differ from the input, as encoding normalises. 0x220000ff decodes to 0xff in the top
        // byte. That byte cannot lead the mantissa without setting the sign bit, so the length
        // becomes 0x21 and the result is 0x2100ff00.
        uint32_t recompact; // GetCompact(negative) of the decoded value
    };
    const Case cases[] = {
        {0x1d00ffff, "ffff" + std::string(52, '0'), false, false, 0x1d00ffff},
        {0x01123456, "12", false, false, 0x01120000},
        {0x04923456, "12345600", true, false, 0x04923456},
        {0x04123456, "12345600", false, false, 0x04123456},
        {0x01fedcba, "7e", true, false, 0x01fe0000},
        {0x00123456, "0", false, false, 0},
        {0x01003456, "0", false, false, 0},
        {0x02000056, "0", false, false, 0},
        {0x03000000, "0", false, false, 0},
        {0x04000000, "0", false, false, 0},
        {0x00923456, "0", false, false, 0},
        {0x01800000, "0", false, false, 0},
        {0x02123456, "1234", false, false, 0x02123400},
        {0x03123456, "123456", false, false, 0x03123456},
        {0x05009234, "92340000", false, false, 0x05009234},
        {0x20123456, "123456" + std::string(58, '0'), false, false, 0x20123456},
        {0xff123456, "0", false, true, 0},
        {0x22000100, "0", false, true, 0},
        {0x21010000, "0", false, true, 0},
        {0x220000ff, "ff" + std::string(62, '0'), false, false, 0x2100ff00},
        {0x2100ffff, "ffff" + std::string(60, '0'), false, false, 0x2100ffff},
        {0x23000001, "0", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strprintf("%08x", c.compact));
        // The flags start as the opposite of what is expected, so SetCompact has to write both of
        // them in every case.
        bool negative = !c.negative, overflow = !c.overflow;
        arith_uint256 v;
        v.SetCompact(c.compact, &negative, &overflow);
        EXPECT_EQ(negative, c.negative);
        EXPECT_EQ(overflow, c.overflow);
        if (!c.overflow) {
            EXPECT_EQ(v, A(c.value));
            EXPECT_EQ(v.GetCompact(c.negative), c.recompact);
        }
        // The flags are optional.
        EXPECT_EQ(arith_uint256().SetCompact(c.compact), v);
    }

    EXPECT_EQ(A("12345600").GetCompact(true), 0x04923456u);
    EXPECT_EQ(A("12345600").GetCompact(false), 0x04123456u);
    // Length 1 would put 0x80 on the sign bit, so the encoding uses length 2 and a leading zero
    // byte.
    EXPECT_EQ(arith_uint256(0x80).GetCompact(), 0x02008000u);
    EXPECT_EQ(arith_uint256(0).GetCompact(), 0u);
    EXPECT_EQ(arith_uint256(0).GetCompact(true), 0u); // no mantissa, no sign
    // Only the top 16 bits survive here, so encoding a large value loses its low part.
    EXPECT_EQ(MAX.GetCompact(), 0x2100ffffu);

    // A value with at most 23 significant bits at a byte boundary survives the round trip.
    std::mt19937_64 rng(1);
    for (int i = 0; i < 300; i++) {
        // 23 bits keep the sign bit clear. The largest shift is 29 bytes, and 232 + 23 = 255 bits,
        // so nothing falls off the top.
        const arith_uint256 v = arith_uint256(rng() & 0x7fffff) << (8 * (rng() % 30));
        EXPECT_EQ(arith_uint256().SetCompact(v.GetCompact()), v) << v.GetHex();
    }
}

TEST(ArithUint256Test, EdgeValues)
{
    // Arithmetic wraps modulo 2^256 in both directions.
    EXPECT_EQ(MAX + 1, arith_uint256(0));
    EXPECT_EQ(arith_uint256(0) - 1, MAX);
    EXPECT_EQ(arith_uint256(7) / arith_uint256(2), arith_uint256(3));
    EXPECT_EQ(arith_uint256(0).bits(), 0u);
    EXPECT_EQ(arith_uint256(1).bits(), 1u);
    EXPECT_EQ((arith_uint256(1) << 255).bits(), 256u);
    EXPECT_EQ(arith_uint256(1) << 256, arith_uint256(0));
    EXPECT_EQ(MAX >> 256, arith_uint256(0));
    EXPECT_EQ(MAX >> 255, arith_uint256(1));
    EXPECT_TRUE(arith_uint256(0x0123456789abcdefULL).EqualTo(0x0123456789abcdefULL));
    // The low 64 bits are zero here, so EqualTo must look at the upper words as well.
    EXPECT_FALSE((arith_uint256(1) << 64).EqualTo(0));
    EXPECT_TRUE(arith_uint256(5) == 5);
    EXPECT_TRUE(arith_uint256(5) != 6);
    EXPECT_EQ((MAX >> 100).GetLow64(), ~uint64_t{0});
    arith_uint256 x = MAX;
    EXPECT_EQ(++x, arith_uint256(0));
    // The postfix form returns the old value, 0, and leaves x wrapped round to MAX.
    EXPECT_EQ(x--, arith_uint256(0));
    EXPECT_EQ(x, MAX);

    // Caught by hand because the message is checked too. The check after it shows that the
    // exception can also be caught as std::runtime_error.
    try {
        arith_uint256 n(5);
        n /= arith_uint256(0);
        FAIL() << "no exception";
    } catch (const uint_error& e) {
        EXPECT_STREQ(e.what(), "Division by zero");
    }
    EXPECT_THROW(arith_uint256(0) / arith_uint256(0), std::runtime_error);

    // Conversions: word i sits little-endian in bytes 4i..4i+3.
    const arith_uint256 v = arith_uint256(0x0102030405060708ULL) | (arith_uint256(0xa0b0c0d0ULL) << 224);
    const uint256 blob = ArithToUint256(v);
    const unsigned char expected[32] = {8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xd0, 0xc0, 0xb0, 0xa0};
    EXPECT_EQ(std::vector<unsigned char>(blob.begin(), blob.end()), std::vector<unsigned char>(expected, expected + 32));
    EXPECT_EQ(UintToArith256(blob), v);
    EXPECT_EQ(v.GetHex(), blob.GetHex());
    EXPECT_EQ(v.ToString(), "a0b0c0d000000000000000000000000000000000000000000102030405060708");
}

TEST(ArithUint256Test, OperatorsMatchPythonIntegers)
{
    // Operands of mixed sizes (zero, small, one word, around powers of two,
    // full width), every operator, checked against Python's integers.
    std::mt19937_64 rng(42);
    auto random_value = [&]() -> arith_uint256 {
        arith_uint256 v;
        // Values 4 and 5 both reach the default branch, so about a third of the operands are
        // random bits of varying width.
        switch (rng() % 6) {
        case 0: return arith_uint256(rng() % 4);
        case 1: return arith_uint256(rng() & 0xffffffff);
        // With shift 0, 1 - 2 wraps round to MAX, which is a valid operand as well.
        case 2: return (arith_uint256(1) << (rng() % 256)) - (rng() % 3);
        case 3: return MAX - (rng() % 3);
        default:
            for (int i = 0; i < 4; i++) v = (v << 64) | arith_uint256(rng());
            return v >> (rng() % 256);
        }
    };

    struct Op {
        std::string name;
        std::string a, b;
        std::string actual;
    };
    std::vector<Op> ops;
    for (int i = 0; i < 400; i++) {
        const arith_uint256 a = random_value(), b = random_value();
        const uint32_t b32 = rng();
        // Shifts go up to 299, past the width of 256, where the result must be zero.
        const unsigned shift = rng() % 300;
        // The first operand is always a, captured by reference; only the second one is passed in,
        // as hex.
        auto add = [&](const std::string& name, const std::string& bhex, const std::string& actual) {
            ops.push_back({name, a.GetHex(), bhex, actual});
        };
        add("add", b.GetHex(), (a + b).GetHex());
        add("sub", b.GetHex(), (a - b).GetHex());
        add("mul", b.GetHex(), (a * b).GetHex());
        add("mul32", strprintf("%x", b32), (a * b32).GetHex());
        // Division by zero throws, so it is not carried out here; the script has to answer with
        // the same word.
        add("div", b.GetHex(), b == 0 ? std::string("error") : (a / b).GetHex());
        add("shl", strprintf("%x", shift), (a << shift).GetHex());
        add("shr", strprintf("%x", shift), (a >> shift).GetHex());
        add("and", b.GetHex(), (a & b).GetHex());
        add("or", b.GetHex(), (a | b).GetHex());
        add("xor", b.GetHex(), (a ^ b).GetHex());
        // Operations with one operand send a dummy 0, so that every request line has three fields.
        add("not", "0", (~a).GetHex());
        add("neg", "0", (-a).GetHex());
        add("cmp", b.GetHex(), strprintf("%d", a.CompareTo(b)));
        // Two random operands are seldom equal, so comparing a with itself makes sure the equal
        // result is covered.
        add("cmp", a.GetHex(), strprintf("%d", a.CompareTo(a)));
        add("bits", "0", strprintf("%u", a.bits()));
        add("low64", "0", strprintf("%u", a.GetLow64()));
        // Seventeen significant digits are enough to recover any binary64 value exactly.
        add("double", "0", strprintf("%.17g", a.getdouble()));

        // Relational operators and the compound forms agree with CompareTo and the binary forms.
        EXPECT_EQ(a < b, a.CompareTo(b) < 0);
        EXPECT_EQ(a <= b, a.CompareTo(b) <= 0);
        EXPECT_EQ(a > b, a.CompareTo(b) > 0);
        EXPECT_EQ(a >= b, a.CompareTo(b) >= 0);
        EXPECT_EQ(a == b, a.CompareTo(b) == 0);
        // The compound operators change their left side, so they work on a copy and a stays intact
        // for the next check.
        arith_uint256 c = a;
        c *= b;
        EXPECT_EQ(c, a * b);
        c = a;
        c -= b;
        EXPECT_EQ(c, a - b);
    }
    std::string request;
    // One line per operation. The answers carry no names and are matched to ops purely by
    // position.
    for (const Op& op : ops) request += op.name + " " + op.a + " " + op.b + "\n";
    const std::vector<std::string> expected = SplitLines(RunPython("arith_oracle.py", request));
    // Must hold before the loop, which reads expected at every index of ops.
    ASSERT_EQ(expected.size(), ops.size());
    for (size_t i = 0; i < ops.size(); i++) {
        const Op& op = ops[i];
        if (op.name == "double") {
            // Compare the exact binary64 values, not their spellings.
            EXPECT_EQ(std::stod(op.actual), std::stod(expected[i])) << op.a;
        } else {
            EXPECT_EQ(op.actual, expected[i]) << op.name << " " << op.a << " " << op.b;
        }
    }
}
