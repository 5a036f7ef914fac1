// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The ban list and the upload target; bans of a peer from a non-loopback
// address inside a private network namespace with a veth pair.

#include <net/net.h>

#include <common/chainparams.h>
#include <net/addrdb.h>
#include <net/net_processing.h>
#include <net/netbase.h>
#include <node/validation.h>
#include <test/helpers/connmanfixture.h>
#include <test/helpers/netutil.h>
#include <util/args.h>

#include <gtest/gtest.h>

#include <limits>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

CSubNet Net(const char* text)
{
    CSubNet s;
    LookupSubNet(text, s);
    return s;
}

CNetAddr IP(const char* text)
{
    return LookupNumeric(text, 0);
}

size_t BanFileCount()
{
    banmap_t m;
    if (!CBanDB().Read(m)) return size_t(-1);
    return m.size();
}

class Bans : public ::testing::Test
{
protected:
    void SetUp() override { SelectParams("regtest"); }
    void TearDown() override { SetMockTime(0); }
};

} // namespace

TEST_F(Bans, BanRules)
{
    StartedConnman node;
    CConnman& c = *node.connman;
    SetMockTime(1000000);

    // 0 with the absolute flag bans for -bantime from now.
    c.Ban(IP("1.2.3.4"), BanReasonNodeMisbehaving, 0, true);
    banmap_t m;
    c.GetBanned(m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m.begin()->second.nBanUntil, 1000000 + int64_t(DEFAULT_MISBEHAVING_BANTIME));
    EXPECT_EQ(m.begin()->second.banReason, BanReasonNodeMisbehaving);
    EXPECT_TRUE(c.IsBanned(IP("1.2.3.4")));
    EXPECT_FALSE(c.IsBanned(IP("1.2.3.5")));

    // A shorter ban changes nothing.
    c.Ban(IP("1.2.3.4"), BanReasonManuallyAdded, 10);
    c.GetBanned(m);
    EXPECT_EQ(m.begin()->second.banReason, BanReasonNodeMisbehaving);

    // A huge offset saturates instead of wrapping into the past.
    c.Ban(Net("5.0.0.0/8"), BanReasonManuallyAdded, std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(c.IsBanned(IP("5.9.9.9")));
    EXPECT_TRUE(c.IsBanned(Net("5.0.0.0/8")));
    c.GetBanned(m);
    EXPECT_EQ(m[Net("5.0.0.0/8")].nBanUntil, std::numeric_limits<int64_t>::max());

    // Unban of one address leaves the wider subnet.
    c.Ban(IP("5.1.1.1"), BanReasonManuallyAdded, 100);
    EXPECT_TRUE(c.Unban(IP("5.1.1.1")));
    EXPECT_FALSE(c.Unban(IP("5.1.1.1")));
    EXPECT_TRUE(c.IsBanned(IP("5.1.1.1")));

    // A past absolute time: stored (until the next sweep) but refusing
    // nobody; the manual ban's immediate write sweeps it away.
    c.Ban(IP("6.6.6.6"), BanReasonManuallyAdded, 999000, true);
    EXPECT_FALSE(c.IsBanned(IP("6.6.6.6")));
    c.GetBanned(m);
    EXPECT_EQ(m.count(CSubNet(IP("6.6.6.6"))), 0u);

    // Expiry: at its end a ban no longer refuses, and is swept a second later.
    SetMockTime(1000000 + DEFAULT_MISBEHAVING_BANTIME);
    EXPECT_FALSE(c.IsBanned(IP("1.2.3.4")));
    c.SweepBanned();
    c.GetBanned(m);
    EXPECT_EQ(m.count(CSubNet(IP("1.2.3.4"))), 1u);
    SetMockTime(1000000 + DEFAULT_MISBEHAVING_BANTIME + 1);
    c.SweepBanned();
    c.GetBanned(m);
    EXPECT_EQ(m.count(CSubNet(IP("1.2.3.4"))), 0u);

    c.ClearBanned();
    EXPECT_EQ(BanFileCount(), 0u);
}

TEST_F(Bans, FileWrittenAtOnceOnlyForManualChanges)
{
    StartedConnman node;
    CConnman& c = *node.connman;
    EXPECT_EQ(BanFileCount(), 0u);
    c.Ban(IP("1.2.3.4"), BanReasonNodeMisbehaving);
    EXPECT_EQ(BanFileCount(), 0u);
    EXPECT_TRUE(c.BannedSetIsDirty());
    c.Ban(IP("1.2.3.5"), BanReasonManuallyAdded);
    EXPECT_EQ(BanFileCount(), 2u);
    EXPECT_FALSE(c.BannedSetIsDirty());
    c.Ban(IP("1.2.3.6"), BanReasonNodeMisbehaving);
    c.DumpData();
    EXPECT_EQ(BanFileCount(), 3u);

    // Read back at the next start.
    node.connman->Interrupt();
    node.connman->Stop();
    CConnman again(1, 2);
    CConnman::Options options;
    options.nMaxConnections = 10;
    std::string error;
    again.Start(node.scheduler, error, options);
    EXPECT_TRUE(again.IsBanned(IP("1.2.3.6")));
    again.Interrupt();
    again.Stop();
}

TEST_F(Bans, UploadTarget)
{
    StartedConnman node;
    CConnman& c = *node.connman;
    SetMockTime(2000000);
    EXPECT_FALSE(c.OutboundTargetReached(true));
    EXPECT_EQ(c.GetOutboundTargetBytesLeft(), 0u);
    EXPECT_EQ(c.GetMaxOutboundTimeLeftInCycle(), 0u);

    c.SetMaxOutboundTarget(5000000);
    // Before the first byte the whole timeframe is left; the historical
    // check is reached at once (144 x 4,000,000 exceeds the limit).
    EXPECT_EQ(c.GetMaxOutboundTimeLeftInCycle(), MAX_UPLOAD_TIMEFRAME);
    EXPECT_TRUE(c.OutboundTargetReached(true));
    EXPECT_FALSE(c.OutboundTargetReached(false));

    c.RecordBytesSent(4000000);
    EXPECT_EQ(c.GetOutboundTargetBytesLeft(), 1000000u);
    EXPECT_EQ(c.GetMaxOutboundTimeLeftInCycle(), MAX_UPLOAD_TIMEFRAME);
    c.RecordBytesSent(1000000);
    EXPECT_TRUE(c.OutboundTargetReached(false));
    EXPECT_EQ(c.GetOutboundTargetBytesLeft(), 0u);

    // A new cycle after the timeframe.
    SetMockTime(2000000 + MAX_UPLOAD_TIMEFRAME + 1);
    EXPECT_EQ(c.GetMaxOutboundTimeLeftInCycle(), 0u);
    c.RecordBytesSent(10);
    EXPECT_EQ(c.GetOutboundTargetBytesLeft(), 5000000u - 10);
    EXPECT_FALSE(c.OutboundTargetReached(false));
}

// Connects from `from` to `to` with a blocking socket; -1 on failure.
static int ConnectFrom(const char* from, const char* to, int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from, &a.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return close(s), -1;
    sockaddr_in b{};
    b.sin_family = AF_INET;
    b.sin_port = htons(port);
    inet_pton(AF_INET, to, &b.sin_addr);
    if (connect(s, reinterpret_cast<sockaddr*>(&b), sizeof(b)) != 0) return close(s), -1;
    return s;
}

// Whether the node closed the connection within two seconds.
static bool ClosedByPeer(int s)
{
    struct timeval tv = {2, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    char buf[256];
    for (;;) {
        const ssize_t n = recv(s, buf, sizeof(buf), 0);
        if (n == 0) return true;
        if (n < 0) return errno == ECONNRESET;
    }
}

template <typename Pred>
static bool WaitFor(Pred pred)
{
    for (int i = 0; i < 200; i++) {
        if (pred()) return true;
        MilliSleep(10);
    }
    return false;
}

// Scores the peer from `from` as misbehaving and runs the check that the
// message handler runs after each message.
static bool Punish(CConnman& c, const char* from)
{
    LOCK(cs_main);
    CNode* pnode = c.FindNode(IP(from));
    if (!pnode) return false;
    Misbehaving(pnode->GetId(), 100);
    return SendRejectsAndCheckIfBanned(pnode, c);
}

TEST_F(Bans, PeersFromANonLoopbackAddress)
{
    const int rc = RunInNewNetworkNamespace([]() -> int {
        if (std::system("ip link add vt0 type veth peer name vt1 && ip addr add 198.18.0.1/15 dev vt0 && "
                        "ip addr add 198.19.0.2/15 dev vt1 && ip addr add 198.19.0.3/15 dev vt1 && "
                        "ip link set vt0 up && ip link set vt1 up") != 0) {
            return 77;
        }
        RegisterNodeSignals(GetNodeSignals());
        const int port = 18444;
        int result = 0;
        {
            StartedConnman node(LookupNumeric("198.18.0.1", port));
            CConnman& c = *node.connman;
            c.AddWhitelistedRange(CSubNet(IP("198.19.0.3")));
            auto Count = [&] { return c.GetNodeCount(CConnman::CONNECTIONS_IN); };

            // Misbehaviour: banned for the default time, disconnected, and
            // only in the file after the periodic write.
            const int s1 = ConnectFrom("198.19.0.2", "198.18.0.1", port);
            if (s1 < 0) return 10;
            if (!WaitFor([&] { return Count() == 1; })) return 11;
            if (!Punish(c, "198.19.0.2")) return 25;
            if (!ClosedByPeer(s1)) return 12;
            close(s1);
            if (!c.IsBanned(IP("198.19.0.2"))) return 13;
            banmap_t m;
            c.GetBanned(m);
            const CBanEntry e = m[CSubNet(IP("198.19.0.2"))];
            if (e.nBanUntil - e.nCreateTime != int64_t(DEFAULT_MISBEHAVING_BANTIME)) return 14;
            if (e.banReason != BanReasonNodeMisbehaving) return 15;
            if (BanFileCount() != 0) return 16;
            c.DumpData();
            if (BanFileCount() != 1) return 17;

            // Refused at accept from then on.
            if (!WaitFor([&] { return Count() == 0; })) return 18;
            const int s2 = ConnectFrom("198.19.0.2", "198.18.0.1", port);
            if (s2 < 0 || !ClosedByPeer(s2)) return 19;
            close(s2);
            if (Count() != 0) return 20;

            // A whitelisted peer is never punished, even when banned.
            c.Ban(IP("198.19.0.3"), BanReasonManuallyAdded);
            if (BanFileCount() != 2) return 21; // a manual ban is written at once
            const int s3 = ConnectFrom("198.19.0.3", "198.18.0.1", port);
            if (s3 < 0) return 22;
            if (!WaitFor([&] { return Count() == 1; })) return 23;
            if (!Punish(c, "198.19.0.3")) return 26;
            MilliSleep(300);
            if (Count() != 1) return 24;
            close(s3);
        }
        UnregisterNodeSignals(GetNodeSignals());
        return result;
    });
    if (rc == 77) GTEST_SKIP() << "a network namespace with a veth pair cannot be made here";
    EXPECT_EQ(rc, 0) << "step " << rc << " of the namespace check failed";
}
