// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_BENCH_BENCH_COINS_H
#define VESTRALON_BENCH_BENCH_COINS_H

#include <node/coins.h>
#include <util/uint256.h>

#include <cstdint>

// Sample data of the coins benchmarks: distinct, well-spread transaction ids
// and a typical record (two pay-to-key-hash outputs) for each number.
uint256 BenchTxid(uint64_t n);
CCoins BenchCoinsRecord(uint64_t n);

#endif // VESTRALON_BENCH_BENCH_COINS_H
