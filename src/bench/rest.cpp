// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The REST interface over loopback, against the HTTP server in this
// process: block throughput in the three formats with one and four
// clients, beside JSON-RPC getblock (false) over the same server and a bare
// read of the block's bytes from its file; the latency of headers/2000
// beside walking and serializing the same headers; getutxos with 15
// outpoints in requests per second beside the coins lookups alone.
//
// JSON-RPC under load, on the server's 4 worker threads: 1, 4 and 16
// kept-alive connections, each sending its next request when the last
// reply is in. getblockcount beside a bare libevent server this program
// starts itself, which checks the same Basic authorization (decoded and
// compared as the node does) and answers with the node's own reply bytes
// from its event thread ("vs_bare"); getblock of a 101-transaction block
// beside its own rate on one connection ("vs_1conn").
//
// The chain: 2,000 empty blocks above a block of 1,000 one-input,
// two-output transactions (about 230 kB). Built once, on first use.

#include <bench/bench_ecc.h>

#include <common/chainparams.h>
#include <http/httprpc.h>
#include <http/httpserver.h>
#include <http/rest.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/coins.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <script/sigcache.h>
#include <util/args.h>
#include <util/random.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/sync.h>
#include <util/time.h>
#include <util/version.h>

#include <test/helpers/chainbuilder.h>

#include <benchmark/benchmark.h>

#include <boost/algorithm/string/trim.hpp>

#include <event2/buffer.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/keyvalq_struct.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const BENCH_RPC_USER = "bench";
const char* const BENCH_RPC_PASSWORD = "bench-password";

struct RestBenchNode {
    ChainBuilder* chain = nullptr;
    int port = 0;
    uint256 bigBlock;
    size_t bigBlockSize = 0;
    uint256 headersFrom;
    uint256 midBlock; // 101 transactions
    std::vector<COutPoint> outpoints; // 15 unspent outputs
    std::string utxosPath;
    std::string utxosBody;

    // The server's threads end before the program does.
    ~RestBenchNode()
    {
        if (port == 0) return;
        InterruptHTTPServer();
        StopREST();
        StopHTTPRPC();
        StopHTTPServer();
    }
};

RestBenchNode& Node()
{
    static RestBenchNode node;
    static std::once_flag once;
    std::call_once(once, [] {
        BenchECCStart();
        InitSignatureCache();
        node.chain = new ChainBuilder(); // lives for the program
        ChainBuilder& chain = *node.chain;
        chain.MineEmpty(COINBASE_MATURITY + 1);
        // 1000 coins for the big block, 100 for the 101-transaction one.
        std::vector<COutPoint> coins = chain.FundCoins(1100);
        const std::vector<COutPoint> midCoins(coins.begin() + 1000, coins.end());
        coins.resize(1000);
        std::vector<CMutableTransaction> txs;
        for (const COutPoint& coin : coins) {
            const CAmount half = (chain.OutputFor(coin).nValue - 100000) / 2;
            txs.push_back(chain.Spend({coin}, {CTxOut(half, chain.Script()), CTxOut(half, chain.Script())}));
        }
        const CBlock big = chain.Mine(txs);
        node.bigBlock = big.GetHash();
        node.bigBlockSize = ::GetSerializeSize(big, SERTYPE_NETWORK, PROTOCOL_VERSION);
        for (int i = 0; i < 15; ++i) node.outpoints.push_back(COutPoint(txs[i].GetHash(), i % 2));
        {
            LOCK(cs_main);
            node.headersFrom = chainActive.Tip()->GetBlockHash();
        }
        chain.MineEmpty(2000);
        {
            std::vector<CMutableTransaction> mid;
            for (const COutPoint& coin : midCoins) {
                mid.push_back(chain.Spend({coin}, {CTxOut(chain.OutputFor(coin).nValue - 100000, chain.Script())}));
            }
            node.midBlock = chain.Mine(mid).GetHash();
        }

        node.utxosPath = "/rest/getutxos";
        CDataStream body(SERTYPE_NETWORK, PROTOCOL_VERSION);
        body << uint8_t(0) << node.outpoints;
        node.utxosBody = body.str();
        for (const COutPoint& o : node.outpoints) node.utxosPath += "/" + o.hash.GetHex() + "-" + std::to_string(o.n);

        RegisterBlockchainRPCCommands(tableRPC);
        if (RPCIsInWarmup(nullptr)) SetRPCWarmupFinished();
        ForceSetArg("-rpcuser", BENCH_RPC_USER);
        ForceSetArg("-rpcpassword", BENCH_RPC_PASSWORD);
        // Loopback only, below the ephemeral port range (32768 up) where the
        // benchmarks' own connections leave ports in TIME_WAIT; a port in use
        // is simply passed over.
        for (int attempt = 0; attempt < 20 && node.port == 0; ++attempt) {
            const int port = 20000 + GetRandInt(12000);
            ForceSetArg("-rpcport", std::to_string(port));
            if (InitHTTPServer()) node.port = port;
        }
        if (node.port == 0) throw std::runtime_error("rest bench: no port for the HTTP server");
        StartHTTPRPC();
        StartREST();
        StartHTTPServer();
    });
    return node;
}

// A keep-alive HTTP/1.1 client on its own event base, one per benchmark
// thread.
class Client
{
public:
    explicit Client(int port)
        : base(event_base_new()), conn(evhttp_connection_base_new(base, nullptr, "127.0.0.1", port))
    {
        if (!base || !conn) throw std::runtime_error("rest bench: client set-up failed");
        evhttp_connection_set_timeout(conn, 30);
    }
    ~Client()
    {
        evhttp_connection_free(conn);
        event_base_free(base);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The reply's status and body; status 0 when the request failed.
    int Request(const std::string& path, const std::string& body, const std::string& auth, std::string& reply)
    {
        Pending pending;
        pending.base = base;
        evhttp_request* req = evhttp_request_new(&Client::Done, &pending);
        evkeyvalq* headers = evhttp_request_get_output_headers(req);
        evhttp_add_header(headers, "Host", "127.0.0.1");
        if (!auth.empty()) evhttp_add_header(headers, "Authorization", ("Basic " + EncodeBase64(auth)).c_str());
        if (!body.empty()) evbuffer_add(evhttp_request_get_output_buffer(req), body.data(), body.size());
        if (evhttp_make_request(conn, req, body.empty() ? EVHTTP_REQ_GET : EVHTTP_REQ_POST, path.c_str()) != 0) {
            return 0;
        }
        event_base_dispatch(base);
        reply.swap(pending.body);
        return pending.status;
    }

private:
    struct Pending {
        event_base* base = nullptr;
        int status = 0;
        std::string body;
    };

    static void Done(evhttp_request* req, void* arg)
    {
        Pending* p = static_cast<Pending*>(arg);
        // The kept-alive connection would hold the loop open: leave it now.
        event_base_loopbreak(p->base);
        if (req == nullptr) return;
        p->status = evhttp_request_get_response_code(req);
        evbuffer* buf = evhttp_request_get_input_buffer(req);
        const size_t size = evbuffer_get_length(buf);
        p->body.resize(size);
        if (size) evbuffer_copyout(buf, &p->body[0], size);
    }

    event_base* base;
    evhttp_connection* conn;
};

void RunRequests(benchmark::State& state, const std::string& path, const std::string& body = "",
                 const std::string& auth = "", size_t bytesPerRequest = 0)
{
    RestBenchNode& node = Node();
    Client client(node.port);
    std::string reply;
    for (auto _ : state) {
        if (client.Request(path, body, auth, reply) != 200) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(reply.data());
    }
    state.SetItemsProcessed(state.iterations());
    if (bytesPerRequest) state.SetBytesProcessed(state.iterations() * bytesPerRequest);
}

// The bare reference server: one event thread, POST replies with fixed
// bytes after the node's Basic authorization check.
class BareServer
{
public:
    explicit BareServer(const std::string& reply) : m_reply(reply)
    {
        m_base = event_base_new();
        m_http = evhttp_new(m_base);
        for (int attempt = 0; attempt < 50 && m_port == 0; ++attempt) {
            const int port = 20000 + GetRandInt(12000);
            if (evhttp_bind_socket(m_http, "127.0.0.1", uint16_t(port)) == 0) m_port = port;
        }
        if (m_port == 0) throw std::runtime_error("rest bench: no port for the bare server");
        evhttp_set_gencb(m_http, &BareServer::Handle, this);
        m_thread = std::thread([this] { event_base_dispatch(m_base); });
    }
    ~BareServer()
    {
        event_base_loopbreak(m_base);
        m_thread.join();
        evhttp_free(m_http);
        event_base_free(m_base);
    }
    int Port() const { return m_port; }

private:
    static void Handle(evhttp_request* req, void* arg)
    {
        BareServer* self = static_cast<BareServer*>(arg);
        const char* auth = evhttp_find_header(evhttp_request_get_input_headers(req), "Authorization");
        bool fAuthorized = false;
        if (auth && std::string(auth).compare(0, 6, "Basic ") == 0) {
            std::string userPass64 = std::string(auth).substr(6);
            boost::trim(userPass64);
            fAuthorized = TimingResistantEqual(DecodeBase64(userPass64), self->m_userPass);
        }
        evbuffer* in = evhttp_request_get_input_buffer(req);
        evbuffer_drain(in, evbuffer_get_length(in));
        if (!fAuthorized) {
            evhttp_send_error(req, 401, nullptr);
            return;
        }
        evhttp_add_header(evhttp_request_get_output_headers(req), "Content-Type", "application/json");
        evbuffer* out = evbuffer_new();
        evbuffer_add(out, self->m_reply.data(), self->m_reply.size());
        evhttp_send_reply(req, 200, "OK", out);
        evbuffer_free(out);
    }

    const std::string m_reply;
    const std::string m_userPass = std::string(BENCH_RPC_USER) + ":" + BENCH_RPC_PASSWORD;
    event_base* m_base = nullptr;
    evhttp* m_http = nullptr;
    int m_port = 0;
    std::thread m_thread;
};

// One kept-alive connection on a blocking socket: POST body, read the
// reply (headers, then Content-Length bytes). False on any failure.
class RawConnection
{
public:
    explicit RawConnection(int port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            close(m_fd);
            m_fd = -1;
        }
        const int one = 1;
        if (m_fd >= 0) setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    }
    ~RawConnection()
    {
        if (m_fd >= 0) close(m_fd);
    }
    bool Post(const std::string& request)
    {
        if (m_fd < 0) return false;
        for (size_t sent = 0; sent < request.size();) {
            const ssize_t n = send(m_fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += size_t(n);
        }
        // Headers first.
        size_t end;
        while ((end = m_buf.find("\r\n\r\n")) == std::string::npos) {
            if (!Fill()) return false;
        }
        const std::string head = m_buf.substr(0, end);
        if (head.compare(0, 12, "HTTP/1.1 200") != 0) return false;
        const size_t cl = head.find("Content-Length: ");
        if (cl == std::string::npos) return false;
        const size_t nBody = std::strtoul(head.c_str() + cl + 16, nullptr, 10);
        while (m_buf.size() < end + 4 + nBody) {
            if (!Fill()) return false;
        }
        m_buf.erase(0, end + 4 + nBody);
        return true;
    }

private:
    bool Fill()
    {
        char chunk[65536];
        const ssize_t n = recv(m_fd, chunk, sizeof(chunk), 0);
        if (n <= 0) return false;
        m_buf.append(chunk, size_t(n));
        return true;
    }
    int m_fd = -1;
    std::string m_buf;
};

// Replies per second over nConns connections to port for about a second;
// 0 when a request failed.
double LoadRate(int port, const std::string& body, int nConns)
{
    const std::string request = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
                                EncodeBase64(std::string(BENCH_RPC_USER) + ":" + BENCH_RPC_PASSWORD) +
                                "\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    std::atomic<bool> fFailed{false};
    std::atomic<int64_t> nDone{0};
    const int64_t start = GetTimeMicros();
    const int64_t nDuration = 1000000;
    std::vector<std::thread> threads;
    for (int c = 0; c < nConns; c++) {
        threads.emplace_back([&] {
            RawConnection conn(port);
            int64_t n = 0;
            while (GetTimeMicros() - start < nDuration) {
                if (!conn.Post(request)) {
                    fFailed = true;
                    break;
                }
                n++;
            }
            nDone += n;
        });
    }
    for (std::thread& t : threads) t.join();
    if (fFailed) return 0;
    return nDone * 1e6 / double(GetTimeMicros() - start);
}

std::string RPCBody(const std::string& method, const std::string& params)
{
    return "{\"jsonrpc\":\"1.0\",\"id\":1,\"method\":\"" + method + "\",\"params\":[" + params + "]}";
}

void BM_RPCGetBlockCount_VsBare(benchmark::State& state)
{
    RestBenchNode& node = Node();
    const int nConns = int(state.range(0));
    const std::string body = RPCBody("getblockcount", "");
    // The bare server answers with the node's own reply bytes.
    std::string reply;
    {
        Client client(node.port);
        if (client.Request("/", body, std::string(BENCH_RPC_USER) + ":" + BENCH_RPC_PASSWORD, reply) != 200) {
            state.SkipWithError("getblockcount failed");
            return;
        }
    }
    BareServer bare(reply);
    double nodeRate = 0, bareRate = 0;
    for (auto _ : state) {
        nodeRate = LoadRate(node.port, body, nConns);
        bareRate = LoadRate(bare.Port(), body, nConns);
    }
    if (nodeRate == 0 || bareRate == 0) state.SkipWithError("a request failed");
    state.counters["req/s"] = nodeRate;
    state.counters["bare_req/s"] = bareRate;
    state.counters["vs_bare"] = bareRate > 0 ? nodeRate / bareRate : 0;
}
BENCHMARK(BM_RPCGetBlockCount_VsBare)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseRealTime();

void BM_RPCGetBlock101_VsOneConnection(benchmark::State& state)
{
    RestBenchNode& node = Node();
    const int nConns = int(state.range(0));
    const std::string body = RPCBody("getblock", "\"" + node.midBlock.GetHex() + "\"");
    double rate = 0, rateOne = 0;
    for (auto _ : state) {
        rateOne = LoadRate(node.port, body, 1);
        rate = LoadRate(node.port, body, nConns);
    }
    if (rate == 0 || rateOne == 0) state.SkipWithError("a request failed");
    state.counters["req/s"] = rate;
    state.counters["req/s_1conn"] = rateOne;
    state.counters["vs_1conn"] = rateOne > 0 ? rate / rateOne : 0;
}
BENCHMARK(BM_RPCGetBlock101_VsOneConnection)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseRealTime();

void BM_RESTBlock_Bin(benchmark::State& state)
{
    RestBenchNode& node = Node();
    RunRequests(state, "/rest/block/" + node.bigBlock.GetHex() + ".bin", "", "", node.bigBlockSize);
}
BENCHMARK(BM_RESTBlock_Bin)->Threads(1)->Threads(4)->UseRealTime();

void BM_RESTBlock_Hex(benchmark::State& state)
{
    RestBenchNode& node = Node();
    RunRequests(state, "/rest/block/" + node.bigBlock.GetHex() + ".hex", "", "", node.bigBlockSize);
}
BENCHMARK(BM_RESTBlock_Hex)->Threads(1)->Threads(4)->UseRealTime();

void BM_RESTBlock_Json(benchmark::State& state)
{
    RestBenchNode& node = Node();
    RunRequests(state, "/rest/block/" + node.bigBlock.GetHex() + ".json", "", "", node.bigBlockSize);
}
BENCHMARK(BM_RESTBlock_Json)->Threads(1)->Threads(4)->UseRealTime();

// Reference: the same block as JSON-RPC getblock (verbose false) over the
// same server, with authentication.
void BM_RESTBlock_JSONRPCGetBlockFalse(benchmark::State& state)
{
    RestBenchNode& node = Node();
    const std::string body =
        "{\"method\":\"getblock\",\"params\":[\"" + node.bigBlock.GetHex() + "\",false],\"id\":1}";
    RunRequests(state, "/", body, std::string(BENCH_RPC_USER) + ":" + BENCH_RPC_PASSWORD, node.bigBlockSize);
}
BENCHMARK(BM_RESTBlock_JSONRPCGetBlockFalse)->Threads(1)->Threads(4)->UseRealTime();

// Reference: reading the block from its file and serializing it, no HTTP.
void BM_RESTBlock_RawRead(benchmark::State& state)
{
    RestBenchNode& node = Node();
    const CBlockIndex* pindex;
    {
        LOCK(cs_main);
        pindex = mapBlockIndex.at(node.bigBlock);
    }
    for (auto _ : state) {
        CBlock block;
        if (!ReadBlockFromDisk(block, pindex, Params().GetConsensus())) {
            state.SkipWithError("read failed");
            break;
        }
        CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
        ss << block;
        benchmark::DoNotOptimize(ss.size());
    }
    state.SetBytesProcessed(state.iterations() * node.bigBlockSize);
}
BENCHMARK(BM_RESTBlock_RawRead);

void BM_RESTHeaders2000_Bin(benchmark::State& state)
{
    RunRequests(state, "/rest/headers/2000/" + Node().headersFrom.GetHex() + ".bin");
}
BENCHMARK(BM_RESTHeaders2000_Bin)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RESTHeaders2000_Json(benchmark::State& state)
{
    RunRequests(state, "/rest/headers/2000/" + Node().headersFrom.GetHex() + ".json");
}
BENCHMARK(BM_RESTHeaders2000_Json)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the walk along the active chain and the serialization alone.
void BM_RESTHeaders2000_IndexWalk(benchmark::State& state)
{
    RestBenchNode& node = Node();
    for (auto _ : state) {
        CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
        LOCK(cs_main);
        const CBlockIndex* pindex = mapBlockIndex.at(node.headersFrom);
        for (int n = 0; pindex && n < 2000; ++n, pindex = chainActive.Next(pindex)) ss << pindex->GetBlockHeader();
        benchmark::DoNotOptimize(ss.size());
    }
}
BENCHMARK(BM_RESTHeaders2000_IndexWalk)->Unit(benchmark::kMillisecond);

void BM_RESTGetUtxos15_BinBody(benchmark::State& state)
{
    RestBenchNode& node = Node();
    RunRequests(state, "/rest/getutxos.bin", node.utxosBody);
}
BENCHMARK(BM_RESTGetUtxos15_BinBody)->Threads(1)->Threads(4)->UseRealTime();

void BM_RESTGetUtxos15_JsonPath(benchmark::State& state)
{
    RunRequests(state, Node().utxosPath + ".json");
}
BENCHMARK(BM_RESTGetUtxos15_JsonPath)->Threads(1)->Threads(4)->UseRealTime();

// Reference: the 15 lookups alone, under the same locks.
void BM_RESTGetUtxos15_CoinsLookup(benchmark::State& state)
{
    RestBenchNode& node = Node();
    for (auto _ : state) {
        LOCK2(cs_main, mempool.cs);
        CCoinsViewCache view(pcoinsTip);
        int hits = 0;
        for (const COutPoint& o : node.outpoints) {
            CCoins coins;
            if (view.GetCoins(o.hash, coins)) {
                mempool.pruneSpent(o.hash, coins);
                hits += coins.IsAvailable(o.n);
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RESTGetUtxos15_CoinsLookup);

} // namespace
