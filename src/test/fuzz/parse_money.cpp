// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/amount.h>
#include <util/moneystr.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CAmount amount = -1;
    if (ParseMoney(text, amount)) {
        // At most 10 whole digits and 8 decimals: non-negative and below 10^18.
        if (amount < 0 || amount >= 1000000000000000000LL) std::abort();
        CAmount again = -1;
        if (!ParseMoney(FormatMoney(amount), again) || again != amount) std::abort();
    } else if (amount != -1) {
        std::abort(); // a refusal leaves the output alone
    }
    // Any amount formats; those of at most 10 whole digits parse back.
    if (size >= 8) {
        int64_t n;
        std::memcpy(&n, data, 8);
        const std::string money = FormatMoney(n);
        CAmount back = -1;
        if (n >= 0 && n < 1000000000000000000LL && (!ParseMoney(money, back) || back != n)) std::abort();
    }
    return 0;
}
