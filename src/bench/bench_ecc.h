// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_BENCH_BENCH_ECC_H
#define VESTRALON_BENCH_BENCH_ECC_H

// Starts the elliptic-curve signing context and holds a verification handle
// for the rest of the benchmark program. Every benchmark that signs or
// verifies calls it first; only the first call does anything.
void BenchECCStart();

#endif // VESTRALON_BENCH_BENCH_ECC_H
