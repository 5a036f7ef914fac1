// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/chain.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <primitives/block.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <util/amount.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/time.h>
#include <util/version.h>
#include <zmq/zmqnotificationinterface.h>
#include <zmq/zmqpublishnotifier.h>

#include <gtest/gtest.h>
#include <zmq.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

const char* const ZMQ_OPTIONS[] = {"-zmqpubhashblock", "-zmqpubhashtx", "-zmqpubrawblock", "-zmqpubrawtx"};

// Sets exactly the given -zmqpub* options (the others become unset).
void SetZmqArgs(const std::map<std::string, std::string>& args)
{
    {
        LOCK(cs_args);
        for (const char* o : ZMQ_OPTIONS) mapArgs.erase(o);
    }
    for (const auto& a : args) ForceSetArg(a.first, a.second);
}

// A loopback TCP endpoint whose port was free a moment ago.
std::string FreeEndpoint()
{
    void* ctx = zmq_ctx_new();
    void* s = zmq_socket(ctx, ZMQ_PUB);
    EXPECT_EQ(zmq_bind(s, "tcp://127.0.0.1:*"), 0);
    char buf[256];
    size_t len = sizeof(buf);
    zmq_getsockopt(s, ZMQ_LAST_ENDPOINT, buf, &len);
    int linger = 0;
    zmq_setsockopt(s, ZMQ_LINGER, &linger, sizeof(linger));
    zmq_close(s);
    zmq_ctx_destroy(ctx);
    return std::string(buf);
}

class ZmqTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The category set is read from every value given for -debug.
        LOCK(cs_args);
        mapMultiArgsStore["-debug"] = {"zmq"};
        mapArgs["-debug"] = "zmq";
        fDebug = true;
    }
    void TearDown() override { SetZmqArgs({}); }
};

struct Message {
    std::string topic;
    int frames;
    std::string body;
    long seq;
    std::string check;
};

std::vector<Message> ParseMessages(const std::string& out)
{
    std::vector<Message> msgs;
    for (const auto& line : SplitLines(out)) {
        std::istringstream ss(line);
        Message m;
        ss >> m.topic >> m.frames >> m.body >> m.seq;
        std::getline(ss, m.check);
        if (!m.check.empty() && m.check[0] == ' ') m.check.erase(0, 1);
        msgs.push_back(m);
    }
    return msgs;
}

// How many listening TCP sockets `ss -ltn` shows on the endpoint's port.
int Listeners(const std::string& endpoint)
{
    const std::string port = endpoint.substr(endpoint.rfind(':') + 1);
    FILE* pipe = popen(("ss -ltnH 'sport = :" + port + "'").c_str(), "r");
    if (!pipe) return -1;
    int n = 0;
    char line[512];
    while (fgets(line, sizeof(line), pipe)) n++;
    pclose(pipe);
    return n;
}

} // namespace

TEST_F(ZmqTest, NoOptionNoInterface)
{
    SetZmqArgs({});
    EXPECT_EQ(CZMQNotificationInterface::Create(), nullptr);
    EXPECT_TRUE(mapPublishNotifiers.empty());
}

// Bad endpoints: each makes the whole interface go away, leaving no socket
// behind; the notifiers opened before it are closed again.
TEST_F(ZmqTest, BadEndpointMeansNoZmq)
{
    const std::string good = FreeEndpoint();
    const std::string port = good.substr(good.rfind(':') + 1);
    const std::vector<std::string> bad = {
        "",                                  // empty option value
        "garbage",                           // no transport
        "tcp://127.0.0.1:notaport",          // malformed port
        "ipc:///nonexistent-dir/vt/zmq.sock", // path that cannot be written
        "tcp://127.0.0.1:0" + port,          // the busy endpoint written otherwise: a second socket
    };
    const std::string& blockAddr = good;
    for (size_t i = 0; i < bad.size(); ++i) {
        SetZmqArgs({{"-zmqpubhashblock", blockAddr}, {"-zmqpubhashtx", bad[i]}});
        CZMQNotificationInterface* p = reinterpret_cast<CZMQNotificationInterface*>(1);
        const std::string log = CaptureLog([&] { p = CZMQNotificationInterface::Create(); });
        EXPECT_EQ(p, nullptr) << bad[i];
        delete p;
        EXPECT_NE(log.find("  Notifier pubhashblock ready (address = " + blockAddr + ")\n"), std::string::npos) << log;
        EXPECT_NE(log.find("  Notifier pubhashtx failed (address = " + bad[i] + ")\n"), std::string::npos) << log;
        EXPECT_NE(log.find("zmq: Error: Failed to bind address, errno="), std::string::npos) << log;
        EXPECT_NE(log.find("Close socket at address " + blockAddr + "\n"), std::string::npos) << log;
        EXPECT_TRUE(mapPublishNotifiers.empty());
    }
    // The port is free again: the good endpoint alone opens.
    SetZmqArgs({{"-zmqpubhashblock", good}});
    CZMQNotificationInterface* p = CZMQNotificationInterface::Create();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mapPublishNotifiers.count(good), 1u);
    delete p;
    EXPECT_TRUE(mapPublishNotifiers.empty());
}

// The messages a subscriber of its own (pyzmq, hashlib) receives while the
// chain builder connects blocks through chain activation.
TEST_F(ZmqTest, SubscriberGetsExactMessages)
{
    ChainBuilder chain;
    chain.MineEmpty(COINBASE_MATURITY + 1);
    SetMockTime(chain.Tip()->GetBlockTime() + 60); // out of initial download
    ASSERT_FALSE(IsInitialBlockDownload());

    const std::string hashAddr = FreeEndpoint(), rawAddr = FreeEndpoint();
    SetZmqArgs({{"-zmqpubhashblock", hashAddr}, {"-zmqpubhashtx", hashAddr},
                {"-zmqpubrawblock", rawAddr}, {"-zmqpubrawtx", rawAddr}});
    CZMQNotificationInterface* p = nullptr;
    const std::string log = CaptureLog([&] { p = CZMQNotificationInterface::Create(); });
    ASSERT_NE(p, nullptr) << log;
    EXPECT_NE(log.find("zmq: Reusing socket for address " + hashAddr + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("zmq: Reusing socket for address " + rawAddr + "\n"), std::string::npos) << log;
    EXPECT_EQ(mapPublishNotifiers.count(hashAddr), 2u);
    EXPECT_EQ(Listeners(hashAddr), 1); // one socket serves both topics
    EXPECT_EQ(Listeners(rawAddr), 1);
    RegisterValidationInterface(p);

    // Two blocks: a spend and its coinbase, then a coinbase alone.
    const int expected = 10; // 3 hashtx, 3 rawtx, 2 hashblock, 2 rawblock
    TempDir dir;
    const std::string ready = dir.Path() + "/ready";
    std::string out;
    std::thread sub([&] { out = RunPython("zmq_sub.py", "", {ready, std::to_string(expected), hashAddr, rawAddr}); });
    for (int i = 0; i < 1000 && !std::ifstream(ready).good(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // subscriptions reach the publisher

    CMutableTransaction spend = chain.Spend({chain.CoinbaseOutpoint(1)}, {CTxOut(10 * DORNIELS_PER_COIN, chain.Script())});
    const CBlock b1 = chain.Mine({spend});
    const CBlock b2 = chain.Mine();
    sub.join();
    UnregisterValidationInterface(p);
    delete p;
    SetMockTime(0);
    EXPECT_TRUE(mapPublishNotifiers.empty());
    EXPECT_EQ(Listeners(hashAddr), 0);

    std::map<std::string, std::vector<Message>> byTopic;
    for (const Message& m : ParseMessages(out)) {
        EXPECT_EQ(m.frames, 3) << m.topic;
        byTopic[m.topic].push_back(m);
    }
    EXPECT_EQ(out.find("timeout"), std::string::npos) << out;
    ASSERT_EQ(byTopic["hashblock"].size(), 2u) << out;
    ASSERT_EQ(byTopic["rawblock"].size(), 2u) << out;
    ASSERT_EQ(byTopic["hashtx"].size(), 3u) << out;
    ASSERT_EQ(byTopic["rawtx"].size(), 3u) << out;

    // Each notifier numbers its own messages from 0, shared socket or not.
    for (const auto& t : byTopic) {
        for (size_t i = 0; i < t.second.size(); ++i) EXPECT_EQ(t.second[i].seq, long(i)) << t.first;
    }

    const std::vector<const CBlock*> blocks = {&b1, &b2};
    std::vector<std::string> txids;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const std::string hash = blocks[i]->GetHash().GetHex(); // most significant byte first, as sent;
        EXPECT_EQ(byTopic["hashblock"][i].body, hash);
        CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
        ss << *blocks[i];
        EXPECT_EQ(byTopic["rawblock"][i].body, HexStr(ss.begin(), ss.end()));
        // hashlib's header hash and txids over the raw body, and its re-serialization.
        std::string list;
        for (const auto& tx : blocks[i]->vtx) {
            list += (list.empty() ? "" : ":") + tx->GetHash().GetHex();
            txids.push_back(tx->GetHash().GetHex());
        }
        EXPECT_EQ(byTopic["rawblock"][i].check, hash + " " + list);
    }
    // Transactions in block order; hashlib's txid of each raw body is its hash body.
    for (size_t i = 0; i < txids.size(); ++i) {
        EXPECT_EQ(byTopic["hashtx"][i].body, txids[i]);
        EXPECT_EQ(byTopic["rawtx"][i].check, txids[i]);
    }
}

// Tip events: nothing during initial download or when nothing was connected;
// a publisher that cannot read its block is dropped for good, its socket
// closed, while the others go on.
TEST_F(ZmqTest, TipEventsAndFailedNotifierDropped)
{
    ChainBuilder chain;
    chain.MineEmpty(2);
    const CBlockIndex* tip = chain.Tip();
    const std::string hashAddr = FreeEndpoint(), rawAddr = FreeEndpoint();
    SetZmqArgs({{"-zmqpubhashblock", hashAddr}, {"-zmqpubrawblock", rawAddr}});
    CZMQNotificationInterface* p = CZMQNotificationInterface::Create();
    ASSERT_NE(p, nullptr);

    EXPECT_EQ(CaptureLog([&] { p->UpdatedBlockTip(tip, tip->pprev, true); }), "");
    EXPECT_EQ(CaptureLog([&] { p->UpdatedBlockTip(tip, tip, false); }), "");

    const uint256 hash = uint256S("11");
    CBlockIndex noData; // an entry whose block was never stored
    noData.pBlockHash = &hash;
    std::string log = CaptureLog([&] { p->UpdatedBlockTip(&noData, tip, false); });
    EXPECT_NE(log.find("zmq: Publish hashblock " + hash.GetHex() + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("zmq: Error: Can't read block from disk"), std::string::npos) << log;
    EXPECT_NE(log.find("Close socket at address " + rawAddr + "\n"), std::string::npos) << log;
    EXPECT_EQ(mapPublishNotifiers.count(rawAddr), 0u);
    EXPECT_EQ(mapPublishNotifiers.count(hashAddr), 1u);

    log = CaptureLog([&] { p->UpdatedBlockTip(tip, tip->pprev, false); });
    EXPECT_NE(log.find("zmq: Publish hashblock " + tip->GetBlockHash().GetHex() + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("rawblock"), std::string::npos) << log;

    log = CaptureLog([&] { delete p; });
    EXPECT_EQ(log, "zmq: Shutdown notification interface\n   Shutdown notifier pubhashblock at " + hashAddr +
                       "\nClose socket at address " + hashAddr + "\n");
    EXPECT_TRUE(mapPublishNotifiers.empty());
}

// A send that fails on a shared socket takes the socket down, so every
// notifier on it goes, even one that was not sending; a notifier on another
// socket goes only when its own send fails.
TEST_F(ZmqTest, FailedSendDropsEveryNotifierOnItsSocket)
{
    ChainBuilder chain;
    chain.MineEmpty(2);
    const CBlockIndex* tip = chain.Tip();
    const std::string shared = FreeEndpoint(), own = FreeEndpoint();
    SetZmqArgs({{"-zmqpubhashblock", shared}, {"-zmqpubhashtx", shared}, {"-zmqpubrawtx", own}});
    CZMQNotificationInterface* p = CZMQNotificationInterface::Create();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(mapPublishNotifiers.count(shared), 2u);
    ASSERT_EQ(mapPublishNotifiers.count(own), 1u);

    // Every send from now on fails with ETERM; the sockets stay valid.
    ASSERT_EQ(zmq_ctx_shutdown(p->GetContext()), 0);

    // A block event: only the hash-block publisher sends, and fails.
    std::string log = CaptureLog([&] { p->UpdatedBlockTip(tip, tip->pprev, false); });
    EXPECT_NE(log.find("zmq: Error: Unable to send ZMQ msg"), std::string::npos) << log;
    EXPECT_NE(log.find("Close socket at address " + shared + "\n"), std::string::npos) << log;
    EXPECT_EQ(mapPublishNotifiers.count(shared), 0u);
    EXPECT_EQ(mapPublishNotifiers.count(own), 1u);

    // A transaction event reaches only the raw-transaction publisher now;
    // its own failure drops it.
    CMutableTransaction mtx;
    mtx.vin.resize(1);
    mtx.vout.resize(1);
    log = CaptureLog([&] { p->SyncTransaction(CTransaction(mtx), nullptr, -1); });
    EXPECT_EQ(log.find("Publish hashtx"), std::string::npos) << log;
    EXPECT_NE(log.find("Close socket at address " + own + "\n"), std::string::npos) << log;
    EXPECT_TRUE(mapPublishNotifiers.empty());

    log = CaptureLog([&] { delete p; });
    EXPECT_EQ(log, "zmq: Shutdown notification interface\n");
}

// Transactions from four threads (holding cs_main, as validation does) race
// tip events on one shared socket: every message arrives whole, and each
// notifier's sequence runs 0, 1, 2, ... without a gap.
TEST_F(ZmqTest, ConcurrentEventsOnSharedSocket)
{
    ChainBuilder chain;
    chain.MineEmpty(2);
    const CBlockIndex* tip = chain.Tip();
    const std::string addr = FreeEndpoint();
    SetZmqArgs({{"-zmqpubhashblock", addr}, {"-zmqpubhashtx", addr}, {"-zmqpubrawblock", addr}, {"-zmqpubrawtx", addr}});
    CZMQNotificationInterface* p = CZMQNotificationInterface::Create();
    ASSERT_NE(p, nullptr);

    void* ctx = zmq_ctx_new();
    void* sub = zmq_socket(ctx, ZMQ_SUB);
    zmq_setsockopt(sub, ZMQ_SUBSCRIBE, "", 0);
    int timeout = 10000;
    zmq_setsockopt(sub, ZMQ_RCVTIMEO, &timeout, sizeof(timeout));
    ASSERT_EQ(zmq_connect(sub, addr.c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // Fewer messages than the high-water marks hold, so a slow receiver drops none.
    const int TX_THREADS = 4, TXS = 100, TIPS = 50;
    const int total = 2 * TX_THREADS * TXS + 2 * TIPS;
    std::map<std::string, std::vector<uint32_t>> seqs;
    int bad = 0;
    std::thread receiver([&] {
        for (int i = 0; i < total; ++i) {
            std::vector<std::string> frames;
            int more = 1;
            while (more) {
                zmq_msg_t msg;
                zmq_msg_init(&msg);
                if (zmq_msg_recv(&msg, sub, 0) < 0) {
                    zmq_msg_close(&msg);
                    return;
                }
                frames.emplace_back(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
                size_t len = sizeof(more);
                zmq_getsockopt(sub, ZMQ_RCVMORE, &more, &len);
                zmq_msg_close(&msg);
            }
            const bool hash = frames[0] == "hashtx" || frames[0] == "hashblock";
            if (frames.size() != 3 || frames[2].size() != 4 || (hash && frames[1].size() != 32)) {
                bad++;
                continue;
            }
            const unsigned char* s = reinterpret_cast<const unsigned char*>(frames[2].data());
            seqs[frames[0]].push_back(s[0] | (s[1] << 8) | (s[2] << 16) | (uint32_t(s[3]) << 24));
        }
    });

    const CTransaction& tx = *chain.Block(tip->GetBlockHash()).vtx[0];
    std::vector<std::thread> senders;
    for (int t = 0; t < TX_THREADS; ++t) {
        senders.emplace_back([&] {
            for (int i = 0; i < TXS; ++i) {
                LOCK(cs_main);
                p->SyncTransaction(tx, nullptr, -1);
            }
        });
    }
    senders.emplace_back([&] {
        for (int i = 0; i < TIPS; ++i) p->UpdatedBlockTip(tip, tip->pprev, false);
    });
    for (auto& t : senders) t.join();
    receiver.join();
    zmq_close(sub);
    zmq_ctx_destroy(ctx);
    delete p;

    EXPECT_EQ(bad, 0);
    const std::map<std::string, size_t> expected = {
        {"hashtx", TX_THREADS * TXS}, {"rawtx", TX_THREADS * TXS}, {"hashblock", TIPS}, {"rawblock", TIPS}};
    for (const auto& e : expected) {
        const std::vector<uint32_t>& v = seqs[e.first];
        ASSERT_EQ(v.size(), e.second) << e.first;
        for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], i) << e.first;
    }
}
