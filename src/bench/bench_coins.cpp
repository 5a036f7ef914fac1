// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <bench/bench_coins.h>

#include <cstring>

// Derives ids and coin records from the number alone, so they can be rebuilt at will. The
// multiplications scatter neighbouring numbers over the first 16 bytes; the plain n behind them
// keeps ids distinct.
uint256 BenchTxid(uint64_t n)
{
    uint256 h;
    const uint64_t a = n * 0x9E3779B97F4A7C15ULL, b = (n + 1) * 0xC2B2AE3D27D4EB4FULL;
    std::memcpy(h.begin(), &a, 8);
    std::memcpy(h.begin() + 8, &b, 8);
    std::memcpy(h.begin() + 16, &n, 8);
    return h;
}

CCoins BenchCoinsRecord(uint64_t n)
{
    CCoins c;
    // Heights wrap: record 500,000 is at height 0 again.
    c.nHeight = int(n % 500000);
    c.nVersion = 1;
    c.vout.resize(2);
    CScript s;
    s << OP_DUP << OP_HASH160 << std::vector<unsigned char>(20, (unsigned char)n) << OP_EQUALVERIFY << OP_CHECKSIG;
    c.vout[0] = CTxOut(CAmount(n * 1000), s);
    c.vout[1] = CTxOut(CAmount(n + 1), s);
    return c;
}
