// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Our own addresses and their scores, listening sockets, and the platform
// calls behind them (accept4 flags, poll over descriptors above 1024).

#include <net/net.h>

#include <common/chainparams.h>
#include <compat/listen.h>
#include <net/netbase.h>
#include <test/helpers/logcapture.h>
#include <util/args.h>
#include <util/files.h>

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class LocalAddresses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SelectParams("regtest");
        Clear();
    }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        {
            LOCK(cs_mapLocalHost);
            mapLocalHost.clear();
        }
        for (int n = 0; n < NET_MAX; ++n) SetLimited(static_cast<Network>(n), false);
        fDiscover = true;
        fListen = true;
    }
};

CService S(const char* text, int port = 45156)
{
    return LookupNumeric(text, port);
}

} // namespace

TEST_F(LocalAddresses, AddLocalScores)
{
    // Each row runs on an empty table after the steps before it in the row.
    struct Step {
        const char* addr;
        int port;
        int score;
        bool discover;
        bool result;
        int scoreAfter; // of addr
        int portAfter;
    };
    const std::vector<std::vector<Step>> rows = {
        {{"8.8.8.8", 1, LOCAL_IF, true, true, LOCAL_IF, 1}},
        // Present with a lower score: the new score plus one, and its port.
        {{"8.8.8.8", 1, LOCAL_IF, true, true, LOCAL_IF, 1}, {"8.8.8.8", 2, LOCAL_BIND, true, true, LOCAL_BIND + 1, 2}},
        // Present with a higher score: unchanged, still true.
        {{"8.8.8.8", 1, LOCAL_MANUAL, true, true, LOCAL_MANUAL, 1}, {"8.8.8.8", 2, LOCAL_IF, true, true, LOCAL_MANUAL, 1}},
        {{"8.8.8.8", 1, LOCAL_UPNP, false, false, 0, 0}},
        {{"8.8.8.8", 1, LOCAL_MANUAL, false, true, LOCAL_MANUAL, 1}},
        {{"192.168.1.5", 1, LOCAL_MANUAL, true, false, 0, 0}},
        {{"127.0.0.1", 1, LOCAL_MANUAL, true, false, 0, 0}},
    };
    for (size_t r = 0; r < rows.size(); ++r) {
        Clear();
        for (const Step& s : rows[r]) {
            fDiscover = s.discover;
            EXPECT_EQ(AddLocal(S(s.addr, s.port), s.score), s.result) << "row " << r;
            EXPECT_EQ(GetnScore(S(s.addr)), s.scoreAfter) << "row " << r;
            LOCK(cs_mapLocalHost);
            auto it = mapLocalHost.find(S(s.addr));
            EXPECT_EQ(it == mapLocalHost.end() ? 0 : it->second.nPort, s.portAfter) << "row " << r;
        }
    }
}

TEST_F(LocalAddresses, LimitedNetworks)
{
    SetLimited(NET_IPV4, true);
    EXPECT_TRUE(IsLimited(NET_IPV4));
    EXPECT_FALSE(IsReachable(S("8.8.8.8")));
    EXPECT_FALSE(AddLocal(S("8.8.8.8"), LOCAL_MANUAL));
    SetLimited(NET_IPV4, false);
    EXPECT_TRUE(AddLocal(S("8.8.8.8"), LOCAL_MANUAL));
    SetLimited(NET_UNROUTABLE, true);
    EXPECT_FALSE(IsLimited(NET_UNROUTABLE));
}

TEST_F(LocalAddresses, BestForPeer)
{
    ASSERT_TRUE(AddLocal(S("8.8.8.8", 1), LOCAL_IF));
    ASSERT_TRUE(AddLocal(S("9.9.9.9", 2), LOCAL_BIND));
    CService best;
    const CNetAddr peer = S("1.1.1.1");
    // Equal reachability: the higher score.
    ASSERT_TRUE(GetLocal(best, &peer));
    EXPECT_EQ(best.ToString(), "9.9.9.9:2");
    // Equal scores: the earlier address.
    ASSERT_TRUE(AddLocal(S("8.8.8.8", 1), LOCAL_BIND)); // 2 + 1 = 3
    ASSERT_TRUE(SeenLocal(S("9.9.9.9")));               // 2 + 1 = 3
    ASSERT_TRUE(GetLocal(best, &peer));
    EXPECT_EQ(best.ToString(), "8.8.8.8:1");
    EXPECT_FALSE(SeenLocal(S("7.7.7.7")));
    EXPECT_TRUE(IsLocal(S("9.9.9.9", 999)));
    EXPECT_TRUE(RemoveLocal(S("9.9.9.9", 999)));
    EXPECT_FALSE(IsLocal(S("9.9.9.9")));

    // Not listening: no address, whatever the table holds.
    fListen = false;
    EXPECT_FALSE(GetLocal(best, &peer));
    const CAddress unspecified = GetLocalAddress(&peer, NODE_NETWORK);
    EXPECT_EQ(unspecified.ToString(), "[::]:45156");
    EXPECT_EQ(unspecified.nServices, NODE_NETWORK);
    fListen = true;
    EXPECT_EQ(GetLocalAddress(&peer, NODE_NETWORK).ToString(), "8.8.8.8:1");
}

TEST_F(LocalAddresses, AddrLocalSetOnce)
{
    CNode node(1, NODE_NONE, 0, INVALID_SOCKET, CAddress(S("8.8.4.4"), NODE_NONE), 0, 0, "", true);
    node.SetAddrLocal(S("8.8.8.8", 1));
    const std::string log = CaptureLog([&] { node.SetAddrLocal(S("9.9.9.9", 2)); });
    EXPECT_EQ(node.GetAddrLocal().ToString(), "8.8.8.8:1");
    EXPECT_NE(log.find("Addr local already set for node: 1. Refusing to change from 8.8.8.8:1 to 9.9.9.9:2"),
              std::string::npos)
        << log;
    // Our address as the peer reports it is good only when it is routable.
    EXPECT_TRUE(IsPeerAddrLocalGood(&node));
    fDiscover = false;
    EXPECT_FALSE(IsPeerAddrLocalGood(&node));

    node.MaybeSetAddrName("other");
    EXPECT_EQ(node.GetAddrName(), "8.8.4.4:45156");
}

TEST_F(LocalAddresses, BindListenPort)
{
    // Port 0: the system picks a free one.
    CConnman connman(1, 2);
    std::string strError;
    ASSERT_TRUE(connman.BindListenPort(S("127.0.0.1", 0), strError, false)) << strError;
    EXPECT_EQ(strError, "");
    // Loopback is not routable: it never becomes one of our addresses.
    EXPECT_FALSE(IsLocal(S("127.0.0.1")));

    // A port another socket listens on gives the text that names the
    // product.
    SocketAddress held;
    CService holder = S("127.0.0.1", 0);
    ASSERT_TRUE(holder.GetSockAddr(held.get(), &held.length));
    SOCKET s = CreateStreamSocket(held);
    ASSERT_TRUE(SocketBind(s, held));
    ASSERT_TRUE(SocketListen(s));
    SocketAddress bound;
    ASSERT_EQ(getsockname(s, bound.get(), &bound.length), 0);
    CService busy;
    ASSERT_TRUE(busy.SetSockAddr(bound.get()));
    const std::string log = CaptureLog([&] { EXPECT_FALSE(connman.BindListenPort(busy, strError, false)); });
    EXPECT_EQ(strError, "Unable to bind to " + busy.ToString() +
                            " on this computer. Vestralon Core is probably already running.");
    EXPECT_NE(log.find(strError), std::string::npos);
    SocketClose(s);
}

// What the socket handler relies on: accepted sockets are non-blocking and
// close-on-exec even though Linux does not pass those on from the
// listening socket; poll watches descriptors beyond an fd_set.
TEST(ListenPlatform, AcceptFlagsAndHighDescriptors)
{
    // The descriptors go up to 1600; an ordinary user's soft limit is often
    // 1024. Raise it as far as the hard limit allows, for this case only.
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    const int want = 1700;
    if (RaiseFileDescriptorLimit(want) < want) {
        GTEST_SKIP() << "needs " << want << " descriptors; the hard limit is " << before.rlim_max;
    }
    struct RestoreLimit {
        struct rlimit lim;
        ~RestoreLimit() { setrlimit(RLIMIT_NOFILE, &lim); }
    } restore{before};

    SocketAddress addr;
    CService any = LookupNumeric("127.0.0.1", 0);
    ASSERT_TRUE(any.GetSockAddr(addr.get(), &addr.length));
    SOCKET listener = CreateStreamSocket(addr);
    ASSERT_TRUE(SocketSetReuseAddress(listener));
    ASSERT_TRUE(SocketBind(listener, addr));
    ASSERT_TRUE(SocketListen(listener));
    SocketAddress bound;
    ASSERT_EQ(getsockname(listener, bound.get(), &bound.length), 0);

    ASSERT_TRUE(SocketSetNonBlocking(listener, true));
    SocketAddress none;
    EXPECT_EQ(SocketAccept(listener, none), INVALID_SOCKET);
    EXPECT_TRUE(SocketErrorIsWouldBlock(GetSocketError()));

    // Descriptors above 1024 on both ends.
    const int lowListener = listener;
    listener = fcntl(lowListener, F_DUPFD_CLOEXEC, 1500);
    ASSERT_GT(listener, 1024) << "the descriptor limit is too low for this test";
    close(lowListener);

    SOCKET client = CreateStreamSocket(bound);
    ASSERT_EQ(SocketConnect(client, bound), 0);

    std::vector<SocketPollEntry> entries(1);
    entries[0].s = listener;
    entries[0].wantRead = true;
    ASSERT_EQ(SocketPollMany(entries, 2000), 1);
    EXPECT_TRUE(entries[0].readable);

    SocketAddress peer;
    SOCKET accepted = SocketAccept(listener, peer);
    ASSERT_NE(accepted, INVALID_SOCKET);
    EXPECT_TRUE(fcntl(accepted, F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(fcntl(accepted, F_GETFD) & FD_CLOEXEC);
    CService from;
    ASSERT_TRUE(from.SetSockAddr(peer.get()));
    EXPECT_EQ(from.ToStringIP(), "127.0.0.1");

    const int high = fcntl(accepted, F_DUPFD_CLOEXEC, 1600);
    ASSERT_GT(high, 1024);
    entries[0] = SocketPollEntry();
    entries[0].s = high;
    entries[0].wantRead = true;
    EXPECT_EQ(SocketPollMany(entries, 0), 0);
    ASSERT_EQ(SocketSend(client, "x", 1), 1);
    ASSERT_EQ(SocketPollMany(entries, 2000), 1);
    EXPECT_TRUE(entries[0].readable);

    // An orderly close wakes the reader, which then gets 0 bytes.
    SocketClose(client);
    char buf[4];
    EXPECT_EQ(SocketRecv(high, buf, sizeof(buf)), 1);
    ASSERT_EQ(SocketPollMany(entries, 2000), 1);
    EXPECT_TRUE(entries[0].readable);
    EXPECT_EQ(SocketRecv(high, buf, sizeof(buf)), 0);

    SocketClose(high);
    SocketClose(accepted);
    SocketClose(listener);
}

TEST(ListenPlatform, InterfacesAndHostName)
{
    std::string name;
    ASSERT_TRUE(GetLocalHostName(name));
    EXPECT_FALSE(name.empty());
    std::vector<InterfaceAddress> interfaces;
    ASSERT_TRUE(GetInterfaceAddresses(interfaces));
    // Loopback interfaces are left out.
    for (const InterfaceAddress& ifa : interfaces) {
        EXPECT_NE(ifa.name, "lo");
    }
}

// A signal from another thread ends a wait at once (the long time-out only
// bounds a broken wake-up), and Drain takes every pending signal.
TEST(ListenPlatform, PollWakeUp)
{
    SocketPollWakeUp wake;
    ASSERT_NE(wake.ReadEnd(), INVALID_SOCKET);
    std::vector<SocketPollEntry> entries(1);
    entries[0].s = wake.ReadEnd();
    entries[0].wantRead = true;
    EXPECT_EQ(SocketPollMany(entries, 0), 0);

    std::thread signaller([&wake] { wake.Signal(); });
    ASSERT_EQ(SocketPollMany(entries, 30000), 1);
    EXPECT_TRUE(entries[0].readable);
    signaller.join();

    wake.Drain();
    EXPECT_EQ(SocketPollMany(entries, 0), 0);
    EXPECT_FALSE(entries[0].readable);

    // More signals than one read takes; a full pipe still counts as a signal.
    for (int i = 0; i < 100000; i++) wake.Signal();
    ASSERT_EQ(SocketPollMany(entries, 0), 1);
    wake.Drain();
    EXPECT_EQ(SocketPollMany(entries, 0), 0);
}
