// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Base-58 text arrives from users, RPC and payment URIs. Decoding must
// answer without crashing; what decodes must encode back to the same text
// without its surrounding white space, and the check form must agree.

#include <common/base58.h>

#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

class Data : public CBase58Data
{
public:
    size_t Size() const { return vchVersion.size() + vchData.size(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<unsigned char> decoded;
    bool ok = DecodeBase58(text, decoded);
    if (text.find('\0') == std::string::npos) {
        std::vector<unsigned char> again;
        assert(DecodeBase58(text.c_str(), again) == ok);
        if (ok) assert(again == decoded);
    } else {
        assert(!ok);
    }
    if (ok) {
        size_t b = 0, e = text.size();
        while (b < e && IsAsciiSpace(text[b])) b++;
        while (e > b && IsAsciiSpace(text[e - 1])) e--;
        assert(EncodeBase58(decoded) == text.substr(b, e - b));
    }

    Data d;
    bool checked = d.SetString(text);
    if (checked) {
        assert(ok && decoded.size() >= 5);
        assert(d.Size() + 4 == decoded.size());
        std::vector<unsigned char> body(decoded.begin(), decoded.end() - 4);
        assert(EncodeBase58Check(body) == d.ToString());
    } else {
        assert(d.Size() == 0);
    }
    return 0;
}
