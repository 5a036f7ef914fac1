// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <script/sigcache.h>

#include <crypto/common.h>
#include <crypto/sha256.h>
#include <key/pubkey.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/random.h>

#include <mutex>

// Lets script checking skip signature checks that already succeeded. A triple is hashed with the
// salt and looked up under a shared lock; a miss runs the base class check, and a storing checker
// then inserts the fingerprint under the exclusive lock. All checkers share the instance from
// GetSignatureCache, which holds nothing until InitSignatureCache sizes it.
uint32_t SignatureCacheHasher::operator()(const uint256& key, int i) const
{
    return ReadLE32(key.begin() + 4 * i);
}

CSignatureCache::CSignatureCache()
{
    GetRandBytes(nonce.begin(), 32);
}

uint256 CSignatureCache::ComputeEntry(const uint256& hash, const std::vector<unsigned char>& vchSig,
                                      const CPubKey& pubkey) const
{
    uint256 entry;
    CSHA256 hasher;
    // Salt and digest fill exactly one 64-byte SHA-256 block; the variable-length parts follow.
    hasher.Write(nonce.begin(), 32).Write(hash.begin(), 32);
    if (pubkey.size()) hasher.Write(pubkey.begin(), pubkey.size());
    if (!vchSig.empty()) hasher.Write(vchSig.data(), vchSig.size());
    hasher.Finalize(entry.begin());
    return entry;
}

bool CSignatureCache::Get(const uint256& entry, bool erase) const
{
    std::shared_lock<std::shared_mutex> lock(cs_sigcache);
    return setValid.contains(entry, erase);
}

void CSignatureCache::Set(const uint256& entry)
{
    // Exclusive, because an insert moves elements between slots while a lookup may be comparing
    // them.
    std::unique_lock<std::shared_mutex> lock(cs_sigcache);
    setValid.insert(entry);
}

uint32_t CSignatureCache::setup_bytes(uint64_t bytes)
{
    std::unique_lock<std::shared_mutex> lock(cs_sigcache);
    return setValid.setup_bytes(bytes);
}

CSignatureCache& GetSignatureCache()
{
    // Built on first use, so the salt is drawn after the random generator
    // is ready whatever the order of static initialisation.
    static CSignatureCache signatureCache;
    return signatureCache;
}

int64_t GetSignatureCacheSizeMiB()
{
    int64_t m = GetArg("-maxsigcachesize", DEFAULT_MAX_SIG_CACHE_SIZE);
    // A negative value would turn huge in the unsigned conversion made by InitSignatureCache.
    if (m < 0) m = 0;
    if (m > MAX_MAX_SIG_CACHE_SIZE) m = MAX_MAX_SIG_CACHE_SIZE;
    return m;
}

uint32_t InitSignatureCache()
{
    const int64_t m = GetSignatureCacheSizeMiB();
    // Widened before the shift, as 16384 MiB is 2^34 bytes. Zero still yields a table of two
    // slots.
    const uint64_t nMaxCacheSize = uint64_t(m) << 20;
    const uint32_t nElems = GetSignatureCache().setup_bytes(nMaxCacheSize);
    // Slots round down to a power of two: 100 MiB would hold 3276800 entries, gets 2097152 and
    // logs 64 MiB.
    LogPrintf("Using %zu MiB out of %zu requested for signature cache, able to store %zu elements\n",
              size_t((uint64_t(nElems) * sizeof(uint256)) >> 20), size_t(m), size_t(nElems));
    return nElems;
}

bool CachingTransactionSignatureChecker::VerifySignature(const std::vector<unsigned char>& vchSig,
                                                         const CPubKey& pubkey, const uint256& sighash) const
{
    CSignatureCache& cache = GetSignatureCache();
    const uint256 entry = cache.ComputeEntry(sighash, vchSig, pubkey);
    if (cache.Get(entry, !store)) return true;
    // Verified with no lock held; failures are not remembered, so a bad
    // signature costs its full check every time.
    if (!TransactionSignatureChecker::VerifySignature(vchSig, pubkey, sighash)) return false;
    // Another thread may have added the same entry since the miss; insert then just renews its
    // generation.
    if (store) cache.Set(entry);
    return true;
}
