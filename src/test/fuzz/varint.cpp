// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// VarInts from untrusted bytes, in both widths. Over-long encodings lose
// their high bits, so the check is that re-encoding reads back the same
// value, in exactly VarIntLength bytes.

#include <util/serialize.h>
#include <util/streams.h>

#include <cassert>
#include <cstddef>
#include <cstdint>

template <typename I>
static void Check(const uint8_t* data, size_t size)
{
    CDataStream ss(data, data + size, SERTYPE_DISK, 0);
    try {
        while (!ss.empty()) {
            I n = 0;
            ss >> VARINT(n);
            CDataStream out(SERTYPE_DISK, 0);
            out << VARINT(n);
            assert(out.size() == VarIntLength(n));
            assert(GetSerializeSize(VARINT(n), SERTYPE_DISK, 0) == out.size());
            I back = 0;
            out >> VARINT(back);
            assert(back == n && out.empty());
        }
    } catch (const std::ios_base::failure&) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check<uint64_t>(data, size);
    Check<uint32_t>(data, size);
    return 0;
}
