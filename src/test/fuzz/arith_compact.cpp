// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The compact target encoding, 256-bit arithmetic identities and the hex
// parser of blobs (which reads text from RPC callers).

#include <consensus/arith_uint256.h>
#include <crypto/common.h>
#include <util/uint256.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

arith_uint256 Read256(const uint8_t* p)
{
    uint256 blob;
    std::memcpy(blob.begin(), p, 32);
    return UintToArith256(blob);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 4) {
        const uint32_t compact = ReadLE32(data);
        bool negative = false, overflow = false;
        arith_uint256 v;
        v.SetCompact(compact, &negative, &overflow);
        if (!overflow) {
            // Re-encoding keeps the value and the sign.
            const uint32_t again = v.GetCompact(negative);
            bool negative2 = false, overflow2 = false;
            arith_uint256 w;
            w.SetCompact(again, &negative2, &overflow2);
            assert(w == v);
            assert(!overflow2);
            assert(negative2 == (negative && v != 0));
            assert((again & 0x00800000) == 0 || negative);
        }
    }

    if (size >= 64) {
        const arith_uint256 a = Read256(data), b = Read256(data + 32);
        assert(a + b - b == a);
        assert(a - b + b == a);
        assert(a + (-a) == 0);
        assert(~a + a + 1 == 0);
        assert(a * b == b * a);
        assert((a ^ b) == ((a | b) - (a & b)));
        if (b != 0) {
            const arith_uint256 q = a / b;
            const arith_uint256 rem = a - q * b;
            assert(rem < b);
            assert(q <= a);
        }
        const unsigned shift = size > 64 ? data[64] : 0;
        assert(((a << shift) >> shift) == (a & (~arith_uint256(0) >> shift)));
        assert(a.bits() <= 256 && (a == 0) == (a.bits() == 0));
        assert(arith_uint256(a.GetHex()) == a);
        assert(UintToArith256(ArithToUint256(a)) == a);
    }

    // Arbitrary text: never fails, and the parsed value prints back to
    // itself.
    const std::string text(reinterpret_cast<const char*>(data), size);
    uint256 h;
    h.SetHex(text);
    assert(uint256S(h.GetHex()) == h);
    uint160 k;
    k.SetHex(text.c_str());
    uint160 k2;
    k2.SetHex(k.GetHex());
    assert(k2 == k);
    return 0;
}
