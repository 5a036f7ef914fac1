// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The network commands through tableRPC.execute, on a node in this process
// (a regtest chain, the connection manager as g_connman and the peer logic)
// with a node of the start-up harness as its peer over loopback. banlist.dat is read
// back by the independent reader src/test/py/peers_banlist.py.

#include <common/chainparams.h>
#include <net/net.h>
#include <net/net_processing.h>
#include <net/netbase.h>
#include <node/policy/policy.h>
#include <node/validation.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/random.h>
#include <util/scheduler.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/time.h>
#include <util/ui_interface.h>

#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/inittestpath.h>
#include <test/helpers/json.h>
#include <test/helpers/netutil.h>
#include <test/helpers/python.h>
#include <test/helpers/rpctables.h>
#include <test/helpers/tempdir.h>

#include <gtest/gtest.h>

#include <univalue.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

UniValue Call(const std::string& method, const std::string& paramsJson = "[]")
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = ParseJson(paramsJson);
    return tableRPC.execute(req);
}

// The error object a call throws: {code, message}; null when it succeeds.
UniValue CallError(const std::string& method, const std::string& paramsJson)
{
    try {
        Call(method, paramsJson);
    } catch (const UniValue& e) {
        return e;
    }
    return NullUniValue;
}

std::string HelpText(const std::string& method)
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = UniValue(UniValue::VARR);
    req.fHelp = true;
    try {
        (*tableRPC[method]->actor)(req);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

bool WaitFor(const std::function<bool()>& cond, int ms = 10000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
}

std::vector<std::string> Keys(const UniValue& obj) { return obj.getKeys(); }

// This process as a node: the chain builder's regtest chain, a connection
// manager listening on 127.0.0.1 (no outbound thread) published as
// g_connman, and the peer logic on the node signals.
class NetNode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterRpcTablesOnce({RegisterNetRPCCommands});
        chain.reset(new ChainBuilder());
        mapMultiArgsStore["-connect"] = {"0"};
        port = FreeLoopbackPort();
        g_connman.reset(new CConnman(GetRand(std::numeric_limits<uint64_t>::max()),
                                     GetRand(std::numeric_limits<uint64_t>::max())));
        peerLogic.reset(new PeerLogicValidation(g_connman.get()));
        RegisterNodeSignals(GetNodeSignals());
        std::string error;
        ASSERT_TRUE(g_connman->BindListenPort(LookupNumeric("127.0.0.1", port), error, false)) << error;
        CConnman::Options options;
        options.nLocalServices = NODE_NETWORK;
        options.nRelevantServices = NODE_NETWORK;
        options.nMaxConnections = 125;
        options.nMaxOutbound = MAX_OUTBOUND_CONNECTIONS;
        options.nMaxAddnode = MAX_ADDNODE_CONNECTIONS;
        options.nMaxFeeler = 1;
        options.uiInterface = &uiInterface;
        options.nSendBufferMaxSize = 1000 * DEFAULT_MAXSENDBUFFER;
        options.nReceiveFloodSize = 1000 * DEFAULT_MAXRECEIVEBUFFER;
        ASSERT_TRUE(g_connman->Start(scheduler, error, options));
    }

    void TearDown() override
    {
        if (g_connman) {
            g_connman->Interrupt();
            g_connman->Stop();
        }
        UnregisterNodeSignals(GetNodeSignals());
        g_connman.reset();
        peerLogic.reset();
        mapMultiArgsStore.erase("-connect");
        chain.reset();
    }

    // Starts a node (the start-up harness) listening on peerPort; false
    // when it could not run here.
    bool StartPeer()
    {
        peerPort = FreeLoopbackPort();
        const std::string datadir = tmp.Path() + "/peer";
        const std::string cmd = HarnessNodeCommand(datadir, peerPort);
        if (cmd.empty() || mkdir(datadir.c_str(), 0700) != 0 || !peer.Start(cmd)) return false;
        return WaitForOutput(peer, "READY ");
    }

    std::string PeerName() const { return strprintf("127.0.0.1:%d", peerPort); }

    UniValue Peers() { return Call("getpeerinfo"); }

    bool HandshakeDone()
    {
        bool done = false;
        g_connman->ForEachConnectedNode([&](CNode*) { done = true; });
        return done;
    }

    std::vector<std::string> BanlistLines()
    {
        const std::string path = chain->DataDir() + "/regtest/banlist.dat";
        return SplitLines(RunPython("peers_banlist.py", "",
                                    {"banlist", path, HexStr(Params().MessageStart(), Params().MessageStart() + 4)}));
    }

    std::unique_ptr<ChainBuilder> chain;
    std::unique_ptr<PeerLogicValidation> peerLogic;
    CScheduler scheduler;
    int port = 0;
    TempDir tmp;
    ChildProcess peer;
    int peerPort = 0;
};

TEST_F(NetNode, NoPeersYet)
{
    EXPECT_EQ(Call("getconnectioncount").get_int(), 0);
    EXPECT_EQ(Call("getpeerinfo").write(), "[]");
    EXPECT_TRUE(Call("ping").isNull());
    EXPECT_EQ(Call("getaddednodeinfo").write(), "[]");
    EXPECT_EQ(Call("listbanned").write(), "[]");

    const UniValue totals = Call("getnettotals");
    EXPECT_EQ(Keys(totals), (std::vector<std::string>{"totalbytesrecv", "totalbytessent", "timemillis", "uploadtarget"}));
    EXPECT_NEAR(totals["timemillis"].get_int64(), GetTimeMillis(), 5000);
    // Without an upload target.
    EXPECT_EQ(totals["uploadtarget"].write(),
              strprintf("{\"timeframe\":%d,\"target\":0,\"target_reached\":false,\"serve_historical_blocks\":true,"
                        "\"bytes_left_in_cycle\":0,\"time_left_in_cycle\":0}",
                        g_connman->GetMaxOutboundTimeframe()));
}

TEST_F(NetNode, NetworkInfoKeysAndValues)
{
    const std::vector<std::string> all = {"version", "subversion", "protocolversion", "localservices", "localrelay",
                                          "timeoffset", "networkactive", "connections", "networks", "relayfee",
                                          "incrementalfee", "localaddresses", "warnings"};
    UniValue info = Call("getnetworkinfo");
    EXPECT_EQ(Keys(info), all);
    EXPECT_EQ(info["version"].get_int(), 3000000);
    EXPECT_EQ(info["protocolversion"].get_int(), 70015);
    EXPECT_EQ(info["localservices"].get_str(), "0000000000000001");
    EXPECT_EQ(info["networkactive"].get_bool(), true);
    EXPECT_EQ(info["connections"].get_int(), 0);
    // With no proxy and no -onlynet.
    EXPECT_EQ(info["networks"].write(),
              "[{\"name\":\"ipv4\",\"limited\":false,\"reachable\":true,\"proxy\":\"\",\"proxy_randomize_credentials\":false},"
              "{\"name\":\"ipv6\",\"limited\":false,\"reachable\":true,\"proxy\":\"\",\"proxy_randomize_credentials\":false},"
              "{\"name\":\"onion\",\"limited\":false,\"reachable\":true,\"proxy\":\"\",\"proxy_randomize_credentials\":false}]");
    // Amounts with eight decimals: the default relay fee is 1000 dorniels per kB.
    EXPECT_EQ(info["relayfee"].getValStr(), ValueFromAmount(minRelayTxFee.GetFee(1000)).getValStr());
    EXPECT_EQ(info["incrementalfee"].getValStr(), ValueFromAmount(incrementalRelayFee.GetFee(1000)).getValStr());
    EXPECT_EQ(info["relayfee"].getValStr().size() - info["relayfee"].getValStr().find('.'), 9u);

    // A limited network and a local address show up.
    SetLimited(NET_TOR, true);
    ASSERT_TRUE(AddLocal(LookupNumeric("1.2.3.4", 18444), LOCAL_MANUAL));
    info = Call("getnetworkinfo");
    EXPECT_EQ(info["networks"][2]["limited"].get_bool(), true);
    EXPECT_EQ(info["networks"][2]["reachable"].get_bool(), false);
    EXPECT_EQ(info["localaddresses"].write(), "[{\"address\":\"1.2.3.4\",\"port\":18444,\"score\":4}]");
    RemoveLocal(LookupNumeric("1.2.3.4", 18444));
    SetLimited(NET_TOR, false);

    // Without the connection manager the three keys that need it are left
    // out; every other network command refuses.
    std::unique_ptr<CConnman> saved = std::move(g_connman);
    info = Call("getnetworkinfo");
    EXPECT_EQ(Keys(info), (std::vector<std::string>{"version", "subversion", "protocolversion", "localrelay",
                                                    "timeoffset", "networks", "relayfee", "incrementalfee",
                                                    "localaddresses", "warnings"}));
    for (const auto& c : std::vector<std::pair<std::string, std::string>>{
             {"getconnectioncount", "[]"}, {"ping", "[]"}, {"getpeerinfo", "[]"}, {"addnode", "[\"a\",\"add\"]"},
             {"disconnectnode", "[\"a\"]"}, {"getaddednodeinfo", "[]"}, {"getnettotals", "[]"},
             {"setban", "[\"1.2.3.4\",\"add\"]"}, {"listbanned", "[]"}, {"clearbanned", "[]"},
             {"setnetworkactive", "[true]"}}) {
        EXPECT_EQ(CallError(c.first, c.second).write(),
                  "{\"code\":-31,\"message\":\"Error: Peer-to-peer functionality missing or disabled\"}")
            << c.first;
    }
    g_connman = std::move(saved);
}

// Wrong argument counts and unknown command words answer with the help
// text (error -1); the remaining rows are the commands' own errors.
TEST_F(NetNode, ErrorTable)
{
    struct Row {
        std::string method, params;
        int code;
        std::string message; // "HELP": the command's help text
    };
    const std::vector<Row> rows = {
        {"getconnectioncount", "[1]", -1, "HELP"},
        {"ping", "[1]", -1, "HELP"},
        {"getpeerinfo", "[1]", -1, "HELP"},
        {"getnettotals", "[1]", -1, "HELP"},
        {"getnetworkinfo", "[1]", -1, "HELP"},
        {"listbanned", "[1]", -1, "HELP"},
        {"clearbanned", "[1]", -1, "HELP"},
        {"setnetworkactive", "[]", -1, "HELP"},
        {"setnetworkactive", "[true,true]", -1, "HELP"},
        {"setnetworkactive", "[\"true\"]", -1, "JSON value is not a boolean as expected"},
        {"setnetworkactive", "[1]", -1, "JSON value is not a boolean as expected"},
        {"addnode", "[\"1.2.3.4\"]", -1, "HELP"},
        {"addnode", "[\"1.2.3.4\",\"add\",1]", -1, "HELP"},
        {"addnode", "[\"1.2.3.4\",\"ADD\"]", -1, "HELP"},
        {"addnode", "[\"1.2.3.4\",\"Add\"]", -1, "HELP"},
        {"addnode", "[\"1.2.3.4\",3]", -1, "JSON value is not a string as expected"},
        {"addnode", "[5,\"add\"]", -1, "JSON value is not a string as expected"},
        {"addnode", "[\"1.2.3.4\",\"remove\"]", -24, "Error: Node has not been added."},
        {"disconnectnode", "[]", -1, "HELP"},
        {"disconnectnode", "[\"127.0.0.1:1\"]", -29, "Node not found in connected nodes"},
        {"disconnectnode", "[1]", -1, "JSON value is not a string as expected"},
        {"getaddednodeinfo", "[\"a\",\"b\"]", -1, "HELP"},
        {"getaddednodeinfo", "[\"1.2.3.4\"]", -24, "Error: Node has not been added."},
        // With no entries the argument is not even read.
        {"getaddednodeinfo", "[7]", -24, "Error: Node has not been added."},
        {"setban", "[\"1.2.3.4\"]", -1, "HELP"},
        {"setban", "[\"1.2.3.4\",\"ban\"]", -1, "HELP"},
        {"setban", "[\"1.2.3.4\",\"Add\"]", -1, "HELP"},
        {"setban", "[\"1.2.3.4\",7]", -1, "JSON value is not a string as expected"},
        {"setban", "[7,\"add\"]", -1, "JSON value is not a string as expected"},
        {"setban", "[\"localhost\",\"add\"]", -23, "Error: Invalid IP/Subnet"},
        {"setban", "[\"1.2.3.4.5\",\"add\"]", -23, "Error: Invalid IP/Subnet"},
        {"setban", "[\"\",\"add\"]", -23, "Error: Invalid IP/Subnet"},
        {"setban", "[\"1.2.3.4/33\",\"add\"]", -23, "Error: Invalid IP/Subnet"},
        {"setban", "[\"1.2.3.4/x\",\"add\"]", -23, "Error: Invalid IP/Subnet"},
        {"setban", "[\"1.2.3.4\",\"add\",\"soon\"]", -1, "JSON value is not an integer as expected"},
        {"setban", "[\"1.2.3.4\",\"add\",1.5]", -1, "JSON integer out of range"},
        {"setban", "[\"1.2.3.4\",\"add\",9223372036854775808]", -1, "JSON integer out of range"},
        {"setban", "[\"1.2.3.4\",\"remove\"]", -1, "Error: Unban failed"},
    };
    for (const Row& r : rows) {
        const UniValue e = CallError(r.method, r.params);
        ASSERT_TRUE(e.isObject()) << r.method << " " << r.params;
        EXPECT_EQ(e["code"].get_int(), r.code) << r.method << " " << r.params;
        const std::string want = r.message == "HELP" ? HelpText(r.method) : r.message;
        EXPECT_EQ(e["message"].get_str(), want) << r.method << " " << r.params;
        if (r.message == "HELP") {
            EXPECT_EQ(want.rfind(r.method, 0), 0u) << want;
        }
    }
    // None of the failures left anything behind.
    EXPECT_EQ(Call("listbanned").write(), "[]");
    EXPECT_EQ(Call("getaddednodeinfo").write(), "[]");
    // Named arguments map through the rows' names.
    EXPECT_EQ(CallError("setban", "{\"subnet\":\"1.2.3.4\",\"cmd\":\"add\"}").write(),
              "{\"code\":-8,\"message\":\"Unknown named parameter cmd\"}");
}

// The entries are loopback addresses: the added-node thread tries to
// connect to them while the test runs.
TEST_F(NetNode, AddedNodeList)
{
    EXPECT_TRUE(Call("addnode", "[\"127.0.0.2\",\"add\"]").isNull());
    EXPECT_EQ(CallError("addnode", "[\"127.0.0.2\",\"add\"]").write(),
              "{\"code\":-23,\"message\":\"Error: Node already added\"}");
    // Exact texts: with a port it is another entry; case and port count.
    EXPECT_TRUE(Call("addnode", "[\"127.0.0.2:18444\",\"add\"]").isNull());
    EXPECT_TRUE(Call("addnode", "[\"[::FFFF:7F00:2]:1\",\"add\"]").isNull());
    EXPECT_EQ(CallError("addnode", "[\"[::ffff:7f00:2]:1\",\"remove\"]")["code"].get_int(), -24);
    EXPECT_EQ(CallError("addnode", "[\"127.0.0.2:1\",\"remove\"]")["code"].get_int(), -24);
    EXPECT_EQ(Call("getaddednodeinfo").write(),
              "[{\"addednode\":\"127.0.0.2\",\"connected\":false,\"addresses\":[]},"
              "{\"addednode\":\"127.0.0.2:18444\",\"connected\":false,\"addresses\":[]},"
              "{\"addednode\":\"[::FFFF:7F00:2]:1\",\"connected\":false,\"addresses\":[]}]");
    EXPECT_EQ(Call("getaddednodeinfo", "[\"127.0.0.2:18444\"]").write(),
              "[{\"addednode\":\"127.0.0.2:18444\",\"connected\":false,\"addresses\":[]}]");
    EXPECT_EQ(CallError("getaddednodeinfo", "[7]").write(),
              "{\"code\":-1,\"message\":\"JSON value is not a string as expected\"}");
    EXPECT_TRUE(Call("addnode", "[\"127.0.0.2\",\"remove\"]").isNull());
    EXPECT_EQ(CallError("getaddednodeinfo", "[\"127.0.0.2\"]")["code"].get_int(), -24);
    EXPECT_EQ(Call("getaddednodeinfo").size(), 2u);
}

TEST_F(NetNode, BanCommands)
{
    const int64_t now = GetTime();
    EXPECT_TRUE(Call("setban", "[\"10.0.0.0/24\",\"add\"]").isNull());
    // An address inside a banned subnet is banned already; the wider subnet
    // after an address is not (only the exact subnet counts).
    EXPECT_EQ(CallError("setban", "[\"10.0.0.5\",\"add\"]").write(),
              "{\"code\":-23,\"message\":\"Error: IP/Subnet already banned\"}");
    EXPECT_EQ(CallError("setban", "[\"10.0.0.0/255.255.255.0\",\"add\"]")["code"].get_int(), -23);
    EXPECT_EQ(CallError("setban", "[\"10.0.0.5\",\"remove\"]").write(),
              "{\"code\":-1,\"message\":\"Error: Unban failed\"}");
    EXPECT_TRUE(Call("setban", "[\"192.0.2.9\",\"add\",3600]").isNull());
    EXPECT_TRUE(Call("setban", "[\"192.0.2.0/24\",\"add\",null,true]").isNull());
    EXPECT_TRUE(Call("setban", "[\"172.16.0.0/255.240.0.0\",\"add\",2000000000,true]").isNull());
    // "true" as a string and the number 1 are not the boolean: relative.
    EXPECT_TRUE(Call("setban", "[\"198.18.0.1\",\"add\",100,\"true\"]").isNull());
    EXPECT_TRUE(Call("setban", "[\"198.18.0.2\",\"add\",100,1]").isNull());
    // 0 and negative times mean -bantime from now, absolute or not.
    EXPECT_TRUE(Call("setban", "[\"198.18.0.3\",\"add\",-5,true]").isNull());
    // A time so far ahead that now + bantime leaves the 64-bit range ends
    // at the largest time rather than wrapping into the past.
    EXPECT_TRUE(Call("setban", "[\"198.18.0.4\",\"add\",9223372036854775807]").isNull());
    // An absolute end in the past: the sweep before the immediate write
    // removes it again, so a second add works.
    EXPECT_TRUE(Call("setban", "[\"198.18.0.5\",\"add\",1000,true]").isNull());
    EXPECT_TRUE(Call("setban", "[\"198.18.0.5\",\"add\",1000,true]").isNull());
    EXPECT_TRUE(Call("setban", "[\"2001:db8::/32\",\"add\"]").isNull());

    const UniValue list = Call("listbanned");
    std::map<std::string, UniValue> byAddress;
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(Keys(list[i]), (std::vector<std::string>{"address", "banned_until", "ban_created", "ban_reason"}));
        EXPECT_EQ(list[i]["ban_reason"].get_str(), "manually added");
        EXPECT_NEAR(list[i]["ban_created"].get_int64(), now, 5);
        byAddress[list[i]["address"].get_str()] = list[i];
    }
    auto until = [&](const std::string& a) { return byAddress.at(a)["banned_until"].get_int64(); };
    auto created = [&](const std::string& a) { return byAddress.at(a)["ban_created"].get_int64(); };
    ASSERT_EQ(byAddress.size(), 9u) << list.write();
    EXPECT_EQ(until("10.0.0.0/24") - created("10.0.0.0/24"), 86400);
    EXPECT_EQ(until("192.0.2.9/32") - created("192.0.2.9/32"), 3600);
    EXPECT_EQ(until("192.0.2.0/24") - created("192.0.2.0/24"), 86400);
    EXPECT_EQ(until("172.16.0.0/12"), 2000000000);
    EXPECT_EQ(until("198.18.0.1/32") - created("198.18.0.1/32"), 100);
    EXPECT_EQ(until("198.18.0.2/32") - created("198.18.0.2/32"), 100);
    EXPECT_EQ(until("198.18.0.3/32") - created("198.18.0.3/32"), 86400);
    EXPECT_EQ(until("198.18.0.4/32"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(byAddress.count("198.18.0.5/32"), 0u);
    EXPECT_EQ(until("2001:db8::/32") - created("2001:db8::/32"), 86400);

    // Every manual ban rewrote banlist.dat at once.
    std::vector<std::string> lines = BanlistLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "checksum ok");
    EXPECT_EQ(lines[2], "magic ok");
    EXPECT_EQ(lines[3], "count 9");
    bool sawSaturated = false;
    for (const std::string& l : lines) {
        if (l.find(" 9223372036854775807 2") != std::string::npos) sawSaturated = true;
    }
    EXPECT_TRUE(sawSaturated);

    EXPECT_TRUE(Call("setban", "[\"10.0.0.0/24\",\"remove\"]").isNull());
    EXPECT_EQ(Call("listbanned").size(), 8u);
    EXPECT_EQ(BanlistLines().at(3), "count 8");
    EXPECT_TRUE(Call("clearbanned").isNull());
    EXPECT_EQ(Call("listbanned").write(), "[]");
    EXPECT_EQ(BanlistLines(), (std::vector<std::string>{"size 37", "checksum ok", "magic ok", "count 0"}));
}

// The other node: connect once, list, ping, disconnect, ban, switch off.
TEST_F(NetNode, TwoNodes)
{
    if (!StartPeer()) GTEST_SKIP() << "the start-up harness is not available (run through ctest)";

    // onetry connects on the calling thread and lists nothing.
    EXPECT_TRUE(Call("addnode", strprintf("[\"%s\",\"onetry\"]", PeerName())).isNull());
    ASSERT_EQ(Call("getconnectioncount").get_int(), 1);
    EXPECT_EQ(Call("getaddednodeinfo").write(), "[]");
    ASSERT_TRUE(WaitFor([&] { return HandshakeDone(); }));
    // A second onetry to the same name opens nothing.
    EXPECT_TRUE(Call("addnode", strprintf("[\"%s\",\"onetry\"]", PeerName())).isNull());
    EXPECT_EQ(Call("getconnectioncount").get_int(), 1);

    UniValue peers = Peers();
    ASSERT_EQ(peers.size(), 1u);
    const UniValue& p = peers[0];
    EXPECT_EQ(p["addr"].get_str(), PeerName());
    EXPECT_EQ(p["inbound"].get_bool(), false);
    EXPECT_EQ(p["addnode"].get_bool(), false);
    EXPECT_EQ(p["version"].get_int(), 70015);
    EXPECT_EQ(p["services"].get_str().size(), 16u);
    // Keys in their fixed order; the optional ping keys may or may not be
    // there yet, addrlocal only when the peer reported a valid address.
    std::vector<std::string> keys;
    for (const std::string& k : Keys(p)) {
        if (k != "pingtime" && k != "minping" && k != "pingwait" && k != "addrlocal") keys.push_back(k);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "addr", "services", "relaytxes", "lastsend", "lastrecv",
                                              "bytessent", "bytesrecv", "conntime", "timeoffset", "version", "subver",
                                              "inbound", "addnode", "startingheight", "banscore", "synced_headers",
                                              "synced_blocks", "inflight", "whitelisted", "bytessent_per_msg",
                                              "bytesrecv_per_msg"}));
    EXPECT_EQ(p["banscore"].get_int(), 0);
    EXPECT_GT(p["bytessent_per_msg"]["version"].get_int(), 0);
    for (const std::string& k : p["bytesrecv_per_msg"].getKeys()) EXPECT_GT(p["bytesrecv_per_msg"][k].get_int(), 0);

    // The same node as an added entry matches by address and port.
    EXPECT_TRUE(Call("addnode", strprintf("[\"%s\",\"add\"]", PeerName())).isNull());
    EXPECT_EQ(Call("getaddednodeinfo", strprintf("[\"%s\"]", PeerName())).write(),
              strprintf("[{\"addednode\":\"%s\",\"connected\":true,\"addresses\":[{\"address\":\"%s\","
                        "\"connected\":\"outbound\"}]}]",
                        PeerName(), PeerName()));

    // ping: the next send pass pings the peer (one more "ping" message of
    // 24 + 8 bytes), and its pong gives a ping time.
    auto pingBytes = [&] {
        const UniValue s = Peers()[0]["bytessent_per_msg"];
        return s["ping"].isNull() ? int64_t(0) : s["ping"].get_int64();
    };
    ASSERT_TRUE(WaitFor([&] { return Peers()[0].exists("pingtime"); }));
    const int64_t before = pingBytes();
    EXPECT_TRUE(Call("ping").isNull());
    EXPECT_TRUE(WaitFor([&] { return pingBytes() == before + 32; })) << pingBytes() << " " << before;
    EXPECT_TRUE(WaitFor([&] { return Peers()[0].exists("minping"); }));
    EXPECT_GT(Peers()[0]["pingtime"].get_real(), 0.0);

    // disconnectnode wants the name exactly as listed. The added node comes
    // back: the added-node thread connects it again, flagged as such.
    EXPECT_EQ(CallError("disconnectnode", "[\"127.0.0.1\"]")["code"].get_int(), -29);
    const int64_t firstId = Peers()[0]["id"].get_int64();
    EXPECT_TRUE(Call("disconnectnode", strprintf("[\"%s\"]", PeerName())).isNull());
    EXPECT_TRUE(WaitFor([&] {
        const UniValue now = Peers();
        return now.size() == 1 && now[0]["id"].get_int64() != firstId && now[0]["addnode"].get_bool() &&
               now[0]["addr"].get_str() == PeerName();
    }));
    // Removed from the list, a disconnected peer stays away.
    EXPECT_TRUE(Call("addnode", strprintf("[\"%s\",\"remove\"]", PeerName())).isNull());
    EXPECT_TRUE(Call("disconnectnode", strprintf("[\"%s\"]", PeerName())).isNull());
    EXPECT_TRUE(WaitFor([&] { return Call("getconnectioncount").get_int() == 0; }));
    EXPECT_EQ(Call("getaddednodeinfo").write(), "[]");

    // A ban disconnects the peer and rewrites banlist.dat.
    EXPECT_TRUE(Call("addnode", strprintf("[\"%s\",\"onetry\"]", PeerName())).isNull());
    ASSERT_TRUE(WaitFor([&] { return HandshakeDone(); }));
    EXPECT_TRUE(Call("setban", "[\"127.0.0.1\",\"add\"]").isNull());
    EXPECT_TRUE(WaitFor([&] { return Call("getconnectioncount").get_int() == 0; }));
    const UniValue bans = Call("listbanned");
    ASSERT_EQ(bans.size(), 1u);
    EXPECT_EQ(bans[0]["address"].get_str(), "127.0.0.1/32");
    EXPECT_EQ(bans[0]["ban_reason"].get_str(), "manually added");
    const std::vector<std::string> lines = BanlistLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "count 1");
    EXPECT_EQ(lines[4].rfind("ban 00000000000000000000ffff7f000001 ffffffffffffffffffffffffffffffff 1 1 ", 0), 0u)
        << lines[4];
    EXPECT_TRUE(Call("clearbanned").isNull());
    EXPECT_EQ(Call("listbanned").write(), "[]");

    // Switching the network off drops the peer and opens nothing.
    EXPECT_TRUE(Call("addnode", strprintf("[\"%s\",\"onetry\"]", PeerName())).isNull());
    ASSERT_TRUE(WaitFor([&] { return HandshakeDone(); }));
    EXPECT_EQ(Call("setnetworkactive", "[false]").get_bool(), false);
    EXPECT_TRUE(WaitFor([&] { return Call("getconnectioncount").get_int() == 0; }));
    EXPECT_TRUE(Call("addnode", strprintf("[\"%s\",\"onetry\"]", PeerName())).isNull());
    EXPECT_EQ(Call("getconnectioncount").get_int(), 0);
    const UniValue info = Call("getnetworkinfo");
    EXPECT_EQ(info["networkactive"].get_bool(), false);
    EXPECT_EQ(info["connections"].get_int(), 0);
    EXPECT_EQ(Call("setnetworkactive", "[true]").get_bool(), true);
    EXPECT_TRUE(Call("addnode", strprintf("[\"%s\",\"onetry\"]", PeerName())).isNull());
    EXPECT_EQ(Call("getconnectioncount").get_int(), 1);

    // The traffic totals counted this.
    const UniValue totals = Call("getnettotals");
    EXPECT_GT(totals["totalbytessent"].get_int64(), 0);
    EXPECT_GT(totals["totalbytesrecv"].get_int64(), 0);
    peer.Kill();
}

} // namespace

namespace {

// Two live nodes (the start-up harness), one with -rest, driven over HTTP
// by the Python kit: rpc_net_http.py prints "OK" or one "FAIL" line each.
TEST(NetHttp, TwoLiveNodesAnswerAsTheIndependentChecksExpect)
{
    ExpectReportOk(RunPython("rpc_net_http.py", "", {VESTRALON_INITTEST}));
}

} // namespace
