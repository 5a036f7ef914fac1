// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The two databases on disk (a fresh folder under the system's temporary
// directory): CCoinsViewDB::BatchWrite of 10^5 and 10^6 coins, followed by
// a raw LevelDB WriteBatch of the same records (already serialized), a
// cursor scan over 10^6 coins records beside a raw LevelDB iterator scan,
// and loading 10^6 block-index records beside a raw scan of the same range.

#include <bench/bench_coins.h>

#include <common/chainparams.h>
#include <node/txdb.h>
#include <util/args.h>
#include <util/config.h>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <leveldb/cache.h>
#include <leveldb/db.h>
#include <leveldb/filter_policy.h>
#include <leveldb/write_batch.h>

#include <memory>
#include <unordered_map>

namespace {

const size_t DB_CACHE = 64 << 20;

// One data directory for the whole program, removed at exit.
struct BenchDataDir {
    boost::filesystem::path path;
    BenchDataDir()
    {
        path = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vestralon-bench-%%%%%%%%");
        boost::filesystem::create_directories(path);
        ForceSetArg("-datadir", path.string());
        ClearDatadirCache();
        SelectParams("regtest");
    }
    ~BenchDataDir() { boost::filesystem::remove_all(path); }
};

const BenchDataDir& DataDir()
{
    static BenchDataDir dir;
    return dir;
}

void FillMap(CoinsCacheMap& map, size_t n)
{
    map.reserve(n);
    for (size_t i = 0; i < n; i++) {
        CCoinsCacheEntry& e = map[BenchTxid(i)];
        e.coins = BenchCoinsRecord(i);
        e.flags = CCoinsCacheEntry::DIRTY;
    }
}

// Runs round(timing) once untimed, then once per iteration. The first
// large write of a process pays for fresh heap pages; the untimed round
// leaves the wrapper and the raw reference the same warm heap, whichever
// runs first. round pauses the clock (timing, when not null) around its
// set-up and tear-down.
template <typename Round>
void WriteRounds(benchmark::State& state, size_t n, Round round)
{
    round(nullptr);
    for (auto _ : state) round(&state);
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}

void Pause(benchmark::State* timing)
{
    if (timing) timing->PauseTiming();
}

void Resume(benchmark::State* timing)
{
    if (timing) timing->ResumeTiming();
}

void BM_CoinsViewDBBatchWrite(benchmark::State& state)
{
    DataDir();
    const size_t n = size_t(state.range(0));
    WriteRounds(state, n, [&](benchmark::State* timing) {
        Pause(timing);
        std::unique_ptr<CCoinsViewDB> db(new CCoinsViewDB(DB_CACHE, false, true));
        CoinsCacheMap map;
        FillMap(map, n);
        Resume(timing);
        benchmark::DoNotOptimize(db->BatchWrite(map, BenchTxid(0)));
        Pause(timing);
        db.reset();
        Resume(timing);
    });
}

// The same records in the same order, serialized and obfuscated
// beforehand, put into one LevelDB batch and written to a database opened
// with the same options.
void BM_CoinsViewDBBatchWrite_RawLevelDB(benchmark::State& state)
{
    const boost::filesystem::path path = DataDir().path / "raw";
    const size_t n = size_t(state.range(0));
    std::vector<std::pair<std::string, std::string>> records;
    records.reserve(n);
    const unsigned char key[8] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0};
    // In the order the cache map hands them to CCoinsViewDB.
    CoinsCacheMap map;
    FillMap(map, n);
    for (const auto& e : map) {
        CDataStream k(SERTYPE_DISK, CLIENT_VERSION), v(SERTYPE_DISK, CLIENT_VERSION);
        k << std::make_pair('c', e.first);
        v << e.second.coins;
        v.Xor(std::vector<unsigned char>(key, key + 8));
        records.emplace_back(k.str(), v.str());
    }
    map.clear();
    WriteRounds(state, n, [&](benchmark::State* timing) {
        Pause(timing);
        leveldb::Options options = dbwrapper_private::GetOptions(DB_CACHE);
        leveldb::DestroyDB(path.string(), options);
        leveldb::DB* pdb = nullptr;
        leveldb::DB::Open(options, path.string(), &pdb);
        // The state a chain-state database is in before its first batch:
        // it holds its obfuscation-key record. (LevelDB writes a large
        // batch into a fresh, never-touched database markedly faster.)
        pdb->Put(leveldb::WriteOptions(), leveldb::Slice("\x0e\x00obfuscate_key", 15), leveldb::Slice("\x08\x12\x34\x56\x78\x9a\xbc\xde\xf0", 9));
        Resume(timing);
        leveldb::WriteBatch batch;
        for (const auto& r : records) batch.Put(r.first, r.second);
        benchmark::DoNotOptimize(pdb->Write(leveldb::WriteOptions(), &batch).ok());
        Pause(timing);
        delete pdb;
        delete options.filter_policy;
        delete options.block_cache;
        Resume(timing);
    });
}

const size_t SCAN = 1000000;

// A chain-state database holding SCAN coins records, made once; its
// wrapper is reachable for the raw scan.
class ScanView : public CCoinsViewDB
{
public:
    using CCoinsViewDB::CCoinsViewDB;
    CDBWrapper& Wrapper() { return db; }
};

ScanView& ScanDB()
{
    static std::unique_ptr<ScanView> db;
    if (!db) {
        DataDir();
        db.reset(new ScanView(DB_CACHE, false, true));
        CoinsCacheMap map;
        FillMap(map, SCAN);
        db->BatchWrite(map, BenchTxid(0));
    }
    return *db;
}

void BM_CoinsViewDBCursorScan(benchmark::State& state)
{
    CCoinsViewDB& db = ScanDB();
    for (auto _ : state) {
        std::unique_ptr<CCoinsViewCursor> cursor(db.Cursor());
        size_t count = 0;
        uint256 key;
        CCoins coins;
        for (; cursor->Valid(); cursor->Next()) {
            cursor->GetKey(key);
            cursor->GetValue(coins);
            count++;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(SCAN));
}

// A scan of the records of one tag through a wrapper iterator, bytes only
// (no decoding): the reference of the decoding scans.
void RawScan(benchmark::State& state, const CDBWrapper& wrapper, char tag, size_t records)
{
    for (auto _ : state) {
        std::unique_ptr<CDBIterator> it(wrapper.NewIterator());
        size_t bytes = 0;
        for (it->Seek(tag); it->Valid(); it->Next()) bytes += it->GetValueSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(records));
}

void BM_CoinsViewDBCursorScan_RawIterator(benchmark::State& state) { RawScan(state, ScanDB().Wrapper(), 'c', SCAN); }

const size_t INDEX = 1000000;

CBlockTreeDB& IndexDB()
{
    static std::unique_ptr<CBlockTreeDB> db;
    if (!db) {
        DataDir();
        db.reset(new CBlockTreeDB(DB_CACHE, false, true));
        std::vector<uint256> hashes(INDEX);
        std::vector<CBlockIndex> entries(INDEX);
        std::vector<const CBlockIndex*> list;
        list.reserve(INDEX);
        for (size_t i = 0; i < INDEX; i++) {
            CBlockHeader h;
            h.nVersion = 4;
            h.hashPrevBlock = i ? hashes[i - 1] : uint256();
            h.hashMerkleRoot = BenchTxid(i);
            h.nTime = uint32_t(1500000000 + i);
            h.nBits = 0x207fffff;
            h.nNonce = uint32_t(i);
            hashes[i] = h.GetHash();
            entries[i] = CBlockIndex(h);
            entries[i].pBlockHash = &hashes[i];
            entries[i].pprev = i ? &entries[i - 1] : nullptr;
            entries[i].nHeight = int(i);
            entries[i].nStatus = BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO | 5;
            entries[i].nTx = 2;
            entries[i].nBlockDataPos = uint32_t(i * 300);
            entries[i].nUndoDataPos = uint32_t(i * 100);
            list.push_back(&entries[i]);
        }
        db->WriteBatchSync({}, 0, list);
    }
    return *db;
}

void BM_BlockTreeLoadBlockIndex(benchmark::State& state)
{
    CBlockTreeDB& db = IndexDB();
    for (auto _ : state) {
        state.PauseTiming();
        std::unordered_map<uint256, std::unique_ptr<CBlockIndex>, SaltedTxidHasher> map;
        map.reserve(INDEX + 1);
        state.ResumeTiming();
        const bool ok = db.LoadBlockIndexGuts([&](const uint256& hash) -> CBlockIndex* {
            if (hash.IsNull()) return nullptr;
            auto& slot = map[hash];
            if (!slot) slot.reset(new CBlockIndex());
            return slot.get();
        });
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();
        map.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(INDEX));
}

void BM_BlockTreeLoadBlockIndex_RawIterator(benchmark::State& state) { RawScan(state, IndexDB(), 'b', INDEX); }

} // namespace

BENCHMARK(BM_CoinsViewDBBatchWrite)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoinsViewDBBatchWrite_RawLevelDB)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoinsViewDBCursorScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoinsViewDBCursorScan_RawIterator)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BlockTreeLoadBlockIndex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BlockTreeLoadBlockIndex_RawIterator)->Unit(benchmark::kMillisecond)->Iterations(3);
