// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The Tor control connection and controller: reply parsing, the line
// protocol against a scripted loopback peer, the controller against a fake
// control port in Python, and the authentication methods against a real
// Tor (DisableNetwork 1, its own data directory and control port), whose
// safe-cookie exchange a Python relay checks with hmac.

#include <net/torcontrol.h>

#include <common/chainparams.h>
#include <net/net.h>
#include <net/netbase.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/netutil.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/config.h>
#include <util/logging.h>
#include <util/scheduler.h>
#include <util/time.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/thread.hpp>

#include <event2/event.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// What the fake control port returns for new keys of the two types.
const std::string FAKE_KEY = "RSA1024:c2VjcmV0IGtleSBibG9iIG9mIHRoZSBmYWtlIHNlcnZpY2U=";
const std::string FAKE_ED_KEY = "ED25519-V3:ZmFrZSBleHBhbmRlZCBzZWNyZXQga2V5IG9mIHNpeHR5LWZvdXIgYnl0ZXMhIQ==";
const std::string FAKE_ED_ID = "wtdpa4n3qaea537z2dokf52j22wcygtnfkhan3blwxudkowmhux6ixad";

void EnableTorLog()
{
    ForceSetArg("-debug", "tor");
    mapMultiArgsStore["-debug"] = {"tor"};
    fDebug = true;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

unsigned int FileMode(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Reads lines of the child until one starts with `prefix`; returns it, or
// "" (after recording everything skipped in *skipped) on a time-out.
std::string Expect(ChildProcess& child, const std::string& prefix, int timeoutMs = 10000,
                   std::string* skipped = nullptr)
{
    const int64_t end = GetTimeMillis() + timeoutMs;
    while (GetTimeMillis() < end) {
        const std::string line = child.ReadLine(static_cast<int>(end - GetTimeMillis()));
        if (line.rfind(prefix, 0) == 0) return line;
        if (skipped) *skipped += line + "\n";
        if (line.empty()) break;
    }
    return "";
}

int StartPortOf(ChildProcess& child)
{
    const std::string line = child.ReadLine();
    return line.rfind("port ", 0) == 0 ? std::atoi(line.c_str() + 5) : 0;
}

// A node on the regression-test network with a data directory of its own.
class TorNode : public ::testing::Test
{
protected:
    TempDir datadir;
    boost::thread_group threadGroup;
    CScheduler scheduler;

    void SetUp() override
    {
        EnableTorLog();
        SelectParams("regtest");
        ForceSetArg("-datadir", datadir.Path());
        ClearDatadirCache();
        mapArgs.erase("-torpassword");
        mapArgs.erase("-onion");
        fListen = true;
    }
    void TearDown() override
    {
        mapArgs.erase("-torcontrol");
        mapArgs.erase("-torpassword");
        ClearDatadirCache();
    }

    std::string KeyFile() const { return datadir.Path() + "/regtest/onion_private_key"; }

    // Inside RunController's body: waits up to ten seconds for the
    // controller's thread to have logged text (it logs a reply's outcome a
    // moment after the reply has passed the relay).
    static bool WaitLogged(const std::string& text)
    {
        for (int i = 0; i < 500; i++) {
            if (CapturedLogSoFar().find(text) != std::string::npos) return true;
            MilliSleep(20);
        }
        return false;
    }

    // Starts Tor control on 127.0.0.1:port, runs body, stops it; returns
    // the log of it all, with timestamps of microseconds when asked for.
    // The switches change only while the controller's thread is stopped.
    std::string RunController(int port, const std::function<void()>& body, bool fMicroTimestamps = false)
    {
        ForceSetArg("-torcontrol", strprintf("127.0.0.1:%d", port));
        return CaptureLog([&] {
            if (fMicroTimestamps) fLogTimestamps = fLogTimeMicros = true;
            StartTorControl(threadGroup, scheduler);
            body();
            InterruptTorControl();
            StopTorControl();
            fLogTimeMicros = false;
        });
    }
};

} // namespace

TEST(TorReplyParsing, SplitAndMapping)
{
    const struct {
        const char* line;
        const char* first;
        const char* rest;
    } splits[] = {
        {"AUTH METHODS=NULL", "AUTH", "METHODS=NULL"},
        {"VERSION", "VERSION", ""},
        {"AUTH ", "AUTH", ""},
        {"", "", ""},
    };
    for (const auto& c : splits) {
        const std::pair<std::string, std::string> r = SplitTorReplyLine(c.line);
        EXPECT_EQ(r.first, c.first) << c.line;
        EXPECT_EQ(r.second, c.rest) << c.line;
    }

    typedef std::map<std::string, std::string> M;
    const struct {
        std::string text;
        M expected;
    } maps[] = {
        {"COOKIEFILE=\"/home/u/.tor/control_auth_cookie\" METHODS=COOKIE,SAFECOOKIE",
         {{"COOKIEFILE", "/home/u/.tor/control_auth_cookie"}, {"METHODS", "COOKIE,SAFECOOKIE"}}},
        {"A=1 B=\"x y\" C=z=w", {{"A", "1"}, {"B", "x y"}, {"C", "z=w"}}},
        {"A=1 B", {}},
        {"A=\"abc", {}},
        {"K=\"a\\\"b\" L=2", {{"K", "a\\\"b"}, {"L", "2"}}},
        {"", {}},
        {"=v K= K=2", {{"", "v"}, {"K", "2"}}},
    };
    for (const auto& c : maps) EXPECT_EQ(ParseTorReplyMapping(c.text), c.expected) << c.text;
}

TEST(TorControlHelpers, PasswordQuotingAndReconnectDelays)
{
    const struct {
        std::string password;
        bool ok;
        std::string quoted;
    } cases[] = {
        {"plain", true, "\"plain\""},
        {"pa\"ss", true, "\"pa\\\"ss\""},
        {"back\\slash", true, "\"back\\\\slash\""},
        {"\\\"", true, "\"\\\\\\\"\""},
        {"two\r\nlines", false, ""},
        {"tab\there", false, ""},
        {std::string("nul\0x", 5), false, ""},
        {"del\x7f", false, ""},
        {"caf\xc3\xa9", true, "\"caf\xc3\xa9\""},
    };
    for (const auto& c : cases) {
        std::string quoted;
        EXPECT_EQ(QuoteTorPassword(c.password, quoted), c.ok) << c.password;
        if (c.ok) {
            EXPECT_EQ(quoted, c.quoted);
        }
    }

    // The waits in whole milliseconds: half as long again each time.
    const int64_t expectedMs[] = {1000, 1500, 2250, 3375, 5062, 7593, 11390, 17085};
    int64_t delay = TOR_RECONNECT_DELAY_INITIAL;
    for (const int64_t ms : expectedMs) {
        EXPECT_EQ(delay / 1000, ms);
        delay = NextTorReconnectDelay(delay);
    }
    // Capped at an hour: weeks without Tor neither overflow nor wait days.
    for (int i = 0; i < 1000000; i++) delay = NextTorReconnectDelay(delay);
    EXPECT_EQ(delay, TOR_RECONNECT_DELAY_MAX);
    EXPECT_EQ(TOR_RECONNECT_DELAY_MAX, 3600LL * 1000000);
}

TEST(TorControlHelpers, KeyFileIsOwnerOnlyAndReplacedWhole)
{
    TempDir dir;
    const std::string path = dir.Path() + "/onion_private_key";
    {
        std::ofstream old(path);
        old << "an older, longer key that was readable by everyone\n";
    }
    chmod(path.c_str(), 0644);
    ASSERT_TRUE(WriteTorPrivateKeyFile(path, FAKE_KEY));
    EXPECT_EQ(ReadFile(path), FAKE_KEY);
    EXPECT_EQ(FileMode(path), 0600u);
    EXPECT_NE(access((path + ".new").c_str(), F_OK), 0);
    // A directory that cannot take the new file leaves the old one alone.
    EXPECT_FALSE(WriteTorPrivateKeyFile(dir.Path() + "/missing/onion_private_key", FAKE_KEY));

    const std::pair<bool, std::string> all = ReadBinaryFile(path);
    EXPECT_TRUE(all.first);
    EXPECT_EQ(all.second, FAKE_KEY);
    // The reader stops after the chunk that passed the limit.
    const std::pair<bool, std::string> limited = ReadBinaryFile(path, 10);
    EXPECT_TRUE(limited.first);
    EXPECT_EQ(limited.second, FAKE_KEY.substr(0, std::min<size_t>(128, FAKE_KEY.size())));
    EXPECT_FALSE(ReadBinaryFile(dir.Path() + "/absent").first);
}

// ---- The line protocol against a scripted peer on loopback ----

namespace {

class ControlLine : public ::testing::Test
{
protected:
    struct event_base* base = nullptr;
    int listener = -1;
    int peer = -1;
    int port = 0;
    std::unique_ptr<TorControlConnection> conn;
    int connects = 0;
    int disconnects = 0;
    std::vector<std::pair<std::string, TorControlReply>> replies; // handler name, reply
    std::vector<TorControlReply> async;

    void SetUp() override
    {
        EnableTorLog();
        base = event_base_new();
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in sin = {};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(sin);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)), 0);
        ASSERT_EQ(listen(listener, 4), 0);
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&sin), &len), 0);
        port = ntohs(sin.sin_port);
        conn.reset(new TorControlConnection(base));
        conn->asyncEvents.connect([this](TorControlConnection&, const TorControlReply& r) { async.push_back(r); });
        ConnectPeer();
    }
    void TearDown() override
    {
        conn.reset();
        if (peer >= 0) close(peer);
        if (listener >= 0) close(listener);
        if (base) event_base_free(base);
    }

    void ConnectPeer()
    {
        const int before = connects;
        ASSERT_TRUE(conn->Connect(
            strprintf("127.0.0.1:%d", port), [this](TorControlConnection&) { connects++; },
            [this](TorControlConnection&) { disconnects++; }));
        ASSERT_TRUE(Pump([&] { return connects > before; }));
        if (peer >= 0) close(peer);
        peer = accept(listener, nullptr, nullptr);
        ASSERT_GE(peer, 0);
    }

    bool Pump(const std::function<bool()>& done, int timeoutMs = 3000)
    {
        const int64_t end = GetTimeMillis() + timeoutMs;
        while (!done()) {
            if (GetTimeMillis() > end) return false;
            event_base_loop(base, EVLOOP_NONBLOCK);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Lets whatever is in flight arrive.
    void Settle() { Pump([] { return false; }, 150); }

    void Send(const std::string& bytes) { ASSERT_EQ(write(peer, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }

    TorControlConnection::ReplyHandler Handler(const std::string& name)
    {
        return [this, name](TorControlConnection&, const TorControlReply& r) { replies.emplace_back(name, r); };
    }

    std::string Received()
    {
        char buf[4096];
        std::string got;
        Settle();
        ssize_t n;
        while ((n = recv(peer, buf, sizeof(buf), MSG_DONTWAIT)) > 0) got.append(buf, n);
        return got;
    }
};

} // namespace

TEST_F(ControlLine, RepliesReachTheirHandlersInOrder)
{
    ASSERT_TRUE(conn->Command("PROTOCOLINFO 1", Handler("first")));
    ASSERT_TRUE(conn->Command("GETINFO version", Handler("second")));
    EXPECT_EQ(Received(), "PROTOCOLINFO 1\r\nGETINFO version\r\n");

    // Three lines in one read; an asynchronous event before the second
    // reply, which is split across two writes and ends in LF alone; short
    // lines ignored.
    Send("250-AUTH METHODS=NULL\r\n250-VERSION Tor=0.2.9.10\r\n250 OK\r\n");
    Send("650 STATUS_GENERAL NOTICE X\r\n250\r\n\r\n.\r\n250-version=0.4");
    Settle();
    Send(".9\n250 OK\n");
    ASSERT_TRUE(Pump([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies[0].first, "first");
    EXPECT_EQ(replies[0].second.status, 250);
    EXPECT_EQ(replies[0].second.lines,
              (std::vector<std::string>{"AUTH METHODS=NULL", "VERSION Tor=0.2.9.10", "OK"}));
    EXPECT_EQ(replies[1].first, "second");
    EXPECT_EQ(replies[1].second.lines, (std::vector<std::string>{"version=0.4.9", "OK"}));
    ASSERT_EQ(async.size(), 1u);
    EXPECT_EQ(async[0].status, 650);

    // A reply nobody waits for is logged and dropped.
    const std::string log = CaptureLog([&] {
        Send("252 stray\r\n");
        Settle();
    });
    EXPECT_NE(log.find("tor: Received unexpected sync reply 252\n"), std::string::npos) << log;
    EXPECT_EQ(replies.size(), 2u);
}

TEST_F(ControlLine, ALostConnectionTakesItsHandlersAndPartialReplyAlong)
{
    ASSERT_TRUE(conn->Command("AUTHENTICATE", Handler("old")));
    Send("250-half of a reply\r\n");
    Settle();
    close(peer);
    peer = -1;
    ASSERT_TRUE(Pump([&] { return disconnects == 1; }));
    EXPECT_FALSE(conn->Command("GETINFO", Handler("none"))); // no connection: nothing queued

    ConnectPeer();
    ASSERT_TRUE(conn->Command("PROTOCOLINFO 1", Handler("new")));
    Send("250 OK\r\n");
    ASSERT_TRUE(Pump([&] { return !replies.empty(); }));
    Settle();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, "new");
    EXPECT_EQ(replies[0].second.lines, std::vector<std::string>{"OK"});
}

TEST_F(ControlLine, AnIncompleteLineOverTheLimitClosesTheConnection)
{
    ASSERT_TRUE(conn->Command("PROTOCOLINFO 1", Handler("first")));
    Send(std::string(MAX_LINE_LENGTH, 'A'));
    Settle();
    EXPECT_EQ(Received(), "PROTOCOLINFO 1\r\n");
    char c;
    EXPECT_LT(recv(peer, &c, 1, MSG_DONTWAIT), 0); // still open
    const std::string log = CaptureLog([&] {
        Send("A");
        Settle();
    });
    EXPECT_NE(log.find("tor: Disconnecting because MAX_LINE_LENGTH exceeded\n"), std::string::npos) << log;
    EXPECT_EQ(recv(peer, &c, 1, 0), 0); // closed by the node
    EXPECT_EQ(disconnects, 0);          // without the callback
    EXPECT_TRUE(replies.empty());
}

// ---- The controller against the fake control port ----

TEST_F(TorNode, PublishesTheServiceCachesTheKeyAndSendsItAgain)
{
    ChildProcess fake;
    ASSERT_TRUE(fake.Start(PythonCommand("tor_control.py") + " fake --methods NULL,HASHEDPASSWORD --drop-after-onion"));
    const int port = StartPortOf(fake);
    ASSERT_GT(port, 0);
    const std::string addOnion = " Port=45156,127.0.0.1:45156";
    const CService onion = LookupNumeric("vestralonfakeabc.onion", 45156);

    bool publishedAgain = false, withdrawn = false;
    proxyType torProxy;
    const std::string log = RunController(port, [&] {
        // The 650 event sent before the PROTOCOLINFO reply does not reach
        // its handler, or nothing would follow.
        EXPECT_EQ(Expect(fake, "recv 1 "), "recv 1 PROTOCOLINFO 1");
        EXPECT_EQ(Expect(fake, "recv 1 "), "recv 1 AUTHENTICATE");
        EXPECT_EQ(Expect(fake, "recv 1 "), "recv 1 ADD_ONION NEW:RSA1024" + addOnion);
        EXPECT_EQ(Expect(fake, "closed 1"), "closed 1");
        // The key Tor returned, on the next connection.
        EXPECT_EQ(Expect(fake, "recv 2 ADD_ONION"), "recv 2 ADD_ONION " + FAKE_KEY + addOnion);
        for (int i = 0; i < 200 && !publishedAgain; i++) {
            publishedAgain = IsLocal(onion);
            if (!publishedAgain) MilliSleep(10);
        }
        GetProxy(NET_TOR, torProxy);
    });
    withdrawn = !IsLocal(onion);
    EXPECT_TRUE(publishedAgain);
    EXPECT_TRUE(withdrawn);
    EXPECT_EQ(torProxy.proxy.ToStringIPPort(), "127.0.0.1:9050");
    EXPECT_TRUE(torProxy.randomize_credentials);
    EXPECT_EQ(ReadFile(KeyFile()), FAKE_KEY); // exactly, no line end
    EXPECT_EQ(FileMode(KeyFile()), 0600u);
    EXPECT_NE(log.find("tor: Got service ID vestralonfakeabc, advertising service vestralonfakeabc.onion:45156\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("tor: Cached service private key to " + KeyFile() + "\n"), std::string::npos);
    EXPECT_NE(log.find("tor: Not connected to Tor control port"), std::string::npos);
    EXPECT_EQ(log.find("c2VjcmV0"), std::string::npos) << "the private key was logged";
    EXPECT_EQ(log.find("ADD_ONION NEW"), std::string::npos);

    // A restart reads the cached key and sends it on its first connection.
    const std::string log2 = RunController(port, [&] {
        EXPECT_EQ(Expect(fake, "recv 3 ADD_ONION"), "recv 3 ADD_ONION " + FAKE_KEY + addOnion);
    });
    EXPECT_NE(log2.find("tor: Reading cached private key from " + KeyFile() + "\n"), std::string::npos) << log2;
}

// Tor refusing the old key type, with and without a stored key of it, and
// an old Tor refusing a stored key of the current type.
TEST_F(TorNode, KeyTypesTorRefuses)
{
    const std::string addOnion = " Port=45156,127.0.0.1:45156";
    const std::string edName = FAKE_ED_ID + ".onion:45156";
    const struct {
        const char* keyTypes; // what the fake accepts
        std::string stored;   // onion_private_key before the start ("" none)
        std::vector<std::string> sent; // the keys of the ADD_ONION commands on connection 1
        std::string fileAfter;         // onion_private_key afterwards
        std::string keptAfter;         // onion_private_key.rsa1024 afterwards ("" none)
        std::string logPart;
    } cases[] = {
        {"ED25519-V3", "", {"NEW:RSA1024", "NEW:ED25519-V3"}, FAKE_ED_KEY, "",
         "tor: Got service ID " + FAKE_ED_ID + ", onion service " + edName +
             " is listening but not announced to peers (they can connect to it by name through Tor)\n"},
        {"ED25519-V3", FAKE_KEY, {FAKE_KEY, "NEW:ED25519-V3"}, FAKE_ED_KEY, FAKE_KEY,
         "tor: Kept the refused RSA1024 key as " + KeyFile() + ".rsa1024\n"},
        {"ED25519-V3", FAKE_ED_KEY, {FAKE_ED_KEY}, FAKE_ED_KEY, "", "tor: Got service ID " + FAKE_ED_ID},
        // A Tor older than the key: sent as it is, refused, and kept.
        {"RSA1024", FAKE_ED_KEY, {FAKE_ED_KEY}, FAKE_ED_KEY, "", "tor: Add onion failed; error code 513\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keyTypes) + " stored " + c.stored);
        boost::filesystem::remove_all(datadir.Path() + "/regtest");
        ClearDatadirCache();
        if (!c.stored.empty()) {
            boost::filesystem::create_directories(datadir.Path() + "/regtest");
            ASSERT_TRUE(WriteTorPrivateKeyFile(KeyFile(), c.stored));
        }
        ChildProcess fake;
        ASSERT_TRUE(fake.Start(PythonCommand("tor_control.py") + " fake --key-types " + c.keyTypes));
        const int port = StartPortOf(fake);
        ASSERT_GT(port, 0);
        const std::string log = RunController(port, [&] {
            for (const std::string& key : c.sent) {
                EXPECT_EQ(Expect(fake, "recv 1 ADD_ONION"), "recv 1 ADD_ONION " + key + addOnion);
            }
            std::string skipped;
            EXPECT_EQ(Expect(fake, "recv 1 ", 300, &skipped), "") << skipped;
        });
        EXPECT_EQ(ReadFile(KeyFile()), c.fileAfter);
        EXPECT_EQ(FileMode(KeyFile()), 0600u);
        EXPECT_EQ(ReadFile(KeyFile() + ".rsa1024"), c.keptAfter);
        if (!c.keptAfter.empty()) {
            EXPECT_EQ(FileMode(KeyFile() + ".rsa1024"), 0600u);
        }
        EXPECT_NE(log.find(c.logPart), std::string::npos) << log;
        // Nothing is said to be advertised, and nothing is.
        EXPECT_EQ(log.find("advertising"), std::string::npos) << log;
        EXPECT_EQ(log.find("AddLocal("), std::string::npos) << log;
        EXPECT_EQ(log.find("ZmFrZSBl"), std::string::npos) << "the private key was logged";
    }
}

// Keys refused one after the other are all kept, each under a name of its
// own, byte for byte and owner-only.
TEST_F(TorNode, RefusedKeysAreNeverKeptOverEachOther)
{
    const std::string other = "RSA1024:YW5vdGhlciByZWZ1c2VkIGtleSBvZiB0aGUgb2xkIHR5cGU=";
    ChildProcess fake;
    ASSERT_TRUE(fake.Start(PythonCommand("tor_control.py") + " fake --key-types ED25519-V3"));
    const int port = StartPortOf(fake);
    ASSERT_GT(port, 0);
    boost::filesystem::create_directories(datadir.Path() + "/regtest");
    const struct {
        std::string key;  // stored before the start
        std::string kept; // the name it is kept under
    } runs[] = {{FAKE_KEY, KeyFile() + ".rsa1024"}, {other, KeyFile() + ".rsa1024.1"}};
    int k = 0;
    for (const auto& run : runs) {
        ++k;
        ASSERT_TRUE(WriteTorPrivateKeyFile(KeyFile(), run.key));
        const std::string log = RunController(port, [&] {
            EXPECT_EQ(Expect(fake, strprintf("recv %d ADD_ONION", k)), strprintf("recv %d ADD_ONION ", k) + run.key + " Port=45156,127.0.0.1:45156");
            EXPECT_NE(Expect(fake, strprintf("recv %d ADD_ONION NEW:ED25519-V3", k)), "");
            MilliSleep(200);
        });
        EXPECT_NE(log.find("tor: Kept the refused RSA1024 key as " + run.kept + "\n"), std::string::npos) << log;
        EXPECT_EQ(ReadFile(KeyFile()), FAKE_ED_KEY);
    }
    for (const auto& run : runs) {
        EXPECT_EQ(ReadFile(run.kept), run.key) << run.kept;
        EXPECT_EQ(FileMode(run.kept), 0600u) << run.kept;
    }
    // The next free name after those.
    ASSERT_TRUE(WriteTorPrivateKeyFile(KeyFile(), "RSA1024:dGhpcmQ="));
    EXPECT_EQ(KeepRefusedTorKeyFile(KeyFile()), KeyFile() + ".rsa1024.2");
    EXPECT_EQ(ReadFile(KeyFile() + ".rsa1024.2"), "RSA1024:dGhpcmQ=");
    EXPECT_EQ(ReadFile(runs[0].kept), FAKE_KEY);
    EXPECT_EQ(KeepRefusedTorKeyFile(KeyFile()), ""); // nothing left to move
}

// A key file is read without the white space around it; a key that still
// holds a line end or a space is never sent, so it cannot add a command or
// an argument on the control connection.
TEST_F(TorNode, KeyFilesWithLineEndsAndBlanks)
{
    const std::string edName = FAKE_ED_ID + ".onion:45156";
    const struct {
        std::string content;
        bool sent; // ADD_ONION with FAKE_ED_KEY, else nothing
    } cases[] = {
        {FAKE_ED_KEY + "\n", true},
        {FAKE_ED_KEY + "\r\n", true},
        {" \t" + FAKE_ED_KEY + " \r\n\n", true},
        {FAKE_ED_KEY.substr(0, 20) + "\n" + FAKE_ED_KEY.substr(20), false},
        {FAKE_ED_KEY.substr(0, 20) + "\r" + FAKE_ED_KEY.substr(20), false},
        {FAKE_ED_KEY + "\nADD_ONION NEW:ED25519-V3 Port=1,127.0.0.1:1\n", false},
        {FAKE_ED_KEY + " Port=1,127.0.0.1:1", false},
    };
    boost::filesystem::create_directories(datadir.Path() + "/regtest");
    ChildProcess fake;
    ASSERT_TRUE(fake.Start(PythonCommand("tor_control.py") + " fake --key-types ED25519-V3"));
    const int port = StartPortOf(fake);
    ASSERT_GT(port, 0);
    int k = 0;
    for (const auto& c : cases) {
        ++k;
        SCOPED_TRACE(k);
        {
            std::ofstream f(KeyFile(), std::ios::binary | std::ios::trunc);
            f << c.content;
        }
        const std::string log = RunController(port, [&] {
            EXPECT_EQ(Expect(fake, strprintf("recv %d AUTHENTICATE", k)), strprintf("recv %d AUTHENTICATE", k));
            std::string skipped;
            const std::string next = Expect(fake, strprintf("recv %d ", k), c.sent ? 10000 : 500, &skipped);
            if (c.sent) {
                EXPECT_EQ(next, strprintf("recv %d ADD_ONION ", k) + FAKE_ED_KEY + " Port=45156,127.0.0.1:45156");
                MilliSleep(200);
            } else {
                EXPECT_EQ(next, "") << skipped;
            }
        });
        if (c.sent) {
            // The same service as from the key without blanks, and the file
            // holds just the key now.
            EXPECT_NE(log.find("tor: Got service ID " + FAKE_ED_ID + ", onion service " + edName), std::string::npos)
                << log;
            EXPECT_EQ(ReadFile(KeyFile()), FAKE_ED_KEY);
        } else {
            EXPECT_NE(log.find("tor: The private key in " + KeyFile() + " holds a line end"), std::string::npos)
                << log;
            EXPECT_NE(log.find("tor: No onion service is asked for: the private key in " + KeyFile() +
                               " cannot be sent\n"),
                      std::string::npos)
                << log;
            EXPECT_EQ(ReadFile(KeyFile()), c.content); // left for the user to correct
        }
        EXPECT_EQ(log.find("ZmFrZSBl"), std::string::npos) << "the private key was logged";
    }

    EXPECT_EQ(TorOnionKeyFromFile(" \t\r\n"), "");
    EXPECT_EQ(TorOnionKeyFromFile("\vK:v\f"), "K:v");
    EXPECT_TRUE(TorOnionKeyIsSendable("NEW:ED25519-V3"));
    for (const std::string& bad : {std::string(""), std::string("K:a b"), std::string("K:\x7f"),
                                   std::string("K:caf\xc3\xa9"), std::string("K:a\0b", 5)}) {
        EXPECT_FALSE(TorOnionKeyIsSendable(bad)) << bad;
    }
}

// A service whose address cannot be announced is reported once, however
// often a reconnection publishes it again.
TEST_F(TorNode, AnUnannouncedServiceIsReportedOnce)
{
    ChildProcess fake;
    ASSERT_TRUE(fake.Start(PythonCommand("tor_control.py") + " fake --key-types ED25519-V3 --drop-after-onion"));
    const int port = StartPortOf(fake);
    ASSERT_GT(port, 0);
    const std::string log = RunController(port, [&] {
        EXPECT_EQ(Expect(fake, "closed 1"), "closed 1");
        EXPECT_EQ(Expect(fake, "recv 2 ADD_ONION"), "recv 2 ADD_ONION " + FAKE_ED_KEY + " Port=45156,127.0.0.1:45156");
        MilliSleep(300);
    });
    size_t reports = 0;
    for (size_t at = log.find("not announced to peers (they can"); at != std::string::npos;
         at = log.find("not announced to peers (they can", at + 1)) {
        reports++;
    }
    EXPECT_EQ(reports, 1u) << log;
    EXPECT_NE(log.find("tor: Onion service " + FAKE_ED_ID + ".onion:45156 published again, not announced to peers\n"),
              std::string::npos)
        << log;
}

TEST_F(TorNode, AnOlderKeyFileIsMadeOwnerOnlyAndCookieAloneIsRefused)
{
    boost::filesystem::create_directories(datadir.Path() + "/regtest");
    {
        std::ofstream old(KeyFile());
        old << FAKE_KEY;
    }
    chmod(KeyFile().c_str(), 0644);
    ChildProcess fake;
    ASSERT_TRUE(fake.Start(PythonCommand("tor_control.py") + " fake --methods COOKIE"));
    const int port = StartPortOf(fake);
    ASSERT_GT(port, 0);
    const std::string log = RunController(port, [&] {
        EXPECT_EQ(Expect(fake, "recv 1 "), "recv 1 PROTOCOLINFO 1");
        MilliSleep(300);
    });
    EXPECT_EQ(FileMode(KeyFile()), 0600u);
    EXPECT_EQ(ReadFile(KeyFile()), FAKE_KEY);
    EXPECT_NE(log.find("tor: No supported authentication method\n"), std::string::npos) << log;
}

TEST_F(TorNode, PasswordsAreEscapedAndControlCharactersRefused)
{
    ChildProcess fake;
    ASSERT_TRUE(fake.Start(PythonCommand("tor_control.py") + " fake --methods NULL,HASHEDPASSWORD"));
    const int port = StartPortOf(fake);
    ASSERT_GT(port, 0);
    ForceSetArg("-torpassword", "se\"cr\\et");
    std::string log = RunController(port, [&] {
        // HASHEDPASSWORD although NULL is offered.
        EXPECT_EQ(Expect(fake, "recv 1 AUTH"), "recv 1 AUTHENTICATE \"se\\\"cr\\\\et\"");
    });
    EXPECT_EQ(log.find("cr\\"), std::string::npos) << "the password was logged";

    ForceSetArg("-torpassword", "line\r\nADD_ONION NEW:BEST Port=1");
    log = RunController(port, [&] {
        EXPECT_EQ(Expect(fake, "recv 2 "), "recv 2 PROTOCOLINFO 1");
        std::string skipped;
        EXPECT_EQ(Expect(fake, "recv 2 ", 500, &skipped), "") << skipped;
    });
    EXPECT_NE(log.find("tor: -torpassword contains control characters; it is not sent\n"), std::string::npos)
        << log;
}

TEST_F(TorNode, ALongLineClosesTheConnectionAndEndsTorControl)
{
    ChildProcess fake;
    ASSERT_TRUE(fake.Start(PythonCommand("tor_control.py") + " fake --long-line"));
    const int port = StartPortOf(fake);
    ASSERT_GT(port, 0);
    const std::string log = RunController(port, [&] {
        EXPECT_EQ(Expect(fake, "sent "), "sent 100000");
        EXPECT_EQ(Expect(fake, ""), "sent 100001"); // not closed before
        EXPECT_EQ(Expect(fake, ""), "closed 1");
        EXPECT_EQ(Expect(fake, "conn ", 1500), ""); // no reconnection
    });
    EXPECT_NE(log.find("tor: Disconnecting because MAX_LINE_LENGTH exceeded\n"), std::string::npos) << log;
}

TEST_F(TorNode, ReconnectionWaitsGrowByHalf)
{
    // A port nobody listens on: every attempt is refused.
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(sin);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&sin), &len), 0);
    const int port = ntohs(sin.sin_port);
    close(probe);

    // The third attempt comes 2.5 s after the first, and on a busy machine
    // the first can come a good while after the start: room for both.
    const std::string log = RunController(port, [] { MilliSleep(4500); }, true);
    std::vector<double> at;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("tor: Not connected to Tor control port") == std::string::npos) continue;
        // "YYYY-MM-DD HH:MM:SS.uuuuuu ...": seconds of the day, carried on
        // past midnight (the attempts can straddle an hour or a day).
        double t = std::atoi(line.substr(11, 2).c_str()) * 3600 + std::atoi(line.substr(14, 2).c_str()) * 60 +
                   std::atof(line.substr(17, 9).c_str());
        while (!at.empty() && t < at.back()) t += 24 * 3600;
        at.push_back(t);
    }
    ASSERT_GE(at.size(), 3u) << log;
    EXPECT_NEAR(at[1] - at[0], 1.0, 0.25) << log;
    EXPECT_NEAR(at[2] - at[1], 1.5, 0.25) << log;
    EXPECT_NE(log.find("tor: Error connecting to Tor control socket\n"), std::string::npos);
}

TEST_F(TorNode, AnUnparsableTargetEndsTheThreadAtOnce)
{
    ForceSetArg("-torcontrol", "not an address");
    const std::string log = CaptureLog([&] {
        StartTorControl(threadGroup, scheduler);
        StopTorControl(); // returns without an interrupt: the loop has nothing to wait for
    });
    EXPECT_NE(log.find("tor: Error parsing socket address not an address\n"), std::string::npos) << log;
    EXPECT_NE(log.find("tor: Initiating connection to Tor control port not an address failed\n"), std::string::npos);
    // An interrupt before the thread enters its loop is not lost.
    const std::string log2 = CaptureLog([&] {
        ForceSetArg("-torcontrol", "127.0.0.1:9");
        StartTorControl(threadGroup, scheduler);
        InterruptTorControl();
        StopTorControl();
    });
    EXPECT_NE(log2.find("torcontrol thread exit\n"), std::string::npos) << log2;
}

// ---- A real Tor ----

namespace {

bool FindTor(std::string& path)
{
    for (const char* p : {"/usr/sbin/tor", "/usr/bin/tor"}) {
        if (access(p, X_OK) == 0) {
            path = p;
            return true;
        }
    }
    return false;
}

// A Tor of its own: no network, its own data directory and control port.
class RealTor : public TorNode
{
protected:
    TempDir torDir;
    ChildProcess tor;
    std::string torPath;
    int controlPort = 0;

    std::string Cookie() const { return torDir.Path() + "/control_auth_cookie"; }

    // Starts Tor with the extra torrc lines; false (after a failure) when
    // it did not come up.
    bool StartTor(const std::string& extra)
    {
        const std::string data = torDir.Path() + "/data";
        boost::filesystem::create_directories(data);
        chmod(data.c_str(), 0700);
        const std::string portFile = torDir.Path() + "/control_port";
        {
            std::ofstream rc(torDir.Path() + "/torrc");
            rc << "DataDirectory " << data << "\nDisableNetwork 1\nSocksPort 0\nControlPort auto\n"
               << "ControlPortWriteToFile " << portFile << "\nAvoidDiskWrites 1\nLog notice stdout\n"
               << extra;
        }
        if (!tor.Start("exec " + torPath + " --defaults-torrc /dev/null -f " + torDir.Path() + "/torrc")) return false;
        for (int i = 0; i < 300; i++) {
            const std::string text = ReadFile(portFile);
            const size_t colon = text.rfind(':');
            if (colon != std::string::npos && text.find('\n') != std::string::npos) {
                controlPort = std::atoi(text.c_str() + colon + 1);
                return controlPort > 0;
            }
            MilliSleep(20);
        }
        ADD_FAILURE() << "tor did not write its control port";
        return false;
    }

    std::string HashPassword(const std::string& password)
    {
        ChildProcess hasher;
        if (!hasher.Start("exec " + torPath + " --quiet --hash-password '" + password + "'")) return "";
        return hasher.ReadLine();
    }
};

} // namespace

TEST_F(RealTor, SafeCookieAndPasswordAuthentication)
{
    if (!FindTor(torPath)) GTEST_SKIP() << "tor is not installed (apt-get install tor)";
    const std::string password = "pa\"ss\\word";
    const std::string hashed = HashPassword(password);
    ASSERT_EQ(hashed.rfind("16:", 0), 0u) << hashed;
    ASSERT_TRUE(StartTor("CookieAuthentication 1\nCookieAuthFile " + Cookie() + "\nHashedControlPassword " + hashed +
                         "\n"));

    // Without a password: SAFECOOKIE, checked on both sides by the relay.
    ChildProcess relay;
    ASSERT_TRUE(relay.Start(PythonCommand("tor_control.py") + strprintf(" relay --target 127.0.0.1:%d --cookie %s",
                                                                       controlPort, Cookie())));
    const int port = StartPortOf(relay);
    ASSERT_GT(port, 0);
    std::string log = RunController(port, [&] {
        EXPECT_NE(Expect(relay, "S 250-AUTH METHODS=COOKIE,SAFECOOKIE,HASHEDPASSWORD"), "");
        const std::string challenge = Expect(relay, "C AUTHCHALLENGE SAFECOOKIE ");
        EXPECT_EQ(challenge.size(), std::string("C AUTHCHALLENGE SAFECOOKIE ").size() + 64) << challenge;
        EXPECT_EQ(Expect(relay, "safecookie server"), "safecookie server ok");
        const std::string authenticate = Expect(relay, "C AUTHENTICATE ");
        EXPECT_EQ(authenticate.size(), std::string("C AUTHENTICATE ").size() + 64) << authenticate;
        EXPECT_EQ(Expect(relay, "safecookie client"), "safecookie client ok");
        EXPECT_EQ(Expect(relay, "S "), "S 250 OK");
        EXPECT_EQ(Expect(relay, "C "), "C ADD_ONION NEW:RSA1024 Port=45156,127.0.0.1:45156");
        EXPECT_EQ(Expect(relay, "S "), "S 513 Invalid key type");
        EXPECT_EQ(Expect(relay, "C "), "C ADD_ONION NEW:ED25519-V3 Port=45156,127.0.0.1:45156");
        EXPECT_NE(Expect(relay, "S 250-ServiceID="), "");
        EXPECT_EQ(Expect(relay, "S 250 "), "S 250 OK");
        MilliSleep(100);
    });
    EXPECT_NE(log.find("tor: Using SAFECOOKIE authentication, reading cookie authentication from " + Cookie()),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("tor: SAFECOOKIE authentication challenge successful\n"), std::string::npos);
    EXPECT_NE(log.find("tor: Authentication successful\n"), std::string::npos);
    EXPECT_NE(log.find("tor: Tor refuses RSA1024 onion services; asking for an ED25519-V3 service instead\n"),
              std::string::npos);

    // With the password, quoted so that Tor reads it back exactly.
    ForceSetArg("-torpassword", password);
    log = RunController(port, [&] {
        EXPECT_EQ(Expect(relay, "C AUTHENTICATE"), "C AUTHENTICATE \"pa\\\"ss\\\\word\"");
        EXPECT_EQ(Expect(relay, "S "), "S 250 OK");
        EXPECT_NE(Expect(relay, "S 250-ServiceID="), ""); // the stored key, accepted
    });
    EXPECT_NE(log.find("tor: Using HASHEDPASSWORD authentication\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ss\\word"), std::string::npos) << "the password was logged";

    // A wrong password is refused by Tor and reported.
    ForceSetArg("-torpassword", "wrong");
    log = RunController(port, [&] {
        EXPECT_EQ(Expect(relay, "C AUTHENTICATE"), "C AUTHENTICATE \"wrong\"");
        EXPECT_EQ(Expect(relay, "S 5").substr(0, 5), "S 515");
        MilliSleep(100);
    });
    EXPECT_NE(log.find("tor: Authentication failed\n"), std::string::npos) << log;
}

TEST_F(RealTor, NoAuthentication)
{
    if (!FindTor(torPath)) GTEST_SKIP() << "tor is not installed (apt-get install tor)";
    ASSERT_TRUE(StartTor(""));
    ChildProcess relay;
    ASSERT_TRUE(relay.Start(PythonCommand("tor_control.py") + strprintf(" relay --target 127.0.0.1:%d", controlPort)));
    const int port = StartPortOf(relay);
    ASSERT_GT(port, 0);
    const std::string log = RunController(port, [&] {
        EXPECT_EQ(Expect(relay, "S 250-AUTH "), "S 250-AUTH METHODS=NULL");
        EXPECT_EQ(Expect(relay, "C "), "C AUTHENTICATE");
        EXPECT_EQ(Expect(relay, "S "), "S 250 OK");
        EXPECT_EQ(Expect(relay, "S "), "S 513 Invalid key type");
        EXPECT_NE(Expect(relay, "S 250-ServiceID="), "");
        MilliSleep(100);
    });
    EXPECT_NE(log.find("tor: Using NULL authentication\n"), std::string::npos) << log;
    EXPECT_NE(log.find("tor: Connected to Tor version "), std::string::npos);
}

// The service of the current type: created, its key stored as Tor gave it,
// and the same service again after a restart.
TEST_F(RealTor, PublishesAnEd25519ServiceAndReusesItsKey)
{
    if (!FindTor(torPath)) GTEST_SKIP() << "tor is not installed (apt-get install tor)";
    ASSERT_TRUE(StartTor("CookieAuthentication 1\nCookieAuthFile " + Cookie() + "\n"));
    ChildProcess relay;
    ASSERT_TRUE(relay.Start(PythonCommand("tor_control.py") + strprintf(" relay --target 127.0.0.1:%d --cookie %s",
                                                                       controlPort, Cookie())));
    const int port = StartPortOf(relay);
    ASSERT_GT(port, 0);
    const std::string addOnion = " Port=45156,127.0.0.1:45156";

    // Waits for the node to have written the key file (it does so after
    // Tor's reply has passed the relay).
    auto storedKey = [&](const std::string& want) {
        for (int i = 0; i < 500 && ReadFile(KeyFile()) != want; i++) MilliSleep(20);
        return ReadFile(KeyFile());
    };

    std::string serviceId, privateKey;
    const std::string log = RunController(port, [&] {
        EXPECT_EQ(Expect(relay, "safecookie client"), "safecookie client ok");
        EXPECT_EQ(Expect(relay, "C ADD_ONION"), "C ADD_ONION NEW:RSA1024" + addOnion);
        EXPECT_EQ(Expect(relay, "S "), "S 513 Invalid key type");
        EXPECT_EQ(Expect(relay, "C ADD_ONION"), "C ADD_ONION NEW:ED25519-V3" + addOnion);
        serviceId = Expect(relay, "S 250-ServiceID=");
        privateKey = Expect(relay, "S 250-PrivateKey=");
        EXPECT_EQ(Expect(relay, "S 250 "), "S 250 OK");
        const size_t eq = privateKey.find('=');
        if (eq != std::string::npos) privateKey = privateKey.substr(eq + 1);
        EXPECT_EQ(storedKey(privateKey), privateKey);
        const size_t at = serviceId.find('=');
        if (at != std::string::npos) {
            EXPECT_TRUE(WaitLogged("tor: Got service ID " + serviceId.substr(at + 1)));
        }
    });
    EXPECT_EQ(Expect(relay, "closed 1"), "closed 1");
    serviceId = serviceId.substr(std::min(serviceId.size(), std::string("S 250-ServiceID=").size()));
    ASSERT_EQ(serviceId.size(), 56u) << serviceId;
    // The key as Tor returns it: its type and 64 bytes in base 64.
    EXPECT_EQ(privateKey.rfind("ED25519-V3:", 0), 0u) << privateKey;
    EXPECT_EQ(privateKey.size(), std::string("ED25519-V3:").size() + 88) << privateKey;
    EXPECT_EQ(ReadFile(KeyFile()), privateKey);
    EXPECT_EQ(FileMode(KeyFile()), 0600u);
    EXPECT_NE(log.find("tor: Got service ID " + serviceId + ", onion service " + serviceId +
                       ".onion:45156 is listening but not announced to peers"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("advertising"), std::string::npos) << log;
    EXPECT_EQ(log.find(privateKey.substr(11, 20)), std::string::npos) << "the private key was logged";

    // A restart sends the stored key and Tor gives the same service.
    std::string again;
    const std::string log2 = RunController(port, [&] {
        EXPECT_EQ(Expect(relay, "C ADD_ONION"), "C ADD_ONION " + privateKey + addOnion);
        again = Expect(relay, "S 250");
        if (again == "S 250-ServiceID=" + serviceId) {
            EXPECT_EQ(Expect(relay, "S 250"), "S 250 OK"); // no new key
            EXPECT_TRUE(WaitLogged("tor: Got service ID " + serviceId));
        }
    });
    EXPECT_EQ(again, "S 250-ServiceID=" + serviceId);
    EXPECT_EQ(ReadFile(KeyFile()), privateKey);
    EXPECT_NE(log2.find("tor: Got service ID " + serviceId), std::string::npos) << log2;

    // The key file as "echo KEY > onion_private_key" writes it: Tor gets
    // just the key and gives the same service.
    {
        std::ofstream f(KeyFile(), std::ios::binary | std::ios::trunc);
        f << privateKey << "\n";
    }
    RunController(port, [&] {
        EXPECT_EQ(Expect(relay, "C ADD_ONION"), "C ADD_ONION " + privateKey + addOnion);
        EXPECT_EQ(Expect(relay, "S 250"), "S 250-ServiceID=" + serviceId);
    });
}
