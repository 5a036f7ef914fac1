// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The REST interface over loopback, against the HTTP server in this
// process: block throughput in the three formats with one and four
// clients, beside JSON-RPC getblock (false) over the same server and a bare
// read of the block's bytes from its file; the latency of headers/2000
// beside walking and serializing the same headers; getutxos with 15
// outpoints in requests per second beside the coins lookups alone.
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
#include <util/version.h>

#include <test/helpers/chainbuilder.h>

#include <benchmark/benchmark.h>

#include <event2/buffer.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/keyvalq_struct.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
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
        const std::vector<COutPoint> coins = chain.FundCoins(1000);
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

        node.utxosPath = "/rest/getutxos";
        CDataStream body(SERTYPE_NETWORK, PROTOCOL_VERSION);
        body << uint8_t(0) << node.outpoints;
        node.utxosBody = body.str();
        for (const COutPoint& o : node.outpoints) node.utxosPath += "/" + o.hash.GetHex() + "-" + std::to_string(o.n);

        RegisterBlockchainRPCCommands(tableRPC);
        if (RPCIsInWarmup(nullptr)) SetRPCWarmupFinished();
        ForceSetArg("-rpcuser", BENCH_RPC_USER);
        ForceSetArg("-rpcpassword", BENCH_RPC_PASSWORD);
        // Loopback only; a port in use is simply passed over.
        for (int attempt = 0; attempt < 20 && node.port == 0; ++attempt) {
            const int port = 30000 + GetRandInt(20000);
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
