// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Funding raw transactions, fee bumping, script addresses and account moves
// through the command table, over a wallet on a regtest chain whose
// coinbases pay it. Fees, inputs and redeem scripts are read back by an
// independent Python reader of the wire form (py/wallet_fund_check.py).

#include <common/base58.h>
#include <common/core_io.h>
#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/parameters.h>
#include <rpc/register.h>
#include <rpc/rpcbumpfee.h>
#include <rpc/rpcwallet.h>
#include <rpc/server.h>
#include <script/sign.h>
#include <script/standard.h>
#include <util/args.h>
#include <util/moneystr.h>
#include <util/strencodings.h>
#include <wallet/wallet.h>

#include <test/helpers/ecc.h>
#include <test/helpers/python.h>
#include <test/helpers/rpccall.h>
#include <test/helpers/walletchain.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The static's initializer runs on the first call in the process and not again, so the many
// fixtures share a single registration in the global command table.
void RegisterOnce()
{
    static const bool done = [] {
        RegisterBlockchainRPCCommands(tableRPC);
        RegisterWalletRPCCommands(tableRPC);
        // Warmup is global as well, and it is ended here only if it is still on when this runs.
        if (RPCIsInWarmup(nullptr)) SetRPCWarmupFinished();
        return true;
    }();
    (void)done;
}

UniValue J(const std::string& json) { return ParamsFromJson(json); }
// Wraps text in quotes for J without escaping it, so it suits hex strings and addresses but not
// text holding a quote or a backslash.
std::string Q(const std::string& s) { return "\"" + s + "\""; }
const CAmount COIN_VT = DORNIELS_PER_COIN;

// The command table reaches the wallet through the global pwalletMain, so the fixture points that
// at its own wallet for the length of a test. Tests also change process-wide settings such as
// fWalletRbf; TearDown puts these back so that no test depends on which one ran before it.
class WalletFundRpc : public WalletChainTest
{
protected:
    // Fresh for each test and not added to the wallet, so outputs to foreignScript count as
    // payments to somebody else and not as change or own funds.
    CKey foreignKey;
    CScript foreignScript;

    void SetUp() override
    {
        // The base class has to run first, because the lines below use the wallet it provides.
        // RegisterOnce must come before a test's first CallRpc.
        WalletChainTest::SetUp();
        RegisterOnce();
        FollowChain();
        ASSERT_TRUE(wallet->TopUpKeyPool(20));
        // A raw pointer to the object that wallet still owns. TearDown clears it before the base
        // class tears down, so the global does not outlive its target.
        pwalletMain = wallet.get();
        wallet->fBroadcastEnabled = true;
        foreignKey.MakeNewKey(true);
        foreignScript = GetScriptForDestination(foreignKey.GetPubKey().GetID());
    }
    void TearDown() override
    {
        fWalletRbf = DEFAULT_WALLET_RBF;
        payTxFee = CFeeRate(0);
        pwalletMain = nullptr;
        WalletChainTest::TearDown();
    }

    // Encodes an unsigned transaction from the parts as given. Nothing is checked here, which lets
    // tests build ones without inputs, without outputs or with an input the wallet does not know.
    std::string RawHex(const std::vector<CTxIn>& vin, const std::vector<CTxOut>& vout)
    {
        CMutableTransaction mtx;
        mtx.vin = vin;
        mtx.vout = vout;
        return EncodeHexTx(CTransaction(mtx));
    }
    // What a refused call must leave as it was.
    std::string Snapshot()
    {
        // Both locks are held across the nested commands, so the parts of the string describe a
        // single moment.
        LOCK2(cs_main, wallet->cs_wallet);
        // The slashes keep neighbouring numbers apart: sizes 1 and 12 give "1/12", where plain
        // joining would give the same "112" as 11 and 2. The wallet and pool parts are counts, so
        // swapping one entry for another leaves them equal. Accounts are listed with zero
        // confirmations, so unconfirmed changes show in the balances too.
        return CallRpc("listlockunspent").write() + std::to_string(wallet->GetKeyPoolSize()) + "/" +
               std::to_string(wallet->mapWallet.size()) + "/" + std::to_string(mempool.size()) + "/" +
               CallRpc("listaccounts", J("[0]")).write();
    }
    // The Python reader's lines for tx, with every wallet output's value known.
    std::vector<std::string> ReadBack(const std::string& hex)
    {
        // A transaction's wire form names the outputs it spends but not their values, so a fee
        // cannot be computed from the hex alone. The "prev" lines supply txid, index and value for
        // the outputs of every wallet transaction; the "tx" line comes last, once those values are
        // known.
        std::string in;
        {
            LOCK(wallet->cs_wallet);
            for (const auto& item : wallet->mapWallet)
                for (unsigned int n = 0; n < item.second.tx->vout.size(); n++)
                    in += "prev " + item.first.GetHex() + " " + std::to_string(n) + " " +
                          std::to_string(item.second.tx->vout[n].nValue) + "\n";
        }
        in += "tx " + hex + "\n";
        // Runs after the block above has released the wallet lock, so the wallet is not held while
        // Python works.
        return SplitLines(RunPython("wallet_fund_check.py", in));
    }
    // A payment of nValue to the foreign key made and committed by the
    // wallet (into the pool), replaceable when fWalletRbf is set.
    uint256 Pay(CAmount nValue)
    {
        // Goes through the wallet directly and not through a command, so tests get a payment
        // without relying on the code they check. The fee comes on top of nValue, since the
        // recipient's last field, fee subtraction, is false.
        CWalletTx wtx;
        CReserveKey key(wallet.get());
        CAmount nFee;
        int nChangePos = -1;
        std::string strError;
        // EXPECT and not ASSERT, because gtest's fatal assertions work only in functions returning
        // void. A failure here is reported, but the function runs on and still returns a hash.
        EXPECT_TRUE(wallet->CreateTransaction({CRecipient{foreignScript, nValue, false}}, wtx, key, nFee, nChangePos,
                                              strError))
            << strError;
        CValidationState state;
        wallet->CommitTransaction(wtx, key, nullptr, state);
        EXPECT_TRUE(state.IsValid()) << state.GetRejectReason();
        return wtx.GetHash();
    }
};

TEST_F(WalletFundRpc, FundBadInputRefusedAndNothingChanged)
{
    // The inputs for the table: one output for the option checks, two so that output positions can
    // be repeated or overrun, an input with no outputs at all, and an input whose previous
    // transaction the wallet does not have.
    const std::string one = RawHex({}, {CTxOut(COIN_VT, foreignScript)});
    const std::string two = RawHex({}, {CTxOut(COIN_VT, foreignScript), CTxOut(COIN_VT, foreignScript)});
    const std::string none = RawHex({CTxIn(chain->CoinbaseOutpoint(1))}, {});
    const std::string foreignIn = RawHex({CTxIn(COutPoint(uint256S("ab"), 0))}, {CTxOut(COIN_VT, foreignScript)});
    struct Row {
        std::string params;
        int code;
        std::string message;
    };
    // Rows go from wrong types and keys (-3), through bad values, to failures inside the wallet
    // (-32603). The positions sit at the edges: with one output, change can go to 0 or 1, so 2 is
    // the first value too large; with two outputs the fee can be taken from 0 or 1, so 2 is again
    // the first refused.
    const std::vector<Row> rows = {
        {"[1]", -3, "Expected type string, got number"},
        {"[" + Q(one) + ", 5]", -3, "Expected type object, got number"},
        {"[" + Q(one) + ", {\"feerate\": 0.001}]", -3, "Unexpected key feerate"},
        {"[" + Q(one) + ", {\"changePosition\": \"1\"}]", -3, "Expected type number for changePosition, got string"},
        {"[" + Q(one) + ", {\"feeRate\": \"x\"}]", -3, "Invalid amount"},
        {"[" + Q(one) + ", {\"changeAddress\": \"nope\"}]", -8, "changeAddress must be a valid vestralon address"},
        {"[\"zz\"]", -22, "TX decode failed"},
        {"[" + Q(none) + "]", -8, "TX must have at least one output"},
        {"[" + Q(one) + ", {\"changePosition\": 2}]", -8, "changePosition out of bounds"},
        {"[" + Q(one) + ", {\"changePosition\": -2}]", -8, "changePosition out of bounds"},
        {"[" + Q(two) + ", {\"subtractFeeFromOutputs\": [0, 0]}]", -8, "Invalid parameter, duplicated position: 0"},
        {"[" + Q(two) + ", {\"subtractFeeFromOutputs\": [-1]}]", -8, "Invalid parameter, negative position: -1"},
        {"[" + Q(two) + ", {\"subtractFeeFromOutputs\": [2]}]", -8, "Invalid parameter, position too large: 2"},
        // Failures inside the wallet, after selection: nothing may stay
        // locked and the change key goes back.
        {"[" + Q(one) + ", {\"feeRate\": 0, \"lockUnspents\": true}]", -32603, "Transaction too large for fee policy"},
        {"[" + Q(foreignIn) + ", {\"lockUnspents\": true}]", -32603, "Insufficient funds"},
        {"[" + Q(RawHex({}, {CTxOut(MAX_MONEY, foreignScript)})) + ", {\"lockUnspents\": true}]", -32603,
         "Insufficient funds"},
    };
    // A call tops the key pool up before it reserves; after one
    // successful call the pool size is the mark a refusal must keep.
    CallRpc("fundrawtransaction", J("[" + Q(one) + ", {\"reserveChangeKey\": false}]"));
    const std::string before = Snapshot();
    for (const Row& row : rows) {
        RpcFailure f = CallRpcFails("fundrawtransaction", J(row.params));
        EXPECT_EQ(f.code, row.code) << row.params;
        EXPECT_EQ(f.message, row.message) << row.params;
        // Compared after each row and not once at the end, so a lock or key left behind is
        // reported with the parameters that caused it.
        EXPECT_EQ(Snapshot(), before) << row.params;
    }
}

// Follows one transaction the whole way: funded by the command, read back by Python, compared with
// the wallet's locks, signed, and offered to the pool.
TEST_F(WalletFundRpc, FundSignSendKeepsInputsFirstAndLocksAdded)
{
    const COutPoint existing = chain->CoinbaseOutpoint(1);
    const CAmount v1 = chain->OutputFor(existing).nValue;
    // More than the existing input holds, so the wallet has to add one.
    const std::string hex = RawHex({CTxIn(existing)}, {CTxOut(v1 + COIN_VT, foreignScript)});
    const UniValue r = CallRpc("fundrawtransaction", J("[" + Q(hex) + ", {\"changePosition\": 1, \"lockUnspents\": true}]"));
    // Compares the names and their order, so a reordered reply fails as well.
    ASSERT_EQ(r.getKeys(), std::vector<std::string>({"hex", "changepos", "fee"}));
    EXPECT_EQ(r["changepos"].get_int(), 1);

    const std::vector<std::string> lines = ReadBack(r["hex"].get_str());
    ASSERT_GE(lines.size(), 5u);
    // The command reports the fee as a decimal coin amount while the reader prints base units,
    // hence the conversion.
    EXPECT_EQ(lines[0], "fee " + std::to_string(AmountFromValue(r["fee"])));
    // The caller's input must stay at index 0, with the wallet's additions after it. The checks on
    // locks below rely on that order.
    EXPECT_EQ(lines[1], "in " + existing.hash.GetHex() + " " + std::to_string(existing.n) + " 0");

    CMutableTransaction funded;
    ASSERT_TRUE(DecodeHexTx(funded, r["hex"].get_str(), true));
    ASSERT_EQ(funded.vout.size(), 2u);
    EXPECT_EQ(funded.vout[0].nValue, v1 + COIN_VT);
    {
        LOCK(wallet->cs_wallet);
        EXPECT_TRUE(wallet->IsChange(funded.vout[1]));
    }
    ASSERT_GE(funded.vin.size(), 2u);
    const UniValue locked = CallRpc("listlockunspent");
    // lockUnspents locks what the wallet added and not the input the caller brought, so two inputs
    // mean one lock.
    ASSERT_EQ(locked.size(), funded.vin.size() - 1);
    // Starts at 1 to skip the caller's input. The order of listlockunspent is not assumed, so each
    // added input is searched for; together with the equal count above, this shows that the locked
    // set is exactly the added inputs.
    for (unsigned int i = 1; i < funded.vin.size(); i++) {
        bool found = false;
        for (const UniValue& l : locked.getValues())
            found |= l["txid"].get_str() == funded.vin[i].prevout.hash.GetHex() &&
                     l["vout"].get_int() == (int)funded.vin[i].prevout.n;
        EXPECT_TRUE(found) << i;
    }

    {
        LOCK(wallet->cs_wallet);
        // Signing must wait until funding is complete, because SIGHASH_ALL commits to the full set
        // of inputs and outputs. Signing input 1 does not spoil the signature of input 0, since
        // the other inputs' scripts are blanked in the signed hash.
        for (unsigned int i = 0; i < funded.vin.size(); i++) {
            // at() throws for an unknown transaction. That does not happen here, because the
            // caller's input is a coinbase paying the wallet and the others were picked by the
            // wallet.
            const CTxOut& prev = wallet->mapWallet.at(funded.vin[i].prevout.hash).tx->vout[funded.vin[i].prevout.n];
            ASSERT_TRUE(SignSignature(*wallet, prev.scriptPubKey, funded, i, prev.nValue, SIGHASH_ALL));
        }
    }
    LOCK(cs_main);
    CValidationState state;
    // The pool verifies the signatures against the outputs being spent, so acceptance shows that
    // the funded transaction works in practice and not merely that it decodes.
    EXPECT_TRUE(AcceptToMemoryPool(mempool, state, MakeSharedTransaction(funded), false, nullptr))
        << state.GetRejectReason();
}

TEST_F(WalletFundRpc, FundCoveredAndOlderBooleanForm)
{
    // Its own input already covers output and fee: no input, no change.
    const COutPoint existing = chain->CoinbaseOutpoint(2);
    const CAmount v = chain->OutputFor(existing).nValue;
    // The output is 1000000 base units short of the input, and that difference is what can pay the
    // fee.
    const std::string hex = RawHex({CTxIn(existing)}, {CTxOut(v - 1000000, foreignScript)});
    // The second parameter may be missing, a plain boolean (the older form) or an options object;
    // each form has to fund the same transaction.
    for (const char* opt : {"", ", true", ", false", ", {}"}) {
        const UniValue r = CallRpc("fundrawtransaction", J("[" + Q(hex) + opt + "]"));
        CMutableTransaction funded;
        ASSERT_TRUE(DecodeHexTx(funded, r["hex"].get_str(), true));
        EXPECT_EQ(funded.vin.size(), 1u) << opt;
        // What is left after the fee may come back as change, so the output count is tied to the
        // reported position: -1 goes with the one original output, any other value with two.
        EXPECT_EQ(funded.vout.size(), r["changepos"].get_int() == -1 ? 1u : 2u) << opt;
        const std::vector<std::string> lines = ReadBack(r["hex"].get_str());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "fee " + std::to_string(AmountFromValue(r["fee"]))) << opt;
    }
    // Change at the end when asked for the position past the last output.
    const std::string small = RawHex({}, {CTxOut(COIN_VT, foreignScript)});
    EXPECT_EQ(CallRpc("fundrawtransaction", J("[" + Q(small) + ", {\"changePosition\": 1}]"))["changepos"].get_int(), 1);
}

TEST_F(WalletFundRpc, FundReserveChangeKeyFalseReturnsTheKey)
{
    const std::string one = RawHex({}, {CTxOut(COIN_VT, foreignScript)});
    // The first call may top the pool up; the size after it is the mark.
    CallRpc("fundrawtransaction", J("[" + Q(one) + ", {\"reserveChangeKey\": false}]"));
    // Read after a call that gave its key back, so the pool is already topped up and the calls
    // below change its size only by keeping a key.
    const unsigned int before = wallet->GetKeyPoolSize();
    CallRpc("fundrawtransaction", J("[" + Q(one) + ", {\"reserveChangeKey\": false}]"));
    EXPECT_EQ(wallet->GetKeyPoolSize(), before);
    CallRpc("fundrawtransaction", J("[" + Q(one) + "]"));
    // Without the option the change key stays reserved, so the pool ends exactly one smaller than
    // the mark.
    EXPECT_EQ(wallet->GetKeyPoolSize(), before - 1);
}

// The worked example: old size 200 paying 20000 (rate 100000), signed size
// 202, the rules asking 20200; the floor is 100000 + 1 + 5000 per 1000 bytes.
TEST(BumpFeeArithmetic, WorkedExample)
{
    // The increment is a process-wide global that the bumpfee tests also read, so it is put back
    // at the end. The checks between are EXPECTs, which do not leave early and skip that.
    const CFeeRate savedIncrement = ::incrementalRelayFee;
    ::incrementalRelayFee = CFeeRate(1000);
    CFeeRate rate;
    // 20000 * 1000 / 200 gives the old rate 100000, so the floor rate is 105001. For 202 bytes
    // that is 21210.202, rounded down to 21210, which beats the 20200 asked by the rules.
    EXPECT_EQ(BumpedFeeFromRules(20000, 200, 202, 20200, rate), 21210);
    EXPECT_EQ(rate, CFeeRate(105001));
    // A rule fee above the floor is kept.
    EXPECT_EQ(BumpedFeeFromRules(20000, 200, 202, 30000, rate), 30000);
    // When the rule fee wins, the rate is worked back from it: 30000 * 1000 / 202, rounded down to
    // 148514.
    EXPECT_EQ(rate, CFeeRate(30000, 202));
    // The node's increment wins when it is the larger.
    ::incrementalRelayFee = CFeeRate(10000);
    // 10000 replaces the 5000 in the floor: 100000 + 1 + 10000 = 110001, which for 202 bytes gives
    // 22220.
    EXPECT_EQ(BumpedFeeFromRules(20000, 200, 202, 20200, rate), CFeeRate(110001).GetFee(202));
    ::incrementalRelayFee = savedIncrement;
}

TEST_F(WalletFundRpc, BumpFeeReplacesInPoolAndRefusesSecondBump)
{
    // Must be set before Pay, since replaceability is fixed when the payment is created.
    fWalletRbf = true;
    const uint256 oldId = Pay(COIN_VT);
    ASSERT_TRUE(mempool.exists(oldId));
    CAmount oldFee;
    int64_t signedSize, oldSize;
    {
        LOCK2(cs_main, wallet->cs_wallet);
        const CWalletTx& wtx = wallet->mapWallet.at(oldId);
        // Inputs less outputs. This is the fee because the wallet owns every input it spent, so
        // its debit covers them all.
        oldFee = wtx.GetDebit(ISMINE_SPENDABLE) - wtx.tx->GetValueOut();
        // Two sizes are needed: the replacement is priced on the largest size it may have once
        // signed, while the old rate comes from the size the payment really has. Real signatures
        // can be shorter than the placeholders, so the two may differ by a little.
        signedSize = CalculateMaximumSignedTxSize(*wtx.tx);
        oldSize = GetVirtualTransactionSize(*wtx.tx);
    }

    // Refusals leave wallet and pool alone.
    const std::string before = Snapshot();
    struct Row {
        std::string options;
        int code;
        std::string message;
    };
    // The first row combines two options that clash, and "conftarget" shows that keys are
    // case-sensitive. The last message depends on the payment's size, which is why signedSize is
    // worked out beforehand.
    const std::vector<Row> rows = {
        {"{\"confTarget\": 2, \"totalFee\": 50000}", -8,
         "confTarget and totalFee options should not both be set. Please provide either a confirmation target for "
         "fee estimation or an explicit total fee for the transaction."},
        {"{\"confTarget\": 0}", -8, "Invalid confTarget (cannot be <= 0)"},
        {"{\"conftarget\": 2}", -3, "Unexpected key conftarget"},
        {"{\"replaceable\": 1}", -3, "Expected type bool for replaceable, got number"},
        {"{\"totalFee\": 1}", -8,
         "Insufficient totalFee (cannot be less than required fee " + FormatMoney(CWallet::GetRequiredFee(signedSize)) + ")"},
    };
    for (const Row& row : rows) {
        RpcFailure f = CallRpcFails("bumpfee", J("[" + Q(oldId.GetHex()) + ", " + row.options + "]"));
        EXPECT_EQ(f.code, row.code) << row.options;
        EXPECT_EQ(f.message, row.message) << row.options;
        EXPECT_EQ(Snapshot(), before) << row.options;
    }
    // A well-formed id that the wallet does not hold gets its own code, apart from the option
    // errors above.
    EXPECT_EQ(CallRpcFails("bumpfee", J("[" + Q(uint256S("ab").GetHex()) + "]")).code, -5);

    const UniValue r = CallRpc("bumpfee", J("[" + Q(oldId.GetHex()) + "]"));
    ASSERT_EQ(r.getKeys(), std::vector<std::string>({"txid", "origfee", "fee", "errors"}));
    EXPECT_EQ(r["errors"].size(), 0u);
    EXPECT_EQ(AmountFromValue(r["origfee"]), oldFee);
    CFeeRate expectedRate;
    // Uses the helper that WorkedExample checks by hand, fed with values taken before the bump. No
    // options were passed, so the rule fee is the one for the default target nTxConfirmTarget.
    const CAmount expectedFee = BumpedFeeFromRules(oldFee, oldSize, signedSize,
                                                   CWallet::GetMinimumFee(signedSize, nTxConfirmTarget, mempool),
                                                   expectedRate);
    EXPECT_EQ(AmountFromValue(r["fee"]), expectedFee);
    const uint256 newId = uint256S(r["txid"].get_str());
    EXPECT_TRUE(mempool.exists(newId));
    EXPECT_FALSE(mempool.exists(oldId));

    // The Python reader's fee of the replacement is what the command reports.
    const std::vector<std::string> lines = ReadBack(EncodeHexTx(*mempool.get(newId)));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "fee " + std::to_string(expectedFee));
    {
        LOCK(wallet->cs_wallet);
        // The two records are linked both ways, so either one leads to the other.
        EXPECT_EQ(wallet->mapWallet.at(oldId).mapValue.at("replaced_by_txid"), newId.GetHex());
        EXPECT_EQ(wallet->mapWallet.at(newId).mapValue.at("replaces_txid"), oldId.GetHex());
    }

    // The old payment has been replaced, so a further bump has to start from newId; the message
    // names it.
    RpcFailure again = CallRpcFails("bumpfee", J("[" + Q(oldId.GetHex()) + "]"));
    EXPECT_EQ(again.code, -32600);
    EXPECT_EQ(again.message, "Cannot bump transaction " + oldId.GetHex() + " which was already bumped by transaction " +
                                 newId.GetHex());

    // Not replaceable any more when asked so; the next bump is refused.
    const UniValue r2 = CallRpc("bumpfee", J("[" + Q(newId.GetHex()) + ", {\"replaceable\": false}]"));
    // write() already yields a quoted JSON string, so Q is not used here.
    RpcFailure final = CallRpcFails("bumpfee", J("[" + r2["txid"].write() + "]"));
    EXPECT_EQ(final.code, -5);
    EXPECT_EQ(final.message, "Transaction is not QEP 125 replaceable");
}

TEST_F(WalletFundRpc, BumpFeeNotReplaceableAndTotalFeeBelowIncrement)
{
    // Made before fWalletRbf is switched on, so this payment relies on the default that TearDown
    // restores after other tests.
    const uint256 plain = Pay(COIN_VT);
    RpcFailure f = CallRpcFails("bumpfee", J("[" + Q(plain.GetHex()) + "]"));
    EXPECT_EQ(f.code, -5);
    EXPECT_EQ(f.message, "Transaction is not QEP 125 replaceable");

    fWalletRbf = true;
    const uint256 id = Pay(COIN_VT);
    CAmount oldFee;
    int64_t signedSize, oldSize;
    {
        LOCK2(cs_main, wallet->cs_wallet);
        const CWalletTx& wtx = wallet->mapWallet.at(id);
        oldFee = wtx.GetDebit(ISMINE_SPENDABLE) - wtx.tx->GetValueOut();
        signedSize = CalculateMaximumSignedTxSize(*wtx.tx);
        oldSize = GetVirtualTransactionSize(*wtx.tx);
    }
    // The least total fee is the old rate applied to the signed size plus the relay increment for
    // that size. With 20000 paid for 200 bytes, a signed size of 202 and an increment of 1000 per
    // 1000 bytes, that is 20200 + 202 = 20402, so 20401 is refused.
    const CAmount oldPart = CFeeRate(oldFee, oldSize).GetFee(signedSize);
    const CAmount incPart = ::incrementalRelayFee.GetFee(signedSize);
    const std::string before = Snapshot();
    RpcFailure low = CallRpcFails("bumpfee", J("[" + Q(id.GetHex()) + ", {\"totalFee\": " +
                                               std::to_string(oldPart + incPart - 1) + "}]"));
    EXPECT_EQ(low.code, -8);
    EXPECT_EQ(low.message, "Insufficient totalFee, must be at least " + FormatMoney(oldPart + incPart) + " (oldFee " +
                               FormatMoney(oldPart) + " + incrementalFee " + FormatMoney(incPart) + ")");
    EXPECT_EQ(Snapshot(), before);
    // Exactly the minimum passes and is charged unchanged. The same payment can be used again
    // because the refusal left it unmarked.
    const UniValue r = CallRpc("bumpfee", J("[" + Q(id.GetHex()) + ", {\"totalFee\": " +
                                            std::to_string(oldPart + incPart) + "}]"));
    EXPECT_EQ(AmountFromValue(r["fee"]), oldPart + incPart);
}

// With no relay increment, a total fee at the old rate for a signed size
// equal to the old size does not raise the fee (the old rate rounds down):
// such a bump is refused and nothing changes. The old size equals the
// signed size when the real signature has the placeholder's 72 bytes,
// about every second payment.
TEST_F(WalletFundRpc, BumpFeeThatDoesNotRaiseTheFeeIsRefused)
{
    fWalletRbf = true;
    const CFeeRate savedIncrement = ::incrementalRelayFee;
    ::incrementalRelayFee = CFeeRate(0);
    bool tested = false;
    // A payment may not suit the case, so up to twelve are tried. If about half of them fit, all
    // twelve miss about once in 4096 runs.
    for (int i = 0; i < 12 && !tested; i++) {
        const uint256 id = Pay(COIN_VT);
        CAmount oldFee, minTotal;
        {
            LOCK2(cs_main, wallet->cs_wallet);
            const CWalletTx& wtx = wallet->mapWallet.at(id);
            oldFee = wtx.GetDebit(ISMINE_SPENDABLE) - wtx.tx->GetValueOut();
            const int64_t signedSize = CalculateMaximumSignedTxSize(*wtx.tx);
            // Both steps round down, so the result can fall just under the old fee even at equal
            // sizes: 4521 for 226 bytes gives rate 20004, and 20004 for 226 bytes gives 4520.
            minTotal = CFeeRate(oldFee, GetVirtualTransactionSize(*wtx.tx)).GetFee(signedSize);
            // Skips payments that would not reach the check under test: above oldFee the bump
            // would be a real raise, and below the required fee a different refusal applies.
            // Equality stays in, since an equal fee is no raise. Leaving through continue also
            // releases both locks.
            if (minTotal > oldFee || minTotal < CWallet::GetRequiredFee(signedSize)) continue;
        }
        // Taken inside the loop, after Pay, because each payment changes the counts and balances
        // in it.
        const std::string before = Snapshot();
        RpcFailure f = CallRpcFails("bumpfee", J("[" + Q(id.GetHex()) + ", {\"totalFee\": " + std::to_string(minTotal) + "}]"));
        EXPECT_EQ(f.code, -1);
        EXPECT_EQ(f.message, "New fee " + FormatMoney(minTotal) + " does not raise the old fee " + FormatMoney(oldFee) +
                                 "; the transaction is left as it is");
        EXPECT_EQ(Snapshot(), before);
        LOCK(wallet->cs_wallet);
        // Without this mark the payment does not count as replaced, so it can still be bumped
        // later.
        EXPECT_EQ(wallet->mapWallet.at(id).mapValue.count("replaced_by_txid"), 0u);
        tested = true;
    }
    ::incrementalRelayFee = savedIncrement;
    // Fails if no payment fitted, so the test cannot pass without having made its check.
    EXPECT_TRUE(tested);
}

TEST_F(WalletFundRpc, MultisigAndWitnessAddresses)
{
    // A compressed key of the wallet's own, and a pool key (this wallet's
    // version makes those uncompressed).
    CKey mineKey;
    // Made compressed on purpose: the same key is used for the witness address below, which an
    // uncompressed key cannot have.
    mineKey.MakeNewKey(true);
    const CPubKey mine = mineKey.GetPubKey();
    CPubKey poolKey;
    {
        LOCK(wallet->cs_wallet);
        // Has to come before addmultisigaddress. An address holds only the hash of a key, so the
        // command needs the wallet to find the public key behind it.
        ASSERT_TRUE(wallet->AddKeyPubKey(mineKey, mine));
        ASSERT_TRUE(wallet->GetKeyFromPool(poolKey));
    }
    CKey other;
    other.MakeNewKey(true);
    // Gives one key as an address and the other as raw hex, to cover both forms in one call. The
    // second key is not the wallet's, which hex allows because nothing has to be looked up.
    const std::string addr =
        CallRpc("addmultisigaddress", J("[2, [" + Q(CKorvaneAddress(mine.GetID()).ToString()) + ", " +
                                       Q(HexStr(other.GetPubKey())) + "]]"))
            .get_str();
    // The keys go in the same order as in the call, since their order is part of the redeem script
    // and so of the address.
    const std::vector<std::string> py = SplitLines(RunPython(
        "wallet_fund_check.py", "multisig 2 " + HexStr(mine) + " " + HexStr(other.GetPubKey()) + "\n"));
    ASSERT_EQ(py.size(), 1u);
    CKorvaneAddress ka(addr);
    ASSERT_TRUE(ka.IsValid());
    const CScript p2sh = GetScriptForDestination(ka.Get());
    // The reader answers "redeem <hex> p2sh <hex>" on one line. Adding 6 skips the marker " p2sh "
    // with its two spaces; the part before the marker is compared further down.
    EXPECT_EQ(py[0].substr(py[0].find(" p2sh ") + 6), HexStr(p2sh));
    {
        LOCK(wallet->cs_wallet);
        const CAddressBookData& e = wallet->mapAddressBook.at(ka.Get());
        EXPECT_EQ(e.name, "");
        EXPECT_EQ(e.purpose, "send");
        CScript redeem;
        // boost::get throws unless the address is a script hash, so this also checks the kind of
        // address.
        EXPECT_TRUE(wallet->GetCScript(boost::get<CScriptID>(ka.Get()), redeem));
        EXPECT_EQ("redeem " + HexStr(redeem), py[0].substr(0, py[0].find(" p2sh ")));
    }
    // The empty key list would be an error too, so code -11 shows that the account name is checked
    // first. The next call asks for three signatures from a single key.
    EXPECT_EQ(CallRpcFails("addmultisigaddress", J("[2, [], \"*\"]")).code, -11);
    EXPECT_EQ(CallRpcFails("addmultisigaddress", J("[3, [" + Q(HexStr(mine)) + "]]")).code, -1);

    const std::string keyAddr = CKorvaneAddress(mine.GetID()).ToString();
    {
        LOCK(cs_main);
        // Whether the rule is active depends on the chain, so the refusal is checked only while it
        // is not. Holding cs_main keeps the tip from moving between the test and the call.
        if (!IsWitnessEnabled(chainActive.Tip(), Params().GetConsensus())) {
            RpcFailure f = CallRpcFails("addwitnessaddress", J("[" + Q(keyAddr) + "]"));
            EXPECT_EQ(f.code, -4);
            EXPECT_EQ(f.message, "Segregated witness not enabled on network");
        }
    }
    // Lets the command work before activation, so the rest of the test runs the same way in either
    // state.
    SoftSetArg("-walletprematurewitness", "1");
    const std::string w = CallRpc("addwitnessaddress", J("[" + Q(keyAddr) + "]")).get_str();
    // Asking again gives the same address, and passing the witness address itself returns it and
    // does not wrap it a second time.
    EXPECT_EQ(CallRpc("addwitnessaddress", J("[" + Q(keyAddr) + "]")).get_str(), w);
    EXPECT_EQ(CallRpc("addwitnessaddress", J("[" + Q(w) + "]")).get_str(), w);
    {
        LOCK(wallet->cs_wallet);
        CScript witness;
        ASSERT_TRUE(wallet->GetCScript(boost::get<CScriptID>(CKorvaneAddress(w).Get()), witness));
        // Version 0 (00) followed by a push of 20 bytes (14 in hex), the hash of the public key.
        // The address w is the script hash of these 22 bytes.
        EXPECT_EQ(HexStr(witness), "0014" + HexStr(mine.GetID()));
        EXPECT_EQ(wallet->mapAddressBook.at(CKorvaneAddress(w).Get()).purpose, "receive");
    }
    // This key is part of the multisig script stored above, but knowing that script does not make
    // the key itself known to the wallet.
    RpcFailure unknown = CallRpcFails("addwitnessaddress", J("[" + Q(CKorvaneAddress(other.GetPubKey().GetID()).ToString()) + "]"));
    EXPECT_EQ(unknown.code, -4);
    EXPECT_EQ(unknown.message, "Public key or redeemscript not known to wallet, or the key is uncompressed");
    // Witness scripts need compressed keys. The guard lets the test hold for a wallet whose pool
    // keys are compressed as well.
    if (!poolKey.IsCompressed()) {
        RpcFailure uncompressed =
            CallRpcFails("addwitnessaddress", J("[" + Q(CKorvaneAddress(poolKey.GetID()).ToString()) + "]"));
        EXPECT_EQ(uncompressed.code, -4);
    }
    EXPECT_EQ(CallRpcFails("addwitnessaddress", J("[\"nope\"]")).code, -5);
    ForceSetArg("-walletprematurewitness", "0");
}

TEST_F(WalletFundRpc, MoveAndListAccounts)
{
    // A move is bookkeeping between account names and needs no balance: "a" holds nothing, so it
    // goes to -1 while "b" gains 1.
    EXPECT_TRUE(CallRpc("move", J("[\"a\", \"b\", 1]")).get_bool());
    const UniValue l = CallRpc("listaccounts");
    EXPECT_EQ(l["a"].getValStr(), "-1.00000000");
    EXPECT_EQ(l["b"].getValStr(), "1.00000000");
    EXPECT_EQ(l.getKeys()[0], ""); // the empty name first: the coinbases
    // Takes 2 from "a" and adds 2 to it, so the balance below must still be -1. The 6 and the text
    // fill the optional confirmation count and comment.
    EXPECT_TRUE(CallRpc("move", J("[\"a\", \"a\", 2, 6, \"same\"]")).get_bool());
    EXPECT_EQ(CallRpc("listaccounts")["a"].getValStr(), "-1.00000000");

    const std::string before = Snapshot();
    struct Row {
        std::string params;
        int code;
        std::string message;
    };
    // Zero and a negative amount fail with different messages, and "*" is refused on either side.
    // The last row passes the confirmation count as a string, which is not converted to a number.
    const std::vector<Row> rows = {
        {"[\"a\", \"b\", 0]", -3, "Invalid amount for send"},
        {"[\"a\", \"b\", -1]", -3, "Amount out of range"},
        {"[\"*\", \"b\", 1]", -11, "Invalid account name"},
        {"[\"a\", \"*\", 1]", -11, "Invalid account name"},
        {"[\"a\", \"b\", 1, \"6\"]", -1, "JSON value is not an integer as expected"},
    };
    for (const Row& row : rows) {
        RpcFailure f = CallRpcFails("move", J(row.params));
        EXPECT_EQ(f.code, row.code) << row.params;
        EXPECT_EQ(f.message, row.message) << row.params;
    }
    // The snapshot holds the account balances, so a move that was only half written before its
    // refusal would show here.
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
