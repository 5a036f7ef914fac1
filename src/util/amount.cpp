// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/amount.h>

#include <util/strformat.h>

#include <cassert>
#include <limits>

const std::string CURRENCY_UNIT = "VT";

namespace {

// a * b / 1000 truncated toward zero. The product is formed in 128 bits:
// a user-set rate times a block-sized byte count can exceed 64 bits, where
// signed overflow would be undefined. A quotient beyond the 64-bit range
// saturates; within it the result is the plain 64-bit one.
CAmount MulDiv(CAmount a, int64_t b, int64_t div)
{
    const __int128 q = static_cast<__int128>(a) * b / div;
    if (q > std::numeric_limits<CAmount>::max()) return std::numeric_limits<CAmount>::max();
    if (q < std::numeric_limits<CAmount>::min()) return std::numeric_limits<CAmount>::min();
    return static_cast<CAmount>(q);
}

} // namespace

CFeeRate::CFeeRate(const CAmount& nFeePaid, uint64_t nBytes_)
{
    assert(nBytes_ <= uint64_t(std::numeric_limits<int64_t>::max()));
    const int64_t nSize = int64_t(nBytes_);
    nDornielsPerK = nSize > 0 ? MulDiv(nFeePaid, 1000, nSize) : 0;
}

CAmount CFeeRate::GetFee(uint64_t nBytes_) const
{
    assert(nBytes_ <= uint64_t(std::numeric_limits<int64_t>::max()));
    const int64_t nSize = int64_t(nBytes_);
    CAmount nFee = MulDiv(nDornielsPerK, nSize, 1000);
    if (nFee == 0 && nSize != 0) {
        if (nDornielsPerK > 0) nFee = CAmount(1);
        if (nDornielsPerK < 0) nFee = CAmount(-1);
    }
    return nFee;
}

std::string CFeeRate::ToString() const
{
    // A negative rate is written as '-' and its magnitude; splitting it with
    // signed division would put a sign on both halves ("-1.-50000000").
    const bool negative = nDornielsPerK < 0;
    const uint64_t magnitude = negative ? 0 - uint64_t(nDornielsPerK) : uint64_t(nDornielsPerK);
    return strprintf("%s%d.%08d %s/kB", negative ? "-" : "", magnitude / uint64_t(DORNIELS_PER_COIN),
                     magnitude % uint64_t(DORNIELS_PER_COIN), CURRENCY_UNIT);
}
