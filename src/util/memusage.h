// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_MEMUSAGE_H
#define VESTRALON_MEMUSAGE_H

// Estimates of the heap memory that containers hold, for the memory budgets
// of the coins cache and the memory pool. They model a 64-bit allocator:
// every block carries 16 bytes of bookkeeping and sizes round up to 16.

#include <util/prevector.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace memusage {

/** The heap cost of one block of n bytes: 0 for 0, else ((n + 31) / 16) * 16. */
static inline size_t MallocUsage(size_t n)
{
    if (n == 0) return 0;
    return ((n + 31) >> 4) << 4;
}

/** The heap block of a vector: its capacity, not its size. */
template <typename X>
static inline size_t DynamicUsage(const std::vector<X>& v)
{
    return MallocUsage(v.capacity() * sizeof(X));
}

/** A small-buffer vector holds nothing on the heap while its elements fit in
 * the inline area (N elements); beyond that its capacity counts. */
template <unsigned int N, typename X, typename S, typename D>
static inline size_t DynamicUsage(const prevector<N, X, S, D>& v)
{
    return v.size() > N ? MallocUsage(v.capacity() * sizeof(X)) : 0;
}

} // namespace memusage

#endif // VESTRALON_MEMUSAGE_H
