// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The history rows of a regression-test wallet: how each kind of wallet
// transaction decomposes, and the status and sort key of its records.

#include <qt/transactionrecord.h>

#include <common/base58.h>
#include <common/core_io.h>
#include <key/key.h>
#include <node/validation.h>
#include <rpc/parameters.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <script/standard.h>
#include <test/helpers/ecc.h>
#include <test/helpers/rpccall.h>
#include <test/helpers/walletchain.h>
#include <util/random.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

namespace {

// tableRPC is shared by the whole process while SetUp runs before each test, so the registration
// sits in the initializer of a function-local static: the lambda runs on the first call and later
// calls skip it.
void RegisterOnce()
{
    static const bool done = [] {
        RegisterBlockchainRPCCommands(tableRPC);
        RegisterWalletRPCCommands(tableRPC);
        // Warmup is ended only while it is still on, so this also works when something else in the
        // process has already ended it.
        if (RPCIsInWarmup(nullptr)) SetRPCWarmupFinished();
        return true;
    }();
    (void)done;
}

// Each test calls FollowChain, puts transactions on the chain or straight into the wallet, and
// reads them back through Records. That helper decomposes the transaction, fills in the statuses
// and compares the result with gettransaction, so every lookup in the tests also checks the
// records against the RPC.
class TransactionRecordTest : public WalletChainTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because the wallet it provides is read just below. pwalletMain
        // only borrows that pointer; the fixture keeps ownership.
        WalletChainTest::SetUp();
        RegisterOnce();
        pwalletMain = wallet.get();
    }
    void TearDown() override
    {
        // The global is cleared before the base class tears down, so it never points at a wallet
        // that is already gone.
        pwalletMain = nullptr;
        WalletChainTest::TearDown();
    }

    // The records against the wallet's own report of the transaction
    // (gettransaction): together they amount to the net change of the
    // wallet (amount plus fee), and each record's output appears in the
    // details with the record's amount (the fee carried by the first send).
    void CheckAgainstRpc(const uint256& hash, const QList<TransactionRecord>& recs)
    {
        // The second parameter, true, asks for watch-only entries too; without it the watch-only
        // records would find no matching detail.
        const UniValue tx = CallRpc("gettransaction", ParamsFromJson("[\"" + hash.GetHex() + "\", true]"));
        const CAmount fee = tx.exists("fee") ? SignedAmountFromRpc(tx["fee"]) : 0; // negative
        CAmount sum = 0;
        for (const TransactionRecord& rec : recs) sum += rec.credit + rec.debit;
        // An immature coinbase credits nothing yet; its rows show the outputs.
        const bool immature = !recs.empty() && recs[0].type == TransactionRecord::Mined &&
                              recs[0].status.code != TransactionRecordStatus::Confirmed;
        // Only the sum is skipped for an immature coinbase; the comparison with the details below
        // still runs. For a send of 1000000000 with a fee of 100000, the RPC gives -1000000000 and
        // -100000, and the records must add up to -1000100000.
        if (!immature) {
            EXPECT_EQ(sum, SignedAmountFromRpc(tx["amount"]) + fee);
        }
        // A payment to self is one row for the whole transaction, worth minus the fee, so it
        // matches no single output in the details. The sum above is its whole check.
        if (recs.size() == 1 && recs[0].type == TransactionRecord::PaymentToSelf) return;
        bool firstSend = true;
        for (const TransactionRecord& rec : recs) {
            bool found = false;
            for (const UniValue& d : tx["details"].getValues()) {
                if (d["vout"].get_int() != rec.outputIndex) continue;
                const std::string cat = d["category"].get_str();
                const bool sent = rec.debit < 0;
                // An output can be listed both as sent and as received, so the index alone does
                // not pick the entry. The sign of the record decides: a negative debit needs
                // "send", anything else needs another category.
                if (sent != (cat == "send")) continue;
                CAmount amount = SignedAmountFromRpc(d["amount"]);
                if (sent && firstSend) amount += fee;
                EXPECT_EQ(rec.credit + rec.debit, amount) << cat << " " << rec.outputIndex;
                found = true;
            }
            // Cleared only after all details of this record were compared, so the fee is expected
            // on the first sending record and on no later one.
            if (rec.debit < 0) firstSend = false;
            // Without this, a record whose output is missing from the details would pass, since
            // the inner loop would compare nothing.
            EXPECT_TRUE(found) << rec.outputIndex;
        }
    }

    // Each call makes a new key that the wallet never receives, so the output is not the wallet's
    // and two calls pay two different addresses.
    CScript ForeignScript()
    {
        CKey key;
        key.MakeNewKey(true);
        return GetScriptForDestination(key.GetPubKey().GetID());
    }

    QList<TransactionRecord> Records(const uint256& hash)
    {
        // Both locks are held until the return, so the records, their statuses and the RPC answer
        // all describe the same chain tip and wallet state.
        LOCK2(cs_main, wallet->cs_wallet);
        const CWalletTx* wtx = wallet->GetWalletTx(hash);
        EXPECT_NE(wtx, nullptr);
        if (!wtx) return {};
        QList<TransactionRecord> recs = TransactionRecord::decomposeTransaction(wallet.get(), *wtx);
        // The status must be filled in before the check, which reads status.code to recognize an
        // immature coinbase.
        for (TransactionRecord& rec : recs) rec.updateStatus(*wtx);
        CheckAgainstRpc(hash, recs);
        return recs;
    }
};

TEST_F(TransactionRecordTest, MinedOutputsByMaturity)
{
    FollowChain();
    // Coinbase 1 has 12 confirmations (mature), coinbase 12 has 1.
    const uint256 mature = chain->CoinbaseOutpoint(1).hash;
    const uint256 young = chain->CoinbaseOutpoint(12).hash;
    const CAmount value = chain->OutputFor(chain->CoinbaseOutpoint(1)).nValue;

    QList<TransactionRecord> a = Records(mature);
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].type, TransactionRecord::Mined);
    EXPECT_EQ(a[0].credit + a[0].debit, value);
    EXPECT_EQ(a[0].address, CKorvaneAddress(chain->Key().GetPubKey().GetID()).ToString());
    EXPECT_EQ(a[0].status.code, TransactionRecordStatus::Confirmed);
    EXPECT_TRUE(a[0].status.countsForBalance);
    // The key starts with the block height padded to ten digits, so that comparing keys as text
    // orders them by height. The compared prefix stops before the parts that vary between runs.
    EXPECT_EQ(a[0].status.sortKey.substr(0, 13), "0000000001-1-");

    QList<TransactionRecord> b = Records(young);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].type, TransactionRecord::Mined);
    // Either code is accepted here. CheckAgainstRpc treats both alike, because it only asks
    // whether a mined row is not yet Confirmed.
    EXPECT_TRUE(b[0].status.code == TransactionRecordStatus::Immature ||
                b[0].status.code == TransactionRecordStatus::NotRelayed);
    // One confirmation now and 10 blocks to go make 11 in all, which coinbase 1 with its 12 has
    // already passed.
    EXPECT_EQ(b[0].status.maturesIn, 10);
    EXPECT_FALSE(b[0].status.countsForBalance);
    {
        LOCK2(cs_main, wallet->cs_wallet);
        EXPECT_TRUE(TransactionRecord::showTransaction(*wallet->GetWalletTx(young)));
        // Records has just updated the status and no block came in between, so nothing is stale.
        EXPECT_FALSE(b[0].statusUpdateNeeded());
    }
    EXPECT_EQ(b[0].getTxID(), QString::fromStdString(young.ToString()));
}

TEST_F(TransactionRecordTest, PaymentsDecompose)
{
    FollowChain();
    const COutPoint prev = chain->CoinbaseOutpoint(1);
    const CAmount in = chain->OutputFor(prev).nValue;
    const CAmount fee = 100000;
    const CAmount ten = 10 * DORNIELS_PER_COIN;

    // The types and amounts run in parallel with one entry for each expected record, not for each
    // output: a change output adds no entry.
    struct Case {
        const char* name;
        std::vector<CTxOut> outs;
        std::vector<int> types;
        std::vector<CAmount> amounts;
    };
    const CScript mine = chain->Script();
    // All cases spend the same coin of value in, so the amounts can be checked by hand. For two
    // payees, -(ten + fee) and -(in - ten - fee) add up to -in, the whole coin leaving the wallet.
    const std::vector<Case> cases = {
        // Change comes back: one record, the fee on the foreign output.
        {"send with change", {CTxOut(ten, ForeignScript()), CTxOut(in - ten - fee, mine)},
         {TransactionRecord::SentToAddress}, {-(ten + fee)}},
        // Two foreign outputs: only the first carries the fee.
        {"two payees", {CTxOut(ten, ForeignScript()), CTxOut(in - ten - fee, ForeignScript())},
         {TransactionRecord::SentToAddress, TransactionRecord::SentToAddress}, {-(ten + fee), -(in - ten - fee)}},
        // A script without a single destination is SentToOther.
        {"to other", {CTxOut(in - fee, CScript() << OP_TRUE)}, {TransactionRecord::SentToOther}, {-in}},
        // Everything the wallet's: one record worth minus the fee.
        {"to self", {CTxOut(in - fee, mine)}, {TransactionRecord::PaymentToSelf}, {-fee}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CMutableTransaction mtx = chain->Spend({prev}, c.outs);
        Commit(mtx);
        QList<TransactionRecord> recs = Records(mtx.GetHash());
        // An assertion rather than an expectation, because the loop below indexes recs by the size
        // of the expected list.
        ASSERT_EQ((size_t)recs.size(), c.types.size());
        for (size_t i = 0; i < c.types.size(); i++) {
            EXPECT_EQ(recs[i].type, c.types[i]);
            EXPECT_EQ(recs[i].credit + recs[i].debit, c.amounts[i]);
            EXPECT_EQ(recs[i].hash, mtx.GetHash());
            // Unconfirmed and just made: no block, not stale.
            EXPECT_EQ(recs[i].status.code, TransactionRecordStatus::Unconfirmed);
            // With no block, the height field holds the largest signed 32-bit value, which sorts
            // after every real height.
            EXPECT_EQ(recs[i].status.sortKey.substr(0, 11), "2147483647-");
        }
        if (c.types[0] == TransactionRecord::PaymentToSelf) {
            EXPECT_EQ(recs[0].address, "");
        }
        LOCK(wallet->cs_wallet);
        std::vector<uint256> zap{mtx.GetHash()}, removed;
        // The transaction is removed so that the next case can spend the same coin without
        // conflicting with this one.
        wallet->ZapSelectTx(zap, removed);
    }
}

TEST_F(TransactionRecordTest, StatusByDepthAndLockTime)
{
    FollowChain();
    const CMutableTransaction pay = Pay(2);
    chain->Mine({pay});
    // The payment is mined at height 13, on top of the 12 blocks. Each pass checks one depth and
    // then adds a block, so the tip stands at 19 after the loop. Depth 5 is still Confirming and
    // depth 6 is the first Confirmed.
    for (int depth = 1; depth <= 6; depth++) {
        SCOPED_TRACE(depth);
        QList<TransactionRecord> recs = Records(pay.GetHash());
        ASSERT_EQ(recs.size(), 1);
        EXPECT_EQ(recs[0].status.depth, depth);
        EXPECT_EQ(recs[0].status.code,
                  depth < 6 ? TransactionRecordStatus::Confirming : TransactionRecordStatus::Confirmed);
        // The key follows the block that holds the payment, so it stays at 13 while the depth
        // grows.
        EXPECT_EQ(recs[0].status.sortKey.substr(0, 11), "0000000013-");
        chain->MineEmpty(1);
    }

    struct LockCase {
        uint32_t nLockTime;
        int code;
    };
    // Lock times below 500000000 are block heights and the rest are Unix times, so the first case
    // is the highest possible height. The second sum is 2500000000, which needs the unsigned type.
    for (const LockCase& c : std::vector<LockCase>{{499999999, TransactionRecordStatus::OpenForBlocks},
                                                   {500000000 + 2000000000u, TransactionRecordStatus::OpenUntilDate}}) {
        SCOPED_TRACE(c.nLockTime);
        CMutableTransaction mtx = Pay(3);
        mtx.nLockTime = c.nLockTime;
        // A lock time is ignored when every input has the maximum sequence number, so the input
        // must be made non-final for the transaction to count as open.
        mtx.vin[0].nSequence = 0;
        // The signature covers the lock time and the sequence, so changing them after Pay requires
        // signing again.
        chain->Sign(mtx, 0, chain->OutputFor(chain->CoinbaseOutpoint(3)));
        Commit(mtx);
        QList<TransactionRecord> recs = Records(mtx.GetHash());
        ASSERT_EQ(recs.size(), 1);
        EXPECT_EQ(recs[0].status.code, c.code);
        // For a height, openFor is the number of blocks left, here 499999999 - 19 = 499999980; for
        // a date it is the lock time itself.
        if (c.code == TransactionRecordStatus::OpenForBlocks)
            EXPECT_EQ(recs[0].status.openFor, (int64_t)c.nLockTime - chainActive.Height());
        else
            EXPECT_EQ(recs[0].status.openFor, (int64_t)c.nLockTime);
        LOCK(wallet->cs_wallet);
        std::vector<uint256> zap{mtx.GetHash()}, removed;
        wallet->ZapSelectTx(zap, removed);
    }
}

TEST_F(TransactionRecordTest, ForeignInputsOutputsAndAbandoned)
{
    FollowChain();
    const COutPoint cb1 = chain->CoinbaseOutpoint(1), cb2 = chain->CoinbaseOutpoint(2);
    const CAmount in = chain->OutputFor(cb1).nValue;
    const CAmount fee = 100000;
    const CScript foreign = ForeignScript();

    // This hands a wallet coin to a foreign script, which gives the cases below a real output the
    // wallet knows about but does not own.
    const CMutableTransaction parent = chain->Spend({cb1}, {CTxOut(in - fee, foreign)});
    Commit(parent);
    const COutPoint theirs(parent.GetHash(), 0);

    // A foreign coin paid to the wallet's address.
    CMutableTransaction recv;
    recv.vin.push_back(CTxIn(theirs));
    recv.vout.push_back(CTxOut(in - 2 * fee, chain->Script()));
    // A foreign coin paid to a bare multisignature script of the wallet's key.
    CMutableTransaction multi;
    multi.vin.push_back(CTxIn(theirs));
    // The wallet holds the only key, so the output is its own, but a bare multisignature script is
    // not a plain address payment. The row therefore counts as received from other.
    multi.vout.push_back(CTxOut(in - 2 * fee, GetScriptForMultisig(1, {chain->Key().GetPubKey()})));
    // The wallet's coin and a foreign one, all paid away: net is minus ours.
    CMutableTransaction mixed;
    mixed.vin = {CTxIn(cb2), CTxIn(theirs)};
    // The inputs are worth in and in - fee, so this output leaves 2 * fee. The expected amount
    // ignores the foreign input and is minus the full value of cb2.
    mixed.vout.push_back(CTxOut(2 * in - 3 * fee, foreign));

    struct Case {
        const char* name;
        CMutableTransaction mtx;
        int type;
        CAmount amount;
        std::string address;
    };
    const std::vector<Case> cases = {
        {"received", recv, TransactionRecord::ReceivedWithAddress, in - 2 * fee,
         CKorvaneAddress(chain->Key().GetPubKey().GetID()).ToString()},
        {"multisig", multi, TransactionRecord::ReceivedFromOther, in - 2 * fee, "Alice"},
        {"mixed", mixed, TransactionRecord::Other, -chain->OutputFor(cb2).nValue, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            LOCK2(cs_main, wallet->cs_wallet);
            CWalletTx wtx(wallet.get(), MakeSharedTransaction(c.mtx));
            // Set in every case, yet only the multisig row is expected to show it: the received
            // row shows the wallet's address and the mixed row shows none.
            wtx.mapValue["from"] = "Alice";
            ASSERT_TRUE(wallet->AddToWallet(wtx));
        }
        QList<TransactionRecord> recs = Records(c.mtx.GetHash());
        ASSERT_EQ(recs.size(), 1);
        EXPECT_EQ(recs[0].type, c.type);
        EXPECT_EQ(recs[0].credit + recs[0].debit, c.amount);
        EXPECT_EQ(recs[0].address, c.address);
        EXPECT_FALSE(recs[0].involvesWatchOnly);
    }

    {
        LOCK2(cs_main, wallet->cs_wallet);
        ASSERT_TRUE(wallet->AbandonTransaction(parent.GetHash()));
    }
    QList<TransactionRecord> recs = Records(parent.GetHash());
    ASSERT_EQ(recs.size(), 1);
    EXPECT_EQ(recs[0].status.code, TransactionRecordStatus::Abandoned);
    // An abandoned transaction has no block either, so it sorts with the unconfirmed ones.
    EXPECT_EQ(recs[0].status.sortKey.substr(0, 11), "2147483647-");
}

TEST_F(TransactionRecordTest, WatchOnlyAndConflicted)
{
    FollowChain();
    const CAmount fee = 100000;
    CKey watchKey;
    watchKey.MakeNewKey(true);
    const CScript watch = GetScriptForDestination(watchKey.GetPubKey().GetID());
    {
        LOCK(wallet->cs_wallet);
        // Only the script is added, not watchKey, so the wallet can recognize coins paid to it but
        // cannot sign for them.
        ASSERT_TRUE(wallet->AddWatchOnly(watch));
    }
    const COutPoint cb1 = chain->CoinbaseOutpoint(1);
    const CAmount in = chain->OutputFor(cb1).nValue;

    // The wallet's coin paid to a watch-only address: every output is the
    // wallet's in some way, so one payment-to-self row, marked watch-only.
    const CMutableTransaction toWatch = chain->Spend({cb1}, {CTxOut(in - fee, watch)});
    chain->Mine({toWatch});
    QList<TransactionRecord> a = Records(toWatch.GetHash());
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].type, TransactionRecord::PaymentToSelf);
    EXPECT_TRUE(a[0].involvesWatchOnly);

    // A foreign coin received on the watch-only address.
    CMutableTransaction recv;
    // The random hash refers to no transaction in the wallet, so the input counts as foreign and
    // the row is a pure receipt.
    recv.vin.push_back(CTxIn(COutPoint(GetRandHash(), 0)));
    recv.vout.push_back(CTxOut(3 * DORNIELS_PER_COIN, watch));
    {
        LOCK2(cs_main, wallet->cs_wallet);
        ASSERT_TRUE(wallet->AddToWallet(CWalletTx(wallet.get(), MakeSharedTransaction(recv))));
    }
    QList<TransactionRecord> b = Records(recv.GetHash());
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].type, TransactionRecord::ReceivedWithAddress);
    EXPECT_EQ(b[0].address, CKorvaneAddress(watchKey.GetPubKey().GetID()).ToString());
    EXPECT_TRUE(b[0].involvesWatchOnly);
    EXPECT_EQ(b[0].credit, 3 * DORNIELS_PER_COIN);

    // The watch-only coin spent elsewhere (by whoever holds its key): its
    // input is the wallet's (watch-only), so a send.
    CMutableTransaction spend;
    spend.vin.push_back(CTxIn(COutPoint(toWatch.GetHash(), 0)));
    spend.vout.push_back(CTxOut(in - 2 * fee, CScript() << OP_TRUE));
    {
        LOCK2(cs_main, wallet->cs_wallet);
        ASSERT_TRUE(wallet->AddToWallet(CWalletTx(wallet.get(), MakeSharedTransaction(spend))));
    }
    QList<TransactionRecord> c = Records(spend.GetHash());
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c[0].type, TransactionRecord::SentToOther);
    EXPECT_TRUE(c[0].involvesWatchOnly);
    // The spent output was worth in - fee. The new output takes in - 2 * fee and the remaining fee
    // is charged to the same record, so the debit is the whole coin.
    EXPECT_EQ(c[0].debit, -(in - fee));

    // A payment whose coin a mined double spend took: conflicted, negative
    // depth, counting for nothing.
    const CMutableTransaction lost = Pay(2);
    Commit(lost);
    EXPECT_EQ(Records(lost.GetHash())[0].status.code, TransactionRecordStatus::Unconfirmed);
    // The second argument makes this a different transaction spending the same coinbase. Mining an
    // identical one would confirm lost instead of conflicting with it.
    chain->Mine({Pay(2, 2 * fee)});
    // The records are fetched again because a status is a snapshot from the last update and would
    // still say Unconfirmed.
    QList<TransactionRecord> d = Records(lost.GetHash());
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d[0].type, TransactionRecord::PaymentToSelf);
    EXPECT_EQ(d[0].status.code, TransactionRecordStatus::Conflicted);
    EXPECT_LT(d[0].status.depth, 0);
    EXPECT_FALSE(d[0].status.countsForBalance);
    EXPECT_FALSE(d[0].involvesWatchOnly);
}

} // namespace
