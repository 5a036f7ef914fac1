// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/amount.h>
#include <util/moneystr.h>

#include <test/helpers/python.h>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Pins the money constants and the valid range, which includes both ends. MAX_MONEY is 25000000
// coins of 100000000 units each.
TEST(Amount, Constants)
{
    EXPECT_EQ(DORNIELS_PER_COIN, 100000000);
    EXPECT_EQ(DORNIELS_PER_CENT, 1000000);
    EXPECT_EQ(MAX_MONEY, 2500000000000000LL);
    EXPECT_EQ(CURRENCY_UNIT, "VT");
    const struct {
        CAmount value;
        bool in_range;
    } cases[] = {
        {-1, false}, {0, true}, {1, true}, {MAX_MONEY, true}, {MAX_MONEY + 1, false},
        {std::numeric_limits<CAmount>::min(), false}, {std::numeric_limits<CAmount>::max(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(AmountInRange(c.value), c.in_range) << c.value;
}

// The fee is rate * size / 1000, cut toward zero: 1500 * 3 gives 4, and -1500 * 3 gives -4. If the
// cut would turn a nonzero product into 0, the fee becomes 1 or -1 instead, so 1 * 999 gives 1.
// Results outside the 64-bit range stop at its limits.
TEST(Amount, GetFee)
{
    const CAmount max = std::numeric_limits<CAmount>::max();
    const struct {
        CAmount rate;
        uint64_t size;
        CAmount fee;
    } cases[] = {
        {0, 0, 0}, {0, 1000, 0}, {0, 1000000, 0},
        {1000, 0, 0}, {-1000, 0, 0},
        {1000, 250, 250}, {1000, 1000, 1000}, {1000, 1, 1},
        {1, 999, 1}, {1, 1000, 1}, {1, 1001, 1}, {1, 2000, 2},
        {-1, 999, -1}, {-1, 1000, -1}, {-1, 2000, -2},
        {1500, 1, 1}, {1500, 2, 3}, {1500, 3, 4},
        {-1500, 3, -4},
        {123, 1000, 123}, {123, 999, 122}, {123, 1001, 123}, {123, 1999, 245},
        {100000, 250, 25000},
        {MAX_MONEY, 1000, MAX_MONEY},
        {MAX_MONEY, 3000000, MAX_MONEY * 3000}, // the product exceeds 64 bits, the fee does not
        {max, 1000, max},
        {max, 1000000, max},                    // beyond the 64-bit range: saturates
        {-max, 1000000, std::numeric_limits<CAmount>::min()},
        {1, uint64_t(std::numeric_limits<int64_t>::max()), std::numeric_limits<int64_t>::max() / 1000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFeeRate(c.rate).GetFee(c.size), c.fee) << c.rate << " * " << c.size;
    }
}

// The rate is fee * 1000 / size, cut toward zero: 1000 over 333 bytes gives 3003. Unlike GetFee, a
// small result may become 0, as with 1 over 1001 bytes. A size of 0 gives rate 0 and no division
// error.
TEST(Amount, FeeRateFromFeeAndSize)
{
    const struct {
        CAmount fee;
        uint64_t size;
        CAmount rate;
    } cases[] = {
        {1000, 333, 3003}, {1000, 0, 0}, {0, 0, 0}, {-1000, 0, 0}, {12345, 0, 0},
        {1000, 1000, 1000}, {1, 1000, 1}, {1, 1001, 0}, {-1, 1001, 0}, {-1000, 333, -3003},
        {250, 250, 1000}, {MAX_MONEY, 1, MAX_MONEY * 1000},
        {std::numeric_limits<CAmount>::max(), 1, std::numeric_limits<CAmount>::max()}, // saturates
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFeeRate(c.fee, c.size), CFeeRate(c.rate)) << c.fee << " / " << c.size;
    }
    EXPECT_EQ(CFeeRate(), CFeeRate(0));
}

TEST(Amount, FeeRateCompareAndAdd)
{
    const CFeeRate a(1000), b(2000);
    // Comparing a with itself separates the strict operators from those that allow equality.
    EXPECT_TRUE(a < b && b > a && a <= b && b >= a && a != b && a <= a && a >= a && a == CFeeRate(1000));
    EXPECT_FALSE(a > b || b < a || a == b);
    CFeeRate c(a);
    c += b;
    EXPECT_EQ(c, CFeeRate(3000));
    c += CFeeRate(-4000);
    // Rates may go below zero: 3000 - 4000 is -1000. At size 1000 the fee equals the rate, so
    // GetFee shows the stored value.
    EXPECT_EQ(c.GetFee(1000), -1000);
}

// A rate is printed with all eight decimals, where FormatMoney drops trailing zeros. For -1 the
// whole part is 0 and has no sign of its own, yet the text must still start with a minus.
TEST(Amount, FeeRateToString)
{
    const struct {
        CAmount rate;
        std::string text;
    } cases[] = {
        {100000, "0.00100000 VT/kB"},
        {100000000, "1.00000000 VT/kB"},
        {0, "0.00000000 VT/kB"},
        {1, "0.00000001 VT/kB"},
        {2500000000000000LL, "25000000.00000000 VT/kB"},
        {123456789, "1.23456789 VT/kB"},
        {-150000000, "-1.50000000 VT/kB"},
        {-1, "-0.00000001 VT/kB"},
    };
    for (const auto& c : cases) EXPECT_EQ(CFeeRate(c.rate).ToString(), c.text);
}

// Trailing zeros are dropped, but at least two decimals stay: 100500000 gives 1.005 and 10000000
// gives 0.10. The smallest 64-bit value is a case of its own because its magnitude does not fit in
// a signed 64-bit integer.
TEST(Amount, FormatMoney)
{
    const struct {
        CAmount value;
        std::string text;
    } cases[] = {
        {0, "0.00"},
        {1, "0.00000001"},
        {10, "0.0000001"},
        {1000000, "0.01"},
        {10000000, "0.10"},
        {12345678, "0.12345678"},
        {100000000, "1.00"},
        {150000000, "1.50"},
        {100500000, "1.005"},
        {-250000000, "-2.50"},
        {-1, "-0.00000001"},
        {MAX_MONEY, "25000000.00"},
        {MAX_MONEY + 1, "25000000.00000001"},
        {123456789012345678LL, "1234567890.12345678"},
        {std::numeric_limits<CAmount>::max(), "92233720368.54775807"},
        {std::numeric_limits<CAmount>::min(), "-92233720368.54775808"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMoney(c.value), c.text) << c.value;
}

// At most ten digits may precede the point and eight may follow it, and zeros count: eleven zeros
// are refused. These limits keep the result below 10^18, which fits in 64 bits. Blank text and a
// lone point parse as 0.
TEST(Amount, ParseMoney)
{
    const struct {
        std::string text;
        // No value means the parser must return false.
        std::optional<CAmount> value;
    } cases[] = {
        {"1", 100000000},
        {" 1.5 ", 150000000},
        {".5", 50000000},
        {"1.", 100000000},
        {"0.00000001", 1},
        {"0.1 ", 10000000},
        {"\t\n\v\f\r 0.1\r\n", 10000000},
        {"", 0},
        {"   ", 0},
        {".", 0},
        {"0", 0},
        {"0000000001", 100000000},
        {"25000000", MAX_MONEY},
        {"25000000.00000001", MAX_MONEY + 1}, // not checked here
        {"9999999999", 999999999900000000LL},
        {"9999999999.99999999", 999999999999999999LL},
        {"1.12345678", 112345678},
        {"1.123456789", std::nullopt},
        {"1.123456780", std::nullopt},
        {"12345678901", std::nullopt},
        {"00000000000", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1,5", std::nullopt},
        {"1 2", std::nullopt},
        {"1. 2", std::nullopt},
        {"1e3", std::nullopt},
        {"0.1x", std::nullopt},
        {"x", std::nullopt},
        {"1..5", std::nullopt},
        {"1.5.", std::nullopt},
        {"..", std::nullopt},
        {"1\xa0", std::nullopt}, // only the C locale's white space counts
        {std::string("1\0" "x", 3), 100000000}, // the text ends at the first NUL
    };
    for (const auto& c : cases) {
        // No case expects 42, so finding it afterwards shows that a failed parse left the output
        // alone.
        CAmount out = 42;
        EXPECT_EQ(ParseMoney(c.text, out), c.value.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(out, c.value.value_or(42)) << '"' << c.text << '"';
        // Reset before trying the C string overload, or the first call's result could pass for the
        // second's.
        out = 42;
        EXPECT_EQ(ParseMoney(c.text.c_str(), out), c.value.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(out, c.value.value_or(42)) << '"' << c.text << '"';
    }
}

TEST(Amount, MoneyTextRoundTripAndPython)
{
    std::mt19937_64 rng(20260101);
    std::vector<CAmount> values = {0, 1, 9, 10, DORNIELS_PER_CENT, DORNIELS_PER_COIN, MAX_MONEY - 1, MAX_MONEY};
    for (int i = 0; i < 2000; ++i) {
        // Spread over all magnitudes, not only the large ones a uniform draw gives.
        const CAmount scale = CAmount(1) << (rng() % 52);
        values.push_back(CAmount(rng() % uint64_t(scale)) % (MAX_MONEY + 1));
    }
    for (int i = 0; i < 2000; ++i) values.push_back(CAmount(rng() % uint64_t(MAX_MONEY + 1)));

    std::string request;
    for (CAmount v : values) {
        const std::string text = FormatMoney(v);
        // No value in the list is negative, so a parser that returned true without storing
        // anything would be noticed.
        CAmount back = -1;
        EXPECT_TRUE(ParseMoney(text, back)) << text;
        EXPECT_EQ(back, v) << text;
        request += std::to_string(v) + "\n" + std::to_string(-v) + "\n";
    }
    const std::vector<std::string> lines = SplitLines(RunPython("money_format.py", request));
    // Asserted because the loop below indexes lines by position; a short answer would be read past
    // its end.
    ASSERT_EQ(lines.size(), values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(FormatMoney(values[i]), lines[2 * i]) << values[i];
        EXPECT_EQ(FormatMoney(-values[i]), lines[2 * i + 1]) << -values[i];
    }
}
