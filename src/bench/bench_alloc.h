// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_BENCH_BENCH_ALLOC_H
#define VESTRALON_BENCH_BENCH_ALLOC_H

#include <cstdint>

// The benchmark program replaces the global operator new (bench_alloc.cpp)
// and counts every allocation, so a benchmark can show that a path
// allocates nothing: read the count before and after.
uint64_t BenchAllocationCount();

#endif // VESTRALON_BENCH_BENCH_ALLOC_H
