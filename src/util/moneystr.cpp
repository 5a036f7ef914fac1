// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/moneystr.h>

#include <util/strencodings.h>
#include <util/strformat.h>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::string FormatMoney(const CAmount& n)
{
    // The magnitude is taken unsigned so that the most negative amount
    // formats instead of overflowing.
    const uint64_t a = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    const uint64_t coin = uint64_t(DORNIELS_PER_COIN);
    std::string str = strprintf("%d.%08d", a / coin, a % coin);

    // Trim trailing zeros, keeping at least two decimals.
    while (str.size() >= 3 && str.back() == '0' && IsDigit(str[str.size() - 3])) {
        str.pop_back();
    }
    if (n < 0) str.insert(str.begin(), '-');
    return str;
}

bool ParseMoney(const std::string& str, CAmount& nRet)
{
    return ParseMoney(str.c_str(), nRet);
}

bool ParseMoney(const char* pszIn, CAmount& nRet)
{
    // More than 10 whole digits could overflow the product below.
    static const size_t MAX_WHOLE_DIGITS = 10;
    std::string strWhole;
    CAmount nUnits = 0;
    const char* p = pszIn;
    while (IsSpace(*p)) ++p;
    for (; *p; ++p) {
        if (*p == '.') {
            ++p;
            CAmount nMult = DORNIELS_PER_COIN / 10;
            while (IsDigit(*p) && nMult > 0) {
                nUnits += nMult * (*p - '0');
                nMult /= 10;
                ++p;
            }
            // A ninth decimal digit is left over and refused below.
            break;
        }
        if (IsSpace(*p)) break;
        if (!IsDigit(*p)) return false;
        if (strWhole.size() == MAX_WHOLE_DIGITS) return false;
        strWhole.push_back(*p);
    }
    for (; *p; ++p) {
        if (!IsSpace(*p)) return false;
    }
    nRet = atoi64(strWhole) * DORNIELS_PER_COIN + nUnits;
    return true;
}
