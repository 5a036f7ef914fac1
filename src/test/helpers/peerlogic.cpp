// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/peerlogic.h>

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <consensus/validationstate.h>
#include <net/netbase.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/time.h>

// Drives the node's message handling without sockets or network threads. Each test gets a fresh
// chain, connection manager and peer logic, adds peers whose handshake is already marked as done,
// and feeds messages straight into ProcessMessage. Relay, orphan and request records are
// process-wide, so tear-down empties them for the next test. LiveChainFixture builds on this with
// a mature chain and a pool to fill.
void PeerLogicFixture::SetUpTestSuite()
{
    {
        LOCK(cs_args);
        mapMultiArgsStore["-debug"] = {"net", "mempool", "mempoolrej"};
    }
    fDebug = true;
}

void PeerLogicFixture::SetUp()
{
    chain.reset(new ChainBuilder());
    connman.reset(new CConnman(1, 2));
    peerLogic.reset(new PeerLogicValidation(connman.get()));
    RegisterNodeSignals(GetNodeSignals());
}

void PeerLogicFixture::TearDown()
{
    // Reverse of the set-up: the peer logic was given connman's raw pointer, so it goes first. The
    // signals stay registered until connman is gone, so one fired during its destruction would
    // still find its handlers.
    peerLogic.reset();
    connman.reset();
    UnregisterNodeSignals(GetNodeSignals());
    SetMockTime(0);
    {
        LOCK(cs_main);
        mapBlockSource.clear();
        mapRelay.clear();
        vRelayExpiration.clear();
        mapOrphanTransactions.clear();
        mapOrphanTransactionsByPrev.clear();
        // When each item was last asked for, of any peer: a later test
        // asking for the same item would have its request held back two
        // minutes.
        while (!mapAlreadyAskedFor.empty()) {
            // Copied, because a reference would point into the very entry that erase removes.
            const uint256 hash = mapAlreadyAskedFor.begin()->first;
            mapAlreadyAskedFor.erase(hash);
        }
    }
    chain.reset();
}

CNode* PeerLogicFixture::NewPeer(bool fInbound, ServiceFlags localServices, int nVersion, const std::string& ip)
{
    const NodeId id = connman->GetNewNodeId();
    const std::string host = ip.empty() ? strprintf("8.8.%d.%d", (nPeers / 250) % 250, 1 + nPeers % 250) : ip;
    nPeers++;
    CNode* node = new CNode(id, localServices, 0, INVALID_SOCKET, CAddress(LookupNumeric(host.c_str(), 45156), NODE_NONE),
                            0, 1000 + id, "", fInbound);
    connman->AddNode(node);
    // Outbound peers got our "version" at creation; nothing of it matters here.
    node->vSendMsg.clear();
    node->nSendSize = 0;
    node->nVersion = nVersion;
    // Capped at our own version for the stream formats, while node->nVersion keeps the number the
    // test asked for.
    node->SetSendVersion(std::min(nVersion, PROTOCOL_VERSION));
    node->SetRecvVersion(std::min(nVersion, PROTOCOL_VERSION));
    node->nServices = ServiceFlags(NODE_NETWORK);
    {
        LOCK(node->cs_filter);
        node->fRelayTxes = true; // as its "version" asked
    }
    node->fSuccessfullyConnected = true;
    return node;
}

bool PeerLogicFixture::Receive(CNode* peer, const std::string& command, const CDataStream& payload)
{
    // The handler consumes the stream it reads, so it works on a copy and the caller can send the
    // same payload again.
    CDataStream s(payload);
    return ProcessMessage(peer, command, s, GetTimeMicros(), Params(), *connman, interrupt);
}

int PeerLogicFixture::Score(CNode* peer)
{
    LOCK(cs_main);
    return State(peer->GetId())->nBanScore;
}

std::vector<std::string> PeerLogicFixture::Commands(const SentMessages& sent)
{
    std::vector<std::string> out;
    for (const auto& msg : sent) out.push_back(msg.first);
    return out;
}

void LiveChainFixture::SetUp()
{
    PeerLogicFixture::SetUp();
    chain->MineEmpty(COINBASE_MATURITY + 40);
    BlockOptions opts;
    // The last block carries the current time, since a tip that is too old would keep the node in
    // initial download.
    opts.nTime = GetTime();
    chain->Mine({}, opts);
    ASSERT_FALSE(IsInitialBlockDownload());
}

void LiveChainFixture::ToPool(const CMutableTransaction& mtx)
{
    LOCK(cs_main);
    CValidationState state;
    bool fMissing = false;
    // A refusal ends only this helper, not the calling test, which goes on with the failure
    // recorded.
    ASSERT_TRUE(AcceptToMemoryPool(mempool, state, MakeSharedTransaction(mtx), false, &fMissing))
        << FormatStateMessage(state);
}
