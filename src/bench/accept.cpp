// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Memory-pool acceptance, flushing and the saved pool.
//
// AcceptKeyHash/<warm>: 1,000 one-input, two-output key-hash transactions
// accepted into an empty pool, the signature cache cold (0) or warm from an
// earlier round (1). Reported as tx/s and as "vs_raw", the rate over the
// plain verify rate of the same 1,000 signatures measured in the same run
// (goal: at least 0.5). Its reference, RawVerifyKeyHash, runs those verify
// calls alone.
//
// AcceptVsPoolSize/<n>: 100 such transactions accepted into a pool that
// already holds n unrelated entries (10^3 to 10^5); after the first round
// their signatures are cached, so the figure is the pool's share.
//
// FlushStateAlways: FlushStateToDisk in the always mode with 10^6 new coins
// in the cache; its reference, FlushCoinsCacheOnly, the coins cache's own
// flush of the same coins.
//
// DumpMempoolFull / LoadMempoolFull: saving a pool of about 5 MB and
// loading a saved pool of 1,000 transactions (signatures cached, as they
// were when the pool was saved); their references write the same
// transactions with plain fwrite and accept them directly.
//
// Each benchmark builds its own regtest chain and takes it down again, so
// that it never overlaps another benchmark's chain (one per process).

#include <bench/bench_ecc.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <key/pubkey.h>
#include <node/coins.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <script/interpreter.h>
#include <script/sigcache.h>
#include <test/helpers/chainbuilder.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/files.h>
#include <util/serialize.h>
#include <util/streams.h>
#include <util/time.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

struct Signed {
    CPubKey pub;
    uint256 hash;
    std::vector<unsigned char> sig;
};

// A chain with nTx mature one-input, two-output transactions ready to
// accept, and what verifying their signatures alone takes.
// Key making and signing need the elliptic-curve context before any chain
// builder exists.
struct EccStarted {
    EccStarted()
    {
        BenchECCStart();
        InitSignatureCache();
    }
};

struct AcceptFixture {
    EccStarted ecc;
    ChainBuilder chain;
    std::vector<SharedTransaction> txs;
    std::vector<Signed> sigs;

    explicit AcceptFixture(int nTx)
    {
        {
            LOCK2(cs_main, mempool.cs);
            mempool.clear();
        }
        chain.MineEmpty(COINBASE_MATURITY + 1);
        const std::vector<COutPoint> coins = chain.FundCoins(nTx);
        for (int t = 0; t < nTx; t++) {
            const CTxOut spent = chain.OutputFor(coins[t]);
            const CAmount half = (spent.nValue - 100000) / 2;
            const CMutableTransaction tx =
                chain.Spend({coins[t]}, {CTxOut(half, chain.Script()), CTxOut(half, chain.Script())});
            txs.push_back(MakeSharedTransaction(CMutableTransaction(tx)));
            // The scriptSig is <signature with hash type> <public key>.
            CScript::const_iterator pc = tx.vin[0].scriptSig.begin();
            opcodetype op;
            Signed s;
            std::vector<unsigned char> pub;
            tx.vin[0].scriptSig.GetOp(pc, op, s.sig);
            tx.vin[0].scriptSig.GetOp(pc, op, pub);
            s.sig.pop_back();
            s.pub = CPubKey(pub.begin(), pub.end());
            s.hash = SignatureHash(spent.scriptPubKey, *txs.back(), 0, SIGHASH_ALL, spent.nValue, SIGVERSION_BASE);
            sigs.push_back(s);
        }
    }
    ~AcceptFixture()
    {
        LOCK2(cs_main, mempool.cs);
        mempool.clear();
    }

    // Accepts txs[from, to); false (with the reason in error) on a refusal.
    bool AcceptRange(size_t from, size_t to, std::string& error)
    {
        LOCK(cs_main);
        for (size_t i = from; i < to; i++) {
            CValidationState state;
            if (!AcceptToMemoryPool(mempool, state, txs[i], false, nullptr)) {
                error = FormatStateMessage(state);
                return false;
            }
        }
        return true;
    }
    void ClearPool()
    {
        LOCK2(cs_main, mempool.cs);
        mempool.clear();
    }
    double RawVerifyPerSecond() const
    {
        const int64_t start = GetTimeMicros();
        for (const Signed& s : sigs) benchmark::DoNotOptimize(s.pub.Verify(s.hash, s.sig));
        return sigs.size() * 1e6 / double(std::max<int64_t>(1, GetTimeMicros() - start));
    }
};

const int N_ACCEPT = 1000;

static void AcceptKeyHash(benchmark::State& state)
{
    AcceptFixture f(N_ACCEPT);
    const bool fWarm = state.range(0) != 0;
    std::string error;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearPool();
        if (fWarm && !f.AcceptRange(0, f.txs.size(), error)) break; // fills the signature cache
        f.ClearPool();
        if (!fWarm) InitSignatureCache(); // a fresh, empty cache
        state.ResumeTiming();
        const int64_t start = GetTimeMicros();
        if (!f.AcceptRange(0, f.txs.size(), error)) break;
        seconds += (GetTimeMicros() - start) * 1e-6;
    }
    if (!error.empty()) return state.SkipWithError(error.c_str());
    const double rate = f.txs.size() * state.iterations() / seconds;
    state.counters["tx/s"] = rate;
    state.counters["vs_raw"] = rate / f.RawVerifyPerSecond();
}
BENCHMARK(AcceptKeyHash)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

static void RawVerifyKeyHash(benchmark::State& state)
{
    AcceptFixture f(N_ACCEPT);
    for (auto _ : state) {
        for (const Signed& s : f.sigs) benchmark::DoNotOptimize(s.pub.Verify(s.hash, s.sig));
    }
    state.counters["sig/s"] = benchmark::Counter(double(f.sigs.size()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(RawVerifyKeyHash)->Unit(benchmark::kMillisecond)->Iterations(3);

// An entry that spends a made-up outpoint, unrelated to everything else.
CTxMemPoolEntry SyntheticEntry(uint64_t n)
{
    CMutableTransaction tx;
    uint256 h;
    for (int i = 0; i < 8; i++) h.begin()[i] = (unsigned char)(n >> (8 * i));
    h.begin()[31] = 0xa5;
    tx.vin.emplace_back(COutPoint(h, 0), CScript() << std::vector<unsigned char>(72, 1));
    tx.vout.emplace_back(100000, CScript() << OP_TRUE);
    return CTxMemPoolEntry(MakeSharedTransaction(tx), 10000, GetTime(), 0.0, 1, 0, false, 4, LockPoints());
}

void FillPool(uint64_t n)
{
    LOCK2(cs_main, mempool.cs);
    for (uint64_t i = 0; i < n; i++) {
        const CTxMemPoolEntry e = SyntheticEntry(i);
        mempool.addUnchecked(e.GetTx().GetHash(), e, false);
    }
}

static void AcceptVsPoolSize(benchmark::State& state)
{
    const int nAccept = 100;
    AcceptFixture f(nAccept);
    ForceSetArg("-maxmempool", "2000"); // the synthetic entries must not be trimmed
    FillPool(uint64_t(state.range(0)));
    std::string error;
    for (auto _ : state) {
        if (!f.AcceptRange(0, f.txs.size(), error)) break;
        state.PauseTiming();
        {
            LOCK2(cs_main, mempool.cs);
            for (const SharedTransaction& tx : f.txs) mempool.removeRecursive(*tx);
        }
        state.ResumeTiming();
    }
    ForceSetArg("-maxmempool", "5");
    if (!error.empty()) return state.SkipWithError(error.c_str());
    state.counters["tx/s"] = benchmark::Counter(double(nAccept) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(AcceptVsPoolSize)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// 10^6 new coins, one output each, in the coins cache.
void FillCoins(uint64_t n)
{
    LOCK(cs_main);
    for (uint64_t i = 0; i < n; i++) {
        uint256 h;
        for (int b = 0; b < 8; b++) h.begin()[b] = (unsigned char)(i >> (8 * b));
        h.begin()[31] = 0x5a;
        CCoinsModifier coins = pcoinsTip->ModifyNewCoins(h, false);
        coins->vout.assign(1, CTxOut(5000, CScript() << OP_TRUE));
        coins->nHeight = 1;
    }
}

template <bool fWholeState>
static void FlushCoins(benchmark::State& state)
{
    EccStarted ecc;
    ChainBuilder chain(false);
    for (auto _ : state) {
        state.PauseTiming();
        FillCoins(1000000);
        state.ResumeTiming();
        CValidationState vstate;
        if (fWholeState) {
            if (!FlushStateToDisk(vstate, FlushStateMode::Always)) return state.SkipWithError("flush failed");
        } else {
            LOCK(cs_main);
            if (!pcoinsTip->Flush()) return state.SkipWithError("flush failed");
        }
    }
}
static void FlushStateAlways(benchmark::State& state) { FlushCoins<true>(state); }
static void FlushCoinsCacheOnly(benchmark::State& state) { FlushCoins<false>(state); }
BENCHMARK(FlushStateAlways)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(FlushCoinsCacheOnly)->Unit(benchmark::kMillisecond)->Iterations(2);

// About 5 MB of pool: what -maxmempool's default holds.
const uint64_t N_FULL_POOL = 4800;

static void DumpMempoolFull(benchmark::State& state)
{
    EccStarted ecc;
    ChainBuilder chain;
    FillPool(N_FULL_POOL);
    for (auto _ : state) {
        if (!DumpMempool()) return state.SkipWithError("dump failed");
    }
    state.counters["MB"] = double(mempool.DynamicMemoryUsage()) / 1e6;
    LOCK2(cs_main, mempool.cs);
    mempool.clear();
}
BENCHMARK(DumpMempoolFull)->Unit(benchmark::kMillisecond)->Iterations(5);

static void DumpMempoolFull_PlainFwrite(benchmark::State& state)
{
    EccStarted ecc;
    ChainBuilder chain;
    FillPool(N_FULL_POOL);
    const std::vector<TxMempoolInfo> infos = mempool.infoAll();
    const std::string path = (GetDataDir() / "plain.dat").string();
    for (auto _ : state) {
        CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
        for (const TxMempoolInfo& i : infos) ss << *i.txRef << i.nEntryTime << i.nFeeDelta;
        FILE* file = fopen(path.c_str(), "wb");
        if (!file) return state.SkipWithError("cannot open");
        fwrite(ss.data(), 1, ss.size(), file);
        FileCommit(file);
        fclose(file);
    }
    LOCK2(cs_main, mempool.cs);
    mempool.clear();
}
BENCHMARK(DumpMempoolFull_PlainFwrite)->Unit(benchmark::kMillisecond)->Iterations(5);

template <bool fFromFile>
static void LoadPool(benchmark::State& state)
{
    AcceptFixture f(N_ACCEPT);
    std::string error;
    if (!f.AcceptRange(0, f.txs.size(), error)) return state.SkipWithError(error.c_str());
    if (!DumpMempool()) return state.SkipWithError("dump failed");
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearPool();
        state.ResumeTiming();
        if (fFromFile) {
            if (!LoadMempool()) return state.SkipWithError("load failed");
        } else if (!f.AcceptRange(0, f.txs.size(), error)) {
            return state.SkipWithError(error.c_str());
        }
    }
    if (mempool.size() != f.txs.size()) state.SkipWithError("not every transaction came back");
}
static void LoadMempoolFull(benchmark::State& state) { LoadPool<true>(state); }
static void LoadMempoolFull_DirectAccept(benchmark::State& state) { LoadPool<false>(state); }
BENCHMARK(LoadMempoolFull)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LoadMempoolFull_DirectAccept)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
