// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Block relay latency to a node B (the start-up harness, bench_node.h) for
// a block of 2,000 transactions that B's pool already holds, from the
// moment the sending peer puts its first message about the block on the
// wire until B's log line "UpdateTip: new best=<block>" (-logtimestamps
// -logtimemicros; the sender's clock and B's are the one system clock):
//   CompactHighBandwidth  the "cmpctblock" pushed unasked, as a
//                         high-bandwidth source does (half a round trip);
//   CompactLowBandwidth   "headers", B's getdata for the compact block, then
//                         "cmpctblock" (one and a half round trips);
//   FullBlock             "headers" from a peer that offered no compact
//                         blocks, B's getdata, then the whole "block".
// The sender is a loopback peer of this program written from the message
// layouts, so that each mode is forced the same way; the block comes from
// a miner node M whose transactions B took from M by relay, and M is off
// the network while B gets the block (B knows the block only from that
// peer). Reference, registered after the three: B's own ProcessNewBlock
// time for the same kind of block (submitblock over RPC, hex decoding
// included) plus three loopback round trips (ping to pong with B).

#include <bench/bench_node.h>

#include <common/chainparams.h>
#include <common/core_io.h>
#include <common/protocol.h>
#include <compat/sockets.h>
#include <net/blockencodings.h>
#include <net/netbase.h>
#include <primitives/block.h>
#include <util/hash.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/time.h>
#include <util/version.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

const int BLOCK_TXS = 2000;

// A peer over loopback speaking the wire format directly: 24-byte headers
// (start bytes, command, size, checksum), "version" with relay off (so
// that B sends it no transactions), pings answered while it waits.
class WirePeer
{
public:
    WirePeer(int port, bool fOfferCompact)
    {
        if (!ConnectSocket(LookupNumeric("127.0.0.1", port), m_sock, 5000)) throw std::runtime_error("connect failed");
        SocketSetNoDelay(m_sock);
        CDataStream v(SERTYPE_NETWORK, PROTOCOL_VERSION);
        const unsigned char addr[26] = {};
        v << int32_t(PROTOCOL_VERSION) << uint64_t(NODE_NETWORK) << int64_t(GetTime());
        v.write(reinterpret_cast<const char*>(addr), sizeof(addr));
        v.write(reinterpret_cast<const char*>(addr), sizeof(addr));
        v << uint64_t(0x5eedbe7c4e11f00d) << std::string("/bench-peer:1.0/") << int32_t(0) << uint8_t(0);
        Send("version", v);
        Wait("verack");
        Send("verack", CDataStream(SERTYPE_NETWORK, PROTOCOL_VERSION));
        if (fOfferCompact) {
            CDataStream c(SERTYPE_NETWORK, PROTOCOL_VERSION);
            c << uint8_t(0) << uint64_t(1);
            Send("sendcmpct", c);
        }
        Rtt(); // B has seen everything above
    }
    ~WirePeer() { SocketClose(m_sock); }

    void Send(const std::string& command, const CDataStream& payload)
    {
        std::vector<unsigned char> msg(24);
        memcpy(msg.data(), Params().MessageStart(), 4);
        memcpy(msg.data() + 4, command.data(), std::min<size_t>(command.size(), 12));
        const uint32_t size = payload.size();
        for (int i = 0; i < 4; i++) msg[16 + i] = (size >> (8 * i)) & 0xff;
        const uint256 checksum = Hash(payload.begin(), payload.end());
        memcpy(msg.data() + 20, checksum.begin(), 4);
        msg.insert(msg.end(), payload.begin(), payload.end());
        size_t sent = 0;
        while (sent < msg.size()) {
            SocketWait(m_sock, SocketEvent::WRITABLE, 1000);
            const ssize_t n = SocketSend(m_sock, msg.data() + sent, msg.size() - sent);
            if (n < 0 && !SocketErrorIsWouldBlock(GetSocketError())) throw std::runtime_error("send failed");
            if (n > 0) sent += n;
        }
    }

    // The payload of the next `command` from B (pings answered, the rest
    // skipped); throws after 60 seconds.
    CDataStream Wait(const std::string& command)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            std::string cmd;
            CDataStream payload = Next(deadline, cmd);
            if (cmd == command) return payload;
            if (cmd == "ping") Send("pong", payload);
        }
    }

    // One ping to its pong, in seconds.
    double Rtt()
    {
        const auto start = std::chrono::steady_clock::now();
        CDataStream ping(SERTYPE_NETWORK, PROTOCOL_VERSION);
        const uint64_t nonce = ++m_nonce;
        ping << nonce;
        Send("ping", ping);
        for (;;) {
            CDataStream pong = Wait("pong");
            uint64_t got = 0;
            pong >> got;
            if (got == nonce) break;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    void Fill(size_t n, std::chrono::steady_clock::time_point deadline)
    {
        while (m_buf.size() < n) {
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("peer: nothing from B");
            if (SocketWait(m_sock, SocketEvent::READABLE, 100) <= 0) continue;
            unsigned char chunk[65536];
            const ssize_t got = SocketRecv(m_sock, chunk, sizeof(chunk));
            if (got == 0) throw std::runtime_error("peer: B closed the connection");
            if (got > 0) m_buf.insert(m_buf.end(), chunk, chunk + got);
        }
    }

    CDataStream Next(std::chrono::steady_clock::time_point deadline, std::string& command)
    {
        Fill(24, deadline);
        const uint32_t size = m_buf[16] | (m_buf[17] << 8) | (m_buf[18] << 16) | (uint32_t(m_buf[19]) << 24);
        Fill(24 + size, deadline);
        command.assign(reinterpret_cast<const char*>(m_buf.data()) + 4, strnlen(reinterpret_cast<const char*>(m_buf.data()) + 4, 12));
        CDataStream payload(reinterpret_cast<const char*>(m_buf.data()) + 24,
                            reinterpret_cast<const char*>(m_buf.data()) + 24 + size, SERTYPE_NETWORK, PROTOCOL_VERSION);
        m_buf.erase(m_buf.begin(), m_buf.begin() + 24 + size);
        return payload;
    }

    SOCKET m_sock = INVALID_SOCKET;
    std::vector<unsigned char> m_buf;
    uint64_t m_nonce = 0;
};

// M (mining, whitelisting loopback so that its transactions reach B
// without the trickle delay) and B connected to it.
struct RelayNodes {
    std::unique_ptr<BenchNode> m, b;
    int nextCoinbase = 1;
};

RelayNodes& Nodes()
{
    static RelayNodes nodes;
    if (nodes.m) return nodes;
    nodes.m.reset(new BenchNode("-whitelist=127.0.0.1"));
    nodes.m->Mine(30);
    nodes.b.reset(new BenchNode(nodes.m->ConnectOption() + " -logtimemicros"));
    // Synced before any loopback peer connects: a node in initial download
    // asks its first peer for headers, which that peer would never send.
    nodes.b->WaitLine("height=30 ", true, 120);
    return nodes;
}

template <typename Cond>
void WaitUntil(Cond cond, const char* what)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(std::string("timed out: ") + what);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

UniValue Array(const UniValue& v)
{
    UniValue a(UniValue::VARR);
    a.push_back(v);
    return a;
}

// The next measured block: M and B share a pool of BLOCK_TXS spends, then
// M, off the network, mines them into a block that only M has.
CBlock PrepareBlock(RelayNodes& nodes)
{
    BenchNode& m = *nodes.m;
    BenchNode& b = *nodes.b;
    m.Call("setnetworkactive", Array(UniValue(true)));
    WaitUntil([&] { return m.Call("getconnectioncount").get_int() > 0 && b.Height() == m.Height(); }, "B on M's tip");
    const CMutableTransaction fanout = FanOut(m.Coinbase(nodes.nextCoinbase++), BLOCK_TXS);
    if (m.SendAll({fanout}) != 1) throw std::runtime_error("fan-out refused");
    const std::string tip = m.Mine(1);
    WaitUntil([&] { return b.Call("getbestblockhash").get_str() == tip; }, "B has the fan-out");
    if (m.SendAll(SpendAll(fanout)) != BLOCK_TXS) throw std::runtime_error("spends refused");
    WaitUntil([&] { return b.PoolSize() == BLOCK_TXS; }, "B pools the spends");
    m.Call("setnetworkactive", Array(UniValue(false)));
    WaitUntil([&] { return m.Call("getconnectioncount").get_int() == 0; }, "M off the network");
    const UniValue hash = UniValue(m.Mine(1));
    UniValue params = Array(hash);
    params.push_back(false);
    CBlock block;
    if (!DecodeHexBlk(block, m.Call("getblock", params).get_str()) || block.vtx.size() != BLOCK_TXS + 1) {
        throw std::runtime_error("the block does not hold the pool");
    }
    b.SkipLogged();
    return block;
}

enum class Mode { HIGH_BANDWIDTH, LOW_BANDWIDTH, FULL };

CDataStream Stream() { return CDataStream(SERTYPE_NETWORK, PROTOCOL_VERSION); }

void Relay(benchmark::State& state, Mode mode)
{
    if (!HaveHarness(state)) return;
    try {
        RelayNodes& nodes = Nodes();
        WirePeer peer(nodes.b->Port(), mode != Mode::FULL);
        for (auto _ : state) {
            const CBlock block = PrepareBlock(nodes);
            const int64_t t0 = GetTimeMicros();
            if (mode == Mode::HIGH_BANDWIDTH) {
                CDataStream cmpct = Stream();
                cmpct << CBlockHeaderAndShortTxIDs(block, false);
                peer.Send("cmpctblock", cmpct);
            } else {
                // One entry: the header and its transaction count, always 0.
                CDataStream headers = Stream();
                headers << uint8_t(1) << block.GetBlockHeader() << uint8_t(0);
                peer.Send("headers", headers);
                peer.Wait("getdata");
                CDataStream reply = Stream();
                if (mode == Mode::LOW_BANDWIDTH) {
                    reply << CBlockHeaderAndShortTxIDs(block, false);
                    peer.Send("cmpctblock", reply);
                } else {
                    reply << block;
                    peer.Send("block", reply);
                }
            }
            const std::string line = nodes.b->WaitLine("new best=" + block.GetHash().GetHex(), true, 120);
            const int64_t t1 = LogLineMicros(line);
            if (t1 < 0) throw std::runtime_error("B did not take the block");
            state.SetIterationTime((t1 - t0) / 1e6);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetItemsProcessed(state.iterations() * BLOCK_TXS);
}

void BM_RelayBlock2000_CompactHighBandwidth(benchmark::State& state) { Relay(state, Mode::HIGH_BANDWIDTH); }
BENCHMARK(BM_RelayBlock2000_CompactHighBandwidth)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_RelayBlock2000_CompactLowBandwidth(benchmark::State& state) { Relay(state, Mode::LOW_BANDWIDTH); }
BENCHMARK(BM_RelayBlock2000_CompactLowBandwidth)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_RelayBlock2000_FullBlock(benchmark::State& state) { Relay(state, Mode::FULL); }
BENCHMARK(BM_RelayBlock2000_FullBlock)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_ProcessNewBlock2000Plus3Rtt_Reference(benchmark::State& state)
{
    if (!HaveHarness(state)) return;
    try {
        RelayNodes& nodes = Nodes();
        WirePeer peer(nodes.b->Port(), false);
        for (auto _ : state) {
            const CBlock block = PrepareBlock(nodes);
            CDataStream raw = Stream();
            raw << block;
            const UniValue hex = Array(UniValue(HexStr(raw.begin(), raw.end())));
            double rtt = 0;
            for (int i = 0; i < 3; i++) rtt += peer.Rtt();
            const auto start = std::chrono::steady_clock::now();
            const UniValue result = nodes.b->Call("submitblock", hex);
            const double pnb = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!result.isNull()) throw std::runtime_error("submitblock: " + result.write());
            state.SetIterationTime(pnb + rtt);
            state.counters["rtt3_us"] = rtt * 1e6;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetItemsProcessed(state.iterations() * BLOCK_TXS);
}
BENCHMARK(BM_ProcessNewBlock2000Plus3Rtt_Reference)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace
