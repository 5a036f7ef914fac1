// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CRYPTO_SHA512_H
#define VESTRALON_CRYPTO_SHA512_H

#include <cstddef>
#include <cstdint>

/** Incremental SHA-512 (FIPS 180-4). A plain value; after Finalize call
 * Reset before hashing anything else with the same object. */
class CSHA512
{
private:
    uint64_t s[8];
    unsigned char buf[128];
    uint64_t bytes;

public:
    static const size_t OUTPUT_SIZE = 64;

    CSHA512();
    /** Appends len bytes; whole 128-byte blocks are hashed straight from data. */
    CSHA512& Write(const unsigned char* data, size_t len);
    /** Writes the 64-byte digest (state words big-endian) to hash. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]);
    CSHA512& Reset();
};

#endif // VESTRALON_CRYPTO_SHA512_H
