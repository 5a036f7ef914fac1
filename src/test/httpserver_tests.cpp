// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The HTTP server in this process with handlers of the test's own, driven
// over loopback by the http.client driver in src/test/py/http_driver.py.

#include <http/httpserver.h>

#include <common/netaddress.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/logging.h>
#include <util/sync.h>
#include <util/time.h>
#include <util/ui_interface.h>

#include <test/helpers/json.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/netutil.h>
#include <test/helpers/python.h>
#include <test/helpers/resolvercount.h>

#include <gtest/gtest.h>

#include <univalue.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void ResetArgs(const std::vector<std::pair<std::string, std::string>>& args)
{
    LOCK(cs_args);
    mapArgs.clear();
    mapMultiArgsStore.clear();
    mapMultiArgsStore["-debug"] = {"http"};
    for (const auto& a : args) {
        mapArgs[a.first] = a.second;
        mapMultiArgsStore[a.first].push_back(a.second);
    }
}

int FreePort()
{
    return FreeLoopbackPort();
}

// Runs the driver's steps against host:port and returns its result list.
UniValue Drive(int port, const std::string& steps, const std::string& host = "127.0.0.1",
               const std::string& source = "")
{
    std::string doc = "{\"host\":\"" + host + "\",\"port\":" + std::to_string(port);
    if (!source.empty()) doc += ",\"source\":\"" + source + "\"";
    doc += ",\"steps\":" + steps + "}";
    return ParseJson(RunPython("http_driver.py", doc, {"run"}));
}

std::string Req(const std::string& method, const std::string& path, const std::string& body = "")
{
    UniValue r(UniValue::VOBJ);
    r.pushKV("op", "req");
    r.pushKV("method", method);
    r.pushKV("path", path);
    r.pushKV("body", body);
    return r.write();
}

// Test handlers: "/rest/tx/" (prefix) answers "tx:<path>", "/" (exact)
// answers "root:<path>", "/dup/" is registered twice ("first", "second"),
// "/noreply" (prefix) returns without a reply, "/echo" answers the body
// read twice and the X-Test header looked up in another case.
void RegisterTestHandlers()
{
    RegisterHTTPHandler("/rest/tx/", false, [](HTTPRequest* req, const std::string& path) {
        req->WriteReply(200, "tx:" + path);
        return true;
    });
    RegisterHTTPHandler("/", true, [](HTTPRequest* req, const std::string& path) {
        req->WriteReply(200, "root:" + path);
        return true;
    });
    RegisterHTTPHandler("/dup/", false, [](HTTPRequest* req, const std::string&) {
        req->WriteReply(200, "first");
        return true;
    });
    RegisterHTTPHandler("/dup/", false, [](HTTPRequest* req, const std::string&) {
        req->WriteReply(200, "second");
        return true;
    });
    RegisterHTTPHandler("/noreply", false, [](HTTPRequest*, const std::string&) { return false; });
    RegisterHTTPHandler("/echo", true, [](HTTPRequest* req, const std::string&) {
        const std::string first = req->ReadBody();
        const std::string second = req->ReadBody();
        const std::pair<bool, std::string> hdr = req->GetHeader("x-TEST");
        const std::pair<bool, std::string> none = req->GetHeader("X-Absent");
        req->WriteHeader("X-Reply", "yes");
        req->WriteReply(200, first + "|" + second + "|" + (hdr.first ? hdr.second : "-") + "|" +
                                 (none.first ? "present" : "absent") + "|" + req->GetPeer().ToStringIP());
        return true;
    });
}

void UnregisterTestHandlers()
{
    for (const char* p : {"/rest/tx/", "/dup/", "/dup/", "/noreply", "/echo"}) UnregisterHTTPHandler(p, false);
    UnregisterHTTPHandler("/", true);
    UnregisterHTTPHandler("/echo", true);
}

void StopServer()
{
    InterruptHTTPServer();
    UnregisterTestHandlers();
    StopHTTPServer();
}

class HTTPServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SelectBaseParams("regtest");
        fDebug = true;
        port = FreePort();
        ASSERT_GT(port, 0);
    }
    void TearDown() override
    {
        fDebug = false;
        ResetArgs({});
    }
    // The server's threads read the log switches: they are set before any
    // starts and put back after the last has stopped.
    ScopedConsoleLog consoleLog;
    int port = 0;
};

TEST_F(HTTPServerTest, RoutesRequestsAndAnswersEveryOneOnce)
{
    ResetArgs({{"-rpcport", std::to_string(port)}});
    std::string log = CaptureLog([&] {
        ASSERT_TRUE(InitHTTPServer());
        RegisterTestHandlers();
        ASSERT_TRUE(StartHTTPServer());
    });
    EXPECT_NE(log.find("Allowing HTTP connections from: 127.0.0.0/8 ::1/128 \n"), std::string::npos) << log;
    EXPECT_NE(log.find("Binding RPC on address ::1 port " + std::to_string(port) + "\n"), std::string::npos);
    EXPECT_NE(log.find("Binding RPC on address 127.0.0.1 port " + std::to_string(port) + "\n"), std::string::npos);
    EXPECT_NE(log.find("Registering HTTP handler for /rest/tx/ (exactmatch 0)\n"), std::string::npos);
    EXPECT_NE(log.find("HTTP: creating work queue of depth 16\n"), std::string::npos);
    EXPECT_NE(log.find("HTTP: starting 4 worker threads\n"), std::string::npos);

    struct Case {
        std::string method, path;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"GET", "/rest/tx/abc.json", 200, "tx:abc.json"},
        {"POST", "/", 200, "root:"},
        {"PUT", "/", 200, "root:"},
        {"HEAD", "/", 200, ""},
        {"GET", "/x", 404, ""},
        {"GET", "/?x", 404, ""}, // the query is part of the URI: no exact match
        {"DELETE", "/", 405, ""},
        {"OPTIONS", "/rest/tx/a", 405, ""},
        {"PATCH", "/", 405, ""},
        {"TRACE", "/", 405, ""},
        {"GET", "/dup/z", 200, "first"},
        {"GET", "/noreply/a", 500, "Unhandled request"},
    };
    std::string steps = "[";
    for (const Case& c : cases) steps += Req(c.method, c.path) + ",";
    steps += "{\"op\":\"req\",\"method\":\"POST\",\"path\":\"/echo\",\"body\":\"data\",\"extra_headers\":{\"X-Test\":\"v\"}}]";
    UniValue res;
    log = CaptureLog([&] { res = Drive(port, steps); });
    ASSERT_EQ(res.size(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(cases[i].method + " " + cases[i].path);
        EXPECT_EQ(find_value(res[i], "status").get_int(), cases[i].status);
        EXPECT_EQ(find_value(res[i], "body").get_str(), cases[i].body);
    }
    const UniValue& echo = res[cases.size()];
    EXPECT_EQ(find_value(echo, "body").get_str(), "data||v|absent|127.0.0.1");
    EXPECT_EQ(find_value(find_value(echo, "headers"), "x-reply").get_str(), "yes");
    EXPECT_NE(log.find("Received a unknown request for / from 127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find("Received a GET request for /rest/tx/abc.json from 127.0.0.1:"), std::string::npos);
    EXPECT_NE(log.find("~HTTPRequest: Unhandled request\n"), std::string::npos);

    log = CaptureLog(StopServer);
    EXPECT_NE(log.find("Unregistering HTTP handler for /dup/ (exactmatch 0)\n"), std::string::npos);
    EXPECT_NE(log.find("Stopped HTTP server\n"), std::string::npos);
    EXPECT_EQ(EventBase(), nullptr);

    // Unregistering removes only the first of two equal handlers. Handlers
    // change only while the server's threads are stopped, so the removal
    // comes between registering and starting a second server.
    ASSERT_TRUE(InitHTTPServer());
    RegisterTestHandlers();
    UnregisterHTTPHandler("/dup/", false);
    ASSERT_TRUE(StartHTTPServer());
    res = Drive(port, "[" + Req("GET", "/dup/z") + "]");
    EXPECT_EQ(find_value(res[0], "body").get_str(), "second");
    StopServer();
}

TEST_F(HTTPServerTest, LimitsAndTimeOutsKeepTheServerUp)
{
    ResetArgs({{"-rpcport", std::to_string(port)}, {"-rpcservertimeout", "1"}});
    ASSERT_TRUE(InitHTTPServer());
    RegisterTestHandlers();
    ASSERT_TRUE(StartHTTPServer());
    const std::string big_header(9000, 'a');
    const std::string steps = "["
        // Headers above 8192 bytes and a body above 32 MiB are refused by
        // libevent before any handler sees them.
        "{\"op\":\"raw\",\"data\":\"GET / HTTP/1.1\\r\\nHost: x\\r\\nX-Big: " + big_header + "\\r\\n\\r\\n\"},"
        "{\"op\":\"raw\",\"data\":\"POST /echo HTTP/1.1\\r\\nHost: x\\r\\nContent-Length: 33554433\\r\\n\\r\\n\",\"repeat_body\":33554433},"
        "{\"op\":\"raw\",\"data\":\"POST /echo HTTP/1.1\\r\\nHost: x\\r\\nContent-Length: 4\\r\\n\\r\\nabcd\"},"
        // An idle connection is closed after -rpcservertimeout.
        "{\"op\":\"idle\",\"ms\":4000}," +
        Req("GET", "/") + "]";
    const UniValue res = Drive(port, steps);
    ASSERT_EQ(res.size(), 5u);
    EXPECT_EQ(find_value(res[0], "status_line").get_str(), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(find_value(res[1], "status_line").get_str(), "HTTP/1.1 413 Request Entity Too Large");
    EXPECT_EQ(find_value(res[2], "status_line").get_str(), "HTTP/1.1 200 OK");
    EXPECT_TRUE(find_value(res[3], "closed").get_bool());
    EXPECT_EQ(find_value(res[3], "data").get_str(), "");
    EXPECT_EQ(find_value(res[4], "status").get_int(), 200);
    StopServer();
}

namespace {

// A blocking loopback client of port; -1 when it could not connect.
int ConnectClient(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// What arrives on fd within timeoutMs: "closed" when the server closed it,
// "" when nothing came, else the first bytes.
std::string ReadSome(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return "";
    char buf[64];
    const ssize_t n = recv(fd, buf, sizeof(buf), 0);
    return n <= 0 ? "closed" : std::string(buf, static_cast<size_t>(n));
}

double CpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

} // namespace

// Connections beyond the limit are closed at once; when the process runs out
// of descriptors the server pauses accepting instead of spinning on the
// failure, logs that once, and takes the waiting connections once
// descriptors are free again. Runs in a child, which uses up its own
// descriptors.
TEST_F(HTTPServerTest, ConnectionLimitAndDescriptorExhaustion)
{
    const int testPort = port;
    const int rc = RunInChild([testPort] {
        ResetArgs({{"-rpcport", std::to_string(testPort)}});
        SetHTTPConnectionLimit(2);
        std::vector<int> clients, fillers;
        double cpu = 0;
        int failure = 0;
        const std::string log = CaptureLog([&] {
            if (!InitHTTPServer()) {
                failure = 10;
                return;
            }
            RegisterTestHandlers();
            StartHTTPServer();
            // Two connections are kept, the third is closed at once.
            for (int i = 0; i < 3; ++i) clients.push_back(ConnectClient(testPort));
            if (ReadSome(clients[2], 5000) != "closed") failure = 11;
            if (ReadSome(clients[0], 300) != "") failure = 12;
            for (int fd : clients) close(fd);
            clients.clear();
            MilliSleep(300); // the server sees the two closes

            // Out of descriptors: clients made first, connected afterwards.
            for (int i = 0; i < 2; ++i) clients.push_back(socket(AF_INET, SOCK_STREAM, 0));
            const int top = dup(0);
            close(top);
            rlimit lim{};
            getrlimit(RLIMIT_NOFILE, &lim);
            lim.rlim_cur = static_cast<rlim_t>(top + 32);
            setrlimit(RLIMIT_NOFILE, &lim);
            for (int fd; (fd = dup(0)) >= 0;) fillers.push_back(fd);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(testPort));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            for (int fd : clients) connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
            const double cpu0 = CpuSeconds();
            MilliSleep(2000);
            cpu = CpuSeconds() - cpu0;
            for (int fd : fillers) close(fd);
            const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
            for (int fd : clients) send(fd, request.data(), request.size(), 0);
            for (int fd : clients) {
                if (ReadSome(fd, 10000).compare(0, 12, "HTTP/1.1 200") != 0) failure = 13;
            }
            for (int fd : clients) close(fd);
            StopServer();
        });
        SetHTTPConnectionLimit(0);
        if (failure) fprintf(stderr, "%s", log.c_str());
        if (failure) return failure;
        if (Count(log, "HTTP: at most 2 connections at once\n") != 1) return 20;
        if (Count(log, "HTTP: 2 connections open, the limit; closing new connections (1 closed)\n") != 1) return 21;
        if (Count(log, "HTTP: cannot accept connections (Too many open files)") != 1) return 22;
        if (Count(log, "HTTP: accepting connections again\n") != 1) return 23;
        if (Count(log, "accept") > 3) return 24;  // no line per attempt
        if (cpu > 0.5) return 25; // the pause is no busy loop
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(HTTPServerTest, OptionsAreCheckedAndBounded)
{
    std::vector<std::string> boxes;
    auto conn = uiInterface.ThreadSafeMessageBox.connect(
        [&boxes](const std::string& message, const std::string& caption, unsigned int style) {
            EXPECT_EQ(caption, "");
            EXPECT_EQ(style, unsigned(STYLE_MSG_ERROR));
            boxes.push_back(message);
            return false;
        });

    // An onion name to bind to is refused before the server starts, and
    // never reaches the resolver; the allowed addresses beside it do not
    // save it.
    const std::string v3 = "wtdpa4n3qaea537z2dokf52j22wcygtnfkhan3blwxudkowmhux6ixad";
    for (const std::string& bind : std::vector<std::string>{"5wyqrzbvrdsumnok.onion", "5WYQRZBVRDSUMNOK.ONION.:8332", "[" + v3 + ".onion]:9000"}) {
        SCOPED_TRACE(bind);
        ResetArgs({{"-rpcport", std::to_string(port)}, {"-rpcallowip", "127.0.0.1"}, {"-rpcbind", "127.0.0.1"}, {"-rpcbind", bind}});
        ClearResolverCalls();
        boxes.clear();
        EXPECT_FALSE(InitHTTPServer());
        for (const ResolverCall& call : ResolverCalls()) {
            EXPECT_TRUE(call.numericOnly) << call.name; // the allow list's numbers only
            EXPECT_EQ(call.name.find("onion"), std::string::npos) << call.name;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Cannot bind the RPC server to " + bind + " (-rpcbind): an onion name is not an address of this machine. Bind to a local address and point the onion service at it.");
        EXPECT_EQ(EventBase(), nullptr);
    }
    boxes.clear();

    ResetArgs({{"-rpcport", std::to_string(port)}, {"-rpcallowip", "1.2.3.4/33"}});
    EXPECT_FALSE(InitHTTPServer());
    ResetArgs({{"-rpcport", std::to_string(port)}, {"-rpcssl", "1"}});
    EXPECT_FALSE(InitHTTPServer());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Invalid -rpcallowip subnet specification: 1.2.3.4/33. Valid are a single IP (e.g. 1.2.3.4), a network/netmask (e.g. 1.2.3.4/255.255.255.0) or a network/CIDR (e.g. 1.2.3.4/24).");
    EXPECT_EQ(boxes[1], "SSL mode for RPC (-rpcssl) is no longer supported.");
    EXPECT_EQ(EventBase(), nullptr);

    // No endpoint can be bound: 192.0.2.1 (a documentation address) is not
    // on this machine, so binding fails without any packet being sent.
    ResetArgs({{"-rpcport", std::to_string(port)}, {"-rpcallowip", "127.0.0.1"}, {"-rpcbind", "192.0.2.1"}});
    std::string log = CaptureLog([] { EXPECT_FALSE(InitHTTPServer()); });
    EXPECT_NE(log.find("Binding RPC on address 192.0.2.1 port " + std::to_string(port) + " failed.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Unable to bind any endpoint for RPC server\n"), std::string::npos);
    EXPECT_EQ(EventBase(), nullptr);
    StopHTTPServer(); // frees only what exists

    // -rpcbind without -rpcallowip is ignored; depth and threads are at least 1.
    ResetArgs({{"-rpcport", std::to_string(port)}, {"-rpcbind", "127.0.0.1:1"}, {"-rpcworkqueue", "0"}, {"-rpcthreads", "-3"}});
    log = CaptureLog([] {
        ASSERT_TRUE(InitHTTPServer());
        ASSERT_TRUE(StartHTTPServer());
    });
    EXPECT_NE(log.find("WARNING: option -rpcbind was ignored because -rpcallowip was not specified, refusing to allow everyone to connect\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Binding RPC on address 127.0.0.1 port " + std::to_string(port) + "\n"), std::string::npos);
    EXPECT_NE(log.find("HTTP: creating work queue of depth 1\n"), std::string::npos);
    EXPECT_NE(log.find("HTTP: starting 1 worker threads\n"), std::string::npos);
    StopServer();
    conn.disconnect();
}

TEST(HTTPEventTest, RunsOnTheEventThreadAndCancelsWhenDestroyed)
{
    SelectBaseParams("regtest");
    ResetArgs({{"-rpcport", std::to_string(FreePort())}});
    ASSERT_TRUE(InitHTTPServer());
    ASSERT_TRUE(StartHTTPServer());

    std::promise<std::thread::id> ran;
    // Triggered from another thread; deletes itself after running.
    std::thread([&ran] {
        HTTPEvent* ev = new HTTPEvent(EventBase(), true, [&ran] { ran.set_value(std::this_thread::get_id()); });
        ev->trigger(nullptr);
    }).join();
    auto fut = ran.get_future();
    ASSERT_EQ(fut.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const std::thread::id eventThread = fut.get();
    EXPECT_NE(eventThread, std::this_thread::get_id());

    // A timed event destroyed before its time never runs.
    std::atomic<bool> fired{false};
    {
        HTTPEvent ev(EventBase(), false, [&fired] { fired = true; });
        struct timeval tv = {0, 200000};
        ev.trigger(&tv);
    }
    MilliSleep(400);
    EXPECT_FALSE(fired);
    StopServer();
}

// Counts how many items ran and how many were destroyed.
struct CountingItem : public HTTPClosure {
    CountingItem(std::vector<int>& ranIn, std::atomic<int>& destroyedIn, int idIn)
        : ran(ranIn), destroyed(destroyedIn), id(idIn) {}
    void operator()() override { ran.push_back(id); }
    ~CountingItem() override { destroyed++; }
    std::vector<int>& ran;
    std::atomic<int>& destroyed;
    int id;
};

TEST(WorkQueueTest, BoundedFifoAndInterruptLeavesQueuedItems)
{
    std::vector<int> ran;
    std::atomic<int> destroyed{0};
    {
        WorkQueue<HTTPClosure> queue(3);
        for (int i = 0; i < 3; i++) EXPECT_TRUE(queue.Enqueue(new CountingItem(ran, destroyed, i)));
        CountingItem refused(ran, destroyed, 99);
        EXPECT_FALSE(queue.Enqueue(&refused)); // the caller keeps it

        // One worker runs all three in order, then waits for more.
        std::thread worker([&queue] { queue.Run(); });
        for (int i = 0; i < 100 && destroyed < 3; i++) MilliSleep(10);
        EXPECT_EQ(ran, std::vector<int>({0, 1, 2}));
        queue.Interrupt();
        queue.WaitForWorkers();
        worker.join();

        // After the interrupt nothing runs; the queue's destructor frees it.
        EXPECT_TRUE(queue.Enqueue(new CountingItem(ran, destroyed, 3)));
        std::thread late([&queue] { queue.Run(); });
        late.join();
        EXPECT_EQ(ran.size(), 3u);
        EXPECT_EQ(destroyed, 3);
    }
    EXPECT_EQ(destroyed, 5); // the queued item and the refused one
}

// Items that arrive alone and in bursts, after pauses within, around and
// beyond the time a worker watches the queue (so that the workers watch,
// stop watching or sleep): each round runs completely. A wake-up lost
// between watching and sleeping leaves an item queued while every worker
// sleeps, and its round never completes.
struct TallyItem : public HTTPClosure {
    explicit TallyItem(std::atomic<int>& ranIn) : ran(ranIn) {}
    void operator()() override { ran++; }
    std::atomic<int>& ran;
};

TEST(WorkQueueTest, EveryItemRunsWhetherWorkersWatchOrSleep)
{
    WorkQueue<HTTPClosure> queue(100);
    std::atomic<int> ran{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; i++) workers.emplace_back([&queue] { queue.Run(); });
    const int pauses[] = {0, 20, 240, 600, 2000};
    int expected = 0;
    for (int round = 0; round < 200; round++) {
        std::this_thread::sleep_for(std::chrono::microseconds(pauses[round % 5]));
        const int nBurst = round % 3 == 0 ? 1 : (round % 3 == 1 ? 2 : 9);
        for (int k = 0; k < nBurst; k++) EXPECT_TRUE(queue.Enqueue(new TallyItem(ran)));
        expected += nBurst;
        for (int i = 0; i < 2000 && ran < expected; i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(ran.load(), expected) << "round " << round;
        if (ran != expected) break;
    }
    queue.Interrupt();
    queue.WaitForWorkers();
    for (std::thread& t : workers) t.join();
}

// The allow list, seen from addresses other than loopback: a client in a
// second network namespace reaches the server over a veth pair in
// 198.18.0.0/15 (the range set aside for benchmarking, never routed). Both
// namespaces and the pair are made here and vanish with the test.
TEST(HTTPAllowListTest, OnlyAllowedSubnetsAndLoopbackAreServed)
{
    const int port = FreePort();
    const std::string ns = "vthttp" + std::to_string(getpid());
    const int rc = RunInNewNetworkNamespace([&]() -> int {
        const std::string setup =
            "ip netns add " + ns + " && "
            "ip link add vth0 type veth peer name vth1 netns " + ns + " && "
            "ip addr add 198.18.0.1/15 dev vth0 && ip link set vth0 up && "
            "ip -n " + ns + " addr add 198.18.0.2/15 dev vth1 && "
            "ip -n " + ns + " addr add 198.18.0.3/15 dev vth1 && "
            "ip -n " + ns + " link set vth1 up && ip -n " + ns + " link set lo up";
        if (std::system((setup + " >/dev/null 2>&1").c_str()) != 0) {
            std::system(("ip netns del " + ns + " >/dev/null 2>&1").c_str());
            return 77;
        }
        int failures = 0;
        auto check = [&failures](bool ok, const std::string& what) {
            if (!ok) {
                std::fprintf(stderr, "FAILED: %s\n", what.c_str());
                failures++;
            }
        };
        // The driver runs in the client namespace.
        auto driveFrom = [&](const std::string& source) {
            std::string doc = "{\"host\":\"198.18.0.1\",\"port\":" + std::to_string(port) +
                              ",\"source\":\"" + source + "\",\"steps\":[" + Req("GET", "/") + "," + Req("DELETE", "/") + "]}";
            ChildProcess p;
            p.Start("echo '" + doc + "' | exec ip netns exec " + ns + " " + VESTRALON_PYTHON + " " +
                    VESTRALON_TEST_PY_DIR + "/http_driver.py run");
            const UniValue res = ParseJson(p.ReadLine(20000));
            p.Wait();
            return res;
        };
        auto statusOf = [](const UniValue& res, size_t i) {
            return res.isArray() && res.size() > i ? find_value(res[i], "status").get_int() : -2;
        };

        SelectBaseParams("regtest");
        fDebug = true;
        ScopedConsoleLog consoleLog; // for as long as the servers below run
        // Listening on every address; 198.18.0.2/32 allowed.
        ResetArgs({{"-rpcport", std::to_string(port)}, {"-rpcallowip", "198.18.0.2/255.255.255.255"}});
        std::string log = CaptureLog([] {
            InitHTTPServer();
            RegisterTestHandlers();
            StartHTTPServer();
        });
        check(log.find("Binding RPC on address :: port ") != std::string::npos, "binds ::");
        check(log.find("Binding RPC on address 0.0.0.0 port ") != std::string::npos, "binds 0.0.0.0");
        UniValue res = driveFrom("198.18.0.2");
        check(statusOf(res, 0) == 200, "allowed subnet served: " + res.write());
        res = driveFrom("198.18.0.3");
        check(statusOf(res, 0) == 403, "outside the list: 403");
        check(statusOf(res, 1) == 403, "allow check before method check");
        check(find_value(res[0], "body").get_str().empty(), "403 has an empty body");
        res = Drive(port, "[" + Req("GET", "/") + "]", "127.0.0.1", "127.0.0.5");
        check(statusOf(res, 0) == 200, "all of 127.0.0.0/8 served");
        res = Drive(port, "[" + Req("GET", "/") + "]", "::1");
        check(statusOf(res, 0) == 200, "::1 served");
        StopServer();

        // -rpcbind with a port: only that endpoint listens.
        ResetArgs({{"-rpcport", std::to_string(port)}, {"-rpcallowip", "198.18.0.0/15"}, {"-rpcbind", "198.18.0.1:" + std::to_string(port + 1)}});
        log = CaptureLog([] {
            InitHTTPServer();
            RegisterTestHandlers();
            StartHTTPServer();
        });
        check(log.find("Binding RPC on address 198.18.0.1 port " + std::to_string(port + 1) + "\n") != std::string::npos, "binds the -rpcbind endpoint");
        res = Drive(port + 1, "[" + Req("GET", "/") + "]", "198.18.0.1", "198.18.0.1");
        check(statusOf(res, 0) == 200, "served on the -rpcbind port");
        res = Drive(port, "[{\"op\":\"connect\"}]", "127.0.0.1");
        check(find_value(res[0], "refused").get_bool(), "nothing on loopback");
        StopServer();

        std::system(("ip netns del " + ns + " >/dev/null 2>&1").c_str());
        return failures == 0 ? 0 : 1;
    });
    if (rc == 77) GTEST_SKIP() << "network namespaces with a veth pair cannot be made here (needs root and iproute2)";
    EXPECT_EQ(rc, 0);
}

} // namespace
