// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/uint256.h>

#include <util/strencodings.h>

namespace {

// Converts fixed-width blobs to and from bytes and hex text. The hex form puts the highest-indexed
// byte first, so GetHex and SetHex both reverse the stored order, and GetHex output parsed by
// SetHex gives the same blob back.
bool IsHexSpace(char c)
{
    // Listing the characters keeps the result independent of the locale, unlike isspace.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

template <unsigned int BITS>
base_blob<BITS>::base_blob(const std::vector<unsigned char>& vch)
{
    assert(vch.size() == sizeof(data));
    std::memcpy(data, vch.data(), sizeof(data));
}

template <unsigned int BITS>
std::string base_blob<BITS>::GetHex() const
{
    static const char digits[] = "0123456789abcdef";
    std::string s(2 * WIDTH, '0');
    for (int i = 0; i < WIDTH; i++) {
        const uint8_t b = data[WIDTH - 1 - i];
        s[2 * i] = digits[b >> 4];
        s[2 * i + 1] = digits[b & 15];
    }
    return s;
}

template <unsigned int BITS>
void base_blob<BITS>::SetHex(const char* psz)
{
    std::memset(data, 0, sizeof(data));

    while (IsHexSpace(*psz)) psz++;
    if (psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X')) psz += 2;

    const char* pbegin = psz;
    while (HexDigit(*psz) != -1) psz++;

    // Walk back from the run's last digit: low half, then high half, byte 0 first.
    unsigned char* p = data;
    unsigned char* pend = data + WIDTH;
    // For "abc", byte 0 becomes 0xbc and byte 1 becomes 0x0a; stopping at pend drops excess
    // leading digits.
    while (psz > pbegin && p < pend) {
        --psz;
        *p = (unsigned char)HexDigit(*psz);
        if (psz > pbegin) {
            --psz;
            *p |= (unsigned char)(HexDigit(*psz) << 4);
        }
        ++p;
    }
}

template <unsigned int BITS>
void base_blob<BITS>::SetHex(const std::string& str)
{
    SetHex(str.c_str());
}

template <unsigned int BITS>
std::string base_blob<BITS>::ToString() const
{
    return GetHex();
}

// The member templates are defined in this file, so a width used elsewhere needs its instantiation
// here to link.
template class base_blob<160>;
template class base_blob<256>;
