// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include "strformat.h"

#include <cstdio>
#include <cstring>

namespace strformat_detail {

namespace {

// Expands printf-style format strings with typed arguments. FormatList parses each conversion into
// a Spec and lets the next argument write itself to the output string through its Format method.
// For numbers, the Spec is turned back into a C format with a length modifier that fits the value
// really passed, and snprintf does the conversion; text is cut and padded by hand. A negative
// width or precision in a Spec means that none was given.
std::string CFormat(const Spec& spec, const char* length, char conv)
{
    std::string f = "%" + spec.flags;
    if (spec.width >= 0) f += std::to_string(spec.width);
    if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
    f += length;
    f += conv;
    return f;
}

template <typename T>
void Append(std::string& out, const std::string& cfmt, T value)
{
    char buf[128];
    int n = std::snprintf(buf, sizeof(buf), cfmt.c_str(), value);
    if (n < 0) return;
    // snprintf returns the length without the terminating NUL, so 127 characters still fit in buf
    // while 128 need the second pass.
    if (static_cast<size_t>(n) < sizeof(buf)) {
        out.append(buf, n);
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&big[0], big.size(), cfmt.c_str(), value);
    out.append(big.data(), n);
}

} // namespace

void FormatInteger(std::string& out, const Spec& spec, bool negative, unsigned long long magnitude)
{
    if (!negative) {
        if (magnitude <= static_cast<unsigned long long>(INT64_MAX)) {
            Append(out, CFormat(spec, "ll", 'd'), static_cast<long long>(magnitude));
        } else {
            // Beyond the signed range: print as unsigned, keeping sign flags.
            Spec s = spec;
            std::string flags;
            for (char c : spec.flags) if (c != '+' && c != ' ') flags += c;
            std::string prefix;
            if (spec.flags.find('+') != std::string::npos) prefix = "+";
            else if (spec.flags.find(' ') != std::string::npos) prefix = " ";
            s.flags = flags;
            // The sign is written separately and takes one column of the width: 2^64-1 has 20
            // digits, so with '+' and width 21 the number itself gets 20.
            if (s.width > 0 && !prefix.empty()) s.width--;
            out += prefix;
            Append(out, CFormat(s, "ll", 'u'), magnitude);
        }
    } else {
        if (magnitude <= static_cast<unsigned long long>(INT64_MAX) + 1ULL) {
            // 2^63 does not fit in a positive long long that could be negated, so this one
            // magnitude maps straight to INT64_MIN.
            const long long v = magnitude == static_cast<unsigned long long>(INT64_MAX) + 1ULL
                                    ? INT64_MIN
                                    : -static_cast<long long>(magnitude);
            Append(out, CFormat(spec, "ll", 'd'), v);
        }
    }
}

void FormatUnsigned(std::string& out, const Spec& spec, unsigned long long value)
{
    char conv = spec.conv;
    if (conv != 'x' && conv != 'X' && conv != 'o' && conv != 'u') conv = 'u';
    Append(out, CFormat(spec, "ll", conv), value);
}

void FormatFloat(std::string& out, const Spec& spec, double value)
{
    char conv = spec.conv;
    // A conversion letter meant for another type falls back to 'f': 1.5 with 'd' or 's' gives
    // 1.500000.
    if (std::strchr("fFeEgGaA", conv) == nullptr) conv = 'f';
    Append(out, CFormat(spec, "", conv), value);
}

// Works by length, so a NUL inside the text is kept. With %-6.3s, "abcdef" is cut to 3 characters
// and followed by 3 spaces.
void FormatText(std::string& out, const Spec& spec, const char* data, size_t size)
{
    if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < size) size = spec.precision;
    const size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
    const bool left = spec.flags.find('-') != std::string::npos;
    const size_t pad = width > size ? width - size : 0;
    if (!left) out.append(pad, ' ');
    out.append(data, size);
    if (left) out.append(pad, ' ');
}

std::string FormatList(const char* fmt, const Arg* args, size_t count)
{
    std::string out;
    size_t next = 0;
    // One cursor serves values and '*' alike: %*.*f takes the width, the precision and the value,
    // in that order.
    auto take = [&]() -> const Arg& {
        if (next >= count) throw strformat_error(std::string("strformat: too few arguments for format \"") + fmt + "\"");
        return args[next++];
    };
    for (const char* p = fmt; *p;) {
        if (*p != '%') {
            const char* q = std::strchr(p, '%');
            if (q == nullptr) q = p + std::strlen(p);
            out.append(p, q - p);
            p = q;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        Spec spec;
        while (*p && std::strchr("-+ #0", *p)) spec.flags += *p++;
        if (*p == '*') {
            int w = take().ToInt();
            if (w < 0) {
                // As in C, a negative '*' width means left-justified: -8 becomes the '-' flag and
                // width 8.
                spec.flags += '-';
                w = -w;
            }
            spec.width = w;
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            // A leading 0 was already taken as a flag, so %08d reaches this point with only the 8
            // left.
            spec.width = 0;
            while (*p >= '0' && *p <= '9') spec.width = spec.width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            spec.precision = 0;
            if (*p == '*') {
                spec.precision = take().ToInt();
                // As in C, a negative '*' precision counts as none, and CFormat then leaves it
                // out.
                if (spec.precision < 0) spec.precision = -1;
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') spec.precision = spec.precision * 10 + (*p++ - '0');
            }
        }
        while (*p && std::strchr("hlLqjzt", *p)) ++p;
        // Length modifiers, I64 included, are skipped and not stored in the Spec, since the
        // formatting functions supply their own.
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') p += 3;
        if (*p == '\0') throw strformat_error(std::string("strformat: format ends inside a conversion: \"") + fmt + "\"");
        spec.conv = *p++;
        if (spec.conv == 'n') throw strformat_error("strformat: %n is not supported");
        take().Format(out, spec);
    }
    return out;
}

} // namespace strformat_detail
