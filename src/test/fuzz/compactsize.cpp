// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// CompactSizes from untrusted bytes: every accepted value is canonical, so
// writing it again gives exactly the bytes it was read from.

#include <util/serialize.h>
#include <util/streams.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDataStream ss(data, data + size, SERTYPE_NETWORK, 0);
    size_t consumed = 0;
    try {
        while (!ss.empty()) {
            const uint64_t n = ReadCompactSize(ss);
            assert(n <= MAX_SIZE);
            CDataStream out(SERTYPE_NETWORK, 0);
            WriteCompactSize(out, n);
            assert(out.size() == CompactSizeLength(n));
            assert(consumed + out.size() <= size);
            assert(std::memcmp(out.data(), data + consumed, out.size()) == 0);
            consumed += out.size();
        }
    } catch (const std::ios_base::failure&) {
    }
    return 0;
}
