// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Eviction over synthetic candidates and the time-out rules at chosen
// clocks. The live socket handler is exercised by p2p_node_tests.

#include <net/net.h>

#include <net/netbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

// `n` candidates, id i connected at 1000 + i (a larger id is newer). Ids
// 0..3 sit in the four highest net groups and ids 4..11 have the eight
// lowest pings, so those two protections are fixed; everyone else shares
// net group 1, a ping of 1000 and no transactions or blocks.
std::vector<NodeEvictionCandidate> Candidates(int n)
{
    std::vector<NodeEvictionCandidate> v;
    for (int i = 0; i < n; ++i) {
        NodeEvictionCandidate c{};
        c.id = i;
        c.nTimeConnected = 1000 + i;
        c.nMinPingUsecTime = (i >= 4 && i < 12) ? 10 + i : 1000;
        c.nKeyedNetGroup = i < 4 ? 100 + i : 1;
        v.push_back(c);
    }
    return v;
}

struct EvictionCase {
    const char* name;
    int count;
    std::function<void(std::vector<NodeEvictionCandidate>&)> tweak;
    bool evicts;
    NodeId victim;
};

} // namespace

TEST(Eviction, ProtectionRules)
{
    const auto none = [](std::vector<NodeEvictionCandidate>&) {};
    // With 21 candidates, 4 + 8 + 4 + 4 are protected: the oldest eight of
    // ids 12..20 by the transaction and block orders, leaving 20.
    const EvictionCase cases[] = {
        {"20 candidates: all protected", 20, none, false, -1},
        {"21 candidates: the newest unprotected goes", 21, none, true, 20},
        {"recent transaction protects", 21, [](auto& v) { v[20].nLastTXTime = 5; }, true, 19},
        {"recent block protects", 21, [](auto& v) { v[20].nLastBlockTime = 5; }, true, 19},
        {"low ping protects", 21, [](auto& v) { v[20].nMinPingUsecTime = 5; }, true, 19},
        {"rare net group protects", 21, [](auto& v) { v[20].nKeyedNetGroup = 200; }, true, 19},
        {"relaying wins a transaction-time tie", 21, [](auto& v) { v[20].fRelayTxes = true; }, true, 19},
        {"relevant services win a block-time tie", 21, [](auto& v) { v[20].fRelevantServices = true; }, true, 19},
        // 25: ids 20..24 remain after the four orders; the older two are
        // protected as the longest-connected half.
        {"longest-connected half protected", 25, none, true, 24},
        // 29: ids 24..28 remain; the group of three loses its newest.
        {"largest group loses its newest", 29,
         [](auto& v) { v[24].nKeyedNetGroup = v[25].nKeyedNetGroup = v[26].nKeyedNetGroup = 2; }, true, 26},
        // 27: ids 23..26 remain in two groups of two; the group whose
        // newest member connected last loses it.
        {"equal groups: the one with the newest member", 27,
         [](auto& v) { v[24].nKeyedNetGroup = v[26].nKeyedNetGroup = 2; }, true, 26},
        {"equal groups, other split", 27, [](auto& v) { v[23].nKeyedNetGroup = v[26].nKeyedNetGroup = 2; }, true,
         26},
    };
    std::mt19937 shuffle(7);
    for (const EvictionCase& c : cases) {
        for (int round = 0; round < 5; ++round) {
            std::vector<NodeEvictionCandidate> v = Candidates(c.count);
            c.tweak(v);
            // The choice must not depend on the order of the peer list.
            std::shuffle(v.begin(), v.end(), shuffle);
            NodeId victim = -1;
            const bool evicts = SelectNodeToEvict(v, victim);
            EXPECT_EQ(evicts, c.evicts) << c.name;
            if (c.evicts) {
                EXPECT_EQ(victim, c.victim) << c.name;
            }
        }
    }
    std::vector<NodeEvictionCandidate> empty;
    NodeId victim;
    EXPECT_FALSE(SelectNodeToEvict(empty, victim));
}

TEST(Eviction, KeyedNetGroup)
{
    CConnman a(1, 2), b(3, 4);
    const CAddress x(LookupNumeric("1.2.3.4"), NODE_NONE);
    const CAddress y(LookupNumeric("1.2.200.9"), NODE_NONE);
    const CAddress z(LookupNumeric("1.3.3.4"), NODE_NONE);
    // One /16, one value; another /16 or other keys, another value.
    EXPECT_EQ(a.CalculateKeyedNetGroup(x), a.CalculateKeyedNetGroup(y));
    EXPECT_NE(a.CalculateKeyedNetGroup(x), a.CalculateKeyedNetGroup(z));
    EXPECT_NE(a.CalculateKeyedNetGroup(x), b.CalculateKeyedNetGroup(x));
}

TEST(SocketHandler, TimeoutRules)
{
    struct Case {
        const char* name;
        int64_t age;      // seconds since connecting
        int64_t recvAgo;  // -1: never received
        int64_t sendAgo;  // -1: never sent
        int version;
        int64_t pingAgoSeconds; // -1: no ping outstanding
        bool handshake;
        NodeTimeout expected;
    };
    const Case cases[] = {
        {"first minute: nothing applies", 60, -1, -1, 0, -1, false, NodeTimeout::NONE},
        {"silent after a minute", 61, -1, 0, 0, -1, false, NodeTimeout::NO_FIRST_MESSAGE},
        {"never sent to", 61, 0, -1, 70015, -1, true, NodeTimeout::NO_FIRST_MESSAGE},
        {"spoke but no handshake", 61, 1, 1, 70015, -1, false, NodeTimeout::HANDSHAKE},
        {"healthy", 5000, 10, 10, 70015, -1, true, NodeTimeout::NONE},
        {"nothing sent for 1201 s", 5000, 10, 1201, 70015, -1, true, NodeTimeout::SEND},
        {"nothing sent for 1200 s", 5000, 10, 1200, 70015, -1, true, NodeTimeout::NONE},
        {"nothing received for 1300 s", 5000, 1300, 10, 60001, -1, true, NodeTimeout::RECEIVE},
        {"old peer may be silent for 1300 s", 5000, 1300, 10, 60000, -1, true, NodeTimeout::NONE},
        {"old peer silent for 5401 s", 9000, 5401, 10, 60000, -1, true, NodeTimeout::RECEIVE},
        {"ping out for 1201 s", 5000, 10, 10, 70015, 1201, true, NodeTimeout::PING},
        {"ping out for 1199 s", 5000, 10, 10, 70015, 1199, true, NodeTimeout::NONE},
        {"send time-out before receive time-out", 5000, 1300, 1300, 70015, -1, true, NodeTimeout::SEND},
        {"ping before handshake", 5000, 10, 10, 70015, 1300, false, NodeTimeout::PING},
    };
    for (const Case& c : cases) {
        CNode node(1, NODE_NONE, 0, INVALID_SOCKET, CAddress(), 0, 0, "", true);
        const int64_t now = node.nTimeConnected + c.age;
        const int64_t nowMicros = now * 1000000;
        node.nLastRecv = c.recvAgo < 0 ? 0 : now - c.recvAgo;
        node.nLastSend = c.sendAgo < 0 ? 0 : now - c.sendAgo;
        node.nVersion = c.version;
        if (c.pingAgoSeconds >= 0) {
            node.nPingNonceSent = 42;
            node.nPingUsecStart = nowMicros - c.pingAgoSeconds * 1000000;
        }
        node.fSuccessfullyConnected = c.handshake;
        EXPECT_EQ(static_cast<int>(CheckNodeTimeout(node, now, nowMicros)), static_cast<int>(c.expected)) << c.name;
    }
}
