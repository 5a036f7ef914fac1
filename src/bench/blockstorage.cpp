// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Block files. Append: 64 blocks of about 20 kB through FindBlockPos and
// WriteBlockToDisk (a file opened and closed per record, pre-allocation in
// 16 MiB chunks), then FlushBlockFile's commit; the reference writes the same
// record bytes with fwrite into one open file and fsyncs once per batch.
// "ours_per_ref" is our byte rate divided by the reference's.
// Read: ReadBlockFromDisk of a small (about 1 kB) and a large (about 1 MB)
// block. Every read hashes the header with scrypt again to check its proof
// of work; "scrypt_share" is the part of a read's time that hash takes.

#include <common/chainparams.h>
#include <compat/fileops.h>
#include <consensus/merkle.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/pow.h>
#include <node/validation.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/streams.h>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdio>

namespace {

namespace fs = boost::filesystem;

const int APPEND_BATCH = 64;
double g_append_rate = 0;

// A fresh regtest data directory for one benchmark, removed afterwards.
class BenchDataDir
{
public:
    BenchDataDir() : m_path(fs::temp_directory_path() / fs::unique_path("vestralon_bench_%%%%%%%%"))
    {
        fs::create_directories(m_path);
        SelectParams(CBaseChainParams::REGTEST);
        ForceSetArg("-datadir", m_path.string());
        ClearDatadirCache();
        Reset();
    }
    ~BenchDataDir()
    {
        Reset();
        fs::remove_all(m_path);
    }
    const fs::path& Path() const { return m_path; }

private:
    static void Reset()
    {
        LOCK(cs_LastBlockFile);
        vinfoBlockFile.clear();
        nLastBlockFile = 0;
        setDirtyFileInfo.clear();
    }
    fs::path m_path;
};

// A regtest block of nTx transactions of about 200 bytes each, with a header
// that meets the regtest target.
CBlock BenchBlock(int nTx, uint32_t nSalt)
{
    CBlock block;
    block.nVersion = 4;
    block.hashPrevBlock = Params().GenesisBlock().GetHash();
    block.nTime = 1700000000 + nSalt;
    block.nBits = Params().GenesisBlock().nBits;
    for (int t = 0; t < nTx; t++) {
        CMutableTransaction tx;
        tx.vin.resize(1);
        tx.vin[0].prevout.n = static_cast<uint32_t>(t);
        tx.vin[0].prevout.hash.begin()[0] = static_cast<unsigned char>(nSalt);
        tx.vin[0].scriptSig = CScript() << std::vector<unsigned char>(72, 0x30) << std::vector<unsigned char>(33, 0x02);
        tx.vout.resize(2);
        for (auto& out : tx.vout) {
            out.nValue = 100000 + t;
            out.scriptPubKey = CScript() << OP_DUP << OP_HASH160 << std::vector<unsigned char>(20, 0x11) << OP_EQUALVERIFY
                                         << OP_CHECKSIG;
        }
        block.vtx.push_back(MakeSharedTransaction(std::move(tx)));
    }
    block.hashMerkleRoot = BlockMerkleRoot(block);
    while (!CheckProofOfWork(block.GetPoWHash(), block.nBits, Params().GetConsensus())) ++block.nNonce;
    return block;
}

std::vector<CBlock> AppendBatch()
{
    std::vector<CBlock> blocks;
    for (int i = 0; i < APPEND_BATCH; i++) blocks.push_back(BenchBlock(100, static_cast<uint32_t>(i)));
    return blocks;
}

uint64_t RecordBytes(const std::vector<CBlock>& blocks)
{
    uint64_t n = 0;
    for (const CBlock& b : blocks) n += GetSerializeSize(b, SERTYPE_DISK, CLIENT_VERSION) + 8;
    return n;
}

} // namespace

static void BM_BlockFileAppend(benchmark::State& state)
{
    BenchDataDir dir;
    const std::vector<CBlock> blocks = AppendBatch();
    const uint64_t nBytes = RecordBytes(blocks);
    unsigned int nHeight = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        LOCK(cs_main);
        for (const CBlock& block : blocks) {
            CValidationState vstate;
            CDiskBlockPos pos;
            const unsigned int nSize = static_cast<unsigned int>(GetSerializeSize(block, SERTYPE_DISK, CLIENT_VERSION));
            if (!FindBlockPos(vstate, pos, nSize + 8, ++nHeight, block.GetBlockTime()) ||
                !WriteBlockToDisk(block, pos, Params().MessageStart())) {
                state.SkipWithError("block write failed");
                return;
            }
        }
        if (!FlushBlockFile()) {
            state.SkipWithError("flush failed");
            return;
        }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nBytes));
    if (secs > 0) g_append_rate = double(state.iterations() * nBytes) / secs;
}
BENCHMARK(BM_BlockFileAppend)->Unit(benchmark::kMillisecond);

static void BM_BlockFileAppend_RawFwriteFsync(benchmark::State& state)
{
    BenchDataDir dir;
    const std::vector<CBlock> blocks = AppendBatch();
    const uint64_t nBytes = RecordBytes(blocks);
    CDataStream records(SERTYPE_DISK, CLIENT_VERSION);
    for (const CBlock& block : blocks) {
        records.write(reinterpret_cast<const char*>(Params().MessageStart()), 4);
        records << static_cast<unsigned int>(GetSerializeSize(block, SERTYPE_DISK, CLIENT_VERSION)) << block;
    }
    FILE* file = std::fopen((dir.Path() / "raw.dat").string().c_str(), "wb");
    if (!file) {
        state.SkipWithError("cannot create the reference file");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (std::fwrite(records.data(), 1, records.size(), file) != records.size() || std::fflush(file) != 0 ||
            !FileSync(fileno(file))) {
            state.SkipWithError("reference write failed");
            break;
        }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fclose(file);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nBytes));
    if (secs > 0 && g_append_rate > 0) state.counters["ours_per_ref"] = g_append_rate / (double(state.iterations() * nBytes) / secs);
}
BENCHMARK(BM_BlockFileAppend_RawFwriteFsync)->Unit(benchmark::kMillisecond);

// Arg: transactions in the block (5: about 1 kB; 5000: about 1 MB).
static void BM_ReadBlockFromDisk(benchmark::State& state)
{
    BenchDataDir dir;
    const CBlock block = BenchBlock(static_cast<int>(state.range(0)), 1);
    CDiskBlockPos pos;
    {
        LOCK(cs_main);
        CValidationState vstate;
        const unsigned int nSize = static_cast<unsigned int>(GetSerializeSize(block, SERTYPE_DISK, CLIENT_VERSION));
        if (!FindBlockPos(vstate, pos, nSize + 8, 1, block.GetBlockTime()) ||
            !WriteBlockToDisk(block, pos, Params().MessageStart())) {
            state.SkipWithError("block write failed");
            return;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        CBlock read;
        if (!ReadBlockFromDisk(read, pos, Params().GetConsensus())) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(read.vtx.data());
    }
    const double secsRead = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The scrypt hash alone, as often as there were reads.
    const auto startPow = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < state.iterations(); i++) {
        uint256 hash = block.GetPoWHash();
        benchmark::DoNotOptimize(hash);
    }
    const double secsPow = std::chrono::duration<double>(std::chrono::steady_clock::now() - startPow).count();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * GetSerializeSize(block, SERTYPE_DISK, CLIENT_VERSION)));
    if (secsRead > 0) state.counters["scrypt_share"] = secsPow / secsRead;
}
BENCHMARK(BM_ReadBlockFromDisk)->Arg(5)->Arg(5000)->Unit(benchmark::kMicrosecond);
