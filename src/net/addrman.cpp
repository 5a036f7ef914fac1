// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <net/addrman.h>

#include <crypto/common.h>
#include <util/hash.h>
#include <util/serialize.h>
#include <util/streams.h>

#include <cmath>

// The low 64 bits of a digest: its first 8 bytes, little-endian.
static uint64_t Low64(const uint256& hash)
{
    return ReadLE64(hash.begin());
}

// The first hash turns the full address key into a number from 0 to 7. The second sees only the
// network group and that number, so a group can reach at most 8 of the 256 buckets. A first hash
// of 21 gives 21 % 8 = 5, and all addresses of the group that yield 5 share one bucket.
int CAddrInfo::GetTriedBucket(const uint256& nBucketKey) const
{
    const uint64_t hash1 = Low64((CHashWriter(SERTYPE_HASH, 0) << nBucketKey << GetKey()).GetHash());
    const uint64_t hash2 = Low64(
        (CHashWriter(SERTYPE_HASH, 0) << nBucketKey << GetGroup() << (hash1 % TRIED_BUCKETS_PER_GROUP)).GetHash());
    return hash2 % TRIED_BUCKETS;
}

// The final hash takes the source group and a number from 0 to 63, so one source group reaches at
// most 64 of the 1024 buckets. The address contributes only its group: addresses of one group
// reported from one source group all land in the same bucket.
int CAddrInfo::GetNewBucket(const uint256& nBucketKey, const CNetAddr& src) const
{
    const std::vector<unsigned char> vchSourceGroupKey = src.GetGroup();
    const uint64_t hash1 = Low64((CHashWriter(SERTYPE_HASH, 0) << nBucketKey << GetGroup() << vchSourceGroupKey).GetHash());
    const uint64_t hash2 =
        Low64((CHashWriter(SERTYPE_HASH, 0) << nBucketKey << vchSourceGroupKey << (hash1 % NEW_BUCKETS_PER_SOURCE_GROUP))
                  .GetHash());
    return hash2 % NEW_BUCKETS;
}

// The bucket number is hashed too, so an address gets its own fixed slot in each bucket. MakeTried
// and Good_ rely on this: they test a single slot per bucket instead of all 64. The letter keeps
// slots in the two tables independent of each other.
int CAddrInfo::GetBucketPosition(const uint256& nBucketKey, bool fNew, int nBucket) const
{
    const uint64_t hash1 =
        Low64((CHashWriter(SERTYPE_HASH, 0) << nBucketKey << (fNew ? 'N' : 'K') << uint32_t(nBucket) << GetKey()).GetHash());
    return hash1 % BUCKET_SLOTS;
}

bool CAddrInfo::IsTerrible(int64_t nNow) const
{
    // Must stay first: an entry tried within the last minute is kept even if a later rule would
    // condemn it, so an attempt still in progress does not cost it its place.
    if (nLastTryTime && nLastTryTime >= nNow - 60) return false; // tried in the last minute
    if (int64_t(nTime) > nNow + 10 * 60) return true;             // came in a flying DeLorean
    if (nTime == 0) return true;                                  // never seen
    if (nNow - int64_t(nTime) > HORIZON_DAYS * 24 * 60 * 60) return true;
    if (nLastSuccessTime == 0 && nTryCount >= MAX_TRIES_NEVER_GOOD) return true;
    // With 10 counted failures, a last success 8 days ago makes the entry worthless, while one 6
    // days ago does not yet.
    if (nNow - nLastSuccessTime > MIN_FAIL_DAYS * 24 * 60 * 60 && nTryCount >= MAX_FAILURES) return true;
    return false;
}

// Two failures and a last try an hour ago give 0.66 * 0.66 = 0.4356; the same entry tried five
// minutes ago gets 0.004356. The weight never reaches zero, so Select_ can eventually pick any
// entry it draws.
double CAddrInfo::GetChance(int64_t nNow) const
{
    double fChance = 1.0;
    const int64_t nSinceLastTry = nNow - nLastTryTime;
    // Tried in the last 10 minutes (a negative difference included).
    if (nSinceLastTry < 60 * 10) fChance *= 0.01;
    // Each counted failure cuts the weight by a third, eight times at most.
    fChance *= std::pow(0.66, std::min(nTryCount, 8));
    return fChance;
}

CAddrMan::CAddrMan()
{
    Clear();
}

CAddrMan::~CAddrMan()
{
    nBucketKey.SetNull();
}

int CAddrMan::RandomInt(int nMax)
{
    return GetRandInt(nMax);
}

void CAddrMan::Clear()
{
    // Swapping with an empty vector also gives up the storage, which clear() would keep.
    std::vector<int>().swap(vRandom);
    // Every position depends on the key, so a new key is valid only together with emptied tables.
    nBucketKey = GetRandHash();
    for (size_t bucket = 0; bucket < NEW_BUCKETS; bucket++) {
        for (size_t entry = 0; entry < BUCKET_SLOTS; entry++) vvNew[bucket][entry] = -1;
    }
    for (size_t bucket = 0; bucket < TRIED_BUCKETS; bucket++) {
        for (size_t entry = 0; entry < BUCKET_SLOTS; entry++) vvTried[bucket][entry] = -1;
    }
    nNextId = 0;
    nTried = 0;
    nNew = 0;
    nLastGoodTime = 1; // so that the first counted attempt always counts
    mapInfo.clear();
    mapIdByAddr.clear();
}

// The lookup ignores the port, so callers that act on one particular service compare the result
// with their address afterwards. The pointer refers into mapInfo and stays usable until that entry
// is erased.
CAddrInfo* CAddrMan::Find(const CNetAddr& addr, int* pnId)
{
    auto it = mapIdByAddr.find(addr);
    if (it == mapIdByAddr.end()) return nullptr;
    if (pnId) *pnId = it->second;
    auto it2 = mapInfo.find(it->second);
    if (it2 != mapInfo.end()) return &it2->second;
    return nullptr;
}

// The entry starts without a table slot and is not yet counted in nNew. The caller has to raise
// nNew and then either give the entry a slot or Delete it.
CAddrInfo* CAddrMan::Create(const CAddress& addr, const CNetAddr& addrSource, int* pnId)
{
    const int nId = nNextId++;
    mapInfo[nId] = CAddrInfo(addr, addrSource);
    mapIdByAddr[addr] = nId;
    // Read before the push, the size is the index the id is about to get.
    mapInfo[nId].nRandomIndex = vRandom.size();
    vRandom.push_back(nId);
    if (pnId) *pnId = nId;
    return &mapInfo[nId];
}

// Keeps both directions in step: vRandom[i] holds an id, and that entry's nRandomIndex is i.
// Changing one without the other would make Delete remove the wrong id.
void CAddrMan::SwapRandom(unsigned int nRndPos1, unsigned int nRndPos2)
{
    if (nRndPos1 == nRndPos2) return;
    assert(nRndPos1 < vRandom.size() && nRndPos2 < vRandom.size());

    const int nId1 = vRandom[nRndPos1];
    const int nId2 = vRandom[nRndPos2];
    assert(mapInfo.count(nId1) == 1);
    assert(mapInfo.count(nId2) == 1);

    mapInfo[nId1].nRandomIndex = nRndPos2;
    mapInfo[nId2].nRandomIndex = nRndPos1;
    vRandom[nRndPos1] = nId2;
    vRandom[nRndPos2] = nId1;
}

// Only for entries in neither table that are already counted in nNew, since the count is lowered
// here.
void CAddrMan::Delete(int nId)
{
    assert(mapInfo.count(nId) != 0);
    CAddrInfo& info = mapInfo[nId];
    assert(!info.fInTried);
    assert(info.nRefCount == 0);

    // Moving the id to the end first lets it be popped without renumbering the entries behind it.
    SwapRandom(info.nRandomIndex, vRandom.size() - 1);
    vRandom.pop_back();
    // info refers into mapInfo, so the address index has to be cleared before the entry itself is
    // erased.
    mapIdByAddr.erase(info);
    mapInfo.erase(nId);
    nNew--;
}

// Empties one slot. An entry that loses its last reference this way is deleted, so pointers to it
// must not be used after the call.
void CAddrMan::ClearNew(int nUBucket, int nUBucketPos)
{
    if (vvNew[nUBucket][nUBucketPos] == -1) return;
    const int nIdDelete = vvNew[nUBucket][nUBucketPos];
    CAddrInfo& infoDelete = mapInfo[nIdDelete];
    assert(infoDelete.nRefCount > 0);
    infoDelete.nRefCount--;
    vvNew[nUBucket][nUBucketPos] = -1;
    if (infoDelete.nRefCount == 0) Delete(nIdDelete);
}

// Expects an entry that sits in the new table and not in tried. The entry does not record which
// buckets hold it, so all of them are checked, one possible slot in each.
void CAddrMan::MakeTried(CAddrInfo& info, int nId)
{
    // Drop every new-table reference.
    for (int bucket = 0; bucket < NEW_BUCKETS; bucket++) {
        const int pos = info.GetBucketPosition(nBucketKey, true, bucket);
        if (vvNew[bucket][pos] == nId) {
            vvNew[bucket][pos] = -1;
            info.nRefCount--;
        }
    }
    nNew--;
    assert(info.nRefCount == 0);

    const int nKBucket = info.GetTriedBucket(nBucketKey);
    const int nKBucketPos = info.GetBucketPosition(nBucketKey, false, nKBucket);

    if (vvTried[nKBucket][nKBucketPos] != -1) {
        // Evict the occupant back to the new table.
        const int nIdEvict = vvTried[nKBucket][nKBucketPos];
        assert(mapInfo.count(nIdEvict) == 1);
        CAddrInfo& infoOld = mapInfo[nIdEvict];

        infoOld.fInTried = false;
        vvTried[nKBucket][nKBucketPos] = -1;
        nTried--;

        // The evicted entry goes back to the bucket given by its own recorded source. Its id and
        // its place in vRandom do not change.
        const int nUBucket = infoOld.GetNewBucket(nBucketKey);
        const int nUBucketPos = infoOld.GetBucketPosition(nBucketKey, true, nUBucket);
        // This may delete the slot's occupant, but never info, whose new-table references are all
        // gone by now.
        ClearNew(nUBucket, nUBucketPos);
        assert(vvNew[nUBucket][nUBucketPos] == -1);

        infoOld.nRefCount = 1;
        vvNew[nUBucket][nUBucketPos] = nIdEvict;
        // Balances the decrement above. With 100 new and 20 tried entries, an eviction into an
        // empty slot leaves both counts as they were; if ClearNew deleted an occupant, 99 new ones
        // remain.
        nNew++;
    }
    assert(vvTried[nKBucket][nKBucketPos] == -1);

    vvTried[nKBucket][nKBucketPos] = nId;
    nTried++;
    info.fInTried = true;
}

void CAddrMan::Good_(const CService& addr, int64_t nTime)
{
    int nId;
    // Set even when the address is unknown, because Attempt_ uses it to decide whether a failure
    // counts for any entry.
    nLastGoodTime = nTime;

    CAddrInfo* pinfo = Find(addr, &nId);
    if (!pinfo) return;
    CAddrInfo& info = *pinfo;
    if (info != addr) return; // another port

    info.nLastSuccessTime = nTime;
    info.nLastTryTime = nTime;
    info.nTryCount = 0;
    // nTime is not updated here: that would leak when we connected.

    if (info.fInTried) return;

    // Find a new bucket holding the entry, starting at a random one.
    const int nRnd = RandomInt(NEW_BUCKETS);
    // Only whether a slot was found matters below; MakeTried finds all the references itself.
    int nUBucket = -1;
    for (unsigned int n = 0; n < NEW_BUCKETS; n++) {
        const int nB = (n + nRnd) % NEW_BUCKETS;
        const int nBpos = info.GetBucketPosition(nBucketKey, true, nB);
        if (vvNew[nB][nBpos] == nId) {
            nUBucket = nB;
            break;
        }
    }
    if (nUBucket == -1) return;

    LogPrint("addrman", "Moving %s to tried\n", addr.ToString());
    MakeTried(info, nId);
}

bool CAddrMan::Add_(const CAddress& addr, const CNetAddr& source, int64_t nTimePenalty)
{
    if (!addr.IsRoutable()) return false;

    bool fNew = false;
    int nId;
    CAddrInfo* pinfo = Find(addr, &nId);

    // An address that announces itself is not penalised.
    if (static_cast<const CNetAddr&>(addr) == source) nTimePenalty = 0;

    if (pinfo) {
        const bool fCurrentlyOnline = (GetAdjustedTime() - int64_t(addr.nTime) < 24 * 60 * 60);
        // A stored time is refreshed only when it lags by more than the interval plus the penalty.
        // For a recent offer with time T and a two-hour penalty, it must be older than T - 10800,
        // and it then becomes T - 7200.
        const int64_t nUpdateInterval = (fCurrentlyOnline ? 60 * 60 : 24 * 60 * 60);
        if (addr.nTime &&
            (!pinfo->nTime || int64_t(pinfo->nTime) < int64_t(addr.nTime) - nUpdateInterval - nTimePenalty)) {
            pinfo->nTime = std::max((int64_t)0, int64_t(addr.nTime) - nTimePenalty);
        }

        // Reports can only add service bits here; SetServices_ is what replaces them.
        pinfo->nServices = ServiceFlags(pinfo->nServices | addr.nServices);

        // A refresh without penalty has just made both times equal, so such an offer ends here and
        // adds no reference.
        if (!addr.nTime || (pinfo->nTime && addr.nTime <= pinfo->nTime)) return false;
        if (pinfo->fInTried) return false;
        if (pinfo->nRefCount == MAX_NEW_REFS) return false;

        // Each further reference is half as likely as the one before.
        int nFactor = 1;
        // An entry with 3 references gets factor 8, so only one offer in eight goes on to seek
        // another slot.
        for (int n = 0; n < pinfo->nRefCount; n++) nFactor *= 2;
        if (nFactor > 1 && (RandomInt(nFactor) != 0)) return false;
    } else {
        pinfo = Create(addr, source, &nId);
        pinfo->nTime = std::max((int64_t)0, (int64_t)pinfo->nTime - nTimePenalty);
        // Counted before a slot is found, so that the decrement in Delete balances if none is.
        nNew++;
        fNew = true;
    }

    // The source of this offer is used, not the one stored in the entry. That is how reports from
    // different source groups give one address several slots.
    const int nUBucket = pinfo->GetNewBucket(nBucketKey, source);
    const int nUBucketPos = pinfo->GetBucketPosition(nBucketKey, true, nUBucket);
    if (vvNew[nUBucket][nUBucketPos] != nId) {
        bool fInsert = vvNew[nUBucket][nUBucketPos] == -1;
        if (!fInsert) {
            CAddrInfo& infoExisting = mapInfo[vvNew[nUBucket][nUBucketPos]];
            // A sound occupant gives way only if it has another slot and the newcomer has none:
            // one with 3 references drops to 2 and survives.
            if (infoExisting.IsTerrible() || (infoExisting.nRefCount > 1 && pinfo->nRefCount == 0)) {
                fInsert = true;
            }
        }
        if (fInsert) {
            ClearNew(nUBucket, nUBucketPos);
            pinfo->nRefCount++;
            vvNew[nUBucket][nUBucketPos] = nId;
        } else if (pinfo->nRefCount == 0) {
            // Only an entry created in this call can have no reference here, as a known one
            // outside tried holds at least one slot.
            Delete(nId);
        }
    }
    return fNew;
}

void CAddrMan::Attempt_(const CService& addr, bool fCountFailure, int64_t nTime)
{
    CAddrInfo* pinfo = Find(addr);
    if (!pinfo) return;
    CAddrInfo& info = *pinfo;
    if (info != addr) return;

    info.nLastTryTime = nTime;
    // An entry is charged at most once between two successes of any peer, so failures do not pile
    // up while nothing can be reached. After a success at 1000, a try at 1100 counts and one at
    // 1200 does not; after another success at 1300, a try at 1400 counts again.
    if (fCountFailure && info.nLastCountedTry < nLastGoodTime) {
        info.nLastCountedTry = nTime;
        info.nTryCount++;
    }
}

CAddrInfo CAddrMan::Select_(bool newOnly)
{
    // size() takes cs_addrTables again, which works because the lock is recursive.
    if (size() == 0) return CAddrInfo();
    if (newOnly && nNew == 0) return CAddrInfo();

    // Either table, each with probability one half when both hold entries.
    const bool fTried = !newOnly && (nTried > 0 && (nNew == 0 || RandomInt(2) == 0));
    const int nBucketCount = fTried ? TRIED_BUCKETS : NEW_BUCKETS;
    auto Slot = [&](int bucket, int pos) { return fTried ? vvTried[bucket][pos] : vvNew[bucket][pos]; };

    double fChanceFactor = 1.0;
    while (true) {
        int nBucket = RandomInt(nBucketCount);
        int nBucketPos = RandomInt(BUCKET_SLOTS);
        // Ends only because the chosen table holds at least one entry, which the checks above
        // ensure.
        while (Slot(nBucket, nBucketPos) == -1) {
            nBucket = (uint32_t(nBucket) + fastRand.NextRand32()) % nBucketCount;
            nBucketPos = (uint32_t(nBucketPos) + fastRand.NextRand32()) % BUCKET_SLOTS;
        }
        const CAddrInfo& info = mapInfo[Slot(nBucket, nBucketPos)];
        if (RandomInt(1 << 30) < fChanceFactor * info.GetChance() * (1 << 30)) return info;
        // Each rejection raises the odds of the next draw, so the loop ends even if all weights
        // are low. At weight 0.01, 26 rejections give a factor of about 114 and the next draw is
        // certain to be accepted.
        fChanceFactor *= 1.2;
    }
}

void CAddrMan::GetAddr_(std::vector<CAddress>& vAddr)
{
    // Integer division rounds down: 1000 entries allow 230 addresses, 5 allow one, and 4 allow
    // none.
    unsigned int nNodes = GETADDR_MAX_PCT * vRandom.size() / 100;
    if (nNodes > GETADDR_MAX) nNodes = GETADDR_MAX;

    // A partial Fisher-Yates shuffle; worthless entries use up positions.
    for (unsigned int n = 0; n < vRandom.size(); n++) {
        if (vAddr.size() >= nNodes) break;
        // Draws only from position n onwards, so an entry already visited cannot come up again.
        const int nRndPos = RandomInt(vRandom.size() - n) + n;
        SwapRandom(n, nRndPos);
        assert(mapInfo.count(vRandom[n]) == 1);
        const CAddrInfo& ai = mapInfo[vRandom[n]];
        // Only the CAddress part is copied; source, attempt counts and success times stay inside
        // the manager.
        if (!ai.IsTerrible()) vAddr.push_back(ai);
    }
}

void CAddrMan::Connected_(const CService& addr, int64_t nTime)
{
    CAddrInfo* pinfo = Find(addr);
    if (!pinfo) return;
    CAddrInfo& info = *pinfo;
    if (info != addr) return;

    const int64_t nUpdateInterval = 20 * 60;
    // Moves the time forward in steps of more than 20 minutes. A stored time ahead of nTime gives
    // a negative difference and is left alone.
    if (nTime - int64_t(info.nTime) > nUpdateInterval) info.nTime = nTime;
}

void CAddrMan::SetServices_(const CService& addr, ServiceFlags nServices)
{
    CAddrInfo* pinfo = Find(addr);
    if (!pinfo) return;
    CAddrInfo& info = *pinfo;
    if (info != addr) return;
    info.nServices = nServices;
}

int CAddrMan::DropUnreferenced()
{
    int nLostUnk = 0;
    for (auto it = mapInfo.begin(); it != mapInfo.end();) {
        if (it->second.fInTried == false && it->second.nRefCount == 0) {
            const int nId = it->first;
            // Step on before deleting: Delete erases this map element, which would invalidate an
            // iterator still pointing at it.
            ++it;
            Delete(nId);
            nLostUnk++;
        } else {
            ++it;
        }
    }
    return nLostUnk;
}

size_t CAddrMan::size() const
{
    LOCK(cs_addrTables);
    return vRandom.size();
}

bool CAddrMan::Add(const CAddress& addr, const CNetAddr& source, int64_t nTimePenalty)
{
    LOCK(cs_addrTables);
    const bool fRet = Add_(addr, source, nTimePenalty);
    if (fRet) {
        LogPrint("addrman", "Added %s from %s: %i tried, %i new\n", addr.ToStringIPPort(), source.ToString(), nTried,
                 nNew);
    }
    return fRet;
}

bool CAddrMan::Add(const std::vector<CAddress>& vAddr, const CNetAddr& source, int64_t nTimePenalty)
{
    LOCK(cs_addrTables);
    int nAdd = 0;
    // The whole batch runs under one lock, so other threads see either none or all of it.
    for (const CAddress& addr : vAddr) nAdd += Add_(addr, source, nTimePenalty) ? 1 : 0;
    if (nAdd) {
        LogPrint("addrman", "Added %i addresses from %s: %i tried, %i new\n", nAdd, source.ToString(), nTried, nNew);
    }
    return nAdd > 0;
}

void CAddrMan::Good(const CService& addr, int64_t nTime)
{
    LOCK(cs_addrTables);
    Good_(addr, nTime);
}

void CAddrMan::Attempt(const CService& addr, bool fCountFailure, int64_t nTime)
{
    LOCK(cs_addrTables);
    Attempt_(addr, fCountFailure, nTime);
}

CAddrInfo CAddrMan::Select(bool newOnly)
{
    LOCK(cs_addrTables);
    return Select_(newOnly);
}

std::vector<CAddress> CAddrMan::GetAddr()
{
    std::vector<CAddress> vAddr;
    LOCK(cs_addrTables);
    GetAddr_(vAddr);
    return vAddr;
}

void CAddrMan::Connected(const CService& addr, int64_t nTime)
{
    LOCK(cs_addrTables);
    Connected_(addr, nTime);
}

void CAddrMan::SetServices(const CService& addr, ServiceFlags nServices)
{
    LOCK(cs_addrTables);
    SetServices_(addr, nServices);
}

uint256 CAddrMan::GetBucketKey() const
{
    LOCK(cs_addrTables);
    return nBucketKey;
}

size_t CAddrMan::NewCount() const
{
    LOCK(cs_addrTables);
    return nNew;
}

size_t CAddrMan::TriedCount() const
{
    LOCK(cs_addrTables);
    return nTried;
}

// Scans the table instead of computing the position, so the answer shows where the entry really
// is. fInTried is set only when the address is known, while slots is emptied in either case.
bool CAddrMan::GetPlacement(const CNetAddr& addr, bool& fInTried, std::vector<std::pair<int, int>>& slots) const
{
    LOCK(cs_addrTables);
    slots.clear();
    auto it = mapIdByAddr.find(addr);
    if (it == mapIdByAddr.end()) return false;
    const int nId = it->second;
    fInTried = mapInfo.at(nId).fInTried;
    if (fInTried) {
        for (int b = 0; b < TRIED_BUCKETS; b++) {
            for (int i = 0; i < BUCKET_SLOTS; i++) {
                if (vvTried[b][i] == nId) slots.emplace_back(b, i);
            }
        }
    } else {
        for (int b = 0; b < NEW_BUCKETS; b++) {
            for (int i = 0; i < BUCKET_SLOTS; i++) {
                if (vvNew[b][i] == nId) slots.emplace_back(b, i);
            }
        }
    }
    return true;
}

// Collects what the entries claim, then ticks it off against the slots. A slot without a claim
// fails at once, and a claim without a slot is left over at the end.
bool CAddrMan::CheckConsistency() const
{
    LOCK(cs_addrTables);
    std::set<int> setTried;
    std::map<int, int> mapNew;
    if (vRandom.size() != size_t(nTried + nNew)) return false;
    if (mapInfo.size() != vRandom.size() || mapIdByAddr.size() != vRandom.size()) return false;

    for (const auto& entry : mapInfo) {
        const int n = entry.first;
        const CAddrInfo& info = entry.second;
        if (info.fInTried) {
            if (info.nRefCount) return false;
            setTried.insert(n);
        } else {
            if (info.nRefCount < 1 || info.nRefCount > MAX_NEW_REFS) return false;
            mapNew[n] = info.nRefCount;
        }
        auto it = mapIdByAddr.find(info);
        if (it == mapIdByAddr.end() || it->second != n) return false;
        if (info.nRandomIndex < 0 || size_t(info.nRandomIndex) >= vRandom.size() || vRandom[info.nRandomIndex] != n) {
            return false;
        }
        if (info.nLastTryTime < 0) return false;
    }
    if (setTried.size() != size_t(nTried) || mapNew.size() != size_t(nNew)) return false;

    for (int n = 0; n < TRIED_BUCKETS; n++) {
        for (int i = 0; i < BUCKET_SLOTS; i++) {
            if (vvTried[n][i] == -1) continue;
            if (!setTried.count(vvTried[n][i])) return false;
            const CAddrInfo& info = mapInfo.at(vvTried[n][i]);
            if (info.GetTriedBucket(nBucketKey) != n || info.GetBucketPosition(nBucketKey, false, n) != i) return false;
            // Once erased, the same id in a second tried slot fails the lookup above.
            setTried.erase(vvTried[n][i]);
        }
    }
    for (int n = 0; n < NEW_BUCKETS; n++) {
        for (int i = 0; i < BUCKET_SLOTS; i++) {
            if (vvNew[n][i] == -1) continue;
            if (!mapNew.count(vvNew[n][i])) return false;
            // Only the slot can be verified here: the bucket depends on the source of each offer,
            // and the entry keeps just one source.
            if (mapInfo.at(vvNew[n][i]).GetBucketPosition(nBucketKey, true, n) != i) return false;
            // An entry claiming 3 references is removed at its third slot; a fourth would then
            // fail the lookup.
            if (--mapNew[vvNew[n][i]] == 0) mapNew.erase(vvNew[n][i]);
        }
    }
    return setTried.empty() && mapNew.empty();
}
