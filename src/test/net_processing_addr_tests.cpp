// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Address exchange: "addr" limits, times and relay targets, "getaddr" once
// per inbound connection, and the address step of the send loop.

#include <net/net_processing.h>

#include <net/netbase.h>
#include <net/netmessagemaker.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/peerlogic.h>
#include <test/helpers/sentmessages.h>
#include <util/time.h>
#include <util/timedata.h>

#include <gtest/gtest.h>

namespace {

class AddrFixture : public PeerLogicFixture
{
protected:
    // n addresses of the given time, NODE_NETWORK, routable unless told.
    static std::vector<CAddress> Addresses(int n, int64_t nTime, const char* prefix = "9.9")
    {
        std::vector<CAddress> out;
        for (int i = 0; i < n; i++) {
            CAddress addr(LookupNumeric(strprintf("%s.%d.%d", prefix, i / 250, 1 + i % 250).c_str(), 45156),
                          NODE_NETWORK);
            addr.nTime = nTime;
            out.push_back(addr);
        }
        return out;
    }
    bool SendAddr(CNode* peer, const std::vector<CAddress>& vAddr)
    {
        CDataStream s = Stream();
        s << vAddr;
        return Receive(peer, "addr", s);
    }
    // Whose queue holds the address.
    static std::vector<CNode*> Holders(const std::vector<CNode*>& peers, const CAddress& addr)
    {
        std::vector<CNode*> out;
        for (CNode* p : peers) {
            for (const CAddress& a : p->vAddrToSend) {
                if (a == addr) out.push_back(p);
            }
        }
        return out;
    }
};

TEST_F(AddrFixture, SizeLimitAndGetAddrAnswer)
{
    const int64_t now = GetAdjustedTime();
    struct Case {
        int n;
        bool fResult;
        int nScore;
        bool fGetAddrAfter;
    };
    for (const Case& c : {Case{1001, false, 20, true}, Case{1000, true, 0, true}, Case{999, true, 0, false}}) {
        CNode* peer = NewPeer(false);
        peer->fGetAddr = true;
        const size_t before = connman->GetAddressCount();
        EXPECT_EQ(SendAddr(peer, Addresses(c.n, now - 60, "9.8")), c.fResult) << c.n;
        EXPECT_EQ(Score(peer), c.nScore) << c.n;
        EXPECT_EQ(peer->fGetAddr, c.fGetAddrAfter) << c.n;
        if (!c.fResult) {
            EXPECT_EQ(connman->GetAddressCount(), before);
        }
    }
    EXPECT_GT(connman->GetAddressCount(), 0u);
}

TEST_F(AddrFixture, ImplausibleTimesAreAgedAndNotRelayed)
{
    std::vector<CNode*> others = {NewPeer(), NewPeer(), NewPeer()};
    CNode* sender = NewPeer();
    const int64_t now = GetAdjustedTime();
    std::vector<CAddress> vAddr = Addresses(1, now + 20 * 60, "7.7");
    ASSERT_TRUE(SendAddr(sender, vAddr));
    for (CNode* p : others) EXPECT_TRUE(p->vAddrToSend.empty());
    // The only address stored: five days back, less the two-hour penalty.
    ASSERT_EQ(connman->GetAddressCount(), 1u);
    const CAddrInfo info = connman->GetAddrMan().Select();
    EXPECT_EQ(CService(info), CService(vAddr[0]));
    EXPECT_LE(int64_t(info.nTime), now - 5 * 24 * 60 * 60);
    EXPECT_GE(int64_t(info.nTime), now - 5 * 24 * 60 * 60 - 2 * 60 * 60 - 5);
}

TEST_F(AddrFixture, RelayTargets)
{
    std::vector<CNode*> peers;
    for (int i = 0; i < 6; i++) peers.push_back(NewPeer());
    CNode* old = NewPeer(true, ServiceFlags(NODE_NETWORK), CADDR_TIME_VERSION - 1);
    std::vector<CNode*> all = peers;
    all.push_back(old);
    const int64_t now = GetAdjustedTime();

    // Eleven fresh addresses in one message: stored, not relayed.
    ASSERT_TRUE(SendAddr(peers[0], Addresses(11, now - 60, "6.6")));
    for (CNode* p : all) EXPECT_TRUE(p->vAddrToSend.empty());

    // Ten: each to two peers of the right version (its sender among the
    // candidates, whose queue drops what it knows).
    const std::vector<CAddress> ten = Addresses(10, now - 60, "5.5");
    ASSERT_TRUE(SendAddr(peers[0], ten));
    for (const CAddress& addr : ten) {
        const std::vector<CNode*> holders = Holders(all, addr);
        EXPECT_LE(holders.size(), 2u);
        EXPECT_GE(holders.size(), 1u);
        for (CNode* h : holders) {
            EXPECT_NE(h, old);
            EXPECT_NE(h, peers[0]);
        }
    }
    // An unreachable network gets one target only.
    for (CNode* p : all) p->vAddrToSend.clear();
    SetLimited(NET_IPV4, true);
    RelayAddress(ten[0], IsReachable(ten[0]), *connman);
    SetLimited(NET_IPV4, false);
    EXPECT_EQ(Holders(all, ten[0]).size(), 1u);
    // The same address goes to the same peers within the day.
    for (CNode* p : all) p->vAddrToSend.clear();
    RelayAddress(ten[1], true, *connman);
    const std::vector<CNode*> first = Holders(all, ten[1]);
    for (CNode* p : all) p->vAddrToSend.clear();
    RelayAddress(ten[1], true, *connman);
    EXPECT_EQ(Holders(all, ten[1]), first);
}

TEST_F(AddrFixture, GetAddrOncePerInboundConnection)
{
    connman->AddNewAddresses(Addresses(20, GetAdjustedTime() - 600, "4.4"), CAddress(LookupNumeric("4.3.2.1", 1), NODE_NONE));
    CNode* outbound = NewPeer(false);
    std::string log = CaptureLog([&] { EXPECT_TRUE(Receive(outbound, "getaddr", Stream())); });
    EXPECT_NE(log.find("Ignoring \"getaddr\" from outbound connection."), std::string::npos);
    EXPECT_TRUE(outbound->vAddrToSend.empty());

    CNode* inbound = NewPeer();
    EXPECT_TRUE(Receive(inbound, "getaddr", Stream()));
    EXPECT_FALSE(inbound->vAddrToSend.empty());
    EXPECT_TRUE(inbound->fSentAddr);
    inbound->vAddrToSend.clear();
    log = CaptureLog([&] { EXPECT_TRUE(Receive(inbound, "getaddr", Stream())); });
    EXPECT_NE(log.find("Ignoring repeated \"getaddr\""), std::string::npos);
    EXPECT_TRUE(inbound->vAddrToSend.empty());
}

TEST_F(AddrFixture, SeedConnectionEndsAfterItsAnswer)
{
    CNode* seed = NewPeer(false);
    seed->fOneShot = true;
    ASSERT_TRUE(SendAddr(seed, Addresses(3, GetAdjustedTime() - 60, "3.3")));
    EXPECT_TRUE(seed->fDisconnect);
}

TEST_F(AddrFixture, SendLoopSendsQueuedAddressesInBatches)
{
    CNode* peer = NewPeer();
    std::vector<CAddress> vAddr = Addresses(2500, GetAdjustedTime(), "2.2");
    // 500 of them are known to the peer already and are skipped; the queue
    // takes at most 1000 through PushAddress, so it is filled directly.
    for (int i = 0; i < 500; i++) peer->addrKnown.insert(vAddr[i].GetKey());
    peer->vAddrToSend = vAddr;
    const CNetMsgMaker msgMaker(PROTOCOL_VERSION);
    // One moment for every call: the next send is a random delay after it,
    // which may be shorter than the time a later clock reading adds.
    const int64_t now = GetTimeMicros();
    SendAddresses(peer, *connman, msgMaker, now);
    std::vector<size_t> sizes;
    for (const auto& v : Parse<std::vector<CAddress>>(TakeSentMessages(peer), "addr")) sizes.push_back(v.size());
    EXPECT_EQ(sizes, (std::vector<size_t>{1000, 1000}));
    EXPECT_TRUE(peer->vAddrToSend.empty());
    EXPECT_GE(peer->nNextAddrSend, now);

    // Not due again until the timer runs out.
    peer->vAddrToSend = Addresses(5, GetAdjustedTime(), "1.1");
    SendAddresses(peer, *connman, msgMaker, now);
    EXPECT_TRUE(TakeSentMessages(peer).empty());
    SendAddresses(peer, *connman, msgMaker, peer->nNextAddrSend + 1);
    EXPECT_EQ(Parse<std::vector<CAddress>>(TakeSentMessages(peer), "addr").size(), 1u);
}

} // namespace
