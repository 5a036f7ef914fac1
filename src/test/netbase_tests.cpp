// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <net/netbase.h>

#include <test/helpers/logcapture.h>
#include <test/helpers/netutil.h>
#include <test/helpers/resolvercount.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/time.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace {

// Categories are read once per thread, so they are set before any test.
class NetbaseEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        const char* argv[] = {"netbase_tests", "-debug"};
        ParseParameters(2, argv);
        fDebug = true;
    }
};
const testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new NetbaseEnvironment);

int PortFromStub(ChildProcess& stub)
{
    const std::string line = stub.ReadLine();
    int port = 0;
    if (std::sscanf(line.c_str(), "port %d", &port) != 1) return 0;
    return port;
}

// Sends `text` on a connected non-blocking socket and reads the same number
// of bytes back; the echo stubs and the tunnel through a proxy answer so.
bool EchoRoundTrip(SOCKET s, const std::string& text)
{
    if (SocketSend(s, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
    std::string back;
    const int64_t end = GetTimeMillis() + 5000;
    while (back.size() < text.size() && GetTimeMillis() < end) {
        char buf[256];
        const ssize_t n = SocketRecv(s, buf, sizeof(buf));
        if (n > 0) {
            back.append(buf, n);
        } else if (n == 0 || !SocketErrorIsWouldBlock(GetSocketError())) {
            return false;
        } else {
            SocketWait(s, SocketEvent::READABLE, 100);
        }
    }
    return back == text;
}

} // namespace

TEST(NetbaseTests, SplitHostPort)
{
    struct Case {
        const char* in;
        const char* host;
        int port; // with a default of -1
    };
    const Case cases[] = {
        {"1.2.3.4:8000", "1.2.3.4", 8000},
        {"[::1]:8000", "::1", 8000},
        {"::1", "::1", -1},
        {"[::1]", "::1", -1},
        {":8000", "", 8000},
        {"1.2.3.4:0", "1.2.3.4:0", -1},
        {"1.2.3.4:65536", "1.2.3.4:65536", -1},
        {"1.2.3.4:65535", "1.2.3.4", 65535},
        {"host.example:12", "host.example", 12},
        {"host.example: 12", "host.example: 12", -1},
        {"[1::2]:x", "[1::2]:x", -1},
        {"1::2:80", "1::2:80", -1},
        {"", "", -1},
    };
    for (const Case& c : cases) {
        int port = -1;
        std::string host = "unchanged";
        SplitHostPort(c.in, port, host);
        EXPECT_EQ(host, c.host) << c.in;
        EXPECT_EQ(port, c.port) << c.in;
    }
}

TEST(NetbaseTests, NetworkNames)
{
    EXPECT_EQ(ParseNetwork("ipv4"), NET_IPV4);
    EXPECT_EQ(ParseNetwork("IPv6"), NET_IPV6);
    EXPECT_EQ(ParseNetwork("tor"), NET_TOR);
    EXPECT_EQ(ParseNetwork("Onion"), NET_TOR);
    EXPECT_EQ(ParseNetwork("ipx"), NET_UNROUTABLE);
    EXPECT_EQ(GetNetworkName(NET_IPV4), "ipv4");
    EXPECT_EQ(GetNetworkName(NET_IPV6), "ipv6");
    EXPECT_EQ(GetNetworkName(NET_TOR), "onion");
    EXPECT_EQ(GetNetworkName(NET_UNROUTABLE), "");
    EXPECT_EQ(GetNetworkName(NET_MAX), "");
}

TEST(NetbaseTests, NumericLookups)
{
    struct Case {
        const char* in;
        const char* out; // ToString of LookupNumeric(in, 45154)
    };
    const Case cases[] = {
        {"1.2.3.4", "1.2.3.4:45154"},
        {"1.2.3.4:8000", "1.2.3.4:8000"},
        {"[::1]:8000", "[::1]:8000"},
        {"::1", "[::1]:45154"},
        {"[fe80::1%1]:9", "[fe80::1%1]:9"},
        // A bad port text leaves the whole text, which is no address.
        {"1.2.3.4:0x10", "[::]:0"},
        {"1.2.3.4:65536", "[::]:0"},
        {"host.example", "[::]:0"}, // DNS is forbidden here
        {"", "[::]:0"},
        // Onion names map to their address without the resolver.
        {"5wyqrzbvrdsumnok.onion:80", "5wyqrzbvrdsumnok.onion:80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LookupNumeric(c.in, 45154).ToString(), c.out) << c.in;
    }

    CNetAddr addr;
    EXPECT_TRUE(LookupHost("[1.2.3.4]", addr, false));
    EXPECT_EQ(addr.ToString(), "1.2.3.4");
    EXPECT_FALSE(LookupHost("", addr, false));
    std::vector<CNetAddr> many;
    EXPECT_TRUE(LookupHost("5wyqrzbvrdsumnok.onion", many, 0, false));
    ASSERT_EQ(many.size(), 1u);
    EXPECT_TRUE(many[0].IsTor());
}

TEST(NetbaseTests, SubnetTexts)
{
    struct Case {
        const char* in;
        bool valid;
        const char* text; // ToString when valid
    };
    const Case cases[] = {
        {"1.2.3.0/24", true, "1.2.3.0/24"},
        {"1.2.3.4/24", true, "1.2.3.0/24"},
        {"1.2.3.4/255.255.255.0", true, "1.2.3.0/24"},
        {"1.2.3.4/255.0.255.0", true, "1.0.3.0/255.0.255.0"},
        {"1.2.3.4", true, "1.2.3.4/32"},
        {"1.2.3.4/32", true, "1.2.3.4/32"},
        {"1.2.3.4/0", true, "0.0.0.0/0"},
        {"1.2.3.4/33", false, ""},
        {"1.2.3.4/-1", false, ""},
        {"1::/64", true, "1::/64"},
        {"[1::]/64", true, "1::/64"},
        {"1::/129", false, ""},
        {"host.example/24", false, ""},
        {"1.2.3.4/x", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        CSubNet subnet;
        EXPECT_EQ(LookupSubNet(c.in, subnet), c.valid) << c.in;
        if (c.valid) {
            EXPECT_EQ(subnet.ToString(), c.text) << c.in;
        }
    }
    // The address part failing leaves the output alone.
    CSubNet kept(LookupNumeric("5.6.7.8"));
    EXPECT_FALSE(LookupSubNet("nohost/8", kept));
    EXPECT_EQ(kept.ToString(), "5.6.7.8/32");
}

TEST(NetbaseTests, ProxyTable)
{
    EXPECT_EQ(RunInChild([]() {
        proxyType p;
        if (GetProxy(NET_IPV4, p) || GetNameProxy(p) || HaveNameProxy()) return 1;
        if (SetProxy(NET_IPV4, proxyType())) return 2; // invalid: refused
        const proxyType tor(LookupNumeric("127.0.0.1", 9050), true);
        if (!SetProxy(NET_TOR, tor) || !GetProxy(NET_TOR, p)) return 3;
        if (!(p.proxy == tor.proxy) || !p.randomize_credentials) return 4;
        if (!IsProxy(LookupNumeric("127.0.0.1", 1234)) || IsProxy(LookupNumeric("127.0.0.2"))) return 5;
        if (GetProxy(NET_IPV4, p)) return 6;
        if (SetNameProxy(proxyType()) || !SetNameProxy(tor) || !HaveNameProxy()) return 7;
        return 0;
    }), 0);
}

TEST(NetbaseTests, SocketHelpers)
{
    SOCKET none = INVALID_SOCKET;
    EXPECT_FALSE(CloseSocket(none));
    EXPECT_EQ(NetworkErrorString(111), "Connection refused (111)");
    EXPECT_NE(NetworkErrorString(123456).find("(123456)"), std::string::npos);
    EXPECT_TRUE(SocketErrorIsWouldBlock(EINPROGRESS));
    EXPECT_TRUE(SocketErrorIsWouldBlock(EAGAIN));
    EXPECT_FALSE(SocketErrorIsWouldBlock(EINVAL));
    EXPECT_FALSE(SocketErrorIsWouldBlock(EINTR));

    SOCKET a, b;
    ASSERT_TRUE(MakeLoopbackPair(a, b));
    EXPECT_TRUE(SetSocketNonBlocking(a, false));
    EXPECT_TRUE(SetSocketNonBlocking(a, true));
    EXPECT_TRUE(CloseSocket(a));
    EXPECT_EQ(a, INVALID_SOCKET);
    // A failing switch closes the socket.
    SOCKET closed = b;
    EXPECT_TRUE(CloseSocket(b));
    EXPECT_FALSE(SetSocketNonBlocking(closed, true));
    EXPECT_EQ(closed, INVALID_SOCKET);
}

TEST(NetbaseTests, DirectConnections)
{
    ChildProcess echo;
    ASSERT_TRUE(echo.Start(PythonCommand("echo_stub.py")));
    const int port = PortFromStub(echo);
    ASSERT_GT(port, 0);

    SOCKET s = INVALID_SOCKET;
    bool proxyFailed = true;
    ASSERT_TRUE(ConnectSocket(LookupNumeric("127.0.0.1", port), s, 2000, &proxyFailed));
    EXPECT_FALSE(proxyFailed);
    EXPECT_TRUE(EchoRoundTrip(s, "vestralon"));
    CloseSocket(s);
    EXPECT_EQ(echo.ReadLine(), "received 9");
    EXPECT_EQ(echo.Wait(), 0);

    // Nobody listens there any more: refused after the wait for the connect.
    std::string log = CaptureLog([&]() {
        EXPECT_FALSE(ConnectSocket(LookupNumeric("127.0.0.1", port), s, 2000));
    });
    EXPECT_EQ(s, INVALID_SOCKET);
    EXPECT_NE(log.find(strprintf("connect() to 127.0.0.1:%d failed after poll(): Connection refused (111)", port)), std::string::npos) << log;

    // An onion destination needs a proxy.
    log = CaptureLog([&]() {
        EXPECT_FALSE(ConnectSocket(LookupNumeric("5wyqrzbvrdsumnok.onion", 80), s, 2000));
    });
    EXPECT_EQ(log, "Cannot connect to 5wyqrzbvrdsumnok.onion:80: unsupported network\n");

    // A name that does not resolve here, and no name proxy.
    CService resolved = LookupNumeric("1.2.3.4", 5);
    fNameLookup = false;
    EXPECT_FALSE(ConnectSocketByName(resolved, s, "host.invalid:80", 45154, 2000));
    fNameLookup = DEFAULT_NAME_LOOKUP;
    EXPECT_EQ(resolved.ToString(), "[::]:0");
}

TEST(NetbaseTests, ConnectTimeoutAgainstDroppedPackets)
{
    // In a namespace of its own, a firewall rule drops every packet to port
    // 9, so the connect gets no answer at all.
    const int rc = RunInNewNetworkNamespace([]() {
        if (std::system("nft add table inet vtdrop && "
                        "nft add chain inet vtdrop out '{ type filter hook output priority 0; }' && "
                        "nft add rule inet vtdrop out tcp dport 9 drop") != 0) {
            return 77;
        }
        SOCKET s = INVALID_SOCKET;
        const int64_t start = GetTimeMillis();
        std::string log = CaptureLog([&]() {
            if (ConnectSocket(LookupNumeric("127.0.0.1", 9), s, 700)) s = 0;
        });
        const int64_t elapsed = GetTimeMillis() - start;
        if (s != INVALID_SOCKET) return 1;
        if (elapsed < 650 || elapsed > 3000) {
            std::fprintf(stderr, "time-out took %lld ms\n", static_cast<long long>(elapsed));
            return 2;
        }
        if (log != "connection to 127.0.0.1:9 timeout\n") {
            std::fprintf(stderr, "log: %s\n", log.c_str());
            return 3;
        }
        return 0;
    });
    if (rc == 77) GTEST_SKIP() << "no private network namespace with nftables here (unshare or nft refused)";
    EXPECT_EQ(rc, 0);
}

// The exact bytes of the handshake, checked by a stub written from the RFCs.
TEST(NetbaseTests, Socks5AgainstStub)
{
    struct Case {
        const char* mode;
        bool randomCredentials;
        const char* dest;      // given to ConnectSocket
        bool ok;
        const char* greeting;  // as the stub prints it
        const char* auth;      // "" when none
        const char* request;   // "" when none reached
        const char* logPart;   // in the log
    };
    const Case cases[] = {
        {"ok", false, "5wyqrzbvrdsumnok.onion:8333", true, "050100", "", "5wyqrzbvrdsumnok.onion 8333", "SOCKS5 connected 5wyqrzbvrdsumnok.onion"},
        {"ok", true, "5wyqrzbvrdsumnok.onion:1", true, "05020002", "0 0", "5wyqrzbvrdsumnok.onion 1", "SOCKS5 sending proxy authentication"},
        {"ok", true, "5wyqrzbvrdsumnok.onion:65535", true, "05020002", "1 1", "5wyqrzbvrdsumnok.onion 65535", "SOCKS5 connected"},
        {"method02", false, "5wyqrzbvrdsumnok.onion:80", false, "050100", "", "", "ERROR: Proxy requested wrong authentication method 02"},
        {"refuse", false, "5wyqrzbvrdsumnok.onion:80", false, "050100", "", "5wyqrzbvrdsumnok.onion 80", "Socks5() connect to 5wyqrzbvrdsumnok.onion:80 failed: connection refused"},
    };
    EXPECT_EQ(RunInChild([&cases]() {
        int n = 0;
        for (const Case& c : cases) {
            ++n;
            ChildProcess stub;
            if (!stub.Start(PythonCommand("socks5_stub.py") + " --mode " + c.mode)) return 100 + n;
            const int port = PortFromStub(stub);
            if (!SetProxy(NET_TOR, proxyType(LookupNumeric("127.0.0.1", port), c.randomCredentials))) return 100 + n;
            SOCKET s = INVALID_SOCKET;
            bool proxyFailed = true;
            bool ok = false;
            const std::string log = CaptureLog([&]() {
                ok = ConnectSocket(LookupNumeric(c.dest), s, 2000, &proxyFailed);
            });
            if (ok && !EchoRoundTrip(s, "through the tunnel")) ok = false;
            CloseSocket(s);
            std::vector<std::string> lines;
            for (std::string l = stub.ReadLine(); !l.empty() && l != "done"; l = stub.ReadLine()) lines.push_back(l);
            std::vector<std::string> want{std::string("greeting ") + c.greeting};
            if (*c.auth) want.push_back(std::string("auth ") + c.auth);
            if (*c.request) want.push_back(std::string("request ") + c.request);
            if (ok != c.ok || proxyFailed || lines != want || log.find(c.logPart) == std::string::npos) {
                std::fprintf(stderr, "case %d: ok=%d proxyFailed=%d log=%s\n", n, ok, proxyFailed, log.c_str());
                for (const std::string& l : lines) std::fprintf(stderr, "  stub: %s\n", l.c_str());
                return n;
            }
        }
        // An address given as text goes to the proxy as a name as well.
        ChildProcess stub;
        if (!stub.Start(PythonCommand("socks5_stub.py"))) return 50;
        if (!SetProxy(NET_IPV6, proxyType(LookupNumeric("127.0.0.1", PortFromStub(stub))))) return 51;
        SOCKET s = INVALID_SOCKET;
        if (!ConnectSocket(LookupNumeric("[2001:4860::8888]:443"), s, 2000)) return 52;
        CloseSocket(s);
        if (stub.ReadLine() != "greeting 050100" || stub.ReadLine() != "request 2001:4860::8888 443") return 53;
        // A name the node cannot resolve goes to the name proxy as it is.
        ChildProcess stub2;
        if (!stub2.Start(PythonCommand("socks5_stub.py"))) return 60;
        if (!SetNameProxy(proxyType(LookupNumeric("127.0.0.1", PortFromStub(stub2))))) return 61;
        CService resolved = LookupNumeric("1.2.3.4", 5);
        if (!ConnectSocketByName(resolved, s, "seed.example:45156", 45154, 2000)) return 62;
        CloseSocket(s);
        if (resolved.ToString() != "[::]:0") return 63;
        if (stub2.ReadLine() != "greeting 050100" || stub2.ReadLine() != "request seed.example 45156") return 64;
        // A proxy that cannot be reached is reported as such.
        bool proxyFailed = false;
        if (!SetProxy(NET_TOR, proxyType(LookupNumeric("127.0.0.1", 1)))) return 70;
        if (ConnectSocket(LookupNumeric("5wyqrzbvrdsumnok.onion:80"), s, 2000, &proxyFailed) || !proxyFailed) return 71;
        return 0;
    }), 0);
}

// Onion names of both lengths, with a trailing dot and in capitals, reach
// the onion proxy as names (type 3) whichever proxies are set, also when DNS
// is allowed, or fail as an unsupported network without one; none of them
// is ever given to the resolver.
TEST(NetbaseTests, OnionNamesGoToTheOnionProxyByName)
{
    const std::string v2 = "5wyqrzbvrdsumnok", v3 = "wtdpa4n3qaea537z2dokf52j22wcygtnfkhan3blwxudkowmhux6ixad";
    const std::string V2 = "5WYQRZBVRDSUMNOK", V3 = "WTDPA4N3QAEA537Z2DOKF52J22WCYGTNFKHAN3BLWXUDKOWMHUX6IXAD";
    const struct {
        std::string dest;
        std::string request; // "<name> <port>" as the stub prints it
        bool resolved;       // the node itself maps it to an onion address
    } names[] = {
        {v2 + ".onion:8333", v2 + ".onion 8333", true},
        {v2 + ".onion.:8333", v2 + ".onion 8333", true},
        {V2 + ".onion.", v2 + ".onion 45154", true}, // the id in either case
        {V2 + ".ONION:1", V2 + ".ONION 1", false},
        {V2 + ".ONION.:1", V2 + ".ONION 1", false},
        {v3 + ".onion:8333", v3 + ".onion 8333", false},
        {v3 + ".onion.:8333", v3 + ".onion 8333", false},
        {v3 + ".onion", v3 + ".onion 45154", false},
        {V3 + ".Onion.:2", V3 + ".Onion 2", false},
    };
    enum Proxies { NONE, ONION, PROXY };
    for (const Proxies proxies : {NONE, ONION, PROXY}) {
        SCOPED_TRACE(proxies == NONE ? "no proxy" : proxies == ONION ? "-onion" : "-proxy");
        EXPECT_EQ(RunInChild([&]() {
            fNameLookup = true;
            ChildProcess stub;
            if (proxies != NONE) {
                if (!stub.Start(PythonCommand("socks5_stub.py") + " --mode refuse --count " +
                                std::to_string(std::size(names)))) {
                    return 1;
                }
                // As start-up sets them for -onion, and for -proxy.
                const proxyType p(LookupNumeric("127.0.0.1", PortFromStub(stub)));
                if (!SetProxy(NET_TOR, p)) return 2;
                if (proxies == PROXY && !(SetProxy(NET_IPV4, p) && SetProxy(NET_IPV6, p) && SetNameProxy(p))) return 3;
            }
            int n = 10;
            for (const auto& c : names) {
                ++n;
                CService addr = LookupNumeric("1.2.3.4", 5);
                ClearResolverCalls();
                std::string hostPart;
                int port = 0;
                SplitHostPort(c.dest, port, hostPart);
                CNetAddr host;
                const bool resolved = LookupHost(hostPart.c_str(), host, true);
                SOCKET s = INVALID_SOCKET;
                bool proxyFailed = true;
                const std::string log = CaptureLog([&]() {
                    if (ConnectSocketByName(addr, s, c.dest.c_str(), 45154, 2000, &proxyFailed)) s = 0;
                });
                const std::vector<ResolverCall> calls = ResolverCalls();
                std::string greeting, request;
                if (proxies != NONE) {
                    greeting = stub.ReadLine();
                    request = stub.ReadLine();
                }
                const bool failedRight = proxies == NONE
                    ? log.find(": unsupported network\n") != std::string::npos
                    : greeting == "greeting 050100" && request == "request " + c.request &&
                          log.find("failed: connection refused") != std::string::npos;
                if (s != INVALID_SOCKET || proxyFailed || !calls.empty() || resolved != c.resolved ||
                    addr.IsTor() != c.resolved || !failedRight) {
                    std::fprintf(stderr, "%s: %zu resolver calls (%s), resolved=%d, stub: %s / %s, log: %s\n",
                                 c.dest.c_str(), calls.size(), calls.empty() ? "" : calls[0].name.c_str(), resolved,
                                 greeting.c_str(), request.c_str(), log.c_str());
                    return n;
                }
            }
            return 0;
        }), 0);
    }
    // The record does see what does go to the resolver.
    ClearResolverCalls();
    CNetAddr addr;
    EXPECT_TRUE(LookupHost("127.0.0.1", addr, false));
    const std::vector<ResolverCall> calls = ResolverCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "127.0.0.1");
    EXPECT_TRUE(calls[0].numericOnly);
}

TEST(NetbaseTests, Socks5HostnameTooLong)
{
    EXPECT_EQ(RunInChild([]() {
        ChildProcess stub;
        if (!stub.Start(PythonCommand("socks5_stub.py"))) return 1;
        if (!SetNameProxy(proxyType(LookupNumeric("127.0.0.1", PortFromStub(stub))))) return 2;
        CService resolved;
        SOCKET s = INVALID_SOCKET;
        bool ok = true;
        const std::string log = CaptureLog([&]() {
            ok = ConnectSocketByName(resolved, s, (std::string(256, 'a') + ":80").c_str(), 1, 2000);
        });
        if (ok || s != INVALID_SOCKET) return 3;
        if (log.find("ERROR: Hostname too long\n") == std::string::npos) return 4;
        return 0;
    }), 0);
}

TEST(NetbaseTests, Socks5InterruptReturnsWithinASecond)
{
    EXPECT_EQ(RunInChild([]() {
        ChildProcess stub;
        if (!stub.Start(PythonCommand("socks5_stub.py") + " --mode silent")) return 1;
        if (!SetProxy(NET_TOR, proxyType(LookupNumeric("127.0.0.1", PortFromStub(stub))))) return 2;
        InterruptSocks5(false);
        std::thread interrupter([]() {
            MilliSleep(300);
            InterruptSocks5(true);
        });
        SOCKET s = INVALID_SOCKET;
        const int64_t start = GetTimeMillis();
        const bool ok = ConnectSocket(LookupNumeric("5wyqrzbvrdsumnok.onion:80"), s, 2000);
        const int64_t elapsed = GetTimeMillis() - start;
        interrupter.join();
        InterruptSocks5(false);
        if (ok || s != INVALID_SOCKET) return 3;
        if (elapsed < 250 || elapsed > 1500) {
            std::fprintf(stderr, "interrupt noticed after %lld ms\n", static_cast<long long>(elapsed));
            return 4;
        }
        return 0;
    }), 0);
}

// A real SOCKS server: Debian's dante on a free loopback port. With
// "username" it checks user names and passwords against a password file of
// its own, mounted over the system's in a private mount namespace, so
// nothing outside the test changes.
class DanteServer
{
public:
    // Starts danted accepting `method` ("none" or "username"); false with
    // the reason in `why` when it cannot run here.
    bool Start(const std::string& method, std::string& why)
    {
        ChildProcess portFinder;
        if (!portFinder.Start("exec /usr/bin/python3 -c \"import socket; s=socket.socket(); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])\"")) return false;
        port = std::atoi(portFinder.ReadLine().c_str());
        const std::string d = dir.Path();
        {
            std::ofstream conf(d + "/danted.conf");
            conf << "logoutput: " << d << "/danted.log\n"
                 << "internal: 127.0.0.1 port = " << port << "\n"
                 << "external: 127.0.0.1\n"
                 << "socksmethod: " << method << "\n"
                 << "clientmethod: none\n"
                 << "user.privileged: root\n"
                 << "user.unprivileged: nobody\n"
                 << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                 << "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 command: connect }\n";
        }
        // Users "0" to "9" with their name as password: the random
        // credentials of the node are its connection counter in decimal.
        if (std::system(("cp /etc/passwd " + d + "/passwd && cp /etc/shadow " + d + "/shadow && "
                         "for i in 0 1 2 3 4 5 6 7 8 9; do "
                         "echo \"$i:x:$((4300+i)):65534::/nonexistent:/usr/sbin/nologin\" >> " + d + "/passwd && "
                         "echo \"$i:$(openssl passwd -6 $i):19000:0:99999:7:::\" >> " + d + "/shadow; done").c_str()) != 0) {
            why = "cannot write the proxy's password files";
            return false;
        }
        if (!process.Start("exec unshare -m --propagation private sh -c 'mount --bind " + d + "/passwd /etc/passwd && mount --bind " + d +
                           "/shadow /etc/shadow && exec /usr/sbin/danted -f " + d + "/danted.conf' 2>&1")) {
            return false;
        }
        for (int i = 0; i < 50; i++) {
            SOCKET probe = INVALID_SOCKET;
            bool up = false;
            CaptureLog([&]() { up = ConnectSocket(Address(), probe, 500); });
            CloseSocket(probe);
            if (up) return true;
            MilliSleep(100);
        }
        why = "danted did not start on 127.0.0.1:" + std::to_string(port) + " (it needs root for its password checks)";
        return false;
    }

    CService Address() const { return LookupNumeric("127.0.0.1", port); }

private:
    TempDir dir;
    ChildProcess process;
    int port = 0;
};

TEST(NetbaseTests, Socks5AgainstDante)
{
    // danted lies in /usr/sbin, which an ordinary user's PATH may not name.
    for (const char* tool : {"/usr/sbin/danted", "unshare", "openssl"}) {
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << tool << " is not installed" << (tool[0] == '/' ? " (Debian's dante-server)" : "");
    }
    if (getuid() != 0) GTEST_SKIP() << "danted needs root here: its password checks read /etc/shadow in a mount namespace";
    ChildProcess echo;
    ASSERT_TRUE(echo.Start(PythonCommand("echo_stub.py") + " --count 2"));
    const int echoPort = PortFromStub(echo);
    ASSERT_GT(echoPort, 0);

    // Without credentials, then with the counter as user name and password
    // (offered together with "no authentication", which this dante refuses);
    // both reach the echo server through the proxy.
    // Both run at once, so neither can take over a port the other just left.
    DanteServer open, checking;
    std::string why;
    if (!open.Start("none", why) || !checking.Start("username", why)) GTEST_SKIP() << why;
    for (const bool randomize : {false, true}) {
        const CService proxyAddr = randomize ? checking.Address() : open.Address();
        EXPECT_EQ(RunInChild([&]() {
            // The echo server is on loopback, which counts as unroutable;
            // start-up never sets a proxy for that, a test may.
            if (!SetProxy(NET_UNROUTABLE, proxyType(proxyAddr, randomize))) return 1;
            SOCKET s = INVALID_SOCKET;
            bool proxyFailed = true;
            std::string log = CaptureLog([&]() {
                if (!ConnectSocket(LookupNumeric("127.0.0.1", echoPort), s, 2000, &proxyFailed)) s = INVALID_SOCKET;
            });
            if (s == INVALID_SOCKET || proxyFailed) {
                std::fprintf(stderr, "randomize=%d: %s\n", randomize, log.c_str());
                return 2;
            }
            if (randomize != (log.find("SOCKS5 sending proxy authentication") != std::string::npos)) {
                std::fprintf(stderr, "randomize=%d: %s\n", randomize, log.c_str());
                return 3;
            }
            const bool echoed = EchoRoundTrip(s, randomize ? "with credentials" : "without");
            CloseSocket(s);
            return echoed ? 0 : 4;
        }), 0) << "randomize=" << randomize;
    }
    EXPECT_EQ(echo.ReadLine(), "received 7");
    EXPECT_EQ(echo.ReadLine(), "received 16");
}
