// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The REST interface on the HTTP server in this process, over a regtest
// chain with a pool transaction, driven over loopback by
// src/test/py/rest_client.py: every format checked against the RPC
// answers for the same data, the getutxos body built and its binary reply
// parsed by that independent client, the status and error table with the
// content types, and warm-up. A last case runs the start-up harness
// without -rest.

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <http/httpserver.h>
#include <http/rest.h>
#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <util/amount.h>
#include <util/args.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/sync.h>
#include <util/version.h>

#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/json.h>
#include <test/helpers/netutil.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>

#include <gtest/gtest.h>

#include <univalue.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Reply {
    int status;
    std::string contentType;
    std::string body;
};

int g_port = 0;
ChainBuilder* g_chain = nullptr;
CMutableTransaction g_tx1; // in the tip block: outputs 0 (spent by the pool) and 1
CMutableTransaction g_tx2; // in the pool, spending g_tx1:0
std::vector<Reply> g_warmupReplies;

std::vector<Reply> Fetch(const std::vector<std::pair<std::string, std::string>>& reqs)
{
    UniValue steps(UniValue::VARR);
    for (const auto& r : reqs) {
        UniValue s(UniValue::VOBJ);
        s.pushKV("path", r.first);
        if (!r.second.empty()) {
            s.pushKV("method", "POST");
            s.pushKV("body_hex", HexStr(r.second));
        }
        steps.push_back(s);
    }
    UniValue doc(UniValue::VOBJ);
    doc.pushKV("port", g_port);
    doc.pushKV("steps", steps);
    const UniValue res = ParseJson(RunPython("rest_client.py", doc.write(), {"run"}));
    std::vector<Reply> out;
    for (size_t i = 0; i < res.size(); ++i) {
        const std::vector<unsigned char> body = ParseHex(res[i]["body_hex"].get_str());
        out.push_back({res[i]["status"].get_int(), res[i]["content_type"].get_str(),
                       std::string(body.begin(), body.end())});
    }
    return out;
}

Reply Get(const std::string& path, const std::string& body = "")
{
    return Fetch({{path, body}}).at(0);
}

UniValue Call(const std::string& method, const std::string& paramsJson = "[]")
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = ParseJson(paramsJson);
    return tableRPC.execute(req);
}

std::string Unhex(const std::string& hex)
{
    const std::vector<unsigned char> b = ParseHex(hex);
    return std::string(b.begin(), b.end());
}

UniValue Without(const UniValue& obj, const std::vector<std::string>& drop)
{
    UniValue out(UniValue::VOBJ);
    for (const std::string& k : obj.getKeys()) {
        if (std::find(drop.begin(), drop.end(), k) == drop.end()) out.pushKV(k, obj[k]);
    }
    return out;
}

std::string Q(const std::string& s) { return "[\"" + s + "\"]"; }

std::string HashAt(int height)
{
    LOCK(cs_main);
    return chainActive[height]->GetBlockHash().GetHex();
}

// The ".json" body of a successful reply, checked for its frame.
UniValue JsonBody(const Reply& r)
{
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.contentType, "application/json");
    EXPECT_EQ(r.body.back(), '\n');
    EXPECT_EQ(r.body.find('\n'), r.body.size() - 1) << "not compact";
    return ParseJson(r.body);
}

// One chain and one server for the whole program.
class RestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterBlockchainRPCCommands(tableRPC);
        RegisterRawTransactionRPCCommands(tableRPC);
        g_chain = new ChainBuilder();
        g_chain->MineEmpty(COINBASE_MATURITY + 2);
        const CScript& script = g_chain->Script();
        g_tx1 = g_chain->Spend({g_chain->CoinbaseOutpoint(2)}, {CTxOut(10 * DORNIELS_PER_COIN, script), CTxOut(5 * DORNIELS_PER_COIN, script)});
        g_chain->Mine({g_tx1});
        g_tx2 = g_chain->Spend({COutPoint(g_tx1.GetHash(), 0)}, {CTxOut(9 * DORNIELS_PER_COIN, script)});
        {
            LOCK(cs_main);
            CValidationState state;
            bool fMissing = false;
            ASSERT_TRUE(AcceptToMemoryPool(mempool, state, std::make_shared<const CTransaction>(g_tx2), false,
                                           &fMissing))
                << state.GetRejectReason();
        }

        g_port = FreeLoopbackPort();
        ForceSetArg("-rpcport", std::to_string(g_port));
        ASSERT_TRUE(InitHTTPServer());
        ASSERT_TRUE(StartREST());
        ASSERT_TRUE(StartHTTPServer());

        // While start-up still runs, every endpoint answers 503 with its
        // status text.
        SetRPCWarmupStatus("Verifying blocks...");
        const std::string h = HashAt(1);
        const std::string t = g_tx1.GetHash().GetHex();
        g_warmupReplies = Fetch({{"/rest/tx/" + t + ".bin", ""},
                               {"/rest/block/" + h + ".json", ""},
                               {"/rest/block/notxdetails/" + h + ".hex", ""},
                               {"/rest/headers/1/" + h + ".bin", ""},
                               {"/rest/chaininfo.json", ""},
                               {"/rest/mempool/info.json", ""},
                               {"/rest/mempool/contents.json", ""},
                               {"/rest/getutxos/" + t + "-1.json", ""}});
        SetRPCWarmupFinished();
    }

    void TearDown() override
    {
        InterruptHTTPServer();
        StopREST();
        StopHTTPServer();
        mempool.clear();
        delete g_chain;
        g_chain = nullptr;
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new RestEnvironment);

class RestTest : public ::testing::Test
{
};

TEST_F(RestTest, WarmupAnswers503)
{
    ASSERT_EQ(g_warmupReplies.size(), 8u);
    for (const Reply& r : g_warmupReplies) {
        EXPECT_EQ(r.status, 503);
        EXPECT_EQ(r.contentType, "text/plain");
        EXPECT_EQ(r.body, "Service temporarily unavailable: Verifying blocks...\r\n");
    }
}

TEST_F(RestTest, BlocksAndHeadersEqualTheRPCAnswers)
{
    const std::string tip = HashAt(COINBASE_MATURITY + 3);
    const std::string rawHex = Call("getblock", "[\"" + tip + "\",false]").get_str();
    const std::vector<Reply> r = Fetch({{"/rest/block/" + tip + ".bin", ""},
                                      {"/rest/block/" + tip + ".hex", ""},
                                      {"/rest/block/" + tip + ".json", ""},
                                      {"/rest/block/notxdetails/" + tip + ".json", ""},
                                      {"/rest/block/notxdetails/" + tip + ".bin", ""}});
    EXPECT_EQ(r[0].status, 200);
    EXPECT_EQ(r[0].contentType, "application/octet-stream");
    EXPECT_EQ(r[0].body, Unhex(rawHex));
    EXPECT_EQ(r[1].status, 200);
    EXPECT_EQ(r[1].contentType, "text/plain");
    EXPECT_EQ(r[1].body, rawHex + "\n");
    EXPECT_EQ(r[4].body, Unhex(rawHex));

    // The plain block path carries every transaction as the object the
    // raw-transaction command shows (without its hex and block keys).
    const UniValue rpcBlock = Call("getblock", Q(tip));
    const UniValue full = JsonBody(r[2]);
    EXPECT_EQ(Without(full, {"tx"}).write(), Without(rpcBlock, {"tx"}).write());
    ASSERT_EQ(full["tx"].size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::string txid = rpcBlock["tx"][i].get_str();
        const UniValue rpcTx = Call("getrawtransaction", "[\"" + txid + "\",true]");
        EXPECT_EQ(full["tx"][i].write(),
                  Without(rpcTx, {"hex", "blockhash", "confirmations", "time", "blocktime"}).write());
    }
    EXPECT_EQ(JsonBody(r[3]).write(), rpcBlock.write());

    // Five headers from the genesis block: 400 bytes, each equal to the
    // header command's answer; from the tip only one is left.
    const std::string genesis = HashAt(0);
    const std::vector<Reply> h = Fetch({{"/rest/headers/5/" + genesis + ".bin", ""},
                                      {"/rest/headers/5/" + genesis + ".hex", ""},
                                      {"/rest/headers/5/" + genesis + ".json", ""},
                                      {"/rest/headers/5/" + tip + ".bin", ""},
                                      {"/rest/headers/2000/" + genesis + ".json", ""}});
    std::string expect;
    UniValue expectJson(UniValue::VARR);
    for (int height = 0; height < 5; ++height) {
        expect += Unhex(Call("getblockheader", "[\"" + HashAt(height) + "\",false]").get_str());
        expectJson.push_back(Call("getblockheader", Q(HashAt(height))));
    }
    EXPECT_EQ(h[0].status, 200);
    EXPECT_EQ(h[0].contentType, "application/octet-stream");
    EXPECT_EQ(h[0].body.size(), 400u);
    EXPECT_EQ(h[0].body, expect);
    EXPECT_EQ(h[1].body, HexStr(expect) + "\n");
    EXPECT_EQ(JsonBody(h[2]).write(), expectJson.write());
    EXPECT_EQ(h[3].body, Unhex(Call("getblockheader", "[\"" + tip + "\",false]").get_str()));
    EXPECT_EQ(JsonBody(h[4]).size(), (size_t)COINBASE_MATURITY + 4);
}

TEST_F(RestTest, TransactionsAndSummariesEqualTheRPCAnswers)
{
    for (const CMutableTransaction* tx : {&g_tx1, &g_tx2}) {
        const std::string id = tx->GetHash().GetHex();
        const std::string rawHex = Call("getrawtransaction", Q(id)).get_str();
        const std::vector<Reply> r =
            Fetch({{"/rest/tx/" + id + ".bin", ""}, {"/rest/tx/" + id + ".hex", ""}, {"/rest/tx/" + id + ".json", ""}});
        EXPECT_EQ(r[0].status, 200);
        EXPECT_EQ(r[0].contentType, "application/octet-stream");
        EXPECT_EQ(r[0].body, Unhex(rawHex));
        EXPECT_EQ(r[1].contentType, "text/plain");
        EXPECT_EQ(r[1].body, rawHex + "\n");
        EXPECT_EQ(JsonBody(r[2]).write(), Without(Call("getrawtransaction", "[\"" + id + "\",true]"), {"hex"}).write());
    }
    // The pool transaction has no block keys.
    EXPECT_FALSE(JsonBody(Get("/rest/tx/" + g_tx2.GetHash().GetHex() + ".json")).exists("blockhash"));

    const std::vector<Reply> r = Fetch({{"/rest/chaininfo.json", ""},
                                      {"/rest/mempool/info.json", ""},
                                      {"/rest/mempool/contents.json", ""},
                                      {"/rest/chaininfo/anything.json", ""}});
    EXPECT_EQ(JsonBody(r[0]).write(), Call("getblockchaininfo").write());
    EXPECT_EQ(JsonBody(r[1]).write(), Call("getmempoolinfo").write());
    const UniValue contents = JsonBody(r[2]);
    EXPECT_EQ(contents.write(), Call("getrawmempool", "[true]").write());
    EXPECT_EQ(contents.getKeys(), std::vector<std::string>{g_tx2.GetHash().GetHex()});
    EXPECT_EQ(JsonBody(r[3]).write(), Call("getblockchaininfo").write());
}

// Status, content type and body of every error, checks in their order
// (parameters and lookups before the format).
TEST_F(RestTest, ErrorTable)
{
    const std::string tx = g_tx1.GetHash().GetHex();
    const std::string unknown(64, 'a');
    const std::string tip = HashAt(COINBASE_MATURITY + 3);
    const std::string formats = "output format not found (available: .bin, .hex, .json)";
    const std::string jsonOnly = "output format not found (available: json)";
    const std::string noCount = "No header count specified. Use /rest/headers/<count>/<hash>.<ext>.";

    // A block known only by its header.
    CBlock headerOnly = g_chain->MakeBlock();
    {
        CValidationState state;
        ASSERT_TRUE(ProcessNewBlockHeaders({headerOnly.GetBlockHeader()}, state, Params()));
    }
    const std::string ho = headerOnly.GetHash().GetHex();

    struct Row {
        std::string path;
        int status;
        std::string body; // without the "\r\n" of error replies
    };
    const std::vector<Row> rows = {
        {"/rest/tx/" + tx + ".xml", 400, "Invalid hash: " + tx + ".xml"},
        {"/rest/tx/" + tx, 404, formats},
        {"/rest/tx/" + tx + ".", 404, formats},
        {"/rest/tx/" + unknown, 404, unknown + " not found"},
        {"/rest/tx/" + unknown + ".bin", 404, unknown + " not found"},
        {"/rest/tx/" + tx.substr(0, 62) + ".bin", 400, "Invalid hash: " + tx.substr(0, 62)},
        {"/rest/tx/" + tx.substr(0, 63) + "g.json", 400, "Invalid hash: " + tx.substr(0, 63) + "g"},
        {"/rest/tx/.json", 400, "Invalid hash: "},
        {"/rest/block/" + unknown + ".bin", 404, unknown + " not found"},
        {"/rest/block/" + ho + ".bin", 404, ho + " not found"},
        {"/rest/block/notxdetails/" + ho + ".json", 404, ho + " not found"},
        {"/rest/block/" + tip + ".txt", 400, "Invalid hash: " + tip + ".txt"},
        {"/rest/block/" + tip, 404, formats},
        {"/rest/block/notxdetails/" + tip + ".", 404, formats},
        {"/rest/block/notxdetails/zz.hex", 400, "Invalid hash: zz"},
        {"/rest/headers/" + tip + ".bin", 400, noCount},
        {"/rest/headers/1/2/" + tip + ".bin", 400, noCount},
        {"/rest/headers/0/" + tip + ".bin", 400, "Header count out of range: 0"},
        {"/rest/headers/2001/" + tip + ".bin", 400, "Header count out of range: 2001"},
        {"/rest/headers/-3/" + tip + ".bin", 400, "Header count out of range: -3"},
        {"/rest/headers/x/" + tip + ".bin", 400, "Header count out of range: x"},
        // Beyond 32 bits the count stays out of range instead of wrapping to 1.
        {"/rest/headers/4294967297/" + tip + ".bin", 400, "Header count out of range: 4294967297"},
        {"/rest/headers/1/" + tip.substr(1) + ".bin", 400, "Invalid hash: " + tip.substr(1)},
        {"/rest/headers/1/" + tip, 404, formats},
        {"/rest/chaininfo.bin", 404, jsonOnly},
        {"/rest/chaininfo", 404, jsonOnly},
        {"/rest/mempool/info.hex", 404, jsonOnly},
        {"/rest/mempool/contents.bin", 404, jsonOnly},
        {"/rest/mempool/contents", 404, jsonOnly},
        {"/rest/getutxos", 400, "Error: empty request"},
        {"/rest/getutxos.json", 400, "Error: empty request"},
        {"/rest/getutxos/checkmempool.json", 400, "Error: empty request"},
        {"/rest/getutxos/checkmempool", 400, "Error: empty request"},
        {"/rest/getutxos/" + tx + "-1", 404, formats},
        {"/rest/getutxos/" + tx + "-1.xml", 400, "Parse error"},
        {"/rest/getutxos/" + tx.substr(1) + "-1.json", 400, "Parse error"},
        {"/rest/getutxos/" + tx + "-1x.json", 400, "Parse error"},
        {"/rest/getutxos/" + tx + "-0x1.json", 400, "Parse error"},
        {"/rest/getutxos/" + tx + "-4294967296.json", 400, "Parse error"},
        {"/rest/getutxos/" + tx + "-1//" + tx + "-0.json", 400, "Parse error"},
        {"/rest/getutxos/" + tx + "-1/.json", 400, "Parse error"},
        {"/rest/getutxos/" + tx + ".json", 400, "Parse error"},
    };
    std::vector<std::pair<std::string, std::string>> reqs;
    for (const Row& row : rows) reqs.push_back({row.path, ""});
    const std::vector<Reply> replies = Fetch(reqs);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(replies[i].status, rows[i].status) << rows[i].path;
        EXPECT_EQ(replies[i].contentType, "text/plain") << rows[i].path;
        EXPECT_EQ(replies[i].body, rows[i].body + "\r\n") << rows[i].path;
    }

    // Block data pruned away: an entry with transactions but no data says
    // so; one known only by its header is simply not found.
    const std::string h3 = HashAt(3);
    {
        LOCK(cs_main);
        fHavePruned = true;
        mapBlockIndex.at(uint256S(h3))->nStatus &= ~BLOCK_HAVE_DATA;
    }
    const std::vector<Reply> pruned = Fetch({{"/rest/block/" + h3 + ".bin", ""}, {"/rest/block/" + ho + ".bin", ""}});
    {
        LOCK(cs_main);
        fHavePruned = false;
        mapBlockIndex.at(uint256S(h3))->nStatus |= BLOCK_HAVE_DATA;
    }
    EXPECT_EQ(pruned[0].status, 404);
    EXPECT_EQ(pruned[0].body, h3 + " not available (pruned data)\r\n");
    EXPECT_EQ(pruned[1].body, ho + " not found\r\n");

    // Headers from a hash off the active chain: nothing, in every format.
    const std::vector<Reply> off = Fetch({{"/rest/headers/3/" + ho + ".bin", ""},
                                        {"/rest/headers/3/" + ho + ".hex", ""},
                                        {"/rest/headers/3/" + ho + ".json", ""},
                                        {"/rest/headers/3/" + unknown + ".json", ""}});
    EXPECT_EQ(off[0].status, 200);
    EXPECT_EQ(off[0].body, "");
    EXPECT_EQ(off[1].body, "\n");
    EXPECT_EQ(off[2].body, "[]\n");
    EXPECT_EQ(off[3].body, "[]\n");
    // strtol's reading: a sign and trailing text are taken.
    EXPECT_EQ(Get("/rest/headers/+2abc/" + HashAt(0) + ".bin").body.size(), 160u);

    // Paths outside the REST prefixes reach no handler.
    const Reply none = Get("/rest/unknown.json");
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.body, "");
}

// getutxos with bodies built by the independent client, which also parses
// the binary replies.
class RestUtxos : public RestTest
{
protected:
    UniValue Ask(const std::string& format, int flag, const std::vector<COutPoint>& outpoints,
                 const std::string& pathExtra = "", const std::string& countHex = "", const std::string& tailHex = "")
    {
        UniValue ops(UniValue::VARR);
        for (const COutPoint& o : outpoints) {
            UniValue op(UniValue::VARR);
            op.push_back(o.hash.GetHex());
            op.push_back((int64_t)o.n);
            ops.push_back(op);
        }
        UniValue doc(UniValue::VOBJ);
        doc.pushKV("port", g_port);
        doc.pushKV("format", format);
        doc.pushKV("flag", flag);
        doc.pushKV("outpoints", ops);
        doc.pushKV("path_extra", pathExtra);
        if (!countHex.empty()) doc.pushKV("count_hex", countHex);
        doc.pushKV("tail_hex", tailHex);
        return ParseJson(RunPython("rest_client.py", doc.write(), {"utxos"}));
    }

    std::string TipHash() { return HashAt(COINBASE_MATURITY + 3); }
    int TipHeight() { return COINBASE_MATURITY + 3; }
};

TEST_F(RestUtxos, BinaryRequestsAndReplies)
{
    const uint256 t1 = g_tx1.GetHash(), t2 = g_tx2.GetHash();
    const std::vector<COutPoint> ops = {COutPoint(t1, 1), COutPoint(t1, 0), COutPoint(t2, 0), COutPoint(t1, 2)};

    // Without the pool: tx1:0 is spent by the pool either way, and the
    // pool's own output is unknown.
    for (const std::string format : {"bin", "hex"}) {
        const UniValue r = Ask(format, 0, ops);
        ASSERT_EQ(r["status"].get_int(), 200) << r.write();
        EXPECT_EQ(r["content_type"].get_str(), format == "bin" ? "application/octet-stream" : "text/plain");
        const UniValue& reply = r["reply"];
        EXPECT_EQ(reply["height"].get_int(), TipHeight());
        EXPECT_EQ(reply["tip"].get_str(), TipHash());
        EXPECT_EQ(reply["hits"].get_str(), "1000");
        EXPECT_EQ(reply["bitmap_hex"].get_str(), "01");
        EXPECT_TRUE(reply["spare_bits_zero"].get_bool());
        EXPECT_EQ(reply["trailing"].get_int(), 0);
        ASSERT_EQ(reply["utxos"].size(), 1u);
        EXPECT_EQ(reply["utxos"][0]["txvers"].get_int(), g_tx1.nVersion);
        EXPECT_EQ(reply["utxos"][0]["height"].get_int(), TipHeight());
        EXPECT_EQ(reply["utxos"][0]["value"].get_int64(), 5 * DORNIELS_PER_COIN);
        EXPECT_EQ(reply["utxos"][0]["script_hex"].get_str(), HexStr(g_chain->Script()));
    }

    // With the pool (any non-zero flag byte): its output counts, at the
    // pool's height marker.
    const UniValue r = Ask("bin", 2, ops);
    ASSERT_EQ(r["status"].get_int(), 200) << r.write();
    EXPECT_EQ(r["reply"]["hits"].get_str(), "1010");
    ASSERT_EQ(r["reply"]["utxos"].size(), 2u);
    EXPECT_EQ(r["reply"]["utxos"][1]["height"].get_int64(), 2147483647);
    EXPECT_EQ(r["reply"]["utxos"][1]["value"].get_int64(), 9 * DORNIELS_PER_COIN);
    EXPECT_EQ(r["reply"]["utxos"][1]["txvers"].get_int(), g_tx2.nVersion);

    // Nine outpoints with hits at the first and the ninth: 01 01.
    std::vector<COutPoint> nine(9, COutPoint(uint256S("00ab"), 0));
    nine[0] = COutPoint(t1, 1);
    nine[8] = g_chain->CoinbaseOutpoint(3);
    const UniValue r9 = Ask("bin", 0, nine);
    EXPECT_EQ(r9["reply"]["bitmap_hex"].get_str(), "0101");
    EXPECT_EQ(r9["reply"]["hits"].get_str(), "100000001");
    EXPECT_EQ(r9["reply"]["utxos"].size(), 2u);

    // Fifteen are allowed, sixteen are not; bytes after the list are
    // ignored.
    EXPECT_EQ(Ask("bin", 0, std::vector<COutPoint>(15, COutPoint(t1, 1)), "", "", "ffff")["reply"]["utxos"].size(),
              15u);
    const UniValue r16 = Ask("bin", 0, std::vector<COutPoint>(16, COutPoint(t1, 1)));
    EXPECT_EQ(r16["status"].get_int(), 400);
    EXPECT_EQ(r16["content_type"].get_str(), "text/plain");
    EXPECT_EQ(r16["body"].get_str(), "Error: max outpoints exceeded (max: 15, tried: 16)\r\n");

    // A count larger than the outpoints given, counts beyond the limit or
    // past the data, a truncated outpoint and a CompactSize not in its
    // shortest form do not parse.
    EXPECT_EQ(Ask("bin", 1, {COutPoint(t1, 1)}, "", "02")["body"].get_str(), "Parse error\r\n");
    EXPECT_EQ(Ask("bin", 1, {COutPoint(t1, 1)}, "", "feffffffff")["body"].get_str(), "Parse error\r\n");
    EXPECT_EQ(Ask("bin", 1, {COutPoint(t1, 1)}, "", "fe00000100")["body"].get_str(), "Parse error\r\n");
    EXPECT_EQ(Ask("bin", 0, {}, "", "01", "0011")["body"].get_str(), "Parse error\r\n");
    EXPECT_EQ(Ask("bin", 0, {COutPoint(t1, 1)}, "", "fd0100")["body"].get_str(), "Parse error\r\n");
    // A body with no outpoints: the tip and nothing else.
    const UniValue none = Ask("hex", 0, {});
    EXPECT_EQ(none["status"].get_int(), 200);
    EXPECT_EQ(none["reply"]["bitmap_hex"].get_str(), "");
    EXPECT_EQ(none["reply"]["utxos"].size(), 0u);
}

TEST_F(RestUtxos, PathRequestsAndTheirCombinations)
{
    const std::string t1 = g_tx1.GetHash().GetHex(), t2 = g_tx2.GetHash().GetHex();

    // JSON from path pieces; the Python-parsed binary answer of the same
    // outpoints agrees.
    UniValue j = JsonBody(Get("/rest/getutxos/checkmempool/" + t1 + "-1/" + t1 + "-0/" + t2 + "-0.json"));
    EXPECT_EQ(j.getKeys(), (std::vector<std::string>{"chainHeight", "chaintipHash", "bitmap", "utxos"}));
    EXPECT_EQ(j["chainHeight"].get_int(), TipHeight());
    EXPECT_EQ(j["chaintipHash"].get_str(), TipHash());
    EXPECT_EQ(j["bitmap"].get_str(), "101");
    ASSERT_EQ(j["utxos"].size(), 2u);
    EXPECT_EQ(j["utxos"][0].getKeys(), (std::vector<std::string>{"txvers", "height", "value", "scriptPubKey"}));
    EXPECT_EQ(j["utxos"][0]["value"].getValStr(), "5.00000000");
    EXPECT_EQ(j["utxos"][1]["height"].get_int64(), 2147483647);
    EXPECT_EQ(j["utxos"][1]["scriptPubKey"]["hex"].get_str(), HexStr(g_chain->Script()));
    const UniValue b = Ask("bin", 1, {COutPoint(g_tx1.GetHash(), 1), COutPoint(g_tx1.GetHash(), 0),
                                      COutPoint(g_tx2.GetHash(), 0)});
    EXPECT_EQ(b["reply"]["hits"].get_str(), j["bitmap"].get_str());
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(b["reply"]["utxos"][i]["height"].get_int64(), j["utxos"][i]["height"].get_int64());
        EXPECT_EQ(ValueFromAmount(b["reply"]["utxos"][i]["value"].get_int64()).getValStr(),
                  j["utxos"][i]["value"].getValStr());
    }
    // Without checkmempool the pool output is a miss; a plus sign and a
    // short id are read as numbers are.
    EXPECT_EQ(JsonBody(Get("/rest/getutxos/" + t1 + "-1/" + t2 + "-0/" + t1 + "-+1/00ab-0.json"))["bitmap"].get_str(),
              "1010");

    // The path's outpoints with a binary body refuse; with JSON the body is
    // ignored; a hex body that is no hex decodes to nothing.
    EXPECT_EQ(Ask("bin", 0, {COutPoint(g_tx1.GetHash(), 1)}, "/" + t1 + "-1")["body"].get_str(),
              "Combination of URI scheme inputs and raw post data is not allowed\r\n");
    EXPECT_EQ(Ask("hex", 0, {COutPoint(g_tx1.GetHash(), 1)}, "/" + t1 + "-1")["body"].get_str(),
              "Combination of URI scheme inputs and raw post data is not allowed\r\n");
    EXPECT_EQ(JsonBody(Get("/rest/getutxos/" + t1 + "-1.json", std::string("\x00\x01", 2)))["bitmap"].get_str(), "1");
    const Reply junk = Get("/rest/getutxos.hex", "not hex at all");
    EXPECT_EQ(junk.status, 200);
    CDataStream empty(SERTYPE_NETWORK, PROTOCOL_VERSION);
    empty << TipHeight() << uint256S(TipHash()) << std::vector<unsigned char>() << std::vector<unsigned char>();
    EXPECT_EQ(junk.body, HexStr(empty.begin(), empty.end()) + "\n");
    // A JSON request with only a body has no outpoints.
    EXPECT_EQ(Get("/rest/getutxos.json", std::string("\x00\x00", 2)).body, "Error: empty request\r\n");
    // A body without a suffix reaches the format error; an unknown suffix
    // stays in the path, where it is no outpoint.
    EXPECT_EQ(Get("/rest/getutxos.xml", std::string("\x00\x00", 2)).body, "Parse error\r\n");
    const Reply fmt = Get("/rest/getutxos", std::string("\x00\x00", 2));
    EXPECT_EQ(fmt.status, 404);
    EXPECT_EQ(fmt.body, "output format not found (available: .bin, .hex, .json)\r\n");
}

// The start-up harness: without -rest nothing under /rest/ answers; with it
// the chain summary does.
TEST(RestStartup, OnlyWithTheOption)
{
    for (const bool rest : {false, true}) {
        TempDir dir;
        const int port = FreeLoopbackPort();
        ChildProcess node;
        std::string cmd = strprintf("exec %s -regtest -server -datadir=%s -rpcport=%d -port=%d -listen=0 "
                                    "-rpcuser=u -rpcpassword=p%s",
                                    VESTRALON_INITTEST, dir.Path(), port, port + 1, rest ? " -rest" : "");
        ASSERT_TRUE(node.Start(cmd));
        std::string line;
        while (!(line = node.ReadLine(30000)).empty() && line.rfind("READY", 0) != 0) {}
        ASSERT_EQ(line.rfind("READY", 0), 0u);
        UniValue steps(UniValue::VARR);
        for (const char* path : {"/rest/chaininfo.json", "/rest/getutxos.bin", "/rest/headers/1/x.json"}) {
            UniValue s(UniValue::VOBJ);
            s.pushKV("path", path);
            steps.push_back(s);
        }
        UniValue doc(UniValue::VOBJ);
        doc.pushKV("port", port);
        doc.pushKV("steps", steps);
        const UniValue res = ParseJson(RunPython("rest_client.py", doc.write(), {"run"}));
        ASSERT_EQ(res.size(), 3u);
        if (!rest) {
            for (size_t i = 0; i < res.size(); ++i) {
                EXPECT_EQ(res[i]["status"].get_int(), 404);
                EXPECT_EQ(res[i]["body_hex"].get_str(), "");
            }
        } else {
            EXPECT_EQ(res[0]["status"].get_int(), 200);
            EXPECT_EQ(res[0]["content_type"].get_str(), "application/json");
            EXPECT_EQ(res[1]["status"].get_int(), 400);
            EXPECT_EQ(res[2]["status"].get_int(), 400);
        }
        node.Kill();
    }
}

} // namespace
