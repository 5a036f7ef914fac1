// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The block-chain command encoders on large inputs: getblock's object form
// (blockToJSON and the reply text) and hex form of a full block (750,000
// bytes, the default block size limit), each beside the bare serialization
// of the same block; and gettxoutsetinfo's scan (GetUTXOStats) of 100,000
// coins records beside a cursor pass that only decodes them.

#include <bench/bench_coins.h>

#include <common/chainparams.h>
#include <consensus/merkle.h>
#include <node/chain.h>
#include <node/miner.h>
#include <node/txdb.h>
#include <primitives/block.h>
#include <rpc/blockjson.h>
#include <rpc/txoutset.h>
#include <util/args.h>
#include <util/config.h>
#include <util/hash.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/version.h>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <memory>

namespace {

// A block of pay-to-key-hash spends (2 inputs, 2 outputs each, signature
// sized scripts) filling DEFAULT_BLOCK_MAX_SIZE, and an index entry for it.
struct FullBlock {
    CBlock block;
    uint256 hash;
    CBlockIndex index;
    FullBlock()
    {
        SelectParams("regtest");
        CMutableTransaction coinbase;
        coinbase.vin.resize(1);
        coinbase.vin[0].scriptSig = CScript() << 1 << 0;
        coinbase.vout.emplace_back(50 * DORNIELS_PER_COIN, CScript() << OP_TRUE);
        block.vtx.push_back(MakeSharedTransaction(coinbase));
        const std::vector<unsigned char> sig(72, 0x30), pub(33, 0x02), h160(20, 0x11);
        const CScript out = CScript() << OP_DUP << OP_HASH160 << h160 << OP_EQUALVERIFY << OP_CHECKSIG;
        uint64_t n = 0;
        while (::GetSerializeSize(block, SERTYPE_NETWORK, PROTOCOL_VERSION) < DEFAULT_BLOCK_MAX_SIZE - 400) {
            CMutableTransaction tx;
            for (int i = 0; i < 2; ++i) {
                tx.vin.emplace_back(COutPoint(BenchTxid(n++), i), CScript() << sig << pub);
                tx.vout.emplace_back(DORNIELS_PER_COIN, out);
            }
            block.vtx.push_back(MakeSharedTransaction(tx));
        }
        block.hashMerkleRoot = BlockMerkleRoot(block);
        block.nBits = 0x207fffff;
        hash = block.GetHash();
        index = CBlockIndex(block.GetBlockHeader());
        index.pBlockHash = &hash;
    }
};

const FullBlock& Full()
{
    static FullBlock b;
    return b;
}

void BM_GetBlockJSON(benchmark::State& state)
{
    const FullBlock& b = Full();
    for (auto _ : state) benchmark::DoNotOptimize(blockToJSON(b.block, &b.index).write());
    state.SetBytesProcessed(state.iterations() * ::GetSerializeSize(b.block, SERTYPE_NETWORK, PROTOCOL_VERSION));
}
BENCHMARK(BM_GetBlockJSON)->Unit(benchmark::kMillisecond);

void BM_GetBlockHex(benchmark::State& state)
{
    const FullBlock& b = Full();
    for (auto _ : state) {
        CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
        ss << b.block;
        benchmark::DoNotOptimize(HexStr(ss.begin(), ss.end()));
    }
    state.SetBytesProcessed(state.iterations() * ::GetSerializeSize(b.block, SERTYPE_NETWORK, PROTOCOL_VERSION));
}
BENCHMARK(BM_GetBlockHex)->Unit(benchmark::kMillisecond);

// Reference of both: the block serialized, nothing else.
void BM_GetBlock_SerializeOnly(benchmark::State& state)
{
    const FullBlock& b = Full();
    for (auto _ : state) {
        CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
        ss << b.block;
        benchmark::DoNotOptimize(ss.size());
    }
    state.SetBytesProcessed(state.iterations() * ::GetSerializeSize(b.block, SERTYPE_NETWORK, PROTOCOL_VERSION));
}
BENCHMARK(BM_GetBlock_SerializeOnly)->Unit(benchmark::kMillisecond);

const size_t UTXO_COINS = 100000;

// A chain-state database in memory holding UTXO_COINS records.
CCoinsViewDB& UtxoDB()
{
    static std::unique_ptr<CCoinsViewDB> db;
    if (!db) {
        SelectParams("regtest");
        // The in-memory database still derives its name from the data
        // directory; point it at a scratch folder removed at exit.
        static struct ScratchDir {
            boost::filesystem::path path;
            ScratchDir() : path(boost::filesystem::temp_directory_path() /
                                boost::filesystem::unique_path("vestralon-bench-rpc-%%%%%%%%"))
            {
                boost::filesystem::create_directories(path);
                ForceSetArg("-datadir", path.string());
                ClearDatadirCache();
            }
            ~ScratchDir() { boost::filesystem::remove_all(path); }
        } scratch;
        db.reset(new CCoinsViewDB(64 << 20, true, true));
        CoinsCacheMap map;
        map.reserve(UTXO_COINS);
        for (size_t i = 0; i < UTXO_COINS; i++) {
            CCoinsCacheEntry& e = map[BenchTxid(i)];
            e.coins = BenchCoinsRecord(i);
            e.flags = CCoinsCacheEntry::DIRTY;
        }
        db->BatchWrite(map, BenchTxid(0));
    }
    return *db;
}

void BM_GetTxOutSetInfo(benchmark::State& state)
{
    CCoinsViewDB& db = UtxoDB();
    for (auto _ : state) {
        CCoinsStats stats;
        benchmark::DoNotOptimize(GetUTXOStats(&db, stats));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(UTXO_COINS));
}
BENCHMARK(BM_GetTxOutSetInfo)->Unit(benchmark::kMillisecond);

// Reference: the same cursor pass, records decoded but not hashed.
void BM_GetTxOutSetInfo_CursorOnly(benchmark::State& state)
{
    CCoinsViewDB& db = UtxoDB();
    for (auto _ : state) {
        std::unique_ptr<CCoinsViewCursor> cursor(db.Cursor());
        size_t count = 0;
        uint256 key;
        CCoins coins;
        for (; cursor->Valid(); cursor->Next()) {
            cursor->GetKey(key);
            cursor->GetValue(coins);
            count += coins.vout.size();
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(UTXO_COINS));
}
BENCHMARK(BM_GetTxOutSetInfo_CursorOnly)->Unit(benchmark::kMillisecond);

} // namespace
