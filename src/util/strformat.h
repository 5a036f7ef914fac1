// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UTIL_STRFORMAT_H
#define VESTRALON_UTIL_STRFORMAT_H

// Type-safe printf-style formatting.
//
// strprintf("%s has %d inputs, %08x", name, n, bits) formats like printf, but
// every argument carries its own type, so a conversion never reads the wrong
// width: "%s" prints any streamable value, the integer conversions
// (%d %i %u %x %X %o %c) print any integer in its own type (a signed value
// keeps its sign under %u; under %x/%o it shows the bits of its own width),
// the floating conversions (%f %e %g and upper-case forms) print any
// arithmetic value. Flags, width and
// precision behave as in printf, including '*' taken from an int argument.
// Length modifiers (h l ll z j t L q I64) are accepted and ignored.
//
// A format that needs more arguments than given, or leaves arguments over,
// throws strformat_error (a std::runtime_error): formats are fixed texts of
// the program, so either is a programming error.

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>

class strformat_error : public std::runtime_error
{
public:
    explicit strformat_error(const std::string& what) : std::runtime_error(what) {}
};

namespace strformat_detail {

struct Spec {
    std::string flags;  // any of "-+ #0"
    int width = -1;
    int precision = -1;
    char conv = 's';
};

void FormatInteger(std::string& out, const Spec& fs, bool negative, unsigned long long magnitude);
void FormatUnsigned(std::string& out, const Spec& fs, unsigned long long value);
void FormatFloat(std::string& out, const Spec& fs, double value);
void FormatText(std::string& out, const Spec& fs, const char* data, size_t size);

class Arg
{
public:
    template <typename T>
    explicit Arg(const T& value) : m_value(&value), m_format(&FormatValue<T>), m_to_int(&ToInt<T>) {}

    void Format(std::string& out, const Spec& fs) const { m_format(out, fs, m_value); }
    int ToInt() const { return m_to_int(m_value); }

private:
    template <typename T>
    static void FormatValue(std::string& out, const Spec& fs, const void* p)
    {
        const T& v = *static_cast<const T*>(p);
        const char c = fs.conv;
        const bool integral_conv = c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o' || c == 'c';
        const bool float_conv = c == 'f' || c == 'F' || c == 'e' || c == 'E' || c == 'g' || c == 'G' || c == 'a' || c == 'A';
        if constexpr (std::is_same_v<T, bool>) {
            if (integral_conv || float_conv) {
                FormatUnsigned(out, fs, v ? 1 : 0);
            } else {
                FormatText(out, fs, v ? "1" : "0", 1);
            }
        } else if constexpr (std::is_integral_v<T>) {
            if (c == 'c' || ((c == 's' || c == 'v') && (std::is_same_v<T, char>))) {
                char ch = static_cast<char>(v);
                FormatText(out, fs, &ch, 1);
            } else if (float_conv) {
                FormatFloat(out, fs, static_cast<double>(v));
            } else if ((c == 's' || c == 'v') && fs.precision >= 0) {
                // As in printf, the precision of %s cuts the text.
                const std::string s = std::is_signed_v<T> ? std::to_string(static_cast<long long>(v))
                                                          : std::to_string(static_cast<unsigned long long>(v));
                FormatText(out, fs, s.data(), s.size());
            } else if (c == 'x' || c == 'X' || c == 'o' || (c == 'u' && !std::is_signed_v<T>)) {
                // Hexadecimal and octal show a signed value's bits in its own
                // width; decimal keeps the value (%u of -1 is "-1").
                FormatUnsigned(out, fs, static_cast<unsigned long long>(static_cast<std::make_unsigned_t<T>>(v)));
            } else if constexpr (std::is_signed_v<T>) {
                const bool neg = v < 0;
                const unsigned long long mag = neg ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(v))
                                                   : static_cast<unsigned long long>(v);
                FormatInteger(out, fs, neg, mag);
            } else {
                FormatInteger(out, fs, false, static_cast<unsigned long long>(v));
            }
        } else if constexpr (std::is_floating_point_v<T>) {
            if (float_conv) {
                FormatFloat(out, fs, static_cast<double>(v));
            } else if (integral_conv && !(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) {
                // Infinite, not a number, or beyond 64 bits: no integer
                // holds it, so it is shown in whole-number fixed point.
                Spec whole = fs;
                whole.conv = 'f';
                whole.precision = 0;
                FormatFloat(out, whole, static_cast<double>(v));
            } else if (integral_conv) {
                const long long i = static_cast<long long>(v);
                FormatInteger(out, fs, i < 0, i < 0 ? 0ULL - static_cast<unsigned long long>(i) : static_cast<unsigned long long>(i));
            } else {
                std::ostringstream ss;
                ss.precision(fs.precision >= 0 ? fs.precision : 6);
                ss << v;
                const std::string s = ss.str();
                Spec text = fs;
                text.precision = -1;
                FormatText(out, text, s.data(), s.size());
            }
        } else if constexpr (std::is_convertible_v<const T&, const char*>) {
            const char* s = v;
            if (s == nullptr) s = "(null)";
            FormatText(out, fs, s, std::char_traits<char>::length(s));
        } else if constexpr (std::is_same_v<T, std::string>) {
            FormatText(out, fs, v.data(), v.size());
        } else {
            std::ostringstream ss;
            ss << v;
            const std::string s = ss.str();
            FormatText(out, fs, s.data(), s.size());
        }
    }

    template <typename T>
    static int ToInt(const void* p)
    {
        if constexpr (std::is_arithmetic_v<T>) {
            return static_cast<int>(*static_cast<const T*>(p));
        } else {
            throw strformat_error("strformat: '*' needs an integer argument");
        }
    }

    const void* m_value;
    void (*m_format)(std::string&, const Spec&, const void*);
    int (*m_to_int)(const void*);
};

std::string FormatList(const char* fmt, const Arg* args, size_t count);

} // namespace strformat_detail

template <typename... Args>
std::string strprintf(const char* fmt, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        return strformat_detail::FormatList(fmt, nullptr, 0);
    } else {
        const strformat_detail::Arg list[] = {strformat_detail::Arg(args)...};
        return strformat_detail::FormatList(fmt, list, sizeof...(Args));
    }
}

template <typename... Args>
std::string strprintf(const std::string& fmt, const Args&... args)
{
    return strprintf(fmt.c_str(), args...);
}

#endif // VESTRALON_UTIL_STRFORMAT_H
