// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Outbound selection through the dial observer (nothing but loopback is ever
// dialled), one-shots, and two test nodes connecting with -connect.

#include <net/net.h>

#include <common/chainparams.h>
#include <net/netbase.h>
#include <test/helpers/connmanfixture.h>
#include <test/helpers/inittestpath.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/netutil.h>
#include <test/helpers/tempdir.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <sys/stat.h>


namespace {

struct Dial {
    CAddress addr;
    std::string dest;
    bool feeler;
    bool oneshot;
};

// Records every destination and dials none.
struct DialLog {
    std::mutex m;
    std::vector<Dial> dials;
    void Attach(CConnman& connman)
    {
        connman.dialObserver = [this](const CAddress& a, const std::string& d, bool f, bool o) {
            std::lock_guard<std::mutex> lock(m);
            dials.push_back({a, d, f, o});
            return false;
        };
    }
};

CService S(const std::string& text, int port)
{
    return LookupNumeric(text.c_str(), port);
}

CAddress A(const std::string& text, int port)
{
    CAddress a(S(text, port), NODE_NETWORK);
    a.nTime = GetAdjustedTime() - 3600;
    return a;
}

class Outbound : public ::testing::Test
{
protected:
    void SetUp() override { SelectParams("main"); }
    // Made before and let go after the managers the cases start, whose
    // threads read the log switches.
    ScopedConsoleLog consoleLog;
};

} // namespace

TEST_F(Outbound, TryCountsDecideWhatQualifies)
{
    StartedConnman node;
    CConnman& c = *node.connman;
    const int port = Params().GetDefaultPort();
    const std::set<std::vector<unsigned char>> none;

    struct Case {
        const char* what;
        int port;
        bool triedRecently;
        ServiceFlags services;
        int minTries; // a valid result needs at least this many tries (0: none valid)
    } cases[] = {
        {"default port", port, false, NODE_NETWORK, 1},
        {"other port waits for 50 tries", port + 1, false, NODE_NETWORK, 50},
        {"tried within 10 minutes waits for 30 tries", port, true, NODE_NETWORK, 30},
        {"not a full node never qualifies", port, false, NODE_BLOOM, 0},
    };
    for (const Case& k : cases) {
        c.GetAddrMan().Clear();
        for (int i = 0; i < 20; i++) {
            CAddress a = A(strprintf("%d.%d.1.1", 20 + i, i), k.port);
            a.nServices = k.services;
            c.GetAddrMan().Add(a, S("50.1.1.1", 0));
            if (k.triedRecently) c.GetAddrMan().Attempt(a, false, GetAdjustedTime());
        }
        int nTries = 0;
        const CAddress got = c.SelectAddressToConnect(false, none, 0, 0, &nTries);
        if (k.minTries == 0) {
            EXPECT_FALSE(got.IsValid()) << k.what;
            EXPECT_EQ(nTries, 101) << k.what;
        } else {
            EXPECT_TRUE(got.IsValid()) << k.what;
            EXPECT_GE(nTries, k.minTries) << k.what;
            EXPECT_EQ(got.nServices, NODE_NETWORK) << k.what;
        }
    }

    // A connected outbound group stops the loop at once.
    c.GetAddrMan().Clear();
    c.GetAddrMan().Add(A("60.1.1.1", port), S("50.1.1.1", 0));
    std::set<std::vector<unsigned char>> connected{S("60.1.2.2", port).GetGroup()};
    int nTries = -1;
    EXPECT_FALSE(c.SelectAddressToConnect(false, connected, 1, 0, &nTries).IsValid());
    EXPECT_EQ(nTries, 0);

    // Feelers choose among new addresses only.
    c.GetAddrMan().Good(S("60.1.1.1", port));
    EXPECT_FALSE(c.SelectAddressToConnect(true, none, 8, 0).IsValid());
    EXPECT_TRUE(c.SelectAddressToConnect(false, none, 0, 0).IsValid());
}

TEST_F(Outbound, PassDialsThroughTheGateAndFallsBackToFixedSeeds)
{
    StartedConnman node;
    CConnman& c = *node.connman;
    DialLog log;
    log.Attach(c);
    int64_t nNextFeeler = std::numeric_limits<int64_t>::max();

    // Within the first minute an empty manager gets no seeds.
    c.OpenConnectionsPass(GetTime(), nNextFeeler);
    EXPECT_EQ(c.GetAddressCount(), 0u);
    EXPECT_TRUE(log.dials.empty());

    // After it the fixed seeds are offered once, with their log line, and
    // never again in this process even with the manager still empty. (The
    // deployed seed list holds documentation-range addresses, which the
    // manager refuses as unroutable, so none is kept here.)
    const std::string first = CaptureLog([&] { c.OpenConnectionsPass(GetTime() - 61, nNextFeeler); });
    EXPECT_NE(first.find("Adding fixed seed nodes as DNS doesn't seem to be available.\n"), std::string::npos) << first;
    size_t routable = 0;
    for (const SeedSpec6& seed : Params().FixedSeeds()) {
        struct in6_addr ip;
        memcpy(&ip, seed.addr, sizeof(ip));
        if (CNetAddr(ip).IsRoutable()) routable++;
    }
    EXPECT_EQ(c.GetAddressCount(), routable);
    const std::string second = CaptureLog([&] { c.OpenConnectionsPass(GetTime() - 61, nNextFeeler); });
    EXPECT_EQ(second.find("Adding fixed seed nodes"), std::string::npos);

    // With addresses, a pass dials one of them through the gate.
    log.dials.clear();
    c.GetAddrMan().Add(A("73.1.1.1", Params().GetDefaultPort()), S("50.1.1.1", 0));
    c.OpenConnectionsPass(GetTime(), nNextFeeler);
    ASSERT_EQ(log.dials.size(), 1u);
    EXPECT_EQ(static_cast<CService>(log.dials[0].addr), S("73.1.1.1", Params().GetDefaultPort()));
    EXPECT_FALSE(log.dials[0].feeler);
    EXPECT_EQ(log.dials[0].dest, "");

    // Banned addresses never reach the dialler.
    log.dials.clear();
    const CAddress banned = A("70.1.1.1", Params().GetDefaultPort());
    c.Ban(banned, BanReasonNodeMisbehaving);
    EXPECT_FALSE(c.OpenNetworkConnection(banned, false));
    EXPECT_TRUE(log.dials.empty());
    EXPECT_FALSE(c.OpenNetworkConnection(A("71.1.1.1", 1), false));
    EXPECT_EQ(log.dials.size(), 1u);

    // Switched off: nothing at all.
    c.SetNetworkActive(false);
    EXPECT_FALSE(c.OpenNetworkConnection(A("72.1.1.1", 1), false));
    EXPECT_EQ(log.dials.size(), 1u);
    c.SetNetworkActive(true);
}

TEST_F(Outbound, FeelersOnlyWhenSlotsAreFullAndTheTimerRanOut)
{
    StartedConnman node;
    CConnman& c = *node.connman;
    DialLog log;
    log.Attach(c);
    const int port = Params().GetDefaultPort();

    // Eight regular outbound peers of distinct groups, without sockets.
    for (int i = 0; i < MAX_OUTBOUND_CONNECTIONS; i++) {
        const CAddress a = A(strprintf("%d.1.1.1", 80 + i), port);
        c.AddNode(new CNode(c.GetNewNodeId(), NODE_NETWORK, 0, INVALID_SOCKET, a, c.CalculateKeyedNetGroup(a), 0, "",
                            false));
    }
    // One tried and one new candidate.
    c.GetAddrMan().Add(A("90.1.1.1", port), S("50.1.1.1", 0));
    c.GetAddrMan().Good(S("90.1.1.1", port));
    c.GetAddrMan().Add(A("91.1.1.1", port), S("50.1.1.1", 0));

    // Timer not run out: nothing.
    int64_t nNextFeeler = GetTimeMicros() + 60 * 1000000LL;
    const int64_t before = nNextFeeler;
    c.OpenConnectionsPass(GetTime(), nNextFeeler);
    EXPECT_TRUE(log.dials.empty());
    EXPECT_EQ(nNextFeeler, before);

    // Run out: one feeler, to the new-table address, and the timer moves on.
    for (int i = 0; i < 2; i++) {
        nNextFeeler = 0;
        c.OpenConnectionsPass(GetTime(), nNextFeeler);
        EXPECT_GT(nNextFeeler, GetTimeMicros() - 1000000);
    }
    ASSERT_EQ(log.dials.size(), 2u);
    for (const Dial& d : log.dials) {
        EXPECT_TRUE(d.feeler);
        EXPECT_EQ(static_cast<CService>(d.addr), S("91.1.1.1", port));
    }
}

TEST_F(Outbound, OneShotsRequeueOnlyWhenRefused)
{
    StartedConnman node;
    CConnman& c = *node.connman;
    DialLog log;
    log.Attach(c);
    c.AddOneShot("seed.invalid:1");
    c.ProcessOneShot();
    c.ProcessOneShot();
    ASSERT_EQ(log.dials.size(), 2u); // refused by the observer, so queued again
    EXPECT_EQ(log.dials[1].dest, "seed.invalid:1");
    EXPECT_TRUE(log.dials[1].oneshot);
}

TEST_F(Outbound, PoissonNextSendHasTheMean)
{
    const int64_t now = 1000000;
    double sum = 0;
    for (int i = 0; i < 20000; i++) {
        const int64_t next = PoissonNextSend(now, 120);
        ASSERT_GE(next, now);
        sum += next - now;
    }
    EXPECT_NEAR(sum / 20000 / 1e6, 120.0, 5.0);
}

// Two nodes (the start-up harness): B connects to A with -connect and both
// finish the handshake; a node given its own address connects to itself
// and notices.
TEST(OutboundNodes, ConnectOverLoopbackAndSelfConnection)
{
    if (InittestPath().empty()) GTEST_SKIP() << "the start-up harness is not available (run through ctest)";
    TempDir tmp;
    auto Cmd = [&](const std::string& name, int port, const std::string& args) {
        const std::string datadir = tmp.Path() + "/" + name;
        EXPECT_EQ(mkdir(datadir.c_str(), 0700), 0);
        return HarnessNodeCommand(datadir, port, "-debug=net " + args);
    };
    const int portA = FreeLoopbackPort();
    const int portB = FreeLoopbackPort();
    ChildProcess a;
    ASSERT_TRUE(a.Start(Cmd("a", portA, "")));
    ASSERT_TRUE(WaitForOutput(a, "READY "));

    ChildProcess b;
    ASSERT_TRUE(b.Start(Cmd("b", portB, strprintf("-connect=127.0.0.1:%d", portA))));
    EXPECT_TRUE(WaitForOutput(b, "receive version message"));
    EXPECT_TRUE(WaitForOutput(a, "receive version message"));
    b.Kill();
    a.Kill();

    const int portC = FreeLoopbackPort();
    ChildProcess self;
    ASSERT_TRUE(self.Start(Cmd("self", portC, strprintf("-connect=127.0.0.1:%d", portC))));
    EXPECT_TRUE(WaitForOutput(self, "connected to self at 127.0.0.1"));
    self.Kill();
}
