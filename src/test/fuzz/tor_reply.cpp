// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The Tor control port's reply texts: a line split at its first space and
// the KEY=VALUE pairs of its rest.

#include <net/torcontrol.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::pair<std::string, std::string> split = SplitTorReplyLine(text);
    if (split.first.find(' ') != std::string::npos) std::abort();
    if (split.first.size() < text.size() && split.first + " " + split.second != text) std::abort();
    if (split.first.size() == text.size() && (split.first != text || !split.second.empty())) std::abort();

    const std::map<std::string, std::string> mapping = ParseTorReplyMapping(split.second);
    if (split.second.find('=') == std::string::npos && !mapping.empty()) std::abort();
    for (const auto& kv : mapping) {
        // Keys end at the first "="; every key and value comes from the text.
        if (kv.first.find('=') != std::string::npos) std::abort();
        if (split.second.find(kv.first) == std::string::npos || split.second.find(kv.second) == std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
