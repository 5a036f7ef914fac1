// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet's Berkeley DB layer beside the library used directly: records
// written with auto-commit and inside one transaction, a cursor scan of
// 100,000 records, rewriting a 50 MB file beside db5.3_dump | db5.3_load, and
// the first unlock of 10,000 encrypted keys beside their bare AES decryption.

#include <bench/bench_ecc.h>
#include <common/chainparams.h>
#include <key/key.h>
#include <util/args.h>
#include <util/config.h>
#include <wallet/crypter.h>
#include <wallet/db.h>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <memory>

namespace fs = boost::filesystem;

namespace {

// A fresh data directory with the wallet environment open on it; shut down
// and removed at the end.
class BenchWalletEnv
{
public:
    // Each % becomes a random hex digit, so benchmark processes running side by side get separate
    // directories.
    BenchWalletEnv() : path(fs::temp_directory_path() / fs::unique_path("vestralon-bench-wallet-%%%%%%%%"))
    {
        fs::create_directories(path);
        // GetDataDir works from a cached path, so the cache has to be dropped once the argument
        // has changed, or files would go to the directory of an earlier benchmark.
        ForceSetArg("-datadir", path.string());
        ClearDatadirCache();
        SelectParams("regtest");
    }
    ~BenchWalletEnv()
    {
        // The benchmarks declare their environment before their BenchDB, and destruction runs in
        // reverse, so the database handle is already gone when this flush shuts the environment
        // down. The directory is removed last, after the files in it are no longer in use.
        bitdb.Flush(true);
        bitdb.mapOpenDb.clear();
        bitdb.mapFileUseCount.clear();
        bitdb.Reset();
        ClearDatadirCache();
        boost::system::error_code ec;
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the whole benchmark run.
        fs::remove_all(path, ec);
    }
    fs::path DataDir() const { return GetDataDir(); }

private:
    fs::path path;
};

class BenchDB : public CDB
{
public:
    using CDB::CDB;
    using CDB::Write;
    // Lets the reference benchmarks call the library without CDB's serialisation in between. The
    // handle still belongs to CDB, so callers must not close it.
    Db* Raw() { return pDb; }
};

const int RECORDS = 1000;

void BM_WalletWrite(benchmark::State& state)
{
    // With 0 each write commits by itself; with 1 the thousand writes of an iteration share one
    // commit.
    const bool inTxn = state.range(0) != 0;
    BenchWalletEnv env;
    BenchDB db("wallet.dat", "cr+");
    // Runs on across iterations: the first writes keys 0 to 999, the second 1000 to 1999. So new
    // records are added each time instead of old ones being replaced, and the file grows as the
    // benchmark runs.
    uint32_t n = 0;
    for (auto _ : state) {
        if (inTxn) db.BeginTxn();
        for (int i = 0; i < RECORDS; i++, n++) db.Write(std::make_pair(std::string("pool"), int64_t(n)), std::string(40, 'p'));
        if (inTxn) db.CommitTxn();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * RECORDS);
}
BENCHMARK(BM_WalletWrite)->Arg(0)->Arg(1)->ArgNames({"txn"})->Unit(benchmark::kMillisecond);

// Reference: the same keys and values put straight through Db::put.
void BM_WalletWrite_BerkeleyDB(benchmark::State& state)
{
    const bool inTxn = state.range(0) != 0;
    BenchWalletEnv env;
    BenchDB db("wallet.dat", "cr+");
    uint32_t n = 0;
    for (auto _ : state) {
        // Without a transaction the pointer stays null, which put accepts, and the commit below is
        // skipped.
        DbTxn* txn = inTxn ? bitdb.NewTxn() : nullptr;
        for (int i = 0; i < RECORDS; i++, n++) {
            CDataStream k(SERTYPE_DISK, CLIENT_VERSION), v(SERTYPE_DISK, CLIENT_VERSION);
            k << std::make_pair(std::string("pool"), int64_t(n));
            v << std::string(40, 'p');
            // A Dbt holds only a pointer and a size, so both streams must stay alive and unchanged
            // until put returns.
            Dbt key(k.data(), k.size()), val(v.data(), v.size());
            db.Raw()->put(txn, &key, &val, 0);
        }
        if (txn) txn->commit(0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * RECORDS);
}
BENCHMARK(BM_WalletWrite_BerkeleyDB)->Arg(0)->Arg(1)->ArgNames({"txn"})->Unit(benchmark::kMillisecond);

const int SCAN_RECORDS = 100000;

void FillForScan(BenchDB& db)
{
    // One transaction around the fill spares 100,000 separate commits.
    db.BeginTxn();
    for (int i = 0; i < SCAN_RECORDS; i++) db.Write(std::make_pair(std::string("tx"), int64_t(i)), std::string(60, 't'));
    db.CommitTxn();
}

void BM_WalletCursorScan100k(benchmark::State& state)
{
    BenchWalletEnv env;
    BenchDB db("wallet.dat", "cr+");
    FillForScan(db);
    for (auto _ : state) {
        // A new cursor stands before the first record, so each iteration scans the whole file
        // again. It has to be closed before db is, as Berkeley DB requires.
        Dbc* cursor = db.OpenCursor();
        int n = 0;
        while (true) {
            CDataStream k(SERTYPE_DISK, CLIENT_VERSION), v(SERTYPE_DISK, CLIENT_VERSION);
            if (db.ReadAtCursor(cursor, k, v) != 0) break;
            n++;
        }
        cursor->close();
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SCAN_RECORDS);
}
BENCHMARK(BM_WalletCursorScan100k)->Unit(benchmark::kMillisecond);

// Reference: Dbc::get into two buffers reused from record to record, no
// copies, no wiping.
void BM_WalletCursorScan100k_BerkeleyDB(benchmark::State& state)
{
    BenchWalletEnv env;
    BenchDB db("wallet.dat", "cr+");
    FillForScan(db);
    for (auto _ : state) {
        Dbc* cursor = nullptr;
        db.Raw()->cursor(nullptr, &cursor, 0);
        Dbt key, val;
        // With this flag the library grows the buffer by realloc when a record does not fit,
        // starting from a null pointer. The memory belongs to the caller, hence the two calls to
        // free after the scan.
        key.set_flags(DB_DBT_REALLOC);
        val.set_flags(DB_DBT_REALLOC);
        int n = 0;
        while (cursor->get(&key, &val, DB_NEXT) == 0) n++;
        cursor->close();
        free(key.get_data());
        free(val.get_data());
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SCAN_RECORDS);
}
BENCHMARK(BM_WalletCursorScan100k_BerkeleyDB)->Unit(benchmark::kMillisecond);

// About 50 MB of records, detached.
void Fill50MB()
{
    BenchDB db("wallet.dat", "cr+");
    db.BeginTxn();
    // 5000 values of 10,000 bytes make 50,000,000 bytes before keys and page overhead. The fill
    // letter changes with i and starts over after 26 records.
    for (int i = 0; i < 5000; i++) db.Write(std::make_pair(std::string("tx"), int64_t(i)), std::string(10000, char('a' + i % 26)));
    db.CommitTxn();
    // The handle is closed before the flush, since a file still in use cannot be detached. The
    // dump tool opens the file from another process, so the records must have reached the file
    // itself.
    db.Close();
    bitdb.Flush(false);
}

void BM_WalletRewrite50MB(benchmark::State& state)
{
    BenchWalletEnv env;
    Fill50MB();
    for (auto _ : state) benchmark::DoNotOptimize(CDB::Rewrite("wallet.dat"));
}
BENCHMARK(BM_WalletRewrite50MB)->Iterations(2)->Unit(benchmark::kMillisecond);

// Reference: Berkeley DB's own tools copying the same file.
void BM_WalletRewrite50MB_DumpLoad(benchmark::State& state)
{
    BenchWalletEnv env;
    Fill50MB();
    const std::string dir = env.DataDir().string();
    for (auto _ : state) {
        // The old copy is removed so that each iteration loads into a new file. The cd applies to
        // both ends of the pipe, which keeps the copy in the directory that env removes. Starting
        // the shell and the two tools is part of the measured time.
        const std::string cmd = "cd '" + dir + "' && rm -f copy.dat && db5.3_dump wallet.dat | db5.3_load copy.dat";
        benchmark::DoNotOptimize(std::system(cmd.c_str()));
    }
}
BENCHMARK(BM_WalletRewrite50MB_DumpLoad)->Iterations(2)->Unit(benchmark::kMillisecond);

const int UNLOCK_KEYS = 10000;

struct EncryptedKeys {
    CKeyingMaterial master;
    std::vector<std::pair<CPubKey, std::vector<unsigned char>>> keys;
    // 32 bytes is the key length of AES-256, which the reference below relies on when it passes
    // master.data() without a length.
    EncryptedKeys() : master(32, 0x42)
    {
        BenchECCStart();
        for (int i = 0; i < UNLOCK_KEYS; i++) {
            CKey key;
            key.MakeNewKey(true);
            std::vector<unsigned char> ct;
            // The hash of the public key serves as the initialisation vector, so decryption has to
            // derive it from the same public key.
            EncryptSecret(master, CKeyingMaterial(key.begin(), key.end()), key.GetPubKey().GetHash(), ct);
            keys.emplace_back(key.GetPubKey(), ct);
        }
    }
};

const EncryptedKeys& Keys()
{
    // Built once, on the first call, and then shared, so both benchmarks work on the same
    // ciphertexts. They call this before their timed loops, which keeps key generation out of the
    // results.
    static const EncryptedKeys keys;
    return keys;
}

// Makes Unlock callable with the master key itself, so no passphrase derivation enters the timing.
class BenchStore : public CCryptoKeyStore
{
public:
    using CCryptoKeyStore::Unlock;
};

// The first unlock of a store decrypts and verifies every key.
void BM_WalletFirstUnlock10k(benchmark::State& state)
{
    const EncryptedKeys& k = Keys();
    for (auto _ : state) {
        state.PauseTiming();
        // A store that was unlocked before would no longer show the cost of a first unlock, so
        // each iteration fills a new one while the clock is stopped.
        auto store = std::make_unique<BenchStore>();
        for (const auto& e : k.keys) store->AddCryptedKey(e.first, e.second);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->Unlock(k.master));
        state.PauseTiming();
        // Freed with the clock stopped, so that releasing 10,000 entries does not count as
        // unlocking.
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * UNLOCK_KEYS);
}
BENCHMARK(BM_WalletFirstUnlock10k)->Iterations(2)->Unit(benchmark::kMillisecond);

// Reference: only the AES-256-CBC decryption of the same keys by OpenSSL,
// without the check that each key belongs to its public key.
void BM_WalletFirstUnlock10k_OpenSSLDecrypt(benchmark::State& state)
{
    const EncryptedKeys& k = Keys();
    // One context serves all the keys, being initialised again for each, and is freed by the
    // pointer's deleter.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // A 32-byte secret is padded to 48 bytes of ciphertext, and EVP_DecryptUpdate may need room
    // for its input plus one block: 48 + 16 = 64.
    unsigned char out[64];
    for (auto _ : state) {
        int total = 0;
        for (const auto& e : k.keys) {
            const uint256 iv = e.first.GetHash();
            int len1 = 0, len2 = 0;
            EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k.master.data(), iv.begin());
            EVP_DecryptUpdate(ctx.get(), out, &len1, e.second.data(), int(e.second.size()));
            // The update holds back the last block until its padding can be checked here. For a
            // 32-byte secret len1 is 32 and len2 is 0, as the final block is padding alone.
            EVP_DecryptFinal_ex(ctx.get(), out + len1, &len2);
            total += len1 + len2;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * UNLOCK_KEYS);
}
BENCHMARK(BM_WalletFirstUnlock10k_OpenSSLDecrypt)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
