// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Loading a wallet file of 10,000 keys with 10,000 or 100,000 transaction
// records, beside the reference: one cursor pass over the same records
// without decoding them.

#include <bench/bench_ecc.h>
#include <common/chainparams.h>
#include <key/key.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/config.h>
#include <util/hash.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds a wallet file for each benchmark run and times two ways of going through it.
// MakeWalletFile writes the key, metadata and transaction records directly through BenchDB, which
// makes Write callable from here, so no CWallet takes part in the set-up. WalletLoad decodes the
// records into a new wallet in each iteration, while the reference only steps a cursor over them.
// Both finish with CloseEnv, because bitdb and the data directory setting are global and would
// carry over into the next benchmark.
class BenchDB : public CDB
{
public:
    using CDB::CDB;
    using CDB::Write;
};

// A data directory holding "wallet.dat" with nKeys keys and nTxs
// transaction records; the environment is left open on it.
std::unique_ptr<TempDir> MakeWalletFile(int nKeys, int nTxs)
{
    BenchECCStart();
    std::unique_ptr<TempDir> dir(new TempDir());
    // The cached path is dropped after the argument changes and before the database is opened;
    // otherwise "wallet.dat" could end up in an earlier directory.
    ForceSetArg("-datadir", dir->Path());
    ClearDatadirCache();
    SelectParams("regtest");
    BenchDB db("wallet.dat", "cr+");
    db.BeginTxn();
    for (int i = 0; i < nKeys; ++i) {
        CKey key;
        key.MakeNewKey(true);
        const CPubKey pub = key.GetPubKey();
        const CPrivKey priv = key.GetPrivKey();
        // The stored hash covers the public key bytes followed by the private key bytes, so the
        // order of filling v matters.
        std::vector<unsigned char> v(pub.begin(), pub.end());
        v.insert(v.end(), priv.begin(), priv.end());
        db.Write(std::make_pair(std::string("key"), pub), std::make_pair(priv, Hash(v.begin(), v.end())));
        db.Write(std::make_pair(std::string("keymeta"), pub), CKeyMetadata(1000));
    }
    for (int i = 0; i < nTxs; ++i) {
        CMutableTransaction mtx;
        // The index i makes each input, and so each transaction id, different. With equal inputs
        // the records would share one key and overwrite each other.
        mtx.vin.emplace_back(COutPoint(uint256(), i));
        mtx.vout.emplace_back(1000, CScript() << OP_TRUE);
        CWalletTx wtx(nullptr, MakeSharedTransaction(mtx));
        wtx.nOrderPosition = i;
        db.Write(std::make_pair(std::string("tx"), wtx.GetHash()), wtx);
    }
    db.CommitTxn();
    return dir;
}

void CloseEnv()
{
    bitdb.Flush(true);
    bitdb.mapOpenDb.clear();
    bitdb.mapFileUseCount.clear();
    bitdb.Reset();
    ClearDatadirCache();
}

void WalletLoad(benchmark::State& state)
{
    std::unique_ptr<TempDir> dir = MakeWalletFile(10000, state.range(0));
    for (auto _ : state) {
        // Built and destroyed inside the loop, so that each load starts from an empty wallet; the
        // teardown is part of the measured time.
        CWallet wallet("wallet.dat");
        WalletDBResult res = CWalletDB("wallet.dat", "cr+").LoadWallet(&wallet);
        if (res != WALLETDB_LOAD_OK) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(wallet.mapWallet.size());
    }
    // Each of the 10,000 keys has two records, "key" and "keymeta", hence the 20,000: with 10,000
    // transactions an iteration counts 30,000 items.
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 20000));
    CloseEnv();
}
BENCHMARK(WalletLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void WalletLoadReferenceCursorPass(benchmark::State& state)
{
    std::unique_ptr<TempDir> dir = MakeWalletFile(10000, state.range(0));
    for (auto _ : state) {
        BenchDB db("wallet.dat", "r");
        Dbc* pcursor = db.OpenCursor();
        size_t n = 0;
        while (pcursor) {
            CDataStream ssKey(WALLET_SER_TYPE, WALLET_SER_VERSION), ssValue(WALLET_SER_TYPE, WALLET_SER_VERSION);
            if (db.ReadAtCursor(pcursor, ssKey, ssValue) != 0) break;
            ++n;
        }
        if (pcursor) pcursor->close();
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 20000));
    CloseEnv();
}
BENCHMARK(WalletLoadReferenceCursorPass)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
