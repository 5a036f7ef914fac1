// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Coins records and the cache stack. The merge rules of BatchWrite are one
// table; a differential test runs random operations on stacks of caches
// over a map-backed base and compares, after every step, what the stack
// shows with a plain map of what the base would hold after a full flush.

#include <node/coins.h>
#include <primitives/transaction.h>
#include <script/script.h>
#include <util/random.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace {

uint256 TxId(unsigned n)
{
    uint256 h;
    h.begin()[0] = (unsigned char)n;
    h.begin()[1] = (unsigned char)(n >> 8);
    h.begin()[31] = 0xc0;
    return h;
}

CScript P2PKH(unsigned char fill)
{
    CScript s;
    s << OP_DUP << OP_HASH160 << std::vector<unsigned char>(20, fill) << OP_EQUALVERIFY << OP_CHECKSIG;
    return s;
}

// A base view over a std::map that stores what it is given, as the
// database does (pruned records erased), and can be told to fail.
class MapView : public CCoinsView
{
public:
    std::map<uint256, CCoins> map;
    uint256 best;
    enum { OK, REFUSE, THROW } mode = OK;
    int writes = 0;

    bool GetCoins(const uint256& txid, CCoins& coins) const override
    {
        auto it = map.find(txid);
        if (it == map.end()) return false;
        coins = it->second;
        return true;
    }
    bool HaveCoins(const uint256& txid) const override
    {
        auto it = map.find(txid);
        return it != map.end() && !it->second.IsPruned();
    }
    uint256 GetBestBlock() const override { return best; }
    bool BatchWrite(CoinsCacheMap& mapCoins, const uint256& hashBlock) override
    {
        if (mode == REFUSE) return false;
        if (mode == THROW) throw std::runtime_error("write failed");
        writes++;
        for (auto& e : mapCoins) {
            if (!(e.second.flags & CCoinsCacheEntry::DIRTY)) continue;
            if (e.second.coins.IsPruned()) {
                map.erase(e.first);
            } else {
                map[e.first] = e.second.coins;
            }
        }
        mapCoins.clear();
        if (!hashBlock.IsNull()) best = hashBlock;
        return true;
    }
};

// Access to a cache's entries and its memory figure.
class TestCache : public CCoinsViewCache
{
public:
    explicit TestCache(CCoinsView* base) : CCoinsViewCache(base) {}
    CoinsCacheMap& Map() { return cacheCoins; }
    size_t Usage() const { return cachedCoinsUsage; }
    size_t RecountedUsage() const
    {
        size_t n = 0;
        for (const auto& e : cacheCoins) n += e.second.coins.DynamicMemoryUsage();
        return n;
    }
    void Put(const uint256& txid, const CCoins& coins, unsigned char flags)
    {
        CCoinsCacheEntry& e = cacheCoins[txid];
        cachedCoinsUsage -= e.coins.DynamicMemoryUsage();
        e.coins = coins;
        e.flags = flags;
        cachedCoinsUsage += e.coins.DynamicMemoryUsage();
    }
};

CCoins OneOutput(CAmount value)
{
    CCoins c;
    c.nHeight = 1;
    c.nVersion = 1;
    c.vout.push_back(CTxOut(value, P2PKH(0x11)));
    return c;
}

const CCoins PRUNED;

CScript Filled(size_t n)
{
    const std::vector<unsigned char> v(n, 0x51);
    return CScript(v.begin(), v.end());
}

} // namespace

TEST(Coins, RecordOperations)
{
    CCoins c = OneOutput(5);
    c.vout.resize(3);
    c.vout[1] = CTxOut(6, P2PKH(1));
    c.vout[2] = CTxOut(7, P2PKH(2));
    // Spending output 0 keeps the size; spending the last one trims it.
    EXPECT_TRUE(c.Spend(0));
    EXPECT_EQ(c.vout.size(), 3u);
    EXPECT_FALSE(c.Spend(0));
    EXPECT_FALSE(c.Spend(3));
    EXPECT_FALSE(c.Spend(0xffffffff));
    EXPECT_TRUE(c.Spend(2));
    EXPECT_EQ(c.vout.size(), 2u);
    EXPECT_FALSE(c.IsPruned());
    EXPECT_TRUE(c.Spend(1));
    EXPECT_TRUE(c.IsPruned());
    EXPECT_TRUE(c.vout.empty());
    EXPECT_EQ(c.vout.capacity(), 0u);
    EXPECT_EQ(c.DynamicMemoryUsage(), 0u);

    // Outputs 0 and 2 unspent, 1 spent: spending 2 leaves one output.
    CCoins d = OneOutput(1);
    d.vout.resize(3);
    d.vout[2] = CTxOut(3, P2PKH(3));
    EXPECT_TRUE(d.Spend(2));
    EXPECT_EQ(d.vout.size(), 1u);

    // From a transaction: unspendable outputs are null, coinbase detected.
    CMutableTransaction mtx;
    mtx.nVersion = 3;
    mtx.vin.resize(1);
    mtx.vout.push_back(CTxOut(1, P2PKH(4)));
    mtx.vout.push_back(CTxOut(2, CScript() << OP_RETURN));
    mtx.vout.push_back(CTxOut(3, Filled(10001)));
    const CTransaction tx(mtx);
    const CCoins fromTx(tx, 77);
    EXPECT_TRUE(fromTx.fCoinBase);
    EXPECT_EQ(fromTx.nHeight, 77);
    EXPECT_EQ(fromTx.nVersion, 3);
    EXPECT_EQ(fromTx.vout.size(), 1u);
    // A heap-held script counts, an inline one does not.
    CCoins big = OneOutput(1);
    const size_t small = big.DynamicMemoryUsage();
    big.vout[0].scriptPubKey = Filled(100);
    EXPECT_EQ(big.DynamicMemoryUsage(), small + memusage::MallocUsage(big.vout[0].scriptPubKey.capacity()));
}

// The merge of a child entry into this cache, by the states of both.
TEST(Coins, BatchWriteMergeTable)
{
    const unsigned char D = CCoinsCacheEntry::DIRTY, F = CCoinsCacheEntry::FRESH;
    const CAmount ABSENT = -2, PRUNE = -1;
    const struct {
        CAmount parent;
        unsigned char parentFlags;
        CAmount child;
        unsigned char childFlags;
        CAmount result;
        unsigned char resultFlags;
        const char* error;
    } rows[] = {
        // Child not dirty: nothing happens.
        {ABSENT, 0, 10, 0, ABSENT, 0, nullptr},
        {20, D, 10, F, 20, D, nullptr},
        // Parent without entry.
        {ABSENT, 0, PRUNE, D | F, ABSENT, 0, nullptr},
        {ABSENT, 0, PRUNE, D, PRUNE, D, nullptr},
        {ABSENT, 0, 10, D, 10, D, nullptr},
        {ABSENT, 0, 10, D | F, 10, D | F, nullptr},
        // Child FRESH against spendable parent: the caller's bookkeeping is wrong.
        {20, 0, 10, D | F, 20, 0, "FRESH flag misapplied to cache entry for base transaction with spendable outputs"},
        {20, D | F, PRUNE, D | F, 20, D | F, "FRESH flag misapplied to cache entry for base transaction with spendable outputs"},
        // Parent FRESH and child pruned: the entry goes.
        {PRUNE, F, PRUNE, D | F, ABSENT, 0, nullptr},
        {20, D | F, PRUNE, D, ABSENT, 0, nullptr},
        {PRUNE, D | F, PRUNE, D, ABSENT, 0, nullptr},
        // Otherwise the child's record wins; the parent's FRESH stays as it was.
        {20, 0, PRUNE, D, PRUNE, D, nullptr},
        {20, D, 10, D, 10, D, nullptr},
        {20, D | F, 10, D, 10, D | F, nullptr},
        {PRUNE, F, 10, D | F, 10, D | F, nullptr},
        {PRUNE, 0, 10, D | F, 10, D, nullptr},
        {PRUNE, D, 10, D, 10, D, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.parent << "/" << int(r.parentFlags) << " <- " << r.child << "/" << int(r.childFlags));
        CCoinsView empty;
        TestCache parent(&empty);
        TestCache child(&parent);
        const uint256 id = TxId(1);
        if (r.parent != ABSENT) parent.Put(id, r.parent == PRUNE ? PRUNED : OneOutput(r.parent), r.parentFlags);
        child.Put(id, r.child == PRUNE ? PRUNED : OneOutput(r.child), r.childFlags);
        const uint256 best = TxId(99);
        child.SetBestBlock(best);
        if (r.error) {
            try {
                child.Flush();
                ADD_FAILURE() << "no exception";
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), r.error);
            }
        } else {
            EXPECT_TRUE(child.Flush());
            EXPECT_EQ(child.GetCacheSize(), 0u);
            EXPECT_EQ(parent.GetBestBlock(), best);
        }
        EXPECT_EQ(child.Usage(), child.RecountedUsage());
        EXPECT_EQ(parent.Usage(), parent.RecountedUsage());
        auto it = parent.Map().find(id);
        if (r.result == ABSENT) {
            EXPECT_TRUE(it == parent.Map().end());
            continue;
        }
        ASSERT_TRUE(it != parent.Map().end());
        EXPECT_EQ(it->second.flags, r.resultFlags);
        EXPECT_EQ(it->second.coins, r.result == PRUNE ? PRUNED : OneOutput(r.result));
    }
}

TEST(Coins, FetchModifyAndFreshEntries)
{
    MapView base;
    base.map[TxId(1)] = PRUNED; // a pruned record below
    base.map[TxId(2)] = OneOutput(50);
    TestCache cache(&base);

    // Fetched as pruned: FRESH; present in the cache but without coins.
    EXPECT_FALSE(cache.HaveCoins(TxId(1)));
    EXPECT_TRUE(cache.HaveCoinsInCache(TxId(1)));
    EXPECT_EQ(cache.Map()[TxId(1)].flags, CCoinsCacheEntry::FRESH);
    {
        CCoinsModifier m = cache.ModifyCoins(TxId(1));
        m->vout.push_back(CTxOut(3, P2PKH(1)));
        m->nHeight = 9;
    }
    EXPECT_EQ(cache.Map()[TxId(1)].flags, CCoinsCacheEntry::DIRTY | CCoinsCacheEntry::FRESH);
    {
        CCoinsModifier m = cache.ModifyCoins(TxId(1));
        m->Spend(0);
    }
    // FRESH and pruned again: the modifier dropped it.
    EXPECT_FALSE(cache.HaveCoinsInCache(TxId(1)));

    // A new non-coinbase over unspent cached coins is a bookkeeping error.
    EXPECT_TRUE(cache.HaveCoins(TxId(2)));
    try {
        cache.ModifyNewCoins(TxId(2), false);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "ModifyNewCoins should not find pre-existing coins on a non-coinbase unless they are pruned!");
    }
    // A coinbase may overwrite: cleared, DIRTY, not FRESH.
    {
        CCoinsModifier m = cache.ModifyNewCoins(TxId(2), true);
        EXPECT_TRUE(m->vout.empty());
        m->vout.push_back(CTxOut(8, P2PKH(2)));
        m->fCoinBase = true;
    }
    EXPECT_EQ(cache.Map()[TxId(2)].flags, CCoinsCacheEntry::DIRTY);
    EXPECT_EQ(cache.Usage(), cache.RecountedUsage());

    // Uncache drops only entries without a flag.
    base.map[TxId(3)] = OneOutput(4);
    EXPECT_TRUE(cache.HaveCoins(TxId(3)));
    cache.Uncache(TxId(2));
    cache.Uncache(TxId(3));
    EXPECT_TRUE(cache.HaveCoinsInCache(TxId(2)));
    EXPECT_FALSE(cache.HaveCoinsInCache(TxId(3)));
    EXPECT_EQ(cache.Usage(), cache.RecountedUsage());

    // A zero best block is asked of the base again at every call.
    EXPECT_TRUE(cache.GetBestBlock().IsNull());
    base.best = TxId(42);
    EXPECT_EQ(cache.GetBestBlock(), TxId(42));
    base.best = TxId(43);
    EXPECT_EQ(cache.GetBestBlock(), TxId(42));
}

TEST(Coins, InputsValuesAndPriority)
{
    MapView base;
    CCoins a = OneOutput(1000);
    a.nHeight = 10;
    a.vout.push_back(CTxOut(2000, P2PKH(1)));
    CCoins pool = OneOutput(500);
    pool.nHeight = 0x7FFFFFFF;
    base.map[TxId(1)] = a;
    base.map[TxId(2)] = pool;
    CCoinsViewCache cache(&base);

    CMutableTransaction mtx;
    mtx.vin.push_back(CTxIn(TxId(1), 0));
    mtx.vin.push_back(CTxIn(TxId(1), 1));
    mtx.vin.push_back(CTxIn(TxId(2), 0));
    mtx.vout.push_back(CTxOut(3000, P2PKH(2)));
    const CTransaction tx(mtx);
    EXPECT_TRUE(cache.HaveInputs(tx));
    EXPECT_EQ(cache.GetValueIn(tx), 3500);
    EXPECT_EQ(cache.GetOutputFor(tx.vin[1]).nValue, 2000);
    CAmount inChain = -1;
    const double prio = cache.GetPriority(tx, 15, inChain);
    EXPECT_EQ(inChain, 3000);
    EXPECT_DOUBLE_EQ(prio, tx.ComputePriority(3000.0 * 5));
    // Below the coins' height nothing counts.
    EXPECT_EQ(cache.GetPriority(tx, 5, inChain), 0.0);
    EXPECT_EQ(inChain, 0);

    mtx.vin.push_back(CTxIn(TxId(1), 2));
    EXPECT_FALSE(cache.HaveInputs(CTransaction(mtx)));
    mtx.vin.back() = CTxIn(TxId(7), 0);
    EXPECT_FALSE(cache.HaveInputs(CTransaction(mtx)));

    CMutableTransaction cb;
    cb.vin.resize(1);
    cb.vout.push_back(CTxOut(1, P2PKH(3)));
    const CTransaction coinbase(cb);
    EXPECT_TRUE(cache.HaveInputs(coinbase));
    EXPECT_EQ(cache.GetValueIn(coinbase), 0);
    EXPECT_EQ(cache.GetPriority(coinbase, 100, inChain), 0.0);
}

// A base that refuses or throws keeps every entry in the cache: nothing is
// lost from memory, and a later flush writes the complete set.
TEST(Coins, FailedFlushLosesNothing)
{
    MapView base;
    TestCache cache(&base);
    for (unsigned i = 0; i < 50; i++) {
        CCoinsModifier m = cache.ModifyNewCoins(TxId(i), false);
        m->vout.push_back(CTxOut(i + 1, P2PKH(i)));
    }
    cache.SetBestBlock(TxId(500));
    const size_t usage = cache.DynamicMemoryUsage();
    for (auto mode : {MapView::REFUSE, MapView::THROW}) {
        base.mode = mode;
        if (mode == MapView::THROW) {
            EXPECT_THROW(cache.Flush(), std::runtime_error);
        } else {
            EXPECT_FALSE(cache.Flush());
        }
        EXPECT_EQ(cache.GetCacheSize(), 50u);
        EXPECT_EQ(cache.DynamicMemoryUsage(), usage);
        EXPECT_TRUE(base.map.empty());
    }
    base.mode = MapView::OK;
    EXPECT_TRUE(cache.Flush());
    EXPECT_EQ(cache.GetCacheSize(), 0u);
    EXPECT_EQ(base.map.size(), 50u);
    EXPECT_EQ(base.best, TxId(500));
}

namespace {

// What the stack shows for txid without fetching: the topmost entry, else
// the base's record.
CCoins Visible(std::vector<std::unique_ptr<TestCache>>& stack, const MapView& base, const uint256& txid)
{
    for (size_t i = stack.size(); i-- > 0;) {
        auto it = stack[i]->Map().find(txid);
        if (it != stack[i]->Map().end()) return it->second.coins;
    }
    auto it = base.map.find(txid);
    return it == base.map.end() ? CCoins() : it->second;
}

// A FRESH entry claims nothing unspent is below it.
bool FreshIsTrue(std::vector<std::unique_ptr<TestCache>>& stack, const MapView& base)
{
    for (size_t i = 0; i < stack.size(); i++) {
        for (const auto& e : stack[i]->Map()) {
            if (!(e.second.flags & CCoinsCacheEntry::FRESH)) continue;
            CCoins below;
            bool found = false;
            for (size_t j = i; j-- > 0 && !found;) {
                auto it = stack[j]->Map().find(e.first);
                if (it != stack[j]->Map().end()) below = it->second.coins, found = true;
            }
            if (!found) {
                auto it = base.map.find(e.first);
                if (it != base.map.end()) below = it->second;
            }
            if (!below.IsPruned()) return false;
        }
    }
    return true;
}

} // namespace

TEST(Coins, RandomStackMatchesModel)
{
    const unsigned NUM_IDS = 48;
    for (uint32_t seed = 0; seed < 6; seed++) {
        SCOPED_TRACE(seed);
        FastRandomContext rng(true);
        for (uint32_t k = 0; k < seed; k++) rng.NextRand32();
        MapView base;
        std::map<uint256, CCoins> model; // unspent records only
        std::vector<std::unique_ptr<TestCache>> stack;
        stack.emplace_back(new TestCache(&base));
        unsigned failedFlushes = 0;

        for (int step = 0; step < 12000; step++) {
            TestCache& top = *stack.back();
            const uint256 id = TxId(rng.NextRand32() % NUM_IDS);
            const uint32_t op = rng.NextRand32() % 100;
            auto modelIt = model.find(id);
            const bool unspent = modelIt != model.end();
            if (op < 25) {
                // Add an output, or spend one, through ModifyCoins.
                CCoinsModifier m = top.ModifyCoins(id);
                if (rng.NextRand32() % 2) {
                    const unsigned n = rng.NextRand32() % 6;
                    if (m->vout.size() <= n) m->vout.resize(n + 1);
                    m->vout[n] = CTxOut(CAmount(rng.NextRand32() % 100000), P2PKH((unsigned char)n));
                    m->nHeight = int(step);
                } else {
                    m->Spend(rng.NextRand32() % 6);
                }
                CCoins after = *m;
                after.Cleanup();
                if (after.IsPruned()) {
                    model.erase(id);
                } else {
                    model[id] = after;
                }
            } else if (op < 40) {
                // New outputs of a connected transaction.
                const bool coinbase = unspent || rng.NextRand32() % 4 == 0;
                CCoinsModifier m = top.ModifyNewCoins(id, coinbase);
                m->fCoinBase = coinbase;
                m->nHeight = step;
                m->vout.resize(1 + rng.NextRand32() % 4);
                m->vout.back() = CTxOut(7, P2PKH(9));
                model[id] = *m;
            } else if (op < 55) {
                // Reads through the whole stack.
                CCoins got;
                const bool found = top.GetCoins(id, got);
                EXPECT_EQ(top.HaveCoins(id), unspent);
                if (unspent) {
                    EXPECT_TRUE(found);
                    EXPECT_EQ(got, modelIt->second);
                } else {
                    EXPECT_TRUE(!found || got.IsPruned());
                }
                const CCoins* acc = top.AccessCoins(id);
                EXPECT_EQ(acc && !acc->IsPruned(), unspent);
            } else if (op < 65) {
                stack[rng.NextRand32() % stack.size()]->Uncache(id);
            } else if (op < 75 && stack.size() < 3) {
                stack.emplace_back(new TestCache(stack.back().get()));
            } else if (op < 85 && stack.size() > 1) {
                // Flush a cache into its parent; the top is then discarded.
                const size_t i = 1 + rng.NextRand32() % (stack.size() - 1);
                stack[i]->SetBestBlock(TxId(1000 + step % 200));
                EXPECT_TRUE(stack[i]->Flush());
                EXPECT_EQ(stack[i]->GetCacheSize(), 0u);
                if (i == stack.size() - 1 && rng.NextRand32() % 2) stack.pop_back();
            } else if (op < 95) {
                // Flush the bottom cache into the base, sometimes failing.
                TestCache& bottom = *stack.front();
                const uint32_t r = rng.NextRand32() % 8;
                base.mode = r == 0 ? MapView::REFUSE : r == 1 ? MapView::THROW : MapView::OK;
                bottom.SetBestBlock(TxId(2000 + step % 200));
                bool ok = false;
                try {
                    ok = bottom.Flush();
                } catch (const std::runtime_error&) {
                }
                EXPECT_EQ(ok, base.mode == MapView::OK);
                if (!ok) failedFlushes++;
                base.mode = MapView::OK;
            } else {
                // Discard the top cache without flushing: undo its changes
                // in the model by rebuilding it from the levels below.
                if (stack.size() > 1) {
                    stack.pop_back();
                    model.clear();
                    for (unsigned n = 0; n < NUM_IDS; n++) {
                        const CCoins c = Visible(stack, base, TxId(n));
                        if (!c.IsPruned()) model[TxId(n)] = c;
                    }
                }
            }

            // After every step: the stack shows exactly the model, the
            // memory figures are exact, and every FRESH flag is true.
            for (unsigned n = 0; n < NUM_IDS; n++) {
                const CCoins c = Visible(stack, base, TxId(n));
                auto it = model.find(TxId(n));
                if (it == model.end()) {
                    ASSERT_TRUE(c.IsPruned()) << "step " << step << " id " << n;
                } else {
                    ASSERT_EQ(c, it->second) << "step " << step << " id " << n;
                }
            }
            for (auto& level : stack) ASSERT_EQ(level->Usage(), level->RecountedUsage()) << "step " << step;
            ASSERT_TRUE(FreshIsTrue(stack, base)) << "step " << step;
        }

        // Flushing everything leaves the model in the base.
        while (stack.size() > 1) {
            EXPECT_TRUE(stack.back()->Flush());
            stack.pop_back();
        }
        EXPECT_TRUE(stack.front()->Flush());
        EXPECT_EQ(base.map, model);
        EXPECT_GT(failedFlushes, 0u);
    }
}

// The cache map's hasher: the same id hashes alike through one hasher and
// its copies (a map copies its hasher), and differently through hashers made
// apart (each map its own salts), also when many are made.
TEST(Coins, SaltedHasherPerMap)
{
    const uint256 id = uint256S("0badc0de");
    SaltedTxidHasher a;
    const SaltedTxidHasher copy = a;
    EXPECT_EQ(a(id), copy(id));
    EXPECT_EQ(a(id), a(id));
    std::set<size_t> seen{a(id)};
    for (int i = 0; i < 1000; i++) EXPECT_TRUE(seen.insert(SaltedTxidHasher()(id)).second) << i;
    CoinsCacheMap m1, m2;
    EXPECT_NE(m1.hash_function()(id), m2.hash_function()(id));
}
