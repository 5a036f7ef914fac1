// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The raw-transaction and pool commands through the command table, each
// beside the library work it wraps.
//
// RpcGetRawMempoolVerbose: "getrawmempool true" over a pool of 5,000
// entries; its reference, WalkMempoolEntries, reads the same entry fields
// in a bare loop under the pool's lock.
//
// RpcSendRawTransaction: 200 "sendrawtransaction" calls into a pool that
// already holds 5,000 entries (decoding, the chain-state look-up and the
// announcement walk included); its reference, AcceptDirect, accepts the
// same 200 transactions with AcceptToMemoryPool. Both report tx/s.
//
// RpcSignRawTransaction100: "signrawtransaction" of a 100-input spend with
// the key given in the call; its reference, SignInputsDirect, signs the
// same inputs with SignSignature over the builder's key store.
//
// Each benchmark builds its own regtest chain (one per process at a time).

#include <bench/bench_ecc.h>

#include <common/base58.h>
#include <common/core_io.h>
#include <consensus/validationstate.h>
#include <net/net.h>
#include <node/coins.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <script/sigcache.h>
#include <script/sign.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/rpctables.h>
#include <util/args.h>
#include <util/strencodings.h>
#include <util/sync.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

const int POOL_ENTRIES = 5000;
const int SEND_BATCH = 200;
const int SIGN_INPUTS = 100;

UniValue Call(const std::string& method, const UniValue& params)
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = params;
    return tableRPC.execute(req);
}

struct EccStarted {
    EccStarted()
    {
        BenchECCStart();
        InitSignatureCache();
        RegisterRpcTablesOnce({RegisterBlockchainRPCCommands, RegisterRawTransactionRPCCommands});
    }
};

// A chain with POOL_ENTRIES transactions in the pool and `spare` more
// signed but not yet submitted.
struct PoolFixture {
    EccStarted ecc;
    ChainBuilder chain;
    std::vector<SharedTransaction> spare;

    explicit PoolFixture(int nSpare)
    {
        {
            LOCK2(cs_main, mempool.cs);
            mempool.clear();
        }
        g_connman.reset(new CConnman(1, 2));
        // 5,000 entries take more than the default 5 MB of pool memory.
        ForceSetArg("-maxmempool", "100");
        chain.MineEmpty(COINBASE_MATURITY + 1);
        const std::vector<COutPoint> coins = chain.FundCoins(POOL_ENTRIES + nSpare);
        LOCK(cs_main);
        for (size_t i = 0; i < coins.size(); i++) {
            const CAmount v = chain.OutputFor(coins[i]).nValue - 10000;
            SharedTransaction tx = MakeSharedTransaction(chain.Spend({coins[i]}, {CTxOut(v, chain.Script())}));
            if ((int)i < POOL_ENTRIES) {
                CValidationState state;
                if (!AcceptToMemoryPool(mempool, state, tx, false, nullptr))
                    throw std::runtime_error("pool fill refused: " + FormatStateMessage(state));
            } else {
                spare.push_back(tx);
            }
        }
    }
    ~PoolFixture()
    {
        ForceSetArg("-maxmempool", std::to_string(DEFAULT_MAX_MEMPOOL_SIZE));
        g_connman.reset();
        LOCK2(cs_main, mempool.cs);
        mempool.clear();
    }
    void RemoveSpare()
    {
        LOCK2(cs_main, mempool.cs);
        for (const SharedTransaction& tx : spare) mempool.removeRecursive(*tx);
    }
};

void RpcGetRawMempoolVerbose(benchmark::State& state)
{
    PoolFixture f(0);
    UniValue params(UniValue::VARR);
    params.push_back(true);
    for (auto _ : state) {
        UniValue r = Call("getrawmempool", params);
        if (r.size() != (size_t)POOL_ENTRIES) state.SkipWithError("pool size differs");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(RpcGetRawMempoolVerbose)->Unit(benchmark::kMillisecond)->Iterations(10);

void WalkMempoolEntries(benchmark::State& state)
{
    PoolFixture f(0);
    for (auto _ : state) {
        LOCK(mempool.cs);
        int64_t sum = 0;
        for (const CTxMemPoolEntry& e : mempool.mapTx) {
            sum += e.GetTxSize() + e.GetBaseFee() + e.GetModifiedFee() + e.GetEntryTime() + e.GetStartHeight() +
                   (int64_t)e.GetPriority(e.GetStartHeight()) + e.GetCountWithDescendants() +
                   e.GetSizeWithDescendants() + e.GetModFeesWithDescendants() + e.GetCountWithAncestors() +
                   e.GetSizeWithAncestors() + e.GetModFeesWithAncestors();
            for (const CTxIn& in : e.GetTx().vin) sum += mempool.exists(in.prevout.hash);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(WalkMempoolEntries)->Unit(benchmark::kMillisecond)->Iterations(10);

void RpcSendRawTransaction(benchmark::State& state)
{
    PoolFixture f(SEND_BATCH);
    std::vector<UniValue> params;
    for (const SharedTransaction& tx : f.spare) {
        UniValue p(UniValue::VARR);
        p.push_back(EncodeHexTx(*tx));
        params.push_back(p);
    }
    for (auto _ : state) {
        for (const UniValue& p : params) benchmark::DoNotOptimize(Call("sendrawtransaction", p));
        state.PauseTiming();
        f.RemoveSpare();
        state.ResumeTiming();
    }
    state.counters["tx/s"] = benchmark::Counter(double(SEND_BATCH) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(RpcSendRawTransaction)->Unit(benchmark::kMillisecond)->Iterations(5);

void AcceptDirect(benchmark::State& state)
{
    PoolFixture f(SEND_BATCH);
    for (auto _ : state) {
        {
            LOCK(cs_main);
            for (const SharedTransaction& tx : f.spare) {
                CValidationState vs;
                bool fMissing = false;
                if (!AcceptToMemoryPool(mempool, vs, tx, false, &fMissing, nullptr, false, maxTxFee))
                    state.SkipWithError("refused");
            }
        }
        state.PauseTiming();
        f.RemoveSpare();
        state.ResumeTiming();
    }
    state.counters["tx/s"] = benchmark::Counter(double(SEND_BATCH) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(AcceptDirect)->Unit(benchmark::kMillisecond)->Iterations(5);

// A chain with SIGN_INPUTS mature coins and one unsigned spend of them all.
struct SignFixture {
    EccStarted ecc;
    ChainBuilder chain;
    std::vector<COutPoint> coins;
    CMutableTransaction unsignedTx;

    SignFixture()
    {
        chain.MineEmpty(COINBASE_MATURITY + 1);
        coins = chain.FundCoins(SIGN_INPUTS);
        CAmount total = 0;
        for (const COutPoint& c : coins) {
            unsignedTx.vin.push_back(CTxIn(c));
            total += chain.OutputFor(c).nValue;
        }
        unsignedTx.vout.push_back(CTxOut(total - 1000000, chain.Script()));
    }
};

void RpcSignRawTransaction100(benchmark::State& state)
{
    SignFixture f;
    UniValue params(UniValue::VARR);
    params.push_back(EncodeHexTx(f.unsignedTx));
    params.push_back(UniValue(UniValue::VNULL));
    UniValue keys(UniValue::VARR);
    keys.push_back(CKorvaneSecret(f.chain.Key()).ToString());
    params.push_back(keys);
    for (auto _ : state) {
        UniValue r = Call("signrawtransaction", params);
        if (!find_value(r, "complete").get_bool()) state.SkipWithError("incomplete");
    }
    state.counters["inputs/s"] = benchmark::Counter(double(SIGN_INPUTS) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(RpcSignRawTransaction100)->Unit(benchmark::kMillisecond)->Iterations(5);

void SignInputsDirect(benchmark::State& state)
{
    SignFixture f;
    for (auto _ : state) {
        CMutableTransaction tx = f.unsignedTx;
        for (unsigned int i = 0; i < tx.vin.size(); i++) {
            const CTxOut spent = f.chain.OutputFor(f.coins[i]);
            if (!SignSignature(f.chain.KeyStore(), spent.scriptPubKey, tx, i, spent.nValue, SIGHASH_ALL))
                state.SkipWithError("not signed");
        }
        benchmark::DoNotOptimize(tx);
    }
    state.counters["inputs/s"] = benchmark::Counter(double(SIGN_INPUTS) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(SignInputsDirect)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
