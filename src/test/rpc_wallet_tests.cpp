// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet's key, encryption, information and balance commands through
// the command table, over a wallet on a regtest chain whose coinbases pay
// it; the relock timer runs on a timer back-end the test fires by hand.

#include <common/base58.h>
#include <rpc/register.h>
#include <rpc/rpcwallet.h>
#include <rpc/server.h>
#include <util/time.h>
#include <wallet/unlocktime.h>
#include <wallet/wallet.h>

#include <test/helpers/ecc.h>
#include <test/helpers/rpccall.h>
#include <test/helpers/walletchain.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps every timer's function; Fire runs the pending ones.
class ManualTimers : public RPCTimerInterface
{
public:
    struct Timer : public RPCTimerBase {
        ManualTimers* owner;
        std::function<void()> func;
        int64_t millis;
        ~Timer() override
        {
            if (owner) owner->Forget(this);
        }
    };
    std::vector<Timer*> pending;

    // The server keeps its timers until the process ends, after this test's
    // fixture is gone: the timers left must not reach back into it.
    ~ManualTimers() override
    {
        for (Timer* t : pending) t->owner = nullptr;
    }

    const char* Name() override { return "manual"; }
    RPCTimerBase* NewTimer(std::function<void()>& func, int64_t millis) override
    {
        Timer* t = new Timer;
        t->owner = this;
        t->func = func;
        t->millis = millis;
        pending.push_back(t);
        return t;
    }
    void Forget(Timer* t) { pending.erase(std::remove(pending.begin(), pending.end(), t), pending.end()); }
    void Fire()
    {
        std::vector<Timer*> now = pending;
        for (Timer* t : now) t->func();
    }
};

std::string Q(const std::string& s) { return "[\"" + s + "\"]"; }

UniValue Call(const std::string& method, const std::string& params = "[]")
{
    return CallRpc(method, ParamsFromJson(params));
}
RpcFailure Fails(const std::string& method, const std::string& params = "[]")
{
    return CallRpcFails(method, ParamsFromJson(params));
}

// What the actor gives for a help request: the help text it throws, or
// the value it returns written as JSON ("true" for an encryption command
// in the other state, "null" without a wallet).
std::string HelpAnswer(const std::string& method)
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = UniValue(UniValue::VARR);
    req.fHelp = true;
    try {
        return tableRPC[method]->actor(req).write();
    } catch (const std::exception& e) {
        return e.what();
    }
}

class WalletRpc : public WalletChainTest
{
protected:
    void SetUp() override
    {
        WalletChainTest::SetUp();
        RegisterRpcTablesOnce({RegisterMiscRPCCommands, RegisterWalletRPCCommands});
        FollowChain();
        pwalletMain = wallet.get();
        nWalletUnlockTime = 0;
    }
    void TearDown() override
    {
        RPCUnsetTimerInterface(&timers);
        pwalletMain = nullptr;
        WalletChainTest::TearDown();
    }
    bool Locked() { return wallet->IsWalletLocked(); }
    ManualTimers timers;
};

TEST_F(WalletRpc, EncryptionCommandsAnswerOnlyInTheirStateAndTheDeadlineFollowsTheLock)
{
    // Unencrypted: the three unlock commands hide their help and refuse.
    EXPECT_EQ(HelpAnswer("walletlock"), "true");
    EXPECT_EQ(HelpAnswer("walletpassphrase"), "true");
    EXPECT_EQ(HelpAnswer("encryptwallet").substr(0, 14), "encryptwallet ");
    EXPECT_EQ(Fails("walletlock", "[1, 2]").code, -15);
    EXPECT_EQ(Fails("encryptwallet", "[\"\"]").message,
              "encryptwallet <passphrase>\nEncrypts the wallet with <passphrase>.");

    ASSERT_TRUE(wallet->EncryptWallet("pw"));
    EXPECT_EQ(HelpAnswer("encryptwallet"), "true");
    EXPECT_EQ(Fails("walletlock", "[1]").message.substr(0, 11), "walletlock\n");
    EXPECT_EQ(Call("getwalletinfo")["unlocked_until"].get_int64(), 0);

    // Without a timer back-end nothing would relock it: refused, locked.
    RpcFailure e = Fails("walletpassphrase", "[\"pw\", 60]");
    EXPECT_EQ(e.code, -32603);
    EXPECT_EQ(e.message, "No timer handler registered for RPC");
    EXPECT_TRUE(Locked());
    EXPECT_EQ(nWalletUnlockTime.load(), 0);

    RPCSetTimerInterface(&timers);
    const int64_t now = GetTime();
    Call("walletpassphrase", "[\"pw\", 60]");
    EXPECT_FALSE(Locked());
    EXPECT_GE(nWalletUnlockTime.load(), now + 60);
    ASSERT_EQ(timers.pending.size(), 1u);
    EXPECT_EQ(timers.pending[0]->millis, 60000);
    // Re-arming replaces the timer; a huge timeout is cut to its bound.
    Call("walletpassphrase", "[\"pw\", 9223372036854775807]");
    ASSERT_EQ(timers.pending.size(), 1u);
    EXPECT_EQ(timers.pending[0]->millis, 100000000LL * 1000);
    EXPECT_LE(nWalletUnlockTime.load(), GetTime() + 100000000);
    timers.Fire();
    EXPECT_TRUE(Locked());
    EXPECT_EQ(nWalletUnlockTime.load(), 0);

    // A wrong old pass phrase locks the wallet and clears the deadline.
    Call("walletpassphrase", "[\"pw\", 60]");
    EXPECT_EQ(Fails("walletpassphrasechange", "[\"wrong\", \"new\"]").code, -14);
    EXPECT_TRUE(Locked());
    EXPECT_EQ(nWalletUnlockTime.load(), 0);
    EXPECT_EQ(Fails("walletpassphrase", "[\"wrong\", 60]").code, -14);
    EXPECT_TRUE(Locked());

    // Locked: new keys only while the pool lasts, no refill, no signing.
    EXPECT_EQ(Fails("keypoolrefill").code, -13);
    EXPECT_EQ(Fails("signmessage", "[\"x\", \"m\"]").code, -13);
    EXPECT_FALSE(Call("getnewaddress").get_str().empty());
}

TEST_F(WalletRpc, AddressesAndAccounts)
{
    Call("keypoolrefill");
    EXPECT_EQ(Call("getwalletinfo")["keypoolsize"].get_int(), 101);
    Call("keypoolrefill", "[5]");
    EXPECT_EQ(Call("getwalletinfo")["keypoolsize"].get_int(), 101);
    EXPECT_EQ(Fails("keypoolrefill", "[4294967296]").message, "JSON integer out of range");

    const std::string a1 = Call("getaccountaddress", Q("travel")).get_str();
    EXPECT_EQ(Call("getaccountaddress", Q("travel")).get_str(), a1);
    EXPECT_EQ(Call("getaccount", Q(a1)).get_str(), "travel");
    const std::string a2 = Call("getnewaddress", Q("travel")).get_str();
    UniValue list = Call("getaddressesbyaccount", Q("travel"));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(Call("getaddressesbyaccount", Q("trav")).size(), 0u);

    // Moving the account's current address away gives the account a new one.
    Call("setaccount", "[\"" + a1 + "\", \"food\"]");
    EXPECT_EQ(Call("getaccount", Q(a1)).get_str(), "food");
    const std::string a3 = Call("getaccountaddress", Q("travel")).get_str();
    EXPECT_NE(a3, a1);
    EXPECT_NE(a3, a2);
    Call("setaccount", Q(a2));
    EXPECT_EQ(Call("getaccount", Q(a2)).get_str(), "");

    CKey foreign;
    foreign.MakeNewKey(true);
    const std::string strForeign = CKorvaneAddress(foreign.GetPubKey().GetID()).ToString();
    EXPECT_EQ(Call("getaccount", Q(strForeign)).get_str(), "");
    RpcFailure e = Fails("setaccount", Q(strForeign));
    EXPECT_EQ(e.code, -1);
    EXPECT_EQ(e.message, "setaccount can only be used with own address");
    EXPECT_EQ(Fails("getaccount", Q("x")).code, -5);
    EXPECT_EQ(Fails("getaccountaddress", Q("*")).code, -11);

    // The change address has no label and counts as change.
    const std::string change = Call("getrawchangeaddress", "[\"ignored\"]").get_str();
    EXPECT_EQ(Call("getaccount", Q(change)).get_str(), "");
    EXPECT_EQ(Fails("getrawchangeaddress", "[1, 2]").code, -1);
    EXPECT_EQ(Call("getreceivedbyaddress", "[\"" + strForeign + "\", \"not an int\"]").get_real(), 0.0);
}

TEST_F(WalletRpc, BalancesOfCoinbasesAndTheNodeSummary)
{
    // Coinbases 1 and 2 of 12 are mature; coinbases never count as received.
    const CAmount mature = chain->OutputFor(chain->CoinbaseOutpoint(1)).nValue +
                           chain->OutputFor(chain->CoinbaseOutpoint(2)).nValue;
    EXPECT_EQ(AmountFromValue(Call("getbalance")), mature);
    EXPECT_EQ(AmountFromValue(Call("getbalance", "[\"*\", 1]")), mature);
    EXPECT_EQ(AmountFromValue(Call("getbalance", "[\"\"]")), mature);
    EXPECT_EQ(AmountFromValue(Call("getbalance", "[\"unused\"]")), 0);
    EXPECT_EQ(AmountFromValue(Call("getunconfirmedbalance")), 0);
    EXPECT_EQ(Fails("getunconfirmedbalance", "[1]").code, -1);
    EXPECT_EQ(AmountFromValue(Call("getreceivedbyaccount", "[\"\", 0]")), 0);
    EXPECT_EQ(Fails("getreceivedbyaccount", Q("*")).message, "Invalid account name");

    UniValue info = Call("getinfo");
    EXPECT_EQ(info["version"].get_int(), 3000000);
    EXPECT_EQ(info["protocolversion"].get_int(), 70015);
    EXPECT_EQ(AmountFromValue(info["balance"]), mature);
    EXPECT_FALSE(info["testnet"].get_bool());
    EXPECT_FALSE(info.exists("unlocked_until"));

    pwalletMain = nullptr;
    info = Call("getinfo");
    EXPECT_FALSE(info.exists("walletversion") || info.exists("balance") || info.exists("keypoolsize"));
    EXPECT_TRUE(info.exists("paytxfee"));
    EXPECT_EQ(HelpAnswer("getbalance"), "null");
    EXPECT_EQ(Fails("getbalance").message, "Method not found (disabled)");

    RpcFailure e = Fails("setmocktime", Q("100"));
    EXPECT_EQ(e.code, -3);
    EXPECT_EQ(e.message, "Expected type number, got string");
    // Times the node's own arithmetic could not take.
    for (const char* t : {"[-1]", "[-9223372036854775808]", "[4294967296]", "[9223372036854775807]"}) {
        e = Fails("setmocktime", t);
        EXPECT_EQ(e.code, -8) << t;
        EXPECT_EQ(e.message, "Timestamp out of range") << t;
    }
    EXPECT_TRUE(Call("setmocktime", "[4294967295]").isNull());
    EXPECT_EQ(GetTime(), 4294967295);
    EXPECT_TRUE(Call("setmocktime", "[0]").isNull());
    EXPECT_EQ(Call("echo").write(), "[]");
    EXPECT_EQ(Call("echojson", "[1, {\"a\": 2}]").write(), "[1,{\"a\":2}]");
    const std::vector<std::string> keys = Call("getmemoryinfo")["locked"].getKeys();
    EXPECT_EQ(keys, (std::vector<std::string>{"used", "free", "total", "locked", "chunks_used", "chunks_free"}));
}

} // namespace
