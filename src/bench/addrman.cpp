// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The address manager on a full table: offering addresses (Add), choosing
// one to connect to (Select) and sampling for an address reply (GetAddr);
// then writing and reading a full peers.dat, each followed by its reference,
// plain file I/O of the same bytes.

#include <common/chainparams.h>
#include <net/addrdb.h>
#include <net/addrman.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/streams.h>
#include <util/strformat.h>
#include <util/time.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

std::vector<CAddress> Addresses(int n, uint32_t seed)
{
    FastRandomContext rng(true);
    rng.Rz ^= seed;
    std::vector<CAddress> out;
    for (int i = 0; i < n; i++) {
        const uint32_t v = rng.NextRand32();
        struct in_addr ip;
        ip.s_addr = htonl((uint32_t(1 + (v % 200)) << 24) | (rng.NextRand32() & 0xFFFFFF));
        CAddress a(CService(ip, 45154), NODE_NETWORK);
        a.nTime = uint32_t(GetTime() - 3600); // recent: no entry is worthless
        out.push_back(a);
    }
    return out;
}

// A manager filled until offers rarely find room: about 40,000 entries.
CAddrMan& FullManager()
{
    static std::unique_ptr<CAddrMan> am;
    if (!am) {
        SelectParams("regtest");
        am.reset(new CAddrMan());
        const std::vector<CAddress> addrs = Addresses(60000, 1);
        for (size_t i = 0; i < addrs.size(); i++) {
            CNetAddr src = addrs[(i * 7919) % addrs.size()];
            am->Add(addrs[i], src);
            if (i % 8 == 0) am->Good(addrs[i], GetTime());
        }
    }
    return *am;
}

void AddrManAdd(benchmark::State& state)
{
    CAddrMan& am = FullManager();
    const std::vector<CAddress> addrs = Addresses(1000, 2);
    const CNetAddr src = addrs[0];
    size_t i = 0;
    for (auto _ : state) {
        am.Add(addrs[i++ % addrs.size()], src);
    }
    state.counters["entries"] = am.size();
}
BENCHMARK(AddrManAdd);

void AddrManSelect(benchmark::State& state)
{
    CAddrMan& am = FullManager();
    for (auto _ : state) {
        benchmark::DoNotOptimize(am.Select());
    }
}
BENCHMARK(AddrManSelect);

void AddrManGetAddr(benchmark::State& state)
{
    CAddrMan& am = FullManager();
    for (auto _ : state) {
        benchmark::DoNotOptimize(am.GetAddr());
    }
}
BENCHMARK(AddrManGetAddr)->Unit(benchmark::kMillisecond);

struct DataDir {
    TempDir dir;
    DataDir()
    {
        ForceSetArg("-datadir", dir.Path());
        ClearDatadirCache();
    }
    ~DataDir() { ClearDatadirCache(); }
};

void PeersDatWrite(benchmark::State& state)
{
    CAddrMan& am = FullManager();
    DataDir dd;
    for (auto _ : state) {
        CAddrDB().Write(am);
    }
}
BENCHMARK(PeersDatWrite)->Unit(benchmark::kMillisecond);

// The reference: the same bytes written, flushed to the disk and renamed.
void PeersDatWriteRawFile(benchmark::State& state)
{
    CAddrMan& am = FullManager();
    DataDir dd;
    CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
    ss << am;
    const std::string tmp = dd.dir.Path() + "/raw.tmp";
    const std::string dst = dd.dir.Path() + "/raw.dat";
    for (auto _ : state) {
        FILE* f = fopen(tmp.c_str(), "wb");
        fwrite(ss.data(), 1, ss.size(), f);
        fflush(f);
        fdatasync(fileno(f));
        fclose(f);
        rename(tmp.c_str(), dst.c_str());
    }
    state.SetBytesProcessed(state.iterations() * ss.size());
}
BENCHMARK(PeersDatWriteRawFile)->Unit(benchmark::kMillisecond);

void PeersDatRead(benchmark::State& state)
{
    CAddrMan& am = FullManager();
    DataDir dd;
    CAddrDB().Write(am);
    for (auto _ : state) {
        CAddrMan back;
        CAddrDB().Read(back);
    }
}
BENCHMARK(PeersDatRead)->Unit(benchmark::kMillisecond);

// The reference: reading the same file's bytes into memory.
void PeersDatReadRawFile(benchmark::State& state)
{
    CAddrMan& am = FullManager();
    DataDir dd;
    CAddrDB().Write(am);
    const std::string path = dd.dir.Path() + "/regtest/peers.dat";
    std::vector<char> buf;
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "rb");
        fseek(f, 0, SEEK_END);
        buf.resize(ftell(f));
        fseek(f, 0, SEEK_SET);
        benchmark::DoNotOptimize(fread(buf.data(), 1, buf.size(), f));
        fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * buf.size());
}
BENCHMARK(PeersDatReadRawFile)->Unit(benchmark::kMillisecond);

} // namespace
