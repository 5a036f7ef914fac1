// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_ADDRMAN_H
#define VESTRALON_ADDRMAN_H

// The address manager: every peer address the node has heard of, kept in two
// fixed tables of buckets and slots. The "new" table holds addresses never
// connected to successfully, the "tried" table those an outbound connection
// succeeded with. Placement is by keyed double SHA-256 hashes of the address,
// its network group and the network group of the peer that reported it, so
// that one group of addresses (or of reporters) can reach only a bounded part
// of each table. The key is random per manager and stored in peers.dat.
//
// Locking: one recursive lock, cs_addrTables, guards everything. Every public
// operation except Clear holds it for its whole run; the *_ operations expect
// it held. While holding it the manager takes only the time-offset lock (in
// GetAdjustedTime) and the log's lock, never a caller's lock, so callers may
// call in with their own locks held.
//
// Failure: the manager reports no errors; unroutable or uninteresting offers
// are refused silently and operations on unknown addresses do nothing. A
// broken internal invariant stops the process (assert). Unserialize throws on
// malformed data (std::ios_base::failure) and then leaves the manager cleared.

#include <common/netaddress.h>
#include <common/protocol.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/serialize.h>
#include <util/sync.h>
#include <util/time.h>
#include <util/timedata.h>
#include <util/uint256.h>

#include <ios>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

// One address with what the manager knows about it.
class CAddrInfo : public CAddress
{
public:
    int64_t nLastTryTime;     // seconds; last connection attempt by us, 0 = never
    int64_t nLastCountedTry;  // seconds; last attempt counted in nTryCount (memory only)
    CNetAddr sourceAddr;      // who first told us about it
    int64_t nLastSuccessTime; // seconds; 0 = never
    int nTryCount;            // attempts counted since the last success
    int nRefCount;            // new-table slots holding it (memory only); 0 while tried
    bool fInTried;            // memory only
    int nRandomIndex;         // position in vRandom, -1 when not placed (memory only)

    CAddrInfo(const CAddress& addrIn, const CNetAddr& addrSource) : CAddress(addrIn), sourceAddr(addrSource) { Init(); }
    CAddrInfo() : CAddress(), sourceAddr() { Init(); }

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(*static_cast<CAddress*>(this));
        READWRITE(sourceAddr);
        READWRITE(nLastSuccessTime);
        READWRITE(nTryCount);
    }

    // The tried bucket (0..255) of this address under the key.
    int GetTriedBucket(const uint256& nBucketKey) const;
    // The new bucket (0..1023) of this address when reported by src.
    int GetNewBucket(const uint256& nBucketKey, const CNetAddr& src) const;
    // The new bucket for the entry's own source.
    int GetNewBucket(const uint256& nBucketKey) const { return GetNewBucket(nBucketKey, sourceAddr); }
    // The slot (0..63) of this address within bucket nBucket of a table.
    int GetBucketPosition(const uint256& nBucketKey, bool fNew, int nBucket) const;

    // Whether the entry is worthless at nNow (seconds); see the rules in
    // the source.
    bool IsTerrible(int64_t nNow = GetAdjustedTime()) const;
    // The selection weight at nNow, between 0.01 * 0.66^8 and 1.
    double GetChance(int64_t nNow = GetAdjustedTime()) const;

private:
    void Init()
    {
        nLastSuccessTime = 0;
        nLastTryTime = 0;
        nLastCountedTry = 0;
        nTryCount = 0;
        nRefCount = 0;
        fInTried = false;
        nRandomIndex = -1;
    }
};

// Tables and their limits.
static const int TRIED_BUCKETS = 256;               // buckets of the tried table
static const int NEW_BUCKETS = 1024;                // buckets of the new table
static const int BUCKET_SLOTS = 64;                 // slots per bucket, both tables
static const int TRIED_BUCKETS_PER_GROUP = 8;       // tried buckets one network group reaches
static const int NEW_BUCKETS_PER_SOURCE_GROUP = 64; // new buckets one source group reaches
static const int MAX_NEW_REFS = 8;                  // new-table slots one address may hold
static const int64_t HORIZON_DAYS = 30;             // not seen for longer: worthless
static const int MAX_TRIES_NEVER_GOOD = 3;          // failures that make a never-good address worthless
static const int MAX_FAILURES = 10;                 // failures that, a week after a success, do the same
static const int64_t MIN_FAIL_DAYS = 7;
static const int GETADDR_MAX_PCT = 23; // share of all entries in a sample, percent
static const int GETADDR_MAX = 2500;   // upper bound on a sample

class CAddrMan
{
protected:
    mutable CCriticalSection cs_addrTables;

    int nNextId; // the id of the next created entry
    std::map<int, CAddrInfo> mapInfo;     // id -> entry, walked in ascending id order by Serialize
    std::map<CNetAddr, int> mapIdByAddr;  // network address (port not part of the key) -> id
    std::vector<int> vRandom;
    int nTried;
    int vvTried[TRIED_BUCKETS][BUCKET_SLOTS];
    int nNew;
    int vvNew[NEW_BUCKETS][BUCKET_SLOTS];
    int64_t nLastGoodTime; // seconds, last good-marking of any address (memory only)

    uint256 nBucketKey; // key of every bucket hash
    FastRandomContext fastRand; // only the empty-slot walk of selection

    CAddrInfo* Find(const CNetAddr& addr, int* pnId = nullptr);
    CAddrInfo* Create(const CAddress& addr, const CNetAddr& addrSource, int* pnId = nullptr);
    void SwapRandom(unsigned int nRandomPos1, unsigned int nRandomPos2);
    void MakeTried(CAddrInfo& info, int nId);
    void Delete(int nId);
    void ClearNew(int nUBucket, int nUBucketPos);
    void Good_(const CService& addr, int64_t nTime);
    bool Add_(const CAddress& addr, const CNetAddr& source, int64_t nTimePenalty);
    void Attempt_(const CService& addr, bool fCountFailure, int64_t nTime);
    CAddrInfo Select_(bool newOnly);
    void GetAddr_(std::vector<CAddress>& vAddr);
    void Connected_(const CService& addr, int64_t nTime);
    void SetServices_(const CService& addr, ServiceFlags nServices);

    // The body of Unserialize, lock held; throws on malformed data.
    template <typename Stream>
    void UnserializeTables(Stream& s);
    // Removes new entries left without a reference after a load; returns
    // how many.
    int DropUnreferenced();

public:
    // A uniform integer in [0, nMax); every random choice of the tables but
    // the selection's slot walk goes through it. Tests may override it.
    virtual int RandomInt(int nMax);

    // The peers.dat payload; see doc/peers-banlist.md. Holds the lock.
    template <typename Stream>
    void Serialize(Stream& s) const;
    // Replaces everything with the stream's contents. Throws
    // std::ios_base::failure on malformed data (including a record that
    // repeats an address already read); the manager is then cleared.
    template <typename Stream>
    void Unserialize(Stream& s);

    // Empties both tables and draws a fresh key. Takes no lock: callers
    // guarantee no other thread uses the manager.
    void Clear();

    CAddrMan();
    virtual ~CAddrMan();

    CAddrMan(const CAddrMan&) = delete;
    CAddrMan& operator=(const CAddrMan&) = delete;

    // Number of entries.
    size_t size() const;

    // Offers one address; true when it created a new entry.
    bool Add(const CAddress& addr, const CNetAddr& source, int64_t nTimePenalty = 0);
    // Offers each address; true when at least one created a new entry.
    bool Add(const std::vector<CAddress>& vAddr, const CNetAddr& source, int64_t nTimePenalty = 0);
    // A successful outbound handshake: may move the entry to the tried table.
    void Good(const CService& addr, int64_t nTime = GetAdjustedTime());
    // A connection attempt; fCountFailure counts it against the entry.
    void Attempt(const CService& addr, bool fCountFailure, int64_t nTime = GetAdjustedTime());
    // An entry to connect to (a copy); the default entry, with an invalid
    // address, when none can be chosen.
    CAddrInfo Select(bool newOnly = false);
    // A random sample of at most 23 % of the entries (2500 at most), no
    // worthless ones.
    std::vector<CAddress> GetAddr();
    // The connection with a peer ended: refreshes its last-seen time.
    void Connected(const CService& addr, int64_t nTime = GetAdjustedTime());
    // Replaces the service bits of the entry.
    void SetServices(const CService& addr, ServiceFlags nServices);

    // For tests and the independent checks: the bucket key, and where an
    // entry sits (nullptr / false when the address is unknown).
    uint256 GetBucketKey() const;
    bool GetPlacement(const CNetAddr& addr, bool& fInTried, std::vector<std::pair<int, int>>& slots) const;
    // Re-checks every invariant; false at the first broken one.
    bool CheckConsistency() const;
    size_t NewCount() const;
    size_t TriedCount() const;
};

// --- Serialization (the peers.dat payload) ---

// Format version written in the payload's first byte.
static const unsigned char ADDRMAN_FORMAT_VERSION = 1;
// The bucket-count field: the new bucket count XOR 2^30.
static const int ADDRMAN_BUCKET_COUNT_FIELD = NEW_BUCKETS ^ (1 << 30);

template <typename Stream>
void CAddrMan::Serialize(Stream& s) const
{
    LOCK(cs_addrTables);

    unsigned char nVersion = ADDRMAN_FORMAT_VERSION;
    s << nVersion;
    s << ((unsigned char)32);
    s << nBucketKey;
    s << nNew;
    s << nTried;
    int nUBuckets = ADDRMAN_BUCKET_COUNT_FIELD;
    s << nUBuckets;

    std::map<int, int> mapUnkIds;
    int nIds = 0;
    for (const auto& entry : mapInfo) {
        mapUnkIds[entry.first] = nIds;
        const CAddrInfo& info = entry.second;
        if (info.nRefCount) {
            assert(nIds != nNew); // the stored count must match the records
            s << info;
            nIds++;
        }
    }
    nIds = 0;
    for (const auto& entry : mapInfo) {
        const CAddrInfo& info = entry.second;
        if (info.fInTried) {
            assert(nIds != nTried);
            s << info;
            nIds++;
        }
    }
    for (int bucket = 0; bucket < NEW_BUCKETS; bucket++) {
        int nSize = 0;
        for (int i = 0; i < BUCKET_SLOTS; i++) {
            if (vvNew[bucket][i] != -1) nSize++;
        }
        s << nSize;
        for (int i = 0; i < BUCKET_SLOTS; i++) {
            if (vvNew[bucket][i] != -1) {
                int nIndex = mapUnkIds[vvNew[bucket][i]];
                s << nIndex;
            }
        }
    }
}

template <typename Stream>
void CAddrMan::Unserialize(Stream& s)
{
    LOCK(cs_addrTables);
    try {
        UnserializeTables(s);
    } catch (...) {
        // No partly loaded entry survives a failed load.
        Clear();
        throw;
    }
}

template <typename Stream>
void CAddrMan::UnserializeTables(Stream& s)
{
    Clear();

    unsigned char nVersion;
    s >> nVersion;
    unsigned char nKeySize;
    s >> nKeySize;
    if (nKeySize != 32) throw std::ios_base::failure("Incorrect keysize in addrman deserialization");
    s >> nBucketKey;
    s >> nNew;
    s >> nTried;
    int nUBuckets = 0;
    s >> nUBuckets;
    if (nVersion != 0) nUBuckets ^= (1 << 30);

    if (nNew > NEW_BUCKETS * BUCKET_SLOTS) {
        throw std::ios_base::failure("Corrupt CAddrMan serialization, nNew exceeds limit.");
    }
    if (nTried > TRIED_BUCKETS * BUCKET_SLOTS) {
        throw std::ios_base::failure("Corrupt CAddrMan serialization, nTried exceeds limit.");
    }
    // Negative counts cannot come from a writer; they would also leave the
    // counters out of step with the tables.
    if (nNew < 0 || nTried < 0) throw std::ios_base::failure("Corrupt CAddrMan serialization, negative count.");

    const bool fUseBuckets = (nVersion == 1 && nUBuckets == NEW_BUCKETS);

    for (int n = 0; n < nNew; n++) {
        CAddrInfo& info = mapInfo[n];
        s >> info;
        // A repeated address would give two entries one index slot and break
        // every later operation on it.
        if (mapIdByAddr.count(info)) throw std::ios_base::failure("Corrupt CAddrMan serialization, duplicate address.");
        mapIdByAddr[info] = n;
        info.nRandomIndex = vRandom.size();
        vRandom.push_back(n);
        if (!fUseBuckets) {
            const int nUBucket = info.GetNewBucket(nBucketKey);
            const int nUBucketPos = info.GetBucketPosition(nBucketKey, true, nUBucket);
            if (vvNew[nUBucket][nUBucketPos] == -1) {
                vvNew[nUBucket][nUBucketPos] = n;
                info.nRefCount++;
            }
        }
    }
    nNextId = nNew;

    int nLost = 0;
    for (int n = 0; n < nTried; n++) {
        CAddrInfo info;
        s >> info;
        if (mapIdByAddr.count(info)) throw std::ios_base::failure("Corrupt CAddrMan serialization, duplicate address.");
        const int nKBucket = info.GetTriedBucket(nBucketKey);
        const int nKBucketPos = info.GetBucketPosition(nBucketKey, false, nKBucket);
        if (vvTried[nKBucket][nKBucketPos] == -1) {
            info.nRandomIndex = vRandom.size();
            info.fInTried = true;
            vRandom.push_back(nNextId);
            mapInfo[nNextId] = info;
            mapIdByAddr[info] = nNextId;
            vvTried[nKBucket][nKBucketPos] = nNextId;
            nNextId++;
        } else {
            nLost++;
        }
    }
    nTried -= nLost;

    for (int bucket = 0; bucket < nUBuckets; bucket++) {
        int nSize = 0;
        s >> nSize;
        for (int n = 0; n < nSize; n++) {
            int nIndex = 0;
            s >> nIndex;
            if (nIndex >= 0 && nIndex < nNew) {
                CAddrInfo& info = mapInfo[nIndex];
                const int nUBucketPos = info.GetBucketPosition(nBucketKey, true, bucket);
                if (fUseBuckets && bucket < NEW_BUCKETS && vvNew[bucket][nUBucketPos] == -1 &&
                    info.nRefCount < MAX_NEW_REFS) {
                    info.nRefCount++;
                    vvNew[bucket][nUBucketPos] = nIndex;
                }
            }
        }
    }

    const int nLostUnk = DropUnreferenced();
    if (nLost + nLostUnk > 0) {
        LogPrint("addrman", "addrman lost %i new and %i tried addresses due to collisions\n", nLostUnk, nLost);
    }
}

#endif // VESTRALON_ADDRMAN_H
