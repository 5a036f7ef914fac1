// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/strencodings.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The decoder reads a C text: give it a NUL-terminated copy.
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool invalid = false;
    const std::vector<unsigned char> bytes = DecodeBase32(text.c_str(), &invalid);
    if (DecodeBase32(text.c_str()) != bytes) std::abort();
    if (!invalid) {
        // A well-formed text starts with what the encoder writes, in either case.
        const std::string encoded = EncodeBase32(bytes.data(), bytes.size());
        if (text.size() < encoded.size()) std::abort();
        for (size_t i = 0; i < encoded.size(); ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != encoded[i]) std::abort();
        }
    }
    bool again = true;
    if (DecodeBase32(EncodeBase32(text).c_str(), &again) != std::vector<unsigned char>(text.begin(), text.end()) || again) {
        std::abort();
    }
    return 0;
}
