// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Chain activation over regtest chains.
//
// CatchUpStoredBlocks: 10,000 stored empty blocks on top of genesis, none
// connected, then one ActivateBestChain call that connects them all, one
// step per block. Reported as steps per second and, from the times of the
// tip announcements (raised right after each step releases cs_main), the
// mean and the longest interval between two steps: the cs_main hold time of
// a step plus the short announcement outside it. Its reference,
// CatchUpConnectBlockOnly, connects the same blocks with ConnectBlock and a
// tip change only, from memory. Most of the difference is reading each
// block back from its file, which checks its scrypt proof of work again.
//
// Reorganise/<depth>: two branches of <depth> empty blocks and equal work
// from one fork point; each iteration prefers the inactive tip
// (PreciousBlock), a reorganisation that disconnects and connects <depth>
// blocks with the pool, the announcements and the checks. Its reference,
// ReorganiseChainStateOnly/<depth>, does the same disconnections and
// connections on a scratch coins view and discards it.
//
// Each benchmark builds its chain and takes it down again (one chain
// builder at a time per process); the 10,000 blocks are made once.

#include <bench/bench_ecc.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/coins.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <test/helpers/chainbuilder.h>
#include <util/time.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const int CATCH_UP_BLOCKS = 10000;

// The blocks after genesis, made and connected once by a builder that is
// gone again when this returns.
const std::vector<CBlock>& StoredChain()
{
    static const std::vector<CBlock> blocks = [] {
        BenchECCStart();
        std::vector<CBlock> made;
        ChainBuilder chain;
        for (int i = 0; i < CATCH_UP_BLOCKS; i++) {
            CBlock block = chain.MakeBlock();
            CValidationState state;
            if (!chain.SubmitDirect(block, state)) throw std::runtime_error("block refused");
            made.push_back(std::move(block));
        }
        return made;
    }();
    return blocks;
}

// The times of the tip announcements.
class StepClock : public CValidationInterface
{
public:
    StepClock() { RegisterValidationInterface(this); }
    ~StepClock() { UnregisterValidationInterface(this); }
    void UpdatedBlockTip(const CBlockIndex*, const CBlockIndex*, bool) override { times.push_back(GetTimeMicros()); }
    std::vector<int64_t> times;
};

// A fresh builder holding the stored chain, none of it connected, every
// block a candidate as block acceptance would leave it.
std::unique_ptr<ChainBuilder> StoreChain(const std::vector<CBlock>& blocks)
{
    std::unique_ptr<ChainBuilder> chain(new ChainBuilder());
    LOCK(cs_main);
    for (const CBlock& block : blocks) {
        CValidationState state;
        CBlockIndex* pindex = chain->Accept(block, state);
        if (pindex == nullptr) throw std::runtime_error("block not stored");
        setBlockIndexCandidates.insert(pindex);
    }
    return chain;
}

} // namespace

static void CatchUpStoredBlocks(benchmark::State& state)
{
    const std::vector<CBlock>& blocks = StoredChain();
    int64_t steps = 0, stepMicros = 0, longestMicros = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ChainBuilder> chain = StoreChain(blocks);
        StepClock clock;
        state.ResumeTiming();

        const int64_t start = GetTimeMicros();
        CValidationState vstate;
        if (!ActivateBestChain(vstate, Params())) state.SkipWithError("activation failed");

        state.PauseTiming();
        if (chain->Tip()->nHeight != CATCH_UP_BLOCKS) state.SkipWithError("not caught up");
        int64_t last = start;
        for (int64_t t : clock.times) {
            longestMicros = std::max(longestMicros, t - last);
            last = t;
        }
        steps += int64_t(clock.times.size());
        stepMicros += last - start;
        chain.reset();
        state.ResumeTiming();
    }
    state.counters["steps/s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
    state.counters["step_ms_mean"] = steps ? 0.001 * double(stepMicros) / double(steps) : 0.0;
    state.counters["step_ms_max"] = 0.001 * double(longestMicros);
}
BENCHMARK(CatchUpStoredBlocks)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

static void CatchUpConnectBlockOnly(benchmark::State& state)
{
    const std::vector<CBlock>& blocks = StoredChain();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ChainBuilder> chain(new ChainBuilder());
        state.ResumeTiming();
        for (const CBlock& block : blocks) {
            CValidationState vstate;
            if (!chain->SubmitDirect(block, vstate)) state.SkipWithError("block refused");
        }
        state.PauseTiming();
        chain.reset();
        state.ResumeTiming();
    }
    state.counters["blocks/s"] =
        benchmark::Counter(double(CATCH_UP_BLOCKS) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(CatchUpConnectBlockOnly)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// Starts the signing context the builder's key needs; declared before the
// builder, so built first.
struct ECCStarted {
    ECCStarted() { BenchECCStart(); }
};

// Two branches of equal work from one fork point; the first is active.
struct Branches {
    ECCStarted ecc;
    ChainBuilder chain;
    std::vector<CBlockIndex*> a, b; // lowest first

    explicit Branches(int depth)
    {
        chain.MineEmpty(10);
        const CBlockIndex* fork = chain.Tip();
        for (int i = 0; i < depth; i++) {
            chain.Mine();
            a.push_back(chain.Tip());
        }
        const CBlockIndex* prev = fork;
        for (int i = 0; i < depth; i++) {
            BlockOptions opts;
            opts.pprev = prev;
            const CBlock block = chain.MakeBlock({}, opts);
            CValidationState state;
            if (!chain.Submit(block, state)) throw std::runtime_error("side block refused");
            LOCK(cs_main);
            b.push_back(mapBlockIndex.at(block.GetHash()));
            prev = b.back();
        }
        if (chain.Tip() != a.back()) throw std::runtime_error("tie not kept");
    }

    const std::vector<CBlockIndex*>& Active() const { return chain.Tip() == a.back() ? a : b; }
    const std::vector<CBlockIndex*>& Inactive() const { return chain.Tip() == a.back() ? b : a; }
};

} // namespace

static void Reorganise(benchmark::State& state)
{
    Branches branches(int(state.range(0)));
    for (auto _ : state) {
        CBlockIndex* target = branches.Inactive().back();
        CValidationState vstate;
        if (!PreciousBlock(vstate, Params(), target) || branches.chain.Tip() != target)
            state.SkipWithError("no reorganisation");
    }
    state.counters["reorgs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Reorganise)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

static void ReorganiseChainStateOnly(benchmark::State& state)
{
    Branches branches(int(state.range(0)));
    {
        // Once over to the other branch and back, so that both have undo data.
        CValidationState vstate;
        PreciousBlock(vstate, Params(), branches.b.back());
        PreciousBlock(vstate, Params(), branches.a.back());
    }
    for (auto _ : state) {
        LOCK(cs_main);
        CCoinsViewCache view(pcoinsTip);
        CValidationState vstate;
        for (auto it = branches.a.rbegin(); it != branches.a.rend(); ++it) {
            if (!DisconnectBlock(branches.chain.Block((*it)->GetBlockHash()), vstate, *it, view))
                state.SkipWithError("disconnect failed");
        }
        for (CBlockIndex* pindex : branches.b) {
            if (!ConnectBlock(branches.chain.Block(pindex->GetBlockHash()), vstate, pindex, view, Params()))
                state.SkipWithError("connect failed");
        }
    }
    state.counters["reorgs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ReorganiseChainStateOnly)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
