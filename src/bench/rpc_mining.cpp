// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// getblocktemplate latency over pools of 1,000 and 5,000 independent
// regtest transactions and over a pool of exactly one full block's worth
// (arg 0): the first call of a kind (assembly), a call answered from the
// cache, and a call after a pool change (assembly once the cache has aged
// past its 5 seconds). The reference, registered after them, is
// CreateNewBlock alone on the same pool: the cached figure should be far
// below it, the other two close to it.
//
// Long-poll wake latency: from the publication of a new tip to the return
// of a waiting getblocktemplate (wake-up, cs_main, the reply from the
// cache), beside the bare wake-up of a thread waiting on a condition
// variable.

#include <bench/bench_ecc.h>

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <node/bestblock.h>
#include <node/chain.h>
#include <node/miner.h>
#include <node/tx_verify.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/jsonrpc.h>
#include <rpc/mining.h>
#include <rpc/server.h>
#include <script/sigcache.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/loopbackpeer.h>
#include <util/time.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const int64_t CHAIN_TIME = 1705940498 + 1000; // just after the regtest genesis

// A chain, the server running, one inbound peer, and nTx independent pool
// transactions (0: as many as one template takes), fees spread.
struct TemplateFixture {
    std::unique_ptr<ChainBuilder> chain;
    std::unique_ptr<LoopbackPeer> peer;
    int64_t now = CHAIN_TIME;

    explicit TemplateFixture(int nTx)
    {
        BenchECCStart();
        InitSignatureCache();
        SetMockTime(now);
        chain.reset(new ChainBuilder());
        {
            LOCK2(cs_main, mempool.cs);
            mempool.clear();
        }
        StartRPC();
        chain->MineEmpty(COINBASE_MATURITY + 1);
        const bool fFullBlock = nTx == 0;
        if (fFullBlock) nTx = 6000;
        const std::vector<COutPoint> coins = chain->FundCoins(nTx);
        size_t nSize = 0;
        for (int t = 0; t < nTx; t++) {
            const CAmount in = chain->OutputFor(coins[t]).nValue;
            const CAmount fee = 1000 + (t * 7919) % 50000;
            const SharedTransaction tx =
                MakeSharedTransaction(chain->Spend({coins[t]}, {CTxOut(in - fee, chain->Script())}));
            nSize += ::GetSerializeSize(*tx, SERTYPE_NETWORK, PROTOCOL_VERSION);
            // The template reserves 1000 bytes for the coinbase.
            if (fFullBlock && nSize > DEFAULT_BLOCK_MAX_SIZE - 1000) break;
            LOCK2(cs_main, mempool.cs);
            const int64_t sigops = WITNESS_SCALE_FACTOR * int64_t(GetLegacySigOpCount(*tx));
            CTxMemPoolEntry entry(tx, fee, GetTime(), 0.0, uint32_t(chainActive.Height()), 0, false, sigops,
                                  LockPoints());
            mempool.addUnchecked(tx->GetHash(), entry);
        }
        peer.reset(new LoopbackPeer());
    }
    ~TemplateFixture()
    {
        peer.reset();
        {
            LOCK2(cs_main, mempool.cs);
            mempool.clear();
        }
        InterruptRPC();
        chain.reset();
        SetMockTime(0);
    }
};

UniValue Template(const std::string& params)
{
    JSONRPCRequest request;
    request.params = UniValue(UniValue::VARR);
    if (!params.empty()) {
        UniValue arg;
        arg.read(params);
        request.params.push_back(arg);
    }
    return getblocktemplate(request);
}

size_t TemplateTxs(const UniValue& reply) { return find_value(reply, "transactions").size(); }

// Every call assembles: the client's segwit support alternates.
void BM_GetBlockTemplate_First(benchmark::State& state)
{
    TemplateFixture fixture(int(state.range(0)));
    bool fSegwit = false;
    size_t nTx = 0;
    for (auto _ : state) {
        fSegwit = !fSegwit;
        nTx = TemplateTxs(Template(fSegwit ? "{\"rules\":[\"segwit\"]}" : "{}"));
    }
    state.counters["block_txs"] = double(nTx);
}

void BM_GetBlockTemplate_Cached(benchmark::State& state)
{
    TemplateFixture fixture(int(state.range(0)));
    size_t nTx = TemplateTxs(Template(""));
    for (auto _ : state) nTx = TemplateTxs(Template(""));
    state.counters["block_txs"] = double(nTx);
}

// The pool's counter moves and the clock passes the cache's 5 seconds
// before every call.
void BM_GetBlockTemplate_AfterPoolChange(benchmark::State& state)
{
    TemplateFixture fixture(int(state.range(0)));
    size_t nTx = TemplateTxs(Template(""));
    for (auto _ : state) {
        mempool.AddTransactionsUpdated(1);
        fixture.now += 6;
        SetMockTime(fixture.now);
        nTx = TemplateTxs(Template(""));
    }
    state.counters["block_txs"] = double(nTx);
}

void BM_GetBlockTemplate_CreateNewBlockOnly(benchmark::State& state)
{
    TemplateFixture fixture(int(state.range(0)));
    BlockAssembler assembler(Params());
    size_t nTx = 0;
    for (auto _ : state) nTx = assembler.CreateNewBlock(CScript() << OP_TRUE, false)->block.vtx.size() - 1;
    state.counters["block_txs"] = double(nTx);
}

// A long poll waits on the tip; the tip record then moves to the parent
// and back (the waiter sees a new tip and answers from the cached
// template). Timed: from the publication to the reply.
void BM_LongPollWake(benchmark::State& state)
{
    TemplateFixture fixture(100);
    const std::string longpollid = find_value(Template(""), "longpollid").get_str();
    CBlockIndex* tip;
    {
        LOCK(cs_main);
        tip = chainActive.Tip();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto poll = std::async(std::launch::async,
                               [&] { return Template("{\"longpollid\":\"" + longpollid + "\"}"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
        PublishBestBlock(tip->pprev);
        poll.wait();
        state.PauseTiming();
        PublishBestBlock(tip);
        state.ResumeTiming();
    }
}

void BM_LongPollWake_BareConditionVariable(benchmark::State& state)
{
    std::mutex m;
    std::condition_variable cv;
    bool fChanged = false;
    for (auto _ : state) {
        state.PauseTiming();
        fChanged = false;
        auto waiter = std::async(std::launch::async, [&] {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return fChanged; });
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
        {
            std::lock_guard<std::mutex> lock(m);
            fChanged = true;
        }
        cv.notify_all();
        waiter.wait();
    }
}

} // namespace

BENCHMARK(BM_GetBlockTemplate_First)->Arg(1000)->Arg(5000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GetBlockTemplate_Cached)->Arg(1000)->Arg(5000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GetBlockTemplate_AfterPoolChange)->Arg(1000)->Arg(5000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GetBlockTemplate_CreateNewBlockOnly)->Arg(1000)->Arg(5000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LongPollWake)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_LongPollWake_BareConditionVariable)->Unit(benchmark::kMicrosecond)->Iterations(20);
