// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// ZeroMQ publishing.
//
// ZmqPublishTx: one transaction event through the notification interface
// with -zmqpubhashtx and -zmqpubrawtx on one loopback address, and the two
// messages received by a SUB socket of the same process: the cost per event
// (the figure per iteration) and the messages per second (items/s).
// Its reference, PyzmqPublishTx, runs 10,000 sends of a three-frame message
// with the raw transaction's body size from a plain pyzmq publisher to a
// pyzmq subscriber on loopback, and reports the time per message.

#include <primitives/transaction.h>
#include <script/script.h>
#include <util/args.h>
#include <util/serialize.h>
#include <util/streams.h>
#include <util/version.h>
#include <zmq/zmqnotificationinterface.h>

#include <benchmark/benchmark.h>
#include <zmq.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

const int EVENTS = 10000;

CTransaction SampleTransaction()
{
    CMutableTransaction mtx;
    mtx.vin.resize(1);
    mtx.vin[0].prevout.n = 1;
    mtx.vin[0].scriptSig = CScript() << std::vector<unsigned char>(72, 0x30) << std::vector<unsigned char>(33, 0x02);
    mtx.vout.resize(2);
    mtx.vout[0].nValue = 1000;
    mtx.vout[0].scriptPubKey = CScript() << OP_DUP << OP_HASH160 << std::vector<unsigned char>(20, 1) << OP_EQUALVERIFY << OP_CHECKSIG;
    mtx.vout[1] = mtx.vout[0];
    return CTransaction(mtx);
}

std::string FreeEndpoint()
{
    void* ctx = zmq_ctx_new();
    void* s = zmq_socket(ctx, ZMQ_PUB);
    zmq_bind(s, "tcp://127.0.0.1:*");
    char buf[256];
    size_t len = sizeof(buf);
    zmq_getsockopt(s, ZMQ_LAST_ENDPOINT, buf, &len);
    zmq_close(s);
    zmq_ctx_destroy(ctx);
    return std::string(buf);
}

void ReceiveMessage(void* sub)
{
    int more = 1;
    while (more) {
        zmq_msg_t msg;
        zmq_msg_init(&msg);
        zmq_msg_recv(&msg, sub, 0);
        size_t len = sizeof(more);
        zmq_getsockopt(sub, ZMQ_RCVMORE, &more, &len);
        zmq_msg_close(&msg);
    }
}

void ZmqPublishTx(benchmark::State& state)
{
    const std::string addr = FreeEndpoint();
    ForceSetArg("-zmqpubhashtx", addr);
    ForceSetArg("-zmqpubrawtx", addr);
    CZMQNotificationInterface* p = CZMQNotificationInterface::Create();
    if (!p) {
        state.SkipWithError("no ZeroMQ interface");
        return;
    }
    void* ctx = zmq_ctx_new();
    void* sub = zmq_socket(ctx, ZMQ_SUB);
    zmq_setsockopt(sub, ZMQ_SUBSCRIBE, "", 0);
    zmq_connect(sub, addr.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const CTransaction tx = SampleTransaction();
    for (auto _ : state) {
        p->SyncTransaction(tx, nullptr, -1);
        ReceiveMessage(sub);
        ReceiveMessage(sub);
    }
    state.SetItemsProcessed(2 * state.iterations());
    zmq_close(sub);
    zmq_ctx_destroy(ctx);
    delete p;
}
BENCHMARK(ZmqPublishTx)->Iterations(EVENTS);

void PyzmqPublishTx(benchmark::State& state)
{
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << SampleTransaction();
    // Debian's interpreter; the script sits in src/test/py beside this folder.
    std::string dir(__FILE__);
    dir = dir.substr(0, dir.rfind("/bench/")) + "/test/py";
    const std::string cmd = "/usr/bin/python3 " + dir + "/zmq_pub_bench.py " +
                            std::to_string(EVENTS) + " " + std::to_string(ss.size());
    for (auto _ : state) {
        FILE* pipe = popen(cmd.c_str(), "r");
        double seconds = 0;
        if (!pipe || fscanf(pipe, "%lf", &seconds) != 1) {
            if (pipe) pclose(pipe);
            state.SkipWithError("pyzmq reference did not run");
            return;
        }
        pclose(pipe);
        state.SetIterationTime(seconds / EVENTS);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PyzmqPublishTx)->UseManualTime()->Iterations(1);

} // namespace
