// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// JSON-RPC requests from a client, as the HTTP handler reads a body: a
// single request object or a batch (an array), run through the command
// table over a regression-test chain. The commands are the chain queries
// and utilities that answer at once (none waits or changes the chain).
// Every batch answers with an array of one reply per element, each with
// "result", "error" and "id", the result null where an error is set; a
// single request answers or throws an error object with a code and a
// message. Besides the chain queries: the mining, fee-estimate, raw
// transaction, signing, proof and network commands whose parameters come
// from the client, on a connection manager that is never started; none of
// them may reach beyond the process (no added node is dialled or resolved),
// and what they change (fee deltas, bans) is taken back after each input.

#include <common/chainparams.h>
#include <net/net.h>
#include <node/txmempool.h>
#include <rpc/jsonrpc.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <test/fuzz/fuzzchain.h>
#include <test/helpers/chainbuilder.h>
#include <util/shutdown.h>
#include <util/time.h>

#include <univalue.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>

static void CheckError(const UniValue& e)
{
    assert(e.isObject());
    assert(find_value(e, "code").isNum());
    assert(find_value(e, "message").isStr());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool init = false;
    if (!init) {
        StartFuzzNode();
        static CRPCTable all;
        RegisterBlockchainRPCCommands(all);
        RegisterMiscRPCCommands(all);
        RegisterMiningRPCCommands(all);
        RegisterRawTransactionRPCCommands(all);
        RegisterNetRPCCommands(all);
        g_connman.reset(new CConnman(1, 2));
        for (const char* name : {"getblockchaininfo", "getbestblockhash", "getblockcount", "getblock", "getblockhash",
                                 "getblockheader", "getchaintips", "getdifficulty", "getmempoolinfo", "getrawmempool",
                                 "getmempoolentry", "gettxout", "validateaddress", "createmultisig", "verifymessage",
                                 "echo", "echojson",
                                 // Mining and fee estimates (no template: it may wait for a long poll).
                                 "getnetworkhashps", "getmininginfo", "prioritisetransaction", "estimatefee",
                                 "estimatepriority", "estimatesmartfee", "estimatesmartpriority",
                                 // Raw transactions, signing with given keys, proofs.
                                 "getrawtransaction", "createrawtransaction", "decoderawtransaction", "decodescript",
                                 "signrawtransaction", "gettxoutproof", "verifytxoutproof",
                                 // The network's readers and editors that dial nobody.
                                 "getconnectioncount", "ping", "getpeerinfo", "disconnectnode", "getnettotals",
                                 "getnetworkinfo", "setban", "listbanned", "clearbanned", "setnetworkactive"}) {
            assert(all[name]);
            tableRPC.appendCommand(name, all[name]);
        }
        SetRPCWarmupFinished();
        init = true;
    }
    UniValue request;
    if (!request.read(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    if (request.isArray()) {
        UniValue reply;
        const std::string text = JSONRPCExecBatch(request.get_array());
        assert(!text.empty() && text.back() == '\n');
        assert(reply.read(text));
        assert(reply.isArray() && reply.size() == request.size());
        for (size_t i = 0; i < reply.size(); i++) {
            const UniValue& one = reply[i];
            assert(one.isObject() && one.exists("result") && one.exists("error") && one.exists("id"));
            if (!find_value(one, "error").isNull()) {
                assert(find_value(one, "result").isNull());
                CheckError(find_value(one, "error"));
            }
        }
    } else if (request.isObject()) {
        JSONRPCRequest jreq;
        try {
            jreq.parse(request);
            (void)tableRPC.execute(jreq);
        } catch (const UniValue& e) {
            CheckError(e);
        } catch (const std::exception&) {
            // The handler's parse-error reply.
        }
    }
    // "stop" only raises the shutdown request.
    fRequestShutdown = false;
    // Every input starts alike.
    for (const auto& delta : mempool.GetFeeDeltas()) mempool.ClearPrioritisation(delta.first);
    g_connman->ClearBanned();
    g_connman->SetNetworkActive(true);
    return 0;
}
