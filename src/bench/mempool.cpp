// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The memory pool: an addition (ancestor search under the default package
// limits plus addUnchecked) and a block's removal, per transaction, in pools
// of 10^3, 10^4 and 10^5 entries, where the cost should grow with the
// logarithm of the pool size; and the worst cases the package limits allow:
// joining the end of a 25-deep chain, the 25th child of one parent, and
// confirming the root of a 25-deep chain (24 descendants to update).

#include <node/policy/policy.h>
#include <node/txmempool.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// An outpoint of a confirmed transaction that no other call returns.
COutPoint ConfirmedOutpoint(uint64_t n)
{
    uint256 h;
    for (int i = 0; i < 8; i++) h.begin()[i] = (unsigned char)(n >> (8 * i));
    h.begin()[31] = 0xc0;
    return COutPoint(h, 0);
}

CTxMemPoolEntry MakeEntry(const std::vector<COutPoint>& ins, unsigned nOut, CAmount fee, int64_t time)
{
    CMutableTransaction tx;
    for (const COutPoint& o : ins) tx.vin.emplace_back(o, CScript() << std::vector<unsigned char>(72, 1));
    for (unsigned i = 0; i < nOut; i++) tx.vout.emplace_back(100000, CScript() << OP_TRUE);
    return CTxMemPoolEntry(MakeSharedTransaction(tx), fee, time, 0.0, 1, 0, false, 4, LockPoints());
}

const uint64_t LIMIT_COUNT = 25, LIMIT_SIZE = 101000;

void AddWithLimits(CTxMemPool& pool, const CTxMemPoolEntry& e)
{
    CTxMemPool::EntrySet ancestors;
    std::string err;
    if (!pool.CalculateMemPoolAncestors(e, ancestors, LIMIT_COUNT, LIMIT_SIZE, LIMIT_COUNT, LIMIT_SIZE, err)) abort();
    pool.addUnchecked(e.GetTx().GetHash(), e, ancestors);
}

// Adds and removes the same entry, over and over.
void AddAndRemove(benchmark::State& state, CTxMemPool& pool, const CTxMemPoolEntry& e)
{
    for (auto _ : state) {
        AddWithLimits(pool, e);
        pool.removeRecursive(e.GetTx());
    }
}

// A pool of n entries: short chains of up to four, fees and times spread so
// that every ordered index is a real tree.
void Fill(CTxMemPool& pool, size_t n, uint64_t tag)
{
    uint64_t k = tag << 40;
    while (pool.size() < n) {
        COutPoint prev = ConfirmedOutpoint(k++);
        for (int depth = 0; depth < 4 && pool.size() < n; depth++) {
            const CTxMemPoolEntry e = MakeEntry({prev}, 1, CAmount(1000 + (k * 7919) % 50000), int64_t(k % 1000));
            AddWithLimits(pool, e);
            prev = COutPoint(e.GetTx().GetHash(), 0);
            k++;
        }
    }
}

// Independent transactions to add or confirm.
std::vector<CTxMemPoolEntry> Batch(size_t n, uint64_t tag)
{
    std::vector<CTxMemPoolEntry> out;
    for (size_t i = 0; i < n; i++) {
        out.push_back(MakeEntry({ConfirmedOutpoint((tag << 40) + i)}, 1, CAmount(1000 + (i * 104729) % 50000), int64_t(i)));
    }
    return out;
}

void MempoolAddUnchecked(benchmark::State& state)
{
    CTxMemPool pool(CFeeRate(1000));
    Fill(pool, size_t(state.range(0)), 1);
    const std::vector<CTxMemPoolEntry> batch = Batch(1000, 2);
    size_t i = 0;
    for (auto _ : state) {
        if (i == batch.size()) {
            state.PauseTiming();
            for (const CTxMemPoolEntry& e : batch) pool.removeRecursive(e.GetTx());
            i = 0;
            state.ResumeTiming();
        }
        AddWithLimits(pool, batch[i++]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MempoolAddUnchecked)->Arg(1000)->Arg(10000)->Arg(100000);

void MempoolRemoveForBlock(benchmark::State& state)
{
    CTxMemPool pool(CFeeRate(1000));
    Fill(pool, size_t(state.range(0)), 1);
    const std::vector<CTxMemPoolEntry> batch = Batch(100, 3);
    std::vector<SharedTransaction> block;
    for (const CTxMemPoolEntry& e : batch) block.push_back(e.GetTxRef());
    for (auto _ : state) {
        state.PauseTiming();
        for (const CTxMemPoolEntry& e : batch) AddWithLimits(pool, e);
        state.ResumeTiming();
        pool.removeForBlock(block, 1000);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(block.size()));
}
BENCHMARK(MempoolRemoveForBlock)->Arg(1000)->Arg(10000)->Arg(100000);

// A chain of 24 in a 10^4 pool; the benchmark adds and removes the 25th.
void MempoolAddChainTail(benchmark::State& state)
{
    CTxMemPool pool(CFeeRate(1000));
    Fill(pool, 10000, 1);
    COutPoint prev = ConfirmedOutpoint(uint64_t(4) << 40);
    for (int i = 0; i < 24; i++) {
        const CTxMemPoolEntry e = MakeEntry({prev}, 1, 2000, i);
        AddWithLimits(pool, e);
        prev = COutPoint(e.GetTx().GetHash(), 0);
    }
    AddAndRemove(state, pool, MakeEntry({prev}, 1, 2000, 24));
}
BENCHMARK(MempoolAddChainTail);

// A parent with 23 children in a 10^4 pool; the benchmark adds and removes
// the 24th, which brings the parent to 25 with descendants.
void MempoolAddFanChild(benchmark::State& state)
{
    CTxMemPool pool(CFeeRate(1000));
    Fill(pool, 10000, 1);
    const CTxMemPoolEntry parent = MakeEntry({ConfirmedOutpoint(uint64_t(5) << 40)}, 24, 5000, 0);
    AddWithLimits(pool, parent);
    const uint256 pid = parent.GetTx().GetHash();
    for (uint32_t i = 0; i < 23; i++) AddWithLimits(pool, MakeEntry({COutPoint(pid, i)}, 1, 2000, i));
    AddAndRemove(state, pool, MakeEntry({COutPoint(pid, 23)}, 1, 2000, 23));
}
BENCHMARK(MempoolAddFanChild);

// Confirming the root of a 25-deep chain: 24 descendants lose an ancestor.
void MempoolBlockOfChainRoot(benchmark::State& state)
{
    CTxMemPool pool(CFeeRate(1000));
    Fill(pool, 10000, 1);
    std::vector<CTxMemPoolEntry> chain;
    COutPoint prev = ConfirmedOutpoint(uint64_t(6) << 40);
    for (int i = 0; i < 25; i++) {
        chain.push_back(MakeEntry({prev}, 1, 2000, i));
        prev = COutPoint(chain.back().GetTx().GetHash(), 0);
    }
    for (const CTxMemPoolEntry& e : chain) AddWithLimits(pool, e);
    const std::vector<SharedTransaction> block{chain[0].GetTxRef()};
    for (auto _ : state) {
        pool.removeForBlock(block, 1000);
        state.PauseTiming();
        // Put the root back in front of its descendants, as a
        // disconnected block would.
        AddWithLimits(pool, chain[0]);
        pool.UpdateTransactionsFromBlock({chain[0].GetTx().GetHash()});
        state.ResumeTiming();
    }
}
BENCHMARK(MempoolBlockOfChainRoot);

} // namespace
