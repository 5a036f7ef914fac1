// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_SCRIPT_SIGCACHE_H
#define VESTRALON_SCRIPT_SIGCACHE_H

// The signature cache: which (signature, public key, digest) triples were
// found valid, so that block connection can skip the elliptic-curve checks
// that memory-pool acceptance already made. It keeps only a salted 256-bit
// fingerprint of each triple, in a fixed-size cuckoo hash set with eight
// candidate slots per element and generational eviction. The salt is drawn
// from the random generator once per process, so fingerprints differ between
// runs and nodes (an attacker cannot aim collisions at a node), and the cache
// is never saved.

#include <script/interpreter.h>
#include <util/uint256.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <utility>
#include <vector>

class CPubKey;

/** Default of -maxsigcachesize, in MiB of slot memory. */
static const int64_t DEFAULT_MAX_SIG_CACHE_SIZE = 32;
/** Largest accepted -maxsigcachesize, in MiB; larger values count as this. */
static const int64_t MAX_MAX_SIG_CACHE_SIZE = 16384;

/** The i-th (0 to 7) hash of a fingerprint: its i-th little-endian 32-bit
 * word. Fingerprints are already salted SHA-256 output, so no further mixing
 * is needed. */
struct SignatureCacheHasher {
    uint32_t operator()(const uint256& key, int i) const;
};

/**
 * A fixed-size set of elements of the cuckoo kind. Each element has eight
 * candidate slots (its eight hashes masked to the table); lookups touch at
 * most those eight slots. Slots carry a collection flag (set: empty or
 * discardable, may be overwritten) and an epoch flag (set: the element
 * belongs to the newest generation). Once the newest generation holds about
 * 45 per cent of the slots, the previous generation becomes discardable.
 * An insert may evict an older element or drop the new one: membership is a
 * hint, never a promise.
 *
 * Thread safety: contains() may run concurrently with other contains() calls
 * (its only write, marking a slot discardable, is an atomic bit operation);
 * insert() and setup() need exclusive access. The owner provides the
 * reader/writer lock.
 */
template <typename Element, typename Hash>
class CuckooCache
{
public:
    CuckooCache() = default;

    /** The number of slots a table for n elements gets: the largest power of
     * two not above n, at least 2 (at most 2^31). */
    static uint32_t SlotsFor(uint64_t n)
    {
        if (n < 2) n = 2;
        if (n > (uint64_t(1) << 31)) n = uint64_t(1) << 31;
        uint32_t slots = 1;
        while (uint64_t(slots) * 2 <= n) slots *= 2;
        return slots;
    }

    /** The generation size of a table of `slots` slots: 45 per cent, at least
     * 1. Computed in 64 bits: 45 times a large table does not fit 32. */
    static uint32_t EpochSizeFor(uint32_t slots)
    {
        const uint64_t epoch = uint64_t(45) * slots / 100;
        return epoch < 1 ? 1 : uint32_t(epoch);
    }

    /** Replaces the table by an empty one for about n elements (see
     * SlotsFor) and returns its slot count. Exclusive access. */
    uint32_t setup(uint64_t n)
    {
        size = SlotsFor(n);
        depth_limit = 0;
        while (depth_limit < 31 && (uint32_t(1) << (depth_limit + 1)) <= size) depth_limit++;
        hash_mask = size - 1;
        table.assign(size, Element());
        flag_bytes = (size_t(size) + 7) / 8;
        collection_flags.reset(new std::atomic<uint8_t>[flag_bytes]);
        for (size_t i = 0; i < flag_bytes; i++) collection_flags[i].store(0xff, std::memory_order_relaxed);
        epoch_flags.assign(size, false);
        epoch_size = EpochSizeFor(size);
        epoch_heuristic_counter = epoch_size;
        return size;
    }

    /** setup() for as many elements as `bytes` bytes of slots hold. */
    uint32_t setup_bytes(uint64_t bytes) { return setup(bytes / sizeof(Element)); }

    /** Whether e is held. With erase, its slot becomes discardable (the
     * content stays until a later insert overwrites it). False on a table
     * that was never set up. Shared access suffices. */
    bool contains(const Element& e, bool erase) const
    {
        if (size == 0) return false;
        uint32_t locs[8];
        compute_hashes(e, locs);
        for (const uint32_t loc : locs) {
            if (table[loc] == e) {
                if (erase) allow_erase(loc);
                return true;
            }
        }
        return false;
    }

    /** Adds e, possibly evicting an older element or, when the displacement
     * chain runs out, dropping an element (perhaps e itself). Does nothing
     * on a table that was never set up. Exclusive access. */
    void insert(Element e)
    {
        if (size == 0) return;
        epoch_check();
        uint32_t locs[8];
        compute_hashes(e, locs);
        // Already held: keep it, now as part of the newest generation.
        for (const uint32_t loc : locs) {
            if (table[loc] == e) {
                please_keep(loc);
                epoch_flags[loc] = true;
                return;
            }
        }
        bool last_epoch = true;
        uint32_t last_loc = UINT32_MAX; // none
        for (uint8_t depth = 0; depth < depth_limit; ++depth) {
            for (const uint32_t loc : locs) {
                if (!is_discardable(loc)) continue;
                table[loc] = std::move(e);
                please_keep(loc);
                epoch_flags[loc] = last_epoch;
                return;
            }
            // Every candidate is live: displace the one after the slot the
            // carried element was taken from, so chains do not bounce
            // between two slots.
            int idx = 0;
            for (int j = 0; j < 8; ++j) {
                if (locs[j] == last_loc) {
                    idx = j;
                    break;
                }
            }
            last_loc = locs[(idx + 1) & 7];
            std::swap(table[last_loc], e);
            const bool slot_epoch = epoch_flags[last_loc];
            epoch_flags[last_loc] = last_epoch;
            last_epoch = slot_epoch;
            compute_hashes(e, locs);
        }
        // The element in hand is dropped.
    }

    uint32_t slots() const { return size; }
    uint8_t depth() const { return depth_limit; }
    uint32_t generation_size() const { return epoch_size; }

private:
    friend struct SignatureCacheTestAccess; // tests compare the slots with a model

    std::vector<Element> table;
    uint32_t size = 0;
    // One bit per slot; mutable because lookups mark slots discardable.
    mutable std::unique_ptr<std::atomic<uint8_t>[]> collection_flags;
    size_t flag_bytes = 0;
    std::vector<bool> epoch_flags;
    uint32_t epoch_heuristic_counter = 0;
    uint32_t epoch_size = 0;
    uint32_t hash_mask = 0;
    uint8_t depth_limit = 0;
    const Hash hash_function{};

    void compute_hashes(const Element& e, uint32_t locs[8]) const
    {
        for (int i = 0; i < 8; ++i) locs[i] = hash_function(e, i) & hash_mask;
    }

    bool is_discardable(uint32_t loc) const
    {
        return (collection_flags[loc >> 3].load(std::memory_order_relaxed) >> (loc & 7)) & 1;
    }
    void allow_erase(uint32_t loc) const
    {
        collection_flags[loc >> 3].fetch_or(uint8_t(1 << (loc & 7)), std::memory_order_relaxed);
    }
    void please_keep(uint32_t loc) const
    {
        collection_flags[loc >> 3].fetch_and(uint8_t(~(1 << (loc & 7))), std::memory_order_relaxed);
    }

    // Amortised generation bookkeeping: a full scan at most once every
    // epoch_size / 16 inserts.
    void epoch_check()
    {
        if (epoch_heuristic_counter != 0) {
            --epoch_heuristic_counter;
            return;
        }
        uint32_t epoch_unused_count = 0;
        for (uint32_t i = 0; i < size; ++i) {
            epoch_unused_count += epoch_flags[i] && !is_discardable(i);
        }
        if (epoch_unused_count >= epoch_size) {
            for (uint32_t i = 0; i < size; ++i) {
                if (epoch_flags[i]) {
                    epoch_flags[i] = false;
                } else {
                    allow_erase(i);
                }
            }
            epoch_heuristic_counter = epoch_size;
        } else {
            const uint32_t a = epoch_size / 16, b = epoch_size - epoch_unused_count;
            epoch_heuristic_counter = a > b ? a : b;
        }
    }
};

/**
 * The process-wide set of fingerprints of verified triples. All members are
 * safe to call from any thread: lookups take cs_sigcache shared, inserts and
 * setup exclusively. The lock is a leaf: nothing else is taken under it.
 */
class CSignatureCache
{
private:
    friend struct SignatureCacheTestAccess; // tests rebuild fingerprints from the salt

    uint256 nonce; // per-process salt of every fingerprint; never stored or logged
    CuckooCache<uint256, SignatureCacheHasher> setValid; // guarded by cs_sigcache
    mutable std::shared_mutex cs_sigcache;

public:
    /** Draws the salt; the set is empty and unsized (lookups miss, inserts
     * are dropped) until setup_bytes. */
    CSignatureCache();

    /** The fingerprint of a triple: SHA-256 of salt, digest, the key's bytes
     * and the DER signature (no hash-type byte). */
    uint256 ComputeEntry(const uint256& hash, const std::vector<unsigned char>& vchSig, const CPubKey& pubkey) const;

    /** Whether entry is held; with erase, it becomes discardable. */
    bool Get(const uint256& entry, bool erase) const;

    /** Remembers entry (it may evict another, or be dropped). */
    void Set(const uint256& entry);

    /** Replaces the set by an empty one of about `bytes` bytes of slots;
     * returns the slot count. */
    uint32_t setup_bytes(uint64_t bytes);
};

/** The cache every CachingTransactionSignatureChecker consults. */
CSignatureCache& GetSignatureCache();

/** The -maxsigcachesize value (MiB, default 32) clamped to 0..16384. */
int64_t GetSignatureCacheSizeMiB();

/**
 * Sizes the process-wide cache from -maxsigcachesize and logs "Using %zu MiB
 * out of %zu requested for signature cache, able to store %zu elements".
 * Called once at start-up, before any script check (checks made before it
 * work, uncached). Returns the slot count.
 */
uint32_t InitSignatureCache();

/**
 * The transaction checker of the input checks: valid triples found in the
 * cache are not verified again. With store, newly verified triples are
 * remembered and found ones kept (memory-pool acceptance, trial block
 * validation); without it nothing is added and found ones become
 * discardable (connecting a block for real: each is needed once). Failures
 * are never cached.
 */
class CachingTransactionSignatureChecker : public TransactionSignatureChecker
{
private:
    bool store;

public:
    CachingTransactionSignatureChecker(const CTransaction* txToIn, unsigned int nInIn, const CAmount& amountIn,
                                       bool storeIn, const PrecomputedTransactionData& txdataIn)
        : TransactionSignatureChecker(txToIn, nInIn, amountIn, txdataIn), store(storeIn) {}

    bool VerifySignature(const std::vector<unsigned char>& vchSig, const CPubKey& vchPubKey,
                         const uint256& sighash) const override;
};

#endif // VESTRALON_SCRIPT_SIGCACHE_H
