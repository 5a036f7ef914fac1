// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// 200,000 small messages framed by PushMessage, sent over a loopback TCP pair,
// cut into messages by ReceiveMsgBytes, handed over and dispatched, against
// the same bytes moved through the same pair with plain send and recv; and
// the cost of PushMessage per message against hashing its payload alone.

#include <common/chainparams.h>
#include <net/net.h>
#include <net/netbase.h>
#include <util/hash.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Measures one thread playing both ends of a connection, so each loop has to alternate sending
// with receiving, or the kernel's socket buffers fill up and progress stops. The framed run queues
// messages on a sender node, flushes them into one socket, and feeds what arrives at the other
// socket to a receiver node by hand. The plain run moves frames of equal size without any node
// code. The last two benchmarks use no socket and time the queueing and the checksum per message.
static const int MESSAGES = 200000;
static const size_t PING_PAYLOAD = 8;
// With a 24-byte header this is 8 + 24 = 32 bytes a frame, so one iteration moves 200,000 * 32 =
// 6,400,000 bytes.
static const size_t FRAME_BYTES = PING_PAYLOAD + CMessageHeader::HEADER_SIZE;

// A connected, non-blocking TCP pair over 127.0.0.1.
static bool LoopbackPair(int& a, int& b)
{
    const int l = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sin;
    std::memset(&sin, 0, sizeof(sin));
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(sin);
    // The zeroed sin asks bind for port 0, so the system picks a free port; getsockname writes
    // that port back into sin for the connect below.
    if (l < 0 || bind(l, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0 || listen(l, 1) != 0 ||
        getsockname(l, reinterpret_cast<sockaddr*>(&sin), &len) != 0) {
        return false;
    }
    a = socket(AF_INET, SOCK_STREAM, 0);
    // The backlog lets the kernel finish the handshake before accept is called, so one thread can
    // do both. The sockets turn non-blocking only afterwards, which keeps this connect a simple
    // blocking one.
    if (connect(a, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0) return false;
    b = accept(l, nullptr, nullptr);
    close(l);
    fcntl(a, F_SETFL, O_NONBLOCK);
    fcntl(b, F_SETFL, O_NONBLOCK);
    return b >= 0;
}

static void SelectRegtest()
{
    // The framework may enter a benchmark function several times while it settles the iteration
    // count; the static flag keeps the selection to one per process.
    static bool done = false;
    if (!done) SelectParams("regtest");
    done = true;
}

static CAddress BenchAddress()
{
    return CAddress(LookupNumeric("127.0.0.1", 45156), NODE_NONE);
}

static void BM_FramingDispatchLoopback(benchmark::State& state)
{
    SelectRegtest();
    int a, b;
    if (!LoopbackPair(a, b)) {
        state.SkipWithError("no loopback pair");
        return;
    }
    CConnman connman(1, 2);
    CNode sender(0, NODE_NETWORK, 0, a, BenchAddress(), 0, 0);
    // The receiver needs no socket, because drain reads from b itself and passes the bytes in.
    CNode receiver(1, NODE_NETWORK, 0, INVALID_SOCKET, BenchAddress(), 0, 0);
    std::vector<char> buf(65536);
    int64_t dispatched = 0;
    const auto drain = [&]() {
        for (;;) {
            const ssize_t n = recv(b, buf.data(), buf.size(), 0);
            // On a non-blocking socket this is the normal way out: nothing is left to read for
            // now.
            if (n <= 0) return;
            bool complete = false;
            if (!receiver.ReceiveMsgBytes(buf.data(), n, complete)) abort();
            // A chunk may end in the middle of a message; the receiver keeps the partial one until
            // later bytes finish it.
            if (!complete) continue;
            connman.HandOverCompleteMessages(&receiver);
            LOCK(receiver.cs_vProcessMsg);
            while (!receiver.vProcessMsg.empty()) {
                benchmark::DoNotOptimize(receiver.vProcessMsg.front().GetMessageHash());
                // Taking a message off the queue must also take its size off the counter, 8 + 24 =
                // 32 bytes for a ping, or the counter would grow with every message.
                receiver.nProcessQueueSize -= receiver.vProcessMsg.front().vRecv.size() + CMessageHeader::HEADER_SIZE;
                receiver.vProcessMsg.pop_front();
                ++dispatched;
            }
        }
    };
    for (auto _ : state) {
        // The count runs on across iterations, so the goal is relative: the third iteration starts
        // at 400,000 and ends at 600,000.
        const int64_t target = dispatched + MESSAGES;
        for (int i = 0; i < MESSAGES; i++) {
            CSerializedNetMsg msg;
            msg.command = NetMsgType::PING;
            msg.data.assign(PING_PAYLOAD, static_cast<unsigned char>(i));
            connman.PushMessage(&sender, std::move(msg));
            // Flushes after every 256 messages. 200,000 is 781 * 256 + 64, so the last 64 are left
            // to the loop below.
            if ((i & 255) == 255) {
                {
                    // The inner scope releases the send lock before drain runs.
                    LOCK(sender.cs_vSend);
                    connman.SocketSendData(&sender);
                }
                drain();
            }
        }
        // A send may take only part of the queue, so sending and draining alternate until every
        // message has been dispatched.
        while (dispatched < target) {
            {
                LOCK(sender.cs_vSend);
                connman.SocketSendData(&sender);
            }
            drain();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * MESSAGES);
    state.SetBytesProcessed(int64_t(state.iterations()) * MESSAGES * FRAME_BYTES);
    // Only b is closed here, since a was handed to the sender node.
    close(b);
}
BENCHMARK(BM_FramingDispatchLoopback)->Unit(benchmark::kMillisecond);

static void BM_FramingDispatchLoopback_PlainSocket(benchmark::State& state)
{
    int a, b;
    if (!LoopbackPair(a, b)) {
        state.SkipWithError("no loopback pair");
        return;
    }
    char frame[FRAME_BYTES];
    std::memset(frame, 0x5a, sizeof(frame));
    std::vector<char> pending;
    std::vector<char> buf(65536);
    for (auto _ : state) {
        size_t received = 0;
        const size_t total = size_t(MESSAGES) * FRAME_BYTES;
        // Sends until the socket takes no more, then reads until it is empty, which makes room for
        // the next call. The unsent tail stays at the front of pending: if 5,000 of 8,192 bytes go
        // out, 3,192 wait for the next flush.
        const auto flush = [&]() {
            size_t off = 0;
            while (off < pending.size()) {
                const ssize_t n = send(a, pending.data() + off, pending.size() - off, MSG_NOSIGNAL);
                if (n <= 0) break;
                off += n;
            }
            pending.erase(pending.begin(), pending.begin() + off);
            for (;;) {
                const ssize_t n = recv(b, buf.data(), buf.size(), 0);
                if (n <= 0) break;
                received += n;
            }
        };
        for (int i = 0; i < MESSAGES; i++) {
            pending.insert(pending.end(), frame, frame + sizeof(frame));
            if ((i & 255) == 255) flush();
        }
        while (received < total) flush();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * MESSAGES);
    state.SetBytesProcessed(int64_t(state.iterations()) * MESSAGES * FRAME_BYTES);
    close(a);
    close(b);
}
BENCHMARK(BM_FramingDispatchLoopback_PlainSocket)->Unit(benchmark::kMillisecond);

static void BM_PushMessage(benchmark::State& state)
{
    SelectRegtest();
    CConnman connman(1, 2);
    // No socket: every message stays queued; the queue is emptied now and
    // then so that memory stays flat.
    CNode node(0, NODE_NETWORK, 0, INVALID_SOCKET, BenchAddress(), 0, 0);
    int64_t n = 0;
    for (auto _ : state) {
        CSerializedNetMsg msg;
        msg.command = NetMsgType::PING;
        msg.data.assign(PING_PAYLOAD, static_cast<unsigned char>(n));
        connman.PushMessage(&node, std::move(msg));
        // Runs once every 4,096 messages. The queue and its byte count are reset together under
        // the lock, so that they keep agreeing.
        if ((++n & 4095) == 0) {
            LOCK(node.cs_vSend);
            node.vSendMsg.clear();
            node.nSendSize = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PushMessage);

// The checksum of the same payload, the one piece of work PushMessage cannot
// avoid.
static void BM_PushMessage_ChecksumOnly(benchmark::State& state)
{
    unsigned char payload[PING_PAYLOAD] = {0};
    unsigned char hash[CDoubleSHA256::OUTPUT_SIZE];
    for (auto _ : state) {
        CDoubleSHA256().Write(payload, sizeof(payload)).Finalize(hash);
        benchmark::DoNotOptimize(hash);
        // Changes the input for each hash; the unsigned byte wraps from 255 to 0.
        ++payload[0];
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PushMessage_ChecksumOnly);
