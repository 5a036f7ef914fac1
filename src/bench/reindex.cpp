// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Re-indexing the block files.
//
// Reindex: a generated regtest chain of 51 blocks (most of them carrying
// 40 one-input, two-output key-hash payments) lies in blk00000.dat of a
// fresh node; the run reads it with LoadExternalBlockFile in place and
// activates the chain to its tip. Reported as MB/s of block file and
// blocks/s, and as "scrypt_share": the share of the time spent in the
// scrypt proof-of-work checks of the path: the scrypt hashes actually
// computed (the headers the proof-of-work record took in, as a fresh
// process starts with an empty record), each costing what ScryptHeaders
// measures.
//
// Its references, registered right after it:
// RawReadBlockFile: the same file read with plain fread in 1 MiB steps, the
// rate no import can beat. ConnectChainOnly: ConnectBlock of the same
// blocks, in order, on one scratch view of a node that has them stored
// (the connect rate alone, without reading, acceptance or activation).
// ScryptHeaders: the scrypt hash of every header once.
//
// One chain builder at a time per process: each run builds its node and
// takes it down again.

#include <bench/bench_ecc.h>
#include <node/validation.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/coins.h>
#include <node/powrecord.h>
#include <script/sigcache.h>
#include <test/helpers/chainbuilder.h>
#include <util/time.h>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct ReindexData {
    std::vector<CBlock> blocks; // after genesis, parents first
    std::string file;           // blk00000.dat of the node that made them
    double scryptSeconds = 0;   // one scrypt hash of a header
};

const int SMALL_BLOCKS = 2000;

// fSmall: SMALL_BLOCKS blocks holding their coinbase only; otherwise the
// payment chain described above.
ReindexData* MakeData(bool fSmall)
{
    BenchECCStart();
    InitSignatureCache();
    ReindexData* d = new ReindexData();
    ChainBuilder chain;
    if (fSmall) {
        chain.MineEmpty(SMALL_BLOCKS);
    } else {
        chain.MineEmpty(COINBASE_MATURITY + 1);
        const int nBlocks = 38, nPerBlock = 40;
        const CAmount value = chain.OutputFor(chain.CoinbaseOutpoint(1)).nValue;
        const CMutableTransaction root = chain.Spend(
            {chain.CoinbaseOutpoint(1)},
            std::vector<CTxOut>(nBlocks * nPerBlock, CTxOut(value / (nBlocks * nPerBlock + 1), chain.Script())));
        chain.Mine({root});
        const uint256 rootHash = CTransaction(root).GetHash();
        for (int b = 0; b < nBlocks; b++) {
            std::vector<CMutableTransaction> txs;
            for (int t = 0; t < nPerBlock; t++) {
                const COutPoint in(rootHash, uint32_t(b * nPerBlock + t));
                const CAmount v = chain.OutputFor(in).nValue;
                txs.push_back(chain.Spend({in}, {CTxOut(v / 2, chain.Script()), CTxOut(v / 2 - 500, chain.Script())}));
            }
            chain.Mine(txs);
        }
        chain.MineEmpty(1);
    }
    d->blocks = chain.ActiveBlocks();
    // Cut to its records, as a finished file is: no pre-allocated tail.
    if (!FlushBlockFile(true)) throw std::runtime_error("block file flush failed");
    const boost::filesystem::path blk = boost::filesystem::path(chain.DataDir()) / "regtest" / "blocks" / "blk00000.dat";
    std::ifstream in(blk.string(), std::ios::binary);
    d->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

    const int64_t start = GetTimeMicros();
    int n = 0;
    while (n < 400) {
        for (const CBlock& block : d->blocks) {
            benchmark::DoNotOptimize(block.GetPoWHash());
            n++;
        }
    }
    d->scryptSeconds = double(GetTimeMicros() - start) / 1e6 / n;
    return d;
}

const ReindexData& Data(bool fSmall = false)
{
    static const ReindexData* heavy = nullptr;
    static const ReindexData* small = nullptr;
    const ReindexData*& data = fSmall ? small : heavy;
    if (!data) data = MakeData(fSmall);
    return *data;
}

boost::filesystem::path BlockFile(const ChainBuilder& node)
{
    return boost::filesystem::path(node.DataDir()) / "regtest" / "blocks" / "blk00000.dat";
}

void WriteFile(const boost::filesystem::path& path, const std::string& content)
{
    std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void RunReindex(benchmark::State& state, const ReindexData& data)
{
    int64_t nTimedMicros = 0;
    size_t nScrypt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The node after its genesis block: the files are the chain's.
            std::unique_ptr<ChainBuilder> node(new ChainBuilder());
            WriteFile(BlockFile(*node), data.file);
            mapBlocksUnknownParent.clear();
            ClearProofOfWorkRecord();
            state.ResumeTiming();
            const int64_t nStart = GetTimeMicros();
            CDiskBlockPos pos(0, 0);
            if (!LoadExternalBlockFile(Params(), fopen(BlockFile(*node).string().c_str(), "rb"), &pos))
                state.SkipWithError("nothing loaded");
            CValidationState vstate;
            if (!ActivateBestChain(vstate, Params())) state.SkipWithError(FormatStateMessage(vstate).c_str());
            nTimedMicros += GetTimeMicros() - nStart;
            state.PauseTiming();
            nScrypt += ProofOfWorkRecordSize();
            if (node->Tip()->nHeight != int(data.blocks.size())) state.SkipWithError("tip not reached");
            node.reset();
        }
        state.ResumeTiming();
    }
    const double nIter = double(state.iterations());
    state.counters["MB/s"] = benchmark::Counter(data.file.size() * nIter / 1e6, benchmark::Counter::kIsRate);
    state.counters["blocks/s"] = benchmark::Counter(data.blocks.size() * nIter, benchmark::Counter::kIsRate);
    if (nTimedMicros > 0)
        state.counters["scrypt_share"] =
            data.scryptSeconds * double(nScrypt) / (nTimedMicros / 1e6);
}
void Reindex(benchmark::State& state)
{
    RunReindex(state, Data());
}
BENCHMARK(Reindex)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same over SMALL_BLOCKS blocks that hold their coinbase only: the
// import of small blocks, where the header checks weigh most.
void ReindexSmallBlocks(benchmark::State& state)
{
    RunReindex(state, Data(true));
}
BENCHMARK(ReindexSmallBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

void RawReadBlockFile(benchmark::State& state)
{
    const ReindexData& data = Data();
    std::unique_ptr<ChainBuilder> node(new ChainBuilder());
    WriteFile(BlockFile(*node), data.file);
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        FILE* f = fopen(BlockFile(*node).string().c_str(), "rb");
        if (!f) {
            state.SkipWithError("cannot open");
            break;
        }
        while (fread(buf.data(), 1, buf.size(), f) == buf.size()) {
        }
        fclose(f);
        benchmark::ClobberMemory();
    }
    state.counters["MB/s"] =
        benchmark::Counter(data.file.size() * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(RawReadBlockFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

void ConnectChainOnly(benchmark::State& state)
{
    const ReindexData& data = Data();
    std::unique_ptr<ChainBuilder> node(new ChainBuilder());
    std::vector<CBlockIndex*> entries;
    for (const CBlock& block : data.blocks) {
        CValidationState vstate;
        CBlockIndex* pindex = node->Accept(block, vstate);
        if (!pindex) {
            state.SkipWithError("block not stored");
            return;
        }
        entries.push_back(pindex);
    }
    for (auto _ : state) {
        LOCK(cs_main);
        CCoinsViewCache view(pcoinsTip);
        for (size_t i = 0; i < data.blocks.size(); i++) {
            CValidationState vstate;
            if (!ConnectBlock(data.blocks[i], vstate, entries[i], view, Params())) {
                state.SkipWithError(FormatStateMessage(vstate).c_str());
                break;
            }
        }
    }
    state.counters["blocks/s"] =
        benchmark::Counter(data.blocks.size() * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ConnectChainOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void ScryptHeaders(benchmark::State& state)
{
    const ReindexData& data = Data();
    for (auto _ : state) {
        for (const CBlock& block : data.blocks) benchmark::DoNotOptimize(block.GetPoWHash());
    }
    state.counters["hashes/s"] =
        benchmark::Counter(data.blocks.size() * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ScryptHeaders)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
