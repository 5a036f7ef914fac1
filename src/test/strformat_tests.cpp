// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/strformat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstdio>
#include <string>

TEST(StrFormat, MatchesPrintfForCommonConversions)
{
    char buf[256];
    std::snprintf(buf, sizeof(buf), "%d|%5d|%-5d|%05d|%u|%08x|%X|%o|%+d", 42, -7, 3, 12, 4000000000u, 0x1d00ffffu, 255u, 8u, 5);
    EXPECT_EQ(strprintf("%d|%5d|%-5d|%05d|%u|%08x|%X|%o|%+d", 42, -7, 3, 12, 4000000000u, 0x1d00ffffu, 255u, 8u, 5), buf);
    std::snprintf(buf, sizeof(buf), "%.8f|%10.3f|%e|%g", 1.5, -2.25, 12345.678, 0.0001);
    EXPECT_EQ(strprintf("%.8f|%10.3f|%e|%g", 1.5, -2.25, 12345.678, 0.0001), buf);
    std::snprintf(buf, sizeof(buf), "[%s][%10s][%-10s][%.2s][%c]", "abc", "right", "left", "truncate", 'z');
    EXPECT_EQ(strprintf("[%s][%10s][%-10s][%.2s][%c]", "abc", std::string("right"), "left", "truncate", 'z'), buf);
    std::snprintf(buf, sizeof(buf), "%*d|%-*s|%.*f", 6, 12, 4, "a", 2, 3.14159);
    EXPECT_EQ(strprintf("%*d|%-*s|%.*f", 6, 12, 4, "a", 2, 3.14159), buf);
}

TEST(StrFormat, ArgumentsCarryTheirOwnWidth)
{
    // A 64-bit value under %d or %u prints in full, whatever the length modifier.
    EXPECT_EQ(strprintf("%d", int64_t{-9223372036854775807LL - 1}), "-9223372036854775808");
    EXPECT_EQ(strprintf("%u", uint64_t{18446744073709551615ULL}), "18446744073709551615");
    EXPECT_EQ(strprintf("%d", uint64_t{18446744073709551615ULL}), "18446744073709551615");
    EXPECT_EQ(strprintf("%lld %lu %zu", int64_t{5}, uint32_t{6}, size_t{7}), "5 6 7");
    // Every value prints in its own type: a negative value keeps its sign
    // under %u; hexadecimal shows the bits of its own width.
    EXPECT_EQ(strprintf("%u %x %x", int32_t{-1}, int8_t{-1}, int64_t{-2}), "-1 ff fffffffffffffffe");
    // %s prints any value; small integer types print as numbers except char.
    EXPECT_EQ(strprintf("%s %s %s %s", 12, uint8_t{200}, 'c', true), "12 200 c 1");
    EXPECT_EQ(strprintf("%d %d", true, uint8_t{200}), "1 200");
    EXPECT_EQ(strprintf("100%% of %s", std::string("it")), "100% of it");
    const char* null_text = nullptr;
    EXPECT_EQ(strprintf("%s", null_text), "(null)");
}

TEST(StrFormat, EdgeValuesKeepPrintfLayout)
{
    const uint64_t top = 18446744073709551615ULL; // beyond the signed range under %d
    const struct {
        std::string got, expected;
    } cases[] = {
        {strprintf("%+25d|", top), "    +18446744073709551615|"},
        {strprintf("%-+25d|", top), "+18446744073709551615    |"},
        {strprintf("%+025d|", top), "+000018446744073709551615|"},
        {strprintf("% d|", top), " 18446744073709551615|"},
        // No integer holds these: shown whole, never converted.
        {strprintf("%d %d %5d", INFINITY, NAN, -1e20), "inf nan -100000000000000000000"},
        {strprintf("%d %u", -2.7, 3.9), "-2 3"},
        // The precision of %s cuts any value's text, as printf cuts a string.
        {strprintf("[%.2s][%-6.3s][%.0s][%5s]", 12345, int64_t{-12345}, 7u, 42), "[12][-12   ][][   42]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(StrFormat, ArgumentCountMismatchThrows)
{
    EXPECT_THROW(strprintf("%s and %s", "one"), strformat_error);
    EXPECT_THROW(strprintf("%d%", 1), strformat_error);
    EXPECT_THROW(strprintf("%s", "one", "two"), strformat_error);
    EXPECT_THROW(strprintf("plain", 1), std::runtime_error);
    EXPECT_EQ(strprintf("%*d", 3, 7), "  7");
    EXPECT_EQ(strprintf("plain"), "plain");
}
