// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UTIL_STRENCODINGS_H
#define VESTRALON_UTIL_STRENCODINGS_H

// Bytes to text and text to bytes and numbers: hex, base-64, base-32, the
// text sanitizer, strict and lenient number parsers and paragraph wrapping.
//
// Every function here is pure and throws nothing of its own (allocation
// failure aside). Decoders report bad input through an optional validity
// flag, strict parsers by returning false; neither ever reads past the
// terminating NUL of a C text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The 62 characters a-z, A-Z, 0-9, in that order.
extern const std::string CHARS_ALPHA_NUM;

// Rule numbers of SanitizeString.
enum SafeChars {
    SAFE_CHARS_DEFAULT = 0,    // peer user agents, reject reasons, message and method names, alert texts
    SAFE_CHARS_UA_COMMENT = 1, // the -uacomment texts of the user agent
};

// The allowed characters of each sanitizing rule, indexed by SafeChars.
extern const std::string SAFE_CHARS[2];

// Returns the characters of `text` that the rule allows, in their order;
// every other character (control characters, bytes of 0x80 and above, the
// punctuation the rule does not list) is dropped. `rule` must be 0 or 1.
std::string SanitizeString(const std::string& text, int rule = SAFE_CHARS_DEFAULT);

// Value of a hex digit of either case by unsigned byte value; -1 for every
// other byte.
extern const signed char p_util_hexdigit[256];

// Returns 0..15 for a hex digit, -1 otherwise.
signed char HexDigit(char c);

// True when `text` is non-empty, of even length and hex digits only.
bool IsHex(const std::string& text);

// Decodes hex bytes, skipping white space before each byte (never between
// its two digits). Decoding stops silently at the first character that is
// not a hex digit, dropping a lone first digit; the bytes decoded before the
// stop are returned. The string form stops at an embedded NUL.
std::vector<unsigned char> ParseHex(const char* text);
std::vector<unsigned char> ParseHex(const std::string& text);

// Two lower-case hex digits per byte of [itbegin, itend); with `fSpaces`, one
// space between consecutive bytes. The range may be of any byte-sized
// element type (unsigned char, char, ...).
template <typename T>
std::string HexStr(const T itbegin, const T itend, bool fSpaces = false)
{
    static const char hexmap[] = "0123456789abcdef";
    const size_t n = static_cast<size_t>(itend - itbegin);
    if (n == 0) return std::string();
    std::string rv(fSpaces ? n * 3 - 1 : n * 2, ' ');
    char* out = &rv[0];
    for (T it = itbegin; it != itend; ++it) {
        const unsigned char val = static_cast<unsigned char>(*it);
        if (fSpaces && it != itbegin) ++out; // keep the space already there
        *out++ = hexmap[val >> 4];
        *out++ = hexmap[val & 15];
    }
    return rv;
}

// HexStr of a whole container (anything with begin() and end()).
template <typename T>
inline std::string HexStr(const T& vch, bool fSpaces = false)
{
    return HexStr(vch.begin(), vch.end(), fSpaces);
}

// RFC 4648 base-64 (standard alphabet, '=' padding, no line breaks).
std::string EncodeBase64(const unsigned char* data, size_t length);
std::string EncodeBase64(const std::string& data);

// Decodes base-64 up to the first character outside the alphabet and returns
// the bytes decoded so far, valid or not. When `invalid` is given it is set
// when the text does not end in a well-formed way: a dangling character,
// non-zero leftover bits, or missing or extra padding before a further
// alphabet character. The string form decodes the C text and reports nothing.
std::vector<unsigned char> DecodeBase64(const char* text, bool* invalid = nullptr);
std::string DecodeBase64(const std::string& text);

// RFC 4648 base-32 written in lower case with '=' padding (onion addresses).
// Decoding accepts either case; otherwise it behaves as base-64 decoding.
std::string EncodeBase32(const unsigned char* data, size_t length);
std::string EncodeBase32(const std::string& data);
std::vector<unsigned char> DecodeBase32(const char* text, bool* invalid = nullptr);
std::string DecodeBase32(const std::string& text);

// Strict decimal parsers. They accept an optional sign and one or more
// digits and nothing else: no white space at either end, no embedded NUL, no
// hex prefix, and a value within the target type's range. The unsigned forms
// also refuse a leading '-' (even "-0"). On success `*out` (when given)
// receives the value; on failure `*out` is left untouched.
bool ParseInt32(const std::string& text, int32_t* out);
bool ParseInt64(const std::string& text, int64_t* out);
bool ParseUInt32(const std::string& text, uint32_t* out);
bool ParseUInt64(const std::string& text, uint64_t* out);

// Strict floating-point parser in the classic locale: the whole text must be
// one number; hex forms ("0x...") are refused. When the pre-checks (non-empty,
// no white space at either end, no NUL) pass, the value read is written to
// `*out` (when given) even if the result is false.
bool ParseDouble(const std::string& text, double* out);

// Reads a JSON-style decimal number (optional '-', integer part without
// leading zeros, optional fraction and exponent) and returns it multiplied by
// 10^decimals as an exact integer of at most 18 digits. False when the text
// is malformed, has digits below 10^-decimals or is out of that range.
// `*out` (when given) is written only on success.
bool ParseFixedPoint(const std::string& text, int decimals, int64_t* out);

// Lenient conversions that never fail: leading white space, an optional
// sign, the leading digits; 0 without digits; values beyond the result's
// range give its nearest limit (atoi64 the 64-bit limits, atoi the int
// limits), so a non-zero leading number never reads as 0.
int64_t atoi64(const char* text);
int64_t atoi64(const std::string& text);
int atoi(const std::string& text);

// Plain decimal text, with '-' for negative values.
std::string i64tostr(int64_t n);
std::string itostr(int n);

// Wraps `text` so that lines do not exceed `width` where a break is possible;
// continuation lines of a wrapped line start with `indent` spaces. Line feeds
// in the text are kept; a word longer than the room left stands whole on its
// own line.
std::string FormatParagraph(const std::string& text, size_t width, size_t indent);

#endif // VESTRALON_UTIL_STRENCODINGS_H
