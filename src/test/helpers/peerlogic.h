// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_PEERLOGIC_H
#define VESTRALON_TEST_HELPERS_PEERLOGIC_H

// Peer processing on a real regression-test chain with peers that have no
// socket: a GoogleTest fixture with a ChainBuilder, a connection manager
// (threads not started) with the peer logic's hooks registered, and readers
// of what the node queued for a peer.

#include <common/protocol.h>
#include <net/net.h>
#include <net/net_processing.h>
#include <test/helpers/chainbuilder.h>
#include <util/streams.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef std::vector<std::pair<std::string, std::vector<unsigned char>>> SentMessages;

class PeerLogicFixture : public ::testing::Test
{
protected:
    // Debug logging of "net", "mempool" and "mempoolrej" for the whole
    // program (categories are read once, at the first log line that has
    // one).
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A peer that finished the handshake at PROTOCOL_VERSION (or nVersion),
    // from a routable address unless given; we offer it localServices.
    CNode* NewPeer(bool fInbound = true, ServiceFlags localServices = ServiceFlags(NODE_NETWORK | NODE_BLOOM),
                   int nVersion = PROTOCOL_VERSION, const std::string& ip = "");

    // Runs the handler of `command` with `payload` through ProcessMessage.
    bool Receive(CNode* peer, const std::string& command, const CDataStream& payload);

    int Score(CNode* peer);

    // The payloads of one command among messages, each parsed as T.
    template <typename T>
    static std::vector<T> Parse(const SentMessages& sent, const std::string& command)
    {
        std::vector<T> out;
        for (const auto& msg : sent) {
            if (msg.first != command) continue;
            CDataStream s(msg.second, SERTYPE_NETWORK, PROTOCOL_VERSION);
            T value;
            s >> value;
            out.push_back(value);
        }
        return out;
    }
    static std::vector<std::string> Commands(const SentMessages& sent);

    static CDataStream Stream() { return CDataStream(SERTYPE_NETWORK, PROTOCOL_VERSION); }

    std::unique_ptr<ChainBuilder> chain;
    std::unique_ptr<CConnman> connman;
    std::unique_ptr<PeerLogicValidation> peerLogic;
    std::atomic<bool> interrupt{false};
    int nPeers = 0;
};

// The same on a chain of COINBASE_MATURITY + 41 blocks whose tip is fresh,
// so that the node is outside initial download and relays live.
class LiveChainFixture : public PeerLogicFixture
{
protected:
    void SetUp() override;
    // Puts the transaction into the pool (it must be accepted).
    void ToPool(const CMutableTransaction& mtx);
};

#endif // VESTRALON_TEST_HELPERS_PEERLOGIC_H
