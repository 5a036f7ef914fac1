// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/strencodings.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <type_traits>

const std::string CHARS_ALPHA_NUM = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Defined after CHARS_ALPHA_NUM in the same file, so it is built after it.
const std::string SAFE_CHARS[2] = {
    CHARS_ALPHA_NUM + " .,;-_/:?@()", // SAFE_CHARS_DEFAULT
    CHARS_ALPHA_NUM + " .,;-_?@",     // SAFE_CHARS_UA_COMMENT
};

const signed char p_util_hexdigit[256] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
     0,  1,  2,  3,  4,  5,  6,  7,  8,  9, -1, -1, -1, -1, -1, -1,
    -1, 10, 11, 12, 13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, 10, 11, 12, 13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
};

namespace {

// The C locale's white space. Bytes of 0x80 and above never count, whatever
// the process locale says.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char BASE32_ALPHABET[] = "abcdefghijklmnopqrstuvwxyz234567";

// Inverse of an alphabet by byte value, -1 outside it. With `fold_case` the
// upper-case forms of letters map like the lower-case ones.
template <size_t N>
constexpr std::array<int, 256> MakeDecodeTable(const char (&alphabet)[N], bool fold_case)
{
    std::array<int, 256> table{};
    for (auto& v : table) v = -1;
    for (size_t i = 0; i + 1 < N; ++i) {
        const unsigned char c = static_cast<unsigned char>(alphabet[i]);
        table[c] = static_cast<int>(i);
        if (fold_case && c >= 'a' && c <= 'z') table[c - 'a' + 'A'] = static_cast<int>(i);
    }
    return table;
}

constexpr std::array<int, 256> decode64_table = MakeDecodeTable(BASE64_ALPHABET, false);
constexpr std::array<int, 256> decode32_table = MakeDecodeTable(BASE32_ALPHABET, true);

// Base-32 pad counts by the number of bytes (0 to 4) in the last, incomplete
// group of five: the characters of that group that carry no input bits.
const int nPadding[5] = {0, 6, 4, 3, 1};

// RFC 4648 encoding: each group of `group_bytes` bytes (3 for base-64, 5 for
// base-32) becomes `group_chars` characters of `bits` bits, most significant
// bits first. A final, incomplete group is encoded as if zero-filled and its
// characters that carry no input bits are replaced by '='.
std::string EncodeGroups(const unsigned char* data, size_t length, const char* alphabet, int bits,
                         size_t group_bytes, size_t group_chars, const int* padding)
{
    const size_t groups = (length + group_bytes - 1) / group_bytes;
    std::string out(groups * group_chars, '=');
    const uint64_t mask = (uint64_t(1) << bits) - 1;
    char* o = out.empty() ? nullptr : &out[0];
    for (size_t i = 0; i < length; i += group_bytes) {
        const size_t n = std::min(group_bytes, length - i);
        uint64_t v = 0;
        for (size_t j = 0; j < group_bytes; ++j) v = (v << 8) | (j < n ? data[i + j] : 0);
        const size_t chars = group_chars - static_cast<size_t>(padding[n % group_bytes]);
        for (size_t c = 0; c < chars; ++c) o[c] = alphabet[(v >> (bits * (group_chars - 1 - c))) & mask];
        o += group_chars;
    }
    return out;
}

// Decodes characters of `bits` bits until the first one outside the
// alphabet. A byte is appended as soon as its 8 bits are complete.
//
// The end is well-formed when the last, incomplete group of k characters
// (k = count mod group) left fewer than `bits` bits over, all of them zero,
// and is followed by exactly group - k '=' and then a non-alphabet character.
// A group whose last character completed no byte (base-64: k = 1; base-32:
// k = 1, 3, 6) cannot come from the encoder and is refused.
std::vector<unsigned char> DecodeBits(const char* p, bool* invalid, const std::array<int, 256>& table, int bits, size_t group)
{
    if (invalid) *invalid = false;
    std::vector<unsigned char> out;
    out.reserve(std::strlen(p) * static_cast<size_t>(bits) / 8);
    unsigned acc = 0;
    int nbits = 0;
    size_t count = 0;
    while (true) {
        const int v = table[static_cast<unsigned char>(*p)];
        if (v < 0) break;
        acc = (acc << bits) | static_cast<unsigned>(v);
        nbits += bits;
        if (nbits >= 8) {
            nbits -= 8;
            out.push_back(static_cast<unsigned char>(acc >> nbits));
        }
        acc &= (1u << nbits) - 1;
        ++count;
        ++p;
    }
    if (invalid) {
        const size_t k = count % group;
        if (k != 0) {
            bool ok = nbits < bits && acc == 0;
            for (size_t i = k; ok && i < group; ++i) {
                if (*p != '=') {
                    ok = false;
                } else {
                    ++p;
                }
            }
            if (ok && table[static_cast<unsigned char>(*p)] >= 0) ok = false;
            *invalid = !ok;
        }
    }
    return out;
}

// Shared checks of the strict parsers: non-empty, no white space at either
// end, no embedded NUL.
bool ParsePrechecks(const std::string& str)
{
    if (str.empty()) return false;
    if (IsSpace(str.front()) || IsSpace(str.back())) return false;
    if (str.size() != std::strlen(str.c_str())) return false;
    return true;
}

// Optional sign and decimal digits covering the whole text, within T's
// range. The range is checked digit by digit here rather than left to
// strtol, whose long is 64 bits wide on Linux and so would let
// "2147483648" through for a 32-bit target.
template <typename T>
bool ParseIntegral(const std::string& str, T* out)
{
    static_assert(std::is_integral_v<T>);
    if (!ParsePrechecks(str)) return false;
    size_t i = 0;
    bool negative = false;
    if (str[0] == '-') {
        if constexpr (std::is_unsigned_v<T>) return false;
        negative = true;
        ++i;
    } else if (str[0] == '+') {
        ++i;
    }
    if (i == str.size()) return false;
    const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1
                                    : static_cast<uint64_t>(std::numeric_limits<T>::max());
    uint64_t magnitude = 0;
    for (; i < str.size(); ++i) {
        if (!IsDigit(str[i])) return false;
        const uint64_t digit = static_cast<uint64_t>(str[i] - '0');
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    if (out) {
        if constexpr (std::is_signed_v<T>) {
            // -(m - 1) - 1 reaches the minimum without overflowing.
            if (negative && magnitude != 0) {
                *out = static_cast<T>(-static_cast<T>(magnitude - 1) - 1);
            } else {
                *out = static_cast<T>(magnitude);
            }
        } else {
            *out = static_cast<T>(magnitude);
        }
    }
    return true;
}

// 10^18 - 1: the largest value of 18 arbitrary decimal digits, the range of
// ParseFixedPoint's result.
constexpr int64_t UPPER_BOUND = 1000000000000000000LL - 1LL;

// Takes one mantissa digit in, holding trailing zeros back so that a long
// run of zeros at the end of a fraction does not overflow the mantissa.
bool ProcessMantissaDigit(char ch, int64_t& mantissa, int64_t& mantissa_tzeros)
{
    if (ch == '0') {
        ++mantissa_tzeros;
        return true;
    }
    for (int64_t i = 0; i <= mantissa_tzeros; ++i) {
        if (mantissa > UPPER_BOUND / 10LL) return false;
        mantissa *= 10;
    }
    mantissa += ch - '0';
    mantissa_tzeros = 0;
    return true;
}

} // namespace

std::string SanitizeString(const std::string& text, int rule)
{
    assert(rule == SAFE_CHARS_DEFAULT || rule == SAFE_CHARS_UA_COMMENT);
    const std::string& allowed = SAFE_CHARS[rule];
    std::string out;
    for (char c : text) {
        if (allowed.find(c) != std::string::npos) out.push_back(c);
    }
    return out;
}

signed char HexDigit(char c)
{
    return p_util_hexdigit[static_cast<unsigned char>(c)];
}

bool IsHex(const std::string& text)
{
    for (char c : text) {
        if (HexDigit(c) < 0) return false;
    }
    return !text.empty() && text.size() % 2 == 0;
}

std::vector<unsigned char> ParseHex(const char* psz)
{
    std::vector<unsigned char> vch;
    while (true) {
        while (IsSpace(*psz)) ++psz;
        const signed char hi = HexDigit(*psz);
        if (hi < 0) break;
        ++psz;
        const signed char lo = HexDigit(*psz);
        if (lo < 0) break;
        ++psz;
        vch.push_back(static_cast<unsigned char>((hi << 4) | lo));
    }
    return vch;
}

std::vector<unsigned char> ParseHex(const std::string& text)
{
    return ParseHex(text.c_str());
}

std::string EncodeBase64(const unsigned char* data, size_t length)
{
    static const int pad64[3] = {0, 2, 1};
    return EncodeGroups(data, length, BASE64_ALPHABET, 6, 3, 4, pad64);
}

std::string EncodeBase64(const std::string& data)
{
    return EncodeBase64(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

std::vector<unsigned char> DecodeBase64(const char* text, bool* invalid)
{
    return DecodeBits(text, invalid, decode64_table, 6, 4);
}

std::string DecodeBase64(const std::string& text)
{
    const std::vector<unsigned char> v = DecodeBase64(text.c_str());
    return std::string(v.begin(), v.end());
}

std::string EncodeBase32(const unsigned char* data, size_t length)
{
    return EncodeGroups(data, length, BASE32_ALPHABET, 5, 5, 8, nPadding);
}

std::string EncodeBase32(const std::string& data)
{
    return EncodeBase32(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

std::vector<unsigned char> DecodeBase32(const char* text, bool* invalid)
{
    return DecodeBits(text, invalid, decode32_table, 5, 8);
}

std::string DecodeBase32(const std::string& text)
{
    const std::vector<unsigned char> v = DecodeBase32(text.c_str());
    return std::string(v.begin(), v.end());
}

bool ParseInt32(const std::string& text, int32_t* out)
{
    return ParseIntegral<int32_t>(text, out);
}

bool ParseInt64(const std::string& text, int64_t* out)
{
    return ParseIntegral<int64_t>(text, out);
}

bool ParseUInt32(const std::string& text, uint32_t* out)
{
    return ParseIntegral<uint32_t>(text, out);
}

bool ParseUInt64(const std::string& text, uint64_t* out)
{
    return ParseIntegral<uint64_t>(text, out);
}

bool ParseDouble(const std::string& text, double* out)
{
    if (!ParsePrechecks(text)) return false;
    // The stream would read "0x..." as 0 followed by garbage on some
    // libraries and as a hex float on others; refuse it outright.
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') return false;
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double result = 0.0;
    stream >> result;
    if (out) *out = result;
    return stream.eof() && !stream.fail();
}

bool ParseFixedPoint(const std::string& text, int decimals, int64_t* out)
{
    int64_t mantissa = 0;
    int64_t exponent = 0;
    int64_t mantissa_tzeros = 0;
    int64_t point_ofs = 0;
    bool mantissa_sign = false;
    bool exponent_sign = false;
    const size_t end = text.size();
    size_t ptr = 0;

    if (ptr < end && text[ptr] == '-') {
        mantissa_sign = true;
        ++ptr;
    }
    if (ptr >= end) return false;
    if (text[ptr] == '0') {
        // A lone zero: it adds no significant digit, and a digit after it
        // is left over and refused below.
        ++ptr;
    } else if (text[ptr] >= '1' && text[ptr] <= '9') {
        while (ptr < end && IsDigit(text[ptr])) {
            if (!ProcessMantissaDigit(text[ptr], mantissa, mantissa_tzeros)) return false;
            ++ptr;
        }
    } else {
        return false;
    }
    if (ptr < end && text[ptr] == '.') {
        ++ptr;
        if (ptr >= end || !IsDigit(text[ptr])) return false;
        while (ptr < end && IsDigit(text[ptr])) {
            if (!ProcessMantissaDigit(text[ptr], mantissa, mantissa_tzeros)) return false;
            ++point_ofs;
            ++ptr;
        }
    }
    if (ptr < end && (text[ptr] == 'e' || text[ptr] == 'E')) {
        ++ptr;
        if (ptr < end && text[ptr] == '+') {
            ++ptr;
        } else if (ptr < end && text[ptr] == '-') {
            exponent_sign = true;
            ++ptr;
        }
        if (ptr >= end || !IsDigit(text[ptr])) return false;
        while (ptr < end && IsDigit(text[ptr])) {
            if (exponent > UPPER_BOUND / 10LL) return false;
            exponent = exponent * 10 + (text[ptr] - '0');
            ++ptr;
        }
    }
    if (ptr != end) return false;

    // Every term is bounded (|exponent| < 10^18, the counts by the text
    // length, decimals by int), so the sum cannot overflow.
    if (exponent_sign) exponent = -exponent;
    exponent = exponent - point_ofs + mantissa_tzeros + decimals;

    // A negative scale means digits below the requested precision; 18 or
    // more leaves no room in the result's 18 digits.
    if (exponent < 0 || exponent >= 18) return false;

    if (mantissa_sign) mantissa = -mantissa;
    for (int64_t i = 0; i < exponent; ++i) {
        if (mantissa > UPPER_BOUND / 10LL || mantissa < -(UPPER_BOUND / 10LL)) return false;
        mantissa *= 10;
    }
    if (mantissa > UPPER_BOUND || mantissa < -UPPER_BOUND) return false;

    if (out) *out = mantissa;
    return true;
}

int64_t atoi64(const char* text)
{
    return std::strtoll(text, nullptr, 10);
}

int64_t atoi64(const std::string& text)
{
    return atoi64(text.c_str());
}

int atoi(const std::string& text)
{
    // The C library's atoi is undefined beyond the int range (glibc keeps
    // the low 32 bits, so 4294967296 would read as 0): saturate instead, so
    // a non-zero leading number never reads as zero or changes its sign.
    const int64_t n = atoi64(text);
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}

std::string i64tostr(int64_t n)
{
    return std::to_string(n);
}

std::string itostr(int n)
{
    return std::to_string(n);
}

std::string FormatParagraph(const std::string& text, size_t width, size_t indent)
{
    std::string out;
    size_t p = 0;
    size_t i = 0; // indentation of the line being written
    while (p < text.size()) {
        size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        const size_t room = width > i ? width - i : 0;
        if (e - p <= room) {
            // The rest of this input line fits: copy it with its line feed.
            out.append(text, p, e + 1 - p);
            p = e + 1;
            i = 0;
            continue;
        }
        size_t brk = text.find_last_of(" \n", p + room);
        if (brk == std::string::npos || brk < p) {
            // A word longer than the room left: break after it instead.
            brk = text.find_first_of(" \n", p);
            if (brk == std::string::npos) {
                out.append(text, p, std::string::npos);
                break;
            }
        }
        out.append(text, p, brk - p);
        out.push_back('\n');
        if (text[brk] == '\n') {
            i = 0;
        } else if (indent != 0) {
            out.append(indent, ' ');
            i = indent;
        }
        p = brk + 1;
    }
    return out;
}
