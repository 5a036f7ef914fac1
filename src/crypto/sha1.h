// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CRYPTO_SHA1_H
#define VESTRALON_CRYPTO_SHA1_H

#include <cstddef>
#include <cstdint>

/** Incremental SHA-1 (FIPS 180-4), kept for the script hashing opcode. A
 * plain value; after Finalize call Reset before hashing anything else. */
class CSHA1
{
private:
    uint32_t s[5];
    unsigned char buf[64];
    uint64_t bytes;

public:
    static const size_t OUTPUT_SIZE = 20;

    CSHA1();
    /** Appends len bytes; whole 64-byte blocks are hashed straight from data. */
    CSHA1& Write(const unsigned char* data, size_t len);
    /** Writes the 20-byte digest (state words big-endian) to hash. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]);
    CSHA1& Reset();
};

#endif // VESTRALON_CRYPTO_SHA1_H
