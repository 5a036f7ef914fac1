// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_COINS_H
#define VESTRALON_COINS_H

// The set of unspent transaction outputs, one CCoins record per transaction,
// and the stack of views through which every consumer reads and changes it:
//
//   CCoinsViewDB (chain-state database, txdb.h)
//     <- start-up's error-catching CCoinsViewBacked
//       <- pcoinsTip, the process-wide CCoinsViewCache (under cs_main)
//         <- short-lived CCoinsViewCache objects (block connection, pool
//            acceptance, templates, verification), discarded or Flush()ed
//
// Two flags per cache entry decide what must travel down on a flush (DIRTY)
// and what can be dropped without ever reaching the view below (FRESH).
// None of these classes has a lock: a cache changes even on const reads, and
// callers hold cs_main (and the pool's lock for the pool's view).

#include <node/compressor.h>
#include <node/core_memusage.h>
#include <primitives/transaction.h>
#include <util/hash.h>
#include <util/memusage.h>
#include <util/serialize.h>
#include <util/uint256.h>

#include <cassert>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

/** The unspent outputs of one transaction.
 *
 * A spent (or unspendable) output stays in vout as a null CTxOut so that
 * indexes keep their meaning. After Cleanup, which every change ends with,
 * the last element of vout is unspent, and a record with no unspent output
 * has an empty vout that owns no storage (it is "pruned"). The database never
 * stores a pruned record.
 *
 * Disk form (doc/coins-format.md):
 *   VarInt(nVersion as uint32)  VarInt(header code)  mask bytes
 *   CTxOutCompressor of each unspent output  VarInt(nHeight)
 * header code: bit 0 coinbase, bit 1 output 0 unspent, bit 2 output 1
 * unspent, code / 8 = number of non-zero mask bytes, minus 1 when neither
 * output 0 nor output 1 is unspent. Mask byte b, bit i: output 2 + 8b + i. */
class CCoins
{
public:
    bool fCoinBase;
    std::vector<CTxOut> vout;
    /** Height of the containing block; 0x7FFFFFFF for pool transactions. */
    int nHeight;
    int nVersion;

    CCoins() : fCoinBase(false), vout(0), nHeight(0), nVersion(0) {}

    /** The outputs of tx at height nHeightIn, unspendable ones already null. */
    CCoins(const CTransaction& tx, int nHeightIn) { FromTx(tx, nHeightIn); }

    void FromTx(const CTransaction& tx, int nHeightIn);

    /** Back to the default record, releasing vout's storage. */
    void Clear();

    /** Drops the null outputs at the end; releases vout when it empties. */
    void Cleanup();

    /** Nulls every output whose script can never be spent, then Cleanup. */
    void ClearUnspendable();

    void swap(CCoins& to);

    friend bool operator==(const CCoins& a, const CCoins& b)
    {
        // Two pruned records are equal whatever their other fields.
        if (a.IsPruned() && b.IsPruned()) return true;
        return a.fCoinBase == b.fCoinBase && a.nHeight == b.nHeight && a.nVersion == b.nVersion && a.vout == b.vout;
    }
    friend bool operator!=(const CCoins& a, const CCoins& b) { return !(a == b); }

    /** Adds to nBytes the length of the availability mask (mask bytes up to
     * the last non-zero one) and to nNonzeroBytes the number of its non-zero
     * bytes. Outputs 0 and 1 are not in the mask. */
    void CalcMaskSize(unsigned int& nBytes, unsigned int& nNonzeroBytes) const;

    bool IsCoinBase() const { return fCoinBase; }

    /** Marks output nPos spent. False, and nothing changes, when it is not
     * available. */
    bool Spend(uint32_t nPos);

    bool IsAvailable(unsigned int nPos) const { return nPos < vout.size() && !vout[nPos].IsNull(); }

    /** No output is unspent (an empty vout included). */
    bool IsPruned() const
    {
        for (const CTxOut& out : vout) {
            if (!out.IsNull()) return false;
        }
        return true;
    }

    /** Heap estimate: vout's block plus every script held on the heap. */
    size_t DynamicMemoryUsage() const
    {
        size_t ret = memusage::DynamicUsage(vout);
        for (const CTxOut& out : vout) ret += RecursiveDynamicUsage(out.scriptPubKey);
        return ret;
    }

    /** Writes the disk form. A pruned record has none (assertion). */
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        unsigned int nMaskSize = 0, nMaskCode = 0;
        CalcMaskSize(nMaskSize, nMaskCode);
        const bool fFirst = vout.size() > 0 && !vout[0].IsNull();
        const bool fSecond = vout.size() > 1 && !vout[1].IsNull();
        assert(fFirst || fSecond || nMaskCode);
        const unsigned int nCode = 8 * (nMaskCode - (fFirst || fSecond ? 0 : 1)) + (fCoinBase ? 1 : 0) + (fFirst ? 2 : 0) + (fSecond ? 4 : 0);
        // The version goes down as its 32-bit pattern: identical to the
        // signed VarInt for every non-negative version, and a negative one
        // (which a transaction may carry) still reads back exactly.
        uint32_t nVersionBits = uint32_t(nVersion);
        ::Serialize(s, VARINT(nVersionBits));
        ::Serialize(s, VARINT(nCode));
        for (unsigned int b = 0; b < nMaskSize; b++) {
            unsigned char chAvail = 0;
            for (unsigned int i = 0; i < 8 && 2 + b * 8 + i < vout.size(); i++) {
                if (!vout[2 + b * 8 + i].IsNull()) chAvail |= (1 << i);
            }
            ::Serialize(s, chAvail);
        }
        for (unsigned int i = 0; i < vout.size(); i++) {
            if (!vout[i].IsNull()) ::Serialize(s, CTxOutCompressor(REF(vout[i])));
        }
        ::Serialize(s, VARINT(nHeight));
    }

    /** Reads the disk form. Truncated input throws the stream's error, a
     * height above 2^31 - 1 "CCoins::Unserialize: height out of range"; the
     * record is then partly filled and must not be used. */
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        unsigned int nCode = 0;
        uint32_t nVersionBits = 0;
        ::Unserialize(s, VARINT(nVersionBits));
        nVersion = int(nVersionBits);
        ::Unserialize(s, VARINT(nCode));
        fCoinBase = nCode & 1;
        std::vector<bool> vAvail(2, false);
        vAvail[0] = (nCode & 2) != 0;
        vAvail[1] = (nCode & 4) != 0;
        unsigned int nMaskCode = (nCode / 8) + ((nCode & 6) != 0 ? 0 : 1);
        // Zero mask bytes may come in any number before the last non-zero
        // one; the loop ends at that byte or at the end of the data.
        while (nMaskCode > 0) {
            unsigned char chAvail = 0;
            ::Unserialize(s, chAvail);
            for (unsigned int p = 0; p < 8; p++) vAvail.push_back((chAvail & (1 << p)) != 0);
            if (chAvail != 0) nMaskCode--;
        }
        // Trailing unset entries would only be trimmed again by Cleanup.
        size_t nSize = vAvail.size();
        while (nSize > 0 && !vAvail[nSize - 1]) nSize--;
        vout.assign(nSize, CTxOut());
        for (size_t i = 0; i < nSize; i++) {
            if (vAvail[i]) ::Unserialize(s, REF(CTxOutCompressor(vout[i])));
        }
        // A height past the signed range is no record this node wrote; read
        // it as damage rather than carry a negative height that could never
        // be written back.
        uint32_t nHeightBits = 0;
        ::Unserialize(s, VARINT(nHeightBits));
        if (nHeightBits > uint32_t(std::numeric_limits<int>::max())) throw stream_failure("CCoins::Unserialize: height out of range");
        nHeight = int(nHeightBits);
        Cleanup();
    }
};

/** Hash of a transaction id for the cache map and the pool's indexes:
 * SipHash-2-4 under two secret salts drawn once per process, the second
 * with a count of each hasher's own folded in, so each map hashes
 * differently and no peer can aim ids at one bucket. */
class SaltedTxidHasher
{
private:
    uint64_t k0, k1;

public:
    SaltedTxidHasher();

    // noexcept lets the standard map store nodes without a cached hash,
    // which the cache's memory estimate counts on.
    size_t operator()(const uint256& txid) const noexcept { return SipHashUint256(k0, k1, txid); }
};

/** One value of the cache map. */
struct CCoinsCacheEntry {
    CCoins coins;
    unsigned char flags;

    enum Flags {
        /** May differ from the view below; must be written down on flush. */
        DIRTY = (1 << 0),
        /** The view below holds no unspent version of this transaction: if
         * the entry ends pruned it is dropped instead of written down. */
        FRESH = (1 << 1),
    };

    CCoinsCacheEntry() : coins(), flags(0) {}
};

typedef std::unordered_map<uint256, CCoinsCacheEntry, SaltedTxidHasher> CoinsCacheMap;

/** A walk over the coins records of a view, in key order. The caller owns
 * the cursor (Cursor() of a view). GetKey, GetValue and GetValueSize need a
 * Valid() position. */
class CCoinsViewCursor
{
public:
    explicit CCoinsViewCursor(const uint256& hashBlockIn) : hashBlock(hashBlockIn) {}
    virtual ~CCoinsViewCursor();

    virtual bool GetKey(uint256& key) const = 0;
    virtual bool GetValue(CCoins& coins) const = 0;
    /** Bytes of the stored value. */
    virtual unsigned int GetValueSize() const = 0;

    virtual bool Valid() const = 0;
    virtual void Next() = 0;

    /** The view's best block when the cursor was made. */
    const uint256& GetBestBlock() const { return hashBlock; }

private:
    uint256 hashBlock;
};

/** The abstract view of the coins set. A plain CCoinsView holds nothing and
 * serves as the empty base of scratch caches. */
class CCoinsView
{
public:
    /** Copies the record of txid (pruned or not) into coins. False, coins
     * untouched, when the view has none. */
    virtual bool GetCoins(const uint256& txid, CCoins& coins) const;

    /** The view holds unspent outputs of txid. */
    virtual bool HaveCoins(const uint256& txid) const;

    /** The block whose state the view represents; zero when unknown. */
    virtual uint256 GetBestBlock() const;

    /** Absorbs the changed entries of a cache and its best block. On true the
     * map is empty. On false or an exception the entries the view did not
     * take stay in the map (a database view takes none of them then), so
     * the caller loses nothing. The plain view takes nothing: false. */
    virtual bool BatchWrite(CoinsCacheMap& mapCoins, const uint256& hashBlock);

    /** A new cursor over the whole view, owned by the caller; null when the
     * view cannot iterate. */
    virtual CCoinsViewCursor* Cursor() const;

    virtual ~CCoinsView() {}
};

/** Forwards every operation to another view (not owned), which can be
 * replaced with SetBackend. */
class CCoinsViewBacked : public CCoinsView
{
protected:
    CCoinsView* base;

public:
    CCoinsViewBacked(CCoinsView* viewIn);
    bool GetCoins(const uint256& txid, CCoins& coins) const override;
    bool HaveCoins(const uint256& txid) const override;
    uint256 GetBestBlock() const override;
    void SetBackend(CCoinsView& viewIn);
    bool BatchWrite(CoinsCacheMap& mapCoins, const uint256& hashBlock) override;
    CCoinsViewCursor* Cursor() const override;
};

class CCoinsViewCache;

/** Scoped write access to one cache entry, given by ModifyCoins or
 * ModifyNewCoins. At most one is open per cache; while it is open the cache
 * must not be batch-written into or destroyed. Closing it (the destructor)
 * cleans the record up, updates the cache's memory figure and drops a FRESH
 * entry that ended pruned. */
class CCoinsModifier
{
private:
    CCoinsViewCache& cache;
    CoinsCacheMap::iterator it;
    size_t cachedCoinMemUsage; // the record's usage before the change, or 0

    CCoinsModifier(CCoinsViewCache& cache_, CoinsCacheMap::iterator it_, size_t usage);

public:
    CCoinsModifier(const CCoinsModifier&) = delete;
    CCoinsModifier& operator=(const CCoinsModifier&) = delete;

    CCoins* operator->() { return &it->second.coins; }
    CCoins& operator*() { return it->second.coins; }
    ~CCoinsModifier();

    friend class CCoinsViewCache;
};

/** A view that keeps the records it reads or changes in memory over a base
 * view, and pushes its changes down with Flush. Its Cursor is the base's: it
 * does not see changes not yet flushed. Destroying it discards everything. */
class CCoinsViewCache : public CCoinsViewBacked
{
protected:
    bool hasModifier;
    /** Zero means unset: GetBestBlock asks the base. */
    mutable uint256 hashBlock;
    // Reads fetch into the cache, so these change in const operations too.
    mutable CoinsCacheMap cacheCoins;
    /** Sum of DynamicMemoryUsage over cacheCoins' records. */
    mutable size_t cachedCoinsUsage;

public:
    CCoinsViewCache(CCoinsView* baseIn);
    ~CCoinsViewCache();

    CCoinsViewCache(const CCoinsViewCache&) = delete;
    CCoinsViewCache& operator=(const CCoinsViewCache&) = delete;

    bool GetCoins(const uint256& txid, CCoins& coins) const override;
    /** True when the record has outputs (only vout's emptiness is tested). */
    bool HaveCoins(const uint256& txid) const override;
    uint256 GetBestBlock() const override;
    void SetBestBlock(const uint256& hashBlock);
    /** Merges a child cache's map into this one by the DIRTY/FRESH rules and
     * empties it; always true. Throws std::logic_error when the child's
     * bookkeeping contradicts this cache (see coins.cpp); the entries
     * visited before stay applied. */
    bool BatchWrite(CoinsCacheMap& mapCoins, const uint256& hashBlock) override;

    /** An entry for txid exists in this cache, in any state; never fetches. */
    bool HaveCoinsInCache(const uint256& txid) const;

    /** The cached record (possibly pruned) after fetching it, or null. Valid
     * until the entry is next changed or removed. */
    const CCoins* AccessCoins(const uint256& txid) const;

    /** Opens the record of txid for change, fetching it from the base first;
     * the entry becomes DIRTY whether or not it is then changed. */
    CCoinsModifier ModifyCoins(const uint256& txid);

    /** Opens a cleared record for the outputs of a transaction being
     * connected, without asking the base. For a non-coinbase the cached
     * record must be pruned (std::logic_error otherwise) and the entry is
     * FRESH unless it was already DIRTY. A coinbase may overwrite (the two
     * historic duplicate coinbases), so it is never FRESH. */
    CCoinsModifier ModifyNewCoins(const uint256& txid, bool coinbase);

    /** Pushes every change and the best block down into the base. The cache
     * is emptied only when the base took the changes (true); on false or an
     * exception the entries the base did not take stay here, and nothing is
     * lost from memory. */
    bool Flush();

    /** Drops the entry of txid when it holds no change (no flag set). */
    void Uncache(const uint256& txid);

    unsigned int GetCacheSize() const;

    /** Estimate of the memory the cache holds: map nodes, bucket array and
     * records. O(1). */
    size_t DynamicMemoryUsage() const;

    /** Every input's output is available here (true for a coinbase). */
    bool HaveInputs(const CTransaction& tx) const;

    /** The output input spends; it must be available (HaveInputs). */
    const CTxOut& GetOutputFor(const CTxIn& input) const;

    /** Sum of the values tx spends (0 for a coinbase); the inputs must be
     * available. No range check. */
    CAmount GetValueIn(const CTransaction& tx) const;

    /** Priority of tx at height nHeight: sum over in-chain inputs of value x
     * age, over the modified size. inChainInputValue receives the value of
     * the inputs counted. Inputs must be held by this view. */
    double GetPriority(const CTransaction& tx, int nHeight, CAmount& inChainInputValue) const;

private:
    CoinsCacheMap::iterator FetchCoins(const uint256& txid) const;
    /** Recounts cachedCoinsUsage from the entries left after a failed
     * flush. */
    void RecountUsage() const;

    friend class CCoinsModifier;
};

/** The process-wide cache of the active tip's coins: null until start-up
 * creates it over the chain-state database, deleted (and null again) at
 * shutdown. Used only under cs_main. */
extern CCoinsViewCache* pcoinsTip;

#endif // VESTRALON_COINS_H
