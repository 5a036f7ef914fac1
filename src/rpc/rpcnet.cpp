// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The network command table: peers and traffic, added nodes and
// disconnection, bans, and the network summary. The commands are thin
// readers and editors of the connection manager g_connman and take no lock
// themselves; every lock is taken inside the manager's calls (getnetworkinfo
// alone holds cs_main for its whole run, as a consistent snapshot of the
// relay policy).

#include <rpc/register.h>

#include <net/net.h>
#include <net/net_processing.h>
#include <net/netbase.h>
#include <node/policy/policy.h>
#include <node/validation.h>
#include <rpc/jsonrpc.h>
#include <rpc/server.h>
#include <util/clientversion.h>
#include <util/strformat.h>
#include <util/sync.h>
#include <util/time.h>
#include <util/timedata.h>
#include <util/version.h>
#include <util/warnings.h>

#include <univalue.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Every command that needs the connection manager refuses before reading
// or changing anything when there is none (before start-up made it, or
// after shutdown destroyed it).
CConnman& RequireConnman()
{
    // Throwing here lets callers use the reference without a null test of their own. The commands
    // that call it check help and usage first, so their help works without a manager. g_connman
    // keeps ownership; the reference is meant for the length of one command and must not be
    // stored.
    if (!g_connman) {
        throw JSONRPCError(RPC_ERR_P2P_DISABLED, "Error: Peer-to-peer functionality missing or disabled");
    }
    return *g_connman;
}

// Service flags are a set of bits, printed as exactly 16 hex digits: flags 1 and 8 together give
// 0000000000000009. The cast makes the argument 64 bits wide, as the format expects. getpeerinfo
// and getnetworkinfo both use it, so a peer's flags and the local ones can be compared as text.
std::string ServicesHex(ServiceFlags services)
{
    return strprintf("%016x", (uint64_t)services);
}

// The non-zero entries of a per-message byte map, in the map's (name) order.
UniValue PerMessageBytes(const mapMsgCmdSize& bytes)
{
    UniValue obj(UniValue::VOBJ);
    for (const mapMsgCmdSize::value_type& i : bytes) {
        // A message type with a count of 0 is left out, so a missing key means no bytes, and a
        // peer without traffic gives an empty object.
        if (i.second > 0) obj.pushKV(i.first, i.second);
    }
    return obj;
}

// The "minping" of a peer that has never answered a ping: the start value
// of the minimum (the largest signed 64-bit microsecond count) in seconds.
const double NO_MIN_PING = static_cast<double>(std::numeric_limits<int64_t>::max()) / 1e6;

} // namespace

UniValue getconnectioncount(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0) {
        throw std::runtime_error(
            "getconnectioncount\n"
            "\nReturns the number of connections to other nodes.\n"
            "\nResult:\n"
            "n          (numeric) The connection count\n"
            "\nExamples:\n" +
            HelpExampleCli("getconnectioncount", "") + HelpExampleRpc("getconnectioncount", ""));
    }
    // Inbound and outbound peers are counted together. The cast picks one JSON integer type
    // whatever the width of the manager's count.
    return (int64_t)RequireConnman().GetNodeCount(CConnman::CONNECTIONS_ALL);
}

// Answers at once with null and no measurement. The results turn up later in getpeerinfo, as
// pingwait while a reply is outstanding and as pingtime once it has come.
UniValue ping(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0) {
        throw std::runtime_error(
            "ping\n"
            "\nRequests that a ping be sent to all other nodes, to measure ping time.\n"
            "Results provided in getpeerinfo, pingtime and pingwait fields are decimal seconds.\n"
            "Ping command is handled in queue with all other commands, so it measures processing backlog, not just "
            "network ping.\n"
            "\nExamples:\n" +
            HelpExampleCli("ping", "") + HelpExampleRpc("ping", ""));
    }
    // Only flags the peers; the message handler sends the pings on its next
    // pass, so the command never waits for a reply.
    RequireConnman().ForEachConnectedNode([](CNode* pnode) { pnode->fPingQueued = true; });
    return NullUniValue;
}

// Builds one object per peer from two sources: the manager's snapshot (traffic, times, version)
// and the state kept by message processing (ban score, heights, blocks in flight). Several keys
// are left out when there is nothing to tell, so a reader must accept missing addrlocal, ping and
// state keys.
UniValue getpeerinfo(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0) {
        throw std::runtime_error(
            "getpeerinfo\n"
            "\nReturns data about each connected network node as a json array of objects.\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"id\": n,                   (numeric) Peer index\n"
            "    \"addr\":\"host:port\",      (string) The ip address and port of the peer\n"
            "    \"addrlocal\":\"ip:port\",   (string) local address as reported by the peer\n"
            "    \"services\":\"xxxxxxxxxxxxxxxx\",   (string) The services offered\n"
            "    \"relaytxes\":true|false,    (boolean) Whether peer has asked us to relay transactions to it\n"
            "    \"lastsend\": ttt,           (numeric) The time in seconds since epoch (Jan 1 1970 GMT) of the last send\n"
            "    \"lastrecv\": ttt,           (numeric) The time in seconds since epoch (Jan 1 1970 GMT) of the last receive\n"
            "    \"bytessent\": n,            (numeric) The total bytes sent\n"
            "    \"bytesrecv\": n,            (numeric) The total bytes received\n"
            "    \"conntime\": ttt,           (numeric) The connection time in seconds since epoch (Jan 1 1970 GMT)\n"
            "    \"timeoffset\": ttt,         (numeric) The time offset in seconds\n"
            "    \"pingtime\": n,             (numeric) ping time (if available)\n"
            "    \"minping\": n,              (numeric) minimum observed ping time (if any at all)\n"
            "    \"pingwait\": n,             (numeric) ping wait (if non-zero)\n"
            "    \"version\": v,              (numeric) The peer version, such as 70015\n"
            "    \"subver\": \"/Vestralon:3.0.0/\",  (string) The string version\n"
            "    \"inbound\": true|false,     (boolean) Inbound (true) or Outbound (false)\n"
            "    \"addnode\": true|false,     (boolean) Whether connection was due to addnode and is using an addnode slot\n"
            "    \"startingheight\": n,       (numeric) The starting height (block) of the peer\n"
            "    \"banscore\": n,             (numeric) The ban score\n"
            "    \"synced_headers\": n,       (numeric) The last header we have in common with this peer\n"
            "    \"synced_blocks\": n,        (numeric) The last block we have in common with this peer\n"
            "    \"inflight\": [\n"
            "       n,                        (numeric) The heights of blocks we're currently asking from this peer\n"
            "       ...\n"
            "    ],\n"
            "    \"whitelisted\": true|false, (boolean) Whether the peer is whitelisted\n"
            "    \"bytessent_per_msg\": {\n"
            "       \"addr\": n,              (numeric) The total bytes sent aggregated by message type\n"
            "       ...\n"
            "    },\n"
            "    \"bytesrecv_per_msg\": {\n"
            "       \"addr\": n,              (numeric) The total bytes received aggregated by message type\n"
            "       ...\n"
            "    }\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("getpeerinfo", "") + HelpExampleRpc("getpeerinfo", ""));
    }

    // The snapshot is taken under the peer-list lock and released before
    // each peer's synchronisation state is read under cs_main, so the two
    // locks are never held together.
    std::vector<CNodeStats> vstats;
    RequireConnman().GetNodeStats(vstats);

    UniValue ret(UniValue::VARR);
    for (const CNodeStats& stats : vstats) {
        UniValue obj(UniValue::VOBJ);
        CNodeStateStats statestats;
        // The peer may have gone since the snapshot was taken. The result is kept so that the four
        // state keys below are skipped together when the lookup fails, instead of being printed
        // from a statestats that was not filled in.
        const bool fStateStats = GetNodeStateStats(stats.nodeid, statestats);
        obj.pushKV("id", (int64_t)stats.nodeid);
        obj.pushKV("addr", stats.addrName);
        if (!stats.addrLocal.empty()) obj.pushKV("addrlocal", stats.addrLocal);
        obj.pushKV("services", ServicesHex(stats.nServices));
        obj.pushKV("relaytxes", stats.fRelayTxes);
        obj.pushKV("lastsend", (int64_t)stats.nLastSend);
        obj.pushKV("lastrecv", (int64_t)stats.nLastRecv);
        obj.pushKV("bytessent", (uint64_t)stats.nSendBytes);
        obj.pushKV("bytesrecv", (uint64_t)stats.nRecvBytes);
        obj.pushKV("conntime", (int64_t)stats.nTimeConnected);
        obj.pushKV("timeoffset", (int64_t)stats.nTimeOffset);
        if (stats.dPingTime > 0.0) obj.pushKV("pingtime", stats.dPingTime);
        // The strict comparison does the filtering: a peer still at the start value, about 9.2e12
        // seconds, equals the limit and gets no minping, while 0.25 is below it and is printed.
        // The limit has to be derived from the start value by the same division, or the two would
        // not compare equal.
        if (stats.dMinPing < NO_MIN_PING) obj.pushKV("minping", stats.dMinPing);
        if (stats.dPingWait > 0.0) obj.pushKV("pingwait", stats.dPingWait);
        obj.pushKV("version", stats.nVersion);
        obj.pushKV("subver", stats.cleanSubVer);
        obj.pushKV("inbound", stats.fInbound);
        obj.pushKV("addnode", stats.fAddnode);
        obj.pushKV("startingheight", stats.nStartingHeight);
        if (fStateStats) {
            obj.pushKV("banscore", statestats.nMisbehavior);
            obj.pushKV("synced_headers", statestats.nSyncHeight);
            obj.pushKV("synced_blocks", statestats.nCommonHeight);
            UniValue heights(UniValue::VARR);
            for (int height : statestats.vHeightInFlight) heights.push_back(height);
            obj.pushKV("inflight", heights);
        }
        obj.pushKV("whitelisted", stats.fWhitelisted);
        obj.pushKV("bytessent_per_msg", PerMessageBytes(stats.mapSendBytesPerMsgCmd));
        obj.pushKV("bytesrecv_per_msg", PerMessageBytes(stats.mapRecvBytesPerMsgCmd));
        ret.push_back(obj);
    }
    return ret;
}

// Three actions under one name: onetry makes a single connection attempt, while add and remove
// edit the list that getaddednodeinfo shows. Only the latter two report failure as an error.
UniValue addnode(const JSONRPCRequest& request)
{
    std::string strCommand;
    // Read before the usage test because that test needs the word. The size check guards the
    // index; with another number of arguments the string stays empty, matches none of the three
    // words and leads to the usage text. The match is exact, so "Add" is refused too. A second
    // argument that is not a string makes get_str throw its type error first.
    if (request.params.size() == 2) strCommand = request.params[1].get_str();
    if (request.fHelp || request.params.size() != 2 ||
        (strCommand != "onetry" && strCommand != "add" && strCommand != "remove")) {
        throw std::runtime_error(
            "addnode \"node\" \"add|remove|onetry\"\n"
            "\nAttempts add or remove a node from the addnode list.\n"
            "Or try a connection to a node once.\n"
            "\nArguments:\n"
            "1. \"node\"     (string, required) The node (see getpeerinfo for nodes)\n"
            "2. \"command\"  (string, required) 'add' to add a node to the list, 'remove' to remove a node from the "
            "list, 'onetry' to try a connection to the node once\n"
            "\nExamples:\n" +
            HelpExampleCli("addnode", "\"192.168.0.6:18444\" \"onetry\"") +
            HelpExampleRpc("addnode", "\"192.168.0.6:18444\", \"onetry\""));
    }
    CConnman& connman = RequireConnman();
    const std::string strNode = request.params[0].get_str();

    if (strCommand == "onetry") {
        // Runs on this thread: resolves and connects, or does nothing when
        // the network is off or a peer of that name exists. The outcome is
        // not an error either way, and the name is not listed.
        CAddress addr;
        // The target travels as the name string; addr stays default-constructed, since nothing has
        // been resolved at this point. Only the character pointer of strNode is handed over, so
        // the string must live until the call returns.
        connman.OpenNetworkConnection(addr, false, nullptr, strNode.c_str());
        return NullUniValue;
    }
    if (strCommand == "add") {
        // The manager decides about duplicates in the same call that adds the name. A separate
        // check beforehand would leave a gap in which another command could add it.
        if (!connman.AddNode(strNode)) throw JSONRPCError(RPC_ERR_NODE_ALREADY_ADDED, "Error: Node already added");
    } else if (!connman.RemoveAddedNode(strNode)) {
        throw JSONRPCError(RPC_ERR_NODE_NOT_ADDED, "Error: Node has not been added.");
    }
    return NullUniValue;
}

UniValue disconnectnode(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1) {
        throw std::runtime_error(
            "disconnectnode \"address\" \n"
            "\nImmediately disconnects from the specified node.\n"
            "\nArguments:\n"
            "1. \"address\"     (string, required) The IP address/port of the node, as shown by \"addr\" in getpeerinfo\n"
            "\nExamples:\n" +
            HelpExampleCli("disconnectnode", "\"192.168.0.6:18444\"") +
            HelpExampleRpc("disconnectnode", "\"192.168.0.6:18444\""));
    }
    CConnman& connman = RequireConnman();
    if (!connman.DisconnectNode(request.params[0].get_str())) {
        throw JSONRPCError(RPC_ERR_NODE_NOT_CONNECTED, "Node not found in connected nodes");
    }
    return NullUniValue;
}

// The manager returns the full list each time; the optional argument then cuts the vector down to
// one element, and a single loop formats whatever is left. For an empty list the reply is an empty
// array without an argument and an error with one.
UniValue getaddednodeinfo(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() > 1) {
        throw std::runtime_error(
            "getaddednodeinfo ( \"node\" )\n"
            "\nReturns information about the given added node, or all added nodes\n"
            "(note that onetry addnodes are not listed here)\n"
            "\nArguments:\n"
            "1. \"node\"   (string, optional) If provided, return information about this specific node, otherwise "
            "all nodes are returned.\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"addednode\" : \"192.168.0.201\",   (string) The node ip address or name (as provided to addnode)\n"
            "    \"connected\" : true|false,          (boolean) If connected\n"
            "    \"addresses\" : [                    (list of objects) Only when connected = true\n"
            "       {\n"
            "         \"address\" : \"192.168.0.201:18444\",  (string) The ip address connected to\n"
            "         \"connected\" : \"outbound\"           (string) connection, inbound or outbound\n"
            "       }\n"
            "     ]\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("getaddednodeinfo", "\"192.168.0.201\"") +
            HelpExampleRpc("getaddednodeinfo", "\"192.168.0.201\""));
    }
    std::vector<AddedNodeInfo> vInfo = RequireConnman().GetAddedNodeInfo();

    if (request.params.size() == 1) {
        // The argument is read only when there is an entry to compare it with.
        bool found = false;
        // With an empty list the argument's type goes unchecked, so even a number ends in the
        // not-added error below and not in a type error.
        if (!vInfo.empty()) {
            const std::string strNode = request.params[0].get_str();
            for (const AddedNodeInfo& info : vInfo) {
                if (info.strAddedNode == strNode) {
                    // The copy is needed because info refers to an element of vInfo, and assign
                    // overwrites or destroys that element while it refills the vector.
                    const AddedNodeInfo keep = info;
                    vInfo.assign(1, keep);
                    found = true;
                    // The loop must end here: assign has changed the vector under it, and another
                    // step would use iterators that are no longer valid.
                    break;
                }
            }
        }
        if (!found) throw JSONRPCError(RPC_ERR_NODE_NOT_ADDED, "Error: Node has not been added.");
    }

    UniValue ret(UniValue::VARR);
    for (const AddedNodeInfo& info : vInfo) {
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("addednode", info.strAddedNode);
        obj.pushKV("connected", info.fConnected);
        UniValue addresses(UniValue::VARR);
        // The array holds at most one address and is added in either case, so a node that is not
        // connected shows an empty list, not a missing key. The resolved address is read only for
        // a connected node.
        if (info.fConnected) {
            UniValue address(UniValue::VOBJ);
            address.pushKV("address", info.resolvedAddress.ToString());
            address.pushKV("connected", info.fInbound ? "inbound" : "outbound");
            addresses.push_back(address);
        }
        obj.pushKV("addresses", addresses);
        ret.push_back(obj);
    }
    return ret;
}

UniValue getnettotals(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0) {
        throw std::runtime_error(
            "getnettotals\n"
            "\nReturns information about network traffic, including bytes in, bytes out,\n"
            "and current time.\n"
            "\nResult:\n"
            "{\n"
            "  \"totalbytesrecv\": n,   (numeric) Total bytes received\n"
            "  \"totalbytessent\": n,   (numeric) Total bytes sent\n"
            "  \"timemillis\": t,       (numeric) Current UNIX time in milliseconds\n"
            "  \"uploadtarget\":\n"
            "  {\n"
            "    \"timeframe\": n,                         (numeric) Length of the measuring timeframe in seconds\n"
            "    \"target\": n,                            (numeric) Target in bytes\n"
            "    \"target_reached\": true|false,           (boolean) True if target is reached\n"
            "    \"serve_historical_blocks\": true|false,  (boolean) True if serving historical blocks\n"
            "    \"bytes_left_in_cycle\": t,               (numeric) Bytes left in current time cycle\n"
            "    \"time_left_in_cycle\": t                 (numeric) Seconds left in current time cycle\n"
            "  }\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getnettotals", "") + HelpExampleRpc("getnettotals", ""));
    }
    CConnman& connman = RequireConnman();
    UniValue obj(UniValue::VOBJ);
    obj.pushKV("totalbytesrecv", connman.GetTotalBytesRecv());
    obj.pushKV("totalbytessent", connman.GetTotalBytesSent());
    // Lets a caller work out a rate from two replies: 1,500,000 more bytes over 3000 ms is 500,000
    // bytes per second. The counters and the clock are read by separate calls, so they belong to
    // slightly different moments.
    obj.pushKV("timemillis", (int64_t)GetTimeMillis());

    UniValue outboundLimit(UniValue::VOBJ);
    outboundLimit.pushKV("timeframe", connman.GetMaxOutboundTimeframe());
    outboundLimit.pushKV("target", connman.GetMaxOutboundTarget());
    // The same check is asked twice: with false about the target as a whole, with true about the
    // limit for historical blocks. The second answer is negated because its key says that serving
    // is still allowed, so reaching that limit turns it to false.
    outboundLimit.pushKV("target_reached", connman.OutboundTargetReached(false));
    outboundLimit.pushKV("serve_historical_blocks", !connman.OutboundTargetReached(true));
    outboundLimit.pushKV("bytes_left_in_cycle", connman.GetOutboundTargetBytesLeft());
    outboundLimit.pushKV("time_left_in_cycle", connman.GetMaxOutboundTimeLeftInCycle());
    obj.pushKV("uploadtarget", outboundLimit);
    return obj;
}

namespace {

// Gives one object per network in the numeric order of the enum. NET_MAX is the bound and not a
// network, so one added before it shows up here without a change. The unroutable class is skipped,
// as it is not a network that one could limit or reach through a proxy.
UniValue GetNetworksInfo()
{
    UniValue networks(UniValue::VARR);
    for (int n = 0; n < NET_MAX; ++n) {
        const enum Network network = static_cast<enum Network>(n);
        if (network == NET_UNROUTABLE) continue;
        proxyType proxy;
        // proxy is made anew in each pass, so the settings of one network cannot carry over to the
        // next. Whether one is set is read from IsValid and not from GetProxy's result; without
        // one, the key holds an empty string and is not left out.
        GetProxy(network, proxy);
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("name", GetNetworkName(network));
        obj.pushKV("limited", IsLimited(network));
        obj.pushKV("reachable", IsReachable(network));
        obj.pushKV("proxy", proxy.IsValid() ? proxy.proxy.ToStringIPPort() : std::string());
        obj.pushKV("proxy_randomize_credentials", proxy.randomize_credentials);
        networks.push_back(obj);
    }
    return networks;
}

} // namespace

// Unlike the other commands here it also works without a connection manager: it tests g_connman
// itself instead of calling RequireConnman, and leaves out localservices, networkactive and
// connections when there is none. The remaining keys do not go through the manager, so version,
// fees and networks are reported either way.
UniValue getnetworkinfo(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0) {
        throw std::runtime_error(
            "getnetworkinfo\n"
            "Returns an object containing various state info regarding P2P networking.\n"
            "\nResult:\n"
            "{\n"
            "  \"version\": xxxxx,                      (numeric) the server version\n"
            "  \"subversion\": \"/Vestralon:x.x.x/\",     (string) the server subversion string\n"
            "  \"protocolversion\": xxxxx,              (numeric) the protocol version\n"
            "  \"localservices\": \"xxxxxxxxxxxxxxxx\", (string) the services we offer to the network\n"
            "  \"localrelay\": true|false,              (bool) true if transaction relay is requested from peers\n"
            "  \"timeoffset\": xxxxx,                   (numeric) the time offset\n"
            "  \"networkactive\": true|false,           (bool) whether p2p networking is enabled\n"
            "  \"connections\": xxxxx,                  (numeric) the number of connections\n"
            "  \"networks\": [                          (array) information per network\n"
            "  {\n"
            "    \"name\": \"xxx\",                     (string) network (ipv4, ipv6 or onion)\n"
            "    \"limited\": true|false,               (boolean) is the network limited using -onlynet?\n"
            "    \"reachable\": true|false,             (boolean) is the network reachable?\n"
            "    \"proxy\": \"host:port\"               (string) the proxy that is used for this network, or empty if none\n"
            "    \"proxy_randomize_credentials\": true|false,  (string) Whether randomized credentials are used\n"
            "  }\n"
            "  ,...\n"
            "  ],\n"
            "  \"relayfee\": x.xxxxxxxx,                (numeric) minimum relay fee for transactions in " +
            CURRENCY_UNIT + "/kB\n"
            "  \"incrementalfee\": x.xxxxxxxx,          (numeric) minimum fee increment for mempool limiting or BIP 125 "
            "replacement in " + CURRENCY_UNIT + "/kB\n"
            "  \"localaddresses\": [                    (array) list of local addresses\n"
            "  {\n"
            "    \"address\": \"xxxx\",                 (string) network address\n"
            "    \"port\": xxx,                         (numeric) network port\n"
            "    \"score\": xxx                         (numeric) relative score\n"
            "  }\n"
            "  ,...\n"
            "  ]\n"
            "  \"warnings\": \"...\"                    (string) any network warnings\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getnetworkinfo", "") + HelpExampleRpc("getnetworkinfo", ""));
    }

    // The manager's own locks and cs_mapLocalHost are taken inside this one. Code that holds one
    // of those must therefore not wait for cs_main, or two threads could block each other.
    LOCK(cs_main);
    UniValue obj(UniValue::VOBJ);
    obj.pushKV("version", CLIENT_VERSION);
    obj.pushKV("subversion", strSubVersion);
    obj.pushKV("protocolversion", PROTOCOL_VERSION);
    if (g_connman) obj.pushKV("localservices", ServicesHex(g_connman->GetLocalServices()));
    obj.pushKV("localrelay", fRelayTxes);
    obj.pushKV("timeoffset", (int64_t)GetTimeOffset());
    if (g_connman) {
        obj.pushKV("networkactive", g_connman->GetNetworkActive());
        obj.pushKV("connections", (int64_t)g_connman->GetNodeCount(CConnman::CONNECTIONS_ALL));
    }
    obj.pushKV("networks", GetNetworksInfo());
    // Asking a fee rate for the fee of 1000 bytes gives the price per kB: at 2 base units a byte
    // that is 2000 units. ValueFromAmount then turns base units into coins for the reply.
    obj.pushKV("relayfee", ValueFromAmount(minRelayTxFee.GetFee(1000)));
    obj.pushKV("incrementalfee", ValueFromAmount(incrementalRelayFee.GetFee(1000)));
    UniValue localAddresses(UniValue::VARR);
    {
        // The map has a lock of its own, and the inner block limits it to the copying loop, so it
        // is free again before the warnings are fetched.
        LOCK(cs_mapLocalHost);
        for (const std::pair<const CNetAddr, LocalServiceInfo>& item : mapLocalHost) {
            UniValue rec(UniValue::VOBJ);
            rec.pushKV("address", item.first.ToString());
            rec.pushKV("port", item.second.nPort);
            rec.pushKV("score", item.second.nScore);
            localAddresses.push_back(rec);
        }
    }
    obj.pushKV("localaddresses", localAddresses);
    obj.pushKV("warnings", GetWarnings("statusbar"));
    return obj;
}

// Goes through usage, manager and parsing before it touches the ban list, so nothing changes until
// the target has proved valid. One flag, isSubnet, chooses between the two parsed objects in each
// later step, because only one of them is filled.
UniValue setban(const JSONRPCRequest& request)
{
    std::string strCommand;
    // The word is read as soon as there are two arguments, since the others are optional. With
    // fewer it stays empty and ends in the usage text.
    if (request.params.size() >= 2) strCommand = request.params[1].get_str();
    if (request.fHelp || request.params.size() < 2 || (strCommand != "add" && strCommand != "remove")) {
        throw std::runtime_error(
            "setban \"subnet\" \"add|remove\" (bantime) (absolute)\n"
            "\nAttempts add or remove a IP/Subnet from the banned list.\n"
            "\nArguments:\n"
            "1. \"subnet\"       (string, required) The IP/Subnet (see getpeerinfo for nodes ip) with a optional "
            "netmask (default is /32 = single ip)\n"
            "2. \"command\"      (string, required) 'add' to add a IP/Subnet to the list, 'remove' to remove a "
            "IP/Subnet from the list\n"
            "3. \"bantime\"      (numeric, optional) time in seconds how long (or until when if [absolute] is set) "
            "the ip is banned (0 or empty means using the default time of 24h which can also be overwritten by the "
            "-bantime startup argument)\n"
            "4. \"absolute\"     (boolean, optional) If set, the bantime must be a absolute timestamp in seconds "
            "since epoch (Jan 1 1970 GMT)\n"
            "\nExamples:\n" +
            HelpExampleCli("setban", "\"192.168.0.6\" \"add\" 86400") +
            HelpExampleCli("setban", "\"192.168.0.0/24\" \"add\"") +
            HelpExampleRpc("setban", "\"192.168.0.6\", \"add\", 86400"));
    }
    CConnman& connman = RequireConnman();

    CSubNet subNet;
    CNetAddr netAddr;
    const std::string& strSubnet = request.params[0].get_str();
    // The slash alone decides: text with one is parsed as a subnet, anything else as a single
    // address.
    const bool isSubnet = strSubnet.find('/') != std::string::npos;
    // Never a name lookup: an operator's ban must not depend on, or leak
    // to, the resolver.
    if (!isSubnet) {
        CNetAddr resolved;
        // The false forbids name resolution, so only a numeric address is accepted. On failure
        // netAddr stays default-constructed, which the validity test below turns down.
        if (LookupHost(strSubnet.c_str(), resolved, false)) netAddr = resolved;
    } else {
        LookupSubNet(strSubnet.c_str(), subNet);
    }
    if (!(isSubnet ? subNet.IsValid() : netAddr.IsValid())) {
        throw JSONRPCError(RPC_ERR_NODE_ALREADY_ADDED, "Error: Invalid IP/Subnet");
    }

    if (strCommand == "add") {
        // An existing ban is refused and not changed, so giving it a new length takes a remove
        // followed by an add.
        if (isSubnet ? connman.IsBanned(subNet) : connman.IsBanned(netAddr)) {
            throw JSONRPCError(RPC_ERR_NODE_ALREADY_ADDED, "Error: IP/Subnet already banned");
        }
        // 0 asks the manager for its default length, 24 hours unless -bantime says otherwise. A
        // null third argument keeps the 0, so a caller can pass a fourth without choosing a time.
        int64_t banTime = 0;
        if (request.params.size() >= 3 && !request.params[2].isNull()) banTime = request.params[2].get_int64();
        // isTrue tests for JSON true and converts nothing: a 1 or the text "true" counts as not
        // set, without an error. When set, 86400 means that second since the epoch; otherwise it
        // means one day from now.
        const bool absolute = request.params.size() == 4 && request.params[3].isTrue();
        if (isSubnet) {
            connman.Ban(subNet, BanReasonManuallyAdded, banTime, absolute);
        } else {
            connman.Ban(netAddr, BanReasonManuallyAdded, banTime, absolute);
        }
    } else {
        if (!(isSubnet ? connman.Unban(subNet) : connman.Unban(netAddr))) {
            throw JSONRPCError(RPC_ERR_MISC, "Error: Unban failed");
        }
    }
    return NullUniValue;
}

UniValue listbanned(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0) {
        throw std::runtime_error(
            "listbanned\n"
            "\nList all banned IPs/Subnets.\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"address\": \"xxx\",          (string) The banned IP/Subnet\n"
            "    \"banned_until\": ttt,       (numeric) End of the ban, seconds since epoch\n"
            "    \"ban_created\": ttt,        (numeric) When the ban was made, seconds since epoch\n"
            "    \"ban_reason\": \"xxx\"        (string) \"node misbehaving\", \"manually added\" or \"unknown\"\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listbanned", "") + HelpExampleRpc("listbanned", ""));
    }
    banmap_t banMap;
    // Fills a local map, so the loop below needs no lock and does not see bans made in the
    // meantime.
    RequireConnman().GetBanned(banMap);

    UniValue bannedAddresses(UniValue::VARR);
    for (const banmap_t::value_type& entry : banMap) {
        const CBanEntry& banEntry = entry.second;
        UniValue rec(UniValue::VOBJ);
        rec.pushKV("address", entry.first.ToString());
        // Both times are absolute, also for a ban that was set by length: 86400 seconds set at
        // second 1000000 end at 1086400.
        rec.pushKV("banned_until", (int64_t)banEntry.nBanUntil);
        rec.pushKV("ban_created", (int64_t)banEntry.nCreateTime);
        rec.pushKV("ban_reason", banEntry.banReasonToString());
        bannedAddresses.push_back(rec);
    }
    return bannedAddresses;
}

UniValue clearbanned(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0) {
        throw std::runtime_error(
            "clearbanned\n"
            "\nClear all banned IPs.\n"
            "\nExamples:\n" +
            HelpExampleCli("clearbanned", "") + HelpExampleRpc("clearbanned", ""));
    }
    // Covers bans for misbehaviour as well as those added by setban. No result is checked, so an
    // empty list is not reported as an error, unlike a setban remove that fails.
    RequireConnman().ClearBanned();
    return NullUniValue;
}

UniValue setnetworkactive(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1) {
        throw std::runtime_error(
            "setnetworkactive true|false\n"
            "\nDisable/enable all p2p network activity.\n"
            "\nArguments:\n"
            "1. \"state\"        (boolean, required) true to enable networking, false to disable\n"
            "\nResult:\n"
            "true|false        (boolean) Whether networking is enabled after the call\n"
            "\nExamples:\n" +
            HelpExampleCli("setnetworkactive", "false") + HelpExampleRpc("setnetworkactive", "false"));
    }
    CConnman& connman = RequireConnman();
    // Only JSON true or false is accepted; get_bool throws on anything else before the state is
    // touched.
    connman.SetNetworkActive(request.params[0].get_bool());
    // Asks the manager again instead of echoing the argument, so the reply is the state in force,
    // even if another caller changed it in between.
    return connman.GetNetworkActive();
}

namespace {

// clang-format off
const CRPCCommand commands[] = {
    //  category    name                  actor (function)     okSafeMode argNames
    //  ----------  --------------------  -------------------  ---------- --------
    { "network",    "getconnectioncount", &getconnectioncount, true,      {} },
    { "network",    "ping",               &ping,               true,      {} },
    { "network",    "getpeerinfo",        &getpeerinfo,        true,      {} },
    { "network",    "addnode",            &addnode,            true,      {"node", "command"} },
    { "network",    "disconnectnode",     &disconnectnode,     true,      {"address"} },
    { "network",    "getaddednodeinfo",   &getaddednodeinfo,   true,      {"node"} },
    { "network",    "getnettotals",       &getnettotals,       true,      {} },
    { "network",    "getnetworkinfo",     &getnetworkinfo,     true,      {} },
    { "network",    "setban",             &setban,             true,      {"subnet", "command", "bantime", "absolute"} },
    { "network",    "listbanned",         &listbanned,         true,      {} },
    { "network",    "clearbanned",        &clearbanned,        true,      {} },
    { "network",    "setnetworkactive",   &setnetworkactive,   true,      {"state"} },
};
// clang-format on

} // namespace

// The commands above become reachable by name through this call, one row of the table each; a new
// command needs a row there and nothing here.
void RegisterNetRPCCommands(CRPCTable& t)
{
    for (const CRPCCommand& row : commands) {
        // The table gets the address of the row, not a copy. The array has static storage, so
        // these pointers stay good as long as the program runs. Iterating by reference matters
        // too: the address of a by-value row would be dead after each pass.
        t.appendCommand(row.name, &row);
    }
}
