// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COMPAT_SANITY_H
#define VESTRALON_COMPAT_SANITY_H

// Start-up self-tests of the runtime libraries, run once before the node
// starts. Each returns false when the library it checks misbehaves; start-up
// then refuses to run.

#include <cstddef>

// True when the C library copies memory correctly.
bool glibc_sanity_test();

// True when the C++ library's character conversion, list handling and
// out-of-range reporting work (the last is sanity_test_range_fmt).
bool glibcxx_sanity_test();

// True when a bounds-checked access past the end of an empty string raises
// std::out_of_range (and no other exception).
bool sanity_test_range_fmt();

// A plain memory copy kept out of line, so that the self-test exercises the
// library's memcpy rather than code the compiler folded away.
void* memcpy_int(void* dest, const void* src, size_t len);

#endif // VESTRALON_COMPAT_SANITY_H
