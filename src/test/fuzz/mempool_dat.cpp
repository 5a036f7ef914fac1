// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The saved memory pool, mempool.dat, read at start-up from untrusted
// bytes (a damaged file, or one put there by someone else): the input is
// the whole file, loaded into the pool of the fixed chain of fuzzchain.h,
// whose mature coinbases the transactions may spend. Loading never throws and the
// pool stays consistent with the chain; what loaded is written again and
// loads back to the same pool.

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <test/fuzz/fuzzchain.h>
#include <test/helpers/chainbuilder.h>
#include <util/config.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <set>

static std::set<uint256> PoolIds()
{
    std::set<uint256> ids;
    LOCK(mempool.cs);
    for (const CTxMemPoolEntry& e : mempool.mapTx) ids.insert(e.GetTx().GetHash());
    return ids;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool init = false;
    if (!init) {
        StartFuzzNode();
        mempool.SetCheckRate(1.0);
        init = true;
    }
    const std::string path = (GetDataDir() / "mempool.dat").string();
    FILE* f = fopen(path.c_str(), "wb");
    assert(f);
    assert(fwrite(data, 1, size, f) == size);
    fclose(f);

    mempool.clear();
    const bool loaded = LoadMempool();
    {
        LOCK(cs_main);
        mempool.check(pcoinsTip);
    }
    if (loaded) {
        const std::set<uint256> ids = PoolIds();
        assert(DumpMempool());
        mempool.clear();
        assert(LoadMempool());
        assert(PoolIds() == ids);
    }
    mempool.clear();
    // The operator's deltas outlive the pool's entries: drop them, so that
    // every input starts alike (taking them back would leave their entries,
    // and the map would grow with every input).
    for (const auto& delta : mempool.GetFeeDeltas()) mempool.ClearPrioritisation(delta.first);
    return 0;
}
