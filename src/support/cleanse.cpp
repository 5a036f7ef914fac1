// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <support/cleanse.h>

#include <openssl/crypto.h>

void memory_cleanse(void* ptr, size_t len)
{
    if (len == 0) return;
    OPENSSL_cleanse(ptr, len);
}
