// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CRYPTO_SHA256_H
#define VESTRALON_CRYPTO_SHA256_H

#include <cstddef>
#include <cstdint>

/** Incremental SHA-256 (FIPS 180-4). A plain value: copy it to fork a hash
 * of a common prefix. After Finalize the padding stays in the state, so call
 * Reset before hashing anything else with the same object. */
class CSHA256
{
private:
    uint32_t s[8];
    unsigned char buf[64];
    uint64_t bytes;

public:
    static const size_t OUTPUT_SIZE = 32;

    CSHA256();
    /** Appends len bytes; whole 64-byte blocks are hashed straight from data. */
    CSHA256& Write(const unsigned char* data, size_t len);
    /** Writes the 32-byte digest (state words big-endian) to hash. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]);
    CSHA256& Reset();
};

#endif // VESTRALON_CRYPTO_SHA256_H
