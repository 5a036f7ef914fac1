// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Each hasher against OpenSSL's EVP implementation of the same algorithm,
// with the input fed in pieces whose sizes come from the input itself, and
// the keyed hashes against their own one-shot forms.

#include <crypto/common.h>
#include <crypto/hmac_sha256.h>
#include <crypto/hmac_sha512.h>
#include <crypto/ripemd160.h>
#include <crypto/sha1.h>
#include <crypto/sha256.h>
#include <crypto/sha512.h>
#include <util/hash.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

/** Feeds data to h in pieces: piece i has length 1 + (seed byte i % 8) * 37 % 131. */
template <typename H>
void WriteInPieces(H& h, const uint8_t* data, size_t size, const uint8_t* seed, size_t seedlen)
{
    size_t pos = 0, i = 0;
    while (pos < size) {
        size_t n = seedlen ? 1 + (seed[i++ % seedlen] * 37u) % 131u : size;
        if (n > size - pos) n = size - pos;
        h.Write(data + pos, n);
        pos += n;
    }
}

template <typename H>
void Check(const char* evp_name, const uint8_t* data, size_t size, const uint8_t* seed, size_t seedlen)
{
    H h;
    WriteInPieces(h, data, size, seed, seedlen);
    unsigned char ours[H::OUTPUT_SIZE];
    h.Finalize(ours);

    EVP_MD* md = EVP_MD_fetch(nullptr, evp_name, nullptr);
    if (md == nullptr) return; // not offered by this OpenSSL build
    unsigned char ref[EVP_MAX_MD_SIZE];
    unsigned int reflen = 0;
    const int ok = EVP_Digest(data, size, ref, &reflen, md, nullptr);
    EVP_MD_free(md);
    assert(ok == 1 && reflen == H::OUTPUT_SIZE);
    assert(std::memcmp(ours, ref, reflen) == 0);
}

template <typename M>
void CheckHmac(const EVP_MD* md, const uint8_t* key, size_t keylen, const uint8_t* data, size_t size, const uint8_t* seed, size_t seedlen)
{
    M m(key, keylen);
    WriteInPieces(m, data, size, seed, seedlen);
    unsigned char ours[M::OUTPUT_SIZE];
    m.Finalize(ours);
    unsigned char ref[EVP_MAX_MD_SIZE];
    unsigned int reflen = 0;
    static const unsigned char empty_key[1] = {0};
    const unsigned char* out = HMAC(md, keylen ? key : empty_key, (int)keylen, data, size, ref, &reflen);
    assert(out != nullptr && reflen == M::OUTPUT_SIZE);
    assert(std::memcmp(ours, ref, reflen) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first bytes (up to 8) shape the pieces; the rest is the message.
    const size_t seedlen = size < 8 ? size : 8;
    const uint8_t* seed = data;
    const uint8_t* msg = data + seedlen;
    const size_t msglen = size - seedlen;

    Check<CSHA1>("SHA1", msg, msglen, seed, seedlen);
    Check<CSHA256>("SHA256", msg, msglen, seed, seedlen);
    Check<CSHA512>("SHA512", msg, msglen, seed, seedlen);
    Check<CRIPEMD160>("RIPEMD160", msg, msglen, seed, seedlen);

    // HMAC keys of 0 to 255 bytes taken from the front of the message.
    const size_t keylen = seedlen ? std::min<size_t>(seed[0], msglen) : 0;
    CheckHmac<CHMAC_SHA256>(EVP_sha256(), msg, keylen, msg + keylen, msglen - keylen, seed, seedlen);
    CheckHmac<CHMAC_SHA512>(EVP_sha512(), msg, keylen, msg + keylen, msglen - keylen, seed, seedlen);

    // Double hashers against their definitions.
    {
        CDoubleSHA256 d;
        WriteInPieces(d, msg, msglen, seed, seedlen);
        uint256 ours;
        d.Finalize(ours.begin());
        unsigned char once[32];
        CSHA256().Write(msg, msglen).Finalize(once);
        uint256 twice;
        CSHA256().Write(once, 32).Finalize(twice.begin());
        assert(ours == twice);
        assert(Hash(msg, msg + msglen) == ours);
        uint160 h160;
        CRIPEMD160().Write(once, 32).Finalize(h160.begin());
        assert(Hash160(msg, msg + msglen) == h160);
    }

    // SipHash: pieces versus one write; the 32-byte fast path.
    {
        const uint64_t k0 = seedlen >= 8 ? ReadLE64(seed) : 0, k1 = ~k0;
        CSipHasher a(k0, k1);
        WriteInPieces(a, msg, msglen, seed, seedlen);
        assert(a.Finalize() == CSipHasher(k0, k1).Write(msg, msglen).Finalize());
        if (msglen >= 32) {
            uint256 v;
            std::memcpy(v.begin(), msg, 32);
            assert(SipHashUint256(k0, k1, v) == CSipHasher(k0, k1).Write(msg, 32).Finalize());
        }
    }

    MurmurHash3(seedlen >= 4 ? ReadLE32(seed) : 0, std::vector<unsigned char>(msg, msg + msglen));
    return 0;
}
