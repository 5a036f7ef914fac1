// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The block-chain commands through the command table, over a regtest chain:
// every reply of the active chain is checked by an independent reader of
// the raw blocks (rpc_chain_check.py), the error table with the tip left
// as it was, side branches and headers-only tips, the pool's effect on
// gettxout, block generation and the wallet guards.

#include <common/base58.h>
#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <key/key.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/pow.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <rpc/blockchain.h>
#include <rpc/blockjson.h>
#include <rpc/generate.h>
#include <rpc/register.h>
#include <rpc/rpcwallet.h>
#include <rpc/server.h>
#include <script/standard.h>
#include <util/clientversion.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/sync.h>
#include <wallet/wallet.h>

#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/python.h>
#include <test/helpers/walletfixture.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The generating rows as the mining table holds them.
const CRPCCommand generateRows[] = {
    {"generating", "generate", &generate, true, {"nblocks", "maxtries"}},
    {"generating", "generatetoaddress", &generatetoaddress, true, {"nblocks", "address", "maxtries"}},
};

// Every fixture's SetUp can call this: the initialiser of the function-local static runs on the
// first call alone, so the process-wide tableRPC gets its rows once however many tests run.
void RegisterOnce()
{
    static const bool done = [] {
        RegisterBlockchainRPCCommands(tableRPC);
        // The table is handed the address of the row, which stays valid because generateRows has
        // static storage.
        for (const CRPCCommand& row : generateRows) tableRPC.appendCommand(row.name, &row);
        // The check keeps SetRPCWarmupFinished from being called when warm-up has already ended
        // elsewhere in the process.
        if (RPCIsInWarmup(nullptr)) SetRPCWarmupFinished();
        return true;
    }();
    (void)done;
}

// Builds a positional parameter list. Ints, bools and strings convert to UniValue one by one, so
// Args({tip, false}) is a two-element array, and Args({}) is an empty array rather than null.
UniValue Args(const std::vector<UniValue>& args)
{
    UniValue a(UniValue::VARR);
    for (const UniValue& v : args) a.push_back(v);
    return a;
}

// Runs a command through the table's own dispatch, without HTTP. An array in params is taken by
// position and an object by parameter name. Errors are not caught here; they reach the caller as a
// thrown UniValue.
UniValue Call(const std::string& method, const UniValue& params = UniValue(UniValue::VARR))
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = params;
    return tableRPC.execute(req);
}

// The code and message of an error reply. Code 0 with an empty message stands for a call that
// succeeded although it should have failed.
struct RpcFailure {
    int code;
    std::string message;
};

// Expects the call to throw a UniValue error object and takes it apart. A call that returns
// instead is recorded as a failure without ending the test, and the {0, ""} result then mismatches
// the caller's expectations too.
RpcFailure CallFails(const std::string& method, const UniValue& params)
{
    try {
        Call(method, params);
    } catch (const UniValue& e) {
        return {find_value(e, "code").get_int(), find_value(e, "message").get_str()};
    }
    ADD_FAILURE() << method << " succeeded";
    return {0, ""};
}

// Calls with a wrong number of arguments fail with the help text as their message, so the error
// table takes its expected text from here instead of holding a copy.
std::string HelpOf(const std::string& method) { return tableRPC.help(method); }

// Gives each test a fresh regtest chain holding the genesis block alone, so the first block a test
// mines has height 1.
class RpcChainTest : public ::testing::Test
{
protected:
    std::unique_ptr<ChainBuilder> chain;
    void SetUp() override
    {
        RegisterOnce();
        chain.reset(new ChainBuilder());
    }
    void TearDown() override
    {
        // The pool is a global and outlives the fixture. TxOutFollowsThePool leaves a transaction
        // in it that spends a coin of this chain, which must not reach the next test.
        mempool.clear();
        chain.reset();
    }
    std::string TipHash()
    {
        // chainActive is read under cs_main. The result is a string of its own, so it can be used
        // after the lock is released.
        LOCK(cs_main);
        return chainActive.Tip()->GetBlockHash().GetHex();
    }
    // The active chain as the independent reader takes it.
    UniValue Transcript()
    {
        UniValue blocks(UniValue::VARR);
        const int tip = Call("getblockcount").get_int();
        // The tip is included: with the tip at height 3, blocks 0 to 3 make four entries, and the
        // index in the array equals the height.
        for (int h = 0; h <= tip; ++h) {
            const UniValue hash = Call("getblockhash", Args({h}));
            UniValue b(UniValue::VOBJ);
            b.pushKV("hash", hash);
            // With false, getblock gives the serialised block as hex; the next line leaves the
            // flag out and gets the object. The reader can thus check one form against the other.
            b.pushKV("block_hex", Call("getblock", Args({hash, false})));
            b.pushKV("block", Call("getblock", Args({hash})));
            b.pushKV("header_hex", Call("getblockheader", Args({hash, false})));
            b.pushKV("header", Call("getblockheader", Args({hash, true})));
            blocks.push_back(b);
        }
        UniValue t(UniValue::VOBJ);
        t.pushKV("blocks", blocks);
        t.pushKV("chaintips", Call("getchaintips"));
        t.pushKV("txoutsetinfo", Call("gettxoutsetinfo"));
        // Needs at least one block above genesis. The first transaction of block 1 is its
        // coinbase. In the test below that coin has been spent by the time of this query, so the
        // recorded gettxout result is null.
        const std::string cb = blocks[1]["block"]["tx"][0].get_str();
        UniValue q(UniValue::VOBJ);
        q.pushKV("txid", cb);
        q.pushKV("n", 0);
        q.pushKV("result", Call("gettxout", Args({cb, 0})));
        t.pushKV("txout", q);
        return t;
    }
};

TEST_F(RpcChainTest, RepliesAgreeWithAnIndependentReaderOfTheBlocks)
{
    // With the tip at COINBASE_MATURITY + 1, the coinbase of height 1 has COINBASE_MATURITY + 1
    // confirmations, old enough for the next block to spend it.
    chain->MineEmpty(COINBASE_MATURITY + 1);
    // A spend moves coins: the coin set is more than the coinbases.
    CMutableTransaction spend = chain->Spend({chain->CoinbaseOutpoint(1)},
                                             {CTxOut(20 * DORNIELS_PER_COIN, chain->Script()), CTxOut(5 * DORNIELS_PER_COIN, chain->Script())});
    // The spend must be mined before the transcript is taken, since gettxoutsetinfo describes the
    // coins of the active chain and the reader works from its blocks.
    chain->Mine({spend});
    EXPECT_EQ(RunPython("rpc_chain_check.py", Transcript().write()), "OK\n");

    // The spent coinbase is gone from the set; so gettxout answers null.
    EXPECT_TRUE(Call("gettxout", Args({chain->CoinbaseOutpoint(1).hash.GetHex(), 0})).isNull());
    // The same digest twice without a new block.
    EXPECT_EQ(Call("gettxoutsetinfo")["hash_serialized"].get_str(),
              Call("gettxoutsetinfo")["hash_serialized"].get_str());
}

TEST_F(RpcChainTest, SimpleQueriesAndSummary)
{
    chain->MineEmpty(3);
    EXPECT_EQ(Call("getblockcount").get_int(), 3);
    EXPECT_EQ(Call("getbestblockhash").get_str(), TipHash());
    EXPECT_EQ(Call("getblockhash", Args({0})).get_str(), Params().GenesisBlock().GetHash().GetHex());
    EXPECT_EQ(Call("getblockhash", Args({3})).get_str(), TipHash());
    EXPECT_DOUBLE_EQ(Call("getdifficulty").get_real(), GetDifficultyFromBits(chain->Tip()->nBits));

    const UniValue info = Call("getblockchaininfo");
    std::vector<std::string> keys = info.getKeys();
    std::vector<std::string> expected = {"chain", "blocks", "headers", "bestblockhash", "difficulty", "mediantime",
                                         "verificationprogress", "chainwork", "pruned", "softforks",
                                         "qep9_softforks"};
    // Vectors are compared, so the order of the keys counts as well as their names. There is no
    // pruneheight in the list because prune mode is off here.
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(info["chain"].get_str(), "regtest");
    EXPECT_EQ(info["blocks"].get_int(), 3);
    EXPECT_EQ(info["headers"].get_int(), 3);
    EXPECT_EQ(info["bestblockhash"].get_str(), TipHash());
    EXPECT_FALSE(info["pruned"].get_bool());
    const UniValue& sf = info["softforks"];
    ASSERT_EQ(sf.size(), 3u);
    const char* ids[] = {"qep34", "qep66", "qep65"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sf[i]["id"].get_str(), ids[i]);
        // The ids stand in order of block version, not of their own numbers: qep34 has 2, qep66
        // has 3 and qep65 has 4.
        EXPECT_EQ(sf[i]["version"].get_int(), i + 2);
        EXPECT_EQ(sf[i].getKeys(), (std::vector<std::string>{"id", "version", "reject"}));
    }
    // Each deployment with a timeout has its entry, in csv, segwit order.
    const Consensus::Params& cp = ::Params().GetConsensus();
    // The expected list is built from the chain parameters, so the test still holds when a
    // deployment is given a timeout of 0 and drops out of the reply.
    std::vector<std::string> announced;
    if (cp.vDeployments[Consensus::DEPLOYMENT_CSV].nTimeout > 0) announced.push_back("csv");
    if (cp.vDeployments[Consensus::DEPLOYMENT_SEGWIT].nTimeout > 0) announced.push_back("segwit");
    EXPECT_EQ(info["qep9_softforks"].getKeys(), announced);
}

// Difficulty is measured against 0x1d00ffff, which counts as 1. Each step down in the top byte
// multiplies it by 256, and each step up divides it by 256. With the top byte unchanged, the
// mantissa 0x7fff gives 65535 / 32767, about 2. The last case has mantissa 0x7fffff and is three
// steps up (0x20 against 0x1d), hence the three divisions by 256.
TEST_F(RpcChainTest, DifficultyOfCompactTargets)
{
    struct {
        unsigned int bits;
        double difficulty;
    } cases[] = {{0x1d00ffff, 1.0}, {0x1c00ffff, 256.0}, {0x1e00ffff, 0.00390625}, {0x1d007fff, 65535.0 / 32767},
                 {0x207fffff, 65535.0 / 0x7fffff / 256.0 / 256.0 / 256.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(GetDifficultyFromBits(c.bits), c.difficulty) << std::hex << c.bits;
}

TEST_F(RpcChainTest, BadInputFailsExactlyAndLeavesTheTip)
{
    // With the tip at height 2, the getblockhash case for height 3 is the first one past the end.
    chain->MineEmpty(2);
    const std::string tip = TipHash();
    UniValue named(UniValue::VOBJ);
    // The parameter is registered as blockhash, so this key is unknown even though its value is a
    // valid hash.
    named.pushKV("hash", tip);
    struct Case {
        std::string method;
        UniValue params;
        int code;
        std::string message;
    };
    // Sixty-four hex digits make a well-formed hash, so the failure comes from the lookup and not
    // from the parsing.
    const std::string unknown(64, '1');
    // Each row fixes the exact code and message. A wrong JSON type and a wrong argument count both
    // give -1 and differ in the message alone. generate fails with -12 because this fixture
    // registers no wallet that could supply a key. In the last row the count is a string and the
    // address is bad too; the type error wins, so the count is read first.
    const std::vector<Case> cases = {
        {"getblockhash", Args({-1}), -8, "Block height out of range"},
        {"getblockhash", Args({3}), -8, "Block height out of range"},
        {"getblockhash", Args({"1"}), -1, "JSON value is not an integer as expected"},
        {"getblock", Args({unknown}), -5, "Block not found"},
        {"getblockheader", Args({unknown}), -5, "Block not found"},
        {"getblock", Args({tip, "yes"}), -1, "JSON value is not a boolean as expected"},
        // The verbosity is read before the lookup.
        {"getblock", Args({unknown, 1}), -1, "JSON value is not a boolean as expected"},
        {"getblock", Args({1}), -1, "JSON value is not a string as expected"},
        // A blank, then "0x", then 00ab: the id with lowest byte 0xab.
        {"getblock", Args({" 0x00ab"}), -5, "Block not found"},
        {"getblock", named, -8, "Unknown named parameter hash"},
        {"getblock", Args({tip, true, 1}), -1, HelpOf("getblock")},
        {"getblockcount", Args({1}), -1, HelpOf("getblockcount")},
        {"getchaintips", Args({1}), -1, HelpOf("getchaintips")},
        {"gettxout", Args({tip}), -1, HelpOf("gettxout")},
        {"gettxout", Args({tip, "0"}), -1, "JSON value is not an integer as expected"},
        {"gettxout", Args({tip, 0, 1}), -1, "JSON value is not a boolean as expected"},
        {"gettxoutsetinfo", Args({1}), -1, HelpOf("gettxoutsetinfo")},
        {"nosuchmethod", Args({}), -32601, "Method not found"},
        {"generate", Args({1}), -12, "Error: Keypool ran out, please call keypoolrefill first"},
        {"generatetoaddress", Args({1, "notanaddress"}), -5, "Error: Invalid address"},
        {"generatetoaddress", Args({1}), -1, HelpOf("generatetoaddress")},
        {"generatetoaddress", Args({"1", "x"}), -1, "JSON value is not an integer as expected"},
    };
    for (const Case& c : cases) {
        const RpcFailure f = CallFails(c.method, c.params);
        EXPECT_EQ(f.code, c.code) << c.method << " " << c.params.write();
        EXPECT_EQ(f.message, c.message) << c.method << " " << c.params.write();
        // Checked after each case, so a command that mines or rewinds before it reports its error
        // is caught at the row that did it.
        EXPECT_EQ(TipHash(), tip) << c.method;
    }
    EXPECT_NE(HelpOf("getblock").find("getblock \"blockhash\" ( verbose )"), std::string::npos);
}

TEST_F(RpcChainTest, NamedArgumentsMatchPositionalOnes)
{
    chain->MineEmpty(1);
    const std::string tip = TipHash();
    UniValue named(UniValue::VOBJ);
    named.pushKV("blockhash", tip);
    named.pushKV("verbose", false);
    // Both calls must give the same hex string. The names in the object are those of the command's
    // own row, blockhash and verbose.
    EXPECT_EQ(Call("getblock", named).write(), Call("getblock", Args({tip, false})).write());
    UniValue height(UniValue::VOBJ);
    height.pushKV("height", 1);
    // One block was mined, so height 1 is the tip.
    EXPECT_EQ(Call("getblockhash", height).get_str(), tip);
}

TEST_F(RpcChainTest, HelpListsTheVisibleCommandsByCategory)
{
    const std::string all = tableRPC.help("");
    EXPECT_NE(all.find("== Blockchain ==\ngetbestblockhash\n"), std::string::npos) << all;
    EXPECT_NE(all.find("== Generating ==\ngenerate nblocks ( maxtries )\n"), std::string::npos) << all;
    // Hidden commands must not appear anywhere in the full listing, so the whole text is searched
    // and not just the headings.
    EXPECT_EQ(all.find("waitforblock"), std::string::npos);
    EXPECT_EQ(all.find("invalidateblock"), std::string::npos);
    // Hidden rows still answer help by name.
    EXPECT_EQ(tableRPC.help("invalidateblock").substr(0, 16), "invalidateblock ");
    // Categories in order, blank line between groups.
    EXPECT_LT(all.find("== Blockchain =="), all.find("== Control =="));
    // If the Control heading were absent, find would give npos, which is larger than any position,
    // and this comparison would fail.
    EXPECT_LT(all.find("== Control =="), all.find("== Generating =="));
}

TEST_F(RpcChainTest, SideBranchesAndHeadersOnlyTips)
{
    chain->MineEmpty(3);
    // The tip is at height 3, so the fork point is at height 2, and the side block built on it
    // competes with the tip at the same height.
    const CBlockIndex* fork_point = chain->Tip()->pprev;
    BlockOptions opts;
    opts.pprev = fork_point;
    opts.nTime = chain->Tip()->GetBlockTime() + 7; // a different block than the tip
    CValidationState state;
    const CBlock side = chain->MakeBlock({}, opts);
    // Submit reports acceptance, not activation. The side block has no more work than the tip that
    // was there first, so the tip stays, as the check on sideHash confirms.
    ASSERT_TRUE(chain->Submit(side, state));
    const std::string sideHash = side.GetHash().GetHex();
    ASSERT_NE(sideHash, TipHash());

    const UniValue sj = Call("getblock", Args({sideHash}));
    // A block off the active chain has -1 confirmations, and it gets no nextblockhash even though
    // the active chain goes on at the same heights.
    EXPECT_EQ(sj["confirmations"].get_int(), -1);
    EXPECT_FALSE(sj.exists("nextblockhash"));
    EXPECT_EQ(sj["previousblockhash"].get_str(), fork_point->GetBlockHash().GetHex());
    EXPECT_EQ(Call("getblockheader", Args({sideHash}))["confirmations"].get_int(), -1);

    // Two headers past the tip, their blocks never sent.
    CBlock next1 = chain->MakeBlock();
    std::vector<CBlockHeader> headers = {next1.GetBlockHeader()};
    {
        // The second header is filled in by hand because a BlockOptions parent must be a block
        // index entry, and next1 has none yet. Its merkle root can be copied from next1, as no
        // transactions are ever sent to compare it with.
        CBlockHeader h2;
        h2.nVersion = next1.nVersion;
        h2.hashPrevBlock = next1.GetHash();
        h2.hashMerkleRoot = next1.hashMerkleRoot;
        h2.nTime = next1.nTime + 1;
        h2.nBits = next1.nBits;
        // The nonce counts up from 0 until the header meets its own nBits; a header without proof
        // of work would be refused.
        h2.nNonce = 0;
        while (!CheckProofOfWork(h2.GetPoWHash(), h2.nBits, ::Params().GetConsensus())) ++h2.nNonce;
        headers.push_back(h2);
    }
    // The parent has to come first: headers[1] connects through headers[0], which is not known
    // before this call.
    ASSERT_TRUE(ProcessNewBlockHeaders(headers, state, ::Params()));

    const UniValue tips = Call("getchaintips");
    ASSERT_EQ(tips.size(), 3u) << tips.write();
    // The tips come highest first. Headers at heights 4 and 5 extend the active tip at height 3,
    // which gives height 5 and a branch length of 5 - 3 = 2.
    EXPECT_EQ(tips[0]["hash"].get_str(), headers[1].GetHash().GetHex());
    EXPECT_EQ(tips[0]["height"].get_int(), 5);
    EXPECT_EQ(tips[0]["branchlen"].get_int(), 2);
    EXPECT_EQ(tips[0]["status"].get_str(), "headers-only");
    // Equal heights: the active tip and the side block, next to each other.
    std::vector<std::string> rest = {tips[1]["status"].get_str(), tips[2]["status"].get_str()};
    // Either of the two can come first, so the statuses are sorted before the comparison. The side
    // block counts as valid-headers: its data is stored, but it was never connected.
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"active", "valid-headers"})) << tips.write();
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(tips[i]["height"].get_int(), 3);
        // The side block at height 3 leaves the active chain at height 2, so its branch length is
        // 1; the active tip's is 0.
        EXPECT_EQ(tips[i]["branchlen"].get_int(), tips[i]["status"].get_str() == "active" ? 0 : 1);
        EXPECT_EQ(tips[i].getKeys(), (std::vector<std::string>{"height", "hash", "branchlen", "status"}));
    }
    // The header of a block never received still answers.
    EXPECT_EQ(Call("getblockheader", Args({headers[1].GetHash().GetHex(), false})).get_str().size(), 160u);
    // The index knows this block but has no data for it. As nothing has been pruned, the message
    // is the general read error and not the pruned-data one.
    EXPECT_EQ(CallFails("getblock", Args({headers[1].GetHash().GetHex()})).message, "Can't read block from disk");
}

TEST_F(RpcChainTest, PrunedBlocksAndThePruneHeight)
{
    chain->MineEmpty(4);
    CBlockIndex* old;
    {
        LOCK(cs_main);
        // The entry is kept as a pointer because the test changes its status flags further down.
        old = chainActive[2];
    }
    const std::string hash = old->GetBlockHash().GetHex();
    EXPECT_FALSE(Call("getblockchaininfo").exists("pruneheight"));
    // Prune mode on a node that never deleted a block file: height 0.
    fPruneMode = true;
    EXPECT_EQ(Call("getblockchaininfo")["pruneheight"].get_int(), 0);
    // Block 2's data gone: getblock refuses, the header still answers, and
    // the complete range starts above it.
    fHavePruned = true;
    // Clearing the flag alone imitates pruning. The block file is untouched, so setting the flag
    // again is enough to restore the block.
    old->nStatus &= ~BLOCK_HAVE_DATA;
    const RpcFailure f = CallFails("getblock", Args({hash}));
    EXPECT_EQ(f.code, -32603);
    EXPECT_EQ(f.message, "Block not available (pruned data)");
    EXPECT_EQ(Call("getblockheader", Args({hash}))["height"].get_int(), 2);
    const UniValue info = Call("getblockchaininfo");
    // Blocks 4 and 3 have their data and block 2 does not, so the unbroken run down from the tip
    // ends at 3.
    EXPECT_EQ(info["pruneheight"].get_int(), 3);
    EXPECT_TRUE(info["pruned"].get_bool());
    // The prune flags are process-wide and the base fixture does not reset them, so the test puts
    // them back itself.
    old->nStatus |= BLOCK_HAVE_DATA;
    fHavePruned = false;
    fPruneMode = false;
}

// getblock reads and parses the block without cs_main. Readers on other
// threads, while the chain reorganises and while block files are pruned,
// must get either the right block or the pruned-data error, never another
// block, a torn one or "Can't read block from disk".
class GetBlockRaceTest : public RpcChainTest
{
protected:
    // What a correct getblock reply for one block must contain. The values are worked out before
    // the readers start and do not change afterwards, so the threads read them without a lock.
    struct Expected {
        std::string hash;
        std::string hex;
        std::vector<std::string> txids;
        int height;
    };

    // Derives the expected reply from the block itself, not from an earlier RPC call. The height
    // is passed in by the caller, which knows where it placed the block.
    Expected Describe(const CBlock& block, int height)
    {
        Expected e;
        e.hash = block.GetHash().GetHex();
        // The stream flags decide how the transactions are serialised; they have to agree with
        // those behind getblock's hex reply, or correct replies would count as wrong.
        CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION | RPCSerializationFlags());
        ss << block;
        e.hex = HexStr(ss.begin(), ss.end());
        for (const auto& tx : block.vtx) e.txids.push_back(tx->GetHash().GetHex());
        e.height = height;
        return e;
    }

    // Four readers over the blocks until done is set; each wrong answer is
    // recorded in m_wrong, each pruned-data error counted.
    void StartReaders(const std::vector<Expected>& blocks)
    {
        for (int t = 0; t < 4; t++) {
            // The threads hold blocks by reference, so the caller has to keep the vector alive and
            // unchanged until StopReaders has joined them.
            m_readers.emplace_back([this, &blocks, t] {
                // Each reader starts at a different block, so the four do not move through the
                // list in step.
                for (size_t k = t; !m_done; k++) {
                    const Expected& e = blocks[k % blocks.size()];
                    // The form changes after each full pass over the list. With six blocks, k = 0
                    // to 5 asks for hex and k = 6 to 11 for objects; k = 7 is block 1 as an
                    // object.
                    const bool fVerbose = (k / blocks.size()) % 2 == 1;
                    try {
                        const UniValue r = Call("getblock", Args({e.hash, fVerbose}));
                        m_nRead++;
                        if (!fVerbose) {
                            if (r.get_str() != e.hex) Wrong("hex of " + e.hash);
                            continue;
                        }
                        std::vector<std::string> txids;
                        for (size_t i = 0; i < r["tx"].size(); i++) txids.push_back(r["tx"][i].get_str());
                        const int nConf = r["confirmations"].get_int();
                        // Confirmations and the next block come from one
                        // view of the chain: a next block exactly when the
                        // block is on the active chain below its tip.
                        const bool fNext = r.exists("nextblockhash");
                        // The hash, height and transaction ids must not depend on the state of the
                        // chain. The confirmations may be -1 off the active chain or 1 and up on
                        // it; 0 fits no block.
                        if (r["hash"].get_str() != e.hash || r["height"].get_int() != e.height || txids != e.txids ||
                            nConf == 0 || nConf < -1 || fNext != (nConf > 1))
                            Wrong("object of " + e.hash + ": " + r.write());
                        // This is a second call, and the chain may have moved since getblock
                        // answered. The header reply is therefore checked for agreement with
                        // itself and not against nConf.
                        const UniValue h = Call("getblockheader", Args({e.hash}));
                        const int nHeaderConf = h["confirmations"].get_int();
                        if (h["height"].get_int() != e.height || nHeaderConf == 0 || nHeaderConf < -1 ||
                            h.exists("nextblockhash") != (nHeaderConf > 1))
                            Wrong("header of " + e.hash + ": " + h.write());
                    } catch (const UniValue& err) {
                        // A pruned block is an accepted answer here and is only counted. Each test
                        // decides afterwards whether such answers should have occurred.
                        if (find_value(err, "message").get_str() == "Block not available (pruned data)" &&
                            find_value(err, "code").get_int() == -32603) {
                            m_nPruned++;
                        } else {
                            Wrong("error for " + e.hash + ": " + err.write());
                        }
                    } catch (const std::exception& ex) {
                        // An exception that left the thread function would end the whole process,
                        // so it is turned into a recorded mismatch.
                        Wrong(std::string("exception: ") + ex.what());
                    }
                }
            });
        }
    }

    // Can be called twice: after the first call there is nothing left to join. TearDown relies on
    // that, and its call also covers a test that returned early from a failed ASSERT. m_done is
    // not set back, so a test can start its readers once.
    void StopReaders()
    {
        m_done = true;
        for (std::thread& t : m_readers) t.join();
        m_readers.clear();
    }

    // Called from several readers at once, so the mutex guards the vector. The first five texts
    // are kept for the message while the counter takes in all mismatches.
    void Wrong(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_wrong.size() < 5) m_wrong.push_back(what);
        m_nWrong++;
    }

    void TearDown() override
    {
        // The readers must be joined before the base TearDown destroys the chain they are
        // querying.
        StopReaders();
        fHavePruned = false;
        RpcChainTest::TearDown();
    }

    std::vector<std::thread> m_readers;
    std::atomic<bool> m_done{false};
    // Successful getblock replies, pruned-data errors and mismatches, counted by all readers. They
    // are atomic so that no lock is needed to count.
    std::atomic<int> m_nRead{0}, m_nPruned{0}, m_nWrong{0};
    std::mutex m_mutex;
    std::vector<std::string> m_wrong;
};

TEST_F(GetBlockRaceTest, DuringReorganisations)
{
    chain->MineEmpty(2);
    const CBlockIndex* fork = chain->Tip();
    // The list ends up with six entries: the fork block at height 2, branch a at heights 3 to 5
    // and branch b at heights 3 and 4. The last entry is therefore the tip of branch b.
    std::vector<Expected> blocks = {Describe(chain->Block(fork->GetBlockHash()), 2)};
    // Branch a (three blocks, active) and branch b (two blocks) from fork.
    for (int i = 0; i < 3; i++) blocks.push_back(Describe(chain->Mine(), 3 + i));
    CBlockIndex* a1;
    {
        LOCK(cs_main);
        // Height 3 is the first block of branch a, so marking it invalid takes out the whole
        // branch.
        a1 = chainActive[3];
    }
    const CBlockIndex* parent = fork;
    for (int i = 0; i < 2; i++) {
        BlockOptions opts;
        opts.pprev = parent;
        // The shifted time makes these blocks differ from those of branch a at the same heights.
        opts.nTime = parent->GetBlockTime() + 100 + i;
        const CBlock b = chain->MakeBlock({}, opts);
        CValidationState state;
        ASSERT_TRUE(chain->Submit(b, state));
        blocks.push_back(Describe(b, 3 + i));
        LOCK(cs_main);
        // The next block of branch b needs its parent's index entry, which exists once Submit has
        // accepted the block.
        parent = mapBlockIndex.at(b.GetHash());
    }
    const std::string aTip = TipHash();

    StartReaders(blocks);
    // Each round reorganises twice, from a to b and back, so the readers live through 60
    // reorganisations.
    for (int round = 0; round < 30; round++) {
        CValidationState state;
        {
            LOCK(cs_main);
            ASSERT_TRUE(InvalidateBlock(state, ::Params(), a1));
        }
        // With a1 invalid, branch b up to height 4 is the best chain left. cs_main is released
        // before the call, so readers can get in while blocks are being disconnected and
        // connected.
        ASSERT_TRUE(ActivateBestChain(state, ::Params()));
        ASSERT_EQ(TipHash(), blocks.back().hash);
        {
            LOCK(cs_main);
            // Clearing the failure flags makes branch a eligible again. It has three blocks above
            // the fork against two, so the next activation returns to it.
            ASSERT_TRUE(ResetBlockFailureFlags(a1));
        }
        ASSERT_TRUE(ActivateBestChain(state, ::Params()));
        ASSERT_EQ(TipHash(), aTip);
    }
    StopReaders();
    // The threads are joined by now, so m_wrong can be read without the mutex.
    EXPECT_EQ(m_nWrong.load(), 0) << (m_wrong.empty() ? "" : m_wrong[0]);
    EXPECT_EQ(m_nPruned.load(), 0);
    // Without this, a run in which no reader ever got an answer would also pass.
    EXPECT_GT(m_nRead.load(), 0);
}

TEST_F(GetBlockRaceTest, DuringPruning)
{
    chain->MineEmpty(6);
    std::vector<Expected> blocks;
    std::vector<CBlockIndex*> entries;
    {
        LOCK(cs_main);
        // Genesis is left out: the rounds below store again just the blocks in this list.
        for (int h = 1; h <= 6; h++) entries.push_back(chainActive[h]);
    }
    for (size_t i = 0; i < entries.size(); i++)
        blocks.push_back(Describe(chain->Block(entries[i]->GetBlockHash()), int(i) + 1));

    // Set before the readers start. It makes getblock report a block without data as pruned
    // instead of as a failed read.
    fHavePruned = true;
    StartReaders(blocks);
    // Round r: the blocks' file is pruned (entries first, then the files, as
    // the flush does), then the blocks are stored again in file r + 1 and
    // their entries pointed there.
    const int nRounds = 60;
    for (int r = 0; r < nRounds; r++) {
        {
            LOCK2(cs_main, cs_LastBlockFile);
            // Rounds r and r + 1 both need a slot: in round 0 the vector must hold files 0 and 1,
            // hence a size of 2.
            if (vinfoBlockFile.size() <= size_t(r + 1)) vinfoBlockFile.resize(r + 2);
            // The index entries lose their data flag before the file is removed, and both steps
            // happen under the same locks. A reader that looked up its block just before may find
            // the file gone; the only error accepted from it is the pruned-data one.
            PruneOneBlockFile(r);
            UnlinkPrunedFiles({r});
        }
        // Leaves the blocks without data for a moment so that readers meet the pruned state, which
        // the check on m_nPruned depends on.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::vector<CDiskBlockPos> positions;
        CDiskBlockPos pos(r + 1, 0);
        for (const Expected& e : blocks) {
            // The block comes from the chain builder, since the file that held it has just been
            // removed.
            const CBlock& block = chain->Block(uint256S(e.hash));
            ASSERT_TRUE(WriteBlockToDisk(block, pos, ::Params().MessageStart()));
            // WriteBlockToDisk moves pos to where the block's own data begins, which is the value
            // an index entry needs. Hence pos is saved after the write and then advanced by the
            // block's size to the start of the next record.
            positions.push_back(pos);
            pos.nPos += static_cast<unsigned int>(GetSerializeSize(block, SERTYPE_DISK, CLIENT_VERSION));
        }
        {
            LOCK(cs_main);
            // File, position and flag change under one hold of cs_main, so a reader holding the
            // lock cannot see the data flag together with an old position.
            for (size_t i = 0; i < entries.size(); i++) {
                entries[i]->nFile = positions[i].nFile;
                entries[i]->nBlockDataPos = positions[i].nPos;
                entries[i]->nStatus |= BLOCK_HAVE_DATA;
            }
        }
        // Gives the readers time to fetch the blocks from the new file before the next round
        // removes it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    StopReaders();
    EXPECT_EQ(m_nWrong.load(), 0) << (m_wrong.empty() ? "" : m_wrong[0]);
    EXPECT_GT(m_nRead.load(), 0);
    EXPECT_GT(m_nPruned.load(), 0);
    // What the last round stored reads back as ever.
    EXPECT_EQ(Call("getblock", Args({blocks[0].hash, false})).get_str(), blocks[0].hex);
}

TEST_F(RpcChainTest, TxOutFollowsThePool)
{
    chain->MineEmpty(COINBASE_MATURITY + 1);
    const COutPoint cb = chain->CoinbaseOutpoint(1);
    // The transaction has a single output, so index 0 exists and index 1 does not.
    const CMutableTransaction mtx = chain->Spend({cb}, {CTxOut(10 * DORNIELS_PER_COIN, chain->Script())});
    {
        LOCK(cs_main);
        CValidationState state;
        bool fMissing = false;
        ASSERT_TRUE(AcceptToMemoryPool(mempool, state, MakeSharedTransaction(mtx), false, &fMissing, nullptr, false, 0))
            << FormatStateMessage(state);
    }
    const std::string txid = CTransaction(mtx).GetHash().GetHex();
    const UniValue pooled = Call("gettxout", Args({txid, 0}));
    EXPECT_EQ(pooled["confirmations"].get_int(), 0);
    // The number is compared as text, which checks all eight decimals without rounding through a
    // double.
    EXPECT_EQ(pooled["value"].getValStr(), "10.00000000");
    EXPECT_EQ(pooled.getKeys(),
              (std::vector<std::string>{"bestblock", "confirmations", "value", "scriptPubKey", "version", "coinbase"}));
    // The third argument turns the pool off, and the output is in no block yet. An index out of
    // range, even a negative one, also gives null and not an error.
    EXPECT_TRUE(Call("gettxout", Args({txid, 0, false})).isNull());
    EXPECT_TRUE(Call("gettxout", Args({txid, 1})).isNull());
    EXPECT_TRUE(Call("gettxout", Args({txid, -1})).isNull());
    // The coinbase the pool spends: gone by default, there without the pool.
    EXPECT_TRUE(Call("gettxout", Args({cb.hash.GetHex(), 0})).isNull());
    const UniValue confirmed = Call("gettxout", Args({cb.hash.GetHex(), 0, false}));
    // The tip is at COINBASE_MATURITY + 1 and the coinbase at height 1. Both ends count, so the
    // result is COINBASE_MATURITY + 1.
    EXPECT_EQ(confirmed["confirmations"].get_int(), COINBASE_MATURITY + 1);
    EXPECT_TRUE(confirmed["coinbase"].get_bool());
    EXPECT_EQ(confirmed["bestblock"].get_str(), TipHash());
}

TEST_F(RpcChainTest, GenerateToAddress)
{
    CKey key;
    key.MakeNewKey(true);
    const CKeyID id = key.GetPubKey().GetID();
    const std::string address = CKorvaneAddress(CTxDestination(id)).ToString();

    const UniValue hashes = Call("generatetoaddress", Args({3, address}));
    ASSERT_EQ(hashes.size(), 3u);
    // The hashes come in mining order: the last is the new tip and the first is block 1.
    EXPECT_EQ(hashes[2].get_str(), TipHash());
    EXPECT_EQ(Call("getblockhash", Args({1})).get_str(), hashes[0].get_str());
    const UniValue out = Call("gettxout", Args({Call("getblock", Args({hashes[0]}))["tx"][0], 0}));
    const CScript script = GetScriptForDestination(id);
    EXPECT_EQ(out["scriptPubKey"]["hex"].get_str(), HexStr(script.begin(), script.end()));
    EXPECT_EQ(out["scriptPubKey"]["addresses"][0].get_str(), address);

    // A count of zero or below, or no tries at all, gives an empty array and no error, and the
    // height stays at 3.
    EXPECT_EQ(Call("generatetoaddress", Args({0, address})).size(), 0u);
    EXPECT_EQ(Call("generatetoaddress", Args({-2, address})).size(), 0u);
    EXPECT_EQ(Call("generatetoaddress", Args({1, address, 0})).size(), 0u);
    EXPECT_EQ(Call("getblockcount").get_int(), 3);
    // Only failed nonces use up tries: one try mines until the first miss
    // (on regtest about every other nonce solves); never an error.
    const UniValue few = Call("generatetoaddress", Args({5, address, 1}));
    EXPECT_LE(few.size(), 5u);
    EXPECT_EQ(Call("getblockcount").get_int(), 3 + int(few.size()));

    // A count as large as an int goes: the end height does not wrap, the
    // call mines until its tries run out (on regtest about every other
    // nonce solves, so 40 tries find blocks).
    const int before = Call("getblockcount").get_int();
    const UniValue many = Call("generatetoaddress", Args({2147483647, address, 40}));
    EXPECT_GT(many.size(), 0u);
    EXPECT_EQ(Call("getblockcount").get_int(), before + int(many.size()));
    // The check above does not end the test when it fails, and size() - 1 would wrap around on an
    // empty array.
    if (many.size() > 0) {
        EXPECT_EQ(many[many.size() - 1].get_str(), TipHash());
    }
}

// generate through a wallet's reserved key.
class RpcGenerateWalletTest : public WalletTest
{
protected:
    std::unique_ptr<ChainBuilder> chain;
    void SetUp() override
    {
        RegisterOnce();
        WalletTest::SetUp();
        chain.reset(new ChainBuilder());
        {
            LOCK(wallet->cs_wallet);
            // Puts keys in the pool so that generate has one to pay.
            wallet->TopUpKeyPool(3);
        }
        // generate reaches the wallet through this registration; without a registered wallet it
        // fails with the keypool error seen in the error table above.
        RegisterValidationInterface(wallet.get());
    }
    void TearDown() override
    {
        // The interface holds a plain pointer to the wallet, so it has to be taken out before the
        // wallet is destroyed.
        UnregisterValidationInterface(wallet.get());
        chain.reset();
        WalletTest::TearDown();
    }
};

TEST_F(RpcGenerateWalletTest, GeneratePaysOneKeptKeyPerCall)
{
    // The coinbase script of the block a call found first.
    auto scriptOf = [](const UniValue& hashes) {
        const UniValue block = Call("getblock", Args({hashes[0]}));
        return Call("gettxout", Args({block["tx"][0], 0}))["scriptPubKey"];
    };
    // The key the pool hands out next, left in the pool.
    auto nextKeyScript = [this]() {
        // peek reserves a key and goes out of scope without keeping it; its destructor returns the
        // key, so the following generate call is handed the same one.
        CReserveKey peek(wallet.get());
        CPubKey pubkey;
        EXPECT_TRUE(peek.GetReservedKey(pubkey));
        // The expected script pushes the public key itself and checks a signature against it,
        // which is why the reply's type is pubkey and not a key hash.
        const CScript s = CScript() << std::vector<unsigned char>(pubkey.begin(), pubkey.end()) << OP_CHECKSIG;
        return HexStr(s.begin(), s.end());
    };

    const std::string first = nextKeyScript();
    const UniValue hashes = Call("generate", Args({3}));
    ASSERT_EQ(hashes.size(), 3u);
    EXPECT_EQ(scriptOf(hashes)["type"].get_str(), "pubkey");
    EXPECT_EQ(scriptOf(hashes)["hex"].get_str(), first);
    for (size_t i = 0; i < 3; ++i) {
        const UniValue block = Call("getblock", Args({hashes[i]}));
        EXPECT_EQ(block["height"].get_int(), int(i) + 1);
        // All three blocks of one call pay the same key, so a call uses one key however many
        // blocks it finds.
        EXPECT_EQ(Call("gettxout", Args({block["tx"][0], 0}))["scriptPubKey"]["hex"].get_str(), first);
    }
    // The key was kept: the next call pays another.
    const std::string second = nextKeyScript();
    EXPECT_NE(second, first);
    // A call that finds nothing gives its key back, so it pays the next block.
    EXPECT_EQ(Call("generate", Args({1, 0})).size(), 0u);
    const UniValue one = Call("generate", Args({1}));
    ASSERT_EQ(one.size(), 1u);
    // The key peeked at as second was reserved by the empty call, went back to the pool and is
    // paid here.
    EXPECT_EQ(scriptOf(one)["hex"].get_str(), second);
}

TEST(RpcWalletGuards, GuardsWithoutAndWithAWallet)
{
    // Holds only while no test leaves a wallet set in this global; the fixture below clears it in
    // its TearDown.
    ASSERT_EQ(pwalletMain, nullptr);
    EXPECT_FALSE(EnsureWalletIsAvailable(true));
    try {
        EnsureWalletIsAvailable(false);
        ADD_FAILURE();
    } catch (const UniValue& e) {
        EXPECT_EQ(find_value(e, "code").get_int(), -32601);
        EXPECT_EQ(find_value(e, "message").get_str(), "Method not found (disabled)");
    }
    EXPECT_EQ(HelpRequiringPassphrase(), "");

    // Only the exact string "*" is refused as a name. The empty string, "**" and " *" pass
    // unchanged.
    struct {
        UniValue value;
        bool ok;
        std::string error;
    } accounts[] = {{UniValue(""), true, ""},       {UniValue("with spaces"), true, ""},
                    {UniValue("**"), true, ""},     {UniValue(" *"), true, ""},
                    {UniValue("*"), false, "Invalid account name"},
                    {UniValue(5), false, "JSON value is not a string as expected"}};
    for (const auto& c : accounts) {
        try {
            // For the number 5 both operands throw the same type error, so it does not matter
            // which one is evaluated first.
            EXPECT_EQ(AccountFromValue(c.value), c.value.get_str());
            EXPECT_TRUE(c.ok);
        } catch (const UniValue& e) {
            EXPECT_FALSE(c.ok);
            EXPECT_EQ(find_value(e, "code").get_int(), -11);
            EXPECT_EQ(find_value(e, "message").get_str(), c.error);
        } catch (const std::exception& e) {
            // The guard is called directly here, so a type error arrives as a plain C++ exception.
            // Through the command table the same error comes back as an object with code -1.
            EXPECT_FALSE(c.ok);
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

// The guards over a loaded wallet, before and after encryption.
class RpcWalletGuardsLoaded : public WalletTest
{
protected:
    void SetUp() override
    {
        WalletTest::SetUp();
        // The global borrows the pointer and the fixture keeps ownership, so it is set to null
        // again before the wallet goes.
        pwalletMain = wallet.get();
    }
    void TearDown() override
    {
        pwalletMain = nullptr;
        WalletTest::TearDown();
    }
};

TEST_F(RpcWalletGuardsLoaded, UnlockAndPassphraseFollowTheEncryptionState)
{
    const std::string sentence = "\nRequires wallet passphrase to be set with walletpassphrase call.";
    EXPECT_TRUE(EnsureWalletIsAvailable(false));
    EXPECT_EQ(HelpRequiringPassphrase(), "");
    // A wallet without encryption has nothing to unlock, so the guard lets it through.
    EXPECT_NO_THROW(EnsureWalletIsUnlocked());

    {
        LOCK(wallet->cs_wallet);
        wallet->TopUpKeyPool(1); // a store without keys never unlocks
    }
    ASSERT_TRUE(wallet->EncryptWallet(SecureString("guard pass")));
    // The rest of the test needs a locked wallet, whichever state encryption leaves it in.
    if (!wallet->IsWalletLocked()) {
        ASSERT_TRUE(wallet->Lock());
    }
    EXPECT_EQ(HelpRequiringPassphrase(), sentence);
    try {
        EnsureWalletIsUnlocked();
        ADD_FAILURE() << "a locked wallet passed";
    } catch (const UniValue& e) {
        EXPECT_EQ(find_value(e, "code").get_int(), -13);
        EXPECT_EQ(find_value(e, "message").get_str(),
                  "Error: Please enter the wallet passphrase with walletpassphrase first.");
    }
    ASSERT_TRUE(wallet->Unlock(SecureString("guard pass")));
    EXPECT_NO_THROW(EnsureWalletIsUnlocked());
    // The help sentence depends on the wallet being encrypted, not on its being locked, so it
    // stays after unlocking.
    EXPECT_EQ(HelpRequiringPassphrase(), sentence);
}

} // namespace
