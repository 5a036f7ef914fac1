// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_BLOOM_H
#define VESTRALON_BLOOM_H

// Two probabilistic sets.
//
// CBloomFilter is the filter a light client loads into its connection
// ("filterload", "filteradd", "filterclear"): the node relays to that peer
// only transactions that match it and answers filtered-block requests with
// merkle blocks. Matching a transaction may add its matched outpoints, so
// later spends of them match too.
//
// CRollingBloomFilter is the node's own bounded memory of recent items
// (addresses and inventory known to a peer, recently rejected transactions);
// it forgets the oldest items by itself.
//
// Both hash a key with function i as MurmurHash3 (x86, 32-bit) under the
// seed i * 0xFBA4C795 + nTweak (mod 2^32). Neither locks: the owner's lock
// guards every use, including IsRelevantAndUpdate, which changes the filter.

#include <util/serialize.h>

#include <cstdint>
#include <vector>

class COutPoint;
class CTransaction;
class uint256;

// Limits a peer's filter must keep ("filterload" refuses others).
static const unsigned int MAX_BLOOM_FILTER_SIZE = 36000; // bytes
static const unsigned int MAX_HASH_FUNCS = 50;

/** Which matched outputs IsRelevantAndUpdate adds to the filter: the low two
 * bits of nFlags. The value 3 and all higher bits add nothing. */
enum bloomflags {
    BLOOM_UPDATE_NONE = 0,
    BLOOM_UPDATE_ALL = 1,
    // Only outputs paying to a bare public key or a bare multisig script.
    BLOOM_UPDATE_P2PUBKEY_ONLY = 2,
    BLOOM_UPDATE_MASK = 3,
};

/** A peer's bloom filter. Bit n of the field is bit (n & 7) of byte n >> 3.
 * The default filter (none loaded, or after "filterclear") has no data and
 * matches everything. Serialized ("filterload"): the data as a CompactSize
 * length and bytes, nHashFuncs and nTweak as 32-bit little-endian, nFlags as
 * one byte. The full and empty marks are not serialized; reading computes
 * them, as UpdateEmptyFull does. */
class CBloomFilter
{
private:
    std::vector<unsigned char> vData;
    bool isFull;  // every bit set: matches everything
    bool isEmpty; // no bit set: matches nothing
    unsigned int nHashFuncs;
    unsigned int nTweak;
    unsigned char nFlags;

    unsigned int Hash(unsigned int nHashNum, const std::vector<unsigned char>& vDataToHash) const;

public:
    /** The default filter: no data, full, not empty, no hash functions,
     * tweak and flags 0. */
    CBloomFilter();

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vData);
        READWRITE(nHashFuncs);
        READWRITE(nTweak);
        READWRITE(nFlags);
        if (ser_action.ForRead()) UpdateEmptyFull();
    }

    /** Sets the key's bits (nothing when the filter is full). */
    void insert(const std::vector<unsigned char>& vKey);
    /** The outpoint's 36-byte network form: hash, then index little-endian. */
    void insert(const COutPoint& outpoint);
    /** The 32 bytes of the hash in memory order. */
    void insert(const uint256& hash);

    /** Full: true; empty: false; otherwise whether every one of the key's
     * bits is set (so a filter without hash functions matches every key). */
    bool contains(const std::vector<unsigned char>& vKey) const;
    bool contains(const COutPoint& outpoint) const;
    bool contains(const uint256& hash) const;

    /** At most MAX_BLOOM_FILTER_SIZE bytes and MAX_HASH_FUNCS functions. */
    bool IsWithinSizeConstraints() const;

    /** Whether the transaction matches: its id, any non-empty push of an
     * output script, a spent outpoint, or a non-empty push of an input
     * script. Matched outputs are added as outpoints according to nFlags,
     * before the later outputs of the same transaction are examined. */
    bool IsRelevantAndUpdate(const CTransaction& tx);

    /** Recomputes the full and empty marks from the data (both true for no
     * data). */
    void UpdateEmptyFull();
};

/** A bloom filter that keeps about the last nElements inserts: at least the
 * last 2 * ceil(nElements / 2) and at most the last 3 * ceil(nElements / 2).
 * Each position holds the generation (1 to 3) in which it was last set; on
 * rolling into a new generation the positions of the oldest are cleared in
 * place. Memory is fixed at construction: 2 bits per position. */
class CRollingBloomFilter
{
public:
    /** Sized for nElements entries at a false-positive rate of fpRate, which
     * must lie strictly between 0 and 1 (asserted). Starts with reset(). */
    CRollingBloomFilter(unsigned int nElements, double fpRate);

    void insert(const std::vector<unsigned char>& vKey);
    void insert(const uint256& hash);
    bool contains(const std::vector<unsigned char>& vKey) const;
    bool contains(const uint256& hash) const;

    /** Forgets everything and draws a new tweak. */
    void reset();

    int GetHashFuncs() const { return nHashFuncs; }
    int GetEntriesPerGeneration() const { return nEntriesPerGeneration; }
    size_t GetWords() const { return data.size(); }

private:
    int nEntriesPerGeneration;
    int nEntriesThisGeneration;
    int nGeneration;
    std::vector<uint64_t> data;
    unsigned int nTweak;
    int nHashFuncs;
};

#endif // VESTRALON_BLOOM_H
