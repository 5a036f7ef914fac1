// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CRYPTO_HMAC_SHA512_H
#define VESTRALON_CRYPTO_HMAC_SHA512_H

#include <crypto/sha512.h>

#include <cstddef>
#include <cstdint>

/** HMAC-SHA512 (RFC 2104). Keyed at construction; Finalize consumes the
 * object, so a new MAC needs a new object. */
class CHMAC_SHA512
{
private:
    CSHA512 outer;
    CSHA512 inner;

public:
    static const size_t OUTPUT_SIZE = 64;

    /** A key longer than the 128-byte block is replaced by its digest first. */
    CHMAC_SHA512(const unsigned char* key, size_t keylen);
    CHMAC_SHA512& Write(const unsigned char* data, size_t len)
    {
        inner.Write(data, len);
        return *this;
    }
    /** Writes the 64-byte MAC to hash. */
    void Finalize(unsigned char hash[OUTPUT_SIZE]);
};

#endif // VESTRALON_CRYPTO_HMAC_SHA512_H
