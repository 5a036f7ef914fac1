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
    const std::vector<unsigned char> bytes = DecodeBase64(text.c_str(), &invalid);
    if (DecodeBase64(text.c_str()) != bytes) std::abort();
    if (!invalid) {
        // A well-formed text starts with exactly what the encoder writes.
        const std::string encoded = EncodeBase64(bytes.data(), bytes.size());
        if (text.compare(0, encoded.size(), encoded) != 0) std::abort();
    }
    // Any bytes survive a round trip.
    bool again = true;
    if (DecodeBase64(EncodeBase64(text).c_str(), &again) != std::vector<unsigned char>(text.begin(), text.end()) || again) {
        std::abort();
    }
    return 0;
}
