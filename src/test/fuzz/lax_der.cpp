// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The lax signature parser takes signatures straight from transactions.
// Whatever it accepts must re-encode to strict DER that it parses to the
// same value, it must agree with the library's strict parser wherever that
// one accepts an in-range signature, and verification must never crash.

#include <key/key.h>
#include <key/pubkey.h>
#include <util/hash.h>

#include <secp256k1.h>

#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool HasZeroHalf(const unsigned char compact[64])
{
    static const unsigned char zero[32] = {0};
    return std::memcmp(compact, zero, 32) == 0 || std::memcmp(compact + 32, zero, 32) == 0;
}

struct Setup {
    ECCVerifyHandle handle;
    CPubKey pubkey;
    Setup()
    {
        ECC_Start();
        CKey key;
        std::vector<unsigned char> secret(32, 0x5c);
        key.Set(secret.begin(), secret.end(), true);
        pubkey = key.GetPubKey();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const secp256k1_context* ctx = secp256k1_context_static;

    secp256k1_ecdsa_signature sig;
    int ok = ecdsa_signature_parse_der_lax(ctx, &sig, data, size);
    unsigned char lax[64];
    secp256k1_ecdsa_signature_serialize_compact(ctx, lax, &sig);
    if (!ok) {
        // A failed parse leaves the all-zero signature behind.
        static const unsigned char zero[64] = {0};
        assert(std::memcmp(lax, zero, 64) == 0);
    } else {
        unsigned char der[72];
        size_t derlen = sizeof(der);
        int ser = secp256k1_ecdsa_signature_serialize_der(ctx, der, &derlen, &sig);
        assert(ser);
        secp256k1_ecdsa_signature again;
        assert(ecdsa_signature_parse_der_lax(ctx, &again, der, derlen));
        unsigned char back[64];
        secp256k1_ecdsa_signature_serialize_compact(ctx, back, &again);
        assert(std::memcmp(lax, back, 64) == 0);
    }

    secp256k1_ecdsa_signature strict;
    if (secp256k1_ecdsa_signature_parse_der(ctx, &strict, data, size)) {
        unsigned char s[64];
        secp256k1_ecdsa_signature_serialize_compact(ctx, s, &strict);
        // The strict parser zeroes out-of-range (and negative) halves one at
        // a time; compare only signatures it took in full.
        if (!HasZeroHalf(s)) {
            assert(ok);
            assert(std::memcmp(s, lax, 64) == 0);
        }
    }

    std::vector<unsigned char> vch(data, data + size);
    uint256 hash = Hash(data, data + size);
    bool low = CPubKey::CheckLowS(vch);
    assert(!low || ok);
    (void)setup.pubkey.Verify(hash, vch);
    return 0;
}
