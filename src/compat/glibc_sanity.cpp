// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/sanity.h>

#include <cstdint>
#include <cstring>

void* memcpy_int(void* dest, const void* src, size_t len)
{
    return std::memcpy(dest, src, len);
}

namespace {

bool sanity_test_memcpy()
{
    // volatile keeps the compiler from proving the copy and removing it.
    static const unsigned int T = 1025;
    unsigned int memcpy_test[T];
    volatile unsigned int memcpy_verify[T] = {};
    for (unsigned int i = 0; i != T; ++i) memcpy_test[i] = i;
    memcpy_int(const_cast<unsigned int*>(memcpy_verify), memcpy_test, sizeof(memcpy_test));
    for (unsigned int i = 0; i != T; ++i) {
        if (memcpy_verify[i] != i) return false;
    }
    return true;
}

} // namespace

bool glibc_sanity_test()
{
    return sanity_test_memcpy();
}
