// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The mining commands and the chain maintenance and tip-waiting commands,
// called through the server's command table over a regression-test chain,
// with one inbound loopback peer so that templates are handed out. An
// outside miner written in Python (src/test/py/gbt_miner.py) builds and
// grinds blocks from the templates alone; the hash-rate estimate is checked
// against a Python computation over the headers. The last suite repeats the
// main checks on two live nodes over HTTP (src/test/py/rpc_mining_http.py).

#include <common/base58.h>
#include <common/chainparams.h>
#include <common/core_io.h>
#include <consensus/validationstate.h>
#include <net/net.h>
#include <node/bestblock.h>
#include <node/chain.h>
#include <node/miner.h>
#include <node/pow.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/blockchange.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/json.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/loopbackpeer.h>
#include <test/helpers/python.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/shutdown.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/sync.h>
#include <util/time.h>
#include <util/ui_interface.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

const int64_t CHAIN_TIME = 1705940498 + 1000; // just after the regtest genesis

// The tables registered once, the server running (the tip waiters and the
// long poll give up when it is not), and the tip announcements reaching the
// waiters as start-up connects them.
class RPCEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllCoreRPCCommands(tableRPC);
        SetRPCWarmupFinished();
        StartRPC();
        uiInterface.BlockTipUpdated.connect(&RPCNotifyBlockChange);
    }
    void TearDown() override
    {
        uiInterface.BlockTipUpdated.disconnect(&RPCNotifyBlockChange);
        InterruptRPC();
    }
};
const auto* const env = ::testing::AddGlobalTestEnvironment(new RPCEnvironment);

UniValue Call(const std::string& method, const std::string& params = "")
{
    JSONRPCRequest request;
    request.strMethod = method;
    request.params = ParseJson("[" + params + "]");
    return tableRPC.execute(request);
}

// The error object a call throws; for a call that returned, code 0 and
// the result as message.
UniValue CallError(const std::string& method, const std::string& params = "")
{
    UniValue result;
    try {
        result = Call(method, params);
    } catch (const UniValue& error) {
        return error;
    }
    UniValue returned(UniValue::VOBJ);
    returned.pushKV("code", 0);
    returned.pushKV("message", "returned " + result.write());
    return returned;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string EncodeHexBlock(const CBlock& block)
{
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << block;
    return HexStr(ss.begin(), ss.end());
}

class MiningRPC : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMockTime(m_startTime);
        chain.reset(new ChainBuilder());
        LOCK(cs_main);
        RPCNotifyBlockChange(false, chainActive.Tip());
    }
    void TearDown() override
    {
        peer.reset();
        chain.reset();
        SetMockTime(0);
    }
    void Connect() { peer.reset(new LoopbackPeer()); }

    std::string TipHash()
    {
        LOCK(cs_main);
        return chainActive.Tip()->GetBlockHash().GetHex();
    }
    int Height()
    {
        LOCK(cs_main);
        return chainActive.Height();
    }
    // A pool transaction spending the coinbase at nHeight back to the
    // builder, paying fee.
    SharedTransaction PoolSpend(int nHeight, CAmount fee, int nOutputs = 1)
    {
        const CAmount value = GetBlockSubsidy(nHeight, Params().GetConsensus()) - fee;
        std::vector<CTxOut> outs;
        for (int i = 0; i < nOutputs; i++) outs.emplace_back(value / nOutputs, chain->Script());
        outs[0].nValue += value - (value / nOutputs) * nOutputs;
        return Accept(chain->Spend({chain->CoinbaseOutpoint(nHeight)}, outs));
    }
    SharedTransaction Accept(const CMutableTransaction& mtx)
    {
        SharedTransaction tx = MakeSharedTransaction(CMutableTransaction(mtx));
        LOCK(cs_main);
        CValidationState state;
        EXPECT_TRUE(AcceptToMemoryPool(mempool, state, tx, false, nullptr)) << state.GetRejectReason();
        return tx;
    }
    // The Python miner's block for a template: hex, then id.
    std::vector<std::string> Miner(const UniValue& templ, const std::string& mode)
    {
        return SplitLines(RunPython("gbt_miner.py", templ.write(), {mode}));
    }

    int64_t m_startTime = CHAIN_TIME;
    std::unique_ptr<ChainBuilder> chain;
    std::unique_ptr<LoopbackPeer> peer;
};

// Started with the clock two years past the chain (beyond the tip age), so that the node is still
// in its initial download (a process-wide latch: the first test to run).
class MiningRPCOldTip : public MiningRPC
{
protected:
    MiningRPCOldTip() { m_startTime = CHAIN_TIME + 2 * 365 * 24 * 3600; }
};

TEST_F(MiningRPCOldTip, TemplatesNeedAConnectionManagerAPeerAndAFinishedDownload)
{
    const UniValue noManager = CallError("getblocktemplate");
    EXPECT_EQ(find_value(noManager, "code").get_int(), RPC_ERR_P2P_DISABLED);
    EXPECT_EQ(find_value(noManager, "message").get_str(), "Error: Peer-to-peer functionality missing or disabled");

    g_connman.reset(new CConnman(1, 2));
    const UniValue noPeer = CallError("getblocktemplate");
    EXPECT_EQ(find_value(noPeer, "code").get_int(), RPC_ERR_NOT_CONNECTED);
    EXPECT_EQ(find_value(noPeer, "message").get_str(), "Vestralon is not connected!");
    g_connman.reset();

    Connect();
    const UniValue downloading = CallError("getblocktemplate");
    EXPECT_EQ(find_value(downloading, "code").get_int(), RPC_ERR_IN_INITIAL_DOWNLOAD);
    EXPECT_EQ(find_value(downloading, "message").get_str(), "Vestralon is downloading blocks...");

    // Proposals are checked without these tests.
    peer.reset();
    CBlock block = chain->MakeBlock();
    EXPECT_TRUE(Call("getblocktemplate", "{\"mode\":\"proposal\",\"data\":" + Quoted(EncodeHexBlock(block)) + "}").isNull());

    SetMockTime(CHAIN_TIME);
    chain->MineEmpty(1);
    Connect();
    EXPECT_TRUE(Call("getblocktemplate").isObject());
}

// One table of the refusals: the exact code and message, and nothing
// changed (the tip stays).
TEST_F(MiningRPC, BadInputIsRefusedWithItsCodeAndMessage)
{
    chain->MineEmpty(2);
    Connect();
    const std::string tip = TipHash();
    CBlock noCoinbase = chain->MakeBlock();
    noCoinbase.vtx.erase(noCoinbase.vtx.begin());
    CBlock unsolved = chain->MakeBlock();
    while (CheckProofOfWork(unsolved.GetPoWHash(), unsolved.nBits, Params().GetConsensus())) unsolved.nNonce++;

    struct Case {
        std::string method, params;
        int code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"getblocktemplate", "{\"mode\":5}", RPC_ERR_INVALID_PARAMETER, "Invalid mode"},
        {"getblocktemplate", "{\"mode\":\"mine\"}", RPC_ERR_INVALID_PARAMETER, "Invalid mode"},
        {"getblocktemplate", "{\"mode\":\"proposal\"}", RPC_ERR_TYPE, "Missing data String key for proposal"},
        {"getblocktemplate", "{\"mode\":\"proposal\",\"data\":7}", RPC_ERR_TYPE, "Missing data String key for proposal"},
        {"getblocktemplate", "{\"mode\":\"proposal\",\"data\":\"00zz\"}", RPC_ERR_DESERIALIZATION, "Block decode failed"},
        {"getblocktemplate", "\"template\"", RPC_ERR_MISC, "JSON value is not an object as expected"},
        {"getblocktemplate", "{\"rules\":[1]}", RPC_ERR_MISC, "JSON value is not a string as expected"},
        {"submitblock", "\"\"", RPC_ERR_DESERIALIZATION, "Block decode failed"},
        {"submitblock", "\"0011\"", RPC_ERR_DESERIALIZATION, "Block decode failed"},
        {"submitblock", Quoted(EncodeHexBlock(noCoinbase)), RPC_ERR_DESERIALIZATION, "Block does not start with a coinbase"},
        {"submitblock", "7", RPC_ERR_MISC, "JSON value is not a string as expected"},
        {"prioritisetransaction", "\"xyz\", 0, 1000", RPC_ERR_MISC, "txid must be hexadecimal string (not 'xyz')"},
        {"prioritisetransaction", "\"abc\", 0, 1000", RPC_ERR_MISC, "txid must be hexadecimal string (not 'abc')"},
        {"prioritisetransaction", "\"00\", 0, \"1000\"", RPC_ERR_MISC, "JSON value is not an integer as expected"},
        {"prioritisetransaction", "\"00\", \"0\", 1000", RPC_ERR_MISC, "JSON value is not a number as expected"},
        {"getnetworkhashps", "\"120\"", RPC_ERR_MISC, "JSON value is not an integer as expected"},
        {"estimatefee", "\"6\"", RPC_ERR_TYPE, "Expected type number, got string"},
        {"estimatesmartfee", "null", RPC_ERR_TYPE, "Expected type number, got null"},
        {"pruneblockchain", "-1", RPC_ERR_METHOD_NOT_FOUND, "Cannot prune blocks because node is not in prune mode."},
        {"pruneblockchain", "10", RPC_ERR_METHOD_NOT_FOUND, "Cannot prune blocks because node is not in prune mode."},
        {"invalidateblock", Quoted("00ab"), RPC_ERR_INVALID_ADDRESS_OR_KEY, "Block not found"},
        {"reconsiderblock", Quoted(""), RPC_ERR_INVALID_ADDRESS_OR_KEY, "Block not found"},
        {"preciousblock", Quoted("0x" + uint256().GetHex()), RPC_ERR_INVALID_ADDRESS_OR_KEY, "Block not found"},
        {"invalidateblock", "5", RPC_ERR_MISC, "JSON value is not a string as expected"},
        {"invalidateblock", Quoted(Params().GetConsensus().hashGenesisBlock.GetHex()), RPC_ERR_DATABASE,
         "cannot invalidate the genesis block"},
        {"waitforblockheight", "\"3\"", RPC_ERR_MISC, "JSON value is not an integer as expected"},
        {"verifychain", "\"3\"", RPC_ERR_MISC, "JSON value is not an integer as expected"},
    };
    for (const Case& c : cases) {
        const UniValue error = CallError(c.method, c.params);
        ASSERT_TRUE(error.isObject()) << c.method << " " << c.params;
        EXPECT_EQ(find_value(error, "code").get_int(), c.code) << c.method << " " << c.params;
        EXPECT_EQ(find_value(error, "message").get_str(), c.message) << c.method << " " << c.params;
    }

    // A long-poll id shorter than a hash fails on the text operation.
    const UniValue shortId = CallError("getblocktemplate", "{\"longpollid\":\"abcd\"}");
    EXPECT_EQ(find_value(shortId, "code").get_int(), RPC_ERR_MISC);

    // Argument counts outside the bounds give the help text.
    for (const std::string call : {"getblocktemplate|{}, 1", "submitblock|", "prioritisetransaction|\"00\", 1",
                                    "estimatefee|", "getmininginfo|1", "getnetworkhashps|1, 2, 3",
                                    "invalidateblock|", "waitforblock|", "verifychain|1, 2, 3"}) {
        const std::string method = call.substr(0, call.find('|'));
        const UniValue error = CallError(method, call.substr(call.find('|') + 1));
        EXPECT_EQ(find_value(error, "code").get_int(), RPC_ERR_MISC) << call;
        EXPECT_EQ(find_value(error, "message").get_str().rfind(method, 0), 0u) << call;
    }

    // A block with a bad proof of work is answered with its reject reason,
    // not an error, and the tip stays.
    EXPECT_EQ(Call("submitblock", Quoted(EncodeHexBlock(unsolved))).get_str(), "high-hash");
    EXPECT_EQ(TipHash(), tip);

    // Pruning in prune mode: the height checks.
    fPruneMode = true;
    EXPECT_EQ(find_value(CallError("pruneblockchain", "-1"), "message").get_str(), "Negative block height.");
    EXPECT_EQ(find_value(CallError("pruneblockchain", "1"), "message").get_str(), "Blockchain is too short for pruning.");
    EXPECT_EQ(find_value(CallError("pruneblockchain", "2000000000"), "message").get_str(),
              "Could not find block with at least the specified timestamp.");
    fPruneMode = false;
    EXPECT_EQ(TipHash(), tip);
}

TEST_F(MiningRPC, PythonMinerMinesFromTheTemplate)
{
    chain->MineEmpty(COINBASE_MATURITY + 3);
    Connect();
    // Two pool transactions, the second spending two outputs of the first.
    const SharedTransaction parent = PoolSpend(1, 200000, 2);
    const CAmount childIn = parent->vout[0].nValue + parent->vout[1].nValue;
    const SharedTransaction child =
        Accept(chain->Spend({COutPoint(parent->GetHash(), 0), COutPoint(parent->GetHash(), 1)},
                            {CTxOut(childIn - 300000, chain->Script())}));

    const UniValue templ = Call("getblocktemplate");
    const int height = Height() + 1;
    EXPECT_EQ(find_value(templ, "height").get_int(), height);
    EXPECT_EQ(find_value(templ, "previousblockhash").get_str(), TipHash());
    EXPECT_EQ(find_value(templ, "coinbasevalue").get_int64(), GetBlockSubsidy(height, Params().GetConsensus()) + 500000);
    const UniValue& txs = find_value(templ, "transactions");
    ASSERT_EQ(txs.size(), 2u);
    EXPECT_EQ(find_value(txs[0], "txid").get_str(), parent->GetHash().GetHex());
    EXPECT_EQ(find_value(txs[0], "fee").get_int64(), 200000);
    EXPECT_EQ(find_value(txs[1], "depends").write(), "[1,1]");
    EXPECT_EQ(find_value(txs[1], "fee").get_int64(), 300000);
    EXPECT_EQ(find_value(txs[1], "weight").get_int64(), GetTransactionWeight(*child));
    // No deployment is under way on this network: the limits before
    // segregated witness, signature operations counted as before it (the
    // cost divided by 4: one per pay-to-key-hash output here).
    EXPECT_EQ(find_value(templ, "rules").write(), "[]");
    EXPECT_EQ(find_value(templ, "vbavailable").write(), "{}");
    EXPECT_EQ(find_value(templ, "vbrequired").get_int(), 0);
    EXPECT_EQ(find_value(templ, "sigoplimit").get_int(), 20000);
    EXPECT_EQ(find_value(templ, "sizelimit").get_int(), 1000000);
    EXPECT_TRUE(find_value(templ, "weightlimit").isNull());
    EXPECT_TRUE(find_value(templ, "default_witness_commitment").isNull());
    EXPECT_EQ(find_value(txs[0], "sigops").get_int(), 2);
    EXPECT_EQ(find_value(txs[1], "sigops").get_int(), 1);
    EXPECT_EQ(find_value(templ, "coinbaseaux").write(), "{\"flags\":\"\"}");
    EXPECT_EQ(find_value(templ, "noncerange").get_str(), "00000000ffffffff");
    EXPECT_EQ(find_value(templ, "capabilities").write(), "[\"proposal\"]");
    EXPECT_EQ(find_value(templ, "mutable").write(), "[\"time\",\"transactions\",\"prevblock\"]");
    {
        LOCK(cs_main);
        EXPECT_EQ(find_value(templ, "mintime").get_int64(), chainActive.Tip()->GetMedianTimePast() + 1);
        EXPECT_EQ(find_value(templ, "bits").get_str(), strprintf("%08x", chainActive.Tip()->nBits));
    }
    const std::vector<std::string> keys = templ.getKeys();
    const std::vector<std::string> head(keys.begin(), keys.begin() + 11);
    EXPECT_EQ(head, (std::vector<std::string>{"capabilities", "version", "rules", "vbavailable", "vbrequired",
                                              "previousblockhash", "transactions", "coinbaseaux", "coinbasevalue",
                                              "longpollid", "target"}));

    // Proposals: the valid block, a bad merkle root, a wrong parent.
    const std::vector<std::string> unsolved = Miner(templ, "unsolved");
    ASSERT_EQ(unsolved.size(), 2u);
    const auto propose = [&](const std::string& hex) {
        return Call("getblocktemplate", "{\"mode\":\"proposal\",\"data\":" + Quoted(hex) + "}");
    };
    EXPECT_TRUE(propose(unsolved[0]).isNull());
    EXPECT_EQ(propose(Miner(templ, "badmerkle")[0]).get_str(), "bad-txnmrklroot");
    EXPECT_EQ(propose(Miner(templ, "wrongparent")[0]).get_str(), "inconclusive-not-best-prevblk");

    // The solved block becomes the tip; a resubmission is a duplicate.
    const std::vector<std::string> solved = Miner(templ, "solve");
    ASSERT_EQ(solved.size(), 2u);
    EXPECT_TRUE(Call("submitblock", Quoted(solved[0])).isNull());
    EXPECT_EQ(TipHash(), solved[1]);
    EXPECT_EQ(Height(), height);
    EXPECT_EQ(Call("submitblock", Quoted(solved[0]) + ", {\"workid\":1}").get_str(), "duplicate");
    EXPECT_EQ(propose(solved[0]).get_str(), "duplicate");
    EXPECT_EQ(mempool.size(), 0u);

    // A block once valid but now invalidated is a duplicate-invalid.
    Call("invalidateblock", Quoted(solved[1]));
    EXPECT_EQ(Call("submitblock", Quoted(solved[0])).get_str(), "duplicate-invalid");
    EXPECT_EQ(propose(solved[0]).get_str(), "duplicate-invalid");
}

TEST_F(MiningRPC, TheTemplateCacheAndPrioritisation)
{
    chain->MineEmpty(COINBASE_MATURITY + 8);
    Connect();
    // Two spends of about the same rate; a is the one the template puts first.
    SharedTransaction a = PoolSpend(1, 100000);
    SharedTransaction b = PoolSpend(2, 100000);
    const auto order = [&] {
        const UniValue txs = find_value(Call("getblocktemplate"), "transactions");
        std::vector<std::string> ids;
        for (size_t i = 0; i < txs.size(); i++) ids.push_back(find_value(txs[i], "txid").get_str());
        return ids;
    };
    std::vector<std::string> first = order();
    ASSERT_EQ(first.size(), 2u);
    if (first[0] != a->GetHash().GetHex()) std::swap(a, b);

    // The pool changes: within 5 seconds the cached template stays.
    PoolSpend(3, 100000);
    EXPECT_EQ(order().size(), 2u);
    SetMockTime(CHAIN_TIME + 5);
    EXPECT_EQ(order().size(), 2u);
    SetMockTime(CHAIN_TIME + 6);
    const std::vector<std::string> renewed = order();
    EXPECT_EQ(renewed.size(), 3u);

    // A fee delta for b puts it first once the template is renewed (the
    // delta alone does not count as a pool change); the template's fee
    // stays the fee paid.
    EXPECT_TRUE(Call("prioritisetransaction", Quoted(b->GetHash().GetHex()) + ", 0, 500000").get_bool());
    SetMockTime(CHAIN_TIME + 12);
    EXPECT_EQ(order(), renewed);
    PoolSpend(4, 100000);
    SetMockTime(CHAIN_TIME + 18);
    const UniValue templ = Call("getblocktemplate");
    const UniValue& txs = find_value(templ, "transactions");
    EXPECT_EQ(find_value(txs[0], "txid").get_str(), b->GetHash().GetHex());
    EXPECT_EQ(find_value(txs[0], "fee").get_int64(), 100000);
    // Deltas add up.
    EXPECT_TRUE(Call("prioritisetransaction", Quoted(a->GetHash().GetHex()) + ", 0, 300000").get_bool());
    EXPECT_TRUE(Call("prioritisetransaction", Quoted(a->GetHash().GetHex()) + ", 0, 300000").get_bool());
    PoolSpend(5, 100000);
    SetMockTime(CHAIN_TIME + 24);
    EXPECT_EQ(order()[0], a->GetHash().GetHex());
    // A delta for an id not yet in the pool is kept for it.
    const CMutableTransaction late = chain->Spend({chain->CoinbaseOutpoint(6)},
        {CTxOut(GetBlockSubsidy(6, Params().GetConsensus()) - 100000, chain->Script())});
    EXPECT_TRUE(Call("prioritisetransaction", Quoted(late.GetHash().GetHex()) + ", 1.5, 2000000").get_bool());
    Accept(late);
    SetMockTime(CHAIN_TIME + 30);
    EXPECT_EQ(order()[0], late.GetHash().GetHex());

    // A client that lists "segwit" gets a template of its own at once.
    const std::string longpollid = find_value(templ, "longpollid").get_str();
    PoolSpend(7, 100000);
    EXPECT_EQ(find_value(Call("getblocktemplate", "{\"rules\":[\"segwit\"]}"), "transactions").size(), 7u);

    // "maxversion" adds "version/force" only without "rules".
    EXPECT_EQ(find_value(Call("getblocktemplate", "{\"maxversion\":2}"), "mutable").size(), 4u);
    EXPECT_EQ(find_value(Call("getblocktemplate", "{\"maxversion\":2,\"rules\":[]}"), "mutable").size(), 3u);
    EXPECT_EQ(longpollid.substr(0, 64), TipHash());

    // The mining summary describes the last template.
    const UniValue info = Call("getmininginfo");
    EXPECT_EQ(info.getKeys(), (std::vector<std::string>{"blocks", "currentblocksize", "currentblockweight",
                                                        "currentblocktx", "difficulty", "errors", "networkhashps",
                                                        "pooledtx", "chain"}));
    EXPECT_EQ(find_value(info, "blocks").get_int(), Height());
    EXPECT_EQ(find_value(info, "currentblocktx").get_int(), 7);
    EXPECT_EQ(find_value(info, "pooledtx").get_int(), 7);
    EXPECT_GT(find_value(info, "currentblocksize").get_int(), 1000);
    EXPECT_EQ(find_value(info, "chain").get_str(), "regtest");
}

TEST_F(MiningRPC, LongPollWakesOnANewTipAndOnStop)
{
    chain->MineEmpty(2);
    Connect();
    const UniValue first = Call("getblocktemplate");
    const std::string id = find_value(first, "longpollid").get_str();

    // An id of another tip returns at once.
    const auto t0 = std::chrono::steady_clock::now();
    Call("getblocktemplate", "{\"longpollid\":" + Quoted(std::string(64, '0') + "0") + "}");
    // (A wait would last until the next block; the margin is for a loaded machine.)
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));

    // The current id waits for the next tip, and the reply is for it.
    for (const std::string& lp : {Quoted(id), std::string("7")}) {
        auto poll = std::async(std::launch::async,
                               [&] { return Call("getblocktemplate", "{\"longpollid\":" + lp + "}"); });
        EXPECT_EQ(poll.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        const CBlock block = chain->Mine();
        const auto mined = std::chrono::steady_clock::now();
        ASSERT_EQ(poll.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_LT(std::chrono::steady_clock::now() - mined, std::chrono::seconds(3));
        EXPECT_EQ(find_value(poll.get(), "previousblockhash").get_str(), block.GetHash().GetHex());
    }

    // The server stopping ends the wait with "Shutting down".
    const std::string current = find_value(Call("getblocktemplate"), "longpollid").get_str();
    auto poll = std::async(std::launch::async, [&] {
        return CallError("getblocktemplate", "{\"longpollid\":" + Quoted(current) + "}");
    });
    EXPECT_EQ(poll.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    InterruptRPC();
    cvBlockChange.notify_all();
    ASSERT_EQ(poll.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const UniValue error = poll.get();
    StartRPC();
    EXPECT_EQ(find_value(error, "code").get_int(), RPC_ERR_NOT_CONNECTED);
    EXPECT_EQ(find_value(error, "message").get_str(), "Shutting down");
}

TEST_F(MiningRPC, InvalidateReconsiderAndPreciousBlocks)
{
    chain->MineEmpty(3);
    const std::string tip = TipHash();
    const int height = Height();
    EXPECT_TRUE(Call("invalidateblock", Quoted(tip)).isNull());
    EXPECT_EQ(Height(), height - 1);
    {
        LOCK(cs_main);
        EXPECT_TRUE(mapBlockIndex[uint256S(tip)]->nStatus & BLOCK_FAILED_VALID);
    }
    EXPECT_TRUE(Call("reconsiderblock", Quoted(tip)).isNull());
    EXPECT_EQ(TipHash(), tip);

    // The genesis block cannot be invalidated (above: refused); its child
    // can, leaving the genesis block alone.
    std::string child;
    {
        LOCK(cs_main);
        child = chainActive[1]->GetBlockHash().GetHex();
    }
    EXPECT_TRUE(Call("invalidateblock", Quoted(" 0x" + child)).isNull());
    EXPECT_EQ(Height(), 0);
    EXPECT_TRUE(Call("reconsiderblock", Quoted(child)).isNull());
    EXPECT_EQ(TipHash(), tip);

    // Two tips of equal work: the precious one wins, and a later call
    // overrides an earlier one.
    CBlockIndex* parent;
    {
        LOCK(cs_main);
        parent = chainActive.Tip()->pprev;
    }
    BlockOptions opts;
    opts.pprev = parent;
    opts.coinbaseExtra = -1; // another coinbase, another block
    const CBlock fork = chain->MakeBlock({}, opts);
    CValidationState state;
    chain->Submit(fork, state);
    EXPECT_EQ(TipHash(), tip);
    EXPECT_TRUE(Call("preciousblock", Quoted(fork.GetHash().GetHex())).isNull());
    EXPECT_EQ(TipHash(), fork.GetHash().GetHex());
    EXPECT_TRUE(Call("preciousblock", Quoted(tip)).isNull());
    EXPECT_EQ(TipHash(), tip);
    // A block with less work than the tip changes nothing.
    EXPECT_TRUE(Call("preciousblock", Quoted(parent->GetBlockHash().GetHex())).isNull());
    EXPECT_EQ(TipHash(), tip);

    EXPECT_TRUE(Call("verifychain").get_bool());
    EXPECT_TRUE(Call("verifychain", "9, 0").get_bool());
    EXPECT_TRUE(Call("verifychain", "0, 2").get_bool());
}

TEST_F(MiningRPC, WaitsReturnOnTheNextBlockTimeoutOrStop)
{
    chain->MineEmpty(1);
    const auto result = [&](const UniValue& r) {
        return find_value(r, "hash").get_str() + " " + std::to_string(find_value(r, "height").get_int());
    };
    const std::string now = TipHash() + " " + std::to_string(Height());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(result(Call("waitforblock", Quoted(TipHash()))), now);
    EXPECT_EQ(result(Call("waitforblockheight", "1")), now);
    EXPECT_EQ(result(Call("waitfornewblock", "-5")), now);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_EQ(result(Call("waitfornewblock", "200")), now);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));

    auto newBlock = std::async(std::launch::async, [&] { return Call("waitfornewblock"); });
    auto height2 = std::async(std::launch::async, [&] { return Call("waitforblockheight", "2, 60000"); });
    auto unknown = std::async(std::launch::async, [&] { return Call("waitforblock", Quoted(std::string(64, 'a'))); });
    EXPECT_EQ(newBlock.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    const CBlock block = chain->Mine();
    const std::string next = block.GetHash().GetHex() + " 2";
    ASSERT_EQ(newBlock.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(result(newBlock.get()), next);
    ASSERT_EQ(height2.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(result(height2.get()), next);
    EXPECT_EQ(unknown.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);

    // The stop releases every waiter with the current tip.
    InterruptRPC();
    RPCNotifyBlockChange(false, nullptr);
    ASSERT_EQ(unknown.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(result(unknown.get()), next);
    // Not running: a wait returns at once.
    EXPECT_EQ(result(Call("waitforblockheight", "100")), next);
    StartRPC();

    // The published record follows the tip.
    EXPECT_EQ(GetBestBlock().hash.GetHex(), TipHash());
    EXPECT_EQ(GetBestBlock().height, 2);
}

// Pruning on a chain past the prune-after height (1000 on regtest): a
// height near the tip keeps the last 288 blocks and says so in the "rpc"
// log; a time target stops at the first block two hours before it.
TEST_F(MiningRPC, PruneKeepsTheLastBlocksAndReadsTimes)
{
    chain->MineEmpty(1010);
    fPruneMode = true;
    {
        LOCK(cs_args);
        mapMultiArgsStore["-debug"] = {"rpc"};
    }
    fDebug = true;
    UniValue nearTip, byTime;
    int64_t blockTime;
    {
        LOCK(cs_main);
        blockTime = chainActive[500]->GetBlockTime();
    }
    // A new thread reads the log categories afresh.
    const std::string log = std::async(std::launch::async, [&] {
                                return CaptureLog([&] {
                                    nearTip = Call("pruneblockchain", "1009");
                                    byTime = Call("pruneblockchain", strprintf("%d", blockTime + 7200));
                                });
                            }).get();
    fDebug = false;
    fPruneMode = false;
    {
        LOCK(cs_args);
        mapMultiArgsStore.erase("-debug");
    }
    EXPECT_EQ(nearTip.get_int(), 1010 - 288);
    EXPECT_NE(log.find("Attempt to prune blocks close to the tip.  Retaining the minimum number of blocks.\n"),
              std::string::npos);
    // The regtest blocks are one second apart in their times (median time
    // past + 1), so the first block at least as late as blockTime is 500's
    // first successor of equal time or 500 itself.
    int expected;
    {
        LOCK(cs_main);
        expected = chainActive.FindEarliestAtLeast(blockTime)->nHeight;
    }
    EXPECT_EQ(byTime.get_int(), expected);
    EXPECT_LE(byTime.get_int(), 500);
    EXPECT_EQ(Height(), 1010);
}

// Generating ends early, with the blocks found so far, when the server
// stops or a shutdown is requested; a negative maxtries is refused.
TEST_F(MiningRPC, GenerateStopsWithTheServerAndRefusesNegativeTries)
{
    const std::string address = Quoted(CKorvaneAddress(chain->Key().GetPubKey().GetID()).ToString());
    const UniValue negative = CallError("generatetoaddress", "1, " + address + ", -1");
    EXPECT_EQ(find_value(negative, "code").get_int(), RPC_ERR_INVALID_PARAMETER);
    EXPECT_EQ(find_value(negative, "message").get_str(), "maxtries must not be negative");
    EXPECT_EQ(Height(), 0);
    EXPECT_EQ(Call("generatetoaddress", "2, " + address + ", 0").write(), "[]");
    EXPECT_EQ(Call("generatetoaddress", "2, " + address).size(), 2u);

    for (const bool fShutdown : {false, true}) {
        const int start = Height();
        auto run = std::async(std::launch::async, [&] { return Call("generatetoaddress", "100000, " + address); });
        EXPECT_EQ(run.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        if (fShutdown)
            StartShutdown();
        else
            InterruptRPC();
        ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const UniValue found = run.get();
        fRequestShutdown = false;
        StartRPC();
        EXPECT_GT(found.size(), 0u) << fShutdown;
        EXPECT_LT(found.size(), 100000u) << fShutdown;
        // Every block found was accepted; on a shutdown request chain
        // activation may leave the last one unconnected.
        EXPECT_GE(Height(), start + int(found.size()) - (fShutdown ? 1 : 0)) << fShutdown;
        LOCK(cs_main);
        for (size_t i = 0; i < found.size(); i++) EXPECT_TRUE(mapBlockIndex.count(uint256S(found[i].get_str())));
    }
}

TEST_F(MiningRPC, FeeEstimatesWithoutStatistics)
{
    EXPECT_EQ(Call("estimatefee", "6").get_real(), -1.0);
    EXPECT_EQ(Call("estimatefee", "0").get_real(), -1.0);
    EXPECT_EQ(Call("estimatepriority", "3").get_real(), -1.0);
    EXPECT_EQ(Call("estimatesmartfee", "0").write(), "{\"feerate\":-1,\"blocks\":0}");
    EXPECT_EQ(Call("estimatesmartfee", "5000").write(), "{\"feerate\":-1,\"blocks\":5000}");
    const UniValue smart = Call("estimatesmartfee", "2");
    EXPECT_EQ(find_value(smart, "feerate").get_real(), -1.0);
    EXPECT_GE(find_value(smart, "blocks").get_int(), 2);
    EXPECT_EQ(Call("estimatesmartpriority", "4").write(), "{\"priority\":-1,\"blocks\":4}");
}

// The estimate against a Python computation over the headers: the work of
// each block from its compact target, the window walked back by hand.
TEST_F(MiningRPC, NetworkHashRateMatchesAComputationOverTheHeaders)
{
    EXPECT_EQ(Call("getnetworkhashps").write(), "0");
    int64_t t = CHAIN_TIME - 900;
    for (int i = 0; i < 14; i++) {
        BlockOptions opts;
        t += 7 + (i * 13) % 50;
        opts.nTime = t;
        chain->Mine({}, opts);
    }
    std::string headers;
    {
        LOCK(cs_main);
        for (int h = 0; h <= chainActive.Height(); h++)
            headers += strprintf("%d %u\n", chainActive[h]->GetBlockTime(), chainActive[h]->nBits);
    }
    const std::vector<std::pair<int, int>> calls = {{120, -1}, {0, -1}, {0, 7}, {5, 7}, {1, 3}, {3, 100}, {-4, 9}, {2, 0}};
    std::string input = headers + "--\n";
    for (const auto& c : calls) input += strprintf("%d %d\n", c.first, c.second);
    const std::vector<std::string> expected = SplitLines(RunPython("hashps_ref.py", input));
    ASSERT_EQ(expected.size(), calls.size());
    for (size_t i = 0; i < calls.size(); i++) {
        const UniValue got = Call("getnetworkhashps", strprintf("%d, %d", calls[i].first, calls[i].second));
        const double want = std::stod(expected[i]);
        if (want == 0) {
            EXPECT_EQ(got.write(), "0") << i;
        } else {
            EXPECT_NEAR(got.get_real(), want, want * 1e-12) << i;
        }
    }
    EXPECT_EQ(find_value(Call("getmininginfo"), "networkhashps").write(), Call("getnetworkhashps").write());
}

} // namespace

namespace {

// Two live nodes (the start-up harness) driven over HTTP by the Python kit:
// rpc_mining_http.py prints "OK" or one "FAIL" line per mismatch.
TEST(MiningHttp, TwoLiveNodesMineSteerAndWaitAsTheIndependentChecksExpect)
{
    ExpectReportOk(RunPython("rpc_mining_http.py", "", {VESTRALON_INITTEST}));
}

} // namespace
