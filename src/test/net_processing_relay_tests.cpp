// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Live relay on a real regression-test chain and peers without sockets:
// transaction intake with orphans and refusals, the announcements of the
// send loop (headers or inv, the trickle with its limits and filters), the
// validation listener, filters, fee filters and pongs.

#include <net/net_processing.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <net/netmessagemaker.h>
#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/peerlogic.h>
#include <test/helpers/sentmessages.h>
#include <util/args.h>
#include <util/time.h>

#include <gtest/gtest.h>

namespace {

// Drives the peer logic against a regtest chain and checks what it does to shared state and to a
// peer's queue of outgoing messages. Tests build spends with SpendOf, feed them in through SendTx
// or Receive, and run the send side with Announce, whose clock is a parameter so that no test has
// to sleep. Results are read from the mempool, the orphan maps, the peer records and
// TakeSentMessages. The maps and records are read under cs_main, while a peer's inventory, bloom
// filter and fee filter have locks of their own. Settings outlive a test, so they must be put
// back.
const CAmount FEE = 100000;

// Adds transaction building, delivery and announcement helpers to the live chain. A new test that
// changes another process-wide setting has to restore it, either here in TearDown or at its own
// end.
class RelayFixture : public LiveChainFixture
{
protected:
    // The two options and the ring of extra transactions are global. Without this reset, the
    // orphan limit of 0 or the ring size of 3 would leak into whichever test runs next.
    void TearDown() override
    {
        ForceSetArg("-maxorphantx", "100");
        ForceSetArg("-blockreconstructionextratxn", "100");
        {
            LOCK(cs_main);
            vExtraTxnForCompact.clear();
            // The index has to go back together with the vector: ExtraTransactionRingSize expects
            // its first insertion to land in slot 0.
            vExtraTxnForCompactIt = 0;
        }
        PeerLogicFixture::TearDown();
    }

    // A spend of coinbase nHeight (or of a made output) paying FEE.
    CMutableTransaction SpendOf(const COutPoint& prevout, CAmount fee = FEE)
    {
        // One input and one output, so the whole fee is the difference between them: a prevout
        // worth v yields an output of v - fee. A child can be built before its parent reaches the
        // pool, because the output is looked up in the chain helper and not in the mempool.
        return chain->Spend({prevout}, {CTxOut(chain->OutputFor(prevout).nValue - fee, chain->Script())});
    }
    // The result says whether the message was handled, not whether the transaction was accepted.
    // Orphans, refused and invalid transactions give true as well, so acceptance has to be checked
    // with InPool.
    bool SendTx(CNode* peer, const CMutableTransaction& tx)
    {
        CDataStream s = Stream();
        s << tx;
        return Receive(peer, "tx", s);
    }
    bool InPool(const CMutableTransaction& tx) { return mempool.exists(tx.GetHash()); }
    // nNow is in microseconds and is compared with the peer's next trickle time, so passing a
    // later value stands in for waiting. cs_main is held across the call because State() hands out
    // a pointer into the shared peer records.
    void Announce(CNode* peer, int64_t nNow)
    {
        LOCK(cs_main);
        SendAnnouncements(peer, *connman, *State(peer->GetId()), CNetMsgMaker(PROTOCOL_VERSION), nNow);
    }
    // Joins the entries of all "inv" messages in sending order, so that a test can count and order
    // announcements without caring how they were split into messages.
    static std::vector<CInv> Invs(const SentMessages& sent)
    {
        std::vector<CInv> out;
        for (const auto& v : Parse<std::vector<CInv>>(sent, "inv")) out.insert(out.end(), v.begin(), v.end());
        return out;
    }
};

TEST_F(RelayFixture, OrphanWaitsForItsParentFromTheSamePeer)
{
    CNode* peer = NewPeer();
    CNode* other = NewPeer();
    const CMutableTransaction parent = SpendOf(chain->CoinbaseOutpoint(1));
    const CMutableTransaction child = SpendOf(COutPoint(parent.GetHash(), 0));

    // The child comes first on purpose. Its input is unknown, which makes it an orphan and not a
    // failure, so the message still succeeds while the pool stays without it.
    ASSERT_TRUE(SendTx(peer, child));
    EXPECT_FALSE(InPool(child));
    {
        LOCK(cs_main);
        EXPECT_EQ(mapOrphanTransactions.count(child.GetHash()), 1u);
        // The second map is keyed by the output an orphan waits for. It is what lets an arriving
        // parent find its children, so both maps must gain and lose entries together.
        EXPECT_EQ(mapOrphanTransactionsByPrev.count(COutPoint(parent.GetHash(), 0)), 1u);
    }
    // The parent is asked of the same peer.
    EXPECT_EQ(peer->setAskFor.count(parent.GetHash()), 1u);

    // Accepting the parent also retries the orphans that spend its outputs, so this single message
    // brings both transactions into the pool.
    ASSERT_TRUE(SendTx(peer, parent));
    EXPECT_TRUE(InPool(parent));
    EXPECT_TRUE(InPool(child));
    {
        LOCK(cs_main);
        EXPECT_TRUE(mapOrphanTransactions.empty());
        EXPECT_TRUE(mapOrphanTransactionsByPrev.empty());
    }
    // Both are relayed: queued for the other peer, not for the sender, who
    // is known to have them.
    LOCK(other->cs_inventory);
    EXPECT_EQ(other->setInventoryTxToSend.count(parent.GetHash()), 1u);
    EXPECT_EQ(other->setInventoryTxToSend.count(child.GetHash()), 1u);
    LOCK(peer->cs_inventory);
    EXPECT_TRUE(peer->setInventoryTxToSend.empty());
}

TEST_F(RelayFixture, OrphanLimitAndDisconnection)
{
    CNode* peer = NewPeer();
    // With a limit of 0 the orphan is over the limit as soon as it is stored: one is added, one is
    // removed, and the log reports exactly that.
    ForceSetArg("-maxorphantx", "0");
    const CMutableTransaction parent = SpendOf(chain->CoinbaseOutpoint(1));
    const std::string log = CaptureLog([&] { SendTx(peer, SpendOf(COutPoint(parent.GetHash(), 0))); });
    EXPECT_NE(log.find("mapOrphan overflow, removed 1 tx"), std::string::npos) << log;
    LOCK(cs_main);
    EXPECT_TRUE(mapOrphanTransactions.empty());

    // A peer's orphans go with it.
    ForceSetArg("-maxorphantx", "100");
    const CMutableTransaction parent2 = SpendOf(chain->CoinbaseOutpoint(2));
    // Stored directly, without a message, because only the link between an orphan and the peer id
    // matters here. EraseOrphansFor finds its entries by that id.
    EXPECT_TRUE(AddOrphanTx(MakeSharedTransaction(SpendOf(COutPoint(parent2.GetHash(), 0))), peer->GetId()));
    EraseOrphansFor(peer->GetId());
    EXPECT_TRUE(mapOrphanTransactions.empty());
}

TEST_F(RelayFixture, InvalidTransactionIsRejectedAndScored)
{
    CNode* peer = NewPeer();
    CMutableTransaction bad = SpendOf(chain->CoinbaseOutpoint(3));
    // Changed after SpendOf has built the transaction. The expected reason below shows that the
    // negative amount is what gets reported, whatever the change does to the input's script.
    bad.vout[0].nValue = -1;
    ASSERT_TRUE(SendTx(peer, bad));
    EXPECT_EQ(Score(peer), 100);
    const SentMessages sent = TakeSentMessages(peer);
    ASSERT_EQ(Commands(sent), std::vector<std::string>{"reject"});
    // The fields have to be read in wire order: the rejected command, a one-byte code, the reason
    // and, for a transaction, its hash.
    CDataStream s(sent[0].second, SERTYPE_NETWORK, PROTOCOL_VERSION);
    std::string command, reason;
    unsigned char code;
    uint256 hash;
    s >> command >> code >> reason >> hash;
    EXPECT_EQ(command, "tx");
    EXPECT_EQ(code, REJECT_INVALID);
    EXPECT_EQ(reason, "bad-txns-vout-negative");
    EXPECT_EQ(hash, bad.GetHash());
}

TEST_F(RelayFixture, RefusedTransactionIsNotAskedForUntilTheNextBlock)
{
    CNode* peer = NewPeer();
    // Below the relay fee: refused without a score.
    const CMutableTransaction cheap = SpendOf(chain->CoinbaseOutpoint(4), 0);
    ASSERT_TRUE(SendTx(peer, cheap));
    EXPECT_FALSE(InPool(cheap));
    EXPECT_EQ(Score(peer), 0);

    // Announces the refused hash again and returns 1 if the peer is now to be asked for it, 0 if
    // the announcement was passed over. The inv itself is handled successfully either way.
    auto announce = [&] {
        CDataStream s = Stream();
        s << std::vector<CInv>{CInv(MSG_TX, cheap.GetHash())};
        EXPECT_TRUE(Receive(peer, "inv", s));
        return peer->setAskFor.count(cheap.GetHash());
    };
    // The refusal is remembered by hash, so the same transaction is not downloaded again just to
    // be refused again.
    EXPECT_EQ(announce(), 0u);
    BlockOptions opts;
    opts.nTime = GetTime();
    // A refusal holds only for the tip it was made at, since a new block can change the outcome.
    // Mining one makes the same announcement count again.
    chain->Mine({}, opts);
    EXPECT_EQ(announce(), 1u);
}

TEST_F(RelayFixture, TrickleLimitOrderAndFeeFilter)
{
    CNode* peer = NewPeer(false); // outbound
    std::vector<CMutableTransaction> txs;
    for (int i = 0; i < 38; i++) {
        // Each transaction spends a different coinbase, heights 1 to 38, so none of them conflict
        // in the pool.
        txs.push_back(SpendOf(chain->CoinbaseOutpoint(1 + i)));
        ToPool(txs.back());
    }
    // A child queued before its parent still follows it.
    const CMutableTransaction child = SpendOf(COutPoint(txs[0].GetHash(), 0));
    ToPool(child);
    // With the child there are 39 transactions to announce: one full round of
    // INVENTORY_BROADCAST_MAX and a second round with the remainder.
    peer->PushInventory(CInv(MSG_TX, child.GetHash()));
    for (const auto& tx : txs) peer->PushInventory(CInv(MSG_TX, tx.GetHash()));

    const int64_t nNow = GetTimeMicros();
    Announce(peer, nNow);
    std::vector<CInv> first = Invs(TakeSentMessages(peer));
    EXPECT_EQ(first.size(), INVENTORY_BROADCAST_MAX);
    // Not due again before the next trickle time.
    Announce(peer, nNow + 1);
    EXPECT_TRUE(Invs(TakeSentMessages(peer)).empty());
    // Uses the due time that the first round stored in the peer, plus one microsecond, so the
    // second round is certain to be due however long the random delay is.
    Announce(peer, peer->nNextInvSend + 1);
    std::vector<CInv> second = Invs(TakeSentMessages(peer));
    EXPECT_EQ(second.size(), 39u - INVENTORY_BROADCAST_MAX);
    // The rounds are joined before positions are compared, because the parent may go out in the
    // first round and the child in the second.
    first.insert(first.end(), second.begin(), second.end());
    size_t posParent = 0, posChild = 0;
    for (size_t i = 0; i < first.size(); i++) {
        if (first[i].hash == txs[0].GetHash()) posParent = i;
        if (first[i].hash == child.GetHash()) posChild = i;
    }
    EXPECT_LT(posParent, posChild);
    {
        LOCK(cs_main);
        // An announced transaction is also kept in mapRelay, from which a later request for it can
        // be answered.
        EXPECT_EQ(mapRelay.count(child.GetHash()), 1u);
    }

    // A fee filter above the transactions' rate: dropped, not announced.
    CNode* picky = NewPeer(false);
    {
        LOCK(picky->cs_feeFilter);
        // No transaction here pays such a rate, so every one of the 38 falls below the filter.
        picky->minFeeFilter = MAX_MONEY;
    }
    for (const auto& tx : txs) picky->PushInventory(CInv(MSG_TX, tx.GetHash()));
    Announce(picky, nNow);
    EXPECT_TRUE(Invs(TakeSentMessages(picky)).empty());
    LOCK(picky->cs_inventory);
    // Filtered transactions leave the set for good and are not kept for a later round. All 38 go
    // in one call.
    EXPECT_TRUE(picky->setInventoryTxToSend.empty());
}

TEST_F(RelayFixture, BlockAnnouncements)
{
    CNode* peer = NewPeer();
    const CBlockIndex* tip = chain->Tip();
    {
        LOCK(cs_main);
        CNodeState* state = State(peer->GetId());
        state->fWantsHeaderAnnounce = true;
        // The peer is taken to have the tip's parent. A header is only useful to a peer that can
        // connect it, so this is what allows "headers" in place of "inv".
        state->pindexPeerBest = tip->pprev;
    }
    {
        LOCK(peer->cs_inventory);
        peer->vBlockHashesToAnnounce = {tip->GetBlockHash()};
    }
    Announce(peer, GetTimeMicros());
    SentMessages sent = TakeSentMessages(peer);
    ASSERT_EQ(Commands(sent), std::vector<std::string>{"headers"});
    {
        CDataStream s(sent[0].second, SERTYPE_NETWORK, PROTOCOL_VERSION);
        // Read as blocks because each entry in a "headers" message is a header followed by a
        // transaction count, which a bare header would not consume.
        std::vector<CBlock> headers;
        s >> headers;
        ASSERT_EQ(headers.size(), 1u);
        EXPECT_EQ(headers[0].GetHash(), tip->GetBlockHash());
    }

    // Nine queued hashes: an "inv" for the newest only.
    {
        LOCK(cs_main);
        // The peer's best block is set right below the first queued one, so the headers would
        // still connect and only their number forces the fallback. With a tip at 100, the peer has
        // 91 and 92 to 100 are queued, which makes nine.
        State(peer->GetId())->pindexPeerBest = tip->GetAncestor(tip->nHeight - 9);
        // Forgets the tip header sent above, which would otherwise count as something the peer
        // already has.
        State(peer->GetId())->pindexLastHeaderSent = nullptr;
        LOCK(peer->cs_inventory);
        peer->vBlockHashesToAnnounce.clear();
        for (int h = tip->nHeight - 8; h <= tip->nHeight; h++) {
            peer->vBlockHashesToAnnounce.push_back(tip->GetAncestor(h)->GetBlockHash());
        }
    }
    Announce(peer, GetTimeMicros());
    sent = TakeSentMessages(peer);
    const std::vector<CInv> inv = Invs(sent);
    ASSERT_EQ(inv.size(), 1u);
    EXPECT_EQ(inv[0].type, int(MSG_BLOCK));
    EXPECT_EQ(inv[0].hash, tip->GetBlockHash());
    EXPECT_EQ(Commands(sent), std::vector<std::string>{"inv"});
}

TEST_F(RelayFixture, TipListenerQueuesAtMostEightOldestFirst)
{
    CNode* peer = NewPeer();
    CNode* ahead = NewPeer();
    // This peer claims a height far above our tip, so our blocks are no news to it and nothing
    // should be queued.
    ahead->nStartingHeight = 10000;
    const CBlockIndex* tip = chain->Tip();
    // The fork point lies 20 blocks back, so 20 blocks are new and the limit of eight has to cut
    // off the older ones.
    const CBlockIndex* fork = tip->GetAncestor(tip->nHeight - 20);
    peerLogic->UpdatedBlockTip(tip, fork, false);
    std::vector<uint256> want;
    // For a tip at 100 these are the hashes of 93 to 100, in ascending order so that each
    // announced block follows its parent.
    for (int h = tip->nHeight - 7; h <= tip->nHeight; h++) want.push_back(tip->GetAncestor(h)->GetBlockHash());
    {
        LOCK(peer->cs_inventory);
        EXPECT_EQ(peer->vBlockHashesToAnnounce, want);
        peer->vBlockHashesToAnnounce.clear();
    }
    {
        LOCK(ahead->cs_inventory);
        EXPECT_TRUE(ahead->vBlockHashesToAnnounce.empty());
    }
    EXPECT_EQ(connman->GetBestHeight(), tip->nHeight);
    EXPECT_NEAR(nTimeBestReceived.load(), GetTime(), 2);

    // During initial download nothing is queued.
    peerLogic->UpdatedBlockTip(tip, fork, true);
    LOCK(peer->cs_inventory);
    EXPECT_TRUE(peer->vBlockHashesToAnnounce.empty());
}

TEST_F(RelayFixture, BlockCheckedRejectsAndScores)
{
    CNode* peer = NewPeer();
    // The same peer goes through both rounds, so its score runs from 0 to 0 and then to 100, where
    // a ban is requested.
    for (int nDoS : {0, 100}) {
        CBlock block = chain->MakeBlock();
        block.nNonce ^= 1; // any id of its own
        {
            LOCK(cs_main);
            // BlockChecked learns from this entry which peer delivered the block. The true next to
            // the id lets that peer be scored for it.
            mapBlockSource.emplace(block.GetHash(), std::make_pair(peer->GetId(), true));
        }
        CValidationState state;
        // A reason of 200 characters is longer than a reject may carry, so the stored one must
        // come out cut to MAX_REJECT_MESSAGE_LENGTH.
        state.DoS(nDoS, false, REJECT_INVALID, std::string(200, 'r'));
        peerLogic->BlockChecked(block, state);
        LOCK(cs_main);
        CNodeState* nodestate = State(peer->GetId());
        ASSERT_EQ(nodestate->vPendingRejects.size(), 1u);
        EXPECT_EQ(nodestate->vPendingRejects[0].hashRejected, block.GetHash());
        EXPECT_EQ(nodestate->vPendingRejects[0].strReason.size(), MAX_REJECT_MESSAGE_LENGTH);
        EXPECT_EQ(nodestate->nBanScore, nDoS);
        EXPECT_EQ(nodestate->fBanRequested, nDoS >= 100);
        // The source entry is used up by the verdict, so a block is held against its sender once.
        EXPECT_EQ(mapBlockSource.count(block.GetHash()), 0u);
        // Emptied so that the next round again finds exactly one pending reject.
        nodestate->vPendingRejects.clear();
    }
}

TEST_F(RelayFixture, ConnectedBlockErasesItsOrphans)
{
    CNode* peer = NewPeer();
    const CMutableTransaction parent = SpendOf(chain->CoinbaseOutpoint(5));
    const CMutableTransaction orphan = SpendOf(COutPoint(parent.GetHash(), 0));
    LOCK(cs_main);
    ASSERT_TRUE(AddOrphanTx(MakeSharedTransaction(orphan), peer->GetId()));
    const CTransaction tx(orphan);
    peerLogic->SyncTransaction(tx, nullptr, -1); // entering the pool: nothing
    EXPECT_EQ(mapOrphanTransactions.size(), 1u);
    // A block and a position in it mean the transaction was connected. It can no longer be an
    // orphan worth keeping, so it is erased.
    peerLogic->SyncTransaction(tx, chain->Tip(), 1);
    EXPECT_TRUE(mapOrphanTransactions.empty());
}

TEST_F(RelayFixture, FilterMessages)
{
    CNode* peer = NewPeer();
    // Captures peer by reference, so after peer is reassigned below the same lambda talks to the
    // new one.
    auto send = [&](const std::string& command, const std::vector<unsigned char>& raw) {
        CDataStream s(raw, SERTYPE_NETWORK, PROTOCOL_VERSION);
        return Receive(peer, command, s);
    };
    // Builds a serialized bloom filter: the length-prefixed bit field, the number of hash
    // functions, then a tweak and flags of zero.
    auto filterPayload = [](size_t nBytes, uint32_t nHashFuncs) {
        CDataStream s(SERTYPE_NETWORK, PROTOCOL_VERSION);
        s << std::vector<unsigned char>(nBytes, 0) << nHashFuncs << uint32_t(0) << uint8_t(0);
        return std::vector<unsigned char>(s.begin(), s.end());
    };
    auto element = [](size_t n) {
        CDataStream s(SERTYPE_NETWORK, PROTOCOL_VERSION);
        s << std::vector<unsigned char>(n, 0x42);
        return std::vector<unsigned char>(s.begin(), s.end());
    };

    send("filterload", filterPayload(MAX_BLOOM_FILTER_SIZE + 1, 1));
    EXPECT_EQ(Score(peer), 100);
    // The first peer already stands at 100, so a fresh one is needed to see that valid messages
    // add nothing.
    peer = NewPeer();
    // Switched off first, so that the check below shows "filterload" turning relay on.
    peer->fRelayTxes = false;
    send("filterload", filterPayload(100, 5));
    EXPECT_EQ(Score(peer), 0);
    EXPECT_TRUE(peer->fRelayTxes);
    // 520 bytes is the largest element accepted, equal to the largest item a script can push. One
    // byte more costs 100 points.
    send("filteradd", element(520));
    EXPECT_EQ(Score(peer), 0);
    {
        LOCK(peer->cs_filter);
        EXPECT_TRUE(peer->pfilter->contains(std::vector<unsigned char>(520, 0x42)));
    }
    send("filteradd", element(521));
    EXPECT_EQ(Score(peer), 100);

    // Without our bloom service "filterclear" keeps the filter and turns
    // transaction relay back on.
    CNode* plain = NewPeer(true, NODE_NETWORK);
    {
        LOCK(plain->cs_filter);
        plain->pfilter->insert(std::vector<unsigned char>{1, 2, 3});
        plain->fRelayTxes = false;
    }
    EXPECT_TRUE(Receive(plain, "filterclear", Stream()));
    LOCK(plain->cs_filter);
    EXPECT_TRUE(plain->fRelayTxes);
}

TEST_F(RelayFixture, FeeFilterMessagesAndOurFilter)
{
    CNode* peer = NewPeer();
    // Rates outside the money range do not make the message fail. The valid rate comes last and is
    // the one in force afterwards.
    for (CAmount rate : {CAmount(-1), MAX_MONEY + 1, CAmount(1000)}) {
        CDataStream s = Stream();
        s << rate;
        EXPECT_TRUE(Receive(peer, "feefilter", s));
    }
    {
        LOCK(peer->cs_feeFilter);
        EXPECT_EQ(peer->minFeeFilter, 1000);
    }

    const CNetMsgMaker msgMaker(PROTOCOL_VERSION);
    SendFeeFilter(peer, *connman, msgMaker);
    const auto sent = Parse<CAmount>(TakeSentMessages(peer), "feefilter");
    ASSERT_EQ(sent.size(), 1u);
    // The filter we send never asks for less than our own relay minimum, since cheaper
    // transactions would be refused anyway. GetFee(1000) turns that rate into an amount per 1000
    // bytes.
    EXPECT_GE(sent[0], minRelayTxFee.GetFee(1000));
    SendFeeFilter(peer, *connman, msgMaker); // not due again
    EXPECT_TRUE(TakeSentMessages(peer).empty());

    CNode* whitelisted = NewPeer();
    whitelisted->fWhitelisted = true;
    SendFeeFilter(whitelisted, *connman, msgMaker);
    EXPECT_TRUE(TakeSentMessages(whitelisted).empty());
    ForceSetArg("-feefilter", "0");
    // A new peer is needed: the first one is not due again yet, so it would stay silent with the
    // option on as well.
    CNode* other = NewPeer();
    SendFeeFilter(other, *connman, msgMaker);
    EXPECT_TRUE(TakeSentMessages(other).empty());
    // TearDown of this class does not reset this option, so the test does it itself.
    ForceSetArg("-feefilter", "1");
}

TEST_F(RelayFixture, PongProblemsAreLoggedNotScored)
{
    CNode* peer = NewPeer();
    // One pong against an outstanding ping with nonce 5, with the nonce expected to be outstanding
    // afterwards. A mismatch (6) leaves the ping open at 5, as the right answer may still come. A
    // zero nonce ends it, leaving 0.
    struct Case {
        uint64_t nonce;
        const char* problem;
        uint64_t outstandingAfter;
    };
    for (const Case& c : {Case{6, "Nonce mismatch", 5}, Case{0, "Nonce zero", 0}}) {
        // Set anew in each round, since handling a pong can clear it.
        peer->nPingNonceSent = 5;
        peer->nPingUsecStart = GetTimeMicros() - 1000;
        CDataStream s = Stream();
        s << c.nonce;
        const std::string log = CaptureLog([&] { EXPECT_TRUE(Receive(peer, "pong", s)); });
        EXPECT_NE(log.find(c.problem), std::string::npos) << log;
        EXPECT_EQ(peer->nPingNonceSent.load(), c.outstandingAfter);
        EXPECT_EQ(Score(peer), 0);
    }
}

TEST_F(RelayFixture, ExtraTransactionRingSize)
{
    LOCK(cs_main);
    const SharedTransaction tx = MakeSharedTransaction(SpendOf(chain->CoinbaseOutpoint(6)));
    // A negative size is none at all, not a huge unsigned count.
    ForceSetArg("-blockreconstructionextratxn", "-1");
    AddToCompactExtraTransactions(tx);
    EXPECT_TRUE(vExtraTxnForCompact.empty());

    ForceSetArg("-blockreconstructionextratxn", "3");
    std::vector<SharedTransaction> added;
    for (int i = 0; i < 4; i++) {
        added.push_back(MakeSharedTransaction(SpendOf(chain->CoinbaseOutpoint(7 + i))));
        AddToCompactExtraTransactions(added.back());
    }
    // Four insertions go to slots 0, 1, 2 and then 0 again, so the fourth replaces the oldest
    // entry and the size stays at 3.
    ASSERT_EQ(vExtraTxnForCompact.size(), 3u);
    EXPECT_EQ(vExtraTxnForCompact[0].second, added[3]);
    EXPECT_EQ(vExtraTxnForCompact[1].second, added[1]);
}

} // namespace
