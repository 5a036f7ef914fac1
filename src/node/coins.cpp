// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/coins.h>

#include <util/random.h>

#include <atomic>
#include <limits>
#include <stdexcept>

CCoinsViewCache* pcoinsTip = nullptr;

void CCoins::FromTx(const CTransaction& tx, int nHeightIn)
{
    fCoinBase = tx.IsCoinBase();
    vout = tx.vout;
    nHeight = nHeightIn;
    nVersion = tx.nVersion;
    ClearUnspendable();
}

void CCoins::Clear()
{
    fCoinBase = false;
    std::vector<CTxOut>().swap(vout);
    nHeight = 0;
    nVersion = 0;
}

void CCoins::Cleanup()
{
    while (vout.size() > 0 && vout.back().IsNull()) vout.pop_back();
    if (vout.empty()) std::vector<CTxOut>().swap(vout);
}

void CCoins::ClearUnspendable()
{
    for (CTxOut& txout : vout) {
        if (txout.scriptPubKey.IsUnspendable()) txout.SetNull();
    }
    Cleanup();
}

void CCoins::swap(CCoins& to)
{
    std::swap(to.fCoinBase, fCoinBase);
    to.vout.swap(vout);
    std::swap(to.nHeight, nHeight);
    std::swap(to.nVersion, nVersion);
}

void CCoins::CalcMaskSize(unsigned int& nBytes, unsigned int& nNonzeroBytes) const
{
    unsigned int nLastUsedByte = 0;
    for (unsigned int b = 0; 2 + b * 8 < vout.size(); b++) {
        bool fZero = true;
        for (unsigned int i = 0; i < 8 && 2 + b * 8 + i < vout.size(); i++) {
            if (!vout[2 + b * 8 + i].IsNull()) {
                fZero = false;
                break;
            }
        }
        if (!fZero) {
            nLastUsedByte = b + 1;
            nNonzeroBytes++;
        }
    }
    nBytes += nLastUsedByte;
}

bool CCoins::Spend(uint32_t nPos)
{
    if (!IsAvailable(nPos)) return false;
    // SetNull releases the script's heap block as well.
    vout[nPos].SetNull();
    Cleanup();
    return true;
}

namespace {

// Two secret salts drawn once per process (a view is made for every block
// connected, and drawing random bytes each time costs more than the map);
// each hasher then takes them with a count of its own folded into the
// second, so that every map still hashes differently.
struct HasherSalts {
    const uint64_t k0 = GetRand(std::numeric_limits<uint64_t>::max());
    const uint64_t k1 = GetRand(std::numeric_limits<uint64_t>::max());
    std::atomic<uint64_t> nNext{0};
};

HasherSalts& Salts()
{
    static HasherSalts salts;
    return salts;
}

} // namespace

SaltedTxidHasher::SaltedTxidHasher()
    : k0(Salts().k0), k1(Salts().k1 ^ Salts().nNext.fetch_add(1, std::memory_order_relaxed)) {}

CCoinsViewCursor::~CCoinsViewCursor() {}

bool CCoinsView::GetCoins(const uint256&, CCoins&) const { return false; }
bool CCoinsView::HaveCoins(const uint256&) const { return false; }
uint256 CCoinsView::GetBestBlock() const { return uint256(); }
bool CCoinsView::BatchWrite(CoinsCacheMap&, const uint256&) { return false; }
CCoinsViewCursor* CCoinsView::Cursor() const { return nullptr; }

CCoinsViewBacked::CCoinsViewBacked(CCoinsView* viewIn) : base(viewIn) {}
bool CCoinsViewBacked::GetCoins(const uint256& txid, CCoins& coins) const { return base->GetCoins(txid, coins); }
bool CCoinsViewBacked::HaveCoins(const uint256& txid) const { return base->HaveCoins(txid); }
uint256 CCoinsViewBacked::GetBestBlock() const { return base->GetBestBlock(); }
void CCoinsViewBacked::SetBackend(CCoinsView& viewIn) { base = &viewIn; }
bool CCoinsViewBacked::BatchWrite(CoinsCacheMap& mapCoins, const uint256& hashBlock) { return base->BatchWrite(mapCoins, hashBlock); }
CCoinsViewCursor* CCoinsViewBacked::Cursor() const { return base->Cursor(); }

CCoinsModifier::CCoinsModifier(CCoinsViewCache& cache_, CoinsCacheMap::iterator it_, size_t usage)
    : cache(cache_), it(it_), cachedCoinMemUsage(usage)
{
    assert(!cache.hasModifier);
    cache.hasModifier = true;
}

CCoinsModifier::~CCoinsModifier()
{
    assert(cache.hasModifier);
    cache.hasModifier = false;
    it->second.coins.Cleanup();
    cache.cachedCoinsUsage -= cachedCoinMemUsage;
    if ((it->second.flags & CCoinsCacheEntry::FRESH) && it->second.coins.IsPruned()) {
        // Nothing below ever held these outputs: nothing needs to go down.
        cache.cacheCoins.erase(it);
    } else {
        cache.cachedCoinsUsage += it->second.coins.DynamicMemoryUsage();
    }
}

CCoinsViewCache::CCoinsViewCache(CCoinsView* baseIn) : CCoinsViewBacked(baseIn), hasModifier(false), cachedCoinsUsage(0) {}

CCoinsViewCache::~CCoinsViewCache()
{
    assert(!hasModifier);
}

size_t CCoinsViewCache::DynamicMemoryUsage() const
{
    // One node: the link pointer, then the id with its entry (the hasher is
    // noexcept, so no hash is cached in the node).
    const size_t nNode = memusage::MallocUsage(sizeof(void*) + sizeof(CoinsCacheMap::value_type));
    const size_t nBuckets = memusage::MallocUsage(sizeof(void*) * cacheCoins.bucket_count());
    return cacheCoins.size() * nNode + nBuckets + cachedCoinsUsage;
}

void CCoinsViewCache::RecountUsage() const
{
    cachedCoinsUsage = 0;
    for (const auto& entry : cacheCoins) cachedCoinsUsage += entry.second.coins.DynamicMemoryUsage();
}

CoinsCacheMap::iterator CCoinsViewCache::FetchCoins(const uint256& txid) const
{
    CoinsCacheMap::iterator it = cacheCoins.find(txid);
    if (it != cacheCoins.end()) return it;
    CCoins tmp;
    if (!base->GetCoins(txid, tmp)) return cacheCoins.end();
    CoinsCacheMap::iterator ret = cacheCoins.emplace(txid, CCoinsCacheEntry()).first;
    tmp.swap(ret->second.coins);
    if (ret->second.coins.IsPruned()) {
        // The base holds only a pruned record: no unspent version below.
        ret->second.flags = CCoinsCacheEntry::FRESH;
    }
    cachedCoinsUsage += ret->second.coins.DynamicMemoryUsage();
    return ret;
}

bool CCoinsViewCache::GetCoins(const uint256& txid, CCoins& coins) const
{
    CoinsCacheMap::const_iterator it = FetchCoins(txid);
    if (it == cacheCoins.end()) return false;
    coins = it->second.coins;
    return true;
}

CCoinsModifier CCoinsViewCache::ModifyCoins(const uint256& txid)
{
    assert(!hasModifier);
    std::pair<CoinsCacheMap::iterator, bool> ret = cacheCoins.emplace(txid, CCoinsCacheEntry());
    size_t cachedCoinUsage = 0;
    if (ret.second) {
        if (!base->GetCoins(txid, ret.first->second.coins)) {
            // The base has nothing for this id: a new record, FRESH.
            ret.first->second.coins.Clear();
            ret.first->second.flags = CCoinsCacheEntry::FRESH;
        } else if (ret.first->second.coins.IsPruned()) {
            ret.first->second.flags = CCoinsCacheEntry::FRESH;
        }
    } else {
        cachedCoinUsage = ret.first->second.coins.DynamicMemoryUsage();
    }
    // Assume the caller changes the record: it must travel down.
    ret.first->second.flags |= CCoinsCacheEntry::DIRTY;
    return CCoinsModifier(*this, ret.first, cachedCoinUsage);
}

CCoinsModifier CCoinsViewCache::ModifyNewCoins(const uint256& txid, bool coinbase)
{
    assert(!hasModifier);
    std::pair<CoinsCacheMap::iterator, bool> ret = cacheCoins.emplace(txid, CCoinsCacheEntry());
    if (!coinbase) {
        // A new non-coinbase transaction cannot have unspent outputs yet.
        if (!ret.first->second.coins.IsPruned()) {
            throw std::logic_error("ModifyNewCoins should not find pre-existing coins on a non-coinbase unless they are pruned!");
        }
        // A DIRTY pruned entry may stand for a spend the base has not seen
        // yet; only an entry without pending change may be marked FRESH.
        if (!(ret.first->second.flags & CCoinsCacheEntry::DIRTY)) ret.first->second.flags |= CCoinsCacheEntry::FRESH;
    }
    // The usage of the old record leaves the figure now: the modifier adds
    // the new record's usage when it closes.
    cachedCoinsUsage -= ret.first->second.coins.DynamicMemoryUsage();
    ret.first->second.coins.Clear();
    ret.first->second.flags |= CCoinsCacheEntry::DIRTY;
    return CCoinsModifier(*this, ret.first, 0);
}

const CCoins* CCoinsViewCache::AccessCoins(const uint256& txid) const
{
    CoinsCacheMap::const_iterator it = FetchCoins(txid);
    if (it == cacheCoins.end()) return nullptr;
    return &it->second.coins;
}

bool CCoinsViewCache::HaveCoins(const uint256& txid) const
{
    CoinsCacheMap::const_iterator it = FetchCoins(txid);
    // A pruned record has an empty vout (Cleanup guarantees it).
    return it != cacheCoins.end() && !it->second.coins.vout.empty();
}

bool CCoinsViewCache::HaveCoinsInCache(const uint256& txid) const
{
    return cacheCoins.count(txid) != 0;
}

uint256 CCoinsViewCache::GetBestBlock() const
{
    if (hashBlock.IsNull()) hashBlock = base->GetBestBlock();
    return hashBlock;
}

void CCoinsViewCache::SetBestBlock(const uint256& hashBlockIn)
{
    hashBlock = hashBlockIn;
}

bool CCoinsViewCache::BatchWrite(CoinsCacheMap& mapCoins, const uint256& hashBlockIn)
{
    assert(!hasModifier);
    for (CoinsCacheMap::iterator it = mapCoins.begin(); it != mapCoins.end(); it = mapCoins.erase(it)) {
        // Clean entries of the child are the same as here: nothing to do.
        if (!(it->second.flags & CCoinsCacheEntry::DIRTY)) continue;
        CoinsCacheMap::iterator itUs = cacheCoins.find(it->first);
        if (itUs == cacheCoins.end()) {
            // A FRESH entry that ended pruned was created and spent in the
            // child: nothing of it needs to exist here.
            if (!((it->second.flags & CCoinsCacheEntry::FRESH) && it->second.coins.IsPruned())) {
                CCoinsCacheEntry& entry = cacheCoins[it->first];
                entry.coins.swap(it->second.coins);
                cachedCoinsUsage += entry.coins.DynamicMemoryUsage();
                entry.flags = CCoinsCacheEntry::DIRTY;
                // FRESH travels up only where this cache has no entry: then
                // the child's knowledge of the base is this cache's too.
                if (it->second.flags & CCoinsCacheEntry::FRESH) entry.flags |= CCoinsCacheEntry::FRESH;
            }
            continue;
        }
        // The child believed nothing unspent was below; this cache disagrees.
        if ((it->second.flags & CCoinsCacheEntry::FRESH) && !itUs->second.coins.IsPruned()) {
            throw std::logic_error("FRESH flag misapplied to cache entry for base transaction with spendable outputs");
        }
        if ((itUs->second.flags & CCoinsCacheEntry::FRESH) && it->second.coins.IsPruned()) {
            // Nothing unspent below and nothing left here: drop the entry.
            cachedCoinsUsage -= itUs->second.coins.DynamicMemoryUsage();
            cacheCoins.erase(itUs);
        } else {
            cachedCoinsUsage -= itUs->second.coins.DynamicMemoryUsage();
            itUs->second.coins.swap(it->second.coins);
            cachedCoinsUsage += itUs->second.coins.DynamicMemoryUsage();
            itUs->second.flags |= CCoinsCacheEntry::DIRTY;
        }
    }
    hashBlock = hashBlockIn;
    return true;
}

bool CCoinsViewCache::Flush()
{
    bool fOk = false;
    try {
        fOk = base->BatchWrite(cacheCoins, hashBlock);
    } catch (...) {
        RecountUsage();
        throw;
    }
    if (fOk) {
        cacheCoins.clear();
        cachedCoinsUsage = 0;
    } else {
        RecountUsage();
    }
    return fOk;
}

void CCoinsViewCache::Uncache(const uint256& txid)
{
    CoinsCacheMap::iterator it = cacheCoins.find(txid);
    if (it != cacheCoins.end() && it->second.flags == 0) {
        cachedCoinsUsage -= it->second.coins.DynamicMemoryUsage();
        cacheCoins.erase(it);
    }
}

unsigned int CCoinsViewCache::GetCacheSize() const
{
    return cacheCoins.size();
}

const CTxOut& CCoinsViewCache::GetOutputFor(const CTxIn& input) const
{
    const CCoins* coins = AccessCoins(input.prevout.hash);
    assert(coins && coins->IsAvailable(input.prevout.n));
    return coins->vout[input.prevout.n];
}

CAmount CCoinsViewCache::GetValueIn(const CTransaction& tx) const
{
    if (tx.IsCoinBase()) return 0;
    CAmount nResult = 0;
    for (const CTxIn& in : tx.vin) nResult += GetOutputFor(in).nValue;
    return nResult;
}

bool CCoinsViewCache::HaveInputs(const CTransaction& tx) const
{
    if (tx.IsCoinBase()) return true;
    for (const CTxIn& in : tx.vin) {
        const CCoins* coins = AccessCoins(in.prevout.hash);
        if (!coins || !coins->IsAvailable(in.prevout.n)) return false;
    }
    return true;
}

double CCoinsViewCache::GetPriority(const CTransaction& tx, int nHeight, CAmount& inChainInputValue) const
{
    inChainInputValue = 0;
    if (tx.IsCoinBase()) return 0.0;
    double dResult = 0.0;
    for (const CTxIn& txin : tx.vin) {
        const CCoins* coins = AccessCoins(txin.prevout.hash);
        assert(coins);
        if (!coins->IsAvailable(txin.prevout.n)) continue;
        if (coins->nHeight <= nHeight) {
            dResult += double(coins->vout[txin.prevout.n].nValue) * int(nHeight - coins->nHeight);
            inChainInputValue += coins->vout[txin.prevout.n].nValue;
        }
    }
    return tx.ComputePriority(dResult);
}
