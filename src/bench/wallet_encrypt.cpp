// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Encrypting a wallet file of 10,000 keys and the first unlock of the
// encrypted file (which checks every key), beside the reference of the
// unlock: one passphrase derivation at the same round count, the part of
// the unlock that is not key checking. Encrypting 12,000 keys, whole and
// the rewrite alone, and the start of such a wallet whose rewrite is still
// to be finished. And the start-up of a wallet of 100,000 transactions (a
// second start: no first-run work, no rescan).

#include <bench/bench_ecc.h>
#include <common/chainparams.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/config.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <memory>

namespace fs = boost::filesystem;

namespace {

void CloseEnv()
{
    bitdb.Flush(true);
    bitdb.mapOpenDb.clear();
    bitdb.mapFileUseCount.clear();
    bitdb.Reset();
}

std::unique_ptr<CWallet> LoadWalletFile()
{
    std::unique_ptr<CWallet> wallet(new CWallet("wallet.dat"));
    bool fFirstRun;
    wallet->LoadWallet(fFirstRun);
    return wallet;
}

// A data directory with a plain "wallet.dat" of nKeys keys; closed.
std::unique_ptr<TempDir> MakeKeyWallet(int nKeys)
{
    BenchECCStart();
    std::unique_ptr<TempDir> dir(new TempDir());
    ForceSetArg("-datadir", dir->Path());
    ClearDatadirCache();
    SelectParams("regtest");
    {
        std::unique_ptr<CWallet> wallet = LoadWalletFile();
        LOCK(wallet->cs_wallet);
        for (int i = 0; i < nKeys; i++) wallet->GenerateNewKey();
    }
    CloseEnv();
    return dir;
}

void CopyFile(const fs::path& from, const fs::path& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// The whole encryption of a wallet of state.range(0) keys (12,000: beside
// the rewrite of the encrypted file alone below, the step that leaves no
// old key's bytes behind).
void WalletEncryptKeys(benchmark::State& state)
{
    std::unique_ptr<TempDir> dir = MakeKeyWallet(static_cast<int>(state.range(0)));
    const fs::path file = GetDataDir() / "wallet.dat";
    const fs::path plain = GetDataDir() / "plain.dat";
    CopyFile(file, plain);
    for (auto _ : state) {
        state.PauseTiming();
        CloseEnv();
        CopyFile(plain, file);
        std::unique_ptr<CWallet> wallet = LoadWalletFile();
        state.ResumeTiming();
        if (!wallet->EncryptWallet("benchmark passphrase")) state.SkipWithError("encryption failed");
    }
    CloseEnv();
    ClearDatadirCache();
}
BENCHMARK(WalletEncryptKeys)->Arg(10000)->Arg(12000)->Unit(benchmark::kMillisecond)->Iterations(3);

void WalletRewrite12000Keys(benchmark::State& state)
{
    std::unique_ptr<TempDir> dir = MakeKeyWallet(12000);
    LoadWalletFile()->EncryptWallet("benchmark passphrase");
    CloseEnv();
    bitdb.Open(GetDataDir());
    for (auto _ : state) {
        if (!CDB::Rewrite("wallet.dat")) state.SkipWithError("rewrite failed");
    }
    CloseEnv();
    ClearDatadirCache();
}
BENCHMARK(WalletRewrite12000Keys)->Unit(benchmark::kMillisecond)->Iterations(5);

// The start of an encrypted 12,000-key wallet whose rewrite a crash cut
// short (the marker still in the file): the load finishes the rewrite and
// removes the logs first. Beside it the same start without the marker.
void WalletStartup12000Keys(benchmark::State& state, bool fPending)
{
    std::unique_ptr<TempDir> dir = MakeKeyWallet(12000);
    LoadWalletFile()->EncryptWallet("benchmark passphrase");
    if (fPending) CWalletDB("wallet.dat").WriteRewritePending();
    CloseEnv();
    const fs::path file = GetDataDir() / "wallet.dat";
    const fs::path saved = GetDataDir() / "saved.dat";
    CopyFile(file, saved);
    for (auto _ : state) {
        state.PauseTiming();
        CloseEnv();
        CopyFile(saved, file);
        state.ResumeTiming();
        std::unique_ptr<CWallet> wallet = LoadWalletFile();
        if (!wallet->IsEncrypted()) state.SkipWithError("load failed");
    }
    CloseEnv();
    ClearDatadirCache();
}
BENCHMARK_CAPTURE(WalletStartup12000Keys, FinishingRewrite, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(WalletStartup12000Keys, Plain, false)->Unit(benchmark::kMillisecond)->Iterations(5);

void WalletFirstUnlock10000Keys(benchmark::State& state)
{
    std::unique_ptr<TempDir> dir = MakeKeyWallet(10000);
    LoadWalletFile()->EncryptWallet("benchmark passphrase");
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CWallet> wallet = LoadWalletFile();
        state.ResumeTiming();
        if (!wallet->Unlock("benchmark passphrase")) state.SkipWithError("unlock failed");
    }
    CloseEnv();
    ClearDatadirCache();
}
BENCHMARK(WalletFirstUnlock10000Keys)->Unit(benchmark::kMillisecond)->Iterations(5);

void WalletFirstUnlockReferenceDerivation(benchmark::State& state)
{
    std::unique_ptr<TempDir> dir = MakeKeyWallet(10);
    CMasterKey mk;
    {
        std::unique_ptr<CWallet> wallet = LoadWalletFile();
        wallet->EncryptWallet("benchmark passphrase");
        mk = wallet->mapMasterKeyRecords.begin()->second;
    }
    for (auto _ : state) {
        CCrypter crypter;
        crypter.SetKeyFromPassphrase("benchmark passphrase", mk.vchDeriveSalt, mk.nDeriveIterations, mk.nDeriveMethod);
    }
    CloseEnv();
    ClearDatadirCache();
}
BENCHMARK(WalletFirstUnlockReferenceDerivation)->Unit(benchmark::kMillisecond)->Iterations(5);

class BenchDB : public CDB
{
public:
    using CDB::CDB;
    using CDB::Write;
};

void WalletStartup100000Transactions(benchmark::State& state)
{
    BenchECCStart();
    ChainBuilder chain; // sets the data directory
    chain.MineEmpty(2);
    {
        // The first run makes the wallet; then the transactions are added.
        CWallet* first = CWallet::CreateWalletFromFile("wallet.dat");
        UnregisterValidationInterface(first);
        delete first;
        BenchDB db("wallet.dat", "r+");
        db.BeginTxn();
        for (int i = 0; i < 100000; ++i) {
            CMutableTransaction mtx;
            mtx.vin.emplace_back(COutPoint(uint256(), i));
            mtx.vout.emplace_back(1000, CScript() << OP_TRUE);
            CWalletTx wtx(nullptr, MakeSharedTransaction(mtx));
            wtx.nOrderPosition = i;
            wtx.hashContainingBlock = chainActive.Tip()->GetBlockHash();
            wtx.nPosInBlock = 1;
            db.Write(std::make_pair(std::string("tx"), wtx.GetHash()), wtx);
        }
        db.CommitTxn();
    }
    for (auto _ : state) {
        CWallet* w = CWallet::CreateWalletFromFile("wallet.dat");
        if (!w || w->mapWallet.size() != 100000) state.SkipWithError("start-up failed");
        state.PauseTiming();
        if (w) {
            UnregisterValidationInterface(w);
            delete w;
        }
        state.ResumeTiming();
    }
    CloseEnv();
}
BENCHMARK(WalletStartup100000Transactions)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
