// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Connecting blocks, the heart of the node's speed.
//
// ConnectBlockSigHeavy/<threads>: a block of 2000 key-hash inputs (400
// transactions of five) connected on a scratch view with 1, 2, 4, 8 and all
// cores verifying scripts, the signature cache cold. Reported as
// transactions and signature checks per second, and as "vs_raw": the
// signature rate over that of bare libsecp256k1 verification on the same
// number of threads (each thread parsing the key and the DER signature and
// verifying, as any verifier of a fresh signature must); the goal is at
// least 0.85 at every count. The reference is measured right before and
// right after the connections and the mean taken, so that a change in the
// machine's other load during the run enters both sides alike. Like the
// block's, its signatures are all different (one key, 2000 digests): the
// library's verification branches on its input, and one signature checked
// over and over lets the processor learn those branches, which no block
// allows. RawSecp256k1Verify/threads:<n> is that reference on its own.
//
// ConnectBlockSigHeavyWarmCache: the same block again with every signature
// in the cache (a trial connection that keeps what it finds).
//
// ConnectBlockTypical*: a 1 MB block of typical payments (one signed input,
// two key-hash outputs) in full, inline, then split into its coin-view work
// (input rules and coin updates), its script checks and writing its undo
// record.

#include <bench/bench_ecc.h>

#include <common/chainparams.h>
#include <compat/platform.h>
#include <consensus/validationstate.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <node/blockstorage.h>
#include <node/coins.h>
#include <node/undo.h>
#include <node/validation.h>
#include <script/interpreter.h>
#include <script/sigcache.h>
#include <test/helpers/chainbuilder.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/files.h>
#include <util/hash.h>
#include <util/time.h>

#include <benchmark/benchmark.h>
#include <secp256k1.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A digest, a signature of it and the key that verifies it.
struct SignedDigest {
    CPubKey pub;
    uint256 hash;
    std::vector<unsigned char> sig;
};

// As many different digests as the heavy block has inputs, each signed by
// the same fresh key.
const std::vector<SignedDigest>& SignedDigests()
{
    static const std::vector<SignedDigest> digests = [] {
        CKey key;
        key.MakeNewKey(true);
        const CPubKey pub = key.GetPubKey();
        std::vector<SignedDigest> v(2000);
        for (size_t i = 0; i < v.size(); i++) {
            v[i].pub = pub;
            const uint64_t n = i;
            v[i].hash = Hash(v[i].pub.begin(), v[i].pub.end(), (const unsigned char*)&n,
                             (const unsigned char*)&n + sizeof(n));
            key.Sign(v[i].hash, v[i].sig);
        }
        return v;
    }();
    return digests;
}

// One bare libsecp256k1 verification of d from its bytes: key and DER
// signature parsed, then verified.
bool RawVerify(const secp256k1_context* ctx, const SignedDigest& d)
{
    secp256k1_pubkey pub;
    secp256k1_ecdsa_signature sig;
    return secp256k1_ec_pubkey_parse(ctx, &pub, d.pub.data(), d.pub.size()) &&
           secp256k1_ecdsa_signature_parse_der(ctx, &sig, d.sig.data(), d.sig.size()) &&
           secp256k1_ecdsa_verify(ctx, &sig, d.hash.begin(), &pub);
}

// Verifications per second of nThreads threads doing RawVerify side by
// side for half a second.
double RawVerifyRate(int nThreads)
{
    const std::vector<SignedDigest>& digests = SignedDigests();
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_VERIFY);
    std::atomic<int64_t> nTotal{0};
    const int64_t start = GetTimeMicros();
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; t++) {
        threads.emplace_back([&, t] {
            int64_t n = 0;
            size_t next = size_t(t) * digests.size() / size_t(nThreads);
            while (GetTimeMicros() - start < 500000) {
                for (int i = 0; i < 20; i++) {
                    benchmark::DoNotOptimize(RawVerify(ctx, digests[next]));
                    if (++next == digests.size()) next = 0;
                }
                n += 20;
            }
            nTotal += n;
        });
    }
    for (std::thread& t : threads) t.join();
    const double rate = nTotal * 1e6 / double(GetTimeMicros() - start);
    secp256k1_context_destroy(ctx);
    return rate;
}

struct Fixture {
    ChainBuilder chain;
    CBlock sigHeavy, typical;
    CBlockIndex* pindexSigHeavy = nullptr;
    CBlockIndex* pindexTypical = nullptr;

    Fixture()
    {
        chain.MineEmpty(COINBASE_MATURITY + 1);
        // 2000 coins for the signature-heavy block and 4300 for the typical one.
        const int nSig = 2000, nTypical = 4300;
        const std::vector<COutPoint> coins = chain.FundCoins(nSig + nTypical, 1000);

        std::vector<CMutableTransaction> heavy;
        for (int t = 0; t < nSig / 5; t++) {
            const std::vector<COutPoint> ins(coins.begin() + 5 * t, coins.begin() + 5 * t + 5);
            CAmount v = 0;
            for (const COutPoint& in : ins) v += chain.OutputFor(in).nValue;
            heavy.push_back(chain.Spend(ins, {CTxOut(v - 1000, chain.Script())}));
        }
        sigHeavy = chain.MakeBlock(heavy);
        std::vector<CMutableTransaction> txs;
        for (int t = 0; t < nTypical; t++) {
            const COutPoint& in = coins[nSig + t];
            const CAmount v = chain.OutputFor(in).nValue;
            txs.push_back(chain.Spend({in}, {CTxOut(v / 2, chain.Script()), CTxOut(v / 2 - 500, chain.Script())}));
        }
        typical = chain.MakeBlock(txs);

        CValidationState state;
        pindexSigHeavy = chain.Accept(sigHeavy, state);
        pindexTypical = chain.Accept(typical, state);
        if (!pindexSigHeavy || !pindexTypical) throw std::runtime_error("blocks not stored");
    }
};

Fixture& Setup()
{
    static Fixture* fixture = [] {
        BenchECCStart();
        InitSignatureCache();
        Fixture* f = new Fixture();
        // At exit, before the chain-state objects of validation go.
        std::atexit([] { delete fixture; });
        return f;
    }();
    // Other benchmarks move -datadir; the block files are under this one.
    ForceSetArg("-datadir", fixture->chain.DataDir());
    ClearDatadirCache();
    return *fixture;
}

void Connect(benchmark::State& state, const CBlock& block, CBlockIndex* pindex, bool fJustCheck)
{
    LOCK(cs_main);
    CCoinsViewCache view(pcoinsTip);
    CValidationState vstate;
    if (!ConnectBlock(block, vstate, pindex, view, Params(), fJustCheck)) {
        state.SkipWithError(FormatStateMessage(vstate).c_str());
    }
}

unsigned int Inputs(const CBlock& block)
{
    unsigned int n = 0;
    for (size_t i = 1; i < block.vtx.size(); i++) n += block.vtx[i]->vin.size();
    return n;
}

void SetRates(benchmark::State& state, const CBlock& block)
{
    state.counters["tx/s"] =
        benchmark::Counter(double(block.vtx.size() - 1) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["sigs/s"] =
        benchmark::Counter(double(Inputs(block)) * state.iterations(), benchmark::Counter::kIsRate);
}

// The processors this process may use (taskset), not all the machine's.
int AllCores() { return std::max(1, std::min(GetAvailableCores(), MAX_SCRIPTCHECK_THREADS)); }

void ThreadArgs(benchmark::internal::Benchmark* b)
{
    for (int n : {1, 2, 4, 8}) {
        if (n < AllCores()) b->Arg(n);
    }
    b->Arg(AllCores());
}

} // namespace

static void ConnectBlockSigHeavy(benchmark::State& state)
{
    Fixture& f = Setup();
    const int nThreads = int(state.range(0));
    const double rawBefore = RawVerifyRate(nThreads);
    ScopedScriptCheckThreads threads(nThreads);
    // New workers start on whatever processor the kernel first gives them,
    // often the one of the thread that made them, and share it with this
    // thread until the kernel's balancer moves one of them (30 to 60 ms
    // seen here): a node's workers live as long as the node. A few untimed
    // connections first, so that the timing sees the threads spread.
    for (int i = 0; i < 3; i++) Connect(state, f.sigHeavy, f.pindexSigHeavy, false);
    // A real connection: the cache is consulted but never filled, so every
    // iteration verifies every signature. Emptied first, since the warm
    // benchmark may have run before.
    InitSignatureCache();
    const int64_t start = GetTimeMicros();
    for (auto _ : state) Connect(state, f.sigHeavy, f.pindexSigHeavy, false);
    const double seconds = (GetTimeMicros() - start) / 1e6;
    SetRates(state, f.sigHeavy);
    const double rawRate = (rawBefore + RawVerifyRate(nThreads)) / 2;
    state.counters["raw_sigs/s"] = rawRate;
    state.counters["vs_raw"] = Inputs(f.sigHeavy) * double(state.iterations()) / seconds / rawRate;
}
BENCHMARK(ConnectBlockSigHeavy)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

static void RawSecp256k1Verify(benchmark::State& state)
{
    BenchECCStart();
    const std::vector<SignedDigest>& digests = SignedDigests();
    static secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_VERIFY);
    size_t next = size_t(state.thread_index()) * digests.size() / size_t(state.threads());
    for (auto _ : state) {
        benchmark::DoNotOptimize(RawVerify(ctx, digests[next]));
        if (++next == digests.size()) next = 0;
    }
    state.counters["verify/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(RawSecp256k1Verify)->Apply([](benchmark::internal::Benchmark* b) {
    for (int n : {1, 2, 4, 8}) {
        if (n < AllCores()) b->Threads(n);
    }
    b->Threads(AllCores());
})->UseRealTime();

static void ConnectBlockSigHeavyWarmCache(benchmark::State& state)
{
    Fixture& f = Setup();
    Connect(state, f.sigHeavy, f.pindexSigHeavy, true); // fills the cache
    for (auto _ : state) Connect(state, f.sigHeavy, f.pindexSigHeavy, true);
    SetRates(state, f.sigHeavy);
}
BENCHMARK(ConnectBlockSigHeavyWarmCache)->Unit(benchmark::kMillisecond);

static void ConnectBlockTypicalInline(benchmark::State& state)
{
    Fixture& f = Setup();
    for (auto _ : state) Connect(state, f.typical, f.pindexTypical, false);
    SetRates(state, f.typical);
}
BENCHMARK(ConnectBlockTypicalInline)->Unit(benchmark::kMillisecond);

// The coin-view share: input rules and coin updates, no scripts.
static void ConnectBlockTypicalCoinView(benchmark::State& state)
{
    Fixture& f = Setup();
    const int nHeight = f.pindexTypical->nHeight;
    for (auto _ : state) {
        LOCK(cs_main);
        CCoinsViewCache view(pcoinsTip);
        CBlockUndo undo;
        UpdateCoins(*f.typical.vtx[0], view, nHeight);
        for (size_t i = 1; i < f.typical.vtx.size(); i++) {
            const CTransaction& tx = *f.typical.vtx[i];
            CValidationState vstate;
            if (!view.HaveInputs(tx) || !Consensus::CheckTxInputs(tx, vstate, view, nHeight)) {
                state.SkipWithError("inputs refused");
                break;
            }
            undo.vtxundo.emplace_back();
            UpdateCoins(tx, view, undo.vtxundo.back(), nHeight);
        }
    }
}
BENCHMARK(ConnectBlockTypicalCoinView)->Unit(benchmark::kMillisecond);

// The script share: every input's check, inline, cold cache.
static void ConnectBlockTypicalScripts(benchmark::State& state)
{
    Fixture& f = Setup();
    LOCK(cs_main);
    CCoinsViewCache view(pcoinsTip);
    std::vector<CScriptCheck> checks;
    std::vector<PrecomputedTransactionData> txdata;
    txdata.reserve(f.typical.vtx.size());
    for (size_t i = 1; i < f.typical.vtx.size(); i++) {
        const CTransaction& tx = *f.typical.vtx[i];
        txdata.emplace_back(tx);
        for (unsigned int n = 0; n < tx.vin.size(); n++) {
            checks.emplace_back(*view.AccessCoins(tx.vin[n].prevout.hash), tx, n,
                                SCRIPT_VERIFY_P2SH | SCRIPT_VERIFY_DERSIG | SCRIPT_VERIFY_CHECKLOCKTIMEVERIFY, false,
                                &txdata.back());
        }
    }
    for (auto _ : state) {
        for (CScriptCheck& check : checks) {
            if (!check()) state.SkipWithError("script refused");
        }
    }
}
BENCHMARK(ConnectBlockTypicalScripts)->Unit(benchmark::kMillisecond);

// The undo share: finding room for the block's undo record and writing it.
static void ConnectBlockTypicalUndoWrite(benchmark::State& state)
{
    Fixture& f = Setup();
    LOCK(cs_main);
    CCoinsViewCache view(pcoinsTip);
    CBlockUndo undo;
    for (size_t i = 1; i < f.typical.vtx.size(); i++) {
        undo.vtxundo.emplace_back();
        UpdateCoins(*f.typical.vtx[i], view, undo.vtxundo.back(), f.pindexTypical->nHeight);
    }
    const unsigned int nSize = static_cast<unsigned int>(GetSerializeSize(undo, SERTYPE_DISK, CLIENT_VERSION));
    for (auto _ : state) {
        CValidationState vstate;
        CDiskBlockPos pos;
        if (!FindUndoPos(vstate, f.pindexTypical->nFile, pos, nSize + 40) ||
            !UndoWriteToDisk(undo, pos, f.typical.hashPrevBlock, Params().MessageStart())) {
            state.SkipWithError("undo write failed");
        }
    }
    state.SetBytesProcessed(int64_t(nSize) * state.iterations());
}
BENCHMARK(ConnectBlockTypicalUndoWrite)->Unit(benchmark::kMillisecond);
