// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/strformat.h>

#include <cstdio>
#include <cstring>

namespace strformat_detail {

namespace {

// Rebuilds a printf conversion from the parsed spec, leaving out a width or precision that is
// negative (not given). Flags "0", width 8, length "ll" and conversion 'x' give "%08llx".
std::string CFormat(const Spec& fs, const char* length, char conv)
{
    std::string f = "%" + fs.flags;
    if (fs.width >= 0) f += std::to_string(fs.width);
    if (fs.precision >= 0) f += "." + std::to_string(fs.precision);
    f += length;
    f += conv;
    return f;
}

// The type T must match the length and conversion in `cfmt`, because snprintf takes the value as a
// variadic argument and cannot check it.
template <typename T>
void Append(std::string& out, const std::string& cfmt, T value)
{
    char buf[128];
    int n = std::snprintf(buf, sizeof(buf), cfmt.c_str(), value);
    if (n < 0) return;
    // snprintf returns the full length even when it cuts the output, so a result of 128 or more
    // means the text plus its NUL did not fit and a second pass with an exact buffer is needed.
    if (static_cast<size_t>(n) < sizeof(buf)) {
        out.append(buf, n);
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&big[0], big.size(), cfmt.c_str(), value);
    out.append(big.data(), n);
}

} // namespace

void FormatInteger(std::string& out, const Spec& fs, bool negative, unsigned long long magnitude)
{
    if (!negative) {
        if (magnitude <= static_cast<unsigned long long>(INT64_MAX)) {
            Append(out, CFormat(fs, "ll", 'd'), static_cast<long long>(magnitude));
        } else {
            // Beyond the signed range: print as unsigned, keeping sign flags.
            // The sign goes right before the digits (or before the zeros of
            // zero padding), so the padding is laid out here.
            std::string prefix;
            if (fs.flags.find('+') != std::string::npos) prefix = "+";
            else if (fs.flags.find(' ') != std::string::npos) prefix = " ";
            Spec s = fs;
            s.flags.clear();
            // Width and flags are dropped so that only bare digits come back; the precision stays
            // and can still add leading zeros.
            s.width = -1;
            std::string digits;
            Append(digits, CFormat(s, "ll", 'u'), magnitude);
            const size_t body = prefix.size() + digits.size();
            // For 9223372036854775808 with "%+25d" the body is 20 characters and the pad 5. The
            // spaces go before the sign, but with the '0' flag the zeros go between sign and
            // digits.
            const size_t pad = fs.width > 0 && static_cast<size_t>(fs.width) > body ? fs.width - body : 0;
            const bool left = fs.flags.find('-') != std::string::npos;
            // As in printf, '-' or an explicit precision switches zero padding off.
            const bool zeros = !left && fs.precision < 0 && fs.flags.find('0') != std::string::npos;
            if (!left && !zeros) out.append(pad, ' ');
            out += prefix;
            if (zeros) out.append(pad, '0');
            out += digits;
            if (left) out.append(pad, ' ');
        }
    } else {
        if (magnitude <= static_cast<unsigned long long>(INT64_MAX) + 1ULL) {
            // The magnitude 2^63 has no positive long long counterpart to negate, so INT64_MIN is
            // picked directly.
            const long long v = magnitude == static_cast<unsigned long long>(INT64_MAX) + 1ULL
                                    ? INT64_MIN
                                    : -static_cast<long long>(magnitude);
            Append(out, CFormat(fs, "ll", 'd'), v);
        }
    }
}

void FormatUnsigned(std::string& out, const Spec& fs, unsigned long long value)
{
    char conv = fs.conv;
    // A bool printed with %d arrives here with conversion 'd', which becomes 'u' to match the
    // unsigned argument.
    if (conv != 'x' && conv != 'X' && conv != 'o' && conv != 'u') conv = 'u';
    Append(out, CFormat(fs, "ll", conv), value);
}

void FormatFloat(std::string& out, const Spec& fs, double value)
{
    char conv = fs.conv;
    if (std::strchr("fFeEgGaA", conv) == nullptr) conv = 'f';
    Append(out, CFormat(fs, "", conv), value);
}

void FormatText(std::string& out, const Spec& fs, const char* data, size_t size)
{
    // The precision cuts before the width pads: "abcdef" under "%5.3s" becomes two spaces and
    // "abc".
    if (fs.precision >= 0 && static_cast<size_t>(fs.precision) < size) size = fs.precision;
    const size_t width = fs.width > 0 ? static_cast<size_t>(fs.width) : 0;
    const bool left = fs.flags.find('-') != std::string::npos;
    const size_t pad = width > size ? width - size : 0;
    if (!left) out.append(pad, ' ');
    out.append(data, size);
    if (left) out.append(pad, ' ');
}

// Copies literal runs and hands each conversion to the next argument. Arguments are used up
// strictly left to right: a '*' width first, then a '*' precision, then the value itself.
std::string FormatList(const char* fmt, const Arg* args, size_t count)
{
    std::string out;
    size_t next = 0;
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
        Spec fs;
        while (*p && std::strchr("-+ #0", *p)) fs.flags += *p++;
        if (*p == '*') {
            int w = take().ToInt();
            // A negative '*' width means left-justify: -5 acts as flag '-' with width 5.
            if (w < 0) {
                fs.flags += '-';
                w = -w;
            }
            fs.width = w;
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            fs.width = 0;
            while (*p >= '0' && *p <= '9') fs.width = fs.width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            // A '.' without digits means precision 0, not an absent one.
            fs.precision = 0;
            if (*p == '*') {
                fs.precision = take().ToInt();
                // A negative '*' precision counts as not given.
                if (fs.precision < 0) fs.precision = -1;
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') fs.precision = fs.precision * 10 + (*p++ - '0');
            }
        }
        while (*p && std::strchr("hlLqjzt", *p)) ++p;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') p += 3;
        if (*p == '\0') throw strformat_error(std::string("strformat: format ends inside a conversion: \"") + fmt + "\"");
        fs.conv = *p++;
        // Refused before an argument is taken, since printf's %n writes through a pointer instead
        // of printing.
        if (fs.conv == 'n') throw strformat_error("strformat: %n is not supported");
        take().Format(out, fs);
    }
    if (next != count) throw strformat_error(std::string("strformat: too many arguments for format \"") + fmt + "\"");
    return out;
}

} // namespace strformat_detail
