// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Operations chosen by the input on a cache over a cache over an empty
// base: fetch, modify, spend, add, uncache, flush into the parent, flush
// the parent, and reads. After each step the memory figures must equal a
// recount and the top's view must equal what flushing everything gives.

#include <node/coins.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace {

class Cache : public CCoinsViewCache
{
public:
    explicit Cache(CCoinsView* base) : CCoinsViewCache(base) {}
    void Check() const
    {
        size_t n = 0;
        for (const auto& e : cacheCoins) {
            n += e.second.coins.DynamicMemoryUsage();
            // FRESH entries that ended pruned never stay.
            assert(!((e.second.flags & CCoinsCacheEntry::FRESH) && (e.second.flags & CCoinsCacheEntry::DIRTY) && e.second.coins.IsPruned()));
        }
        assert(n == cachedCoinsUsage);
    }
};

uint256 Id(uint8_t n)
{
    uint256 h;
    h.begin()[0] = n;
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCoinsView empty;
    std::unique_ptr<Cache> bottom(new Cache(&empty));
    std::unique_ptr<Cache> top(new Cache(bottom.get()));
    std::map<uint256, CCoins> model;
    for (size_t i = 0; i + 2 < size; i += 3) {
        const uint256 id = Id(data[i + 1] % 16);
        const uint8_t arg = data[i + 2];
        const bool unspent = model.count(id) != 0;
        switch (data[i] % 8) {
        case 0: {
            CCoinsModifier m = top->ModifyCoins(id);
            const unsigned n = arg % 5;
            if (m->vout.size() <= n) m->vout.resize(n + 1);
            m->vout[n] = CTxOut(arg, CScript() << OP_TRUE);
            CCoins after = *m;
            model[id] = after;
            break;
        }
        case 1: {
            CCoinsModifier m = top->ModifyCoins(id);
            m->Spend(arg % 5);
            CCoins after = *m;
            after.Cleanup();
            if (after.IsPruned()) model.erase(id); else model[id] = after;
            break;
        }
        case 2: {
            const bool coinbase = unspent || (arg & 1);
            CCoinsModifier m = top->ModifyNewCoins(id, coinbase);
            m->vout.assign(1 + arg % 3, CTxOut(5, CScript() << OP_TRUE));
            model[id] = *m;
            break;
        }
        case 3: ((arg & 1) ? top.get() : bottom.get())->Uncache(id); break;
        case 4: assert(top->Flush()); if (arg & 1) top.reset(new Cache(bottom.get())); break;
        case 5: assert(top->Flush()); assert(!bottom->Flush()); break; // the empty base takes nothing
        case 6: {
            const CCoins* c = top->AccessCoins(id);
            assert((c && !c->IsPruned()) == unspent);
            if (unspent) assert(*c == model[id]);
            break;
        }
        default: assert(top->HaveCoins(id) == unspent); break;
        }
        top->Check();
        bottom->Check();
    }
    return 0;
}
