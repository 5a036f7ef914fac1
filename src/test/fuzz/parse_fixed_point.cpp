// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/strencodings.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// value / 10^decimals as plain decimal text with all `decimals` places.
std::string FixedText(int64_t value, int decimals)
{
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    if (digits.size() <= static_cast<size_t>(decimals)) digits.insert(0, decimals + 1 - digits.size(), '0');
    if (decimals > 0) digits.insert(digits.size() - decimals, ".");
    return (negative ? "-" : "") + digits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // The first byte picks the precision (0 to 17 places, as callers use);
    // the rest is the text.
    const int decimals = data[0] % 18;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    int64_t value = 0;
    if (!ParseFixedPoint(text, decimals, &value)) return 0;
    if (value > 999999999999999999LL || value < -999999999999999999LL) std::abort();
    // The exact value written out reads back the same.
    int64_t again = 0;
    if (!ParseFixedPoint(FixedText(value, decimals), decimals, &again) || again != value) std::abort();
    return 0;
}
