// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Transactions: reading about 1 MB of typical transactions into shared
// transactions (each id hashed on construction), against SHA-256d of the
// same bytes as the reference; and counting a transaction's serialized size,
// which must allocate nothing.

#include <bench/bench_alloc.h>

#include <primitives/transaction.h>
#include <util/hash.h>
#include <util/streams.h>
#include <util/version.h>

#include <benchmark/benchmark.h>

#include <vector>

// A two-input, two-output pay-to-key-hash spend: 107-byte signature
// scripts and 25-byte output scripts, about 374 bytes.
static CMutableTransaction TypicalTransaction(uint32_t salt)
{
    CMutableTransaction tx;
    for (uint32_t i = 0; i < 2; ++i) {
        std::vector<unsigned char> hash(32, uint8_t(salt + i)), sig(72, 0x30), key(33, 0x02);
        CTxIn in(COutPoint(uint256(hash), i), CScript() << sig << key, CTxIn::FINAL_SEQUENCE - 1);
        tx.vin.push_back(in);
    }
    for (uint32_t i = 0; i < 2; ++i) {
        std::vector<unsigned char> keyhash(20, uint8_t(salt * 3 + i));
        tx.vout.emplace_back(CAmount(100000 + salt), CScript() << OP_DUP << OP_HASH160 << keyhash << OP_EQUALVERIFY << OP_CHECKSIG);
    }
    tx.nLockTime = salt;
    return tx;
}

// About 1 MB of serialized transactions, and their count.
static const CDataStream& Megabyte(size_t& count)
{
    static size_t s_count = 0;
    static const CDataStream s_stream = [] {
        CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
        for (uint32_t salt = 0; ss.size() < 1000000; ++salt, ++s_count) ss << TypicalTransaction(salt);
        return ss;
    }();
    count = s_count;
    return s_stream;
}

static void BM_DeserializeTransactions_1MB(benchmark::State& state)
{
    size_t count;
    const CDataStream& data = Megabyte(count);
    std::vector<SharedTransaction> txs(count);
    for (auto _ : state) {
        CDataStream ss(data);
        for (size_t i = 0; i < count; ++i) ss >> txs[i];
        benchmark::DoNotOptimize(txs.back()->GetHash());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["transactions"] = double(count);
}

static void BM_DeserializeTransactions_1MB_SHA256d(benchmark::State& state)
{
    size_t count;
    const CDataStream& data = Megabyte(count);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Hash(data.begin(), data.end()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

static void BM_GetSerializedSize_Transaction(benchmark::State& state)
{
    const CTransaction tx(TypicalTransaction(1));
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = BenchAllocationCount();
        benchmark::DoNotOptimize(GetSerializedSize(tx, SERTYPE_NETWORK, PROTOCOL_VERSION));
        benchmark::DoNotOptimize(GetTransactionWeight(tx));
        allocations += BenchAllocationCount() - before;
    }
    state.counters["allocs_per_call"] = benchmark::Counter(double(allocations) / double(state.iterations()));
    if (allocations != 0) state.SkipWithError("GetSerializedSize allocated memory");
}

BENCHMARK(BM_DeserializeTransactions_1MB);
BENCHMARK(BM_DeserializeTransactions_1MB_SHA256d);
BENCHMARK(BM_GetSerializedSize_Transaction);
