// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Address handling on the paths the address manager and the connection code
// take for every address they see: reading onion names and 18-byte endpoints,
// and the network group. Each is followed by its reference: base-32 decoding
// alone for onion names (the rest is checking and copying), a plain 18-byte
// copy for endpoints, and the routability test for groups (the
// classification a group starts with).

#include <common/netaddress.h>
#include <util/random.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/version.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> OnionNames()
{
    FastRandomContext rng(true);
    std::vector<std::string> names;
    for (int i = 0; i < 256; i++) {
        unsigned char id[10];
        for (auto& b : id) b = rng.NextRand32() & 0xFF;
        names.push_back(EncodeBase32(id, 10) + ".onion");
    }
    return names;
}

// A mix of IPv4, native IPv6, 6to4, Teredo, onion and unroutable addresses.
std::vector<CNetAddr> MixedAddresses()
{
    FastRandomContext rng(true);
    static const unsigned char prefixes[][4] = {
        {0, 0, 0, 0}, {0x2a, 0x01, 0x04, 0xf8}, {0x20, 0x02, 0, 0}, {0x20, 0x01, 0, 0},
        {0xfd, 0x87, 0xd8, 0x7e}, {0x20, 0x01, 0x04, 0x70}, {0xfe, 0x80, 0, 0}, {0, 0, 0, 0}};
    std::vector<CNetAddr> out;
    for (int i = 0; i < 256; i++) {
        unsigned char raw[16];
        for (auto& b : raw) b = rng.NextRand32() & 0xFF;
        CNetAddr a;
        if (i % 8 == 0) {
            a.SetRaw(NET_IPV4, raw);
        } else {
            std::memcpy(raw, prefixes[i % 8], 4);
            if (i % 8 == 4) raw[4] = 0xeb, raw[5] = 0x43;
            a.SetRaw(NET_IPV6, raw);
        }
        out.push_back(a);
    }
    return out;
}

} // namespace

static void BM_NetAddr_SetSpecialOnion(benchmark::State& state)
{
    const auto names = OnionNames();
    size_t i = 0;
    for (auto _ : state) {
        CNetAddr a;
        bool ok = a.SetSpecial(names[i++ & 255]);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations());
}

static void BM_NetAddr_SetSpecialOnion_RefDecodeBase32(benchmark::State& state)
{
    auto names = OnionNames();
    for (auto& n : names) n.resize(16);
    size_t i = 0;
    for (auto _ : state) {
        auto v = DecodeBase32(names[i++ & 255].c_str());
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}

static void BM_NetAddr_ReadService(benchmark::State& state)
{
    const auto addrs = MixedAddresses();
    CDataStream all(SERTYPE_NETWORK, PROTOCOL_VERSION);
    for (const auto& a : addrs) all << CService(a, 45154);
    const std::vector<char> bytes(all.begin(), all.end());
    size_t i = 0;
    for (auto _ : state) {
        const char* p = bytes.data() + 18 * (i++ & 255);
        CDataStream ss(p, p + 18, SERTYPE_NETWORK, PROTOCOL_VERSION);
        CService s;
        ss >> s;
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
}

static void BM_NetAddr_ReadService_RefCopy18(benchmark::State& state)
{
    std::vector<char> bytes(18 * 256, 0x5a);
    size_t i = 0;
    for (auto _ : state) {
        std::vector<char> copy(bytes.data() + 18 * (i & 255), bytes.data() + 18 * (i & 255) + 18);
        ++i;
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}

static void BM_NetAddr_GetGroup(benchmark::State& state)
{
    const auto addrs = MixedAddresses();
    size_t i = 0;
    for (auto _ : state) {
        auto g = addrs[i++ & 255].GetGroup();
        benchmark::DoNotOptimize(g);
    }
    state.SetItemsProcessed(state.iterations());
}

static void BM_NetAddr_GetGroup_RefIsRoutable(benchmark::State& state)
{
    const auto addrs = MixedAddresses();
    size_t i = 0;
    for (auto _ : state) {
        bool r = addrs[i++ & 255].IsRoutable();
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_NetAddr_SetSpecialOnion);
BENCHMARK(BM_NetAddr_SetSpecialOnion_RefDecodeBase32);
BENCHMARK(BM_NetAddr_ReadService);
BENCHMARK(BM_NetAddr_ReadService_RefCopy18);
BENCHMARK(BM_NetAddr_GetGroup);
BENCHMARK(BM_NetAddr_GetGroup_RefIsRoutable);
