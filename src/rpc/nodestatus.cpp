// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// getinfo, getmemoryinfo, setmocktime and echo/echojson.

#include <rpc/nodestatus.h>

#include <common/chainparams.h>
#include <net/net.h>
#include <net/netbase.h>
#include <node/chain.h>
#include <node/validation.h>
#include <rpc/blockjson.h>
#include <rpc/server.h>
#include <util/chainparamsbase.h>
#include <util/clientversion.h>
#include <util/lockedpool.h>
#include <util/sync.h>
#include <util/time.h>
#include <util/timedata.h>
#include <util/version.h>
#include <util/warnings.h>
#include <wallet/unlocktime.h>
#include <wallet/wallet.h>

#include <limits>
#include <stdexcept>

// Reports node, wallet and locked-memory state and offers two test helpers, one to set the clock
// and one to return its input. The handlers are independent of each other and keep no state here:
// each tests its arguments, reads globals owned by other modules and builds a JSON reply. getinfo
// gathers from the chain, the network and the wallet, and leaves out keys whose source is not
// loaded. setmocktime alone changes anything, the process-wide clock, and is refused unless the
// chain parameters mine blocks on demand.
UniValue getinfo(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0)
        throw std::runtime_error(
            "getinfo\n"
            "\nDEPRECATED. Returns an object containing various state info.\n"
            "\nResult:\n"
            "{\n"
            "  \"version\": xxxxx,           (numeric) the server version\n"
            "  \"protocolversion\": xxxxx,   (numeric) the protocol version\n"
            "  \"walletversion\": xxxxx,     (numeric) the wallet version\n"
            "  \"balance\": xxxxxxx,         (numeric) the total vestralon balance of the wallet\n"
            "  \"blocks\": xxxxxx,           (numeric) the current number of blocks processed in the server\n"
            "  \"timeoffset\": xxxxx,        (numeric) the time offset\n"
            "  \"connections\": xxxxx,       (numeric) the number of connections\n"
            "  \"proxy\": \"host:port\",       (string, optional) the proxy used by the server\n"
            "  \"difficulty\": xxxxxx,       (numeric) the current difficulty\n"
            "  \"testnet\": true|false,      (boolean) if the server is using testnet or not\n"
            "  \"keypoololdest\": xxxxxx,    (numeric) the timestamp (seconds since Unix epoch) of the oldest pre-generated key in the key pool\n"
            "  \"keypoolsize\": xxxx,        (numeric) how many new keys are pre-generated\n"
            "  \"unlocked_until\": ttt,      (numeric) the timestamp in seconds since epoch (midnight Jan 1 1970 GMT) that the wallet is unlocked for transfers, or 0 if the wallet is locked\n"
            "  \"paytxfee\": x.xxxx,         (numeric) the transaction fee set in VT/kB\n"
            "  \"relayfee\": x.xxxx,         (numeric) minimum relay fee for transactions in VT/kB\n"
            "  \"errors\": \"...\"             (string) any error messages\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getinfo", "") + HelpExampleRpc("getinfo", ""));

    // Both locks are held until the reply is complete, so the balance and the block count belong
    // to the same chain state. cs_main comes first, and code that takes both must keep that order
    // or risk a deadlock. With no wallet loaded the second argument is null.
    LOCK2(cs_main, pwalletMain ? &pwalletMain->cs_wallet : nullptr);

    proxyType proxy;
    // Only the IPv4 proxy is asked for. The return value is not used, because proxy.IsValid()
    // below decides what is shown.
    GetProxy(NET_IPV4, proxy);

    UniValue obj(UniValue::VOBJ);
    obj.pushKV("version", CLIENT_VERSION);
    obj.pushKV("protocolversion", PROTOCOL_VERSION);
    // pwalletMain is null when no wallet is loaded, and the wallet keys are then absent, not zero.
    // They are added in two groups because the object keeps the order of insertion.
    if (pwalletMain) {
        obj.pushKV("walletversion", pwalletMain->nFeatureVersion);
        obj.pushKV("balance", ValueFromAmount(pwalletMain->GetBalance()));
    }
    obj.pushKV("blocks", (int)chainActive.Height());
    obj.pushKV("timeoffset", GetTimeOffset());
    // Without a connection manager the key is left out, which differs from a count of 0 peers.
    if (g_connman) obj.pushKV("connections", (int)g_connman->GetNodeCount(CConnman::CONNECTIONS_ALL));
    // The key is present either way: with no valid proxy it holds an empty string.
    obj.pushKV("proxy", (proxy.IsValid() ? proxy.proxy.ToStringIPPort() : std::string()));
    obj.pushKV("difficulty", (double)GetDifficulty());
    // True for the test network alone, so the regression test network reads as false, just like
    // the main one.
    obj.pushKV("testnet", Params().NetworkIDString() == CBaseChainParams::TESTNET);
    if (pwalletMain) {
        obj.pushKV("keypoololdest", pwalletMain->GetOldestKeyPoolTime());
        obj.pushKV("keypoolsize", (int)pwalletMain->GetKeyPoolSize());
        // Added for an encrypted wallet only, so a reply without this key means that the wallet
        // has no encryption or that none is loaded.
        if (pwalletMain->IsEncrypted()) obj.pushKV("unlocked_until", nWalletUnlockTime.load());
    }
    // Both rates are shown as the fee for 1000 bytes, in VT. A rate of 1000 dorniels per 1000
    // bytes reads as 0.00001000.
    obj.pushKV("paytxfee", ValueFromAmount(payTxFee.GetFee(1000)));
    obj.pushKV("relayfee", ValueFromAmount(minRelayTxFee.GetFee(1000)));
    obj.pushKV("errors", GetWarnings("statusbar"));
    return obj;
}

// Needs no cs_main, since nothing of the chain or the wallet is read.
UniValue getmemoryinfo(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 0)
        throw std::runtime_error(
            "getmemoryinfo\n"
            "Returns an object containing information about memory usage.\n"
            "\nResult:\n"
            "{\n"
            "  \"locked\": {               (json object) Information about locked memory manager\n"
            "    \"used\": xxxxx,          (numeric) Number of bytes used\n"
            "    \"free\": xxxxx,          (numeric) Number of bytes available in current arenas\n"
            "    \"total\": xxxxxxx,       (numeric) Total number of bytes managed\n"
            "    \"locked\": xxxxxx,       (numeric) Amount of bytes that succeeded locking. If this number is smaller than total, locking pages failed at some point and key data could be swapped to disk.\n"
            "    \"chunks_used\": xxxxx,   (numeric) Number allocated chunks\n"
            "    \"chunks_free\": xxxxx,   (numeric) Number unused chunks\n"
            "  }\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getmemoryinfo", "") + HelpExampleRpc("getmemoryinfo", ""));

    // The figures are copied out in one call, so the six keys come from the same reading. Asking
    // the manager again for each key could mix numbers from before and after an allocation.
    const LockedPool::Stats stats = LockedPoolManager::Instance().stats();
    UniValue locked(UniValue::VOBJ);
    locked.pushKV("used", uint64_t(stats.used));
    locked.pushKV("free", uint64_t(stats.free));
    locked.pushKV("total", uint64_t(stats.total));
    locked.pushKV("locked", uint64_t(stats.locked));
    locked.pushKV("chunks_used", uint64_t(stats.chunks_used));
    locked.pushKV("chunks_free", uint64_t(stats.chunks_free));
    UniValue obj(UniValue::VOBJ);
    obj.pushKV("locked", locked);
    return obj;
}

UniValue setmocktime(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1)
        throw std::runtime_error(
            "setmocktime timestamp\n"
            "\nSet the local time to given timestamp (-regtest only)\n"
            "\nArguments:\n"
            "1. timestamp  (integer, required) Unix seconds-since-epoch timestamp\n"
            "   Pass 0 to go back to using the system time.");

    // The network is tested before the parameter is looked at, so on other networks a malformed
    // timestamp also gets this error.
    if (!Params().MineBlocksOnDemand())
        throw std::runtime_error("setmocktime for regression testing (-regtest mode) only");

    // Code that holds cs_main does not see this command change the clock halfway through its work.
    LOCK(cs_main);
    RPCTypeCheck(request.params, {UniValue::VNUM});
    // The node adds and subtracts hours and tip ages to and from the time;
    // a time outside what a block header can hold would overflow there.
    const int64_t nMockTime = request.params[0].get_int64();
    // Both ends are accepted: 0 and 4294967295 pass, while -1 and 4294967296 are refused. Zero has
    // to pass because it is the value that returns the node to the system clock.
    if (nMockTime < 0 || nMockTime > int64_t(std::numeric_limits<uint32_t>::max()))
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Timestamp out of range");
    SetMockTime(nMockTime);
    return NullUniValue;
}

// Serves both command names and accepts any number of parameters, including none; only a help
// request throws.
UniValue echo(const JSONRPCRequest& request)
{
    if (request.fHelp)
        throw std::runtime_error(
            "echo|echojson \"message\" ...\n"
            "\nSimply echo back the input arguments. This command is for testing.\n"
            "\nThe difference between echo and echojson is that echojson has argument conversion enabled in the client-side table in "
            "vestralon-cli and the GUI. There is no server-side difference.");

    return request.params;
}
