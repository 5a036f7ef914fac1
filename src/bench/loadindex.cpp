// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Start-up's index load over a block-tree database of 10^5 and 10^6 header
// entries (a fresh folder under the system's temporary directory):
// LoadBlockIndex (database read, derived fields, candidates, best header),
// followed by its reference, the database read alone into a plain map, so
// the difference is the cost of deriving what is not stored.

#include <common/chainparams.h>
#include <node/chain.h>
#include <node/coins.h>
#include <node/txdb.h>
#include <node/validation.h>
#include <primitives/block.h>
#include <util/args.h>
#include <util/config.h>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <map>
#include <memory>
#include <vector>

namespace {

// A block-tree database holding one chain of n headers, valid to the tree
// level, with no data; the process-wide pointers point at it while a
// benchmark runs.
class IndexFixture
{
public:
    explicit IndexFixture(size_t n)
    {
        m_path = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vestralon-bench-%%%%%%%%");
        boost::filesystem::create_directories(m_path);
        ForceSetArg("-datadir", m_path.string());
        ClearDatadirCache();
        SelectParams("regtest");

        m_blocktree.reset(new CBlockTreeDB(8 << 20, false, true));
        m_coinsdb.reset(new CCoinsViewDB(1 << 20, true, true));
        m_coinstip.reset(new CCoinsViewCache(m_coinsdb.get()));

        const size_t CHUNK = 100000;
        std::vector<uint256> hashes(n);
        std::vector<CBlockIndex> entries(n);
        for (size_t i = 0; i < n; ++i) {
            // On this network's genesis block: loading leaves another
            // network's index unjudged.
            CBlockHeader header = Params().GenesisBlock().GetBlockHeader();
            if (i > 0) {
                header.nVersion = 0x20000000;
                header.hashPrevBlock = hashes[i - 1];
                header.nTime = uint32_t(Params().GenesisBlock().nTime + i);
                header.nBits = 0x207fffff;
                header.nNonce = uint32_t(i);
            }
            hashes[i] = header.GetHash();
            entries[i] = CBlockIndex(header);
            entries[i].nHeight = int(i);
            entries[i].pprev = i ? &entries[i - 1] : nullptr;
            entries[i].pBlockHash = &hashes[i];
            entries[i].nStatus = BLOCK_VALID_TREE;
        }
        for (size_t start = 0; start < n; start += CHUNK) {
            std::vector<const CBlockIndex*> list;
            for (size_t i = start; i < n && i < start + CHUNK; ++i) list.push_back(&entries[i]);
            m_blocktree->WriteBatchSync({}, 0, list);
        }
        LOCK(cs_main);
        pblocktree = m_blocktree.get();
        pcoinsTip = m_coinstip.get();
    }

    ~IndexFixture()
    {
        UnloadBlockIndex();
        {
            LOCK(cs_main);
            pblocktree = nullptr;
            pcoinsTip = nullptr;
        }
        m_coinstip.reset();
        m_coinsdb.reset();
        m_blocktree.reset();
        boost::filesystem::remove_all(m_path);
    }

    CBlockTreeDB& DB() { return *m_blocktree; }

private:
    boost::filesystem::path m_path;
    std::unique_ptr<CBlockTreeDB> m_blocktree;
    std::unique_ptr<CCoinsViewDB> m_coinsdb;
    std::unique_ptr<CCoinsViewCache> m_coinstip;
};

void BM_LoadBlockIndex(benchmark::State& state)
{
    IndexFixture fixture(size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        UnloadBlockIndex();
        state.ResumeTiming();
        if (!LoadBlockIndex(Params())) state.SkipWithError("LoadBlockIndex failed");
        benchmark::DoNotOptimize(pindexBestHeader);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadBlockIndex_GutsOnly(benchmark::State& state)
{
    IndexFixture fixture(size_t(state.range(0)));
    for (auto _ : state) {
        std::map<uint256, std::unique_ptr<CBlockIndex>> map;
        const bool ok = fixture.DB().LoadBlockIndexGuts([&](const uint256& hash) -> CBlockIndex* {
            if (hash.IsNull()) return nullptr;
            std::unique_ptr<CBlockIndex>& slot = map[hash];
            if (!slot) slot.reset(new CBlockIndex());
            return slot.get();
        });
        if (!ok) state.SkipWithError("LoadBlockIndexGuts failed");
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_LoadBlockIndex)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadBlockIndex_GutsOnly)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
