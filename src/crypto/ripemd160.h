// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CRYPTO_RIPEMD160_H
#define VESTRALON_CRYPTO_RIPEMD160_H

#include <cstddef>
#include <cstdint>

/** Incremental RIPEMD-160. A plain value; after Finalize call Reset before
 * hashing anything else with the same object. */
class CRIPEMD160
{
private:
    uint32_t s[5];
    unsigned char buf[64];
    uint64_t bytes;

public:
    static const size_t OUTPUT_SIZE = 20;

    CRIPEMD160();
    /** Appends len bytes; whole 64-byte blocks are hashed straight from data. */
    CRIPEMD160& Write(const unsigned char* data, size_t len);
    /** Writes the 20-byte digest (state words little-endian) to hash. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]);
    CRIPEMD160& Reset();
};

#endif // VESTRALON_CRYPTO_RIPEMD160_H
