// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/strencodings.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<unsigned char> bytes = ParseHex(text);
    // At most one byte per two characters of the C text.
    if (bytes.size() * 2 > size) std::abort();
    if (IsHex(text)) {
        // Clean hex decodes completely and encodes back to its lower-case form.
        std::string lower = text;
        for (char& c : lower) {
            if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        }
        if (HexStr(bytes) != lower) std::abort();
    }
    if (ParseHex(HexStr(bytes, true)) != bytes) std::abort();
    return 0;
}
