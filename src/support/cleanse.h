// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_SUPPORT_CLEANSE_H
#define VESTRALON_SUPPORT_CLEANSE_H

#include <cstddef>

/** Overwrites len bytes at ptr with zeros, in a way the optimiser cannot drop
 * as a dead store (the zeroing runs inside OpenSSL's OPENSSL_cleanse). Use it
 * on secrets before their memory is freed or goes out of scope. A length of
 * 0 writes nothing; otherwise ptr must address the whole range. */
void memory_cleanse(void* ptr, size_t len);

#endif // VESTRALON_SUPPORT_CLEANSE_H
